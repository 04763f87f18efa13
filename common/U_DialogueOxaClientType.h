// The records exchanged with the client service that the management layer reads: the working
// environment, the client file, the system account and the decrypted connection string.
#pragma once
#include <QStringList>
#include <memory>
#include <optional>
#include <QString>
#include <vector>

// One working environment (an empty Numero: the environment does not exist).
struct TKWEEnvironnement {
    QString Numero;
    QString Libelle;
    QString CodeCabCompta, CodeCabPaie;
    QString SrvSQLCommuns, SrvSQLDossiers;
    QString JsonConfig;
    QString WinProgramme, WinCommun, WinCompta, WinPaie, WinGestCab, WinEtats, WinImages,
        WinTransfert, WinTemporaire, WinRoveRuda;
    bool WinConfigMaj = false;
    bool WinRecupParamPerso = false;
    QString DOSProgramme, DOSCommun, DOSCompta, DOSPaie, DOSGestCab, DOSTemporaire, DOSMorIx;
    int ProgrammeGED = 0;
    QString VendrixDossier, VendrixUtilMdp, VendrixRechercheDossier, VendrixPelmora, VendrixSQL;
    QString GedorimServeur, GedorimBase;
    bool GedorimForcerCodeCabinet = false;
    QString ImageDeFond;
    bool VerifierMiseAJour = false;
    QString OxaPaieCheminEnv;
    bool EstDeployeDansOxaClient = false;
    QString SrvSQLCommunsPaie, SrvSQLDossiersPaie;
};
using TArrayOfKWEEnvironnement = std::vector<TKWEEnvironnement>;

// Proxies of the client service a record may hold (declared by the client-service library).
class Societe;
class Dossier;
class Exercice;
class KWECritere;

// One bank of a dossier.
struct TypeBanque {
    QString Libelle, Domiciliation, RIB, IBAN, BIC, Ville;
    bool IsDefaut = false, IsBanqueClient = false;
    QString Adresse1, Adresse2, Adresse3, CodePostal, RelTypeLibelle, RelTypeCode, RUM, DDateRum, DDateFrst, Pays;
    qint64 RelationId = 0;
};
using TArrayOfKweTypeBanque = std::vector<TypeBanque>;

// Copies of a client file share the option list and the proxies; OptionNorvik absent (no list)
// differs from an empty list. The proxies are released by LibererTypeIDossier of the connection
// dialogue, or when the last copy holding them goes.
// A client file of the client service, the fields the management layer reads (zeroed: unknown).
struct TypeIDossier {
    QString Code;
    QString AdrId;
    QString CodePaie;
    QString CodeCompta;
    std::optional<QStringList> OptionNorvik;
    bool Morale = false;
    QString CodeGesCom;
    std::shared_ptr<::Societe> Societe;
    QString CodeTitre, LibTitre, Nom, Prenom, NomPhonique, CodeGenre, LibGenre, Adresse1, Adresse2, Adresse3, Ville,
        CodePostal, CodePays, CodeA2Pays, LibPays, CodeRegion, LibRegion;
    std::shared_ptr<::Dossier> Prescripteur;
    QString Telephone1, Telephone2, Fax, Email, Web, Memo1, Memo2, Memo3, CodeActivite, LibActivite, CodeNAF,
        CodeJuridique, SIRET, NUMRC, NumeroTVA, NumeroCompte, CodeTarif, CodeTVAClient;
    int PeriodeReglement = 0, DelaiReglement = 0;
    bool ReglementFindemois = false;
    QString JourFindemois;
    int NombreEcheanceReglement = 0;
    bool ReglementDecadaire = false;
    QString JourFacturationAuto, CodeReglement;
    TArrayOfKweTypeBanque Banques;
    QString Collectif, DateEntree, DateSortie, MotifSortie, CodeVentilation, CodeGroupe, CodeTitreFact, NomFact,
        Adresse1Fact, Adresse2Fact, Adresse3Fact, VilleFact, CodePostalFact, CodePaysFact, CodeA2PaysFact, LibPaysFact,
        NumeroTVAFact, CollaborateurCreat, CollaborateurModif, DateCreat, DateModif, RegimeImposition, RegimeFiscal,
        TypeRegimeFiscal, FRP, CodeCDI, INSP, TypeIntegrationFiscale;
    std::shared_ptr<::Dossier> SocieteMere;
    bool SSF = false;
    std::shared_ptr<::Dossier> SIE, Conseil, OGA;
    QString NumeroAdherentOGA, AnneeOGA, DateOGA, NumeroAgrementOGA, RegimeTva, Qualite, DateHeureModif, Profession;
    double NombrePart = 0;
    QString CodeINSEE, NomMarital, DepartementNaissance, CommuneNaissance, CodeINSEENaissance, DateNaissance,
        CodePaysNaissance, CodeA2PaysNaissance, LibPaysNaissance;
    int ArretActivite = 0;
    std::shared_ptr<::Exercice> ExerciceCourant;
    QString Tenue, DepenseRecette, IntegrationFiscale;
    bool IsZuzo = false;
    QString JurCodeInsee, Nif, AssujettiUnique, NumTvaIntraAssujettiUnique, RegimeTvaIntraAssujettiUnique;
    bool SortieAssujettiUnique = false;
    int TypeAssujettiUnique = 0;
    std::shared_ptr<::Dossier> DossierAssujettiUnique;
    QString formeJuridiqueAssujettiUnique;
};

// A company the client service lets the connected collaborator see.
struct TKWESociete {
    QString Code, CodeTitre, Nom, Adresse1, Adresse2, Adresse3, CodePostal, Ville, Responsable, Telephone1, Telephone2,
        Fax, Email, Web, Memo, CodeNAF, CodeJuridique, Siret, NUMRC, NumeroTVA, CodeProductionCompta;
};
using TArrayOfKWESociete = std::vector<TKWESociete>;

// The system account given by the client service.
struct TKWEConnexionSysteme {
    QString Login;
    QString Password;
};

// A decrypted connection string; empty when nothing was decrypted.
struct TKWEChaineCnxAES128 {
    QString Login;
    QString MotDePasse;
    QString Serveur;
    QString BDD;
    QString CodeDossier;
};

using TArrayOfIDossier = std::vector<TypeIDossier>;

// ---- Documents of the client service's document store, and EDI filings through its portal.

// One document of the document store (empty texts, false and 0: none). ArbogedId is the node of
// the filing plan, ExoCode the financial year, DaaId the document's identifier, ColCode the
// collaborator who filed it.
struct TKWEDocument {
    QString ArbogedId, DocNom, Origine, ExoCode, Sujet, Commentaire, MotsClefs, NiveauArchive, Chiffre;
    bool Diffusable = false;
    int ITypeSignature = 0;
    QString DaaId, ColCode, DateCreation;

    // The empty record.
    static TKWEDocument Create() { return {}; }
    // Every field copied from a document proxy of the client service (read in the order of its
    // properties' names); none gives the empty record. The proxy stays the caller's.
    template <class TProxyDocument>
    static TKWEDocument Create(TProxyDocument* Infos)
    {
        TKWEDocument d;
        if (!Infos)
            return d;
        d.ArbogedId = Infos->ArbogedId();
        d.Chiffre = Infos->Chiffre();
        d.ColCode = Infos->CodeCollab();
        d.Commentaire = Infos->Commentaire();
        d.DaaId = Infos->DaaId();
        d.DateCreation = Infos->DateCreation();
        d.Diffusable = Infos->Diffusable();
        d.DocNom = Infos->DocNom();
        d.ExoCode = Infos->ExoCode();
        d.ITypeSignature = Infos->iTypeSignature();
        d.MotsClefs = Infos->MotsClefs();
        d.NiveauArchive = Infos->NiveauArchive();
        d.Origine = Infos->Origine();
        d.Sujet = Infos->Sujet();
        return d;
    }
};

// Criteria of a document, each a proxy the caller owns.
using TArrayOfKWECritere = std::vector<std::unique_ptr<::KWECritere>>;

// Sender identity and recipient of an EDI filing.
struct TWSTelvixIdentDest {
    QString Infent;
    QString Destinataire;
};

// Kind of EDI filing; the ordinal crosses to the client service as an integer.
enum class TTeleProcedureWSTelvix {
    DADS_U, TDFC, TVA, DUCS, DUE, PAIEMENT, AED, DSI, DSN, REQUETE, IR, DRP, DPAE, OGA, PART,
    WEB_TDFC, WEB_TVA, WEB_PAIEMENT, WEB_REQUETE, WEB_PART
};
