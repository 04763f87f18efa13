// The thread a table, a query or a connection of the data layer belongs to: the one that made it,
// or the one it was handed to whole (Adopter) before that thread's first use. Such an object is
// never used by two threads; the build of the tests (KWE_CONTROLE_FILS) checks it at the entries
// of opening, closing, binding, searching, writing, refreshing and transaction blocks, and raises
// TKWEDALException naming the object and the operation when another thread comes in. Other builds
// check nothing (Verifier returns at once).
#pragma once
#include <QString>
#include <atomic>
#include <thread>

class TKWEFilProprietaire {
public:
    TKWEFilProprietaire() noexcept : FFil(std::this_thread::get_id()) {}
    // A copy belongs to the thread that makes it.
    TKWEFilProprietaire(const TKWEFilProprietaire&) noexcept : TKWEFilProprietaire() {}
    TKWEFilProprietaire& operator=(const TKWEFilProprietaire&) noexcept { return *this; }

    // Whether the checks are built in (the tests' build).
    static constexpr bool ControleActif()
    {
#ifdef KWE_CONTROLE_FILS
        return true;
#else
        return false;
#endif
    }
    // Raises TKWEDALException when the calling thread is not the owner (checks built in).
    // Objet gives the object's name ("La table \"ECRITURE\""), asked only then; Operation is what
    // was asked ("Refresh").
    template <class TNom>
    void Verifier(const TNom& Objet, const char* Operation) const
    {
        if constexpr (ControleActif())
            if (std::this_thread::get_id() != FFil.load(std::memory_order_relaxed))
                Refuser(Objet(), Operation);
    }
    // The calling thread takes the object: its maker handed it over and uses it no more.
    void Adopter() noexcept { FFil.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    std::thread::id Fil() const noexcept { return FFil.load(std::memory_order_relaxed); }

private:
    [[noreturn]] void Refuser(const QString& Objet, const char* Operation) const;
    std::atomic<std::thread::id> FFil;
};
