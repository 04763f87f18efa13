#include "forms/F_Attente.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DB.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <thread>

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
    // A message longer than a line is read whole on two or three.
    LabelAttente->setWordWrap(true);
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

void TFormAttente::AutoriserAbandon(bool Autoriser)
{
    FAbandonAutorise = Autoriser;
}

void TFormAttente::keyPressEvent(QKeyEvent* e)
{
    // Before its processing has started as while it runs: a key pressed as the window shows is
    // not lost.
    if (e->key() == Qt::Key_Escape && (FTraitementEnCours || !FTraite)) {
        if (FAbandonAutorise)
            FAbandonDemande = true;
        e->accept();
        return;
    }
    TFicheMacro::keyPressEvent(e);
}

void TFormAttente::closeEvent(QCloseEvent* e)
{
    // The window goes once its processing has ended (it then closes itself). A close that comes
    // before the processing has started (the window manager shows the close box before the window
    // is exposed) does not take the window away from a processing still owed: that processing
    // starts as planned, in the window, and a wait the person may give up takes the close as its
    // give-up at its first look.
    if (FTraitementEnCours || !FTraite) {
        if (FAbandonAutorise)
            FAbandonDemande = true;
        e->ignore();
        return;
    }
    TFicheMacro::closeEvent(e);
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
        } catch (const EAttenteAbandonnee& e) {
            // A wait given up, said in its own words.
            FErreur = true;
            KweMessageDlg::Afficher(e.Message(), mtWarning, TMsgDlgButtons{mbOK});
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

void TAttente::SetAbandonAutorise(bool Value)
{
    FAbandonAutorise = Value;
    if (FFenetre)
        FFenetre->AutoriserAbandon(Value);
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
    FFenetre->AutoriserAbandon(FAbandonAutorise);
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

// ---- The main thread's wait behind the waiting window ----

namespace {

thread_local int SansAbandon = 0;

// A wait shorter than this shows no window.
constexpr std::chrono::milliseconds KAttenteSansFenetre{100};
constexpr std::chrono::milliseconds KPause{20};

QString TexteAffiche(const TAttenteDerriereFenetre& Attente, bool Abandonnable)
{
    const QString texte = Attente.Texte ? Attente.Texte() : QStringLiteral("Traitement en cours...");
    return Abandonnable ? texte + QStringLiteral("\nÉchap pour abandonner.") : texte;
}

[[noreturn]] void Abandonner(const TAttenteDerriereFenetre& Attente)
{
    throw EAttenteAbandonnee(Attente.Abandon ? Attente.Abandon() : QStringLiteral("Attente abandonnée : rien n'a été enregistré."));
}

// The wait inside the shown window F, whose processing runs: its message (and its progress bar,
// which stands still meanwhile) give way to the wait's for the time of the wait.
void AttendreDansFenetre(TFormAttente& F, const TAttenteDerriereFenetre& Attente, const std::function<bool()>& Essayer,
                         bool Abandonnable)
{
    const QPointer<TFormAttente> fenetre(&F);
    struct TRemise {
        QPointer<TFormAttente> Fenetre;
        QString Texte;
        bool Barre;
        bool Abandon;
        ~TRemise()
        {
            if (!Fenetre)
                return;
            Fenetre->AppliquerTexte(Texte);
            Fenetre->AdvProgressBar->setVisible(Barre);
            if (Fenetre->AbandonAutorise() != Abandon) {
                Fenetre->AutoriserAbandon(Abandon);
                Fenetre->OublierAbandon();
            }
        }
    } remise{fenetre, F.LabelAttente->text(), !F.AdvProgressBar->isHidden(), F.AbandonAutorise()};
    F.AdvProgressBar->setVisible(false);
    // A window shown for this wait allows it from its first moment (a key pressed as it shows is
    // not lost); one that did not lets the person give up from now on.
    if (F.AbandonAutorise() != Abandonnable) {
        F.AutoriserAbandon(Abandonnable);
        F.OublierAbandon();
    }
    QString affiche;
    for (;;) {
        if (Essayer())
            return;
        const QString texte = TexteAffiche(Attente, Abandonnable);
        if (fenetre && texte != affiche) {
            fenetre->AppliquerTexte(texte);
            affiche = texte;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (fenetre && fenetre->AbandonDemande())
            Abandonner(Attente);
        std::this_thread::sleep_for(KPause);
    }
}

}   // namespace

TAttenteSansAbandon::TAttenteSansAbandon() { ++SansAbandon; }

TAttenteSansAbandon::~TAttenteSansAbandon() { --SansAbandon; }

bool TAttenteSansAbandon::AbandonPossible() { return SansAbandon == 0; }

void AttendreDerriereFenetreAttente(const TAttenteDerriereFenetre& Attente, const std::function<bool()>& Essayer)
{
    if (Essayer())
        return;
    if (!SurThreadPrincipal()) {
        while (!Essayer())
            std::this_thread::sleep_for(KPause);
        return;
    }
    // A short wait is not shown.
    const auto montrer = std::chrono::steady_clock::now() + KAttenteSansFenetre;
    while (std::chrono::steady_clock::now() < montrer) {
        std::this_thread::sleep_for(KPause);
        if (Essayer())
            return;
    }
    const bool abandonnable = TAttenteSansAbandon::AbandonPossible();
    // Inside a waiting window whose processing waits: that window shows the wait.
    if (auto* ouverte = qobject_cast<TFormAttente*>(QApplication::activeModalWidget());
        ouverte && ouverte->isVisible() && ouverte->TraitementEnCours()) {
        AttendreDansFenetre(*ouverte, Attente, Essayer, abandonnable);
        return;
    }
    bool fait = false;
    std::exception_ptr erreur;
    TAttente attente;
    attente.setObjectName(QStringLiteral("AttenteDerriereFenetre"));
    attente.SetTexte(TexteAffiche(Attente, abandonnable));
    attente.SetAbandonAutorise(abandonnable);
    attente.SurTraitement = [&](QObject*) {
        try {
            if (TFormAttente* f = attente.Fenetre())
                AttendreDansFenetre(*f, Attente, Essayer, abandonnable);
            fait = true;
        } catch (...) {
            erreur = std::current_exception();
        }
    };
    // The wait never goes on without its window: should the window go before its processing ran
    // (hidden by other means than a close), a wait the person may give up is given up, nothing
    // having been taken; one that must end is shown again.
    for (;;) {
        attente.Executer();
        if (erreur)
            std::rethrow_exception(erreur);
        if (fait)
            return;
        if (abandonnable)
            Abandonner(Attente);
        if (Essayer())
            return;
    }
}
