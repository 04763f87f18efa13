// A document-management driver on the stand-in program: its exchange files, scenario, journal and
// (when asked) the stand-in client service's document store, in a private folder.
#pragma once
#include "clientservice/ged/U_Gedorim.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QTemporaryDir>

namespace ged {

class BancGedorimTest {
public:
    BancGedorimTest()
    {
        const QDir d(FDossier.path());
        d.mkpath(QStringLiteral("Reponse"));
        Ged.CheminProg = QStringLiteral(KWE_GEDSUPPLEANT);
        Ged.User = QStringLiteral("DUP");
        Ged.Pass = QStringLiteral("secret");
        Ged.Serveur = QStringLiteral("srv");
        Ged.Base = QStringLiteral("oxa");
        Ged.FichierDemande = d.filePath(QStringLiteral("Demande.xml"));
        Ged.RepertoireReponse = d.filePath(QStringLiteral("Reponse")) + QLatin1Char('/');
        Ged.CodeCabinet = QStringLiteral("01");
        Ged.CodeDossier = QStringLiteral("ABC");
        FAncienScenario = qgetenv("KWE_GEDSUPPLEANT_SCENARIO");
        qputenv("KWE_GEDSUPPLEANT_SCENARIO", d.filePath(QStringLiteral("scenario.txt")).toUtf8());
    }
    ~BancGedorimTest() { qputenv("KWE_GEDSUPPLEANT_SCENARIO", FAncienScenario); }
    BancGedorimTest(const BancGedorimTest&) = delete;
    BancGedorimTest& operator=(const BancGedorimTest&) = delete;
    QString Chemin(const QString& Nom) const { return QDir(FDossier.path()).filePath(Nom); }
    // The scenario: the journal, the store when one was made, then the given lines.
    void Scenario(const QByteArray& Lignes)
    {
        QByteArray entete = "Journal=" + Chemin(QStringLiteral("journal")).toUtf8() + "\n";
        if (FMagasin)
            entete += "Magasin=" + FichierMagasin().toUtf8() + "\n";
        kwetest::WriteFile(Chemin(QStringLiteral("scenario.txt")), entete + Lignes);
    }
    QString Journal() const { return QString::fromUtf8(kwetest::ReadFile(Chemin(QStringLiteral("journal/commandes.txt")))); }
    // The stand-in client service's store the program works on (made on first use).
    TServiceOxaClient& Magasin()
    {
        if (!FMagasin)
            FMagasin = std::make_unique<TServiceOxaClient>(FichierMagasin());
        return *FMagasin;
    }
    QString FichierMagasin() const { return Chemin(QStringLiteral("oxa.db")); }
    // A document of the store; its identifier.
    qint64 AjouterDocument(const QString& Dossier, qint64 Noeud, const QString& Nom, const QByteArray& Contenu = "%PDF")
    {
        Magasin().Executer(QStringLiteral("INSERT INTO ged_document(dossier, arbogedid, docnom, contenu) VALUES (?, ?, ?, ?)"),
                           {Dossier, QString::number(Noeud), Nom, Contenu});
        return Magasin().Lire(QStringLiteral("SELECT last_insert_rowid()"))[0][0].toLongLong();
    }
    void AjouterNoeud(const QString& Dossier, qint64 Noeud, const QString& Libelle)
    {
        Magasin().Executer(QStringLiteral("INSERT INTO ged_plan(dossier, arbogedid, libelle) VALUES (?, ?, ?)"), {Dossier, Noeud, Libelle});
    }
    TGedorim Ged;

private:
    QTemporaryDir FDossier;
    QByteArray FAncienScenario;
    std::unique_ptr<TServiceOxaClient> FMagasin;
};

} // namespace ged
