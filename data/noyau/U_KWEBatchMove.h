// Batch copy between two datasets of the data layer: every row of the source appended to the
// destination, rows of the same key updated (and the others appended or ignored), the destination
// table emptied, or created from the source and filled. Values go field by field through text,
// with optional mappings; a value that cannot be copied is listed in Erreurs and the copy goes on.
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TField;
class TKWEDataSet;

enum TKWEBatchMode : int { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };

// The waiting window a copy runs under when BarreProgression is set: it shows "Traitement des
// données ..." with a progress bar and runs the processing. The forms register it; without one
// the copy runs directly.
class IAttenteBatch {
public:
    virtual ~IAttenteBatch() = default;
    virtual void SetValeurMax(int Valeur) = 0;
    virtual void SetPosition(int Valeur) = 0;
    virtual int Position() const = 0;
    virtual void Executer(const std::function<void()>& Traitement) = 0;
};

class TKWEBatchMove : public TObject {
public:
    TKWEBatchMove();
    ~TKWEBatchMove() override;
    TKWEBatchMove(const TKWEBatchMove&) = delete;
    TKWEBatchMove& operator=(const TKWEBatchMove&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& Nom) { FName = Nom; }
    TKWEDataSet* Source() const { return FSource; }
    TKWEDataSet* Destination() const { return FDestination; }
    // The batch is told when either dataset is freed, and forgets it.
    void SetSource(TKWEDataSet* Valeur);
    void SetDestination(TKWEDataSet* Valeur);
    TKWEBatchMode Mode = batAppend;
    // "destination field=source field" lines.
    TStringList Mappings;
    bool BarreProgression = false;
    // Not emptied by Execute: errors of several runs add up.
    TStringList Erreurs;
    int NbProbleme = 0;

    void Execute();

    // Mapping lookups (case ignored, lines holding "="); an empty name when none matches.
    QString DestinationDe(const QString& NomSource) const;
    QString SourceDe(const QString& NomDestination) const;

    using TFabriqueAttente = std::function<std::unique_ptr<IAttenteBatch>(const QString& Texte)>;
    static void DefinirFabriqueAttente(TFabriqueAttente Fabrique);

protected:
    virtual void AffecterValeur(TField* ChampSource, const QString& NomChampDest, const QString& Texte);
    virtual bool RechercherDestination(const QStringList& ChampsCleSource);

private:
    // A source field copied by an append, with its destination resolved once per copy and the
    // way its value goes over.
    struct TChampCopie {
        TField* Source = nullptr;
        TField* Destination = nullptr;
        int Genre = 0;   // see TGenreCopie in the source
        bool Rogner = false;   // a text loses its trailing spaces, as the engine writes it
    };
    void PreparerCopie();
    void CopierChamp(const TChampCopie& Champ);
    // The append of rows straight into the destination table's memory and base, where nothing
    // watches the table's rows (no handler, master or filter, no counter) and every
    // value goes over typed: each row stored and written as its post would store and write it.
    bool CopieDirectePossible(bool AutoInc);
    void AjouterDirectement();
    void ConvertirDirectement(const TChampCopie& Champ, TFieldValue& Valeur);
    void AffecterTexte(TField* ChampSource, TField* Dest, const QString& Texte);
    void VerifierMappages();
    void VerifierIndexPrimaire();
    void Traiter(const std::function<void()>& Copie);
    void Progresser();
    void CalculerMappage();
    void AjouterTout();
    void AjouterEnreg();
    void MettreAJour();
    void MettreAJourEnreg(const QStringList& ChampsCleDest);
    void Copier();
    void Avertir(const QString& Message) const;

    QString FName;
    TKWEDataSet* FSource = nullptr;
    TKWEDataSet* FDestination = nullptr;
    int FNotifSource = -1;
    int FNotifDestination = -1;
    std::vector<bool> MappageChampExiste;
    bool MappageActif = false;
    std::vector<TChampCopie> FChampsCopies;
    IAttenteBatch* FAttente = nullptr;
};
