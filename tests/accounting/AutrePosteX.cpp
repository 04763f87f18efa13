#include "tests/accounting/AutrePosteX.h"

#include "forms/U_KweMessageDlg.h"
#include "platform/ui/Application.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

// The other workstation's process: the file's write transaction from "pret" to "fin" (or
// KWE_AUTRE_POSTE_MS at most), then its commit.
KWE_PROCESSUS_ENFANT(AutrePosteTenantLeDossier)
{
    sqlite3* b = nullptr;
    if (sqlite3_open(qEnvironmentVariable("KWE_AUTRE_POSTE_FICHIER").toUtf8().constData(), &b) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(b, 10000);
    // Exclusive: the readers wait as well.
    const char* debut = qEnvironmentVariableIntValue("KWE_AUTRE_POSTE_EXCLUSIF") ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    if (sqlite3_exec(b, debut, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    QFile pret(qEnvironmentVariable("KWE_AUTRE_POSTE_PRET"));
    if (!pret.open(QIODevice::WriteOnly))
        return 4;
    pret.close();
    const QString fin = qEnvironmentVariable("KWE_AUTRE_POSTE_FIN");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(fin) && t.elapsed() < qEnvironmentVariableIntValue("KWE_AUTRE_POSTE_MS"))
        QThread::msleep(10);
    const int rc = sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(b);
    return rc == SQLITE_OK ? 0 : 5;
}

namespace kwecomptax {

TAutrePoste::TAutrePoste(const QString& Fichier, const QString& Dossier, int TenueMaxMs, bool Exclusif)
    : FPret(QDir(Dossier).filePath(QStringLiteral("autre-poste.pret"))), FFin(QDir(Dossier).filePath(QStringLiteral("autre-poste.fin")))
{
    QFile::remove(FPret);
    QFile::remove(FFin);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("AutrePosteTenantLeDossier"));
    env.insert(QStringLiteral("KWE_AUTRE_POSTE_FICHIER"), Fichier);
    env.insert(QStringLiteral("KWE_AUTRE_POSTE_PRET"), FPret);
    env.insert(QStringLiteral("KWE_AUTRE_POSTE_FIN"), FFin);
    env.insert(QStringLiteral("KWE_AUTRE_POSTE_MS"), QString::number(TenueMaxMs));
    env.insert(QStringLiteral("KWE_AUTRE_POSTE_EXCLUSIF"), Exclusif ? QStringLiteral("1") : QStringLiteral("0"));
    // The other workstation shows nothing.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FProcessus.setProcessEnvironment(env);
    FProcessus.setProcessChannelMode(QProcess::MergedChannels);
    FProcessus.start(QCoreApplication::applicationFilePath(), {});
}

TAutrePoste::~TAutrePoste()
{
    Terminer();
    if (FProcessus.state() != QProcess::NotRunning) {
        FProcessus.kill();
        FProcessus.waitForFinished(5000);
    }
}

bool TAutrePoste::Pret(int DelaiMs)
{
    if (!FProcessus.waitForStarted(10000))
        return false;
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(FPret) && t.elapsed() < DelaiMs && FProcessus.state() == QProcess::Running)
        QThread::msleep(5);
    return QFile::exists(FPret);
}

void TAutrePoste::Liberer()
{
    QFile fin(FFin);
    if (!fin.exists() && fin.open(QIODevice::WriteOnly))
        fin.close();
}

bool TAutrePoste::Terminer()
{
    if (FTermine)
        return true;
    Liberer();
    if (FProcessus.error() == QProcess::FailedToStart)
        return false;
    // Ended already (its end seen by an event loop that ran meanwhile, e.g. behind a waiting
    // window), waitForFinished would say false at once.
    if (FProcessus.state() != QProcess::NotRunning && !FProcessus.waitForFinished(60000))
        return false;
    FTermine = true;
    const bool ok = FProcessus.exitStatus() == QProcess::NormalExit && FProcessus.exitCode() == 0;
    EXPECT_TRUE(ok) << FProcessus.readAll().toStdString();
    return ok;
}

TGuetAttente::TGuetAttente()
{
    FHorloge.start();
    QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Battre(); });
    FMinuterie.start(10);
}

void TGuetAttente::Reprendre()
{
    FSuspendu = false;
    FDernier = FHorloge.elapsed();
    FOutilsDernier = kwetest::TempsOutilsDuTestMs();
}

void TGuetAttente::Battre()
{
    // The program's own pause: the time the test's tools (xdotool, import) held the thread since
    // the last tick left out.
    const qint64 maintenant = FHorloge.elapsed();
    const qint64 outils = kwetest::TempsOutilsDuTestMs();
    const qint64 ecart = FSuspendu || FDernier < 0 ? 0 : std::max<qint64>(0, maintenant - FDernier - (outils - FOutilsDernier));
    FDernier = maintenant;
    FOutilsDernier = outils;
    TFormAttente* ouverte = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormAttente*>(w); f && f->isVisible())
            ouverte = f;
    if (!Vue) {
        // The gap that ends here holds the wait's start and the window's showing.
        if (ouverte) {
            Vue = true;
            DelaiFenetreMs = ecart;
        }
        return;
    }
    if (Titre.isEmpty() && ouverte && ouverte->TraitementEnCours()) {
        Titre = ouverte->windowTitle();
        Texte = ouverte->LabelAttente->text();
        TexteEntier = TexteEntierDans(*ouverte->LabelAttente);
    }
    if (!Finie) {
        EcartMaxMs = std::max(EcartMaxMs, ecart);
        Finie = !ouverte;
    }
}

bool TexteEntierDans(const QLabel& Label)
{
    const QRect place = Label.contentsRect();
    const QRect besoin = Label.fontMetrics().boundingRect(place, int(Label.alignment()) | Qt::TextWordWrap, Label.text());
    return besoin.height() <= place.height() && besoin.width() <= place.width();
}

kwetest::TEtapeX QuandFenetreAttente(TGuetAttente& Guet, TAutrePoste& Poste, const QString& ToucheAbandon, const QString& Capture,
                                     int* CodeCapture, int ApresMs)
{
    const bool abandonner = !ToucheAbandon.isEmpty();
    return {QStringLiteral("the waiting window, then %1").arg(abandonner ? ToucheAbandon : QStringLiteral("its end")),
            [] {
                auto* f = kwetest::ModaleActive<TFormAttente>();
                return f && f->TraitementEnCours() && f->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*f);
            },
            [&Guet, &Poste, ToucheAbandon, abandonner, Capture, CodeCapture, ApresMs] {
                Guet.Suspendre();
                *CodeCapture = kwetest::CaptureEcran(Capture);
                if (abandonner)
                    EXPECT_EQ(kwetest::XDoTool({QStringLiteral("key"), ToucheAbandon}), 0);
                Guet.Reprendre();
                if (!abandonner)
                    QTimer::singleShot(ApresMs, [&Poste] { Poste.Liberer(); });
            }};
}

TAffichageErreursProgramme::TAffichageErreursProgramme() : FAncien(DefinirSurExceptionApplication(&AfficherErreurNonTraitee)) {}

TAffichageErreursProgramme::~TAffichageErreursProgramme() { DefinirSurExceptionApplication(std::move(FAncien)); }

}   // namespace kwecomptax
