// The firm's commons on the private MariaDB server with the personal payroll tables beside the
// common ones, so that the payroll module opens C_PAIE there, on the commons' own connection. The
// schema's name is fixed ("prod_commun"): the test binaries running side by side on the server
// take a lock for it (TVerrouCommunsServeur).
#pragma once
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QLockFile>

namespace kwepaie {

// The commons' schema: the common base, the personal payroll tables it does not already hold, their
// version in the suffixed table VERSION_PAIE and the funds version 42.
inline kwebases::TDescriptionBase SchemaCommunsAvecPaie()
{
    kwebases::TDescriptionBase d = DescriptionCommunModulePaie();
    d.Nom = QStringLiteral("C_COMMUN");
    d.Schema = QStringLiteral("prod_commun");
    for (const kwebases::TTableBase& t : DescriptionPaieCommun().Tables)
        if (!d.Table(t.Nom) && t.Nom != QStringLiteral("VERSION"))
            d.Tables.push_back(t);
    d.Tables.push_back({QStringLiteral("VERSION_PAIE"), QStringLiteral("the personal payroll base on the server"),
                        QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")});
    d.Lignes.push_back({QStringLiteral("VERSION_PAIE"), {{QStringLiteral("VER_NUM"), 1}}});
    d.Lignes.push_back({QStringLiteral("VERSION_CAISSE"), {{QStringLiteral("VER_CAI_NUM"), 42}}});
    return d;
}

// The lock of the fixed schema between the test binaries sharing the server.
class TVerrouCommunsServeur {
public:
    explicit TVerrouCommunsServeur(const kwetest::TServeurMariaDB& Serveur)
        : FVerrou(QStringLiteral("/tmp/kwe-prod_commun-%1.lock").arg(Serveur.Port))
    {
    }
    bool Prendre() { return FVerrou.tryLock(120000); }

private:
    QLockFile FVerrou;
};

// Points the program's settings at the server (its address, the system account), lets a program on
// its own go on without the client service, and binds the common data module's C_COMMUN to the
// commons' schema Schema on the server, whose structure file is in Dossier (built by this process
// or another one). The payroll module's OuvrirCommun then opens C_PAIE there.
inline void LierCommunsServeur(const kwetest::TServeurMariaDB& Serveur, const kwebases::TDescriptionBase& Description,
                               const QString& Dossier)
{
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("%1:%2").arg(Serveur.Hote).arg(Serveur.Port);
    DataModuleBDDCommun()->CompteSysteme = TKWEConnexionSysteme{Serveur.Utilisateur, Serveur.MotDePasse};
    KWEParametre::Ajouter(QStringLiteral("/MAJ_AUTONOME"));
    TKWEDataBase* communGeneral = DataModuleBDDCommun()->DatabaseC_COMMUN();
    communGeneral->Close();
    kwebases::TBaseConstruite::LierBase(*communGeneral, Description.NomLogique(), Dossier, Description.FichierStructure(),
                                        kwebases::TMoteurBase::MariaDB, QString(), Description.Schema, Serveur);
    DefinirApplisEnCours(TAppli{aPaie, aCompta});
}

}   // namespace kwepaie
