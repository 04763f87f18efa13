// The amount controls: TEditMonnaie, the right-aligned amount edit with its keystroke filter and
// its calculator mode (F12: the text is a formula, Enter computes it), and TLabelMonnaie, the
// framed amount label. Both show an exact amount (Currency) with two or four decimals, blue when
// positive and red when negative; the empty amount (Currency::Empty()) shows as an empty text
// where GestionVide is on. The data-aware amount edit (TDBEditMonnaie) and the amount label of
// the band reports (TQRLabelMonnaie) are in U_EditMonnaie_DB.h and U_EditMonnaie_QR.h.
#pragma once
#include "core/U_KWEFormater.h"
#include "forms/U_Test_ComposantMacro.h"
#include "platform/rtl/Currency.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <functional>

// What the keystroke filter decides for one typed character.
enum TResultatFiltreMonnaie {
    rfmRefuser,    // the character is dropped
    rfmAccepter,   // the character (possibly changed) is typed
    rfmRemplacer   // the text is replaced by the filter's text, caret at its end, key consumed
};

// The keystroke filter of the amount edits. Key may be changed ("." becomes the locale decimal
// separator); NouveauTexte receives the replacing text for rfmRemplacer. SelStart counts from 0.
TResultatFiltreMonnaie FiltrerToucheMonnaie(QChar& Key, const QString& Texte, int SelStart,
                                            int SelLength, bool QuatreDecimales, bool AffCentimes,
                                            bool ModeOp, bool LectureSeule, QString& NouveauTexte);

class TEditMonnaie : public QLineEdit, public IComposantMacro {
    Q_OBJECT
public:
    explicit TEditMonnaie(QWidget* parent = nullptr);
    ~TEditMonnaie() override;

    Currency Montant() const { return FMontant; }
    // Stores the amount, leaves calculator mode, colours the text by sign and shows the amount.
    void SetMontant(Currency Value);
    // The text trimmed, without any blank.
    QString TexteSansFormat() const;
    bool VideAZero() const { return FVideAZero; }
    void SetVideAZero(bool Value);
    bool GestionVide() const { return FGestionVide; }
    void SetGestionVide(bool Value) { FGestionVide = Value; }
    bool QuatreDecimales() const { return FQuatreDecimales; }
    void SetQuatreDecimales(bool Value) { FQuatreDecimales = Value; }
    bool AffCentimes() const { return FAffCentimes; }
    void SetAffCentimes(bool Value);
    bool ModeOp() const { return FModeOp; }
    // Calculator mode: 64 characters on a light green background; off: 15 on the window colour.
    void SetModeOp(bool Value);
    // The amount being typed (nothing committed); the cleaned text behind it is kept in
    // TexteNumeriqueEnCoursSaisie. A value beyond the amount range raises EOverflow.
    Currency MontantEnCoursSaisie();
    QString TexteNumeriqueEnCoursSaisie() const { return FTexteNumeriqueEnCoursSaisie; }

    // Commits the text: the formula's result in calculator mode ("Erreur de syntaxe !" and 0 on
    // failure), else the typed amount ("Attention: montant incorrect !" and no change when it is
    // not one); an empty text or "-" gives the empty amount with GestionVide, else 0.
    void Valider();
    void SetEnabled(bool Value);

    // The longest text the user may type or paste (15, 64 in calculator mode). Unlike the line
    // edit's own limit it never cuts a text set by the program: a long amount is shown whole and
    // committed as it is, and may be shortened by the user.
    int maxLength() const { return FMaxLength; }
    void setMaxLength(int Value) { FMaxLength = Value; }

    // SAISIR of the macro playback: the value as a locale amount text (EConvertError otherwise).
    void MacroSaisir(const QString& Valeur) override;

    // Events, as the platform's edit has them. OnKeyDown runs before the control's own keys (a
    // key set to 0 is consumed), OnKeyPress before the filter (a null character is consumed),
    // OnExit after Valider when the control loses the focus.
    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(QChar& Key)> OnKeyPress;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Runs an input of the user and undoes it when it made the text longer than maxLength.
    template <typename F> void LimiterLongueur(F&& saisie);
    void AfficherMontant();
    void AppliquerCouleurTexte();

    Currency FMontant;
    bool FVideAZero = false;
    bool FGestionVide = false;
    bool FQuatreDecimales = false;
    bool FAffCentimes = true;
    bool FModeOp = false;
    int FMaxLength = 15;
    QString FTexteNumeriqueEnCoursSaisie;
};

// Format kind of an amount shown by the amount labels: four decimals, two, or whole units.
TKWETypeChamp FormatMontantAffiche(bool QuatreDecimales, bool AffCentimes);

class TLabelMonnaie : public QLabel {
    Q_OBJECT
public:
    explicit TLabelMonnaie(QWidget* parent = nullptr);
    ~TLabelMonnaie() override;

    Currency Montant() const { return FMontant; }
    // Colours by sign and shows " amount " (nothing for 0 without AffZero, nor for the empty
    // amount with GestionVide).
    void SetMontant(Currency Value);
    bool AffZero() const { return FAffZero; }
    void SetAffZero(bool Value);
    bool AffCentimes() const { return FAffCentimes; }
    void SetAffCentimes(bool Value);
    bool QuatreDecimales() const { return FQuatreDecimales; }
    void SetQuatreDecimales(bool Value);
    bool Bords() const { return FBords; }
    void SetBords(bool Value);
    QColor CouleurBords() const { return FCouleurBords; }
    void SetCouleurBords(const QColor& Value);
    bool GestionVide() const { return FGestionVide; }
    void SetGestionVide(bool Value) { FGestionVide = Value; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void AppliquerCouleurTexte();

    Currency FMontant;
    bool FAffZero = true;
    bool FAffCentimes = true;
    bool FQuatreDecimales = false;
    bool FBords = true;
    QColor FCouleurBords = Qt::black;
    bool FGestionVide = false;
};
