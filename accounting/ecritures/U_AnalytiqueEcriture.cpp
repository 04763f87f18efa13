/*
 * Stores, splits and removes the analytic lines attached to an entry line. RepartirLigneSelonCle
 * clears the line's existing rows, reads its amount and the rows of the key, then inserts one
 * share per row through the internal InsererLigneAnalytique. That overload takes the date,
 * currency and rate already read, while the public one reads them for its single line. Each insert
 * goes to the dossier base first and, for a published dossier, is then repeated on the online copy
 * under that copy's own line code.
 */
#include "accounting/ecritures/U_AnalytiqueEcriture.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/DateTime.h"

#include <vector>

namespace {

// Lier runs between creation and Open, because the parameters must have their values before the
// query executes.
std::unique_ptr<TKWEQuery> LireDossier(const QString& Sql, const std::function<void(TKWEQuery&)>& Lier)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql, false);
    Lier(*q);
    q->Open();
    return q;
}

// The defaults, with a null currency and zeros elsewhere, are what LireDateLigne returns when the
// line is not found.
struct TDateLigne {
    int Annee = 0, Mois = 0, Jour = 0;
    QChar Monnaie;
    double Taux = 0;
};

// The entry date, currency and rate of line LeCode: from the data module's tables when they are
// on that line, else read.
TDateLigne LireDateLigne(int LeCode)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    TKWETable* lignes = m->TableLIGNE_ECRITURE();
    TKWETable* ecritures = m->TableECRITURE();
    TDateLigne d;
    // Gives a null QChar for an empty text, where at(0) would read out of range.
    const auto premier = [](const QString& s) { return s.isEmpty() ? QChar() : s.at(0); };
    // Only the line's code is compared. The year, month and currency are then taken from the entry
    // table's current row, which must therefore be the entry of that line.
    if (lignes && ecritures && lignes->Active() && ecritures->Active() && !lignes->IsEmpty()
        && lignes->FieldByName(QStringLiteral("LE_CODE"))->AsInteger() == LeCode) {
        d.Jour = lignes->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger();
        d.Taux = lignes->FieldByName(QStringLiteral("LE_TAUX"))->AsFloat();
        d.Annee = ecritures->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
        d.Mois = ecritures->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
        d.Monnaie = premier(ecritures->FieldByName(QStringLiteral("ECR_MON"))->AsString());
        return d;
    }
    // The line holds only the day and the rate; the year, month and currency come from its entry,
    // hence the join.
    auto q = LireDossier(QStringLiteral("SELECT ECR_ANNEE, ECR_MOIS, ECR_MON, LE_JOUR, LE_TAUX FROM LIGNE_ECRITURE INNER "
                                        "JOIN ECRITURE ON (LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE) WHERE (LE_CODE = "
                                        ":LE_CODE)"),
                         [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(LeCode); });
    if (q->Eof())
        return d;
    d.Annee = q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
    d.Mois = q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
    d.Jour = q->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger();
    d.Monnaie = premier(q->FieldByName(QStringLiteral("ECR_MON"))->AsString());
    d.Taux = q->FieldByName(QStringLiteral("LE_TAUX"))->AsFloat();
    return d;
}

// Declared ahead so that the public overload can call it before its definition. The leading
// TDateLigne is what tells the two overloads apart.
int InsererLigneAnalytique(const TDateLigne& d, bool Credit, const QString& AnaN1, const QString& AnaN2,
                           const QString& AnaN3, Currency Montant, int LeCode, Currency AnaQte, bool RenvoyerAutoInc);

}  // namespace

int InsererLigneAnalytique(bool Credit, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                           Currency Montant, int LeCode, Currency AnaQte, bool RenvoyerAutoInc)
{
    return InsererLigneAnalytique(LireDateLigne(LeCode), Credit, AnaN1, AnaN2, AnaN3, Montant, LeCode, AnaQte,
                                  RenvoyerAutoInc);
}

namespace {

// The insert with the line's date, currency and rate already read (a split reads them once).
int InsererLigneAnalytique(const TDateLigne& d, bool Credit, const QString& AnaN1, const QString& AnaN2,
                           const QString& AnaN3, Currency Montant, int LeCode, Currency AnaQte, bool RenvoyerAutoInc)
{
    // Stays equal to the original amount when the entry is already in the year's currency.
    Currency pivot = Montant;
    if (d.Monnaie != MonnaieExerciceEnCours()) {
        TDateTime date = 0;
        TryEncodeDate(d.Annee, d.Mois, d.Jour, date);
        pivot = ConvertirDevise(MonnaieExerciceEnCours(), d.Monnaie, date, Montant, d.Taux);
    }
    // Completes the column names: a credit fills ANA_CRE_ORG and ANA_CRE_PIV, and the debit
    // columns are left out of the insert.
    const QString sens = Credit ? QStringLiteral("CRE") : QStringLiteral("DEB");
    // Shared by both inserts so that they store the same values. LE_CODE is left out because the
    // line has a different code in each base.
    const auto remplir = [&](TParametresInstruction& p) {
        p(QStringLiteral("ANA_N1")).SetAsString(AnaN1);
        p(QStringLiteral("ANA_N2")).SetAsString(AnaN2);
        p(QStringLiteral("ANA_N3")).SetAsString(AnaN3);
        p(QStringLiteral("ANA_ORG")).SetAsCurrency(Montant);
        p(QStringLiteral("ANA_PIV")).SetAsCurrency(pivot);
        p(QStringLiteral("ANA_QTE")).SetAsCurrency(AnaQte);
    };
    // The single arg(sens) replaces both occurrences of %1, as QString::arg fills every place
    // bearing the lowest number.
    const int code = ExecuterDossier(
        QStringLiteral("INSERT INTO ANALYTIQUE (ANA_N1, ANA_N2, ANA_N3, ANA_%1_ORG, ANA_%1_PIV, LE_CODE, ANA_QTE) VALUES "
                       "(:ANA_N1, :ANA_N2, :ANA_N3, :ANA_ORG, :ANA_PIV, :LE_CODE, :ANA_QTE)")
            .arg(sens),
        [&](TParametresInstruction& p) {
            remplir(p);
            p(QStringLiteral("LE_CODE")).SetAsInteger(LeCode);
        },
        RenvoyerAutoInc ? TModeInstruction::InsererAutoInc : TModeInstruction::Inserer);
    if (DossierPublieWeb(false))
        ExecuterEnLigne([&] {
            // Translates the dossier's line code into the online one: the online row is found by
            // le_code_mdb and its own le_code is returned.
            const int leCodeEnLigne = KWEBdd::RecupererValeurChampInteger(
                DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("ligne_ecriture"),
                QStringLiteral("le_code_mdb"), LeCode, QStringLiteral("le_code"));
            // Without an online counterpart of the line there is nothing to attach the row to, so
            // the online insert is skipped and the dossier's row remains.
            if (leCodeEnLigne <= 0)
                return;
            ExecuterCopie(QStringLiteral("insert into analytique (ana_n1, ana_n2, ana_n3, ana_%1_org, ana_%1_piv, le_code, "
                                         "ana_qte) values (:ANA_N1, :ANA_N2, :ANA_N3, :ANA_ORG, :ANA_PIV, :LE_CODE, "
                                         ":ANA_QTE)")
                              .arg(sens.toLower()),
                          [&](TParametresInstruction& p) {
                              remplir(p);
                              p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeEnLigne);
                          });
        });
    // Done for published and unpublished dossiers alike, once the new line has been stored.
    SupprimerSectionAnaRev(AnaN1, AnaN2, AnaN3);
    return code;
}

}  // namespace

void RepartirLigneSelonCle(int LeCode, const QString& CrCode)
{
    // The old rows go first, since the inserts below only add; otherwise a second split would
    // double the amounts.
    SupprimerAnalytiqueLigne(LeCode);
    if (DossierPublieWeb(false))
        SupprimerAnalytiqueLigneEnLigne(LeCode);
    Currency montant;
    bool credit = false;
    {
        auto q = LireDossier(QStringLiteral("SELECT LE_DEB_ORG, LE_CRE_ORG FROM LIGNE_ECRITURE WHERE (LE_CODE = :LE_CODE)"),
                             [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(LeCode); });
        // The line must already be stored, as its row is read without testing for the end. A
        // non-zero debit wins; otherwise the credit is taken, even when it is zero too, in which
        // case no share is inserted.
        const Currency debit = q->FieldByName(QStringLiteral("LE_DEB_ORG"))->AsCurrency();
        if (debit != Currency())
            montant = debit;
        else {
            montant = q->FieldByName(QStringLiteral("LE_CRE_ORG"))->AsCurrency();
            credit = true;
        }
    }
    struct TPart {
        QString N1, N2, N3;
        double Pourcentage;
    };
    // The key's rows are copied to memory because the loop below must know which one is last. The
    // query sets no order, so the last row is simply the last one returned.
    std::vector<TPart> parts;
    {
        auto q = LireDossier(QStringLiteral("SELECT * FROM LIGNE_REPARTITION WHERE (CR_CODE = :CR_CODE)"),
                             [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("CR_CODE")).SetAsString(CrCode); });
        for (; !q->Eof(); q->Next())
            parts.push_back({q->FieldByName(QStringLiteral("LR_N1"))->AsString(),
                             q->FieldByName(QStringLiteral("LR_N2"))->AsString(),
                             q->FieldByName(QStringLiteral("LR_N3"))->AsString(),
                             q->FieldByName(QStringLiteral("LR_REPARTITION"))->AsFloat()});
    }
    // A key without rows: the whole amount once, without sections.
    if (parts.empty())
        parts.push_back({QString(), QString(), QString(), 100});
    // Read once for the whole split rather than once per share.
    const TDateLigne date = LireDateLigne(LeCode);
    Currency reste = montant;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Each share but the last is rounded, and the last takes the remainder, so the shares add
        // up to the line exactly. For 100.00 with three rows at 33.33 %, the first two get 33.33
        // and the last 33.34, although the percentages total only 99.99.
        const Currency part = i + 1 < parts.size()
                                  ? KWEFormater::ArrondiMonnetaire(parts[i].Pourcentage / 100 * montant.ToDouble())
                                  : reste;
        // A zero share stores no row and leaves the remainder untouched.
        if (part == Currency())
            continue;
        reste = reste - part;
        InsererLigneAnalytique(date, credit, parts[i].N1, parts[i].N2, parts[i].N3, part, LeCode, Currency(), false);
    }
}

QString CleRepartitionAutomatique(const QString& CptCode)
{
    TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
    if (!comptes.Active())
        comptes.Open();
    // The table stays on the account found, and the key is read from that row.
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), 0))
        return QString();
    const QString cle = comptes.FieldByName(QStringLiteral("CR_CODE"))->AsString();
    if (cle.isEmpty())
        return QString();
    auto q = LireDossier(QStringLiteral("SELECT CR_AUTO FROM CLE_REPARTITION WHERE (CR_CODE = :CR_CODE)"),
                         [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("CR_CODE")).SetAsString(cle); });
    // The conditional applies to the whole && expression: the key is returned only when its row
    // exists and is marked automatic.
    return !q->Eof() && q->FieldByName(QStringLiteral("CR_AUTO"))->AsBoolean() ? cle : QString();
}

void SupprimerAnalytiqueLigne(int LeCode)
{
    // A dossier without analytic accounting has nothing to delete, so no statement is run.
    if (!DossierAvecAnalytique())
        return;
    ExecuterDossier(QStringLiteral("DELETE * FROM ANALYTIQUE WHERE (LE_CODE = :LE_CODE)"),
                    [&](TParametresInstruction& p) { p(QStringLiteral("LE_CODE")).SetAsInteger(LeCode); },
                    TModeInstruction::Executer);
}

// LeCode is the dossier's line code, not the online one. Publication is not tested here;
// RepartirLigneSelonCle does it before calling.
void SupprimerAnalytiqueLigneEnLigne(int LeCode)
{
    if (!DossierAvecAnalytique())
        return;
    ExecuterEnLigne([&] {
        // The multi-table form deletes only from analytique; ligne_ecriture is joined just to find
        // the online line by le_code_mdb.
        ExecuterCopie(QStringLiteral("delete analytique from ligne_ecriture inner join analytique on "
                                     "ligne_ecriture.le_code = analytique.le_code where ligne_ecriture.le_code_mdb = "
                                     ":LE_CODE_MDB"),
                      [&](TParametresInstruction& p) { p(QStringLiteral("LE_CODE_MDB")).SetAsInteger(LeCode); });
    });
}
