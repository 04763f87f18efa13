#include "data/noyau/U_KWERequeteRepetee.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"

#include <cmath>

namespace {

// The literal of a parameter in the layer's dialect, as the update steps write a field's value.
QString LitteralRequeteRepetee(const TParam& P)
{
    if (P.IsNull())
        return QStringLiteral("NULL");
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    switch (P.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return QString::number(P.AsLargeInt());
    case ftBoolean: return jet.Booleen(P.AsBoolean());
    case ftFloat:
    case ftCurrency:
    case ftBCD: return jet.Reel(P.AsFloat());
    case ftDate: return jet.LaDate(P.AsDateTime());
    case ftTime: return jet.Heure(P.AsDateTime());
    case ftDateTime: {
        const TDateTime d = P.AsDateTime();
        return double(d) == std::floor(double(d)) ? jet.LaDate(d) : jet.DateHeure(d);
    }
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    case ftBlob: return jet.Texte(QString::fromLatin1(P.AsBytes()));
    default: return jet.Texte(P.AsString());
    }
}

}   // namespace

TKWERequeteRepetee::TKWERequeteRepetee(TKWEDataBase& Base, const QString& Texte) : FBase(Base), FTexte(Texte)
{
    FParams.ParseSQL(Texte, true);
    int rang = 0;
    FTexteMarque = TParams::SubstituerParametres(Texte, [this, &rang](const QString& Nom) {
        for (int i = 0; i < FParams.Count(); ++i)
            if (FParams[i].Name().compare(Nom, Qt::CaseInsensitive) == 0) {
                FOrdre.push_back(i);
                break;
            }
        return QStringLiteral(":KWE_V%1").arg(++rang);
    });
    TKWEQuery q;
    q.SetParamCheck(false);
    q.SetSQL(Texte);
    FTable = q.NomTable(true).toUpper();
}

void TKWERequeteRepetee::AffecterChamp(const QString& Nom, const TField& Champ)
{
    TParam& p = ParamByName(Nom);
    const TFieldType type = Champ.DataType();
    p.Clear();
    p.SetDataType(type);
    if (Champ.IsNull())
        return;
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: p.SetAsLargeInt(Champ.AsLargeInt()); break;
    case ftBoolean: p.SetAsBoolean(Champ.AsBoolean()); break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: p.SetAsFloat(Champ.AsFloat()); break;
    case ftDate:
    case ftTime:
    case ftDateTime: p.SetAsDateTime(Champ.AsDateTime()); break;
    default: p.SetAsString(Champ.AsString()); break;
    }
    p.SetDataType(type);
}

void TKWERequeteRepetee::VerifierTypes() const
{
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams.Items(i).DataType() == ftUnknown)
            throw TKWEDALException(
                QStringLiteral("Le type de paramètre du champ \"%1\" n'est pas affecté !").arg(FParams.Items(i).Name()));
}

QString TKWERequeteRepetee::TexteLitteral() const
{
    VerifierTypes();
    return TParams::SubstituerParametres(FTexte, [this](const QString& Nom) -> QString {
        const TParam* p = FParams.FindParam(Nom);
        return p ? LitteralRequeteRepetee(*p) : QLatin1Char(':') + Nom;
    });
}

void TKWERequeteRepetee::Executer()
{
    VerifierTypes();
    if (!FBase.Connected())
        FBase.Open();
    TKWEDAL* moteur = FBase.Moteur();
    if (moteur && !KWELog::EstActive()) {
        FValeurs.resize(FOrdre.size());
        bool lie = true;
        for (size_t k = 0; lie && k < FOrdre.size(); ++k)
            lie = moteur->ValeurLieeParametre(FParams[FOrdre[k]], FValeurs[k]);
        if (lie) {
            FBase.SupprimerTableIndexEnCache(FTable);
            if (moteur->ExecuterLie(FTexteMarque, FValeurs)) {
                ++FNbLiees;
                return;
            }
        }
    }
    KWEBdd::CreerRequete(&FBase, TexteLitteral(), false)->ExecSQL();
}
