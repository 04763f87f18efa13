// The stand-in document-management program for a driver: its exchange files, scenario and journal
// in a private folder; the scenario variable given back at the end.
#pragma once
#include "clientservice/ged/U_Gedorim.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

class TProgrammeSuppleantGed {
public:
    TProgrammeSuppleantGed()
    {
        QDir(FDossier.path()).mkpath(QStringLiteral("Reponse"));
        FAncienScenario = qgetenv("KWE_GEDSUPPLEANT_SCENARIO");
        qputenv("KWE_GEDSUPPLEANT_SCENARIO", Chemin(QStringLiteral("scenario.txt")).toUtf8());
    }
    ~TProgrammeSuppleantGed() { qputenv("KWE_GEDSUPPLEANT_SCENARIO", FAncienScenario); }
    TProgrammeSuppleantGed(const TProgrammeSuppleantGed&) = delete;
    TProgrammeSuppleantGed& operator=(const TProgrammeSuppleantGed&) = delete;

    // The driver's settings of an exchange with the stand-in program.
    void Brancher(ged::TGedorim& Ged) const
    {
        Ged.CheminProg = QStringLiteral(KWE_GEDSUPPLEANT);
        Ged.User = QStringLiteral("DUP");
        Ged.Pass = QStringLiteral("secret");
        Ged.Serveur = QStringLiteral("srv");
        Ged.Base = QStringLiteral("oxa");
        // Each exchange makes its folder in the exchanges' folder; before the first one the names
        // below are those a test writes responses into by hand.
        Ged.RepertoireEchanges = Chemin(QStringLiteral("echanges"));
        Ged.FichierDemande = Chemin(QStringLiteral("Demande.xml"));
        Ged.RepertoireReponse = Chemin(QStringLiteral("Reponse")) + QLatin1Char('/');
    }
    QString Chemin(const QString& Nom) const { return QDir(FDossier.path()).filePath(Nom); }
    // The scenario's lines after the journal's.
    void Scenario(const QByteArray& Lignes) const
    {
        kwetest::WriteFile(Chemin(QStringLiteral("scenario.txt")),
                           "Journal=" + Chemin(QStringLiteral("journal")).toUtf8() + "\n" + Lignes);
    }
    // The command lines the program was started with, one a line.
    QString Journal() const { return QString::fromUtf8(kwetest::ReadFile(Chemin(QStringLiteral("journal/commandes.txt")))); }

private:
    QTemporaryDir FDossier;
    QByteArray FAncienScenario;
};
