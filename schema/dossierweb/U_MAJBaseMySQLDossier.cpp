// The catch-up of a web dossier copy: the version read once, the steps above it queued under their
// guards, the batches sent, then the web-entry dates of the local base copied when the copy holds
// none. The guards ask the schema cache, which this run keeps up to date with what it queues, so
// that a later step of the same run sees a column, an index or a length changed by an earlier one.
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"

#include "common/D_BDDCommun.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_InfoSchemaMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_Transaction.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier_Structure.h"

#include <QSet>
#include <memory>

namespace {

// The journal is shared by every run in the process. As a local static it is built at the first
// call, so no other static object can use it too early.
TJournalBaseMySQLDossier& JournalBaseMySQLDossierCourant()
{
    static TJournalBaseMySQLDossier journal;
    return journal;
}

// Splits a list of definitions at the commas outside parentheses.
QStringList DecouperDefinitionsDossierWeb(const QString& Texte)
{
    // Depth is counted so that a comma inside a type or a key list does not split: "A
    // DECIMAL(10,2), B INT" gives two parts, and "KEY K (A, B)" stays one. A trailing comma adds
    // no empty part at the end.
    QStringList r;
    int profondeur = 0;
    QString courant;
    for (const QChar c : Texte) {
        if (c == QLatin1Char('('))
            ++profondeur;
        else if (c == QLatin1Char(')'))
            --profondeur;
        if (c == QLatin1Char(',') && profondeur == 0) {
            r << courant.trimmed();
            courant.clear();
        } else
            courant += c;
    }
    if (!courant.trimmed().isEmpty())
        r << courant.trimmed();
    return r;
}

// The length of a VARCHAR(n) definition, 0 for any other type.
int LongueurDefinitionDossierWeb(const QString& Definition)
{
    // The type is the second word and must touch its parenthesis: "X VARCHAR(32) DEFAULT ''" gives
    // the word "VARCHAR(32)", whose text from position 8 up to the ")" is 32. Written "VARCHAR
    // (32)" it would give 0, and the cache would hold a wrong length.
    const QStringList mots = Definition.simplified().split(QLatin1Char(' '));
    if (mots.size() < 2)
        return 0;
    const QString type = mots.at(1).toUpper();
    if (!type.startsWith(QLatin1String("VARCHAR(")))
        return 0;
    return type.mid(8, type.indexOf(QLatin1Char(')')) - 8).toInt();
}

QString PremierMotDossierWeb(const QString& Texte) { return Texte.simplified().section(QLatin1Char(' '), 0, 0); }

// The name of the index a key definition creates ("PRIMARY" for the primary key), empty for a
// column definition.
QString IndexDefinitionDossierWeb(const QString& Definition)
{
    // The name is read up to the next blank, so a definition must keep it apart from its
    // parenthesis: "KEY K (A)" gives K, but "KEY K(A)" would give "K(A)" and later index guards
    // would miss it. Both "UNIQUE KEY K (A)" and "UNIQUE K (A)" give K.
    const QStringList mots = Definition.simplified().split(QLatin1Char(' '));
    const QString premier = mots.value(0).toUpper();
    if (premier == QLatin1String("PRIMARY"))
        return QStringLiteral("PRIMARY");
    if (premier == QLatin1String("UNIQUE"))
        return mots.value(1).compare(QLatin1String("KEY"), Qt::CaseInsensitive) == 0 ? mots.value(2) : mots.value(1);
    if (premier == QLatin1String("KEY") || premier == QLatin1String("INDEX"))
        return mots.value(1);
    return QString();
}

// One catch-up of one copy; an object serves for a single call of Executer. Batch A takes the
// structure changes and most row updates, batch B the row updates that must come after them. The
// cache is read and written by the guards, so each queued change of structure has to be recorded
// there, or a later step of the run would decide on an outdated picture.
class TMiseANiveauDossierWeb {
public:
    explicit TMiseANiveauDossierWeb(TKWEDataBase* Base)
        : FBase(Base), FLotA(Base), FLotB(Base), FCache(std::make_unique<TInfoSchemaMySQL>(Base))
    {
    }

    void Executer()
    {
        LireVersion();
        // The numbers must stay ascending, since each step raises FVersion as it ends. A copy at
        // 316 runs 317, 318 and 319. There is no step 303: a copy at 302 goes on to 304, and one
        // at 303 does too. A new step needs its number here and its case in Etape.
        static constexpr int KEtapes[] = {295, 296, 297, 298, 299, 300, 301, 302, 304, 305, 306, 307,
                                          308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319};
        for (const int n : KEtapes)
            if (FVersion < n)
                Etape(n);
        // A goes first because the updates of B write to columns that A may have added. After step
        // 319, which validates A itself, nothing more is put on this batch.
        FLotA.Valider();
        // Done at each run, whatever the version, and before B is validated, so that the row
        // updates of B reach tables already converted and can be rolled back together.
        ConvertirTablesTransactionnelles();
        CopierDatesSaisieWeb();
        FLotB.Valider();
    }

private:
    // ---- Statements ----
    void Envoyer(TTransaction& Lot, const QString& Requete)
    {
        // The journal is told before the statement runs, so a statement that fails is still
        // recorded. It receives the batch's letter and the SQL text; an empty journal is skipped.
        if (const auto& journal = JournalBaseMySQLDossierCourant())
            journal(&Lot == &FLotA ? QStringLiteral("A") : QStringLiteral("B"), Requete);
        Lot.ExecuterSQL(Requete);
    }
    void A(const QString& Requete) { Envoyer(FLotA, Requete); }
    // Reads the copy itself, outside both batches, so what is still waiting in a batch may not
    // show in the result. The journal notes such reads under "L"; the version query and the table
    // list do not pass here and are not noted.
    std::unique_ptr<TKWEQuery> LireCopie(const QString& Requete)
    {
        if (const auto& journal = JournalBaseMySQLDossierCourant())
            journal(QStringLiteral("L"), Requete);
        return KWEBdd::CreerRequete(FBase, Requete, true);
    }
    static QString Texte(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

    // The local accounting base must already be registered under this name. It is asked for only
    // by the parts that copy rows from it (steps 296 and 319 and the web-entry dates), so a
    // missing base stops the run there and not at the start.
    TKWEDataBase* BaseLocale()
    {
        TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA"));
        if (!b)
            throw TKWEDALException(QStringLiteral("Base de données \"%1\" manquante !").arg(QStringLiteral("DB_D_COMPTA")));
        return b;
    }

    // ---- Version ----
    void LireVersion()
    {
        auto q = KWEBdd::CreerRequete(FBase, QStringLiteral("SELECT VER_NUM FROM VERSION"), true);
        // An empty VERSION table counts as version 0, so all the steps run. The flag remembers the
        // missing row, because an UPDATE on an empty table would change nothing and the version
        // would never be kept.
        FVersionVide = q->Eof();
        FVersion = FVersionVide ? 0 : q->FieldByName(QStringLiteral("VER_NUM"))->AsInteger();
    }
    // Writes the version on the batch; an empty VERSION table gets its row.
    void FixerVersionMySQL(int N, TTransaction& Lot)
    {
        // The row is inserted once; clearing the flag makes the following steps update it. On an
        // empty table, step 295 inserts 295 and step 296 updates it to 296.
        if (FVersionVide) {
            Envoyer(Lot, QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (%1)").arg(N));
            FVersionVide = false;
        } else
            Envoyer(Lot, QStringLiteral("UPDATE VERSION SET VER_NUM = %1").arg(N));
        // Raised as soon as the statement is handed over, since Executer compares the next step
        // with this value and not with the server's.
        FVersion = N;
    }
    void AjouterFonctionMySQL(const QString& Code, const QString& Libelle)
    {
        // With "insert ignore", a row that would repeat a unique key is skipped without an error,
        // so running the step again does not stop the batch.
        A(QStringLiteral("insert ignore into fonction (fonc_code, fonc_lib) values (%1, %2)").arg(Texte(Code), Texte(Libelle)));
    }

    // ---- Schema, as the server has it plus what this run queued ----
    // Whether the table is on the server (names read once) or created by this run.
    bool TableConnue(const QString& Table)
    {
        // The list is read at the first question and kept for the whole run. Tables created later
        // in the run are therefore looked up in FTablesCreees, not here.
        if (!FTablesServeurLues) {
            const auto* m = dynamic_cast<const TKWEMoteurMySQL*>(FBase->Moteur());
            const QString schema = m ? m->NomBaseDeDonnees() : FBase->DatabaseName();
            // The schema name is put between quotes in the SQL text and not passed as a parameter,
            // so it is checked as an identifier first.
            KWEBdd::VerifierIdentifiant(schema);
            auto q = KWEBdd::CreerRequete(
                FBase, QStringLiteral("select TABLE_NAME from information_schema.TABLES where (table_schema = '%1')").arg(schema),
                true);
            for (q->First(); !q->Eof(); q->Next())
                FTablesServeur.insert(q->Fields()[0]->AsString().toUpper());
            FTablesServeurLues = true;
        }
        // Both sets hold upper-case names, so the comparison ignores case whatever spelling the
        // server returns. Names must be put in upper case before they are added to either set.
        return FTablesServeur.contains(Table.toUpper()) || FTablesCreees.contains(Table.toUpper());
    }
    // Only tables absent from the server are recorded as created.
    bool TableCreeeParCetteExecution(const QString& Table) const { return FTablesCreees.contains(Table.toUpper()); }
    bool ColonneExiste(const QString& Table, const QString& Colonne)
    {
        // An unknown table answers false without a question to the cache. True means that the
        // column is already there: AjouterColonne then adds nothing, and Elargir and the guarded
        // updates may go on.
        return TableConnue(Table) && FCache->AjouterChampMySQLNonExiste(Table, Colonne);
    }
    bool IndexExiste(const QString& Table, const QString& Index)
    {
        return TableConnue(Table) && FCache->AjouterIndexMySQLNonExiste(Table, Index);
    }
    void CacheColonne(const QString& Table, const QString& Colonne, int Longueur)
    {
        TKWEMemTable& t = FCache->TableChamps();
        // The key search works on the active index, so the index is chosen before FindKey; its two
        // values must be given in the index's order, table then column.
        t.SetIndexName(QStringLiteral("PrimaryKey"));
        // An existing entry is edited and not doubled: a column that has just been widened keeps
        // one row, with its new length.
        if (t.FindKey({Variant(Table.toUpper()), Variant(Colonne.toUpper())}))
            t.Edit();
        else {
            t.Append();
            t.FieldByName(QStringLiteral("TABLE_NAME"))->SetAsString(Table.toUpper());
            t.FieldByName(QStringLiteral("COLUMN_NAME"))->SetAsString(Colonne.toUpper());
        }
        // The length is 0 for a type other than VARCHAR, as LongueurDefinitionDossierWeb returns
        // it. Elargir compares this value with the length it wants.
        t.FieldByName(QStringLiteral("COLUMN_LENGTH"))->SetAsInteger(Longueur);
        t.Post();
    }
    void CacheIndex(const QString& Table, const QString& Index)
    {
        TKWEMemTable& t = FCache->TableIndex();
        t.SetIndexName(QStringLiteral("PrimaryKey"));
        // An index has no length to update, so an entry already present is left as it is.
        if (t.FindKey({Variant(Table.toUpper()), Variant(Index.toUpper())}))
            return;
        t.Append();
        t.FieldByName(QStringLiteral("TABLE_NAME"))->SetAsString(Table.toUpper());
        t.FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(Index.toUpper());
        t.Post();
    }

    // ---- Transactional tables ----
    // The copy's tables roll back with their transaction (InnoDB). A table whose counter is not
    // the first column of a key numbers its rows per group of the key's first columns, which only
    // MyISAM does: it stays MyISAM.
    static bool CompteurParGroupe(const QString& Colonnes, const QString& Cles)
    {
        QString compteur;
        // The counter is the column whose definition contains AUTO_INCREMENT. MySQL accepts one
        // such column per table, so the last one found is the only one.
        for (const QString& d : DecouperDefinitionsDossierWeb(Colonnes))
            if (d.contains(QLatin1String("AUTO_INCREMENT"), Qt::CaseInsensitive))
                compteur = PremierMotDossierWeb(d);
        if (compteur.isEmpty())
            return false;
        for (const QString& d : DecouperDefinitionsDossierWeb(Cles)) {
            const qsizetype ouvrante = d.indexOf(QLatin1Char('('));
            if (ouvrante < 0)
                continue;
            // Takes the text between "(" and the first "," or ")", then drops a sort word and
            // backquotes. With a counter N, "PRIMARY KEY (A, N)" gives A, no match, so the table
            // stays MyISAM; "PRIMARY KEY (N)" gives N and the table can be InnoDB.
            const QString premiere = d.mid(ouvrante + 1).section(QLatin1Char(','), 0, 0).section(QLatin1Char(')'), 0, 0).trimmed();
            // One key that starts with the counter is enough for InnoDB, even when another key
            // holds it in second place.
            if (premiere.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('`')).compare(compteur, Qt::CaseInsensitive) == 0)
                return false;
        }
        return true;
    }
    // The copy's MyISAM tables that InnoDB can hold (their counter, if any, first in a key),
    // read from information_schema at each opening, converted one by one; a table the server
    // refuses to convert stays as it is, and is reported.
    void ConvertirTablesTransactionnelles()
    {
        // The inner NOT EXISTS looks for an index with the counter in first place (SEQ_IN_INDEX =
        // 1), the same rule as CompteurParGroupe but applied to what the server really holds. A
        // table without a counter passes. Converted tables leave the list, so later runs find only
        // the remaining ones.
        auto q = LireCopie(QStringLiteral(
            "SELECT T.TABLE_NAME FROM information_schema.TABLES T WHERE (T.TABLE_SCHEMA = DATABASE()) AND (T.ENGINE = 'MyISAM') "
            "AND NOT EXISTS (SELECT C.COLUMN_NAME FROM information_schema.COLUMNS C WHERE (C.TABLE_SCHEMA = T.TABLE_SCHEMA) "
            "AND (C.TABLE_NAME = T.TABLE_NAME) AND (C.EXTRA LIKE '%auto_increment%') AND NOT EXISTS (SELECT S.COLUMN_NAME FROM "
            "information_schema.STATISTICS S WHERE (S.TABLE_SCHEMA = C.TABLE_SCHEMA) AND (S.TABLE_NAME = C.TABLE_NAME) AND "
            "(S.COLUMN_NAME = C.COLUMN_NAME) AND (S.SEQ_IN_INDEX = 1))) ORDER BY T.TABLE_NAME"));
        QStringList tables;
        for (q->First(); !q->Eof(); q->Next())
            tables << q->Fields()[0]->AsString();
        // The names are copied and the query released first, so that no result is still open on
        // the connection while the tables are altered.
        q.reset();
        for (const QString& t : tables) {
            // The try stands inside the loop: a refused table, or a name that fails the identifier
            // check, is reported and the next one is still attempted.
            try {
                KWEBdd::VerifierIdentifiant(t);
                const QString sql = QStringLiteral("ALTER TABLE `%1` ENGINE=InnoDB").arg(t);
                // Noted under "A" although the statement goes straight to the base and through no
                // batch. MySQL commits an ALTER TABLE by itself, so a batch could not undo it.
                if (const auto& journal = JournalBaseMySQLDossierCourant())
                    journal(QStringLiteral("A"), sql);
                KWEBdd::ExecuterSQL(FBase, sql);
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Copie en ligne : la table %1 reste non transactionnelle : %2").arg(t, QString::fromUtf8(e.what())));
            }
        }
    }

    // ---- Guarded changes ----
    void CreerTable(const QString& Table, const QString& Colonnes, const QString& Cles, const QString& Options)
    {
        // Cles must not be empty, since the text always puts a comma between the columns and the
        // keys. The engine follows from both lists: KWE_BANQUE_RELEVE, whose counter BQR_CODE is
        // its primary key, is created as InnoDB.
        QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, %3) ENGINE=%4 DEFAULT CHARSET=latin1")
                          .arg(Table, Colonnes, Cles,
                               CompteurParGroupe(Colonnes, Cles) ? QStringLiteral("MyISAM") : QStringLiteral("InnoDB"));
        if (!Options.isEmpty())
            sql += QLatin1Char(' ') + Options;
        A(sql);
        // On a table that already exists the statement has no effect, and its real columns may
        // differ from the definition. The cache must then keep what the server reported, or
        // missing columns would be taken for present and not added.
        if (TableConnue(Table))
            return;
        // A table new to the copy: its columns and keys are those of the statement.
        FTablesCreees.insert(Table.toUpper());
        for (const QString& d : DecouperDefinitionsDossierWeb(Colonnes))
            CacheColonne(Table, PremierMotDossierWeb(d), LongueurDefinitionDossierWeb(d));
        for (const QString& d : DecouperDefinitionsDossierWeb(Cles))
            if (const QString i = IndexDefinitionDossierWeb(d); !i.isEmpty())
                CacheIndex(Table, i);
    }
    // Adds the column of the definition when absent; true when it was added.
    bool AjouterColonne(const QString& Table, const QString& Definition)
    {
        const QString colonne = PremierMotDossierWeb(Definition);
        // The guard makes the step repeatable: after an interrupted run, columns already added are
        // passed over and only the missing ones are queued.
        if (ColonneExiste(Table, colonne))
            return false;
        A(QStringLiteral("ALTER TABLE %1 ADD %2").arg(Table, Definition));
        // A definition may carry key clauses after its column. For "N INT DEFAULT 0, ADD INDEX I
        // (N)", the first part records the column N with length 0; the second loses its "ADD " and
        // records the index I. A second column placed in the same definition would not be
        // recorded, so each column needs its own call.
        const QStringList parties = DecouperDefinitionsDossierWeb(Definition);
        CacheColonne(Table, colonne, LongueurDefinitionDossierWeb(parties.value(0)));
        for (int i = 1; i < parties.size(); ++i) {
            QString p = parties.at(i).simplified();
            if (p.startsWith(QLatin1String("ADD "), Qt::CaseInsensitive))
                p = p.mid(4);
            if (const QString index = IndexDefinitionDossierWeb(p); !index.isEmpty())
                CacheIndex(Table, index);
        }
        // Callers use this result to fill a new column just once, and to leave alone the values of
        // a column that was there before.
        return true;
    }
    void Elargir(const QString& Table, const QString& Colonne, int Longueur)
    {
        // An absent column is left alone, and one that already has the wanted length costs no
        // ALTER TABLE, which can rebuild the whole table. Any other length leads to the change.
        if (!ColonneExiste(Table, Colonne) || FCache->LongueurChampMySQL(Table.toUpper(), Colonne.toUpper()) == Longueur)
            return;
        A(QStringLiteral("ALTER TABLE %1 MODIFY %2 VARCHAR(%3)").arg(Table, Colonne).arg(Longueur));
        CacheColonne(Table, Colonne, Longueur);
    }
    void AjouterIndex(const QString& Table, const QString& Colonne)
    {
        // The column's name serves as the index's name, because MySQL names an index declared
        // without one after its first column. An index on the same column under another name is
        // not recognised here.
        if (IndexExiste(Table, Colonne))
            return;
        A(QStringLiteral("ALTER TABLE %1 ADD INDEX (%2)").arg(Table, Colonne));
        CacheIndex(Table, Colonne);
    }

    // ---- Steps ----
    void Etape(int N)
    {
        switch (N) {
        case 295: Etape295(); break;
        case 296: Etape296(); break;
        case 297:
            AjouterColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_DATE_BLOC_ENT DATETIME DEFAULT 0"));
            AjouterColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_ADHER_SCONS TINYINT(1) DEFAULT 0"));
            AjouterColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_SAISIE VARCHAR(1) DEFAULT 'C'"));
            // Each update runs only when its column is present, as a copy may lack one of these
            // tables or columns and the statement would then stop the batch. Once no 'B' is left,
            // running it again changes nothing.
            for (const auto& [t, c] : {std::pair{"KWE_BANQUE_LIGNE", "KWE_LI_REGL"}, std::pair{"BANQUE", "BQE_REGL"},
                                       std::pair{"ECHEANCE", "ECH_REGL"}, std::pair{"HISTO_LIGNE_ECRITURE", "HLE_REGL"},
                                       std::pair{"LIGNE_ECRITURE", "LE_REGL"}, std::pair{"TIERS", "TIER_REGL"}})
                if (ColonneExiste(QLatin1String(t), QLatin1String(c)))
                    A(QStringLiteral("UPDATE %1 SET %2 = 'X' WHERE %2 = 'B'").arg(QLatin1String(t), QLatin1String(c)));
            break;
        case 298:
            AjouterColonne(QStringLiteral("ECRITURE"), QStringLiteral("ECR_VERIF VARCHAR(1) DEFAULT ''"));
            AjouterColonne(QStringLiteral("HISTO_ECRITURE"), QStringLiteral("HE_VERIF VARCHAR(1) DEFAULT ''"));
            break;
        case 299: Elargir(QStringLiteral("DOCUMENT_COMPTE"), QStringLiteral("DCPT_LIB"), 200); break;
        case 300:
            AjouterColonne(QStringLiteral("KWE_BANQUE_INFO"), QStringLiteral("KWE_LI_OPE VARCHAR(2) DEFAULT ''"));
            AjouterIndex(QStringLiteral("ECRITURE"), QStringLiteral("ECR_GED"));
            break;
        case 301:
            AjouterFonctionMySQL(QStringLiteral("OECH"), QStringLiteral("Echéancier"));
            AjouterFonctionMySQL(QStringLiteral("OEBA"), QStringLiteral("Edition des balances âgées"));
            AjouterFonctionMySQL(QStringLiteral("OEB1"), QStringLiteral("Edition des balances générales"));
            AjouterFonctionMySQL(QStringLiteral("OEGL"), QStringLiteral("Edition du grand livre"));
            AjouterFonctionMySQL(QStringLiteral("OTIE"), QStringLiteral("Tiers"));
            AjouterFonctionMySQL(QStringLiteral("OPCC"), QStringLiteral("Visualisation complète du plan comptable"));
            break;
        case 302: AjouterFonctionMySQL(QStringLiteral("OTAB"), QStringLiteral("Tableau de bord")); break;
        case 304:
            Elargir(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_LET"), 5);
            Elargir(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_LET"), 5);
            Elargir(QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET"), 5);
            break;
        case 305: AjouterColonne(QStringLiteral("COMPTE"), QStringLiteral("CPT_LET_NON_RAN TINYINT(1) DEFAULT 0")); break;
        case 306:
            AjouterColonne(QStringLiteral("LISTE_SOCIETE_MEMBRE"), QStringLiteral("LSM_NON_INTEGRE_FISC TINYINT(1) DEFAULT 0"));
            break;
        case 307: Elargir(QStringLiteral("COMPTE"), QStringLiteral("CPT_LIB"), 50); break;
        case 308:
            AjouterColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_LET_PARTIEL TINYINT(1) DEFAULT 1"));
            AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_LET_PARTIEL TINYINT(1) DEFAULT 0"));
            AjouterColonne(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_LET_PARTIEL TINYINT(1) DEFAULT 0"));
            break;
        case 309:
            AjouterColonne(QStringLiteral("KWE_BANQUE_INFO"), QStringLiteral("KWE_LI_GED VARCHAR(32) DEFAULT ''"));
            AjouterColonne(QStringLiteral("KWE_BANQUE_VENTILE"), QStringLiteral("KWE_LI_GED VARCHAR(32) DEFAULT ''"));
            break;
        case 310:
            CreerTable(QStringLiteral("KWE_BANQUE_RELEVE"),
                       QStringLiteral("BQR_CODE int(11) NOT NULL AUTO_INCREMENT, KWE_CODE int(11) DEFAULT 0, "
                                      "BQR_ETAB varchar(5) DEFAULT NULL, BQR_GUICHET varchar(5) DEFAULT NULL, "
                                      "BQR_CPT varchar(11) DEFAULT NULL, BQR_RIB varchar(2) DEFAULT NULL, "
                                      "BQR_IBAN varchar(50) DEFAULT NULL, BQR_SWIFT varchar(16) DEFAULT NULL, "
                                      "BQR_LIB varchar(50) DEFAULT NULL"),
                       QStringLiteral("PRIMARY KEY (BQR_CODE)"), QString());
            break;
        case 311:
            AjouterIndex(QStringLiteral("ECRITURE"), QStringLiteral("ECR_CODE_MDB"));
            AjouterIndex(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_CODE_MDB"));
            break;
        case 312:
            for (const char* c : {"CT_CUM_F_HT", "CT_CUM_F_TVA", "CT_DEJA_DECL_HT_DEC", "CT_DEJA_DECL_TVA_DEC", "CT_CUM_F_HT_DEC",
                                  "CT_CUM_F_TVA_DEC", "CT_CUM_F_HT_DEC_SAISIE", "CT_CUM_F_TVA_DEC_SAISIE"})
                AjouterColonne(QStringLiteral("CERFA_TVA"), QLatin1String(c) + QStringLiteral(" DOUBLE DEFAULT 0"));
            AjouterColonne(QStringLiteral("CERFA_TVA"), QStringLiteral("CT_SAISIE_DEC VARCHAR(1) DEFAULT 'N'"));
            break;
        case 313:
            AjouterColonne(QStringLiteral("UNITE_COMPTE"), QStringLiteral("UC_NUM_QTE INTEGER DEFAULT 1"));
            AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_QTE2 DOUBLE DEFAULT 0"));
            AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("UN_CODE2 VARCHAR(5) DEFAULT ''"));
            AjouterColonne(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_QTE2 DOUBLE DEFAULT 0"));
            AjouterColonne(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("UN_CODE2 VARCHAR(5) DEFAULT ''"));
            AjouterColonne(QStringLiteral("ANALYTIQUE"), QStringLiteral("ANA_QTE2 DOUBLE DEFAULT 0"));
            AjouterColonne(QStringLiteral("HISTO_ANALYTIQUE"), QStringLiteral("HANA_QTE2 DOUBLE DEFAULT 0"));
            break;
        case 314:
            AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_CODE_TEMP DOUBLE DEFAULT 0"));
            AjouterColonne(QStringLiteral("ECRITURE"), QStringLiteral("ECR_CODE_TEMP DOUBLE DEFAULT 0"));
            break;
        case 315:
            AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_DATE_LET DATETIME DEFAULT 0"));
            AjouterColonne(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_DATE_LET DATETIME DEFAULT 0"));
            break;
        case 316:
            // Step 308 adds this column as TINYINT(1), and this step turns it into text. In a copy
            // coming from before 308, both happen in one run: the guard sees the column queued by
            // 308 through the cache, whose length then goes from 0 to 1.
            if (ColonneExiste(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_LET_PARTIEL"))) {
                A(QStringLiteral("ALTER TABLE PARAMETRE MODIFY PAR_LET_PARTIEL VARCHAR(1) DEFAULT 'C'"));
                CacheColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_LET_PARTIEL"), 1);
            }
            break;
        case 317:
            AjouterColonne(QStringLiteral("ECRITURE"), QStringLiteral("ECR_THREADID DOUBLE DEFAULT 0"));
            // Sent with B, after the ALTER TABLE of step 314 in batch A that may have added
            // ECR_CODE_TEMP.
            Envoyer(FLotB, QStringLiteral("UPDATE ECRITURE SET ECR_CODE_TEMP = 0"));
            break;
        case 318: {
            // A FONCTION table that this run creates holds no row yet.
            bool present = false;
            // The SELECT goes straight to the server, where a table still waiting in batch A may
            // not exist yet; asking it would fail. For such a table the answer is known without
            // the query, and the row is simply added.
            if (!TableCreeeParCetteExecution(QStringLiteral("FONCTION")))
                present = !LireCopie(QStringLiteral("SELECT FONC_CODE FROM FONCTION WHERE (FONC_CODE = 'TGED')"))->Eof();
            if (!present)
                AjouterFonctionMySQL(QStringLiteral("TGED"), QStringLiteral("GED : liaison des documents"));
            break;
        }
        case 319:
            Etape319();
            // The version goes after the copied references: a failed copy is made again next time.
            FixerVersionMySQL(319, FLotB);
            // Returns before the common version line below, which would write 319 on batch A ahead
            // of the copied rows.
            return;
        }
        // Each step puts its version on batch A after its own statements, so the version stored
        // never runs ahead of the changes sent before it. MySQL commits at each CREATE or ALTER
        // TABLE, so the batch cannot be undone as a whole; the version tells how far it went, and
        // the guards let a half-done step run again.
        FixerVersionMySQL(N, FLotA);
    }

    void Etape295()
    {
        // Tables come before columns: a table created here has its columns in the cache, so the
        // additions below find them and queue nothing twice.
        for (const TTableCreeeDossierWeb& t : KTablesCreeesDossierWeb)
            CreerTable(QLatin1String(t.Table), QLatin1String(t.Colonnes), QLatin1String(t.Cles), QLatin1String(t.Options));
        for (const TColonnesAjouteesDossierWeb& t : KColonnesAjouteesDossierWeb) {
            const QString table = QLatin1String(t.Table);
            // Covers a copy that already had LE_DATE_TVA; its empty dates are set to 0 before the
            // other columns of the table are handled.
            if (table == QLatin1String("LIGNE_ECRITURE")
                && ColonneExiste(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_DATE_TVA")))
                A(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_DATE_TVA = 0 WHERE (LE_DATE_TVA IS NULL)"));
            for (const char* d : t.Colonnes) {
                const QString definition = QString::fromUtf8(d);
                const QString colonne = PremierMotDossierWeb(definition);
                // The result matters for the fills below. LE_VAL_ECR, for instance, takes the
                // value of LE_VAL only in the run that adds it, so later amounts are not
                // overwritten. PAR_CHOIX_SAISIE does not test the result: its NULLs are set to 1
                // even when the column was there before.
                const bool ajoutee = AjouterColonne(table, definition);
                if (ajoutee && colonne == QLatin1String("ECR_DATE_VALEUR_SELVO"))
                    A(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VALEUR_SELVO = 0 WHERE (ECR_DATE_VALEUR_SELVO IS NULL)"));
                else if (ajoutee && colonne == QLatin1String("LE_VAL_ECR"))
                    A(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_VAL_ECR = LE_VAL WHERE (LE_VAL IS NOT NULL)"));
                else if (colonne == QLatin1String("PAR_CHOIX_SAISIE"))
                    A(QStringLiteral("UPDATE PARAMETRE SET PAR_CHOIX_SAISIE = 1 WHERE (PAR_CHOIX_SAISIE IS NULL)"));
                else if (ajoutee && colonne == QLatin1String("PAR_MODE_PUBLICATION_SELVO"))
                    A(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0 WHERE (PAR_MODE_PUBLICATION_SELVO IS NULL)"));
                else if (ajoutee && colonne == QLatin1String("PAR_DATE_VALEUR_SELVO"))
                    A(QStringLiteral("UPDATE PARAMETRE SET PAR_DATE_VALEUR_SELVO = 0 WHERE (PAR_DATE_VALEUR_SELVO IS NULL)"));
            }
        }
        Elargir(QStringLiteral("KWE_BANQUE_INFO"), QStringLiteral("KWE_LIB"), 50);
        Elargir(QStringLiteral("KWE_BANQUE_VENTILE"), QStringLiteral("KWE_LIB"), 50);
        Elargir(QStringLiteral("COMPTE"), QStringLiteral("CPT_REGROUP_EC"), 20);
        Elargir(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_LIB"), 50);
        Elargir(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_LIB"), 50);
        // The web-entry flag: reset in client access, else set on the copy that gains it.
        const bool accesClient = DataModuleBDDCommun()->ModeAccesClient();
        // Four cases: column present in client access, reset to 0; present otherwise, left as it
        // is; absent in client access, added and set to 0; absent otherwise, added and set to 1.
        if (ColonneExiste(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_BRIVOLA"))) {
            if (accesClient)
                A(QStringLiteral("UPDATE PARAMETRE SET PAR_BRIVOLA = 0"));
        } else {
            AjouterColonne(QStringLiteral("PARAMETRE"), QStringLiteral("PAR_BRIVOLA TINYINT(1) DEFAULT 0"));
            A(QStringLiteral("UPDATE PARAMETRE SET PAR_BRIVOLA = %1").arg(accesClient ? 0 : 1));
        }
    }

    // A date column as DATE('y-m-d'); NULL for no date.
    static QString DateCopie(TField* Champ)
    {
        // NULL is tested first, because reading an empty field as a date would give a date value
        // and not the absence of one.
        if (Champ->IsNull())
            return QStringLiteral("NULL");
        return KWEBdd::TDateTimeToStr(Champ->AsDateTime());
    }

    void Etape296()
    {
        // The copy's banks are emptied and written again from the local base, so rows known only
        // to the copy do not survive. The delete must stay ahead of the inserts in the same batch.
        A(QStringLiteral("delete from banque"));
        auto q = KWEBdd::CreerRequete(BaseLocale(), QStringLiteral("SELECT * FROM BANQUE"), true);
        // The order must match the column list of the INSERT below, after bqe_code. The null entry
        // marks the seventh place, that of tier_code, which is a number and is written without
        // quotes. The two dates are added after the loop; a column added here needs its name in
        // the INSERT at the same rank.
        static const char* const KTextes[] = {"BQE_LIB",      "BQE_DOM",    "BQE_ETAB",   "BQE_GUICHET", "BQE_CPT",
                                              "BQE_REGL",     nullptr,      "BQE_NUM_VOIE", "BQE_NAT_VOIE", "BQE_HAMEAU",
                                              "BQE_CPLT",     "BQE_POSTAL", "BQE_BUREAU", "BQE_IBAN",    "BQE_SWIFT",
                                              "BQE_RUM"};
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList valeurs{QString::number(q->FieldByName(QStringLiteral("BQE_CODE"))->AsInteger())};
            for (const char* c : KTextes)
                valeurs << (c ? Texte(q->FieldByName(QLatin1String(c))->AsString())
                              : QString::number(q->FieldByName(QStringLiteral("TIER_CODE"))->AsInteger()));
            valeurs << DateCopie(q->FieldByName(QStringLiteral("BQE_DATE_RUM")))
                    << DateCopie(q->FieldByName(QStringLiteral("BQE_DATE_FRST")));
            A(QStringLiteral("insert into banque (bqe_code, bqe_lib, bqe_dom, bqe_etab, bqe_guichet, bqe_cpt, bqe_regl, "
                             "tier_code, bqe_num_voie, bqe_nat_voie, bqe_hameau, bqe_cplt, bqe_postal, bqe_bureau, "
                             "bqe_iban, bqe_swift, bqe_rum, bqe_date_rum, bqe_date_frst) values (%1)")
                  .arg(valeurs.join(QStringLiteral(", "))));
        }
    }

    void Etape319()
    {
        AjouterColonne(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_FACTURE VARCHAR(20) DEFAULT ''"));
        AjouterColonne(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_FACTURE VARCHAR(20) DEFAULT ''"));
        // The new columns must exist on the server before B writes to them, so A is sent here and
        // not left to the end of Executer.
        FLotA.Valider();
        TKWEDataBase* locale = BaseLocale();
        // Queues one UPDATE on B per local row whose reference is not empty; a NULL reference is
        // left out too, since a comparison with NULL is not true in SQL. Rows are matched by the
        // same code on both sides, and a code absent from the copy changes nothing. Running the
        // copy again writes the same values.
        const auto copier = [&](const QString& Table, const QString& Code, const QString& Facture) {
            auto q = KWEBdd::CreerRequete(
                locale, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 <> \"\"").arg(Code, Facture, Table), true);
            // The two fields are looked up once and reused for every row; they follow the query's
            // current record and must not outlive it.
            TField* code = q->FieldByName(Code);
            TField* facture = q->FieldByName(Facture);
            for (q->First(); !q->Eof(); q->Next())
                Envoyer(FLotB, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE (%4 = %5)")
                                   .arg(Table, Facture, Texte(facture->AsString()), Code)
                                   .arg(code->AsInteger()));
        };
        copier(QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_CODE"), QStringLiteral("LE_FACTURE"));
        copier(QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("HLE_CODE"), QStringLiteral("HLE_FACTURE"));
    }

    // The web-entry dates of the local base, when the copy holds none.
    void CopierDatesSaisieWeb()
    {
        // One dated entry in the copy is enough to skip the whole copy. The test is made at every
        // run, whatever the version, so a copy without dates is filled at a later opening, once
        // the local base has some.
        auto n = LireCopie(QStringLiteral("select count(ecr_code) as nb from ecriture where (ecr_brivola > 0)"));
        if (n->FieldByName(QStringLiteral("nb"))->AsInteger() != 0)
            return;
        auto q = KWEBdd::CreerRequete(BaseLocale(),
                                      QStringLiteral("SELECT ECR_CODE, ECR_BRIVOLA FROM ECRITURE WHERE (ECR_BRIVOLA > 0)"), true);
        TField* code = q->FieldByName(QStringLiteral("ECR_CODE"));
        TField* date = q->FieldByName(QStringLiteral("ECR_BRIVOLA"));
        for (q->First(); !q->Eof(); q->Next()) {
            int a = 0, m = 0, j = 0;
            DecodeDate(date->AsDateTime(), a, m, j);
            // The date goes as three numbers joined by MySQL: 5 March 2021 gives
            // CONCAT('2021','-', '3','-', '5'), and DATE reads 2021-3-5 without leading zeros. The
            // time of day is dropped. Rows are found by ECR_CODE_MDB, which is compared with the
            // local ECR_CODE, not by the copy's own ECR_CODE.
            Envoyer(FLotB, QStringLiteral("UPDATE ECRITURE SET ECR_BRIVOLA = DATE(CONCAT('%1','-', '%2','-', '%3')) "
                                          "WHERE (ECR_CODE_MDB = %4)")
                               .arg(a)
                               .arg(m)
                               .arg(j)
                               .arg(code->AsInteger()));
        }
    }

    // Not owned: the caller's base must stay alive for the whole run, as the batches and the cache
    // were built on it.
    TKWEDataBase* FBase;
    // FLotA is validated before FLotB. Envoyer tells them apart by address to name them in the
    // journal.
    TTransaction FLotA, FLotB;
    std::unique_ptr<TInfoSchemaMySQL> FCache;
    // The version reached so far in this run, which may be ahead of the server's until the batch
    // is validated.
    int FVersion = 0;
    bool FVersionVide = false;
    bool FTablesServeurLues = false;
    // Upper-case names. The first set is what the server had when it was asked, the second what
    // this run queued; step 318 relies on the difference.
    QSet<QString> FTablesServeur, FTablesCreees;
};

}   // namespace

void MettreANiveauBaseMySQLDossier(TKWEDataBase* Base)
{
    // The object lives for this one call, so every opening starts with a new version reading, a
    // new cache and empty batches. An error in a step or a batch leaves through here to the
    // caller; only refused table conversions are held back and reported.
    TMiseANiveauDossierWeb(Base).Executer();
}

TJournalBaseMySQLDossier DefinirJournalBaseMySQLDossier(TJournalBaseMySQLDossier Journal)
{
    // The previous journal is moved out before the new one takes its place and is handed back, so
    // a caller can restore it afterwards. An empty journal turns the noting off.
    TJournalBaseMySQLDossier ancien = std::move(JournalBaseMySQLDossierCourant());
    JournalBaseMySQLDossierCourant() = std::move(Journal);
    return ancien;
}

TJournalBaseMySQLDossier JournalBaseMySQLDossier() { return JournalBaseMySQLDossierCourant(); }
