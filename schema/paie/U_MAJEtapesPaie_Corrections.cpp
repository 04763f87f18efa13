/*
 * Corrects payroll bases that already hold data: identifiers carried over from the previous year,
 * public holidays, contract sheet dates and rates, tax credit periods and plan lines. A step is a
 * class whose Executer hands a lambda to ExecuterEtapePaie, which supplies the base designated by
 * Param(); the rubric 2561 step instead addresses DB_C_PAIE by name. A step that walks a query
 * over the base it changes first gathers its findings in a list, then runs the updates. The
 * classes hold no state of their own and are reachable only through the registration function at
 * the end, which has to run first.
 */
#include "schema/paie/U_MAJEtapesPaie_Corrections.h"

#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_Executer.h"
#include "core/U_KWEDateHeure.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJEtapesPaie_Emplois.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <QFileInfo>
#include <vector>

namespace {

// Dates go into the SQL as a DATESERIAL call, so no regional date format is involved: 1 March 2018
// gives DATESERIAL(2018, 3, 1). An invalid date becomes 30 December 1899, the zero date, which the
// steps here use for "no date"; a caller that must not match or write that value has to test the
// date first.
QString DateSerialCorrectionsPaie(const QDate& D)
{
    const QDate d = D.isValid() ? D : QDate(1899, 12, 30);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(d.year()).arg(d.month()).arg(d.day());
}

// Tells whether the payroll is shifted, that is, whether period 1 stands for December of the
// previous year. Only the first row of the parameter table is read, and an empty table counts as
// not shifted.
bool PaieDecaleeCorrectionsPaie(TKWEDataBase& Base)
{
    auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT PAR_PAIE_DECAL FROM ") + NomTableParametre(&Base));
    return !q->Eof() && q->Fields()[0]->AsBoolean();
}

// The rows of a query, each as the literals of its columns.
std::vector<QStringList> LignesCorrectionsPaie(TKWEDataBase& Base, const QString& Requete)
{
    // The literals are ready to be inserted in a statement and keep the column order of the
    // SELECT, so callers index them by position. The whole result is held in memory, which leaves
    // the caller free to write once this returns.
    std::vector<QStringList> r;
    for (auto q = OuvrirRequetePaie(Base, Requete); !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << LitChamp(*q->Fields()[i]);
        r.push_back(l);
    }
    return r;
}

// Carries the DSN identifiers of the previous year's base into the current one. Each UPDATE
// requires the target identifier to be 0, so one already assigned is kept and a second run changes
// nothing that the first one filled.
class TMajID_DSN : public TExecuter {
public:
    void Executer() override
    {
        const QString param = Param();
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), param, TLiaisonEtapeMAJ::DossierSimple, [&param](TKWEDataBase& Base) {
            // Without a base for the previous year there is nothing to carry over, and the step
            // ends without an error.
            const QString precedent = TrouverFichierSansCasse(FichierBasePaieAnneePrecedente(param));
            if (!QFileInfo::exists(precedent))
                return;
            // The second call is nested in the first one's callback so that both bases are at hand
            // together: Nm1 is read and Base is written. It uses a different name, D_PAIE_NM1, to
            // keep the two apart.
            ExecuterEtapePaie(QStringLiteral("D_PAIE_NM1"), precedent, TLiaisonEtapeMAJ::DossierSimple, [&Base](TKWEDataBase& Nm1) {
                // Identifiers and codes are written as literals of their values.
                for (const QStringList& l : LignesCorrectionsPaie(Nm1, QStringLiteral("SELECT ETA_CODE, ETA_ID_DSN FROM ETABLISSEMENT")))
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE ETABLISSEMENT SET ETA_ID_DSN = %1  WHERE (ETA_CODE = %2) AND (ETA_ID_DSN = 0)").arg(l[1], l[0]));
                // The employee code alone is not enough to match: the birth date must agree too,
                // so a code given to another person in the new year does not inherit the
                // identifier.
                for (auto q = OuvrirRequetePaie(Nm1, QStringLiteral("SELECT SAL_CODE, SAL_ID_DSN, SAL_DATE_NAISS FROM SALARIE")); !q->Eof(); q->Next()) {
                    const QDate naissance = DateEmploiPaie(*q->Fields()[2]);
                    // An undated row has to be skipped, since its literal would be the zero date
                    // and could match another undated employee with the same code.
                    if (!naissance.isValid())
                        continue;
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE SALARIE SET SAL_ID_DSN = %1 WHERE (SAL_CODE = %2) AND (SAL_DATE_NAISS = %3) AND "
                                                         "(SAL_ID_DSN = 0)")
                                              .arg(LitChamp(*q->Fields()[1]), LitChamp(*q->Fields()[0]), DateSerialCorrectionsPaie(naissance)));
                }
                // An employment is matched on entry date, employee and establishment rather than
                // on ACT_CODE. As above, a row without a valid entry date is left out.
                for (auto q = OuvrirRequetePaie(Nm1, QStringLiteral("SELECT ACT_CODE, ACT_ID_DSN, SAL_CODE, ETA_CODE, ACT_DATE_ENT FROM ACTIVITE"));
                     !q->Eof(); q->Next()) {
                    const QDate entree = DateEmploiPaie(*q->Fields()[4]);
                    if (!entree.isValid())
                        continue;
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE ACTIVITE SET ACT_ID_DSN = %1 WHERE (ACT_DATE_ENT = %2) AND (SAL_CODE = %3) AND "
                                                         "(ETA_CODE = %4) AND (ACT_ID_DSN = 0)")
                                              .arg(LitChamp(*q->Fields()[1]), DateSerialCorrectionsPaie(entree), LitChamp(*q->Fields()[2]),
                                                   LitChamp(*q->Fields()[3])));
                }
                for (const QStringList& l : LignesCorrectionsPaie(Nm1, QStringLiteral("SELECT LT_CODE, LT_ID_DSN FROM LIEU_TRAVAIL")))
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE LIEU_TRAVAIL SET LT_ID_DSN = %1 WHERE (LT_CODE = %2) AND (LT_ID_DSN = 0)").arg(l[1], l[0]));
                // The SELECT puts the identifier first, so the arguments are reordered: l[0] is
                // the value, l[2] the establishment and l[1] the form code. Both codes are needed
                // in the match, as the same form code can occur in several establishments.
                for (const QStringList& l : LignesCorrectionsPaie(Nm1, QStringLiteral("SELECT PREV_ID_DSN, BDX_CODE, ETA_CODE FROM BORDEREAUX")))
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE BORDEREAUX SET PREV_ID_DSN = %1 WHERE (ETA_CODE = %2) AND (BDX_CODE = %3) AND "
                                                         "(PREV_ID_DSN = 0)")
                                              .arg(l[0], l[2], l[1]));
            });
        });
    }
};

// Removes from the base the active holidays that the reference base C_PAIEZX.MDB already holds
// under year 0, compared by month and day.
class TNettoyageJFPerso : public TExecuter {
public:
    void Executer() override
    {
        // Separators are unified and trailing ones dropped before the file name is added, so a
        // folder entered with or without a final backslash gives the same path.
        QString rep = ParametrageCommun().RepCommun;
        rep.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rep.endsWith(QLatin1Char('/')))
            rep.chop(1);
        const QString reference = TrouverFichierSansCasse(rep + QStringLiteral("/C_PAIEZX.MDB"));
        ExecuterEtapePaie(QStringLiteral("C_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [&reference](TKWEDataBase& Base) {
            // The reference base under its own name for this step (DB_C_PAIE_ZX).
            auto zx = std::make_unique<TKWEDataBase>();
            // The name is set before linking and doubles as the database name. The object belongs
            // to the lambda through its unique_ptr, so the reference base lasts only for this
            // step.
            zx->SetName(QStringLiteral("DB_C_PAIE_ZX"));
            zx->SetDatabaseName(zx->Name());
            // The link function is a replaceable hook and may be unset; it is tested here because
            // the next statement calls it directly.
            if (!LiaisonBaseMAJ())
                LeverLiaisonMAJManquante();
            LiaisonBaseMAJ()(zx.get(), reference, QString(), QString());
            // The link function may or may not leave the base open, and both cases are accepted.
            if (!zx->Connected())
                zx->Open();
            // The pairs are collected first so that no row is deleted from JOUR_FERIE while the
            // query is still walking it. A pair found twice only repeats a DELETE that no longer
            // finds anything.
            std::vector<std::pair<int, int>> supprimes;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT JF_MOIS, JF_JOUR FROM JOUR_FERIE WHERE JF_ACTIF = TRUE")); !q->Eof(); q->Next()) {
                const int mois = q->Fields()[0]->AsInteger(), jour = q->Fields()[1]->AsInteger();
                if (RequeteNonVidePaie(*zx, Format(QStringLiteral("SELECT JF_ANNEE FROM JOUR_FERIE WHERE (JF_ANNEE = 0) AND (JF_MOIS = %d) AND "
                                                                  "(JF_JOUR = %d)"),
                                                   {mois, jour})))
                    supprimes.emplace_back(mois, jour);
            }
            // The DELETE does not test the year: each active row with that month and day goes,
            // whatever its JF_ANNEE. Inactive rows stay.
            for (const auto& [mois, jour] : supprimes)
                ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE FROM JOUR_FERIE WHERE (JF_ACTIF = TRUE) AND (JF_MOIS = %d) AND (JF_JOUR = %d)"),
                                             {mois, jour}));
        });
    }
};

// Removes from the dossier the dated holidays that can be computed from Easter. Rows with year 0
// are not read and so are kept.
class TNettoyageJFDossier : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            std::vector<QDate> supprimes;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT JF_ANNEE, JF_MOIS, JF_JOUR FROM JOUR_FERIE WHERE JF_ANNEE <> 0"));
                 !q->Eof(); q->Next()) {
                const int annee = q->Fields()[0]->AsInteger();
                const QDate d(annee, q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger());
                // An impossible date, such as 31/2, stops the step with an error. As the deletions
                // come after the loop, none has been made at that point.
                if (!d.isValid())
                    throw EConvertError(QStringLiteral("Date de jour férié incorrecte : %1/%2/%3")
                                            .arg(q->Fields()[2]->AsInteger()).arg(q->Fields()[1]->AsInteger()).arg(annee));
                const QDate paques = DateTimeToQDate(KWEDateHeure::ObtenirDatePaques(annee));
                // Counted from Easter Sunday, these are Easter Monday (+1), Ascension Day (+39)
                // and Whit Monday (+50). For 2018, with Easter on 1 April, they fall on 2 April,
                // 10 May and 21 May.
                if (d == paques.addDays(1) || d == paques.addDays(39) || d == paques.addDays(50))
                    supprimes.push_back(d);
            }
            for (const QDate& d : supprimes)
                ExecuterSQLPaie(Base, Format(QStringLiteral("DELETE FROM JOUR_FERIE WHERE (JF_ANNEE = %d) AND (JF_MOIS = %d) AND (JF_JOUR = %d)"),
                                             {d.year(), d.month(), d.day()}));
        });
    }
};

// The first day of the month of a pay period of the year.
QDate DebutPeriodeCorrectionsPaie(int Annee, int Periode, bool Decale)
{
    // In a shifted payroll period 1 is December of the year before and period p is month p - 1:
    // for 2018, period 1 gives 1 December 2017 and period 5 gives 1 April 2018. Periods below 1
    // are treated as 1.
    if (Decale)
        return Periode <= 1 ? QDate(Annee - 1, 12, 1) : QDate(Annee, Periode - 1, 1);
    // Without the shift, period and month are the same; the bounds turn a period of 0 into January
    // and one above 12 into December, so the date is valid.
    return QDate(Annee, qBound(1, Periode, 12), 1);
}
// The reverse conversion, from calendar month to period: when shifted, December gives 1 and April
// gives 5; otherwise the month is returned unchanged.
int PeriodeMoisCorrectionsPaie(int Mois, bool Decale) { return Decale ? (Mois == 12 ? 1 : Mois + 1) : Mois; }

// Derives the start and end dates of the contract sheet periods from their period numbers. Each
// row of FICHE_PARAM_EVO is rewritten, so dates already present are replaced.
class TMajDateGestionCaisses : public TExecuter {
public:
    void Executer() override
    {
        const int annee = AnneeBasePaie(Param());
        // Written to the base under update, whatever dossier the payroll has open.
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [annee](TKWEDataBase& Base) {
            const bool decale = PaieDecaleeCorrectionsPaie(Base);
            std::vector<std::tuple<int, int, int>> fiches;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT FPE_ID, FPE_PERIODE_DEBUT, FPE_PERIODE_FIN FROM FICHE_PARAM_EVO")); !q->Eof(); q->Next())
                fiches.emplace_back(q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger());
            // An end period of 0 means no end: the invalid QDate() passed for it is written as the
            // zero date. Otherwise the end is stored as the first day of its month, not the last,
            // so in an unshifted 2018 periods 3 to 6 give 1 March and 1 June.
            for (const auto& [id, debut, fin] : fiches)
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE FICHE_PARAM_EVO SET FPE_DATE_DEBUT = %s, FPE_DATE_FIN = %s WHERE (FPE_ID = %d)"),
                                             {DateSerialCorrectionsPaie(DebutPeriodeCorrectionsPaie(annee, debut, decale)),
                                              DateSerialCorrectionsPaie(fin != 0 ? DebutPeriodeCorrectionsPaie(annee, fin, decale) : QDate()), id}));
        });
    }
};

// Turns each sheet line the query returns into an update of the base type on the matching pay
// variables, limited to the periods the line covers.
class TMajTypeBase : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            const bool decale = PaieDecaleeCorrectionsPaie(Base);
            QStringList mises;
            // The sort matters: the updates are run in this order, so where two lines of the same
            // employment and rubric overlap, the one that starts later has the last word.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT A.ETA_CODE, FPA.ACT_CODE, FPR_RUB_CODE, FPE_DATE_DEBUT, FPE_DATE_FIN, FPR_TYPE_BASE FROM ((FICHE_PARAM AS FP "
                     "INNER JOIN FICHE_PARAM_ACTIVITE AS FPA ON FP.FP_ID = FPA.FP_ID) INNER JOIN (FICHE_PARAM_RUBRIQUE AS FPR INNER JOIN "
                     "FICHE_PARAM_EVO AS FPE ON FPR.FPR_ID = FPE.FPR_ID) ON FP.FP_ID = FPR.FP_ID) INNER JOIN ACTIVITE A ON FPA.ACT_CODE = "
                     "A.ACT_CODE WHERE (FPR_TYPE_BASE <> \"\") AND (FPR_TYPE_BASE <> NULL) ORDER BY A.ETA_CODE, FPR_RUB_CODE, FPA.ACT_CODE, "
                     "FPE_DATE_DEBUT "));
                 !q->Eof(); q->Next()) {
                const QDate debut = DateEmploiPaie(*q->Fields()[3]), fin = DateEmploiPaie(*q->Fields()[4]);
                // A missing start opens the range at period 1 and a missing end closes it at
                // period 12. In a shifted payroll, a line from March to June covers periods 4 to
                // 7.
                const int premier = debut.isValid() ? PeriodeMoisCorrectionsPaie(debut.month(), decale) : 1;
                const int dernier = fin.isValid() ? PeriodeMoisCorrectionsPaie(fin.month(), decale) : 12;
                // Only variables whose origin is "P" are touched; those of other origins keep
                // their base type.
                mises << Format(QStringLiteral("UPDATE VARIABLE SET VAR_TYPE_BASE = %s WHERE (ACT_CODE = %d) AND (VAR_CODE = %d) AND (VAR_PERIODE >= "
                                               "%d) AND (VAR_PERIODE <= %d) AND (VAR_ORIGINE = \"P\")"),
                                {LitChamp(*q->Fields()[5]), q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger(), premier, dernier});
            }
            for (const QString& m : mises)
                ExecuterSQLPaie(Base, m);
        });
    }
};

// For 2017 bases only, brings the rate found in VAR_ELT_9 of the pay variables back to the sheet
// periods that have no FPE_TAUX_FORF_SOC yet.
class TMajReintegrationExeFP : public TExecuter {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2017)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            const bool decale = PaieDecaleeCorrectionsPaie(Base);
            // The sheet periods of the employment's rubric are chosen by a sub-query rather than by an
            // UPDATE over the joined tables, and the zero date is written as a date: every engine runs it
            // and changes the same rows.
            QStringList mises;
            // The grouping yields one row per employment, rubric and distinct rate, with the last
            // period in which that rate was used; that period picks the sheet line to fill.
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT ACT_CODE, VAR_CODE, VAR_ELT_9, MAX(VAR_PERIODE) AS PER FROM VARIABLE WHERE (VAR_EXCEDENT_RETPREV = 1) AND "
                     "(VAR_ORIGINE = \"P\") AND ((VAR_ELT_9 <> 0) OR (VAR_ELT_9 <> NULL)) AND (VAR_PERIODE > 0) GROUP BY ACT_CODE, VAR_CODE, VAR_ELT_9"));
                 !q->Eof(); q->Next()) {
                const int per = q->FieldByName(QStringLiteral("PER"))->AsInteger();
                const int mois = decale ? (per < 2 ? 12 : per - 1) : per;
                // The length of the month supplies the upper bound of the date test: April gives
                // 30, so a sheet line qualifies if it starts by 30 April and ends on or after 1
                // April, or has no end.
                const int jours = QDate(2017, mois, 1).daysInMonth();
                // The placeholders are numbered because year and month occur more than once: 0 is
                // the rate, 1 the employment, 2 the rubric, 3 the year, 4 the month and 5 its last
                // day. The IS NULL test means a rate already entered, or set by an earlier
                // statement of the list, is not overwritten.
                mises << Format(QStringLiteral(
                                    "UPDATE FICHE_PARAM_EVO SET FPE_TAUX_FORF_SOC = %0:s WHERE (FPE_TAUX_FORF_SOC IS NULL) AND (FPE_DATE_DEBUT <= "
                                    "DATESERIAL(%3:d, %4:d, %5:d)) AND ((FPE_DATE_FIN >= DATESERIAL(%3:d, %4:d, 1)) OR (FPE_DATE_FIN = DATESERIAL(1899, 12, 30)) OR "
                                    "(FPE_DATE_FIN IS NULL)) AND (FPR_ID IN (SELECT FPR.FPR_ID FROM (FICHE_PARAM_RUBRIQUE FPR INNER JOIN FICHE_PARAM "
                                    "FP ON FP.FP_ID = FPR.FP_ID) INNER JOIN FICHE_PARAM_ACTIVITE FPA ON FP.FP_ID = FPA.FP_ID WHERE (ACT_CODE = %1:d) "
                                    "AND (FPR_RUB_CODE = %2:d) AND (FPR_EXCEDENT_RETPREV = 1)))"),
                                {LitNombre(q->FieldByName(QStringLiteral("VAR_ELT_9"))->AsFloat()), q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(),
                                 q->FieldByName(QStringLiteral("VAR_CODE"))->AsInteger(), 2017, mois, jours});
            }
            for (const QString& m : mises)
                ExecuterSQLPaie(Base, m);
        });
    }
};

// Gives the CICE_DETAIL rows a year and, for a shifted payroll, converts their pay periods to
// calendar months.
class TMajCICE2018 : public TExecuter {
public:
    void Executer() override
    {
        const int annee = AnneeBasePaie(Param());
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [annee](TKWEDataBase& Base) {
            // This comes first because the later statements select on CD_MILLESIME; a row without
            // a year would escape them.
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE CICE_DETAIL SET CD_MILLESIME = %d WHERE (CD_MILLESIME = 0) OR (CD_MILLESIME = NULL)"), {annee}));
            if (!PaieDecaleeCorrectionsPaie(Base))
                return;
            {
                // Rows already filed under the previous year are taken as the sign that the
                // conversion has been done; going on would move the periods back a second time.
                auto q = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT COUNT(*) AS NB FROM CICE_DETAIL WHERE (CD_MILLESIME = %d)"), {annee - 1}));
                if (!q->Eof() && q->Fields()[0]->AsInteger() != 0)
                    return;
            }
            // Period 1 must be moved before the others are lowered. In 2018, period 1 becomes 12
            // of 2017, then period 2 becomes 1 and period 12 becomes 11. In the opposite order,
            // the former period 2 would be taken for period 1 and sent to December.
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE CICE_DETAIL SET CD_PERIODE = 12, CD_MILLESIME = %d WHERE (CD_PERIODE = 1) AND (CD_MILLESIME = %d)"),
                                         {annee - 1, annee}));
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE CICE_DETAIL SET CD_PERIODE = (CD_PERIODE - 1) WHERE (CD_MILLESIME = %d) AND (CD_PERIODE > 0)"),
                                         {annee}));
        });
    }
};

// Brings the start and end dates of the sheet periods back to the first of their month: 17 May
// 2018 becomes 1 May 2018. Dates already on the first, or not valid, are not written, so a second
// run finds nothing to do.
class TMajDatesContratsOC : public TExecuterDB {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // Each column is read and corrected in a pass of its own, so a row can have one date
            // changed without the other. The column names are constants of the code, which is why
            // they can be put straight into the SQL.
            for (const char* colonne : {"FPE_DATE_DEBUT", "FPE_DATE_FIN"}) {
                const QString c = QString::fromLatin1(colonne);
                std::vector<std::pair<int, QDate>> mises;
                for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT FPE_ID, %1 FROM FICHE_PARAM_EVO").arg(c)); !q->Eof(); q->Next()) {
                    const QDate d = DateEmploiPaie(*q->Fields()[1]);
                    if (d.isValid() && d.day() != 1)
                        mises.emplace_back(q->Fields()[0]->AsInteger(), QDate(d.year(), d.month(), 1));
                }
                for (const auto& [id, d] : mises)
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE FICHE_PARAM_EVO SET %1 = %2 WHERE (FPE_ID = %3)").arg(c, DateSerialCorrectionsPaie(d)).arg(id));
            }
        });
    }
};

// Completes PARAM_PERIODE_HALVO with the active codes of PARAM_PERIODE, taken from the common base
// and then from the dossier.
class TMajMotifAbsHalvo : public TExecuterDB {
public:
    void Executer() override
    {
        // This text is compared with the message of a caught error to recognise a failed
        // connection. It must match that message to the letter; otherwise the error passes on
        // unchanged.
        const QString connexion = Format(QStringLiteral("Erreur de connexion à la base %s !"), {Param()});
        try {
            ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
                // The presence test is made just before each insertion, so a code found in both
                // bases, or twice in one list, is added once and existing rows are kept.
                const auto ajouter = [&Base](const std::vector<QStringList>& Codes) {
                    for (const QStringList& l : Codes)
                        if (!RequeteNonVidePaie(Base, QStringLiteral("SELECT PAP_CODE FROM PARAM_PERIODE_HALVO WHERE PAP_CODE = %1").arg(l[0])))
                            ExecuterSQLPaie(Base, QStringLiteral("INSERT INTO PARAM_PERIODE_HALVO (PAP_CODE) VALUES (%1)").arg(l[0]));
                };
                std::vector<QStringList> communs;
                for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT PAP_CODE FROM PARAM_PERIODE WHERE PAP_ACTIF"));
                     !q->Eof(); q->Next())
                    communs.push_back({LitChamp(*q->Fields()[0])});
                ajouter(communs);
                ajouter(LignesCorrectionsPaie(Base, QStringLiteral("SELECT PAP_CODE FROM PARAM_PERIODE WHERE PAP_ACTIF")));
            });
        } catch (const EGestion& e) {
            // Only the connection error is reworded to name the step and the dossier; any other
            // EGestion is rethrown as it is.
            if (e.Message() != connexion)
                throw;
            throw EGestion(QStringLiteral("TMajMotifAbsHalvo.Execute() : Erreur de connexion à la base dossier \"%1\"").arg(Param()));
        }
    }
};

// Sets PAR_EFF_3112_URSSAF to -1 in a 2019 base, provided the dossier also has a base for the year
// before. That earlier base is only looked for, not opened.
class TMajCalculEffectifMoyen : public TExecuterDB {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2019)
            return;
        // The 2018 payroll base of the dossier lies in the same folder.
        if (!QFileInfo::exists(TrouverFichierSansCasse(FichierBasePaieAnneePrecedente(Param()))))
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %s SET PAR_EFF_3112_URSSAF = -1"), {NomTableParametre(&Base)}));
        });
    }
};

// Adds rubric 2561 to each pay plan of the common base that lacks it. Param() is not used and no
// base is opened here, so DB_C_PAIE must already be available under that name.
class TMajFillonPerso : public TExecuterDB {
public:
    void Executer() override
    {
        std::vector<QStringList> plans;
        for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT PP_CODE FROM PLAN_PAIE")); !q->Eof(); q->Next())
            plans.push_back({LitChamp(*q->Fields()[0])});
        // A plan that already holds rubric 2561 keeps its line.
        for (const QStringList& p : plans)
            if (!RequeteNonVidePaie(QStringLiteral("DB_C_PAIE"),
                                    QStringLiteral("SELECT PP_CODE FROM LIGNE_PLAN_PAIE WHERE (PP_CODE = %1) AND (RUB_CODE = 2561)").arg(p[0])))
                ExecuterSQLPaie(QStringLiteral("DB_C_PAIE"), QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE (PP_CODE, RUB_CODE) VALUES (%1, 2561)").arg(p[0]));
    }
};

}   // namespace

// Associates each class with the name by which TExecuter knows it. The classes are local to this
// source file, so a new step has to be added here to be usable from elsewhere.
void DeclarerEtapesCorrectionsPaie()
{
    TExecuter::RegisterClass<TMajID_DSN>(QStringLiteral("TMajID_DSN"));
    TExecuter::RegisterClass<TNettoyageJFPerso>(QStringLiteral("TNettoyageJFPerso"));
    TExecuter::RegisterClass<TNettoyageJFDossier>(QStringLiteral("TNettoyageJFDossier"));
    TExecuter::RegisterClass<TMajDateGestionCaisses>(QStringLiteral("TMajDateGestionCaisses"));
    TExecuter::RegisterClass<TMajTypeBase>(QStringLiteral("TMajTypeBase"));
    TExecuter::RegisterClass<TMajReintegrationExeFP>(QStringLiteral("TMajReintegrationExeFP"));
    TExecuter::RegisterClass<TMajCICE2018>(QStringLiteral("TMajCICE2018"));
    TExecuter::RegisterClass<TMajDatesContratsOC>(QStringLiteral("TMajDatesContratsOC"));
    TExecuter::RegisterClass<TMajMotifAbsHalvo>(QStringLiteral("TMajMotifAbsHalvo"));
    TExecuter::RegisterClass<TMajCalculEffectifMoyen>(QStringLiteral("TMajCalculEffectifMoyen"));
    TExecuter::RegisterClass<TMajFillonPerso>(QStringLiteral("TMajFillonPerso"));
}
