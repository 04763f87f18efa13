/*
 * Runs a caller-supplied processing once inside a modal window that shows its progress on two
 * labelled bars. Executer arms the run and opens the window, and showing or activating it then
 * leads to Traiter, which calls SurTraitement and finally queues the close. The processing moves
 * the bars through the window's setters, each of which pumps the event loop so that the change is
 * painted. Failures are stored while the window is open and thrown from Executer after ShowModal
 * returns. FTraite is the state that ties this together: it is false only between arming and the
 * start of the processing.
 */
#include "forms/F_DoubleBarreProgression.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QProgressBar* NouvelleBarre(QWidget* parent, const QString& nom)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(nom);
    barre->setFixedSize(449, 16);
    barre->setTextVisible(false);
    // A 0..0 range would show Qt's busy animation: a maximum of 0 is kept as 0..1 at position 0.
    barre->setRange(0, 1);
    // A new QProgressBar has no position yet and reports -1, so 0 is set to make the position
    // getters start at 0.
    barre->setValue(0);
    return barre;
}

void DefinirMax(QProgressBar* barre, int max)
{
    // The position is read first because setRange resets the bar when its value falls outside the
    // new range. With a bar at 80 of 100 and a new max of 50, the reset would lose the 80; here it
    // is brought back as 50. With a max of 0 the range becomes 0..1 and the position 0.
    const int position = barre->value();
    barre->setRange(0, qMax(1, max));
    barre->setValue(qBound(0, position, qMax(0, max)));
}

}

// ---- TFormDoubleBarreProgression ----

TFormDoubleBarreProgression::TFormDoubleBarreProgression(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormDoubleBarreProgression"));
    setWindowTitle(QStringLiteral("Fenêtre de double barre de progression"));
    // CustomizeWindowHint with only a title hint leaves out the close button, so the title bar
    // offers no way to close the window during the processing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(484, 140);

    auto* cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(8, 8, 8, 8);
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    cadre->addWidget(GroupBox);
    auto* disposition = new QVBoxLayout(GroupBox);
    LabelHaut = new QLabel(GroupBox);
    LabelHaut->setObjectName(QStringLiteral("LabelHaut"));
    ProgressBarreHaut = NouvelleBarre(GroupBox, QStringLiteral("ProgressBarreHaut"));
    LabelBas = new QLabel(GroupBox);
    LabelBas->setObjectName(QStringLiteral("LabelBas"));
    ProgressBarreBas = NouvelleBarre(GroupBox, QStringLiteral("ProgressBarreBas"));
    disposition->addWidget(LabelHaut);
    disposition->addWidget(ProgressBarreHaut);
    disposition->addWidget(LabelBas);
    disposition->addWidget(ProgressBarreBas);

    // primaryScreen() is null when no screen is available; the window then keeps its default
    // place.
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
}

TFormDoubleBarreProgression::~TFormDoubleBarreProgression() = default;

void TFormDoubleBarreProgression::Rafraichir()
{
    // This delivers all pending events, not just paints, so handlers can run in the middle of the
    // processing, including the start call queued by DoShow. Traiter must therefore stand being
    // entered again.
    QCoreApplication::processEvents();
}

void TFormDoubleBarreProgression::SetMaxBarreHaut(int Value)
{
    // The requested value is kept apart from the bar because the bar's own maximum is never below
    // 1: after a call with 0, MaxBarreHaut() still returns 0.
    FMaxHaut = Value;
    DefinirMax(ProgressBarreHaut, Value);
    Rafraichir();
}

void TFormDoubleBarreProgression::SetPositionBarreHaut(int Value)
{
    // Positions are clamped to the current maximum, so the maximum has to be set first: on a new
    // window, 40 set before a maximum of 100 is cut to 1 and stays there.
    ProgressBarreHaut->setValue(qBound(0, Value, ProgressBarreHaut->maximum()));
    Rafraichir();
}

void TFormDoubleBarreProgression::SetIntituleHaut(const QString& Value)
{
    LabelHaut->setText(Value);
    Rafraichir();
}

void TFormDoubleBarreProgression::SetMaxBarreBas(int Value)
{
    FMaxBas = Value;
    DefinirMax(ProgressBarreBas, Value);
    Rafraichir();
}

void TFormDoubleBarreProgression::SetPositionBarreBas(int Value)
{
    ProgressBarreBas->setValue(qBound(0, Value, ProgressBarreBas->maximum()));
    Rafraichir();
}

void TFormDoubleBarreProgression::SetIntituleBas(const QString& Value)
{
    LabelBas->setText(Value);
    Rafraichir();
}

void TFormDoubleBarreProgression::SetTitre(const QString& Value)
{
    setWindowTitle(Value);
    Rafraichir();
}

int TFormDoubleBarreProgression::PositionBarreHaut() const
{
    return ProgressBarreHaut->value();
}

QString TFormDoubleBarreProgression::IntituleHaut() const
{
    return LabelHaut->text();
}

int TFormDoubleBarreProgression::PositionBarreBas() const
{
    return ProgressBarreBas->value();
}

QString TFormDoubleBarreProgression::IntituleBas() const
{
    return LabelBas->text();
}

void TFormDoubleBarreProgression::Executer()
{
    // Arms Traiter for one run; until then, showing the window through SetVisible starts nothing.
    FTraite = false;
    FAutreErreur = nullptr;
    // A run without processing must not raise the failure of the previous run again.
    Erreur.clear();
    ShowModal();
    // Disarms again even if the window closed before the processing could start, so a later
    // showing does not launch it.
    FTraite = true;
    if (FAutreErreur) {
        // The pointer is moved to a local and the member cleared before throwing, so the window
        // does not keep the exception alive after the run.
        std::exception_ptr autre = FAutreErreur;
        FAutreErreur = nullptr;
        std::rethrow_exception(autre);
    }
    if (!Erreur.isEmpty())
        throw Exception(Erreur);
}

void TFormDoubleBarreProgression::DoShow()
{
    TForm::DoShow();
    // Started at activation; the queued call covers a platform that never activates the window.
    QMetaObject::invokeMethod(this, [this] { Traiter(); }, Qt::QueuedConnection);
}

void TFormDoubleBarreProgression::DoActivate()
{
    TForm::DoActivate();
    Traiter();
}

void TFormDoubleBarreProgression::Traiter()
{
    // Two triggers can reach this point for one showing, the activation and the queued call; the
    // first one wins. A queued call that arrives after the window was hidden is dropped.
    if (FTraite || !isVisible())
        return;
    // Set before the processing starts, because its setters pump events and could otherwise bring
    // the second trigger in here and start it twice.
    FTraite = true;
    if (SurTraitement) {
        Erreur.clear();
        try {
            SurTraitement(this);
        } catch (const Exception& e) {
            Erreur = e.Message();
        } catch (const std::exception& e) {
            Erreur = QString::fromUtf8(e.what());
        } catch (...) {
            // Nothing may cross the event loop: kept and raised again once the window has closed.
            FAutreErreur = std::current_exception();
        }
    }
    // Queued, so the window closes from the event loop and not from within the activation that led
    // here. It is also reached without a SurTraitement or after a failure, so the modal call still
    // ends.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- TDoubleBarreProgression ----

TDoubleBarreProgression::TDoubleBarreProgression(QObject* AOwner)
    : QObject(AOwner), FFenetre(std::make_unique<TFormDoubleBarreProgression>())
{
}

TDoubleBarreProgression::~TDoubleBarreProgression() = default;

void TDoubleBarreProgression::SetVisible(bool Value)
{
    FFenetre->setVisible(Value);
}

void TDoubleBarreProgression::Executer()
{
    // Copied at each run: a handler changed on the component takes effect at the next Executer,
    // and one set directly on the window is overwritten.
    FFenetre->SurTraitement = SurTraitement;
    FFenetre->Executer();
}
