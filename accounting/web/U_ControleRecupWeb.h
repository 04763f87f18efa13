// The comparison behind the web/local balance control: per account, the debit and credit totals
// and the balance of the entry lines of the dossier (limited by its publication mode) and of its
// online copy (limited to the entries taken back when a last entry code is given), their
// differences, the nine totals and the verdict.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <map>

// The highest web entry code already taken into the dossier; 0 when none.
int DerniereEcritureWeb();

// The check after an integration: true without checking when the dossier uses neither the web
// entry product nor the acquisition product; otherwise the control window's verdict (the window
// created once through the form registry, shown when sides differ or ForcerAffichage).
bool ControlerRecupWeb(int DerEcrBrivola, bool ForcerAffichage);

// The local condition of a publication mode and its date: entry date up to the date (modes 1, 2
// and 4), validated up to the date (mode 3), none otherwise.
QString ConditionModePublication(int Mode, TDateTime Date);
// The mode line shown under the advice.
QString LibelleModePublication(int Mode, TDateTime Date);

struct TCompteControle {
    QString CptLib;
    Currency SommeDebit, SommeCredit, Solde;
    Currency SommeDebitI, SommeCreditI, SoldeI;
    Currency EcartDebit, EcartCredit, EcartSolde;
};

struct TControleSoldesWeb {
    std::map<QString, TCompteControle> Comptes;   // by account code
    Currency TotalDebit, TotalCredit, TotalSolde;
    Currency TotalDebitI, TotalCreditI, TotalSoldeI;
    Currency EcartDebit, EcartCredit, EcartSolde;
    // No account differs on either side, and the online copy answered with at least one row.
    bool ControlOK = false;
};

// Compares both sides. DerEcritureBrivola 0 or less: the online side with the local condition;
// otherwise the online entries taken back up to that code. Query errors raise.
TControleSoldesWeb ControlerSoldesWeb(int DerEcritureBrivola, int ModePublication, TDateTime DatePublication);
