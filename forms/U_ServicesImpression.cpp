/*
 * Keeps one process-wide printing function and sends text listings to it, or to the log when none
 * is set. The function is read and replaced under one lock.
 */
#include "forms/U_ServicesImpression.h"

#include "core/U_KWELog.h"

#include <mutex>

namespace {
std::mutex gVerrou;
ServicesImpression::TImprimerTexte& FonctionServicesImpression()
{
    // Built on first use, so a registration made during static initialisation works too.
    static ServicesImpression::TImprimerTexte f;
    return f;
}
}  // namespace

void ServicesImpression::EnregistrerImprimerTexte(TImprimerTexte Fonction_)
{
    std::lock_guard<std::mutex> verrou(gVerrou);
    FonctionServicesImpression() = std::move(Fonction_);
}

bool ServicesImpression::EstImprimerTexteEnregistre()
{
    std::lock_guard<std::mutex> verrou(gVerrou);
    return bool(FonctionServicesImpression());
}

void ServicesImpression::ImprimerTexte(const QString& Titre, const QString& Encadre1,
                                       const QString& Encadre2, const QStringList& Lignes,
                                       bool Apercu)
{
    // Called from a copy after the lock is released: the mutex is not recursive, so an
    // implementation that called back into this class would otherwise block itself.
    TImprimerTexte f;
    {
        std::lock_guard<std::mutex> verrou(gVerrou);
        f = FonctionServicesImpression();
    }
    if (f) {
        f(Titre, Encadre1, Encadre2, Lignes, Apercu);
        return;
    }
    KWELog::Signaler(Titre);
    for (const QString& encadre : {Encadre1, Encadre2})
        if (!encadre.isEmpty())
            KWELog::Signaler(encadre);
    for (const QString& ligne : Lignes)
        KWELog::Signaler(ligne);
}
