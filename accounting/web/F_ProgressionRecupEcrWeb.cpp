/*
 * Drives a modal progress window around a long handler supplied by the caller. Executer arms
 * FTraitementLance and opens the window; DoShow and DoActivate both lead to FormActivate, where
 * the first call to arrive runs FSurTraitement and later ones find the flag set. The running
 * handler can report through the setters, which redraw by way of AppliquerBarre and Rafraichir,
 * while FTraitementEnCours makes DoCloseQuery refuse to close. When the handler returns, that flag
 * drops and a queued close ends ShowModal. FSurTraitement has to be set before Executer, since an
 * empty handler starts nothing.
 */
#include "accounting/web/F_ProgressionRecupEcrWeb.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Titre.h"
#include "forms/U_KweMessageDlg.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString KLibelleLettrage = QStringLiteral("Synchronisation du lettrage...");
const QString KLibelleRapp = QStringLiteral("Synchronisation du rapprochement bancaire...");

QProgressBar* NouvelleBarre(QWidget* Parent, const QString& Nom)
{
    auto* barre = new QProgressBar(Parent);
    barre->setObjectName(Nom);
    barre->setFixedSize(429, 18);
    barre->setTextVisible(false);
    // A 0..0 range would show Qt's busy animation: a maximum of 0 is shown as 0..1 at position 0.
    barre->setRange(0, 1);
    barre->setValue(0);
    return barre;
}

// Takes both numbers as they come and bounds what is drawn. With Max 200, a Position of 250 is
// drawn as 200; with Max 0 or less, the range becomes 0..1 and the position is bounded to 0, so
// the bar stays empty rather than full.
void AppliquerBarre(QProgressBar* Barre, int Position, int Max)
{
    // The range goes first because QProgressBar ignores a value lying outside its current range.
    Barre->setRange(0, qMax(1, Max));
    Barre->setValue(qBound(0, Position, qMax(0, Max)));
}

}

TFormProgressionRecupEcrWeb::TFormProgressionRecupEcrWeb(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormProgressionRecupEcrWeb"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(474, 202);

    auto* cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(8, 8, 8, 8);
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    cadre->addWidget(GroupBox);
    auto* disposition = new QVBoxLayout(GroupBox);
    LabelEcritures = new QLabel(QStringLiteral("Intégration des écritures..."), GroupBox);
    LabelEcritures->setObjectName(QStringLiteral("LabelEcritures"));
    AdvProgressBarEcritures = NouvelleBarre(GroupBox, QStringLiteral("AdvProgressBarEcritures"));
    LabelSynchroLettrage = new QLabel(GroupBox);
    LabelSynchroLettrage->setObjectName(QStringLiteral("LabelSynchroLettrage"));
    AdvProgressBarLettrage = NouvelleBarre(GroupBox, QStringLiteral("AdvProgressBarLettrage"));
    LabelSynchroRapp = new QLabel(GroupBox);
    LabelSynchroRapp->setObjectName(QStringLiteral("LabelSynchroRapp"));
    AdvProgressBarRapp = NouvelleBarre(GroupBox, QStringLiteral("AdvProgressBarRapp"));
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEcritures, AdvProgressBarEcritures, LabelSynchroLettrage,
                                                      AdvProgressBarLettrage, LabelSynchroRapp, AdvProgressBarRapp})
        disposition->addWidget(w);

    // FormCreate.
    FIntituleLettrage = KLibelleLettrage;
    FIntituleRapp = KLibelleRapp;
    LabelSynchroLettrage->setText(FIntituleLettrage);
    LabelSynchroRapp->setText(FIntituleRapp);
    // The product the data go into: the firm's, or the client companies' one in client access.
    setWindowTitle(QStringLiteral("Intégration des données d'Norvik dans ")
                   + (DataModuleBDDCommun()->ModeAccesClient() ? KNomOffreWebEntreprise : QStringLiteral("Dravel")));

    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
}

TFormProgressionRecupEcrWeb::~TFormProgressionRecupEcrWeb() = default;

void TFormProgressionRecupEcrWeb::Executer()
{
    // Outside Executer the flag is true, so an activation of the window at another moment cannot
    // start the handler.
    FTraitementLance = false;
    ShowModal();
    FTraitementLance = true;
}

void TFormProgressionRecupEcrWeb::DoShow()
{
    TForm::DoShow();
    // Started at activation; the queued call covers a platform that never activates the window.
    QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TFormProgressionRecupEcrWeb::DoActivate()
{
    TForm::DoActivate();
    FormActivate();
}

void TFormProgressionRecupEcrWeb::FormActivate()
{
    if (FTraitementLance || !isVisible() || !FSurTraitement)
        return;
    // Raised before the handler is called: its progress calls reach processEvents, which can
    // deliver the FormActivate queued by DoShow, and the handler would then start a second time
    // inside itself.
    FTraitementLance = true;
    FTraitementEnCours = true;
    try {
        FSurTraitement(this);
    } catch (const std::exception& e) {
        // Nothing may cross the event loop: the error goes to the program's error display and the
        // window stays up, without its close request, until the user closes it.
        FTraitementEnCours = false;
        AfficherErreurNonTraitee(e);
        return;
    }
    FTraitementEnCours = false;
    // Queued so that the window closes after the current activation has been dealt with.
    // FTraitementEnCours is already false here, otherwise DoCloseQuery would refuse this close
    // too.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TFormProgressionRecupEcrWeb::DoCloseQuery()
{
    // The window manager's close (Alt+F4, the title bar's button) would hide the window while the
    // integration goes on unseen: the window stays until the run has ended.
    return !FTraitementEnCours && TForm::DoCloseQuery();
}

// Pending events run inside this call, so other code of the program may execute between two steps
// of the handler.
void TFormProgressionRecupEcrWeb::Rafraichir()
{
    repaint();
    QCoreApplication::processEvents();
}

// The value is stored unbounded, so position and maximum may be set in either order. Position 30
// under a maximum of 10 is drawn as 10, and once the maximum becomes 50 the bar moves to 30.
void TFormProgressionRecupEcrWeb::SetPositionBarreEcritures(int Value)
{
    FPositionBarreEcritures = Value;
    AppliquerBarre(AdvProgressBarEcritures, FPositionBarreEcritures, FMaxBarreEcritures);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetMaxBarreEcritures(int Value)
{
    FMaxBarreEcritures = Value;
    AppliquerBarre(AdvProgressBarEcritures, FPositionBarreEcritures, FMaxBarreEcritures);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetPositionBarreLet(int Value)
{
    FPositionBarreLet = Value;
    AppliquerBarre(AdvProgressBarLettrage, FPositionBarreLet, FMaxBarreLet);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetMaxBarreLet(int Value)
{
    FMaxBarreLet = Value;
    AppliquerBarre(AdvProgressBarLettrage, FPositionBarreLet, FMaxBarreLet);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetPositionBarreRapp(int Value)
{
    FPositionBarreRapp = Value;
    AppliquerBarre(AdvProgressBarRapp, FPositionBarreRapp, FMaxBarreRapp);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetMaxBarreRapp(int Value)
{
    FMaxBarreRapp = Value;
    AppliquerBarre(AdvProgressBarRapp, FPositionBarreRapp, FMaxBarreRapp);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetIntituleLettrage(const QString& Value)
{
    FIntituleLettrage = Value;
    LabelSynchroLettrage->setText(Value);
    Rafraichir();
}

void TFormProgressionRecupEcrWeb::SetIntituleRapp(const QString& Value)
{
    FIntituleRapp = Value;
    LabelSynchroRapp->setText(Value);
    Rafraichir();
}
