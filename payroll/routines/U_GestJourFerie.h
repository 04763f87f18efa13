// The public holidays of payroll, held at three levels, each in a JOUR_FERIE table of its own
// base: the maker's standard list (DB_C_PAIEZX), the firm's personal list (DB_C_PAIE) and the
// dossier's list (DB_D_PAIE). A lower level overrides a higher one for the same date; a holiday is
// dated for one year or repeated every year (JF_ANNEE 0).
//
// TGestJourFerie merges the opened levels into one memory table, says whether a day is a holiday
// and under which label, shows one level as a view for an editing window and writes additions,
// changes and deletions to that level's table at once. At its creation it supplies the standard
// list with the Easter-based holidays of the years around the current one and purges the
// standard list's dated rows of five years ago and before; both are safe between workstations
// that open the same reference base at once (a row another one added counts as added, a row
// another one purged counts as purged). The payroll data module creates one when the commons
// open and loads or unloads the dossier's list with the dossier. Main thread only.
#pragma once
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/db/DB.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldDefs.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TKWEMemTable;
class TKWETable;

enum TSourceJF : int { sjfStandard, sjfPerso, sjfDossier };
enum TVueJF : int { vjfAucune, vjfStandard, vjfPerso, vjfDossier };

// A level: its logical base, its table and the code its rows carry in the merged table.
struct TElementSourceJF {
    QString Base;
    QString Table;
    QString Code;
};

// One holiday as the validation event receives it.
struct TInfosJourFerie {
    TDateTime DateJour = 0;
    QString Libelle;
    bool Actif = false;
    bool Repete = false;
    TSourceJF Source = sjfStandard;
};

using TEvtValidationJourFerie = std::function<void(const TInfosJourFerie& JourFerie)>;
using TEvtSuppressionJourFerie = std::function<void(int Annee, int Mois, int Jour)>;

class TGestJourFerie : public IGestJourFerie {
public:
    // A field of the merged table (string, integer and boolean only).
    struct TChamp {
        QString Nom;
        TFieldType TypeDonnee;
        bool Requis;
        int Taille;
    };
    struct TIndex {
        QString Nom;
        QString Champs;
        TIndexOptions Options;
    };

    // Opens the standard and personal levels and merges them; then the supply of the movable
    // feasts and the purge. AnneeCreation is the current year (0: the year of today).
    // EGestJourFerie "Impossible d'ouvrir la table des jours fériés %s:%s" for a level's table
    // that does not open.
    explicit TGestJourFerie(int AnneeCreation = 0);
    ~TGestJourFerie() override;
    TGestJourFerie(const TGestJourFerie&) = delete;
    TGestJourFerie& operator=(const TGestJourFerie&) = delete;

    static const std::array<TElementSourceJF, 3>& Sources();
    static const std::array<TChamp, 6>& ChampsTableMemoire();
    static const TIndex& IndexTableMemoire();

    // ---- Lists ----
    // Opens the dossier level and merges it again (nothing when it is loaded).
    void ChargerListeDossier() override;
    // Frees the dossier level and merges the others again (nothing when it is not loaded).
    void DechargerListeDossier() override;
    bool ListeDossierChargee() const { return FTable[sjfDossier] != nullptr; }
    // Empties the merged table and loads every opened level again.
    void RafraichirListe();
    // Attaches a data source to the merged table (the previous one is detached; null detaches).
    void AttacherDataSource(TDataSource* DataSource);
    // The merged table, for the editing window's grid.
    TDataSet* Table() const;

    // ---- View and current holiday ----
    TVueJF Vue() const { return FVue; }
    void SetVue(TVueJF Valeur);
    TDateTime DateJour() const;
    QString DateJourTexte() const;
    QString Libelle() const;
    bool Actif() const;
    bool Repete() const;
    TInfosJourFerie JourFerie() const;
    // The view (the whole list without view) has a row.
    bool PossedeDesEnregs() const;
    int AnneeEnCours() const { return FAnnee; }
    void SetAnneeEnCours(int Valeur) { FAnnee = Valeur; }
    TDataSetNotifyEvent ApresDefilementListe() const;
    void SetApresDefilementListe(TDataSetNotifyEvent Valeur);
    TEvtValidationJourFerie ApresValidation;
    TEvtSuppressionJourFerie ApresSuppression;

    // ---- Questions and changes ----
    // Whether the day is a holiday: the dossier's, the firm's then the maker's row of that date
    // (dated first, then repeated) decides, with its label; with Alsace-Moselle, Good Friday and
    // 26 December always are. EGestJourFerie when the dossier's list is not loaded.
    bool EstFerie(TDateTime DateJour, QString& Libelle, bool EstAlsaceMoselle);
    bool EstFerie(TDateTime DateJour, bool EstAlsaceMoselle);
    // Adds or changes a holiday of the level viewed (a date already there is changed only when the
    // user confirms: false otherwise). The change is checked against the level's base first: a
    // row it would collide with (a repeated holiday over a dated one of that day, or the other
    // way) or a row another workstation deleted refuses it with EGestJourFerie and nothing
    // changed; it is then written in one transaction. After a refusal or a failed write the
    // lists are as the base is.
    bool ValiderJour(TDateTime DateJour, const QString& Libelle, bool Repete, bool Actif);
    // Deletes the current holiday of the view when the user confirms; false when none is selected.
    // EGestJourFerie "Jour férié à supprimer introuvable en base !" when another workstation
    // deleted it meanwhile (the lists then follow the base).
    bool SupprimerJour();

    static TDateTime ObtenirDatePaques(int Annee);
    static TDateTime ObtenirDateLundiPaques(int Annee);
    static TDateTime ObtenirDateJeudiAscension(int Annee);
    static TDateTime ObtenirDateLundiPentecote(int Annee);
    static TDateTime ObtenirDateVendrediSaint(int Annee);

private:
    struct TLigneTrouvee {
        bool Trouvee = false;
        QString Libelle;
        bool Actif = false;
    };
    void OuvrirTable(TSourceJF Source);
    void ChargerNiveaux();
    void ChargerNiveau(TSourceJF Source);
    TLigneTrouvee Chercher(int Annee, int Mois, int Jour);
    QString CodeVue() const;
    TSourceJF SourceVue() const;
    void VerifierVue(const QString& Message) const;
    // Writes a holiday of the level in one transaction: the row of AnneeAncienne (-1: none) takes
    // the key of Annee (0: repeated).
    void EcrireTableStockee(TSourceJF Source, int AnneeAncienne, int Annee, int Mois, int Jour, const QString& Libelle, bool Actif);
    // Whether the level's base holds the row, read from the base itself; its label when asked.
    bool LigneStockeeExiste(TSourceJF Source, int Annee, int Mois, int Jour, QString* Libelle = nullptr) const;
    // After a refused or failed change: the level's table and the merged list read again from the
    // base, the view back on the date's row when there is one.
    void Resynchroniser(TSourceJF Source, int Annee, int Mois, int Jour);
    void AjouterJoursFeriesNationaux();
    void PurgerJoursFeries();

    TVueJF FVue = vjfAucune;
    TDataSource* FDataSource = nullptr;
    int FAnnee = 0;
    std::unique_ptr<TKWEMemTable> FMemTable;
    std::array<std::unique_ptr<TKWETable>, 3> FTable;
    // While the supply and the purge run: rows other workstations changed meanwhile are taken as
    // they stand.
    bool FEntretien = false;
};
