/*
 * Moves the application zoom along a fixed table of steps. The registry value is the only state:
 * it is read again at each request and nothing is cached, so a change reaches whichever form asks
 * next. Zoomer and DeZoomer locate the current step, pick its neighbour and pass it to Appliquer,
 * which stores it and rescales the given form.
 */
#include "forms/U_KWEForm.h"

#include "core/U_KWERegistre.h"

namespace {
const QString& CleGlobale()
{
    static const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global");
    return cle;
}
const QString& NomValeur()
{
    static const QString nom = QStringLiteral("ZoomAppli");
    return nom;
}

// Index of the current step in the table, found by its density.
size_t IndexCourant()
{
    const int valeur = KWEZoom::ObtenirZoomEnCours().Valeur;
    const auto& table = KWEZoom::Table();
    // The current step is itself taken from the table and the densities differ, so the search
    // finds it.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Valeur == valeur)
            return i;
    return 0;
}
}  // namespace

const std::array<TValeurZoom, 4>& KWEZoom::Table()
{
    // Densities are 96 times the percentage, rounded: 110 % is 105.6, so 106, and 120 % is 115.2,
    // so 115.
    static const std::array<TValeurZoom, 4> table{{{96, QStringLiteral("100")},
                                                   {106, QStringLiteral("110")},
                                                   {115, QStringLiteral("120")},
                                                   {120, QStringLiteral("125")}}};
    return table;
}

TValeurZoom KWEZoom::ObtenirZoomEnCours()
{
    QString texte = KWERegistre::Lire(HKEY_CURRENT_USER, CleGlobale(), NomValeur());
    if (texte.isEmpty())
        texte = QStringLiteral("100");
    for (const TValeurZoom& z : Table())
        if (z.Texte == texte)
            return z;
    return Table().front();
}

void KWEZoom::Zoomer(TKWEFormAbstraite* Form)
{
    const size_t i = IndexCourant();
    if (i + 1 < Table().size())
        Appliquer(Table()[i + 1], Form);
}

void KWEZoom::DeZoomer(TKWEFormAbstraite* Form)
{
    const size_t i = IndexCourant();
    // Tested before subtracting because i is unsigned and 0 - 1 would wrap round.
    if (i > 0)
        Appliquer(Table()[i - 1], Form);
}

void KWEZoom::Reinitialiser(TKWEFormAbstraite* Form)
{
    Appliquer(Table().front(), Form);
}

void KWEZoom::Appliquer(const TValeurZoom& Valeur, TKWEFormAbstraite* Form)
{
    // Stored before scaling, so that a form asking for its zoom meanwhile reads the new step.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, CleGlobale(), NomValeur(), Valeur.Texte);
    if (Form)
        Form->ScaleForPPI(Form->DensiteEcran());
}

TKWEForm::TKWEForm(QWidget* parent) : TKWEFormAbstraite(parent) {}

TKWEForm::~TKWEForm() = default;

double TKWEForm::ObtenirZoomEnCours() const
{
    return KWEZoom::ObtenirZoomEnCours().Valeur;
}
