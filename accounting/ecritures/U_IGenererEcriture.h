// The interfaces of the entry builders: IGenererEcriture, which both builders (the one writing to
// the dossier base at once and the memory builder) implement and the windows call, and the two
// per-line lists (due dates, analytic lines) that a line record shares with its copies.
// The operations are declared in the builders' slot order; reference counting is the shared_ptr's.
#pragma once
#include "accounting/ecritures/U_EnregistrementsEcriture.h"
#include "common/U_UtilsGestionGeneral.h"

#include <QString>
#include <functional>
#include <map>

class TCacheEcriture;
class TThreadBalanceCpt;
class IGenererEcriture;

// A handler of a control result; it may reset the code to eeOk to let the operation go on.
using TMethodeErreurEcriture = std::function<void(TErreurEcriture& ErreurEcriture)>;
// Called with the code of each line being loaded.
using TSurChargerEcriture = std::function<void(int LeCode)>;
// Called with the builder before a memory row is posted.
using TNotifyEvent = std::function<void(IGenererEcriture* Sender)>;

// The due dates of one entry line.
class IListeEcheances {
public:
    virtual ~IListeEcheances() = default;
    virtual void Clear() = 0;
    virtual void SetCount(int Value) = 0;
    virtual int Count() const = 0;
    virtual void SetLeCode(int Value) = 0;
    virtual int LeCode() const = 0;
    virtual void SetExportIN(bool Value) = 0;
    virtual bool ExportIN() const = 0;
    virtual void SetEcheances(int Idx, const TEcheance& Value) = 0;
    virtual TEcheance Echeances(int Idx) const = 0;
    virtual void AjouterEnregCache(const TEcheance& Echeance) = 0;
    virtual void Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier, int EchBqeTiers,
                         QChar EchRegl, bool ModeRapide, int EchCode) = 0;
    virtual void Modifier(int Idx, const TEcheance& Echeance) = 0;
    virtual void ChargerEcheances(int LgnEcr, TCacheEcriture* Cache) = 0;
    virtual void ToutSupprimer() = 0;
};

// The analytic lines of one entry line.
class IListeAnalytique {
public:
    virtual ~IListeAnalytique() = default;
    virtual void Clear() = 0;
    virtual void SetCount(int Value) = 0;
    virtual int Count() const = 0;
    virtual void SetLeCode(int Value) = 0;
    virtual int LeCode() const = 0;
    virtual void SetExportIN(bool Value) = 0;
    virtual bool ExportIN() const = 0;
    virtual void SetAnalytique(int Idx, const TAnalytique& Value) = 0;
    virtual TAnalytique Analytique(int Idx) const = 0;
    // The name the analytic window reads an item by (a copy).
    TAnalytique LAnalytique(int Idx) const { return Analytique(Idx); }
    virtual void AjouterEnregCache(const TAnalytique& Analytique) = 0;
    virtual void Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3, Currency AnaDebOrg,
                         Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv, bool ModeRapide, Currency AnaQte,
                         Currency AnaQte2) = 0;
    virtual void Modifier(int Idx, const TAnalytique& Analytique) = 0;
    virtual void Supprimer(int Num) = 0;
    virtual void ChargerAnalytique(int LgnEcr, TCacheEcriture* Cache) = 0;
    virtual void ToutSupprimer() = 0;
};

// The entry builder as its callers see it. Lines are numbered from 0.
class IGenererEcriture {
public:
    virtual ~IGenererEcriture() = default;

    // ---- Properties ----
    virtual TEcriture Ecriture() const = 0;
    virtual TLigneEcriture Lignes(int Index) const = 0;   // a copy (its lists shared)
    virtual int NbLignes() const = 0;
    virtual bool ChargementPartiel() const = 0;
    virtual Currency Solde() const = 0;
    virtual TThreadBalanceCpt* ThreadBalanceCpt() const = 0;
    virtual void SetThreadBalanceCpt(TThreadBalanceCpt* Value) = 0;
    virtual TMethodeErreurEcriture MethodeErreurEcriture() const = 0;
    virtual void SetMethodeErreurEcriture(TMethodeErreurEcriture Value) = 0;
    virtual TSurChargerEcriture SurChargerEcriture() const = 0;
    virtual void SetSurChargerEcriture(TSurChargerEcriture Value) = 0;
    virtual void SetGestionEcartConv(bool Value) = 0;
    virtual bool RazVisasRevCompte() const = 0;
    virtual void SetRazVisasRevCompte(bool Value) = 0;
    virtual void SetBalanceThreadSecondaire(bool Value) = 0;
    virtual TLigneEcartConv LigneEcartConv() const = 0;
    virtual bool MAJBalance() const = 0;
    virtual void SetMAJBalance(bool Value) = 0;
    virtual bool Controles() const = 0;
    virtual void SetControles(bool Value) = 0;
    virtual bool Analytique() const = 0;
    virtual void SetAnalytique(bool Value) = 0;
    virtual void SetFaireSynchronisation(bool Value) = 0;
    virtual void SetAutoriserCreationCptSansFct(bool Value) = 0;
    virtual TNotifyEvent SurAvantValiderECRITURE() const = 0;
    virtual void SetSurAvantValiderECRITURE(TNotifyEvent Value) = 0;
    virtual TNotifyEvent SurAvantValiderLIGNE_ECRITURE() const = 0;
    virtual void SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value) = 0;

    // ---- Lines ----
    virtual bool IndiceLigneExiste(int IndiceLigne) = 0;
    virtual int NumLigneTVA() = 0;
    virtual Currency MontantLigne(int NumLigne) = 0;
    virtual int NumLigneTiers() = 0;
    virtual int NumLigneRacineCpt(const QString& Racine, int Position) = 0;
    virtual TErreurEcriture ModifierReglementLigne(int Index, QChar LeRegl) = 0;
    virtual TErreurEcriture ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne) = 0;

    // ---- Entry ----
    virtual TErreurEcriture InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                         bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                         TEcrStatut EcrStatut, int EcrTypFacture, int EcrEic) = 0;
    virtual TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                             const QString& EcrRef, int EcrTypeFacture) = 0;
    virtual TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                             const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture) = 0;
    virtual TErreurEcriture InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne) = 0;
    virtual TErreurEcriture AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert) = 0;
    virtual TErreurEcriture AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                         const QString& LeLib, const QString& LeLet, bool LeLetP1, TDateTime LeRapp,
                                         TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
                                         int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl,
                                         const QString& TvaCode, Currency LeQte, const QString& UnCode,
                                         const QString& LeCptTrf, const QString& LeGed, double LeTaux,
                                         TDateTime LeDateTva, const QString& LeNote, bool LeLetPartiel,
                                         const QString& LeChampLibre1, const QString& LeChampLibre2, Currency LeQte2,
                                         const QString& UnCode2, TDateTime LeDateLet, const QString& LeInfosEic,
                                         int OrigineAnaLECode) = 0;
    virtual TErreurEcriture _AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                          const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                          const QString& CptCode, const QString& TvaCode, double LeTaux,
                                          TDateTime LeDateTva, QChar LeRegl, Currency LeQte, const QString& UnCode,
                                          const QString& LeGed, const QString& LeNote, bool LeLetPartiel,
                                          Currency LeQte2, const QString& UnCode2, const QString& LeInfosEic) = 0;
    virtual void AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                                   const QString& SecLib, Currency AnaDebOrg, Currency AnaCreOrg, bool ModeRapide,
                                   Currency AnaQte, Currency AnaQte2) = 0;
    virtual TErreurEcriture Valider(bool MajAutoCollaborateur) = 0;
    virtual bool AutoriserCreationCompte(const QString& Compte) = 0;
    virtual void Annuler() = 0;
    virtual void ChargerEcriture(int EcrCode, bool RechargementLocal) = 0;
    virtual void CplmtChgmtEcr() = 0;
    virtual void SupprimerEcheances(int NumLgn) = 0;
    virtual void AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                                 int EchBqeTiers, QChar EchRegl, bool ModeRapide) = 0;
    virtual void ReinitialiserCache(bool ViderObjetsASynchro) = 0;
    virtual void ChargerEcriturePartiel(int EcrCode, bool RechargementLocal) = 0;
    virtual void MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture) = 0;
    virtual void MajVisasRevCompte() = 0;
    virtual void SupprimerEnregLigne(int NumLgn) = 0;
    virtual void ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne) = 0;

    // ---- VAT split, links, notes, documents, entry information ----
    virtual void AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                  const QString& CodeTVA, Currency Montant, TDateTime DateTaux) = 0;
    virtual void ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA) = 0;
    virtual void AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) = 0;
    virtual void AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) = 0;
    virtual void ValiderUrls() = 0;
    virtual void AjouterNoteEcriture(const QString& CodeNote, int Code) = 0;
    virtual void AjouterNoteLigneEcriture(const QString& CodeNote, int Code) = 0;
    virtual void ValiderNotes() = 0;
    virtual void AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) = 0;
    virtual void AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) = 0;
    virtual void ValiderLiensGED() = 0;
    virtual void AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa, uint16_t ASa,
                                      uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour, uint16_t MoisDuJour,
                                      uint16_t JourDuJour, const QString& CollVal, const QString& CollSai,
                                      const QString& CodeCollaborateurEnCours) = 0;
    virtual void ValiderInfosEcriture() = 0;

    // ---- Lettering, analytics, balance, supervision ----
    // The lettering code given or made.
    virtual QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                    const QString& CodeLettrage, bool LettragePartiel) = 0;
    virtual void MAJParametrageAnalytique() = 0;
    virtual Currency ObtenirSoldePivot() = 0;
    virtual bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) = 0;
    // Gives line NumLgn an empty analytic list.
    virtual void CreerListeAnalytique(int NumLgn) = 0;
};
