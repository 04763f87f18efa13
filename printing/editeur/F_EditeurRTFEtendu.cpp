/*
 * Builds and runs a rich-text editor window on Qt widgets, with menus, two tool bars, a context
 * menu, a status bar and a main text area. The constructor makes the widgets and named actions
 * once; each show then applies the usage mode, which hides entries and rebuilds the tool bars from
 * strings of two-character codes. Cursor and selection changes refresh what is enabled. Text goes
 * in and out as RTF, and the RTF generated from the document is compared with a stored baseline to
 * decide whether to offer a save. A tools menu holds commands supplied by callers and owned by the
 * window.
 */
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "core/U_Evaluateur.h"
#include "core/U_Executer.h"
#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include "forms/D_Theme.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "platform/ui/WPRichText.h"
#include "platform/win/Registre.h"
#include "printing/editeur/F_EditeurRTFEtendu_Signets.h"
#include "printing/editeur/F_RTFAProposEditeur.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------------------------

TOutilsEditeurRTF::~TOutilsEditeurRTF() = default;

// Default action of a tool: it throws, so a tool class placed in the menu has to override it.
// SurClicOutil calls it with the editor window as argument when the entry is clicked.
void TOutilsEditeurRTF::Executer(TFormEditeurRTFEtendu*)
{
    throw EAbstractError(QStringLiteral("Erreur abstraite"));
}

// Takes ownership of the tool, which is freed together with this action. The label is read once
// here, so a later change of Libelle does not reach the menu text.
TMenuItemEditeurRTF::TMenuItemEditeurRTF(std::unique_ptr<TOutilsEditeurRTF> Outil, QObject* parent)
    : QAction(parent), FOutil(std::move(Outil))
{
    // Reads FOutil because the parameter Outil is already empty after the move. A null tool gives
    // an entry with no text.
    setText(FOutil ? FOutil->Libelle : QString());
}

TMenuItemEditeurRTF::~TMenuItemEditeurRTF() = default;

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

namespace {

// Page margin in twips, of which there are 1440 to the inch: 1420 * 25.4 / 1440 is about 25.05 mm
// on each side, which leaves about 160 mm of text width on a 210 mm A4 sheet.
constexpr int TwipsMarge = 1420;

// The zoom list of the tool bar: per cents, then the three page fits.
const QStringList ListeZoom{QStringLiteral("500 %"), QStringLiteral("200 %"), QStringLiteral("150 %"),
                            QStringLiteral("100 %"), QStringLiteral("75 %"),  QStringLiteral("50 %"),
                            QStringLiteral("25 %"),  QStringLiteral("10 %"),  QStringLiteral("Largeur de page"),
                            QStringLiteral("Page entière"), QStringLiteral("Deux pages")};

} // namespace

// The order of the steps matters: the menus are added to the menu bar made by CreerComposants, and
// the event handlers look actions up by name, so the actions must exist before the text is
// touched. The document's mode is not applied here but at each show, by DoShow.
TFormEditeurRTFEtendu::TFormEditeurRTFEtendu(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormEditeurRTFEtendu"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    FMiseEnPage = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FMiseEnPage->setPageSize(QPageSize(QPageSize::A4));
    FMiseEnPage->setPageOrientation(QPageLayout::Portrait);
    const double marge = TwipsMarge * 25.4 / 1440.0;
    FMiseEnPage->setPageMargins(QMarginsF(marge, marge, marge, marge), QPageLayout::Millimeter);
    CreerComposants();
    CreerMenus();
    CreerMenuPopup();
    CreerComposantsNotes();
    const QScreen* ecran = QGuiApplication::primaryScreen();
    // On a screen 800 pixels wide or less the window takes 790 pixels, so that it still fits; on a
    // wider one, or when no screen is reported, it takes 865.
    resize(ecran && ecran->geometry().width() <= 800 ? 790 : 865, 600);
    // Clearing can move the cursor, which runs MajEtatMenus, and that method dereferences the
    // results of Action(). This is why it comes after CreerMenus and CreerMenuPopup.
    WPRichText->clear();
    WPRichTextAuto->clear();
    SetCaption(QString::fromUtf8(CaptionEditeur));
    // Hidden until show: the options menu and the two entries no command reaches.
    Action(QStringLiteral("MenuOptions"))->setVisible(false);
    Action(QStringLiteral("ActionUniteGlobale"))->setVisible(false);
    Action(QStringLiteral("ActionOptionsSauvegarde"))->setVisible(false);
}

// Drops the tool entries, and with them the tools, persistent ones included. The entries are
// children of the window, so those still waiting for their deferred deletion go when the window
// destroys its children.
TFormEditeurRTFEtendu::~TFormEditeurRTFEtendu()
{
    SupprimerOutil(nullptr);
}

void TFormEditeurRTFEtendu::PreparerDocument(TWPRichText* RichText)
{
    RichText->SetZoom(100);
    QTextDocument* d = RichText->document();
    d->setDocumentMargin(8);
}

// Lays the window out from top to bottom: menu bar, two tool bars, automatic note, main text, year
// panel, status bar. The raw pointers kept in members are owned by their Qt parents, so nothing
// here is deleted by hand. Signals are connected last, once each editor has been prepared.
void TFormEditeurRTFEtendu::CreerComposants()
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    MainMenuRTFEtendue = new QMenuBar(this);
    MainMenuRTFEtendue->setObjectName(QStringLiteral("MainMenuRTFEtendue"));
    MainMenuRTFEtendue->setNativeMenuBar(false);
    l->setMenuBar(MainMenuRTFEtendue);

    WPToolbar1 = new QToolBar(this);
    WPToolbar1->setObjectName(QStringLiteral("WPToolbar1"));
    WPToolbar1->setIconSize(QSize(16, 16));
    WPToolbar2 = new QToolBar(this);
    WPToolbar2->setObjectName(QStringLiteral("WPToolbar2"));
    WPToolbar2->setIconSize(QSize(16, 16));
    l->addWidget(WPToolbar1);
    l->addWidget(WPToolbar2);

    PanelNoteAuto = new QFrame(this);
    PanelNoteAuto->setObjectName(QStringLiteral("PanelNoteAuto"));
    auto* ln = new QVBoxLayout(PanelNoteAuto);
    ln->setContentsMargins(0, 0, 0, 0);
    WPRichTextAuto = new TWPRichText(PanelNoteAuto);
    WPRichTextAuto->setObjectName(QStringLiteral("WPRichTextAuto"));
    WPRichTextAuto->setReadOnly(true);
    QPalette p = WPRichTextAuto->palette();
    // The read-only note is given the button colour as background, which sets it apart from the
    // editable text below.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    WPRichTextAuto->setPalette(p);
    ln->addWidget(WPRichTextAuto);
    PanelNoteAuto->setVisible(false);
    // The stretch factors 1 here and 3 for WPRichText share the free height one to three when the
    // note is shown; while it is hidden the main text takes that space too.
    l->addWidget(PanelNoteAuto, 1);

    WPRichText = new TWPRichText(this);
    WPRichText->setObjectName(QStringLiteral("WPRichText"));
    WPRichText->setContextMenuPolicy(Qt::CustomContextMenu);
    l->addWidget(WPRichText, 3);
    // This editor is a child of the window but is not put in the layout, and it stays hidden.
    WPRichTextTotal = new TWPRichText(this);
    WPRichTextTotal->setObjectName(QStringLiteral("WPRichTextTotal"));
    WPRichTextTotal->setVisible(false);

    PanelExercice = new QFrame(this);
    PanelExercice->setObjectName(QStringLiteral("PanelExercice"));
    auto* le = new QHBoxLayout(PanelExercice);
    LabelAttention = new QLabel(PanelExercice);
    LabelAttention->setObjectName(QStringLiteral("LabelAttention"));
    ComboBoxExercices = new QComboBox(PanelExercice);
    ComboBoxExercices->setObjectName(QStringLiteral("ComboBoxExercices"));
    le->addWidget(LabelAttention, 1);
    le->addWidget(ComboBoxExercices);
    PanelExercice->setVisible(false);
    l->addWidget(PanelExercice);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    FPanneauZoom = new QLabel(StatusBar);
    FPanneauZoom->setObjectName(QStringLiteral("StatusBarPanel0"));
    StatusBar->addWidget(FPanneauZoom);
    l->addWidget(StatusBar);

    ComboZoom = new QComboBox(this);
    ComboZoom->setObjectName(QStringLiteral("ComboZoom"));
    ComboZoom->setEditable(true);
    ComboZoom->addItems(ListeZoom);
    // The zoom list has no place in the layout. It waits hidden under the window until
    // ConfigurerBarreOutils meets the code E9 and moves it into a tool bar.
    ComboZoom->setVisible(false);
    connect(ComboZoom, &QComboBox::textActivated, this, [this](const QString& t) {
        // Positions 8, 9 and 10 of ListeZoom are the page fits, so inserting or removing a
        // percentage there shifts the tests below. Text typed by hand that is not in the list
        // gives -1 and is read as a number.
        const int i = ListeZoom.indexOf(t);
        // An A4 page at 96 dots per inch is 794 by 1123 pixels, and 20 are added for the surround:
        // 814 by 1143. A view of 1000 by 600 then gives 122 % for the page width, the smaller of
        // 122 and 52 for the whole page, and 1000 * 50 / 814 = 61 % for two pages. The lower bound
        // of 10 covers a very small view.
        const int largeurPage = qRound((11906.0 / 1440.0) * 96.0) + 20;
        const int hauteurPage = qRound((16838.0 / 1440.0) * 96.0) + 20;
        const QSize vue = WPRichText->viewport()->size();
        if (i == 8)
            WPRichText->SetZoom(std::max(10, vue.width() * 100 / largeurPage));
        else if (i == 9)
            WPRichText->SetZoom(std::max(10, std::min(vue.width() * 100 / largeurPage, vue.height() * 100 / hauteurPage)));
        else if (i == 10)
            WPRichText->SetZoom(std::max(10, vue.width() * 50 / largeurPage));
        else {
            // Accepts "75 %", "75%" and "75" alike. Text that is not a whole number above zero
            // leaves the zoom as it is.
            QString n = t;
            n.remove(QLatin1Char('%'));
            bool ok = false;
            const int z = n.trimmed().toInt(&ok);
            if (ok && z > 0)
                WPRichText->SetZoom(z);
        }
        WPRichText->setFocus();
    });

    // The zoom callback is set after PreparerDocument, so the initial SetZoom(100) does not reach
    // SurZoomEditeur through it. Each callback captures its own editor by value, since the loop
    // variable is gone by the time it runs.
    for (TWPRichText* rt : {WPRichText, WPRichTextAuto}) {
        PreparerDocument(rt);
        rt->SurZoom = [this, rt] { SurZoomEditeur(rt); };
    }
    connect(WPRichText, &QTextEdit::cursorPositionChanged, this, [this] { MajEtatMenus(); });
    connect(WPRichText, &QTextEdit::selectionChanged, this, [this] { MajEtatMenus(); });
    connect(WPRichText, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The states are refreshed just before the menu opens because the clipboard may have
        // changed without the cursor or the selection moving.
        MajEtatMenus();
        PopupMenu->popup(WPRichText->viewport()->mapToGlobal(p));
    });
}

// Makes a named action, owned by the window, and appends it to the menu. The name is the key by
// which Action(), the tool bars and the modes find the entry again, so it has to be unique in the
// window.
QAction* TFormEditeurRTFEtendu::NouvelleAction(QMenu* Menu, const char* Nom, const QString& Texte,
                                               std::function<void()> Commande)
{
    auto* a = new QAction(Texte, this);
    a->setObjectName(QLatin1String(Nom));
    // Without a command the action is left unconnected: the caller connects it itself, as the two
    // display options do, or it does nothing when clicked.
    if (Commande)
        connect(a, &QAction::triggered, this, [Commande = std::move(Commande)] { Commande(); });
    Menu->addAction(a);
    return a;
}

// Builds the main menus. Two lists are filled on the way for later use: FMenus, whose titles
// AppliquerMode shows or hides, and FActionsTable, whose entries MajEtatMenus enables only while
// the cursor is in a table.
void TFormEditeurRTFEtendu::CreerMenus()
{
    auto menu = [this](QWidget* parent, const char* nom, const QString& titre) {
        auto* m = new QMenu(titre, parent);
        m->setObjectName(QLatin1String(nom));
        // The title's action carries the same name as the menu, because Action() searches actions
        // only; this is how "MenuFichier" can be shown again in the read-only mode.
        m->menuAction()->setObjectName(QLatin1String(nom));
        FMenus.append(m);
        return m;
    };
    QMenuBar* b = MainMenuRTFEtendue;

    QMenu* fichier = menu(b, "MenuFichier", QStringLiteral("&Fichier"));
    NouvelleAction(fichier, "ActionNouveau", QStringLiteral("Nouveau..."), [this] { NouveauDocument(); });
    NouvelleAction(fichier, "ActionOuvrir", QStringLiteral("Ouvrir..."), [this] { OuvrirFichier(QString()); });
    NouvelleAction(fichier, "ActionEnregistrer", QStringLiteral("Enregistrer..."), [this] { Enregistrer(); });
    NouvelleAction(fichier, "ActionEnregistrerSous", QStringLiteral("En&registrer sous..."), [this] { EnregistrerSous(); });
    fichier->addSeparator();
    NouvelleAction(fichier, "ActionMiseEnPage", QStringLiteral("Mise en &page..."), [this] { MiseEnPage(); });
    NouvelleAction(fichier, "ActionApercu", QStringLiteral("&Aperçu avant impression"), [this] { Apercu(); });
    NouvelleAction(fichier, "ActionImprimer", QStringLiteral("&Imprimer..."), [this] { Imprimer(); });
    fichier->addSeparator();
    NouvelleAction(fichier, "ActionQuitter", QStringLiteral("&Quitter"), [this] { close(); });
    b->addMenu(fichier);

    QMenu* insertion = menu(b, "MenuInsertion", QStringLiteral("&Insertion"));
    NouvelleAction(insertion, "ActionSautPage", QStringLiteral("&Saut de page"), [this] {
        // The form feed starts a paragraph that begins on a new page.
        QTextCursor c = WPRichText->textCursor();
        // Starting from the current paragraph's format keeps its alignment and indent; only the
        // page break is added.
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
        // textCursor() returns a copy, so the moved cursor has to be handed back for the caret to
        // follow into the new paragraph.
        WPRichText->setTextCursor(c);
    });
    // No "Image" entry: pictures are not written to the RTF files, a picture would be lost at save.
    NouvelleAction(insertion, "ActionDate", QStringLiteral("&Date"), [this] {
        WPRichText->textCursor().insertText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    });
    NouvelleAction(insertion, "ActionHeure", QStringLiteral("&Heure"), [this] {
        WPRichText->textCursor().insertText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    NouvelleAction(insertion, "ActionCaracteresSpeciaux", QStringLiteral("Caractères s&péciaux"),
                   [this] { InsererCaractereSpecial(); });
    b->addMenu(insertion);

    QMenu* format = menu(b, "MenuFormat", QStringLiteral("Forma&t"));
    NouvelleAction(format, "ActionPolice", QStringLiteral("P&olice..."), [this] { ChoisirPolice(); });
    NouvelleAction(format, "ActionPuces", QStringLiteral("P&uces et numéros..."), [this] { BasculerPuces(); });
    b->addMenu(format);

    QMenu* tableau = menu(b, "MenuTableau", QStringLiteral("Ta&bleau"));
    QMenu* inserer = menu(tableau, "MenuTableauInserer", QStringLiteral("&Insérer"));
    NouvelleAction(inserer, "ActionInsererTableau", QStringLiteral("&Tableau"), [this] { InsererTableau(); });
    // Inserting a table is left out of FActionsTable, since it also makes sense outside a table.
    // The column and row entries need a current table.
    FActionsTable << NouvelleAction(inserer, "ActionInsererColonne", QStringLiteral("&Colonne"), [this] { InsererColonne(); })
                  << NouvelleAction(inserer, "ActionInsererLigne", QStringLiteral("&Ligne"), [this] { InsererLigne(); });
    tableau->addMenu(inserer);
    QMenu* supprimer = menu(tableau, "MenuTableauSupprimer", QStringLiteral("&Supprimer"));
    FActionsTable << NouvelleAction(supprimer, "ActionSupprimerTableau", QStringLiteral("&Tableau"), [this] { SupprimerTableau(); })
                  << NouvelleAction(supprimer, "ActionSupprimerColonne", QStringLiteral("&Colonne"), [this] { SupprimerColonne(); })
                  << NouvelleAction(supprimer, "ActionSupprimerLigne", QStringLiteral("&Ligne"), [this] { SupprimerLigne(); });
    tableau->addMenu(supprimer);
    QMenu* selectionner = menu(tableau, "MenuTableauSelectionner", QStringLiteral("Sélecti&onner"));
    FActionsTable << NouvelleAction(selectionner, "ActionSelectionnerTableau", QStringLiteral("&Tableau"), [this] { SelectionnerTableau(); })
                  << NouvelleAction(selectionner, "ActionSelectionnerColonne", QStringLiteral("&Colonne"), [this] { SelectionnerColonne(); })
                  << NouvelleAction(selectionner, "ActionSelectionnerLigne", QStringLiteral("&Ligne"), [this] { SelectionnerLigne(); });
    tableau->addMenu(selectionner);
    FActionsTable << NouvelleAction(tableau, "ActionFractionnerTableau", QStringLiteral("F&ractionner le tableau"), [this] { FractionnerTableau(); })
                  << NouvelleAction(tableau, "ActionFusionnerCellule", QStringLiteral("Fusionner cellule"), [this] { FusionnerCellules(); })
                  << NouvelleAction(tableau, "ActionDiviserCellule", QStringLiteral("Diviser cellule"), [this] { DiviserCellule(); })
                  << NouvelleAction(tableau, "ActionLargeurColonne", QStringLiteral("L&argeur de colonne..."), [this] { LargeurColonne(); })
                  << NouvelleAction(tableau, "ActionHauteurLigne", QStringLiteral("&Hauteur de ligne(s)..."), [this] { HauteurLignes(); });
    b->addMenu(tableau);

    QMenu* signets = menu(b, "MenuSignets", QStringLiteral("Signets"));
    NouvelleAction(signets, "ActionGestionSignets", QStringLiteral("&Gestion des signets..."), [this] { GestionSignets(); });
    NouvelleAction(signets, "ActionCreerSignet", QStringLiteral("&Créer le signet"), [this] { CreerSignet(); });
    QAction* afficher = NouvelleAction(signets, "ActionAfficherSignets", QStringLiteral("&Afficher les signets"),
                                       [this] { BasculerAffichageSignets(); });
    afficher->setCheckable(true);
    // The command is connected to triggered, which setChecked does not emit, so ticking the entry
    // here does not run BasculerAffichageSignets during construction.
    afficher->setChecked(true);
    b->addMenu(signets);

    QMenu* options = menu(b, "MenuOptions", QStringLiteral("O&ptions"));
    QAction* retours = NouvelleAction(options, "ActionAfficherRetours", QStringLiteral("Afficher les &retours chariots"));
    retours->setCheckable(true);
    // Connected to toggled rather than triggered, so that the view follows the tick however it
    // changes. Only the bit of this option is set or cleared; the other display options keep their
    // value.
    connect(retours, &QAction::toggled, this, [this](bool coche) {
        WPRichText->SetOptionsAffichage(coche ? WPRichText->OptionsAffichage() | TWPRichText::OptionMarquesParagraphe
                                              : WPRichText->OptionsAffichage() & ~TWPRichText::OptionMarquesParagraphe);
    });
    QAction* tabs = NouvelleAction(options, "ActionAfficherTabulations", QStringLiteral("Afficher les ta&bulations"));
    tabs->setCheckable(true);
    connect(tabs, &QAction::toggled, this, [this](bool coche) {
        WPRichText->SetOptionsAffichage(coche ? WPRichText->OptionsAffichage() | TWPRichText::OptionTabulations
                                              : WPRichText->OptionsAffichage() & ~TWPRichText::OptionTabulations);
    });
    NouvelleAction(options, "ActionUniteGlobale", QStringLiteral("Unité &globale..."));
    NouvelleAction(options, "ActionUniteEnTete", QStringLiteral("Unité en-&tête..."));
    NouvelleAction(options, "ActionOptionsSauvegarde", QStringLiteral("Options de &sauvegarde..."));
    b->addMenu(options);

    MenuItemOutil = menu(b, "MenuItemOutil", QStringLiteral("Outils"));
    b->addMenu(MenuItemOutil);
    // Hidden while it has no entry; AjouterOutil shows it and AppliquerMode decides again at each
    // show.
    MenuItemOutil->menuAction()->setVisible(false);

    QMenu* aide = menu(b, "MenuAide", QStringLiteral("&?"));
    NouvelleAction(aide, "ActionRubriqueAide", QStringLiteral("Rubrique d'aide"));
    NouvelleAction(aide, "ActionAPropos", QStringLiteral("A propos de"), [] {
        KWECreerFiches().CreerFiche(FormRTFAProposEditeur);
        FormRTFAProposEditeur->LabelNomProduit->setText(QStringLiteral("Éditeur de Texte"));
        FormRTFAProposEditeur->ShowModal();
    });
    b->addMenu(aide);
}

// Builds the context menu with its own actions, which run the same methods as the main menu. They
// are separate because their state is handled differently: table entries are hidden outside a
// table here, and greyed in the main menu.
void TFormEditeurRTFEtendu::CreerMenuPopup()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QMenu* p = PopupMenu;
    NouvelleAction(p, "PopupCouper", QStringLiteral("Cou&per"), [this] { WPRichText->cut(); });
    NouvelleAction(p, "PopupCopier", QStringLiteral("&Copier"), [this] { WPRichText->copy(); });
    NouvelleAction(p, "PopupColler", QStringLiteral("C&oller"), [this] { WPRichText->paste(); });
    p->addSeparator();
    NouvelleAction(p, "PopupPolice", QStringLiteral("P&olice..."), [this] { ChoisirPolice(); });
    NouvelleAction(p, "PopupPuces", QStringLiteral("P&uces et Numéros..."), [this] { BasculerPuces(); });
    p->addSeparator();
    auto* inserer = new QMenu(QStringLiteral("&Insérer"), p);
    inserer->menuAction()->setObjectName(QStringLiteral("PopupInserer"));
    NouvelleAction(inserer, "PopupInsererTableau", QStringLiteral("Tableau..."), [this] { InsererTableau(); });
    FActionsTablePopup << NouvelleAction(inserer, "PopupInsererColonne", QStringLiteral("Colonne"), [this] { InsererColonne(); })
                       << NouvelleAction(inserer, "PopupInsererLigne", QStringLiteral("Ligne"), [this] { InsererLigne(); });
    p->addMenu(inserer);
    auto* supprimer = new QMenu(QStringLiteral("&Supprimer"), p);
    supprimer->menuAction()->setObjectName(QStringLiteral("PopupSupprimer"));
    // The submenu's own title is in the list too, so that no empty "Supprimer" submenu is left
    // when the cursor is outside a table.
    FActionsTablePopup << supprimer->menuAction()
                       << NouvelleAction(supprimer, "PopupSupprimerTableau", QStringLiteral("&Tableau"), [this] { SupprimerTableau(); })
                       << NouvelleAction(supprimer, "PopupSupprimerColonne", QStringLiteral("&Colonne"), [this] { SupprimerColonne(); })
                       << NouvelleAction(supprimer, "PopupSupprimerLigne", QStringLiteral("&Ligne"), [this] { SupprimerLigne(); });
    p->addMenu(supprimer);
    FActionsTablePopup << NouvelleAction(p, "PopupFractionnerTableau", QStringLiteral("F&ractionner le tableau"), [this] { FractionnerTableau(); })
                       << NouvelleAction(p, "PopupFusionnerCellule", QStringLiteral("Fusionner cellule"), [this] { FusionnerCellules(); })
                       << NouvelleAction(p, "PopupDiviserCellule", QStringLiteral("Diviser cellule"), [this] { DiviserCellule(); })
                       << NouvelleAction(p, "PopupLargeurColonne", QStringLiteral("L&argeur de colonne..."), [this] { LargeurColonne(); })
                       << NouvelleAction(p, "PopupHauteurLigne", QStringLiteral("Hauteur de ligne(s)..."), [this] { HauteurLignes(); });
    p->addSeparator();
    QAction* signet = NouvelleAction(p, "PopupCreerSignet", QStringLiteral("Créer le signet"), [this] { CreerSignet(); });
    signet->setToolTip(QStringLiteral("Faire du texte séléctionné un signet"));
    signet->setStatusTip(signet->toolTip());
}

// Searches the window's actions at every depth by exact, case-sensitive name and returns null when
// there is none. Callers with fixed names dereference the result without a test, so renaming or
// removing an entry means changing each place that quotes its name.
QAction* TFormEditeurRTFEtendu::Action(const QString& Nom) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == Nom)
            return a;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tool bars
// ---------------------------------------------------------------------------------------------

namespace {

// Our action for each code of the word processor's tool-bar strings: the main-menu entry it runs
// (or a format command) and its text; the theme's icon of that text when there is one.
struct TCodeOutil {
    // Two characters, compared with their case, as they stand in the strings passed to
    // ConfigurerBarreOutils.
    const char* Code;
    // The name of an existing action to trigger, or a name starting with '#' for a command that
    // ConfigurerBarreOutils builds itself.
    const char* Nom;
    // UTF-8 text used as label and tool tip, and also as the key into IconeTheme.
    const char* Texte;
};

// Finds the icon from the button's text, so a text changed in CodesOutils has to be changed here
// as well or the button loses its icon. A text that is not listed, or an icon missing from the
// theme, gives an empty QIcon and the button shows its text.
QIcon IconeTheme(const QString& Texte)
{
    static const QHash<QString, QString> Noms{{QStringLiteral("Imprimer"), QStringLiteral("Commun\\Imprimer")},
                                              {QStringLiteral("Aperçu avant impression"), QStringLiteral("Commun\\Apercu")},
                                              {QStringLiteral("Couper"), QStringLiteral("Commun\\Couper")},
                                              {QStringLiteral("Copier"), QStringLiteral("Commun\\Copier")},
                                              {QStringLiteral("Coller"), QStringLiteral("Commun\\Coller")},
                                              {QStringLiteral("Insérer une ligne"), QStringLiteral("Commun\\Ajouter")},
                                              {QStringLiteral("Supprimer la ligne"), QStringLiteral("Commun\\Supprimer")}};
    const auto it = Noms.constFind(Texte);
    if (it == Noms.constEnd())
        return QIcon();
    const TSVGIconImageCollection& icones = DataModuleTheme()->SVGIconImageCollection();
    const int i = icones.IndexOf(*it);
    return i < 0 ? QIcon() : QIcon(QPixmap::fromImage(icones.GetImage(i, 16, 16)));
}

// Two codes may run the same entry, as 1d and Ca do. A new '#' name also needs its own branch in
// ConfigurerBarreOutils, otherwise its code produces no button.
const TCodeOutil CodesOutils[] = {
    {"D2", "ActionNouveau", "Nouveau"},
    {"D3", "ActionOuvrir", "Ouvrir"},
    {"D4", "ActionEnregistrer", "Enregistrer"},
    {"F2", "ActionImprimer", "Imprimer"},
    {"F4", "ActionApercu", "Aperçu avant impression"},
    {"F9", "PopupCouper", "Couper"},
    {"Fa", "PopupCopier", "Copier"},
    {"Fb", "PopupColler", "Coller"},
    {"E1", "#Police", "Police"},
    {"E2", "#Taille", "Taille"},
    {"E6", "#Gras", "Gras"},
    {"E7", "#Italique", "Italique"},
    {"E5", "#Souligne", "Souligné"},
    {"E9", "#Zoom", "Zoom"},
    {"Ea", "#Couleur", "Couleur"},
    {"1b", "#Annuler", "Annuler"},
    {"1c", "#Refaire", "Refaire"},
    {"B1", "#Gauche", "Aligné à gauche"},
    {"B2", "#Centrer", "Centré"},
    {"B4", "#Droite", "Aligné à droite"},
    {"B5", "#Justifier", "Justifié"},
    {"B6", "ActionPuces", "Puces"},
    {"B9", "#Numeros", "Numéros"},
    {"B7", "#RetraitMoins", "Diminuer le retrait"},
    {"B8", "#RetraitPlus", "Augmenter le retrait"},
    {"1d", "ActionInsererTableau", "Insérer un tableau"},
    {"Ca", "ActionInsererTableau", "Insérer un tableau"},
    {"Cb", "ActionInsererLigne", "Insérer une ligne"},
    {"Jb", "ActionInsererColonne", "Insérer une colonne"},
    {"Cc", "ActionSupprimerLigne", "Supprimer la ligne"},
    {"Cd", "ActionSupprimerColonne", "Supprimer la colonne"},
    {"C1", "ActionSelectionnerTableau", "Sélectionner le tableau"},
    {"C2", "ActionSelectionnerLigne", "Sélectionner la ligne"},
    {"C4", "ActionSelectionnerColonne", "Sélectionner la colonne"},
    {"C3", "ActionFusionnerCellule", "Fusionner les cellules"},
    {"Jc", "ActionDiviserCellule", "Diviser la cellule"},
    {"J1", "ActionAfficherRetours", "Retours chariots"},
    {"J2", "ActionAfficherTabulations", "Tabulations"},
};

} // namespace

// Empties the bar and refills it from the string, where '|' is a separator and everything else is
// read two characters at a time. "F2F4|F9" gives print, preview, a separator and cut. An empty
// string leaves the bar empty. Strings may be joined freely as long as each run between bars has
// an even length; an odd one would shift the codes after it.
void TFormEditeurRTFEtendu::ConfigurerBarreOutils(QToolBar* Barre, const QString& Codes)
{
    Barre->clear();
    // The single zoom list is shared by the bars. It goes back to the window before the refill,
    // and stays hidden there unless the new string contains E9.
    if (ComboZoom->parentWidget() == Barre)
        ComboZoom->setParent(this);
    ComboZoom->setVisible(false);
    for (qsizetype i = 0; i < Codes.size();) {
        if (Codes.at(i) == QLatin1Char('|')) {
            Barre->addSeparator();
            ++i;
            continue;
        }
        const QString code = Codes.mid(i, 2);
        i += 2;
        const TCodeOutil* c = nullptr;
        // The loop runs to the end without a break, so if a code were listed twice the last row
        // would win.
        for (const TCodeOutil& t : CodesOutils)
            if (code == QLatin1String(t.Code))
                c = &t;
        if (!c)
            continue;   // a code of the word processor that has no action here
        const QString nom = QLatin1String(c->Nom);
        const QString texte = QString::fromUtf8(c->Texte);
        QTextEdit* e = WPRichText;
        // Adds a plain button to the bar. Its name joins the bar and the code, such as
        // "WPToolbar1_E6"; MajEtatMenus and EstSansModification read the code back from it. Its
        // parent is the bar, by which AppliquerMode recognises it and leaves it alone.
        auto ajouter = [&](std::function<void()> f, bool cochable = false) {
            QAction* a = Barre->addAction(IconeTheme(texte), texte);
            a->setObjectName(Barre->objectName() + QLatin1Char('_') + code);
            a->setToolTip(texte);
            a->setCheckable(cochable);
            connect(a, &QAction::triggered, this, std::move(f));
            return a;
        };
        if (!nom.startsWith(QLatin1Char('#'))) {
            QAction* cible = Action(nom);
            if (!cible)
                continue;
            // The button triggers the menu entry instead of repeating its command, so both go
            // through the same action. A trigger on a disabled entry does nothing.
            QAction* a = ajouter([cible] { cible->trigger(); }, cible->isCheckable());
            if (cible->isCheckable()) {
                a->setChecked(cible->isChecked());
                // A click flips the button and then triggers the entry, whose toggled signal sets
                // the button to the same value; a change made from the menu reaches the button by
                // the same path.
                connect(cible, &QAction::toggled, a, &QAction::setChecked);
            }
        } else if (nom == QLatin1String("#Zoom")) {
            Barre->addWidget(ComboZoom);
            ComboZoom->setVisible(true);
        } else if (nom == QLatin1String("#Police")) {
            auto* f = new QFontComboBox(Barre);
            f->setObjectName(Barre->objectName() + QStringLiteral("_E1"));
            // Only the family is merged, so size, weight and colour are kept across a mixed
            // selection. MajEtatMenus blocks this signal when it merely shows the font at the
            // cursor.
            connect(f, &QFontComboBox::currentFontChanged, this, [e](const QFont& font) {
                QTextCharFormat cf;
                cf.setFontFamilies(QStringList{font.family()});
                e->mergeCurrentCharFormat(cf);
            });
            Barre->addWidget(f);
        } else if (nom == QLatin1String("#Taille")) {
            auto* t = new QComboBox(Barre);
            t->setObjectName(Barre->objectName() + QStringLiteral("_E2"));
            t->setEditable(true);
            for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
                t->addItem(QString::number(s));
            connect(t, &QComboBox::textActivated, this, [e](const QString& s) {
                bool ok = false;
                const double v = s.toDouble(&ok);
                // Half sizes such as "10.5" are accepted. Zero, negative values, values above 1638
                // and text that is not a number are ignored.
                if (ok && v > 0 && v <= 1638) {
                    QTextCharFormat cf;
                    cf.setFontPointSize(v);
                    e->mergeCurrentCharFormat(cf);
                }
            });
            Barre->addWidget(t);
        } else if (nom == QLatin1String("#Gras")) {
            // The callback given to ajouter takes no argument, so an empty one is passed and a
            // second connection receives the checked state. It listens to triggered, which
            // setChecked does not emit: MajEtatMenus can therefore update the button without
            // reformatting the text.
            QAction* a = ajouter([] {}, true);
            connect(a, &QAction::triggered, this, [e](bool coche) {
                QTextCharFormat cf;
                cf.setFontWeight(coche ? QFont::Bold : QFont::Normal);
                e->mergeCurrentCharFormat(cf);
            });
        } else if (nom == QLatin1String("#Italique")) {
            QAction* a = ajouter([] {}, true);
            connect(a, &QAction::triggered, this, [e](bool coche) { e->setFontItalic(coche); });
        } else if (nom == QLatin1String("#Souligne")) {
            QAction* a = ajouter([] {}, true);
            connect(a, &QAction::triggered, this, [e](bool coche) { e->setFontUnderline(coche); });
        } else if (nom == QLatin1String("#Couleur")) {
            ajouter([this, e] {
                const QColor c = QColorDialog::getColor(e->textColor(), this);
                if (c.isValid())
                    e->setTextColor(c);
            });
        } else if (nom == QLatin1String("#Annuler")) {
            ajouter([e] { e->undo(); });
        } else if (nom == QLatin1String("#Refaire")) {
            ajouter([e] { e->redo(); });
        } else if (nom == QLatin1String("#Gauche")) {
            ajouter([e] { e->setAlignment(Qt::AlignLeft); });
        } else if (nom == QLatin1String("#Centrer")) {
            ajouter([e] { e->setAlignment(Qt::AlignHCenter); });
        } else if (nom == QLatin1String("#Droite")) {
            ajouter([e] { e->setAlignment(Qt::AlignRight); });
        } else if (nom == QLatin1String("#Justifier")) {
            ajouter([e] { e->setAlignment(Qt::AlignJustify); });
        } else if (nom == QLatin1String("#Numeros")) {
            ajouter([e] {
                QTextCursor c = e->textCursor();
                // Works as a switch: a paragraph already in a list, bulleted or numbered, is taken
                // out of it, and otherwise a decimal list is started.
                if (c.currentList())
                    c.currentList()->remove(c.block());
                else
                    c.createList(QTextListFormat::ListDecimal);
            });
        } else if (nom == QLatin1String("#RetraitMoins") || nom == QLatin1String("#RetraitPlus")) {
            const int pas = nom == QLatin1String("#RetraitPlus") ? 1 : -1;
            ajouter([e, pas] {
                QTextCursor c = e->textCursor();
                QTextBlockFormat f = c.blockFormat();
                // The indent goes up or down by one level and stops at zero, so reducing an
                // unindented paragraph leaves it as it is.
                f.setIndent(std::max(0, f.indent() + pas));
                c.setBlockFormat(f);
            });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Show, modes, menus, zoom
// ---------------------------------------------------------------------------------------------

void TFormEditeurRTFEtendu::DoShow()
{
    // The baseline is the text present at show time, so what a caller loads before showing the
    // window does not count as a modification.
    FDocModifie = false;
    FTexteOrigine = TexteRTF();
    WPRichText->SetZoom(100);
    WPRichTextAuto->SetZoom(100);
    // Has to come before MajEtatMenus below, which needs the read-only flag, the rebuilt tool bars
    // and the entry visibility set here.
    AppliquerMode();
    TRegistry registre;
    // Values Fichier1 to Fichier4 fill slots 0 to 3. When the key cannot be opened the slots keep
    // what they had.
    if (registre.OpenKeyReadOnly(QStringLiteral("\\") + QLatin1String(CleRegistre) + QStringLiteral("\\FichierRecent")))
        for (int i = 0; i < 4; ++i)
            FFichiersRecents[size_t(i)] = registre.ReadString(QStringLiteral("Fichier%1").arg(i + 1));
    MajZoom();
    PreparerNotesAffichage();
    MajEtatMenus();
    TFicheBDD::DoShow();
}

// Puts every entry back first and then hides what the mode excludes, so a window shown again in
// another mode keeps nothing of the previous one. This also reveals context entries that depend on
// the cursor, so MajEtatMenus has to follow, as it does in DoShow.
void TFormEditeurRTFEtendu::AppliquerMode()
{
    // Every entry visible and the document editable, the hidden entries hidden again.
    for (QAction* a : findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->parent()->inherits("QToolBar"))
            a->setVisible(true);
    for (QMenu* m : FMenus)
        m->menuAction()->setVisible(true);
    WPRichText->setReadOnly(false);
    Action(QStringLiteral("ActionUniteGlobale"))->setVisible(false);
    Action(QStringLiteral("ActionUniteEnTete"))->setVisible(false);
    Action(QStringLiteral("ActionOptionsSauvegarde"))->setVisible(false);

    // The strings hold codes without a row in CodesOutils, such as H1 or 1e; ConfigurerBarreOutils
    // skips them and they add no button. In a row of '|' each one adds a separator.
    const QString barre2 = QStringLiteral("CaCbJbCcCd|C1C2C4C3Jc|||H1H2H3H4H5H6H7H8HaHbHgHhHiHjHkHlHmHn|J1J2|");
    const QString suiteBarre1 = QStringLiteral("F2F4|F9FaFb|E1E2E6E7E5E9Ea||1b1cB1B2B4B5B6B9|B7B81d1e|");
    auto montrer = [this](const char* nom, bool visible) { Action(QLatin1String(nom))->setVisible(visible); };
    switch (FModeUtilisation) {
    case tmuVisuSeul: {
        SetCaption(QString::fromUtf8(CaptionEditeur) + QStringLiteral("Document non modifiable."));
        for (QAction* a : findChildren<QAction*>())
            if (!a->objectName().isEmpty() && !a->parent()->inherits("QToolBar"))
                a->setVisible(false);
        for (QMenu* m : FMenus)
            m->menuAction()->setVisible(false);
        WPRichText->setReadOnly(true);
        // After everything has been hidden, only these come back. The "MenuFichier" title must be
        // among them, or its print, preview and quit entries could not be reached.
        for (const char* nom : {"MenuFichier", "ActionImprimer", "ActionApercu", "ActionQuitter", "PopupCopier"})
            montrer(nom, true);
        ConfigurerBarreOutils(WPToolbar1, QStringLiteral("F2F4|F9FaFb|E9"));
        ConfigurerBarreOutils(WPToolbar2, QString());
        break;
    }
    case tmuSansFichier:
        for (const char* nom : {"ActionNouveau", "ActionOuvrir", "ActionEnregistrerSous", "ActionEnregistrer"})
            montrer(nom, false);
        // Printing, editing and formatting stay available; the file codes D2, D3 and D4 are left
        // out to match the hidden menu entries.
        ConfigurerBarreOutils(WPToolbar1, suiteBarre1);
        ConfigurerBarreOutils(WPToolbar2, barre2);
        break;
    case tmuUnFichier:
        for (const char* nom : {"ActionNouveau", "ActionOuvrir", "ActionEnregistrerSous"})
            montrer(nom, false);
        montrer("ActionEnregistrer", true);
        // Saving to the one known file is kept, while new, open and save as are withheld, so the
        // document stays tied to its file.
        ConfigurerBarreOutils(WPToolbar1, QStringLiteral("D4") + suiteBarre1);
        ConfigurerBarreOutils(WPToolbar2, barre2);
        break;
    case tmuPlusieurFichier:
        ConfigurerBarreOutils(WPToolbar1, QStringLiteral("D2D3D4") + suiteBarre1);
        ConfigurerBarreOutils(WPToolbar2, barre2);
        break;
    }
    WPToolbar2->setVisible(FModeUtilisation != tmuVisuSeul);
    // Done after the switch so that it has the last word: the tools title shows when it has at
    // least one entry, whatever the mode.
    MenuItemOutil->menuAction()->setVisible(!MenuItemOutil->actions().isEmpty());
}

namespace {

// The entries that leave the document as it is: files, printing, copying, selecting, display.
bool EstSansModification(const QString& Nom)
{
    // Main-menu and context entries that stay usable on a read-only document. An entry absent from
    // both sets is taken as modifying, so a new harmless command has to be added here, and its
    // tool-bar code below, or it is greyed in that case.
    static const QSet<QString> noms{
        QStringLiteral("ActionNouveau"), QStringLiteral("ActionOuvrir"), QStringLiteral("ActionEnregistrer"),
        QStringLiteral("ActionEnregistrerSous"), QStringLiteral("ActionMiseEnPage"), QStringLiteral("ActionApercu"),
        QStringLiteral("ActionImprimer"), QStringLiteral("ActionQuitter"), QStringLiteral("ActionSelectionnerTableau"),
        QStringLiteral("ActionSelectionnerColonne"), QStringLiteral("ActionSelectionnerLigne"),
        QStringLiteral("ActionAfficherSignets"), QStringLiteral("ActionAfficherRetours"),
        QStringLiteral("ActionAfficherTabulations"), QStringLiteral("ActionUniteGlobale"), QStringLiteral("ActionUniteEnTete"),
        QStringLiteral("ActionOptionsSauvegarde"), QStringLiteral("ActionRubriqueAide"), QStringLiteral("ActionAPropos"),
        QStringLiteral("PopupCopier")};
    // Tool-bar entries are named after their bar and code: "WPToolbar1_F2".
    static const QSet<QString> codes{QStringLiteral("D2"), QStringLiteral("D3"), QStringLiteral("D4"), QStringLiteral("F2"),
                                     QStringLiteral("F4"), QStringLiteral("Fa"), QStringLiteral("E9"), QStringLiteral("C1"),
                                     QStringLiteral("C2"), QStringLiteral("C4"), QStringLiteral("J1"), QStringLiteral("J2")};
    if (Nom.startsWith(QLatin1String("WPToolbar")) && Nom.contains(QLatin1Char('_')))
        return codes.contains(Nom.section(QLatin1Char('_'), -1));
    return noms.contains(Nom);
}

} // namespace

// Greys what would change a read-only document, or enables it again when the document is editable.
// It runs at the end of MajEtatMenus because it corrects the states set there.
void TFormEditeurRTFEtendu::MajLectureSeule()
{
    const bool modifiable = !WPRichText->isReadOnly();
    const QSet<QAction*> table(FActionsTable.cbegin(), FActionsTable.cend());
    for (QAction* a : findChildren<QAction*>()) {
        const QString nom = a->objectName();
        // Submenu titles are passed over so that their harmless entries can still be reached, and
        // so are unnamed actions, which include the entries of the tools menu.
        if (nom.isEmpty() || a->menu() || EstSansModification(nom))
            continue;
        // These entries also depend on the selection, the clipboard or the table. They may be
        // switched off here but never on: enabling them would undo, for example, the greying of
        // "Couper" when nothing is selected.
        if (nom == QLatin1String("PopupCouper") || nom == QLatin1String("PopupColler") || nom == QLatin1String("ActionCreerSignet")
            || table.contains(a)) {
            if (!modifiable)
                a->setEnabled(false);   // otherwise as MajEtatMenus set it
        } else {
            a->setEnabled(modifiable);
        }
    }
    // The font and size lists are widgets, not buttons, so the loop over actions misses them. The
    // zoom list only changes the view and stays usable.
    for (QToolBar* barre : {WPToolbar1, WPToolbar2})
        for (QWidget* w : barre->findChildren<QComboBox*>())
            if (w != ComboZoom)
                w->setEnabled(modifiable);
}

// Brings menus and tool bars in line with the cursor, the selection, the clipboard and the
// read-only flag. It runs at each cursor or selection change, so it only sets states and never
// alters the document.
void TFormEditeurRTFEtendu::MajEtatMenus()
{
    const bool table = WPRichText->EstDansTable();
    for (QAction* a : FActionsTable)
        a->setEnabled(table);
    // The mode is tested as well because in the read-only mode AppliquerMode has hidden these
    // entries, and a cursor placed in a table must not bring them back.
    for (QAction* a : FActionsTablePopup)
        a->setVisible(table && FModeUtilisation != tmuVisuSeul);
    const QTextCursor c = WPRichText->textCursor();
    const bool selection = c.hasSelection();
    Action(QStringLiteral("PopupCouper"))->setEnabled(selection && !WPRichText->isReadOnly());
    Action(QStringLiteral("PopupCopier"))->setEnabled(selection);
    const QMimeData* m = QApplication::clipboard()->mimeData();
    Action(QStringLiteral("PopupColler"))->setEnabled(!WPRichText->isReadOnly() && m
                                                      && (m->hasText() || m->hasImage() || m->hasHtml()
                                                          || !m->formats().isEmpty()));
    // The format controls of tool bar 1 show the text at the cursor.
    const QTextCharFormat f = WPRichText->currentCharFormat();
    if (auto* police = WPToolbar1->findChild<QFontComboBox*>(QStringLiteral("WPToolbar1_E1"))) {
        // Without the blocker, showing the font at the cursor would emit currentFontChanged and
        // write that font into the text. The same care is taken for the size list below.
        const QSignalBlocker bloque(police);
        const QStringList familles = f.fontFamilies().toStringList();
        police->setCurrentFont(QFont(familles.isEmpty() ? WPRichText->document()->defaultFont().family() : familles.first()));
    }
    if (auto* taille = WPToolbar1->findChild<QComboBox*>(QStringLiteral("WPToolbar1_E2"))) {
        const QSignalBlocker bloque(taille);
        // A size that the text does not set reads as 0, so the document's default font supplies
        // it. 11.0 is shown as "11" and 10.5 as "10.5".
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : WPRichText->document()->defaultFont().pointSizeF();
        taille->setEditText(QString::number(points));
    }
    // The buttons are recognised by the code at the end of their name, and a weight of bold or
    // heavier counts as bold.
    for (QAction* a : WPToolbar1->actions()) {
        const QString nom = a->objectName();
        if (nom.endsWith(QLatin1String("_E6")))
            a->setChecked(f.fontWeight() >= QFont::Bold);
        else if (nom.endsWith(QLatin1String("_E7")))
            a->setChecked(f.fontItalic());
        else if (nom.endsWith(QLatin1String("_E5")))
            a->setChecked(f.fontUnderline());
    }
    // A selection made only of spaces or paragraph breaks does not qualify as a bookmark.
    const bool signet = !c.selectedText().trimmed().isEmpty() && !WPRichText->isReadOnly();
    Action(QStringLiteral("ActionCreerSignet"))->setEnabled(signet);
    // In the read-only mode the entry was hidden by AppliquerMode and is left that way.
    if (FModeUtilisation != tmuVisuSeul)
        Action(QStringLiteral("PopupCreerSignet"))->setVisible(signet);
    MajLectureSeule();
}

// Called by either editor when its zoom changes. Beyond ZoomMax the editor goes back to 100
// instead of stopping at the limit, and the nested call made by SetZoom refreshes the display,
// hence the early return.
void TFormEditeurRTFEtendu::SurZoomEditeur(TWPRichText* RichText)
{
    if (RichText->Zoom() > ZoomMax) {
        RichText->SetZoom(100);   // calls back with 100
        return;
    }
    MajZoom();
}

QString TFormEditeurRTFEtendu::TexteZoom() const
{
    return FPanneauZoom->text();
}

// Shows the main editor's zoom in the status bar and in the list, even when the call comes from
// the note's editor. The list's signals are blocked because this is display only, not a choice
// made by the user.
void TFormEditeurRTFEtendu::MajZoom()
{
    const int z = WPRichText->Zoom();
    FPanneauZoom->setText(QStringLiteral("Zoom = %1%").arg(z));
    const QSignalBlocker bloque(ComboZoom);
    ComboZoom->setEditText(QStringLiteral("%1 %").arg(z));
}

// Needs the zoom label and the zoom list, which CreerComposants makes before the constructor sets
// the window's size.
void TFormEditeurRTFEtendu::resizeEvent(QResizeEvent* e)
{
    TFicheBDD::resizeEvent(e);
    MajZoom();
}

// Remembers the choice, but shows the panel only if the window is already visible; called earlier,
// it leaves the panel hidden.
void TFormEditeurRTFEtendu::SetAfficherNoteAuto(bool Valeur)
{
    FAfficherNoteAuto = Valeur;
    PanelNoteAuto->setVisible(Valeur && isVisible());
}

// ---------------------------------------------------------------------------------------------
// Text, files, closing
// ---------------------------------------------------------------------------------------------

QString TFormEditeurRTFEtendu::TexteRTF() const
{
    // Generated afresh from the document at each call, so a comparison with FTexteOrigine is
    // between two generated texts and not with the bytes of a file. Opening a plain text file is
    // therefore not seen as a change.
    return KWERTF::Generer(*WPRichText->document());
}

// Replaces the content with painting suspended, so that the steps in between are not drawn.
// FTexteOrigine is left alone: text set before the show becomes the baseline in DoShow, while
// different text set afterwards counts as a modification.
void TFormEditeurRTFEtendu::SetTexteRTF(const QString& Valeur)
{
    WPRichText->setUpdatesEnabled(false);
    KWERichText::ChargerRichEdit(Valeur, WPRichText);
    WPRichText->Reformater();
    WPRichText->setUpdatesEnabled(true);
}

bool TFormEditeurRTFEtendu::EstVide() const
{
    return WPRichText->document()->isEmpty();
}

// Goes through OuvrirFichier, so an empty name brings up the file dialog.
void TFormEditeurRTFEtendu::SetDocument(const QString& Valeur)
{
    FDocument = Valeur;
    OuvrirFichier(Valeur);
}

// Loads a file into the main editor, as RTF when KWERTF recognises it and as plain text otherwise.
// If the file cannot be opened it shows the cause and returns false with the content untouched.
// The name and the baseline are left to OuvrirFichier.
bool TFormEditeurRTFEtendu::ChargerFichier(const QString& NomFic)
{
    QFile f(NomFic);
    if (!f.open(QIODevice::ReadOnly)) {
        KweMessageDlg::Afficher(QStringLiteral("Impossible d'ouvrir le fichier \"%1\" :\r\n%2").arg(NomFic, f.errorString()),
                                mtError, {mbOK}, 0, 0, this);
        return false;
    }
    // The bytes are read as ANSI text, which mirrors the conversion EcrireFichier makes when
    // saving.
    const QString texte = AnsiToString(f.readAll());
    if (KWERTF::EstRTF(texte))
        KWERTF::Charger(texte, *WPRichText->document());
    else
        WPRichText->setPlainText(texte);
    WPRichText->Reformater();
    return true;
}

// Opens the named file, or asks for one when the name is empty. Unsaved edits are offered for
// saving only in the several-files mode and once the window is visible. Returns false if the save
// did not go through, the dialog was cancelled or the file could not be opened.
bool TFormEditeurRTFEtendu::OuvrirFichier(const QString& NomFic)
{
    if (FModeUtilisation == tmuPlusieurFichier && isVisible() && !InviteEnregistrement())
        return false;
    QString nom = NomFic;
    if (nom.isEmpty()) {
        nom = QFileDialog::getOpenFileName(this, QStringLiteral("Ouvrir"), QString(),
                                           QStringLiteral("Texte formaté (*.rtf);;Tous les fichiers (*)"));
        if (nom.isEmpty())
            return false;
    }
    // Comes after the dialog, so cancelling the choice of a file leaves the current document as it
    // was.
    WPRichText->clear();
    if (!ChargerFichier(nom))
        return false;
    FDocument = nom;
    // The new baseline is taken from the loaded document, so closing straight afterwards asks
    // nothing.
    FTexteOrigine = TexteRTF();
    AfficherSignetsRTF(WPRichText, Action(QStringLiteral("ActionAfficherSignets"))->isChecked());
    FUniteGlobale = 2;
    MajCaption();
    // A new cursor stands at the start of the document, so the file opens at its beginning with
    // nothing selected.
    QTextCursor c(WPRichText->document());
    WPRichText->setTextCursor(c);
    return true;
}

// Has to be called after each change of FDocument; the print title is taken from the caption and
// follows it.
void TFormEditeurRTFEtendu::MajCaption()
{
    SetCaption(QString::fromUtf8(CaptionEditeur) + FDocument);
    WPRichText->SetTitreImpression(Caption());
}

bool TFormEditeurRTFEtendu::EcrireFichier(const QString& NomFic)
{
    // Written beside and renamed over (TFichierSur): a failed save leaves the previous file as it
    // was, and a link at the name is never written through.
    int erreur = 0;
    if (!TFichierSur::Enregistrer(NomFic, StringToAnsi(TexteRTF()), erreur)) {
        KweMessageDlg::Afficher(QStringLiteral("Impossible d'enregistrer le fichier \"%1\" :\r\n%2").arg(NomFic, TFichierSur::Cause(erreur)),
                                mtError, {mbOK}, 0, 0, this);
        return false;
    }
    // The name and the baseline change only after a successful write. After a failure the document
    // still counts as modified and keeps its former name.
    FDocument = NomFic;
    FTexteOrigine = TexteRTF();
    MajCaption();
    return true;
}

bool TFormEditeurRTFEtendu::Enregistrer()
{
    // A document that has no name yet goes through the save dialog, and cancelling that dialog
    // counts as a save that did not happen.
    if (FDocument.isEmpty())
        return EnregistrerSous();
    return EcrireFichier(FDocument);
}

// Saves under the given name, or asks for one with the current name proposed. On success
// EcrireFichier makes it the document's name, so the next plain save goes there.
bool TFormEditeurRTFEtendu::EnregistrerSous(const QString& NomFic)
{
    QString nom = NomFic;
    if (nom.isEmpty()) {
        nom = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer sous"), FDocument,
                                           QStringLiteral("Texte formaté (*.rtf)"));
        if (nom.isEmpty())
            return false;
    }
    return EcrireFichier(nom);
}

void TFormEditeurRTFEtendu::NouveauDocument()
{
    // A refused or failed save stops here, with the text still in place.
    if (!InviteEnregistrement())
        return;
    WPRichText->clear();
    FDocument.clear();
    FTexteOrigine = TexteRTF();
    MajCaption();
    WPRichText->setFocus();
}

// Offers to save when the text has changed, and returns whether the caller may go on. False comes
// only from a save that failed or was cancelled; declining the question returns true, and the
// edits are then given up by the caller's next step. The question depends on the mode: file,
// yearly note, or plain text without any question.
bool TFormEditeurRTFEtendu::InviteEnregistrement()
{
    // Compares the whole generated text, so an edit that has been typed and then removed is not
    // reported if the RTF comes out the same.
    FDocModifie = TexteRTF() != FTexteOrigine;
    if (!FDocModifie)
        return true;
    if (FModeUtilisation == tmuUnFichier || FModeUtilisation == tmuPlusieurFichier) {
        const int r = KweMessageDlg::Afficher(QStringLiteral("Voulez-vous enregistrer les modifications ?"), mtWarning,
                                              mbYesNo, 0, 0, this);
        if (r == mrYes)
            return Enregistrer();
        FDocModifie = false;
    } else if (AfficherNoteCycle && (ExerciceAfficher == ExerciceN || ExerciceAfficher == ExerciceNP1)) {
        // A past year's note is read only: there is nothing to save, so nothing to ask.
        const int r = KweMessageDlg::Afficher(QStringLiteral("Voulez-vous enregistrer les modifications ?"), mtWarning,
                                              mbYesNo, 0, 0, this);
        if (r == mrYes)
            EnregistrerNoteCycle();
    }
    // Text mode: the caller takes TexteRTF.
    return true;
}

// Decides whether the window may close, in a fixed order: the base class, the size limit, the
// owner's callback, then the offer to save. FTexteRTFCorrecte records the result of the size
// check, and DoClose reads it.
bool TFormEditeurRTFEtendu::DoCloseQuery()
{
    if (!TFicheBDD::DoCloseQuery())
        return false;
    if (!KWERichText::VerifierTailleRichText(TexteRTF())) {
        const int r = KweMessageDlg::Afficher(
            QStringLiteral("Le texte saisi dépasse la taille maximale autorisée !\r\nImpossible d'enregistrer les "
                           "données.\r\n\r\nVoulez-vous fermer la fenêtre sans enregistrer ?"),
            mtWarning, mbYesNo, 0, 0, this);
        if (r != mrYes)
            return false;
        // Closing an oversized text skips both the callback and the save prompt, since the user
        // has just agreed to lose it.
        FTexteRTFCorrecte = false;
        return true;
    }
    FTexteRTFCorrecte = true;
    // Runs before the comparison made by InviteEnregistrement, so changes the callback makes to
    // the text are included in the question and in the save.
    if (SurFermetureFenetre)
        SurFermetureFenetre(this);
    // A save that fails keeps the window open, so the edits are not lost.
    return InviteEnregistrement();
}

// After a normal close, and if SupprimerMenuOutils asks for it, clears the tools that are not
// marked Persistant so that the next show starts without them. When an oversized text was
// abandoned the tools are all kept.
void TFormEditeurRTFEtendu::DoClose(TCloseAction& action)
{
    TFicheBDD::DoClose(action);
    if (!FTexteRTFCorrecte || !SupprimerMenuOutils)
        return;
    const QList<QAction*> entrees = MenuItemOutil->actions();
    // The list is a copy taken beforehand, so removing entries from the menu does not disturb the
    // indices.
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        auto* item = qobject_cast<TMenuItemEditeurRTF*>(entrees.at(i));
        // An entry without a tool is removed as well; only one whose tool is Persistant stays.
        if (item && !(item->Outil() && item->Outil()->Persistant)) {
            MenuItemOutil->removeAction(item);
            item->deleteLater();   // owned by the window; frees its tool
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tools menu
// ---------------------------------------------------------------------------------------------

void TFormEditeurRTFEtendu::AjouterOutil(TOutilsEditeurRTF* Outil)
{
    // On success the window becomes the owner of the tool, so the caller must not delete it and it
    // must come from new. Null is ignored. The same pointer given twice is ignored too, because a
    // second entry would own, and later free, the same object.
    if (!Outil)
        return;
    for (QAction* a : MenuItemOutil->actions())
        if (auto* item = qobject_cast<TMenuItemEditeurRTF*>(a); item && item->Outil() == Outil)
            return;
    auto* item = new TMenuItemEditeurRTF(std::unique_ptr<TOutilsEditeurRTF>(Outil), this);
    connect(item, &QAction::triggered, this, [this, item] { SurClicOutil(item); });
    MenuItemOutil->addAction(item);
    MenuItemOutil->menuAction()->setVisible(true);
}

// Removes the entry of the given tool, or every entry when given null, persistent ones included.
// The tool is freed with its entry, so the caller's pointer must not be used afterwards. A tool
// that is not in the menu changes nothing.
void TFormEditeurRTFEtendu::SupprimerOutil(TOutilsEditeurRTF* Outil)
{
    if (!MenuItemOutil)
        return;
    const QList<QAction*> entrees = MenuItemOutil->actions();
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        auto* item = qobject_cast<TMenuItemEditeurRTF*>(entrees.at(i));
        // Deletion is deferred below because the entry may still be in the middle of its click,
        // for instance when a tool removes itself from within Executer.
        if (item && (!Outil || item->Outil() == Outil)) {
            MenuItemOutil->removeAction(item);
            item->deleteLater();   // owned by the window; frees its tool
        }
    }
}

// Passes the click on to the tool with this window as argument, through which the tool can reach
// the text. An entry without a tool does nothing.
void TFormEditeurRTFEtendu::SurClicOutil(TMenuItemEditeurRTF* Item)
{
    if (Item && Item->Outil())
        Item->Outil()->Executer(this);
}
