// What the basket viewer's tests in client web-access mode share: PDF documents made on the fly,
// and a fixture with the portal stand-in on loopback, the proxies off, the temporary folder in a
// private folder (given back), the user's registry hive in that folder too (the window's saved
// placement), the portal address and connection name on the command line and the client
// web-access mode on dossier D001. Each test adds its types and documents.
#pragma once
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BouchonPortail.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kwetest {

// A PDF of that many A4 pages, each with its title and page number.
inline QByteArray PdfVisuPaniere(const QString& Titre, int Pages = 1)
{
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&tampon);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(72);
        QPainter p(&pdf);
        QFont f = p.font();
        f.setPointSize(28);
        p.setFont(f);
        for (int i = 1; i <= Pages; ++i) {
            if (i > 1)
                pdf.newPage();
            p.drawRect(20, 20, 555, 800);
            p.drawText(60, 120, QStringLiteral("%1 - page %2").arg(Titre).arg(i));
        }
    }
    return tampon.data();
}

}   // namespace kwetest

class BancVisuPaniereTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        FAncienTmpPaniere = qgetenv("TMPDIR");
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("registre")).toLocal8Bit());
        Portail = std::make_unique<kwetest::BouchonPortail>();
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
        KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="),
                              QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(Portail->Port()));
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D001"));
    }
    void TearDown() override
    {
        Fenetre.reset();
        if (FAncienTmpPaniere.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FAncienTmpPaniere);
    }
    // The portal's content of a basket document.
    QByteArray ContenuPortail(qint64 Id) const
    {
        for (const kwetest::TDocumentPortail& d : Portail->Documents())
            if (d.Id == Id)
                return d.Contenu;
        return {};
    }

    QTemporaryDir Temp;
    QByteArray FAncienTmpPaniere;
    std::unique_ptr<kwetest::BouchonPortail> Portail;
    std::unique_ptr<carvel::TFormVisuPanierePDF> Fenetre;
};
