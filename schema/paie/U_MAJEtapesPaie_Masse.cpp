/*
 * Totals one month of gross pay from the pay slip lines and stores it in the parameter table of
 * the base being upgraded. The 2022 step sums period 1 of that same base, while the 2024 step
 * opens the 2023 base inside the first callback and sums its period 12. Both read the
 * establishments' progress strings first and give up without writing when the year is not at the
 * expected stage. They then fill the same query template and hand it to EcrireMasseMassePaie,
 * which reads from one base and writes to the other.
 */
#include "schema/paie/U_MAJEtapesPaie_Masse.h"

#include "core/U_EGestion.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJEtapesPaie_Fillon.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <QDate>
#include <QFileInfo>
#include <vector>

// Scans from 12 down, so the first mark met is the latest one, even if an earlier period is still
// open: "F V" gives 3. The length is tested before the character is read, which keeps the index in
// range.
int DernierePeriodeCloseMassePaie(const QString& Avancement)
{
    for (int n = 12; n >= 1; --n)
        if (n <= Avancement.size() && (Avancement.at(n - 1) == QLatin1Char('F') || Avancement.at(n - 1) == QLatin1Char('V')))
            return n;
    return 0;
}

namespace {

// Takes the period, the same date twice as year, month and day, and a last piece of condition that
// may be empty. Employments that ended before the date are left out, a zero exit date meaning
// none. The COUNT is not tied to the outer row: it asks whether the base has at least one such
// contract 04 or 05, and without one the whole sum is empty.
const QString KMasseMassePaie = QStringLiteral(
    "SELECT SUM(LB_MT_1) AS MTT FROM (LIGNE_BULLETIN INNER JOIN BULLETIN ON LIGNE_BULLETIN.BUL_CODE = BULLETIN.BUL_CODE) INNER JOIN  "
    "ACTIVITE ON BULLETIN.ACT_CODE = ACTIVITE.ACT_CODE WHERE (RUB_CODE IN (2100, 2141, 2243, 2344, 2360, 2364)) AND (BUL_PERIODE = %d) "
    "AND ((ACT_DATE_SOR >= DATESERIAL(%d, %d, %d)) OR (ACT_DATE_SOR = 0)) AND ((SELECT COUNT(ACT_CODE) FROM ACTIVITE WHERE "
    "((ACT_CONTRAT_TRAVAIL = \"04\") OR (ACT_CONTRAT_TRAVAIL = \"05\")) AND ((ACT_DATE_SOR >= DATESERIAL(%d, %d, %d)) OR (ACT_DATE_SOR = "
    "0))) > 0)%s");

QStringList AvancementsMassePaie(TKWEDataBase& Base)
{
    QStringList r;
    for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")); !q->Eof(); q->Next())
        r << q->Fields()[0]->AsString();
    return r;
}

// Writes the sum of the query (0 when empty) to every row of the parameter table.
void EcrireMasseMassePaie(TKWEDataBase& Cible, TKWEDataBase& Source, const QString& Requete)
{
    Currency masse;
    {
        // A SUM over no rows still returns one row, holding null, hence both tests. The block
        // closes the query before the update, as source and target can be the same base.
        auto q = OuvrirRequetePaie(Source, Requete);
        if (!q->Eof() && !q->Fields()[0]->IsNull())
            masse = Currency::FromDouble(q->Fields()[0]->AsFloat());
    }
    ExecuterSQLPaie(Cible, Format(QStringLiteral("UPDATE %s SET PAR_MASSE_SALARIALE_M1 = %s"), {NomTableParametre(&Cible), LitMontantPaie(masse)}));
}

class TMajMasseSalariale : public TExecuterDB {
public:
    void Executer() override
    {
        const int annee = AnneeBasePaie(Param());
        if (annee != 2022)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [annee](TKWEDataBase& Base) {
            const QStringList avancements = AvancementsMassePaie(Base);
            // Every establishment has closed or validated period 1 and nothing later (none: nothing to
            // compute from).
            if (avancements.isEmpty())
                return;
            // One establishment out of step stops the whole calculation: "F" gives 1 and passes,
            // while "FF" gives 2 and a blank string gives 0, and both end it.
            for (const QString& a : avancements)
                if (DernierePeriodeCloseMassePaie(a) != 1)
                    return;
            bool decale = false;
            {
                auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT PAR_PAIE_DECAL FROM ") + NomTableParametre(&Base));
                // Without a parameter row the pay is taken as not shifted.
                decale = !q->Eof() && q->Fields()[0]->AsBoolean();
            }
            // The first day of period 1 of the base's year.
            const QDate debut = decale ? QDate(annee - 1, 12, 1) : QDate(annee, 1, 1);
            EcrireMasseMassePaie(Base, Base, Format(KMasseMassePaie, {1, debut.year(), debut.month(), debut.day(), debut.year(), debut.month(),
                                                                      debut.day(), QString()}));
        });
    }
};

class TMajCalculMasseSalariale012024 : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2024)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [this](TKWEDataBase& Base) {
            QString precedent = Param();
            // The dot ties the match to a year that ends a name part, as in D_PAIE2024.MDB, which
            // becomes D_PAIE2023.MDB.
            const qsizetype i = precedent.indexOf(QLatin1String("2024."));
            if (i >= 0)
                precedent.replace(i, 5, QStringLiteral("2023."));
            // From here on Param() is the 2023 path, so the year test has to come before this.
            SetParam(precedent);
            // The total can't be computed without the 2023 base, so its absence is an error and
            // not a silent exit.
            if (!QFileInfo::exists(TrouverFichierSansCasse(precedent)))
                throw EGestion(Format(QStringLiteral("Erreur de connexion à la base %s !"), {precedent}));
            ExecuterEtapePaie(QStringLiteral("D_PAIE_NM1"), precedent, TLiaisonEtapeMAJ::Dossier, [&Base](TKWEDataBase& Nm1) {
                // A single closed or validated period in 2024 stops the step. Unlike in the 2022
                // step, a base without establishments passes.
                for (const QString& a : AvancementsMassePaie(Base))
                    if (DernierePeriodeCloseMassePaie(a) != 0)
                        return;
                QString filtre;
                {
                    // A head count of 10 or less, or no parameter row, leaves out the contract
                    // titles 64 and 65; from 11 they are included.
                    auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT PAR_EFF_3112_URSSAF FROM ") + NomTableParametre(&Base));
                    if (q->Eof() || q->Fields()[0]->AsInteger() <= 10)
                        filtre = QStringLiteral(" AND (ACT_INTITULE_CONTRAT_TVL NOT IN (\"64\", \"65\"))");
                }
                EcrireMasseMassePaie(Base, Nm1, Format(KMasseMassePaie, {12, 2023, 12, 1, 2023, 12, 1, filtre}));
            });
        });
    }
};

}   // namespace

void DeclarerEtapesMassePaie()
{
    TExecuter::RegisterClass<TMajMasseSalariale>(QStringLiteral("TMajMasseSalariale"));
    TExecuter::RegisterClass<TMajCalculMasseSalariale012024>(QStringLiteral("TMajCalculMasseSalariale012024"));
}
