// Spreadsheet and word-processing applications of the tests' own: every automation call is written
// to a journal, workbooks export as a PDF the test draws, macros and printing can be refused.
// The factories of the engine are put back when the guard goes.
#pragma once
#include "printing/moteur/U_KWEExcel.h"

#include <QPainter>
#include <QPdfWriter>
#include <functional>

namespace fauxbureautique {

// One line per call, in order.
struct Journal {
    QStringList Lignes;
    QString Texte() const { return Lignes.join(QLatin1Char('\n')); }
};


inline void DeuxPagesBilan(QPainter& p, QPdfWriter& w)
{
    p.drawText(QPointF(100, 100), QStringLiteral("Bilan page 1"));
    w.newPage();
    p.drawText(QPointF(100, 100), QStringLiteral("Bilan page 2"));
}

class FauxExcel : public TExcelApplication {
public:
    explicit FauxExcel(Journal& J) : FJournal(J) {}
    std::function<void(QPainter&, QPdfWriter&)> Pages = DeuxPagesBilan;
    bool ExportEchoue = false;
    bool ImpressionEchoue = false;
    bool MacrosRefusees = false;   // as the LibreOffice stand-in: EMacroNonExecutee
    QStringList Classeurs;

    void Connect() override { Ecrire(QStringLiteral("Connect")); }
    void Disconnect() override { Ecrire(QStringLiteral("Disconnect")); }
    void SetDisplayAlerts(bool v) override { Ecrire(QStringLiteral("DisplayAlerts=%1").arg(v)); }
    void SetCaption(const QString& c) override { Ecrire(QStringLiteral("Caption=") + c); }
    void Quit() override { Ecrire(QStringLiteral("Quit")); }
    int AddInsCount() const override { return 0; }
    TExcelAddIn& AddIn(int) override { throw EOleSysError(QStringLiteral("aucun complément")); }
    TExcelAddIn& AjouterAddIn(const QString& Fichier, bool) override
    {
        Ecrire(QStringLiteral("AddIns.Add ") + Fichier);
        throw EMacroNonExecutee(QStringLiteral("complément non chargé : ") + Fichier);
    }
    int WorkbooksCount() const override { return int(Classeurs.size()); }
    int AjouterClasseur() override
    {
        Classeurs << QString();
        return int(Classeurs.size());
    }
    int OuvrirClasseur(const QString& F) override
    {
        Ecrire(QStringLiteral("Open ") + F);
        Classeurs << F;
        return int(Classeurs.size());
    }
    void FermerClasseur(int i, bool Enreg) override
    {
        Ecrire(QStringLiteral("Close %1 %2").arg(i).arg(Enreg ? QStringLiteral("saving") : QStringLiteral("without saving")));
        Classeurs.removeAt(i - 1);
    }
    void ExporterPDF(int i, const QString& Cible) override
    {
        Ecrire(QStringLiteral("Export %1").arg(i));
        if (ExportEchoue)
            throw EOleSysError(QStringLiteral("Export refusé"));
        QPdfWriter w(Cible);
        w.setResolution(96);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF());
        QPainter p(&w);
        Pages(p, w);
    }
    void ImprimerClasseur(int i, int Copies, const QString& Imprimante) override
    {
        Ecrire(QStringLiteral("PrintOut %1 copies=%2 printer=%3").arg(i).arg(Copies).arg(Imprimante));
        if (ImpressionEchoue)
            throw EOleSysError(QStringLiteral("Impression refusée"));
    }
    void ExecuterMacro(const QString& Macro, const QStringList& Arguments) override
    {
        QStringList a;
        for (const QString& x : Arguments)
            a << (x.isNull() ? QStringLiteral("<omis>") : QLatin1Char('[') + x + QLatin1Char(']'));
        Ecrire(QStringLiteral("Run ") + Macro + (a.isEmpty() ? QString() : QLatin1Char(' ') + a.join(QLatin1Char(','))));
        if (MacrosRefusees)
            throw EMacroNonExecutee(QStringLiteral("La macro \"%1\" n'est pas exécutée").arg(Macro));
    }
    int NamesCount() const override { return 0; }
    QString NomName(int) const override { return {}; }
    void RenommerName(int, const QString&) override {}

private:
    void Ecrire(const QString& L) { FJournal.Lignes << L; }
    Journal& FJournal;
};

class FauxWord : public TWordApplication {
public:
    explicit FauxWord(Journal& J) : FJournal(J) {}
    bool ImpressionEchoue = false;
    QStringList Documents;
    int DocumentsCount() const override { return int(Documents.size()); }
    int OuvrirDocument(const QString& F) override
    {
        FJournal.Lignes << QStringLiteral("Documents.Open ") + F;
        Documents << F;
        return int(Documents.size());
    }
    void SetActivePrinter(const QString& I) override { FJournal.Lignes << QStringLiteral("ActivePrinter=") + I; }
    void ImprimerDocument(int i) override
    {
        FJournal.Lignes << QStringLiteral("PrintOut %1").arg(i);
        if (ImpressionEchoue)
            throw EOleSysError(QStringLiteral("Impression refusée"));
    }
    void FermerDocument(int i) override
    {
        FJournal.Lignes << QStringLiteral("Close %1").arg(i);
        Documents.removeAt(i - 1);
    }
    void Quit() override { FJournal.Lignes << QStringLiteral("Quit"); }

private:
    Journal& FJournal;
};

// Puts the engine's application factories back when it goes.
class GardeFabriques {
public:
    GardeFabriques() : FExcel(KWEExcel::FabriqueExcel), FWord(KWEExcel::FabriqueWord) {}
    ~GardeFabriques()
    {
        KWEExcel::FabriqueExcel = FExcel;
        KWEExcel::FabriqueWord = FWord;
    }
    GardeFabriques(const GardeFabriques&) = delete;
    GardeFabriques& operator=(const GardeFabriques&) = delete;

private:
    KWEExcel::TFabriqueExcel FExcel;
    KWEExcel::TFabriqueWord FWord;
};

}  // namespace fauxbureautique
