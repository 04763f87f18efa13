// Message boxes answered from the keyboard through a real X server (QT_QPA_PLATFORM=xcb, e.g. Xvfb
// and openbox): a screenshot of the box with import, then the keys pressed with xdotool.
#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QTest>

#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace kwecomptax {

struct TBoiteVue {
    QString Texte;
    int CodeCapture = -1;
};

// Once a message box is active on the screen and has the X server's keyboard focus: notes its
// text, takes a screenshot, then presses Touches through the X server. Each program started is
// given 15 s. A box still open 20 s after its keys (a key lost on its way) fails the test with a
// screenshot and is closed, so that the test ends instead of waiting for ever.
inline void RepondreAuClavier(TBoiteVue& Vue, const QString& Capture, const QString& Touches)
{
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(100);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, &Vue, Capture, Touches] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite || !boite->isVisible() || !boite->isActiveWindow() || !kwetest::TScenarioX::FocusClavierSur(*boite))
            return;
        QTimer::singleShot(20000, boite, [boite, Capture, Touches] {
            if (!boite->isVisible())
                return;
            const QString ecran = QString(Capture).replace(QStringLiteral(".png"), QStringLiteral("-expire.png"));
            QProcess import;
            import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), ecran});
            if (!import.waitForFinished(15000))
                import.kill();
            ADD_FAILURE() << "The box \"" << boite->text().toStdString() << "\" is still open 20 s after the keys "
                          << Touches.toStdString() << "; screenshot: " << ecran.toStdString();
            boite->reject();
        });
        minuterie->stop();
        Vue.Texte = boite->text();
        QProcess import;
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), Capture});
        if (import.waitForFinished(15000))
            Vue.CodeCapture = import.exitCode();
        QProcess touches;
        touches.start(QStringLiteral("xdotool"), {QStringLiteral("key"), Touches});
        if (!touches.waitForFinished(15000))
            touches.kill();
        minuterie->deleteLater();
    });
    minuterie->start();
}

// A real X server, with import and xdotool at hand.
inline bool ServeurX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable("import").isEmpty()
           && !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// Runs xdotool with the arguments and waits for it (10 s at most); its exit code, -1 when it did
// not end in time.
inline int XDoTool(const QStringList& Arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), Arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

// The whole screen into the test output folder under Nom, once what the window drew last has
// reached it (15 s at most); import's exit code, -1 when it did not end in time.
inline int CaptureEcran(const QString& Nom)
{
    QTest::qWait(300);
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QLatin1Char('/') + Nom});
    if (!import.waitForFinished(15000)) {
        import.kill();
        import.waitForFinished(1000);
        return -1;
    }
    return import.exitCode();
}

}   // namespace kwecomptax
