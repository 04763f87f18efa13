#include "accounting/web/U_ControleSynchroEnreg.h"

#include <QList>
#include <QSet>
#include <algorithm>

namespace {

// A token of a statement read outside its literals.
struct TJeton {
    enum TGenre { Mot, Identifiant, Litteral, Signe } Genre;
    QString Texte;   // a word in upper case; a quoted name without its quotes; a sign
};

bool EstCaractereMot(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Cuts the statement into tokens. False (with the reason) on what a statement of the journal never
// needs and what two engines could read differently: a comment, a second statement, an unclosed
// quote, a backslash escaping a quote or a backslash, a control character.
bool Decouper(const QString& Requete, QList<TJeton>& Jetons, QString& Motif)
{
    const qsizetype n = Requete.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Requete.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            Motif = QStringLiteral("caractère de contrôle dans l'instruction");
            return false;
        }
        if (c == QLatin1Char('#') || (c == QLatin1Char('-') && i + 1 < n && Requete.at(i + 1) == QLatin1Char('-'))
            || (c == QLatin1Char('/') && i + 1 < n && Requete.at(i + 1) == QLatin1Char('*'))) {
            Motif = QStringLiteral("commentaire dans l'instruction");
            return false;
        }
        if (c == QLatin1Char(';')) {
            for (qsizetype j = i + 1; j < n; ++j)
                if (!Requete.at(j).isSpace()) {
                    Motif = QStringLiteral("plusieurs instructions");
                    return false;
                }
            break;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar fin = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString texte;
            qsizetype j = i + 1;
            bool ferme = false;
            while (j < n) {
                const QChar d = Requete.at(j);
                if (d == QLatin1Char('\\') && c != QLatin1Char('[') && j + 1 < n
                    && (Requete.at(j + 1) == QLatin1Char('\\') || Requete.at(j + 1) == QLatin1Char('\'')
                        || Requete.at(j + 1) == QLatin1Char('"') || Requete.at(j + 1) == QLatin1Char('`'))) {
                    Motif = QStringLiteral("barre oblique inverse devant un guillemet");
                    return false;
                }
                if (d == fin) {
                    // A doubled quote is one quote of the text (not for brackets).
                    if (fin != QLatin1Char(']') && j + 1 < n && Requete.at(j + 1) == fin) {
                        texte += d;
                        j += 2;
                        continue;
                    }
                    ferme = true;
                    break;
                }
                texte += d;
                ++j;
            }
            if (!ferme) {
                Motif = QStringLiteral("guillemet non fermé");
                return false;
            }
            const bool identifiant = c == QLatin1Char('`') || c == QLatin1Char('[');
            Jetons.append({identifiant ? TJeton::Identifiant : TJeton::Litteral, texte});
            i = j + 1;
            continue;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // A number, decimals and exponent included: a value, never a name.
            qsizetype j = i;
            auto chiffres = [&] {
                while (j < n && Requete.at(j) >= QLatin1Char('0') && Requete.at(j) <= QLatin1Char('9'))
                    ++j;
            };
            chiffres();
            if (j < n && Requete.at(j) == QLatin1Char('.')) {
                ++j;
                chiffres();
            }
            if (j + 1 < n && (Requete.at(j) == QLatin1Char('e') || Requete.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (Requete.at(k) == QLatin1Char('+') || Requete.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && Requete.at(k) >= QLatin1Char('0') && Requete.at(k) <= QLatin1Char('9')) {
                    j = k;
                    chiffres();
                }
            }
            Jetons.append({TJeton::Litteral, Requete.mid(i, j - i)});
            i = j;
            continue;
        }
        if (EstCaractereMot(c)) {
            qsizetype j = i;
            while (j < n && EstCaractereMot(Requete.at(j)))
                ++j;
            Jetons.append({TJeton::Mot, Requete.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        Jetons.append({TJeton::Signe, QString(c)});
        ++i;
    }
    return true;
}

bool EstNom(const TJeton& j)
{
    return j.Genre == TJeton::Mot || j.Genre == TJeton::Identifiant;
}

QString NomJeton(const TJeton& j)
{
    return j.Texte.toUpper();
}

bool EstSigne(const QList<TJeton>& J, qsizetype i, QChar c)
{
    return i >= 0 && i < J.size() && J.at(i).Genre == TJeton::Signe && J.at(i).Texte == QString(c);
}

bool EstMot(const QList<TJeton>& J, qsizetype i, const char* Mot)
{
    return i >= 0 && i < J.size() && J.at(i).Genre == TJeton::Mot && J.at(i).Texte == QLatin1String(Mot);
}

// Words after which a table name comes.
const QSet<QString>& MotsAvantTable()
{
    static const QSet<QString> mots{QStringLiteral("FROM"),   QStringLiteral("JOIN"),  QStringLiteral("INTO"),
                                    QStringLiteral("UPDATE"), QStringLiteral("TABLE"), QStringLiteral("USING")};
    return mots;
}

// Words that end a table's place (never taken for an alias).
const QSet<QString>& MotsClause()
{
    static const QSet<QString> mots{
        QStringLiteral("WHERE"), QStringLiteral("SET"),   QStringLiteral("INNER"),  QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("OUTER"), QStringLiteral("CROSS"),  QStringLiteral("JOIN"),
        QStringLiteral("ON"),    QStringLiteral("ORDER"), QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
        QStringLiteral("LIMIT"), QStringLiteral("UNION"), QStringLiteral("VALUES"), QStringLiteral("VALUE"),
        QStringLiteral("SELECT"), QStringLiteral("USING"), QStringLiteral("FROM"),  QStringLiteral("INTO"),
        QStringLiteral("NATURAL"), QStringLiteral("STRAIGHT_JOIN")};
    return mots;
}

// Words a journal statement never needs: server files read or written.
const QSet<QString>& MotsInterdits()
{
    static const QSet<QString> mots{QStringLiteral("OUTFILE"), QStringLiteral("DUMPFILE"), QStringLiteral("LOAD_FILE"),
                                    QStringLiteral("INFILE")};
    return mots;
}

bool TableRefusee(const TJeton& j, QString& Motif)
{
    if (!EstNom(j)) {
        Motif = QStringLiteral("nom de table attendu");
        return true;
    }
    if (!EstTableDossierSynchro(j.Texte)) {
        Motif = QStringLiteral("table \"%1\" non autorisée").arg(j.Texte);
        return true;
    }
    return false;
}

} // namespace

const QStringList& TablesDossierSynchro()
{
    static const QStringList tables = [] {
        QStringList l{
            QStringLiteral("ANALYTIQUE"),         QStringLiteral("ARCHIVAGE"),
            QStringLiteral("AUTRE_COMPTE_HT"),    QStringLiteral("BALANCE"),
            QStringLiteral("CLE_REPARTITION"),    QStringLiteral("COMPTE"),
            QStringLiteral("COMPTE_DEREVISE"),    QStringLiteral("COMPTE_STOCK"),
            QStringLiteral("CYCLE_VAL_SURV"),     QStringLiteral("ECHEANCE"),
            QStringLiteral("ECRITURE"),           QStringLiteral("HISTO_LIGNE_ECRITURE"),
            QStringLiteral("JOURNAL"),            QStringLiteral("KWE_BANQUE"),
            QStringLiteral("KWE_BANQUE_INFO"),    QStringLiteral("KWE_BANQUE_LIGNE"),
            QStringLiteral("KWE_BANQUE_RELEVE"),  QStringLiteral("LETTRE"),
            QStringLiteral("LIGNE_ECRITURE"),     QStringLiteral("LIGNE_REPARTITION"),
            QStringLiteral("LIGNE_TVA_DECAISSEMENT"), QStringLiteral("LIGNE_TVA_ENCAISSEMENT"),
            QStringLiteral("NOTES_TIERS"),        QStringLiteral("PARAMETRE"),
            QStringLiteral("REGROUPEMENT"),       QStringLiteral("RELEVE_BQ"),
            QStringLiteral("SECTION_ANA"),        QStringLiteral("SECTION_ANA_REV"),
            QStringLiteral("TACHE"),              QStringLiteral("TIERS"),
            QStringLiteral("UNITE"),              QStringLiteral("UNITE_COMPTE"),
        };
        l.sort();
        return l;
    }();
    return tables;
}

bool EstTableDossierSynchro(const QString& Table)
{
    const QString t = Table.toUpper();
    const QStringList& l = TablesDossierSynchro();
    return std::binary_search(l.begin(), l.end(), t);
}

bool ControlerInstructionSynchro(const QString& Base, const QString& Requete, QString& Motif)
{
    Motif.clear();
    if (Base.trimmed().compare(QLatin1String("DB_D_COMPTA"), Qt::CaseInsensitive) != 0) {
        Motif = QStringLiteral("base \"%1\" non autorisée").arg(Base);
        return false;
    }
    QList<TJeton> j;
    if (!Decouper(Requete, j, Motif))
        return false;
    if (j.isEmpty()) {
        Motif = QStringLiteral("instruction vide");
        return false;
    }
    // The statement's own form: UPDATE t SET, INSERT INTO t, DELETE FROM t, DELETE t.* FROM t.
    qsizetype cible = -1;
    if (EstMot(j, 0, "UPDATE") && EstMot(j, 2, "SET"))
        cible = 1;
    else if (EstMot(j, 0, "INSERT") && EstMot(j, 1, "INTO"))
        cible = 2;
    else if (EstMot(j, 0, "DELETE") && EstMot(j, 1, "FROM"))
        cible = 2;
    else if (EstMot(j, 0, "DELETE") && j.size() > 5 && EstNom(j.at(1)) && EstSigne(j, 2, QLatin1Char('.'))
             && EstSigne(j, 3, QLatin1Char('*')) && EstMot(j, 4, "FROM") && EstNom(j.at(5))
             && NomJeton(j.at(1)) == NomJeton(j.at(5)))
        cible = 5;
    if (cible < 0 || cible >= j.size()) {
        Motif = QStringLiteral("seules UPDATE, INSERT INTO et DELETE FROM sont admises");
        return false;
    }
    if (TableRefusee(j.at(cible), Motif))
        return false;
    if (EstSigne(j, cible + 1, QLatin1Char('.'))) {
        Motif = QStringLiteral("nom de table qualifié");
        return false;
    }
    for (qsizetype i = 0; i < j.size(); ++i) {
        const TJeton& t = j.at(i);
        if (t.Genre == TJeton::Mot && MotsInterdits().contains(t.Texte)) {
            Motif = QStringLiteral("mot \"%1\" non autorisé").arg(t.Texte);
            return false;
        }
        // Every name before a dot (a table, or another base) is a table of the list.
        if (t.Genre != TJeton::Signe && EstSigne(j, i + 1, QLatin1Char('.')) && !EstTableDossierSynchro(t.Texte)) {
            Motif = QStringLiteral("nom \"%1\" non autorisé devant un point").arg(t.Texte);
            return false;
        }
        if (t.Genre != TJeton::Mot || !MotsAvantTable().contains(t.Texte))
            continue;
        // "ON DUPLICATE KEY UPDATE col = ..." names a column, not a table.
        if (t.Texte == QLatin1String("UPDATE") && EstMot(j, i - 1, "KEY"))
            continue;
        // Every table named after FROM, JOIN, INTO, UPDATE, TABLE or USING is of the list, and so
        // is each table of a list after FROM or USING ("FROM A x, B y"); a sub-query's own FROM is
        // checked in turn.
        const bool liste = t.Texte == QLatin1String("FROM") || t.Texte == QLatin1String("USING");
        qsizetype k = i + 1;
        while (true) {
            if (k >= j.size()) {
                Motif = QStringLiteral("nom de table attendu");
                return false;
            }
            if (!EstSigne(j, k, QLatin1Char('('))) {
                if (TableRefusee(j.at(k), Motif))
                    return false;
                ++k;
                if (EstMot(j, k, "AS"))
                    ++k;
                if (k < j.size() && EstNom(j.at(k)) && !MotsClause().contains(j.at(k).Texte))
                    ++k;   // the alias
            }
            if (!liste || !EstSigne(j, k, QLatin1Char(',')))
                break;
            ++k;
        }
    }
    return true;
}

bool LireCommentaireCPLC(const QString& Commentaire, QChar& Genre, QString& Compte)
{
    Genre = QChar();
    Compte.clear();
    if (Commentaire.isEmpty())
        return false;
    Genre = Commentaire.at(0);
    const qsizetype separateur = Commentaire.indexOf(QChar(0x00A7));
    Compte = separateur >= 0 ? Commentaire.mid(separateur + 1) : Commentaire.mid(1);
    return true;
}

int NumeroEcritureCCOR(const QString& Commentaire)
{
    bool ok = false;
    const int n = Commentaire.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString RequeteSuppressionSynchro(const QList<int>& Codes)
{
    if (Codes.isEmpty())
        return QString();
    QStringList l;
    for (int c : Codes)
        l << QString::number(c);
    return QStringLiteral("DELETE FROM SYNCHRO_ENREG WHERE SE_CODE IN (%1)").arg(l.join(QStringLiteral(", ")));
}
