// What every fuzz target shares: a private temporary folder (the user's temporary folder of the
// run, where logs and control files would go) and the input cut into texts.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kwefuzz {

// Points $TMPDIR at a new private folder and selects Qt's offscreen platform; call once, from
// LLVMFuzzerInitialize. Returns the folder.
QString Preparer();

// The input as bytes, and as UTF-8 text.
inline QByteArray Octets(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString Texte(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes bytes to a file of the private folder and returns its path.
QString EcrireFichier(const QString& nom, const QByteArray& octets);

}   // namespace kwefuzz
