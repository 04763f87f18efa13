/*
 * Stores debit, credit and budget amounts per key by hanging a heap block on each entry of a
 * sorted string list. FDyn, fixed by the constructor, decides the type of the blocks, and each
 * cast from Objects relies on it, so the accessors test it before they cast. Lire and LireSolde
 * read through LirePeriode; Ecrire copies the block, changes one amount and stores the copy back.
 */
#include "common/U_TableMemBalArc.h"

#include "core/U_EGestion.h"

namespace {

class TBlocPerDC : public TObject {
public:
    TPerDC Valeurs{};
};

class TBlocPerDCDyn : public TObject {
public:
    TPerDCDyn Valeurs;
};

const QString KMessageMelange =
    QStringLiteral("Impossible de mélanger les types TPerDC et TPerDCDyn au sein d'une même instance.");

// The sign is tested before the cast, since -1 as size_t would be a huge value. With five periods,
// 0 to 4 pass and 5 throws; an empty block refuses every period.
void VerifierPeriode(int P, size_t Longueur)
{
    if (P < 0 || size_t(P) >= Longueur)
        throw ERangeError(QStringLiteral("Range check error"));
}

}   // namespace

TTableMemBalArc::TTableMemBalArc() : TStringList(true)
{
    SetSorted(true);
}

TTableMemBalArc::TTableMemBalArc(int LongueurPeriodesDynamiques)
    : TStringList(true), FDyn(true), FLongueurPeriodeSiDyn(LongueurPeriodesDynamiques < 0 ? 0 : LongueurPeriodesDynamiques)
{
    SetSorted(true);
}

TTableMemBalArc::~TTableMemBalArc() { ToutSupprimer(); }

int TTableMemBalArc::Ajouter(const QString& S)
{
    int i = 0;
    // The search comes before the allocation, so no block is built for a key already present.
    // Under dupAccept it is skipped and the same key may get several entries.
    if (Duplicates() != dupAccept && Find(S, i))
        return i;
    if (FDyn) {
        auto bloc = new TBlocPerDCDyn;
        bloc->Valeurs.assign(size_t(FLongueurPeriodeSiDyn), TDebitCredit{});
        return AddObject(S, bloc);
    }
    return AddObject(S, new TBlocPerDC);
}

void TTableMemBalArc::Supprimer(int Index) { Delete(Index); }

void TTableMemBalArc::ToutSupprimer()
{
    while (Count() > 0)
        Delete(0);
}

TPerDC TTableMemBalArc::LPerDC(int Idx) const
{
    if (FDyn)
        throw EGestion(QStringLiteral(
            "Cette instance doit utiliser des périodes dynamiques. Utiliser la méthode PerDCDyn."));
    return static_cast<TBlocPerDC*>(Objects(Idx))->Valeurs;
}

void TTableMemBalArc::EPerDC(int Idx, const TPerDC& Value)
{
    if (FDyn)
        throw EGestion(KMessageMelange);
    static_cast<TBlocPerDC*>(Objects(Idx))->Valeurs = Value;
}

// Returns the stored vector itself, so a change made through the reference needs no EPerDCDyn; the
// reference dies with its entry.
TPerDCDyn& TTableMemBalArc::LPerDCDyn(int Idx)
{
    if (!FDyn)
        throw EGestion(QStringLiteral(
            "Cette instance doit utiliser des périodes standards. Utiliser la méthode PerDC."));
    return static_cast<TBlocPerDCDyn*>(Objects(Idx))->Valeurs;
}

void TTableMemBalArc::EPerDCDyn(int Idx, const TPerDCDyn& Value)
{
    if (!FDyn)
        throw EGestion(KMessageMelange);
    static_cast<TBlocPerDCDyn*>(Objects(Idx))->Valeurs = Value;
}

TDebitCredit TTableMemBalArc::LirePeriode(int Num, int P) const
{
    if (FDyn) {
        const TPerDCDyn& bloc = static_cast<TBlocPerDCDyn*>(Objects(Num))->Valeurs;
        // The bound is the block's own size, since EPerDCDyn may have stored a vector of another
        // length.
        VerifierPeriode(P, bloc.size());
        return bloc[size_t(P)];
    }
    const TPerDC bloc = LPerDC(Num);
    VerifierPeriode(P, bloc.size());
    return bloc[size_t(P)];
}

Currency TTableMemBalArc::Lire(int Num, int P, TChoixDebitCredit DC) const
{
    const TDebitCredit dc = LirePeriode(Num, P);
    switch (DC) {
    case cdcDebit: return dc.Debit;
    case cdcCredit: return dc.Credit;
    case cdcBudget: return dc.Budget;
    }
    return Currency();
}

Currency TTableMemBalArc::LireSolde(int Num, int P) const
{
    const TDebitCredit dc = LirePeriode(Num, P);
    return dc.Debit - dc.Credit;
}

void TTableMemBalArc::Ecrire(int Num, int P, Currency Valeur, TChoixDebitCredit DC)
{
    auto changer = [&](TDebitCredit& dc) {
        switch (DC) {
        case cdcDebit: dc.Debit = Valeur; break;
        case cdcCredit: dc.Credit = Valeur; break;
        case cdcBudget: dc.Budget = Valeur; break;
        }
    };
    if (FDyn) {
        TPerDCDyn bloc = LPerDCDyn(Num);
        // The check precedes the store, so a refused period leaves the entry unchanged.
        VerifierPeriode(P, bloc.size());
        changer(bloc[size_t(P)]);
        EPerDCDyn(Num, bloc);
        return;
    }
    TPerDC bloc = LPerDC(Num);
    VerifierPeriode(P, bloc.size());
    changer(bloc[size_t(P)]);
    EPerDC(Num, bloc);
}
