// libFuzzer target of the check of the web operations journal's statements: a statement taken is
// taken again with blanks around it, and is refused on another base, followed by a second
// statement or by a comment; every refusal says why and nothing taken comes with a reason.
// Differential oracle: for every statement taken, the Jet stand-in's SQLite text is prepared on a
// base holding the journal's tables and tables off the list, under an authorizer that notes what
// SQLite reads and writes: every table it notes is on the list; the same again with each listed
// table of the statement put off the list in turn (where the check still takes it). MySQL's text
// of a statement taken names only tables of the list as the check reads it.
// Oracle of the server's reading of adjacent literals: the text MySQL receives for a statement
// taken (translated, its literals escaped) is read by a lexer of MySQL's own rules (backslash
// escapes, doubled quotes, back-quoted names, "#", "-- " and "/* */" comments): no text literal
// follows another with only blanks or comments between them, which the server would join into
// one (a LIKE pattern of any length, a wildcard inside it).
// Second oracle: every statement taken runs on the stand-in's base (a few rows in each table)
// under the journal's guard, within its time and memory: its translations take less than a few
// seconds, it ends (run, refused or stopped) within the guard's time and a margin (processor time
// of the thread, which a loaded machine does not stretch), and SQLite's memory rises by no more
// than a few times the guard's longest text. Nothing it writes stays.
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "fuzz/FuzzSupport.h"
#include "platform/jet/GardeSQLite.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"
#include "platform/db/SqlTokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

namespace {

sqlite3* GBase = nullptr;

// Every table of the list with the columns the seeds use, and tables a statement must never reach.
void PreparerBase()
{
    sqlite3_open(":memory:", &GBase);
    EnregistrerFonctionsJet(GBase);
    const QString colonnes = QStringLiteral("(CPT_CODE TEXT, CPT_LIB TEXT, ECR_CODE INTEGER, ECR_LIB TEXT, TIER_RS TEXT, "
                                            "LET_CODE INTEGER, JNL_CODE TEXT, TA_CODE INTEGER, TA_NOTE TEXT, X TEXT, Y INTEGER)");
    QString sql;
    for (const QString& t : TablesDossierSynchro())
        sql += QStringLiteral("CREATE TABLE %1 %2;").arg(t, colonnes);
    for (const char* t : {"UTILISATEUR", "MSysProprietes", "SYNCHRO_ENREG", "DOSSIER"})
        sql += QStringLiteral("CREATE TABLE %1 %2;").arg(QString::fromLatin1(t), colonnes);
    sql += QStringLiteral("CREATE VIEW VUE_UTILISATEUR AS SELECT * FROM UTILISATEUR;");
    // A few rows, so that statements have something to join, match and write.
    for (const QString& t : TablesDossierSynchro())
        for (int i = 1; i <= 3; ++i)
            sql += QStringLiteral("INSERT INTO %1 VALUES ('40%2', 'Compte %2', %2, 'Ecriture %2', 'Tiers %2', %2, 'AC', %2, 'Note %2', "
                                  "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', %2);")
                       .arg(t)
                       .arg(i);
    if (sqlite3_exec(GBase, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// Whether MySQL reads two text literals side by side in Texte (only blanks and comments between
// them), which it joins into one. Written apart from the project's tokenizer, after the server's
// lexer: "'" and '"' open a text where "\\" escapes the next character and a doubled quote
// stands for one; "`" opens a name; "#" and "-- " open a comment to the end of the line, "/*" one
// to "*/".
bool LitterauxAccolesMySQL(const QString& Texte)
{
    const qsizetype n = Texte.size();
    bool texteAvant = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = Texte[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'#' || (c == u'-' && i + 1 < n && Texte[i + 1] == u'-' && (i + 2 == n || Texte[i + 2].isSpace()))) {
            while (i < n && Texte[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && Texte[i + 1] == u'*') {
            const qsizetype fin = Texte.indexOf(QStringLiteral("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            if (texteAvant)
                return true;
            ++i;
            while (i < n) {
                if (Texte[i] == u'\\') {
                    i += 2;
                } else if (Texte[i] == c) {
                    if (i + 1 < n && Texte[i + 1] == c)
                        i += 2;
                    else
                        break;
                } else {
                    ++i;
                }
            }
            ++i;
            texteAvant = true;
            continue;
        }
        texteAvant = false;
        if (c == u'`') {
            ++i;
            while (i < n) {
                if (Texte[i] == u'`' && i + 1 < n && Texte[i + 1] == u'`')
                    i += 2;
                else if (Texte[i] == u'`')
                    break;
                else
                    ++i;
            }
        }
        ++i;
    }
    return false;
}

// The bounds of the second oracle.
constexpr int KDelaiGardeMs = 200;
constexpr qint64 KMargeMs = 2000;
constexpr qint64 KTraductionMaxMs = 3000;
constexpr sqlite3_int64 KMemoireSQLiteMax = 8 * sqlite3_int64(TGardeSQLite::KLongueurMax);

// The processor time this thread has used, in ms: what a statement costs, whatever else the
// machine runs meanwhile (a statement that outlived the guard's time would have kept using it).
qint64 TempsProcesseurMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A statement taken runs on the stand-in within the guard's time and memory.
void ExecuterSousLesBornes(const QString& Requete)
{
    qint64 debut = TempsProcesseurMs();
    QString sqlite;
    try {
        sqlite = TJetSql::VersSQLite(Requete);
    } catch (const std::exception&) {
        return;   // never run on the stand-in
    }
    QString mysql = Requete;
    try {
        Jet2MySQL::Transformer(mysql);
    } catch (const std::exception&) {
    }
    if (TempsProcesseurMs() - debut > KTraductionMaxMs)
        std::abort();
    if (sqlite3_exec(GBase, "SAVEPOINT fuzz", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    const sqlite3_int64 avant = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    TGardeSQLite garde(TablesDossierSynchro(), KDelaiGardeMs);
    debut = TempsProcesseurMs();
    try {
        garde.Executer(GBase, sqlite);
    } catch (const std::exception&) {
    }
    const qint64 duree = TempsProcesseurMs() - debut;
    const sqlite3_int64 pic = sqlite3_memory_highwater(0) - avant;
    if (sqlite3_exec(GBase, "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    if (duree > KDelaiGardeMs + KMargeMs || pic > KMemoireSQLiteMax)
        std::abort();
}

// The tables SQLite reads and writes for the stand-in's text of a statement are all on the list.
void ComparerAvecSQLite(const QString& Requete)
{
    QString sqlite;
    try {
        sqlite = TJetSql::VersSQLite(Requete);
    } catch (const std::exception&) {
        return;   // never run on the stand-in
    }
    TGardeSQLite garde({}, 0);
    if (garde.Examiner(GBase, sqlite))
        for (const QString& t : garde.TablesVues())
            if (!EstTableDossierSynchro(t))
                std::abort();
}

void Oracle(const QString& Requete)
{
    // Each listed table the statement names, in turn, is put off the list: where the check still
    // takes the statement, it did not read that place as a table, and SQLite must not read one
    // off the list there either.
    const TSqlTokens jetons(Requete);
    int variantes = 0;
    for (qsizetype k = 0; k < jetons.Count() && variantes < 8; ++k) {
        const TSqlTokenKind g = jetons[k].Kind;
        if (g != TSqlTokenKind::Word && g != TSqlTokenKind::QuotedName)
            continue;
        QString nom = jetons.TokenText(k).toString();
        if (g == TSqlTokenKind::QuotedName)
            nom = nom.mid(1, nom.size() - 2);
        if (!EstTableDossierSynchro(nom))
            continue;
        ++variantes;
        const QString variante = jetons.Slice(0, k) + QStringLiteral("UTILISATEUR") + jetons.Slice(k + 1, jetons.Count());
        QString m;
        if (ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), variante, m))
            ComparerAvecSQLite(variante);
    }
    ComparerAvecSQLite(Requete);
    // MySQL's text, by the rewriting of the program's statements and by the journal's (which the
    // guard runs, the columns' natures those of the base above).
    for (const bool journal : {false, true}) {
        QString mysql = Requete;
        try {
            if (journal)
                Jet2MySQL::TransformerJournal(mysql, [](const QString& c) {
                    static const QStringList nombres{QStringLiteral("ECR_CODE"), QStringLiteral("LET_CODE"), QStringLiteral("TA_CODE"),
                                                     QStringLiteral("Y")};
                    return nombres.contains(c) ? TNatureColonne::Nombre : TNatureColonne::Texte;
                });
            else
                Jet2MySQL::Transformer(mysql);
        } catch (const std::exception&) {
            continue;
        }
        QString m;
        QStringList tables;
        if (!ControlerTexteMoteurSynchro(mysql, TLectureSynchro::MySQL, m, &tables))
            continue;
        for (const QString& t : tables)
            if (!EstTableDossierSynchro(t))
                std::abort();
        // What the server receives: never two texts it would join.
        QString envoye = mysql;
        Jet2MySQL::GererCaractereEchappement(envoye);
        if (LitterauxAccolesMySQL(envoye))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    PreparerBase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const QString requete = kwefuzz::Texte(Data + 1, Size - 1);
    const QString base = (Data[0] & 1) ? QStringLiteral("db_d_compta ") : QStringLiteral("DB_D_COMPTA");
    QString motif;
    const bool accepte = ControlerInstructionSynchro(base, requete, motif);
    if (accepte != motif.isEmpty())
        std::abort();
    if (!accepte)
        return 0;
    const QString premier = requete.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (!premier.startsWith(QLatin1String("UPDATE")) && !premier.startsWith(QLatin1String("INSERT"))
        && !premier.startsWith(QLatin1String("DELETE")))
        std::abort();
    QString m;
    if (!ControlerInstructionSynchro(base, QStringLiteral("  ") + requete + QStringLiteral("  "), m))
        std::abort();
    if (ControlerInstructionSynchro(QStringLiteral("DB_C_COMMUN"), requete, m))
        std::abort();
    // A statement taken has closed its literals: what follows is read as statement text.
    QString sansFin = requete.trimmed();
    while (sansFin.endsWith(QLatin1Char(';')))
        sansFin = sansFin.chopped(1).trimmed();
    if (ControlerInstructionSynchro(base, sansFin + QStringLiteral("; DELETE FROM COMPTE"), m))
        std::abort();
    if (ControlerInstructionSynchro(base, sansFin + QStringLiteral(" -- x"), m))
        std::abort();
    Oracle(requete);
    ExecuterSousLesBornes(requete);
    return 0;
}
