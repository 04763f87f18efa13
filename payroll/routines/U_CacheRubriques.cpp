/*
 * Loads the rubrique and rubrique line tables from two cache files and falls back on the reference
 * base when these cannot be used. Charger takes a stamp of the base, tries the rubrique file and
 * then the line file, and stops there if both read and match the stamp. Otherwise it builds the
 * bytes of both files in memory, loads the caller's tables from them and only then writes them to
 * disk. The tables are therefore usable even when the folder cannot be written.
 */
#include "payroll/routines/U_CacheRubriques.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/db/DB.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace {

void ViderStructure(TKWEMemTable& Table) { KWECacheRubriques::ViderStructure(Table); }

// The table a statement of the reference base gives, with one index, as the bytes of a cache file.
QByteArray ConstruireFichier(TKWEDataBase* Reference, const QString& Requete, const QString& Index,
                             const QString& Champs, TIndexOptions Options, TGenreCacheRubriques Genre,
                             const TTamponCacheRubriques& Tampon)
{
    std::unique_ptr<TKWEMemTable> table =
        KWEBdd::CreerTableMemoireRequete(Reference->DatabaseName(), Requete, mtcpoStructure, {Index}, {Champs}, {Options}, Index);
    QByteArray octets = EcrireEnteteCacheRubriques(Genre, Tampon);
    QBuffer tampon(&octets);
    // Append places the stream after the header already in octets; without it, writing would start
    // at position 0, over the header.
    tampon.open(QIODevice::WriteOnly | QIODevice::Append);
    table->SaveToStream(tampon, sfBinary);
    return octets;
}

void EnregistrerFichier(const QString& Chemin, const QByteArray& Octets)
{
    int erreur = 0;
    // Not fatal (the rubriques were read from the base), but logged whether tracing is on or not.
    if (!TFichierSur::Enregistrer(Chemin, Octets, erreur))
        KWELog::Signaler(QStringLiteral("KWECacheRubriques.Charger : Cache non enregistré \"%1\" : %2").arg(Chemin, TFichierSur::Cause(erreur)));
}

}   // namespace

// A missing file or table gives -1, which no real size or row count can be, so it is not confused
// with an empty one (0).
TTamponCacheRubriques KWECacheRubriques::Tampon(TKWEDataBase* Reference, const QString& FichierReference, bool& Existe)
{
    TTamponCacheRubriques t;
    Existe = KWEBdd::ExisteTable(Reference, QStringLiteral("RUBRIQUE"));
    const QFileInfo info(TrouverFichierSansCasse(FichierReference));
    t.Taille = info.exists() ? info.size() : -1;
    t.DateModification = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    t.NbRubriques = Existe ? KWEBdd::CompterNbEnregTable(Reference, QStringLiteral("RUBRIQUE")) : -1;
    t.NbLignes = KWEBdd::ExisteTable(Reference, QStringLiteral("LIGNE_RUBRIQUE"))
                     ? KWEBdd::CompterNbEnregTable(Reference, QStringLiteral("LIGNE_RUBRIQUE"))
                     : -1;
    return t;
}

void KWECacheRubriques::Charger(TKWEMemTable& Rubriques, TKWEMemTable& Lignes, const QString& Repertoire,
                                TKWEDataBase* Reference, const QString& FichierReference, bool* Reconstruit)
{
    const QString cheminRubriques = TrouverFichierSansCasse(QDir(Repertoire).filePath(NomFichierRubriques()));
    const QString cheminLignes = TrouverFichierSansCasse(QDir(Repertoire).filePath(NomFichierLignes()));
    bool source = false;
    // Taken once, before the files are read and the SELECTs run. The same stamp judges the files
    // and goes into both new headers, so a base whose size, date or counts change during the
    // rebuild fails the comparison at the next load.
    const TTamponCacheRubriques actuel = Tampon(Reference, FichierReference, source);

    // Each file read when it is current (or when there is nothing to rebuild it from).
    auto lire = [&](TKWEMemTable& Table, const QString& Chemin, TGenreCacheRubriques Genre) {
        QByteArray octets;
        int erreur = 0;
        TTamponCacheRubriques lu;
        if (!TFichierSur::Lire(Chemin, octets, erreur))
            return false;
        QString erreurFlux;
        if (!ChargerOctets(Table, octets, Genre, lu, &erreurFlux)) {
            // The text is empty when the header was refused, and nothing is logged then; a stream
            // that fails to read leaves its error here.
            if (!erreurFlux.isEmpty())
                KWELog::Ecrire(QStringLiteral("KWECacheRubriques.Charger"), Chemin + QStringLiteral(" : ") + erreurFlux);
            return false;
        }
        // The stamp counts only when there is a RUBRIQUE table to rebuild from. The stale rows are
        // already loaded at this point, so the table is emptied before the file is refused.
        if (source && !(lu == actuel)) {
            ViderStructure(Table);
            return false;
        }
        return true;
    };
    bool valides = lire(Rubriques, cheminRubriques, TGenreCacheRubriques::Rubriques);
    // The line file is not opened once the rubrique file has failed, since both are rebuilt
    // together.
    valides = valides && lire(Lignes, cheminLignes, TGenreCacheRubriques::Lignes);
    if (Reconstruit)
        *Reconstruit = false;
    if (valides)
        return;

    if (!source) {
        if (!Rubriques.Active())
            throw Exception(Format(QStringLiteral("Le fichier contenant les rubriques \"%s\" est inexistant ou introuvable"),
                                   {cheminRubriques}));
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(cheminLignes));
    }
    // Tested before anything is built, so a base without LIGNE_RUBRIQUE leaves both files as they
    // are.
    if (actuel.NbLignes < 0)
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(cheminLignes));

    const QByteArray octetsRubriques =
        ConstruireFichier(Reference, QStringLiteral("SELECT * FROM RUBRIQUE"), QStringLiteral("PrimaryKey"),
                          QStringLiteral("RUB_CODE"), ixPrimary | ixUnique, TGenreCacheRubriques::Rubriques, actuel);
    const QByteArray octetsLignes =
        ConstruireFichier(Reference, QStringLiteral("SELECT * FROM LIGNE_RUBRIQUE"), QStringLiteral("RUB_ORDRE"),
                          QStringLiteral("RUB_CODE;LR_ORDRE"), 0, TGenreCacheRubriques::Lignes, actuel);
    TTamponCacheRubriques lu;
    // The new bytes go through the same loader as a file from disk; bytes that do not read back
    // raise here, before either file is replaced.
    if (!ChargerOctets(Rubriques, octetsRubriques, TGenreCacheRubriques::Rubriques, lu) ||
        !ChargerOctets(Lignes, octetsLignes, TGenreCacheRubriques::Lignes, lu))
        throw EDatabaseError(QStringLiteral("Le cache des rubriques construit ne se relit pas"));
    EnregistrerFichier(cheminRubriques, octetsRubriques);
    EnregistrerFichier(cheminLignes, octetsLignes);
    if (Reconstruit)
        *Reconstruit = true;
}
