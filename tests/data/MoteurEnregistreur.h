// The engine of the data-layer tests: it runs nothing, writes every statement it is given into
// its journal as text, and answers SELECTs with the rows a test gives it. A sample structure
// file and a database bound to this engine complete the fixture.
#pragma once
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/StringList.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace daltest {

// Rows answered to a SELECT: column names with their types, then the values as server texts.
struct TResultat {
    std::vector<std::pair<QString, TFieldType>> Colonnes;
    std::vector<QStringList> Lignes;
};

class TMoteurEnregistreur : public TKWEDAL {
public:
    explicit TMoteurEnregistreur(QString nom = QStringLiteral("Jet")) : FNom(std::move(nom)) {}

    QStringList Journal;
    std::function<TResultat(const QString& requete)> Repondre;
    std::function<void(const QString& requete)> AvantEnvoi;   // may raise to simulate a failure
    int TimeOutsFixes = 0;
    int64_t ProchainAutoInc = 100;

    void FixerTimeOutMs(int) override { ++TimeOutsFixes; }
    int Executer(const QString& Requete) override { Noter(Requete); return 1; }
    int Executer(const QString& Requete, TStringList&) override { Noter(Requete); return 0; }
    void AdapterRequeteAction(QString& Requete) override { AdapterRequeteActionJet(Requete); }
    void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) override
    {
        auto& ds = dynamic_cast<TKWEDataSet&>(DataSet);
        const TResultat r = Repondre ? Repondre(FRequete) : TResultat{};
        if (CreerChampsPersistants && !ds.Active()) {
            for (const auto& [nom, type] : r.Colonnes)
                ds.DataBase()->CreerChamp(ds, type, nom, nom, type == ftString ? 50 : 0, true, false);
            ds.ChampsPersistantsExiste = false;
        }
        if (!ds.Active())
            ds.Open();
        for (const QStringList& ligne : r.Lignes) {
            ds.Append();
            for (size_t i = 0; i < r.Colonnes.size(); ++i)
                if (TField* f = ds.FindField(r.Colonnes[i].first))
                    AttribuerValeurChamp(*f, ligne.value(int(i)));
            ds.Post();
        }
    }
    QString FormaterDateHeureSQL(int a, int m, int j, TDateTime) override
    {
        return QStringLiteral("#%1-%2-%3#").arg(a).arg(m).arg(j);
    }
    void DebutBlocTransactionnel() override { MarquerDebutBlocTransactionnel(); Journal << QStringLiteral("DEBUT BLOC"); }
    void FinBlocTransactionnel() override { TerminerBlocTransactionnel(); Journal << QStringLiteral("FIN BLOC"); }
    void AnnulerBlocTransactionnel() override { TKWEDAL::AnnulerBlocTransactionnel(); Journal << QStringLiteral("ANNULATION BLOC"); }
    QString NomMoteur() const override { return FNom; }
    void Rafraichir() override {}
    void OuvrirConnexion() override { Journal << QStringLiteral("CONNEXION"); }
    void FermerConnexion() override {}
    void CreerTable(bool, TKWEDataSet*, TKWEDataSet*) override {}
    void DetruireTable(TKWEDataSet&) override {}
    void OuvrirTable(TKWEDataSet& ds) override { RemplirChamps(ds, QString()); }
    void ViderTable(const QString&) override {}
    void Ajouter(TKWEDataSet& ds, Variant& v) override
    {
        if (!ds.ChampAutoInc().isEmpty() && !ds.ChampAutoIncForce)
            if (TField* f = ds.FindField(ds.ChampAutoInc()))
                f->SetAsLargeInt(ProchainAutoInc++);
        EnvoyerRequeteInsert(ds, v);
    }
    void Modifier(TKWEDataSet& ds, const QString& champs, const TStringList& cles, Variant& v) override
    {
        EnvoyerRequeteUpdate(ds, champs, cles, v);
    }
    void Supprimer(TKWEDataSet& ds) override { EnvoyerRequeteDelete(ds); }
    void EnvoyerRequete(const QString& Requete) override { Noter(Requete); }
    void EnvoyerRequeteParametree(TKWEQueryInfos& q) override { Noter(q.Chaine); }
    void ExecuterSQL(TKWEDataSet& ds, const QString& Requete, bool Creer, bool Forcer, bool, bool) override
    {
        QString r = Requete;
        const bool selection = TKWEQuery::EstRequeteSelection(r);
        if (Forcer && !RequeteDejaAdaptee) {
            if (selection)
                AdapterRequete(r);
            else
                AdapterRequeteAction(r);
        }
        Noter(r);
        if (selection) {
            FRequete = r;
            AlimenterDataSetSansEvenements(ds, Creer);
        }
    }
    int ExecuterSQLInsert(TKWEDataSet&, const QString& Requete, bool) override { Noter(Requete); return int(ProchainAutoInc++); }
    std::unique_ptr<TDataSet> ObtenirDataSetReference(TKWEDataSet&, const QString&) override { return nullptr; }
    bool BaseDeDonneesExiste(const QString&) override { return true; }
    void ObtenirListeTables(TStringList&) override {}
    void RenseignerTableDetail(TKWEDataSet&, const QString&, Variant&) override {}
    void RecupererEnregistrements(TKWEDataSet&, TDataSet*, const QString&, const TStringList&) override {}
    bool ChargerEnregistrement(TKWEDataSet&, const QString&, const std::vector<Variant>&) override { return false; }
    Variant ObtenirValeurChamp(TKWEDataSet&, TDataSet*, int, int) override { return Variant(); }
    int NbEnregFindKey(TKWEDataSet&) override { return 1; }

    // The statements only (block marks and connections left out).
    QStringList Requetes() const
    {
        QStringList r;
        for (const QString& l : Journal)
            if (l != QLatin1String("DEBUT BLOC") && l != QLatin1String("FIN BLOC") && l != QLatin1String("ANNULATION BLOC")
                && l != QLatin1String("CONNEXION"))
                r << l;
        return r;
    }

private:
    void Noter(const QString& r)
    {
        if (AvantEnvoi)
            AvantEnvoi(r);
        Journal << r;
    }
    QString FNom;
    QString FRequete;
};

// A structure file of a small dossier base: clients, their invoices and the invoice lines, a
// parameter table with a counter, and a table without key.
inline QByteArray StructureExemple()
{
    return "#STRUCTURE VERSION: 42\r\n"
           "CLIENT;CLI_CODE;VARCHAR;10;N;O;\r\n"
           "client;cli_nom;varchar;40;O;N;\"\"\r\n"
           "CLIENT;CLI_NOTE;VARCHAR;256;O;N;\r\n"
           "CLIENT;CLI_ACTIF;BOOLEAN;1;N;O;vrai\r\n"
           "CLIENT;CLI_PLAFOND;FLOAT;8;N;N;\r\n"
           "CLIENT;CLI_VILLE;VARCHAR;30;O;N;Paris\r\n"
           "FACTURE;CLI_CODE;VARCHAR;10;N;O;\r\n"
           "FACTURE;FAC_NUM;INTEGER;4;N;O;\r\n"
           "FACTURE;FAC_DATE;DATE;8;N;N;NULL\r\n"
           "LIGNE;CLI_CODE;VARCHAR;10;N;O;\r\n"
           "LIGNE;FAC_NUM;INTEGER;4;N;O;\r\n"
           "LIGNE;LIG_NUM;INTEGER;4;N;O;\r\n"
           "LIGNE;LIG_MONTANT;FLOAT;8;N;N;0\r\n"
           "PARAM;PAR_ID;AUTOINC;4;N;O;\r\n"
           "PARAM;PAR_ACTIF;INTEGER;4;N;N;\r\n"
           "JOURNAL;JNL_TEXTE;VARCHAR;50;O;N;\r\n"
           "#INDEX\r\n"
           "CLIENT;PrimaryKey;P;CLI_CODE;A;\r\n"
           "CLIENT;IDX_NOM;I;CLI_NOM;A;CLI_ACTIF;D;\r\n"
           "FACTURE;PrimaryKey;P;CLI_CODE;A;FAC_NUM;D;\r\n"
           "LIGNE;PrimaryKey;P;CLI_CODE;A;FAC_NUM;A;LIG_NUM;A;\r\n"
           "PARAM;PrimaryKey;P;PAR_ID;A;\r\n"
           "PARAM;UNQ_ACTIF;U;PAR_ACTIF;A;\r\n"
           "#TABLES\r\n"
           "CLIENT\r\nFACTURE\r\nLIGNE\r\nPARAM\r\nJOURNAL\r\n";
}

// A connected database "DB_TEST" over a recording engine, its structure file in a private folder.
class BaseTest : public ::testing::Test {
protected:
    void SetUp() override { Ouvrir(QStringLiteral("Jet")); }

    void Ouvrir(const QString& moteur)
    {
        Base.reset();
        Moteur = std::make_unique<TMoteurEnregistreur>(moteur);
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TEST.STRUCT"), StructureExemple());
        Base = std::make_unique<TKWEDataBase>();
        Base->SetName(QStringLiteral("BaseTest"));
        Base->SetDatabaseName(QStringLiteral("DB_TEST"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->SetMoteur(Moteur.get());
        Base->Open();
        Moteur->Journal.clear();
    }
    void TearDown() override { Base.reset(); }

    // A query on the test base answering rows through the engine.
    std::unique_ptr<TKWEQuery> Requete(const QString& sql)
    {
        auto q = std::make_unique<TKWEQuery>();
        q->SetDataBase(Base.get());
        q->SetSQL(sql);
        return q;
    }

    QTemporaryDir Dossier;
    std::unique_ptr<TMoteurEnregistreur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

// Posts the record being edited or appended, with the trace running or not (a trace makes the
// engines send each row as a literal statement).
inline void PosterAvecTrace(TKWEQuery& Requete, bool Trace)
{
    if (Trace)
        KWELog::Activer();
    try {
        Requete.Post();
    } catch (...) {
        KWELog::Desactiver();
        throw;
    }
    KWELog::Desactiver();
}

// Appends one row to an open live query and posts it, with the trace running or not.
inline void PosterUneLigne(TKWEQuery& Requete, bool Trace, const std::function<void(TKWEQuery&)>& Remplir)
{
    Requete.Append();
    Remplir(Requete);
    PosterAvecTrace(Requete, Trace);
}

// Changes the current row of an open live query and posts it, with the trace running or not.
inline void ModifierUneLigne(TKWEQuery& Requete, bool Trace, const std::function<void(TKWEQuery&)>& Remplir)
{
    Requete.Edit();
    Remplir(Requete);
    PosterAvecTrace(Requete, Trace);
}

using kwetest::NomDuCas;

}   // namespace daltest
