// The upload dialog of the document basket (client web-access mode): the user picks PDF files,
// a document type and one comment, and "Valider " sends every file to the portal's basket, one
// after the other, in a waiting window; the first file that cannot be sent ends the batch.
#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAttente;

namespace carvel {

class TWebServiceCarvel;

class TFormAjouterDocCarvel : public QDialog {
    Q_OBJECT
public:
    // The portal client is made from the portal's address (the common base's, or "/URLNORVIK=").
    explicit TFormAjouterDocCarvel(QWidget* Parent = nullptr);
    // The same over a portal address given here.
    TFormAjouterDocCarvel(const QString& AdressePortail, QWidget* Parent);
    ~TFormAjouterDocCarvel() override;

    TWebServiceCarvel& WebServiceCarvel() { return *FWebServiceCarvel; }
    // The files chosen in the file dialog, in its order.
    QStringList Fichiers() const { return FFichiers; }
    void DefinirFichiers(const QStringList& Fichiers);
    // The type chosen in the combo; -1 when none is chosen or its data is 0.
    int TypeSelectionne() const;

    QLabel* LabelNombreDocuments = nullptr;
    QComboBox* ComboBoxType = nullptr;
    QPlainTextEdit* MemoCommentaire = nullptr;
    QPushButton* BitBtnParcourir = nullptr;
    QPushButton* BitBtnValider = nullptr;
    TAttente* Attente = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Construire();
    void AfficherNombreDocuments();
    void ChargerTypesDocuments();
    void Parcourir();
    void Valider();
    void Envoyer();

    std::unique_ptr<TWebServiceCarvel> FWebServiceCarvel;
    QStringList FFichiers;
};

}   // namespace carvel
