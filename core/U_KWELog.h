// The single error and trace log of a running program: dated lines in "erreurs_<program>.rpt" in
// the user's temporary folder; trace lines go to the file when tracing is on, else to a cache of
// the last 30 lines. Every operation is thread-safe and none ever throws.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>

class KWELog {
public:
    KWELog() = delete;
    static bool CreerFichierLog(const QString& repertoire, const QString& nomFichier = QString(),
                                bool forcer = false);
    static void EcrireInfoAppli();
    static void Signaler(const QString& chaine);
    static void Ecrire(const QString& methode, const QString& chaine = QString());
    static void DefinirSiActive(bool valeur);
    static void Activer();
    static void Desactiver();
    static bool EstActive();
    static bool EstFichierErreurActif();
    static QString ObtenirNomFichierErreurEnCours();
    static void AjouterErreursEnCache(TStringList& liste);
    static void RetournerFinTracer(TStringList& liste, int limite);
};
