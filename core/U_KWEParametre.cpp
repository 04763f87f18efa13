#include "core/U_KWEParametre.h"

#include "core/U_KWEException.h"
#include "core/U_KWELog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QChar EspaceStocke(0x00FF);   // a blank inside an argument
const QChar Blanc(QLatin1Char(' '));
constexpr int LongueurLueMax = 512;

struct EtatParametre {
    QMutex Verrou;
    QString Chaine;
    bool Construite = false;
};

EtatParametre& LEtat()
{
    static EtatParametre e;
    return e;
}

QString MajusculesAscii(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

bool CommenceParAscii(const QString& texte, const QString& debut)
{
    return texte.size() >= debut.size()
           && MajusculesAscii(texte.left(debut.size())) == MajusculesAscii(debut);
}

QString Stocker(const QString& texte)
{
    QString r = texte;
    r.replace(Blanc, EspaceStocke);
    return r;
}

// One command-line argument as it is stored: the name upper-cased (the whole argument when it
// holds no "="), the value as typed, blanks stored as U+00FF.
QString ArgumentStocke(const QString& argument)
{
    const int egal = argument.indexOf(QLatin1Char('='));
    const QString a = egal < 0 ? MajusculesAscii(argument)
                               : MajusculesAscii(argument.left(egal)) + argument.mid(egal);
    return Stocker(a);
}

QString Batir(const QStringList& arguments)
{
    QString chaine;
    for (const QString& argument : arguments)
        chaine += Blanc + ArgumentStocke(argument);
    return chaine;
}

// The arguments of this process as the system split them, without the program's path.
QStringList LireLigneCommande()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray brut = f.readAll();
    QStringList arguments;
    for (const QByteArray& a : brut.split('\0'))
        arguments << QString::fromUtf8(a);
    if (!brut.isEmpty() && brut.endsWith('\0'))
        arguments.removeLast();   // the text ends with a NUL
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

void Tracer(const QString& chaine)
{
    KWELog::Ecrire(QStringLiteral("Paramètres"), KWEParametre::MasquerSecrets(chaine));
}

// Builds the string from the command line the first time it is needed.
void AssurerConstruite()
{
    EtatParametre& e = LEtat();
    QString aTracer;
    {
        QMutexLocker verrou(&e.Verrou);
        if (e.Construite)
            return;
        e.Chaine = Batir(LireLigneCommande());
        e.Construite = true;
        aTracer = e.Chaine;
    }
    Tracer(aTracer);
}

// 0-based position of an argument that begins with debut (ASCII case ignored), -1 when none.
int PositionDebutArgument(const QString& chaine, const QString& debut)
{
    if (debut.isEmpty())
        return -1;
    const int p = MajusculesAscii(chaine).indexOf(Blanc + MajusculesAscii(debut));
    return p < 0 ? -1 : p + 1;
}

int PositionIgnorerCasse(const QString& chaine, const QString& sousChaine)
{
    if (sousChaine.isEmpty())
        return -1;
    return MajusculesAscii(chaine).indexOf(MajusculesAscii(sousChaine));
}

QString LireDans(const QString& chaine, const QString& param, QChar separateur, QChar sepParams)
{
    const QString avecSeparateur = param + separateur;
    int p = PositionDebutArgument(chaine, avecSeparateur);
    if (p < 0)
        p = PositionDebutArgument(chaine, param);
    if (p < 0)
        p = PositionIgnorerCasse(chaine, avecSeparateur);
    if (p < 0)
        p = PositionIgnorerCasse(chaine, param);
    if (p < 0)
        return QString();
    QString reste = chaine.mid(p, LongueurLueMax);
    const int s = reste.indexOf(separateur);
    if (s < 0)
        return QString();
    reste = reste.mid(s + 1);
    const int fin = reste.indexOf(sepParams);
    if (fin >= 0)
        reste.truncate(fin);
    reste.replace(EspaceStocke, Blanc);
    return reste;
}

// Every argument equal to param (ASCII case ignored) followed by exactly valeurStockee becomes
// remplacement.
QString RemplacerArguments(const QString& chaine, const QString& param, const QString& valeurStockee,
                           const QString& remplacement)
{
    QStringList arguments = chaine.split(Blanc);
    for (QString& a : arguments)
        if (a.size() == param.size() + valeurStockee.size() && CommenceParAscii(a, param)
            && a.mid(param.size()) == valeurStockee)
            a = remplacement;
    return arguments.join(Blanc);
}

QString ArgumentAjoute(const QString& param, const QString& valeur, bool ignorerEspaces)
{
    return Blanc + (ignorerEspaces ? param + valeur : Stocker(param) + Stocker(valeur));
}

void VerifierPaires(const QStringList& param, const QStringList& valeur, const char* operation)
{
    if (valeur.size() < param.size())
        throw EKWEException(QStringLiteral("KWEParametre.%1()").arg(QLatin1String(operation)),
                            QStringLiteral("Il y a moins de valeurs (%1) que de paramètres (%2)")
                                .arg(valeur.size())
                                .arg(param.size()));
}

QString Paires(const QStringList& param, const QStringList& valeur, bool ignorerEspaces)
{
    QString ajout;
    for (int i = 0; i < param.size(); ++i)
        ajout += ArgumentAjoute(param[i], valeur[i], ignorerEspaces);
    return ajout;
}

QString Seuls(const QStringList& param, bool ignorerEspaces)
{
    QString ajout;
    for (const QString& p : param)
        ajout += ArgumentAjoute(p, QString(), ignorerEspaces);
    return ajout;
}

// Applies a change to the string under the lock (the string built first).
template <typename F>
void Modifier(F changement)
{
    AssurerConstruite();
    EtatParametre& e = LEtat();
    QMutexLocker verrou(&e.Verrou);
    changement(e.Chaine);
}

// A switch name ("/MDPC=", "-KWEID=", "UUID") that carries a secret: a name holding one of the
// words, or the encrypted connection block "-CONNEXION" and its key "-KWEID".
bool EstNomSecret(const QString& nom)
{
    static const char* const Mots[] = {"MDP", "PASS", "PWD", "UUID", "TOKEN", "SECRET"};
    const QString n = MajusculesAscii(nom);
    for (const char* m : Mots)
        if (n.contains(QLatin1String(m)))
            return true;
    QString nu = n;
    while (nu.startsWith(QLatin1Char('-')) || nu.startsWith(QLatin1Char('/')))
        nu.remove(0, 1);
    if (nu.endsWith(QLatin1Char('=')) || nu.endsWith(QLatin1Char(':')))
        nu.chop(1);
    return nu == QLatin1String("CONNEXION") || nu == QLatin1String("KWEID");
}

// Every "name=value" (or "name:value") that begins the text or follows a blank, its name
// possibly after an opening quote, whose name is secret, has its value masked: up to the closing
// quote when the value begins with one, else up to the next blank or quote. This finds secrets
// wherever they are, also inside a quoted value or after a quote left open by a typed value (a
// login holding '"'), which the split into arguments would take for one argument.
QString MasquerSecretsApresBlanc(const QString& texte)
{
    const QChar guillemet(QLatin1Char('"'));
    QString r = texte;
    int i = 0;
    while (i < r.size()) {
        if ((i > 0 && r.at(i - 1) != Blanc) || r.at(i) == Blanc) {
            ++i;
            continue;
        }
        const int debutNom = r.at(i) == guillemet ? i + 1 : i;
        int fin = debutNom;
        while (fin < r.size() && r.at(fin) != Blanc && r.at(fin) != guillemet && r.at(fin) != QLatin1Char('=')
               && r.at(fin) != QLatin1Char(':'))
            ++fin;
        if (fin == debutNom || fin >= r.size() || (r.at(fin) != QLatin1Char('=') && r.at(fin) != QLatin1Char(':'))
            || !EstNomSecret(r.mid(debutNom, fin - debutNom + 1))) {
            i = fin + 1;
            continue;
        }
        const int valeur = fin + 1;
        int finValeur = valeur;
        if (valeur < r.size() && r.at(valeur) == guillemet) {
            finValeur = int(r.indexOf(guillemet, valeur + 1));
            finValeur = finValeur < 0 ? int(r.size()) : finValeur + 1;
        } else
            while (finValeur < r.size() && r.at(finValeur) != Blanc && r.at(finValeur) != guillemet)
                ++finValeur;
        if (finValeur > valeur) {
            r.replace(valeur, finValeur - valeur, QStringLiteral("****"));
            finValeur = valeur + 4;
        }
        i = finValeur;
    }
    return r;
}

// An address handed to a program keeps its secrets in its query ("?a=1&UUID=..."): each pair
// whose name is secret has its value masked.
QString MasquerRequeteURL(const QString& argument)
{
    const int question = argument.indexOf(QLatin1Char('?'));
    if (question < 0)
        return argument;
    QStringList paires = argument.mid(question + 1).split(QLatin1Char('&'));
    for (QString& paire : paires) {
        const int egal = paire.indexOf(QLatin1Char('='));
        if (egal > 0 && egal + 1 < paire.size() && EstNomSecret(paire.left(egal)))
            paire = paire.left(egal + 1) + QStringLiteral("****");
    }
    return argument.left(question + 1) + paires.join(QLatin1Char('&'));
}

}  // namespace

void KWEParametre::Initialiser(const QStringList& Arguments)
{
    EtatParametre& e = LEtat();
    QString aTracer;
    {
        QMutexLocker verrou(&e.Verrou);
        e.Chaine = Batir(Arguments);
        e.Construite = true;
        aTracer = e.Chaine;
    }
    Tracer(aTracer);
}

QString KWEParametre::ObtenirChaineComplete()
{
    AssurerConstruite();
    EtatParametre& e = LEtat();
    QMutexLocker verrou(&e.Verrou);
    return e.Chaine;
}

bool KWEParametre::Existe(const QString& Param)
{
    return PositionIgnorerCasse(ObtenirChaineComplete(), Param) >= 0;
}

QString KWEParametre::Lire(const QString& Param, QChar Separateur, QChar SepParams)
{
    return LireDans(ObtenirChaineComplete(), Param, Separateur, SepParams);
}

void KWEParametre::Ajouter(const QString& Param, bool IgnorerEspaces)
{
    Ajouter(Param, QString(), IgnorerEspaces);
}

void KWEParametre::Ajouter(const QString& Param, const QString& Valeur, bool IgnorerEspaces)
{
    Modifier([&](QString& c) { c += ArgumentAjoute(Param, Valeur, IgnorerEspaces); });
}

void KWEParametre::Ajouter(const QStringList& Param, bool IgnorerEspaces)
{
    Modifier([&](QString& c) { c += Seuls(Param, IgnorerEspaces); });
}

void KWEParametre::Ajouter(const QStringList& Param, const QStringList& Valeur, bool IgnorerEspaces)
{
    VerifierPaires(Param, Valeur, "Ajouter");
    Modifier([&](QString& c) { c += Paires(Param, Valeur, IgnorerEspaces); });
}

void KWEParametre::AjouterOuRemplacer(const QString& Param, const QString& Valeur, QChar Separateur)
{
    Modifier([&](QString& c) {
        if (PositionDebutArgument(c, Param) >= 0) {
            const QString actuelle = LireDans(c, Param, Separateur, Blanc);
            c = RemplacerArguments(c, Param, Stocker(actuelle), Param + Stocker(Valeur));
        } else {
            c += ArgumentAjoute(Param, Valeur, false);
        }
    });
}

void KWEParametre::Remplacer(const QString& Param, const QString& Valeur, QChar Separateur)
{
    Modifier([&](QString& c) {
        const QString actuelle = LireDans(c, Param, Separateur, Blanc);
        c = RemplacerArguments(c, Param, Stocker(actuelle), Param + Stocker(Valeur));
    });
}

void KWEParametre::Supprimer(const QString& Param, QChar Separateur)
{
    Modifier([&](QString& c) {
        const QString actuelle = LireDans(c, Param, Separateur, Blanc);
        c = RemplacerArguments(c, Param, Stocker(actuelle), QString());
    });
}

void KWEParametre::ToutSupprimer()
{
    Modifier([](QString& c) { c.clear(); });
}

void KWEParametre::ToutSupprimerEtAjouter(const QString& Param, bool IgnorerEspaces)
{
    ToutSupprimerEtAjouter(Param, QString(), IgnorerEspaces);
}

void KWEParametre::ToutSupprimerEtAjouter(const QString& Param, const QString& Valeur,
                                          bool IgnorerEspaces)
{
    Modifier([&](QString& c) { c = ArgumentAjoute(Param, Valeur, IgnorerEspaces); });
}

void KWEParametre::ToutSupprimerEtAjouter(const QStringList& Param, bool IgnorerEspaces)
{
    Modifier([&](QString& c) { c = Seuls(Param, IgnorerEspaces); });
}

void KWEParametre::ToutSupprimerEtAjouter(const QStringList& Param, const QStringList& Valeur,
                                          bool IgnorerEspaces)
{
    // Checked before anything is removed, so that a bad call leaves the string as it was.
    VerifierPaires(Param, Valeur, "ToutSupprimerEtAjouter");
    Modifier([&](QString& c) { c = Paires(Param, Valeur, IgnorerEspaces); });
}

QString KWEParametre::MasquerSecrets(const QString& Texte)
{
    const QString Chaine = MasquerSecretsApresBlanc(Texte);
    // Arguments are separated by blanks outside double quotes, so that a command line whose
    // values are quoted ("/PASSE=\"a b\"") is masked whole; the blanks themselves are kept.
    QString resultat;
    resultat.reserve(Chaine.size());
    int i = 0;
    const int n = int(Chaine.size());
    while (i < n) {
        if (Chaine.at(i) == Blanc) {
            resultat += Blanc;
            ++i;
            continue;
        }
        // One argument: up to the next blank outside quotes. fin is the first "=" or ":" met
        // outside quotes, the end of the switch's name.
        const int debut = i;
        int fin = -1;
        bool entreGuillemets = false;
        for (; i < n; ++i) {
            const QChar c = Chaine.at(i);
            if (c == QLatin1Char('"'))
                entreGuillemets = !entreGuillemets;
            else if (!entreGuillemets && c == Blanc)
                break;
            else if (!entreGuillemets && fin < 0 && (c == QLatin1Char('=') || c == QLatin1Char(':')))
                fin = i;
        }
        const QString argument = Chaine.mid(debut, i - debut);
        const QString nom = fin < 0 ? QString() : argument.left(fin - debut + 1);
        if (fin >= 0 && fin + 1 < i && EstNomSecret(nom))
            resultat += nom + QStringLiteral("****");
        else
            resultat += MasquerRequeteURL(argument);
    }
    return resultat;
}
