// Texts of the rows of an in-memory table, decoded side by side into shared blocks instead of each
// into an allocation of its own: a completion or a load keeps thousands of short texts of one
// column, which then cost no allocation and no free each. Each text is a plain QString sharing its
// block (one reference to the block per text): a copy shares it as any QString copy does, a change
// detaches it as usual, and the block is freed with the last text that points into it.
#pragma once
#include <QArrayData>
#include <QString>

namespace kwememtable {

class TBlocTextes {
public:
    TBlocTextes() = default;
    // The block being carved is given up; the texts made keep it as long as they live.
    ~TBlocTextes() { Lacher(); }
    TBlocTextes(const TBlocTextes&) = delete;
    TBlocTextes& operator=(const TBlocTextes&) = delete;
    TBlocTextes(TBlocTextes&& Autre) noexcept;
    TBlocTextes& operator=(TBlocTextes&& Autre) noexcept;

    // The text of the UTF-8 octets, exactly as QString::fromUtf8 gives it, cut to Taille
    // characters when Taille > 0 (as QString::truncate cuts). A text that is not short, or not
    // well-formed UTF-8 (or that starts with a byte-order mark, or holds a noncharacter), is made
    // by QString::fromUtf8 in an allocation of its own.
    QString Decoder(const char* Utf8, qsizetype Octets, qsizetype Taille = 0);

    // Characters of the blocks: the first holds KPremierBloc of them, each next one twice as many
    // up to KBlocMax, so that a few texts made alone (a row read by itself) hold a small block.
    static constexpr qsizetype KPremierBloc = 64;
    static constexpr qsizetype KBlocMax = 4096;
    // Octets above which a text has an allocation of its own.
    static constexpr qsizetype KTexteCourtMax = 256;

private:
    using TDonnees = QTypedArrayData<char16_t>;
    void Lacher();
    TDonnees* FBloc = nullptr;
    char16_t* FLibre = nullptr;   // the first character not given out
    qsizetype FReste = 0;         // characters left after FLibre
    qsizetype FTailleSuivante = KPremierBloc;
};

// The UTF-16 of well-formed UTF-8 written at Sortie (room for Octets characters): the end of what
// was written, or null when the octets are not well-formed UTF-8, start with a byte-order mark or
// hold a noncharacter (nothing to rely on then in Sortie).
char16_t* DecoderUtf8Strict(const char* Utf8, qsizetype Octets, char16_t* Sortie);

}   // namespace kwememtable
