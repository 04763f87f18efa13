// The printout of the entry ("Etat préparatoire"): for every activity its identity, its amounts
// eight columns to a line and its labels below, on A4 landscape. A print table is built from the
// work table inside the waiting window, then the window's report is shown in its preview.
#pragma once
#include "forms/U_FicheBDD.h"
#include "varentry/U_FichierTravail.h"

#include <QStringList>
#include <memory>
#include <vector>

class TAttente;
class TKWEMemTable;

class TFormEditionSaisieRapideVariableAutonome : public TFicheBDD {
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

    // Builds the print table in the waiting window, then shows the report's preview (a window of
    // its own, returned; it frees itself when closed).
    QWidget* PreparerEtAfficher();
    // Builds the print table kbmMemTableES from the work table.
    void ConstruireTableImpression();

    TKWEMemTable& kbmMemTableES() const { return *FTableES; }

private:
    void ConstruireRapport();
    // Places the amount columns for the print table just built: the NbColonnes in use widen
    // to what their numbers need in the usual size, as far as the page's width allows.
    void AjusterLargeurColonnes(int NbColonnes);

    std::unique_ptr<TKWEMemTable> FTableES;
    TAttente* AttenteChargImpresSaisie = nullptr;
    int NumLigPcd = 0;
};
