/*
 * Brings the data of yearly payroll declarations to a layout where each row belongs to a numbered
 * generation, then converts codes to the N4DS nomenclature. The DADS steps loop over the
 * generations of a dossier and fill, tag or remove rows for each one. The cleaning step compares
 * rows with the selection tables that TMajDadsCode fills, so that selection has to exist before it
 * runs. The conversion steps are lists of UPDATE statements whose order matters, because several
 * of them test columns that others change.
 */
#include "schema/paie/U_MAJEtapesPaie_Declarations.h"

#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <QSet>
#include <utility>
#include <vector>

// The marker holds the place of a generation code in the common table until TMajDadsCode writes
// the real one. Nature 04 has its own value so that a dossier with both kinds of declaration can
// tell their rows apart. The two values must stay equal to the literals in TMajDADSCodeC_PAIE.
int MarqueurGenerationDADS(const QString& Nature) { return Nature == QLatin1String("04") ? -2 : -1; }

// Rewrites one column from the two-digit codes to the three-digit ones, with one UPDATE per pair.
// The table and column names go into the SQL as they are, so callers must pass constants.
void ConvertirCodesN4DS(TKWEDataBase& Base, const QString& Table, const QString& Colonne)
{
    // Every old code has two digits and every new one three, so no result can be converted again
    // by a later pair or a second run. Several old codes share a target, for example 09, 10 and 30
    // all become 100, so the conversion cannot be undone. A code that is not listed, such as 50,
    // stays unchanged.
    static const std::pair<const char*, const char*> paires[] = {
        {"04", "110"}, {"05", "112"}, {"06", "114"}, {"07", "507"}, {"08", "107"}, {"09", "100"}, {"10", "100"},
        {"11", "105"}, {"12", "501"}, {"13", "202"}, {"14", "203"}, {"30", "100"}, {"31", "401"}, {"32", "205"},
        {"33", "205"}, {"34", "521"}, {"35", "601"}, {"36", "100"}, {"37", "100"}, {"38", "301"}, {"39", "602"},
        {"40", "100"}, {"41", "100"}, {"42", "100"}, {"43", "106"}, {"44", "106"}, {"45", "100"}, {"46", "107"},
        {"47", "109"}, {"48", "204"}, {"49", "100"}, {"51", "520"}, {"52", "201"}, {"53", "100"}, {"54", "501"},
        {"55", "501"}, {"56", "413"}, {"57", "501"}, {"58", "206"}, {"59", "206"}, {"60", "100"}, {"61", "519"},
        {"62", "701"}, {"63", "206"}};
    for (const auto& [ancien, nouveau] : paires)
        ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %s SET %s = \"%s\" WHERE %s = \"%s\""),
                                     {Table, Colonne, QString::fromLatin1(nouveau), Colonne, QString::fromLatin1(ancien)}));
}

namespace {

struct TGenerationDADS {
    int Code;
    QString TypeDest, Nature;
};

// Loads the generations by ascending code. The order has an effect in TMajDadsCode, where later
// generations overwrite or find already replaced what earlier ones wrote.
std::vector<TGenerationDADS> GenerationsDADS(TKWEDataBase& Base)
{
    std::vector<TGenerationDADS> r;
    for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT DADS_CODE, DADS_TYPE_DEST, DADS_NAT_DECL FROM "
                                                         "DADS_GENERATION ORDER BY DADS_CODE"));
         !q->Eof(); q->Next())
        r.push_back({q->FieldByName(QStringLiteral("DADS_CODE"))->AsInteger(),
                     q->FieldByName(QStringLiteral("DADS_TYPE_DEST"))->AsString(),
                     q->FieldByName(QStringLiteral("DADS_NAT_DECL"))->AsString()});
    return r;
}

// Returns the column as text whatever its type, so that numeric activity codes and textual
// establishment codes go through the same path.
QStringList ValeursColonneDADS(TKWEDataBase& Base, const QString& Requete, const QString& Colonne)
{
    QStringList r;
    for (auto q = OuvrirRequetePaie(Base, Requete); !q->Eof(); q->Next())
        r << q->FieldByName(Colonne)->AsString();
    return r;
}

class TMajDADSCodeC_PAIE : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE GENERATION_DADSU SET GD_DADS_CODE = -1 WHERE (GD_NAT_DECL <> "
                                                 "\"04\") AND (GD_DADS_CODE = NULL)"));
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE GENERATION_DADSU SET GD_DADS_CODE = -2 WHERE (GD_NAT_DECL = "
                                                 "\"04\") AND (GD_DADS_CODE = NULL)"));
        });
    }
};

// Links the data of a dossier to its generations in three moves for each one: fill its selection
// tables if they are empty, give it the isolated amounts when it is of type D, and put its code in
// the common table in place of the marker.
class TMajDadsCode : public TExecuter {
public:
    void Executer() override
    {
        const QString param = Param();
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), param, TLiaisonEtapeMAJ::Dossier, [&param](TKWEDataBase& Base) {
            for (const TGenerationDADS& g : GenerationsDADS(Base)) {
                // The UNION looks at the three selection tables together. One row in any of them
                // means the selection was already made, and none of the three is then filled,
                // which protects a user's choice and makes the step repeatable.
                if (!RequeteNonVidePaie(
                        Base, Format(QStringLiteral("SELECT DADS_CODE FROM DADS_GEN_ACTIVITE WHERE (DADS_CODE = %0:d)UNION "
                                                    "SELECT DADS_CODE FROM DADS_GEN_ETABLISSEMENT WHERE (DADS_CODE = "
                                                    "%0:d)UNION SELECT DADS_CODE FROM DADS_GEN_HONORAIRE WHERE (DADS_CODE "
                                                    "= %0:d)"),
                                     {g.Code}))) {
                    // The prefix builds the column names: ACTIVITE with ACT gives ACT_CODE and
                    // ACT_DADSU_EXCLURE, and the target table DADS_GEN_ACTIVITE.
                    for (const auto& [table, prefixe] :
                         {std::pair{"ACTIVITE", "ACT"}, std::pair{"ETABLISSEMENT", "ETA"}, std::pair{"HONORAIRE", "HN"}}) {
                        const QString t = QString::fromLatin1(table), p = QString::fromLatin1(prefixe);
                        const QString colonne = p + QStringLiteral("_CODE");
                        // By default a generation takes everything not marked as excluded.
                        for (const QString& code : ValeursColonneDADS(
                                 Base, Format(QStringLiteral("SELECT %s_CODE FROM %s WHERE %s_DADSU_EXCLURE = FALSE"), {p, t, p}),
                                 colonne)) {
                            // Codes read from the base reach the statement as literals.
                            const QString valeur = t == QLatin1String("ETABLISSEMENT") ? LitTexte(code)
                                                                                       : QString::number(code.toInt());
                            ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO DADS_GEN_%s(DADS_CODE, %s_CODE) VALUES "),
                                                         {t, p})
                                                      + Format(QStringLiteral("(%d, %s)"), {g.Code, valeur}));
                        }
                    }
                }
                // These updates have no WHERE clause, so every row of the four tables takes the
                // code. If a dossier has several generations of type D, the last one, with the
                // highest code, keeps them all.
                if (g.TypeDest == QLatin1String("D"))
                    for (const char* table : {"OPS_ACTIVITE", "BONIFICATION", "MONTANT_ISOLE", "MONTANT_HONORAIRE"})
                        ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %s SET DADS_CODE = %d"),
                                                     {QString::fromLatin1(table), g.Code}));
                QString cabinet, dossier;
                // The common table holds the rows of many dossiers, so the cabinet and dossier
                // codes are taken from the script parameter to restrict the update below to this
                // one.
                ExtraireCabinetDossier(param, cabinet, dossier);
                // The common rows still marked for this nature (the marker TMajDADSCodeC_PAIE gave it).
                ExecuterSQLPaie(QStringLiteral("DB_C_PAIE"),
                                Format(QStringLiteral("UPDATE GENERATION_DADSU SET GD_DADS_CODE = %d WHERE (GD_DADS_CODE = "
                                                      "%d) AND (CAB_CODE = %s) AND (DOS_CODE = %s) AND (GD_MILLESIME = %d)"),
                                       {g.Code, MarqueurGenerationDADS(g.Nature), LitTexte(cabinet), LitTexte(dossier),
                                        AnneeBasePaie(param)}));
            }
        });
    }
};

// Copies the training and apprenticeship tax settings of the establishments into a table kept per
// generation, so that each declaration has its own values.
class TMajDadsTaxeEtab : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            for (const TGenerationDADS& g : GenerationsDADS(Base)) {
                // A generation that already has one row is skipped entirely, so values edited
                // since are not overwritten. An establishment created later is not added to it
                // either.
                if (RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT DADS_CODE FROM DADS_TAXE_ETABLISSEMENT WHERE "
                                                                   "(DADS_CODE = %d)"),
                                                    {g.Code})))
                    continue;
                QStringList insertions;
                for (auto e = OuvrirRequetePaie(Base, QStringLiteral("SELECT * FROM ETABLISSEMENT ORDER BY ETA_CODE"));
                     !e->Eof(); e->Next()) {
                    // The lambda holds the cursor by reference and reads the current row at each
                    // call, so one definition serves the whole loop body.
                    const auto f = [&e](const char* Nom) -> const TField& { return *e->FieldByName(QString::fromLatin1(Nom)); };
                    insertions << QStringLiteral("INSERT INTO DADS_TAXE_ETABLISSEMENT (DADS_CODE, ETA_CODE, DTE_CODE_TAXE_APP, "
                                                 "DTE_CODE_FMT_PROF, DTE_TA_CHOIX, DTE_FC_CHOIX, DTE_TA_MTT, DTE_FC_CDD_MTT, "
                                                 "DTE_FC_MTT)  VALUES (")
                                      + QStringList{QString::number(g.Code), LitTexte(f("ETA_CODE").AsString()),
                                                    LitTexte(f("ETA_CODE_TAXE_APP").AsString()),
                                                    LitTexte(f("ETA_CODE_FMT_PROF").AsString()),
                                                    QString::number(f("ETA_TA_CHOIX").AsInteger()),
                                                    QString::number(f("ETA_FC_CHOIX").AsInteger()),
                                                    LitNombre(f("ETA_TA_MTT").AsFloat()), LitNombre(f("ETA_FC_CDD_MTT").AsFloat()),
                                                    LitNombre(f("ETA_FC_MTT").AsFloat())}
                                            .join(QStringLiteral(", "))
                                      + QLatin1Char(')');
                }
                for (const QString& i : insertions)
                    ExecuterSQLPaie(Base, i);
            }
        });
    }
};

// Deletes the tax and social rows of activities that a generation does not select. It relies on
// the selection tables being filled: for a generation with an empty selection, the rows of every
// activity would be deleted, so TMajDadsCode has to come first.
class TMajNettoyageDFS : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // The activities do not depend on the generation, so they are read once and reused for
            // each.
            std::vector<std::pair<int, QString>> activites;
            for (auto a = OuvrirRequetePaie(Base, QStringLiteral("SELECT ACT_CODE, ETA_CODE FROM ACTIVITE ORDER BY ETA_CODE, "
                                                                 "ACT_CODE"));
                 !a->Eof(); a->Next())
                activites.emplace_back(a->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(),
                                       a->FieldByName(QStringLiteral("ETA_CODE"))->AsString());
            for (const TGenerationDADS& g : GenerationsDADS(Base)) {
                const QStringList etabs = ValeursColonneDADS(
                    Base, Format(QStringLiteral("SELECT ETA_CODE FROM DADS_GEN_ETABLISSEMENT WHERE DADS_CODE = %d"), {g.Code}),
                    QStringLiteral("ETA_CODE"));
                const QStringList acts = ValeursColonneDADS(
                    Base, Format(QStringLiteral("SELECT ACT_CODE FROM DADS_GEN_ACTIVITE WHERE DADS_CODE = %d"), {g.Code}),
                    QStringLiteral("ACT_CODE"));
                // Sets make the two tests below quick for each activity. Both hold text, which is
                // why the activity number is converted before the lookup.
                const QSet<QString> etablissements(etabs.begin(), etabs.end()), selection(acts.begin(), acts.end());
                // An activity keeps its rows only if it is selected and its establishment is too.
                // Activity 12 of establishment A loses them when A is missing from the selection,
                // even if 12 is in it. Rows whose activity no longer exists in ACTIVITE are not
                // reached by this loop.
                for (const auto& [act, eta] : activites) {
                    if (etablissements.contains(eta) && selection.contains(QString::number(act)))
                        continue;
                    ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE * FROM DADS_FISCALE_SOCIALE WHERE ((DADS_CODE = %d) "
                                                                "AND (ACT_CODE = %d))"),
                                                 {g.Code, act}));
                }
            }
        });
    }
};

// Turns a list such as 34 40 into (ACT_STATUT_PROF = "34") OR (ACT_STATUT_PROF = "40"). The result
// has no outer brackets, and callers must add them before combining it with AND, which binds
// tighter than OR. The codes must be separated by exactly one space, since a double one would add
// a test for an empty status.
QString ConditionStatutsDADS(const char* Statuts)
{
    QStringList c;
    for (const QString& s : QString::fromLatin1(Statuts).split(QLatin1Char(' ')))
        c << QStringLiteral("(ACT_STATUT_PROF = \"%1\")").arg(s);
    return c.join(QStringLiteral(" OR "));
}

// Fills the activity columns that the N4DS standard expects and converts the period codes of a
// dossier.
class TMajN4DSV01X06D_PAIE : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            const QString vide = QStringLiteral("((ACT_SITUATION_ADMIN = NULL) OR (ACT_SITUATION_ADMIN = \"\"))");
            // The list runs from top to bottom and the order counts. The administrative situation
            // is first deduced from the professional status (40, 42 or 43), and the general value
            // 10 then takes the empty ones that remain. ACT_MOD_EX_TVL is derived from activity
            // characteristics 01 and 02 before a later statement turns those into 90: an activity
            // with 01 and an empty mode ends with mode 10 and characteristic 90. Put the other way
            // round, the source would be gone.
            const QStringList requetes{
                QStringLiteral("UPDATE ACTIVITE SET ACT_SITUATION_ADMIN = \"40\" WHERE ") + vide + QStringLiteral(" AND ((")
                    + ConditionStatutsDADS("02 03 09 10 11 12 69 71 72 73 74 77 78 79") + QStringLiteral("))"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_SITUATION_ADMIN = \"42\" WHERE ") + vide + QStringLiteral(" AND (")
                    + ConditionStatutsDADS("34 40 41 42 43 44") + QStringLiteral(")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_SITUATION_ADMIN = \"43\" WHERE ") + vide + QStringLiteral(" AND (")
                    + ConditionStatutsDADS("58 36 52 53 54 55 56 60 61 62 63 64 65 66 67 68 70 75 88 89") + QStringLiteral(")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_SITUATION_ADMIN = \"10\" WHERE (ACT_SITUATION_ADMIN = NULL) OR "
                               "(ACT_SITUATION_ADMIN = \"\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_MOD_EX_TVL = \"10\" WHERE ((ACT_MOD_EX_TVL = NULL) OR (ACT_MOD_EX_TVL "
                               "= \"\")) AND (ACT_CARACT_ACTIVITE = \"01\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_MOD_EX_TVL = \"20\" WHERE ((ACT_MOD_EX_TVL = NULL) OR (ACT_MOD_EX_TVL "
                               "= \"\")) AND (ACT_CARACT_ACTIVITE = \"02\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_MOD_EX_TVL = \"90\" WHERE (ACT_MOD_EX_TVL = NULL)"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_CARACT_ACTIVITE = \"90\" WHERE (ACT_CARACT_ACTIVITE <> \"04\") AND "
                               "(ACT_CARACT_ACTIVITE <> \"05\") AND (ACT_CARACT_ACTIVITE <> \"06\") AND (ACT_CARACT_ACTIVITE "
                               "<> \"07\") AND  (ACT_CARACT_ACTIVITE <> \"08\") AND (ACT_CARACT_ACTIVITE <> \"90\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_INTITULE_CONTRAT_TVL = \"90\" WHERE (ACT_CONTRAT_TRAVAIL = \"01\") OR "
                               "(ACT_CONTRAT_TRAVAIL = \"02\") OR (ACT_CONTRAT_TRAVAIL = \"28\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_TEF = \"00\" WHERE (ACT_TEF = \"\") OR (ACT_TEF = \"#\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_CP_CODE = \"01\" WHERE (ACT_CP_CODE <> \"00\") AND (ACT_CP_CODE <> "
                               "\"01\")"),
                QStringLiteral("UPDATE SALARIE SET SAL_NB_ENF = \"99\" WHERE (SAL_NB_ENF = NULL) OR (SAL_NB_ENF = \"\") OR "
                               "(SAL_NB_ENF = \"90\")"),
                QStringLiteral("UPDATE ACTIVITE SET ACT_REG_RISQ_MALADIE = ACT_REG_BASE_OBLIG, ACT_REG_RISQ_ACC = "
                               "ACT_REG_BASE_OBLIG, ACT_REG_RISQ_VIEIL_PP = ACT_REG_BASE_OBLIG WHERE (ACT_REG_RISQ_MALADIE = "
                               "\"\") OR (ACT_REG_RISQ_MALADIE = NULL) ")};
            for (const QString& r : requetes)
                ExecuterSQLPaie(Base, r);
            // The same period code appears in the parameters and in the events, so both columns
            // are converted in the same step to keep them matching.
            ConvertirCodesN4DS(Base, QStringLiteral("PARAM_PERIODE"), QStringLiteral("PAP_DADSU_CODE"));
            ConvertirCodesN4DS(Base, QStringLiteral("EVENEMENT_ACTIVITE"), QStringLiteral("PAP_DADSU_CODE"));
            ConvertirCodesN4DS(Base, QStringLiteral("SITUATION_PARTICULIERE"), QStringLiteral("SP_TYPE"));
        });
    }
};

// Applies the same table of codes to the period parameters of a common base, so that they agree
// with those converted in the dossiers.
class TMajN4DSV01X06C_PAIE : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            ConvertirCodesN4DS(Base, QStringLiteral("PARAM_PERIODE"), QStringLiteral("PAP_DADSU_CODE"));
        });
    }
};

// Splits the old category statuses 01 and 02 into the finer ones 03 to 07 and empties status 90.
class TMajStatutCategConv : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // Within each old status the precise cases come before the general one. From 01,
            // professional statuses 12 and 13 give 03, then whatever is still 01 gives 04. From
            // 02, professional status 03 gives 05, 02 gives 06, and the rest 07. Moving a general
            // statement up would take all the rows. Activities with sickness scheme 300 keep 01,
            // and those with INSEE code 210x or 220x keep 02. No new value is also an old one, so
            // a second run does not convert a row again.
            for (const char* r :
                 {"UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"03\" WHERE (ACT_STATUT_CATEG = \"01\") AND (ACT_REG_RISQ_MALADIE "
                  "<> \"300\") AND ((ACT_STATUT_PROF = \"12\") OR (ACT_STATUT_PROF = \"13\")) ",
                  "UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"04\" WHERE (ACT_STATUT_CATEG = \"01\") AND (ACT_REG_RISQ_MALADIE "
                  "<> \"300\")",
                  "UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"05\" WHERE (ACT_STATUT_CATEG = \"02\") AND (ACT_STATUT_PROF = "
                  "\"03\") AND (ACT_INSEE <> \"210x\") AND (ACT_INSEE <> \"220x\")",
                  "UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"06\" WHERE (ACT_STATUT_CATEG = \"02\") AND (ACT_STATUT_PROF = "
                  "\"02\") AND (ACT_INSEE <> \"210x\") AND (ACT_INSEE <> \"220x\")",
                  "UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"07\" WHERE (ACT_STATUT_CATEG = \"02\") AND (ACT_INSEE <> "
                  "\"210x\") AND (ACT_INSEE <> \"220x\")",
                  "UPDATE ACTIVITE SET ACT_STATUT_CATEG = \"\" WHERE (ACT_STATUT_CATEG = \"90\")"})
                ExecuterSQLPaie(Base, QString::fromLatin1(r));
        });
    }
};

}   // namespace

void DeclarerEtapesDeclarationsPaie()
{
    // The strings are the names looked up by the update scripts and are independent of the C++
    // class names, so they must not change with them. The order of registration does not set the
    // order of execution between steps.
    TExecuter::RegisterClass<TMajDADSCodeC_PAIE>(QStringLiteral("TMajDADSCodeC_PAIE"));
    TExecuter::RegisterClass<TMajDadsCode>(QStringLiteral("TMajDadsCode"));
    TExecuter::RegisterClass<TMajDadsTaxeEtab>(QStringLiteral("TMajDadsTaxeEtab"));
    TExecuter::RegisterClass<TMajNettoyageDFS>(QStringLiteral("TMajNettoyageDFS"));
    TExecuter::RegisterClass<TMajN4DSV01X06D_PAIE>(QStringLiteral("TMajN4DSV01X06D_PAIE"));
    TExecuter::RegisterClass<TMajN4DSV01X06C_PAIE>(QStringLiteral("TMajN4DSV01X06C_PAIE"));
    TExecuter::RegisterClass<TMajStatutCategConv>(QStringLiteral("TMajStatutCategConv"));
}
