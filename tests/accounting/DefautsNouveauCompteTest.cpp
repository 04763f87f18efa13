// The defaults of a new account, one table through the three places that create accounts: the
// direct entry builder and the memory entry builder (an account created from a line, on the
// builders' dossier) and the account form (a new account saved by the user, the number given by
// the caller or typed, on the form's dossier), each on a real dossier base with the row's
// VAT-on-receipts settings; and the rule itself and the zero padding on their own.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kwecompta;

// One row: a new account number on a dossier with its VAT-on-receipts settings, and what each
// creator gives it. "" in the form's column: the form leaves the regime as the row had it (only
// "on receipts" is written by default).
struct TCasNouveauCompte {
    const char* Nom;
    const char* Code;
    bool SaisieEncClient;       // PAR_SAISIE_ENC_CLIENT
    bool SaisieEncFourn;        // PAR_SAISIE_ENC_FOURN
    const char* CompteActifE;   // an active account already on VAT on receipts ("" none)
    const char* Categ;
    const char* Lettrable;
    const char* TypeTVADirect;
    const char* TypeTVALocal;
    const char* TypeTVAFiche;
};
KWE_CAS_NOMME(TCasNouveauCompte, Nom)

const TCasNouveauCompte KCasNouveauxComptes[] = {
    // Clients: on receipts only when the dossier enters client receipts or has one on receipts.
    {"ClientSansReglage", "C0100", false, false, "", "C", "O", "D", "D", ""},
    {"ClientEncaissementsSaisis", "C0100", true, false, "", "C", "O", "E", "E", "E"},
    {"ClientAvecUnClientActifSurEncaissements", "C0100", false, false, "C0900", "C", "O", "E", "E", "E"},
    {"ClientAvecUnePrestationVenteActiveSurEncaissements", "C0100", false, false, "706900", "C", "O", "E", "E", "E"},
    {"ClientNeLitPasLesReglagesFournisseurs", "C0100", false, true, "F0900", "C", "O", "D", "D", ""},
    // Suppliers: their own side only; the client setting says nothing about them.
    {"FournisseurSansReglage", "F0100", false, false, "", "F", "O", "D", "D", ""},
    {"FournisseurAvecLeSeulReglageClient", "F0100", true, false, "C0900", "F", "O", "D", "D", ""},
    {"FournisseurPaiementsSaisis", "F0100", false, true, "", "F", "O", "E", "E", "E"},
    {"FournisseurAvecUnFournisseurActifSurEncaissements", "F0100", false, false, "F0900", "F", "O", "E", "E", "E"},
    {"FournisseurAvecUnePrestationAchatActiveSurEncaissements", "F0100", false, false, "613900", "F", "O", "E", "E",
     "E"},
    // General accounts: services on receipts whatever the dossier says, the others on debits.
    {"PrestationVente", "706100", false, false, "", "G", "N", "E", "E", "E"},
    {"PrestationAchat", "613500", false, false, "", "G", "N", "E", "E", "E"},
    {"ChargeMemeAvecLesDeuxReglages", "607100", true, true, "", "G", "N", "D", "D", ""},
    {"Racine401LettrableSurDebits", "401200", false, true, "F0900", "G", "O", "D", "D", ""},
    {"Racine411LettrableSurDebits", "411200", true, false, "C0900", "G", "O", "D", "D", ""},
};

// The row's settings on an open dossier: the two switches, the account already on receipts, and
// the data module's PARAMETRE and COMPTE read again.
void AppliquerReglages(const kwebases::TBaseConstruite& Base, const TCasNouveauCompte& C)
{
    TBancCompta::Executer(Base, QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_ENC_CLIENT = %1, PAR_SAISIE_ENC_FOURN = %2")
                                    .arg(C.SaisieEncClient ? QStringLiteral("True") : QStringLiteral("False"),
                                         C.SaisieEncFourn ? QStringLiteral("True") : QStringLiteral("False")));
    if (*C.CompteActifE)
        TBancCompta::Executer(Base, QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_TYPE_TVA, CPT_ACT) "
                                                   "VALUES (\"%1\", \"Sur encaissements\", False, \"E\", \"O\")")
                                        .arg(QString::fromLatin1(C.CompteActifE)));
    for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableCOMPTE()}) {
        t->Close();
        t->Open();
    }
}

class NouveauCompte : public ::testing::TestWithParam<TCasNouveauCompte> {
protected:
    // The account of the row created from a line of an entry by the builder, automatically.
    template <class TGenerateur>
    void CreerParGenerateur(TGenerateur& Gen)
    {
        const TCasNouveauCompte& c = GetParam();
        QStringList messages;
        std::vector<TErreurEcriture> codes;
        Gen.SetMethodeErreurEcriture([&codes](TErreurEcriture& e) { codes.push_back(e); });
        Gen.SetCreerCompte(true);
        Gen.SetGenCompteAuto(true);
        Gen.SetListMsgGen(&messages);
        ASSERT_EQ(Gen.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                   TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        ASSERT_EQ(Gen._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Nouveau"), Currency(10),
                                    Currency(), QString::fromLatin1(c.Code), QString(), 1, 0, QLatin1Char('R'),
                                    Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(messages.size(), 1);
    }
    // The builders' dossier: year 01/03/2022 - 28/02/2023, the row's settings.
    void OuvrirDossierGenerateurs()
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        OuvrirDossierGenEcr(*FBanc);
        AppliquerReglages(FBanc->BaseDossier(), GetParam());
    }
    QString Compte(const char* Colonne) const
    {
        // Through the dossier's own connection: the builder's unit of work may still be open.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT %1 FROM COMPTE WHERE CPT_CODE = \"%2\"")
                                          .arg(QString::fromLatin1(Colonne), QString::fromLatin1(GetParam().Code)));
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }
    void VerifierCompte(const char* TypeTVA) const
    {
        const TCasNouveauCompte& c = GetParam();
        EXPECT_EQ(Compte("CPT_CATEG"), QString::fromLatin1(c.Categ));
        EXPECT_EQ(Compte("CPT_LETTRABLE"), QString::fromLatin1(c.Lettrable));
        EXPECT_EQ(Compte("CPT_TYPE_TVA"), QString::fromLatin1(TypeTVA));
    }
    std::optional<TBancCompta> FBanc;
};

TEST_P(NouveauCompte, GenerateurDirect)
{
    OuvrirDossierGenerateurs();
    TGenererEcriture g;
    CreerParGenerateur(g);
    VerifierCompte(GetParam().TypeTVADirect);
}

TEST_P(NouveauCompte, GenerateurEnMemoire)
{
    OuvrirDossierGenerateurs();
    TGenererEcritureLocale g(tmgeMonoEcriture);
    CreerParGenerateur(g);
    VerifierCompte(GetParam().TypeTVALocal);
}

// The label typed over whatever the form proposes, then "&OK" clicked.
void LibelleEtOk(TFormModifCompte& F)
{
    F.DBEditCPT_LIB->setFocus();
    F.DBEditCPT_LIB->selectAll();
    QTest::keyClicks(F.DBEditCPT_LIB, QStringLiteral("Nouveau compte"));
    QTest::mouseClick(F.BitBtnOk, Qt::LeftButton);
}

// What the form saved for the account Numero.
void VerifierFiche(const kwemodifcompte::BancModifCompte& B, const QString& Numero, const TCasNouveauCompte& C)
{
    const QString ou = QStringLiteral(" FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(Numero);
    EXPECT_EQ(B.Valeur(QStringLiteral("SELECT CPT_CATEG") + ou), QString::fromLatin1(C.Categ));
    EXPECT_EQ(B.Valeur(QStringLiteral("SELECT CPT_LETTRABLE") + ou), QString::fromLatin1(C.Lettrable));
    EXPECT_EQ(B.Valeur(QStringLiteral("SELECT CPT_TYPE_TVA") + ou), QString::fromLatin1(C.TypeTVAFiche));
}

// The form opened by a caller on the new number (not editable).
TEST_P(NouveauCompte, FicheCompte)
{
    const TCasNouveauCompte& c = GetParam();
    kwemodifcompte::BancModifCompte b;
    AppliquerReglages(b.FBanc.BaseDossier(), c);
    kwetest::RepondeurBoites r;
    ASSERT_TRUE(b.Executer(QString::fromLatin1(c.Code), true, LibelleEtOk, false))
        << r.Messages.join(QLatin1Char('|')).toStdString();
    VerifierFiche(b, QString::fromLatin1(c.Code), c);
}

// The form opened empty: the number typed and left with Tab, the defaults following it.
TEST_P(NouveauCompte, FicheCompteNumeroTape)
{
    const TCasNouveauCompte& c = GetParam();
    kwemodifcompte::BancModifCompte b;
    AppliquerReglages(b.FBanc.BaseDossier(), c);
    kwetest::RepondeurBoites r;
    ASSERT_TRUE(b.Executer(QString(), true, [&c](TFormModifCompte& f) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.EditCompte->setFocus();
        QTest::keyClicks(f.EditCompte, QString::fromLatin1(c.Code));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), f.EditCompte);
        LibelleEtOk(f);
    })) << r.Messages.join(QLatin1Char('|')).toStdString();
    // The number may be completed with zeros to the dossier's length.
    EXPECT_TRUE(b.CptCode.startsWith(QString::fromLatin1(c.Code))) << b.CptCode.toStdString();
    VerifierFiche(b, b.CptCode, c);
}

INSTANTIATE_TEST_SUITE_P(Regles, NouveauCompte, ::testing::ValuesIn(KCasNouveauxComptes), kwetest::NomDuCas());

// ---- The rule on its own ----

struct TCasRegle {
    const char* Nom;
    const char* Code;
    bool Clients, Fournisseurs;
    char Categ;
    const char* TypeTVA;
    const char* Lettrable;
};
KWE_CAS_NOMME(TCasRegle, Nom)

class RegleNouveauCompte : public ::testing::TestWithParam<TCasRegle> {};

TEST_P(RegleNouveauCompte, Defauts)
{
    const TCasRegle& c = GetParam();
    const TDefautsNouveauCompte d = DefautsNouveauCompte(QString::fromLatin1(c.Code), {c.Clients, c.Fournisseurs});
    EXPECT_EQ(d.Categorie, QLatin1Char(c.Categ));
    EXPECT_EQ(d.TypeTVA, QString::fromLatin1(c.TypeTVA));
    EXPECT_EQ(d.Lettrable, QString::fromLatin1(c.Lettrable));
}

INSTANTIATE_TEST_SUITE_P(
    Regles, RegleNouveauCompte,
    ::testing::Values(TCasRegle{"ClientCoteClient", "C1", true, false, 'C', "E", "O"},
                      TCasRegle{"ClientCoteFournisseurSeul", "C1", false, true, 'C', "D", "O"},
                      TCasRegle{"FournisseurCoteClientSeul", "F1", true, false, 'F', "D", "O"},
                      TCasRegle{"FournisseurCoteFournisseur", "F1", false, true, 'F', "E", "O"},
                      // The service roots, to the last one of each list.
                      TCasRegle{"Vente7096", "709600", false, false, 'G', "E", "N"},
                      TCasRegle{"TVASurPrestations44589", "44589000", false, false, 'G', "E", "N"},
                      TCasRegle{"Vente7095NonPrestation", "709500", true, true, 'G', "D", "N"},
                      TCasRegle{"Achat62", "622000", false, false, 'G', "E", "N"},
                      TCasRegle{"Achat605NonPrestation", "605000", true, true, 'G', "D", "N"},
                      // Lettrable by root without being a third party.
                      TCasRegle{"Racine401", "4010", false, false, 'G', "D", "O"},
                      TCasRegle{"Racine40SeuleNonLettrable", "40", false, false, 'G', "D", "N"},
                      TCasRegle{"NumeroVide", "", true, true, 'G', "D", "N"}),
    kwetest::NomDuCas());

struct TCasZeros {
    const char* Nom;
    const char* Code;
    int Longueur;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasZeros, Nom)

class CompleterZeros : public ::testing::TestWithParam<TCasZeros> {};

TEST_P(CompleterZeros, ALaLongueurDonnee)
{
    const TCasZeros& c = GetParam();
    EXPECT_EQ(CompleterCompteZeros(QString::fromLatin1(c.Code), c.Longueur), QString::fromLatin1(c.Attendu));
}

INSTANTIATE_TEST_SUITE_P(Regles, CompleterZeros,
                         ::testing::Values(TCasZeros{"Racine", "476", 8, "47600000"},
                                           TCasZeros{"Tiers", "C1", 6, "C10000"},
                                           TCasZeros{"DejaALaLongueur", "40110000", 8, "40110000"},
                                           TCasZeros{"PlusLong", "401100001", 8, "401100001"},
                                           TCasZeros{"LongueurInconnue", "476", -1, "476"},
                                           TCasZeros{"Vide", "", 3, "000"}),
                         kwetest::NomDuCas());

}   // namespace
