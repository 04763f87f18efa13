// The MySQL engine's side of the client library: the server connection object (connection made
// on demand with the utf8mb4 client character set, statements, batches of statements in one
// exchange, statements prepared once per text and connection, results read in full) and the
// result of a reading statement with the field types of its columns.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_TransactionBase.h"
#include <errmsg.h>
#include <mysql.h>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <utility>

// ---- Results ----

TResultatMySQL::TResultatMySQL(MYSQL_RES* Resultat) : FResultat(Resultat)
{
    FNbColonnes = FResultat ? int(mysql_num_fields(FResultat)) : 0;
}

TResultatMySQL::~TResultatMySQL()
{
    if (FResultat)
        mysql_free_result(FResultat);
}

TResultatMySQL::TResultatMySQL(MYSQL_STMT* Instruction) : FLiee(true)
{
    // The columns' descriptions, with their longest value in this result.
    FResultat = mysql_stmt_result_metadata(Instruction);
    FNbColonnes = FResultat ? int(mysql_num_fields(FResultat)) : 0;
    const auto n = std::size_t(FNbColonnes);
    // Every value fetched as text: the client library writes numbers and dates as the server's
    // text protocol does. A value longer than its buffer is fetched again whole.
    std::vector<MYSQL_BIND> liens(n);
    std::vector<QByteArray> tampons(n);
    std::vector<unsigned long> longueurs(n, 0);
    std::vector<my_bool> nuls(n, 0), erreurs(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const MYSQL_FIELD* f = mysql_fetch_field_direct(FResultat, unsigned(i));
        tampons[i].resize(qsizetype(std::max<unsigned long>(f->max_length, 63) + 1));
        liens[i].buffer_type = MYSQL_TYPE_STRING;
        liens[i].buffer = tampons[i].data();
        liens[i].buffer_length = static_cast<unsigned long>(tampons[i].size());
        liens[i].length = &longueurs[i];
        liens[i].is_null = &nuls[i];
        liens[i].error = &erreurs[i];
    }
    const auto liberer = qScopeGuard([Instruction] { mysql_stmt_free_result(Instruction); });
    if (n == 0)
        return;
    if (mysql_stmt_bind_result(Instruction, liens.data()) != 0)
        throw EMySQL(QString::fromUtf8(mysql_stmt_error(Instruction)), mysql_stmt_errno(Instruction));
    FValeurs.reserve(std::size_t(mysql_stmt_num_rows(Instruction)) * n);
    for (;;) {
        const int etat = mysql_stmt_fetch(Instruction);
        if (etat == MYSQL_NO_DATA)
            break;
        if (etat != 0 && etat != MYSQL_DATA_TRUNCATED)
            throw EMySQL(QString::fromUtf8(mysql_stmt_error(Instruction)), mysql_stmt_errno(Instruction));
        for (std::size_t i = 0; i < n; ++i) {
            if (nuls[i]) {
                FValeurs.emplace_back();
                continue;
            }
            if (longueurs[i] < liens[i].buffer_length) {
                FValeurs.emplace_back(QByteArray(tampons[i].constData(), qsizetype(longueurs[i])));
                continue;
            }
            QByteArray entier(qsizetype(longueurs[i]) + 1, Qt::Uninitialized);
            unsigned long longueur = 0;
            MYSQL_BIND lien{};
            lien.buffer_type = MYSQL_TYPE_STRING;
            lien.buffer = entier.data();
            lien.buffer_length = static_cast<unsigned long>(entier.size());
            lien.length = &longueur;
            if (mysql_stmt_fetch_column(Instruction, &lien, unsigned(i), 0) != 0)
                throw EMySQL(QString::fromUtf8(mysql_stmt_error(Instruction)), mysql_stmt_errno(Instruction));
            entier.truncate(qsizetype(std::min<unsigned long>(longueur, static_cast<unsigned long>(entier.size()))));
            FValeurs.emplace_back(std::move(entier));
        }
    }
}

int64_t TResultatMySQL::NbLignes() const
{
    if (FLiee)
        return FNbColonnes ? int64_t(FValeurs.size()) / FNbColonnes : 0;
    return FResultat ? int64_t(mysql_num_rows(FResultat)) : 0;
}

QString TResultatMySQL::NomColonne(int i) const
{
    const MYSQL_FIELD* f = mysql_fetch_field_direct(FResultat, unsigned(i));
    return QString::fromUtf8(f->name, int(f->name_length));
}

bool TResultatMySQL::ColonneBinaire(int i) const
{
    return mysql_fetch_field_direct(FResultat, unsigned(i))->charsetnr == 63;
}

bool TResultatMySQL::ColonneBit(int i) const
{
    return mysql_fetch_field_direct(FResultat, unsigned(i))->type == MYSQL_TYPE_BIT;
}

TFieldType TResultatMySQL::TypeColonne(int i, int& Taille) const
{
    const MYSQL_FIELD* f = mysql_fetch_field_direct(FResultat, unsigned(i));
    const bool nonSigne = (f->flags & UNSIGNED_FLAG) != 0;
    Taille = 0;
    switch (f->type) {
    case MYSQL_TYPE_TINY:
        if (f->length == 1)
            return ftBoolean;
        return ftSmallint;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: return nonSigne ? ftInteger : ftSmallint;
    case MYSQL_TYPE_INT24: return ftInteger;
    case MYSQL_TYPE_LONG: return nonSigne ? ftLargeint : ftInteger;
    case MYSQL_TYPE_LONGLONG: return ftLargeint;
    case MYSQL_TYPE_BIT: return f->length == 1 ? ftBoolean : ftLargeint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return ftFloat;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        // Amounts: up to 4 decimals and 18 digits fit a currency value exactly. A sum of amounts
        // (the server widens its digits) is an amount too.
        return f->decimals <= 4 && (f->length <= 20 || f->decimals > 0) ? ftCurrency : ftFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ftDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIME: return ftDateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return f->charsetnr == 63 ? ftBlob : ftWideMemo;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING: {
        const unsigned long parCaractere = f->charsetnr == 63 ? 1 : FOctetsParCaractere;
        Taille = int(f->length / (parCaractere ? parCaractere : 1));
        return Taille == 0 ? ftWideMemo : ftString;
    }
    default: return ftWideMemo;
    }
}

bool TResultatMySQL::ColonneRequise(int i) const
{
    const MYSQL_FIELD* f = mysql_fetch_field_direct(FResultat, unsigned(i));
    int taille = 0;
    const TFieldType t = TypeColonne(i, taille);
    if (t == ftBlob || t == ftWideMemo || t == ftMemo)
        return false;
    return (f->flags & NOT_NULL_FLAG) && (f->flags & NO_DEFAULT_VALUE_FLAG) && !(f->flags & AUTO_INCREMENT_FLAG);
}

bool TResultatMySQL::Suivant()
{
    if (FLiee)
        return ++FRangee < NbLignes();
    if (!FResultat)
        return false;
    FLigne = mysql_fetch_row(FResultat);
    FLongueurs = FLigne ? mysql_fetch_lengths(FResultat) : nullptr;
    return FLigne != nullptr;
}

const std::optional<QByteArray>& TResultatMySQL::ValeurLiee(int i) const
{
    static const std::optional<QByteArray> nulle;
    if (FRangee < 0 || FRangee >= NbLignes())
        return nulle;
    return FValeurs[std::size_t(FRangee * FNbColonnes + i)];
}

bool TResultatMySQL::EstNull(int i) const
{
    if (FLiee)
        return !ValeurLiee(i).has_value();
    return !FLigne || !FLigne[i];
}

QByteArray TResultatMySQL::Octets(int i) const
{
    if (FLiee)
        return ValeurLiee(i).value_or(QByteArray());
    if (EstNull(i))
        return QByteArray();
    return QByteArray(FLigne[i], qsizetype(FLongueurs[i]));
}

QString TResultatMySQL::Texte(int i) const
{
    if (FLiee) {
        const std::optional<QByteArray>& v = ValeurLiee(i);
        return v ? QString::fromUtf8(*v) : QString();
    }
    if (EstNull(i))
        return QString();
    return QString::fromUtf8(FLigne[i], qsizetype(FLongueurs[i]));
}

// ---- Connection object ----

TMySQLConnexion::TMySQLConnexion() = default;

TMySQLConnexion::~TMySQLConnexion()
{
    Deconnecter();
}

bool TMySQLConnexion::ConnexionPerdue(unsigned Code)
{
    return Code == CR_SERVER_GONE_ERROR || Code == CR_SERVER_LOST || Code == CR_SERVER_LOST_EXTENDED;
}

bool TMySQLConnexion::ServeurInjoignable(unsigned Code)
{
    // 1053: the server is shutting down; 1927: the session was killed; 4031: ended for being idle.
    return ConnexionPerdue(Code) || Code == CR_CONNECTION_ERROR || Code == CR_CONN_HOST_ERROR || Code == 1053
           || Code == 1927 || Code == 4031;
}

namespace {

// The server's numbers of the failures that end a transaction.
constexpr unsigned KInterblocage = 1213;
constexpr unsigned KAttenteVerrouExpiree = 1205;

}   // namespace

bool TMySQLConnexion::InterromptTransaction(unsigned Code)
{
    return Code == KInterblocage || Code == KAttenteVerrouExpiree || ServeurInjoignable(Code);
}

void TMySQLConnexion::NoterTransaction(bool Ouverte)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    FTransactionOuverte = Ouverte;
    FInterruption.reset();
}

void TMySQLConnexion::RefuserSiInterrompue() const
{
    if (FInterruption)
        throw ETransactionInterrompue(*FInterruption);
}

void TMySQLConnexion::Lever(const QString& Msg, unsigned Code)
{
    if (FTransactionOuverte && !FInterruption && InterromptTransaction(Code)) {
        const auto cause = Code == KInterblocage            ? ETransactionInterrompue::TCause::Interblocage
                           : Code == KAttenteVerrouExpiree ? ETransactionInterrompue::TCause::AttenteVerrou
                                                           : ETransactionInterrompue::TCause::LiaisonPerdue;
        FInterruption = cause;
        KWELog::Signaler(QStringLiteral("Transaction interrompue par le serveur de données \"%1\" (%2) : %3")
                             .arg(Schema)
                             .arg(Code)
                             .arg(Msg));
        if (ServeurInjoignable(Code)) {
            Deconnecter();
        } else if (FMySQL && Code == KAttenteVerrouExpiree) {
            // The server rolled back the statement only: the rest goes now, and its locks with it.
            try {
                MYSQL* m = FMySQL;
                if (RequeteLien(m, QByteArrayLiteral("ROLLBACK")) == 0) {
                    if (MYSQL_RES* r = StockerResultatLien(m))
                        mysql_free_result(r);
                } else if (ConnexionPerdue(mysql_errno(m))) {
                    Deconnecter();
                }
            } catch (const std::exception& e) {
                // The link dropped with the wait: the server rolls the transaction back with it.
                KWELog::Signaler(QStringLiteral("Retour arrière après l'attente d'un verrou : %1").arg(QString::fromUtf8(e.what())));
            }
        }
        throw ETransactionInterrompue(cause);
    }
    // A lost connection is made again on the next use, and its statements prepared again. Said in
    // our words, the library's text after them and in the log.
    if (ServeurInjoignable(Code)) {
        Deconnecter();
        KWELog::Signaler(QStringLiteral("Liaison perdue avec le serveur de données \"%1\" (%2) : %3").arg(NomServeur()).arg(Code).arg(Msg));
        throw EMySQL(QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue : vérifiez que le serveur est "
                                    "en marche et joignable depuis ce poste, puis recommencez l'opération. (%2)")
                         .arg(NomServeur(), Msg),
                     Code);
    }
    throw EMySQL(Msg, Code);
}

QString TMySQLConnexion::NomServeur() const
{
    return Schema.isEmpty() ? Adresse() : Schema + QStringLiteral(" sur ") + Adresse();
}

void TMySQLConnexion::Echec()
{
    Lever(QString::fromUtf8(mysql_error(FMySQL)), mysql_errno(FMySQL));
}

void TMySQLConnexion::EchecInstruction(MYSQL_STMT* S)
{
    Lever(QString::fromUtf8(mysql_stmt_error(S)), mysql_stmt_errno(S));
}

namespace {

// The program's wait for a server out of reach, and its lock.
std::mutex& VerrouAttenteServeur()
{
    static std::mutex m;
    return m;
}

TMySQLConnexion::TAttenteServeur& AttenteServeurProgramme()
{
    static TMySQLConnexion::TAttenteServeur a;
    return a;
}

// The calling thread's reasons not to wait: TSansAttenteServeur scopes, and a wait running.
thread_local int SansAttenteServeur = 0;

// Between two tries at a server out of reach.
constexpr std::chrono::milliseconds KEntreEssaisServeur{250};

// The end of the last wait for each server ("host:port") that ended without it.
std::map<QString, std::chrono::steady_clock::time_point>& AttentesVaines()
{
    static std::map<QString, std::chrono::steady_clock::time_point> m;
    return m;
}
// The longest a single try may take to reach a server that does not answer at all, and the one
// made for a server whose wait just ended without it.
constexpr std::chrono::seconds KDelaiEssai{5};
constexpr std::chrono::milliseconds KEssaiApresAttenteVaine{300};
// A look of the wait for a server, between two of its turns of events.
constexpr std::chrono::milliseconds KPasConnexion{20};
// How many times a read whose link was lost under it is made (the first included).
constexpr int KRelecturesApresPerte = 3;

bool SurFilPrincipalConnexion()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}   // namespace

TMySQLConnexion::TSansAttenteServeur::TSansAttenteServeur() { ++SansAttenteServeur; }

TMySQLConnexion::TSansAttenteServeur::~TSansAttenteServeur() { --SansAttenteServeur; }

bool TMySQLConnexion::AttenteSurCeFil() { return SansAttenteServeur == 0; }

TMySQLConnexion::TAttenteServeur TMySQLConnexion::DefinirAttenteServeur(TAttenteServeur Attente)
{
    std::lock_guard<std::mutex> l(VerrouAttenteServeur());
    return std::exchange(AttenteServeurProgramme(), std::move(Attente));
}

TMySQLConnexion::TAttenteServeur TMySQLConnexion::AttenteProgramme()
{
    std::lock_guard<std::mutex> v(VerrouAttenteServeur());
    return AttenteServeurProgramme();
}

std::optional<std::chrono::steady_clock::time_point> TMySQLConnexion::DerniereAttenteVaine() const
{
    std::lock_guard<std::mutex> v(VerrouAttenteServeur());
    const auto i = AttentesVaines().find(Adresse());
    if (i == AttentesVaines().end())
        return std::nullopt;
    return i->second;
}

void TMySQLConnexion::NoterAttenteVaine()
{
    std::lock_guard<std::mutex> v(VerrouAttenteServeur());
    AttentesVaines()[Adresse()] = std::chrono::steady_clock::now();
}

void TMySQLConnexion::LeverInjoignable(unsigned Code, const QString& Msg)
{
    // A server that does not answer, said in our words; the library's text follows.
    KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" injoignable (%2) : %3").arg(NomServeur()).arg(Code).arg(Msg));
    throw EServeurInjoignable(QStringLiteral("Le serveur de données \"%1\" ne répond pas : vérifiez qu'il est en marche et "
                                             "joignable depuis ce poste, puis recommencez. (%2)")
                                  .arg(NomServeur(), Msg),
                              Code);
}

void TMySQLConnexion::Connecter()
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    if (FMySQL)
        return;
    // What the wait lets run on this thread may not connect this object a second time.
    if (FConnexionEnCours)
        throw EMySQL(QStringLiteral("Le serveur de données \"%1\" est occupé par une opération de ce poste qui n'est pas "
                                    "finie : recommencez une fois qu'elle l'est.")
                         .arg(NomServeur()));
    FConnexionEnCours = true;
    const auto finConnexion = qScopeGuard([this] { FConnexionEnCours = false; });
    const int borne = TTransactionBase::AttenteServeurSecondes;
    const bool attendre = AttendreServeur && SansAttenteServeur == 0 && borne > 0;
    const bool principal = SurFilPrincipalConnexion();
    const QString adresse = Adresse();
    // A server whose wait just ended without it (here or on another thread) is tried once,
    // briefly, whoever asks.
    bool vaineRecente = false;
    {
        std::lock_guard<std::mutex> v(VerrouAttenteServeur());
        const auto vaine = AttentesVaines().find(adresse);
        vaineRecente = vaine != AttentesVaines().end() && std::chrono::steady_clock::now() - vaine->second < TMySQLConnexion::KApresAttenteVaine;
    }
    // The first try: its events go on after a moment on the main thread, as an exchange's do.
    const auto debut = std::chrono::steady_clock::now();
    std::optional<TEssaiConnexion> essai;
    essai.emplace(*this, vaineRecente ? std::chrono::duration_cast<std::chrono::milliseconds>(KEssaiApresAttenteVaine)
                                      : std::chrono::duration_cast<std::chrono::milliseconds>(KDelaiEssai));
    unsigned code = 0;
    QString msg;
    for (;;) {
        const auto etat = essai->Avancer(std::chrono::milliseconds(50));
        if (etat == TEssaiConnexion::TEtat::Connecte)
            return;
        if (etat == TEssaiConnexion::TEtat::Echoue) {
            code = essai->Code;
            msg = essai->Msg;
            essai.reset();
            break;
        }
        const auto ecoule = std::chrono::steady_clock::now() - debut;
        // Waited for from here on (behind the window), unless the caller must know at once.
        if (attendre && !vaineRecente && ecoule >= KAvantFenetre)
            break;
        if (principal && ecoule >= std::chrono::milliseconds(300))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (!attendre || vaineRecente)
        LeverInjoignable(code, msg);
    // A wait that ends without the server (its bound, given up, or any other failure) is noted.
    struct TVaine {
        const QString& Adresse;
        bool Connecte = false;
        ~TVaine()
        {
            std::lock_guard<std::mutex> v(VerrouAttenteServeur());
            if (Connecte)
                AttentesVaines().erase(Adresse);
            else
                AttentesVaines()[Adresse] = std::chrono::steady_clock::now();
        }
    } vaine{adresse};
    // The connections made inside the wait (by what the waiting window lets run) do not wait.
    const TSansAttenteServeur dedans;
    KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" injoignable (%2), attendu jusqu'à %3 s : %4")
                         .arg(NomServeur())
                         .arg(code)
                         .arg(borne)
                         .arg(essai ? QStringLiteral("pas de réponse") : msg));
    const auto fin = debut + std::chrono::seconds(borne);
    auto prochain = std::chrono::steady_clock::now() + KEntreEssaisServeur;
    const std::function<bool()> essayer = [&] {
        const auto maintenant = std::chrono::steady_clock::now();
        if (!essai && maintenant >= prochain)
            essai.emplace(*this, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::min<std::chrono::steady_clock::duration>(KDelaiEssai, std::max<std::chrono::steady_clock::duration>(fin - maintenant, KEntreEssaisServeur))));
        if (essai) {
            const auto etat = essai->Avancer(KPasConnexion);
            if (etat == TEssaiConnexion::TEtat::Connecte)
                return true;
            if (etat == TEssaiConnexion::TEtat::Echoue) {
                code = essai->Code;
                msg = essai->Msg;
                essai.reset();
                prochain = std::chrono::steady_clock::now() + KEntreEssaisServeur;
            }
        } else {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(KPasConnexion, prochain - maintenant));
        }
        if (std::chrono::steady_clock::now() >= fin) {
            if (essai && msg.isEmpty()) {
                code = CR_CONN_HOST_ERROR;
                msg = QStringLiteral("Le serveur n'a pas répondu en %1 s").arg(borne);
            }
            essai.reset();
            LeverInjoignable(code, msg);
        }
        return false;
    };
    TEtatServeur etatServeur = TEtatServeur::NeRepondPas;
    struct TEtat {
        TEtatServeur* Avant;
        ~TEtat() { EtatCourantFil() = Avant; }
    } remiseEtat{std::exchange(EtatCourantFil(), &etatServeur)};
    if (TAttenteServeur attente = AttenteProgramme()) {
        attente(adresse, essayer);
        // A wait that returned before its end goes on here, bounded as well.
        if (FMySQL) {
            vaine.Connecte = true;
            return;
        }
    }
    while (!essayer())
        ;
    vaine.Connecte = true;
}

void TMySQLConnexion::Deconnecter()
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    // Asked by what an exchange's wait let run: done once that exchange has ended.
    if (FEchangeEnCours) {
        FDeconnecterApres = true;
        return;
    }
    // The server gives the session's named locks back with it.
    FVerrousTransaction.clear();
    FermerInstructions();
    if (FMySQL)
        mysql_close(FMySQL);
    FMySQL = nullptr;
}

void TMySQLConnexion::FermerInstructions()
{
    // Closed before their connection: the handles belong to it and die with it.
    for (TInstructionPreparee& i : FInstructions)
        mysql_stmt_close(i.Instruction);
    FInstructions.clear();
}

MYSQL_STMT* TMySQLConnexion::Instruction(const QByteArray& Texte)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    RefuserSiInterrompue();
    MYSQL* m = Handle();
    for (size_t k = 0; k < FInstructions.size(); ++k) {
        if (FInstructions[k].Texte != Texte)
            continue;
        if (k > 0)
            std::rotate(FInstructions.begin(), FInstructions.begin() + qsizetype(k), FInstructions.begin() + qsizetype(k) + 1);
        return FInstructions.front().Instruction;
    }
    MYSQL_STMT* s = mysql_stmt_init(m);
    if (!s)
        Echec();
    bool prepare = false;
    try {
        prepare = PreparerLien(s, Texte) == 0;
    } catch (...) {
        mysql_stmt_close(s);
        throw;
    }
    if (!prepare) {
        const QString msg = QString::fromUtf8(mysql_stmt_error(s));
        const unsigned code = mysql_stmt_errno(s);
        mysql_stmt_close(s);
        Lever(msg, code);
    }
    ++FNbPreparations;
    if (FInstructions.size() >= KMaxInstructions) {
        mysql_stmt_close(FInstructions.back().Instruction);
        FInstructions.pop_back();
    }
    FInstructions.insert(FInstructions.begin(), TInstructionPreparee{Texte, s});
    return s;
}

MYSQL_STMT* TMySQLConnexion::LancerInstruction(const QByteArray& Texte, MYSQL_BIND* Liens, size_t NbLiens)
{
    RefuserSiInterrompue();
    MYSQL_STMT* s = Instruction(Texte);
    if (mysql_stmt_param_count(s) != NbLiens)
        throw EMySQL(QStringLiteral("La requête préparée attend %1 valeurs, %2 données !").arg(mysql_stmt_param_count(s)).arg(NbLiens));
    if (NbLiens > 0 && mysql_stmt_bind_param(s, Liens) != 0)
        EchecInstruction(s);
    if (ExecuterLien(s) != 0)
        EchecInstruction(s);
    return s;
}

int64_t TMySQLConnexion::ExecuterInstruction(const QByteArray& Texte, MYSQL_BIND* Liens, size_t NbLiens, int64_t* DernierId)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    MYSQL_STMT* s = LancerInstruction(Texte, Liens, NbLiens);
    const int64_t lignes = int64_t(mysql_stmt_affected_rows(s));
    if (DernierId)
        *DernierId = int64_t(mysql_stmt_insert_id(s));
    // An action statement sends no rows; whatever comes is read, so that the connection is ready.
    if (mysql_stmt_field_count(s) > 0) {
        StockerLien(s);
        mysql_stmt_free_result(s);
    }
    return lignes;
}

std::unique_ptr<TResultatMySQL> TMySQLConnexion::LireInstruction(const QByteArray& Texte, MYSQL_BIND* Liens, size_t NbLiens)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    for (int essai = 1;; ++essai) {
        try {
            return LireInstructionUneFois(Texte, Liens, NbLiens);
        } catch (const EMySQL& e) {
            if (essai >= KRelecturesApresPerte || !RelirePossible(e, QString::fromUtf8(Texte)))
                throw;
        }
    }
}

std::unique_ptr<TResultatMySQL> TMySQLConnexion::LireInstructionUneFois(const QByteArray& Texte, MYSQL_BIND* Liens, size_t NbLiens)
{
    MYSQL_STMT* s = LancerInstruction(Texte, Liens, NbLiens);
    // The longest value of each column is noted, for the buffers the rows are read through.
    const my_bool longueurs = 1;
    mysql_stmt_attr_set(s, STMT_ATTR_UPDATE_MAX_LENGTH, &longueurs);
    if (StockerLien(s) != 0)
        EchecInstruction(s);
    return std::make_unique<TResultatMySQL>(s);
}

MYSQL* TMySQLConnexion::Handle()
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    // A link that sat idle may have been cut meanwhile (the server stopped or restarted): looked
    // at before it is used again outside a transaction, so that its loss is met as a server to
    // wait for, before anything is sent, and not as the failure of a statement. Inside a
    // transaction a lost link ends the transaction (Lever).
    const auto maintenant = std::chrono::steady_clock::now();
    if (FMySQL && !FTransactionOuverte && maintenant - FDernierUsage > KInactiviteVerifiee && PingLien(FMySQL) != 0) {
        const unsigned code = mysql_errno(FMySQL);
        if (ServeurInjoignable(code)) {
            KWELog::Signaler(QStringLiteral("Liaison perdue avec le serveur de données \"%1\" pendant l'inactivité (%2) : %3")
                                 .arg(NomServeur())
                                 .arg(code)
                                 .arg(QString::fromUtf8(mysql_error(FMySQL))));
            Deconnecter();
        }
    }
    Connecter();
    FDernierUsage = std::chrono::steady_clock::now();
    return FMySQL;
}

int64_t TMySQLConnexion::Executer(const QString& Texte, int64_t* DernierId)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    // The start of a transaction changes nothing yet: a link lost under it is made anew (within the
    // wait for the server) and the transaction started there.
    static const QRegularExpression debut(QStringLiteral("^\\s*(START\\s+TRANSACTION|BEGIN)\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!FTransactionOuverte && debut.match(Texte).hasMatch()) {
        for (int essai = 1;; ++essai) {
            try {
                return ExecuterUneFois(Texte, DernierId);
            } catch (const EMySQL& e) {
                if (essai >= KRelecturesApresPerte || FTransactionOuverte || !ServeurInjoignable(e.Code())
                    || dynamic_cast<const EServeurInjoignable*>(&e))
                    throw;
                KWELog::Signaler(QStringLiteral("Début de transaction fait de nouveau sur le serveur de données \"%1\" après la perte "
                                                "de la liaison")
                                     .arg(NomServeur()));
            }
        }
    }
    return ExecuterUneFois(Texte, DernierId);
}

int64_t TMySQLConnexion::ExecuterUneFois(const QString& Texte, int64_t* DernierId)
{
    RefuserSiInterrompue();
    MYSQL* m = Handle();
    const QByteArray u = Texte.toUtf8();
    if (RequeteLien(m, u) != 0)
        Echec();
    int64_t lignes = 0;
    // Every result of the exchange is read, so that the connection is ready for the next one.
    for (;;) {
        if (MYSQL_RES* r = StockerResultatLien(m))
            mysql_free_result(r);
        else if (mysql_field_count(m) != 0)
            Echec();
        lignes = int64_t(mysql_affected_rows(m));
        if (DernierId)
            *DernierId = int64_t(mysql_insert_id(m));
        if (!mysql_more_results(m))
            break;
        const int suite = ResultatSuivantLien(m);
        if (suite < 0)
            break;
        if (suite > 0)
            Echec();
    }
    return lignes;
}

void TMySQLConnexion::ExecuterLot(const QString& Texte, int& Executees)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    RefuserSiInterrompue();
    Executees = 0;
    MYSQL* m = Handle();
    const QByteArray u = Texte.toUtf8();
    if (RequeteLien(m, u) != 0)
        Echec();
    for (;;) {
        if (MYSQL_RES* r = StockerResultatLien(m))
            mysql_free_result(r);
        else if (mysql_field_count(m) != 0)
            Echec();
        ++Executees;
        if (!mysql_more_results(m))
            break;
        const int suite = ResultatSuivantLien(m);
        if (suite < 0)
            break;
        if (suite > 0)
            Echec();
    }
}

std::unique_ptr<TResultatMySQL> TMySQLConnexion::Lire(const QString& Texte)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    for (int essai = 1;; ++essai) {
        try {
            return LireUneFois(Texte);
        } catch (const EMySQL& e) {
            if (essai >= KRelecturesApresPerte || !RelirePossible(e, Texte))
                throw;
        }
    }
}

bool TMySQLConnexion::RelirePossible(const EMySQL& E, const QString& Texte) const
{
    // A link lost under a read outside a transaction (the server restarted): read again on a new
    // link, which waits for the server. Not a server that stopped answering (its wait is over).
    if (!RelireApresPerte || FTransactionOuverte || !ServeurInjoignable(E.Code()) || dynamic_cast<const EServeurInjoignable*>(&E)
        || !TexteRelisible(Texte))
        return false;
    KWELog::Signaler(QStringLiteral("Lecture faite de nouveau sur le serveur de données \"%1\" après la perte de la liaison")
                         .arg(NomServeur()));
    return true;
}

bool TMySQLConnexion::TexteRelisible(const QString& Texte)
{
    // A reading statement whose answer does not belong to the session that was lost, and that
    // writes nothing: not a session's counter, variable or named lock, nor a read that locks
    // rows or stores them.
    static const QRegularExpression lecture(QStringLiteral("^\\s*(\\(\\s*)*(SELECT|SHOW)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression session(
        QStringLiteral("LAST_INSERT_ID|FOUND_ROWS|ROW_COUNT|CONNECTION_ID|GET_LOCK|RELEASE_LOCK|IS_USED_LOCK|IS_FREE_LOCK|NEXTVAL|"
                       "LASTVAL|SETVAL|@|\\bINTO\\b|FOR\\s+UPDATE|LOCK\\s+IN\\s+SHARE|;"),
        QRegularExpression::CaseInsensitiveOption);
    return lecture.match(Texte).hasMatch() && !session.match(Texte).hasMatch();
}

std::unique_ptr<TResultatMySQL> TMySQLConnexion::LireUneFois(const QString& Texte)
{
    RefuserSiInterrompue();
    MYSQL* m = Handle();
    const QByteArray u = Texte.toUtf8();
    if (RequeteLien(m, u) != 0)
        Echec();
    MYSQL_RES* r = StockerResultatLien(m);
    if (!r && mysql_field_count(m) != 0)
        Echec();
    auto resultat = std::make_unique<TResultatMySQL>(r);
    // Further results of the exchange (a text of several statements) are read and dropped.
    while (mysql_more_results(m)) {
        const int suite = ResultatSuivantLien(m);
        if (suite > 0)
            Echec();
        if (suite < 0)
            break;
        if (MYSQL_RES* autre = StockerResultatLien(m))
            mysql_free_result(autre);
    }
    return resultat;
}

void TMySQLConnexion::PrendreVerrouTransaction(const QString& Nom, int AttenteSecondes)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    RefuserSiInterrompue();
    if (!FTransactionOuverte)
        throw EMySQL(QStringLiteral("Le verrou \"%1\" ne peut être pris que dans une transaction !").arg(Nom));
    if (VerrouTransactionTenu(Nom))
        return;
    const std::unique_ptr<TResultatMySQL> r =
        Lire(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(Litteral(Nom)).arg(std::max(AttenteSecondes, 0)));
    if (r->Suivant() && !r->EstNull(0) && r->Texte(0) == QLatin1String("1")) {
        FVerrousTransaction.push_back(Nom);
        return;
    }
    // Another session held it throughout the wait: the transaction ends as after a lock wait
    // timed out, its statements rolled back.
    Lever(QStringLiteral("Lock wait timeout exceeded on the named lock %1").arg(Nom), KAttenteVerrouExpiree);
}

bool TMySQLConnexion::VerrouTransactionTenu(const QString& Nom) const
{
    return std::find(FVerrousTransaction.begin(), FVerrousTransaction.end(), Nom) != FVerrousTransaction.end();
}

void TMySQLConnexion::LibererVerrousTransaction() noexcept
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    const std::vector<QString> noms = std::exchange(FVerrousTransaction, {});
    for (const QString& nom : noms) {
        if (!FMySQL)
            return;
        try {
            const QByteArray u = (QStringLiteral("DO RELEASE_LOCK(") + Litteral(nom) + QLatin1Char(')')).toUtf8();
            if (RequeteLien(FMySQL, u) != 0) {
                const unsigned code = mysql_errno(FMySQL);
                KWELog::Signaler(QStringLiteral("Le verrou \"%1\" n'a pas pu être rendu : %2")
                                     .arg(nom, QString::fromUtf8(mysql_error(FMySQL))));
                // Kept by a session that no longer answers, it goes with the link.
                if (ConnexionPerdue(code))
                    Deconnecter();
            }
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Le verrou \"%1\" n'a pas pu être rendu : %2").arg(nom, QString::fromUtf8(e.what())));
        }
    }
}

QString TMySQLConnexion::Litteral(const QString& Valeur)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    MYSQL* m = Handle();
    const QByteArray u = Valeur.toUtf8();
    QByteArray sortie(u.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(m, sortie.data(), u.constData(), static_cast<unsigned long>(u.size()));
    sortie.resize(qsizetype(n));
    return QLatin1Char('\'') + QString::fromUtf8(sortie) + QLatin1Char('\'');
}
