// MD5 digest through OpenSSL's EVP interface (see U_KWEHachage.h).
#include "core/U_KWEHachage.h"

#include "core/U_KWEException.h"

#include <QByteArray>
#include <openssl/evp.h>

// Hashes the text's UTF-8 bytes in a single EVP_Digest call, keeping no state between calls; a
// failure raises EKWEException rather than returning an empty text.
QString KWEHachage::MD5(const QString& chaine)
{
    const QByteArray octets = chaine.toUtf8();
    unsigned char resume[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    if (EVP_Digest(octets.constData(), static_cast<size_t>(octets.size()), resume, &taille,
                   EVP_md5(), nullptr)
        != 1)
        throw EKWEException(QStringLiteral("KWEHachage.MD5()"),
                            QStringLiteral("Calcul de l'empreinte MD5 impossible"));
    // Only the first taille bytes of resume are filled (16 for MD5, hence 32 digits); the rest is
    // uninitialised.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(resume), static_cast<int>(taille)).toHex());
}
