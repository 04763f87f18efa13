/*
 * Fills empty columns and moves old values to new ones in a dossier's accounting base, by short
 * SQL statements. Each step gives its work as a lambda to one helper, which opens the base
 * designated by Param. Steps that go row by row first read the codes into a list, then write, so
 * no reading cursor is open on the table being changed. Some values come from elsewhere: the
 * commons base for dunning levels, the firm's parameters for the account length, and RegimeTVA for
 * the VAT regime, which also decides the CA12 boxes.
 */
#include "schema/compta/U_MAJMigrationsCompta.h"

#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/commun/U_MAJCommunOutils.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <QSet>

namespace {

void ExecuterDossierMigration(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

// Returns the whole column as a list; the query is gone by the time the caller starts its updates.
QStringList CodesMigration(TKWEDataBase& Base, const QString& Requete, const QString& Champ)
{
    QStringList r;
    for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next())
        r << q->FieldByName(Champ)->AsString();
    return r;
}

// The raw value of Currency counts ten-thousandths, so the rate is built from integers with no
// floating-point rounding: 19 and 6 give 190000 + 6000 = 196000, that is 19.6. The result is SQL
// text, ready to be compared with TVA_TAUX.
QString TauxMigration(int Entier, int Dixiemes = 0)
{
    return KWEValSQL::Monnaie(Currency::FromRaw(int64_t(Entier) * 10000 + int64_t(Dixiemes) * 1000));
}

// The CA12 numbers its boxes differently for these two regimes, so both VAT steps ask this before
// choosing them; the CA3 boxes do not depend on it.
bool RegimeAnnuelSimplifieMigration()
{
    const QString r = RegimeTVA().trimmed();
    return r == QLatin1String("AST") || r == QLatin1String("ADT");
}

}   // namespace

void TMajRecupDOS_NIV_REL::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        {
            // Nothing is copied unless the dossier has PAR_REL_DOSSIER set. The braces release
            // this query before the commons base is opened.
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_REL_DOSSIER FROM PARAMETRE"));
            if (q->Eof() || !q->FieldByName(QStringLiteral("PAR_REL_DOSSIER"))->AsBoolean())
                return;
        }
        ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMMUNS"), QStringLiteral("C_COMMUN.MDB"), [&](TKWEDataBase& Communs) {
            for (const QString& code : CodesMigration(Base, QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE (CPT_CATEG = \"C\")"),
                                                      QStringLiteral("CPT_CODE"))) {
                // The link is the account code, which the commons' DOSSIER table also carries. An
                // account that no dossier names keeps its level, whereas a dossier found with an
                // empty level sets the account to 0.
                auto q = RequeteMAJCompta(Communs, QStringLiteral("SELECT DOS_NIV_REL FROM DOSSIER WHERE CPT_CODE = %1").arg(LitteralMAJCompta(code)));
                if (q->Eof())
                    continue;
                TField* f = q->FieldByName(QStringLiteral("DOS_NIV_REL"));
                const int niveau = f->IsNull() || f->AsString().trimmed().isEmpty() ? 0 : f->AsInteger();
                ExecuterMAJCompta(Base, QStringLiteral("UPDATE COMPTE SET CPT_NIV_REL = %1 WHERE (CPT_CODE = %2) ").arg(niveau).arg(LitteralMAJCompta(code)));
            }
        });
    });
}

void TMajCodeTVA2014::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // A box moves only if both the rate and the old box match, so a box set to something else
        // is left alone. Once moved, a row no longer matches its own statement, and a second run
        // changes nothing.
        const auto maj = [&](const char* Colonne, const char* Nouvelle, const QString& Taux, const char* Ancienne) {
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE TVA SET %1 = \"%2\" WHERE (TVA_TAUX = %3) AND (%1 = \"%4\")")
                              .arg(QLatin1String(Colonne), QLatin1String(Nouvelle), Taux, QLatin1String(Ancienne)));
        };
        maj("TVA_CA3_COL", "13", TauxMigration(19, 6), "08");
        maj("TVA_CA3_COL", "13", TauxMigration(7), "9B");
        // At 20 the box goes from 05 to 04, and at 5.5 from 04 to 5C. The two do not chain,
        // because each statement is held to its own rate.
        if (RegimeAnnuelSimplifieMigration()) {
            maj("TVA_CA12_COL", "04", TauxMigration(20), "05");
            maj("TVA_CA12_COL", "5A", TauxMigration(10), "5B");
            maj("TVA_CA12_COL", "5C", TauxMigration(5, 5), "04");
        } else {
            maj("TVA_CA12_COL", "5A", TauxMigration(20), "05");
            maj("TVA_CA12_COL", "6C", TauxMigration(10), "6B");
        }
    });
}

void TMajCodeTVA201403::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // Unlike the previous step, the old box is not looked at: a code with the given rate and a
        // collected-VAT account gets the new box whatever it held. Codes without such an account
        // are left out by the last condition.
        const auto maj = [&](const char* Colonne, const char* Case, const QString& Taux) {
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE TVA SET %1 = \"%2\" WHERE (TVA_TAUX = %3) AND (TVA_CPT_COLLECTEE <> \"\")")
                              .arg(QLatin1String(Colonne), QLatin1String(Case), Taux));
        };
        maj("TVA_CA3_COL", "08", TauxMigration(20));
        maj("TVA_CA3_COL", "9B", TauxMigration(10));
        if (RegimeAnnuelSimplifieMigration()) {
            maj("TVA_CA12_COL", "04", TauxMigration(20));
            maj("TVA_CA12_COL", "5A", TauxMigration(10));
            maj("TVA_CA12_COL", "5C", TauxMigration(5, 5));
        } else {
            maj("TVA_CA12_COL", "5A", TauxMigration(20));
            maj("TVA_CA12_COL", "6C", TauxMigration(10));
        }
    });
}

void TMajColOGCodeTVAExo::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // The comparison is on the full text, so other columns chosen for this form are untouched.
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE TVA SET TVA_COL_OGBIC03 = \"[8] Exo\" WHERE TVA_COL_OGBIC03 = \"[6] Exo\""));
    });
}

// leftJustified pads but does not cut: 6 gives "457000", while 2 gives "457". Zero or a negative
// length means that no length is known and gives the bare root.
QString CompteAssocieMAJ(int Longueur)
{
    if (Longueur <= 0)
        return QStringLiteral("457");
    return QStringLiteral("457").leftJustified(Longueur, QLatin1Char('0'));
}

void TMajCptAssocie::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    ExecuterDossierMigration(Param(), [&](TKWEDataBase& Base) {
        // The length is sought in the dossier first, then in the firm's parameters. If neither
        // gives a positive value it stays at 0 or below, and CompteAssocieMAJ returns "457"
        // unpadded.
        int longueur = 0;
        {
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_LONG_CPT FROM PARAMETRE"));
            if (!q->Eof())
                longueur = q->FieldByName(QStringLiteral("PAR_LONG_CPT"))->AsInteger();
        }
        if (longueur <= 0) {
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                          QStringLiteral("SELECT CAB_LONG_CPT FROM CABINET_PARAMETRE WHERE CAB_CODE = %1").arg(LitteralMAJCompta(cabinet)));
            if (!q->Eof())
                longueur = q->FieldByName(QStringLiteral("CAB_LONG_CPT"))->AsInteger();
        }
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE ASSOCIE SET ASS_NUM_CPT = %1 WHERE ASS_NUM_CPT = null OR ASS_NUM_CPT = \"\"")
                          .arg(LitteralMAJCompta(CompteAssocieMAJ(longueur))));
    });
}

// The codes already in REGROUPEMENT are held in upper case, and each new one joins them, so codes
// differing only in case produce one grouping. If the accounts name "ab" and "AB" and neither
// exists, the first one read is created, with its own spelling in the code and the label.
void CreerRegroupementsManquantsMAJ(TKWEDataBase& Base)
{
    QSet<QString> existants;
    for (const QString& c : CodesMigration(Base, QStringLiteral("SELECT REG_CODE FROM REGROUPEMENT"), QStringLiteral("REG_CODE")))
        existants.insert(c.toUpper());
    for (const QString& code : CodesMigration(Base,
                                              QStringLiteral("SELECT DISTINCT CPT_REGROUP_EC FROM COMPTE LEFT JOIN REGROUPEMENT ON COMPTE.CPT_REGROUP_EC = "
                                                             "REGROUPEMENT.REG_CODE WHERE (REGROUPEMENT.REG_CODE) Is Null AND CPT_REGROUP_EC <> \"\" AND "
                                                             "CPT_REGROUP_EC <> NULL"),
                                              QStringLiteral("CPT_REGROUP_EC"))) {
        // The join compares by the engine's rules; this test adds blank codes and differences of
        // case to what is refused.
        if (code.trimmed().isEmpty() || existants.contains(code.toUpper()))
            continue;
        existants.insert(code.toUpper());
        ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO REGROUPEMENT (REG_CODE, REG_LIBELLE) VALUES (%1, %2)")
                          .arg(LitteralMAJCompta(code), LitteralMAJCompta(QStringLiteral("Regroupement ") + code)));
    }
}

void TMajRegroup::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) { CreerRegroupementsManquantsMAJ(Base); });
}

void TMajCerfaTVADosReg::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // The regime is trimmed here as in the VAT steps, so that the stored value compares equal
        // to codes such as "AST".
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE CERFA_TVA SET CT_DOS_REG = %1 WHERE ((CT_DOS_REG = NULL) OR (CT_DOS_REG = \"\"))")
                          .arg(LitteralMAJCompta(RegimeTVA().trimmed())));
    });
}

void TMajUnite::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // The INSERT names no columns, so it depends on UNITE having exactly these seven in this
        // order; a column added to the table would break it. "Kg" gives "KG" as first value and
        // "kg" as second, followed by 0 and the two pairs 0 and 999999.
        for (const QString& code : CodesMigration(Base, QStringLiteral("SELECT DISTINCT UN_CODE FROM LIGNE_ECRITURE WHERE UN_CODE <> \"\" AND UN_CODE <> NULL"),
                                                  QStringLiteral("UN_CODE")))
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO UNITE VALUES (%1, %2, %3, \"%4\", \"%5\", \"%6\", \"%7\")")
                              .arg(LitteralMAJCompta(code.toUpper()), LitteralMAJCompta(code.toLower()), QString::number(0), QStringLiteral("0"),
                                   QStringLiteral("999999"), QStringLiteral("0"), QStringLiteral("999999")));
    });
}

void TMajAnaCpt::Executer()
{
    ExecuterDossierMigration(Param(), [](TKWEDataBase& Base) {
        // The three flags start at false, so a dossier without a PARAMETRE row has the selected
        // accounts set to "N".
        bool ana6 = false, ana7 = false, ana12345 = false;
        {
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_ANA6, PAR_ANA7, PAR_ANA12345 FROM PARAMETRE"));
            if (!q->Eof()) {
                ana6 = q->FieldByName(QStringLiteral("PAR_ANA6"))->AsBoolean();
                ana7 = q->FieldByName(QStringLiteral("PAR_ANA7"))->AsBoolean();
                ana12345 = q->FieldByName(QStringLiteral("PAR_ANA12345"))->AsBoolean();
            }
        }
        for (const QString& code : CodesMigration(Base, QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_ANA = \"\" OR CPT_ANA = NULL"),
                                                  QStringLiteral("CPT_CODE"))) {
            // The class is read from the first character, so an empty code cannot be classed; the
            // exception ends the step at that account.
            if (code.isEmpty())
                throw EGestion(QStringLiteral("Range check error"));
            const QChar c = code.at(0).toUpper();
            bool analytique = false;
            // Classes 1 to 5 and 8 share one flag with the accounts beginning with C or F, in
            // either case: "411000" and "c0012" both follow PAR_ANA12345. A first character
            // outside these and 6 or 7, such as 9, gives "N".
            if (QStringLiteral("123458CF").contains(c))
                analytique = ana12345;
            else if (c == QLatin1Char('6'))
                analytique = ana6;
            else if (c == QLatin1Char('7'))
                analytique = ana7;
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"%1\" WHERE CPT_CODE = %2")
                              .arg(analytique ? QStringLiteral("O") : QStringLiteral("N"), LitteralMAJCompta(code)));
        }
    });
}
