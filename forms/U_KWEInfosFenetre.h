// Window functions of the data windows and the keyboard component: move the focus to the next
// control in tab order, measure the desktop panel (the taskbar), bring a window to the front.
// (The per-window settings kept in the table INFOS_FENETRE come with the data layer.)
#pragma once
#include <QWidget>

class KWEInfosFenetre {
public:
    KWEInfosFenetre() = delete;

    // The window of a control: the control itself when it is a window, else the nearest window
    // among its parents; null for null.
    static QWidget* FenetreDuControle(QWidget* Controle);

    // The window's controls in tab order (the focus chain), hidden ones included.
    static QList<QWidget*> ControlesOrdreTabulation(QWidget* Form);
    // Moves the focus from the active control to the next (GoForward) or previous control that
    // can take the focus with Tab, going round the list; returns it, or null when there is none
    // (a window without controls, or back at the start).
    static QWidget* FocaliserSuivant(QWidget* Form, bool GoForward);

    // Height in pixels of the desktop panel at the top or bottom of the primary screen; 30 for a
    // panel docked on a side; -1 without a screen or without a panel.
    static int ObtenirHauteurBarreDeTache();

    // Brings the window to the front and makes it the active window.
    static void ActiverFenetre(QWidget* Form);
};
