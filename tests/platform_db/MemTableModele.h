// The plain list of rows that the memory table's cases compare a table against: finding a row in
// it, showing a value, checking every stored value of the table by field and by pointer, and
// reloading a table through a stream.
#pragma once

#include "platform/db/KWEMemTable.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dbtest {

using TLignesModele = std::vector<std::vector<TFieldValue>>;

// Moves to the record whose ID is `id`.
inline void AllerALigne(TKWEMemTable& t, int id)
{
    ASSERT_TRUE(t.Locate(QStringLiteral("ID"), Variant(id), 0)) << id;
}

// The place in the model of the row whose first column is `id`.
inline size_t RangDansModele(const TLignesModele& m, int id)
{
    for (size_t r = 0; r < m.size(); ++r)
        if (m[r][0] == TFieldValue(int64_t(id)))
            return r;
    ADD_FAILURE() << "ligne " << id << " absente du modèle";
    return 0;
}

inline std::string TexteValeurModele(const TFieldValue& v)
{
    switch (v.index()) {
    case 0: return "<null>";
    case 1: return "entier " + std::to_string(std::get<int64_t>(v));
    case 2: return "réel " + std::to_string(std::get<double>(v));
    case 3: return "texte " + std::get<QString>(v).toStdString();
    default: return "octets " + std::get<QByteArray>(v).toHex().toStdString();
    }
}

// Every stored value of `t` against `attendu`: by field first (the rows as stored, as a form or
// a report reads them), then by pointer (as loaders and copies read a whole record, which widens
// the rows).
template <size_t N>
void VerifierContreModele(TKWEMemTable& t, const TLignesModele& attendu, const char* const (&colonnes)[N])
{
    ASSERT_EQ(t.RecordCount(), int(attendu.size()));
    for (int r = 1; r <= t.RecordCount(); ++r)
        t.ReadRecordAt(r, [&] {
            for (size_t c = 0; c < N; ++c)
                EXPECT_EQ(TexteValeurModele(t.FieldByName(QString::fromLatin1(colonnes[c]))->GetData()),
                          TexteValeurModele(attendu[size_t(r - 1)][c]))
                    << "ligne " << r << ", " << colonnes[c];
        });
    for (int r = 1; r <= t.RecordCount(); ++r) {
        const TFieldValue* valeurs = t.RecordValuesAt(r);
        ASSERT_NE(valeurs, nullptr);
        for (size_t c = 0; c < N; ++c)
            EXPECT_EQ(TexteValeurModele(valeurs[c]), TexteValeurModele(attendu[size_t(r - 1)][c]))
                << "ligne " << r << ", " << colonnes[c] << " (pointeur)";
    }
}

// A new table holding what `source` writes to a stream in `format`.
inline std::unique_ptr<TKWEMemTable> RechargerParFlux(TKWEMemTable& source, TKWEMemTableStreamFormat format)
{
    QBuffer tampon;
    tampon.open(QIODevice::ReadWrite);
    source.SaveToStream(tampon, format);
    tampon.seek(0);
    auto copie = std::make_unique<TKWEMemTable>();
    copie->LoadFromStream(tampon, format);
    return copie;
}

}   // namespace dbtest
