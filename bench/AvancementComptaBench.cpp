// Benchmark of the accounting progress run: AlimenterTableauAvancement over dossier D1 of the
// progress bench holding a number of entry lines (100,000 by default) in 12 journals over the
// months of N with four origins, against the in-process stand-in progress service (run with
// windows, offscreen). Beside it, the lower bound measured in the same run: the same counts by one
// raw GROUP BY through sqlite3 on the dossier file, then the same calls made directly on the
// dialogue (the entry-count families and values, Applique). The values applied on each side are
// counted (the run's include its counters, key figures and dates). Prints the figures; never
// fails on a time.
// Usage: AvancementComptaBench [lines]
#include "accounting/avancement/U_AvancementCompta.h"
#include "bench/SqliteBrut.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEDemarrage.h"
#include "platform/pont/PontNET.h"
#include "tests/accounting_closing/BancAvancementCompta.h"
#include "tests/fixtures/SuppleantOxaClient.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbLignes = 100000;
const QString KMotDePasse = QStringLiteral("Banc-Avancement-77");
const int KNbEcritures = 12 * 12 * 4;   // journal x month x origin

// The entries and lines written straight into the dossier file, in one transaction.
void Remplir(const QString& Fichier)
{
    kwebench::TSqlite s(Fichier);
    s.Executer("BEGIN");
    s.Executer("DELETE FROM LIGNE_ECRITURE");
    s.Executer("DELETE FROM ECRITURE");
    const int origines[] = {0, 1, 3, 7};
    sqlite3_stmt* e = s.Preparer("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF, ECR_STATUT) "
                                 "VALUES (?, ?, ?, ?, 'P', ?)");
    for (int k = 0; k < KNbEcritures; ++k) {
        const int mois = 1 + (k / 4) % 12;
        const QByteArray jnl = QStringLiteral("J%1").arg(k / 48, 2, 10, QLatin1Char('0')).toLatin1();
        sqlite3_bind_int(e, 1, k + 1);
        sqlite3_bind_int(e, 2, mois >= 7 ? 2023 : 2024);
        sqlite3_bind_int(e, 3, mois);
        sqlite3_bind_text(e, 4, jnl.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(e, 5, origines[k % 4]);
        sqlite3_step(e);
        sqlite3_reset(e);
    }
    sqlite3_finalize(e);
    sqlite3_stmt* l = s.Preparer("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV) "
                                 "VALUES (?, ?, 10, '601000', 10, 0)");
    for (int i = 0; i < NbLignes; ++i) {
        sqlite3_bind_int(l, 1, i + 1);
        sqlite3_bind_int(l, 2, 1 + i % KNbEcritures);
        sqlite3_step(l);
        sqlite3_reset(l);
    }
    sqlite3_finalize(l);
    s.Executer("COMMIT");
}

// The counts by raw GROUP BY.
QList<TLigneNbEcritures> CompterBrut(const QString& Fichier)
{
    kwebench::TSqlite s(Fichier);
    sqlite3_stmt* q = s.Preparer("SELECT COUNT(LE_CODE), JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_STATUT FROM ECRITURE INNER JOIN LIGNE_ECRITURE "
                                 "ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE GROUP BY JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_STATUT "
                                 "ORDER BY JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_STATUT");
    QList<TLigneNbEcritures> lignes;
    while (sqlite3_step(q) == SQLITE_ROW)
        lignes.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))), sqlite3_column_int(q, 2),
                       sqlite3_column_int(q, 3), sqlite3_column_int(q, 4), sqlite3_column_int(q, 0)});
    sqlite3_finalize(q);
    return lignes;
}

int ValeursAppliquees(const QString& Dossier)
{
    oxa::TAvancementOxaClient d;
    if (!d.Connecter(QStringLiteral("JDUPONT"), KMotDePasse, QStringLiteral("srv"), QStringLiteral("OXA")) || !d.DefinirCodeDossier(Dossier))
        return -1;
    int n = 0;
    while (d.Proxy()->RecupererValeurNonSupprimeeAvecParcours(n))
        ++n;
    return n;
}

void Mesurer()
{
    QTemporaryDir prive;
    qputenv("KWE_REGISTRE", prive.filePath(QStringLiteral("hkcu")).toLocal8Bit());
    qputenv("TMPDIR", prive.path().toLocal8Bit());
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    service.Controle().Semer(QJsonDocument::fromJson(QStringLiteral(R"({"societes": [{"code": "CAB1"}],
        "collaborateurs": [{"code": "JDUPONT", "motDePasse": "%1", "societe": "CAB1"}],
        "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1"}, {"code": "D002", "adrid": 102, "societe": "CAB1"}]})")
                                                             .arg(KMotDePasse)
                                                             .toUtf8())
                                 .object());
    DefinirPontNET(service.Pont());
    {
        kweavancement::TBasesAvancementCompta bases(prive.filePath(QStringLiteral("Etats")));
        bases.Code("CA", "-F[7...]");
        Remplir(bases.Banc->BaseDossier().Fichier());
        DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral("D001");
        DataModuleBDDCommun()->EnregDossier().PR_CODE = QStringLiteral("BIC");
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(KMotDePasse, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});

        auto debut = THorloge::now();
        AlimenterTableauAvancement();
        const double run = Secondes(debut);
        const int valeursRun = ValeursAppliquees(QStringLiteral("D001"));

        debut = THorloge::now();
        const QList<TLigneNbEcritures> lignes = CompterBrut(bases.Banc->BaseDossier().Fichier());
        const double groupBy = Secondes(debut);
        debut = THorloge::now();
        {
            oxa::TAvancementOxaClient d;
            d.Connecter(QStringLiteral("JDUPONT"), KMotDePasse, QStringLiteral("srv"), QStringLiteral("OXA"));
            d.DefinirCodeDossier(QStringLiteral("D002"));
            for (const char* f : {"CE_ECR", "CE_ECR_BANQUE", "CE_ECR_ROBOT", "CE_ECR_IMP", "CE_ECR_TUL", "CE_ECR_OXA", "CE_ECR_NORVIK",
                                  "CE_ECR_RUVUZEV"})
                DeclarerFamilleAvancement(d, QString::fromLatin1(f));
            EnvoyerNombresEcritures(d, lignes);
            d.Applique();
        }
        const double appels = Secondes(debut);
        const int valeursBrut = ValeursAppliquees(QStringLiteral("D002"));
        const double borne = groupBy + appels;
        std::printf("  %d entry lines in 12 journals: run %.3f s (%d values); raw GROUP BY %.3f s + direct calls %.3f s = %.3f s "
                    "(%d values); ratio %.2f\n",
                    NbLignes, run, valeursRun, groupBy, appels, borne, valeursBrut, borne > 0 ? run / borne : 0.0);
        oxa::DefinirIdentifiantsOxaClient({});
    }
    DefinirPontNET(nullptr);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbLignes = std::max(1000, std::atoi(argv[1]));
    try {
        std::printf("Accounting progress run\n");
        Mesurer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
