/*
 * Answers the Excel and Word automation interfaces on top of LibreOffice. Opening a document only
 * checks that the file exists and records its path; printing and PDF export later hand that path
 * to the LibreOffice functions. Both application classes keep their paths in a TDocumentsOuverts
 * list, whose positions count from 1. Add-ins, macros and workbook names are not provided, so
 * requests for them throw. The two makers at the end look for the program first and throw when
 * there is none.
 */
#include "platform/win/Excel.h"

#include "platform/win/LibreOffice.h"

#include <QFileInfo>
#include <vector>

namespace {

// The documents an application has open, by position from 1 (an empty name: a new workbook).
class TDocumentsOuverts {
public:
    int Count() const { return int(FNoms.size()); }
    int Ajouter(const QString& Nom)
    {
        FNoms.push_back(Nom);
        return int(FNoms.size());
    }
    int Ouvrir(const QString& Fichier)
    {
        const QFileInfo Info(Fichier);
        if (!Info.isFile())
            throw EOleSysError(QStringLiteral("Le fichier \"%1\" est introuvable.").arg(Fichier));
        // The absolute path keeps naming the same file if the working directory changes before it
        // is printed.
        return Ajouter(Info.absoluteFilePath());
    }
    const QString& Nom(int i) const
    {
        Verifier(i);
        return FNoms[size_t(i - 1)];
    }
    void Fermer(int i)
    {
        Verifier(i);
        // Later documents move down by one: after closing 1 of 3, the former 2 answers as 1, so
        // positions held by a caller must be renewed.
        FNoms.erase(FNoms.begin() + (i - 1));
    }
    void Vider() { FNoms.clear(); }

private:
    void Verifier(int i) const
    {
        if (i < 1 || i > Count())
            throw EOleSysError(QStringLiteral("Document %1 introuvable.").arg(i));
    }
    std::vector<QString> FNoms;
};

class TClasseurLibreOffice : public TExcelApplication {
public:
    explicit TClasseurLibreOffice(QString Programme) : FProgramme(std::move(Programme)) {}

    void SetDisplayAlerts(bool) override {}
    // Quit only forgets the recorded paths, so the object can still open documents afterwards.
    void Quit() override { FClasseurs.Vider(); }

    int AddInsCount() const override { return 0; }
    TExcelAddIn& AddIn(int i) override
    {
        throw EOleSysError(QStringLiteral("Complément %1 introuvable : LibreOffice n'a pas de compléments Excel.").arg(i));
    }
    TExcelAddIn& AjouterAddIn(const QString& Fichier, bool) override
    {
        throw EMacroNonExecutee(QStringLiteral("Le complément \"%1\" n'est pas installé : les compléments Excel "
                                               "ne sont jamais chargés sur ce poste.").arg(Fichier));
    }

    int WorkbooksCount() const override { return FClasseurs.Count(); }
    // An empty name marks a workbook with no file, which Source later refuses.
    int AjouterClasseur() override { return FClasseurs.Ajouter(QString()); }
    int OuvrirClasseur(const QString& Fichier) override { return FClasseurs.Ouvrir(Fichier); }
    void FermerClasseur(int i, bool) override { FClasseurs.Fermer(i); }
    void ExporterPDF(int i, const QString& Cible) override
    {
        Win::LibreOfficeConvertirEnPdf(FProgramme, Source(i), Cible);
    }
    void ImprimerClasseur(int i, int Copies, const QString& ImprimanteActive) override
    {
        // Resolved before the loop, so a wrong position or an empty workbook throws even when
        // Copies is 0. Each copy is a separate print call.
        const QString Fichier = Source(i);
        for (int n = 0; n < Copies; ++n)
            Win::LibreOfficeImprimer(FProgramme, Fichier, ImprimanteActive);
    }
    void ExecuterMacro(const QString& Macro, const QStringList&) override
    {
        throw EMacroNonExecutee(QStringLiteral("La macro \"%1\" n'est pas exécutée : les macros ne sont jamais "
                                               "exécutées sur ce poste.").arg(Macro));
    }

    int NamesCount() const override { return 0; }
    QString NomName(int i) const override
    {
        throw EOleSysError(QStringLiteral("Nom %1 introuvable.").arg(i));
    }
    void RenommerName(int i, const QString&) override
    {
        throw EOleSysError(QStringLiteral("Nom %1 introuvable.").arg(i));
    }

private:
    QString Source(int i) const
    {
        const QString& Nom = FClasseurs.Nom(i);
        if (Nom.isEmpty())
            throw EOleSysError(QStringLiteral("Un classeur vide ne peut être ni exporté ni imprimé."));
        return Nom;
    }
    QString FProgramme;
    TDocumentsOuverts FClasseurs;
};

class TDocumentLibreOffice : public TWordApplication {
public:
    explicit TDocumentLibreOffice(QString Programme) : FProgramme(std::move(Programme)) {}
    int DocumentsCount() const override { return FDocuments.Count(); }
    int OuvrirDocument(const QString& Fichier) override { return FDocuments.Ouvrir(Fichier); }
    // The printer is only remembered here and goes with each later ImprimerDocument; until it is
    // set, the name passed is empty.
    void SetActivePrinter(const QString& Imprimante) override { FImprimante = Imprimante; }
    // Documents enter this list only through Ouvrir, which records a full path, so no test for an
    // empty name is needed as in Source.
    void ImprimerDocument(int i) override { Win::LibreOfficeImprimer(FProgramme, FDocuments.Nom(i), FImprimante); }
    void FermerDocument(int i) override { FDocuments.Fermer(i); }
    void Quit() override { FDocuments.Vider(); }

private:
    QString FProgramme;
    QString FImprimante;
    TDocumentsOuverts FDocuments;
};

// The program is looked up for each application made, so a missing suite shows at creation rather
// than at the first print.
QString ProgrammeRequis(const char* Application)
{
    const QString Programme = Win::ProgrammeTableur();
    if (Programme.isEmpty())
        throw EOleSysError(QStringLiteral("Impossible de créer \"%1\" : aucune suite bureautique n'est installée "
                                          "sur ce poste (LibreOffice, programme \"soffice\", introuvable).")
                               .arg(QLatin1String(Application)));
    return Programme;
}

}  // namespace

namespace Win {

std::unique_ptr<TExcelApplication> CreerExcelApplication()
{
    return std::make_unique<TClasseurLibreOffice>(ProgrammeRequis("Excel.Application"));
}

std::unique_ptr<TWordApplication> CreerWordApplication()
{
    return std::make_unique<TDocumentLibreOffice>(ProgrammeRequis("Word.Application"));
}

}  // namespace Win
