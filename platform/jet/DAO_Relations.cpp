// Relations of the DAO subset: kept in the system table MSysRelations and enforced by triggers
// (a referring row needs its key; deleting or changing a referred key cascades or is refused).
#include "platform/jet/DAO.h"
#include "platform/jet/DAO_Interne.h"

#include <sqlite3.h>

using namespace dao;

namespace {

// An empty field list would leave the joined trigger conditions empty, and the name is what the
// triggers and the stored row are found by, so AppendRelation needs both before it builds any SQL.
void VerifierNomsRelation(const TDAORelation& r)
{
    if (r.Name.isEmpty() || r.Fields.isEmpty())
        throw EDatabaseError(QStringLiteral("Relation incomplète : %1").arg(r.Name));
}

} // namespace

// ---- Relations ----

std::vector<TDAORelation> TDAODatabase::Relations() const
{
    std::vector<TDAORelation> relations;
    // The table is made by the first AppendRelation, so its absence means no relation, not a
    // failure.
    if (Requete(*FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'MSysRelations'")).empty())
        return relations;
    for (const QStringList& l : Requete(*FBase, QStringLiteral("SELECT NOM, TABLE_, TABLE_ETRANGERE, ATTRIBUTS, CHAMPS, CHAMPS_ETRANGERS FROM MSysRelations ORDER BY rowid"))) {
        TDAORelation r;
        r.Name = l[0];
        r.Table = l[1];
        r.ForeignTable = l[2];
        r.Attributes = l[3].toInt();
        // The two lists are paired by position: "A;B" with "X;Y" gives (A, X) and (B, Y). Pairing
        // stops at the shorter list.
        const QStringList champs = l[4].split(u';'), etrangers = l[5].split(u';');
        for (qsizetype i = 0; i < champs.size() && i < etrangers.size(); ++i)
            r.Fields << qMakePair(champs[i], etrangers[i]);
        relations.push_back(r);
    }
    return relations;
}

// The position is that of the list as just read from the base; it holds only until a relation is
// added or deleted.
int TDAODatabase::IndiceRelation(const QString& NomRelation) const
{
    const auto relations = Relations();
    for (size_t i = 0; i < relations.size(); ++i)
        if (relations[i].Name.compare(NomRelation, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Checks the names and builds the SQL first, then writes the row and four triggers in one
// savepoint. Triggers 1 and 2 sit on the referring table (insert, update), 3 and 4 on the referred
// one (delete, update).
void TDAODatabase::AppendRelation(const TDAORelation& Relation)
{
    VerifierNomsRelation(Relation);
    if (IndiceRelation(Relation.Name) >= 0)
        throw EDatabaseError(QStringLiteral("La relation %1 existe déjà.").arg(Relation.Name));
    const TDAOTableDef parent = TableDef(Relation.Table);
    const TDAOTableDef enfant = TableDef(Relation.ForeignTable);
    QStringList champs, etrangers, egalAncien, egalNouveau, affectations, change, nonNul;
    for (const auto& [champ, etranger] : Relation.Fields) {
        if (parent.IndiceChamp(champ) < 0 || enfant.IndiceChamp(etranger) < 0)
            throw EDatabaseError(QStringLiteral("Champ de relation introuvable : %1 / %2").arg(champ, etranger));
        champs << champ;
        etrangers << etranger;
        // For a pair (CODE, CLIENT), these three give CLIENT = OLD.CODE to find the referring
        // rows, CODE = NEW.CLIENT to find the key, and CLIENT = NEW.CODE to carry a new key over.
        egalAncien << QStringLiteral("%1 = OLD.%2").arg(Nom(etranger), Nom(champ));
        egalNouveau << QStringLiteral("%1 = NEW.%2").arg(Nom(champ), Nom(etranger));
        affectations << QStringLiteral("%1 = NEW.%2").arg(Nom(etranger), Nom(champ));
        // IS NOT compares Null as a value, where <> would give Null and miss a change to or from
        // it.
        change << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(Nom(champ));
        nonNul << QStringLiteral("NEW.%1 IS NOT NULL").arg(Nom(etranger));
    }
    const QString p = Nom(parent.Name), e = Nom(enfant.Name);
    // DeleteRelation rebuilds these trigger names from the relation's name and the digits 1 to 4,
    // so both places must agree.
    const QString base = QStringLiteral("MSysRel_") + Relation.Name + u'_';
    const QString enfants = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(e, egalAncien.join(QStringLiteral(" AND ")));
    // A row with Null in a referring column is let through without a key; with several columns, a
    // single Null is enough.
    const QString parentManquant = QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3)")
                                       .arg(nonNul.join(QStringLiteral(" AND ")), p, egalNouveau.join(QStringLiteral(" AND ")));
    const QString requis = Texte(QStringLiteral("Impossible d'ajouter ou de modifier un enregistrement car un enregistrement associé est requis dans la table '%1'.")
                                     .arg(parent.Name));
    const QString associes = Texte(QStringLiteral("L'enregistrement ne peut pas être supprimé ou modifié car la table '%1' comprend des enregistrements associés.")
                                       .arg(enfant.Name));
    QStringList sql;
    sql << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, %4); END")
               .arg(Nom(base + u'1'), e, parentManquant, requis);
    QStringList colonnesEnfant;
    for (const QString& c : etrangers)
        colonnesEnfant << Nom(c);
    sql << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, %5); END")
               .arg(Nom(base + u'2'), colonnesEnfant.join(QStringLiteral(", ")), e, parentManquant, requis);
    QStringList colonnesParent;
    for (const QString& c : champs)
        colonnesParent << Nom(c);
    // Attributes is a set of bits: 4096 cascades deletions only, 4352 (4096 + 256) cascades
    // deletions and updates.
    if (Relation.Attributes & dbRelationDeleteCascade)
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4; END")
                   .arg(Nom(base + u'3'), p, e, egalAncien.join(QStringLiteral(" AND ")));
    else
        sql << QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, %4); END")
                   .arg(Nom(base + u'3'), p, enfants, associes);
    // The cascade must run after the key has changed: its UPDATE of the referring rows fires
    // trigger 2, which looks for the new key in the referred table. In the refusing form, an
    // update that writes the same key back passes, and the OR of the column tests needs its
    // parentheses because AND binds tighter.
    if (Relation.Attributes & dbRelationUpdateCascade)
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN UPDATE %4 SET %5 WHERE %6; END")
                   .arg(Nom(base + u'4'), colonnesParent.join(QStringLiteral(", ")), p, e, affectations.join(QStringLiteral(", ")),
                        egalAncien.join(QStringLiteral(" AND ")));
    else
        sql << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN (%4) AND %5 BEGIN SELECT RAISE(ABORT, %6); END")
                   .arg(Nom(base + u'4'), colonnesParent.join(QStringLiteral(", ")), p, change.join(QStringLiteral(" OR ")), enfants,
                        associes);
    std::lock_guard garde(FBase->Verrou());
    // A savepoint works whether or not a transaction is already open, and makes the row and its
    // triggers appear together or not at all.
    FBase->ExecuterSQLite(QStringLiteral("SAVEPOINT KWE_RELATION"));
    try {
        FBase->ExecuterSQLite(QStringLiteral("CREATE TABLE IF NOT EXISTS MSysRelations (NOM TEXT PRIMARY KEY COLLATE NOCASE, TABLE_ TEXT,"
                                             " TABLE_ETRANGERE TEXT, ATTRIBUTS INTEGER, CHAMPS TEXT, CHAMPS_ETRANGERS TEXT)"));
        FBase->ExecuterSQLite(QStringLiteral("INSERT INTO MSysRelations VALUES (%1, %2, %3, %4, %5, %6)")
                                  .arg(Texte(Relation.Name), Texte(parent.Name), Texte(enfant.Name))
                                  .arg(Relation.Attributes)
                                  .arg(Texte(champs.join(u';')), Texte(etrangers.join(u';'))));
        for (const QString& s : sql)
            FBase->ExecuterSQLite(s);
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RELATION"));
    } catch (...) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE closes it.
        FBase->ExecuterSQLite(QStringLiteral("ROLLBACK TO KWE_RELATION"));
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RELATION"));
        throw;
    }
}

void TDAODatabase::DeleteRelation(const QString& NomRelation)
{
    const auto relations = Relations();
    const int i = IndiceRelation(NomRelation);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Élément non trouvé dans cette collection : %1").arg(NomRelation));
    // The name as stored, which may differ in case from the one asked for.
    const QString nom = relations[static_cast<size_t>(i)].Name;
    std::lock_guard garde(FBase->Verrou());
    for (int k = 1; k <= 4; ++k)
        FBase->ExecuterSQLite(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(Nom(QStringLiteral("MSysRel_") + nom + u'_' + QString::number(k))));
    FBase->ExecuterSQLite(QStringLiteral("DELETE FROM MSysRelations WHERE NOM = %1").arg(Texte(nom)));
}

