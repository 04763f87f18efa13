// The SQLite engine's side of the structure description: the tables whose structure it changed
// are described again from the file (columns from a one-row read, indexes from sqlite_master).
#include "data/noyau/U_KWEDataBase.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include <sqlite3.h>

namespace {

QString TexteMoteurSQLiteStructure(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p) : QString();
}

// The pieces of a list at its commas outside parentheses.
QStringList DecouperHorsParentheses(const QString& TexteMoteurSQLiteStructure)
{
    QStringList pieces;
    QString enCours;
    int profondeur = 0;
    for (const QChar c : TexteMoteurSQLiteStructure) {
        if (c == QLatin1Char('('))
            ++profondeur;
        else if (c == QLatin1Char(')'))
            --profondeur;
        if (c == QLatin1Char(',') && profondeur == 0) {
            pieces << enCours;
            enCours.clear();
        } else
            enCours += c;
    }
    pieces << enCours;
    return pieces;
}

class TLecture {
public:
    TLecture(sqlite3* Base, const QString& Sql)
    {
        if (sqlite3_prepare_v2(Base, Sql.toUtf8().constData(), -1, &FInstr, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(Base));
            sqlite3_finalize(FInstr);
            throw ESQLite(msg);
        }
    }
    ~TLecture() { sqlite3_finalize(FInstr); }
    TLecture(const TLecture&) = delete;
    TLecture& operator=(const TLecture&) = delete;
    sqlite3_stmt* s() const { return FInstr; }

private:
    sqlite3_stmt* FInstr = nullptr;
};

TFieldType TypeEtTaille(const QString& Declare, int& Taille)
{
    const QString t = Declare.trimmed().toUpper();
    const int par = t.indexOf(QLatin1Char('('));
    const QString nom = (par < 0 ? t : t.left(par)).trimmed();
    Taille = 0;
    if (nom == QLatin1String("VARCHAR") || nom == QLatin1String("CHAR") || (nom == QLatin1String("TEXT") && par >= 0)) {
        Taille = t.mid(par + 1).section(QLatin1Char(')'), 0, 0).trimmed().toInt();
        return ftString;
    }
    if (nom == QLatin1String("TEXT") || nom == QLatin1String("MEMO") || nom == QLatin1String("LONGTEXT"))
        return ftWideMemo;
    if (nom == QLatin1String("SMALLINT")) {
        Taille = 2;
        return ftSmallint;
    }
    if (nom == QLatin1String("BIGINT")) {
        Taille = 8;
        return ftLargeint;
    }
    if (nom.startsWith(QLatin1String("INT")) || nom == QLatin1String("BYTES") || nom == QLatin1String("LONG")
        || nom == QLatin1String("COUNTER")) {
        Taille = 4;
        return ftInteger;
    }
    if (nom == QLatin1String("BIT") || nom == QLatin1String("BOOLEAN") || nom == QLatin1String("YESNO")) {
        Taille = 1;
        return ftBoolean;
    }
    // Amounts and decimals are numbers (a text field would store their French text).
    if (nom == QLatin1String("FLOAT") || nom == QLatin1String("DOUBLE") || nom == QLatin1String("REAL")
        || nom == QLatin1String("CURRENCY") || nom == QLatin1String("MONEY") || nom == QLatin1String("DECIMAL")
        || nom == QLatin1String("NUMERIC")) {
        Taille = 8;
        return ftFloat;
    }
    if (nom == QLatin1String("DATETIME") || nom == QLatin1String("DATE") || nom == QLatin1String("TIMESTAMP")) {
        Taille = 8;
        return ftDateTime;
    }
    return ftWideMemo;
}

}   // namespace

void TKWEMoteurSQLite::MarquerTableModifiee(const QString& Table)
{
    OublierTypesStockage();
    if (Table.isEmpty() || FListeTablesModifie.IndexOf(Table) >= 0)
        return;
    if (TKWEDataBase* base = KWEDataBaseReliee())
        base->RafraichirBaseDeDonnees = true;
    FListeTablesModifie.Add(Table);
}

void TKWEMoteurSQLite::Rafraichir()
{
    if (FBase && !FTransactionOuverte) {
        FermerConnexion();
        OuvrirConnexion();
    }
    while (FListeTablesModifie.Count() > 0) {
        const QString table = FListeTablesModifie[0];
        if (TableExiste(table)) {
            RafraichirStructureTable(table);
            RafraichirStructureIndex(table);
        }
        FListeTablesModifie.Delete(0);
    }
    if (TKWEDataBase* base = KWEDataBaseReliee()) {
        base->RafraichirBaseDeDonnees = false;
        base->SupprimerKWEDataSetRelie();
    }
}

void TKWEMoteurSQLite::RafraichirStructureTable(const QString& Table)
{
    TKWEDataBase* base = KWEDataBaseReliee();
    if (!base)
        return;
    base->SupprimerStructureTable(Table);
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    sqlite3* b = Connexion();
    TLecture s(b, QStringLiteral("SELECT * FROM \"%1\" LIMIT 1").arg(QString(Table).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    for (int i = 0; i < sqlite3_column_count(s.s()); ++i) {
        const QString nom = QString::fromUtf8(sqlite3_column_name(s.s(), i));
        const char* declare = sqlite3_column_decltype(s.s(), i);
        int taille = 0;
        TFieldType type = TypeEtTaille(declare ? QString::fromUtf8(declare) : QString(), taille);
        int autoInc = 0;
        if (sqlite3_table_column_metadata(b, nullptr, Table.toUtf8().constData(), nom.toUtf8().constData(), nullptr,
                                          nullptr, nullptr, nullptr, &autoInc)
                == SQLITE_OK
            && autoInc)
            type = ftAutoInc;
        base->AjouterStructureTable(Table, nom, taille, type, true, false);
    }
}

void TKWEMoteurSQLite::RafraichirStructureIndex(const QString& Table)
{
    TKWEDataBase* base = KWEDataBaseReliee();
    if (!base)
        return;
    base->SupprimerStructureIndex(Table);
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TLecture s(Connexion(), QStringLiteral("select type, name, tbl_name, sql from sqlite_master where tbl_name = ?1"));
    const QByteArray t = Table.toUtf8();
    sqlite3_bind_text(s.s(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s.s()) == SQLITE_ROW) {
        const QString type = TexteMoteurSQLiteStructure(s.s(), 0);
        const QString nomLigne = TexteMoteurSQLiteStructure(s.s(), 1);
        QString sql = TexteMoteurSQLiteStructure(s.s(), 3).trimmed();
        sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        sql.remove(QLatin1Char('\t'));
        const QString u = sql.toUpper();
        if (type == QLatin1String("index")) {
            QString genre;
            if (u.startsWith(QLatin1String("CREATE UNIQUE INDEX")))
                genre = QStringLiteral("U");
            else if (u.startsWith(QLatin1String("CREATE INDEX")))
                genre = QStringLiteral("D");
            else
                continue;
            QString nom = nomLigne;
            const QString prefixe = Table + QLatin1Char('_');
            if (nom.startsWith(prefixe, Qt::CaseInsensitive))
                nom = nom.mid(prefixe.size());
            QString liste = sql.mid(sql.indexOf(QLatin1Char('(')) + 1);
            if (liste.endsWith(QLatin1Char(')')))
                liste.chop(1);
            liste.remove(QLatin1Char('"'));
            QStringList colonnes;
            QString tris;
            for (const QString& element : liste.split(QLatin1Char(','))) {
                const QString e = element.trimmed();
                const QString colonne = e.section(QLatin1Char(' '), 0, 0);
                colonnes << colonne;
                tris += e.mid(colonne.size()).trimmed().toUpper() == QLatin1String("DESC") ? QStringLiteral("D;")
                                                                                           : QStringLiteral("C;");
            }
            base->AjouterStructureIndex(Table, nom, genre, tris, colonnes.join(QLatin1Char(';')));
        } else if (type == QLatin1String("table") && u.startsWith(QLatin1String("CREATE TABLE"))) {
            const int debut = sql.indexOf(QLatin1Char('('));
            const int fin = sql.lastIndexOf(QLatin1Char(')'));
            if (debut < 0 || fin <= debut)
                continue;
            for (const QString& piece : DecouperHorsParentheses(sql.mid(debut + 1, fin - debut - 1))) {
                const QString p = piece.trimmed();
                if (!p.toUpper().contains(QLatin1String("PRIMARY KEY")))
                    continue;
                QString nom;
                QStringList colonnes;
                if (p.section(QLatin1Char(' '), 0, 0).toUpper() == QLatin1String("CONSTRAINT")) {
                    nom = p.section(QLatin1Char(' '), 1, 1);
                    nom.remove(QLatin1Char('"'));
                    const int o = p.indexOf(QLatin1Char('('));
                    const int f = p.indexOf(QLatin1Char(')'), o + 1);
                    colonnes = p.mid(o + 1, f - o - 1).split(QLatin1Char(','));
                } else {
                    // A key declared with its column: "<column> <type> [CONSTRAINT <name>] PRIMARY KEY",
                    // found by that name as the Jet engine finds it.
                    colonnes << p.section(QLatin1Char(' '), 0, 0);
                    const QStringList mots = p.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    for (qsizetype i = 1; i + 1 < mots.size(); ++i)
                        if (mots[i].compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0) {
                            nom = mots[i + 1];
                            nom.remove(QLatin1Char('"'));
                            break;
                        }
                }
                QString tris;
                for (QString& c : colonnes) {
                    c.remove(QLatin1Char('"'));
                    c.remove(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
                    c = c.trimmed();
                    tris += QStringLiteral("C;");
                }
                base->AjouterStructureIndex(Table, nom, QStringLiteral("P"), tris, colonnes.join(QLatin1Char(';')));
            }
        }
    }
}
