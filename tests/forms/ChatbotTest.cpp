// The chatbot launcher: when a data window offers it, its button on the window, and a click that
// says the chatbot is not available here, without ever running an installer or a program found
// in the chatbot folder.
#include "forms/U_FicheBDD.h"
#include "forms/U_KWEChatbot.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Chatbot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        ViderReglages();
    }
    void TearDown() override { ViderReglages(); }
    static void ViderReglages()
    {
        ChatbotTypeAppli = 0;
        ChatbotRepertoire.clear();
        ChatbotParametres.clear();
        TKWEChatbot::ViderProprietesCollab();
    }
    // A script that leaves a file named Trace beside itself when it runs.
    void Piege(const QString& Chemin, const QString& Trace)
    {
        QDir().mkpath(QFileInfo(Chemin).absolutePath());
        kwetest::WriteFile(Chemin, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(FDossier.filePath(Trace)).toUtf8());
        QFile::setPermissions(Chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An accounting application whose chatbot folder holds the marker file, the chatbot program
    // and a runtime installer, the last two being scripts that would leave a trace if run.
    void ApplicationComptable()
    {
        ChatbotTypeAppli = 1;
        ChatbotRepertoire = FDossier.path();
        ChatbotCollaborateur.Textes[0] = QStringLiteral("DUPONT");
        ChatbotParametres = QStringLiteral("; touch ") + FDossier.filePath(QStringLiteral("injection"));
        kwetest::WriteFile(FDossier.filePath(QStringLiteral("ChatBot/chatbot.kwe")), "");
        Piege(FDossier.filePath(QStringLiteral("ChatBot/KWEChatBot.exe")), QStringLiteral("programme_lance"));
        Piege(FDossier.filePath(QStringLiteral("windowsdesktop-runtime-6.0.36-win-x64.exe")), QStringLiteral("installeur_lance"));
        Piege(FDossier.filePath(QStringLiteral("windowsdesktop.sh")), QStringLiteral("installeur_lance"));
    }
    bool Trace(const char* nom) const { return QFile::exists(FDossier.filePath(QString::fromUtf8(nom))); }

    QTemporaryDir FDossier;
};

class FenetreComptable : public TFicheBDD {
public:
    FenetreComptable()
    {
        setObjectName(QStringLiteral("FormJournal"));
        resize(500, 300);
    }
};

TEST_F(Chatbot, OffertAuxFenetresSelonLApplicationEtSonDossier)
{
    QDir(FDossier.path()).mkpath(QStringLiteral("avec/ChatBot"));
    kwetest::WriteFile(FDossier.filePath(QStringLiteral("avec/ChatBot/chatbot.kwe")), "");
    QDir(FDossier.path()).mkpath(QStringLiteral("casse/CHATBOT"));
    kwetest::WriteFile(FDossier.filePath(QStringLiteral("casse/CHATBOT/ChatBot.KWE")), "");
    QDir(FDossier.path()).mkpath(QStringLiteral("sans/ChatBot"));
    struct Cas {
        const char* nom;
        uint8_t type;
        QString dossier;
        bool offert;
    };
    const QString avecWindows = QString(FDossier.filePath(QStringLiteral("avec"))).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const Cas cas[] = {
        {"autre_application", 0, FDossier.filePath(QStringLiteral("avec")), false},
        {"chatbot_general", 2, FDossier.filePath(QStringLiteral("avec")), false},
        {"comptable_sans_dossier", 1, QString(), true},
        {"comptable_fichier_present", 1, FDossier.filePath(QStringLiteral("avec")), true},
        {"comptable_noms_dans_une_autre_casse", 1, FDossier.filePath(QStringLiteral("casse")), true},
        {"comptable_chemin_ecrit_avec_barres_inverses", 1, avecWindows, true},
        {"comptable_fichier_absent", 1, FDossier.filePath(QStringLiteral("sans")), false},
        {"comptable_dossier_absent", 1, FDossier.filePath(QStringLiteral("nulle_part")), false},
    };
    for (const Cas& c : cas) {
        ChatbotTypeAppli = c.type;
        ChatbotRepertoire = c.dossier;
        EXPECT_EQ(TKWEChatbot::EstOffertAuxFenetres(), c.offert) << c.nom;
        FenetreComptable f;
        EXPECT_EQ(f.KWEChatbot() != nullptr, c.offert) << c.nom;
    }
}

TEST_F(Chatbot, LeBoutonDitQueLeChatbotNEstPasDisponibleEtNeLanceRien)
{
    ApplicationComptable();
    FenetreComptable f;
    ASSERT_NE(f.KWEChatbot(), nullptr);
    EXPECT_EQ(f.KWEChatbot()->Titre(), QStringLiteral("Chatbot de la comptabilité"));
    EXPECT_EQ(f.KWEChatbot()->Form(), &f);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto* bouton = f.findChild<QToolButton*>(QStringLiteral("BtnChatBot"));
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton, f.KWEChatbot()->BoutonChatbot());
    EXPECT_TRUE(bouton->isVisible());
    EXPECT_EQ(bouton->geometry(), QRect(500 - 10 - 20, 0, 20, 30));
    EXPECT_FALSE(bouton->icon().isNull());
    f.resize(640, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(bouton->geometry(), QRect(640 - 10 - 20, 0, 20, 30));

    for (int clic = 0; clic < 2; ++clic) {
        kwetest::RepondeurBoites repondeur;
        QTest::mouseClick(bouton, Qt::LeftButton, {}, bouton->rect().center());
        QTest::qWait(50);
        ASSERT_EQ(repondeur.Messages.size(), 1) << clic;
        EXPECT_EQ(repondeur.Messages.first(), TKWEChatbot::MessageIndisponible());
        EXPECT_EQ(repondeur.Icones.first(), QMessageBox::Warning);
    }
    QTest::qWait(200);
    EXPECT_FALSE(Trace("installeur_lance"));
    EXPECT_FALSE(Trace("programme_lance"));
    EXPECT_FALSE(Trace("injection"));
    EXPECT_TRUE(TKWEChatbot::MessageIndisponible().contains(QStringLiteral("Aucune installation")));
}

TEST_F(Chatbot, SansCollaborateurNiDossierPasDeBouton)
{
    ApplicationComptable();
    ChatbotCollaborateur.Textes[0].clear();
    {
        FenetreComptable f;
        ASSERT_NE(f.KWEChatbot(), nullptr);
        EXPECT_EQ(f.KWEChatbot()->Titre(), QStringLiteral("Chatbot"));
        EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("BtnChatBot")), nullptr);
    }
    ChatbotCollaborateur.Textes[0] = QStringLiteral("DUPONT");
    ChatbotRepertoire.clear();
    {
        FenetreComptable f;
        ASSERT_NE(f.KWEChatbot(), nullptr);
        EXPECT_EQ(f.KWEChatbot()->Form(), nullptr);
        EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("BtnChatBot")), nullptr);
    }
    // An owner that is not a window gets no button either.
    ChatbotRepertoire = FDossier.path();
    QObject proprietaire;
    TKWEChatbot seul(&proprietaire);
    EXPECT_EQ(seul.Form(), nullptr);
    EXPECT_EQ(seul.BoutonChatbot(), nullptr);
}

TEST_F(Chatbot, ViderProprietesCollab)
{
    for (QString& t : ChatbotCollaborateur.Textes)
        t = QStringLiteral("x");
    ChatbotCollaborateur.Indicateur = true;
    TKWEChatbot::ViderProprietesCollab();
    for (const QString& t : ChatbotCollaborateur.Textes)
        EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(ChatbotCollaborateur.Indicateur);
}

}
