/*
 * Encrypts and decrypts text in three formats that cannot be exchanged for one another. Stored
 * passwords are XORed with a one-byte key and written in hexadecimal after "#" or "$". The
 * AES-128-CBC form takes UTF-16 text and a key derived from a password, and gives Base64. The
 * AES-256-ECB form takes UTF-8 text and gives hexadecimal with the text length in front. Both AES
 * forms go through Aes(), which throws EKWEException when OpenSSL fails. For AES-128 a context
 * must exist before a key is derived, which CreerCle takes care of.
 */
#include "core/U_Cryptage.h"
#include "core/U_KWEException.h"
#include "platform/rtl/CodePage.h"
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <algorithm>
#include <cstring>

namespace {

// Stands for the empty administrator password in the "$" form; part of the stored format.
const QString KMotDePasseAdminVide = QStringLiteral("KFC_VBBOF_QOAR");

QString ErreurOpenSSL(const char* etape)
{
    // The oldest queued error gives the cause; the rest of the queue is cleared so that a later
    // failure does not report a stale one. Without a queued error the message is the step alone.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    QString texte = QString::fromUtf8(etape);   // our messages are UTF-8 literals
    if (code != 0) {
        char tampon[256] = "";
        ERR_error_string_n(code, tampon, sizeof tampon);
        texte += QStringLiteral(" : ") + QString::fromUtf8(tampon);
    }
    return texte;
}

QByteArray OctetsUtf16(const QString& s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s) {
        // The low byte goes first whatever the machine: "A" gives 41 00. This order is part of the
        // encrypted format and of the key derivation, so changing it would make existing data
        // unreadable.
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QString TexteUtf16(const QByteArray& b)
{
    QString s;
    s.reserve(b.size() / 2);
    // A last odd byte is ignored: five bytes give two characters.
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        s.append(QChar(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8))));
    return s;
}

using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs one complete encryption or decryption. The key is a bare pointer, so the caller must supply
// the length the cipher expects: 16 bytes for AES-128, 32 for AES-256. Without "remplissage" the
// data must be a multiple of 16 bytes, or the final step fails.
QByteArray Aes(const EVP_CIPHER* cipher, bool chiffrer, const uint8_t* cle, bool cbc, bool remplissage,
               const QByteArray& donnees, const QString& fonction)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const unsigned char iv[16] = {};
    // The same vector serves both directions, so none is carried with the data; ECB uses none and
    // gets null.
    if (!ctx || !EVP_CipherInit_ex(ctx.get(), cipher, nullptr, cle, cbc ? iv : nullptr, chiffrer ? 1 : 0))
        throw EKWEException(fonction, ErreurOpenSSL("Initialisation du chiffrement impossible"));
    EVP_CIPHER_CTX_set_padding(ctx.get(), remplissage ? 1 : 0);
    // Padding can lengthen the data by up to one block, and the spare room covers it: 20 bytes get
    // a 52-byte buffer, of which 32 are used. The resize below cuts it to the bytes really
    // written.
    QByteArray sortie(donnees.size() + 2 * 16, '\0');
    int n1 = 0;
    int n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(sortie.data());
    if (!EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(donnees.constData()),
                          int(donnees.size())))
        throw EKWEException(fonction, ErreurOpenSSL("Chiffrement impossible"));
    // When decrypting with padding, a wrong key or damaged data normally shows up only here, as
    // invalid padding.
    if (!EVP_CipherFinal_ex(ctx.get(), o + n1, &n2))
        throw EKWEException(fonction, ErreurOpenSSL(chiffrer ? "Chiffrement impossible"
                                                             : "Clé incorrecte ou données altérées"));
    sortie.resize(n1 + n2);
    return sortie;
}

std::array<uint8_t, 20> Sha1(const QByteArray& d)
{
    std::array<uint8_t, 20> h{};
    unsigned int n = 0;
    if (!EVP_Digest(d.constData(), size_t(d.size()), h.data(), &n, EVP_sha1(), nullptr) || n != 20)
        throw EKWEException(QStringLiteral("WinCrypt.AES128_DeriveKeyFromPassword()"),
                            ErreurOpenSSL("SHA-1 indisponible"));
    return h;
}

} // namespace

// ---- Stored-password form ----

QString CrypterMotDePasse(const QString& MotDePasse, uint8_t Cle, bool Administrateur)
{
    QString mdp = MotDePasse;
    uint8_t k = Cle;
    QString resultat = QStringLiteral("#");
    if (Administrateur) {
        // Only the administrator form replaces an empty password; an ordinary empty one is stored
        // as "#" alone.
        if (mdp.isEmpty())
            mdp = KMotDePasseAdminVide;
        resultat = QStringLiteral("$");
        k = uint8_t(Cle >> 1);
    }
    static const char hex[] = "0123456789ABCDEF";
    for (char c : StringToAnsi(mdp)) {
        const uint8_t v = uint8_t(uint8_t(c) ^ k);
        resultat += QLatin1Char(hex[v >> 4]);
        resultat += QLatin1Char(hex[v & 0x0F]);
    }
    return resultat;
}

QString DecrypterMotDePasse(const QString& Texte, uint8_t Cle)
{
    // Text without either prefix is taken as not encrypted and returned unchanged.
    if (Texte.isEmpty() || (Texte[0] != QLatin1Char('#') && Texte[0] != QLatin1Char('$')))
        return Texte;
    const bool admin = Texte[0] == QLatin1Char('$');
    const uint8_t k = admin ? uint8_t(Cle >> 1) : Cle;
    auto chiffre = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        // Only upper-case letters are recognised, as CrypterMotDePasse writes them.
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return 0;   // anything else reads as 0: a garbled result, never an error
    };
    QByteArray octets;
    // Starts after the prefix and reads digits in pairs; a last single digit is ignored, so "#444"
    // gives one byte.
    for (qsizetype i = 1; i + 1 < Texte.size(); i += 2)
        octets.append(char(uint8_t((chiffre(Texte[i]) << 4) | chiffre(Texte[i + 1])) ^ k));
    QString resultat = AnsiToString(octets);
    if (admin && resultat == KMotDePasseAdminVide)
        return QString();
    return resultat;
}

// ---- Context and key ----

struct TContexteCrypto::Impl {
    // Owns the fetched OpenSSL cipher and releases it with its own function. The callers use it as
    // proof that AES-128-CBC is available; the encryption itself takes its cipher from
    // EVP_aes_128_cbc().
    std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> Cbc{nullptr, &EVP_CIPHER_free};
};

TContexteCrypto::TContexteCrypto() : FImpl(std::make_unique<Impl>())
{
    // A failed fetch leaves the pointer null without throwing, so a context built directly has to
    // be checked before use.
    FImpl->Cbc.reset(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
}
TContexteCrypto::~TContexteCrypto() = default;

TCleAES::TCleAES(const std::array<uint8_t, 16>& octets) : FOctets(octets) {}
// OPENSSL_cleanse is used because a plain memset before destruction could be optimised away.
TCleAES::~TCleAES() { OPENSSL_cleanse(FOctets.data(), FOctets.size()); }

std::unique_ptr<TContexteCrypto> WinCrypt::CryptAcquireContext()
{
    auto ctx = std::make_unique<TContexteCrypto>();
    if (!ctx->Donnees().Cbc)
        throw EKWEException(QStringLiteral("WinCrypt.CryptAcquireContext()"),
                            ErreurOpenSSL("Fournisseur AES indisponible"));
    return ctx;
}

// Hashes the UTF-16 password, XORs the 20-byte digest into the start of a 64-byte block of 0x36,
// hashes that block and keeps the first 16 of its 20 bytes. Every constant and length here counts:
// any change gives another key and makes earlier ciphertext unreadable.
std::array<uint8_t, 16> WinCrypt::DeriverCle(const QString& Password)
{
    const auto d = Sha1(OctetsUtf16(Password));
    QByteArray tampon(64, char(0x36));
    for (int i = 0; i < 20; ++i)
        tampon[i] = char(uint8_t(tampon[i]) ^ d[size_t(i)]);
    auto h1 = Sha1(tampon);
    std::array<uint8_t, 16> cle{};
    std::memcpy(cle.data(), h1.data(), cle.size());
    OPENSSL_cleanse(h1.data(), h1.size());
    OPENSSL_cleanse(tampon.data(), size_t(tampon.size()));
    return cle;
}

std::unique_ptr<TCleAES> WinCrypt::AES128_DeriveKeyFromPassword(const TContexteCrypto& m_hProv,
                                                                 const QString& Password)
{
    if (!m_hProv.Donnees().Cbc)
        throw EKWEException(QStringLiteral("WinCrypt.AES128_DeriveKeyFromPassword()"),
                            QStringLiteral("Contexte de chiffrement non initialisé"));
    auto octets = DeriverCle(Password);
    auto cle = std::make_unique<TCleAES>(octets);
    // TCleAES has its own copy by now, so the local bytes can be wiped.
    OPENSSL_cleanse(octets.data(), octets.size());
    return cle;
}

// ---- AES ----

void CryptageAES::CreerCle(const QString& Cle, std::unique_ptr<TContexteCrypto>& Contexte,
                           std::unique_ptr<TCleAES>& CleAES)
{
    Contexte = WinCrypt::CryptAcquireContext();
    CleAES = WinCrypt::AES128_DeriveKeyFromPassword(*Contexte, Cle);
}

void CryptageAES::LibererCle(std::unique_ptr<TContexteCrypto>& Contexte, std::unique_ptr<TCleAES>& Cle)
{
    // Released in the reverse order of CreerCle; both pointers are null afterwards.
    Cle.reset();
    Contexte.reset();
}

QByteArray CryptageAES::ChiffrerOctets(const TCleAES& Cle, const QByteArray& octets)
{
    // Padding is always added, so the result is longer than the input: 16 bytes give 32, and no
    // bytes give 16.
    return Aes(EVP_aes_128_cbc(), true, Cle.Octets().data(), true, true, octets,
               QStringLiteral("CryptageAES.Encrypter()"));
}

QByteArray CryptageAES::DechiffrerOctets(const TCleAES& Cle, const QByteArray& octets)
{
    return Aes(EVP_aes_128_cbc(), false, Cle.Octets().data(), true, true, octets,
               QStringLiteral("CryptageAES.Decrypter()"));
}

QString CryptageAES::Encrypter(const QString& Cle, const QString& Chaine)
{
    // Empty text stays empty here, and Decrypter mirrors that. The overload taking a ready key has
    // no such test: it turns an empty text into one padded block, 24 Base64 characters.
    if (Chaine.isEmpty())
        return QString();
    std::unique_ptr<TContexteCrypto> ctx;
    std::unique_ptr<TCleAES> cle;
    CreerCle(Cle, ctx, cle);
    return Encrypter(*cle, Chaine);
}

QString CryptageAES::Encrypter(const TCleAES& Cle, const QString& Chaine)
{
    return Base64_Encode(ChiffrerOctets(Cle, OctetsUtf16(Chaine)));
}

QString CryptageAES::EncrypterAES128Url(const TCleAES& Cle, const QString& Chaine)
{
    QString s = Encrypter(Cle, Chaine);
    // Swaps the two Base64 characters that have a meaning in a URL; "=" is kept. Base64_Decode
    // refuses "-" and "_", so they must be swapped back before decrypting.
    s.replace(QLatin1Char('+'), QLatin1Char('-'));
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    return s;
}

QString CryptageAES::EncrypterDouble(const TCleAES& CleFixe, const TCleAES& CleUUID, const QString& Chaine)
{
    if (Chaine.isEmpty())
        return QString();
    // CleFixe is applied first and CleUUID over it, so decryption has to undo CleUUID first. Each
    // pass adds its own padding: "AB" is 4 bytes, then 16, then 32, hence 44 Base64 characters.
    return Base64_Encode(ChiffrerOctets(CleUUID, ChiffrerOctets(CleFixe, OctetsUtf16(Chaine))));
}

QString CryptageAES::Decrypter(const QString& Cle, const QString& Chaine)
{
    if (Chaine.isEmpty())
        return QString();
    std::unique_ptr<TContexteCrypto> ctx;
    std::unique_ptr<TCleAES> cle;
    CreerCle(Cle, ctx, cle);
    return Decrypter(*cle, Chaine);
}

QString CryptageAES::Decrypter(const TCleAES& Cle, const QString& Chaine)
{
    if (Chaine.isEmpty())
        return QString();
    return TexteUtf16(DechiffrerOctets(Cle, Base64_Decode(Chaine)));
}

QString CryptageAES::Base64_Encode(const QByteArray& octets)
{
    return QString::fromLatin1(octets.toBase64());
}

QByteArray CryptageAES::Base64_Decode(const QString& texte)
{
    auto r = QByteArray::fromBase64Encoding(texte.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Checked on the original text, since toLatin1 has already replaced characters outside Latin-1
    // in what was decoded. Accented letters count as letters, hence the limit of 128.
    const bool caracteresValides = std::all_of(texte.begin(), texte.end(), [](QChar c) {
        return c.isLetterOrNumber() ? c.unicode() < 128 : (c == QLatin1Char('+') || c == QLatin1Char('/')
                                                           || c == QLatin1Char('='));
    });
    // The length test demands complete padding, which Qt's decoder does not: "QUI=" is accepted,
    // "QUI" is refused.
    if (!r || !caracteresValides || texte.size() % 4 != 0)
        throw EKWEException(QStringLiteral("CryptageAES.Base64_Decode()"),
                            QStringLiteral("Texte Base64 invalide"));
    return *r;
}

QString CryptageAES::EncrypterAES(const QString& Cle, const QString& Chaine)
{
    uint8_t cle[32] = {};
    const QByteArray octetsCle = Cle.toUtf8();
    // The key is the UTF-8 text itself, cut at 32 bytes or completed with zeros. DecrypterAES must
    // prepare it identically.
    std::memcpy(cle, octetsCle.constData(), size_t(std::min<qsizetype>(32, octetsCle.size())));
    const QByteArray source = Chaine.toUtf8();
    QByteArray bloc = source;
    // Zeros complete the last block only when needed: 20 bytes become 32, and 32 stay 32. They
    // cannot be told from text ending in zeros, which is why the true length is stored.
    if (bloc.size() % 16 != 0)
        bloc.append(QByteArray(16 - bloc.size() % 16, '\0'));
    QByteArray sortie;
    const uint32_t n = uint32_t(source.size());
    // The length goes in front unencrypted, low byte first: 20 gives 14 00 00 00. With its 32
    // encrypted bytes, such a text makes 72 hexadecimal digits.
    for (int i = 0; i < 4; ++i)
        sortie.append(char((n >> (8 * i)) & 0xFF));
    sortie += Aes(EVP_aes_256_ecb(), true, cle, false, false, bloc, QStringLiteral("CryptageAES.EncrypterAES()"));
    OPENSSL_cleanse(cle, sizeof cle);
    return QString::fromLatin1(sortie.toHex().toUpper());
}

QString CryptageAES::DecrypterAES(const QString& Cle, const QString& Chaine)
{
    const QString fonction = QStringLiteral("CryptageAES.DecrypterAES()");
    const QByteArray octets = QByteArray::fromHex(Chaine.toLatin1());
    // fromHex skips invalid characters instead of failing, so comparing the sizes is what detects
    // them. 72 digits give 36 bytes: 4 of length and two whole blocks.
    if (octets.size() < 4 || (octets.size() - 4) % 16 != 0 || octets.size() * 2 != Chaine.size())
        throw EKWEException(fonction, QStringLiteral("Texte chiffré invalide"));
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= uint32_t(uint8_t(octets[i])) << (8 * i);
    uint8_t cle[32] = {};
    const QByteArray octetsCle = Cle.toUtf8();
    std::memcpy(cle, octetsCle.constData(), size_t(std::min<qsizetype>(32, octetsCle.size())));
    const QByteArray clair = Aes(EVP_aes_256_ecb(), false, cle, false, false, octets.mid(4), fonction);
    OPENSSL_cleanse(cle, sizeof cle);
    // Without this test a length beyond the decrypted data would go unnoticed. There is no padding
    // to verify, so a wrong key gives garbled text rather than an error.
    if (n > uint32_t(clair.size()))
        throw EKWEException(fonction, QStringLiteral("Texte chiffré invalide"));
    // Keeps the stored number of bytes, which drops the zeros added to fill the last block.
    return QString::fromUtf8(clair.left(qsizetype(n)));
}
