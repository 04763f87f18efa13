// The accounting progress run: reads the open dossier's counts, counters, key figures, closing
// dates and received filings, and feeds them with the declaration schedules to the client
// service's progress board through one progress dialogue, under the modal waiting window.
#pragma once
#include "accounting/avancement/U_AvancementCompta_Envois.h"

#include <exception>
#include <memory>

class TAttente;

class TTraitementAvancementCompta {
public:
    TTraitementAvancementCompta();
    ~TTraitementAvancementCompta();
    TTraitementAvancementCompta(const TTraitementAvancementCompta&) = delete;
    TTraitementAvancementCompta& operator=(const TTraitementAvancementCompta&) = delete;

    // Runs Traiter once inside the waiting window; what the run raised is raised again here.
    void Executer();
    TAttente& AttenteAvancement() { return *FAttenteAvancement; }

private:
    void Traiter();
    void Etape(const QString& Trace, const QString& Sujet);
    void ChargerEnvoisEDI();

    void AlimenterInitialisation(oxa::TAvancementOxaClientBase& D);
    void AlimenterEcritures(oxa::TAvancementOxaClientBase& D);
    void AlimenterFactures(oxa::TAvancementOxaClientBase& D);
    void AlimenterTVA(oxa::TAvancementOxaClientBase& D);
    void AlimenterLiasses(oxa::TAvancementOxaClientBase& D);
    void AlimenterTVS(oxa::TAvancementOxaClientBase& D);
    void AlimenterCET(oxa::TAvancementOxaClientBase& D);
    void AlimenterIS(oxa::TAvancementOxaClientBase& D);
    void AlimenterTS(oxa::TAvancementOxaClientBase& D);
    void AlimenterDAS2(oxa::TAvancementOxaClientBase& D);
    void AlimenterTGAP(oxa::TAvancementOxaClientBase& D);
    void AlimenterTVVI(oxa::TAvancementOxaClientBase& D);
    void AlimenterDividendes(oxa::TAvancementOxaClientBase& D);
    void AlimenterCompteurs(oxa::TAvancementOxaClientBase& D);
    void AlimenterEcrituresValidees(oxa::TAvancementOxaClientBase& D);
    void AlimenterReleves(oxa::TAvancementOxaClientBase& D);
    void AlimenterQuestions(oxa::TAvancementOxaClientBase& D);
    void AlimenterChiffresCles(oxa::TAvancementOxaClientBase& D);
    void AlimenterDatesCloture(oxa::TAvancementOxaClientBase& D);

    TExerciceAvancement Exercice() const;

    std::unique_ptr<TAttente> FAttenteAvancement;
    std::unique_ptr<TEnvoisEDI> FEnvois;
    std::exception_ptr FEchec;
};

// The run for the open dossier, unless the program works on a replica of the commons. Raises
// what the run raises.
void AlimenterTableauAvancement();

// The error-list window of the anomalies collected by the dialogue (shown modally).
void AfficherAnomaliesAvancement(const QStringList& Liste);

// Registers the run behind the progress board fed by the dossier closing, when the progress
// feed applies to the open dossier (and removes it).
void InitialiserAvancementCompta();
void TerminerAvancementCompta();
