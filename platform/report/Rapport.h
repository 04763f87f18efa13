// Stands for the band-report component pack: a report made of bands (page header, title, group
// header and footer, detail, strings band, child bands, page footer) holding labels, memos,
// shapes and system data, driven by a dataset or by a list of strings. On Linux the report is
// laid out by our own code in millimetres on A4 and every page is recorded once as a QPicture
// (TPagesEnregistrees), so that the preview, the printer and the PDF file show the same pages.
// Texts are broken into lines by us (never by the output device), so a page is identical on
// every device. A band that does not fit in the rest of the page starts the next one; a band
// taller than a whole page body is split between whole text lines and goes on over the next
// pages, so that nothing is drawn under the page footer and no line is lost.
#pragma once
#include "platform/report/PagesEnregistrees.h"
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class TDataSet;
class TField;
class TRapport;
class TBande;
class TMiseEnPage;

// ---------------------------------------------------------------------------------------------
// Printed elements. Positions and sizes are in millimetres, relative to the band's top-left
// corner (the left margin of the page).
class TElementRapport {
public:
    virtual ~TElementRapport();
    QString Nom;            // component name, found by TRapport::Trouver
    double Gauche = 0, Haut = 0, Largeur = 20, Hauteur = 5;
    bool Visible = true;
    QFont Police = QFont(QStringLiteral("DejaVu Sans"), 10);   // point size
    QColor Couleur = Qt::black;

    TBande* Bande() const { return FBande; }

protected:
    friend class TBande;
    friend class TMiseEnPage;
    // Height (mm) the element needs when the band is printed now; its own Hauteur unless it
    // grows with its text.
    virtual double HauteurNecessaire(const TRapport& rapport) const;
    // Draws the element; r is its rectangle in millimetres on the page.
    virtual void Dessiner(TMiseEnPage& mise, const QRectF& r) const = 0;
    // Vertical spans (mm from the band's top) that a page break inside the band should not cut:
    // each text line of a text, the whole element otherwise.
    virtual void Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const;
    // The lines of texte in Police, broken to Largeur when retour (MesureRapport::Couper): laid
    // out once while the text, the font and the width stay the same (a band is measured, then
    // drawn).
    const QStringList& LignesCoupees(const QString& texte, bool retour) const;
    TBande* FBande = nullptr;

private:
    struct TCoupe {
        bool Valide = false;
        bool Retour = false;
        double Largeur = 0;
        QString Texte;
        QFont Police;
        QStringList Lignes;
    };
    mutable TCoupe FCoupe;
};

// Alignment of a text inside its rectangle (horizontal only; texts start at the top).
enum class TAlignementTexte { Gauche, Centre, Droite };

// A text: fixed (Texte), the value of a field of the report's dataset, or the current line of
// the strings band. Word-wrapped texts may grow with their text and make their band grow.
class TEtiquetteRapport : public TElementRapport {
public:
    enum class TSource { Texte, Champ, LigneChaines };
    TSource Source = TSource::Texte;
    QString Texte;               // shown when Source is Texte
    QString Champ;               // field name when Source is Champ
    // Kind of format handed to the report's Formateur for a field (-1: the field's own text).
    int TypeFormat = -1;
    TAlignementTexte Alignement = TAlignementTexte::Gauche;
    bool RetourALaLigne = false;     // word wrap inside Largeur
    bool AutoEtirer = false;         // grows (and its band with it) to show every line
    // A line wider than Largeur (no word wrap) ends with "…" where it stops fitting, so that it
    // never runs over its neighbours and the cut shows.
    bool Elider = false;
    // The text this label prints now (field read and formatted, strings-band line...).
    QString TexteAImprimer(const TRapport& rapport) const;

protected:
    double HauteurNecessaire(const TRapport& rapport) const override;
    void Dessiner(TMiseEnPage& mise, const QRectF& r) const override;
    void Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const override;
};

// Several lines: Lignes, or the text of a memo / string field when Champ is set.
class TMemoRapport : public TElementRapport {
public:
    QStringList Lignes;
    QString Champ;
    TAlignementTexte Alignement = TAlignementTexte::Gauche;
    bool RetourALaLigne = true;
    bool AutoEtirer = true;
    QString TexteAImprimer(const TRapport& rapport) const;

protected:
    double HauteurNecessaire(const TRapport& rapport) const override;
    void Dessiner(TMiseEnPage& mise, const QRectF& r) const override;
    void Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const override;
};

// A rectangle, an ellipse or a line across the element's rectangle (a horizontal line is drawn
// at its vertical middle, a vertical one at its horizontal middle).
class TFormeRapport : public TElementRapport {
public:
    enum class TForme { Rectangle, Ellipse, LigneHorizontale, LigneVerticale };
    TForme Forme = TForme::Rectangle;
    double EpaisseurTrait = 0.2;     // mm
    QColor CouleurFond = Qt::transparent;

protected:
    void Dessiner(TMiseEnPage& mise, const QRectF& r) const override;
};

// Date, time, page number or page count, after an optional prefix (Texte).
class TDonneeSystemeRapport : public TElementRapport {
public:
    enum class TDonnee { Date, Heure, DateHeure, NumeroPage, NombrePages };
    TDonnee Donnee = TDonnee::Date;
    QString Texte;
    TAlignementTexte Alignement = TAlignementTexte::Gauche;

protected:
    void Dessiner(TMiseEnPage& mise, const QRectF& r) const override;
};

// ---------------------------------------------------------------------------------------------
enum class TTypeBandeRapport {
    HautDePage,    // top of every page (see TRapport::HautDePageSurPremiere)
    Titre,         // once, at the top of the first page's body
    EnTeteGroupe,  // before the first record and each time ChampGroupe changes value
    Detail,        // once per record of the dataset (once when there is no dataset)
    Chaines,       // once per line of Lignes (drives the report instead of the dataset)
    PiedGroupe,    // after the last record of each group (linked to its header by EnTeteGroupe)
    Enfant,        // printed right after the band whose Enfant it is
    BasDePage      // bottom of every page (see TRapport::BasDePageSurDerniere)
};

// Band events. In AvantImpression a handler may change texts, hide the band (Imprimer = false)
// or call TRapport::NouvellePage() so that the band starts a new page; in ApresImpression
// NouvellePage() makes the next band start a new page.
using TEvenementAvantBande = std::function<void(TBande& bande, bool& Imprimer)>;
using TEvenementApresBande = std::function<void(TBande& bande, bool Imprimee)>;

class TBande {
public:
    TBande(TRapport& rapport, TTypeBandeRapport type, const QString& nom);
    ~TBande();
    TBande(const TBande&) = delete;
    TBande& operator=(const TBande&) = delete;

    TRapport& Rapport() const { return FRapport; }
    TTypeBandeRapport Type() const { return FType; }
    QString Nom;
    double Hauteur = 10;             // mm; grows with elements that AutoEtirer
    bool Visible = true;
    bool ForcerNouvellePage = false; // always starts a new page (not for page header / footer)
    QColor CouleurFond = Qt::transparent;
    // Frame lines drawn on the band's edges (colour CouleurCadre, width EpaisseurCadre mm).
    bool CadreGauche = false, CadreDroit = false, CadreHaut = false, CadreBas = false;
    QColor CouleurCadre = Qt::black;
    double EpaisseurCadre = 0.2;

    // Child band printed right after this one when this one is printed (nullptr: none).
    TBande* Enfant = nullptr;
    // The band starts a new page unless its child fits below it too, so that the child never
    // starts a page alone (when both fit on a page). The child's AvantImpression is then also
    // run beforehand, to learn whether it prints.
    bool GarderAvecEnfant = false;
    // Group header: the field whose change of value starts a group; its footer (or nullptr).
    QString ChampGroupe;
    TBande* PiedGroupe = nullptr;
    // Strings band: the lines, the current one and its position (0-based) while printing.
    QStringList Lignes;
    const QString& LigneCourante() const { return FLigneCourante; }
    int IndexLigne() const { return FIndexLigne; }

    TEvenementAvantBande AvantImpression;
    TEvenementApresBande ApresImpression;

    // Adds an element the band owns; returns it for setting up.
    template <class T>
    T* Ajouter(const QString& nom = QString())
    {
        auto e = std::make_unique<T>();
        T* p = e.get();
        p->Nom = nom;
        Adopter(std::move(e));
        return p;
    }
    void Adopter(std::unique_ptr<TElementRapport> element);
    const std::vector<std::unique_ptr<TElementRapport>>& Elements() const { return FElements; }
    // Brings one of the band's elements to the front: it is drawn last among the band's elements,
    // over those it overlaps. False (nothing moves) when the band does not own it.
    bool AuPremierPlan(const TElementRapport* element);

private:
    friend class TMiseEnPage;
    TRapport& FRapport;
    TTypeBandeRapport FType;
    std::vector<std::unique_ptr<TElementRapport>> FElements;
    QString FLigneCourante;
    int FIndexLigne = -1;
};

// ---------------------------------------------------------------------------------------------
// Formats a field's value for a label with a format kind of the framework (the kind's ordinal).
using TFormateurChamp = std::function<QString(const TField& champ, int typeFormat)>;

class TRapport {
public:
    TRapport();
    ~TRapport();
    TRapport(const TRapport&) = delete;
    TRapport& operator=(const TRapport&) = delete;

    QString Nom;
    QString Titre;                     // document title (PDF information, preview caption)
    bool Paysage = false;              // A4 landscape instead of portrait
    double MargeHaut = 10, MargeBas = 10, MargeGauche = 10, MargeDroite = 10;   // mm
    bool HautDePageSurPremiere = true; // page header also on the first page
    bool BasDePageSurDerniere = true;  // page footer also on the last page
    bool ImprimerSiVide = true;        // one page (header, title, footer) when there is no data
    TDataSet* DataSet = nullptr;       // drives the detail bands (not owned)
    TFormateurChamp Formateur;         // for labels with a TypeFormat
    std::function<void()> AvantRapport;   // before the first page is laid out (each Prepare)
    // While preparing: after each record or line and after each page, with the share of the
    // data already laid out (0 to 100). It may run the event loop (a preview showing its
    // progress), but must not prepare this report again.
    std::function<void(int Pourcentage)> SurProgression;

    // Adds a band the report owns.
    TBande* AjouterBande(TTypeBandeRapport type, const QString& nom = QString());
    const std::vector<std::unique_ptr<TBande>>& Bandes() const { return FBandes; }
    // The element or band with that component name (case-insensitive), nullptr when none.
    TElementRapport* TrouverElement(const QString& nom) const;
    TBande* TrouverBande(const QString& nom) const;
    template <class T>
    T* Trouver(const QString& nom) const { return dynamic_cast<T*>(TrouverElement(nom)); }

    // Page geometry in millimetres, orientation applied.
    double LargeurPage() const;
    double HauteurPage() const;
    double LargeurUtile() const { return LargeurPage() - MargeGauche - MargeDroite; }

    // Lays the report out and records every page (done again at each call); the dataset is
    // read from its first record and left after its last one. Exception when called while this
    // report is being prepared (from SurProgression or a band event).
    void Prepare();
    bool EnPreparation() const { return FEnPreparation; }
    const TPagesEnregistrees& Pages() const { return FPages; }
    TPagesEnregistrees& Pages() { return FPages; }
    // While preparing: the page being filled (from 1). In events: ask for a new page (see
    // TEvenementAvantBande).
    int NumeroPage() const { return FNumeroPage; }
    void NouvellePage() { FNouvellePageDemandee = true; }

private:
    friend class TMiseEnPage;
    std::vector<std::unique_ptr<TBande>> FBandes;
    TPagesEnregistrees FPages;
    int FNumeroPage = 0;
    bool FNouvellePageDemandee = false;
    bool FEnPreparation = false;
};
