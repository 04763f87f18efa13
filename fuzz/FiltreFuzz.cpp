// Filter texts of the datasets: any text set as the filter of a small table holding every kind
// of column, then the table walked; the first byte chooses the filter options.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"

namespace {

// Appends and posts one row. A negative age, salary or flag, or a zero date, leaves its field
// unassigned, while 0 counts as a real age or salary, as in S002.
void Ajouter(TKWEMemTable& t, const char* code, const char* nom, int age, int64_t salaire, TDateTime entree, int actif)
{
    t.Append();
    t.FieldByName("CODE")->SetAsString(QString::fromUtf8(code));
    t.FieldByName("NOM")->SetAsString(QString::fromUtf8(nom));
    if (age >= 0)
        t.FieldByName("AGE")->SetAsInteger(age);
    if (salaire >= 0)
        t.FieldByName("SALAIRE")->SetAsCurrency(Currency::FromRaw(salaire));
    if (entree != 0)
        t.FieldByName("ENTREE")->SetAsDateTime(entree);
    if (actif >= 0)
        t.FieldByName("ACTIF")->SetAsBoolean(actif == 1);
    // Assigned even when the age is left out: age 40 gives 20, and age -1 gives -0.5.
    t.FieldByName("TAUX")->SetAsFloat(age * 0.5);
    t.Post();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TKWEMemTable t;
    t.FieldDefs().Add("CODE", ftString, 6, true);
    t.FieldDefs().Add("NOM", ftString, 30);
    t.FieldDefs().Add("AGE", ftInteger);
    t.FieldDefs().Add("SALAIRE", ftCurrency);
    t.FieldDefs().Add("ENTREE", ftDateTime);
    t.FieldDefs().Add("ACTIF", ftBoolean);
    t.FieldDefs().Add("TAUX", ftFloat);
    t.FieldDefs().Add("NOTE", ftMemo);
    t.Open();
    Ajouter(t, "S001", "Dupont", 40, 25005000, EncodeDate(2010, 2, 1), 1);
    Ajouter(t, "S002", "d'Arc", 0, 0, EncodeDate(1900, 1, 1), 0);
    // The sparse row: an empty name and four unassigned columns, so filters also meet fields
    // without a value.
    Ajouter(t, "S003", "", -1, -1, 0, -1);
    // A filter text may be refused at any of these steps; an Exception is an accepted outcome and
    // the run still returns 0.
    try {
        // Only the two low bits count, giving four option sets; 0x07 acts like 0x03.
        t.SetFilterOptions(TFilterOptions(data[0] & 3));
        t.SetFilter(kwefuzz::Texte(data + 1, size - 1));
        t.SetFiltered(true);
        for (t.First(); !t.Eof(); t.Next()) {
        }
    } catch (const Exception&) {
    }
    return 0;
}
