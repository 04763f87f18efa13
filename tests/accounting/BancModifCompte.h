// The account form's bench: the accounting bench with a dossier whose COMPTE has the columns of
// the form's tabs, the VAT codes, entry masks, groupings, alternative net accounts, units and a
// few entries; the real start-up registered (the form is the edits' account window), the
// administrator connected, and the caller's COMPTE table; Executer opens the launcher and drives
// the modal form.
#pragma once
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ScenarioX.h"

#include <QApplication>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace kwemodifcompte {

using namespace kwecompta;

inline const QString KColonnesCompte = QStringLiteral(
    "CPT_CODE:T13 CPT_LIB:T50 CPT_LIB1:T50 CPT_LIB2:T50 CPT_COL:B CPT_QTE:T1 CPT_ASSIMILE:T13 CPT_CATEG:T1 "
    "CPT_INTERDIT_SAISIE:B CPT_LETTRABLE:T1 CPT_JNL_CENTR:T1 CPT_ACT:T1 CPT_REGROUP_EC:T3 TVA_CODE:T16 CPT_COMPTE_REF:T13 "
    "CPT_CA3:T2 CPT_CA12:T2 CPT_TYPE_TVA:T1 CPT_INTRA_COMM:B CPT_ECR_TYPE:T6 CPT_HT_AUTO:B CPT_ANA:T1 CR_CODE:T16 "
    "CPT_POSTE_LIB:T50 CPT_CH_LIBRE1:B CPT_CH_LIBRE2:B CPT_CPT_COL:T13 CPT_NIV_REL:L CPT_SEUIL_REL:F BS_CODE:T16 CPT_DAS2:B "
    "CPT_LET_NON_RAN:B CPT_PEC_CODE:T10 CPT_MON:T3 CPT_DER_LET:T3");

inline TDescriptionBase CabinetModif()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    AjouterColonnes(d, QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CAB_CPT09:T1 CAB_CTRL_CPT:B"));
    d.Tables.push_back({QStringLiteral("PLAN_ECHEANCIER"), QStringLiteral("the payment plans"), QStringLiteral("PEC_CODE"),
                        QStringLiteral("PEC_CODE:T10 PEC_LIB:T50")});
    d.Lignes.push_back(Ligne(QStringLiteral("PLAN_ECHEANCIER"),
                             {{QStringLiteral("PEC_CODE"), QStringLiteral("P30")}, {QStringLiteral("PEC_LIB"), QStringLiteral("30 jours")}}));
    return d;
}

// D_COMPTA with every column of the form's tabs (or without some), the VAT codes, the entry masks,
// the groupings, the alternative net accounts, the units, and entries: 401100 in a validated
// entry, 401300 in an unvalidated one, 512000 with free-field values on its lines.
inline TDescriptionBase DossierModif(const QString& Colonnes = KColonnesCompte)
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LONG_CPT:L PAR_NIV_ANA:L PAR_ANA_NON_HIERARCHIQUE:B PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B "
                                   "PAR_SAISIE_ENC_CLIENT:B PAR_SAISIE_ENC_FOURN:B PAR_REL_DOSSIER:B PAR_DEPENSES_RECETTES:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_NIV_ANA"), 0}, {QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"), false},
                     {QStringLiteral("PAR_ANA6"), false}, {QStringLiteral("PAR_ANA7"), false}, {QStringLiteral("PAR_ANA12345"), false},
                     {QStringLiteral("PAR_SAISIE_ENC_CLIENT"), false}, {QStringLiteral("PAR_SAISIE_ENC_FOURN"), false},
                     {QStringLiteral("PAR_REL_DOSSIER"), true}, {QStringLiteral("PAR_DEPENSES_RECETTES"), true}})
                l.Valeurs.push_back(v);
    RemplacerTable(d, {QStringLiteral("COMPTE"), QStringLiteral("the account form"), QStringLiteral("CPT_CODE"), Colonnes});
    const auto compte = [&](const char* Code, const char* Lib, std::vector<std::pair<QString, QVariant>> Autres = {}) {
        const QString c = QString::fromLatin1(Code);
        std::vector<std::pair<QString, QVariant>> v{{QStringLiteral("CPT_CODE"), c},
                                                    {QStringLiteral("CPT_LIB"), QString::fromUtf8(Lib)},
                                                    {QStringLiteral("CPT_COL"), false},
                                                    {QStringLiteral("CPT_CATEG"), QString(CategorieCompte(c))}};
        if (Colonnes.contains(QStringLiteral("CPT_HT_AUTO")))
            v.push_back({QStringLiteral("CPT_HT_AUTO"), true});
        // A value given again replaces the default (a column named twice fails on MariaDB).
        for (auto& a : Autres) {
            auto i = std::find_if(v.begin(), v.end(), [&](const auto& x) { return x.first == a.first; });
            if (i != v.end())
                i->second = std::move(a.second);
            else
                v.push_back(std::move(a));
        }
        return Ligne(QStringLiteral("COMPTE"), std::move(v));
    };
    for (const TLigneBase& l :
         {compte("401100", "Fournisseur validé"), compte("401300", "Fournisseur brouillard"), compte("512000", "Banque"),
          compte("601000", "Achats"), compte("706000", "Prestations"), compte("C0001", "Client Un"),
          compte("F0009", "Fournisseur neuf"), compte("41", "CLIENTS", {{QStringLiteral("CPT_COL"), true}})})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("TVA"), QStringLiteral("the VAT codes"), QStringLiteral("TVA_CODE"),
                        QStringLiteral("TVA_CODE:T16 TVA_LIB:T32 TVA_TAUX:F")});
    d.Lignes.push_back(Ligne(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QStringLiteral("N20")},
                                                     {QStringLiteral("TVA_LIB"), QStringLiteral("Normal")},
                                                     {QStringLiteral("TVA_TAUX"), 20.0}}));
    d.Tables.push_back({QStringLiteral("ECRITURE_TYPE"), QStringLiteral("the entry masks"), QStringLiteral("ET_CODE"),
                        QStringLiteral("ET_CODE:T6 ET_LIB:T30 ET_MASQUE_SAISIE:B")});
    d.Tables.push_back({QStringLiteral("REGROUPEMENT"), QStringLiteral("the grouping codes"), QStringLiteral("REG_CODE"),
                        QStringLiteral("REG_CODE:T3 REG_LIBELLE:T50")});
    d.Tables.push_back({QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the alternative net accounts"),
                        QStringLiteral("CPT_CODE;ACH_CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 ACH_CPT_CODE:T13 ACH_FREQUENCE:L ACH_ORDRE:L")});
    for (const char* ht : {"706000", "707000"})
        d.Lignes.push_back(Ligne(QStringLiteral("AUTRE_COMPTE_HT"), {{QStringLiteral("CPT_CODE"), QStringLiteral("C0001")},
                                                                     {QStringLiteral("ACH_CPT_CODE"), QString::fromLatin1(ht)},
                                                                     {QStringLiteral("ACH_FREQUENCE"), 3},
                                                                     {QStringLiteral("ACH_ORDRE"), 1}}));
    d.Tables.push_back({QStringLiteral("UNITE"), QStringLiteral("the quantity units"), QStringLiteral("UN_CODE"),
                        QStringLiteral("UN_CODE:T10 UN_LIB:T30")});
    for (const auto& [u, l] : {std::pair{"KG", "Kilogramme"}, std::pair{"L", "Litre"}, std::pair{"M", "Mètre"}})
        d.Lignes.push_back(Ligne(QStringLiteral("UNITE"), {{QStringLiteral("UN_CODE"), QString::fromLatin1(u)},
                                                           {QStringLiteral("UN_LIB"), QString::fromUtf8(l)}}));
    d.Tables.push_back({QStringLiteral("UNITE_COMPTE"), QStringLiteral("the quantity units of the accounts"),
                        QStringLiteral("CPT_CODE;UN_CODE"), QStringLiteral("CPT_CODE:T13 UN_CODE:T10 UC_NUM_QTE:L")});
    for (const char* c : {"512000", "601000"})
        d.Lignes.push_back(Ligne(QStringLiteral("UNITE_COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                                  {QStringLiteral("UN_CODE"), QStringLiteral("KG")},
                                                                  {QStringLiteral("UC_NUM_QTE"), 1}}));
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the analytic rows of the entry lines"), QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:L LE_CODE:L SEC_CODE:T10 ANA_MONTANT:F")});
    // Lines 1 (401100) and 2 (401300) carry two analytic rows each, line 3 (512000) one.
    for (const auto& [ana, le] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}})
        d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("ANA_CODE"), ana},
                                                                {QStringLiteral("LE_CODE"), le},
                                                                {QStringLiteral("SEC_CODE"), QStringLiteral("S1")},
                                                                {QStringLiteral("ANA_MONTANT"), 10.0}}));
    d.Tables.push_back({QStringLiteral("PARAM_COMPTE_IMMO"), QStringLiteral("the depreciation settings of fixed-asset accounts"),
                        QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 PCI_ECO_MODE:T1 PCI_FIS_MODE:T1 PCI_ECO_DUREE:F PCI_FIS_DUREE:F PCI_ECO_COEFF:F "
                                       "PCI_FIS_COEFF:F PCI_ECO_TAUX:F PCI_FIS_TAUX:F PCI_UO_ECO:T20 PCI_UO_FIS:T20 "
                                       "PCI_TOTAL_UO_ECO:L PCI_TOTAL_UO_FIS:L")});
    d.Tables.push_back({QStringLiteral("NOTES_COMPTE"), QStringLiteral("the post notes"), QStringLiteral("CPT_CODE;NC_TYP"),
                        QStringLiteral("CPT_CODE:T13 NC_TYP:L NC_COL:T10 NC_DATE:D NC_NOTE:M")});
    d.Tables.push_back({QStringLiteral("CLT_MT_FORCE"), QStringLiteral("the clients' forced amounts"), QStringLiteral("CMF_CPT"),
                        QStringLiteral("CMF_CPT:T13 CMF_MONTANT:F")});
    d.Tables.push_back({QStringLiteral("PARAMETRE_SAISIE"), QStringLiteral("the free fields of entry lines"), QStringLiteral("PS_CODE"),
                        QStringLiteral("PS_CODE:L PS_CHAMP_LIBRE1_GESTION:B PS_CHAMP_LIBRE2_GESTION:B PS_CHAMP_LIBRE1_TYPE_CPT:T3 "
                                       "PS_CHAMP_LIBRE2_TYPE_CPT:T3 PS_CHAMP_LIBRE1_NATURE:T1 PS_CHAMP_LIBRE2_NATURE:T1")});
    // Field 1 on expense and revenue accounts (text), field 2 on balance-sheet accounts (amount).
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE_SAISIE"),
                             {{QStringLiteral("PS_CODE"), 1}, {QStringLiteral("PS_CHAMP_LIBRE1_GESTION"), true},
                              {QStringLiteral("PS_CHAMP_LIBRE2_GESTION"), true}, {QStringLiteral("PS_CHAMP_LIBRE1_TYPE_CPT"), QStringLiteral("CP")},
                              {QStringLiteral("PS_CHAMP_LIBRE2_TYPE_CPT"), QStringLiteral("B")},
                              {QStringLiteral("PS_CHAMP_LIBRE1_NATURE"), QStringLiteral("T")},
                              {QStringLiteral("PS_CHAMP_LIBRE2_NATURE"), QStringLiteral("M")}}));
    d.Tables.push_back({QStringLiteral("CLE_REPARTITION"), QStringLiteral("the distribution keys"), QStringLiteral("CR_CODE"),
                        QStringLiteral("CR_CODE:T16 CR_LIB:T50")});
    d.Tables.push_back({QStringLiteral("BUDGET_SECTION"), QStringLiteral("the budget sections"), QStringLiteral("BS_CODE"),
                        QStringLiteral("BS_CODE:T16 BS_LIB:T50")});
    RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                       QStringLiteral("ECR_CODE:L ECR_DATE_VAL:D")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L ECR_CODE:L CPT_CODE:T13 LE_CHAMP_LIBRE1:T50 LE_CHAMP_LIBRE2:T50")});
    d.Tables.push_back({QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the entries' history"), QStringLiteral("HE_CODE"),
                        QStringLiteral("HE_CODE:L")});
    d.Tables.push_back({QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the entry lines' history"),
                        QStringLiteral("HLE_CODE"),
                        QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13 HLE_CHAMP_LIBRE1:T50 HLE_CHAMP_LIBRE2:T50")});
    d.Tables.push_back({QStringLiteral("ARCHIVAGE"), QStringLiteral("the archived balances"), QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13")});
    d.Tables.push_back({QStringLiteral("ARCHIVAGE_NOTES"), QStringLiteral("the archived notes"), QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13")});
    d.Tables.push_back({QStringLiteral("PARAMETRE_COMPTA"), QStringLiteral("the accounting settings"), QStringLiteral("PAR_CODE"),
                        QStringLiteral("PAR_CODE:L PAR_ZUZO_GENAUTO_IMMO:T1")});
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE_COMPTA"), {{QStringLiteral("PAR_CODE"), 1},
                                                                  {QStringLiteral("PAR_ZUZO_GENAUTO_IMMO"), QStringLiteral("O")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_DATE_VAL"), 45000.0}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2}, {QStringLiteral("ECR_DATE_VAL"), 0.0}}));
    for (const auto& [le, ecr, cpt] : std::vector<std::tuple<int, int, const char*>>{{1, 1, "401100"}, {2, 2, "401300"}, {3, 2, "512000"}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), le},
                                                                    {QStringLiteral("ECR_CODE"), ecr},
                                                                    {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                                    {QStringLiteral("LE_CHAMP_LIBRE1"), QStringLiteral("libre 1")},
                                                                    {QStringLiteral("LE_CHAMP_LIBRE2"), QStringLiteral("libre 2")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("C0009")},
                                                         {QStringLiteral("BAL_DEB_N"), 0.0},
                                                         {QStringLiteral("BAL_CRE_N"), 0.0},
                                                         {QStringLiteral("CPT_CATEG"), QStringLiteral("F")}}));
    return d;
}

// The same dossier with analytics on classes 1 to 5 (one level).
inline TDescriptionBase DossierAnalytique()
{
    TDescriptionBase d = DossierModif();
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (auto& [c, v] : l.Valeurs) {
                if (c == QStringLiteral("PAR_NIV_ANA"))
                    v = 1;
                else if (c == QStringLiteral("PAR_ANA12345"))
                    v = true;
            }
    return d;
}

inline TDescriptionBase CommunDroits()
{
    TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    for (const char* f : {"CCCG", "CCCF"})
        d.Lignes.push_back({QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QString::fromLatin1(f)},
                                                         {QStringLiteral("FONC_LIB"), QString::fromLatin1(f)}}});
    return d;
}

// The online copy of the dossier's accounts: COMPTE (with or without the post label) and the
// other tables that name an account.
inline TDescriptionBase DescriptionCopieComptes(bool AvecPoste)
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    QString colonnes = QStringLiteral("CPT_CODE:T13 CPT_CATEG:T1 CPT_LIB:T50 CPT_LETTRABLE:T1 CPT_JNL_CENTR:T1 CPT_COL:L CPT_ACT:T1 "
                                      "CPT_REGROUP_EC:T3 TVA_CODE:T16 CPT_COMPTE_REF:T13 CPT_ECR_TYPE:T6 CPT_HT_AUTO:L "
                                      "CPT_INTERDIT_SAISIE:L CPT_ANA:T1 CR_CODE:T16 CPT_INTRA_COMM:L");
    if (AvecPoste)
        colonnes += QStringLiteral(" CPT_POSTE_LIB:T50");
    d.Tables.push_back({QStringLiteral("COMPTE"), QStringLiteral("the online accounts"), QStringLiteral("CPT_CODE"), colonnes});
    for (const QString& t : TablesCompteWeb())
        if (t == QStringLiteral("AUTRE_COMPTE_HT"))
            d.Tables.push_back({t.toLower(), QStringLiteral("online"), QString(),
                                QStringLiteral("cpt_code:T13 ach_cpt_code:T13 ach_frequence:L ach_ordre:L")});
        else if (t != QStringLiteral("COMPTE"))
            d.Tables.push_back({t, QStringLiteral("online"), QString(), QStringLiteral("CPT_CODE:T13")});
    return d;
}

// The dossier open with the real start-up (the form registered as the edits' account window),
// the administrator connected, and the caller's COMPTE table.
class BancModifCompte {
public:
    // LierDossier, when given, binds the module's dossier base in place of the bench's own (a
    // workstation of another process on the first one's dossier).
    explicit BancModifCompte(TDescriptionBase Dossier = DossierModif(), kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                             std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt,
                             const std::function<void()>& LierDossier = {})
        : FBanc(CabinetModif(), std::move(Dossier), Moteur, std::move(Serveur), CommunDroits())
    {
        if (LierDossier)
            LierDossier();
        else
            FBanc.OuvrirDossierCompta();
        DataModuleBDDCompta()->OuvrirCommun(false);
        DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("ADMIN");
        InitialiserComptabilite();
        Comptes.SetDataBase(DataModuleBDDCompta()->DatabaseD_COMPTA());
        Comptes.SetTableName(QStringLiteral("COMPTE"));
        Comptes.SetIndexName(QStringLiteral("PrimaryKey"));
        Comptes.Open();
    }

    // Opens the launcher on a new account (Nouveau) or an existing one, runs Pilote on the modal
    // form, and answers Executer's result.
    bool Executer(const QString& Numero, bool Nouveau, const std::function<void(TFormModifCompte&)>& Pilote,
                  bool ModifNum = true, TTypePageControlActive Onglet = TTypePageControlActive::Compte)
    {
        if (Nouveau) {
            Comptes.Append();
            Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(Numero);
        } else
            EXPECT_TRUE(Comptes.FindKey({Variant(Numero)}));
        bool pilote = false;
        kwetest::TScenarioX scenario(QStringLiteral("modif-compte"),
                                     {kwetest::QuandModale<TFormModifCompte>(QStringLiteral("the account form"), [&](TFormModifCompte& f) {
                                         pilote = true;
                                         QPointer<TFormModifCompte> forme(&f);
                                         Pilote(f);
                                         if (forme && forme->isVisible())
                                             QTest::keyClick(forme->BitBtnAnnuler, Qt::Key_Escape);
                                     })});
        TModifCompte lanceur;
        lanceur.SetTableCompte(&Comptes);
        lanceur.SetModifNum(ModifNum);
        const bool r = lanceur.Executer(Onglet);
        EXPECT_TRUE(pilote);
        CptCode = lanceur.CptCode();
        return r;
    }
    QString Valeur(const QString& Sql) const { return TBancCompta::Valeur(FBanc.BaseDossier(), Sql); }
    void Sql(const QString& Texte) { TBancCompta::Executer(FBanc.BaseDossier(), Texte); }

    TBancCompta FBanc;
    TKWETable Comptes;
    QString CptCode;
};

}   // namespace kwemodifcompte
