// The queueing steps of 2020 and 2021 whose directives or selection depend on the bases: the
// complementary-cover caps (with the missing pay variables written first), the complementary
// cover of 2021 and the COVID exemption lines of 2020.
#include "schema/paie/U_MAJEtapesPaie_Regules.h"

#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieRecalcul.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <QSet>

namespace {

const QString& SelectionRubrique5030Regules()
{
    static const QString s = QStringLiteral(
        "SELECT B.ACT_CODE, ETA_CODE, B.BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL FROM ((ACTIVITE A INNER "
        "JOIN BULLETIN B ON A.ACT_CODE = B.ACT_CODE) INNER JOIN LIGNE_BULLETIN L ON B.BUL_CODE = L.BUL_CODE) WHERE "
        "(BUL_PERIODE <> 0) AND (RUB_CODE = 5030)");
    return s;
}

// The complementary-cover rubrics of the reference base, in the order the query gives them.
QList<int> RubriquesCouvertureRegules(const QString& Requete)
{
    // The order matters because the callers turn this list into directive text, line after line.
    QList<int> r;
    for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"), Requete); !q->Eof(); q->Next())
        r << q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
    return r;
}

// Selects first, then queues with the text.
void EnfilerSelectionRegules(TKWEDataBase& Base, const QString& Selection, int Annee, const QString& Texte)
{
    auto selection = OuvrirRequetePaie(Base, Selection);
    // Leaves before the queue is prepared, so a base with no matching slip doesn't touch it.
    if (selection->Eof())
        return;
    PreparerFileRecalcul();
    // The callback is asked for the text of a row and gives the same one for all of them, whatever
    // the slip.
    EnfilerRecalculs(*selection, Annee, [&Texte](const TKWEQuery&) { return Texte; });
}

}   // namespace

// Goes through each establishment's pay slip lines for periods before its current one. Where a
// rubric described in FICHE_PARAM_RUBRIQUE has no variable for that employment and month, it
// writes one from the line's rates and the rubric's settings.
void EcrireVariablesManquantesPlafondOC(TKWEDataBase& Base)
{
    QStringList etablissements;
    for (auto eta = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_CODE FROM ETABLISSEMENT ORDER BY ETA_CODE"));
         !eta->Eof(); eta->Next())
        etablissements << eta->FieldByName(QStringLiteral("ETA_CODE"))->AsString();
    for (const QString& etaCode : etablissements) {
        // The current period itself is left out by the strict comparison in the query: if it is 4,
        // lines of period 3 and earlier are handled.
        const int periode = ServicesPaieMAJ().PeriodeEnCoursEtablissement(etaCode);
        // The settings row must be valid on the first day of the line's month. One that starts on
        // 15 March 2020 does not serve period 3, and an end date that is zero or null means still
        // valid. These conditions also drop lines for which the left joins found nothing.
        // TAUX_FORF_SOC has a value when the rate is non-zero and FPR_EXCEDENT_RETPREV is 1, and
        // is null otherwise.
        auto lignes = OuvrirRequetePaie(
            Base,
            Format(QStringLiteral(
                       "SELECT A.ACT_CODE, FPR_RUB_CODE, BUL_PERIODE, LB_MT_2, LB_MT_5, FPR_BASE_COTIS, FPR_CRDS, "
                       "FPR_FORF_SOC, FPR_TYPE_BASE, FPR_EXCEDENT_RETPREV, FPR_LIB_RUB, IIF((FPE_TAUX_FORF_SOC <> 0) AND "
                       "(FPR_EXCEDENT_RETPREV = 1), FPE_TAUX_FORF_SOC, NULL) AS TAUX_FORF_SOC FROM ((((LIGNE_BULLETIN LB "
                       "LEFT JOIN BULLETIN B ON B.BUL_CODE = LB.BUL_CODE) LEFT JOIN ACTIVITE A ON A.ACT_CODE = B.ACT_CODE) "
                       "LEFT JOIN FICHE_PARAM_RUBRIQUE FPR ON FPR.FPR_RUB_CODE = LB.RUB_CODE) LEFT JOIN FICHE_PARAM_EVO FPE "
                       "ON FPE.FPR_ID = FPR.FPR_ID) WHERE LB.RUB_CODE IN (SELECT FPR_RUB_CODE FROM FICHE_PARAM_RUBRIQUE) AND "
                       "(FPE_DATE_DEBUT <= DATESERIAL(2020, BUL_PERIODE, 01)) AND   ((FPE_DATE_FIN >= DATESERIAL(2020, "
                       "BUL_PERIODE, 01) OR (FPE_DATE_FIN = 0) OR   (FPE_DATE_FIN IS NULL))) AND (BUL_PERIODE < %d) AND "
                       "(ETA_CODE = %s) ORDER BY A.ACT_CODE, BUL_PERIODE ASC"),
                   {periode, LitTexte(etaCode)}));
        // The query can stay open during the inserts because it doesn't read VARIABLE. The insert
        // below pairs its 22 columns with its 22 values by position, so a column added to one list
        // needs its value at the same place in the other. LB_MT_2 supplies VAR_TX_SAL and LB_MT_5
        // supplies VAR_TX_PAT.
        for (; !lignes->Eof(); lignes->Next()) {
            // Gives a reference to a field of the current row, to be read before the query moves
            // on.
            const auto champ = [&lignes](const char* Nom) -> const TField& {
                return *lignes->FieldByName(QString::fromLatin1(Nom));
            };
            const int actCode = champ("ACT_CODE").AsInteger();
            const int rubrique = champ("FPR_RUB_CODE").AsInteger();
            const int mois = champ("BUL_PERIODE").AsInteger();
            // Tested row by row, so when two lines share employment, rubric and month, the first
            // creates the variable and the second finds it. The establishment is not part of the
            // test: a variable recorded under any establishment code blocks the insert.
            if (RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT * FROM VARIABLE WHERE (VAR_PERIODE = %d) AND "
                                                               "(VAR_CODE = %d) AND (ACT_CODE = %d)"),
                                                {mois, rubrique, actCode})))
                continue;
            // Amounts and rates are written as numbers (a null one as NULL), the label as a text literal.
            // The variable is the activity's own: its establishment code is empty, as the dossier's
            // variables are keyed (establishment, activity, variable, period).
            ExecuterSQLPaie(
                Base,
                QStringLiteral(
                    "INSERT INTO VARIABLE (ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_CRDS, VAR_FORF_SOC, VAR_BASE_SAL, "
                    "VAR_TX_SAL, VAR_MT_SAL, VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT, VAR_ORIGINE, VAR_ELT_7, VAR_ELT_8, "
                    "VAR_ELT_9, VAR_ELT_10, VAR_EXCEDENT_RETPREV, VAR_TYPE_BASE, VAR_LIB, VAR_BASE_COTIS) VALUES (")
                    + QStringList{LitTexte(QString()), QString::number(actCode), QString::number(rubrique), QString::number(mois),
                                  LitTexte(QStringLiteral("F")), LitBooleen(champ("FPR_CRDS").AsBoolean()),
                                  LitBooleen(champ("FPR_FORF_SOC").AsBoolean()), QStringLiteral("NULL"),
                                  LitNombreOuNull(champ("LB_MT_2")), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                  LitNombreOuNull(champ("LB_MT_5")), QStringLiteral("NULL"), LitTexte(QStringLiteral("P")),
                                  QStringLiteral("NULL"), QStringLiteral("NULL"), LitNombreOuNull(champ("TAUX_FORF_SOC")),
                                  QStringLiteral("NULL"), QString::number(champ("FPR_EXCEDENT_RETPREV").AsInteger()),
                                  QString::number(champ("FPR_TYPE_BASE").AsInteger()),
                                  LitTexte(champ("FPR_LIB_RUB").AsString()),
                                  QString::number(champ("FPR_BASE_COTIS").AsInteger())}
                          .join(QStringLiteral(", "))
                    + QLatin1Char(')'));
        }
    }
}

// Builds the period condition from three independent blocks, each switched on by its flag and
// detailed by its code. With 7099 on and code 1, 7098 on and code 0, and 7089 off, the result is
// (BUL_PERIODE IN (2, 3, 4, 5, 6)). The blocks cover months 2 to 5, 6 to 9 and 10 to 12, so no
// month can be listed twice.
QString FiltrePeriodesExoCovid(bool Avec7099, int PerExo, bool Avec7098, int JuinSept, bool Avec7089, int OctDec)
{
    QString periodes;
    // Puts the comma in front of any block but the first, so the list is well formed whichever
    // blocks are present.
    const auto ajouter = [&periodes](const char* Texte) {
        if (!periodes.isEmpty())
            periodes += QStringLiteral(", ");
        periodes += QString::fromLatin1(Texte);
    };
    if (Avec7099) {
        // Codes 0 and 1 start in February, whereas code 2 means May alone. An unlisted code adds
        // nothing.
        switch (PerExo) {
        case 0: ajouter("2, 3, 4"); break;
        case 1: ajouter("2, 3, 4, 5"); break;
        case 2: ajouter("5"); break;
        default: break;
        }
    }
    if (Avec7098 && JuinSept != -1) {
        // Codes 0 to 3 run from June up to one more month each, and code 4 means September alone.
        // The value -1 is turned away before the switch.
        switch (JuinSept) {
        case 0: ajouter("6"); break;
        case 1: ajouter("6, 7"); break;
        case 2: ajouter("6, 7, 8"); break;
        case 3: ajouter("6, 7, 8, 9"); break;
        case 4: ajouter("9"); break;
        default: break;
        }
    }
    if (Avec7089 && OctDec != -1) {
        // Same pattern for the last quarter: codes 0 to 2 start in October, and code 3 means
        // December alone.
        switch (OctDec) {
        case 0: ajouter("10"); break;
        case 1: ajouter("10, 11"); break;
        case 2: ajouter("10, 11, 12"); break;
        case 3: ajouter("12"); break;
        default: break;
        }
    }
    // An empty IN list is not valid SQL, so the absence of periods is signalled by an empty
    // string, which the caller must test before building its query.
    if (periodes.isEmpty())
        return QString();
    return QStringLiteral("(BUL_PERIODE IN (") + periodes + QStringLiteral("))");
}

// Writes three directives, one per line and with no line break after the last, for the exemption
// rubric of the given month. Period 7 gives B7[7098]:= B7[7098], then the same for B8 and B9; arg
// replaces all six markers at once.
QString DirectivesExoCovidPeriode(int Periode)
{
    // These month ranges must match the blocks of FiltrePeriodesExoCovid. A value outside 2 to 9
    // falls to 7089, which is right for 10 to 12; the filter lets no other value through.
    const int rubrique = Periode >= 2 && Periode <= 5 ? 7099 : Periode >= 6 && Periode <= 9 ? 7098 : 7089;
    return QStringLiteral("B7[%1]:= B7[%1]\r\nB8[%1]:= B8[%1]\r\nB9[%1]:= B9[%1]").arg(rubrique);
}

class TMajRegulePlafondOC : public TExecuterDB {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2020)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // Done ahead of the selection, so the variables are written even when no slip is
            // queued afterwards.
            EcrireVariablesManquantesPlafondOC(Base);
            QString texte;
            for (const int r : RubriquesCouvertureRegules(QStringLiteral(
                     "SELECT RUB_CODE FROM FAMILLE_RUBRIQUE WHERE (FAM_CODE = \"TYPCAISSE\") AND (FR_VALEUR IN "
                     "(\"PREVOYANCE\", \"MUTUELLE\", \"RETRAITE_SUP\"))")))
                texte += QStringLiteral("B8[%1]:= B8[%1]\r\n").arg(r);
            // The text is the same for all slips. If the reference base gives no rubric, it is
            // empty and the slips are still queued.
            EnfilerSelectionRegules(Base, SelectionRubrique5030Regules(), 2020, texte);
        });
    }
};

class TMajReguleOC : public TExecuterDB {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2021)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            QString texte;
            // Each rubric adds two lines: B10 takes its value from B1, unlike the other
            // directives, which name the same item on both sides.
            for (const int r : RubriquesCouvertureRegules(QStringLiteral(
                     "SELECT RUB_CODE FROM FAMILLE_RUBRIQUE WHERE ((FAM_CODE = \"TYPCAISSE\") AND (FR_VALEUR IN "
                     "(\"PREVOYANCE\", \"MUTUELLE\", \"RETRAITE_SUP\")))")))
                texte += QStringLiteral("B10[%1]:= B1[%1]\r\nB8[%1]:= B8[%1]\r\n").arg(r);
            // These lines for 7010 and 7012 don't depend on the reference base, so the text is
            // never empty here.
            texte += QStringLiteral("B7[7010]:= B7[7010]\r\nB7[7012]:= B7[7012]\r\nB8[7010]:= B8[7010]\r\nB8[7012]:= "
                                    "B8[7012]\r\nB10[7010]:= B10[7010]\r\nB10[7012]:= B10[7012]\r\n");
            EnfilerSelectionRegules(
                Base,
                QStringLiteral("SELECT B.ACT_CODE, ETA_CODE, B.BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL FROM "
                               "((ACTIVITE A INNER JOIN BULLETIN B ON A.ACT_CODE = B.ACT_CODE) INNER JOIN LIGNE_BULLETIN L "
                               "ON B.BUL_CODE = L.BUL_CODE) WHERE (BUL_PERIODE IN (1, 2)) AND (RUB_CODE = 1829) AND "
                               "(LB_MT_3 <> 0)"),
                2021, texte);
        });
    }
};

// Queues 2020 slips establishment by establishment. The months come from the establishment's
// exemption settings, limited to the rubrics whose lines sum to zero.
class TMajEditionExoCovidEff2020 : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2020)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // The (establishment, exemption rubric) pairs whose lines still sum to zero.
            QSet<QString> paires;
            // A pair appears if it has at least one line with LB_MT_10 other than 1 and those
            // lines sum to zero over the whole base. An establishment without any such line is
            // absent, and so treated like one whose sum is not zero. The key joins both parts with
            // a bar, as in 001|7099.
            for (auto q = OuvrirRequetePaie(
                     Base, QStringLiteral("SELECT SUM(LB_MT_7) AS MTT, RUB_CODE, ETA_CODE FROM (LIGNE_BULLETIN INNER JOIN "
                                          "BULLETIN ON LIGNE_BULLETIN.BUL_CODE = BULLETIN.BUL_CODE) INNER JOIN ACTIVITE ON "
                                          "BULLETIN.ACT_CODE = ACTIVITE.ACT_CODE WHERE (RUB_CODE IN (7099, 7098, 7089)) AND "
                                          "(LB_MT_10 <> 1) GROUP BY RUB_CODE, ETA_CODE HAVING (SUM(LB_MT_7) = 0)"));
                 !q->Eof(); q->Next())
                paires.insert(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString() + QLatin1Char('|')
                              + QString::number(q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger()));
            struct TEtabExoCovid {
                QString Code;
                int PerExo, JuinSept, OctDec;
            };
            std::vector<TEtabExoCovid> etablissements;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_CODE, ETA_PER_EXO_COVID_19, "
                                                                 "ETA_EXO_COVID_19_JUIN_SEPT, ETA_EXO_COVID_19_OCT_DEC "
                                                                 "FROM ETABLISSEMENT"));
                 !q->Eof(); q->Next())
                etablissements.push_back({q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(),
                                          q->FieldByName(QStringLiteral("ETA_PER_EXO_COVID_19"))->AsInteger(),
                                          q->FieldByName(QStringLiteral("ETA_EXO_COVID_19_JUIN_SEPT"))->AsInteger(),
                                          q->FieldByName(QStringLiteral("ETA_EXO_COVID_19_OCT_DEC"))->AsInteger()});
            for (const TEtabExoCovid& e : etablissements) {
                const auto a = [&](int Rubrique) { return paires.contains(e.Code + QLatin1Char('|') + QString::number(Rubrique)); };
                // A rubric missing from the pairs switches its months off whatever the setting
                // says. If 7098 alone is present and its code is 2, the filter covers periods 6, 7
                // and 8.
                const QString filtre = FiltrePeriodesExoCovid(a(7099), e.PerExo, a(7098), e.JuinSept, a(7089), e.OctDec);
                if (filtre.isEmpty())
                    continue;
                // The lines of the slip are not joined here, so a slip in these months is taken
                // even if it has no exemption line. The PP_CODE values listed are excluded.
                auto selection = OuvrirRequetePaie(
                    Base, Format(QStringLiteral("SELECT B.ACT_CODE, ETA_CODE, B.BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, "
                                                "BUL_DATE_REGL, PP_CODE, ACT_STATUT_PROF FROM ACTIVITE A INNER JOIN BULLETIN B "
                                                "ON A.ACT_CODE = B.ACT_CODE WHERE %s AND PP_CODE NOT IN (\"AUD1\", \"D1\", "
                                                "\"D2\", \"DB\", \"DQ\", \"DR\", \"MSAD\", \"MSADQ\", \"PI\", \"GRMS\", "
                                                "\"V3D\") AND (ETA_CODE = %s)"),
                                 {filtre, LitTexte(e.Code)}));
                // Moves on to the next establishment without preparing the queue.
                if (selection->Eof())
                    continue;
                PreparerFileRecalcul();
                // The directives are chosen row by row, because one selection can span several
                // blocks: a slip of period 5 gets those of 7099 and a slip of period 6 those of
                // 7098.
                EnfilerRecalculs(*selection, 2020, [](const TKWEQuery& Ligne) {
                    return DirectivesExoCovidPeriode(Ligne.FieldByName(QStringLiteral("BUL_PERIODE"))->AsInteger());
                });
            }
        });
    }
};

// TMajRegulePlafondOC and the two other steps are declared outside the unnamed namespace, so their
// names must stay unique in the program.
void DeclarerEtapesRegulesPaie()
{
    TExecuter::RegisterClass<TMajRegulePlafondOC>(QStringLiteral("TMajRegulePlafondOC"));
    TExecuter::RegisterClass<TMajReguleOC>(QStringLiteral("TMajReguleOC"));
    TExecuter::RegisterClass<TMajEditionExoCovidEff2020>(QStringLiteral("TMajEditionExoCovidEff2020"));
}
