/*
 * Changes the structure and data of the base being updated, guards its file with a backup, and
 * binds short-lived bases for single steps. With FDataBaseMAJ_SQL set, queries go to its engine
 * and the structure changes do nothing; otherwise the work goes through FDB, which is owned here
 * and may be null. Structure changes look before they act, so a section run again after a stop
 * does not add the same item twice. SauvegarderExecuter joins the file operations: close, back up,
 * compact and reopen, run the action, then delete the backup or copy it back.
 */
#include "schema/U_MAJBase_Outils.h"

#include "core/U_KWELog.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

TExecuterDB::TExecuterDB() = default;
TExecuterDB::~TExecuterDB() = default;

void TExecuterDB::SetDB(std::unique_ptr<TDAODatabase> Valeur) { FDB = std::move(Valeur); }
// Ownership passes to the caller and FDB is left null: the index lookups then answer -1 and,
// without a server base, ExecuterRequete raises until SetDB is called again.
std::unique_ptr<TDAODatabase> TExecuterDB::RendreDB() { return std::move(FDB); }

int TExecuterDB::IndiceTable(const QString& NomTable) const
{
    // -1 therefore means either that the table is absent or that there is no Jet base to ask.
    if (FDataBaseMAJ_SQL || !FDB)
        return -1;
    return FDB->IndiceTable(NomTable);
}

bool TExecuterDB::TableExiste(const QString& NomTable) const
{
    // This is the one lookup that also works on the server, which lets RemplacerValeursNulles
    // serve both kinds of base.
    if (FDataBaseMAJ_SQL)
        return FDataBaseMAJ_SQL->StructureTableExiste(NomTable);
    return IndiceTable(NomTable) >= 0;
}

int TExecuterDB::IndiceChamp(const QString& NomTable, const QString& NomChamp) const
{
    // A found table also proves that FDB is not null, so the table definition can be read on the
    // next line.
    if (IndiceTable(NomTable) < 0)
        return -1;
    return FDB->TableDef(NomTable).IndiceChamp(NomChamp);
}

int TExecuterDB::IndiceIndex(const QString& NomTable, const QString& NomIndex) const
{
    if (IndiceTable(NomTable) < 0)
        return -1;
    return FDB->TableDef(NomTable).IndiceIndex(NomIndex);
}

int TExecuterDB::IndiceRelation(const QString& NomRelation) const
{
    if (FDataBaseMAJ_SQL || !FDB)
        return -1;
    return FDB->IndiceRelation(NomRelation);
}

void TExecuterDB::AjouterChamp(const QString& NomTable, const QString& NomChamp, int Taille, const QString& ValeurDefaut,
                               bool AutoriserLongueurNulle, bool Requis)
{
    // The table needs its own test: IndiceChamp gives -1 for a missing table too, which alone
    // would read as a field to add.
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable) || IndiceChamp(NomTable, NomChamp) != -1)
        return;
    TDAOField champ;
    champ.Name = NomChamp;
    champ.Type = dbText;
    champ.Size = Taille;
    champ.AllowZeroLength = AutoriserLongueurNulle;
    champ.Required = Requis;
    // The marker value tells "no default" apart from an empty default text, so DefaultValue is set
    // only when the caller gave one.
    if (ValeurDefaut != QLatin1String(PasDeValeurParDefaut))
        champ.DefaultValue = ValeurDefaut;
    FDB->AppendField(NomTable, champ);
}

void TExecuterDB::RenommerChamp(const QString& NomTable, const QString& AncienNom, const QString& NouveauNom)
{
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable))
        return;
    // Both conditions make the call repeatable: once renamed, the old name is gone and nothing
    // happens. If both names exist, neither field is touched.
    if (IndiceChamp(NomTable, AncienNom) >= 0 && IndiceChamp(NomTable, NouveauNom) < 0)
        FDB->RenameField(NomTable, AncienNom, NouveauNom);
}

void TExecuterDB::AjouterIndex(const QString& NomTable, const QString& NomIndex, const QString& Champs, bool Primaire)
{
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable) || IndiceIndex(NomTable, NomIndex) != -1)
        return;
    TDAOIndex index;
    index.Name = NomIndex;
    // "A,B" gives an index on A then B. Blanks around the commas are not removed, so the list must
    // be written without them.
    index.Fields = Champs.split(QLatin1Char(','));
    index.Primary = Primaire;
    FDB->AppendIndex(NomTable, index);
}

void TExecuterDB::SupprimerIndex(const QString& NomTable, const QString& NomIndex)
{
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable))
        return;
    if (IndiceIndex(NomTable, NomIndex) >= 0)
        FDB->DeleteIndex(NomTable, NomIndex);
}

void TExecuterDB::AjouterRelation(const QString& NomRelation, const QString& NomTable, const QString& NomTableEtrangere,
                                  const QString& NomChamp, const QString& NomChampEtranger)
{
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable) || !TableExiste(NomTableEtrangere) || IndiceRelation(NomRelation) != -1)
        return;
    TDAORelation relation;
    relation.Name = NomRelation;
    relation.Table = NomTable;
    relation.ForeignTable = NomTableEtrangere;
    // Key changes and deletions in NomTable carry over to the linked rows of NomTableEtrangere.
    relation.Attributes = dbRelationUpdateCascade | dbRelationDeleteCascade;
    relation.Fields.append({NomChamp, NomChampEtranger});
    FDB->AppendRelation(relation);
}

void TExecuterDB::SupprimerRelations(const QString& NomTable, const QString& NomTableEtrangere)
{
    if (FDataBaseMAJ_SQL || !TableExiste(NomTable) || !TableExiste(NomTableEtrangere))
        return;
    // The loop runs over its own copy because DeleteRelation changes the base's collection.
    // Relations are matched by their pair of tables, whatever their name, and only in the given
    // direction.
    const std::vector<TDAORelation> relations = FDB->Relations();
    for (auto r = relations.rbegin(); r != relations.rend(); ++r)
        if (r->Table.compare(NomTable, Qt::CaseInsensitive) == 0 && r->ForeignTable.compare(NomTableEtrangere, Qt::CaseInsensitive) == 0)
            FDB->DeleteRelation(r->Name);
}

void TExecuterDB::ExecuterRequete(const QString& Requete)
{
    if (FDataBaseMAJ_SQL)
        FDataBaseMAJ_SQL->Moteur()->EnvoyerRequete(Requete);
    else if (FDB)
        FDB->Execute(Requete);
    else
        throw EExecuterDB(QStringLiteral("Base de données non ouverte."));
}

void TExecuterDB::RemplacerValeursNulles(const QString& NomTable, const QString& Valeur, const QString& NomChamp)
{
    // A missing table is passed over silently. Valeur enters the statement as written, so a text
    // must arrive with its quotes.
    if (!TableExiste(NomTable))
        return;
    ExecuterRequete(Format(QStringLiteral("UPDATE %s SET %s = %s WHERE (%s = NULL)"), {NomTable, NomChamp, Valeur, NomChamp}));
}

void TExecuterDB::ReinitialiserControleSecu()
{
    // Jet accepts "DELETE *" while MySQL does not. Emptying the table first leaves exactly one row
    // after the insertion.
    ExecuterRequete(FDataBaseMAJ_SQL ? QStringLiteral("DELETE FROM CONTROLESECU") : QStringLiteral("DELETE * FROM CONTROLESECU"));
    ExecuterRequete(Format(QStringLiteral("INSERT INTO CONTROLESECU (SOMME) VALUES (\"%s\")"), {QStringLiteral("123456789")}));
}

bool TExecuterDB::CompacterBase()
{
    if (FDataBaseMAJ_SQL)
        return true;
    try {
        // The base must be closed for its file to be compacted, so a pointer taken from FDB
        // earlier is no longer valid afterwards. It is reopened for exclusive use with the same
        // password.
        FDB.reset();
        KWEBddJet::CompacterBase(Param(), FDBMdp);
        FDB = TDAODBEngine::OpenDatabase(Param(), true, false,
                                         FDBMdp.isEmpty() ? QString() : QStringLiteral("MS ACCESS;PWD=") + FDBMdp);
    } catch (const Exception& e) {
        // After a failure the base stays closed, so a caller that catches the exception has no
        // open base to go on with.
        FDB.reset();
        KWELog::Signaler(e.Message());
        throw EExecuterDB(QStringLiteral("Compactage non effectué : ") + e.Message());
    }
    return true;
}

bool TExecuterDB::Sauvegarder(const QString& Fichier)
{
    // An earlier backup is kept; a link at its name is no backup, and the copy refuses it.
    const QFileInfo info(Fichier);
    if (info.exists() && !info.isSymLink())
        return true;
    int erreur = 0;
    if (!TFichierSur::Copier(Param(), Fichier, erreur)) {
        FDB.reset();
        KWELog::Signaler(Format(QStringLiteral("Sauvegarde de \"%s\" en \"%s\" : %s"), {Param(), Fichier, TFichierSur::Cause(erreur)}));
        throw EExecuterDB(QStringLiteral("Sauvegarde non effectuée."));
    }
    return true;
}

bool TExecuterDB::Restaurer(const QString& Fichier)
{
    const QFileInfo info(Fichier);
    // A link whose target is gone does not count as a missing backup: it goes on to the copy, so
    // that a refusal is logged.
    if (!info.exists() && !info.isSymLink())
        return false;
    // Written beside the base and renamed over it once complete: a failed copy (a full disk, a
    // link at either name) leaves the base as it was and answers false.
    int erreur = 0;
    if (!TFichierSur::Copier(Fichier, Param(), erreur)) {
        KWELog::Signaler(Format(QStringLiteral("Restauration de \"%s\" sur \"%s\" : %s"), {Fichier, Param(), TFichierSur::Cause(erreur)}));
        return false;
    }
    return true;
}

bool TExecuterDB::SupprimerSauvegarde(const QString& Fichier)
{
    // A backup that is already absent counts as deleted.
    return !QFileInfo::exists(Fichier) || QFile::remove(Fichier);
}

void TExecuterDB::SauvegarderExecuter(const std::function<void()>& Action)
{
    const QFileInfo info(Param());
    // The backup sits beside the base: C_PLAQ.MDB gives C_PLAQ.savscript.
    const QString sauvegarde = info.dir().filePath(info.completeBaseName() + QStringLiteral(".savscript"));
    // An earlier backup is kept under a dated name: the backup restored is always this run's.
    if (QFileInfo::exists(sauvegarde)) {
        const QString datee = sauvegarde + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
        if (!QFile::rename(sauvegarde, datee)) {
            FDB.reset();
            throw EExecuterDB(QStringLiteral("Sauvegarde non effectuée."));
        }
    }
    // Set only once the copy is complete, so that the handler does not restore from a backup that
    // this run failed to make.
    bool sauvegardee = false;
    try {
        FDB.reset();   // the copy is taken of a closed base
        Sauvegarder(sauvegarde);
        sauvegardee = true;
        // Besides compacting, this reopens the base closed above; for a Jet base, Action would
        // otherwise find FDB null.
        CompacterBase();
        Action();
        SupprimerSauvegarde(sauvegarde);
    } catch (const Exception& e) {
        // The base is closed before its file is replaced by the backup.
        FDB.reset();
        // Without this run's backup nothing was changed and nothing is copied back. A restore
        // that fails is said: the base may then be half-updated.
        QString restauration;
        if (sauvegardee && !Restaurer(sauvegarde)) {
            restauration = Format(QStringLiteral("TExecuterDB.SauvegarderExecuter: la sauvegarde \"%s\" n'a pas pu être recopiée sur \"%s\", "
                                                 "la base n'est pas restaurée."),
                                  {sauvegarde, Param()});
            KWELog::Signaler(restauration);
        }
        FDB.reset();
        // A missing declaration keeps its own exception type, so callers can tell it from a failed
        // step. If the restore failed as well, it is wrapped like the others so that the message
        // says so.
        if (dynamic_cast<const EDeclarationMAJManquante*>(&e) && restauration.isEmpty())
            throw;
        throw EExecuterDB(Format(QStringLiteral("TExecuterDB.SauvegarderExecuter: Erreur lors de l'exécution de la procédure de mise à jour sur le fichier \"%s\".\r\n"),
                                 {Param()}) +
                          e.Message() + (restauration.isEmpty() ? QString() : QStringLiteral("\r\n") + restauration));
    }
    // The base is left closed on success too; a caller that needs it again must reopen it.
    FDB.reset();
}

void LeverLiaisonMAJManquante()
{
    throw EDeclarationMAJManquante(QStringLiteral("Liaison des bases non déclarée pour la mise à jour !"));
}

void LeverLiaisonDossierMAJManquante()
{
    throw EDeclarationMAJManquante(QStringLiteral("Liaison des bases de dossier non déclarée pour la mise à jour !"));
}

// The codes come from the name of the folder holding the file. "AB 0012" gives "AB" and "0012",
// split at the first blank; "A0012" has none, so its first character is the firm and the rest the
// dossier. A name without a folder gives two empty codes.
void ExtraireCabinetDossier(const QString& Fichier, QString& CodeCabinet, QString& CodeDossier)
{
    QString chemin = Fichier;
    chemin.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const qsizetype dernier = chemin.lastIndexOf(QLatin1Char('\\'));
    QString dossier = dernier < 0 ? QString() : chemin.left(dernier);
    // Repeated separators before the file name would otherwise leave an empty folder name.
    while (dossier.endsWith(QLatin1Char('\\')))
        dossier.chop(1);
    const qsizetype p = dossier.lastIndexOf(QLatin1Char('\\'));
    if (p >= 0)
        dossier = dossier.mid(p + 1);
    const qsizetype blanc = dossier.indexOf(QLatin1Char(' '));
    if (blanc >= 0) {
        CodeCabinet = dossier.left(blanc);
        CodeDossier = dossier.mid(blanc + 1);
    } else {
        CodeCabinet = dossier.left(1);
        CodeDossier = dossier.mid(1);
    }
}

void ExecuterEtapeSurBase(const QString& NomLogique, const QString& Fichier, TLiaisonEtapeMAJ Liaison,
                          const std::function<void(TKWEDataBase& Base)>& Travail)
{
    // The base lives only for this call, so Travail must not keep the reference it receives.
    auto base = std::make_unique<TKWEDataBase>();
    base->SetName(QStringLiteral("DB_MAJ_") + NomLogique);
    // Registered under the same name, so that statements naming several tables find their base.
    base->SetDatabaseName(base->Name());
    if (Liaison == TLiaisonEtapeMAJ::Dossier) {
        QString cabinet, dossier;
        ExtraireCabinetDossier(Fichier, cabinet, dossier);
        // An undeclared binding is tested first because calling an empty std::function would raise
        // a standard exception instead of the update's own.
        if (!LiaisonBaseDossierMAJ())
            LeverLiaisonDossierMAJManquante();
        if (!LiaisonBaseDossierMAJ()(cabinet, dossier, base.get(), Fichier))
            throw EGestion(Format(QStringLiteral("Erreur de connexion à la base %s !"), {Fichier}));
    } else {
        if (!LiaisonBaseMAJ())
            LeverLiaisonMAJManquante();
        LiaisonBaseMAJ()(base.get(), Fichier, QString(), QString());
    }
    // A binding may leave the base closed or already open; Travail gets it open in both cases.
    if (!base->Connected())
        base->Open();
    Travail(*base);
}
