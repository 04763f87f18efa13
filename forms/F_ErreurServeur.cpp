/*
 * Shows a modal connection-problem dialog that ends in a retry, asked for by the user or by a
 * countdown, or in a confirmed abort. Each showing restarts the countdown in DoShow, and the
 * button and the last timer tick both end in Reessayer. FAutoriserFermeture separates the two
 * outcomes: Reessayer sets it so that DoCloseQuery lets the window go without a question, while
 * other closes must be confirmed. The try counter outlives a showing and goes back to 1 only
 * through Reinitialiser. The maximum is displayed here, but nothing in this class stops at it.
 */
#include "forms/F_ErreurServeur.h"

#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TFormErreurServeur::TFormErreurServeur(QWidget* AOwner) : TFicheMacro(AOwner)
{
    setObjectName(QStringLiteral("FormErreurServeur"));
    SetCaption(QStringLiteral("Problème de connexion"));

    FImage1 = new QLabel(this);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    FLabel1 = new QLabel(QStringLiteral("Patientez quelques secondes avant de réessayer."), this);
    FLabel1->setObjectName(QStringLiteral("Label1"));

    FXPBitBtnReessayer = new TXPBitBtn(this);
    FXPBitBtnReessayer->setObjectName(QStringLiteral("XPBitBtnReessayer"));
    FXPBitBtnReessayer->SetCaption(QStringLiteral("Réessayer [30]"));
    FXPBitBtnReessayer->setDefault(true);
    FXPBitBtnAnnuler = new TXPBitBtn(this);
    FXPBitBtnAnnuler->setObjectName(QStringLiteral("XPBitBtnAnnuler"));
    FXPBitBtnAnnuler->SetCaption(QStringLiteral("Annuler"));
    // "Annuler" needs only a modal result, whereas "Réessayer" needs a handler, since it must
    // count the try and allow the close first.
    SetButtonModalResult(FXPBitBtnAnnuler, mrAbort);
    connect(FXPBitBtnReessayer, &QAbstractButton::clicked, this, [this] { Reessayer(); });

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { SurTimer(); });

    auto* message = new QHBoxLayout;
    message->addWidget(FImage1);
    message->addWidget(FLabel1, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(FXPBitBtnReessayer);
    boutons->addWidget(FXPBitBtnAnnuler);
    auto* disposition = new QVBoxLayout(this);
    disposition->addLayout(message);
    disposition->addLayout(boutons);
}

TFormErreurServeur::~TFormErreurServeur() = default;

void TFormErreurServeur::Enregistrer()
{
    // The factory builds a new dialog without a parent at each call and hands its ownership to the
    // caller.
    EnregistrerFormErreurServeur([] { return std::make_unique<TFormErreurServeur>(); });
}

int TFormErreurServeur::ShowModal()
{
    return TFicheMacro::ShowModal();
}

void TFormErreurServeur::Reinitialiser()
{
    FNbEssai = 1;
}

void TFormErreurServeur::AfficherReessayer()
{
    FXPBitBtnReessayer->SetCaption(QStringLiteral("Réessayer [%1]").arg(FTempsRestant));
}

void TFormErreurServeur::DoShow()
{
    // With the default values the first showing reads (1/5), and the one after a retry (2/5).
    SetCaption(QStringLiteral("Problème de connexion (%1/%2)").arg(FNbEssai).arg(FMaxEssais));
    FTempsRestant = 30;
    AfficherReessayer();
    FTimer->start();
    // A previous retry left this true; without the reset, "Annuler" would close a reused dialog
    // without asking.
    FAutoriserFermeture = false;
    TFicheMacro::DoShow();
}

void TFormErreurServeur::SurTimer()
{
    // The first tick shows 29; the thirtieth reaches 0 and retries without the user.
    --FTempsRestant;
    AfficherReessayer();
    if (FTempsRestant <= 0)
        Reessayer();
}

void TFormErreurServeur::Reessayer()
{
    ++FNbEssai;
    // Stopped at once so that no further tick can count a second try while the dialog is closing.
    FTimer->stop();
    // Must come before the modal result, because DoCloseQuery reads it to decide whether to ask.
    FAutoriserFermeture = true;
    SetModalResult(mrCancel);
}

bool TFormErreurServeur::DoCloseQuery()
{
    if (!TFicheMacro::DoCloseQuery())
        return false;
    if (FAutoriserFermeture)
        return true;
    // Any close but a retry: the countdown waits for the answer.
    FTimer->stop();
    // The timer is stopped during this question, since a countdown reaching 0 would otherwise
    // retry underneath it. On a refusal it resumes from the seconds left, not from 30.
    if (KweMessageDlg::Afficher(QStringLiteral("Etes-vous sûr de vouloir fermer l'application ?"),
                                mtConfirmation, mbYesNo) == mrYes)
        return true;
    FTimer->start();
    return false;
}

void TFormErreurServeur::closeEvent(QCloseEvent* e)
{
    // The window's close box means "Annuler": once confirmed, the application closes.
    if (!FAutoriserFermeture && IsModal()) {
        // The close event itself is refused and replaced by the result "Annuler" gives. A close
        // already allowed by a retry, or one outside a modal run, goes on to the base class.
        e->ignore();
        SetModalResult(mrAbort);
        return;
    }
    TFicheMacro::closeEvent(e);
}

void TFormErreurServeur::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // "Annuler" is the cancel button: Escape presses it.
    if (key == Qt::Key_Escape && shift == Qt::NoModifier) {
        // Cleared to mark the key as handled; Escape with a modifier is left to the base class.
        key = 0;
        FXPBitBtnAnnuler->click();
        return;
    }
    TFicheMacro::DoKeyDown(key, shift);
}
