/*
 * Works out, from the arguments alone, what a configuration window may offer and how folder texts
 * follow a change of data root. CalculerRacineDonnees cuts the root out of the commons folder;
 * RacineAvecSeparateur and RemplacerRacineDonnees give a root its final separator and carry it
 * into other texts. A leading "/" is what tells a path of this system from a Windows form.
 */
#include "environments/U_ReglesConfiguration.h"

#include <QRegularExpression>

bool CheminAvecLecteur(const QString& Chemin)
{
    if (Chemin.startsWith(QLatin1Char('/')) && !Chemin.startsWith(QStringLiteral("//")))
        return true;
    // Only an ASCII letter counts as a drive, since isLetter alone would also accept "é:"; what
    // follows the colon is not looked at.
    if (Chemin.size() >= 2 && Chemin.at(1) == QLatin1Char(':') && Chemin.at(0).isLetter() && Chemin.at(0).unicode() < 128)
        return true;
    // UNC: two separators, a server name, a separator and a share name.
    static const QRegularExpression unc(QStringLiteral("^[\\\\/]{2}[^\\\\/]+[\\\\/][^\\\\/]+"));
    return unc.match(Chemin).hasMatch();
}

TEtatControlesConfiguration CalculerEtatControlesConfiguration(TAppliEnv Appli, bool Deploye, bool OxaIncomplet)
{
    const bool P = Appli == taePYMMenu;
    const bool C = Appli == taeKWEConfigProd;
    const bool D = Deploye;
    TEtatControlesConfiguration e;
    e.RacineModifierSupprimer = C || (P && !D);
    e.ListeEtAjout = P || C;
    e.PanneauParamDefaut = P && OxaIncomplet;
    e.CadenasServeurs = C && OxaIncomplet;
    // Reads RacineModifierSupprimer, so it must come after it; true only for an application that
    // is neither of the two above and is not deployed.
    e.VerifierMaj = !e.RacineModifierSupprimer && !D;
    e.Actualites = !e.RacineModifierSupprimer;
    e.AideOxaClient = P;
    e.ServeurBaseOxaModifiables = C;
    e.PanneauDeploiement = D || C;
    e.LibelleDeploye = D;
    e.BoutonDeployer = !D;
    e.BoutonDesactiverDeploiement = D && C;
    e.MarqueDeploiement = P && D;
    return e;
}

QString CalculerRacineDonnees(const QString& RepCommun)
{
    if (RepCommun.isEmpty())
        return QString();
    const bool posix = RepCommun.startsWith(QLatin1Char('/'));
    const QChar sep = posix ? QLatin1Char('/') : QLatin1Char('\\');
    // "D:\Data\Commun" stops at index 7 and gives "D:\Data\"; "D:\Commun" stops at 2 and gives
    // "D:\"; "/srv/donnees" stops at 4 and gives "/srv/".
    int i = RepCommun.size() - 1;
    while (i >= 0 && RepCommun.at(i) != QLatin1Char(':') && RepCommun.at(i) != QLatin1Char('\\') &&
           !(posix && RepCommun.at(i) == QLatin1Char('/')))
        --i;
    QString racine;
    if (i < 0)
        racine = QString();
    else if (RepCommun.at(i) == QLatin1Char(':'))
        racine = RepCommun.left(i + 1);
    else if (i > 0 && (RepCommun.at(i - 1) == QLatin1Char(':') || RepCommun.at(i - 1) == sep))
        racine = RepCommun.left(i + 1);   // the separator stays: "D:\" or "\\"
    else
        racine = RepCommun.left(i);
    return racine.endsWith(sep) ? racine : racine + sep;
}

QString RacineAvecSeparateur(const QString& Racine)
{
    if (Racine.endsWith(QLatin1Char('\\')) || Racine.endsWith(QLatin1Char('/')))
        return Racine;
    return Racine + (Racine.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
}

QString RemplacerRacineDonnees(const QString& Texte, const QString& AncienneRacine, const QString& NouvelleRacine,
                               const QString& SousRepertoire)
{
    if (Texte.isEmpty()) {
        QString sous = SousRepertoire;
        if (NouvelleRacine.startsWith(QLatin1Char('/')))
            sous.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return NouvelleRacine + sous;
    }
    QString resultat = Texte;
    // Replacing an empty search text would insert the new root around every character, so without
    // an old root the text stays as it is.
    if (!AncienneRacine.isEmpty())
        resultat.replace(AncienneRacine, NouvelleRacine, Qt::CaseInsensitive);
    return resultat;
}
