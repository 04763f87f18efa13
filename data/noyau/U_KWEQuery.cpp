// The query dataset: statement and parameters, tables named by the statement, opening through the
// engine, action statements and the write-back of a live query's edits.
#include "data/noyau/U_KWEQuery.h"
#include "core/U_KWEHachage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"
#include <QHash>

namespace {
// Calls Traiter with the place (from 0) of each "\n" of Texte that lies outside its quoted texts
// and names.
template <class TTraiter>
void FinsDeLigneHorsTextes(const QString& Texte, TTraiter&& Traiter)
{
    // Most texts set by programs need no tokenizing when they hold no line feed, so this test
    // comes first.
    if (!Texte.contains(QLatin1Char('\n')))
        return;
    for (const TSqlToken& t : TokenizeSql(Texte)) {
        if (t.Kind == TSqlTokenKind::String || t.Kind == TSqlTokenKind::QuotedName)
            continue;
        // Token positions are offsets in the whole text, so Traiter receives places it can use
        // directly with Texte.
        for (qsizetype i = t.Start, fin = t.Start + t.Length; i < fin; ++i)
            if (Texte[i] == QLatin1Char('\n'))
                Traiter(i);
    }
}

// The word ends at a blank or at "(", so "select(1)" gives "SELECT"; a blank text gives an empty
// string.
QString PremierMotQuery(const QString& Requete)
{
    const QString t = Requete.trimmed();
    int fin = 0;
    while (fin < t.size() && !t[fin].isSpace() && t[fin] != QLatin1Char('('))
        ++fin;
    return t.left(fin).toUpper();
}

// A statement as parsed for its parameters: its text with "?" placeholders and the names of its
// parameters, each once, in order. Programs set the same few statements again and again (a
// query per row, per movement): each text is parsed once per thread.
struct TAnalyseSQL {
    QString Texte;
    QStringList Noms;
};

// The reference returned points into the thread's memo. A later call that inserts or clears may
// invalidate it, so the caller must finish with it before analysing another text.
const TAnalyseSQL& AnalyserSQL(const QString& Sql)
{
    thread_local QHash<QString, TAnalyseSQL> memo;
    if (const auto it = memo.constFind(Sql); it != memo.constEnd())
        return *it;
    // The memo is emptied as a whole at 512 texts, which bounds its memory. This happens before
    // the insertion, so the entry returned below is a live one.
    if (memo.size() >= 512)
        memo.clear();
    TParams p;
    TAnalyseSQL a;
    a.Texte = p.ParseSQL(Sql, true);
    for (int i = 0; i < p.Count(); ++i)
        a.Noms << p[i].Name();
    return *memo.insert(Sql, std::move(a));
}

[[noreturn]] void NonConnectee()
{
    throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
}
}   // namespace

TKWEQuery::TKWEQuery()
{
    // Find in ExtraireTables searches a sorted list. As a result NomTable joins several names in
    // sorted order, not in the order of the statement.
    FListeTables.SetSorted(true);
}

TKWEQuery::~TKWEQuery()
{
    // An exception leaving a destructor would end the program, so a failure while closing is only
    // reported to the log.
    try {
        if (Active())
            Close();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
}

// ---- Statement and parameters ----

void TKWEQuery::SetSQL(const QString& Texte)
{
    // One line per line end ("\r\n" or "\n"; a lone "\r" stays in its line) outside the quoted
    // texts and names: a text keeps its line ends as they are, which the lines joined by "\r\n"
    // would not.
    QStringList lignes;
    qsizetype debut = 0;
    // "A\r\nB\nC" gives three lines: at place 2 the "\r" before it is cut and "A" is kept, at
    // place 4 "B" is kept, and the tail is "C". The test on debut keeps the cut from reaching back
    // into the previous line.
    FinsDeLigneHorsTextes(Texte, [&](qsizetype i) {
        const qsizetype fin = i > debut && Texte[i - 1] == QLatin1Char('\r') ? i - 1 : i;
        lignes << Texte.mid(debut, fin - debut);
        debut = i + 1;
    });
    // The tail is added even when empty, so a text ending with a line end gets a last empty line
    // and an empty text gives one empty line.
    lignes << Texte.mid(debut);
    SetSQL(lignes);
}

void TKWEQuery::SetSQL(const QStringList& Lignes)
{
    // Setting the same statement again changes nothing: the dataset stays open and its parameters
    // keep their types and values.
    if (Lignes.join(QStringLiteral("\r\n")) == SQLTexte())
        return;
    // Closing has to come before the extraction below, because DoBeforeClose empties the list of
    // tables.
    if (Active())
        Close();
    // The new text is examined before FSQL takes it, so an unknown order, or a second table on a
    // live query, throws while the previous statement is still in place.
    ExtraireTables(Lignes.join(QStringLiteral("\r\n")));
    if (FRequestLive && FListeTables.Count() > 1)
        throw TKWEDALException(QStringLiteral("La clause \"FROM\" contient plusieurs tables !"));
    FSQL = Lignes;
    // Both cached texts derive from FSQL; ObtenirTexteRequete and LireSelection rebuild them at
    // their next use.
    FTexteRequeteConnu = false;
    FTexteMarqueConnu = false;
    SurChangementSQL();
}

void TKWEQuery::SurChangementSQL()
{
    if (Active())
        Close();
    // Without parameter checking the text is kept as written, its colons included, and FParams is
    // left as it was.
    if (!FParamCheck) {
        FText = SQLTexte();
        return;
    }
    TParams nouveaux;
    const TAnalyseSQL& analyse = AnalyserSQL(SQLTexte());
    FText = analyse.Texte;
    for (const QString& nom : analyse.Noms)
        nouveaux.CreateParam(ftUnknown, nom);
    // A parameter found in both statements keeps its type and value. Going from ":A, :B" to ":B,
    // :C", B keeps its own, C starts as ftUnknown and A disappears.
    nouveaux.AssignValues(FParams);
    FParams.Clear();
    for (int i = 0; i < nouveaux.Count(); ++i)
        FParams.CreateParam(ftUnknown, nouveaux[i].Name()).AssignValue(nouveaux[i]);
}

void TKWEQuery::SetRequestLive(bool Valeur)
{
    // A blank statement is let through here, since extracting its tables would throw for want of a
    // known order.
    if (Valeur && !FSQL.join(QString()).trimmed().isEmpty() && NombreTables() > 1)
        throw TKWEDALException(QStringLiteral("La clause \"FROM\" contient plusieurs tables !"));
    // ApresOuverture reads the key fields of a live query; a query made live while already open
    // has missed that step, so it is done here.
    if (Valeur && Active())
        if (TKWEDataBase* base = DataBase())
            FChampsClePrimaire = base->ObtenirChampsClePrimaire(NomTable(false));
    // The write-back needs both a live query and a dataset that is not read-only, so the two
    // settings move together.
    SetReadOnly(!Valeur);
    FRequestLive = Valeur;
}

void TKWEQuery::SetDataSource(TDataSource* Source)
{
    FDataSource = Source;
}

QString TKWEQuery::ObtenirTexteRequete(const QString& Requete) const
{
    // An empty argument means the query's own statement, and only that result is cached. Another
    // text is converted each time.
    const bool duTexte = Requete.isEmpty();
    if (duTexte && FTexteRequeteConnu)
        return FTexteRequete;
    // Each "\r\n" outside the quoted texts and names becomes a blank; a text keeps its own.
    const QString source = duTexte ? SQLTexte() : Requete;
    QString sortie;
    qsizetype debut = 0;
    FinsDeLigneHorsTextes(source, [&](qsizetype i) {
        // Only a "\r\n" pair is replaced. "SELECT A\r\nFROM T" is found at place 9: the 8
        // characters before the pair are copied, a blank is added and the copy resumes at 10.
        if (i == 0 || source[i - 1] != QLatin1Char('\r'))
            return;
        sortie += QStringView(source).mid(debut, i - 1 - debut);
        sortie += QLatin1Char(' ');
        debut = i + 1;
    });
    if (debut > 0)
        sortie += QStringView(source).mid(debut);
    // debut is still 0 when no pair was replaced; sortie is then empty and the source itself is
    // the result.
    QString resultat = (debut == 0 ? source : sortie).trimmed();
    if (duTexte) {
        FTexteRequete = resultat;
        FTexteRequeteConnu = true;
    }
    return resultat;
}

QString TKWEQuery::RequeteAvecParametres()
{
    // The form of a literal depends on its parameter's type, so the whole list is checked before
    // anything is written.
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams[i].DataType() == ftUnknown)
            throw TKWEDALException(
                QStringLiteral("Le type de paramètre du champ \"%1\" n'est pas affecté !").arg(FParams[i].Name()));
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    // One walk over the statement: each whole placeholder outside literals gets its literal, so
    // that no value (nor a name that begins like another) can change the statement.
    return TParams::SubstituerParametres(ObtenirTexteRequete().trimmed(), [&](const QString& nom) -> QString {
        const TParam* p = FParams.FindParam(nom);
        // A placeholder with no matching parameter goes back into the statement unchanged, colon
        // included.
        if (!p)
            return QLatin1Char(':') + nom;
        switch (p->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            return p->IsNull() ? QStringLiteral("NULL") : QString::number(p->Value().ToInt64());
        case ftBoolean: return p->IsNull() ? QStringLiteral("NULL") : jet.Booleen(p->Value().ToBool());
        // Dates go as the dialect's date literals, which every engine reads as a date (a text
        // in the day/month/year format is no date to MariaDB, and a text to the stand-in).
        case ftDate:
        case ftTime:
        case ftDateTime: {
            // A blank string given to a date parameter counts as null, since it holds no date to
            // convert.
            if (p->IsNull() || (p->Value().Type() == TVarType::String && p->Value().ToString().trimmed().isEmpty()))
                return QStringLiteral("NULL");
            const TDateTime d = p->AsDateTime();
            return p->DataType() == ftDate ? jet.LaDate(d) : p->DataType() == ftTime ? jet.Heure(d) : jet.DateHeure(d);
        }
        case ftBytes:
        case ftVarBytes:
        // Latin-1 maps each byte to the character of the same code, so the bytes pass through the
        // text literal one for one.
        case ftTypedBinary: return jet.Texte(QString::fromLatin1(p->AsBytes()));
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            // Floating values take the same path as amounts, through StrToCurr, and so are written
            // with the precision of the currency type.
            return p->IsNull() ? QStringLiteral("NULL")
                               : KWEValSQL::Monnaie(StrToCurr(KWEVariant::ConvertirEnChaine(p->Value())));
        // A null text is written as an empty text, not as NULL, unlike the numbers and dates
        // above.
        default: return jet.Texte(p->IsNull() ? QString() : KWEVariant::ConvertirEnChaine(p->Value()));
        }
    });
}

// ---- Tables ----

bool TKWEQuery::EstRequeteSelection(const QString& Requete)
{
    // The answer decides how an opening proceeds: a selection has its rows read into the dataset,
    // while another statement is simply executed by ApresOuverture.
    const QString mot = PremierMotQuery(Requete);
    return mot == QLatin1String("SELECT") || mot == QLatin1String("SHOW");
}

// The first word chooses where the names lie, punctuation becomes blanks, and the remaining words
// are sorted out. "SELECT * FROM CLIENT C, FACTURE WHERE X=1" leaves "CLIENT C FACTURE"; CLIENT
// and FACTURE are kept if the base has their structures, and the alias C is dropped unless it also
// names a table.
void TKWEQuery::ExtraireTables(const QString& Requete) const
{
    const QString instruction = ObtenirTexteRequete(Requete);
    FListeTables.Clear();
    // Cutting at a blank is enough for a statement spread over lines, because ObtenirTexteRequete
    // has already turned its line ends into blanks.
    const int blanc = instruction.indexOf(QLatin1Char(' '));
    const QString ordre = (blanc < 0 ? instruction : instruction.left(blanc)).toUpper();
    const QString reste = blanc < 0 ? QString() : instruction.mid(blanc + 1);
    auto pos = [&](const QString& s, const QString& cle, int depuis = 0) {
        return int(s.indexOf(cle, depuis, Qt::CaseInsensitive));
    };
    QString noms;
    // These two names win over the order, wherever they appear after it, and stand in the list as
    // the statement's only table.
    if (pos(reste, QStringLiteral("INFORMATION_SCHEMA")) >= 0)
        noms = QStringLiteral("INFORMATION_SCHEMA");
    else if (pos(reste, QStringLiteral("LAST_INSERT_ID")) >= 0)
        noms = QStringLiteral("LAST_INSERT_ID");
    else if (ordre == QLatin1String("SELECT")) {
        const int from = pos(reste, QStringLiteral("FROM"));
        if (from >= 0) {
            QString apres = reste.mid(from + 4);
            int fin = -1;
            // The keywords are tried in the order a SELECT writes them, so the first one present
            // ends the list of tables. With none of them, the list runs to the end of the text.
            for (const char* cle : {" WHERE ", " GROUP BY ", " ORDER BY "}) {
                fin = pos(apres, QLatin1String(cle));
                if (fin >= 0)
                    break;
            }
            noms = (fin < 0 ? apres : apres.left(fin)).trimmed();
        }
    } else if (ordre == QLatin1String("UPDATE")) {
        const int set = pos(reste, QStringLiteral("SET"));
        noms = (set < 0 ? reste : reste.left(set)).trimmed();
    } else if (ordre == QLatin1String("INSERT")) {
        QString r = reste.trimmed();
        // The server's "INSERT IGNORE INTO" names its table where "INSERT INTO" does.
        if (r.startsWith(QLatin1String("IGNORE "), Qt::CaseInsensitive))
            r = r.mid(7).trimmed();
        // The first word, INTO, is dropped, and what follows begins with the table.
        const int b = r.indexOf(QLatin1Char(' '));
        r = b < 0 ? QString() : r.mid(b + 1).trimmed();
        // The name ends at the column list or at VALUES, whichever comes first. "T (A) VALUES (1)"
        // has its parenthesis at 2 and " VALUES" at 5, giving "T"; "T VALUES (1)" has them at 9
        // and 1, giving "T" as well.
        const int parenthese = r.indexOf(QLatin1Char('('));
        const int values = pos(r, QStringLiteral(" VALUES"));
        if (parenthese < 0)
            noms = values < 0 ? QString() : r.left(values + 1);
        else if (values < 0 || values > parenthese)
            noms = r.left(parenthese);
        else
            noms = r.left(values);
        noms = noms.trimmed();
    } else if (ordre == QLatin1String("DELETE")) {
        const int from = pos(reste, QStringLiteral("FROM"));
        QString apres = from < 0 ? QString() : reste.mid(from + 4);
        const int where = pos(apres, QStringLiteral(" WHERE "));
        noms = (where < 0 ? apres : apres.left(where)).trimmed();
    } else if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER")) {
        const bool index = reste.startsWith(QLatin1String("INDEX "), Qt::CaseInsensitive)
                           || reste.contains(QLatin1String(" INDEX "), Qt::CaseInsensitive);
        // An index statement names its table after ON. In "CREATE TABLE T" the rest is "TABLE T",
        // which has no blank before TABLE, so the key is not found; skipping its length less one,
        // 6 characters, still reaches "T".
        const QString cle = index ? QStringLiteral(" ON ") : QStringLiteral(" TABLE ");
        const int p = reste.indexOf(cle);
        QString n = (p >= 0 ? reste.mid(p + cle.size()) : reste.mid(cle.size() - 1)).trimmed();
        n = n.section(QLatin1Char(' '), 0, 0);
        noms = n.section(QLatin1Char('('), 0, 0);
    } else if (ordre == QLatin1String("SHOW"))
        noms = QString();
    else
        throw TKWEDALException(QStringLiteral("Ordre SQL non reconnu !"));

    // Dots and equal signs also become blanks, so a join condition such as "A.ID=B.ID" falls apart
    // into words that are then tested one by one.
    for (const char* s : {"[", "]", "(", ")", ".", ",", "  ", "="})
        noms.replace(QLatin1String(s), QStringLiteral(" "));
    noms = noms.trimmed();
    // A single word is accepted without asking the base, which lets a table not yet created pass.
    // The empty name of a SHOW is added too, so the list holds one entry and the final check does
    // not throw.
    if (!noms.contains(QLatin1Char(' ')))
        FListeTables.Add(noms);
    else {
        static const QStringList motsCles{"IN", "ON", "INNER", "JOIN", "LEFT", "RIGHT", "HAVING", "UNION"};
        TKWEDataBase* base = DataBase();
        for (const QString& mot : noms.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString m = mot.toUpper();
            int i = 0;
            // A table named twice is listed once, so a self-join still counts as a single table.
            if (FListeTables.Find(m, i) || motsCles.contains(m))
                continue;
            // Columns, aliases and other words go unless the base knows a structure of that name.
            // Without a base no word is kept.
            if (base && base->StructureTableExiste(m))
                FListeTables.Add(m);
        }
    }
    if (FListeTables.Count() == 0 && ordre != QLatin1String("CREATE") && ordre != QLatin1String("DROP"))
        throw TKWEDALException(QStringLiteral("Aucune table n'a été identifiée dans la requête !"));
}

int TKWEQuery::NombreTables()
{
    // Closing the query empties the list, so it is extracted again when needed.
    if (FListeTables.Count() == 0)
        ExtraireTables(SQLTexte());
    return FListeTables.Count();
}

QString TKWEQuery::NomTable(bool AutoriserPlusieursTables) const
{
    // A blank statement gives an empty name here, where an extraction would throw.
    if (FListeTables.Count() == 0 && !FSQL.join(QString()).trimmed().isEmpty())
        ExtraireTables(SQLTexte());
    if (FListeTables.Count() > 1 && !AutoriserPlusieursTables)
        throw TKWEDALException(QStringLiteral("La clause \"FROM\" contient plusieurs tables !"));
    if (FListeTables.Count() == 1)
        return FListeTables[0].isEmpty() ? QString() : FListeTables[0];
    QStringList noms;
    for (int i = 0; i < FListeTables.Count(); ++i)
        noms << FListeTables[i];
    return noms.join(QLatin1Char(','));
}

// ---- Running ----

void TKWEQuery::TracerRequete(const QString& Operation)
{
    if (!KWELog::EstActive())
        return;
    TKWEDataBase* base = DataBase();
    QString methode = QStringLiteral("%1.%2").arg(Name().isEmpty() ? NomClasse() : Name(), Operation);
    if (base && base->Moteur())
        methode += QStringLiteral(" (moteur : %1)").arg(base->Moteur()->NomMoteur());
    QString texte = base ? base->DatabaseName() + QLatin1Char('|') : QString();
    KWELog::Ecrire(methode, texte + SQLTexte().trimmed());
}

void TKWEQuery::SupprimerCachesDesTables()
{
    if (TKWEDataBase* base = DataBase())
        base->SupprimerTableIndexEnCache(NomTable(true).toUpper());
}

void TKWEQuery::ExecSQL()
{
    TKWEDataBase* base = DataBase();
    if (!base)
        throw TKWEDALException(QStringLiteral("Connexion manquante !"));
    // ExecSQL opens a closed base itself, whereas ExecSQLInsert requires it to be connected
    // already.
    if (!base->Connected())
        base->Open();
    TracerRequete(QStringLiteral("ExecSQL"));
    // A SELECT has rows to show, so it opens the dataset instead of being sent as an action.
    if (PremierMotQuery(ObtenirTexteRequete()) == QLatin1String("SELECT")) {
        Open();
        return;
    }
    if (!base->Moteur())
        throw TKWEDALException(
            QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(base->DatabaseName()));
    // A text holding a NUL character is written by no engine, as its literals and bound values.
    const QString texte = RequeteAvecParametres();
    KWEValSQL::VerifierSansCaractereNul(texte);
    // The caches go before the statement runs, but after its text has been built and checked: an
    // untyped parameter or a NUL character throws with the caches intact.
    SupprimerCachesDesTables();
    base->Moteur()->ExecuterSQL(*this, texte, false, true, Synchrone, ForcerEnvoi);
}

int TKWEQuery::ExecSQLInsert(bool RenvoyerAutoInc)
{
    TKWEDataBase* base = DataBase();
    if (!base || !base->Connected())
        NonConnectee();
    if (PremierMotQuery(ObtenirTexteRequete()) != QLatin1String("INSERT"))
        throw TKWEDALException(QStringLiteral("La requête indiquée ne correspond pas à une insertion !"));
    // This is tested before the insertion, so that no row is written when its number could not be
    // returned.
    if (RenvoyerAutoInc && base->ObtenirChampAutoInc(NomTable(true)).isEmpty())
        throw TKWEDALException(QStringLiteral("La requête ne contient pas de champ auto incrémenté !"));
    TracerRequete(QStringLiteral("ExecSQLInsert"));
    const QString texte = RequeteAvecParametres();
    KWEValSQL::VerifierSansCaractereNul(texte);
    SupprimerCachesDesTables();
    return base->Moteur()->ExecuterSQLInsert(*this, texte, RenvoyerAutoInc);
}

// ---- Opening ----

void TKWEQuery::LireSelection(TKWEDataBase& Base, bool CreerChampsPersistants)
{
    // The values go bound to the statement when the engine accepts it, otherwise as literals
    // inside it. An active log also selects the literal way.
    TKWEDAL& moteur = *Base.Moteur();
    bool typees = true;
    for (int i = 0; typees && i < FParams.Count(); ++i)
        typees = FParams[i].DataType() != ftUnknown;
    // A parameter without a type goes the literal way, which says so.
    if (LectureLiee && typees && !KWELog::EstActive()) {
        if (!FTexteMarqueConnu) {
            FOrdreMarques.clear();
            int rang = 0;
            // Each occurrence gets its own marker, and FOrdreMarques notes which parameter feeds
            // it. "A = :X OR B = :X OR C = :Y" becomes :KWE_V1, :KWE_V2 and :KWE_V3, with the
            // order 0, 0, 1.
            FTexteMarque = TParams::SubstituerParametres(ObtenirTexteRequete().trimmed(), [&](const QString& Nom) -> QString {
                for (int i = 0; i < FParams.Count(); ++i)
                    if (FParams[i].Name().compare(Nom, Qt::CaseInsensitive) == 0) {
                        FOrdreMarques.push_back(i);
                        return QStringLiteral(":KWE_V%1").arg(++rang);
                    }
                return QLatin1Char(':') + Nom;
            });
            FTexteMarqueConnu = true;
        }
        // The marked text is reused from one opening to the next, but the values are read from the
        // parameters each time. One value that cannot be bound sends the whole statement the
        // literal way.
        std::vector<TValeurInseree> valeurs(FOrdreMarques.size());
        bool liees = true;
        for (size_t k = 0; liees && k < FOrdreMarques.size(); ++k)
            liees = moteur.ValeurLieeParametre(FParams[FOrdreMarques[k]], valeurs[k]);
        if (liees && moteur.LireLie(*this, FTexteMarque, valeurs, CreerChampsPersistants))
            return;
    }
    // This is reached when binding is off, when a value cannot be bound or when LireLie declines;
    // an untyped parameter makes RequeteAvecParametres throw.
    moteur.ExecuterSQL(*this, RequeteAvecParametres(), CreerChampsPersistants, true, Synchrone, ForcerEnvoi);
}

void TKWEQuery::AffecterParametresMaitre()
{
    if (!FDataSource || !FDataSource->DataSet())
        return;
    for (int i = 0; i < FParams.Count(); ++i) {
        TField* f = FDataSource->DataSet()->FieldByName(FParams[i].Name());
        FParams[i].SetValue(f->IsNull() ? Variant::Null() : f->AsVariant());
    }
}

void TKWEQuery::DoBeforeOpen()
{
    // While EnAlimentation is set, this hook and DoAfterOpen both step aside, so an opening made
    // then starts no second internal operation.
    if (EnAlimentation)
        return;
    // The internal operation stays open after a normal return: ApresOuverture ends it, or the
    // handler below does when a step throws.
    DebutOperationInterne();
    FOuvertureTerminee = false;
    try {
        TKWEDataBase* base = DataBase();
        if (!base && DatabaseName().trimmed().isEmpty())
            throw TKWEDALException(QStringLiteral("Connexion manquante !"));
        if (SQLTexte().trimmed().isEmpty())
            throw TKWEDALException(QStringLiteral("%1: Propriété SQL manquante !").arg(Name()));
        if (!base)
            throw TKWEDALException(QStringLiteral("Connexion manquante !"));
        if (!base->Moteur())
            throw TKWEDALException(
                QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(base->DatabaseName()));
        if (KWELog::EstActive()) {
            TracerRequete(QStringLiteral("OuvrirQuery"));
            DemarrerTrace();
        }
        LectureSeule = false;
        // A query that is not live has read-only lifted while the engine fills it; the caller's
        // setting waits in LectureSeule and is put back after the reading.
        if (!FRequestLive) {
            LectureSeule = ReadOnly();
            SetReadOnly(false);
        }
        if (!base->Connected())
            base->Open();
        if (EstRequeteSelection(ObtenirTexteRequete())) {
            if (FDataSource) {
                TDataSet* maitre = FDataSource->DataSet();
                if (!maitre)
                    throw TKWEDALException(
                        QStringLiteral("La propriété \"DataSet\" du DataSource \"%1\" n'est pas affectée !").arg(Name()));
                if (!maitre->Active())
                    throw TKWEDALException(QStringLiteral("Le dataset \"%1\" n'est pas ouvert !").arg(maitre->Name()));
                // Each parameter must match a field of the master by name, and an untyped one
                // takes that field's type. The values are copied only once the whole list has
                // passed.
                for (int i = 0; i < FParams.Count(); ++i) {
                    TField* f = maitre->FindField(FParams[i].Name());
                    if (!f)
                        throw TKWEDALException(
                            QStringLiteral("%1: Champ '%2' non trouvé.").arg(maitre->Name(), FParams[i].Name()));
                    if (FParams[i].DataType() == ftUnknown)
                        FParams[i].SetDataType(f->DataType());
                }
                AffecterParametresMaitre();
            }
            ChampsPersistantsExiste = FieldCount() > 0;
            // Without fields, the engine reads the result now and creates them from it. With
            // fields already present, the reading waits for ApresOuverture.
            if (!ChampsPersistantsExiste) {
                if (FRequestLive)
                    FChampAutoInc = base->ObtenirChampAutoInc(NomTable(false));
                LireSelection(*base, true);
                // The maximum found by the reading is carried over to ApresOuverture, which sets
                // it again once the opening is done.
                SauvAutoIncMax = AutoIncMax();
            } else if (FRequestLive && AjouterIndexInvisible)
                base->AjouterChampsIndexInvisible(*this);
        }
        base->AjouterKWEDataSetRelie(this);
        if (Active()) {
            // The engine opened and filled the query while creating its fields.
            ApresOuverture();
            return;
        }
        TKWEDataSet::DoBeforeOpen();
    } catch (...) {
        if (!FRequestLive)
            SetReadOnly(LectureSeule);
        FinOperationInterne();
        throw;
    }
}

void TKWEQuery::DoAfterOpen()
{
    if (EnAlimentation || FOuvertureTerminee)
        return;
    ApresOuverture();
}

void TKWEQuery::ApresOuverture()
{
    // The flag is raised first so that DoAfterOpen does not run these steps again when
    // DoBeforeOpen has already called them.
    FOuvertureTerminee = true;
    SetAutoIncMax(SauvAutoIncMax);
    TKWEDataBase* base = DataBase();
    try {
        if (base) {
            if (!base->Connected())
                NonConnectee();
            // Controls bound to the dataset stay still while rows arrive; both the normal path and
            // the handler enable them again, keeping the calls paired.
            DisableControls();
            try {
                if (EstRequeteSelection(ObtenirTexteRequete())) {
                    if (ChampsPersistantsExiste)
                        LireSelection(*base, false);
                    // A live query needs its key fields to find the row to write back. An index
                    // chosen by the caller takes precedence over the table's primary key.
                    if (FRequestLive)
                        FChampsClePrimaire = !IndexFieldNames().isEmpty() ? IndexFieldNames()
                                                                          : base->ObtenirChampsClePrimaire(NomTable(false));
                } else {
                    // Opening a query whose statement is an action executes it here, with the same
                    // cache removal as ExecSQL.
                    SupprimerCachesDesTables();
                    base->Moteur()->ExecuterSQL(*this, RequeteAvecParametres(), false, true, Synchrone, ForcerEnvoi);
                }
            } catch (...) {
                EnableControls();
                throw;
            }
            EnableControls();
        }
        // Read-only comes back only now, since the rows had to be written into the dataset first.
        if (!FRequestLive)
            SetReadOnly(LectureSeule);
        TKWEDataSet::DoAfterOpen();
        AllerAuPremierSansEvenements();
        if (KWELog::EstActive())
            TracerOuverture(QStringLiteral("OuvrirQuery"));
        if (AutoIncMax() == -1)
            SetAutoIncMax(0);
    } catch (...) {
        if (!FRequestLive)
            SetReadOnly(LectureSeule);
        FinOperationInterne();
        throw;
    }
    // This closes the internal operation begun in DoBeforeOpen; left open, it would make posts and
    // deletions throw.
    FinOperationInterne();
}

void TKWEQuery::DoBeforeClose()
{
    TKWEDataSet::DoBeforeClose();
    FListeTables.Clear();
}

// ---- Write-back ----

QString TKWEQuery::HachageMemos(TField* f) const
{
    // A null memo and an empty one give the same hash, so they count as the same content.
    return KWEHachage::MD5(f->IsNull() ? QString() : f->AsString());
}

void TKWEQuery::VerifierConnectee() const
{
    TKWEDataBase* base = DataBase();
    // A query without a base passes, as it has nothing to write to.
    if (base && !base->Connected())
        NonConnectee();
}

void TKWEQuery::DoBeforeEdit()
{
    TKWEDataSet::DoBeforeEdit();
    // The hashes are kept as "name=hash" and compared in DoBeforePost, which finds the changed
    // memos without keeping a copy of their contents.
    ListeValeursChampsMemo.Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (f->FieldKind() == fkData && IsBlobType(f->DataType()))
            ListeValeursChampsMemo.Add(f->FieldName() + QLatin1Char('=') + HachageMemos(f));
    }
}

void TKWEQuery::DoAfterEdit()
{
    TKWEDataSet::DoAfterEdit();
    // DoBeforePost refuses to work during an internal operation, so it is ended once the record is
    // in edit.
    FinOperationInterne();
}

void TKWEQuery::DoBeforePost()
{
    TKWEDataSet::DoBeforePost();
    if (EnAlimentation)
        return;
    if (OperationInterneEnCours)
        throw TKWEDALException(QStringLiteral("Opération interne en cours !"));
    TKWEDataBase* base = DataBase();
    // The post then concerns the dataset alone, and nothing is sent to the base.
    if (!FRequestLive || ReadOnly() || !base)
        return;
    VerifierConnectee();
    if (!AutoReposition())
        throw TKWEDALException(
            QStringLiteral("Impossible d'exécuter cette action, la propriété AutoReposition a été modifié !"));
    PostEnCours = true;
    try {
        // The state is noted now because the post itself changes it, and DoAfterPost must still
        // tell an edit from an insertion.
        StatePrecedent = State();
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() != fkData || !IsBlobType(f->DataType()))
                continue;
            int k = 0;
            // A memo whose hash differs from the one taken at the start of the edit joins the
            // modified fields, unless it is already listed.
            if (ListeValeursChampsMemo.Values(f->FieldName()) != HachageMemos(f)
                && !ListeChampsModifies.Find(f->FieldName(), k))
                ListeChampsModifies.Add(f->FieldName());
        }
        if (!NouvellesValeurChamps.IsArray())
            PreparerNouvellesValeurs(true);
        // One value per field, read from the record, then the slot kept after the fields.
        const size_t nbChamps = size_t(FieldCount());
        std::vector<Variant> valeurs;
        valeurs.reserve(nbChamps + 1);
        for (int i = 0; i < FieldCount(); ++i)
            valeurs.push_back(Fields()[i]->AsVariant());   // Null for a null value
        // This refers to the array inside NouvellesValeurChamps, so its last slot must be read
        // before the assignment below replaces that array.
        const std::vector<Variant>& precedentes = NouvellesValeurChamps.Items();
        // With 3 fields, places 0 to 2 hold their values and place 3 the earlier extra slot, or
        // Null when there was none.
        valeurs.push_back(precedentes.size() > nbChamps ? precedentes[nbChamps] : Variant::Null());
        NouvellesValeurChamps = Variant(std::move(valeurs));
        // An insertion whose auto-increment value is not forced is written here, before the record
        // is posted. DoAfterPost tests the opposite condition, so a row is inserted once.
        if (State() == dsInsert && !FChampAutoInc.isEmpty() && !ChampAutoIncForce) {
            base->Moteur()->Ajouter(*this, NouvellesValeurChamps);
            ChampAutoIncForce = false;
            base->AjouterEnregTableEnCache(*this, NouvellesValeurChamps);
        }
    } catch (...) {
        PostEnCours = false;
        throw;
    }
}

void TKWEQuery::DoAfterPost()
{
    if (EnAlimentation) {
        TKWEDataSet::DoAfterPost();
        return;
    }
    TKWEDataBase* base = DataBase();
    if (base && (!FRequestLive || ReadOnly())) {
        PostEnCours = false;
        TKWEDataSet::DoAfterPost();
        return;
    }
    // The same cleanup serves success and failure, so a refused write leaves no modified field
    // behind for the next post.
    auto terminer = [&] {
        ListeChampsModifies.Clear();
        ListeChampsClePrimaireModifies.Clear();
        ListeValeursChampsMemo.Clear();
        ChampAutoIncForce = false;
        PostEnCours = false;
    };
    try {
        if (base) {
            VerifierConnectee();
            // An edit that changed no field sends nothing to the engine.
            if (StatePrecedent == dsEdit && ListeChampsModifies.Count() > 0) {
                const QString champs = TexteChampsModifies();
                base->Moteur()->Modifier(*this, champs, ListeChampsClePrimaireModifies, NouvellesValeurChamps);
                ListeChampsModifies.Clear();
                ListeChampsClePrimaireModifies.Clear();
                // The cached row is looked up by the key values from before the edit, since the
                // edit may have changed the key.
                base->ModifierEnregTableEnCache(*this, AnciennesValeurClePrimaire);
            } else if (StatePrecedent == dsInsert && (FChampAutoInc.isEmpty() || ChampAutoIncForce)) {
                // This covers tables without an auto-increment field and insertions with a forced
                // value, which DoBeforePost left aside.
                base->Moteur()->Ajouter(*this, NouvellesValeurChamps);
                base->AjouterEnregTableEnCache(*this, NouvellesValeurChamps);
                ChampAutoIncForce = false;
            }
        }
    } catch (...) {
        terminer();
        throw;
    }
    // The lists and flags are reset before the events run, so an AfterPost handler finds the query
    // ready for another edit.
    terminer();
    if (!EvenementsHorsFinDePost()) {
        TKWEDataSet::DoAfterPost();
        return;
    }
    // In this mode only the four handlers moved back below can run during the end of the post. The
    // set is restored afterwards, also when one of them throws.
    auto evenements = DesactiverEvenements();
    AfterPost = std::move(evenements->AfterPost);
    OnCalcFields = std::move(evenements->OnCalcFields);
    AfterInsert = std::move(evenements->AfterInsert);
    AfterScroll = std::move(evenements->AfterScroll);
    try {
        TKWEDataSet::DoAfterPost();
    } catch (...) {
        RestaurerEvenements(std::move(evenements));
        throw;
    }
    RestaurerEvenements(std::move(evenements));
}

void TKWEQuery::InternalDelete()
{
    if (OperationInterneEnCours)
        throw TKWEDALException(QStringLiteral("Opération interne en cours !"));
    // Returning before the inherited deletion means that a query which is not live, or is
    // read-only, keeps its record in the dataset too.
    if (!FRequestLive || ReadOnly())
        return;
    if (TKWEDataBase* base = DataBase()) {
        VerifierConnectee();
        // The base comes first: if the engine throws, the record stays in the cache and in the
        // dataset.
        base->Moteur()->Supprimer(*this);
        // The key values come from the current record, so they must be read before the inherited
        // deletion removes it.
        base->SupprimerEnregTableEnCache(NomTable(false), ObtenirValeursClePrimaire());
    }
    TKWEDataSet::InternalDelete();
}
