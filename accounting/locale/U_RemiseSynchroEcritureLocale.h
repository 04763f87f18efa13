// What the memory entry builder hands to the synchroniser that writes its entries into the dossier
// base: the creation arguments (its memory tables and pending lists, taken over by the
// synchroniser), the few operations the builder calls on it, and the factory the synchroniser
// registers at start-up. Main thread only; the synchroniser may run its steps in a thread of its own.
#pragma once
#include "accounting/ecritures/U_EnregistrementsEcriture.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TKWEMemTable;
struct TInfoBalance;

enum TTypeEtatSynchro { ttesTermine = 0, ttesEnCours = 1 };

struct TAvancementSynchro {
    TTypeEtatSynchro Etat = ttesTermine;
    QString Libelle;
    int Avancement = 0;
    int Max = 0;
};

// The creation arguments, in their order. Any table or list may be null (the builder passes no
// history table).
struct TRemiseSynchroEcritureLocale {
    bool Asynchrone = false;
    int EcrCode = 0;   // 0: every entry the builder holds
    bool SynchroniserSelvo = false;
    TKWEMemTable* KbmMemTableEcriture = nullptr;
    TKWEMemTable* KbmMemTableLigneEcriture = nullptr;
    TKWEMemTable* KbmMemTableHistoEcriture = nullptr;
    TKWEMemTable* KbmMemTableHistoLigneEcriture = nullptr;
    TKWEMemTable* KbmMemTableSectionDerev = nullptr;
    std::map<QString, TRequeteSelvo>* DictionnaireCompteSelvo = nullptr;
    std::vector<TEcheance>* ListeEcheances = nullptr;
    std::vector<TAnalytique>* ListeAnalytique = nullptr;
    std::vector<TAnalytique>* ListeHistoAnalytique = nullptr;
    std::vector<TRepartitionTVA>* ListeRepartTVA = nullptr;
    std::vector<TInfoBalance>* ListeBalance = nullptr;
    std::vector<int>* ListeChargePeriodique = nullptr;
    std::vector<int>* ListeVMP = nullptr;
    std::vector<TLigneLettrage>* ListeLettrage = nullptr;
    std::vector<TEcritureSelvo>* ListeEcritureSelvo = nullptr;
    std::vector<TLigneEcritureSelvo>* ListeLigneEcritureSelvo = nullptr;
};

// The synchroniser as the builder sees it; the builder owns it.
class ISynchroniserEcritureLocale {
public:
    virtual ~ISynchroniserEcritureLocale() = default;
    // Starts the run (in a thread of its own when asynchronous).
    virtual void Executer() = 0;
    virtual TAvancementSynchro ObtenirAvancementSynchro() = 0;
    // The real code the run gave a temporary code; the code itself when it has none.
    virtual int ObtenirEcrCodeDistant(int EcrCode) = 0;
    virtual int ObtenirLeCodeDistant(int LeCode) = 0;
    // Waits for the worker thread of an asynchronous run.
    virtual void AttendreFin() = 0;
    // Told by the builder as it is freed, before it waits for the run: what a failing run gives
    // back can no longer be sent, and the run then says so with its failure.
    virtual void GenerateurLibere() {}
};

using TFabriqueSynchroniserEcritureLocale =
    std::function<std::unique_ptr<ISynchroniserEcritureLocale>(const TRemiseSynchroEcritureLocale& Remise)>;
// Registers the synchroniser (an empty function removes it); the previous factory is returned.
TFabriqueSynchroniserEcritureLocale DefinirFabriqueSynchroniserEcritureLocale(TFabriqueSynchroniserEcritureLocale Fabrique);
