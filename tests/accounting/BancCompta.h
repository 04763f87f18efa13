// The accounting data module on real files: a commons folder holding C_COMMUN and C_COMPTA (Jet
// stand-in files, their structure files in the "Base" folder), the dossier 01 D1 with its
// D_COMPTA in the accounting folder, the common data module bound to C_COMMUN with firm 01 and
// dossier D1 open, and the accounting data module binding its own bases. The descriptions extend
// those of the common fixture with what the accounting data module reads: the cycles and their
// roots, the review works' cycles and the common settings in C_COMPTA; the declared journal, the
// review columns of the balance, the cycle visas and the pending de-revisions in D_COMPTA. The
// accounting hooks that are no window are filled as the program's start-up fills them; the windows
// are left to the tests that drive them.
#pragma once
#include "accounting/U_Comptabilite.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include <QFileInfo>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace kwecompta {

using kwebases::TDescriptionBase;
using kwebases::TLigneBase;
using kwebases::TTableBase;

// The columns of Colonnes that the table Table of d lacks added to it (a table taken from the
// delivered descriptions already holds them).
inline void AjouterColonnes(TDescriptionBase& d, const QString& Table, const QString& Colonnes)
{
    for (TTableBase& t : d.Tables)
        if (t.Nom == Table)
            for (const QString& c : Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (!TableAColonne(t, NomColonne(c)))
                    t.Colonnes += QLatin1Char(' ') + c;
}

inline void RemplacerTable(TDescriptionBase& d, TTableBase Table)
{
    std::erase_if(d.Tables, [&](const TTableBase& t) { return t.Nom == Table.Nom; });
    std::erase_if(d.Lignes, [&](const TLigneBase& l) { return l.Table == Table.Nom; });
    d.Tables.push_back(std::move(Table));
}

inline TLigneBase Ligne(const QString& Table, std::vector<std::pair<QString, QVariant>> Valeurs)
{
    return TLigneBase{Table, std::move(Valeurs)};
}

// C_COMPTA: firm 01's settings row (firm A's too), the standard cycles 1, 2, 3, A to N with "K"
// the others' cycle, the roots 4 (A), 40 (B), 401 (C) and 12 (L), no CYCLE_ORI row, cycle
// version 3.
inline TDescriptionBase DescriptionComptaCabinetCycles()
{
    TDescriptionBase d = kwebases::DescriptionComptaCabinet();
    AjouterColonnes(d, QStringLiteral("CABINET_PARAMETRE"),
                    QStringLiteral("CAB_DOS_CODE:T10 CAB_ECH:B CAB_SAISIE_SUPERV:T1 CAB_NOTES_SYNTHESE_AUTO:T1 CAB_LA0:T20"));
    d.Tables.push_back({QStringLiteral("CYCLE"), QStringLiteral("the review cycles"), QStringLiteral("CYC_CODE"),
                        QStringLiteral("CYC_CODE:T1 CYC_LIB:T50 CYC_AUTRES:B")});
    d.Tables.push_back({QStringLiteral("RACINE_CYCLE"), QStringLiteral("the account roots of each cycle"),
                        QStringLiteral("CYC_CODE;RC_RACINE"), QStringLiteral("RC_RACINE:T13 CYC_CODE:T1"),
                        {QStringLiteral("RAC_CODE=RC_RACINE"), QStringLiteral("CYC_CODE=CYC_CODE")}});
    d.Tables.push_back({QStringLiteral("CYCLE_ORI"), QStringLiteral("the cycles of the review works"),
                        QStringLiteral("ORI_CODE;CYC_CODE"), QStringLiteral("ORI_CODE:L CYC_CODE:T1")});
    d.Tables.push_back({QStringLiteral("PARAMETRAGE"), QStringLiteral("the common accounting settings"),
                        QStringLiteral("PAR_CODE"), QStringLiteral("PAR_CODE:L PAR_VER_CYCLE:L")});
    for (const QChar c : QStringLiteral("123ABCDEFGHIJKLMN"))
        d.Lignes.push_back(Ligne(QStringLiteral("CYCLE"), {{QStringLiteral("CYC_CODE"), QString(c)},
                                                           {QStringLiteral("CYC_LIB"), QStringLiteral("Cycle ") + c},
                                                           {QStringLiteral("CYC_AUTRES"), c == QLatin1Char('K')}}));
    for (const auto& [racine, cycle] : std::vector<std::pair<const char*, const char*>>{
             {"4", "A"}, {"40", "B"}, {"401", "C"}, {"12", "L"}})
        d.Lignes.push_back(Ligne(QStringLiteral("RACINE_CYCLE"), {{QStringLiteral("RC_RACINE"), QString::fromLatin1(racine)},
                                                                  {QStringLiteral("CYC_CODE"), QString::fromLatin1(cycle)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRAGE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_VER_CYCLE"), 3}}));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("CABINET_PARAMETRE")) {
            l.Valeurs.push_back({QStringLiteral("CAB_DOS_CODE"), QStringLiteral("D1")});
            l.Valeurs.push_back({QStringLiteral("CAB_ECH"), true});
            l.Valeurs.push_back({QStringLiteral("CAB_SAISIE_SUPERV"), QStringLiteral("O")});
            l.Valeurs.push_back({QStringLiteral("CAB_NOTES_SYNTHESE_AUTO"), QStringLiteral("N")});
            l.Valeurs.push_back({QStringLiteral("CAB_LA0"), QStringLiteral("ligne  ")});
        }
    return d;
}

// The columns of JOURNAL the accounting data module declares.
inline QString ColonnesJournal()
{
    QString c = QStringLiteral("JNL_CODE:T4 JNL_LIB:T30 JNL_NATURE:L JNL_TYPE:T1 JNL_TVA:F JNL_CPT_TVA:T13 "
                               "JNL_CONTR_AUTO:T1 JNL_DER_MOIS:L JNL_DER_ANNEE:L");
    for (int i = 0; i <= 4; ++i)
        c += QStringLiteral(" JNL_RI%1:T13").arg(i);
    for (int i = 0; i <= 9; ++i)
        c += QStringLiteral(" JNL_CF%1:T13").arg(i);
    c += QStringLiteral(" JNL_QTE:T1 JNL_RECH_CPT:T1 JNL_GESTION_TVA:T1 JNL_RAZ_LIB:T1 JNL_RAZ_NUM_CPT:T1 JNL_DUP_INT:T1 "
                        "JNL_ECH:T1 JNL_LIB_CONTR:T40 ARBOGED_ID:L ARBOGED_CH:T255 JNL_DATE_BLOQ:D JNL_MON:T1 "
                        "JNL_DER_PIECE:T16 JNL_BRIVOLA:B JNL_EXT:B JNL_MASQ_PIECE:T128 JNL_MASQ_DATE:T20 "
                        "JNL_RUPT_JOUR:B JNL_AJOUT_TIERS:T1 JNL_NUM_FACT:T1 JNL_AUTO_DUP_LIB:T1 JNL_PAR_SAISIE:M");
    return c;
}

// D_COMPTA of dossier 01 D1: the settings of the common fixture with the publication mode, the
// new-chart switch, the cycle version 2 and the dossier's "O"/"N"/"C" settings; accounts
// 401000 and 512000 (non-collective, 401000 counted in quantities) and the collectives; the
// journals AC (purchases, "A") and VT; the balance rows with every column (601000 and
// 512000 without visa, 121000 and 120000 with a visa, 129000 without); the cycle visas of A and B.
inline TDescriptionBase DescriptionComptaDossierCycles()
{
    using kwebases::details::J;
    TDescriptionBase d = kwebases::DescriptionComptaDossier();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_MODE_PUBLICATION_SELVO:L PAR_UTIL_NPC:B PAR_VER_CYCLE:L PAR_ECH:T1 PAR_QTE:B "
                                   "PAR_GESTION_MULTI_HT:B PAR_RAPP_BQ:T3 PAR_DATE_VALEUR_SELVO:D PAR_SAISIE_SUPERV:T1 "
                                   "PAR_NOTES_SYNTHESE_AUTO:T1 PAR_WS_TELVIX_UTIL:T30"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 1}, {QStringLiteral("PAR_UTIL_NPC"), false},
                     {QStringLiteral("PAR_VER_CYCLE"), 2}, {QStringLiteral("PAR_ECH"), QStringLiteral("C")},
                     {QStringLiteral("PAR_QTE"), true}, {QStringLiteral("PAR_GESTION_MULTI_HT"), false},
                     {QStringLiteral("PAR_RAPP_BQ"), QStringLiteral(" M ")}, {QStringLiteral("PAR_SAISIE_SUPERV"), QStringLiteral("C")},
                     {QStringLiteral("PAR_NOTES_SYNTHESE_AUTO"), QStringLiteral("C")},
                     {QStringLiteral("PAR_DATE_VALEUR_SELVO"), J(15, 3, 2024)}})
                l.Valeurs.push_back(v);
    // One COMPTE table holds the collectives too (CPT_COL), as the module reads it.
    RemplacerTable(d, {QStringLiteral("COMPTE"), QStringLiteral("the accounts and collectives"), QStringLiteral("CPT_CODE"),
                       QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_LIB1:T50 CPT_LIB2:T50 CPT_COL:B CPT_QTE:T1 CPT_ASSIMILE:T13")});
    auto compte = [](const char* Code, const char* Lib, bool Col, const char* Qte, const char* Assimile) {
        return Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(Code)},
                                                {QStringLiteral("CPT_LIB"), QString::fromLatin1(Lib)},
                                                {QStringLiteral("CPT_COL"), Col},
                                                {QStringLiteral("CPT_QTE"), QString::fromLatin1(Qte)},
                                                {QStringLiteral("CPT_ASSIMILE"), QString::fromLatin1(Assimile)}});
    };
    for (const TLigneBase& l : {compte("401000", "Fournisseurs", false, "O", ""), compte("512000", "Banque", false, "N", ""),
                                compte("471000", "Attente", false, "N", " 601000 "), compte("41", "CLIENTS", true, "N", ""),
                                compte("40", "Fournisseurs", true, "N", "")})
        d.Lignes.push_back(l);
    RemplacerTable(d, {QStringLiteral("JOURNAL"), QStringLiteral("the accounting data module"), QStringLiteral("JNL_CODE"),
                       ColonnesJournal()});
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("AC")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Achats")},
                                                         {QStringLiteral("JNL_TYPE"), QStringLiteral("A")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("VT")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Ventes")},
                                                         {QStringLiteral("JNL_TYPE"), QStringLiteral("V")}}));
    // Every column of the balance, amounts in currency.
    AjouterColonnes(d, QStringLiteral("BALANCE"),
                    QStringLiteral("CYC_CODE:T1 BAL_REV:T1 COL_CODE_SUP:T10 BAL_REV_NP1:T1 COL_CODE_SUP_NP1:T10 CPT_CATEG:T1 "
                                   "BAL_DEB_NP1:F BAL_CRE_NP1:F BAL_DEB_NP1_REV:F BAL_CRE_NP1_REV:F COL_CODE_REV:T10 "
                                   "COL_CODE_REV_NP1:T10"));
    for (TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("BALANCE"))
            t.Colonnes.replace(QStringLiteral(":F"), QStringLiteral(":C"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("BALANCE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{{QStringLiteral("BAL_REV"), QStringLiteral("N")},
                                                                           {QStringLiteral("COL_CODE_SUP"), QStringLiteral(" ")},
                                                                           {QStringLiteral("BAL_REV_NP1"), QStringLiteral("N")},
                                                                           {QStringLiteral("COL_CODE_SUP_NP1"), QString()}})
                l.Valeurs.push_back(v);
    auto balance = [](const char* Code, const char* Rev, const char* Sup) {
        return Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("BAL_DEB_N"), 0.0}, {QStringLiteral("BAL_CRE_N"), 0.0},
                                                 {QStringLiteral("BAL_REV"), QString::fromLatin1(Rev)},
                                                 {QStringLiteral("COL_CODE_SUP"), QString::fromLatin1(Sup)},
                                                 {QStringLiteral("BAL_REV_NP1"), QStringLiteral("N")}});
    };
    for (const TLigneBase& l : {balance("121000", "O", ""), balance("120000", "N", "SUP1"), balance("129000", "N", ""),
                                balance("401100", "O", ""), balance("408000", "N", ""), balance("411000", "N", "")})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("CYCLE_VAL_SURV"), QStringLiteral("the visas of the review cycles"),
                        QStringLiteral("CYC_CODE"),
                        QStringLiteral("CYC_CODE:T1 CYC_CODE_VAL:T10 CYC_CODE_SURV:T10 CYC_CODE_VAL_NP1:T10 CYC_CODE_SURV_NP1:T10"),
                        {QStringLiteral("CYC_CODE=CYC_CODE")}});
    d.Lignes.push_back(Ligne(QStringLiteral("CYCLE_VAL_SURV"), {{QStringLiteral("CYC_CODE"), QStringLiteral("A")},
                                                                {QStringLiteral("CYC_CODE_VAL"), QStringLiteral("JM")},
                                                                {QStringLiteral("CYC_CODE_SURV"), QStringLiteral("SUP1")},
                                                                {QStringLiteral("CYC_CODE_VAL_NP1"), QStringLiteral("JM")},
                                                                {QStringLiteral("CYC_CODE_SURV_NP1"), QString()}}));
    d.Lignes.push_back(Ligne(QStringLiteral("CYCLE_VAL_SURV"), {{QStringLiteral("CYC_CODE"), QStringLiteral("B")},
                                                                {QStringLiteral("CYC_CODE_VAL"), QString()},
                                                                {QStringLiteral("CYC_CODE_SURV"), QString()}}));
    d.Tables.push_back({QStringLiteral("COMPTE_DEREVISE"), QStringLiteral("the pending de-revisions"),
                        QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T13 CD_N:B CD_NP1:B")});
    d.Tables.push_back({QStringLiteral("BUDGET"), QStringLiteral("the budget test"), QStringLiteral("BUD_CODE"),
                        QStringLiteral("BUD_CODE:L")});
    return d;
}

// The dossier base with every column the balance upkeep writes: the balance's (see above), the
// accounts' activity flag, the simulation switch;
// what the rebuild reads besides: the archived period balances, the entry lines (each with its
// date and pivot amounts, summed by the rebuild tests' period builder) and their history.
inline TDescriptionBase DescriptionComptaDossierBalance()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_ACT:T1"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_INIT_ECR_SIMU:B"));
    // The archived balances: 512000 at the end of N-1 (euros) and of N-2 (francs: 6559.57 F make
    // 1000 euros), and at the review date moved back one year.
    d.Tables.push_back({QStringLiteral("ARCHIVAGE"), QStringLiteral("the archived period balances"),
                        QStringLiteral("ARC_MOIS;ARC_ANNEE;CPT_CODE"),
                        QStringLiteral("ARC_MOIS:L ARC_ANNEE:L CPT_CODE:T13 ARC_DEB_CUM:F ARC_CRE_CUM:F"),
                        {QStringLiteral("MOIS_ANNEE_CPT=ARC_MOIS;ARC_ANNEE;CPT_CODE")}});
    auto archive = [](int Mois, int Annee, double Deb, double Cre) {
        return Ligne(QStringLiteral("ARCHIVAGE"), {{QStringLiteral("ARC_MOIS"), Mois}, {QStringLiteral("ARC_ANNEE"), Annee},
                                                              {QStringLiteral("CPT_CODE"), QStringLiteral("512000")},
                                                              {QStringLiteral("ARC_DEB_CUM"), Deb}, {QStringLiteral("ARC_CRE_CUM"), Cre}});
    };
    for (const kwebases::TLigneBase& l : {archive(6, 2023, 1000, 200.5), archive(6, 2022, 6559.57, 0), archive(12, 2022, 500, 100)})
        d.Lignes.push_back(l);
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines the rebuild sums"),
                        QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L CPT_CODE:T13 LE_DATE:D LE_DEB_PIV:F LE_CRE_PIV:F"),
                        {QStringLiteral("CPT_CODE=CPT_CODE")}});
    d.Tables.push_back({QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the history of the entry lines"),
                        QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L HLE_CODE:L HE_CODE:L HLE_JOUR:L CPT_CODE:T13 LE_DEB_PIV:F LE_CRE_PIV:F "
                                       "HLE_DEB_PIV:F HLE_CRE_PIV:F")});
    // What the period balance reads besides: the entry headers (year, month, journal, reference)
    // and their history, the monthly archive movements, the accounts' collective, assimilated
    // account and review grouping, the journals' nature.
    AjouterColonnes(d, QStringLiteral("ECRITURE"), QStringLiteral("ECR_ANNEE:L ECR_MOIS:L JNL_CODE:T4"));
    d.Tables.push_back({QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the history of the entry headers"),
                        QStringLiteral("HE_CODE"), QStringLiteral("HE_CODE:L HE_ANNEE:L HE_MOIS:L JNL_CODE:T4")});
    AjouterColonnes(d, QStringLiteral("ARCHIVAGE"), QStringLiteral("ARC_DEB:F ARC_CRE:F"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_CPT_COL:T13 CPT_REGROUP_EC:T20"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("JOURNAL"))
            l.Valeurs.push_back({QStringLiteral("JNL_NATURE"), l.Valeurs[0].second == QStringLiteral("AC") ? 1 : 2});
    return d;
}


// The balance columns of an account as "debN/creN debNP1/creNP1 | debNrev/creNrev debNP1rev/creNP1rev"
// (through the module's dossier base).
inline QString TotauxBalance(const QString& Compte)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, BAL_DEB_N_REV, BAL_CRE_N_REV, "
                                                 "BAL_DEB_NP1_REV, BAL_CRE_NP1_REV FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                      .arg(Compte));
    if (q->Eof())
        return QStringLiteral("<aucune ligne>");
    auto m = [&](int i) { return KWEValSQL::Monnaie(q->Fields()[i]->AsCurrency()); };
    return QStringLiteral("%1/%2 %3/%4 | %5/%6 %7/%8").arg(m(0), m(1), m(2), m(3), m(4), m(5), m(6), m(7));
}

// The folders, the bases and both data modules; everything is freed with the object.
class TBancCompta {
public:
    explicit TBancCompta(TDescriptionBase Cabinet = DescriptionComptaCabinetCycles(),
                         TDescriptionBase Dossier = DescriptionComptaDossierCycles(),
                         kwebases::TMoteurBase MoteurDossier = kwebases::TMoteurBase::Jet,
                         std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt,
                         TDescriptionBase Commun = kwebases::DescriptionCommun())
    {
        TKWEEtatDAL::Instance().Demarrer();
        InitialiserKWEBdd();
        FCommun = FRacine.path() + QStringLiteral("/Commun");
        FBase = FCommun + QStringLiteral("/Base");
        FDossierCompta = FRacine.path() + QStringLiteral("/Compta/") + ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("D1"));
        for (const QString& d : {FBase, FDossierCompta})
            QDir().mkpath(d);
        ViderParametrageCommun();
        ParametrageCommun().RepCommun = FCommun;
        ParametrageCommun().RepCompta = FRacine.path() + QStringLiteral("/Compta");
        DefinirApplisEnCours(TAppli{aCompta});
        FBaseCommun = std::make_unique<kwebases::TBaseConstruite>(Commun, kwebases::TMoteurBase::Jet, FCommun);
        FBaseCommun->Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());
        FBaseCabinet = std::make_unique<kwebases::TBaseConstruite>(Cabinet, kwebases::TMoteurBase::Jet, FCommun);
        kwetest::WriteFile(FBase + QLatin1Char('/') + Cabinet.FichierStructure(), kwebases::StructureBase(Cabinet));
        FBaseDossier = std::make_unique<kwebases::TBaseConstruite>(Dossier, MoteurDossier, FDossierCompta, Serveur);
        DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
        DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D1"), false);
        DefinirRaccordsSansFenetre();
    }
    // The hooks of the accounting parts that open no window (TerminerComptabilite removes them).
    static void DefinirRaccordsSansFenetre()
    {
        DefinirAjoutCompteEnLigne(AjouterCompteWeb);
        InitialiserRaccordsDossierCompta();
    }
    ~TBancCompta()
    {
        TerminerComptabilite();
        LibererDataModuleBDDCompta();
        LibererDataModuleBDDCommun();
        FBaseDossier.reset();
        FBaseCabinet.reset();
        FBaseCommun.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    TBancCompta(const TBancCompta&) = delete;
    TBancCompta& operator=(const TBancCompta&) = delete;

    // What the dossier opening does with the module's dossier base: bound to D_COMPTA, the
    // parameter table the base holds, then the tables the tests read, opened.
    void OuvrirDossierCompta()
    {
        TDataModuleBDDCompta* m = DataModuleBDDCompta();
        FBaseDossier->Lier(*m->DatabaseD_COMPTA());
        m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
        for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(),
                             m->TableCOMPTE_DEREVISE(), m->TableCYCLE_VAL_SURV()})
            t->Open();
    }

    QString Racine() const { return FRacine.path(); }
    QString Commun() const { return FCommun; }
    QString DossierCompta() const { return FDossierCompta; }
    const kwebases::TBaseConstruite& BaseDossier() const { return *FBaseDossier; }
    const kwebases::TBaseConstruite& BaseCabinet() const { return *FBaseCabinet; }

    // A statement on a base file through a connection of the test's own.
    static void Executer(const kwebases::TBaseConstruite& Base, const QString& Sql)
    {
        auto b = Base.Ouvrir(QStringLiteral("DB_BANC_") + Base.Description().Nom);
        KWEBdd::CreerRequete(b.get(), Sql, false)->ExecSQL();
    }
    // Statements run one after the other through one connection of the test's own: opening a
    // connection reads the base's whole structure, which a long series need not pay each time.
    static void Executer(const kwebases::TBaseConstruite& Base, const QStringList& Sql)
    {
        auto b = Base.Ouvrir(QStringLiteral("DB_BANC_") + Base.Description().Nom);
        for (const QString& s : Sql)
            KWEBdd::CreerRequete(b.get(), s, false)->ExecSQL();
    }
    static QString Valeur(const kwebases::TBaseConstruite& Base, const QString& Sql)
    {
        auto b = Base.Ouvrir(QStringLiteral("DB_BANC_") + Base.Description().Nom);
        auto q = KWEBdd::CreerRequete(b.get(), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }

private:
    QTemporaryDir FRacine;
    QString FCommun, FBase, FDossierCompta;
    std::unique_ptr<kwebases::TBaseConstruite> FBaseCommun, FBaseCabinet, FBaseDossier;
};

// A second workstation (a process of its own): the module's dossier base bound to the given
// D_COMPTA file and its tables opened; the online copy bound to the given schema when there is one.
inline void LierPoste(const QString& Fichier, const QString& Schema)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    TKWEDataBase& base = *m->DatabaseD_COMPTA();
    base.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    base.SetRepertoireStructure(QFileInfo(Fichier).absolutePath());
    base.SetNomFichierStruct(QStringLiteral("DB_D_COMPTA.STRUCT"));
    base.CreerMoteur(tmkJet, Fichier);
    base.Open();
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(),
                         m->TableCOMPTE_DEREVISE(), m->TableCYCLE_VAL_SURV()})
        t->Open();
    if (Schema.isEmpty())
        return;
    const auto serveur = kwetest::ServeurMariaDB();
    TKWEDataBase& copie = *m->MySQLDataBaseDB_D_COMPTA();
    copie.SetDatabaseName(QStringLiteral("DB_COPIE_D_COMPTA"));
    copie.SetRepertoireStructure(QFileInfo(Fichier).absolutePath());
    copie.SetNomFichierStruct(QStringLiteral("DB_D_COMPTA_WEB.STRUCT"));
    copie.CreerMoteur(tmkMySQL);
    TParametresMoteur p;
    p.Host = serveur->Hote;
    p.Port = serveur->Port;
    p.NomBaseDeDonnees = Schema;
    p.NomUtilisateur = serveur->Utilisateur;
    p.MotDePasse = serveur->MotDePasse;
    copie.Moteur()->Configurer(p);
    copie.Open();
}


// A statement run on a dossier file by sqlite3 itself, beside every connection of the program (a
// trigger a test adds or drops); its failure fails the test.
inline void ExecuterSurFichier(const QString& Fichier, const char* Sql)
{
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open(Fichier.toUtf8().constData(), &b), SQLITE_OK);
    sqlite3_busy_timeout(b, 10000);
    EXPECT_EQ(sqlite3_exec(b, Sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(b);
    sqlite3_close(b);
}

}   // namespace kwecompta
