/*
 * Brings the review and accounting bases of a dossier up to date, each Executer being a step of
 * its own. Most steps open their base through one of two small helpers and collect what they must
 * change before writing; several look up a second base to decide. The two steps that date VAT
 * reconciliation lines share the reading of the fiscal dates, and the two that rename VAT form
 * boxes share the builder of their updates. A step whose condition is not met, such as a missing
 * file or a line already there, leaves the data as it is.
 */
#include "schema/compta/U_MAJRevisionCompta.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/compta/U_MAJComptaOutils.h"
#include "schema/compta/U_MAJRevisionComptaLecture.h"

#include <QFile>
#include <cmath>
#include <QFileInfo>
#include <vector>

namespace {

// The helper below differs by the base name alone: a step picks one or the other according to
// where its tables live, and Travail gets the base ready for use.
void ExecuterSurRevision(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_REVISION"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

void ExecuterSurComptaRevision(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

// The end of the current fiscal year and the review date of the dossier's accounting base.
struct TDatesFiscalesRevision {
    // The value 0 stands for a date that could not be read; TMajDateRevORITVADecaiss tests it
    // before using the year end.
    TDateTime FinEx1 = 0;
    TDateTime RevDate = 0;
};

// Read from the accounting base beside the review base (DB_MAJ_COMPTA). A refused binding leaves
// with its exception; an error while reading is shown to the user and the dates stay 0.
TDatesFiscalesRevision LireDatesFiscalesRevision(const QString& Param)
{
    TDatesFiscalesRevision d;
    QString compta = Param;
    // The path keeps its folder and changes its file name, in any letter case: a Param ending in
    // d_revision.mdb then ends in D_COMPTA.MDB. A Param without that name goes on unchanged.
    compta.replace(QStringLiteral("D_REVISION.MDB"), QStringLiteral("D_COMPTA.MDB"), Qt::CaseInsensitive);
    ExecuterEtapeSurBase(QStringLiteral("COMPTA"), compta, TLiaisonEtapeMAJ::Dossier, [&d](TKWEDataBase& Base) {
        // Carries the error text out of the handlers, so the dialog opens once they are left. A
        // successful read returns from within the try and never gets there.
        QString message;
        try {
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_FIN_EX1, PAR_REV_DATE FROM ") + NomTableParametre(&Base));
            // A parameter table without a row is no error: both dates stay 0 and nothing is shown.
            if (!q->Eof()) {
                d.FinEx1 = q->FieldByName(QStringLiteral("PAR_FIN_EX1"))->AsDateTime();
                d.RevDate = q->FieldByName(QStringLiteral("PAR_REV_DATE"))->AsDateTime();
            }
            return;
        } catch (const Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        KweMessageDlg::Afficher(message, mtError, {mbOK});
    });
    return d;
}

// Writing the date as a call with year, month and day avoids any regional day and month order:
// 31/12/2022 gives DATESERIAL(2022, 12, 31), and the date 0 gives DATESERIAL(1899, 12, 30).
QString DateSerialRevision(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

// Rounding down ignores the time of day: 0.5, noon on 30/12/1899, still counts as no date, while
// 1.0 is a real one.
bool EstDateNulleRevision(TField* Champ)
{
    return Champ->IsNull() || std::floor(double(Champ->AsDateTime())) == 0;
}

}   // namespace

// The decision rests on the common base, where the dossier's year end is found by cabinet and
// dossier code; the review base is opened only if there is something to reset.
void TMajCVAEInitMtGroupe::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    // Stays 0 when the dossier is not found. Its year is then 1899, and the test on 2015 ends the
    // step.
    TDateTime fin = 0;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT DOS_FIN_EX0 FROM DOSSIER WHERE ((CAB_CODE = %1) AND (DOS_CODE = %2))")
                                                                         .arg(LitteralMAJCompta(cabinet), LitteralMAJCompta(dossier)));
        if (!q->Eof())
            fin = q->FieldByName(QStringLiteral("DOS_FIN_EX0"))->AsDateTime();
    }
    const int annee = YearOf(fin);
    if (annee <= 2015)
        return;
    // A year N ending in 2016 has the amounts of N-1 and N-2 due again; from 2017 the three.
    ExecuterSurRevision(Param(), [annee](TKWEDataBase& Base) {
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE CET_CVAE SET CVAE_CAGR_N1 = 0"));
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE CET_CVAE SET CVAE_CAGR_N2 = 0"));
        if (annee > 2016)
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE CET_CVAE SET CVAE_CAGR_N3 = 0"));
    });
}

// Moves the old reconciliation lines to the table keyed by RT_CODE. An old line has no code of its
// own: it is found in the common review base from the assistant, type, period mark and sign
// together.
void TRecupererRapprochementTVA::Executer()
{
    const QString param = Param();
    ExecuterSurRevision(param, [&param](TKWEDataBase& Base) {
        const TDatesFiscalesRevision dates = LireDatesFiscalesRevision(param);
        // Taux holds pieces of SQL ready to be joined, not numbers.
        struct TAncienneLigne {
            QString Assistant, TypeRapp, DebFin, Signe;
            QStringList Taux;
        };
        // The old lines are read to the end before the first insert, so no query on the old table
        // is open during the writes.
        std::vector<TAncienneLigne> anciennes;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT * FROM RAPPROCHEMENT_TVA_OLD")); !q->Eof(); q->Next()) {
            TAncienneLigne l{q->FieldByName(QStringLiteral("RT_ASSISTANT"))->AsString(), q->FieldByName(QStringLiteral("RT_TYPE_RAPP"))->AsString(),
                             q->FieldByName(QStringLiteral("RT_DEB_FIN"))->AsString(), q->FieldByName(QStringLiteral("RT_SIGNE"))->AsString(), {}};
            for (int i = 1; i <= 20; ++i) {
                TField* f = q->FieldByName(QStringLiteral("RT_TX%1").arg(i));
                // A rate that was never set stays NULL instead of turning into 0, and a set one is
                // written in the number format of the Jet dialect.
                l.Taux << (f->IsNull() ? QStringLiteral("NULL") : KWEValSQLJet::Dialecte().Reel(f->AsFloat()));
            }
            anciennes.push_back(l);
        }
        for (const TAncienneLigne& l : anciennes) {
            int code = 0;
            {
                auto r = KWEBdd::CreerRequete(QStringLiteral("DB_C_REVISION"),
                                              QStringLiteral("SELECT RT_CODE FROM RAPPROCHEMENT_TVA WHERE (RT_ASSISTANT = %1) AND (RT_TYPE_RAPP = %2) AND "
                                                             "(RT_DEB_FIN = %3) AND (RT_SIGNE = %4)")
                                                  .arg(LitteralMAJCompta(l.Assistant), LitteralMAJCompta(l.TypeRapp), LitteralMAJCompta(l.DebFin),
                                                       LitteralMAJCompta(l.Signe)));
                if (!r->Eof())
                    code = r->FieldByName(QStringLiteral("RT_CODE"))->AsInteger();
            }
            // A code already in the table keeps its line, so a second run adds no duplicate. If
            // two old lines lead to the same code, the first one read is the one kept.
            if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT RT_CODE FROM RAPPROCHEMENT_TVA WHERE RT_CODE = %1").arg(code)))
                continue;
            // The order must match the values of the insert: code, date, then the rates from 1 to
            // 20. Changing the number of rates means changing this loop and the reading loop
            // together.
            QStringList colonnes{QStringLiteral("RT_CODE"), QStringLiteral("RT_DATE_REVISION")};
            for (int i = 1; i <= 20; ++i)
                colonnes << QStringLiteral("RT_TX%1").arg(i);
            // The mark "D" gives the end of the current fiscal year; any other value gives the
            // review date.
            const TDateTime date = l.DebFin == QLatin1String("D") ? dates.FinEx1 : dates.RevDate;
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO RAPPROCHEMENT_TVA (%1) VALUES (%2, %3, %4)")
                                        .arg(colonnes.join(QStringLiteral(", ")), QString::number(code), DateSerialRevision(date),
                                             l.Taux.join(QStringLiteral(", "))));
        }
    });
}

// Works in two passes: the missing lines are created first with their code alone, then the lines
// without a date are dated, the new ones among them.
void TMajDateRevORITVADecaiss::Executer()
{
    const QString param = Param();
    ExecuterSurRevision(param, [&param](TKWEDataBase& Base) {
        const TDatesFiscalesRevision dates = LireDatesFiscalesRevision(param);
        QStringList presents;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT RT_CODE FROM RAPPROCHEMENT_TVA")); !q->Eof(); q->Next())
            presents << q->FieldByName(QStringLiteral("RT_CODE"))->AsString();
        QStringList ajouts;
        // Covers 22 codes, 29 to 50 inclusive. If 29 and 30 are present, for example, 20 inserts
        // are prepared.
        for (int code = 29; code <= 50; ++code)
            if (!presents.contains(QString::number(code)))
                ajouts << QStringLiteral("INSERT INTO RAPPROCHEMENT_TVA (RT_CODE) VALUES (%1)").arg(code);
        // Must run before the table is read again, otherwise the added lines would not be seen by
        // the dating pass.
        ExecuterEnBlocMAJCompta(Base, ajouts);

        // Sorts the codes by the date they will receive. The updates wait until the reading is
        // over.
        std::vector<int> fin, revision;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT RT_CODE, RT_DATE_REVISION FROM RAPPROCHEMENT_TVA")); !q->Eof(); q->Next()) {
            // A date already entered is kept; this also makes a new run pass over the lines dated
            // before.
            if (!EstDateNulleRevision(q->FieldByName(QStringLiteral("RT_DATE_REVISION"))))
                continue;
            const int code = q->FieldByName(QStringLiteral("RT_CODE"))->AsInteger();
            auto r = KWEBdd::CreerRequete(QStringLiteral("DB_C_REVISION"),
                                          QStringLiteral("SELECT RT_COL_DED, RT_DEB_FIN FROM RAPPROCHEMENT_TVA WHERE (RT_CODE = %1)").arg(code));
            // The common review base decides: a code it doesn't know, or whose RT_COL_DED is not
            // "D", is left undated.
            if (r->Eof() || r->FieldByName(QStringLiteral("RT_COL_DED"))->AsString() != QLatin1String("D"))
                continue;
            (r->FieldByName(QStringLiteral("RT_DEB_FIN"))->AsString() == QLatin1String("D") ? fin : revision).push_back(code);
        }
        // Builds one update per code, all with the same date; an empty list of codes gives an
        // empty list of statements.
        const auto dater = [](const std::vector<int>& Codes, TDateTime Date) {
            QStringList l;
            for (int c : Codes)
                l << QStringLiteral("UPDATE RAPPROCHEMENT_TVA SET RT_DATE_REVISION = %1 WHERE (RT_CODE = %2)").arg(DateSerialRevision(Date)).arg(c);
            return l;
        };
        ExecuterEnBlocMAJCompta(Base, dater(revision, dates.RevDate));
        // When the year end was not read, its lines keep their empty date instead of being stamped
        // 30/12/1899.
        if (double(dates.FinEx1) != 0)
            ExecuterEnBlocMAJCompta(Base, dater(fin, dates.FinEx1));
    });
}

// A single statement marks the vehicles: a first date of 01/01/2020 is included, 31/12/2019 is
// not, and a line without a date doesn't match the comparison. Genres other than VP and CTTE are
// left alone.
void TMajTVS2020::Executer()
{
    ExecuterSurRevision(Param(), [](TKWEDataBase& Base) {
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE TVTS SET TVTS_WLTP = TRUE WHERE TVTS_DATE_PREMIER >= DATESERIAL(2020, 01, 01) AND "
                                               "(TVTS_GENRE = \"VP\" OR TVTS_GENRE = \"CTTE\")"));
    });
}

// Sets to 0 the DAS2 detail amounts of third parties tied to a class 6 account. The third parties
// come from the review base, their account from the accounting base, and the updates go back to
// the review base.
void TMajReinitCpt6DAS2::Executer()
{
    ExecuterSurRevision(Param(), [](TKWEDataBase& Base) {
        // Keeps the third parties whose TIER_COM is anything but "C", an empty value included.
        std::vector<int> tiers;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT TIER_CODE, TIER_COM FROM DAS2 ORDER BY TIER_CODE")); !q->Eof(); q->Next())
            if (q->FieldByName(QStringLiteral("TIER_COM"))->AsString() != QLatin1String("C"))
                tiers.push_back(q->FieldByName(QStringLiteral("TIER_CODE"))->AsInteger());
        QStringList maj;
        for (int t : tiers) {
            auto c = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT CPT_CODE FROM TIERS WHERE TIER_CODE = %1").arg(t));
            // The test is on the first character: account 622600 qualifies, 401000 does not.
            // Detail lines with both LE_CODE and HLE_CODE at 0 keep their amount.
            if (!c->Eof() && c->FieldByName(QStringLiteral("CPT_CODE"))->AsString().startsWith(QLatin1Char('6')))
                maj << QStringLiteral("UPDATE DAS2_DETAIL SET DAS2_D_MT = 0 WHERE (((LE_CODE <> 0) OR (HLE_CODE <> 0)) AND (TIER_CODE = %1))").arg(t);
        }
        ExecuterEnBlocMAJCompta(Base, maj);
    });
}

namespace {

// "UPDATE <table> SET <column> = "new" WHERE (<column> = "old")" for each (old, new).
QStringList RenumerotationCasesCA3(const QString& Table, const QString& Colonne, const std::vector<std::pair<const char*, const char*>>& Cases)
{
    // The pair ("8A", "P1") on TVA gives: UPDATE TVA SET TVA_CA3_COL = "P1" WHERE (TVA_CA3_COL =
    // "8A"). The statements run one after the other, so a new box must not be the old box of a
    // later pair, or a line would be renamed twice.
    QStringList l;
    for (const auto& [ancienne, nouvelle] : Cases)
        l << QStringLiteral("UPDATE %1 SET %2 = %3 WHERE (%2 = %4)")
                 .arg(Table, Colonne, LitteralMAJCompta(QLatin1String(nouvelle)), LitteralMAJCompta(QLatin1String(ancienne)));
    return l;
}

}   // namespace

void TMajTVA2022Ca3::Executer()
{
    // None of the new boxes appears among the old ones of the same column, so the order of the
    // pairs doesn't matter and a second run finds nothing to rename. VAT lines and accounts go
    // together in one block.
    const QStringList instructions =
        RenumerotationCasesCA3(QStringLiteral("TVA"), QStringLiteral("TVA_CA3_COL"), {{"8A", "P1"}, {"9C", "P2"}}) +
        RenumerotationCasesCA3(QStringLiteral("COMPTE"), QStringLiteral("CPT_CA3"),
                               {{"01", "A1"}, {"02", "A2"}, {"2A", "A3"}, {"2D", "B1"}, {"03", "B2"}, {"3A", "B3"}, {"3B", "B4"}, {"3C", "B5"}, {"04", "E1"},
                                {"05", "E2"}, {"5A", "E3"}, {"06", "F2"}, {"6A", "F3"}, {"6B", "F4"}, {"07", "F6"}, {"7A", "F7"}, {"7B", "F8"}});
    // The block is opened and ended on the base the statements run on.
    ExecuterSurComptaRevision(Param(), [&instructions](TKWEDataBase& Base) { ExecuterEnBlocMAJCompta(Base, instructions); });
}

void TMajTVA2023Ca3::Executer()
{
    // Boxes 37, 43 and 46 all become 13, so the old box can't be worked out again from the new
    // one. The accounts are not touched here, unlike in the 2022 step.
    const QStringList instructions =
        RenumerotationCasesCA3(QStringLiteral("TVA"), QStringLiteral("TVA_CA3_COL"),
                               {{"35", "T7"}, {"36", "T6"}, {"37", "13"}, {"39", "T5"}, {"40", "T4"}, {"41", "T3"}, {"43", "13"}, {"44", "T2"}, {"45", "T1"}, {"46", "13"}});
    ExecuterSurComptaRevision(Param(), [&instructions](TKWEDataBase& Base) { ExecuterEnBlocMAJCompta(Base, instructions); });
}

// Copies the VAT due day from the dossier's form lines to its record in the common base, which is
// why both the cabinet and dossier codes are needed.
void TMajJourEcheanceTVA::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    ExecuterSurComptaRevision(Param(), [&](TKWEDataBase& Base) {
        QString jour;
        {
            // Sorting by CT_CODE downwards puts the line of the highest form code first, and that
            // line alone is read. Without a JOUR line there is nothing to copy.
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT TOP 1 LCT_TEXTE FROM LIGNE_CERFA_TVA WHERE LCT_REF = \"JOUR\" ORDER BY CT_CODE DESC"));
            if (q->Eof())
                return;
            jour = q->FieldByName(QStringLiteral("LCT_TEXTE"))->AsString();
        }
        // The text must equal one of these days exactly. Since it goes into the update without
        // quotes, this test also ensures that it is a plain number.
        static const QStringList jours{QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("19"),
                                       QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("23"), QStringLiteral("24")};
        if (!jours.contains(jour))
            return;
        // The NULL condition protects a day already recorded for the dossier; the update then
        // changes no line.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                            QStringLiteral("UPDATE DOSSIER SET DOS_JOUR_ECHEANCE_TVA = %1 WHERE ((CAB_CODE = %2) AND (DOS_CODE = %3) AND "
                                           "(DOS_JOUR_ECHEANCE_TVA IS NULL))")
                                .arg(jour, LitteralMAJCompta(cabinet), LitteralMAJCompta(dossier)));
    });
}

// Carries an amount from the accounting base to the corporate tax lines of the review base. The
// presence of a WL2 line is checked first, so the amount is carried over once.
void TMajExtraComptableWL2::Executer()
{
    if (KWEBdd::ExisteValeur(QStringLiteral("DB_D_REVISION"), QStringLiteral("IMPOT_SOCIETE"), QStringLiteral("IS_REF"), QStringLiteral("WL2")))
        return;
    // Remains 0 if the source line doesn't exist, which the test below treats like an empty
    // amount.
    Currency montant(0);
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT EC_V0 FROM EXTRA_COMPTABLE WHERE EC_CODE = \"BIC_2058A_WL2\""));
        if (!q->Eof())
            montant = q->FieldByName(QStringLiteral("EC_V0"))->AsCurrency();
    }
    // Needs a strictly positive amount: 0.01 creates the line, 0 and negative values do not.
    if (!(montant > Currency(0)))
        return;
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_REVISION"),
                        QStringLiteral("INSERT INTO IMPOT_SOCIETE (IS_REF, IS_ETAT, IS_LIB, IS_MT_SAIS)VALUES (\"WL2\", \"2058-A  \", "
                                       "\"Ligne reprise de l'extracomptable\", %1)")
                            .arg(KWEValSQL::Monnaie(montant)));
}

// Deletes a detail file of the dossier when its layout has the expected separator count, and keeps
// it otherwise.
void TMajSupp2072C10::Executer()
{
    // Backslashes are turned into slashes so that the folder can be split off on any platform: a
    // Param of C:\DOS\D_REVISION.MDB leads to C:/DOS.
    const QString dossier = QFileInfo(QString(Param()).replace(QLatin1Char('\\'), QLatin1Char('/'))).absolutePath();
    const QString fichier = TrouverFichierSansCasse(dossier + QStringLiteral("/2072C10_DET1-1_2021.det"));
    // A missing file is an ordinary case and ends the step quietly, while one that can't be opened
    // or removed raises an error.
    if (!QFileInfo(fichier).isFile())
        return;
    // Declared outside the block so that the count outlives the file object, which is closed at
    // the end of the block; Windows would refuse to remove a file still open.
    std::optional<int> separateurs;
    {
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Impossible d'ouvrir le fichier \"%1\" : %2").arg(fichier, f.errorString()));
        separateurs = SeparateursSecondeLigneDetail(f.readAll());
    }
    // An optional without a value is not equal to 38, so such a file stays. The removal is
    // attempted only after the count matches, and the exception is raised only if it fails.
    if (separateurs == 38 && !QFile::remove(fichier))
        throw EInOutError(QStringLiteral("Impossible de supprimer le fichier \"%1\".").arg(fichier));
}
