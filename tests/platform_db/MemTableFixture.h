// A small table of employees shared by the dataset tests: eight columns of the usual kinds and
// five rows, one of them with nulls.
#pragma once
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/TestSupport.h"
#include <memory>

namespace dbtest {

struct Salarie {
    const char* Code;
    const char* Nom;
    const char* Prenom;
    int Age;          // -1: null
    int64_t Salaire;  // raw 1/10000; -1: null
    TDateTime Entree; // 0: null
    int Actif;        // -1: null
};

inline const Salarie KSalaries[] = {
    {"S001", "Dupont", "Jean", 40, 25005000, EncodeDate(2010, 2, 1), 1},
    {"S002", "Durand", "Marie", 35, 31000000, EncodeDate(2015, 6, 15), 1},
    {"S003", "dupuis", "Paul", 28, 19002500, EncodeDate(2020, 9, 1), 0},
    {"S004", "Martin", "Élodie", 52, 42000000, EncodeDate(2001, 1, 3), 1},
    {"S005", "Bernard", "Luc", -1, -1, 0, -1},
};

// Defines the columns (closed table).
inline void DefinirSalaries(TKWEMemTable& t)
{
    t.FieldDefs().Add("SAL_CODE", ftString, 6, true);
    t.FieldDefs().Add("SAL_NOM", ftString, 30);
    t.FieldDefs().Add("SAL_PRE", ftString, 30);
    t.FieldDefs().Add("AGE", ftInteger);
    t.FieldDefs().Add("SALAIRE", ftCurrency);
    t.FieldDefs().Add("DATE_ENT", ftDate);
    t.FieldDefs().Add("ACTIF", ftBoolean);
    t.FieldDefs().Add("NOTE", ftMemo);
}

inline void AjouterSalarie(TKWEMemTable& t, const Salarie& s)
{
    t.Append();
    t.FieldByName("SAL_CODE")->SetAsString(QString::fromUtf8(s.Code));
    t.FieldByName("SAL_NOM")->SetAsString(QString::fromUtf8(s.Nom));
    t.FieldByName("SAL_PRE")->SetAsString(QString::fromUtf8(s.Prenom));
    if (s.Age >= 0)
        t.FieldByName("AGE")->SetAsInteger(s.Age);
    if (s.Salaire >= 0)
        t.FieldByName("SALAIRE")->SetAsCurrency(Currency::FromRaw(s.Salaire));
    if (s.Entree != 0)
        t.FieldByName("DATE_ENT")->SetAsDateTime(s.Entree);
    if (s.Actif >= 0)
        t.FieldByName("ACTIF")->SetAsBoolean(s.Actif == 1);
    t.Post();
}

// An open table holding the five employees in file order.
inline std::unique_ptr<TKWEMemTable> CreerSalaries()
{
    auto t = std::make_unique<TKWEMemTable>();
    t->SetName("Salaries");
    DefinirSalaries(*t);
    t->Open();
    for (const Salarie& s : KSalaries)
        AjouterSalarie(*t, s);
    t->First();
    return t;
}

// Codes of the visible records in the current order, joined by ",".
inline QString Codes(TKWEMemTable& t)
{
    QStringList out;
    for (int r = 1; r <= t.RecordCount(); ++r)
        t.ReadRecordAt(r, [&] { out << t.FieldByName("SAL_CODE")->AsString(); });
    return out.join(QLatin1Char(','));
}

}   // namespace dbtest
