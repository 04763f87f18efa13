// The chatbot launcher of the data windows. The assistance chatbot is a separate Windows desktop
// program built on the .NET desktop runtime, and neither exists on this platform: the launcher
// keeps the settings the hosting application gives it and puts its button on the window, and a
// click on that button says plainly that the chatbot is not available here. It never installs a
// runtime and never starts a program. (The payroll-entry program sets no chatbot settings and
// so never offers it.)
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class QToolButton;
class QWidget;

// The connected collaborator as the hosting application describes it to the chatbot: seven texts
// (the first is required by the accounting chatbot) and one flag.
struct TChatbotCollaborateur {
    std::array<QString, 7> Textes;
    bool Indicateur = false;
};

// Process-wide settings, set by the hosting application (empty at start).
// 1 = accounting application; any other value = general chatbot.
extern uint8_t ChatbotTypeAppli;
// The application folder that holds "ChatBot\KWEChatBot.exe".
extern QString ChatbotRepertoire;
extern TChatbotCollaborateur ChatbotCollaborateur;
// Arguments the hosting application means for the chatbot program.
extern QString ChatbotParametres;

class TKWEChatbot : public QObject {
    Q_OBJECT
public:
    // With an accounting application, a collaborator and a folder, and a window as owner: the
    // button goes on the window.
    explicit TKWEChatbot(QObject* AOwner);
    ~TKWEChatbot() override;

    // Clears the seven collaborator texts and the flag.
    static void ViderProprietesCollab();
    // Whether a data window gets a launcher: an accounting application (ChatbotTypeAppli = 1)
    // with no folder, or whose folder holds "ChatBot\chatbot.kwe" (names found in any case).
    static bool EstOffertAuxFenetres();
    // The text shown when the chatbot is asked for.
    static QString MessageIndisponible();

    // "Chatbot de la comptabilité" for the accounting chatbot, else "Chatbot".
    QString Titre() const { return FTitre; }
    // The owning window, when the owner is one.
    QWidget* Form() const;
    // The button on the window; null when none was put there.
    QToolButton* BoutonChatbot() const;

    // Puts the 20 x 30 chatbot button at the window's top-right corner (right margin 10). Linux
    // windows have no buttons of the application's own in their caption bar: the button stands
    // in the window's corner instead and follows its width.
    void AfficherIcone();
    void BtnChatBotClick(QObject* Sender);
    // Tells the user that the chatbot is not available on this platform (a warning, logged).
    void AfficherChatBot();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlacerBouton();

    QPointer<QWidget> FForm;
    QPointer<QToolButton> FBouton;
    QString FTitre;
};
