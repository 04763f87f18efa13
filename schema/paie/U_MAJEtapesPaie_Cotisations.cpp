/*
 * Updates payroll bases in place when a change of rules alters their parameters, through steps
 * that each read a few rows and issue SQL. A step takes its target from the script parameter or,
 * for the accounts of the transfer, from the common folder, and hands ExecuterEtapePaie the work
 * to run on the opened base. Some steps first test the year of the base and leave without opening
 * it. Where a step rewrites what it reads, the rows or statements are gathered first and executed
 * once the reading loop is over. The function at the end registers the classes by name.
 */
#include "schema/paie/U_MAJEtapesPaie_Cotisations.h"

#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <QSet>
#include <utility>
#include <vector>

namespace {

// The common payroll folder joined with a file name.
QString FichierCommunCotisationsPaie(const QString& Nom)
{
    QString rep = ParametrageCommun().RepCommun;
    rep.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rep.endsWith(QLatin1Char('/')))
        rep.chop(1);
    return rep + QLatin1Char('/') + Nom;
}

// Reads the first column of the whole result into memory, in query order and with duplicates kept.
// Callers can then write to the table they selected from, since the reading loop has ended before
// their first statement.
QList<int> EntiersCotisationsPaie(TKWEDataBase& Base, const QString& Requete)
{
    QList<int> r;
    for (auto q = OuvrirRequetePaie(Base, Requete); !q->Eof(); q->Next())
        r << q->Fields()[0]->AsInteger();
    return r;
}

// Sets the CRDS flag in a dossier from the type of each rubric. The type comes from the payroll
// services and not from a table of the dossier, which is why there is one UPDATE per code instead
// of a single joined statement.
class TMajD_PAIE_CRDS2012 : public TExecuter {
public:
    void Executer() override
    {
        // A base of 2011 is left unopened, while 2012 and every later year go through.
        if (AnneeBasePaie(Param()) < 2012)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            const QList<int> codes = EntiersCotisationsPaie(Base, QStringLiteral("SELECT DISTINCT(VAR_CODE) FROM VARIABLE"));
            IServicesPaieMAJ& paie = ServicesPaieMAJ();
            // One matching type is enough, and the later tests are then skipped. The UPDATE has no
            // condition on period or establishment, so all rows of the code take the flag. Setting
            // TRUE again changes nothing, which makes a second run harmless.
            for (const int code : codes)
                if (paie.TypeRubrique(code, QStringLiteral("TYPCAISSE=RETRAITE_SUP")) ||
                    paie.TypeRubrique(code, QStringLiteral("TYPCAISSE=PREVOYANCE")) ||
                    paie.TypeRubrique(code, QStringLiteral("TYPCAISSE=MUTUELLE")))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE VARIABLE SET VAR_CRDS = TRUE WHERE (VAR_CODE = %d)"), {code}));
        });
    }
};

// For each listed code without a January 2012 row, its latest row before 2012 when that row has
// CRDS false is copied to January 2012; then every row of 2012 and later of those codes gets CRDS.
void ReporterCRDS2012CotisationsPaie(TKWEDataBase& Base, const QString& Table, const QString& Prefixe, const QString& Codes)
{
    // The two tables share a layout and differ by column prefix: VAR gives VAR_ANNEE and VAR_MOIS,
    // VARC gives VARC_ANNEE and VARC_MOIS.
    const QString annee = Prefixe + QStringLiteral("_ANNEE"), mois = Prefixe + QStringLiteral("_MOIS");
    QStringList insertions;
    {
        // The inner MAX looks at all rows of the code before 2012, whatever their flag, while the
        // outer test wants CRDS false on the row that holds that maximum. With rows of March 2009
        // (false) and July 2011 (true), nothing is copied: the 2009 row is not the latest and the
        // 2011 row already has the flag. If July 2011 is false, that row is the one copied.
        auto q = OuvrirRequetePaie(
            Base, Format(QStringLiteral("SELECT * FROM %0:s V1 WHERE (%1:s_CRDS = FALSE) AND (DATESERIAL(%1:s_ANNEE, %1:s_MOIS, 1) IN "
                                        "(SELECT MAX(DATESERIAL(%1:s_ANNEE, %1:s_MOIS, 1)) FROM %0:s V2 WHERE (V1.%1:s_CODE = "
                                        "V2.%1:s_CODE) AND (%1:s_ANNEE < 2012))) AND (V1.%1:s_CODE NOT IN (SELECT %1:s_CODE FROM %0:s "
                                        "WHERE (%1:s_ANNEE = 2012) AND (%1:s_MOIS = 1)))AND (%1:s_CODE IN (%2:s))"),
                         {Table, Prefixe, Codes}));
        // The statements are built while the cursor is open and executed after this block has
        // ended it, because they insert into the table being read.
        insertions = InsertionsJanvier2012Paie(*q, Table, annee, mois);
    }
    for (const QString& i : insertions)
        ExecuterSQLPaie(Base, i);
    // Must follow the insertions: the new January rows belong to 2012, so this statement also sets
    // the flag on them. Rows before 2012 keep their value, which preserves the history. On a
    // second run the January row exists and the copy is not made again.
    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %0:s SET %1:s_CRDS = TRUE WHERE (%1:s_CRDS = FALSE) AND (%1:s_ANNEE >= 2012) "
                                                "AND (%1:s_CODE IN (%2:s))"),
                                 {Table, Prefixe, Codes}));
}

// Does the same for a common base, where parameters are dated by year and month. The history
// therefore has to be split at January 2012 instead of changing every row, and no test on the year
// of the base is made.
class TMajC_PAIE_CRDS2012 : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            const QString requete = QStringLiteral(
                "SELECT DISTINCT(RUB_CODE) FROM FAMILLE_RUBRIQUE WHERE (FAM_CODE = \"TYPCAISSE\") AND ((FR_VALEUR = \"PREVOYANCE\") OR "
                "(FR_VALEUR = \"MUTUELLE\") OR (FR_VALEUR = \"RETRAITE_SUP\")) ORDER BY RUB_CODE ");
            // Codes read as integers: the list only ever holds numbers.
            QStringList codes;
            // Codes are gathered from the ZX base first, then from the base under update, so a
            // rubric classified in either one is covered. The contains test keeps a code present
            // in both from appearing twice in the list.
            for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"), requete); !q->Eof(); q->Next())
                if (const QString c = QString::number(q->Fields()[0]->AsInteger()); !codes.contains(c))
                    codes << c;
            for (const int code : EntiersCotisationsPaie(Base, requete))
                if (const QString c = QString::number(code); !codes.contains(c))
                    codes << c;
            // With no code the list would give IN (), which is not valid SQL.
            if (codes.isEmpty())
                return;
            const QString liste = codes.join(QLatin1Char(','));
            ReporterCRDS2012CotisationsPaie(Base, QStringLiteral("VARIABLE"), QStringLiteral("VAR"), liste);
            ReporterCRDS2012CotisationsPaie(Base, QStringLiteral("VAR_CAISSE"), QStringLiteral("VARC"), liste);
        });
    }
};

// Carries the tenth and upkeep rules set in period 1 of a dossier to its later periods. Only bases
// of exactly 2012 are concerned.
class TMajcoche10emeMaintien : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2012)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            QStringList mises;
            // Only rows of period 1 with at least one of the two rules set are read. Where both
            // are false no statement is produced, so the later periods keep whatever they hold.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT VAR_CODE, ACT_CODE, ETA_CODE, VAR_REGLE_DIXIEME, VAR_REGLE_MAINTIEN, "
                                                                 "VAR_ELT_8 FROM VARIABLE WHERE (VAR_PERIODE = 1) AND ((VAR_REGLE_DIXIEME "
                                                                 "= TRUE) OR (VAR_REGLE_MAINTIEN = TRUE))"));
                 !q->Eof(); q->Next())
                mises << Format(QStringLiteral("UPDATE VARIABLE SET VAR_REGLE_DIXIEME = %s, VAR_REGLE_MAINTIEN = %s, VAR_ELT_8 = %s WHERE "
                                               "(VAR_PERIODE > 1) AND (VAR_CODE = %d) AND (ETA_CODE = %s) AND (ACT_CODE = %d)"),
                                {LitBooleen(q->FieldByName(QStringLiteral("VAR_REGLE_DIXIEME"))->AsBoolean()),
                                 LitBooleen(q->FieldByName(QStringLiteral("VAR_REGLE_MAINTIEN"))->AsBoolean()),
                                 LitNombre(q->FieldByName(QStringLiteral("VAR_ELT_8"))->AsFloat()),
                                 q->FieldByName(QStringLiteral("VAR_CODE"))->AsInteger(),
                                 LitTexte(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString()),
                                 q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger()});
            for (const QString& r : mises)
                ExecuterSQLPaie(Base, r);
        });
    }
};

// Completes PARAM_OD_DUCS of the common C_PAIE base from the rubrics of both common bases. The
// script parameter is not used, as the two file names are fixed.
class TMajParamOD : public TExecuter {
public:
    void Executer() override
    {
        // The steps are nested because both bases must be open together: ZX is a source of rubrics
        // and PAIE receives the rows. The inner lambda holds Zx by reference, which stays valid
        // since it runs inside the outer one.
        ExecuterEtapePaie(QStringLiteral("PAIE_ZX"), FichierCommunCotisationsPaie(QStringLiteral("C_PAIEZX.MDB")),
                          TLiaisonEtapeMAJ::Commune, [](TKWEDataBase& Zx) {
            ExecuterEtapePaie(QStringLiteral("PAIE"), FichierCommunCotisationsPaie(QStringLiteral("C_PAIE.MDB")),
                              TLiaisonEtapeMAJ::Commune, [&Zx](TKWEDataBase& Paie) { Completer(Paie, Zx); });
        });
    }

private:
    static void Completer(TKWEDataBase& Paie, TKWEDataBase& Zx)
    {
        // AND binds tighter than OR in SQL, so the exclusions apply to the codes above 4999. They
        // would have no effect on the codes below 2100, and the result is the same as with
        // brackets around the OR.
        const QString a = QStringLiteral(
            "SELECT RUB_CODE FROM RUBRIQUE WHERE (RUB_CODE < 2100) Or (RUB_CODE > 4999) And (RUB_CODE <> 5080) And (RUB_CODE <> "
            "5081) And (RUB_CODE <> 5200) And (RUB_CODE <> 5202) And (RUB_CODE <> 5220) And (RUB_CODE <> 5222) And (RUB_CODE <> "
            "5223)");
        // The bounds are strict: 2010 to 2099, 5000 to 5079, 5098 to 5199, 7000 to 8179, 8200 to
        // 9009, and 9040 upwards except 9950.
        const QString b = QStringLiteral(
            "SELECT RUB_CODE FROM RUBRIQUE AS MODRUB WHERE ((((RUB_CODE > 2009 And RUB_CODE < 2100) Or (RUB_CODE > 4999 And "
            "RUB_CODE < 5080) Or (RUB_CODE > 5097 And RUB_CODE < 5200) Or (RUB_CODE > 6999 And RUB_CODE < 8180) Or (RUB_CODE > "
            "8199 And RUB_CODE < 9010) Or (RUB_CODE > 9039 And RUB_CODE <>9950))=True))");
        QString b2 = b;
        // For the ZX base the range 8200 to 9009 shrinks to 9000 to 9009. The replacement works on
        // the exact text, so a change of spacing or bounds in b must be repeated here or b2
        // silently stays equal to b.
        b2.replace(QStringLiteral("(RUB_CODE > 8199 And RUB_CODE < 9010)"), QStringLiteral("(RUB_CODE > 8999 And RUB_CODE < 9010)"));
        const QString charges = QStringLiteral("INSERT INTO PARAM_OD_DUCS (RUB_CODE, POD_CHG_DEB, POD_CHG_CRE) VALUES (%d, \"#\", \"#\")");
        const QString salaries = QStringLiteral("INSERT INTO PARAM_OD_DUCS (RUB_CODE, POD_SAL_DEB, POD_SAL_CRE) VALUES (%d, \"#\", \"#\")");
        // Adds a row for each selected code that has none in the PAIE base, whichever base the
        // code came from. An existing row is not modified, so accounts already entered survive and
        // a code gets one row even when several selections contain it.
        const auto ajouter = [&Paie](TKWEDataBase& Source, const QString& Selection, const QString& Insertion) {
            for (const int code : EntiersCotisationsPaie(Source, Selection))
                if (!RequeteNonVidePaie(Paie, Format(QStringLiteral("SELECT RUB_CODE FROM PARAM_OD_DUCS WHERE (RUB_CODE =%d)"), {code})))
                    ExecuterSQLPaie(Paie, Format(Insertion, {code}));
        };
        // The order decides which pair of columns a new row starts with. Code 7000 of the PAIE
        // base gets its row with the charge accounts, and the next call then skips it; its salary
        // accounts are filled by the UPDATE below. For a code found in ZX alone the salary pair
        // comes first and the charge pair later.
        ajouter(Paie, a, charges);
        ajouter(Paie, b, salaries);
        ajouter(Zx, b2, salaries);
        ajouter(Zx, a, charges);
        // Completes rows whose two salary accounts are both empty or null. If one of them is
        // filled, the row is taken as configured and left alone. The ranges are those of b2, not
        // of b, so codes 8200 to 8999 are not given salary accounts here.
        ExecuterSQLPaie(Paie, QStringLiteral(
            "UPDATE PARAM_OD_DUCS SET POD_SAL_DEB = \"#\", POD_SAL_CRE = \"#\" WHERE ((POD_SAL_DEB = \"\" Or POD_SAL_DEB Is Null) AND "
            "(POD_SAL_CRE = \"\" Or POD_SAL_CRE Is Null) AND ((RUB_CODE > 2009 And RUB_CODE < 2100) Or (RUB_CODE > 4999 And RUB_CODE "
            "< 5080) Or (RUB_CODE > 5097 And RUB_CODE < 5200) Or (RUB_CODE>6999 And RUB_CODE < 8180) Or (RUB_CODE > 8999 And "
            "RUB_CODE < 9010) Or (RUB_CODE > 9039 And RUB_CODE <> 9950)))"));
        // The same completion for the charge accounts, over the codes of selection a. It has to
        // come after the insertions, since it finishes the rows they created with the salary pair.
        ExecuterSQLPaie(Paie, QStringLiteral(
            "UPDATE PARAM_OD_DUCS SET POD_CHG_DEB = \"#\", POD_CHG_CRE = \"#\" WHERE ((POD_CHG_DEB Is Null Or POD_CHG_DEB = \"\") AND "
            "(POD_CHG_CRE Is Null Or POD_CHG_CRE = \"\") AND ((RUB_CODE < 2100 Or RUB_CODE > 4999) And RUB_CODE <> 5080 And RUB_CODE "
            "<> 5081 And RUB_CODE <> 5200 And RUB_CODE <> 5202 And RUB_CODE <> 5220 And RUB_CODE <> 5222 And RUB_CODE <> 5223))"));
    }
};

// Nothing left to transfer: kept so that the scripts that name them still run.
class TTransfertRubrique : public TExecuter {
public:
    void Executer() override {}
};
class TTransfertRubriqueC_PAIE : public TExecuter {
public:
    void Executer() override {}
};

// Redirects references from elements 4 and 5 of variable 2551 to elements 6 and 3 of variable 33.
// The reference exists in two forms, as separate columns of LIGNE_RUBRIQUE and as text inside
// RUB_FORMULE, and both must change together.
class TMajConvCollC_Paie : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // A line has three operand slots, numbered in the column names: LR_F1, LR_R1, LR_E1
            // and so on. The slot is rewritten only when its kind is V, because the same number in
            // another kind of operand is not a variable.
            for (int n = 1; n <= 3; ++n) {
                const QString f = QStringLiteral("LR_F%1").arg(n), r = QStringLiteral("LR_R%1").arg(n), e = QStringLiteral("LR_E%1").arg(n);
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE LIGNE_RUBRIQUE SET %1:s = 33, %2:s = 6 WHERE (%0:s = \"V\") AND "
                                                            "(%1:s = 2551) AND (%2:s = 4)"),
                                             {f, r, e}));
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE LIGNE_RUBRIQUE SET %1:s = 33, %2:s = 3 WHERE (%0:s = \"V\") AND "
                                                            "(%1:s = 2551) AND (%2:s = 5)"),
                                             {f, r, e}));
            }
            // Each pair has its own pass over the table, and the second one reads what the first
            // has written. A formula with V4[2551]+V5[2551] becomes V6[33]+V5[2551], then
            // V6[33]+V3[33]. The new texts contain no 2551, so a further run finds nothing to
            // replace.
            for (const auto& [ancien, nouveau] : {std::pair{"V4[2551]", "V6[33]"}, std::pair{"V5[2551]", "V3[33]"}}) {
                std::vector<std::pair<int, QString>> formules;
                for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT RUB_CODE, RUB_FORMULE FROM RUBRIQUE")); !q->Eof(); q->Next()) {
                    QString texte = q->FieldByName(QStringLiteral("RUB_FORMULE"))->AsString();
                    if (!texte.contains(QLatin1String(ancien)))
                        continue;
                    texte.replace(QLatin1String(ancien), QLatin1String(nouveau));
                    formules.emplace_back(q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger(), texte);
                }
                // The updates wait until the cursor loop over RUBRIQUE has ended, so the table is
                // not changed under its own reader.
                for (const auto& [code, texte] : formules)
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE RUBRIQUE SET RUB_FORMULE = %s WHERE (RUB_CODE = %d)"),
                                                 {LitTexte(texte), code}));
            }
        });
    }
};

// Replaces the labels of two bodies by those of the ZX base.
class TMajLibelleDUCS : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // The deletion comes first so that the copied labels do not meet the old ones. Labels
            // of other bodies are kept. Since the whole set is replaced, local changes to these
            // two are lost, and running the step twice gives the same rows.
            ExecuterSQLPaie(Base, QStringLiteral("DELETE FROM LIBELLE_DUCS WHERE (TB_CODE = \"URSSAF\") OR (TB_CODE = \"ASSEDIC\")"));
            QStringList insertions;
            for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"),
                                            QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF, "
                                                           "LD_VERSION_CAISSE FROM LIBELLE_DUCS WHERE (TB_CODE = \"URSSAF\") OR "
                                                           "(TB_CODE = \"ASSEDIC\")"));
                 !q->Eof(); q->Next())
                // Texts through the literal renderer: a quote in a label cannot end the statement.
                insertions << Format(QStringLiteral("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF, "
                                                    "LD_VERSION_CAISSE) VALUES (%s, %s, %s, %s, %s, %s, %d)"),
                                     {LitTexte(q->FieldByName(QStringLiteral("TB_CODE"))->AsString()),
                                      LitTexte(q->FieldByName(QStringLiteral("LD_CODE"))->AsString()),
                                      LitTexte(q->FieldByName(QStringLiteral("LD_LIB"))->AsString()),
                                      LitTexte(q->FieldByName(QStringLiteral("LD_FORMAT"))->AsString()),
                                      LitBooleen(q->FieldByName(QStringLiteral("LD_PLAF"))->AsBoolean()),
                                      LitBooleen(q->FieldByName(QStringLiteral("LD_DEPLAF"))->AsBoolean()),
                                      q->FieldByName(QStringLiteral("LD_VERSION_CAISSE"))->AsInteger()});
            for (const QString& i : insertions)
                ExecuterSQLPaie(Base, i);
        });
    }
};

// Merges the separate return #URS_ALSMO into URSSAF for dossiers of 2015 and later; earlier years
// keep it.
class TMajSupprAlsMo : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) < 2015)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // The returns themselves are kept and attached to URSSAF, whereas the fund lines of
            // the old code are deleted, not renamed.
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE BORDEREAUX SET TB_CODE = \"URSSAF\" WHERE (TB_CODE = \"#URS_ALSMO\")"));
            ExecuterSQLPaie(Base, QStringLiteral("DELETE * FROM LIGNE_CAISSE WHERE (TB_CODE = \"#URS_ALSMO\")"));
        });
    }
};

}   // namespace

void DeclarerEtapesCotisationsPaie()
{
    // The classes live in an unnamed namespace, so registration is the way other code reaches
    // them. The string is the name a script uses: renaming a class is harmless, but changing its
    // string breaks the scripts that call it.
    TExecuter::RegisterClass<TMajD_PAIE_CRDS2012>(QStringLiteral("TMajD_PAIE_CRDS2012"));
    TExecuter::RegisterClass<TMajC_PAIE_CRDS2012>(QStringLiteral("TMajC_PAIE_CRDS2012"));
    TExecuter::RegisterClass<TMajcoche10emeMaintien>(QStringLiteral("TMajcoche10emeMaintien"));
    TExecuter::RegisterClass<TMajParamOD>(QStringLiteral("TMajParamOD"));
    TExecuter::RegisterClass<TTransfertRubrique>(QStringLiteral("TTransfertRubrique"));
    TExecuter::RegisterClass<TTransfertRubriqueC_PAIE>(QStringLiteral("TTransfertRubriqueC_PAIE"));
    TExecuter::RegisterClass<TMajConvCollC_Paie>(QStringLiteral("TMajConvCollC_Paie"));
    TExecuter::RegisterClass<TMajLibelleDUCS>(QStringLiteral("TMajLibelleDUCS"));
    TExecuter::RegisterClass<TMajSupprAlsMo>(QStringLiteral("TMajSupprAlsMo"));
}
