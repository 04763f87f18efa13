// The shared base of the entry builders: properties, the online state of the entry, the controls
// and the line queries.
#include "accounting/ecritures/U_GenererEcritureBase.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"

#include <QRandomGenerator>
#include <algorithm>

namespace genecr_base {

// The pointer is dereferenced at once, so T must exist. Returning a reference lets callers chain a
// Locate or a field read on a table that is opened on first use.
TKWETable& Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

// The journal's nature (JNL_NATURE); EGestion with Message for an unknown journal.
int NatureJournal(const QString& JnlCode, const char* Message)
{
    // This is the data module's own table: the Locate below moves its current row, so a caller
    // must not count on an earlier position in TableJOURNAL.
    TKWETable& j = Ouverte(DataModuleBDDCompta()->TableJOURNAL());
    if (!j.Locate(QStringLiteral("JNL_CODE"), Variant(JnlCode), {}))
        throw EGestion(QString::fromUtf8(Message).arg(JnlCode));
    return j.FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger();
}

}  // namespace genecr_base

// Gives the balance movements that turn the old state of a line into the new one. With the same
// account and period, a debit going from 100 to 120 gives one movement of +20. If the account
// changes too, it gives -100 on the old account and +120 on the new one.
std::vector<TMouvementLigne> MouvementsLigneReecrite(const TEtatLigneBalance& Ancienne,
                                                     const TEtatLigneBalance& Nouvelle, TDateTime DateRevision,
                                                     TDateTime FinExercice)
{
    // A date equal to a limit counts as before it. With a year end of 31 December, moving a line
    // from 31 December to 1 January changes side, while moving it from 30 to 31 December does not,
    // unless the revision date lies between them.
    const bool memeCote = (Ancienne.Date <= DateRevision) == (Nouvelle.Date <= DateRevision)
                          && (Ancienne.Date <= FinExercice) == (Nouvelle.Date <= FinExercice);
    // A net difference would be wrong here, as the two amounts belong to different accounts or
    // periods: the old amounts are taken back at the old date and the new ones set at the new
    // date.
    if (Ancienne.CPT_CODE != Nouvelle.CPT_CODE || !memeCote)
        return {{Ancienne.CPT_CODE, Currency() - Ancienne.DebPiv, Currency() - Ancienne.CrePiv, Ancienne.Date},
                {Nouvelle.CPT_CODE, Nouvelle.DebPiv, Nouvelle.CrePiv, Nouvelle.Date}};
    if (Nouvelle.DebPiv != Ancienne.DebPiv || Nouvelle.CrePiv != Ancienne.CrePiv)
        return {{Nouvelle.CPT_CODE, Nouvelle.DebPiv - Ancienne.DebPiv, Nouvelle.CrePiv - Ancienne.CrePiv,
                 Nouvelle.Date}};
    // A date moved without crossing either limit, with account and amounts unchanged, needs no
    // movement.
    return {};
}

// The names are collected by walking the columns with a blank line and zero amounts. Only the
// names are kept, so those dummy values never leave this method.
QStringList ColonnesLigneEnLigne(bool AvecQte2, bool AvecDateLettrage)
{
    QStringList noms;
    ParcourirColonnesLigneEnLigne(TLigneEcriture{}, Currency(), Currency(), AvecQte2, AvecDateLettrage,
                                  [&noms](const char* Nom, const auto&) { noms.append(QString::fromLatin1(Nom)); });
    return noms;
}

TGenererEcritureBase::TGenererEcritureBase(bool FaireSynchronisationDefaut)
    : FFaireSynchronisation(FaireSynchronisationDefaut)
{
}

TGenererEcritureBase::~TGenererEcritureBase() = default;

// ---- Properties ----

TEcriture TGenererEcritureBase::Ecriture() const { return FEcriture; }
// Hands out a copy, so changing it does not touch the entry. An index out of range throws, a
// negative one included, since the cast turns it into a huge value.
TLigneEcriture TGenererEcritureBase::Lignes(int Index) const { return *ListeLigneEcr.at(size_t(Index)); }
// -1 means no entry is open (year 0), as opposed to 0 for an open entry without lines.
// IndiceLigneExiste relies on this, and both values make it refuse every index.
int TGenererEcritureBase::NbLignes() const { return FEcriture.ECR_ANNEE == 0 ? -1 : int(ListeLigneEcr.size()); }
bool TGenererEcritureBase::ChargementPartiel() const { return FChargementPartiel; }
// Debits minus credits on the LE_DEB_ORG and LE_CRE_ORG amounts: a debit of 120 against credits of
// 100 and 20 gives zero, and a positive result means too much debit.
Currency TGenererEcritureBase::Solde() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_DEB_ORG - l->LE_CRE_ORG;
    return s;
}
Currency TGenererEcritureBase::SommeDebit() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_DEB_ORG;
    return s;
}
Currency TGenererEcritureBase::SommeCredit() const
{
    Currency s;
    for (const auto& l : ListeLigneEcr)
        s = s + l->LE_CRE_ORG;
    return s;
}
TThreadBalanceCpt* TGenererEcritureBase::ThreadBalanceCpt() const { return FThreadBalanceCpt; }
void TGenererEcritureBase::SetThreadBalanceCpt(TThreadBalanceCpt* Value) { FThreadBalanceCpt = Value; }
TMethodeErreurEcriture TGenererEcritureBase::MethodeErreurEcriture() const { return FMethodeErreurEcriture; }
void TGenererEcritureBase::SetMethodeErreurEcriture(TMethodeErreurEcriture Value)
{
    FMethodeErreurEcriture = std::move(Value);
}
TSurChargerEcriture TGenererEcritureBase::SurChargerEcriture() const { return FSurChargerEcriture; }
void TGenererEcritureBase::SetSurChargerEcriture(TSurChargerEcriture Value) { FSurChargerEcriture = std::move(Value); }
void TGenererEcritureBase::SetGestionEcartConv(bool Value) { FGestionEcartConv = Value; }
bool TGenererEcritureBase::RazVisasRevCompte() const { return FRazVisasRevCompte; }
void TGenererEcritureBase::SetRazVisasRevCompte(bool Value) { FRazVisasRevCompte = Value; }
void TGenererEcritureBase::SetBalanceThreadSecondaire(bool Value) { FBalanceThreadSecondaire = Value; }
TLigneEcartConv TGenererEcritureBase::LigneEcartConv() const { return FLigneEcartConv; }
bool TGenererEcritureBase::MAJBalance() const { return FMAJBalance; }
void TGenererEcritureBase::SetMAJBalance(bool Value) { FMAJBalance = Value; }
bool TGenererEcritureBase::Controles() const { return FControles; }
void TGenererEcritureBase::SetControles(bool Value) { FControles = Value; }
bool TGenererEcritureBase::Analytique() const { return FAnalytique; }
void TGenererEcritureBase::SetAnalytique(bool Value) { FAnalytique = Value; }
void TGenererEcritureBase::SetFaireSynchronisation(bool Value) { FFaireSynchronisation = Value; }
void TGenererEcritureBase::SetAutoriserCreationCptSansFct(bool Value) { FAutoriserCreationCptSansFct = Value; }
TNotifyEvent TGenererEcritureBase::SurAvantValiderECRITURE() const { return FSurAvantValiderECRITURE; }
void TGenererEcritureBase::SetSurAvantValiderECRITURE(TNotifyEvent Value)
{
    FSurAvantValiderECRITURE = std::move(Value);
}
TNotifyEvent TGenererEcritureBase::SurAvantValiderLIGNE_ECRITURE() const { return FSurAvantValiderLIGNE_ECRITURE; }
void TGenererEcritureBase::SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value)
{
    FSurAvantValiderLIGNE_ECRITURE = std::move(Value);
}

// ---- Online existence ----

void TGenererEcritureBase::DeterminerEtatBrivola()
{
    // Both flags are cleared first because a dossier that is not published skips the lookup and
    // must answer false to both questions.
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    if (DossierPublieWeb(false)) {
        FEcriture.ECR_CODE_MYSQL = KWEBdd::RecupererValeurChampInteger(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                                                       QStringLiteral("ECRITURE"),
                                                                       QStringLiteral("ECR_CODE_MDB"),
                                                                       FEcriture.ECR_CODE, QStringLiteral("ECR_CODE"));
        // A code of 0 is read as no row on the online copy. Only then is a pending correction
        // looked for, so the two flags are never true together.
        if (FEcriture.ECR_CODE_MYSQL != 0)
            FEcrBrivolaExiste = true;
        else
            FEcrBrivolaSupprime = CorrectionWebEnAttente(FEcriture.ECR_CODE);
    }
    // Set last: if the online lookup throws, the state stays undetermined and the next question
    // asks again instead of trusting half-set flags.
    FInitBrivola = true;
}

bool TGenererEcritureBase::EcrBrivolaExiste()
{
    // The lookup runs at the first question and answers for both flags, so later calls cost no
    // query while FInitBrivola stays true.
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaExiste;
}

bool TGenererEcritureBase::EcrBrivolaSupprime()
{
    if (!FInitBrivola)
        DeterminerEtatBrivola();
    return FEcrBrivolaSupprime;
}

bool TGenererEcritureBase::IgnorerSynchroMySQL()
{
    return IgnorerSynchroEnLigne(EcrBrivolaSupprime(), EcrBrivolaExiste());
}

// ---- Errors and controls ----

void TGenererEcritureBase::MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture)
{
    AfficherErreurEcriture(ErreurEcriture);
}

// The code comes in by reference, and ControlerEcriture and ControlerLigne return it after this
// call: a change made to it here becomes their result, and eeOk would let the entry or line
// through.
void TGenererEcritureBase::TraiterErreurEcriture(TErreurEcriture& ErreurEcriture)
{
    if (FMethodeErreurEcriture)
        FMethodeErreurEcriture(ErreurEcriture);
    else
        MethodeErreurEcritureDefaut(ErreurEcriture);
}

TErreurEcriture TGenererEcritureBase::ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode)
{
    if (!FControles)
        return eeOk;
    // The journal's blocking date is passed as a function, so it is read only if the date control
    // asks for it.
    const TErreurEcriture r = ControlerDateEcriture(J, M, A, JnlCode, true, [this](const QString& Journal) {
        // One journal is remembered at a time: checking many lines of the same entry reads the
        // date once, while a change of journal reads it again.
        if (!FBlocageLu.Lue || FBlocageLu.Journal != Journal) {
            FBlocageLu.Date = DateBlocageJournal(Journal);
            FBlocageLu.Journal = Journal;
            FBlocageLu.Lue = true;
        }
        return FBlocageLu.Date;
    });
    // Remembers that the warning was raised, so that ControlerLigne can tell a first warning from
    // a repeated one.
    if (r == eeSupN)
        AvertNp1 = true;
    return r;
}

TErreurEcriture TGenererEcritureBase::ControlerEcriture()
{
    // With the controls off even an entry without lines gets eeOk here, and no handler is called.
    if (!FControles)
        return eeOk;
    TErreurEcriture r = eeOk;
    if (ListeLigneEcr.empty()) {
        r = eeEcritureVierge;
    } else {
        std::vector<const TLigneEcriture*> lignes;
        for (const auto& l : ListeLigneEcr)
            lignes.push_back(l.get());
        const TSommesEcriture sommes = SommesEcriture(lignes);
        // The journal is read only for a balanced entry.
        const int nature = sommes.Balance == Currency()
                               ? genecr_base::NatureJournal(FEcriture.JNL_CODE, "Journal \"%1\" non trouvée !")
                               : 0;
        r = ControlerSommesEcriture(sommes, nature);
    }
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

// The checks run in order: collective account, existing account, date, then journal nature. Each
// later one runs only while the result is eeOk, so the handler is called at most once by this
// method, for the first error met.
TErreurEcriture TGenererEcritureBase::ControlerLigne(const TLigneEcriture& Ligne)
{
    if (!FControles)
        return eeOk;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const Variant cpt(Ligne.CPT_CODE);
    TErreurEcriture r = eeOk;
    // Tested before the account table, so a code present in both tables is refused as collective.
    if (genecr_base::Ouverte(dm->TableCOLLECTIF()).Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeColInterdit;
    else if (!genecr_base::Ouverte(dm->TableCOMPTE()).Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeCptCodeNonTrouve;
    if (r == eeOk) {
        // Must be read before ControlerDate, which may itself set AvertNp1. Read afterwards, the
        // first warning would look like one already given.
        const bool dejaAverti = AvertNp1;
        r = ControlerDate(Ligne.LE_JOUR, FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE, FEcriture.JNL_CODE);
        if (r == eeSupN && IgnorerAvertissementNp1Ligne(dejaAverti))
            r = eeOk;
    }
    if (r == eeOk)
        r = ControlerNatureJournalLigne(genecr_base::NatureJournal(FEcriture.JNL_CODE, "Journal \"%1\" non trouvé !"),
                                        Ligne.CPT_CODE, Ligne.LE_DEB_ORG, Ligne.LE_CRE_ORG);
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

// Refuses by exception and does not look at FControles, so these rules hold even when the controls
// are switched off.
void TGenererEcritureBase::ControlerSaisieLigne(const TLigneEcriture& Ligne)
{
    const int a = FEcriture.ECR_ANNEE, m = FEcriture.ECR_MOIS, j = Ligne.LE_JOUR;
    // Comes before EncodeDate, which throws its own error on an impossible date such as 31/04.
    // Here the user gets the message with the date in it.
    if (!KWEDateHeure::VerifDate(a, m, j))
        throw EGestion(QString::asprintf("Date incorrecte (%.2d/%.2d/%.2d) !", j, m, a));
    const TDateTime date = EncodeDate(a, m, j);
    if (date < DateDebutExerciceEnCours())
        throw EGestion(QStringLiteral("La date d'une écriture ne peut être inférieure à l'exercice en cours !"));
    const bool deb = Ligne.LE_DEB_ORG != Currency(), cre = Ligne.LE_CRE_ORG != Currency();
    // A line with no amount passes only under FSaisieMasque, but one with both a debit and a
    // credit is refused in either case.
    if (!FSaisieMasque && !deb && !cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne sans débit ni crédit !"));
    if (deb && cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne avec débit et crédit !"));
    if (!ListeLigneEcr.empty() && RefuserEcritureAChevalNNp1()) {
        const TDateTime fin = DateFinExerciceEnCours();
        // Both dates lie in the entry's month, so they can fall on different sides only when the
        // year ends inside it. With an end on the 15th, a first line on the 10th refuses a new
        // line on the 20th.
        const TDateTime premiere = DateLigneCoupee(ListeLigneEcr.front()->LE_JOUR);
        if ((premiere > fin) != (date > fin))
            throw EGestion(QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
    }
}

bool TGenererEcritureBase::AutoriserCreationCompte(const QString& Compte)
{
    // Any category other than C or F falls under CCCG, so an account creation is always tested
    // against one of the three rights.
    const QChar c = CategorieCompte(Compte);
    const QString code = c == QLatin1Char('C')   ? QStringLiteral("CCCC")
                         : c == QLatin1Char('F') ? QStringLiteral("CCCF")
                                                 : QStringLiteral("CCCG");
    return AccesFonction(CodeCollaborateurEnCours(), code, CodeDossierEnCours());
}

Currency TGenererEcritureBase::Arrondi(Currency C) { return KWEFormater::ArrondiMonnetaire(C.ToDouble()); }

// A day past the end of the month is brought back to its last day: 31 in April gives 30 April,
// where EncodeDate alone would throw.
TDateTime TGenererEcritureBase::DateLigneCoupee(int Jour) const
{
    return EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS,
                      std::min(Jour, KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE)));
}

bool TGenererEcritureBase::PeriodeDeplacee(int AncAnnee, int AncMois, int Annee, int Mois)
{
    // A zero year or month cannot be made into a date, so any difference counts as a move: from
    // 0/0 to 2024/3 gives true, from 0/0 to 0/0 gives false.
    if (AncAnnee == 0 || AncMois == 0 || Annee == 0 || Mois == 0)
        return AncAnnee != Annee || AncMois != Mois;
    // The first of the month stands for the whole entry. With a revision date of 31 March, going
    // from February to March gives false and from March to April gives true.
    const TDateTime ancienne = EncodeDate(AncAnnee, AncMois, 1), nouvelle = EncodeDate(Annee, Mois, 1);
    const TDateTime revision = DateRevision(), fin = DateFinExerciceEnCours();
    return (ancienne <= revision) != (nouvelle <= revision) || (ancienne <= fin) != (nouvelle <= fin);
}

// ---- Balance movements ----

TMouvementBalance TGenererEcritureBase::MouvementLigne(const QString& CptCode, Currency Debit, Currency Credit,
                                                       TDateTime Date)
{
    // The amounts keep the sign they are given, so taking a line back means passing negated ones.
    // IgnorerSynchroMySQL may query the online copy on the first call.
    return {.CptCode = CptCode, .Debit = Debit, .Credit = Credit, .DateEcr = Date,
            .IgnorerSynchroMySQL = IgnorerSynchroMySQL(), .IgnorerRazVisasNp1 = FIgnorerRazVisasRevNp1,
            .ActiverCompte = true, .RazVisasRevCompte = RazVisasMouvementsLignes()};
}

void TGenererEcritureBase::AppliquerMouvement(const TMouvementBalance& Mouvement)
{
    // Switching the balance update off does not drop the movement: it still goes to
    // GererDerevision.
    if (FMAJBalance)
        DataModuleBDDCompta()->MAJBalance(Mouvement);
    else
        DataModuleBDDCompta()->GererDerevision(Mouvement);
}

// Replays each stored line on the balance, multiplied by Signe: a debit of 100 gives -100 with -1,
// which takes it back, and +100 with 1, which puts it in.
void TGenererEcritureBase::MajBalanceLignes(int Signe)
{
    TDataSet& t = TableLignesStockees();
    const int nbJours = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const auto& l : ListeLigneEcr) {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(l->LE_CODE), {})) {
            // A line missing from the table would leave the balance wrong, so it stops everything
            // when balances are kept. Otherwise it is skipped.
            if (FMAJBalance)
                throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", l->LE_CODE));
            continue;
        }
        TField* jour = t.FieldByName(QStringLiteral("LE_JOUR"));
        // Happens when the entry's month is shorter than the line's day, as with 31 in April. The
        // day is corrected in both the table and the cached line so they agree, and before
        // EncodeDate, which would refuse it.
        if (jour->AsInteger() > nbJours) {
            KWEBdd::EditerEnreg(t);
            jour->SetAsInteger(nbJours);
            t.Post();
            l->LE_JOUR = uint8_t(nbJours);
        }
        // The amounts come from the stored row, while the account below comes from the cached
        // line.
        const Currency deb = t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() * Signe;
        const Currency cre = t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency() * Signe;
        MouvementerLigneRejouee(
            MouvementLigne(l->CPT_CODE, deb, cre, EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, jour->AsInteger())));
    }
}

// ---- Line queries ----

bool TGenererEcritureBase::IndiceLigneExiste(int IndiceLigne) { return IndiceLigne >= 0 && IndiceLigne < NbLignes(); }

Currency TGenererEcritureBase::MontantLigne(int NumLigne)
{
    if (!IndiceLigneExiste(NumLigne))
        return Currency();
    const TLigneEcriture& l = *ListeLigneEcr[size_t(NumLigne)];
    // The credit wins when it is not zero, otherwise the debit is returned. The result does not
    // tell the side, and zero is also the answer for an index that does not exist.
    return l.LE_CRE_ORG != Currency() ? l.LE_CRE_ORG : l.LE_DEB_ORG;
}

int TGenererEcritureBase::NumLigneTVA()
{
    // Stops at the first match: with accounts 601, 44566 and 401 the result is 1. -1 means no line
    // starts with 445.
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (ListeLigneEcr[i]->CPT_CODE.startsWith(QLatin1String("445")))
            return int(i);
    return -1;
}

int TGenererEcritureBase::NumLigneTiers()
{
    // Only the first such line is reported, in the order of the cached list, and -1 when there is
    // none.
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (EstCompteTiers(ListeLigneEcr[i]->CPT_CODE))
            return int(i);
    return -1;
}

int TGenererEcritureBase::NumLigneRacineCpt(const QString& Racine, int Position)
{
    int vu = 0;
    // Position counts from 1, and anything lower is treated as 1.
    const int voulu = std::max(Position, 1);
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (ListeLigneEcr[i]->CPT_CODE.startsWith(Racine) && ++vu == voulu)
            return int(i);
    return -1;
}

// ---- Threads' connections ----

std::unique_ptr<TKWEDataBase> TGenererEcritureBase::CreerBaseDeFil(const QString& Prefixe,
                                                                  const std::function<void(TKWEDataBase&)>& Liaison)
{
    static const QString caracteres =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QString nom = Prefixe;
    // Ten random characters keep apart the names of connections that share a prefix, since several
    // may exist at once in different threads.
    for (int i = 0; i < 10; ++i)
        nom += caracteres.at(int(QRandomGenerator::system()->bounded(quint32(caracteres.size()))));
    auto base = std::make_unique<TKWEDataBase>();
    base->SetName(nom);
    base->SetDatabaseName(nom);
    // Settings are applied before the base is handed over. If this throws, the base is freed and
    // the exception reaches the caller, which ClassementEcriture logs. The method does not open
    // the connection itself, and the caller becomes its owner.
    Liaison(*base);
    return base;
}
