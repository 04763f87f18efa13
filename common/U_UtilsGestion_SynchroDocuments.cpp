/*
 * Compares a folder with the server's copy by MD5 digest when the dossier opens, and again when it
 * closes. The opening sends the digests and sizes of the listed files, deletes those the server
 * reports as not found, writes those it has changed, and leaves the resulting "path=digest" lines
 * in SLHash. The closing lists the folder afresh and takes SLHash as its reference to find what
 * was added, altered or removed since. It therefore needs the SLHash and FRepertoire that the
 * opening set on the same object. Names coming from the server pass through NomFichierAdmis before
 * they reach the disk.
 */
#include "common/U_UtilsGestion_SynchroDocuments.h"

#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "forms/F_Attente.h"
#include "platform/rtl/FichierSur.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The "path=digest" line of Chemin in Liste, or -1 (a digest holds no "=", a path may).
qsizetype IndiceCheminSynchro(const QStringList& Liste, const QString& Chemin)
{
    // The comparison is case-sensitive, so Chemin must be spelled as ListerRepertoire builds it:
    // FRepertoire followed by the file name.
    for (qsizetype i = 0; i < Liste.size(); ++i)
        if (QStringView(Liste[i]).left(Liste[i].lastIndexOf(QLatin1Char('='))) == Chemin)
            return i;
    return -1;
}

// Runs Traitement under a waiting window with the given text.
void ExecuterSousAttenteSynchro(const QString& Texte, const std::function<void(TAttente&)>& Traitement)
{
    TAttente attente;
    attente.setObjectName(QStringLiteral("AttenteSynchroDocuments"));
    attente.SetTexte(Texte);
    // Both the window and Traitement are captured by reference, so they must stay alive as long as
    // the treatment can run.
    attente.SurTraitement = [&](QObject*) { Traitement(attente); };
    attente.Executer();
}

QByteArray LireFichierSynchro(const QString& Chemin)
{
    QFile f(Chemin);
    if (!f.open(QIODevice::ReadOnly))
        throw EGestion(QStringLiteral("Impossible de lire le fichier \"%1\" : %2").arg(Chemin, f.errorString()));
    return f.readAll();
}

}   // namespace

TSynchroDocuments::TSynchroDocuments(const QStringList& Ext, TKWEMoteurWebService* MoteurWebService)
    : ExtensionsARecuperer(Ext), FMoteurWS(MoteurWebService)
{
}

QString TSynchroDocuments::EmpreinteFichier(const QString& Chemin)
{
    QFile f(Chemin);
    if (!f.open(QIODevice::ReadOnly))
        throw EGestion(QStringLiteral("Impossible de lire le fichier \"%1\" : %2").arg(Chemin, f.errorString()));
    QCryptographicHash md5(QCryptographicHash::Md5);
    // An empty file cannot be mapped, so it skips this block and gets the MD5 of zero bytes.
    if (f.size() > 0) {
        const uchar* octets = f.map(0, f.size());
        if (!octets)
            throw EGestion(QStringLiteral("Impossible de lire le fichier \"%1\" : %2").arg(Chemin, f.errorString()));
        // The digest reads straight from the mapping, so the unmapping has to come after it.
        md5.addData(QByteArrayView(reinterpret_cast<const char*>(octets), f.size()));
        f.unmap(const_cast<uchar*>(octets));
    }
    return QString::fromLatin1(md5.result().toHex());
}

QString TSynchroDocuments::NomFichierAdmis(const QString& Nom, const QStringList& Extensions)
{
    QString chemin = Nom;
    chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList elements = chemin.split(QLatin1Char('/'));
    // Whole elements are compared: "sub/../x.pdf" is refused, "a..b.pdf" is not. "sub/x.pdf"
    // passes too, but only "x.pdf" is kept of it.
    if (elements.contains(QStringLiteral("..")))
        return QString();
    const QString nom = elements.last();
    // A name ending in a slash has an empty last element and is refused here.
    if (nom.isEmpty() || nom == QLatin1String(".") || nom.contains(QChar(0)))
        return QString();
    if (Extensions.isEmpty())
        return nom;
    // The extension starts after the last dot, so "bilan.2020.PDF" is tested as "PDF" and matches
    // "pdf". A name without a dot is refused as soon as extensions are configured.
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    if (point < 0)
        return QString();
    const QString extension = nom.mid(point + 1);
    for (const QString& e : Extensions)
        if (extension.compare(e, Qt::CaseInsensitive) == 0)
            return nom;
    return QString();
}

QStringList TSynchroDocuments::ListerRepertoire() const
{
    QStringList filtres;
    for (const QString& e : ExtensionsARecuperer)
        filtres << QStringLiteral("*.") + e;
    // An empty extension list means every file, as it does in NomFichierAdmis; both must agree, or
    // received files would be missing from the listing.
    if (filtres.isEmpty())
        filtres << QStringLiteral("*");
    QStringList chemins;
    const QDir dossier(FRepertoire);
    // Hidden files take part in the synchronisation; symbolic links and sub-folders do not.
    for (const QString& nom : dossier.entryList(filtres, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        const QString chemin = FRepertoire + nom;
        if (!chemins.contains(chemin))
            chemins << chemin;
    }
    return chemins;
}

void TSynchroDocuments::OuvertureDossier(const QString& Rep)
{
    if (!FMoteurWS)
        throw EGestion(QStringLiteral(
            "Ouverture dossier: aucun moteur web service n'a été défini pour la synchronisation des fichiers."));
    // Forward slashes and a final "/" let paths be built by plain concatenation, and give the same
    // file the same key in SLHash at opening and closing.
    FRepertoire = QString(Rep).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!FRepertoire.endsWith(QLatin1Char('/')))
        FRepertoire += QLatin1Char('/');
    ExecuterSousAttenteSynchro(QStringLiteral("Synchronisation ouverture dossier..."), [this](TAttente& Attente) {
        SLHash = ListerRepertoire();
        QStringList tailles;
        for (QString& ligne : SLHash) {
            // The size line must be made first, while the entry is still the bare path; the next
            // statement turns it into "path=digest".
            tailles << ligne + QLatin1Char('=') + QString::number(QFileInfo(ligne).size());
            ligne += QLatin1Char('=') + EmpreinteFichier(ligne);
        }
        QString nonTrouves;
        const QString aRecuperer = FMoteurWS->ObtenirFichiersModifies(
            FRepertoire, SLHash, tailles, ExtensionsARecuperer.join(QLatin1Char(';')), nonTrouves);
        for (const QString& nom : nonTrouves.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString admis = NomFichierAdmis(nom, ExtensionsARecuperer);
            // Only a file that was listed in SLHash can be deleted: a refused or unknown name
            // gives -1 and is skipped.
            const qsizetype i = admis.isEmpty() ? -1 : IndiceCheminSynchro(SLHash, FRepertoire + admis);
            if (i < 0)
                continue;
            // Without this removal the closing would find the path gone from the folder and report
            // it to the server as deleted by the user.
            SLHash.removeAt(i);
            QFile::remove(FRepertoire + admis);
        }
        const QStringList elements = aRecuperer.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (elements.isEmpty())
            return;
        Attente.SetValeurMax(int(aRecuperer.count(QLatin1Char(';'))));
        int position = 0;
        for (const QString& element : elements) {
            const QString nom = NomFichierAdmis(element, ExtensionsARecuperer);
            // The position advances before the name is checked, so refused names count in the
            // progress too.
            Attente.SetPosition(++position);
            if (nom.isEmpty()) {
                KWELog::Signaler(QStringLiteral("Synchronisation : nom de fichier refusé \"%1\"").arg(element));
                continue;
            }
            Attente.SetTexte(QStringLiteral("Synchronisation du fichier ") + nom);
            // The server is asked for the file under the exact name it gave, while the disk only
            // sees the admitted one.
            const QByteArray contenu = FMoteurWS->RecevoirFichierOctets(element);
            const QString chemin = FRepertoire + nom;
            // Written through the saving routine: a link (or anything but a regular file) at the
            // name is refused, never written through; a failed write (a full disk) keeps the
            // file as it was. Either stops the synchronisation with the cause.
            int erreur = 0;
            if (!TFichierSur::Enregistrer(chemin, contenu, erreur))
                throw EGestion(QStringLiteral("Impossible d'écrire le fichier \"%1\" : %2").arg(chemin, TFichierSur::Cause(erreur)));
            // The digest is taken from the file as written, and replaces the existing line or adds
            // one, so that the closing does not send back a file that has just been received.
            const QString ligne = chemin + QLatin1Char('=') + EmpreinteFichier(chemin);
            const qsizetype i = IndiceCheminSynchro(SLHash, chemin);
            if (i >= 0)
                SLHash[i] = ligne;
            else
                SLHash << ligne;
        }
    });
}

void TSynchroDocuments::FermetureDossier()
{
    if (!FMoteurWS)
        throw EGestion(QStringLiteral(
            "Fermeture dossier: aucun moteur web service n'a été défini pour la synchronisation des fichiers."));
    ExecuterSousAttenteSynchro(QStringLiteral("Synchronisation fermeture dossier..."), [this](TAttente& Attente) {
        // This starts as the whole folder; unchanged files are struck out below, which leaves the
        // new ones and those whose digest differs.
        QStringList courants = ListerRepertoire();
        QString aSupprimer;
        for (const QString& ligne : SLHash) {
            const qsizetype egal = ligne.lastIndexOf(QLatin1Char('='));
            const QString chemin = ligne.left(egal);
            const qsizetype i = courants.indexOf(chemin);
            // A path recorded at opening but no longer present is a deletion; only its file name
            // is sent, followed by ";".
            if (i < 0)
                aSupprimer += QFileInfo(chemin).fileName() + QLatin1Char(';');
            else if (ligne.mid(egal + 1) == EmpreinteFichier(chemin))
                courants.removeAt(i);
        }
        if (courants.isEmpty()) {
            // With no file to carry them, the deletions go in a call of their own with an empty
            // name and no content.
            if (!aSupprimer.isEmpty())
                FMoteurWS->EnvoyerFichierOctets(FRepertoire, aSupprimer, QString(), QByteArray());
            return;
        }
        Attente.SetValeurMax(int(courants.size()));
        int position = 0;
        for (const QString& chemin : courants) {
            const QString nom = QFileInfo(chemin).fileName();
            Attente.SetTexte(QStringLiteral("Synchronisation du fichier ") + nom);
            FMoteurWS->EnvoyerFichierOctets(FRepertoire, aSupprimer, nom, LireFichierSynchro(chemin));
            // The deletions travel with the first file sent, then the list is emptied so that
            // later calls do not repeat them.
            aSupprimer.clear();
            Attente.SetPosition(++position);
        }
    });
}
