#include "environments/U_PreparationEnvironnement.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString KFichierLivraison = QStringLiteral("livraison.kwe");
const QStringList KBasesCommunesPreparation = {QStringLiteral("C_COMMUN.MDB"), QStringLiteral("C_PAIE.MDB"),
                                               QStringLiteral("C_COMPTA.MDB"), QStringLiteral("C_REVISION.MDB"),
                                               QStringLiteral("C_GRPERS.MDB"), QStringLiteral("C_PLAQPERS.MDB")};
const QStringList KFichiersPaiePreparation = {QStringLiteral("C_DSNKWE.mdb"), QStringLiteral("C_PaieZX.mdb"),
                                              QStringLiteral("CacheLIGNE_RUBRIQUE.KWE"), QStringLiteral("CacheRUBRIQUE.KWE"),
                                              QStringLiteral("supplements.inr")};

// A folder of a setting as a local path ("\" read as "/" for a folder of this system).
QString CheminLocalPreparation(const QString& Chemin)
{
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return c;
}

// What stands at a path, the last component not followed.
enum class TNaturePreparation { Absent, Fichier, Repertoire, Lien, Autre };
TNaturePreparation NaturePreparation(const QString& Chemin)
{
    struct stat e {};
    if (::lstat(QFile::encodeName(Chemin).constData(), &e) != 0)
        return TNaturePreparation::Absent;
    if (S_ISLNK(e.st_mode))
        return TNaturePreparation::Lien;
    if (S_ISREG(e.st_mode))
        return TNaturePreparation::Fichier;
    if (S_ISDIR(e.st_mode))
        return TNaturePreparation::Repertoire;
    return TNaturePreparation::Autre;
}

// The names of a folder's entries of one nature (links are never taken for what they point to).
QStringList EntreesPreparation(const QString& Dossier, TNaturePreparation Nature)
{
    QStringList resultat;
    for (const QString& n :
         QDir(Dossier).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        if (NaturePreparation(Dossier + QLatin1Char('/') + n) == Nature)
            resultat << n;
    return resultat;
}

// The regular files directly in a folder (links excluded).
QStringList FichiersDirectsPreparation(const QString& Dossier) { return EntreesPreparation(Dossier, TNaturePreparation::Fichier); }

// The real subfolders of a folder (links excluded).
QStringList SousRepertoiresPreparation(const QString& Dossier)
{
    return EntreesPreparation(Dossier, TNaturePreparation::Repertoire);
}

// The links of the reference are not followed: each one is reported, nothing is copied from it.
void SignalerLiensPreparation(const QString& Dossier, TResultatCopie& Resultat)
{
    for (const QString& n : EntreesPreparation(Dossier, TNaturePreparation::Lien))
        Resultat.Erreurs << QStringLiteral("%1 : lien symbolique ignoré").arg(Dossier + QLatin1Char('/') + n);
}

// Whether Racine + Relatif goes through a link below Racine (Racine itself is the configured
// folder and is taken as it is).
bool PasseParUnLienPreparation(const QString& Racine, const QString& Relatif)
{
    QString chemin = Racine;
    for (const QString& composant : Relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        chemin += QLatin1Char('/') + composant;
        if (NaturePreparation(chemin) == TNaturePreparation::Lien)
            return true;
    }
    return false;
}

// Creates Racine + Relatif folder by folder (Racine with its parents), never through a link: a
// component that is a link, or anything but a folder, stops it with the reason.
bool CreerRepertoiresPreparation(const QString& Racine, const QString& Relatif, QString& Erreur)
{
    if (!QDir().mkpath(Racine)) {
        Erreur = QStringLiteral("%1 : impossible de créer le répertoire").arg(Racine);
        return false;
    }
    QString chemin = Racine;
    for (const QString& composant : Relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        chemin += QLatin1Char('/') + composant;
        switch (NaturePreparation(chemin)) {
        case TNaturePreparation::Repertoire:
            break;
        case TNaturePreparation::Absent:
            if (!QDir().mkdir(chemin) && NaturePreparation(chemin) != TNaturePreparation::Repertoire) {
                Erreur = QStringLiteral("%1 : impossible de créer le répertoire").arg(chemin);
                return false;
            }
            break;
        case TNaturePreparation::Lien:
            Erreur = QStringLiteral("%1 : lien symbolique, rien n'est écrit au travers").arg(chemin);
            return false;
        default:
            Erreur = QStringLiteral("%1 : n'est pas un répertoire").arg(chemin);
            return false;
        }
    }
    return true;
}

// Copies one file of the reference: a link there is reported and skipped, the destination is
// written by the saving routine's copy (never through a link).
void CopierFichierPreparation(const QString& Source, const QString& Destination, TResultatCopie& Resultat)
{
    if (NaturePreparation(Source) == TNaturePreparation::Lien) {
        Resultat.Erreurs << QStringLiteral("%1 : lien symbolique ignoré").arg(Source);
        return;
    }
    QString erreur;
    if (CopierFichierRemplacer(Source, Destination, &erreur))
        ++Resultat.Fichiers;
    else
        Resultat.Erreurs << erreur;
}

// The files of a folder whose name matches Masque without case ("C_Plaq*.mdb").
QStringList FichiersMasquePreparation(const QString& Dossier, const QString& Masque)
{
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(Masque),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList resultat;
    for (const QString& f : FichiersDirectsPreparation(Dossier))
        if (re.match(f).hasMatch())
            resultat << f;
    return resultat;
}

}   // namespace

bool RepertoireVide(const QString& Dossier)
{
    QDirIterator it(CheminLocalPreparation(Dossier), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return !it.hasNext();
}

QList<TEntreeLivraison> LireLivraison(const QByteArray& Octets, QStringList* Refusees)
{
    QList<TEntreeLivraison> entrees;
    const QString texte = AnsiToString(Octets);
    for (QString ligne : texte.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (ligne.isEmpty())
            continue;
        TEntreeLivraison e;
        e.Ligne = ligne;
        if (ligne == QLatin1String("*")) {
            e.TousLesFichiers = true;
            entrees << e;
            continue;
        }
        QString relatif = ligne;
        relatif.remove(QLatin1Char('*'));
        relatif.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString raison;
        const QStringList composants = relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (relatif.startsWith(QLatin1Char('/')) || (relatif.size() >= 2 && relatif.at(1) == QLatin1Char(':')))
            raison = QStringLiteral("chemin absolu");
        else if (composants.contains(QStringLiteral("..")))
            raison = QStringLiteral("sortie du répertoire");
        else if (composants.isEmpty() || relatif.contains(QChar(0)))
            raison = QStringLiteral("entrée vide");
        if (!raison.isEmpty()) {
            if (Refusees)
                *Refusees << ligne + QStringLiteral(" : ") + raison;
            continue;
        }
        e.Relatif = composants.join(QLatin1Char('/'));
        entrees << e;
    }
    return entrees;
}

QString TrouverCheminSansCasse(const QString& Base, const QString& Relatif)
{
    QString chemin = CheminLocalPreparation(Base);
    QString relatif = Relatif;
    relatif.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool existe = QFileInfo(chemin).isDir();
    for (const QString& composant : relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString nom = composant;
        if (existe && !QFileInfo::exists(chemin + QLatin1Char('/') + composant)) {
            const QStringList presents =
                QDir(chemin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString& p : presents)
                if (p.compare(composant, Qt::CaseInsensitive) == 0) {
                    nom = p;
                    break;
                }
        }
        chemin += QLatin1Char('/') + nom;
        existe = existe && QFileInfo(chemin).isDir();
    }
    return chemin;
}

bool CopierFichierRemplacer(const QString& Source, const QString& Destination, QString* Erreur)
{
    const QString source = CheminLocalPreparation(Source);
    const QString cible = CheminLocalPreparation(Destination);
    const QString dossier = QFileInfo(cible).absolutePath();
    if (NaturePreparation(dossier) != TNaturePreparation::Repertoire && !QDir().mkpath(dossier)) {
        if (Erreur)
            *Erreur = QStringLiteral("%1 : impossible de créer le répertoire").arg(dossier);
        return false;
    }
    int erreur = 0;
    if (!TFichierSur::Copier(source, cible, erreur)) {
        if (Erreur) {
            // A link on either side is never followed; the message tells which side refused.
            const bool sourceLien = NaturePreparation(source) == TNaturePreparation::Lien;
            *Erreur = QStringLiteral("%1 : %2").arg(sourceLien ? source : cible, TFichierSur::Cause(erreur));
        }
        return false;
    }
    return true;
}

void CopierArborescence(const QString& Source, const QString& Destination, TResultatCopie& Resultat)
{
    const QString source = CheminLocalPreparation(Source);
    const QString destination = CheminLocalPreparation(Destination);
    if (NaturePreparation(source) == TNaturePreparation::Lien) {
        Resultat.Erreurs << QStringLiteral("%1 : lien symbolique ignoré").arg(source);
        return;
    }
    if (!QFileInfo(source).isDir()) {
        Resultat.Erreurs << QStringLiteral("%1 : répertoire introuvable").arg(source);
        return;
    }
    QString erreur;
    const QString parent = QFileInfo(destination).absolutePath();
    if (!CreerRepertoiresPreparation(parent, QFileInfo(destination).fileName(), erreur)) {
        Resultat.Erreurs << erreur;
        return;
    }
    SignalerLiensPreparation(source, Resultat);
    for (const QString& f : FichiersDirectsPreparation(source))
        CopierFichierPreparation(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, Resultat);
    for (const QString& d : SousRepertoiresPreparation(source))
        CopierArborescence(source + QLatin1Char('/') + d, destination + QLatin1Char('/') + d, Resultat);
}

void CopierSelonLivraison(const QString& Source, const QString& Destination, int A, const TAvancerCopie& Avancer,
                          TResultatCopie& Resultat)
{
    const QString source = CheminLocalPreparation(Source);
    const QString destination = CheminLocalPreparation(Destination);
    const QString liste = TrouverCheminSansCasse(source, KFichierLivraison);
    if (NaturePreparation(liste) == TNaturePreparation::Absent)
        return;
    QByteArray octets;
    int cause = 0;
    if (!TFichierSur::Lire(liste, octets, cause)) {
        Resultat.Erreurs << QStringLiteral("%1 : %2").arg(liste, TFichierSur::Cause(cause));
        return;
    }
    QStringList refusees;
    const QList<TEntreeLivraison> entrees = LireLivraison(octets, &refusees);
    for (const QString& r : refusees)
        Resultat.Erreurs << QStringLiteral("%1 : entrée refusée (%2)").arg(liste, r);
    for (const TEntreeLivraison& e : entrees) {
        int pas = 1;
        if (e.TousLesFichiers) {
            SignalerLiensPreparation(source, Resultat);
            for (const QString& f : FichiersDirectsPreparation(source))
                CopierFichierPreparation(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, Resultat);
        } else {
            const QString origine = TrouverCheminSansCasse(source, e.Relatif);
            const QString cible = TrouverCheminSansCasse(destination, e.Relatif);
            const QString relatifOrigine = origine.mid(source.size() + 1);
            const QString relatifCible = cible.mid(destination.size() + 1);
            QString erreur;
            if (PasseParUnLienPreparation(source, relatifOrigine)) {
                Resultat.Erreurs << QStringLiteral("%1 : lien symbolique ignoré").arg(origine);
            } else if (NaturePreparation(origine) == TNaturePreparation::Repertoire) {
                if (CreerRepertoiresPreparation(destination, relatifCible, erreur))
                    CopierArborescence(origine, cible, Resultat);
                else
                    Resultat.Erreurs << erreur;
                pas = A;
            } else if (NaturePreparation(origine) == TNaturePreparation::Fichier) {
                if (CreerRepertoiresPreparation(destination, QFileInfo(relatifCible).path() == QLatin1String(".")
                                                                 ? QString()
                                                                 : QFileInfo(relatifCible).path(),
                                                erreur))
                    CopierFichierPreparation(origine, cible, Resultat);
                else
                    Resultat.Erreurs << erreur;
            } else {
                Resultat.Erreurs << QStringLiteral("%1 : introuvable").arg(origine);
            }
        }
        if (Avancer)
            Avancer(pas);
    }
    QString erreur;
    if (!CopierFichierRemplacer(liste, destination + QLatin1Char('/') + KFichierLivraison, &erreur))
        Resultat.Erreurs << erreur;
}

void CopierRepertoireEntier(const QString& Source, const QString& Destination, int A, const QString& RepCommunsSource,
                            const QString& RepCommunsDest, const TAvancerCopie& Avancer, TResultatCopie& Resultat)
{
    const QString source = CheminLocalPreparation(Source);
    const QString destination = CheminLocalPreparation(Destination);
    if (!QFileInfo(source).isDir())
        return;
    SignalerLiensPreparation(source, Resultat);
    for (const QString& d : SousRepertoiresPreparation(source)) {
        CopierArborescence(source + QLatin1Char('/') + d, destination + QLatin1Char('/') + d, Resultat);
        if (Avancer)
            Avancer(A);
    }
    for (const QString& f : FichiersDirectsPreparation(source)) {
        CopierFichierPreparation(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, Resultat);
        if (Avancer)
            Avancer(1);
    }
    if (RepCommunsSource.isEmpty())
        return;
    const QString communs = CheminLocalPreparation(RepCommunsSource);
    for (const QString& f : FichiersMasquePreparation(communs, QStringLiteral("C_Plaq*.mdb"))) {
        CopierFichierPreparation(communs + QLatin1Char('/') + f, CheminLocalPreparation(RepCommunsDest) + QLatin1Char('/') + f,
                                 Resultat);
        if (Avancer)
            Avancer(1);
    }
}

void CopierRepertoire(const QString& Source, const QString& Destination, int A, bool EntierOuListe,
                      const QString& RepCommunsSource, const QString& RepCommunsDest, const TAvancerCopie& Avancer,
                      TResultatCopie& Resultat)
{
    if (CheminLocalPreparation(Source).toLower() == CheminLocalPreparation(Destination).toLower())
        return;
    if (EntierOuListe)
        CopierRepertoireEntier(Source, Destination, A, RepCommunsSource, RepCommunsDest, Avancer, Resultat);
    else
        CopierSelonLivraison(Source, Destination, A, Avancer, Resultat);
}

void PreparerRepertoireCommuns(const QString& RepProgrammesReference, const QString& RepCommunsReference,
                               const QString& RepCommunsDest, bool BasesFichiers, TResultatCopie& Resultat)
{
    const QString communsReference = CheminLocalPreparation(RepCommunsReference);
    const QString destination = CheminLocalPreparation(RepCommunsDest);
    QString base = TrouverCheminSansCasse(RepProgrammesReference, QStringLiteral("Base"));
    if (!QFileInfo(base).isDir())
        base = TrouverCheminSansCasse(communsReference, QStringLiteral("Base"));
    if (!QDir().mkpath(destination)) {
        Resultat.Erreurs << QStringLiteral("%1 : impossible de créer le répertoire").arg(destination);
        return;
    }
    CopierArborescence(base, destination + QStringLiteral("/Base"), Resultat);
    if (!BasesFichiers)
        return;
    for (const QString& nom : KBasesCommunesPreparation) {
        if (NaturePreparation(TrouverCheminSansCasse(communsReference, nom)) == TNaturePreparation::Absent)
            continue;
        CopierFichierPreparation(TrouverCheminSansCasse(base, nom), destination + QLatin1Char('/') + nom, Resultat);
    }
    for (const QString& nom : KFichiersPaiePreparation) {
        const QString origine = TrouverCheminSansCasse(communsReference, nom);
        if (NaturePreparation(origine) == TNaturePreparation::Absent)
            continue;
        // Under the name the reference gives it: the programs that open it here ask for that name.
        CopierFichierPreparation(origine, destination + QLatin1Char('/') + QFileInfo(origine).fileName(), Resultat);
    }
}

namespace {
// F and N of a delivery list: files of the listed existing folders, and their number; the other
// entries counted in Autres.
void CompterLivraisonPreparation(const QString& Source, int& F, int& N, int& Autres)
{
    QByteArray octets;
    int cause = 0;
    if (!TFichierSur::Lire(TrouverCheminSansCasse(Source, KFichierLivraison), octets, cause))
        return;
    for (const TEntreeLivraison& e : LireLivraison(octets)) {
        const QString dossier = e.TousLesFichiers ? CheminLocalPreparation(Source) : TrouverCheminSansCasse(Source, e.Relatif);
        if (!e.TousLesFichiers && QFileInfo(dossier).isDir()) {
            F += int(FichiersDirectsPreparation(dossier).size());
            ++N;
        } else {
            ++Autres;
        }
    }
}
}   // namespace

TComptageCopie CompterFichiersACopier(const QString& RepProgrammesSource, bool CopierProgrammes, const QString& RepEtatsSource,
                                      bool CopierEtats, bool EtatsPersonnalises, bool BasesFichiers,
                                      const QString& RepCommunsSource)
{
    TComptageCopie c;
    if (CopierProgrammes && QFileInfo(TrouverCheminSansCasse(RepProgrammesSource, KFichierLivraison)).isFile()) {
        int f = 0, n = 0;
        CompterLivraisonPreparation(RepProgrammesSource, f, n, c.Total);
        c.MoyenneProgrammes = n == 0 ? 0 : f / n;
        c.Total += f;
    }
    if (!CopierEtats)
        return c;
    if (!EtatsPersonnalises) {
        if (QFileInfo(TrouverCheminSansCasse(RepEtatsSource, KFichierLivraison)).isFile()) {
            int f = 0, n = 0;
            CompterLivraisonPreparation(RepEtatsSource, f, n, c.Total);
            c.MoyenneEtats = n == 0 ? 0 : f / n;
            c.Total += f;
        }
        return c;
    }
    const QString etats = CheminLocalPreparation(RepEtatsSource);
    if (QFileInfo(etats).isDir()) {
        int f = 0, n = 0;
        for (const QString& d : SousRepertoiresPreparation(etats)) {
            f += int(FichiersDirectsPreparation(etats + QLatin1Char('/') + d).size());
            ++n;
        }
        c.MoyenneEtats = n == 0 ? 0 : f / n;
        c.Total += f + int(FichiersDirectsPreparation(etats).size());
    }
    if (BasesFichiers)
        c.Total += int(FichiersMasquePreparation(CheminLocalPreparation(RepCommunsSource), QStringLiteral("C_Plaq*.mdb")).size());
    return c;
}
