// The files the stand-in client service writes for its callers (the accounting link's export, its
// own trace started afresh or appended to, a deposited document fetched into a folder) replace the
// file of their name only once whole: on a full disk the old file stays byte for byte and the call
// answers its failure; a link at the name is never written through.
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString KMotDePasseEcrivainOxa = QStringLiteral("Motdepasse-Ecrivain-12");

QJsonObject DonneesEcrivainOxa()
{
    return QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1"}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Motdepasse-Ecrivain-12", "societe": "CAB1"}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1"}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1]}],
      "tul": {"configure": true, "dossiers": ["D001"]},
      "carvel": {"documents": [{"id": "F1", "dossier": "D001", "nomFichier": "facture.pdf",
                                "contenuBase64": "JVBERi0xLjQKJSBmYWN0dXJlIGR1IGZvdXJuaXNzZXVy"}]}
    })").object();
}

TValeurNET SEcrivainOxa(const QString& s) { return TValeurNET::Chaine(s); }

// A service class connected as JDUPONT on the dossier D001.
THandleNET ConnecterEcrivainOxa(IPontNET& p, const QString& Type)
{
    const THandleNET o = p.ObjectCreate(Type, {}, 0);
    p.MethodCall(o, QStringLiteral("Connect"),
                 {SEcrivainOxa(QStringLiteral("JDUPONT")), SEcrivainOxa(KMotDePasseEcrivainOxa), SEcrivainOxa(QString()), SEcrivainOxa(QString())}, 0);
    p.MethodCall(o, QStringLiteral("SetCodeDossier"), {SEcrivainOxa(QStringLiteral("D001"))}, 1948756573);
    return o;
}

struct CasEcrivainOxa {
    const char* Nom;
    const char* Cible;   // the file written in the folder
    bool Ajout;          // appends a line to the file (which then keeps what it held)
    // Writes into the folder through the bridge; true when the call says it wrote.
    std::function<bool(IPontNET&, const QString& Dossier)> Ecrire;
};
KWE_CAS_NOMME(CasEcrivainOxa, Nom)

std::vector<CasEcrivainOxa> CasEcrivainsOxa()
{
    return {
        {"export_du_lien_comptable", "export_D001.json", false,
         [](IPontNET& p, const QString& d) {
             const THandleNET tul = ConnecterEcrivainOxa(p, QStringLiteral("KWEOxaClientCOM.Tul.KWETul"));
             const TValeurNET n = p.MethodCall(tul, QStringLiteral("EcrituresComptablesExport"),
                                               {SEcrivainOxa(d), SEcrivainOxa(QStringLiteral("2026-01-01 00:00")),
                                                SEcrivainOxa(QStringLiteral("2026-12-31 23:59")), TValeurNET::Booleen_(false)},
                                               0);
             p.ObjectDestroy(tul);
             return n.Entier >= 0;
         }},
        {"trace_reprise", "trace.log", false,
         [](IPontNET& p, const QString& d) {
             const THandleNET erp = p.ObjectCreate(QStringLiteral("KWEOxaClientCOM.ERP.KWEERP"), {}, 0);
             const TValeurNET ok = p.MethodCall(erp, QStringLiteral("setLog"),
                                                {SEcrivainOxa(QDir(d).filePath(QStringLiteral("trace.log"))), TValeurNET::Booleen_(true)}, 0);
             p.ObjectDestroy(erp);
             return ok.Booleen;
         }},
        {"trace_poursuivie", "trace.log", true,
         [](IPontNET& p, const QString& d) {
             const THandleNET erp = p.ObjectCreate(QStringLiteral("KWEOxaClientCOM.ERP.KWEERP"), {}, 0);
             const TValeurNET ok = p.MethodCall(erp, QStringLiteral("setLog"),
                                                {SEcrivainOxa(QDir(d).filePath(QStringLiteral("trace.log"))), TValeurNET::Booleen_(false)}, 0);
             p.ObjectDestroy(erp);
             return ok.Booleen;
         }},
        {"document_depose", "facture.pdf", false,
         [](IPontNET& p, const QString& d) {
             const THandleNET carvel = ConnecterEcrivainOxa(p, QStringLiteral("KWEOxaClientCOM.Carvel.KWECarvel"));
             const TValeurNET chemin = p.MethodCall(carvel, QStringLiteral("getDocument"), {SEcrivainOxa(QStringLiteral("F1")), SEcrivainOxa(d)}, 0);
             p.ObjectDestroy(carvel);
             return !chemin.Texte.isEmpty();
         }},
    };
}

class EcrivainOxaTest : public testing::TestWithParam<CasEcrivainOxa> {
protected:
    void SetUp() override
    {
        Banc = std::make_unique<kwetest::BancOxaClient>(kwetest::TTransportOxaClient::EnProcessus);
        Banc->Controle().Semer(DonneesEcrivainOxa());
    }
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

TEST_P(EcrivainOxaTest, UnDisquePleinLaisseLAncienFichierOctetPourOctet)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString cible = disque.Fichier(QString::fromUtf8(GetParam().Cible));
    const QByteArray ancien = "ancien contenu, à garder\n";
    kwetest::WriteFile(cible, ancien);
    disque.Remplir();
    const bool ecrit = GetParam().Ecrire(*Banc->Pont(), disque.Chemin());
    const QByteArray apres = kwetest::ReadFile(cible);
    if (GetParam().Ajout) {
        // A short line may still fit in the file's last block: whole, after what was there.
        EXPECT_TRUE(apres.startsWith(ancien));
        EXPECT_TRUE(apres.endsWith('\n'));
        EXPECT_EQ(ecrit, apres != ancien);
    } else {
        EXPECT_FALSE(ecrit);
        EXPECT_EQ(apres, ancien);
    }
    EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
    disque.Vider();
    EXPECT_TRUE(GetParam().Ecrire(*Banc->Pont(), disque.Chemin()));
    EXPECT_NE(kwetest::ReadFile(cible), apres);
}

TEST_P(EcrivainOxaTest, UnLienAuNomNEstJamaisSuivi)
{
    QTemporaryDir d;
    const QString ailleurs = d.filePath(QStringLiteral("ailleurs"));
    const QString partage = d.filePath(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    ASSERT_TRUE(QDir().mkpath(partage));
    const QString victime = QDir(ailleurs).filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    ASSERT_TRUE(QFile::link(victime, QDir(partage).filePath(QString::fromUtf8(GetParam().Cible))));
    EXPECT_FALSE(GetParam().Ecrire(*Banc->Pont(), partage));
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
}

INSTANTIATE_TEST_SUITE_P(Ecrivains, EcrivainOxaTest, testing::ValuesIn(CasEcrivainsOxa()), kwetest::NomDuCas());

}   // namespace
