// The payroll dialogues of the client service.
#include "clientservice/U_DialogueOxaClientPaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"

namespace oxa {

namespace {

// Runs two payroll dialogues built on the same pattern: one speaks through the inherited FProxy,
// the other through its own FIOxaKWEPaie. Most operations connect on demand, using credentials
// supplied by the concrete classes through their Obtenir methods. SelectionnerDossier then sets
// the dossier and remembers it in FCodeAdresse, so that repeated requests can skip the remote
// call. Many answers are written to the log along with the service's short and full messages. Each
// concrete class has one shared instance, created by GetInstance and destroyed by LibererInstance.
QString VraiFauxPaieOxa(bool b) { return b ? QStringLiteral("Vrai") : QStringLiteral("Faux"); }

// "<proxy>.<operation>(" + the argument quoted + ") = Vrai|Faux (<short>/<full>)".
QString LignePaieOxa(const QString& Operation, const QString& Argument, bool Reponse, const QString& Court,
                     const QString& Complet)
{
    // Quotes inside the argument are doubled so that its end stays readable in the log. Operation
    // already ends with the opening parenthesis: "FIKWEPaie.isWebUser(" with 12, true and no
    // messages gives FIKWEPaie.isWebUser("12") = Vrai (/).
    QString a = Argument;
    a.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return Operation + QLatin1Char('"') + a + QStringLiteral("\") = ") + VraiFauxPaieOxa(Reponse) + QStringLiteral(" (") + Court +
           QLatin1Char('/') + Complet + QLatin1Char(')');
}

// A success to the trace, a failure to the error log.
void EcrireLignePaieOxa(const QString& Ligne, bool Succes)
{
    if (Succes)
        KWELog::Ecrire(Ligne);
    else
        KWELog::Signaler(Ligne);
}

const QString KTexteNonConnectePaieOxa = QStringLiteral("La classe TKWEPaieOxaClientBase doit être connectée pour pouvoir être utilisée");
const QString KTexteSansDossierPaieOxa =
    QStringLiteral("La classe TKWEPaieOxaClientBase doit être rattachée à un code dossier pour pouvoir être utilisée");

// Returns a reference to the pointer itself, so GetInstance can fill it and LibererInstance can
// empty it. The static is set up on the first call, and an instance still held at program exit is
// destroyed then.
std::unique_ptr<TOxaClientAncienHalvo>& InstanceAncienHalvoOxa()
{
    static std::unique_ptr<TOxaClientAncienHalvo> instance;
    return instance;
}

std::unique_ptr<TOxaClientKWEPaie>& InstanceKWEPaieOxa()
{
    static std::unique_ptr<TOxaClientKWEPaie> instance;
    return instance;
}

}   // namespace

// ---- the older web payroll product

TOxaClientBaseAncienHalvo::~TOxaClientBaseAncienHalvo()
{
    // An exception leaving a destructor would end the program, so a failed closing is only
    // reported.
    try {
        Deconnecter();
    } catch (const std::exception& e) {
        SignalerEchecFermeture(KWEPaie::NomTypeNETClasse(), e);
    }
}

bool TOxaClientBaseAncienHalvo::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                          const QString& NomBase)
{
    FEstConnecte = FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
    return FEstConnecte;
}

// Fetches the credentials anew on each call, then uses the four-argument overload, which sets
// FEstConnecte.
bool TOxaClientBaseAncienHalvo::Connecter()
{
    return Connecter(ObtenirUtilisateur(), ObtenirMotDePasse(), ObtenirAdresse(), ObtenirNomBase());
}

void TOxaClientBaseAncienHalvo::Deconnecter()
{
    // The flag is lowered before the remote calls. If one of them throws, the object already
    // counts as disconnected, and the destructor will not try a second time. Calling this without
    // a connection does nothing.
    const bool etait = FEstConnecte;
    FEstConnecte = false;
    if (etait) {
        FProxy->Deconnect();
        FProxy->SupprimerConnexionsEnAttente();
    }
}

// Makes PCodeAdresse the current dossier, connecting first if needed. Returns false if the
// connection or the selection is refused.
bool TOxaClientBaseAncienHalvo::SelectionnerDossier(const QString& PCodeAdresse, bool Optimise)
{
    if (!FEstConnecte && !Connecter())
        return false;
    // With Optimise, asking for "D1" twice in a row sends it once; without it, each call sends the
    // code again. An empty stored code never takes this shortcut.
    if (Optimise && !FCodeAdresse.isEmpty() && PCodeAdresse == FCodeAdresse)
        return true;
    FCodeAdresse = PCodeAdresse;
    const bool ok = FProxy->SetCodeDossier(FCodeAdresse);
    EcrireLignePaieOxa(LignePaieOxa(QStringLiteral("FIKWEPaie.SetCodeDossier("), FCodeAdresse, ok, FProxy->errmsg(), FProxy->errmsgcomplet()), ok);
    // Forgetting a refused code makes the next optimised call try again, where the shortcut would
    // otherwise report success.
    if (!ok)
        FCodeAdresse.clear();
    return ok;
}

// False has two meanings: the employee is not a web user, or the dossier could not be selected.
// Only the first case writes the line below.
bool TOxaClientBaseAncienHalvo::EstUtilisateurWeb(const QString& CodeSal, const QString& PCodeAdresse)
{
    if (!SelectionnerDossier(PCodeAdresse, true))
        return false;
    const bool web = FProxy->isWebUser(CodeSal);
    // Always goes to the trace, because Faux is a normal answer here and not a failure.
    KWELog::Ecrire(LignePaieOxa(QStringLiteral("FIKWEPaie.isWebUser("), CodeSal, web, FProxy->errmsg(), FProxy->errmsgcomplet()));
    return web;
}

// ---- the payroll product's own service

TOxaClientBaseKWEPaie::TOxaClientBaseKWEPaie() : FIOxaKWEPaie(OxaKWEPaie::Create()) {}

TOxaClientBaseKWEPaie::~TOxaClientBaseKWEPaie()
{
    try {
        Deconnecter();
    } catch (const std::exception& e) {
        SignalerEchecFermeture(OxaKWEPaie::NomTypeNETClasse(), e);
    }
}

// The null test lets the messages be read even without a service object; the text is then empty.
QString TOxaClientBaseKWEPaie::GetMessageErreur() const { return FIOxaKWEPaie ? FIOxaKWEPaie->errMsg() : QString(); }
QString TOxaClientBaseKWEPaie::GetMessageErreurComplet() const { return FIOxaKWEPaie ? FIOxaKWEPaie->errMsgComplet() : QString(); }

bool TOxaClientBaseKWEPaie::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                      const QString& NomBase)
{
    // The order differs from this method's own: address and base come first, then user and
    // password, and the fifth argument is left empty. Success is then read from estConnecte, not
    // from the call itself.
    FIOxaKWEPaie->Connect(Adresse, NomBase, Utilisateur, MotDePasse, QString());
    FEstConnecte = FIOxaKWEPaie->estConnecte();
    return FEstConnecte;
}

bool TOxaClientBaseKWEPaie::Connecter()
{
    return Connecter(ObtenirUtilisateur(), ObtenirMotDePasse(), ObtenirAdresse(), ObtenirNomBase());
}

void TOxaClientBaseKWEPaie::Deconnecter()
{
    // As in the older dialogue, the flag drops first so that a failing close is not repeated by
    // the destructor.
    const bool etait = FEstConnecte;
    FEstConnecte = false;
    if (etait) {
        FIOxaKWEPaie->Deconnect();
        FIOxaKWEPaie->SupprimerConnexionsEnAttente();
    }
}

// Follows the same steps as the older dialogue's method, but on FIOxaKWEPaie and with its own
// FCodeAdresse; selecting a dossier in one class does not select it in the other.
bool TOxaClientBaseKWEPaie::SelectionnerDossier(const QString& PCodeAdresse, bool Optimise)
{
    if (!FEstConnecte && !Connecter())
        return false;
    if (Optimise && !FCodeAdresse.isEmpty() && PCodeAdresse == FCodeAdresse)
        return true;
    FCodeAdresse = PCodeAdresse;
    const bool ok = FIOxaKWEPaie->SetCodeDossier(FCodeAdresse);
    EcrireLignePaieOxa(LignePaieOxa(QStringLiteral("FIOxaKWEPaie.SetCodeDossier("), FCodeAdresse, ok, FIOxaKWEPaie->errMsg(),
                                    FIOxaKWEPaie->errMsgComplet()),
                       ok);
    if (!ok)
        FCodeAdresse.clear();
    return ok;
}

bool TOxaClientBaseKWEPaie::CreerOuMajBasePaie(const QString& PCodeAdresse, const QString& PeriodeSurCreation)
{
    if (!SelectionnerDossier(PCodeAdresse, true))
        return false;
    // The line below names the operation CreerOuMajBasePaie, not the service's creeMajBaseKWEPaie,
    // and shows the dossier code rather than the period. It goes to the trace even when the answer
    // is Faux.
    const bool ok = FIOxaKWEPaie->creeMajBaseKWEPaie(PeriodeSurCreation);
    KWELog::Ecrire(LignePaieOxa(QStringLiteral("FIOxaKWEPaie.CreerOuMajBasePaie("), PCodeAdresse, ok, FIOxaKWEPaie->errMsg(),
                                FIOxaKWEPaie->errMsgComplet()));
    return ok;
}

// Takes ownership of the array and frees it on return. A null array gives an empty list.
QStringList TOxaClientBaseKWEPaie::Textes(std::unique_ptr<StringArray> Tableau)
{
    QStringList l;
    if (!Tableau)
        return l;
    const int n = Tableau->Length();
    for (int i = 0; i < n; ++i)
        l << Tableau->Get(i);
    return l;
}

QStringList TOxaClientBaseKWEPaie::GetDocumentsCritereActPaie(const KWEFiltreCritere* FiltreCritere)
{
    // An empty list can therefore mean no connection as well as no matching document.
    if (!ConnecteOuConnecter())
        return {};
    return Textes(FIOxaKWEPaie->GetDocumentsCritereActPaie(FiltreCritere));
}

QStringList TOxaClientBaseKWEPaie::GetDocumentDaaIdAvecCritereActPaie(const KWEFiltreCritere* FiltreCritere, int IdContrat)
{
    if (!ConnecteOuConnecter())
        return {};
    return Textes(FIOxaKWEPaie->GetDocumentDaaIdAvecCritereActPaie(FiltreCritere, IdContrat));
}

std::unique_ptr<KWEPaieParametres> TOxaClientBaseKWEPaie::RecupererParametres(const QString& codeCabinet)
{
    if (!ConnecteOuConnecter())
        return nullptr;
    std::unique_ptr<KWEPaieParametres> p = FIOxaKWEPaie->RecupererParametres(codeCabinet);
    // Only the word Params or <vide> is logged, never the content of the parameters. A null answer
    // sends the line to the error log.
    const QString ligne = QStringLiteral("FIOxaKWEPaie.RecupererParametres() = ") +
                          (p ? QStringLiteral("Params") : QStringLiteral("<vide>")) + QStringLiteral(" (") + FIOxaKWEPaie->errMsg() +
                          QLatin1Char('/') + FIOxaKWEPaie->errMsgComplet() + QLatin1Char(')');
    EcrireLignePaieOxa(ligne, p != nullptr);
    return p;
}

// Unlike its neighbours, this method does not connect or select a dossier by itself. Both must
// have been done beforehand, otherwise it logs the reason and returns false.
bool TOxaClientBaseKWEPaie::RecupererArbogedidCRMs(QString& Arbogedid)
{
    // Cleared before the checks, so an early return never leaves the caller with an old
    // identifier.
    Arbogedid.clear();
    if (!FEstConnecte) {
        KWELog::Signaler(KTexteNonConnectePaieOxa);
        return false;
    }
    // A code made only of spaces counts as no dossier.
    if (FCodeAdresse.trimmed().isEmpty()) {
        KWELog::Signaler(KTexteSansDossierPaieOxa);
        return false;
    }
    Arbogedid = FIOxaKWEPaie->RecupererArbogedidRetoursCRMs();
    const QString court = FIOxaKWEPaie->errMsg();
    const QString ligne = QStringLiteral("FIOxaKWEPaie.RecupererArbogedidRetoursCRMs(") + Arbogedid + QStringLiteral(") : ") + court +
                          QLatin1Char('/') + FIOxaKWEPaie->errMsgComplet();
    EcrireLignePaieOxa(ligne, court.isEmpty());
    // Success is judged by the absence of a short error message, not by the identifier: an empty
    // identifier without a message still returns true.
    return court.isEmpty();
}

TKWEDocument TOxaClientBaseKWEPaie::RecupererModeleDossier(const QString& IdentifiantModele)
{
    // Without a connection, the caller gets an empty document instead of an exception.
    if (!ConnecteOuConnecter())
        return TKWEDocument::Create();
    // The template result is built from the raw pointer while d still owns the service's object,
    // which is freed on return.
    const std::unique_ptr<KWEDocument> d = FIOxaKWEPaie->RecupererModeleDossier(IdentifiantModele, QStringLiteral("DOSSIER"));
    return TKWEDocument::Create(d.get());
}

TKWEDocument TOxaClientBaseKWEPaie::RecupererModeleCabinet(int AdrIdDossierLieCabinet, const QString& IdentifiantModele)
{
    if (!ConnecteOuConnecter())
        return TKWEDocument::Create();
    // Firm templates are requested with "CABINET", whereas dossier and contract templates both use
    // "DOSSIER". The matching Sauver methods send the same word, and the two sides must stay in
    // step.
    const std::unique_ptr<KWEDocument> d =
        FIOxaKWEPaie->RecupererModeleCabinet(AdrIdDossierLieCabinet, IdentifiantModele, QStringLiteral("CABINET"));
    return TKWEDocument::Create(d.get());
}

TKWEDocument TOxaClientBaseKWEPaie::RecupererModeleContrat(const QString& IdentifiantModele, int idContrat)
{
    if (!ConnecteOuConnecter())
        return TKWEDocument::Create();
    const std::unique_ptr<KWEDocument> d = FIOxaKWEPaie->RecupererModeleContrat(IdentifiantModele, idContrat, QStringLiteral("DOSSIER"));
    return TKWEDocument::Create(d.get());
}

void TOxaClientBaseKWEPaie::SauverModeleDossier(const QString& IdentifiantModele, const QString& Fichier)
{
    // Without a connection nothing is sent, and since the method returns nothing, the caller gets
    // no sign of it.
    if (ConnecteOuConnecter())
        FIOxaKWEPaie->SauverModeleDossier(IdentifiantModele, Fichier, QStringLiteral("DOSSIER"));
}

void TOxaClientBaseKWEPaie::SauverModeleCabinet(int AdrIdDossierLieCabinet, const QString& IdentifiantModele, const QString& Fichier)
{
    if (ConnecteOuConnecter())
        FIOxaKWEPaie->SauverModeleCabinet(AdrIdDossierLieCabinet, IdentifiantModele, Fichier, QStringLiteral("CABINET"));
}

void TOxaClientBaseKWEPaie::SauverModeleContrat(const QString& IdentifiantModele, const QString& Fichier, int IdContrat)
{
    if (ConnecteOuConnecter())
        FIOxaKWEPaie->SauverModeleContrat(IdentifiantModele, Fichier, IdContrat, QStringLiteral("DOSSIER"));
}

QString TOxaClientBaseKWEPaie::TelechargerDocumentsEtabKelto(int idEtab, int planClass)
{
    // Goes straight to the service without trying to connect first, as does ValiderTokenAsync.
    return FIOxaKWEPaie->TelechargerDocumentsEtabKelto(idEtab, planClass);
}

bool TOxaClientBaseKWEPaie::ValiderTokenAsync(const QString& token) { return FIOxaKWEPaie->ValiderTokenAsync(token); }

// ---- the concrete classes and their instances

QString TOxaClientAncienHalvo::ObtenirUtilisateur() { return CodeCollaborateurEnCours(); }
QString TOxaClientAncienHalvo::ObtenirMotDePasse() { return MotDePasseServiceEnClair(); }
QString TOxaClientAncienHalvo::ObtenirAdresse() { return IdentifiantsOxaClient().ServeurOxaClient; }
QString TOxaClientAncienHalvo::ObtenirNomBase() { return IdentifiantsOxaClient().BaseOxaClient; }
// The leading :: picks the function of the global namespace, outside oxa.
QString TOxaClientAncienHalvo::ObtenirCodeAdresse() { return ::AdrCodeEnCours(); }

// The object is created on the first call and stays owned by the static pointer. Callers must not
// delete it, nor keep the address after LibererInstance.
TOxaClientAncienHalvo* TOxaClientAncienHalvo::GetInstance()
{
    auto& instance = InstanceAncienHalvoOxa();
    if (!instance)
        instance.reset(new TOxaClientAncienHalvo());
    if (!instance)
        throw EKWEException(NomClasse() + QStringLiteral(".GetInstance()"), QStringLiteral("Echec d'instanciation de l'objet"), 0);
    return instance.get();
}

// Destroying the instance also closes its connection through the destructor. With no instance this
// does nothing, and a later GetInstance builds a new one that has to connect and select its
// dossier again.
void TOxaClientAncienHalvo::LibererInstance() { InstanceAncienHalvoOxa().reset(); }

QString TOxaClientKWEPaie::ObtenirUtilisateur() { return CodeCollaborateurEnCours(); }
QString TOxaClientKWEPaie::ObtenirMotDePasse() { return MotDePasseServiceEnClair(); }
QString TOxaClientKWEPaie::ObtenirAdresse() { return IdentifiantsOxaClient().ServeurOxaClient; }
QString TOxaClientKWEPaie::ObtenirNomBase() { return IdentifiantsOxaClient().BaseOxaClient; }
QString TOxaClientKWEPaie::ObtenirCodeAdresse() { return ::AdrCodeEnCours(); }

// Works like the older product's GetInstance but on a separate pointer, so the two instances live
// and connect independently.
TOxaClientKWEPaie* TOxaClientKWEPaie::GetInstance()
{
    auto& instance = InstanceKWEPaieOxa();
    if (!instance)
        instance.reset(new TOxaClientKWEPaie());
    if (!instance)
        throw EKWEException(NomClasse() + QStringLiteral(".GetInstance()"), QStringLiteral("Echec d'instanciation de l'objet"), 0);
    return instance.get();
}

// Frees only this product's instance.
void TOxaClientKWEPaie::LibererInstance() { InstanceKWEPaieOxa().reset(); }

}   // namespace oxa
