// The analytic settings and sections of a real dossier base: the levels, the accounts carrying
// analytic, the labels of a section chain and the creation of missing sections, with the label
// question answered by real key events and the online copy on the private MariaDB.
#include "BancAnalytique.h"
#include "BancCompta.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// One answer of the label question: the text typed, or a cancel (Escape).
struct TReponse {
    // May be empty, as an empty label is a valid answer. Ignored when Annuler is set.
    QString Texte;
    bool Annuler = false;
};

// Opens an analytic dossier and supplies two tools: Sql, which changes the base behind the
// module's back and then reloads its tables, and Repondre with Guetter, which answer the label
// questions from a timer while the tested call waits in its dialog.
class UtilsAnalytique : public ::testing::Test {
protected:
    UtilsAnalytique() : FBanc(DescriptionComptaCabinetCycles(), DescriptionDossierAnalytique())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCompta()->TableSECTION_ANA()->Open();
        // Connected once for the whole fixture, but idle until Repondre starts the timer.
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Guetter(); });
    }
    ~UtilsAnalytique() override { DataModuleBDDCompta()->TableSECTION_ANA()->Close(); }
    void Sql(const QString& Texte)
    {
        TBancCompta::Executer(FBanc.BaseDossier(), Texte);
        // Open tables keep the rows they have read. Without closing and opening them again, the
        // functions under test would still work with the settings and sections from before the
        // statement.
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableSECTION_ANA(),
                             DataModuleBDDCompta()->TableCOMPTE()}) {
            t->Close();
            t->Open();
        }
    }
    // The values go into the statement between apostrophes without escaping, so none may contain
    // one. Double quotes are fine and are used by one of the tests.
    void Section(const QString& N1, const QString& N2, const QString& N3, const QString& Lib)
    {
        // The four values are given to a single arg call, which replaces all the markers at once,
        // so a percent sign in a label is not taken for a marker.
        Sql(QStringLiteral("INSERT INTO SECTION_ANA (SEC_N1, SEC_N2, SEC_N3, SEC_LIB) VALUES ('%1', '%2', '%3', '%4')")
                .arg(N1, N2, N3, Lib));
    }
    // The sections as "N1|N2|N3=label", by key.
    QStringList Sections()
    {
        // A new query on each call sees what is in the base, independently of the rows held by the
        // module's open table.
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT SEC_N1, SEC_N2, SEC_N3, SEC_LIB FROM SECTION_ANA ORDER BY "
                                                     "SEC_N1, SEC_N2, SEC_N3"));
        QStringList l;
        for (; !q->Eof(); q->Next())
            l << QStringLiteral("%1|%2|%3=%4").arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(),
                                                   q->Fields()[2]->AsString(), q->Fields()[3]->AsString());
        return l;
    }
    // Answers the label questions in turn by typing into the modal dialog; records each question
    // as "title: prompt".
    void Repondre(std::vector<TReponse> Reponses)
    {
        FReponses = std::move(Reponses);
        FQuestions.clear();
        // With no answer the timer is not started. The list is then expected to stay unused, as an
        // unforeseen question would wait for someone to close it.
        if (!FReponses.empty())
            FMinuterie.start(20);
    }
    // Each tick: answers the modal label question when one is up.
    void Guetter()
    {
        // The cast gives null both when no modal window is up and when it is of another kind, so
        // such a tick does nothing and the answer waits for the next one.
        auto* dialogue = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialogue || FReponses.empty())
            return;
        auto* saisie = dialogue->findChild<QLineEdit*>();
        FQuestions << dialogue->windowTitle() + QStringLiteral(": ") + dialogue->labelText();
        // Kept so that a test can check the input limit after the dialog has gone; -1 means that
        // no edit field was found.
        FLongueurMax = saisie ? saisie->maxLength() : -1;
        // The answer is copied, removed from the list and the timer stopped if it was the last,
        // all before a key is sent. The key closes the dialog and may bring up the next question,
        // which must find the list already up to date.
        const TReponse r = FReponses.front();
        FReponses.erase(FReponses.begin());
        if (FReponses.empty())
            FMinuterie.stop();
        // The key goes to the edit field, which lets Escape through to the dialog, and the dialog
        // is then rejected.
        if (r.Annuler)
            QTest::keyClick(saisie, Qt::Key_Escape);
        else {
            // Any proposed text is removed first, so that the label is exactly what is typed.
            saisie->setText(QString());
            QTest::keyClicks(saisie, r.Texte);
            QTest::keyClick(saisie, Qt::Key_Return);
        }
    }

    TBancCompta FBanc;
    std::vector<TReponse> FReponses;
    QStringList FQuestions;
    int FLongueurMax = 0;
    QTimer FMinuterie;   // stopped and gone with the fixture
};

TEST_F(UtilsAnalytique, NiveauxEtLibellesDesNiveaux)
{
    EXPECT_EQ(NbNiveauxAnalytiques(), 3);
    EXPECT_EQ(NbNiveauxAnalytiques(QStringLiteral("DB_D_COMPTA")), 3);
    EXPECT_TRUE(DossierAvecAnalytique());
    EXPECT_TRUE(AnalytiqueHierarchique());
    EXPECT_EQ(LibelleNiveauAna(1), QStringLiteral("Activité"));
    // The blanks around the base name do not keep it from being recognised.
    EXPECT_EQ(LibelleNiveauAna(3, QStringLiteral(" DB_D_COMPTA ")), QStringLiteral("Poste"));
    // Another logical base: read by SQL from its parameter table.
    const QString autre = QStringLiteral("DB_BANC_") + FBanc.BaseDossier().Description().Nom;
    // The same base under a second logical name. The returned object is held until the end of the
    // test so that the name stays usable.
    auto b = FBanc.BaseDossier().Ouvrir(autre);
    EXPECT_EQ(NbNiveauxAnalytiques(autre), 3);
    EXPECT_EQ(LibelleNiveauAna(2, autre), QStringLiteral("Atelier"));
    EXPECT_TRUE(AnalytiqueHierarchique(autre));
    // Both forms must see the new settings: the one using the module's tables, reloaded by Sql,
    // and the one reading by statement.
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True, PAR_NIV_ANA = 2"));
    EXPECT_FALSE(AnalytiqueHierarchique());
    EXPECT_FALSE(AnalytiqueHierarchique(autre));
    EXPECT_EQ(NbNiveauxAnalytiques(autre), 2);
}

// One account with the number of levels set in the dossier. Classe is the answer expected for the
// class of the account, Compte_ the one for the account itself.
struct CasCompte {
    const char* Nom;
    const char* Compte;
    int Niveaux;
    bool Classe, Compte_;
};
KWE_CAS_NOMME(CasCompte, Nom)

class CompteAnalytique : public UtilsAnalytique, public ::testing::WithParamInterface<CasCompte> {};

TEST_P(CompteAnalytique, SelonLaClasseEtLeCompte)
{
    const CasCompte& c = GetParam();
    // The levels are set before either question is asked, since a dossier with 0 levels has no
    // analytic for any account.
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = %1").arg(c.Niveaux));
    const QString compte = QString::fromLatin1(c.Compte);
    EXPECT_EQ(ClasseCompteAvecAnalytique(compte), c.Classe);
    EXPECT_EQ(CompteAvecAnalytique(compte), c.Compte_);
}

// The two answers differ where the class carries analytic but the account does not: C0002 is in
// the chart without the mark, C0999 is not in the chart. C0001 appears twice, with 3 levels and
// with 0, to show that the number of levels alone can turn both answers to false.
INSTANTIATE_TEST_SUITE_P(
    Comptes, CompteAnalytique,
    ::testing::Values(CasCompte{"ClientMarque", "C0001", 3, true, true}, CasCompte{"ClientNonMarque", "C0002", 3, true, false},
                      CasCompte{"ClasseNeuf", "9000", 3, false, false}, CasCompte{"CodeVide", "", 3, false, false},
                      CasCompte{"CompteInconnu", "C0999", 3, true, false}, CasCompte{"ChargeAna6", "601000", 1, true, true},
                      CasCompte{"ProduitSansAna7", "701000", 3, false, false},
                      CasCompte{"SansNiveau", "C0001", 0, false, false}),
    [](const auto& i) { return std::string(i.param.Nom); });

TEST_F(UtilsAnalytique, SansNiveauAucuneQuestion)
{
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 0"));
    EXPECT_FALSE(DossierAvecAnalytique());
    // The answer is there in case a question comes up after all: the test would then fail on the
    // checks below instead of waiting in the dialog.
    Repondre({{QStringLiteral("ne doit pas servir")}});
    EXPECT_FALSE(AjouterSectionAna(QStringLiteral("A"), {}, {}));
    // Once the list is empty, the ticks of the running timer have no effect.
    FReponses.clear();
    EXPECT_TRUE(FQuestions.isEmpty());
    EXPECT_TRUE(Sections().isEmpty());
}

TEST_F(UtilsAnalytique, CreerSectionsManquantesHierarchique)
{
    // The given label goes to the deepest level filled in, here B. Its missing parent A is created
    // with an automatic label.
    CreerSectionsAnaManquantes(QStringLiteral("Atelier"), QStringLiteral("A"), QStringLiteral("B"), {});
    const QStringList attendu{QStringLiteral("A||=Section créée automatiquement niveau 1"), QStringLiteral("A|B|=Atelier")};
    EXPECT_EQ(Sections(), attendu);
    // A section that already has a label keeps it, so a second call with another label changes
    // nothing.
    CreerSectionsAnaManquantes(QStringLiteral("Autre"), QStringLiteral("A"), QStringLiteral("B"), {});
    EXPECT_EQ(Sections(), attendu);
    // An empty label counts as missing: the existing row is completed and no second one is added.
    Sql(QStringLiteral("UPDATE SECTION_ANA SET SEC_LIB = '' WHERE SEC_N2 = 'B'"));
    CreerSectionsAnaManquantes(QStringLiteral("Atelier"), QStringLiteral("A"), QStringLiteral("B"), {});
    EXPECT_EQ(Sections(), attendu);
    // The same level-2 code under another parent is another section.
    CreerSectionsAnaManquantes(QStringLiteral("Poste"), QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("C"));
    // The two rows of A, plus Z, Z|B and Z|B|C, make 5.
    EXPECT_EQ(Sections().size(), 5);
    EXPECT_TRUE(Sections().contains(QStringLiteral("Z|B|=Section créée automatiquement niveau 2")));
    EXPECT_TRUE(Sections().contains(QStringLiteral("Z|B|C=Poste")));
}

TEST_F(UtilsAnalytique, CreerSectionsManquantesNonHierarchique)
{
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True"));
    // Without hierarchy each code is a section of its own, stored with the other two levels blank.
    // X goes to the deepest code, C, and the others get automatic labels. Blank codes sort first,
    // hence the order expected.
    CreerSectionsAnaManquantes(QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    EXPECT_EQ(Sections(), (QStringList{QStringLiteral("||C=X"), QStringLiteral("|B|=Section créée automatiquement niveau 2"),
                                       QStringLiteral("A||=Section créée automatiquement niveau 1")}));
}

TEST_F(UtilsAnalytique, LibelleSectionSansBase)
{
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("Aucun libellé"));
    Section(QStringLiteral("A"), QStringLiteral("B"), {}, QStringLiteral("Atelier B"));
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("Atelier B"));
    // The last argument puts the label between parentheses.
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}, {}, true), QStringLiteral("(Atelier B)"));
    // The section A|B belongs to the hierarchical form, so the table is emptied before the mode
    // changes.
    Sql(QStringLiteral("DELETE FROM SECTION_ANA"));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True"));
    Section(QStringLiteral("A"), {}, {}, QStringLiteral("Atelier"));
    // Without hierarchy the text has two parts: the codes joined by " / ", then the labels joined
    // by "/". B has no section yet, so its place is held by the default text.
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("A / B Atelier/Aucun libellé"));
    Section({}, QStringLiteral("B"), {}, QStringLiteral("LB"));
    Section({}, {}, QStringLiteral("C"), QStringLiteral("LC"));
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
              QStringLiteral("A / B / C Atelier/LB/LC"));
}

TEST_F(UtilsAnalytique, LibelleSectionSurUneBaseNommee)
{
    const QString autre = QStringLiteral("DB_BANC_") + FBanc.BaseDossier().Description().Nom;
    auto b = FBanc.BaseDossier().Ouvrir(autre);
    // The double quotes in the label have to come back unchanged when it is read by statement.
    Section(QStringLiteral("A"), QStringLiteral("B"), {}, QStringLiteral("Atelier \"B\""));
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}, autre, true), QStringLiteral("(Atelier \"B\")"));
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}, autre), QStringLiteral("Atelier \"B\""));
    // A double quote inside the code must neither break the statement nor match section A: the
    // answer is simply that there is no label.
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A\""), QStringLiteral("B"), {}, autre, true), QStringLiteral("(Aucun libellé)"));
    Sql(QStringLiteral("DELETE FROM SECTION_ANA"));
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True"));
    Section(QStringLiteral("A"), {}, {}, QStringLiteral("LA"));
    // The texts as the statement-based form builds them, blanks and slashes included.
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}, autre, true),
              QStringLiteral("A / B / (LA/Aucun libellé)"));
    // On a named base the form without parentheses leaves out the codes and begins with a blank,
    // unlike the form without a base name.
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), QStringLiteral("B"), {}, autre), QStringLiteral(" LA/Aucun libellé"));
    // The empty second level adds no default text, but its separator remains, giving "LA/".
    EXPECT_EQ(LibelleSectionAna(QStringLiteral("A"), {}, {}, autre, true), QStringLiteral("A (LA/)"));
}

TEST_F(UtilsAnalytique, AjouterSectionDemandeChaqueNiveauManquant)
{
    Section(QStringLiteral("A"), {}, {}, QStringLiteral("Activité A"));
    // A exists, so the first question is about B and the second about C, where the user gives up.
    Repondre({{QStringLiteral("Sous \"A\" \\ B")}, {{}, true}});
    EXPECT_FALSE(AjouterSectionAna(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    // The title carries the label of the level being added. The prompt shows the codes down to
    // that level; the blank after B is the place of the third code.
    EXPECT_EQ(FQuestions, (QStringList{QStringLiteral("Ajout dans Atelier: Section A B "),
                                       QStringLiteral("Ajout dans Poste: Section A B C")}));
    EXPECT_EQ(FLongueurMax, 255);
    // Giving up at C makes the call return false, but B was stored as soon as it was answered and
    // is not undone.
    EXPECT_EQ(Sections(), (QStringList{QStringLiteral("A||=Activité A"), QStringLiteral("A|B|=Sous \"A\" \\ B")}));
    // Again: only the third level is asked; an empty label is accepted.
    Repondre({{QString()}});
    EXPECT_TRUE(AjouterSectionAna(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    EXPECT_EQ(FQuestions, QStringList{QStringLiteral("Ajout dans Poste: Section A B C")});
    EXPECT_TRUE(Sections().contains(QStringLiteral("A|B|C=")));
    // Everything present: true without a question.
    Repondre({});
    EXPECT_TRUE(AjouterSectionAna(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    EXPECT_TRUE(FQuestions.isEmpty());
}

TEST_F(UtilsAnalytique, AjouterSectionNonHierarchique)
{
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True, PAR_NIV_ANA = 2"));
    Section({}, QStringLiteral("B"), {}, QStringLiteral("LB"));
    // B has its own section and the dossier has 2 levels, so C is ignored and A is the only label
    // left to ask for.
    Repondre({{QStringLiteral("LA")}});
    EXPECT_TRUE(AjouterSectionAna(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    EXPECT_EQ(FQuestions, QStringList{QStringLiteral("Ajout dans Activité: Section A")});
    EXPECT_EQ(Sections(), (QStringList{QStringLiteral("|B|=LB"), QStringLiteral("A||=LA")}));
}

// A published dossier: each new section is copied to the online copy, its label intact.
TEST_F(UtilsAnalytique, AjouterSectionCopieEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    TDescriptionBase description;
    // Describes the table the online base needs, with the section columns that the copy writes.
    description.Nom = QStringLiteral("D_COMPTA_WEB");
    description.Tables = {{QStringLiteral("SECTION_ANA"), QStringLiteral("the online sections"), QStringLiteral("SEC_CODE"),
                           QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255")}};
    kwebases::TBaseConstruite copie(description, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // The module's online connection is bound to the test's MariaDB base before the dossier is
    // checked as published and any section is added.
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    // These settings make the dossier count as published, which the next line confirms. With 2
    // levels, the third code can stay empty.
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0, PAR_NIV_ANA = 2"));
    ASSERT_TRUE(DossierPublieWeb(false));
    // Characters that need different care in the two databases are put into one label; the code of
    // the second level gets a double quote as well.
    const QString libelle = QStringLiteral("Atelier \"nord\" \\ sud'");
    Repondre({{QStringLiteral("Activite")}, {libelle}});
    EXPECT_TRUE(AjouterSectionAna(QStringLiteral("A"), QStringLiteral("B\""), {}));
    auto q = KWEBdd::CreerRequete(m->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT SEC_N1, SEC_N2, SEC_N3, SEC_LIB FROM SECTION_ANA ORDER BY SEC_CODE"));
    QStringList enLigne;
    for (; !q->Eof(); q->Next())
        enLigne << QStringLiteral("%1|%2|%3=%4").arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(),
                                                     q->Fields()[2]->AsString(), q->Fields()[3]->AsString());
    // The parent comes before its child, each copied once, and the texts are the same as in the
    // local table checked next.
    EXPECT_EQ(enLigne, (QStringList{QStringLiteral("A||=Activite"), QStringLiteral("A|B\"|=") + libelle}));
    EXPECT_TRUE(Sections().contains(QStringLiteral("A|B\"|=") + libelle));
    // The online copy refuses the statement: the error reaches the caller, the local row stays.
    copie.Brut(QStringLiteral("DROP TABLE SECTION_ANA"));
    Repondre({{QStringLiteral("Garde")}});
    EXPECT_ANY_THROW(AjouterSectionAna(QStringLiteral("Z"), {}, {}));
    // The local section is not taken back when the copy fails, so the two bases can differ after
    // such an error.
    EXPECT_TRUE(Sections().contains(QStringLiteral("Z||=Garde")));
    // The connection belongs to the module, which does not end with this test, so it is closed
    // before the online base is destroyed.
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

}  // namespace
