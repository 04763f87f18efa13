/*
 * Queues payslips for recalculation in the table TMP_RECALCUL of DB_TEMP, with the directives that
 * say what to recompute. A table of steps gives for each its year, binding, slip selection and
 * directives, and one template class runs them all through ExecuterEtapeRecalcul. That function
 * checks the year, binds the base, prepares the queue and passes the selected slips to
 * EnfilerRecalculs. Nothing is recalculated here: the rows are only added to the queue. Registered
 * steps refer to entries of the static table, which therefore must not change once built.
 */
#include "schema/paie/U_MAJPaieRecalcul.h"

#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"
#include "schema/paie/U_MAJPaieOutils.h"

QString CreationTableRecalcul()
{
    // REC_IDX is a counter filled in by the engine, which is why the insertion in EnfilerRecalculs
    // does not name it. The other columns have to match that insertion.
    return QStringLiteral("CREATE TABLE TMP_RECALCUL (REC_IDX COUNTER, BUL_CODE INTEGER, BUL_PERIODE BYTE, BUL_DEB DATE, "
                          "BUL_FIN DATE, BUL_DATE_REGL DATE, ACT_CODE INTEGER, ETA_CODE CHAR(4), RUB_RECALCULER MEMO, "
                          "RUB_BORNE INTEGER, MILLESIME INTEGER)");
}

QString CreationIndexRecalcul()
{
    return QStringLiteral("CREATE UNIQUE INDEX PrimaryKey ON TMP_RECALCUL(REC_IDX) WITH PRIMARY");
}

QString DebutSelectionRecalcul()
{
    // Ends on WHERE, so a condition must follow. The seven columns are those EnfilerRecalculs
    // looks up by name; a selection written separately has to return them under the same names.
    return QStringLiteral("SELECT B.ACT_CODE, ETA_CODE, BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL FROM "
                          "(ACTIVITE A INNER JOIN BULLETIN B ON A.ACT_CODE = B.ACT_CODE) WHERE ");
}

// The line break stands between directives only, so a single directive is stored unchanged.
QString JoindreDirectives(const QStringList& Lignes) { return Lignes.join(QStringLiteral("\r\n")); }

void PreparerFileRecalcul()
{
    // An existing queue is kept with its rows, so several steps can add to it one after the other.
    // The index is created only along with the table.
    if (!KWEBdd::ExisteTable(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_RECALCUL"))) {
        KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"), CreationTableRecalcul());
        KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"), CreationIndexRecalcul());
    }
    DataModuleBDDCommun()->RafraichirDBTemp();
}

// Appends one request per row from the current position of Selection to its end, and returns how
// many were added. Directives is called on the current row, so the text can vary from slip to
// slip. The caller must have called PreparerFileRecalcul, since the table is taken as existing.
int EnfilerRecalculs(TKWEQuery& Selection, int Millesime, const std::function<QString(const TKWEQuery&)>& Directives)
{
    TKWEDataBase* temp = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_TEMP"));
    if (!temp)
        throw EGestion(QStringLiteral("Base de données \"DB_TEMP\" introuvable !"));
    // The fields are looked up once and follow the cursor, so they give the values of the new row
    // after each Next.
    TField* const actCode = Selection.FieldByName(QStringLiteral("ACT_CODE"));
    TField* const etaCode = Selection.FieldByName(QStringLiteral("ETA_CODE"));
    TField* const bulCode = Selection.FieldByName(QStringLiteral("BUL_CODE"));
    TField* const periode = Selection.FieldByName(QStringLiteral("BUL_PERIODE"));
    TField* const debut = Selection.FieldByName(QStringLiteral("BUL_DEB"));
    TField* const fin = Selection.FieldByName(QStringLiteral("BUL_FIN"));
    TField* const reglement = Selection.FieldByName(QStringLiteral("BUL_DATE_REGL"));
    // A missing column is reported before the transaction opens, so no request has been written
    // yet.
    if (!actCode || !etaCode || !bulCode || !periode || !debut || !fin || !reglement)
        throw EGestion(QStringLiteral("Sélection des bulletins à recalculer incomplète !"));
    // One statement for every request, its values bound on each row.
    TKWERequeteRepetee insertion(*temp, QStringLiteral(
        "INSERT INTO TMP_RECALCUL (BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL, ACT_CODE, ETA_CODE, "
        "RUB_RECALCULER, RUB_BORNE, MILLESIME) VALUES (:BUL_CODE, :BUL_PERIODE, :BUL_DEB, :BUL_FIN, :BUL_DATE_REGL, "
        ":ACT_CODE, :ETA_CODE, :RUB_RECALCULER, 0, :MILLESIME)"));
    TParam& eta = insertion.ParamByName(QStringLiteral("ETA_CODE"));
    TParam& directives = insertion.ParamByName(QStringLiteral("RUB_RECALCULER"));
    // The year is the same for the whole run and is bound once, outside the loop.
    insertion.ParamByName(QStringLiteral("MILLESIME")).SetAsInteger(Millesime);
    int n = 0;
    temp->DebutBlocTransactionnel(false);
    try {
        for (; !Selection.Eof(); Selection.Next()) {
            insertion.AffecterChamp(QStringLiteral("BUL_CODE"), *bulCode);
            insertion.AffecterChamp(QStringLiteral("BUL_PERIODE"), *periode);
            insertion.AffecterChamp(QStringLiteral("BUL_DEB"), *debut);
            insertion.AffecterChamp(QStringLiteral("BUL_FIN"), *fin);
            insertion.AffecterChamp(QStringLiteral("BUL_DATE_REGL"), *reglement);
            insertion.AffecterChamp(QStringLiteral("ACT_CODE"), *actCode);
            // Clearing first keeps the establishment of the previous slip from staying bound when
            // this one is null. The type is set again so that a null is still sent as text.
            eta.Clear();
            eta.SetDataType(ftString);
            if (!etaCode->IsNull())
                eta.SetAsString(etaCode->AsString());
            // RUB_RECALCULER is a MEMO column, and a list of directives can exceed the 255
            // characters of a Jet text column.
            directives.SetDataType(ftMemo);
            directives.SetAsString(Directives(Selection));
            insertion.Executer();
            ++n;
        }
    } catch (...) {
        // The requests appended before the failure stay in the queue.
        try {
            // A second failure while closing the block is swallowed, so that the caller receives
            // the first exception, the one that explains the stop.
            temp->FinBlocTransactionnel();
        } catch (...) {
        }
        throw;
    }
    temp->FinBlocTransactionnel();
    return n;
}

// Runs one step of the table on the base file Param. A base of another year is left without being
// bound, and a name without a year raises EConvertError from AnneeBasePaie.
void ExecuterEtapeRecalcul(const TEtapeRecalculPaie& Etape, const QString& Param,
                           const std::function<QString(const TKWEQuery&)>& Directives)
{
    if (AnneeBasePaie(Param) != Etape.Annee)
        return;
    // Without a function from the caller, the fixed text of the step serves for all its slips. The
    // reference to Etape is enough, as the function is used only during this call.
    const auto directives = Directives ? Directives : [&Etape](const TKWEQuery&) { return Etape.Directives; };
    ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param, Etape.Liaison, [&](TKWEDataBase& Base) {
        // With SelectionDAbord, an empty selection leaves DB_TEMP untouched. Otherwise the queue
        // is created and refreshed even when no slip is found.
        if (Etape.SelectionDAbord) {
            auto selection = OuvrirRequetePaie(Base, Etape.Selection);
            if (selection->Eof())
                return;
            PreparerFileRecalcul();
            EnfilerRecalculs(*selection, Etape.Annee, directives);
        } else {
            PreparerFileRecalcul();
            auto selection = OuvrirRequetePaie(Base, Etape.Selection);
            EnfilerRecalculs(*selection, Etape.Annee, directives);
        }
    });
}

namespace {

// The list must not end with ";": the empty last piece would add a line holding only ":= ".
QString DirectivesIdentiques(const QString& Rubriques)
{
    // "B0[7561]" -> "B0[7561]:= B0[7561]" for each of the ";"-separated values.
    QStringList lignes;
    for (const QString& v : Rubriques.split(QLatin1Char(';')))
        lignes << v + QStringLiteral(":= ") + v;
    return JoindreDirectives(lignes);
}

// Builds the entries by position, so their values must keep the order of the fields of
// TEtapeRecalculPaie. Most selections leave out period 0 and look for rubrics in a subquery on
// LIGNE_BULLETIN, which returns a slip once however many of its lines match.
std::vector<TEtapeRecalculPaie> ConstruireEtapesRecalculPaie()
{
    const QString s = DebutSelectionRecalcul();
    // Has no final ";" and joins its conditions with AND, which lets TMajFillonDec2019 append one
    // more condition to narrow the same selection.
    const QString oct2019 = s + QStringLiteral("((BUL_PERIODE = 10) OR (BUL_PERIODE = 11)) AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE ((RUB_CODE = 2561) OR (RUB_CODE = 2571))))");
    const QString fillon2019 = DirectivesIdentiques(QStringLiteral("B9[7562];B9[2561];B9[2571];B4[7563]"));
    // Joining LIGNE_BULLETIN brings in a second BUL_CODE, so the column has to be qualified with
    // B. The common beginning leaves it bare and cannot be reused here.
    const QString s5030 = QStringLiteral(
        "SELECT B.ACT_CODE, ETA_CODE, B.BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL FROM ((ACTIVITE A INNER "
        "JOIN BULLETIN B ON A.ACT_CODE = B.ACT_CODE) INNER JOIN LIGNE_BULLETIN L ON B.BUL_CODE = L.BUL_CODE) WHERE "
        "(BUL_PERIODE <> 0) AND (RUB_CODE = 5030)");
    QStringList covid;
    // Both ends are included, giving the ten values from B0[7631] to B0[7640].
    for (int r = 7631; r <= 7640; ++r)
        covid << QStringLiteral("B0[%1]").arg(r);
    const auto direct = TLiaisonEtapeMAJ::DossierSimple;
    const auto dossier = TLiaisonEtapeMAJ::Dossier;
    return {
        {"TMaj7561", 2015, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE <> 0) AND ((BUL_CODE NOT IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE = 7561) AND (LB_MT_6 > 0))) OR (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE IN (2513, 2515, 2462, 2517, 2480, 2473)))))"),
         JoindreDirectives({QStringLiteral("B0[7561]:= B0[7561]"), QStringLiteral("B7[7515]:= B6[2515]"),
                            QStringLiteral("B8[7515]:= B6[2462]"), QStringLiteral("B9[7515]:= B6[2513]"),
                            QStringLiteral("B10[7515]:= B6[2517]"), QStringLiteral("B6[7515]:= B6[2480]"),
                            QStringLiteral("B5[7515]:= B6[2473]"), QStringLiteral("B4[7515]:= B6[2474]"),
                            QStringLiteral("B3[7515]:= B6[2475]"), QStringLiteral("B2[7515]:= B6[2476]"),
                            QStringLiteral("B1[7515]:= B6[2463]")})},
        {"TMajAF2016", 2016, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE > 0) AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE = 2120) OR (RUB_CODE = 2122)))"),
         DirectivesIdentiques(QStringLiteral("B0[7561];B4[7562]"))},
        {"TMajLODEOM2016", 2016, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE > 0) AND ((BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE RUB_CODE IN(550, 571, 572, 573, 325, 257, 326, 327, 328, 356)))OR (B.ACT_CODE IN (SELECT DISTINCT(ACT_CODE) FROM VARIABLE WHERE (VAR_CODE = 2560) AND (VAR_BASE_SAL <> 0))))"),
         DirectivesIdentiques(QStringLiteral("B0[7462];B0[7561];B4[7562]"))},
        {"TMajLODEOM2016SansAf", 2016, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE > 0) AND ((BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE = 2462) OR (RUB_CODE = 2463))))"),
         DirectivesIdentiques(QStringLiteral("B0[7462]"))},
        {"TMajRecalculExoACCRE", 2017, false, direct, false,
         s + QStringLiteral("(ACT_DATE_ENT >= DATESERIAL(2017, 01, 01)) AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE IN (2260, 2264))))"),
         DirectivesIdentiques(QStringLiteral("B0[7515]"))},
        {"TMaj7560", 2019, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE <> 0) AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE (RUB_CODE = 153) AND (LB_MT_3 <> 0)))"),
         DirectivesIdentiques(QStringLiteral("B0[7560]"))},
        {"TMajHSDefiscalisee", 2019, false, direct, false,
         s + QStringLiteral("(BUL_PERIODE <> 0) AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE ((RUB_CODE = 4996))))"),
         DirectivesIdentiques(QStringLiteral("B7[4996];B8[4996]"))},
        {"TMajFillonOct2019", 2019, true, direct, true, oct2019, fillon2019},
        {"TMajFillonDec2019", 2019, true, direct, true,
         oct2019 + QStringLiteral(" AND (BUL_CODE IN (SELECT DISTINCT(BUL_CODE) FROM LIGNE_BULLETIN WHERE ((RUB_CODE = 7563) AND (LB_MT_4 = 0))))"),
         fillon2019},
        {"TMajAbattFillon2020", 2020, true, dossier, true, s + QStringLiteral("(BUL_PERIODE <> 0);"),
         DirectivesIdentiques(QStringLiteral("B7[868];B7[872];B7[873];B7[861];B7[862];B7[863];B7[864];B7[866];B7[867];"
                                             "B10[7567];B1[7562];B8[7567];B7[2020];B7[9050]"))},
        {"TMajReguleCOVID", 2020, true, dossier, true, s5030, DirectivesIdentiques(covid.join(QLatin1Char(';')))},
        {"TMajFillonRemInfSmic", 2022, false, direct, true,
         QStringLiteral("SELECT B.ACT_CODE, ETA_CODE, B.BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL FROM "
                        "(ACTIVITE A INNER JOIN BULLETIN B ON A.ACT_CODE = B.ACT_CODE) INNER JOIN LIGNE_BULLETIN ON "
                        "B.BUL_CODE = LIGNE_BULLETIN.BUL_CODE WHERE (RUB_CODE = 110) AND (BUL_PERIODE <> 0)"),
         QStringLiteral("B6[7561]:= B6[7561]")},
    };
}

// A queueing step of the table, on the base class its family has.
template <class TBase> class TMajRecalculPaie : public TBase {
public:
    // Keeps a reference and not a copy, so the entry must outlive the step; those of
    // EtapesRecalculPaie do.
    explicit TMajRecalculPaie(const TEtapeRecalculPaie& Etape) : FEtape(Etape) {}
    // The base class depends on the template parameter, so Param has to be reached through this->
    // for the compiler to find it.
    void Executer() override { ExecuterEtapeRecalcul(FEtape, this->Param()); }

private:
    const TEtapeRecalculPaie& FEtape;
};

}   // namespace

const std::vector<TEtapeRecalculPaie>& EtapesRecalculPaie()
{
    // Built at the first call and constant afterwards, so the addresses of its entries stay valid
    // for the registered steps.
    static const std::vector<TEtapeRecalculPaie> etapes = ConstruireEtapesRecalculPaie();
    return etapes;
}

void DeclarerEtapesRecalculPaie()
{
    for (const TEtapeRecalculPaie& e : EtapesRecalculPaie()) {
        // The pointer is captured by value: it designates the entry in the static table and
        // remains usable once the loop has ended.
        const TEtapeRecalculPaie* etape = &e;
        // The base class is a template argument fixed at compile time, so a value read at run time
        // can only choose between two separate registrations.
        if (e.AvecBaseDAO)
            TExecuter::RegisterClass(QString::fromLatin1(e.Classe), [etape] {
                return std::unique_ptr<TExecuter>(new TMajRecalculPaie<TExecuterDB>(*etape));
            });
        else
            TExecuter::RegisterClass(QString::fromLatin1(e.Classe), [etape] {
                return std::unique_ptr<TExecuter>(new TMajRecalculPaie<TExecuter>(*etape));
            });
    }
}
