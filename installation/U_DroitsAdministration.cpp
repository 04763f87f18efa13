#include "installation/U_DroitsAdministration.h"

#include <QRegularExpression>

namespace {

const QString KTous = QStringLiteral("ALL PRIVILEGES");
const QString KTransmettre = QStringLiteral("GRANT OPTION");

// A name between backquotes as the server writes it ("``" for a backquote), or "*".
QString NomDuDroit(const QString& Cite)
{
    if (Cite == QLatin1String("*"))
        return Cite;
    return Cite.mid(1, Cite.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
}

// The rights of "SELECT (`a`, `b`), INSERT, CREATE USER": each without its columns, in upper case,
// its words one blank apart.
QStringList LireListeDroits(const QString& Liste)
{
    QStringList droits;
    QString courant;
    int profondeur = 0;
    bool cite = false;
    auto finir = [&] {
        QString d = courant.section(QLatin1Char('('), 0, 0).simplified().toUpper();
        if (d == QLatin1String("ALL"))
            d = KTous;
        if (!d.isEmpty())
            droits << d;
        courant.clear();
    };
    for (const QChar c : Liste) {
        if (c == u'`')
            cite = !cite;
        else if (!cite && c == u'(')
            ++profondeur;
        else if (!cite && c == u')' && profondeur > 0)
            --profondeur;
        else if (!cite && profondeur == 0 && c == u',') {
            finir();
            continue;
        }
        courant += c;
    }
    finir();
    return droits;
}

// The end of a line after "TO", without its quoted texts and names (a password's hash, an
// account's name): what is left are the options' words.
QString OptionsSansCitations(const QString& Fin)
{
    QString r;
    QChar citation;
    for (qsizetype i = 0; i < Fin.size(); ++i) {
        const QChar c = Fin[i];
        if (!citation.isNull()) {
            if (c == u'\\' && citation == u'\'')
                ++i;
            else if (c == citation) {
                if (i + 1 < Fin.size() && Fin[i + 1] == citation)
                    ++i;
                else
                    citation = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'`' || c == u'"')
            citation = c;
        else
            r += c;
    }
    return r;
}

// Whether a grant on every table of a schema gives the right (GRANT OPTION: passed on) there.
bool Donne(const TDroitAccorde& D, const QString& Droit)
{
    if (Droit == KTransmettre)
        return D.Transmissible;
    return D.Droits.contains(Droit) || D.Droits.contains(KTous);
}

// The right held on every schema, or, Schema given, on that schema (on every schema or a pattern
// that takes it in).
bool Tient(const std::vector<TDroitAccorde>& Droits, const QString& Droit, const QString& Schema = QString())
{
    for (const TDroitAccorde& d : Droits) {
        if (d.Table != QLatin1String("*") || !Donne(d, Droit))
            continue;
        if (d.Schema == QLatin1String("*") || (!Schema.isEmpty() && SchemaCorrespondAuDroit(Schema, d.Schema)))
            return true;
    }
    return false;
}

// The server's accounts can be read: SELECT on mysql.user, on the mysql schema or on every schema.
bool LitLesComptes(const std::vector<TDroitAccorde>& Droits)
{
    if (Tient(Droits, QStringLiteral("SELECT"), QStringLiteral("mysql")))
        return true;
    for (const TDroitAccorde& d : Droits)
        if (d.Table.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0 && SchemaCorrespondAuDroit(QStringLiteral("mysql"), d.Schema)
            && Donne(d, QStringLiteral("SELECT")))
            return true;
    return false;
}

struct TExigence {
    QStringList Droits;
    const char* Texte;
};

// What the installation does on each schema it makes, and the rights it takes.
const std::vector<TExigence>& ExigencesSchema()
{
    static const std::vector<TExigence> e{
        {{QStringLiteral("CREATE")}, "créer des schémas et leurs tables"},
        {{QStringLiteral("DROP")}, "supprimer un schéma (une installation qui échoue retire les siens)"},
        {{QStringLiteral("INDEX")}, "créer des index"},
        {{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}, "lire et écrire des lignes"},
        {{KTransmettre}, "donner des droits aux comptes restreints qu'elle crée"},
    };
    return e;
}

}   // namespace

bool LireDroitAccorde(const QString& Ligne, TDroitAccorde& Droit)
{
    static const QRegularExpression ligne(
        QStringLiteral("^GRANT (.+?) ON (?:(TABLE|FUNCTION|PROCEDURE|PACKAGE BODY|PACKAGE) )?(\\*|`(?:[^`]|``)*`)\\.(\\*|`(?:[^`]|``)*`) TO (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = ligne.match(Ligne.trimmed());
    if (!m.hasMatch())
        return false;
    // A routine's rights are not a schema's.
    if (!m.captured(2).isEmpty() && m.captured(2) != QLatin1String("TABLE"))
        return false;
    TDroitAccorde d;
    d.Droits = LireListeDroits(m.captured(1));
    d.Schema = NomDuDroit(m.captured(3));
    d.Table = NomDuDroit(m.captured(4));
    if (d.Schema.isEmpty() || d.Table.isEmpty() || (d.Schema == QLatin1String("*") && d.Table != QLatin1String("*")))
        return false;   // not a level the server has
    static const QRegularExpression transmissible(QStringLiteral("\\bWITH\\b.*\\bGRANT\\s+OPTION\\b"),
                                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    d.Transmissible = transmissible.match(OptionsSansCitations(m.captured(5))).hasMatch();
    if (d.Droits.isEmpty())
        return false;
    Droit = d;
    return true;
}

bool SchemaCorrespondAuDroit(const QString& Schema, const QString& Motif)
{
    if (Motif == QLatin1String("*"))
        return true;
    // The pattern as its pieces: a character, any one character ("_"), any characters ("%").
    enum class TGenre { Caractere, Un, Tous };
    struct TPiece {
        TGenre Genre;
        QChar Caractere;
    };
    std::vector<TPiece> motif;
    for (qsizetype i = 0; i < Motif.size(); ++i) {
        const QChar c = Motif[i];
        if (c == u'\\' && i + 1 < Motif.size())
            motif.push_back({TGenre::Caractere, Motif[++i]});
        else if (c == u'_')
            motif.push_back({TGenre::Un, c});
        else if (c == u'%')
            motif.push_back({TGenre::Tous, c});
        else
            motif.push_back({TGenre::Caractere, c});
    }
    // Matched from the left; after a "%", a mismatch takes the "%" one character further.
    const size_t aucun = size_t(-1);
    size_t i = 0, j = 0, tous = aucun, reprise = 0;
    const size_t n = size_t(Schema.size());
    while (i < n) {
        if (j < motif.size()
            && (motif[j].Genre == TGenre::Un
                || (motif[j].Genre == TGenre::Caractere && motif[j].Caractere.toCaseFolded() == Schema[qsizetype(i)].toCaseFolded()))) {
            ++i;
            ++j;
        } else if (j < motif.size() && motif[j].Genre == TGenre::Tous) {
            tous = j++;
            reprise = i;
        } else if (tous != aucun) {
            j = tous + 1;
            i = ++reprise;
        } else
            return false;
    }
    while (j < motif.size() && motif[j].Genre == TGenre::Tous)
        ++j;
    return j == motif.size();
}

std::vector<TDroitManquant> DroitsManquantsInstallation(const std::vector<TDroitAccorde>& Droits, const QStringList& Schemas)
{
    std::vector<TDroitManquant> r;
    for (const TExigence& e : ExigencesSchema()) {
        QStringList manquants, schemas;
        for (const QString& s : Schemas)
            for (const QString& droit : e.Droits)
                if (!Tient(Droits, droit, s)) {
                    if (!manquants.contains(droit))
                        manquants << droit;
                    if (!schemas.contains(s))
                        schemas << s;
                }
        if (!schemas.isEmpty()) {
            QStringList ordonnes;   // in the order of the requirement
            for (const QString& droit : e.Droits)
                if (manquants.contains(droit))
                    ordonnes << droit;
            r.push_back({QStringLiteral("le droit de %1 (%2)").arg(QString::fromUtf8(e.Texte), ordonnes.join(QStringLiteral(", "))), schemas});
        }
    }
    if (!Tient(Droits, QStringLiteral("CREATE USER")))
        r.push_back({QStringLiteral("le droit de créer des comptes (CREATE USER)"), {}});
    if (!LitLesComptes(Droits))
        r.push_back({QStringLiteral("le droit de lire les comptes du serveur (SELECT sur mysql.user)"), {}});
    return r;
}

QString TexteDroitsManquants(const QString& Administrateur, const QString& Compte, const QString& Serveur,
                             const std::vector<TDroitManquant>& Manquants)
{
    QStringList l;
    for (const TDroitManquant& m : Manquants)
        l << (m.Schemas.isEmpty() ? m.Texte : QStringLiteral("%1 sur %2").arg(m.Texte, m.Schemas.join(QStringLiteral(", "))));
    return QStringLiteral("Le compte d'administration \"%1\" ne peut pas faire cette installation sur le serveur %2 : il lui manque %3. "
                          "Rien n'a été modifié. Donnez-lui ces droits (en root, par exemple : GRANT ALL PRIVILEGES ON *.* TO %4 WITH GRANT "
                          "OPTION;) ou nommez un autre compte avec --admin.")
        .arg(Administrateur, Serveur, l.join(QStringLiteral(" ; ")), Compte);
}
