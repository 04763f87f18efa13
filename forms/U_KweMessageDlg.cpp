#include "forms/U_KweMessageDlg.h"

#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "forms/U_Test.h"
#include "platform/db/DB.h"
#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// Room for the icon and the buttons of a window's title bar beside its caption.
constexpr int KMargeBarreDeTitre = 140;

struct TBouton {
    TMsgDlgBtn Bouton;
    const char* Libelle;
    int Resultat;
    QMessageBox::ButtonRole Role;
};

// The buttons in the order they are shown, with their French captions.
const TBouton kBoutons[] = {
    {mbYes, "&Oui", mrYes, QMessageBox::YesRole},
    {mbNo, "&Non", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Annuler", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "&Abandonner", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "&Réessayer", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "&Ignorer", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "&Tous", mrAll, QMessageBox::AcceptRole},
    {mbNoToAll, "N&on à tout", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Oui à &tout", mrYesToAll, QMessageBox::YesRole},
    {mbClose, "&Fermer", mrClose, QMessageBox::RejectRole},
};

bool EstThreadPrincipal()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

// The box of that kind and buttons; resultats receives the modal result of each button.
// The box is at least as wide as its caption and the title bar's buttons, so that a short
// message does not cut "Avertissement" in the window's title. QMessageBox sizes itself to its
// text and ignores a minimum width: a spacer across its layout holds the width instead.
void ElargirPourLeTitre(QMessageBox& boite)
{
    QFont police = boite.font();
    police.setBold(true);
    const int largeur = QFontMetrics(police).horizontalAdvance(boite.windowTitle()) + KMargeBarreDeTitre;
    if (auto* grille = qobject_cast<QGridLayout*>(boite.layout()))
        grille->addItem(new QSpacerItem(largeur, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grille->rowCount(), 0, 1,
                        grille->columnCount());
}

std::unique_ptr<QMessageBox> ConstruireBoite(const QString& message, TMsgDlgType type,
                                             TMsgDlgButtons boutons,
                                             std::map<QAbstractButton*, int>& resultats)
{
    auto boite = std::make_unique<QMessageBox>();
    boite->setObjectName(QStringLiteral("KweMessageDlg"));
    // The box belongs to the window it speaks for (the modal one, else the active one): shown on
    // that window's screen, over it, rather than wherever the pointer or the first screen is.
    QWidget* fenetre = QApplication::activeModalWidget();
    if (!fenetre)
        fenetre = QApplication::activeWindow();
    if (fenetre)
        boite->setParent(fenetre, boite->windowFlags());
    switch (type) {
    case mtWarning:
        boite->setIcon(QMessageBox::Warning);
        boite->setWindowTitle(QStringLiteral("Avertissement"));
        break;
    case mtError:
        boite->setIcon(QMessageBox::Critical);
        boite->setWindowTitle(QStringLiteral("Erreur"));
        break;
    case mtInformation:
        boite->setIcon(QMessageBox::Information);
        boite->setWindowTitle(QStringLiteral("Information"));
        break;
    case mtConfirmation:
        boite->setIcon(QMessageBox::Question);
        boite->setWindowTitle(QStringLiteral("Confirmation"));
        break;
    case mtCustom:
        boite->setIcon(QMessageBox::NoIcon);
        boite->setWindowTitle(QCoreApplication::applicationName());
        break;
    }
    boite->setText(message);
    ElargirPourLeTitre(*boite);
    if (boutons.EstVide())
        boutons = TMsgDlgButtons{mbOK};
    QAbstractButton* defaut = nullptr;
    QAbstractButton* echappement = nullptr;
    QAbstractButton* premier = nullptr;
    std::map<int, QAbstractButton*> parResultat;
    for (const TBouton& b : kBoutons) {
        if (!boutons.Contient(b.Bouton))
            continue;
        QPushButton* bouton = boite->addButton(QString::fromUtf8(b.Libelle), b.Role);
        bouton->setObjectName(QStringLiteral("Bouton") + QString::fromUtf8(b.Libelle).remove(QLatin1Char('&')));
        resultats[bouton] = b.Resultat;
        parResultat[b.Resultat] = bouton;
        if (!premier)
            premier = bouton;
    }
    // Enter answers OK or Yes; Escape and the window's close answer Cancel, else No, else OK.
    for (int r : {int(mrOk), int(mrYes)})
        if (!defaut && parResultat.count(r))
            defaut = parResultat[r];
    for (int r : {int(mrCancel), int(mrNo), int(mrOk)})
        if (!echappement && parResultat.count(r))
            echappement = parResultat[r];
    boite->setDefaultButton(qobject_cast<QPushButton*>(defaut ? defaut : premier));
    if (echappement)
        boite->setEscapeButton(echappement);
    return boite;
}

// The modal answer of the user.
int MontrerModal(const QString& message, TMsgDlgType type, TMsgDlgButtons boutons)
{
    std::map<QAbstractButton*, int> resultats;
    std::unique_ptr<QMessageBox> boite = ConstruireBoite(message, type, boutons, resultats);
    boite->exec();
    QAbstractButton* clique = boite->clickedButton();
    if (!clique)
        clique = boite->escapeButton();
    const auto it = resultats.find(clique);
    return it != resultats.end() ? it->second : int(mrCancel);
}

// How long a macro's answer stays shown.
int GDureeReponseMacro = 800;

// Shows the answer given by the macro for a moment, without waiting for the user.
void MontrerReponse(const QString& message, TMsgDlgType type, TMsgDlgButtons boutons)
{
    std::map<QAbstractButton*, int> resultats;
    std::unique_ptr<QMessageBox> boite = ConstruireBoite(message, type, boutons, resultats);
    boite->setModal(false);
    boite->show();
    QElapsedTimer chrono;
    chrono.start();
    const int duree = GDureeReponseMacro;
    while (chrono.elapsed() < duree) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
    // One more pass once the time is up: a timer due meanwhile (a watcher of the screen that a
    // slow machine kept from running) still sees the box before it goes.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    boite->close();
}

int ReponseMacro(const QString& reponse)
{
    static const std::map<QString, int> reponses{
        {QStringLiteral("OK"), mrOk},        {QStringLiteral("ANNULER"), mrCancel},
        {QStringLiteral("OUI"), mrYes},      {QStringLiteral("NON"), mrNo},
        {QStringLiteral("IGNORER"), mrIgnore}, {QStringLiteral("RECOMMENCER"), mrRetry}};
    const auto it = reponses.find(reponse);
    return it != reponses.end() ? it->second : 0;
}

void Journaliser(const QString& methode, const QString& message)
{
    // The trace keeps the last messages even when tracing is off; the log file always gets the
    // message once.
    KWELog::Ecrire(methode, message);
    if (!KWELog::EstActive())
        KWELog::Signaler(methode + QStringLiteral(" -> ") + message);
}

}  // namespace

int KweMessageDlg::Afficher(const QString& AMessage, TMsgDlgType ADialogType,
                            TMsgDlgButtons AButtons, int HelpCtx, int Defaut, QWidget* FormAppel)
{
    Q_UNUSED(HelpCtx);
    Q_UNUSED(FormAppel);
    if (!EstThreadPrincipal()) {
        Journaliser(QStringLiteral("_MessageDlg"), AMessage);
        return mrOk;
    }
    Journaliser(QStringLiteral("KweMessageDlg.Afficher"), AMessage);

    int reponse = 0;
    if (EstMacroEnCours()) {
        if (AButtons == TMsgDlgButtons{mbOK}) {
            AjouterCompteRenduMacro(AMessage);
            reponse = mrOk;
        } else {
            reponse = Defaut;
            QString texte;
            if (LireValeurMacro(QStringLiteral("CONFIRMATION"), texte))
                reponse = ReponseMacro(texte);
        }
        if (reponse != 0) {
            MontrerReponse(AMessage, ADialogType, AButtons);
            return reponse;
        }
    }
    return MontrerModal(AMessage, ADialogType, AButtons);
}

int KweMessageDlg::DefinirDureeReponseMacro(int Ms)
{
    return std::exchange(GDureeReponseMacro, std::max(0, Ms));
}

int KweMessageDlg::AfficherFMT(const QString& AMessage, std::initializer_list<TVarRec> Args,
                               TMsgDlgType ADialogType, TMsgDlgButtons AButtons, int HelpCtx,
                               int Defaut, QWidget* FormAppel)
{
    return Afficher(Format(AMessage, Args), ADialogType, AButtons, HelpCtx, Defaut, FormAppel);
}

uint16_t AfficherMessageDlg(const QString& AMessage, TMsgDlgType ADialogType,
                            TMsgDlgButtons AButtons, int HelpCtx, int Defaut, QWidget* FormAppel)
{
    return uint16_t(KweMessageDlg::Afficher(AMessage, ADialogType, AButtons, HelpCtx, Defaut, FormAppel));
}

void AfficherErreurNonTraitee(const std::exception& E)
{
    // A wait given up is no error: said in its own words.
    if (const auto* abandon = dynamic_cast<const EAttenteAbandonnee*>(&E)) {
        KweMessageDlg::Afficher(abandon->Message(), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    if (TGestionnaireErreurs* gestionnaire = GestionnaireErreurs())
        gestionnaire->Traiter(E);
    else
        KweMessageDlg::Afficher(EKWEException::MessageDe(E), mtError, TMsgDlgButtons{mbOK});
}
