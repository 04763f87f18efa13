// The account-number edits. TEditRacine types account roots and numbers under the dossier's
// numbering rules (allowed first characters and roots, length limits, the leading "0"/"9"
// shortcut of the firm's CAB_CPT09, the "*" and "+" markers of a search by label); TEditCompte adds
// the drop-down list of matching accounts (at most 50, reloaded 175 ms after the last key), the
// completion of the typed number, the trailing zeros, the checks on leaving the edit and the full
// check of an account before an entry uses it. The dossier's account length and the zero padding
// of a code are account rules (U_ReglesCompte.h), the dossier's review date a routine of the
// data layer (U_NumerotationComptes.h): both included here for the edits' users. Typed codes and
// labels reach the list query as bound parameters. Main thread only.
#pragma once
#include "accounting/donnees/U_NumerotationComptes.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

class QTimer;
class TKWETable;

// ---- Unit routines ----
// The account window opened by VerificationCompte on a missing account just added to Table,
// centred on Form, on its first tab: true when the account was saved, its number in Numero. The
// account form registers it at start-up (an empty function removes it; the previous one is
// returned); without one a missing account cannot be created through the window.
using TLanceurFicheCompte = std::function<bool(TKWETable& Table, QWidget* Form, QString& Numero)>;
TLanceurFicheCompte DefinirLanceurFicheCompte(TLanceurFicheCompte Lanceur);

enum TCategorieCompte : uint8_t { ccGeneraux = 1, ccClients = 2, ccFournisseurs = 4 };
// A set of TCategorieCompte (bits).
using TCategorieComptes = uint8_t;
constexpr TCategorieComptes KToutesCategories = ccGeneraux | ccClients | ccFournisseurs;

class TEditRacine : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditRacine(QWidget* parent = nullptr);
    ~TEditRacine() override;

    bool Gestion09() const { return FGestion09; }
    void SetGestion09(bool Value) { FGestion09 = Value; }
    int Taille() const { return FTaille; }
    const QStringList& ListeRacines() const { return FListeRacines; }
    void SetListeRacines(const QStringList& Value);
    // The allowed first characters, derived from the roots and categories.
    const QStringList& ListePremierChar() const { return FListePremierChar; }
    TCategorieComptes CategorieComptes() const { return FCategorieComptes; }
    void SetCategorieComptes(TCategorieComptes Value);
    bool RechercheParLib() const { return FRechercheParLib; }
    virtual void SetRechercheParLib(bool Value) { FRechercheParLib = Value; }
    int LongueurCompte() const { return FLongueurCompte; }
    virtual void SetLongueurCompte(int Value);
    // "C", "F" or "G" for the text.
    QChar Categorie() const;
    // The first character of the firm's CAB_CPT09, read at creation (null when empty).
    QChar ValCpt0() const { return FValCpt0; }

    // The leading "0"/"9" conversion of a typed character, by CAB_CPT09.
    void RemplacerCpt09(QString& S) const;
    // 1 when the text starts with "*", else the position (from 1) of the first "+", 0 when none.
    int PosiCarIntitule() const;
    // Runs the exit processing (as leaving the edit); false when the text was refused.
    bool Valider();

    // Events, as the platform's edit has them: OnKeyPress before the control's rules (a null
    // character is consumed), OnEnter when it takes the focus, OnExit when the focus leaves it
    // with an accepted text (never for an empty one).
    std::function<void(QChar& Key)> OnKeyPress;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    // The typing rules of one character; true when the key is consumed (Key possibly changed).
    virtual bool TraiterCaractere(QChar& Key);
    // The "+"/"*" markers; true when applied (the key is then consumed).
    bool AppliquerMarqueurs(QChar Key);
    // The keystroke filter: whether Key may be typed at the caret.
    bool CaractereAutorise(QChar Key) const;
    // The leaving processing: false when a forbidden character kept the focus.
    virtual bool TraiterSortie();
    // Types Key at the caret as a plain edit would.
    void Taper(QChar Key);
    void RecalculerPremierChar();

    int FTaille = 12;
    bool FSortieEnCours = false;

private:
    bool RacineAutorise(const QString& Texte, QChar Key) const;

    bool FGestion09 = true;
    QChar FValCpt0;
    QStringList FListeRacines;
    QStringList FListePremierChar;
    TCategorieComptes FCategorieComptes = KToutesCategories;
    bool FRechercheParLib = false;
    int FLongueurCompte = 0;
};

class TEditCompte : public TEditRacine {
    Q_OBJECT
public:
    explicit TEditCompte(QWidget* parent = nullptr);
    ~TEditCompte() override;

    bool RechercheInc() const { return FRechercheInc; }
    void SetRechercheInc(bool Value);
    void SetRechercheParLib(bool Value) override;
    bool AffListeDeroulante() const { return FAffListeDeroulante; }
    void SetAffListeDeroulante(bool Value);
    bool AffCptInterdit() const { return FAffCptInterdit; }
    void SetAffCptInterdit(bool Value);
    bool CptExistant() const { return FCptExistant; }
    void SetCptExistant(bool Value);
    bool ValideParToucheEntree() const { return FValideParToucheEntree; }
    const QString& WhereQueryCompte() const { return FWhereQueryCompte; }
    void SetWhereQueryCompte(const QString& Value) { FWhereQueryCompte = Value; }
    TFilterRecordEvent OnFilterRecordQueryCompte;
    void SetLongueurCompte(int Value) override;
    bool Zeros() const { return FZeros; }
    bool TableCompteVide() const { return FTableCompteVide; }

    // The drop-down list (created on first need; null before).
    QTreeWidget* ColumnListBox() const { return FColumnListBox; }
    QTimer* TimerRecherche() const { return FTimerRecherche; }

    void DemarrerTimer(const QString& Racine, int SS, bool CompleterCompte);
    // Loads the list for a root; the first account found (empty when none).
    QString ChargerListe(const QString& Racine);
    bool NumeroCorrect() const;
    void AjouterZerosTerminaux();
    // Takes the selected row of a visible list into the text.
    void Valider();
    bool RechAutoCpt() const;
    // The right to create an account of the text's kind (warning and false without it).
    bool VerificationSecurite();
    // The full check of the text before an entry uses it (see the unit's comment).
    bool VerificationCompte(TKWETable* Table, const QString& CodeJournal, bool RendreFocus, bool CreerCompte,
                            QWidget* Form, TDateTime DateSaisie);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool TraiterCaractere(QChar& Key) override;
    bool TraiterSortie() override;

private:
    void TimerRechercheTimer();
    void CompleterTexte(int P);
    QTreeWidget* Liste();
    void PlacerListe();
    void AfficherLigne(int Ligne);
    void CacherListe();
    bool ListeVisible() const;
    int NbLignes() const;
    int LigneSelectionnee() const;
    void SelectionnerLigne(int Ligne);

    QPointer<QTreeWidget> FColumnListBox;
    QTimer* FTimerRecherche = nullptr;
    bool FRechercheInc = true;
    bool FCptExistant = false;
    bool FZeros = false;
    bool FTableCompteVide = false;
    bool FAffListeDeroulante = false;
    bool FValideParToucheEntree = false;
    bool FAffCptInterdit = true;
    QString FTimerRacine;
    int FTimerSS = 0;
    bool FTimerCC = false;
    QString FWhereQueryCompte;
    QString FRacinePrecedente;
    bool FRacinePrecedenteValide = false;
};
