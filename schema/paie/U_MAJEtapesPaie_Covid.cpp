/*
 * Carries the COVID exemptions of the pay slips and the tax flags of the establishments into the
 * columns and rows that hold them in a dossier. All three steps derive their values from pay-slip
 * lines already calculated, grouped by rubric. Results are loaded into memory before the writes,
 * and sets of existing keys decide whether a row is to be added, skipped or updated. The two COVID
 * steps each apply to one year, while the tax step tests the state of the flags instead.
 */
#include "schema/paie/U_MAJEtapesPaie_Covid.h"

#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJEtapesPaie_Fillon.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <set>
#include <tuple>
#include <vector>

namespace {

// The next free code of the pay-slip line counter.
int CodeLigneCovidPaie(TKWEDataBase& Base)
{
    // MAX over an empty table returns one row holding null, hence the null test beside Eof: the
    // first code is then 1. With a highest code of 412 the result is 413. The value is not
    // reserved, so it must be asked again after each insertion.
    auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT MAX(LB_CODE) FROM LIGNE_BULLETIN"));
    return q->Eof() || q->Fields()[0]->IsNull() ? 1 : q->Fields()[0]->AsInteger() + 1;
}

// Gives each 2020 slip that has exemption lines a matching line with the total in the opposite
// sign.
class TMajExoCovidEff2020 : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2020)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            // The slip and rubric pairs already present. They make the step repeatable: a slip
            // that has its 2999 line does not receive a second one.
            std::set<std::pair<int, int>> existantes;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT BULLETIN.BUL_CODE, RUB_CODE FROM BULLETIN INNER JOIN LIGNE_BULLETIN ON "
                                                                 "BULLETIN.BUL_CODE = LIGNE_BULLETIN.BUL_CODE WHERE (RUB_CODE IN (2989, 2998, 2999))"));
                 !q->Eof(); q->Next())
                existantes.emplace(q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger());
            std::vector<std::tuple<int, int, Currency>> totaux;
            // The five amounts of a line are added, then summed per slip and rubric, so several
            // lines of 7099 on one slip end up as one total. Lines whose five amounts cancel out
            // are left aside before the grouping.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT RUB_CODE, BULLETIN.BUL_CODE, SUM(LB_MT_1+ LB_MT_2 + LB_MT_3 + LB_MT_4 + LB_MT_5) AS MTT FROM LIGNE_BULLETIN INNER "
                     "JOIN BULLETIN ON LIGNE_BULLETIN.BUL_CODE = BULLETIN.BUL_CODE WHERE (RUB_CODE IN (7089, 7098, 7099)) AND ((LB_MT_1+ LB_MT_2 "
                     "+ LB_MT_3 + LB_MT_4 + LB_MT_5) <> 0) GROUP BY RUB_CODE, BULLETIN.BUL_CODE"));
                 !q->Eof(); q->Next())
                totaux.emplace_back(q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger(), Currency::FromDouble(q->Fields()[2]->AsFloat()));
            for (const auto& [rub, bul, total] : totaux) {
                // The query returns just three rubrics, so the last branch stands for 7089. A
                // rubric added to the query needs its own branch here and in the label below, or
                // it would be written as 2989.
                const int cible = rub == 7099 ? 2999 : rub == 7098 ? 2998 : 2989;
                const char* libelle = rub == 7099 ? "Exonération COVID 1" : rub == 7098 ? "Exonération COVID 2" : "Exonération COVID 3";
                if (existantes.count({bul, cible}))
                    continue;
                // The sign is reversed: a total of 150.00 is stored as -150.00 in LB_MT_6. The
                // line code is computed at each turn, so it takes account of the line inserted
                // just before.
                ExecuterSQLPaie(Base, QStringLiteral("INSERT INTO LIGNE_BULLETIN (LB_CODE, RUB_CODE, BUL_CODE, LB_MT_6, LB_LIB) VALUES (%1, %2, %3, %4, %5)")
                                          .arg(CodeLigneCovidPaie(Base))
                                          .arg(cible)
                                          .arg(bul)
                                          .arg(LitMontantPaie(-total), LitTexte(QString::fromUtf8(libelle))));
                existantes.emplace(bul, cible);
            }
        });
    }
};

// Replaces the single exemption period kept on the establishment by one range per pay period,
// stored in variable 2988. The range is deduced from the columns filled on the lines of rubric
// 7088.
class TMajPerExoCovid2021 : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2021)
            return;
        // Read and written in the base under update, whatever dossier the payroll has open.
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            QStringList codes;
            // The value -1 means no period. It is also what the step writes once an establishment
            // is converted, so a second run no longer selects it. Both bounds must be set for it
            // to be taken.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_EXO_COVID_DEB, ETA_EXO_COVID_FIN, ETA_CODE FROM ETABLISSEMENT WHERE "
                                                                 "(ETA_EXO_COVID_DEB <> -1) AND (ETA_EXO_COVID_FIN <> -1)"));
                 !q->Eof(); q->Next())
                codes << LitTexte(q->Fields()[2]->AsString());
            // Without this exit the queries below would contain an empty IN list.
            if (codes.isEmpty())
                return;
            const QString liste = codes.join(QLatin1Char(','));
            std::set<std::pair<QString, int>> existantes;
            for (auto q = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT ETA_CODE, VAR_PERIODE FROM VARIABLE WHERE (VAR_CODE = 2988) AND "
                                                                        "(ETA_CODE IN (%s))"),
                                                         {liste}));
                 !q->Eof(); q->Next())
                existantes.emplace(q->Fields()[0]->AsString(), q->Fields()[1]->AsInteger());
            struct TPeriode {
                QString Eta;
                int Periode, Debut, Fin;
            };
            std::vector<TPeriode> periodes;
            // The four sums come from amounts 1, 2, 4 and 5; amount 3 is not part of them. The
            // field positions 0 to 3 used below depend on this order, as do 4 and 5 for the
            // establishment and the period.
            for (auto q = OuvrirRequetePaie(Base, Format(QStringLiteral(
                     "SELECT SUM(LB_MT_1) AS JANVIER, SUM(LB_MT_2) AS FEVRIER, SUM(LB_MT_4) AS MARS, SUM(LB_MT_5) AS AVRIL, ETA_CODE, BUL_PERIODE "
                     "FROM (LIGNE_BULLETIN INNER JOIN BULLETIN ON LIGNE_BULLETIN.BUL_CODE = BULLETIN.BUL_CODE) INNER JOIN ACTIVITE ON "
                     "BULLETIN.ACT_CODE = ACTIVITE.ACT_CODE WHERE (RUB_CODE = 7088) AND (ETA_CODE IN (%s)) GROUP BY ETA_CODE, BUL_PERIODE"),
                     {liste}));
                 !q->Eof(); q->Next()) {
                // A null sum, where no line has the amount, counts like zero: the month is not
                // exempt.
                bool mois[4];
                for (int i = 0; i < 4; ++i)
                    mois[i] = !q->Fields()[i]->IsNull() && q->Fields()[i]->AsFloat() != 0;
                // Zero means not found yet and also stops each loop at its first hit. Sums of 0,
                // 120, 0 and 80 give start 2 and end 4, so the empty month between them falls
                // inside the range. If all four are zero, both bounds stay at 0 and are stored as
                // such.
                int debut = 0, fin = 0;
                for (int i = 0; i < 4 && !debut; ++i)
                    if (mois[i])
                        debut = i + 1;
                for (int i = 3; i >= 0 && !fin; --i)
                    if (mois[i])
                        fin = i + 1;
                periodes.push_back({q->Fields()[4]->AsString(), q->Fields()[5]->AsInteger(), debut, fin});
            }
            QString precedent;
            bool premier = true;
            for (const TPeriode& p : periodes) {
                // Resets the old period when the establishment changes from one row to the next.
                // Should its rows not be adjacent, the reset is repeated with the same values. An
                // establishment without any 7088 line does not come through here and keeps its
                // period.
                if (premier || p.Eta != precedent)
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE ETABLISSEMENT SET ETA_EXO_COVID_DEB = -1, ETA_EXO_COVID_FIN = -1 WHERE (ETA_CODE = %s)"),
                                                 {LitTexte(p.Eta)}));
                premier = false;
                precedent = p.Eta;
                // The UPDATE gives no activity, so it changes each 2988 row of that establishment
                // and period, not just the one of activity 0.
                if (existantes.count({p.Eta, p.Periode}))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE VARIABLE SET VAR_ELT_9 = %d, VAR_ELT_10 = %d WHERE (ETA_CODE = %s) AND (VAR_PERIODE "
                                                                "= %d) AND (VAR_CODE = 2988)"),
                                                 {p.Debut, p.Fin, LitTexte(p.Eta), p.Periode}));
                else {
                    // The establishment's own row: activity 0, as the dossier's variables are keyed
                    // (establishment, activity, variable, period).
                    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO VARIABLE(VAR_CODE, ETA_CODE, ACT_CODE, VAR_PERIODE, VAR_ELT_9, VAR_ELT_10) VALUES "
                                                                "(2988, %s, 0, %d, %d, %d)"),
                                                 {LitTexte(p.Eta), p.Periode, p.Debut, p.Fin}));
                    existantes.emplace(p.Eta, p.Periode);
                }
            }
        });
    }
};

// Rebuilds the tax flags of the establishments from the tax rubrics found on their pay slips.
class TMajRadioBoxTaxeAssujettissement : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            {
                // One establishment with all four flags set is enough to leave the whole base
                // untouched, the other establishments included.
                auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT COUNT(*) AS ETA_NON_NULL FROM ETABLISSEMENT WHERE (ETA_ASS_TAXE_CPF_CDD) AND "
                                                                "(ETA_ASS_TAXE_FORMA_PRO) AND (ETA_ASS_TAXE_CONSTRUCTION) AND (ETA_ASS_TAXE_APPRENTISSAGE)"));
                if (!q->Eof() && q->Fields()[0]->AsInteger() != 0)
                    return;
            }
            // All flags are cleared for every establishment before the loop sets those that have
            // lines to justify them; the other order would erase the result. The apprenticeship
            // supplement is cleared as well, and the loop does not set it again.
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE ETABLISSEMENT SET ETA_ASS_TAXE_FORMA_PRO = False,ETA_ASS_TAXE_APPRENTISSAGE = False, "
                                                 "ETA_ASS_TAXE_CONSTRUCTION = False, ETA_ASS_TAXE_CPF_CDD = False, ETA_ASS_TAXE_SUPP_APPRENTISSAGE = False"));
            std::vector<std::pair<int, QString>> taxes;
            // The grouping returns one row per rubric and establishment, however many slips carry
            // the tax. The establishment is reached through the activity of the slip.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT RUB_CODE, ETA_CODE AS ETAB_CODE FROM ((LIGNE_BULLETIN INNER JOIN BULLETIN  ON BULLETIN.BUL_CODE = LIGNE_BULLETIN.BUL_CODE) "
                     "INNER JOIN ACTIVITE ON ACTIVITE.ACT_CODE = BULLETIN.ACT_CODE) WHERE RUB_CODE IN (4920, 4921, 4922, 4945) GROUP BY RUB_CODE, "
                     "ETA_CODE ORDER BY ETA_CODE"));
                 !q->Eof(); q->Next())
                taxes.emplace_back(q->Fields()[0]->AsInteger(), q->Fields()[1]->AsString());
            for (const auto& [rub, eta] : taxes) {
                // Rubric 4945 is the case left to the last branch, so a rubric added to the query
                // needs a branch of its own.
                const char* colonne = rub == 4920 ? "ETA_ASS_TAXE_FORMA_PRO" : rub == 4921 ? "ETA_ASS_TAXE_APPRENTISSAGE"
                                    : rub == 4922 ? "ETA_ASS_TAXE_CONSTRUCTION" : "ETA_ASS_TAXE_CPF_CDD";
                // The establishment code as a literal of the statement.
                ExecuterSQLPaie(Base, QStringLiteral("UPDATE ETABLISSEMENT SET %1 = True WHERE ETA_CODE = %2").arg(QLatin1String(colonne), LitTexte(eta)));
            }
        });
    }
};

}   // namespace

void DeclarerEtapesCovidPaie()
{
    // The names are those the update scripts use, so they must stay as they are even if a class is
    // renamed.
    TExecuter::RegisterClass<TMajExoCovidEff2020>(QStringLiteral("TMajExoCovidEff2020"));
    TExecuter::RegisterClass<TMajPerExoCovid2021>(QStringLiteral("TMajPerExoCovid2021"));
    TExecuter::RegisterClass<TMajRadioBoxTaxeAssujettissement>(QStringLiteral("TMajRadioBoxTaxeAssujettissement"));
}
