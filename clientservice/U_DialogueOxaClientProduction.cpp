// The environments dialogue: a firm's production environments and their settings JSON.
#include "clientservice/U_ConfigEnvironnementJson.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWELog.h"

namespace oxa {

namespace {
// Reads and writes a firm's production environments through FProxy, copying between the service's
// KWEEnvironnement objects and plain TKWEEnvironnement records. The base class exchanges the
// settings as raw JSON text; TKWEProduction sits on top, decoding that text after a read and
// composing it before a write. The read and write methods go straight to the proxy without testing
// FEstConnecte, so a caller connects first. An unknown environment or unreadable settings both
// come back as a default record, not as an exception.
TKWEEnvironnement EnvironnementProductionOxa(KWEEnvironnement& e, bool AvecPaie)
{
    TKWEEnvironnement r;
    r.Numero = e.code();
    r.Libelle = e.libelle();
    r.SrvSQLCommuns = e.srvCommun();
    r.SrvSQLDossiers = e.srvData();
    r.JsonConfig = e.jsnSup();
    // The single read passes false and the list read passes true, so payroll servers are copied
    // from the service only for the list.
    if (AvecPaie) {
        r.SrvSQLCommunsPaie = e.srvCommunKWEPaie();
        r.SrvSQLDossiersPaie = e.srvDataKWEPaie();
    }
    // Deployment has no field of its own at the service: an empty settings text means not
    // deployed. This is why saving with an empty text is enough to withdraw an environment.
    r.EstDeployeDansOxaClient = !r.JsonConfig.isEmpty();
    return r;
}
}   // namespace

TKWEProductionBase::TKWEProductionBase() { FBaseOxaClientNomade = false; }

TKWEProductionBase::~TKWEProductionBase()
{
    Fermer({&KWEProduction::Deconnect, &KWEProduction::SupprimerConnexionsEnAttente});
}

bool TKWEProductionBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                   const QString& NomBase)
{
    const bool resultat = FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
    // Read again after each attempt, so a flag left by an earlier connection does not survive a
    // new one.
    FBaseOxaClientNomade = FProxy->isConnexionNomade();
    if (FBaseOxaClientNomade)
        KWELog::Signaler(QStringLiteral("TKWEProductionBase:OxaClientNomade=OUI"));
    return resultat;
}

bool TKWEProductionBase::ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                          const QString& NomBase)
{
    return FProxy->ConnectService(Utilisateur, MotDePasse, Adresse, NomBase);
}

TKWEEnvironnement TKWEProductionBase::getEnvironnement(const QString& Numero)
{
    const std::unique_ptr<KWEEnvironnement> e = FProxy->getEnvironnement(Numero);
    return e ? EnvironnementProductionOxa(*e, false) : TKWEEnvironnement();
}

bool TKWEProductionBase::setEnvironnement(const QString& Numero, const QString& Lib, const QString& SrvSQLCommuns,
                                          const QString& SrvSQLDossiers, const QString& SrvSQLCommunsPaie,
                                          const QString& SrvSQLDossiersPaie, const QString& JSonConfig)
{
    std::unique_ptr<KWEEnvironnement> e = FProxy->getEnvironnement(Numero);
    // An existing environment is fetched and modified, so properties not set below keep the value
    // the service returned. The code is set only on a newly created object.
    if (!e) {
        e = KWEEnvironnement::Create();
        e->code(Numero);
    }
    e->libelle(Lib);
    e->srvCommun(SrvSQLCommuns);
    e->srvData(SrvSQLDossiers);
    e->jsnSup(JSonConfig);
    e->srvCommunKWEPaie(SrvSQLCommunsPaie);
    e->srvDataKWEPaie(SrvSQLDossiersPaie);
    // The proxy receives a plain pointer; the object still belongs to e and is freed on return.
    return FProxy->setEnvironnement(e.get());
}

bool TKWEProductionBase::SupprimerEnvironnement(const QString& Numero) { return FProxy->supprimerEnvironnement(Numero); }

TArrayOfKWEEnvironnement TKWEProductionBase::RecupererEnvironnements()
{
    TArrayOfKWEEnvironnement resultat;
    const qint32 n = FProxy->getNbEnvironnements();
    // A negative count gives an empty list: with -1 the size is 0 and the loop does not run. A
    // position that returns no object keeps its default record, so indexes still match the
    // service's positions.
    resultat.resize(size_t(std::max<qint32>(n, 0)));
    for (qint32 i = 0; i < n; ++i)
        if (const std::unique_ptr<KWEEnvironnement> e = FProxy->getEnvironnementPosition(i))
            resultat[size_t(i)] = EnvironnementProductionOxa(*e, true);
    return resultat;
}

// ---- with the run's credentials and the settings JSON

bool TKWEProduction::Connecter()
{
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

bool TKWEProduction::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                               const QString& NomBase)
{
    // Storing the result means a failed reconnection also puts FEstConnecte back to false.
    FEstConnecte = TKWEProductionBase::Connecter(Utilisateur, MotDePasse, Adresse, NomBase);
    return FEstConnecte;
}

void TKWEProduction::DecoderConfig(TKWEEnvironnement& Environnement)
{
    if (LireConfigEnvironnement(Environnement))
        return;
    // Logged before the reset, which erases Numero along with everything else.
    KWELog::Signaler(QStringLiteral("Erreur dans le format JSon des informations de l'environnement %1 ").arg(Environnement.Numero));
    Environnement = TKWEEnvironnement();
}

TKWEEnvironnement TKWEProduction::getEnvironnement(const QString& Numero)
{
    // The number -1 is answered with a default record without calling the service.
    if (Numero == QLatin1String("-1"))
        return TKWEEnvironnement();
    // The base class must be named here; an unqualified call would come back to this method
    // without end.
    TKWEEnvironnement e = TKWEProductionBase::getEnvironnement(Numero);
    DecoderConfig(e);
    return e;
}

TArrayOfKWEEnvironnement TKWEProduction::RecupererEnvironnements()
{
    TArrayOfKWEEnvironnement liste = TKWEProductionBase::RecupererEnvironnements();
    // Taken by reference so that decoding changes the list itself; a record that fails is blanked
    // in place and the others are kept.
    for (TKWEEnvironnement& e : liste)
        DecoderConfig(e);
    return liste;
}

bool TKWEProduction::setEnvironnement(const TKWEEnvironnement& Environnement, bool EnvADeployer)
{
    // With EnvADeployer false the names and servers are still saved, but the stored settings are
    // replaced by an empty text.
    const QString texte = EnvADeployer ? EcrireConfigEnvironnement(Environnement) : QString();
    return TKWEProductionBase::setEnvironnement(Environnement.Numero, Environnement.Libelle, Environnement.SrvSQLCommuns,
                                                Environnement.SrvSQLDossiers, Environnement.SrvSQLCommunsPaie,
                                                Environnement.SrvSQLDossiersPaie, texte);
}

bool TKWEProduction::DesactiverDeploiementEnvironnement(const TKWEEnvironnement& Environnement)
{
    return setEnvironnement(Environnement, false);
}

}   // namespace oxa
