/*
 * Moves old registry values under HKEY_CURRENT_USER to their new names, row by row from a table.
 * The constructor binds the waiting window's processing callback to AttenteTrfSurTraitement;
 * Executer looks for the marker value, sets up the progress and hands control to that window. For
 * each row the callback reads the old value, converts it to text, writes it to the existing
 * sections and only then deletes it.
 */
#include "environments/U_TransfertParametresGed.h"

#include "forms/F_Attente.h"
#include "platform/win/Registre.h"

#include <QString>

namespace {

const QString KCleGlobaleTrfGed = QStringLiteral("Software\\MERIL-TASKA\\Global");
const QString KCleAutresTrfGed = QStringLiteral("Software\\MERIL-TASKA\\Global\\Autres");
const QString KCleGedorimTrfGed = QStringLiteral("Software\\MERIL-TASKA\\Gedorim");

enum class TGenreTrfGed { Entier, Texte, Booleen };

// Cle is a reference, so a row may only name a string that outlives the table, such as the
// constants above.
struct TLigneTrfGed {
    const QString& Cle;
    const char* Ancienne;
    const char* Nouvelle;   // nullptr: the value is only removed
    TGenreTrfGed Genre;
};

// The text of a value whatever type it was stored with.
QString LireTexteTrfGed(const TRegistry& Registre, const QString& Nom)
{
    if (Registre.GetDataType(Nom) == rdInteger)
        return QString::number(Registre.ReadInteger(Nom));
    return Registre.ReadString(Nom);
}

// The value in the text form the environment sections use ("1"/"0" for a flag, decimal for a number).
QString ValeurEnvironnementTrfGed(const QString& Texte, TGenreTrfGed Genre)
{
    if (Genre == TGenreTrfGed::Texte)
        return Texte;
    // Text that is no number gives "0" for Entier. For Booleen any non-zero number, "TRUE" or
    // "VRAI" in any case gives "1", so "-1" becomes "1" and "oui" becomes "0".
    bool ok = false;
    const int v = Texte.trimmed().toInt(&ok);
    if (Genre == TGenreTrfGed::Entier)
        return QString::number(ok ? v : 0);
    const bool vrai = (ok && v != 0) || Texte.trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                      || Texte.trimmed().compare(QLatin1String("VRAI"), Qt::CaseInsensitive) == 0;
    return vrai ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes the value into every environment section that exists: the current one, then 0 to 99.
void EcrireDansEnvironnementsTrfGed(const QString& Nom, const QString& Valeur)
{
    // The section of n = -1 has no number, then come "Repertoires0" to "Repertoires99". A gap in
    // the numbering is skipped and does not end the search, and no section is created.
    for (int n = -1; n <= 99; ++n) {
        const QString section = n == -1 ? QStringLiteral("Repertoires") : QStringLiteral("Repertoires") + QString::number(n);
        const QString chemin = KCleGlobaleTrfGed + QLatin1Char('\\') + section;
        TRegistry registre(HKEY_CURRENT_USER);
        registre.SetLazyWrite(false);
        if (!registre.KeyExists(chemin))
            continue;
        // The throw leaves the row before its DeleteValue, so the old value is still in its key.
        if (!registre.OpenKey(chemin, false))
            throw ERegistryException(QStringLiteral("Impossible d'ouvrir la clé \"%1\".").arg(chemin));
        registre.WriteString(Nom, Valeur);
        registre.CloseKey();
    }
}

}   // namespace

TTransfertConfigGED::TTransfertConfigGED() : FAttenteTrf(std::make_unique<TAttente>())
{
    FAttenteTrf->SurTraitement = [this](QObject* Sender) { AttenteTrfSurTraitement(Sender); };
}

// Defined here because unique_ptr needs the complete TAttente to destroy it, and the header only
// declares that class.
TTransfertConfigGED::~TTransfertConfigGED() = default;

void TTransfertConfigGED::Executer()
{
    {
        TRegistry registre(HKEY_CURRENT_USER);
        if (registre.OpenKeyReadOnly(KCleGlobaleTrfGed + QStringLiteral("\\Repertoires"))
            && registre.ValueExists(QStringLiteral("Image de fond")))
            return;
    }
    // The six rows take positions 0 to 5, so the maximum is the index of the last row; a row added
    // to the table raises it by one.
    FAttenteTrf->SetValeurMax(5);
    FAttenteTrf->SetPosition(0);
    FAttenteTrf->SetTexte(QStringLiteral("Transfert des configurations."));
    FAttenteTrf->Executer();
}

void TTransfertConfigGED::AttenteTrfSurTraitement(QObject*)
{
    const TLigneTrfGed lignes[] = {
        {KCleAutresTrfGed, "Programme GED", "Programme GED", TGenreTrfGed::Entier},
        {KCleAutresTrfGed, "Image de fond", "Image de fond", TGenreTrfGed::Texte},
        {KCleGedorimTrfGed, "CheminProgramme", nullptr, TGenreTrfGed::Texte},
        {KCleGedorimTrfGed, "Serveur", "GedorimServeur", TGenreTrfGed::Texte},
        {KCleGedorimTrfGed, "Base", "GedorimBase", TGenreTrfGed::Texte},
        {KCleGedorimTrfGed, "Forcer code cabinet", "GedorimForcerCodeCabinet", TGenreTrfGed::Booleen},
    };
    int position = 0;
    for (const TLigneTrfGed& l : lignes) {
        // The position moves before the tests below, so a row whose key or value is missing still
        // counts as progress.
        FAttenteTrf->SetPosition(position++);
        const QString ancienne = QString::fromUtf8(l.Ancienne);
        TRegistry registre(HKEY_CURRENT_USER);
        registre.SetLazyWrite(false);
        if (!registre.OpenKey(l.Cle, false))
            continue;
        if (!registre.ValueExists(ancienne))
            continue;
        const QString valeur = ValeurEnvironnementTrfGed(LireTexteTrfGed(registre, ancienne), l.Genre);
        if (l.Nouvelle)
            EcrireDansEnvironnementsTrfGed(QString::fromUtf8(l.Nouvelle), valeur);
        registre.DeleteValue(ancienne);
        registre.CloseKey();
    }
    TRegistry registre(HKEY_CURRENT_USER);
    registre.SetLazyWrite(false);
    if (registre.KeyExists(KCleGedorimTrfGed))
        registre.DeleteKey(KCleGedorimTrfGed);
}
