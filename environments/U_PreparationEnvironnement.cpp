#include "environments/U_PreparationEnvironnement.h"

#include "platform/rtl/CodePage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

QStringList FichiersDirectsPreparation(const QString& Dossier)
{
    return QDir(Dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList SousRepertoiresPreparation(const QString& Dossier)
{
    return QDir(Dossier).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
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
    const QString cible = CheminLocalPreparation(Destination);
    const QString temporaire = cible + QStringLiteral(".copie-en-cours");
    QFile::remove(temporaire);
    QFile source(CheminLocalPreparation(Source));
    if (!QDir().mkpath(QFileInfo(cible).absolutePath())) {
        if (Erreur)
            *Erreur = QStringLiteral("%1 : impossible de créer le répertoire").arg(QFileInfo(cible).absolutePath());
        return false;
    }
    if (!source.copy(temporaire)) {
        if (Erreur)
            *Erreur = QStringLiteral("%1 : %2").arg(source.fileName(), source.errorString());
        QFile::remove(temporaire);
        return false;
    }
    if (QFileInfo::exists(cible) && !QFile::remove(cible)) {
        if (Erreur)
            *Erreur = QStringLiteral("%1 : impossible de remplacer le fichier").arg(cible);
        QFile::remove(temporaire);
        return false;
    }
    if (!QFile::rename(temporaire, cible)) {
        if (Erreur)
            *Erreur = QStringLiteral("%1 : impossible d'écrire le fichier").arg(cible);
        QFile::remove(temporaire);
        return false;
    }
    return true;
}

void CopierArborescence(const QString& Source, const QString& Destination, TResultatCopie& Resultat)
{
    const QString source = CheminLocalPreparation(Source);
    const QString destination = CheminLocalPreparation(Destination);
    if (!QFileInfo(source).isDir()) {
        Resultat.Erreurs << QStringLiteral("%1 : répertoire introuvable").arg(source);
        return;
    }
    if (!QDir().mkpath(destination)) {
        Resultat.Erreurs << QStringLiteral("%1 : impossible de créer le répertoire").arg(destination);
        return;
    }
    for (const QString& f : FichiersDirectsPreparation(source)) {
        QString erreur;
        if (CopierFichierRemplacer(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, &erreur))
            ++Resultat.Fichiers;
        else
            Resultat.Erreurs << erreur;
    }
    for (const QString& d : SousRepertoiresPreparation(source))
        CopierArborescence(source + QLatin1Char('/') + d, destination + QLatin1Char('/') + d, Resultat);
}

void CopierSelonLivraison(const QString& Source, const QString& Destination, int A, const TAvancerCopie& Avancer,
                          TResultatCopie& Resultat)
{
    const QString source = CheminLocalPreparation(Source);
    const QString destination = CheminLocalPreparation(Destination);
    const QString liste = TrouverCheminSansCasse(source, KFichierLivraison);
    QFile fichier(liste);
    if (!fichier.exists())
        return;
    if (!fichier.open(QIODevice::ReadOnly)) {
        Resultat.Erreurs << QStringLiteral("%1 : %2").arg(liste, fichier.errorString());
        return;
    }
    QStringList refusees;
    const QList<TEntreeLivraison> entrees = LireLivraison(fichier.readAll(), &refusees);
    fichier.close();
    for (const QString& r : refusees)
        Resultat.Erreurs << QStringLiteral("%1 : entrée refusée (%2)").arg(liste, r);
    for (const TEntreeLivraison& e : entrees) {
        int pas = 1;
        if (e.TousLesFichiers) {
            for (const QString& f : FichiersDirectsPreparation(source)) {
                QString erreur;
                if (CopierFichierRemplacer(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, &erreur))
                    ++Resultat.Fichiers;
                else
                    Resultat.Erreurs << erreur;
            }
        } else {
            const QString origine = TrouverCheminSansCasse(source, e.Relatif);
            const QString cible = TrouverCheminSansCasse(destination, e.Relatif);
            const QFileInfo info(origine);
            if (info.isDir()) {
                CopierArborescence(origine, cible, Resultat);
                pas = A;
            } else if (info.isFile()) {
                QString erreur;
                if (CopierFichierRemplacer(origine, cible, &erreur))
                    ++Resultat.Fichiers;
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
    for (const QString& d : SousRepertoiresPreparation(source)) {
        CopierArborescence(source + QLatin1Char('/') + d, destination + QLatin1Char('/') + d, Resultat);
        if (Avancer)
            Avancer(A);
    }
    for (const QString& f : FichiersDirectsPreparation(source)) {
        QString erreur;
        if (CopierFichierRemplacer(source + QLatin1Char('/') + f, destination + QLatin1Char('/') + f, &erreur))
            ++Resultat.Fichiers;
        else
            Resultat.Erreurs << erreur;
        if (Avancer)
            Avancer(1);
    }
    if (RepCommunsSource.isEmpty())
        return;
    const QString communs = CheminLocalPreparation(RepCommunsSource);
    for (const QString& f : FichiersMasquePreparation(communs, QStringLiteral("C_Plaq*.mdb"))) {
        QString erreur;
        if (CopierFichierRemplacer(communs + QLatin1Char('/') + f, CheminLocalPreparation(RepCommunsDest) + QLatin1Char('/') + f,
                                   &erreur))
            ++Resultat.Fichiers;
        else
            Resultat.Erreurs << erreur;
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
        if (!QFileInfo(TrouverCheminSansCasse(communsReference, nom)).isFile())
            continue;
        QString erreur;
        if (CopierFichierRemplacer(TrouverCheminSansCasse(base, nom), destination + QLatin1Char('/') + nom, &erreur))
            ++Resultat.Fichiers;
        else
            Resultat.Erreurs << erreur;
    }
    for (const QString& nom : KFichiersPaiePreparation) {
        const QString origine = TrouverCheminSansCasse(communsReference, nom);
        if (!QFileInfo(origine).isFile())
            continue;
        QString erreur;
        if (CopierFichierRemplacer(origine, destination + QLatin1Char('/') + nom, &erreur))
            ++Resultat.Fichiers;
        else
            Resultat.Erreurs << erreur;
    }
}

namespace {
// F and N of a delivery list: files of the listed existing folders, and their number; the other
// entries counted in Autres.
void CompterLivraisonPreparation(const QString& Source, int& F, int& N, int& Autres)
{
    QFile fichier(TrouverCheminSansCasse(Source, KFichierLivraison));
    if (!fichier.open(QIODevice::ReadOnly))
        return;
    for (const TEntreeLivraison& e : LireLivraison(fichier.readAll())) {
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
