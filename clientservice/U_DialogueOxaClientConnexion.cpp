// The connection dialogue: logins, dossiers, firms, collaborators, environments, versions,
// parameters and SQL bases of the client service's connection object.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWELog.h"

namespace oxa {

namespace {
// Fields of a listed dossier; a portfolio dossier adds its account.
TypeIDossier DossierListeOxa(Dossier& d, bool Portefeuille)
{
    TypeIDossier r;
    r.Nom = d.nom();
    r.Code = d.code();
    r.AdrId = d.adrid();
    // The shared pointer takes over the firm object, which therefore stays valid after the dossier
    // is freed.
    r.Societe = std::shared_ptr<::Societe>(d.societe());
    r.CodePaie = d.codePaie();
    r.CodeCompta = d.codeCompta();
    if (Portefeuille)
        r.NumeroCompte = d.numeroCompte();
    return r;
}

// Compte must run before Element: where a listing has search criteria, the count call carries
// them, and the element calls receive only an index.
TArrayOfIDossier ListeDossiersOxa(const std::function<qint32()>& Compte,
                                  const std::function<std::unique_ptr<Dossier>(qint32)>& Element, bool Portefeuille)
{
    TArrayOfIDossier resultat;
    const qint32 n = Compte();
    // A negative count gives an empty list; converted to size_t as it is, -1 would ask for an
    // enormous size.
    resultat.resize(size_t(std::max<qint32>(n, 0)));
    for (qint32 i = 0; i < n; ++i) {
        const std::unique_ptr<Dossier> d = Element(i);   // freed after copying, also on failure
        // A null dossier leaves a default record in its place, so the size stays equal to the
        // count: with 3 counted and the second missing, entry 1 is blank.
        if (d)
            resultat[size_t(i)] = DossierListeOxa(*d, Portefeuille);
    }
    return resultat;
}

// Fills only the Code of each record, from a single array that is freed on return. A null array
// gives an empty list.
TArrayOfIDossier CodesOxa(std::unique_ptr<StringArray> Tableau)
{
    TArrayOfIDossier resultat;
    if (!Tableau)
        return resultat;
    const qint32 n = Tableau->Length();
    resultat.resize(size_t(std::max<qint32>(n, 0)));
    for (qint32 i = 0; i < n; ++i)
        resultat[size_t(i)].Code = Tableau->Get(i);
    return resultat;
}

// Takes ownership of the environment and frees it once copied. A null one answers a default record
// instead of raising, so callers must test the fields they need.
TKWEEnvironnement EnvironnementConnexionOxa(std::unique_ptr<KWEEnvironnement> e)
{
    TKWEEnvironnement r;
    if (!e)
        return r;
    r.Numero = e->code();
    r.Libelle = e->libelle();
    r.SrvSQLCommuns = e->srvCommun();
    r.SrvSQLDossiers = e->srvData();
    r.CodeCabCompta = e->codeCabinetCompta();
    r.CodeCabPaie = e->codeCabinetPaie();
    r.OxaPaieCheminEnv = e->cheminEnvOxaPaie();
    return r;
}
}   // namespace

TIConnexionBase::TIConnexionBase()
{
    AffecterTraces(QStringLiteral("TIConnexion"));
    // Stays false until Connecter has asked the proxy.
    FBaseOxaClientNomade = false;
}

TIConnexionBase::~TIConnexionBase()
{
    // The ordinary and the maintenance connection each have their own disconnect call, and the
    // other entries drop pending connections. A new kind of connection needs its closing call in
    // this list.
    Fermer({&KWEConnexion::Deconnect, &KWEConnexion::SupprimerConnexionsEnAttente,
            &KWEConnexion::SupprimerConnexionOxaEnAttente, &KWEConnexion::DeconnectMaintenance,
            &KWEConnexion::SupprimerConnexionSystemeEnAttente});
}

// ---- connection

bool TIConnexionBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                const QString& NomBase)
{
    if (!FProxy)
        return false;
    const bool resultat = FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
    // Asked after Connect, and also when Connect failed, so the flag is refreshed at each call
    // that has a proxy. The other connecting methods here leave it as it was, which is why the
    // result is held back in a variable only in this one.
    FBaseOxaClientNomade = FProxy->isConnexionNomade();
    if (FBaseOxaClientNomade)
        KWELog::Signaler(QStringLiteral("TIConnexionBaseBase:OxaClientNomade=OUI"));
    return resultat;
}

bool TIConnexionBase::ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                       const QString& NomBase)
{
    return FProxy->ConnectService(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TIConnexionBase::ConnectMaintenance(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse)
{
    return FProxy && FProxy->ConnectMaintenance(Utilisateur, MotDePasse, Adresse);
}

bool TIConnexionBase::ConnectMaintenanceAvecIHM(const QString& Serveur, const QString& TitreFenetre)
{
    return FProxy && FProxy->ConnectMaintenanceavecIHM(Serveur, TitreFenetre);
}

bool TIConnexionBase::ConnectAvecIHM(const QString& Utilisateur, const QString& Serveur, const QString& Base,
                                     const QString& TitreFenetre)
{
    return FProxy && FProxy->ConnectavecIHM(Utilisateur, Serveur, Base, TitreFenetre);
}

bool TIConnexionBase::CreerUtilisateur(const QString& Utilisateur, const QString& MotDePasse)
{
    return FProxy && FProxy->creerUtilisateur(Utilisateur, MotDePasse);
}

QString TIConnexionBase::GetServeur() const { return FProxy ? FProxy->getServer() : QString(); }
QString TIConnexionBase::GetDatabase() const { return FProxy ? FProxy->getDatabase() : QString(); }
// The operations from here to the SQL bases use FProxy without testing it, so they need an object
// that has its proxy.
bool TIConnexionBase::MySqlAccessible(const QString& AdresseServeurOxa) { return FProxy->isMySQLAccessible(AdresseServeurOxa); }
bool TIConnexionBase::IsMariaDb() { return FProxy->isMariaDb(); }
void TIConnexionBase::ActiverLog(const QString& CheminFichier) { FProxy->setLog(CheminFichier, true); }

// ---- collaborators and system account

std::unique_ptr<Collaborateur> TIConnexionBase::GetCollab() { return FProxy->getCollab(); }

// The strings are cleared once the proxy has answered: no collaborator gives two empty strings and
// false, while an exception leaves the caller's strings as they were. The password is passed on as
// the collaborator object gives it, without any conversion.
bool TIConnexionBase::GetCollab(QString& Code, QString& MotpasseCrypte)
{
    const std::unique_ptr<Collaborateur> c = GetCollab();
    Code.clear();
    MotpasseCrypte.clear();
    if (!c)
        return false;
    Code = c->Code();
    MotpasseCrypte = c->MotpasseCrypte();
    return true;
}

bool TIConnexionBase::GetCollaborateur(TKWECollaborateurOxa& Collaborateur)
{
    // Emptied before the call, so neither false nor an exception leaves values of an earlier
    // collaborator. The parameter hides the type of the same name, hence ::Collaborateur below.
    Collaborateur = {};
    const std::unique_ptr<::Collaborateur> c = GetCollab();
    if (!c)
        return false;
    Collaborateur.Code = c->Code();
    Collaborateur.Prenom = c->Prenom();
    Collaborateur.Nom = c->Nom();
    Collaborateur.Email = c->Email();
    Collaborateur.Titre = c->FonctionLibelle();
    Collaborateur.Telephone = c->Telephone();
    return true;
}

QString TIConnexionBase::RecupererPhotoCollaborateur() { return FProxy->RecupererPhotoCollaborateur(); }

TKWEConnexionSysteme TIConnexionBase::GetCompteKWESys(const QString& CleAuthentification)
{
    // When the proxy returns no account, login and password stay empty; nothing is raised.
    TKWEConnexionSysteme r;
    if (const std::unique_ptr<ConnexionSysteme> c = FProxy->getCompteKWESys(CleAuthentification)) {
        r.Login = c->login();
        r.Password = c->password();
    }
    return r;
}

void TIConnexionBase::RecupererTerminologieCollaborateur(QStringList& ListeARemplir)
{
    ListeARemplir.clear();
    // This entry takes index 0, so entry n is the term of level n: the keys COLLAB_N1 to COLLAB_N4
    // give five lines in all.
    ListeARemplir << QStringLiteral("Aucune sélection");
    for (int n = 1; n <= 4; ++n)
        ListeARemplir << FProxy->RecupererTerminologie(QStringLiteral("COLLAB_N") + QString::number(n), false);
}

void TIConnexionBase::RecupererCollaborateursParSocGIEtNiveau(int NiveauCollab, const QString& SocieteGI,
                                                              QStringList& ListeARemplir)
{
    // A level of 0 or below adds nothing. The list is not cleared here: entries are appended to
    // what the caller passes.
    if (NiveauCollab <= 0)
        return;
    // Selects the collaborators and answers their number; the loop then reads them by index alone,
    // so no other selection may come in between. An entry returned as null is skipped.
    const qint32 n = FProxy->RecupererListeCollabAvecNiveauCodeProdGI(NiveauCollab, SocieteGI);
    for (qint32 i = 0; i < n; ++i)
        if (const std::unique_ptr<Collaborateur> c = FProxy->RecupererCollabAvecNiveauCodeProdGI(i))
            ListeARemplir << c->Code() + QLatin1Char('-') + c->Nom() + QLatin1Char('-') + c->Prenom();
}

// ---- dossiers

TArrayOfIDossier TIConnexionBase::CodesDossiersAutorises() { return CodesOxa(FProxy->CodesDossiersAutorises()); }

TArrayOfIDossier TIConnexionBase::DossiersAutorises()
{
    return ListeDossiersOxa([this] { return FProxy->getNbDossiersAutorises(); },
                            [this](qint32 i) { return FProxy->getDossierAutorise(i); }, false);
}

TArrayOfIDossier TIConnexionBase::CodesDossierAutorisesProduction(int CodeProduit, const QString& CodeSociete)
{
    // CodeProduitVerifie turns the plain number into the proxy's product type before the listing
    // is asked for.
    return CodesOxa(FProxy->CodesDossierAutorisesProduction(CodeProduitVerifie(CodeProduit), CodeSociete));
}

TArrayOfIDossier TIConnexionBase::DossiersAutorisesProduction(int CodeProduit, const QString& CodeSociete)
{
    // Converted once, ahead of both calls. The lambda may capture it by reference because
    // ListeDossiersOxa runs its functions before returning.
    const TCodeProduitNET produit = CodeProduitVerifie(CodeProduit);
    return ListeDossiersOxa([&] { return FProxy->getNbDossierAutorisesProduction(produit, CodeSociete); },
                            [this](qint32 i) { return FProxy->DossierAutoriseProduction(i); }, false);
}

TArrayOfIDossier TIConnexionBase::PortefeuilleProduction(int CodeProduit, const QString& CodeSociete)
{
    const TCodeProduitNET produit = CodeProduitVerifie(CodeProduit);
    // The final true adds the account number to each record. This listing and the next read their
    // items through the same proxy call, which takes only an index, so one must be finished before
    // the other starts.
    return ListeDossiersOxa([&] { return FProxy->getNbDossiersPortefeuilleProduction(produit, CodeSociete); },
                            [this](qint32 i) { return FProxy->getPortefeuilleProductionAvecParcours(i); }, true);
}

TArrayOfIDossier TIConnexionBase::PortefeuilleProductionCollaborateur(const QString& CodeSocieteGI,
                                                                      const QString& CodeCollab, int NiveauCollab)
{
    return ListeDossiersOxa(
        [&] { return FProxy->getNbDossiersPortefeuilleProductionCollaborateur(CodeSocieteGI, CodeCollab, NiveauCollab); },
        [this](qint32 i) { return FProxy->getPortefeuilleProductionAvecParcours(i); }, true);
}

TArrayOfIDossier TIConnexionBase::ListeDossiersJFE()
{
    return ListeDossiersOxa([this] { return FProxy->getNbDossierJFE(); },
                            [this](qint32 i) { return FProxy->getDossierJFE(i); }, false);
}

bool TIConnexionBase::CodeDossierAutorise(const QString& IAdrId) { return FProxy->isDossierAutorise(IAdrId); }
bool TIConnexionBase::DossierExiste(const QString& AdrCode) { return FProxy->isDossierExiste(AdrCode); }

namespace {
// Takes ownership of the dossier and frees it on return; a null one gives a default record. The
// search by SIRET passes false for AvecSociete, so its record has no firm. Unlike the list
// records, this one carries the options.
TypeIDossier DossierCompletOxa(std::unique_ptr<Dossier> d, bool AvecSociete)
{
    TypeIDossier r;
    if (!d)
        return r;
    r.Code = d->code();
    r.AdrId = d->adrid();
    r.CodePaie = d->codePaie();
    r.CodeCompta = d->codeCompta();
    QStringList options;
    if (const std::unique_ptr<StringArray> a = d->optionNorvik()) {
        const qint32 n = a->Length();
        for (qint32 i = 0; i < n; ++i)
            options << a->Get(i);
    }
    // Set even when no option was read: in a record built here, an empty list means a dossier
    // without options and an unset field means that no dossier came back.
    r.OptionNorvik = options;
    r.Nom = d->nom();
    if (AvecSociete)
        r.Societe = std::shared_ptr<::Societe>(d->societe());
    return r;
}
}   // namespace

TypeIDossier TIConnexionBase::GetDossier(const QString& AdrCode) { return DossierCompletOxa(FProxy->getDossier(AdrCode), true); }

TypeIDossier TIConnexionBase::RecupererDossierParSIRET(const QString& CodeSiret)
{
    return DossierCompletOxa(FProxy->getDossierParSIRET(CodeSiret), false);
}

// Hands over the proxy's own dossier object instead of a copied record. The caller owns it and
// must test for null, as DossierCompletOxa does.
std::unique_ptr<Dossier> TIConnexionBase::RecupererDossierComplet(const QString& AdrCode) { return FProxy->getDossier(AdrCode); }

std::unique_ptr<Dossier> TIConnexionBase::RecupererDossierProduction(const QString& CodeDossierProd, int CodeProduit)
{
    return FProxy->getDossierProduction(CodeDossierProd, CodeProduitVerifie(CodeProduit));
}

std::unique_ptr<Dossier> TIConnexionBase::RecupererDossierCabinet(const QString& CodeSociete)
{
    return FProxy->RecupererDossierCabinet(CodeSociete);
}

void TIConnexionBase::LibererTypeIDossier(TypeIDossier& RecordDossier)
{
    // Only the optional parts and linked objects are dropped; texts such as Code and Nom stay. The
    // firm is held by a shared pointer, so it is destroyed only when the last record holding it
    // lets go.
    RecordDossier.OptionNorvik.reset();
    RecordDossier.Societe.reset();
    RecordDossier.Prescripteur.reset();
    RecordDossier.SocieteMere.reset();
    RecordDossier.SIE.reset();
    RecordDossier.Conseil.reset();
    RecordDossier.OGA.reset();
    RecordDossier.ExerciceCourant.reset();
}

bool TIConnexionBase::ZuzoActif(const QString& AdrCode) { return FProxy->IsZuzo(AdrCode); }
int TIConnexionBase::NbDossiersZUZO() { return FProxy->getNbDossiersZUZO(); }
std::unique_ptr<StringArray> TIConnexionBase::DossiersZUZO() { return FProxy->RecupererCodesDossiersZUZO(); }
void TIConnexionBase::SupprimerAncienParamKWEAVAC() { FProxy->SupprimerAncienParamKWEAVAC(); }
QString TIConnexionBase::RecupererURLNorvik(const QString& Adrcode) { return FProxy->getUrlNorvik(-1, Adrcode, true); }

void TIConnexionBase::RecupererListeDossierCollaborateurOxaClientSQL(int TypeCollaborateur,
                                                                     const QString& CodeCollaborateur,
                                                                     const QString& Cabinet, QStringList& ListeDossier,
                                                                     bool CompteComptable, const QString& /*CabinetRatt*/,
                                                                     QStringList* ListeCptCab)
{
    // Entries are appended, one per dossier. With CompteComptable, ListeDossier and ListeCptCab
    // therefore keep the same indexes if they start with the same length.
    const TArrayOfIDossier dossiers = PortefeuilleProductionCollaborateur(Cabinet, CodeCollaborateur, TypeCollaborateur);
    for (const TypeIDossier& d : dossiers) {
        if (CompteComptable) {
            ListeDossier << d.NumeroCompte;
            if (ListeCptCab) {
                // The account runs straight into the firm: account "00123" and firm S1 named
                // Cabinet give "00123S1-Cabinet". Without a firm the entry is just "00123".
                const QString societe = d.Societe ? d.Societe->code() + QLatin1Char('-') + d.Societe->nom() : QString();
                *ListeCptCab << d.NumeroCompte + societe;
            }
        } else {
            // The accounting code is preferred, and the dossier's own code stands in when it is
            // empty. ListeCptCab is not touched in this mode.
            ListeDossier << (d.CodeCompta.isEmpty() ? d.Code : d.CodeCompta);
        }
    }
}

// ---- firms

TArrayOfKWESociete TIConnexionBase::ListeCabinetsAutorises()
{
    TArrayOfKWESociete resultat;
    const qint32 n = FProxy->getNbCabinetsAutorises();
    // Sized from the count, with a negative one taken as 0. A firm the proxy does not return
    // leaves a blank record at its position.
    resultat.resize(size_t(std::max<qint32>(n, 0)));
    for (qint32 i = 0; i < n; ++i)
        if (const std::unique_ptr<Societe> s = FProxy->getCabinetAutorises(i)) {
            resultat[size_t(i)].Nom = s->nom();
            resultat[size_t(i)].Code = s->code();
            resultat[size_t(i)].CodeProductionCompta = s->codeProductionCompta();
        }
    return resultat;
}

std::unique_ptr<Societe> TIConnexionBase::GetCabinetParCodeDossier(const QString& codeDossier)
{
    return FProxy->getCabinetParCodeDossier(codeDossier);
}

// Comes before RecupererSocieteProduction, which receives only a position and not the product.
int TIConnexionBase::RecupererListeSocietesProduction(int CodeProduit)
{
    return FProxy->RecupererListeSocietesProduction(CodeProduitVerifie(CodeProduit));
}

TKWESociete TIConnexionBase::RecupererSocieteProduction(int Position)
{
    // A position for which the proxy returns no firm answers an empty record.
    TKWESociete r;
    if (const std::unique_ptr<Societe> s = FProxy->RecupererSocieteProduction(Position)) {
        r.Code = s->code();
        r.CodeTitre = s->codeTitre();
        r.Nom = s->nom();
        r.Adresse1 = s->adresse1();
        r.Adresse2 = s->adresse2();
        r.Adresse3 = s->adresse3();
        r.CodePostal = s->codePostal();
        r.Ville = s->ville();
        r.Responsable = s->responsable();
        r.Telephone1 = s->telephone1();
        r.Telephone2 = s->telephone2();
        r.Fax = s->fax();
        r.Email = s->email();
        r.Web = s->web();
        r.Memo = s->memo();
        r.CodeNAF = s->codeNAF();
        r.CodeJuridique = s->codeJuridique();
        r.Siret = s->SIRET();
        r.NUMRC = s->NUMRC();
        r.NumeroTVA = s->NumeroTVA();
    }
    return r;
}

void TIConnexionBase::RecupererListeSocieteAutorisesCollab(const QString& CodeCollab, QStringList& ListeCodeEtNomARemplir,
                                                           QStringList& ListeCodeARemplir)
{
    // Both lists are emptied before the code is tested, so an empty CodeCollab gives two empty
    // lists without a call to the proxy.
    ListeCodeEtNomARemplir.clear();
    ListeCodeARemplir.clear();
    if (CodeCollab.isEmpty())
        return;
    const qint32 n = FProxy->RecupererListeSocieteAutorisesCollab(CodeCollab);
    for (qint32 i = 0; i < n; ++i)
        if (const std::unique_ptr<Societe> s = FProxy->RecupererCabinietAurorise(i)) {
            ListeCodeEtNomARemplir << s->code() + QLatin1Char('-') + s->nom();
            ListeCodeARemplir << s->code();
        }
}

void TIConnexionBase::RecupererCabinetsRattacherCollaborateur(const QString& CodeCollab, QStringList& ListeARemplir)
{
    ListeARemplir.clear();
    // The general choice has index 0, also when CodeCollab is empty and nothing follows it. With
    // two firms the list has three lines, the firms at 1 and 2.
    ListeARemplir << QStringLiteral("Tous les cabinets rattachés");
    if (CodeCollab.isEmpty())
        return;
    // Uses the same selection and reading calls as RecupererListeSocieteAutorisesCollab, so the
    // two loops must not be interleaved.
    const qint32 n = FProxy->RecupererListeSocieteAutorisesCollab(CodeCollab);
    for (qint32 i = 0; i < n; ++i)
        if (const std::unique_ptr<Societe> s = FProxy->RecupererCabinietAurorise(i))
            ListeARemplir << s->code() + QLatin1Char('-') + s->nom();
}

bool TIConnexionBase::VerifierPresenceCabinet(const QString& CodeSociete) { return FProxy->VerifierPresenceCabinet(CodeSociete); }

// ---- environments, versions, parameters, SQL bases

TKWEEnvironnement TIConnexionBase::RecupererEnvironnementParSociete(const QString& CodeSocieteOxa)
{
    // The searches by firm and by dossier differ only in their key; both give a default record
    // when the proxy returns no environment.
    return EnvironnementConnexionOxa(FProxy->RecupererEnvironnementParSociete(CodeSocieteOxa));
}

TKWEEnvironnement TIConnexionBase::RecupererEnvironnementParDossier(const QString& CodeDossierProd)
{
    return EnvironnementConnexionOxa(FProxy->RecupererEnvironnementParDossier(CodeDossierProd));
}

QString TIConnexionBase::RecupererVersionProduit(int CodeProduit) { return FProxy->getVersionProduit(CodeProduitVerifie(CodeProduit)); }

void TIConnexionBase::AjouterVersionProduit(int CodeProduit, const QString& Version)
{
    FProxy->setVersionProduit(CodeProduitVerifie(CodeProduit), Version);
}

QString TIConnexionBase::RecupererParmetres(int CodeProduit, const QString& Entree)
{
    return FProxy->getValeurParametre(CodeProduitVerifie(CodeProduit), Entree);
}

void TIConnexionBase::ModifierParametres(int CodeProduit, const QString& Entree, const QString& Valeur)
{
    FProxy->setParametre(CodeProduit, Entree, Valeur);
}

QString TIConnexionBase::RecupererParamMemo(const QString& SectionParam, const QString& CleParam)
{
    return FProxy->RecupererParamMemo(SectionParam, CleParam);
}

void TIConnexionBase::ModifierParamMemo(const QString& SectionParam, const QString& CleParam, const QString& MemoParam)
{
    FProxy->setParamMemo(SectionParam, CleParam, MemoParam);
}

bool TIConnexionBase::MajNecessaire(const QString& NomBaseDeDonnees, const QString& FichierDescription)
{
    return FProxy->isMajNecessaire(NomBaseDeDonnees, FichierDescription);
}

bool TIConnexionBase::MettreAJourBaseSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                                         const QString& FichierDumpSQL)
{
    return FProxy->majBDD(NomBaseDeDonnees, FichierDescription, FichierDumpSQL);
}

bool TIConnexionBase::CreerBaseDeDonneesSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                                            const QString& FichierDumpSQL)
{
    return FProxy->creeBDD(NomBaseDeDonnees, FichierDescription, FichierDumpSQL);
}

// ---- with the run's credentials

bool TIConnexion::Connecter()
{
    // Goes through the four-argument overload, so FBaseOxaClientNomade is refreshed and a missing
    // proxy answers false. The credentials are read at each call, not kept in the object.
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

// Asks about the same server that Connecter uses, through the overload that takes an address and
// needs a proxy.
bool TIConnexion::MySqlAccessible() { return MySqlAccessible(IdentifiantsOxaClient().ServeurOxaClient); }

}   // namespace oxa
