/*
 * Checks and completes account numbers as they are typed, in a plain line edit and in a derived
 * one with a drop-down list of accounts. A printable key goes through keyPressEvent to
 * TraiterCaractere, which refuses it, rewrites it or lets it be typed. The derived edit also
 * starts a timer there, and when it fires the account table is queried to fill the list and
 * complete the text. The last root searched is remembered so that the same query is not run twice,
 * and it must be invalidated whenever the list is emptied by other means. Leaving the edit
 * normalises the text, and VerificationCompte then applies the accounting rules in a fixed order,
 * each step working on the text left by the one before.
 */
#include "accounting/fenetres/comptes/U_EditCompte.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_NumerotationComptes.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Fenetres.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {

constexpr int KIntervalleRechercheEC = 175;
constexpr int KLignesListeEC = 50;
// The row height goes both into the list's style sheet and into the arithmetic of PlacerListe, so
// the two stay in step only through this constant.
constexpr int KHauteurLigneEC = 16;
constexpr int KLignesVisiblesEC = 15;

TLanceurFicheCompte& LanceurFicheCompteEC()
{
    // A function-local static is built on the first call, so the launcher can be set or read from
    // any other static initialiser without depending on the order of construction.
    static TLanceurFicheCompte l;
    return l;
}

void AvertirEC(const QString& Texte)
{
    KweMessageDlg::Afficher(Texte, mtWarning, TMsgDlgButtons{mbOK});
}

// A space, ".", a digit, "A" to "Z" or "_".
bool EstCaractereCompteEC(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}

bool EstChiffreEC(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool ToutChiffresEC(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), EstChiffreEC);
}

// A typed text as a literal part of a LIKE pattern of the Jet stand-in: its wildcard characters
// ("*", "?", "#", "[" and the ANSI "%", "_") bracketed.
QString MotifLikeEC(const QString& Texte)
{
    // For example "A_B" becomes "A[_]B". The underscore is a legal account character, so left bare
    // it would match any character at that place.
    QString r;
    for (const QChar c : Texte) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('[') ||
            c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('[') + c + QLatin1Char(']');
        else
            r += c;
    }
    return r;
}

// The upper-case form of a-z only.
QChar MajusculeEC(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
}

}   // namespace

// Hands the former launcher back to the caller, who can put it back later by passing it in again.
TLanceurFicheCompte DefinirLanceurFicheCompte(TLanceurFicheCompte Lanceur)
{
    TLanceurFicheCompte ancien = std::move(LanceurFicheCompteEC());
    LanceurFicheCompteEC() = std::move(Lanceur);
    return ancien;
}

// ---- TEditRacine ----

TEditRacine::TEditRacine(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("EditRacine"));
    resize(90, sizeHint().height());
    const QString cpt09 = ParametreCabinetCompta(QStringLiteral("CAB_CPT09"));
    // Only the first character of the parameter counts. It selects the row of RemplacerCpt09 that
    // translates a leading "0" or "9"; with an empty parameter the member keeps its initial value.
    if (!cpt09.isEmpty())
        FValCpt0 = cpt09.at(0);
    // CaractereAutorise accepts as first character only what this list holds, so it has to be
    // filled before the first key arrives.
    RecalculerPremierChar();
}

TEditRacine::~TEditRacine() = default;

void TEditRacine::SetListeRacines(const QStringList& Value)
{
    FListeRacines = Value;
    RecalculerPremierChar();
}

void TEditRacine::SetCategorieComptes(TCategorieComptes Value)
{
    FCategorieComptes = Value;
    RecalculerPremierChar();
}

// Zero or a negative length means "no fixed length" and falls back to 12 characters.
void TEditRacine::SetLongueurCompte(int Value)
{
    FLongueurCompte = Value;
    FTaille = Value > 0 ? Value : 12;
}

// Rebuilds the characters accepted at the start of the text from the categories and the roots. It
// also rewrites FListeRacines itself in reduced form, so both setters can call it again without
// changing the outcome.
void TEditRacine::RecalculerPremierChar()
{
    FListePremierChar.clear();
    if (FCategorieComptes & ccGeneraux) {
        if (!FListeRacines.isEmpty()) {
            QStringList r;
            for (const QString& s : FListeRacines)
                if (!s.trimmed().isEmpty())
                    r << s.trimmed();
            r.sort();
            QStringList reduites;
            for (const QString& s : r) {
                // A root is dropped when a shorter one already covers it: from "401", "40" and "6"
                // only "40" and "6" remain, and the accepted first characters are then "4" and
                // "6".
                const bool couverte = std::any_of(r.begin(), r.end(), [&](const QString& autre) {
                    return autre.length() < s.length() && s.startsWith(autre);
                });
                if (!couverte && !reduites.contains(s))
                    reduites << s;
            }
            FListeRacines = reduites;
            for (const QString& s : FListeRacines)
                if (!FListePremierChar.contains(s.left(1)))
                    FListePremierChar << s.left(1);
        } else {
            for (char c = '0'; c <= '9'; ++c)
                FListePremierChar << QString(QLatin1Char(c));
        }
    }
    if (FCategorieComptes & ccClients)
        FListePremierChar << QStringLiteral("C");
    if (FCategorieComptes & ccFournisseurs)
        FListePremierChar << QStringLiteral("F");
}

QChar TEditRacine::Categorie() const { return CategorieCompte(text()); }

// Translates a lone "0" or "9" into a customer or supplier prefix and leaves any other text alone.
// With FValCpt0 at '1', "0" gives "C0" and "9" gives "F9"; with 'C' they give just "C" and "F".
// The result can therefore be one or two characters long, which TraiterCaractere has to tell
// apart.
void TEditRacine::RemplacerCpt09(QString& S) const
{
    if (S != QStringLiteral("0") && S != QStringLiteral("9"))
        return;
    const bool zero = S == QStringLiteral("0");
    switch (FValCpt0.unicode()) {
    case '1':
        S = zero ? QStringLiteral("C0") : QStringLiteral("F9");
        break;
    case '2':
        S = zero ? QStringLiteral("F0") : QStringLiteral("C9");
        break;
    case 'C':
        S = zero ? QStringLiteral("C") : QStringLiteral("F");
        break;
    case 'F':
        S = zero ? QStringLiteral("F") : QStringLiteral("C");
        break;
    default:
        break;
    }
}

// The position is counted from 1, and 0 means that there is no label marker: "60+AB" gives 3,
// "*AB" gives 1 and "601" gives 0. As a caret position, the same value is the place just after the
// marker.
int TEditRacine::PosiCarIntitule() const
{
    const QString t = text();
    if (t.startsWith(QLatin1Char('*')))
        return 1;
    return t.indexOf(QLatin1Char('+')) + 1;
}

bool TEditRacine::Valider() { return TraiterSortie(); }

bool TEditRacine::RacineAutorise(const QString& Texte, QChar Key) const
{
    // Roots restrict only texts that begin with a digit; customer and supplier codes pass.
    if (FListeRacines.isEmpty() || Texte.isEmpty() || !EstChiffreEC(Texte.at(0)))
        return true;
    const QString candidat = Texte + Key;
    // The candidate is accepted while it is still the beginning of a root, or once it extends one.
    // With the single root "401", "40" and "4015" pass and "41" is refused.
    return std::any_of(FListeRacines.begin(), FListeRacines.end(), [&](const QString& r) {
        return (r.length() <= candidat.length() && candidat.startsWith(r)) || r.startsWith(candidat);
    });
}

bool TEditRacine::CaractereAutorise(QChar Key) const
{
    QString t = text();
    int caret = cursorPosition();
    // The key will replace the selection, so the rules are applied to the text without it.
    // Otherwise a full edit with its completed part selected would refuse every key.
    if (hasSelectedText()) {
        caret = selectionStart();
        t.remove(caret, selectedText().length());
    }
    const int l = t.length();
    const int limite = !t.isEmpty() && EstChiffreEC(t.at(0)) ? 12 : 13;
    // An all-digit number stops at FTaille unless it begins with 0 or 9; other texts may go on to
    // the limit. With FTaille at 6, "401000" refuses a seventh character while "CDUPON" can grow
    // to 13.
    if (l >= FTaille) {
        const bool numerique = ToutChiffresEC(t) && !t.startsWith(QLatin1Char('0')) && !t.startsWith(QLatin1Char('9'));
        if (numerique || l == limite)
            return false;
    }
    if (caret == 0)
        return FListePremierChar.contains(QString(Key));
    if (caret == 1) {
        // A caret at 1 implies that at least one character remains, so this access is within
        // bounds. Classes 1 to 8 need a digit in second place, while "C" and "F" take any account
        // character.
        const QChar premier = t.at(0);
        if (premier >= QLatin1Char('1') && premier <= QLatin1Char('8'))
            return EstChiffreEC(Key) && RacineAutorise(t, Key);
        if (premier == QLatin1Char('C') || premier == QLatin1Char('F'))
            return EstCaractereCompteEC(Key);
        return true;
    }
    return EstCaractereCompteEC(Key) && RacineAutorise(t, Key);
}

// QLineEdit::insert replaces the selection if there is one, which is the case CaractereAutorise
// has allowed for.
void TEditRacine::Taper(QChar Key) { insert(QString(Key)); }

// Handles the two characters that switch the edit to a search by label, and returns true when it
// has put the marker in itself. "*" counts only in an empty edit, "+" only when the search by
// label is on and no marker is present yet. The "+" goes to the end of the text, wherever the
// caret stands.
bool TEditRacine::AppliquerMarqueurs(QChar Key)
{
    const bool plus = Key == QLatin1Char('+') && FRechercheParLib && PosiCarIntitule() == 0;
    const bool etoile = Key == QLatin1Char('*') && text().isEmpty();
    if (!plus && !etoile)
        return false;
    if (hasSelectedText())
        del();
    const int caret = cursorPosition();
    setText(etoile ? QStringLiteral("*") : text() + QLatin1Char('+'));
    setCursorPosition(caret + 1);
    return true;
}

// Returns true when the key is finished with, whether refused or already applied, and false when
// the caller must still type it. Key is passed by reference because it can come back changed, in
// upper case or translated from "0" or "9".
bool TEditRacine::TraiterCaractere(QChar& Key)
{
    if (AppliquerMarqueurs(Key))
        return true;
    // After a marker the text is part of a label, so the rules for account numbers no longer apply
    // and the case is kept.
    if (PosiCarIntitule() > 0)
        return false;
    Key = MajusculeEC(Key);
    if (cursorPosition() == 0 && !hasSelectedText() && FGestion09) {
        QString s(Key);
        RemplacerCpt09(s);
        // A one-character translation replaces the key and goes on through the normal checks. A
        // two-character one is written here, with the caret after it, provided both fit within
        // FTaille; if they do not, the key is dropped.
        if (s.length() == 1) {
            Key = s.at(0);
        } else {
            if (text().length() < FTaille - 1) {
                setText(s + text());
                setCursorPosition(s.length());
            }
            return true;
        }
    }
    if (Key.unicode() == 6)
        return true;
    if (Key.unicode() != 0 && Key.unicode() != 8 && Key.unicode() != 13 && Key != QLatin1Char('.') &&
        !CaractereAutorise(Key))
        return true;
    return false;
}

void TEditRacine::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Only a single printable character without Ctrl or Alt is filtered here. Arrows, deletions
    // and shortcuts such as paste keep the behaviour of QLineEdit, so pasted text is first checked
    // on leaving the edit.
    if (t.length() != 1 || !t.at(0).isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar key = t.at(0);
    // The hook may replace the character, or set it to null to swallow the key.
    if (OnKeyPress) {
        OnKeyPress(key);
        if (key.isNull()) {
            e->accept();
            return;
        }
    }
    if (!TraiterCaractere(key))
        Taper(key);
    e->accept();
}

void TEditRacine::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (OnEnter)
        OnEnter();
}

void TEditRacine::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Only a move of the focus to another control is a leaving (not a window going to the back,
    // nor a menu or a message box over it).
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || FSortieEnCours)
        return;
    TraiterSortie();
}

// Checks and normalises the text when the edit is left; false means that the focus was taken back.
// An empty edit is accepted at once, without a call to OnExit.
bool TEditRacine::TraiterSortie()
{
    if (text().isEmpty())
        return true;
    const QString t = text().toUpper();
    // "+" is not in the accepted set, so a label search left unresolved, such as "60+AB", is
    // refused here.
    for (const QChar c : t)
        if (c != QLatin1Char('*') && !EstCaractereCompteEC(c)) {
            // The warning box and setFocus both move the focus. The flag makes focusOutEvent
            // ignore those moves, which would otherwise start this check again while it is
            // running.
            FSortieEnCours = true;
            AvertirEC(QStringLiteral("Caractère interdit dans le numéro de compte !"));
            setFocus();
            FSortieEnCours = false;
            return false;
        }
    if (t != text())
        setText(t);
    setText(text().trimmed());
    if (OnExit)
        OnExit();
    return true;
}

// ---- TEditCompte ----

TEditCompte::TEditCompte(QWidget* parent) : TEditRacine(parent)
{
    setObjectName(QStringLiteral("EditCompte"));
    // Zero asks for the length of the dossier, and so can also turn the filling with zeros on.
    SetLongueurCompte(0);
    FTimerRecherche = new QTimer(this);
    FTimerRecherche->setObjectName(QStringLiteral("TimerRecherche"));
    FTimerRecherche->setInterval(KIntervalleRechercheEC);
    FTimerRecherche->setSingleShot(false);
    connect(FTimerRecherche, &QTimer::timeout, this, &TEditCompte::TimerRechercheTimer);
    if (BaseDossierComptaConnectee()) {
        // The incremental search has to be set first, because the setters of the label search and
        // of the list fall back to false while it is off.
        SetRechercheInc(RechAutoCpt());
        if (FRechercheInc) {
            SetRechercheParLib(true);
            SetAffListeDeroulante(true);
        }
    } else {
        SetRechercheInc(true);
        SetAffListeDeroulante(false);
    }
    // Takes effect only if the list was enabled above. Without a connected base it stays false,
    // and ChargerListe then leaves out the accounts closed to entry.
    SetAffCptInterdit(true);
    SetCptExistant(false);
    FValideParToucheEntree = false;
}

TEditCompte::~TEditCompte()
{
    if (FColumnListBox)
        delete FColumnListBox.data();   // parented to the owner, which may outlive the edit
}

// With 0 the length comes from the dossier, and short numbers are filled with zeros up to it. If
// the dossier gives -1, the length is 12 without filling. An explicit length turns the filling off
// too.
void TEditCompte::SetLongueurCompte(int Value)
{
    TEditRacine::SetLongueurCompte(Value);
    if (Value == 0) {
        const int l = LongueurCompteDossier();
        FTaille = l == -1 ? 12 : l;
        FZeros = l != -1;
    } else {
        FZeros = false;
    }
}

// The label search, the list and the display of forbidden accounts all depend on the incremental
// search, so switching it off clears them. Switching it on does not bring them back.
void TEditCompte::SetRechercheInc(bool Value)
{
    FRechercheInc = Value;
    if (!Value) {
        TEditRacine::SetRechercheParLib(false);
        FAffListeDeroulante = false;
        FAffCptInterdit = false;
    }
}

// Searching by label needs the list to choose from, so turning it on enables the list as well, and
// SetAffListeDeroulante(false) turns it off in return.
void TEditCompte::SetRechercheParLib(bool Value)
{
    if (Value && !FRechercheInc)
        Value = false;
    TEditRacine::SetRechercheParLib(Value);
    if (Value)
        FAffListeDeroulante = true;
}

void TEditCompte::SetAffListeDeroulante(bool Value)
{
    if (Value && !FRechercheInc)
        Value = false;
    FAffListeDeroulante = Value;
    if (!Value) {
        TEditRacine::SetRechercheParLib(false);
        FAffCptInterdit = false;
    }
}

void TEditCompte::SetAffCptInterdit(bool Value) { FAffCptInterdit = Value && FAffListeDeroulante; }

void TEditCompte::SetCptExistant(bool Value)
{
    FCptExistant = Value;
    // Only the search can bring the text to an existing account, hence the forced activation.
    if (Value)
        SetRechercheInc(true);
}

bool TEditCompte::RechAutoCpt() const
{
    TKWEDataBase* b = BaseDossierComptaConnectee();
    if (!b)
        return false;
    auto p = KWEBdd::CreerRequete(b, QStringLiteral("SELECT * FROM PARAMETRE"));
    TField* f = p->Eof() ? nullptr : p->FindField(QStringLiteral("PAR_RECH_CPT"));
    return f && f->AsBoolean();
}

bool TEditCompte::NumeroCorrect() const { return NumeroCompteCorrect(text()); }

// With FTaille at 6, "401" becomes "401000". A single digit is left alone, as are texts with
// letters and edits restricted to existing accounts, where filling could produce a number that
// does not exist.
void TEditCompte::AjouterZerosTerminaux()
{
    const QString t = text();
    if (FZeros && t.length() > 1 && !FCptExistant && ToutChiffresEC(t) && t.length() < FTaille)
        setText(t + QString(FTaille - t.length(), QLatin1Char('0')));
}

// ---- The list ----

QTreeWidget* TEditCompte::Liste()
{
    if (FColumnListBox)
        return FColumnListBox;
    if (!FRechercheInc)
        throw EGestion(QStringLiteral("Impossible de créer la liste déroulante (TEditCompte) !"));
    QWidget* proprietaire = parentWidget();
    if (!proprietaire)
        throw EGestion(QStringLiteral("Le parent doit être un \"TWinControl\" !"));
    auto* l = new QTreeWidget(proprietaire);
    l->setObjectName(QStringLiteral("ColumnListBox"));
    l->hide();
    l->setColumnCount(2);
    l->setHeaderHidden(true);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    // The list must not take the focus: a click on it would otherwise leave the edit and run
    // TraiterSortie, which empties the list before the row is used.
    l->setFocusPolicy(Qt::NoFocus);
    l->setFrameShape(QFrame::Box);
    l->setLineWidth(1);
    l->setTextElideMode(Qt::ElideNone);
    l->setColumnWidth(0, 100);
    l->setColumnWidth(1, 220);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(KHauteurLigneEC));
    l->resize(300, KHauteurLigneEC * 4 + 2);
    connect(l, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!item || !FColumnListBox)
            return;
        // Valider reads the current row, so the clicked one has to be selected before it.
        SelectionnerLigne(FColumnListBox->indexOfTopLevelItem(item));
        Valider();
        setFocus();
    });
    FColumnListBox = l;
    return l;
}

bool TEditCompte::ListeVisible() const { return FColumnListBox && FColumnListBox->isVisible(); }
int TEditCompte::NbLignes() const { return FColumnListBox ? FColumnListBox->topLevelItemCount() : 0; }

int TEditCompte::LigneSelectionnee() const
{
    if (!FColumnListBox || !FColumnListBox->currentItem())
        return -1;
    return FColumnListBox->indexOfTopLevelItem(FColumnListBox->currentItem());
}

void TEditCompte::SelectionnerLigne(int Ligne)
{
    if (FColumnListBox && Ligne >= 0 && Ligne < NbLignes())
        FColumnListBox->setCurrentItem(FColumnListBox->topLevelItem(Ligne));
}

void TEditCompte::CacherListe()
{
    if (FColumnListBox)
        FColumnListBox->hide();
}

// Fills the list for a root and returns the code of its first row, or an empty text when nothing
// is found. The root is the beginning of a code, a label after "+" or a leading "*", or both:
// "60+AB" searches codes beginning with "60" whose label contains "AB".
QString TEditCompte::ChargerListe(const QString& Racine)
{
    // An unchanged root is answered from the rows already loaded, including when there were none.
    // The list is not shown again in that case.
    if (FRacinePrecedenteValide && Racine == FRacinePrecedente)
        return NbLignes() > 0 ? FColumnListBox->topLevelItem(0)->text(0) : QString();
    QString racine = Racine;
    if (racine.startsWith(QLatin1Char('*')))
        racine[0] = QLatin1Char('+');
    if (racine == QString(QChar(8)))
        racine.clear();
    const int plus = racine.indexOf(QLatin1Char('+'));
    const QString code = plus < 0 ? racine : racine.left(plus);
    QString libelle = plus < 0 ? QString() : racine.mid(plus + 1);
    if (racine == QStringLiteral("+"))
        racine.clear();

    QTreeWidget* l = Liste();
    l->hide();
    l->clear();
    // The root is stored as received, before "*" is turned into "+", because the comparison at the
    // top uses the unconverted argument.
    FRacinePrecedente = Racine;
    FRacinePrecedenteValide = true;
    if (racine.isEmpty())
        return {};

    QString condition, ordre;
    if (plus < 0) {
        condition = QStringLiteral("(CPT_CODE LIKE :CODE)");
        ordre = QStringLiteral("CPT_CODE");
    } else {
        condition = plus == 0 ? QStringLiteral("(CPT_LIB LIKE :LIB)")
                              : QStringLiteral("((CPT_CODE LIKE :CODE) AND (CPT_LIB LIKE :LIB))");
        // The labels that begin with the typed text first.
        ordre = QStringLiteral("(MID(CPT_LIB, 1, %1) = :DEBUT_LIB), CPT_LIB").arg(libelle.length());
    }
    QString extra;
    if (!FWhereQueryCompte.isEmpty())
        extra += QStringLiteral(" AND (") + FWhereQueryCompte + QLatin1Char(')');
    if (!FAffCptInterdit)
        extra += QStringLiteral(" AND (CPT_INTERDIT_SAISIE = FALSE)");
    QString categories;
    const TCategorieComptes cat = CategorieComptes();
    // No category at all selects the accounts outside the three known ones, whereas all categories
    // together need no condition.
    if (cat == 0) {
        categories = QStringLiteral("AND (CPT_CATEG NOT IN ('G', 'C', 'F'))");
    } else if (cat != KToutesCategories) {
        QStringList lettres;
        if (cat & ccGeneraux)
            lettres << QStringLiteral("'G'");
        if (cat & ccClients)
            lettres << QStringLiteral("'C'");
        if (cat & ccFournisseurs)
            lettres << QStringLiteral("'F'");
        categories = QStringLiteral("AND (CPT_CATEG IN (") + lettres.join(QLatin1Char(',')) + QStringLiteral("))");
    }
    // The last four values are substituted in a single call, so a "%" followed by a digit inside
    // the caller's condition is not taken for a placeholder.
    const QString sql = QStringLiteral("SELECT TOP %1 CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = FALSE) AND %2 %3 %4 ORDER BY %5")
                            .arg(KLignesListeEC)
                            .arg(condition, categories, extra, ordre);
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), sql, false);
    // The parameters follow the condition built above: CODE is absent when the text begins with
    // the marker, and LIB and DEBUT_LIB exist only when there is one.
    if (plus != 0)
        q->ParamByName(QStringLiteral("CODE")).SetAsString(MotifLikeEC(code) + QLatin1Char('*'));
    if (plus >= 0) {
        q->ParamByName(QStringLiteral("LIB")).SetAsString(QLatin1Char('*') + MotifLikeEC(libelle) + QLatin1Char('*'));
        q->ParamByName(QStringLiteral("DEBUT_LIB")).SetAsString(libelle);
    }
    if (OnFilterRecordQueryCompte) {
        q->SetOnFilterRecord(OnFilterRecordQueryCompte);
        q->SetFiltered(true);
    }
    q->Open();
    QString resultat;
    l->setUpdatesEnabled(false);
    for (; !q->Eof(); q->Next()) {
        const QString c = q->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (resultat.isEmpty())
            resultat = c;
        auto* item = new QTreeWidgetItem(l, QStringList{c, q->FieldByName(QStringLiteral("CPT_LIB"))->AsString()});
        item->setBackground(0, CouleurJauneZX());
    }
    l->setUpdatesEnabled(true);
    if (NbLignes() == 0)
        return {};
    SelectionnerLigne(0);
    // With the drop-down list disabled the rows are still loaded but stay hidden, since the
    // completion needs the code of the first one.
    if (FAffListeDeroulante) {
        const QFontMetrics fm(l->font());
        int w0 = 0, w1 = 0;
        for (int i = 0; i < NbLignes(); ++i) {
            w0 = std::max(w0, fm.horizontalAdvance(l->topLevelItem(i)->text(0)));
            w1 = std::max(w1, fm.horizontalAdvance(l->topLevelItem(i)->text(1)));
        }
        w0 = w0 > 0 ? w0 + 5 : 100;
        w1 = w1 > 0 ? w1 + 5 : 220;
        l->setColumnWidth(0, w0);
        l->setColumnWidth(1, w1);
        l->resize(w0 + w1 + 5, l->height());
        PlacerListe();
        l->show();
        l->raise();
    }
    return resultat;
}

// Puts the list under the edit when it fits there, else above it, else on the side with more room
// with its height cut to whole rows. It is called again when the edit moves or changes size, as
// the list is not its child.
void TEditCompte::PlacerListe()
{
    if (!FColumnListBox || !parentWidget())
        return;
    QTreeWidget* l = FColumnListBox;
    QWidget* p = l->parentWidget();
    const QPoint bas = mapTo(p, QPoint(0, height() - 1));
    const QPoint haut = mapTo(p, QPoint(0, 0));
    const int lignes = std::min(std::max(NbLignes(), 1), KLignesVisiblesEC);
    int h = lignes * KHauteurLigneEC + 2;
    int y = bas.y();
    if (y + h > p->height()) {
        if (haut.y() - 2 - h >= 0) {
            y = haut.y() - 2 - h;
        } else {
            const int dessous = p->height() - bas.y();
            const int dessus = haut.y() - 2;
            const int place = std::max(dessous, dessus);
            // With 20 rows, a parent 300 high and a 24-pixel edit at y 150, the full height of 242
            // fits on neither side. Above there are 148 pixels, so (148 - 2) / 16 gives 9 rows, a
            // height of 146 and a top at y 2.
            h = std::max(1, (place - 2) / KHauteurLigneEC) * KHauteurLigneEC + 2;
            y = dessous >= dessus ? bas.y() : haut.y() - 2 - h;
        }
    }
    int w = l->width();
    if ((h - 2) / KHauteurLigneEC < NbLignes())
        w += 20;
    w = std::max(w, width());
    int x = haut.x();
    if (x + w > p->width()) {
        // When the list would pass the right edge it is aligned with the right side of the edit.
        // If that would pass the left edge, it is narrowed to the parent at most and set against
        // the right edge.
        const int droite = haut.x() + width() - w;
        if (droite >= 0)
            x = droite;
        else {
            w = std::min(w, p->width());
            x = p->width() - w;
        }
    }
    l->setGeometry(x, y, w, h);
    l->setVerticalScrollBarPolicy((h - 2) / KHauteurLigneEC < NbLignes() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TEditCompte::moveEvent(QMoveEvent* e)
{
    TEditRacine::moveEvent(e);
    if (ListeVisible())
        PlacerListe();
}

void TEditCompte::resizeEvent(QResizeEvent* e)
{
    TEditRacine::resizeEvent(e);
    if (ListeVisible())
        PlacerListe();
}

// Copies a row's code into the edit. Ligne must be an existing row, because it is read without a
// check; the arrow keys call it only within the bounds.
void TEditCompte::AfficherLigne(int Ligne)
{
    // The caret is read before setText moves it to the end. With the caret at 2 and "401000", "40"
    // stays and "1000" is selected, so the next key replaces the proposed part.
    const int caret = text().startsWith(QLatin1Char('+')) ? 1 : cursorPosition();
    SelectionnerLigne(Ligne);
    const QString code = FColumnListBox->topLevelItem(Ligne)->text(0);
    setText(code);
    setSelection(std::min<int>(caret, code.length()), code.length() - std::min<int>(caret, code.length()));
}

void TEditCompte::Valider()
{
    if (!FRechercheInc || !ListeVisible() || LigneSelectionnee() < 0)
        return;
    const QString code = FColumnListBox->currentItem()->text(0);
    CacherListe();
    // The row's code replaces the text only when that text is a label search or a bare "C" or "F".
    // Any other text is kept as it stands.
    if (PosiCarIntitule() > 0 || text() == QStringLiteral("C") || text() == QStringLiteral("F")) {
        setText(code);
        selectAll();
    }
}

// ---- Timer and completion ----

void TEditCompte::DemarrerTimer(const QString& Racine, int SS, bool CompleterCompte)
{
    FTimerRecherche->stop();
    FTimerRacine = Racine;
    FTimerSS = SS;
    FTimerCC = CompleterCompte;
    FTimerRecherche->start();
}

void TEditCompte::TimerRechercheTimer()
{
    // The timer repeats by itself, so it is stopped before the work starts.
    FTimerRecherche->stop();
    if (FTimerCC)
        CompleterTexte(FTimerSS);
    else
        ChargerListe(FTimerRacine);
}

void TEditCompte::CompleterTexte(int P)
{
    if (!FRechercheInc)
        return;
    // With no account to propose, an edit restricted to existing accounts can hold nothing valid
    // and is emptied; otherwise the typed text stays.
    if (FTableCompteVide) {
        if (FCptExistant)
            setText(QString());
        return;
    }
    const QString tape = text();
    QString trouve;
    if (NbLignes() > 0 && FColumnListBox->topLevelItem(0)->text(0) == tape)
        trouve = tape;
    else
        trouve = ChargerListe(tape);
    // One character is enough to load the list but not to complete the text.
    if (trouve.isEmpty() || tape.length() == 1)
        return;
    // Unless an existing account is required, a match that does not continue the typed text, as
    // after a label search, is not written into the edit.
    if (!FCptExistant && !trouve.startsWith(tape))
        return;
    setText(trouve);
    AjouterZerosTerminaux();
    const int p = std::min<int>(P, text().length());
    // The negative length selects backwards from the end and leaves the caret at p. If "40" was
    // typed and "401000" found, "1000" is selected with the caret at 2, ready to be overwritten by
    // the next key.
    setSelection(text().length(), -(text().length() - p));
}

// ---- Keys and focus ----

bool TEditCompte::TraiterCaractere(QChar& Key)
{
    if (AppliquerMarqueurs(Key)) {
        DemarrerTimer(text(), 0, false);
        return true;
    }
    const int posi = PosiCarIntitule();
    // From the marker onwards any character is accepted as label text, so the filter of the base
    // class is skipped.
    const bool partieLibelle = posi > 0 && cursorPosition() >= posi;
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!partieLibelle && TEditRacine::TraiterCaractere(Key))
        return true;
    if (Key.unicode() == 13)
        return false;
    if (partieLibelle) {
        // The key is inserted only after this method returns, so the text to search for is worked
        // out here in advance.
        QString apres = text();
        if (hasSelectedText())
            apres.remove(selectionStart(), selectedText().length());
        apres.insert(caret, Key);
        DemarrerTimer(apres, 0, false);
    } else {
        // No root is passed, because CompleterTexte reads the text when the timer fires, with the
        // key already in it. The caret will then be one place further, hence caret + 1.
        DemarrerTimer(QString(), caret + 1, true);
    }
    return false;
}

void TEditCompte::keyPressEvent(QKeyEvent* e)
{
    // A completion still pending from the previous key would otherwise rewrite the text after this
    // one has been handled.
    FTimerRecherche->stop();
    // Arrows of the numeric keypad carry this modifier and must count as plain arrows.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (FRechercheInc) {
        FValideParToucheEntree = false;
        const int key = e->key();
        const bool entree = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter does not wait for the timer: the list is loaded at once, so that a fast typist's
        // text is completed too.
        if (entree && NbLignes() == 0)
            ChargerListe(text());
        if (NbLignes() == 0) {
            if ((key == Qt::Key_Down || key == Qt::Key_F4) && mods == Qt::NoModifier) {
                // The list is searched with the text before the caret, leaving out a completed
                // part, but with at least the first character.
                DemarrerTimer(text().left(std::max(1, cursorPosition())), 0, false);
                e->accept();
                return;
            }
        } else {
            if (entree) {
                FValideParToucheEntree = true;
                // The full length as caret leaves nothing selected unless the text gets longer.
                // Valider then resolves a label search, and the key still goes to the base class
                // so that the surrounding window can react to it.
                CompleterTexte(text().length());
                Valider();
                TEditRacine::keyPressEvent(e);
                return;
            }
            if (key == Qt::Key_Escape && ListeVisible()) {
                CacherListe();
                e->accept();
                return;
            }
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_F4) {
                const int ligne = LigneSelectionnee();
                bool vientDeCacher = false;
                if (key == Qt::Key_Up) {
                    if (ligne <= 0)
                        CacherListe();
                    else
                        AfficherLigne(ligne - 1);
                } else if (key == Qt::Key_Down) {
                    if (text().length() == 1 && ligne == 0) {
                        SelectionnerLigne(0);
                    } else if (ligne < NbLignes() - 1) {
                        AfficherLigne(ligne + 1);
                    } else if (ListeVisible() && parentWidget() &&
                               y() < mapTo(FColumnListBox->parentWidget(), QPoint(0, 0)).y() + 1 &&
                               y() < FColumnListBox->y()) {
                        CacherListe();
                        vientDeCacher = true;
                    }
                } else if (ListeVisible()) {
                    CacherListe();
                    vientDeCacher = true;
                } else {
                    PlacerListe();
                    FColumnListBox->show();
                    FColumnListBox->raise();
                }
                if (key != Qt::Key_F4 && !vientDeCacher && !ListeVisible() && FAffListeDeroulante) {
                    PlacerListe();
                    FColumnListBox->show();
                    FColumnListBox->raise();
                }
                e->accept();
                return;
            }
        }
        if (key == Qt::Key_Delete) {
            // The base class performs the deletion further down, so the resulting text is computed
            // here for the search.
            QString apres = text();
            if (hasSelectedText())
                apres.remove(selectionStart(), selectedText().length());
            else
                apres.remove(cursorPosition(), 1);
            DemarrerTimer(apres, 0, false);
        }
        if (key == Qt::Key_Backspace) {
            const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
            // Everything from the character before the caret onwards is removed. With "40" typed
            // and "1000" selected after it, the text becomes "4", so one press takes back a typed
            // character together with its completion.
            setText(text().left(std::max(0, caret - 1)));
            DemarrerTimer(text(), 0, false);
            e->accept();
            return;
        }
    }
    TEditRacine::keyPressEvent(e);
}

void TEditCompte::focusInEvent(QFocusEvent* e)
{
    FValideParToucheEntree = false;
    FTableCompteVide = FRechercheInc && BaseDossierComptaConnectee() && DataModuleBDDCompta()->NbCompteSansCol() == 0;
    if (FRechercheInc && parentWidget()) {
        // Invalidating the remembered root forces the call below to empty the list even if the
        // previous root was also empty. The parent is tested first because Liste throws without
        // one.
        FRacinePrecedenteValide = false;
        ChargerListe(QString());
    }
    TEditRacine::focusInEvent(e);
}

bool TEditCompte::TraiterSortie()
{
    // A search still pending must not change the text or show the list again once the edit has
    // been left.
    FTimerRecherche->stop();
    if (FColumnListBox) {
        FColumnListBox->hide();
        FColumnListBox->clear();
        // The rows are gone, so the same root must be queried again next time.
        FRacinePrecedenteValide = false;
    }
    if (text().isEmpty())
        return true;
    const QString t = text().toUpper();
    for (const QChar c : t)
        if (c != QLatin1Char('*') && !EstCaractereCompteEC(c)) {
            FSortieEnCours = true;
            AvertirEC(QStringLiteral("Caractère interdit dans le numéro de compte !"));
            setFocus();
            FSortieEnCours = false;
            return false;
        }
    if (t != text())
        setText(t);
    AjouterZerosTerminaux();
    setText(text().trimmed());
    if (OnExit)
        OnExit();
    return true;
}

// ---- Checks ----

bool TEditCompte::VerificationSecurite()
{
    if (text().isEmpty())
        return true;
    const QChar cat = CategorieCompte(text());
    QString fonction, genre;
    if (cat == QLatin1Char('C')) {
        fonction = QStringLiteral("CCCC");
        genre = QStringLiteral("clients");
    } else if (cat == QLatin1Char('F')) {
        fonction = QStringLiteral("CCCF");
        genre = QStringLiteral("fournisseur");
    } else {
        fonction = QStringLiteral("CCCG");
        genre = QStringLiteral("généraux");
    }
    if (AccesFonction(CodeCollaborateurEnCours(), fonction, CodeDossierEnCours()))
        return true;
    AvertirEC(QStringLiteral("Votre profil de sécurité ne vous autorise pas à créer des comptes ") + genre);
    return false;
}

// Runs the checks in order and stops at the first failure. The text is rewritten on the way (case,
// frequent account, prefix, zeros), so later steps must read text() again, and the caller finds
// the final number in the edit. An empty edit is accepted.
bool TEditCompte::VerificationCompte(TKWETable* Table, const QString& CodeJournal, bool RendreFocus, bool CreerCompte,
                                     QWidget* Form, TDateTime DateSaisie)
{
    if (text().isEmpty())
        return true;
    const auto echec = [&](const QString& Message) {
        if (!Message.isEmpty())
            AvertirEC(Message);
        if (RendreFocus)
            setFocus();
        return false;
    };
    if (PosiCarIntitule() > 0)
        setText(text().remove(QLatin1Char('+')).toUpper());

    // 1. Characters.
    {
        bool interdit = false;
        for (const QChar c : text().toUpper())
            if (c != QLatin1Char('*') && !EstCaractereCompteEC(c)) {
                AvertirEC(QStringLiteral("Caractère interdit dans le numéro de compte !"));
                interdit = true;
            }
        // The warning was already shown in the loop, so the failure is reported without a message.
        if (interdit)
            return echec(QString());
        setText(text().toUpper());
    }

    // 2. Frequent account of the journal.
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    std::unique_ptr<TKWEQuery> journal;
    if (!CodeJournal.isEmpty()) {
        journal = KWEBdd::CreerRequete(base, QStringLiteral("SELECT * FROM JOURNAL WHERE (JNL_CODE = :JNL_CODE)"), false);
        journal->ParamByName(QStringLiteral("JNL_CODE")).SetAsString(CodeJournal);
        journal->Open();
        if (journal->Eof())
            journal.reset();
    }
    if (journal && EstChiffreEC(text().at(0))) {
        // A single digit is a shortcut. "4" takes the account held in JNL_CF4, or, if that is
        // blank and Table is open, the first account whose code begins with "4".
        if (text().length() == 1) {
            const QString d = text();
            TField* f = journal->FindField(QStringLiteral("JNL_CF") + d);
            const QString frequent = f ? f->AsString().trimmed() : QString();
            if (!frequent.isEmpty()) {
                setText(frequent);
            } else {
                QString proche;
                if (Table && Table->Active()) {
                    auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT TOP 1 CPT_CODE FROM COMPTE WHERE (CPT_CODE >= :D) "
                                                                       "ORDER BY CPT_CODE"), false);
                    q->ParamByName(QStringLiteral("D")).SetAsString(d);
                    q->Open();
                    // The query returns the first code not below the digit, which may belong to a
                    // later class, so its beginning has to be compared.
                    if (!q->Eof() && q->Fields()[0]->AsString().startsWith(d))
                        proche = q->Fields()[0]->AsString();
                }
                if (proche.isEmpty())
                    return echec(QStringLiteral("Compte fréquent n°%1 non renseigné et aucun compte de classe %2 trouvé!")
                                     .arg(d, text()));
                setText(proche);
            }
        }
    }
    if (journal && text().length() >= 2) {
        // With FValCpt0 at '1', "0123" becomes "C0123"; with 'C' it becomes "C123". This must come
        // before the number check, which has to see the translated form.
        QString premier = text().left(1);
        RemplacerCpt09(premier);
        setText(premier + text().mid(1));
    }

    // 3. Number.
    if (!NumeroCorrect())
        return echec(QStringLiteral("Numéro de compte comptable incorrect !"));

    // 4. Reference chart.
    if (BooleenCabinetCompta(QStringLiteral("CAB_CTRL_CPT")) && !EstComptePlanReference(text(), true))
        return echec(QStringLiteral("Compte \"%1\" non présent dans le plan de référence \"%2\" !").arg(text(), CodePlanReference()));

    // 5. Forbidden roots of the journal.
    if (journal)
        for (int i = 0; i <= 4; ++i) {
            TField* f = journal->FindField(QStringLiteral("JNL_RI%1").arg(i));
            const QString racine = f ? f->AsString().trimmed() : QString();
            // A blank field has to be skipped, because every text starts with an empty root and
            // all accounts would be refused.
            if (!racine.isEmpty() && text().startsWith(racine))
                return echec(QStringLiteral("Racine de compte interdite !"));
        }

    // 6. Existence.
    AjouterZerosTerminaux();
    if (Table) {
        bool trouve = false;
        if (!Table->Active())
            Table->Open();
        // This index has two key fields, so the category must come before the code; any other
        // index is searched by the code alone.
        if (Table->IndexName().compare(QStringLiteral("CATEG_CPT"), Qt::CaseInsensitive) == 0)
            trouve = Table->FindKey({Variant(QString(Categorie())), Variant(text())});
        else {
            trouve = Table->FindKey({Variant(text())});
            if (!trouve) {
                // A second search after a refresh catches an account added since the table was
                // last read.
                Table->Refresh();
                trouve = Table->FindKey({Variant(text())});
            }
        }
        if (trouve) {
            TField* col = Table->FindField(QStringLiteral("CPT_COL"));
            if (col && col->AsBoolean())
                return echec(QStringLiteral("Impossible de saisir un collectif !"));
        } else {
            // The unknown account is left as an appended record with its code filled in; this
            // method neither posts nor cancels it. With CreerCompte the launcher works on that
            // record, and a missing launcher or a refusal fails without a message.
            Table->Append();
            Table->FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(text());
            if (CreerCompte) {
                QString numero = text();
                const TLanceurFicheCompte& lanceur = LanceurFicheCompteEC();
                if (!lanceur || !lanceur(*Table, Form, numero))
                    return echec(QString());
                // The launcher receives the number by reference and may have changed it, so the
                // edit takes it over before the remaining checks.
                setText(numero);
            }
        }
    }

    // 7. Entry allowed on the account.
    if (TKWETable* comptes = DataModuleBDDCompta()->TableCOMPTE(); comptes && comptes->Active()) {
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT * FROM COMPTE WHERE (CPT_CODE = :CPT_CODE)"), false);
        q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(text());
        q->Open();
        // An account not found by the query has no prohibition to read and passes.
        TField* f = q->Eof() ? nullptr : q->FindField(QStringLiteral("CPT_INTERDIT_SAISIE"));
        if (f && f->AsBoolean())
            return echec(QStringLiteral("La saisie sur ce compte est interdite !"));
    }

    // 8. Supervision.
    const TDateTime revision = DateRevisionDossier();
    // A zero date on either side disables the check, and entries later than the revision date are
    // not concerned.
    if (DateSaisie != 0 && revision != 0 && DateSaisie <= revision) {
        if (!AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours()) && !SaisieSupervisee()) {
            TKWETable& balance = *DataModuleBDDCompta()->TableBALANCEBrute();
            if (!balance.Active())
                balance.Open();
            if (balance.FindKey({Variant(text())})) {
                const bool supNp1 = !balance.FieldByName(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().trimmed().isEmpty();
                const bool supN = !balance.FieldByName(QStringLiteral("COL_CODE_SUP"))->AsString().trimmed().isEmpty();
                const bool apresN = DateSaisie > DateFinExerciceEnCours();
                // After the end of the current financial year only the next year's supervision
                // code blocks the entry. Up to that date either code does, so an account with only
                // COL_CODE_SUP_NP1 filled is refused as well.
                if (apresN ? supNp1 : (supN || supNp1))
                    return echec(QStringLiteral("Ce compte est supervisé !"));
            }
        }
    }
    return true;
}
