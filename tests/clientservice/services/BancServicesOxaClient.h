// The fixture of the document-store, progress, payroll and filing-portal dialogue tests: a fresh
// stand-in client service (in process or over loopback) seeded with a collaborator, two dossiers
// and the services' data, its bridge installed, a private log, registry and temporary folder.
#pragma once
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "platform/pont/PontNET.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kwetest {

inline const QString KMotDePasseServicesOxa = QStringLiteral("Clair-Services-3391");

inline QJsonObject DonneesServicesOxaClient()
{
    return QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1"}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Clair-Services-3391", "societe": "CAB1"}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1"}, {"code": "A12", "adrid": 112, "societe": "CAB1"},
                   {"code": "D002", "adrid": 102, "societe": "CAB1"}],
      "ged": {"plans": [{"dossier": "D001", "noeuds": [{"id": 12, "libelle": "Factures"}, {"id": 13, "libelle": "Bilans"}]},
                        {"dossier": "D002", "noeuds": [{"id": 12, "libelle": "Factures"}, {"id": 4294967296, "libelle": "Trop grand"}]}],
              "exercices": [{"dossier": "D001", "code": "2024", "debut": "20240101", "fin": "20241231"}]},
      "paie": {"utilisateursWeb": [{"dossier": "A12", "salarie": "S01"}],
               "parametres": [{"cabinet": "CAB1", "communs": "srv-communs", "dossiers": "srv-dossiers", "calcul": "srv-calcul"}],
               "dossiers": [{"dossier": "A12", "arbogedCrm": "77"}]},
      "telvix": {"partenaire": {"utilisateur": "TELVIX", "motDePasse": "Partenaire-12"},
                 "cabinets": [{"utilisateur": "cab-user", "motDePasse": "cab-secret"}]}
    })")
        .object();
}

class BancServicesOxaClientTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        FAncienTmp = qgetenv("TMPDIR");
        FAncienRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        FTraceActive = KWELog::EstActive();
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("services.rpt"));
        KWELog::DefinirSiActive(false);
        Banc = std::make_unique<BancOxaClient>(GetParam());
        Banc->Controle().Semer(DonneesServicesOxaClient());
        DefinirPontNET(Banc->Pont());
    }
    void TearDown() override
    {
        DefinirPontNET(nullptr);
        Banc.reset();
        KWELog::DefinirSiActive(FTraceActive);
        qputenv("TMPDIR", FAncienTmp);
        if (FAncienRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FAncienRegistre);
    }
    TControleOxaClient& Controle() { return Banc->Controle(); }
    // The journal's calls of one remote member (any operation).
    std::vector<TAppelOxaClient> Appels(const QString& Membre)
    {
        std::vector<TAppelOxaClient> l;
        for (const auto& a : Controle().Journal())
            if (a.Membre == Membre)
                l.push_back(a);
        return l;
    }
    // The log file (trace lines reach it only while tracing is on; tracing is off unless a test
    // turns it on).
    QString JournalTexte() const
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        // The log is written in Windows-1252.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    QString EcrireFichier(const QString& Nom, const QByteArray& Contenu)
    {
        const QString chemin = Temp.filePath(Nom);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Contenu);
        return chemin;
    }

    QTemporaryDir Temp;
    std::unique_ptr<BancOxaClient> Banc;

private:
    QByteArray FAncienTmp, FAncienRegistre;
    bool FTraceActive = false;
};

struct NomTransportServicesOxaClient {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

}   // namespace kwetest
