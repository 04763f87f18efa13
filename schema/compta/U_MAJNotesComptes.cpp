/*
 * Turns notes and calculations stored as columns, first those of COMPTE and then those of
 * ARCHIVAGE_NOTES, into rows of NOTES_COMPTE and NOTES_CAL_COMPTE. The source tables are first
 * read whole into a list of TLigneNote, whose shape tells which INSERT a row needs and which of
 * its fields count. TEcritureNotes then binds a row to the prepared request of that shape. The
 * step runs these requests in one block on the dossier base, while InstructionsNotesComptes gives
 * the same statements as text and executes none.
 */
#include "schema/compta/U_MAJNotesComptes.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_LectureMAJCompta.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <memory>
#include <vector>

namespace {

// A memo without its trailing NUL.
QString MemoNotes(const QString& Texte)
{
    // One NUL at most is removed, and an empty text passes through unchanged: "abc" followed by
    // one NUL gives "abc", followed by two it keeps one.
    QString t = Texte;
    if (t.endsWith(QChar(0)))
        t.chop(1);
    return t;
}

// The count of a statement, opened up to three times a second apart; EGestion when it never opens
// (counting 0 would run the migration again over notes already there).
int CompterNotes(TKWEDataBase& Base, const QString& Requete)
{
    // The loop has no end test: it is left by the return or by the exception of the third failure.
    // The read of the field sits inside the try as well, so a failure there also costs an attempt.
    for (int essai = 1;; ++essai) {
        try {
            auto q = RequeteMAJCompta(Base, Requete);
            return q->Eof() ? 0 : q->FieldByName(QStringLiteral("NB"))->AsInteger();
        } catch (const std::exception& e) {
            // The pause below follows the first and second failures; the third leaves at once with
            // the last error's text.
            if (essai == 3)
                throw EGestion(QStringLiteral("Comptage impossible des notes des comptes : %1").arg(QString::fromUtf8(e.what())));
            AttendreSondeMAJCompta(1000);
        }
    }
}

// The shapes of the rows the migration writes, each with its statement.
enum class TFormeNote { Note, NoteTypee, Calcul, CalculArchive, NoteArchive };

// One row to write; the fields its shape does not write are left as they are.
struct TLigneNote {
    // Chosen before the row is bound: it selects the statement and so decides how Nombre is read
    // and whether the flags, formula, column and date are used.
    TFormeNote Forme = TFormeNote::Note;
    QString Code;
    bool Per = false, Sus = false, Reg = false;
    // As an exercise it is 0 for the current year, 10 for the next and 1 to 9 for the archived
    // years; as a type it is 1, 2 or 3, according to the source column.
    int Nombre = 0;   // NC_EXE / NCC_EXE, or NC_TYP of a typed note
    QString Texte, Formule, Col;
    TDateTime Date;
};

// The date part of a date field, as a calendar date (the null date reads 30/12/1899).
TDateTime DateNotes(TKWEQuery& q, const QString& Champ)
{
    // Decoding and encoding again drops the time of day: a value of 45000.75 comes back as 45000.
    int a = 0, m = 0, j = 0;
    DecodeDate(q.FieldByName(Champ)->AsDateTime(), a, m, j);
    return EncodeDate(a, m, j);
}

// Every row of the migration, in order (reads only).
std::vector<TLigneNote> LignesNotesComptes(TKWEDataBase& Base)
{
    // Rows are appended account by account, then archive line by archive line, and both callers
    // keep this order.
    std::vector<TLigneNote> r;
    // The filter spares the accounts with nothing to move. A column holding just spaces may still
    // pass it, hence the trimmed tests made on the values below.
    for (auto q = RequeteMAJCompta(
             Base, QStringLiteral("SELECT CPT_CODE, CPT_NOTA, CPT_NOTA_NP1, CPT_CALCUL, CPT_CALCUL_NP1, CPT_POSTE_NOTE, CPT_COL_NOTA, CPT_COL_NOTA_NP1, "
                                  "CPT_DATE_NOTA, CPT_DATE_NOTA_NP1, CPT_PT_SUSPENS, CPT_PT_REGLE, CPT_PT_SUSPENS_NP1, CPT_PT_REGLE_NP1, CPT_PERM, "
                                  "CPT_PERM_NP1, CPT_NOTE_CLIENT_FINAL, CPT_NOTE_TIERS FROM COMPTE WHERE (CPT_NOTA <> \"\" AND CPT_NOTA IS NOT NULL) OR "
                                  "(CPT_NOTA_NP1 <> \"\" AND CPT_NOTA_NP1 IS NOT NULL) OR (CPT_CALCUL <> \"\"  AND CPT_CALCUL IS NOT NULL) OR "
                                  "(CPT_CALCUL_NP1 <> \"\"  AND CPT_CALCUL_NP1 IS NOT NULL) OR (CPT_NOTE_TIERS <> \"\"  AND CPT_NOTE_TIERS IS NOT NULL) OR "
                                  "(CPT_POSTE_NOTE <> \"\" AND CPT_POSTE_NOTE IS NOT NULL) OR (CPT_NOTE_CLIENT_FINAL <> \"\"  AND CPT_NOTE_CLIENT_FINAL IS "
                                  "NOT NULL) "));
         !q->Eof(); q->Next()) {
        // These readers look at the record the query stands on, so they must be used before Next
        // moves it.
        const auto s = [&](const char* c) { return q->FieldByName(QLatin1String(c))->AsString(); };
        const auto b = [&](const char* c) { return q->FieldByName(QLatin1String(c))->AsBoolean(); };
        const QString code = s("CPT_CODE");
        // The current year (exercise 0) or the next one (10): its flags, column and date.
        const auto annee = [&](TFormeNote Forme, bool Suivante, const QString& Texte, const QString& Formule) {
            // A fresh row is built at each call, so nothing carries over from one year to the
            // other. With Suivante true, for example, the flags, column and date come from the
            // _NP1 fields and Nombre is 10.
            TLigneNote l;
            l.Forme = Forme;
            l.Code = code;
            l.Per = b(Suivante ? "CPT_PERM_NP1" : "CPT_PERM");
            l.Sus = b(Suivante ? "CPT_PT_SUSPENS_NP1" : "CPT_PT_SUSPENS");
            l.Reg = b(Suivante ? "CPT_PT_REGLE_NP1" : "CPT_PT_REGLE");
            l.Nombre = Suivante ? 10 : 0;
            l.Texte = Texte;
            l.Formule = Formule;
            l.Col = s(Suivante ? "CPT_COL_NOTA_NP1" : "CPT_COL_NOTA");
            l.Date = DateNotes(*q, QLatin1String(Suivante ? "CPT_DATE_NOTA_NP1" : "CPT_DATE_NOTA"));
            r.push_back(std::move(l));
        };
        // The flags, column and date stay at their defaults here; the statement of a typed note
        // names none of them, so they don't reach the base.
        const auto typee = [&](int Type, const QString& Texte) {
            TLigneNote l;
            l.Forme = TFormeNote::NoteTypee;
            l.Code = code;
            l.Nombre = Type;
            l.Texte = Texte;
            r.push_back(std::move(l));
        };
        // The outer test asks for real text in at least one of the two years. A current note of
        // one space is thus dropped when the next year is empty, but gives a row of its own when
        // the next year has text.
        const QString nota = s("CPT_NOTA"), notaNp1 = s("CPT_NOTA_NP1");
        if (!nota.trimmed().isEmpty() || !notaNp1.trimmed().isEmpty()) {
            if (!nota.isEmpty())
                annee(TFormeNote::Note, false, MemoNotes(nota), QString());
            if (!notaNp1.trimmed().isEmpty())
                annee(TFormeNote::Note, true, MemoNotes(notaNp1), QString());
        }
        // Trimming comes before the NUL is removed. Spaces that stand in front of a trailing NUL
        // are therefore not at the end when trimmed runs, and they stay in the note.
        if (!s("CPT_POSTE_NOTE").trimmed().isEmpty())
            typee(1, MemoNotes(s("CPT_POSTE_NOTE").trimmed()));
        if (!s("CPT_NOTE_CLIENT_FINAL").trimmed().isEmpty())
            typee(2, MemoNotes(s("CPT_NOTE_CLIENT_FINAL").trimmed()));
        // One calculation memo can give several rows, one for each text and formula pair it is
        // split into. A pair is dropped when both halves are blank; a formula without text, or a
        // text without formula, is kept.
        const QString calcul = s("CPT_CALCUL"), calculNp1 = s("CPT_CALCUL_NP1");
        if (!calcul.trimmed().isEmpty() || !calculNp1.trimmed().isEmpty()) {
            if (!calcul.isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(MemoNotes(calcul)))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty())
                        annee(TFormeNote::Calcul, false, texte.trimmed(), formule);
            if (!calculNp1.trimmed().isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(MemoNotes(calculNp1)))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty())
                        annee(TFormeNote::Calcul, true, texte, formule.trimmed());
        }
        if (!s("CPT_NOTE_TIERS").trimmed().isEmpty())
            typee(3, MemoNotes(s("CPT_NOTE_TIERS")));
    }
    // The list grows to 37 names: the account code, nine calculation and note pairs, then nine
    // column and date pairs. The loop below reads the fields back by these names, so both must use
    // the same patterns.
    QStringList colonnes{QStringLiteral("CPT_CODE")};
    for (int i = 1; i <= 9; ++i)
        colonnes << QStringLiteral("AN_C%1").arg(i) << QStringLiteral("AN_N%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        colonnes << QStringLiteral("AN_COL_NOTA_N%1").arg(i) << QStringLiteral("AN_DATE_NOTA_N%1").arg(i);
    for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT %1 FROM ARCHIVAGE_NOTES").arg(colonnes.join(QStringLiteral(", ")))); !q->Eof(); q->Next()) {
        // One row object serves the nine years of an archive line. push_back stores a copy, so
        // changing it afterwards leaves the rows already added untouched.
        TLigneNote l;
        l.Code = q->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        for (int i = 1; i <= 9; ++i) {
            const QString calcul = q->FieldByName(QStringLiteral("AN_C%1").arg(i))->AsString();
            const QString nota = q->FieldByName(QStringLiteral("AN_N%1").arg(i))->AsString();
            // The archive rank becomes the exercise number, 1 to 9, which keeps clear of the 0 and
            // 10 given to the years read from COMPTE.
            l.Nombre = i;
            l.Col = q->FieldByName(QStringLiteral("AN_COL_NOTA_N%1").arg(i))->AsString();
            l.Date = DateNotes(*q, QStringLiteral("AN_DATE_NOTA_N%1").arg(i));
            // Within an archived year the calculations are added before the note, and the shape is
            // reset at each turn because the note changes it.
            l.Forme = TFormeNote::CalculArchive;
            if (!calcul.trimmed().isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(calcul))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty()) {
                        l.Texte = texte.trimmed();
                        l.Formule = formule;
                        r.push_back(l);
                    }
            if (!nota.trimmed().isEmpty()) {
                l.Forme = TFormeNote::NoteArchive;
                l.Texte = MemoNotes(nota);
                // Clears what the last calculation of the same year left in the shared row.
                l.Formule.clear();
                r.push_back(l);
            }
        }
    }
    return r;
}

// The statement of each shape, its values named after their columns.
const char* TexteFormeNote(TFormeNote Forme)
{
    // The choice of columns is what sets the shapes apart: an archived note, unlike a current one,
    // has no NC_PER, NC_SUS or NC_REG. Every parameter named in a text must be given a value in
    // TEcritureNotes::Preparer.
    switch (Forme) {
    case TFormeNote::Note:
        return "INSERT INTO NOTES_COMPTE (CPT_CODE, NC_PER, NC_SUS, NC_REG, NC_EXE, NC_NOTE, NC_COL, NC_DATE) "
               "VALUES (:CPT_CODE, :NC_PER, :NC_SUS, :NC_REG, :NC_EXE, :NC_NOTE, :NC_COL, :NC_DATE)";
    case TFormeNote::NoteTypee: return "INSERT INTO NOTES_COMPTE (CPT_CODE, NC_TYP, NC_NOTE) VALUES (:CPT_CODE, :NC_TYP, :NC_NOTE)";
    case TFormeNote::Calcul:
        return "INSERT INTO NOTES_CAL_COMPTE (CPT_CODE, NCC_ORI, NCC_DATE_REV, NCC_PER, NCC_SUS, NCC_REG, NCC_EXE, NCC_TXT, NCC_FORMULE, NCC_COL, NCC_DATE, "
               "NCC_JS) VALUES (:CPT_CODE, :NCC_ORI, :NCC_DATE_REV, :NCC_PER, :NCC_SUS, :NCC_REG, :NCC_EXE, :NCC_TXT, :NCC_FORMULE, :NCC_COL, :NCC_DATE, :NCC_JS)";
    case TFormeNote::CalculArchive:
        return "INSERT INTO NOTES_CAL_COMPTE (CPT_CODE, NCC_EXE, NCC_DATE_REV, NCC_TXT, NCC_FORMULE, NCC_COL, NCC_DATE, NCC_JS) "
               "VALUES (:CPT_CODE, :NCC_EXE, :NCC_DATE_REV, :NCC_TXT, :NCC_FORMULE, :NCC_COL, :NCC_DATE, :NCC_JS)";
    // Leaves the switch for the final return, so the function has a result on every path.
    case TFormeNote::NoteArchive: break;
    }
    return "INSERT INTO NOTES_COMPTE (CPT_CODE, NC_EXE, NC_NOTE, NC_COL, NC_DATE) VALUES (:CPT_CODE, :NC_EXE, :NC_NOTE, :NC_COL, :NC_DATE)";
}

// The statements of the migration, one per shape, prepared by the engine once; each row sets
// the values its shape writes (the creation date of a calculation line 0, its origin empty, its
// flag false) and runs the statement of its shape.
class TEcritureNotes {
public:
    explicit TEcritureNotes(TKWEDataBase& Base)
    {
        // The position in the vector is the numeric value of the shape, on which Preparer relies
        // for its lookup. NoteArchive is the upper bound, so a shape declared after it would get
        // no request.
        for (int f = 0; f <= int(TFormeNote::NoteArchive); ++f)
            FRequetes.push_back(std::make_unique<TKWERequeteRepetee>(Base, QString::fromLatin1(TexteFormeNote(TFormeNote(f)))));
    }

    // The returned request is shared by the rows of a shape: the caller must execute it or take
    // its text before preparing another row of that shape, which overwrites the values.
    TKWERequeteRepetee& Preparer(const TLigneNote& l)
    {
        TKWERequeteRepetee& r = *FRequetes[size_t(l.Forme)];
        // An empty text is written as one, never as NULL.
        const auto texte = [&](const char* Nom, const QString& Valeur) {
            r.ParamByName(QLatin1String(Nom)).SetAsString(Valeur.isNull() ? QStringLiteral("") : Valeur);
        };
        const auto entier = [&](const char* Nom, int Valeur) { r.ParamByName(QLatin1String(Nom)).SetAsInteger(Valeur); };
        const auto booleen = [&](const char* Nom, bool Valeur) { r.ParamByName(QLatin1String(Nom)).SetAsBoolean(Valeur); };
        // The type is set after the value, so ftDate is what remains whichever type the setter
        // chose.
        const auto date = [&](const char* Nom, TDateTime Valeur) {
            TParam& p = r.ParamByName(QLatin1String(Nom));
            p.SetAsDate(Valeur);
            p.SetDataType(ftDate);
        };
        texte("CPT_CODE", l.Code);
        switch (l.Forme) {
        case TFormeNote::Note:
            booleen("NC_PER", l.Per);
            booleen("NC_SUS", l.Sus);
            booleen("NC_REG", l.Reg);
            entier("NC_EXE", l.Nombre);
            texte("NC_NOTE", l.Texte);
            texte("NC_COL", l.Col);
            date("NC_DATE", l.Date);
            break;
        case TFormeNote::NoteTypee:
            entier("NC_TYP", l.Nombre);
            texte("NC_NOTE", l.Texte);
            break;
        // Sets the four values a current calculation has beyond an archived one, then falls
        // through to the seven they share. A column added to both statements belongs in the shared
        // part.
        case TFormeNote::Calcul:
            texte("NCC_ORI", QStringLiteral(""));
            booleen("NCC_PER", l.Per);
            booleen("NCC_SUS", l.Sus);
            booleen("NCC_REG", l.Reg);
            [[fallthrough]];
        case TFormeNote::CalculArchive:
            entier("NCC_DATE_REV", 0);
            entier("NCC_EXE", l.Nombre);
            texte("NCC_TXT", l.Texte);
            texte("NCC_FORMULE", l.Formule);
            texte("NCC_COL", l.Col);
            date("NCC_DATE", l.Date);
            booleen("NCC_JS", false);
            break;
        case TFormeNote::NoteArchive:
            entier("NC_EXE", l.Nombre);
            texte("NC_NOTE", l.Texte);
            texte("NC_COL", l.Col);
            date("NC_DATE", l.Date);
            break;
        }
        return r;
    }

private:
    // Holds one request per shape, in the order of the enumeration.
    std::vector<std::unique_ptr<TKWERequeteRepetee>> FRequetes;
};

}   // namespace

// Uses the same rows and the same binding as the step itself, so the text follows any change made
// to either. It does not look at whether the target tables are empty.
QStringList InstructionsNotesComptes(TKWEDataBase& Base)
{
    TEcritureNotes ecriture(Base);
    QStringList r;
    for (const TLigneNote& l : LignesNotesComptes(Base))
        r << ecriture.Preparer(l).TexteLitteral();
    return r;
}

void TMajNotesComptes::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
        // Counts cannot be negative, so the sum is 0 exactly when both are; a single row in either
        // table stops the step.
        if (CompterNotes(Base, QStringLiteral("SELECT COUNT(CPT_CODE) AS NB FROM NOTES_COMPTE")) +
                CompterNotes(Base, QStringLiteral("SELECT COUNT(CPT_CODE) AS NB FROM NOTES_CAL_COMPTE")) !=
            0)
            return;
        // All rows are in memory before the block opens, so the inserts don't run while the source
        // tables are still being read.
        const std::vector<TLigneNote> lignes = LignesNotesComptes(Base);
        TEcritureNotes ecriture(Base);
        ExecuterEnBlocMAJCompta(Base, [&] {
            for (const TLigneNote& l : lignes)
                ecriture.Preparer(l).Executer();
        });
    });
}
