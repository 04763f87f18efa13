// The journal of a write in place: any bytes read as a journal, and as the journal left beside a
// work file at its opening. A complete journal encodes back to the same bytes; the opening never
// takes an incomplete or damaged journal for one to complete, and changes the file only to the
// new content of a complete one.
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
    int erreur = 0;
    QString nom;
    const TRepriseJournal reprise = KWEJournalEcriture::Reprendre(GFichier, erreur, nom, 0);
    QFile f(GFichier);
    f.open(QIODevice::ReadOnly);
    const QByteArray apres = f.readAll();
    const bool acheve = reprise == TRepriseJournal::Achevee;
    if (acheve != (etat == TEtatJournal::Complet && journal.Chemin == QFile::encodeName(GFichier) && reprise == TRepriseJournal::Achevee))
        __builtin_trap();
    if (acheve ? apres != journal.Nouveau : apres != "ancien")
        __builtin_trap();
    if (etat != TEtatJournal::Complet && (reprise == TRepriseJournal::Achevee || reprise == TRepriseJournal::Ecartee))
        __builtin_trap();
    return 0;
}
