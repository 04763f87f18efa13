/*
 * Rebuilds the collaborator and profile code columns of four linked tables, working on a base file
 * that is backed up first. Executer closes the base, saves it, compacts it, migrates the schema,
 * then settles the administrator's account, and deletes the backup only once all of that has
 * succeeded. The migration follows a strict order: relations, indexes and old columns step aside,
 * new columns are added and filled, then indexes and relations come back. On an error the backup
 * is copied back and one exception type goes out with the first message.
 */
#include "schema/commun/U_MAJSecuCol10.h"

#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/Format.h"
#include "schema/commun/U_MAJCommunOutils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString KCollaborateurSecu = QStringLiteral("COLLABORATEUR");
const QString KDroitsDossiersSecu = QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE");
const QString KSecuriteSecu = QStringLiteral("SECURITE");
const QString KSecuriteFonctionSecu = QStringLiteral("SECURITE_FONCTION");
const QString KCleIndexPrimaireSecu = QStringLiteral("PrimaryKey");
}   // namespace

void TMajSecuCol10::SupprimerIndexSecu(const QString& Table, const QString& Index) { SupprimerIndex(Table, Index); }

void TMajSecuCol10::RenommerChampSecu(const QString& Table, const QString& Ancien, const QString& Nouveau)
{
    RenommerChamp(Table, Ancien, Nouveau);
}

void TMajSecuCol10::AjouterChampSecu(const QString& Table, const QString& Champ)
{
    // The new column has no default value, so existing rows hold nothing in it until the values
    // are copied over.
    AjouterChamp(Table, Champ, 10, QLatin1String(PasDeValeurParDefaut), false, false);
}

void TMajSecuCol10::CreerIndexSecu(const QString& Table, const QString& Index, const QString& Champs, bool Primaire)
{
    AjouterIndex(Table, Index, Champs, Primaire);
}

void TMajSecuCol10::CreerRelationSecu(const QString& Relation, const QString& Table, const QString& TableEtrangere,
                                      const QString& Champ, const QString& ChampEtranger)
{
    AjouterRelation(Relation, Table, TableEtrangere, Champ, ChampEtranger);
}

void TMajSecuCol10::SupprimerRelationsSecu()
{
    // The loop runs over a local copy of the relations, so deleting them from the base does not
    // disturb it.
    const std::vector<TDAORelation> relations = DB()->Relations();
    for (auto r = relations.rbegin(); r != relations.rend(); ++r) {
        // Relations are recognised by the pair of tables they join, whatever their name or letter
        // case, so one created under another name is removed as well.
        const bool deSecurite = r->Table.compare(KSecuriteSecu, Qt::CaseInsensitive) == 0
                                && (r->ForeignTable.compare(KDroitsDossiersSecu, Qt::CaseInsensitive) == 0
                                    || r->ForeignTable.compare(KSecuriteFonctionSecu, Qt::CaseInsensitive) == 0);
        const bool deCollaborateur = r->Table.compare(KCollaborateurSecu, Qt::CaseInsensitive) == 0
                                     && r->ForeignTable.compare(KDroitsDossiersSecu, Qt::CaseInsensitive) == 0;
        if (deSecurite || deCollaborateur)
            DB()->DeleteRelation(r->Name);
    }
}

void TMajSecuCol10::MigrerSchemaSecu()
{
    // Relations go first, because Jet refuses to delete an index that a relation still uses.
    SupprimerRelationsSecu();

    // The indexes on the old columns go next, which also frees their names for those created
    // further down.
    SupprimerIndexSecu(KCollaborateurSecu, KCleIndexPrimaireSecu);
    SupprimerIndexSecu(KCollaborateurSecu, QStringLiteral("COL_CODE"));
    SupprimerIndexSecu(KDroitsDossiersSecu, QStringLiteral("COL_CODE"));
    SupprimerIndexSecu(KDroitsDossiersSecu, QStringLiteral("COL_CAB_DOS"));
    SupprimerIndexSecu(KDroitsDossiersSecu, QStringLiteral("SECU_CODE"));
    SupprimerIndexSecu(KSecuriteSecu, KCleIndexPrimaireSecu);
    SupprimerIndexSecu(KSecuriteFonctionSecu, KCleIndexPrimaireSecu);
    SupprimerIndexSecu(KSecuriteFonctionSecu, QStringLiteral("SECU_CODE"));

    // The old column keeps its data under a "_4" name, so the usual name is free for the wider
    // column. Nothing here drops the "_4" columns afterwards.
    RenommerChampSecu(KCollaborateurSecu, QStringLiteral("COL_CODE"), QStringLiteral("COL_CODE_4"));
    RenommerChampSecu(KDroitsDossiersSecu, QStringLiteral("COL_CODE"), QStringLiteral("COL_CODE_4"));
    RenommerChampSecu(KSecuriteFonctionSecu, QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE_4"));
    RenommerChampSecu(KDroitsDossiersSecu, QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE_4"));
    RenommerChampSecu(KSecuriteSecu, QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE_4"));

    AjouterChampSecu(KCollaborateurSecu, QStringLiteral("COL_CODE"));
    AjouterChampSecu(KDroitsDossiersSecu, QStringLiteral("COL_CODE"));
    AjouterChampSecu(KDroitsDossiersSecu, QStringLiteral("SECU_CODE"));
    AjouterChampSecu(KSecuriteSecu, QStringLiteral("SECU_CODE"));
    AjouterChampSecu(KSecuriteFonctionSecu, QStringLiteral("SECU_CODE"));

    // The old values must be in the new columns before the indexes are created: a primary key
    // accepts neither nulls nor duplicates.
    RemplacerValeursNulles(KCollaborateurSecu, QStringLiteral("COL_CODE_4"), QStringLiteral("COL_CODE"));
    RemplacerValeursNulles(KDroitsDossiersSecu, QStringLiteral("COL_CODE_4"), QStringLiteral("COL_CODE"));
    RemplacerValeursNulles(KSecuriteSecu, QStringLiteral("SECU_CODE_4"), QStringLiteral("SECU_CODE"));
    RemplacerValeursNulles(KDroitsDossiersSecu, QStringLiteral("SECU_CODE_4"), QStringLiteral("SECU_CODE"));
    RemplacerValeursNulles(KSecuriteFonctionSecu, QStringLiteral("SECU_CODE_4"), QStringLiteral("SECU_CODE"));

    CreerIndexSecu(KCollaborateurSecu, QStringLiteral("COL_CODE"), QStringLiteral("COL_CODE"), false);
    CreerIndexSecu(KCollaborateurSecu, KCleIndexPrimaireSecu, QStringLiteral("COL_CODE"), true);
    CreerIndexSecu(KDroitsDossiersSecu, QStringLiteral("COL_CODE"), QStringLiteral("COL_CODE"), false);
    // The order of the fields counts: a search on COL_CODE alone, or on COL_CODE with CAB_CODE,
    // can use this index, but one on DOS_CODE alone cannot.
    CreerIndexSecu(KDroitsDossiersSecu, QStringLiteral("COL_CAB_DOS"), QStringLiteral("COL_CODE,CAB_CODE,DOS_CODE"), false);
    CreerIndexSecu(KDroitsDossiersSecu, QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE"), false);
    // The key joins both codes, so a profile may hold many functions but each of them once.
    CreerIndexSecu(KSecuriteFonctionSecu, KCleIndexPrimaireSecu, QStringLiteral("SECU_CODE,FONC_CODE"), true);
    CreerIndexSecu(KSecuriteSecu, KCleIndexPrimaireSecu, QStringLiteral("SECU_CODE"), true);
    CreerIndexSecu(KSecuriteFonctionSecu, QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE"), false);

    // Relations come last, since Jet needs a unique index on the referenced column: COL_CODE of
    // COLLABORATEUR and SECU_CODE of SECURITE. Each name is the referenced table followed by the
    // table that points to it.
    CreerRelationSecu(QStringLiteral("COLLABORATEURDOSSIER_COLLABORATEUR_SECURITE"), KCollaborateurSecu, KDroitsDossiersSecu,
                      QStringLiteral("COL_CODE"), QStringLiteral("COL_CODE"));
    CreerRelationSecu(QStringLiteral("SECURITEDOSSIER_COLLABORATEUR_SECURITE"), KSecuriteSecu, KDroitsDossiersSecu,
                      QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE"));
    CreerRelationSecu(QStringLiteral("SECURITESECURITE_FONCTION"), KSecuriteSecu, KSecuriteFonctionSecu,
                      QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE"));
}

int TMajSecuCol10::CompterCollaborateursSecu(const QString& Code)
{
    const TJetResultat r =
        DB()->Base().Lire(Format(QStringLiteral("SELECT COUNT(*) FROM COLLABORATEUR WHERE COL_CODE = %s"), {LitteralMAJCommun(Code)}));
    // A result with no row, or with an empty row, counts as zero.
    return r.Lignes.empty() || r.Lignes[0].isEmpty() ? 0 : r.Lignes[0].at(0).toInt();
}

void TMajSecuCol10::TerminerSecu()
{
    ReinitialiserControleSecu();
    const QString admi = QStringLiteral("ADMI");
    const QString admin = QStringLiteral("ADMIN");
    // The rename happens only when "ADMI" exists once and "ADMIN" is absent; with both present it
    // would give two rows the same primary key. The new code has five characters, so the widened
    // column must already be in place.
    if (CompterCollaborateursSecu(admi) == 1 && CompterCollaborateursSecu(admin) == 0)
        DB()->Execute(Format(QStringLiteral("UPDATE COLLABORATEUR SET COL_CODE = %s WHERE COL_CODE = %s"),
                             {LitteralMAJCommun(admin), LitteralMAJCommun(admi)}));
    // A base without an "ADMIN" collaborator is accepted: the step ends here with no error.
    if (CompterCollaborateursSecu(admin) != 1)
        return;
    // A null password becomes an empty text. Only the null one is written: the stored text of a
    // password never goes into a statement (a failing statement's text reaches the log).
    DB()->Execute(Format(QStringLiteral("UPDATE COLLABORATEUR SET COL_MDP = \"\" WHERE COL_CODE = %s AND COL_MDP IS NULL"),
                         {LitteralMAJCommun(admin)}));
    const TJetResultat mdp =
        DB()->Base().Lire(Format(QStringLiteral("SELECT COL_MDP FROM COLLABORATEUR WHERE COL_CODE = %s"), {LitteralMAJCommun(admin)}));
    const QString stocke = mdp.Lignes.empty() ? QString() : mdp.Lignes[0].at(0).toString();
    // The stored text is scrambled, so emptiness is judged on the decoded value. An empty password
    // gives only a log line and the update still succeeds.
    if (DecrypterMDP(stocke, 0xA7).isEmpty())
        KWELog::Signaler(QStringLiteral("TMajSecuCol10: le collaborateur \"ADMIN\" n'a pas de mot de passe."));
}

void TMajSecuCol10::Executer()
{
    const QFileInfo info(Param());
    // The backup lies next to the base: "C_COMMUN.MDB" gives "C_COMMUN.savscript".
    const QString sauvegarde = info.dir().filePath(info.completeBaseName() + QStringLiteral(".savscript"));
    try {
        // Each run takes its own backup: one left by an earlier run is kept under a dated name,
        // so a failure never copies a stale base back.
        if (QFileInfo::exists(sauvegarde)) {
            const QString datee =
                sauvegarde + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
            if (!QFile::rename(sauvegarde, datee)) {
                RendreDB().reset();
                throw EErreurMajSecuCol10(QStringLiteral("Sauvegarde non effectuée."));
            }
        }
        RendreDB().reset();   // the copy is taken of a closed base
        Sauvegarder(sauvegarde);
        CompacterBase();
        // Both steps below work through DB(), so a base that did not open again must stop the run
        // here.
        if (!DB())
            throw EErreurMajSecuCol10(QStringLiteral("Base de données non ouverte."));
        MigrerSchemaSecu();
        TerminerSecu();
        RendreDB().reset();
        // From here on there is nothing left to copy back, so this call must stay after the last
        // change to the base.
        SupprimerSauvegarde(sauvegarde);
    } catch (const Exception& e) {
        // The base is closed before its file is overwritten by the backup.
        RendreDB().reset();
        // Without a backup file there is nothing to copy back. A copy that fails is logged with
        // both paths, and the first error still goes to the caller below.
        if (QFileInfo::exists(sauvegarde) && !Restaurer(sauvegarde))
            KWELog::Signaler(Format(QStringLiteral("TMajSecuCol10: la sauvegarde \"%s\" n'a pas pu être recopiée sur \"%s\"."),
                                    {sauvegarde, Param()}));
        throw EErreurMajSecuCol10(QStringLiteral("TMajSecuCol10: Erreur lors de la mise à jour des ") +
                                  QStringLiteral("champs collaborateur et sécurité. \r\n") + e.Message());
    }
    RendreDB().reset();
}
