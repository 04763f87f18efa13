// Structure description files ("DB_<name>.STRUCT"): the bytes are read as the loader reads a
// file (Windows-1252, or UTF-8 after a byte-order mark), parsed into the structure and index
// tables (a value too wide for its field is refused), then every type word is mapped and every
// row read back.
#include "data/noyau/U_KWEDataBase.h"
#include "platform/rtl/StringList.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lignes = TKWEDataBase::DecoderFichierStruct(octets);
    TKWEMemTable structure, index;
    TKWEDataBase::InitialiserTableStruct(structure);
    TKWEDataBase::InitialiserTableIndex(index);
    structure.Open();
    index.Open();
    TStringList tables;
    try {
        (void)TKWEDataBase::ChargerFichierStruct(lignes, structure, index, tables, QStringLiteral("DB_FUZZ.STRUCT"));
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
