// The fund reference data: the refresh of the firm's fund data from the reference base, the
// dossier's remittance bodies and new fund rubriques, and the fund update files.
#include "payroll/routines/U_Caisses.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "installation/U_Installation.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;
using kwepaie::LignePaie;

// A fund line of the reference or the common base: the employee debit account stands for the
// columns compared.
TLigneBase LigneCaisse(const char* Tb, int Rub, int Version, const char* SalDeb, const char* Lib = "Lib")
{
    return LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)},
                                                      {QStringLiteral("RUB_CODE"), Rub},
                                                      {QStringLiteral("PODC_SAL_DEB"), QString::fromLatin1(SalDeb)},
                                                      {QStringLiteral("PODC_EXCLURE"), false},
                                                      {QStringLiteral("PODC_VERSION_CAISSE"), Version},
                                                      {QStringLiteral("PODC_LIB"), QString::fromLatin1(Lib)}});
}
TLigneBase TypeBordereau(const char* Tb, const char* Lib, const char* Ops, int Version)
{
    return LignePaie(QStringLiteral("TYPE_BORDEREAU"), {{QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)},
                                                        {QStringLiteral("TB_LIB"), QString::fromLatin1(Lib)},
                                                        {QStringLiteral("TB_OPS"), QString::fromLatin1(Ops)},
                                                        {QStringLiteral("TB_VERSION_CAISSE"), Version}});
}
TLigneBase VersionCaisse(int Version) { return LignePaie(QStringLiteral("VERSION_CAISSE"), {{QStringLiteral("VER_CAI_NUM"), Version}}); }

class Caisses : public ::testing::Test {
protected:
    void Ouvrir(std::vector<TLigneBase> Commun, std::vector<TLigneBase> Reference)
    {
        kwebases::TDescriptionBase c = kwepaie::DescriptionPaieCommun(), r = kwepaie::DescriptionPaieReference();
        c.Lignes = std::move(Commun);
        r.Lignes = std::move(Reference);
        FBanc = std::make_unique<kwepaie::TBancModulePaie>(kwepaie::DescriptionCommunModulePaie(), c, r);
        kwepaie::TBancModulePaie::DeclarerModulePaie();
        DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    }
    // A yearly base of dossier D1 bound as DB_D_PAIE, with the pay year.
    void OuvrirDossier(int Millesime, std::vector<TLigneBase> Lignes)
    {
        const QString f = FBanc->BaseAnnee(Millesime, std::move(Lignes));
        FBanc->LierBaseDossier(DataModuleBDDPaie()->DatabaseD_PAIE(), f);
        DataModuleBDDPaie()->SetMillesime(Millesime);
    }
    static QStringList Lire(const QString& Base, const QString& Requete) { return kwepaie::LireLignesPaie(Base, Requete); }
    static void Executer(const QString& Base, const QString& Requete) { KWEBdd::ExecuterSQL(Base, Requete); }
    QString Journal()
    {
        return AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    void TearDown() override { FBanc.reset(); }

    TAttente FAttente;
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
};

const QString KCommunCaisses = QStringLiteral("DB_C_PAIE");
const QString KReferenceCaisses = QStringLiteral("DB_C_PAIEZX");

TEST_F(Caisses, LeRafraichissementGardeLesLignesDuCabinetEtReprendLesIdentiques)
{
    Ouvrir({VersionCaisse(1), TypeBordereau("#B", "Ancien", "M", 2), TypeBordereau("PERSO", "Perso", "P", 0),
            LigneCaisse("#A", 100, 0, "999"),   // edited by the firm: survives
            LigneCaisse("#A", 101, 0, "431"),   // identical to the reference: taken over
            LigneCaisse("#A", 102, 2, "old"),   // older maker's line: overwritten
            LigneCaisse("#A", 103, 5, "new"),   // already at the reference's version or above: left
            LigneCaisse("#A", 200, 3, "x"),     // removed from the reference: deleted
            LigneCaisse("PERSO", 300, 3, "y"),  // a fund without "#": stays
            LigneCaisse("#A", 400, 0, "z")},    // the firm's own: stays
           {VersionCaisse(5), TypeBordereau("#A", "Caisse A", "", 5), TypeBordereau("#B", "Caisse B", "M", 3),
            LigneCaisse("#A", 100, 3, "431"), LigneCaisse("#A", 101, 4, "431"), LigneCaisse("#A", 102, 4, "437"),
            LigneCaisse("#A", 103, 4, "ref"), LigneCaisse("#A", 104, 5, "421", "Nouvelle \"ligne\"")});

    MAJDonneesCaisses();

    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, TB_LIB, TB_OPS, TB_VERSION_CAISSE FROM TYPE_BORDEREAU ORDER BY TB_CODE")),
              (QStringList{"#A|Caisse A|T|5", "#B|Caisse B|M|3", "PERSO|Perso|P|0"}));
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, RUB_CODE, PODC_SAL_DEB, PODC_VERSION_CAISSE, PODC_LIB FROM LIGNE_CAISSE "
                                           "ORDER BY TB_CODE, RUB_CODE")),
              (QStringList{"#A|100|999|0|Lib", "#A|101|431|4|Lib", "#A|102|437|4|Lib", "#A|103|new|5|Lib",
                           "#A|104|421|5|Nouvelle \"ligne\"", "#A|400|z|0|Lib", "PERSO|300|y|3|Lib"}));
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE")), QStringList{"5"});

    // The line taken over follows the next reference version.
    Executer(KReferenceCaisses, QStringLiteral("UPDATE LIGNE_CAISSE SET PODC_SAL_DEB = \"4311\", PODC_VERSION_CAISSE = 6 WHERE RUB_CODE = 101"));
    Executer(KReferenceCaisses, QStringLiteral("UPDATE VERSION_CAISSE SET VER_CAI_NUM = 6"));
    MAJDonneesCaisses();
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT PODC_SAL_DEB, PODC_VERSION_CAISSE FROM LIGNE_CAISSE WHERE RUB_CODE = 101")),
              QStringList{"4311|6"});
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT PODC_SAL_DEB FROM LIGNE_CAISSE WHERE RUB_CODE = 100")), QStringList{"999"});
}

TEST_F(Caisses, SansVersionStockeeLaVersionZeroEstCreeeEtRienNeSeFaitAuDessus)
{
    Ouvrir({LigneCaisse("#A", 200, 3, "x")}, {});
    MAJDonneesCaisses();
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE")), QStringList{"0"});
    // The reference is not above: nothing deleted.
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE")), QStringList{"200"});
}

// A new installation's payroll commons carry the rows the installation delivers: each version
// table holds its one row at 0, which the commons' opening keeps single, and a fund version the
// maker ships later raises it in place.
TEST_F(Caisses, LesCommunsLivresPortentUneLigneDeVersionQueLesMisesAJourRelevent)
{
    Ouvrir(::DescriptionLivree(QStringLiteral("C_PAIE")).Lignes, ::DescriptionLivree(QStringLiteral("C_PAIEZX")).Lignes);
    struct {
        const char* Nom;
        QString Base, Requete;
    } const versions[] = {
        {"fonds du cabinet", KCommunCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE")},
        {"fonds de reference", KReferenceCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE")},
        {"parametrage social", KCommunCaisses, QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")},
    };
    for (const auto& v : versions)
        EXPECT_EQ(Lire(v.Base, v.Requete), QStringList{"0"}) << v.Nom;
    EXPECT_EQ(VersionCaisseReference(), 0);

    Executer(KReferenceCaisses, QStringLiteral("UPDATE VERSION_CAISSE SET VER_CAI_NUM = 2"));
    Executer(KReferenceCaisses,
             QStringLiteral("INSERT INTO TYPE_BORDEREAU (TB_CODE, TB_LIB, TB_OPS, TB_VERSION_CAISSE) VALUES (\"#N\", \"Nouvelle\", \"M\", 2)"));
    MAJDonneesCaisses();
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE")), QStringList{"2"});
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, TB_VERSION_CAISSE FROM TYPE_BORDEREAU")), QStringList{"#N|2"});
}

TEST_F(Caisses, LesLibellesDucsEtLesTauxSuiventLaReference)
{
    const auto ducs = [](const char* Tb, const char* Ld, const char* Lib, int Version) {
        return LignePaie(QStringLiteral("LIBELLE_DUCS"), {{QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)},
                                                          {QStringLiteral("LD_CODE"), QString::fromLatin1(Ld)},
                                                          {QStringLiteral("LD_LIB"), QString::fromLatin1(Lib)},
                                                          {QStringLiteral("LD_PLAF"), true},
                                                          {QStringLiteral("LD_DEPLAF"), false},
                                                          {QStringLiteral("LD_VERSION_CAISSE"), Version}});
    };
    const auto taux = [](int Code, int Mois, double TxSal, int Version) {
        return LignePaie(QStringLiteral("VAR_CAISSE"), {{QStringLiteral("TB_CODE"), QStringLiteral("#A")},
                                                        {QStringLiteral("VARC_CODE"), Code},
                                                        {QStringLiteral("VARC_ANNEE"), 2024},
                                                        {QStringLiteral("VARC_MOIS"), Mois},
                                                        {QStringLiteral("VARC_CRDS"), true},
                                                        {QStringLiteral("VARC_TX_SAL"), TxSal},
                                                        {QStringLiteral("VC_VERSION_CAISSE"), Version}});
    };
    Ouvrir({VersionCaisse(1), ducs("PERSO", "X", "Retiré", 1), ducs("PERSO", "Y", "Du cabinet", 0), taux(10, 1, 1.5, 1),
            taux(11, 1, 2.5, 0)},
           {VersionCaisse(2), ducs("#A", "100", "Maladie", 2), taux(10, 1, 1.75, 2), taux(12, 3, 3.25, 2)});
    MAJDonneesCaisses();
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_PLAF, LD_VERSION_CAISSE FROM LIBELLE_DUCS ORDER BY TB_CODE, LD_CODE")),
              (QStringList{"#A|100|Maladie|Vrai|2", "PERSO|Y|Du cabinet|Vrai|0"}));
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT VARC_CODE, VARC_MOIS, VARC_CRDS, VARC_TX_SAL, VC_VERSION_CAISSE FROM VAR_CAISSE ORDER BY VARC_CODE")),
              (QStringList{"10|1|Vrai|1,75|2", "11|1|Vrai|2,5|0", "12|3|Vrai|3,25|2"}));
}

struct CasBordereau {
    const char* Nom;
    int Millesime;
    const char* Type;
};
KWE_CAS_NOMME(CasBordereau, Nom)

class BordereauDossier : public Caisses, public ::testing::WithParamInterface<CasBordereau> {};

TEST_P(BordereauDossier, LaCopieDuCorpsSuitLeCommunEtLeMillesime)
{
    Ouvrir({LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("BDX_CODE"), QStringLiteral("B1")},
                                                     {QStringLiteral("BDX_LIB"), QStringLiteral("URSSAF d'Alsace \"Moselle\"")},
                                                     {QStringLiteral("BDX_VILLE"), QStringLiteral("Strasbourg")},
                                                     {QStringLiteral("TB_CODE"), QStringLiteral("#URS_ALSMO")},
                                                     {QStringLiteral("BDX_TOTAUX"), true},
                                                     {QStringLiteral("BDX_PAS_ARRONDIR"), false},
                                                     {QStringLiteral("BDX_CODE_ORG"), QStringLiteral("ORG")}})},
           {});
    OuvrirDossier(GetParam().Millesime,
                  {LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")},
                                                            {QStringLiteral("BDX_CODE"), QStringLiteral("B1")},
                                                            {QStringLiteral("BDX_LIB"), QStringLiteral("Ancien")}})});
    MAJBordereauDossier(QStringLiteral("B1"));
    MAJBordereauDossier(QStringLiteral("B2"));   // no dossier row: none added
    EXPECT_EQ(Lire(QStringLiteral("DB_D_PAIE"),
                   QStringLiteral("SELECT BDX_CODE, BDX_LIB, BDX_VILLE, TB_CODE, BDX_TOTAUX, BDX_PAS_ARRONDIR, BDX_CODE_ORG FROM BORDEREAUX")),
              QStringList{QStringLiteral("B1|URSSAF d'Alsace \"Moselle\"|Strasbourg|%1|Vrai|Faux|ORG").arg(QString::fromLatin1(GetParam().Type))});
}

INSTANTIATE_TEST_SUITE_P(Millesimes, BordereauDossier,
                         ::testing::Values(CasBordereau{"En2014LeTypeReste", 2014, "#URS_ALSMO"},
                                           CasBordereau{"En2015CestURSSAF", 2015, "URSSAF"}),
                         kwetest::NomDuCas());

TEST_F(Caisses, LesNouvellesRubriquesDesCaissesEditeurRejoignentLesEtablissements)
{
    const auto ligneDossier = [](const char* Eta, const char* Tb, int Rub) {
        return LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)},
                                                          {QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)},
                                                          {QStringLiteral("RUB_CODE"), Rub}});
    };
    Ouvrir({TypeBordereau("#A", "A", "T", 3), TypeBordereau("B", "B", "T", 0), LigneCaisse("#A", 500, 3, ""),
            LigneCaisse("#A", 501, 2, ""), LigneCaisse("B", 600, 3, "")},
           {VersionCaisse(3)});
    FBanc->BaseAnnee(2024, {ligneDossier("E1", "#A", 100), ligneDossier("E2", "#A", 100), ligneDossier("E2", "URSSAF", 500),
                            ligneDossier("E3", "B", 700),
                            LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_VERSION_CAISSE"), 2}})});
    const QString log = FBanc->Racine() + QStringLiteral("/log");
    QDir().mkpath(log);
    KWELog::CreerFichierLog(log, QStringLiteral("erreurs_paie.rpt"), true);
    // The dossier opening's steps with the real fund hooks.
    TRaccordsPaie r = RaccordsPaie();
    r.VersionCaisseReference = [] { return VersionCaisseReference(); };
    r.MAJBordereauDossier = [](const QString& Code) { MAJBordereauDossier(Code); };
    r.AjouterNouvellesRubriquesCaisses = [] { AjouterNouvellesRubriquesCaisses(); };
    DefinirRaccordsPaie(r);
    DataModuleBDDPaie()->SetMillesime(2024);
    ASSERT_TRUE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));

    EXPECT_EQ(Lire(QStringLiteral("DB_D_PAIE"), QStringLiteral("SELECT ETA_CODE, TB_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY ETA_CODE, RUB_CODE")),
              (QStringList{"E1|#A|100", "E1|#A|500", "E2|#A|100", "E2|URSSAF|500", "E3|B|700"}));
    const QString journal = Journal();
    EXPECT_EQ(journal.count(QStringLiteral("Ajout de rubrique de caisse : ")), 1) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Ajout de rubrique de caisse : E1, #A, 500"))) << journal.toStdString();
    EXPECT_EQ(DataModuleBDDPaie()->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_VERSION_CAISSE"))->AsInteger(), 3);
    DataModuleBDDPaie()->FermerDossier();
}

class FichierCaisses : public Caisses {
protected:
    QString Ecrire(const QString& Texte)
    {
        const QString f = FBanc->Racine() + QStringLiteral("/maj.cai");
        kwetest::WriteFile(f, StringToAnsi(Texte));
        return f;
    }
};

TEST_F(FichierCaisses, UnFichierAbsentEstSignale)
{
    Ouvrir({}, {});
    QStringList messages;
    EXPECT_FALSE(MAJCaissesDepuisFichier(FBanc->Racine() + QStringLiteral("/absent.cai"), messages, KCommunCaisses));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Le fichier %1/absent.cai est introuvable !").arg(FBanc->Racine())});
}

TEST_F(FichierCaisses, ChaqueEnregistrementModifieOuAjouteSaLigne)
{
    Ouvrir({TypeBordereau("#A", "Ancien", "M", 3), LigneCaisse("#A", 100, 3, "431", "Ancien libellé")}, {});
    const QString f = Ecrire(QStringLiteral("C;#A;Caisse A;\r\n"
                                            "C;#N;Nouvelle \"caisse\";T\r\n"
                                            "L;#A;100;Maladie;F1;TRUE;x\r\n"
                                            "R;#A;100; ;4312;;;TRUE;;;;;;;;Maladie; plafonnée\r\n"
                                            "R;#A;101;421;;;;;NA;ORG;INST;SP;QU;LD1;7;Vieillesse\r\n"
                                            "X;ignorée\r\n"
                                            "T;#A;10;2011;6;TRUE;TRUE;1,5;2;;;;;3\r\n"
                                            "T;#A;11;2012;1;;TRUE;1,5;;;;;;;TRUE\r\n"));
    QStringList messages;
    ASSERT_TRUE(MAJCaissesDepuisFichier(f, messages, KCommunCaisses));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Mise à jour de la caisse - #A"), QStringLiteral("Mise à jour de la caisse - #N")}));
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, TB_LIB, TB_OPS FROM TYPE_BORDEREAU ORDER BY TB_CODE")),
              (QStringList{"#A|Caisse A|M", "#N|Nouvelle \"caisse\"|T"}));
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF FROM LIBELLE_DUCS")),
              QStringList{"#A|100|Maladie|F1|Vrai|Faux"});
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT RUB_CODE, PODC_SAL_DEB, PODC_SAL_CRE, PODC_EXCLURE, PODC_NAT_ASS, PODC_CODE_ORG, "
                                           "PODC_CODE_INST, PODC_CODE_SPEC, PODC_CODE_QUAL, LD_CODE, PODC_VERSION_CAISSE, PODC_LIB "
                                           "FROM LIGNE_CAISSE ORDER BY RUB_CODE")),
              (QStringList{"100|431|4312|Vrai|NULL|NULL|NULL|NULL|NULL|NULL|3|Maladie; plafonnée",
                           "101|421|NULL|Faux|NA|ORG|INST|SP|QU|LD1|7|Vieillesse"}));
    // 2011: the TCPP follows the CRDS and there is no flat-rate flag; 2012: the field after the
    // CRDS is skipped and the flat-rate flag comes last. Amounts left blank stay empty.
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT VARC_CODE, VARC_CRDS, VARC_TCPP, VARC_BASE_SAL, VARC_TX_SAL, VARC_MT_SAL, "
                                           "VARC_EXCEDENT_RETPREV, VARC_FORF_SOC FROM VAR_CAISSE ORDER BY VARC_CODE")),
              (QStringList{"10|Vrai|Vrai|1,5|2|NULL|3|Faux", "11|Faux|Faux|1,5|NULL|NULL|NULL|Vrai"}));
}

TEST_F(FichierCaisses, UnTauxDontLaCleNEstPasUnNombreArreteLaLectureApresLesLignesPrecedentes)
{
    Ouvrir({}, {});
    const QString f = Ecrire(QStringLiteral("C;#A;Caisse A;T\r\nT;#A;dix;2011;6;TRUE\r\nC;#B;Caisse B;T\r\n"));
    QStringList messages;
    EXPECT_THROW(MAJCaissesDepuisFichier(f, messages, KCommunCaisses), EConvertError);
    EXPECT_EQ(Lire(KCommunCaisses, QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU")), QStringList{"#A"});
}

TEST(LectureCaisses, LesTypesInconnusSontIgnores)
{
    TEnregistrementCaisse e;
    EXPECT_FALSE(LireEnregistrementCaisse(QString(), e));
    EXPECT_FALSE(LireEnregistrementCaisse(QStringLiteral("CC;#A"), e));
    EXPECT_FALSE(LireEnregistrementCaisse(QStringLiteral("c;#A"), e));
    ASSERT_TRUE(LireEnregistrementCaisse(QStringLiteral("C"), e));
    EXPECT_EQ(e.Table, QStringLiteral("TYPE_BORDEREAU"));
    EXPECT_TRUE(e.Colonnes.empty());
}

}   // namespace
