// The stand-in service's secrets: salted password hashes and the enciphered connection strings.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A new random salt and the PBKDF2-HMAC-SHA256 hash of the password with it.
QByteArray SelOxaClient();
QByteArray EmpreinteMotDePasseOxaClient(const QString& MotDePasse, const QByteArray& Sel);
// Compares in constant time.
bool MotDePasseOxaClientValide(const QString& MotDePasse, const QByteArray& Sel, const QByteArray& Empreinte);

// A connection string: its five parts (login, password, server, base, dossier code) enciphered
// with AES-128-CBC under a key derived from the key text, with a random IV and an HMAC-SHA256 tag
// over IV and cipher text (Base64 of IV | cipher | tag). Two encipherings of the same parts differ.
QString CrypterChaineOxaClient(const QStringList& Parties, const QString& Cle);
// The five parts, or none when the text was not made with that key, was changed, or is not one.
std::optional<QStringList> DecrypterChaineOxaClient(const QString& Texte, const QString& Cle);
