// The rich-text editor's language module, one per program: it owns the translator that gives
// Qt's own dialogs and actions (colour, font, print and file dialogs, standard buttons, text
// edit menus) their French texts. The start-up of every program creates it and sets French
// before the first window opens.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

class TDataModuleRTF : public QObject {
    Q_OBJECT
public:
    // The singleton, created on first use.
    static TDataModuleRTF* ObtenirInstance();
    // Frees the singleton (its translator is removed from the application).
    static void LibererInstance();
    // Makes the start-up of the core library obtain and initialise the module.
    static void EnregistrerDemarrage();

    // Global language "FR": Qt's French translations ("qtbase_fr" from Qt's translations folder)
    // are installed; reports no failure (a missing translation file is logged).
    void Initialiser();
    const QString& Langue() const { return FLangue; }
    // True once the French translations are installed.
    bool EstTraduit() const { return FTraduit; }

    ~TDataModuleRTF() override;

private:
    TDataModuleRTF();
    void Retirer();

    std::unique_ptr<QTranslator> FTraducteur;
    QString FLangue;
    bool FTraduit = false;
};

// TDataModuleRTF::ObtenirInstance().
TDataModuleRTF* DataModuleRTF();
