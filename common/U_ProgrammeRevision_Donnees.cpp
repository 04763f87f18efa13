// The review tool's work programme as delivered. Only six function codes of the delivered
// programme are known ("CXLS", "RCRQ", "RABO", "ISAI", "RFAR" and "RSUB"): every other function
// code ("RTnn", nn the work's code) was written by us and its row carries Reconstituee true; the
// default cycle lists of all 64 rows (one cycle of the standard set each) were written by us too.
// Replace a row here when the delivered value is known.
#include "common/U_ProgrammeRevision.h"

// Builds a fixed table of 64 programme rows and looks a row up by an entry reference. The table is
// a constant created on the first call and shared by reference with later callers, so its rows
// keep their addresses until the program ends. The lookup works on whatever table its caller
// passes, trying an equal reference through the whole table before it accepts a partial one. It
// hands back a pointer into that table and copies no row. The default rows have empty references,
// so a search in them finds nothing until references are filled in.
const TTableORI& TableORIParDefaut()
{
    // Code, function code, default cycles, row written by us, entry references (none known).
    static const TTableORI table = {{
    {1, QStringLiteral("CXLS"), QStringLiteral("1"), false, QString()},
    {2, QStringLiteral("RCRQ"), QStringLiteral("2"), false, QString()},
    {3, QStringLiteral("RABO"), QStringLiteral("3"), false, QString()},
    {4, QStringLiteral("ISAI"), QStringLiteral("A"), false, QString()},
    {5, QStringLiteral("RFAR"), QStringLiteral("B"), false, QString()},
    {6, QStringLiteral("RT06"), QStringLiteral("C"), true, QString()},
    {7, QStringLiteral("RT07"), QStringLiteral("D"), true, QString()},
    {8, QStringLiteral("RT08"), QStringLiteral("E"), true, QString()},
    {9, QStringLiteral("RT09"), QStringLiteral("F"), true, QString()},
    {10, QStringLiteral("RT10"), QStringLiteral("G"), true, QString()},
    {11, QStringLiteral("RT11"), QStringLiteral("H"), true, QString()},
    {12, QStringLiteral("RT12"), QStringLiteral("I"), true, QString()},
    {13, QStringLiteral("RT13"), QStringLiteral("J"), true, QString()},
    {14, QStringLiteral("RT14"), QStringLiteral("K"), true, QString()},
    {15, QStringLiteral("RT15"), QStringLiteral("L"), true, QString()},
    {16, QStringLiteral("RT16"), QStringLiteral("M"), true, QString()},
    {17, QStringLiteral("RT17"), QStringLiteral("N"), true, QString()},
    {18, QStringLiteral("RT18"), QStringLiteral("1"), true, QString()},
    {19, QStringLiteral("RT19"), QStringLiteral("2"), true, QString()},
    {20, QStringLiteral("RT20"), QStringLiteral("3"), true, QString()},
    {21, QStringLiteral("RT21"), QStringLiteral("A"), true, QString()},
    {22, QStringLiteral("RT22"), QStringLiteral("B"), true, QString()},
    {23, QStringLiteral("RT23"), QStringLiteral("C"), true, QString()},
    {24, QStringLiteral("RT24"), QStringLiteral("D"), true, QString()},
    {25, QStringLiteral("RT25"), QStringLiteral("E"), true, QString()},
    {26, QStringLiteral("RT26"), QStringLiteral("F"), true, QString()},
    {27, QStringLiteral("RT27"), QStringLiteral("G"), true, QString()},
    {28, QStringLiteral("RT28"), QStringLiteral("H"), true, QString()},
    {29, QStringLiteral("RT29"), QStringLiteral("I"), true, QString()},
    {30, QStringLiteral("RT30"), QStringLiteral("J"), true, QString()},
    {31, QStringLiteral("RT31"), QStringLiteral("K"), true, QString()},
    {32, QStringLiteral("RT32"), QStringLiteral("L"), true, QString()},
    {33, QStringLiteral("RT33"), QStringLiteral("M"), true, QString()},
    {34, QStringLiteral("RT34"), QStringLiteral("N"), true, QString()},
    {35, QStringLiteral("RT35"), QStringLiteral("1"), true, QString()},
    {36, QStringLiteral("RT36"), QStringLiteral("2"), true, QString()},
    {37, QStringLiteral("RT37"), QStringLiteral("3"), true, QString()},
    {38, QStringLiteral("RT38"), QStringLiteral("A"), true, QString()},
    {39, QStringLiteral("RT39"), QStringLiteral("B"), true, QString()},
    {40, QStringLiteral("RT40"), QStringLiteral("C"), true, QString()},
    {41, QStringLiteral("RT41"), QStringLiteral("D"), true, QString()},
    {42, QStringLiteral("RT42"), QStringLiteral("E"), true, QString()},
    {43, QStringLiteral("RT43"), QStringLiteral("F"), true, QString()},
    {44, QStringLiteral("RT44"), QStringLiteral("G"), true, QString()},
    {45, QStringLiteral("RT45"), QStringLiteral("H"), true, QString()},
    {46, QStringLiteral("RT46"), QStringLiteral("I"), true, QString()},
    {47, QStringLiteral("RT47"), QStringLiteral("J"), true, QString()},
    {48, QStringLiteral("RT48"), QStringLiteral("K"), true, QString()},
    {49, QStringLiteral("RT49"), QStringLiteral("L"), true, QString()},
    {50, QStringLiteral("RT50"), QStringLiteral("M"), true, QString()},
    {51, QStringLiteral("RT51"), QStringLiteral("N"), true, QString()},
    {52, QStringLiteral("RT52"), QStringLiteral("1"), true, QString()},
    {53, QStringLiteral("RT53"), QStringLiteral("2"), true, QString()},
    {54, QStringLiteral("RT54"), QStringLiteral("3"), true, QString()},
    {55, QStringLiteral("RT55"), QStringLiteral("A"), true, QString()},
    {56, QStringLiteral("RT56"), QStringLiteral("B"), true, QString()},
    {57, QStringLiteral("RT57"), QStringLiteral("C"), true, QString()},
    {58, QStringLiteral("RT58"), QStringLiteral("D"), true, QString()},
    {59, QStringLiteral("RT59"), QStringLiteral("E"), true, QString()},
    {60, QStringLiteral("RT60"), QStringLiteral("F"), true, QString()},
    {61, QStringLiteral("RT61"), QStringLiteral("G"), true, QString()},
    {62, QStringLiteral("RT62"), QStringLiteral("H"), true, QString()},
    {63, QStringLiteral("RT63"), QStringLiteral("I"), true, QString()},
    {64, QStringLiteral("RSUB"), QStringLiteral("J"), false, QString()},
    }};
    // Rows stand in code order, code n at position n - 1. The default cycles run through 17 values
    // (1 to 3, then A to N) and start again at codes 18, 35 and 52; code 64 is 12 steps past 52,
    // which gives J. A replaced row has to keep its code and its place for this to stay true.
    return table;
}

// The result points into Table, so it is valid only as long as that table lives and must not be
// kept from a temporary one. Comparisons are case-sensitive. An empty Reference matches no row,
// because rows with an empty pattern are skipped in both passes.
const TEnregORI* TrouverTravailORIParReference(const TTableORI& Table, const QString& Reference)
{
    // A star marks the end of a pattern: "AB*" gives "AB". The last character is what gets
    // dropped, wherever the star stands, so the star must come last. A lone "*" becomes empty and
    // its row is then ignored.
    auto motif = [](const TEnregORI& e) {
        return e.RefEcr.contains(QLatin1Char('*')) ? e.RefEcr.left(e.RefEcr.size() - 1) : e.RefEcr;
    };
    // Equality is tried on all rows first, so that a short pattern placed early cannot hide an
    // exact one: with "AB" before "ABC", the reference "ABC" returns the second row.
    for (const TEnregORI& e : Table) {
        const QString m = motif(e);
        if (!m.isEmpty() && m == Reference)
            return &e;
    }
    // The pattern may stand anywhere in Reference, with or without a star in the row. The first
    // match in table order wins, not the longest: with "AB" before "ABC", "XABC1" returns the "AB"
    // row. The empty test is essential here, since every string contains the empty one and the
    // first blank row would match.
    for (const TEnregORI& e : Table) {
        const QString m = motif(e);
        if (!m.isEmpty() && Reference.contains(m))
            return &e;
    }
    // Null is the ordinary answer for an unknown reference, so callers test it before reading the
    // row.
    return nullptr;
}
