// The reader of the first two lines of a detail file that the review and tax-return steps look at:
// its text read as its byte-order mark says (UTF-8, UTF-16 little or big endian), else as
// Windows-1252; lines ended by CR LF, LF or CR.
#pragma once
#include <QByteArray>
#include <optional>

// The number of ';' on the second line of the file's bytes; none when the file has one line only.
std::optional<int> SeparateursSecondeLigneDetail(const QByteArray& Contenu);
