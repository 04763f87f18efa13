// The rows of a SELECT on a Jet base as one text: columns joined by ",", rows by ";", Null as
// "<null>".
#pragma once
#include "platform/jet/JetBase.h"

#include <QStringList>

namespace kwetestjet {

inline QString Lignes(TJetBase& Base, const QString& Requete)
{
    const TJetResultat r = Base.Lire(Requete);
    QStringList lignes;
    for (const QVariantList& l : r.Lignes) {
        QStringList cols;
        for (const QVariant& v : l)
            cols << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        lignes << cols.join(u',');
    }
    return lignes.join(u';');
}

} // namespace kwetestjet
