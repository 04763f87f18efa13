/*
 * Keeps the list of numbered environments, each a set of directories, servers and options, merged
 * from the client service and the current user's registry. The single instance loads when first
 * asked for: service records come first, registry keys then add to or complete them, and
 * CompleterEtTrier sorts the list and fills the gaps. FChargementEnCours marks a load under way,
 * because loading steps call methods that read or refresh the same list. Writing methods change
 * the registry or the service and reload through Rafraichir when asked to.
 * InitialiserEnvironnements plugs the manager into the management layer, and
 * ReinitialiserEnvironnements unplugs it before freeing it.
 */
#include "environments/U_EnvironnementKWE.h"

#include "clientservice/U_ConfigEnvironnementJson.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "core/U_UtilsDivers.h"
#include "environments/U_ConfigRep.h"
#include "environments/F_Configuration.h"
#include "environments/U_MagasinGed.h"
#include "environments/U_RaccordsGed.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Registre.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// Marks the placeholder entries that fill unused numbers. Existe, ExisteEnvNonDisponible and the
// default search recognise a placeholder by this text alone, so a real environment must not bear
// it as its label.
const QString KLibelleEnvNonDisponible = QStringLiteral("ENVIRONNEMENT NON DISPONIBLE");

namespace {

const QString KCleGlobaleEnvKWE = QStringLiteral("Software\\MERIL-TASKA\\Global");
// The bare name is the key of the default environment; a number appended to it gives the key of
// that environment, such as "Repertoires3".
const QString KNomCleEnvKWE = QStringLiteral("Repertoires");
// Starting value of the label search. It tells an absent default key from one that exists with an
// empty label.
const QString KNonTrouveEnvKWE = QStringLiteral("NON TROUVE");
// The one-byte key of the stored-password form.
constexpr uint8_t KCleMotDePasseEnvKWE = 0xA7;
// The numbers an environment may have.
constexpr int KNumeroMaxEnvKWE = 99;

// Held behind a function so that creation, release and the check made after a failed load all work
// on the same pointer.
std::unique_ptr<TEnvironnementKWE>& InstanceEnvKWE()
{
    static std::unique_ptr<TEnvironnementKWE> instance;
    return instance;
}

QString CheminCleEnvKWE(const QString& NomCle) { return KCleGlobaleEnvKWE + QLatin1Char('\\') + NomCle; }

// The text of a value, whatever type it was stored with (a missing value reads as empty).
QString LireTexteEnvKWE(const TRegistry& Registre, const QString& Nom)
{
    if (!Registre.ValueExists(Nom))
        return QString();
    // The stored type is looked at first, so a number kept as an integer and the same number kept
    // as text give the same result.
    if (Registre.GetDataType(Nom) == rdInteger)
        return QString::number(Registre.ReadInteger(Nom));
    return Registre.ReadString(Nom);
}

// An integer text, 0 when missing or not a number.
int LireEntierEnvKWE(const TRegistry& Registre, const QString& Nom)
{
    // Surrounding blanks are ignored: " 5 " gives 5, while "abc" and a missing value give 0.
    // LireBooleenEnvKWE builds on this, so a value that is not a number reads as false.
    bool ok = false;
    const int v = LireTexteEnvKWE(Registre, Nom).trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool LireBooleenEnvKWE(const TRegistry& Registre, const QString& Nom) { return LireEntierEnvKWE(Registre, Nom) != 0; }

// Opens an existing key read-only; a key that exists and cannot be opened raises.
bool OuvrirCleLectureEnvKWE(TRegistry& Registre, const QString& NomCle)
{
    // Three outcomes matter to callers: false for an absent key, which they treat as having no
    // settings, true with the key open, and an exception when the key exists but cannot be read.
    const QString chemin = CheminCleEnvKWE(NomCle);
    if (!Registre.KeyExists(chemin))
        return false;
    if (!Registre.OpenKeyReadOnly(chemin))
        throw EGestion(QStringLiteral("Une erreur s'est produite lors de la lecture du registre \"%1\".").arg(chemin));
    return true;
}

// One trailing path delimiter ("\" or "/") removed.
QString SansDelimiteurEnvKWE(const QString& Chemin)
{
    // "D:\Data\" becomes "D:\Data". The size test keeps a lone delimiter, which would otherwise
    // become an empty path.
    if (Chemin.size() > 1 && (Chemin.endsWith(QLatin1Char('\\')) || Chemin.endsWith(QLatin1Char('/'))))
        return Chemin.left(Chemin.size() - 1);
    return Chemin;
}

QString BooleenEnvKWE(bool Valeur) { return Valeur ? QStringLiteral("1") : QStringLiteral("0"); }

// The number of an environment, when it is an integer the settings accept (0 to 99).
bool NumeroValideEnvKWE(const QString& Texte, int& Numero)
{
    // Numero is written even when the answer is false, so callers must test the result before
    // using it. " 7 " is accepted as 7; "-1" and "100" are refused.
    bool ok = false;
    Numero = Texte.trimmed().toInt(&ok);
    return ok && Numero >= 0 && Numero <= KNumeroMaxEnvKWE;
}

void AvertirEnvKWE(const QString& Message) { KweMessageDlg::Afficher(Message, mtWarning, TMsgDlgButtons{mbOK}); }

// The manager as the management layer's environment operations.
class TOperationsEnvironnementKWE : public IOperationsEnvironnement {
public:
    int ObtenirNumeroEnvParDefaut(bool AfficherMessage) override
    {
        // The manager is fetched again at each call rather than kept in a field, so this object
        // stays usable after LibererInstance; the next call simply builds a new manager.
        return GestionnaireEnvironnements().ObtenirNumeroEnvParDefaut(AfficherMessage);
    }
    // A number the manager does not hold raises its EGestion: the caller tells the user, never
    // runs on with an empty environment.
    TKWEEnvironnement RecupererEnvironnement(const QString& Numero) override
    {
        return GestionnaireEnvironnements().RecupererEnvironnement(Numero);
    }
    bool EnvironnementCommunsSQL() override { return GestionnaireEnvironnements().EnvironnementCommunsSQL(); }
    bool EstExisteDansOxa(const QString& Numero, TKWEEnvironnement& EnvironnementOxa) override
    {
        return GestionnaireEnvironnements().EstExisteDansOxa(Numero, EnvironnementOxa);
    }
    void AffecterEnvironnementOXA(const TKWEEnvironnement& Environnement, bool AvecJson) override
    {
        // The refresh is forced on for callers from the management layer, so the list they read
        // next reflects the change.
        GestionnaireEnvironnements().AffecterEnvironnementOXA(Environnement, true, AvecJson);
    }
    void ActiverEnvironnement(int NumConfig) override { DefinirEnvironnementParDefaut(NumConfig); }
    bool ForcerCodeCabinetEnvironnement() override
    {
        TConfigRep config;
        config.NumConfig = -1;
        config.Lire();
        return config.GedorimForcerCodeCabinet;
    }
    void ExecuterConfiguration() override
    {
        TConfiguration configuration;
        configuration.Executer();
    }
};

TOperationsEnvironnementKWE& OperationsEnvKWE()
{
    static TOperationsEnvironnementKWE operations;
    return operations;
}

}   // namespace

// ---- utilities

TAppliEnv EnvironnementKWEUtils::ObtenirAppliEnvEnCours()
{
    // Looks for the name inside the text, ignoring case, and takes any other program as
    // production. The answer changes the handling of a refused connection and of service records
    // that have no registry key.
    return KWEProgramme::NomExecutable().contains(QLatin1String("pymmenu.exe"), Qt::CaseInsensitive) ? taePYMMenu
                                                                                                    : taeProduction;
}

QString EnvironnementKWEUtils::RecupererNomCleEnvRegistre(int NumEnv)
{
    // -1 gives "Repertoires", 0 gives "Repertoires0" and 12 gives "Repertoires12". Methods here
    // that read, write or delete an environment's key go through this rule, so it must stay in
    // step with the parsing in ChargerDepuisRegistre.
    return NumEnv == -1 ? KNomCleEnvKWE : KNomCleEnvKWE + QString::number(NumEnv);
}

bool EnvironnementKWEUtils::ExisteCleEnvDansBDR(int NumEnv)
{
    TRegistry registre(HKEY_CURRENT_USER);
    return registre.KeyExists(CheminCleEnvKWE(RecupererNomCleEnvRegistre(NumEnv)));
}

// ---- instance

TEnvironnementKWE& TEnvironnementKWE::ObtenirInstance()
{
    std::unique_ptr<TEnvironnementKWE>& instance = InstanceEnvKWE();
    if (!instance) {
        // Kept before loading, so that calls made back into it during the load find it.
        instance.reset(new TEnvironnementKWE());
        TEnvironnementKWE& i = *instance;
        try {
            i.ChargerEnvironnements();
        } catch (...) {
            // A failed load drops the instance, so the next call starts again instead of finding a
            // half-filled list. The comparison covers the case where the instance was released or
            // replaced during the load.
            if (&i == InstanceEnvKWE().get())
                InstanceEnvKWE().reset();
            throw;
        }
        return i;
    }
    return *instance;
}

// References to the manager or to its list end here. The next ObtenirInstance builds and loads a
// new one.
void TEnvironnementKWE::LibererInstance() { InstanceEnvKWE().reset(); }

TEnvironnementKWE::~TEnvironnementKWE() = default;

TEnvironnementKWE& GestionnaireEnvironnements() { return TEnvironnementKWE::ObtenirInstance(); }

void InitialiserEnvironnements()
{
    // Handing over this object does not create the manager: loading waits for the first operation
    // that needs it.
    DefinirOperationsEnvironnement(&OperationsEnvKWE());
    DefinirMagasinDocuments(&ged::MagasinDocumentsGed());
    // The document-management driver and the listings reach this environment.
    RaccorderGedEnvironnement();
}

void ReinitialiserEnvironnements()
{
    // Each registration is withdrawn only if it is still the one made here, so an object
    // registered later by someone else stays in place. Both go before the instance is freed.
    if (&OperationsEnvironnement() == &OperationsEnvKWE())
        DefinirOperationsEnvironnement(nullptr);
    if (MagasinDocuments() == &ged::MagasinDocumentsGed())
        DefinirMagasinDocuments(nullptr);
    TEnvironnementKWE::LibererInstance();
}

const std::vector<TKWEEnvironnement>& TEnvironnementKWE::ListeEnvironnements()
{
    // While a load is running, the partial list is returned instead of starting a second load
    // inside the first. The reference shows the list itself, whose entries are replaced by the
    // next reload.
    if (!EnvironnementsRecuperes && !FChargementEnCours)
        ChargerEnvironnements();
    return FListeEnvironnements;
}

TKWEEnvironnement* TEnvironnementKWE::Entree(const QString& Numero)
{
    // Compares the number as text, so "07" does not find "7". It does not trigger a load, and the
    // pointer becomes invalid when the list grows or is reloaded.
    for (TKWEEnvironnement& e : FListeEnvironnements)
        if (e.Numero == Numero)
            return &e;
    return nullptr;
}

TKWEEnvironnement TEnvironnementKWE::RecupererEnvironnement(const QString& NumEnv)
{
    QString numero = NumEnv;
    bool ok = false;
    // -1 stands for the default environment and is replaced by its number. Testing ok as well
    // keeps a text that is not a number unchanged, so it ends up quoted in the error message.
    if (NumEnv.trimmed().toInt(&ok) == -1 && ok)
        numero = QString::number(ObtenirNumeroEnvParDefaut(true));
    ListeEnvironnements();
    if (const TKWEEnvironnement* e = Entree(numero))
        return *e;
    // Also reached when no default could be found: the number is then still "-1", which no list
    // entry carries.
    throw EGestion(QStringLiteral("L'environnement \"%1\" demandé n'existe pas !").arg(numero));
}

bool TEnvironnementKWE::Existe(const QString& NumEnv)
{
    ListeEnvironnements();
    const TKWEEnvironnement* e = Entree(NumEnv);
    // A placeholder counts as absent here, although RecupererEnvironnement returns it like any
    // other entry.
    return e && e->Libelle != KLibelleEnvNonDisponible;
}

bool TEnvironnementKWE::ExisteEnvNonDisponible()
{
    const auto& liste = ListeEnvironnements();
    return std::any_of(liste.begin(), liste.end(),
                       [](const TKWEEnvironnement& e) { return e.Libelle == KLibelleEnvNonDisponible; });
}

// Placeholders are counted too, so the index is a position in the full list and not a rank among
// the usable environments.
int TEnvironnementKWE::IndexEnvironnement(const QString& NumEnv)
{
    const auto& liste = ListeEnvironnements();
    for (size_t i = 0; i < liste.size(); ++i)
        if (liste[i].Numero == NumEnv)
            return int(i);
    return -1;
}

bool TEnvironnementKWE::EnvironnementCommunsSQL()
{
    const QString config = KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':'));
    int numero = -1;
    // A numeric "/CONFIG:" wins over the default environment. Any other text falls back to the
    // default, and that search may show its warnings.
    if (KWEParametre::Existe(QStringLiteral("/CONFIG:")) && EstNumerique(config, false))
        numero = config.trimmed().toInt();
    else
        numero = ObtenirNumeroEnvParDefaut(true);
    return EnvironnementCommunsSQL(numero);
}

bool TEnvironnementKWE::EnvironnementCommunsSQL(int EnvNum)
{
    // An environment has its commons on SQL when it names a commons server. A placeholder names
    // none and gives false; a number outside the list raises through RecupererEnvironnement.
    return !RecupererEnvironnement(QString::number(EnvNum)).SrvSQLCommuns.isEmpty();
}

// ---- default environment

int TEnvironnementKWE::ObtenirNumeroEnvParDefaut(bool AfficherMessage)
{
    // The default key holds a label, not a number, so the number is found by comparing labels
    // without regard to case. If that fails, the first usable environment is taken.
    QString libelle = KNonTrouveEnvKWE;
    {
        // The inner block ends the registry object before the list is asked for, since a load
        // opens keys of its own.
        TRegistry registre(HKEY_CURRENT_USER);
        if (OuvrirCleLectureEnvKWE(registre, KNomCleEnvKWE))
            libelle = LireTexteEnvKWE(registre, QStringLiteral("Libelle"));
    }
    if (libelle != KNonTrouveEnvKWE && libelle != KLibelleEnvNonDisponible) {
        int trouve = -1;
        const bool developpement = KWESysteme::EstIDEEnExecution(false);
        // A copy, so the loop does not depend on the member list staying unchanged.
        const auto liste = ListeEnvironnements();
        for (const TKWEEnvironnement& e : liste) {
            if (e.Libelle.compare(libelle, Qt::CaseInsensitive) != 0)
                continue;
            // The first match is the result. Only while a development environment is running does
            // the loop go on to look for a second one, which brings a warning but does not change
            // the number returned.
            if (trouve == -1) {
                trouve = e.Numero.toInt();
                if (!developpement)
                    break;
            } else {
                if (AfficherMessage)
                    AvertirEnvKWE(QStringLiteral("Attention ! Plusieurs environnements ont le même libellé que celui de "
                                                 "l'environnement par défaut !"));
                break;
            }
        }
        if (trouve != -1)
            return trouve;
    }
    // PremierEnvironnementDisponible.
    const auto liste = ListeEnvironnements();
    // Placeholders are skipped, so with numbers 0 and 1 unused and 2 filled the fallback is 2.
    for (const TKWEEnvironnement& e : liste) {
        if (e.Libelle == KLibelleEnvNonDisponible)
            continue;
        if (AfficherMessage)
            AvertirEnvKWE(QStringLiteral("L'environnement par défaut n'a pas été identifié. L'environnement nommé \"%1\" "
                                         "a été pris par défaut.")
                              .arg(e.Libelle));
        const int numero = e.Numero.toInt();
        // The fallback is also made the default, by the same call as ActiverEnvironnement, so the
        // choice is not limited to this request.
        DefinirEnvironnementParDefaut(numero);
        return numero;
    }
    // Reached when the list is empty or holds only placeholders. Callers must then cope with -1.
    if (AfficherMessage)
        AvertirEnvKWE(QStringLiteral("L'environnement par défaut avec le libellé \"%1\" n'a pas été identifié.").arg(libelle));
    return -1;
}

// ---- settings store

TKWEEnvironnement TEnvironnementKWE::LireEnvironnementBDR(int NumEnv)
{
    // An absent key still gives a record, with its number and nothing else filled in, so callers
    // needing to know whether the key exists must ask ExisteCleEnvDansBDR.
    TKWEEnvironnement e;
    e.Numero = QString::number(NumEnv);
    // A record read from the registry is not marked as deployed. A service environment without
    // JSON, which is rebuilt from its key, therefore enters the list with this flag off.
    e.EstDeployeDansOxaClient = false;
    TRegistry registre(HKEY_CURRENT_USER);
    if (!OuvrirCleLectureEnvKWE(registre, EnvironnementKWEUtils::RecupererNomCleEnvRegistre(NumEnv)))
        return e;
    auto t = [&](const char* Nom) { return LireTexteEnvKWE(registre, QString::fromUtf8(Nom)); };
    e.WinProgramme = t("WinProgramme");
    // The value names differ from the fields: "WinAdrSrvDonnees" holds the commons server and
    // "WinAdrSrvDossiers" the dossiers server. AffecterEnvironnementBDR and the
    // "EnvironnementSQL.kwe" file use the same names, so they must change together.
    e.SrvSQLCommuns = t("WinAdrSrvDonnees");
    e.SrvSQLDossiers = t("WinAdrSrvDossiers");
    e.WinCommun = t("WinCommun");
    e.WinCompta = t("WinCompta");
    e.WinPaie = t("WinPaie");
    e.WinEtats = t("WinEtats");
    e.WinImages = t("WinImages");
    e.WinTransfert = t("WinTransfert");
    e.WinTemporaire = t("WinTemporaire");
    e.WinRoveRuda = t("WinRoveRuda");
    e.WinConfigMaj = LireBooleenEnvKWE(registre, QStringLiteral("WinConfigMaj"));
    e.WinRecupParamPerso = LireBooleenEnvKWE(registre, QStringLiteral("WinRecupParamPerso"));
    e.DOSProgramme = t("DOSProgramme");
    e.DOSCommun = t("DOSCommun");
    e.DOSCompta = t("DOSCompta");
    e.DOSPaie = t("DOSPaie");
    e.DOSGestCab = t("DOSGestCab");
    e.DOSTemporaire = t("DOSTemporaire");
    e.DOSMorIx = t("DOSMorIx");
    e.ProgrammeGED = LireEntierEnvKWE(registre, QStringLiteral("Programme GED"));
    e.GedorimServeur = t("GedorimServeur");
    e.GedorimBase = t("GedorimBase");
    e.GedorimForcerCodeCabinet = LireBooleenEnvKWE(registre, QStringLiteral("GedorimForcerCodeCabinet"));
    e.Libelle = t("Libelle");
    e.ImageDeFond = t("Image de fond");
    e.VerifierMiseAJour = LireBooleenEnvKWE(registre, QStringLiteral("Verifier mise a jour"));
    return e;
}

void TEnvironnementKWE::AffecterEnvironnementBDR(const TKWEEnvironnement& Environnement,
                                                 bool AutoriserRafraichissementListeEnv)
{
    // A number of -1 leads to the default key. The number must already be valid, since it alone
    // chooses the key that is overwritten.
    const int numero = Environnement.Numero.trimmed().toInt();
    const QString chemin = CheminCleEnvKWE(EnvironnementKWEUtils::RecupererNomCleEnvRegistre(numero));
    TRegistry registre(HKEY_CURRENT_USER);
    // With lazy writing off, closing the key flushes it, so the values are written out before any
    // reload.
    registre.SetLazyWrite(false);
    if (!registre.OpenKey(chemin, true))
        throw EGestion(QStringLiteral("Une erreur s'est produite lors de l'écriture du registre \"%1\".").arg(chemin));
    // Paths and server names are stored without their trailing delimiter, and texte stores a value
    // exactly as given. Choosing between the two decides whether a final "\" survives.
    auto dossier = [&](const char* Nom, const QString& Valeur) {
        registre.WriteString(QString::fromUtf8(Nom), SansDelimiteurEnvKWE(Valeur));
    };
    auto texte = [&](const char* Nom, const QString& Valeur) { registre.WriteString(QString::fromUtf8(Nom), Valeur); };
    const TKWEEnvironnement& e = Environnement;
    dossier("WinProgramme", e.WinProgramme);
    dossier("WinAdrSrvDonnees", e.SrvSQLCommuns);
    dossier("WinAdrSrvDossiers", e.SrvSQLDossiers);
    dossier("WinCommun", e.WinCommun);
    dossier("WinCompta", e.WinCompta);
    dossier("WinPaie", e.WinPaie);
    texte("WinGestCab", e.WinGestCab);
    // In an MSIX run the value is left as it stands in the registry instead of being replaced by
    // the one in the record.
    if (!KWESysteme::EstExecutionMSIX())
        dossier("WinEtats", e.WinEtats);
    dossier("WinImages", e.WinImages);
    dossier("WinTransfert", e.WinTransfert);
    dossier("WinTemporaire", e.WinTemporaire);
    dossier("WinRoveRuda", e.WinRoveRuda);
    texte("WinConfigMaj", BooleenEnvKWE(e.WinConfigMaj));
    texte("WinRecupParamPerso", BooleenEnvKWE(e.WinRecupParamPerso));
    dossier("DOSProgramme", e.DOSProgramme);
    dossier("DOSCommun", e.DOSCommun);
    dossier("DOSCompta", e.DOSCompta);
    dossier("DOSPaie", e.DOSPaie);
    dossier("DOSGestCab", e.DOSGestCab);
    dossier("DOSTemporaire", e.DOSTemporaire);
    dossier("DOSMorIx", e.DOSMorIx);
    texte("Programme GED", QString::number(e.ProgrammeGED));
    texte("GedorimServeur", e.GedorimServeur);
    texte("GedorimBase", e.GedorimBase);
    texte("GedorimForcerCodeCabinet", BooleenEnvKWE(e.GedorimForcerCodeCabinet));
    texte("Libelle", e.Libelle);
    texte("Image de fond", e.ImageDeFond);
    texte("Verifier mise a jour", BooleenEnvKWE(e.VerifierMiseAJour));
    // Only the default key stores the deployment flag. LireEnvironnementBDR does not read it back.
    if (numero == -1)
        texte("EnvironnementDeployeDansOxa", BooleenEnvKWE(e.EstDeployeDansOxaClient));
    // The key is closed before the refresh, which reads these same keys. Callers inside a load
    // pass false, as does any step that is followed by another change.
    registre.CloseKey();
    if (AutoriserRafraichissementListeEnv)
        Rafraichir();
}

void TEnvironnementKWE::SupprimerEnvironnementBDR(int NumEnv, bool AutoriserRafraichissementListeEnv)
{
    TRegistry registre(HKEY_CURRENT_USER);
    registre.SetLazyWrite(false);
    const QString chemin = CheminCleEnvKWE(EnvironnementKWEUtils::RecupererNomCleEnvRegistre(NumEnv));
    // Deleting an environment that has no key is not an error; the refresh still takes place when
    // asked for.
    if (registre.KeyExists(chemin))
        registre.DeleteKey(chemin);
    if (AutoriserRafraichissementListeEnv)
        Rafraichir();
}

void TEnvironnementKWE::AffecterEnvironnementKWE(int NumEnv, const QString& SRVCommun, const QString& SRVDonnee)
{
    TConfigRep config;
    config.NumConfig = NumEnv;
    config.Lire();
    // No common directory, or no "EnvironnementSQL.kwe" in it, means nothing to update. The file
    // is changed when present but not created here.
    if (config.WinCommun.isEmpty())
        return;
    const QString fichier = QDir(KWEChemin::ConvertirEnCheminLocal(config.WinCommun)).filePath(QStringLiteral("EnvironnementSQL.kwe"));
    if (!QFileInfo(fichier).isFile())
        return;
    TStringList lignes;
    lignes.LoadFromFile(fichier);
    // An empty value removes the line, an existing name has its value replaced, and a new name is
    // appended. With "SRV1" and no such line yet, "WinAdrSrvDonnees=SRV1" is added at the end.
    auto definir = [&](const QString& Nom, const QString& Valeur) {
        const int i = lignes.IndexOfName(Nom);
        if (Valeur.isEmpty()) {
            if (i >= 0)
                lignes.Delete(i);
        } else if (i >= 0)
            lignes.SetValue(Nom, Valeur);
        else
            lignes.Add(Nom + QLatin1Char('=') + Valeur);
    };
    definir(QStringLiteral("WinAdrSrvDonnees"), SRVCommun);
    definir(QStringLiteral("WinAdrSrvDossiers"), SRVDonnee);
    lignes.SaveToFile(fichier);
}

// ---- client service

TEnregIdentifiantsOXA TEnvironnementKWE::LireIdentifiantsOxa()
{
    TEnregIdentifiantsOXA r;
    r.Utilisateur = KWEParametre::Lire(QStringLiteral("/UTIL"));
    // The scrambled form takes precedence when both parameters are given. It is decoded here, so
    // users of this record receive the password in the same form from either parameter.
    if (KWEParametre::Existe(QStringLiteral("/PASSCRYPTE=")))
        r.MotDePasse = DecrypterMDP(KWEParametre::Lire(QStringLiteral("/PASSCRYPTE")), KCleMotDePasseEnvKWE);
    else
        r.MotDePasse = KWEParametre::Lire(QStringLiteral("/MDPC"));
    r.Serveur = KWEParametre::Lire(QStringLiteral("/SERVER"));
    r.Base = KWEParametre::Lire(QStringLiteral("/BASE"));
    return r;
}

// True means that Production is connected and ready. On false the pointer may still hold an
// unconnected object, so callers must go by the result. The work has two stages: connect the
// collaborator through the data module unless that is already done, then connect Production
// itself.
bool TEnvironnementKWE::ConnecterEnvironnementOxa(std::unique_ptr<oxa::TKWEProduction>& Production)
{
    const QString echec = QStringLiteral("La connexion à OxaClient ne s'est pas effectuée !");
    Production.reset();
    try {
        Production = oxa::CreerDialogue<oxa::TKWEProduction>(true);
    } catch (const std::exception& e) {
        // No client service for this run (no bridge, or no section to tell how to reach it): the
        // environments come from the settings store alone.
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
    if (!Production) {
        KWELog::Signaler(echec);
        return false;
    }
    try {
        QString repZt;
        if (!DataModuleBDDCommun()->ConnexionCollaborateurViaOxa()) {
            // A refusal is remembered, so later loads and writes do not ask for the connection
            // again.
            if (RefusConnexionAOxaClient)
                return false;
            const TEnregIdentifiantsOXA id = LireIdentifiantsOxa();
            // A server and base given at start-up are used directly. The result is not tested
            // here, because the connection of Production further down settles the outcome.
            if (!id.Serveur.isEmpty() && !id.Base.isEmpty()) {
                DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(id.Utilisateur, id.MotDePasse, id.Serveur, id.Base);
            } else {
                const QString config = KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':'));
                const bool ztClient = RepertoireZtClient(repZt);
                if (!config.isEmpty()) {
                    bool ok = false;
                    // With "/CONFIG:3", the document server and base are read from the key
                    // "Repertoires3" rather than from the start-up parameters.
                    const int numero = config.trimmed().toInt(&ok);
                    TRegistry registre(HKEY_CURRENT_USER);
                    if (ok && OuvrirCleLectureEnvKWE(registre, EnvironnementKWEUtils::RecupererNomCleEnvRegistre(numero))) {
                        const QString serveur = LireTexteEnvKWE(registre, QStringLiteral("GedorimServeur"));
                        const QString base = LireTexteEnvKWE(registre, QStringLiteral("GedorimBase"));
                        registre.CloseKey();
                        // Raises only when the environment names both a server and a base, the
                        // client directory is found and the connection fails. An environment
                        // without that link goes on.
                        if (!serveur.isEmpty() && !base.isEmpty() && ztClient
                            && !DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(id.Utilisateur, id.MotDePasse, serveur, base))
                            throw EGestion(QStringLiteral("Votre environnement \"%1\" est relié à OxaClient, vous devez "
                                                          "vous y connecter.")
                                               .arg(config));
                    } else if (!ztClient) {
                        // The number is unreadable or has no key. Without the client directory
                        // nothing else could supply the environment; with it, the environment may
                        // exist only in the service, so a connection is tried before giving up.
                        throw EGestion(QStringLiteral("Votre environnement \"%1\" n'existe pas.").arg(config));
                    } else if (!DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(id.Utilisateur, id.MotDePasse, id.Serveur,
                                                                                    id.Base)) {
                        throw EGestion(QStringLiteral("Votre environnement \"%1\" n'existe pas ou est relié à OxaClient, "
                                                      "vous devez vous y connecter.")
                                           .arg(config));
                    }
                } else {
                    QString serveur = id.Serveur, base = id.Base;
                    TRegistry registre(HKEY_CURRENT_USER);
                    // Without "/CONFIG", the default key stands for the last environment used, and
                    // its server and base replace those of the start-up parameters.
                    if (OuvrirCleLectureEnvKWE(registre, KNomCleEnvKWE)) {
                        serveur = LireTexteEnvKWE(registre, QStringLiteral("GedorimServeur"));
                        base = LireTexteEnvKWE(registre, QStringLiteral("GedorimBase"));
                        registre.CloseKey();
                    }
                    if (ztClient && !DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(id.Utilisateur, id.MotDePasse, serveur, base)) {
                        // The menu program stays open after a refusal, since it is where the user
                        // can choose another environment.
                        if (EnvironnementKWEUtils::ObtenirAppliEnvEnCours() == taePYMMenu) {
                            RefusConnexionAOxaClient = true;
                            return false;
                        }
                        // Outside the menu, a default environment linked to a document base cannot
                        // go on without its connection, and the exception leads to the handler
                        // that ends the program. Without a full link, the refusal is only
                        // remembered.
                        if (!serveur.isEmpty() && !base.isEmpty())
                            throw EEnvironnementException(
                                QStringLiteral("Votre dernier environnement exécuté est relié à OxaClient, vous devez vous y "
                                               "connecter.\r\nSi vous souhaitez vous connecter à un autre environnement, "
                                               "veuillez passer par le menu de production"));
                        RefusConnexionAOxaClient = true;
                        return false;
                    }
                }
            }
        }
        // The credentials and the client directory are read again because the branches above are
        // skipped when the collaborator was already connected, and not all of them look for the
        // directory.
        const TEnregIdentifiantsOXA id = LireIdentifiantsOxa();
        const bool connecte = RepertoireZtClient(repZt) && Production->Connecter(id.Utilisateur, id.MotDePasse, id.Serveur, id.Base);
        if (!connecte)
            KWELog::Signaler(echec);
        return connecte;
    } catch (const EEnvironnementException& e) {
        KWELog::Signaler(e.Message());
        KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
        // A library must not end the program that hosts it, so there the failure is only reported
        // and returned as false.
        if (!KWEProgramme::EstLibrairie())
            KWEProgramme::Arreter(1);
        return false;
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
        // Only an exception whose class is exactly EGestion goes on to the caller. The cast also
        // accepts derived classes, hence the name test; those, like other errors, are logged and
        // become a failed connection.
        if (const auto* g = dynamic_cast<const EGestion*>(&e); g && g->ClassName() == QLatin1String("EGestion"))
            throw;
        return false;
    }
}

// Makes sure the system account can connect to the commons and dossiers servers. The account is
// read from the client service, then tried on each server; where it is refused, a maintenance
// login is asked for and used to create it.
void TEnvironnementKWE::VerifierCompteSystemeSQL(const QString& SrvCommuns, const QString& SrvDossiers)
{
    std::unique_ptr<oxa::TIConnexion> connexion;
    try {
        connexion = oxa::CreerDialogue<oxa::TIConnexion>(true);
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
    if (!connexion)
        return;
    const TEnregIdentifiantsOXA id = LireIdentifiantsOxa();
    TKWEConnexionSysteme compte;
    if (connexion->Connecter(id.Utilisateur, id.MotDePasse, id.Serveur, id.Base))
        compte = connexion->GetCompteKWESys(CleCompteSysteme());
    auto connecterMaintenanceServeur = [&](const QString& Serveur, const QString& Titre) {
        // An environment may name only one of its two servers; the missing one is skipped without
        // a prompt.
        if (Serveur.isEmpty())
            return;
        if (connexion->ConnectMaintenance(compte.Login, compte.Password, Serveur))
            return;
        bool connecte = false;
        // The login is asked for again after each failure and stops when it succeeds or when the
        // dialogue reports an empty server.
        do {
            connecte = connexion->ConnectMaintenanceAvecIHM(Serveur, Titre);
        } while (!connecte && !connexion->GetServeur().isEmpty());
        if (connecte)
            connexion->CreerUtilisateur(compte.Login, compte.Password);
    };
    connecterMaintenanceServeur(SrvCommuns, QStringLiteral("Choix du serveur des communs"));
    connecterMaintenanceServeur(SrvDossiers, QStringLiteral("Choix du serveur des dossiers"));
}

void TEnvironnementKWE::AffecterEnvironnementOXA(const TKWEEnvironnement& Environnement,
                                                 bool AutoriserRafraichissementListeEnv, bool EnvironnementADeployer)
{
    std::unique_ptr<oxa::TKWEProduction> production;
    if (ConnecterEnvironnementOxa(production)) {
        production->setEnvironnement(Environnement, EnvironnementADeployer);
        // The connection is released before the refresh, because loading opens a connection of its
        // own.
        production.reset();
        if (AutoriserRafraichissementListeEnv)
            Rafraichir();
        bool ok = false;
        const int numero = Environnement.Numero.trimmed().toInt(&ok);
        // The accounts are checked only for an environment with its commons on SQL. The number is
        // looked up in the list, so it must be known there, otherwise RecupererEnvironnement
        // raises.
        if (ok && EnvironnementCommunsSQL(numero))
            VerifierCompteSystemeSQL(Environnement.SrvSQLCommuns, Environnement.SrvSQLDossiers);
    }
}

bool TEnvironnementKWE::EstExisteDansOxa(const QString& NumEnv, TKWEEnvironnement& EnvironnementOxa)
{
    std::unique_ptr<oxa::TKWEProduction> production;
    if (!ConnecterEnvironnementOxa(production))
        return false;
    // The result says that the service could be reached. The record is copied as received, so what
    // it holds must be judged from its fields.
    EnvironnementOxa = production->getEnvironnement(NumEnv);
    return true;
}

void TEnvironnementKWE::DesactiverDeploiementEnvironnementOXA(const TKWEEnvironnement& Environnement)
{
    std::unique_ptr<oxa::TKWEProduction> production;
    if (!ConnecterEnvironnementOxa(production))
        return;
    // The list decides, not the record passed in: an environment it does not show as deployed
    // leaves the service unchanged.
    if (!RecupererEnvironnement(Environnement.Numero).EstDeployeDansOxaClient)
        return;
    production->DesactiverDeploiementEnvironnement(Environnement);
    production.reset();
    Rafraichir();
}

void TEnvironnementKWE::SupprimerEnvironnementOXA(int NumEnv, bool AutoriserRafraichissementListeEnv)
{
    std::unique_ptr<oxa::TKWEProduction> production;
    if (!ConnecterEnvironnementOxa(production))
        return;
    const TKWEEnvironnement e = RecupererEnvironnement(QString::number(NumEnv));
    // An environment that is neither deployed nor tied to a SQL server is taken as known to the
    // registry alone, so nothing is asked of the service.
    if (!e.EstDeployeDansOxaClient && e.SrvSQLCommuns.isEmpty() && e.SrvSQLDossiers.isEmpty())
        return;
    // The qualified name calls the base class version directly, bypassing any override in the
    // derived class.
    production->TKWEProductionBase::SupprimerEnvironnement(QString::number(NumEnv));
    production.reset();
    if (AutoriserRafraichissementListeEnv)
        Rafraichir();
}

void TEnvironnementKWE::SupprimerEnvironnement(int NumEnv)
{
    // The service goes first because its deletion looks the environment up in the list. It passes
    // false so that the list is still intact for that step, and one reload follows after the
    // registry key is gone.
    SupprimerEnvironnementOXA(NumEnv, false);
    SupprimerEnvironnementBDR(NumEnv, true);
}

// ---- loading

void TEnvironnementKWE::Rafraichir()
{
    // A refresh asked for during a load is ignored. Carrying it out would clear the list that the
    // running load is filling.
    if (!FChargementEnCours)
        ChargerEnvironnements();
}

void TEnvironnementKWE::ChargerEnvironnements()
{
    FChargementEnCours = true;
    // The destructor lowers the flag on every way out, exceptions included. Otherwise one failed
    // load would block later ones.
    struct TFinChargement {
        bool& Drapeau;
        ~TFinChargement() { Drapeau = false; }
    } fin{FChargementEnCours};
    FListeEnvironnements.clear();
    {
        // The block closes the service connection before the registry step, which may open another
        // through AffecterEnvironnementOXA.
        std::unique_ptr<oxa::TKWEProduction> production;
        if (ConnecterEnvironnementOxa(production))
            ChargerDepuisOxa(*production);
    }
    // Runs after the service so that environments already received are recognised and completed
    // instead of being entered twice.
    ChargerDepuisRegistre();
    CompleterEtTrier();
    // Reached only when no step raised, so a first load that failed is tried again at the next
    // request.
    EnvironnementsRecuperes = true;
}

void TEnvironnementKWE::ChargerDepuisOxa(oxa::TKWEProduction& Production)
{
    // The raw records, decoded here so that a settings text that does not decode leaves its
    // environment out (its emptied record carries no number).
    const TArrayOfKWEEnvironnement service = Production.TKWEProductionBase::RecupererEnvironnements();
    // Each record is taken by value because decoding modifies it. Its number is saved first, for
    // the message when decoding fails and for the checks that follow.
    for (TKWEEnvironnement e : service) {
        const QString numeroTexte = e.Numero;
        if (!e.JsonConfig.isEmpty() && !LireConfigEnvironnement(e)) {
            KWELog::Signaler(QStringLiteral("Erreur dans le format JSon des informations de l'environnement %1 ").arg(numeroTexte));
            continue;
        }
        bool ok = false;
        const int brut = numeroTexte.trimmed().toInt(&ok);
        // -1 designates the default key and not an environment of its own, so such a record is
        // deleted from the service instead of being listed.
        if (ok && brut == -1) {
            Production.TKWEProductionBase::SupprimerEnvironnement(numeroTexte);
            continue;
        }
        int numero = 0;
        // The second test drops a repeated number: the first record received is kept and the later
        // one is logged.
        if (!NumeroValideEnvKWE(numeroTexte, numero) || Entree(numeroTexte)) {
            KWELog::Signaler(QStringLiteral("Environnement d'OxaClient ignoré : numéro \"%1\" incorrect.").arg(numeroTexte));
            continue;
        }
        if (!e.JsonConfig.isEmpty()) {
            // A record with JSON is complete and is listed as it is. It is copied to the registry
            // when it has no document server and base, or when WinConfigMaj is set; with a server
            // named and WinConfigMaj off, the user's key stays as it was.
            if ((e.GedorimServeur.isEmpty() && e.GedorimBase.isEmpty()) || e.WinConfigMaj)
                AffecterEnvironnementBDR(e, false);
            FListeEnvironnements.push_back(e);
            continue;
        }
        // Without JSON the record is only partial and the registry must supply the rest. With no
        // key either, production leaves the environment out and the menu program repairs or
        // deletes it.
        if (!EnvironnementKWEUtils::ExisteCleEnvDansBDR(numero)) {
            if (EnvironnementKWEUtils::ObtenirAppliEnvEnCours() == taeProduction)
                continue;
            const QString nomCle = EnvironnementKWEUtils::RecupererNomCleEnvRegistre(numero);
            if (e.SrvSQLCommuns.isEmpty() && e.SrvSQLDossiers.isEmpty()) {
                TKWEEnvironnement incomplet;
                incomplet.Numero = numeroTexte;
                incomplet.Libelle = e.Libelle;
                incomplet.EstDeployeDansOxaClient = true;
                // This entry exists only for the call below: SupprimerEnvironnementOXA looks the
                // number up in the list, which would raise without it, and goes on because the
                // deployed flag is set. The refresh it is asked for has no effect during a load,
                // so the entry is removed by hand.
                FListeEnvironnements.push_back(incomplet);
                SupprimerEnvironnementOXA(numero, true);
                FListeEnvironnements.erase(std::remove_if(FListeEnvironnements.begin(), FListeEnvironnements.end(),
                                                          [&](const TKWEEnvironnement& x) { return x.Numero == numeroTexte; }),
                                           FListeEnvironnements.end());
                AvertirEnvKWE(QStringLiteral("Le numéro d'environnement \"%1\" est présent et incomplet dans OxaClient \r\n"
                                             "mais la clé \"%2\" n'existe pas dans la base de registre !\r\n"
                                             "Cet environnement erroné a été supprimé.")
                                  .arg(numeroTexte, nomCle));
                continue;
            }
            // The record names at least one server, so it is kept: a key is created with the label
            // and the program directory, and the user is told to fill in the data directory.
            TKWEEnvironnement nouveau;
            nouveau.Numero = numeroTexte;
            nouveau.Libelle = e.Libelle;
            nouveau.WinProgramme = KWEProgramme::RepertoireExecutable();
            AffecterEnvironnementBDR(nouveau, false);
            AvertirEnvKWE(QStringLiteral("Le numéro d'environnement \"%1\" est incomplet.\r\n"
                                         "Veuillez renseigner son répertoire racine des données.")
                              .arg(numeroTexte));
        }
        // The service's servers replace those of the key only as a pair. If it gives just the
        // commons server, both values from the registry are kept.
        const bool serveurs = !e.SrvSQLCommuns.isEmpty() && !e.SrvSQLDossiers.isEmpty();
        const QString communs = e.SrvSQLCommuns, dossiers = e.SrvSQLDossiers;
        TKWEEnvironnement lu = LireEnvironnementBDR(numero);
        if (serveurs) {
            lu.SrvSQLCommuns = communs;
            lu.SrvSQLDossiers = dossiers;
        }
        FListeEnvironnements.push_back(lu);
    }
}

void TEnvironnementKWE::ChargerDepuisRegistre()
{
    TStringList noms;
    {
        TRegistry registre(HKEY_CURRENT_USER);
        if (!registre.OpenKeyReadOnly(KCleGlobaleEnvKWE))
            return;
        // The names are collected and the parent key released before the loop, which may write to
        // the subkeys.
        registre.GetKeyNames(noms);
    }
    for (const QString& nom : noms.ToQStringList()) {
        const int pos = nom.indexOf(KNomCleEnvKWE, 0, Qt::CaseInsensitive);
        // The bare "Repertoires" key only describes the default environment and must not become a
        // list entry.
        if (pos < 0 || nom == KNomCleEnvKWE)
            continue;
        const QString reste = QString(nom).remove(pos, KNomCleEnvKWE.size());
        int numero = 0;
        bool estEntier = false;
        reste.toInt(&estEntier);
        // The text must be written exactly as its number: "Repertoires12" leaves "12" and passes,
        // while "Repertoires07" leaves "07", which differs from "7", and is ignored. Without this,
        // two keys could claim one number.
        if (!estEntier || !NumeroValideEnvKWE(reste, numero) || reste != QString::number(numero)) {
            KWELog::Signaler(QStringLiteral("Section d'environnement ignorée : \"%1\".").arg(nom));
            continue;
        }
        const QString numeroTexte = QString::number(numero);
        TKWEEnvironnement* existant = Entree(numeroTexte);
        if (!existant) {
            TKWEEnvironnement e = LireEnvironnementBDR(numero);
            // After a refused connection, environments tied to a document server or base are left
            // out of the list.
            if (RefusConnexionAOxaClient && (!e.GedorimServeur.isEmpty() || !e.GedorimBase.isEmpty()))
                continue;
            FListeEnvironnements.push_back(e);
        } else if (!existant->SrvSQLDossiers.isEmpty()) {
            TRegistry registre(HKEY_CURRENT_USER);
            // The service's record is written over the user's key when it names a dossiers server.
            // The key is opened and closed first to make sure it can be read.
            if (registre.OpenKeyReadOnly(CheminCleEnvKWE(nom))) {
                registre.CloseKey();
                AffecterEnvironnementBDR(*existant, false);
            }
        }
        // Searched again because push_back may have moved the entries, and because a new
        // environment had no pointer yet.
        existant = Entree(numeroTexte);
        // A deployed environment that came without a program directory takes the one in the user's
        // key and is then sent back to the service with it.
        if (existant && existant->EstDeployeDansOxaClient && existant->WinProgramme.isEmpty()) {
            TRegistry registre(HKEY_CURRENT_USER);
            QString programme;
            if (OuvrirCleLectureEnvKWE(registre, nom))
                programme = LireTexteEnvKWE(registre, QStringLiteral("WinProgramme"));
            if (!programme.isEmpty()) {
                existant->WinProgramme = programme;
                // The call receives a copy, so it does not depend on an entry of the list staying
                // in place. It passes false because a load is under way.
                const TKWEEnvironnement copie = *existant;
                AffecterEnvironnementOXA(copie, false, true);
            }
        }
    }
}

void TEnvironnementKWE::CompleterEtTrier()
{
    if (FListeEnvironnements.empty())
        return;
    // Sorts by value and not by text, so that "10" comes after "9". The gap filling below needs
    // this ascending order.
    std::stable_sort(FListeEnvironnements.begin(), FListeEnvironnements.end(),
                     [](const TKWEEnvironnement& a, const TKWEEnvironnement& b) { return a.Numero.toInt() < b.Numero.toInt(); });
    const int dernier = FListeEnvironnements.back().Numero.toInt();
    std::vector<TKWEEnvironnement> complete;
    complete.reserve(size_t(dernier + 1));
    size_t j = 0;
    // Builds one entry for each number from 0 to the highest: numbers 0 and 2 give 0, a
    // placeholder for 1, then 2. Position and number thus agree.
    for (int i = 0; i <= dernier; ++i) {
        // j moves on only when its entry has been placed, which requires the numbers to be
        // distinct.
        if (j < FListeEnvironnements.size() && FListeEnvironnements[j].Numero.toInt() == i) {
            complete.push_back(FListeEnvironnements[j]);
            ++j;
        } else {
            TKWEEnvironnement p;
            p.Numero = QString::number(i);
            p.Libelle = KLibelleEnvNonDisponible;
            p.EstDeployeDansOxaClient = false;
            complete.push_back(p);
        }
    }
    FListeEnvironnements = std::move(complete);
}
