/*
 * Finds the mount that holds a path and rebuilds the path under the network name of its share.
 * NomReseau splits each line of the table, decodes the escaped fields, keeps the longest mount
 * point containing the path, then joins share, mount root and remainder. It works only on the
 * texts it receives and opens no file.
 */
#include "core/U_KWEChemin_Montage.h"

#include <QStringList>

namespace {

// Mount points and roots escape blanks, tabs, line feeds and backslashes as "\ooo" (octal).
QString Desechapper(const QString& champ)
{
    // Collected as bytes, since an escape stands for one byte; decoding UTF-8 only at the end
    // keeps multi-byte characters whole.
    QByteArray octets;
    const QByteArray brut = champ.toUtf8();
    for (int i = 0; i < brut.size(); ++i) {
        // "\040" is octal for 32, a blank. The jump of 3 plus the loop's own step passes the four
        // characters; a group that does not parse as octal is kept as written.
        if (brut[i] == '\\' && i + 3 < brut.size()) {
            bool ok = false;
            const int code = brut.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                octets += char(code);
                i += 3;
                continue;
            }
        }
        octets += brut[i];
    }
    return QString::fromUtf8(octets);
}

bool EstSousChemin(const QString& chemin, const QString& pointMontage)
{
    if (pointMontage == QLatin1String("/"))
        return chemin.startsWith(QLatin1Char('/'));
    // The added slash keeps "/mnt/data2" from being taken as lying under "/mnt/data".
    return chemin == pointMontage || chemin.startsWith(pointMontage + QLatin1Char('/'));
}

QString Joindre(QString base, const QString& suite)
{
    // Leaves exactly one slash at the joint, and a suffix of "/" adds nothing: "//srv/part/" with
    // "/" gives "//srv/part".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (suite.isEmpty() || suite == QLatin1String("/"))
        return base;
    return base + (suite.startsWith(QLatin1Char('/')) ? suite : QLatin1Char('/') + suite);
}

}  // namespace

QString KWEMontage::NomReseau(const QString& CheminAbsolu, const QString& TableMontages)
{
    QString meilleurPoint;
    QString meilleurType;
    QString meilleureSource;
    QString meilleureRacine;
    bool trouve = false;
    const QStringList lignes = TableMontages.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& ligne : lignes) {
        const QStringList champs = ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The number of optional fields before the "-" varies, so type and source are located from
        // it. At least six fields must precede it.
        const int tiret = champs.indexOf(QStringLiteral("-"));
        if (champs.size() < 5 || tiret < 6 || tiret + 2 >= champs.size())
            continue;
        const QString point = Desechapper(champs[4]);
        if (!EstSousChemin(CheminAbsolu, point))
            continue;
        // Later lines mount over earlier ones at the same point: keep the last one.
        if (trouve && point.size() < meilleurPoint.size())
            continue;
        // Two matching points of equal length are the same text, both being prefixes of the path,
        // so a tie means a mount over the same place.
        trouve = true;
        meilleurPoint = point;
        meilleureRacine = Desechapper(champs[3]);
        meilleurType = champs[tiret + 1];
        meilleureSource = Desechapper(champs[tiret + 2]);
    }
    if (!trouve)
        return QString();

    // The remainder keeps its leading slash: "/mnt/d/x" under "/mnt/d" leaves "/x". Under "/" the
    // whole path remains.
    const QString reste = CheminAbsolu.mid(meilleurPoint == QLatin1String("/") ? 0 : meilleurPoint.size());
    QString partage;
    if (meilleurType == QLatin1String("cifs") || meilleurType == QLatin1String("smb3")
        || meilleurType == QLatin1String("smbfs")) {
        partage = meilleureSource;
        partage.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!partage.startsWith(QLatin1String("//")))
            return QString();
    } else if (meilleurType == QLatin1String("nfs") || meilleurType == QLatin1String("nfs4")) {
        // "srv:/export" becomes "//srv/export"; a source without a server name before the colon
        // gives no name.
        const int deuxPoints = meilleureSource.indexOf(QLatin1Char(':'));
        if (deuxPoints <= 0)
            return QString();
        partage = QStringLiteral("//") + meilleureSource.left(deuxPoints)
                  + Joindre(QString(), meilleureSource.mid(deuxPoints + 1));
    } else {
        return QString();
    }
    // "//srv/part" with root "/sub" and remainder "/x" gives "//srv/part/sub/x".
    return Joindre(Joindre(partage, meilleureRacine), reste);
}
