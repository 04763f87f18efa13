#include "schema/compta/U_MAJNotesComptes.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_LectureMAJCompta.h"
#include "schema/compta/U_MAJComptaOutils.h"

namespace {

// A memo without its trailing NUL.
QString MemoNotes(const QString& Texte)
{
    QString t = Texte;
    if (t.endsWith(QChar(0)))
        t.chop(1);
    return t;
}

QString BooleenNotes(TKWEQuery& q, const QString& Champ)
{
    return KWEValSQLJet::Dialecte().Booleen(q.FieldByName(Champ)->AsBoolean());
}

QString DateNotes(TKWEQuery& q, const QString& Champ)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(q.FieldByName(Champ)->AsDateTime(), a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

// The count of a statement, opened up to three times a second apart; EGestion when it never opens
// (counting 0 would run the migration again over notes already there).
int CompterNotes(TKWEDataBase& Base, const QString& Requete)
{
    for (int essai = 1;; ++essai) {
        try {
            auto q = RequeteMAJCompta(Base, Requete);
            return q->Eof() ? 0 : q->FieldByName(QStringLiteral("NB"))->AsInteger();
        } catch (const std::exception& e) {
            if (essai == 3)
                throw EGestion(QStringLiteral("Comptage impossible des notes des comptes : %1").arg(QString::fromUtf8(e.what())));
            AttendreSondeMAJCompta(1000);
        }
    }
}

}   // namespace

QStringList InstructionsNotesComptes(TKWEDataBase& Base)
{
    QStringList r;
    const auto lit = [](const QString& t) { return LitteralMAJCompta(t); };
    for (auto q = RequeteMAJCompta(
             Base, QStringLiteral("SELECT CPT_CODE, CPT_NOTA, CPT_NOTA_NP1, CPT_CALCUL, CPT_CALCUL_NP1, CPT_POSTE_NOTE, CPT_COL_NOTA, CPT_COL_NOTA_NP1, "
                                  "CPT_DATE_NOTA, CPT_DATE_NOTA_NP1, CPT_PT_SUSPENS, CPT_PT_REGLE, CPT_PT_SUSPENS_NP1, CPT_PT_REGLE_NP1, CPT_PERM, "
                                  "CPT_PERM_NP1, CPT_NOTE_CLIENT_FINAL, CPT_NOTE_TIERS FROM COMPTE WHERE (CPT_NOTA <> \"\" AND CPT_NOTA IS NOT NULL) OR "
                                  "(CPT_NOTA_NP1 <> \"\" AND CPT_NOTA_NP1 IS NOT NULL) OR (CPT_CALCUL <> \"\"  AND CPT_CALCUL IS NOT NULL) OR "
                                  "(CPT_CALCUL_NP1 <> \"\"  AND CPT_CALCUL_NP1 IS NOT NULL) OR (CPT_NOTE_TIERS <> \"\"  AND CPT_NOTE_TIERS IS NOT NULL) OR "
                                  "(CPT_POSTE_NOTE <> \"\" AND CPT_POSTE_NOTE IS NOT NULL) OR (CPT_NOTE_CLIENT_FINAL <> \"\"  AND CPT_NOTE_CLIENT_FINAL IS "
                                  "NOT NULL) "));
         !q->Eof(); q->Next()) {
        const auto s = [&](const char* c) { return q->FieldByName(QLatin1String(c))->AsString(); };
        const QString code = lit(s("CPT_CODE"));
        const QString nota = s("CPT_NOTA"), notaNp1 = s("CPT_NOTA_NP1");
        const QString note = QStringLiteral("INSERT INTO NOTES_COMPTE (CPT_CODE, NC_PER, NC_SUS, NC_REG, NC_EXE, NC_NOTE, NC_COL, NC_DATE) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)");
        if (!nota.trimmed().isEmpty() || !notaNp1.trimmed().isEmpty()) {
            if (!nota.isEmpty())
                r << note.arg(code, BooleenNotes(*q, QStringLiteral("CPT_PERM")), BooleenNotes(*q, QStringLiteral("CPT_PT_SUSPENS")),
                              BooleenNotes(*q, QStringLiteral("CPT_PT_REGLE")), QStringLiteral("0"), lit(MemoNotes(nota)), lit(s("CPT_COL_NOTA")),
                              DateNotes(*q, QStringLiteral("CPT_DATE_NOTA")));
            if (!notaNp1.trimmed().isEmpty())
                r << note.arg(code, BooleenNotes(*q, QStringLiteral("CPT_PERM_NP1")), BooleenNotes(*q, QStringLiteral("CPT_PT_SUSPENS_NP1")),
                              BooleenNotes(*q, QStringLiteral("CPT_PT_REGLE_NP1")), QStringLiteral("10"), lit(MemoNotes(notaNp1)),
                              lit(s("CPT_COL_NOTA_NP1")), DateNotes(*q, QStringLiteral("CPT_DATE_NOTA_NP1")));
        }
        const QString typee = QStringLiteral("INSERT INTO NOTES_COMPTE (CPT_CODE, NC_TYP, NC_NOTE) VALUES (%1, %2, %3)");
        if (!s("CPT_POSTE_NOTE").trimmed().isEmpty())
            r << typee.arg(code, QStringLiteral("1"), lit(MemoNotes(s("CPT_POSTE_NOTE").trimmed())));
        if (!s("CPT_NOTE_CLIENT_FINAL").trimmed().isEmpty())
            r << typee.arg(code, QStringLiteral("2"), lit(MemoNotes(s("CPT_NOTE_CLIENT_FINAL").trimmed())));
        const QString calcul = s("CPT_CALCUL"), calculNp1 = s("CPT_CALCUL_NP1");
        const QString ligne = QStringLiteral("INSERT INTO NOTES_CAL_COMPTE (CPT_CODE, NCC_ORI, NCC_DATE_REV, NCC_PER, NCC_SUS, NCC_REG, NCC_EXE, NCC_TXT, "
                                             "NCC_FORMULE, NCC_COL, NCC_DATE, NCC_JS) VALUES (%1, \"\", 0, %2, %3, %4, %5, %6, %7, %8, %9, FALSE)");
        if (!calcul.trimmed().isEmpty() || !calculNp1.trimmed().isEmpty()) {
            if (!calcul.isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(MemoNotes(calcul)))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty())
                        r << ligne.arg(code, BooleenNotes(*q, QStringLiteral("CPT_PERM")), BooleenNotes(*q, QStringLiteral("CPT_PT_SUSPENS")),
                                       BooleenNotes(*q, QStringLiteral("CPT_PT_REGLE")), QStringLiteral("0"), lit(texte.trimmed()), lit(formule),
                                       lit(s("CPT_COL_NOTA")), DateNotes(*q, QStringLiteral("CPT_DATE_NOTA")));
            if (!calculNp1.trimmed().isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(MemoNotes(calculNp1)))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty())
                        r << ligne.arg(code, BooleenNotes(*q, QStringLiteral("CPT_PERM_NP1")), BooleenNotes(*q, QStringLiteral("CPT_PT_SUSPENS_NP1")),
                                       BooleenNotes(*q, QStringLiteral("CPT_PT_REGLE_NP1")), QStringLiteral("10"), lit(texte), lit(formule.trimmed()),
                                       lit(s("CPT_COL_NOTA_NP1")), DateNotes(*q, QStringLiteral("CPT_DATE_NOTA_NP1")));
        }
        if (!s("CPT_NOTE_TIERS").trimmed().isEmpty())
            r << typee.arg(code, QStringLiteral("3"), lit(MemoNotes(s("CPT_NOTE_TIERS"))));
    }
    QStringList colonnes{QStringLiteral("CPT_CODE")};
    for (int i = 1; i <= 9; ++i)
        colonnes << QStringLiteral("AN_C%1").arg(i) << QStringLiteral("AN_N%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        colonnes << QStringLiteral("AN_COL_NOTA_N%1").arg(i) << QStringLiteral("AN_DATE_NOTA_N%1").arg(i);
    for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT %1 FROM ARCHIVAGE_NOTES").arg(colonnes.join(QStringLiteral(", ")))); !q->Eof(); q->Next()) {
        const QString code = lit(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        for (int i = 1; i <= 9; ++i) {
            const QString calcul = q->FieldByName(QStringLiteral("AN_C%1").arg(i))->AsString();
            const QString nota = q->FieldByName(QStringLiteral("AN_N%1").arg(i))->AsString();
            const QString col = lit(q->FieldByName(QStringLiteral("AN_COL_NOTA_N%1").arg(i))->AsString());
            const QString date = DateNotes(*q, QStringLiteral("AN_DATE_NOTA_N%1").arg(i));
            if (!calcul.trimmed().isEmpty())
                for (const auto& [texte, formule] : GroupesCalculNotes(calcul))
                    if (!texte.trimmed().isEmpty() || !formule.trimmed().isEmpty())
                        r << QStringLiteral("INSERT INTO NOTES_CAL_COMPTE (CPT_CODE, NCC_EXE, NCC_DATE_REV, NCC_TXT, NCC_FORMULE, NCC_COL, NCC_DATE, NCC_JS) "
                                            "VALUES (%1, %2, 0, %3, %4, %5, %6, FALSE)")
                                 .arg(code, QString::number(i), lit(texte.trimmed()), lit(formule), col, date);
            if (!nota.trimmed().isEmpty())
                r << QStringLiteral("INSERT INTO NOTES_COMPTE (CPT_CODE, NC_EXE, NC_NOTE, NC_COL, NC_DATE) VALUES (%1, %2, %3, %4, %5)")
                         .arg(code, QString::number(i), lit(MemoNotes(nota)), col, date);
        }
    }
    return r;
}

void TMajNotesComptes::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
        if (CompterNotes(Base, QStringLiteral("SELECT COUNT(CPT_CODE) AS NB FROM NOTES_COMPTE")) +
                CompterNotes(Base, QStringLiteral("SELECT COUNT(CPT_CODE) AS NB FROM NOTES_CAL_COMPTE")) !=
            0)
            return;
        const QStringList instructions = InstructionsNotesComptes(Base);
        Base.DebutBlocTransactionnel(false);
        try {
            for (const QString& i : instructions)
                ExecuterMAJCompta(Base, i);
        } catch (...) {
            Base.AnnulerBlocTransactionnel();
            throw;
        }
        Base.FinBlocTransactionnel();
    });
}
