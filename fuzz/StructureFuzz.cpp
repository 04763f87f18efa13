// Structure description files ("DB_<name>.STRUCT"): the bytes are read as the loader reads a
// file (UTF-8, else Latin-1), parsed into the structure and index tables, then every type word
// is mapped and every row read back.
#include "data/noyau/U_KWEDataBase.h"
#include "platform/rtl/StringList.h"
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texte = utf8.decode(octets);
    if (utf8.hasError())
        texte = QStringDecoder(QStringDecoder::Latin1).decode(octets);
    const QStringList lignes = texte.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    TKWEMemTable structure, index;
    TKWEDataBase::InitialiserTableStruct(structure);
    TKWEDataBase::InitialiserTableIndex(index);
    structure.Open();
    index.Open();
    TStringList tables;
    try {
        (void)TKWEDataBase::ChargerFichierStruct(lignes, structure, index, tables);
    } catch (const Exception&) {
        return 0;
    }
    for (int r = 1; r <= structure.RecordCount(); ++r) {
        const TFieldValue* ligne = structure.RecordValuesAt(r);
        if (const QString* type = std::get_if<QString>(&ligne[2])) {
            try {
                (void)TKWEDataBase::ObtenirTypeChamp(*type);
            } catch (const Exception&) {
            }
        }
    }
    for (int r = 1; r <= index.RecordCount(); ++r)
        (void)index.RecordValuesAt(r);
    return 0;
}
