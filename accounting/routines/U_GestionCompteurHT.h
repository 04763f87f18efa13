// The net-of-VAT accounts of one gross account (a client or supplier account): the in-memory list
// that counts, during a run, how often each net account was used with it. TGestionCompteurHT
// holds the list and the counting; TGestionCompteurHTJet (U_GestionCompteurHTJet.h) reads and
// writes it in the dossier table AUTRE_COMPTE_HT. Main thread; a counter belongs to the operation
// that created it.
#pragma once
#include "platform/db/KWEMemTable.h"

#include <QString>
#include <memory>

class TGestionCompteurHT {
public:
    TGestionCompteurHT();
    virtual ~TGestionCompteurHT();
    TGestionCompteurHT(const TGestionCompteurHT&) = delete;
    TGestionCompteurHT& operator=(const TGestionCompteurHT&) = delete;

    // The gross account loaded (empty when none).
    const QString& CptCode() const { return FCptCode; }
    // True for the frequency order (automatic mode), false for the manual order.
    bool CptHtAuto() const { return FCptHtAuto; }
    void SetCptHtAuto(bool Value) { FCptHtAuto = Value; }
    // The net account of the current row while the counter is active, else empty.
    QString AchCptCode() const;

    // CptCode becomes the trimmed account; the list is emptied and opened.
    virtual void Charger(const QString& CompteTTC);
    // Writes the run's counts; false when the save failed (the failure is logged).
    virtual bool Enregistrer() = 0;

    // One use more (or less with Decrementer) of a net account. An account first seen in this
    // run is added with frequency 0, order 999999 and count 1; decrementing an unlisted account
    // does nothing. The current row is kept.
    void Incrementer(const QString& CompteHT, bool Decrementer = false);
    void Decrementer(const QString& CompteHT) { Incrementer(CompteHT, true); }
    // CptCode empty and the list closed.
    void Raz();
    bool Actif() const;
    // Walk in the current order; in the frequency order AllerAuSuivant skips the rows whose
    // stored frequency is 0. First and AllerAuSuivant do nothing when not active.
    void First();
    void AllerAuSuivant();
    bool Eof() const;

    // The in-memory list: CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE, COMPTEUR, INITIAL;
    // indexes "PrimaryKey", "CptFreqCptKeyDesc" and "CptOrdreCptKey".
    TKWEMemTable& KbmMemTableAutreCompteHT() { return *FKbmMemTableAutreCompteHT; }

    static inline const QString KIndexPrimaire = QStringLiteral("PrimaryKey");
    static inline const QString KIndexFrequence = QStringLiteral("CptFreqCptKeyDesc");
    static inline const QString KIndexOrdre = QStringLiteral("CptOrdreCptKey");
    // The order of a net account first seen in a run.
    static constexpr int KOrdreNouveau = 999999;

protected:
    // Appends a row for the loaded gross account.
    void AjouterLigne(const QString& AchCptCode, int Frequence, int Ordre, int Compteur, bool Initial);

    QString FCptCode;
    bool FCptHtAuto = true;
    std::unique_ptr<TKWEMemTable> FKbmMemTableAutreCompteHT;
};
