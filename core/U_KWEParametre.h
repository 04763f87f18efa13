// The program's command-line arguments kept as one process-wide text, the parameter string: each
// argument is preceded by one blank, and a blank inside an argument is stored as U+00FF so that
// blanks only separate arguments. Tells the whole framework whether a switch is given ("/TRACER")
// and what value it carries ("/BASE=" + folder); connection choices made later are written back.
// The string is built from the command line on first use (or by Initialiser). Access is
// serialised by a mutex.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

class KWEParametre {
public:
    KWEParametre() = delete;

    // Rebuilds the string from the given arguments (the program's own path excluded): a name
    // without "=" is upper-cased, otherwise only the part before the first "=" (ASCII letters
    // only); blanks become U+00FF. Traces "Paramètres" with the string, secrets masked.
    static void Initialiser(const QStringList& Arguments);

    static QString ObtenirChaineComplete();
    // True when Param occurs anywhere in the string, ignoring ASCII case: "/THEME" is found in
    // "/THEME-", and a text inside a value is found too.
    static bool Existe(const QString& Param);
    // The value after Param and its Separateur up to the next SepParams (at most 512 characters
    // looked at), U+00FF read back as blanks; empty when Param is absent. An argument that begins
    // with Param is preferred to an occurrence inside another argument ("/BASE=" is not read
    // from "/REPBASE=" when "/BASE=" is given).
    static QString Lire(const QString& Param, QChar Separateur = QLatin1Char('='),
                        QChar SepParams = QLatin1Char(' '));

    // Appends one argument; unless IgnorerEspaces, its blanks are stored as U+00FF.
    static void Ajouter(const QString& Param, bool IgnorerEspaces = false);
    // Appends Param immediately followed by Valeur; unless IgnorerEspaces, the blanks of both are
    // stored as U+00FF, so that Lire gives the whole value back.
    static void Ajouter(const QString& Param, const QString& Valeur, bool IgnorerEspaces = false);
    static void Ajouter(const QStringList& Param, bool IgnorerEspaces = false);
    // Pairs of the same index; Valeur must hold at least as many items as Param (EKWEException).
    static void Ajouter(const QStringList& Param, const QStringList& Valeur,
                        bool IgnorerEspaces = false);
    // Remplacer when an argument begins with Param, else Ajouter (Param, Valeur).
    static void AjouterOuRemplacer(const QString& Param, const QString& Valeur,
                                   QChar Separateur = QLatin1Char('='));
    // Every argument made of Param and its current value (Lire) gets Valeur instead.
    static void Remplacer(const QString& Param, const QString& Valeur,
                          QChar Separateur = QLatin1Char('='));
    // Removes every argument made of Param and its current value; the blank before it stays.
    static void Supprimer(const QString& Param, QChar Separateur = QLatin1Char('='));
    static void ToutSupprimer();
    static void ToutSupprimerEtAjouter(const QString& Param, bool IgnorerEspaces = false);
    static void ToutSupprimerEtAjouter(const QString& Param, const QString& Valeur,
                                       bool IgnorerEspaces = false);
    static void ToutSupprimerEtAjouter(const QStringList& Param, bool IgnorerEspaces = false);
    static void ToutSupprimerEtAjouter(const QStringList& Param, const QStringList& Valeur,
                                       bool IgnorerEspaces = false);

    // The text with the value of every switch that carries a secret ("/MDPC=", "/MDPC_SQL=",
    // "/PASSCRYPTE=", "/UUID=", any switch whose name holds MDP, PASS, PWD, UUID, TOKEN or
    // SECRET, the encrypted connection block "-CONNEXION=" and its key "-KWEID=") replaced by
    // "****". Arguments are separated by blanks outside double quotes, so a command line with
    // quoted values is masked too; a secret switch inside a quoted value (or after a quote left
    // open) is masked as well. Whoever logs, traces or shows the parameter
    // string or a command line uses this form.
    static QString MasquerSecrets(const QString& Chaine);
};
