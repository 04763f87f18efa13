// Benchmark of the web integration engine on the private MariaDB (KWE_MARIADB_* set, as ./test
// does), the dossier on the same server beside its online copy:
// - the copy of a number of waiting web entries of five lines each (one due date on the supplier
//   line, one analytic line on the first expense line) into the dossier, on bound statements,
//   beside the lower bound measured in the same run: the same rows copied by raw INSERT ... SELECT
//   from one schema to the other;
// - the web/local balance control over a number of accounts and lines a side, beside its two raw
//   GROUP BYs.
// The three bases are built from the delivered descriptions, with the bench's rows.
// Prints the figures, and the time per copied entry; never fails on a time.
// Usage: IntegrationEcrituresWebBench [entries] [accounts] [lines a side]
#include "accounting/web/U_ControleRecupWeb.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"
#include "core/U_KWEDemarrage.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <mysql.h>

namespace {

using kwebases::TDescriptionBase;
using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

class TConnexionBrute {
public:
    explicit TConnexionBrute(const kwetest::TServeurMariaDB& Serveur) : FM(mysql_init(nullptr))
    {
        if (!mysql_real_connect(FM, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0))
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(FM));
    }
    ~TConnexionBrute() { mysql_close(FM); }
    TConnexionBrute(const TConnexionBrute&) = delete;
    TConnexionBrute& operator=(const TConnexionBrute&) = delete;
    void Executer(const QString& Sql)
    {
        if (mysql_query(FM, Sql.toUtf8().constData()) != 0) {
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(FM));
            return;
        }
        MYSQL_RES* r = mysql_store_result(FM);
        while (r && mysql_fetch_row(r)) {
        }
        mysql_free_result(r);
    }

private:
    MYSQL* FM;
};

// The waiting web entries in journal OD (no document), their lines, due dates and analytic lines.
void RemplirCopie(kwecompta::TCopieEnLigne& Copie, int Ecritures)
{
    for (const char* t : {"ECRITURE", "LIGNE_ECRITURE", "ECHEANCE", "ANALYTIQUE"})
        Copie.Brut(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    QStringList ecritures, lignes, echeances, analytiques;
    int le = 0;
    auto vider = [&](bool Fin) {
        auto envoyer = [&](QStringList& Valeurs, const QString& Debut, int Seuil) {
            if (Valeurs.size() >= Seuil || (Fin && !Valeurs.isEmpty())) {
                Copie.Brut(Debut + Valeurs.join(QLatin1Char(',')));
                Valeurs.clear();
            }
        };
        envoyer(ecritures,
                QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF, ECR_GED, ECR_STATUT, ECR_CODE_MDB) VALUES "),
                1000);
        envoyer(lignes,
                QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_ORG, LE_CRE_ORG, "
                               "LE_UNITE, LE_CODE_MDB) VALUES "),
                5000);
        envoyer(echeances, QStringLiteral("INSERT INTO ECHEANCE (ECH_CODE, LE_CODE, ECH_DATE, ECH_MONTANT, ECH_CODE_MDB) VALUES "), 1000);
        envoyer(analytiques,
                QStringLiteral("INSERT INTO ANALYTIQUE (ANA_CODE, LE_CODE, ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV) VALUES "),
                1000);
    };
    for (int e = 1; e <= Ecritures; ++e) {
        ecritures << QStringLiteral("(%1, 2023, %2, 'E', 'OD', '', '', 0, 0)").arg(e).arg(1 + e % 6);
        for (int l = 0; l < 5; ++l) {
            ++le;
            lignes << QStringLiteral("(%1, %2, %3, 10, 'P%2', '%4', 'Ligne', %5, %6, 'KG', 0)")
                          .arg(le)
                          .arg(e)
                          .arg(l)
                          .arg(l == 0 ? QStringLiteral("FDUPONT") : QStringLiteral("6060000%1").arg(l))
                          .arg(l == 0 ? 0 : 10)
                          .arg(l == 0 ? 40 : 0);
            if (l == 0)
                echeances << QStringLiteral("(%1, %1, '2023-04-30', 40, 0)").arg(le);
            if (l == 1)
                analytiques << QStringLiteral("(%1, %1, 'ATL', '', '', 10, 0, 10, 0)").arg(le);
        }
        vider(false);
    }
    vider(true);
}

// The same rows copied raw into the dossier's tables (the lower bound of the copy).
double CopieBrute(TConnexionBrute& C, const QString& Web, const QString& Dossier)
{
    const auto debut = Horloge::now();
    C.Executer(QStringLiteral("INSERT INTO %2.ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF, ECR_GED, ECR_STATUT) SELECT ECR_ANNEE, "
                              "ECR_MOIS, ECR_MON, JNL_CODE, '', ECR_GED, 5 FROM %1.ECRITURE")
                   .arg(Web, Dossier));
    C.Executer(QStringLiteral("INSERT INTO %2.LIGNE_ECRITURE (ECR_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_ORG, LE_CRE_ORG, LE_UNITE) "
                              "SELECT ECR_CODE, LE_ORDRE, LE_JOUR, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_ORG, LE_CRE_ORG, LE_UNITE FROM %1.LIGNE_ECRITURE")
                   .arg(Web, Dossier));
    C.Executer(QStringLiteral("INSERT INTO %2.ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT) SELECT LE_CODE, ECH_DATE, ECH_MONTANT FROM %1.ECHEANCE").arg(Web, Dossier));
    C.Executer(QStringLiteral("INSERT INTO %2.ANALYTIQUE (LE_CODE, ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV) SELECT "
                              "LE_CODE, ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV FROM %1.ANALYTIQUE")
                   .arg(Web, Dossier));
    C.Executer(QStringLiteral("UPDATE %1.ECRITURE SET ECR_CODE_MDB = ECR_CODE, ECR_STATUT = 5").arg(Web));
    C.Executer(QStringLiteral("UPDATE %1.LIGNE_ECRITURE SET LE_CODE_MDB = LE_CODE").arg(Web));
    C.Executer(QStringLiteral("UPDATE %1.ECHEANCE SET ECH_CODE_MDB = ECH_CODE").arg(Web));
    return Secondes(debut);
}

// Both sides with the same lines over a number of accounts, taken back on the web.
void RemplirControle(TConnexionBrute& C, const QString& Schema, bool Web, int Comptes, int Lignes)
{
    for (const char* t : {"ECRITURE", "LIGNE_ECRITURE", "ECHEANCE", "ANALYTIQUE"})
        C.Executer(QStringLiteral("DELETE FROM %1.%2").arg(Schema, QLatin1String(t)));
    C.Executer(QStringLiteral("DELETE FROM %1.COMPTE WHERE CPT_CODE LIKE 'B%'").arg(Schema));
    QStringList valeurs;
    for (int c = 0; c < Comptes; ++c) {
        valeurs << QStringLiteral("('B%1', 'Compte %1')").arg(c, 7, 10, QLatin1Char('0'));
        if (valeurs.size() == 1000 || c == Comptes - 1) {
            C.Executer(QStringLiteral("INSERT INTO %1.COMPTE (CPT_CODE, CPT_LIB) VALUES ").arg(Schema) + valeurs.join(QLatin1Char(',')));
            valeurs.clear();
        }
    }
    const int ecritures = Lignes / 2;
    for (int e = 1; e <= ecritures; ++e) {
        valeurs << (Web ? QStringLiteral("(%1, 2023, 3, 'OD', %1)").arg(e) : QStringLiteral("(%1, 2023, 3, 'OD')").arg(e));
        if (valeurs.size() == 1000 || e == ecritures) {
            C.Executer(QStringLiteral("INSERT INTO %1.ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE%2) VALUES ")
                           .arg(Schema, Web ? QStringLiteral(", ECR_CODE_MDB") : QString())
                       + valeurs.join(QLatin1Char(',')));
            valeurs.clear();
        }
    }
    for (int l = 0; l < Lignes; ++l) {
        valeurs << QStringLiteral("(%1, %2, %3, 10, 'B%4', %5, %6)")
                       .arg(l + 1)
                       .arg(1 + l / 2)
                       .arg(l % 2)
                       .arg((l * 7) % Comptes, 7, 10, QLatin1Char('0'))
                       .arg(l % 2 ? 0 : 12.5)
                       .arg(l % 2 ? 12.5 : 0);
        if (valeurs.size() == 5000 || l == Lignes - 1) {
            C.Executer(QStringLiteral("INSERT INTO %1.LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES ")
                           .arg(Schema)
                       + valeurs.join(QLatin1Char(',')));
            valeurs.clear();
        }
    }
}

double ControleBrut(TConnexionBrute& C, const QString& Web, const QString& Dossier)
{
    const QString requete = QStringLiteral(
        "SELECT LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB, Sum(LIGNE_ECRITURE.LE_DEB_ORG) AS SOMME_DEBIT, Sum(LIGNE_ECRITURE.LE_CRE_ORG) AS "
        "SOMME_CREDIT FROM %1.ECRITURE INNER JOIN (%1.LIGNE_ECRITURE INNER JOIN %1.COMPTE ON LIGNE_ECRITURE.CPT_CODE = COMPTE.CPT_CODE) ON "
        "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE GROUP BY LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB");
    const auto debut = Horloge::now();
    C.Executer(requete.arg(Dossier));
    C.Executer(requete.arg(Web));
    return Secondes(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ecritures = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int comptes = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int lignes = argc > 3 ? std::atoi(argv[3]) : 100000;
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur) {
        std::printf("no MariaDB server (KWE_MARIADB_* unset): nothing measured\n");
        return 0;
    }
    // The firm's accounting commons, the dossier and its online copy as an installation makes them
    // (installation/bases): the bench's fixtures give only their rows.
    kweintegration::TBancIntegration::TComplements livrees;
    livrees.Cabinet = [](TDescriptionBase& d) { d = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("C_COMPTA"), d); };
    livrees.Dossier = [](TDescriptionBase& d) { d = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("D_COMPTA"), d); };
    livrees.Copie = [](TDescriptionBase& d) { d = kwebases::DescriptionLivreeAvecLignes(QStringLiteral("D_BRIVOLA"), d); };
    kweintegration::TBancIntegration banc(*serveur, kwebases::TMoteurBase::MariaDB, livrees);
    banc.Local(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    const QString web = banc.Copie().Lignes(QStringLiteral("SELECT DATABASE()")).value(0);
    const QString dossier = kwecompta::LignesDossier(QStringLiteral("SELECT DATABASE()")).value(0);
    TConnexionBrute brut(*serveur);

    std::printf("Copy of %d web entries (%d lines, %d due dates, %d analytic lines)\n", ecritures, ecritures * 5, ecritures, ecritures);
    RemplirCopie(banc.Copie(), ecritures);
    QList<int> liste;
    for (int e = 1; e <= ecritures; ++e)
        liste << e;
    // An error window of the integration is closed as it opens and its lines printed: the bench
    // never waits for a user.
    kweintegration::TFermeurErreurs fermeur;
    auto debut = Horloge::now();
    TIntegrationEcrituresWeb integration(liste, {}, nullptr, nullptr);
    integration.IntegrerEcritures();
    const double copie = Secondes(debut);
    const QStringList erreurs = fermeur.Lignes();
    for (int i = 0; i < erreurs.size() && i < 10; ++i)
        std::printf("integration error: %s\n", qUtf8Printable(erreurs.at(i)));
    if (erreurs.size() > 10)
        std::printf("... %d error lines in all\n", int(erreurs.size()));
    RemplirCopie(banc.Copie(), ecritures);
    const double copieBrute = CopieBrute(brut, web, dossier);
    std::printf("copy: engine %.3f s (%d entries copied, %.2f ms an entry), raw insert-selects %.3f s (%.3f ms an entry), ratio %.1f\n",
                copie, int(integration.EcrituresCopiees().size()), ecritures > 0 ? 1000.0 * copie / ecritures : 0.0, copieBrute,
                ecritures > 0 ? 1000.0 * copieBrute / ecritures : 0.0, copieBrute > 0 ? copie / copieBrute : 0.0);

    std::printf("Control over %d accounts and %d lines a side\n", comptes, lignes);
    RemplirControle(brut, dossier, false, comptes, lignes);
    RemplirControle(brut, web, true, comptes, lignes);
    for (int p = 0; p < 3; ++p) {
        debut = Horloge::now();
        const TControleSoldesWeb r = ControlerSoldesWeb(DerniereEcritureWeb(), 0, NullDate);
        const double controle = Secondes(debut);
        const double groupBy = ControleBrut(brut, web, dossier);
        std::printf("run %d: control %.3f s (%d accounts, %s), raw GROUP BYs %.3f s, ratio %.1f\n", p + 1, controle, int(r.Comptes.size()),
                    r.ControlOK ? "no difference" : "differences", groupBy, groupBy > 0 ? controle / groupBy : 0.0);
    }
    return 0;
}
