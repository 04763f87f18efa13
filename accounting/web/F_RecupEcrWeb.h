// TFormRecupEcrWeb: the review of what was entered on the web portal before it is written into the
// dossier. The user chooses the web entries taken (journals tab), and confirms with "&Intégrer";
// the window only reads the online copy and leaves its choices in lists that the integration
// reads. Entries with an open client task are hidden; unbalanced entries and entries with
// accounts of the wrong length cannot be chosen.
#pragma once
#include "accounting/web/U_RecupEcrWeb_Regles.h"
#include "forms/U_FicheBDD.h"
#include "platform/rtl/Currency.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAttente;
class TFormNoteEcr;
namespace carvel {
class TFormVisuPanierePDF;
}
namespace oxa {
class TCarvelOxa;
}

// Draws a grid's cells as usual, then a line of its colour along the top of each row that starts
// an entry (Trait answers for the row).
class TDelegueTraitEcriture : public QStyledItemDelegate {
public:
    TDelegueTraitEcriture(QObject* Parent, QColor Couleur, std::function<bool(int)> Trait)
        : QStyledItemDelegate(Parent), FCouleur(Couleur), FTrait(std::move(Trait))
    {
    }
    void paint(QPainter* Peintre, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    QColor FCouleur;
    std::function<bool(int)> FTrait;
};

class TFormRecupEcrWeb : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormRecupEcrWeb(QWidget* parent = nullptr);
    ~TFormRecupEcrWeb() override;
    static const QString KTableTemp;

    // Reloads everything from the online copy, shows the window modally; true when it closed
    // with "&Intégrer".
    bool AfficherFeuille();

    // ---- Choices read by the integration ----
    QList<int> FListeEcr;              // selected web entries
    QStringList FListeRef;             // comments of the account changes taken
    QList<int> FListeSupEcrCoche;      // local entries whose web deletion is accepted
    QList<int> FListeSupEcrNonCoche;   // local entries whose web deletion is refused
    QList<int> FListeSupCarvel;        // web entries taken without their basket document
    TRecupNorvik FRecupNorvik = risToutesLesEcritures;

    // ---- Working lists ----
    QList<int> ListeTache;             // web entries with an open task: hidden
    QList<int> ListeEcrDesequilibree;  // unbalanced web entries
    QList<int> FListeEcrTache;         // entries given a note in this window
    QStringList LstLongCpt;            // accounts of wrong length met by the last check
    // Up and down arrows move entry by entry in the lines grid (the dossier has no analytic
    // sections); read at each loading.
    bool DeplacerParEcriture = true;

    // The box "Récupérer les textes de relances"; writing it also shows or hides its panel.
    bool RecupTextRelance() const;
    void SetRecupTextRelance(bool Valeur);

    // The journals shown, in tab order, and the current one.
    QStringList Journaux() const;
    QString JournalCourant() const;
    void ChoisirJournal(int Index);
    // The current line's entry (0 when none).
    int EcrCodeCourant() const;

    // The journal buttons and the toggle of the current row's entry.
    void SelectionnerJournal();
    void DeselectionnerJournal();
    void DeselectionnerTout();
    void BasculerEcritureCourante(bool ParClavier);
    void TacheClient();
    // ---- Context menu of the lines grid ----
    // The menu as it stands for the current line (items enabled and shown by the line's state).
    QMenu* MenuLignes() const { return FMenuLignes; }
    void PreparerMenuLignes();
    void VisualiserDocumentCarvel();
    void SupprimerLienCarvel();
    void RetablirLienCarvel();
    void VisualiserNoteEcriture();
    void SupprimerTacheAssociee();
    QAction* ActionVisualiserCarvel = nullptr;
    QAction* ActionSupprimerLien = nullptr;
    QAction* ActionRetablirLien = nullptr;
    QAction* ActionVisualiserNote = nullptr;
    QAction* ActionSupprimerTache = nullptr;

    // The deposit-service connection lent to the integration: none in client web-access mode;
    // otherwise made on first use, connected and given the dossier's code ("Impossible de se
    // connecter a Carvel !" and none when the connection is refused). LibererCarvel drops it.
    oxa::TCarvelOxa* GetCarvel();
    void LibererCarvel();

    // "&Intégrer": the checks, the confirmation, the task of the unbalanced dossier.
    void Integrer();

    // ---- Account changes tab ----
    // Takes (true) or excludes every change after the question; false when the user said no.
    bool RecupererToutesOperations(bool Recuperer);
    // Takes or excludes one change (a child of the tree) without asking.
    void ChoisirOperation(QTreeWidgetItem* Operation, bool Recuperer);
    // The account panel beside the tree: the web values of the selected account change, each
    // on green when the local account exists with another value. The label of a column
    // ("CPT_CODE", "CPT_LIB", "CPT_REGROUP_EC", "TVA_CODE", "CPT_COMPTE_REF", "CPT_JNL_CENTR",
    // "CPT_LETTRABLE", "CPT_NIV_REL"), null for another name.
    QLabel* ValeurCompte(const QString& Champ) const;
    bool ValeurCompteModifiee(const QString& Champ) const;
    QWidget* PanelCompte = nullptr;

    // ---- Deletions tab ----
    // The local entries deleted on the web, in order, with the code that forbids their deletion.
    QList<int> EcrituresSupprimees() const;
    TErreurEcriture CodeSuppression(int EcrCode) const;
    int EcrCodeSupCourant() const;
    // Space (then the next entry) or double click on the current deleted entry.
    void BasculerSuppressionCourante(bool ParClavier);
    // The arrows: to the first line of the next (or previous) deleted entry.
    void DeplacerSuppression(bool Suivante);
    bool Superviseur = false;

    // ---- Bank tab ----
    // The statements sent back by the client ("CIRB"), with their note.
    QList<int> Releves() const;
    // Sets the account of a grid row (refused for a split line's source row, a statement's header
    // row or an account the account check refuses); true when taken.
    bool ModifierCompteBanque(int Rang, const QString& Compte);
    // Double click on "P": the row's basket document in the basket viewer, or its GED document.
    void OuvrirDocumentBanque(int Rang);
    // Whether a row of the bank grid can be edited.
    bool RangBanqueModifiable(int Rang) const;
    // "Retransmettre": the statements go back to the client; false when the user said no.
    bool Retransmettre();

    QTabWidget* PageControl = nullptr;
    QWidget* TabSheetJNL = nullptr;
    QWidget* TabSheetComptes = nullptr;
    QWidget* TabSheetSupEcr = nullptr;
    QWidget* TabSheetAutres = nullptr;
    QTreeWidget* TreeViewComptes = nullptr;
    QPushButton* BitBtnOperations = nullptr;
    QPushButton* BitBtnNote = nullptr;
    QTableWidget* DBGridSupEcr = nullptr;
    QWidget* TabSheetKweBanque = nullptr;
    QTableWidget* DBGridKweBanque = nullptr;
    QPushButton* BitBtnRetransmettre = nullptr;
    QTabBar* TabControlJNL = nullptr;
    QTableWidget* DBGridLignes = nullptr;
    QPlainTextEdit* MemoAutres = nullptr;
    // The current line's analytic lines, shown only when it has some.
    QWidget* PanelAnalytique = nullptr;
    QTableWidget* DBGridAnalytique = nullptr;
    QLabel* LabelJournalBloque = nullptr;
    QLabel* LabelDesequilibre = nullptr;
    QPushButton* BitBtnSelectJournal = nullptr;
    QPushButton* BitBtnDeselectJournal = nullptr;
    QPushButton* BitBtnDeselectTout = nullptr;
    QPushButton* BitBtnTache = nullptr;
    QPushButton* BitBtnIntegrer = nullptr;
    QPushButton* BitBtnFermer = nullptr;
    QWidget* PanelRelance = nullptr;
    QCheckBox* CheckBoxRelance = nullptr;

protected:
    void DoActivate() override;
    bool eventFilter(QObject* Objet, QEvent* Evenement) override;

private:
    struct TLigne {
        int EcrCode = 0;
        int LeCode = 0;
        QString Date, Piece, Compte, TvaCode, Libelle, Lettrage, EcrGed, Note;
        bool Ext = false;
        Currency Debit, Credit;
        bool PremiereLigne = false;
    };
    struct TJournal {
        QString Code;
        QString Type;
    };

    void Charger();
    void CreerOngletsOperations();
    void ChargerModificationsComptes();
    void AfficherCompte();
    struct TValeurCompte {
        QString Champ;
        QLabel* Titre = nullptr;
        QLabel* Valeur = nullptr;
        bool Modifiee = false;
    };
    std::vector<TValeurCompte> FValeursCompte;
    void ChargerSuppressions();
    void AfficherSuppressions();
    void MontrerOnglet(QWidget* Onglet, bool Visible);
    void CreerOngletBanque();
    void ChargerReleves();
    void AfficherBanque();
    void ChargerLignes();
    void AfficherBlocage(const QString& Journal);
    void Afficher();
    // The states a row is drawn from, gathered once per repaint of the grid.
    struct TEtatsLignes {
        QSet<int> Choisies, Desequilibrees, AvecTache, SansLien;
        int Courante = 0;
    };
    TEtatsLignes EtatsLignes() const;
    void AfficherLigne(int Rang, const TEtatsLignes& Etats);
    void AfficherLignes();
    void MAJBoutons();
    void AfficherAnalytique();
    int FLeCodeAnalytique = -1;   // the line whose analytic lines are shown
    // The accounts of the entry refused for their length (also kept in LstLongCpt).
    QStringList ComptesRefuses(int EcrCode);
    bool EstSelectionnable(int EcrCode);
    QList<int> EcrituresDuJournal() const;
    int PremiereLigneSuivante(int Rang) const;
    int PremiereLignePrecedente(int Rang) const;
    bool AucuneTacheOuverte(int EcrCode) const { return !ListeTache.contains(EcrCode); }

    struct TSuppression {
        int EcrCode = 0;
        TErreurEcriture Code = eeOk;
        int PremiereLigne = 0;   // row of its first line in the deletions grid
    };
    std::vector<TSuppression> FSuppressions;
    struct TReleve {
        int Code = 0;
        QString Note;
    };
    std::vector<TReleve> FReleves;
    // The SE_CODE of the "CIRB" rows the statements were read from: "Retransmettre" deletes
    // these only, so that a statement announced since stays for the next import.
    QList<int> FCodesCirb;
    struct TRangBanque {
        int TmpCode = 0;
        int LiCode = 0;
        bool Ventile = false;
        QString Compte;
        QString Ged;
        bool PremiereLigne = false;   // first row of a new line code
    };
    std::vector<TRangBanque> FRangsBanque;
    std::vector<TJournal> FJournaux;
    std::vector<TLigne> FLignes;
    QHash<int, QStringList> FComptesParEcriture;   // the accounts of each entry's lines
    QString FTypeCourant;
    int FLongueurCompte = 0;
    bool FChargement = false;
    // The waiting window of the loading ("Patientez").
    TAttente* FAttenteChargement = nullptr;
    TFormNoteEcr* FFormNoteEcr = nullptr;   // created once through the form registry
    carvel::TFormVisuPanierePDF* FFormVisuPaniere = nullptr;
    QMenu* FMenuLignes = nullptr;
    std::unique_ptr<oxa::TCarvelOxa> FCarvel;
    QMetaObject::Connection FConnexionFocus;
    // Where the last context menu opened.
    int XNote = 0, YNote = 0;
    const TLigne* LigneCourante() const;
    bool ClassementComplet();
    void CreerMenuLignes();
};
