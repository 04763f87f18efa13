// What the stand-in document-management program accepts: its command line and the request file,
// both read strictly (exact option order, Windows-1252, CR LF, the exact header lines, known
// actions, blocks in order, every value escaped). Anything else is refused with a reason.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace gedsuppleant {

struct TElementDemandeGed {
    QString Nom;
    QString Valeur;   // decoded
};

struct TActionDemandeGed {
    QString Action;
    QList<TElementDemandeGed> Parametres;
    QList<TElementDemandeGed> Rubriques;
    QList<TElementDemandeGed> Criteres;
    // The value of the first element of that name; empty when none.
    QString Parametre(const QString& Nom) const;
    QString Rubrique(const QString& Nom) const;
};

bool LireDemandeGed(const QByteArray& Octets, QList<TActionDemandeGed>& Actions, QString& Erreur);

// -USER=, -FICHIERPASS= (a file only its owner may read, holding the password), -SERVEUR=, -BASE=,
// then -DEMANDE= and -REPONSE= when given, in that order, each once; or, as the launcher, -DAA_ID=.
struct TOptionsGedSuppleant {
    QString User, FichierPass, Serveur, Base, Demande, Reponse;
    // As the launcher: -DAA_ID= (a positive number) instead of -DEMANDE= and -REPONSE=.
    QString DaaId;
};
bool LireOptionsGedSuppleant(const QStringList& Arguments, TOptionsGedSuppleant& Options, QString& Erreur);

} // namespace gedsuppleant
