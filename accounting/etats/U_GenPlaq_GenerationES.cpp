/*
 * Computes the amounts of a list of accounting regroupings over up to five periods and writes them
 * to a temporary table or to a table in memory. TrtExecuter builds the balance first, because the
 * formulas read it, then calls CalcRegroupement code by code. That method takes a column from
 * EXTRA_COMPTABLE when a value is entered there and otherwise evaluates the formula, which may
 * lead to further codes. Results gather in RegroupCalc(), from which both writers take their rows.
 * FListeRubStat remembers which values and texts came from EXTRA_COMPTABLE. A budget run uses a
 * second instance, whose results are merged before the table is written.
 */
#include "accounting/etats/U_GenPlaq_GenerationES.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "accounting/donnees/D_BDDPlaq.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/Progression.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>

// A namespace of its own: the folder is compiled as a unity build.
namespace generationes {

// Written in place of the formula when the year N amount was entered in EXTRA_COMPTABLE and not
// calculated.
const QString KChampDestination = QStringLiteral("#CHAMP_DESTINATION");
// The position in this array is the column index used with RegroupCalc(): 0 is year N and 4 is
// N-4.
const char* const KColonnes[] = {"N", "N-1", "N-2", "N-3", "N-4"};
const char* const KColonnesBudget[] = {"B+2", "B+1", "B", "B-1", "B-2"};

// The line break keeps the two parts apart: without it, "A1" with month 2 and "A" with month 12
// would both give "A12".
QString CleExtra(const QString& Stat, int Mois) { return Stat + QLatin1Char('\n') + QString::number(Mois); }

// Removes the code from the set of codes being computed when its computation ends.
class TGardeEnCours {
public:
    TGardeEnCours(QSet<QString>& Ensemble, const QString& Code) : FEnsemble(Ensemble), FCode(Code) { FEnsemble.insert(Code); }
    // Runs on exceptions too, so a code whose formula fails is not taken for a circular one the
    // next time it is requested.
    ~TGardeEnCours() { FEnsemble.remove(FCode); }
    // A copy would remove the code when it is destroyed, while the first guard is still protecting
    // the computation.
    TGardeEnCours(const TGardeEnCours&) = delete;
    TGardeEnCours& operator=(const TGardeEnCours&) = delete;

private:
    // Held by reference, so the set must outlive the guard.
    QSet<QString>& FEnsemble;
    QString FCode;
};

}   // namespace generationes

using namespace generationes;

TGenerationES::TGenerationES()
    : FCreationTableBalArc(std::make_unique<TCreationTableBalArc>()), FAttente(std::make_unique<TAttente>()),
      FProgression(std::make_unique<TFeuilleProgression>())
{
    TFourchettes f;
    FourchettesParDefaut(f);
    FCreationTableBalArc->SetFourchettes(f);
    FCreationTableBalArc->Cumul4041DC = true;
    FCreationTableBalArc->UtiliserRadicalAssimile = true;
    // Sorting goes with dupIgnore, which needs a sorted list to detect repeats; a code requested
    // twice is then computed once.
    ListeRegroup().SetSorted(true);
    ListeRegroup().SetDuplicates(dupIgnore);
    FListeRubStat.SetSorted(true);
    // Currency and Millesime are starting values that the caller may replace before running, as
    // CalculerBudget does.
    SetMonnaie(MonnaieExerciceEnCours());
    Millesime = MillesimeEtat(QStringLiteral("2050-1"));
    FAttente->SetTitre(QStringLiteral("Traitement en cours..."));
    FProgression->SetTitre(QStringLiteral("Chargement des regroupements en cours..."));
}

TGenerationES::~TGenerationES() = default;

Currency TGenerationES::CalcFonction(const QString& FctCode) { return CalculerFonctionFormule(FctCode, Millesime); }

// The search keys are built on first use and kept for the following calls. Code here that rebuilds
// or extends the balance must clear FClesPretes; the size comparison also catches accounts added
// elsewhere, but not a change that leaves the count the same.
Currency TGenerationES::CalcFourchette(int Periode, const QString& De, const QString& A, bool Negatif, int TypeSolde)
{
    const TTableMemBalArc& balance = FCreationTableBalArc->TableMemBalArc();
    if (!FClesPretes || FClesFourchettes.Cles.size() != size_t(balance.Count())) {
        FClesFourchettes = PreparerClesFourchettes(balance);
        FClesPretes = true;
    }
    return CalculerFourchetteBalance(balance, FCreationTableBalArc->MaxPeriodes(), Periode, De, A, Negatif, TypeSolde,
                                     &FClesFourchettes);
}

// Drops what an earlier run left behind: the memory table, the cached extra rows, the conversion
// flags and the balance keys. Without this a second run could mix old entered values with a new
// balance.
void TGenerationES::PreparerExecution()
{
    if (TDataModuleBDDCompta* m = DataModuleBDDCompta()) {
        TKWETable* t = m->TableEXTRA_COMPTABLE();
        // The loading mode is changed between Close and Open, and an inactive table is left as it
        // is.
        if (t && t->Active() && t->ModeChargement() != mcComplet) {
            t->Close();
            t->SetModeChargement(mcComplet);
            t->Open();
        }
    }
    TGeneration::PreparerExecution();
    FKbmMemTableTemp.reset();
    FExtra.clear();
    FExtraCharge = false;
    FConversion.clear();
    FClesPretes = false;
}

// Reads the whole table once, so the lookups made for each code and column need no further query.
// The loaded flag is set last: if reading fails, the next call starts again from an empty map.
void TGenerationES::ChargerExtraComptable()
{
    if (FExtraCharge)
        return;
    FExtra.clear();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM EXTRA_COMPTABLE"));
    TField* code = q->FieldByName(QStringLiteral("EC_CODE"));
    TField* mois = q->FieldByName(QStringLiteral("EC_MOIS"));
    // The label and the value columns are looked up with FindField, so a table lacking one of them
    // still loads; the code and the month are required.
    TField* lib = q->FindField(QStringLiteral("EC_LIB"));
    std::array<TField*, 11> valeurs{};
    for (int j = 0; j <= 10; ++j)
        valeurs[size_t(j)] = q->FindField(QStringLiteral("EC_V%1").arg(j));
    for (q->First(); !q->Eof(); q->Next()) {
        TLigneExtra l;
        l.Libelle = lib ? lib->AsString() : QString();
        for (size_t j = 0; j < valeurs.size(); ++j)
            if (valeurs[j] && !valeurs[j]->IsNull()) {
                // Keeps an entered zero distinct from an empty field: the zero is used as the
                // amount, while the empty field sends the column back to its formula.
                l.Renseigne[j] = true;
                l.Valeurs[j] = valeurs[j]->AsCurrency();
            }
        FExtra.insert(CleExtra(code->AsString(), mois->AsInteger()), l);
    }
    FExtraCharge = true;
}

// The pointer leads into the cached map, so it must not be kept once FExtra is cleared or
// reloaded. It is null when no row exists for this code and month.
const TGenerationES::TLigneExtra* TGenerationES::LigneExtra(const QString& Stat, int Mois)
{
    ChargerExtraComptable();
    const auto it = FExtra.constFind(CleExtra(Stat, Mois));
    return it == FExtra.constEnd() ? nullptr : &*it;
}

// Gives 0 for a period ending in the closing month of its year, otherwise the month of the interim
// statement. With a year closing in December, a period ending on 30 June gives 6. A period outside
// the known years is compared with index 0.
int TGenerationES::MoisSituation(const TPeriode& P)
{
    const int idx = std::max(0, IndiceExercice(P.Fin));
    const int m = MonthOf(P.Fin);
    return m != MonthOf(DateFinExercice(idx)) ? m : 0;
}

// The first base holding the code decides, with PLAQPERS asked before PLAQZX; a code found in
// neither may be converted. The answer is cached until PreparerExecution, since the same code can
// be asked about for several columns.
bool TGenerationES::ConversionAutorisee(const QString& Stat)
{
    const auto it = FConversion.constFind(Stat);
    if (it != FConversion.constEnd())
        return *it;
    bool autorisee = true;
    TDataModuleBDDPlaq* plaq = DataModuleBDDPlaq();
    for (TKWEDataBase* base : {plaq->DatabaseC_PLAQPERS(), plaq->DatabaseC_PLAQZX()}) {
        if (!base)
            continue;
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT REG_NON_CONVERT FROM REGROUPEMENT WHERE (REG_STAT = :REG_STAT)"),
                                      false);
        q->ParamByName(QStringLiteral("REG_STAT")).SetAsString(Stat);
        q->Open();
        if (!q->Eof()) {
            autorisee = !q->Fields()[0]->AsBoolean();
            break;
        }
    }
    FConversion.insert(Stat, autorisee);
    return autorisee;
}

Currency TGenerationES::ValeurColonne(const QString& Formule, int Colonne)
{
    (void)Colonne;
    // A code reached from another one's formula is computed by an evaluator of its own: the
    // outer evaluation is still running.
    std::unique_ptr<TEvaluateur> imbrique;
    TEvaluateur* e = &Evaluateur();
    // The code being computed is itself in the set, so a size of 1 is the outermost call. If A
    // refers to B, the set holds two codes while B is computed, and B gets its own evaluator.
    if (FEnCours.size() > 1) {
        imbrique = std::make_unique<TEvaluateur>();
        imbrique->SurErreurConversion = [this](const QString& Valeur) { return ResoudreJeton(Valeur); };
        e = imbrique.get();
    }
    e->SetFormule(Formule);
    // A division by zero or an overflow makes the column zero; other errors go up to the caller
    // and end the whole code.
    try {
        return ArrondiMonnetaire(e->Calculer());
    } catch (const EZeroDivide&) {
        return Currency();
    } catch (const EOverflow&) {
        return Currency();
    }
}

// Computes the columns of a code together, stores them in RegroupCalc() and returns the one
// requested. Later calls, including those from other formulas, read the stored result. A column
// outside the balance periods gives zero.
Currency TGenerationES::CalcRegroupement(int Colonne, const QString& RegCode)
{
    const int max = FCreationTableBalArc->MaxPeriodes();
    if (Colonne >= max || Colonne < 0)
        return Currency();
    const int trouve = RegroupCalc().IndexOf(RegCode);
    if (trouve >= 0)
        return RegroupCalc().LireSolde(trouve, Colonne);
    // The code is already being computed further up, so its formula depends on itself, as when A
    // uses B and B uses A. The test must precede the guard, which inserts the code.
    if (FEnCours.contains(RegCode))
        throw EGestion(QStringLiteral("Formule incorrecte \"%1\"").arg(RegCode));
    TGardeEnCours garde(FEnCours, RegCode);

    QString stat;
    QString formule = FormuleRegroupement(RegCode, stat, false);
    const QString clause = RetirerClauseValidite(formule);
    const TPeriodes periodes = Periodes();
    TPerDC valeurs{};
    for (int i = 0; i < max && i < 5; ++i) {
        // The validity clause is tested for the year of the column: with Millesime 2024, column 2
        // is tested for 2022. A zero result leaves that column at zero without evaluating the
        // formula.
        if (!clause.isEmpty() && CalculerFonctionFormule(clause, Millesime - i).IsZero())
            continue;
        const QString formuleColonne = FormuleColonne(formule, i);
        const TPeriode& p = periodes[size_t(i)];
        const TLigneExtra* ligne = nullptr;
        if (!stat.isEmpty()) {
            ligne = LigneExtra(stat, MoisSituation(p));
            if (!ligne)
                stat.clear();   // for this column and the later ones
        }
        if (ligne) {
            // Chooses which of EC_V0 to EC_V10 holds the amount. It is normally the index of the
            // year in which the period ends, so a period two years back reads EC_V2. An unknown
            // year falls back on the column number, and a period ending after the current year
            // reads EC_V10.
            int j = IndiceExercice(p.Fin);
            if (j == -1)
                j = i;
            else if (j == 0 && p.Fin > DateFinExerciceEnCours())
                j = 10;
            if (j >= 0 && j <= 10 && ligne->Renseigne[size_t(j)]) {
                // Records the origin as "N;CODE" or, for column 2, "N-2;CODE". PreparerLigne
                // searches for the first form, so the two must keep the same spelling.
                AjouterListeRubStat(i == 0 ? QStringLiteral("N;") + RegCode : QStringLiteral("N-%1;%2").arg(i).arg(RegCode));
                Currency v = ligne->Valeurs[size_t(j)];
                // Conversion applies when the currency at the start of the period differs from the
                // output currency. The flag is tested second, which spares its query when the
                // currencies match.
                if (MonnaieALaDate(p.Deb) != Monnaie() && ConversionAutorisee(stat))
                    v = ConvertirMonnaie(Monnaie(), v);
                valeurs[size_t(i)].Debit = v;
                continue;
            }
        }
        valeurs[size_t(i)].Debit = ValeurColonne(formuleColonne, i);
    }
    // Stored only once the columns are complete, so a formula that raises leaves no partial entry
    // behind. Codes reached through the formula have been added by then.
    const int idx = RegroupCalc().Ajouter(RegCode);
    RegroupCalc().EPerDC(idx, valeurs);
    return valeurs[size_t(Colonne)].Debit;
}

// Asking for column 0 is enough, since the other columns are filled by the same call. An error
// here is not caught: it stops the loop before the memory table is written.
void TGenerationES::ExecuterSansProgression()
{
    for (int k = 0; k < ListeRegroup().Count(); ++k)
        CalcRegroupement(0, ListeRegroup()[k]);
    EcrireTableMemoire();
}

void TGenerationES::TrtExecuter()
{
    FAnnuler = false;
    if (CalculBalance)
        FCreationTableBalArc->Executer();
    // The balance may just have been rebuilt, so keys prepared from the former one must not be
    // reused.
    FClesPretes = false;
    FListeRubStat.Clear();
    if (SansProgression) {
        ExecuterSansProgression();
        return;
    }
    FProgression->SetAnnuler(false);
    FProgression->SetBoutonAnnuler(true);
    FProgression->SetValeurMaxi(ListeRegroup().Count());
    FProgression->SurIncrementationValeur = [this](QObject*) {
        // The progress value counts from 1 and the list from 0: the first step, with value 1,
        // handles code 0.
        const QString code = ListeRegroup()[FProgression->Valeur() - 1];
        KWELog::Ecrire(QStringLiteral("TGenerationES.SurIncrementationValeurNumRegroup"), code);
        try {
            CalcRegroupement(0, code);
        } catch (const Exception& e) {
            // A failing code is noted with its name and the remaining ones are still computed,
            // unlike the run without progress.
            ListeErreurs().Add(e.Message() + QStringLiteral(" [") + code.toLower() + QLatin1Char(']'));
        }
    };
    FProgression->Executer();
    // A cancelled run stops here, before the result table is dropped or rewritten.
    FAnnuler = FProgression->Annuler();
    if (FAnnuler)
        return;
    FAttente->SurTraitement = [this](QObject*) {
        FAttente->SetTexte(QStringLiteral("Conversion..."));
        // Without a table name the results stay in RegroupCalc() and nothing is written.
        if (!NomTable.isEmpty()) {
            FAttente->SetTexte(QStringLiteral("Ecriture des données calculées..."));
            EcrireTableResultat();
        }
    };
    FAttente->Executer();
}

// Runs the same codes on a budget balance in a separate instance, so the actual results already
// held here are not overwritten, then copies its amounts to the budget side.
void TGenerationES::CalculerBudget()
{
    TGenerationES b;
    b.CreationTableBalArc()->CollectifsG = FCreationTableBalArc->CollectifsG;
    b.CreationTableBalArc()->Budgetaire = true;
    const TPeriode p0 = Periodes()[0];
    const auto plusUnAn = [](const TPeriode& p) {
        return TPeriode(DatePlusUnAn(p.Deb, false), DatePlusUnAn(p.Fin, false));
    };
    const TPeriodes actuelles = Periodes();
    // The periods run from two years ahead to two years back. If N is 2024, they are 2026, 2025,
    // 2024, 2023 and 2022, in the order of KColonnesBudget.
    b.SetPeriodes({plusUnAn(plusUnAn(p0)), plusUnAn(p0), p0, actuelles[1], actuelles[2]});
    for (int k = 0; k < ListeRegroup().Count(); ++k)
        b.ListeRegroup().Add(ListeRegroup()[k]);
    b.IgnorerExtraComptable = true;
    b.Millesime = Millesime;
    b.SetMonnaie(Monnaie());
    b.Executer();
    for (int k = 0; k < b.ListeErreurs().Count(); ++k)
        ListeErreurs().Add(b.ListeErreurs()[k]);
    for (int k = 0; k < b.RegroupCalc().Count(); ++k) {
        const int idx = RegroupCalc().Ajouter(b.RegroupCalc().Get(k));
        // The same index means different years on the two sides: 0 is N for the actual amounts but
        // B+2 for the budget ones.
        for (int i = 0; i < 5; ++i)
            RegroupCalc().Ecrire(idx, i, b.RegroupCalc().LireSolde(k, i), cdcBudget);
    }
    // The loop below can add accounts to the balance, which would leave the prepared keys
    // incomplete.
    FClesPretes = false;
    TTableMemBalArc& source = b.CreationTableBalArc()->TableMemBalArc();
    TTableMemBalArc& cible = FCreationTableBalArc->TableMemBalArc();
    // A dynamic table has its own number of periods and a fixed one has five. The copy stops at
    // the shorter of the two.
    const int nbSource = source.Dynamique() ? source.LongueurPeriodeSiDyn() : 5;
    const int nbCible = cible.Dynamique() ? cible.LongueurPeriodeSiDyn() : 5;
    for (int k = 0; k < source.Count(); ++k) {
        const int idx = cible.Ajouter(source.Get(k));
        for (int i = 0; i < nbSource && i < nbCible; ++i)
            cible.Ecrire(idx, i, source.LireSolde(k, i), cdcBudget);
    }
}

// Prepares the descriptive fields for both writers. It relies on FListeRubStat as filled by
// CalcRegroupement, so it must run after the amounts are computed. The text comes from the
// EXTRA_COMPTABLE row of the first period and stays empty when there is none.
void TGenerationES::PreparerLigne(const QString& Code, QString& Formule, QString& Stat, QString& Texte)
{
    Formule = FormuleRegroupement(Code, Stat, true);
    Formule = FListeRubStat.IndexOf(QStringLiteral("N;") + Code) >= 0 ? KChampDestination : FormuleAffichage(Formule);
    Texte.clear();
    if (!Stat.isEmpty() && FCreationTableBalArc->MaxPeriodes() > 0) {
        if (const TLigneExtra* l = LigneExtra(Stat, MoisSituation(Periodes()[0]))) {
            Texte = l->Libelle;
            if (!Texte.isEmpty())
                AjouterListeRubStat(QStringLiteral("TEXTE;") + Code);
        }
    }
}

void TGenerationES::EcrireTableResultat()
{
    // The name goes into the statements as it is: an identifier only.
    static const QRegularExpression KIdentifiant(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!KIdentifiant.match(NomTable).hasMatch())
        throw EGestion(QStringLiteral("Nom de table incorrect \"%1\" !").arg(NomTable));
    // Must come before the rows are written: it fills the budget amounts and may add codes to
    // RegroupCalc(), over which the loop below runs.
    if (Budgetaire)
        CalculerBudget();
    DataModuleBDDCommun()->RafraichirDBTemp();
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseTEMP();
    // The old table is dropped and the new one created ahead of the transactional block, so a
    // rollback cancels the inserted rows and does not bring back the former contents.
    KWEBdd::DetruireTableTemp(base, NomTable);
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"),
                        QStringLiteral("CREATE TABLE %1 (REG_CODE TEXT (32), FORMULE LONGTEXT, TEXTE TEXT (255), EXTRA_COMPTABLE TEXT "
                                       "(32),N DOUBLE, [N-1] DOUBLE, [N-2] DOUBLE, [N-3] DOUBLE, [N-4] DOUBLE, [B+2] DOUBLE, [B+1] "
                                       "DOUBLE, B DOUBLE, [B-1] DOUBLE, [B-2] DOUBLE)")
                            .arg(NomTable));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"), QStringLiteral("CREATE INDEX PrimaryKey ON %1 (REG_CODE) WITH PRIMARY").arg(NomTable));
    DataModuleBDDCommun()->RafraichirDBTemp();
    // The table is written whole or not at all: the rows' failures are gathered into the error
    // list (no box per row), and one of them cancels the whole block.
    struct TLigneEnEchec {};
    QStringList erreurs;
    try {
        ExecuterDansBlocTransactionnel(*base, [&] {
            TKWERequeteRepetee insertion(
                *base, QStringLiteral("INSERT INTO %1 (REG_CODE, FORMULE, TEXTE, EXTRA_COMPTABLE, N, [N-1], [N-2], [N-3], [N-4], [B+2], "
                                      "[B+1], B, [B-1], [B-2]) VALUES (:REG_CODE, :FORMULE, :TEXTE, :EXTRA_COMPTABLE, :V0, :V1, :V2, "
                                      ":V3, :V4, :B0, :B1, :B2, :B3, :B4)")
                           .arg(NomTable));
            for (int k = 0; k < RegroupCalc().Count(); ++k) {
                const QString code = RegroupCalc().Get(k);
                try {
                    QString formule, stat, texte;
                    PreparerLigne(code, formule, stat, texte);
                    insertion.ParamByName(QStringLiteral("REG_CODE")).SetAsString(code);
                    insertion.ParamByName(QStringLiteral("FORMULE")).SetAsString(formule);
                    insertion.ParamByName(QStringLiteral("TEXTE")).SetAsString(texte);
                    insertion.ParamByName(QStringLiteral("EXTRA_COMPTABLE")).SetAsString(stat);
                    for (int i = 0; i < 5; ++i) {
                        // V0 to V4 are N to N-4 and B0 to B4 are B+2 to B-2, matching the column
                        // order of the INSERT. Without a budget run the B columns receive zero.
                        insertion.ParamByName(QStringLiteral("V%1").arg(i)).SetAsFloat(RegroupCalc().LireSolde(k, i).ToDouble());
                        const Currency b = Budgetaire ? RegroupCalc().Lire(k, i, cdcBudget) : Currency();
                        insertion.ParamByName(QStringLiteral("B%1").arg(i)).SetAsFloat(b.ToDouble());
                    }
                    insertion.Executer();
                } catch (const Exception& e) {
                    // The loop goes on after a failure, so one run reports the faulty rows
                    // together instead of stopping at the first.
                    erreurs << QStringLiteral("%1 [%2]").arg(e.Message(), code);
                }
            }
            // Leaving the block by an exception is what triggers the rollback. The local type
            // keeps this case apart from database errors, which are not caught here and reach the
            // caller.
            if (!erreurs.isEmpty())
                throw TLigneEnEchec{};
        });
    } catch (const TLigneEnEchec&) {
        // Rolled back; the failures follow in the error list.
    }
    for (const QString& e : erreurs)
        ListeErreurs().Add(e);
}

// Same rows as EcrireTableResultat, but each one stands alone: a failing row is cancelled and
// reported while the others remain in the table.
void TGenerationES::EcrireTableMemoire()
{
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add(QStringLiteral("REG_CODE"), ftString, 32);
    t->FieldDefs().Add(QStringLiteral("FORMULE"), ftMemo);
    t->FieldDefs().Add(QStringLiteral("TEXTE"), ftString, 255);
    t->FieldDefs().Add(QStringLiteral("EXTRA_COMPTABLE"), ftString, 32);
    for (const char* c : KColonnes)
        t->FieldDefs().Add(QString::fromLatin1(c), ftCurrency);
    for (const char* c : KColonnesBudget)
        t->FieldDefs().Add(QString::fromLatin1(c), ftCurrency);
    t->IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("REG_CODE"), TIndexOptions(ixPrimary));
    t->CreateTable();
    t->Open();
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    for (int k = 0; k < RegroupCalc().Count(); ++k) {
        const QString code = RegroupCalc().Get(k);
        t->Append();
        try {
            QString formule, stat, texte;
            PreparerLigne(code, formule, stat, texte);
            t->FieldByName(QStringLiteral("REG_CODE"))->SetAsString(code);
            t->FieldByName(QStringLiteral("FORMULE"))->SetAsString(formule);
            t->FieldByName(QStringLiteral("TEXTE"))->SetAsString(texte);
            t->FieldByName(QStringLiteral("EXTRA_COMPTABLE"))->SetAsString(stat);
            for (int i = 0; i < 5; ++i)
                t->FieldByName(QString::fromLatin1(KColonnes[i]))->SetAsCurrency(RegroupCalc().LireSolde(k, i));
            t->Post();
        } catch (const Exception& e) {
            // Leaves the insert state opened by Append, so that the next row starts from a clean
            // record.
            t->Cancel();
            KWELog::Signaler(QStringLiteral("%1 [%2]").arg(e.Message(), code));
        }
    }
    // The member is replaced only once the new table is filled, so an error while building it
    // leaves the previous value in place.
    FKbmMemTableTemp = std::move(t);
}

// Replaces one amount from outside the calculation. "N-2;CODE" writes column 2 of CODE and
// "N;CODE" column 0; without a semicolon the code is empty. The column is converted before the
// code is added, so unreadable text adds no entry.
void TGenerationES::MAJRegroupCalc(const QString& RubCode, Currency Valeur, bool Statistique)
{
    const int pv = RubCode.indexOf(QLatin1Char(';'));
    const QString colonne = pv < 0 ? RubCode : RubCode.left(pv);
    const QString code = pv < 0 ? QString() : RubCode.mid(pv + 1);
    // A column that is not a digit raises the conversion error, one outside 0-4 the range error.
    const int i = colonne == QLatin1String("N") ? 0 : StrToInt(colonne.mid(2));
    const int idx = RegroupCalc().Ajouter(code);
    RegroupCalc().Ecrire(idx, i, Valeur, cdcDebit);
    // The credit is reset so that no earlier amount is left to offset the new value on the debit
    // side.
    RegroupCalc().Ecrire(idx, i, Currency(), cdcCredit);
    // The full text is kept, in the same form CalcRegroupement uses, so PreparerLigne treats the
    // amount as an entered one.
    if (Statistique)
        AjouterListeRubStat(RubCode);
}

// Tells whether the entry was new. The search before adding keeps the list free of repeats, for
// which the constructor sets no rule on this list.
bool TGenerationES::AjouterListeRubStat(const QString& Code)
{
    if (FListeRubStat.IndexOf(Code) >= 0)
        return false;
    FListeRubStat.Add(Code);
    return true;
}
