// Registry of the windows created on demand into variables and freed together at the end: a
// variable that already holds a window is left alone; DetruireFiches frees them in the order of
// creation and empties each variable.
#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class TKWECreerFiches {
public:
    TKWECreerFiches() = default;
    ~TKWECreerFiches();
    TKWECreerFiches(const TKWECreerFiches&) = delete;
    TKWECreerFiches& operator=(const TKWECreerFiches&) = delete;

    // Creates a window of type T (without parent) into Fiche unless it already holds one. A
    // construction that fails leaves Fiche null and goes on to the caller.
    template <class T> void CreerFiche(T*& Fiche)
    {
        Journaliser(QString::fromLatin1(T::staticMetaObject.className()));
        if (Fiche)
            return;
        Fiche = new T(nullptr);   // owned by the registry from here; freed by DetruireFiches
        T** variable = &Fiche;
        Memoriser(variable, [variable]() -> QWidget* { return *variable; }, [variable] { *variable = nullptr; });
    }
    // Frees the window Fiche holds and forgets the variable: an object whose member was filled by
    // CreerFiche calls it before it goes, or the registry would later read a variable that is gone.
    template <class T> void LibererFiche(T*& Fiche) { Oublier(&Fiche); }
    // Frees every remembered window, in order of creation, and empties its variable.
    void DetruireFiches();
    // Addresses of the variables filled so far.
    std::vector<const void*> ListeFiches() const;

private:
    struct TEntree {
        const void* Adresse;
        std::function<QWidget*()> Lire;
        std::function<void()> Vider;
    };
    void Journaliser(const QString& classe);
    void Memoriser(const void* adresse, std::function<QWidget*()> lire, std::function<void()> vider);
    void Oublier(const void* adresse);

    std::vector<TEntree> FListeFiches;
};

// The process's registry, created on first use.
TKWECreerFiches& KWECreerFiches();
