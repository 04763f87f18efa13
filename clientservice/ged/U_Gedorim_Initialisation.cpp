// The driver's settings taken from the run: who connects, to which client service, which program,
// where the exchange files go, which firm and dossier, and how long a waiting exchange may last.
#include "clientservice/ged/U_Gedorim.h"

#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWERegistre.h"
#include "forms/U_Test.h"
#include "platform/win/Identite.h"

#include <QDir>
#include <unistd.h>

namespace ged {

namespace {
std::function<QString()>& SourceRepertoireProgrammeGed()
{
    static std::function<QString()> source;
    return source;
}

std::function<bool(QString&)>& SourceChoixSocieteOxaGed()
{
    static std::function<bool(QString&)> source;
    return source;
}

std::function<void(const QString&, TAppli, int)>& SourceOuvertureDossierGed()
{
    static std::function<void(const QString&, TAppli, int)> source;
    return source;
}

// The program in Repertoire, its name matched without case; empty when the folder is not set.
QString CheminProgrammeGedInitialisation(const QString& Repertoire)
{
    if (Repertoire.isEmpty())
        return QString();
    const QDir dossier(KWEChemin::ConvertirEnCheminLocal(Repertoire));
    const QString nom = QString::fromUtf16(NomProgrammeGed);
    for (const QString& f : dossier.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(nom, Qt::CaseInsensitive) == 0)
            return dossier.filePath(f);
    return dossier.filePath(nom);
}

int DelaiAttenteGedInitialisation()
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\GED");
    const QString entree = QStringLiteral("DelaiAttenteMinutes");
    QString valeur = KWERegistre::Lire(HKEY_CURRENT_USER, cle, entree);
    if (valeur.isEmpty())
        valeur = KWERegistre::Lire(HKEY_LOCAL_MACHINE, cle, entree);
    bool ok = false;
    const int minutes = valeur.trimmed().toInt(&ok);
    // At most 24 hours, so that the milliseconds hold in an int.
    return ok && minutes > 0 ? std::min(minutes, 24 * 60) * 60 * 1000 : 8 * 3600 * 1000;
}
} // namespace

void DefinirRepertoireProgrammeGed(std::function<QString()> Repertoire)
{
    SourceRepertoireProgrammeGed() = std::move(Repertoire);
}

void DefinirChoixSocieteOxaGed(std::function<bool(QString&)> Choix) { SourceChoixSocieteOxaGed() = std::move(Choix); }

void DefinirOuvertureDossierGed(std::function<void(const QString&, TAppli, int)> Ouverture)
{
    SourceOuvertureDossierGed() = std::move(Ouverture);
}

void TGedorim::Initialiser()
{
    const oxa::TIdentifiantsOxaClient& id = oxa::IdentifiantsOxaClient();
    User = CodeCollaborateurEnCours();
    Pass = id.MotDePasseConnexionService;
    Serveur = id.ServeurOxaClient;
    Base = id.BaseOxaClient;
    const auto& source = SourceRepertoireProgrammeGed();
    CheminProg = CheminProgrammeGedInitialisation(source ? source() : QString());

    QString temporaire = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepTemporaire);
    if (temporaire.isEmpty())
        temporaire = Win::RepertoireTemporaireUtilisateur();
    // The environment's temporary folder may be shared by several users: the exchanges go to a
    // folder of the user's own in it (made private at each exchange), one folder per exchange.
    RepertoireEchanges = QDir(temporaire).filePath(QStringLiteral("GED-%1").arg(::geteuid()));
    FichierDemande.clear();
    RepertoireReponse.clear();
    RepDonneesCompta = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepCompta);
    RepDonneesPaie = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepPaie);

    const TDataModuleBDDCommun* module = DataModuleBDDCommun();
    CodeCabinet = module->EnregCabinet().CAB_CODE;
    if (EstMacroEnCours())
        CtrlCodeDossier = false;
    else {
        CodeDossier = module->EnregDossier().DOS_CODE;
        AdrCodeEnCours = module->EnregDossier().ADR_CODE.trimmed();
        FDossierOuvert = !CodeDossier.isEmpty();
        RSDossier = CodeDossier.isEmpty() ? QString() : NomDossierEnCours();
    }
    LstErreurIgnore.clear();
    if (EstCabinetOxaClient(QString()) || !module->EnregDossier().ADR_CODE.trimmed().isEmpty())
        LstErreurIgnore << QStringLiteral("000103");
    DelaiAttenteMs = DelaiAttenteGedInitialisation();
    if (!ChoisirSocieteOxa)
        ChoisirSocieteOxa = SourceChoixSocieteOxaGed();
    if (!OuvrirDossierGed)
        OuvrirDossierGed = SourceOuvertureDossierGed();
}

} // namespace ged
