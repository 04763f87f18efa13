// Stored-password forms and AES texts; the AES output is checked against the openssl command
// line with the key derived independently (Qt's SHA-1).
#include "core/U_Cryptage.h"
#include "core/U_KWEException.h"
#include "tests/fixtures/TestSupport.h"
#include <QCryptographicHash>
#include <QProcess>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QByteArray Utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// The CryptoAPI derivation written out with Qt's SHA-1.
QByteArray CleAttendue(const QString& phrase)
{
    const QByteArray d = QCryptographicHash::hash(Utf16(phrase), QCryptographicHash::Sha1);
    QByteArray tampon(64, char(0x36));
    for (int i = 0; i < 20; ++i)
        tampon[i] = char(tampon[i] ^ d[i]);
    return QCryptographicHash::hash(tampon, QCryptographicHash::Sha1).left(16);
}

QByteArray OpensslEnc(const QByteArray& cle, const QByteArray& clair)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {"enc", "-aes-128-cbc", "-K", QString::fromLatin1(cle.toHex()), "-iv",
                                        QString(32, QLatin1Char('0'))});
    EXPECT_TRUE(p.waitForStarted());
    p.write(clair);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(CryptageMotDePasse, FormesEcrites)
{
    // 'A' = 0x41, 'B' = 0x42; 0x41 ^ 0xA7 = 0xE6, 0x42 ^ 0xA7 = 0xE5; admin key 0xA7 >> 1 = 0x53.
    EXPECT_EQ(CrypterMotDePasse(QStringLiteral("AB"), 0xA7, false), QStringLiteral("#E6E5"));
    EXPECT_EQ(CrypterMotDePasse(QStringLiteral("AB"), 0xA7, true), QStringLiteral("$1211"));
    EXPECT_EQ(CrypterMotDePasse(QString(), 0xA7, false), QStringLiteral("#"));
    const QString adminVide = CrypterMotDePasse(QString(), 0x3C, true);
    EXPECT_EQ(adminVide.size(), 29);
    EXPECT_TRUE(adminVide.startsWith(QLatin1Char('$')));
    EXPECT_EQ(DecrypterMotDePasse(adminVide, 0x3C), QString());
    // 'é' is 0xE9 in Windows-1252: 0xE9 ^ 0x3C = 0xD5.
    EXPECT_EQ(CrypterMotDePasse(QStringLiteral("é"), 0x3C, false), QStringLiteral("#D5"));
}

TEST(CryptageMotDePasse, AllerRetour)
{
    for (const QString& mdp : {QStringLiteral("secret"), QStringLiteral("Élève 2024 €"), QStringLiteral("a")})
        for (int cle : {0x00, 0x3C, 0xA7, 0xFF})
            for (bool admin : {false, true})
                EXPECT_EQ(DecrypterMotDePasse(CrypterMotDePasse(mdp, uint8_t(cle), admin), uint8_t(cle)), mdp)
                    << mdp.toStdString() << " " << cle << " " << admin;
}

TEST(CryptageMotDePasse, TexteSansMarqueurRenduTelQuel)
{
    EXPECT_EQ(DecrypterMotDePasse(QStringLiteral("clair"), 0xA7), QStringLiteral("clair"));
    EXPECT_EQ(DecrypterMotDePasse(QString(), 0xA7), QString());
}

TEST(CryptageAESTest, DerivationDeLaCle)
{
    const auto cle = WinCrypt::DeriverCle(QStringLiteral("!Phrase_de_test1"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cle.data()), 16), CleAttendue(QStringLiteral("!Phrase_de_test1")));
}

TEST(CryptageAESTest, ConformeALaLigneDeCommandeOpenssl)
{
    const QString phrase = QStringLiteral("Clé du dossier");
    for (const QString& texte : {QStringLiteral("SELECT * FROM SALARIE"), QStringLiteral("é"),
                                 QStringLiteral("exactement 8")}) {
        const QByteArray attendu = OpensslEnc(CleAttendue(phrase), Utf16(texte)).toBase64();
        EXPECT_EQ(CryptageAES::Encrypter(phrase, texte), QString::fromLatin1(attendu)) << texte.toStdString();
    }
}

TEST(CryptageAESTest, DoubleChiffrementConformeAOpenssl)
{
    std::unique_ptr<TContexteCrypto> ctx1, ctx2;
    std::unique_ptr<TCleAES> fixe, uuid;
    CryptageAES::CreerCle(QStringLiteral("cle-fixe"), ctx1, fixe);
    CryptageAES::CreerCle(QStringLiteral("0123456789ABCDEF"), ctx2, uuid);
    const QByteArray une = OpensslEnc(CleAttendue(QStringLiteral("cle-fixe")), Utf16(QStringLiteral("BASE_PAIE")));
    const QByteArray deux = OpensslEnc(CleAttendue(QStringLiteral("0123456789ABCDEF")), une);
    EXPECT_EQ(CryptageAES::EncrypterDouble(*fixe, *uuid, QStringLiteral("BASE_PAIE")), QString::fromLatin1(deux.toBase64()));
    EXPECT_EQ(CryptageAES::EncrypterDouble(*fixe, *uuid, QString()), QString());
    CryptageAES::LibererCle(ctx1, fixe);
    EXPECT_EQ(fixe, nullptr);
}

TEST(CryptageAESTest, AllerRetourEtLongueur)
{
    for (const QString& texte : {QStringLiteral("a"), QStringLiteral("12345678"), QStringLiteral("Relevé n°3 — €"),
                                 QString(40, QLatin1Char('x'))}) {
        const QString chiffre = CryptageAES::Encrypter(QStringLiteral("phrase"), texte);
        const int n = int(texte.size());
        const int attendu = 4 * int(std::ceil(16.0 * (2 * n / 16 + 1) / 3.0));
        EXPECT_EQ(chiffre.size(), attendu) << texte.toStdString();
        EXPECT_EQ(CryptageAES::Decrypter(QStringLiteral("phrase"), chiffre), texte);
    }
}

TEST(CryptageAESTest, CasLimites)
{
    EXPECT_EQ(CryptageAES::Encrypter(QStringLiteral("phrase"), QString()), QString());
    EXPECT_EQ(CryptageAES::Decrypter(QStringLiteral("phrase"), QString()), QString());
    std::unique_ptr<TContexteCrypto> ctx;
    std::unique_ptr<TCleAES> cle;
    CryptageAES::CreerCle(QStringLiteral("phrase"), ctx, cle);
    // With a key handle an empty text is one block of padding.
    EXPECT_EQ(CryptageAES::Encrypter(*cle, QString()).size(), 24);
    EXPECT_EQ(CryptageAES::Decrypter(*cle, CryptageAES::Encrypter(*cle, QString())), QString());
    EXPECT_THROW(CryptageAES::Decrypter(QStringLiteral("phrase"), QStringLiteral("pas du base64!")), EKWEException);
}

TEST(CryptageAESTest, MauvaiseCleRefusee)
{
    // Padding alone lets about one wrong key in 256 through: over several texts, most must fail
    // and none may give the text back.
    int refus = 0;
    for (int i = 0; i < 8; ++i) {
        const QString texte = QStringLiteral("valeur %1").arg(i);
        const QString chiffre = CryptageAES::Encrypter(QStringLiteral("bonne"), texte);
        try {
            EXPECT_NE(CryptageAES::Decrypter(QStringLiteral("mauvaise"), chiffre), texte);
        } catch (const EKWEException& e) {
            ++refus;
            // The message reads in French as written, never as UTF-8 decoded byte by byte.
            EXPECT_TRUE(e.Details().startsWith(QStringLiteral("Clé incorrecte ou données altérées")))
                << e.Details().toStdString();
        }
    }
    EXPECT_GE(refus, 6);
}

TEST(CryptageAESTest, VarianteUrl)
{
    std::unique_ptr<TContexteCrypto> ctx;
    std::unique_ptr<TCleAES> cle;
    CryptageAES::CreerCle(QStringLiteral("phrase"), ctx, cle);
    bool substitutionVue = false;
    for (int i = 0; i < 6; ++i) {
        const QString texte = QStringLiteral("url-%1-ÿÿ>>>").arg(i);
        const QByteArray base64 = OpensslEnc(CleAttendue(QStringLiteral("phrase")), Utf16(texte)).toBase64();
        substitutionVue = substitutionVue || base64.contains('+') || base64.contains('/');
        QString attendu = QString::fromLatin1(base64);
        attendu.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
        EXPECT_EQ(CryptageAES::EncrypterAES128Url(*cle, texte), attendu);
    }
    EXPECT_TRUE(substitutionVue);
}

TEST(CryptageAESTest, SchemaECBAllerRetour)
{
    const QString chiffre = CryptageAES::EncrypterAES(QStringLiteral("une clé"), QStringLiteral("Données à protéger"));
    // 4 length bytes + two blocks (21 UTF-8 bytes), two hexadecimal digits per byte.
    EXPECT_EQ(chiffre.size(), 2 * (4 + 32));
    EXPECT_EQ(CryptageAES::DecrypterAES(QStringLiteral("une clé"), chiffre), QStringLiteral("Données à protéger"));
    EXPECT_THROW(CryptageAES::DecrypterAES(QStringLiteral("une clé"), QStringLiteral("ZZ")), EKWEException);
}

} // namespace
