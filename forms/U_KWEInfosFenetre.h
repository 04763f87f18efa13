// Small per-window settings kept in the table INFOS_FENETRE of a database (one row per window
// class, shared by every user of the base: "name=value" pairs separated by ";"), and the window
// functions of the data windows and the keyboard component: move the focus to the next control in
// tab order, measure the desktop panel (the taskbar), bring a window to the front.
//
// The settings are read and written with the database toolbox; values reach the statements as
// the data layer's literals. Failures of this unit raise EKWEException with the function
// "KWEInfosFenetre.<step>()"; database failures pass through unchanged.
#pragma once
#include <QList>
#include <QString>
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

    // ---- Settings of a window class in the table INFOS_FENETRE of the database Base ----
    // True and Valeur set when the settings of the window's class hold Parametre.
    static bool RecupererValeurParam(const QString& Base, QWidget* Fenetre, const QString& Parametre, QString& Valeur);
    // Sets Parametre = Valeur; the row is written only when the settings text changed.
    static void SauverValeurParam(const QString& Base, QWidget* Fenetre, const QString& Parametre,
                                  const QString& Valeur);
    // The control takes the value stored under its name for its window; true when one was found.
    static bool RestaurerValeurControle(const QString& Base, QWidget* Controle);
    // The same for each control in order; true when all were found (true for none).
    static bool RestaurerValeursControles(const QString& Base, const QList<QWidget*>& Controles);
    static void SauverValeurControle(const QString& Base, QWidget* Controle);
    static void SauverValeursControles(const QString& Base, const QList<QWidget*>& Controles);
    // The class name a window's settings are kept under.
    static QString NomClasse(const QWidget* Fenetre);

private:
    static bool LireInfosFenetre(const QString& Base, QWidget* Fenetre, QString& Info, QString& InfoSupp);
    static void EcrireInfosFenetre(const QString& Base, QWidget* Fenetre, const QString& Info,
                                   const QString& InfoSupp);
    // Edits and memos give their text, check boxes their Boolean text; other controls raise.
    static QString ObtenirValeurControle(QWidget* Controle);
    static void AttribuerValeurControle(QWidget* Controle, const QString& Valeur);
};
