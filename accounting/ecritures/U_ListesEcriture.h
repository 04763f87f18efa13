// The due dates and the analytic lines of one entry line as the builder writing to the dossier
// base keeps them: each change goes at once to the dossier base (and, for a published dossier, to
// its online copy), and a list is shared by the copies of its line. The two caches read all due
// dates or all analytic lines of an entry in one query while the entry loads.
// Main thread only (they read the accounting data module's tables).
#pragma once
#include "accounting/ecritures/U_IGenererEcriture.h"

#include <memory>
#include <vector>

class TKWEMemTable;

// The base of the per-line lists: an ordered list of records it owns.
template <class TEnreg>
class TListeDansLigneEcr {
public:
    virtual ~TListeDansLigneEcr() = default;
    // Releases the record at Index; no database change.
    virtual void SupprimerEnregCache(int Index) { FElements.erase(FElements.begin() + Index); }
    void ToutSupprimerCache()
    {
        for (int i = int(FElements.size()) - 1; i >= 0; --i)
            SupprimerEnregCache(i);
    }
    // Removes one record and its stored row.
    virtual void Supprimer(int Num) = 0;
    void ToutSupprimerLignes()
    {
        for (int i = int(FElements.size()) - 1; i >= 0; --i)
            Supprimer(i);
        ToutSupprimerCache();
    }

protected:
    TEnreg& Element(int Idx);
    const TEnreg& Element(int Idx) const;
    std::vector<TEnreg> FElements;
    int FLeCode = 0;
    bool FExportIN = false;
};

// All due dates, or all analytic lines, of one entry's lines, indexed by line code ("LeCodeKey").
class TCacheEcriture {
public:
    virtual ~TCacheEcriture();
    TKWEMemTable& Table() const { return *FTable; }

protected:
    TCacheEcriture(int EcrCode, const char* Requete);

private:
    std::unique_ptr<TKWEMemTable> FTable;
};

class TCacheEcheanceEcriture : public TCacheEcriture {
public:
    explicit TCacheEcheanceEcriture(int EcrCode);
};

class TCacheAnalytiqueEcriture : public TCacheEcriture {
public:
    explicit TCacheAnalytiqueEcriture(int EcrCode);
};

class TListeEcheances : public TListeDansLigneEcr<TEcheance>, public IListeEcheances {
public:
    void Clear() override { FElements.clear(); }
    void SetCount(int Value) override { FElements.resize(size_t(std::max(0, Value))); }
    int Count() const override { return int(FElements.size()); }
    void SetLeCode(int Value) override { FLeCode = Value; }
    int LeCode() const override { return FLeCode; }
    void SetExportIN(bool Value) override { FExportIN = Value; }
    bool ExportIN() const override { return FExportIN; }
    void SetEcheances(int Idx, const TEcheance& Value) override { Element(Idx) = Value; }
    TEcheance Echeances(int Idx) const override { return Element(Idx); }
    void AjouterEnregCache(const TEcheance& Echeance) override { FElements.push_back(Echeance); }
    // Export mode accepts one due date (code -3) and stores nothing; ModeRapide stores without
    // reading the code back (-1). EchCode is not used by this list.
    void Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier, int EchBqeTiers,
                 QChar EchRegl, bool ModeRapide, int EchCode) override;
    void Modifier(int Idx, const TEcheance& Echeance) override;
    void Supprimer(int Num) override;
    void ChargerEcheances(int LgnEcr, TCacheEcriture* Cache) override;
    void ToutSupprimer() override { ToutSupprimerLignes(); }
};

class TListeAnalytique : public TListeDansLigneEcr<TAnalytique>, public IListeAnalytique {
public:
    void Clear() override { FElements.clear(); }
    void SetCount(int Value) override { FElements.resize(size_t(std::max(0, Value))); }
    int Count() const override { return int(FElements.size()); }
    void SetLeCode(int Value) override { FLeCode = Value; }
    int LeCode() const override { return FLeCode; }
    void SetExportIN(bool Value) override { FExportIN = Value; }
    bool ExportIN() const override { return FExportIN; }
    void SetAnalytique(int Idx, const TAnalytique& Value) override { Element(Idx) = Value; }
    TAnalytique Analytique(int Idx) const override { return Element(Idx); }
    void AjouterEnregCache(const TAnalytique& Analytique) override { FElements.push_back(Analytique); }
    // Exactly one of the two amounts must be set.
    void Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3, Currency AnaDebOrg,
                 Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv, bool ModeRapide, Currency AnaQte,
                 Currency AnaQte2) override;
    void Modifier(int Idx, const TAnalytique& Analytique) override;
    void Supprimer(int Num) override;
    void ChargerAnalytique(int LgnEcr, TCacheEcriture* Cache) override;
    void ToutSupprimer() override { ToutSupprimerLignes(); }
};
