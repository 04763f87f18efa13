/*
 * Shows a basket of PDF documents beside a viewer, fetched through the portal client in
 * client-access mode and through the Carvel dialogue otherwise. AfficherFeuille stores the basket
 * type, runs one of two waiting windows to load the data, then shows the window modal or modeless.
 * Loading fills CacheListeDocument, from which the list box is built; a row carries a document id,
 * and AfficherDocument uses it to find the cached document, fetch its file once and remember the
 * path. Zoom, page and scroll actions reach the viewer as numbered commands, from buttons and from
 * keys sorted by eventFilter and GestionTouches.
 */
#include "clientservice/portail/F_VisuPanierePDF.h"

#include "clientservice/U_DialogueOxaClientCarvel.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/U_DialogueOxaClientPaie.h"
#include "clientservice/portail/F_AjouterDocCarvel.h"
#include "clientservice/portail/U_VisionneusePdf.h"
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_KWEMail.h"
#include "forms/F_Attente.h"
#include "forms/U_KWEDialogueFichier.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/FichierSur.h"
#include "platform/win/Identite.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace carvel {

namespace {

// Highest zoom in percent, equal to the last entry of the percentage combo; typed values and the
// zoom-in action are brought back to it.
constexpr int KZoomMaxVisuPaniere = 500;

// The list items: a margin when at least one free document has a comment; a commented document
// drawn on a filled rectangle with the "GED" mark at its left.
// The document store's mark: a filing folder with a page in it, drawn once.
const QIcon& IconeGED()
{
    // Built at the first call and not at program start, because a QPixmap needs the GUI
    // application to exist.
    static const QIcon icone = [] {
        QPixmap image(16, 16);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x80, 0x60, 0x10), 1));
        p.setBrush(QColor(0xF0, 0xC8, 0x50));
        // The half-pixel coordinates of the rectangles put a one-pixel pen on pixel centres, which
        // keeps their edges sharp under antialiasing.
        p.drawRect(QRectF(1.5, 5.5, 13, 9));                       // the folder
        p.drawRect(QRectF(1.5, 3.5, 5, 2));                        // its tab
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 8, 8));                        // the page filed in it
        p.drawLine(QPointF(6, 4), QPointF(11, 4));
        p.drawLine(QPointF(6, 6), QPointF(11, 6));
        // The painter has to let go of the pixmap before it is copied into the icon.
        p.end();
        return QIcon(image);
    }();
    return icone;
}

// Paints a row from the cached document and not from the item alone, since the item holds the text
// and the id but nothing about the comment.
class TDelegueVisuPaniere : public QStyledItemDelegate {
public:
    TDelegueVisuPaniere(TFormVisuPanierePDF& Fenetre) : QStyledItemDelegate(&Fenetre), FFenetre(Fenetre) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // While the cache is being refilled, a row can still carry the id of a document that has
        // left it; such a row is not painted.
        TDocument* d = FFenetre.Cache().Document(index.data(Qt::UserRole).toLongLong());
        if (!d)
            return;
        p->save();
        const bool selection = option.state & QStyle::State_Selected;
        const bool commente = !d->Commentaire().isEmpty();
        // The selection colour wins over the grey of a commented document, so the selected row
        // stays recognisable.
        if (selection || commente)
            p->fillRect(option.rect, selection ? option.palette.highlight() : QBrush(QColor(0xD7, 0xD7, 0xD7)));
        // The margin is decided for the whole list: a single commented document moves all the
        // names to 16 pixels so that they stay aligned, and without one they start at 2.
        const int marge = FFenetre.Cache().ListeDocument().AuMoinsUnCommentaire() ? 16 : 2;
        p->setPen(selection ? option.palette.highlightedText().color() : option.palette.text().color());
        p->drawText(option.rect.adjusted(marge, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        if (commente)
            IconeGED().paint(p, QRect(option.rect.left() + 1, option.rect.top() + 1, 14, 14));
        p->restore();
    }

private:
    // A plain reference is enough, because the delegate is a child of the window, which deletes
    // it.
    TFormVisuPanierePDF& FFenetre;
};

}   // namespace

TFormVisuPanierePDF::TFormVisuPanierePDF(QWidget* Parent) : TFicheBDD(Parent)
{
    Construire();
    SetRacineBaseRegistre(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres"));
}

TFormVisuPanierePDF::~TFormVisuPanierePDF()
{
    // The children outlive this part of the object: no key or focus event may reach it any more.
    for (QObject* o : std::initializer_list<QObject*>{ComboBoxPourcentage, ComboBoxPourcentage->lineEdit(), EditPageEnCour,
                                                      WPViewPDFSelectionner, ListBoxDocuments})
        o->removeEventFilter(this);
    hide();
    CacheListeDocument.SupprimerDocumentTemp();
}

// The object name doubles as the key to the symbol table. A name that is not in the table gets the
// first letter of its tooltip as its text.
QToolButton* TFormVisuPanierePDF::Bouton(const QString& Nom, const QString& Aide, QWidget* Parent)
{
    static const std::map<QString, QString> symboles{
        {QStringLiteral("BoutonImprimer"), QStringLiteral("Imprimer")}, {QStringLiteral("BoutonMail"), QStringLiteral("@")},
        {QStringLiteral("BoutonLargeur"), QStringLiteral("\u2194")}, {QStringLiteral("BoutonPage"), QStringLiteral("\u25AD")},
        {QStringLiteral("BoutonDeuxPages"), QStringLiteral("\u25AF\u25AF")}, {QStringLiteral("BoutonZoomAvant"), QStringLiteral("+")},
        {QStringLiteral("BoutonZoomArriere"), QStringLiteral("\u2212")}, {QStringLiteral("BoutonTailleReelle"), QStringLiteral("1:1")},
        {QStringLiteral("BoutonPremierePage"), QStringLiteral("|\u25C0")}, {QStringLiteral("BoutonPagePrecedente"), QStringLiteral("\u25C0")},
        {QStringLiteral("BoutonPageSuivante"), QStringLiteral("\u25B6")}, {QStringLiteral("BoutonDernierePage"), QStringLiteral("\u25B6|")},
        {QStringLiteral("ImageAide"), QStringLiteral("?")}};
    auto* b = new QToolButton(Parent);
    b->setObjectName(Nom);
    b->setToolTip(Aide);
    const auto it = symboles.find(Nom);
    b->setText(it == symboles.end() ? Aide.left(1) : it->second);
    return b;
}

// Creates the widgets first and the waiting windows and most connections last, because their
// callbacks use the list, the viewer and the boxes through the members set here.
void TFormVisuPanierePDF::Construire()
{
    setObjectName(QStringLiteral("FormVisuPanierePDF"));
    setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(1008, 661);
    auto* principal = new QVBoxLayout(this);
    auto* separateur = new QSplitter(this);
    principal->addWidget(separateur, 1);

    PanelGauche = new QFrame(separateur);
    PanelGauche->setObjectName(QStringLiteral("PanelGauche"));
    SetComponentTag(PanelGauche, -2);
    auto* gauche = new QVBoxLayout(PanelGauche);
    auto* titre = new QLabel(QStringLiteral("Listes des doc. Carvel"), PanelGauche);
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    gauche->addWidget(titre);
    BitBtnAjouter = new QPushButton(QStringLiteral("&Ajouter..."), PanelGauche);
    BitBtnAjouter->setObjectName(QStringLiteral("BitBtnAjouter"));
    gauche->addWidget(BitBtnAjouter);
    ComboBoxTypeDoc = new QComboBox(PanelGauche);
    ComboBoxTypeDoc->setObjectName(QStringLiteral("ComboBoxTypeDoc"));
    gauche->addWidget(ComboBoxTypeDoc);
    ListBoxDocuments = new QListWidget(PanelGauche);
    ListBoxDocuments->setObjectName(QStringLiteral("ListBoxDocuments"));
    // Lets the list measure one row and use that height for the rest, so the delegate must keep
    // giving rows of equal height.
    ListBoxDocuments->setUniformItemSizes(true);
    ListBoxDocuments->setItemDelegate(new TDelegueVisuPaniere(*this));
    gauche->addWidget(ListBoxDocuments, 1);
    auto* groupe = new QGroupBox(QStringLiteral("Commentaire"), PanelGauche);
    auto* g = new QVBoxLayout(groupe);
    MemoCommentaire = new QPlainTextEdit(groupe);
    MemoCommentaire->setObjectName(QStringLiteral("MemoCommentaire"));
    MemoCommentaire->setReadOnly(true);
    MemoCommentaire->setStyleSheet(QStringLiteral("background-color: #D7D7D7;"));   // 14145495
    MemoCommentaire->setMaximumHeight(90);
    g->addWidget(MemoCommentaire);
    gauche->addWidget(groupe);
    LabelNbDoc = new QLabel(QStringLiteral("0 document à saisir"), PanelGauche);
    LabelNbDoc->setObjectName(QStringLiteral("LabelNbDoc"));
    LabelNbDoc->setAlignment(Qt::AlignCenter);
    gauche->addWidget(LabelNbDoc);
    PanelGauche->setMinimumWidth(75);

    auto* droite = new QWidget(separateur);
    auto* d = new QVBoxLayout(droite);
    LabelNomFichierSelectionne = new QLabel(droite);
    LabelNomFichierSelectionne->setObjectName(QStringLiteral("LabelNomFichierSelectionne"));
    LabelNomFichierSelectionne->setFont(gras);
    LabelNomFichierSelectionne->setAlignment(Qt::AlignCenter);
    d->addWidget(LabelNomFichierSelectionne);
    auto* barre = new QHBoxLayout;
    d->addLayout(barre);
    // Captures the locals by reference and may therefore be called only inside Construire; the
    // actions passed to it live on in the connections and must not refer to locals.
    auto ajouter = [&](const char* nom, const char* aide, std::function<void()> action) {
        QToolButton* b = Bouton(QString::fromLatin1(nom), QString::fromUtf8(aide), droite);
        connect(b, &QToolButton::clicked, this, action);
        barre->addWidget(b);
    };
    ajouter("BoutonImprimer", "Imprimer...", [this] { Imprimer(); });
    ajouter("BoutonMail", "Envoyer par mail...", [this] { EnvoyerParMail(); });
    ajouter("BoutonLargeur", "Ajuster à la largeur de la fenêtre", [this] { SurCommandeZoom(45); });
    ajouter("BoutonPage", "Ajuster une page entiére à la fenêtre", [this] { SurCommandeZoom(46); });
    ajouter("BoutonDeuxPages", "Deux pages", [this] {
        if (ListeActive())
            WPViewPDFSelectionner->Commande(47);
    });
    ajouter("BoutonZoomAvant", "Zoom avant", [this] { Zoomer(true); });
    ajouter("BoutonZoomArriere", "Zoom arrière", [this] { Zoomer(false); });
    ComboBoxPourcentage = new QComboBox(droite);
    ComboBoxPourcentage->setObjectName(QStringLiteral("ComboBoxPourcentage"));
    ComboBoxPourcentage->setEditable(true);
    // A typed percentage is applied but does not join the fixed steps of the list.
    ComboBoxPourcentage->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 300, 450, 500})
        ComboBoxPourcentage->addItem(QStringLiteral("%1 %").arg(z));
    // Adding the first entry to an empty combo selects it; -1 undoes that. AfficherFeuille reads
    // the blank text as "no zoom set yet" and then fits the page.
    ComboBoxPourcentage->setCurrentIndex(-1);
    // Typed keys reach the box through the combo (its focus), or its line edit directly.
    ComboBoxPourcentage->installEventFilter(this);
    ComboBoxPourcentage->lineEdit()->installEventFilter(this);
    barre->addWidget(ComboBoxPourcentage);
    ajouter("BoutonTailleReelle", "Taille réelle", [this] { SurCommandeZoom(41); });
    // Captured by value in the four buttons below, because this local is gone when they are
    // clicked.
    auto page = [this](int commande) {
        if (!ListeActive())
            return;
        WPViewPDFSelectionner->Commande(commande);
        // The number is read back from the viewer and not computed, so the box tells the truth
        // when the first or last page stops the move.
        AfficherPage();
    };
    ajouter("BoutonPremierePage", "Première page", [page] { page(20); });
    ajouter("BoutonPagePrecedente", "Page précédente", [page] { page(21); });
    ajouter("BoutonPageSuivante", "Page suivante", [page] { page(23); });
    ajouter("BoutonDernierePage", "Dernière page", [page] { page(24); });
    EditPageEnCour = new QLineEdit(QStringLiteral("0"), droite);
    EditPageEnCour->setObjectName(QStringLiteral("EditPageEnCour"));
    // Matches the five-character limit that eventFilter applies to digits typed in this box.
    EditPageEnCour->setMaxLength(5);
    EditPageEnCour->setAlignment(Qt::AlignRight);
    EditPageEnCour->setFixedWidth(50);
    EditPageEnCour->installEventFilter(this);
    barre->addWidget(EditPageEnCour);
    barre->addWidget(new QLabel(QStringLiteral("/"), droite));
    LabelNbrPage = new QLabel(QStringLiteral("0"), droite);
    LabelNbrPage->setObjectName(QStringLiteral("LabelNbrPage"));
    barre->addWidget(LabelNbrPage);
    ajouter("ImageAide", "?", [this] { AfficherAide(); });
    barre->addStretch(1);
    WPViewPDFSelectionner = new TVisionneusePdf(droite);
    WPViewPDFSelectionner->setObjectName(QStringLiteral("WPViewPDFSelectionner"));
    // Shortcuts pressed while the viewer has the focus go through eventFilter before the viewer
    // handles them.
    WPViewPDFSelectionner->installEventFilter(this);
    d->addWidget(WPViewPDFSelectionner, 1);
    // Both panes already have the splitter as parent; these calls settle their order, list at 0
    // and viewer at 1, on which the sizes and stretch factors below depend.
    separateur->addWidget(PanelGauche);
    separateur->addWidget(droite);
    // 272 + 736 = 1008, the initial width of the window.
    separateur->setSizes({272, 736});
    // The list keeps its width when the window is resized or maximised; the viewer takes the rest.
    separateur->setStretchFactor(0, 0);
    separateur->setStretchFactor(1, 1);
    // The panes are resized when the handle is released and not during the drag, which spares the
    // viewer a new layout at each mouse move.
    separateur->setOpaqueResize(false);

    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    XPBitBtnValider = new QPushButton(QStringLiteral("&Valider"), this);
    XPBitBtnValider->setObjectName(QStringLiteral("XPBitBtnValider"));
    XPBitBtnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    XPBitBtnFermer->setObjectName(QStringLiteral("XPBitBtnFermer"));
    bas->addWidget(XPBitBtnValider);
    bas->addWidget(XPBitBtnFermer);
    principal->addLayout(bas);

    PopupMenu = new QMenu(this);
    QAction* rafraichir = PopupMenu->addAction(QStringLiteral("Rafraichir la liste des documents"));
    // The key itself is handled by keyPressEvent and eventFilter; a change of shortcut has to be
    // made there too.
    rafraichir->setShortcut(Qt::Key_F5);
    PopupMenu->addSeparator();
    QAction* carvel = PopupMenu->addAction(QStringLiteral("Carvel"));
    QAction* enregistrer = PopupMenu->addAction(QStringLiteral("Enregistrer le document sous..."));
    QAction* supprimer = PopupMenu->addAction(QStringLiteral("Supprimer le document d'Carvel"));
    connect(rafraichir, &QAction::triggered, this, [this] { ExecuterChargerDocuments(); });
    connect(carvel, &QAction::triggered, this, [this] { ObtenirWebServiceCarvel().OuvrirCarvel(); });
    // The path is read when the entry is chosen, so the file saved is the one the viewer has open
    // at that moment.
    connect(enregistrer, &QAction::triggered, this, [this] { EnregistrerSous(WPViewPDFSelectionner->NomFichier()); });
    connect(supprimer, &QAction::triggered, this, [this] { Supprimer(); });
    // The list changes between two openings of the menu, so the two entries that need a document
    // are enabled or greyed each time it is about to show.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this, enregistrer, supprimer] {
        enregistrer->setEnabled(ListBoxDocuments->count() > 0);
        supprimer->setEnabled(ListBoxDocuments->count() > 0);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu->popup(mapToGlobal(p)); });
    ListBoxDocuments->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBoxDocuments, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The right click has selected the row under it: the viewer shows that document before
        // the menu saves or deletes it, so that both act on the document seen selected.
        if (ListBoxDocuments->itemAt(p) && DocIdSelectionne() != FDocIdAffiche)
            AfficherDocument(DocIdSelectionne());
        // A scroll area reports the click in the coordinates of its viewport, hence the mapping
        // through the viewport and not through the list.
        PopupMenu->popup(ListBoxDocuments->viewport()->mapToGlobal(p));
    });
    // Without this filter the list would use keys such as Page Down for its own scrolling.
    ListBoxDocuments->installEventFilter(this);

    AttenteChargerDocuments = new TAttente(this);
    AttenteChargerDocuments->setObjectName(QStringLiteral("AttenteChargerDocuments"));
    AttenteChargerDocuments->SetTitre(QStringLiteral("Patientez"));
    AttenteChargerDocuments->SetTexte(QStringLiteral("Récupération des documents..."));
    AttenteChargerDocuments->SurTraitement = [this](QObject*) {
        // The types come before the documents, because ChargerDocuments asks for the type selected
        // in the combo.
        ChargerTypesDocuments();
        ChargerDocuments();
        // Filling the list has normally displayed this document already; the path remembered then
        // spares a second download.
        AfficherDocument(DocIdSelectionne());
    };
    AttenteChargerDocument = new TAttente(this);
    AttenteChargerDocument->setObjectName(QStringLiteral("AttenteChargerDocument"));
    AttenteChargerDocument->SetTitre(QStringLiteral("Patientez"));
    AttenteChargerDocument->SetTexte(QStringLiteral("Récupération du document..."));
    AttenteChargerDocument->SurTraitement = [this](QObject*) { ChargerUnDocument(); };

    // Enter belongs to the zoom and page boxes: no button of the window is a default button.
    for (QPushButton* b : {BitBtnAjouter, XPBitBtnValider, XPBitBtnFermer})
        b->setAutoDefault(false);
    connect(BitBtnAjouter, &QPushButton::clicked, this, [this] { Ajouter(); });
    // The signal "activated" follows a choice by the user and not a change made by code, so
    // refilling the combo does not start a load.
    connect(ComboBoxTypeDoc, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ChargerDocuments(); });
    // Answers mouse clicks only. Code that moves the current row has to call AfficherDocument
    // itself, as SelectionnerEtAfficher does.
    connect(ListBoxDocuments, &QListWidget::itemClicked, this, [this] { AfficherDocument(DocIdSelectionne()); });
    connect(ComboBoxPourcentage, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        QString texte = ComboBoxPourcentage->currentText();
        if (texte.trimmed().isEmpty())
            return;
        // "125 %" becomes "125" before the conversion; with the suffix left in, toInt would give
        // 0.
        texte.remove(QStringLiteral(" %"));
        WPViewPDFSelectionner->Commande(43, texte.toInt());
    });
    connect(WPViewPDFSelectionner, &TVisionneusePdf::PageChangee, this, [this] { AfficherPage(); });
    // A fitted zoom follows the window's size: the box shows it.
    connect(WPViewPDFSelectionner, &TVisionneusePdf::ZoomAjuste, this, [this] {
        // While the user is typing in the box, a new fitted zoom must not overwrite the digits.
        if (ListeActive() && !ComboBoxPourcentage->lineEdit()->hasFocus())
            AfficherZoom();
    });
    // "&Valider" and "&Fermer" end the modal modes with their result; Escape presses "&Fermer".
    // Shown modeless, "&Fermer" closes the window. Both roads go through the close query.
    SetButtonModalResult(XPBitBtnValider, mrOk);
    SetButtonModalResult(XPBitBtnFermer, mrCancel);
    SetButtonCancel(XPBitBtnFermer);
    connect(XPBitBtnFermer, &QPushButton::clicked, this, [this] {
        if (!IsModal())
            close();
    });
}

bool TFormVisuPanierePDF::ModeAccesClient() const
{
    return DataModuleBDDCommun()->ModeAccesClient();
}

// Created at first use. DoClose drops the client, so the next use after a closing asks for the
// address again.
TWebServiceCarvel& TFormVisuPanierePDF::ObtenirWebServiceCarvel()
{
    if (!_WebServiceCarvel) {
        QString url;
        UrlNorvikAvecProtocole(url);
        _WebServiceCarvel = std::make_unique<TWebServiceCarvel>(url);
    }
    return *_WebServiceCarvel;
}

// Created at first use and kept for the life of the window. Null comes back only when the dialogue
// cannot be created; a refused connection is reported at that first use and the object is still
// returned, so a non-null result does not prove a connection.
oxa::TCarvelOxa* TFormVisuPanierePDF::ObtenirCarvelOxa()
{
    if (!_CarvelOxa) {
        // The dossier's address code at the client service (the joined code when the document
        // store asks for it).
        const QString code = ::AdrCodeEnCours();
        _CarvelOxa = oxa::CreerDialogue<oxa::TCarvelOxa>();
        if (!_CarvelOxa)
            return nullptr;
        if (_CarvelOxa->Connecter())
            _CarvelOxa->DefinirCodeDossier(code, QString());
        else
            KweMessageDlg::Afficher(QStringLiteral("Impossible de se connecter à Carvel !"), mtError, {mbOK});
    }
    return _CarvelOxa.get();
}

// Modal modes return the result of ShowModal. The default mode returns 0 at once, and the caller
// learns of the closing through CallBackFermeture.
int TFormVisuPanierePDF::AfficherFeuille(int TypeDocId, TCallBackFermeture CallBackFermeture, TModeAffichage ModeAffichage)
{
    FCallBackFermeture = std::move(CallBackFermeture);
    // Set before any loading, because the callbacks of the waiting window read IdId to choose the
    // types and to decide whether to load documents.
    IdId = TypeDocId;
    // A window already on screen keeps the documents it shows; F5 or the menu reloads them.
    if (!isVisible()) {
        try {
            if (ModeAffichage == TModeAffichage::maVisualiserDoc)
                AttenteChargerDocument->Executer();
            else
                AttenteChargerDocuments->Executer();
        } catch (const EAbort&) {
        }
    }
    // A blank box means no zoom has been shown yet, so the first document is fitted to a whole
    // page, while a later call keeps the current zoom. With an empty list SurCommandeZoom does
    // nothing, the box stays blank and the next call tries again.
    if (ComboBoxPourcentage->currentText().trimmed().isEmpty())
        SurCommandeZoom(46);
    // A type not named here leaves the title as it was.
    switch (IdId) {
    case 1: setWindowTitle(QStringLiteral("Panière Achat")); break;
    case 2: setWindowTitle(QStringLiteral("Panière Vente")); break;
    case 4: setWindowTitle(QStringLiteral("Panière Opérations Diverses")); break;
    case 99: setWindowTitle(QStringLiteral("Panière")); break;
    default: break;
    }
    // Only the link mode has two outcomes, mrOk from this button and mrCancel from the other,
    // which is then labelled as a cancel button.
    XPBitBtnValider->setVisible(ModeAffichage == TModeAffichage::maAjouterLien);
    XPBitBtnFermer->setText(ModeAffichage == TModeAffichage::maAjouterLien ? QStringLiteral("&Annuler") : QStringLiteral("&Fermer"));
    // With a single document the list is hidden but still filled, because ListeActive and
    // DocIdSelectionne read the document from its current row.
    PanelGauche->setVisible(ModeAffichage != TModeAffichage::maVisualiserDoc);
    BitBtnAjouter->setVisible(ModeAccesClient());
    if (ModeAffichage == TModeAffichage::maDefaut) {
        Show();
        return 0;
    }
    return ShowModal();
}

// Common reload for F5, the menu, a deletion and an upload. An abort raised by the waiting window
// ends here, so the window stays open.
void TFormVisuPanierePDF::ExecuterChargerDocuments()
{
    try {
        AttenteChargerDocuments->Executer();
    } catch (const EAbort&) {
    }
}

void TFormVisuPanierePDF::ChargerTypesDocuments()
{
    if (ModeAccesClient()) {
        TWebServiceCarvel& ws = ObtenirWebServiceCarvel();
        ws.GetTypesDocuments(ListeTypeDocument);
        if (ws.Status() != QLatin1String("200")) {
            KweMessageDlg::Afficher(QStringLiteral("Impossible de charger la liste des documents! ") +
                                        QStringLiteral("%1 %2").arg(ws.Status(), ws.StatusTexte()),
                                    mtWarning, {mbOK});
            // Leaving before the combo is cleared keeps the earlier types selectable after a
            // failed request.
            return;
        }
    } else if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa()) {
        depot->RecupererTypesDocuments(ListeTypeDocument);
    }
    ComboBoxTypeDoc->clear();
    // A basket lists the types of its family (purchases 1, sales 2), every type for 99 only.
    for (int i = 0; i < ListeTypeDocument.Count(); ++i) {
        const TTypeDocument* t = ListeTypeDocument.Items(i);
        // Basket 1 keeps the purchase types and basket 2 the sales types. Basket 4 matches
        // nothing, so its combo stays empty and TypeDocSelectionne gives -1.
        const bool retenu = (IdId == 1 && t->Famille() == FamilleFacturesAchat) ||
                            (IdId == 2 && t->Famille() == FamilleFacturesVente) || IdId == 99;
        if (retenu)
            ComboBoxTypeDoc->addItem(t->Libelle(), t->IdId());
    }
    // Rebuilding goes back to the first type, whichever one was selected before.
    ComboBoxTypeDoc->setCurrentIndex(ComboBoxTypeDoc->count() > 0 ? 0 : -1);
}

// Replaces the cached documents with those of the selected type, then rebuilds the list. A
// negative IdId stands for no basket, and nothing is touched.
void TFormVisuPanierePDF::ChargerDocuments()
{
    if (IdId < 0)
        return;
    // The viewer gives up its file before the temporary files are removed, since Windows can
    // refuse to delete a file that is still open.
    WPViewPDFSelectionner->DefinirNomFichier(QString());
    CacheListeDocument.SupprimerDocumentTemp();
    // The baskets of purchases and of sales without a type of their family list nothing: never
    // the documents of every type.
    if (TypeDocSelectionne() < 0 && (IdId == 1 || IdId == 2)) {
        CacheListeDocument.ListeDocument().Clear();
        // Going through the normal display with an empty cache also resets the viewer, the page
        // boxes and the counters.
        AfficherListeDocuments();
        return;
    }
    try {
        if (ModeAccesClient())
            ObtenirWebServiceCarvel().GetDocuments(TypeDocSelectionne(), TFiltreDocumentReserve::fdrTous,
                                                   CacheListeDocument.ListeDocument());
        else if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa())
            depot->RecupererDocuments(TypeDocSelectionne(), false, CacheListeDocument.ListeDocument());
        // Inside the try because it also displays the selected document: an exception from that
        // download ends in the same handler as one from the list request.
        AfficherListeDocuments();
    } catch (const std::exception&) {
        if (ModeAccesClient())
            KweMessageDlg::Afficher(QStringLiteral("Impossible de charger la liste des documents! ") +
                                        QStringLiteral("%1 %2").arg(ObtenirWebServiceCarvel().Status(),
                                                                    ObtenirWebServiceCarvel().StatusTexte()),
                                    mtWarning, {mbOK});
    }
}

// Gives -1 for an empty combo and for data that is 0 or not a number. ChargerDocuments takes this
// as "list nothing" for baskets 1 and 2, and passes it on in the request for the others.
int TFormVisuPanierePDF::TypeDocSelectionne() const
{
    if (ComboBoxTypeDoc->currentIndex() < 0)
        return -1;
    const int type = ComboBoxTypeDoc->currentData().toInt();
    return type == 0 ? -1 : type;
}

// Rebuilds the rows from the cache without asking for the list again. This is how a document
// marked reserved by ChangerStatutDocument disappears from view.
void TFormVisuPanierePDF::AfficherListeDocuments()
{
    // Read before clear(), which leaves no current row.
    const int index = ListBoxDocuments->currentRow();
    ListBoxDocuments->clear();
    const TListeDocument& liste = CacheListeDocument.ListeDocument();
    for (int i = 0; i < liste.Count(); ++i) {
        const TDocument* d = liste.Items(i);
        // Reserved documents stay in the cache but get no row. The extension test respects letter
        // case: "pdf" would not pass.
        if (d->Reserve() || d->Extension() != QLatin1String("PDF"))
            continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(d->Nom(), d->Extension()));
        // Going through quint32 keeps the stored id from being negative, as -5 would become
        // 4294967291. Negative values are kept for "no document".
        item->setData(Qt::UserRole, qint64(quint32(d->ID())));
        ListBoxDocuments->addItem(item);
    }
    if (ListBoxDocuments->count() == 0) {
        WPViewPDFSelectionner->DefinirNomFichier(QString());
        WPViewPDFSelectionner->hide();
        LabelNbrPage->setText(QStringLiteral("0"));
        EditPageEnCour->setText(QStringLiteral("0"));
        LabelNbDoc->setText(QStringLiteral("0 document à saisir"));
        LabelNomFichierSelectionne->setText(QStringLiteral("Aucun document disponible"));
    } else {
        // The selection moves one row up, to the neighbour of a row that has just left: former row
        // 4 gives row 3. Rows 0 and -1 give 0, and with three rows left a former row 5 is held at
        // 2.
        ListBoxDocuments->setCurrentRow(index < 1 ? 0 : std::min(index - 1, ListBoxDocuments->count() - 1));
        WPViewPDFSelectionner->show();
        LabelNbDoc->setText(QStringLiteral("%1 document(s) à saisir").arg(ListBoxDocuments->count()));
    }
    // Also called for an empty list: the id is then -1, which clears the comment and notifies the
    // listener.
    AfficherDocument(DocIdSelectionne());
}

// Turns a row into a document id. A row out of range and an id of 0 both give -1, so callers have
// a single value to test.
qint64 TFormVisuPanierePDF::DocIdIndex(int Index) const
{
    if (Index < 0 || Index >= ListBoxDocuments->count())
        return -1;
    const qint64 id = ListBoxDocuments->item(Index)->data(Qt::UserRole).toLongLong();
    return id == 0 ? -1 : id;
}

qint64 TFormVisuPanierePDF::DocIdSelectionne() const
{
    return DocIdIndex(ListBoxDocuments->currentRow());
}

// Shows the document with this id, fetching its file if the cache has no path for it yet. A
// negative id empties the viewer; an id the cache does not know leaves the viewer and labels as
// they are.
void TFormVisuPanierePDF::AfficherDocument(qint64 DocID)
{
    // Recorded before the file is fetched. The list's context menu compares it with the selected
    // id to know whether the viewer has to catch up.
    FDocIdAffiche = DocID;
    if (DocID < 0) {
        WPViewPDFSelectionner->DefinirNomFichier(QString());
        LabelNbrPage->setText(QStringLiteral("0"));
        EditPageEnCour->setText(QStringLiteral("0"));
        MemoCommentaire->clear();
    } else if (TDocument* d = CacheListeDocument.Document(DocID)) {
        LabelNomFichierSelectionne->setText(d->Nom());
        MemoCommentaire->setPlainText(d->Commentaire());
        // A file fetched earlier is opened again from its path, so going back to a document costs
        // no request.
        if (!d->CheminFic().isEmpty()) {
            WPViewPDFSelectionner->DefinirNomFichier(d->CheminFic());
        } else if (ModeAccesClient()) {
            TWebServiceCarvel& ws = ObtenirWebServiceCarvel();
            QBuffer flux;
            flux.open(QIODevice::WriteOnly);
            const QString nom = ws.DownloadDocument(DocID, flux);
            if (ws.Status() == QLatin1String("200")) {
                // The former file is released before the new one is written, as both may have the
                // same path.
                WPViewPDFSelectionner->DefinirNomFichier(QString());
                // The row number goes in as a prefix, "2_" for the third row, to tell apart
                // documents that share a name.
                const QString chemin = TWebServiceNorvik::EnregistrerTelechargement(
                    Win::RepertoireTemporaireUtilisateur(), QStringLiteral("%1_").arg(ListBoxDocuments->currentRow()), nom,
                    flux.data());
                WPViewPDFSelectionner->DefinirNomFichier(chemin);
                // From here on the document counts as fetched, and later displays take the short
                // path above.
                d->SetCheminFic(chemin);
            } else if (ws.Status() == QLatin1String("400")) {
                KweMessageDlg::Afficher(QStringLiteral("Impossible de charger le document! ") +
                                            QStringLiteral("%1 %2").arg(ws.Status(), ws.StatusTexte()),
                                        mtWarning, {mbOK});
            }
        } else if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa()) {
            const QString chemin = oxa::TCarvelOxa::ExtraireDocument(DocID, depot);
            WPViewPDFSelectionner->DefinirNomFichier(chemin);
            d->SetCheminFic(chemin);
        }
        // Read after the file has been set, because the viewer supplies both the page count and
        // the current page.
        LabelNbrPage->setText(QString::number(WPViewPDFSelectionner->NombrePages()));
        EditPageEnCour->setText(QString::number(WPViewPDFSelectionner->PageEnCours()));
    }
    // Runs for a negative id too, so the listener also learns that nothing is selected any more.
    if (CallBackChangementDocument)
        CallBackChangementDocument();
}

// Opens a file directly by its path, with no cache lookup and no change notification.
// ChargerUnDocument needs it for an extracted document that is not in the cache.
void TFormVisuPanierePDF::AfficherFichier(const QString& Chemin, const QString& Nom)
{
    WPViewPDFSelectionner->DefinirNomFichier(Chemin);
    LabelNomFichierSelectionne->setText(Nom);
    LabelNbrPage->setText(QString::number(WPViewPDFSelectionner->NombrePages()));
    EditPageEnCour->setText(QString::number(WPViewPDFSelectionner->PageEnCours()));
}

// Loads the one document whose id is in FDocIDAVisu, which must be set before AfficherFeuille is
// called in maVisualiserDoc mode, since DoClose puts it back to -1. The document still becomes a
// row of the hidden list, so that the commands find a current row.
void TFormVisuPanierePDF::ChargerUnDocument()
{
    // The cached documents hold the paths of the temporary files, so the files go first and the
    // cache is emptied afterwards.
    CacheListeDocument.SupprimerDocumentTemp();
    CacheListeDocument.Effacer();
    // Owns the extracted document until the method returns. The raw pointer beside it refers
    // either to this object or to one owned by the cache.
    std::unique_ptr<TDocument> local;
    TDocument* document = nullptr;
    if (ModeAccesClient()) {
        std::unique_ptr<TDocument> d = ObtenirWebServiceCarvel().GetDocument(int(FDocIDAVisu));
        if (d) {
            // Taken before the move below; ownership passes to the list while the object stays
            // where it is, so the pointer remains valid.
            document = d.get();
            CacheListeDocument.ListeDocument().Add(std::move(d));
        }
    } else if (EstCabinetOxaClient(QString())) {
        if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa()) {
            local = std::make_unique<TDocument>(oxa::TCarvelOxa::ExtraireDocument(FDocIDAVisu, depot));
            document = local.get();
        }
    }
    if (!document)
        return;
    ListBoxDocuments->clear();
    if (document->Extension() == QLatin1String("PDF")) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(document->Nom(), document->Extension()));
        item->setData(Qt::UserRole, qint64(quint32(document->ID())));
        ListBoxDocuments->addItem(item);
    }
    WPViewPDFSelectionner->DefinirNomFichier(QString());
    if (ListBoxDocuments->count() == 0) {
        WPViewPDFSelectionner->hide();
        LabelNbrPage->setText(QStringLiteral("0"));
        EditPageEnCour->setText(QStringLiteral("0"));
        LabelNomFichierSelectionne->setText(QStringLiteral("Aucun document disponible"));
        return;
    }
    ListBoxDocuments->setCurrentRow(0);
    WPViewPDFSelectionner->show();
    // In client mode the document is in the cache and AfficherDocument can download it. In the
    // other mode it is held only by the local pointer, already extracted, and is shown by its
    // path.
    if (ModeAccesClient())
        AfficherDocument(DocIdSelectionne());
    else {
        // Set by hand because AfficherDocument is bypassed; otherwise the list's context menu
        // would take the selected row for one not yet displayed.
        FDocIdAffiche = DocIdSelectionne();
        AfficherFichier(document->CheminFic(), document->Nom());
    }
}

// Sends the selected document to the GED: reserve it, transfer it, and release it again if the
// transfer is answered with 400. Returns -1 when nothing is selected or the reservation fails,
// otherwise what TransfertDocumentEnGed returned, also after a 400.
int TFormVisuPanierePDF::Archiver(int ArbogedID, TDateTime DateDoc, const QString& Nom, bool ReChargerListeDoc)
{
    int resultat = -1;
    const qint64 docId = DocIdSelectionne();
    if (docId == -1)
        return resultat;
    TWebServiceCarvel& ws = ObtenirWebServiceCarvel();
    if (!ws.ReserverDocument(docId))
        return resultat;
    // The cached status follows the reservation, so the next AfficherListeDocuments leaves the
    // document out without a new request.
    CacheListeDocument.ChangerStatutDocument(docId, TStatutDocument::tsdReserve);
    resultat = ws.TransfertDocumentEnGed(docId, ArbogedID, DateDoc, Nom);
    // When ReChargerListeDoc is false the row stays visible after a success, until the caller uses
    // RechargerListeDocument.
    if (ws.Status() == QLatin1String("200") && ReChargerListeDoc) {
        AfficherListeDocuments();
    } else if (ws.Status() == QLatin1String("400")) {
        try {
            // The reason for the refusal is shown before the release, whose own answer could
            // replace it.
            if (!ws.RetourValeur().isEmpty())
                KweMessageDlg::Afficher(QStringLiteral("Impossible d'envoyer le document dans la GED ! \r\n") + ws.RetourValeur(),
                                        mtWarning, {mbOK});
            ws.LibererDocument(docId);
        } catch (const std::exception&) {
        }
        // Placed after the try block so that the cached status is put back even when the release
        // raises an exception.
        CacheListeDocument.ChangerStatutDocument(docId, TStatutDocument::tsdNonReserve);
    }
    return resultat;
}

// Informs only the service: the cached status and the rows stay as they are, unlike in Archiver.
// Outside client mode the request goes out only if EstCabinetOxaClient accepts.
void TFormVisuPanierePDF::ReserverDoc(qint64 DocID)
{
    if (ModeAccesClient())
        ObtenirWebServiceCarvel().ReserverDocument(DocID);
    else if (EstCabinetOxaClient(QString()))
        if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa())
            depot->ReserverDocument(DocID);
}

// Counterpart of ReserverDoc, with the same choice of service and the same untouched cache.
void TFormVisuPanierePDF::LibererDoc(qint64 DocID)
{
    if (ModeAccesClient())
        ObtenirWebServiceCarvel().LibererDocument(DocID);
    else if (EstCabinetOxaClient(QString()))
        if (oxa::TCarvelOxa* depot = ObtenirCarvelOxa())
            depot->LibererDocument(DocID);
}

// Gives an empty text when the cache has no document for the current row.
QString TFormVisuPanierePDF::NomDocEnCours() const
{
    const TDocument* d = CacheListeDocument.Document(DocIdSelectionne());
    return d ? d->Nom() : QString();
}

QString TFormVisuPanierePDF::CommentaireDocEnCours() const
{
    const TDocument* d = CacheListeDocument.Document(DocIdSelectionne());
    return d ? d->Commentaire() : QString();
}

int TFormVisuPanierePDF::TypeDocEnCours() const { return TypeDocSelectionne(); }

// Turns a type id into the number of its basket: with type 57 in the sales family the result is 2.
// For another family or an unlisted id, the id itself comes back, so 57 stays 57.
int TFormVisuPanierePDF::FamilleDocEnCours(int IdIdDocEnCours) const
{
    for (int i = 0; i < ListeTypeDocument.Count(); ++i) {
        const TTypeDocument* t = ListeTypeDocument.Items(i);
        if (t->IdId() != IdIdDocEnCours)
            continue;
        if (t->Famille() == FamilleFacturesAchat)
            return 1;
        if (t->Famille() == FamilleFacturesVente)
            return 2;
        // The id has been found and its family is neither of the two, so the remaining types need
        // no look.
        break;
    }
    return IdIdDocEnCours;
}

// Rebuilds the rows from the cache and does not ask for the list again; ExecuterChargerDocuments
// is the one that does.
void TFormVisuPanierePDF::RechargerListeDocument()
{
    AfficherListeDocuments();
}

// Gate for the toolbar and keyboard commands: without a current row there is no document for the
// viewer to act on.
bool TFormVisuPanierePDF::ListeActive() const
{
    return ListBoxDocuments->count() > 0 && ListBoxDocuments->currentRow() >= 0;
}

void TFormVisuPanierePDF::AfficherZoom()
{
    // Command 49 returns the zoom in force, so a page fitted to the window shows its real
    // percentage, for example "87 %".
    ComboBoxPourcentage->setEditText(QStringLiteral("%1 %").arg(WPViewPDFSelectionner->Commande(49)));
}

void TFormVisuPanierePDF::AfficherPage()
{
    EditPageEnCour->setText(QString::number(WPViewPDFSelectionner->PageEnCours()));
}

void TFormVisuPanierePDF::SurCommandeZoom(int Commande)
{
    if (!ListeActive())
        return;
    WPViewPDFSelectionner->Commande(Commande);
    AfficherZoom();
}

// Zooming in is capped and zooming out is passed on as it is. If command 42 took the zoom from 450
// to 540, command 49 would report 540 and command 43 would bring it back to 500.
void TFormVisuPanierePDF::Zoomer(bool Plus)
{
    if (!ListeActive())
        return;
    if (!Plus) {
        SurCommandeZoom(44);
        return;
    }
    WPViewPDFSelectionner->Commande(42);
    if (WPViewPDFSelectionner->Commande(49) > KZoomMaxVisuPaniere)
        WPViewPDFSelectionner->Commande(43, KZoomMaxVisuPaniere);
    AfficherZoom();
}

// Changing the current row by code does not emit itemClicked, so the display has to be asked for
// here.
void TFormVisuPanierePDF::SelectionnerEtAfficher(int Index)
{
    ListBoxDocuments->setCurrentRow(Index);
    AfficherDocument(DocIdSelectionne());
}

void TFormVisuPanierePDF::PremierDocument()
{
    if (ListBoxDocuments->currentRow() >= 0)
        SelectionnerEtAfficher(0);
}

void TFormVisuPanierePDF::DernierDocument()
{
    // Without a current row i is -1 and nothing happens; on the last row there is nothing further
    // to load.
    const int i = ListBoxDocuments->currentRow();
    if (i >= 0 && i < ListBoxDocuments->count() - 1)
        SelectionnerEtAfficher(ListBoxDocuments->count() - 1);
}

void TFormVisuPanierePDF::DocumentPrecedent()
{
    if (ListBoxDocuments->currentRow() > 0)
        SelectionnerEtAfficher(ListBoxDocuments->currentRow() - 1);
}

void TFormVisuPanierePDF::DocumentSuivant()
{
    const int i = ListBoxDocuments->currentRow();
    if (i >= 0 && i < ListBoxDocuments->count() - 1)
        SelectionnerEtAfficher(i + 1);
}

// Sends the command without testing the list; GestionTouches has made that test before calling it.
void TFormVisuPanierePDF::PageSuivante()
{
    WPViewPDFSelectionner->Commande(23);
    AfficherPage();
}

void TFormVisuPanierePDF::PagePrecedente()
{
    WPViewPDFSelectionner->Commande(21);
    AfficherPage();
}

// Command 27 takes the vertical position and command 28 the horizontal one, so two zeros lead to
// the top left of the first page.
void TFormVisuPanierePDF::HautDocument()
{
    WPViewPDFSelectionner->Commande(27, 0);
    WPViewPDFSelectionner->Commande(28, 0);
}

// The viewer is asked for the target values, 203 for the horizontal position and 204 for the
// vertical one, because they depend on the document it has open.
void TFormVisuPanierePDF::BasDocument()
{
    WPViewPDFSelectionner->Commande(28, WPViewPDFSelectionner->Commande(203));
    WPViewPDFSelectionner->Commande(27, WPViewPDFSelectionner->Commande(204));
}

// Moves up by 10 and stops at 0: from 25 to 15, from 7 to 0. At 0 no command is sent.
void TFormVisuPanierePDF::HautDansDocument()
{
    const int v = WPViewPDFSelectionner->Commande(210);
    if (v > 0)
        WPViewPDFSelectionner->Commande(27, std::max(0, v - 10));
}

// Same step downwards, added to the position read back from the viewer; no upper bound is applied
// here.
void TFormVisuPanierePDF::BasDansDocument()
{
    WPViewPDFSelectionner->Commande(27, WPViewPDFSelectionner->Commande(210) + 10);
}

// Horizontal twin of HautDansDocument, reading the position with 211 and stopping at 0 in the same
// way.
void TFormVisuPanierePDF::GaucheDansDocument()
{
    const int h = WPViewPDFSelectionner->Commande(211);
    if (h > 0)
        WPViewPDFSelectionner->Commande(28, std::max(0, h - 10));
}

void TFormVisuPanierePDF::DroiteDansDocument()
{
    WPViewPDFSelectionner->Commande(28, WPViewPDFSelectionner->Commande(211) + 10);
}

// Runs the shortcut for a key and tells whether there was one; a handled key is also set to 0 for
// the caller. Without a current row nothing is handled, so the keys keep their ordinary effect.
bool TFormVisuPanierePDF::GestionTouches(int& Key, Qt::KeyboardModifiers Shift)
{
    if (!ListeActive())
        return false;
    // Dropping the keypad flag lets Page Up or Home on the keypad match like the main keys. The
    // plus and minus tests read Shift itself, because they accept only the keypad keys.
    const Qt::KeyboardModifiers mods = Shift & ~Qt::KeypadModifier;
    bool traite = true;
    // The two page keys work without a modifier and are tested first. Everything after them needs
    // Ctrl alone, so Ctrl+Shift+Home is left to others.
    if (mods == Qt::NoModifier && Key == Qt::Key_PageDown)
        PageSuivante();
    else if (mods == Qt::NoModifier && Key == Qt::Key_PageUp)
        PagePrecedente();
    else if (mods != Qt::ControlModifier)
        traite = false;
    else if (Key == Qt::Key_Home)
        PremierDocument();
    else if (Key == Qt::Key_End)
        DernierDocument();
    else if (Key == Qt::Key_PageUp)
        HautDocument();
    else if (Key == Qt::Key_PageDown)
        BasDocument();
    else if (Key == Qt::Key_Up)
        HautDansDocument();
    else if (Key == Qt::Key_Down)
        BasDansDocument();
    else if (Key == Qt::Key_Left)
        GaucheDansDocument();
    else if (Key == Qt::Key_Right)
        DroiteDansDocument();
    else if (Key == Qt::Key_Plus && (Shift & Qt::KeypadModifier))
        Zoomer(true);
    else if (Key == Qt::Key_Minus && (Shift & Qt::KeypadModifier))
        Zoomer(false);
    else if (Key == Qt::Key_F7)
        DocumentPrecedent();
    else if (Key == Qt::Key_F8)
        DocumentSuivant();
    else
        traite = false;
    if (traite)
        Key = 0;
    return traite;
}

void TFormVisuPanierePDF::keyPressEvent(QKeyEvent* Event)
{
    int touche = Event->key();
    // Tested before GestionTouches, which refuses all keys on an empty list, the very case where a
    // reload is useful.
    if (touche == Qt::Key_F5) {
        ExecuterChargerDocuments();
        return;
    }
    if (GestionTouches(touche, Event->modifiers()))
        return;
    TFicheBDD::keyPressEvent(Event);
}

// Sees the keys of the zoom and page boxes, the viewer and the list before they do. Returning true
// swallows the key; returning false lets the widget handle it.
bool TFormVisuPanierePDF::eventFilter(QObject* Objet, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return TFicheBDD::eventFilter(Objet, Event);
    auto* e = static_cast<QKeyEvent*>(Event);
    const int key = e->key();
    const bool chiffreOuEdition = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace ||
                                  key == Qt::Key_Return || key == Qt::Key_Enter;
    // A typed character; Escape, Tab and the moving keys are the window's and the edit's, not text.
    const bool caractere = e->text().size() == 1 && e->text().at(0).isPrint();
    // The combo and its line edit are both tested, because a typed key can arrive through either.
    if (Objet == ComboBoxPourcentage || Objet == ComboBoxPourcentage->lineEdit() || Objet == EditPageEnCour) {
        if (!chiffreOuEdition && caractere)
            return true;   // only digits, backspace and Enter are typed
        if (!chiffreOuEdition)
            return TFicheBDD::eventFilter(Objet, Event);
        QLineEdit* edition = Objet == EditPageEnCour ? EditPageEnCour : ComboBoxPourcentage->lineEdit();
        const int limite = Objet == EditPageEnCour ? 5 : 3;
        // Selected text will be replaced by the digit, so it is not counted: with "100" fully
        // selected 3 - 3 = 0 and the digit passes, with nothing selected it is refused. The suffix
        // counts too, so "100 %" is five characters.
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && edition->text().size() - edition->selectedText().size() >= limite)
            return true;   // at most 3 (zoom) or 5 (page) characters typed
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Objet == EditPageEnCour)
                PageSaisie();
            else
                ZoomSaisi();
            return true;
        }
        // Digits and Backspace that pass the tests are left to the box itself.
        return false;
    }
    // Here the shortcuts come before the widget's own keys, so Page Down pressed in the list turns
    // a page of the document. Other keys go on as usual.
    if (Objet == WPViewPDFSelectionner || Objet == ListBoxDocuments) {
        int touche = key;
        if (key == Qt::Key_F5) {
            ExecuterChargerDocuments();
            return true;
        }
        if (GestionTouches(touche, e->modifiers()))
            return true;
    }
    return TFicheBDD::eventFilter(Objet, Event);
}

// Applies the zoom typed in the box: "150 %" is stripped to "150", and "800" is brought down to
// 500. A blank box or a lone "%" changes nothing.
void TFormVisuPanierePDF::ZoomSaisi()
{
    QString texte = ComboBoxPourcentage->currentText();
    if (texte.trimmed().isEmpty() || texte == QLatin1String("%"))
        return;
    texte.remove(QLatin1Char(' '));
    texte.remove(QLatin1Char('%'));
    const int zoom = std::min(texte.toInt(), KZoomMaxVisuPaniere);
    WPViewPDFSelectionner->Commande(43, zoom);
    ComboBoxPourcentage->setEditText(QStringLiteral("%1 %").arg(zoom));
    // Left selected so that the next digit replaces the value; otherwise the length limit in
    // eventFilter would refuse it.
    ComboBoxPourcentage->lineEdit()->selectAll();
}

// The box counts pages from 1 and command 22 from 0, so "3" sends 2. The number is not compared
// with the page count here.
void TFormVisuPanierePDF::PageSaisie()
{
    const QString texte = EditPageEnCour->text();
    if (texte.trimmed().isEmpty())
        return;
    // Page 0 stays on the first page.
    WPViewPDFSelectionner->Commande(22, std::max(0, texte.toInt() - 1));
    EditPageEnCour->selectAll();
}

void TFormVisuPanierePDF::Imprimer()
{
    if (!ListeActive()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun document disponible"), mtInformation, {mbOK});
        return;
    }
    WPViewPDFSelectionner->Commande(32);
}

void TFormVisuPanierePDF::EnvoyerParMail()
{
    // The file sent is the one open in the viewer, that is, the temporary copy of the displayed
    // document.
    if (!TKWEMail::EnvoyerMAPI(QString(), QString(), QString(), WPViewPDFSelectionner->NomFichier()))
        KweMessageDlg::Afficher(QStringLiteral("Impossible de transmettre le document au logiciel de messagerie !"), mtError, {mbOK});
}

// One choice function shared by all the windows of this class, created at first use. While it is
// empty, ChoixFichierEnregistrement falls back on the file dialog.
static TFormVisuPanierePDF::TChoixFichierEnregistrement& ChoixFichierEnregistrementVisuPaniere()
{
    static TFormVisuPanierePDF::TChoixFichierEnregistrement choix;
    return choix;
}

// Stays in force for all windows until the next call; passing an empty function brings the file
// dialog back.
void TFormVisuPanierePDF::DefinirChoixFichierEnregistrement(TChoixFichierEnregistrement Choix)
{
    ChoixFichierEnregistrementVisuPaniere() = std::move(Choix);
}

TFormVisuPanierePDF::TChoixFichierEnregistrement TFormVisuPanierePDF::ChoixFichierEnregistrement()
{
    if (ChoixFichierEnregistrementVisuPaniere())
        return ChoixFichierEnregistrementVisuPaniere();
    // Default choice: an ordinary save dialog. An empty text means the user cancelled, and
    // EnregistrerSous then stops without a message.
    return [](QWidget* Parent, const QString& Titre, const QString& Propose, const QString& Filtre) {
        QFileDialog dialogue(Parent, Titre, QString(), Filtre);
        dialogue.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets ".pdf".
        dialogue.setDefaultSuffix(QStringLiteral("pdf"));
        FranciserDialogueFichier(dialogue);
        dialogue.selectFile(Propose);
        if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
            return QString();
        return dialogue.selectedFiles().constFirst();
    };
}

void TFormVisuPanierePDF::EnregistrerSous(const QString& Fichier)
{
    const QString cible = ChoixFichierEnregistrement()(this, QStringLiteral("Enregistrer sous..."), QFileInfo(Fichier).fileName(),
                                                       QStringLiteral("PDF (*.pdf)"));
    if (cible.isEmpty())
        return;
    // The link test is separate because exists() follows a link and answers false when its target
    // is gone, although the name is taken.
    if (QFileInfo::exists(cible) || QFileInfo(cible).isSymLink()) {
        if (KweMessageDlg::Afficher(QFileInfo(cible).fileName() + QStringLiteral(" existe déjà. \r\nVoulez-vous le remplacer ?"),
                                    mtWarning, {mbYes, mbNo}) != mrYes)
            return;
    }
    // The copy replaces the file only once it is whole (a failed copy leaves it as it was); a
    // link at that name is refused, never written through.
    int erreur = 0;
    if (TFichierSur::Copier(Fichier, cible, erreur))
        KweMessageDlg::Afficher(QStringLiteral("Fichier enregistré avec succès !"), mtInformation, {mbOK});
    else
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de l'enregistrement du fichier !"), mtError, {mbOK});
}

// Deletes the selected document after confirmation, then reloads the list. The window is disabled
// throughout, so the selection cannot be changed by the user between the question and the request.
void TFormVisuPanierePDF::Supprimer()
{
    setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The menu and the window come back in every case, also when the portal client raises.
    struct TRetablirFenetreVisuPaniere {
        // A local object does the restoring: its destructor runs at each way out of the method,
        // which also means the reload below still happens in a disabled window.
        TFormVisuPanierePDF* Fenetre;
        ~TRetablirFenetreVisuPaniere()
        {
            Fenetre->setContextMenuPolicy(Qt::CustomContextMenu);
            Fenetre->setEnabled(true);
        }
    } retablir{this};
    const qint64 docId = DocIdSelectionne();
    if (KweMessageDlg::Afficher(
            QStringLiteral("Êtes-vous sûr de vouloir supprimer définitivement le document « %1 » d'Carvel ?").arg(NomDocEnCours()),
            mtWarning, {mbYes, mbNo}) == mrYes) {
        TWebServiceCarvel& ws = ObtenirWebServiceCarvel();
        // The id was stored through quint32; int() gives back the signed 32-bit value.
        if (ws.SupprimerDocumentCarvel(int(docId)))
            ExecuterChargerDocuments();
        else
            KweMessageDlg::Afficher(QStringLiteral("Impossible de supprimer le document ! ") +
                                        QStringLiteral("%1 %2").arg(ws.Status(), ws.StatusTexte()),
                                    mtWarning, {mbOK});
    }
}

void TFormVisuPanierePDF::Ajouter()
{
    // Created once and used again: its showEvent empties the files and the comment at each new
    // showing.
    if (!FFormAjouter)
        FFormAjouter = std::make_unique<TFormAjouterDocCarvel>(this);
    FFormAjouter->exec();
    // Reloads whatever the dialog returned, since some files may have been sent before one failed.
    ExecuterChargerDocuments();
}

// The text repeats the keys of GestionTouches, so a shortcut changed there has to be changed here
// as well.
void TFormVisuPanierePDF::AfficherAide()
{
    KweMessageDlg::Afficher(
        QStringLiteral("Premier document: Ctrl + Début\r\nDocument précédent: Ctrl + F7\r\nDocument suivant: Ctrl + F8\r\n"
                       "Dernier document: Ctrl + Fin\r\nAller en haut de la première page: Ctrl + Page up\r\n"
                       "Aller en bas de la dernière page: Ctrl + Page down\r\nPage précédente: Page Up\r\n"
                       "Page suivante: Page down\r\nZoom -: Ctrl + '-'\r\nZoom +: Ctrl + '+'\r\n"
                       "Déplacement à gauche dans le document: Ctrl + Flèche gauche\r\n"
                       "Déplacement à droite dans le document: Ctrl + Flèche droite\r\n"
                       "Déplacement en haut dans le document: Ctrl + Flèche haut\r\n"
                       "Déplacement en bas dans le document: Ctrl + Flèche bas\r\n"),
        mtInformation, {mbOK});
}

// Refuses to close while the upload dialog is open and brings that dialog to the front, because it
// is a child of this window and would go with it.
bool TFormVisuPanierePDF::DoCloseQuery()
{
    if (FFormAjouter && FFormAjouter->isVisible()) {
        FFormAjouter->raise();
        return false;
    }
    return TFicheBDD::DoCloseQuery();
}

void TFormVisuPanierePDF::DoClose(TCloseAction& Action)
{
    // Forgets the single document, so the next call in maVisualiserDoc mode has to name its own.
    FDocIDAVisu = -1;
    _WebServiceCarvel.reset();
    // Called after the state above is reset and before the base class handles Action. The function
    // is kept until the next AfficherFeuille replaces it.
    if (FCallBackFermeture)
        FCallBackFermeture();
    TFicheBDD::DoClose(Action);
}

}   // namespace carvel
