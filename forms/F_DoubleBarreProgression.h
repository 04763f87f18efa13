// TDoubleBarreProgression runs a processing once inside a modal window with two labelled bars
// (TFormDoubleBarreProgression), which the processing moves itself; a failure of the processing
// comes back out of Executer, as a plain Exception with its message, once the window has closed.
// The window lives as long as the component, so its bars can be set before Executer.
#pragma once
#include "platform/ui/Form.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;

// The processing; Sender is the window.
using TSurTraitementDoubleBarre = std::function<void(QObject* Sender)>;

class TFormDoubleBarreProgression : public TForm {
    Q_OBJECT
public:
    explicit TFormDoubleBarreProgression(QWidget* parent = nullptr);
    ~TFormDoubleBarreProgression() override;

    // Each setter updates its control, then lets pending messages run so that it shows at once.
    void SetMaxBarreHaut(int Value);
    void SetPositionBarreHaut(int Value);
    void SetIntituleHaut(const QString& Value);
    void SetMaxBarreBas(int Value);
    void SetPositionBarreBas(int Value);
    void SetIntituleBas(const QString& Value);
    void SetTitre(const QString& Value);
    int MaxBarreHaut() const { return FMaxHaut; }
    int PositionBarreHaut() const;
    QString IntituleHaut() const;
    int MaxBarreBas() const { return FMaxBas; }
    int PositionBarreBas() const;
    QString IntituleBas() const;
    QString Titre() const { return windowTitle(); }

    // Runs modally: the processing starts when the window is activated, the window closes when it
    // ends. Raises Exception(Erreur) after the window has closed when the processing failed.
    void Executer();

    TSurTraitementDoubleBarre SurTraitement;
    // Message of the failure of the last run; empty when it succeeded.
    QString Erreur;

    QGroupBox* GroupBox = nullptr;
    QLabel* LabelHaut = nullptr;
    QProgressBar* ProgressBarreHaut = nullptr;
    QLabel* LabelBas = nullptr;
    QProgressBar* ProgressBarreBas = nullptr;

protected:
    void DoActivate() override;
    void DoShow() override;

private:
    void Traiter();
    void Rafraichir();

    int FMaxHaut = 0;
    int FMaxBas = 0;
    bool FTraite = true;
    std::exception_ptr FAutreErreur;
};

class TDoubleBarreProgression : public QObject {
    Q_OBJECT
public:
    explicit TDoubleBarreProgression(QObject* AOwner = nullptr);
    ~TDoubleBarreProgression() override;

    TSurTraitementDoubleBarre SurTraitement;

    int MaxBarreHaut() const { return FFenetre->MaxBarreHaut(); }
    void SetMaxBarreHaut(int Value) { FFenetre->SetMaxBarreHaut(Value); }
    int PositionBarreHaut() const { return FFenetre->PositionBarreHaut(); }
    void SetPositionBarreHaut(int Value) { FFenetre->SetPositionBarreHaut(Value); }
    QString IntituleHaut() const { return FFenetre->IntituleHaut(); }
    void SetIntituleHaut(const QString& Value) { FFenetre->SetIntituleHaut(Value); }
    int MaxBarreBas() const { return FFenetre->MaxBarreBas(); }
    void SetMaxBarreBas(int Value) { FFenetre->SetMaxBarreBas(Value); }
    int PositionBarreBas() const { return FFenetre->PositionBarreBas(); }
    void SetPositionBarreBas(int Value) { FFenetre->SetPositionBarreBas(Value); }
    QString IntituleBas() const { return FFenetre->IntituleBas(); }
    void SetIntituleBas(const QString& Value) { FFenetre->SetIntituleBas(Value); }
    QString Titre() const { return FFenetre->Titre(); }
    void SetTitre(const QString& Value) { FFenetre->SetTitre(Value); }
    // Shows or hides the window without making it modal.
    void SetVisible(bool Value);

    // Hands SurTraitement to the window and runs it there (see the window's Executer).
    void Executer();
    TFormDoubleBarreProgression* Fenetre() const { return FFenetre.get(); }

private:
    std::unique_ptr<TFormDoubleBarreProgression> FFenetre;
};
