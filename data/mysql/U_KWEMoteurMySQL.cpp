// The MySQL engine: settings and connection object, statement dispatch, transaction blocks sent
// as batches, mirror writes, schema-less statements, tables and registration.
#include "data/mysql/U_KWEMoteurMySQL.h"

#include "data/mysql/U_CompteRestreintMySQL.h"
#include "core/U_KWELog.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/sql/U_KWEValSQL.h"

namespace {

// A batch holds at most this many statements, and at most this many bytes unless it holds only
// one statement.
constexpr int KMaxRequetesLot = 300;
constexpr qsizetype KMaxOctetsLot = 4194304;


// The counter of the last INSERT run by ExecuterSQL, per thread: engines used by several threads
// give each its own.
thread_local int64_t GDernierId = 0;

QString MessageDe(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// A name between back-quotes, inner back-quotes doubled.
QString NomCite(const QString& Nom)
{
    QString n = Nom.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    if (n.startsWith(QLatin1Char('`')) && n.endsWith(QLatin1Char('`')) && n.size() >= 2)
        return n;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

}   // namespace

// ---- Creation and settings ----

TKWEMoteurMySQL::TKWEMoteurMySQL()
{
    NbEnregLecture = 50;
}

TKWEMoteurMySQL::~TKWEMoteurMySQL()
{
    // Statements still collected are sent rather than lost; what cannot be sent is reported.
    std::lock_guard<std::recursive_mutex> l(FVerrouListe);
    while (!FListeTransactions.empty()) {
        const int avant = int(FListeTransactions.size());
        try {
            EnvoyerBloc();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("%1 - %2 transactions n'ont pas été envoyées au serveur de données !\r\n%3")
                                 .arg(KWEDataBaseReliee() ? KWEDataBaseReliee()->DatabaseName() : FNomBaseDeDonnees)
                                 .arg(FListeTransactions.size())
                                 .arg(MessageDe(e)));
            break;
        }
        if (int(FListeTransactions.size()) >= avant)
            break;
    }
    FCommande.reset();
    FConnexionCommande.reset();
    FConnexionGarde.reset();
    FMySQLDataBase.reset();
}

void TKWEMoteurMySQL::SetHost(const QString& Valeur)
{
    FHost = Valeur;
    OublierCommande();
    if (FMySQLDataBase)
        FMySQLDataBase->Hote = Valeur;
}

void TKWEMoteurMySQL::SetMotDePasse(const QString& Valeur)
{
    FMotDePasse = Valeur;
    OublierCommande();
    if (FMySQLDataBase)
        FMySQLDataBase->MotDePasse = Valeur;
}

void TKWEMoteurMySQL::SetNomBaseDeDonnees(const QString& Valeur)
{
    FNomBaseDeDonnees = Valeur;
    OublierCommande();
    if (FMySQLDataBase && FMySQLDataBase->Schema != Valeur) {
        // A connected object is connected again on its next use, to the new schema.
        std::lock_guard<std::recursive_mutex> l(FMySQLDataBase->Section());
        FMySQLDataBase->Schema = Valeur;
        FMySQLDataBase->Deconnecter();
    }
}

void TKWEMoteurMySQL::SetNomUtilisateur(const QString& Valeur)
{
    FNomUtilisateur = Valeur;
    OublierCommande();
    if (FMySQLDataBase)
        FMySQLDataBase->Utilisateur = Valeur;
}

void TKWEMoteurMySQL::SetPort(int Valeur)
{
    if (Valeur < 0)
        throw TKWEDALException(QStringLiteral("Le port %1 n'est pas valide !").arg(Valeur));
    FPort = Valeur;
    FPortDonne = Valeur > 0;
    OublierCommande();
    if (FMySQLDataBase) {
        FMySQLDataBase->Port = Valeur == 0 ? 3306 : Valeur;
        FMySQLDataBase->PortDonne = FPortDonne;
    }
}

void TKWEMoteurMySQL::OublierCommande()
{
    // The second connection is made again, with the new settings, by the next parameterised
    // statement.
    FCommande.reset();
    FConnexionCommande.reset();
}

void TKWEMoteurMySQL::Configurer(const TParametresMoteur& Parametres)
{
    SetHost(Parametres.Host);
    if (Parametres.Port > 0)
        SetPort(Parametres.Port);
    SetNomBaseDeDonnees(Parametres.NomBaseDeDonnees);
    SetNomUtilisateur(Parametres.NomUtilisateur);
    SetMotDePasse(Parametres.MotDePasse);
}

void TKWEMoteurMySQL::PartagerConnexion(TKWEDAL& Reference)
{
    if (auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(&Reference))
        SetMySQLDataBase(mysql->MySQLDataBase());
}

std::shared_ptr<TMySQLConnexion> TKWEMoteurMySQL::MySQLDataBase()
{
    if (!FMySQLDataBase || FMySQLDataBase->Schema != FNomBaseDeDonnees) {
        auto c = std::make_shared<TMySQLConnexion>();
        c->Hote = FHost;
        c->Port = FPort == 0 ? 3306 : FPort;
        c->PortDonne = FPortDonne;
        c->Utilisateur = FNomUtilisateur;
        c->MotDePasse = FMotDePasse;
        c->Schema = FNomBaseDeDonnees;
        FMySQLDataBase = std::move(c);
        FCreateur = true;
    }
    return FMySQLDataBase;
}

void TKWEMoteurMySQL::SetMySQLDataBase(std::shared_ptr<TMySQLConnexion> Connexion)
{
    FMySQLDataBase = std::move(Connexion);
    FCreateur = false;
    if (FMySQLDataBase) {
        FHost = FMySQLDataBase->Hote;
        FPort = FMySQLDataBase->Port;
        FNomUtilisateur = FMySQLDataBase->Utilisateur;
        FMotDePasse = FMySQLDataBase->MotDePasse;
        FNomBaseDeDonnees = FMySQLDataBase->Schema;
    }
}

QStringList TKWEMoteurMySQL::ListeTransactions() const
{
    std::lock_guard<std::recursive_mutex> l(FVerrouListe);
    QStringList textes;
    for (const TRequeteBloc& r : FListeTransactions)
        textes << r.Texte;
    return textes;
}

TMySQLConnexion& TKWEMoteurMySQL::Connexion()
{
    TMySQLConnexion& c = *MySQLDataBase();
    c.Connecter();
    return c;
}

std::unique_lock<std::recursive_mutex> TKWEMoteurMySQL::PrendreSection()
{
    return std::unique_lock<std::recursive_mutex>(MySQLDataBase()->Section());
}

void TKWEMoteurMySQL::FixerTimeOutMs(int /*TimeOutMs*/)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !")
                               .arg(QStringLiteral("FixerTimeOutMs"), QStringLiteral("TKWEMoteurMySQL")));
}

// ---- Connection ----

void TKWEMoteurMySQL::Rafraichir()
{
    if (!FMySQLDataBase)
        return;
    std::lock_guard<std::recursive_mutex> l(FMySQLDataBase->Section());
    FMySQLDataBase->Deconnecter();
    FMySQLDataBase->Connecter();
}

void TKWEMoteurMySQL::OuvrirConnexion()
{
    if (!FMySQLDataBase) {
        auto c = MySQLDataBase();
        std::lock_guard<std::recursive_mutex> l(c->Section());
        c->Connecter();
        FCommande.reset();
        FConnexionCommande.reset();
        return;
    }
    if (FMySQLDataBase->Connecte() && FMySQLDataBase->NbDataSets == 0)
        FermerConnexion();
}

void TKWEMoteurMySQL::FermerConnexion()
{
    {
        // Collected statements are never dropped by a close: the close is refused and they
        // wait for the block's end (or its cancellation).
        std::lock_guard<std::recursive_mutex> l(FVerrouListe);
        if (!FListeTransactions.empty())
            throw TKWEDALException(QStringLiteral("%1 - %2 transactions n'ont pas été envoyées au serveur de données !")
                                       .arg(KWEDataBaseReliee() ? KWEDataBaseReliee()->DatabaseName() : FNomBaseDeDonnees)
                                       .arg(FListeTransactions.size()));
    }
    FCommande.reset();
    FConnexionCommande.reset();
    FConnexionGarde.reset();
    if (FCreateur) {
        FMySQLDataBase.reset();
        FCreateur = false;
    }
}

// ---- Blocks ----

void TKWEMoteurMySQL::DebutBlocTransactionnel()
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.DebutBlocTransactionnel"));
    MarquerDebutBlocTransactionnel();
}

void TKWEMoteurMySQL::FinBlocTransactionnel()
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.FinBlocTransactionnel"));
    try {
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> l(FVerrouListe);
                if (FListeTransactions.empty())
                    break;
            }
            EnvoyerBloc();
        }
    } catch (...) {
        TerminerBlocTransactionnel();
        throw;
    }
    TerminerBlocTransactionnel();
}

void TKWEMoteurMySQL::AnnulerBlocTransactionnel()
{
    {
        std::lock_guard<std::recursive_mutex> l(FVerrouListe);
        if (!FListeTransactions.empty())
            KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.AnnulerBlocTransactionnel"),
                           QStringLiteral("%1 requêtes abandonnées").arg(FListeTransactions.size()));
        FListeTransactions.clear();
    }
    TKWEDAL::AnnulerBlocTransactionnel();
}

void TKWEMoteurMySQL::AbandonnerRequetesCollectees()
{
    std::lock_guard<std::recursive_mutex> l(FVerrouListe);
    if (FListeTransactions.empty())
        return;
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.AbandonnerRequetesCollectees"),
                   QStringLiteral("%1 requêtes abandonnées avec leur transaction").arg(FListeTransactions.size()));
    FListeTransactions.clear();
}

void TKWEMoteurMySQL::Collecter(const QString& Texte)
{
    if (Texte.trimmed().isEmpty())
        return;
    TRequeteBloc r;
    r.Texte = Texte;
    Collecter(std::move(r));
}

void TKWEMoteurMySQL::Collecter(TRequeteBloc Requete)
{
    // Refused when it is collected: the block never holds a statement the server would keep
    // beyond the currency.
    if (Requete.Liee)
        VerifierMontants(QString::fromUtf8(Requete.TexteServeur), &Requete.Valeurs);
    else
        VerifierMontants(Requete.Texte);
    bool plein = false;
    {
        std::lock_guard<std::recursive_mutex> l(FVerrouListe);
        FListeTransactions.push_back(std::move(Requete));
        plein = FListeTransactions.size() >= size_t(KMaxRequetesLot);
    }
    if (!plein)
        return;
    std::lock_guard<std::recursive_mutex> l(FVerrouListe);
    while (!FListeTransactions.empty())
        EnvoyerBloc();
}

void TKWEMoteurMySQL::EnvoyerBloc()
{
    std::lock_guard<std::recursive_mutex> l(FVerrouListe);
    if (FListeTransactions.empty())
        return;
    if (FListeTransactions.front().Liee) {
        // Taken off the list once it ran: a failure leaves it first, neither lost nor run twice.
        const TRequeteBloc& r = FListeTransactions.front();
        ExecuterLiee(r.TexteServeur, r.Valeurs);
        FListeTransactions.pop_front();
        return;
    }
    QStringList lot;
    qsizetype taille = 0;
    while (!FListeTransactions.empty() && !FListeTransactions.front().Liee && lot.size() < KMaxRequetesLot) {
        QString s = FListeTransactions.front().Texte.trimmed();
        if (!s.endsWith(QLatin1Char(';')))
            s += QLatin1Char(';');
        const qsizetype octets = s.toUtf8().size() + 1;
        if (!lot.isEmpty() && taille + octets > KMaxOctetsLot)
            break;
        lot << s;
        taille += octets;
        FListeTransactions.pop_front();
    }
    if (lot.isEmpty())
        return;
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.EnvoyerBloc"), QStringLiteral("%1 requêtes").arg(lot.size()));
    int executees = 0;
    try {
        auto verrou = PrendreSection();
        Connexion().ExecuterLot(lot.join(QLatin1Char('\n')), executees);
    } catch (...) {
        // The statements that did not run (the failed one and those after it) go back to the
        // front of the list: they are neither lost nor sent twice.
        for (qsizetype i = lot.size() - 1; i >= executees; --i) {
            TRequeteBloc r;
            r.Texte = lot[i];
            FListeTransactions.push_front(std::move(r));
        }
        throw;
    }
}

void TKWEMoteurMySQL::DebutBlocSynchronisation()
{
    FErreursSynchronisation.clear();
    TKWEDAL::DebutBlocSynchronisation();
}

void TKWEMoteurMySQL::FinBlocSynchronisation()
{
    TKWEDAL::FinBlocSynchronisation();
    if (FErreursSynchronisation.isEmpty())
        return;
    const QStringList erreurs = std::exchange(FErreursSynchronisation, QStringList());
    throw TKWEDALException(
        QStringLiteral("Erreur de synchronisation : %1 écriture(s) n'ont pas été reportées sur la base de synchronisation !\r\n%2")
            .arg(erreurs.size())
            .arg(erreurs.first()));
}

void TKWEMoteurMySQL::EtapeMiroir(const std::function<void(TKWEDAL&)>& Ecriture)
{
    if (!BlocSynchronisationActif())
        return;
    TKWEDataBase* miroir = KWEDatabaseSynchro();
    if (!miroir || !miroir->Moteur())
        return;
    try {
        Ecriture(*miroir->Moteur());
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("Erreur de synchronisation : ") + MessageDe(e);
        KWELog::Signaler(msg);
        FErreursSynchronisation << msg;
    }
}

// ---- Statements ----

int TKWEMoteurMySQL::ExecuterSousGarde(const QString& Texte, const QStringList& /*Tables*/, int TimeOutMs)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.ExecuterSousGarde"), Texte);
    // The text is in the Jet form of literals (TexteActionGarde): always escaped here.
    QString texte = Texte;
    Jet2MySQL::GererCaractereEchappement(texte);
    TMySQLConnexion& c = ConnexionGarde();
    std::unique_lock<std::recursive_mutex> verrou(c.Section());
    // The session was made for such statements alone (ConnexionGarde): one statement per
    // exchange, its settings set at each connection whatever the server's defaults and its
    // init_connect (its own strict mode among them). They are all read back, with its schema and
    // the statement's time set just before, before anything is sent.
    QString schema;
    {
        auto r = c.Lire(QStringLiteral("SELECT DATABASE()"));
        if (r->Suivant())
            schema = r->EstNull(0) ? QString() : r->Texte(0);
    }
    // Unqualified names must reach the dossier's own schema, never another one.
    if (schema.isEmpty() || schema.compare(FNomBaseDeDonnees, Qt::CaseInsensitive) != 0)
        throw TKWEDALException(QStringLiteral("La session n'est pas sur la base \"%1\" !").arg(FNomBaseDeDonnees));
    const QString delai = QString::number(TimeOutMs / 1000.0, 'f', 3);
    c.Executer(QStringLiteral("SET SESSION max_statement_time = %1").arg(delai));
    const QStringList ecarts = c.EcartsSession({{QStringLiteral("max_statement_time"), delai}});
    if (!ecarts.isEmpty())
        throw TKWEDALException(QStringLiteral("La session de la base \"%1\" n'a pas les réglages attendus (%2) : instruction non exécutée.")
                                   .arg(FNomBaseDeDonnees, ecarts.join(QStringLiteral(", "))));
    // A DELETE: the server's strict mode fails an UPDATE or INSERT on a row whose condition
    // reads a value otherwise (a text taken as a number that is none...), where the stand-in
    // refuses the statement; a DELETE only warns and goes on. Its rows are first gone through by
    // an UPDATE that changes nothing, in the same transaction.
    QString verification = VerificationSuppression(Texte, [this](const QString& Table) { return UneColonne(Table); });
    try {
        if (verification.isEmpty())
            return int(c.Executer(texte));
        Jet2MySQL::GererCaractereEchappement(verification);
        c.Executer(QStringLiteral("START TRANSACTION"));
        try {
            c.Executer(verification);
            const int lignes = int(c.Executer(texte));
            c.Executer(QStringLiteral("COMMIT"));
            return lignes;
        } catch (...) {
            try {
                c.Executer(QStringLiteral("ROLLBACK"));
            } catch (const std::exception& e) {
                KWELog::Signaler(QString::fromUtf8(e.what()));
            }
            throw;
        }
    } catch (const EMySQL& e) {
        // A LIKE over a text longer than its bound: refused in the words the file dossiers use.
        if (Jet2MySQL::EstDepassementLike(e.Code(), MessageDe(e)))
            throw TKWEDALException(
                QStringLiteral("Instruction arrêtée : texte de plus de %1 octets : %2").arg(Jet2MySQL::KLongueurLike).arg(texte));
        // A failure the rewriting provokes where Jet refuses the statement (a division by zero,
        // an amount beyond the currency...): in the stand-in's words.
        const QString mots = Jet2MySQL::MessageErreurJournal(e.Code(), MessageDe(e));
        if (!mots.isEmpty())
            throw TKWEDALException(mots);
        throw;
    }
}

QString TKWEMoteurMySQL::UneColonne(const QString& Table)
{
    QString nom = Table.trimmed();
    if (nom.size() >= 2 && nom.front() == QLatin1Char('`') && nom.back() == QLatin1Char('`'))
        nom = nom.mid(1, nom.size() - 2);
    // A column of no index: setting a column of an index makes the server read the rows first,
    // without its strict mode.
    QString premiere, horsIndex;
    try {
        KWEBdd::VerifierIdentifiant(nom);
        auto verrou = PrendreSection();
        auto r = Connexion().Lire(QStringLiteral("SHOW COLUMNS FROM `%1`").arg(nom));
        while (r->Suivant() && horsIndex.isEmpty()) {
            if (premiere.isEmpty())
                premiere = r->Texte(0);
            if (r->NbColonnes() > 3 && r->Texte(3).isEmpty())
                horsIndex = r->Texte(0);
        }
    } catch (const std::exception&) {
        return QString();   // not a table of the schema
    }
    return horsIndex.isEmpty() ? premiere : horsIndex;
}

TMySQLConnexion& TKWEMoteurMySQL::ConnexionGarde()
{
    // Only on the dossier's restricted account (a connection of its own), so that the server
    // itself keeps the statement inside the schema: never on the engine's connection, whose
    // account has every right on every schema.
    const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(FNomBaseDeDonnees);
    if (!compte.Defini())
        throw TKWEDALException(QStringLiteral("Aucun compte restreint n'est enregistré pour la base \"%1\" (%2) : "
                                              "instruction non exécutée.")
                                   .arg(FNomBaseDeDonnees, LieuxComptesRestreintsMySQL(FNomBaseDeDonnees)));
    const int port = FPort == 0 ? 3306 : FPort;
    if (!FConnexionGarde || FConnexionGarde->Utilisateur != compte.Utilisateur || FConnexionGarde->MotDePasse != compte.MotDePasse
        || FConnexionGarde->Hote != FHost || FConnexionGarde->Port != port || FConnexionGarde->Schema != FNomBaseDeDonnees) {
        FConnexionGarde = std::make_unique<TMySQLConnexion>();
        FConnexionGarde->Hote = FHost;
        FConnexionGarde->Port = port;
        FConnexionGarde->PortDonne = FPortDonne;
        // Its session holds the statement time-out its caller set: a read is never made again on
        // a new link without it.
        FConnexionGarde->RelireApresPerte = false;
        FConnexionGarde->Utilisateur = compte.Utilisateur;
        FConnexionGarde->MotDePasse = compte.MotDePasse;
        FConnexionGarde->Schema = FNomBaseDeDonnees;
        // Statements from outside the firm: one per exchange, in the strict mode.
        FConnexionGarde->PlusieursInstructions = false;
        FConnexionGarde->ModeSQL = QString::fromLatin1(TMySQLConnexion::KModeSQLStrict);
        FDroitsGardeVus = false;
    }
    TMySQLConnexion& c = *FConnexionGarde;
    std::lock_guard<std::recursive_mutex> verrou(c.Section());
    c.Connecter();
    if (FDroitsGardeVus)
        return c;
    // The account's grants, once per account: a grant on a schema's name with a wildcard (made
    // before such names were escaped) reaches every schema the pattern matches. The engine's own
    // account corrects it when it may; otherwise the account is not used.
    std::vector<TDroitTropLarge> larges = DroitsTropLargesMySQL(c);
    if (!larges.empty()) {
        const QString avant = TexteDroitsMySQL(larges);
        QString echec;
        try {
            auto section = PrendreSection();
            CorrigerDroitsMySQL(Connexion(), larges);
            // A session reads the rights of its schema when it starts.
            c.Deconnecter();
            c.Connecter();
            larges = DroitsTropLargesMySQL(c);
        } catch (const std::exception& e) {
            echec = QString::fromUtf8(e.what());
        }
        if (!larges.empty()) {
            const QString msg = QStringLiteral("Le compte restreint \"%1\" de la base \"%2\" a des droits au-delà de ses bases (%3)%4 : "
                                               "instruction non exécutée.")
                                    .arg(compte.Utilisateur, FNomBaseDeDonnees, TexteDroitsMySQL(larges),
                                         echec.isEmpty() ? QString() : QStringLiteral(", non corrigés : ") + echec);
            KWELog::Signaler(msg);
            throw TKWEDALException(msg);
        }
        KWELog::Signaler(QStringLiteral("Droits du compte restreint \"%1\" de la base \"%2\" limités à ses bases : %3")
                             .arg(compte.Utilisateur, FNomBaseDeDonnees, avant));
    }
    FDroitsGardeVus = true;
    return c;
}

void TKWEMoteurMySQL::OublierStructure()
{
    // The columns' types are read again, and a repeated statement the server refused to prepare
    // (a table missing then) is tried again.
    FTypesStockage.clear();
    FColonnesStockage.clear();
    OublierPlans();
}

int64_t TKWEMoteurMySQL::ExecuterAction(const QString& Texte, int64_t* DernierId)
{
    VerifierMontants(Texte);
    auto verrou = PrendreSection();
    return Connexion().Executer(Texte, DernierId);
}

TFieldType TKWEMoteurMySQL::TypeStockage(const QString& Table, const QString& Colonne)
{
    QString nom = Table.trimmed();
    if (nom.size() >= 2 && ((nom.front() == QLatin1Char('[') && nom.back() == QLatin1Char(']'))
                            || (nom.front() == QLatin1Char('`') && nom.back() == QLatin1Char('`'))))
        nom = nom.mid(1, nom.size() - 2);
    auto it = FTypesStockage.find(nom.toUpper());
    if (it == FTypesStockage.end()) {
        std::map<QString, TFieldType> types;
        try {
            KWEBdd::VerifierIdentifiant(nom);
            std::unique_ptr<TResultatMySQL> r;
            {
                auto verrou = PrendreSection();
                r = Connexion().Lire(QStringLiteral("SELECT * FROM `%1` LIMIT 0").arg(nom));
            }
            QStringList ordre;
            for (int i = 0; i < r->NbColonnes(); ++i) {
                int taille = 0;
                types[r->NomColonne(i).toUpper()] = r->TypeColonne(i, taille);
                ordre << r->NomColonne(i);
            }
            FColonnesStockage[nom.toUpper()] = ordre;
        } catch (const std::exception&) {
            return ftUnknown;   // a table the server does not describe (yet): written by the field's type
        }
        it = FTypesStockage.emplace(nom.toUpper(), std::move(types)).first;
    }
    const auto c = it->second.find(Colonne.toUpper());
    return c == it->second.end() ? ftUnknown : c->second;
}

QStringList TKWEMoteurMySQL::ColonnesStockage(const QString& Table)
{
    QString nom = Table.trimmed();
    if (nom.size() >= 2 && ((nom.front() == QLatin1Char('[') && nom.back() == QLatin1Char(']'))
                            || (nom.front() == QLatin1Char('`') && nom.back() == QLatin1Char('`'))))
        nom = nom.mid(1, nom.size() - 2);
    // Read with the types (the description of the table, once).
    TypeStockage(nom, QString());
    const auto it = FColonnesStockage.find(nom.toUpper());
    return it == FColonnesStockage.end() ? QStringList() : it->second;
}

void TKWEMoteurMySQL::EnvoyerRequete(const QString& Requete)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.EnvoyerRequete"), Requete);
    const QString ordre = KWEBdd::ExtraireOrdre(Requete);
    if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER"))
        OublierStructure();
    EtapeMiroir([&](TKWEDAL& m) { m.EnvoyerRequete(Requete); });
    QString texte = Requete;
    AdapterRequeteAction(texte);
    if (BlocTransactionnelActif())
        Collecter(texte);
    else
        ExecuterAction(texte);
}

void TKWEMoteurMySQL::EnvoyerRequeteSansAdaptation(const QString& Requete)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.EnvoyerRequeteSansAdaptation"), Requete);
    EtapeMiroir([&](TKWEDAL& m) { m.EnvoyerRequete(Requete); });
    QString texte = Requete;
    if (!RequeteDejaAdaptee) {
        AdapterRequeteMySQL(texte, false);
        DoublerBarresSansEchappement(texte);
    }
    if (BlocTransactionnelActif())
        Collecter(texte);
    else
        ExecuterAction(texte);
}

void TKWEMoteurMySQL::ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                                  bool ForcerAdapterRequete, bool /*ForcerSynchrone*/, bool /*ForcerEnvoi*/)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.ExecuterSQL"), Requete.trimmed());
    const QString ordre = KWEBdd::ExtraireOrdre(Requete);
    if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER"))
        OublierStructure();
    const bool lecture = ordre == QLatin1String("SELECT") || ordre == QLatin1String("SHOW");
    if (!lecture && !SynchroEffectuee)
        EtapeMiroir([&](TKWEDAL& m) { m.EnvoyerRequete(Requete); });
    SynchroEffectuee = false;
    QString texte = Requete;
    bool adaptee = RequeteDejaAdaptee;
    if (!RequeteDejaAdaptee && ((KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive()) || ForcerAdapterRequete)) {
        QString a = texte;
        AdapterRequeteAction(a);
        adaptee = true;
        if (a.trimmed() != texte.trimmed()) {
            texte = a;
            KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.ExecuterSQL (adaptée au moteur)"), texte);
        }
    }
    if (lecture) {
        FRequeteSelect = texte;
        FRequeteSelectAdaptee = adaptee;
        AlimenterDataSetSansEvenements(KWEDataSet, CreerChampsPersistants);
        return;
    }
    const QString autoInc = KWEDataSet.ChampAutoInc();
    const bool avecAutoInc = KWEDataSet.Active() && !autoInc.isEmpty() && KWEDataSet.FindField(autoInc) != nullptr
                             && !KWEDataSet.ChampAutoIncForce;
    if (BlocTransactionnelActif()) {
        if (ordre == QLatin1String("INSERT") && avecAutoInc && !ChampAutoAIgnorer)
            throw TKWEDALException(
                QStringLiteral("Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !"));
        Collecter(texte);
        return;
    }
    if (ordre == QLatin1String("INSERT")) {
        int64_t id = 0;
        {
            auto verrou = PrendreSection();
            ExecuterAction(texte, &id);
            // The counter of this connection's own insert, read under the same lock: another
            // client's insert cannot come in between.
            if (id <= 0 && avecAutoInc)
                id = LireMaxAutoInc(autoInc, KWEDataSet.NomTable(true));
        }
        GDernierId = id;
        if (avecAutoInc && (KWEDataSet.State() == dsInsert || KWEDataSet.State() == dsEdit))
            KWEDataSet.FindField(autoInc)->SetAsLargeInt(id);
    } else if (ordre == QLatin1String("UPDATE") || ordre == QLatin1String("DELETE")) {
        ExecuterAction(texte);
    } else if (ordre == QLatin1String("DROP") && texte.contains(QLatin1String(" TABLE "), Qt::CaseInsensitive)) {
        DetruireTable(KWEDataSet);
    } else
        throw TKWEDALException(QStringLiteral("Ordre SQL non reconnu !"));
}

int TKWEMoteurMySQL::ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.ExecuterSQLInsert"), Requete);
    if (RenvoyerAutoInc && BlocTransactionnelActif())
        throw TKWEDALException(
            QStringLiteral("Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !"));
    GDernierId = 0;
    ExecuterSQL(KWEDataSet, Requete, false, false, false, false);
    if (!RenvoyerAutoInc)
        return -1;
    if (GDernierId > 0)
        return int(GDernierId);
    TKWEDataBase* base = KWEDataSet.DataBase() ? KWEDataSet.DataBase() : KWEDataBaseReliee();
    const QString table = KWEDataSet.NomTable(true);
    const QString champ = base ? base->ObtenirChampAutoInc(table) : QString();
    if (champ.isEmpty())
        throw TKWEDALException(QStringLiteral("La requête ne contient pas de champ auto incrémenté !"));
    return int(LireMaxAutoInc(champ, table));
}

int64_t TKWEMoteurMySQL::LireMaxAutoInc(const QString& Champ, const QString& Table)
{
    auto verrou = PrendreSection();
    auto r = Connexion().Lire(QStringLiteral("SELECT MAX(%1) as ID FROM %2").arg(NomCite(Champ), NomCite(Table)));
    if (!r->Suivant() || r->EstNull(0))
        return 0;
    return r->Texte(0).toLongLong();
}

// ---- Statements without a schema ----

int TKWEMoteurMySQL::ExecuterSansSchema(const QString& Requete, TStringList* Liste)
{
    // A connection of its own, without a schema: the shared connection keeps its schema and
    // its state, and a schema that does not exist yet is no obstacle.
    TMySQLConnexion c;
    c.Hote = FHost;
    c.Port = FPort == 0 ? 3306 : FPort;
    c.PortDonne = FPortDonne;
    c.Utilisateur = FNomUtilisateur;
    c.MotDePasse = FMotDePasse;
    c.Connecter();
    if (!Liste)
        return int(c.Executer(Requete));
    auto r = c.Lire(Requete);
    int n = 0;
    while (r->Suivant()) {
        QStringList colonnes;
        for (int i = 0; i < r->NbColonnes(); ++i)
            colonnes << r->Texte(i);
        Liste->Add(colonnes.join(KSepCle));
        ++n;
    }
    return n;
}

int TKWEMoteurMySQL::Executer(const QString& Requete)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.Executer"), Requete);
    QString texte = Requete;
    AdapterRequeteAction(texte);
    return ExecuterSansSchema(texte, nullptr);
}

int TKWEMoteurMySQL::Executer(const QString& Requete, TStringList& Liste)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.Executer"), Requete);
    QString texte = Requete;
    AdapterRequeteAction(texte);
    return ExecuterSansSchema(texte, &Liste);
}

bool TKWEMoteurMySQL::BaseDeDonneesExiste(const QString& NomBase)
{
    // The name is a literal of the statement, never part of its text.
    return Executer(QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = ")
                    + KWEValSQL::ValeurChamp(ftString, NomBase))
           > 0;
}

// ---- Tables ----

void TKWEMoteurMySQL::ObtenirListeTables(TStringList& Liste)
{
    auto verrou = PrendreSection();
    TMySQLConnexion& c = Connexion();
    auto r = c.Lire(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = %1")
                        .arg(c.Litteral(c.Schema.toLower())));
    while (r->Suivant())
        Liste.Add(r->Texte(0));
}

bool TKWEMoteurMySQL::TableExiste(const QString& Table)
{
    TStringList tables;
    ObtenirListeTables(tables);
    QString nom = Table.trimmed();
    if (nom.startsWith(QLatin1Char('[')) || nom.startsWith(QLatin1Char('`')))
        nom = nom.mid(1, nom.size() - 2);
    for (int i = 0; i < tables.Count(); ++i)
        if (tables[i].compare(nom, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TKWEMoteurMySQL::CreerTable(bool, TKWEDataSet*, TKWEDataSet*)
{
    throw TKWEDALException(QStringLiteral("Il n'est pas possible de créer une table avec le moteur web service !"));
}

void TKWEMoteurMySQL::DetruireTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.DetruireTable"));
    const QString table = KWEDataSet.NomTable(false);
    if (!TableExiste(table))
        return;
    ExecuterAction(QStringLiteral("DROP TABLE %1").arg(NomCite(table)));
    if (TKWEDataBase* base = KWEDataSet.DataBase() ? KWEDataSet.DataBase() : KWEDataBaseReliee())
        base->SupprimerTableIndexEnCache(table);
}

void TKWEMoteurMySQL::OuvrirTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.OuvrirTable"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteSelect(KWEDataSet, QString(), false), false, false, false, false);
}

void TKWEMoteurMySQL::ViderTable(const QString& Table)
{
    ExecuterAction(QStringLiteral("DELETE FROM %1").arg(NomCite(Table)));
}

// ---- Writes of datasets ----

void TKWEMoteurMySQL::Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.Ajouter"));
    EtapeMiroir([&](TKWEDAL& m) { m.EnvoyerRequeteInsert(KWEDataSet, ValeurChamps); });
    SynchroEffectuee = BlocSynchronisationActif();
    ExecuterSQLConstruite(KWEDataSet, ConstruireRequeteInsert(KWEDataSet, ValeurChamps));
}

void TKWEMoteurMySQL::Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                               const TStringList& ChampsClePrimaireModifies, Variant& ModifiesValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.Modifier"));
    EtapeMiroir([&](TKWEDAL& m) {
        m.EnvoyerRequeteUpdate(KWEDataSet, ChampsModifies, ChampsClePrimaireModifies, ModifiesValeurChamps);
    });
    SynchroEffectuee = BlocSynchronisationActif();
    ExecuterSQLConstruite(KWEDataSet, ConstruireRequeteUpdate(KWEDataSet, ChampsModifies, ModifiesValeurChamps, ChampsClePrimaireModifies));
}

void TKWEMoteurMySQL::Supprimer(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.Supprimer"));
    EtapeMiroir([&](TKWEDAL& m) { m.EnvoyerRequeteDelete(KWEDataSet); });
    SynchroEffectuee = BlocSynchronisationActif();
    ExecuterSQLConstruite(KWEDataSet, ConstruireRequeteDelete(KWEDataSet));
}

void TKWEMoteurMySQL::ExecuterSQLConstruite(TKWEDataSet& KWEDataSet, QString Texte)
{
    // The builders' literals are escaped once, here; the statement is then sent as it stands.
    Echapper(Texte);
    const bool ancien = RequeteDejaAdaptee;
    RequeteDejaAdaptee = true;
    try {
        ExecuterSQL(KWEDataSet, Texte, false, false, false, false);
    } catch (...) {
        RequeteDejaAdaptee = ancien;
        throw;
    }
    RequeteDejaAdaptee = ancien;
}

// ---- Registration ----

void EnregistrerMoteurMySQL()
{
    EnregistrerTypeMoteur(tmkMySQL, [] { return std::make_unique<TKWEMoteurMySQL>(); });
}
