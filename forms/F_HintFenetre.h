// The note ("Information"): a borderless, rounded, pale-yellow window that pops up at a control's
// bottom-right corner with a longer explanation; its text can be copied or previewed for
// printing, and it closes (and frees itself) as soon as it loses the focus, a key is pressed or
// its close picture is clicked.
#pragma once
#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>

class QLabel;
class QPlainTextEdit;
class TXPBitBtn;

class TFormHintFenetre : public QDialog {
    Q_OBJECT
public:
    // Called by "Aperçu" instead of the built-in preview.
    using TEvtApercu = std::function<void()>;

    // Sized on Texte and placed at Controle's bottom-right corner (centred on the screen without
    // a control); shown modeless when Visible. TitreEd, CadreEd1 and CadreEd2 are the title and
    // the two framed texts of the printout.
    TFormHintFenetre(QWidget* Controle, const QString& Texte, bool Visible,
                     const QString& TitreEd = QString(), const QString& CadreEd1 = QString(),
                     const QString& CadreEd2 = QString(), TEvtApercu EvtApercu = {});
    ~TFormHintFenetre() override;

    // Replaces the text and shows the note.
    void SetTexteInfos(const QString& Texte);
    QString Texte() const;
    // Rounds the corners and keeps the note on the desktop.
    void Redimensionner();

    int LeftSave() const { return FLeftSave; }
    int TopSave() const { return FTopSave; }
    QPlainTextEdit* MemoHint() const { return FMemoHint; }

    // Width and height the note takes for a text, measured with the font given.
    static QSize CalculerTaille(const QString& Texte, const QFont& Police);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Copier();
    void Apercu();

    QPlainTextEdit* FMemoHint = nullptr;
    TXPBitBtn* FXPBitBtnApercu = nullptr;
    TXPBitBtn* FXPBitBtnCopier = nullptr;
    QLabel* FVirtualImageFermer = nullptr;
    QString FTitreEd, FCadreEd1, FCadreEd2;
    TEvtApercu FEvtApercu;
    int FLeftSave = 0;
    int FTopSave = 0;
    bool FFermetureSurDesactivation = true;
};

// Shows a note for Controle. X (likewise Y): -2 keeps the place computed at creation, -1
// centres the note on the control (from the control's own Left and Top), any other value is the
// absolute Left (Top). Returns the note, which frees itself when it closes.
TFormHintFenetre* AfficherHintFenetre(QWidget* Controle, int X, int Y, const QString& Texte,
                                      const QString& TitreEd = QString(),
                                      const QString& CadreEd1 = QString(),
                                      const QString& CadreEd2 = QString());
TFormHintFenetre* AfficherHintFenetre(QWidget* Controle, const QString& Texte,
                                      const QString& TitreEd = QString(),
                                      const QString& CadreEd1 = QString(),
                                      const QString& CadreEd2 = QString());
