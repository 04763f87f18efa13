// Stands for the word processor's rich-text control: a QTextEdit with a zoom in per cent (the
// layout runs at 96 dpi times the zoom, so fonts, fixed table widths and line heights scale
// together), the view options that show paragraph marks and tabs, bookmarks shown as highlighted
// text (a display state, never stored in the document), a print title, and the table operations
// the editor's menus call. Bookmarks are runs of text whose character format holds their name among
// its anchor names. The mouse wheel with Ctrl zooms by steps of 10 %.
#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QTextEdit>
#include <functional>
#include <memory>

class QPaintDevice;
class QTextTable;

class TWPRichText : public QTextEdit {
    Q_OBJECT
public:
    // View option flags, as the word processor numbers them.
    static constexpr int OptionMarquesParagraphe = 4;
    static constexpr int OptionTabulations = 256;

    explicit TWPRichText(QWidget* parent = nullptr);
    ~TWPRichText() override;

    int Zoom() const { return FZoom; }
    // Any positive value is taken (the editor bounds it); the layout is redone at that scale.
    void SetZoom(int Pourcentage);
    // Called after every change of zoom.
    std::function<void()> SurZoom;

    int OptionsAffichage() const { return FOptions; }
    void SetOptionsAffichage(int Options);

    const QString& TitreImpression() const { return FTitreImpression; }
    void SetTitreImpression(const QString& Titre) { FTitreImpression = Titre; }

    // Bookmarks: shown highlighted or plain.
    bool SignetsVisibles() const { return FSignetsVisibles; }
    void SetSignetsVisibles(bool Visibles);
    QStringList ListeSignets() const;
    // Start and end of the bookmark's text, (-1, -1) when it does not exist.
    QPair<int, int> PositionSignet(const QString& Nom) const;
    bool SignetExiste(const QString& Nom) const { return PositionSignet(Nom).first >= 0; }
    // Starts a bookmark at the cursor holding Texte (typed with the current character format);
    // the cursor ends after it. False when a bookmark of that name exists (nothing changes).
    bool InsererSignet(const QString& Nom, const QString& Texte);
    // Moves the cursor to the bookmark's start and shows it; false when it does not exist.
    bool AllerAuSignet(const QString& Nom);
    // Removes the bookmark's text (its markers); false when it does not exist.
    bool SupprimerSignet(const QString& Nom);

    // Tables: the table around the cursor (null outside), its rows and columns.
    QTextTable* TableCourante() const;
    bool EstDansTable() const { return TableCourante() != nullptr; }
    // The cell rows and columns covered by the selection, or the cursor's cell.
    void CellulesSelectionnees(int& Ligne, int& NbLignes, int& Colonne, int& NbColonnes) const;
    // Splits the table before the cursor's row (the rows from there become a second table, with
    // the same format, after an empty paragraph). False outside a table or on its first row.
    bool FractionnerTable();
    // Width of a column in twips (fixed widths as they are, others from the shown layout).
    int LargeurColonneTwips(int Colonne) const;
    void SetLargeurColonneTwips(int Colonne, int Twips);
    // Exact line height in twips of the cursor's paragraph, 0 when it has none.
    int HauteurLigneTwips() const;
    // Exact line height of every paragraph of the rows NbLignes from Ligne (0 = single spacing).
    void SetHauteurLignesTwips(int Ligne, int NbLignes, int Twips);

    // Lays the document out again (after a change of zoom or of the shown bookmarks).
    void Reformater();

protected:
    void wheelEvent(QWheelEvent* e) override;
    // Text typed just after a bookmark's end does not join the bookmark.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AppliquerPeripherique();
    void MettreAJourSignets();

    int FZoom = 100;
    int FOptions = 0;
    bool FSignetsVisibles = true;
    QString FTitreImpression;
    std::unique_ptr<QPaintDevice> FPeripherique;
};
