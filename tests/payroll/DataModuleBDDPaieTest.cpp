// The payroll data module on a firm's folders built from the fixtures (Jet stand-in): what it
// holds once made, the bases of a pay year and of its neighbours, the single parameter row, the
// version check against the update script, the period in progress of the dossier, the firm's
// identity copied into the establishments, the reference-or-personal lookups, the payroll parts
// called in their order, the closing of the dossier and of the commons.
#include "payroll/donnees/D_BDDPaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "payroll/routines/U_Paie.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;
using kwepaie::LigneEtablissementPaie;
using kwepaie::LignePaie;

// The message of the exception Action raises ("<aucune>" when none).
QString MessageModulePaie(const std::function<void()>& Action)
{
    // Tests compare the class name and the text in one string, so an exception of the right class
    // with another wording fails too. The handler takes Exception and what derives from it;
    // anything else goes through and fails the test by itself.
    try {
        Action();
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    // This marker cannot be mistaken for a caught exception, whose string has the form "Class:
    // message". A test can therefore expect it to say that Action returned normally.
    return QStringLiteral("<aucune>");
}

// Makes one row of PARAMETRE_PAIE from its code and SIREN. Several rows with different codes let a
// test see, from the SIREN that remains, which row the opening kept.
TLigneBase ParametreModulePaie(int Code, const QString& Siren)
{
    return LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), Code}, {QStringLiteral("PAR_SIREN"), Siren}});
}

// ---- What the module holds once made ----

class TModulePaieEssai : public TDataModuleBDDPaie {
public:
    using TDataModuleBDDPaie::CreerChampsTable;
};

TEST(DataModuleBDDPaieCreation, BasesTablesRequeteEtAttente)
{
    // The data layer is started before the module is made. The inner block ends with the module
    // freed, so no database or table of the module is left when Arreter runs.
    TKWEEtatDAL::Instance().Demarrer();
    {
        TDataModuleBDDPaie* m = DataModuleBDDPaie();
        // A year of 0 means that no pay year is set. FermerDossier puts the module back to this
        // state, which is why the tests set the year again before they reopen a dossier.
        EXPECT_EQ(m->Millesime(), 0);
        EXPECT_TRUE(m->ExecuterMaj());
        EXPECT_NE(m->DatabaseC_PAIEZX()->Moteur(), nullptr) << "a Jet engine as soon as the module exists";
        // The personal base has no engine yet, because its place depends on the commons:
        // OuvrirCommun gives it a Jet or a MariaDB engine. The reference base is on Jet in both
        // cases and can have its engine at once.
        EXPECT_EQ(m->DatabaseC_PAIE()->Moteur(), nullptr);
        const QStringList noms = {m->DatabaseC_PAIEZX()->DatabaseName(), m->DatabaseC_PAIE()->DatabaseName(),
                                  m->DatabaseD_PAIE_NM4()->DatabaseName(), m->DatabaseD_PAIE_NM3()->DatabaseName(),
                                  m->DatabaseD_PAIE_NM2()->DatabaseName(), m->DatabaseD_PAIE_NM1()->DatabaseName(),
                                  m->DatabaseD_PAIE()->DatabaseName(), m->DatabaseD_PAIE_NP1()->DatabaseName()};
        EXPECT_EQ(noms, (QStringList{"DB_C_PAIEZX", "DB_C_PAIE", "DB_D_PAIE_NM4", "DB_D_PAIE_NM3", "DB_D_PAIE_NM2",
                                     "DB_D_PAIE_NM1", "DB_D_PAIE", "DB_D_PAIE_NP1"}));
        EXPECT_EQ(m->DatabaseC_PAIEZX()->TablesChargeesEnComplet().ToQStringList(), QStringList{"VERSION_CAISSE"});
        EXPECT_EQ(m->DatabaseC_PAIE()->TablesChargeesEnComplet().ToQStringList(), (QStringList{"VERSION_CAISSE", "VERSION_SOCIALE"}));
        // Tables: component name, base, table (the index is taken at the opening, see below).
        struct TTableAttendue {
            TKWETable* Table;
            const char *Nom, *Base, *NomTable, *Index;
        };
        // The same table name occurs on several bases, for instance VARIABLE on DB_D_PAIE and on
        // DB_C_PAIE. Checking the component name, the base and the table name together catches two
        // components whose bases have been swapped, which the table name alone would not show.
        for (const TTableAttendue& t : {
                 TTableAttendue{m->TablePARAMETRE(), "TablePARAMETRE", "DB_D_PAIE", "PARAMETRE", "PrimaryKey"},
                 TTableAttendue{m->TableVARIABLEDossier(), "TableVARIABLEDossier", "DB_D_PAIE", "VARIABLE", "PrimaryKey"},
                 TTableAttendue{m->TableLIGNE_CAISSEDossier(), "TableLIGNE_CAISSEDossier", "DB_D_PAIE", "LIGNE_CAISSE", "PrimaryKey"},
                 TTableAttendue{m->TableCONV_COLZX(), "TableCONV_COLZX", "DB_C_PAIEZX", "CONV_COL", "PrimaryKey"},
                 TTableAttendue{m->TableCONV_COLPers(), "TableCONV_COLPers", "DB_C_PAIE", "CONV_COL", "PrimaryKey"},
                 TTableAttendue{m->TableLIBELLEDossier(), "TableLIBELLEDossier", "DB_D_PAIE", "LIBELLE", "PrimaryKey"},
                 TTableAttendue{m->TableVARIABLECommun(), "TableVARIABLECommun", "DB_C_PAIE", "VARIABLE", "PrimaryKey"},
                 TTableAttendue{m->TableLIBELLECommun(), "TableLIBELLECommun", "DB_C_PAIE", "LIBELLE", "PrimaryKey"},
                 TTableAttendue{m->TableRUBRIQUEZX(), "TableRUBRIQUEZX", "DB_C_PAIEZX", "RUBRIQUE", "PrimaryKey"},
                 TTableAttendue{m->TableRUBRIQUEPers(), "TableRUBRIQUEPers", "DB_C_PAIE", "RUBRIQUE", "PrimaryKey"},
                 TTableAttendue{m->TablePLAN_PAIEZX(), "TablePLAN_PAIEZX", "DB_C_PAIEZX", "PLAN_PAIE", "PrimaryKey"},
                 TTableAttendue{m->TablePLAN_PAIEPers(), "TablePLAN_PAIEPers", "DB_C_PAIE", "PLAN_PAIE", "PrimaryKey"},
                 TTableAttendue{m->TableGRILLEPerso(), "TableGRILLEPerso", "DB_C_PAIE", "GRILLE", "PrimaryKey"},
                 TTableAttendue{m->TableGRILLEZX(), "TableGRILLEZX", "DB_C_PAIEZX", "GRILLE", "PrimaryKey"},
                 TTableAttendue{m->TableLIGNE_GRILLEPerso(), "TableLIGNE_GRILLEPerso", "DB_C_PAIE", "LIGNE_GRILLE", ""},
                 TTableAttendue{m->TableLIGNE_GRILLEZX(), "TableLIGNE_GRILLEZX", "DB_C_PAIEZX", "LIGNE_GRILLE", "LIGNES_DATE"},
                 TTableAttendue{m->TableLIBELLE_DUCS(), "TableLIBELLE_DUCS", "DB_C_PAIE", "LIBELLE_DUCS", "PrimaryKey"},
                 TTableAttendue{m->TableLIGNE_CAISSECommun(), "TableLIGNE_CAISSECommun", "DB_C_PAIE", "LIGNE_CAISSE", "PrimaryKey"},
                 TTableAttendue{m->TableTYPE_BORDEREAU(), "TableTYPE_BORDEREAU", "DB_C_PAIE", "TYPE_BORDEREAU", "PrimaryKey"},
                 TTableAttendue{m->TableVAR_CAISSE(), "TableVAR_CAISSE", "DB_C_PAIE", "VAR_CAISSE", "PrimaryKey"}}) {
            EXPECT_EQ(t.Table->Name(), QString::fromLatin1(t.Nom));
            EXPECT_EQ(t.Table->DataBase()->DatabaseName(), QString::fromLatin1(t.Base)) << t.Nom;
            EXPECT_EQ(t.Table->TableName(), QString::fromLatin1(t.NomTable)) << t.Nom;
        }
        EXPECT_EQ(m->TableVARIABLECommun()->ModeChargement(), mcComplet);
        // The parameter table's fields: the definitions, in their order.
        TKWETable* p = m->TablePARAMETRE();
        // The loop below indexes both the fields and the definitions up to 100, so a wrong count
        // has to stop the test here. With EXPECT a shorter field list would be read past its end.
        ASSERT_EQ(p->FieldCount(), 100);
        for (int i = 0; i < 100; ++i) {
            // Field i is compared with definition i, so the order of
            // KDefinitionsChampsParametrePaie is checked along with its content. Inserting a
            // definition in the middle moves the fields after it and changes the count of 100
            // above.
            const TDefinitionChamp& d = KDefinitionsChampsParametrePaie[size_t(i)];
            const TField* f = p->Fields()[i];
            EXPECT_EQ(f->FieldName(), QString::fromLatin1(d.Nom));
            EXPECT_EQ(f->DataType(), d.Champ == ftDateTime ? ftDateTime : d.Champ) << d.Nom;
            // A size of 0 in a definition stands for a type that takes no length, such as a memo
            // or a date, so there is no expected size to compare.
            if (d.Taille != 0)
                EXPECT_EQ(f->Size(), d.Taille) << d.Nom;
            EXPECT_EQ(f->EditMask(), QString::fromLatin1(d.Masque)) << d.Nom;
        }
        const TField* dif = p->FieldByName(QStringLiteral("PAR_DIF_DATE"));
        EXPECT_EQ(dif->EditMask(), QStringLiteral("!99/99/0000;1; "));
        EXPECT_EQ(p->FieldByName(QStringLiteral("PAR_EXCL_RUB"))->DataType(), ftMemo);
        EXPECT_EQ(p->FieldByName(QStringLiteral("PAR_CODE"))->DataType(), ftAutoInc);
        EXPECT_EQ(p->FieldByName(QStringLiteral("PAR_NUM_FRACT"))->DataType(), ftSmallint);
        EXPECT_EQ(p->FieldByName(QStringLiteral("PAR_EXPORT_MDP"))->Size(), 13);
        // The payslip-line query: its text and fields, the ten amounts in the pivot currency computed.
        TKWEQuery* q = m->QueryLIGNE_BULLETIN();
        EXPECT_EQ(q->DataBase(), m->DatabaseD_PAIE());
        // The start and the end of the SQL text are checked, not its middle. The ORDER BY matters
        // to readers of the query: the lines come grouped by payslip, then by rubrique within the
        // payslip.
        EXPECT_TRUE(TDataModuleBDDPaie::KRequeteLIGNE_BULLETIN.startsWith(
            QStringLiteral("SELECT BUL_MONNAIE, BULLETIN.BUL_CODE, BUL_PERIODE, ACTIVITE.ACT_CODE")));
        EXPECT_TRUE(TDataModuleBDDPaie::KRequeteLIGNE_BULLETIN.endsWith(QStringLiteral("ORDER BY BULLETIN.BUL_CODE, RUB_CODE")));
        ASSERT_EQ(q->FieldCount(), 32);
        EXPECT_EQ(q->FieldByName(QStringLiteral("SAL_CODE"))->Size(), 6);
        EXPECT_EQ(q->FieldByName(QStringLiteral("PP_CODE"))->Size(), 2);
        EXPECT_EQ(q->FieldByName(QStringLiteral("LB_LIB"))->Size(), 32);
        EXPECT_EQ(q->FieldByName(QStringLiteral("LB_CODE"))->DataType(), ftAutoInc);
        // A calculated field has no column behind it in the result: the module fills it while the
        // query is read. ModulePaieBulletins below follows the values it takes.
        EXPECT_TRUE(q->FieldByName(QStringLiteral("LB_MT_PIV_10"))->Calculated());
        // The waiting component.
        TAttente* a = m->AttenteOuvrirCommun();
        EXPECT_EQ(a->objectName(), QStringLiteral("AttenteOuvrirCommun"));
        EXPECT_EQ(a->Titre(), QStringLiteral("Patientez..."));
        EXPECT_EQ(a->Texte(), QStringLiteral("Ouverture des communs (Marvesse)..."));
        EXPECT_EQ(a->ValeurMax(), 0);
        EXPECT_EQ(a->Position(), 0);
        // The establishment code cache may only be emptied.
        EXPECT_EQ(MessageModulePaie([m] { m->SetEtaCodeDossierEnCours(QStringLiteral("E1")); }),
                  QStringLiteral("Exception: La propriété \"EtaCodeDossierEnCours\" ne peut être que réinitialisée !"));
        EXPECT_NO_THROW(m->SetEtaCodeDossierEnCours(QString()));
        // The module is released while the data layer still runs. Moving this call after Arreter
        // would destroy the databases and tables of the module in a layer already stopped.
        LibererDataModuleBDDPaie();
    }
    TKWEEtatDAL::Instance().Arreter();
}

TEST(DataModuleBDDPaieCreation, LesChampsNeSeCreentQueSurUneTable)
{
    TKWEEtatDAL::Instance().Demarrer();
    {
        // TModulePaieEssai republishes CreerChampsTable through its using-declaration, so the
        // method can be called here on a bare table. The module and the table are locals of the
        // inner block, hence destroyed before Arreter.
        TModulePaieEssai m;
        // A null table is refused before a definition is read, and the message names the method.
        // The valid definitions passed with it make the null table the one reason for the
        // exception.
        EXPECT_EQ(MessageModulePaie([&m] { m.CreerChampsTable(nullptr, KDefinitionsChampsParametrePaie.data(), 1); }),
                  QStringLiteral("EKWEException: TDataModuleBDDPaie.CreerChampsTable() : La table donnée doit être instanciée"));
        TKWETable t;
        // A definition gives the type, the name, the size and the edit mask, in that order. These
        // three cover a sized string, a memo without size and a date with its mask, and the checks
        // below find them at the same positions in the table.
        const TDefinitionChamp d[] = {{ftString, "A", 3, ""}, {ftMemo, "B", 0, ""}, {ftDateTime, "C", 0, "!99/99/0000;1; "}};
        m.CreerChampsTable(&t, d, 3);
        ASSERT_EQ(t.FieldCount(), 3);
        EXPECT_EQ(t.Fields()[0]->Size(), 3);
        EXPECT_EQ(t.Fields()[1]->DataType(), ftMemo);
        EXPECT_EQ(t.Fields()[2]->EditMask(), QStringLiteral("!99/99/0000;1; "));
    }
    TKWEEtatDAL::Instance().Arreter();
}

// ---- On the firm's folders ----

class ModulePaie : public ::testing::Test {
protected:
    // The descriptions are asked for here and not in a constructor because they are virtual:
    // during the construction of the base class the overrides of the derived fixtures would not be
    // reached. The bench exists before the module is declared on it.
    void SetUp() override
    {
        FBanc = std::make_unique<kwepaie::TBancModulePaie>(DescriptionCommun(), DescriptionPaieCommun(), DescriptionPaieReference());
        kwepaie::TBancModulePaie::DeclarerModulePaie();
    }
    // The bench is destroyed at the end of the test body and not with the members of the fixture.
    // FAttente, which OuvrirCommun received by address, is still alive at that moment.
    void TearDown() override { FBanc.reset(); }
    virtual kwebases::TDescriptionBase DescriptionCommun() const { return kwepaie::DescriptionCommunModulePaie(); }
    virtual kwebases::TDescriptionBase DescriptionPaieCommun() const { return kwepaie::DescriptionPaieCommun(); }
    virtual kwebases::TDescriptionBase DescriptionPaieReference() const { return kwepaie::DescriptionPaieReference(); }
    TDataModuleBDDPaie* Module() const { return DataModuleBDDPaie(); }
    // The commons, then dossier D1 at that year.
    bool OuvrirD1(int Annee, bool Script = false)
    {
        // The order is fixed: the commons, the year, then the dossier. The year decides which
        // yearly base becomes D_PAIE and which ones count as its neighbours, so it has to be set
        // before OuvrirDossier.
        Module()->OuvrirCommun(&FAttente);
        Module()->SetMillesime(Annee);
        return Module()->OuvrirDossier(QStringLiteral("D1"), Script, false, false);
    }

    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
};

// With the year 2024 and the base of 2022 only: NM2 is bound, the others not; the questions on
// the bases of the years answer accordingly.
TEST_F(ModulePaie, LesAnneesVoisinesNeSontLieesQueSiLeurFichierExiste)
{
    FBanc->BaseAnnee(2024);
    // The third argument is the version written in the base. Giving 7 here, while the base of 2024
    // keeps its default, lets ObtenirVersionBase show below that it reads the right file: 2024 - 2
    // = 2022, hence NM2 and 7.
    FBanc->BaseAnnee(2022, {}, 7);
    ASSERT_TRUE(OuvrirD1(2024)) << FBanc->Journal.join(QLatin1Char(' ')).toStdString();
    TDataModuleBDDPaie* m = Module();
    // The tables opened on their index: the grid lines by date, the others by primary key.
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableVARIABLEDossier(), m->TableLIGNE_CAISSEDossier(), m->TableCONV_COLZX(),
                         m->TableCONV_COLPers(), m->TableLIBELLEDossier(), m->TableVARIABLECommun(), m->TableLIBELLECommun(),
                         m->TableRUBRIQUEZX(), m->TableRUBRIQUEPers(), m->TablePLAN_PAIEZX(), m->TablePLAN_PAIEPers(),
                         m->TableGRILLEPerso(), m->TableGRILLEZX(), m->TableLIGNE_CAISSECommun(), m->TableVAR_CAISSE()}) {
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
        EXPECT_EQ(t->IndexName(), QStringLiteral("PrimaryKey")) << t->Name().toStdString();
    }
    for (TKWETable* t : {m->TableLIGNE_GRILLEPerso(), m->TableLIGNE_GRILLEZX()}) {
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
        EXPECT_EQ(t->IndexName(), QStringLiteral("LIGNES_DATE")) << t->Name().toStdString();
    }
    EXPECT_EQ(m->TableLIGNE_GRILLEPerso()->ModeChargement(), mcPartiel);
    EXPECT_TRUE(m->DatabaseD_PAIE()->Connected());
    EXPECT_TRUE(m->DatabaseD_PAIE_NM2()->Connected());
    // NM1, NM3, NM4 and NP1 would be the bases of 2023, 2021, 2020 and 2025, for which no file was
    // made. The opening still succeeds: a neighbour without a file is left closed and is not an
    // error.
    for (TKWEDataBase* b : {m->DatabaseD_PAIE_NM1(), m->DatabaseD_PAIE_NM3(), m->DatabaseD_PAIE_NM4(), m->DatabaseD_PAIE_NP1()})
        EXPECT_FALSE(b->Connected()) << b->DatabaseName().toStdString();
    // The past year's base is read with the structure file of the current year. NP1, at the end of
    // this test, is the exception and keeps a structure name of its own.
    EXPECT_EQ(m->DatabaseD_PAIE_NM2()->NomFichierStruct(), m->DatabaseD_PAIE()->NomFichierStruct());
    // The question takes the component name of a database. It answers false both for a dossier
    // base that is closed and for a base outside the dossier, even when that one is open, as
    // DB_C_PAIE is here.
    EXPECT_FALSE(m->BaseDPaieConnecte(QStringLiteral("DB_D_PAIE_NM1")));
    EXPECT_TRUE(m->BaseDPaieConnecte(QStringLiteral("DB_D_PAIE_NM2")));
    EXPECT_TRUE(m->BaseDPaieConnecte(QStringLiteral("DB_D_PAIE")));
    EXPECT_FALSE(m->BaseDPaieConnecte(QStringLiteral("DB_C_PAIE"))) << "not a dossier base";
    // A closed base gives -1 and no exception, so a caller has to test for it before comparing
    // versions. Compared as it stands, -1 would pass for a very old base.
    EXPECT_EQ(m->ObtenirVersionBase(bpDPaieNM1), -1);
    EXPECT_EQ(m->ObtenirVersionBase(bpDPaieNM2), 7);
    EXPECT_EQ(m->ObtenirVersionBase(bpDPaie), 1);
    EXPECT_EQ(m->ObtenirVersionBase(bpCPaie), 1) << "the bench's personal base";
    // A value outside the known bases raises, where a known base that is closed gives -1.
    EXPECT_EQ(MessageModulePaie([m] { m->ObtenirVersionBase(static_cast<TBasePaie>(8)); }),
              QStringLiteral("Exception: TDataModuleBDDPaie.ObtenirVersionBase: Base de donnée inconnue !"));
    // The base is found from the distance to the open year 2024: 0 gives D_PAIE, 2 gives NM2, 4
    // gives NM4. The answer does not depend on the base being open, since NM4 is returned although
    // 2020 has no file.
    EXPECT_EQ(BaseMillesime(2024, false), m->DatabaseD_PAIE());
    EXPECT_EQ(BaseMillesime(2022, false), m->DatabaseD_PAIE_NM2());
    EXPECT_EQ(BaseMillesime(2020, false), m->DatabaseD_PAIE_NM4());
    // The second argument lets the following year through: 2025 gives NP1 with true and raises
    // with false. It does not widen the past side, as 2019 is five years back and raises even with
    // true.
    EXPECT_EQ(BaseMillesime(2025, true), m->DatabaseD_PAIE_NP1()) << "given unbound";
    EXPECT_EQ(MessageModulePaie([] { BaseMillesime(2025, false); }), QStringLiteral("EGestion: Millésime \"2025\" non géré !"));
    EXPECT_EQ(MessageModulePaie([] { BaseMillesime(2019, true); }), QStringLiteral("EGestion: Millésime \"2019\" non géré !"));
    // The number becomes the end of the component name looked for: 3 gives DB_D_PAIE_NM3. The past
    // bases run from NM1 to NM4, so 5 and 0 both end in a name that does not exist, and the
    // message quotes that name.
    EXPECT_EQ(m->ObtenirDataBaseNM(3), m->DatabaseD_PAIE_NM3());
    EXPECT_EQ(MessageModulePaie([m] { m->ObtenirDataBaseNM(5); }),
              QStringLiteral("EGestion: Base de données \"DB_D_PAIE_NM5\" introuvable !"));
    EXPECT_EQ(MessageModulePaie([m] { m->ObtenirDataBaseNM(0); }),
              QStringLiteral("EGestion: Base de données \"DB_D_PAIE_NM0\" introuvable !"));
    // The next year's base, found whatever the case of its name, keeps its own structure name.
    m->FermerDossier();
    // The base of 2025 is made after the first opening, so this also shows that the neighbours are
    // looked for again at each opening. NM2 is checked once more below to make sure that the older
    // base comes back with it.
    FBanc->BaseAnnee(2025);
    ASSERT_TRUE(QFile::rename(FBanc->Dossier() + QStringLiteral("/D_PAIE2025.MDB"), FBanc->Dossier() + QStringLiteral("/d_paie2025.mdb")));
    // The closing has put the year back to 0, so it has to be given again even though it is the
    // same one.
    m->SetMillesime(2024);
    ASSERT_TRUE(m->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    EXPECT_TRUE(m->DatabaseD_PAIE_NP1()->Connected());
    EXPECT_TRUE(m->DatabaseD_PAIE_NM2()->Connected());
}

TEST_F(ModulePaie, UnAutreDossierNeGardePasLesAnneesDuPrecedent)
{
    FBanc->BaseAnnee(2024);
    FBanc->BaseAnnee(2023);
    ASSERT_TRUE(OuvrirD1(2024));
    ASSERT_TRUE(Module()->DatabaseD_PAIE_NM1()->Connected());
    // The file of 2023 goes while the module still has NM1 bound to it. The reopening below is
    // done without FermerDossier, so OuvrirDossier itself has to unbind a neighbour whose file no
    // longer exists.
    QFile::remove(FBanc->Dossier() + QStringLiteral("/D_PAIE2023.MDB"));
    Module()->SetMillesime(2024);
    ASSERT_TRUE(Module()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    EXPECT_FALSE(Module()->DatabaseD_PAIE_NM1()->Connected());
}

TEST_F(ModulePaie, TroisLignesDeParametresGardentLaPremiere)
{
    // The codes are stored as 9, 5, 7, so the order of insertion and the order of the key differ.
    // The row kept is that of code 5, which shows that "first" means the lowest PAR_CODE and not
    // the first row written.
    const QString f = FBanc->BaseAnnee(2024, {ParametreModulePaie(9, QStringLiteral("333333333")), ParametreModulePaie(5, QStringLiteral("111111111")),
                                              ParametreModulePaie(7, QStringLiteral("222222222"))});
    ASSERT_TRUE(OuvrirD1(2024));
    EXPECT_EQ(FBanc->Lire(f, QStringLiteral("SELECT PAR_CODE, PAR_SIREN FROM PARAMETRE_PAIE")), QStringList{QStringLiteral("5|111111111")});
    TKWETable* p = Module()->TablePARAMETRE();
    // The component was made on the name PARAMETRE, as the creation test checks; the opening
    // points it at PARAMETRE_PAIE. Code that needs the table name has to read it after the
    // opening.
    EXPECT_EQ(p->TableName(), QStringLiteral("PARAMETRE_PAIE"));
    EXPECT_EQ(p->RecordCount(), 1);
    EXPECT_EQ(p->FieldByName(QStringLiteral("PAR_CODE"))->AsInteger(), 5);
    EXPECT_FALSE(p->FieldByName(QStringLiteral("PAR_CABDOS"))->AsString().isEmpty()) << "the base is bound to its dossier";
}

TEST_F(ModulePaie, AucuneLigneDeParametresEnDonneUneVierge)
{
    const QString f = FBanc->BaseAnnee(2024);
    ASSERT_TRUE(OuvrirD1(2024));
    // Lire gives a row as its columns joined by bars, with NULL for a null and Faux for a false
    // boolean. The blank row thus has no SIREN, while its boolean column already holds a definite
    // false.
    const QStringList lignes = FBanc->Lire(f, QStringLiteral("SELECT PAR_SIREN, PAR_PAIE_DECAL FROM PARAMETRE_PAIE"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.front(), QStringLiteral("NULL|Faux")) << "a blank row";
    EXPECT_EQ(Module()->TablePARAMETRE()->RecordCount(), 1);
}

// A dossier base older than the update script, with accounting running: the information box
// (typographic apostrophe), the dossier closed, false.
TEST_F(ModulePaie, UneBaseEnRetardSurLeScriptEstRefuseeAvecLaCompta)
{
    FBanc->BaseAnnee(2024, {}, 10);
    // The first line of the script gives the version expected, 12, and the # lines mark its steps.
    // The base is at 10, so it is two versions behind.
    kwetest::WriteFile(FBanc->RepBase() + QStringLiteral("/DB_D_PAIE.ver"), "D_PAIE=12\r\n#11\r\n#12\r\n");
    // The check depends on accounting being among the running programs. With payroll alone the
    // same base at version 10 opens, which is the case paie_seule_ne_verifie_pas below.
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    // This object records the message boxes and has to exist before the opening, since the box is
    // shown during OuvrirDossier.
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(OuvrirD1(2024));
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("Récupération impossible ! \r\nVotre version de base de données de paie (10) est differente de "
                                         "celle attendue (12).\r\nAvant cette opération le dossier de paie doit être à jour. Merci "
                                         "de l’ouvrir au préalable dans Marvesse.")});
    EXPECT_EQ(boites.Icones, QList<QMessageBox::Icon>{QMessageBox::Information});
    // A refusal leaves nothing half open: the base is closed, the year is back to 0 and the
    // parameter table is inactive, as after FermerDossier.
    EXPECT_FALSE(Module()->DatabaseD_PAIE()->Connected());
    EXPECT_EQ(Module()->Millesime(), 0);
    EXPECT_FALSE(Module()->TablePARAMETRE()->Active());
}

// One case gives the running programs, the script and the version of the base. The cases are those
// where the opening must succeed without a message; the refusal has its own test above.
struct TCasVersionModulePaie {
    const char* Nom;
    TAppli Applis;
    const char* Script;   // DB_D_PAIE.ver, none when null
    int Version;
};
KWE_CAS_NOMME(TCasVersionModulePaie, Nom)

class VersionModulePaie : public ModulePaie, public ::testing::WithParamInterface<TCasVersionModulePaie> {};

TEST_P(VersionModulePaie, LaBaseSOuvre)
{
    const TCasVersionModulePaie& c = GetParam();
    FBanc->BaseAnnee(2024, {}, c.Version);
    // With a null Script the file is not written at all, which is different from an empty script:
    // there is then no expected version to compare the base with.
    if (c.Script)
        kwetest::WriteFile(FBanc->RepBase() + QStringLiteral("/DB_D_PAIE.ver"), c.Script);
    DefinirApplisEnCours(c.Applis);
    kwetest::RepondeurBoites boites;
    EXPECT_TRUE(OuvrirD1(2024));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('\n')).toStdString();
}

// With the script at 12, a base at 12 opens and so does one at 13, because being ahead is
// accepted. Without a script version 3 opens, and with payroll alone version 10 opens although the
// same version is refused when accounting runs.
INSTANTIATE_TEST_SUITE_P(
    Cas, VersionModulePaie,
    ::testing::Values(TCasVersionModulePaie{"a_jour", TAppli{aCompta, aPaie}, "D_PAIE=12\r\n#12\r\n", 12},
                      TCasVersionModulePaie{"en_avance", TAppli{aCompta, aPaie}, "D_PAIE=12\r\n#12\r\n", 13},
                      TCasVersionModulePaie{"sans_script", TAppli{aCompta, aPaie}, nullptr, 3},
                      TCasVersionModulePaie{"paie_seule_ne_verifie_pas", TAppli{aPaie}, "D_PAIE=12\r\n#12\r\n", 10}),
    kwetest::NomDuCas());

// The dossier password prompt refused: the base is not opened, the temporary recalculation table
// goes, and the opening answers false or raises when asked.
TEST_F(ModulePaie, UneBaseRefuseeRendFauxOuLeveSurDemande)
{
    // The temporary base is bound here because the test puts TMP_RECALCUL in it by the name
    // DB_TEMP and then checks that the refused opening has removed that table.
    kwebases::TBaseConstruite temp(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, FBanc->Racine());
    temp.Lier(*DataModuleBDDCommun()->DatabaseTEMP());
    FBanc->BaseAnnee(2024, {}, 1, QStringLiteral("D5"));
    TDataModuleBDDPaie* m = Module();
    m->OuvrirCommun(&FAttente);
    // D5 has a password: its prompt is cancelled each time it shows.
    int invites = 0;
    QTimer annuler;
    // The password prompt is modal, so OuvrirDossier does not return while it is shown. The timer
    // fires inside the event loop of the dialog, finds it by its object name and rejects it;
    // another modal window would be left alone. Without it the test would wait for ever.
    QObject::connect(&annuler, &QTimer::timeout, [&invites] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->objectName() == QLatin1String("SaisieMotDePasseDossier")) {
            ++invites;
            qobject_cast<QDialog*>(w)->reject();
        }
    });
    annuler.start(20);
    for (const bool lever : {false, true}) {
        // The table is created in each pass because the refused opening drops it. That is also why
        // the second CREATE TABLE does not meet a table left by the first pass.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"), QStringLiteral("CREATE TABLE TMP_RECALCUL (N LONG)"));
        ASSERT_TRUE(KWEBdd::ExisteTable(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_RECALCUL")));
        m->SetMillesime(2024);
        // Starting from true makes the false checked below a real answer of OuvrirDossier. In the
        // raising pass nothing is assigned, so the variable keeps true and is not checked.
        bool ouvert = true;
        const QString erreur = MessageModulePaie([&] { ouvert = m->OuvrirDossier(QStringLiteral("D5"), false, lever, false); });
        EXPECT_EQ(erreur, lever ? QStringLiteral("EGestion: Impossible d'ouvrir le dossier !") : QStringLiteral("<aucune>"));
        if (!lever)
            EXPECT_FALSE(ouvert);
        EXPECT_FALSE(m->DatabaseD_PAIE()->Connected());
        EXPECT_FALSE(KWEBdd::ExisteTable(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_RECALCUL")));
    }
    // One prompt per pass: a refusal is final for that opening and the password is not asked for a
    // second time.
    EXPECT_EQ(invites, 2);
}

// ---- The period in progress of the dossier ----

struct TCasPeriodeModulePaie {
    const char* Nom;
    std::vector<std::pair<const char*, const char*>> Etablissements;   // code, ETA_AVANC
    // Passed on to TrouverPeriodeEnCoursDossier. It moves the upper limit of the answer: with
    // twelve months filled the period is 13 when it is true and stays at 12 when it is false.
    bool AppelHalvo;
    int Attendu;
};
KWE_CAS_NOMME(TCasPeriodeModulePaie, Nom)

class PeriodeModulePaie : public ModulePaie, public ::testing::WithParamInterface<TCasPeriodeModulePaie> {};

TEST_P(PeriodeModulePaie, PeriodeEnCoursDuDossier)
{
    const TCasPeriodeModulePaie& c = GetParam();
    std::vector<TLigneBase> lignes;
    for (const auto& [code, avanc] : c.Etablissements)
        lignes.push_back(LigneEtablissementPaie(QString::fromLatin1(code), {{QStringLiteral("ETA_AVANC"), QString::fromLatin1(avanc)}}));
    // The yearly base is bound directly to D_PAIE, without OuvrirDossier. The rows therefore reach
    // the method as written here, before the opening has copied the identity of the dossier into
    // them.
    FBanc->LierBaseDossier(Module()->DatabaseD_PAIE(), FBanc->BaseAnnee(2024, lignes));
    EXPECT_EQ(Module()->TrouverPeriodeEnCoursDossier(c.AppelHalvo), c.Attendu);
}

// The period is the position of the first blank month, and V counts as filled just as F does.
// "FVF" followed by blanks gives 4, "FF FFFFFFFFF" gives 3 because the search stops at the first
// blank, and an empty string gives 1. With A1 and D1 the row of the open dossier D1 is used, so
// "FV" gives 3 and not the 6 of A1. Without a match the first row counts: E1 with "F" gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cas, PeriodeModulePaie,
    ::testing::Values(
        TCasPeriodeModulePaie{"douze_F", {{"#DOS", "FFFFFFFFFFFF"}}, false, 12},
        TCasPeriodeModulePaie{"douze_F_halvo", {{"#DOS", "FFFFFFFFFFFF"}}, true, 13},
        TCasPeriodeModulePaie{"douze_V_halvo", {{"#DOS", "VVVVVVVVVVVV"}}, true, 13},
        TCasPeriodeModulePaie{"F_V_F_et_neuf_blancs", {{"#DOS", "FVF         "}}, false, 4},
        TCasPeriodeModulePaie{"F_V_F_et_neuf_blancs_halvo", {{"#DOS", "FVF         "}}, true, 4},
        TCasPeriodeModulePaie{"vide", {{"#DOS", ""}}, false, 1},
        // A string shorter than the months examined reads as blanks after its end.
        TCasPeriodeModulePaie{"courte", {{"#DOS", "FF"}}, true, 3},
        TCasPeriodeModulePaie{"un_mois_ouvert_arrete", {{"#DOS", "FF FFFFFFFFF"}}, false, 3},
        TCasPeriodeModulePaie{"etablissement_du_dossier", {{"A1", "FFFFF"}, {"D1", "FV"}}, false, 3},
        TCasPeriodeModulePaie{"sans_correspondance_le_premier", {{"E1", "F"}, {"E2", "FFFF"}}, false, 2},
        TCasPeriodeModulePaie{"aucun_etablissement", {}, false, 1}),
    kwetest::NomDuCas());

// LigneDOS says whether the base holds an establishment "#DOS" besides E1. Dossier is the code put
// in the record of the open dossier, and Attendu the establishment code worked out from both.
struct TCasEtaCodeModulePaie {
    const char* Nom;
    const char* Dossier;
    bool LigneDOS;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasEtaCodeModulePaie, Nom)

class EtaCodeModulePaie : public ModulePaie, public ::testing::WithParamInterface<TCasEtaCodeModulePaie> {};

TEST_P(EtaCodeModulePaie, CodeEtablissementDuDossier)
{
    const TCasEtaCodeModulePaie& c = GetParam();
    std::vector<TLigneBase> lignes{LigneEtablissementPaie(QStringLiteral("E1"))};
    if (c.LigneDOS)
        lignes.push_back(LigneEtablissementPaie(QStringLiteral("#DOS")));
    // The code is written straight into the record of the common module, so codes can be tried for
    // which no dossier is opened.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE = QString::fromLatin1(c.Dossier);
    FBanc->LierBaseDossier(Module()->DatabaseD_PAIE(), FBanc->BaseAnnee(2024, lignes));
    EXPECT_EQ(Module()->EtaCodeDossierEnCours(), QString::fromLatin1(c.Attendu));
    // Kept until emptied.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE = QStringLiteral("AUT");
    // The record now says AUT, yet the first answer is still given, so the code is kept and not
    // compared with the record. Code that changes the open dossier has to empty the property, or
    // the old establishment code goes on being used.
    EXPECT_EQ(Module()->EtaCodeDossierEnCours(), QString::fromLatin1(c.Attendu));
    Module()->SetEtaCodeDossierEnCours(QString());
    // Once emptied, the code is worked out from the present record. AUT has three characters, so
    // the answer is AUT itself unless the base holds a "#DOS" row, which comes first.
    EXPECT_EQ(Module()->EtaCodeDossierEnCours(), c.LigneDOS ? QStringLiteral("#DOS") : QStringLiteral("AUT"));
}

// Two conditions lead to "#DOS": a row of that code, or a dossier code of five characters even
// without such a row. The limit lies between ABCD, returned as it stands, and ABCDE.
INSTANTIATE_TEST_SUITE_P(Cas, EtaCodeModulePaie,
                         ::testing::Values(TCasEtaCodeModulePaie{"cinq_caracteres", "ABCDE", false, "#DOS"},
                                           TCasEtaCodeModulePaie{"ligne_DOS", "D1", true, "#DOS"},
                                           TCasEtaCodeModulePaie{"code_du_dossier", "D1", false, "D1"},
                                           TCasEtaCodeModulePaie{"quatre_caracteres", "ABCD", false, "ABCD"}),
                         kwetest::NomDuCas());

// ---- The firm's identity in the establishments ----

TEST_F(ModulePaie, LIdentiteDuDossierPasseDansSesEtablissements)
{
    // ETA_RS starts as "avant" in every row, so a name that the opening leaves alone can be told
    // from one it has replaced. The bank is the other value that varies: 0 for none, 4 for one of
    // the firm's, 9 for one it does not have.
    const auto eta = [](const char* Code, int Banque) {
        return LigneEtablissementPaie(QString::fromLatin1(Code), {{QStringLiteral("BQE_CODE"), Banque}, {QStringLiteral("ETA_RS"), QStringLiteral("avant")}});
    };
    const QString f = FBanc->BaseAnnee(2024, {eta("#DOS", 0), eta("G1", 0), eta("G2", 4), eta("0042", 4), eta("E9", 9), eta("E8", 0)});
    ASSERT_TRUE(OuvrirD1(2024));
    const QString colonnes = QStringLiteral("ETA_CODE, ETA_SIREN, ETA_RS, ETA_NUM_VOIE, ETA_NAT_VOIE, ETA_BUREAU, ETA_POSTAL, ETA_TEL, "
                                            "ETA_EMAIL, BQE_CODE");
    // The rows are read back from the file, not through the module, so what is checked is what was
    // saved. Sorted by code, "#DOS" comes before "0042", and the letters come last.
    const QStringList lignes = FBanc->Lire(f, QStringLiteral("SELECT %1 FROM ETABLISSEMENT ORDER BY ETA_CODE").arg(colonnes));
    const QString d1 = NomDossier(QStringLiteral("01"), QStringLiteral("D1")), g1 = NomDossier(QStringLiteral("01"), QStringLiteral("G1")),
                  g2 = NomDossier(QStringLiteral("01"), QStringLiteral("G2"));
    // The expected rows are built with these names. An empty name would make an expected row look
    // as if a blank name were correct, so the test stops here first.
    ASSERT_FALSE(d1.isEmpty());
    // An empty place between two bars is a blank that was copied, whereas NULL is a column that
    // was not touched. This is what separates "#DOS" and the G rows, which receive the whole
    // identity, from 0042, E8 and E9, which receive the SIREN alone.
    EXPECT_EQ(lignes,
              (QStringList{
                  // The dossier itself: its identity (a blank column copied blank), and its bank for a blank one.
                  QStringLiteral("#DOS|987654321|%1|||||0400000001|d1@client.fr|7").arg(d1),
                  // Another dossier of the firm, another SIREN: the SIREN only; its bank is one of the firm's.
                  QStringLiteral("0042|987654321|avant|NULL|NULL|NULL|NULL|NULL|NULL|4"),
                  // No such dossier: an unknown bank is dropped, none stays none.
                  QStringLiteral("E8|987654321|avant|NULL|NULL|NULL|NULL|NULL|NULL|0"),
                  QStringLiteral("E9|987654321|avant|NULL|NULL|NULL|NULL|NULL|NULL|0"),
                  // Dossiers of the same SIREN: their identity; a bank already chosen is kept.
                  // (the fixture's G1 and G2 are copies of D1 and keep its e-mail address)
                  QStringLiteral("G1|987654321|%1| 5 |rue du Port |NANTES|44000|0400000001|d1@client.fr|3").arg(g1),
                  QStringLiteral("G2|987654321|%1|||||0400000001|d1@client.fr|4").arg(g2)}));
}

// A dossier without SIREN changes nothing in its establishments.
class ModulePaieSansSiren : public ModulePaie {
protected:
    kwebases::TDescriptionBase DescriptionCommun() const override
    {
        // The dossier row is recognised by its second value, taken by position, and the SIREN
        // column by its name. If the order of the columns in the common fixture changed, D1 would
        // no longer be found and would keep its SIREN.
        kwebases::TDescriptionBase d = kwepaie::DescriptionCommunModulePaie();
        for (TLigneBase& l : d.Lignes)
            if (l.Table == QStringLiteral("DOSSIER") && l.Valeurs[1].second.toString() == QStringLiteral("D1"))
                for (auto& [col, val] : l.Valeurs)
                    if (col == QStringLiteral("DOS_SIREN"))
                        val = QString();
        return d;
    }
};

TEST_F(ModulePaieSansSiren, RienNeChange)
{
    // Bank 9 is not one of the firm's and would be put to 0 for a dossier with a SIREN, as for E9
    // above. Finding 9 again below shows that the whole step is skipped, the bank included, and
    // not just the copy of the identity.
    const QString f = FBanc->BaseAnnee(2024, {LigneEtablissementPaie(QStringLiteral("#DOS"), {{QStringLiteral("BQE_CODE"), 9}})});
    ASSERT_TRUE(OuvrirD1(2024));
    EXPECT_EQ(FBanc->Lire(f, QStringLiteral("SELECT ETA_SIREN, ETA_RS, BQE_CODE FROM ETABLISSEMENT")), QStringList{QStringLiteral("NULL|NULL|9")});
}

// ---- Reference or personal copy ----

class ModulePaieRecherches : public ModulePaie {
protected:
    kwebases::TDescriptionBase DescriptionPaieCommun() const override
    {
        // Together with the reference below, this gives a key for each situation: P1, PP1, G1 and
        // rubrique 100 are in both bases, rubrique 300 in the personal one alone, and Z1, ZP1 and
        // rubrique 200 in the reference alone.
        kwebases::TDescriptionBase d = kwepaie::DescriptionPaieCommun();
        Ajouter(d, {"P1"}, {"PP1"}, {"G1"}, {100, 300});
        return d;
    }
    kwebases::TDescriptionBase DescriptionPaieReference() const override
    {
        kwebases::TDescriptionBase d = kwepaie::DescriptionPaieReference();
        Ajouter(d, {"P1", "Z1"}, {"PP1", "ZP1"}, {"G1", "Z1"}, {100, 200});
        return d;
    }
    // The same helper fills both bases, so their rows differ by their keys and not by how they are
    // made.
    static void Ajouter(kwebases::TDescriptionBase& d, const QStringList& Conventions, const QStringList& Plans,
                        const QStringList& Grilles, const QList<int>& Rubriques)
    {
        for (const QString& c : Conventions)
            d.Lignes.push_back(LignePaie(QStringLiteral("CONV_COL"), {{QStringLiteral("CC_CODE"), c}}));
        for (const QString& c : Plans)
            d.Lignes.push_back(LignePaie(QStringLiteral("PLAN_PAIE"), {{QStringLiteral("PP_CODE"), c}}));
        for (const QString& c : Grilles)
            d.Lignes.push_back(LignePaie(QStringLiteral("GRILLE"), {{QStringLiteral("GRI_CODE"), c}}));
        for (int r : Rubriques)
            d.Lignes.push_back(LignePaie(QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), r}}));
    }
};

TEST_F(ModulePaieRecherches, LaCopiePersonnelleDAbordPuisLaReference)
{
    TDataModuleBDDPaie* m = Module();
    m->OuvrirCommun(&FAttente);
    EXPECT_EQ(m->TrouverBDDConvCol(QStringLiteral("P1")), QStringLiteral("DB_C_PAIE"));
    EXPECT_EQ(m->TrouverBDDConvCol(QStringLiteral("Z1")), QStringLiteral("DB_C_PAIEZX"));
    // For an unknown code the name of the reference base is returned, whereas TrouverTableConvCol
    // returns null for the same code. The base name therefore does not prove that the agreement
    // exists; a caller who needs to know has to ask for the table.
    EXPECT_EQ(m->TrouverBDDConvCol(QStringLiteral("XX")), QStringLiteral("DB_C_PAIEZX"));
    EXPECT_EQ(m->TrouverTableConvCol(QStringLiteral("P1")), m->TableCONV_COLPers());
    EXPECT_EQ(m->TrouverTableConvCol(QStringLiteral("Z1")), m->TableCONV_COLZX());
    EXPECT_EQ(m->TrouverTableConvCol(QStringLiteral("XX")), nullptr);
    EXPECT_EQ(m->TrouverTablePlanPaie(QStringLiteral("PP1")), m->TablePLAN_PAIEPers());
    EXPECT_EQ(m->TrouverTablePlanPaie(QStringLiteral("ZP1")), m->TablePLAN_PAIEZX());
    EXPECT_EQ(m->TrouverTablePlanPaie(QStringLiteral("XX")), nullptr);
    EXPECT_EQ(m->TrouverTableGrille(QStringLiteral("G1")), m->TableGRILLEPerso());
    EXPECT_EQ(m->TrouverTableGrille(QStringLiteral("Z1")), m->TableGRILLEZX());
    EXPECT_EQ(m->TrouverTableGrille(QStringLiteral("XX")), nullptr);
    // The table of the lines follows the base that holds the grid itself: G1 is in both, so its
    // personal lines are taken, and XX gives null as it does for the grid.
    EXPECT_EQ(m->TrouverTableLignesGrille(QStringLiteral("G1")), m->TableLIGNE_GRILLEPerso());
    EXPECT_EQ(m->TrouverTableLignesGrille(QStringLiteral("Z1")), m->TableLIGNE_GRILLEZX());
    EXPECT_EQ(m->TrouverTableLignesGrille(QStringLiteral("XX")), nullptr);
    EXPECT_EQ(m->TrouverBDDGrille(QStringLiteral("G1")), QStringLiteral("DB_C_PAIE"));
    EXPECT_EQ(m->TrouverBDDGrille(QStringLiteral("Z1")), QStringLiteral("DB_C_PAIEZX"));
}

// The rubrique cache (made on first need) says which base holds a rubrique.
TEST_F(ModulePaieRecherches, LaRubriqueSuitLeCache)
{
    // This is the list of rubriques the cache will call personal. It is chosen to disagree with
    // the bases: 400 is in the list but in neither base, and 100 is in both bases but not in the
    // list.
    FBanc->Raccords.Personnelles = {300, 400};
    FBanc->DefinirRaccords();
    TDataModuleBDDPaie* m = Module();
    m->OuvrirCommun(&FAttente);
    // Opening the commons does not make the cache. The first call of TrouverTableRubrique does, as
    // the check a few lines below confirms.
    ASSERT_EQ(CacheVariablesPaie(), nullptr);
    TKWETable* t = m->TrouverTableRubrique(300);
    EXPECT_EQ(t, m->TableRUBRIQUEPers());
    // The table comes back positioned on the rubrique asked for, so its fields can be read at
    // once. Another search on the same table moves that position.
    EXPECT_EQ(t->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger(), 300);
    EXPECT_NE(CacheVariablesPaie(), nullptr);
    // 100 is held by both: the cache says the maker's.
    t = m->TrouverTableRubrique(100);
    // Here the personal copy does not win by being present, unlike the agreements, plans and
    // grids. Rubrique 100 exists in C_PAIE, but the cache does not call it personal, so the
    // reference is used.
    EXPECT_EQ(t, m->TableRUBRIQUEZX());
    // The cache chooses one base and the search stays in it. Since 400 is called personal and is
    // not there, the answer is null without a try in the reference.
    EXPECT_EQ(m->TrouverTableRubrique(400), nullptr) << "personal but absent";
    EXPECT_EQ(m->TrouverTableRubrique(300 + 1), nullptr);
    // Without a cache the question cannot be answered.
    LibererCacheVariablesPaie();
    DefinirRaccordsPaie(TRaccordsPaie());
    EXPECT_EQ(MessageModulePaie([m] { m->TrouverTableRubrique(300); }),
              QStringLiteral("EGestion: Le cache des rubriques de paie n'est pas disponible !"));
}

// ---- The payroll parts called while the dossier opens and closes ----

class ModulePaieBordereaux : public ModulePaie {
protected:
    kwebases::TDescriptionBase DescriptionPaieCommun() const override
    {
        kwebases::TDescriptionBase d = kwepaie::DescriptionPaieCommun();
        // B2 is stored before B1 on purpose. The journal expected below has B1 first, so the slips
        // are updated in the order of their code and not in that of their insertion.
        for (const char* b : {"B2", "B1"})
            d.Lignes.push_back(LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("BDX_CODE"), QString::fromLatin1(b)}}));
        return d;
    }
};

TEST_F(ModulePaieBordereaux, LesPartiesDeLaPaieDansLeurOrdre)
{
    FBanc->Raccords.VersionCaisse = 42;
    FBanc->DefinirRaccords();
    const QString f = FBanc->BaseAnnee(2024);
    TDataModuleBDDPaie* m = Module();
    m->OuvrirCommun(&FAttente);
    EXPECT_EQ(FBanc->Journal, (QStringList{"Caisses.MAJDonneesCaisses", "Parametres.MettreAJour", "JoursFeries.Creer"}));
    // The cache is not made by OuvrirCommun, so it is created here for its own calls to show in
    // the journal of the opening and of the closing.
    CreerCacheVariablesPaie();
    // The journal goes on growing from call to call. It is emptied before each phase so that the
    // exact list compared below belongs to that phase alone.
    FBanc->Journal.clear();
    m->SetMillesime(2024);
    ASSERT_TRUE(m->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    // The order carries the rules: the slips come before the funds version is asked for, new
    // rubriques are added once the reference is known to be ahead, and the holidays are loaded
    // last. Moving a call in OuvrirDossier breaks this comparison.
    EXPECT_EQ(FBanc->Journal, (QStringList{"Caisses.MAJBordereauDossier B1", "Caisses.MAJBordereauDossier B2",
                                           "Caisses.VersionCaisseReference", "Caisses.AjouterNouvellesRubriquesCaisses",
                                           "Cache.ParamConvEnCache 1", "JoursFeries.ChargerListeDossier"}));
    // The dossier has reached the reference's fund version, in the base and in the table.
    EXPECT_EQ(FBanc->Lire(f, QStringLiteral("SELECT PAR_VERSION_CAISSE FROM PARAMETRE_PAIE")), QStringList{QStringLiteral("42")});
    // The version is checked in the file and in the open table, because a table opened before the
    // update could still show the old value.
    EXPECT_EQ(m->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_VERSION_CAISSE"))->AsInteger(), 42);
    for (TKWETable* t : {m->TableLIBELLEDossier(), m->TableVARIABLEDossier(), m->TableLIGNE_CAISSEDossier()})
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
    // Closing: the cache, the holidays, the DSN component, the formulas; the year back to 0.
    FBanc->Journal.clear();
    m->FermerDossier();
    EXPECT_EQ(FBanc->Journal, (QStringList{"Cache.FermerDossier", "JoursFeries.DechargerListeDossier", "Dsn.Liberer",
                                           "Cache.ReinitialiserVariableFormule"}));
    EXPECT_EQ(m->Millesime(), 0);
    EXPECT_FALSE(m->DatabaseD_PAIE()->Connected());
    // A second closing does nothing; the same version at the next opening adds nothing.
    FBanc->Journal.clear();
    m->FermerDossier();
    EXPECT_TRUE(FBanc->Journal.isEmpty());
    m->SetMillesime(2024);
    ASSERT_TRUE(m->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    // PAR_VERSION_CAISSE was saved as 42 by the first opening and the reference is still at 42, so
    // there are no rubriques to add. The update thus runs once per new funds version and not at
    // each opening.
    EXPECT_FALSE(FBanc->Journal.contains(QStringLiteral("Caisses.AjouterNouvellesRubriquesCaisses")));
    // The commons close: the cache and the holiday manager go.
    m->FermerDossier();
    FBanc->Journal.clear();
    m->FermerCommun();
    EXPECT_EQ(FBanc->Journal, QStringList{"JoursFeries.Liberer"});
    EXPECT_EQ(CacheVariablesPaie(), nullptr);
    EXPECT_EQ(GestJourFerie(), nullptr);
    EXPECT_FALSE(m->DatabaseC_PAIE()->Connected());
    EXPECT_FALSE(m->DatabaseC_PAIEZX()->Connected());
}

TEST_F(ModulePaie, SansGestionnaireDeJoursFeriesLeDossierNeSOuvreNiNeSeFerme)
{
    FBanc->BaseAnnee(2024);
    TRaccordsPaie r = RaccordsPaie();
    // The connections are copied and just the maker of the holiday manager is removed, so the
    // exception can be put down to it and the other parts behave as usual. This has to come before
    // OuvrirCommun, which creates the manager.
    r.CreerGestJourFerie = nullptr;
    DefinirRaccordsPaie(r);
    TDataModuleBDDPaie* m = Module();
    m->OuvrirCommun(&FAttente);
    m->SetMillesime(2024);
    EXPECT_EQ(MessageModulePaie([m] { m->OuvrirDossier(QStringLiteral("D1"), false, false, false); }),
              QStringLiteral("EGestJourFerie: La classe des jours fériés n'est pas instanciée empêchant le chargement des jours fériés "
                             "au niveau dossier"));
    // The failed opening does not undo itself: the dossier still counts as open, so the closing
    // tries to unload the holidays and raises in its turn, with another message.
    EXPECT_EQ(MessageModulePaie([m] { m->FermerDossier(); }),
              QStringLiteral("EGestJourFerie: La classe des jours fériés n'est pas instanciée pour décharger les jours fériés au niveau "
                             "dossier alors qu'ils ont été ouverts !"));
}

// The open dossier's record missing from the common base when its identity is copied into the
// establishments (here the open dossier is ABC while the base of D1 opens).
TEST_F(ModulePaie, UnDossierOuvertAbsentDesCommunsEstSignale)
{
    FBanc->BaseAnnee(2024, {LigneEtablissementPaie(QStringLiteral("#DOS"))});
    DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D1"), false);
    // The record is changed after InitialiserDossier has set up D1. The message quotes ABC
    // although D1 is passed to OuvrirDossier, which shows that the identity is looked up by the
    // code of the record.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE = QStringLiteral("ABC");
    EXPECT_EQ(MessageModulePaie([this] { OuvrirD1(2024); }), QStringLiteral("EGestion: Dossier \"01 ABC\" non trouvé !"));
}

// The dossier's passwords of its parameter row never reach the log, with tracing on, through
// the opening, the removal of the extra parameter rows and the funds version update.
TEST_F(ModulePaie, LesMotsDePasseDesParametresNAtteignentPasLeJournal)
{
    FBanc->Raccords.VersionCaisse = 3;
    FBanc->DefinirRaccords();
    // The three values share a prefix, so one search of the log covers them all, and they end with
    // the code of their row, which tells below which of the two rows was kept.
    const auto ligne = [](int Code) {
        return LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), Code},
                                                             {QStringLiteral("PAR_JDC_MDP"), QStringLiteral("SecretJdc%1").arg(Code)},
                                                             {QStringLiteral("PAR_NE_MDP"), QStringLiteral("SecretNe%1").arg(Code)},
                                                             {QStringLiteral("PAR_EXPORT_MDP"), QStringLiteral("SecretExp%1").arg(Code)}});
    };
    // Two rows make the opening delete the second, and the funds version set above makes it update
    // the first. Both statements work on the row that holds the passwords, and tracing would
    // record them.
    FBanc->BaseAnnee(2024, {ligne(1), ligne(2)});
    const QString log = FBanc->Racine() + QStringLiteral("/log");
    QDir().mkpath(log);
    KWELog::CreerFichierLog(log, QStringLiteral("erreurs_paie.rpt"), true);
    KWELog::Activer();
    const bool ouvert = OuvrirD1(2024);
    // Tracing is stopped before the assertions. A failed ASSERT leaves the test at once, and
    // tracing would otherwise stay on for the tests that follow.
    KWELog::Desactiver();
    ASSERT_TRUE(ouvert);
    EXPECT_EQ(Module()->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_NE_MDP"))->AsString(), QStringLiteral("SecretNe1"));
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    // An empty log would also contain no password, so the log has to hold something for the next
    // check to mean anything.
    EXPECT_FALSE(journal.isEmpty());
    EXPECT_FALSE(journal.contains(QStringLiteral("Secret"))) << journal.toStdString();
}

// Without the payroll parts that are not built, the dossier opens and each missing part is logged.
TEST_F(ModulePaie, LesPartiesAbsentesSontJournalisees)
{
    FBanc->BaseAnnee(2024);
    TRaccordsPaie r;
    // The maker of the holiday manager is the one connection kept, because without it the opening
    // raises, as tested above. It is read from the present connections before DefinirRaccordsPaie
    // replaces them.
    r.CreerGestJourFerie = RaccordsPaie().CreerGestJourFerie;
    DefinirRaccordsPaie(r);
    const QString log = FBanc->Racine() + QStringLiteral("/log");
    QDir().mkpath(log);
    // Tracing is not activated here, unlike in the previous test: these messages have to reach the
    // log in normal running.
    KWELog::CreerFichierLog(log, QStringLiteral("erreurs_paie.rpt"), true);
    EXPECT_TRUE(OuvrirD1(2024));
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    for (const char* ligne : {"actualisation des données des caisses non disponible", "mise à jour du paramétrage de paie non disponible",
                              "mise à jour des bordereaux non disponible", "mise à jour des caisses non disponible"})
        EXPECT_TRUE(journal.contains(QString::fromUtf8(ligne))) << ligne;
}

// ---- The payslip lines in the pivot currency ----

class ModulePaieBulletins : public ModulePaie {};

TEST_F(ModulePaieBulletins, LesMontantsHorsPivotSontConvertis)
{
    // The yearly base as delivered: the query's join names each of its columns once (the
    // employee of the activity, the pay plan of the slip).
    kwebases::TDescriptionBase d = kwepaie::TBancModulePaie::DescriptionDossier(2024);
    // The delivered rows are replaced, so the query sees two payslips and nothing else. Slip 10 is
    // in F with amounts 1 and 10 filled (10.5 and 2.0); slip 11 is in E with amount 1 filled
    // (7.0).
    d.Lignes = {kwepaie::LigneActivitePaie(1, QStringLiteral("E1")),
                LignePaie(QStringLiteral("BULLETIN"), {{QStringLiteral("BUL_CODE"), 10}, {QStringLiteral("ACT_CODE"), 1},
                                                        {QStringLiteral("BUL_MONNAIE"), QStringLiteral("F")}, {QStringLiteral("BUL_PERIODE"), 3}}),
                LignePaie(QStringLiteral("BULLETIN"), {{QStringLiteral("BUL_CODE"), 11}, {QStringLiteral("ACT_CODE"), 1},
                                                        {QStringLiteral("BUL_MONNAIE"), QStringLiteral("E")}, {QStringLiteral("BUL_PERIODE"), 4}}),
                kwepaie::LigneLignePaie(10, 1, 500, {{1, 10.5}, {10, 2.0}}), kwepaie::LigneLignePaie(11, 1, 500, {{1, 7.0}})};
    // The bench creates nothing for this year, as BaseAnnee is not called, so the folder is made
    // here before the base is built in it.
    QDir().mkpath(FBanc->Dossier());
    kwebases::TBaseConstruite base(d, kwebases::TMoteurBase::Jet, FBanc->Dossier());
    ASSERT_TRUE(OuvrirD1(2024));
    TKWEQuery* q = Module()->QueryLIGNE_BULLETIN();
    EXPECT_EQ(q->SQLTexte(), TDataModuleBDDPaie::KRequeteLIGNE_BULLETIN);
    q->Open();
    ASSERT_FALSE(q->Eof());
    // Francs: converted to euros (the double doubles them).
    EXPECT_EQ(q->FieldByName(QStringLiteral("BUL_CODE"))->AsInteger(), 10);
    // Amount 1 goes from 10.5 to 21.0 and amount 10 from 2.0 to 4.0. Testing the first and the
    // last of the ten shows that the number at the end of the field name is matched with the same
    // amount of the line.
    EXPECT_EQ(q->FieldByName(QStringLiteral("LB_MT_PIV_1"))->AsCurrency(), Currency::FromDouble(21.0));
    EXPECT_EQ(q->FieldByName(QStringLiteral("LB_MT_PIV_10"))->AsCurrency(), Currency::FromDouble(4.0));
    q->Next();
    // Euros: nothing to convert.
    EXPECT_EQ(q->FieldByName(QStringLiteral("BUL_CODE"))->AsInteger(), 11);
    // A slip already in the pivot currency gives null and not a copy of its 7.0. Code that reads
    // these fields has to take the original amount when the converted one is null, or the line
    // would count as nothing.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("LB_MT_PIV_1"))->IsNull());
    q->Close();
    // The conversion is called with E although the slip it converts is in F: the letter is the
    // currency wanted, not that of the slip.
    EXPECT_TRUE(FBanc->Journal.contains(QStringLiteral("Montants.Convertir 500 E")));
    EXPECT_FALSE(FBanc->Journal.contains(QStringLiteral("Montants.Convertir 500 F")));
}

}   // namespace
