// The bookkeeping-link dialogue and the connection-string dialogue.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_UtilsDivers.h"

namespace oxa {

namespace {
// Carries two separate dialogues: the bookkeeping link, which passes its requests to the KWETul
// proxy, and the encrypting and decrypting of connection strings. The link needs a connection,
// opened either with explicit credentials or with those of the current run. The connection-string
// class makes no connection call here; its answers are copied into a plain structure by
// ChaineLueOxa, and ChaineConnexionCryptee wraps it for a single use.
constexpr uint8_t KCleMotDePasseLiaisonOxa = 0xA7;

// Takes ownership of the answer, so the proxy object is freed once its five fields are copied. A
// null answer gives a default structure, not an error.
TKWEChaineCnxAES128 ChaineLueOxa(std::unique_ptr<KWEChaineCnxAES128> c)
{
    TKWEChaineCnxAES128 r;
    if (!c)
        return r;
    r.Login = c->login();
    r.MotDePasse = c->motDePasse();
    r.Serveur = c->serveur();
    r.BDD = c->bDD();
    r.CodeDossier = c->codeDossier();
    return r;
}
}   // namespace

// ---- bookkeeping link

TLiaisonTulBase::~TLiaisonTulBase() { Fermer({&KWETul::Deconnect, &KWETul::SupprimerConnexionsEnAttente}); }

bool TLiaisonTulBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                const QString& NomBase)
{
    return FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TLiaisonTulBase::DefinirCodeDossier(const QString& CodeDossier) { return FProxy->SetCodeDossier(CodeDossier); }
bool TLiaisonTulBase::VerifierTulActif() { return FProxy->isTulConfigure(); }
bool TLiaisonTulBase::VerifierDossierDansTul() { return FProxy->isTulDossierExiste(); }

int TLiaisonTulBase::AjouterCompteTul(const QString& Code, const QString& Libelle)
{
    // The account object belongs to this method and is lent to the proxy only for the length of
    // the call.
    const std::unique_ptr<TulCompteComptable> compte = TulCompteComptable::Create();
    compte->compteComptable(Code);
    compte->libelle(Libelle);
    return FProxy->AjouteCompteComptable(compte.get());
}

bool TLiaisonTulBase::Appliquer() { return FProxy->Applique(); }

int TLiaisonTulBase::CreerFichierJSON(const QString& Repertoire, const QString& DateDeb, const QString& DateFin,
                                      bool AvecPieceJointe)
{
    return FProxy->EcrituresComptablesExport(Repertoire, DateDeb, DateFin, AvecPieceJointe);
}

QString TLiaisonTulBase::RecupererExportDate() { return FProxy->getExportDate(); }
int TLiaisonTulBase::EnvoyerExportDate(const QString& DateExport) { return FProxy->setExportDate(DateExport); }
QString TLiaisonTulBase::RecupererDateDernierExport() { return FProxy->dateHeureLastExport(); }

bool TLiaisonTul::Connecter()
{
    // ServeurOxaClient goes in as the address and BaseOxaClient as the base name.
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

// ---- connection strings

TKWEERPBase::TKWEERPBase() { AffecterTraces(NomClasse()); }

TKWEChaineCnxAES128 TKWEERPBase::DecrypterChaineConnexion(const QString& ChaineCryptee, const QString& CleCryptage)
{
    return ChaineLueOxa(FProxy->DecrypterChaineConnexion(ChaineCryptee, CleCryptage));
}

TKWEChaineCnxAES128 TKWEERPBase::DecrypterChaineConnexionSansCle(const QString& ChaineCryptee)
{
    return ChaineLueOxa(FProxy->DecrypterChaineConnexionSansCle(ChaineCryptee));
}

QString TKWEERPBase::CrypterChaineConnexion(const QString& Login, const QString& MotDePasse, const QString& Serveur,
                                            const QString& BDD, const QString& CodeDossier)
{
    // MotDePasse must arrive in its encoded form, not as clear text: DecrypterMDP turns it back
    // with the constant above before the proxy builds the string. The constant therefore has to
    // match the one used when the password was encoded.
    return FProxy->CrypterChaineConnexion(Login, DecrypterMDP(MotDePasse, KCleMotDePasseLiaisonOxa), Serveur, BDD,
                                          CodeDossier);
}

QString ChaineConnexionCryptee(const QString& Login, const QString& MotDePasse, const QString& Serveur,
                               const QString& BDD, const QString& CodeDossier)
{
    // The object lives only for this call.
    TKWEERP erp;
    return erp.CrypterChaineConnexion(Login, MotDePasse, Serveur, BDD, CodeDossier);
}

}   // namespace oxa
