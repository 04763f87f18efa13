/*
 * Brings payroll bases up to date by rewriting their variable, employment and bonification tables
 * in SQL. Apart from the Fillon step, which hands over to the registered services, the steps bind
 * the base at Param() through ExecuterEtapePaie and do their work in the function they pass to it.
 * Steps tied to a year test the file name first, so another year's base is not even bound. Where
 * the updates touch the table being read, the rows are gathered in a list and written once the
 * query is freed. DeclarerEtapesVariablesPaie registers the steps under their names.
 */
#include "schema/paie/U_MAJEtapesPaie_Variables.h"

#include "core/U_EGestion.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <utility>
#include <vector>

// Three stages whose order matters: flagged rows are copied to January 2012 with TCPP still set,
// the flat-rate flag is set wherever TCPP is set from 2012 on, then TCPP is cleared there. The
// copies have to exist before the two updates, or they would keep the old flag. A second run
// copies nothing for a code that now has its January 2012 row.
void ReporterTCPP2012(TKWEDataBase& Base, const QString& Table, const QString& Prefixe)
{
    // Both names are inserted in the SQL as bare identifiers, not as literals, so they are checked
    // before the first statement is built.
    if (!EstIdentifiantMAJ(Table) || !EstIdentifiantMAJ(Prefixe))
        throw EGestion(QStringLiteral("Nom de table incorrect : ") + Table);
    const QString annee = Prefixe + QStringLiteral("_ANNEE"), mois = Prefixe + QStringLiteral("_MOIS");
    QStringList insertions;
    {
        // The latest row is found whatever its flag, and the flag is then tested on that row
        // alone. With 11/2010 flagged and 3/2011 not flagged, the latest is 3/2011 and nothing is
        // carried over; if 3/2011 is flagged, it is the one copied.
        auto q = OuvrirRequetePaie(
            Base, Format(QStringLiteral("SELECT * FROM %0:s V1 WHERE (%1:s_TCPP = TRUE) AND (DATESERIAL(%1:s_ANNEE, %1:s_MOIS, 1) "
                                        "IN (SELECT MAX(DATESERIAL(%1:s_ANNEE, %1:s_MOIS, 1)) FROM %0:s V2 WHERE (V1.%1:s_CODE = "
                                        "V2.%1:s_CODE) AND (%1:s_ANNEE < 2012))) AND (V1.%1:s_CODE NOT IN (SELECT %1:s_CODE FROM "
                                        "%0:s WHERE (%1:s_ANNEE = 2012) AND (%1:s_MOIS = 1)))"),
                         {Table, Prefixe}));
        // The statements are complete before the block ends and frees the query, so the table is
        // not extended while it is being read.
        insertions = InsertionsJanvier2012Paie(*q, Table, annee, mois);
    }
    for (const QString& i : insertions)
        ExecuterSQLPaie(Base, i);
    // Has to run before the next update, which clears the very flag that selects the rows here.
    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %0:s SET %1:s_FORF_SOC = TRUE WHERE (%1:s_TCPP = TRUE) AND (%1:s_ANNEE >= 2012)"),
                                 {Table, Prefixe}));
    ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE %0:s SET %1:s_TCPP = FALSE WHERE (%1:s_TCPP = TRUE) AND (%1:s_ANNEE >= 2012)"),
                                 {Table, Prefixe}));
}

namespace {

// Gives an employment without establishment entry date the entry date of its employee. Employments
// that already have one are not selected, so running the step again changes only those still
// empty.
class TMajDateAncienneteEtablissement : public TExecuter {
public:
    void Executer() override
    {
        // Written to the base under update (DB_MAJ_D_PAIE), not through the payroll's open base.
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // The updates fill the column that the query filters on, so they wait until the
            // reading is over.
            QStringList mises;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT SAL_DATE_ENT, ACTIVITE.ACT_CODE FROM SALARIE INNER JOIN "
                                                                 "ACTIVITE ON SALARIE.SAL_CODE = ACTIVITE.SAL_CODE WHERE "
                                                                 "(ACT_DATE_ENT_ETAB Is Null)"));
                 !q->Eof(); q->Next()) {
                // An employee without entry date gives none (no 30/12/1899 date).
                const TField& entree = *q->FieldByName(QStringLiteral("SAL_DATE_ENT"));
                if (entree.IsNull())
                    continue;
                int a = 0, m = 0, j = 0;
                DecodeDate(entree.AsDateTime(), a, m, j);
                // Passing the date as three integers keeps it independent of regional formats and
                // drops any time of day: 15 March 2008 gives DateSerial(2008,3,15).
                mises << Format(QStringLiteral("UPDATE ACTIVITE SET ACT_DATE_ENT_ETAB = DateSerial(%d,%d,%d) WHERE "
                                               "(ACTIVITE.ACT_CODE = %d)"),
                                {a, m, j, q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger()});
            }
            for (const QString& r : mises)
                ExecuterSQLPaie(Base, r);
        });
    }
};

// Spreads the flat-rate flag of period 1 over the year. The update has no period condition, so it
// reaches all the "F" rows with the same variable, establishment and employment.
class TMAJForfaitSociale2010 : public TExecuter {
public:
    void Executer() override
    {
        // The file name comes back in upper case, so the constant must be upper case too.
        if (NomFichierBasePaie(Param()) != QLatin1String("D_PAIE2010.MDB"))
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            QStringList mises;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT VAR_CODE, ETA_CODE, ACT_CODE FROM VARIABLE WHERE "
                                                                 "((VAR_PERIODE = 1) AND (VAR_FORF_SOC = TRUE))"));
                 !q->Eof(); q->Next())
                mises << Format(QStringLiteral("UPDATE VARIABLE SET VAR_FORF_SOC = TRUE WHERE ((VAR_CODE = %d) AND (ETA_CODE = %s) "
                                               "AND (ACT_CODE = %d) AND (VAR_NAT = \"F\"))"),
                                {q->FieldByName(QStringLiteral("VAR_CODE"))->AsInteger(),
                                 LitTexte(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString()),
                                 q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger()});
            for (const QString& r : mises)
                ExecuterSQLPaie(Base, r);
        });
    }
};

// Creates variable 23 at establishment level (ACT_CODE 0) for the twelve periods, with the
// establishment's ETA_VAL_PT as its VAR_TX_SAL. Periods that already have the variable keep their
// value: an establishment that only has period 5 gets eleven new rows.
class TMajValeurPoint : public TExecuter {
public:
    void Executer() override
    {
        if (NomFichierBasePaie(Param()) != QLatin1String("D_PAIE2011.MDB"))
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            std::vector<std::pair<QString, double>> etablissements;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ETA_CODE, ETA_VAL_PT FROM ETABLISSEMENT")); !q->Eof(); q->Next())
                etablissements.emplace_back(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(),
                                            q->FieldByName(QStringLiteral("ETA_VAL_PT"))->AsFloat());
            for (const auto& [eta, point] : etablissements)
                for (int m = 1; m <= 12; ++m)
                    if (!RequeteNonVidePaie(Base, Format(QStringLiteral("SELECT ETA_CODE FROM VARIABLE WHERE ((VAR_CODE = 23) AND "
                                                                        "(ETA_CODE = %s) AND (ACT_CODE = 0) AND (VAR_PERIODE = %d))"),
                                                         {LitTexte(eta), m})))
                        ExecuterSQLPaie(Base, Format(QStringLiteral("INSERT INTO VARIABLE (ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, "
                                                                    "VAR_NAT, VAR_TX_SAL) VALUES (%s, 0, 23, %d, \"F\", %s)"),
                                                     {LitTexte(eta), m, LitNombre(point)}));
        });
    }
};

// Sets the two paid-leave rule flags of the variables from the charge type of their rubric, which
// is read from another base, DB_C_PAIEZX.
class TMAJCocheCP : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            auto nb = OuvrirRequetePaie(Base, QStringLiteral("SELECT COUNT(*) AS NB FROM VARIABLE WHERE (VAR_REGLE_DIXIEME = TRUE) "
                                                             "OR  (VAR_REGLE_MAINTIEN = TRUE)"));
            // A single variable with either flag set means that the rules are already filled in,
            // and the whole step is skipped so as not to overwrite them. The return leaves only
            // this function; ExecuterEtapePaie still frees the base.
            if (nb->Eof() || nb->FieldByName(QStringLiteral("NB"))->AsInteger() != 0)
                return;
            QStringList mises;
            for (auto q = OuvrirRequetePaie(QStringLiteral("DB_C_PAIEZX"),
                                            QStringLiteral("SELECT RUB_CODE, RUB_TYPE_CHARGE FROM RUBRIQUE WHERE (RUB_TYPE_CHARGE = "
                                                           "\"1\") OR (RUB_TYPE_CHARGE = \"2\") OR (RUB_TYPE_CHARGE = \"3\") "
                                                           "ORDER BY RUB_CODE"));
                 !q->Eof(); q->Next()) {
                const QString type = q->FieldByName(QStringLiteral("RUB_TYPE_CHARGE"))->AsString();
                // Type "1" gives the tenth rule alone, "2" the maintien rule alone and "3" both,
                // because each flag is only refused by the opposite type. The query lets no other
                // type through.
                mises << Format(QStringLiteral("UPDATE VARIABLE SET VAR_REGLE_DIXIEME = %s, VAR_REGLE_MAINTIEN = %s, VAR_ELT_8 = 100 "
                                               "WHERE (VAR_CODE = %d)"),
                                {LitBooleen(type != QLatin1String("2")), LitBooleen(type != QLatin1String("1")),
                                 q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger()});
            }
            for (const QString& r : mises)
                ExecuterSQLPaie(Base, r);
        });
    }
};

// Copies into BONIFICATION the employee code found through the employment. The employment codes
// are listed first because the updates write to the table they come from; a code listed twice just
// repeats the same update.
class TMajBonification : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            QList<int> activites;
            for (auto q = OuvrirRequetePaie(Base, QStringLiteral("SELECT ACT_CODE FROM BONIFICATION")); !q->Eof(); q->Next())
                activites << q->FieldByName(QStringLiteral("ACT_CODE"))->AsInteger();
            for (const int act : activites) {
                auto s = OuvrirRequetePaie(Base, Format(QStringLiteral("SELECT SAL_CODE FROM ACTIVITE WHERE ACT_CODE = %d "), {act}));
                const QString salarie = s->Eof() ? QString() : s->FieldByName(QStringLiteral("SAL_CODE"))->AsString();
                ExecuterSQLPaie(Base, Format(QStringLiteral("UPDATE BONIFICATION SET SAL_CODE = %s  WHERE (ACT_CODE = %d)"),
                                             {LitTexte(salarie), act}));
            }
        });
    }
};

class TMAJSupprTCPP_D_PAIE : public TExecuter {
public:
    void Executer() override
    {
        // A file name without a year raises EConvertError here, before the base is bound.
        if (AnneeBasePaie(Param()) <= 2011)
            return;
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            // No year condition is needed, as the file name has already settled the year. As in
            // ReporterTCPP2012, the flag is copied before it is cleared.
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE VARIABLE SET VAR_FORF_SOC = TRUE WHERE (VAR_TCPP = TRUE)"));
            ExecuterSQLPaie(Base, QStringLiteral("UPDATE VARIABLE SET VAR_TCPP = FALSE WHERE (VAR_TCPP = TRUE)"));
        });
    }
};

// Has no test on the file name: these tables carry year and month columns, and the statements sort
// the rows by them.
class TMAJSupprTCPP_C_PAIE : public TExecuter {
public:
    void Executer() override
    {
        ExecuterEtapePaie(QStringLiteral("D_PAIE"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
            ReporterTCPP2012(Base, QStringLiteral("VARIABLE"), QStringLiteral("VAR"));
            ReporterTCPP2012(Base, QStringLiteral("VAR_CAISSE"), QStringLiteral("VARC"));
        });
    }
};

class TMajFillon2011 : public TExecuter {
public:
    // Without registered services, ServicesPaieMAJ raises EDeclarationMAJManquante instead of
    // letting the step pass silently.
    void Executer() override { ServicesPaieMAJ().AfficherFillon2011(Param()); }
};

}   // namespace

// The registered names are plain strings, so renaming a class does not change the name its step is
// known by.
void DeclarerEtapesVariablesPaie()
{
    TExecuter::RegisterClass<TMajDateAncienneteEtablissement>(QStringLiteral("TMajDateAncienneteEtablissement"));
    TExecuter::RegisterClass<TMAJForfaitSociale2010>(QStringLiteral("TMAJForfaitSociale2010"));
    TExecuter::RegisterClass<TMajValeurPoint>(QStringLiteral("TMajValeurPoint"));
    TExecuter::RegisterClass<TMAJCocheCP>(QStringLiteral("TMAJCocheCP"));
    TExecuter::RegisterClass<TMajBonification>(QStringLiteral("TMajBonification"));
    TExecuter::RegisterClass<TMAJSupprTCPP_D_PAIE>(QStringLiteral("TMAJSupprTCPP_D_PAIE"));
    TExecuter::RegisterClass<TMAJSupprTCPP_C_PAIE>(QStringLiteral("TMAJSupprTCPP_C_PAIE"));
    TExecuter::RegisterClass<TMajFillon2011>(QStringLiteral("TMajFillon2011"));
}
