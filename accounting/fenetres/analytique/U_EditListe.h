// TEditListe: an edit offering a list of codes with their labels in a drop-down list under it
// (above it near the bottom of its window). Typing filters the list; the arrows and Enter pick a
// row; F4 opens or closes the list. The edit keeps the chosen code, its label and the object
// attached to the code. The list is a child of the edit's parent window. Main thread only.
#pragma once
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

class TEditListe : public QLineEdit {
    Q_OBJECT
public:
    // Must sort L1 and apply every move to L2.
    using TSurOrdonnerListesEvent = std::function<void(QStringList& L1, QStringList& L2)>;
    // Draws the list's row Index (a row of the list box; IndexListeComplete gives its code) in
    // Rect; State holds QStyle::State_Selected for the chosen row.
    using TSurDessinerLigneEvent =
        std::function<void(QListWidget* Control, int Index, QPainter* Canvas, const QRect& Rect, QStyle::State State)>;

    // Owner must be a widget ("Le parent doit être un \"TWinControl\" !" otherwise).
    explicit TEditListe(QWidget* Owner);
    ~TEditListe() override;

    const QStringList& ListeCode() const { return FListeCode; }
    void SetListeCode(const QStringList& Value);
    const QStringList& ListeLibelle() const { return FListeLibelle; }
    void SetListeLibelle(const QStringList& Value);
    // Attaches an object (the edit's from then on) to the code at Index.
    void SetObjetCode(int Index, std::unique_ptr<QObject> Objet);
    QObject* ObjetCode(int Index) const;

    // Reading gives the edit's text; writing selects the matching entry (see the source).
    void SetText(const QString& Value);
    QString Code() const { return FCode; }
    void SetCode(const QString& Value);
    QString Libelle() const { return FLibelle; }
    QObject* Data() const { return FData; }

    bool RechercheParLib() const { return FRechercheParLib; }
    void SetRechercheParLib(bool Value);
    int MaxCarCode() const { return FMaxCarCode; }
    void SetMaxCarCode(int Value);
    bool AfficherCode() const { return FAfficherCode; }
    void SetAfficherCode(bool Value);
    bool AfficherLibelle() const { return FAfficherLibelle; }
    void SetAfficherLibelle(bool Value);
    bool PreSelectionAuto() const { return FPreSelectionAuto; }
    void SetPreSelectionAuto(bool Value) { FPreSelectionAuto = Value; }
    bool Filtrer() const { return FFiltrer; }
    void SetFiltrer(bool Value) { FFiltrer = Value; }
    bool AutoriserMeta() const { return FAutoriserMeta; }
    void SetAutoriserMeta(bool Value) { FAutoriserMeta = Value; }
    bool PositionnementAutoListe() const { return FPositionnementAutoListe; }
    void SetPositionnementAutoListe(bool Value) { FPositionnementAutoListe = Value; }
    const TSurOrdonnerListesEvent& SurOrdonnerListes() const { return FSurOrdonnerListes; }
    void SetSurOrdonnerListes(TSurOrdonnerListesEvent Value) { FSurOrdonnerListes = std::move(Value); }
    // A handler makes the list's rows owner-drawn, all of the same height; none gives the
    // list's own drawing back.
    const TSurDessinerLigneEvent& SurListBoxOnDrawItem() const { return FSurListBoxOnDrawItem; }
    void SetSurListBoxOnDrawItem(TSurDessinerLigneEvent Value);

    // Nothing here; descendants fill the lists.
    virtual void Charger() {}
    // Fills, sizes, places and shows the list (nothing when there is no code).
    virtual void AfficherListe();
    void FermerListe();
    // The index in ListeCode of the list's row Index.
    int IndexListeComplete(int Index) const;
    bool ListBoxFocused() const;
    // Frees the objects attached to the codes.
    void LibererData();

    QListWidget* ListBox() const { return FListBox; }
    // The display texts ("code - label", the code alone, or the labels), by code index.
    const QStringList& ListeCodeLib() const { return FListeCodeLib; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ConstruireTextes();
    void Ordonner();
    bool CodesAffiches() const { return FAfficherCode || !FAfficherLibelle; }
    // The list's row whose display text begins with the text, or -1.
    int LigneSelonTexte() const;
    // Code, label and object of the list's row; the text to write.
    QString ValeurLigne(int Ligne);
    void EcrireTexteProgramme(const QString& Value);
    void ChoisirLigne(int Ligne);
    void MettreCodeLibelle(bool ParLibelle);

    QStringList FListeCode, FListeLibelle, FListeCodeLib;
    std::vector<std::unique_ptr<QObject>> FObjets;
    std::vector<int> FIndexCode;
    QPointer<QListWidget> FListBox;
    QString FCode, FLibelle;
    QObject* FData = nullptr;
    bool FAfficherCode = true, FAfficherLibelle = true, FRechercheParLib = false, FPreSelectionAuto = true,
         FFiltrer = true, FAutoriserMeta = false, FPositionnementAutoListe = true;
    bool FModeLibelle = false;
    int FMaxCarCode = 0, FLargeurMin = 0;
    bool FaireChange = true;
    TSurOrdonnerListesEvent FSurOrdonnerListes;
    TSurDessinerLigneEvent FSurListBoxOnDrawItem;
};
