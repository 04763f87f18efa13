// Protections of stored or transmitted texts:
// - the stored-password text form ("#"/"$" marker, then hexadecimal bytes XORed with a key byte);
// - AES-128-CBC of UTF-16LE texts under a key derived from a pass phrase (the CryptoAPI
//   derivation of an AES key from a SHA-1 hash), Base64 text; the cipher is OpenSSL's libcrypto.
#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

QString CrypterMotDePasse(const QString& MotDePasse, uint8_t Cle, bool Administrateur);
// Never raises: a text without "#" or "$" marker comes back unchanged.
QString DecrypterMotDePasse(const QString& Texte, uint8_t Cle);

// The cryptographic context: the AES-128-CBC cipher fetched from the library's provider.
class TContexteCrypto {
public:
    TContexteCrypto();
    ~TContexteCrypto();
    TContexteCrypto(const TContexteCrypto&) = delete;
    TContexteCrypto& operator=(const TContexteCrypto&) = delete;
    struct Impl;
    const Impl& Donnees() const { return *FImpl; }

private:
    std::unique_ptr<Impl> FImpl;
};

// A derived AES-128 key (CBC mode, zero IV). The key bytes are wiped when the object goes.
class TCleAES {
public:
    explicit TCleAES(const std::array<uint8_t, 16>& octets);
    ~TCleAES();
    TCleAES(const TCleAES&) = delete;
    TCleAES& operator=(const TCleAES&) = delete;
    const std::array<uint8_t, 16>& Octets() const { return FOctets; }

private:
    std::array<uint8_t, 16> FOctets;
};

class WinCrypt {
public:
    WinCrypt() = delete;
    // A context of the AES provider; raises EKWEException when the library has no AES-128-CBC.
    static std::unique_ptr<TContexteCrypto> CryptAcquireContext();
    // The key derived from the UTF-16LE bytes of the pass phrase (see DeriverCle).
    static std::unique_ptr<TCleAES> AES128_DeriveKeyFromPassword(const TContexteCrypto& m_hProv,
                                                                  const QString& Password);
    // D = SHA-1(UTF-16LE pass phrase); key = first 16 bytes of SHA-1((0x36 x 64) XOR D).
    static std::array<uint8_t, 16> DeriverCle(const QString& Password);
};

class CryptageAES {
public:
    CryptageAES() = delete;
    static void CreerCle(const QString& Cle, std::unique_ptr<TContexteCrypto>& Contexte,
                         std::unique_ptr<TCleAES>& CleAES);
    static void LibererCle(std::unique_ptr<TContexteCrypto>& Contexte, std::unique_ptr<TCleAES>& Cle);

    static QString Encrypter(const QString& Cle, const QString& Chaine);
    static QString Encrypter(const TCleAES& Cle, const QString& Chaine);
    static QString EncrypterAES128Url(const TCleAES& Cle, const QString& Chaine);
    static QString EncrypterDouble(const TCleAES& CleFixe, const TCleAES& CleUUID, const QString& Chaine);
    static QString Decrypter(const QString& Cle, const QString& Chaine);
    static QString Decrypter(const TCleAES& Cle, const QString& Chaine);

    static QString Base64_Encode(const QByteArray& octets);
    // Raises EKWEException on a text that is not standard Base64.
    static QByteArray Base64_Decode(const QString& texte);

    // AES-256-ECB over [4-byte length][UTF-8 text, zero-padded to the block], hexadecimal text.
    static QString EncrypterAES(const QString& Cle, const QString& Chaine);
    static QString DecrypterAES(const QString& Cle, const QString& Chaine);

    // Raw AES-128-CBC with PKCS#7 padding and zero IV over bytes.
    static QByteArray ChiffrerOctets(const TCleAES& Cle, const QByteArray& octets);
    static QByteArray DechiffrerOctets(const TCleAES& Cle, const QByteArray& octets);
};
