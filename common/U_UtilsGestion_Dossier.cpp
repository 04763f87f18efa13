/*
 * Closes the parts of an open dossier, finds its latest payroll year, creates its schema on the
 * MySQL server and updates its row in the DOSSIER table. The data modules are reached through one
 * registry of pointers, filled by DefinirModulesDonneesDossier and tested for null before each
 * closing. A creation connects to the client service, builds the schema, then marks the row as
 * migrated inside a synchronisation block. A failure of these steps goes to a report or to the log
 * instead of the caller.
 */
#include "common/U_UtilsGestion_Dossier.h"

#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Identite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace {

// A static local is built on first use, so a subsystem may register from its own static
// initialisation whatever the order of the translation units. Until a registration the four
// pointers are null.
TModulesDonneesDossier& ModulesDossierEnregistres()
{
    static TModulesDonneesDossier modules;
    return modules;
}

// QDir works with forward slashes, while the configured folders may hold backslashes. The copy is
// needed because replace changes the string it is called on.
QString CheminLocalDossierApplis(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The synchronisation block of MySQL commons with their local copy <RepCommun>/C_COMMUN.MDB, ended
// even on failure.
class TBlocSynchronisationDossier {
public:
    // If DebutBlocSynchronisation raises, the object was never constructed, so the destructor does
    // not run and no end is sent for a block that did not start.
    TBlocSynchronisationDossier()
    {
        TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
        commun->DebutBlocSynchronisation(
            QDir(CheminLocalDossierApplis(ParametrageCommun().RepCommun)).filePath(QStringLiteral("C_COMMUN.MDB")), QString(),
            commun->RepertoireStructure(), commun->NomFichierStruct());
    }
    ~TBlocSynchronisationDossier()
    {
        // A destructor is noexcept by default, so an exception leaving it would terminate the
        // program. The failed end is logged and the caller is not told.
        try {
            DataModuleBDDCommun()->DatabaseC_COMMUN()->FinBlocSynchronisation();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("FinBlocSynchronisation : ") + QString::fromUtf8(e.what()));
        }
    }
    // A copy would end the same block a second time when destroyed.
    TBlocSynchronisationDossier(const TBlocSynchronisationDossier&) = delete;
    TBlocSynchronisationDossier& operator=(const TBlocSynchronisationDossier&) = delete;
};

}   // namespace

// Replaces the whole set, so a field left null in Modules unregisters that module. Only pointers
// are copied: the modules must stay alive as long as they are registered.
void DefinirModulesDonneesDossier(const TModulesDonneesDossier& Modules) { ModulesDossierEnregistres() = Modules; }

const TModulesDonneesDossier& ModulesDonneesDossier() { return ModulesDossierEnregistres(); }

void FermerDossierApplis(TAppli Applis, bool GererAvancement)
{
    const TAppli applis = ApplisOuEnCours(Applis);
    const TModulesDonneesDossier& m = ModulesDonneesDossier();
    // Each part needs both its application in the set and a registered module; otherwise it is
    // skipped without an error. With {aCompta, aPaie}, accounting closes without progress, since
    // aORI is absent, and payroll follows.
    if (applis.Contient(aCompta) && m.Compta)
        m.Compta->FermerDossier(GererAvancement && applis.Contient(aORI));
    if (applis.Contient(aImmo) && m.Immo)
        m.Immo->FermerDossier();
    if (applis.Contient(aORI) && m.Revision)
        m.Revision->FermerDossier();
    if (applis.Contient(aPaie) && m.Paie)
        m.Paie->FermerDossier();
    // Runs whatever the set contains, even when no module was closed, but only after the closings
    // above have returned.
    DataModuleBDDCommun()->ReinitialiserDossier();
}

int DernierMillesimeDossier(const QString& CodeCabDos)
{
    const QString donnees = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepPaie);
    // A QDir built on an empty path means the current folder, hence the early return.
    if (donnees.isEmpty())
        return 0;
    TStringList fichiers;
    KWEFichier::Chercher(QDir(donnees).filePath(CodeCabDos), QStringLiteral("D_PAIE*.MDB"), fichiers);
    int dernier = 0;
    for (int i = 0; i < fichiers.Count(); ++i) {
        // Characters 7 to 10 of the file name hold the year.
        const QString nom = QFileInfo(fichiers[i]).fileName();
        // Positions count from 0: "D_PAIE2023.MDB" gives "2023". The maximum is taken on numbers,
        // so the order in which the files were found does not matter, and the initial 0 is the
        // result for an empty list.
        dernier = std::max(dernier, StrToInt(nom.mid(6, 4)));
    }
    return dernier;
}

// ---- Creation of the dossier on the dossier server ----

QString FichierRapportCreationDossierSQL(const QString& CodeDossier)
{
    QString dossier = CheminLocalDossierApplis(ParametrageCommun().RepTemporaire);
    if (dossier.isEmpty())
        dossier = Win::RepertoireTemporaireUtilisateur();
    // The code names a file in that folder, never another folder.
    QString code = CodeDossier;
    // Code "A/12" gives the file "A_12-RapportMigration.log".
    code.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(dossier).filePath(code + QStringLiteral("-RapportMigration.log"));
}

// Two nested try blocks share the work. The inner one turns a failed creation into a report line,
// so the trace and the masking still follow; the outer one catches what fails while the report
// itself is built or saved.
void CreerDossierSQL(const QString& CodeDossier)
{
    TStringList rapport;
    // Declared outside the inner try because the masking loop needs the account after a failure
    // too.
    TKWEConnexionSysteme compte;
    try {
        rapport.Add(QStringLiteral("Création du dossier SQL le ")
                    + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                    + QStringLiteral(" par le collaborateur ") + CodeCollaborateurEnCours());
        rapport.Add(QStringLiteral("Application en cours : ") + KWEProgramme::NomExecutable());
        const QString parametres = KWEParametre::ObtenirChaineComplete();
        if (!parametres.isEmpty())
            rapport.Add(QStringLiteral("Chaine de paramètre passée :") + KWEParametre::MasquerSecrets(parametres));
        rapport.Add(QString(37, QLatin1Char('-')));
        rapport.Add(QStringLiteral("Exception levé en cours de processus :"));
        try {
            auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
            if (!connexion)
                throw EGestion(QStringLiteral("Impossible de dialoguer avec OxaClient !"));
            TDataModuleBDDCommun* m = DataModuleBDDCommun();
            compte = m->GetCompteSysteme();
            // The connection must succeed before the schema can be requested; the same connexion
            // object serves both calls and supplies the error text of each.
            if (!connexion->ConnectMaintenance(compte.Login, compte.Password, ParametrageCommun().AdrSrvDossiers))
                throw EGestion(QStringLiteral("Erreur connexion Oxa : ") + connexion->GetMessageErreurComplet());
            const QString cabinet = m->EnregCabinet().CAB_CODE;
            const QString schema =
                NomBaseSelonMoteur(m->DatabaseC_COMMUN()->Moteur(), QStringLiteral("D_COMPTA"), cabinet, CodeDossier);
            const QString base = RepertoireBase();
            if (!connexion->CreerBaseDeDonneesSQL(schema, QDir(CheminLocalDossierApplis(base)).filePath(QStringLiteral("compta.ini")),
                                                  QDir(CheminLocalDossierApplis(base)).filePath(QStringLiteral("compta.sql"))))
                throw EGestion(QStringLiteral("Erreur de création de dossier : ") + connexion->GetMessageErreurComplet());
            // Reached only when the schema was created, since each failure above throws.
            MarquerDossierMigre(cabinet, CodeDossier);
        } catch (const std::exception& e) {
            rapport.Add(QStringLiteral("Exception levée : ") + QString::fromUtf8(e.what()));
        }
        rapport.Add(QString(36, QLatin1Char('-')));
        rapport.Add(QStringLiteral("Les 30 dernières lignes du tracés : "));
        TStringList trace;
        // Read after the creation steps, so that what they logged can appear among these lines.
        KWELog::RetournerFinTracer(trace, 30);
        for (int i = 0; i < trace.Count(); ++i)
            rapport.Add(KWEParametre::MasquerSecrets(trace[i]));
        rapport.Add(QString(36, QLatin1Char('-')));
        rapport.Add(QStringLiteral("Fin du tracé"));
        // The texts of the service and of the trace may name the system account: it is masked.
        for (int i = 0; i < rapport.Count(); ++i) {
            QString ligne = rapport[i];
            // The password goes first: if the login were part of it, masking the login first would
            // break the password up and leave its remainder readable. Empty values are skipped
            // because QString::replace with an empty search text would insert the mask around
            // every character.
            for (const QString& secret : {compte.Password, compte.Login})
                if (!secret.isEmpty())
                    ligne.replace(secret, QStringLiteral("****"));
            rapport.Put(i, ligne);
        }
        const QString fichier = FichierRapportCreationDossierSQL(CodeDossier);
        const QString temoin =
            QDir(CheminLocalDossierApplis(ParametrageCommun().RepCommun)).filePath(QStringLiteral("RapportMigrationDossier.kwe"));
        // Only the presence of this file counts, its content is not read. Without it, a report
        // left by an earlier creation of the same dossier is deleted too.
        if (QFileInfo::exists(temoin))
            rapport.SaveToFile(fichier);
        else
            QFile::remove(fichier);
    } catch (const std::exception& e) {
        // The creation never raises: what could not be reported is logged.
        KWELog::Signaler(QStringLiteral("CreerDossierSQL : ") + QString::fromUtf8(e.what()));
    }
}

void MarquerDossierMigre(const QString& CodeCabinet, const QString& CodeDossier)
{
    if (!ExisteBaseDossierMySQL(CodeDossier))
        return;
    // Declared before the query, so the query is destroyed first and the block ends afterwards,
    // also when ExecSQL raises.
    TBlocSynchronisationDossier bloc;
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("UPDATE DOSSIER SET DOS_MIGRE = TRUE WHERE CAB_CODE = :CAB_CODE AND "
                                                 "DOS_CODE = :DOS_CODE"),
                                  false, true, false, false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->ExecSQL();
}

// ---- Application letters ----

void AjouterApplicationsDossier(const QString& CodeCabinet, const QString& CodeDossier, TAppli Applis)
{
    TKWETable& t = *DataModuleBDDCommun()->TableDOSSIER();
    if (!t.Active())
        t.Open();
    // The key values go in the order firm, then dossier. A successful search leaves the common
    // module's own table on that row, which the edit below relies on.
    if (!t.FindKey({Variant(CodeCabinet), Variant(CodeDossier)}))
        throw EGestion(QStringLiteral("Dossier \"%1\" non trouvé !").arg(ConcatenerCodeCabDos(CodeCabinet, CodeDossier)));
    const QString avant = t.FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
    QString lettres = avant;
    // Accounting and annual statements share "C". The test looks at the growing string, so a set
    // with both adds it once: "I" with {aCompta, aPlaq, aPaie} becomes "ICP". Letters already
    // present keep their place, and none is removed.
    for (const auto& [appli, lettre] : {std::pair{aCompta, 'C'}, std::pair{aImmo, 'I'}, std::pair{aPlaq, 'C'},
                                        std::pair{aPaie, 'P'}})
        if (Applis.Contient(appli) && !lettres.contains(QLatin1Char(lettre)))
            lettres += QLatin1Char(lettre);
    // Nothing to add means no edit and no write to the table.
    if (lettres == avant)
        return;
    t.Edit();
    t.FieldByName(QStringLiteral("DOS_APPLI"))->SetAsString(lettres);
    t.Post();
}
