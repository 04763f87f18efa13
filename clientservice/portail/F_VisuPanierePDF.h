// The basket viewer: the PDF documents of one document type of the current dossier's basket in a
// list, the selected one in the PDF viewer, with zoom, pages, printing, mail, saving, deletion,
// addition, the portal's basket page and keyboard shortcuts. Three modes: a modeless list, a
// modal list with "&Valider" to pick a document to link, and one given document. The basket is
// reached through the portal in client web-access mode, else through the deposit dialogue.
// A data window: its placement (state, position, size, width of the list panel) is saved when
// it hides and restored when it shows, under the windows' registry root.
#pragma once
#include "clientservice/portail/U_DonneesCarvel.h"
#include "forms/U_FicheBDD.h"
#include "platform/rtl/DateTime.h"

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TAttente;

namespace oxa {
class TCarvelOxa;
}

namespace carvel {

class TVisionneusePdf;
class TWebServiceCarvel;
class TFormAjouterDocCarvel;

enum class TModeAffichage { maDefaut, maAjouterLien, maVisualiserDoc };
using TCallBackFermeture = std::function<void()>;
using TCallBackChangementDocument = std::function<void()>;

class TFormVisuPanierePDF : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormVisuPanierePDF(QWidget* Parent = nullptr);
    ~TFormVisuPanierePDF() override;

    // Opens the window on basket TypeDocId (1 purchases, 2 sales, 4 various, 99 every type).
    // maDefaut is shown modeless (returns at once, 0); the other modes modally: their modal result
    // (mrOk by "&Valider", mrCancel by "&Fermer", Escape or the close box).
    int AfficherFeuille(int TypeDocId, TCallBackFermeture CallBackFermeture, TModeAffichage ModeAffichage);
    qint64 DocIdSelectionne() const;
    // Files the selected document in GED folder ArbogedID; the GED number, -1 when nothing was filed.
    int Archiver(int ArbogedID, TDateTime DateDoc, const QString& Nom, bool ReChargerListeDoc);
    void ReserverDoc(qint64 DocID);
    void LibererDoc(qint64 DocID);
    QString NomDocEnCours() const;
    QString CommentaireDocEnCours() const;
    int TypeDocEnCours() const;
    int FamilleDocEnCours(int IdIdDocEnCours) const;
    void RechargerListeDocument();

    void PremierDocument();
    void DernierDocument();
    void DocumentPrecedent();
    void DocumentSuivant();
    void PageSuivante();
    void PagePrecedente();
    void HautDocument();
    void BasDocument();
    void HautDansDocument();
    void BasDansDocument();
    void GaucheDansDocument();
    void DroiteDansDocument();
    void Zoomer(bool Plus);
    // The shortcuts; true (and Key set to 0) when handled.
    bool GestionTouches(int& Key, Qt::KeyboardModifiers Shift);

    qint64 DocIDAVisu() const { return FDocIDAVisu; }
    void SetDocIDAVisu(qint64 v) { FDocIDAVisu = v; }
    TCallBackChangementDocument CallBackChangementDocument;
    TCacheListeDocumentPaniere& Cache() { return CacheListeDocument; }

    // How the target of "Enregistrer le document sous..." is chosen: the save dialog unless
    // replaced; an empty answer means the user cancelled. An empty function puts the dialog back.
    using TChoixFichierEnregistrement =
        std::function<QString(QWidget* Parent, const QString& Titre, const QString& Propose, const QString& Filtre)>;
    static void DefinirChoixFichierEnregistrement(TChoixFichierEnregistrement Choix);
    static TChoixFichierEnregistrement ChoixFichierEnregistrement();

    // The list panel (Tag −2): its width is part of the saved placement.
    QFrame* PanelGauche = nullptr;
    QPushButton* BitBtnAjouter = nullptr;
    QComboBox* ComboBoxTypeDoc = nullptr;
    QListWidget* ListBoxDocuments = nullptr;
    QPlainTextEdit* MemoCommentaire = nullptr;
    QLabel* LabelNbDoc = nullptr;
    QLabel* LabelNomFichierSelectionne = nullptr;
    QComboBox* ComboBoxPourcentage = nullptr;
    QLineEdit* EditPageEnCour = nullptr;
    QLabel* LabelNbrPage = nullptr;
    TVisionneusePdf* WPViewPDFSelectionner = nullptr;
    QPushButton* XPBitBtnValider = nullptr;
    QPushButton* XPBitBtnFermer = nullptr;
    QMenu* PopupMenu = nullptr;
    TAttente* AttenteChargerDocuments = nullptr;
    TAttente* AttenteChargerDocument = nullptr;

protected:
    bool eventFilter(QObject* Objet, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    // Refused while the upload window is open (it comes to the front).
    bool DoCloseQuery() override;
    // Forgets the document to show, frees the portal client and calls the close callback.
    void DoClose(TCloseAction& Action) override;

private:
    void Construire();
    QToolButton* Bouton(const QString& Nom, const QString& Aide, QWidget* Parent);
    TWebServiceCarvel& ObtenirWebServiceCarvel();
    oxa::TCarvelOxa* ObtenirCarvelOxa();
    bool ModeAccesClient() const;
    void ExecuterChargerDocuments();
    void ChargerTypesDocuments();
    void ChargerDocuments();
    void AfficherListeDocuments();
    void AfficherDocument(qint64 DocID);
    void AfficherFichier(const QString& Chemin, const QString& Nom);
    void ChargerUnDocument();
    int TypeDocSelectionne() const;
    qint64 DocIdIndex(int Index) const;
    bool ListeActive() const;
    void AfficherZoom();
    void AfficherPage();
    void SurCommandeZoom(int Commande);
    void Imprimer();
    void EnvoyerParMail();
    void EnregistrerSous(const QString& Fichier);
    void Supprimer();
    void Ajouter();
    void ZoomSaisi();
    void PageSaisie();
    void AfficherAide();
    void SelectionnerEtAfficher(int Index);

    qint64 FDocIDAVisu = -1;
    // The document last given to AfficherDocument (-1: none).
    qint64 FDocIdAffiche = -1;
    TListeTypeDocument ListeTypeDocument;
    TCacheListeDocumentPaniere CacheListeDocument;
    std::unique_ptr<TWebServiceCarvel> _WebServiceCarvel;
    std::unique_ptr<oxa::TCarvelOxa> _CarvelOxa;
    std::unique_ptr<TFormAjouterDocCarvel> FFormAjouter;
    int IdId = 0;
    TCallBackFermeture FCallBackFermeture;
};

}   // namespace carvel
