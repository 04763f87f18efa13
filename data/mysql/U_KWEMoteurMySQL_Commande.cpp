// The MySQL engine's prepared statements. The parameterised statements: prepared on a second
// connection of the engine's own (outside the shared connection's lock and state), each ":NAME"
// placeholder bound to the value of that name; the prepared statement is kept while its text does
// not change. The repeated statements of the data layer (ExecuterLie): prepared on the shared
// connection, once per text, and run with their values bound.
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"
#include <QDate>
#include <mysql.h>

TKWEMoteurMySQL::TCommande::~TCommande()
{
    if (Instruction)
        mysql_stmt_close(Instruction);
}

namespace {

constexpr int KMaxParametres = 1024;

// The storage of one bound value (kept alive until the statement has run).
struct TValeurLiee {
    QByteArray Texte;
    long long Entier = 0;
    double Reel = 0;
    MYSQL_TIME Temps{};
    unsigned long Longueur = 0;
};

[[noreturn]] void EchecInstruction(MYSQL_STMT* s)
{
    throw EMySQL(QString::fromUtf8(mysql_stmt_error(s)), mysql_stmt_errno(s));
}

// The value's bytes (its text) as the bound buffer, of the type already set.
void LierOctets(MYSQL_BIND& b, TValeurLiee& v)
{
    v.Longueur = static_cast<unsigned long>(v.Texte.size());
    b.buffer = v.Texte.data();
    b.buffer_length = v.Longueur;
    b.length = &v.Longueur;
}

void Lier(MYSQL_BIND& b, TValeurLiee& v, const Variant& x)
{
    b = MYSQL_BIND{};
    switch (x.Type()) {
    case TVarType::Empty:
    case TVarType::Null: b.buffer_type = MYSQL_TYPE_NULL; return;
    case TVarType::Integer:
    case TVarType::Int64:
        v.Entier = x.ToInt64();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &v.Entier;
        return;
    case TVarType::Boolean:
        v.Entier = x.ToBool() ? 1 : 0;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &v.Entier;
        return;
    case TVarType::Double:
        v.Reel = x.ToDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &v.Reel;
        return;
    case TVarType::Date: {
        int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDateTime(x.ToDate(), a, m, j, h, n, s, ms);
        if (a == 1899 && m == 12 && j == 30)
            a = m = j = 0;
        v.Temps.year = unsigned(a);
        v.Temps.month = unsigned(m);
        v.Temps.day = unsigned(j);
        v.Temps.hour = unsigned(h);
        v.Temps.minute = unsigned(n);
        v.Temps.second = unsigned(s);
        v.Temps.time_type = MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &v.Temps;
        return;
    }
    case TVarType::Currency: {
        // The exact amount, "." as decimal separator, sent as a decimal (an expression adds it
        // as a decimal, not as a double).
        const Currency c = x.ToCurrency();
        const int64_t brut = c.Raw();
        const uint64_t absolu = brut < 0 ? uint64_t(-(brut + 1)) + 1 : uint64_t(brut);
        v.Texte = QStringLiteral("%1%2.%3")
                      .arg(brut < 0 ? QStringLiteral("-") : QString())
                      .arg(absolu / 10000)
                      .arg(absolu % 10000, 4, 10, QLatin1Char('0'))
                      .toUtf8();
        b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
        break;
    }
    default:
        v.Texte = x.ToString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    LierOctets(b, v);
}

// A repeated statement's value as the server reads the literal the data layer writes for it:
// an integer, a decimal number exactly (a double when the literal has an exponent), a text sent
// in the connection's character set (utf8mb4, converted by the server to the column's), null.
void LierValeur(MYSQL_BIND& b, TValeurLiee& v, const TValeurInseree& x)
{
    b = MYSQL_BIND{};
    switch (x.Genre) {
    case TValeurInseree::vlNull: b.buffer_type = MYSQL_TYPE_NULL; return;
    case TValeurInseree::vlEntier:
        v.Entier = x.Entier;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &v.Entier;
        return;
    case TValeurInseree::vlReel: {
        const QString t = KWEValSQLJet::Dialecte().Reel(x.Reel);
        if (t.contains(QLatin1Char('E'), Qt::CaseInsensitive)) {
            v.Reel = x.Reel;
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &v.Reel;
            return;
        }
        v.Texte = t.toLatin1();
        b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
        break;
    }
    case TValeurInseree::vlTexte:
        v.Texte = x.Texte.toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    LierOctets(b, v);
}

// The values of a statement bound, each with the storage its bind points to.
struct TLiens {
    explicit TLiens(const std::vector<TValeurInseree>& Valeurs) : Liens(Valeurs.size()), Stockage(Valeurs.size())
    {
        for (size_t i = 0; i < Valeurs.size(); ++i)
            LierValeur(Liens[i], Stockage[i], Valeurs[i]);
    }
    TLiens(const TLiens&) = delete;
    TLiens& operator=(const TLiens&) = delete;
    std::vector<MYSQL_BIND> Liens;
    std::vector<TValeurLiee> Stockage;
};

// A repeated statement: its text in the server's dialect with "?" markers, prepared on each
// connection by the connection itself.
class TInstructionMySQL : public TInstructionPlan {
public:
    QByteArray Texte;
    size_t NbValeurs = 0;
    bool Refusee = false;   // the server does not prepare it: it goes as its literal text
};

}   // namespace

// ---- Repeated statements ----

bool TKWEMoteurMySQL::LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const
{
    const bool vrai = Litteral.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    if (vrai || Litteral.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        Valeur = TValeurInseree();
        Valeur.Genre = TValeurInseree::vlEntier;
        Valeur.Entier = vrai ? 1 : 0;
        return true;
    }
    return TKWEDAL::LitteralEnValeurLiee(Litteral, Valeur);
}

bool TKWEMoteurMySQL::DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                                       TValeurInseree& Valeur)
{
    // DATESERIAL(1899, 12, 30) is the zero date on the server (Jet2MySQL).
    const bool nulle = (Annee == 0 && Mois == 0 && Jour == 0) || (Annee == 1899 && Mois == 12 && Jour == 30);
    if (!nulle && (Annee < 1000 || Annee > 9999 || !QDate::isValid(Annee, Mois, Jour)))
        return false;
    if (Heure < 0 || Heure > 23 || Minute < 0 || Minute > 59 || Seconde < 0 || Seconde > 59)
        return false;
    Valeur = TValeurInseree();
    Valeur.Genre = TValeurInseree::vlTexte;
    Valeur.Texte = nulle ? QStringLiteral("0000-00-00") : QString::asprintf("%04d-%02d-%02d", Annee, Mois, Jour);
    if (Heure != 0 || Minute != 0 || Seconde != 0)
        Valeur.Texte += QString::asprintf(" %02d:%02d:%02d", Heure, Minute, Seconde);
    return true;
}

std::unique_ptr<TInstructionPlan> TKWEMoteurMySQL::PreparerLie(const QString& Texte, size_t NbValeurs, bool /*Adapter*/)
{
    // Rewritten as EnvoyerRequete and ExecuterSQL rewrite an action statement (the memo of the
    // dialect serves each text once); each marker must come out as itself in its rank, or the
    // statement goes as its literal text.
    const QString ordre = KWEBdd::ExtraireOrdre(Texte);
    if (ordre != QLatin1String("INSERT") && ordre != QLatin1String("UPDATE") && ordre != QLatin1String("DELETE")
        && ordre != QLatin1String("REPLACE"))
        return nullptr;
    QString texte = Texte;
    AdapterRequeteAction(texte);
    const QStringList noms = TParams::NomsParametres(texte);
    if (size_t(noms.size()) != NbValeurs)
        return nullptr;
    for (qsizetype i = 0; i < noms.size(); ++i)
        if (noms[i] != QStringLiteral("KWE_V%1").arg(i + 1))
            return nullptr;
    auto r = std::make_unique<TInstructionMySQL>();
    r->Texte = TParams::SubstituerParametres(texte, [](const QString&) { return QStringLiteral("?"); }).toUtf8();
    r->NbValeurs = NbValeurs;
    return r;
}

bool TKWEMoteurMySQL::ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs,
                                              bool /*Adapter*/)
{
    FDernierIdLie = 0;
    auto* instruction = dynamic_cast<TInstructionMySQL*>(&Instruction);
    if (!instruction || instruction->Refusee || RequeteDejaAdaptee || BlocSynchronisationActif()
        || Valeurs.size() != instruction->NbValeurs)
        return false;
    {
        // Prepared before it runs or is collected: a statement the server refuses to prepare
        // goes as its literal text from now on.
        auto verrou = PrendreSection();
        if (!PreparerSurConnexion(instruction->Texte)) {
            instruction->Refusee = true;
            return false;
        }
    }
    if (BlocTransactionnelActif()) {
        TRequeteBloc r;
        r.Texte = QString::fromUtf8(instruction->Texte);
        r.Liee = true;
        r.TexteServeur = instruction->Texte;
        r.Valeurs = Valeurs;
        Collecter(std::move(r));
        return true;
    }
    ExecuterLiee(instruction->Texte, Valeurs, &FDernierIdLie);
    return true;
}

bool TKWEMoteurMySQL::LireLie(TKWEDataSet& DataSet, const QString& Texte, const std::vector<TValeurInseree>& Valeurs,
                              bool CreerChampsPersistants)
{
    if (RequeteDejaAdaptee || BlocSynchronisationActif() || KWELog::EstActive())
        return false;
    // The rewriting depends on the escaping of literals, an engine's setting.
    const QString cle = QLatin1Char(GestionCaractereEchappement ? '1' : '0') + Texte;
    auto connu = FLecturesLiees.find(cle);
    if (connu == FLecturesLiees.end()) {
        // Rewritten as ExecuterSQL rewrites a reading statement; each marker must come out as
        // itself in its rank, or the statement goes as its literal text.
        QByteArray serveur;
        if (KWEBdd::ExtraireOrdre(Texte) == QLatin1String("SELECT")) {
            QString texte = Texte;
            AdapterRequeteAction(texte);
            const QStringList noms = TParams::NomsParametres(texte);
            bool enOrdre = size_t(noms.size()) == Valeurs.size();
            for (qsizetype i = 0; enOrdre && i < noms.size(); ++i)
                enOrdre = noms[i] == QStringLiteral("KWE_V%1").arg(i + 1);
            if (enOrdre)
                serveur = TParams::SubstituerParametres(texte, [](const QString&) { return QStringLiteral("?"); }).toUtf8();
        }
        constexpr size_t KLecturesRetenues = 64;
        if (FLecturesLiees.size() >= KLecturesRetenues)
            FLecturesLiees.clear();
        connu = FLecturesLiees.emplace(cle, std::pair(serveur, Valeurs.size())).first;
    }
    if (connu->second.first.isEmpty() || Valeurs.size() != connu->second.second)
        return false;
    const QByteArray serveur = connu->second.first;
    TLiens liens(Valeurs);
    {
        // A text the server refuses to prepare goes as its literal text from now on.
        auto verrou = PrendreSection();
        if (!PreparerSurConnexion(serveur)) {
            FLecturesLiees[cle].first.clear();
            return false;
        }
        FResultatLie = Connexion().LireInstruction(serveur, liens.Liens.data(), liens.Liens.size());
    }
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.LireLie"), Texte);
    SynchroEffectuee = false;
    try {
        AlimenterDataSetSansEvenements(DataSet, CreerChampsPersistants);
    } catch (...) {
        FResultatLie.reset();
        throw;
    }
    FResultatLie.reset();
    return true;
}

bool TKWEMoteurMySQL::PreparerSurConnexion(const QByteArray& TexteServeur)
{
    // A failure of the connection is raised as the literal statement would raise it: a lost
    // transaction is never continued elsewhere.
    TMySQLConnexion& c = Connexion();
    try {
        c.Instruction(TexteServeur);
    } catch (const EMySQL& e) {
        if (!c.Connecte() || e.Code() == 0 || e.Code() >= 2000)
            throw;
        return false;
    }
    return true;
}

int64_t TKWEMoteurMySQL::ExecuterLiee(const QByteArray& TexteServeur, const std::vector<TValeurInseree>& Valeurs, int64_t* DernierId)
{
    VerifierMontants(QString::fromUtf8(TexteServeur), &Valeurs);
    TLiens liens(Valeurs);
    auto verrou = PrendreSection();
    return Connexion().ExecuterInstruction(TexteServeur, liens.Liens.data(), liens.Liens.size(), DernierId);
}

// ---- Parameterised statements ----

void TKWEMoteurMySQL::EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.EnvoyerRequeteParametree"), QueryInfos.Chaine);
    if (!FConnexionCommande) {
        FConnexionCommande = std::make_unique<TMySQLConnexion>();
        FConnexionCommande->Hote = FHost;
        FConnexionCommande->Port = FPort == 0 ? 3306 : FPort;
        FConnexionCommande->PortDonne = FPortDonne;
        FConnexionCommande->Utilisateur = FNomUtilisateur;
        FConnexionCommande->MotDePasse = FMotDePasse;
        FConnexionCommande->Schema = FNomBaseDeDonnees;
        FCommande.reset();
    }
    MYSQL* m = FConnexionCommande->Handle();
    const QString texte = QueryInfos.Chaine + QStringLiteral("\r\n");
    // Letter case counts: two texts may differ only by an inline literal's case.
    if (!FCommande || FCommande->Texte != texte) {
        // Prepared once per text: the placeholders become "?", each mapped to the first value
        // of its name (names compared with their case).
        auto commande = std::make_unique<TCommande>();
        commande->Texte = texte;
        QString sql = QueryInfos.Chaine;
        if (!RequeteDejaAdaptee)
            AdapterRequeteAction(sql);
        commande->Parametres = TParams::NomsParametres(sql);
        if (commande->Parametres.size() > KMaxParametres)
            throw TKWEDALException(QStringLiteral("Trop de paramètres dans la requête (%1) !").arg(commande->Parametres.size()));
        sql = TParams::SubstituerParametres(sql, [](const QString&) { return QStringLiteral("?"); });
        commande->Instruction = mysql_stmt_init(m);
        if (!commande->Instruction)
            throw EMySQL(QString::fromUtf8(mysql_error(m)), mysql_errno(m));
        const QByteArray u = sql.toUtf8();
        if (FConnexionCommande->PreparerLien(commande->Instruction, u) != 0)
            EchecInstruction(commande->Instruction);
        FCommande = std::move(commande);
    }
    // The values are found by name at every call: a reused statement may be given its values
    // in another order.
    FCommande->Mappage.clear();
    for (const QString& nom : FCommande->Parametres) {
        int index = -1;
        for (size_t i = 0; i < QueryInfos.ChampsValeurs.size() && index < 0; ++i)
            if (QueryInfos.ChampsValeurs[i].Parametre == nom)
                index = int(i);
        FCommande->Mappage.push_back(index);
    }
    // Each value as its column holds it, whichever road wrote the row.
    const std::vector<Variant> stockees = ValeursParametresStockees(QueryInfos);
    const size_t n = FCommande->Parametres.size();
    {
        // An amount beyond the currency, bound to a currency column, refused before it is sent.
        std::vector<TValeurInseree> montants(n);
        for (size_t i = 0; i < n; ++i) {
            const int index = FCommande->Mappage[i];
            if (index < 0 || size_t(index) >= stockees.size())
                continue;
            const Variant& v = stockees[size_t(index)];
            if (v.Type() == TVarType::Double) {
                montants[i].Genre = TValeurInseree::vlReel;
                montants[i].Reel = v.ToDouble();
            } else if (v.Type() == TVarType::Int64 || v.Type() == TVarType::Integer) {
                montants[i].Genre = TValeurInseree::vlEntier;
                montants[i].Entier = v.ToInt64();
            }
        }
        QString sql = QueryInfos.Chaine;
        if (!RequeteDejaAdaptee)
            AdapterRequeteAction(sql);
        VerifierMontants(TParams::SubstituerParametres(sql, [](const QString&) { return QStringLiteral("?"); }), &montants);
    }
    std::vector<MYSQL_BIND> liens(n);
    std::vector<TValeurLiee> valeurs(n);
    for (size_t i = 0; i < n; ++i) {
        const int index = FCommande->Mappage[i];
        if (index < 0 || size_t(index) >= QueryInfos.ChampsValeurs.size())
            throw TKWEDALException(QStringLiteral("Paramètre \"%1\" sans valeur !").arg(FCommande->Parametres[int(i)]));
        Lier(liens[i], valeurs[i], stockees[size_t(index)]);
    }
    MYSQL_STMT* s = FCommande->Instruction;
    if (n > 0 && mysql_stmt_bind_param(s, liens.data()) != 0)
        EchecInstruction(s);
    if (FConnexionCommande->ExecuterLien(s) != 0) {
        const unsigned code = mysql_stmt_errno(s);
        const QString msg = QString::fromUtf8(mysql_stmt_error(s));
        // A lost connection is made again, with a new prepared statement, on the next call.
        if (code == 2006 || code == 2013) {
            FCommande.reset();
            FConnexionCommande.reset();
        }
        throw EMySQL(msg, code);
    }
    mysql_stmt_free_result(s);
}
