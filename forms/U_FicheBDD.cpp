/*
 * Runs the life of a database window: its declared datasets, its place on screen, its keys and its
 * contextual help. The first show checks the size and scans the child controls; every show then
 * places the window if needed and opens the tables before the base class's DoShow. Hiding posts
 * pending edits, closes the queries and memory tables and saves the position, while the declared
 * tables stay open until FermerTables runs, at the latest in the destructor. The grids and help
 * controls found by the scan send their events through eventFilter.
 */
#include "forms/U_FicheBDD.h"

#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "forms/D_Theme.h"
#include "forms/U_KWEChatbot.h"
#include "forms/U_AideEnLigne.h"
#include "forms/U_AideEnLigne_Ouvrir.h"
#include "forms/U_FicheBDD_Donnees.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KWEInfosFenetre.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>

namespace {
// A theme module that does not exist counts as no theme.
bool ThemeActif()
{
    TDataModuleTheme* theme = TDataModuleTheme::ObtenirInstance();
    return theme && theme->EstThemeActif();
}

// Tag of a control whose right click shows its contextual help.
constexpr int TagAideContextuelle = -3;

// The kinds of control that take the contextual help: edits, combo boxes, buttons, group boxes
// (radio groups included), memos and check boxes, data-aware or not.
bool AccepteAideContextuelle(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QPushButton*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QCheckBox*>(w);
}

// A control with neither a popup menu of its own nor a handler for its right click.
bool SansMenuContextuel(const QWidget* w)
{
    return w->contextMenuPolicy() == Qt::DefaultContextMenu;
}
}   // namespace

namespace {
// The QPointer becomes null by itself when the window is destroyed, so FenetrePrincipale() then
// returns null and not a dangling pointer.
QPointer<QWidget>& LaFenetrePrincipale()
{
    static QPointer<QWidget> fenetre;
    return fenetre;
}

// The "MF" icon of the independent windows, drawn from its SVG at the usual icon sizes.
QIcon IconeMF()
{
    QSvgRenderer rendu(QStringLiteral(":/icones/MF.svg"));
    QIcon icone;
    if (!rendu.isValid())
        return icone;
    for (int taille : {16, 24, 32, 48}) {
        QPixmap image(taille, taille);
        // A new pixmap has undefined content, so it is cleared before the SVG is drawn over it.
        image.fill(Qt::transparent);
        QPainter p(&image);
        rendu.render(&p);
        // The painter has to release the pixmap before it is copied into the icon.
        p.end();
        icone.addPixmap(image);
    }
    return icone;
}

// These literals hold accented UTF-8 text: they go through QString::fromUtf8 before arg() puts the
// window's name in place of %1.
const char* const KTexteRedimensionnable =
    "La fenêtre \"%1\" est en BorderStyle = bsSizeable et inclue biMinimize dans le BorderIcons !";
const char* const KTexteTailleMaximum = "Fenêtre \"%1\" ne respecte pas la taille maximum autorisée !";
}   // namespace

TFicheBDD::TFicheBDD(QWidget* parent) : TFicheMacro(parent), FIconMF(IconeMF())
{
    // DoKeyDown and DoKeyPress rely on the key preview to see keys typed in the child controls.
    SetKeyPreview(true);
    // The chatbot launcher of an accounting application.
    if (TKWEChatbot::EstOffertAuxFenetres())
        FKWEChatbot = new TKWEChatbot(this);
}

TKWEChatbot* TFicheBDD::KWEChatbot() const
{
    return FKWEChatbot;
}

void TFicheBDD::DefinirFenetrePrincipale(QWidget* Fenetre)
{
    LaFenetrePrincipale() = Fenetre;
}

QWidget* TFicheBDD::FenetrePrincipale()
{
    return LaFenetrePrincipale();
}

// The size check is meant for development: it needs the environment variable to be exactly "1", or
// a run from the IDE.
bool TFicheBDD::EstControleTailleActif()
{
    return qEnvironmentVariable("KWE_CONTROLE_TAILLE_FENETRES") == QLatin1String("1")
           || KWESysteme::EstIDEEnExecution(false);
}

void TFicheBDD::AfterConstruction()
{
    // Set before any return, so DoShow does not repeat the check at the next show, even when it
    // was skipped.
    FTailleControlee = true;
    if (FQuickRep || !FTestTaille || !EstControleTailleActif())
        return;
    // A window whose minimum and maximum sizes are equal is fixed. A resizable one is warned about
    // only for its minimize button, and the main window is exempt; the maximum size below concerns
    // fixed windows.
    const bool redimensionnable = minimumSize() != maximumSize();
    if (redimensionnable) {
        QWidget* principale = FenetrePrincipale();
        if ((!principale || principale != this) && (windowFlags() & Qt::WindowMinimizeButtonHint))
            KweMessageDlg::Afficher(QString::fromUtf8(KTexteRedimensionnable).arg(objectName()), mtWarning,
                                    TMsgDlgButtons{mbOK});
        return;
    }
    int largeurMax = 1024;
    int hauteurMax = 748;
    const int ppp = logicalDpiX();
    if (ppp != 96 && ppp > 0) {
        // The limits are given for 96 dpi and scaled to the screen, multiplying first to keep the
        // precision of the integer division: at 120 dpi, 1024 x 748 becomes 1280 x 935.
        largeurMax = largeurMax * ppp / 96;
        hauteurMax = hauteurMax * ppp / 96;
    }
    if (width() > largeurMax || height() > hauteurMax)
        KweMessageDlg::Afficher(QString::fromUtf8(KTexteTailleMaximum).arg(objectName()), mtWarning,
                                TMsgDlgButtons{mbOK});
}

TFicheBDD::~TFicheBDD()
{
    KWELog::Ecrire(QStringLiteral("%1.Destroy").arg(objectName()), windowTitle());
    try {
        FermerTables();
        FermerRequetes();
    } catch (const std::exception& e) {
        // A destructor must not throw: the failure is logged.
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------------
// Datasets

void TFicheBDD::DeclarerTable(TKWEMemTable& Table, int Tag)
{
    FTables.push_back({&Table, Tag});
}

// With tag -2 the query is left open by FermerRequetes; with tag -3 it keeps its database in
// ChangerDataBaseRequete.
void TFicheBDD::DeclarerRequete(TDataSet& Requete, int Tag)
{
    FRequetes.push_back({&Requete, Tag});
}

// With tag -2 the table keeps its content when the window is hidden, since FermerKbmMemTables
// skips it.
void TFicheBDD::DeclarerKbmMemTable(TKWEMemTable& Table, int Tag)
{
    FKbmMemTables.push_back({&Table, Tag});
}

void TFicheBDD::DeclarerDataSource(TDataSource& Source)
{
    FDataSources.push_back(&Source);
}

// Walks all descendants, not just direct children, and may be run again after controls are added:
// the panels and the page control are found afresh, while the grids and help parts already known
// are kept without duplicates. The first tab widget met becomes the one that DoShow puts back on
// its first page.
void TFicheBDD::TrierComposants()
{
    FComposantsTries = true;
    FPanelsRedim.clear();
    FPageControl = nullptr;
    const bool aideContextuelle = AideContextuelle() != nullptr;
    const auto enfants = findChildren<QWidget*>();
    for (QWidget* w : enfants) {
        if (aideContextuelle && ComponentTag(w) == TagAideContextuelle)
            AccrocherAideContextuelle(w);
        if (auto* page = qobject_cast<QTabWidget*>(w)) {
            if (!FPageControl)
                FPageControl = page;
        } else if (auto* grille = qobject_cast<TDBGrid*>(w)) {
            bool connue = false;
            for (const auto& g : FGrilles)
                connue = connue || g == grille;
            if (!connue) {
                FGrilles.push_back(grille);
                // Both objects are filtered because focus events arrive at the grid, whereas wheel
                // events over the cells arrive at its viewport.
                grille->installEventFilter(this);
                grille->viewport()->installEventFilter(this);
            }
            grille->SetOptions(grille->Options() | dgAlwaysShowSelection);
        } else if (auto* navigateur = qobject_cast<TDBNavigator*>(w)) {
            // Hints already set by the window are kept.
            if (navigateur->Hints().isEmpty()) {
                navigateur->SetHints({QStringLiteral("Premier (Shift + F7)"), QStringLiteral("Précédent (F7)"),
                                      QStringLiteral("Suivant (F8)"), QStringLiteral("Dernier (Shift + F8)")});
                navigateur->SetShowHint(true);
            }
        } else if (auto* panel = qobject_cast<QFrame*>(w)) {
            // Labels and scroll areas are QFrames too, so the tag is what singles out the panels
            // wanted here.
            if (ComponentTag(panel) == -2)
                FPanelsRedim.push_back(panel);
        }
    }
    // The preview-button manager belongs to the printing layer: it is known by its class name.
    const auto objets = findChildren<QObject*>();
    for (QObject* o : objets)
        if (o->inherits("TGestionBoutonPrevGen"))
            FGestionBoutonPrev = o;
}

void TFicheBDD::AccrocherAideContextuelle(QWidget* Controle)
{
    if (auto* grille = qobject_cast<TDBGrid*>(Controle)) {
        // A grid's right click that nothing handles reaches the window, which shows the grid's
        // help (contextMenuEvent).
        if (!grille->PopupMenu() && std::find(FGrillesAide.begin(), FGrillesAide.end(), grille) == FGrillesAide.end())
            FGrillesAide.push_back(grille);
        return;
    }
    if (!AccepteAideContextuelle(Controle) || !SansMenuContextuel(Controle))
        return;
    // A scroll area's viewport and an editable combo box's line edit receive the right click
    // themselves, so each is filtered too. The pair stored below leads from that inner part back
    // to the control whose help must be shown.
    std::vector<QObject*> parties{Controle};
    if (auto* zone = qobject_cast<QAbstractScrollArea*>(Controle))
        parties.push_back(zone->viewport());
    if (auto* combo = qobject_cast<QComboBox*>(Controle); combo && combo->lineEdit())
        parties.push_back(combo->lineEdit());
    for (QObject* partie : parties) {
        bool connue = false;
        for (const auto& p : FPartiesAide)
            connue = connue || p.Partie == partie;
        if (connue)
            continue;
        FPartiesAide.push_back({partie, Controle});
        partie->installEventFilter(this);
    }
}

// Returns true only when the help was really called; eventFilter then swallows the right click,
// and otherwise lets the control handle it as usual.
bool TFicheBDD::AideContextuelleControle(QObject* Recepteur)
{
    for (const auto& p : FPartiesAide) {
        if (p.Partie == Recepteur && p.Controle) {
            TAideContextuelle* aide = AideContextuelle();
            return aide && aide->AppelAide(p.Controle);
        }
    }
    return false;
}

void TFicheBDD::contextMenuEvent(QContextMenuEvent* e)
{
    if (!FGrillesAide.empty()) {
        // childAt gives the deepest widget under the mouse, often the grid's viewport, so the
        // parents are climbed until a known grid or the window itself is reached.
        for (QWidget* w = childAt(e->pos()); w && w != this; w = w->parentWidget()) {
            for (const auto& g : FGrillesAide) {
                if (g && g == w) {
                    TAideContextuelle* aide = AideContextuelle();
                    if (aide && aide->AppelAide(g)) {
                        e->accept();
                        return;
                    }
                    TFicheMacro::contextMenuEvent(e);
                    return;
                }
            }
        }
    }
    TFicheMacro::contextMenuEvent(e);
}

// Only sources declared with DeclarerDataSource are searched.
bool TFicheBDD::EstMontreeParDataSource(const TDataSet& Table) const
{
    for (const TDataSource* source : FDataSources)
        if (source->DataSet() == &Table)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TFicheBDD::OuvrirTable(TKWEMemTable& Table)
{
    TFicheBDDDonnees* donnees = DonneesFicheBDD();
    const QString nomTable = donnees ? donnees->NomTable(Table) : QString();
    KWELog::Ecrire(QStringLiteral("%1.OuvrirTable").arg(objectName()), Table.Name() + QLatin1Char('/') + nomTable);
    if (Table.Active()) {
        if (donnees)
            donnees->Rafraichir(Table);
        else
            Table.Refresh();
        return;
    }
    if (EstMontreeParDataSource(Table))
        Table.Open();
    if (!Table.Active()) {
        if (donnees)
            donnees->OuvrirRapide(Table);
        else
            Table.Open();
    }
}

void TFicheBDD::OuvrirTables(bool ToutOuvrir)
{
    for (const auto& t : FTables)
        if (ToutOuvrir || t.Tag != -1)
            OuvrirTable(*t.DataSet);
}

void TFicheBDD::FermerTables()
{
    // Closed in reverse order of declaration, so a table declared after the one it depends on is
    // closed before it.
    for (auto it = FTables.rbegin(); it != FTables.rend(); ++it)
        it->DataSet->Close();
    KWELog::Ecrire(QStringLiteral("%1.FermerTable").arg(objectName()),
                   QStringLiteral("Nb : %1").arg(FTables.size()));
}

void TFicheBDD::FermerKbmMemTables()
{
    for (auto it = FKbmMemTables.rbegin(); it != FKbmMemTables.rend(); ++it)
        if (it->Tag != -2)
            it->DataSet->Close();
    KWELog::Ecrire(QStringLiteral("%1.FermerKbmMemTable").arg(objectName()),
                   QStringLiteral("Nb : %1").arg(FKbmMemTables.size()));
}

void TFicheBDD::FermerRequetes()
{
    for (const auto& r : FRequetes)
        if (r.Tag != -2)
            r.DataSet->Close();
    KWELog::Ecrire(QStringLiteral("%1.FermerRequetes").arg(objectName()),
                   QStringLiteral("Nb : %1").arg(FRequetes.size()));
}

// All declared tables are closed first, those with tag -2 included, and none is reopened here: the
// caller does that, for instance with OuvrirTables. The data layer is required only once a table
// really has to change, so a form without such tables does not throw.
void TFicheBDD::ChangerDataBase(const QString& NomDB)
{
    FermerTables();
    TFicheBDDDonnees* donnees = DonneesFicheBDD();
    for (const auto& t : FTables) {
        if (t.Tag == -2)
            continue;
        if (!donnees)
            throw Exception(QStringLiteral("TFicheBDD.ChangerDataBase : aucune couche de données enregistrée !"));
        donnees->ChangerBase(*t.DataSet, NomDB);
    }
}

void TFicheBDD::ChangerDataBaseRequete(const QString& NomDB)
{
    FermerRequetes();
    TFicheBDDDonnees* donnees = DonneesFicheBDD();
    for (const auto& r : FRequetes) {
        if (r.Tag == -3)
            continue;
        if (!donnees)
            throw Exception(QStringLiteral("TFicheBDD.ChangerDataBaseRequete : aucune couche de données enregistrée !"));
        donnees->ChangerBase(*r.DataSet, NomDB);
    }
}

void TFicheBDD::ChangerDataBaseTblReq(const QString& NomDB)
{
    ChangerDataBaseTable(NomDB);
    ChangerDataBaseRequete(NomDB);
}

// ---------------------------------------------------------------------------------------------
// Show and hide

void TFicheBDD::PlacerSurFenetre(QWidget* C)
{
    const QRect c = C->frameGeometry();
    int top = c.top() + c.height() / 2 - height() / 2;
    if (top < c.top())
        top = c.top() + 10;
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        const int hauteurEcran = ecran->geometry().height();
        // Done last, so keeping the bottom on screen wins over the top rule: on a screen 1080 high
        // with a 40 pixel taskbar, a window 400 high meant for 800 moves up to 640.
        if (top + height() > hauteurEcran)
            top = hauteurEcran - height() - KWEInfosFenetre::ObtenirHauteurBarreDeTache();
    }
    move(c.left() + c.width() / 2 - width() / 2, top);
}

void TFicheBDD::CentrerSurEcran()
{
    QScreen* ecran = QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    const QRect g = ecran->geometry();
    move(g.width() / 2 - width() / 2, g.height() / 2 - height() / 2);
}

void TFicheBDD::DoShow()
{
    if (!FTailleControlee)
        AfterConstruction();
    if (!FComposantsTries)
        TrierComposants();
    // An anchored window is placed by its host. For the others, centring on a given window takes
    // precedence over the saved position.
    if (!FFenetreAncree) {
        if (FCentrerSurFenetre) {
            PlacerSurFenetre(FCentrerSurFenetre);
        } else if (!FRacineBaseRegistre.isEmpty()) {
            ChargerCoordonnees(true);
            const QList<QScreen*> ecrans = QGuiApplication::screens();
            const bool redimensionnable = minimumSize() != maximumSize();
            if (ecrans.size() == 1 && !FQuickRep && FTestTaille && redimensionnable && !ThemeActif()) {
                const QRect g = ecrans.first()->geometry();
                // Saved coordinates may come from a larger screen. On a screen of 1280 x 1024, a
                // window 1100 wide at x = 300 would end at 1400, so it is moved to the corner and
                // resized to 1280 x 1004.
                if (x() + width() > g.width() || y() + height() > g.height()) {
                    move(0, 0);
                    resize(g.width(), g.height() - 20);
                }
            }
        }
    }
    OuvrirTables();
    if (FPageControl && FPageControl->count() > 0)
        FPageControl->setCurrentIndex(0);
    TFicheMacro::DoShow();
    KWEInfosFenetre::ActiverFenetre(this);
}

void TFicheBDD::DoHide()
{
    // Pending edits are posted first, while the datasets closed just below are still open.
    ToutValider();
    FermerRequetes();
    FermerKbmMemTables();
    // The position is saved under the same conditions in which DoShow reads it back, so a centred
    // or anchored window does not overwrite it.
    if (!FCentrerSurFenetre && !FRacineBaseRegistre.isEmpty() && !FFenetreAncree)
        SauvegarderCoordonnees();
    TFicheMacro::DoHide();
    if (FFenetreAncree && parentWidget()) {
        // Posted rather than sent: the host handles it from the event loop, once this hide has
        // finished. Qt takes ownership of the event.
        if (QWidget* hote = parentWidget()->window(); hote && hote != this)
            QCoreApplication::postEvent(hote, new TEvenementFenetreAncreeCachee(this));
    }
}

// The flag comes first, as changeEvent depends on it. Once detached, the window is no longer
// deleted with its former parent, so its owner has to see to that. setParent also hides a widget,
// which is why Show comes last.
void TFicheBDD::_Show()
{
    FMultiFenetrage = true;
    // Its own taskbar button, independent of the main window: a top-level window of its own.
    setParent(nullptr, windowFlags() | Qt::Window);
    setWindowModality(Qt::NonModal);
    setWindowIcon(FIconMF);
    Show();
}

// Enabling the window again raises a second EnabledChange, but isEnabled() is then true and the
// recursion stops there. A setEnabled(false) made by the program on an independent window is
// undone in the same way.
void TFicheBDD::changeEvent(QEvent* e)
{
    // An independent window stays usable while another window is modal.
    if (e->type() == QEvent::EnabledChange && FMultiFenetrage && !isEnabled())
        setEnabled(true);
    TFicheMacro::changeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Keys and wheel

TDBGrid* TFicheBDD::GrilleActive() const
{
    // The grid itself (or its cell area) holds the focus; a cell being edited is an edit of its
    // own, whose Ctrl+C copies the edit's selection and not the grid.
    QWidget* w = focusWidget();
    if (!w)
        return nullptr;
    if (auto* grille = qobject_cast<TDBGrid*>(w))
        return grille;
    // The parent must be a grid and the focused widget its viewport, which rules out other
    // children of a grid.
    auto* grille = qobject_cast<TDBGrid*>(w->parentWidget());
    return grille && grille->viewport() == w ? grille : nullptr;
}

void TFicheBDD::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Other flags, such as the keypad one, are dropped so that they do not prevent the match for
    // F1.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
        if (!FAidePDF.isEmpty()) {
            OuvrirLien(FAidePDF);
        } else if (TAideEnLigne* aide = AideEnLigne(); aide && aide->AideDispo()) {
            aide->AppelAide(objectName());
        }
        // F1 is consumed even when no help is available. The PDF help, when one is set, comes
        // before the online help.
        key = 0;
        return;
    }
    if (key == Qt::Key_C && (mods & Qt::ControlModifier) && FAutoriserCopierDBGrid) {
        if (TDBGrid* grille = GrilleActive()) {
            // The flag marks the copy in progress and is lowered on an exception too; otherwise it
            // would stay up after a failed copy. The key is not consumed, so Ctrl+C still reaches
            // the base class.
            FCopierCollerEnCours = true;
            try {
                CopierGrillePressePapier(grille);
            } catch (...) {
                FCopierCollerEnCours = false;
                throw;
            }
            FCopierCollerEnCours = false;
        }
    }
    TFicheMacro::DoKeyDown(key, shift);
}

void TFicheBDD::DoKeyPress(QChar& key)
{
    // The comma sent below comes back through this method because of the key preview; it is let
    // through untouched so that it reaches the control.
    if (FInjectionVirgule)
        return;
    if (key == QLatin1Char('.') && FGererTouchePoint) {
        // The control receives ',' in place of '.'; the form's own key-press handling is skipped.
        key = QChar();
        if (QWidget* cible = QApplication::focusWidget()) {
            QKeyEvent virgule(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
            FInjectionVirgule = true;
            // sendEvent returns after the control has handled the key, so the flag covers exactly
            // that one comma.
            QCoreApplication::sendEvent(cible, &virgule);
            FInjectionVirgule = false;
        }
        return;
    }
    TFicheMacro::DoKeyPress(key);
}

// Turning it on needs the key preview; turning it off leaves the preview on, as the other keys use
// it.
void TFicheBDD::SetGererTouchePoint(bool valeur)
{
    FGererTouchePoint = valeur;
    if (valeur)
        SetKeyPreview(true);
}

// Does nothing unless the grid shows a memory table linked to a master that is being edited or
// inserted, so moving into a grid does not post a master that has no pending change.
void TFicheBDD::ValiderMaitre(TDBGrid* Grille)
{
    auto* detail = dynamic_cast<TKWEMemTable*>(Grille->DataSet());
    if (!detail || !detail->MasterSource())
        return;
    TDataSet* maitre = detail->MasterSource()->DataSet();
    if (maitre && (maitre->State() == dsEdit || maitre->State() == dsInsert))
        Valider(*maitre);
}

bool TFicheBDD::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && AideContextuelleControle(watched))
        return true;
    if (event->type() == QEvent::Wheel) {
        // Over the focused grid the wheel moves one record per notch.
        for (const auto& g : FGrilles) {
            if (g && (watched == g || watched == g->viewport()) && g->hasFocus()) {
                // Only the sign counts: a delta of 120 sends one Up key, -120 one Down key.
                // Returning true keeps the grid from scrolling as well.
                const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                QKeyEvent fleche(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(g, &fleche);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Entering a detail grid posts its master record first.
        for (const auto& g : FGrilles)
            if (g && watched == g)
                ValiderMaitre(g);
    }
    return TFicheMacro::eventFilter(watched, event);
}

// Replaces what follows the first " - " of the title: "Clients - A" with "B" gives "Clients - B",
// and an empty S leaves "Clients". The fixed part of a title must therefore not contain " - "
// itself, or it would be cut there.
void TFicheBDD::MAJTitre(const QString& S)
{
    QString base = windowTitle();
    const int pos = base.indexOf(QStringLiteral(" - "));
    if (pos >= 0)
        base = base.left(pos);
    setWindowTitle(S.isEmpty() ? base : base + QStringLiteral(" - ") + S);
}
