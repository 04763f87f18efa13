#include "forms/F_Attente.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

namespace {

bool SurThreadPrincipal()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Restores the cursor of a processing when it ends, even by an exception.
class CurseurSablier {
public:
    CurseurSablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurSablier() { QApplication::restoreOverrideCursor(); }
    CurseurSablier(const CurseurSablier&) = delete;
    CurseurSablier& operator=(const CurseurSablier&) = delete;
};

void CentrerSurEcran(QWidget* w)
{
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(ecran->availableGeometry().center());
        w->move(r.topLeft());
    }
}

}

// ---- TFormAttente ----

TFormAttente::TFormAttente(QObject* AOwner) : TFicheMacro(nullptr)
{
    FAttente = qobject_cast<TAttente*>(AOwner);
    if (!FAttente)
        throw Exception(QStringLiteral("TFormAttente.FormCreate() : Le propriétaire de la classe doit être un composant TAttente"));
    setObjectName(QStringLiteral("FormAttente"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(329, 65);

    auto* cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::NoFrame);
    cadre->addWidget(Panel);

    auto* disposition = new QVBoxLayout(Panel);
    disposition->setContentsMargins(8, 6, 8, 6);
    disposition->setSpacing(6);
    LabelAttente = new QLabel(Panel);
    LabelAttente->setObjectName(QStringLiteral("LabelAttente"));
    LabelAttente->setAlignment(Qt::AlignCenter);
    disposition->addWidget(LabelAttente);
    AdvProgressBar = new QProgressBar(Panel);
    AdvProgressBar->setObjectName(QStringLiteral("AdvProgressBar"));
    AdvProgressBar->setTextVisible(false);
    AdvProgressBar->setFixedHeight(16);
    AdvProgressBar->setRange(0, 1);
    AdvProgressBar->setValue(0);
    AdvProgressBar->setVisible(false);
    disposition->addWidget(AdvProgressBar);

    if (CouleurFondFiches != 0) {
        Panel->setAutoFillBackground(true);
        QPalette p = Panel->palette();
        p.setColor(QPalette::Window, CouleurVCL(CouleurFondFiches));
        Panel->setPalette(p);
    }
}

TFormAttente::~TFormAttente() = default;

void TFormAttente::AppliquerTitre(const QString& Titre)
{
    setWindowTitle(Titre);
}

void TFormAttente::AppliquerTexte(const QString& Texte)
{
    LabelAttente->setText(Texte);
}

void TFormAttente::AppliquerValeurMax(int ValeurMax)
{
    // A range of 0..0 would show Qt's busy animation: the bar is hidden then anyway.
    AdvProgressBar->setRange(0, qMax(1, ValeurMax));
    AdvProgressBar->setVisible(ValeurMax > 0);
}

void TFormAttente::AppliquerPosition(int Position)
{
    AdvProgressBar->setValue(qBound(AdvProgressBar->minimum(), Position, AdvProgressBar->maximum()));
}

void TFormAttente::DoShow()
{
    TFicheMacro::DoShow();
    CentrerSurEcran(this);
    // The processing starts at the first activation; should the platform not activate the window
    // (no window manager), the queued call starts it once the modal loop runs.
    QMetaObject::invokeMethod(this, [this] { Traiter(); }, Qt::QueuedConnection);
}

void TFormAttente::DoActivate()
{
    TFicheMacro::DoActivate();
    Traiter();
}

void TFormAttente::Traiter()
{
    if (FTraite || FTraitementEnCours || !isVisible())
        return;
    // The work blocks the event loop: the window must be on the screen before it starts, or the
    // user sees nothing until it ends. A window system maps and exposes a window some time after
    // it is shown (and may activate it before); a platform that never exposes it is waited for
    // a moment only.
    if (QWindow* fenetre = windowHandle(); fenetre && !fenetre->isExposed() && FAttentesAffichage < 100) {
        ++FAttentesAffichage;
        QTimer::singleShot(10, this, [this] { Traiter(); });
        return;
    }
    FTraite = true;
    FTraitementEnCours = true;
    {
        CurseurSablier sablier;
        repaint();
        // What is drawn reaches the window system before the event loop stops.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QGuiApplication::sync();
        try {
            if (FAttente->SurTraitement)
                FAttente->SurTraitement(FAttente);
        } catch (const EAbort&) {
            FErreur = true;
        } catch (const std::exception& e) {
            FErreur = true;
            AfficherErreurNonTraitee(e);
        }
    }
    FTraitementEnCours = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- TAttente ----

TAttente::TAttente(QObject* AOwner) : QObject(AOwner) {}

TAttente::~TAttente() = default;

void TAttente::Rafraichir()
{
    if (FFenetre && FFenetre->isVisible() && SurThreadPrincipal())
        QCoreApplication::processEvents();
}

void TAttente::SetTitre(const QString& Value)
{
    FTitre = Value;
    if (FFenetre) {
        FFenetre->AppliquerTitre(Value);
        Rafraichir();
    }
}

void TAttente::SetTexte(const QString& Value)
{
    FTexte = Value;
    if (FFenetre) {
        FFenetre->AppliquerTexte(Value);
        Rafraichir();
    }
}

void TAttente::SetValeurMax(int Value)
{
    FValeurMax = Value;
    if (FFenetre) {
        FFenetre->AppliquerValeurMax(Value);
        Rafraichir();
    }
}

void TAttente::SetPosition(int Value)
{
    FPosition = Value;
    if (FFenetre) {
        FFenetre->AppliquerPosition(Value);
        Rafraichir();
    }
}

void TAttente::Executer()
{
    if (!SurTraitement)
        return;
    if (!SurThreadPrincipal()) {
        SurTraitement(this);
        return;
    }
    if (FFenetre)
        throw Exception(QStringLiteral("TAttente.Executer() : ") + objectName() + QStringLiteral(" s'appelle lui-même"));

    FFenetre = std::make_unique<TFormAttente>(this);
    FFenetre->AppliquerTitre(FTitre);
    FFenetre->AppliquerTexte(FTexte);
    FFenetre->AppliquerValeurMax(FValeurMax);
    FFenetre->AppliquerPosition(FPosition);
    bool erreur = false;
    try {
        FFenetre->ShowModal();
        erreur = FFenetre->Erreur();
    } catch (...) {
        FFenetre.reset();
        throw;
    }
    FFenetre.reset();
    if (erreur)
        throw EAbort(QString());
}
