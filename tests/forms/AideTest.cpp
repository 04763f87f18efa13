// Online help addresses and contextual help texts.
#include "core/U_KWEParametre.h"
#include "forms/F_HintFenetre.h"
#include "forms/U_AideEnLigne.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The program parameters and the contextual help are shared by the whole process, so both are
// reset around each test; otherwise "/AIDE-" set by one test would switch off the help in the
// next.
class AideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        KWEParametre::Initialiser({});
    }
    void TearDown() override
    {
        KWEParametre::Initialiser({});
        DefinirAideContextuelle(nullptr);
        // Notes are top-level windows that outlive the click that made them. One left behind could
        // be taken by a later test for its own, since notes are found by scanning this same list.
        // The list is a copy, so deleting while looping is fine.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormHintFenetre*>(w))
                delete w;
    }
    // Returns the full path, so that a test can write a help file and pass it to a constructor in
    // one expression.
    QString Fichier(const char* nom, const QByteArray& contenu)
    {
        const QString f = FTemp.filePath(QString::fromLatin1(nom));
        kwetest::WriteFile(f, contenu);
        return f;
    }
    QTemporaryDir FTemp;
};

TEST_F(AideTest, BaseSelonLeProgramme)
{
    struct Cas {
        const char* exe;
        bool alpha;
        QString attendu;
    };
    // "PymCompta.exe" in mixed case shows that case doesn't matter, and its alpha flag picks the
    // other root. Two programs share the folder Dravel/, and an unknown program gets an empty
    // address rather than a default one.
    const std::vector<Cas> cas = {
        {"pympaie.exe", false, TAideEnLigne::RacineAideProd + QStringLiteral("Marvesse/")},
        {"PymCompta.exe", true, TAideEnLigne::RacineAideAlpha + QStringLiteral("Dravel/")},
        {"_kwebanque.exe", false, TAideEnLigne::RacineAideProd + QStringLiteral("Dravel/")},
        {"pymediteur.exe", false, TAideEnLigne::RacineAideProd + QStringLiteral("EditeurEtats/")},
        {"pymsecurite.exe", false, TAideEnLigne::RacineAideProd + QStringLiteral("Securites/")},
        {"pymenvoimail.exe", false, TAideEnLigne::RacineAideProd + QStringLiteral("PYMEnvoiMail/")},
        {"autre.exe", false, QString()},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TAideEnLigne::ChoisirAdresseAide(QString::fromLatin1(c.exe), c.alpha), c.attendu) << c.exe;
    // The expected addresses above are built from these same constants, so their endings are
    // checked apart.
    EXPECT_TRUE(TAideEnLigne::RacineAideAlpha.endsWith(QStringLiteral("/AideAlpha/")));
    EXPECT_TRUE(TAideEnLigne::RacineAideProd.endsWith(QStringLiteral("/AideProd/")));
    // The parameter needs both conditions: pymcompta as the program and a /UUID= on the command
    // line. The next two checks drop one condition each and get an empty string.
    EXPECT_EQ(TAideEnLigne::ChoisirParamURL(QStringLiteral("pymcompta.exe"), QStringLiteral("/UUID=abc")),
              QStringLiteral("?version=entreprise"));
    EXPECT_EQ(TAideEnLigne::ChoisirParamURL(QStringLiteral("pympaie.exe"), QStringLiteral("/UUID=abc")), QString());
    EXPECT_EQ(TAideEnLigne::ChoisirParamURL(QStringLiteral("pymcompta.exe"), QString()), QString());
}

TEST_F(AideTest, AdresseDUneReference)
{
    // Each line reads "reference=number;page", with an optional anchor after "#". The number, 0 or
    // 3 here, doesn't show in the address.
    const QString cor = Fichier("PymAide.cor", "FormSaisie=0;ecriture.htm#saisie\r\nFormListe=3;liste.htm\r\n");
    TAideEnLigne aide(cor);
    EXPECT_TRUE(aide.AideDispo());
    // This test program is no known program: the base is empty, the address is the page alone.
    ASSERT_EQ(aide.URLAide(), QString());
    EXPECT_EQ(aide.AdresseAide(QStringLiteral("FormSaisie")), QStringLiteral("ecriture.htm#saisie"));
    // The parameter goes between page and anchor, "ecriture.htm" + "?p=1" + "#saisie", because in
    // a URL anything after "#" belongs to the anchor.
    EXPECT_EQ(aide.AdresseAide(QStringLiteral("FormSaisie"), QStringLiteral("?p=1")),
              QStringLiteral("ecriture.htm?p=1#saisie"));
    EXPECT_EQ(aide.AdresseAide(QStringLiteral("FormListe")), QStringLiteral("liste.htm"));
    // A text that isn't in the file but holds a ";" gives the page after it; with neither, the
    // address is empty.
    EXPECT_EQ(aide.AdresseAide(QStringLiteral("x;page.htm")), QStringLiteral("page.htm"));
    EXPECT_EQ(aide.AdresseAide(QStringLiteral("FormInconnue")), QString());
}

TEST_F(AideTest, AideMoinsRendIndisponible)
{
    // The file is there and knows the reference, so the parameter alone makes the help
    // unavailable. It's set before the objects are built.
    const QString cor = Fichier("PymAide.cor", "FormSaisie=0;ecriture.htm\r\n");
    KWEParametre::Initialiser({QStringLiteral("/AIDE-")});
    TAideEnLigne aide(cor);
    EXPECT_FALSE(aide.AideDispo());
    EXPECT_EQ(aide.AppelAide(QStringLiteral("FormSaisie")), 0);
    TAideContextuelle ctx(Fichier("PymAide.ctx", "#X\r\ntexte\r\n"));
    EXPECT_FALSE(ctx.AideDispo());
}

TEST_F(AideTest, LectureDuFichierContextuel)
{
    // Covers the reading rules at once: a line before the first "#" is dropped, blanks around a
    // reference are trimmed, and empty lines leave nothing in the text.
    TAideContextuelle ctx(Fichier("PymAide.ctx",
                                  "ignoree\r\n#  Fiche1.Edit1  \r\nPremier texte\r\n\r\n#EDIT2\r\nDernier\r\nfin\r\n"));
    ASSERT_EQ(ctx.Refs().Count(), 2);
    EXPECT_EQ(ctx.Refs().Values(QStringLiteral("FICHE1.EDIT1")), QStringLiteral("Premier texte"));
    // The lines of one text are joined by "¤" to fit in a single name=value entry; TexteAide gives
    // them back as separate lines, as the next test shows.
    EXPECT_EQ(ctx.Refs().Values(QStringLiteral("EDIT2")), QStringLiteral("Dernier¤fin"));
    EXPECT_THROW(TAideContextuelle(FTemp.filePath(QStringLiteral("absent.ctx"))), Exception);
}

// Edit1 is found under form and control name, Edit2 under its own name since there's no
// FICHE1.EDIT2, and Edit3 has no entry and falls back on its tooltip. Edit4 has none of these, so
// AppelAide returns false.
TEST_F(AideTest, TexteDUnControleEtNote)
{
    // The global holder takes ownership. The pointer from AideContextuelle() is valid until the
    // next DefinirAideContextuelle, which TearDown calls with null.
    DefinirAideContextuelle(std::make_unique<TAideContextuelle>(
        Fichier("PymAide.ctx", "#FICHE1.EDIT1\r\nAide du formulaire\r\nligne 2\r\n#EDIT2\r\nAide seule\r\n")));
    QWidget fiche;
    fiche.setObjectName(QStringLiteral("Fiche1"));
    auto* e1 = new QLineEdit(&fiche);
    e1->setObjectName(QStringLiteral("Edit1"));
    auto* e2 = new QLineEdit(&fiche);
    e2->setObjectName(QStringLiteral("Edit2"));
    auto* e3 = new QLineEdit(&fiche);
    e3->setObjectName(QStringLiteral("Edit3"));
    e3->setToolTip(QStringLiteral("Bulle"));
    auto* e4 = new QLineEdit(&fiche);
    e4->setObjectName(QStringLiteral("Edit4"));

    TAideContextuelle* aide = AideContextuelle();
    EXPECT_EQ(aide->TexteAide(e1), QStringLiteral("Aide du formulaire\r\nligne 2"));
    EXPECT_EQ(aide->TexteAide(e2), QStringLiteral("Aide seule"));
    EXPECT_EQ(aide->TexteAide(e3), QStringLiteral("Bulle"));
    EXPECT_FALSE(aide->AppelAide(e4));
    QLineEdit seul;
    // The name has an entry in the file, so the refusal comes from the missing parent and not from
    // a missing text.
    seul.setObjectName(QStringLiteral("Edit2"));
    EXPECT_FALSE(aide->AppelAide(&seul)) << "a control without owner";

    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    // Clicking the marker of Edit1 shows its text in a note.
    auto* marqueur = new TContexte(&fiche);
    marqueur->SetControl(e1);
    marqueur->show();
    QTest::mouseClick(marqueur, Qt::LeftButton);
    TFormHintFenetre* note = nullptr;
    // The click returns no pointer to the note, so it's looked for among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TFormHintFenetre*>(w))
            note = n;
    ASSERT_NE(note, nullptr);
    // The memo gives line breaks as "\n" where TexteAide gives "\r\n".
    EXPECT_EQ(note->MemoHint()->toPlainText(), QStringLiteral("Aide du formulaire\nligne 2"));
}

}   // namespace
