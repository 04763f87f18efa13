// TWebPostService, the framework's one HTTP(S) client: each Execute sends one request described
// by the properties (server, action, method, form fields or raw body, header lines) and keeps the
// answer, its status and the maker's "KWEError" header line. Only statuses 200 and 201 succeed;
// any other raises EWebPostService with a fixed French message (unless GenererExceptionPost is
// off). The transport is libcurl:
// - TLS 1.2 at least; the server's certificate and host name are always verified, against the
//   system's store or the PEM bundle of FichierCA;
// - form fields are sent percent-encoded (application/x-www-form-urlencoded), so no value can
//   add or change a field;
// - a header line without ":" (or without a valid name) is refused with EWebPostService before
//   anything is sent; a value keeps every character after the first ":";
// - TimeOut is a read time-out: the request fails when no byte moves either way for that long;
//   with TimeOutConnect it also bounds the connection;
// - connection failures, time-outs and TLS errors raise EWebPostConnexion;
// - no redirection is followed, only http and https are spoken, nothing is logged (bodies and
//   headers may carry keys and tokens).
// Text bodies go out in the ANSI code page (Windows-1252); an answer is read as UTF-8 when its
// content type says so, else as ANSI. One instance serves one request at a time on one thread;
// it keeps its connection open between requests.
#pragma once
#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class TWebPostService;

// A failed status (neither 200 nor 201), or a request that cannot be built.
KWE_DECLARE_EXCEPTION(EWebPostService, Exception)
// No answer: connection refused, host unknown, time-out, TLS or certificate failure.
KWE_DECLARE_EXCEPTION(EWebPostConnexion, Exception)

enum class TMethode { GET, POST, PUT, DELETE, PATCH };

// One form field; texts are sent in the ANSI code page.
class TWebPostItem {
public:
    QString Name;
    QString Value;
};

// The form fields of a client, in order. Items keep their address until they are deleted.
class TWebPostItems {
public:
    explicit TWebPostItems(TWebPostService* owner = nullptr);
    TWebPostItems(const TWebPostItems&) = delete;
    TWebPostItems& operator=(const TWebPostItems&) = delete;
    ~TWebPostItems();

    TWebPostService* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    // Appends an empty field and returns it.
    TWebPostItem* Add();
    // Inserts an empty field at index (0 .. Count) and returns it; EListError otherwise.
    TWebPostItem* Insert(int index);
    // EListError when index is out of range.
    TWebPostItem* Items(int index) const;
    void Delete(int index);
    void Clear();
    // Replaces the fields by copies of source's.
    void Assign(const TWebPostItems& source);

private:
    void Verifier(int index, int limite) const;

    TWebPostService* FOwner;
    std::vector<std::unique_ptr<TWebPostItem>> FItems;
};

class TWebPostService {
public:
    // The XML envelope that EncapsulerXML puts around the form body and removes from answers.
    static const QString PrefixeXML;
    static const QString SuffixeXML;
    static const QString EnteteFormulaire;   // "Content-Type: application/x-www-form-urlencoded"
    static const QString EnteteXML;          // "Content-Type: text/xml, application/xml"

    TWebPostService();
    ~TWebPostService();
    TWebPostService(const TWebPostService&) = delete;
    TWebPostService& operator=(const TWebPostService&) = delete;

    // Sends the request and fills the answer properties (see the header comment).
    void Execute();
    // Writes the answer as received (without unwrapping) to the file Fn, in the ANSI code page;
    // EFCreateError "Cannot create file" with the cause when the file cannot be written (the file of
    // that name then as it was; a link at the name is refused).
    void SaveToFile(const QString& Fn) const;
    QString MethodeToString() const;
    static QString MethodeToString(TMethode m);
    // True for the statuses "400", "405", "502", "503", "504".
    static bool StrDansArrayErreur(const QString& Str);

    // Request.
    QString Server() const { return FServer; }              // host, ":" port when needed
    void SetServer(const QString& v) { FServer = v; }
    QString Action() const { return FAction; }              // path after the host
    void SetAction(const QString& v) { FAction = v; }
    TWebPostItems& Items() { return FItems; }
    const TWebPostItems& Items() const { return FItems; }
    void SetItems(const TWebPostItems& v) { FItems.Assign(v); }
    QString Body() const { return FBody; }                  // raw body of POST, PUT and PATCH
    void SetBody(const QString& v) { FBody = v; }
    QString UrlParams() const { return FUrlParams; }
    void SetUrlParams(const QString& v) { FUrlParams = v; }
    int Port() const { return FPort; }                      // kept for the callers; not sent
    void SetPort(int v) { FPort = v; }
    QString Agent() const { return FAgent; }
    void SetAgent(const QString& v) { FAgent = v; }
    int TimeOut() const { return FTimeOut; }                // milliseconds, 0 = none
    void SetTimeOut(int v) { FTimeOut = v; }
    bool TimeOutConnect() const { return FTimeOutConnect; }
    void SetTimeOutConnect(bool v) { FTimeOutConnect = v; }
    bool WaitResponse() const { return FWaitResponse; }     // read by the web-service engine
    void SetWaitResponse(bool v) { FWaitResponse = v; }
    bool EncapsulerXML() const { return FEncapsulerXML; }
    // Also replaces Header by EnteteXML (true) or EnteteFormulaire (false).
    void SetEncapsulerXML(bool v);
    QString CheminFichier() const { return FCheminFichier; }   // file sent as multipart "file"
    void SetCheminFichier(const QString& v) { FCheminFichier = v; }
    bool RecuperationFichier() const { return FRecuperationFichier; }
    void SetRecuperationFichier(bool v) { FRecuperationFichier = v; }
    TMethode Methode() const { return FMethode; }
    void SetMethode(TMethode v) { FMethode = v; }
    // Extra request headers, one "name: value" per line.
    QString Header() const { return FHeader; }
    void SetHeader(const QString& v) { FHeader = v; }
    bool GenererExceptionPost() const { return FGenererExceptionPost; }
    void SetGenererExceptionPost(bool v) { FGenererExceptionPost = v; }
    bool ModeHttps() const { return FModeHttps; }
    void SetModeHttps(bool v) { FModeHttps = v; }
    // Receives the body of a GET instead of PostResult (not owned; written at its position).
    QIODevice* MemoryStreamFichier() const { return FMemoryStreamFichier; }
    void SetMemoryStreamFichier(QIODevice* v) { FMemoryStreamFichier = v; }
    // PEM file of the certificate authorities trusted for HTTPS; empty: the system's store.
    QString FichierCA() const { return FFichierCA; }
    void SetFichierCA(const QString& v) { FFichierCA = v; }

    // Answer of the last request.
    QString PostResult() const;          // unwrapped from the envelope with EncapsulerXML
    QString StatusCode() const { return FStatusCode; }
    QString StatusTexte() const { return FStatusTexte; }
    bool PostErreur() const { return FPostErreur; }
    QString ContentType() const { return FContentType; }
    QString ContentDisposition() const { return FContentDisposition; }
    QString ContentEncoding() const { return FContentEncoding; }
    QString KWEError() const { return FKWEError; }

private:
    struct TTransport;

    QString FServer;
    QString FAction;
    TWebPostItems FItems;
    QString FPostResult;
    QString FBody;
    QString FUrlParams;
    int FPort = 0;
    QString FAgent = QStringLiteral("WebPostService");
    int FTimeOut = 0;
    bool FTimeOutConnect = true;
    bool FWaitResponse = true;
    bool FEncapsulerXML = false;
    QString FStatusCode;
    QString FStatusTexte;
    QString FCheminFichier;
    bool FRecuperationFichier = false;
    bool FPostErreur = false;
    TMethode FMethode = TMethode::POST;
    QString FHeader;
    QString FContentType;
    QString FContentDisposition;
    QString FContentEncoding;
    QString FKWEError;
    bool FGenererExceptionPost = true;
    bool FModeHttps = false;
    QIODevice* FMemoryStreamFichier = nullptr;
    QString FFichierCA;
    std::unique_ptr<TTransport> FTransport;
};
