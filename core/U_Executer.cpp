/*
 * Keeps one process-wide table of factories and builds command objects from it. Registration,
 * removal, lookup and creation all take the same mutex and pass the name through Cle, so they
 * agree on the key whatever the case or outer blanks. Creer copies the factory under the lock,
 * then runs it and sets Param with the lock released.
 */
#include "core/U_Executer.h"

#include <map>
#include <mutex>

namespace {
struct Registre {
    std::mutex Verrou;
    // Keyed by the upper-cased name: lookups ignore case.
    std::map<QString, TExecuter::TFabrique> Classes;
};

Registre& LeRegistre()
{
    // Built on first use, so registrations made during static initialization in other source files
    // find a ready map.
    static Registre r;
    return r;
}

QString Cle(const QString& nom)
{
    return nom.trimmed().toUpper();
}
}  // namespace

TExecuter::~TExecuter() = default;

void TExecuter::Executer()
{
    throw EAbstractError(QStringLiteral("Erreur abstraite"));
}

void TExecuter::RegisterClass(const QString& NomClasse, TFabrique Fabrique)
{
    // The trimmed key is tested, so a name made only of blanks is refused too.
    if (Cle(NomClasse).isEmpty() || !Fabrique)
        throw EArgumentException(
            QStringLiteral("TExecuter.RegisterClass() : nom de classe ou constructeur absent"));
    Registre& r = LeRegistre();
    std::lock_guard<std::mutex> verrou(r.Verrou);
    r.Classes[Cle(NomClasse)] = std::move(Fabrique);
}

void TExecuter::UnRegisterClass(const QString& NomClasse)
{
    Registre& r = LeRegistre();
    std::lock_guard<std::mutex> verrou(r.Verrou);
    r.Classes.erase(Cle(NomClasse));
}

bool TExecuter::EstEnregistree(const QString& NomClasse)
{
    Registre& r = LeRegistre();
    std::lock_guard<std::mutex> verrou(r.Verrou);
    return r.Classes.count(Cle(NomClasse)) > 0;
}

std::unique_ptr<TExecuter> TExecuter::Creer(const QString& NomClasse, const QString& Param)
{
    // A copy, not a reference into the map: once unlocked, another thread may replace or erase the
    // entry.
    TFabrique fabrique;
    {
        Registre& r = LeRegistre();
        std::lock_guard<std::mutex> verrou(r.Verrou);
        const auto it = r.Classes.find(Cle(NomClasse));
        if (it == r.Classes.end())
            return nullptr;
        fabrique = it->second;
    }
    // The factory runs outside the lock: a constructor may itself look classes up.
    std::unique_ptr<TExecuter> objet = fabrique();
    if (objet)
        objet->SetParam(Param);
    return objet;
}
