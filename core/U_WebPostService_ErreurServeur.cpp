/*
 * Keeps one process-wide maker of the dialog behind a mutex: one function replaces it, the other
 * copies it and calls the copy.
 */
#include "core/U_WebPostService_ErreurServeur.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {

std::mutex& Verrou()
{
    // A local static is built on first use, so registration works even during static
    // initialisation.
    static std::mutex verrou;
    return verrou;
}

TFabriqueFormErreurServeur& Fabrique()
{
    static TFabriqueFormErreurServeur fabrique;
    return fabrique;
}

}   // namespace

void EnregistrerFormErreurServeur(TFabriqueFormErreurServeur fabrique)
{
    std::lock_guard<std::mutex> garde(Verrou());
    Fabrique() = std::move(fabrique);
}

std::unique_ptr<IFormErreurServeur> CreerFormErreurServeur()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    // The maker runs outside the lock, so it may itself call these functions without deadlock.
    TFabriqueFormErreurServeur fabrique;
    {
        std::lock_guard<std::mutex> garde(Verrou());
        fabrique = Fabrique();
    }
    return fabrique ? fabrique() : nullptr;
}
