// Benchmark of a whole web data integration: the driver run forced, non-interactively (the review
// window confirmed with "&Intégrer", every question answered "Oui", the lists closed), on a dossier
// file of the Jet stand-in and its online copy on the private MariaDB (KWE_MARIADB_* set, as ./test
// does). The online copy holds a number of web entries of five lines each in 10 journals (one due
// date on the supplier line, one analytic line on the first expense line), journal operations
// (half "CSAI" statements replayed, half "CPLC" account changes) and bank statements sent back by
// the client (four lines each).
// Beside it, the lower bound measured in the same run: the same reads from the online copy and
// the same inserts, updates and deletes into the dossier (raw sqlite3 on its file) and the online
// copy (raw client statements), each sent as a plain prepared statement; each web entry one
// transaction of the dossier (with the marks it owes the copy noted), then one of the copy for
// its marks, then one of the dossier clearing the owed marks, as the integration commits a web
// entry; the rest one transaction a side. The dossier's durable commits are counted.
// Prints the figures; never fails on a time.
// Usage: IntegrationDonneesWebBench [entries] [operations] [statements]
//   the figures of record: 2000 500 50 (10,000 lines); the default is smaller so that a sanitized
//   build finishes in about a minute.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_RecupEcrWeb.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"
#include "bench/SqliteBrut.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "core/U_KWEDemarrage.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"

#include "platform/jet/JetBase.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdio>
#include <mysql.h>
#include <tuple>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

using kwecompta::TDescriptionBase;
using kwebases::TTableBase;

// Keeps the part before the colon of each space-separated column: "ECR_CODE:A ECR_DATE_VAL:D"
// gives ECR_CODE and ECR_DATE_VAL. Types are dropped, so two declarations of a column compare
// equal by name.
QStringList NomsColonnes(const QString& Colonnes)
{
    QStringList noms;
    for (const QString& c : Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        noms << c.section(QLatin1Char(':'), 0, 0);
    return noms;
}

// Adds the tables of Autre to d, and to a table both hold the columns d lacks.
void Fusionner(TDescriptionBase& d, const TDescriptionBase& Autre)
{
    // Tables are matched by exact name. An unknown table is copied whole; for a known one only the
    // column list grows, so the label, key and relations of d stay, as does the type of a column
    // both declare. The rows of Autre are not taken over.
    for (const TTableBase& t : Autre.Tables) {
        auto it = std::find_if(d.Tables.begin(), d.Tables.end(), [&t](const TTableBase& x) { return x.Nom == t.Nom; });
        if (it == d.Tables.end()) {
            d.Tables.push_back(t);
            continue;
        }
        const QStringList presentes = NomsColonnes(it->Colonnes);
        // The column is appended with its type, after the existing ones, so the order of the
        // columns already in d does not change.
        for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!presentes.contains(c.section(QLatin1Char(':'), 0, 0)))
                it->Colonnes += QLatin1Char(' ') + c;
    }
}

// Statement numbers start at 1, so the codes run from 101. The dossier side and the online copy
// both take their codes from here, which is what makes a returned statement match a known one.
int CodeReleve(int r) { return 100 + r; }
int CodeLigneReleve(int r, int l) { return r * 10 + l; }

// The dossier: the review's fixture with the copy's entry columns, due dates managed, analytic
// lines on one level, and the accounts the journal operations rename.
void DossierBanc(TDescriptionBase& d, int Operations)
{
    kwerecup::AnalytiqueEtComptesLocaux(d, 1);
    kwecompta::RemplacerTable(
        d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
            QStringLiteral("ECR_CODE:A ECR_COL_BLOQUE:T10 ECR_DATE_VAL:D ECR_COL_VAL:T10 ECR_EXT:B ") + QLatin1String(kweintegration::KColonnesEcriture)});
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:A LE_DEB_PIV:C LE_CRE_PIV:C TVA_CODE:T16 LE_GED:T32 LE_LET:T5 LE_LETP1:L LE_DATE:D ")
                                      + QLatin1String(kweintegration::KColonnesLigne),
                                  {QStringLiteral("CPT_CODE=CPT_CODE"), QStringLiteral("ECR_CODE=ECR_CODE")}});
    kwecompta::RemplacerTable(d, {QStringLiteral("ECHEANCE"), QStringLiteral("the due dates"), QStringLiteral("ECH_CODE"),
                                  QStringLiteral("ECH_CODE:A LE_CODE:L ECH_DATE:D ECH_MONTANT:C")});
    kwecompta::RemplacerTable(d, {QStringLiteral("ANALYTIQUE"), QStringLiteral("the analytic lines"), QStringLiteral("ANA_CODE"),
                                  QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:C ANA_CRE_ORG:C "
                                                 "ANA_DEB_PIV:C ANA_CRE_PIV:C")});
    // Extra tables and columns are gathered here and merged in one go. The entries with an empty
    // label and key exist only to bring columns to a table d already has, since Fusionner reads
    // nothing but their column list in that case.
    TDescriptionBase groupements;
    groupements.Tables = {{QStringLiteral("REGROUPEMENT"), QStringLiteral("the entry groupings"), QStringLiteral("REG_CODE"),
                           QStringLiteral("REG_CODE:T20 REG_LIBELLE:T50")},
                          {QStringLiteral("COMPTE"), QString(), QString(), QStringLiteral("CPT_REGROUP_EC:T20")},
                          // What the lettering and reconciliation steps read.
                          {QStringLiteral("LIGNE_ECRITURE"), QString(), QString(), QStringLiteral("LE_RAPP:D RBQ_CODE:L")},
                          {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the archived entries"), QStringLiteral("HE_CODE"),
                           QStringLiteral("HE_CODE:L JNL_CODE:T4")},
                          {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived lines"), QStringLiteral("HLE_CODE"),
                           QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13 HLE_RAPP:D RBQ_CODE:L")},
                          {QStringLiteral("RELEVE_BQ"), QStringLiteral("the bank statements"), QStringLiteral("RBQ_CODE"),
                           QStringLiteral("RBQ_CODE:A JNL_CPT_CODE:T13 RBQ_DATE:D RBQ_SOLDE:C RBQ_ENCOURS:L")},
                          {QStringLiteral("JOURNAL"), QString(), QString(), kwecompta::ColonnesJournal()},
                          // What the bank-line import reads.
                          {QStringLiteral("COMPTE"), QString(), QString(), QStringLiteral("TVA_CODE:T16")}};
    kwecompta::RemplacerTable(d, {QStringLiteral("KWE_BANQUE_LIGNE"), QStringLiteral("the statement lines"), QStringLiteral("KWE_LI_CODE"),
                                  QStringLiteral("KWE_LI_CODE:A KWE_CODE:L KWE_LI_LOT:L KWE_LI_ORDRE:L KWE_LI_CPT:T13 KWE_LI_PIE:T20 "
                                                 "KWE_LI_PIEM:T20 KWE_LI_LIB:T90 KWE_LI_LIBM:T90 KWE_LI_DEB:C KWE_LI_DEBM:C KWE_LI_CRE:C "
                                                 "KWE_LI_CREM:C KWE_LI_NAT:T1 KWE_LI_NATM:T1 KWE_LI_NOTE:T100 KWE_LI_DAT:D KWE_LI_DATM:D "
                                                 "KWE_LI_GED:T32 KWE_LI_LIBCPLT:T50 KWE_LI_OPE:T20")});
    kwecompta::RemplacerTable(d, {QStringLiteral("TVA"), QStringLiteral("the VAT codes"), QStringLiteral("TVA_CODE;TVA_TAUX"),
                                  QStringLiteral("TVA_CODE:T16 TVA_TAUX:F TVA_CPT_DEDUCTIBLE:T13 TVA_CPT_COLLECTEE:T13 TVA_CA3_DED:T3 "
                                                 "TVA_CA12_DED:T3 TVA_CA3_COL:T3 TVA_CA12_COL:T3 TVA_DATE_VALIDITE:D")});
    // Runs after the tables above are declared, so LE_RAPP and RBQ_CODE are added to the
    // LIGNE_ECRITURE described in this function.
    Fusionner(d, groupements);
    // What the balance rebuild reads (its tables and columns, not its rows).
    TDescriptionBase balance = kwecompta::DescriptionComptaDossierBalance();
    balance.Lignes.clear();
    Fusionner(d, balance);
    // Sets PAR_ECH to "O" in the PARAMETRE rows already in the description. A row without that
    // column is left as it is; nothing is added.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (auto& [nom, valeur] : l.Valeurs)
                if (nom == QStringLiteral("PAR_ECH"))
                    valeur = QStringLiteral("O");
    // One account per journal operation, numbered as CompteOperation does: operation 7 works on
    // 62000007. Its label starts as "Local 7" and the operation turns it into "Web 7". With fewer
    // accounts than operations, some updates would find no row.
    for (int o = 0; o < Operations; ++o)
        d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("62%1").arg(o, 6, 10, QLatin1Char('0'))},
                                                                       {QStringLiteral("CPT_LIB"), QStringLiteral("Local %1").arg(o)},
                                                                       {QStringLiteral("CPT_COL"), false}}));
}

// The online copy: the review's tables with the entry copy's columns, and no rows.
TDescriptionBase CopieBanc()
{
    TDescriptionBase d = kwerecup::DescriptionCopieEcritures();
    // Each merge only adds what the description lacks, so the first description wins where two of
    // them declare the same column.
    Fusionner(d, kweintegration::CopieIntegration());
    kwecompta::AjouterColonnes(d, QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("SE_BASE:T30"));
    TDescriptionBase lettrage;
    lettrage.Tables = {{QStringLiteral("LIGNE_ECRITURE"), QString(), QString(), QStringLiteral("LE_RAPP:D")},
                       {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the web archived lines"), QStringLiteral("HLE_CODE"),
                        QStringLiteral("HLE_CODE:L HLE_RAPP:D")},
                       {QStringLiteral("RELEVE_BQ"), QStringLiteral("the web statements"), QStringLiteral("RBQ_CODE"),
                        QStringLiteral("RBQ_CODE:L JNL_CPT_CODE:T13 RBQ_DATE:D RBQ_SOLDE:C RBQ_ENCOURS:L")}};
    Fusionner(d, lettrage);
    // Rows brought by the fixtures are dropped; Remplir supplies all the rows the measurement
    // counts on.
    d.Lignes.clear();
    return d;
}

// Holds the two databases both measurements work on: the dossier with the firm's commons in FBanc,
// and its online copy in FCopie. The constructor creates the tables and the bank statements known
// locally; the online rows come from Remplir, which main calls once before each of the two runs.
class TBanc {
public:
    TBanc(const kwetest::TServeurMariaDB& Serveur, int Operations, int Releves)
        // The firm's accounting commons and the dossier as an installation makes them
        // (installation/bases): the bench's fixtures give only their rows.
        : FBanc(
              std::nullopt, true,
              [Operations](TDescriptionBase& d) {
                  // The bench's tables and rows go into the description first, because the next
                  // call takes the finished description and returns the one that is kept.
                  DossierBanc(d, Operations);
                  d = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("D_COMPTA"), d);
              },
              [](TDescriptionBase& d) { d = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("C_COMPTA"), d); })
    {
        kwecompta::TBancCompta& b = FBanc.Banc();
        // The final edition is set to 31 January 2024, and the web entries made by Remplir fall
        // from February to June, all after it.
        kwecompta::TBancCompta::Executer(b.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2024, 1, 31)"));
        // Publication mode 0: the web/local balance control ends the integration.
        kwecompta::TBancCompta::Executer(b.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        // The statements known to the firm (bank journal BQ) and their lines in the dossier.
        for (int r = 1; r <= Releves; ++r) {
            // Repeated %1 markers all take the same value, so the code also appears wherever the
            // text repeats it. Statement 1 gets code 101 here, and the online rows made in Remplir
            // carry that same code.
            kwecompta::TBancCompta::Executer(b.BaseCabinet(), QStringLiteral("INSERT INTO KWE_BANQUE (KWE_CODE, KWE_BQBAN, KWE_BQGUI, KWE_BQCPT, "
                                                                             "KWE_JNL, KWE_AVANC) VALUES (%1, \"10907\", \"00001\", "
                                                                             "\"01234567890\", \"BQ\", 0)")
                                                                  .arg(CodeReleve(r)));
            // Four lines dated 1 to 4 March 2024, each a debit of 10. The codes, labels, dates and
            // amounts are the ones Remplir gives the lines coming back from the web.
            for (int l = 0; l < 4; ++l)
                kwecompta::TBancCompta::Executer(
                    b.BaseDossier(), QStringLiteral("INSERT INTO KWE_BANQUE_LIGNE (KWE_LI_CODE, KWE_CODE, KWE_LI_LOT, KWE_LI_ORDRE, KWE_LI_CPT, "
                                                    "KWE_LI_PIE, KWE_LI_LIB, KWE_LI_DEB, KWE_LI_DEBM, KWE_LI_CRE, KWE_LI_CREM, KWE_LI_NAT, "
                                                    "KWE_LI_NATM, KWE_LI_NOTE, KWE_LI_DAT, KWE_LI_GED) VALUES (%1, %2, 1, %1, \"\", \"B%1\", "
                                                    "\"Ligne %1\", 10, 10, 0, 0, \"O\", \"O\", \"\", DATESERIAL(2024, 3, %3), \"\")")
                                     .arg(CodeLigneReleve(r, l))
                                     .arg(CodeReleve(r))
                                     .arg(1 + l));
        }
        // Created last because it takes the bench held by FBanc, which has to be complete by then.
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc.Banc(), Serveur,
                                                            kwebases::DescriptionLivreeAvecLignes(QStringLiteral("D_BRIVOLA"), CopieBanc()));
    }
    // The reference is valid only as long as this object lives.
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    // The path of the dossier's file, which the raw side opens directly with sqlite3 and without
    // going through the bench's own base.
    QString FichierDossier() { return FBanc.Banc().BaseDossier().Fichier(); }

private:
    // Declared before FCopie, so it is built first and destroyed last: the online copy is
    // constructed on this bench and must not outlive it.
    kwecompta::TBancNotes FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

QString Compte(int Ligne) { return Ligne == 4 ? QStringLiteral("40100000") : QStringLiteral("6010000%1").arg(Ligne); }
// Has to give the same text as the accounts inserted by DossierBanc, as the label updates find
// their row by this code: operation 12 gives 62000012.
QString CompteOperation(int o) { return QStringLiteral("62%1").arg(o, 6, 10, QLatin1Char('0')); }

// Multi-row inserts of the web entries and what goes with them.
void Remplir(kwecompta::TCopieEnLigne& Copie, int Ecritures, int Operations, int Releves)
{
    // Emptying the tables first lets the function be called again: the second call in main gives
    // the raw run the same online rows as the driver had.
    for (const char* t : {"JOURNAL", "COMPTE", "ECRITURE", "LIGNE_ECRITURE", "ECHEANCE", "ANALYTIQUE", "SECTION_ANA", "SYNCHRO_ENREG",
                          "KWE_BANQUE_INFO", "KWE_BANQUE_VENTILE", "TACHE", "AUTRE_COMPTE_HT"})
        Copie.Brut(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    QStringList journaux;
    // Journals J0 to J9. An entry takes the journal of its number modulo 10, so each entry finds
    // its journal here and entry 10 goes to J0.
    for (int j = 0; j < 10; ++j)
        journaux << QStringLiteral("('J%1', 'Journal %1', 'A', 1, 0)").arg(j);
    Copie.Brut(QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE, JNL_NATURE, ARBOGED_ID) VALUES ") + journaux.join(QLatin1Char(',')));
    QStringList comptes;
    for (int l = 0; l < 5; ++l)
        comptes << QStringLiteral("('%1', 'Compte web %1', 0)").arg(Compte(l));
    Copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL) VALUES ") + comptes.join(QLatin1Char(',')));
    Copie.Brut(QStringLiteral("INSERT INTO SECTION_ANA (SEC_CODE, SEC_N1, SEC_N2, SEC_N3, SEC_LIB) VALUES (1, 'ATL', '', '', 'Atelier web')"));
    QStringList ecritures, lignes, echeances, analytiques;
    int le = 0;
    // Sends the gathered rows as one insert when the list reaches Seuil, or whatever is left when
    // Fin is true, then empties the list. An empty list is never sent, since an insert with no
    // values is a syntax error.
    auto envoyer = [&Copie](QStringList& Valeurs, const QString& Debut, int Seuil, bool Fin) {
        if (Valeurs.size() >= Seuil || (Fin && !Valeurs.isEmpty())) {
            Copie.Brut(Debut + Valeurs.join(QLatin1Char(',')));
            Valeurs.clear();
        }
    };
    // The thresholds follow the five lines per entry: entry 1000 fills all four lists at once,
    // with 1000 headers, 5000 lines, 1000 due dates and 1000 analytic lines, so a batch of headers
    // goes out together with its own lines.
    auto vider = [&](bool Fin) {
        envoyer(ecritures,
                QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF, ECR_GED, ECR_STATUT, ECR_CODE_MDB, "
                               "ECR_EXT, ECR_NOTE) VALUES "),
                1000, Fin);
        envoyer(lignes,
                QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_ORG, "
                               "LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_UNITE, LE_LET, LE_LETP1, TVA_CODE, LE_GED, LE_CODE_MDB) VALUES "),
                5000, Fin);
        envoyer(echeances, QStringLiteral("INSERT INTO ECHEANCE (ECH_CODE, LE_CODE, ECH_DATE, ECH_MONTANT, ECH_CODE_MDB) VALUES "), 1000, Fin);
        envoyer(analytiques,
                QStringLiteral("INSERT INTO ANALYTIQUE (ANA_CODE, LE_CODE, ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, "
                               "ANA_CRE_PIV) VALUES "),
                1000, Fin);
    };
    for (int e = 1; e <= Ecritures; ++e) {
        // February to June: after the final edition of 31/01, inside the year ending 30/06.
        const int mois = 2 + e % 5;
        // The month is 2 + e % 5: entry 3 falls in May, entry 4 in June and entry 5 back in
        // February.
        ecritures << QStringLiteral("(%1, 2024, %2, 'E', 'J%3', '', '', 0, 0, 0, '')").arg(e).arg(mois).arg(e % 10);
        for (int l = 0; l < 5; ++l) {
            ++le;
            // Four debits of 10 against one credit of 40, so each entry balances.
            const int deb = l == 4 ? 0 : 10, cre = l == 4 ? 40 : 0;
            // The amounts are written twice, as original and as pivot values. The day is 1 + e %
            // 28, from 1 to 28, which is valid in every month, February included. LE_CODE_MDB
            // starts at 0, the state of a line not yet taken.
            lignes << QStringLiteral("(%1, %2, %3, %4, 'P%2', '%5', 'Ligne %3', %6, %7, %6, %7, 'KG', '', 0, '', '', 0)")
                          .arg(le)
                          .arg(e)
                          .arg(l)
                          .arg(1 + e % 28)
                          .arg(Compte(l))
                          .arg(deb)
                          .arg(cre);
            // The due date covers the whole credit and reuses the line's code as its own, which is
            // unique because an entry has only one supplier line.
            if (l == 4)
                echeances << QStringLiteral("(%1, %1, '2024-12-31', 40, 0)").arg(le);
            // Only the first expense line is analysed, on the ATL section inserted above. The raw
            // run repeats the rule by testing for line order 0.
            if (l == 0)
                analytiques << QStringLiteral("(%1, %1, 'ATL', '', '', 10, 0, 10, 0)").arg(le);
        }
        vider(false);
    }
    // Sends the incomplete batches. With the default of 200 entries no threshold is ever reached
    // and all the rows go out here.
    vider(true);
    QStringList operations, info;
    int se = 0;
    for (int o = 0; o < Operations; ++o) {
        const bool csai = o % 2 == 0;
        // SE_CODE is the operation's index plus one, which lets the raw run find the index again.
        // Even operations are CSAI with an empty comment, odd ones CPLC with the account after the
        // section sign. The statement's own text values are in double quotes because the whole
        // statement sits between single quotes.
        operations << QStringLiteral("(%1, '%2', 'DB_D_COMPTA', '%3', 'UPDATE COMPTE SET CPT_LIB = \"Web %4\" WHERE CPT_CODE = \"%5\"')")
                          .arg(++se)
                          .arg(csai ? QStringLiteral("CSAI") : QStringLiteral("CPLC"))
                          .arg(csai ? QString() : QStringLiteral("C\u00A7") + CompteOperation(o))
                          .arg(o)
                          .arg(CompteOperation(o));
    }
    // For these rows SE_REQUETE holds the statement's code, not an SQL statement. Their SE_CODE
    // continues after the journal operations: with 50 of those, the first bank statement gets 51.
    for (int r = 1; r <= Releves; ++r) {
        operations << QStringLiteral("(%1, 'CIRB', 'DB_D_COMPTA', 'Releve %2', '%2')").arg(++se).arg(CodeReleve(r));
        for (int l = 0; l < 4; ++l)
            info << QStringLiteral("(%1, %2, 'Ligne %2', '2024-03-%3', 'B%2', 10, 0, '60600000', '', '', '')")
                        .arg(CodeReleve(r))
                        .arg(CodeLigneReleve(r, l))
                        .arg(1 + l);
    }
    // With zero operations and zero statements there is nothing to insert, and the statement would
    // end at VALUES.
    if (!operations.isEmpty())
        Copie.Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_BASE, SE_COMMENTAIRE, SE_REQUETE) VALUES ")
                   + operations.join(QLatin1Char(',')));
    if (!info.isEmpty())
        Copie.Brut(QStringLiteral("INSERT INTO KWE_BANQUE_INFO (KWE_CODE, KWE_LI_CODE, KWE_LIB, KWE_DATE, KWE_PIECE, KWE_DEB, KWE_CRE, KWE_CPT, "
                                  "KWE_LIBCPLT, KWE_NOTE, KWE_LI_GED) VALUES ")
                   + info.join(QLatin1Char(',')));
}

// Object names of the windows that go away by themselves. The general dialog case in TPilote skips
// them; otherwise a wait window shown for more than two seconds would be rejected in the middle of
// the work.
const QStringList KFenetresDeProgression = {QStringLiteral("FormAttente"), QStringLiteral("FormDoubleBarreProgression"),
                                            QStringLiteral("FormProgressionRecupEcrWeb")};

// Confirms the review window, answers every message "Oui" and closes the lists and reports.
class TPilote {
public:
    // The driver's call does not return while a window waits for an answer, so the answers come
    // from a timer that fires inside the window's own event loop. The object therefore has to
    // exist before the driver starts.
    TPilote()
    {
        FMinuterie.setInterval(10);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Agir(); });
        FMinuterie.start();
    }
    // Counted when an action is decided; main prints both beside the timing.
    int Revues = 0, Messages = 0;
    // Everything worth showing after the run: titles and first items of the lists, texts of the
    // error boxes, and names of the dialogs dismissed.
    QStringList Listes;

private:
    void Agir()
    {
        if (FTrace && ++FTours % 100 == 0)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    std::fprintf(stderr, "visible: %s %s %s\n", w->metaObject()->className(), qPrintable(w->objectName()),
                                 qPrintable(w->windowTitle()));
        // An action is already queued for a window that is still visible; looking again would
        // answer it twice.
        if (FEnAttente)
            return;
        // The first window that calls for an action ends the pass, so a pass queues one action at
        // most. The order of the cases matters: a message box is also a QDialog and has to be
        // recognised before the general dialog case.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            // Each action is queued: a window it opens runs its own loop, and this timer does not
            // fire again until the slot returns.
            if (auto* revue = qobject_cast<TFormRecupEcrWeb*>(w)) {
                // The click waits until this window is the active modal one. If a message stands
                // on top of it, the loop goes on and answers that message first.
                if (QApplication::activeModalWidget() == revue) {
                    ++Revues;
                    Differer(revue, [revue] { QTest::mouseClick(revue->BitBtnIntegrer, Qt::LeftButton); });
                    return;
                }
            } else if (auto* boite = qobject_cast<QMessageBox*>(w)) {
                ++Messages;
                // The first button is the fallback for boxes with no "Oui", such as a plain
                // notice. The ampersand of the keyboard shortcut is removed before comparing, so
                // "&Oui" matches too.
                QAbstractButton* cible = boite->buttons().value(0);
                for (QAbstractButton* b : boite->buttons())
                    if (QString(b->text()).remove(QLatin1Char('&')) == QLatin1String("Oui"))
                        cible = b;
                if (FTrace)
                    std::fprintf(stderr, "message: %s\n", qPrintable(boite->text()));
                // An error box is answered like the others, but its text is kept for the final
                // print. FErreur then stays set, which allows the progress window left behind to
                // be closed.
                if (boite->icon() == QMessageBox::Critical) {
                    Listes << QStringLiteral("error: ") + boite->text();
                    FErreur = true;
                }
                if (cible)
                    Differer(cible, [cible] { QTest::mouseClick(cible, Qt::LeftButton); });
                return;
            } else if (auto* liste = qobject_cast<TFormIntErreurs*>(w)) {
                Listes << liste->windowTitle();
                // The first three items are enough to tell what went wrong; a list may be much
                // longer.
                for (int i = 0; i < liste->ListBoxErreurs()->count() && i < 3; ++i)
                    Listes << QStringLiteral("  ") + liste->ListBoxErreurs()->item(i)->text();
                Differer(liste, [liste] { liste->close(); });
                return;
            } else if (w->inherits("TFormProgressionRecupEcrWeb")) {
                // Left up after an error: closed as its user would.
                if (FErreur && QApplication::activeModalWidget() == w) {
                    Differer(w, [w] { w->close(); });
                    return;
                }
            } else if (auto* dialogue = qobject_cast<QDialog*>(w); dialogue && QApplication::activeModalWidget() == dialogue
                                                                 && !KFenetresDeProgression.contains(w->objectName())) {
                // Progress and wait windows close themselves; another window still on top after
                // two seconds waits for its user and is dismissed.
                if (FDialogue != dialogue) {
                    // A dialog seen for the first time starts the two-second count, and a
                    // different dialog restarts it. The stored pointer is only compared with the
                    // window found in the current pass, never followed.
                    FDialogue = dialogue;
                    FDepuis = Horloge::now();
                } else if (Secondes(FDepuis) > 2) {
                    Listes << QStringLiteral("dismissed: ") + w->objectName();
                    FDialogue = nullptr;
                    Differer(dialogue, [dialogue] { dialogue->reject(); });
                    return;
                }
            }
        }
    }
    // Queues Action for the next turn of the event loop, with Cible as context: Qt drops the call
    // if the target is destroyed first, so the lambda never touches a deleted window.
    void Differer(QObject* Cible, std::function<void()> Action)
    {
        FEnAttente = true;
        QTimer::singleShot(0, Cible, [this, Action = std::move(Action)] {
            // Cleared before the action runs, not after: a click may open another window whose
            // loop keeps Action from returning, and that window needs the timer to answer it.
            FEnAttente = false;
            Action();
        });
    }
    bool FEnAttente = false;
    // Set by the first error box and never cleared during the run.
    bool FErreur = false;
    QDialog* FDialogue = nullptr;
    Horloge::time_point FDepuis;
    QTimer FMinuterie;
    // KWE_TRACE_PILOTE set: the windows shown are listed every second.
    const bool FTrace = qEnvironmentVariableIsSet("KWE_TRACE_PILOTE");
    int FTours = 0;
};

// The raw side: a client connection to the online copy and sqlite3 on the dossier's file.
class TBrut {
public:
    // A failed connection is printed and the object is still built; the statements sent afterwards
    // print their own errors.
    TBrut(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QString& Dossier)
        : FM(mysql_init(nullptr)), FL(Dossier)
    {
        if (!mysql_real_connect(FM, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port), nullptr, 0))
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(FM));
    }
    ~TBrut()
    {
        // The statements are closed while their connection is still open, since closing one also
        // releases it on the server.
        for (MYSQL_STMT* s : FInstructions)
            mysql_stmt_close(s);
        mysql_close(FM);
    }
    // The object owns the connection and the prepared statements; a copy would close them a second
    // time.
    TBrut(const TBrut&) = delete;
    TBrut& operator=(const TBrut&) = delete;

    // Sends one statement as text and reads its whole result, which counts the transfer in the
    // measured time and leaves the connection ready for the next command. A statement without rows
    // has a null result, which skips the loop.
    void Web(const char* Sql)
    {
        if (mysql_query(FM, Sql) != 0)
            std::fprintf(stderr, "mariadb: %s: %s\n", Sql, mysql_error(FM));
        MYSQL_RES* r = mysql_store_result(FM);
        while (r && mysql_fetch_row(r)) {
        }
        mysql_free_result(r);
    }
    // Rows of a prepared read, fetched to the end; the integers bound are the parameters.
    std::vector<std::vector<QString>> LireWeb(MYSQL_STMT* St, const std::vector<long long>& Valeurs)
    {
        // The parameters are bound by address, so Valeurs has to stay alive until the execution
        // just below.
        Lier(St, Valeurs);
        std::vector<std::vector<QString>> lignes;
        if (mysql_stmt_execute(St) != 0) {
            std::fprintf(stderr, "mariadb: %s\n", mysql_stmt_error(St));
            return lignes;
        }
        MYSQL_RES* meta = mysql_stmt_result_metadata(St);
        const unsigned n = meta ? mysql_num_fields(meta) : 0;
        std::vector<MYSQL_BIND> sorties(n);
        // All columns are read as text, whatever their type, into buffers of 256 bytes; each value
        // read has to fit in that. The callers convert the numbers back themselves.
        std::vector<std::array<char, 256>> tampons(n);
        std::vector<unsigned long> longueurs(n);
        std::vector<my_bool> nuls(n);
        for (unsigned i = 0; i < n; ++i) {
            sorties[i] = MYSQL_BIND{};
            sorties[i].buffer_type = MYSQL_TYPE_STRING;
            sorties[i].buffer = tampons[i].data();
            sorties[i].buffer_length = tampons[i].size();
            sorties[i].length = &longueurs[i];
            sorties[i].is_null = &nuls[i];
        }
        if (n)
            mysql_stmt_bind_result(St, sorties.data());
        // Brings the whole result to the client. The rows are then copied and the result freed
        // before returning, so a caller can run other statements on the same connection while it
        // goes through them.
        mysql_stmt_store_result(St);
        while (mysql_stmt_fetch(St) == 0) {
            std::vector<QString> l;
            // A database null becomes a null QString, which the callers' number conversions read
            // as 0.
            for (unsigned i = 0; i < n; ++i)
                l.push_back(nuls[i] ? QString() : QString::fromUtf8(tampons[i].data(), int(std::min<unsigned long>(longueurs[i], tampons[i].size()))));
            lignes.push_back(std::move(l));
        }
        mysql_stmt_free_result(St);
        if (meta)
            mysql_free_result(meta);
        return lignes;
    }
    // Same binding order as LireWeb: one integer per question mark, in the order of the SQL text.
    // An error is printed and the run goes on.
    void EcrireWeb(MYSQL_STMT* St, const std::vector<long long>& Valeurs)
    {
        Lier(St, Valeurs);
        if (mysql_stmt_execute(St) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_stmt_error(St));
    }
    // The statement stays owned by this object and is closed in the destructor, so callers must
    // neither close it nor use it after the object is gone.
    MYSQL_STMT* PreparerWeb(const char* Sql)
    {
        MYSQL_STMT* st = mysql_stmt_init(FM);
        if (mysql_stmt_prepare(st, Sql, (unsigned long)std::strlen(Sql)) != 0)
            std::fprintf(stderr, "mariadb: %s: %s\n", Sql, mysql_stmt_error(st));
        FInstructions.push_back(st);
        return st;
    }
    kwebench::TSqlite& Local() { return FL; }

private:
    static void Lier(MYSQL_STMT* St, const std::vector<long long>& Valeurs)
    {
        // The library copies these bind structures, so the vector may disappear on return, but it
        // keeps the addresses of the integers in Valeurs and reads them at execution.
        std::vector<MYSQL_BIND> b(Valeurs.size());
        for (size_t i = 0; i < Valeurs.size(); ++i) {
            b[i] = MYSQL_BIND{};
            b[i].buffer_type = MYSQL_TYPE_LONGLONG;
            b[i].buffer = const_cast<long long*>(&Valeurs[i]);
        }
        if (!b.empty())
            mysql_stmt_bind_param(St, b.data());
    }
    MYSQL* FM;
    kwebench::TSqlite FL;
    // Every statement handed out by PreparerWeb, kept only so the destructor can close it.
    std::vector<MYSQL_STMT*> FInstructions;
};

// Runs a prepared write once and makes it ready for the next row. The reset keeps the bound
// values, so a parameter that is not bound again repeats its previous value. The error text is
// read before the reset.
void Pas(sqlite3_stmt* St)
{
    const int rc = sqlite3_step(St);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(sqlite3_db_handle(St)));
    sqlite3_reset(St);
}

void LierTexte(sqlite3_stmt* St, int i, const QString& t)
{
    // The UTF-8 bytes live only until this function returns, hence SQLITE_TRANSIENT, which makes
    // sqlite take its own copy. A null QString is bound as an empty text, not as a database null.
    const QByteArray u = t.toUtf8();
    sqlite3_bind_text(St, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// The integration's reads (the review window's first) and writes, each sent as a plain prepared
// statement.
double IntegrationBrute(TBrut& B, int Operations)
{
    // The clock covers everything from here to the last commit, the preparation of the statements
    // included.
    const auto debut = Horloge::now();
    kwebench::TSqlite& L = B.Local();
    L.Executer("BEGIN");
    B.Web("START TRANSACTION");
    // The review window's reads: open tasks, the waiting entries by journal, each journal's lines,
    // the operations and the statements.
    B.Web("SELECT * FROM TACHE WHERE (ECR_CODE <> 0) AND (TA_TERMINE = 0)");
    B.Web("select ecr_code, journal.jnl_code, jnl_type from journal inner join ecriture on journal.jnl_code = ecriture.jnl_code where "
          "(ecr_code_mdb = 0) or (ecr_code_mdb is null) order by journal.jnl_code");
    // One query per journal, J0 to J9, matching the ten journals filled by Remplir; the rows are
    // fetched and dropped, since only their cost matters here.
    for (int j = 0; j < 10; ++j)
        B.Web(QStringLiteral("SELECT LIGNE_ECRITURE.ECR_CODE, LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, JNL_CODE, LE_ORDRE, LE_PIECE, CPT_CODE, LE_LIB, "
                             "LE_LET, LE_LETP1, LE_DEB_PIV, LE_CRE_PIV, ECR_EXT, TVA_CODE, ECR_GED, LE_GED, ECR_NOTE FROM ECRITURE INNER JOIN "
                             "LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE ((ECR_CODE_MDB = 0) OR (ECR_CODE_MDB is NULL)) "
                             "AND (JNL_CODE = 'J%1') ORDER BY DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', LE_JOUR)) ASC, ECRITURE.ECR_CODE, LE_ORDRE")
                  .arg(j)
                  .toUtf8()
                  .constData());
    // Remplir creates CPLC operations but none of the other two codes, so those counts come back
    // as zero; the queries are sent all the same.
    for (const char* f : {"CRBQ", "CLET", "CPLC"})
        B.Web(QStringLiteral("select count(*) as NB from synchro_enreg where (se_fonc_code = '%1')").arg(QLatin1String(f)).toUtf8().constData());
    B.Web("SELECT SE_REQUETE, SE_COMMENTAIRE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'");
    B.Web("SELECT * FROM KWE_BANQUE_INFO ORDER BY KWE_CODE, KWE_LI_CODE");
    B.Web("SELECT * FROM KWE_BANQUE_VENTILE");
    // The entries: the waiting headers, then per entry its lines, due dates and analytic lines.
    MYSQL_STMT* entetes = B.PreparerWeb(
        "select journal.jnl_nature, journal.jnl_type, ecriture.*, ligne_ecriture.le_jour, ligne_ecriture.le_piece, ligne_ecriture.cpt_code, "
        "(ligne_ecriture.le_deb_org - ligne_ecriture.le_cre_org) as MT_TTC, compte.cpt_lib from journal inner join (ecriture inner join "
        "(ligne_ecriture inner join compte on ligne_ecriture.cpt_code = compte.cpt_code) on ecriture.ecr_code = ligne_ecriture.ecr_code) on "
        "journal.jnl_code = ecriture.jnl_code where (ecr_code_mdb = 0) or (ecr_code_mdb is null) group by ecriture.ecr_code order by jnl_code, "
        "ecriture.ecr_code, ligne_ecriture.le_ordre");
    // The loop below reads these columns by position: 0 the line's code, 1 the account, 2 the
    // order, 3 the day, 4 the piece, 5 the label, 6 to 9 the amounts and 10 the unit. A change in
    // this list has to be carried over there.
    MYSQL_STMT* lignes = B.PreparerWeb(
        "SELECT LE_CODE, CPT_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, LE_LIB, LE_DEB_ORG, LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_UNITE FROM "
        "LIGNE_ECRITURE WHERE ECR_CODE = ? ORDER BY LE_ORDRE");
    MYSQL_STMT* echeances = B.PreparerWeb("SELECT ECH_CODE, ECH_DATE, ECH_MONTANT FROM ECHEANCE WHERE LE_CODE = ?");
    MYSQL_STMT* analytiques = B.PreparerWeb(
        "SELECT ANALYTIQUE.* FROM ANALYTIQUE INNER JOIN LIGNE_ECRITURE ON ANALYTIQUE.LE_CODE = LIGNE_ECRITURE.LE_CODE WHERE "
        "LIGNE_ECRITURE.ECR_CODE = ?");
    // The three mark statements take the local code first and the web code second, so one loop can
    // send any of them with the same pair. A non-zero ECR_CODE_MDB is what takes an entry out of
    // the waiting ones.
    MYSQL_STMT* majEcriture = B.PreparerWeb("UPDATE ECRITURE SET ECR_CODE_MDB = ?, ECR_STATUT = 5 WHERE ECR_CODE = ?");
    MYSQL_STMT* majLigne = B.PreparerWeb("UPDATE LIGNE_ECRITURE SET LE_CODE_MDB = ? WHERE LE_CODE = ?");
    MYSQL_STMT* majEcheance = B.PreparerWeb("UPDATE ECHEANCE SET ECH_CODE_MDB = ? WHERE ECH_CODE = ?");
    // The year is fixed at 2024, as in all the rows Remplir makes; only the month and the journal
    // are bound. The bank statements reuse this insert further down.
    sqlite3_stmt* insEcriture = L.Preparer("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF, ECR_GED, ECR_STATUT) "
                                           "VALUES (2024, ?, 'E', ?, '', '', 5)");
    sqlite3_stmt* insLigne = L.Preparer("INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_ORG, "
                                        "LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_UNITE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* insEcheance = L.Preparer("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT) VALUES (?, ?, ?)");
    // Only the line's code is bound: every analytic line of the bench has the same section and the
    // same debit of 10.
    sqlite3_stmt* insAnalytique = L.Preparer("INSERT INTO ANALYTIQUE (LE_CODE, ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, "
                                             "ANA_CRE_PIV) VALUES (?, 'ATL', '', '', 10, 0, 10, 0)");
    // The review's reads end the first transactions; then each web entry is one transaction of
    // the dossier with the marks it owes the copy noted, committed, its marks one transaction of
    // the online copy after it, and the owed marks cleared in a second transaction of the
    // dossier, as the integration writes a web entry.
    B.Web("COMMIT");
    L.Executer("COMMIT");
    // The marks' table and its index come with the dossier (installation/bases/D_COMPTA.base).
    sqlite3_stmt* insMarque = L.Preparer("INSERT INTO INTEGRATION_WEB (IW_ECR_CODE_WEB, IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE) "
                                         "VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* supMarques = L.Preparer("DELETE FROM INTEGRATION_WEB WHERE (IW_ECR_CODE_WEB = ?)");
    // All the headers are in memory before the first entry is written, so marking entries as taken
    // does not disturb the list being walked.
    for (const std::vector<QString>& e : B.LireWeb(entetes, {})) {
        // Columns: nature, type, then ECRITURE.* from ECR_CODE.
        const long long ecrWeb = e.at(2).toLongLong();
        // Read for its cost alone: the result is dropped because insAnalytique already holds the
        // constant values.
        B.LireWeb(analytiques, {ecrWeb});
        L.Executer("BEGIN");
        // The copy's marks (local code, web code, statement), sent once the dossier has committed.
        std::vector<std::tuple<long long, long long, MYSQL_STMT*>> marques;
        // With ECR_CODE at index 2, index 4 has to be the month and index 6 the journal. Both
        // depend on the column order of the online table.
        sqlite3_bind_int(insEcriture, 1, e.at(4).toInt());
        LierTexte(insEcriture, 2, e.at(6));
        Pas(insEcriture);
        // The new code has to be read right after the insert, before another one replaces it; the
        // entry's lines refer to it.
        const long long ecrLocal = sqlite3_last_insert_rowid(L.Db);
        marques.emplace_back(ecrLocal, ecrWeb, majEcriture);
        for (const std::vector<QString>& l : B.LireWeb(lignes, {ecrWeb})) {
            sqlite3_bind_int64(insLigne, 1, ecrLocal);
            sqlite3_bind_int(insLigne, 2, l.at(2).toInt());
            sqlite3_bind_int(insLigne, 3, l.at(3).toInt());
            LierTexte(insLigne, 4, l.at(4));
            LierTexte(insLigne, 5, l.at(1));
            LierTexte(insLigne, 6, l.at(5));
            // Columns 6 to 9, debit and credit as original then as pivot, go to parameters 7 to
            // 10.
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_double(insLigne, 7 + i, l.at(size_t(6 + i)).toDouble());
            LierTexte(insLigne, 11, l.at(10));
            Pas(insLigne);
            // Taken now because a due date inserted below changes the last row id, while the
            // analytic insert still needs the line's code.
            const long long leLocal = sqlite3_last_insert_rowid(L.Db);
            const long long leWeb = l.at(0).toLongLong();
            marques.emplace_back(leLocal, leWeb, majLigne);
            // Only supplier lines are asked for due dates, so the query is sent once per entry and
            // not five times.
            if (l.at(1).startsWith(QLatin1String("401")))
                for (const std::vector<QString>& ech : B.LireWeb(echeances, {leWeb})) {
                    sqlite3_bind_int64(insEcheance, 1, leLocal);
                    LierTexte(insEcheance, 2, ech.at(1));
                    sqlite3_bind_double(insEcheance, 3, ech.at(2).toDouble());
                    Pas(insEcheance);
                    marques.emplace_back(sqlite3_last_insert_rowid(L.Db), ech.at(0).toLongLong(), majEcheance);
                }
            // The first line gets the analytic line. No mark is added for it, since no online
            // column is updated for analytic lines.
            if (l.at(2).toInt() == 0) {
                sqlite3_bind_int64(insAnalytique, 1, leLocal);
                Pas(insAnalytique);
            }
        }
        // An entry of the bench owes seven marks: one for the header, five for the lines and one
        // for the due date. They are inserted in the entry's own transaction, so the dossier never
        // holds the entry without the list of what the copy is still owed.
        for (const auto& [local, web, st] : marques) {
            sqlite3_bind_int64(insMarque, 1, ecrWeb);
            // The table's name follows from which update statement the mark carries. The names are
            // literals that outlive the statement, so SQLITE_STATIC avoids a copy.
            const char* table = st == majEcriture ? "ECRITURE" : st == majLigne ? "LIGNE_ECRITURE" : "ECHEANCE";
            sqlite3_bind_text(insMarque, 2, table, -1, SQLITE_STATIC);
            sqlite3_bind_text(insMarque, 3, "CODE_MDB", -1, SQLITE_STATIC);
            sqlite3_bind_int64(insMarque, 4, web);
            sqlite3_bind_int64(insMarque, 5, local);
            Pas(insMarque);
        }
        // The dossier commits before the copy is touched. Stopped between the two, the run would
        // leave the owed marks recorded with the local codes needed to send them.
        L.Executer("COMMIT");
        B.Web("START TRANSACTION");
        for (const auto& [local, web, st] : marques)
            B.EcrireWeb(st, {local, web});
        B.Web("COMMIT");
        // The marks are cleared only once the copy has committed them. This second transaction
        // makes two dossier commits per entry, 400 for the default 200 entries.
        L.Executer("BEGIN");
        sqlite3_bind_int64(supMarques, 1, ecrWeb);
        Pas(supMarques);
        L.Executer("COMMIT");
    }
    sqlite3_finalize(insMarque);
    sqlite3_finalize(supMarques);
    // The operations, the statements and the balance: one transaction a side.
    L.Executer("BEGIN");
    B.Web("START TRANSACTION");
    // The journal operations: read, each statement run on the dossier, then deleted on the web.
    MYSQL_STMT* ops = B.PreparerWeb("SELECT SE_CODE, SE_FONC_CODE, SE_REQUETE, SE_BASE, SE_COMMENTAIRE FROM SYNCHRO_ENREG ORDER BY SE_CODE");
    sqlite3_stmt* majCompte = L.Preparer("UPDATE COMPTE SET CPT_LIB = ? WHERE CPT_CODE = ?");
    for (const std::vector<QString>& o : B.LireWeb(ops, {})) {
        if (o.at(1) == QLatin1String("CIRB"))
            continue;
        // Undoes the plus one of Remplir: SE_CODE 8 is operation 7, which sets "Web 7" on
        // 62000007, just as the text in SE_REQUETE would. A code outside the expected range is
        // passed over.
        const int n = o.at(0).toInt() - 1;
        if (n < 0 || n >= Operations)
            continue;
        LierTexte(majCompte, 1, QStringLiteral("Web %1").arg(n));
        LierTexte(majCompte, 2, CompteOperation(n));
        Pas(majCompte);
    }
    // The bank statement rows are kept for now; they are deleted after their lines have been
    // entered.
    B.Web("DELETE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE <> 'CIRB'");
    // The bank statements: their lines read and entered in the bank journal, then deleted.
    MYSQL_STMT* releves = B.PreparerWeb("SELECT * FROM KWE_BANQUE_INFO ORDER BY KWE_CODE, KWE_LI_CODE");
    // No row can match -1, so the first one always opens an entry. After that a new entry starts
    // whenever column 5 changes, which relies on the rows arriving sorted.
    int releve = -1;
    long long ecrBanque = 0;
    for (const std::vector<QString>& l : B.LireWeb(releves, {})) {
        if (l.at(5) != QString::number(releve)) {
            releve = l.at(5).toInt();
            // Month 3, since the lines of the bench's statements are dated in March 2024.
            sqlite3_bind_int(insEcriture, 1, 3);
            LierTexte(insEcriture, 2, QStringLiteral("BQ"));
            Pas(insEcriture);
            ecrBanque = sqlite3_last_insert_rowid(L.Db);
        }
        // Two lines per bank line, so the entry balances: the first debits 10 on 47100000, the
        // second credits 10 on 51200000. The test i % 2 == c picks parameters 7 and 9 for the
        // debit and 8 and 10 for the credit.
        for (int c = 0; c < 2; ++c) {
            sqlite3_bind_int64(insLigne, 1, ecrBanque);
            sqlite3_bind_int(insLigne, 2, c);
            sqlite3_bind_int(insLigne, 3, 1);
            LierTexte(insLigne, 4, l.at(3));
            LierTexte(insLigne, 5, c ? QStringLiteral("51200000") : QStringLiteral("47100000"));
            LierTexte(insLigne, 6, l.at(0));
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_double(insLigne, 7 + i, (i % 2 == c) ? 10 : 0);
            LierTexte(insLigne, 11, QString());
            Pas(insLigne);
        }
    }
    B.Web("DELETE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'");
    B.Web("DELETE FROM KWE_BANQUE_INFO");
    // Released only here because the bank statements use the entry and line inserts again after
    // the web entries.
    for (sqlite3_stmt* s : {insEcriture, insLigne, insEcheance, insAnalytique, majCompte})
        sqlite3_finalize(s);
    // The balance rebuilt from the lines, and the web/local control's two grouped sums.
    L.Executer("DELETE FROM BALANCE WHERE CPT_CODE NOT IN (SELECT CPT_CODE FROM COMPTE)");
    {
        // Stepped directly and not through Pas, which resets the statement and would start the sum
        // again at its first row on every turn.
        sqlite3_stmt* somme = L.Preparer("SELECT CPT_CODE, SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE GROUP BY CPT_CODE");
        sqlite3_stmt* maj = L.Preparer("UPDATE BALANCE SET BAL_DEB_N = ?, BAL_CRE_N = ? WHERE CPT_CODE = ?");
        while (sqlite3_step(somme) == SQLITE_ROW) {
            sqlite3_bind_double(maj, 1, sqlite3_column_double(somme, 1));
            sqlite3_bind_double(maj, 2, sqlite3_column_double(somme, 2));
            // The account text belongs to the current row of the sum and goes away at the next
            // step, so sqlite is asked to copy it.
            sqlite3_bind_text(maj, 3, reinterpret_cast<const char*>(sqlite3_column_text(somme, 0)), -1, SQLITE_TRANSIENT);
            Pas(maj);
        }
        sqlite3_finalize(somme);
        sqlite3_finalize(maj);
    }
    B.Web("SELECT LIGNE_ECRITURE.CPT_CODE, Sum(LIGNE_ECRITURE.LE_DEB_ORG), Sum(LIGNE_ECRITURE.LE_CRE_ORG) FROM ECRITURE INNER JOIN LIGNE_ECRITURE "
          "ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE ECR_CODE_MDB > 0 GROUP BY LIGNE_ECRITURE.CPT_CODE");
    B.Web("COMMIT");
    L.Executer("COMMIT");
    return Secondes(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The three sizes are optional and read in order; text that is no number counts as 0.
    const int ecritures = argc > 1 ? std::atoi(argv[1]) : 200;
    const int operations = argc > 2 ? std::atoi(argv[2]) : 50;
    const int releves = argc > 3 ? std::atoi(argv[3]) : 5;
    const auto serveur = kwetest::ServeurMariaDB();
    // Without a server the program still ends with 0, so a machine that has none does not report a
    // failure.
    if (!serveur) {
        std::printf("no MariaDB server (KWE_MARIADB_* unset): nothing measured\n");
        return 0;
    }
    std::printf("Whole web integration: %d entries (%d lines), %d journal operations, %d bank statements (%d lines)\n", ecritures,
                ecritures * 5, operations, releves, releves * 4);
    // The accounting module's services (the period balance the rebuild uses), as a program has them.
    InitialiserComptabilite();
    TBanc banc(*serveur, operations, releves);
    // The raw run opens its own connection and needs the name of the schema created for the copy.
    const QString schema = banc.Copie().Lignes(QStringLiteral("SELECT DATABASE()")).value(0);
    Remplir(banc.Copie(), ecritures, operations, releves);

    bool resultat = false;
    double integration = 0;
    // Client web-access mode on the portal stand-in, as the integration tests run it: no
    // document-store connection is opened (the entries carry no basket document).
    kwetest::BouchonPortail portail;
    kweintegration::TModePortail mode(portail);
    // Created after the databases are filled and before the driver runs, since the driver waits on
    // windows that only this object answers.
    TPilote pilote;
    {
        TIntegrationDonneesWeb driver;
        driver.FForcerIntegration = true;
        // The counter belongs to the class and also counts the commits made while the dossier was
        // built, so only the difference before and after concerns the integration.
        const quint64 validations = TJetBase::NbValidations();
        const auto debut = Horloge::now();
        resultat = driver.Executer();
        integration = Secondes(debut);
        std::printf("dossier's durable commits during the integration: %llu\n",
                    static_cast<unsigned long long>(TJetBase::NbValidations() - validations));
    }
    // Read from the online copy, not from the driver's return value, so the figures show what was
    // really marked as taken and what was left over.
    const QString prises = banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE_MDB > 0")).value(0);
    const QString restantes = banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM SYNCHRO_ENREG")).value(0);
    std::printf("driver: %.3f s, %s, %s entries taken, %s operations left, review confirmed %d time(s), %d message(s) answered\n", integration,
                resultat ? "true" : "false", qPrintable(prises), qPrintable(restantes), pilote.Revues, pilote.Messages);
    for (const QString& l : pilote.Listes)
        std::printf("  %s\n", qPrintable(l));

    // Only the online copy is refilled. The dossier keeps what the driver wrote, and the raw
    // inserts take new codes because they do not give any.
    Remplir(banc.Copie(), ecritures, operations, releves);
    double brut = 0;
    {
        // The block closes the raw connection and the second handle on the dossier's file as soon
        // as the time is taken.
        TBrut b(*serveur, schema, banc.FichierDossier());
        brut = IntegrationBrute(b, operations);
    }
    // The test on brut avoids a division by zero. An integration of 6 s beside a raw run of 1.5 s
    // prints a ratio of 4.0.
    std::printf("raw prepared statements: %.3f s; ratio %.1f\n", brut, brut > 0 ? integration / brut : 0.0);
    return 0;
}
