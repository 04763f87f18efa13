// The review tool's work programme (ORI): its 64 works, each with its code, the function code
// that opens it and the review cycles it covers. The default table is the programme as delivered;
// the accounting data module keeps a working copy whose cycles follow the firm's own cycles.
#pragma once
#include <QString>
#include <array>

// The code of a work of the programme, 1 to 64.
using TCodeORI = int;

struct TEnregORI {
    TCodeORI Code = 0;
    // The function of the work in FONCTION of the common base.
    QString FoncCode;
    // The codes of the review cycles the work covers, one character each.
    QString Cycles;
    // True for a row whose function code was written by us, the delivered programme being known
    // only by its function codes "CXLS", "RCRQ", "RABO", "ISAI", "RFAR" and "RSUB" (the default
    // cycle lists are ours on every row).
    bool Reconstituee = false;
    // The entry references the work generates ("*" at the end: any reference beginning so);
    // empty on the delivered rows.
    QString RefEcr;
};

inline constexpr int KNbTravauxORI = 64;
using TTableORI = std::array<TEnregORI, KNbTravauxORI>;

// The delivered programme, in code order (rows of U_ProgrammeRevision_Donnees.cpp).
const TTableORI& TableORIParDefaut();

// The work whose entries carry the reference: the first row whose pattern (RefEcr, without its
// last character when it holds "*") equals it, else the first whose pattern occurs in it; rows
// without a pattern never match. nullptr when none.
const TEnregORI* TrouverTravailORIParReference(const TTableORI& Table, const QString& Reference);
