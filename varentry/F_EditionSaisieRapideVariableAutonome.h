// The printout of the entry ("Etat préparatoire"): for every activity its identity, its amounts
// eight columns to a line and its labels below, on A4 landscape. A print table is built from the
// work table inside the waiting window, then the report is shown in the generic preview.
#pragma once
#include "forms/U_Test.h"
#include "varentry/U_FichierTravail.h"

#include <QStringList>
#include <memory>
#include <vector>

class TAttente;
class TFormPrevisuGen;
class TKWEMemTable;
class TRapport;

class TFormEditionSaisieRapideVariableAutonome : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormEditionSaisieRapideVariableAutonome(QWidget* parent = nullptr);
    ~TFormEditionSaisieRapideVariableAutonome() override;

    // Set by the quick-entry window before each print.
    QString CodeEtab;                                        // the work file's path
    TKWEMemTable* kbmMemTableDEP = nullptr;                  // the work table
    const std::vector<TColonneVariable>* Colonnes = nullptr; // the variable columns, grid order
    QStringList ListeCol;                                    // titles of the printed amount columns
    QStringList ListeChp;                                    // their field names

    // Builds the print table in the waiting window, then shows the report's preview.
    void PreparerEtAfficher();
    // Builds the print table kbmMemTableES from the work table.
    void ConstruireTableImpression();

    TKWEMemTable& kbmMemTableES() const { return *FTableES; }
    TRapport& QuickRep() const { return *FRapport; }
    TFormPrevisuGen* Previsualisation() const { return FPrevisu.get(); }

private:
    void ConstruireRapport();

    std::unique_ptr<TKWEMemTable> FTableES;
    std::unique_ptr<TRapport> FRapport;
    TAttente* AttenteChargImpresSaisie = nullptr;
    std::unique_ptr<TFormPrevisuGen> FPrevisu;
    int NumLigPcd = 0;
};
