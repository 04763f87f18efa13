// TFormSaisieAna, the modal "Saisie analytique" window: one entry line of the builder that opened
// it is split over analytic sections by amount, percentage or quantity, filled from a distribution
// key or from an origin line's split, and handed back to the builder on closing (which, for the
// builder writing straight to the dossier base, rewrites the line's ANALYTIQUE rows and their
// online copy). Created once through the form factory and reused for every line. Main thread.
#pragma once
#include "accounting/routines/U_SynchronisationSaisieAna.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "forms/U_FicheBDD.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <set>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataSource;
class TEditCompte;
class TEditListe;
class TEditMonnaie;
class TKWETable;

// The prompt of the percentage question of a distribution-key line.
QString LibelleDemandeRepartition(const QString& N1, const QString& N2, const QString& N3);

class TFormSaisieAna : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormSaisieAna(QWidget* parent = nullptr);
    ~TFormSaisieAna() override;

    // ---- Set by the opener before each show ----
    int OrigineAnaLECode = -1;
    int IndexLgnGE = 0;
    void SetSynchronisationAFaire(bool Value) { FSynchronisationAFaire = Value; }
    // The builder of the line; not owned, it must outlive the show.
    void SetGenererEcritureAna(IGenererEcriture* Value) { FGenererEcritureAna = Value; }
    IGenererEcriture* GenererEcritureAna() const { return FGenererEcritureAna; }

    // Prepares the window for the line (entry check, line and split loaded, automatic splits)
    // and shows it modally. EGestion when the stored entry cannot be found.
    int ShowModal() override;

    // Fills the drop-down list of level field EditListe for level N (1 to 3).
    void ChargerListe(TEditListe* EditListe, int N);

    // ---- Read by the window's users and tests ----
    Currency Solde() const { return FSolde; }
    Currency SoldeQuantite() const { return SoldeQte; }
    Currency SoldeQuantite2() const { return SoldeQte2; }
    bool ModifEnCours() const { return FModifEnCours; }
    int NbLignesAna() const { return int(FLignesAna.size()); }

    // ---- Controls (component names as object names) ----
    QLineEdit* EditJour = nullptr;
    QLineEdit* EditPiece = nullptr;
    TEditCompte* EditCompte = nullptr;
    QLineEdit* EditLibelle = nullptr;
    TEditMonnaie* EditDebit = nullptr;
    TEditMonnaie* EditCredit = nullptr;
    TEditMonnaie* EditQuantiteLigne = nullptr;
    QLabel* LabelUnite1 = nullptr;
    TEditMonnaie* EditQuantiteLigne2 = nullptr;
    QLabel* LabelUnite2 = nullptr;
    QLabel* LabelNiveau[3] = {};
    TEditListe* EditListeN1 = nullptr;
    TEditListe* EditListeN2 = nullptr;
    TEditListe* EditListeN3 = nullptr;
    QLineEdit* EditLibSection = nullptr;
    TEditMonnaie* EditPourcentage = nullptr;
    TEditMonnaie* EditQte1 = nullptr;
    TEditMonnaie* EditQte2 = nullptr;
    TEditMonnaie* EditMontant = nullptr;
    TEditMonnaie* EditMontantEuros = nullptr;
    QLabel* LabelMontantEuros = nullptr;
    QLabel* LabelQte1 = nullptr;
    QLabel* LabelQte2 = nullptr;
    QTableWidget* GrilleAna = nullptr;
    QLabel* LabelSolde = nullptr;
    QLabel* LabelTitreSolde = nullptr;
    QPushButton* BitBtnValider = nullptr;
    QPushButton* BitBtnRechSection = nullptr;
    QPushButton* BitBtnCleRepart = nullptr;
    QAction* ActionModifier = nullptr;
    QAction* ActionSupprimer = nullptr;

protected:
    bool DoCloseQuery() override;
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // One row of the split (the window's memory table), in creation (ID) order.
    struct TLigneSaisieAna {
        int ID = 0;
        QString ANA_N1, ANA_N2, ANA_N3;
        Currency ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV, ANA_QTE, ANA_QTE2;
        QString SEC_LIB;
    };

    void ConstruireFenetre();
    // Runs a handler of the user's action; an error is shown and the window stays as it is.
    template <class F> void Proteger(F Action);

    // Showing and loading.
    void Preparer();
    void ChargerLigneAna();
    void PreparerNouvelleLigne(bool AvecFocus);
    void SetModifEnCours(bool Value);
    void AfficherSolde();
    void RemplirGrille();

    // Entering a row.
    Currency MontantLigne() const;
    Currency PourcentageMontant() const;
    void CalculerMontant(bool DepuisPourcentage);
    Currency QuantiteProportionnelle() const;
    Currency Quantite2Proportionnelle() const;
    bool QuantitesAffichees() const { return FQuantitesAffichees; }
    void EntreeMontant();
    void ValiderMontant();
    void MontantChange();
    bool SectionInexistante(int Niveau, const QString& Code);
    void EnregistrerLigneAna(const QString& N1, const QString& N2, const QString& N3, Currency Montant, Currency Qte,
                             Currency Qte2);
    TLigneSaisieAna* LigneAna(int ID);
    QString LibelleSection(const QString& N1, const QString& N2, const QString& N3) const;
    void AllerSuivant(QWidget* Depuis);
    void ModifierLigne();
    void SupprimerLigne();
    void MajActionsGrille();
    TEditListe* EditListe(int Niveau) const;
    QString TexteNiveau(int Niveau) const;

    // Automatic splits.
    void AppliquerCleRepartition();
    void RecopierAnalytiqueOrigine();
    void RepartirQuantites();
    void ChoisirCleRepartition();
    // "Rech. section...": the picker of the dossier's mode, preset with the level texts; the chosen
    // chain fills the level fields and the focus goes to the amount.
    void RechercherSection();

    // Closing.
    void TransmettreAnalytique();
    void ReecrireAnalytiqueDossier(const TLigneEcriture& Ligne);
    // The line's rows replaced on the online copy of a published dossier, under a wait window.
    void MajAnalytiqueCopieEnLigne();
    // After a failed rewrite: the rows the builder stored when they were handed to it are
    // deleted again (a failure is logged), the online copy takes the dossier's rows again.
    void RetirerRangeesTransmises(const TLigneEcriture& Ligne);

    IGenererEcriture* FGenererEcritureAna = nullptr;
    TLigneEcriture FLigne;
    Currency FSolde, SoldeQte, SoldeQte2, MtDepart, QteDepart, QteDepart2;
    int NumLgnCourant = -1;
    int LECodeEnCours = 0;
    QChar EcrMon;
    TDateTime DateEcr = 0;
    QString LeDebCre;
    QString ChaineRev;
    double FLeTaux = 0;
    bool FModifEnCours = false;
    bool AuMoinsUneModif = false;
    bool FSynchronisationAFaire = true;
    bool FQuantitesAffichees = false;
    bool FAutreMonnaie = false;
    bool FHierarchique = true;
    int FNbNiveaux = 0;
    std::set<QString> ListeSectionADereviser;
    std::set<QString> ListeSectionADereviserLocal;
    std::vector<TLigneSaisieAna> FLignesAna;
    int FProchainID = 1;
    bool FTransmissionListe = false;
    std::unique_ptr<TKWETable> TableCLE_REPARTITION;
    std::unique_ptr<TDataSource> DataSourceCLE_REPARTITION;
};

// The window of the process, created on first use by the form factory.
extern TFormSaisieAna* FormSaisieAna;

// Registers the window as the entry builders' analytic split window (the hook of
// accounting/donnees/U_RaccordsCompta.h; called by the accounting start-up); TerminerSaisieAna
// removes it.
void InitialiserSaisieAna();
void TerminerSaisieAna();
