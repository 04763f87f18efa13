// Lists of U_UtilsDivers: amounts, key=value lines and the joinable string list.
#include "core/U_UtilsDivers_Listes.h"
#include "core/U_UtilsDivers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

// ---------------------------------------------------------------- TListeMontants

TListeMontants::~TListeMontants() { ToutSupprimer(); }

// Maximum is included in the range. Inserer passes Count(), while access and removal pass Count()
// - 1; for an empty list that is -1, so even index 0 raises.
void TListeMontants::VerifierIndex(int Index, int Maximum) const
{
    if (Index < 0 || Index > Maximum)
        throw EListError(Format(QStringLiteral("Index de liste hors limites (%d)"), {Index}));
}

void TListeMontants::Ajouter(Currency C) { FMontants.push_back(C); }

void TListeMontants::Inserer(int I, Currency C)
{
    // An index equal to Count() is allowed and appends: in a list of 3, position 3 is valid and 4
    // raises.
    VerifierIndex(I, Count());
    FMontants.insert(FMontants.begin() + I, C);
}

void TListeMontants::Supprimer(int I)
{
    VerifierIndex(I, Count() - 1);
    FMontants.erase(FMontants.begin() + I);
}

void TListeMontants::ToutSupprimer() { FMontants.clear(); }

void TListeMontants::Copier(TListeMontants& Dest) const
{
    // Without this test, copying a list onto itself would clear the source before it is read.
    if (&Dest == this)
        return;
    Dest.ToutSupprimer();
    Dest.FMontants = FMontants;
}

Currency TListeMontants::LMontants(int Index) const
{
    VerifierIndex(Index, Count() - 1);
    return FMontants[size_t(Index)];
}

void TListeMontants::EMontants(int Index, Currency C)
{
    VerifierIndex(Index, Count() - 1);
    FMontants[size_t(Index)] = C;
}

// ---------------------------------------------------------------- TCleValeur

void TCleValeur::Ajouter(const QString& Cle, const QString& Valeur)
{
    // Removing first keeps each key on one line. Supprimer deletes only the first line found, so
    // this holds as long as lines enter through Ajouter rather than directly through Add.
    Supprimer(Cle);
    Add(Cle + QLatin1Char('=') + Valeur);
}

// The text uses the format settings in force now; ValeurCleCurrency needs the same decimal
// separator to read the amount back.
void TCleValeur::Ajouter(const QString& Cle, Currency Valeur) { Ajouter(Cle, CurrToStr(Valeur)); }

void TCleValeur::Supprimer(const QString& Cle)
{
    const int i = IndexOfName(Cle);
    if (i >= 0)
        Delete(i);
}

QString TCleValeur::ValeurCle(const QString& Cle) const { return Values(Cle); }

Currency TCleValeur::ValeurCleCurrency(const QString& Cle) const
{
    const QString v = ValeurCle(Cle);
    if (!EstVideOuNumerique(v))
        return Currency(0);
    // The test above lets through an empty value and texts such as "1,2,3" that are no valid
    // number; the default turns these into 0 instead of raising.
    return StrToCurrDef(v, Currency(0));
}

bool TCleValeur::CleExiste(const QString& Cle) const { return IndexOfName(Cle) >= 0; }

// ---------------------------------------------------------------- TStringListJoignable

TStringListJoignable::TStringListJoignable(std::initializer_list<QString> Chaines)
{
    for (const QString& s : Chaines)
        Add(s);
}

TStringListJoignable::TStringListJoignable(const QStringList& Chaines)
{
    for (const QString& s : Chaines)
        Add(s);
}

TStringListJoignable::TStringListJoignable(const QString& Chaine, const QString& Sep)
{
    // Splitting on an empty separator would cut the text into single characters, so the whole text
    // becomes one line instead.
    if (Sep.isEmpty()) {
        Add(Chaine);
        return;
    }
    for (const QString& s : Chaine.split(Sep))
        Add(s);
}

// All the joins end here, so the choice between the whole list and the current page is made in one
// place. Forme is applied to each line before the separator is added.
QString TStringListJoignable::JoindreAvec(const std::function<QString(const QString&)>& Forme,
                                          const QString& Sep) const
{
    int debut = 0;
    int fin = Count() - 1;
    // True only while PagesParcourir is running: a join called from its callback then covers lines
    // FIndexDebut to FIndexFin, both included.
    if (FParcoursEnCours) {
        debut = FIndexDebut;
        fin = FIndexFin;
    }
    QString resultat;
    for (int i = debut; i <= fin; ++i) {
        resultat += Forme(Get(i));
        resultat += Sep;
    }
    // The loop adds a separator after every line, so the last one is cut off: "a" and "b" with ","
    // give "a,b,", then "a,b".
    if (!resultat.isEmpty())
        resultat.chop(Sep.size());
    return resultat;
}

QString TStringListJoignable::Joindre(const QString& Sep) const
{
    return JoindreAvec([](const QString& l) { return l; }, Sep);
}

QString TStringListJoignable::Joindre(const QString& Fmt, const QString& Sep) const
{
    // An empty format would turn each line into an empty text, so it means a plain join.
    if (Fmt.isEmpty())
        return Joindre(Sep);
    return JoindreAvec([&Fmt](const QString& l) { return Format(Fmt, {l}); }, Sep);
}

QString TStringListJoignable::Joindre(const TFonctionFormatage& FonctionFormatage,
                                      const QString& Sep) const
{
    // Calling an empty std::function would throw, so a missing function means a plain join.
    if (!FonctionFormatage)
        return Joindre(Sep);
    return JoindreAvec(FonctionFormatage, Sep);
}

QString TStringListJoignable::JoindrePourInSQL(bool Chaines) const
{
    // Without Chaines the lines go into the SQL text as they are, so they must already be valid
    // there, as numbers are. An empty list gives an empty text in both cases.
    if (Chaines)
        return JoindreAvec([](const QString& l) { return AjouterGuillemets(l); },
                           QStringLiteral(","));
    return Joindre(QStringLiteral(","));
}

void TStringListJoignable::PagesParcourir(const TProcParcoursPage& ProcParcoursPage,
                                          const QString& FmtVersProc, int NbMaxElementsParPage)
{
    if (NbMaxElementsParPage <= 0 || Count() == 0 || !ProcParcoursPage)
        return;
    const int nbPages = (Count() + NbMaxElementsParPage - 1) / NbMaxElementsParPage;
    FIndexDebut = 0;
    FIndexFin = NbMaxElementsParPage - 1;
    FParcoursEnCours = true;
    try {
        for (int page = 1; page <= nbPages; ++page) {
            // Shortens the last page: in the example above its end would be 29 and becomes 24, so
            // the joins do not read past the list.
            if (FIndexFin > Count() - 1)
                FIndexFin = Count() - 1;
            // The callback receives this same list, so its joins see the current page. It must not
            // add or remove lines, because nbPages was computed beforehand.
            ProcParcoursPage(*this, page, nbPages, FmtVersProc);
            FIndexDebut += NbMaxElementsParPage;
            FIndexFin = FIndexDebut + NbMaxElementsParPage - 1;
        }
    } catch (...) {
        // The state must be cleared before the exception goes on; otherwise every later join would
        // stay limited to the page that failed.
        FParcoursEnCours = false;
        FIndexDebut = FIndexFin = 0;
        throw;
    }
    FParcoursEnCours = false;
    FIndexDebut = FIndexFin = 0;
}
