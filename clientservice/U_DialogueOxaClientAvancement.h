// The progress dialogue of the client service: sends a dossier's families of progress codes,
// codes and values per period (with the follow-up entries of EDI filings) to the progress service
// through the KWEAvancement proxy, and keeps one line per failed sending so that a long feed goes
// on and reports at the end. TAvancementOxaClient connects with the run's credentials. Also the
// period texts, the follow-up level and whether the feed applies to the open dossier.
#pragma once
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "platform/rtl/Currency.h"

namespace oxa {

class TAvancementOxaClientBase : public TDialogueService<::TDialogueOxaClient, KWEAvancement> {
public:
    static QString NomClasse() { return QStringLiteral("TAvancementOxaClient"); }
    // The answer of the integer operations when the remote call raised.
    static constexpr int KResultatEchec = 3;

    TAvancementOxaClientBase() = default;
    ~TAvancementOxaClientBase() override;
    // Does nothing: the progress service keeps no trace file of ours.
    bool AffecterFichierTraces(const QString&, bool) override { return true; }

    // One line per failed sending call, in the order of the failures; never cleared.
    const QStringList& ListErreur() const { return FListErreur; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool DefinirCodeDossier(const QString& CodeDossier);
    bool AjouterFamille(const QString& Code, const QString& Libelle, int Type_, int SousType);
    bool AjouterCode(const QString& CodeFamille, const QString& CodeProd, const QString& Libelle,
                     const QString& Description, bool NicObligatoire, bool JournalObligatoire);
    // Sends the amount when it is not zero, else the count; with InfentEnvoi, the two follow-up
    // entries (acknowledgement of the filing, then of the recipient). A failure answers 3.
    int AjouterValeur(const QString& CodeProd, const QString& AAAAMM, const QString& Nic, const QString& Journal,
                      int NbRealise, const QString& DatePrevue, const QString& DateRealisation, const QString& InfentEnvoi,
                      int EtatEnvoiACS, int EtatEnvoiARS, const QString& DestinataireEnvoi, Currency Montant);
    bool SupprimerValeur(const QString& CodeProd);
    int SupprimerCode(const QString& CodeFamille, const QString& CodeProd);
    int SupprimerCodeFamille(const QString& CodeFamille);
    int SupprimerValeurs(const QString& CodeFamille, const QString& CodeProd, const QString& Debut, const QString& Fin);
    int ModifierACS(const QString& NumInfent, const QString& Destinataire, int EtatACS, const QString& Information);
    int ModifierARS(const QString& NumInfent, const QString& Destinataire, int EtatARS, const QString& Information);
    // Makes what was sent effective.
    bool Applique();

private:
    QStringList FListErreur;
};

class TAvancementOxaClient : public TAvancementOxaClientBase {
public:
    using TAvancementOxaClientBase::Connecter;
    bool Connecter();
};

}   // namespace oxa

// The year in decimal, then the month and the day on two digits ("20240307").
QString FormaterAAAAMMJJ(int Annee, int Mois, int Jour);
QString FormaterAAAAMM(int Annee, int Mois);
// "A" 1, "P" 2, "T" 3, anything else 0 (exact comparison).
int ConvertirNiveauSuivi(const QString& Niveau);
// Whether the progress feed applies to the open dossier: a firm working with the client service,
// a dossier open with an address code, and PAR_AVANCEMENT of the parameters (DB_C_PAIE for the
// payroll programs, DB_C_COMPTA otherwise). Database errors reach the caller.
bool AvancementActif();
