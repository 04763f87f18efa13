/*
 * Drives a step-by-step job behind a modal progress window. Executer creates the window, copies
 * the stored title, text, maximum and button state into it, and blocks in ShowModal. Boucler,
 * started by activation or by a queued call, then runs the steps and asks the window to close,
 * which lets Executer return and destroy it. SetValeur processes events at each step, so the
 * window is redrawn and cancel clicks are seen, but other code can also run between steps.
 */
#include "forms/Progression.h"

#include "core/U_KWEDemarrage.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

void Colorer(QFrame* panel, uint32_t couleur)
{
    // Without it a child frame would not paint its Window colour.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, CouleurVCL(couleur));
    panel->setPalette(p);
}

}

// ---- TFormProgression ----

TFormProgression::TFormProgression(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormProgression"));
    setWindowTitle(QStringLiteral("Patientez..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(338, 95);

    auto* cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->setSpacing(0);

    PanelProgression = new QFrame(this);
    PanelProgression->setObjectName(QStringLiteral("PanelProgression"));
    auto* haut = new QVBoxLayout(PanelProgression);
    haut->setContentsMargins(9, 6, 9, 4);
    LabelInfos = new QLabel(PanelProgression);
    LabelInfos->setObjectName(QStringLiteral("LabelInfos"));
    haut->addWidget(LabelInfos);
    AdvProgressBar = new QProgressBar(PanelProgression);
    AdvProgressBar->setObjectName(QStringLiteral("AdvProgressBar"));
    AdvProgressBar->setFixedSize(320, 18);
    AdvProgressBar->setTextVisible(false);
    // A range of 0 to 0 would turn the bar into Qt's busy indicator; SetValeurMaxi keeps at least
    // 1 for the same reason.
    AdvProgressBar->setRange(0, 1);
    AdvProgressBar->setValue(0);
    haut->addWidget(AdvProgressBar);
    cadre->addWidget(PanelProgression);

    PanelAnnuler = new QFrame(this);
    PanelAnnuler->setObjectName(QStringLiteral("PanelAnnuler"));
    PanelAnnuler->setFixedHeight(40);
    auto* bas = new QHBoxLayout(PanelAnnuler);
    bas->setContentsMargins(0, 4, 0, 8);
    BitBtnAnnuler = new QPushButton(QStringLiteral("&Annuler"), PanelAnnuler);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->setAutoDefault(false);
    bas->addStretch();
    bas->addWidget(BitBtnAnnuler);
    bas->addStretch();
    cadre->addWidget(PanelAnnuler);

    if (CouleurFondFiches != 0) {
        Colorer(PanelProgression, CouleurFondFiches);
        Colorer(PanelAnnuler, CouleurFondFiches);
    }
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
}

TFormProgression::~TFormProgression() = default;

void TFormProgression::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    TForm::DoKeyDown(key, shift);
    // "&Annuler" is the window's Escape button while it is shown.
    if (key == Qt::Key_Escape && BitBtnAnnuler->isVisible() && BitBtnAnnuler->isEnabled()) {
        key = 0;
        // The click sets FAnnuler through the connection made in Executer.
        BitBtnAnnuler->click();
    }
}

// ---- TFeuilleProgression ----

TFeuilleProgression::TFeuilleProgression(QObject* AOwner) : QObject(AOwner) {}

TFeuilleProgression::~TFeuilleProgression() = default;

// Like the other setters, stores the value first, so that it can be given before the window
// exists; Executer passes it on later.
void TFeuilleProgression::SetTitre(const QString& Value)
{
    FTitre = Value;
    if (FFenetre)
        FFenetre->setWindowTitle(Value);
}

void TFeuilleProgression::SetTexte(const QString& Value)
{
    FTexte = Value;
    if (FFenetre)
        FFenetre->LabelInfos->setText(Value);
}

void TFeuilleProgression::SetBoutonAnnuler(bool Value)
{
    FBoutonAnnuler = Value;
    if (FFenetre)
        FFenetre->PanelAnnuler->setVisible(Value);
}

void TFeuilleProgression::SetValeurMaxi(int Value)
{
    FValeurMaxi = Value;
    if (FFenetre)
        FFenetre->AdvProgressBar->setRange(0, qMax(1, Value));
    SetValeur(0);
}

void TFeuilleProgression::SetValeur(int Value)
{
    FValeur = Value;
    if (!FFenetre)
        return;
    // Only the bar is bounded: with a maximum of 10, a value of 12 shows 10 while Valeur() answers
    // 12.
    if (FValeurMaxi > 0)
        FFenetre->AdvProgressBar->setValue(qBound(0, Value, FValeurMaxi));
    QCoreApplication::processEvents();
}

void TFeuilleProgression::Rafraichir()
{
    if (FFenetre && FFenetre->isVisible())
        FFenetre->repaint();
}

void TFeuilleProgression::Executer()
{
    // Cleared before the early return, so that a cancel from an earlier run does not linger.
    FAnnuler = false;
    if (FValeurMaxi <= 0)
        return;
    FBoucleLancee = false;
    FFenetre = std::make_unique<TFormProgression>();
    TFormProgression* fenetre = FFenetre.get();
    fenetre->OnActivate = [this] { Boucler(); };
    // Without a window manager the window may never be activated: the queued call starts the
    // loop once the modal loop runs (the started flag keeps it to one run).
    fenetre->OnShow = [this, fenetre] {
        // The window is the context object, so the call is dropped if the window is destroyed
        // first.
        QMetaObject::invokeMethod(fenetre, [this] { Boucler(); }, Qt::QueuedConnection);
    };
    connect(fenetre->BitBtnAnnuler, &QPushButton::clicked, this, [this] { FAnnuler = true; });

    // Setting each property to its own value copies it into the new window; SetValeurMaxi also
    // puts Valeur back to 0.
    SetTitre(FTitre);
    SetTexte(FTexte);
    SetValeurMaxi(FValeurMaxi);
    SetBoutonAnnuler(FBoutonAnnuler);
    try {
        fenetre->ShowModal();
    } catch (...) {
        FFenetre.reset();
        throw;
    }
    FFenetre.reset();
}

void TFeuilleProgression::Boucler()
{
    if (FBoucleLancee || FValeurMaxi <= 0 || !FFenetre || !FFenetre->isVisible())
        return;
    // Set before the first SetValeur, whose event processing can deliver the queued start while
    // this run is under way.
    FBoucleLancee = true;
    TFormProgression* fenetre = FFenetre.get();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fenetre->repaint();
    try {
        SetValeur(0);
        // The handler, if set, runs at least once; with a maximum of 3 it sees 1, 2 and 3. A
        // cancel noticed inside SetValeur still lets that step's handler run before the loop ends.
        // A handler that changes Valeur shifts the count.
        do {
            SetValeur(FValeur + 1);
            if (SurIncrementationValeur)
                SurIncrementationValeur(this);
            // Picks up a click made during the handler before the condition is tested.
            if (FBoutonAnnuler)
                QCoreApplication::processEvents();
        } while (FValeur < FValeurMaxi && !FAnnuler && FFenetre);
        QApplication::restoreOverrideCursor();
    } catch (const Exception& e) {
        // Override cursors stack, so the wait cursor is popped before the message box shows.
        QApplication::restoreOverrideCursor();
        AfficherMessageDlg(e.Message(), mtError, TMsgDlgButtons{mbOK});
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        AfficherMessageDlg(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK});
    }
    // Queued, so that the close is handled by the event loop once this method has returned.
    if (FFenetre)
        QMetaObject::invokeMethod(FFenetre.get(), &QWidget::close, Qt::QueuedConnection);
}
