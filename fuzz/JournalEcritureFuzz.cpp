// The journal of a write in place: any bytes read as a journal, and as the journal left beside a
// work file at its opening. A complete journal encodes back to the same bytes; the opening never
// takes an incomplete or damaged journal for one to complete, and changes the file only to the
// new content of a complete one, and only when the file holds what that write can have left.
// The same bytes cut in three (previous content, new content, a point of the write) give a stopped
// write's state (the new content alone, or followed by blanks up to the previous length, under the
// write's mark over the first bytes or not), which is always recognised as such. The bytes read
// as a file that may be written in place: a file beginning with a write's mark is never read.
#include "core/U_KWEJournalEcriture.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {
QString GFichier;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const QString dossier = kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dossier).filePath(QStringLiteral("donnees"))));
    GFichier = kwefuzz::EcrireFichier(QStringLiteral("variables.csv"), QByteArray("ancien"));
    QDir().mkpath(KWEJournalEcriture::Repertoire());
    ::chmod(QFile::encodeName(KWEJournalEcriture::Repertoire()).constData(), 0700);
    ::chmod(QFile::encodeName(QDir(dossier).filePath(QStringLiteral("donnees/meril-taska"))).constData(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    TJournalEcriture journal;
    const TEtatJournal etat = KWEJournalEcriture::Decoder(octets, journal);
    if (etat == TEtatJournal::Complet && KWEJournalEcriture::Encoder(journal) != octets)
        __builtin_trap();
    // Each prefix of a complete journal reads as incomplete.
    if (etat == TEtatJournal::Complet && size > 0) {
        TJournalEcriture coupe;
        if (KWEJournalEcriture::Decoder(octets.first(qsizetype(size / 2)), coupe) != TEtatJournal::Incomplet)
            __builtin_trap();
    }

    // The same bytes as the journal of a work file, at its opening.
    kwefuzz::EcrireFichier(QStringLiteral("variables.csv"), QByteArray("ancien"));
    QFile::remove(KWEJournalEcriture::CheminJournalEcarte(GFichier));
    kwefuzz::EcrireFichier(QStringLiteral("journal"), octets);
    QFile::remove(KWEJournalEcriture::CheminJournal(GFichier));
    QFile::copy(QDir(QFileInfo(GFichier).path()).filePath(QStringLiteral("journal")), KWEJournalEcriture::CheminJournal(GFichier));
    const TRepriseJournal reprise = KWEJournalEcriture::Reprendre(GFichier, 0).Etat;
    QFile f(GFichier);
    f.open(QIODevice::ReadOnly);
    const QByteArray apres = f.readAll();
    const bool acheve = reprise == TRepriseJournal::Achevee;
    if (acheve && (etat != TEtatJournal::Complet || journal.Chemin != QFile::encodeName(GFichier)
                   || !KWEJournalEcriture::LaisseParLEcriture("ancien", journal.Ancien, journal.Nouveau)))
        __builtin_trap();
    if (acheve ? apres != journal.Nouveau : apres != "ancien")
        __builtin_trap();
    if (etat != TEtatJournal::Complet
        && (reprise == TRepriseJournal::Achevee || reprise == TRepriseJournal::Ecartee || reprise == TRepriseJournal::Modifiee))
        __builtin_trap();

    // A stopped write's state: the new content written over the previous one up to a point, then
    // the previous content put back up to another.
    if (size >= 4) {
        const QByteArray corps = octets.sliced(4);
        const qsizetype coupe = qsizetype(uint8_t(octets[0])) * corps.size() / 256;
        const QByteArray ancien = corps.first(coupe), nouveau = corps.sliced(coupe);
        const qsizetype remis = qsizetype(uint8_t(octets[2])) * (ancien.size() + 1) / 256;
        QByteArray fichier = ancien;
        auto ecrire = [&fichier](const QByteArray& Octets, qsizetype n) {
            for (qsizetype i = 0; i < n; ++i) {
                if (i < fichier.size())
                    fichier[i] = Octets[i];
                else
                    fichier.append(Octets[i]);
            }
        };
        // A shorter new content is followed by blanks up to the previous length before the cut.
        const QByteArray ecrite = (octets[3] & 4) && nouveau.size() < ancien.size()
                                      ? nouveau + QByteArray(ancien.size() - nouveau.size(), ' ')
                                      : nouveau;
        const qsizetype ecrit = qsizetype(uint8_t(octets[1])) * (ecrite.size() + 1) / 256;
        // As the write makes it: the mark over the first bytes first, then the rest, the cut,
        // and the first bytes last; the previous content put back the same way.
        const bool marque = octets[3] & 8;
        const QByteArray marqueEcriture = KWEJournalEcriture::Marque(QStringLiteral("fuzz"));
        auto ecrireMarque = [&](const QByteArray& Contenu, qsizetype n) {
            ecrire(marqueEcriture, marqueEcriture.size());
            for (qsizetype i = marqueEcriture.size(); i < marqueEcriture.size() + n && i < Contenu.size(); ++i) {
                if (i < fichier.size())
                    fichier[i] = Contenu[i];
                else
                    fichier.append(Contenu[i]);
            }
        };
        if (marque)
            ecrireMarque(ecrite, ecrit);
        else
            ecrire(ecrite, ecrit);
        if ((octets[3] & 1) && ecrit == ecrite.size())
            fichier.truncate(nouveau.size());
        if ((octets[3] & 2) && marque)
            ecrireMarque(ancien, remis);
        else if (octets[3] & 2)
            ecrire(ancien, remis);
        if (!KWEJournalEcriture::LaisseParLEcriture(fichier, ancien, nouveau))
            __builtin_trap();
    }
    // The bytes as a file another program may be writing in place.
    {
        const QString lu = kwefuzz::EcrireFichier(QStringLiteral("lu.csv"), octets);
        const TLectureFichier lecture = KWEJournalEcriture::Lire(lu, 0);
        const bool marquee = KWEJournalEcriture::LireMarque(octets);
        if (lecture.Etat != (marquee ? TEtatLecture::Interrompue : TEtatLecture::Lu) || (!marquee && lecture.Octets != octets))
            __builtin_trap();
    }
    return 0;
}
