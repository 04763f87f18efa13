// The stand-in document-management program's strict readers: the request file (a request it
// accepts, written again by the system's writer, reads back as the same actions) and its command
// line (one argument per line); and the system's request writer given a caller's criteria text: a
// request it refuses writes no file, one it writes the strict reader accepts.
#include "app/GedSuppleant_Demande.h"
#include "clientservice/ged/U_UtilsGed.h"
#include "fuzz/FuzzSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

// Picks one of three checks from the two low bits of the first byte. Bit 2 is tested first, so 3
// goes to the request writer like 2, 1 goes to the command-line reader and 0 to the request-file
// round trip. The writer and round-trip checks abort on a broken agreement between the system's
// side and the strict reader, while a plain refusal is a normal end.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

namespace {
// Order counts: A=1, B=2 against B=2, A=1 differs at index 0. Sizes are compared first so that the
// loop never indexes past the end of b.
bool MemesElementsDemandeGedFuzz(const QList<gedsuppleant::TElementDemandeGed>& a,
                                 const QList<gedsuppleant::TElementDemandeGed>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Nom != b[i].Nom || a[i].Valeur != b[i].Valeur)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    if (data[0] & 2) {
        // Static, so all runs of the process share one directory.
        static QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("Demande.xml"));
        // A file left by an earlier accepted input would otherwise make a refused request look as
        // if it had been written.
        QFile::remove(fichier);
        ged::TListeAction actions;
        ged::TAction& a = actions.Ajouter(ged::aOuvrirDossierGed);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("ABC"));
        a.AjouterCriteres(QString::fromUtf8(octets));
        // An empty text from VerifierDemande means the request is accepted; the writer must give
        // the same verdict.
        const bool accepte = ged::VerifierDemande(actions).isEmpty();
        QString erreur;
        if (ged::EcrireFichierDemande(actions, fichier, &erreur) != accepte || (!accepte && QFile::exists(fichier)))
            std::abort();
        QList<gedsuppleant::TActionDemandeGed> lues;
        QFile f(fichier);
        if (accepte && (!f.open(QIODevice::ReadOnly) || !gedsuppleant::LireDemandeGed(f.readAll(), lues, erreur)))
            std::abort();
        return 0;
    }
    if (data[0] & 1) {
        gedsuppleant::TOptionsGedSuppleant options;
        QString erreur;
        // The result is ignored: any argument list may be refused, but none may crash the reader.
        gedsuppleant::LireOptionsGedSuppleant(QString::fromUtf8(octets).split(QLatin1Char('\n')), options, erreur);
        return 0;
    }
    QList<gedsuppleant::TActionDemandeGed> lues;
    QString erreur;
    if (!gedsuppleant::LireDemandeGed(octets, lues, erreur))
        return 0;
    ged::TListeAction actions;
    for (const auto& l : lues) {
        // Just a start value, replaced by ActionDepuisTexte; an action name the strict reader
        // accepts but the system does not know aborts.
        ged::TValAction valeur = ged::aGererClient;
        if (!ged::ActionDepuisTexte(l.Action, valeur))
            std::abort();
        ged::TAction& a = actions.Ajouter(valeur);
        for (const auto& e : l.Parametres)
            a.AjouterParametre(e.Nom, e.Valeur);
        for (const auto& e : l.Rubriques)
            a.AjouterRubrique(e.Nom, e.Valeur);
        for (const auto& e : l.Criteres)
            a.AjouterCritere(e.Nom, e.Valeur);
    }
    QList<gedsuppleant::TActionDemandeGed> relues;
    // The size comparison also keeps relues[i] in range in the loop below.
    if (!gedsuppleant::LireDemandeGed(ged::ContenuDemande(actions), relues, erreur) || relues.size() != lues.size())
        std::abort();
    for (qsizetype i = 0; i < lues.size(); ++i)
        if (relues[i].Action != lues[i].Action || !MemesElementsDemandeGedFuzz(relues[i].Parametres, lues[i].Parametres)
            || !MemesElementsDemandeGedFuzz(relues[i].Rubriques, lues[i].Rubriques)
            || !MemesElementsDemandeGedFuzz(relues[i].Criteres, lues[i].Criteres))
            std::abort();
    return 0;
}
