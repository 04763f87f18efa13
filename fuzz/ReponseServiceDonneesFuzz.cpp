// Replies of the remote data service as the client reads them: a Select reply, the opening
// reply, the synchronisation replies and the integer replies; then a Select reply loaded by the
// web-service engine into a dataset, into typed fields or into fields made from the reply's
// column descriptions. Any input must be read or refused with TKWEDALException, never crash; a
// read reply keeps one value per column in every row.
#include "data/noyau/U_KWEDataSet.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Protocole.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The engine with the reply of a read in hand, as AlimenterDataSet receives it.
class TMoteurLecture : public TKWEMoteurWebService {
public:
    void Charger(TDataSet& DataSet, const QString& Json, bool CreerChamps)
    {
        FJSON = Json;
        AlimenterDataSet(DataSet, CreerChamps);
    }
};

class TTable : public TKWEDataSet {
public:
    QString NomTable(bool) const override { return QStringLiteral("T"); }
};

std::unique_ptr<TMoteurLecture> GMoteur;

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    GMoteur = std::make_unique<TMoteurLecture>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    using P = KWEProtocoleWebService;
    try {
        const TReponseSelect r = P::LireReponseSelect(texte);
        const qsizetype colonnes = r.Colonnes().size();
        if (colonnes > P::MaxColonnes)
            std::abort();
        for (const QStringList& ligne : r.V)
            if (ligne.size() != colonnes)
                std::abort();
    } catch (const TKWEDALException&) {
    }
    try {
        (void)P::LireReponseOuverture(texte).BaseMySQL();
    } catch (const TKWEDALException&) {
    }
    try {
        QStringList far, fnt;
        P::LireReponseSynchroOuverture(texte, far, fnt);
        (void)P::LireContenuFichier(texte);
    } catch (const TKWEDALException&) {
    }
    try {
        (void)P::LireEntier(texte);
    } catch (const TKWEDALException&) {
    }
    (void)P::EstErreurCache(texte);

    // Typed fields named as a reply would name them.
    try {
        TTable table;
        table.AddField(QStringLiteral("A"), ftString, 10);
        table.AddField(QStringLiteral("B"), ftInteger);
        table.AddField(QStringLiteral("C"), ftFloat);
        table.AddField(QStringLiteral("D"), ftDateTime);
        table.AddField(QStringLiteral("E"), ftBoolean);
        table.AddField(QStringLiteral("F"), ftCurrency);
        table.AddField(QStringLiteral("A_1"), ftLargeint);
        table.EnAlimentation = true;
        GMoteur->Charger(table, texte, false);
    } catch (const TKWEDALException&) {
    }
    // Fields made from the column descriptions.
    try {
        TTable table;
        table.EnAlimentation = true;
        GMoteur->Charger(table, texte, true);
    } catch (const TKWEDALException&) {
    }
    return 0;
}
