/*
 * Plays a text script against the program's forms. ChargerMacros turns the script into a
 * process-wide state: the lines, the current position, the delay and the report. A form that is
 * activated while its own "#NAME" line is current plays the lines that follow in ExecuterMacro,
 * until it gets a modal result, is destroyed or the script ends. LireValeurMacro and
 * LireCheminMacro let other code take a line from that same position, so a line consumed by one
 * reader is gone for the others. Commands aimed at a component go through ExecuterCommande to the
 * helper that suits the component's class.
 */
#include "forms/U_Test.h"
#include "forms/U_Test_Interne.h"

#include "core/U_Executer.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_EditMonnaie_DB.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_ServicesImpression.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFrame>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>

#include <csignal>
#include <mutex>

namespace {

// The property of an edit whose text is a file or a folder (DeclarerSaisieChemin).
constexpr const char* KProprieteSaisieChemin = "kweSaisieChemin";

const QString& NomMethode()
{
    static const QString n = QStringLiteral("TFicheMacro.ExecuterMacro");
    return n;
}

// The process-wide script state. The playback itself runs on the main thread; the lock only
// keeps the readers of other threads (EstMacroEnCours) consistent.
struct EtatMacro {
    // Recursive because the helpers nest: LireLigne holds it while it calls LigneExiste,
    // LigneCourante and Avancer, which each take it again.
    std::recursive_mutex Verrou;
    bool ScriptCharge = false;
    QStringList Lignes;       // normalised lines
    QStringList Originales;   // the same lines in their own case (program paths)
    // Index of the next line to play, valid for both lists. It may reach or pass their size, which
    // LigneExiste reads as the end of the script.
    int Courante = 0;
    // Milliseconds waited after each component command; a TIMER line changes it and loading a
    // script puts 100 back.
    int Delai = 100;
    bool ModeNoms = false;
    // Set by the first script that loads and not reset afterwards; until then AjouterAuCompteRendu
    // drops its text.
    bool CompteRenduCree = false;
    QStringList CompteRendu;
    TExecuterSQLMacro ExecuterSQL;
};

EtatMacro& EtatTest()
{
    static EtatMacro e;
    return e;
}

using Verrou = std::lock_guard<std::recursive_mutex>;

bool LigneExiste()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    return e.ScriptCharge && e.Courante >= 0 && e.Courante < e.Lignes.size();
}

QString LigneCourante()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    return LigneExiste() ? e.Lignes.at(e.Courante) : QString();
}

QString OriginaleCourante()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    return LigneExiste() ? e.Originales.at(e.Courante) : QString();
}

void Avancer()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    ++e.Courante;
}

// Ends a playback on the script's last line, which is still played. Never moves backwards: when
// the faulty line was itself the last one, the playback stays past the end instead of playing
// that line again without end.
void AllerADerniereLigne()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    // With 10 lines, a fault on index 4 finds Courante already at 5 and moves it to 9; a fault on
    // index 9 finds it at 10 and leaves it there.
    e.Courante = qMax(e.Courante, qMax(0, int(e.Lignes.size()) - 1));
}

// The first word (up to the first blank) and, in reste, what follows it without leading blanks.
QString PremierMot(const QString& ligne, QString* reste = nullptr)
{
    // Only a space separates words: "EDNOM SAISIR DUPONT" gives "EDNOM" and, in reste, "SAISIR
    // DUPONT". The rest is written before the first word is taken from ligne, so reste must not
    // point to the string passed as ligne.
    const int blanc = ligne.indexOf(QLatin1Char(' '));
    if (blanc < 0) {
        if (reste)
            reste->clear();
        return ligne;
    }
    if (reste)
        *reste = TrimLeft(ligne.mid(blanc + 1));
    return ligne.left(blanc);
}

// The script's own report lines (error messages of the playback) keep their double quotes.
void AjouterAuCompteRendu(const QString& texte)
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    if (e.CompteRenduCree && !texte.isEmpty())
        e.CompteRendu.append(texte);
}

void ImprimerCompteRendu()
{
    // The report is copied under the lock and printed after its release, so that other threads
    // calling EstMacroEnCours do not wait for the printing or its preview.
    QStringList lignes;
    {
        EtatMacro& e = EtatTest();
        Verrou v(e.Verrou);
        if (!e.CompteRenduCree)
            return;
        lignes = e.CompteRendu;
    }
    ServicesImpression::ImprimerTexte(QStringLiteral("Compte-rendu multi-traitement"), QString(),
                                      QString(), lignes, true);
}

// Waits without taking user input, so that the windows are still painted.
void Attendre(int ms)
{
    if (ms <= 0)
        return;
    QElapsedTimer chrono;
    chrono.start();
    // Events are handled in slices of up to 20 ms, then the thread sleeps for at most 10 ms so
    // that the wait does not keep a processor busy. The sleep is also capped by the time left, so
    // the last one does not overrun.
    while (chrono.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        const qint64 restant = ms - chrono.elapsed();
        if (restant > 0)
            QThread::msleep(quint64(qMin<qint64>(restant, 10)));
    }
}

QString LireFichierControle()
{
    return KWEFichier::LireFichier(CheminFichierControleMacro()).trimmed();
}

QString LireScript(const QString& fichier)
{
    QFile f(fichier);
    // An unreadable file gives an empty text, thus a script without lines, for which
    // EstMacroEnCours answers false.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // UTF-8 (with or without its mark) or the ANSI code page, as a settings text is read.
    return AnsiOrUtf8ToString(f.readAll());
}

// ---- Component commands ----

void EnvoyerTouche(QWidget* w, const QString& touche)
{
    if (!w)
        return;   // only windowed controls receive keys
    int cle = 0;
    QString texte;
    static const QStringList fleches{QStringLiteral("BAS"), QStringLiteral("HAUT"),
                                     QStringLiteral("DROITE"), QStringLiteral("GAUCHE")};
    // Same order as fleches: the position found in one list is the index into the other.
    static const int clesFleches[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left};
    const int fleche = fleches.indexOf(touche);
    if (fleche >= 0) {
        cle = clesFleches[fleche];
    } else if (touche.size() >= 2 && touche.size() <= 3 && touche.startsWith(QLatin1Char('F'))
               && touche.mid(1).toInt() >= 1 && touche.mid(1).toInt() <= 12) {
        // Relies on Qt numbering its function keys in sequence: "F5" gives Key_F1 + 4, which is
        // Key_F5. "F13" or "F1X" fails the range test and ends in the last branch, where no key is
        // sent; a lone "F" is sent as a letter.
        cle = Qt::Key_F1 + touche.mid(1).toInt() - 1;
    } else if (touche == QLatin1String("ESPACE")) {
        cle = Qt::Key_Space;
        texte = QStringLiteral(" ");
    } else if (touche == QLatin1String("ENTRER")) {
        cle = Qt::Key_Return;
        texte = QStringLiteral("\r");
    } else if (touche.size() == 1) {
        const QChar c = touche.at(0);
        // A printable ASCII character doubles as its Qt key code, in capitals; any other one, such
        // as "É", goes out as Key_unknown and only the event's text carries it.
        cle = (c.unicode() < 128 && c.isPrint()) ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        texte = touche;
    } else {
        return;
    }
    // The key press may close and destroy the control, so the release is sent only if it still
    // exists.
    QPointer<QWidget> cible(w);
    QKeyEvent appui(QEvent::KeyPress, cle, Qt::NoModifier, texte);
    QCoreApplication::sendEvent(w, &appui);
    if (cible) {
        QKeyEvent relache(QEvent::KeyRelease, cle, Qt::NoModifier, texte);
        QCoreApplication::sendEvent(cible, &relache);
    }
}

QString TexteSaisi(const QString& actuel, const QString& valeur)
{
    // "+ABC" typed on "12" gives "12ABC", cut to 255 characters; without the "+" the value
    // replaces the text and is not cut.
    if (valeur.startsWith(QLatin1Char('+')))
        return (actuel + valeur.mid(1)).left(255);
    return valeur;
}

// A data grid with a selected field: the dataset in edit state, the value's first word selects the
// column, the rest becomes the selected field's text (as typing it in the cell would).
void SaisirGrille(TDBGrid* grille, const QString& valeur)
{
    TDataSet* ds = grille->DataSet();
    if (!ds || !ds->Active() || !grille->SelectedField())
        return;
    QString texte;
    // "3 DUPONT" puts DUPONT in column 3.
    const int colonne = StrToInt(PremierMot(valeur, &texte));
    grille->SetEditorMode(false);   // what the cell's editor holds goes in first
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    grille->SetSelectedIndex(colonne);
    // Read again because the selection has just moved: the field tested at the top belonged to the
    // former column.
    if (TField* champ = grille->SelectedField())
        champ->SetText(texte);
}

// A data-aware control takes the value as typed: dataset in edit state, field written. Edits and
// memos append after a leading "+", like the other edit controls; the amount edit and the combo
// box take the value as it is.
void SaisirDonnee(QObject* c, TFieldDataLinkOwner& lien, const QString& valeur)
{
    QString texte = valeur;
    if (!qobject_cast<TDBEditMonnaie*>(c)) {
        if (auto* e = qobject_cast<QLineEdit*>(c))
            texte = TexteSaisi(e->text(), valeur);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(c))
            texte = TexteSaisi(m->toPlainText(), valeur);
    }
    // A refused value is only logged; the playback goes on with the next line.
    if (!lien.SaisirTexte(texte))
        KWELog::Ecrire(NomMethode(), QStringLiteral("SAISIR refusé par ") + c->objectName());
}

void Saisir(QObject* c, const QString& valeur)
{
    // The order of the tests matters. A component with its own macro handling comes first, then
    // the data-aware controls, whose value must go through the dataset even when they are also
    // line edits or memos. The plain Qt classes follow, with the general item view last so that it
    // takes only what no earlier test has claimed.
    if (auto* composant = dynamic_cast<IComposantMacro*>(c)) {
        composant->MacroSaisir(valeur);
    } else if (auto* lien = dynamic_cast<TFieldDataLinkOwner*>(c)) {
        SaisirDonnee(c, *lien, valeur);
    } else if (auto* grille = qobject_cast<TDBGrid*>(c)) {
        SaisirGrille(grille, valeur);
    } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
        e->setText(TexteSaisi(e->text(), valeur));
    } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
        if (cb->isEditable()) {
            cb->setEditText(TexteSaisi(cb->currentText(), valeur));
        } else {
            // MatchFixedString ignores case, which the script needs since its lines are in
            // capitals: "PARIS" selects "Paris". A value that is not in the list leaves the choice
            // as it was.
            const int i = cb->findText(valeur, Qt::MatchFixedString);
            if (i >= 0)
                cb->setCurrentIndex(i);
        }
    } else if (auto* sp = qobject_cast<QSpinBox*>(c)) {
        sp->setValue(StrToInt(valeur));
    } else if (auto* dsp = qobject_cast<QDoubleSpinBox*>(c)) {
        dsp->setValue(StrToFloat(valeur));
    } else if (auto* pte = qobject_cast<QPlainTextEdit*>(c)) {
        pte->setPlainText(TexteSaisi(pte->toPlainText(), valeur));
    } else if (auto* te = qobject_cast<QTextEdit*>(c)) {
        te->setPlainText(TexteSaisi(te->toPlainText(), valeur));
    } else if (auto* vue = qobject_cast<QAbstractItemView*>(c)) {
        // The first word is the column of the current row, the rest its new text.
        QString texte;
        const int colonne = StrToInt(PremierMot(valeur, &texte));
        QAbstractItemModel* modele = vue->model();
        const QModelIndex courant = vue->currentIndex();
        if (!modele || !courant.isValid())
            return;
        const QModelIndex cellule = modele->index(courant.row(), colonne, courant.parent());
        if (!cellule.isValid())
            return;
        // The cell is made current before it is written, so the view ends up on the column just
        // filled, on the same row.
        vue->setCurrentIndex(cellule);
        modele->setData(cellule, texte, Qt::EditRole);
    } else {
        KWELog::Ecrire(NomMethode(), QStringLiteral("SAISIR sans effet sur ") + c->objectName());
    }
}

void Cliquer(QObject* c, const QString& argument)
{
    // Any other argument makes the command do nothing, yet ExecuterCommande still reports it as
    // known and the playback continues.
    if (!argument.isEmpty() && argument != QLatin1String("VRAI") && argument != QLatin1String("FAUX")
        && argument != QLatin1String("GAUCHE"))
        return;
    // For check boxes and radio buttons only VRAI asks for the checked state; FAUX, GAUCHE and a
    // missing argument all ask for unchecked.
    const bool coche = argument == QLatin1String("VRAI");
    if (auto* composant = dynamic_cast<IComposantMacro*>(c))
        if (composant->MacroCliquer(coche))
            return;
    if (auto* cb = qobject_cast<QCheckBox*>(c)) {
        // Clicked only when the state differs, so the handlers run as for a user and asking twice
        // for the same state has no further effect.
        if (cb->isChecked() != coche)
            cb->click();
    } else if (auto* rb = qobject_cast<QRadioButton*>(c)) {
        if (coche && !rb->isChecked()) {
            rb->click();
        } else if (!coche && rb->isChecked()) {
            // An exclusive radio button cannot be cleared by a click.
            const bool exclusif = rb->autoExclusive();
            rb->setAutoExclusive(false);
            // setChecked emits toggled but not clicked, so handlers tied to clicked do not run for
            // a button cleared this way.
            rb->setChecked(false);
            rb->setAutoExclusive(exclusif);
        }
    } else if (auto* bouton = qobject_cast<QAbstractButton*>(c)) {
        // Check boxes and radio buttons are abstract buttons too, which is why they are tested
        // before this branch.
        bouton->click();
    } else if (auto* action = qobject_cast<QAction*>(c)) {
        action->trigger();
    } else if (auto* menu = qobject_cast<QMenu*>(c)) {
        menu->menuAction()->trigger();
    } else if (auto* liste = qobject_cast<QListWidget*>(c)) {
        // The current item's check mark is flipped whatever the argument: VRAI on a checked item
        // unchecks it.
        QListWidgetItem* item = liste->currentItem();
        if (item && (item->flags() & Qt::ItemIsUserCheckable))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void Focaliser(QObject* c)
{
    auto* w = qobject_cast<QWidget*>(c);
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    // A list box with items also selects its first item.
    if (auto* liste = qobject_cast<QListView*>(w))
        if (liste->model() && liste->model()->rowCount(liste->rootIndex()) > 0)
            liste->setCurrentIndex(liste->model()->index(0, liste->modelColumn(), liste->rootIndex()));
}

void Indexer(QObject* c, int n)
{
    if (auto* composant = dynamic_cast<IComposantMacro*>(c))
        if (composant->MacroIndex(n))
            return;
    if (auto* cb = qobject_cast<QComboBox*>(c)) {
        // Setting the index from code does not emit the two signals sent below. They go out even
        // when n was already current, and they carry the index the box really took.
        cb->setCurrentIndex(n);
        // The same signals as a choice made by the user: the change handler runs.
        emit cb->activated(cb->currentIndex());
        emit cb->textActivated(cb->currentText());
    } else if (auto* onglets = qobject_cast<QTabWidget*>(c)) {
        onglets->setCurrentIndex(n);
    } else if (auto* barre = qobject_cast<QTabBar*>(c)) {
        barre->setCurrentIndex(n);
    } else if (auto* groupe = qobject_cast<QButtonGroup*>(c)) {
        const auto boutons = groupe->buttons();
        // n counts from 0, and an index outside the group is ignored. The button is clicked rather
        // than checked so that its handlers run.
        if (n >= 0 && n < boutons.size())
            boutons.at(n)->click();
    } else if (auto* boite = qobject_cast<QGroupBox*>(c)) {
        // A radio group: its radio buttons in creation order.
        const auto radios = boite->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        if (n >= 0 && n < radios.size())
            radios.at(n)->click();
    }
}

// Terminates the process that launched the playback once the script is over.
void TerminerProcessus(int64_t pid)
{
    // kill gives 0 and negative values a wider meaning, whole process groups, so only a real
    // process number may reach it.
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

}  // namespace

// ---- Script ----

void ChargerMacros(const QString& Fichier)
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    e.ModeNoms = KWEParametre::Existe(QStringLiteral("/NOMS"));
    // A STOP or PAUSE left from an earlier playback would otherwise act on the first line of this
    // one.
    QFile::remove(CheminFichierControleMacro());
    e.Courante = 0;
    QString fichier = Fichier;
    if (fichier.isEmpty())
        fichier = KWEParametre::Lire(QStringLiteral("/MACRO"), QLatin1Char('='), QLatin1Char(' '));
    fichier = KWEChemin::ConvertirEnCheminLocal(fichier);
    if (fichier.isEmpty() || !KWEFichier::Existe(fichier)) {
        // Without a usable script the lines are dropped and no macro is in progress, but the
        // report already gathered stays readable.
        e.ScriptCharge = false;
        e.Lignes.clear();
        e.Originales.clear();
        return;
    }
    e.Lignes.clear();
    e.Originales.clear();
    const QStringList brutes = LireScript(fichier).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& brute : brutes) {
        const QString ligne = brute.trimmed();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        const QString mot = AnsiUpperCase(PremierMot(ligne));
        // These three carry text for the report, so only their first word is put in capitals:
        // "message Lot fini" becomes "MESSAGE Lot fini". They are cut to 255 characters; the other
        // lines keep their full length.
        if (mot == QLatin1String("DEBUT") || mot == QLatin1String("FIN") || mot == QLatin1String("MESSAGE"))
            e.Lignes.append((mot + ligne.mid(mot.size())).left(255));
        else
            e.Lignes.append(AnsiUpperCase(ligne));
        // Exactly one entry per kept line, as in Lignes: the two lists must stay the same length
        // because Courante indexes both.
        e.Originales.append(ligne);
    }
    e.ScriptCharge = true;
    e.Delai = 100;
    // A later load keeps the report of the earlier script; ExecuterMacro empties it once a form
    // starts on the first line.
    if (!e.CompteRenduCree) {
        e.CompteRenduCree = true;
        e.CompteRendu.clear();
    }
}

bool EstMacroEnCours()
{
    return LigneExiste();
}

bool MacroInterne::LireLigne(const QString& Mot, QString& Reste, bool CasseEcrite)
{
    // The test and the advance happen under one lock, so two readers cannot take the same line.
    // When the first word is not Mot the position does not move, and the caller may try another
    // word. Mot must be in capitals, like the normalised lines.
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    Reste.clear();
    if (!LigneExiste())
        return false;
    QString reste;
    if (PremierMot(LigneCourante(), &reste) != Mot)
        return false;
    // The word was matched on the normalised line; the rest is then cut again from the original to
    // get the case it was written in.
    if (CasseEcrite)
        PremierMot(OriginaleCourante(), &reste);
    Reste = reste.trimmed();
    Avancer();
    return true;
}

bool LireValeurMacro(const QString& Mot, QString& Valeur)
{
    if (!MacroInterne::LireLigne(Mot, Valeur))
        return false;
    // The value stops at the first semicolon: "12 ; remarque" gives "12".
    Valeur = Valeur.section(QLatin1Char(';'), 0, 0).trimmed();
    return true;
}

bool LireCheminMacro(const QString& Mot, QString& Chemin)
{
    if (!MacroInterne::LireLigne(Mot, Chemin, true))
        return false;
    Chemin = Chemin.section(QLatin1Char(';'), 0, 0).trimmed();
    return true;
}

void DeclarerSaisieChemin(QWidget* Champ)
{
    // ExecuterMacro looks for this property on a SAISIR command and then takes the value from the
    // original line instead of the one in capitals.
    if (Champ)
        Champ->setProperty(KProprieteSaisieChemin, true);
}

void AjouterCompteRenduMacro(const QString& Texte)
{
    QString texte = Texte;
    texte.remove(QLatin1Char('"'));
    AjouterAuCompteRendu(texte);
}

QStringList CompteRenduMacro()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    return e.CompteRendu;
}

bool EstModeNomsMacro()
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    return e.ModeNoms;
}

QString CheminFichierControleMacro()
{
    // No temporary folder, no control file (never a file at the root).
    const QString temp = KWEChemin::GetCheminTemp();
    return temp.isEmpty() ? QString() : temp + QStringLiteral("/MACRO.LPS");
}

void EnregistrerExecuterSQLMacro(TExecuterSQLMacro Fonction)
{
    EtatMacro& e = EtatTest();
    Verrou v(e.Verrou);
    // With an empty function, an SQL line writes an error to the report and sends the playback to
    // its last line.
    e.ExecuterSQL = std::move(Fonction);
}

// ---- TFicheMacro ----

TFicheMacro::TFicheMacro(QWidget* parent) : TKWEForm(parent)
{
    // The mode is read when the form is built, so ChargerMacros, which sets it, must run before
    // that.
    if (EstModeNomsMacro())
        SetKeyPreview(true);   // to see F10 whatever control has the focus
}

TFicheMacro::~TFicheMacro() = default;

void TFicheMacro::setVisible(bool visible)
{
    // Done before the base class shows the form, so that it first appears with its final colours
    // and titles.
    if (visible && !FComposantsAdaptes)
        AdapterComposants();
    TKWEForm::setVisible(visible);
}

void TFicheMacro::AdapterComposants()
{
    // Set at once, even when nothing needs adapting: a second pass would add the names again to
    // menu titles and action texts.
    FComposantsAdaptes = true;
    const uint32_t valeur = CouleurFondFiches;
    const bool modeNoms = EstModeNomsMacro();
    // 0 stands for no forced colour, so black cannot be asked for.
    if (valeur == 0 && !modeNoms)
        return;
    // The colour reference holds red in its low byte.
    const QColor couleur(int(valeur & 0xFF), int((valeur >> 8) & 0xFF), int((valeur >> 16) & 0xFF));
    auto colorer = [&couleur](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, couleur);
        w->setPalette(p);
        // A child widget does not paint its own window colour unless this is on; the palette alone
        // would change nothing visible.
        w->setAutoFillBackground(true);
    };
    // Only a form left with the system's face colour takes the forced one.
    if (valeur != 0 && palette().color(QPalette::Window) == QApplication::palette().color(QPalette::Window))
        colorer(this);

    const auto objets = findChildren<QObject*>();
    for (QObject* o : objets) {
        if (valeur != 0) {
            if (auto* onglets = qobject_cast<QTabWidget*>(o)) {
                if (onglets->tabPosition() == QTabWidget::North && onglets->tabShape() == QTabWidget::Rounded)
                    onglets->setDocumentMode(true);   // flat tabs
            } else if (auto* navigateur = qobject_cast<TDBNavigator*>(o)) {
                navigateur->SetFlat(false);
            } else if (qobject_cast<QGroupBox*>(o)
                       || (o->isWidgetType() && o->metaObject() == &QFrame::staticMetaObject)) {
                // The comparison with QFrame's own meta-object accepts plain frames only.
                // qobject_cast would also accept its subclasses, such as labels and scrolling
                // views.
                colorer(static_cast<QWidget*>(o));
            }
        }
        // Names starting with "qt_" belong to the parts Qt creates inside its own widgets.
        if (!modeNoms || o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            menu->setTitle(QStringLiteral("%1 (%2)").arg(menu->title(), menu->objectName()));
        } else if (auto* action = qobject_cast<QAction*>(o)) {
            action->setText(QStringLiteral("%1 (%2)").arg(action->text(), action->objectName()));
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            // A hint is always shown here when it is set: every control shows its name.
            w->setToolTip(w->objectName());
        }
    }
}

void TFicheMacro::DoActivate()
{
    TKWEForm::DoActivate();
    if (!FGererMacros)
        return;
    // Errors cannot travel through the window system's event dispatch: they are shown here.
    try {
        // Tried at every activation; it returns at once unless the script's current line names
        // this form.
        ExecuterMacro();
    } catch (const std::exception& ex) {
        const QString message = QString::fromUtf8(ex.what());
        KWELog::Signaler(NomMethode() + QStringLiteral(" : ") + message);
        KweMessageDlg::Afficher(message, mtError, TMsgDlgButtons{mbOK});
    }
}

void TFicheMacro::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F10 && EstModeNomsMacro()) {
        key = 0;
        if (QClipboard* pp = QGuiApplication::clipboard())
            pp->setText(objectName());
        KweMessageDlg::Afficher(objectName(), mtInformation, TMsgDlgButtons{mbOK});
        return;
    }
    TKWEForm::DoKeyDown(key, shift);
}

void TFicheMacro::ExecuterMacro(int64_t HandlePymMacro)
{
    const QString nom = objectName();
    KWELog::Ecrire(NomMethode(), QStringLiteral("(%1) Entrée").arg(nom));
    // A form named FicheClient plays only when the current line is exactly "#FICHECLIENT".
    // FActivation stops a second start while the form is already playing, since the events handled
    // during the waits and the windows opened by commands can activate it again.
    if (FActivation || !LigneExiste() || LigneCourante() != QLatin1Char('#') + AnsiUpperCase(nom))
        return;
    KWELog::Ecrire(NomMethode(), QStringLiteral("(%1) Execution de macro").arg(nom));

    // Clears FActivation on every way out, exceptions included; otherwise the form could not play
    // again. The QPointer covers the case where a command has destroyed the form.
    struct Garde {
        QPointer<TFicheMacro> Fiche;
        ~Garde()
        {
            if (Fiche)
                Fiche->FActivation = false;
        }
    } garde{this};
    FActivation = true;
    {
        EtatMacro& e = EtatTest();
        Verrou v(e.Verrou);
        // Only the block at the head of the script starts a new report; the blocks of later forms
        // add to it.
        if (e.Courante == 0)
            e.CompteRendu.clear();
    }
    Avancer();
    // A leftover result would end the loop before its first line. From here on, a result set by a
    // command, such as a click on a closing button, is what ends the playback.
    SetModalResult(mrNone);

    const QString methodeLigne = QStringLiteral("TFicheMacro.ExecuterMacro (%1)").arg(nom);
    QPointer<TFicheMacro> moi(this);
    while (moi && LigneExiste() && ModalResult() == mrNone) {
        QString controle = LireFichierControle();
        if (controle == QLatin1String("PAUSE")) {
            // The file is read again every 500 ms, and only LECTURE ends the pause.
            while (controle != QLatin1String("LECTURE")) {
                Attendre(500);
                controle = LireFichierControle();
            }
        }
        if (controle == QLatin1String("STOP")) {
            // Removed so that the same STOP is not met again on the next turn. The line read just
            // below is then the script's last one, which gives a closing FINCR the chance to print
            // the report.
            QFile::remove(CheminFichierControleMacro());
            AjouterAuCompteRendu(QStringLiteral("Traitement stoppé par l'utilisateur"));
            AllerADerniereLigne();
        }

        const QString ligne = LigneCourante();
        // A LANCEPRG line is a command line: its secret switches never reach the trace.
        KWELog::Ecrire(methodeLigne, KWEParametre::MasquerSecrets(ligne));

        if (ligne.startsWith(QLatin1Char('#'))) {
            // Another form's block, whose form was not opened: skipped up to the FIN that closes
            // its first DEBUT.
            bool commence = false;
            int compte = 0;
            while (LigneExiste()) {
                const QString mot = PremierMot(LigneCourante());
                if (mot == QLatin1String("DEBUT")) {
                    // For DEBUT, DEBUT, FIN, FIN the count goes 1, 2, 1, 0 and the loop stops on
                    // the second FIN. The first DEBUT sets the count to 1 whatever it was, so a
                    // stray FIN before it does no harm to the balance.
                    compte = commence ? compte + 1 : 1;
                    commence = true;
                } else if (mot == QLatin1String("FIN")) {
                    --compte;
                }
                if (commence && compte == 0)
                    break;
                Avancer();
            }
            // Steps over the closing FIN, which the loop above leaves as the current line.
            Avancer();
            continue;
        }

        const QString originale = OriginaleCourante();
        // The position moves before the line is carried out: a command may open another form,
        // whose activation expects its own "#NAME" line to be current. That form plays its block
        // inside this call, and this loop resumes after it.
        Avancer();
        // The launching process is signalled as soon as the last line has been taken, before that
        // line is carried out.
        if (!LigneExiste() && HandlePymMacro != 0)
            TerminerProcessus(HandlePymMacro);

        QString reste;
        const QString mot = PremierMot(ligne, &reste);
        // FIN does not stop the loop, it only adds its text to the report. A block of another form
        // met afterwards is skipped above.
        if (mot == QLatin1String("DEBUT") || mot == QLatin1String("FIN") || mot == QLatin1String("MESSAGE")) {
            AjouterCompteRenduMacro(reste);
        } else if (mot == QLatin1String("FINCR")) {
            AjouterCompteRenduMacro(reste);
            ImprimerCompteRendu();
        } else if (mot == QLatin1String("TIMER")) {
            const int delai = StrToInt(reste);
            EtatMacro& e = EtatTest();
            Verrou v(e.Verrou);
            e.Delai = delai;
        } else if (mot == QLatin1String("SQL")) {
            QString requete;
            const QString base = PremierMot(reste, &requete);
            // Copied so that the query runs without the lock, which would otherwise hold up other
            // threads for its whole duration.
            TExecuterSQLMacro executer;
            {
                EtatMacro& e = EtatTest();
                Verrou v(e.Verrou);
                executer = e.ExecuterSQL;
            }
            if (executer) {
                executer(base, requete);
            } else {
                AjouterAuCompteRendu(QStringLiteral("Macro->SQL impossible, aucune base de données : ") + ligne);
                AllerADerniereLigne();
            }
        } else if (mot == QLatin1String("LANCEPRG")) {
            // The program and its parameters keep their own case: file names depend on it here.
            QString resteOriginal;
            PremierMot(originale, &resteOriginal);
            const QString programme = resteOriginal.section(QLatin1Char(';'), 0, 0).trimmed();
            // Everything after the first semicolon, later ones included: "/opt/Prog;-a;B" gives
            // "/opt/Prog" and "-a;B".
            const QString parametres = resteOriginal.section(QLatin1Char(';'), 1).trimmed();
            KWEExecuter::LancePrg(programme, parametres, false);
        } else if (mot == QLatin1String("EXECUTER")) {
            const QString classe = reste.section(QLatin1Char(';'), 0, 0).trimmed();
            const QString parametre = reste.section(QLatin1Char(';'), 1).trimmed();
            std::unique_ptr<TExecuter> commande = TExecuter::Creer(classe, parametre);
            // Creer gives no object for a class it does not know; the playback then reports it and
            // goes to the last line.
            if (commande) {
                commande->Executer();
            } else {
                AjouterAuCompteRendu(QStringLiteral("Macro->Commande \"%1\" non enregistrée !").arg(classe));
                AllerADerniereLigne();
            }
        } else if (mot == QLatin1String("IMPRIMANTE")) {
            // Answers a print dialog; nothing to do for the form itself.
        } else {
            QObject* composant = FindComponent(this, mot);
            if (!composant) {
                AjouterAuCompteRendu(QStringLiteral("Macro->Composant \"%1\" non trouvé !").arg(mot));
                AllerADerniereLigne();
                continue;
            }
            QString argument;
            const QString commande = PremierMot(reste, &argument);
            // A path keeps the case it was written in: component, command, then the value.
            if (commande == QLatin1String("SAISIR") && composant->property(KProprieteSaisieChemin).toBool()) {
                QString apresComposant;
                PremierMot(originale, &apresComposant);
                PremierMot(apresComposant, &argument);
            }
            if (!ExecuterCommande(composant, commande, argument)) {
                AjouterAuCompteRendu(QStringLiteral("Macro->Instruction \"%1\" non connue !").arg(commande));
                AllerADerniereLigne();
                continue;
            }
            // The command may have destroyed the form, after which none of its members may be
            // touched.
            if (!moi)
                return;
            if (isVisible())
                repaint();
            // Read after the command, so a TIMER line played by a form that the command opened
            // counts here too. The wait itself runs without the lock.
            int delai = 0;
            {
                EtatMacro& e = EtatTest();
                Verrou v(e.Verrou);
                delai = e.Delai;
            }
            Attendre(delai);
        }
    }
    if (!moi)
        return;
    FActivation = false;

    // The FIN or FINCR that ends the block once the form's playback has stopped.
    if (LigneExiste()) {
        // A command that set the modal result stops the loop with the block's end line still
        // current. It is consumed here so that the next form to be activated finds its own "#NAME"
        // line.
        QString reste;
        const QString mot = PremierMot(LigneCourante(), &reste);
        if (mot == QLatin1String("FIN") || mot == QLatin1String("FINCR")) {
            Avancer();
            AjouterCompteRenduMacro(reste);
            if (mot == QLatin1String("FINCR"))
                ImprimerCompteRendu();
        }
    }

    const int resultat = ModalResult();
    if (resultat == mrNone || !isVisible())
        return;
    // Closing is queued so that it happens once the current activation has been dealt with. The
    // form may be hidden or gone by then, so both are checked again. A modal form is given its
    // result once more, while a form shown normally is closed.
    if (IsModal()) {
        QMetaObject::invokeMethod(this, [moi, resultat] {
            if (moi && moi->isVisible())
                moi->SetModalResult(resultat);
        }, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(this, [moi] {
            if (moi && moi->isVisible())
                moi->close();
        }, Qt::QueuedConnection);
    }
}

bool TFicheMacro::ExecuterCommande(QObject* composant, const QString& commande, const QString& argument)
{
    // False is returned only for an unknown command word; a known one that has no effect on this
    // class of component still counts as done. TOUCHE on something that is not a widget, such as
    // an action, passes a null pointer, which EnvoyerTouche ignores.
    if (commande == QLatin1String("TOUCHE"))
        EnvoyerTouche(qobject_cast<QWidget*>(composant), argument);
    else if (commande == QLatin1String("SAISIR"))
        Saisir(composant, argument);
    else if (commande == QLatin1String("CLIQUER"))
        Cliquer(composant, argument);
    else if (commande == QLatin1String("FOCALISER"))
        Focaliser(composant);
    else if (commande == QLatin1String("INDEX"))
        Indexer(composant, StrToInt(argument));
    else
        return false;
    return true;
}
