// The web integration driver on a dossier (Jet stand-in) and its online copy (private MariaDB):
// what it asks and returns before the review window, the "CSAI" replay kept even when the user
// declines, the client tasks, the journal operations of a confirmed integration and the
// synchronisation of the third parties with its report.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/accounting_closing/ServiceOptionsNorvik.h"
#include "tests/fixtures/TestSupport.h"

#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace pilotageweb {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;
using kwecompta::TRepondeurSuite;

inline TDescriptionBase DossierPilote()
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    kwecompta::AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_REGROUP_EC:T20"));
    d.Tables.push_back({QStringLiteral("REGROUPEMENT"), QStringLiteral("the entry groupings"), QStringLiteral("REG_CODE"),
                        QStringLiteral("REG_CODE:T20 REG_LIBELLE:T50")});
    d.Tables.push_back({QStringLiteral("TACHE"), QStringLiteral("the client tasks"), QStringLiteral("TA_CODE"),
                        QStringLiteral("TA_CODE:L TA_DATE_CREATION:D TA_SUJET:T64 TA_NOTE:M TA_TERMINE:B TA_AVANCEMENT:L TA_CATEGORIE:T20 "
                                       "ECR_CODE:L KWE_CODE:L")});
    d.Tables.push_back({QStringLiteral("TIERS"), QStringLiteral("the third parties"), QStringLiteral("TIER_CODE"),
                        QStringLiteral("TIER_CODE:A CPT_CODE:T13 TIER_RS:T50 TIER_TEL:T20")});
    d.Tables.push_back({QStringLiteral("LETTRE"), QStringLiteral("the reminder letters"), QStringLiteral("LET_CODE"),
                        QStringLiteral("LET_CODE:L LET_TXT_HAUT:M LET_TXT_BAS:M LET_LIB:T50")});
    d.Lignes.push_back(Ligne(QStringLiteral("LETTRE"), {{QStringLiteral("LET_CODE"), 1}, {QStringLiteral("LET_TXT_HAUT"), QStringLiteral("Madame,")},
                                                        {QStringLiteral("LET_TXT_BAS"), QStringLiteral("Cordialement")},
                                                        {QStringLiteral("LET_LIB"), QStringLiteral("Relance 1")}}));
    // Task 1: the category with a trailing blank; task 2: another category.
    for (const auto& [code, categorie] : std::vector<std::pair<int, const char*>>{{1, "Client "}, {2, "Cabinet"}})
        d.Lignes.push_back(Ligne(QStringLiteral("TACHE"), {{QStringLiteral("TA_CODE"), code}, {QStringLiteral("TA_DATE_CREATION"), J(1, 3, 2024)},
                                                           {QStringLiteral("TA_SUJET"), QStringLiteral("Sujet %1").arg(code)},
                                                           {QStringLiteral("TA_NOTE"), QStringLiteral("Note")}, {QStringLiteral("TA_TERMINE"), false},
                                                           {QStringLiteral("TA_AVANCEMENT"), 0}, {QStringLiteral("TA_CATEGORIE"), QString::fromLatin1(categorie)},
                                                           {QStringLiteral("ECR_CODE"), 0}, {QStringLiteral("KWE_CODE"), 0}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 1}, {QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                       {QStringLiteral("TIER_RS"), QStringLiteral("Ancien")}, {QStringLiteral("TIER_TEL"), QString()}}));
    return d;
}

struct TOperationPilote {
    int Code;
    const char* Fonction;
    const char* Base;
    const char* Commentaire;
    const char* Requete;
};

// The online copy: the journal, the web entries (none waiting unless asked), the letters as the
// dossier has them, the tasks and the third parties.
inline TDescriptionBase CopiePilote(const std::vector<TOperationPilote>& Operations, bool EcritureEnAttente)
{
    TDescriptionBase d;
    d.Tables = {
        {QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("the web operations"), QStringLiteral("SE_CODE"),
         QStringLiteral("SE_CODE:L SE_FONC_CODE:T4 SE_BASE:T30 SE_COMMENTAIRE:T255 SE_REQUETE:M")},
        {QStringLiteral("ECRITURE"), QStringLiteral("the web entries"), QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE:L ECR_CODE_MDB:L")},
        {QStringLiteral("LETTRE"), QStringLiteral("the web letters"), QStringLiteral("LET_CODE"),
         QStringLiteral("LET_CODE:L LET_TXT_HAUT:M LET_TXT_BAS:M LET_LIB:T50")},
        {QStringLiteral("TACHE"), QStringLiteral("the web tasks"), QStringLiteral("TA_CODE"),
         QStringLiteral("TA_CODE:L TA_DATE_CREATION:D TA_SUJET:T64 TA_NOTE:M TA_TERMINE:L TA_AVANCEMENT:L TA_CATEGORIE:T20 ECR_CODE:L "
                        "KWE_CODE:L")},
        {QStringLiteral("TIERS"), QStringLiteral("the web third parties"), QStringLiteral("TIER_CODE"),
         QStringLiteral("TIER_CODE:L CPT_CODE:T13 TIER_RS:T50 TIER_TEL:T20")},
    };
    for (const TOperationPilote& o : Operations)
        d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"),
                                 {{QStringLiteral("SE_CODE"), o.Code}, {QStringLiteral("SE_FONC_CODE"), QString::fromLatin1(o.Fonction)},
                                  {QStringLiteral("SE_BASE"), QString::fromLatin1(o.Base)},
                                  {QStringLiteral("SE_COMMENTAIRE"), QString::fromUtf8(o.Commentaire)},
                                  {QStringLiteral("SE_REQUETE"), QString::fromLatin1(o.Requete)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_CODE_MDB"), EcritureEnAttente ? 0 : 40}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LETTRE"), {{QStringLiteral("LET_CODE"), 1}, {QStringLiteral("LET_TXT_HAUT"), QStringLiteral("Madame,")},
                                                        {QStringLiteral("LET_TXT_BAS"), QStringLiteral(" Cordialement ")},
                                                        {QStringLiteral("LET_LIB"), QStringLiteral("Relance 1")}}));
    return d;
}

class TBancPilote {
public:
    TBancPilote(const kwetest::TServeurMariaDB& Serveur, const std::vector<TOperationPilote>& Operations, bool EcritureEnAttente = false)
        : FBanc(kwecompta::DescriptionComptaCabinetCycles(), DossierPilote())
    {
        FBanc.OuvrirDossierCompta();
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, CopiePilote(Operations, EcritureEnAttente));
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    void Deconnecter() { FCopie.reset(); }

private:
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

// Closes the error lists shown modally while it lives, keeping their captions and lines.
class TFermeListesPilote {
public:
    TFermeListesPilote()
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* liste = qobject_cast<TFormErreurs*>(w);
                if (!liste || !liste->isVisible())
                    continue;
                QStringList lignes;
                for (int i = 0; i < liste->ListBoxErreurs()->count(); ++i)
                    lignes << liste->ListBoxErreurs()->item(i)->text();
                Listes << (QStringList{liste->windowTitle()} + lignes);
                liste->close();
            }
        });
        FMinuterie.start();
    }
    QList<QStringList> Listes;

private:
    QTimer FMinuterie;
};

QString ValeursPilote(const QString& Sql)
{
    return kwecompta::LignesDossier(Sql).join(QLatin1Char(';'));
}

TEST(IntegrationDonneesWeb, UnDossierNonPublieEstRefuseSansRienLire)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancPilote banc(serveur, {{1, "CSAI", "DB_D_COMPTA", "", "UPDATE COMPTE SET CPT_LIB = \"web\" WHERE CPT_CODE = \"401000\""}});
    banc.Deconnecter();
    TRepondeurSuite repondeur;
    TIntegrationDonneesWeb integration;
    integration.FForcerIntegration = true;
    EXPECT_FALSE(integration.Executer());
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Le dossier doit être publié sur le web !")});
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"401000\"")), QStringLiteral("Fournisseurs"));
}

struct CasRienPilote {
    const char* Nom;
    bool Forcer;
    const char* Options;   // the dossier's portal options, separated by blanks
    bool EcritureEnAttente;
    const char* Message;   // empty: nothing shown
};
KWE_CAS_NOMME(CasRienPilote, Nom)

const CasRienPilote kCasRienPilote[] = {
    {"ForceAnnonceQuIlNYARien", true, "", false, "Aucune donnée à intégrer !"},
    {"NonForceNeMontreRien", false, "", false, ""},
    // Bank lines only: an entry waiting on the web is not this mode's business.
    {"TessanSeulSansReleveNeDemandeRien", false, "_OPTION_TESSAN", true, ""},
};

class RienAIntegrer : public ::testing::TestWithParam<CasRienPilote> {};

TEST_P(RienAIntegrer, VraiSansQuestion)
{
    KWE_EXIGER_MARIADB(serveur);
    const CasRienPilote& c = GetParam();
    TBancPilote banc(serveur, {}, c.EcritureEnAttente);
    DataModuleBDDCompta()->FComptaEntreprise = true;
    const QStringList options = QString::fromLatin1(c.Options).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::optional<kwecompta::TServiceOptionsNorvik> service;
    if (!options.isEmpty())
        service.emplace(options);
    TRepondeurSuite repondeur;
    TIntegrationDonneesWeb integration;
    integration.FForcerIntegration = c.Forcer;
    EXPECT_TRUE(integration.Executer());
    EXPECT_EQ(repondeur.Messages.join(QLatin1Char('|')), QString::fromUtf8(c.Message));
}
INSTANTIATE_TEST_SUITE_P(Driver, RienAIntegrer, ::testing::ValuesIn(kCasRienPilote), kwetest::NomDuCas());

// Only the letters differ: the question comes; "Non" gives false, yet the "CSAI" rows were
// replayed and deleted, the refused one kept and listed, and the tasks synchronised.
TEST(IntegrationDonneesWeb, LesTextesDeRelanceSeulsAmenentLaQuestionEtLeRejeuResteFait)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancPilote banc(serveur, {{1, "CSAI", "DB_D_COMPTA", "", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\""},
                                    {2, "CSAI", "DB_C_COMMUN", "", "UPDATE DOSSIER SET DOS_RS = \"pris\""}});
    banc.Copie().Brut(QStringLiteral("UPDATE LETTRE SET LET_TXT_BAS = 'Bien à vous'"));
    // Web task 1 changed its subject, 2 only its state, 3 is new; the unbalanced entries' tasks
    // stay on the web.
    for (const auto& [code, sujet, note] : std::vector<std::tuple<int, const char*, const char*>>{
             {1, "Sujet modifié", "Note"}, {2, "Sujet 2", "Note"}, {3, "Nouvelle", "Pièce manquante"},
             {4, "Ecriture déséquilibrée", "Cette écriture est déséquilibrée et doit être contrôlée."}})
        banc.Copie().Brut(QStringLiteral("INSERT INTO TACHE (TA_CODE, TA_DATE_CREATION, TA_SUJET, TA_NOTE, TA_TERMINE, TA_AVANCEMENT, "
                                         "TA_CATEGORIE, ECR_CODE, KWE_CODE) VALUES (%1, '2024-03-01', '%2', '%3', 1, 50, 'X', 0, 0)")
                              .arg(code)
                              .arg(QString::fromUtf8(sujet), QString::fromUtf8(note)));
    TRepondeurSuite repondeur({QStringLiteral("Non")});
    TFermeListesPilote listes;
    TIntegrationDonneesWeb integration;
    EXPECT_FALSE(integration.Executer());
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages.at(0).endsWith(QStringLiteral(" : \r\nVoulez-vous intégrer les données Norvik maintenant ?")))
        << repondeur.Messages.at(0).toStdString();
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("Banque web"));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG")), QStringList{QStringLiteral("2")});
    ASSERT_EQ(listes.Listes.size(), 1);
    EXPECT_TRUE(listes.Listes.at(0).at(1).startsWith(QStringLiteral("Opération 2 (CSAI) non exécutée : base \"DB_C_COMMUN\"")));
    // "Client " kept, the others become "Client"; task 3 created, task 4 not taken.
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT TA_CODE, TA_SUJET, TA_TERMINE, TA_AVANCEMENT, TA_CATEGORIE FROM TACHE ORDER BY TA_CODE")),
              QStringLiteral("1|Sujet modifié|Vrai|50|Client ;2|Sujet 2|Vrai|50|Client;3|Nouvelle|Vrai|50|Client"));
}

// A confirmed integration's journal step: account changes run only when taken, a deletion in no
// list passes, one that fails stays, a refused statement stays.
TEST(IntegrationDonneesWeb, LesOperationsDuJournalTraiteesSontSeulesSupprimees)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancPilote banc(serveur, {
                                       {1, "CPLC", "DB_D_COMPTA", "C§401000", "UPDATE COMPTE SET CPT_LIB = \"pris\", CPT_REGROUP_EC = \"R9\" WHERE CPT_CODE = \"401000\""},
                                       {2, "CPLC", "DB_D_COMPTA", "C§512000", "UPDATE COMPTE SET CPT_LIB = \"laissé\" WHERE CPT_CODE = \"512000\""},
                                       {3, "CCOR", "DB_D_COMPTA", "77", ""},
                                       {4, "CCOR", "DB_D_COMPTA", "abc", ""},
                                       {5, "CCOR", "DB_D_COMPTA", "12", ""},
                                       {6, "CLET", "DB_D_COMPTA", "", "  "},
                                       {7, "XXXX", "DB_C_COMMUN", "", "DELETE FROM DOSSIER"},
                                       {8, "CIRB", "DB_D_COMPTA", "", "7"},
                                   });
    TIntegrationDonneesWeb integration;
    integration.AppliquerOperationsJournal({QStringLiteral("c§401000")}, {12}, {});
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE IN (\"401000\", \"512000\") ORDER BY CPT_CODE")),
              QStringLiteral("pris;Banque"));
    // The grouping the taken change names exists.
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT")), QStringLiteral("R9|Regroupement R9"));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")),
              (QStringList{QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("8")}));
    ASSERT_EQ(integration.OperationsRefusees().size(), 2);
    // This dossier has no line table: the deletion of entry 12 fails, is reported with its reason
    // and its row stays for a later integration.
    EXPECT_TRUE(integration.OperationsRefusees().at(0).startsWith(QStringLiteral("Opération 5 (CCOR) non exécutée : ")))
        << integration.OperationsRefusees().at(0).toStdString();
    EXPECT_TRUE(integration.OperationsRefusees().at(0).contains(QStringLiteral("LIGNE_ECRITURE")))
        << integration.OperationsRefusees().at(0).toStdString();
    EXPECT_TRUE(integration.OperationsRefusees().at(1).startsWith(QStringLiteral("Opération 7 (XXXX) non exécutée : base \"DB_C_COMMUN\"")));
}

// Two web third parties on 401000 against one local: the first updates it, the second is added;
// the report counts both; the journal-free run returns true.
TEST(IntegrationDonneesWeb, LesTiersSontSynchronisesEtLeRapportLesCompte)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancPilote banc(serveur, {});
    banc.Copie().Brut(QStringLiteral("INSERT INTO TIERS (TIER_CODE, CPT_CODE, TIER_RS, TIER_TEL) VALUES (10, '401000', 'Ancien', '0102'), "
                                     "(11, '401000', 'Second', '')"));
    kwecompta::TServiceOptionsNorvik options({QStringLiteral("_OPTION_BRIVOLA")});
    TFermeListesPilote listes;
    TIntegrationDonneesWeb integration;
    EXPECT_TRUE(integration.Executer());
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT TIER_CODE, CPT_CODE, TIER_RS, TIER_TEL FROM TIERS ORDER BY TIER_CODE")),
              QStringLiteral("1|401000|Ancien|0102;2|401000|Second|"));
    ASSERT_EQ(listes.Listes.size(), 1);
    EXPECT_EQ(listes.Listes.at(0),
              (QStringList{QStringLiteral("Contrôle de la synchronisation des tiers"), QStringLiteral("Compte rendu de la synchronisation des tiers:"),
                           QString(), QStringLiteral("1 tiers ajouté(s)"), QStringLiteral("1 tiers modifié(s)"), QString(),
                           QStringLiteral("Modification du tiers \"Ancien\" pour le compte \"401000\""),
                           QStringLiteral("Ajout du tiers \"Second\" pour le compte \"401000\"")}));
}

// The accounting data module's call starts the driver the closing library registers: on a copy
// holding only a "CSAI" row, the row is replayed and the forced call says there is nothing else.
TEST(IntegrationDonneesWeb, LeModuleDeDonneesLanceLePiloteEnregistre)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancPilote banc(serveur, {{1, "CSAI", "DB_D_COMPTA", "", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\""}});
    TRepondeurSuite repondeur;
    ASSERT_EQ(IntegrationDonneesWeb(), nullptr);
    EXPECT_FALSE(DataModuleBDDCompta()->IntegrerDonneesBrivola(true));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG")), QStringList{QStringLiteral("1")});
    InitialiserClotureCompta();
    const bool resultat = DataModuleBDDCompta()->IntegrerDonneesBrivola(true);
    TerminerClotureCompta();
    EXPECT_TRUE(resultat);
    EXPECT_EQ(IntegrationDonneesWeb(), nullptr);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Aucune donnée à intégrer !")});
    EXPECT_EQ(ValeursPilote(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("Banque web"));
    EXPECT_TRUE(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG")).isEmpty());
}

}   // namespace pilotageweb
