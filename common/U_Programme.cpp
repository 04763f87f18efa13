/*
 * Keeps the program's declared identity, its library flag and its stop hook in one process-wide
 * state. The declared name and folder take precedence, and an empty one falls back to the running
 * binary at each reading.
 */
#include "common/U_Programme.h"

#include "core/U_KWESysteme.h"
#include "platform/win/Identite.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <cstdlib>

namespace {

struct TEtatProgramme {
    QString NomExecutable;
    QString RepertoireExecutable;
    bool Librairie = false;
    std::function<void(int)> Arret;
};

TEtatProgramme& EtatProgramme()
{
    static TEtatProgramme etat;
    return etat;
}

}   // namespace

void KWEProgramme::DeclarerNomExecutable(const QString& Nom)
{
    QString n = Nom.trimmed().toLower();
    n.remove(QLatin1Char('"'));
    EtatProgramme().NomExecutable = n;
}

QString KWEProgramme::NomExecutable()
{
    const QString& n = EtatProgramme().NomExecutable;
    return n.isEmpty() ? KWESysteme::ObtenirNomExecutable() : n;
}

bool KWEProgramme::EstExecutable(const QString& Nom)
{
    // The declared name is stored without quotes, so they are removed here too before comparing.
    QString n = Nom;
    n.remove(QLatin1Char('"'));
    return NomExecutable().compare(n, Qt::CaseInsensitive) == 0;
}

QString KWEProgramme::RepertoireExecutable()
{
    const QString& r = EtatProgramme().RepertoireExecutable;
    return r.isEmpty() ? QFileInfo(Win::CheminExecutable()).absolutePath() : r;
}

QString KWEProgramme::CheminExecutable()
{
    if (EtatProgramme().RepertoireExecutable.isEmpty())
        return Win::CheminExecutable();
    // Only the folder is replaced: the file name stays the running binary's, not the one given to
    // DeclarerNomExecutable.
    return RepertoireExecutable() + QLatin1Char('/') + QFileInfo(Win::CheminExecutable()).fileName();
}

void KWEProgramme::DeclarerRepertoireExecutable(const QString& Repertoire)
{
    QString r = Repertoire;
    // The size test keeps a lone "/" as the root instead of emptying it, which would mean no
    // declared folder.
    while (r.size() > 1 && (r.endsWith(QLatin1Char('/')) || r.endsWith(QLatin1Char('\\'))))
        r.chop(1);
    EtatProgramme().RepertoireExecutable = r;
}

bool KWEProgramme::EstLibrairie() { return EtatProgramme().Librairie; }

void KWEProgramme::DefinirLibrairie(bool Valeur) { EtatProgramme().Librairie = Valeur; }

void KWEProgramme::Arreter(int Code)
{
    if (EtatProgramme().Arret) {
        // A hook that returns gives control back to the caller of Arreter, so code after the call
        // can still run.
        EtatProgramme().Arret(Code);
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::exit(Code);
    // Reached right after exit() above, which only asks the event loop to return and does not wait
    // for it.
    std::exit(Code);
}

void KWEProgramme::DefinirArret(std::function<void(int Code)> Arret)
{
    EtatProgramme().Arret = std::move(Arret);
}

const std::function<void(int Code)>& KWEProgramme::Arret() { return EtatProgramme().Arret; }
