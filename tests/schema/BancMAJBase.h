// A bench for the schema update's tests: a temporary program folder whose "Base" folder is the
// base directory, holding the Jet stand-in bases, their scripts and "donnees.ver" (written as
// Windows-1252 with CR LF), and the log of the run, read back line by line.
#pragma once
#include "common/U_UtilsGestion.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/CodePage.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kwemaj {

class TBancMAJBase {
public:
    TBancMAJBase()
    {
        EXPECT_TRUE(FDossier.isValid());
        EnregistrerMoteurJet();
        QDir(FDossier.path()).mkpath(QStringLiteral("Base"));
        ParametrageCommun().RepProgramme = FDossier.path();
        ParametrageCommun().RepCommun = FDossier.path();
        ParametrageCommun().AdrSrvDonnees.clear();
        ParametrageCommun().AdrSrvDossiers.clear();
        KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_schema.rpt"));
    }

    QString Rep() const { return FDossier.path() + QStringLiteral("/Base"); }
    QString Chemin(const QString& Nom) const { return Rep() + QLatin1Char('/') + Nom; }

    // Writes a text file as Windows-1252 with CR LF (or LF) line ends.
    void Ecrire(const QString& Nom, const QString& Texte, bool CRLF = true) const
    {
        QString t = Texte;
        if (CRLF)
            t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QFile f(Chemin(Nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(StringToAnsi(t));
    }

    // A base file with its VERSION table at Version and the statements of Tables run on it.
    void CreerBase(const QString& Nom, int Version, const QStringList& Tables = {}) const
    {
        auto db = TDAODBEngine::CreateDatabase(Chemin(Nom));
        db->Execute(QStringLiteral("CREATE TABLE VERSION (VER_NUM INTEGER)"));
        db->Execute(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (%1)").arg(Version));
        for (const QString& t : Tables)
            db->Execute(t);
    }

    // The rows of a Jet SELECT, each as its values joined by "|".
    QStringList Lire(const QString& Nom, const QString& Requete) const
    {
        const TJetResultat r = TJetBase::Ouvrir(Chemin(Nom))->Lire(Requete);
        QStringList lignes;
        for (const QVariantList& l : r.Lignes) {
            QStringList valeurs;
            for (const QVariant& v : l)
                valeurs << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lignes << valeurs.join(QLatin1Char('|'));
        }
        return lignes;
    }

    // The log's lines written so far.
    QStringList Journal() const
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return AnsiToString(f.readAll()).split(QLatin1Char('\n'));
    }
    bool JournalContient(const QString& Texte) const
    {
        for (const QString& l : Journal())
            if (l.contains(Texte))
                return true;
        return false;
    }

    // Runs the update of a base at CurrVer, answering the boxes it shows; their texts in Boites.
    void Executer(TMiseAJourBase& Moteur, const QString& Base, int CurrVer)
    {
        Moteur.SetBase(Base);
        Moteur.SetDonnees(Chemin(QStringLiteral("donnees.ver")));
        Moteur.SetCurrVer(CurrVer);
        Moteur.SetRepBase(Rep());
        kwetest::RepondeurBoites repondeur;
        try {
            Moteur.Executer();
            Arret.clear();
        } catch (const EAbort&) {
            Arret = QStringLiteral("EAbort");
        }
        Boites = repondeur.Messages;
    }

    QStringList Boites;
    QString Arret;

private:
    QTemporaryDir FDossier;
};

}   // namespace kwemaj
