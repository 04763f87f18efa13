#include "accounting/locale/U_GenererEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace {

// Takes the structure of a data-module table, with no row. A closed table has no fields yet: it
// is opened without its first load for the time of the copy.
void CreerStructure(TKWEMemTable& Table, TKWETable& Source)
{
    if (Source.Active() || Source.Fields().Count() > 0) {
        Table.CreateTableAs(Source, mtcpoStructure);
        return;
    }
    Source.FastOpen();
    try {
        Table.CreateTableAs(Source, mtcpoStructure);
    } catch (...) {
        Source.Close();
        throw;
    }
    Source.Close();
}

TFabriqueSynchroniserEcritureLocale& FabriqueSynchroEC()
{
    static TFabriqueSynchroniserEcritureLocale f;
    return f;
}

void AttendreSiEnCours(ISynchroniserEcritureLocale& S)
{
    if (S.ObtenirAvancementSynchro().Etat == ttesEnCours)
        S.AttendreFin();
}

}  // namespace

TGenererEcritureLocale::TGenererEcritureLocale(TModeGenerationEcriture Mode) : ModeDeGeneration(Mode)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const std::vector<TKWETable*> tables{dm->TableECRITURE(), dm->TableLIGNE_ECRITURE()};
    KWEBdd::BloquerTables(tables);
    try {
        CreerStructure(KbmMemTableEcritureLocal, *dm->TableECRITURE());
        CreerStructure(KbmMemTableLigneEcritureLocal, *dm->TableLIGNE_ECRITURE());
    } catch (...) {
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    KWEBdd::DebloquerTables(tables);
    KbmMemTableEcritureLocal.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("ECR_CODE"),
                                      ixPrimary | ixUnique);
    KbmMemTableEcritureLocal.SetIndexName(QStringLiteral("PrimaryKey"));
    KbmMemTableLigneEcritureLocal.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("LE_CODE"),
                                           ixPrimary | ixUnique);
    KbmMemTableLigneEcritureLocal.AddIndex(QStringLiteral("INDEX_TRI"),
                                           QStringLiteral("ECR_CODE:D;LE_JOUR;LE_ORDRE;LE_CODE:D"));
    KbmMemTableLigneEcritureLocal.SetIndexName(QStringLiteral("PrimaryKey"));
}

TGenererEcritureLocale::~TGenererEcritureLocale()
{
    ListeLigneEcr.clear();
    // A running synchroniser still uses the tables and lists it was handed: each is waited for
    // before anything is freed.
    for (auto& [code, s] : DictionnaireSynchroEnCours) {
        try {
            AttendreSiEnCours(*s);
        } catch (const std::exception& e) {
            KWELog::Ecrire(QStringLiteral("TGenererEcritureLocale.Destroy"), QString::fromUtf8(e.what()));
        }
    }
    DictionnaireSynchroEnCours.clear();
}

void TGenererEcritureLocale::NonDisponible(const char* Operation)
{
    throw EGestion(QStringLiteral("%1 : opération non disponible dans le générateur local")
                       .arg(QString::fromLatin1(Operation)), true);
}

// ---- Properties ----

TEcriture TGenererEcritureLocale::Ecriture() const { return FEcriture; }
TLigneEcriture TGenererEcritureLocale::Lignes(int Index) const { return *ListeLigneEcr.at(size_t(Index)); }
int TGenererEcritureLocale::NbLignes() const { return FEcriture.ECR_ANNEE == 0 ? -1 : int(ListeLigneEcr.size()); }
bool TGenererEcritureLocale::ChargementPartiel() const { return FChargementPartiel; }
Currency TGenererEcritureLocale::Solde() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_DEB_ORG - l->LE_CRE_ORG;
    return s;
}
Currency TGenererEcritureLocale::SommeDebit() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_DEB_ORG;
    return s;
}
Currency TGenererEcritureLocale::SommeCredit() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_CRE_ORG;
    return s;
}
TThreadBalanceCpt* TGenererEcritureLocale::ThreadBalanceCpt() const { return FThreadBalanceCpt; }
void TGenererEcritureLocale::SetThreadBalanceCpt(TThreadBalanceCpt* Value) { FThreadBalanceCpt = Value; }
TMethodeErreurEcriture TGenererEcritureLocale::MethodeErreurEcriture() const { return FMethodeErreurEcriture; }
void TGenererEcritureLocale::SetMethodeErreurEcriture(TMethodeErreurEcriture Value) { FMethodeErreurEcriture = std::move(Value); }
TSurChargerEcriture TGenererEcritureLocale::SurChargerEcriture() const { return FSurChargerEcriture; }
void TGenererEcritureLocale::SetSurChargerEcriture(TSurChargerEcriture Value) { FSurChargerEcriture = std::move(Value); }
void TGenererEcritureLocale::SetGestionEcartConv(bool Value) { FGestionEcartConv = Value; }
bool TGenererEcritureLocale::RazVisasRevCompte() const { return FRazVisasRevCompte; }
void TGenererEcritureLocale::SetRazVisasRevCompte(bool Value) { FRazVisasRevCompte = Value; }
void TGenererEcritureLocale::SetBalanceThreadSecondaire(bool Value) { FBalanceThreadSecondaire = Value; }
TLigneEcartConv TGenererEcritureLocale::LigneEcartConv() const { return FLigneEcartConv; }
bool TGenererEcritureLocale::MAJBalance() const { return FMAJBalance; }
void TGenererEcritureLocale::SetMAJBalance(bool Value) { FMAJBalance = Value; }
bool TGenererEcritureLocale::Controles() const { return FControles; }
void TGenererEcritureLocale::SetControles(bool Value) { FControles = Value; }
bool TGenererEcritureLocale::Analytique() const { return FAnalytique; }
void TGenererEcritureLocale::SetAnalytique(bool Value) { FAnalytique = Value; }
void TGenererEcritureLocale::SetFaireSynchronisation(bool Value) { FFaireSynchronisation = Value; }
void TGenererEcritureLocale::SetAutoriserCreationCptSansFct(bool Value) { FAutoriserCreationCptSansFct = Value; }
TNotifyEvent TGenererEcritureLocale::SurAvantValiderECRITURE() const { return FSurAvantValiderECRITURE; }
void TGenererEcritureLocale::SetSurAvantValiderECRITURE(TNotifyEvent Value) { FSurAvantValiderECRITURE = std::move(Value); }
TNotifyEvent TGenererEcritureLocale::SurAvantValiderLIGNE_ECRITURE() const { return FSurAvantValiderLIGNE_ECRITURE; }
void TGenererEcritureLocale::SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value)
{
    FSurAvantValiderLIGNE_ECRITURE = std::move(Value);
}

// ---- Balance ----

void TGenererEcritureLocale::AjouterMouvementBalance(const QString& CptCode, bool IgnorerSynchroMySQL, Currency Debit,
                                                     Currency Credit, TDateTime DateEcr, bool IgnorerRazVisasNp1,
                                                     bool ActiverCompte, bool Immediat)
{
    if (Immediat) {
        if (FMAJBalance)
            DataModuleBDDCompta()->MAJBalance(CptCode, Debit, Credit, DateEcr, IgnorerSynchroMySQL, IgnorerRazVisasNp1,
                                              ActiverCompte, true);
        else
            DataModuleBDDCompta()->GererDerevision(CptCode, Debit, Credit, DateEcr, IgnorerRazVisasNp1);
        return;
    }
    TInfoBalance b;
    b.CPT_CODE = CptCode;
    b.ECR_DEBIT = Debit;
    b.ECR_CREDIT = Credit;
    b.DATE_ECRITURE = DateEcr;
    b.IGNORER_RAZ_VISAS_REV_NP1 = IgnorerRazVisasNp1;
    if (FMAJBalance) {
        b.IGNORER_SYNCHRO_MYSQL = IgnorerSynchroMySQL;
        b.ACTIVER_COMPTE = ActiverCompte;
        b.TypeActionBalance = ttmbBalance;
    } else {
        b.TypeActionBalance = ttmbDerev;
    }
    ListeBalanceASynchro.push_back(std::move(b));
}

Currency TGenererEcritureLocale::ObtenirMontantBalanceASynchro(const QString& CptCode) const
{
    Currency r;
    for (const TInfoBalance& b : ListeBalanceASynchro) {
        if (b.CPT_CODE != CptCode)
            continue;
        if (b.ECR_DEBIT != Currency())
            r = r - b.ECR_DEBIT;
        else
            r = r + b.ECR_CREDIT;
    }
    return r;
}

// ---- Hand-over to the synchroniser ----

TFabriqueSynchroniserEcritureLocale DefinirFabriqueSynchroniserEcritureLocale(TFabriqueSynchroniserEcritureLocale Fabrique)
{
    TFabriqueSynchroniserEcritureLocale ancienne = std::move(FabriqueSynchroEC());
    FabriqueSynchroEC() = std::move(Fabrique);
    return ancienne;
}

int TGenererEcritureLocale::ObtenirEcrCodeDistant(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return EcrCode;
    AttendreSiEnCours(*it->second);
    return it->second->ObtenirEcrCodeDistant(EcrCode);
}

int TGenererEcritureLocale::ObtenirLeCodeDistant(int EcrCode, int LeCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return LeCode;
    AttendreSiEnCours(*it->second);
    return it->second->ObtenirLeCodeDistant(LeCode);
}

TAvancementSynchro TGenererEcritureLocale::ObtenirAvancementSynchro(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    return it == DictionnaireSynchroEnCours.end() ? TAvancementSynchro{} : it->second->ObtenirAvancementSynchro();
}

void TGenererEcritureLocale::LibererSynchroEcriture(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return;
    AttendreSiEnCours(*it->second);
    DictionnaireSynchroEnCours.erase(it);
}

void TGenererEcritureLocale::AttendreSynchroEcriture()
{
    const int ancien = FEcriture.ECR_CODE;
    const auto it = DictionnaireSynchroEnCours.find(ancien);
    if (it == DictionnaireSynchroEnCours.end())
        return;
    AttendreSiEnCours(*it->second);
    FEcriture.ECR_CODE = it->second->ObtenirEcrCodeDistant(ancien);
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    if (FEcriture.ECR_CODE != ancien && t.Locate(QStringLiteral("ECR_CODE"), Variant(ancien), {})) {
        t.Edit();
        t.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(FEcriture.ECR_CODE);
        t.Post();
    }
}

void TGenererEcritureLocale::Synchroniser(bool Asynchrone, int EcrCode)
{
    if (!KbmMemTableEcritureLocal.Active() && !KbmMemTableLigneEcritureLocal.Active())
        return;
    const TFabriqueSynchroniserEcritureLocale& fabrique = FabriqueSynchroEC();
    if (!fabrique)
        NonDisponible("Synchroniser");
    LibererSynchroEcriture(EcrCode);
    TRemiseSynchroEcritureLocale r;
    r.Asynchrone = Asynchrone;
    r.EcrCode = EcrCode;
    r.SynchroniserSelvo = DossierPublieWeb(false);
    r.KbmMemTableEcriture = &KbmMemTableEcritureLocal;
    r.KbmMemTableLigneEcriture = &KbmMemTableLigneEcritureLocal;
    r.KbmMemTableSectionDerev = KbmMemTableSectionDerevASynchro.get();
    r.DictionnaireCompteSelvo = &DictionnaireCompteSelvo;
    r.ListeEcheances = &ListeEcheancesASynchro;
    r.ListeAnalytique = &ListeAnalytiqueASynchro;
    r.ListeRepartTVA = &ListeRepartTVAASynchro;
    r.ListeBalance = &ListeBalanceASynchro;
    r.ListeChargePeriodique = &ListeChargePeriodiqueAMaj;
    r.ListeVMP = &ListeVMPAMaj;
    r.ListeLettrage = &ListeLettrageASynchro;
    r.ListeEcritureSelvo = &ListeEcritureSelvoASynchro;
    r.ListeLigneEcritureSelvo = &ListeLigneEcritureSelvoASynchro;
    std::unique_ptr<ISynchroniserEcritureLocale> s = fabrique(r);
    if (!s)
        NonDisponible("Synchroniser");
    ISynchroniserEcritureLocale& lance = *s;
    DictionnaireSynchroEnCours[EcrCode] = std::move(s);
    lance.Executer();
}

// ---- Online copy ----

void TGenererEcritureLocale::DeterminerEtatBrivola()
{
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    if (DossierPublieWeb(false)) {
        FEcriture.ECR_CODE_MYSQL =
            KWEBdd::RecupererValeurChampInteger(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("ECRITURE"),
                                                QStringLiteral("ECR_CODE_MDB"), FEcriture.ECR_CODE, QStringLiteral("ECR_CODE"));
        if (FEcriture.ECR_CODE_MYSQL != 0)
            FEcrBrivolaExiste = true;
        else
            FEcrBrivolaSupprime = CorrectionWebEnAttente(FEcriture.ECR_CODE);
    }
    FInitBrivola = true;
}

bool TGenererEcritureLocale::EcrBrivolaExiste()
{
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaExiste;
}

bool TGenererEcritureLocale::EcrBrivolaSupprime()
{
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaSupprime;
}

// ---- Errors ----

void TGenererEcritureLocale::MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture)
{
    AfficherErreurEcriture(ErreurEcriture);
}

void TGenererEcritureLocale::TraiterErreurEcriture(TErreurEcriture& ErreurEcriture)
{
    if (FMethodeErreurEcriture)
        FMethodeErreurEcriture(ErreurEcriture);
    else
        MethodeErreurEcritureDefaut(ErreurEcriture);
}

// ---- Cache ----

void TGenererEcritureLocale::ReinitialiserCache(bool ViderObjetsASynchro)
{
    while (!ListeLigneEcr.empty())
        ListeLigneEcr.pop_back();
    FEcriture = TEcriture{};
    FLigneEcartConv = TLigneEcartConv{};
    if (ViderObjetsASynchro && ModeDeGeneration == tmgeMonoEcriture) {
        DictionnaireCompteSelvo.clear();
        ListeEcheancesASynchro.clear();
        ListeAnalytiqueASynchro.clear();
        ListeRepartTVAASynchro.clear();
        ListeBalanceASynchro.clear();
        ListeChargePeriodiqueAMaj.clear();
        ListeVMPAMaj.clear();
        ListeLettrageASynchro.clear();
        ListeEcritureSelvoASynchro.clear();
        ListeLigneEcritureSelvoASynchro.clear();
        ListeCompteLigneAna.clear();
        if (KbmMemTableSectionDerevASynchro)
            KbmMemTableSectionDerevASynchro->EmptyTable();
    }
}

// ---- Header ----

TErreurEcriture TGenererEcritureLocale::ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode)
{
    if (!FControles)
        return eeOk;
    const TErreurEcriture r = ControlerDateEcriture(J, M, A, JnlCode, true);
    if (r == eeSupN)
        AvertNp1 = true;
    return r;
}

TErreurEcriture TGenererEcritureLocale::InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                     const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                     const QString& EcrGed, TEcrStatut EcrStatut, int EcrTypFacture,
                                                     int EcrEic)
{
    if (ModeDeGeneration == tmgeMonoEcriture) {
        KbmMemTableEcritureLocal.EmptyTable();
        KbmMemTableLigneEcritureLocal.EmptyTable();
    }
    ReinitialiserCache(true);
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    FInitBrivola = false;
    FChargementPartiel = false;
    AvertNp1 = false;
    TErreurEcriture r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
    if (r == eeInfDateDebEx || r == eeInfDateEdDef)
        r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee), QString());
    if (r != eeOk)
        TraiterErreurEcriture(r);
    if (r != eeOk)
        return r;
    // In IN mode no row is created, but the header still takes the entry's period, journal and
    // texts: the IN file's records are made of them.
    if (ExportIN())
        FEcriture.ECR_CODE = KCodeExportIN;
    return EnregistrerEntete(EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, false, EcrStatut, true, EcrEic,
                             EcrTypFacture);
}

TErreurEcriture TGenererEcritureLocale::_InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                      const QString& JnlCode, int EcrTypFacture, int EcrEic)
{
    return InitEcriture(EcrAnnee, EcrMois, EcrMon, JnlCode, false, QString(), QString(), TEcrStatut::tesDefaut,
                        EcrTypFacture, EcrEic);
}

void TGenererEcritureLocale::EcrireEnteteLocale(bool Nouvelle, int EcrCode, int EcrAnnee, uint8_t EcrMois,
                                                QChar EcrMon, const QString& JnlCode, bool EcrExt,
                                                const QString& EcrRef, const QString& EcrGed, TEcrStatut EcrStatut,
                                                int EcrEic, int EcrTypFacture)
{
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    if (Nouvelle)
        f("ECR_CODE")->SetAsInteger(EcrCode);
    f("ECR_ANNEE")->SetAsInteger(EcrAnnee);
    f("ECR_MOIS")->SetAsInteger(EcrMois);
    f("ECR_MON")->SetAsString(QString(EcrMon));
    f("ECR_EXT")->SetAsBoolean(EcrExt);
    f("ECR_REF")->SetAsString(EcrRef);
    f("JNL_CODE")->SetAsString(JnlCode);
    f("ECR_GED")->SetAsString(EcrGed);
    f("ECR_COL_SAI")->SetAsString(CodeCollaborateurEnCours());
    f("ECR_DATE_SAI")->SetAsDateTime(Date());
    f("ECR_EIC")->SetAsInteger(EcrEic);
    f("ECR_TYPE_FACT")->SetAsInteger(EcrTypFacture);
    if (Nouvelle) {
        f("ECR_COL_ORG")->SetAsString(CodeCollaborateurEnCours());
        f("ECR_DATE_ORG")->SetAsDateTime(Date());
        f("ECR_STATUT")->SetAsInteger(int(EcrStatut));
    }
    t.Post();
}

TErreurEcriture TGenererEcritureLocale::EnregistrerEntete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                          const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                          const QString& EcrGed, bool ControleBlocage,
                                                          TEcrStatut EcrStatut, bool Nouvelle, int EcrEic,
                                                          int EcrTypFacture)
{
    if (!ExportIN() && ControleBlocage) {
        TErreurEcriture r = eeOk;
        if (DateBlocageJournal(JnlCode) < EncodeDate(EcrAnnee, EcrMois, KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee))) {
            r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
            if (r == eeInfDateDebEx || r == eeInfDateEdDef)
                r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee),
                                  QString());
        } else {
            r = eeJournalBloque;
        }
        // The handler may accept the warning (eeOk): the change then goes on, as it does for a
        // new entry, instead of reporting success with nothing changed.
        if (r != eeOk)
            TraiterErreurEcriture(r);
        if (r != eeOk)
            return r;
    }
    bool deplacee = false;
    if (!ExportIN()) {
        // A failure to write the memory header row is raised: going on would leave an entry
        // whose header row is missing or stale.
        TKWEMemTable& t = KbmMemTableEcritureLocal;
        if (Nouvelle) {
            const int code = NouveauCodeEcriture();
            t.Append();
            try {
                EcrireEnteteLocale(true, code, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, EcrStatut,
                                   EcrEic, EcrTypFacture);
            } catch (...) {
                if (t.State() != dsBrowse)
                    t.Cancel();
                throw;
            }
            FEcriture.ECR_CODE = code;
        } else {
            deplacee = PeriodeDeplacee(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, EcrAnnee, EcrMois);
            // The entry's own row, whatever row another entry left current.
            if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
                throw EGestion(QString::asprintf("Ecriture %d non trouvée !", FEcriture.ECR_CODE));
            if (deplacee)
                MouvementerBalanceLignes(-1);
            t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {});
            t.Edit();
            try {
                JnlOrg = t.FieldByName(QStringLiteral("JNL_CODE"))->AsString();
                EcrireEnteteLocale(false, FEcriture.ECR_CODE, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef,
                                   EcrGed, EcrStatut, EcrEic, EcrTypFacture);
            } catch (...) {
                if (t.State() != dsBrowse)
                    t.Cancel();
                throw;
            }
        }
    }
    // The online-copy state of the entry, read before the record takes its copy code.
    const bool selvo = !ExportIN() && DossierPublieWeb(false);
    const bool existe = selvo && EcrBrivolaExiste();
    const bool supprime = selvo && EcrBrivolaSupprime();
    TEcriture e;
    e.ECR_CODE = FEcriture.ECR_CODE;
    e.ECR_CODE_MYSQL = DossierPublieWeb(false) ? FEcriture.ECR_CODE_MYSQL : 0;
    e.ECR_ANNEE = uint16_t(EcrAnnee);
    e.ECR_MOIS = EcrMois;
    e.ECR_MON = EcrMon;
    e.ECR_EXT = EcrExt;
    e.ECR_REF = EcrRef;
    e.JNL_CODE = JnlCode;
    e.ECR_GED = EcrGed;
    e.ECR_STATUT = Nouvelle ? EcrStatut : TEcrStatut::tesDefaut;
    e.ECR_EIC = EcrEic;
    e.ECR_BRIVOLA = Date();
    e.ECR_TYPE_FACT = EcrTypFacture;
    if (selvo) {
        if (!Nouvelle && existe) {
            PreparerUpdateEcritureSelvo(e);
        } else if (Nouvelle || !supprime) {
            PreparerInsertEcritureSelvo(e, DataModuleBDDCommun()->ModeAccesClient());
            FEcrBrivolaExiste = true;
            FInitBrivola = true;
        }
    }
    FEcriture = e;
    if (deplacee)
        MouvementerBalanceLignes(1);
    return eeOk;
}

bool TGenererEcritureLocale::PeriodeDeplacee(int AncAnnee, int AncMois, int Annee, int Mois)
{
    if (AncAnnee == 0 || AncMois == 0 || Annee == 0 || Mois == 0)
        return AncAnnee != Annee || AncMois != Mois;
    const TDateTime ancienne = EncodeDate(AncAnnee, AncMois, 1), nouvelle = EncodeDate(Annee, Mois, 1);
    const TDateTime revision = DateRevision(), fin = DateFinExerciceEnCours();
    return (ancienne <= revision) != (nouvelle <= revision) || (ancienne <= fin) != (nouvelle <= fin);
}

void TGenererEcritureLocale::MouvementerBalanceLignes(int Facteur)
{
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    const int dernierJour = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const auto& l : ListeLigneEcr) {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(l->LE_CODE), {})) {
            if (FMAJBalance)
                throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", l->LE_CODE));
            continue;
        }
        TField* jour = t.FieldByName(QStringLiteral("LE_JOUR"));
        if (jour->AsInteger() > dernierJour) {
            t.Edit();
            jour->SetAsInteger(dernierJour);
            t.Post();
        }
        AjouterMouvementBalance(l->CPT_CODE, IgnorerSynchroMySQL(), t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() * Facteur,
                                t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency() * Facteur,
                                EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, jour->AsInteger()),
                                FIgnorerRazVisasRevNp1, true, false);
    }
}

TErreurEcriture TGenererEcritureLocale::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode,
                                                         bool EcrExt, const QString& EcrRef, int EcrTypeFacture)
{
    return ModifierEcriture(EcrAnnee, EcrMois, JnlCode, EcrExt, EcrRef, FEcriture.ECR_GED, EcrTypeFacture);
}

TErreurEcriture TGenererEcritureLocale::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode,
                                                         bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                                         int EcrTypeFacture)
{
    return EnregistrerEntete(EcrAnnee, EcrMois, FEcriture.ECR_MON, JnlCode, EcrExt, EcrRef, EcrGed, true,
                             TEcrStatut::tesDefaut, false, -1, EcrTypeFacture);
}

TErreurEcriture TGenererEcritureLocale::ControlerEcriture()
{
    if (!FControles)
        return eeOk;
    TErreurEcriture r = eeOk;
    if (NbLignes() == 0) {
        r = eeEcritureVierge;
    } else {
        std::vector<const TLigneEcriture*> lignes;
        for (const auto& l : ListeLigneEcr)
            lignes.push_back(l.get());
        const TSommesEcriture sommes = SommesEcriture(lignes);
        if (sommes.Balance != Currency()) {
            r = eeDebDifCre;
        } else {
            TKWETable* j = DataModuleBDDCompta()->TableJOURNAL();
            if (!j->Locate(QStringLiteral("JNL_CODE"), Variant(FEcriture.JNL_CODE), {}))
                throw EGestion(QStringLiteral("Journal \"%1\" non trouvée !").arg(FEcriture.JNL_CODE));
            r = ControlerSommesEcriture(sommes, j->FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger());
        }
    }
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

// ---- Operations built with the loading, lines, analytics and synchronisation ----


// ---- Attachments and extra header information ----

// The items the direct builder writes at validation: the synchroniser writes them here.
void TGenererEcritureLocale::ValiderRepartTVA(int, TTypeTVAEncaissDecaiss) {}
void TGenererEcritureLocale::ValiderUrls() {}
void TGenererEcritureLocale::ValiderNotes() {}
void TGenererEcritureLocale::ValiderLiensGED() {}
void TGenererEcritureLocale::ValiderInfosEcriture() {}

void TGenererEcritureLocale::EcrireTexteLocal(TKWEMemTable& Table, const char* ChampCode, int Code, const char* Champ,
                                              const QString& Texte, bool SynchroSelvo)
{
    const bool trouve = Table.Locate(QString::fromLatin1(ChampCode), Variant(Code), {});
    if (SynchroSelvo) {
        const bool deLigne = &Table == &KbmMemTableLigneEcritureLocal;
        // A line's statement goes under its entry; the current entry's when the line has no row.
        const int ecrCode = !deLigne ? Code
                            : trouve ? Table.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger()
                                     : FEcriture.ECR_CODE;
        PreparerLienSelvo(deLigne, QString::fromLatin1(Champ), Texte, Code, ecrCode);
    }
    if (!trouve)
        return;
    Table.Edit();
    Table.FieldByName(QString::fromLatin1(Champ))->SetAsString(Texte);
    Table.Post();
}

void TGenererEcritureLocale::AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteLocal(KbmMemTableEcritureLocal, "ECR_CODE", Code, "ECR_URL", CodeURL, SynchroSelvo);
}
void TGenererEcritureLocale::AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteLocal(KbmMemTableLigneEcritureLocal, "LE_CODE", Code, "LE_URL", CodeURL, SynchroSelvo);
}
void TGenererEcritureLocale::AjouterNoteEcriture(const QString& CodeNote, int Code)
{
    EcrireTexteLocal(KbmMemTableEcritureLocal, "ECR_CODE", Code, "ECR_NOTE", CodeNote, false);
}
void TGenererEcritureLocale::AjouterNoteLigneEcriture(const QString& CodeNote, int Code)
{
    EcrireTexteLocal(KbmMemTableLigneEcritureLocal, "LE_CODE", Code, "LE_NOTE", CodeNote, false);
}
void TGenererEcritureLocale::AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteLocal(KbmMemTableEcritureLocal, "ECR_CODE", Code, "ECR_GED", CodeGED, SynchroSelvo);
}
void TGenererEcritureLocale::AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteLocal(KbmMemTableLigneEcritureLocal, "LE_CODE", Code, "LE_GED", CodeGED, SynchroSelvo);
}

void TGenererEcritureLocale::AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa,
                                                  uint16_t ASa, uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour,
                                                  uint16_t MoisDuJour, uint16_t JourDuJour, const QString& CollVal,
                                                  const QString& CollSai, const QString& CodeCollaborateurEnCours)
{
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(CodeECR), {}))
        return;
    // The three dates are encoded first: an invalid one raises before the row is touched.
    const TDateTime val = EncodeDate(AVa, MVa, JVa), sai = EncodeDate(ASa, MSa, JSa),
                    org = EncodeDate(AnneeDuJour, MoisDuJour, JourDuJour);
    t.Edit();
    t.FieldByName(QStringLiteral("ECR_COL_VAL"))->SetAsString(CollVal);
    t.FieldByName(QStringLiteral("ECR_COL_SAI"))->SetAsString(CollSai);
    t.FieldByName(QStringLiteral("ECR_NUM_FEC"))->SetAsInteger(NFec);
    t.FieldByName(QStringLiteral("ECR_DATE_VAL"))->SetAsDateTime(val);
    t.FieldByName(QStringLiteral("ECR_DATE_SAI"))->SetAsDateTime(sai);
    t.FieldByName(QStringLiteral("ECR_COL_ORG"))->SetAsString(CodeCollaborateurEnCours);
    t.FieldByName(QStringLiteral("ECR_DATE_ORG"))->SetAsDateTime(org);
    t.Post();
}
