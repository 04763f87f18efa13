// The client of the firm's web portal REST API: TWebServiceNorvik logs a user in, chooses the
// session's dossier and sends the requests with the session headers; TWebServiceCarvel works on
// the dossier's document basket and TWebServiceGED on filed documents.
// Differences from a plain reading of the API, made for safety:
// - every request starts with an empty body, no form fields and no file (nothing of the previous
//   request is sent again); bodies are built by a JSON serialiser;
// - the connection name is percent-encoded as a path segment;
// - HTTPS verifies the certificate and host name (the web client does); plain HTTP is refused
//   unless the portal is on the loopback interface;
// - the port of the address is sent when it is not the scheme's default;
// - with tracing on, "LOG=1" joins an existing query with "&";
// - the session identifier never reaches the trace in clear;
// - after a network error no earlier status decides anything: the error is raised.
#pragma once
#include "clientservice/portail/U_DonneesCarvel.h"
#include "core/U_WebPostService.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <memory>

class QIODevice;

namespace carvel {

enum class TFiltreDocumentReserve { fdrTous, fdrReserve, fdrNonReserve };

class TWebServiceNorvik {
public:
    // AdresseUrl: the portal's address with its scheme ("https://host:444/Norvik/...").
    explicit TWebServiceNorvik(const QString& AdresseUrl);
    virtual ~TWebServiceNorvik();
    TWebServiceNorvik(const TWebServiceNorvik&) = delete;
    TWebServiceNorvik& operator=(const TWebServiceNorvik&) = delete;

    // Logs the user in and makes DossierEnCours the session's dossier; the session identifier,
    // empty on failure. A refused dossier choice (400) keeps the login's identifier.
    QString Authentification(const QString& Identifiant, const QString& MotDePasse,
                             const QString& DossierEnCours);

    QString RetourValeur() const { return FRetourValeur; }
    QString Status() const { return FStatus; }
    QString StatusTexte() const { return FStatusTexte; }
    QString Server() const { return FServeur; }
    void SetServer(const QString& v) { FServeur = v; }
    int Port() const { return FPort; }
    void SetPort(int v) { FPort = v; }
    bool ModeHttps() const { return WebPost->ModeHttps(); }
    QString CNX() const { return FCNX; }
    QString UUID() const { return FUUID; }
    // The dossier code the login answered (VariablesSession.DOSSCOMPTA).
    QString DossierSession() const { return FDossierSession; }
    // The web client, for its settings (certificate authorities, time-out).
    TWebPostService& Client() { return *WebPost; }

    // Every portal request waits at most this long without an answer (90 s by default, never
    // more); a shorter time may be set (tests). The time-out raises EWebPostConnexion with
    // "Le portail ne répond pas ...".
    static constexpr int KDelaiReponseMaxMs = 90000;
    static int DelaiReponseMs();
    static void DefinirDelaiReponse(int Ms);
    // Runs one request of a web client with the portal's time-out.
    static void ExecuterRequete(TWebPostService& Service);

    // "/Date(n)/": n the signed count of milliseconds since 1970-01-01 00:00 (local time as held).
    static QString DateJSON(TDateTime Valeur);
    static qint64 MillisecondesDepuis1970(TDateTime Valeur);
    // Whether an answer is read as JSON: status "200", not "{}" or "[]", begins like JSON.
    static bool EstReponseJSON(const QString& Status, const QString& Reponse);
    // A text as a JSON string literal, quotes included.
    static QString ChaineJSON(const QString& Texte);
    // The file name carried by a Content-Disposition value, after the basket's "=" or the
    // store's "filename=", cut at ";", without quotes.
    static QString NomFichierContentDisposition(const QString& Valeur, bool Ged);
    // A name reduced to a base name that stays inside a folder ("../../x.pdf" -> "x.pdf").
    static QString NomFichierSur(const QString& Nom);
    // Writes a downloaded file, as bytes, into Dossier under Prefixe followed by the safe form of
    // Nom, through the saving routine (a link at the name is refused, a failed write leaves what
    // was there); the path written. GarderExistant keeps a file of that name: the new one takes
    // "name (2).ext", "name (3).ext"... EFCreateError when the file cannot be written.
    static QString EnregistrerTelechargement(const QString& Dossier, const QString& Prefixe, const QString& Nom,
                                             const QByteArray& Donnees, bool GarderExistant = false);

protected:
    // The path "{cnx}/api/v1/" + Ressource.
    QString Chemin(const QString& Ressource) const;
    // Starts a request: method, path (with its query), empty body, fields and file.
    void Preparer(TMethode Methode, const QString& Action);
    void Envoyer();
    // Sends; a 400 answer is not raised (the caller reads the status); anything else is.
    void EnvoyerRegle400();
    // GET of a document's file at CheminApi into Flux; the name of its Content-Disposition (Ged:
    // the filed-document rule).
    QString TelechargerFichier(const QString& CheminApi, qint64 DocID, QIODevice& Flux, bool Ged);
    QString ReponseReparee() const;

    QString FRetourValeur;
    QString FStatus;
    QString FStatusTexte;
    std::unique_ptr<TWebPostService> WebPost;

private:
    QString FCNX;
    QString FUUID;
    QString FDossierSession;
    QString FServeur;
    int FPort = 0;
    bool FLog = false;
};

class TWebServiceCarvel : public TWebServiceNorvik {
public:
    using TWebServiceNorvik::TWebServiceNorvik;

    // The basket page's address ("https://host[:port]/Norvik?CMD=PANIEREWEB&CNX=..&UUID=..").
    QString AdressePaniere() const;
    // Hands the basket page to the desktop's browser.
    void OuvrirCarvel();
    // Writes the file into MemoryStream; the file's name from Content-Disposition.
    QString DownloadDocument(qint64 DocID, QIODevice& MemoryStream);
    bool EnvoyerDocument(const QString& CheminDocument, int TypeCarvel, const QString& Commentaire);
    bool EnvoyerDocumentCarvelDansGed(const QString& IdCarvel, int ArboGEDID, TDateTime DateEcriture,
                                      const QString& NomDocument);
    int TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom);
    bool SupprimerDocumentCarvel(int DocId);
    void GetTypesDocuments(TListeTypeDocument& ListeTypeDocument);
    void GetDocuments(int IdId, TFiltreDocumentReserve Filtre, TListeDocument& ListeDocument);
    std::unique_ptr<TDocument> GetDocument(int DocId);
    bool ReserverDocument(qint64 DocID);
    bool LibererDocument(qint64 DocID);
    bool OCRDocumentDisponible(int DocId);
    QString RecupererInfosLAD(int DocId, int TypeDoc);
    int NombreDocumentParFamille(const QString& Famille);

private:
    bool Envoyer201(const QString& CheminDocument, const QString& Ressource,
                    const std::vector<std::pair<QString, QString>>& Champs);
    bool ChangerReservation(qint64 DocID, const QString& Trace, const QString& Operation);
    QString CorpsTransfert(int ArbogedID, TDateTime DateDoc, const QString& Nom) const;
};

class TWebServiceGED : public TWebServiceNorvik {
public:
    using TWebServiceNorvik::TWebServiceNorvik;

    void GetDocumentsGED(const QList<int>& ListeDaaId, TListeDocument& ListeDocument);
    QString GetNomDocumentGED(int DocId);
    QString DownloadDocumentGED(qint64 DocID, QIODevice& MemoryStream);
    bool EnvoyerDocumentGED(const QString& CheminDocument, int ArboGEDID);
};

}   // namespace carvel
