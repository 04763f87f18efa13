// What the update steps (script command EXE=) stand on: TExecuterDB, the base of the steps that
// work on the connection the update engine already holds, with its schema operations (Jet mode
// only), its statement operations (both modes), the backup-compact-run-restore wrapper; the firm
// and dossier codes of a base's path; and the opening of the base a step updates under its own
// logical database "DB_MAJ_<name>".
#pragma once
#include "core/U_EGestion.h"
#include "core/U_Executer.h"

#include <QString>
#include <functional>
#include <memory>

class TDAODatabase;
class TKWEDataBase;

// Raised by the operations of TExecuterDB.
class EExecuterDB : public EGestion {
public:
    using EGestion::EGestion;
    QString ClassName() const override { return QStringLiteral("EExecuterDB"); }
};
// Raised by the step that checks the security column; it stops the update.
class EErreurMajSecuCol10 : public EGestion {
public:
    using EGestion::EGestion;
    QString ClassName() const override { return QStringLiteral("EErreurMajSecuCol10"); }
};
// Raised when the update needs what the program did not declare at start-up (the binding of the
// bases, the dossier binding, the payroll services): the run stops at the section that needs it,
// which runs again at the next open, instead of being logged and passed over for good.
class EDeclarationMAJManquante : public EGestion {
public:
    using EGestion::EGestion;
    QString ClassName() const override { return QStringLiteral("EDeclarationMAJManquante"); }
};

class TExecuterDB : public TExecuter {
public:
    TExecuterDB();
    ~TExecuterDB() override;

    // The engine's open DAO database (Jet mode), handed to the step for its run; null when closed.
    TDAODatabase* DB() const { return FDB.get(); }
    void SetDB(std::unique_ptr<TDAODatabase> Valeur);
    std::unique_ptr<TDAODatabase> RendreDB();
    const QString& DBMdp() const { return FDBMdp; }
    void SetDBMdp(const QString& Valeur) { FDBMdp = Valeur; }
    const QString& Donnees() const { return FDonnees; }
    void SetDonnees(const QString& Valeur) { FDonnees = Valeur; }
    // The engine's logical database in SQL mode (not owned), else null.
    TKWEDataBase* DataBaseMAJ_SQL() const { return FDataBaseMAJ_SQL; }
    void SetDataBaseMAJ_SQL(TKWEDataBase* Valeur) { FDataBaseMAJ_SQL = Valeur; }

    int IndiceTable(const QString& NomTable) const;
    bool TableExiste(const QString& NomTable) const;
    int IndiceChamp(const QString& NomTable, const QString& NomChamp) const;
    int IndiceIndex(const QString& NomTable, const QString& NomIndex) const;
    int IndiceRelation(const QString& NomRelation) const;

    // Schema operations: nothing in SQL mode nor when a named table is missing. Each is atomic:
    // a refusal leaves the table, its rows, indexes and relations as they were.
    void AjouterChamp(const QString& NomTable, const QString& NomChamp, int Taille, const QString& ValeurDefaut,
                      bool AutoriserLongueurNulle, bool Requis);
    void RenommerChamp(const QString& NomTable, const QString& AncienNom, const QString& NouveauNom);
    void AjouterIndex(const QString& NomTable, const QString& NomIndex, const QString& Champs, bool Primaire);
    void SupprimerIndex(const QString& NomTable, const QString& NomIndex);
    void AjouterRelation(const QString& NomRelation, const QString& NomTable, const QString& NomTableEtrangere,
                         const QString& NomChamp, const QString& NomChampEtranger);
    void SupprimerRelations(const QString& NomTable, const QString& NomTableEtrangere);

    // Statement operations (both modes). Valeur is SQL text: a literal or another column.
    void RemplacerValeursNulles(const QString& NomTable, const QString& Valeur, const QString& NomChamp);
    void ReinitialiserControleSecu();

    // Files (Jet mode), copied through the saving routine (never through a link, the target
    // untouched when the copy fails). Restaurer answers false when the copy back fails (logged).
    bool CompacterBase();
    bool Sauvegarder(const QString& Fichier);
    bool Restaurer(const QString& Fichier);
    bool SupprimerSauvegarde(const QString& Fichier);
    // Backup (a fresh one: an earlier ".savscript" is kept under a dated name), compaction, the
    // action, removal of the backup; on failure the backup is copied back over the base and
    // EExecuterDB raised; a restore that fails is logged and said in that message. The database
    // is closed at the end.
    void SauvegarderExecuter(const std::function<void()>& Action);

    static constexpr const char* PasDeValeurParDefaut = "PAS_DE_VALEUR_PAR_DEFAUT";

protected:
    void ExecuterRequete(const QString& Requete);

private:
    std::unique_ptr<TDAODatabase> FDB;
    QString FDBMdp;
    QString FDonnees;
    TKWEDataBase* FDataBaseMAJ_SQL = nullptr;
};

// Raise EDeclarationMAJManquante for the binding of the bases ("Liaison des bases non déclarée
// pour la mise à jour !") or the dossier binding ("Liaison des bases de dossier non déclarée pour
// la mise à jour !").
[[noreturn]] void LeverLiaisonMAJManquante();
[[noreturn]] void LeverLiaisonDossierMAJManquante();

// The firm and dossier codes of the base named by Fichier: the folder that holds it, split at its
// first blank, else after its first character. "\" and "/" both separate.
void ExtraireCabinetDossier(const QString& Fichier, QString& CodeCabinet, QString& CodeDossier);

// How a step reaches the base it updates.
enum class TLiaisonEtapeMAJ {
    Dossier,        // a dossier base, with the dossier checks (firm and dossier from its path)
    DossierSimple,  // a payroll dossier base, without the dossier checks
    Commune         // a common base: Fichier is the path of its file in the common folder
};
// The common skeleton of a step: creates the logical database "DB_MAJ_" + NomLogique, binds it to
// Fichier as Liaison says, runs Travail with it and frees it whatever happens. EGestion "Erreur de
// connexion à la base %s !" when the dossier binding is refused; EDeclarationMAJManquante when the
// binding needed was never declared.
void ExecuterEtapeSurBase(const QString& NomLogique, const QString& Fichier, TLiaisonEtapeMAJ Liaison,
                          const std::function<void(TKWEDataBase& Base)>& Travail);
