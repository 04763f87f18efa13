/*
 * Turns the settings of a TKWEEnvironnement into JSON text and back, both directions walking the
 * same static table of keys, kinds and member pointers. A setting added to the table is therefore
 * written and read without touching either loop, and the row order is the order of the written
 * text. The writer returns the text without storing it in JsonConfig; the reader takes JsonConfig
 * as its source and leaves it as it was. Nothing here keeps state between calls.
 */
#include "clientservice/U_ConfigEnvironnementJson.h"

#include <QJsonDocument>
#include <cmath>
#include <QJsonObject>

namespace {
// The kind decides both the JSON form and how strict reading is: Texte must be present as a
// string, TexteOptionnel falls back to an empty string, Booleen and Entier keep the field's
// current value when the member is unusable.
enum class TGenreConfigEnv { Texte, TexteOptionnel, Booleen, Entier };
// Exactly one of the three member pointers is set, the one matching Genre; the loops pick it by
// Genre alone, so a row with the wrong kind would apply a null member pointer.
struct TMembreConfigEnv {
    const char* Cle;
    TGenreConfigEnv Genre;
    QString TKWEEnvironnement::* Texte;
    bool TKWEEnvironnement::* Booleen;
    int TKWEEnvironnement::* Entier;
};
using TEnvConfigEnv = TKWEEnvironnement;
constexpr TMembreConfigEnv TexteConfigEnv(const char* c, QString TEnvConfigEnv::* m) { return {c, TGenreConfigEnv::Texte, m, nullptr, nullptr}; }
constexpr TMembreConfigEnv BooleenConfigEnv(const char* c, bool TEnvConfigEnv::* m) { return {c, TGenreConfigEnv::Booleen, nullptr, m, nullptr}; }

// Moving a row changes the written text, and also which fields are already set when reading stops
// at a bad required member.
const TMembreConfigEnv KMembresConfigEnv[] = {
    {"WinProgramme", TGenreConfigEnv::TexteOptionnel, &TEnvConfigEnv::WinProgramme, nullptr, nullptr},
    TexteConfigEnv("WinCommun", &TEnvConfigEnv::WinCommun),
    TexteConfigEnv("WinCompta", &TEnvConfigEnv::WinCompta),
    TexteConfigEnv("WinPaie", &TEnvConfigEnv::WinPaie),
    TexteConfigEnv("WinGestCab", &TEnvConfigEnv::WinGestCab),
    TexteConfigEnv("WinEtats", &TEnvConfigEnv::WinEtats),
    TexteConfigEnv("WinImages", &TEnvConfigEnv::WinImages),
    TexteConfigEnv("WinTransfert", &TEnvConfigEnv::WinTransfert),
    TexteConfigEnv("WinTemporaire", &TEnvConfigEnv::WinTemporaire),
    TexteConfigEnv("WinRoveRuda", &TEnvConfigEnv::WinRoveRuda),
    BooleenConfigEnv("WinConfigMaj", &TEnvConfigEnv::WinConfigMaj),
    BooleenConfigEnv("WinRecupParamPerso", &TEnvConfigEnv::WinRecupParamPerso),
    TexteConfigEnv("DOSProgramme", &TEnvConfigEnv::DOSProgramme),
    TexteConfigEnv("DOSCompta", &TEnvConfigEnv::DOSCompta),
    TexteConfigEnv("DOSPaie", &TEnvConfigEnv::DOSPaie),
    TexteConfigEnv("DOSGestCab", &TEnvConfigEnv::DOSGestCab),
    TexteConfigEnv("DOSTemporaire", &TEnvConfigEnv::DOSTemporaire),
    TexteConfigEnv("DOSMorIx", &TEnvConfigEnv::DOSMorIx),
    {"ProgrammeGED", TGenreConfigEnv::Entier, nullptr, nullptr, &TEnvConfigEnv::ProgrammeGED},
    TexteConfigEnv("VendrixDossier", &TEnvConfigEnv::VendrixDossier),
    TexteConfigEnv("VendrixUtilMdp", &TEnvConfigEnv::VendrixUtilMdp),
    TexteConfigEnv("VendrixRechercheDossier", &TEnvConfigEnv::VendrixRechercheDossier),
    TexteConfigEnv("VendrixPelmora", &TEnvConfigEnv::VendrixPelmora),
    TexteConfigEnv("VendrixSQL", &TEnvConfigEnv::VendrixSQL),
    TexteConfigEnv("GedorimServeur", &TEnvConfigEnv::GedorimServeur),
    TexteConfigEnv("GedorimBase", &TEnvConfigEnv::GedorimBase),
    BooleenConfigEnv("GedorimForcerCodeCabinet", &TEnvConfigEnv::GedorimForcerCodeCabinet),
    TexteConfigEnv("Libelle", &TEnvConfigEnv::Libelle),
    TexteConfigEnv("ImageDeFond", &TEnvConfigEnv::ImageDeFond),
    BooleenConfigEnv("VerifierMiseAJour", &TEnvConfigEnv::VerifierMiseAJour),
};

// A JSON string literal, escaped as JSON requires.
QString ChaineJsonConfigEnv(const QString& Texte)
{
    QString r = QStringLiteral("\"");
    for (const QChar c : Texte) {
        // Works on UTF-16 units: the two halves of a surrogate pair reach the default branch and
        // are copied in turn, which keeps the character whole.
        switch (c.unicode()) {
        case '"': r += QLatin1String("\\\""); break;
        case '\\': r += QLatin1String("\\\\"); break;
        case '\b': r += QLatin1String("\\b"); break;
        case '\f': r += QLatin1String("\\f"); break;
        case '\n': r += QLatin1String("\\n"); break;
        case '\r': r += QLatin1String("\\r"); break;
        case '\t': r += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    return r + QLatin1Char('"');
}
}   // namespace

QString EcrireConfigEnvironnement(const TKWEEnvironnement& Environnement)
{
    QString r = QStringLiteral("{");
    bool premier = true;
    for (const TMembreConfigEnv& m : KMembresConfigEnv) {
        // The comma goes before each member but the first, so none trails before the closing
        // brace.
        if (!premier)
            r += QLatin1Char(',');
        premier = false;
        r += ChaineJsonConfigEnv(QLatin1String(m.Cle)) + QLatin1Char(':');
        switch (m.Genre) {
        case TGenreConfigEnv::Texte:
        case TGenreConfigEnv::TexteOptionnel: r += ChaineJsonConfigEnv(Environnement.*m.Texte); break;
        case TGenreConfigEnv::Booleen: r += Environnement.*m.Booleen ? QLatin1String("true") : QLatin1String("false"); break;
        case TGenreConfigEnv::Entier: r += QString::number(Environnement.*m.Entier); break;
        }
    }
    return r + QLatin1Char('}');
}

bool LireConfigEnvironnement(TKWEEnvironnement& Environnement)
{
    // Only a truly empty text is accepted as "no settings"; a single space goes on to the parser
    // and fails.
    if (Environnement.JsonConfig.isEmpty())
        return true;
    QJsonParseError erreur;
    const QJsonDocument document = QJsonDocument::fromJson(Environnement.JsonConfig.toUtf8(), &erreur);
    // Leaves before any field is touched, also for valid JSON that is an array.
    if (erreur.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject objet = document.object();
    for (const TMembreConfigEnv& m : KMembresConfigEnv) {
        const QJsonValue v = objet.value(QLatin1String(m.Cle));
        switch (m.Genre) {
        case TGenreConfigEnv::Texte:
            // A missing key gives an undefined value, which is no string either. If WinPaie is
            // missing, WinProgramme, WinCommun and WinCompta have already been replaced.
            if (!v.isString())
                return false;
            Environnement.*m.Texte = v.toString();
            break;
        case TGenreConfigEnv::TexteOptionnel:
            // Unlike the booleans and the integer, an absent or mistyped member here empties the
            // field.
            Environnement.*m.Texte = v.isString() ? v.toString() : QString();
            break;
        case TGenreConfigEnv::Booleen:
            if (v.isBool())
                Environnement.*m.Booleen = v.toBool();
            break;
        case TGenreConfigEnv::Entier: {
            // An integer in the range of the field; anything else leaves it unchanged.
            const double d = v.toDouble();
            if (v.isDouble() && d >= -2147483648.0 && d <= 2147483647.0 && d == std::trunc(d))
                Environnement.*m.Entier = int(d);
            break;
        }
        }
    }
    return true;
}
