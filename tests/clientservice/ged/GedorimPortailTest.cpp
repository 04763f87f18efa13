// In client web-access mode the driver goes through the portal: a document filed is sent to the
// portal under its node; a document opened is fetched, saved in the user's downloads folder and
// handed to the desktop's viewer only when it is an allowed document type.
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace ged {

class PortailGedTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
            FAnciens.emplace_back(v, qgetenv(v));
        // The user's folders are in the test's folder.
        qputenv("HOME", FDossier.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", FDossier.filePath(QStringLiteral("config")).toLocal8Bit());
        KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
        KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(Portail.Port()));
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D001"));
        // Files handed to the desktop land in this browser instead.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Ouverts, "setSource");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        for (const auto& [nom, valeur] : FAnciens)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
    }
    QString Fichier(const QString& Nom, const QByteArray& Contenu)
    {
        kwetest::WriteFile(FDossier.filePath(Nom), Contenu);
        return FDossier.filePath(Nom);
    }
    QString Telechargements() const { return FDossier.filePath(QStringLiteral("Downloads")); }
    kwetest::BouchonPortail Portail;
    QTextBrowser Ouverts;
    TGedorim Ged;

private:
    QTemporaryDir FDossier;
    std::vector<std::pair<const char*, QByteArray>> FAnciens;
};

TEST_F(PortailGedTest, DocumentOuvertSeulementSiTypeAutorise)
{
    Portail.AjouterDocumentGED({77, 0, QStringLiteral("Bilan 2024.pdf"), QString(), false, "%PDF-1.4 bilan", {}});
    Portail.AjouterDocumentGED({78, 0, QStringLiteral("lancer.sh"), QString(), false, "#!/bin/sh\nrm -rf ~\n", {}});
    Portail.AjouterDocumentGED({79, 0, QStringLiteral("facture.pdf"), QString(), false, "MZ\x90\x00", {}});
    kwetest::RepondeurBoites boites;
    Ged.DaaID = 77;
    Ged.OuvrirDocument();
    const QString attendu = QDir(Telechargements()).filePath(QStringLiteral("Bilan 2024.pdf"));
    EXPECT_EQ(kwetest::ReadFile(attendu), QByteArray("%PDF-1.4 bilan"));
    EXPECT_EQ(Ouverts.source(), QUrl::fromLocalFile(attendu));
    EXPECT_TRUE(boites.Messages.isEmpty());

    for (int id : {78, 79}) {
        boites.Messages.clear();
        Ged.DaaID = id;
        Ged.OuvrirDocument();
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Erreur lors de la récupération du fichier GED !")}) << id;
        EXPECT_EQ(Ouverts.source(), QUrl::fromLocalFile(attendu)) << id << ": nothing else was handed to the desktop";
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(Telechargements()).filePath(QStringLiteral("lancer.sh"))));
}

TEST_F(PortailGedTest, ClassementEnvoyeAuPortailSousSonNoeud)
{
    const QString fichier = Fichier(QStringLiteral("releve.pdf"), "%PDF releve");
    kwetest::RepondeurBoites boites;
    const int id = Ged.ArchiverDocumentsManu(9, {fichier + QStringLiteral(";Relevé;0")}, tegNonAffecte, 0, true, false);
    ASSERT_FALSE(Portail.DocumentsGED().empty());
    EXPECT_EQ(id, Portail.DocumentsGED().back().Id);
    EXPECT_EQ(Portail.Requetes().back().Partie("idArboged")->Contenu, "9");
    EXPECT_TRUE(boites.Messages.isEmpty());

    Portail.Planifier({"POST ged/documents", 400, "{\"Message\":\"Dossier plein\"}", 1});
    EXPECT_EQ(Ged.ArchiverDocumentsAuto(9, QString(), {fichier}, tegNonAffecte, 0, true), -1);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Impossible d'envoyer le document dans la GED : Dossier plein")});
}

} // namespace ged
