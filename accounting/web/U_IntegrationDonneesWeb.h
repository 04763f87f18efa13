// The bank-statement lines the client categorised on the web taken back into the dossier's
// KWE_BANQUE_LIGNE rows (as reviewed in TMP_RECUP_KWE_BANQUE), a line on an account carrying a
// net-of-VAT amount split into its net and its VAT when the dossier uses the web bank product;
// then each statement's progress figure, and the statement's data deleted on the web copy.
#pragma once
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "accounting/web/U_RecupEcrWeb_Regles.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TAttente;
class TDataSet;
class TDoubleBarreProgression;
class TFormProgressionRecupEcrWeb;
class TFormIntErreurs;
class TGestionCompteurHTJet;
class TKWEDataBase;
class TKWEQuery;
class TTransaction;
namespace oxa {
class TCarvelOxa;
}

// One line being written.
struct TEnregKweBanqueLigne {
    int Lot = 0;
    int Ordre = 0;
    int KweCode = 0;
    QString Compte, Piece, Libelle, Note, Document;
    Currency Debit, DebitM, Credit, CreditM;
    TDateTime DateM = NullDate;
    QChar Nature = QLatin1Char('O');
};

// One row of TMP_RECUP_KWE_BANQUE: the line as reviewed, or one of its split lines.
struct TLigneRecupBanque {
    QString Piece, Compte, Libelle, Note, Document;
    Currency Debit, Credit;
    TDateTime Date = NullDate;
    bool Ventile = false;
};

class TRecuperationCptKWEBanque {
public:
    TRecuperationCptKWEBanque();
    ~TRecuperationCptKWEBanque();
    TRecuperationCptKWEBanque(const TRecuperationCptKWEBanque&) = delete;
    TRecuperationCptKWEBanque& operator=(const TRecuperationCptKWEBanque&) = delete;

    // Imports the statements announced by the web's "CIRB" rows; always true. A failure while the
    // statements are processed leaves the dossier's lines and the web copy as they were and
    // comes out as the progress window's Exception.
    bool Executer();

    TDoubleBarreProgression* DoubleBarreRecup() const { return FDoubleBarreRecup.get(); }
    // The report: empty unless lines could not be split.
    TFormIntErreurs* FormErreurKweBanque() const { return FFormErreurKweBanque.get(); }
    const QList<int>& ListeReleve() const { return FListeReleve; }
    int NbErreurs() const { return FNbErreurs; }

    // Whether the reviewed rows of one line are split automatically (web bank product only).
    static bool VentilationTVAAutomatique(const std::vector<TLigneRecupBanque>& Lignes);

private:
    struct TRequeteLocale {
        QString Sql;
        TRemplirInstruction Remplir;
    };

    void TraiterReleves();
    void TraiterReleve(int KweCode);
    // Ligne leaves with the order of the last line written, so that the next split line follows it.
    void VentilerTVA(int LiCode, TEnregKweBanqueLigne& Ligne, bool Modifier);
    void AjouterLigneReleve(const TEnregKweBanqueLigne& Ligne);
    void ModifierLigneReleve(int LiCode, TEnregKweBanqueLigne Ligne);
    static QString CodeTVACompte(const QString& Compte);
    static int OrdreMaxLigne(int KweCode, int Lot);
    static void MettreAJourAvancement(int KweCode);
    void AjouterMessage(const QString& Texte, bool Erreur);
    static QString NoteTacheReleve(int KweCode);

    std::unique_ptr<TDoubleBarreProgression> FDoubleBarreRecup;
    QList<int> FListeReleve;
    std::unique_ptr<TFormIntErreurs> FFormErreurKweBanque;
    std::vector<TRequeteLocale> FListeRequetes;
    std::unique_ptr<TTransaction> FTransactionSynchro;
    int FNbErreurs = 0;
};

// ---- Lettering and bank reconciliation done on the web ----
// Each step moves its bar of the integration's progress window; a web value reaches only a local
// line (found by the web LE_CODE_MDB, or the shared HLE_CODE of the archives) that has none, and a
// closed web statement is created only when the dossier has none on that account and day.

// Web lettering codes into local lines not lettered.
void SynchroniserLettrageWeb(TFormProgressionRecupEcrWeb& Progression);
// Reconciliation dates of current lines, of archived lines when the dossier has a previous
// fiscal year, then the closed statements.
void SynchroniserRapprochements(TFormProgressionRecupEcrWeb& Progression);
void SynchroniserRapprochement(TFormProgressionRecupEcrWeb& Progression, bool Histo);
void SynchroniserRelevesBancaires(TFormProgressionRecupEcrWeb& Progression, bool AvecHisto);

// ---- The web entries copied into the dossier ----
// The entries selected in the review window become entries of the dossier column by column (the
// local base gives the codes, written back into the web copy's "_MDB" columns); a basket document
// is filed in the GED on the way. Each web entry is one transaction of the dossier base on every
// engine: its rows, and in the same transaction the marks it owes the web copy (the local table
// INTEGRATION_WEB: web key -> local key of the entry, its lines and due dates, and the basket
// document still to file). After the commit the document is filed (its link recorded in a second
// local transaction), then the marks are written in one transaction of the online copy and the
// owed rows deleted. A run first sends what an interrupted run owed, and never copies a web entry
// that still owes its marks: an entry copied once is never copied twice, and no document is filed
// for an entry the dossier does not hold. A failure before the marks left (or a refused document)
// removes the entry again in one transaction, so that the web entry stays waiting. Journals,
// accounts and analytic sections made for an entry stay. Every web value reaches the statements
// bound.
class TIntegrationEcrituresWeb {
public:
    // Depot: the deposit-service connection of the review window, used outside client web-access
    // mode (none: every transfer is refused). Progression may be null.
    TIntegrationEcrituresWeb(QList<int> ListeEcr, QList<int> ListeSupCarvel, TFormProgressionRecupEcrWeb* Progression,
                             oxa::TCarvelOxa* Depot);
    ~TIntegrationEcrituresWeb();
    TIntegrationEcrituresWeb(const TIntegrationEcrituresWeb&) = delete;
    TIntegrationEcrituresWeb& operator=(const TIntegrationEcrituresWeb&) = delete;

    // Copies the waiting selected entries, then the net-account table when the dossier manages
    // several; the error list is shown modally at the end when it holds a line.
    void IntegrerEcritures();
    TFormIntErreurs* FormErreurs() const { return FFormErreurs.get(); }
    // The local entry code of each web entry copied by the last run.
    const QMap<int, int>& EcrituresCopiees() const { return FEcrituresCopiees; }

    // The web table AUTRE_COMPTE_HT replaced by the dossier's.
    static void CopierAutresComptesHT();
    // Called at each named step of an entry's copy ("ecriture", "ligne", "avant_validation",
    // "validee", "document", "lien", "marquee", "soldee"): the kill tests stop the process there.
    static std::function<void(const char*)>& SurEtapeCopie();
    // The label of a web analytic section: its own when the web copy has it, else "Section créée
    // automatiquement".
    static QString LibelleSectionWeb(const QString& N1, const QString& N2, const QString& N3);

private:
    struct TColonneLocale {
        QString Nom;
        int Type = 0;   // TFieldType
    };
    struct TAnalytiqueWeb {
        int LeCodeWeb = 0;
        QString N1, N2, N3;
        Currency DebOrg, CreOrg, DebPiv, CrePiv;
    };
    struct TEnregistrementLocal {
        QString Table, Champ;
        int Code = 0;
    };

    // A mark owed to the web copy: the web row of Table (key Champ) takes the local key.
    struct TMarqueDue {
        QString Table, Champ;
        int CleWeb = 0, CleLocale = 0;
    };

    void CopierEcritures();
    void CopierEcriture(TDataSet& Ecriture, int NoeudDefaut);
    int CopierEnregistrement(TDataSet& Requete, const QString& Table, const QString& ChampCle, const QString& Ged,
                             bool AvecGed, int ValeurLien, const QString& ChampLien);
    void CopierEnregistrementReference(const QString& ChampCle, const QString& Valeur, const QString& Table);
    void CopierLignes(TDataSet& Lignes, int EcrCodeLocal, bool JournalParPiece, bool JournalAchatVente);
    void CopierEcheances(int LeCodeWeb, int LeCodeLocal);
    void AnnulerRevisionCompte(const QString& CptCode, TDateTime DateLigne);
    // Reads the entry's web analytic lines and makes their sections exist locally.
    void CreerSectionsAnalytique(int EcrCodeWeb);
    void CopierAnalytique();
    const std::vector<TColonneLocale>& ColonnesLocales(const QString& Table);
    // The statement of that text on that base, made on first use and kept for the run.
    TKWEQuery& InstructionPreparee(TKWEDataBase& Base, const QString& Sql);
    // The entry's local rows and what it owes removed in one transaction of the dossier.
    void SupprimerEnregistrementsLocaux(int EcrCodeWeb);
    // The local table of the marks owed, made when the dossier lacks it.
    static void CreerTableMarquesDues();
    // The marks owed by one web entry written on the web copy in one transaction, then deleted
    // locally. Raises when the online copy refuses them (they stay owed).
    void EnvoyerMarques(int EcrCodeWeb);
    // What interrupted runs owed, sent first (a basket document not filed yet is filed, from the
    // entry as the dossier holds it); the web entries still owing are returned.
    QSet<int> EnvoyerMarquesDues(int NoeudDefaut);
    // The basket document filed in the GED under the journal's node (else NoeudDefaut); its GED
    // number. EGestion when the transfer is refused.
    void ReprendreDocument(int EcrCodeWeb, int EcrCodeLocal, int Paniere, int NoeudDefaut, QString& Journal);
    int ClasserDocument(int64_t Paniere, const QString& Journal, TDateTime DateDoc, const QString& Piece, const QString& Compte,
                        const QString& LibelleCompte, Currency MontantTTC, const QString& Monnaie, int NoeudDefaut);
    void AjouterErreur(int EcrCodeWeb, const QString& Journal, const QString& Message);

    QList<int> FListeEcr, FListeSupCarvel;
    TFormProgressionRecupEcrWeb* FProgression = nullptr;
    oxa::TCarvelOxa* FDepot = nullptr;
    std::unique_ptr<TFormIntErreurs> FFormErreurs;
    QSet<QString> FListeJournaux, FListeComptes;
    int FMois = 0, FAnnee = 0;
    // The marks owed by the entry being copied, recorded with its local rows.
    std::vector<TMarqueDue> FMarquesDues;
    std::unique_ptr<TGestionCompteurHTJet> FCompteur;
    std::map<QString, std::vector<TColonneLocale>> FColonnes;
    // Web LE_CODE -> local LE_CODE of the entry being copied.
    QMap<int, int> FLignesCopiees;
    QMap<int, int> FEcrituresCopiees;
    bool FMultiHT = false, FEcheances = false, FAnalytique = false;
    // The analytic lines of the entry being copied, and the sections made sure of in this run.
    std::vector<TAnalytiqueWeb> FAnalytiquesWeb;
    QMap<QString, QString> FLibellesSections;
    // The local rows of the entry being copied, removed again when it fails after its commit.
    std::vector<TEnregistrementLocal> FEnregistrementsLocaux;
    // The per-entry reads of the web copy (lines, due dates, analytic lines), made once a run.
    std::unique_ptr<TKWEQuery> FLignesWeb, FEcheancesWeb, FAnalytiquesWebLues;
    // The keyed inserts into the dossier and the updates of the web copy, made once a run.
    std::map<std::pair<TKWEDataBase*, QString>, std::unique_ptr<TKWEQuery>> FInstructionsPreparees;
};

// ---- The driver ----
// TIntegrationDonneesWeb brings what was entered on the web copy back into the open dossier: the
// task synchronisation, the "CSAI" replay, the question, the review window, the steps under the
// progress window, the bank-line import, the balance rebuild, the web/local control and the
// synchronisation of the third parties. One object per integration. The journal rows it runs are
// checked first (U_ControleSynchroEnreg); a refused row is listed and kept on the web copy, and
// only the rows read at the start of a step are deleted.
class TIntegrationDonneesWeb {
public:
    TIntegrationDonneesWeb();
    ~TIntegrationDonneesWeb();
    TIntegrationDonneesWeb(const TIntegrationDonneesWeb&) = delete;
    TIntegrationDonneesWeb& operator=(const TIntegrationDonneesWeb&) = delete;

    // True when the review window was confirmed or there was nothing to integrate; false when the
    // dossier is not published, the question was declined or the review window closed.
    bool Executer();

    bool FForcerIntegration = false;
    TRecupNorvik RecupNorvik = risToutesLesEcritures;
    TAttente* AttenteRecupererTiersDossierMySQL() const { return FAttenteTiers.get(); }
    TAttente* AttenteRecupererTachesDossierMySQL() const { return FAttenteTaches.get(); }
    // The journal rows not run by this integration, with their reasons (shown at its end).
    const QStringList& OperationsRefusees() const { return FRefus; }
    // The last third-party report: added and modified counts.
    int TiersAjoutes() const { return FTiersAjoutes; }
    int TiersModifies() const { return FTiersModifies; }

    // Web entries never taken that carry no open task.
    static bool EcrituresWebAIntegrer();
    // Whether a web reminder letter differs from the local one of the same code.
    static bool TextesRelancesModifies();
    // The web reminder texts written into the local letters.
    static void RecupererTextesRelances();
    // The journal rows but "CIRB" in code order: account changes taken in ListeRef, local entries
    // deleted on the web, the other statements; then the rows dealt with are deleted.
    void AppliquerOperationsJournal(const QStringList& ListeRef, const QList<int>& SupEcrCoche,
                                    const QList<int>& SupEcrNonCoche);

private:
    void IntegrerDonnees(TFormProgressionRecupEcrWeb& Progression);
    void ImporterReleves();
    void SynchroniserTaches();
    void SynchroniserTiers();
    void AfficherRefus();

    std::unique_ptr<TAttente> FAttenteTiers;
    std::unique_ptr<TAttente> FAttenteTaches;
    QStringList FRefus;
    int FTiersAjoutes = 0, FTiersModifies = 0;
};
