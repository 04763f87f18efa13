// Fingerprint of a text: MD5 digest of its UTF-8 bytes, as 32 lower-case hexadecimal digits.
#pragma once
#include <QString>

class KWEHachage {
public:
    KWEHachage() = delete;
    static QString MD5(const QString& chaine);
};
