#include "installation/U_DescriptionBase.h"

#include "core/U_EGestion.h"

#include <QDate>
#include <algorithm>
#include <QRegularExpression>
#include <limits>

const TTableBase* TDescriptionBase::Table(const QString& NomTable) const
{
    for (const TTableBase& t : Tables)
        if (t.Nom.compare(NomTable, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

std::vector<TColonneBase> ColonnesDe(const TTableBase& t)
{
    std::vector<TColonneBase> r;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString genre = c.section(QLatin1Char(':'), 1, 1);
        r.push_back({c.section(QLatin1Char(':'), 0, 0), genre.isEmpty() ? QChar('T') : genre.at(0),
                     genre.mid(1).isEmpty() ? 0 : genre.mid(1).toInt()});
    }
    return r;
}

QString NomColonne(const QString& Colonne) { return Colonne.section(QLatin1Char(':'), 0, 0).toUpper(); }

bool TableAColonne(const TTableBase& t, const QString& Colonne)
{
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (NomColonne(c) == Colonne.toUpper())
            return true;
    return false;
}

void CompleterDescription(TDescriptionBase& d, const TDescriptionBase& Autre)
{
    for (const TTableBase& t : Autre.Tables) {
        TTableBase* propre = nullptr;
        for (TTableBase& p : d.Tables)
            if (p.Nom.compare(t.Nom, Qt::CaseInsensitive) == 0)
                propre = &p;
        if (!propre) {
            d.Tables.push_back(t);
            for (const TLigneBase& l : Autre.Lignes)
                if (l.Table.compare(t.Nom, Qt::CaseInsensitive) == 0)
                    d.Lignes.push_back(l);
            continue;
        }
        QStringList noms;
        for (const QString& c : propre->Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            noms << NomColonne(c);
        for (QString c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (noms.contains(NomColonne(c)))
                continue;
            if (c.endsWith(QLatin1String(":A")))
                c.replace(c.size() - 1, 1, QLatin1Char('L'));
            propre->Colonnes += QLatin1Char(' ') + c;
            noms << NomColonne(c);
        }
    }
}

// ---- The text form ----

namespace {

constexpr int TailleNomMax = 64;

class TLecteurDescription {
public:
    TLecteurDescription(const QString& Source) : FSource(Source) {}

    [[noreturn]] void Erreur(const QString& Cause) const
    {
        throw EGestion(QStringLiteral("Description de base \"%1\", ligne %2 : %3").arg(FSource).arg(FLigne).arg(Cause));
    }

    void VerifierNom(const QString& Nom) const
    {
        static const QRegularExpression identifiant(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (Nom.size() > TailleNomMax || !identifiant.match(Nom).hasMatch())
            Erreur(QStringLiteral("nom \"%1\" invalide").arg(Nom.left(TailleNomMax)));
    }

    QStringList ListeColonnes(const TTableBase& t, const QString& Texte) const
    {
        const QStringList cols = Texte.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (cols.isEmpty())
            Erreur(QStringLiteral("liste de colonnes vide"));
        QStringList noms;
        const std::vector<TColonneBase> declarees = ColonnesDe(t);
        for (const QString& c : cols) {
            VerifierNom(c);
            // Named as the table declares it.
            const auto i = std::find_if(declarees.begin(), declarees.end(),
                                        [&](const TColonneBase& d) { return d.Nom.compare(c, Qt::CaseInsensitive) == 0; });
            if (i != declarees.end() && noms.contains(i->Nom))
                Erreur(QStringLiteral("colonne %1 répétée").arg(i->Nom));
            if (i != declarees.end())
                noms << i->Nom;
            else
                Erreur(QStringLiteral("colonne \"%1\" absente de la table %2").arg(c, t.Nom));
        }
        return noms;
    }

    // The key and the other indexes of a table, checked once its columns are all read (the
    // messages name their own lines).
    void Clore(TTableBase* Table)
    {
        if (!Table)
            return;
        const qsizetype ligne = FLigne;
        if (!Table->Cle.isEmpty()) {
            FLigne = FLigneCle;
            Table->Cle = ListeColonnes(*Table, Table->Cle).join(QLatin1Char(';'));
        }
        for (qsizetype i = 0; i < Table->AutresIndex.size(); ++i) {
            FLigne = FLignesIndex.value(i);
            QString& index = Table->AutresIndex[i];
            index = index.section(QLatin1Char('='), 0, 0) + QLatin1Char('=')
                    + ListeColonnes(*Table, index.section(QLatin1Char('='), 1)).join(QLatin1Char(';'));
        }
        FLigne = ligne;
        FLigneCle = 0;
        FLignesIndex.clear();
    }

    QVariant Valeur(QChar Genre, int Taille, const QString& Texte) const
    {
        bool ok = true;
        switch (Genre.unicode()) {
        case 'L':
        case 'A': {
            const int v = Texte.toInt(&ok);
            if (!ok)
                Erreur(QStringLiteral("entier attendu"));
            return v;
        }
        case 'F':
        case 'C': {
            static const QRegularExpression nombre(QStringLiteral("^-?[0-9]{1,11}(\\.[0-9]{1,4})?$"));
            if (!nombre.match(Texte).hasMatch())
                Erreur(QStringLiteral("nombre attendu"));
            return Texte.toDouble();
        }
        case 'B':
            if (Texte == QLatin1String("O"))
                return true;
            if (Texte == QLatin1String("N"))
                return false;
            Erreur(QStringLiteral("O ou N attendu"));
        case 'D': {
            const QDate d = QDate::fromString(Texte, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                Erreur(QStringLiteral("date aaaa-mm-jj attendue"));
            return d;
        }
        case 'T':
            if (Texte.size() > Taille)
                Erreur(QStringLiteral("texte de plus de %1 caractères").arg(Taille));
            return Texte;
        default:
            return Texte;
        }
    }

    TDescriptionBase Lire(const QByteArray& Octets)
    {
        TDescriptionBase d;
        d.Tables.reserve(16);
        TTableBase* table = nullptr;
        TLigneBase* rangee = nullptr;
        const TTableBase* tableRangee = nullptr;
        bool version = false;
        const QStringList lignes = QString::fromUtf8(Octets).split(QLatin1Char('\n'));
        for (const QString& brute : lignes) {
            ++FLigne;
            const QString ligne = brute.trimmed();
            if (ligne.isEmpty() || ligne.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype blanc = ligne.indexOf(QLatin1Char(' '));
            const QString mot = blanc < 0 ? ligne : ligne.left(blanc);
            const QString reste = blanc < 0 ? QString() : ligne.mid(blanc + 1).trimmed();
            const QString premier = reste.section(QLatin1Char(' '), 0, 0);
            const QString suite = reste.section(QLatin1Char(' '), 1).trimmed();
            if (mot == QLatin1String("BASE")) {
                if (!d.Nom.isEmpty())
                    Erreur(QStringLiteral("BASE donnée deux fois"));
                VerifierNom(reste);
                d.Nom = reste;
            } else if (mot == QLatin1String("VERSION")) {
                bool ok = false;
                const int v = reste.toInt(&ok);
                if (version || !ok || v < 1)
                    Erreur(QStringLiteral("version invalide"));
                d.VersionStructure = v;
                version = true;
            } else if (mot == QLatin1String("TABLE")) {
                Clore(table);
                VerifierNom(reste);
                if (d.Table(reste))
                    Erreur(QStringLiteral("table %1 décrite deux fois").arg(reste));
                if (!d.Lignes.empty())
                    Erreur(QStringLiteral("table après les lignes"));
                d.Tables.push_back({reste, QString(), QString(), QString()});
                table = &d.Tables.back();
                rangee = nullptr;
            } else if (mot == QLatin1String("LU") || mot == QLatin1String("CLE") || mot == QLatin1String("COLONNE")
                       || mot == QLatin1String("INDEX")) {
                if (!table)
                    Erreur(QStringLiteral("%1 hors d'une table").arg(mot));
                if (mot == QLatin1String("LU"))
                    table->LuPar = reste;
                else if (mot == QLatin1String("CLE")) {
                    if (!table->Cle.isEmpty())
                        Erreur(QStringLiteral("clé donnée deux fois"));
                    if (reste.isEmpty())
                        Erreur(QStringLiteral("liste de colonnes vide"));
                    table->Cle = reste;
                    FLigneCle = FLigne;
                } else if (mot == QLatin1String("COLONNE")) {
                    VerifierNom(premier);
                    if (TableAColonne(*table, premier))
                        Erreur(QStringLiteral("colonne %1 décrite deux fois").arg(premier));
                    static const QRegularExpression genre(QStringLiteral("^(T([0-9]{1,3})|[MLAFCBD])$"));
                    const QRegularExpressionMatch m = genre.match(suite);
                    if (!m.hasMatch())
                        Erreur(QStringLiteral("genre \"%1\" invalide").arg(suite.left(8)));
                    if (suite.startsWith(QLatin1Char('T')) && (m.captured(2).toInt() < 1 || m.captured(2).toInt() > 255))
                        Erreur(QStringLiteral("taille de texte hors de 1 à 255"));
                    if (suite == QLatin1String("A") && table->Colonnes.contains(QLatin1String(":A")))
                        Erreur(QStringLiteral("un seul compteur par table"));
                    table->Colonnes += (table->Colonnes.isEmpty() ? QString() : QStringLiteral(" ")) + premier
                                       + QLatin1Char(':') + suite;
                } else {
                    VerifierNom(premier);
                    for (const QString& i : table->AutresIndex)
                        if (i.section(QLatin1Char('='), 0, 0).compare(premier, Qt::CaseInsensitive) == 0)
                            Erreur(QStringLiteral("index %1 décrit deux fois").arg(premier));
                    if (suite.isEmpty())
                        Erreur(QStringLiteral("liste de colonnes vide"));
                    table->AutresIndex << premier + QLatin1Char('=') + suite;
                    FLignesIndex << FLigne;
                }
            } else if (mot == QLatin1String("LIGNE")) {
                Clore(table);
                tableRangee = d.Table(reste);
                if (!tableRangee)
                    Erreur(QStringLiteral("table \"%1\" non décrite").arg(reste.left(TailleNomMax)));
                d.Lignes.push_back({tableRangee->Nom, {}});
                rangee = &d.Lignes.back();
                table = nullptr;
            } else if (mot == QLatin1String("VALEUR")) {
                if (!rangee)
                    Erreur(QStringLiteral("VALEUR hors d'une ligne"));
                VerifierNom(premier);
                // The value is what follows the column's name and one blank, blanks kept.
                qsizetype debut = brute.indexOf(QLatin1String("VALEUR")) + 6;
                while (debut < brute.size() && brute.at(debut).isSpace())
                    ++debut;
                QString texte = brute.mid(debut + premier.size());
                if (texte.endsWith(QLatin1Char('\r')))
                    texte.chop(1);
                if (texte.startsWith(QLatin1Char(' ')))
                    texte.remove(0, 1);
                for (const QChar c : texte)
                    if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                        Erreur(QStringLiteral("caractère de contrôle dans une valeur"));
                const TColonneBase* col = nullptr;
                const std::vector<TColonneBase> cols = ColonnesDe(*tableRangee);
                for (const TColonneBase& c : cols)
                    if (c.Nom.compare(premier, Qt::CaseInsensitive) == 0)
                        col = &c;
                if (!col)
                    Erreur(QStringLiteral("colonne \"%1\" absente de la table %2").arg(premier, tableRangee->Nom));
                for (const auto& [nom, v] : rangee->Valeurs)
                    if (nom.compare(col->Nom, Qt::CaseInsensitive) == 0)
                        Erreur(QStringLiteral("valeur de %1 donnée deux fois").arg(col->Nom));
                rangee->Valeurs.emplace_back(col->Nom, Valeur(col->Genre, col->Taille, texte));
            } else if (mot == QLatin1String("ETAPE")) {
                Clore(table);
                table = nullptr;
                rangee = nullptr;
                bool ok = false;
                const int v = premier.toInt(&ok);
                if (!ok || v < 2)
                    Erreur(QStringLiteral("version d'étape invalide"));
                // The commands the update engine runs, in upper case, each with its argument.
                static const QRegularExpression commande(QStringLiteral("^(MAJ|CHG|SQL|DAO|FCT|EXE)=\\S"));
                if (!commande.match(suite).hasMatch())
                    Erreur(QStringLiteral("commande de script attendue"));
                d.Etapes.push_back({v, suite});
                FLignesEtapes << FLigne;
            } else
                Erreur(QStringLiteral("directive \"%1\" inconnue").arg(mot.left(TailleNomMax)));
            // Rows and tables are kept in vectors that may move: the pointers follow the last one.
            if (mot == QLatin1String("TABLE") || mot == QLatin1String("LIGNE")) {
                if (mot == QLatin1String("TABLE"))
                    table = &d.Tables.back();
                else {
                    rangee = &d.Lignes.back();
                    tableRangee = d.Table(rangee->Table);
                }
            }
        }
        Clore(table);
        if (d.Nom.isEmpty()) {
            FLigne = lignes.size();
            Erreur(QStringLiteral("nom de base absent"));
        }
        for (const TTableBase& t : d.Tables)
            if (t.Colonnes.isEmpty())
                throw EGestion(QStringLiteral("Description de base \"%1\" : table %2 sans colonne").arg(FSource, t.Nom));
        // A step brings a base to a version the description reaches.
        for (qsizetype i = 0; i < qsizetype(d.Etapes.size()); ++i)
            if (d.Etapes[i].Version > d.VersionStructure) {
                FLigne = FLignesEtapes.value(i);
                Erreur(QStringLiteral("étape de la version %1 au-delà de la version %2").arg(d.Etapes[i].Version).arg(d.VersionStructure));
            }
        return d;
    }

private:
    QString FSource;
    qsizetype FLigne = 0;
    qsizetype FLigneCle = 0;
    QList<qsizetype> FLignesIndex;
    QList<qsizetype> FLignesEtapes;
};

QString TexteValeur(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("O") : QStringLiteral("N");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    default: return v.toString();
    }
}

}   // namespace

TDescriptionBase LireDescriptionBase(const QByteArray& Texte, const QString& Source)
{
    return TLecteurDescription(Source).Lire(Texte);
}

QByteArray EcrireDescriptionBase(const TDescriptionBase& d)
{
    QStringList l{QStringLiteral("BASE ") + d.Nom, QStringLiteral("VERSION %1").arg(d.VersionStructure)};
    for (const TTableBase& t : d.Tables) {
        l << QString() << QStringLiteral("TABLE ") + t.Nom;
        if (!t.LuPar.isEmpty())
            l << QStringLiteral("  LU ") + t.LuPar;
        if (!t.Cle.isEmpty())
            l << QStringLiteral("  CLE ") + t.Cle;
        for (const TColonneBase& c : ColonnesDe(t))
            l << QStringLiteral("  COLONNE %1 %2").arg(c.Nom, c.Genre == QLatin1Char('T') ? QStringLiteral("T%1").arg(c.Taille)
                                                                                          : QString(c.Genre));
        for (const QString& i : t.AutresIndex)
            l << QStringLiteral("  INDEX %1 %2").arg(i.section(QLatin1Char('='), 0, 0), i.section(QLatin1Char('='), 1));
    }
    if (!d.Etapes.empty())
        l << QString();
    for (const TEtapeVersion& e : d.Etapes)
        l << QStringLiteral("ETAPE %1 %2").arg(e.Version).arg(e.Commande);
    for (const TLigneBase& r : d.Lignes) {
        l << QString() << QStringLiteral("LIGNE ") + r.Table;
        for (const auto& [c, v] : r.Valeurs)
            if (!v.isNull())
                l << QStringLiteral("  VALEUR %1 %2").arg(c, TexteValeur(v));
    }
    return (l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}
