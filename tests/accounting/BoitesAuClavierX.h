// Message boxes answered from the keyboard through a real X server (QT_QPA_PLATFORM=xcb, e.g. Xvfb
// and openbox): a screenshot of the box with import, then the keys pressed with xdotool, through
// the shared scenario runner (tests/fixtures/ScenarioX.h).
#pragma once
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

namespace kwecomptax {

// A box answered by RepondreAuClavier: its text and the screenshot's exit code once answered. A box
// that never opened before the object goes fails the test.
struct TBoiteVue {
    QString Texte;
    int CodeCapture = -1;
    std::unique_ptr<kwetest::TScenarioX> Scenario;
    // Waits until the box has been answered and has closed (it may open later than the call that
    // asks for it: a click sent through the X server); false when the guard ran out.
    bool Attendre() { return Scenario && Scenario->Attendre(); }
};

// Arms the answer of the next message box, before the call that shows it: once the box is active
// and has the X server's keyboard focus, notes its text, takes a screenshot (Capture, a path) and
// presses Touches through the X server. A box still open 20 s after its keys, or nobody answering
// a box shown for 20 s, fails the test with a screenshot and is closed.
inline void RepondreAuClavier(TBoiteVue& Vue, const QString& Capture, const QString& Touches)
{
    Vue.Scenario.reset();
    Vue.Scenario = std::make_unique<kwetest::TScenarioX>(
        QFileInfo(Capture).completeBaseName(),
        std::vector<kwetest::TEtapeX>{kwetest::QuandBoiteAuClavier(QStringLiteral("the box answered with %1").arg(Touches), Touches,
                                                                   &Vue.Texte, Capture, &Vue.CodeCapture)});
}

// A real X server, with import and xdotool at hand.
inline bool ServeurX()
{
    return kwetest::ServeurXDisponible();
}

inline int XDoTool(const QStringList& Arguments)
{
    return kwetest::XDoTool(Arguments);
}

// The whole screen into the test output folder under Nom.
inline int CaptureEcran(const QString& Nom)
{
    return kwetest::CaptureEcran(Nom);
}

}   // namespace kwecomptax
