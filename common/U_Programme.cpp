#include "common/U_Programme.h"

#include "core/U_KWESysteme.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {

struct TEtatProgramme {
    QString NomExecutable;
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
    QString n = Nom;
    n.remove(QLatin1Char('"'));
    return NomExecutable().compare(n, Qt::CaseInsensitive) == 0;
}

bool KWEProgramme::EstLibrairie() { return EtatProgramme().Librairie; }

void KWEProgramme::DefinirLibrairie(bool Valeur) { EtatProgramme().Librairie = Valeur; }

void KWEProgramme::Arreter(int Code)
{
    if (EtatProgramme().Arret) {
        EtatProgramme().Arret(Code);
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::exit(Code);
    std::exit(Code);
}

void KWEProgramme::DefinirArret(std::function<void(int Code)> Arret)
{
    EtatProgramme().Arret = std::move(Arret);
}

const std::function<void(int Code)>& KWEProgramme::Arret() { return EtatProgramme().Arret; }
