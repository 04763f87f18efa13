// A temporary commons folder for the steps of the common bases: Jet stand-in bases created in it
// from statements, the update binding declared to bind the step's base to its file (each binding
// recorded), the step classes declared, and the bases read back row by row.
#pragma once
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/CodePage.h"
#include "schema/U_MAJBase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace kwemaj {

class BancEtapesCommunes : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        EnregistrerMoteurJet();
        ParametrageCommun().RepCommun = FDossier.path();
        DefinirLiaisonsBasesMAJ(
            [this](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) {
                Liaisons << Base->Name() + QLatin1Char('|') + Fichier;
                Base->CreerMoteur(tmkJet, Fichier);
            },
            {});
        DeclarerMiseAJourBaseSchema();
    }
    QString Base(const QString& Nom) const { return FDossier.path() + QLatin1Char('/') + Nom; }
    void Creer(const QString& Nom, std::initializer_list<const char* const*> Listes, std::initializer_list<size_t> Tailles)
    {
        auto db = TDAODBEngine::CreateDatabase(Base(Nom));
        auto taille = Tailles.begin();
        for (const char* const* l : Listes) {
            for (size_t i = 0; i < *taille; ++i)
                db->Execute(QString::fromUtf8(l[i]));
            ++taille;
        }
    }
    QStringList Lire(const QString& Nom, const QString& Requete) const
    {
        const TJetResultat r = TJetBase::Ouvrir(Base(Nom))->Lire(Requete);
        QStringList lignes;
        for (const QVariantList& l : r.Lignes) {
            QStringList valeurs;
            for (const QVariant& v : l)
                valeurs << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lignes << valeurs.join(QLatin1Char('|'));
        }
        return lignes;
    }
    // Writes a text file of the commons folder as Windows-1252, with CR LF or LF line ends.
    void Ecrire(const QString& Nom, const QString& Texte, bool CRLF = true) const
    {
        QString t = Texte;
        if (CRLF)
            t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QFile f(Base(Nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(StringToAnsi(t));
    }
    static void Executer(const char* Classe)
    {
        const std::unique_ptr<TExecuter> etape = TExecuter::Creer(QLatin1String(Classe), QStringLiteral("ignoré"));
        ASSERT_TRUE(etape);
        etape->Executer();
    }

    QStringList Liaisons;

    QTemporaryDir FDossier;
};

}   // namespace kwemaj
