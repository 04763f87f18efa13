/*
 * Looks plaquette definitions up in two bases, a reference one and a personal one selected by a
 * radical. The constructor only builds the databases, tables and waiting window; OuvrirCommun then
 * binds the reference base, opens its three tables and passes the stored radical to SetRadical,
 * which rebinds the personal base. The Trouver methods return a table already positioned on the
 * row found, so its current row is shared state that the next lookup moves. CheminBasePlaqZX
 * carries the path of the per-user copy from the opening to FermerCommun, which deletes that file.
 */
#include "accounting/donnees/D_BDDPlaq.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/win/Registre.h"
#include "printing/miseenpage/U_FichiersEditeur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>

namespace {

// Holds the slot, not the module: it is empty until DataModuleBDDPlaq() fills it and empty again
// after a release.
std::unique_ptr<TDataModuleBDDPlaq>& InstanceBDDPlaq()
{
    // Freed by LibererDataModuleBDDPlaq or by the exit handler, never by the destruction of
    // statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDPlaq>();
    return *instance;
}

void LibererBDDPlaqALaSortie() { LibererDataModuleBDDPlaq(); }

const QString KCleRadicalPlaq = QStringLiteral("\\Software\\MERIL-TASKA\\PymPlaquette");
const QString KRadicalDefaut = QStringLiteral("PERS");

// The table keeps a plain pointer to Base, so the database must outlive it. Nothing is opened
// here. Without Complet the loading mode stays as TKWETable sets it.
std::unique_ptr<TKWETable> CreerTablePlaq(TKWEDataBase* Base, const QString& Nom, const QString& Table, bool Complet)
{
    auto t = std::make_unique<TKWETable>();
    t->SetName(Nom);
    t->SetDataBase(Base);
    t->SetTableName(Table);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    if (Complet)
        t->SetModeChargement(mcComplet);
    return t;
}

// The workstation's radical; "PERS" written when the setting is empty.
QString LireRadicalPlaq()
{
    TRegistry r;
    // With true the key is created when absent. If it still cannot be opened, the default is used
    // for this run without being stored.
    if (!r.OpenKey(KCleRadicalPlaq, true))
        return KRadicalDefaut;
    QString radical = r.ReadString(QStringLiteral("Radical"));
    if (radical.isEmpty()) {
        radical = KRadicalDefaut;
        r.WriteString(QStringLiteral("Radical"), radical);
    }
    return radical;
}

// FindKey moves the current row to the match, which is why callers can return the table itself as
// the result. A null or closed table counts as not holding the code.
bool TrouverPlaq(TKWETable* Table, const QString& Code)
{
    return Table && Table->Active() && Table->FindKey({Variant(Code)});
}

}   // namespace

TDataModuleBDDPlaq* DataModuleBDDPlaq()
{
    auto& instance = InstanceBDDPlaq();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDPlaq>();
        // A static initialiser runs once per process, so the exit handler is registered once even
        // when the module is released and made again. Resetting an empty slot at exit does
        // nothing.
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDPlaqALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

// Pointers obtained earlier from DataModuleBDDPlaq() dangle after this. The next call builds a new
// module whose bases are not yet opened.
void LibererDataModuleBDDPlaq() { InstanceBDDPlaq().reset(); }

// Tests the slot without creating the module, unlike DataModuleBDDPlaq().
bool DataModuleBDDPlaqExiste() { return InstanceBDDPlaq() != nullptr; }

QString CodeModelePlaquette(const QString& Code)
{
    // One "#" stands for the whole rank, as "#" does in the model's formula and statistic code.
    QString r = Code;
    // 0x00B0 is the degree sign. Four characters are replaced from there, so "AB°001X" becomes
    // "AB#X"; when fewer remain, the replacement stops at the end and "AB°1" gives "AB#". Only the
    // first sign is handled, and a code without one comes back unchanged.
    const int p = r.indexOf(QChar(0x00B0));
    if (p >= 0)
        r.replace(p, 4, QStringLiteral("#"));
    return r;
}

QString RepertoireRadicalPlaquette()
{
    // Creates the module if needed, but does not open it: the radical is empty until OuvrirCommun
    // or SetRadical has run.
    return ParametrageCommun().RepEtat + QLatin1Char('\\') + DataModuleBDDPlaq()->Radical();
}

// The reference base gets its SQLite engine here because it is fixed. The engine of the personal
// base depends on the settings and is chosen in SetRadical.
TDataModuleBDDPlaq::TDataModuleBDDPlaq()
{
    FDatabaseC_PLAQZX = std::make_unique<TKWEDataBase>();
    FDatabaseC_PLAQZX->SetName(QStringLiteral("DatabaseC_PLAQZX"));
    FDatabaseC_PLAQZX->SetDatabaseName(QStringLiteral("DB_C_PLAQZX"));
    FDatabaseC_PLAQPERS = std::make_unique<TKWEDataBase>();
    FDatabaseC_PLAQPERS->SetName(QStringLiteral("DatabaseC_PLAQPERS"));
    FDatabaseC_PLAQPERS->SetDatabaseName(QStringLiteral("DB_C_PLAQPERS"));
    TKWEDataBase* zx = FDatabaseC_PLAQZX.get();
    TKWEDataBase* pers = FDatabaseC_PLAQPERS.get();
    FTableRegroupementZX = CreerTablePlaq(zx, QStringLiteral("TableRegroupementZX"), QStringLiteral("REGROUPEMENT"), true);
    FTableRegroupementPers = CreerTablePlaq(pers, QStringLiteral("TableRegroupementPers"), QStringLiteral("REGROUPEMENT"), true);
    FTableEtatZX = CreerTablePlaq(zx, QStringLiteral("TableEtatZX"), QStringLiteral("ETAT"), true);
    FTableEtatPers = CreerTablePlaq(pers, QStringLiteral("TableEtatPers"), QStringLiteral("ETAT"), true);
    FTableControlePers = CreerTablePlaq(pers, QStringLiteral("TableControlePers"), QStringLiteral("CONTROLE"), false);
    FTableControleZX = CreerTablePlaq(zx, QStringLiteral("TableControleZX"), QStringLiteral("CONTROLE"), false);
    FAttenteOuvrirCommun = std::make_unique<TAttente>();
    FAttenteOuvrirCommun->setObjectName(QStringLiteral("AttenteOuvrirCommun"));
    FAttenteOuvrirCommun->SetTitre(QStringLiteral("Patientez..."));
    FAttenteOuvrirCommun->SetTexte(QStringLiteral("Ouverture des résidents (plaquette)..."));
    // The callback captures this, which holds because the module owns the window.
    FAttenteOuvrirCommun->SurTraitement = [this](QObject* Sender) { AttenteOuvrirCommunSurTraitement(Sender); };
    // DataModuleCreate.
    FDatabaseC_PLAQZX->CreerMoteur(tmkSQLite);
    CheminBasePlaqZX.clear();
}

TDataModuleBDDPlaq::~TDataModuleBDDPlaq()
{
    // The tables go before the databases they point to. The per-user copy is not deleted here;
    // that is left to FermerCommun.
    for (auto* t : {&FTableRegroupementZX, &FTableRegroupementPers, &FTableEtatZX, &FTableEtatPers, &FTableControlePers,
                    &FTableControleZX})
        t->reset();
    FDatabaseC_PLAQPERS.reset();
    FDatabaseC_PLAQZX.reset();
}

void TDataModuleBDDPlaq::OuvrirCommun(bool GestionAttente)
{
    // Both branches end in ExecuterOuvertureCommun; the window reaches it through SurTraitement,
    // set in the constructor.
    if (GestionAttente)
        FAttenteOuvrirCommun->Executer();
    else
        ExecuterOuvertureCommun();
}

void TDataModuleBDDPlaq::AttenteOuvrirCommunSurTraitement(QObject*) { ExecuterOuvertureCommun(); }

void TDataModuleBDDPlaq::ExecuterOuvertureCommun()
{
    // The radical in use, read before the reference base opens.
    const QString radical = LireRadicalPlaq();
    // The binding may put a per-user copy in place of the reference file.
    CheminBasePlaqZX.clear();
    const QString reference = RepertoireBase() + QStringLiteral("\\C_PLAQZX.DB");
    InitBDD(FDatabaseC_PLAQZX.get(), reference, false);
    // Tells whether a copy was bound, by comparing the engine's source with the reference path,
    // both made absolute and compared without case. C:\Base\C_PLAQZX.DB against
    // c:\base\c_plaqzx.db counts as the same file, so nothing is recorded and FermerCommun leaves
    // the reference in place. Recording it wrongly would get the reference file deleted.
    if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(FDatabaseC_PLAQZX->Moteur())) {
        const QString lie = QFileInfo(sqlite->Source()).absoluteFilePath();
        const QString ref = QFileInfo(KWEChemin::ConvertirEnCheminLocal(reference)).absoluteFilePath();
        if (!lie.isEmpty() && lie.compare(ref, Qt::CaseInsensitive) != 0)
            CheminBasePlaqZX = sqlite->Source();
    }
    // The reference tables open before the personal base is tried, so lookups still have them when
    // SetRadical reports an EGestion and carries on.
    for (TKWETable* t : {FTableRegroupementZX.get(), FTableEtatZX.get(), FTableControleZX.get()})
        t->FastOpen();
    // The firm's own base of that radical.
    SetRadical(radical);
}

void TDataModuleBDDPlaq::FermerCommun()
{
    FDatabaseC_PLAQZX->Close();
    FDatabaseC_PLAQPERS->Close();
    // The file is removed after Close, since Windows normally refuses to delete a file in use.
    // Clearing the path keeps a second call from trying again.
    if (!CheminBasePlaqZX.isEmpty()) {
        QFile::remove(CheminBasePlaqZX);
        CheminBasePlaqZX.clear();
    }
}

void TDataModuleBDDPlaq::SetRadical(const QString& Value)
{
    // A radical names a file of the commons folder and a folder of the reports folder.
    static const QRegularExpression valide(QStringLiteral("^[A-Z0-9_]{1,20}$"));
    // The pattern is case-sensitive: "CAB_01" passes, while "cab_01", an empty value or one
    // holding a path separator falls back to "PERS". The fallback is not written to the
    // workstation setting.
    FRadical = Value;
    if (!valide.match(Value).hasMatch()) {
        KWELog::Signaler(QStringLiteral("Radical de plaquette refusé : \"%1\", \"%2\" utilisé").arg(Value, KRadicalDefaut));
        FRadical = KRadicalDefaut;
    }
    const TParametrageCommun& p = ParametrageCommun();
    // mkpath also creates missing parents and accepts a folder that already exists.
    if (!p.RepEtat.isEmpty())
        QDir().mkpath(KWEChemin::ConvertirEnCheminLocal(p.RepEtat) + QLatin1Char('/') + FRadical);
    // The base of the previous radical closes.
    FDatabaseC_PLAQPERS->Close();
    // The base of this radical: on the commons' engine, brought up to date.
    try {
        TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
        const TTypeMoteurKWE type = TypeMoteurSelonChemin(p.AdrSrvDonnees);
        // When the commons go through the web service, the requested radical is dropped for
        // "PERS", so Radical() may differ from the value passed in.
        if (dynamic_cast<TKWEMoteurWebService*>(commun->Moteur())) {
            FDatabaseC_PLAQPERS->CreerMoteur(type);
            FRadical = KRadicalDefaut;
        } else {
            FDatabaseC_PLAQPERS->CreerMoteurReference(type, commun, true);
            // On MySQL the version table's name is derived from the database name; the other
            // engines use plain VERSION. It is set before InitBDDAvecMiseAJour, which brings the
            // schema up to date.
            FDatabaseC_PLAQPERS->NomTableVersion =
                type == tmkMySQL ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(FDatabaseC_PLAQPERS->DatabaseName())
                                 : QStringLiteral("VERSION");
        }
        // FRadical is read only now because the branch above may have changed it: "CAB_01" gives
        // C_PLAQCAB_01.MDB, a web-service binding C_PLAQPERS.MDB.
        InitBDDAvecMiseAJour(FDatabaseC_PLAQPERS.get(), p.RepCommun + QStringLiteral("\\C_PLAQ%1.MDB").arg(FRadical));
        if (FDatabaseC_PLAQPERS->AutoriserGestionRelations())
            FDatabaseC_PLAQPERS->SetRelationsIntegrites(std::make_unique<TIntegritesC_PLAQPERS>(*FDatabaseC_PLAQPERS));
        // If an earlier step raised, these tables stay closed and TrouverPlaq treats them as
        // holding nothing, which sends lookups to the reference base.
        for (TKWETable* t : {FTableRegroupementPers.get(), FTableEtatPers.get(), FTableControlePers.get()})
            t->Open();
    } catch (const EGestion& e) {
        // A base that does not open is said, with where to set it.
        KweMessageDlg::Afficher(QStringLiteral("Impossible d'accéder au paramétrage personnalisé de plaquette. \r\nVeuillez "
                                               "vérifier son paramétrage. (Menu -> Options -> Choix de la base de données "
                                               "personnelle de la plaquette)\r\n\r\n")
                                    + e.Message(),
                                mtWarning, TMsgDlgButtons{mbOK});
    }
}

// Opens nothing, unlike TrouverTableRegroupement: before OuvrirCommun has run, the result is null
// for every code.
TKWETable* TDataModuleBDDPlaq::TrouverTableEtat(const QString& EtaCode)
{
    if (TrouverPlaq(FTableEtatPers.get(), EtaCode))
        return FTableEtatPers.get();
    if (TrouverPlaq(FTableEtatZX.get(), EtaCode))
        return FTableEtatZX.get();
    return nullptr;
}

TKWETable* TDataModuleBDDPlaq::TrouverTableRegroupement(const QString& RegCode)
{
    // Ranked codes share one definition: "X°001" and "X°002" are both looked up as "X#".
    const QString code = CodeModelePlaquette(RegCode);
    // Both tables must be closed to trigger an opening. When only the personal base failed to
    // open, it is not retried, nor its warning shown again, at each lookup.
    if (!FTableRegroupementPers->Active() && !FTableRegroupementZX->Active())
        OuvrirCommun(false);
    if (TrouverPlaq(FTableRegroupementPers.get(), code))
        return FTableRegroupementPers.get();
    if (TrouverPlaq(FTableRegroupementZX.get(), code))
        return FTableRegroupementZX.get();
    return nullptr;
}

// A personal control hides the reference control of the same code.
TKWETable* TDataModuleBDDPlaq::TrouverTableControle(const QString& ConCode)
{
    if (TrouverPlaq(FTableControlePers.get(), ConCode))
        return FTableControlePers.get();
    if (TrouverPlaq(FTableControleZX.get(), ConCode))
        return FTableControleZX.get();
    return nullptr;
}

bool TDataModuleBDDPlaq::EtatDetailModifiable(const QString& EtaCode)
{
    TKWETable* t = TrouverTableEtat(EtaCode);
    if (!t || !t->FieldByName(QStringLiteral("ETA_DETAIL"))->AsBoolean())
        return false;
    // The query runs on the database where the state was found, so a personal state is judged by
    // the personal groupings, not by those of the reference base.
    auto q = KWEBdd::CreerRequete(t->DataBase(),
                                  QStringLiteral("SELECT COUNT(*) AS NB FROM ETAT_REGROUPEMENT WHERE (ETA_CODE = :ETA_CODE) "
                                                 "AND (ER_NIVEAU = 0)"),
                                  false);
    q->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(EtaCode);
    q->Open();
    // COUNT(*) returns one row even when nothing matches, so NB can be read without testing Eof.
    return q->FieldByName(QStringLiteral("NB"))->AsInteger() == 0;
}

QString TDataModuleBDDPlaq::CodeEtatTDFC(const QString& Fichier)
{
    TListeBandes bandes;
    TListeComposants composants;
    TEnregHeader header;
    // The whole layout is loaded to reach its header. The components read along with it are then
    // destroyed through the bands, and only the header's comment is kept.
    ChargerFichierCDE(Fichier, header, bandes, composants);
    bandes.DetruireComposants();
    return header._Commentaires;
}
