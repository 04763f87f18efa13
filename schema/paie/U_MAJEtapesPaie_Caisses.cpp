/*
 * Brings the funds, contribution slips, posting settings and pay grids of the payroll bases up to
 * date. Most fund steps take the common base DB_C_PAIE as the model and align LIGNE_CAISSE in the
 * dossier base with it, through the helpers at the top. Steps on a dossier base do their work in a
 * function given to ExecuterEtapePaie, which passes them the base; those on common data address it
 * by name. Rows are read into memory before the table they come from is changed. The steps can be
 * created by name once the function at the end has registered them.
 */
#include "schema/paie/U_MAJEtapesPaie_Caisses.h"

#include "core/U_Executer.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <utility>
#include <vector>

namespace {

// Gives the rubrics that the common base assigns to a fund. The query is read to its end into a
// list, so callers can write while they go through it. A fund unknown to the common base gives an
// empty list, and nothing is then added.
QList<int> RubriquesCaisseCommun(const QString& Caisse)
{
    QList<int> r;
    for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIE"),
                                    Format(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (TB_CODE = %s)"), {LitTexte(Caisse)}));
         !q->Eof(); q->Next())
        r << q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
    return r;
}

// Reads two columns of a query into memory, A as first and B as second, so that callers may change
// the same table while they loop. The order of A and B decides what the caller's structured
// binding receives: one step asks for establishment then fund, another for fund then
// establishment.
std::vector<std::pair<QString, QString>> PairesCaisses(TKWEDataBase& Base, const QString& Requete, const char* A, const char* B)
{
    std::vector<std::pair<QString, QString>> r;
    for (auto q = OuvrirRequetePaie(Base, Requete); !q->Eof(); q->Next())
        r.emplace_back(q->FieldByName(QString::fromLatin1(A))->AsString(), q->FieldByName(QString::fromLatin1(B))->AsString());
    return r;
}

// Inserts without looking for an existing line; the caller must have tested for it or deleted it
// before.
void InsererLigneCaisse(TKWEDataBase& Base, const QString& Etablissement, const QString& Caisse, int Rubrique)
{
    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO LIGNE_CAISSE (ETA_CODE, TB_CODE, RUB_CODE) VALUES (%s, %s, %d)"),
                                 {LitTexte(Etablissement), LitTexte(Caisse), Rubrique}));
}

}   // namespace

// Completes an establishment with the rubrics the common base gives to the fund, and logs each
// addition.
void AjouterRubriquesCaisse(TKWEDataBase& Base, const QString& Caisse, const QString& Etablissement)
{
    for (const int rubrique : RubriquesCaisseCommun(Caisse)) {
        // The test leaves the fund out on purpose of the rule it keeps: a rubric that the
        // establishment already has under any fund is not added again. If rubric 5010 is held
        // there by another fund, it stays with that fund.
        if (RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (RUB_CODE = %d) AND "
                                                           "(ETA_CODE = %s)"),
                                            {rubrique, LitTexte(Etablissement)})))
            continue;
        InsererLigneCaisse(Base, Etablissement, Caisse, rubrique);
        KWELog::Signaler(Format(QStringLiteral("Ajout de rubrique de caisse : %s, %s, %d"), {Etablissement, Caisse, rubrique}));
    }
}

// Duplicates a slip inside its establishment under a new code, agreement number, fund and label;
// the other columns, ETA_CODE among them, are taken over as they are. Nothing is written when the
// source slip does not exist or when the new code is already used in the establishment.
void CopierBordereau(TKWEDataBase& Base, const QString& NouveauCode, const QString& NumAgrement, const QString& Caisse,
                     const QString& Libelle, const QString& Source, const QString& Etablissement)
{
    auto source = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT * FROM BORDEREAUX WHERE (ETA_CODE = %s) AND "
                                                                "(BDX_CODE = %s)"),
                                                 {LitTexte(Etablissement), LitTexte(Source)}));
    if (source->Eof())
        return;
    // The code is trimmed here just as it is in the insert below, so the test looks for exactly
    // the value that would be written.
    if (RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT BDX_CODE FROM BORDEREAUX WHERE (ETA_CODE = %s) AND (BDX_CODE = %s)"),
                                        {LitTexte(Etablissement), LitTexte(NouveauCode.trimmed())}))) {
        KWELog::Signaler(Format(QStringLiteral("Le bordereau \"%s\" existe déjà pour l'etablissement \"%s\""), {Source, Etablissement}));
        return;
    }
    QStringList colonnes, valeurs;
    // The column list comes from the row that was read, so a column added to BORDEREAUX is copied
    // without a change here. Names are compared in upper case but written with their own spelling.
    for (int i = 0; i < source->FieldCount(); ++i) {
        const TField& f = *source->Fields()[i];
        const QString nom = f.FieldName().toUpper();
        colonnes << f.FieldName();
        if (nom == QLatin1String("BDX_CODE"))
            valeurs << LitTexte(NouveauCode.trimmed());
        else if (nom == QLatin1String("BDX_NUM_AGR"))
            valeurs << LitTexte(NumAgrement.trimmed());
        else if (nom == QLatin1String("TB_CODE"))
            valeurs << LitTexte(Caisse.trimmed());
        else if (nom == QLatin1String("BDX_LIB"))
            valeurs << LitTexte(Libelle.trimmed());
        else
            valeurs << LitChamp(f);
    }
    ExecuterSQLPaie(Base, QStringLiteral("INSERT INTO BORDEREAUX (%1) VALUES (%2)")
                              .arg(colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", "))));
}

// Adds the missing rubrics under the same rule as AjouterRubriquesCaisse, one fund per rubric in
// an establishment, but without a log line. It may be called several times for one establishment:
// the later calls find the rubrics in place.
void AjouterLignesCaisse(TKWEDataBase& Base, const QString& Caisse, const QString& Etablissement)
{
    for (const int rubrique : RubriquesCaisseCommun(Caisse))
        if (!RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = %s) AND "
                                                            "(RUB_CODE = %d)"),
                                             {LitTexte(Etablissement), rubrique})))
            InsererLigneCaisse(Base, Etablissement, Caisse, rubrique);
}

namespace {

// Rebuilds the "#URS_ALSMO" lines of the establishments that already have some; an establishment
// without any does not receive the fund.
class TMajRubCaisseALS_MO : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            for (const auto& [eta, caisse] : PairesCaisses(Base, QStringLiteral("SELECT ETA_CODE, TB_CODE FROM LIGNE_CAISSE WHERE "
                                                                                "(TB_CODE = \"#URS_ALSMO\") GROUP BY ETA_CODE, TB_CODE"),
                                                           "ETA_CODE", "TB_CODE")) {
                // A failed rebuild is logged; the next establishment is rebuilt all the same.
                try {
                    // The old lines go first for two reasons: rubrics the common base no longer
                    // lists would otherwise remain, and InsererLigneCaisse, which tests nothing,
                    // would add the others a second time.
                    ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE FROM LIGNE_CAISSE WHERE (ETA_CODE = %s) AND (TB_CODE = %s)"),
                                                 {LitTexte(eta), LitTexte(caisse)}));
                    for (const int rubrique : RubriquesCaisseCommun(QStringLiteral("#URS_ALSMO")))
                        InsererLigneCaisse(Base, eta, caisse, rubrique);
                } catch (const std::exception& e) {
                    KWELog::Signaler(QStringLiteral("TMajRubCaisseALS_MO : ") + QString::fromUtf8(e.what()));
                }
            }
        });
    }
};

// For each fund of the common base whose code begins with "#", completes the establishments that
// already use it. AjouterRubriquesCaisse ignores the fund in its test, so a rubric listed under
// two funds goes to the one handled first.
class TMajCaisseDossier : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            QStringList caisses;
            // In a Jet LIKE pattern a bare # stands for any digit; the brackets make it the
            // character itself, and * accepts whatever follows.
            for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIE"),
                                            QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU WHERE (TB_CODE LIKE \"[#]*\")"));
                 !q->Eof(); q->Next())
                caisses << q->FieldByName(QStringLiteral("TB_CODE"))->AsString();
            for (const QString& caisse : caisses)
                for (const auto& [tb, eta] : PairesCaisses(Base,
                                                           Format(QStringLiteral("SELECT TB_CODE, ETA_CODE FROM LIGNE_CAISSE WHERE "
                                                                                 "(TB_CODE = %s) GROUP BY TB_CODE, ETA_CODE"),
                                                                  {LitTexte(caisse)}),
                                                           "TB_CODE", "ETA_CODE"))
                    AjouterRubriquesCaisse(Base, caisse, eta);
        });
    }
};

// Splits slips in the 2011 payroll base. A slip numbered G023 becomes H023 and gets a copy that
// carries G023; a slip numbered G025 keeps its number and gets a copy numbered H025. The fund
// lines are first cleared of outdated pairs, then completed for the new funds. The order of the
// blocks matters, as each one selects on numbers that the previous ones wrote.
class TMajMornayDossier : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2011)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // A slip already numbered H023 or H025 shows that the split was made, and the step
            // stops. The test must stay ahead of the update below, which creates H023 itself.
            // Without it a second run would renumber the G023 copies and put the label prefix on
            // twice.
            if (RequeteNonVidePaie(Base, QStringLiteral("SELECT ETA_CODE, BDX_CODE FROM BORDEREAUX WHERE ((BDX_NUM_AGR = "
                                                        "\"H023\") OR (BDX_NUM_AGR = \"H025\"))")))
                return;
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE BORDEREAUX SET BDX_NUM_AGR = \"H023\" WHERE ((BDX_NUM_AGR = \"G023\") "
                                                 "AND (TB_CODE <> \"#DADSU\"))"));
            // The whole table is held in memory because the loop below deletes from it.
            std::vector<std::tuple<QString, QString, int>> lignes;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT * FROM LIGNE_CAISSE")); !q->Eof(); q->Next())
                lignes.emplace_back(q->FieldByName(QStringLiteral("TB_CODE"))->AsString(),
                                    q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(),
                                    q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger());
            // Removes the lines whose pair of fund and rubric is not in the common base. This has
            // to come before AjouterLignesCaisse: a rubric still attached to its former fund would
            // count as present and would not be given to the new one.
            for (const auto& [caisse, eta, rubrique] : lignes)
                if (!RequeteNonVidePaie(QStringLiteral("DB_C_PAIE"),
                                        Format(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE ((TB_CODE = %s) AND "
                                                              "(RUB_CODE = %d))"),
                                               {LitTexte(caisse), rubrique})))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE FROM LIGNE_CAISSE WHERE (TB_CODE = %s) and (ETA_CODE = "
                                                                "%s) and (RUB_CODE = %d)"),
                                                 {LitTexte(caisse), LitTexte(eta), rubrique}));
            // Selects the slips renumbered just above. When an establishment has two of them, the
            // first creates MORNAY_RT; for the second CopierBordereau finds the code in use and
            // only logs it.
            for (const auto& [bdx, eta] : PairesCaisses(Base, QStringLiteral("SELECT BDX_CODE, ETA_CODE FROM BORDEREAUX WHERE "
                                                                             "((BDX_NUM_AGR = \"H023\") AND (TB_CODE <> "
                                                                             "\"#DADSU\")) GROUP BY BDX_CODE, ETA_CODE"),
                                                        "BDX_CODE", "ETA_CODE")) {
                CopierBordereau(Base, QStringLiteral("MORNAY_RT"), QStringLiteral("G023"), QStringLiteral("#MORNAY_RT"),
                                QStringLiteral("MORNAY retraite"), bdx, eta);
                AjouterLignesCaisse(Base, QStringLiteral("#MORNAY_RT"), eta);
            }
            // The source slips keep G025 here, and only the copy receives H025.
            for (const auto& [bdx, eta] : PairesCaisses(Base, QStringLiteral("SELECT BDX_CODE, ETA_CODE FROM BORDEREAUX WHERE "
                                                                             "((BDX_NUM_AGR = \"G025\") AND (TB_CODE <> "
                                                                             "\"#DADSU\")) GROUP BY BDX_CODE, ETA_CODE"),
                                                        "BDX_CODE", "ETA_CODE")) {
                CopierBordereau(Base, QStringLiteral("DO_PREV"), QStringLiteral("H025"), QStringLiteral("#DO_PREV"),
                                QStringLiteral("D&O IPRIAC/CARCEPT prévoyance"), bdx, eta);
                AjouterLignesCaisse(Base, QStringLiteral("#DO_PREV"), eta);
            }
            // Read after both copies, so the new DO_PREV slips are included, while the MORNAY_RT
            // slips, numbered G023, are not. The rows are collected first because the update
            // changes the label that is being read.
            std::vector<std::tuple<QString, QString, QString>> formulaires;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT * FROM BORDEREAUX WHERE ((BDX_NUM_AGR = \"H023\") OR "
                                                                 "(BDX_NUM_AGR = \"H025\")) AND (TB_CODE <> \"#DADSU\")"));
                 !q->Eof(); q->Next())
                formulaires.emplace_back(q->FieldByName(QStringLiteral("BDX_LIB"))->AsString(),
                                         q->FieldByName(QStringLiteral("BDX_CODE"))->AsString(),
                                         q->FieldByName(QStringLiteral("ETA_CODE"))->AsString());
            for (const auto& [lib, bdx, eta] : formulaires)
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE BORDEREAUX SET BDX_TYPE = %s, BDX_LIB = %s WHERE (BDX_CODE = "
                                                            "%s) and (ETA_CODE = %s)"),
                                             {LitTexte(QStringLiteral("I")), LitTexte(QStringLiteral("Prevoyance ") + lib),
                                              LitTexte(bdx), LitTexte(eta)}));
        });
    }
};

// Replaces the identity and address of URSSAF slips whose SIRET has been superseded. The common
// list gives the former numbers of each body; each slip of type "U" is looked up among them and,
// when found, receives the data of the current entry.
class TMajURSSAFDossier : public TExecuter {
public:
    void Executer() override
    {
        // Two parallel lists: the number at position i of anciens is replaced by the one at
        // position i of nouveaux. They must grow together.
        QStringList anciens, nouveaux;
        for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"),
                                        QStringLiteral("SELECT * FROM LISTE_URSSAF WHERE (LU_ANC_SIRET <> \"\")"));
             !q->Eof(); q->Next()) {
            QString liste = q->FieldByName(QStringLiteral("LU_ANC_SIRET"))->AsString();
            // One field holds several former numbers, one to a line. The three line-break forms
            // are reduced to \n before the split, and empty lines are dropped: a field with two
            // numbers gives two entries with the same new SIRET.
            liste.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            for (const QString& ancien : liste.split(QLatin1Char('\n')))
                if (!ancien.isEmpty()) {
                    anciens << ancien;
                    nouveaux << q->FieldByName(QStringLiteral("LU_SIRET"))->AsString();
                }
        }
        // The year 2012 and those before it are left alone; the first base treated is that of
        // 2013.
        if (AnneeBasePaie(Param()) <= 2012)
            return;
        // A base that cannot be bound raises like any other step (the update logs it and goes on).
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [&](TKWEDataBase& Base) {
            // The pairs are read before any update, since the updates change the very SIREN and
            // NIC columns being read.
            std::vector<std::pair<QString, QString>> identites;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT * FROM BORDEREAUX WHERE (BDX_TYPE = \"U\")")); !q->Eof();
                 q->Next())
                identites.emplace_back(q->FieldByName(QStringLiteral("BDX_SIREN"))->AsString(),
                                       q->FieldByName(QStringLiteral("BDX_NIC"))->AsString());
            for (const auto& [siren, nic] : identites) {
                // A SIRET is the 9 characters of the SIREN followed by the 5 of the NIC:
                // "123456789" and "00012" give "12345678900012". The same cut, left(9) and mid(9,
                // 5), is used further down to return to the two columns.
                const QString cle = siren + nic;
                qsizetype i = 0;
                // The first match wins, and i equal to the size of the list means that the slip's
                // number has not been replaced.
                while (i < anciens.size() && anciens[i].compare(cle, Qt::CaseInsensitive) != 0)
                    ++i;
                if (i == anciens.size())
                    continue;
                // Only the numbers were kept in memory, so the name, address and payer number are
                // fetched now by the new SIRET. An entry that is no longer found leaves the slip
                // unchanged.
                auto u = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"),
                                           Format(QStringLiteral("SELECT * FROM LISTE_URSSAF WHERE (LU_SIRET = %s)"),
                                                  {LitTexte(nouveaux[i])}));
                if (u->Eof())
                    continue;
                const auto t = [&u](const char* Nom) { return LitTexte(u->FieldByName(QString::fromLatin1(Nom))->AsString()); };
                const QString siret = u->FieldByName(QStringLiteral("LU_SIRET"))->AsString();
                // The SET part takes the new SIRET and the WHERE part the old one. The WHERE
                // clause names neither type nor establishment, so every slip of the base with the
                // old pair is changed at once; if the pair comes up again in the loop, the update
                // no longer matches a row.
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE BORDEREAUX SET BDX_LIB = %s, BDX_ADR1 = %s, BDX_ADR2 = %s, "
                                                            "BDX_CP = %s, BDX_VILLE = %s, BDX_SIREN = %s, BDX_NIC = %s, "
                                                            "BDX_NUM_PAYEUR = %s WHERE (BDX_SIREN = %s) AND (BDX_NIC = %s)"),
                                             {t("LU_LIB"), t("LU_ADRESSE_1"), t("LU_ADRESSE_2"), t("LU_CP"), t("LU_VILLE"),
                                              LitTexte(siret.left(9)), LitTexte(siret.mid(9, 5)), t("LU_NNE"),
                                              LitTexte(cle.left(9)), LitTexte(cle.mid(9, 5))}));
            }
        });
    }
};

// Puts "#" in the empty posting accounts of the common settings, first on the salary side, then on
// the employer side. Each update requires debit and credit to be both empty, so an account already
// entered is kept and a second run finds nothing to change. On the employer side the groups of
// ranges are joined by AND and one failure excludes the rubric: 5080 passes the first group but is
// neither at most 5079 nor at least 5082.
class TMajTrfComptable : public TExecuter {
public:
    void Executer() override
    {
        const QString vides = QStringLiteral("(POD_SAL_DEB = \"\") AND (POD_SAL_CRE = \"\")");
        // The emptiness test is repeated in front of every range because AND binds tighter than OR
        // in SQL. Written once at the head, it would cover the first range only, and accounts
        // already entered in the others would be replaced.
        QStringList plages;
        for (const char* p : {"(RUB_CODE >= 2010 And RUB_CODE <= 2099)", "(RUB_CODE >= 5000 And RUB_CODE <= 5079)",
                              "(RUB_CODE >= 5100 And RUB_CODE <= 5199)", "(RUB_CODE >= 7000 And RUB_CODE <= 8179)",
                              "(RUB_CODE >= 9000 And RUB_CODE <= 9009)", "(RUB_CODE >= 9040 And RUB_CODE <= 9049)",
                              "(RUB_CODE > 9950)"})
            plages << vides + QStringLiteral(" AND ") + QString::fromLatin1(p);
        ExecuterSQLPaie(QStringLiteral("DB_C_PAIE"),
                        QStringLiteral("UPDATE PARAM_OD_DUCS SET POD_SAL_DEB = \"#\", POD_SAL_CRE = \"#\" WHERE ")
                            + plages.join(QStringLiteral(" OR ")));
        // The employer part: every item outside 2100-4999, 5080-5081, 5200-5202, 5220 and 5222-5224.
        ExecuterSQLPaie(QStringLiteral("DB_C_PAIE"),
                        QStringLiteral("UPDATE PARAM_OD_DUCS SET POD_CHG_DEB = \"#\", POD_CHG_CRE = \"#\" WHERE (POD_CHG_DEB = "
                                       "\"\") AND (POD_CHG_CRE = \"\") AND ((RUB_CODE < 2100) OR (RUB_CODE >= 5000)) AND "
                                       "((RUB_CODE <= 5079) OR (RUB_CODE >= 5082)) AND ((RUB_CODE <= 5199) OR (RUB_CODE >= "
                                       "5203)) AND ((RUB_CODE <= 5219) OR (RUB_CODE = 5221) OR (RUB_CODE > 5224))"));
    }
};

// Deletes from the GRILLE table of the dossier's C_PAIE base the grids whose code also exists in
// DB_C_PAIEZX; a grid found only in the dossier's base remains.
class TMajGrilleC_PAIE : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // The codes are read out first, as the loop below deletes from the same table.
            QStringList grilles;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT GRI_CODE FROM GRILLE")); !q->Eof(); q->Next())
                grilles << q->FieldByName(QStringLiteral("GRI_CODE"))->AsString();
            for (const QString& g : grilles)
                if (KWEBdd::ExisteValeur(QStringLiteral("DB_C_PAIEZX"), QStringLiteral("GRILLE"), QStringLiteral("GRI_CODE"), g))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE FROM GRILLE WHERE (GRI_CODE = %s)"), {LitTexte(g)}));
        });
    }
};

// Lowers by one the input values of the grid lines whose input is MOISANCIEN or AGE. Nothing in
// the values tells whether this was done, so the grids themselves carry the mark: GRI_TYPE_SORTIE
// set to 255.
class TMajLgnGrilleDesc1 : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // One marked grid is enough to stop, because the mark is put on all of them together.
            // Without this test each run would take one more from the values.
            if (RequeteNonVidePaie(Base, QStringLiteral("SELECT GRI_TYPE_SORTIE FROM GRILLE WHERE GRI_TYPE_SORTIE = 255")))
                return;
            // The updates are prepared as text and run once the join has been read, so
            // LIGNE_GRILLE does not change under the open query.
            QStringList mises;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT LGR_CODE, LGR_VAL_E1, LGR_VAL_E2, GRI_REF_VAL_E1, "
                                                                 "GRI_REF_VAL_E2 FROM LIGNE_GRILLE INNER JOIN GRILLE ON "
                                                                 "(LIGNE_GRILLE.GRI_CODE = GRILLE.GRI_CODE)"));
                 !q->Eof(); q->Next())
                for (const int k : {1, 2}) {
                    // Each of the two inputs is judged by its own reference: a line may have its
                    // first value lowered and its second left alone.
                    const QString ref = q->FieldByName(QStringLiteral("GRI_REF_VAL_E%1").arg(k))->AsString();
                    const QString val = q->FieldByName(QStringLiteral("LGR_VAL_E%1").arg(k))->AsString().trimmed();
                    if (ref != QLatin1String("MOISANCIEN") && ref != QLatin1String("AGE"))
                        continue;
                    double montant = 0;
                    // Text that is not a number is skipped. An empty value leaves montant at 0 and
                    // is skipped together with a real zero, so a zero never turns into -1. The
                    // value 12 becomes 11.
                    if (!EstVideOuNumerique(val) || (!val.isEmpty() && !TryStrToFloat(val, montant)) || montant == 0)
                        continue;
                    mises << Format(QStringLiteral("UPDATE LIGNE_GRILLE SET LGR_VAL_E%d = %s WHERE (LGR_CODE = %d)"),
                                    {k, LitTexte(LitNombre(montant - 1)), q->FieldByName(QStringLiteral("LGR_CODE"))->AsInteger()});
                }
            for (const QString& m : mises)
                ExecuterSQLPaie(Base, m);
            // There is no WHERE clause: grids without an altered line are marked too, and the
            // previous GRI_TYPE_SORTIE of every grid is replaced.
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE GRILLE SET GRI_TYPE_SORTIE = 255 "));
        });
    }
};

}   // namespace

// Each name given here is the one a script uses to create the step, and it also has to appear in
// the list of ClassesEtapesMAJPaie.
void DeclarerEtapesCaissesPaie()
{
    TExecuter::RegisterClass<TMajRubCaisseALS_MO>(QStringLiteral("TMajRubCaisseALS_MO"));
    TExecuter::RegisterClass<TMajCaisseDossier>(QStringLiteral("TMajCaisseDossier"));
    TExecuter::RegisterClass<TMajMornayDossier>(QStringLiteral("TMajMornayDossier"));
    TExecuter::RegisterClass<TMajURSSAFDossier>(QStringLiteral("TMajURSSAFDossier"));
    TExecuter::RegisterClass<TMajTrfComptable>(QStringLiteral("TMajTrfComptable"));
    TExecuter::RegisterClass<TMajGrilleC_PAIE>(QStringLiteral("TMajGrilleC_PAIE"));
    TExecuter::RegisterClass<TMajLgnGrilleDesc1>(QStringLiteral("TMajLgnGrilleDesc1"));
}
