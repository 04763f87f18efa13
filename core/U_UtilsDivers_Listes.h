// Everyday lists of the framework: integers, amounts, a key=value list and a string list that
// joins its lines (whole list, or page by page for SQL IN lists of bounded length).
#pragma once
#include "core/U_KWEType.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

// A list of 32-bit integers (Ajouter, Copier, Trouver, ToutSupprimer, EnChaine, LElements and
// EElements for the indexed elements).
using TListeEntier = KWEListeEntier;

// A list of amounts; each amount is a cell owned by the list. An index outside the list raises
// EListError, as the runtime's list does.
class TListeMontants : public TObject {
public:
    TListeMontants() = default;
    ~TListeMontants() override;
    TListeMontants(const TListeMontants&) = delete;
    TListeMontants& operator=(const TListeMontants&) = delete;

    int Count() const { return int(FMontants.size()); }
    void Ajouter(Currency C);
    // Inserts at I (0 to Count).
    void Inserer(int I, Currency C);
    void Supprimer(int I);
    void ToutSupprimer();
    // Empties Dest, then appends a copy of every amount in order.
    void Copier(TListeMontants& Dest) const;
    Currency LMontants(int Index) const;
    void EMontants(int Index, Currency C);

private:
    void VerifierIndex(int Index, int Maximum) const;
    std::vector<Currency> FMontants;
};

// Lines "key=value"; a key appears once. Values are texts, or amounts written with the format
// settings (CurrToStr).
class TCleValeur : public TStringList {
public:
    // Removes the line of Cle when there is one, then appends "Cle=Valeur" (a changed key thus
    // moves to the end).
    void Ajouter(const QString& Cle, const QString& Valeur);
    void Ajouter(const QString& Cle, Currency Valeur);
    void Modifier(const QString& Cle, const QString& Valeur) { Ajouter(Cle, Valeur); }
    void Modifier(const QString& Cle, Currency Valeur) { Ajouter(Cle, Valeur); }
    void Supprimer(const QString& Cle);
    void SupprimerTout() { Clear(); }
    // Empty when the key is absent.
    QString ValeurCle(const QString& Cle) const;
    // The value as an amount when it is numeric (EstVideOuNumerique); 0 otherwise, and 0 for an
    // absent key or an empty value. Never raises.
    Currency ValeurCleCurrency(const QString& Cle) const;
    bool CleExiste(const QString& Cle) const;
};

class TStringListJoignable;

// Turns one line into its joined form.
using TFonctionFormatage = std::function<QString(const QString& Fmt)>;
// Called once per page of PagesParcourir; NoPage counts from 1.
using TProcParcoursPage = std::function<void(TStringListJoignable& ListeParcourue, int NoPage,
                                             int TotPages, const QString& Fmt)>;

// A string list that joins its lines with a separator. Outside PagesParcourir the joins cover
// the whole list; during the walk they cover the current page only.
class TStringListJoignable : public TStringList {
public:
    TStringListJoignable() = default;
    TStringListJoignable(std::initializer_list<QString> Chaines);
    explicit TStringListJoignable(const QStringList& Chaines);
    // Chaine cut into lines at every occurrence of Sep.
    TStringListJoignable(const QString& Chaine, const QString& Sep);

    QString Joindre(const QString& Sep) const;
    // Each line formatted with Fmt (Format, the line as its single argument) when Fmt is not
    // empty.
    QString Joindre(const QString& Fmt, const QString& Sep) const;
    QString Joindre(const TFonctionFormatage& FonctionFormatage, const QString& Sep) const;
    // Lines joined with ","; with Chaines each line is first written as a double-quoted literal
    // (AjouterGuillemets).
    QString JoindrePourInSQL(bool Chaines) const;
    // Walks the list by pages of NbMaxElementsParPage lines, calling ProcParcoursPage once per
    // page; nothing happens for a size of 0 or less, or an empty list.
    void PagesParcourir(const TProcParcoursPage& ProcParcoursPage, const QString& FmtVersProc,
                        int NbMaxElementsParPage);

    int IndexDebut() const { return FIndexDebut; }
    int IndexFin() const { return FIndexFin; }

private:
    QString JoindreAvec(const std::function<QString(const QString&)>& Forme,
                        const QString& Sep) const;

    int FIndexDebut = 0;
    int FIndexFin = 0;
    bool FParcoursEnCours = false;
};

// Field kinds of the report controls; the ordinal is stored in layouts, so the order is fixed.
enum TTypeChamp {
    tcAlphaNum,
    tcNumerique,
    tcMonnetaire,
    tcPourcentage,
    tcMonnetaireSansZeroEtCts,
    tcMonnetaireSansZero,
    tc4Decimales,
    tcMonnetaireSansCts,
    tcMonnetaireCpt,
    tcMonnetaireSansZeroEtCtsCpt,
    tcMonnetaireSansZeroCpt,
    tcMonnetaireSansCtsCpt,
    tcPersonnalise,
    tcDate1,
    tcDate2,
    tc4DecimalesSansZeros,
    tc3DecimalesSansZeros,
    tc5Decimales
};
