// The statement engine: the values of a list of grouping codes in the columns N to N-4 (and, on
// request, the budget columns B+2 to B-2) over the period balance of the open dossier, with the
// extra-accounting values typed by users replacing computed cells, written for reports to a
// table of "DB_TEMP" (run with windows) or to a memory table (run without windows).
// Values reach the statements as bound parameters; the result table's name must be an identifier.
// A grouping code reached again while it is being computed raises EGestion "Formule incorrecte".
#pragma once
#include "accounting/etats/U_GenPlaq.h"

#include <QHash>
#include <memory>
#include <vector>

class TAttente;
class TFeuilleProgression;
class TKWEMemTable;

class TGenerationES : public TGeneration {
public:
    TGenerationES();
    ~TGenerationES() override;

    Currency CalcFonction(const QString& FctCode) override;
    Currency CalcFourchette(int Periode, const QString& De, const QString& A, bool Negatif, int TypeSolde) override;
    Currency CalcRegroupement(int Colonne, const QString& RegCode) override;
    void PreparerExecution() override;
    void TrtExecuter() override;

    TCreationTableBalArc* CreationTableBalArc() const override { return FCreationTableBalArc.get(); }

    // The windowless part of a run alone: every code of ListeRegroup, then the memory table.
    void ExecuterSansProgression();
    // Sets one cached cell named as in ListeRubStat ("N;CODE", "N-2;CODE").
    void MAJRegroupCalc(const QString& RubCode, Currency Valeur, bool Statistique);
    // Adds Code to ListeRubStat; false when it was there.
    bool AjouterListeRubStat(const QString& Code);

    bool Annuler() const { return FAnnuler; }
    TStringList& ListeRubStat() { return FListeRubStat; }
    // Filled by a run without windows; owned by the engine until its next run or its end.
    TKWEMemTable* KbmMemTableTemp() const { return FKbmMemTableTemp.get(); }
    TAttente& Attente() { return *FAttente; }
    TFeuilleProgression& Progression() { return *FProgression; }

    bool CalculBalance = true;
    bool Budgetaire = false;
    bool SansProgression = false;

private:
    struct TLigneExtra {
        QString Libelle;
        std::array<bool, 11> Renseigne{};
        std::array<Currency, 11> Valeurs{};
    };
    void ChargerExtraComptable();
    const TLigneExtra* LigneExtra(const QString& Stat, int Mois);
    // The month of the period end when it is not the month of its year's end, else 0.
    static int MoisSituation(const TPeriode& P);
    bool ConversionAutorisee(const QString& Stat);
    Currency ValeurColonne(const QString& Formule, int Colonne);
    void CalculerBudget();
    // The values of one row of the results: formula, statistic code, text.
    void PreparerLigne(const QString& Code, QString& Formule, QString& Stat, QString& Texte);
    // The result table in one transaction of "DB_TEMP": a row that fails leaves the table empty and
    // every failing row's "message [code]" goes to ListeErreurs.
    void EcrireTableResultat();
    void EcrireTableMemoire();

    std::unique_ptr<TCreationTableBalArc> FCreationTableBalArc;
    std::unique_ptr<TAttente> FAttente;
    std::unique_ptr<TFeuilleProgression> FProgression;
    std::unique_ptr<TKWEMemTable> FKbmMemTableTemp;
    TStringList FListeRubStat;
    bool FAnnuler = false;
    bool FExtraCharge = false;
    QHash<QString, TLigneExtra> FExtra;   // key: code + "\n" + month
    QHash<QString, bool> FConversion;
    TClesFourchettes FClesFourchettes;   // of the balance, while its number of keys holds
    bool FClesPretes = false;
};
