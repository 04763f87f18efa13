// Benchmark of the synchronisation of the memory entry builder: 10,000 entries of 10 lines, each
// with 2 due dates and 3 analytic lines, built in memory, then written into the dossier base by
// one synchroniser (all entries, in a thread of its own, waited for): on the Jet stand-in's file,
// then with the dossier base on the private MariaDB (KWE_MARIADB_* set, as ./test does) and the
// dossier published to its online copy on the same server. Beside each, the lower bound measured
// in the same run: the same rows inserted raw in one transaction (sqlite3 prepared statements on
// the file; plain client statements on the server), entries first, their codes read back with one
// select, then the lines, read back the same way, then the due dates and the analytic lines; on
// the server the same again into the online copy. Prints the figures; never fails on a time.
// Usage: SynchroniserEcritureLocaleBench [entries] [lines per entry]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "SqliteBrut.h"
#include "tests/accounting/BancGenererEcritureLocale.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <optional>

#include <QApplication>
#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mysql.h>
#include <stdexcept>
#include <thread>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbEcritures = 10000, NbLignesParEcriture = 10;
constexpr int KEcheancesParEcriture = 2, KAnalytiquesParEcriture = 3;
const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

class TSynchroBench : public TSynchroniserEcritureLocale {
public:
    TSynchroBench(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override
    {
        if (!Copie)
            throw std::runtime_error("no online copy");
        Copie->Lier(Base, Base.DatabaseName());
    }
    const kwebases::TBaseConstruite* Copie = nullptr;

private:
    const kwebases::TBaseConstruite& FBase;
};

void Construire(TGenererEcritureLocale& g)
{
    for (int i = 0; i < NbEcritures; ++i) {
        if (g.InitEcriture(2022, uint8_t(3 + i % 10), QLatin1Char('E'), QStringLiteral("OD"), false,
                           QStringLiteral("R%1").arg(i), QString(), TEcrStatut::tesDefaut, 0, 0)
            != eeOk)
            throw std::runtime_error("InitEcriture refused");
        for (int j = 0; j < NbLignesParEcriture; ++j) {
            const Currency montant = Currency::FromDouble(double((i + j / 2) % 500) + 0.25);
            const bool debit = j % 2 == 0;
            if (g._AjouterLigne(uint8_t(1 + (i + j) % 28), QStringLiteral("P%1").arg(i), QString(),
                                QStringLiteral("Ligne %1").arg(j), debit ? montant : Currency(),
                                debit ? Currency() : montant, QString::fromLatin1(KComptes[j % 5]), QString(), 1, 0,
                                QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                QString(), QString())
                != eeOk)
                throw std::runtime_error("line refused");
        }
        for (int k = 0; k < KEcheancesParEcriture; ++k)
            g._AjouterEcheance(0, EncodeDate(2022, 7, 1 + k), Currency::FromDouble(10.5 + k));
        for (int k = 0; k < KAnalytiquesParEcriture; ++k)
            g._AjouterAnalytique(1 + k % 2, QStringLiteral("S%1").arg(k), QStringLiteral("B"), QStringLiteral("C"),
                                 Currency::FromDouble(3.25 + k), Currency(), Currency());
        if (g.Valider(false) != eeOk)
            throw std::runtime_error("entry refused");
    }
}

// The columns a row is written with: every data column of the memory table but its code.
QStringList Colonnes(TKWEMemTable& t, const QString& Code)
{
    QStringList c;
    for (int i = 0; i < t.Fields().Count(); ++i)
        if (t.Fields()[i]->FieldName() != Code)
            c << t.Fields()[i]->FieldName();
    return c;
}

// ---- Raw sqlite3 ----

void Lier(sqlite3_stmt* St, int Rang, TField& F)
{
    if (F.IsNull()) {
        sqlite3_bind_null(St, Rang);
        return;
    }
    switch (F.DataType()) {
    case ftInteger: case ftSmallint: case ftWord: case ftBoolean: case ftAutoInc:
        sqlite3_bind_int(St, Rang, F.AsInteger());
        break;
    case ftFloat: case ftCurrency: case ftDateTime: case ftDate:
        sqlite3_bind_double(St, Rang, F.AsFloat());
        break;
    default: {
        const QByteArray b = F.AsString().toUtf8();
        sqlite3_bind_text(St, Rang, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    }
}

// The pending items kept for the raw insertion.
struct TElements {
    std::vector<TEcheance> Echeances;
    std::vector<TAnalytique> Analytiques;
};

double BrutSqlite(const QString& Fichier, TKWEMemTable& E, TKWEMemTable& L, const TElements& El)
{
    kwebench::TSqlite s(Fichier);
    const QStringList ce = Colonnes(E, QStringLiteral("ECR_CODE")), cl = Colonnes(L, QStringLiteral("LE_CODE"));
    auto marques = [](int n) { QStringList m; for (int i = 0; i < n; ++i) m << QStringLiteral("?"); return m.join(QLatin1Char(',')); };
    const auto debut = THorloge::now();
    s.Executer("BEGIN IMMEDIATE");
    sqlite3_stmt* ie = s.Preparer(QStringLiteral("INSERT INTO ECRITURE (%1) VALUES (%2)").arg(ce.join(QLatin1Char(',')), marques(int(ce.size()))).toUtf8().constData());
    for (E.First(); !E.Eof(); E.Next()) {
        for (int i = 0; i < ce.size(); ++i)
            Lier(ie, i + 1, *E.FieldByName(ce[i]));
        sqlite3_bind_int(ie, int(ce.indexOf(QStringLiteral("ECR_CODE_TEMP"))) + 1, E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger());
        sqlite3_bind_int(ie, int(ce.indexOf(QStringLiteral("ECR_THREADID"))) + 1, 1);
        sqlite3_step(ie);
        sqlite3_reset(ie);
    }
    sqlite3_finalize(ie);
    std::map<int, int> codes;
    sqlite3_stmt* lecture = s.Preparer("SELECT ECR_CODE, ECR_CODE_TEMP FROM ECRITURE WHERE ECR_THREADID = 1");
    while (sqlite3_step(lecture) == SQLITE_ROW)
        codes[sqlite3_column_int(lecture, 1)] = sqlite3_column_int(lecture, 0);
    sqlite3_finalize(lecture);
    sqlite3_stmt* il = s.Preparer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (%1) VALUES (%2)").arg(cl.join(QLatin1Char(',')), marques(int(cl.size()))).toUtf8().constData());
    for (L.First(); !L.Eof(); L.Next()) {
        for (int i = 0; i < cl.size(); ++i)
            Lier(il, i + 1, *L.FieldByName(cl[i]));
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("ECR_CODE"))) + 1, codes[L.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger()]);
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("LE_CODE_TEMP"))) + 1, L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger());
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("LE_THREADID"))) + 1, 1);
        sqlite3_step(il);
        sqlite3_reset(il);
    }
    sqlite3_finalize(il);
    std::map<int, int> lignes;
    lecture = s.Preparer("SELECT LE_CODE, LE_CODE_TEMP FROM LIGNE_ECRITURE WHERE LE_THREADID = 1");
    while (sqlite3_step(lecture) == SQLITE_ROW)
        lignes[sqlite3_column_int(lecture, 1)] = sqlite3_column_int(lecture, 0);
    sqlite3_finalize(lecture);
    sqlite3_stmt* ech = s.Preparer("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_REGL) VALUES (?, ?, ?, ?)");
    for (const TEcheance& e : El.Echeances) {
        sqlite3_bind_int(ech, 1, lignes[e.LE_CODE]);
        sqlite3_bind_double(ech, 2, double(e.ECH_DATE));
        sqlite3_bind_double(ech, 3, e.ECH_MONTANT.ToDouble());
        sqlite3_bind_text(ech, 4, "R", 1, SQLITE_STATIC);
        sqlite3_step(ech);
        sqlite3_reset(ech);
    }
    sqlite3_finalize(ech);
    sqlite3_stmt* ana = s.Preparer("INSERT INTO ANALYTIQUE (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_DEB_PIV, LE_CODE, ANA_QTE, "
                                   "ANA_QTE2) VALUES (?, ?, ?, ?, ?, ?, 0, 0)");
    for (const TAnalytique& a : El.Analytiques) {
        const QByteArray n1 = a.ANA_N1.toUtf8(), n2 = a.ANA_N2.toUtf8(), n3 = a.ANA_N3.toUtf8();
        sqlite3_bind_text(ana, 1, n1.constData(), n1.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ana, 2, n2.constData(), n2.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ana, 3, n3.constData(), n3.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(ana, 4, (a.ANA_DEB + a.ANA_CRE).ToDouble());
        sqlite3_bind_double(ana, 5, (a.ANA_DEB_PIV + a.ANA_CRE_PIV).ToDouble());
        sqlite3_bind_int(ana, 6, lignes[a.LE_CODE]);
        sqlite3_step(ana);
        sqlite3_reset(ana);
    }
    sqlite3_finalize(ana);
    s.Executer("UPDATE LIGNE_ECRITURE SET LE_CODE_TEMP = 0, LE_THREADID = 0 WHERE LE_THREADID = 1");
    s.Executer("UPDATE ECRITURE SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1");
    s.Executer("COMMIT");
    return Secondes(debut);
}

// ---- Raw MariaDB client ----

QString Litteral(MYSQL* M, TField& F)
{
    if (F.IsNull())
        return QStringLiteral("NULL");
    switch (F.DataType()) {
    case ftInteger: case ftSmallint: case ftWord: case ftBoolean: case ftAutoInc:
        return QString::number(F.AsInteger());
    case ftFloat: case ftCurrency:
        return QString::number(F.AsFloat(), 'f', 4);
    case ftDateTime: case ftDate:
        return QStringLiteral("'1899-12-30 00:00:00' + INTERVAL %1 DAY").arg(qint64(F.AsFloat()));
    default: {
        const QByteArray b = F.AsString().toUtf8();
        QByteArray e(b.size() * 2 + 1, '\0');
        e.resize(int(mysql_real_escape_string(M, e.data(), b.constData(), (unsigned long)b.size())));
        return QLatin1Char('\'') + QString::fromUtf8(e) + QLatin1Char('\'');
    }
    }
}

// One client connection to a schema of the server; null when it cannot connect.
MYSQL* Connecter(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port),
                            nullptr, 0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

void Envoyer(MYSQL* M, const QString& Sql)
{
    if (mysql_query(M, Sql.toUtf8().constData()) != 0)
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(M));
}

// The two columns of each row of a select, as a map of the second to the first.
std::map<int, int> LireCodes(MYSQL* M, const QString& Sql)
{
    std::map<int, int> codes;
    Envoyer(M, Sql);
    if (MYSQL_RES* r = mysql_store_result(M)) {
        while (MYSQL_ROW row = mysql_fetch_row(r))
            codes[std::atoi(row[1])] = std::atoi(row[0]);
        mysql_free_result(r);
    }
    return codes;
}

QString Montant(Currency C) { return QString::number(C.ToDouble(), 'f', 4); }
QString Date(TDateTime D) { return QStringLiteral("'1899-12-30' + INTERVAL %1 DAY").arg(qint64(double(D))); }

double BrutMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QString& SchemaCopie,
                   TKWEMemTable& E, TKWEMemTable& L, const TElements& El)
{
    MYSQL* m = Connecter(Serveur, Schema);
    if (!m)
        return 0;
    MYSQL* c = SchemaCopie.isEmpty() ? nullptr : Connecter(Serveur, SchemaCopie);
    const QStringList ce = Colonnes(E, QStringLiteral("ECR_CODE")), cl = Colonnes(L, QStringLiteral("LE_CODE"));
    const auto debut = THorloge::now();
    Envoyer(m, QStringLiteral("START TRANSACTION"));
    for (E.First(); !E.Eof(); E.Next()) {
        QStringList v;
        for (const QString& col : ce)
            v << (col == QLatin1String("ECR_CODE_TEMP") ? QString::number(E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger())
                  : col == QLatin1String("ECR_THREADID") ? QStringLiteral("1")
                                                         : Litteral(m, *E.FieldByName(col)));
        Envoyer(m, QStringLiteral("INSERT INTO ecriture (%1) VALUES (%2)").arg(ce.join(QLatin1Char(',')), v.join(QLatin1Char(','))));
    }
    const std::map<int, int> codes = LireCodes(m, QStringLiteral("SELECT ECR_CODE, ECR_CODE_TEMP FROM ecriture WHERE ECR_THREADID = 1"));
    for (L.First(); !L.Eof(); L.Next()) {
        QStringList v;
        for (const QString& col : cl)
            v << (col == QLatin1String("ECR_CODE")       ? QString::number(codes.at(L.FieldByName(col)->AsInteger()))
                  : col == QLatin1String("LE_CODE_TEMP") ? QString::number(L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger())
                  : col == QLatin1String("LE_THREADID")  ? QStringLiteral("1")
                                                         : Litteral(m, *L.FieldByName(col)));
        Envoyer(m, QStringLiteral("INSERT INTO ligne_ecriture (%1) VALUES (%2)").arg(cl.join(QLatin1Char(',')), v.join(QLatin1Char(','))));
    }
    const std::map<int, int> lignes = LireCodes(m, QStringLiteral("SELECT LE_CODE, LE_CODE_TEMP FROM ligne_ecriture WHERE LE_THREADID = 1"));
    for (const TEcheance& e : El.Echeances)
        Envoyer(m, QStringLiteral("INSERT INTO echeance (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_REGL) VALUES (%1, %2, %3, 'R')")
                       .arg(lignes.at(e.LE_CODE)).arg(Date(e.ECH_DATE), Montant(e.ECH_MONTANT)));
    for (const TAnalytique& a : El.Analytiques)
        Envoyer(m, QStringLiteral("INSERT INTO analytique (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_DEB_PIV, LE_CODE, ANA_QTE, ANA_QTE2) "
                                  "VALUES ('%1', '%2', '%3', %4, %5, %6, 0, 0)")
                       .arg(a.ANA_N1, a.ANA_N2, a.ANA_N3, Montant(a.ANA_DEB + a.ANA_CRE), Montant(a.ANA_DEB_PIV + a.ANA_CRE_PIV))
                       .arg(lignes.at(a.LE_CODE)));
    Envoyer(m, QStringLiteral("UPDATE ligne_ecriture SET LE_CODE_TEMP = 0, LE_THREADID = 0 WHERE LE_THREADID = 1"));
    Envoyer(m, QStringLiteral("UPDATE ecriture SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1"));
    Envoyer(m, QStringLiteral("COMMIT"));
    if (c) {
        // The online copy: entries keyed by their dossier codes, lines under the online entries.
        Envoyer(c, QStringLiteral("START TRANSACTION"));
        for (E.First(); !E.Eof(); E.Next()) {
            const int temp = E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger();
            Envoyer(c, QStringLiteral("INSERT INTO ecriture (ecr_annee, ecr_mois, ecr_mon, ecr_ext, ecr_ref, jnl_code, ecr_ged, "
                                      "ecr_code_mdb, ecr_code_temp, ecr_threadid) VALUES (%1, %2, %3, 0, %4, %5, '', %6, %7, 1)")
                           .arg(E.FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger())
                           .arg(E.FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger())
                           .arg(Litteral(c, *E.FieldByName(QStringLiteral("ECR_MON"))),
                                Litteral(c, *E.FieldByName(QStringLiteral("ECR_REF"))),
                                Litteral(c, *E.FieldByName(QStringLiteral("JNL_CODE"))))
                           .arg(codes.at(temp))
                           .arg(temp));
        }
        const std::map<int, int> enLigne = LireCodes(c, QStringLiteral("SELECT ecr_code, ecr_code_temp FROM ecriture WHERE ecr_threadid = 1"));
        for (L.First(); !L.Eof(); L.Next()) {
            auto f = [&](const char* n) { return Litteral(c, *L.FieldByName(QString::fromLatin1(n))); };
            Envoyer(c, QStringLiteral("INSERT INTO ligne_ecriture (le_jour, le_piece, le_lib, le_deb_org, le_cre_org, le_deb_piv, "
                                      "le_cre_piv, cpt_code, le_ordre, le_code_mdb, ecr_code) VALUES (%1, %2, %3, %4, %5, %6, %7, "
                                      "%8, %9, %10, %11)")
                           .arg(f("LE_JOUR"), f("LE_PIECE"), f("LE_LIB"), f("LE_DEB_ORG"), f("LE_CRE_ORG"), f("LE_DEB_PIV"),
                                f("LE_CRE_PIV"), f("CPT_CODE"), f("LE_ORDRE"))
                           .arg(lignes.at(L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger()))
                           .arg(enLigne.at(L.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger())));
        }
        std::map<int, int> lignesEnLigne = LireCodes(c, QStringLiteral("SELECT le_code, le_code_mdb FROM ligne_ecriture"));
        for (const TEcheance& e : El.Echeances)
            Envoyer(c, QStringLiteral("INSERT INTO echeance (le_code, ech_date, ech_montant, ech_regl, ech_code_mdb) VALUES (%1, %2, "
                                      "%3, 'R', 0)")
                           .arg(lignesEnLigne[lignes.at(e.LE_CODE)])
                           .arg(Date(e.ECH_DATE), Montant(e.ECH_MONTANT)));
        for (const TAnalytique& a : El.Analytiques)
            Envoyer(c, QStringLiteral("INSERT INTO analytique (ana_n1, ana_n2, ana_n3, ana_deb_org, ana_deb_piv, le_code, ana_qte, "
                                      "ana_qte2) VALUES ('%1', '%2', '%3', %4, %5, %6, 0, 0)")
                           .arg(a.ANA_N1, a.ANA_N2, a.ANA_N3, Montant(a.ANA_DEB + a.ANA_CRE), Montant(a.ANA_DEB_PIV + a.ANA_CRE_PIV))
                           .arg(lignesEnLigne[lignes.at(a.LE_CODE)]));
        Envoyer(c, QStringLiteral("UPDATE ecriture SET ecr_code_temp = 0, ecr_threadid = 0 WHERE ecr_threadid = 1"));
        Envoyer(c, QStringLiteral("COMMIT"));
    }
    const double s = Secondes(debut);
    mysql_close(m);
    if (c)
        mysql_close(c);
    return s;
}

void Passe(const char* Titre, kwebases::TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales(), Moteur, Serveur);
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
    // On the server, the dossier is published in real time to its online copy.
    std::optional<kwebases::TBaseConstruite> copie;
    if (Serveur) {
        copie.emplace(DescriptionCopieEnLigneSynchro(), kwebases::TMoteurBase::MariaDB, banc.Racine(), *Serveur);
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        if (!DossierPublieWeb(false))
            throw std::runtime_error("the dossier is not published");
    }
    TGenererEcritureLocale g(tmgeMultiEcriture);
    g.SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
    Construire(g);
    const TElements elements{g.EcheancesASynchro(), g.AnalytiqueASynchro()};
    // The same rows, kept for the raw insertion.
    TKWEMemTable e, l;
    e.LoadFromDataSet(g.TableEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));
    l.LoadFromDataSet(g.TableLigneEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));

    TRemiseSynchroEcritureLocale r;
    r.Asynchrone = true;
    r.KbmMemTableEcriture = &g.TableEcritureLocale();
    r.KbmMemTableLigneEcriture = &g.TableLigneEcritureLocale();
    r.ListeBalance = &g.BalanceASynchro();
    r.ListeEcheances = &g.EcheancesASynchro();
    r.ListeAnalytique = &g.AnalytiqueASynchro();
    r.SynchroniserSelvo = copie.has_value();
    r.DictionnaireCompteSelvo = &g.CompteSelvo();
    r.ListeEcritureSelvo = &g.EcritureSelvoASynchro();
    r.ListeLigneEcritureSelvo = &g.LigneEcritureSelvoASynchro();
    auto debut = THorloge::now();
    TSynchroBench s(r, banc.BaseDossier());
    s.Copie = copie ? &*copie : nullptr;
    s.Executer();
    // The time of each step, by its label, read from the run's progress while it goes.
    std::vector<std::pair<QString, double>> etapes;
    auto repere = THorloge::now();
    QString libelle;
    while (s.ObtenirAvancementSynchro().Etat == ttesEnCours) {
        const QString l = s.ObtenirAvancementSynchro().Libelle;
        if (l != libelle) {
            if (!libelle.isEmpty())
                etapes.emplace_back(libelle, Secondes(repere));
            libelle = l;
            repere = THorloge::now();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!libelle.isEmpty())
        etapes.emplace_back(libelle, Secondes(repere));
    s.AttendreFin();
    const double synchro = Secondes(debut);
    for (const auto& [l, d] : etapes)
        std::printf("    %-55s %.3f s\n", l.toUtf8().constData(), d);
    if (s.ObtenirEcrCodeDistant(-4) <= 0)
        throw std::runtime_error("the synchronisation did not write the entries");
    const double brut = Moteur == kwebases::TMoteurBase::MariaDB
                            ? BrutMariaDB(*Serveur, banc.BaseDossier().Schema(), copie ? copie->Schema() : QString(), e, l, elements)
                            : BrutSqlite(banc.BaseDossier().Fichier(), e, l, elements);
    std::printf("  %s: %d entries + %d lines + %zu due dates + %zu analytic lines synchronised%s: %.3f s\n", Titre,
                e.RecordCount(), l.RecordCount(), elements.Echeances.size(), elements.Analytiques.size(),
                copie ? " (and copied online)" : "", synchro);
    std::printf("  %s: lower bound, the same rows inserted raw in one transaction: %.3f s\n", Titre, brut);
    std::printf("  %s: ratio %.1f (aim: 3 or less)\n", Titre, brut > 0 ? synchro / brut : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbEcritures = std::atoi(argv[1]);
    if (argc > 2)
        NbLignesParEcriture = std::max(2, std::atoi(argv[2]) / 2 * 2);
    try {
        std::printf("Synchronisation of the memory entry builder\n");
        Passe("Jet stand-in file", kwebases::TMoteurBase::Jet, std::nullopt);
        if (const auto serveur = kwetest::ServeurMariaDB())
            Passe("dossier on MariaDB", kwebases::TMoteurBase::MariaDB, serveur);
        else
            std::printf("  no MariaDB server (KWE_MARIADB_* unset): the server pass is not measured\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
