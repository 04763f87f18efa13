// TMiseAJourBase brings one base (a Jet file, or a base on the MySQL server) from its stored
// version to the last version its script declares: it runs the script's sections from the one
// after the stored version to the end, under the waiting window and the lock files ".MAJ" and
// ".UTL" beside the base, then stores the script's last version in the base's version table.
//
// Lock protocol (flock, as the Jet stand-in's ".ldb"): the ".MAJ" file is taken exclusively when
// it is checked and held to the end of the run, so two processes never both run a script; a
// process that finds it held tells the user who runs the update and ends the application. A
// ".ldb" that another process holds postpones the update.
//
// Failures: a command the script does not know, a missing section, a failing data row, a
// connection failure or a step that needs what the program did not declare (a binding of the
// bases, the payroll services) stops the run; the base then keeps the version of the last section
// that completed, so the next open resumes at the failed section. A failing SQL= statement, DAO=
// work, an unknown step or a step's failure is logged (a line naming the section, then the
// failure's own text) and the run goes on; a summary line closes the run and LignesEnEchec gives
// the failed lines, each with its section number.
#pragma once
#include "common/U_MiseAJourBaseContrat.h"
#include "platform/win/VerrouFichier.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TAttente;
class TDAODatabase;
class TKWEDataBase;
class TVerrouFichier;

// The section of a base in the scripts: C_PLAQ for the C_PLAQ... bases but C_PLAQZX, D_PAIE for
// every base whose name begins with D_PAIE, else the base name; upper-cased.
QString NomSectionMAJ(const QString& Base);
// The script of a base: <base folder>/DB_<section>.ver, found whatever the case of its name.
QString FichierVersion(const QString& NomBase);
// The lock check of a base file: a free ".MAJ" beside it is removed and true returned; a held one
// shows who runs the update, asks the application to end (KWEProgramme::Arreter) and gives false.
bool ControlerMajEnCours(const QString& Fichier);

// How the update binds a logical database to a base file (the management layer's InitBDD without
// update, no password, with the firm and dossier codes), and a dossier base with its dossier
// checks (InitBDDDossier: false when refused). Declared at start-up; tests declare their own.
using TLiaisonBaseMAJ = std::function<void(TKWEDataBase* Base, const QString& Fichier, const QString& CodeCabinet,
                                           const QString& CodeDossier)>;
using TLiaisonBaseDossierMAJ = std::function<bool(const QString& CodeCabinet, const QString& CodeDossier,
                                                  TKWEDataBase* Base, const QString& Fichier)>;
void DefinirLiaisonsBasesMAJ(TLiaisonBaseMAJ Liaison, TLiaisonBaseDossierMAJ LiaisonDossier);
const TLiaisonBaseMAJ& LiaisonBaseMAJ();
const TLiaisonBaseDossierMAJ& LiaisonBaseDossierMAJ();

// Shows the users connected to a common base whose update is refused (the connection-details
// window in update mode by default); tests replace it. Empty restores the default.
using TAfficherConnexionsMAJ = std::function<void(const QString& NomBase)>;
void DefinirAfficherConnexionsMAJ(TAfficherConnexionsMAJ Afficher);

class TMiseAJourBase {
public:
    TMiseAJourBase();
    ~TMiseAJourBase();
    TMiseAJourBase(const TMiseAJourBase&) = delete;
    TMiseAJourBase& operator=(const TMiseAJourBase&) = delete;

    const QString& Base() const { return FBase; }
    void SetBase(const QString& Valeur);
    const QString& NomBase() const { return FNomBase; }
    const QString& ServeurSQLCommuns() const { return FServeurSQLCommuns; }
    void SetServeurSQLCommuns(const QString& Valeur) { FServeurSQLCommuns = Valeur; }
    const QString& ServeurSQLDossiers() const { return FServeurSQLDossiers; }
    void SetServeurSQLDossiers(const QString& Valeur) { FServeurSQLDossiers = Valeur; }
    const QString& Donnees() const { return FDonnees; }
    void SetDonnees(const QString& Valeur) { FDonnees = Valeur; }
    const QString& RepBase() const { return FRepBase; }
    void SetRepBase(const QString& Valeur) { FRepBase = Valeur; }
    const QString& Mdp() const { return FMdp; }
    void SetMdp(const QString& Valeur) { FMdp = Valeur; }
    int CurrVer() const { return FCurrVer; }
    void SetCurrVer(int Valeur) { FCurrVer = Valeur; }

    // Runs the update. Failures before the run raise (no version line, unreadable script); a
    // stopped run ends in the waiting window's silent abort after its message is shown.
    void Executer();
    // The lines logged as failed during the last run, each with its section number.
    const QStringList& LignesEnEchec() const { return FLignesEnEchec; }

    int DerniereVersion(const QString& FichierScript) const { return DerniereVersion(FichierScript, FNomBase); }
    static int DerniereVersion(const QString& FichierScript, const QString& PNomBase);
    static bool VerifierVersionBaseAJour(const QString& PNomBase);

    void ConnexionDB();
    void DeconnecterDB();
    // Loads (ModeCPY) or changes the values of (not ModeCPY) the rows of a data-file section, in one
    // transaction.
    void TraitementCmdCPY(const QString& Param, bool ModeCPY);

    // The full path of the base file: RepBase / Base ".MDB", found whatever its case.
    QString CheminBase() const;
    bool UtilisationBaseSQL() const { return FUtilisationBaseSQL; }
    TDAODatabase* DB() const { return FDB.get(); }
    TKWEDataBase* DataBaseMAJ_SQL() const { return FDataBaseMAJ_SQL.get(); }

private:
    class TRecepteur;
    friend class TRecepteur;

    bool ControlerEtPrendreVerrou();
    int VersionStockee();
    void TraiterScript();
    void ExecuterRequete(const QString& Requete);
    void EcrireVersion(int Version);
    void TraitementCmdSQL(const QString& Commande);
    void TraitementCmdDAO(const QString& Commande);
    void TraitementCmdFCT(const QString& Commande);
    void TraitementCmdExec(const QString& NomClasse);
    void TraduireTablesRenommees(const QString& Commande, const QString& Separateur, QString& Resultat);
    bool TableExiste(const QString& NomTable);
    void OuvrirDB(bool Exclusif);
    void SignalerEchec(const QString& Texte);

    QString FBase, FServeurSQLCommuns, FServeurSQLDossiers, FDonnees, FRepBase, FMdp;
    int FCurrVer = 0;
    QString FNomBase;
    QString Script;
    int DerVer = 0;
    int VerEnCoursLecture = 0;
    int FDerniereSectionTerminee = 0;
    std::unique_ptr<TAttente> Attente;
    std::unique_ptr<TDAODatabase> FDB;
    std::unique_ptr<TKWEDataBase> FDataBaseMAJ_SQL;
    bool FonctionAjoutee = false;
    bool FUtilisationBaseSQL = false;
    QStringList FLignesEnEchec;
    QStringList FLignesScript;
    QStringList FLignesDonnees;
    bool FDonneesLues = false;
    TVerrouFichier FVerrouMAJ;
};

// The script updater the binding of bases calls; DeclarerMiseAJourBaseSchema registers it, with
// InitBDD as the binding of the bases an update opens and InitBDDDossier as the binding of the
// dossier bases, where the program declared none.
class TMiseAJourBaseSchema : public IMiseAJourBase {
public:
    QString FichierVersion(const QString& NomBase) override;
    void Executer(const TDemandeMiseAJourBase& Demande) override;
};
void DeclarerMiseAJourBaseSchema();
