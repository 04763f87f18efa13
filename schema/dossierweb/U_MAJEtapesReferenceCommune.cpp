// The common reference data and the security grants. Values read from files and bases are written
// into the statements as Jet literals (the MySQL engine rewrites them for the server).
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"

#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_Transaction.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "schema/dossierweb/U_LectureFichiersReference.h"

#include <QFile>
#include <QMultiHash>
#include <QSet>

namespace {

// Holds the one provider shared by DeclarerBaseWebComptaCommune and BaseWebRef. A function-local
// static is built at the first call, so another module may declare its provider at any moment of
// the start-up. The reference lets the declaration replace the value in place.
TBaseWebComptaCommune& BaseWebComptaCommuneCourante()
{
    static TBaseWebComptaCommune fournisseur;
    return fournisseur;
}

// Text read from files and bases passes through here before it enters a statement, so that a quote
// inside a label or keyword stays part of the value.
QString TexteRef(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// The web copy of the common accounting base when the open firm works with the central client
// service and the copy is connected; null otherwise. A client-service firm whose program declared
// no web base gets one line in the log naming the step whose copy is not made.
TKWEDataBase* BaseWebRef(const QString& Etape, const QString& Table)
{
    if (!EstCabinetOxaClient(QString()))
        return nullptr;
    // Calling an empty std::function throws, so the provider is tested before it is called. A
    // provider that returns null ends in the same log line as no provider at all.
    TKWEDataBase* base = BaseWebComptaCommuneCourante() ? BaseWebComptaCommuneCourante()() : nullptr;
    if (!base) {
        KWELog::Signaler(QStringLiteral("%1 : copie web de la table \"%2\" non effectuée, aucune base web de la comptabilité "
                                        "n'est déclarée.")
                             .arg(Etape, Table));
        return nullptr;
    }
    // A declared base that is not connected also gives null, but without a log line; callers see
    // both cases as "no copy to make".
    return base->Connected() ? base : nullptr;
}

// Rebuilds a web table from the rows of the DAO recordset: the table dropped and created, emptied,
// then one insert per row with the first columns of the recordset.
void CopierWebRef(TKWEDataBase* Web, const QString& Table, const QString& Creation, TDAORecordset Lignes,
                  const QStringList& Colonnes)
{
    // Valider is reached only when every statement has passed; an exception leaves the function
    // before it and goes up to the calling step.
    TTransaction lot(Web);
    lot.ExecuterSQL(QStringLiteral("DROP TABLE IF EXISTS ") + Table);
    lot.ExecuterSQL(Creation);
    lot.ExecuterSQL(QStringLiteral("delete from %1;").arg(Table));
    for (Lignes.MoveFirst(); !Lignes.Eof(); Lignes.MoveNext()) {
        QStringList valeurs;
        // Each value is written as a text literal whatever its type in the source, and an empty
        // QVariant becomes an empty string.
        for (const QString& c : Colonnes)
            valeurs << TexteRef(Lignes.Value(c).toString());
        // The columns are named because both web tables also have an AUTO_INCREMENT column
        // (CAT_CODE, MI_ID). It is left out of the insert, so the server numbers the rows itself
        // and the web numbers need not equal those of the source base.
        lot.ExecuterSQL(QStringLiteral("insert into %1(%2) values(%3);")
                            .arg(Table, Colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", "))));
    }
    lot.Valider();
}

// Joins the roots in the CommaText form: "401" and "411" give 401,411, and an element holding a
// comma or a space is quoted so that the list can be read back.
QString TexteVirguleRef(const QStringList& Elements)
{
    TStringList l;
    for (const QString& e : Elements)
        l.Add(e);
    return l.CommaText();
}

// Grants each function of the list to the profiles that Condition selects. Condition is appended
// to a WHERE clause that already has two tests, so it must be empty or begin with " AND". A
// profile is known here only by its rows in SECURITE_FONCTION, and ADMI and RIEN are left out.
void AccorderFonctionsRef(const QString& Condition, const QStringList& Fonctions)
{
    ExecuterEtapeSurBase(
        QStringLiteral("C_COMMUN"), ParametrageCommun().RepCommun + QStringLiteral("/C_COMMUN.MDB"), TLiaisonEtapeMAJ::Commune,
        [&](TKWEDataBase& Base) {
            auto profils = KWEBdd::CreerRequete(&Base,
                                                QStringLiteral("SELECT DISTINCT SECU_CODE FROM SECURITE_FONCTION WHERE (SECU_CODE <> "
                                                               "\"ADMI\") AND (SECU_CODE <> \"RIEN\")")
                                                    + Condition,
                                                true);
            // The codes are copied out before the first insert, because the inserts go into the
            // very table the query reads.
            QStringList codes;
            for (profils->First(); !profils->Eof(); profils->Next())
                codes << profils->FieldByName(QStringLiteral("SECU_CODE"))->AsString();
            for (const QString& profil : codes)
                for (const QString& fonction : Fonctions) {
                    // Each pair is looked up just before it is inserted, which makes the step
                    // repeatable: a profile that already holds CDDI but not CGAS or CGIM receives
                    // only those two, and a second run adds nothing.
                    const bool accordee =
                        !KWEBdd::CreerRequete(&Base,
                                              QStringLiteral("SELECT SECU_CODE FROM SECURITE_FONCTION WHERE (SECU_CODE = %1) AND "
                                                             "(FONC_CODE = %2)")
                                                  .arg(TexteRef(profil), TexteRef(fonction)),
                                              true)
                             ->Eof();
                    if (!accordee)
                        KWEBdd::ExecuterSQL(&Base, QStringLiteral("INSERT INTO SECURITE_FONCTION (SECU_CODE, FONC_CODE) VALUES(%1, %2)")
                                                       .arg(TexteRef(profil), TexteRef(fonction)));
                }
        });
}

}   // namespace

// The previous provider is handed back so that the caller can declare it again later. Moving from
// the static leaves it in an unspecified state, hence the assignment that follows at once.
TBaseWebComptaCommune DeclarerBaseWebComptaCommune(TBaseWebComptaCommune Fournisseur)
{
    TBaseWebComptaCommune ancien = std::move(BaseWebComptaCommuneCourante());
    BaseWebComptaCommuneCourante() = std::move(Fournisseur);
    return ancien;
}

TBaseWebComptaCommune BaseWebComptaCommuneDeclaree() { return BaseWebComptaCommuneCourante(); }

// Works line by line on the parsed section. A line is dropped when its chart is unknown, when the
// category already has roots, or when none of its roots fits the chart; otherwise it becomes an
// insert or an update. Roots already stored are therefore never overwritten. The web copy is
// rebuilt after the loop, even if no line changed anything.
void TMajCategorie::Executer()
{
    QFile f(Donnees());
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible d'ouvrir le fichier \"%1\" !").arg(Donnees()));
    const TSectionCategorie section = AnalyserSectionCategorie(f.readAll());
    // The reference charts and their roots.
    QSet<QString> plans;
    {
        // Chart codes are put in upper case here and again at each lookup, so the data file and
        // the bases may differ in case.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT PR_CODE FROM PLAN_REFERENCE"), true);
        for (q->First(); !q->Eof(); q->Next())
            plans.insert(q->FieldByName(QStringLiteral("PR_CODE"))->AsString().toUpper());
    }
    // One chart has many roots, hence a multi-valued hash with the chart code in upper case as
    // key.
    QMultiHash<QString, QString> racines;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT RR_RAC, PR_CODE FROM RACINE_REFERENCE"), true);
        for (q->First(); !q->Eof(); q->Next())
            racines.insert(q->FieldByName(QStringLiteral("PR_CODE"))->AsString().toUpper(),
                           q->FieldByName(QStringLiteral("RR_RAC"))->AsString());
    }
    // Tested before the loop, since both the search in CATEGORIE and the writes go through this
    // connection.
    TDAODatabase* dao = DB();
    if (!dao)
        throw EExecuterDB(QStringLiteral("Base de données non ouverte !"));
    for (const TLigneCategorie& l : section.Lignes) {
        if (!plans.contains(l.Plan.toUpper()))
            continue;
        // The recordset is opened again for every line so that it shows the rows written by the
        // lines before. If the file repeats a label and chart, the second line finds the roots of
        // the first and is skipped.
        TDAORecordset categories = dao->OpenRecordset(QStringLiteral("SELECT * FROM CATEGORIE"));
        categories.FindFirst(QStringLiteral("CAT_LIB = %1 AND PR_CODE = %2").arg(TexteRef(l.Libelle), TexteRef(l.Plan)));
        // Only a category that is absent, or present with empty roots, goes further.
        if (!categories.NoMatch() && categories.Value(QStringLiteral("CAT_RACINES")).toString().isEmpty())
            continue;
        // The roots some reference root of the chart begins.
        const QStringList references = racines.values(l.Plan.toUpper());
        QStringList gardees;
        // A root of the file is kept when it equals or extends a reference root: with reference
        // 401, the root 4011 is kept, while 40 is refused because it does not start with 401.
        // Refused roots are logged one by one and do not stop the others from being written.
        for (const QString& r : l.Racines) {
            bool trouvee = false;
            for (const QString& ref : references)
                if (r.startsWith(ref)) {
                    trouvee = true;
                    break;
                }
            if (trouvee)
                gardees << r;
            else
                KWELog::Signaler(QStringLiteral("TMajCategorie : Racine \"%1\" non trouvée pour la catégorie \"%2\" dans le plan de "
                                                "référence \"%3\"")
                                     .arg(r, l.Libelle, l.Plan));
        }
        // With no root left, an absent category is not created and an empty one stays empty.
        if (gardees.isEmpty())
            continue;
        const QString texteRacines = TexteVirguleRef(gardees);
        if (categories.NoMatch()) {
            // The column names come from the data file and cannot be quoted like values, so each
            // one is trimmed and passed to VerifierIdentifiant before it enters the statement. The
            // values are always given as label, roots, chart: the section must name exactly three
            // columns, in that order.
            QStringList colonnes = section.Colonnes.split(QLatin1Char(','));
            for (QString& c : colonnes) {
                c = c.trimmed();
                KWEBdd::VerifierIdentifiant(c);
            }
            dao->Execute(QStringLiteral("INSERT INTO CATEGORIE (%1) VALUES (%2, %3, %4)")
                             .arg(colonnes.join(QStringLiteral(", ")), TexteRef(l.Libelle), TexteRef(texteRacines), TexteRef(l.Plan)));
        } else
            dao->Execute(QStringLiteral("UPDATE CATEGORIE SET CAT_RACINES = %1 WHERE CAT_LIB = %2 AND PR_CODE = %3")
                             .arg(TexteRef(texteRacines), TexteRef(l.Libelle), TexteRef(l.Plan)));
    }
    // CAT_CODE is not copied. The web table is dropped and filled again at each run, so its
    // numbers belong to the web copy alone.
    if (TKWEDataBase* web = BaseWebRef(QStringLiteral("TMajCategorie"), QStringLiteral("categorie")))
        CopierWebRef(web, QStringLiteral("categorie"),
                     QStringLiteral("CREATE TABLE IF NOT EXISTS categorie (CAT_CODE int(11) NOT NULL AUTO_INCREMENT, CAT_LIB "
                                    "varchar(50) DEFAULT '', CAT_RACINES longtext, PR_CODE varchar(3) DEFAULT '', PRIMARY KEY "
                                    "(CAT_CODE), KEY CAT_LIB (CAT_LIB)) ENGINE=MyISAM DEFAULT CHARSET=latin1"),
                     dao->OpenRecordset(QStringLiteral("SELECT CAT_LIB, CAT_RACINES, PR_CODE FROM CATEGORIE")),
                     {QStringLiteral("CAT_LIB"), QStringLiteral("CAT_RACINES"), QStringLiteral("PR_CODE")});
}

void TMajPlafond::Executer()
{
    struct TPlafond {
        int Annee, Taux, Montant;
    };
    // Each year has the same four amounts, 30000, 20300, 18300 and 9900. Only the rate of the last
    // row moves, from 155 in 2017 to 130 in 2021.
    static const TPlafond KPlafonds[] = {
        {2017, -1, 30000}, {2017, 19, 20300}, {2017, 59, 18300}, {2017, 155, 9900},
        {2018, -1, 30000}, {2018, 19, 20300}, {2018, 59, 18300}, {2018, 150, 9900},
        {2019, -1, 30000}, {2019, 19, 20300}, {2019, 59, 18300}, {2019, 140, 9900},
        {2020, -1, 30000}, {2020, 19, 20300}, {2020, 59, 18300}, {2020, 135, 9900},
        {2021, -1, 30000}, {2021, 19, 20300}, {2021, 59, 18300}, {2021, 130, 9900},
    };
    QSet<QString> presents;
    // Builds the comparison key of a row: 1 January 2019, rate 140 and amount 9900 give
    // "2019-1-1|140|9900". The stored rows and the constant rows must both go through this
    // function, as the numbers are not padded.
    const auto cle = [](int Annee, int Mois, int Jour, int Taux, int Montant) {
        return QStringLiteral("%1-%2-%3|%4|%5").arg(Annee).arg(Mois).arg(Jour).arg(Taux).arg(Montant);
    };
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                  QStringLiteral("SELECT PLC_DATE, PLC_TX_CO2, PLC_MONTANT FROM PLAFOND_CO2"), true);
    for (q->First(); !q->Eof(); q->Next()) {
        int a = 0, m = 0, j = 0;
        // Only year, month and day enter the key, so a time stored with the date does not make a
        // row look absent.
        DecodeDate(q->FieldByName(QStringLiteral("PLC_DATE"))->AsDateTime(), a, m, j);
        presents.insert(cle(a, m, j, q->FieldByName(QStringLiteral("PLC_TX_CO2"))->AsInteger(),
                            q->FieldByName(QStringLiteral("PLC_MONTANT"))->AsInteger()));
    }
    // A row counts as present only if date, rate and amount all agree. A stored row with the same
    // date and rate but another amount is left as it is, and the constant row is added beside it.
    for (const TPlafond& p : KPlafonds)
        if (!presents.contains(cle(p.Annee, 1, 1, p.Taux, p.Montant)))
            KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"),
                                QStringLiteral("INSERT INTO PLAFOND_CO2 (PLC_DATE, PLC_TX_CO2, PLC_MONTANT) VALUES (%1, %2, %3)")
                                    .arg(KWEValSQLJet::Dialecte().LaDate(EncodeDate(p.Annee, 1, 1)))
                                    .arg(p.Taux)
                                    .arg(p.Montant));
}

void TMajMirf::Executer()
{
    // A single existing row stops the step: the files fill an empty table and are never merged
    // into a list already in use.
    if (KWEBdd::CompterNbEnregTable(QStringLiteral("DB_C_COMPTA"), QStringLiteral("MIRF")) > 0)
        return;
    QSet<QString> presents;
    // The type serves twice, as the suffix of the file name (MIRF_AVOIR, MIRF_DATE) and as the
    // MI_TYPE value. An absent file only leaves its type without keywords, whereas a file that
    // exists but cannot be opened raises an exception.
    for (const char* type : {"AVOIR", "DATE", "HT", "PIECE", "SEPFACT", "TTC", "TVA"}) {
        QFile f(ParametrageCommun().RepProgramme + QStringLiteral("/MIRF_") + QLatin1String(type));
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Impossible d'ouvrir le fichier \"%1\" !").arg(f.fileName()));
        for (const QString& valeur : AnalyserFichierMirf(f.readAll())) {
            // Duplicates are judged by type and by value without regard to case: "Facture" then
            // "FACTURE" in one file give one row, with the first spelling. The same word under two
            // types gives two rows.
            const QString paire = QLatin1String(type) + QLatin1Char('|') + valeur.toUpper();
            if (presents.contains(paire))
                continue;
            presents.insert(paire);
            KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), QStringLiteral("INSERT INTO MIRF (MI_TYPE, MI_VALEUR) VALUES (%1, %2)")
                                                                   .arg(TexteRef(QLatin1String(type)), TexteRef(valeur)));
        }
    }
}

void TMajMirfMySQL::Executer()
{
    // The web base is asked for first, so a firm without a web copy leaves here and needs no open
    // DAO connection.
    TKWEDataBase* web = BaseWebRef(QStringLiteral("TMajMirfMySQL"), QStringLiteral("mirf"));
    if (!web)
        return;
    TDAODatabase* dao = DB();
    if (!dao)
        throw EExecuterDB(QStringLiteral("Base de données non ouverte !"));
    // The primary key is the pair of type and value under a binary collation, so values that
    // differ only in case are distinct keys. Of the columns selected from MIRF, only the two
    // listed are sent; MI_ID is numbered by the server.
    CopierWebRef(web, QStringLiteral("mirf"),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS mirf (MI_TYPE varchar(10) COLLATE latin1_bin NOT NULL DEFAULT '', "
                                "MI_VALEUR varchar(50) COLLATE latin1_bin NOT NULL DEFAULT '', MI_ID int(11) NOT NULL "
                                "AUTO_INCREMENT, PRIMARY KEY (MI_TYPE, MI_VALEUR), UNIQUE KEY MI_ID_UNIQUE (MI_ID)) "
                                "ENGINE=MyISAM DEFAULT CHARSET=latin1 COLLATE=latin1_bin"),
                 dao->OpenRecordset(QStringLiteral("SELECT * FROM MIRF")), {QStringLiteral("MI_TYPE"), QStringLiteral("MI_VALEUR")});
}

void TMajSecuriteFonctionQGEN::Executer()
{
    AccorderFonctionsRef(QStringLiteral(" AND (FONC_CODE = \"QGEN\")"),
                         {QStringLiteral("CDDI"), QStringLiteral("CGAS"), QStringLiteral("CGIM")});
}
void TMajSecuriteFonctionTDAS::Executer() { AccorderFonctionsRef(QString(), {QStringLiteral("TDAS")}); }
void TMajSecuriteFonctionTDBQ::Executer()
{
    AccorderFonctionsRef(QStringLiteral(" AND (FONC_CODE = \"TDOS\")"), {QStringLiteral("TDBQ")});
}
void TMajSecuriteFonctionCVAL::Executer()
{
    AccorderFonctionsRef(QStringLiteral(" AND (FONC_CODE = \"CTDC\")"), {QStringLiteral("CVAL")});
}
