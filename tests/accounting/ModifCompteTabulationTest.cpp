// Tab and Shift+Tab in the account form, typed as key events on the control that holds the focus:
// on each page, the fields of the page from top to bottom and left to right (the Compte page's
// left column before its right one, one stop per radio group), then "&OK" and "A&nnuler", and
// round again to the first field; Shift+Tab the same way back. Hidden and disabled controls, the
// tab bar and the navigator are no stops, and the focus never reaches a hidden page.
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kwemodifcompte;

namespace {

struct CasTabulation {
    const char* Nom;
    const char* Numero;
    bool Nouveau;
    TTypePageControlActive Page;
    // Run on the dossier before the form opens (empty: nothing).
    const char* Sql;
    // The dossier carries analytics on classes 1 to 5.
    bool Analytique;
    // The stops from the first field to "A&nnuler", by component name.
    QStringList Chaine;
};
KWE_CAS_NOMME(CasTabulation, Nom)

QString NomFocus()
{
    QWidget* w = QApplication::focusWidget();
    // A named control holds the focus, or an edit inside it (a combo box's line).
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QStringLiteral("(aucun)");
}

const char* PageAttendue(TTypePageControlActive Page)
{
    static const char* const noms[] = {"TabSheetCompte",     "TabSheetTVA",   "TabSheetBudAna",       "TabSheetRelanceClient",
                                       "TabSheetQuantite",   "TabSheetPoste", "TabSheetChampsLibres", "TabSheetImmobilisation"};
    return noms[size_t(Page)];
}

class TabulationModifCompte : public ::testing::TestWithParam<CasTabulation> {};

TEST_P(TabulationModifCompte, ChampsDeLaPageDeHautEnBasPuisLesBoutons)
{
    const CasTabulation& c = GetParam();
    BancModifCompte b(c.Analytique ? DossierAnalytique() : DossierModif());
    if (*c.Sql) {
        b.Sql(QString::fromLatin1(c.Sql));
        b.Comptes.Refresh();
        // The free-field settings are read from the module's table.
        TKWETable* saisie = DataModuleBDDCompta()->TablePARAMETRE_SAISIE();
        if (saisie->Active())
            saisie->Close();
        saisie->Open();
    }
    QStringList avant, arriere, pages;
    QString pageVue;
    kwetest::RepondeurBoites boites;
    b.Executer(QString::fromLatin1(c.Numero), c.Nouveau, [&](TFormModifCompte& f) {
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QTabWidget* p = f.PageControlModifCpt;
        const QWidget* page = p->currentWidget();
        pageVue = page->objectName();
        // From "A&nnuler", Tab goes round the page once and comes back to it.
        f.BitBtnAnnuler->setFocus(Qt::OtherFocusReason);
        // At most one round and a few more stops: a chain that misses "A&nnuler" ends there.
        const qsizetype limite = c.Chaine.size() + 3;
        for (qsizetype i = 0; i < limite; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            avant << NomFocus();
            if (avant.last() == QLatin1String("BitBtnAnnuler"))
                break;
        }
        for (qsizetype i = 0; i < limite; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            arriere << NomFocus();
            if (arriere.last() == QLatin1String("BitBtnAnnuler"))
                break;
        }
        if (p->currentWidget() != page)
            pages << p->tabText(p->currentIndex());
    }, true, c.Page);
    // Back from "A&nnuler": the stops in the reverse order, round to "A&nnuler".
    QStringList retour;
    for (qsizetype i = c.Chaine.size() - 2; i >= 0; --i)
        retour << c.Chaine[i];
    retour << QStringLiteral("BitBtnAnnuler");
    EXPECT_EQ(pageVue, QString::fromLatin1(PageAttendue(c.Page)));
    EXPECT_EQ(avant, c.Chaine) << avant.join(QStringLiteral(" ")).toStdString();
    EXPECT_EQ(arriere, retour) << arriere.join(QStringLiteral(" ")).toStdString();
    EXPECT_TRUE(pages.isEmpty()) << "the page changed";
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

// The number edit, the label, the radical (general accounts), the grouping and the collective
// with their buttons, the two language labels, the entry ban, the stock button on the row of the
// DAS2 box (stock accounts); then the right column: centralisation and lettering (their ticked
// button), currency, payment plan (clients and suppliers). "&OK" only once a label is typed.
const QStringList KColonneGaucheCompte{"EditCompte",          "DBEditCPT_LIB",        "DBEditCPT_ASSIMILE", "DBEditCPT_REGROUP_EC",
                                       "BtnChoixRegroupement", "BtnGestionRegroupement", "DBEditCPT_CPT_COL",  "BtnChoixCollectif",
                                       "BtnAucunCollectif",   "DBEditCPT_LIB1",       "DBEditCPT_LIB2",     "DBCheckBoxInterdirSaisie"};
const QStringList KDevise{"EditCPT_MON", "BtnChoixDevise", "BtnAucuneDevise"};

QStringList Sans(QStringList Liste, const char* Nom)
{
    Liste.removeAll(QString::fromLatin1(Nom));
    return Liste;
}

const CasTabulation KCasTabulation[] = {
    {"CompteBanque", "512000", false, TTypePageControlActive::Compte, "", false,
     KColonneGaucheCompte + QStringList{"DBRadioGroupJNL_CENTR0", "DBRadioGroupLETTRABLE0"} + KDevise +
         QStringList{"BitBtnOk", "BitBtnAnnuler"}},
    // A new stock account: "Non" ticked for the lettering; no label yet, so no "&OK".
    {"NouveauCompteDeStock", "310000", true, TTypePageControlActive::Compte, "", false,
     KColonneGaucheCompte + QStringList{"ButtonAffectStock", "DBRadioGroupJNL_CENTR0", "DBRadioGroupLETTRABLE1"} + KDevise +
         QStringList{"BitBtnAnnuler"}},
    {"CompteClient", "C0001", false, TTypePageControlActive::Compte, "", false,
     Sans(KColonneGaucheCompte, "DBEditCPT_ASSIMILE") + QStringList{"DBRadioGroupJNL_CENTR0", "DBRadioGroupLETTRABLE0"} + KDevise +
         QStringList{"EditPEC_CODE", "BtnChoixPlanEch", "BtnAucunPlanEch", "BitBtnOk", "BitBtnAnnuler"}},
    {"TvaDesAchats", "601000", false, TTypePageControlActive::TVA, "", false,
     {"EditTVA_CODE", "BtnChoixTVA", "DBComboBoxTYPE_TVA", "CheckBoxIntraComm", "BitBtnOk", "BitBtnAnnuler"}},
    // Without quantities only the ticked "Non"; with them, the units button and the two grids.
    {"QuantitesNon", "601000", false, TTypePageControlActive::Quantite, "", false,
     {"RadioQuantiteNon", "BitBtnOk", "BitBtnAnnuler"}},
    {"QuantitesOui", "601000", false, TTypePageControlActive::Quantite,
     "UPDATE COMPTE SET CPT_QTE = \"O\" WHERE CPT_CODE = \"601000\"", false,
     {"RadioQuantiteOui", "BtnGestionUnites", "GridUnites1", "GridUnites2", "BitBtnOk", "BitBtnAnnuler"}},
    {"ChampsLibres", "512000", false, TTypePageControlActive::ChampLibre,
     "UPDATE COMPTE SET CPT_CH_LIBRE2 = True WHERE CPT_CODE = \"512000\"", false,
     {"RadioCompteConcerneOui", "CheckBoxChampLibre2", "BitBtnOk", "BitBtnAnnuler"}},
    // The analytic box, then, once ticked, the distribution key with its buttons.
    {"AnalytiqueNonGeree", "512000", false, TTypePageControlActive::AnaBud, "", true,
     {"CheckBoxGestionAnalytique", "BitBtnOk", "BitBtnAnnuler"}},
    {"AnalytiqueGeree", "512000", false, TTypePageControlActive::AnaBud,
     "UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"512000\"", true,
     {"CheckBoxGestionAnalytique", "EditCR_CODE", "BtnChoixCle", "BtnAucuneCle", "BitBtnOk", "BitBtnAnnuler"}},
    {"RelanceDUnClient", "C0001", false, TTypePageControlActive::RelanceClient, "", false,
     {"ComboBoxNiveauRelance", "DBEditSeuilRelance", "BitBtnOk", "BitBtnAnnuler"}},
    // The economic side, then the fiscal one, then the button under both.
    {"ImmobilisationNouvelle", "215400", true, TTypePageControlActive::Immo, "", false,
     {"RadioModeLEco", "EditAnneeEco", "EditMoisEco", "DBEditTauxEco", "BtnTxEco", "RadioModeLFis", "EditAnneeFis", "EditMoisFis",
      "DBEditTauxFis", "BtnTxFis", "BtnDupliquerVersFiscal", "BitBtnAnnuler"}},
};
INSTANTIATE_TEST_SUITE_P(Pages, TabulationModifCompte, ::testing::ValuesIn(KCasTabulation), kwetest::NomDuCas());

}   // namespace
