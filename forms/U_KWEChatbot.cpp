/*
 * Puts a chatbot button on a window, keeps it in the top-right corner and answers a click with a
 * warning that the chatbot is unavailable. The process-wide settings must be filled before a
 * launcher is built, since the constructor reads them once to choose the title and to decide on
 * the button. From then on the event filter set on the window calls PlacerBouton when the window
 * changes size. The window and the button are held by guarded pointers, each of which turns null
 * when its widget is destroyed.
 */
#include "forms/U_KWEChatbot.h"

#include "core/U_KWEChemin.h"
#include "forms/U_KweMessageDlg.h"

#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

uint8_t ChatbotTypeAppli = 0;
QString ChatbotRepertoire;
TChatbotCollaborateur ChatbotCollaborateur;
QString ChatbotParametres;

namespace {

constexpr int kLargeurBouton = 20;
constexpr int kHauteurBouton = 30;
constexpr int kMargeDroite = 10;

// The entry of Dossier named Nom whatever its case; empty when none.
QString TrouverEntree(const QString& Dossier, const QString& Nom)
{
    const QDir dir(Dossier);
    if (!dir.exists())
        return QString();
    // Listed and compared by hand because Linux file systems usually tell "ChatBot" from
    // "chatbot"; hidden entries count too.
    const QStringList entrees = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entrees)
        if (e.compare(Nom, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

// The icon "Demande assistance (chatbot)": a speech bubble with a question mark, in the
// window's text colour. The theme's drawing of it is not part of this platform yet.
QIcon IconeChatbot(const QColor& Couleur)
{
    QPixmap pm(kLargeurBouton, kLargeurBouton);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Couleur, 1.5));
    QPainterPath bulle;
    bulle.addRoundedRect(QRectF(1.5, 2.5, 17, 12), 4, 4);
    bulle.moveTo(5, 14.5);
    bulle.lineTo(4, 18.5);
    bulle.lineTo(9, 14.5);
    // The tail starts on the bubble's lower edge (2.5 + 12 = 14.5), and simplified() merges the
    // two shapes into one outline.
    p.drawPath(bulle.simplified());
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1.5, 2.5, 17, 12), Qt::AlignCenter, QStringLiteral("?"));
    p.end();
    return QIcon(pm);
}

}

TKWEChatbot::TKWEChatbot(QObject* AOwner) : QObject(AOwner)
{
    const bool comptabilite = ChatbotTypeAppli == 1 && !ChatbotCollaborateur.Textes[0].isEmpty();
    FTitre = comptabilite ? QStringLiteral("Chatbot de la comptabilité") : QStringLiteral("Chatbot");
    if (comptabilite && !ChatbotRepertoire.isEmpty()) {
        auto* fenetre = qobject_cast<QWidget*>(AOwner);
        // A child widget as owner leaves FForm null, and AfficherIcone then does nothing.
        if (fenetre && fenetre->isWindow()) {
            FForm = fenetre;
            AfficherIcone();
        }
    }
}

TKWEChatbot::~TKWEChatbot()
{
    // FForm is null when the window went first or none was accepted; deleting a null button below
    // has no effect.
    if (FForm)
        FForm->removeEventFilter(this);
    delete FBouton;
}

void TKWEChatbot::ViderProprietesCollab()
{
    ChatbotCollaborateur = TChatbotCollaborateur();
}

bool TKWEChatbot::EstOffertAuxFenetres()
{
    if (ChatbotTypeAppli != 1)
        return false;
    if (ChatbotRepertoire.isEmpty())
        return true;
    const QString dossier = TrouverEntree(KWEChemin::ConvertirEnCheminLocal(ChatbotRepertoire), QStringLiteral("ChatBot"));
    return !dossier.isEmpty() && !TrouverEntree(dossier, QStringLiteral("chatbot.kwe")).isEmpty();
}

QString TKWEChatbot::MessageIndisponible()
{
    return QStringLiteral("Le ChatBot n'est pas disponible sur ce système : ce programme et le complément "
                          "Microsoft qu'il nécessite n'existent que sous Windows.\r\nAucune installation "
                          "n'est effectuée et aucun programme n'est lancé.");
}

QWidget* TKWEChatbot::Form() const
{
    return FForm;
}

QToolButton* TKWEChatbot::BoutonChatbot() const
{
    return FBouton;
}

void TKWEChatbot::AfficherIcone()
{
    if (!FForm)
        return;
    // A later call reuses the button and its event filter, and only redraws the icon in the
    // window's current text colour.
    if (!FBouton) {
        FBouton = new QToolButton(FForm);
        FBouton->setObjectName(QStringLiteral("BtnChatBot"));
        FBouton->setAutoRaise(true);
        FBouton->setFocusPolicy(Qt::NoFocus);
        FBouton->setFixedSize(kLargeurBouton, kHauteurBouton);
        FBouton->setIconSize(QSize(kLargeurBouton, kLargeurBouton));
        connect(FBouton, &QToolButton::clicked, this, [this] { BtnChatBotClick(FBouton); });
        FForm->installEventFilter(this);
    }
    FBouton->setIcon(IconeChatbot(FForm->palette().color(QPalette::WindowText)));
    PlacerBouton();
    FBouton->show();
}

void TKWEChatbot::PlacerBouton()
{
    if (!FForm || !FBouton)
        return;
    // In a window 800 wide the button goes to x = 800 - 10 - 20 = 770; raise() then keeps it above
    // the widgets beside it.
    FBouton->move(FForm->width() - kMargeDroite - kLargeurBouton, 0);
    FBouton->raise();
}

bool TKWEChatbot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FForm && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                             || event->type() == QEvent::LayoutRequest))
        PlacerBouton();
    // The base class returns false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void TKWEChatbot::BtnChatBotClick(QObject*)
{
    AfficherChatBot();
}

void TKWEChatbot::AfficherChatBot()
{
    KweMessageDlg::Afficher(MessageIndisponible(), mtWarning, {mbOK}, 0, 0, FForm);
}
