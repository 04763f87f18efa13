// A ready-made formatting tool bar for the plain rich-edit controls: bold, italic, underline,
// three alignments, font, undo, cut, copy and paste. A form says which buttons it wants
// (ListeBouton) and binds one rich edit (RichEditValide); the buttons are components of the
// bar's owner (found by name) and follow the selection of the rich edit. The framework's flat
// tool bar is a QToolBar here.
#pragma once
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>

class TRichEdit;

enum TBoutonToolBar { BtGras, BtItalique, BtSouligne, BtSeparateur1, BtGauche, BtCentrer, BtDroite,
                      BtSeparateur2, BtPolice, BtAnnuler, BtSeparateur3, BtCouper, BtCopier, BtColler };

// A set of TBoutonToolBar.
class TListeBouton {
public:
    constexpr TListeBouton() = default;
    constexpr TListeBouton(std::initializer_list<TBoutonToolBar> boutons)
    {
        for (TBoutonToolBar b : boutons)
            Inclure(b);
    }
    constexpr bool Contient(TBoutonToolBar b) const { return (FBits & Bit(b)) != 0; }
    constexpr void Inclure(TBoutonToolBar b) { FBits |= Bit(b); }
    constexpr void Exclure(TBoutonToolBar b) { FBits &= ~Bit(b); }
    constexpr bool EstVide() const { return FBits == 0; }
    constexpr bool operator==(const TListeBouton& autre) const { return FBits == autre.FBits; }

private:
    static constexpr uint32_t Bit(TBoutonToolBar b) { return uint32_t(1) << unsigned(b); }
    uint32_t FBits = 0;
};

class TBarreMiseEnPage;
class TBoutonMiseEnPage;

// A row of the button table: the component name, the kind, the class (a factory).
struct TEnregInfo {
    const char* Nom;
    TBoutonToolBar TypeBt;
    TBoutonMiseEnPage* (*Classe)(QWidget* Parent);
};
extern const std::array<TEnregInfo, 14> InfosBoutons;

class TBoutonMiseEnPage : public QToolButton {
    Q_OBJECT
public:
    TBoutonMiseEnPage(QWidget* Parent, const QString& Bitmap, const QString& Conseil, bool Cochable);
    ~TBoutonMiseEnPage() override;
    // The bar the button sits on (its parent), null elsewhere.
    TBarreMiseEnPage* Barre() const;
    const QPixmap& Bitmap() const { return FBitmap; }

protected:
    // The click on the bound rich edit, when there is one.
    virtual void Executer(TRichEdit* RichEdit);
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap FBitmap;
};

class TBarreMiseEnPage : public QToolBar {
    Q_OBJECT
public:
    explicit TBarreMiseEnPage(QWidget* AOwner = nullptr);
    ~TBarreMiseEnPage() override;

    TListeBouton ListeBouton() const { return FListeBouton; }
    // A change of set rebuilds the buttons: the missing ones are created, the others freed.
    void SetListeBouton(const TListeBouton& Valeur);
    // The bound control (it may be a refused one: the property takes the value before the check).
    QWidget* RichEditValide() const { return FRichEdit; }
    // Binds a rich edit (nullptr unbinds). Any other control raises EInvalidCast, the property
    // holding it all the same.
    void SetRichEditValide(QWidget* Valeur);

    // The owner of the buttons: the window of the bar.
    QWidget* Proprietaire() const;
    // Called by a button being destroyed: its kind leaves the set.
    void RetirerBouton(const QString& Nom);
    // The buttons' state from the rich edit's selection, then the rich edit's own handler.
    void SurChangementSelection(QObject* Sender);
    // The bound control when it is a rich edit.
    TRichEdit* RichEdit() const;

private:
    void Reconstruire();

    TListeBouton FListeBouton;
    QPointer<QWidget> FRichEdit;
    std::function<void(QObject*)> FAncienGestionnaire;
    bool FEnDestruction = false;
};
