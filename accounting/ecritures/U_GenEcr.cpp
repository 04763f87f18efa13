// The direct entry builder: construction, properties, the error handler, the controls, the
// header write with its period replay, the balance movements, validation and cancellation of
// what was stored, and the line queries.
#include "accounting/ecritures/U_GenEcr.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"

#include <algorithm>

namespace genecr_entete {

TKWETable& Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

}  // namespace genecr_entete

TGenererEcriture::TGenererEcriture() = default;

TGenererEcriture::~TGenererEcriture()
{
    // The movements already handed over are applied, then an entry left open is committed as its
    // writes were; the worker is joined after. A worker the caller lent may be gone already: it is
    // not waited for.
    if (FThreadBalanceCpt != FThreadBalanceCptPossede.get())
        FThreadBalanceCpt = nullptr;
    try {
        ValiderTransactionEcriture();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture non validée : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture non validée"));
    }
    FThreadBalanceCptPossede.reset();
    LE.clear();
}

void TGenererEcriture::OuvrirTransactionEcriture()
{
    // Movements handed to the balance worker would run in the transaction beside this thread's
    // statements: with the worker, the writes stay one by one.
    if (FTransactionEcriture || ExportIN() || FBalanceThreadSecondaire)
        return;
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // The file engines only: on a server the transaction would hold the shared connection that the
    // balance worker needs.
    const QString moteur = base && base->Moteur() ? base->Moteur()->NomMoteur() : QString();
    if (moteur != QLatin1String("Jet") && moteur != QLatin1String("SQLite"))
        return;
    // Movements handed to a worker before are applied first, outside the transaction.
    if (FThreadBalanceCpt)
        FThreadBalanceCpt->AttendreFin();
    auto t = std::make_unique<TTransactionBase>(*base);
    if (t->Proprietaire())
        FTransactionEcriture = std::move(t);
}

void TGenererEcriture::ValiderTransactionEcriture()
{
    if (!FTransactionEcriture)
        return;
    if (FThreadBalanceCpt)
        FThreadBalanceCpt->AttendreFin();
    const std::unique_ptr<TTransactionBase> t = std::move(FTransactionEcriture);
    t->Valider();
}

void TGenererEcriture::NonDisponible(const char* Operation)
{
    throw EGestion(QStringLiteral("%1 : opération non disponible dans le générateur d'écritures")
                       .arg(QString::fromLatin1(Operation)), true);
}

std::unique_lock<std::recursive_mutex> TGenererEcriture::VerrouDonnees()
{
    if (!FThreadBalanceCpt)
        return {};
    return std::unique_lock<std::recursive_mutex>(FThreadBalanceCpt->VerrouDonnees());
}

// ---- Properties ----

TEcriture TGenererEcriture::Ecriture() const { return FEcriture; }
TLigneEcriture TGenererEcriture::Lignes(int Index) const { return *LE.at(size_t(Index)); }
int TGenererEcriture::NbLignes() const { return FEcriture.ECR_ANNEE == 0 ? -1 : int(LE.size()); }
bool TGenererEcriture::ChargementPartiel() const { return FChargementPartiel; }
Currency TGenererEcriture::Solde() const
{
    Currency s;
    for (const auto& l : LE)
        s = s + l->LE_DEB_ORG - l->LE_CRE_ORG;
    return s;
}
Currency TGenererEcriture::SommeDebit() const
{
    Currency s;
    for (const auto& l : LE)
        s = s + l->LE_DEB_ORG;
    return s;
}
Currency TGenererEcriture::SommeCredit() const
{
    Currency s;
    for (const auto& l : LE)
        s = s + l->LE_CRE_ORG;
    return s;
}
TThreadBalanceCpt* TGenererEcriture::ThreadBalanceCpt() const { return FThreadBalanceCpt; }
void TGenererEcriture::SetThreadBalanceCpt(TThreadBalanceCpt* Value)
{
    if (Value == FThreadBalanceCpt)
        return;
    // A worker given by the caller stays the caller's; the one the builder made is ended.
    FThreadBalanceCpt = Value;
    if (FThreadBalanceCptPossede && FThreadBalanceCptPossede.get() != Value)
        FThreadBalanceCptPossede.reset();
}
TMethodeErreurEcriture TGenererEcriture::MethodeErreurEcriture() const { return FMethodeErreurEcriture; }
void TGenererEcriture::SetMethodeErreurEcriture(TMethodeErreurEcriture Value) { FMethodeErreurEcriture = std::move(Value); }
TSurChargerEcriture TGenererEcriture::SurChargerEcriture() const { return FSurChargerEcriture; }
void TGenererEcriture::SetSurChargerEcriture(TSurChargerEcriture Value) { FSurChargerEcriture = std::move(Value); }
void TGenererEcriture::SetGestionEcartConv(bool Value) { FGestionEcartConv = Value; }
bool TGenererEcriture::RazVisasRevCompte() const { return FRazVisasRevCompte; }
void TGenererEcriture::SetRazVisasRevCompte(bool Value) { FRazVisasRevCompte = Value; }
void TGenererEcriture::SetBalanceThreadSecondaire(bool Value) { FBalanceThreadSecondaire = Value; }
TLigneEcartConv TGenererEcriture::LigneEcartConv() const { return FLigneEcartConv; }
bool TGenererEcriture::MAJBalance() const { return FMAJBalance; }
void TGenererEcriture::SetMAJBalance(bool Value) { FMAJBalance = Value; }
bool TGenererEcriture::Controles() const { return FControles; }
void TGenererEcriture::SetControles(bool Value) { FControles = Value; }
bool TGenererEcriture::Analytique() const { return FAnalytique; }
void TGenererEcriture::SetAnalytique(bool Value) { FAnalytique = Value; }
void TGenererEcriture::SetFaireSynchronisation(bool Value) { FFaireSynchronisation = Value; }
void TGenererEcriture::SetAutoriserCreationCptSansFct(bool Value) { FAutoriserCreationCptSansFct = Value; }
TNotifyEvent TGenererEcriture::SurAvantValiderECRITURE() const { return FSurAvantValiderECRITURE; }
void TGenererEcriture::SetSurAvantValiderECRITURE(TNotifyEvent Value) { FSurAvantValiderECRITURE = std::move(Value); }
TNotifyEvent TGenererEcriture::SurAvantValiderLIGNE_ECRITURE() const { return FSurAvantValiderLIGNE_ECRITURE; }
void TGenererEcriture::SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value)
{
    FSurAvantValiderLIGNE_ECRITURE = std::move(Value);
}

// ---- Online existence ----

void TGenererEcriture::DeterminerEtatBrivola()
{
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    if (DossierPublieWeb(false)) {
        FEcriture.ECR_CODE_MYSQL = KWEBdd::RecupererValeurChampInteger(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                                                       QStringLiteral("ECRITURE"),
                                                                       QStringLiteral("ECR_CODE_MDB"),
                                                                       FEcriture.ECR_CODE, QStringLiteral("ECR_CODE"));
        if (FEcriture.ECR_CODE_MYSQL != 0)
            FEcrBrivolaExiste = true;
        else
            FEcrBrivolaSupprime = CorrectionWebEnAttente(FEcriture.ECR_CODE);
    }
    FInitBrivola = true;
}

bool TGenererEcriture::EcrBrivolaExiste()
{
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaExiste;
}

bool TGenererEcriture::EcrBrivolaSupprime()
{
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaSupprime;
}

bool TGenererEcriture::IgnorerSynchroMySQL() { return IgnorerSynchroEnLigne(EcrBrivolaSupprime(), EcrBrivolaExiste()); }

// ---- Errors and controls ----

void TGenererEcriture::MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture)
{
    AfficherErreurEcriture(ErreurEcriture);
}

void TGenererEcriture::TraiterErreurEcriture(TErreurEcriture& ErreurEcriture)
{
    if (FMethodeErreurEcriture)
        FMethodeErreurEcriture(ErreurEcriture);
    else
        MethodeErreurEcritureDefaut(ErreurEcriture);
}

TErreurEcriture TGenererEcriture::ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode)
{
    if (!FControles)
        return eeOk;
    const TErreurEcriture r = ControlerDateEcriture(J, M, A, JnlCode, true);
    if (r == eeSupN)
        AvertNp1 = true;
    return r;
}

TErreurEcriture TGenererEcriture::ControlerEcriture()
{
    if (!FControles)
        return eeOk;
    TErreurEcriture r = eeOk;
    if (LE.empty()) {
        r = eeEcritureVierge;
    } else {
        std::vector<const TLigneEcriture*> lignes;
        for (const auto& l : LE)
            lignes.push_back(l.get());
        const TSommesEcriture sommes = SommesEcriture(lignes);
        int nature = 0;
        if (sommes.Balance == Currency()) {
            TKWETable& j = genecr_entete::Ouverte(DataModuleBDDCompta()->TableJOURNAL());
            if (!j.Locate(QStringLiteral("JNL_CODE"), Variant(FEcriture.JNL_CODE), {}))
                throw EGestion(QStringLiteral("Journal \"%1\" non trouvée !").arg(FEcriture.JNL_CODE));
            nature = j.FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger();
        }
        r = ControlerSommesEcriture(sommes, nature);
    }
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

TErreurEcriture TGenererEcriture::ControlerLigne(const TLigneEcriture& Ligne)
{
    if (!FControles)
        return eeOk;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const Variant cpt(Ligne.CPT_CODE);
    TErreurEcriture r = eeOk;
    if (genecr_entete::Ouverte(dm->TableCOLLECTIF()).Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeColInterdit;
    else if (!genecr_entete::Ouverte(dm->TableCOMPTE()).Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeCptCodeNonTrouve;
    if (r == eeOk) {
        // The header has just given (or the loading recorded) the N+1 warning: a line in N+1 is
        // accepted silently.
        r = ControlerDate(Ligne.LE_JOUR, FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE, FEcriture.JNL_CODE);
        if (r == eeSupN)
            r = eeOk;
    }
    if (r == eeOk) {
        TKWETable& j = genecr_entete::Ouverte(dm->TableJOURNAL());
        if (!j.Locate(QStringLiteral("JNL_CODE"), Variant(FEcriture.JNL_CODE), {}))
            throw EGestion(QStringLiteral("Journal \"%1\" non trouvé !").arg(FEcriture.JNL_CODE));
        r = ControlerNatureJournalLigne(j.FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger(), Ligne.CPT_CODE,
                                        Ligne.LE_DEB_ORG, Ligne.LE_CRE_ORG);
    }
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

bool TGenererEcriture::AutoriserCreationCompte(const QString& Compte)
{
    const QChar c = CategorieCompte(Compte);
    QString code;
    if (c == QLatin1Char('C'))
        code = QStringLiteral("CCCC");
    else if (c == QLatin1Char('F'))
        code = QStringLiteral("CCCF");
    else if (c == QLatin1Char('G'))
        code = QStringLiteral("CCCG");
    else
        return true;
    return AccesFonction(CodeCollaborateurEnCours(), code, CodeDossierEnCours());
}

// ---- Header ----

TErreurEcriture TGenererEcriture::InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                               bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                               TEcrStatut EcrStatut, int EcrTypFacture, int)
{
    ValiderTransactionEcriture();
    LE.clear();
    FEcriture = TEcriture{};
    FTypeJournalLu = false;
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    FInitBrivola = false;
    FChargementPartiel = false;
    AvertNp1 = false;
    ListeCompteLigneAna.clear();
    TErreurEcriture r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
    if (r == eeInfDateDebEx || r == eeInfDateEdDef)
        r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee),
                          QString());
    if (r != eeOk)
        TraiterErreurEcriture(r);
    if (r != eeOk)
        return r;
    OuvrirTransactionEcriture();
    return EnregistrerEnTete(EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, false, EcrStatut,
                             !ExportIN(), EcrTypFacture);
}

TErreurEcriture TGenererEcriture::_InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                                int EcrTypFacture)
{
    return InitEcriture(EcrAnnee, EcrMois, EcrMon, JnlCode, false, QString(), QString(), TEcrStatut::tesDefaut,
                        EcrTypFacture, 0);
}

TErreurEcriture TGenererEcriture::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                                   const QString& EcrRef, int EcrTypeFacture)
{
    return ModifierEcriture(EcrAnnee, EcrMois, JnlCode, EcrExt, EcrRef, FEcriture.ECR_GED, EcrTypeFacture);
}

TErreurEcriture TGenererEcriture::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                                   const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture)
{
    return EnregistrerEnTete(EcrAnnee, EcrMois, FEcriture.ECR_MON, JnlCode, EcrExt, EcrRef, EcrGed, true,
                             TEcrStatut::tesDefaut, false, EcrTypeFacture);
}

void TGenererEcriture::PositionnerEcriture()
{
    TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableECRITURE());
    // Already on the entry: a search would only move to the same row, and the lines table, its
    // detail, would filter and index all its rows again (at each stored line).
    if (t.State() == dsBrowse && !t.IsEmpty()
        && t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == FEcriture.ECR_CODE)
        return;
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
        throw EGestion(QString::asprintf("Ecriture %d non trouvée !", FEcriture.ECR_CODE));
}

bool TGenererEcriture::PeriodeChangee(int AncAnnee, int AncMois, int Annee, int Mois) const
{
    if (AncAnnee == 0 || AncMois == 0 || Annee == 0 || Mois == 0)
        return AncAnnee != Annee || AncMois != Mois;
    const TDateTime ancienne = EncodeDate(AncAnnee, AncMois, 1), nouvelle = EncodeDate(Annee, Mois, 1);
    const TDateTime r = DateRevision(), f = DateFinExerciceEnCours();
    return (r >= ancienne) != (r >= nouvelle) || (f >= ancienne) != (f >= nouvelle);
}

TErreurEcriture TGenererEcriture::EnregistrerEnTete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                    const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                    const QString& EcrGed, bool ControlerBlocage,
                                                    TEcrStatut EcrStatut, bool Creation, int EcrTypFacture)
{
    auto verrou = VerrouDonnees();
    // 1. Lock of the journal, then the header's date.
    if (!ExportIN() && ControlerBlocage) {
        TErreurEcriture r = eeOk;
        const TDateTime dernier = EncodeDate(EcrAnnee, EcrMois, KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee));
        if (DateBlocageJournal(JnlCode) >= dernier) {
            r = eeJournalBloque;
        } else {
            r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
            if (r == eeInfDateDebEx || r == eeInfDateEdDef)
                r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois,
                                  uint16_t(EcrAnnee), QString());
        }
        if (r != eeOk)
            TraiterErreurEcriture(r);
        if (r != eeOk)
            return r;
    }
    bool changee = false;
    const bool publie = !ExportIN() && DossierPublieWeb(false);
    if (!ExportIN()) {
        TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableECRITURE());
        auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
        auto remplir = [&] {
            f("ECR_ANNEE")->SetAsInteger(EcrAnnee);
            f("ECR_MOIS")->SetAsInteger(EcrMois);
            f("ECR_MON")->SetAsString(QString(EcrMon));
            f("ECR_EXT")->SetAsBoolean(EcrExt);
            f("ECR_REF")->SetAsString(EcrRef);
            f("JNL_CODE")->SetAsString(JnlCode);
            f("ECR_GED")->SetAsString(EcrGed);
            f("ECR_COL_SAI")->SetAsString(CodeCollaborateurEnCours());
            f("ECR_DATE_SAI")->SetAsDateTime(Date());
            f("ECR_TYPE_FACT")->SetAsInteger(EcrTypFacture);
        };
        try {
            if (Creation) {
                // 2.
                KWEBdd::AjouterEnreg(t, -1);
                remplir();
                f("ECR_COL_ORG")->SetAsString(CodeCollaborateurEnCours());
                f("ECR_DATE_ORG")->SetAsDateTime(Date());
                f("ECR_STATUT")->SetAsInteger(int(EcrStatut));
                if (DataModuleBDDCommun()->ModeAccesClient())
                    f("ECR_BRIVOLA")->SetAsDateTime(Date());
                if (FSurAvantValiderECRITURE)
                    FSurAvantValiderECRITURE(this);
                t.Post();
                FEcriture.ECR_CODE = f("ECR_CODE")->AsInteger();
            } else {
                // 3.
                PositionnerEcriture();
                changee = PeriodeChangee(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, EcrAnnee, EcrMois);
                if (changee) {
                    MajBalanceLignes(-1);
                    PositionnerEcriture();
                }
                KWEBdd::EditerEnreg(t);
                JnlOrg = f("JNL_CODE")->AsString();
                remplir();
                if (FSurAvantValiderECRITURE)
                    FSurAvantValiderECRITURE(this);
                t.Post();
            }
        } catch (...) {
            if (t.State() != dsBrowse && t.State() != dsInactive)
                t.Cancel();
            throw;
        }
    }
    // 4.
    TEcriture e;
    e.ECR_CODE = ExportIN() ? KCodeExportIN : FEcriture.ECR_CODE;
    e.ECR_CODE_MYSQL = publie ? FEcriture.ECR_CODE_MYSQL : 0;
    e.ECR_ANNEE = uint16_t(EcrAnnee);
    e.ECR_MOIS = EcrMois;
    e.ECR_MON = EcrMon;
    e.ECR_EXT = EcrExt;
    e.ECR_REF = EcrRef;
    e.JNL_CODE = JnlCode;
    e.ECR_GED = EcrGed;
    e.ECR_STATUT = EcrStatut;
    e.ECR_BRIVOLA = Date();
    e.ECR_TYPE_FACT = EcrTypFacture;
    FEcriture = e;
    // 5. The online copy: the header's change, or the header inserted (a creation, or an entry
    // not deleted on the web).
    // The dossier holds the header: what the copy refuses is owed to it.
    if (publie) {
        try {
            if (!Creation && FInitBrivola && FEcrBrivolaExiste) {
                ModifierEcritureEnLigne();
            } else if (Creation || !EcrBrivolaSupprime()) {
                if (!Creation && EcrBrivolaExiste())
                    ModifierEcritureEnLigne();
                else {
                    FEcriture.ECR_CODE_MYSQL = InsererEcritureEnLigne();
                    FInitBrivola = true;
                    FEcrBrivolaExiste = true;
                    FEcrBrivolaSupprime = false;
                }
            }
        } catch (const std::exception& e) {
            NoterEcritureDueEnLigne(FEcriture.ECR_CODE, QString::fromUtf8(e.what()));
            throw;
        }
    }
    // 6.
    if (changee)
        MajBalanceLignes(1);
    return eeOk;
}

void TGenererEcriture::MajBalanceLignes(int Signe)
{
    TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableLIGNE_ECRITURE());
    const int nbJours = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const auto& l : LE) {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(l->LE_CODE), {})) {
            if (FMAJBalance)
                throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", l->LE_CODE));
            continue;
        }
        TField* jour = t.FieldByName(QStringLiteral("LE_JOUR"));
        if (jour->AsInteger() > nbJours) {
            KWEBdd::EditerEnreg(t);
            jour->SetAsInteger(nbJours);
            t.Post();
            l->LE_JOUR = uint8_t(nbJours);
        }
        const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, jour->AsInteger());
        const Currency deb = t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() * Signe;
        const Currency cre = t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency() * Signe;
        if (FMAJBalance)
            DataModuleBDDCompta()->MAJBalance(l->CPT_CODE, deb, cre, date, IgnorerSynchroMySQL(),
                                              FIgnorerRazVisasRevNp1, true, FRazVisasRevCompte);
        else
            DataModuleBDDCompta()->GererDerevision(l->CPT_CODE, deb, cre, date, FIgnorerRazVisasRevNp1);
    }
}

// ---- Balance ----

void TGenererEcriture::MouvementImmediat(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr)
{
    if (FMAJBalance)
        MajBalanceCompte(CptCode, Debit, Credit, DateEcr, IgnorerSynchroMySQL(), FIgnorerRazVisasRevNp1);
    else
        DataModuleBDDCompta()->GererDerevision(CptCode, Debit, Credit, DateEcr, FIgnorerRazVisasRevNp1);
}

void TGenererEcriture::MajBalanceCompte(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr,
                                        bool IgnorerSynchroMySQL, bool IgnorerRazVisasNp1)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // 1. (The worker asked for while an entry's transaction is open waits for the next entry.)
    if (!FBalanceThreadSecondaire || FTransactionEcriture) {
        dm->MAJBalance(CptCode, Debit, Credit, DateEcr, IgnorerSynchroMySQL, IgnorerRazVisasNp1, true,
                       FRazVisasRevCompte);
        return;
    }
    // 2.
    if (!FThreadBalanceCpt) {
        FThreadBalanceCptPossede = std::make_unique<TThreadBalanceCpt>();
        FThreadBalanceCpt = FThreadBalanceCptPossede.get();
    }
    // 3, 4. The account becomes active on this thread, while the worker leaves the tables alone.
    {
        std::lock_guard<std::recursive_mutex> d(FThreadBalanceCpt->VerrouDonnees());
        TKWETable& comptes = genecr_entete::Ouverte(dm->TableCOMPTE());
        if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), {}))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(CptCode));
        TField* actif = comptes.FieldByName(QStringLiteral("CPT_ACT"));
        if (actif->AsString() != QStringLiteral("O")) {
            KWEBdd::EditerEnreg(comptes);
            actif->SetAsString(QStringLiteral("O"));
            comptes.Post();
        }
    }
    // 5. What the worker needs of the module, read here: it applies the movement through a
    // connection of its own and touches none of the module's tables.
    TThreadBalanceCpt::TMouvement m = TThreadBalanceCpt::Mouvement(CptCode, Debit, Credit, DateEcr, IgnorerSynchroMySQL,
                                                                   IgnorerRazVisasNp1, FRazVisasRevCompte);
    {
        std::lock_guard<std::recursive_mutex> d(FThreadBalanceCpt->VerrouDonnees());
        m.Contexte = dm->ContexteMouvementBalance();
        m.Contexte.Cycles[CptCode] = dm->TrouverCycle(CptCode);
        m.FichierDossier = RepertoireDossierEnCours() + QStringLiteral("\\D_COMPTA.MDB");
        if ((Debit != Currency() || Credit != Currency())
            && (CptCode.startsWith(QLatin1Char('6')) || CptCode.startsWith(QLatin1Char('7'))
                || CptCode.startsWith(QLatin1Char('8')))) {
            CacheResultatExercice().ResultatAJour = false;
            dm->ResultatAJour = false;
        }
        dm->RafraichirTableauAccueil = true;
    }
    FThreadBalanceCpt->Resume(std::move(m));
}

// ---- Queries ----

bool TGenererEcriture::IndiceLigneExiste(int IndiceLigne) { return IndiceLigne >= 0 && IndiceLigne < NbLignes(); }

Currency TGenererEcriture::MontantLigne(int NumLigne)
{
    if (!IndiceLigneExiste(NumLigne))
        return Currency();
    const TLigneEcriture& l = *LE[size_t(NumLigne)];
    return l.LE_CRE_ORG != Currency() ? l.LE_CRE_ORG : l.LE_DEB_ORG;
}

int TGenererEcriture::NumLigneTVA()
{
    for (size_t i = 0; i < LE.size(); ++i)
        if (LE[i]->CPT_CODE.startsWith(QLatin1String("445")))
            return int(i);
    return -1;
}

int TGenererEcriture::NumLigneTiers()
{
    for (size_t i = 0; i < LE.size(); ++i) {
        const QChar c = CategorieCompte(LE[i]->CPT_CODE);
        if (c == QLatin1Char('C') || c == QLatin1Char('F'))
            return int(i);
    }
    return -1;
}

int TGenererEcriture::NumLigneRacineCpt(const QString& Racine, int Position)
{
    int vu = 0;
    const int voulu = std::max(Position, 1);
    for (size_t i = 0; i < LE.size(); ++i)
        if (LE[i]->CPT_CODE.startsWith(Racine) && ++vu == voulu)
            return int(i);
    return -1;
}

Currency TGenererEcriture::ObtenirSoldePivot()
{
    TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableLIGNE_ECRITURE());
    if (t.RecordCount() == 0)
        return Currency();
    return t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
}

bool TGenererEcriture::ControlerCompteSupervise(int EcrCode, bool AfficherMessage)
{
    return ::ControlerCompteSupervise(EcrCode, AfficherMessage);
}

// ---- Review visas ----

void TGenererEcriture::MajVisasRevCompte()
{
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& b = genecr_entete::Ouverte(dm->TableBALANCEBrute());
    auto f = [&b](const char* n) { return b.FieldByName(QString::fromLatin1(n)); };
    const TDateTime debutN = DateDebutExerciceEnCours(), finN = DateFinExerciceEnCours(), revision = DateRevision();
    // 2. The limit of the visas of N: the review date while a review of N is in progress.
    const bool revisionEnCours = !(revision < debutN || revision == finN) && revision <= finN;
    const TDateTime limite = revisionEnCours ? revision : finN;
    const int nbJours = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const auto& l : LE) {
        // 1.
        if (!b.Locate(QStringLiteral("CPT_CODE"), Variant(l->CPT_CODE), {}))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(l->CPT_CODE));
        if (f("BAL_REV")->AsString() == QStringLiteral("N") && f("COL_CODE_SUP")->AsString().trimmed().isEmpty()
            && f("BAL_REV_NP1")->AsString() == QStringLiteral("N")
            && f("COL_CODE_SUP_NP1")->AsString().trimmed().isEmpty())
            continue;
        const QString cycle = f("CYC_CODE")->AsString();
        const QChar classe = l->CPT_CODE.isEmpty() ? QChar() : l->CPT_CODE.at(0);
        const bool bilan = classe >= QLatin1Char('1') && classe <= QLatin1Char('5');
        const TDateTime date =
            EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, std::clamp(int(l->LE_JOUR), 1, nbJours));
        KWEBdd::EditerEnreg(b);
        try {
            // 3.
            if (date <= limite) {
                f("BAL_REV")->SetAsString(QStringLiteral("N"));
                f("COL_CODE_REV")->SetAsString(QString());
                f("COL_CODE_SUP")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, false);
            }
            // 4.
            if (revision > finN && date <= revision && !(date <= finN && !bilan)) {
                f("BAL_REV_NP1")->SetAsString(QStringLiteral("N"));
                f("COL_CODE_REV_NP1")->SetAsString(QString());
                f("COL_CODE_SUP_NP1")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, true);
            }
            // 6.
            b.Post();
        } catch (...) {
            if (b.State() != dsBrowse && b.State() != dsInactive)
                b.Cancel();
            throw;
        }
        // 5. An expense or revenue of N moves the result of N+1's opening (accounts 12).
        if (revision > finN && date <= finN && (classe == QLatin1Char('6') || classe == QLatin1Char('7'))) {
            KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                                QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                               "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                          QStringLiteral("SELECT DISTINCT CYC_CODE FROM BALANCE WHERE CPT_CODE LIKE \"12*\""));
            for (; !q->Eof(); q->Next())
                dm->DevaliderDesurvaliderCycle(q->Fields()[0]->AsString(), true);
            b.Refresh();
        }
    }
}
