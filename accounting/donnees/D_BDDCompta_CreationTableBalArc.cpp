/*
 * Computes debit and credit totals per account for a list of periods, held in an in-memory table
 * and, when a table name is given, copied to a work table in the temporary database. The caller
 * sets options, account ranges and periods, then runs Executer, which leads to Calculer. For each
 * period, OuvrirSource leaves one open query in the shared FQuery, and RemplirTableMemoire folds
 * its rows into the table through AjouterMontants, then releases the query. Keys starting with "0"
 * mark detail or cumulative lines, which bypass the account ranges and stay out of the balancing
 * total. ExtraireTableMemBalArc hands over the result afterwards.
 */
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_KWEFormater.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/U_KWELangue.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QListWidget>
#include <QRegularExpression>

namespace {

// An SQL IN list of first characters of account codes. OuvertureSimulee carries the amounts of the
// current year forward for the accounts it matches, and for no others.
const QString KBilan = QStringLiteral("(\"1\", \"2\", \"3\", \"4\", \"5\", \"C\", \"F\")");

struct TJMA {
    int Jour = 0, Mois = 0, Annee = 0;
};
TJMA Decoder(TDateTime D)
{
    TJMA r;
    DecodeDate(D, r.Annee, r.Mois, r.Jour);
    return r;
}

// "DATESERIAL(y, m, d)" of a date, or of its month's first day.
QString DateSerial(TDateTime D, bool PremierDuMois = false)
{
    const TJMA j = Decoder(D);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(j.Annee).arg(j.Mois).arg(PremierDuMois ? 1 : j.Jour);
}

// A column of a source query: the engines name a qualified column ("LIGNE_ECRITURE.CPT_CODE")
// by its column alone, with its table, or with a number after ":" when the joined tables share
// the column's name.
TField* Champ(TKWEQuery& Q, const QString& Nom)
{
    // The exact name is tried first, so that an alias such as DEBIT cannot be beaten by a
    // qualified column. The scan then accepts "COMPTE.CPT_CODE" or "CPT_CODE:1" for "CPT_CODE",
    // without regard to case, and the first match wins.
    if (TField* f = Q.FindField(Nom))
        return f;
    for (int i = 0; i < Q.Fields().Count(); ++i)
        if (const QString& n = Q.Fields()[i]->FieldName();
            n.endsWith(QLatin1Char('.') + Nom, Qt::CaseInsensitive) || n.startsWith(Nom + QLatin1Char(':'), Qt::CaseInsensitive))
            return Q.Fields()[i];
    return Q.FieldByName(Nom);
}

// A zero date means "not set": a period whose start is zero ends the list of periods.
bool EstNulle(TDateTime D) { return D == TDateTime(0); }

// The wildcard test of the comparison criterion of a filter value.
bool AJoker(const QString& Valeur)
{
    for (const QChar c : {QLatin1Char('*'), QLatin1Char('?'), QLatin1Char('['), QLatin1Char(']')})
        if (Valeur.contains(c))
            return true;
    return false;
}

}   // namespace

// Starts in fixed mode with five empty periods; SetPeriodesDyn switches to a table of another
// width.
TCreationTableBalArc::TCreationTableBalArc()
    : FPeriodes(5), FTableMemBalArc(std::make_unique<TTableMemBalArc>()), FAttente(std::make_unique<TAttente>())
{
    FAttente->SetTexte(QStringLiteral("Calcul de la balance en fonction des périodes..."));
    // The handler keeps the address of this object, so the object must stay where it is for as
    // long as the waiting form may run it.
    FAttente->SurTraitement = [this](QObject*) { Calculer(); };
    // The conversion-gap accounts of the common settings, at the dossier's account length.
    if (DataModuleBDDComptaExiste()) {
        // The gap accounts stay empty when the settings table is closed or lacks the field. They
        // are read once, here, so a later change of the settings does not reach an existing
        // object.
        TKWETable* t = DataModuleBDDCompta()->TablePARAMETRAGE();
        if (t && t->Active()) {
            if (TField* f = t->FindField(QStringLiteral("PAR_CPT_EURO_DEB")))
                CptEcartDeb = CompleterCompteZeros(f->AsString());
            if (TField* f = t->FindField(QStringLiteral("PAR_CPT_EURO_CRE")))
                CptEcartCre = CompleterCompteZeros(f->AsString());
        }
    }
}

TCreationTableBalArc::~TCreationTableBalArc() = default;

// Takes a fresh copy of the ranges, then narrows that copy for analytical work. The flag lets this
// setter and SetNiveauAnalytique come in either order: whichever comes second finds both values
// present and applies the restriction.
void TCreationTableBalArc::SetFourchettes(const TFourchettes& Valeur)
{
    FFourchettes = Valeur;
    FFourchettesDonnees = true;
    AppliquerRestrictionAnalytique();
}

// Fixed-size view of the period list: slots beyond the list come back as empty periods, and
// periods beyond the array are left out.
TPeriodes TCreationTableBalArc::Periodes() const
{
    TPeriodes p{};
    for (size_t i = 0; i < p.size() && i < FPeriodes.size(); ++i)
        p[i] = FPeriodes[i];
    return p;
}

void TCreationTableBalArc::SetPeriodes(const TPeriodes& Valeur)
{
    if (FPeriodes.size() < 5)
        FPeriodes.resize(5);
    for (size_t i = 0; i < Valeur.size(); ++i)
        FPeriodes[i] = Valeur[i];
    // Counts the leading periods that have a start date, so a gap ends the count. With periods 0,
    // 1 and 3 set and period 2 empty, FMaxPeriodes is 2, just as Calculer stops at period 2.
    FMaxPeriodes = 0;
    while (FMaxPeriodes < 5 && FPeriodes[size_t(FMaxPeriodes)].Deb > TDateTime(0))
        ++FMaxPeriodes;
}

// Replaces the period list and, with it, the in-memory table, whose width is fixed at
// construction. Results already calculated are lost unless they were extracted before this call.
void TCreationTableBalArc::SetPeriodesDyn(const TPeriodesDyn& Valeur)
{
    FPeriodes = Valeur;
    FMaxPeriodes = 0;
    while (FMaxPeriodes < int(FPeriodes.size()) && FPeriodes[size_t(FMaxPeriodes)].Deb > TDateTime(0))
        ++FMaxPeriodes;
    FTableMemBalArc = std::make_unique<TTableMemBalArc>(int(FPeriodes.size()));
}

// Levels come as one string separated by ";", at most three of them being used. The restriction
// edits the ranges in place, so returning to the wider ranges takes a new call to SetFourchettes.
void TCreationTableBalArc::SetNiveauAnalytique(const QString& Valeur)
{
    FNiveauAnalytique = Valeur;
    AppliquerRestrictionAnalytique();
}

// Passes ownership of the filled table to the caller and puts an empty one of the same mode and
// width in its place. Calculer dereferences the member without a test, so it must not be left null
// for a second run.
std::unique_ptr<TTableMemBalArc> TCreationTableBalArc::ExtraireTableMemBalArc()
{
    auto t = std::move(FTableMemBalArc);
    FTableMemBalArc = t->Dynamique() ? std::make_unique<TTableMemBalArc>(t->LongueurPeriodeSiDyn())
                                     : std::make_unique<TTableMemBalArc>();
    return t;
}

// With GestionSansAttente the calculation runs directly; otherwise it goes through the waiting
// form and the handler set in the constructor.
void TCreationTableBalArc::Executer()
{
    if (GestionSansAttente)
        Calculer();
    else
        FAttente->Executer();
}

void TCreationTableBalArc::Calculer()
{
    // Amounts are added to what the table already holds, so a second run without this clearing
    // would double them.
    FTableMemBalArc->ToutSupprimer();
    // Bounded by the list and by the width of the table, so that no amount is written outside its
    // columns: seven periods with a fixed table give 5.
    const int nb = FTableMemBalArc->Dynamique() ? std::min<int>(int(FPeriodes.size()), FTableMemBalArc->LongueurPeriodeSiDyn())
                                                : std::min<int>(int(FPeriodes.size()), 5);
    for (int i = 0; i < nb; ++i) {
        const TPeriode& p = FPeriodes[size_t(i)];
        if (EstNulle(p.Deb))
            break;
        // The type decides both where the rows come from and, for type 6, whether a result line is
        // added after them, so the same value goes to both calls.
        const int type = TypePeriode(p);
        OuvrirSource(i, type);
        RemplirTableMemoire(i, type);
    }
    // Without a name the result stays in memory only.
    if (!NomTable.isEmpty())
        EcrireTable();
}

// ---- Sources ----

bool TCreationTableBalArc::ArchivesUtilisables() const
{
    // The archive holds whole months, hence the month-end test. It reads the end of the first
    // period, so the answer is the same for each period of a run. The emptiness test must come
    // before FPeriodes[0] is read.
    return !IgnorerBalanceArchiveeSurN && !DataModuleBDDCompta()->NePasUtiliserBalanceArchiveeN && !EstMacroEnCours()
           && !FPeriodes.empty() && EstFinDeMois(FPeriodes[0].Fin);
}

// Chooses the source of period i and leaves its query open in FQuery. Budget mode wins over
// analytical mode, which wins over the type of the period. Where a first choice proves empty or is
// declined, the next method simply opens its own query over it.
void TCreationTableBalArc::OuvrirSource(int i, int TypeP)
{
    const TPeriode& p = FPeriodes[size_t(i)];
    if (Budgetaire) {
        Budget(p);
        return;
    }
    if (Analytique()) {
        if (TypeP == 1) {
            if (!(ArchivesUtilisables() && ArchiveAvecQuestion(p, true)))
                LignesAnalytiques(p);
        } else if (TypeP == 3 || TypeP == 4) {
            // The archive is tried first; the detailed history is summed only when the archive has
            // no row for the closing month and the chosen levels.
            ArchiveAnalytique(p);
            if (FQuery->Eof())
                HistoriqueAnalytique(p);
        } else {
            LignesAnalytiques(p);
        }
        return;
    }
    switch (TypeP) {
    case 1:
        // ArchiveAvecQuestion may already have opened the archive when it returns false; Ecritures
        // then replaces that query.
        if (!(ArchivesUtilisables() && ArchiveAvecQuestion(p, false)))
            Ecritures(p, false);
        break;
    case 3:
        // Type 3 turns to the history when the archive is empty, while type 4 accepts an empty
        // result. Both turn to it when the period does not end on the last day of a month.
        Archive(p, true);
        break;
    case 4:
        Archive(p, false);
        break;
    case 5:
        ArchivesMensuelles(p);
        break;
    case 6:
        // The opening is simulated only while no simulation entry exists. Once there are some,
        // they are read as entries, and RemplirTableMemoire uses the same test to avoid adding the
        // result a second time.
        if (SimulANouveauNp1 && !ExisteEcritureSimulation())
            OuvertureSimulee(p);
        else
            Ecritures(p, true);
        break;
    default:   // 0 and 2
        Ecritures(p, false);
        break;
    }
}

// Returns a clause to append after existing conditions, hence the leading AND. An empty setting
// gives no clause.
QString TCreationTableBalArc::FiltreRegroupement() const
{
    if (Regroupement.isEmpty())
        return QString();
    // Exactly three spaces is a reserved value that selects accounts whose grouping is an empty
    // string. It adds no parameter, which is why OuvrirRequete looks for the parameter name in the
    // statement before binding it.
    if (Regroupement == QLatin1String("   "))
        return QStringLiteral("AND ((CPT_REGROUP_EC = \"\") OR (CPT_REGROUP_EC = NULL))");
    return QStringLiteral("AND (CPT_REGROUP_EC = :KWE_REGROUP_EC) ");
}

QString TCreationTableBalArc::FiltreJournaux() const
{
    // The clause names JOURNAL, so it fits only statements that join this table; those on archives
    // and budgets do not take it.
    return ExclureJnxODS ? QStringLiteral(" AND (JOURNAL.JNL_NATURE <> 5) ") : QString();
}

// Either filter rules out the shortcut through BALANCE in Ecritures and OuvertureSimulee, as the
// shortcut statements carry neither clause.
bool TCreationTableBalArc::FiltreActif() const { return !FiltreRegroupement().isEmpty() || !FiltreJournaux().isEmpty(); }

// Builds one condition per level filled in, keeping the position of each. "A;;C*" with an empty
// prefix gives " AND (ANA_N1 = :KWE_ANA_N1) AND (ANA_N3 LIKE :KWE_ANA_N3)"; the empty second level
// gets neither condition nor parameter. The prefix "H" gives the column names of the history
// tables.
QString TCreationTableBalArc::CriteresAnalytiques(const QString& Prefixe) const
{
    QString niveaux = FNiveauAnalytique;
    niveaux.remove(QLatin1Char(' '));
    const QStringList elements = niveaux.split(QLatin1Char(';'));
    QString r;
    for (int k = 1; k <= 3 && k <= elements.size(); ++k) {
        const QString& e = elements[k - 1];
        if (e.isEmpty())
            continue;
        r += QStringLiteral(" AND (%1ANA_N%2 %3 :KWE_ANA_N%2)")
                 .arg(Prefixe)
                 .arg(k)
                 .arg(AJoker(e) ? QStringLiteral("LIKE") : QStringLiteral("="));
    }
    return r;
}

// Opens the statement and makes it the current source, dropping the query that was there.
// AvecAnalytique must be true exactly when the text contains the conditions of
// CriteresAnalytiques, since it triggers the binding of their parameters.
void TCreationTableBalArc::OuvrirRequete(const QString& Sql, bool AvecAnalytique)
{
    FQuery = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql, false);
    if (Sql.contains(QStringLiteral(":KWE_REGROUP_EC")))
        FQuery->ParamByName(QStringLiteral("KWE_REGROUP_EC")).SetAsString(Regroupement.trimmed());
    if (AvecAnalytique) {
        // Cut in the same way as in CriteresAnalytiques, so that index k binds the parameter
        // written for level k. A difference between the two loops would leave a parameter unbound
        // or name one the statement lacks.
        QString niveaux = FNiveauAnalytique;
        niveaux.remove(QLatin1Char(' '));
        const QStringList elements = niveaux.split(QLatin1Char(';'));
        for (int k = 1; k <= 3 && k <= elements.size(); ++k)
            if (!elements[k - 1].isEmpty())
                FQuery->ParamByName(QStringLiteral("KWE_ANA_N%1").arg(k)).SetAsString(elements[k - 1]);
    }
    FQuery->Open();
}

// Totals of the current entries for a period. The date of a line is rebuilt from the year and
// month of its entry and its own day.
void TCreationTableBalArc::Ecritures(const TPeriode& P, bool AvecSimulations)
{
    // When the period is exactly the current year and nothing narrows the rows, the totals kept in
    // BALANCE replace the sum over the entry lines. ForcerCalculBalance turns this shortcut off.
    if (P.Deb == DateDebutExerciceEnCours() && P.Fin == DateFinExerciceEnCours() && !ForcerCalculBalance
        && !AvecSimulations && !FiltreActif()) {
        OuvrirRequete(QStringLiteral("SELECT BAL_DEB_N AS DEBIT, BAL_CRE_N AS CREDIT, COMPTE.CPT_CODE, CPT_CPT_COL,  "
                                     "CPT_ASSIMILE FROM BALANCE INNER JOIN COMPTE ON BALANCE.CPT_CODE = COMPTE.CPT_CODE "
                                     "WHERE (BAL_DEB_N <> 0) or (BAL_CRE_N <> 0)"),
                      false);
        return;
    }
    const QString dates = QStringLiteral("(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) >= %1) AND "
                                         "(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) <= %2) ")
                              .arg(DateSerial(P.Deb), DateSerial(P.Fin));
    QString sql = QStringLiteral("SELECT LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(LE_DEB_PIV) AS DEBIT, "
                                 "SUM(LE_CRE_PIV) AS CREDIT, CPT_ACT FROM JOURNAL INNER JOIN (ECRITURE INNER JOIN "
                                 "(COMPTE INNER JOIN LIGNE_ECRITURE ON COMPTE.CPT_CODE = LIGNE_ECRITURE.CPT_CODE) ON "
                                 "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE) ON JOURNAL.JNL_CODE = ECRITURE.JNL_CODE "
                                 "WHERE ")
                  + dates;
    // Simulation entries are recognised by the "SIMU_" start of their reference; "*" is the
    // engine's wildcard.
    if (!AvecSimulations)
        sql += QStringLiteral("AND (ECR_REF NOT LIKE \"SIMU_*\") ");
    // An account marked CPT_ACT = "O" is kept even when both its sums are zero, so it still gets a
    // line.
    sql += FiltreRegroupement() + FiltreJournaux()
           + QStringLiteral("GROUP BY LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, CPT_ACT "
                            "HAVING (SUM(LE_DEB_PIV) <> 0) OR (SUM(LE_CRE_PIV) <> 0) OR (CPT_ACT = \"O\")");
    OuvrirRequete(sql, false);
}

// Next-year balance with a simulated opening: accounts whose first character is in KBilan bring
// their current-year amounts with them, and the others count only what falls in the period. With
// 1000 of debit this year and 200 next year, account 512000 shows 1200, while 606000 shows 200.
void TCreationTableBalArc::OuvertureSimulee(const TPeriode& P)
{
    // Usable only for the whole following year, because BALANCE keeps one pair of totals per year
    // and cannot be cut at a date.
    if (P.Deb == DateDebutExerciceDecalee(1) && P.Fin == DateFinExerciceDecalee(1) && !ForcerCalculBalance
        && !FiltreActif()) {
        const QString deb = QStringLiteral("IIf(LEFT(BALANCE.CPT_CODE, 1) IN %1,BAL_DEB_NP1 + BAL_DEB_N, BAL_DEB_NP1)").arg(KBilan);
        const QString cre = QStringLiteral("IIf(LEFT(BALANCE.CPT_CODE, 1) IN %1,BAL_CRE_NP1 + BAL_CRE_N, BAL_CRE_NP1)").arg(KBilan);
        OuvrirRequete(QStringLiteral("SELECT %1 AS DEBIT, %2 AS CREDIT, COMPTE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE FROM "
                                     "BALANCE INNER JOIN COMPTE ON BALANCE.CPT_CODE = COMPTE.CPT_CODE WHERE (%1 <> 0) OR "
                                     "(%2 <> 0)")
                          .arg(deb, cre),
                      false);
        return;
    }
    // The lower date limit is waived for the KBilan accounts by the OR, while the upper limit
    // applies to every line. The brackets around the OR matter: without them the upper limit would
    // bind to the second half alone.
    const QString sql =
        QStringLiteral("SELECT LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(LE_DEB_PIV) AS DEBIT, "
                       "SUM(LE_CRE_PIV) AS CREDIT, CPT_ACT FROM JOURNAL INNER JOIN (ECRITURE INNER JOIN (COMPTE INNER "
                       "JOIN LIGNE_ECRITURE ON COMPTE.CPT_CODE = LIGNE_ECRITURE.CPT_CODE) ON ECRITURE.ECR_CODE = "
                       "LIGNE_ECRITURE.ECR_CODE) ON JOURNAL.JNL_CODE = ECRITURE.JNL_CODE WHERE ((LEFT(LIGNE_ECRITURE.CPT_CODE, "
                       "1) IN %1) OR (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) >= %2)) AND (DATESERIAL(ECR_ANNEE, ECR_MOIS, "
                       "LE_JOUR) <= %3) ")
            .arg(KBilan, DateSerial(P.Deb), DateSerial(P.Fin))
        + FiltreRegroupement() + FiltreJournaux()
        + QStringLiteral("GROUP BY LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, CPT_ACT "
                         "HAVING (SUM(LE_DEB_PIV) <> 0) OR (SUM(LE_CRE_PIV) <> 0) OR (CPT_ACT = \"O\")");
    OuvrirRequete(sql, false);
}

// Reads the cumulative amounts archived for the month in which the period ends, so the start of
// the period has no part in this statement; it counts only in the fallback.
void TCreationTableBalArc::Archive(const TPeriode& P, bool Repli)
{
    const TJMA fin = Decoder(P.Fin);
    OuvrirRequete(QStringLiteral("SELECT ARC_MOIS, ARC_ANNEE, ARCHIVAGE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, ARC_DEB_CUM AS "
                                 "DEBIT, ARC_CRE_CUM AS CREDIT FROM ARCHIVAGE INNER JOIN COMPTE ON (ARCHIVAGE.CPT_CODE = "
                                 "COMPTE.CPT_CODE) WHERE (CPT_COL = FALSE) AND (ARC_MOIS = %1) AND (ARC_ANNEE = %2) AND "
                                 "((ARC_DEB_CUM <> 0) OR (ARC_CRE_CUM <> 0)) ")
                      .arg(fin.Mois)
                      .arg(fin.Annee)
                      + FiltreRegroupement(),
                  false);
    // A month's archive cannot answer for a period that stops inside that month. An end on
    // 28/02/2023 keeps the archive, as that month has 28 days; an end on 28/02/2024 goes to the
    // history, since the month has 29.
    if ((Repli && FQuery->Eof()) || fin.Jour != NbJoursMois(fin.Mois, fin.Annee))
        HistoriqueEcritures(P);
}

// Returns true when FQuery holds archive rows to be used. On false the caller must open another
// source, because FQuery then holds an empty or declined one.
bool TCreationTableBalArc::ArchiveAvecQuestion(const TPeriode& P, bool AvecAnalytique)
{
    if (AvecAnalytique)
        ArchiveAnalytique(P);
    else
        Archive(P, false);
    // The test precedes the question, so the user is never asked about an archive without rows.
    if (FQuery->Eof())
        return false;
    if (!DataModuleBDDCompta()->DemanderArchivage)
        return true;
    const QString texte =
        AvecAnalytique
            ? QStringLiteral("Un archivage analytique a été trouvé pour la période du %1 au %2. Désirez-vous utiliser cet "
                             "archivage ?")
            : QStringLiteral("Un archivage a été trouvé pour la période du %1 au %2. Désirez-vous utiliser cet archivage ?");
    // Only an explicit No declines the archive; another way of closing the dialog counts as
    // acceptance.
    return KweMessageDlg::Afficher(texte.arg(DateToStr(P.Deb), DateToStr(P.Fin)), mtConfirmation, mbYesNo) != mrNo;
}

// Sums the amounts of single months, not the cumulative ones that Archive reads. A monthly row is
// dated on the first of its month, so both limits are brought back to the first: 01/01 to 31/03
// compares with 1 January and 1 March and takes three months.
void TCreationTableBalArc::ArchivesMensuelles(const TPeriode& P)
{
    OuvrirRequete(QStringLiteral("SELECT ARCHIVAGE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(ARC_DEB) AS DEBIT, SUM(ARC_CRE) "
                                 "AS CREDIT FROM ARCHIVAGE INNER JOIN COMPTE ON (ARCHIVAGE.CPT_CODE = COMPTE.CPT_CODE) WHERE "
                                 "(CPT_COL = FALSE) AND (DATESERIAL(ARC_ANNEE, ARC_MOIS, 1) >= %1) AND "
                                 "(DATESERIAL(ARC_ANNEE, ARC_MOIS, 1) <= %2) ")
                          .arg(DateSerial(P.Deb, true), DateSerial(P.Fin, true))
                      + FiltreRegroupement()
                      + QStringLiteral("GROUP BY ARCHIVAGE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE "
                                       "HAVING (SUM(ARC_DEB) <> 0) OR (SUM(ARC_CRE) <> 0)"),
                  false);
    if (FQuery->Eof())
        HistoriqueEcritures(P);
}

// Totals of the analytical lines. The start of the period alone decides between the current tables
// and the history tables.
void TCreationTableBalArc::LignesAnalytiques(const TPeriode& P)
{
    const bool histo = P.Deb < DateDebutExerciceEnCours();
    const QString t = histo ? QStringLiteral("HISTO_") : QString();   // tables
    const QString h = histo ? QStringLiteral("H") : QString();        // columns
    const QString e = histo ? QStringLiteral("HE_") : QStringLiteral("ECR_");
    // One text serves both sets of tables: %1 prefixes tables, %2 the columns of lines and
    // analytical rows, %3 those of entries. For the history, %2LE_CODE becomes HLE_CODE and %3CODE
    // becomes HE_CODE; otherwise they become LE_CODE and ECR_CODE.
    QString sql =
        QStringLiteral("SELECT %1LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(%2ANA_DEB_PIV) AS DEBIT, "
                       "SUM(%2ANA_CRE_PIV) AS CREDIT FROM JOURNAL INNER JOIN ((%1ECRITURE INNER JOIN (COMPTE INNER JOIN "
                       "%1LIGNE_ECRITURE ON COMPTE.CPT_CODE = %1LIGNE_ECRITURE.CPT_CODE) ON %1ECRITURE.%3CODE = "
                       "%1LIGNE_ECRITURE.%3CODE) INNER JOIN %1ANALYTIQUE ON %1LIGNE_ECRITURE.%2LE_CODE = "
                       "%1ANALYTIQUE.%2LE_CODE) ON JOURNAL.JNL_CODE = %1ECRITURE.JNL_CODE WHERE (DATESERIAL(%3ANNEE, "
                       "%3MOIS, %2LE_JOUR) >= %4) AND (DATESERIAL(%3ANNEE, %3MOIS, %2LE_JOUR) <= %5)")
            .arg(t, h, e, DateSerial(P.Deb), DateSerial(P.Fin));
    sql += CriteresAnalytiques(h) + QStringLiteral(" ") + FiltreRegroupement() + FiltreJournaux()
           + QStringLiteral("GROUP BY %1LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE").arg(t);
    OuvrirRequete(sql, true);
}

// A budget row has one amount, returned as the debit with a zero credit so that the columns match
// those of the other sources. AjouterMontants later moves it to the credit side for income
// accounts. Dates are compared by month, as in ArchivesMensuelles.
void TCreationTableBalArc::Budget(const TPeriode& P)
{
    OuvrirRequete(QStringLiteral("SELECT BUDGET.BU_CPT AS CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(BU_MT) AS DEBIT, 0 AS "
                                 "CREDIT FROM BUDGET INNER JOIN COMPTE ON (BUDGET.BU_CPT = COMPTE.CPT_CODE) WHERE (CPT_COL = "
                                 "FALSE) AND (DATESERIAL(BU_ANNEE, BU_MOIS, 1) >= %1) AND (DATESERIAL(BU_ANNEE, BU_MOIS, 1) "
                                 "<= %2) ")
                          .arg(DateSerial(P.Deb, true), DateSerial(P.Fin, true))
                      + FiltreRegroupement()
                      + QStringLiteral("GROUP BY BUDGET.BU_CPT, CPT_CPT_COL, CPT_ASSIMILE HAVING (SUM(BU_MT) <> 0)"),
                  false);
}

// Reads the analytical archive of the closing month. The rows are not grouped, so an account may
// come back several times; AjouterMontants adds such rows together.
void TCreationTableBalArc::ArchiveAnalytique(const TPeriode& P)
{
    const TJMA fin = Decoder(P.Fin);
    OuvrirRequete(QStringLiteral("SELECT ARC_ANA_MOIS, ARC_ANA_ANNEE, ARCHIVAGE_ANALYTIQUE.CPT_CODE, CPT_CPT_COL, "
                                 "CPT_ASSIMILE, ARC_ANA_DEB AS DEBIT, ARC_ANA_CRE AS CREDIT FROM ARCHIVAGE_ANALYTIQUE INNER "
                                 "JOIN COMPTE ON (ARCHIVAGE_ANALYTIQUE.CPT_CODE = COMPTE.CPT_CODE) WHERE (CPT_COL = FALSE) "
                                 "AND (ARC_ANA_MOIS = %1) AND (ARC_ANA_ANNEE = %2) AND ((ARC_ANA_DEB <> 0) OR (ARC_ANA_CRE "
                                 "<> 0)) ")
                          .arg(fin.Mois)
                          .arg(fin.Annee)
                      + CriteresAnalytiques(QString()) + QStringLiteral(" ") + FiltreRegroupement(),
                  true);
}

// Fallback for an empty analytical archive: it sums the history lines between the exact dates of
// the period, under the same level conditions with the "H" prefix.
void TCreationTableBalArc::HistoriqueAnalytique(const TPeriode& P)
{
    OuvrirRequete(QStringLiteral("SELECT HISTO_LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(HANA_DEB_PIV) AS "
                                 "DEBIT, SUM(HANA_CRE_PIV) AS CREDIT, CPT_ACT FROM (JOURNAL INNER JOIN (HISTO_ECRITURE INNER "
                                 "JOIN (COMPTE INNER JOIN HISTO_LIGNE_ECRITURE ON COMPTE.CPT_CODE = "
                                 "HISTO_LIGNE_ECRITURE.CPT_CODE) ON HISTO_ECRITURE.HE_CODE = HISTO_LIGNE_ECRITURE.HE_CODE) "
                                 "ON JOURNAL.JNL_CODE = HISTO_ECRITURE.JNL_CODE) INNER JOIN HISTO_ANALYTIQUE ON "
                                 "HISTO_LIGNE_ECRITURE.HLE_CODE = HISTO_ANALYTIQUE.HLE_CODE WHERE (DATESERIAL(HE_ANNEE, "
                                 "HE_MOIS, HLE_JOUR) >= %1) AND (DATESERIAL(HE_ANNEE, HE_MOIS, HLE_JOUR) <= %2) ")
                          .arg(DateSerial(P.Deb), DateSerial(P.Fin))
                      + CriteresAnalytiques(QStringLiteral("H")) + QStringLiteral(" ") + FiltreRegroupement()
                      + FiltreJournaux()
                      + QStringLiteral("GROUP BY HISTO_LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, CPT_ACT HAVING "
                                       "(SUM(HANA_DEB_PIV) <> 0) OR (SUM(HANA_CRE_PIV) <> 0) OR (CPT_ACT = \"O\")"),
                  true);
}

// Fallback of Archive and ArchivesMensuelles. It works to the day, which the monthly archives
// cannot do, and replaces the query those methods have just opened.
void TCreationTableBalArc::HistoriqueEcritures(const TPeriode& P)
{
    OuvrirRequete(QStringLiteral("SELECT HISTO_LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, SUM(HLE_DEB_PIV) AS "
                                 "DEBIT, SUM(HLE_CRE_PIV) AS CREDIT, CPT_ACT FROM JOURNAL INNER JOIN (HISTO_ECRITURE INNER "
                                 "JOIN (COMPTE INNER JOIN HISTO_LIGNE_ECRITURE ON COMPTE.CPT_CODE = "
                                 "HISTO_LIGNE_ECRITURE.CPT_CODE) ON HISTO_ECRITURE.HE_CODE = HISTO_LIGNE_ECRITURE.HE_CODE) "
                                 "ON JOURNAL.JNL_CODE = HISTO_ECRITURE.JNL_CODE WHERE (DATESERIAL(HE_ANNEE, HE_MOIS, "
                                 "HLE_JOUR) >= %1) AND (DATESERIAL(HE_ANNEE, HE_MOIS, HLE_JOUR) <= %2) ")
                          .arg(DateSerial(P.Deb), DateSerial(P.Fin))
                      + FiltreRegroupement() + FiltreJournaux()
                      + QStringLiteral("GROUP BY HISTO_LIGNE_ECRITURE.CPT_CODE, CPT_CPT_COL, CPT_ASSIMILE, CPT_ACT HAVING "
                                       "(SUM(HLE_DEB_PIV) <> 0) OR (SUM(HLE_CRE_PIV) <> 0) OR (CPT_ACT = \"O\")"),
                  false);
}

// ---- Accumulation ----

bool TCreationTableBalArc::CompteFiltre(const QString& Cle) const
{
    // Detail and cumulative lines carry a leading "0" that would put them outside the usual
    // ranges, so they pass untested.
    if (Cle.startsWith(QLatin1Char('0')))
        return true;
    bool dans = false;
    // Limits are compared as text, character by character, and both are included. With a range
    // from "401" to "411", "401000" is in but "411000" is out, because the longer text sorts after
    // "411". A range with an empty end matches no account code.
    for (const TFourchette& f : FFourchettes)
        if (QString::compare(Cle, f.Deb, Qt::CaseSensitive) >= 0 && QString::compare(Cle, f.Fin, Qt::CaseSensitive) <= 0) {
            dans = true;
            break;
        }
    if (!dans)
        return false;
    // The list of accounts narrows the ranges and does not extend them; an empty list sets no
    // limit.
    return FListeComptes.Count() == 0 || FListeComptes.IndexOf(Cle) >= 0;
}

// Adds one pair of amounts to a key for period i. Filtering uses the plain account code, before a
// prefix is put on the key. Rounding comes before conversion, and the change of side for budgets
// comes last.
void TCreationTableBalArc::AjouterMontants(int i, QChar MonnaiePeriode, const QString& Cle, const QString& Assimile,
                                           Currency Debit, Currency Credit)
{
    if (!CompteFiltre(Cle))
        return;
    Currency d = KWEFormater::ArrondiMonnetaire(Debit.ToDouble());
    Currency c = KWEFormater::ArrondiMonnetaire(Credit.ToDouble());
    if (MonnaieBal != QLatin1Char('N') && MonnaieBal != MonnaiePeriode) {
        const TDateTime debutN = DateDebutExerciceEnCours();
        // The debit and the balance are converted, and the credit is deduced, so the balance stays
        // equal to its own conversion. If conversion divides by 3 and rounds to cents, 2.00 and
        // 1.00 give a debit of 0.67 and a balance of 0.33, hence a credit of 0.34; converting the
        // credit directly would give 0.33 and a balance of 0.34.
        const Currency dc = ConvertirMonnaieALaDate(MonnaieBal, debutN, d);
        c = dc - ConvertirMonnaieALaDate(MonnaieBal, debutN, d - c);
        d = dc;
    }
    // Budget amounts arrive as debits. For an income account, a budget of 1200 becomes a credit of
    // 1200 and the debit goes back to zero.
    if (Budgetaire && EstCompteProduit(Cle)) {
        c = c + d;
        d = Currency();
    }
    const QString assimile = Assimile.trimmed();
    // With UtiliserRadicalAssimile, account "401000" assimilated to "4010" is stored as
    // "4010#401000", which places it next to the accounts sharing that prefix in a sort by key.
    const QString cle = UtiliserRadicalAssimile && !assimile.isEmpty() ? assimile + QLatin1Char('#') + Cle : Cle;
    TTableMemBalArc& t = *FTableMemBalArc;
    const int idx = t.Ajouter(cle);
    // Several source rows can lead to the same key, for instance the accounts of one collective,
    // so the amounts are added to the cell and not written over it.
    t.Ecrire(idx, i, t.Lire(idx, i, cdcDebit) + d, cdcDebit);
    t.Ecrire(idx, i, t.Lire(idx, i, cdcCredit) + c, cdcCredit);
}

// Spreads the rows of FQuery over the keys the options ask for, then adds the lines no source row
// provides: the result of the year and the currency gap.
void TCreationTableBalArc::RemplirTableMemoire(int i, int TypeP)
{
    // The currency in force at the start of the period is taken as that of all its rows.
    const QChar monnaie = MonnaieALaDate(FPeriodes[size_t(i)].Deb);
    TKWEQuery& q = *FQuery;
    TField* fCode = Champ(q, QStringLiteral("CPT_CODE"));
    TField* fCol = Champ(q, QStringLiteral("CPT_CPT_COL"));
    TField* fAssimile = Champ(q, QStringLiteral("CPT_ASSIMILE"));
    TField* fDebit = Champ(q, QStringLiteral("DEBIT"));
    TField* fCredit = Champ(q, QStringLiteral("CREDIT"));
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = fCode->AsString();
        const QString col = fCol->AsString().trimmed();
        const QString assimile = fAssimile->AsString();
        const Currency debit = fDebit->AsCurrency();
        const Currency credit = fCredit->AsCurrency();
        if (!EstCompteTiers(code)) {
            // A general account attached to a collective is merged into it. Its own code then
            // appears only as a "0" detail line, which the balancing total skips because the
            // amount is already counted in the collective.
            if (CollectifsG && !col.isEmpty()) {
                AjouterMontants(i, monnaie, col, QString(), debit, credit);
                if (DetailCollectifsG)
                    AjouterMontants(i, monnaie, QLatin1Char('0') + code, QString(), debit, credit);
            } else {
                AjouterMontants(i, monnaie, code, assimile, debit, credit);
            }
            continue;
        }
        // The three options for third-party accounts are independent tests, not alternatives, so
        // one row may feed its own account, its collective and a cumulative line.
        if (DetailCF)
            AjouterMontants(i, monnaie, code, assimile, debit, credit);
        if (CollectifsCF) {
            if (!col.isEmpty()) {
                AjouterMontants(i, monnaie, col, QString(), debit, credit);
                if (DetailCollectifsCF)
                    AjouterMontants(i, monnaie, QLatin1Char('0') + code, QString(), debit, credit);
            } else {
                // Without a collective on the account, the root derived from its code serves as
                // the key.
                AjouterMontants(i, monnaie, RacineCollectif(code), QString(), debit, credit);
            }
        }
        if (Cumul4041DC) {
            // Cumulates balances separately by side, which keeps debit and credit balances from
            // cancelling each other. Take a root "401", a collective "40110", a debit of 300 and a
            // credit of 500: the balance is -200, the suffix " 10", and 200 is credited to "0401C
            // 10". A settled account adds nothing.
            const Currency solde = debit - credit;
            if (!solde.IsZero()) {
                const QString suffixe = col.isEmpty() ? QString() : QLatin1Char(' ') + col.mid(3);
                const QString racine = QLatin1Char('0') + RacineCollectif(code);
                if (solde > Currency())
                    AjouterMontants(i, monnaie, racine + QLatin1Char('D') + suffixe, QString(), solde, Currency());
                else
                    AjouterMontants(i, monnaie, racine + QLatin1Char('C') + suffixe, QString(), Currency(), -solde);
            }
        }
    }
    // A simulated opening carries over the KBilan accounts but not the income and expense accounts
    // of the current year, so their result must be entered for the balance to hold.
    if (TypeP == 6 && SimulANouveauNp1 && CreerCptBenefice && !ExisteEcritureSimulation()) {
        const Currency r = ResultatExercice(false);
        if (!r.IsZero()) {
            // The sign is read as debit minus credit: a positive value is a loss, debited to 129,
            // and a negative one a profit, credited to 120. With -5000 and six-character accounts,
            // "120000" receives a credit of 5000.
            QString compte = r >= Currency() ? QStringLiteral("129") : QStringLiteral("120");
            const int longueur = LongueurCompteDossier();
            if (longueur > 2 && compte.length() < longueur)
                compte += QString(longueur - compte.length(), QLatin1Char('0'));
            if (r >= Currency())
                AjouterMontants(i, monnaie, compte, QString(), r, Currency());
            else
                AjouterMontants(i, monnaie, compte, QString(), Currency(), -r);
        }
    }
    // Only a converted balance can show gaps due to conversion. A grouping filter keeps just part
    // of the accounts, whose total has no reason to be zero, so it is not balanced.
    if (Equilibrer && Regroupement.isEmpty() && MonnaieBal != QLatin1Char('N') && MonnaieBal != monnaie)
        EquilibrerBalance(i);
    // The field pointers above belong to this query and must not be used past this point.
    FQuery.reset();
}

// Enters the remaining difference of period i in a gap account. A total of 0.03 credits
// CptEcartCre with 0.03; a total of -0.02 debits CptEcartDeb with 0.02.
void TCreationTableBalArc::EquilibrerBalance(int i)
{
    TTableMemBalArc& t = *FTableMemBalArc;
    Currency total;
    // Lines starting with "0" repeat amounts held elsewhere and would distort the total.
    for (int k = 0; k < t.Count(); ++k)
        if (!t.Get(k).startsWith(QLatin1Char('0')))
            total = total + t.LireSolde(k, i);
    KWELog::Ecrire(QStringLiteral("TCreationTableBalArc.RemplirTableMemoire.EquilibrerBalance"), CurrToStr(total));
    // Does not go through AjouterMontants, which would convert an amount that is already in the
    // currency of the balance. The account filter still applies, so a gap account outside the
    // ranges gets no line.
    const auto ajouter = [&](const QString& Compte, Currency Debit, Currency Credit) {
        if (!CompteFiltre(Compte))
            return;
        const int idx = t.Ajouter(Compte);
        t.Ecrire(idx, i, t.Lire(idx, i, cdcDebit) + Debit, cdcDebit);
        t.Ecrire(idx, i, t.Lire(idx, i, cdcCredit) + Credit, cdcCredit);
    };
    if (total > Currency())
        ajouter(CptEcartCre, Currency(), total);
    else if (total < Currency())
        ajouter(CptEcartDeb, -total, Currency());
}

// Limits the ranges to the classes of accounts that the dossier follows analytically. It does
// nothing until the levels and the ranges have both been given.
void TCreationTableBalArc::AppliquerRestrictionAnalytique()
{
    if (!Analytique() || !FFourchettesDonnees || !DataModuleBDDComptaExiste())
        return;
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
    // A closed table or a missing field reads as false.
    const auto lire = [&](const char* Nom) {
        TField* f = p && p->Active() ? p->FindField(QLatin1String(Nom)) : nullptr;
        return f && f->AsBoolean();
    };
    // Changes only the first character and keeps the rest of the limit, and so its length:
    // "999999" with '8' becomes "899999".
    const auto premier = [](QString& Borne, QChar c) {
        if (Borne.isEmpty())
            Borne = QString(c);
        else
            Borne[0] = c;
    };
    TFourchette& g = FFourchettes[2];
    // With this setting the third range is only trimmed to first characters 1 to 8, and limits
    // already inside are left alone. The first two ranges are kept as they are.
    if (lire("PAR_ANA12345")) {
        if (g.Deb.isEmpty() || g.Deb[0] < QLatin1Char('1'))
            premier(g.Deb, QLatin1Char('1'));
        if (!g.Fin.isEmpty() && g.Fin[0] > QLatin1Char('8'))
            premier(g.Fin, QLatin1Char('8'));
        return;
    }
    // Emptied ranges match no account, so only the third one still selects.
    FFourchettes[0] = TFourchette();
    FFourchettes[1] = TFourchette();
    const bool ana6 = lire("PAR_ANA6"), ana7 = lire("PAR_ANA7");
    // From "000000" to "999999", PAR_ANA6 alone gives "600000" to "699999", and both settings give
    // "600000" to "799999". Without PAR_ANA6 the range starts and ends in class 7.
    premier(g.Deb, ana6 ? QLatin1Char('6') : QLatin1Char('7'));
    premier(g.Fin, ana6 && !ana7 ? QLatin1Char('6') : QLatin1Char('7'));
}

// ---- Work table ----

void TCreationTableBalArc::EcrireTable()
{
    // The name goes into the statements as it is: an identifier only.
    static const QRegularExpression KIdentifiant(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Checked before the old table is destroyed, so a refused name leaves the temporary database
    // untouched.
    if (!KIdentifiant.match(NomTable).hasMatch())
        throw EGestion(QStringLiteral("Nom de table incorrect \"%1\" !").arg(NomTable));
    // The table has at least the columns of periods 0 to 4, even when fewer periods are in use.
    const int nbColonnes = std::max<int>(5, int(FPeriodes.size()));
    DataModuleBDDCommun()->RafraichirDBTemp();
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseTEMP();
    KWEBdd::DetruireTableTemp(base, NomTable);
    QString creation = QStringLiteral("CREATE TABLE %1 (CYC_CODE TEXT (1), CPT_CATEG TEXT (1), CPT_CODE TEXT (27), CPT_LIB "
                                      "TEXT(80), CPT_REGROUP_EC TEXT (20)")
                           .arg(NomTable);
    // The two lists grow in the same loop as the CREATE statement, so column DEB_PER0 always pairs
    // with parameter :D0, and so on for each period.
    QString colonnes, valeurs;
    for (int i = 0; i < nbColonnes; ++i) {
        creation += QStringLiteral(", DEB_PER%1 DOUBLE, CRE_PER%1 DOUBLE, SOLDE_PER%1 DOUBLE").arg(i);
        colonnes += QStringLiteral(", DEB_PER%1, CRE_PER%1, SOLDE_PER%1").arg(i);
        valeurs += QStringLiteral(", :D%1, :C%1, :S%1").arg(i);
    }
    creation += QLatin1Char(')');
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"), creation);
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"),
                        PrimaryKeyAvecRegroupEC
                            ? QStringLiteral("CREATE INDEX PrimaryKey ON %1 (CPT_REGROUP_EC, CPT_CATEG, CPT_CODE) WITH PRIMARY")
                                  .arg(NomTable)
                            : QStringLiteral("CREATE INDEX PrimaryKey ON %1 (CPT_CATEG, CPT_CODE) WITH PRIMARY").arg(NomTable));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"),
                        QStringLiteral("CREATE INDEX REGROUP_EC_CATEG_CODE ON %1 (CPT_REGROUP_EC, CPT_CATEG, CPT_CODE)").arg(NomTable));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"),
                        QStringLiteral("CREATE INDEX CYC_CATEG_CODE ON %1 (CYC_CODE, CPT_CATEG, CPT_CODE)").arg(NomTable));
    DataModuleBDDCommun()->RafraichirDBTemp();

    // Labels and review groupings of the accounts, then of the collectives, read once.
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    struct TInfoCompte {
        QString Libelle, Regroupement;
    };
    // Index 0 holds the accounts and index 1 the collectives. Loading them up front spares a
    // search in the database for every line written.
    QHash<QString, TInfoCompte> infos[2];
    const auto charger = [&](const QString& Table, QHash<QString, TInfoCompte>& Infos) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM %1").arg(Table));
        TField* code = q->FieldByName(QStringLiteral("CPT_CODE"));
        TField* lib = q->FindField(QStringLiteral("CPT_LIB"));
        TField* libLangue = Langue > 0 ? q->FindField(QStringLiteral("CPT_LIB%1").arg(Langue)) : nullptr;
        TField* regroup = q->FindField(QStringLiteral("CPT_REGROUP_EC"));
        for (q->First(); !q->Eof(); q->Next()) {
            TInfoCompte info;
            // The label in the chosen language is used when its column exists and is filled;
            // otherwise the main label serves. Only CPT_CODE is fetched as a required column.
            info.Libelle = libLangue && !libLangue->AsString().isEmpty() ? libLangue->AsString()
                                                                         : (lib ? lib->AsString() : QString());
            info.Regroupement = regroup ? regroup->AsString() : QString();
            Infos.insert(code->AsString(), info);
        }
    };
    charger(QStringLiteral("COMPTE"), infos[0]);
    if (m->TableCOLLECTIF() && m->TableCOLLECTIF()->Active())
        charger(QStringLiteral("COLLECTIF"), infos[1]);
    QStringList erreurs;
    TTableMemBalArc& t = *FTableMemBalArc;
    // The rows are inserted in one transaction, with a single statement whose parameters are set
    // again for each account.
    ExecuterDansBlocTransactionnel(*base, [&] {
        TKWERequeteRepetee insertion(
            *base, QStringLiteral("INSERT INTO %1 (CYC_CODE, CPT_CATEG, CPT_CODE, CPT_LIB, CPT_REGROUP_EC%2) VALUES (:CYC_CODE, "
                                  ":CPT_CATEG, :CPT_CODE, :CPT_LIB, :CPT_REGROUP_EC%3)")
                       .arg(NomTable, colonnes, valeurs));
        for (int k = 0; k < t.Count(); ++k) {
            const QString cle = t.Get(k);
            // The catch sits inside the loop, so an account that fails is noted and the following
            // ones are still written.
            try {
                QString cycle, lib, regroup;
                if (!cle.startsWith(QLatin1Char('0'))) {
                    cycle = m->TrouverCycle(cle);
                    if (infos[0].contains(cle) || infos[1].contains(cle)) {
                        // A code present in both tables takes its label and grouping from the
                        // accounts.
                        const TInfoCompte& info = infos[0].contains(cle) ? infos[0][cle] : infos[1][cle];
                        lib = info.Libelle;
                        regroup = info.Regroupement;
                    } else if (cle.startsWith(QStringLiteral("120"))) {
                        // The result accounts added by RemplirTableMemoire may be absent from the
                        // chart of accounts, so they get a fixed label, translated.
                        lib = KWELangue::Traduire(Contexte, QStringLiteral("Bénéfice sur l'exercice"), Langue);
                    } else if (cle.startsWith(QStringLiteral("129"))) {
                        lib = KWELangue::Traduire(Contexte, QStringLiteral("Perte sur l'exercice"), Langue);
                    }
                } else {
                    lib = LibelleCompteCumul(cle, Langue);
                    // The two characters after the leading "0" give the cycle: for "0401D 10" the
                    // search is made on "40".
                    cycle = m->TrouverCycle(cle.mid(1, 2));
                }
                // CYC_CODE is a one-character column, so a longer cycle code is cut.
                insertion.ParamByName(QStringLiteral("CYC_CODE")).SetAsString(cycle.left(1));
                insertion.ParamByName(QStringLiteral("CPT_CATEG")).SetAsString(QString(CategorieCompte(cle)));
                insertion.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(cle);
                insertion.ParamByName(QStringLiteral("CPT_LIB")).SetAsString(lib);
                insertion.ParamByName(QStringLiteral("CPT_REGROUP_EC")).SetAsString(regroup);
                for (int i = 0; i < nbColonnes; ++i) {
                    // Columns beyond the width of the in-memory table are written as zero and not
                    // read from it. With three dynamic periods, columns 3 and 4 are zero.
                    const bool periode = i < (t.Dynamique() ? t.LongueurPeriodeSiDyn() : 5);
                    const Currency d = periode ? t.Lire(k, i, cdcDebit) : Currency();
                    const Currency c = periode ? t.Lire(k, i, cdcCredit) : Currency();
                    insertion.ParamByName(QStringLiteral("D%1").arg(i)).SetAsFloat(d.ToDouble());
                    insertion.ParamByName(QStringLiteral("C%1").arg(i)).SetAsFloat(c.ToDouble());
                    // Stored as debit minus credit, so a credit balance is negative: 300 and 500
                    // give -200.
                    insertion.ParamByName(QStringLiteral("S%1").arg(i)).SetAsFloat((d - c).ToDouble());
                }
                insertion.Executer();
            } catch (const Exception& e) {
                erreurs.append(QStringLiteral("Compte ") + cle + QStringLiteral(" : ") + e.Message());
            }
        }
    });
    // The errors are shown once the transaction block has returned, so it is not held open while
    // the user reads the list.
    if (!erreurs.isEmpty()) {
        TFormIntErreurs f;
        for (const QString& l : erreurs)
            f.ListBoxErreurs()->addItem(l);
        f.SetCaption(QStringLiteral("Erreur lors de la création de la balance"));
        f.AfficherFeuille();
    }
}
