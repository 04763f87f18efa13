// The libcurl side of TWebPostService: one prepared request in, the raw answer out. Kept apart so
// that the client's own rules (body, header lines, status, envelope) read without curl details.
#pragma once
#include "core/U_WebPostService.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

struct TRequeteHttp {
    enum class TCorps { Aucun, Texte, Multipart };

    QByteArray Url;                    // already percent-encoded where needed
    QByteArray Methode;                // "GET", "POST", ...
    std::vector<QByteArray> Entetes;   // complete lines "Name: value" (or "Name;" for empty)
    TCorps Corps = TCorps::Aucun;
    QByteArray Texte;                  // body when Corps is Texte
    std::vector<std::pair<QByteArray, QByteArray>> Champs;   // multipart fields
    QString Fichier;                   // multipart file, sent as the field "file"
    QByteArray Agent;
    int TimeOut = 0;                   // milliseconds, 0 = none
    bool TimeOutConnect = true;
    QString FichierCA;
    QIODevice* Flux = nullptr;         // receives the body instead of Reponse.Corps
};

struct TReponseHttp {
    long Statut = 0;
    QByteArray TexteStatut;            // reason phrase of the final status line
    std::vector<QByteArray> Entetes;   // raw header lines of the final answer, without CR LF
    QByteArray Corps;

    // The value of the first header of that name (ignoring case), trimmed; empty when absent.
    QByteArray ValeurEntete(const QByteArray& nom) const;
};

// Owns one curl handle, reused by every request so that the connection stays open.
struct TWebPostService::TTransport {
    TTransport();
    ~TTransport();
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;

    // EWebPostConnexion when no answer was received.
    TReponseHttp Envoyer(const TRequeteHttp& requete);

private:
    struct TLibererCurl {
        void operator()(void* curl) const;
    };
    std::unique_ptr<void, TLibererCurl> FCurl;   // the CURL easy handle
};
