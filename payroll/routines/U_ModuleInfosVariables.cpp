/*
 * Keeps the payroll rubriques, their lines, families and pay plans in memory tables, where the
 * firm's own records from DB_C_PAIE are laid over the maker's from DB_C_PAIEZX. The constructor
 * opens the parameter tables, then loads the rubriques and, when a dossier is connected, the
 * agreement codes. Lookups then search the shared memory tables and move their cursor, so a record
 * must be read right after it is found. Memory numbers and establishment formulas are read on
 * first request and kept. Closing the dossier empties what depends on it but leaves the rubriques
 * loaded.
 */
#include "payroll/routines/U_ModuleInfosVariables.h"

#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/U_CacheRubriques.h"
#include "payroll/donnees/U_ChampsPaie.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Format.h"

#include <QDir>

namespace {

const QString KDBCPaie = QStringLiteral("DB_C_PAIE");
const QString KDBCPaieZX = QStringLiteral("DB_C_PAIEZX");

// Copies every field of Source that Cible has, by name, except Sauf.
void CopierParNom(const TDataSet& Source, TDataSet& Cible, const QString& Sauf = QString())
{
    // Cible must already be in edit or append state, and posting is left to the caller. Fields
    // that Cible lacks are skipped silently, so the two structures may differ.
    for (int i = 0; i < Source.FieldCount(); ++i) {
        const TField* s = Source.Fields()[i];
        if (!Sauf.isEmpty() && s->FieldName().compare(Sauf, Qt::CaseInsensitive) == 0)
            continue;
        if (TField* c = Cible.FindField(s->FieldName()))
            c->SetValue(s->Value());
    }
}

// Deletes every record of Table whose first key field of the current index is Code.
void SupprimerPlage(TKWEMemTable& Table, const Variant& Code)
{
    // The range limits the table to the records of Code, so IsEmpty becomes true once they are
    // gone and the rest of the table is untouched. The current index must begin with the code,
    // otherwise the range would select on another field. CancelRange makes the other records
    // visible again.
    Table.SetRange({Code}, {Code});
    Table.First();
    while (!Table.IsEmpty())
        Table.Delete();
    Table.CancelRange();
}

std::unique_ptr<TKWETable> OuvrirTable(const QString& Base, const QString& Table)
{
    return KWEBdd::CreerTable(Base, Table, QStringLiteral("PrimaryKey"), true, mcComplet, false);
}

}   // namespace

// The memory tables are created empty first because ChargerRubriques dereferences the rubrique and
// line tables before anything is loaded into them. The family and plan tables are replaced by new
// objects during that load.
TModuleInfosVariables::TModuleInfosVariables()
    : FkbmMemTableRUBRIQUE(std::make_unique<TKWEMemTable>()),
      FkbmMemTableLigneRUBRIQUE(std::make_unique<TKWEMemTable>()),
      FkbmMemTableFamilleRUBRIQUE(std::make_unique<TKWEMemTable>()),
      FKbmMemTableFAMILLE(std::make_unique<TKWEMemTable>()),
      FKbmMemTableLignePlanPaie(std::make_unique<TKWEMemTable>())
{
    FTablePARAM_CONV_PERSO = OuvrirTable(KDBCPaie, QStringLiteral("PARAMETRE_CONVENTIONNEL"));
    FTablePARAM_CONV_COMMUN = OuvrirTable(KDBCPaieZX, QStringLiteral("PARAMETRE_CONVENTIONNEL"));
    FTableTYPE_BORDEREAU = OuvrirTable(KDBCPaie, QStringLiteral("TYPE_BORDEREAU"));
    ChargerRubriques();
    ParamConvEnCache(true);
}

TModuleInfosVariables::~TModuleInfosVariables() { LibererDataModules(); }

void TModuleInfosVariables::LibererDataModules()
{
    // Once the map is empty, InfosActEnCache has no module to pass its setting to until modules
    // are added again.
    FDataModuleEC = nullptr;
    FDataModules.clear();
}

void TModuleInfosVariables::Init()
{
    // Only the modules and the three tables opened by the constructor are renewed; the rubriques,
    // families and plans in memory stay as they were loaded.
    LibererDataModules();
    KWEBdd::RafraichirTables({FTablePARAM_CONV_PERSO.get(), FTablePARAM_CONV_COMMUN.get(), FTableTYPE_BORDEREAU.get()});
}

void TModuleInfosVariables::ChargerRubriques()
{
    // 1. The firm's pay plans.
    FListePlanDePaiePerso.clear();
    for (auto q = KWEBdd::CreerRequete(KDBCPaie, QStringLiteral("SELECT PP_CODE FROM PLAN_PAIE")); !q->Eof(); q->Next())
        FListePlanDePaiePerso.insert(q->FieldByName(QStringLiteral("PP_CODE"))->AsString());

    // 2, 3. The maker's rubriques and lines, from the cache files.
    TDataModuleBDDPaie* paie = DataModuleBDDPaie();
    const QString commun = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepCommun);
    KWECacheRubriques::Charger(*FkbmMemTableRUBRIQUE, *FkbmMemTableLigneRUBRIQUE, commun, paie->DatabaseC_PAIEZX(),
                               QDir(commun).filePath(QStringLiteral("C_PAIEZX.MDB")), &FCacheReconstruit);
    // These indexes must be current before step 5: FindKey looks a rubrique up by its code, and
    // SupprimerPlage selects the lines of one rubrique by the first field of RUB_ORDRE.
    FkbmMemTableRUBRIQUE->SetIndexName(QStringLiteral("PrimaryKey"));
    FkbmMemTableLigneRUBRIQUE->SetIndexName(QStringLiteral("RUB_ORDRE"));

    // 4. The maker's families.
    FkbmMemTableFamilleRUBRIQUE = KWEBdd::CreerTableMemoireRequete(
        KDBCPaieZX, QStringLiteral("SELECT RUB_CODE, FAM_CODE, FR_VALEUR FROM FAMILLE_RUBRIQUE"), mtcpoStructure,
        {QStringLiteral("PrimaryKey")}, {QStringLiteral("RUB_CODE;FAM_CODE")}, {ixPrimary}, QStringLiteral("PrimaryKey"));

    // 5. The personal rubriques over the maker's.
    FListeRubriquePerso.clear();
    TKWEMemTable& rub = *FkbmMemTableRUBRIQUE;
    TKWEMemTable& lignes = *FkbmMemTableLigneRUBRIQUE;
    auto perso = KWEBdd::CreerRequete(
        KDBCPaie, QStringLiteral("SELECT RUB_CODE, RUB_CONTEXTE, RUB_IMPRIMER, RUB_IMPRIMER_GRAS, RUB_LIB, RUB_MOTS_CLES, "
                                 "RUB_TYPE_CHARGE, RUB_FORMULE, RUB_SAI_TYPE, RUB_SAI_BASE_SAL, RUB_SAI_TAUX_SAL, "
                                 "RUB_SAI_MT_SAL, RUB_SAI_BASE_PAT, RUB_SAI_TAUX_PAT, RUB_SAI_MT_PAT FROM RUBRIQUE "
                                 "ORDER BY RUB_CODE"));
    for (; !perso->Eof(); perso->Next()) {
        const int code = perso->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
        FListeRubriquePerso.insert(code);
        // A personal rubrique with the code of a maker's one is written over that record, so a
        // code keeps a single record; a new code is appended.
        if (rub.FindKey({Variant(code)}))
            rub.Edit();
        else
            rub.Append();
        // RUB_FORMULE is held back because the calculation is replaced only under the condition
        // below, whereas the other fields read always take the personal value.
        CopierParNom(*perso, rub, QStringLiteral("RUB_FORMULE"));
        auto lignesPerso = KWEBdd::CreerRequete(
            KDBCPaie, Format(QStringLiteral("SELECT RUB_CODE, LR_ORDRE, LR_OPE, LR_F1, LR_R1, LR_E1, LR_F2, LR_R2, LR_E2, LR_F3, "
                                            "LR_R3, LR_E3, LR_NOTE FROM LIGNE_RUBRIQUE %s ORDER BY RUB_CODE, LR_ORDRE"),
                             {Format(QStringLiteral("WHERE (RUB_CODE = %d)"), {code})}));
        const QString formule = perso->FieldByName(QStringLiteral("RUB_FORMULE"))->AsString();
        // Formula and lines are replaced together, as one calculation. A personal rubrique with no
        // line and an empty formula, for instance one that only changes the label, keeps the
        // maker's formula and lines. With lines but an empty formula, the maker's formula is
        // emptied too.
        if (!lignesPerso->Eof() || !formule.isEmpty()) {
            rub.FieldByName(QStringLiteral("RUB_FORMULE"))->SetAsString(formule);
            // The maker's lines go before the personal ones are appended, otherwise both sets
            // would be mixed under the same code.
            SupprimerPlage(lignes, Variant(code));
            for (; !lignesPerso->Eof(); lignesPerso->Next()) {
                lignes.Append();
                CopierParNom(*lignesPerso, lignes);
                lignes.Post();
            }
        }
        rub.Post();
        // The maker's families of a personal rubrique are dropped even when it has none of its
        // own. This has to happen before step 6, since the deletion goes by code and would also
        // remove personal families already added.
        SupprimerPlage(*FkbmMemTableFamilleRUBRIQUE, Variant(code));
    }

    // 6. The personal families.
    TKWEMemTable& familles = *FkbmMemTableFamilleRUBRIQUE;
    for (auto q = KWEBdd::CreerRequete(KDBCPaie, QStringLiteral("SELECT RUB_CODE, FAM_CODE, FR_VALEUR FROM FAMILLE_RUBRIQUE"));
         !q->Eof(); q->Next()) {
        familles.Append();
        CopierParNom(*q, familles);
        familles.Post();
    }

    // 7. The family values.
    FKbmMemTableFAMILLE = KWEBdd::CreerTableMemoireRequete(
        KDBCPaieZX, QStringLiteral("SELECT FAM_CODE, FAM_VALEUR FROM FAMILLE"), mtcpoStructure, {QStringLiteral("PrimaryKey")},
        {QStringLiteral("FAM_CODE")}, {ixPrimary | ixUnique}, QStringLiteral("PrimaryKey"));

    // 8. The pay-plan lines of the open year.
    ChargerPlansPaie();
}

void TModuleInfosVariables::ChargerPlansPaie()
{
    // The year selects the lines whose period overlaps it, a bound of 0 being open. With 2024, a
    // line running from June 2023 to March 2024 is kept and one that ended on 31 December 2023 is
    // left out. A plan marked "2023" is left out as well, while a plan without a year is kept. The
    // same text is run on both bases, so both follow the same rule.
    const int m = DataModuleBDDPaie()->Millesime();
    const QString requete = Format(
        QStringLiteral("SELECT L.PP_CODE, RUB_CODE FROM LIGNE_PLAN_PAIE L INNER JOIN PLAN_PAIE P ON L.PP_CODE = P.PP_CODE "
                       "WHERE ((PP_MIL_VAL >= \"%0:d\") OR (PP_MIL_VAL IS NULL) OR (PP_MIL_VAL = \"\")) AND "
                       "((LPP_PER_DEB_VAL <= DATESERIAL(%0:d, 12, 31)) OR (LPP_PER_DEB_VAL = 0)) AND "
                       "((LPP_PER_FIN_VAL >= DATESERIAL(%0:d, 01, 01)) OR (LPP_PER_FIN_VAL = 0))"),
        {m});
    FKbmMemTableLignePlanPaie = KWEBdd::CreerTableMemoireRequete(KDBCPaie, requete, mtcpoStructure, {QStringLiteral("PP_CODE")},
                                                                 {QStringLiteral("PP_CODE")}, {0}, QStringLiteral("PP_CODE"));
    TKWEMemTable& plans = *FKbmMemTableLignePlanPaie;
    // A personal plan replaces the maker's plan of the same code entirely: the maker's rows of the
    // plans the personal lines hold are all skipped, in whatever order the base returns them.
    QSet<QString> personnels;
    // Only plans with at least one personal line kept for the year enter this set, so it can be
    // smaller than FListePlanDePaiePerso, which holds every code of the firm's PLAN_PAIE. It is
    // filled before any maker's row is appended, otherwise those plans would be taken for personal
    // ones.
    for (plans.First(); !plans.Eof(); plans.Next())
        personnels.insert(plans.FieldByName(QStringLiteral("PP_CODE"))->AsString());
    for (auto q = KWEBdd::CreerRequete(KDBCPaieZX, requete); !q->Eof(); q->Next()) {
        const QString pp = q->FieldByName(QStringLiteral("PP_CODE"))->AsString();
        if (personnels.contains(pp))
            continue;
        plans.Append();
        plans.FieldByName(QStringLiteral("PP_CODE"))->SetAsString(pp);
        plans.FieldByName(QStringLiteral("RUB_CODE"))->SetValue(q->FieldByName(QStringLiteral("RUB_CODE"))->Value());
        plans.Post();
    }
    if (plans.IndexDefs().IndexOf(QStringLiteral("PrimaryKey")) < 0)
        plans.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("PP_CODE;RUB_CODE"), ixPrimary);
    // From here on the table is searched by plan and rubrique together, no longer by plan alone.
    plans.SetIndexName(QStringLiteral("PrimaryKey"));
}

void TModuleInfosVariables::ParamConvEnCache(bool B)
{
    // The lists are emptied first in every case, so a call with false, or without a connected
    // dossier, leaves nothing from the previous dossier.
    FListeInfosEta.clear();
    FListeInfosAct.clear();
    FParamConvEnCache = B && DossierPaieConnecte();
    if (!FParamConvEnCache)
        return;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_PAIE"),
                                       QStringLiteral("SELECT ETA_CODE, PC_CODE FROM ETABLISSEMENT WHERE (PC_CODE <> \"\")"));
         !q->Eof(); q->Next())
        FListeInfosEta.insert(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("PC_CODE"))->AsString());
    // Each activity is stored as establishment and agreement joined by ";": "E1" and "A" give
    // "E1;A". Activities without an agreement are kept too and end with the separator, as in
    // "E1;", unlike establishments, which are filtered on PC_CODE.
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_PAIE"), QStringLiteral("SELECT ACT_CODE, ETA_CODE, PC_CODE FROM ACTIVITE"));
         !q->Eof(); q->Next())
        FListeInfosAct.insert(q->FieldByName(QStringLiteral("ACT_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("ETA_CODE"))->AsString() + QLatin1Char(';') +
                                  q->FieldByName(QStringLiteral("PC_CODE"))->AsString());
}

void TModuleInfosVariables::InfosActEnCache(bool B)
{
    // The setting is remembered as well as passed on, and it stays false without a connected
    // dossier whatever B asks for.
    FVarDossierEnCache = B && DossierPaieConnecte();
    for (auto& [cle, module] : FDataModules)
        module->InfosActEnCache(FVarDossierEnCache);
}

void TModuleInfosVariables::FermerDossier()
{
    // Passing false empties both agreement lists and turns off the activity cache in each loaded
    // module, without reading the base.
    ParamConvEnCache(false);
    InfosActEnCache(false);
    FFormuleSalaireRetablit = FFormuleEltNonAffAbs = FFormuleBaseMinCot = QStringLiteral("0");
    ReinitialiserVariableFormule();
}

// ---- Rubriques and families ----

bool TModuleInfosVariables::TrouverRubrique(int RubCode)
{
    // On success the table stays on the record found, which FormuleRubrique, LibelleRubrique and
    // SAIRubrique then read. Another search in between would change what they return.
    return FkbmMemTableRUBRIQUE->Active() && FkbmMemTableRUBRIQUE->FindKey({Variant(RubCode)});
}

QString TModuleInfosVariables::FormuleRubrique(int RubCode)
{
    if (!TrouverRubrique(RubCode))
        return QString();
    return FormaterMemo(FkbmMemTableRUBRIQUE->FieldByName(QStringLiteral("RUB_FORMULE"))->AsString()).trimmed();
}

QString TModuleInfosVariables::LibelleRubrique(int RubCode)
{
    if (!TrouverRubrique(RubCode))
        return QString();
    return FkbmMemTableRUBRIQUE->FieldByName(QStringLiteral("RUB_LIB"))->AsString().trimmed();
}

TSAIVar TModuleInfosVariables::SAIRubrique(int RubCode)
{
    TSAIVar s;
    // An unknown code gives the default TSAIVar, not an error.
    if (!TrouverRubrique(RubCode))
        return s;
    const TKWEMemTable& r = *FkbmMemTableRUBRIQUE;
    s.FixeTemp = r.FieldByName(QStringLiteral("RUB_SAI_TYPE"))->AsString();
    s.BaseSal = r.FieldByName(QStringLiteral("RUB_SAI_BASE_SAL"))->AsBoolean();
    s.TxSal = r.FieldByName(QStringLiteral("RUB_SAI_TAUX_SAL"))->AsBoolean();
    s.MtSal = r.FieldByName(QStringLiteral("RUB_SAI_MT_SAL"))->AsBoolean();
    s.BasePat = r.FieldByName(QStringLiteral("RUB_SAI_BASE_PAT"))->AsBoolean();
    s.TxPat = r.FieldByName(QStringLiteral("RUB_SAI_TAUX_PAT"))->AsBoolean();
    s.MtPat = r.FieldByName(QStringLiteral("RUB_SAI_MT_PAT"))->AsBoolean();
    return s;
}

QString TModuleInfosVariables::FamillesRubrique(int RubCode)
{
    TKWEMemTable& f = *FkbmMemTableFamilleRUBRIQUE;
    if (!f.Active())
        return QString();
    QStringList paires;
    // The result looks like "FAM=VAL","FAM2=VAL2", quotes included, and RubriqueEstDansFamilles
    // depends on this exact form. A rubrique without families gives an empty string. The range
    // must be cancelled afterwards, because later searches use the same table.
    f.SetRange({Variant(RubCode)}, {Variant(RubCode)});
    for (f.First(); !f.Eof(); f.Next())
        paires << QLatin1Char('"') + f.FieldByName(QStringLiteral("FAM_CODE"))->AsString().trimmed() + QLatin1Char('=') +
                      f.FieldByName(QStringLiteral("FR_VALEUR"))->AsString().trimmed() + QLatin1Char('"');
    f.CancelRange();
    return paires.join(QLatin1Char(','));
}

bool TModuleInfosVariables::RubriqueEstDansFamilles(int RubCode, const QString& Familles)
{
    QString liste = Familles;
    liste.remove(QLatin1Char(' '));
    // An empty filter accepts any rubrique, so ListeRubriquesFamilles then returns every code.
    if (liste.isEmpty())
        return true;
    // The added comma lets the last pair match the same closing pattern as the others. The closing
    // quote keeps A=1 from matching "A=12", whereas A=1* does match it.
    QString r = FamillesRubrique(RubCode) + QLatin1Char(',');
    for (const QString& e : liste.split(QLatin1Char(','))) {
        // With a final star the pattern loses the star, its closing quote and comma: it matches
        // any value beginning with what precedes the star.
        const QString motif = e.endsWith(QLatin1Char('*')) ? QLatin1Char('"') + e.left(e.size() - 1)
                                                           : QLatin1Char('"') + e + QStringLiteral("\",");
        // All the families asked for must be present: one missing is enough to refuse the
        // rubrique. The comparison is case-sensitive.
        if (!r.contains(motif))
            return false;
        // A matched pair is consumed, so a filter naming the same pair twice is refused at the
        // second one.
        r.remove(motif);
    }
    return true;
}

QString TModuleInfosVariables::ListeRubriquesFamilles(const QString& Familles)
{
    QStringList codes;
    TKWEMemTable& r = *FkbmMemTableRUBRIQUE;
    if (!r.Active())
        return QString();
    QList<int> tous;
    for (r.First(); !r.Eof(); r.Next())
        tous << r.FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
    for (int code : tous)
        if (RubriqueEstDansFamilles(code, Familles))
            codes << QString::number(code);
    return codes.join(SeparateurListe());
}

QString TModuleInfosVariables::ValeursFamille(const QString& Famille)
{
    TKWEMemTable& f = *FKbmMemTableFAMILLE;
    if (!f.Active() || !f.FindKey({Variant(Famille)}))
        return QString();
    return FormaterMemo(f.FieldByName(QStringLiteral("FAM_VALEUR"))->AsString()).trimmed();
}

bool TModuleInfosVariables::EstRubriquePerso(int RubCode) const { return FListeRubriquePerso.contains(RubCode); }

QString TModuleInfosVariables::TrouverBDDRubrique(int RubCode) const
{
    // A code unknown to both bases is also answered with the maker's base; this tells where to
    // look, not that the rubrique exists.
    return EstRubriquePerso(RubCode) ? KDBCPaie : KDBCPaieZX;
}

bool TModuleInfosVariables::EstPlanPaiePerso(const QString& PpCode) const { return FListePlanDePaiePerso.contains(PpCode); }

QString TModuleInfosVariables::TrouverBDDPlanPaie(const QString& PpCode) const
{
    return EstPlanPaiePerso(PpCode) ? KDBCPaie : KDBCPaieZX;
}

// ---- Memories ----

void TModuleInfosVariables::ChargerMemoires()
{
    FListeMemoires.clear();
    auto t = OuvrirTable(KDBCPaieZX, QStringLiteral("MEMOIRE"));
    // Names are stored in upper case, and NumMemoires raises its argument likewise, which makes
    // the search case-insensitive.
    for (t->First(); !t->Eof(); t->Next())
        FListeMemoires.insert(t->FieldByName(QStringLiteral("MEM_CODE"))->AsString().toUpper(),
                              t->FieldByName(QStringLiteral("MEM_NUM"))->AsInteger());
    // A separate flag, not the emptiness of the list, records the load, so an empty MEMOIRE table
    // is not read again at each call. RazMemoires clears it to force a new read.
    FMemoiresChargees = true;
}

QString TModuleInfosVariables::NumMemoires(const QString& NomMemoire)
{
    if (!FMemoiresChargees)
        ChargerMemoires();
    auto i = FListeMemoires.constFind(NomMemoire.toUpper());
    return i == FListeMemoires.cend() ? QString() : QString::number(*i);
}

void TModuleInfosVariables::RazMemoires()
{
    FListeMemoires.clear();
    FMemoiresChargees = false;
}

// ---- Establishment formulas ----

void TModuleInfosVariables::CalculerFormules(const QString& EtaCode)
{
    FEtabCodeEnCours = EtaCode;
    // Starting from "0" keeps each formula valid when no rubrique is flagged. With rubriques 10
    // and 20 flagged, a formula becomes "0 + F3[10] + F3[20]".
    FFormuleSalaireRetablit = FFormuleEltNonAffAbs = FFormuleBaseMinCot = QStringLiteral("0");
    ++FNbLecturesFormules;
    auto q = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseD_PAIE(),
                                  QStringLiteral("SELECT RUB_CODE, VBE_SAL_RET, VBE_ELEM_NON_AFFECT, VBE_BASE_MIN_COT FROM "
                                                 "VARIABLE_BRUT_ETAB WHERE (ETA_CODE = :ETA_CODE) AND ((VBE_SAL_RET = TRUE) OR "
                                                 "(VBE_ELEM_NON_AFFECT = TRUE) OR (VBE_BASE_MIN_COT = TRUE))"),
                                  false);
    // The query is created unopened, so that the establishment code can be bound before Open.
    q->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(EtaCode);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const int code = q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
        auto ajouter = [code](QString& Formule) { Formule = Format(QStringLiteral("%s + F3[%d]"), {Formule, code}); };
        // The three flags are independent: one rubrique can enter several formulas.
        if (q->FieldByName(QStringLiteral("VBE_SAL_RET"))->AsBoolean())
            ajouter(FFormuleSalaireRetablit);
        if (q->FieldByName(QStringLiteral("VBE_ELEM_NON_AFFECT"))->AsBoolean())
            ajouter(FFormuleEltNonAffAbs);
        if (q->FieldByName(QStringLiteral("VBE_BASE_MIN_COT"))->AsBoolean())
            ajouter(FFormuleBaseMinCot);
    }
}

QString TModuleInfosVariables::RetournerFormuleSalaireRetablit(const QString& EtaCode)
{
    // One read fills all three formulas, so asking for the other two for the same establishment
    // costs no further query. Only the last establishment is kept, and alternating between two
    // reads the base each time.
    if (FEtabCodeEnCours.isEmpty() || EtaCode != FEtabCodeEnCours)
        CalculerFormules(EtaCode);
    return FFormuleSalaireRetablit;
}

QString TModuleInfosVariables::RetournerFormuleEltNonAffAbs(const QString& EtaCode)
{
    if (FEtabCodeEnCours.isEmpty() || EtaCode != FEtabCodeEnCours)
        CalculerFormules(EtaCode);
    return FFormuleEltNonAffAbs;
}

QString TModuleInfosVariables::RetournerFormuleBaseMinCot(const QString& EtaCode)
{
    if (FEtabCodeEnCours.isEmpty() || EtaCode != FEtabCodeEnCours)
        CalculerFormules(EtaCode);
    return FFormuleBaseMinCot;
}

// The order matters: the payroll data module is asked for its connection only once a dossier is
// known to be open.
bool DossierPaieConnecte() { return EstDossierOuvert() && DataModuleBDDPaie()->DatabaseD_PAIE()->Connected(); }

TModuleInfosVariables& ModuleInfosVariables()
{
    // The cast yields a null pointer when the cache object is of another type, which becomes an
    // explicit error here instead of a null dereference in the caller.
    auto* module = dynamic_cast<TModuleInfosVariables*>(&CreerCacheVariablesPaie());
    if (!module)
        throw EGestion(QStringLiteral("Le cache des rubriques de paie n'est pas disponible !"));
    return *module;
}
