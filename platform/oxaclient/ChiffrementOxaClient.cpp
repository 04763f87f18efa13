/*
 * Turns passwords into salted hashes and lists of text parts into sealed Base64 strings, and
 * undoes the sealing with the same key text. Sealing and opening both get their two keys from
 * ClesChaineOxaClient and their tag from TagOxaClient, so a change to either function makes
 * strings sealed earlier unreadable. Sealing reports failure by throwing std::runtime_error, while
 * opening answers with an empty optional. No state is kept between calls: the caller stores the
 * salt beside the hash and passes both back for the check.
 */
#include "platform/oxaclient/ChiffrementOxaClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace {

// Hashes already stored depend on this count; changing it makes the check fail for the passwords
// behind them.
constexpr int KIterationsOxaClient = 10000;
constexpr int KTailleIVOxaClient = 16;
constexpr int KTailleTagOxaClient = 32;

// A failed draw throws, so the zero-filled buffer is not returned as if it were random.
QByteArray AleatoireOxaClient(int Taille)
{
    QByteArray b(Taille, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), Taille) != 1)
        throw std::runtime_error("Tirage aléatoire impossible");
    return b;
}

// Two independent keys from the key text: 16 bytes for AES-128, 32 for the HMAC.
void ClesChaineOxaClient(const QString& Cle, QByteArray& CleAes, QByteArray& CleMac)
{
    const QByteArray k = Cle.toUtf8();
    unsigned char h[SHA256_DIGEST_LENGTH];
    // The two prefixes make the digests differ for one key text; AES-128 takes the first 16 of the
    // 32 bytes.
    const QByteArray a = "KWEChaineCnxAES128/chiffrement/" + k;
    SHA256(reinterpret_cast<const unsigned char*>(a.constData()), size_t(a.size()), h);
    CleAes = QByteArray(reinterpret_cast<const char*>(h), 16);
    const QByteArray m = "KWEChaineCnxAES128/authentification/" + k;
    SHA256(reinterpret_cast<const unsigned char*>(m.constData()), size_t(m.size()), h);
    CleMac = QByteArray(reinterpret_cast<const char*>(h), SHA256_DIGEST_LENGTH);
}

QByteArray TagOxaClient(const QByteArray& CleMac, const QByteArray& Donnees)
{
    unsigned char tag[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), CleMac.constData(), int(CleMac.size()), reinterpret_cast<const unsigned char*>(Donnees.constData()),
         size_t(Donnees.size()), tag, &n);
    return QByteArray(reinterpret_cast<const char*>(tag), int(n));
}

using TCtxOxaClient = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

}   // namespace

QByteArray SelOxaClient() { return AleatoireOxaClient(16); }

QByteArray EmpreinteMotDePasseOxaClient(const QString& MotDePasse, const QByteArray& Sel)
{
    const QByteArray mdp = MotDePasse.toUtf8();
    QByteArray h(32, '\0');
    PKCS5_PBKDF2_HMAC(mdp.constData(), int(mdp.size()), reinterpret_cast<const unsigned char*>(Sel.constData()),
                      int(Sel.size()), KIterationsOxaClient, EVP_sha256(), int(h.size()),
                      reinterpret_cast<unsigned char*>(h.data()));
    return h;
}

bool MotDePasseOxaClientValide(const QString& MotDePasse, const QByteArray& Sel, const QByteArray& Empreinte)
{
    const QByteArray h = EmpreinteMotDePasseOxaClient(MotDePasse, Sel);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return h.size() == Empreinte.size() && CRYPTO_memcmp(h.constData(), Empreinte.constData(), size_t(h.size())) == 0;
}

QString CrypterChaineOxaClient(const QStringList& Parties, const QString& Cle)
{
    QByteArray cleAes, cleMac;
    ClesChaineOxaClient(Cle, cleAes, cleMac);
    const QByteArray clair = QJsonDocument(QJsonArray::fromStringList(Parties)).toJson(QJsonDocument::Compact);
    const QByteArray iv = AleatoireOxaClient(KTailleIVOxaClient);
    TCtxOxaClient ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // CBC padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes of clear text give
    // 32, and 32 give 48.
    QByteArray chiffre(clair.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(cleAes.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(chiffre.data()), &n1,
                          reinterpret_cast<const unsigned char*>(clair.constData()), int(clair.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(chiffre.data()) + n1, &n2) != 1)
        throw std::runtime_error("Chiffrement impossible");
    chiffre.resize(n1 + n2);
    const QByteArray corps = iv + chiffre;
    return QString::fromLatin1((corps + TagOxaClient(cleMac, corps)).toBase64());
}

std::optional<QStringList> DecrypterChaineOxaClient(const QString& Texte, const QString& Cle)
{
    const auto b64 = QByteArray::fromBase64Encoding(Texte.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The shortest possible content is 64 bytes: a 16-byte IV, one 16-byte cipher block and the
    // 32-byte tag. The left, right and mid cuts below rely on this.
    if (!b64 || b64.decoded.size() < KTailleIVOxaClient + 16 + KTailleTagOxaClient)
        return std::nullopt;
    const QByteArray& tout = b64.decoded;
    QByteArray cleAes, cleMac;
    ClesChaineOxaClient(Cle, cleAes, cleMac);
    const QByteArray corps = tout.left(tout.size() - KTailleTagOxaClient);
    const QByteArray tag = tout.right(KTailleTagOxaClient);
    const QByteArray attendu = TagOxaClient(cleMac, corps);
    // The tag is compared before anything is deciphered, so a wrong key or a changed byte ends
    // here without reaching the padding or JSON steps.
    if (CRYPTO_memcmp(tag.constData(), attendu.constData(), KTailleTagOxaClient) != 0)
        return std::nullopt;
    const QByteArray iv = corps.left(KTailleIVOxaClient);
    const QByteArray chiffre = corps.mid(KTailleIVOxaClient);
    if (chiffre.size() % 16 != 0)
        return std::nullopt;
    TCtxOxaClient ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray clair(chiffre.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(cleAes.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clair.data()), &n1,
                          reinterpret_cast<const unsigned char*>(chiffre.constData()), int(chiffre.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clair.data()) + n1, &n2) != 1)
        return std::nullopt;
    // The buffer was sized for the worst case; without this cut the trailing zero bytes would
    // reach the JSON parser.
    clair.resize(n1 + n2);
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(clair, &e);
    // CrypterChaineOxaClient does not check the number of parts, so its caller must pass exactly
    // five for the string to open again.
    if (e.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 5)
        return std::nullopt;
    QStringList parties;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        parties << v.toString();
    }
    return parties;
}
