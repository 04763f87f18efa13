// Benchmark of the payroll-parameter update on a firm's folders built by the test fixtures (Jet
// stand-in): an update of 20,000 lines over every domain applied to a C_PAIE of 5,000 rubriques
// (TMajPaie.MettreAJour: export, backup, the lines through bound statements, the version), then
// a legacy fixed-width file of 20,000 lines converted into update lines. Beside each, in the same
// run, the lower bound: raw sqlite3 statements doing the same reads and writes in one transaction
// on a copy of the same base, and a plain slicing of the same fixed-width lines. Prints the
// figures; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/maj/U_MajPaie.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "platform/jet/JetFonctions.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/BasesPaieOuvertes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <functional>
#include <sqlite3.h>

namespace {

// The sizes measured; a first argument N divides the rubriques and update lines by N (a quick run).
int KRubriques = 5000, KLignes = 20000;
// Unlike the two sizes above, this one is not divided by the program's argument. It multiplies the
// PLP work, because such a line is written once for each plan found in PLAN_PAIE.
constexpr int KPlans = 4;

using THorloge = std::chrono::steady_clock;
double Ms(THorloge::time_point Debut) { return std::chrono::duration<double, std::milli>(THorloge::now() - Debut).count(); }

// Runs Sql N times on its own connection to Fichier, in one transaction. Lier gets the statement
// and the row number before each step and must bind each marker that varies, since sqlite3_reset
// keeps the previous row's bindings.
void Remplir(const QString& Fichier, const char* Sql, int N, const std::function<void(sqlite3_stmt*, int)>& Lier)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // One transaction for the whole fill: without it SQLite would commit each insert separately,
    // which is far slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, Sql, -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", Sql, sqlite3_errmsg(db));
    for (int i = 0; i < N; ++i) {
        Lier(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    // The statement has to go before the connection, because sqlite3_close refuses to close while
    // a statement is still alive.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The update line number i: the domains in turn, each on its own rubric.
struct TLigneBench {
    // Domaine and Commande point to string literals, so they outlive the struct and can be bound
    // without a copy. The byte arrays die with the struct, so SQLite must copy them.
    const char* Domaine;
    const char* Commande;
    QByteArray Cle, Options, Valeur;
};
// The result depends only on i and KRubriques, so the lines stored for the update and those
// replayed by AppliquerBrut are identical. As 7 does not divide 5000, a rubric changes domain each
// time the codes wrap: rubric 100 gets i = 0, 5000, 10000 and 15000, which are domains 0, 2, 4 and
// 6 (RUB, POD, LOD, CAI).
TLigneBench LigneBench(int i)
{
    const QByteArray rub = QByteArray::number(100 + i % KRubriques);
    switch (i % 7) {
    case 0:
        // The order number rises by one at each wrap of the codes, from 10 to 13 at full size, so
        // no two lines share the same rubric and order.
        return {"RUB", "AJOU", rub, QByteArray::number(10 + i / KRubriques), "note!1!1!10!1!2!20!2!0!0!0"};
    case 1:
        // The key is "*" and the rubric travels as the first field, padded to four digits ("0101"
        // for i = 1). The "#T" code carries i, so each line of this domain has its own.
        return {"PLP", "AJOU", "*", "0000", rub.rightJustified(4, '0') + "!Lib!N!#T" + QByteArray::number(i) + "!LD!421!431!641!645!SP!QU!!"};
    case 2:
        return {"POD", "AMOD", rub, "", "421!431!641!645!!!#URS!L" + QByteArray::number(i) + "!SP!QU!FALSE!ORG!NA"};
    case 3:
        return {"LIB", "AMOD", rub, "", "Libelle " + QByteArray::number(i)};
    case 4:
        return {"LOD", "AJOU", "", "", "#URS!D" + QByteArray::number(i) + "!Libelle DUCS!F!TRUE!FALSE"};
    case 5:
        // Amounts are in thousandths: 3864000 and 12500 are the 3864 and 12.5 that the raw insert
        // writes. The year is field 18, counted from 0, and stays between 2000 and 2019.
        return {"VAR", "AMOD", rub, "", "N!0!1!3864000!0!0!1!12500!0!0!0!0!0!0!O!N!01!01!" + QByteArray::number(2000 + i % 20)};
    default:
        // Here the options hold two parts, "#A" and a label code such as "L6", which together with
        // the rubric identify the row.
        return {"CAI", "AJOU", rub, "#A!L" + QByteArray::number(i), "421!431!641!645!TRUE!NA!ORG!INST!SP!QU!Libelle!7"};
    }
}

// The same reads and writes as the pass, through raw prepared statements in one transaction.
double AppliquerBrut(const QString& Fichier)
{
    // The clock covers opening the base, preparing the statements, the commit and the close, not
    // just the loop.
    const auto debut = THorloge::now();
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // The copy's text keys use the Jet collation, which the raw connection registers too.
    EnregistrerFonctionsJet(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Statements are cached by their SQL text, so each distinct text is prepared once and then
    // reused for all the lines.
    std::map<std::string, sqlite3_stmt*> instructions;
    const auto st = [&](const char* Sql) {
        // A text seen for the first time creates a null slot in the map. The reference lets the
        // prepare below fill that slot directly.
        sqlite3_stmt*& s = instructions[Sql];
        if (!s && sqlite3_prepare_v2(db, Sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", Sql, sqlite3_errmsg(db));
            // Stops the program, since a figure measured with a statement missing would mean
            // nothing.
            std::exit(1);
        }
        // The previous use may have stopped on a row, and SQLite rejects new bindings until the
        // statement is reset. Clearing the bindings then puts each marker back to NULL, so no
        // value leaks from one line to the next.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return s;
    };
    // SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries such as
    // v.value(3), which are gone before the step runs.
    const auto texte = [](sqlite3_stmt* s, int n, const QByteArray& t) { sqlite3_bind_text(s, n, t.constData(), int(t.size()), SQLITE_TRANSIENT); };
    // Reads the first column of the first row, or 0 if there is none. The statement stays on that
    // row until st hands it out again or it is finalized.
    const auto compter = [](sqlite3_stmt* s) { return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0; };
    for (int i = 0; i < KLignes; ++i) {
        const TLigneBench l = LigneBench(i);
        const int rub = l.Cle.toInt();
        const QList<QByteArray> v = l.Valeur.split('!');
        switch (i % 7) {
        case 0: {
            // The count is not used. The query is run so that the raw side pays for this read too.
            sqlite3_stmt* s = st("SELECT COUNT(*) FROM RUBRIQUE WHERE RUB_CODE = ?");
            sqlite3_bind_int(s, 1, rub);
            compter(s);
            s = st("SELECT COUNT(*) FROM LIGNE_RUBRIQUE WHERE RUB_CODE = ? AND LR_ORDRE = ?");
            sqlite3_bind_int(s, 1, rub);
            sqlite3_bind_int(s, 2, l.Options.toInt());
            if (compter(s) == 0) {
                s = st("INSERT INTO LIGNE_RUBRIQUE (LR_OPE, LR_F1, LR_R1, LR_E1, LR_F2, LR_R2, LR_E2, LR_F3, LR_R3, LR_E3, LR_ORDRE, LR_NOTE, "
                       "RUB_CODE) VALUES ('ADD', 'B', 10, 1, 'C', 20, 2, '', 0, 0, ?, 'note', ?)");
                sqlite3_bind_int(s, 1, l.Options.toInt());
                sqlite3_bind_int(s, 2, rub);
                sqlite3_step(s);
            }
            break;
        }
        case 1: {
            sqlite3_stmt* s = st("SELECT COUNT(*) FROM RUBRIQUE WHERE RUB_CODE = ?");
            sqlite3_bind_int(s, 1, rub);
            compter(s);
            // The plan codes are copied into a vector first, because the text pointer SQLite
            // returns is valid only until the next step of that statement.
            std::vector<QByteArray> plans;
            s = st("SELECT PP_CODE FROM PLAN_PAIE ORDER BY PP_CODE");
            while (sqlite3_step(s) == SQLITE_ROW)
                plans.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            for (const QByteArray& p : plans) {
                s = st("SELECT COUNT(*) FROM LIGNE_PLAN_PAIE WHERE PP_CODE = ? AND TB_CODE = ? AND RUB_CODE = ?");
                texte(s, 1, p);
                texte(s, 2, v.value(3));
                sqlite3_bind_int(s, 3, rub);
                if (compter(s) == 0) {
                    s = st("INSERT INTO LIGNE_PLAN_PAIE (LPP_CPT_SAL_DEB, LPP_CPT_SAL_CRE, LPP_CPT_PAT_DEB, LPP_CPT_PAT_CRE, LPP_NAT_ASS, "
                           "LPP_CODE_ORG, TB_CODE, LD_CODE, PP_CODE, RUB_CODE, LPP_CODE_SPEC, LPP_CODE_QUAL, LPP_PER_DEB_VAL, LPP_PER_FIN_VAL) "
                           "VALUES (?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, 0, 0)");
                    // Fields 5 to 8 of the value are the four accounts and go to markers 1 to 4.
                    // For i = 1 they are 421, 431, 641 and 645.
                    for (int c = 0; c < 4; ++c)
                        texte(s, c + 1, v.value(5 + c));
                    texte(s, 5, v.value(3));
                    texte(s, 6, v.value(4));
                    texte(s, 7, p);
                    sqlite3_bind_int(s, 8, rub);
                    texte(s, 9, v.value(9));
                    texte(s, 10, v.value(10));
                    sqlite3_step(s);
                }
            }
            break;
        }
        case 2: {
            sqlite3_stmt* s = st("SELECT POD_SAL_DEB FROM PARAM_OD_DUCS WHERE RUB_CODE = ?");
            sqlite3_bind_int(s, 1, rub);
            // Kept in a variable because the choice between update and insert comes only after the
            // TYPE_BORDEREAU check.
            const bool existe = sqlite3_step(s) == SQLITE_ROW;
            s = st("SELECT COUNT(*) FROM TYPE_BORDEREAU WHERE TB_CODE = ?");
            texte(s, 1, "#URS");
            if (compter(s) == 0) {
                // The new row is visible at once inside the transaction, so the following lines
                // count 1 and this insert runs at most once.
                s = st("INSERT INTO TYPE_BORDEREAU (TB_CODE) VALUES ('#URS')");
                sqlite3_step(s);
            }
            // Both texts take their six values in the same order, with RUB_CODE last, so one set
            // of bindings serves either. Keep the orders aligned when changing a column.
            s = existe ? st("UPDATE PARAM_OD_DUCS SET POD_SAL_DEB = ?, POD_SAL_CRE = ?, POD_CHG_DEB = ?, POD_CHG_CRE = ?, LD_CODE = ?, TB_CODE = "
                            "'#URS', POD_EXCLURE = 0 WHERE RUB_CODE = ?")
                       : st("INSERT INTO PARAM_OD_DUCS (POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, POD_CHG_CRE, LD_CODE, TB_CODE, POD_EXCLURE, "
                            "RUB_CODE) VALUES (?, ?, ?, ?, ?, '#URS', 0, ?)");
            for (int c = 0; c < 4; ++c)
                texte(s, c + 1, v.value(c));
            texte(s, 5, v.value(7));
            sqlite3_bind_int(s, 6, rub);
            sqlite3_step(s);
            break;
        }
        case 3: {
            sqlite3_stmt* s = st("SELECT COUNT(*) FROM LIBELLE WHERE LIB_TYPE = 'B' AND LIB_CODE = ?");
            sqlite3_bind_int(s, 1, rub);
            // A label is only updated, never created. The fixture gives each rubric a type B
            // label, so the update is reached for the generated codes.
            if (compter(s) > 0) {
                s = st("UPDATE LIBELLE SET LIB_LIB = ? WHERE LIB_TYPE = 'B' AND LIB_CODE = ?");
                texte(s, 1, v.value(0));
                sqlite3_bind_int(s, 2, rub);
                sqlite3_step(s);
            }
            break;
        }
        case 4: {
            sqlite3_stmt* s = st("SELECT COUNT(*) FROM LIBELLE_DUCS WHERE TB_CODE = ? AND LD_CODE = ?");
            texte(s, 1, v.value(0));
            texte(s, 2, v.value(1));
            if (compter(s) == 0) {
                s = st("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF) VALUES (?, ?, ?, ?, 1, 0)");
                for (int c = 0; c < 4; ++c)
                    texte(s, c + 1, v.value(c));
                sqlite3_step(s);
            }
            break;
        }
        case 5: {
            sqlite3_stmt* s = st("SELECT LIB_LIB FROM LIBELLE WHERE LIB_CODE = ? AND LIB_TYPE = 'B'");
            sqlite3_bind_int(s, 1, rub);
            sqlite3_step(s);
            // The row for this rubric, year and month is replaced by a delete followed by an
            // insert, so an existing row cannot stand in the way of the new one.
            s = st("DELETE FROM VARIABLE WHERE VAR_CODE = ? AND VAR_ANNEE = ? AND VAR_MOIS = 1");
            sqlite3_bind_int(s, 1, rub);
            sqlite3_bind_int(s, 2, v.value(18).toInt());
            sqlite3_step(s);
            s = st("SELECT COUNT(*) FROM VARIABLE WHERE VAR_CODE = ? AND VAR_ANNEE = ? AND VAR_MOIS = 1");
            sqlite3_bind_int(s, 1, rub);
            sqlite3_bind_int(s, 2, v.value(18).toInt());
            compter(s);
            s = st("INSERT INTO VARIABLE (VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_NAT, VAR_LIB, VAR_CRDS, VAR_TCPP, VAR_BASE_SAL, VAR_TX_SAL, "
                   "VAR_MT_SAL, VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT) VALUES (?, ?, 1, 'N', '', 1, 0, 3864, NULL, 12.5, NULL, NULL, NULL)");
            sqlite3_bind_int(s, 1, rub);
            sqlite3_bind_int(s, 2, v.value(18).toInt());
            sqlite3_step(s);
            break;
        }
        default: {
            sqlite3_stmt* s = st("SELECT * FROM LIGNE_CAISSE WHERE TB_CODE = ? AND LD_CODE = ? AND RUB_CODE = ?");
            texte(s, 1, "#A");
            // Drops the three characters "#A!" from the options: "#A!L6" gives "L6".
            texte(s, 2, l.Options.mid(3));
            sqlite3_bind_int(s, 3, rub);
            if (sqlite3_step(s) != SQLITE_ROW) {
                s = st("INSERT INTO LIGNE_CAISSE (TB_CODE, LD_CODE, RUB_CODE, PODC_SAL_DEB, PODC_SAL_CRE, PODC_CHG_DEB, PODC_CHG_CRE, "
                       "PODC_EXCLURE, PODC_NAT_ASS, PODC_CODE_ORG, PODC_CODE_INST, PODC_CODE_SPEC, PODC_CODE_QUAL, PODC_LIB, "
                       "PODC_VERSION_CAISSE) VALUES ('#A', ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 7)");
                texte(s, 1, l.Options.mid(3));
                sqlite3_bind_int(s, 2, rub);
                for (int c = 0; c < 4; ++c)
                    texte(s, c + 3, v.value(c));
                // Field 4 (TRUE) is skipped, as the SQL holds it as the literal 1. Fields 5 to 10
                // go to markers 7 to 12, after the code, the rubric and the four accounts.
                for (int c = 5; c < 11; ++c)
                    texte(s, c + 2, v.value(c));
                sqlite3_step(s);
            }
            break;
        }
        }
    }
    for (auto& [texteSql, s] : instructions)
        sqlite3_finalize(s);
    // The version is written last but in the same transaction, so the lines and the new number are
    // committed together.
    sqlite3_exec(db, "UPDATE VERSION_SOCIALE SET VER_NUM = 2", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "COMMIT: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return Ms(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Must be set before QApplication is built, since Qt picks its platform plugin there. With
    // "offscreen" the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) {
        // atoi gives 0 for text that is not a number, so the floor of 1 avoids a division by zero.
        // An argument of 10 gives 500 rubriques and 2,000 lines.
        const int diviseur = std::max(1, std::atoi(argv[1]));
        // At least one rubric must remain, because LigneBench takes i modulo this number.
        KRubriques = std::max(1, KRubriques / diviseur);
        KLignes = std::max(1, KLignes / diviseur);
    }
    kwebases::TDescriptionBase commun = kwepaie::DescriptionPaieCommun();
    // The base starts at version 1 while the generated lines carry version 2.
    commun.Lignes.push_back({QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 1}}});
    // The labels go through the fixture: their text key uses the Jet collation.
    for (int i = 0; i < KRubriques; ++i)
        commun.Lignes.push_back({QStringLiteral("LIBELLE"), {{QStringLiteral("LIB_TYPE"), QStringLiteral("B")},
                                                              {QStringLiteral("LIB_CODE"), 100 + i},
                                                              {QStringLiteral("LIB_LIB"), QStringLiteral("Libelle")}}});
    for (int p = 0; p < KPlans; ++p)
        commun.Lignes.push_back({QStringLiteral("PLAN_PAIE"), {{QStringLiteral("PP_CODE"), QStringLiteral("P%1").arg(p)}}});
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), commun);
    kwepaie::TBancModulePaie::DeclarerModulePaie();
    InitialiserPaie();
    // The firm's rubriques and their labels; the update lines of version 2.
    Remplir(banc.FichierPaieCommun(), "INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (?, 'Rubrique')", KRubriques,
            [](sqlite3_stmt* st, int i) { sqlite3_bind_int(st, 1, 100 + i); });
    Remplir(banc.FichierPaieReference(),
            "INSERT INTO MAJ_PAIE (MAJ_VERSION, MAJ_ORDRE, MAJ_DOMAINE, MAJ_COMMANDE, MAJ_CLE, MAJ_OPTIONS, MAJ_VALEUR, MAJ_LIB) VALUES "
            "(2, ?, ?, ?, ?, ?, ?, 'Bench')",
            KLignes, [](sqlite3_stmt* st, int i) {
                const TLigneBench l = LigneBench(i);
                sqlite3_bind_int(st, 1, i);
                sqlite3_bind_text(st, 2, l.Domaine, -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, l.Commande, -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 4, l.Cle.constData(), int(l.Cle.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 5, l.Options.constData(), int(l.Options.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 6, l.Valeur.constData(), int(l.Valeur.size()), SQLITE_TRANSIENT);
            });
    // The lower bound works on a copy of the base as it is before the update.
    const QString copie = banc.Racine() + QStringLiteral("/C_PAIE_brut.MDB");
    int erreur = 0;
    // The copy is taken once the base is filled and before the update touches it, so both sides
    // start from the same rows.
    if (!TFichierSur::Copier(banc.FichierPaieCommun(), copie, erreur))
        std::fprintf(stderr, "copie: %s\n", qPrintable(TFichierSur::Cause(erreur)));

    TAttente attente;
    DataModuleBDDPaie()->SetExecuterMaj(false);
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    auto debut = THorloge::now();
    {
        // The inner block destroys maj before the time is read, so its clean-up is part of the
        // figure.
        TMajPaie maj;
        maj.MettreAJour(false);
    }
    const double application = Ms(debut);
    std::printf("update applied: %.0f ms\n", application);
    // Shows the first figure before the raw pass starts, even when the output is buffered.
    std::fflush(stdout);
    const double brut = AppliquerBrut(copie);
    int version = 0;
    {
        // Read back through the application's own connection, to show in the printed line which
        // version the update left; 0 means the table has no row. The block releases the query
        // before the bench goes on.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE"));
        version = q->Eof() ? 0 : q->FieldByName(QStringLiteral("VER_NUM"))->AsInteger();
    }
    std::printf("update of %d lines over every domain on %d rubriques (version now %d): %.0f ms; raw sqlite3, same reads and writes in "
                "one transaction: %.0f ms (ratio %.1f)\n",
                KLignes, KRubriques, version, application, brut, application / brut);

    // 2. A legacy file of 20,000 lines converted into update lines.
    QStringList anciennes;
    // Odd lines are labels: "LAJOU", the code at offsets 5 to 8, then 32 characters of text from
    // 9. Even lines are "BAJOU" and six spaces, a code of 10 characters from offset 11, a number
    // of 7 from 21, then the text from 28. The slicing further down relies on these offsets.
    for (int i = 0; i < KLignes; ++i)
        anciennes << (i % 2 ? QStringLiteral("LAJOU%1").arg(100 + i % KRubriques, 4, 10, QLatin1Char('0')) +
                                  QStringLiteral("Salaire %1").arg(i).leftJustified(32)
                            : QStringLiteral("BAJOU      ") + QStringLiteral("#URSSAF").leftJustified(10) +
                                  QString::number(i).leftJustified(7) + QStringLiteral("Cotisations"));
    TImportationSeqRubLignes conversion;
    conversion.SetVersionMAJ(2);
    conversion.SetLibelleMaj(QStringLiteral("Bench"));
    // Building the legacy lines is left out of the time; encoding the result and writing the file
    // are counted, as they are for the plain slicing.
    debut = THorloge::now();
    const QStringList converties = conversion.ConvertirLignesMRL(anciennes);
    QByteArray sortie;
    for (const QString& l : converties)
        sortie += StringToAnsi(l) + "\r\n";
    TFichierSur::Enregistrer(banc.Racine() + QStringLiteral("/Converti.mjp"), sortie, erreur);
    const double convertir = Ms(debut);
    debut = THorloge::now();
    QByteArray brute;
    for (const QString& l : anciennes) {
        // The offsets below count bytes. They match the character columns because the generated
        // text is plain ASCII, one byte each.
        const QByteArray a = StringToAnsi(l);
        if (a.startsWith('L'))
            brute += "LIB;" + a.mid(1, 4) + ";" + a.mid(5, 4) + ";;" + a.mid(9, 32).trimmed() + "!;Bench;2\r\n";
        else
            brute += "LOD;" + a.mid(1, 4) + ";;;" + a.mid(11, 10).trimmed() + "!" + a.mid(21, 7).trimmed() + "!" + a.mid(28).trimmed() +
                     "!;Bench;2\r\n";
    }
    TFichierSur::Enregistrer(banc.Racine() + QStringLiteral("/Brut.mjp"), brute, erreur);
    const double convertirBrut = Ms(debut);
    std::printf("legacy file of %d lines converted (%lld update lines): %.0f ms; plain slicing of the same fields: %.0f ms (ratio %.1f)\n",
                KLignes, static_cast<long long>(converties.size()), convertir, convertirBrut, convertir / convertirBrut);
    // Closed here, while banc, which built the bases, still exists: it is destroyed only when main
    // returns.
    DataModuleBDDPaie()->FermerCommun();
    return 0;
}
