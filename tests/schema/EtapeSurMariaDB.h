// The common base of an update step held by the private MariaDB server: the base built there from
// a declarative description, the binding of the bases an update opens declared to reach it (as a
// program whose commons are on the server binds them), and its rows read back.
#pragma once
#include "common/U_UtilsGestion.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QTemporaryDir>
#include <memory>

namespace kwemaj {

class TEtapeSurMariaDB {
public:
    TEtapeSurMariaDB(const kwebases::TDescriptionBase& Description, const kwetest::TServeurMariaDB& Serveur)
        : FLiaison(LiaisonBaseMAJ()), FLiaisonDossier(LiaisonBaseDossierMAJ())
    {
        EnregistrerMoteurMySQL();
        ParametrageCommun().RepCommun = FDossier.path();
        FBase = std::make_unique<kwebases::TBaseConstruite>(Description, kwebases::TMoteurBase::MariaDB, FDossier.path(), Serveur);
        DefinirLiaisonsBasesMAJ(
            [this](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) {
                Liaisons << Base->Name() + QLatin1Char('|') + QFileInfo(Fichier).fileName();
                FBase->Lier(*Base, Base->Name());
            },
            {});
    }
    ~TEtapeSurMariaDB() { DefinirLiaisonsBasesMAJ(FLiaison, FLiaisonDossier); }
    TEtapeSurMariaDB(const TEtapeSurMariaDB&) = delete;
    TEtapeSurMariaDB& operator=(const TEtapeSurMariaDB&) = delete;

    // The rows of a statement on the server's base, each as its values joined by "|".
    QStringList Lire(const QString& Requete) const
    {
        auto base = FBase->Ouvrir(QStringLiteral("DB_LECTURE_ETAPE_MARIADB"));
        QStringList lignes;
        for (auto q = KWEBdd::CreerRequete(base.get(), Requete); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->Fields().Count(); ++i)
                v << (q->Fields()[i]->IsNull() ? QStringLiteral("NULL") : q->Fields()[i]->AsString());
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes;
    }
    QStringList Liaisons;

private:
    TLiaisonBaseMAJ FLiaison;
    TLiaisonBaseDossierMAJ FLiaisonDossier;
    QTemporaryDir FDossier;
    std::unique_ptr<kwebases::TBaseConstruite> FBase;
};

}   // namespace kwemaj
