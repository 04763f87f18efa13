// The rules both entry builders follow when a stored entry is copied back to the online copy of a
// published dossier after the firm refused its deletion there: the four refusals, the movement of
// a copied line on the online balance, and the client's task recording the refusal.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <functional>

class TCopieBrivola {
public:
    // Raises EGestion "Copie d'écriture impossible. <reason>" for the first refusal met: dossier
    // not published, entry not loaded (EcrCode < 1), entry already online (a row of the copy
    // mirrors EcrCode, or DejaEnLigne, asked only then), journal absent from the copy.
    static void Controler(int EcrCode, const QString& JnlCode, const std::function<bool()>& DejaEnLigne);
    // With the data module's ParBrivola: the line's movement on the copy's balance.
    static void MajBalanceEnLigne(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateLigne);
    // The task "Annulation de suppression." in the dossier, then on the copy under the code the
    // dossier's insert gave; its note asks to check the lettering when a lettered line was met.
    // The task's code.
    static int CreerTache(int EcrCode, bool Lettrage);
};
