// Benchmark of the review window of web-entered data: AfficherFeuille over an online copy on the
// private MariaDB (KWE_MARIADB_* set, as ./test does) holding a number of web entries of five
// lines each in 10 journals and a number of bank statements sent back by the client (four lines
// each, one split), the window closed as soon as it shows. Beside it, the lower bound measured in
// the same run: the same reads sent raw through the MariaDB client (open tasks, journals, each
// journal's lines, each entry's balance, the operations, the statements and their lines).
// Prints the figures; never fails on a time.
// Usage: RecupEcrWebBench [entries] [statements] [runs]
#include "accounting/web/F_RecupEcrWeb.h"
#include "core/U_KWEDemarrage.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <mysql.h>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// Multi-row inserts of the web entries, their lines and the statements.
void Remplir(kwecompta::TCopieEnLigne& Copie, int Ecritures, int Releves)
{
    Copie.Brut(QStringLiteral("DELETE FROM ECRITURE"));
    Copie.Brut(QStringLiteral("DELETE FROM LIGNE_ECRITURE"));
    Copie.Brut(QStringLiteral("DELETE FROM JOURNAL"));
    Copie.Brut(QStringLiteral("DELETE FROM SYNCHRO_ENREG"));
    Copie.Brut(QStringLiteral("DELETE FROM KWE_BANQUE_INFO"));
    Copie.Brut(QStringLiteral("DELETE FROM KWE_BANQUE_VENTILE"));
    QStringList journaux;
    for (int j = 0; j < 10; ++j)
        journaux << QStringLiteral("('J%1', 'Journal %1', 'A')").arg(j);
    Copie.Brut(QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE) VALUES ") + journaux.join(QLatin1Char(',')));
    QStringList ecritures, lignes;
    int le = 0;
    auto vider = [&](bool Fin) {
        if (ecritures.size() >= 1000 || (Fin && !ecritures.isEmpty())) {
            Copie.Brut(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_CODE_MDB, ECR_EXT, ECR_GED, ECR_NOTE) VALUES ")
                       + ecritures.join(QLatin1Char(',')));
            ecritures.clear();
        }
        if (lignes.size() >= 5000 || (Fin && !lignes.isEmpty())) {
            Copie.Brut(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, LE_ORDRE, LE_PIECE, CPT_CODE, LE_LIB, LE_LET, "
                                      "LE_LETP1, LE_DEB_PIV, LE_CRE_PIV, TVA_CODE, LE_GED) VALUES ")
                       + lignes.join(QLatin1Char(',')));
            lignes.clear();
        }
    };
    for (int e = 1; e <= Ecritures; ++e) {
        ecritures << QStringLiteral("(%1, 2024, %2, 'J%3', 0, 0, '', '')").arg(e).arg(1 + e % 12).arg(e % 10);
        for (int l = 0; l < 5; ++l)
            lignes << QStringLiteral("(%1, %2, %3, %4, 'P%2', '%5', 'Ligne %4', '', 0, %6, %7, '', '')")
                          .arg(++le).arg(e).arg(1 + e % 28).arg(l)
                          .arg(l == 4 ? QStringLiteral("40100000") : QStringLiteral("6010000%1").arg(l))
                          .arg(l == 4 ? 0 : 10).arg(l == 4 ? 40 : 0);
        vider(false);
    }
    vider(true);
    QStringList operations, info, ventile;
    for (int r = 1; r <= Releves; ++r) {
        operations << QStringLiteral("(%1, 'CIRB', 'Releve %1', '%1')").arg(r);
        for (int l = 0; l < 4; ++l)
            info << QStringLiteral("(%1, %2, 'Ligne %2', '2024-03-%3', 'B%2', 10, 0, '', '', '', '')").arg(r).arg(r * 10 + l).arg(1 + l);
        ventile << QStringLiteral("(%1, %2, 'Part', '2024-03-01', 'B%2', 5, 0, '60200000', '', '', '')").arg(r).arg(r * 10);
    }
    if (!operations.isEmpty()) {
        Copie.Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_COMMENTAIRE, SE_REQUETE) VALUES ") + operations.join(QLatin1Char(',')));
        const QString colonnes = QStringLiteral("(KWE_CODE, KWE_LI_CODE, KWE_LIB, KWE_DATE, KWE_PIECE, KWE_DEB, KWE_CRE, KWE_CPT, KWE_LIBCPLT, KWE_NOTE, "
                                                "KWE_LI_GED) VALUES ");
        Copie.Brut(QStringLiteral("INSERT INTO KWE_BANQUE_INFO ") + colonnes + info.join(QLatin1Char(',')));
        Copie.Brut(QStringLiteral("INSERT INTO KWE_BANQUE_VENTILE ") + colonnes + ventile.join(QLatin1Char(',')));
    }
}

// The window's reads, raw.
double Brut(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port), nullptr, 0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
        mysql_close(m);
        return 0;
    }
    auto lire = [m](const QString& Sql) {
        if (mysql_query(m, Sql.toUtf8().constData()) != 0) {
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
            return;
        }
        MYSQL_RES* r = mysql_store_result(m);
        while (r && mysql_fetch_row(r)) {
        }
        mysql_free_result(r);
    };
    const auto debut = Horloge::now();
    lire(QStringLiteral("SELECT * FROM TACHE WHERE (ECR_CODE <> 0) AND (TA_TERMINE = 0)"));
    lire(QStringLiteral("select ecr_code, journal.jnl_code, jnl_type from journal inner join ecriture on journal.jnl_code = ecriture.jnl_code "
                        "where (ecr_code_mdb = 0) or (ecr_code_mdb is null) order by journal.jnl_code"));
    for (int j = 0; j < 10; ++j)
        lire(QStringLiteral("SELECT LIGNE_ECRITURE.ECR_CODE, LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, JNL_CODE, LE_ORDRE, LE_PIECE, CPT_CODE, LE_LIB, "
                            "LE_LET, LE_LETP1, LE_DEB_PIV, LE_CRE_PIV, ECR_EXT, TVA_CODE, ECR_GED, LE_GED, ECR_NOTE FROM ECRITURE INNER JOIN "
                            "LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE ((ECR_CODE_MDB = 0) OR (ECR_CODE_MDB is NULL)) "
                            "AND (JNL_CODE = 'J%1') ORDER BY DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', LE_JOUR)) ASC, ECRITURE.ECR_CODE, LE_ORDRE")
                 .arg(j));
    for (const char* f : {"CRBQ", "CLET", "CPLC"})
        lire(QStringLiteral("select count(*) as NB from synchro_enreg where (se_fonc_code = '%1')").arg(QLatin1String(f)));
    lire(QStringLiteral("SELECT SE_REQUETE, SE_COMMENTAIRE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'"));
    lire(QStringLiteral("SELECT * FROM KWE_BANQUE_INFO ORDER BY KWE_CODE, KWE_LI_CODE"));
    lire(QStringLiteral("SELECT * FROM KWE_BANQUE_VENTILE"));
    const double s = Secondes(debut);
    mysql_close(m);
    return s;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ecritures = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int releves = argc > 2 ? std::atoi(argv[2]) : 200;
    const int passes = argc > 3 ? std::atoi(argv[3]) : 3;
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur) {
        std::printf("no MariaDB server (KWE_MARIADB_* unset): nothing measured\n");
        return 0;
    }
    std::printf("Review of web data: %d entries (%d lines), %d statements\n", ecritures, ecritures * 5, releves);
    kwerecup::TBancRecup banc(*serveur);
    Remplir(banc.Copie(), ecritures, releves);
    const QString schema = banc.Copie().Lignes(QStringLiteral("SELECT DATABASE()")).value(0);
    // The review window is closed as soon as it shows (its loading runs an event loop of its own
    // behind a waiting window first), and a message over it is printed and closed: the bench never
    // waits for a user.
    QTimer fermeture;
    fermeture.setInterval(5);
    QObject::connect(&fermeture, &QTimer::timeout, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* revue = qobject_cast<TFormRecupEcrWeb*>(w)) {
            revue->close();
        } else if (auto* boite = qobject_cast<QMessageBox*>(w)) {
            std::printf("  message closed: %s\n", qPrintable(boite->text()));
            boite->close();
        }
    });
    fermeture.start();
    for (int p = 0; p < passes; ++p) {
        TFormRecupEcrWeb fenetre;
        auto debut = Horloge::now();
        fenetre.AfficherFeuille();
        const double window = Secondes(debut);
        const double brut = Brut(*serveur, schema);
        std::printf("run %d: window %.3f s, raw reads %.3f s, ratio %.1f (%d entries selected)\n", p + 1, window, brut,
                    brut > 0 ? window / brut : 0.0, int(fenetre.FListeEcr.size()));
    }
    return 0;
}
