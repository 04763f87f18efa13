// Removal of stored entries through the direct builder's routines:
// deletion with its archive rows, settlement links, unlettering and balance movements taken back,
// all or nothing; the header without lines; the lock refusals; the reversals (locked journal,
// validated entry) and their references, on a dossier base on disk and on the MariaDB server;
// the review work looked up by the entry's reference.
#include "BancGenererEcriture.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "common/U_ProgrammeRevision.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace genecr_suppression_test {

using namespace kwecompta;

// Returns the first field of the first row as text. The marker keeps a missing row apart from an
// empty value, so a test expecting an empty string also proves that the row is still there.
QString Valeur(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// The marker for a missing row does not convert to a number, so no row reads as 0, the same as a
// count of zero.
int Nombre(const QString& Sql) { return Valeur(Sql).toInt(); }

// Year N from 01/03/2022 to 28/02/2023, final edition on 28/02/2022, reviewed up to 31/01/2023.
class SuppressionEcriture : public ::testing::Test {
protected:
    // With Ouvrir false the bench stays empty, and the test must call OuvrirBanc before Creer,
    // Executer or any query.
    explicit SuppressionEcriture(bool Ouvrir = true)
    {
        if (Ouvrir)
            OuvrirBanc(kwebases::TMoteurBase::Jet, std::nullopt);
    }
    void OuvrirBanc(kwebases::TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrSuppression(), Moteur,
                      std::move(Serveur));
        FBanc->OuvrirDossierCompta();
        // Year N runs from March 2022 to February 2023, so the June 2022 entries made by Creer
        // land in the BAL_DEB_N and BAL_CRE_N totals that Solde reads.
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_REV_DATE = "
                                "DATESERIAL(2023, 1, 31), PAR_RECALCULER_BALANCE = \"N\", PAR_LET_PARTIEL = \"N\", "
                                "PAR_CONTR_DATE = \"N\", PAR_CONTR_JNL = \"OD\""));
        Executer(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = \"\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        // The updates above went through SQL and not through these table objects. Closing and
        // reopening them makes them read the new parameters and the cleared CPT_DER_LET.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
    }
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc->BaseDossier(), Sql); }
    struct TLigneCreee {
        const char* Compte;
        // Whole amounts, and a day of June 2022, since Creer fixes the year and the month.
        int Debit, Credit, Jour;
        // The lettering code; an empty string leaves the line unlettered. Lines of different
        // entries that share an account and a code form one group.
        const char* Lettre;
    };
    // A stored entry of June 2022 on OD; its code.
    int Creer(const QString& Reference, std::initializer_list<TLigneCreee> Lignes)
    {
        TGenererEcriture g;
        // The handler notes the code and leaves it unchanged, so a refused control still comes
        // back to the caller and fails the expectation below.
        g.SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        // EXPECT is used here because the ASSERT macros return without a value, which does not
        // compile in a function that returns int.
        EXPECT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Reference, QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const TLigneCreee& l : Lignes)
            EXPECT_EQ(g.AjouterLigne(uint8_t(l.Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"),
                                     QString::fromLatin1(l.Lettre), false, 0, 0, Currency(l.Debit), Currency(l.Credit),
                                     QString::fromLatin1(l.Compte), 0, 0, 0, 0, QLatin1Char('R'), QString(), Currency(),
                                     QString(), QString(), QString(), 1, 0, QString(), false, QString(), QString(),
                                     Currency(), QString(), 0, QString(), -1),
                      eeOk);
        EXPECT_EQ(g.Valider(false), eeOk);
        return g.Ecriture().ECR_CODE;
    }
    // By default nothing is forced, the call is not interactive and no reversal is offered for a
    // locked journal. Each test turns on just the flag it is about, so the defaults are part of
    // what the tests check.
    static TErreurEcriture Supprimer(int EcrCode, bool Forcer = false, bool Interactif = false,
                                     bool ProposerExtourne = false)
    {
        return TGenererEcriture::SupprimerOuExtournerEcriture(EcrCode, Forcer, Interactif, nullptr, true,
                                                              ProposerExtourne, false, false);
    }
    // Counts by the entry code alone, without joining the header, so lines left behind by a
    // deleted header would still be seen.
    static int NbLignes(int EcrCode)
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(EcrCode));
    }
    static bool Existe(int EcrCode)
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %1").arg(EcrCode)) == 1;
    }
    // The account's balance of year N, debit less credit (an empty total counts 0).
    static QString Solde(const char* Compte)
    {
        // The result is text so that an account with no BALANCE row stays distinct from a balance
        // of 0. With 30 in debit and 100 in credit it gives "-70".
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                          .arg(QString::fromLatin1(Compte)));
        if (q->Eof())
            return QStringLiteral("<aucune ligne>");
        const Currency solde = q->FieldByName(QStringLiteral("BAL_DEB_N"))->AsCurrency()
                               - q->FieldByName(QStringLiteral("BAL_CRE_N"))->AsCurrency();
        return QString::number(solde.ToDouble());
    }
    // Optional because the engine and the server may be known only once the test body runs;
    // OuvrirBanc then builds the bench in place.
    std::optional<TBancCompta> FBanc;
    std::vector<TErreurEcriture> Codes;
};

// ---- Deletion and its archive ----

struct TCasArchive {
    const char* Nom;
    const char* Reference;
    // Rows expected in ECRITURE_SUPPRIMEE, one per deleted line and not one per entry.
    int LignesArchivees;
};
KWE_CAS_NOMME(TCasArchive, Nom)

class ArchiveDeSuppression : public SuppressionEcriture, public ::testing::WithParamInterface<TCasArchive> {};

TEST_P(ArchiveDeSuppression, LignesArchiveesEtEcritureSupprimee)
{
    const TCasArchive& c = GetParam();
    const int code = Creer(QString::fromLatin1(c.Reference), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    ASSERT_EQ(NbLignes(code), 2);
    // Checked before the deletion so that the 0 expected afterwards proves a movement taken back,
    // not one that was never posted.
    EXPECT_EQ(Solde("607000"), QStringLiteral("100"));
    EXPECT_EQ(Supprimer(code), eeOk);
    EXPECT_FALSE(Existe(code));
    EXPECT_EQ(NbLignes(code), 0);
    EXPECT_EQ(Solde("607000"), QStringLiteral("0"));
    EXPECT_EQ(Solde("401100"), QStringLiteral("0"));
    // The entry R1 has two lines and leaves two archive rows. SIMU_REP and SIMU_EXT go through the
    // same removal of lines, header and balance but leave none.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE_SUPPRIMEE WHERE ECR_CODE = %1").arg(code)),
              c.LignesArchivees);
}

const TCasArchive KCasArchive[] = {
    {"ReferenceOrdinaire", "R1", 2},
    {"SimulationRepriseSansArchive", "SIMU_REP", 0},
    {"SimulationExtourneSansArchive", "SIMU_EXT", 0},
};
INSTANTIATE_TEST_SUITE_P(GenEcr, ArchiveDeSuppression, ::testing::ValuesIn(KCasArchive), kwetest::NomDuCas());

TEST_F(SuppressionEcriture, ArchiveReprendLEnteteEtLaLigne)
{
    // The double quote is also the delimiter of text values in the dossier's SQL, so this
    // reference would break a statement that pasted it in unescaped.
    const int code = Creer(QStringLiteral("R\"1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    // Creer supplies neither of these two header fields. Giving them values of their own shows
    // that the archive takes them from the stored header.
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_COL_SAI = \"JM\", ECR_NUM_FEC = 42 WHERE ECR_CODE = %1").arg(code));
    ASSERT_EQ(Supprimer(code), eeOk);
    // No filter is needed because this is the one deletion made in the test. Ordering by LE_CODE
    // puts the 607000 line, created first, on the row that is read.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT ES_DATE_SUPPR, ECR_REF, JNL_CODE, ECR_COL_SAI, ECR_NUM_FEC, "
                                                 "ECR_ANNEE, ECR_MOIS, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_PIECE, "
                                                 "LE_REGL, ECR_DATE_VAL FROM ECRITURE_SUPPRIMEE ORDER BY LE_CODE"));
    ASSERT_FALSE(q->Eof());
    // The deletion date is a whole day without a time part, since it must equal Date().
    EXPECT_EQ(q->FieldByName(QStringLiteral("ES_DATE_SUPPR"))->AsDateTime(), Date());
    // A quote in the reference reaches the archive as it was.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_REF"))->AsString(), QStringLiteral("R\"1"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("JNL_CODE"))->AsString(), QStringLiteral("OD"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_COL_SAI"))->AsString(), QStringLiteral("JM"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_NUM_FEC"))->AsInteger(), 42);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger(), 2022);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), 6);
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(), 12);
    EXPECT_EQ(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QStringLiteral("607000"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(), Currency(100));
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency(), Currency());
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE_PIECE"))->AsString(), QStringLiteral("P1"));
    // This is the 'R' that Creer passes for each line.
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE_REGL"))->AsString(), QStringLiteral("R"));
    // Not validated: the zero date.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ECR_DATE_VAL"))->AsDateTime(), TDateTime(0));
}

TEST_F(SuppressionEcriture, LiensDeReglementEtReferencesVersLEcritureEffaces)
{
    // The second entry refers to this one by the reference ">A12". The third, ">A1", is a shorter
    // beginning of the same text and guards against a match on part of the reference.
    const int code = Creer(QStringLiteral("A12"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    const int autre = Creer(QStringLiteral(">A12"), {{"607000", 5, 0, 12, ""}, {"401100", 0, 5, 14, ""}});
    const int tiers = Creer(QStringLiteral(">A1"), {{"607000", 5, 0, 12, ""}, {"401100", 0, 5, 14, ""}});
    // Four kinds of link to the entry are planted by SQL: another entry's lines, a due date, and
    // the forced amounts of customers and suppliers.
    Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_VAL_ECR = %1 WHERE ECR_CODE = %2").arg(code).arg(autre));
    Executer(QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_VAL_ECR) VALUES (1, %1)").arg(code));
    Executer(QStringLiteral("INSERT INTO CLT_MT_FORCE_ECHEANCE (MFE_VAL_ECR) VALUES (%1)").arg(code));
    Executer(QStringLiteral("INSERT INTO FOURN_MT_FORCE_ECHEANCE (FMFE_VAL_ECR) VALUES (%1)").arg(code));
    // A control row that points at a different code. If the reset ignored the code, the count of
    // zeroed supplier rows below would be 2 instead of 1.
    Executer(QStringLiteral("INSERT INTO FOURN_MT_FORCE_ECHEANCE (FMFE_VAL_ECR) VALUES (%1)").arg(code + 100));
    ASSERT_EQ(Supprimer(code), eeOk);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_VAL_ECR = %1").arg(code)), 0);
    // This holds whether the due date is removed or merely loses its link. The two checks on
    // forced amounts ask for more: the row must remain, with its link set to 0.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE WHERE ECH_VAL_ECR = %1").arg(code)), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM CLT_MT_FORCE_ECHEANCE WHERE MFE_VAL_ECR = 0")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FOURN_MT_FORCE_ECHEANCE WHERE FMFE_VAL_ECR = 0")), 1);
    // Only the entry pointing to this one loses its reference.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(autre)), QString());
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(tiers)), QStringLiteral(">A1"));
}

TEST_F(SuppressionEcriture, DelettreLeGroupeDeLaLigneSupprimee)
{
    // The AB group spans two entries, 100 in debit here and 100 in credit in the next one.
    // Deleting one side would leave the other lettered against nothing.
    const int code = Creer(QStringLiteral("R1"), {{"401100", 100, 0, 12, "AB"}, {"607000", 0, 100, 12, ""}});
    const int autre = Creer(QStringLiteral("R2"), {{"401100", 0, 100, 12, "AB"}, {"607000", 100, 0, 12, ""}});
    const int troisieme = Creer(QStringLiteral("R3"), {{"401100", 0, 7, 12, "AC"}, {"607000", 7, 0, 12, ""}});
    ASSERT_EQ(Supprimer(code), eeOk);
    // The expected value is an empty string and not the missing-row marker, so the partner line
    // must survive and lose just its letter. Trimming discards any padding blanks.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = \"401100\"")
                         .arg(autre))
                  .trimmed(),
              QString());
    // AC is on the same account as AB, so this shows that the unlettering works on the group and
    // not on the whole account.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = \"401100\"")
                         .arg(troisieme))
                  .trimmed(),
              QStringLiteral("AC"));
}

TEST_F(SuppressionEcriture, EchecDesLignesLaisseLEcritureEntiere)
{
    const int code = Creer(QStringLiteral("R1"), {{"401100", 100, 0, 12, "AB"}, {"607000", 0, 100, 12, ""}});
    const int autre = Creer(QStringLiteral("R2"), {{"401100", 0, 100, 12, "AB"}, {"607000", 30, 0, 12, ""},
                                                   {"622000", 70, 0, 12, ""}});
    // 30 in debit from the second entry less 100 in credit from the first gives -70. A balance
    // movement kept after the failed deletion would show as 30.
    ASSERT_EQ(Solde("607000"), QStringLiteral("-70"));
    // The archive cannot be written: the step fails after the unlettering and the balance.
    Executer(QStringLiteral("DROP TABLE ECRITURE_SUPPRIMEE"));
    // The failure comes after other steps have already written, so the header, both lines, the
    // balance and the partner's letter must all be back as they were.
    EXPECT_EQ(Supprimer(code), eeFichier);
    EXPECT_TRUE(Existe(code));
    EXPECT_EQ(NbLignes(code), 2);
    EXPECT_EQ(Solde("607000"), QStringLiteral("-70"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = \"401100\"")
                         .arg(autre))
                  .trimmed(),
              QStringLiteral("AB"));
    // The line removal called by itself must hold to the same rule, without relying on a
    // transaction opened by the full deletion.
    EXPECT_EQ(TGenererEcriture::SupprimerEcritureArchivee(code, true, true, nullptr, false), eeFichier);
    EXPECT_EQ(NbLignes(code), 2);
}

// A published dossier: the unlettering reaches the online copy only with a committed deletion; a
// deletion that fails (eeFichier) leaves the group lettered in the dossier and online.
TEST_F(SuppressionEcriture, LeDelettrageEnLigneSuitLaSuppressionValidee)
{
    // The macro also provides the serveur variable used further down. The dossier itself stays on
    // the local base opened by the fixture; the server holds the online copy.
    KWE_EXIGER_MARIADB(serveur);
    // Two separate groups are needed: AC is used up by the deletion that succeeds, and AB must
    // still be lettered for the one that fails.
    const int code = Creer(QStringLiteral("R1"), {{"401100", 100, 0, 12, "AB"}, {"607000", 0, 100, 12, ""}});
    const int autre = Creer(QStringLiteral("R2"), {{"401100", 0, 100, 12, "AB"}, {"607000", 100, 0, 12, ""}});
    const int supprimee = Creer(QStringLiteral("R3"), {{"401100", 7, 0, 12, "AC"}, {"607000", 0, 7, 12, ""}});
    const int partenaire = Creer(QStringLiteral("R4"), {{"401100", 0, 7, 12, "AC"}, {"607000", 7, 0, 12, ""}});
    // The online copy mirrors the dossier's entries and lines (written before it was connected).
    TDescriptionBase d;
    d.Tables = {{QStringLiteral("ECRITURE"), QStringLiteral("online entries"), QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE:A ECR_CODE_MDB:L")},
                {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("online lines"), QStringLiteral("LE_CODE"),
                 QStringLiteral("LE_CODE:A ECR_CODE:L LE_CODE_MDB:L CPT_CODE:T13 LE_LET:T5 LE_LET_PARTIEL:B LE_LETP1:L LE_DATE_LET:D")},
                {QStringLiteral("ECHEANCE"), QStringLiteral("online due dates"), QStringLiteral("ECH_CODE"), QStringLiteral("ECH_CODE:A LE_CODE:L")},
                {QStringLiteral("ANALYTIQUE"), QStringLiteral("online analytic lines"), QStringLiteral("ANA_CODE"), QStringLiteral("ANA_CODE:A LE_CODE:L")},
                {QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("online journal"), QStringLiteral("SE_CODE"),
                 QStringLiteral("SE_CODE:A SE_FONC_CODE:T4 SE_COMMENTAIRE:T50")}};
    TCopieEnLigne copie(*FBanc, serveur, d);
    for (const int e : {code, autre, supprimee, partenaire}) {
        // The online entry takes the dossier's code in both columns. Online lines get their own
        // LE_CODE, and LE_CODE_MDB carries the dossier's line code that ties the two together.
        copie.Brut(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_CODE_MDB) VALUES (%1, %1)").arg(e));
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT LE_CODE, CPT_CODE, LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(e));
        for (; !q->Eof(); q->Next())
            copie.Brut(QStringLiteral("INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_CODE_MDB, CPT_CODE, LE_LET) VALUES (%1, %2, '%3', '%4')")
                           .arg(e)
                           .arg(q->Fields()[0]->AsInteger())
                           .arg(q->Fields()[1]->AsString(), q->Fields()[2]->AsString().trimmed()));
    }
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    // The parameter was changed by SQL, so the open table has to be refreshed before the
    // publication test reads it.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    // Without this check the second half would prove nothing: on an unpublished dossier no change
    // would go online, and the checks that expect none would pass anyway.
    ASSERT_TRUE(DossierPublieWeb(false));
    // Gives one item per online line of the account, so a list holding an empty string means an
    // unlettered line, and an empty list means no line at all.
    auto lettreEnLigne = [&copie](int EcrCode) {
        return copie.Lignes(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = '401100'").arg(EcrCode));
    };

    // Committed: the partner line is unlettered online too, and the entry's rows are gone.
    ASSERT_EQ(Supprimer(supprimee), eeOk);
    // This successful case has to run first, because dropping the archive table further down makes
    // the later deletions fail.
    EXPECT_EQ(lettreEnLigne(partenaire), QStringList{QString()});
    EXPECT_TRUE(lettreEnLigne(supprimee).isEmpty());

    // Failed after the unlettering (the archive cannot be written): nothing changes online.
    Executer(QStringLiteral("DROP TABLE ECRITURE_SUPPRIMEE"));
    EXPECT_EQ(Supprimer(code), eeFichier);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = \"401100\"").arg(autre)).trimmed(),
              QStringLiteral("AB"));
    // Both sides are checked: the entry's own online line must not have been removed, and its
    // partner must not have been unlettered.
    EXPECT_EQ(lettreEnLigne(code), QStringList{QStringLiteral("AB")});
    EXPECT_EQ(lettreEnLigne(autre), QStringList{QStringLiteral("AB")});
    // Removing the lines directly must hold back the online change as well when it fails.
    EXPECT_EQ(TGenererEcriture::SupprimerEcritureArchivee(code, true, true, nullptr, false), eeFichier);
    EXPECT_EQ(lettreEnLigne(autre), QStringList{QStringLiteral("AB")});
}

TEST_F(SuppressionEcriture, ProgressionParLigne)
{
    // Two of the three lines share the account 607000, so three steps show that progress follows
    // lines and not accounts.
    const int code = Creer(QStringLiteral("R1"), {{"607000", 60, 0, 12, ""}, {"607000", 40, 0, 12, ""},
                                                  {"401100", 0, 100, 14, ""}});
    std::vector<std::pair<int, int>> etapes;
    // The callback receives the number of lines and a position that starts at 1, and its last call
    // has both equal: here (3, 1), (3, 2), (3, 3).
    EXPECT_EQ(TGenererEcriture::SupprimerEcritureArchivee(
                  code, true, true, [&etapes](int Max, int Position) { etapes.emplace_back(Max, Position); }, false),
              eeOk);
    EXPECT_EQ(etapes, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {3, 3}}));
    // The lines alone: the header stays.
    EXPECT_TRUE(Existe(code));
    EXPECT_EQ(NbLignes(code), 0);
}

TEST_F(SuppressionEcriture, EnteteSansLigneEtCodesSansEcriture)
{
    // The header is inserted by SQL to get an entry that has no line at all.
    Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES (2022, 6, \"OD\", "
                            "\"SEUL\")"));
    // The base assigns the code. The table was empty before the insert, so the highest code is
    // that of this header.
    const int code = Nombre(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE"));
    // The code reports a missing entry, yet the header without lines is removed all the same. A
    // caller must not read this result as "nothing was changed".
    EXPECT_EQ(Supprimer(code), eeEcritureInexistante);
    EXPECT_FALSE(Existe(code));
    EXPECT_EQ(Supprimer(code + 50), eeEcritureInexistante);
    // A negative code is accepted as nothing to delete, unlike a positive code that no entry has.
    EXPECT_EQ(Supprimer(-3), eeOk);
}

// ---- Refusals and reversals ----

TEST_F(SuppressionEcriture, JournalBloqueSansExtourneLaisseLEcriture)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    // The lock is set once the entry is stored, because the entry's own lines, on 12 and 14 June,
    // fall inside the locked period.
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 6, 30) WHERE JNL_CODE = \"OD\""));
    kwetest::RepondeurBoites boites;
    EXPECT_EQ(Supprimer(code), eeJournalBloque);
    // One box only: with ProposerExtourne left false, the refusal is shown and the question about
    // a reversal is not asked.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Suppression impossible !\r\nJournal bloqué jusqu'au 30/06/2022.")});
    EXPECT_TRUE(Existe(code));
    EXPECT_EQ(NbLignes(code), 2);
    // Still a single entry, so no reversal was written behind the refusal.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 1);
}

TEST_F(SuppressionEcriture, JournalBloqueExtourneAuPremierDuMoisSuivant)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 6, 30) WHERE JNL_CODE = \"OD\""));
    // The answer serves the question in the second box; the first box is the same refusal as in
    // the test above.
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    EXPECT_EQ(Supprimer(code, false, false, true), eeOk);
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_EQ(boites.Messages[1], QStringLiteral("L'écriture déjà générée est sur un journal bloqué, souhaitez-vous "
                                                 "extourner cette écriture au 1er jour du mois suivant ?"));
    // A reversal is the last entry stored and so has the highest code. If none was made, this
    // would be the original's code, which the next check rejects.
    const int extourne = Nombre(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE"));
    ASSERT_NE(extourne, code);
    // The journal is locked up to 30 June, so the reversal of a June entry goes to July, outside
    // the lock.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_MOIS FROM ECRITURE WHERE ECR_CODE = %1").arg(extourne)), QStringLiteral("7"));
    // The lowest and the highest day are both 1, so all the lines moved to the first of the month
    // although the original ones were on the 12th and the 14th.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT MIN(LE_JOUR) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(extourne)),
              QStringLiteral("1"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT MAX(LE_JOUR) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(extourne)),
              QStringLiteral("1"));
    // The original's 100 in debit is offset by the reversal's 100 in credit. The original stays
    // stored, as the journal is locked.
    EXPECT_EQ(Solde("607000"), QStringLiteral("0"));
    EXPECT_TRUE(Existe(code));
}

TEST_F(SuppressionEcriture, JournalBloqueRefusDeLExtourne)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 6, 30) WHERE JNL_CODE = \"OD\""));
    kwetest::RepondeurBoites boites(QStringLiteral("Non"));
    // Declining the reversal gives back the refusal that led to the question, so the caller sees
    // the same code as when no reversal is offered.
    EXPECT_EQ(Supprimer(code, false, false, true), eeJournalBloque);
    EXPECT_EQ(boites.Messages.size(), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 1);
}

TEST_F(SuppressionEcriture, EcritureValideeExtourneeSansQuestion)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    // A date in ECR_DATE_VAL marks the entry as validated; an entry that is not validated holds
    // the zero date.
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VAL = DATESERIAL(2022, 7, 1) WHERE ECR_CODE = %1").arg(code));
    kwetest::RepondeurBoites boites;
    // The result is eeOk although the entry is still there: outside interactive mode a validated
    // entry is reversed without asking. A caller that needs the row gone cannot rely on this code
    // alone.
    EXPECT_EQ(Supprimer(code), eeOk);
    EXPECT_TRUE(boites.Messages.isEmpty());
    const int extourne = Nombre(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE"));
    ASSERT_NE(extourne, code);
    // The original's reference is rewritten too, so that R1 and its reversal both read EXT-R1.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(code)), QStringLiteral("EXT-R1"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(extourne)),
              QStringLiteral("EXT-R1"));
    auto e = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT ECR_EXT, ECR_MOIS FROM ECRITURE WHERE ECR_CODE = %1").arg(extourne));
    EXPECT_TRUE(e->FieldByName(QStringLiteral("ECR_EXT"))->AsBoolean());
    // The journal is not locked here, so the reversal stays in the original's month instead of
    // moving to the next one.
    EXPECT_EQ(e->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), 6);
    // Debits and credits exchanged, on the first line's day.
    auto l = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT CPT_CODE, LE_DEB_ORG, LE_CRE_ORG, LE_JOUR FROM LIGNE_ECRITURE WHERE "
                                                 "ECR_CODE = %1 ORDER BY CPT_CODE")
                                      .arg(extourne));
    ASSERT_FALSE(l->Eof());
    EXPECT_EQ(l->FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QStringLiteral("401100"));
    EXPECT_EQ(l->FieldByName(QStringLiteral("LE_DEB_ORG"))->AsCurrency(), Currency(100));
    // The 401100 line was on 14 June with 100 in credit. Its mirror has 100 in debit and takes day
    // 12, that of the 607000 line entered first.
    EXPECT_EQ(l->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(), 12);
    EXPECT_EQ(Solde("607000"), QStringLiteral("0"));
    EXPECT_EQ(Solde("401100"), QStringLiteral("0"));
}

TEST_F(SuppressionEcriture, EcritureValideeInteractiveRefusee)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VAL = DATESERIAL(2022, 7, 1) WHERE ECR_CODE = %1").arg(code));
    kwetest::RepondeurBoites boites(QStringLiteral("Non"));
    // In interactive mode the reversal needs consent. "Non" gives eeEcritureValidee and writes
    // nothing.
    EXPECT_EQ(Supprimer(code, false, true), eeEcritureValidee);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Cette écriture a été validée, souhaitez-vous l'extourner ?")});
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 1);
    // Forced, the validated entry is deleted.
    EXPECT_EQ(Supprimer(code, true), eeOk);
    // Forcing skips both the question and the reversal, so the entry itself goes even though it
    // carries a validation date.
    EXPECT_FALSE(Existe(code));
}

TEST_F(SuppressionEcriture, EcritureBloqueeRefusee)
{
    const int code = Creer(QStringLiteral("R1"), {{"607000", 100, 0, 12, ""}, {"401100", 0, 100, 14, ""}});
    // Here the lock is on the entry itself; the journal is open and the entry is not validated.
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_COL_BLOQUE = \"#PAS\" WHERE ECR_CODE = %1").arg(code));
    kwetest::RepondeurBoites boites;
    EXPECT_EQ(Supprimer(code), eeEcritureBloquee);
    // The single box is the refusal; no reversal is offered for a blocked entry.
    EXPECT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(Existe(code));
}

// ---- The same on a dossier base on the MariaDB server: one server transaction ----

class SuppressionEcritureMariaDB : public SuppressionEcriture {
protected:
    // Opening is put off because serveur is known only inside the test body, where each test
    // passes it to OuvrirBanc.
    SuppressionEcritureMariaDB() : SuppressionEcriture(false) {}
};

TEST_F(SuppressionEcritureMariaDB, SuppressionEtEchecSurLeServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    OuvrirBanc(kwebases::TMoteurBase::MariaDB, serveur);
    const int code = Creer(QStringLiteral("R1"), {{"401100", 100, 0, 12, "AB"}, {"607000", 0, 100, 12, ""}});
    const int autre = Creer(QStringLiteral("R2"), {{"401100", 0, 100, 12, "AB"}, {"607000", 30, 0, 12, ""},
                                                   {"622000", 70, 0, 12, ""}});
    const int troisieme = Creer(QStringLiteral("R3"), {{"607000", 5, 0, 12, ""}, {"401100", 0, 5, 12, ""}});
    // This deletion must come before the archive table is dropped. It shows the successful path on
    // the server, with one archive row for each of the two lines.
    EXPECT_EQ(Supprimer(troisieme), eeOk);
    EXPECT_FALSE(Existe(troisieme));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ECRITURE_SUPPRIMEE WHERE ECR_CODE = %1").arg(troisieme)), 2);
    // 30 less 100 gives -70. The 5 in debit of the third entry is already taken back, otherwise
    // this would read -65.
    ASSERT_EQ(Solde("607000"), QStringLiteral("-70"));
    Executer(QStringLiteral("DROP TABLE ECRITURE_SUPPRIMEE"));
    // The same failure as on the local base, now undone by the server: header, lines, balance and
    // the partner's letter are checked again.
    EXPECT_EQ(Supprimer(code), eeFichier);
    EXPECT_TRUE(Existe(code));
    EXPECT_EQ(NbLignes(code), 2);
    EXPECT_EQ(Solde("607000"), QStringLiteral("-70"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND CPT_CODE = \"401100\"")
                         .arg(autre))
                  .trimmed(),
              QStringLiteral("AB"));
}

// A validated purchase invoice reversed on the server: refused at its supplier line (credit 0 on a
// purchase journal), nothing of the reversal stays, in the lines or in the balance, and the
// invoice keeps its reference; accepted, the whole mirrored entry is stored.
TEST_F(SuppressionEcritureMariaDB, ExtourneRefuseeNeLaisseRienAccepteeEntiere)
{
    KWE_EXIGER_MARIADB(serveur);
    OuvrirBanc(kwebases::TMoteurBase::MariaDB, serveur);
    int code = 0;
    {
        // Creer writes on the journal OD, so the purchase invoice is built here by hand. The block
        // ends the builder's life before the reversal starts.
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QStringLiteral("FA12"), QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        // The supplier is given by its own code F0001 in the account argument, and its balance is
        // read back under that same code at the end.
        for (const auto& [compte, debit, credit] : {std::tuple{"607000", 100, 0}, std::tuple{"F0001", 0, 100}})
            ASSERT_EQ(g._AjouterLigne(12, QStringLiteral("P1"), QString(), QStringLiteral("Facture"), Currency(debit),
                                      Currency(credit), QString::fromLatin1(compte), QString(), 1.0, 0, QLatin1Char('R'),
                                      Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        ASSERT_EQ(g.Valider(false), eeOk);
        code = g.Ecriture().ECR_CODE;
    }
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VAL = DATESERIAL(2022, 7, 1) WHERE ECR_CODE = %1").arg(code));
    // Takes a picture of headers, lines and balances as one text, so that a single comparison
    // covers all three. The fixed ordering keeps two pictures of the same data equal.
    auto etat = [] {
        QStringList lignes;
        for (const char* sql : {"SELECT ECR_CODE, ECR_REF FROM ECRITURE ORDER BY ECR_CODE",
                                "SELECT LE_CODE, ECR_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV FROM LIGNE_ECRITURE ORDER BY LE_CODE",
                                "SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE ORDER BY CPT_CODE"}) {
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QString::fromLatin1(sql));
            for (; !q->Eof(); q->Next()) {
                QStringList champs;
                // A null total and a total of 0 are written alike, so a balance field that went
                // from null to 0 does not count as a change.
                for (int i = 0; i < q->Fields().Count(); ++i)
                    champs << (q->Fields()[i]->IsNull() ? QStringLiteral("0") : q->Fields()[i]->AsString());
                lignes << champs.join(QLatin1Char('/'));
            }
        }
        return lignes.join(QLatin1Char('\n'));
    };
    const QString avant = etat();
    {
        // In the mirrored entry the supplier line has 100 in debit and 0 in credit, which raises
        // this question on a purchase journal. It comes after the 607000 line, so the refusal
        // falls in the middle of the reversal.
        kwetest::RepondeurBoites boites(QStringList{QStringLiteral("Non")});
        EXPECT_EQ(Supprimer(code), eeJnlAFournCre0);
        EXPECT_EQ(boites.Messages,
                  QStringList{QStringLiteral("Journal d'achat avec crédit du compte fournisseur à 0 ! Etes-vous sûr ?")});
    }
    // Equal pictures also mean that the invoice still has the reference FA12 and not EXT-FA12.
    EXPECT_EQ(etat(), avant);
    {
        // A new responder answers the same question with "Oui", and the reversal, tried again from
        // the start, goes through.
        kwetest::RepondeurBoites boites(QStringList{QStringLiteral("Oui")});
        EXPECT_EQ(Supprimer(code), eeOk);
    }
    const int extourne = Nombre(QStringLiteral("SELECT MAX(ECR_CODE) FROM ECRITURE"));
    ASSERT_NE(extourne, code);
    // Both lines must be there: a reversal holding one line would mean that the accepted question
    // had dropped the supplier line.
    EXPECT_EQ(NbLignes(extourne), 2);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT ECR_REF FROM ECRITURE WHERE ECR_CODE = %1").arg(code)), QStringLiteral("EXT-FA12"));
    EXPECT_EQ(Solde("607000"), QStringLiteral("0"));
    EXPECT_EQ(Solde("F0001"), QStringLiteral("0"));
}

// ---- The review work of a reference ----

struct TCasORI {
    const char* Nom;
    const char* Reference;
    int Code;   // 0: none
};
KWE_CAS_NOMME(TCasORI, Nom)

class TravailORIParReference : public ::testing::TestWithParam<TCasORI> {};

TEST_P(TravailORIParReference, PremierMotifEgalPuisContenu)
{
    TTableORI t = TableORIParDefaut();
    // The three patterns sit at indexes 2, 5 and 7, whose codes are 3, 6 and 8. The star at the
    // end is not part of the text compared, so "ORI-TVA" counts as equal to the first pattern.
    t[2].RefEcr = QStringLiteral("ORI-TVA*");
    t[5].RefEcr = QStringLiteral("ORI-TVA-CA3");
    t[7].RefEcr = QStringLiteral("ORI-ABO");
    const TEnregORI* e = TrouverTravailORIParReference(t, QString::fromLatin1(GetParam().Reference));
    // No match comes back as a null pointer, which is turned into 0 to fit the case table.
    EXPECT_EQ(e ? e->Code : 0, GetParam().Code);
}

// Equality is tried over the whole table before containment: "ORI-TVA-CA3" contains the pattern at
// index 2 but equals the one at index 5, so it gives 6. "ORI-TVA-CA12" equals none and contains
// "ORI-TVA", so it gives 3. Containment works anywhere in the reference, as "X-ORI-ABO-2022"
// shows, and an empty reference finds nothing.
const TCasORI KCasORI[] = {
    {"EgalAuMotifEtoileRetire", "ORI-TVA", 3},
    {"EgalPasseAvantContenu", "ORI-TVA-CA3", 6},
    {"ContenuDansLaReference", "X-ORI-ABO-2022", 8},
    {"PremierMotifContenu", "ORI-TVA-CA12", 3},
    {"AucunMotif", "ORI-IMMO", 0},
    {"ReferenceVide", "", 0},
};
INSTANTIATE_TEST_SUITE_P(GenEcr, TravailORIParReference, ::testing::ValuesIn(KCasORI), kwetest::NomDuCas());

}  // namespace genecr_suppression_test
