/*
 * Upgrades a 2019 payroll base in two independent steps, registered by name at the end and run
 * through TExecuter. Each step tests the year taken from the base path, then works inside a
 * callback that receives the base from ExecuterEtapePaie. One step completes the fund lines and
 * flags employments whose rates differ between the former and new rubrics; the other splits pay
 * slip lines in two without changing their total. Rows that steer the writes to a table are loaded
 * into memory first, so the loops don't run over a table they are changing. Amounts travel as
 * Currency and reach the SQL text through LitMontantPaie, which the gross payroll steps also use.
 */
#include "schema/paie/U_MAJEtapesPaie_Fillon.h"

#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <map>
#include <optional>
#include <vector>

// A rate of 2.5 on a base of 1200 has raw values 25000 and 12000000; their product 300000000000
// divided by 1000000 is 300000, that is 30, and the function returns -30. The sign is part of the
// result, so callers subtract it as it stands.
Currency MontantApprentiRetraitePaie(Currency Taux, Currency Base)
{
    // Raw values are in 1/10000: Taux x Base / 100 in 1/10000 is (raw x raw) / 1000000, divided
    // once by the rounding division of Currency.
    int64_t produit = 0;
    // The product of two raw values can leave 64 bits long before the final amount does, and
    // signed overflow is undefined in C++. The builtin detects it, and the exception stops the
    // step instead of letting a wrong amount reach the base.
    if (__builtin_mul_overflow(Taux.Raw(), Base.Raw(), &produit))
        throw EOverflow(QStringLiteral("Dépassement de capacité de la virgule flottante"));
    return -(Currency::FromRaw(produit) / int64_t(1000000));
}

// Works on the integer raw value and never goes through a double or the locale, so the decimal
// sign is a point whatever the machine's settings. For -33.93 the raw value is -339300: 339300 /
// 10000 gives 33, the remainder 9300 loses its trailing zeros to become 93, and the sign is put
// back last.
QString LitMontantPaie(Currency Montant)
{
    const int64_t brut = Montant.Raw();
    const bool negatif = brut < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart and a plain
    // minus would overflow.
    const uint64_t a = negatif ? uint64_t(0) - uint64_t(brut) : uint64_t(brut);
    QString r = QString::number(a / 10000);
    if (const uint64_t decimales = a % 10000) {
        // Padded to four digits before the zeros are trimmed: 0.05 has the remainder 500, written
        // 0500 and then 05. Without the padding it would come out as 0.5. The loop ends because a
        // zero remainder never gets here.
        QString d = QStringLiteral("%1").arg(decimales, 4, 10, QLatin1Char('0'));
        while (d.endsWith(QLatin1Char('0')))
            d.chop(1);
        r += QLatin1Char('.') + d;
    }
    return negatif ? QLatin1Char('-') + r : r;
}

namespace {

// A null amount counts as zero, which suits the sums and differences below; rates need the
// distinction and use TauxFillonPaie.
Currency MontantFillonPaie(const TField& Champ) { return Champ.IsNull() ? Currency() : Currency::FromDouble(Champ.AsFloat()); }

// Keeps null apart from 0, so that a rate left empty and a rate of zero compare as different in
// ComparerTaux.
std::optional<double> TauxFillonPaie(const TField& Champ)
{
    return Champ.IsNull() ? std::nullopt : std::optional<double>(Champ.AsFloat());
}

// Runs when the base is named D_PAIE2019.MDB and a 2018 base lies in the same folder; otherwise it
// ends quietly without touching anything.
class TMajFussionAA : public TExecuterDB {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2019)
            return;
        // The 2018 base beside it, found whatever the case of either name (as the engine finds
        // bases); it is only looked for, never opened.
        QString chemin = Param();
        // Backslashes become slashes so that one search finds the end of the folder part in either
        // path style.
        chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype dossier = chemin.lastIndexOf(QLatin1Char('/')) + 1;
        // The search starts after the last slash, so a folder that happens to bear the same name
        // is not renamed. With no slash, lastIndexOf gives -1 and the search starts at 0.
        const qsizetype i = chemin.indexOf(QLatin1String("D_PAIE2019.MDB"), dossier, Qt::CaseInsensitive);
        if (i < 0)
            return;
        // 14 is the length of the matched name, and the replacement has the same length; the rest
        // of the path stays as it was.
        chemin.replace(i, 14, QStringLiteral("D_PAIE2018.MDB"));
        if (!QFileInfo(TrouverFichierSansCasse(chemin)).isFile())
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            AjouterLignesCaisses(Base);
            ComparerTaux(Base);
        });
    }

private:
    // Gives an establishment the reference rubrics its LIGNE_CAISSE lacks, attached to the slip
    // type or slip its existing lines use, provided the establishment has a single BORDEREAUX row
    // of type R and it is that one.
    static void AjouterLignesCaisses(TKWEDataBase& Base)
    {
        QList<int> reference;
        for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"),
                                        QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (TB_CODE = \"#RET_GEN\") AND ((LD_CODE = \"CEG\") OR "
                                                       "(LD_CODE = \"CET\") OR (LD_CODE = \"COT_SUP\"))"));
             !q->Eof(); q->Next())
            reference << q->Fields()[0]->AsInteger();
        struct TGroupe {
            QString Eta, Bdx, Tb;
        };
        std::vector<TGroupe> groupes;
        // The grouping yields the distinct triples, held in memory before the inserts below add
        // rows to the same table.
        for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_CODE, BDX_CODE, TB_CODE FROM LIGNE_CAISSE GROUP BY ETA_CODE, BDX_CODE, TB_CODE"));
             !q->Eof(); q->Next())
            groupes.push_back({q->Fields()[0]->AsString(), q->Fields()[1]->AsString(), q->Fields()[2]->AsString()});
        for (const TGroupe& g : groupes) {
            // A line is tied to a slip either by type (TB_CODE) or, when that is empty, by the
            // slip's own code (BDX_CODE). The choice made here decides which column of BORDEREAUX
            // is compared.
            const bool parType = !g.Tb.isEmpty();
            QStringList retours;
            for (auto q = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT BDX_CODE, TB_CODE FROM BORDEREAUX WHERE (ETA_CODE = %s) AND (BDX_TYPE = \"R\")"),
                                                         {LitTexte(g.Eta)}));
                 !q->Eof(); q->Next())
                retours << (parType ? q->Fields()[1]->AsString() : q->Fields()[0]->AsString());
            // With no R row or with several, the target would be missing or ambiguous, so the
            // group is skipped. A single R row that belongs to another group is skipped too.
            if (retours.size() != 1 || retours.first() != (parType ? g.Tb : g.Bdx))
                continue;
            // The test looks at establishment and rubric alone. A rubric already attached to
            // another slip is therefore left there, and when two groups of an establishment both
            // qualify, the first one gets the new rows.
            for (const int rub : reference)
                if (!RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = %s) AND (RUB_CODE = %d)"),
                                                     {LitTexte(g.Eta), rub})))
                    ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO LIGNE_CAISSE (ETA_CODE, RUB_CODE, BDX_CODE, TB_CODE) VALUES (%s, %d, %s, %s)"),
                                                 {LitTexte(g.Eta), rub, LitTexte(g.Bdx), LitTexte(g.Tb)}));
        }
    }

    // Flags an employment through variable 7951 when a new-rubric row carries rates unlike those
    // of its former rubrics.
    static void ComparerTaux(TKWEDataBase& Base)
    {
        const QString requete = QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_CODE, VAR_TX_SAL, VAR_TX_PAT FROM VARIABLE WHERE (VAR_CODE IN (%s)) AND "
                                               "((VAR_TX_SAL IS NOT NULL) OR (VAR_TX_PAT IS NOT NULL))");
        struct TTaux {
            QString Eta;
            int Act;
            std::optional<double> Sal, Pat;
        };
        // Runs the shared query for one list of rubric codes. The rubric itself is not kept, since
        // rows are matched by establishment and employment.
        const auto lire = [&Base, &requete](const char* Codes) {
            std::vector<TTaux> r;
            for (auto q = OuvrirRequetePaie(Base, Format(requete, {QString::fromLatin1(Codes)})); !q->Eof(); q->Next())
                r.push_back({q->Fields()[0]->AsString(), q->Fields()[1]->AsInteger(), TauxFillonPaie(*q->Fields()[3]),
                             TauxFillonPaie(*q->Fields()[4])});
            return r;
        };
        const std::vector<TTaux> nouveaux = lire("4400, 4401, 4403, 4404, 4405, 4406, 4407");
        if (nouveaux.empty())
            return;
        // The first former-rubric row of each establishment and employment.
        std::map<std::pair<QString, int>, TTaux> anciens;
        // emplace leaves an existing key alone, so later rows of the same pair don't replace the
        // first.
        for (const TTaux& t : lire("4300, 4302, 4304, 4305, 4307, 4315, 4323, 4333"))
            anciens.emplace(std::pair{t.Eta, t.Act}, t);
        // Every new-rubric row is compared; each employment that differs is flagged once.
        QSet<int> signales;
        for (const TTaux& n : nouveaux) {
            const auto a = anciens.find({n.Eta, n.Act});
            // A missing former row counts as a difference. Both rates must match: former 0.4 and
            // 0.6 against new 0.4 and null is different, while null against null is equal.
            const bool different = a == anciens.end() || a->second.Sal != n.Sal || a->second.Pat != n.Pat;
            if (!different || signales.contains(n.Act))
                continue;
            signales.insert(n.Act);
            QString eta = n.Eta;
            // A row without an establishment takes the one of its employment for the write. The
            // comparison above has already used the row's own empty code, so this must stay after
            // it.
            if (eta.isEmpty()) {
                auto q = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT ETA_CODE FROM ACTIVITE WHERE (ACT_CODE = %d)"), {n.Act}));
                if (!q->Eof())
                    eta = q->Fields()[0]->AsString();
            }
            ServicesPaieMAJ().MAJVariable(n.Act, 7951, 1, 1, eta, QStringLiteral("F"), QStringLiteral("1"), QStringLiteral("A"));
        }
    }
};

class TMajSeparationLBFillon2019 : public TExecuterDB {
public:
    void Executer() override
    {
        if (AnneeBasePaie(Param()) != 2019)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::DossierSimple, [](TKWEDataBase& Base) {
            struct TParts {
                Currency Mt1, Mt3, Mt7;
            };
            // Keyed by pay slip and rubric, so both shares of one slip can coexist. Rows with
            // nothing to move are filtered out by the query, and a missing key later means that
            // the line stays whole.
            std::map<std::pair<int, int>, TParts> parts;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT BUL_CODE, RUB_CODE, LB_MT_1, LB_MT_3, LB_MT_7 FROM LIGNE_BULLETIN WHERE ((RUB_CODE = "
                                                                 "7460) AND (LB_MT_7 <> 0)) OR ((RUB_CODE = 7461) AND ((LB_MT_1 <> 0) OR "
                                                                 "(LB_MT_3 <> 0)))"));
                 !q->Eof(); q->Next())
                parts.emplace(std::pair{q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger()},
                              TParts{MontantFillonPaie(*q->Fields()[2]), MontantFillonPaie(*q->Fields()[3]), MontantFillonPaie(*q->Fields()[4])});
            struct TLigne {
                int Code, Bul, Rub;
                Currency Mt1, Mt2, Mt3, Mt6;
            };
            // All lines are read before the first write. The query leaves out slips that already
            // hold a non-zero 2563 or 4997 line, which keeps an existing share from being
            // subtracted again. Read row by row, a slip with both 2561 and 4995 could drop out
            // after its first split.
            std::vector<TLigne> lignes;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral(
                     "SELECT LB_CODE, B.BUL_CODE, RUB_CODE, LB_MT_1, LB_MT_2, LB_MT_3, LB_MT_6 FROM LIGNE_BULLETIN LB INNER JOIN BULLETIN B ON "
                     "LB.BUL_CODE = B.BUL_CODE WHERE (BUL_PERIODE <> 0) AND (((RUB_CODE = 2561) AND (LB_MT_6 <> 0)) OR (RUB_CODE = 4995)) AND "
                     "(B.BUL_CODE NOT IN ( SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (((RUB_CODE = 2563) AND (LB_MT_6 <> 0)) OR "
                     "((RUB_CODE = 4997) AND (LB_MT_3 <> 0))))) ORDER BY B.BUL_CODE, RUB_CODE"));
                 !q->Eof(); q->Next())
                lignes.push_back({q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger(),
                                  MontantFillonPaie(*q->Fields()[3]), MontantFillonPaie(*q->Fields()[4]), MontantFillonPaie(*q->Fields()[5]),
                                  MontantFillonPaie(*q->Fields()[6])});
            // Colonnes and Valeurs must list the same items in the same order. The label and the
            // values are filled in by one two-argument call, so a percent marker inside the label
            // would not be taken for a placeholder.
            const auto nouvelleLigne = [&Base](int Bul, int Rub, const QString& Lib, const QString& Colonnes, const QString& Valeurs) {
                // The line counter: the next free code of the table.
                int code = 1;
                {
                    // MAX gives null on an empty table, and the code then stays 1; with a highest
                    // code of 5210 the new line gets 5211. It is read again at each call because
                    // the previous insert has moved it. The inner block ends the query before the
                    // insert.
                    auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT MAX(LB_CODE) FROM LIGNE_BULLETIN"));
                    if (!q->Eof() && !q->Fields()[0]->IsNull())
                        code = q->Fields()[0]->AsInteger() + 1;
                }
                ExecuterSQLPaie(Base, QStringLiteral("INSERT INTO LIGNE_BULLETIN (LB_CODE, BUL_CODE, RUB_CODE, LB_LIB, %1) VALUES (%2, %3, %4, %5, %6)")
                                          .arg(Colonnes).arg(code).arg(Bul).arg(Rub).arg(LitTexte(Lib), Valeurs));
            };
            for (const TLigne& l : lignes) {
                if (l.Rub == 2561) {
                    const auto p = parts.find({l.Bul, 7460});
                    if (p == parts.end())
                        continue;
                    const Currency retraite = p->second.Mt7;
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE LIGNE_BULLETIN SET LB_LIB = %1, LB_MT_6 = %2 WHERE (LB_CODE = %3)")
                                              .arg(LitTexte(QStringLiteral("Réduction Fillon URSSAF")), LitMontantPaie(l.Mt6 - retraite))
                                              .arg(l.Code));
                    nouvelleLigne(l.Bul, 2563, QStringLiteral("Réduction Fillon retraite"), QStringLiteral("LB_MT_6"), LitMontantPaie(retraite));
                } else {
                    const auto p = parts.find({l.Bul, 7461});
                    if (p == parts.end())
                        continue;
                    const Currency base = p->second.Mt1 + p->second.Mt3;
                    const Currency montant = MontantApprentiRetraitePaie(l.Mt1, base);
                    ExecuterSQLPaie(Base, QStringLiteral("UPDATE LIGNE_BULLETIN SET LB_LIB = %1, LB_MT_2 = %2, LB_MT_3 = %3 WHERE (LB_CODE = %4)")
                                              .arg(LitTexte(QStringLiteral("Exonération apprenti URSSAF")), LitMontantPaie(l.Mt2 - base),
                                                   LitMontantPaie(l.Mt3 - montant))
                                              .arg(l.Code));
                    nouvelleLigne(l.Bul, 4997, QStringLiteral("Exonération apprenti retraite"), QStringLiteral("LB_MT_1, LB_MT_2, LB_MT_3"),
                                  QStringLiteral("%1, %2, %3").arg(LitMontantPaie(l.Mt1), LitMontantPaie(base), LitMontantPaie(montant)));
                }
            }
        });
    }
};

}   // namespace

// The classes are local to this unit, so code elsewhere reaches them by these registered names.
void DeclarerEtapesFillonPaie()
{
    TExecuter::RegisterClass<TMajFussionAA>(QStringLiteral("TMajFussionAA"));
    TExecuter::RegisterClass<TMajSeparationLBFillon2019>(QStringLiteral("TMajSeparationLBFillon2019"));
}
