// The wire format of the remote data service: the client settings drawn from the service's
// address, the JSON bodies of every action (encrypted values already given) and the readers of
// the replies. Pure text work: the exchanges themselves are TKWEClientServiceDonnees's.
//
// Every reader takes text from the server and raises TKWEDALException on a reply it cannot
// read (not JSON, wrong shapes, too many columns); it never trusts a count or an index.
#pragma once
#include "data/noyau/U_KWEDAL.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TWebPostService;

// Where the requests go, drawn from the engine's Url and Service.
struct TPointAccesServiceDonnees {
    QString Server;        // host, without port
    int Port = 0;          // 0: the client's default
    bool ModeHttps = false;
    QString ActionWebPost; // prefix of every action path ("/app/ServiceKweProd.svc/")
    QString ParamsUrl;     // "?..." part, or empty
};

// One column description of a Select reply.
struct TDescriptionColonne {
    QString Fn;   // column name
    bool Rq = false;
    QString Dl;   // display label
    int Sz = 0;
    QString Dt;   // type name, as the database's field-type reader knows it
};

// A Select reply: column names, descriptions when asked, and the rows as texts.
struct TReponseSelect {
    QStringList C;
    std::vector<TDescriptionColonne> P;
    bool AvecP = false;
    std::vector<QStringList> V;   // each row has exactly one value per column

    // The columns the values of V follow: C, or the Fn of P when C is empty.
    QStringList Colonnes() const;
    // The number of rows of the reply (never the number of its JSON members).
    int NbLignes() const { return int(V.size()); }
};

struct TReponseOuvertureConnexion {
    QString TypeMoteur;   // typeMoteurStr
    QString Msg;
    bool BaseMySQL() const;
};

// One file held by the client, for the opening synchronisation.
struct TFichierClient {
    QString NmEncrypte;   // enc(file name without folder)
    QString Hs;
    QString Tl;
};

class KWEProtocoleWebService {
public:
    KWEProtocoleWebService() = delete;

    static constexpr int MaxColonnes = 1024;
    static constexpr int MaxEntreesBloc = 300;

    // The key that every encrypted value goes under first: the setting
    // Software\MERIL-TASKA\Global "CleServiceDonnees" (user's, else machine's), else the built-in
    // default. Never logged.
    static QString CleIntegree();

    // Writing Url: the part after the first "?" becomes the URL parameters (with a leading "?"),
    // the part before it the base address (with a trailing "/").
    static void DecouperUrl(const QString& Url, QString& Base, QString& ParamsUrl);
    // Writing Service: a trailing "/" when it lacks one.
    static QString NormaliserService(const QString& Service);
    static TPointAccesServiceDonnees CalculerPointAcces(const QString& Url, const QString& ParamsUrl,
                                                        const QString& Service);
    // Agent, header lines, method, secure mode, server, port, parameters and time-out.
    static void ParametrerWebPost(TWebPostService& WebPost, const TPointAccesServiceDonnees& Point, int TimeOut);

    // "true" / "false".
    static QString BooleenTexte(bool Valeur);
    // A plain text as the inside of a JSON string (quotes and controls escaped; ordinary names
    // are unchanged).
    static QString TexteJSON(const QString& Texte);

    // ---- Bodies (every Enc argument is already encrypted) ----
    static QString CorpsOuvrirConnexion(const QString& Db, const QString& Dbf, bool Erc, bool Dbr);
    static QString CorpsSelect(bool Ric, const QString& Rq, const QString& Tb, const QString& Db, bool Dbr);
    static QString CorpsExecuter(const QString& Rq, bool Dbr);
    static QString CorpsSelectListe(bool Dbr, const QString& Rq);
    static QString CorpsExiste(const QString& Db, bool Dbr);
    static QString CorpsRequete(const QString& Rq, const QString& Db, bool Dbr);
    // Insert, Update, Delete (and Requete inside a block, with an empty Tb); Cai when not empty.
    static QString CorpsEcriture(const QString& Rq, const QString& Db, const QString& Tb, bool Dbr,
                                 const QString& Cai = QString());
    // A JSON array of {Od, Rq} entries.
    static QString CorpsBloc(const std::vector<std::pair<QString, QString>>& Entrees);
    static QString CorpsTempsTransmission(const QString& Rq, const QString& Db, bool Dbr);
    static QString CorpsSynchroOuverture(const QString& Db, const QString& Ds, const QString& As,
                                         const std::vector<TFichierClient>& Fichiers);
    static QString CorpsSynchroRecuperation(const QString& Db, const QString& Nm);
    // NmEncrypte empty: an empty Cf ({}).
    static QString CorpsSynchroFermeture(const QString& Db, const QString& Ds, const QStringList& FsEncryptes,
                                         const QString& NmEncrypte, const QString& ContenuFichier);
    // Standard Base64 of the UTF-8 bytes, lines of 76 characters separated by CR LF.
    static QString Base64Lignes(const QString& Texte);

    // ---- Replies ----
    static TReponseSelect LireReponseSelect(const QString& Json);
    static TReponseOuvertureConnexion LireReponseOuverture(const QString& Json);
    // Far and Fnt of the opening synchronisation.
    static void LireReponseSynchroOuverture(const QString& Json, QStringList& Far, QStringList& Fnt);
    // Ct of a fetched file.
    static QString LireContenuFichier(const QString& Json);
    // The integer of a reply that is a number ("12", " 3 "); TKWEDALException otherwise.
    static int LireEntier(const QString& Reponse);

    // A field name not yet taken: Nom, else Nom + "_1", then that + "_2", and so on.
    static QString NomChampLibre(const QString& Nom, const std::function<bool(const QString&)>& Pris);
    static bool EstErreurCache(const QString& Reponse);
    static bool EstMessageMiseAJour(const QString& Msg);
    // The last folder name of the path followed by "\" (either separator, a trailing one ignored).
    static QString RepertoireDossier(const QString& Rep);
};
