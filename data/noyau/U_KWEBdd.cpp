// The database toolbox: queries, statements, script files, connections, existence tests,
// counts, single values and record state.
#include "data/noyau/U_KWEBdd.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Builds a quoted text literal through KWEValSQL, so the statements below put its result into
// their patterns without quotes of their own.
QString Litteral(const QString& Valeur)
{
    return KWEValSQL::ValeurChamp(ftString, Valeur);
}

// Gives the engine of a base or throws, with one message for a null base and another for a base
// that has no engine yet. The result is never null, which is why callers chain calls on it without
// a test.
TKWEDAL* MoteurDe(TKWEDataBase* Base)
{
    if (!Base)
        throw TKWEDALException(QStringLiteral("\"KWEDataBase\" non renseignée !"));
    if (!Base->Moteur())
        throw TKWEDALException(QStringLiteral("Aucun moteur d'attribué pour %1 !").arg(Base->Name()));
    return Base->Moteur();
}

// Goes through MoteurDe, so a null base or one without an engine throws here instead of answering
// false.
bool EstSQLite(TKWEDataBase* Base)
{
    return MoteurDe(Base)->NomMoteur() == QLatin1String("SQLite");
}

// A name inside a LIKE pattern: "_" and "%" stand for themselves.
QString MotifExact(const QString& Nom)
{
    // The backslash is the LIKE escape character. Without it "T_1" would also match "TA1", and an
    // existence test would find a table or column of another name.
    return QString(Nom).replace(QLatin1Char('_'), QStringLiteral("\\_")).replace(QLatin1Char('%'), QStringLiteral("\\%"));
}

// The query must be open. Callers pass a dereferenced temporary, which lives until the end of the
// full expression, long enough for the count to be read.
int NombreLignes(TKWEQuery& q)
{
    return q.RecordCount();
}

// Un-brackets the Jet wildcards "[#]", "[?]" and "[*]".
QString RetirerCrochetsJokers(QString Texte)
{
    return Texte.replace(QStringLiteral("[#]"), QStringLiteral("#"))
        .replace(QStringLiteral("[?]"), QStringLiteral("?"))
        .replace(QStringLiteral("[*]"), QStringLiteral("*"));
}

// Decides whether RestaurerJokers has to run. Only an INSERT or UPDATE (any letter case, leading
// spaces ignored) stores its texts; in a SELECT or DELETE a bracketed wildcard belongs to a search
// pattern and must keep its brackets.
bool DoitRestaurerJokers(const QString& Requete)
{
    if (!KWEValSQLJet::ContientJokerEntreCrochets(Requete))
        return false;
    const QString debut = Requete.trimmed().left(6).toUpper();
    return debut == QLatin1String("INSERT") || debut == QLatin1String("UPDATE");
}

// The wildcards that PreparerChaineSQLJet put in brackets are given back to the texts an INSERT
// or UPDATE stores: the brackets of the double-quoted texts are removed, in the whole of an
// INSERT, before the WHERE of an UPDATE (nothing when it has several). A single-quoted text,
// which is how KWEValSQLJet writes a text holding a bracketed wildcard, is stored as given.
QString RestaurerJokers(const QString& Requete)
{
    // Leading spaces go first because the test on the first six characters below does not trim.
    // From here on every position refers to r, not to Requete.
    QString r = Requete;
    while (!r.isEmpty() && r[0].isSpace())
        r.remove(0, 1);
    // Tokens that start at or after fin are left alone. It stays at the end of the text for an
    // INSERT and for an UPDATE without WHERE.
    qsizetype fin = r.size();
    if (r.left(6).toUpper() != QLatin1String("INSERT")) {
        const QString u = r.toUpper();
        const qsizetype premier = u.indexOf(QLatin1String("WHERE"));
        if (premier >= 0 && u.indexOf(QLatin1String("WHERE"), premier + 1) >= 0)
            return r;
        // In UPDATE T SET A = "x[#]" WHERE B LIKE "y[*]" the limit falls on the WHERE: the stored
        // text becomes "x#" while the pattern keeps "[*]".
        if (premier >= 0)
            fin = premier;
    }
    // Working on tokens rather than on the raw text keeps the change inside the double-quoted
    // texts; a bracket anywhere else in the statement is not touched.
    const TSqlTokens t(r);
    TSqlRewriter sortie(t);
    for (qsizetype k = 0; k < t.Count() && t[k].Start < fin; ++k)
        if (t[k].Kind == TSqlTokenKind::String && t.TokenText(k).front() == QLatin1Char('"'))
            sortie[k] = RetirerCrochetsJokers(sortie[k]);
    return sortie.Result();
}

// Takes over the query and frees it on return, so only the text survives. No row, no column and a
// null value all give an empty string: a caller cannot tell them from a stored empty text.
QString PremiereValeur(std::unique_ptr<TKWEQuery> q)
{
    if (q->RecordCount() == 0 || q->FieldCount() == 0)
        return QString();
    q->First();
    TField* f = q->Fields()[0];
    return f->IsNull() ? QString() : f->AsString();
}

}   // namespace

// ---- Checks ----

void KWEBdd::VerifierIdentifiant(const QString& Nom)
{
    // Names are put into the SQL as they stand, so only letters, digits, "_", "-" and "$" pass. An
    // empty name, a space, a quote, a bracket or a dot throws, which also rules out a qualified
    // name such as "base.table". Methods that build SQL around a name call this before they do so.
    bool ok = !Nom.isEmpty();
    for (const QChar c : Nom)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('$')))
            ok = false;
    if (!ok)
        throw TKWEDALException(QStringLiteral("Nom SQL incorrect \"%1\" !").arg(Nom));
}

// ---- Queries and statements ----

std::unique_ptr<TKWEQuery> KWEBdd::CreerRequete(const QString& BDD, const QString& Requete, bool Ouvrir, bool PCheck,
                                                bool VolImportant, bool ForcerSynchrone, bool ForcerEnvoiRequete)
{
    KWELog::Ecrire(QStringLiteral("CreerRequete (Début)"),
                   BDD + QStringLiteral("|Ouvrir=") + (Ouvrir ? QStringLiteral("OUI") : QStringLiteral("NON"))
                       + QLatin1Char('|') + Requete);
    auto q = std::make_unique<TKWEQuery>();
    q->SetParamCheck(PCheck);
    q->SetDatabaseName(BDD);
    // The text is rewritten only for an INSERT or UPDATE holding a bracketed wildcard; any other
    // statement goes to the query unchanged.
    q->SetSQL(DoitRestaurerJokers(Requete) ? RestaurerJokers(Requete) : Requete);
    q->VolumeImportant = VolImportant;
    q->Synchrone = ForcerSynchrone;
    q->ForcerEnvoi = ForcerEnvoiRequete;
    // With Ouvrir false the query comes back closed, which the other methods use to attach a base
    // or to execute a statement that returns no rows.
    if (Ouvrir) {
        try {
            q->Open();
        } catch (const std::exception& e) {
            // The base and the full statement are reported here because the exception alone need
            // not carry them. It is then rethrown, and the unique_ptr frees the query on the way
            // out.
            KWELog::Signaler(BDD + QLatin1Char(' ') + Requete + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
            throw;
        }
    }
    KWELog::Ecrire(QStringLiteral("CreerRequete (Fin)"), BDD + QLatin1Char('|') + Requete);
    return q;
}

std::unique_ptr<TKWEQuery> KWEBdd::CreerRequete(TKWEDataBase* Base, const QString& Requete, bool Ouvrir)
{
    // Called only for its checks: the lines below dereference Base, so a null base must throw
    // first.
    MoteurDe(Base);
    // The test avoids building the log text for each query when the log is off.
    if (KWELog::EstActive())
        KWELog::Ecrire(QStringLiteral("CreerRequete (KWE)"), Base->DatabaseName() + QLatin1Char('|') + Requete);
    // Created closed on purpose: the base object has to be attached before the query opens. As the
    // opening happens here and not in the overload above, a failure reaches the caller without
    // that overload's report.
    auto q = CreerRequete(Base->DatabaseName(), Requete, false, true);
    q->SetDataBase(Base);
    if (Ouvrir)
        q->Open();
    return q;
}

// Returns the first word of a statement in capitals, after any opening parentheses: "( (select a"
// gives "SELECT". A text that is empty, or holds only spaces and "(", throws.
QString KWEBdd::ExtraireOrdre(const QString& Requete)
{
    QString r = Requete;
    for (;;) {
        // Trimmed at each pass, since spaces may follow a parenthesis as well as come before it.
        r = r.trimmed();
        if (!r.startsWith(QLatin1Char('(')))
            break;
        r = r.mid(1);
    }
    if (r.isEmpty())
        throw TKWEDALException(QStringLiteral("Requête vide !"));
    int fin = 0;
    // An opening parenthesis ends the word too, so "VALUES(1)" gives "VALUES".
    while (fin < r.size() && !r[fin].isSpace() && r[fin] != QLatin1Char('('))
        ++fin;
    return r.left(fin).toUpper();
}

void KWEBdd::ExecuterSQL(const QString& BDD, const QString& Requete, bool ForcerSynchrone)
{
    // The query is created closed, since ExecSQL runs it, and with parameter checking off. Going
    // through CreerRequete also applies the wildcard restoration to an INSERT or UPDATE.
    auto q = CreerRequete(BDD, Requete, false, false, false, ForcerSynchrone);
    KWELog::Ecrire(QStringLiteral("Executer"), BDD + QLatin1Char('|') + Requete);
    q->ExecSQL();
}

void KWEBdd::Executer(const QString& BDD, const QString& Requete, bool ForcerSynchrone)
{
    ExecuterSQL(BDD, Requete, ForcerSynchrone);
}

// Sends the text straight to the engine, without a TKWEQuery. The wildcard restoration done by
// CreerRequete therefore does not take place on this path.
void KWEBdd::ExecuterSQL(TKWEDataBase* Base, const QString& Requete)
{
    TKWEDAL* moteur = MoteurDe(Base);
    KWELog::Ecrire(QStringLiteral("ExecuterSQL (KWE)"), Base->DatabaseName() + QLatin1Char('|') + Requete);
    // Must stay ahead of the send, so that a refused text never reaches the engine.
    KWEValSQL::VerifierSansCaractereNul(Requete);
    moteur->EnvoyerRequete(Requete);
}

int KWEBdd::ExecuterSQLInsert(const QString& BDD, const QString& Requete, bool RenvoyerAutoInc)
{
    KWELog::Ecrire(QStringLiteral("ExecuterSQLInsert"), BDD + QLatin1Char('|') + Requete);
    // The first word is cut at the first space, so INSERT may be in any letter case but must be
    // followed by a space: a line break right after it makes the test fail and the method throw
    // before any query is created.
    if (Requete.trimmed().toUpper().section(QLatin1Char(' '), 0, 0) != QLatin1String("INSERT"))
        throw Exception(QStringLiteral("ExecuterSQLInsert: Requête ne correspond pas à une requête d'insertion !"));
    auto q = CreerRequete(BDD, Requete, false, true);
    return q->ExecSQLInsert(RenvoyerAutoInc);
}

// Cuts a script into statements, each ended by a line whose last character is ";". The lines
// "CREATE TABLE T (", "-- key" and "A INT);" give the single statement "CREATE TABLE T ( A INT);".
// The ";" is kept, and two statements written on one line come back as one.
QStringList KWEBdd::DecouperScript(const QString& Texte)
{
    QStringList resultat;
    QString enCours;
    for (const QString& brute : Texte.split(QLatin1Char('\n'))) {
        // Trimming also takes off the "\r" of Windows line ends, without which the test for a
        // final ";" would fail.
        const QString ligne = brute.trimmed();
        // Blank and "--" lines are dropped even in the middle of a statement. Since lines are
        // joined into one, a comment line kept there would turn the rest of the statement into a
        // comment.
        if (ligne.isEmpty() || ligne.startsWith(QLatin1String("--")))
            continue;
        enCours = enCours.isEmpty() ? ligne : enCours + QLatin1Char(' ') + ligne;
        if (enCours.endsWith(QLatin1Char(';'))) {
            resultat << enCours;
            enCours.clear();
        }
    }
    return resultat;
}

void KWEBdd::ExecuterRequeteFichier(TKWEDataBase* Base, const QString& Fichier, QString& Erreurs)
{
    if (!Base)
        throw Exception(QStringLiteral("\"KWEDataBase\" non renseignée !"));
    // Backslashes are turned round so that a Windows path also opens on other platforms. The error
    // message below quotes the path as it was given.
    const QString chemin = QString(Fichier).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile f(chemin);
    if (!QFileInfo(chemin).isFile() || !f.open(QIODevice::ReadOnly)) {
        // A missing or unreadable file is reported through Erreurs, replacing what it held, and
        // not by an exception. The base has not been opened at this point.
        Erreurs = QStringLiteral("Fichier \"%1\" non trouvé !").arg(Fichier);
        return;
    }
    const QByteArray octets = f.readAll();
    // Scripts are UTF-8 (with or without its mark) or ANSI (Windows-1252), read as a settings text.
    const QString texte = AnsiOrUtf8ToString(octets);
    // Outside the try below: a base that cannot be opened throws to the caller instead of adding
    // to Erreurs.
    if (!Base->Connected())
        Base->Open();
    TKWEDAL* moteur = MoteurDe(Base);
    for (const QString& requete : DecouperScript(texte)) {
        // Each statement has its own try, so one that fails does not stop those after it, and what
        // succeeded stays done. Messages are added to Erreurs separated by line breaks; the caller
        // passes it empty if it is to read the errors of this run alone.
        try {
            moteur->EnvoyerRequete(requete);
        } catch (const std::exception& e) {
            if (!Erreurs.isEmpty())
                Erreurs += QStringLiteral("\r\n");
            Erreurs += QString::fromUtf8(e.what());
        }
    }
}

QString KWEBdd::CreerBase(TKWEDataBase* PourCreation, TKWEDataBase* Destination, const QString& Base,
                          const QString& FichierSQL)
{
    // Collects the errors of the script only. A name refused or a CREATE DATABASE that fails
    // throws, so an empty result means the base was created and the script, if any, ran without
    // error.
    QString erreurs;
    VerifierIdentifiant(Base);
    // Run on PourCreation, a connection that does not need the new base to exist; the script then
    // runs on Destination. The name is put in lower case, "Demo" creating "demo", so Destination
    // has to be set up for that spelling.
    ExecuterSQL(PourCreation, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1;").arg(Base.toLower()));
    if (!FichierSQL.isEmpty())
        ExecuterRequeteFichier(Destination, FichierSQL, erreurs);
    return erreurs;
}

// ---- Connections ----

std::unique_ptr<TKWEDataBase> KWEBdd::CreerConnexion(const QString& DataBase, const QString& Nom, bool Ouvrir,
                                                     const QString& Mdp, const QString& RepFichStruct,
                                                     const QString& FichStruct, const QString& Utilisateur)
{
    auto base = std::make_unique<TKWEDataBase>();
    base->SetDatabaseName(Nom);
    base->SetRepertoireStructure(RepFichStruct);
    // Without a given name, the structure file is "DB_" plus the file name up to its first dot:
    // "C:\Data\Demo.old.mdb" gives "DB_Demo". The backslashes are replaced first, as QFileInfo
    // would not split on them outside Windows.
    base->SetNomFichierStruct(!FichStruct.isEmpty()
                                  ? FichStruct
                                  : QStringLiteral("DB_")
                                        + QFileInfo(QString(DataBase).replace(QLatin1Char('\\'), QLatin1Char('/')))
                                              .fileName()
                                              .section(QLatin1Char('.'), 0, 0));
    // The engine type is deduced from the path, so the same call serves the different kinds of
    // base. It must be created before Open.
    base->CreerMoteur(TypeMoteurSelonChemin(DataBase), DataBase, Mdp, Nom, QString(), Utilisateur);
    KWELog::Ecrire(QStringLiteral("CreerDataBase"), QStringLiteral("\r\n") + DataBase);
    if (Ouvrir) {
        base->Open();
        KWELog::Ecrire(QStringLiteral("Base ouverte"));
    }
    return base;
}

std::unique_ptr<TKWEDataBase> KWEBdd::CreerConnexionMariaDB(const QString& NomConnexion, const QString& HostConnexion,
                                                            const QString& PortConnexion, const QString& UtilConnexion,
                                                            const QString& MdpConnexion, const QString& RepBase,
                                                            const QString& NomFicStruct, bool Connecter)
{
    const int port = KWEChaine::ConvertirEnEntier(PortConnexion, true);
    auto base = std::make_unique<TKWEDataBase>();
    base->SetRepertoireStructure(RepBase);
    base->CreerMoteur(tmkMySQL);
    // The schema is the name given, as it stands (no file name to take an extension off).
    TParametresMoteur p;
    p.Host = HostConnexion;
    p.Port = port;
    p.NomBaseDeDonnees = NomConnexion;
    p.NomUtilisateur = UtilConnexion;
    p.MotDePasse = MdpConnexion;
    // The engine has to exist before it is configured, and be configured before SetConnected
    // below, which connects with these parameters.
    base->Moteur()->Configurer(p);
    // The default name carries its ".STRUCT" extension here, while the default of CreerConnexion
    // has none.
    base->SetNomFichierStruct(!NomFicStruct.isEmpty() ? NomFicStruct : QStringLiteral("DB_%1.STRUCT").arg(NomConnexion));
    base->SetConnected(Connecter);
    return base;
}

std::unique_ptr<TKWEDataBase> KWEBdd::CreerConnexionWebService(const QString& UrlConnexion, const QString& NomConnexion,
                                                               const QString& RepBase, const QString& NomFicStruct,
                                                               bool Connecter)
{
    auto base = std::make_unique<TKWEDataBase>();
    base->SetRepertoireStructure(RepBase);
    base->CreerMoteur(tmkWebService);
    TParametresMoteur p;
    p.Url = UrlConnexion;
    p.NomBaseDeDonnees = NomConnexion;
    base->Moteur()->Configurer(p);
    // Set before SetConnected, so that the connection itself already runs under the long delay.
    base->Moteur()->SetTimeOut(tmLong);
    base->SetNomFichierStruct(!NomFicStruct.isEmpty() ? NomFicStruct : QStringLiteral("DB_%1.STRUCT").arg(NomConnexion));
    base->SetConnected(Connecter);
    return base;
}

// Finds a registered base by name and accepts it only if its engine is Jet. Each failure throws
// its own message, so the result is never null; the caller does not become its owner.
TKWEDataBase* KWEBdd::ObtenirDataBase(const QString& Base)
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(Base);
    if (!b)
        throw TKWEDALException(QStringLiteral("Base de données \"%1\" manquante !").arg(Base));
    if (!b->Moteur())
        throw TKWEDALException(QStringLiteral("Aucun moteur d'attribué pour %1 !").arg(b->Name()));
    if (b->Moteur()->NomMoteur() != QLatin1String("Jet"))
        throw TKWEDALException(QStringLiteral("Moteur ne correspond pas à un moteur Jet !"));
    return b;
}

void KWEBdd::AssignerDataBase(TKWEDataBase* Base, const std::vector<TKWEDataSet*>& Datasets)
{
    KWELog::Ecrire(QStringLiteral("AssignerDataBase (KWE)"), QString::number(Datasets.size()));
    for (TKWEDataSet* ds : Datasets) {
        // A dataset is closed before its base changes, since its open rows come from the former
        // one. It is not reopened here: that is left to the caller.
        if (ds->Active())
            ds->Close();
        ds->SetDataBase(Base);
    }
}

void KWEBdd::RafraichirDataBase(TKWEDataBase* DataBase)
{
    KWELog::Ecrire(QStringLiteral("RafraichirDataBase"), DataBase->DatabaseName());
    // Closes and reopens the connection. If the reopening throws, the base is left disconnected.
    DataBase->SetConnected(false);
    DataBase->SetConnected(true);
}

// ---- Tables ----

bool KWEBdd::DetruireTableTemp(const QString& NomBDD, const QString& NomTable)
{
    KWELog::Ecrire(QStringLiteral("DetruireTableTemp"), NomBDD + QLatin1Char('|') + NomTable);
    // Guards against dropping a real table: the name must start with "TMP_", in capitals. This
    // test is outside the try, so a wrong prefix throws, whereas a failed DROP only returns false.
    if (!NomTable.startsWith(QLatin1String("TMP_")))
        throw EDetruireTableTemp(QStringLiteral("Nom de table temporaire incorrect \"%1\" ! ").arg(NomTable));
    try {
        // Inside the try, so a "TMP_" name holding a refused character gives false and not an
        // exception.
        VerifierIdentifiant(NomTable);
        Executer(NomBDD, QStringLiteral("DROP TABLE %1").arg(NomTable), false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void KWEBdd::DetruireTableTemp(TKWEDataBase* Base, const QString& NomTable)
{
    KWELog::Ecrire(QStringLiteral("DetruireTableTemp (KWE)"), NomTable);
    VerifierIdentifiant(NomTable);
    // IF EXISTS makes a missing table no error. Other failures reach the caller, as there is no
    // result to carry them.
    ExecuterSQL(Base, QStringLiteral("DROP TABLE IF EXISTS %1").arg(NomTable));
}

// ---- Existence tests ----

bool KWEBdd::ExisteTable(const QString& Base, const QString& Table)
{
    KWELog::Ecrire(QStringLiteral("ExisteTable"), Base + QLatin1Char(' ') + Table);
    // The test is an attempt to read one row. Any failure counts as "no table", including a
    // refused name or a base that cannot be reached, and a failed opening has already been
    // reported by CreerRequete.
    try {
        VerifierIdentifiant(Table);
        CreerRequete(Base, QStringLiteral("SELECT TOP 1 * FROM [%1]").arg(Table), true, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KWEBdd::ExisteTable(TKWEDataBase* Base, const QString& Table)
{
    KWELog::Ecrire(QStringLiteral("ExisteTable (KWE)"), Table);
    // Not caught here, unlike in the overload by base name: a refused name throws.
    VerifierIdentifiant(Table);
    // File engines answer from their own list of tables (Jet knows no SHOW TABLES).
    if (EstSQLite(Base) || MoteurDe(Base)->NomMoteur() == QLatin1String("Jet")) {
        TStringList tables;
        Base->Moteur()->ObtenirListeTables(tables);
        return tables.IndexOf(Table) >= 0;
    }
    // SHOW TABLES LIKE takes a pattern, hence MotifExact: the "_" so common in table names would
    // otherwise match any character.
    return NombreLignes(*CreerRequete(Base, QStringLiteral("SHOW TABLES LIKE '%1'").arg(MotifExact(Table)))) >= 1;
}

bool KWEBdd::ExisteChamp(TKWEDataBase* Base, const QString& Table, const QString& Champ)
{
    KWELog::Ecrire(QStringLiteral("ExisteChamp (KWE)"), Table + QLatin1Char(' ') + Champ);
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Champ);
    if (EstSQLite(Base))
        return NombreLignes(*CreerRequete(Base, QStringLiteral("SELECT name FROM pragma_table_info WHERE arg = '%1' AND name = '%2' "
                                                               "COLLATE NOCASE")
                                                    .arg(Table, Champ)))
               == 1;
    return NombreLignes(*CreerRequete(Base, QStringLiteral("SHOW COLUMNS FROM %1 LIKE \"%2\"").arg(Table, MotifExact(Champ))))
           == 1;
}

bool KWEBdd::ExisteIndex(TKWEDataBase* Base, const QString& Table, const QString& Index)
{
    KWELog::Ecrire(QStringLiteral("ExisteIndex (KWE)"), Table + QLatin1Char(' ') + Index);
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Index);
    // Jet is asked through its own method, as neither of the queries below applies to it.
    if (auto* jet = dynamic_cast<TKWEMoteurJet*>(MoteurDe(Base)))
        return jet->ExisteIndex(Table, Index);
    if (EstSQLite(Base))
        // Indexes made by "CREATE INDEX IX ON T" are named T_IX in the file.
        return NombreLignes(*CreerRequete(Base, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                               "tbl_name = '%1' COLLATE NOCASE AND (name = '%2' COLLATE "
                                                               "NOCASE OR name = '%1_%2' COLLATE NOCASE)")
                                                    .arg(Table, Index)))
               == 1;
    // One row per column of the index.
    return NombreLignes(*CreerRequete(Base, QStringLiteral("show index from %1 where Key_Name = \"%2\"").arg(Table, Index)))
           >= 1;
}

// Tells whether a row holds this value in the field. One row is enough for the answer, hence TOP
// 1.
bool KWEBdd::ExisteValeur(TKWEDataBase* Base, const QString& Table, const QString& Champ, const QString& Valeur)
{
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Champ);
    // The three texts go in through a single arg call, which replaces them in one pass: a value
    // that itself contains "%1" is stored in the statement as it is. Chained calls would
    // substitute inside it.
    return NombreLignes(*CreerRequete(
               Base, QStringLiteral("SELECT TOP 1 TRUE FROM %1 WHERE (%2 = %3)").arg(Table, Champ, Litteral(Valeur))))
           >= 1;
}

bool KWEBdd::ExisteValeur(TKWEDataBase* Base, const QString& Table, const QString& Champ, int Valeur)
{
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Champ);
    // The number is written without quotes. The second arg call finds only "%3" left, because the
    // checked names cannot contain "%".
    return NombreLignes(*CreerRequete(
               Base, QStringLiteral("SELECT TOP 1 TRUE FROM [%1] WHERE (%2 = %3)").arg(Table, Champ).arg(Valeur)))
           >= 1;
}

bool KWEBdd::ExisteValeur(const QString& Base, const QString& Table, const QString& Champ, const QString& Valeur)
{
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Champ);
    return NombreLignes(*CreerRequete(
               Base, QStringLiteral("SELECT TOP 1 'TRUE' FROM [%1] WHERE (%2 = %3)").arg(Table, Champ, Litteral(Valeur))))
           >= 1;
}

bool KWEBdd::ExisteValeur(const QString& Base, const QString& Table, const QString& Champ, int Valeur)
{
    VerifierIdentifiant(Table);
    VerifierIdentifiant(Champ);
    return NombreLignes(*CreerRequete(
               Base, QStringLiteral("SELECT TOP 1 TRUE FROM [%1] WHERE (%2 = %3)").arg(Table, Champ).arg(Valeur)))
           >= 1;
}

// ClauseWhere is added as given and must include the word WHERE, with its values already written
// as literals. An empty clause asks whether the table has any row at all.
bool KWEBdd::ExisteClause(const QString& Base, const QString& Table, const QString& ClauseWhere)
{
    VerifierIdentifiant(Table);
    return NombreLignes(*CreerRequete(Base, QStringLiteral("SELECT TOP 1 TRUE FROM %1 %2").arg(Table, ClauseWhere))) >= 1;
}

bool KWEBdd::ExisteClause(TKWEDataBase* Base, const QString& Table, const QString& ClauseWhere)
{
    VerifierIdentifiant(Table);
    return NombreLignes(*CreerRequete(Base, QStringLiteral("SELECT TOP 1 TRUE FROM %1 %2").arg(Table, ClauseWhere))) >= 1;
}

// ---- Counts ----

int KWEBdd::CompterNbEnregTable(const QString& BDD, const QString& Table)
{
    KWELog::Ecrire(QStringLiteral("CompterNbEnregTable"), BDD + QLatin1Char('|') + Table);
    VerifierIdentifiant(Table);
    // If the base keeps this table in memory, the count comes from there and saves a query.
    if (TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(BDD)) {
        int idx = -1;
        if (base->TableIndexEnCache(Table, idx))
            if (TKWEMemTable* cache = base->ObtenirTableIndexEnCache(idx))
                if (const int n = cache->RecordCount(); n > 0)
                    return n;
    }
    auto q = CreerRequete(BDD, QStringLiteral("SELECT COUNT(*) AS NB_ENREG FROM [%1]").arg(Table));
    // A COUNT without GROUP BY returns one row even for an empty table, so the field can be read
    // without testing for a row.
    return q->FieldByName(QStringLiteral("NB_ENREG"))->AsInteger();
}

int KWEBdd::CompterNbEnregTable(TKWEDataBase* Base, const QString& Table)
{
    KWELog::Ecrire(QStringLiteral("CompterNbEnregTable (KWE)"), Table);
    VerifierIdentifiant(Table);
    // This form asks the database each time and does not look at the cached tables.
    auto q = CreerRequete(Base, QStringLiteral("SELECT COUNT(*) AS NB_ENREG FROM %1").arg(Table));
    return q->FieldByName(QStringLiteral("NB_ENREG"))->AsInteger();
}

int KWEBdd::CompterNbEnregRequete(const QString& BDD, const QString& Requete)
{
    // Opens the query and counts the rows it returns, so a SELECT COUNT(*) passed here gives 1 and
    // not the number counted.
    return NombreLignes(*CreerRequete(BDD, Requete));
}

int KWEBdd::CompterNbEnregRequete(TKWEDataBase* Base, const QString& Requete)
{
    return NombreLignes(*CreerRequete(Base, Requete));
}

int KWEBdd::CompterNbUtilisateurConnecteDossierWeb(TKWEDataBase* Base)
{
    // First finds out whether the server offers PROCESSLIST as a table, which lets it do the
    // filtering and counting by itself. Otherwise SHOW PROCESSLIST is read row by row below.
    auto q = CreerRequete(
        Base, QStringLiteral("SELECT COUNT(*) AS NB FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = \"PROCESSLIST\""));
    if (q->FieldByName(QStringLiteral("NB"))->AsInteger() == 1) {
        auto p = CreerRequete(Base, QStringLiteral("SELECT COUNT(*) AS NB FROM INFORMATION_SCHEMA.PROCESSLIST WHERE DB = %1")
                                        .arg(Litteral(Base->DatabaseName())));
        return p->FieldByName(QStringLiteral("NB"))->AsInteger();
    }
    auto p = CreerRequete(Base, QStringLiteral("SHOW PROCESSLIST"));
    int n = 0;
    for (p->First(); !p->Eof(); p->Next())
        if (p->FieldByName(QStringLiteral("db"))->AsString() == Base->DatabaseName())
            ++n;
    return n;
}

bool KWEBdd::UtilisateurEstConnecteWeb(TKWEDataBase* Base)
{
    // The connection used to ask is in the count itself: 1 means nobody else is there, 2 or more
    // that another connection is open. Connections are counted, not people.
    return CompterNbUtilisateurConnecteDossierWeb(Base) > 1;
}

// ---- Single values ----

QString KWEBdd::RecupererValeurChampStr(TKWEDataBase* Base, const QString& Table, const QString& Cle,
                                        const QString& ValeurCle, const QString& Champ)
{
    // All three names are checked before the statement is built, because they go into it unquoted.
    for (const QString& n : {Table, Cle, Champ})
        VerifierIdentifiant(n);
    // Only the first row is read, so the key should identify a single record. As in ExisteValeur,
    // a single arg call keeps a "%" in the key value from being taken for a place marker.
    return PremiereValeur(
        CreerRequete(Base, QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = %4)").arg(Champ, Table, Cle, Litteral(ValeurCle))));
}

QString KWEBdd::RecupererValeurChampStr(TKWEDataBase* Base, const QString& Table, const QString& Cle, int ValeurCle,
                                        const QString& Champ)
{
    for (const QString& n : {Table, Cle, Champ})
        VerifierIdentifiant(n);
    // The integer can go in by a second arg call because the names, already checked, hold no "%"
    // that it could replace.
    return PremiereValeur(
        CreerRequete(Base, QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = %4)").arg(Champ, Table, Cle).arg(ValeurCle)));
}

QString KWEBdd::RecupererValeurChampStr(const QString& Base, const QString& Table, const QString& Cle,
                                        const QString& ValeurCle, const QString& Champ)
{
    for (const QString& n : {Table, Cle, Champ})
        VerifierIdentifiant(n);
    return PremiereValeur(
        CreerRequete(Base, QStringLiteral("SELECT %1 FROM [%2] WHERE (%3 = %4)").arg(Champ, Table, Cle, Litteral(ValeurCle))));
}

QString KWEBdd::RecupererValeurChampStr(const QString& Base, const QString& Table, const QString& Cle, int ValeurCle,
                                        const QString& Champ)
{
    for (const QString& n : {Table, Cle, Champ})
        VerifierIdentifiant(n);
    return PremiereValeur(
        CreerRequete(Base, QStringLiteral("SELECT %1 FROM [%2] WHERE (%3 = %4)").arg(Champ, Table, Cle).arg(ValeurCle)));
}

Currency KWEBdd::TexteEnMonnaie(const QString& Texte)
{
    // An empty text counts as zero, which suits the results of RecupererValeurChampStr, empty when
    // the row is missing or the value null.
    return Texte.isEmpty() ? Currency() : StrToCurr(Texte);
}

int KWEBdd::TexteEnEntier(const QString& Texte)
{
    // As for TexteEnMonnaie, the empty text is handled here because it is no number for the
    // conversion.
    return Texte.isEmpty() ? 0 : StrToInt(Texte);
}

bool KWEBdd::EstVrai(const QString& Texte)
{
    // Letter case is ignored, but only the one spelling given by BooleenFrancais(true) counts as
    // true; an empty text is therefore false.
    return Texte.toUpper() == KWEValSQL::BooleenFrancais(true);
}

int KWEBdd::RecupererLongueurChamp(const QString& CheminBase, const QString& Table, const QString& Champ)
{
    (void)Table;
    (void)Champ;
    throw TKWEDALException(
        QStringLiteral("Les définitions de tables Jet ne sont pas disponibles pour \"%1\" !").arg(CheminBase));
}

QString KWEBdd::TDateTimeToStr(TDateTime D)
{
    // Only the day is kept, any time being dropped, and month and day are not padded: 5 March 2024
    // gives DATE('2024-3-5').
    int a = 0, m = 0, j = 0;
    DecodeDate(D, a, m, j);
    return QStringLiteral("DATE('%1-%2-%3')").arg(a).arg(m).arg(j);
}

// ---- Record state ----

void KWEBdd::AjouterEnreg(TKWEDataSet& Table, int NbEnregTables)
{
    KWELog::Ecrire(QStringLiteral("AjouterEnreg"), Table.NomTable(false));
    // NbEnregTables is the row count if the caller knows it, or -1 to have it read here;
    // RecordCount is called only in that case. A filtered or detail table with no row gets Insert;
    // with 5 rows, or without filter and master, it gets Append.
    const bool inserer = (Table.Filtered() || Table.MasterSource())
                         && (NbEnregTables == 0 || (NbEnregTables == -1 && Table.RecordCount() == 0));
    if (inserer)
        Table.Insert();
    else
        Table.Append();
}

void KWEBdd::EditerEnreg(TDataSet& DataSet)
{
    KWELog::Ecrire(QStringLiteral("EditerEnreg (DataSet)"), DataSet.Name());
    // A record already being edited or inserted is left as it is, so the method can be called
    // before each change without testing the state.
    if (DataSet.State() != dsEdit && DataSet.State() != dsInsert)
        DataSet.Edit();
}

void KWEBdd::EditerEnreg(TDataSet& DataSet, int NbEssais, int Delai)
{
    KWELog::Ecrire(QStringLiteral("EditerEnreg (DataSet + Essais)"), DataSet.Name());
    // With no attempts allowed the method returns without trying, and the state is unchanged.
    if (NbEssais <= 0 || DataSet.State() == dsEdit || DataSet.State() == dsInsert)
        return;
    for (int essai = 1; essai <= NbEssais; ++essai) {
        try {
            // The exception is swallowed so that a record held for a moment can be tried again. No
            // error is raised after the last attempt either: the caller has to check State to know
            // whether the edit began.
            DataSet.Edit();
        } catch (const std::exception&) {
        }
        if (DataSet.State() == dsEdit)
            return;
        // No wait after the last attempt: 3 attempts with a delay of 200 wait twice, 400 ms at
        // most. A negative delay is brought to 0, since the cast would make it a huge one. The
        // wait blocks the calling thread.
        if (essai < NbEssais)
            QThread::msleep(static_cast<unsigned long>(std::max(0, Delai)));
    }
}

void KWEBdd::ValiderEnreg(TKWEDataSet& Table)
{
    KWELog::Ecrire(QStringLiteral("ValiderEnreg"), Table.NomTable(false));
    // With nothing being edited there is nothing to post, so callers may validate without testing
    // the state.
    if (Table.State() != dsEdit && Table.State() != dsInsert)
        return;
    try {
        Table.Post();
    } catch (const std::exception& e) {
        // Reported with the table name, then rethrown: the caller still has to deal with the
        // record that was not posted.
        KWELog::Signaler(QStringLiteral("ValiderEnreg | ") + Table.NomTable(false) + QStringLiteral("\r\n")
                         + QString::fromUtf8(e.what()));
        throw;
    }
}

void KWEBdd::SupprimerEnreg(TKWEDataSet& Table)
{
    KWELog::Ecrire(QStringLiteral("SupprimerEnreg"), Table.NomTable(false));
    // A record being inserted is not stored yet, so it is dropped by Cancel; Delete would be aimed
    // at a stored row.
    if (Table.State() == dsInsert)
        Table.Cancel();
    else
        Table.Delete();
}

void KWEBdd::AllerDernierEnreg(TKWEDataSet& Table)
{
    KWELog::Ecrire(QStringLiteral("AllerDernierEnreg"), Table.NomTable(false));
    if (Table.RecordCount() > 0)
        Table.Last();
}

bool KWEBdd::EstTableVide(TKWEDataSet& Table)
{
    KWELog::Ecrire(QStringLiteral("EstTableVide"), Table.NomTable(false));
    // An open table answers from its own rows. A closed one is not opened for this: the count
    // comes from CompterNbEnregTable, by base name, which may use the cached table.
    return Table.Active() ? Table.RecordCount() == 0 : CompterNbEnregTable(Table.DatabaseName(), Table.NomTable(false)) == 0;
}

// ---- Refresh ----

void KWEBdd::RafraichirDataSets(const std::vector<TDataSet*>& Datasets)
{
    KWELog::Ecrire(QStringLiteral("RafraichirDataSets (KWE)"), QString::number(Datasets.size()));
    // Datasets are handled in the order given, so a master should come before its details. The
    // first failure stops the loop and leaves the rest as they were.
    for (TDataSet* ds : Datasets) {
        if (ds->Active())
            ds->Refresh();
        else
            ds->Open();
    }
}

void KWEBdd::RafraichirRequete(TKWEQuery& Query, const QString& Champ)
{
    KWELog::Ecrire(QStringLiteral("RafraichirRequete"), Query.Name() + QLatin1Char(' ') + Query.SQLTexte());
    // Keeps the bound controls from following the closing and reopening. Each way out below must
    // call EnableControls once, or they would stay frozen.
    Query.DisableControls();
    try {
        QString garde;
        // The value has to be read before Close, while the current row still exists.
        if (!Champ.isEmpty() && Query.Active())
            garde = Query.FieldByName(Champ)->AsString();
        Query.Close();
        Query.Open();
        // Finds the former row again by its value. When no field was named, the query was closed
        // or the value was empty, there is nothing to look for and the first row is taken.
        if (!garde.isEmpty())
            Query.Locate(Champ, Variant(garde), loPartialKey);
        else
            Query.First();
    } catch (...) {
        Query.EnableControls();
        throw;
    }
    Query.EnableControls();
}

// ---- Start-up ----

void InitialiserKWEBdd()
{
    // The engines must be registered before the first connection is created, since CreerMoteur
    // picks one by its type.
    EnregistrerMoteurJet();
    EnregistrerMoteurSQLite();
    EnregistrerMoteurMySQL();
    EnregistrerMoteurWebService();
    TActiviteServiceDonnees::AfficherStatut = nullptr;
    // Gives TKWEDataBase a way to open a connection through KWEBdd. The order of the arguments
    // differs between the two: Nom comes last here and second in CreerConnexion. The base is
    // returned already open, with no user name.
    TKWEDataBase::DefinirCreateurConnexion([](const QString& CheminBase, const QString& Mdp, const QString& CheminStruct,
                                              const QString& FichierStruct, const QString& Nom) {
        return KWEBdd::CreerConnexion(CheminBase, Nom, true, Mdp, CheminStruct, FichierStruct, QString());
    });
}
