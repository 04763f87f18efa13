/*
 * Remembers the variables that CreerFiche filled and later frees the windows they hold. Each entry
 * keeps the variable's address and two functions that read and empty it, so the variable must
 * outlive its entry. DetruireFiches has to be called while the application still exists, because
 * the destructor frees nothing after that.
 */
#include "forms/U_KWECreerFiches.h"

#include "core/U_KWELog.h"
#include "forms/U_KweMessageDlg.h"

#include <QApplication>

TKWECreerFiches::~TKWECreerFiches()
{
    // Without an application the windows cannot be freed any more; the process is ending.
    if (QApplication::instance())
        DetruireFiches();
}

void TKWECreerFiches::Journaliser(const QString& classe) { KWELog::Ecrire(QStringLiteral("CreerFiche"), classe); }

void TKWECreerFiches::Memoriser(const void* adresse, std::function<QWidget*()> lire, std::function<void()> vider)
{
    // A variable emptied and filled again keeps its first entry and its place in the order; the
    // entry reads the variable's current value.
    for (const TEntree& e : FListeFiches)
        if (e.Adresse == adresse)
            return;
    FListeFiches.push_back({adresse, std::move(lire), std::move(vider)});
}

void TKWECreerFiches::Oublier(const void* adresse)
{
    for (auto it = FListeFiches.begin(); it != FListeFiches.end(); ++it)
        if (it->Adresse == adresse) {
            // The entry leaves the list before the window is freed, so a window destructor that
            // calls the registry cannot disturb this loop. The variable is already null when that
            // destructor runs.
            const TEntree e = std::move(*it);
            FListeFiches.erase(it);
            std::unique_ptr<QWidget> libere(e.Lire());
            e.Vider();
            return;
        }
}

std::vector<const void*> TKWECreerFiches::ListeFiches() const
{
    std::vector<const void*> l;
    for (const TEntree& e : FListeFiches)
        l.push_back(e.Adresse);
    return l;
}

void TKWECreerFiches::DetruireFiches()
{
    std::vector<TEntree> liste;
    // The registry is empty from here: a window registered while the others are being freed waits
    // for a later call.
    liste.swap(FListeFiches);
    for (size_t i = 0; i < liste.size(); ++i) {
        QWidget* fiche = liste[i].Lire();
        if (!fiche)
            continue;
        QString nom;
        try {
            nom = fiche->objectName();
            if (KWELog::EstActive())
                KWELog::Ecrire(QStringLiteral("DetruireFiches"), nom);
            liste[i].Vider();
            std::unique_ptr<QWidget> libere(fiche);
        } catch (const std::exception&) {
            if (nom.isEmpty())
                nom = QStringLiteral("Fiche n°%1").arg(i);
            const QString message = QStringLiteral("Erreur lors de la libération d'une fiche : \"%1\"").arg(nom);
            KWELog::Signaler(message);
            KweMessageDlg::Afficher(message, mtError, {mbOK});
        }
    }
}

TKWECreerFiches& KWECreerFiches()
{
    static TKWECreerFiches registre;
    return registre;
}
