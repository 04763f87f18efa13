/*
 * Holds two families of data steps. The grant steps read SECURITE_FONCTION completely, work out
 * which profile and function pairs are missing, and only then insert them, so running one again
 * adds nothing that is already there. The status steps run one UPDATE for each pair of the
 * conversion table, inside a transaction block, on the STA_CODE column of the table they name. The
 * steps differ in the base they bind: the common base found in the common data folder, or the
 * dossier base given by Param.
 */
#include "schema/commun/U_MAJDroitsStatuts.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/Format.h"
#include "schema/commun/U_MAJCommunOutils.h"

#include <QSet>

// The two tables are paired by index: "1" becomes "0005" and "12131" becomes "6540". Insert or
// remove an entry at the same place in both, and adjust KNbConversionsStatut, since a list that is
// too short leaves null pointers at its end. Several former codes share a new one ("121" and
// "1212" both give "5202"), so the conversion cannot be undone from the result.
const char* const KAnciensCodesStatut[KNbConversionsStatut] = {
    "1",      "11",     "12",     "121",    "1211",   "1212",   "1213",  "12131", "121310", "12132", "12133", "12134",
    "12135",  "12136",  "12137",  "12138",  "12139",  "122",    "1221",  "12211", "122111", "122112", "12212", "12213",
    "12214",  "1222",   "12221",  "12222",  "12223",  "122231", "122232", "12224", "12225", "122251", "122252", "13",
    "14",     "141",    "142",    "15",     "2",      "21",     "22",    "23",    "3"};
const char* const KNouveauxCodesStatut[KNbConversionsStatut] = {
    "0005", "1000", "0024", "5202", "2220", "5202", "6599", "6540", "2320", "6541", "6585", "6589",
    "6533", "6534", "6598", "6597", "6589", "5499", "5499", "5499", "5499", "5499", "0007", "5485",
    "0023", "0014", "5599", "5699", "5710", "5720", "5770", "5785", "5306", "5306", "5308", "6220",
    "2900", "2320", "2120", "3120", "9220", "9230", "9220", "9300", "0004"};

namespace {

// Runs Travail inside a transaction block of Base; the block is ended also on error.
void DansBlocDroitsStatuts(TKWEDataBase& Base, const std::function<void()>& Travail)
{
    Base.DebutBlocTransactionnel(false);
    try {
        Travail();
    } catch (...) {
        Base.FinBlocTransactionnel();
        throw;
    }
    Base.FinBlocTransactionnel();
}

void ConvertirStatutsDroitsStatuts(TKWEDataBase& Base, const QString& Table)
{
    // All the updates share one block. A row changed by one pass is not matched by a later one:
    // "12" becomes "0024", which is no former code, so it stays, and a second run leaves it alone
    // too.
    DansBlocDroitsStatuts(Base, [&] {
        for (int i = 0; i < KNbConversionsStatut; ++i)
            KWEBdd::ExecuterSQL(&Base, Format(QStringLiteral("UPDATE %s SET STA_CODE = %s WHERE STA_CODE = %s"),
                                              {Table, LitteralMAJCommun(QLatin1String(KNouveauxCodesStatut[i])),
                                               LitteralMAJCommun(QLatin1String(KAnciensCodesStatut[i]))}));
    });
}

QString CleDroitsStatuts(const QString& Profil, const QString& Fonction)
{
    // Upper case makes "ctim" and "CTIM" the same grant. The control character between the parts
    // keeps "AB" with "C" apart from "A" with "BC".
    return Profil.toUpper() + QChar(0x1F) + Fonction.toUpper();
}

// Grants each of Fonctions to every profile but "ADMI" and "RIEN" that holds Source: the pairs the
// table holds when the step starts decide what is missing; Inserer gets each missing pair.
void AccorderFonctionsDroitsStatuts(TKWEDataBase& Base, const QString& Source, const QStringList& Fonctions,
                                    const std::function<void(const QString& Profil, const QString& Fonction)>& Inserer)
{
    // The inner scopes let go of each query before Inserer starts writing to the table they read.
    QSet<QString> existantes;
    {
        auto t = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT SECU_CODE, FONC_CODE FROM SECURITE_FONCTION"));
        for (; !t->Eof(); t->Next())
            existantes.insert(CleDroitsStatuts(t->FieldByName(QStringLiteral("SECU_CODE"))->AsString(),
                                               t->FieldByName(QStringLiteral("FONC_CODE"))->AsString()));
    }
    QStringList profils;
    {
        // Source goes between the quotes as it is, so it must hold no double quote; the callers
        // give fixed codes.
        auto q = KWEBdd::CreerRequete(
            &Base, Format(QStringLiteral("SELECT DISTINCT SECU_CODE FROM SECURITE_FONCTION WHERE (SECU_CODE <> \"ADMI\") AND (SECU_CODE <> \"RIEN\") AND (FONC_CODE = \"%s\")"),
                          {Source}));
        for (; !q->Eof(); q->Next())
            profils << q->FieldByName(QStringLiteral("SECU_CODE"))->AsString();
    }
    // The set is not updated as pairs are handed out, so a function listed twice in Fonctions
    // would reach Inserer twice for the same profile.
    for (const QString& profil : profils)
        for (const QString& fonction : Fonctions)
            if (!existantes.contains(CleDroitsStatuts(profil, fonction)))
                Inserer(profil, fonction);
}

QString InsertionDroitsStatuts(const QString& Profil, const QString& Fonction)
{
    return Format(QStringLiteral("INSERT INTO SECURITE_FONCTION (SECU_CODE, FONC_CODE) VALUES(%s, %s)"),
                  {LitteralMAJCommun(Profil), LitteralMAJCommun(Fonction)});
}

}   // namespace

void TMajSecuriteFonctionCTIM::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMMUN"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        QStringList requetes;
        // Inserer only stores the statement here, which keeps both reads outside the block opened
        // afterwards.
        AccorderFonctionsDroitsStatuts(Base, QStringLiteral("CTIE"), {QStringLiteral("CTIM")},
                                       [&](const QString& p, const QString& f) { requetes << InsertionDroitsStatuts(p, f); });
        DansBlocDroitsStatuts(Base, [&] {
            for (const QString& r : requetes)
                KWEBdd::ExecuterSQL(&Base, r);
        });
    });
}

void TMajSecuriteFonctionsPlaquette::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMMUN"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        // A profile that holds "QGEN" and already has "QGTR" gets only the other three functions.
        AccorderFonctionsDroitsStatuts(
            Base, QStringLiteral("QGEN"), {QStringLiteral("QGTR"), QStringLiteral("QGEP"), QStringLiteral("QGAV"), QStringLiteral("QGRE")},
            [&](const QString& p, const QString& f) { KWEBdd::ExecuterSQL(&Base, InsertionDroitsStatuts(p, f)); });
    });
}

void TMajSecuriteFonctionCIPC::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMMUN"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        AccorderFonctionsDroitsStatuts(Base, QStringLiteral("CIIP"), {QStringLiteral("CIPC")},
                                       [&](const QString& p, const QString& f) { KWEBdd::ExecuterSQL(&Base, InsertionDroitsStatuts(p, f)); });
    });
}

void TMajConvStatut::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMMUN"), QStringLiteral("C_COMMUN.MDB"),
                              [](TKWEDataBase& Base) { ConvertirStatutsDroitsStatuts(Base, QStringLiteral("DOSSIER")); });
}

void TMajConvLibExtraStatutSocMembres::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param(), TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase& Base) {
        // Only labels equal to "ZZZ" or "M." change, so a second run finds none. Both updates run
        // before the block of the status conversion opens.
        KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_LIB = \"AUTR\" WHERE EC_LIB = \"ZZZ\""));
        KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_LIB = \"M\" WHERE EC_LIB = \"M.\""));
        ConvertirStatutsDroitsStatuts(Base, QStringLiteral("LISTE_SOCIETE_MEMBRE"));
    });
}
