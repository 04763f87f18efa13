// The bank-statement lines categorised on the web taken back into the dossier: statement 7 (line 1
// on an expense account at 20 %, line 2 split with its own VAT line, line 3 on an account whose VAT
// code is "NON_AFFECTE", line 4 on an account whose VAT code has no account) and statement 9,
// announced but without any line in the dossier. The online copy on the private MariaDB.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/accounting_closing/ServiceOptionsNorvik.h"
#include "tests/fixtures/TestSupport.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

TDescriptionBase CabinetReleves()
{
    TDescriptionBase d = kwecompta::DescriptionCabinetReleves();
    kwecompta::AjouterColonnes(d, QStringLiteral("KWE_BANQUE"), QStringLiteral("KWE_CODE_REPLICA:L KWE_AVANC:L"));
    for (int code : {7, 9})
        for (kwebases::TLigneBase& l : d.Lignes)
            if (l.Table == QStringLiteral("KWE_BANQUE") && l.Valeurs.front().second.toInt() == code)
                l.Valeurs.push_back({QStringLiteral("KWE_AVANC"), 0});
    d.Lignes.push_back(Ligne(QStringLiteral("KWE_BANQUE"), {{QStringLiteral("KWE_CODE"), 9}, {QStringLiteral("KWE_JNL"), QStringLiteral("BQ")},
                                                           {QStringLiteral("KWE_AVANC"), 0}}));
    return d;
}

// The dossier: the statement lines with their modified values, the VAT codes and their accounts.
TDescriptionBase DossierReleves()
{
    TDescriptionBase d = kwecompta::DescriptionDossierNotes();
    kwecompta::RemplacerTable(d, {QStringLiteral("KWE_BANQUE_LIGNE"), QStringLiteral("the statement lines"), QStringLiteral("KWE_LI_CODE"),
                                  QStringLiteral("KWE_LI_CODE:A KWE_CODE:L KWE_LI_LOT:L KWE_LI_ORDRE:L KWE_LI_CPT:T13 KWE_LI_PIE:T20 "
                                                 "KWE_LI_PIEM:T20 KWE_LI_LIB:T90 KWE_LI_LIBM:T90 KWE_LI_DEB:C KWE_LI_DEBM:C KWE_LI_CRE:C "
                                                 "KWE_LI_CREM:C KWE_LI_NAT:T1 KWE_LI_NATM:T1 KWE_LI_NOTE:T100 KWE_LI_DAT:D KWE_LI_DATM:D "
                                                 "KWE_LI_GED:T32")});
    auto ligne = [](int Code, int Releve, double Deb) {
        return Ligne(QStringLiteral("KWE_BANQUE_LIGNE"),
                     {{QStringLiteral("KWE_LI_CODE"), Code}, {QStringLiteral("KWE_CODE"), Releve}, {QStringLiteral("KWE_LI_LOT"), 1},
                      {QStringLiteral("KWE_LI_ORDRE"), Code}, {QStringLiteral("KWE_LI_CPT"), QString()},
                      {QStringLiteral("KWE_LI_PIE"), QStringLiteral("B%1").arg(Code)}, {QStringLiteral("KWE_LI_LIB"), QStringLiteral("Ligne %1").arg(Code)},
                      {QStringLiteral("KWE_LI_DEB"), Deb}, {QStringLiteral("KWE_LI_DEBM"), Deb}, {QStringLiteral("KWE_LI_CRE"), 0.0},
                      {QStringLiteral("KWE_LI_CREM"), 0.0}, {QStringLiteral("KWE_LI_NAT"), QStringLiteral("O")},
                      {QStringLiteral("KWE_LI_NATM"), QStringLiteral("O")}, {QStringLiteral("KWE_LI_NOTE"), QString()},
                      {QStringLiteral("KWE_LI_DAT"), J(Code, 3, 2024)}, {QStringLiteral("KWE_LI_GED"), QString()}});
    };
    for (const auto& [code, releve, deb] : std::vector<std::tuple<int, int, double>>{{1, 7, 120}, {2, 7, 50}, {3, 7, 30}, {4, 7, 24}, {5, 8, 900}})
        d.Lignes.push_back(ligne(code, releve, deb));
    kwecompta::AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("TVA_CODE:T16"));
    for (const auto& [cpt, tva] : std::vector<std::pair<const char*, const char*>>{
             {"60600000", "N20"}, {"62600000", "NON_AFFECTE"}, {"61300000", "SANS"}, {"44566000", ""}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(cpt)}, {QStringLiteral("CPT_COL"), false},
                                                            {QStringLiteral("TVA_CODE"), QString::fromLatin1(tva)}}));
    kwecompta::RemplacerTable(d, {QStringLiteral("TVA"), QStringLiteral("the VAT codes"), QStringLiteral("TVA_CODE;TVA_TAUX"),
                                  QStringLiteral("TVA_CODE:T16 TVA_TAUX:F TVA_CPT_DEDUCTIBLE:T13 TVA_CPT_COLLECTEE:T13 TVA_CA3_DED:T3 "
                                                 "TVA_CA12_DED:T3 TVA_CA3_COL:T3 TVA_CA12_COL:T3 TVA_DATE_VALIDITE:D")});
    for (const auto& [code, ded, col] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"N20", "44566000", "44571000"}, {"SANS", "", ""}})
        d.Lignes.push_back(Ligne(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QString::fromLatin1(code)}, {QStringLiteral("TVA_TAUX"), 20.0},
                                                         {QStringLiteral("TVA_CPT_DEDUCTIBLE"), QString::fromLatin1(ded)},
                                                         {QStringLiteral("TVA_CPT_COLLECTEE"), QString::fromLatin1(col)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TACHE"), {{QStringLiteral("TA_CODE"), 1}, {QStringLiteral("TA_SUJET"), QStringLiteral("Relevé")},
                                                       {QStringLiteral("TA_TERMINE"), true}, {QStringLiteral("ECR_CODE"), 0},
                                                       {QStringLiteral("KWE_CODE"), 7}}));
    return d;
}

// One row of the reviewed lines, as the review window leaves them.
struct TLigneTemp {
    int LiCode;
    const char* Compte;
    double Deb;
    const char* Lib;
    bool Ventile;
};

class TBancReleves {
public:
    explicit TBancReleves(const kwetest::TServeurMariaDB& Serveur, bool OptionTessan = true)
        : FBanc(CabinetReleves(), DossierReleves(), kwebases::TMoteurBase::Jet, std::nullopt, kwecompta::DescriptionCommunNotes(true))
    {
        FBanc.OuvrirDossierCompta();
        FBanc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
        FTemp = std::make_unique<kwebases::TBaseConstruite>(kwecompta::DescriptionTempNotes(), kwebases::TMoteurBase::Jet, FBanc.Racine());
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, kwerecup::DescriptionCopieEcritures());
        // The web bank option of the dossier, as the client service gives it.
        if (OptionTessan)
            FOptions.emplace(QStringList{QStringLiteral("_OPTION_TESSAN")});
        // Statement 7 holds lines 1 to 4 on the web; statement 9 only a line the dossier lacks.
        FCopie->Brut(QStringLiteral("UPDATE KWE_BANQUE_INFO SET KWE_CODE = 7 WHERE KWE_LI_CODE = 3"));
        FCopie->Brut(QStringLiteral("INSERT INTO KWE_BANQUE_INFO (KWE_CODE, KWE_LI_CODE, KWE_LIB, KWE_DEB, KWE_CRE) VALUES (7, 4, 'Assurance', 24, 0), "
                                    "(9, 99, 'Inconnue', 5, 0)"));
        FCopie->Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_COMMENTAIRE, SE_REQUETE) VALUES (50, 'CIRB', '', '9')"));
        FCopie->Brut(QStringLiteral("UPDATE TACHE SET TA_NOTE = 'Merci' WHERE KWE_CODE = 7"));
        KWEBdd::Executer(QStringLiteral("DB_TEMP"),
                         QStringLiteral("CREATE TABLE TMP_RECUP_KWE_BANQUE (TMP_KWE_CODE COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, KWE_LI_CODE "
                                        "INTEGER, KWE_DATE DATETIME, KWE_LIB VARCHAR(90), KWE_LIBCPLT VARCHAR(250), KWE_PIECE VARCHAR(8), "
                                        "KWE_NOTE VARCHAR(250), KWE_CRE DOUBLE, KWE_DEB DOUBLE, KWE_CPT VARCHAR (13), KWE_VENTILE BIT, "
                                        "KWE_CODE INTEGER, KWE_LI_GED VARCHAR (32))"));
        for (const TLigneTemp& l : std::vector<TLigneTemp>{{1, "60600000", 120, "Achat \"ACME\" l'été", false},
                                                           {2, "", 50, "Fournitures", true},
                                                           {2, "60600000", 40, "Papier", false},
                                                           {2, "44566000", 10, "TVA papier", false},
                                                           {3, "62600000", 30, "Cotisation", false},
                                                           {4, "61300000", 24, "Assurance", false}})
            AjouterTemp(l);
    }
    void AjouterTemp(const TLigneTemp& l)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                      QStringLiteral("INSERT INTO TMP_RECUP_KWE_BANQUE (KWE_LI_CODE, KWE_DATE, KWE_PIECE, KWE_LIB, KWE_CPT, KWE_CRE, "
                                                     "KWE_DEB, KWE_NOTE, KWE_CODE, KWE_LI_GED, KWE_VENTILE) VALUES (:LI, :DAT, :PIE, :LIB, :CPT, 0, "
                                                     ":DEB, '', 7, :GED, :VENT)"),
                                      false);
        q->ParamByName(QStringLiteral("LI")).SetAsInteger(l.LiCode);
        q->ParamByName(QStringLiteral("DAT")).SetDataType(ftFloat);
        q->ParamByName(QStringLiteral("DAT")).SetAsFloat(J(l.LiCode, 3, 2024).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        q->ParamByName(QStringLiteral("PIE")).SetAsString(QStringLiteral("B%1").arg(l.LiCode));
        q->ParamByName(QStringLiteral("LIB")).SetAsString(QString::fromUtf8(l.Lib));
        q->ParamByName(QStringLiteral("CPT")).SetAsString(QString::fromLatin1(l.Compte));
        q->ParamByName(QStringLiteral("DEB")).SetAsCurrency(Currency::FromDouble(l.Deb));
        q->ParamByName(QStringLiteral("GED")).SetAsString(l.LiCode == 1 ? QStringLiteral("GED;5") : QString());
        q->ParamByName(QStringLiteral("VENT")).SetAsBoolean(l.Ventile);
        q->ExecSQL();
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    kwecompta::TBancCompta& Banc() { return FBanc; }

private:
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FTemp;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
    std::optional<kwecompta::TServiceOptionsNorvik> FOptions;
};

QStringList LignesReleve(int KweCode)
{
    return kwecompta::LignesDossier(
        QStringLiteral("SELECT KWE_LI_ORDRE, KWE_LI_CPT, KWE_LI_LIB, KWE_LI_DEB, KWE_LI_DEBM, KWE_LI_CREM, KWE_LI_NAT, KWE_LI_NATM, KWE_LI_NOTE, "
                       "KWE_LI_DATM, KWE_LI_GED FROM KWE_BANQUE_LIGNE WHERE KWE_CODE = %1 ORDER BY KWE_LI_ORDRE, KWE_LI_CODE")
            .arg(KweCode));
}

QStringList Rapport(const TRecuperationCptKWEBanque& R)
{
    QStringList l;
    for (int i = 0; i < R.FormErreurKweBanque()->ListBoxErreurs()->count(); ++i)
        l << R.FormErreurKweBanque()->ListBoxErreurs()->item(i)->text();
    return l;
}

TEST(RecuperationCptKWEBanque, VentilationAutomatiqueDeLaTVAEtAvancement)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancReleves banc(serveur);
    TRecuperationCptKWEBanque r;
    EXPECT_TRUE(r.Executer());
    // Both "CIRB" rows of statement 7 give it once.
    EXPECT_EQ(r.ListeReleve(), (QList<int>{7, 9}));
    EXPECT_EQ(r.NbErreurs(), 1);
    // Line 1: 120.00 becomes 100.00 on the expense account and 20.00 on the deductible account
    // (after the statement's highest order, 4); line 2 keeps its source line (order 0, "M", no
    // modified amount) and its split lines (orders 1 and 2), not split again since one is on a
    // 445 account; lines 3 and 4 are taken as they are.
    EXPECT_EQ(LignesReleve(7),
              (QStringList{
                  QStringLiteral("0||Fournitures|50|0|0|M|M||02/03/2024|"),
                  QStringLiteral("1|60600000|Ligne 1|120|100|0|O|M|Ligne ventilée||GED;5"),
                  QStringLiteral("1|60600000|Papier|40|40|0|A|A|Ligne ventilée|02/03/2024|"),
                  QStringLiteral("2|44566000|TVA papier|10|10|0|A|A|Ligne ventilée|02/03/2024|"),
                  QStringLiteral("3|62600000|Ligne 3|30|30|0|O|O|Ligne ventilée||"),
                  QStringLiteral("4|61300000|Ligne 4|24|24|0|O|O|Ligne ventilée||"),
                  QStringLiteral("5|44566000|Achat \"ACME\" l'été|0|20|0|A|A||01/03/2024|"),
              }));
    EXPECT_EQ(LignesReleve(8).size(), 1);
    EXPECT_EQ(Rapport(r),
              (QStringList{QStringLiteral("Compte-rendu de la ventilation automatique de la TVA lors de l'intégration des relevés bancaires"),
                           QStringLiteral("1 ligne(s) non ventilée(s) automatiquement."), QString(), QStringLiteral("Merci"), QString(),
                           QStringLiteral("Le compte de TVA pour le code \"SANS\" n'est pas renseigné. Impossible de ventiler automatiquement la "
                                          "ligne \"Assurance\" (solde: 24,00 €) avec le compte \"61300000\"."),
                           QString(), QString(), QString(), QString()}));
    // Statement 7 fully categorised; statement 9 has no line in the dossier.
    EXPECT_EQ(kwecompta::TBancCompta::Valeur(banc.Banc().BaseCabinet(), QStringLiteral("SELECT KWE_AVANC FROM KWE_BANQUE WHERE KWE_CODE = 7")),
              QStringLiteral("100"));
    EXPECT_EQ(kwecompta::TBancCompta::Valeur(banc.Banc().BaseCabinet(), QStringLiteral("SELECT KWE_AVANC FROM KWE_BANQUE WHERE KWE_CODE = 9")),
              QStringLiteral("-1"));
    // On the web, statement 7 is gone, with its own announcements only; statement 9 stays.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT KWE_CODE, COUNT(*) FROM KWE_BANQUE_INFO GROUP BY KWE_CODE ORDER BY KWE_CODE")),
              QStringList{QStringLiteral("9|1")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM KWE_BANQUE_VENTILE")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_FONC_CODE, COUNT(*) FROM SYNCHRO_ENREG GROUP BY SE_FONC_CODE ORDER BY SE_FONC_CODE")),
              (QStringList{QStringLiteral("CCOR|7"), QStringLiteral("CIRB|1"), QStringLiteral("CLET|1"), QStringLiteral("CPLC|2")}));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM TACHE WHERE KWE_CODE = 7")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT COUNT(*) FROM TACHE WHERE KWE_CODE = 7")), QStringList{QStringLiteral("0")});
}

TEST(RecuperationCptKWEBanque, LesLignesVentileesSuccessivesPrennentDesOrdresCroissants)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancReleves banc(serveur);
    // Line 2 split into two lines on an expense account at 20 %, each split again into its net and
    // its VAT: the second split line follows the first one's VAT line.
    KWEBdd::Executer(QStringLiteral("DB_TEMP"), QStringLiteral("DELETE FROM TMP_RECUP_KWE_BANQUE WHERE KWE_LI_CODE = 2"));
    for (const TLigneTemp& l : std::vector<TLigneTemp>{{2, "", 60, "Fournitures", true}, {2, "60600000", 36, "Papier", false},
                                                       {2, "60600000", 24, "Encre", false}})
        banc.AjouterTemp(l);
    TRecuperationCptKWEBanque r;
    EXPECT_TRUE(r.Executer());
    QStringList ligne2;
    for (const QString& l : LignesReleve(7))
        if (l.contains(QStringLiteral("|02/03/2024|")))
            ligne2 << l;
    EXPECT_EQ(ligne2, (QStringList{
                          QStringLiteral("0||Fournitures|60|0|0|M|M||02/03/2024|"),
                          QStringLiteral("1|60600000|Papier|0|30|0|A|A|Ligne ventilée|02/03/2024|"),
                          QStringLiteral("2|44566000|Papier|0|6|0|A|A|Ligne ventilée|02/03/2024|"),
                          QStringLiteral("3|60600000|Encre|0|20|0|A|A|Ligne ventilée|02/03/2024|"),
                          QStringLiteral("4|44566000|Encre|0|4|0|A|A|Ligne ventilée|02/03/2024|"),
                      }));
}

TEST(RecuperationCptKWEBanque, SansLeProduitBancaireRienNEstVentileEtLeCompteRenduSeVide)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancReleves banc(serveur, false);
    TRecuperationCptKWEBanque r;
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(r.NbErreurs(), 0);
    EXPECT_TRUE(Rapport(r).isEmpty());
    const QStringList lignes = LignesReleve(7);
    EXPECT_TRUE(lignes.contains(QStringLiteral("1|60600000|Ligne 1|120|120|0|O|O|Ligne ventilée||GED;5"))) << lignes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lignes.size(), 6);
}

TEST(RecuperationCptKWEBanque, UnNumeroDeReleveQuiNEstPasUnEntierEstSignaleEtIgnore)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancReleves banc(serveur);
    banc.Copie().Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_COMMENTAIRE, SE_REQUETE) VALUES (99, 'CIRB', '', '7 OR 1')"));
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("OK")});
    TRecuperationCptKWEBanque r;
    EXPECT_TRUE(r.Executer());
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages.front().contains(QStringLiteral("7 OR 1"))) << repondeur.Messages.front().toStdString();
    EXPECT_EQ(r.ListeReleve(), (QList<int>{7, 9}));
    EXPECT_EQ(LignesReleve(7).size(), 7);
    // The row that was not understood stays for the firm to look at.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_REQUETE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB' ORDER BY SE_CODE")),
              (QStringList{QStringLiteral("9"), QStringLiteral("7 OR 1")}));
}

TEST(RecuperationCptKWEBanque, UnEchecLocalNeLaisseRienEtLeWebGardeLeReleve)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancReleves banc(serveur);
    // The last local statement (the statement's task) fails: the dossier has no TACHE table.
    kwecompta::TBancCompta::Executer(banc.Banc().BaseDossier(), QStringLiteral("DROP TABLE TACHE"));
    const QStringList avant = LignesReleve(7);
    TRecuperationCptKWEBanque r;
    EXPECT_THROW(r.Executer(), Exception);
    EXPECT_EQ(LignesReleve(7), avant);
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM KWE_BANQUE_INFO WHERE KWE_CODE = 7")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'")), QStringList{QStringLiteral("3")});
}

}   // namespace
