// Synthetic bases for the tests of the accounting dossier update steps, built through the data
// layer from the declarative descriptions of tests/fixtures/BasesCommunes.h: a dossier accounting
// base D_COMPTA (parameters, accounts, VAT codes, partners, units, entries and archived entries,
// bank statements, extra-accounting values), the firm's accounting base C_COMPTA (management centres and their dossiers) and the
// common base's DOSSIER. Only the tables and columns the steps read or write, with made-up rows;
// tests add their own rows. The bench (a temporary folder, the bases bound on the Jet stand-in,
// the steps registered) runs a step by its class name.
#pragma once
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/CodePage.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_MAJEtapesCompta.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/schema/commun/BasesMAJCommun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace kwemajcompta {

using kwebases::TDescriptionBase;
using kwebases::TLigneBase;

inline TLigneBase LigneMAJCompta(const QString& Table, std::vector<std::pair<QString, QVariant>> Valeurs)
{
    return TLigneBase{Table, std::move(Valeurs)};
}

// D_COMPTA with the tables of the firm and tax-form data steps, no rows.
inline TDescriptionBase DescriptionDossierCompta()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {
        {QStringLiteral("PARAMETRE"), QStringLiteral("member number, first year end"), QString(),
         QStringLiteral("PAR_CODE:L PAR_MDP:T41 PAR_NUMADH:T20 PAR_FIN_EX1:D PAR_REL_DOSSIER:B PAR_LONG_CPT:L PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B")},
        {QStringLiteral("COMPTE"), QStringLiteral("dunning levels, analytic flags, groupings"), QStringLiteral("CPT_CODE"),
         QStringLiteral("CPT_CODE:T20 CPT_CATEG:T1 CPT_NIV_REL:L CPT_ANA:T1 CPT_REGROUP_EC:T10 CPT_LIB:T60 CPT_DER_LET:T5 CPT_CH_LIBRE1:B CPT_CH_LIBRE2:B "
                        "CPT_NOTA:M CPT_NOTA_NP1:M CPT_CALCUL:M CPT_CALCUL_NP1:M CPT_POSTE_NOTE:M CPT_COL_NOTA:T10 CPT_COL_NOTA_NP1:T10 CPT_DATE_NOTA:D "
                        "CPT_DATE_NOTA_NP1:D CPT_PT_SUSPENS:B CPT_PT_REGLE:B CPT_PT_SUSPENS_NP1:B CPT_PT_REGLE_NP1:B CPT_PERM:B CPT_PERM_NP1:B "
                        "CPT_NOTE_CLIENT_FINAL:M CPT_NOTE_TIERS:M")},
        {QStringLiteral("REGROUPEMENT"), QStringLiteral("account groupings"), QStringLiteral("REG_CODE"), QStringLiteral("REG_CODE:T10 REG_LIBELLE:T50")},
        {QStringLiteral("TVA"), QStringLiteral("VAT boxes"), QStringLiteral("TVA_CODE"),
         QStringLiteral("TVA_CODE:T5 TVA_TAUX:F TVA_CPT_COLLECTEE:T20 TVA_CA3_COL:T5 TVA_CA12_COL:T5 TVA_COL_OGBIC03:T20")},
        {QStringLiteral("ASSOCIE"), QStringLiteral("partners' account"), QStringLiteral("ASS_NUM"), QStringLiteral("ASS_NUM:L ASS_NUM_CPT:T20")},
        {QStringLiteral("CERFA_TVA"), QStringLiteral("VAT regime of the VAT forms"), QStringLiteral("CT_NUM"), QStringLiteral("CT_NUM:L CT_DOS_REG:T5")},
        {QStringLiteral("VERSION"), QStringLiteral("the update engine"), QString(), QStringLiteral("VER_NUM:L")},
        {QStringLiteral("DIVIDENDE"), QStringLiteral("social levy of dividends"), QString(), QStringLiteral("DIV_PAIEMENT:D DIV_PRVT_SOCIAUX:F")},
        {QStringLiteral("IMMEUBLE"), QStringLiteral("building codes"), QStringLiteral("IMM_CODE"),
         QStringLiteral("IMM_CODE:L IMM_BN:B IMM_RZ:B IMM_BA:B IMM_SZ:B IMM_SI:B IMM_CG:B IMM_CASI:B IMM_CASS:B IMM_CATS:B IMM_CALD:B IMM_PERR:B IMM_RC:B "
                        "IMM_RR:B IMM_BEN:B IMM_RCZ:B IMM_RRZ:B IMM_BON:B IMM_URB:B IMM_RUR:B IMM_APP:B IMM_IMMREP:B IMM_MAI:B IMM_PAR:B IMM_SEC:B "
                        "IMM_MON:B IMM_ESP:B IMM_NUE:B IMM_AUT:B IMM_BAT:B IMM_NBA:B IMM_DEDUCTION_SPE:T2 IMM_DEDUCTION_AMORT:T2 IMM_NATURE_A:T2 "
                        "IMM_NATURE_B:T2")},
        // Seven columns filled in table order by the unit creation.
        {QStringLiteral("UNITE"), QStringLiteral("units of quantity"), QStringLiteral("UN_CODE"),
         QStringLiteral("UN_CODE:T10 UN_LIBELLE:T50 UN_NB_DEC:L UN_MIN1:T10 UN_MAX1:T10 UN_MIN2:T10 UN_MAX2:T10")},
        {QStringLiteral("ECRITURE"), QStringLiteral("reconciliation dates"), QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE:L JNL_CODE:T6 ECR_STATUT:L ECR_VERIF:T1 ECR_DATE_SAI:D ECR_EXT:B ECR_BRIVOLA:D ECR_DATE_VAL:D ECR_TRANS:D ECR_DATE_VALEUR_SELVO:D")},
        {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("reconciliation dates"), QString(), QStringLiteral("LE_CODE:L ECR_CODE:L CPT_CODE:T20 LE_RAPP:D UN_CODE:T10 LE_LET:T5 LE_CHAMP_LIBRE1:T50 LE_CHAMP_LIBRE2:T50 LE_LETP1:B LE_LET_PARTIEL:B LE_CONV:B LE_ANC:D LE_DATE_TVA:D LE_DATE_LET:D")},
        {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("reconciliation dates"), QStringLiteral("HE_CODE"), QStringLiteral("HE_CODE:L JNL_CODE:T6 HE_STATUT:L HE_VERIF:T1")},
        {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("reconciliation dates"), QString(), QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T20 HLE_RAPP:D HLE_LET:T5 HLE_CHAMP_LIBRE1:T50 HLE_CHAMP_LIBRE2:T50")},
        {QStringLiteral("RELEVE_BQ"), QStringLiteral("bank statements"), QStringLiteral("JNL_CPT_CODE;RBQ_DATE"),
         QStringLiteral("JNL_CPT_CODE:T6 RBQ_DATE:D RBQ_SOLDE:F")},
        {QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("tax-form values"), QString(),
         QStringLiteral("EC_CODE:T32 EC_LIB:T50 EC_MOIS:L EC_REPRISE:B EC_V0:F"), {QStringLiteral("PrimaryKey=EC_CODE;EC_MOIS")}},
    };
    return d;
}

// D_COMPTA at the later versions: the parameters in PARAMETRE_COMPTA (partial lettering "O", "N" or
// "C", first-year currency), entry settings, print settings, reciprocal accounts.
inline TDescriptionBase DescriptionDossierComptaRecente()
{
    TDescriptionBase d = DescriptionDossierCompta();
    d.Tables.erase(std::remove_if(d.Tables.begin(), d.Tables.end(), [](const kwebases::TTableBase& t) { return t.Nom == QLatin1String("PARAMETRE"); }),
                   d.Tables.end());
    d.Tables.push_back({QStringLiteral("PARAMETRE_COMPTA"), QStringLiteral("partial lettering, first-year currency"), QString(),
                        QStringLiteral("PAR_CODE:L PAR_LET_PARTIEL:T1 PAR_MON_EX1:T1 PAR_DEB_EX1:D")});
    d.Tables.push_back({QStringLiteral("PARAMETRE_SAISIE"), QStringLiteral("free entry fields"), QString(), QStringLiteral("PS_CHAMP_LIBRE1_GESTION:B")});
    d.Tables.push_back({QStringLiteral("PARAM_EDITION_DA"), QStringLiteral("print settings"), QStringLiteral("PED_CODE"), QStringLiteral("PED_CODE:L PED_NOM:T255")});
    d.Tables.push_back({QStringLiteral("COMPTE_RECIPROQUE"), QStringLiteral("reciprocal accounts"), QString(), QStringLiteral("CR_CODE:L CR_NUM:L CR_CAB_PARA:T10")});
    d.Tables.push_back({QStringLiteral("DETAIL_CR_POINTAGE"), QStringLiteral("reconciliation details"), QString(), QStringLiteral("DP_NUM:L CR_CODE:L CR_NUM:L")});
    QString archive = QStringLiteral("CPT_CODE:T20");
    for (int i = 1; i <= 9; ++i)
        archive += QStringLiteral(" AN_C%1:M AN_N%1:M AN_COL_NOTA_N%1:T10 AN_DATE_NOTA_N%1:D").arg(i);
    d.Tables.push_back({QStringLiteral("ARCHIVAGE_NOTES"), QStringLiteral("notes of the archived years"), QString(), archive});
    d.Tables.push_back({QStringLiteral("NOTES_COMPTE"), QStringLiteral("account notes"), QString(),
                        QStringLiteral("CPT_CODE:T20 NC_TYP:L NC_PER:B NC_SUS:B NC_REG:B NC_EXE:L NC_NOTE:M NC_COL:T10 NC_DATE:D")});
    d.Tables.push_back({QStringLiteral("NOTES_CAL_COMPTE"), QStringLiteral("account calculation lines"), QString(),
                        QStringLiteral("CPT_CODE:T20 NCC_ORI:T10 NCC_DATE_REV:D NCC_PER:B NCC_SUS:B NCC_REG:B NCC_EXE:L NCC_TXT:T255 NCC_FORMULE:T255 "
                                       "NCC_COL:T10 NCC_DATE:D NCC_JS:B")});
    return d;
}

// The tables whose key is a counter (ARCHIVAGE, INFOS_MODELE), added to a built dossier base.
inline void AjouterTablesCompteurCompta(const QString& Fichier)
{
    auto b = TJetBase::Ouvrir(Fichier);
    b->Executer(QStringLiteral("CREATE TABLE ARCHIVAGE (ARC_CODE COUNTER, ARC_MOIS LONG, ARC_ANNEE LONG, ARC_DEB DOUBLE, ARC_CRE DOUBLE, "
                               "ARC_DEB_CUM DOUBLE, ARC_CRE_CUM DOUBLE, CPT_CODE TEXT(20))"));
    b->Executer(QStringLiteral("CREATE TABLE INFOS_MODELE (IM_CODE COUNTER, MOD_CODE LONG, IM_INFO TEXT(255))"));
}

// The temporary columns the update script adds and fills before the lettering and label steps.
inline void AjouterColonnesTemporairesCompta(const QString& Fichier)
{
    auto b = TJetBase::Ouvrir(Fichier);
    b->Executer(QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD COLUMN TMP_LE_LET TEXT(5)"));
    b->Executer(QStringLiteral("ALTER TABLE HISTO_LIGNE_ECRITURE ADD COLUMN TMP_HLE_LET TEXT(5)"));
    b->Executer(QStringLiteral("ALTER TABLE COMPTE ADD COLUMN TMP_CPT_DER_LET TEXT(5)"));
    b->Executer(QStringLiteral("ALTER TABLE COMPTE ADD COLUMN TMP_CPT_LIB TEXT(60)"));
}

// C_COMPTA with the management centres (DESTINATAIRE) and the dossiers they follow.
inline TDescriptionBase DescriptionCabinetCompta()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMPTA");
    d.Tables = {
        {QStringLiteral("DESTINATAIRE"), QStringLiteral("management centres"), QStringLiteral("DEST_CODE"), QStringLiteral("DEST_CODE:T10 DEST_TYPE:T5")},
        {QStringLiteral("LISTE_DOSSIER"), QStringLiteral("dossiers of a centre"), QString(),
         QStringLiteral("DEST_CODE:T10 CAB_CODE:T10 DOS_CODE:T10 LD_NUM_ADHERENT:T20")},
        {QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("account length"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE:T10 CAB_LONG_CPT:L CAB_LET_PARTIEL:T1")},
    };
    return d;
}

// C_COMMUN's DOSSIER with the profile and the tax regime.
inline TDescriptionBase DescriptionCommunDossierCompta()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMMUN");
    d.Tables = {
        {QStringLiteral("DOSSIER"), QStringLiteral("profile and tax regime"), QStringLiteral("CAB_CODE;DOS_CODE"),
         QStringLiteral("CAB_CODE:T10 DOS_CODE:T10 PR_CODE:T10 DOS_REG_FISC:T5 CPT_CODE:T20 DOS_NIV_REL:L")},
    };
    return d;
}

// A temporary common folder holding the firm's bases, a dossier folder "01 D1" (firm 01, dossier D1)
// for the dossier base, the bases bound on the Jet stand-in and the accounting steps registered.
class TBancMAJCompta {
public:
    TBancMAJCompta()
    {
        EXPECT_TRUE(FDossier.isValid());
        ParametrageCommun().RepCommun = FDossier.path();
        QDir(FDossier.path()).mkpath(QStringLiteral("01 D1"));
        LierBasesMAJComptaSurJet();
        DeclarerEtapesMAJCompta();
    }
    // Binds the bases the steps open to the Jet stand-in files themselves, each with the structure
    // file written beside it ("DB_" + the file's name), as the application's bindings do.
    static void LierBasesMAJComptaSurJet()
    {
        const auto lier = [](TKWEDataBase* Base, const QString& Fichier) {
            const QFileInfo fi(Fichier);
            Base->SetRepertoireStructure(fi.absolutePath());
            Base->SetNomFichierStruct(QStringLiteral("DB_") + fi.completeBaseName().toUpper() + QStringLiteral(".STRUCT"));
            Base->CreerMoteur(tmkJet, Fichier);
        };
        DefinirLiaisonsBasesMAJ([lier](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { lier(Base, Fichier); },
                                [lier](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                    lier(Base, Fichier);
                                    return true;
                                });
    }
    QString Rep() const { return FDossier.path(); }
    QString RepDossier() const { return FDossier.path() + QStringLiteral("/01 D1"); }
    QString FichierDossier() const { return RepDossier() + QStringLiteral("/D_COMPTA.MDB"); }

    // Builds the dossier base (in the dossier folder) or a firm base (in the common folder).
    QString ConstruireDossier(const TDescriptionBase& d) const { return kwemajcommun::ConstruireBaseMAJCommun(d, RepDossier()); }
    QString ConstruireCommune(const TDescriptionBase& d) const { return kwemajcommun::ConstruireBaseMAJCommun(d, Rep()); }
    // Binds the common data module's own base DB_C_COMMUN to a base of the common folder.
    void LierCommun(const QString& Fichier) const
    {
        TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
        commun->CreerMoteur(tmkJet, Fichier);
        commun->Open();
    }

    // Binds a logical base of the application (such as DB_C_COMPTA) to a file, for the bench's life.
    void LierAlias(const QString& Nom, const QString& Fichier)
    {
        auto b = std::make_unique<TKWEDataBase>();
        b->SetDatabaseName(Nom);
        b->CreerMoteur(tmkJet, Fichier);
        b->Open();
        FAlias.push_back(std::move(b));
    }

    // Runs a registered step by its class name on the dossier base (or on Param).
    void Executer(const QString& Classe, const QString& Param = QString()) const
    {
        std::unique_ptr<TExecuter> etape = TExecuter::Creer(Classe, Param.isEmpty() ? FichierDossier() : Param);
        ASSERT_TRUE(etape) << Classe.toStdString();
        etape->Executer();
    }
    // Runs Travail on the dossier base bound as the steps bind it.
    void SurDossier(const std::function<void(TKWEDataBase&)>& Travail) const
    {
        ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), FichierDossier(), TLiaisonEtapeMAJ::Dossier, Travail);
    }

    // The rows of a Jet SELECT on a file, each as its values joined by "|".
    static QStringList Lire(const QString& Fichier, const QString& Requete)
    {
        QStringList lignes;
        for (const QVariantList& l : TJetBase::Ouvrir(Fichier)->Lire(Requete).Lignes) {
            QStringList v;
            for (const QVariant& x : l)
                v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes;
    }
    QStringList LireDossier(const QString& Requete) const { return Lire(FichierDossier(), Requete); }

private:
    QTemporaryDir FDossier;
    std::vector<std::unique_ptr<TKWEDataBase>> FAlias;
};

// ---- Files of the dossier folder, the report layouts folder and the program folder ----

// Writes the bytes of a file, creating its folder; the file's path.
inline QString EcrireFichierMAJCompta(const QString& Chemin, const QByteArray& Octets)
{
    QDir().mkpath(QFileInfo(Chemin).absolutePath());
    QFile f(Chemin);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Chemin.toStdString();
    f.write(Octets);
    return Chemin;
}
// The bytes of a file; "<absent>" when it does not exist.
inline QByteArray LireFichierMAJCompta(const QString& Chemin)
{
    QFile f(Chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<absent>");
    return f.readAll();
}
// Lines joined with CR LF after each, in Windows-1252.
inline QByteArray LignesAnsiMAJCompta(const QStringList& Lignes)
{
    QByteArray r;
    for (const QString& l : Lignes)
        r += StringToAnsi(l) + "\r\n";
    return r;
}
// The bench's folders as the settings: report layouts in "Etats", program files in "Programme",
// the commons folder the bench's own and the accounting data folder its root (dossier "01 D1").
inline void ParametrerRepertoiresMAJCompta(const TBancMAJCompta& Banc)
{
    ParametrageCommun().RepEtat = Banc.Rep() + QStringLiteral("/Etats");
    ParametrageCommun().RepProgramme = Banc.Rep() + QStringLiteral("/Programme");
    ParametrageCommun().RepCompta = Banc.Rep();
    QDir().mkpath(ParametrageCommun().RepEtat);
    QDir().mkpath(ParametrageCommun().RepProgramme);
}

// ---- Report models, tiles, the review base, tax-return and VAT corrections ----

// A table of a description given more columns.
inline void AjouterColonnesMAJCompta(TDescriptionBase& d, const QString& Table, const QString& Colonnes)
{
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == Table)
            t.Colonnes += QLatin1Char(' ') + Colonnes;
}

// D_COMPTA with the review date, the accounts' CA3 box, the partners' accounts and the VAT form lines.
inline TDescriptionBase DescriptionDossierComptaRevision()
{
    TDescriptionBase d = DescriptionDossierCompta();
    AjouterColonnesMAJCompta(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_REV_DATE:D"));
    AjouterColonnesMAJCompta(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_CA3:T5"));
    d.Tables.push_back({QStringLiteral("TIERS"), QStringLiteral("partners' accounts"), QStringLiteral("TIER_CODE"), QStringLiteral("TIER_CODE:L CPT_CODE:T20")});
    d.Tables.push_back({QStringLiteral("LIGNE_CERFA_TVA"), QStringLiteral("VAT due day"), QString(), QStringLiteral("LCT_REF:T10 LCT_TEXTE:T50 CT_CODE:L")});
    return d;
}

// The dossier's review base D_REVISION: VAT reconciliation (new and former layouts), business tax,
// company cars, fee return, corporate tax.
inline TDescriptionBase DescriptionDossierRevision()
{
    QString taux;
    for (int i = 1; i <= 20; ++i)
        taux += QStringLiteral(" RT_TX%1:F").arg(i);
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_REVISION");
    d.Tables = {
        {QStringLiteral("RAPPROCHEMENT_TVA"), QStringLiteral("VAT reconciliation"), QStringLiteral("RT_CODE"), QStringLiteral("RT_CODE:L RT_DATE_REVISION:D") + taux},
        {QStringLiteral("RAPPROCHEMENT_TVA_OLD"), QStringLiteral("former VAT reconciliation"), QString(),
         QStringLiteral("RT_ASSISTANT:T10 RT_TYPE_RAPP:T10 RT_DEB_FIN:T1 RT_SIGNE:T1") + taux},
        {QStringLiteral("CET_CVAE"), QStringLiteral("group turnover"), QString(), QStringLiteral("CVAE_CAGR_N1:F CVAE_CAGR_N2:F CVAE_CAGR_N3:F")},
        {QStringLiteral("TVTS"), QStringLiteral("company cars"), QString(), QStringLiteral("TVTS_DATE_PREMIER:D TVTS_GENRE:T5 TVTS_WLTP:B")},
        {QStringLiteral("DAS2"), QStringLiteral("fee return"), QStringLiteral("TIER_CODE"), QStringLiteral("TIER_CODE:L TIER_COM:T1")},
        {QStringLiteral("DAS2_DETAIL"), QStringLiteral("fee return amounts"), QString(), QStringLiteral("DAS2_D_MT:F LE_CODE:L HLE_CODE:L TIER_CODE:L")},
        {QStringLiteral("IMPOT_SOCIETE"), QStringLiteral("corporate tax"), QString(), QStringLiteral("IS_REF:T10 IS_ETAT:T10 IS_LIB:T100 IS_MT_SAIS:F")},
    };
    return d;
}

// The firm's review base C_REVISION with the reference reconciliation lines.
inline TDescriptionBase DescriptionCommuneRevision()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_REVISION");
    d.Tables = {{QStringLiteral("RAPPROCHEMENT_TVA"), QStringLiteral("reference reconciliation lines"), QStringLiteral("RT_CODE"),
                 QStringLiteral("RT_CODE:L RT_ASSISTANT:T10 RT_TYPE_RAPP:T10 RT_DEB_FIN:T1 RT_SIGNE:T1 RT_COL_DED:T1")}};
    return d;
}

// The statements' reference base C_PLAQZX with its ETAT rows (code, label).
inline TDescriptionBase DescriptionEtatsMAJCompta(const std::vector<std::pair<QString, QString>>& Etats)
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_PLAQZX");
    d.Tables = {{QStringLiteral("ETAT"), QStringLiteral("statement labels"), QStringLiteral("ETA_CODE"), QStringLiteral("ETA_CODE:T30 ETA_LIB:T100")}};
    for (const auto& [code, lib] : Etats)
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("ETAT"), {{QStringLiteral("ETA_CODE"), code}, {QStringLiteral("ETA_LIB"), lib}}));
    return d;
}

// C_COMMUN's DOSSIER with the end of the fiscal year N and the VAT due day.
inline TDescriptionBase DescriptionCommunDossierRevision()
{
    TDescriptionBase d = DescriptionCommunDossierCompta();
    AjouterColonnesMAJCompta(d, QStringLiteral("DOSSIER"), QStringLiteral("DOS_FIN_EX0:D DOS_JOUR_ECHEANCE_TVA:L"));
    return d;
}

// The home-screen tiles table (its code a counter) added to a built dossier base.
inline void AjouterTableTuilesCompta(const QString& Fichier)
{
    TJetBase::Ouvrir(Fichier)->Executer(QStringLiteral("CREATE TABLE TUILE (TUI_CODE COUNTER, TUI_NOM_ACTION TEXT(100), TUI_ORDRE LONG)"));
}

}   // namespace kwemajcompta
