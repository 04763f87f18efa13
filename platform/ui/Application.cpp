/*
 * Catches exceptions that escape event handling and passes them to one replaceable process-wide
 * handler, so that a failing event ends as unhandled and the event loop goes on.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/Exception.h"

#include <QString>
#include <stdexcept>

namespace {

TSurExceptionApplication& LeGestionnaire()
{
    static TSurExceptionApplication gestionnaire;
    return gestionnaire;
}

}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* Receveur, QEvent* Evenement)
{
    try {
        return QApplication::notify(Receveur, Evenement);
    } catch (const std::exception& e) {
        TraiterException(e);
    } catch (...) {
        // Wrapped in a standard exception because the handler takes a std::exception and needs a
        // text to show.
        TraiterException(std::runtime_error("Exception inconnue"));
    }
    return false;
}

void TApplication::TraiterException(const std::exception& E)
{
    if (dynamic_cast<const EAbort*>(&E))
        return;
    // A copy is called, so the routine stays alive even if it registers another handler while it
    // runs.
    const TSurExceptionApplication gestionnaire = LeGestionnaire();
    if (!gestionnaire) {
        qCritical("%s", E.what());
        return;
    }
    // The handler's own box runs an event loop: an exception met there comes back here through
    // notify(); one the handler itself raises stops here.
    try {
        gestionnaire(E);
    } catch (const std::exception& autre) {
        qCritical("%s (en affichant : %s)", autre.what(), E.what());
    } catch (...) {
        qCritical("Exception inconnue (en affichant : %s)", E.what());
    }
}

TSurExceptionApplication DefinirSurExceptionApplication(TSurExceptionApplication Gestionnaire)
{
    TSurExceptionApplication ancien = std::move(LeGestionnaire());
    // The slot is filled again at once, since a moved-from std::function has an unspecified
    // content.
    LeGestionnaire() = std::move(Gestionnaire);
    return ancien;
}
