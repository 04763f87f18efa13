// The bases of the accounting progress run on real files: dossier 01 D1 of the accounting bench
// (N from 01/07/2023 to 30/06/2024) with what the run reads besides: the received filings and bank
// statements of the firm's accounting base, the entries' origins, verification and validation,
// the accounts' suspense flags, the VAT forms, the review base's questions and business tax
// forms, the statement bases and the temporary base. Collaborator JDUPONT has every right of the
// functions the common base lists. Used by the run's tests and its benchmark.
#pragma once
#include "accounting/donnees/D_BDDPlaq.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/TestSupport.h"

#include <tuple>

namespace kweavancement {

using kwecompta::AjouterColonnes;
using kwecompta::DescriptionComptaCabinetCycles;
using kwecompta::DescriptionComptaDossierBalance;
using kwecompta::Ligne;
using kwecompta::TBancCompta;
using kwebases::TDescriptionBase;
using kwebases::TLigneBase;

// One line of an entry handed to Ecriture, which writes the two amounts to the pivot columns
// LE_DEB_PIV and LE_CRE_PIV. Nothing checks that the lines of an entry balance; the caller chooses
// them.
struct TLigneTest {
    const char* Compte;
    double Debit, Credit;
};

// Widens the firm description of the cycles tests rather than building one from nothing, so rows
// already described there stay in the base beside the filings and statements added here.
inline TDescriptionBase Cabinet()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    AjouterColonnes(d, QStringLiteral("PARAMETRAGE"), QStringLiteral("PAR_AVANCEMENT:B"));
    // Declaring the column gives no row a value, so the flag is set on each PARAMETRAGE row
    // described so far. A row pushed after this loop would not get it.
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRAGE"))
            l.Valeurs.push_back({QStringLiteral("PAR_AVANCEMENT"), true});
    d.Tables.push_back({QStringLiteral("GEN_EDI_TDFC"), QStringLiteral("the received filings"), QStringLiteral("GET_CODE"),
                        QStringLiteral("GET_CODE:L CAB_CODE:T10 DOS_CODE:T10 GET_TYPE_ENVOI:T1 GET_NUM:T20 GET_PERIODE:D GET_DATE:D "
                                       "GET_TYPE_EDI:T1 GET_TYPE_DECL:T1 GET_IDENT_DEST:T20 GET_ROF:T20 GET_NIVEAU_ACC:T1 "
                                       "GET_NIVEAU_ACS:T1 GET_MILLESIME:L")});
    d.Tables.push_back({QStringLiteral("KWE_BANQUE"), QStringLiteral("the bank statements"), QStringLiteral("KWE_CODE"),
                        QStringLiteral("KWE_CODE:L DOS_CODE:T10 KWE_PERF:D KWE_AVANC:L")});
    // Two statements of D1 awaiting processing (the earlier end 31/05/2024), one processed, one
    // of another dossier.
    auto releve = [](int Code, const char* Dos, int Jour, int Mois, QVariant Avanc) {
        // J takes the day before the month, and the year is fixed at 2024, so the calls below pass
        // only a day and a month.
        TLigneBase l = Ligne(QStringLiteral("KWE_BANQUE"), {{QStringLiteral("KWE_CODE"), Code},
                                                            {QStringLiteral("DOS_CODE"), QString::fromLatin1(Dos)},
                                                            {QStringLiteral("KWE_PERF"), kwebases::details::J(Jour, Mois, 2024)}});
        // An invalid QVariant leaves KWE_AVANC out of the row instead of giving it a value:
        // statements 1, 2 and 4 have none, while statement 3 carries 100.
        if (Avanc.isValid())
            l.Valeurs.push_back({QStringLiteral("KWE_AVANC"), Avanc});
        return l;
    };
    // Filings received for D1: March 2024's VAT return, the 2024 tax return to the DGI, a sent
    // one and one of another dossier (both ignored).
    auto envoi = [](int Code, const char* Dos, const char* TypeEnvoi, const char* TypeEdi, const char* Dest, QVariant Periode, QVariant Date,
                    const char* Num) {
        // Num comes last in the parameters although GET_NUM sits in the middle of the row. The
        // firm, form, acceptance levels and GET_MILLESIME are the same for the four filings, so a
        // test can only tell them apart by the fields passed in.
        return Ligne(QStringLiteral("GEN_EDI_TDFC"),
                     {{QStringLiteral("GET_CODE"), Code}, {QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QString::fromLatin1(Dos)},
                      {QStringLiteral("GET_TYPE_ENVOI"), QString::fromLatin1(TypeEnvoi)}, {QStringLiteral("GET_NUM"), QString::fromLatin1(Num)},
                      {QStringLiteral("GET_PERIODE"), Periode}, {QStringLiteral("GET_DATE"), Date},
                      {QStringLiteral("GET_TYPE_EDI"), QString::fromLatin1(TypeEdi)}, {QStringLiteral("GET_TYPE_DECL"), QStringLiteral("N")},
                      {QStringLiteral("GET_IDENT_DEST"), QString::fromLatin1(Dest)}, {QStringLiteral("GET_ROF"), QStringLiteral("TVA1")},
                      {QStringLiteral("GET_NIVEAU_ACC"), QStringLiteral("A")}, {QStringLiteral("GET_NIVEAU_ACS"), QStringLiteral("T")},
                      {QStringLiteral("GET_MILLESIME"), 2024}});
    };
    using kwebases::details::J;
    // Each ignored filing fails on one criterion alone: filing 3 belongs to D1 but has type E,
    // filing 4 has type R but belongs to D2. Their periods, April and May 2024, differ from those
    // of filings 1 and 2, so taking one by mistake would show.
    for (const TLigneBase& l : {envoi(1, "D1", "R", "T", "DGI", J(1, 3, 2024), J(20, 4, 2024), "N1"),
                                envoi(2, "D1", "R", "F", "DGI", J(30, 6, 2024), J(2, 10, 2024), "N2"),
                                envoi(3, "D1", "E", "T", "DGI", J(1, 4, 2024), J(20, 5, 2024), "N3"),
                                envoi(4, "D2", "R", "T", "DGI", J(1, 5, 2024), J(20, 6, 2024), "N4")})
        d.Lignes.push_back(l);
    // The row order and dates are chosen to catch a wrong selection. Taking the first row instead
    // of the earliest would give 30/06 instead of 31/05, and forgetting either the processed state
    // or the dossier would give 30/04, from statement 3 or 4.
    for (const TLigneBase& l : {releve(1, "D1", 30, 6, QVariant()), releve(2, "D1", 31, 5, QVariant()), releve(3, "D1", 30, 4, 100),
                                releve(4, "D2", 30, 4, QVariant())})
        d.Lignes.push_back(l);
    return d;
}

// Extends the balance tests' dossier with the columns and tables the progress run reads. Only the
// VAT form gets rows here; entries are added afterwards, test by test, through Ecriture.
inline TDescriptionBase Dossier()
{
    TDescriptionBase d = DescriptionComptaDossierBalance();
    AjouterColonnes(d, QStringLiteral("BUDGET"), QStringLiteral("BU_CPT:T13 BU_ANNEE:L BU_MOIS:L BU_MT:F"));
    QString colonnes = QStringLiteral("EC_CODE:T32 EC_MOIS:L EC_LIB:T255");
    // Adds eleven columns, EC_V0 to EC_V10. Each piece starts with a space because the column list
    // is separated by spaces.
    for (int j = 0; j <= 10; ++j)
        colonnes += QStringLiteral(" EC_V%1:C").arg(j);
    d.Tables.push_back({QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("the extra-accounting values"), QStringLiteral("EC_CODE;EC_MOIS"),
                        colonnes});
    // Ecriture names these three columns in its INSERT, so removing one here makes that statement
    // fail.
    AjouterColonnes(d, QStringLiteral("ECRITURE"), QStringLiteral("ECR_STATUT:L ECR_VERIF:T1 ECR_DATE_VAL:D"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_PT_SUSPENS:B CPT_PT_REGLE:B"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_ID_OGA:T20"));
    // The VAT forms: March 2024's monthly return carries the due day 24.
    d.Tables.push_back({QStringLiteral("CERFA_TVA"), QStringLiteral("the VAT forms"), QStringLiteral("CT_CODE"),
                        QStringLiteral("CT_CODE:L CT_ANNEE:L CT_MOIS:L CT_ACOMPTE:B")});
    d.Tables.push_back({QStringLiteral("LIGNE_CERFA_TVA"), QStringLiteral("the VAT form lines"), QStringLiteral("CT_CODE;LCT_REF"),
                        QStringLiteral("CT_CODE:L LCT_REF:T10 LCT_TEXTE:T50")});
    d.Lignes.push_back(Ligne(QStringLiteral("CERFA_TVA"), {{QStringLiteral("CT_CODE"), 7}, {QStringLiteral("CT_ANNEE"), 2024},
                                                           {QStringLiteral("CT_MOIS"), 3}, {QStringLiteral("CT_ACOMPTE"), false}}));
    // CT_CODE 7 ties this line to the form above. The day is kept as text, since LCT_TEXTE holds
    // the content of any form line. The form covers the same month as filing 1 of Cabinet, whose
    // period is 01/03/2024.
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_CERFA_TVA"), {{QStringLiteral("CT_CODE"), 7}, {QStringLiteral("LCT_REF"), QStringLiteral("JOUR")},
                                                                 {QStringLiteral("LCT_TEXTE"), QStringLiteral("24")}}));
    return d;
}

// Built from an empty description, so the base name has to be set here; the constructor below then
// opens the base under the alias DB_D_REVISION.
inline TDescriptionBase Revision()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_REVISION");
    d.Tables = {{QStringLiteral("GUIDE_REVISION"), QStringLiteral("the review questions"), QStringLiteral("GR_CODE"),
                 QStringLiteral("GR_CODE:L GR_VISA:T1")}};
    // Two questions carry R and one carries O, so the count for each visa and the total (2, 1 and
    // 3) all differ and a mixed-up count is visible.
    for (const auto& [code, visa] : std::vector<std::pair<int, const char*>>{{1, "R"}, {2, "O"}, {3, "R"}})
        d.Lignes.push_back(Ligne(QStringLiteral("GUIDE_REVISION"), {{QStringLiteral("GR_CODE"), code}, {QStringLiteral("GR_VISA"), QString::fromLatin1(visa)}}));
    // The business tax: the previous year's turnover at the threshold, the forms' filing dates
    // (the 1447 date of May 2023 after a text that is no date; the 1327 and 1332 dates of 2023,
    // both kept in the 1327 table).
    d.Tables.push_back({QStringLiteral("CET_CVAE"), QStringLiteral("the business tax"), QString(), QStringLiteral("CVAE_CA_N1:C")});
    d.Lignes.push_back(Ligne(QStringLiteral("CET_CVAE"), {{QStringLiteral("CVAE_CA_N1"), 500000.0}}));
    for (const char* t : {"CFE_1447", "CFE_1327"})
        d.Tables.push_back({QString::fromLatin1(t), QStringLiteral("the business tax forms"), QStringLiteral("CFE_CODE"),
                            QStringLiteral("CFE_CODE:T30 CFE_TEXTE:T50")});
    // A_DATE sorts before B_DATE, so a reading in code order meets the unusable text first and has
    // to go on to 15/05/2023. In CFE_1327 both codes end in 2023_DATE, so matching on the ending
    // alone would take either row; the texts, one day apart, show which one was read.
    for (const auto& [table, code, texte] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"CFE_1447", "A_DATE", "pas une date"}, {"CFE_1447", "B_DATE", "15/05/2023"}, {"CFE_1327", "KWE2023_DATE", "10/12/2024"},
             {"CFE_1327", "2023_DATE", "11/12/2024"}})
        d.Lignes.push_back(Ligne(QString::fromLatin1(table), {{QStringLiteral("CFE_CODE"), QString::fromLatin1(code)},
                                                              {QStringLiteral("CFE_TEXTE"), QString::fromLatin1(texte)}}));
    // The fee declaration: one beneficiary; the form's filing date rows, in order, a text that is
    // no date and a date more than two years before N's start before the filing date of September 2024.
    d.Tables.push_back({QStringLiteral("DAS2"), QStringLiteral("the fee beneficiaries"), QStringLiteral("TIER_CODE"),
                        QStringLiteral("TIER_CODE:L DAS2_NOM:T50")});
    d.Lignes.push_back(Ligne(QStringLiteral("DAS2"), {{QStringLiteral("TIER_CODE"), 1}, {QStringLiteral("DAS2_NOM"), QStringLiteral("Cabinet Martin")}}));
    // DAS2_CODE cannot identify a row here, as the three rows below share the code D2_FAIT_LE.
    d.Tables.push_back({QStringLiteral("DAS2_CERFA"), QStringLiteral("the fee declaration form"), QString(),
                        QStringLiteral("DAS2_CODE:T30 DAS2_TXT:T50")});
    // N starts on 01/07/2023, so two years earlier is 01/07/2021: 15/05/2020 falls before that
    // limit and 15/09/2024 after it. The usable date is last, so stopping at the first row, or at
    // the first text that parses, gives a wrong result.
    for (const char* texte : {"abc", "15/05/2020", "15/09/2024"})
        d.Lignes.push_back(Ligne(QStringLiteral("DAS2_CERFA"), {{QStringLiteral("DAS2_CODE"), QStringLiteral("D2_FAIT_LE")},
                                                               {QStringLiteral("DAS2_TXT"), QString::fromLatin1(texte)}}));
    return d;
}

// Gives the reference and personal statement bases the same structure under two names. Apart from
// the version row the tables start empty; tests add formulas to the personal base through Code.
inline TDescriptionBase Plaq(const QString& Nom)
{
    TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {
        {QStringLiteral("ETAT"), QStringLiteral("TrouverTableEtat"), QStringLiteral("ETA_CODE"), QStringLiteral("ETA_CODE:T20")},
        {QStringLiteral("REGROUPEMENT"), QStringLiteral("the grouping formulas"), QStringLiteral("REG_CODE"),
         QStringLiteral("REG_CODE:T30 REG_LIB:T50 REG_STAT:T32 REG_FORMULE:M REG_NON_CONVERT:B")},
        {QStringLiteral("CONTROLE"), QStringLiteral("TrouverTableControle"), QStringLiteral("CON_CODE"), QStringLiteral("CON_CODE:T20")},
        {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")},
    };
    // The version comes from the description itself, so the stored number follows the structure
    // the base is built with.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

// The bases bound to the data modules (firm 01 and dossier D1 open), the statement bases open,
// DB_TEMP and DB_D_REVISION bound; freed in the reverse order.
class TBasesAvancementCompta {
public:
    // Builds the bases in order of dependence: the bench comes first because the others are placed
    // in its folders, and each statement base exists before the module that opens it is called.
    // RepEtat goes into the shared settings, also before that opening.
    explicit TBasesAvancementCompta(const QString& RepEtat)
    {
        kwebases::TDescriptionBase commun = kwebases::DescriptionCommun();
        // This row must be in the description before the bench is created, since the bench
        // receives the common description in its constructor. The firm is given as * rather than
        // 01.
        commun.Lignes.push_back({QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"),
                                 {{QStringLiteral("COL_CODE"), QStringLiteral("JDUPONT")}, {QStringLiteral("CAB_CODE"), QStringLiteral("*")},
                                  {QStringLiteral("DOS_CODE"), QString()}, {QStringLiteral("SECU_CODE"), QStringLiteral("ADMI")}}});
        Banc = std::make_unique<TBancCompta>(Cabinet(), Dossier(), kwebases::TMoteurBase::Jet, std::nullopt, commun);
        DataModuleBDDCompta()->OuvrirCommun(false);
        Banc->OuvrirDossierCompta();
        const QString base = Banc->Commun() + QStringLiteral("/Base");
        // The two statement bases differ in engine and place: the reference is SQLite in the Base
        // subfolder, the personal one is Jet in the common folder itself.
        FReference = std::make_unique<kwebases::TBaseConstruite>(Plaq(QStringLiteral("C_PLAQZX")), kwebases::TMoteurBase::SQLite, base);
        const TDescriptionBase pers = Plaq(QStringLiteral("C_PLAQPERS"));
        FPersonnelle = std::make_unique<kwebases::TBaseConstruite>(pers, kwebases::TMoteurBase::Jet, Banc->Commun());
        // The personal base's structure file goes beside the reference base, not beside the
        // personal base, and is written before OuvrirCommun runs on the statement module.
        kwetest::WriteFile(base + QLatin1Char('/') + pers.FichierStructure(), kwebases::StructureBase(pers));
        ParametrageCommun().RepEtat = RepEtat;
        DataModuleBDDPlaq()->OuvrirCommun(false);
        FTemp = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, Banc->Racine());
        // Binds the data module's own DB_TEMP connection to the new base. That connection outlives
        // this object, which is why the destructor closes it before freeing FTemp.
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
        FRevision = std::make_unique<kwebases::TBaseConstruite>(Revision(), kwebases::TMoteurBase::Jet, Banc->DossierCompta());
        // The connection is kept in a member so that DB_D_REVISION stays open for the life of the
        // object.
        FBaseRevision = FRevision->Ouvrir(QStringLiteral("DB_D_REVISION"));
    }
    // Users go before what they use: the statement module and the open connections are let go
    // first, then the built bases, and the bench last because its folders hold them all.
    ~TBasesAvancementCompta()
    {
        LibererDataModuleBDDPlaq();
        DataModuleBDDCommun()->DatabaseTEMP()->Close();
        FBaseRevision.reset();
        FRevision.reset();
        FTemp.reset();
        FPersonnelle.reset();
        FReference.reset();
        Banc.reset();
    }
    // The object opens and frees data modules shared by the whole program, so a copy would release
    // them a second time.
    TBasesAvancementCompta(const TBasesAvancementCompta&) = delete;
    TBasesAvancementCompta& operator=(const TBasesAvancementCompta&) = delete;

    // Reaches the dossier by its alias, so it needs no member, but it works only while an instance
    // keeps the dossier open.
    static void ExecuterDossier(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }
    // Adds a grouping formula to the personal base. Code and formula travel as parameters, so a
    // formula containing quotes does not break the SQL text.
    static void Code(const char* RegCode, const char* Formule)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDPlaq()->DatabaseC_PLAQPERS(),
                                      QStringLiteral("INSERT INTO REGROUPEMENT (REG_CODE, REG_STAT, REG_FORMULE, REG_NON_CONVERT) "
                                                     "VALUES (:REG_CODE, \"\", :REG_FORMULE, FALSE)"),
                                      false);
        q->ParamByName(QStringLiteral("REG_CODE")).SetAsString(QString::fromLatin1(RegCode));
        q->ParamByName(QStringLiteral("REG_FORMULE")).SetAsString(QString::fromLatin1(Formule));
        q->ExecSQL();
        // The row was inserted by a separate query, so the module's own table is refreshed for the
        // run to see the new formula.
        KWEBdd::RafraichirTables({DataModuleBDDPlaq()->TableRegroupementPers()});
    }
    // Adds an entry and its lines to the open dossier. The caller supplies a Code not yet used,
    // and the texts must hold no double quote because they are pasted between quotes in the SQL.
    // An empty list writes an entry without lines.
    void Ecriture(int Code, const char* Jnl, int Annee, int Mois, int Statut, const char* Verif, bool Validee,
                  std::initializer_list<TLigneTest> Lignes)
    {
        // Each arg call fills the lowest marker left, so the chain must follow the order of the
        // columns. The validation date brings its own # delimiters, or is a bare NULL, which is
        // why %7 has no quotes around it.
        ExecuterDossier(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF, ECR_STATUT, ECR_VERIF, "
                                       "ECR_DATE_VAL) VALUES (%1, %2, %3, \"%4\", \"P\", %5, \"%6\", %7)")
                            .arg(Code)
                            .arg(Annee)
                            .arg(Mois)
                            .arg(QString::fromLatin1(Jnl))
                            .arg(Statut)
                            .arg(QString::fromLatin1(Verif), Validee ? QStringLiteral("#2024-04-30#") : QStringLiteral("NULL")));
        for (const TLigneTest& l : Lignes) {
            // Line codes run on from one call to the next: a first entry of two lines takes 1 and
            // 2, and the following entry starts at 3. The day is always 10.
            ++FNbLignes;
            ExecuterDossier(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV) VALUES "
                                           "(%1, %2, 10, \"%3\", %4, %5)")
                                .arg(FNbLignes)
                                .arg(Code)
                                .arg(QString::fromLatin1(l.Compte))
                                .arg(l.Debit)
                                .arg(l.Credit));
        }
    }

    // Declared before the other holders: if the constructor throws, the destructor does not run
    // and members are destroyed in reverse order, so the bench still goes last.
    std::unique_ptr<TBancCompta> Banc;

private:
    std::unique_ptr<kwebases::TBaseConstruite> FReference, FPersonnelle, FTemp, FRevision;
    // Declared after FRevision for the same reason: the connection closes before its base is
    // removed.
    std::unique_ptr<TKWEDataBase> FBaseRevision;
    // Last line code given out by Ecriture; it counts for this instance only, in step with the
    // dossier built for it.
    int FNbLignes = 0;
};

}   // namespace kweavancement
