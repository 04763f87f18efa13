// TFeuilleProgression runs a counted loop on the main thread inside a modal progress window
// (TFormProgression): Valeur goes from 1 to ValeurMaxi, SurIncrementationValeur is called at each
// step, and the "&Annuler" button (or Escape) ends the loop after the current step.
#pragma once
#include "platform/ui/Form.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

using TSurIncrementationValeur = std::function<void(QObject* Sender)>;

class TFormProgression : public TForm {
    Q_OBJECT
public:
    explicit TFormProgression(QWidget* parent = nullptr);
    ~TFormProgression() override;

    QFrame* PanelProgression = nullptr;
    QLabel* LabelInfos = nullptr;
    QProgressBar* AdvProgressBar = nullptr;
    QFrame* PanelAnnuler = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;

protected:
    void DoKeyDown(int& key, Qt::KeyboardModifiers shift) override;
};

class TFeuilleProgression : public QObject {
    Q_OBJECT
public:
    explicit TFeuilleProgression(QObject* AOwner = nullptr);
    ~TFeuilleProgression() override;

    QString Titre() const { return FTitre; }
    void SetTitre(const QString& Value);
    QString Texte() const { return FTexte; }
    void SetTexte(const QString& Value);
    bool BoutonAnnuler() const { return FBoutonAnnuler; }
    void SetBoutonAnnuler(bool Value);
    int ValeurMaxi() const { return FValeurMaxi; }
    // Sets the bar maximum, then Valeur back to 0.
    void SetValeurMaxi(int Value);
    int Valeur() const { return FValeur; }
    // Moves the bar (when its maximum is positive) and lets pending messages run.
    void SetValeur(int Value);
    bool Annuler() const { return FAnnuler; }
    void SetAnnuler(bool Value) { FAnnuler = Value; }

    TSurIncrementationValeur SurIncrementationValeur;

    // Shows the window and runs the loop (nothing when ValeurMaxi <= 0). An exception of the
    // handler is shown to the user and ends the loop; Executer itself returns normally.
    void Executer();
    // Repaints the window when it is shown.
    void Rafraichir();
    // The window while Executer runs, nullptr otherwise.
    TFormProgression* Fenetre() const { return FFenetre.get(); }

private:
    void Boucler();

    QString FTitre = QStringLiteral("Patientez...");
    QString FTexte;
    bool FBoutonAnnuler = false;
    int FValeurMaxi = 0;
    int FValeur = 0;
    bool FAnnuler = false;
    bool FBoucleLancee = false;
    std::unique_ptr<TFormProgression> FFenetre;
};
