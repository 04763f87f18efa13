// KWEInfosFenetre: window functions.
#include "forms/U_KWEInfosFenetre.h"

#include <QGuiApplication>
#include <QScreen>

QWidget* KWEInfosFenetre::FenetreDuControle(QWidget* Controle)
{
    return Controle ? Controle->window() : nullptr;
}

QList<QWidget*> KWEInfosFenetre::ControlesOrdreTabulation(QWidget* Form)
{
    QList<QWidget*> liste;
    if (!Form)
        return liste;
    // The focus chain is a ring that also runs through widgets outside Form: coming back to Form
    // ends the loop, and isAncestorOf() keeps its descendants only.
    for (QWidget* w = Form->nextInFocusChain(); w && w != Form; w = w->nextInFocusChain()) {
        if (Form->isAncestorOf(w) && !liste.contains(w))
            liste.append(w);
    }
    return liste;
}

QWidget* KWEInfosFenetre::FocaliserSuivant(QWidget* Form, bool GoForward)
{
    const QList<QWidget*> controles = ControlesOrdreTabulation(Form);
    if (controles.isEmpty())
        return nullptr;
    const int nb = int(controles.size());
    int depart = int(controles.indexOf(Form->focusWidget()));
    // With no focused control in the list, the start is chosen so that the first step lands on an
    // end: among 5 controls, 4 leads forward to 0, and 0 leads back to 4.
    if (depart < 0)
        depart = GoForward ? nb - 1 : 0;
    int i = depart;
    for (;;) {
        // Adding nb keeps the remainder from being negative when stepping back from 0.
        i = GoForward ? (i + 1) % nb : (i - 1 + nb) % nb;
        if (i == depart)
            return nullptr;
        QWidget* w = controles.at(i);
        // The whole TabFocus value is compared, so controls that take the focus by click only are
        // passed over.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(GoForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return w;
        }
    }
}

int KWEInfosFenetre::ObtenirHauteurBarreDeTache()
{
    const QScreen* ecran = QGuiApplication::primaryScreen();
    if (!ecran)
        return -1;
    const QRect tout = ecran->geometry();
    const QRect utile = ecran->availableGeometry();
    // A screen of 1080 with 1040 usable gives 40.
    const int hauteur = tout.height() - utile.height();
    if (hauteur > 0 && hauteur < tout.height())
        return hauteur;
    if (tout.width() != utile.width() || hauteur != 0)
        return 30;   // docked on a side, or a degenerate rectangle
    return -1;
}

void KWEInfosFenetre::ActiverFenetre(QWidget* Form)
{
    if (!Form)
        return;
    QWidget* fenetre = Form->window();
    fenetre->raise();
    fenetre->activateWindow();
}
