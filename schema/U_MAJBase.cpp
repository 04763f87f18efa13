/*
 * Brings a database from its stored version to the last section of its ".ver" script. Executer
 * takes the ".MAJ" lock, compares the versions, then runs the wait window, whose callback
 * TraiterScript walks the script while TRecepteur hands each command to its handler.
 * FUtilisationBaseSQL decides throughout between the Jet file (FDB) and the server connection
 * (FDataBaseMAJ_SQL). A failure passed to SignalerEchec is noted and the script goes on; one that
 * escapes a handler stops the run, and the last completed section is recorded so that the next run
 * resumes after it.
 */
#include "schema/U_MAJBase.h"
#include "schema/commun/U_MAJEtapesCommun.h"
#include "schema/compta/U_MAJEtapesCompta.h"
#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"
#include "schema/paie/U_MAJEtapesPaie.h"

#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "core/U_KWESysteme.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "environments/U_DroitsFonction.h"
#include "forms/F_AProposDetailsConnexions.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>

// ---- Unit routines ----

QString NomSectionMAJ(const QString& Base)
{
    // Numbered or suffixed bases share one script section: "c_plaq01" gives "C_PLAQ" and
    // "D_PAIE02" gives "D_PAIE". "C_PLAQZX" is excepted and keeps its own section, as does a name
    // outside both families.
    const QString b = Base.toUpper();
    if (b != QLatin1String("C_PLAQZX") && b.left(6) == QLatin1String("C_PLAQ"))
        return QStringLiteral("C_PLAQ");
    if (b.left(6) == QLatin1String("D_PAIE"))
        return QStringLiteral("D_PAIE");
    return b;
}

QString FichierVersion(const QString& NomBase)
{
    // Trailing separators are cut so that exactly one stands before the file name: with the folder
    // "X:/BASES/", the base "D_PAIE02" gives "X:/BASES/DB_D_PAIE.ver".
    QString rep = RepertoireBase();
    while (rep.endsWith(QLatin1Char('\\')) || rep.endsWith(QLatin1Char('/')))
        rep.chop(1);
    return TrouverFichierSansCasse(rep + QStringLiteral("/DB_") + NomSectionMAJ(NomBase) + QStringLiteral(".ver"));
}

static QString CheminAvecExtensionMAJBase(const QString& Fichier, const QString& Extension)
{
    // Backslashes are converted first because Qt takes them as separators on Windows only. Just
    // the last extension is replaced: "X/A.B.MDB" with ".MAJ" gives "X/A.B.MAJ".
    const QFileInfo info(QString(Fichier).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return info.dir().filePath(info.completeBaseName() + Extension);
}

// The user written in the ".UTL" file (its first line); the writer may be a moment late. A link
// at its name is not followed.
static QString LireUtilisateurMAJBase(const QString& Fichier)
{
    // Twenty tries 50 ms apart, so the wait is about one second plus the reads. An unreadable file
    // and a blank first line are both retried; after that the name comes back empty.
    for (int essai = 0; essai < 20; ++essai) {
        QByteArray octets;
        int erreur = 0;
        if (TFichierSur::Lire(Fichier, octets, erreur)) {
            // Without a line feed the whole content is the name. Trimming also removes the
            // carriage return that Executer writes before the line feed.
            const qsizetype fin = octets.indexOf('\n');
            const QString ligne = AnsiToString(fin < 0 ? octets : octets.left(fin)).trimmed();
            if (!ligne.isEmpty())
                return ligne;
        }
        QThread::msleep(50);
    }
    return QString();
}

static void SignalerMajEnCoursMAJBase(const QString& FichierMAJ)
{
    // Both callers return false after this call, so the update does not start even if control
    // comes back from the stop request.
    const QString utilisateur = LireUtilisateurMAJBase(CheminAvecExtensionMAJBase(FichierMAJ, QStringLiteral(".UTL")));
    KweMessageDlg::Afficher(QStringLiteral("Une procédure de mise à jour des bases de données est effectuée par l'utilisateur \"") +
                                utilisateur +
                                QStringLiteral("\". Veuillez patienter quelques minutes avant de retourner dans le programme."),
                            mtInformation, TMsgDlgButtons{mbOK});
    KWEProgramme::Arreter(0);
}

bool ControlerMajEnCours(const QString& Fichier)
{
    const QString maj = CheminAvecExtensionMAJBase(TrouverFichierSansCasse(Fichier), QStringLiteral(".MAJ"));
    // A ".MAJ" left behind by a run that ended abruptly is held by nobody: it is removed here and
    // does not block the program.
    if (TVerrouFichier::SupprimerSiLibre(maj))
        return true;
    SignalerMajEnCoursMAJBase(maj);
    return false;
}

// ---- Declared bindings and windows ----

static TLiaisonBaseMAJ& LiaisonMAJBase()
{
    // Built at first use, so another unit may declare its bindings during static initialisation
    // whatever the order of the units.
    static TLiaisonBaseMAJ liaison;
    return liaison;
}
static TLiaisonBaseDossierMAJ& LiaisonDossierMAJBase()
{
    static TLiaisonBaseDossierMAJ liaison;
    return liaison;
}
void DefinirLiaisonsBasesMAJ(TLiaisonBaseMAJ Liaison, TLiaisonBaseDossierMAJ LiaisonDossier)
{
    // Replaces both bindings at once. An empty one counts as undeclared:
    // DeclarerMiseAJourBaseSchema fills it if called later, and ConnexionDB refuses to open a
    // server base without the first.
    LiaisonMAJBase() = std::move(Liaison);
    LiaisonDossierMAJBase() = std::move(LiaisonDossier);
}
const TLiaisonBaseMAJ& LiaisonBaseMAJ() { return LiaisonMAJBase(); }
const TLiaisonBaseDossierMAJ& LiaisonBaseDossierMAJ() { return LiaisonDossierMAJBase(); }

static TAfficherConnexionsMAJ& AfficherConnexionsMAJBase()
{
    static TAfficherConnexionsMAJ afficher;
    return afficher;
}
void DefinirAfficherConnexionsMAJ(TAfficherConnexionsMAJ Afficher) { AfficherConnexionsMAJBase() = std::move(Afficher); }

static void AfficherConnexionsMAJBaseParDefaut(const QString& NomBase)
{
    // Used by Executer when a "C_" base is still open elsewhere and the program has declared no
    // window of its own.
    TFormAProposDetailsConnexions fiche;
    fiche.SetModeMajBase(true);
    fiche.SetNomBase(NomBase);
    fiche.ShowModal();
}

// ---- The renamed tables ----

struct TTableRenommee {
    const char* NomBase;
    const char* AncienNomTable;
    const char* NouveauNomTable;
};
// Old scripts still use the former names, and TraduireTablesRenommees replaces them once the new
// table exists. The base name must match in full, except D_PAIE, which also covers every base
// whose name starts with it.
static constexpr TTableRenommee TablesRenommeesMAJBase[] = {
    {"D_COMPTA", "PARAMETRE", "PARAMETRE_COMPTA"},
    {"D_PAIE", "PARAMETRE", "PARAMETRE_PAIE"},
};

// ---- The engine ----

class TMiseAJourBase::TRecepteur : public IRecepteurScriptMAJ {
public:
    explicit TRecepteur(TMiseAJourBase& Moteur) : FMoteur(Moteur) {}
    void SurSection(int Version) override
    {
        // Reaching a section proves that the one before it is finished. If section 14 fails after
        // 13 has run, 13 is what TraiterScript records.
        FMoteur.FDerniereSectionTerminee = Version - 1;
        FMoteur.VerEnCoursLecture = Version;
    }
    void SurCommande(const QString& Commande, const QString& Argument) override
    {
        // MAJ= and CHG= share one handler and differ only by its mode flag. A command matching
        // none of these names is ignored here.
        if (Commande == QLatin1String("MAJ="))
            FMoteur.TraitementCmdCPY(Argument, true);
        else if (Commande == QLatin1String("SQL="))
            FMoteur.TraitementCmdSQL(Argument);
        else if (Commande == QLatin1String("DAO="))
            FMoteur.TraitementCmdDAO(Argument);
        else if (Commande == QLatin1String("FCT="))
            FMoteur.TraitementCmdFCT(Argument);
        else if (Commande == QLatin1String("EXE="))
            FMoteur.TraitementCmdExec(Argument);
        else if (Commande == QLatin1String("CHG="))
            FMoteur.TraitementCmdCPY(Argument, false);
    }

private:
    TMiseAJourBase& FMoteur;
};

TMiseAJourBase::TMiseAJourBase() : Attente(std::make_unique<TAttente>())
{
    // The window drives the work: Executer runs the window, which calls back into TraiterScript.
    // The callback holds this object's address, so the engine must not be moved or copied.
    Attente->SurTraitement = [this](QObject*) { TraiterScript(); };
}

TMiseAJourBase::~TMiseAJourBase()
{
    // The window goes before the connections because its callback uses them.
    Attente.reset();
    DeconnecterDB();
}

void TMiseAJourBase::SetBase(const QString& Valeur)
{
    // FBase names the actual file and FNomBase the script section: for "d_paie02" they are
    // "D_PAIE02" and "D_PAIE".
    FBase = Valeur.toUpper();
    FNomBase = NomSectionMAJ(FBase);
}

QString TMiseAJourBase::CheminBase() const
{
    QString rep = FRepBase;
    while (rep.endsWith(QLatin1Char('\\')) || rep.endsWith(QLatin1Char('/')))
        rep.chop(1);
    return TrouverFichierSansCasse(rep + QLatin1Char('/') + FBase + QStringLiteral(".MDB"));
}

int TMiseAJourBase::DerniereVersion(const QString& FichierScript, const QString& PNomBase)
{
    return DerniereVersionScript(LireLignesAnsi(FichierScript), PNomBase);
}

bool TMiseAJourBase::VerifierVersionBaseAJour(const QString& PNomBase)
{
    // The "DB_" prefix is removed to find the script and its section, while VersionBDD receives
    // the name as given. The versions must be equal: a base newer than its script also gives
    // false.
    QString n = PNomBase;
    if (n.startsWith(QLatin1String("DB_"), Qt::CaseInsensitive))
        n = n.mid(3);
    return DerniereVersion(FichierVersion(n), NomSectionMAJ(n)) == VersionBDD(PNomBase);
}

void TMiseAJourBase::SignalerEchec(const QString& Texte)
{
    // Nothing is raised, so the calling handler goes on to the next script line. The list supplies
    // the count of failed lines in the closing log message.
    FLignesEnEchec << Format(QStringLiteral("[section %d] %s"), {VerEnCoursLecture, Texte});
    // The section in a line of its own: the failure's text is logged as it stands.
    KWELog::Signaler(Format(QStringLiteral("Mise à jour (%s), section %d :"), {FBase.toLower(), VerEnCoursLecture}));
    KWELog::Signaler(Texte);
}

bool TMiseAJourBase::ControlerEtPrendreVerrou()
{
    const QString maj = CheminAvecExtensionMAJBase(CheminBase(), QStringLiteral(".MAJ"));
    if (FVerrouMAJ.Prendre(maj, true))
        return true;
    // A lock that was refused although the file exists belongs to another process. A missing file
    // means that it could not be created.
    if (!QFileInfo::exists(maj)) {
        // Not held by anyone: the file cannot be made there. A server base may have no local
        // folder; a base file's folder must take its lock.
        if (!FUtilisationBaseSQL)
            throw EInOutError(Format(QStringLiteral("Impossible de créer le fichier \"%s\"."), {maj}));
        KWELog::Signaler(Format(QStringLiteral("Mise à jour (%s) sans fichier de verrou : \"%s\" ne peut être créé."),
                                {FBase.toLower(), maj}));
        return true;
    }
    // False makes Executer return before its cleanup object exists, so the other user's ".UTL"
    // file is left in place.
    SignalerMajEnCoursMAJBase(maj);
    return false;
}

int TMiseAJourBase::VersionStockee()
{
    try {
        // MAX over an empty table still returns one row holding null, hence the version 0. The
        // connection is closed on both ways out because ConnexionDB opens its own later.
        OuvrirDB(false);
        TDAORecordset r = FDB->OpenRecordset(QStringLiteral("SELECT MAX(VER_NUM) AS V FROM VERSION"));
        const QVariant v = r.Eof() ? QVariant() : r.Value(QStringLiteral("V"));
        FDB.reset();
        return v.isNull() ? 0 : v.toInt();
    } catch (const Exception& e) {
        FDB.reset();
        KWELog::Signaler(e.Message());
        // With an unreadable version the one given by the caller stands, and the update goes on
        // from there.
        return FCurrVer;
    }
}

void TMiseAJourBase::Executer()
{
    FLignesEnEchec.clear();
    // Bases starting with D follow the dossier server, all others the common one. An empty server
    // name means that the base is a Jet file.
    FUtilisationBaseSQL = FBase.startsWith(QLatin1Char('D')) ? !FServeurSQLDossiers.isEmpty() : !FServeurSQLCommuns.isEmpty();
    if (FUtilisationBaseSQL) {
        // Only empty addresses of the shared settings are filled, so a configured server is not
        // replaced. TraitementCmdFCT later reads AdrSrvDonnees to choose how it opens the common
        // base.
        TParametrageCommun& p = ParametrageCommun();
        if (p.AdrSrvDonnees.isEmpty())
            p.AdrSrvDonnees = FServeurSQLCommuns;
        if (p.AdrSrvDossiers.isEmpty())
            p.AdrSrvDossiers = FServeurSQLDossiers;
    }
    Script = FichierVersion(FBase);
    // The check and the taking of the lock are one step: the ".MAJ" stays held to the end.
    if (!ControlerEtPrendreVerrou())
        return;
    // Runs on every way out, exceptions included. The ".UTL" is deleted while the lock is still
    // held; in the opposite order it could delete the file of the next holder. Utl stays empty
    // until the update really starts, so an early return deletes nothing.
    struct TLiberation {
        TVerrouFichier& Verrou;
        QString Utl;
        ~TLiberation()
        {
            if (!Utl.isEmpty())
                QFile::remove(Utl);
            Verrou.Liberer();
        }
    } liberation{FVerrouMAJ, QString()};

    FLignesScript = LireLignesAnsi(Script);
    // Forces the data file to be read again in this run, at its first MAJ= or CHG= command.
    FDonneesLues = false;
    DerVer = DerniereVersionScript(FLignesScript, FNomBase);
    if (FCurrVer >= DerVer)
        return;
    if (!FUtilisationBaseSQL) {
        // Jet keeps this file beside a base that is open. If it cannot be removed, someone is
        // still connected and the update is put off: a dossier base logs it, a common base shows
        // the connections, and any other name returns silently.
        const QString ldb = TVerrouFichier::FichierVerrou(CheminBase());
        if (!TVerrouFichier::SupprimerSiLibre(ldb)) {
            if (FBase.startsWith(QLatin1String("D_")))
                KWELog::Signaler(Format(QStringLiteral("Mise à jour de la base (%s) impossible, présence du fichier (%s)..."),
                                        {FBase.toLower(), ldb.toLower()}));
            else if (FBase.startsWith(QLatin1String("C_"))) {
                if (AfficherConnexionsMAJBase())
                    AfficherConnexionsMAJBase()(FBase);
                else
                    AfficherConnexionsMAJBaseParDefaut(FBase);
            }
            return;
        }
        // The version may have moved since the caller read it (another process has just updated).
        const int stockee = VersionStockee();
        if (stockee >= DerVer)
            return;
        // Starting from the higher version avoids replaying sections: with 10 from the caller, 12
        // in the base and 15 in the script, the run begins at 13.
        if (stockee > FCurrVer)
            FCurrVer = stockee;
    }
    // Set before the file is written, so that a partly written one is removed as well.
    liberation.Utl = CheminAvecExtensionMAJBase(CheminBase(), QStringLiteral(".UTL"));
    {
        // The computer name stands in when no collaborator is signed in, so that a waiting user
        // still learns where the update runs.
        QString utilisateur = CodeCollaborateurEnCours();
        if (utilisateur.isEmpty())
            utilisateur = KWESysteme::ObtenirNomOrdinateur();
        // Only tells who holds the lock (the ".MAJ" is the lock): a failure is logged, the
        // update goes on; a link at the name is never written through.
        int erreur = 0;
        if (!TFichierSur::Enregistrer(liberation.Utl, StringToAnsi(utilisateur) + "\r\n", erreur))
            KWELog::Signaler(Format(QStringLiteral("Mise à jour (%s) : le fichier \"%s\" n'a pas pu être écrit. %s"),
                                    {FBase.toLower(), liberation.Utl, TFichierSur::Cause(erreur)}));
    }
    Attente->SetTexte(Format(QStringLiteral("Mise à jour (%s)..."), {FBase.toLower()}));
    Attente->Executer();
}

void TMiseAJourBase::OuvrirDB(bool Exclusif)
{
    // The old connection is closed first. Assigning directly would open the new one while the old
    // still held the file, and an exclusive opening would then meet this object's own connection.
    FDB.reset();
    FDB = TDAODBEngine::OpenDatabase(CheminBase(), Exclusif, false,
                                     FMdp.isEmpty() ? QString() : QStringLiteral("MS ACCESS;PWD=") + FMdp);
}

void TMiseAJourBase::ConnexionDB()
{
    FDB.reset();
    if (!FUtilisationBaseSQL) {
        OuvrirDB(false);
        return;
    }
    FDataBaseMAJ_SQL.reset();
    auto base = std::make_unique<TKWEDataBase>();
    base->SetName(QStringLiteral("DB_MAJ_BASE_SQL"));
    QString cabinet = CodeCabinetEnCours().trimmed();
    QString dossier = CodeDossierEnCours().trimmed();
    // Without a current dossier, its code comes from the path of the base. The cabinet found there
    // serves only when no current cabinet is known.
    if (dossier.isEmpty()) {
        QString cab, dos;
        ExtraireCabinetDossier(CheminBase(), cab, dos);
        if (cabinet.isEmpty())
            cabinet = cab;
        dossier = dos;
    }
    if (!LiaisonBaseMAJ())
        LeverLiaisonMAJManquante();
    LiaisonBaseMAJ()(base.get(), CheminBase(), cabinet, dossier);
    // A binding may leave the base configured but closed, or open it itself; both are accepted.
    if (!base->Connected())
        base->Open();
    // Kept only once open, so a failure above leaves the member null, which TableExiste and
    // EcrireVersion test for.
    FDataBaseMAJ_SQL = std::move(base);
}

void TMiseAJourBase::DeconnecterDB()
{
    FDB.reset();
    FDataBaseMAJ_SQL.reset();
}

void TMiseAJourBase::ExecuterRequete(const QString& Requete)
{
    // The connection of the chosen kind must already be open; it is not checked here.
    if (FUtilisationBaseSQL)
        FDataBaseMAJ_SQL->Moteur()->EnvoyerRequete(Requete);
    else
        FDB->Execute(Requete);
}

void TMiseAJourBase::EcrireVersion(int Version)
{
    if (FUtilisationBaseSQL) {
        // The failure path of TraiterScript may arrive here without a connection, for instance
        // after a reconnection that failed.
        if (!FDataBaseMAJ_SQL)
            ConnexionDB();
        const QString table = KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(FBase);
        // The old row is deleted and the new one inserted in one transaction. If the deletion
        // could stand alone, an interruption would leave no version, and an empty table reads as
        // version 0.
        TTransactionBase transaction(*FDataBaseMAJ_SQL, TTransactionBase::TEnvoi::Groupe);
        ExecuterRequete(Format(QStringLiteral("DELETE * FROM %s"), {table}));
        ExecuterRequete(Format(QStringLiteral("INSERT INTO %s (VER_NUM) VALUES (%d)"), {table, Version}));
        transaction.Valider();
        return;
    }
    // A step run by TraitementCmdExec takes FDB with it, and its failure can leave it null, so the
    // base is reopened to record the version.
    if (!FDB)
        OuvrirDB(false);
    TTransactionBase transaction(FDB->Base());
    FDB->Execute(QStringLiteral("DELETE * FROM VERSION"));
    FDB->Execute(Format(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (%d)"), {Version}));
    transaction.Valider();
}

void TMiseAJourBase::TraiterScript()
{
    const qsizetype debut = DebutSectionScript(FLignesScript, FCurrVer + 1, FNomBase);
    // Starts at the current version, so a failure in the first section records nothing.
    FDerniereSectionTerminee = FCurrVer;
    VerEnCoursLecture = FCurrVer + 1;
    try {
        ConnexionDB();
        TRecepteur recepteur(*this);
        ParcourirScript(FLignesScript, debut, recepteur);
        // Every section has now been walked, including those with noted failures, so those lines
        // are not tried again by a later update.
        EcrireVersion(DerVer);
    } catch (const Exception& e) {
        // The completed sections are kept: the next open resumes at the failed one.
        if (FDerniereSectionTerminee > FCurrVer) {
            // A second failure while recording is only logged, so the exception raised again below
            // remains the one that stopped the update.
            try {
                EcrireVersion(FDerniereSectionTerminee);
            } catch (const Exception& ev) {
                KWELog::Signaler(ev.Message());
            }
        }
        KWELog::Signaler(Format(QStringLiteral("Mise à jour (%s) arrêtée à la section %d : %s ; %d ligne(s) en erreur."),
                                {FBase.toLower(), VerEnCoursLecture, e.Message(), int(FLignesEnEchec.size())}));
        FDB.reset();
        throw;
    }
    KWELog::Signaler(Format(QStringLiteral("Mise à jour (%s) de la version %d à la version %d : %d ligne(s) en erreur."),
                            {FBase.toLower(), FCurrVer, DerVer, int(FLignesEnEchec.size())}));
    FDB.reset();
}

// Whether a line of the data file, trimmed and upper-cased, is the header "@" + Table.
static bool LignesContiennentSectionMAJBase(const QStringList& Lignes, const QString& Table)
{
    // Only the line is converted to upper case, so Table has to be written in upper case in the
    // script.
    const QString entete = QLatin1Char('@') + Table;
    for (const QString& l : Lignes)
        if (l.trimmed().toUpper() == entete)
            return true;
    return false;
}

void TMiseAJourBase::TraitementCmdCPY(const QString& Param, bool ModeCPY)
{
    // Kept to restore the window's message after the rows, on success and on failure alike.
    const QString texte = Attente->Texte();
    // Read at the first data command and kept for the later ones of the same run.
    if (!FDonneesLues) {
        FLignesDonnees = LireLignesAnsi(FDonnees);
        FDonneesLues = true;
    }
    // The section is looked for before anything starts.
    if (!LignesContiennentSectionMAJBase(FLignesDonnees, Param))
        throw EGestion(Format(QStringLiteral("Section \"%s\" non trouvée !"), {Param}));
    if (!FUtilisationBaseSQL && !FDB)
        OuvrirDB(false);
    // One transaction: on the server the statements of the block are sent in batches inside it.
    std::optional<TTransactionBase> transaction;
    // The optional lets either kind of transaction be built here and still be ended explicitly in
    // the handler below.
    if (FUtilisationBaseSQL)
        transaction.emplace(*FDataBaseMAJ_SQL, TTransactionBase::TEnvoi::Groupe);
    else
        transaction.emplace(FDB->Base());
    try {
        // On a Jet base a row of plain values runs through one prepared statement of its columns;
        // the window shows the row being loaded, refreshed a few times a second at most.
        std::unique_ptr<TJetCommande> commande;
        // Declared inside the try block together with the columns it was prepared for: on an
        // exception the statement is destroyed before the handler ends the transaction.
        QString colonnesCommande;
        QElapsedTimer affichage;
        affichage.start();
        QString derniereLigne;
        ParcourirSectionDonnees(FLignesDonnees, Param, ModeCPY, [&](const TInstructionDonnees& i) {
            // The prepared form needs one value per column: "A,B,C" has two commas, so three
            // values. Other rows, and all rows on a server, run as the full SQL text.
            if (!FUtilisationBaseSQL && i.ValeursLiees && i.Valeurs.size() == i.Colonnes.count(QLatin1Char(',')) + 1) {
                // Consecutive rows with the same column list reuse the statement; a different list
                // prepares a new one.
                if (!commande || colonnesCommande != i.Colonnes) {
                    QStringList parametres;
                    for (qsizetype p = 1; p <= i.Valeurs.size(); ++p)
                        parametres << QStringLiteral(":P%1").arg(p);
                    commande = std::make_unique<TJetCommande>(
                        TJetBase::Ouvrir(CheminBase(), FMdp),
                        Format(QStringLiteral("INSERT INTO %s (%s) VALUES (%s)"), {Param, i.Colonnes, parametres.join(QLatin1Char(','))}));
                    colonnesCommande = i.Colonnes;
                }
                commande->ExecuterDansLOrdre(i.Valeurs);
            } else
                ExecuterRequete(i.Requete);
            derniereLigne = i.Ligne;
            if (affichage.elapsed() >= 100) {
                Attente->SetTexte(QStringLiteral("Lecture des données: ") + i.Ligne);
                affichage.restart();
            }
        });
        // Shows the last row even if it came less than 100 ms after the previous display. The text
        // is null when the section held no row.
        if (!derniereLigne.isNull())
            Attente->SetTexte(QStringLiteral("Lecture des données: ") + derniereLigne);
        transaction->Valider();
    } catch (...) {
        // The transaction ends before the exception leaves. Unlike a failed SQL= line, a failed
        // data block stops the whole update, and its section is replayed next time.
        transaction.reset();
        Attente->SetTexte(texte);
        throw;
    }
    Attente->SetTexte(texte);
}

bool TMiseAJourBase::TableExiste(const QString& NomTable)
{
    if (FUtilisationBaseSQL) {
        if (!FDataBaseMAJ_SQL)
            return false;
        // An error counts as a missing table, so TraduireTablesRenommees then keeps the old name.
        try {
            return FDataBaseMAJ_SQL->StructureTableExiste(NomTable);
        } catch (const Exception& e) {
            KWELog::Signaler(e.Message());
            return false;
        }
    }
    return FDB && FDB->IndiceTable(NomTable) >= 0;
}

void TMiseAJourBase::TraduireTablesRenommees(const QString& Commande, const QString& Separateur, QString& Resultat)
{
    Resultat = Commande;
    for (const TTableRenommee& t : TablesRenommeesMAJBase) {
        const QString nomBase = QLatin1String(t.NomBase);
        const bool concerne = (nomBase == QLatin1String("D_PAIE") && FBase.startsWith(QLatin1String("D_PAIE"))) || FBase == nomBase;
        // A RENOMMER_TABLE command must keep the old name, since it is the one that performs the
        // renaming.
        if (!concerne || Commande.contains(QLatin1String("RENOMMER_TABLE")))
            continue;
        // The separators on both sides keep longer names from matching. On D_COMPTA, "UPDATE
        // PARAMETRE SET X = 1" becomes "UPDATE PARAMETRE_COMPTA SET X = 1", provided
        // PARAMETRE_COMPTA already exists.
        const QString motif = Separateur + QLatin1String(t.AncienNomTable) + Separateur;
        if (!Commande.contains(motif) || !TableExiste(QLatin1String(t.NouveauNomTable)))
            continue;
        const qsizetype position = Resultat.indexOf(motif, 0, Qt::CaseInsensitive);
        Resultat.replace(position, motif.size(), Separateur + QLatin1String(t.NouveauNomTable) + Separateur);
        return;
    }
}

void TMiseAJourBase::TraitementCmdSQL(const QString& Commande)
{
    QString requete;
    TraduireTablesRenommees(Commande, QStringLiteral(" "), requete);
    // TraitementCmdFCT writes through a connection of its own. Reconnecting makes this statement
    // run on a connection opened after those rows were added.
    if (FonctionAjoutee) {
        DeconnecterDB();
        ConnexionDB();
        FonctionAjoutee = false;
    }
    try {
        if (FUtilisationBaseSQL) {
            // On a server only data changes are run. Structure statements such as ALTER or CREATE
            // are skipped without a message.
            const QString mot = requete.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (mot != QLatin1String("INSERT") && mot != QLatin1String("UPDATE") && mot != QLatin1String("DELETE"))
                return;
            ExecuterRequete(requete);
        } else {
            KWEAdaptationSQL::RemplacerConcat(requete);
            ExecuterRequete(requete);
        }
    } catch (const Exception& e) {
        // The command is logged as the script wrote it, before any table name was translated, so
        // that it can be found there.
        SignalerEchec(e.Message() + QStringLiteral(" -> ") + Commande);
    }
}

// The next ";"-element of Reste (all that is left when Dernier), removed from Reste.
static QString ExtraireElementMAJBase(QString& Reste, bool Dernier = false)
{
    // From "A;B;C" it returns "A" and leaves "B;C". Once Reste is empty it returns an empty
    // string, so missing trailing elements read as empty. Dernier lets the last element contain
    // semicolons.
    const qsizetype p = Reste.indexOf(QLatin1Char(';'));
    if (Dernier || p < 0) {
        const QString e = Reste;
        Reste.clear();
        return e;
    }
    const QString e = Reste.left(p);
    Reste = Reste.mid(p + 1);
    return e;
}

void TMiseAJourBase::TraitementCmdDAO(const QString& Commande)
{
    // These structure commands act on the Jet file only.
    if (FUtilisationBaseSQL)
        return;
    QString reste;
    TraduireTablesRenommees(Commande, QStringLiteral(";"), reste);
    const QString motCle = ExtraireElementMAJBase(reste);
    static const QStringList motsCles = {QStringLiteral("RENOMMER"), QStringLiteral("RENOMMER_TABLE"), QStringLiteral("MODIFIER"),
                                         QStringLiteral("RELATION_CASCADE")};
    // Tested outside the try block: an unknown keyword stops the update, whereas a known command
    // that fails is noted and passed over.
    if (!motsCles.contains(motCle))
        throw EGestion(Format(QStringLiteral("Commande de script non connue \"%s\" !"), {motCle}));
    try {
        if (!FDB)
            OuvrirDB(false);
        if (motCle == QLatin1String("RENOMMER")) {
            const QString table = ExtraireElementMAJBase(reste);
            const QString champ = ExtraireElementMAJBase(reste);
            FDB->RenameField(table, champ, ExtraireElementMAJBase(reste, true));
        } else if (motCle == QLatin1String("RENOMMER_TABLE")) {
            const QString table = ExtraireElementMAJBase(reste);
            FDB->RenameTableDef(table, ExtraireElementMAJBase(reste, true));
        } else if (motCle == QLatin1String("MODIFIER")) {
            const QString table = ExtraireElementMAJBase(reste);
            const QString champ = ExtraireElementMAJBase(reste);
            QString defaut;
            // A quoted default may contain semicolons, so it is cut at its closing quote and keeps
            // both quotes. From "A;B";VRAI;FAUX the default is "A;B" and VRAI;FAUX remains.
            if (reste.startsWith(QLatin1Char('"'))) {
                const qsizetype fin = reste.indexOf(QLatin1Char('"'), 1);
                defaut = fin < 0 ? reste : reste.left(fin + 1);
                reste = fin < 0 ? QString() : reste.mid(fin + 1);
                if (reste.startsWith(QLatin1Char(';')))
                    reste = reste.mid(1);
            } else
                defaut = ExtraireElementMAJBase(reste);
            // Only the exact word VRAI sets these two properties; any other text, or nothing,
            // clears them.
            const QString requis = ExtraireElementMAJBase(reste);
            const QString vide = ExtraireElementMAJBase(reste, true);
            FDB->SetFieldProperties(table, champ, defaut, requis == QLatin1String("VRAI"), vide == QLatin1String("VRAI"));
        } else {
            TDAORelation relation;
            relation.Name = ExtraireElementMAJBase(reste);
            relation.Table = ExtraireElementMAJBase(reste);
            relation.ForeignTable = ExtraireElementMAJBase(reste);
            relation.Attributes = dbRelationUpdateCascade | dbRelationDeleteCascade;
            // The remaining elements go in pairs, the field of the table and then the field of the
            // foreign table: F1;G1;F2;G2 gives two pairs.
            while (!reste.isEmpty()) {
                const QString champ = ExtraireElementMAJBase(reste);
                relation.Fields.append({champ, ExtraireElementMAJBase(reste)});
            }
            FDB->AppendRelation(relation);
        }
    } catch (const Exception& e) {
        SignalerEchec(e.Message() + QStringLiteral(" -> ") + Commande);
    }
    // Done after a failure too, so the following lines work on a fresh connection that reads the
    // structure as it now stands. A failed reconnection is not caught here and stops the update.
    DeconnecterDB();
    ConnexionDB();
}

void TMiseAJourBase::TraitementCmdFCT(const QString& Commande)
{
    QString reste = Commande;
    const QString premier = ExtraireElementMAJBase(reste);
    // One leading character, which is not used, then a level of one or two characters: "N3" gives
    // 3 and "N12" gives 12.
    if (premier.size() != 2 && premier.size() != 3)
        throw EGestion(Format(QStringLiteral("Commande FCT paramètre incorrect (%s) !"), {reste}));
    const int niveau = KWEChaine::ConvertirEnEntier(premier.mid(1), true);
    const QString code = ExtraireElementMAJBase(reste);
    // All that remains is the label, so it may contain semicolons.
    const QString libelle = reste;

    auto base = std::make_unique<TKWEDataBase>();
    base->SetName(QStringLiteral("DB_C_COMMUN_TEMP"));
    const QString commun = TrouverFichierSansCasse(FRepBase + QStringLiteral("/C_COMMUN.MDB"));
    // The common base is opened as a file when no server address is set or no binding is declared.
    // Either way this connection is separate from the one being updated and ends with the method.
    if (ParametrageCommun().AdrSrvDonnees.trimmed().isEmpty() || !LiaisonBaseMAJ()) {
        base->CreerMoteur(tmkJet, commun);
        base->Open();
    } else {
        LiaisonBaseMAJ()(base.get(), commun, QString(), QString());
        if (!base->Connected())
            base->Open();
    }
    const auto ajouter = [&](const QString& Table, int Niveau) {
        // A code already present is left alone, so replaying the section after an interruption
        // adds no duplicate.
        auto requete = KWEBdd::CreerRequete(base.get(),
                                            Format(QStringLiteral("SELECT FONC_CODE FROM %s WHERE FONC_CODE = %s"),
                                                   {Table, LitteralTexteMAJ(code)}));
        if (!requete->Eof())
            return;
        requete.reset();
        if (Niveau != 0) {
            // The first form also fills NIV_ANC_CODE. If it is refused, the row is inserted
            // without that column; a second failure is not caught and stops the update.
            try {
                KWEBdd::ExecuterSQL(base.get(), Format(QStringLiteral("INSERT INTO %s(FONC_CODE, FONC_LIB, NIV_CODE, NIV_ANC_CODE) VALUES(%s, %s, %d, %d)"),
                                                       {Table, LitteralTexteMAJ(code), LitteralTexteMAJ(libelle), Niveau, Niveau}));
            } catch (const Exception&) {
                KWEBdd::ExecuterSQL(base.get(), Format(QStringLiteral("INSERT INTO %s(FONC_CODE, FONC_LIB, NIV_CODE) VALUES(%s, %s, %d)"),
                                                       {Table, LitteralTexteMAJ(code), LitteralTexteMAJ(libelle), Niveau}));
            }
        } else
            KWEBdd::ExecuterSQL(base.get(), Format(QStringLiteral("INSERT INTO %s(FONC_CODE, FONC_LIB) VALUES(%s, %s)"),
                                                   {Table, LitteralTexteMAJ(code), LitteralTexteMAJ(libelle)}));
        FonctionAjoutee = true;
    };
    // INST_FONCTION receives the level. FONCTION is called with 0, which selects the insertion
    // without any level column.
    ajouter(QStringLiteral("INST_FONCTION"), niveau);
    ajouter(QStringLiteral("FONCTION"), 0);
}

void TMiseAJourBase::TraitementCmdExec(const QString& NomClasse)
{
    const QString nom = NomClasse.toUpper();
    bool rouvrir = false;
    if (nom == QLatin1String("TCOMPACTERDATABASE")) {
        // This compaction runs only in the last section. Going from 10 to 15 with the step in
        // sections 12 and 15, it runs once, in 15. TMAJCOMPACTERBASE runs wherever it appears.
        if (DerVer != VerEnCoursLecture)
            return;
        rouvrir = true;
    } else if (nom == QLatin1String("TMAJCOMPACTERBASE"))
        rouvrir = true;
    // Both compaction steps work on the file itself, so this object's connection has to be closed
    // before the step is created.
    if (rouvrir && !FUtilisationBaseSQL)
        FDB.reset();
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(NomClasse, CheminBase());
    if (!etape) {
        SignalerEchec(Format(QStringLiteral("TraitementCmdExec : Classe non trouvée \"%s\""), {NomClasse}));
    } else {
        if (auto* etapeDB = dynamic_cast<TExecuterDB*>(etape.get())) {
            // The Jet connection passes to the step and FDB becomes null, hence the reopening
            // below. The server connection is only lent: this object still owns it, and the step
            // must not outlive it.
            etapeDB->SetDB(std::move(FDB));
            etapeDB->SetDBMdp(FMdp);
            etapeDB->SetDonnees(FDonnees);
            etapeDB->SetDataBaseMAJ_SQL(FDataBaseMAJ_SQL.get());
            rouvrir = true;
        }
        try {
            etape->Executer();
        } catch (const EErreurMajSecuCol10& e) {
            // This handler and the next stand before the general one, which would note the failure
            // and let the script go on. The step is destroyed first because it may hold the Jet
            // connection.
            etape.reset();
            FDB.reset();
            KWELog::Signaler(e.Message());
            throw EErreurMajSecuCol10(e.Message(), true);
        } catch (const EDeclarationMAJManquante&) {
            // Not the step's failure: what it needs was never declared. The run stops here and
            // this section runs again once the program declares it.
            etape.reset();
            FDB.reset();
            throw;
        } catch (const Exception& e) {
            SignalerEchec(e.Message());
        }
        // Destroyed before the base is reopened, so that a connection held by the step does not
        // overlap the new one.
        etape.reset();
    }
    if (rouvrir && !FUtilisationBaseSQL)
        OuvrirDB(false);
}

// ---- The updater the binding of bases calls ----

QString TMiseAJourBaseSchema::FichierVersion(const QString& NomBase) { return ::FichierVersion(NomBase); }

void TMiseAJourBaseSchema::Executer(const TDemandeMiseAJourBase& Demande)
{
    // Each request gets its own engine, so no version, lock or connection passes from one base to
    // the next. Exceptions from the update reach the caller.
    TMiseAJourBase moteur;
    moteur.SetBase(Demande.Base);
    moteur.SetDonnees(Demande.Donnees);
    moteur.SetCurrVer(Demande.CurrVer);
    moteur.SetRepBase(Demande.RepBase);
    moteur.SetMdp(Demande.Mdp);
    moteur.SetServeurSQLCommuns(Demande.ServeurSQLCommuns);
    moteur.SetServeurSQLDossiers(Demande.ServeurSQLDossiers);
    moteur.Executer();
}

void DeclarerMiseAJourBaseSchema()
{
    // The updater and its steps must be registered before a base is updated, since
    // TraitementCmdExec finds its steps by class name.
    DeclarerMiseAJourBase(std::make_shared<TMiseAJourBaseSchema>());
    DeclarerEtapesMAJCommun();
    DeclarerEtapesMAJDossierWeb();
    DeclarerEtapesMAJPaie();
    DeclarerEtapesMAJCompta();
    // The bases an update opens are bound by the management layer's InitBDD, without update and
    // without password, and the dossier bases by InitBDDDossier (the dossier checks, then InitBDD
    // without update), unless the program declared other bindings.
    if (!LiaisonMAJBase())
        LiaisonMAJBase() = [](TKWEDataBase* Base, const QString& Fichier, const QString& CodeCabinet,
                              const QString& CodeDossier) {
            // The false asks InitBDD not to update, so opening a base during an update does not
            // start another one.
            InitBDD(Base, Fichier, false, QString(), CodeCabinet, CodeDossier);
        };
    if (!LiaisonDossierMAJBase())
        LiaisonDossierMAJBase() = [](const QString& CodeCabinet, const QString& CodeDossier, TKWEDataBase* Base,
                                     const QString& Fichier) {
            return InitBDDDossier(CodeCabinet, CodeDossier, Base, Fichier, false);
        };
}
