// The MySQL engine's parameterised statements: prepared on a second connection of the engine's
// own (outside the shared connection's lock and state), each ":NAME" placeholder bound to the
// value of that name; the prepared statement is kept while its text does not change.
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"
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
        // The exact amount, "." as decimal separator.
        const Currency c = x.ToCurrency();
        const int64_t brut = c.Raw();
        const uint64_t absolu = brut < 0 ? uint64_t(-(brut + 1)) + 1 : uint64_t(brut);
        v.Texte = QStringLiteral("%1%2.%3")
                      .arg(brut < 0 ? QStringLiteral("-") : QString())
                      .arg(absolu / 10000)
                      .arg(absolu % 10000, 4, 10, QLatin1Char('0'))
                      .toUtf8();
        break;
    }
    default: v.Texte = x.ToString().toUtf8(); break;
    }
    v.Longueur = static_cast<unsigned long>(v.Texte.size());
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = v.Texte.data();
    b.buffer_length = v.Longueur;
    b.length = &v.Longueur;
}

}   // namespace

void TKWEMoteurMySQL::EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.EnvoyerRequeteParametree"), QueryInfos.Chaine);
    if (!FConnexionCommande) {
        FConnexionCommande = std::make_unique<TMySQLConnexion>();
        FConnexionCommande->Hote = FHost;
        FConnexionCommande->Port = FPort == 0 ? 3306 : FPort;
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
        if (mysql_stmt_prepare(commande->Instruction, u.constData(), static_cast<unsigned long>(u.size())) != 0)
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
    if (mysql_stmt_execute(s) != 0) {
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
