// The report components: what a layout (".cde" file) is made of. A component has bounds in design
// units (the page is 748 x 1078, 1078 x 748 in landscape), a caption, a font and colours; it
// paints itself on any QPainter (the designer's view), prints itself on a destination and stores
// itself as one fixed record of bytes. Bands stack vertically and hold the components placed on
// them. The record layouts and the older records still read are in U_CreationComposants_Fichier.
#pragma once
#include "core/U_UtilsDivers_Listes.h"   // TTypeChamp
#include "platform/db/DB.h"                // TAlignment
#include "platform/rtl/Currency.h"
#include "printing/moteur/U_Impression.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QTextDocument;
class TCBande;
class TDataSet;
class TEvaluateur;
class TListeComposants;
class TImage;
class TImpressionCDE;
class TExcelApplication;

// A colour as the platform stores it: $00BBGGRR; a negative value names a system colour.
using TColor = int32_t;
constexpr TColor clBlanc = 0xFFFFFF;
constexpr TColor clNoir = 0x000000;
QColor CouleurVersQColor(TColor Couleur);

// A rectangle as the layout stores it: Right and Bottom are the first units outside.
struct TRectangle {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Largeur() const { return Right - Left; }
    int Hauteur() const { return Bottom - Top; }
    bool operator==(const TRectangle&) const = default;
};
// The same rectangle as Qt's (inclusive) one.
QRect VersQRect(const TRectangle& R);

enum TTypeEnreg : uint8_t {
    teIndefini, teLabel, teShape, teImage, teXLabel, teBande, teRubrique, teRupture, teCalcul,
    teChart, teSysteme, teLabelCourt, teCalculDyna, teDyna, teCommentaire, teLigneDer, teBouton, teOle
};
constexpr int kDernierTypeEnreg = teOle;

enum TEltStyle : uint8_t {
    esAucun, esFDP, esTitre, esTitre1, esTitre2, esTitre3, esTitre4, esTitre5,
    esTexte1, esTexte2, esTexte3, esTexte4, esTexte5,
    esNombre1, esNombre2, esNombre3, esNombre4, esNombre5,
    esForme1, esForme2, esForme3, esForme4, esForme5, esCommentaire
};
constexpr int kDernierEltStyle = esCommentaire;
// The tag shown in design mode: "(fdp)", "(t)", "(t1)"... "(comm)"; empty for esAucun.
QString TagEltStyle(TEltStyle Style);

enum TStylePinceau : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TCShapeType : uint8_t {
    cstRectangle, cstRoundRect, cstEllipse, cstVGLigne, cstVDLigne, cstHHLigne, cstHBLigne,
    cstGDLigne, cstDGLigne, cstHGArc, cstHDArc, cstBDArc, cstBGArc, cstPoints
};
enum TTypeBande : uint8_t { tbFDP, tbHautDePage, tbDetail, tbBasDePage, tbDebutRupture, tbFinRupture, tbComplementaire, tbEnfant };
enum TNiveauTab : uint8_t { ntDispo, ntInter, ntModif };
enum TTypeCalcul : uint8_t { tcAucun, tcSomme, tcDifference };

enum TFormatEtat { feCDE, feExcel, feWord, fePDF, feCmt, feQuickRep, feInconnu };
// The format of a state file, from its name only.
TFormatEtat FormatEtatFichier(const QString& Fichier);

// Font style flags as stored in a layout.
enum : uint8_t { fsGras = 1, fsItalique = 2, fsSouligne = 4, fsBarre = 8 };

// The font of a component: points, style flags, colour.
struct TPolice {
    QString Name = QStringLiteral("Times New Roman");
    int Size = 8;
    uint8_t Style = 0;
    TColor Color = clNoir;
    bool operator==(const TPolice&) const = default;
    // Character height (negative, Windows' way) at the given resolution.
    int Hauteur(int PixelsParPouce) const;
    // The Qt font at that resolution (pixel size from the point size).
    QFont VersQFont(int PixelsParPouce) const;
};

// The font record of a layout.
struct TEnregPolice {
    uint8_t Style = 0;
    QString Name;   // at most 32 characters in the file
    int32_t Size = 0;
    TColor Color = 0;
};
TEnregPolice FontVersEnreg(const TPolice& Font);
void EnregVersFont(const TEnregPolice& Enreg, TPolice& Font);

// A merge text: field, ";" and key; without ";" the whole text is the field.
QString ExtraireChampCle(const QString& Texte, bool Cle);
QString ComposerChampCle(const QString& Champ, const QString& Cle);
// Key search on the dataset's current index; a dataset of a kind without key search raises
// EDatabaseError "Objet d'accès aux données non reconnu".
bool TrouverCle(TDataSet& DataSet, const QString& Valeur);

// The file a layout is read from or written to; short reads raise EInOutError.
class TFichierCDE {
public:
    explicit TFichierCDE(QIODevice& Flux) : FFlux(Flux) {}
    QByteArray Lire(int Taille);
    void Ecrire(const QByteArray& Octets);
    bool Fin() const;
    QIODevice& Flux() { return FFlux; }

private:
    QIODevice& FFlux;
};

// ---------------------------------------------------------------------------------------------
class TCComposant {
public:
    TCComposant();
    virtual ~TCComposant();
    TCComposant(const TCComposant&) = delete;
    TCComposant& operator=(const TCComposant&) = delete;

    // Label-control properties.
    int Left = 0, Top = 0, Width = 65, Height = 17;
    QString Caption;
    TPolice Font;
    TColor Color = clBlanc;
    TAlignment Alignment = taLeftJustify;
    bool AutoSize = false;
    bool Transparent = false;
    bool Visible = true;

    TRectangle BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
    // Values beyond +-2^29 are brought back to that bound (a damaged file may hold anything).
    void SetBounds(int64_t L, int64_t T, int64_t W, int64_t H);
    void SetBoundsRect(const TRectangle& R)
    {
        SetBounds(R.Left, R.Top, int64_t(R.Right) - R.Left, int64_t(R.Bottom) - R.Top);
    }

    TEltStyle AncreStyle = esAucun;
    TImpressionCDE* ImpressionCDE = nullptr;   // not owned
    int32_t NumeroDePageLocal = 0;
    int32_t Tag2 = 0;
    bool ComposantStyle = false;

    bool ModeConception() const { return FModeConception; }
    virtual void SetModeConception(bool Valeur) { FModeConception = Valeur; }
    virtual TCBande* GetBandeMere() const { return FBandeMere; }
    virtual void SetBandeMere(TCBande* Bande) { FBandeMere = Bande; }

    virtual TTypeEnreg GetTypeEnreg() const = 0;
    virtual int GetTailleEnreg() const = 0;
    // The component's record (GetTailleEnreg bytes).
    virtual QByteArray Copier() const = 0;
    // Sets the component from a record; a record of the wrong size or with a value out of range
    // raises EInOutError.
    virtual void Coller(const QByteArray& Enreg) = 0;
    // Prints the component; returns the rectangle it takes on the destination.
    virtual TRectangle Imprime(TDestinationImpression DestImp);
    // Paints the component in its own coordinates (0, 0 is its top-left corner), as a window does.
    virtual void Paint(QPainter& Canvas);

    // One record of the file's version (the type byte already read); versions 4 to 13.
    void Lire(int Version, TFichierCDE& Fichier);
    // The type byte and the record.
    void Ecrire(TFichierCDE& Fichier) const;

    // The canvas of the destination (the engine's own PDF printer for diPDF when it has one).
    QPainter* CanvasDestination(TDestinationImpression DestImp) const;
    // Resolution the destination's fonts are measured at.
    static int ResolutionDestination(TDestinationImpression DestImp);

protected:
    // Reads a record of an older version; false when the kind's record did not change.
    virtual bool ConvertirFormat(int Version, TFichierCDE& Fichier);
    // Fixes values read from an older version.
    virtual void ConvertirDonnees(int Version);
    // The style anchor's tag, in design mode, at the top-right corner.
    void DessinerAncre(QPainter& Canvas) const;
    // In place of a picture that cannot be shown: a black frame round R and the caption inside it.
    void DessinerLegendeEncadree(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination) const;

private:
    bool FModeConception = false;
    TCBande* FBandeMere = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Fixed text: up to 255 characters, word wrap, font fitting on the printer.
class TCLabel : public TCComposant {
public:
    TCLabel();
    bool RetourALaLigne = false;
    // Black on black and the like: nothing is printed.
    bool Invisible() const;

    TTypeEnreg GetTypeEnreg() const override { return teLabel; }
    int GetTailleEnreg() const override { return 322; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;

    // The text cut into lines at the width W for the painter's font ("§" and CR LF start lines).
    static QString CouperMots(const QString& Texte, int W, const QFontMetrics& Mesure);
    // The character height (negative) that makes the longest line fit W + 2 pixels.
    static int AjusterHauteurPolice(const QString& Texte, int W, const QFont& Police, int Hauteur);

protected:
    bool FDessinerTexte = true;
    // The caption as stored (a dynamic field may store its value instead).
    virtual QString CaptionEnreg() const { return Caption; }
    virtual void CaptionLue(const QString& Texte) { Caption = Texte; }
};

class TCLabelCourt : public TCLabel {
public:
    TTypeEnreg GetTypeEnreg() const override { return teLabelCourt; }
    int GetTailleEnreg() const override { return 131; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
};

// Text drawn at any angle, with an optional grey shadow.
class TCXLabel : public TCLabel {
public:
    TCXLabel();
    int32_t Angle() const { return FAngle; }
    // Stored in -179..180.
    void SetAngle(int32_t Valeur);
    static int32_t NormaliserAngle(int32_t Valeur);
    bool Relief = false;

    TTypeEnreg GetTypeEnreg() const override { return teXLabel; }
    int GetTailleEnreg() const override { return 325; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;
    // Draws the rotated caption with the canvas's font at X, Y; returns the box size.
    QSize DessinerTexte(QPainter& Canvas, int X, int Y) const;

private:
    int32_t FAngle = 0;
};

// A rotated label that the engine stamps over pages.
class TCTampon : public TCXLabel {
public:
    bool Temporaire = false;
};

// ---------------------------------------------------------------------------------------------
// A field whose value comes from the data, a formula, the system or the engine. Its raw value is
// a text shown formatted by its type; a value that fails shows a marker in its place: "#VALEUR"
// (cannot be formatted), "#CHAMP" (merge failed), "#CALCUL" (formula failed) or "#DPZ" (division
// by zero, refused as a number by every formula that uses it). The computing part is in
// U_CreationComposants_Champs.cpp.
class TCChampDynamique;
using TComposantEvnt = std::function<void(TCChampDynamique* Composant)>;

class TCChampDynamique : public TCLabel {
public:
    TCChampDynamique();
    QString Code() const { return FCode; }
    // At most 128 characters; the caption shows "[" + code + "]".
    void SetCode(const QString& Valeur);
    QString EnChaine() const { return FValeur; }
    // Stores the raw text; the caption shows it formatted.
    void SetEnChaine(const QString& Valeur);
    // The raw text through the formatter of TypeChamp; "#VALEUR" when it cannot be formatted.
    QString EnChaineFormatee() const;
    // "#DPZ" raises EZeroDivide "Divisé par zéro !", a text that is no number EConvertError.
    double EnDecimal() const;
    // The number as text (15 significant digits, the format settings' separator).
    void SetEnDecimal(double Valeur);
    TTypeChamp TypeChamp = tcNumerique;
    TTypeChamp TypeChampOrg = tcNumerique;
    QString FormatPerso;
    TNiveauTab NiveauTab = ntDispo;
    TComposantEvnt SurAvantImpression;
    TComposantEvnt SurApresImpression;

    // Computes the value.
    virtual void Evaluer() = 0;

    TTypeEnreg GetTypeEnreg() const override { return teDyna; }
    int GetTailleEnreg() const override { return 486; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    // In design mode the code in small type; otherwise the value as a label.
    TRectangle Imprime(TDestinationImpression DestImp) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;
    void ConvertirDonnees(int Version) override;
    QString CaptionEnreg() const override;
    void CaptionLue(const QString& Texte) override;
    // The head of the record of a version below 10 (453 bytes) in the current form (486).
    static QByteArray ConvertirTeteAncienne(const QByteArray& Ancien);

private:
    QString FCode = QStringLiteral("AUCUN_CODE");
    QString FValeur = QStringLiteral("0");
};

// A field whose value the engine gives through SurEvaluer.
class TCDyna : public TCChampDynamique {
public:
    TComposantEvnt SurEvaluer;
    void Evaluer() override;
};

// "DATE", "HEURE", "PAGE(L)" (page of the run) or "PAGE(G)" (NbPagesAvant + page of the run).
class TCSysteme : public TCChampDynamique {
public:
    TCSysteme();
    int32_t NbPagesAvant = 0;
    void Evaluer() override;
    TTypeEnreg GetTypeEnreg() const override { return teSysteme; }
};

// A column of the data row, located by its key when the code holds "column;key"; written back
// after entry.
class TCRubrique : public TCChampDynamique {
public:
    uint8_t TailleChamp = 0;
    TDataSet* Donnees = nullptr;   // not owned
    TColor CouleurModif = -1;      // -1: the colour does not change while modified
    QString ChampDeFusion() const { return ExtraireChampCle(Code(), false).left(64); }
    QString CleDeFusion() const { return ExtraireChampCle(Code(), true).left(64); }
    void SetChampDeFusion(const QString& Valeur);
    void SetCleDeFusion(const QString& Valeur);
    bool Modifie() const { return FModifie; }
    void SetModifie(bool Valeur);

    // Reads the value; a failure is logged and shows "#CHAMP" (the raw value stays).
    void Fusion();
    // Writes the value back when it differs (a row that cannot be located raises; a refused
    // write is cancelled).
    void MAJDonnees();
    // A number becomes "0", any other text empty.
    void AnnulerSaisie();
    void Evaluer() override { Fusion(); }

    TTypeEnreg GetTypeEnreg() const override { return teRubrique; }
    int GetTailleEnreg() const override { return 487; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;

private:
    bool FModifie = false;
};

// A formula over other fields ("[CODE]" operands looked up in ListeComposants), computed by the
// formula interpreter. The result is kept (in 1/10000) until InvaliderResultat; the running kinds
// add or subtract each result to what the field shows. A formula that needs itself, directly or
// through other fields, shows "#CALCUL".
class TCCalcul : public TCChampDynamique {
public:
    TCCalcul();
    ~TCCalcul() override;
    TTypeCalcul TypeCalcul = tcAucun;
    TListeComposants* ListeComposants = nullptr;   // not owned
    // The value of an operand that is neither a number nor "[CODE]".
    std::function<double(const QString& Valeur)> SurRefNonTrouvee;
    TComposantEvnt SurCalculer;
    // A missing "[CODE]" operand fails the formula; otherwise it counts as 0.
    bool OperandeObligatoire = true;
    // The cached result in 1/10000; Currency::Empty() when none.
    Currency ResultatCalcul = Currency::Empty();
    TEvaluateur& Calculateur() { return *FCalculateur; }

    QString Regle() const { return FRegle; }
    // Stored in capitals.
    void SetRegle(const QString& Valeur);
    void Calculer(bool Forcer);
    void InvaliderResultat() { ResultatCalcul = Currency::Empty(); }
    bool EnCalcul() const { return FEnCalcul; }
    void Evaluer() override { Calculer(false); }
    void SetBandeMere(TCBande* Bande) override;

    TTypeEnreg GetTypeEnreg() const override { return teCalcul; }
    int GetTailleEnreg() const override { return 999; }
    // A formula of more than 512 characters raises EMoteurImpression (ceAutreErreur).
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;
    // The 966-byte formula record of a version below 10 in the current form (999 bytes).
    static QByteArray ConvertirCalculAncien(const QByteArray& Ancien);

private:
    double ValeurOperande(const QString& Valeur);
    QString FRegle;
    std::unique_ptr<TEvaluateur> FCalculateur;
    bool FEnCalcul = false;
};

// A formula read from a data column (ChampDeFusion); its code holds the column that receives the
// result and the key of the row ("column;key"). "#CHAMP_DESTINATION" in the formula column
// takes the formula from the result column.
class TCCalculDyna : public TCCalcul {
public:
    TCCalculDyna();
    QString ChampDeFusion;
    TDataSet* Donnees = nullptr;   // not owned
    QString ChampDeReponse() const { return ExtraireChampCle(Code(), false).left(64); }
    QString CleDeFusion() const { return ExtraireChampCle(Code(), true).left(64); }
    void SetChampDeReponse(const QString& Valeur);
    void SetCleDeFusion(const QString& Valeur);
    // Reads the formula; a failure empties it and shows "#CHAMP".
    void Fusion();
    // Writes the value back into ChampDeReponse, as TCRubrique does.
    void MAJDonnees();
    void Evaluer() override;

    TTypeEnreg GetTypeEnreg() const override { return teCalculDyna; }
    int GetTailleEnreg() const override { return 1064; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    void Paint(QPainter& Canvas) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;
};

// ---------------------------------------------------------------------------------------------
// Rectangles, ellipses, lines, arcs and dotted lines.
class TCShape : public TCComposant {
public:
    TCShape();
    TStylePinceau StylePinceau = bsClear;
    // Outline width; 0 for none.
    int32_t Contour() const { return FContour; }
    void SetContour(int32_t Valeur) { FContour = Valeur; }
    TColor CouleurContour = clNoir;
    TCShapeType Shape() const { return FShape; }
    void SetShape(TCShapeType Valeur);

    TTypeEnreg GetTypeEnreg() const override { return teShape; }
    int GetTailleEnreg() const override { return 31; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;
    virtual void Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination);

private:
    int32_t FContour = 1;
    TCShapeType FShape = cstRectangle;
};

class TCHBLigne : public TCShape {
public:
    TCHBLigne();
};

// The closing line under the last detail row of a page.
// It prints only on a detail band, under the last row that fits on the page: when the page height
// is smaller than its bottom + the band's height + the page footer's height (HauteurBDP).
class TCLigneDer : public TCHBLigne {
public:
    int32_t HauteurBDP = 0;
    TTypeEnreg GetTypeEnreg() const override { return teLigneDer; }
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;
};

// The rich-text comment zone: a framed zone printing an RTF file (Chemin + "\\" + Fichier) whose
// "[CODE]" field codes are replaced by values when it is loaded. It prints its text page after
// page, LgnDebut carrying the line where the next page goes on, or as whole pages of the document
// when it fills its band (PageComplete). Drawing is in U_CreationComposants_Commentaire.cpp.
class TCCommentaire : public TCShape {
public:
    TCCommentaire();
    ~TCCommentaire() override;
    QString Chemin;
    QString Fichier;
    TAlignment Alignement = taLeftJustify;
    // Gives the value of a dynamic-field code of the text.
    TComposantEvnt SurCodeCommentaire;
    // Line where the next printed part starts (0: the start); in whole-page mode 1 while pages
    // remain.
    int32_t LgnDebut = 0;
    bool RetirerDerLgnVierges = true;
    TDataSet* Donnees = nullptr;   // of the merge fields; not owned
    bool PageComplete() const { return FPageComplete; }
    // True: the zone takes its band's bounds, a clear brush and no outline.
    void SetPageComplete(bool Valeur);

    // Loads the file (a missing one is created with an empty document), applies the engine's
    // comment font and replaces the field codes.
    void ChargerFichierRTF();
    // The value of a field code: "CODE" (dynamic field), "CODE#" + "R" or "D" + type letter
    // [+ "D" for right alignment]; "#VALEUR" for a code of another shape or a failure.
    QString ValeurCodeCommentaire(const QString& Code);
    // The loaded document.
    QTextDocument& Document() { return *FDocument; }
    // The page size of the document's pagination, from the zone's size and outline.
    void MesurerPage();

    void Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination) override;
    TTypeEnreg GetTypeEnreg() const override { return teCommentaire; }
    int GetTailleEnreg() const override { return 586; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;

private:
    void RemplacerCodes();
    void RetirerBlancsFinaux();
    std::unique_ptr<QTextDocument> FDocument;
    bool FPageComplete = false;
};

// ---------------------------------------------------------------------------------------------
class TListeComposants;

// A horizontal band of the page; it holds the components placed on it (not owned).
class TCBande : public TCShape {
public:
    TCBande();
    ~TCBande() override;

    TListeComposants& ComposantsEnfants() { return *FComposantsEnfants; }
    TTypeBande TypeBande() const { return FTypeBande; }
    // Also sets the height of the types that have one.
    void SetTypeBande(TTypeBande Valeur);
    bool Active() const { return FActive; }
    void SetActive(bool Valeur);
    bool Grille = false;
    bool Modifie = false;
    bool Masquer = false;
    int32_t NbCC = 0;
    int32_t NumeroCC = 0;
    int32_t CodeEnreg = 0;
    QString Nom;
    // The band is shown in an entry window.
    bool DansFenetreSaisie = false;

    TTypeEnreg GetTypeEnreg() const override { return teBande; }
    int GetTailleEnreg() const override { return 90; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;
    // The kind's text shown at the bottom of the band in design mode.
    virtual QString TexteTypeBande() const;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;

private:
    std::unique_ptr<TListeComposants> FComposantsEnfants;
    TTypeBande FTypeBande = tbFDP;
    bool FActive = false;
};

// A band that starts a new group when the data column Champ changes.
class TCRupture : public TCBande {
public:
    TCRupture();
    QString Champ = QStringLiteral("RIEN");
    bool Lecture = false;
    bool NouvellePage = false;

    TTypeEnreg GetTypeEnreg() const override { return teRupture; }
    int GetTailleEnreg() const override { return 221; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    QString TexteTypeBande() const override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;
};

// ---------------------------------------------------------------------------------------------
// A picture from a file, through the report image cache.
class TCImage : public TCComposant {
public:
    TCImage();
    QString NomFichier;
    bool Transparence = true;
    TImage* Image = nullptr;   // of the image cache, not owned
    // Loads the file through the cache (from the images folder when one is set); a failure
    // leaves the file name followed by "?" as the caption.
    void ChargerFichier(const QString& Nom, bool Redimensionner);

    TTypeEnreg GetTypeEnreg() const override { return teImage; }
    int GetTailleEnreg() const override { return 274; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;

protected:
    bool ConvertirFormat(int Version, TFichierCDE& Fichier) override;

private:
    void Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination);
};

// A spreadsheet, document or PDF file shown as a picture. PDF files are drawn from their first
// page; spreadsheets and word-processing documents cannot be shown on this system and leave
// their name followed by "?".
class TCOle : public TCComposant {
public:
    TCOle();
    ~TCOle() override;
    QString NomFichier() const { return FNomFichier; }
    bool AutoSizeOle = true;
    bool FeuilleExcelComplete = false;
    QImage Picture;
    void ChargerOle(const QString& Fichier);
    void Rafraichir();

    TTypeEnreg GetTypeEnreg() const override { return teOle; }
    int GetTailleEnreg() const override { return 275; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;

private:
    void Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination);
    QImage ImageClasseur(const QString& Fichier);
    QString FNomFichier;
    std::unique_ptr<TExcelApplication> FExcel;   // created on first use
};

// One series of a chart: 0 bars, 1 pie, 2 line; Marques "V" shows the values; Champs lists the
// points, separated by "\\", each a field code, one separator character and its label between
// double quotes.
struct TCSerie {
    QString NomSerie;
    uint8_t TypeSerie = 0;
    QChar Marques;
    TColor Couleur = 0;
    QString Champs;
    bool operator==(const TCSerie&) const = default;
};

// A chart fed by dynamic fields; its series are described by the text of Buffer: each series as
// the character 255, name, ";", type, ";", marks, ";", colour, ";", points. Drawn with QPainter in
// U_CreationComposants_Graphique.cpp.
class TCChart : public TCComposant {
public:
    TCChart();
    int32_t Pourcentage3D = 0;
    TColor CouleurVolet = clBlanc;
    TColor CouleurFond = clBlanc;
    QString Titre = QStringLiteral("Sans titre");
    bool Legende = false;
    // The series text (at most 4096 characters in the file).
    QString Buffer() const { return FBuffer; }
    void SetBuffer(const QString& Texte);
    // The fields whose values the points take (not owned); setting it rebuilds the series.
    TListeComposants* ListeComposants() const { return FListeComposants; }
    void SetListeComposants(TListeComposants* Liste);
    void SetBandeMere(TCBande* Bande) override;

    int NbSeries() const;
    // Series i, from 1.
    TCSerie LSeries(int i) const;
    void ESeries(int i, const TCSerie& Serie);
    void AjouterSerie(const TCSerie& Serie);
    void EffacerSerie(int Num);
    // Number of the first series of that name; -1 when none.
    int RechercherSerie(const QString& Nom) const;
    // Rebuilds the drawn series and their values. A type other than 0, 1, 2 raises
    // EMoteurImpression (ceAutreErreur) "Type de série graphique non correct !".
    void MAJSeries();

    // One drawn point: its label and value.
    struct TPoint {
        QString Libelle;
        double Valeur = 0;
    };
    // The points of drawn series i (from 1).
    const std::vector<TPoint>& Points(int i) const { return FPoints.at(size_t(i - 1)); }

    TTypeEnreg GetTypeEnreg() const override { return teChart; }
    int GetTailleEnreg() const override { return 4382; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    TRectangle Imprime(TDestinationImpression DestImp) override;
    void Paint(QPainter& Canvas) override;
    // Draws the chart in a box of the given size at the painter's origin.
    void Dessiner(QPainter& Canvas, const QSizeF& Taille) const;

    static QString TexteSerie(const TCSerie& Serie);

private:
    // Start and length of series i's text; (-1, 0) when there is none.
    std::pair<int, int> PlageSerie(int i) const;
    QString FBuffer;
    TListeComposants* FListeComposants = nullptr;
    std::vector<TCSerie> FSeries;
    std::vector<std::vector<TPoint>> FPoints;
};

// A push button of the entry window.
class TCBouton : public TCComposant {
public:
    TCBouton();
    QString Libelle = QStringLiteral("...");
    QString Instructions;
    std::function<void(TCBouton* Composant)> SurClick;
    // A click of the button: SurClick when assigned.
    void Click()
    {
        if (SurClick)
            SurClick(this);
    }

    TTypeEnreg GetTypeEnreg() const override { return teBouton; }
    int GetTailleEnreg() const override { return 338; }
    QByteArray Copier() const override;
    void Coller(const QByteArray& Enreg) override;
    void Paint(QPainter& Canvas) override;
};

// A new component of the kind; nullptr for a type byte outside 1 to 17.
std::shared_ptr<TCComposant> CreerComposant(int TypeEnreg);

// ---------------------------------------------------------------------------------------------
// An ordered list of components, positions from 1, with the index of dynamic fields by code.
// A list shares its components with the other lists of the layout; DetruireComposants lets go
// of them all.
class TListeComposants {
public:
    TListeComposants() = default;
    virtual ~TListeComposants() = default;
    TListeComposants(const TListeComposants&) = delete;
    TListeComposants& operator=(const TListeComposants&) = delete;

    int NbComposants() const { return int(FListe.size()); }
    TCComposant* LComposant(int i) const;
    std::shared_ptr<TCComposant> Partage(int i) const;
    virtual void DetruireComposants();
    int RechercherComposant(const TCComposant* Composant) const;
    virtual void Ajoute(std::shared_ptr<TCComposant> Composant);
    virtual std::shared_ptr<TCComposant> Supprime(int Numero);
    virtual void Insere(int Numero, std::shared_ptr<TCComposant> Composant);
    void Echange(int Numero1, int Numero2);
    void ToutEffacer();
    TCChampDynamique* Champ(const QString& Code);
    // Drops the cached result of every formula field of the list.
    void InvaliderChampsdeCalcul();
    // Keys of IndexChamp, in its (case-insensitive) order.
    QStringList CodesIndexes() const;

protected:
    std::vector<std::shared_ptr<TCComposant>> FListe;

private:
    void Indexer(TCComposant* Composant);
    struct MoinsSansCasse {
        bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
    };
    std::map<QString, TCChampDynamique*, MoinsSansCasse> FIndexChamp;
};

// The bands of a layout, stacked from the first one down.
class TListeBandes : public TListeComposants {
public:
    TCBande* Bande(int i) const;
    void Ajoute(std::shared_ptr<TCComposant> Bande) override { Ajoute(std::move(Bande), false); }
    void Ajoute(std::shared_ptr<TCComposant> Bande, bool Recalculer);
    std::shared_ptr<TCComposant> Supprime(int Numero) override { return Supprime(Numero, false); }
    std::shared_ptr<TCComposant> Supprime(int Numero, bool Recalculer);
    void Insere(int Numero, std::shared_ptr<TCComposant> Bande) override { Insere(Numero, std::move(Bande), false); }
    void Insere(int Numero, std::shared_ptr<TCComposant> Bande, bool Recalculer);
    void DetruireComposants() override;

    void TrouverComposantsEnfants(TListeComposants& Liste);
    TCBande* TrouverBandeMere(const TCComposant& Composant) const;
    void RecalculerHauteurBandes();
    int RechercherBande(TTypeBande Typologie, int Deb) const;
    TCBande* TrouverBande(const QString& Nom) const;
    int DebutX() const;
    int DebutY() const;
};
