// A document-management driver on the stand-in program (firm 01, dossier ABC) and, when asked, the
// stand-in client service's document store the program works on.
#pragma once
#include "clientservice/ged/U_Gedorim.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "tests/clientservice/ged/ProgrammeSuppleantGed.h"
#include <memory>

namespace ged {

class BancGedorimTest {
public:
    BancGedorimTest()
    {
        FProgramme.Brancher(Ged);
        Ged.CodeCabinet = QStringLiteral("01");
        Ged.CodeDossier = QStringLiteral("ABC");
    }
    BancGedorimTest(const BancGedorimTest&) = delete;
    BancGedorimTest& operator=(const BancGedorimTest&) = delete;
    QString Chemin(const QString& Nom) const { return FProgramme.Chemin(Nom); }
    // The scenario: the store when one was made, then the given lines.
    void Scenario(const QByteArray& Lignes)
    {
        FProgramme.Scenario((FMagasin ? "Magasin=" + FichierMagasin().toUtf8() + "\n" : QByteArray()) + Lignes);
    }
    QString Journal() const { return FProgramme.Journal(); }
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
    TProgrammeSuppleantGed FProgramme;
    std::unique_ptr<TServiceOxaClient> FMagasin;
};

} // namespace ged
