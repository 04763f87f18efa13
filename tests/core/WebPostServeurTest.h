// A small HTTP(S) peer for the client's tests: cpp-httplib on 127.0.0.1, answering every method
// on every path with the answer the test set, and keeping what it received.
#pragma once
#include <QString>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kwetest {

struct RequeteRecue {
    std::string Methode;
    std::string Chemin;
    std::string Corps;
    std::vector<std::pair<std::string, std::string>> Entetes;   // as received, names as sent
    std::vector<std::pair<std::string, std::string>> Params;    // query and form fields, decoded
    struct Fichier {
        std::string Nom, NomFichier, Contenu;
    };
    std::vector<Fichier> Fichiers;   // multipart parts (fields and files)
    bool Multipart = false;

    // Value of the header (name ignoring case); "" when absent.
    std::string Entete(const std::string& nom) const;
    bool AEntete(const std::string& nom) const;
    // Values of the field, in order.
    std::vector<std::string> Param(const std::string& nom) const;
};

struct ReponseVoulue {
    int Statut = 200;
    std::string Corps = "ok";
    std::string Type = "text/plain";
    std::vector<std::pair<std::string, std::string>> Entetes;
    int DelaiMs = 0;
};

class ServeurWebPost {
public:
    // Plain HTTP.
    ServeurWebPost();
    // HTTPS with the PEM certificate and key given.
    ServeurWebPost(const QString& certificat, const QString& cle);
    ~ServeurWebPost();

    // "127.0.0.1:port", the client's Server.
    QString Adresse() const;
    void Repondre(const ReponseVoulue& reponse);
    std::vector<RequeteRecue> Requetes() const;
    RequeteRecue Derniere() const;   // fails the test when nothing was received
    void Arreter();

private:
    struct Etat;
    void Demarrer();

    std::unique_ptr<httplib::Server> FServeur;
    std::shared_ptr<Etat> FEtat;
    std::thread FFil;
    int FPort = 0;
};

}   // namespace kwetest
