// The payroll variables writer: one element of one variable (rubrique) for an establishment or an
// employee activity of the open dossier, from a pay period on, storing only what differs from the
// level above (the establishment's fund for an establishment, the establishment for an activity)
// and refusing a period the establishment has validated. A writer lives for one batch of writes:
// it caches funds, agreements and the values of the level above. Main thread only.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class TKWETable;

// The values of the level above; an amount without value is empty (NULL in the base).
struct TRecordVar {
    QString LibVar;
    std::array<std::optional<Currency>, 6> Montants;   // BaseSal, TxSal, MtSal, BasePat, TxPat, MtPat
    std::array<std::optional<Currency>, 4> Elements;   // Elt7 ... Elt10
    QString MemoVar;
    std::array<QString, 6> Grilles;                    // GriBaseSal ... GriMtPat
    QString ListeBaseSal, ListeTxSal, CodePopulation, CodeOption, TypeBase;
    bool FixeTemp = false, TCPP = false, CRDS = false, ForfSoc = false, ForfSoc16 = false, RegleMaintien = false,
         RegleDixieme = false;
    TDateTime DateRatDeb = 0, DateRatFin = 0, DateVersOrigine = 0;
    int BaseCotis = 0, NbrJoursPss = 0;
};

class TGestionVariable {
public:
    // Opens ETABLISSEMENT of DB_D_PAIE, makes the rubrique cache when absent and drops its period
    // data (reloaded on demand).
    TGestionVariable();
    ~TGestionVariable();
    TGestionVariable(const TGestionVariable&) = delete;
    TGestionVariable& operator=(const TGestionVariable&) = delete;

    bool SaisieRapide() const { return FSaisieRapide; }
    void SetSaisieRapide(bool Valeur) { FSaisieRapide = Valeur; }

    // Writes element Element of variable RubCode for activity ActCode of establishment EtabCode
    // (ActCode 0: the establishment itself) from Periode on (Nature "T": that period only).
    // GrilleEntree: a grid code, or "@ORIGINE" to keep the stored grid; ValeurEntree in the user's
    // number format (a text for elements 0, 11, 12, 13); ListeEntree: a list of rubriques
    // (elements 1 and 2). Codes, values and the period are bound; the delete and the inserts run
    // in one block. False without writing for a validated period with IgnorerErreur.
    bool MAJVariable(int ActCode, int RubCode, int Periode, int Element, const QString& EtabCode, const QString& Nature,
                     const QString& GrilleEntree, const QString& ValeurEntree, bool IgnorerErreur, QChar Origine,
                     const QString& ListeEntree);

    // The values of the level above, as computed for the last write (for the tests).
    const TRecordVar& RecordVarSup() const { return FRecordVarSup; }

private:
    void ChargerVariableSuperieure(const QString& EtabCode, int RubCode, int ActCode, int Periode);

    TRecordVar FRecordVarSup;
    QHash<QString, TRecordVar> FListeVarSup;
    QHash<QString, QString> FListeActEtab;
    bool FSaisieRapide = false;
    std::unique_ptr<TKWETable> FTableETAB;
};
