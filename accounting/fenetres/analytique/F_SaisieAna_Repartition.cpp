// The automatic splits of the analytic split window: a distribution key, the copy of an origin
// line's split, and the distribution of the line's quantities over a split without them.
#include "accounting/fenetres/analytique/F_SaisieAna.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

// Quantities keep four decimals, whereas amounts go through the monetary rounding below; swapping
// the two helpers would change the stored shares.
Currency ArrondiQuantiteCle(double v) { return Currency::FromDouble(KWEFormater::ArrondiDecimal(v, 4)); }
Currency ArrondiMonnaieCle(double v) { return KWEFormater::ArrondiMonnetaire(v); }

// One line of the key: Repartition is a percentage, so 25 means a quarter of the base, and N1 to
// N3 are the section codes that receive it.
struct TLigneCle {
    double Repartition = 0;
    QString N1, N2, N3;
};

}  // namespace

// Applies the key on which TableCLE_REPARTITION is currently positioned, so the caller must have
// placed the table first. Each share is a percentage of a base fixed before the loop, while FSolde
// is read again at every line to know whether anything is left. A line whose amount ends at zero
// stores nothing.
void TFormSaisieAna::AppliquerCleRepartition()
{
    const QString code = TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_CODE"))->AsString();
    const bool automatique = TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_AUTO"))->AsBoolean();
    // Read whole first: the questions below may take their time.
    std::vector<TLigneCle> lignes;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT LR_REPARTITION, LR_N1, LR_N2, LR_N3 FROM LIGNE_REPARTITION WHERE "
                                                     "(LIGNE_REPARTITION.CR_CODE = :CR_CODE)"),
                                      false);
        q->ParamByName(QStringLiteral("CR_CODE")).SetAsString(code);
        q->Open();
        for (; !q->Eof(); q->Next())
            lignes.push_back({q->FieldByName(QStringLiteral("LR_REPARTITION"))->AsCurrency().ToDouble(),
                              q->FieldByName(QStringLiteral("LR_N1"))->AsString(),
                              q->FieldByName(QStringLiteral("LR_N2"))->AsString(),
                              q->FieldByName(QStringLiteral("LR_N3"))->AsString()});
    }
    const Currency ligne = MontantLigne();
    // An automatic key spreads what is left; another one the line's amount and quantities.
    const Currency baseMt = automatique ? FSolde : ligne;
    const Currency baseQ1 = automatique ? SoldeQte : FLigne.LE_QTE;
    const Currency baseQ2 = automatique ? SoldeQte2 : FLigne.LE_QTE2;
    // What remains of each base, kept apart from FSolde so that the loop can recognise the line
    // that finishes the spread and give it the rounding difference.
    Currency resteMt = baseMt, resteQ1 = baseQ1, resteQ2 = baseQ2;
    const Currency cent = Currency::FromRaw(100);
    // Each line of the key, while something is left to spread.
    for (const TLigneCle& l : lignes) {
        // Only a balance above zero is spread; once it is used up, the remaining lines of the key
        // are passed over without any question.
        if (!(FSolde > Currency()))
            continue;
        double repartition = l.Repartition;
        Currency mt, q1, q2;
        // Works from the local percentage, so the same computation serves again after the user has
        // typed another one. With 25 and a base of 200, mt is 50.
        const auto calculer = [&] {
            mt = ArrondiMonnaieCle(repartition / 100 * baseMt.ToDouble());
            q1 = ArrondiQuantiteCle(repartition / 100 * baseQ1.ToDouble());
            q2 = ArrondiQuantiteCle(repartition / 100 * baseQ2.ToDouble());
        };
        calculer();
        // A key that is not automatic may hold a line without a usable percentage: the user is
        // asked until the amount is no longer zero. Typing 0 therefore brings the question back,
        // and only cancelling leaves. An automatic key never asks and skips such a line.
        while (!automatique && FSolde > Currency() && mt == Currency()) {
            QInputDialog question(this);
            question.setObjectName(QStringLiteral("QuestionRepartition"));
            question.setInputMode(QInputDialog::DoubleInput);
            question.setDoubleDecimals(2);
            question.setDoubleRange(0, 999.99);
            question.setWindowTitle(QStringLiteral("Répartition"));
            question.setLabelText(LibelleDemandeRepartition(l.N1, l.N2, l.N3));
            if (auto* saisie = question.findChild<QLineEdit*>())
                saisie->clear();
            // Cancelling stops the key; the rows stored so far stay.
            if (question.exec() != QDialog::Accepted)
                return;
            const Currency valeur = Currency::FromDouble(question.doubleValue());
            // The ceiling is the percentage of the line still to spread, which the end of each
            // turn refreshes. After a refusal, repartition and mt are unchanged, so the loop asks
            // again.
            if (valeur > EditPourcentage->Montant()) {
                KweMessageDlg::Afficher(QStringLiteral("vous ne pouvez pas saisir plus de %1").arg(EditPourcentage->text()) +
                                            QStringLiteral("% !"),
                                        mtInformation, TMsgDlgButtons{mbOK});
                continue;
            }
            repartition = valeur.ToDouble();
            calculer();
        }
        resteMt = ArrondiMonnaieCle((resteMt - mt).ToDouble());
        resteQ1 = ArrondiMonnaieCle((resteQ1 - q1).ToDouble());
        // The line that brings the remainder within one cent of zero, on either side, takes that
        // remainder. Three lines at 33.33 % of 100.00 leave 66.67, 33.34, then 0.01, so the third
        // row is stored as 33.34 and the split balances. The quantities follow the amount's
        // decision, not their own remainder.
        const bool dernier = resteMt >= -cent && resteMt <= cent;
        if (dernier) {
            mt += resteMt;
            q1 += resteQ1;
        }
        resteQ2 = ArrondiMonnaieCle((resteQ2 - q2).ToDouble());
        if (dernier)
            q2 += resteQ2;
        if (mt != Currency())
            EnregistrerLigneAna(l.N1, l.N2, l.N3, mt, q1, q2);
        // The share of the line still open, e.g. 25 for a balance of 50 on a line of 200. A zero
        // line gives 0 instead of a division by zero.
        EditPourcentage->SetMontant(ligne == Currency() ? Currency()
                                                        : ArrondiMonnaieCle(FSolde.ToDouble() * 100 / ligne.ToDouble()));
    }
}

// Copies the proportions of the split stored for OrigineAnaLECode, not its amounts: each origin
// row becomes a percentage of the origin total, applied to the current balance and quantities. The
// rows are all read first, because the total must be known before the first percentage can be
// computed.
void TFormSaisieAna::RecopierAnalytiqueOrigine()
{
    struct TLigneOrigine {
        Currency Montant;
        QString N1, N2, N3;
    };
    std::vector<TLigneOrigine> lignes;
    Currency total;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT * FROM ANALYTIQUE WHERE LE_CODE = :LE_CODE"), false);
        q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(OrigineAnaLECode);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const Currency deb = q->FieldByName(QStringLiteral("ANA_DEB_ORG"))->AsCurrency();
            // A row carries its amount on one side: the debit when it is not zero, otherwise the
            // credit. The sign is kept as read, so rows of opposite signs can cancel out in the
            // total.
            const Currency montant = deb != Currency() ? deb : q->FieldByName(QStringLiteral("ANA_CRE_ORG"))->AsCurrency();
            lignes.push_back({montant, q->FieldByName(QStringLiteral("ANA_N1"))->AsString(),
                              q->FieldByName(QStringLiteral("ANA_N2"))->AsString(),
                              q->FieldByName(QStringLiteral("ANA_N3"))->AsString()});
            total += montant;
        }
    }
    if (lignes.empty())
        return;
    // Proportions of a zero total mean nothing: nothing is copied.
    if (total == Currency()) {
        KweMessageDlg::Afficher(QStringLiteral("La répartition analytique d'origine est nulle, elle n'est pas recopiée !"),
                                mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    const Currency ligne = MontantLigne();
    // Taken once before any row is stored, so that every percentage applies to the same starting
    // balance and not to one already reduced by the previous rows.
    const Currency baseMt = FSolde, baseQ1 = SoldeQte, baseQ2 = SoldeQte2;
    for (const TLigneOrigine& l : lignes) {
        // Percentages are whole numbers: origin rows of 30 and 90 total 120 and give 25 and 75,
        // hence 50 and 150 on a balance of 200.
        const double pourcentage = KWEFormater::ArrondiDecimal(l.Montant.ToDouble() * 100 / total.ToDouble(), 0);
        EnregistrerLigneAna(l.N1, l.N2, l.N3, ArrondiMonnaieCle(pourcentage * baseMt.ToDouble() / 100),
                            ArrondiQuantiteCle(pourcentage * baseQ1.ToDouble() / 100), ArrondiQuantiteCle(pourcentage * baseQ2.ToDouble() / 100));
        EditPourcentage->SetMontant(ligne == Currency() ? Currency()
                                                        : ArrondiMonnaieCle(FSolde.ToDouble() * 100 / ligne.ToDouble()));
    }
}

// Gives each row of the line's existing split a part of the line's quantities in proportion to its
// amount. The amounts are left alone. Without a split, or with a zero line that allows no
// proportion, nothing changes.
void TFormSaisieAna::RepartirQuantites()
{
    const std::shared_ptr<IListeAnalytique> liste = FLigne.ListeAnalytique;
    const Currency ligne = MontantLigne();
    if (!liste || ligne == Currency())
        return;
    Currency resteQ1 = FLigne.LE_QTE, resteQ2 = FLigne.LE_QTE2;
    const int nb = liste->Count();
    for (int i = 0; i < nb; ++i) {
        TAnalytique a = liste->LAnalytique(i);
        const Currency montant = a.ANA_DEB != Currency() ? a.ANA_DEB : a.ANA_CRE;
        const double pourcentage = ArrondiMonnaieCle(montant.ToDouble() * 100 / ligne.ToDouble()).ToDouble();
        Currency q1 = ArrondiQuantiteCle(pourcentage / 100 * FLigne.LE_QTE.ToDouble());
        Currency q2 = ArrondiQuantiteCle(pourcentage / 100 * FLigne.LE_QTE2.ToDouble());
        resteQ1 -= q1;
        resteQ2 -= q2;
        // The last row takes whatever the rounded shares left over, so the rows add up to the
        // line's quantity. For 10 units over three rows of 100 on a line of 300, each share is
        // 33.33 %, or 3.333, and the last row becomes 3.334.
        if (i == nb - 1) {
            q1 += resteQ1;
            q2 += resteQ2;
        }
        a.ANA_QTE = q1;
        a.ANA_QTE2 = q2;
        // The row was changed in a local variable, so it has to be written back to the list at the
        // same index before the reload that follows the loop.
        liste->Modifier(i, a);
    }
    ChargerLigneAna();
}

// Lets the user pick a key, then applies it. The choice window works on the key table's data
// source, and both AppliquerCleRepartition and the test below read the table's current record, so
// nothing may move the table in between.
void TFormSaisieAna::ChoisirCleRepartition()
{
    TChoixEnreg choix(this);
    choix.setObjectName(QStringLiteral("ChoixEnregCLE_REPARTITION"));
    choix.DataSource = DataSourceCLE_REPARTITION.get();
    choix.Titre = QStringLiteral("Sélection d'une clé de répartition");
    choix.NomChamp = QStringLiteral("Code");
    choix.ChampRech = QStringLiteral("CR_CODE");
    choix.Majuscule = ecUpperCase;
    choix.TitreGrille = true;
    choix.PremierCar = QLatin1Char(' ');
    choix.Dimensionnable = false;
    if (!choix.Executer())
        return;
    AppliquerCleRepartition();
    // Runs even when the user cancelled a percentage question, since the rows stored until then
    // remain. An automatic key then ends the window with mrOk, without waiting for the user.
    PreparerNouvelleLigne(false);
    if (TableCLE_REPARTITION->FieldByName(QStringLiteral("CR_AUTO"))->AsBoolean())
        SetModalResult(mrOk);
}
