// The cache files' header and the load of a file's bytes (payroll/routines/U_CacheRubriques.h): what reads
// outside bytes, apart from the bases.
#include "payroll/routines/U_CacheRubriques.h"

#include "platform/db/DB.h"
#include "platform/db/KWEMemTable.h"

#include <QBuffer>
#include <QDataStream>

namespace {

constexpr char KMagie[8] = {'K', 'W', 'E', 'R', 'U', 'B', 'C', '\x1A'};

}   // namespace

void KWECacheRubriques::ViderStructure(TKWEMemTable& Table)
{
    // Closed first, then emptied. The index name is reset too, as it would otherwise name an index
    // whose definition is gone.
    Table.Close();
    Table.Fields().Clear();
    Table.FieldDefs().Clear();
    Table.IndexDefs().Clear();
    Table.SetIndexName(QString());
}

QByteArray EcrireEnteteCacheRubriques(TGenreCacheRubriques Genre, const TTamponCacheRubriques& Tampon)
{
    QByteArray octets;
    QDataStream flux(&octets, QIODevice::WriteOnly);
    flux.setByteOrder(QDataStream::BigEndian);
    // Raw bytes, without the length that QDataStream puts before a byte array. The header is then
    // 8 + 4 + 4 + 4 x 8 = 48 bytes, which must stay equal to KTailleEnteteCacheRubriques.
    flux.writeRawData(KMagie, sizeof KMagie);
    flux << quint32(KVersionCacheRubriques) << quint32(Genre) << qint64(Tampon.Taille) << qint64(Tampon.DateModification)
         << qint64(Tampon.NbRubriques) << qint64(Tampon.NbLignes);
    return octets;
}

bool LireEnteteCacheRubriques(QByteArrayView Octets, TGenreCacheRubriques Genre, TTamponCacheRubriques& Tampon)
{
    // Tested first because the magic comparison and first() below read inside these 48 bytes.
    if (Octets.size() < KTailleEnteteCacheRubriques)
        return false;
    if (QByteArrayView(Octets.data(), sizeof KMagie) != QByteArrayView(KMagie, sizeof KMagie))
        return false;
    const QByteArray entete = Octets.first(KTailleEnteteCacheRubriques).toByteArray();
    QDataStream flux(entete);
    flux.setByteOrder(QDataStream::BigEndian);
    flux.skipRawData(sizeof KMagie);
    quint32 version = 0, genre = 0;
    qint64 taille = 0, date = 0, rubriques = 0, lignes = 0;
    flux >> version >> genre >> taille >> date >> rubriques >> lignes;
    if (flux.status() != QDataStream::Ok || version != quint32(KVersionCacheRubriques) || genre != quint32(Genre))
        return false;
    // Set on success alone: after a false return the caller's stamp is what it was.
    Tampon = {taille, date, rubriques, lignes};
    return true;
}

bool KWECacheRubriques::ChargerOctets(TKWEMemTable& Table, const QByteArray& Octets, TGenreCacheRubriques Genre,
                                      TTamponCacheRubriques& Tampon, QString* Erreur)
{
    // Emptied before the header is looked at, so a refused file leaves no rows from an earlier
    // load.
    KWECacheRubriques::ViderStructure(Table);
    if (!LireEnteteCacheRubriques(Octets, Genre, Tampon))
        return false;
    QByteArray flux = Octets.mid(KTailleEnteteCacheRubriques);
    QBuffer tampon(&flux);
    tampon.open(QIODevice::ReadOnly);
    try {
        Table.LoadFromStream(tampon, sfBinary);
    } catch (const EDatabaseError& e) {
        if (Erreur)
            *Erreur = e.Message();
        // A failed load may leave part of a structure behind. Exceptions other than EDatabaseError
        // are not caught and reach the caller.
        KWECacheRubriques::ViderStructure(Table);
        return false;
    }
    return true;
}

