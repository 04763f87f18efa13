// TFormHintFenetre.
#include "forms/F_HintFenetre.h"
#include "forms/U_ServicesImpression.h"
#include "forms/mdBUTTONS.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QStyle>

namespace {
// 12648447 in the stored blue-green-red order: pale yellow.
const QColor CouleurNote(0xFF, 0xFF, 0xC0);
// Upper bounds of the note in pixels; a text needing more width wraps, and one needing more height
// scrolls.
constexpr int LargeurMax = 550;
constexpr int HauteurMax = 170;
// The mask and the drawn outline both take half of it, 8, as their radius, which keeps the line on
// the cut edge.
constexpr int Arrondi = 16;

// The primary screen's whole geometry, taskbar included; 1024 x 768 stands in when Qt reports no
// screen.
QRect Bureau()
{
    const QScreen* ecran = QGuiApplication::primaryScreen();
    return ecran ? ecran->geometry() : QRect(0, 0, 1024, 768);
}
}   // namespace

// Lines are measured one by one, split at CRLF or at a ¤ already in the text. An empty text still
// counts as one line, giving a note 80 wide.
QSize TFormHintFenetre::CalculerTaille(const QString& Texte, const QFont& Police)
{
    const QFontMetrics fm(Police);
    QString t = Texte;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("¤"));
    int maxi = 0;
    int nbLignes = 0;
    for (const QString& ligne : t.split(QStringLiteral("¤"))) {
        const int w = fm.horizontalAdvance(ligne);
        maxi = qMax(maxi, w);
        // 48 pixels of the width are margin, which leaves 502 for text: a line of 502 counts once,
        // one of 1200 counts 1200 / 502 + 1 = 3 times.
        if (w + 48 <= LargeurMax)
            nbLignes += 1;
        else
            nbLignes += w / 502 + 1;   // a wrapped line
    }
    int largeur = qMin(maxi + 48, LargeurMax);
    // A floor of 80 for short texts: a widest line of 31 would make 79, and from 32 on the sum
    // reaches 80 by itself.
    if (maxi + 48 <= LargeurMax && maxi < 32)
        largeur = 80;
    const int hauteur = qMin(nbLignes * fm.height() + 36, HauteurMax);
    return QSize(largeur, hauteur);
}

TFormHintFenetre::TFormHintFenetre(QWidget* Controle, const QString& Texte, bool Visible,
                                   const QString& TitreEd, const QString& CadreEd1,
                                   const QString& CadreEd2, TEvtApercu EvtApercu)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      FTitreEd(TitreEd), FCadreEd1(CadreEd1), FCadreEd2(CadreEd2), FEvtApercu(std::move(EvtApercu))
{
    setObjectName(QStringLiteral("FormHintFenetre"));
    setWindowTitle(QStringLiteral("Information"));
    // Closing deletes the note, so it must be created with new, and a pointer kept to it is
    // dangling afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, CouleurNote);
    p.setColor(QPalette::Base, CouleurNote);
    setPalette(p);
    setAutoFillBackground(true);

    FMemoHint = new QPlainTextEdit(this);
    FMemoHint->setObjectName(QStringLiteral("MemoHint"));
    FMemoHint->setReadOnly(true);
    FMemoHint->setFrameShape(QFrame::NoFrame);
    FMemoHint->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMemoHint->setPalette(p);
    FMemoHint->installEventFilter(this);

    FXPBitBtnApercu = new TXPBitBtn(this);
    FXPBitBtnApercu->setObjectName(QStringLiteral("XPBitBtnApercu"));
    FXPBitBtnApercu->setToolTip(QStringLiteral("Aperçu"));
    FXPBitBtnApercu->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FXPBitBtnApercu->setGeometry(4, 4, 20, 20);
    FXPBitBtnCopier = new TXPBitBtn(this);
    FXPBitBtnCopier->setObjectName(QStringLiteral("XPBitBtnCopier"));
    FXPBitBtnCopier->setToolTip(QStringLiteral("Copier"));
    FXPBitBtnCopier->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    FXPBitBtnCopier->setGeometry(26, 4, 20, 20);
    for (TXPBitBtn* b : {FXPBitBtnApercu, FXPBitBtnCopier}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
    }
    connect(FXPBitBtnApercu, &QPushButton::clicked, this, &TFormHintFenetre::Apercu);
    connect(FXPBitBtnCopier, &QPushButton::clicked, this, &TFormHintFenetre::Copier);

    FVirtualImageFermer = new QLabel(this);
    FVirtualImageFermer->setObjectName(QStringLiteral("VirtualImageFermer"));
    FVirtualImageFermer->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    FVirtualImageFermer->resize(16, 16);
    FVirtualImageFermer->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter takes the mouse release on it as the click.
    FVirtualImageFermer->installEventFilter(this);

    // Place: the control's bottom-right corner, or the centre of the screen.
    FMemoHint->setPlainText(QString(Texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The size must be set before the placing below, since centring uses width() and height().
    resize(CalculerTaille(Texte, font()));
    if (Controle) {
        const QPoint origine = Controle->mapToGlobal(QPoint(0, 0));
        // Kept for paintEvent, which returns a note with a negative position to this corner.
        // Without a control both values stay 0.
        FLeftSave = origine.x() + Controle->width();
        FTopSave = origine.y() + Controle->height();
        move(FLeftSave, FTopSave);
    } else {
        const QRect bureau = Bureau();
        move(bureau.x() + (bureau.width() - width()) / 2, bureau.y() + (bureau.height() - height()) / 2);
    }
    if (Visible)
        show();
}

TFormHintFenetre::~TFormHintFenetre() = default;

// Changes the text only: the note keeps its present size, and a longer text scrolls.
void TFormHintFenetre::SetTexteInfos(const QString& Texte)
{
    FMemoHint->setPlainText(QString(Texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    show();
}

QString TFormHintFenetre::Texte() const { return FMemoHint->toPlainText(); }

// Runs on each resize event, and AfficherHintFenetre calls it after its move, because a move alone
// raises no such event. Only the right and bottom edges are checked: on a 1920-wide desktop a note
// 300 wide at 1700 goes to 1620.
void TFormHintFenetre::Redimensionner()
{
    QPainterPath chemin;
    chemin.addRoundedRect(QRectF(0, 0, width(), height()), Arrondi / 2.0, Arrondi / 2.0);
    setMask(QRegion(chemin.toFillPolygon().toPolygon()));
    const QRect bureau = Bureau();
    int gauche = x();
    int haut = y();
    if (gauche + width() > bureau.width())
        gauche = bureau.width() - width();
    if (haut + height() > bureau.height())
        haut = bureau.height() - height();
    if (gauche != x() || haut != y())
        move(gauche, haut);
    FMemoHint->setGeometry(8, 28, width() - 16, height() - 36);
    FVirtualImageFermer->move(width() - 16 - 6, 6);
}

void TFormHintFenetre::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Redimensionner();
}

void TFormHintFenetre::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // Each axis is tested on its own: at (-90, 200) only the left changes, to FLeftSave.
    if (x() < 0 || y() < 0)
        move(x() < 0 ? FLeftSave : x(), y() < 0 ? FTopSave : y());
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(QPen(Qt::black, 1));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), Arrondi / 2.0, Arrondi / 2.0);
}

void TFormHintFenetre::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    close();
}

bool TFormHintFenetre::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Any key closes the note, whichever of its controls has the focus.
        close();
        // Swallowed, so the memo or button does not also act on the key.
        return true;
    }
    if (o == FVirtualImageFermer && e->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFormHintFenetre::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // ActivationChange arrives on gaining as well as on losing activation, hence the
    // isActiveWindow test.
    if (e->type() == QEvent::ActivationChange && FFermetureSurDesactivation && isVisible()
        && !isActiveWindow())
        close();
}

void TFormHintFenetre::Copier() { QApplication::clipboard()->setText(FMemoHint->toPlainText()); }

// Hiding the note and opening a preview can both take the activation away. The flag is off
// meanwhile so that changeEvent does not close, and so delete, the note while its text and titles
// are still needed; the final close frees it.
void TFormHintFenetre::Apercu()
{
    FFermetureSurDesactivation = false;
    hide();
    if (FEvtApercu)
        FEvtApercu();
    else
        ServicesImpression::ImprimerTexte(FTitreEd, FCadreEd1, FCadreEd2,
                                          FMemoHint->toPlainText().split(QLatin1Char('\n')), true);
    FFermetureSurDesactivation = true;
    close();
}

TFormHintFenetre* AfficherHintFenetre(QWidget* Controle, int X, int Y, const QString& Texte,
                                      const QString& TitreEd, const QString& CadreEd1,
                                      const QString& CadreEd2)
{
    auto* note = new TFormHintFenetre(Controle, Texte, false, TitreEd, CadreEd1, CadreEd2);
    int gauche = note->x();
    int haut = note->y();
    // Example for -1: a control at 400, 100 wide, and a note 300 wide give 400 - 200 / 2 = 300.
    // Without a control, -1 keeps the constructor's centring.
    if (X == -1 && Controle)
        gauche = Controle->x() - (note->width() - Controle->width()) / 2;
    else if (X != -2 && X != -1)
        gauche = X;
    if (Y == -1 && Controle)
        haut = Controle->y() - (note->height() - Controle->height()) / 2;
    else if (Y != -2 && Y != -1)
        haut = Y;
    note->move(gauche, haut);
    note->Redimensionner();
    note->show();
    note->raise();
    // The note closes on losing activation, so it has to gain it first.
    note->activateWindow();
    return note;
}

TFormHintFenetre* AfficherHintFenetre(QWidget* Controle, const QString& Texte,
                                      const QString& TitreEd, const QString& CadreEd1,
                                      const QString& CadreEd2)
{
    return AfficherHintFenetre(Controle, -2, -2, Texte, TitreEd, CadreEd1, CadreEd2);
}
