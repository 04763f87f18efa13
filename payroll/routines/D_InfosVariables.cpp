// The period modules and the resolution of a payroll variable through its levels: rubrique,
// general, fund, agreement, establishment, activity (payroll/routines/D_InfosVariables.h,
// payroll/routines/U_ModuleInfosVariables.h).
#include "payroll/routines/D_InfosVariables.h"

#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_ChampsPaie.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "payroll/routines/U_Paie.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Format.h"

// Resolves a payroll variable for a year and month by filling one record and letting narrower
// levels overwrite parts of it. A period module holds the dated general, fund and agreement rows
// as tables in memory and answers for those levels. The cache keeps one such module per period and
// adds what belongs to the open dossier: it finds the fund and agreement of an establishment or
// activity, asks the module for that level, then lays the dossier rows on top. The tables are
// searched by moving their cursor, so a row's fields must be read before the next search on the
// same table.
const std::array<const char*, 10> KSuffixesElements = {"BASE_SAL", "TX_SAL", "MT_SAL", "BASE_PAT", "TX_PAT",
                                                       "MT_PAT",   "ELT_7",  "ELT_8",  "ELT_9",    "ELT_10"};
// Indexes match the first two entries of KSuffixesElements, so RubsTot[0] goes with BASE_SAL and
// RubsTot[1] with TX_SAL. The loops that clear RubsTot test i <= 1 for that reason.
const std::array<const char*, 2> KSuffixesListes = {"BASE_SAL_RUB_SELECT", "TX_SAL_RUB_SELECT"};

using namespace kwechampspaie;

namespace {

QString Colonne(const char* Prefixe, const char* Suffixe) { return QString::fromLatin1(Prefixe) + QString::fromLatin1(Suffixe); }

// The first six elements of a row (Prefixe "VAR_", "VARC_", "VC_") that are not empty.
void AppliquerSixElements(const TDataSet& Ligne, const char* Prefixe, TInfosVariable& Infos)
{
    // Stops at index 5: the last four elements are left as the rubric set them, until a dossier
    // row gives them a value. An empty column keeps the amount inherited from the level above, so
    // a row may override a single element.
    for (size_t i = 0; i < 6; ++i) {
        const QString nom = Colonne(Prefixe, KSuffixesElements[i]);
        if (!Vide(Ligne, nom)) {
            Infos.Montants[i] = Ligne.FieldByName(nom)->AsCurrency();
            Infos.ZeroNull[i] = false;
        }
    }
}

// The month table of a statement, the latest (year, month) not after the period per key.
std::unique_ptr<TKWEMemTable> TableMois(const QString& Base, const QString& Requete, int Annee, int Mois, const QString& Cle)
{
    // Requete must hold two %d, the year first and then the month. The index is unique, so the
    // statement must leave one row per key, and FindKey callers must pass their values in the
    // order of the columns in Cle.
    return KWEBdd::CreerTableMemoireRequete(Base, Format(Requete, {Annee, Mois}), mtcpoStructure, {QStringLiteral("PrimaryKey")},
                                            {Cle}, {ixPrimary | ixUnique}, QStringLiteral("PrimaryKey"));
}

}   // namespace

// ---- Period module ----

TDataModuleInfosVariables::TDataModuleInfosVariables(TModuleInfosVariables& Parent, int An, int Mo, bool EnCache)
    : FVariableDossier(std::make_unique<TKWEMemTable>()), FAnnee(An), FMois(Mo), FParent(Parent)
{
    // DATESERIAL turns year and month into one comparable date. With rows of a code at 11/2023 and
    // 3/2024, period 2/2024 loads the one of 11/2023 and period 3/2024 the other; a code whose
    // rows are all later is absent.
    FVariableGen = TableMois(
        QStringLiteral("DB_C_PAIE"),
        QStringLiteral("SELECT * FROM VARIABLE VARGEN WHERE (DATESERIAL(VARGEN.VAR_ANNEE, VARGEN.VAR_MOIS, 1) IN (SELECT "
                       "MAX(DATESERIAL(VAR_ANNEE, VAR_MOIS, 1)) FROM VARIABLE WHERE (VAR_CODE = VARGEN.VAR_CODE) AND "
                       "(DATESERIAL(VAR_ANNEE, VAR_MOIS, 1) <= DATESERIAL(%d, %d, 1))))"),
        An, Mo, QStringLiteral("VAR_CODE"));
    // The subquery is tied to the fund as well as the code, so a recent row of one fund does not
    // hide an older row of another.
    FVarCaisse = TableMois(
        QStringLiteral("DB_C_PAIE"),
        QStringLiteral("SELECT * FROM VAR_CAISSE VCAI WHERE (DATESERIAL(VCAI.VARC_ANNEE, VCAI.VARC_MOIS, 1) IN (SELECT "
                       "MAX(DATESERIAL(VARC_ANNEE, VARC_MOIS, 1)) FROM VAR_CAISSE WHERE (VARC_CODE = VCAI.VARC_CODE) AND "
                       "(TB_CODE = VCAI.TB_CODE) AND (DATESERIAL(VARC_ANNEE, VARC_MOIS, 1) <= DATESERIAL(%d, %d, 1))))"),
        An, Mo, QStringLiteral("TB_CODE;VARC_CODE"));
    // One statement serves both bases, with the latest date taken per agreement, fund and
    // variable. The two results stay in separate tables because InfosVariableConventionnelle
    // chooses between them by the origin of the agreement.
    const QString conv = QStringLiteral(
        "SELECT * FROM VARIABLE_CONVENTIONNELLE VCONV WHERE (DATESERIAL(VCONV.VC_ANNEE, VCONV.VC_MOIS, 1) IN (SELECT "
        "MAX(DATESERIAL(VC_ANNEE, VC_MOIS, 1)) FROM VARIABLE_CONVENTIONNELLE WHERE (VC_CODE = VCONV.VC_CODE) AND (PC_CODE = "
        "VCONV.PC_CODE) AND (TB_CODE = VCONV.TB_CODE) AND (DATESERIAL(VC_ANNEE, VC_MOIS, 1) <= DATESERIAL(%d, %d, 1))))");
    FVarConvCommun = TableMois(QStringLiteral("DB_C_PAIEZX"), conv, An, Mo, QStringLiteral("PC_CODE;TB_CODE;VC_CODE"));
    FVarConvPerso = TableMois(QStringLiteral("DB_C_PAIE"), conv, An, Mo, QStringLiteral("PC_CODE;TB_CODE;VC_CODE"));
    InfosActEnCache(EnCache);
}

// Defined here, where TKWEMemTable is a complete type, as a unique_ptr needs in order to delete
// what it owns.
TDataModuleInfosVariables::~TDataModuleInfosVariables() = default;

// Loads or drops the dossier rows of the module's month. The table is replaced before any test, so
// switching the cache off, or calling again with no dossier open, leaves no rows of an earlier
// load. AppliquerLigneDossier tests Active() to cope with a table that was never loaded.
void TDataModuleInfosVariables::InfosActEnCache(bool EnCache)
{
    FVariableDossier = std::make_unique<TKWEMemTable>();
    if (!EnCache || !DossierPaieConnecte())
        return;
    TKWEDataBase* base = BaseMillesime(FAnnee, true);
    if (!base->Connected())
        return;
    // The filter is on the month alone, since the base opened just above is already the one of
    // FAnnee.
    auto q = KWEBdd::CreerRequete(base, Format(QStringLiteral("SELECT * FROM VARIABLE WHERE (VAR_PERIODE = %d)"), {FMois}));
    FVariableDossier->LoadFromDataSet(*q, mtcpoStructure);
    // The index is added only if the load did not already bring one of that name.
    // AppliquerLigneDossier relies on this column order: establishment, activity, variable.
    if (FVariableDossier->IndexDefs().IndexOf(QStringLiteral("PrimaryKey")) < 0)
        FVariableDossier->AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("ETA_CODE;ACT_CODE;VAR_CODE"), ixPrimary | ixUnique);
    FVariableDossier->SetIndexName(QStringLiteral("PrimaryKey"));
}

// Starts from the rubric and overlays the general row. The label has three sources, the last
// non-empty one winning: RUB_LIB, then VAR_LIB, then LIB_LIB of LIBELLE. An unknown code raises
// nothing and returns a record holding little more than its code.
TInfosVariable TDataModuleInfosVariables::InfosVariableGenerale(int CodeVar)
{
    TInfosVariable infos = FParent.InfosRubrique(CodeVar);
    TKWEMemTable& g = *FVariableGen;
    if (g.FindKey({Variant(CodeVar)})) {
        infos.VarExcedentRetPrev = Entier(g, QStringLiteral("VAR_EXCEDENT_RETPREV"));
        const QString lib = Texte(g, QStringLiteral("VAR_LIB")).trimmed();
        if (!lib.isEmpty())
            infos.VarLib = lib;
        const QString nat = Texte(g, QStringLiteral("VAR_NAT")).trimmed();
        if (!nat.isEmpty())
            infos.VarNat = nat.at(0);
        // Flags are copied whatever their value, unlike the amounts below, where an empty column
        // changes nothing.
        infos.CRDS = Booleen(g, QStringLiteral("VAR_CRDS"));
        infos.TCPP = Booleen(g, QStringLiteral("VAR_TCPP"));
        infos.ForfaitSocial = Booleen(g, QStringLiteral("VAR_FORF_SOC"));
        infos.ForfaitSocial16 = Booleen(g, QStringLiteral("VAR_FORF_SOC_16"));
        AppliquerSixElements(g, "VAR_", infos);
    }
    // Read from the base at each call and without a date, so this label is the same for every
    // period, whereas VAR_LIB follows the row of the period.
    const QString lib = LireChamp(DataModuleBDDPaie()->DatabaseC_PAIE(),
                                  QStringLiteral("SELECT LIB_LIB FROM LIBELLE WHERE (LIB_TYPE = :LIB_TYPE) AND (LIB_CODE = :LIB_CODE)"),
                                  {{QStringLiteral("LIB_TYPE"), QStringLiteral("B")}, {QStringLiteral("LIB_CODE"), CodeVar}},
                                  QStringLiteral("LIB_LIB"))
                            .trimmed();
    if (!lib.isEmpty())
        infos.VarLib = lib;
    // Set last and in every case, so a filled VarCode does not prove that the variable exists.
    infos.VarCode = CodeVar;
    return infos;
}

// An empty fund gives the general result, while a code missing from TYPE_BORDEREAU raises before
// anything is resolved.
TInfosVariable TDataModuleInfosVariables::InfosVariableCaisse(int CodeVar, const QString& TbCode)
{
    if (!TbCode.isEmpty() && !FParent.TableTYPE_BORDEREAU()->FindKey({Variant(TbCode)}))
        throw EGestion(Format(QStringLiteral("La caisse \"%s\" n'existe pas !"), {TbCode}));
    TInfosVariable infos = InfosVariableGenerale(CodeVar);
    if (TbCode.isEmpty())
        return infos;
    TKWEMemTable& c = *FVarCaisse;
    if (c.FindKey({Variant(TbCode), Variant(CodeVar)})) {
        // The fund row replaces these flags even when they are false. ForfaitSocial16 is not read
        // at this level and keeps its general value.
        infos.CRDS = Booleen(c, QStringLiteral("VARC_CRDS"));
        infos.TCPP = Booleen(c, QStringLiteral("VARC_TCPP"));
        infos.ForfaitSocial = Booleen(c, QStringLiteral("VARC_FORF_SOC"));
        infos.VarExcedentRetPrev = Entier(c, QStringLiteral("VARC_EXCEDENT_RETPREV"));
        AppliquerSixElements(c, "VARC_", infos);
    }
    // The label of the fund line is looked up even when the fund has no dated row for the
    // variable, and it wins over the labels of the general level.
    const QString lib = LireChamp(DataModuleBDDPaie()->DatabaseC_PAIE(),
                                  QStringLiteral("SELECT PODC_LIB FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) AND (RUB_CODE = :RUB_CODE)"),
                                  {{QStringLiteral("TB_CODE"), TbCode}, {QStringLiteral("RUB_CODE"), CodeVar}},
                                  QStringLiteral("PODC_LIB"))
                            .trimmed();
    if (!lib.isEmpty())
        infos.VarLib = lib;
    return infos;
}

// Adds the agreement to the fund level, or to the general level when TbCode is empty. An agreement
// found in neither table raises.
TInfosVariable TDataModuleInfosVariables::InfosVariableConventionnelle(int CodeVar, const QString& ParamConv, const QString& TbCode)
{
    // The personal table is searched first, so an agreement code present in both takes its rows
    // from DB_C_PAIE alone.
    TKWEMemTable* generale = nullptr;
    TKWEMemTable* caisse = nullptr;
    if (FParent.TablePARAM_CONV_PERSO()->FindKey({Variant(ParamConv)}))
        generale = caisse = FVarConvPerso.get();
    else if (FParent.TablePARAM_CONV_COMMUN()->FindKey({Variant(ParamConv)})) {
        generale = FVarConvCommun.get();
        // A common agreement can still have rows for personal funds: for fund "#DO_PREV" they are
        // looked up in the common table, for "DO_PREV" in the personal one.
        caisse = TbCode.startsWith(QLatin1Char('#')) ? FVarConvCommun.get() : FVarConvPerso.get();
    } else
        throw EGestion(Format(QStringLiteral("Le paramètre conventionnel \"%s\" n'existe pas !"), {ParamConv}));
    TInfosVariable infos = TbCode.isEmpty() ? InfosVariableGenerale(CodeVar) : InfosVariableCaisse(CodeVar, TbCode);
    // An agreement row brings its CRDS flag and the first six elements; label, nature and the
    // other flags stay those of the fund or general level.
    auto appliquer = [&](TKWEMemTable& Table, const QString& Caisse) {
        if (!Table.FindKey({Variant(ParamConv), Variant(Caisse), Variant(CodeVar)}))
            return;
        infos.CRDS = Booleen(Table, QStringLiteral("VC_CRDS"));
        AppliquerSixElements(Table, "VC_", infos);
    };
    // The row without a fund goes first so that the fund's own row can override it. If the first
    // gives TX_SAL 2 and TX_PAT 3 and the second only TX_PAT 4, the result is 2 and 4.
    appliquer(*generale, QString());
    if (!TbCode.isEmpty())
        appliquer(*caisse, TbCode);
    return infos;
}

// ---- The cache's operations ----

TDataModuleInfosVariables& TModuleInfosVariables::SelectionnerDataModule(int Millesime, int Periode)
{
    // Shortcut for successive calls on the same period, which then need neither the key nor the
    // map search.
    if (FDataModuleEC && FDataModuleEC->Annee() == Millesime && FDataModuleEC->Mois() == Periode)
        return *FDataModuleEC;
    // Fixed widths keep the keys distinct: period 3 of 2024 gives " 32024" and period 12 gives
    // "122024".
    const QString cle = Format(QStringLiteral("%2d%4d"), {Periode, Millesime});
    auto i = FDataModules.find(cle);
    if (i == FDataModules.end())
        i = FDataModules.emplace(cle, std::make_unique<TDataModuleInfosVariables>(*this, Millesime, Periode, FVarDossierEnCache)).first;
    // A plain pointer to a module owned by FDataModules, valid as long as its entry stays in the
    // map. The general, fund and agreement rows of a module are those read when it was built;
    // later calls for the period reuse them.
    FDataModuleEC = i->second.get();
    return *FDataModuleEC;
}

// An unknown rubric gives a default record rather than an error, so the levels above it in the
// chain can still fill it.
TInfosVariable TModuleInfosVariables::InfosRubrique(int CodeVar)
{
    TInfosVariable infos;
    if (!TrouverRubrique(CodeVar))
        return infos;
    const TKWEMemTable& r = *FkbmMemTableRUBRIQUE;
    const QString type = Texte(r, QStringLiteral("RUB_TYPE_CHARGE"));
    // Type "1" sets the tenth rule, "2" the maintenance rule and "3" both; another value sets
    // neither.
    infos.RegleDixieme = type == QLatin1String("1") || type == QLatin1String("3");
    infos.RegleMaintien = type == QLatin1String("2") || type == QLatin1String("3");
    if (infos.RegleDixieme || infos.RegleMaintien) {
        // Index 7 is ELT_8. The general, fund and agreement levels stop at index 5, so this 100
        // holds until a dossier row fills VAR_ELT_8.
        infos.Montants[7] = Currency(100);
        infos.ZeroNull[7] = false;
    }
    const QString sai = Texte(r, QStringLiteral("RUB_SAI_TYPE")).trimmed();
    if (!sai.isEmpty())
        infos.VarNat = sai.at(0);
    infos.VarLib = Texte(r, QStringLiteral("RUB_LIB")).trimmed();
    return infos;
}

// The three methods that follow delegate to the module of the period, which is built on first use
// and becomes the current one.
TInfosVariable TModuleInfosVariables::InfosVariableGenerale(int CodeVar, int Millesime, int Periode)
{
    return SelectionnerDataModule(Millesime, Periode).InfosVariableGenerale(CodeVar);
}

TInfosVariable TModuleInfosVariables::InfosVariableCaisse(int CodeVar, int Millesime, int Periode, const QString& TbCode)
{
    return SelectionnerDataModule(Millesime, Periode).InfosVariableCaisse(CodeVar, TbCode);
}

TInfosVariable TModuleInfosVariables::InfosVariableConventionnelle(int CodeVar, int Millesime, int Periode, const QString& ParamConv,
                                                                   const QString& TbCode)
{
    return SelectionnerDataModule(Millesime, Periode).InfosVariableConventionnelle(CodeVar, ParamConv, TbCode);
}

// Overlays a dossier row, of an establishment or an activity. The three loops at the end must keep
// their order: rubric list, grid, then amount. Each one clears the rival sources of the element it
// sets, so the amount wins over the grid and the grid over the list.
void TModuleInfosVariables::AppliquerVariableDossier(const TDataSet& Ligne, TInfosVariable& Infos)
{
    const QString nat = Texte(Ligne, QStringLiteral("VAR_NAT")).trimmed();
    if (!nat.isEmpty())
        Infos.VarNat = nat.at(0);
    // An empty label keeps the inherited one, but a label of exactly one space is taken, which
    // lets a row blank the label. Two spaces are ignored. The text is stored untrimmed, unlike at
    // the other levels.
    const QString lib = Texte(Ligne, QStringLiteral("VAR_LIB"));
    if (!lib.trimmed().isEmpty())
        Infos.VarLib = lib;
    else if (lib == QLatin1String(" "))
        Infos.VarLib = lib;
    const QString memo = FormaterMemo(Texte(Ligne, QStringLiteral("VAR_LIB_MEMO"))).trimmed();
    if (!memo.isEmpty())
        Infos.VarLibMemo = memo;
    // From here to VarIdPas the columns are copied without a test, so an empty one erases the
    // inherited value.
    Infos.CRDS = Booleen(Ligne, QStringLiteral("VAR_CRDS"));
    Infos.TCPP = Booleen(Ligne, QStringLiteral("VAR_TCPP"));
    Infos.ForfaitSocial = Booleen(Ligne, QStringLiteral("VAR_FORF_SOC"));
    Infos.ForfaitSocial16 = Booleen(Ligne, QStringLiteral("VAR_FORF_SOC_16"));
    Infos.VarExcedentRetPrev = Entier(Ligne, QStringLiteral("VAR_EXCEDENT_RETPREV"));
    // Replaces the two rules deduced from the rubric type; the 100 that InfosRubrique put in
    // element 7 is not touched by this and stays.
    Infos.RegleDixieme = Booleen(Ligne, QStringLiteral("VAR_REGLE_DIXIEME"));
    Infos.RegleMaintien = Booleen(Ligne, QStringLiteral("VAR_REGLE_MAINTIEN"));
    Infos.VarDateRatDeb = DateHeure(Ligne, QStringLiteral("VAR_DATE_RAT_DEB"));
    Infos.VarDateRatFin = DateHeure(Ligne, QStringLiteral("VAR_DATE_RAT_FIN"));
    Infos.VarDateVersOrigine = DateHeure(Ligne, QStringLiteral("VAR_DATE_VERS_ORIGINE"));
    Infos.VarCodePopulation = Texte(Ligne, QStringLiteral("VAR_CODE_POPULATION"));
    Infos.VarCodeOption = Texte(Ligne, QStringLiteral("VAR_CODE_OPTION"));
    Infos.VarTypeBase = Texte(Ligne, QStringLiteral("VAR_TYPE_BASE"));
    Infos.BaseCotis = Entier(Ligne, QStringLiteral("VAR_BASE_COTIS"));
    Infos.VarNbrJoursPss = Entier(Ligne, QStringLiteral("VAR_NBR_JOURS_PSS"));
    Infos.VarIdPas = Texte(Ligne, QStringLiteral("VAR_ID_PAS"));
    for (size_t i = 0; i < 2; ++i) {
        const QString liste = Texte(Ligne, Colonne("VAR_", KSuffixesListes[i]));
        if (!liste.isEmpty()) {
            Infos.RubsTot[i] = liste;
            // The inherited amount is dropped, and ZeroNull set to true tells this zero from an
            // amount actually entered.
            Infos.Montants[i] = Currency();
            Infos.ZeroNull[i] = true;
            Infos.GriCode[i].clear();
        }
    }
    // Grids exist for the first six elements; a grid also removes the list just set for index 0 or
    // 1.
    for (size_t i = 0; i < 6; ++i) {
        const QString grille = Texte(Ligne, Colonne("GRI_", KSuffixesElements[i]));
        if (!grille.isEmpty()) {
            Infos.GriCode[i] = grille;
            Infos.Montants[i] = Currency();
            Infos.ZeroNull[i] = true;
            if (i <= 1)
                Infos.RubsTot[i].clear();
        }
    }
    // With a rubric list for the salary base and VAR_BASE_SAL at 1500, the first loop fills
    // RubsTot[0], then this one sets Montants[0] to 1500 and clears the list. Elements 6 to 9 have
    // neither list nor grid, hence the two limits below.
    for (size_t i = 0; i < 10; ++i) {
        const QString nom = Colonne("VAR_", KSuffixesElements[i]);
        if (!Vide(Ligne, nom)) {
            Infos.Montants[i] = Ligne.FieldByName(nom)->AsCurrency();
            Infos.ZeroNull[i] = false;
            if (i <= 1)
                Infos.RubsTot[i].clear();
            if (i <= 5)
                Infos.GriCode[i].clear();
        }
    }
}

// Finds the dossier row by establishment, activity and variable, and returns whether there was
// one; Infos is unchanged if not. An establishment row is asked for with activity 0, an activity
// row with an empty establishment.
bool TModuleInfosVariables::AppliquerLigneDossier(TInfosVariable& Infos, TDataModuleInfosVariables& Module, TKWEDataBase* Base,
                                                  int CodeVar, int Periode, const QString& EtabCode, int ActCode)
{
    // With the cache on, Base and Periode go unused: the module's table already holds the rows of
    // its own year and month.
    if (FVarDossierEnCache) {
        TKWEMemTable& t = *Module.kbmMemTableVARIABLE_DOSSIER();
        if (!t.Active() || !t.FindKey({Variant(EtabCode), Variant(ActCode), Variant(CodeVar)}))
            return false;
        AppliquerVariableDossier(t, Infos);
        return true;
    }
    bool trouve = false;
    LirePremiereLigne(Base,
                      QStringLiteral("SELECT * FROM VARIABLE WHERE (ETA_CODE = :ETA_CODE) AND (ACT_CODE = :ACT_CODE) AND "
                                     "(VAR_CODE = :VAR_CODE) AND (VAR_PERIODE = :VAR_PERIODE)"),
                      {{QStringLiteral("ETA_CODE"), EtabCode},
                       {QStringLiteral("ACT_CODE"), ActCode},
                       {QStringLiteral("VAR_CODE"), CodeVar},
                       {QStringLiteral("VAR_PERIODE"), Periode}},
                      [&](TDataSet& Ligne) {
                          // The callback can be given an empty dataset, so Eof is tested before
                          // any column is read.
                          trouve = !Ligne.Eof();
                          if (trouve)
                              AppliquerVariableDossier(Ligne, Infos);
                      });
    return trouve;
}

// Base must be connected, which both callers check first. Infos is an output: the level above
// replaces it whole, so anything the caller put in it is lost.
void TModuleInfosVariables::AppliquerEtablissement(TInfosVariable& Infos, TDataModuleInfosVariables& Module, TKWEDataBase* Base,
                                                   int CodeVar, int Periode, const QString& EtabCode, const QString& ParamConv,
                                                   const QStringList* VariablesNivEtab, bool NiveauSuperieur)
{
    // 5. The fund of the variable for the establishment, else for every establishment.
    const QString requeteCaisse =
        QStringLiteral("SELECT TB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = :ETA_CODE) AND (RUB_CODE = :RUB_CODE)");
    bool trouve = false;
    QString caisse = LireChamp(Base, requeteCaisse, {{QStringLiteral("ETA_CODE"), EtabCode}, {QStringLiteral("RUB_CODE"), CodeVar}},
                               QStringLiteral("TB_CODE"), &trouve);
    // The test is on the line being found, not on the fund being filled: an establishment line
    // with an empty TB_CODE still stops the search, and the variable then has no fund.
    if (!trouve)
        caisse = LireChamp(Base, requeteCaisse, {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("RUB_CODE"), CodeVar}},
                           QStringLiteral("TB_CODE"));
    // 6. The level above.
    if (!ParamConv.isEmpty())
        Infos = Module.InfosVariableConventionnelle(CodeVar, ParamConv, caisse);
    else if (!caisse.isEmpty())
        Infos = Module.InfosVariableCaisse(CodeVar, caisse);
    else
        Infos = Module.InfosVariableGenerale(CodeVar);
    // 7. The establishment's own row and label.
    if (NiveauSuperieur || (VariablesNivEtab && !VariablesNivEtab->contains(QString::number(CodeVar))))
        return;
    // Not reached when the caller wants the level above, or gives a list of codes without this
    // one; a null list means no restriction. Activity 0 selects the establishment's own row.
    AppliquerLigneDossier(Infos, Module, Base, CodeVar, Periode, EtabCode, 0);
    const QString requeteLibelle = QStringLiteral(
        "SELECT LIB_LIB FROM LIBELLE WHERE (ETA_CODE = :ETA_CODE) AND (LIB_TYPE = :LIB_TYPE) AND (LIB_CODE = :LIB_CODE)");
    // The establishment's label is tried before the one with an empty ETA_CODE. The first line
    // found ends the search even if its text is blank, in which case the label resolved so far is
    // kept. A non-blank one wins over VAR_LIB.
    for (const QString& eta : {EtabCode, QString()}) {
        const QString lib = LireChamp(Base, requeteLibelle,
                                      {{QStringLiteral("ETA_CODE"), eta}, {QStringLiteral("LIB_TYPE"), QStringLiteral("B")},
                                       {QStringLiteral("LIB_CODE"), CodeVar}},
                                      QStringLiteral("LIB_LIB"), &trouve);
        if (trouve) {
            if (!lib.trimmed().isEmpty())
                Infos.VarLib = lib.trimmed();
            break;
        }
    }
}

// The fund argument is ignored, as the fund is read from LIGNE_CAISSE of the year's base. An
// agreement passed in ParamConv takes precedence over the establishment's own.
TInfosVariable TModuleInfosVariables::InfosVariableEtablissement(int CodeVar, int Millesime, int Periode, const QString& EtabCode,
                                                                 const QString& ParamConv, const QString& /*TbCode*/,
                                                                 const QStringList* VariablesNivEtab, bool NiveauSuperieur)
{
    TDataModuleInfosVariables& module = SelectionnerDataModule(Millesime, Periode);
    if (!DossierPaieConnecte())
        throw EGestion(QStringLiteral("Variables d'établissement indisponibles sans dossier ouvert !"));
    TInfosVariable infos;
    TKWEDataBase* base = BaseMillesime(Millesime, true);
    // Without a base for that year the result is reduced to the code and a label; no amounts are
    // resolved, not even the general ones.
    if (!base->Connected()) {
        infos.VarCode = CodeVar;
        LibelleVariable(CodeVar, QLatin1Char('B'), EtabCode, infos.VarLib, false);
        return infos;
    }
    // If no agreement is found either, the string stays empty and AppliquerEtablissement falls
    // back to the fund or general level.
    QString convention = ParamConv;
    if (convention.isEmpty())
        convention = FParamConvEnCache
                         ? FListeInfosEta.value(EtabCode)
                         : LireChamp(DataModuleBDDPaie()->DatabaseD_PAIE(),
                                     QStringLiteral("SELECT PC_CODE FROM ETABLISSEMENT WHERE (ETA_CODE = :ETA_CODE)"),
                                     {{QStringLiteral("ETA_CODE"), EtabCode}}, QStringLiteral("PC_CODE"));
    AppliquerEtablissement(infos, module, base, CodeVar, Periode, EtabCode, convention, VariablesNivEtab, NiveauSuperieur);
    return infos;
}

// Resolves the establishment of the activity first, then overlays the activity's row, which
// therefore has the last word on the amounts it fills.
TInfosVariable TModuleInfosVariables::InfosVariableActivite(int CodeVar, int Millesime, int Periode, int Activite,
                                                            const QStringList* VariablesNivEtab, const QStringList* VariablesNivAct,
                                                            bool NiveauSuperieur)
{
    TDataModuleInfosVariables& module = SelectionnerDataModule(Millesime, Periode);
    if (!DossierPaieConnecte())
        throw EGestion(QStringLiteral("Variables d'activités indisponibles sans dossier ouvert !"));
    TInfosVariable infos;
    TKWEDataBase* base = BaseMillesime(Millesime, true);
    if (!base->Connected()) {
        infos.VarCode = CodeVar;
        LibelleVariable(CodeVar, QLatin1Char('B'), QString(), infos.VarLib, false);
        return infos;
    }
    QString etablissement, convention;
    if (FParamConvEnCache) {
        // The cached value holds establishment and agreement separated by a semicolon: "001;C12"
        // gives "001" and "C12". An activity missing from the list gives two empty strings, as
        // does one not found by the query below.
        const QString valeur = FListeInfosAct.value(QString::number(Activite));
        etablissement = valeur.section(QLatin1Char(';'), 0, 0);
        convention = valeur.section(QLatin1Char(';'), 1);
    } else {
        LirePremiereLigne(DataModuleBDDPaie()->DatabaseD_PAIE(),
                          QStringLiteral("SELECT ETA_CODE, PC_CODE FROM ACTIVITE WHERE (ACT_CODE = :ACT_CODE)"),
                          {{QStringLiteral("ACT_CODE"), Activite}}, [&](TDataSet& Ligne) {
                              if (Ligne.Eof())
                                  return;
                              etablissement = Ligne.FieldByName(QStringLiteral("ETA_CODE"))->AsString();
                              convention = Ligne.FieldByName(QStringLiteral("PC_CODE"))->AsString();
                          });
    }
    // Passes false because NiveauSuperieur means here the level above the activity, which is the
    // establishment with its own row included. That row remains subject to VariablesNivEtab.
    AppliquerEtablissement(infos, module, base, CodeVar, Periode, etablissement, convention, VariablesNivEtab, false);
    // As for the establishment, a null list lets any code through. No label is looked up in
    // LIBELLE for the activity, so its label can come only from VAR_LIB of this row or from the
    // levels above.
    if (!NiveauSuperieur && (!VariablesNivAct || VariablesNivAct->contains(QString::number(CodeVar))))
        AppliquerLigneDossier(infos, module, base, CodeVar, Periode, QString(), Activite);
    return infos;
}
