/*
 * Upgrades the employment data of a payroll base: variable rows 33 and pay types, the year-end
 * headcount, recoded contract fields, contract start dates and exposure rows. Each step is a
 * TExecuter that takes the base path from Param(), runs its SQL inside ExecuterEtapePaie, and is
 * registered by name at the end. The steps share the date helpers at the top: DateEmploiPaie turns
 * null and zero dates into an invalid QDate, and DateSerialEmploisPaie writes an invalid date back
 * as zero. Two steps also read the base of the previous year, whose path is derived from the
 * current one.
 */
#include "schema/paie/U_MAJEtapesPaie_Emplois.h"

#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <QFileInfo>
#include <QSet>
#include <optional>
#include <vector>

// Turns an entry and an exit date into the first and last pay periods (1 to 12) of Annee. An
// invalid entry means present from the start and an invalid exit means still present. Premier and
// Dernier are written even when the result is false, and may then hold -1, so callers must test
// the result before looping.
bool MoisEmploiPaie(const QDate& Entree, const QDate& Sortie, int Annee, bool Decale, int& Premier, int& Dernier)
{
    // A shifted payroll year runs from 1 December of the year before to 30 November; for 2015 that
    // is 2014-12-01 to 2015-11-30.
    const QDate debut = Decale ? QDate(Annee - 1, 12, 1) : QDate(Annee, 1, 1);
    const QDate fin = Decale ? QDate(Annee, 11, 30) : QDate(Annee, 12, 31);
    // In a shifted year each month counts one period later, and December wraps to 1. For 2015, an
    // entry on 10 March gives period 4 and an exit on 20 December 2014 gives period 1; unshifted,
    // March stays 3.
    const auto mois = [Decale](const QDate& d) {
        const int m = d.month() + (Decale ? 1 : 0);
        return m == 13 ? 1 : m;
    };
    // The limits are tested before mois is called because mois looks at the month alone: a date
    // from another year would otherwise give a plausible but false period.
    if (!Entree.isValid() || Entree <= debut)
        Premier = 1;
    else if (Entree > fin)
        Premier = -1;
    else
        Premier = mois(Entree);
    if (!Sortie.isValid() || Sortie >= fin)
        Dernier = 12;
    else if (Sortie < debut)
        Dernier = -1;
    else
        Dernier = mois(Sortie);
    // The last test also rejects an exit that falls in an earlier period than the entry.
    return Premier > 0 && Dernier > 0 && Dernier >= Premier;
}

// Null and zero both become an invalid QDate, so callers need a single isValid() test. Without the
// zero test, an empty exit would read as a day in 1899 and the employment would seem to have ended
// long ago.
QDate DateEmploiPaie(const TField& Champ)
{
    if (Champ.IsNull() || Champ.AsDateTime() == 0)
        return {};
    int a = 0, m = 0, j = 0;
    DecodeDate(Champ.AsDateTime(), a, m, j);
    return QDate(a, m, j);
}

// Builds the path by replacing the year in the file name alone, so a folder that also carries the
// year is kept: with 2015 as the base's year, C:\2015\P2015.mdb gives C:/2015/P2014.mdb. The
// result is only a candidate; callers test that the file exists.
QString FichierBasePaieAnneePrecedente(const QString& Chemin)
{
    const int annee = AnneeBasePaie(Chemin);
    QString chemin = Chemin;
    chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype barre = chemin.lastIndexOf(QLatin1Char('/'));
    QString nom = chemin.mid(barre + 1);
    // Every occurrence of the year in the name is replaced. With no slash in the path, barre is -1
    // and the whole path is taken as the name.
    nom.replace(QString::number(annee), QString::number(annee - 1));
    return chemin.left(barre + 1) + nom;
}

namespace {

// Year, month and day are passed as separate numbers, so the SQL depends on no date text format.
QString DateSerialEmploisPaie(const QDate& D)
{
    // The zero date of the bases.
    const QDate d = D.isValid() ? D : QDate(1899, 12, 30);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(d.year()).arg(d.month()).arg(d.day());
}

bool PaieDecaleeEmploisPaie(TKWEDataBase& Base)
{
    // A parameter table without rows counts as an unshifted payroll.
    auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT PAR_PAIE_DECAL FROM ") + NomTableParametre(&Base));
    return !q->Eof() && q->Fields()[0]->AsBoolean();
}

// The condition that finds a variable row: an empty establishment is also a null one.
QString CleVariableEmploisPaie(const QString& Eta, int Act, int Code, int Periode)
{
    const QString eta = Eta.isEmpty() ? QStringLiteral("((ETA_CODE = \"\") OR (ETA_CODE Is Null))")
                                      : QStringLiteral("(ETA_CODE = %1)").arg(LitTexte(Eta));
    // The same text serves the existence test, the update and the delete, so all of them address
    // the same rows.
    return QStringLiteral("%1 AND (ACT_CODE = %2) AND (VAR_CODE = %3) AND (VAR_PERIODE = %4)").arg(eta).arg(Act).arg(Code).arg(Periode);
}

// BaseSal and TxSal are ready-made SQL text, which lets a caller pass NULL as well as a number.
// Nothing here looks for an existing row: callers pass only activities found to have no variable
// 33.
void AjouterVariable33EmploisPaie(TKWEDataBase& Base, int Act, int Periode, const QString& BaseSal, const QString& TxSal)
{
    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO VARIABLE (ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_BASE_SAL, "
                                                "VAR_TX_SAL, VAR_MT_SAL, VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT) VALUES (\"\", %d, 33, %d, "
                                                "\"F\", %s, %s, 0, 0, 0, 0)"),
                                 {Act, Periode, BaseSal, TxSal}));
}

// Gives activities their variable 33 rows and a pay type in three passes: from the hours held on
// the activity, from the employer columns of variable 2551, then a default row for activities
// still without one. The order matters, since the third pass selects by the absence of the rows
// the first two create, and the default pay type must come after the specific ones.
class TMajConvCollD_Paie : public TExecuter {
public:
    void Executer() override
    {
        const int annee = AnneeBasePaie(Param());
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [annee](TKWEDataBase& Base) {
            const bool decale = PaieDecaleeEmploisPaie(Base);
            // Read once, before any insert, so it names the activities that had variable 33 at the
            // start. Activities filled by the first pass are not in it and still go through the
            // second.
            QSet<int> avec33;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT DISTINCT ACT_CODE FROM VARIABLE WHERE VAR_CODE = 33")); !q->Eof(); q->Next())
                avec33.insert(q->Fields()[0]->AsInteger());

            struct THeures {
                int Act;
                double Mens, Hor;
                QDate Entree, Sortie;
            };
            // Rows are copied to memory first, so the query is finished before the inserts start;
            // the other passes do the same.
            std::vector<THeures> heures;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ACT_CODE, ACT_HRES_MENS, ACT_HRES_HOR, ETA_CODE, ACT_DATE_ENT, "
                                                                 "ACT_DATE_SOR FROM ACTIVITE WHERE (ACT_ANC_CODE = 0) AND (((ACT_HRES_MENS "
                                                                 "<> NULL) AND (ACT_HRES_MENS <> 0)) OR ((ACT_HRES_HOR <> NULL) AND "
                                                                 "(ACT_HRES_HOR <> 0))) "));
                 !q->Eof(); q->Next())
                heures.push_back({q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(), q->FieldByName(QStringLiteral("ACT_HRES_MENS"))->AsFloat(),
                                  q->FieldByName(QStringLiteral("ACT_HRES_HOR"))->AsFloat(),
                                  DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_ENT"))),
                                  DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_SOR")))});
            for (const THeures& h : heures) {
                int premier = 0, dernier = 0;
                if (avec33.contains(h.Act) || !MoisEmploiPaie(h.Entree, h.Sortie, annee, decale, premier, dernier))
                    continue;
                // An hourly figure wins over a monthly one. Monthly 151.67 with no hourly value
                // gives base 151.67 and rate 0; an hourly value of 10 gives base 0 and rate 10,
                // whatever the monthly one.
                const QString base = LitNombre(h.Hor != 0 ? 0 : h.Mens);
                for (int m = premier; m <= dernier; ++m)
                    AjouterVariable33EmploisPaie(Base, h.Act, m, base, LitNombre(h.Hor));
            }

            struct TPatronal {
                QString Eta;
                int Act, Periode;
                double BasePat, TxPat;
            };
            std::vector<TPatronal> patronaux;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_BASE_SAL, VAR_TX_SAL, VAR_MT_SAL, VAR_BASE_PAT, "
                     "VAR_TX_PAT, VAR_MT_PAT FROM VARIABLE WHERE ((ETA_CODE = \"\") OR (ETA_CODE = NULL)) AND (VAR_CODE = 2551) AND "
                     "(((VAR_BASE_PAT <> 0) AND (VAR_BASE_PAT <> NULL)) OR ((VAR_TX_PAT <> 0) AND (VAR_TX_PAT <> NULL))) ORDER BY "
                     "ACT_CODE, VAR_PERIODE"));
                 !q->Eof(); q->Next())
                patronaux.push_back({q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(), q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(),
                                     q->FieldByName(QStringLiteral("VAR_PERIODE"))->AsInteger(),
                                     q->FieldByName(QStringLiteral("VAR_BASE_PAT"))->AsFloat(), q->FieldByName(QStringLiteral("VAR_TX_PAT"))->AsFloat()});
            // Starts empty so that the first activity always differs from it. The test relies on
            // the query's sort by ACT_CODE: the pay type is set once per activity, from its first
            // period listed.
            std::optional<int> precedent;
            for (const TPatronal& p : patronaux) {
                if (avec33.contains(p.Act))
                    continue;
                // A nonzero employer base gives type 20, otherwise 21, and a type already filled
                // in is kept.
                if (precedent != p.Act)
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE ACTIVITE SET ACT_REM_TYPE = \"%s\" WHERE (ACT_CODE = %d) AND "
                                                                "((ACT_REM_TYPE = \"\") OR (ACT_REM_TYPE = NULL))"),
                                                 {QString::fromLatin1(p.BasePat != 0 ? "20" : "21"), p.Act}));
                precedent = p.Act;
                const QString cle33 = CleVariableEmploisPaie(p.Eta, p.Act, 33, p.Periode);
                // The row is created with its key alone when missing, so the update that follows
                // handles new and existing rows alike.
                if (!RequeteNonVidePaie(Base, QStringLiteral("SELECT VAR_CODE FROM VARIABLE WHERE ") + cle33))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO VARIABLE (ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT) "
                                                                "VALUES (%s, %d, 33, %d, \"F\")"),
                                                 {LitTexte(p.Eta), p.Act, p.Periode}));
                // The values change column on the way: the employer rate of 2551 becomes the
                // employee amount of 33, and its employer base becomes the employer amount. Base
                // 1500 and rate 12 give VAR_MT_PAT 1500 and VAR_MT_SAL 12.
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE VARIABLE SET VAR_BASE_SAL = 0, VAR_TX_SAL = 0, VAR_MT_SAL = %s, "
                                                            "VAR_BASE_PAT = 0, VAR_TX_PAT = 0, VAR_MT_PAT = %s WHERE %s"),
                                             {LitNombre(p.TxPat), LitNombre(p.BasePat), cle33}));
                const QString cle2551 = CleVariableEmploisPaie(p.Eta, p.Act, 2551, p.Periode);
                auto r = OuvrirRequetePaie(Base, QStringLiteral("SELECT VAR_BASE_SAL, VAR_TX_SAL, VAR_MT_SAL, VAR_MT_PAT FROM VARIABLE WHERE ") + cle2551);
                if (r->Eof())
                    continue;
                // The 2551 row is deleted only when its four other value columns are all null. A
                // zero is not null, so a row holding one is kept and loses just the two columns
                // that were moved.
                bool vide = true;
                for (int i = 0; i < r->FieldCount(); ++i)
                    vide = vide && r->Fields()[i]->IsNull();
                // Closes the query before the row it was reading is changed or deleted.
                r.reset();
                ExecuterSQLPaie(Base, vide ? QStringLiteral("DELETE FROM VARIABLE WHERE ") + cle2551
                                           : QStringLiteral("UPDATE VARIABLE SET VAR_BASE_PAT = NULL, VAR_TX_PAT = NULL WHERE ") + cle2551);
            }

            // Must be read after the two passes above, so that the subquery sees the rows they
            // inserted.
            std::vector<std::pair<int, std::pair<QDate, QDate>>> sans33;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ACT_CODE, ACT_DATE_SOR, ACT_DATE_ENT FROM ACTIVITE WHERE (ACT_ANC_CODE "
                                                                 "= 0) AND (NOT (ACT_CODE IN (SELECT DISTINCT(ACT_CODE) FROM VARIABLE WHERE "
                                                                 "(VAR_CODE = 33))))"));
                 !q->Eof(); q->Next())
                sans33.push_back({q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(),
                                  {DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_ENT"))),
                                   DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_SOR")))}});
            for (const auto& [act, dates] : sans33) {
                int premier = 0, dernier = 0;
                if (!MoisEmploiPaie(dates.first, dates.second, annee, decale, premier, dernier))
                    continue;
                // These default rows carry base 0 and a NULL rate, unlike the first pass, which
                // writes a number in both.
                for (int m = premier; m <= dernier; ++m)
                    AjouterVariable33EmploisPaie(Base, act, m, QStringLiteral("0"), QStringLiteral("NULL"));
            }
            // Has to stay last: run earlier, it would fill the blank types and the 20 or 21 of the
            // second pass would find nothing to set.
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE ACTIVITE SET ACT_REM_TYPE = \"10\" WHERE ((ACT_REM_TYPE = \"\") OR (ACT_REM_TYPE = NULL))"));
        });
    }
};

// Employees present on 31 December: entered by that day, with a zero exit date or one on or after
// it, so someone leaving on the 31st counts. DISTINCT counts an employee with two activities once.
// The indexed %0:d lets one argument fill both years.
const QString KEffectifEmploisPaie = QStringLiteral(
    "SELECT DISTINCT(SALARIE.SAL_CODE) FROM SALARIE INNER JOIN ACTIVITE ON SALARIE.SAL_CODE = ACTIVITE.SAL_CODE WHERE "
    "(((ACT_DATE_SOR = 0) OR (ACT_DATE_SOR >= DATESERIAL(%0:d, 12, 31))) AND (ACT_DATE_ENT <= DATESERIAL(%0:d, 12, 31)))");

int CompterEmploisPaie(TKWEDataBase& Base, int Annee)
{
    int n = 0;
    for (auto q = OuvrirRequetePaie(Base, Format(KEffectifEmploisPaie, {Annee})); !q->Eof(); q->Next())
        ++n;
    return n;
}

// Stores the number of employees present at the end of the previous year, only where the parameter
// is still null, so an entered figure is kept. Bases before 2013 are left alone.
class TMajEffectifURSSAF : public TExecuter {
public:
    void Executer() override
    {
        const int annee = AnneeBasePaie(Param());
        if (annee < 2013)
            return;
        const QString param = Param();
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), param, TLiaisonEtapeMAJ::DossierSimple, [annee, &param](TKWEDataBase& Base) {
            int n = 0;
            // A shifted base begins with December of the previous year, so it can be counted there
            // directly. Otherwise the count comes from the previous year's own base, and n stays 0
            // when that file does not exist.
            if (PaieDecaleeEmploisPaie(Base))
                n = CompterEmploisPaie(Base, annee - 1);
            else {
                const QString precedent = TrouverFichierSansCasse(FichierBasePaieAnneePrecedente(param));
                if (QFileInfo::exists(precedent))
                    ExecuterEtapePaie(QStringLiteral("D_PAIE_NM1"), precedent, TLiaisonEtapeMAJ::DossierSimple,
                                      [&n, annee](TKWEDataBase& Nm1) { n = CompterEmploisPaie(Nm1, annee - 1); });
            }
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %s SET PAR_EFF_3112_URSSAF=%d WHERE (PAR_EFF_3112_URSSAF = NULL)"),
                                         {NomTableParametre(&Base), n}));
        });
    }
};

// Recodes contract fields of ACTIVITE, unless SALARIE already has the column SAL_ID_DSN. That
// guard matters because the recoding cannot be repeated: a second run would swap reasons 1 and 2
// back.
class TMajDADSUDSN : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            {
                auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT * FROM SALARIE"));
                // Looks at column names, not rows, so an empty table works too. Only the part
                // after the last dot is compared, as a name may come with its table in front.
                for (int i = 0; i < q->FieldCount(); ++i)
                    if (q->Fields()[i]->FieldName().section(QLatin1Char('.'), -1).compare(QLatin1String("SAL_ID_DSN"), Qt::CaseInsensitive) == 0)
                        return;
            }
            // The order is part of the conversion. ACT_CDD_MOTIF swaps 1 and 2 through the
            // temporary value 9999: 2 is parked, 1 becomes 2, then 9999 becomes 1. Without the
            // parking, both groups would merge.
            static const char* const instructions[] = {
                "UPDATE ACTIVITE SET ACT_TEF = \"01\" WHERE (ACT_TEF = \"02\")",
                "UPDATE ACTIVITE SET ACT_TEF = \"03\" WHERE (ACT_TEF = \"01\")",
                "UPDATE ACTIVITE SET ACT_TEF = \"99\" WHERE (ACT_TEF = \"00\")",
                "UPDATE ACTIVITE SET ACT_CONTRAT_TRAVAIL = \"99\" WHERE (ACT_CONTRAT_TRAVAIL = \"90\")",
                "UPDATE ACTIVITE SET ACT_CONTRAT_TRAVAIL = \"\" WHERE (ACT_CONTRAT_TRAVAIL = \"31\")",
                "UPDATE ACTIVITE SET ACT_INTITULE_CONTRAT_TVL = \"82\" WHERE (ACT_INTITULE_CONTRAT_TVL = \"30\")",
                "UPDATE ACTIVITE SET ACT_CDD_MOTIF = 9999 WHERE (ACT_CDD_MOTIF = 2)",
                "UPDATE ACTIVITE SET ACT_CDD_MOTIF = 2 WHERE (ACT_CDD_MOTIF = 1)",
                "UPDATE ACTIVITE SET ACT_CDD_MOTIF = 1 WHERE (ACT_CDD_MOTIF = 9999)",
                "UPDATE ACTIVITE SET ACT_CDD_MOTIF = 11 WHERE (ACT_CDD_MOTIF = 3)",
                "UPDATE ACTIVITE SET ACT_CDD_MOTIF = -1 WHERE (ACT_CDD_MOTIF = 4)",
                "UPDATE ACTIVITE SET ACT_MOD_EX_TVL = \"99\" WHERE (ACT_MOD_EX_TVL = \"90\")",
                "UPDATE ACTIVITE SET ACT_CODE_STATUT_EMP = \"06\" WHERE (ACT_CODE_STATUT_EMP = \"03\")",
                "UPDATE ACTIVITE SET ACT_CODE_STATUT_EMP = \"\" WHERE (ACT_CODE_STATUT_EMP = \"01\")",
                "UPDATE ACTIVITE SET ACT_CODE_STATUT_EMP = \"\" WHERE (ACT_CODE_STATUT_EMP = \"02\")"};
            for (const char* i : instructions)
                ExecuterSQLPaie(Base, QString::fromLatin1(i));
        });
    }
};

// Fills missing contract start dates. An employment that directly follows another one of the same
// employee in the same establishment inherits its contract date; otherwise its own entry date is
// used.
class TMajACT_DATE_DEB_CONTRAT : public TExecuter {
public:
    void Executer() override
    {
        // The earlier employment of the previous year is looked up in the previous year's base of the
        // same folder (none when it is missing), not in the base under update.
        const QString param = Param();
        const QString precedent = TrouverFichierSansCasse(FichierBasePaieAnneePrecedente(param));
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), param, TLiaisonEtapeMAJ::DossierSimple, [&precedent](TKWEDataBase& Base) {
            if (QFileInfo::exists(precedent))
                ExecuterEtapePaie(QStringLiteral("D_PAIE_NM1"), precedent, TLiaisonEtapeMAJ::DossierSimple,
                                  [&Base](TKWEDataBase& Nm1) { Remplir(Base, &Nm1); });
            else
                Remplir(Base, nullptr);
        });
    }

private:
    // Nm1 is the previous year's base and may be null, in which case employments that would need
    // it fall back on their own entry date. Only Base is written.
    static void Remplir(TKWEDataBase& Base, TKWEDataBase* Nm1)
    {
        struct TEmploi {
            int Act;
            QString Motif, Sal, Nic, Siren;
            QDate Entree, Contrat;
        };
        // The sort by entry date lets dates pass along a chain: each update is written at once, so
        // when a later employment looks up the one before it in Base, that one already has its
        // contract date.
        std::vector<TEmploi> emplois;
        for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ACT_CODE, ACT_MOTIF_DEBUT, ACT_DATE_ENT, ACT_DATE_DEB_CONTRAT, SAL_CODE, "
                                                             "ETA_NIC, ETA_SIREN FROM ACTIVITE A INNER JOIN ETABLISSEMENT E ON A.ETA_CODE = "
                                                             "E.ETA_CODE WHERE (ACT_ANC_CODE = 0) ORDER BY ACT_DATE_ENT, ACT_DATE_SOR"));
             !q->Eof(); q->Next())
            emplois.push_back({q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger(), q->FieldByName(QStringLiteral("ACT_MOTIF_DEBUT"))->AsString(),
                               q->FieldByName(QStringLiteral("SAL_CODE"))->AsString(), q->FieldByName(QStringLiteral("ETA_NIC"))->AsString(),
                               q->FieldByName(QStringLiteral("ETA_SIREN"))->AsString(),
                               DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_ENT"))),
                               DateEmploiPaie(*q->FieldByName(QStringLiteral("ACT_DATE_DEB_CONTRAT")))});
        std::optional<int> millesime;
        for (const TEmploi& e : emplois) {
            if (e.Contrat.isValid())
                continue;
            QDate d;
            // Start reasons 001 and 089 never look back, and without an entry date there is no day
            // before to search.
            if (e.Motif != QLatin1String("001") && e.Motif != QLatin1String("089") && e.Entree.isValid()) {
                const QDate veille = e.Entree.addDays(-1);
                // Fetched at the first employment that needs it, then kept for the rest of the
                // loop.
                if (!millesime)
                    millesime = ServicesPaieMAJ().MillesimeDossierPaie();
                // The base searched depends on the day before entry. With a base year of 2015, an
                // entry on 1 April 2015 searches Base, one on 1 January 2015 gives 31 December
                // 2014 and searches Nm1, and anything older is not searched.
                TKWEDataBase* recherche = *millesime == veille.year() ? &Base : *millesime == veille.year() + 1 ? Nm1 : nullptr;
                if (recherche) {
                    // The earlier employment must end exactly on the day before, for the same
                    // employee, NIC and SIREN. The listed end reasons, a zero ACT_ID_DSN and
                    // administrative situation 42 break the continuity.
                    auto r = OuvrirRequetePaie(*recherche, Format(QStringLiteral(
                        "SELECT ACT_DATE_DEB_CONTRAT, ACT_DATE_ENT FROM ACTIVITE A INNER JOIN ETABLISSEMENT E ON A.ETA_CODE = E.ETA_CODE WHERE "
                        "(SAL_CODE = %s) AND (ACT_DATE_SOR = DATESERIAL(%d, %d, %d)) AND (ACT_MOTIF_FIN <> \"008\") AND (ACT_MOTIF_FIN <> "
                        "\"010\") AND (ACT_MOTIF_FIN <> \"012\") AND (ACT_MOTIF_FIN <> \"018\") AND (ACT_MOTIF_FIN <> \"096\") AND "
                        "(ACT_MOTIF_FIN <> \"134\") AND (ACT_MOTIF_FIN <> \"136\") AND (ACT_MOTIF_FIN <> \"138\") AND (ETA_NIC = %s) AND "
                        "(ETA_SIREN = %s) AND (ACT_ID_DSN <> 0) AND (ACT_SITUATION_ADMIN <> \"42\")"),
                        {LitTexte(e.Sal), veille.year(), veille.month(), veille.day(), LitTexte(e.Nic), LitTexte(e.Siren)}));
                    if (!r->Eof()) {
                        const QDate contrat = DateEmploiPaie(*r->FieldByName(QStringLiteral("ACT_DATE_DEB_CONTRAT")));
                        // If the earlier employment has no contract date, its entry date stands in
                        // for it.
                        d = contrat.isValid() ? contrat : DateEmploiPaie(*r->FieldByName(QStringLiteral("ACT_DATE_ENT")));
                    }
                }
            }
            // With no entry date either, d stays invalid and the zero date is written, which a
            // later run again treats as missing.
            if (!d.isValid())
                d = e.Entree;
            ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE ACTIVITE SET ACT_DATE_DEB_CONTRAT = %s WHERE (ACT_CODE = %d)"),
                                         {DateSerialEmploisPaie(d), e.Act}));
        }
    }
};

// Ties the exposure rows, held per employee, to each employment of that employee, then sets their
// period from the employment's dates.
class TMajPenibilite : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            struct TExposition {
                QString Code, Libelle, Sal;
                int Act;
            };
            std::vector<TExposition> expositions;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT DISTINCT PEN_CODE, PEN_LIBELLE, TMP_SAL_CODE, ACTIVITE.ACT_CODE FROM "
                                                                 "PENIBILITE INNER JOIN ACTIVITE ON PENIBILITE.TMP_SAL_CODE = "
                                                                 "ACTIVITE.SAL_CODE"));
                 !q->Eof(); q->Next())
                expositions.push_back({q->Fields()[0]->AsString(), q->Fields()[1]->AsString(), q->Fields()[2]->AsString(), q->Fields()[3]->AsInteger()});
            const QDate janvier(ServicesPaieMAJ().MillesimeDossierPaie(), 1, 1);
            for (const TExposition& x : expositions) {
                const QString cle = QStringLiteral("(PEN_CODE = %1) AND (TMP_SAL_CODE = %2)").arg(LitTexte(x.Code), LitTexte(x.Sal));
                // An untied row (ACT_CODE 0) goes to the first employment met, and the others get
                // a copy. For an employee with employments 7 and 9 and one untied exposure, if 7
                // comes first it takes the row and 9 gets an inserted one.
                if (RequeteNonVidePaie(Base, QStringLiteral("SELECT PEN_CODE FROM PENIBILITE WHERE %1 AND (ACT_CODE = 0)").arg(cle)))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE PENIBILITE SET ACT_CODE = %d WHERE (TMP_SAL_CODE = %s) AND (PEN_CODE = %s)"),
                                                 {x.Act, LitTexte(x.Sal), LitTexte(x.Code)}));
                // A second tie of the same exposure and employment is not added (the step run again).
                else if (!RequeteNonVidePaie(Base, QStringLiteral("SELECT PEN_CODE FROM PENIBILITE WHERE %1 AND (ACT_CODE = %2)").arg(cle).arg(x.Act)))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO PENIBILITE (PEN_CODE, PEN_LIBELLE, ACT_CODE, TMP_SAL_CODE) VALUES "
                                                                "(%s, %s, %d, %s)"),
                                                 {LitTexte(x.Code), LitTexte(x.Libelle), x.Act, LitTexte(x.Sal)}));
                // The period starts on 1 January of the file's year or on the entry date if later:
                // for 2015, an entry on 2014-06-01 gives 2015-01-01. An employment without an exit
                // leaves fin invalid, so the zero date is stored.
                QDate debut = janvier, fin;
                {
                    // The join needs an exposure row tied to this employment, so this must come
                    // after the update or insert above.
                    auto q = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT ACT_DATE_ENT, ACT_DATE_SOR FROM ACTIVITE INNER JOIN PENIBILITE "
                                                                           "ON ACTIVITE.ACT_CODE = PENIBILITE.ACT_CODE WHERE PENIBILITE.ACT_CODE = %d"),
                                                            {x.Act}));
                    if (!q->Eof()) {
                        const QDate entree = DateEmploiPaie(*q->Fields()[0]);
                        if (entree.isValid() && entree >= janvier)
                            debut = entree;
                        fin = DateEmploiPaie(*q->Fields()[1]);
                    }
                }
                // Filters on the employment alone, so all its exposures get the same dates;
                // repeating it for each exposure gives the same result.
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE PENIBILITE SET PEN_DATE_DEBUT = %s, PEN_DATE_FIN = %s WHERE (ACT_CODE = %d)"),
                                             {DateSerialEmploisPaie(debut), DateSerialEmploisPaie(fin), x.Act}));
            }
        });
    }
};

}   // namespace

// The step classes are local to this source, so this registration is what makes them reachable
// from elsewhere, by name. It has to run before a step is requested.
void DeclarerEtapesEmploisPaie()
{
    TExecuter::RegisterClass<TMajConvCollD_Paie>(QStringLiteral("TMajConvCollD_Paie"));
    TExecuter::RegisterClass<TMajEffectifURSSAF>(QStringLiteral("TMajEffectifURSSAF"));
    TExecuter::RegisterClass<TMajDADSUDSN>(QStringLiteral("TMajDADSUDSN"));
    TExecuter::RegisterClass<TMajACT_DATE_DEB_CONTRAT>(QStringLiteral("TMajACT_DATE_DEB_CONTRAT"));
    TExecuter::RegisterClass<TMajPenibilite>(QStringLiteral("TMajPenibilite"));
}
