// The direct entry builder on a dossier base on disk: the controls it shares with the memory
// builder, the header and line writes with their balance movements, line edits, account creation,
// the VAT-on-receipts splits, and the balance worker.
#include "BancGenererEcriture.h"
#include "ConstructeurLignes.h"
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "common/U_Semaphore.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kwecompta;

QString ValeurDossier(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// Year N from 01/03/2022 to 28/02/2023, final edition on 28/02/2022, reviewed up to 31/01/2023,
// in euros. Control codes are recorded and left as they are (the N+1 warning is accepted).
class GenererEcriture : public ::testing::Test {
protected:
    explicit GenererEcriture(const TDescriptionBase& Dossier = DescriptionDossierGenEcr())
        : FBanc(DescriptionComptaCabinetEcrituresLocales(), Dossier)
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                "PAR_REV_DATE = DATESERIAL(2023, 1, 31), PAR_RECALCULER_BALANCE = \"N\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
        G = Nouveau();
    }
    std::unique_ptr<TGenererEcriture> Nouveau()
    {
        auto g = std::make_unique<TGenererEcriture>();
        g->SetMethodeErreurEcriture([this](TErreurEcriture& e) {
            Codes.push_back(e);
            if (e == eeSupN)
                e = eeOk;
        });
        return g;
    }
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    TErreurEcriture Init(int Annee, int Mois, const QString& Jnl = QStringLiteral("OD"))
    {
        return G->InitEcriture(Annee, uint8_t(Mois), QLatin1Char('E'), Jnl, false, QString(), QString(),
                               TEcrStatut::tesDefaut, 0, 0);
    }
    TErreurEcriture AjouterL(const QString& Cpt, Currency Deb, Currency Cre, int Jour = 10,
                             const QString& Lib = QStringLiteral("Libellé"), TGenererEcriture* Gen = nullptr)
    {
        return (Gen ? Gen : G.get())
            ->_AjouterLigne(uint8_t(Jour), QStringLiteral("P1"), QString(), Lib, Deb, Cre, Cpt, QString(), 1, 0,
                            QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                            QString());
    }
    static QString Ligne(int LeCode, const char* Colonne)
    {
        return ValeurDossier(QStringLiteral("SELECT %1 FROM LIGNE_ECRITURE WHERE LE_CODE = %2")
                                 .arg(QString::fromLatin1(Colonne))
                                 .arg(LeCode));
    }
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcriture> G;
    std::vector<TErreurEcriture> Codes;
};

// ---- Controls: one table through both builders ----

struct TLigneCas {
    const char* Compte;
    double Debit, Credit;
};
struct TCasControle {
    const char* Nom;
    const char* Journal;
    int Annee, Mois;
    std::vector<TLigneCas> Lignes;
    TErreurEcriture Attendu;   // the first code either builder reports
};
KWE_CAS_NOMME(TCasControle, Nom)

class ControlesDesDeuxGenerateurs : public GenererEcriture, public ::testing::WithParamInterface<TCasControle> {
protected:
    // The first code the entry gives, from the header, the lines or the validation.
    TErreurEcriture Premier(IGenererEcriture& Gen, const TCasControle& C)
    {
        std::vector<TErreurEcriture> codes;
        Gen.SetMethodeErreurEcriture([&codes](TErreurEcriture& e) { codes.push_back(e); });
        if (Gen.InitEcriture(C.Annee, uint8_t(C.Mois), QLatin1Char('E'), QString::fromLatin1(C.Journal), false,
                             QString(), QString(), TEcrStatut::tesDefaut, 0, 0)
            == eeOk) {
            for (const TLigneCas& l : C.Lignes)
                Gen._AjouterLigne(10, QString(), QString(), QStringLiteral("L"), Currency(l.Debit), Currency(l.Credit),
                                  QString::fromLatin1(l.Compte), QString(), 1, 0, QLatin1Char('R'), Currency(),
                                  QString(), QString(), QString(), false, Currency(), QString(), QString());
            if (codes.empty())
                try {
                    Gen.Valider(false);
                } catch (const EGestion&) {
                    // A single balanced line passes the controls but is refused afterwards.
                }
        }
        return codes.empty() ? eeOk : codes.front();
    }
};

TEST_P(ControlesDesDeuxGenerateurs, MemeCode)
{
    const TCasControle& c = GetParam();
    TGenererEcritureLocale locale(tmgeMonoEcriture);
    EXPECT_EQ(Premier(*G, c), c.Attendu);
    EXPECT_EQ(Premier(locale, c), c.Attendu);
}

const TCasControle KCasControles[] = {
    {"DebitsDifferentsDesCredits", "OD", 2022, 6, {{"607000", 100.00, 0}, {"401100", 0, 99.99}}, eeDebDifCre},
    {"TVASuperieureAuHTSurVentes", "VT", 2022, 6, {{"706000", 0, 100}, {"445710", 0, 120}, {"C0001", 220, 0}},
     eeTVASupHT},
    {"TVASuperieureAuHTSurDivers", "OD", 2022, 6, {{"706000", 0, 100}, {"445710", 0, 120}, {"C0001", 220, 0}}, eeOk},
    {"AchatsSur411", "AC", 2022, 6, {{"411ABC", 10, 0}}, eeJnlACptC},
    {"AchatsSurClient", "AC", 2022, 6, {{"C0001", 10, 0}}, eeJnlACptC},
    {"AchatsFournisseurAuDebit", "AC", 2022, 6, {{"F0001", 10, 0}}, eeJnlAFournCre0},
    {"ApresNPlus1", "OD", 2024, 3, {}, eeSupNp1},
    {"SansLigne", "OD", 2022, 6, {}, eeEcritureVierge},
};
INSTANTIATE_TEST_SUITE_P(GenEcr, ControlesDesDeuxGenerateurs, ::testing::ValuesIn(KCasControles),
                         kwetest::NomDuCas());

// ---- The rules that differ: one table, an expected column per builder ----

// Lettering over the direct builder's lines: the lettering columns and settings, and the gap
// accounts of the counter-entry. Partial lettering is off.
TDescriptionBase DescriptionDossierGenEcrLettrage()
{
    TDescriptionBase d = DescriptionDossierGenEcr();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                   "PAR_CPT_ECART_CRE:T13"));
    for (const char* c : {"658000", "758000"})
        d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                                       {QStringLiteral("CPT_LIB"), QString::fromLatin1(c)},
                                                                       {QStringLiteral("CPT_COL"), false}}));
    return d;
}

// Year N ends on 15/02/2023, so that February holds days of N and of N+1; "BQ" is a "B" journal.
// A row either enters lines in February 2023, or plays a scenario in June 2022 whose outcome is a
// text (without controls, the boxes answered). The dossier has what lettering needs, partial
// lettering allowed.
enum class TScenarioRegle {
    Saisie,
    // An entry of "AC" moved to "BQ", then the stored entry of "OD" whose piece "2206-AC  -0009"
    // carries the first journal loaded, its first line rewritten: the piece it keeps.
    PieceApresChargement,
    // No header change: a piece "2206-    -0001" (a blank journal) rewritten: the piece it keeps
    // and the boxes shown.
    PieceSansChangementDEntete,
    // The header changed without changing its journal "AC", then a piece "2206-AC  -0001"
    // rewritten: the piece it keeps and the boxes shown.
    PieceAuMemeJournal,
    // Every lettering of a stored entry dropped (411ABC: a1 lettered AA with b1 of another entry,
    // a2 partially lettered AB with b2 and b3 of that entry), then a2's label rewritten: the loaded
    // lines' letters, those of a1, a2, b1 and b2 in the dossier ("*" partial, "-" none), then
    // a2's in the dossier and in the builder after the rewrite.
    TousLesLettrages,
    // A line on an analytic account given an empty analytic list, then rewritten with SaisieAnaAuto:
    // the messages of the default key.
    VentilationSurListeVide,
    // In IN mode, a line on an analytic account with SaisieAnaAuto: the messages of the default key.
    VentilationEnModeIN,
};
struct TCasRegleDifferente {
    const char* Nom;
    const char* Journal;
    std::vector<int> Jours;   // the lines' days in February 2023, 10.00 debit then credit in turn on 607000
    // What each builder leaves: the lines it kept and the codes its handler saw.
    int LignesDirect, LignesMemoire;
    std::vector<TErreurEcriture> CodesDirect, CodesMemoire;
    TScenarioRegle Scenario = TScenarioRegle::Saisie;
    const char* ResultatDirect = "";
    const char* ResultatMemoire = "";
};
KWE_CAS_NOMME(TCasRegleDifferente, Nom)

class ReglesDesDeuxGenerateurs : public GenererEcriture, public ::testing::WithParamInterface<TCasRegleDifferente> {
protected:
    ReglesDesDeuxGenerateurs() : GenererEcriture(DescriptionDossierGenEcrLettrage())
    {
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 15);
        Executer(QStringLiteral("UPDATE JOURNAL SET JNL_TYPE = \"B\" WHERE JNL_CODE = \"BQ\""));
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_LET_PARTIEL = \"O\", PAR_CONTR_DATE = \"N\", "
                                "PAR_CONTR_JNL = \"OD\", PAR_CPT_ECART_DEB = \"658000\", PAR_CPT_ECART_CRE = \"758000\""));
        Executer(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = \"\""));
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableCOMPTE()}) {
            t->Close();
            t->Open();
        }
    }
    TErreurEcriture Ligne(TGenererEcritureBase& Gen, const char* Compte, Currency Deb, Currency Cre,
                          const QString& Piece)
    {
        return Gen._AjouterLigne(10, Piece, QString(), QStringLiteral("L"), Deb, Cre, QString::fromLatin1(Compte),
                                 QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(), QString(), false,
                                 Currency(), QString(), QString());
    }
    TErreurEcriture InitJuin(TGenererEcritureBase& Gen, const char* Journal)
    {
        return Gen.InitEcriture(2022, 6, QLatin1Char('E'), QString::fromLatin1(Journal), false, QString(), QString(),
                                TEcrStatut::tesDefaut, 0, 0);
    }
    // A stored line of Gen lettered Let (partially with Partiel).
    static int LigneLettree(TGenererEcritureBase& Gen, const char* Compte, Currency Deb, Currency Cre, const char* Let,
                            bool Partiel)
    {
        EXPECT_EQ(Gen.AjouterLigne(10, QString(), QString(), QStringLiteral("L"), QString::fromLatin1(Let), false, 0, 0,
                                   Deb, Cre, QString::fromLatin1(Compte), 0, 0, 0, 0, QLatin1Char('R'), QString(),
                                   Currency(), QString(), QString(), QString(), 1, 0, QString(), Partiel, QString(),
                                   QString(), Currency(), QString(), 0, QString(), -1),
                  eeOk);
        return Gen.Lignes(Gen.NbLignes() - 1).LE_CODE;
    }
    static QString TexteLettre(const QString& Let, bool Partiel)
    {
        return Let.trimmed().isEmpty() ? QStringLiteral("-") : Let.trimmed() + (Partiel ? QStringLiteral("*") : QString());
    }
    // The letter of a stored line, as TexteLettre writes it.
    static QString LettreStockee(int LeCode)
    {
        auto q = KWEBdd::CreerRequete(
            QStringLiteral("DB_D_COMPTA"),
            QStringLiteral("SELECT LE_LET, LE_LET_PARTIEL FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(LeCode));
        return q->Eof() ? QStringLiteral("?") : TexteLettre(q->Fields()[0]->AsString(), q->Fields()[1]->AsBoolean());
    }
    // 607000 carries analytics, on a dossier with one analytic level for class 6.
    void AnalytiqueSur607()
    {
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 1, PAR_ANA6 = TRUE"));
        Executer(QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"607000\""));
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableCOMPTE()}) {
            t->Close();
            t->Open();
        }
    }
    // The outcome of a scenario row.
    QString Derouler(TGenererEcritureBase& Gen, const TCasRegleDifferente& C)
    {
        kwetest::RepondeurBoites boites;
        QStringList messages;
        Gen.SetControles(false);
        Gen.SetListMsgGen(&messages);
        switch (C.Scenario) {
        case TScenarioRegle::PieceApresChargement: {
            // The stored entry, written by a builder of its own.
            auto autre = Nouveau();
            EXPECT_EQ(InitJuin(*autre, "OD"), eeOk);
            EXPECT_EQ(Ligne(*autre, "607000", Currency(10), Currency(), QStringLiteral("2206-AC  -0009")), eeOk);
            EXPECT_EQ(Ligne(*autre, "401100", Currency(), Currency(10), QStringLiteral("2206-AC  -0009")), eeOk);
            const int stockee = autre->Ecriture().ECR_CODE;
            EXPECT_EQ(InitJuin(Gen, "AC"), eeOk);
            EXPECT_EQ(Ligne(Gen, "607000", Currency(10), Currency(), QString()), eeOk);
            EXPECT_EQ(Ligne(Gen, "401100", Currency(), Currency(10), QString()), eeOk);
            EXPECT_EQ(Gen.ModifierEcriture(2022, 6, QStringLiteral("BQ"), false, QString(), 0), eeOk);
            Gen.ChargerEcriture(stockee, false);
            EXPECT_EQ(Gen.ModifierLibelleLigne(0, QStringLiteral("L")), eeOk);
            return Gen.Lignes(0).LE_PIECE;
        }
        case TScenarioRegle::PieceSansChangementDEntete:
            EXPECT_EQ(InitJuin(Gen, "AC"), eeOk);
            EXPECT_EQ(Ligne(Gen, "607000", Currency(10), Currency(), QStringLiteral("2206-    -0001")), eeOk);
            EXPECT_EQ(Gen.ModifierLibelleLigne(0, QStringLiteral("L")), eeOk);
            return Gen.Lignes(0).LE_PIECE + QStringLiteral(" (%1)").arg(boites.Messages.size());
        case TScenarioRegle::PieceAuMemeJournal:
            EXPECT_EQ(InitJuin(Gen, "AC"), eeOk);
            EXPECT_EQ(Ligne(Gen, "607000", Currency(10), Currency(), QStringLiteral("2206-AC  -0001")), eeOk);
            EXPECT_EQ(Gen.ModifierEcriture(2022, 6, QStringLiteral("AC"), false, QStringLiteral("REF"), 0), eeOk);
            EXPECT_EQ(Gen.ModifierLibelleLigne(0, QStringLiteral("L")), eeOk);
            return Gen.Lignes(0).LE_PIECE + QStringLiteral(" (%1)").arg(boites.Messages.size());
        case TScenarioRegle::TousLesLettrages: {
            // Both entries stored by a builder of their own.
            auto a = Nouveau();
            a->SetControles(false);
            EXPECT_EQ(InitJuin(*a, "OD"), eeOk);
            const int a1 = LigneLettree(*a, "411ABC", Currency(100), Currency(), "AA", false);
            const int a2 = LigneLettree(*a, "411ABC", Currency(), Currency(30), "AB", true);
            LigneLettree(*a, "706000", Currency(), Currency(70), "", false);
            const int stockee = a->Ecriture().ECR_CODE;
            auto b = Nouveau();
            b->SetControles(false);
            EXPECT_EQ(InitJuin(*b, "OD"), eeOk);
            const int b1 = LigneLettree(*b, "411ABC", Currency(), Currency(100), "AA", false);
            const int b2 = LigneLettree(*b, "411ABC", Currency(10), Currency(), "AB", true);
            LigneLettree(*b, "411ABC", Currency(5), Currency(), "AB", true);
            LigneLettree(*b, "607000", Currency(85), Currency(), "", false);
            // Validated: a builder that goes with its entry still open rolls it back.
            EXPECT_EQ(b->Valider(false), eeOk);
            EXPECT_EQ(a->Valider(false), eeOk);
            a.reset();
            b.reset();
            Gen.ChargerEcriture(stockee, false);
            EXPECT_EQ(Gen.NbLignes(), 3);
            Gen.SupprimerTousLesLettrages();
            QStringList cache, base;
            for (int i = 0; i < Gen.NbLignes(); ++i)
                cache << TexteLettre(Gen.Lignes(i).LE_LET, Gen.Lignes(i).LE_LET_PARTIEL);
            for (int code : {a1, a2, b1, b2})
                base << LettreStockee(code);
            EXPECT_EQ(Gen.Lignes(1).LE_CODE, a2);
            EXPECT_EQ(Gen.ModifierLibelleLigne(1, QStringLiteral("Autre")), eeOk);
            return cache.join(QLatin1Char(',')) + QLatin1Char('|') + base.join(QLatin1Char(',')) + QLatin1Char('|')
                   + LettreStockee(a2) + QLatin1Char(',') + TexteLettre(Gen.Lignes(1).LE_LET, Gen.Lignes(1).LE_LET_PARTIEL);
        }
        case TScenarioRegle::VentilationSurListeVide:
            AnalytiqueSur607();
            Gen.SetSaisieAnaAuto(true);
            EXPECT_EQ(InitJuin(Gen, "OD"), eeOk);
            Gen.SetNePasCalculerAna(true);
            EXPECT_EQ(Ligne(Gen, "607000", Currency(10), Currency(), QString()), eeOk);
            Gen.CreerListeAnalytique(0);
            Gen.SetNePasCalculerAna(false);
            EXPECT_EQ(Gen.ModifierLibelleLigne(0, QStringLiteral("L")), eeOk);
            return QString::number(messages.size());
        case TScenarioRegle::VentilationEnModeIN: {
            AnalytiqueSur607();
            Gen.SetSaisieAnaAuto(true);
            Gen.SetFichierIN(FBanc.Racine() + QStringLiteral("/ecritures.in"));
            EXPECT_EQ(InitJuin(Gen, "OD"), eeOk);
            EXPECT_EQ(Ligne(Gen, "607000", Currency(10), Currency(), QString()), eeOk);
            return QString::number(messages.size());
        }
        case TScenarioRegle::Saisie:
            break;
        }
        return QString();
    }
    // The lines kept and the codes seen; a line refused by an input check ends the entry.
    std::pair<int, std::vector<TErreurEcriture>> Saisir(IGenererEcriture& Gen, const TCasRegleDifferente& C)
    {
        std::vector<TErreurEcriture> codes;
        Gen.SetMethodeErreurEcriture([&codes](TErreurEcriture& e) {
            codes.push_back(e);
            if (e == eeSupN)
                e = eeOk;
        });
        EXPECT_EQ(Gen.InitEcriture(2023, 2, QLatin1Char('E'), QString::fromLatin1(C.Journal), false, QString(),
                                   QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        bool debit = true;
        try {
            for (int jour : C.Jours) {
                Gen._AjouterLigne(uint8_t(jour), QString(), QString(), QStringLiteral("L"),
                                  debit ? Currency(10) : Currency(), debit ? Currency() : Currency(10),
                                  QStringLiteral("607000"), QString(), 1, 0,
                                  QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                  QString(), QString());
                debit = !debit;
            }
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
        }
        return {Gen.NbLignes(), codes};
    }
};

TEST_P(ReglesDesDeuxGenerateurs, ChaqueGenerateurSaRegle)
{
    const TCasRegleDifferente& c = GetParam();
    TGenererEcritureLocale locale(tmgeMonoEcriture);
    if (c.Scenario != TScenarioRegle::Saisie) {
        EXPECT_EQ(Derouler(*G, c), QString::fromLatin1(c.ResultatDirect));
        EXPECT_EQ(Derouler(locale, c), QString::fromLatin1(c.ResultatMemoire));
        return;
    }
    const auto [lignesDirect, codesDirect] = Saisir(*G, c);
    const auto [lignesMemoire, codesMemoire] = Saisir(locale, c);
    EXPECT_EQ(lignesDirect, c.LignesDirect);
    EXPECT_EQ(codesDirect, c.CodesDirect);
    EXPECT_EQ(lignesMemoire, c.LignesMemoire);
    EXPECT_EQ(codesMemoire, c.CodesMemoire);
}

const TCasRegleDifferente KCasReglesDifferentes[] = {
    // The straddle of N and N+1: refused on a "B" journal by both, on another journal by the
    // memory builder only (the input check comes before the date's warning).
    {"AChevalSurJournalB", "BQ", {10, 20}, 1, 1, {}, {}},
    {"AChevalSurAutreJournal", "OD", {10, 20}, 2, 1, {}, {}},
    {"DeuxJoursDeNSurJournalB", "BQ", {10, 12}, 2, 2, {}, {}},
    // A line in N+1 under a header in N: the direct builder accepts it silently (the header's
    // check stands for the entry), the memory builder warns once per entry.
    {"LignesEnNPlus1SousUnEnteteEnN", "OD", {20, 25}, 2, 2, {}, {eeSupN}},
    // A load: the memory builder notes the loaded entry's journal as its pieces' one; the direct
    // builder keeps the journal noted at the last header change, and renames the piece with it.
    {"PieceApresChargement", "", {}, 0, 0, {}, {}, TScenarioRegle::PieceApresChargement, "2206-OD  -0009",
     "2206-AC  -0009"},
    // One rule for both: with no header change known the former journal is blank, and a piece
    // formatted with a blank journal takes the entry's, after the message.
    {"PieceSansChangementDEntete", "", {}, 0, 0, {}, {}, TScenarioRegle::PieceSansChangementDEntete,
     "2206-AC  -0001 (1)", "2206-AC  -0001 (1)"},
    // One rule for both: a header change that keeps the journal renames nothing and says nothing.
    {"PieceAuMemeJournal", "", {}, 0, 0, {}, {}, TScenarioRegle::PieceAuMemeJournal, "2206-AC  -0001 (0)",
     "2206-AC  -0001 (0)"},
    // One rule for both: every letter goes from the builder's lines; the group AA from the dossier
    // with its line of the other entry, the partially lettered a2 alone (b2 keeps AB with b3: a
    // partial group is tidied away only when one line is left in it); a2 rewritten
    // afterwards is not lettered again.
    {"TousLesLettrages", "", {}, 0, 0, {}, {}, TScenarioRegle::TousLesLettrages, "-,-,-|-,-,-,AB*|-,-",
     "-,-,-|-,-,-,AB*|-,-"},
    // One rule for both: an empty analytic list counts as none, the line is split.
    {"VentilationSurListeVide", "", {}, 0, 0, {}, {}, TScenarioRegle::VentilationSurListeVide, "1", "1"},
    // In IN mode the memory builder splits the line in memory; the direct builder, which writes the
    // split against the stored line, does not.
    {"VentilationEnModeIN", "", {}, 0, 0, {}, {}, TScenarioRegle::VentilationEnModeIN, "0", "1"},
};
INSTANTIATE_TEST_SUITE_P(GenEcr, ReglesDesDeuxGenerateurs, ::testing::ValuesIn(KCasReglesDifferentes),
                         kwetest::NomDuCas());

TEST_F(GenererEcriture, NPlus1DemandeUneFois)
{
    ASSERT_EQ(Init(2023, 4), eeOk);
    ASSERT_EQ(Codes, std::vector<TErreurEcriture>{eeSupN});
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(10)), eeOk);
    EXPECT_EQ(Codes.size(), 1u);
    ASSERT_EQ(G->Valider(false), eeOk);
    // Refused by the hook: nothing written.
    G->SetMethodeErreurEcriture([](TErreurEcriture&) {});
    const QString avant = ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE"));
    EXPECT_EQ(Init(2023, 4), eeSupN);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), avant);
}

TEST_F(GenererEcriture, ExerciceCommencantLe15)
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 15);
    EXPECT_EQ(Init(2022, 3), eeOk);
    EXPECT_TRUE(Codes.empty());
    EXPECT_GT(G->Ecriture().ECR_CODE, 0);
}

TEST_F(GenererEcriture, SansControlesLesSaisiesLeventQuandMeme)
{
    // Year N ending on 15/02/2023: February holds days of N and of N+1.
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 15);
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_TYPE = \"B\" WHERE JNL_CODE = \"BQ\""));
    G->SetControles(false);
    ASSERT_EQ(Init(2023, 2, QStringLiteral("BQ")), eeOk);
    auto message = [&](int Jour, Currency Deb, Currency Cre) {
        try {
            AjouterL(QStringLiteral("607000"), Deb, Cre, Jour);
        } catch (const EGestion& e) {
            return e.Message();
        }
        return QStringLiteral("<rien>");
    };
    EXPECT_EQ(message(10, Currency(), Currency()), QStringLiteral("Impossible d'enregistrer une ligne sans débit ni crédit !"));
    EXPECT_EQ(message(10, Currency(10), Currency()), QStringLiteral("<rien>"));
    EXPECT_EQ(message(20, Currency(), Currency(10)), QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
    EXPECT_EQ(G->NbLignes(), 1);
    EXPECT_TRUE(Codes.empty());
}

// The journal's type is read once per entry: a type changed between two entries of the same
// builder is the one the next entry's lines are checked with.
TEST_F(GenererEcriture, TypeDuJournalLuPourChaqueEcriture)
{
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 15);
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_TYPE = \"B\" WHERE JNL_CODE = \"BQ\""));
    auto deuxLignes = [&] {
        try {
            EXPECT_EQ(AjouterL(QStringLiteral("607000"), Currency(10), Currency(), 10), eeOk);
            EXPECT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(10), 20), eeOk);
        } catch (const EGestion& e) {
            return e.Message();
        }
        return QStringLiteral("<rien>");
    };
    G->SetControles(false);
    ASSERT_EQ(Init(2023, 2, QStringLiteral("BQ")), eeOk);
    EXPECT_EQ(deuxLignes(), QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
    // The refused entry given up before the journal changes.
    G->Annuler();
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_TYPE = \"\" WHERE JNL_CODE = \"BQ\""));
    ASSERT_EQ(Init(2023, 2, QStringLiteral("BQ")), eeOk);
    EXPECT_EQ(deuxLignes(), QStringLiteral("<rien>"));
    EXPECT_EQ(G->NbLignes(), 2);
}

TEST_F(GenererEcriture, CrochetQuiAccepteLaisseContinuer)
{
    G->SetMethodeErreurEcriture([this](TErreurEcriture& e) {
        Codes.push_back(e);
        e = eeOk;
    });
    ASSERT_EQ(Init(2022, 6, QStringLiteral("AC")), eeOk);
    EXPECT_EQ(AjouterL(QStringLiteral("C0001"), Currency(10), Currency()), eeOk);
    EXPECT_EQ(Codes, std::vector<TErreurEcriture>{eeJnlACptC});
    EXPECT_EQ(G->NbLignes(), 1);
    EXPECT_GT(G->Lignes(0).LE_CODE, 0);
}

TEST_F(GenererEcriture, NumLigneRacineCpt)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("411ABC"), Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(), Currency(10)), eeOk);
    EXPECT_EQ(G->NumLigneRacineCpt(QStringLiteral("411"), 2), -1);
    ASSERT_EQ(AjouterL(QStringLiteral("411ABC"), Currency(5), Currency()), eeOk);
    EXPECT_EQ(G->NumLigneRacineCpt(QStringLiteral("411"), 2), 2);
    EXPECT_EQ(G->NumLigneRacineCpt(QStringLiteral("411"), 0), 0);
}

// ---- Lines as stored ----

TEST_F(GenererEcriture, LigneNormaliseeEtStockee)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral(" 411abc "), Currency::FromDouble(10.005), Currency(), 10,
                       QStringLiteral("Un \"dit\"\tici")),
              eeOk);
    const int code = G->Lignes(0).LE_CODE;
    ASSERT_GT(code, 0);
    EXPECT_EQ(Ligne(code, "CPT_CODE"), QStringLiteral("411ABC"));
    EXPECT_EQ(Ligne(code, "LE_LIB"), QStringLiteral("Un  dit ici"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT LE_DEB_ORG * 100 FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(code)),
              QStringLiteral("1001"));
    EXPECT_EQ(Ligne(code, "LE_TAUX"), QStringLiteral("1"));
    EXPECT_EQ(Ligne(code, "ECR_CODE"), QString::number(G->Ecriture().ECR_CODE));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT JNL_CODE FROM ECRITURE WHERE ECR_CODE = %1").arg(G->Ecriture().ECR_CODE)),
              QStringLiteral("OD"));
}

TEST_F(GenererEcriture, ContrepartieAvecTVATroisLignesEquilibrees)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(G->Contrepartie(10, QStringLiteral("P"), QString(), QStringLiteral("Achat"), Currency(100), Currency(),
                              QStringLiteral("607000"), QStringLiteral("401100"), QStringLiteral("445660"),
                              QString(), QStringLiteral("P"), QString(), QStringLiteral("TVA"), Currency(20),
                              Currency()),
              eeOk);
    ASSERT_EQ(G->NbLignes(), 3);
    EXPECT_EQ(G->Lignes(2).CPT_CODE, QStringLiteral("401100"));
    EXPECT_EQ(G->Lignes(2).LE_CRE_ORG, Currency(120));
    EXPECT_EQ(G->Solde(), Currency());
    EXPECT_EQ(G->Valider(false), eeOk);
}

TEST_F(GenererEcriture, InsertionDecaleLesOrdresStockes)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(10 + i), Currency()), eeOk);
    TLigneEcriture n;
    n.LE_CODE = KCodeVide;
    n.LE_JOUR = 10;
    n.LE_ORDRE = 1;
    n.CPT_CODE = QStringLiteral("401100");
    n.LE_CRE_ORG = Currency(33);
    ASSERT_EQ(G->InsererEnregLigne(1, n), eeOk);
    auto ordre = [&](int i) { return Ligne(G->Lignes(i).LE_CODE, "LE_ORDRE"); };
    EXPECT_EQ(ordre(0), QStringLiteral("0"));
    EXPECT_EQ(ordre(1), QStringLiteral("1"));
    EXPECT_EQ(ordre(2), QStringLiteral("2"));
    EXPECT_EQ(ordre(3), QStringLiteral("3"));
    EXPECT_EQ(G->Lignes(3).LE_ORDRE, 3);
}

TEST_F(GenererEcriture, AnalytiqueNegativeEnCredit)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(50), Currency()), eeOk);
    G->_AjouterAnalytique(0, QStringLiteral("A1"), QString(), QString(), Currency(-50), Currency(), Currency());
    const TAnalytique a = G->Lignes(0).ListeAnalytique->Analytique(0);
    EXPECT_EQ(a.ANA_CRE, Currency(50));
    EXPECT_EQ(a.ANA_DEB, Currency());
    EXPECT_EQ(a.ANA_CRE_PIV, Currency(50));
}

TEST_F(GenererEcriture, RepartitionTVASansCodeNeSupprimeRien)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("706000"), Currency(), Currency(100)), eeOk);
    const int code = G->Lignes(0).LE_CODE;
    Executer(QStringLiteral("INSERT INTO LIGNE_TVA_ENCAISSEMENT (LTE_OP, TVA_CODE, LTE_MT, LE_CODE) VALUES (\"ANCIEN\", "
                            "\"T1\", 1, %1)")
                 .arg(code));
    // An operation holding a quote reaches the base as it is.
    G->AjouterRepartTVA(0, tedEncaissement, QStringLiteral("OP\"1"), QStringLiteral("T2"), Currency(20),
                        EncodeDate(2022, 6, 10));
    G->ValiderRepartTVA(-1, tedEncaissement);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_TVA_ENCAISSEMENT WHERE LE_CODE = %1").arg(code)),
              QStringLiteral("2"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT LTE_OP FROM LIGNE_TVA_ENCAISSEMENT WHERE TVA_CODE = \"T2\"")),
              QStringLiteral("OP\"1"));
    // With the line's code the old splits go first.
    G->AjouterRepartTVA(0, tedEncaissement, QStringLiteral("OP2"), QStringLiteral("T3"), Currency(20),
                        EncodeDate(2022, 6, 10));
    G->ValiderRepartTVA(code, tedEncaissement);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_TVA_ENCAISSEMENT WHERE LE_CODE = %1").arg(code)),
              QStringLiteral("1"));
}

TEST_F(GenererEcriture, PiecesReformateesApresChangementDeJournal)
{
    // An entry of March 2024, the journal checks aside.
    G->SetControles(false);
    ASSERT_EQ(G->InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(G->ModifierEcriture(2024, 3, QStringLiteral("AC"), false, QString(), 0), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(10)), eeOk);
    ASSERT_EQ(G->ModifierPieceLigne(0, QStringLiteral("2403-AC  -0001")), eeOk);
    ASSERT_EQ(G->ModifierPieceLigne(1, QStringLiteral("2403-AC  -0001")), eeOk);
    ASSERT_EQ(G->ModifierEcriture(2024, 3, QStringLiteral("VT"), false, QString(), 0), eeOk);
    kwetest::RepondeurBoites repondeur;
    for (int i = 0; i < G->NbLignes(); ++i)
        ASSERT_EQ(G->ModifierEnregLigne(i, G->Lignes(i)), eeOk);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Des numéros de pièces formatés avec l'ancien code de "
                                                             "journal vont être modifiés")});
    EXPECT_EQ(G->Lignes(0).LE_PIECE, QStringLiteral("2403-VT  -0001"));
    EXPECT_EQ(Ligne(G->Lignes(1).LE_CODE, "LE_PIECE"), QStringLiteral("2403-VT  -0001"));
}

TEST_F(GenererEcriture, VentilationParLaCleParDefaut)
{
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = 1, PAR_ANA6 = TRUE"));
    Executer(QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"607000\""));
    for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableCOMPTE()}) {
        t->Close();
        t->Open();
    }
    QStringList messages;
    G->SetSaisieAnaAuto(true);
    G->SetListMsgGen(&messages);
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(100), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100)), eeOk);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '607000', "
                                                   "utilisation de la clé par défaut '#ANA'")});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CR_LIB FROM CLE_REPARTITION WHERE CR_CODE = '#ANA'")),
              QStringLiteral("Clé analytique par défaut"));
    const int code = G->Lignes(0).LE_CODE;
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT ANA_N1 FROM ANALYTIQUE WHERE LE_CODE = %1").arg(code)), QStringLiteral("#ANA"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT ANA_DEB_ORG FROM ANALYTIQUE WHERE LE_CODE = %1").arg(code)), QStringLiteral("100"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE WHERE LE_CODE = %1").arg(G->Lignes(1).LE_CODE)),
              QStringLiteral("0"));
}

// ---- Balance movements ----

TEST_F(GenererEcriture, ModificationsDeLigneEtBalance)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(100), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100)), eeOk);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("100/0"));
    // The label alone moves nothing.
    ASSERT_EQ(G->ModifierLibelleLigne(0, QStringLiteral("Autre")), eeOk);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("100/0"));
    EXPECT_EQ(Ligne(G->Lignes(0).LE_CODE, "LE_LIB"), QStringLiteral("Autre"));
    // The amount moves the difference.
    ASSERT_EQ(G->ModifierLigne(0, 10, QStringLiteral("P1"), QStringLiteral("Autre"), Currency(130), Currency(),
                               QStringLiteral("607000"), QString(), Currency(), QString(), QString(), Currency(),
                               QString()),
              eeOk);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("130/0"));
    // The account moves the whole amount.
    ASSERT_EQ(G->ModifierLigne(0, 10, QStringLiteral("P1"), QStringLiteral("Autre"), Currency(130), Currency(),
                               QStringLiteral("622000"), QString(), Currency(), QString(), QString(), Currency(),
                               QString()),
              eeOk);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("0/0"));
    EXPECT_EQ(TotauxBalance(QStringLiteral("622000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("130/0"));
    // Removed: its movement goes.
    G->SupprimerEnregLigne(0);
    EXPECT_EQ(TotauxBalance(QStringLiteral("622000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("0/0"));
    EXPECT_EQ(G->NbLignes(), 1);
}

// ---- A line and its movement go in together or not at all ----

struct TCasMouvementRefuse {
    const char* Nom;
    bool Semaphore;            // the balance semaphore held by another collaborator
    const char* Declencheur;   // else a trigger of the dossier file refusing the balance write
};
KWE_CAS_NOMME(TCasMouvementRefuse, Nom)

class MouvementRefuse : public GenererEcriture, public ::testing::WithParamInterface<TCasMouvementRefuse> {
protected:
    void Declencheur(const char* Sql) { ExecuterSurFichier(FBanc.BaseDossier().Fichier(), Sql); }
    int LignesStockees(int EcrCode)
    {
        return ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(EcrCode)).toInt();
    }
};

TEST_P(MouvementRefuse, LaLigneNEstPasStockeeEtAnnulerNeLaisseAucuneLigne)
{
    const TCasMouvementRefuse& c = GetParam();
    // The account's row exists (a refused update would otherwise leave the new zero row).
    DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("607000"), .Debit = Currency(),
                                       .Credit = Currency(), .DateEcr = EncodeDate(2022, 6, 10),
                                       .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    // The trigger goes in while no entry is open: an entry's transaction holds the file's write
    // lock, which another connection waits for.
    if (!c.Semaphore)
        Declencheur(c.Declencheur);
    ASSERT_EQ(Init(2022, 6), eeOk);
    int ecr = G->Ecriture().ECR_CODE;
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100)), eeOk);
    if (c.Semaphore)
        ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    EXPECT_ANY_THROW(AjouterL(QStringLiteral("607000"), Currency(100), Currency()));
    // Neither the line nor its movement; the builder knows of no line.
    EXPECT_EQ(LignesStockees(ecr), 1);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")), avant);
    EXPECT_EQ(G->NbLignes(), 1);
    if (c.Semaphore) {
        Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    } else {
        // The entry given up, then the trigger dropped and the entry made again.
        G->Annuler();
        EXPECT_EQ(LignesStockees(ecr), 0);
        Declencheur("DROP TRIGGER REFUS_BALANCE");
        ASSERT_EQ(Init(2022, 6), eeOk);
        ecr = G->Ecriture().ECR_CODE;
        ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100)), eeOk);
    }
    // Offered again, it goes in with its movement; a cancel then leaves no line and no entry.
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(100), Currency()), eeOk);
    EXPECT_EQ(LignesStockees(ecr), 2);
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("100/0"));
    G->Annuler();
    EXPECT_EQ(LignesStockees(ecr), 0);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %1").arg(ecr)), QStringLiteral("0"));
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")), avant);
}

INSTANTIATE_TEST_SUITE_P(
    GenEcr, MouvementRefuse,
    ::testing::Values(TCasMouvementRefuse{"SemaphoreTenuParUnAutrePoste", true, nullptr},
                      TCasMouvementRefuse{"EcritureDeLaBalanceRefuseeParLaBase", false,
                                          "CREATE TRIGGER REFUS_BALANCE BEFORE UPDATE ON BALANCE WHEN NEW.CPT_CODE = "
                                          "'607000' BEGIN SELECT RAISE(ABORT, 'balance refusée'); END"}),
    kwetest::NomDuCas());

// ---- Three workstations on one dossier file: one rebuilding the balance, two posting ----

constexpr int KEcrituresParPoste = 12;

// The workstations' dossier on its file alone, or published with its online copy on the private
// MariaDB.
struct TCasTroisPostes {
    const char* Nom;
    bool CopieEnLigne;
};
KWE_CAS_NOMME(TCasTroisPostes, Nom)

class GenererEcritureTroisPostes : public GenererEcriture, public ::testing::WithParamInterface<TCasTroisPostes> {
protected:
    GenererEcritureTroisPostes() : GenererEcriture(DescriptionDossierGenEcrEtReconstruction()) {}
    ~GenererEcritureTroisPostes() override
    {
        if (FCopie)
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    }
    std::optional<kwebases::TBaseConstruite> FCopie;
};

// A workstation of its own on the first one's dossier file (and its online copy when the first
// one published it), as the fixture sets its dossier up.
void OuvrirPosteGenEcr()
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    const QString fichier = qEnvironmentVariable("KWE_BALANCE_FICHIER");
    const QString schema = qEnvironmentVariable("KWE_BALANCE_SCHEMA");
    LierPoste(fichier, schema);
    if (!schema.isEmpty()) {
        if (!DossierPublieWeb(false))
            throw std::runtime_error("the dossier is not published on this workstation");
        // The builder's own connections to the copy (the online line order's thread).
        TGenererEcriture::DefinirLiaisonBaseClassement([fichier, schema](TKWEDataBase& Base) {
            kwebases::TBaseConstruite::LierBase(Base, Base.Name(), QFileInfo(fichier).absolutePath(),
                                                DescriptionCopieGenEcr().FichierStructure(), kwebases::TMoteurBase::MariaDB,
                                                QString(), schema, kwetest::ServeurMariaDB());
        });
    }
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOLLECTIF(), DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
}

// One entry of a workstation: Montant debited to 607000 and credited to 401100 on the 10th, then
// validated. 0, or the step refused: 4 the header, 5 a line, 6 the validation.
int SaisirEcriturePoste(TGenererEcriture& G, int Montant)
{
    if (G.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(), TEcrStatut::tesDefaut,
                       0, 0)
        != eeOk)
        return 4;
    for (const auto& [compte, debit] : {std::pair{"607000", true}, std::pair{"401100", false}})
        if (G._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Saisie"), debit ? Currency(Montant) : Currency(),
                            debit ? Currency() : Currency(Montant), QString::fromLatin1(compte), QString(), 1, 0,
                            QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                            QString())
            != eeOk)
            return 5;
    return G.Valider(false) == eeOk ? 0 : 6;
}

// Posts its entries of 607000 / 401100 with the direct builder; an entry refused on the way
// (the balance held by the rebuild) is cancelled and offered again.
KWE_PROCESSUS_ENFANT(GenEcrPosteQuiSaisit)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
        OuvrirPosteGenEcr();
        kwetest::RepondeurBoites boites;
        const int premier = qEnvironmentVariableIntValue("KWE_BALANCE_PREMIER");
        for (int i = 0; i < KEcrituresParPoste; ++i) {
            const int montant = premier + i;
            // A refusal while the rebuild holds the balance comes at once: the entry is offered
            // again for up to two minutes.
            QElapsedTimer depuis;
            depuis.start();
            for (;;) {
                TGenererEcriture g;
                g.SetMethodeErreurEcriture([](TErreurEcriture& e) {
                    if (e == eeSupN)
                        e = eeOk;
                });
                try {
                    if (const int refus = SaisirEcriturePoste(g, montant))
                        return refus;
                    break;
                } catch (const std::exception& e) {
                    try {
                        g.Annuler();
                    } catch (const std::exception& e2) {
                        fprintf(stderr, "annulation : %s\n", e2.what());
                    }
                    if (depuis.elapsed() > 120000) {
                        fprintf(stderr, "échec : %s\n", e.what());
                        return 3;
                    }
                    QThread::msleep(50);
                }
            }
        }
        // The copy's work of the last entries done before the workstation goes.
        DataModuleBDDCompta()->AttendreTravauxDossier();
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 0;
}

// Rebuilds the balance again and again (periods summed from the lines) while the others post.
KWE_PROCESSUS_ENFANT(GenEcrPosteQuiReconstruit)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
        OuvrirPosteGenEcr();
        DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
        kwetest::RepondeurBoites boites;
        int faites = 0;
        QString derniere;
        for (int essai = 0; faites < 4 && essai < 200; ++essai) {
            try {
                DataModuleBDDCompta()->CreerBalance();
                ++faites;
            } catch (const std::exception& e) {
                derniere = boites.Messages.isEmpty() ? QString::fromUtf8(e.what()) : boites.Messages.last();
            }
            QThread::msleep(30);
        }
        if (faites == 0) {
            fprintf(stderr, "aucune reconstruction : %s\n", qPrintable(derniere));
            return 3;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 0;
}

// The N totals of each account equal the sums of its lines (every line dated in N).
void ExpectBalanceEgaleAuxLignes(std::initializer_list<const char*> Comptes)
{
    auto montant = [](const QString& Sql) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : KWEValSQL::Monnaie(q->Fields()[0]->AsCurrency());
    };
    for (const char* compte : Comptes) {
        for (const auto& [total, lignes] : {std::pair{"BAL_DEB_N", "LE_DEB_PIV"}, std::pair{"BAL_CRE_N", "LE_CRE_PIV"}})
            EXPECT_EQ(montant(QStringLiteral("SELECT %1 FROM BALANCE WHERE CPT_CODE = \"%2\"")
                                  .arg(QLatin1String(total), QLatin1String(compte))),
                      montant(QStringLiteral("SELECT SUM(%1) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"%2\"")
                                  .arg(QLatin1String(lignes), QLatin1String(compte))))
                << compte << " " << total;
    }
}

// The rows of a statement, columns joined by blanks, amounts as amounts whatever the engine.
QStringList RangeesMonnaie(TKWEDataBase* Base, const QString& Sql, std::initializer_list<int> Montants)
{
    auto q = KWEBdd::CreerRequete(Base, Sql);
    QStringList r;
    for (; !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << (std::find(Montants.begin(), Montants.end(), i) != Montants.end()
                      ? KWEValSQL::Monnaie(q->Fields()[i]->AsCurrency())
                      : q->Fields()[i]->AsString().trimmed());
        r << l.join(QLatin1Char(' '));
    }
    return r;
}

TEST_P(GenererEcritureTroisPostes, UnQuiReconstruitDeuxQuiSaisissentBalanceEgaleAuxLignes)
{
    QString schema;
    if (GetParam().CopieEnLigne) {
        KWE_EXIGER_MARIADB(serveur);
        FCopie.emplace(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB,
                       QFileInfo(FBanc.BaseDossier().Fichier()).absolutePath(), serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        schema = FCopie->Schema();
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    std::vector<std::unique_ptr<QProcess>> postes;
    auto lancer = [&](const char* Corps, int Premier) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QString::fromLatin1(Corps));
        env.insert(QStringLiteral("KWE_BALANCE_FICHIER"), FBanc.BaseDossier().Fichier());
        env.insert(QStringLiteral("KWE_BALANCE_PREMIER"), QString::number(Premier));
        env.insert(QStringLiteral("KWE_BALANCE_SCHEMA"), schema);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        postes.push_back(std::move(p));
    };
    lancer("GenEcrPosteQuiReconstruit", 0);
    lancer("GenEcrPosteQuiSaisit", 1);
    lancer("GenEcrPosteQuiSaisit", 1001);
    for (auto& p : postes) {
        const bool fini = p->waitForFinished(300000);
        if (!fini)
            p->kill();
        ASSERT_TRUE(fini);
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    // The balance equals the lines, account by account (every line is dated in N).
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    // Both posters' entries are all there.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"607000\"")),
              QString::number(2 * KEcrituresParPoste));
    if (!GetParam().CopieEnLigne)
        return;
    // The copy holds the posters' lines as the dossier does, row by row (each under its entry's
    // and its own local code), and nothing of an entry given up.
    const QStringList dossier = RangeesMonnaie(
        DataModuleBDDCompta()->DatabaseD_COMPTA(),
        QStringLiteral("SELECT LE_CODE, ECR_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV FROM LIGNE_ECRITURE WHERE LE_LIB = "
                       "\"Saisie\" ORDER BY LE_CODE"),
        {3, 4});
    EXPECT_EQ(dossier.size(), 4 * KEcrituresParPoste);
    EXPECT_EQ(RangeesMonnaie(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                             QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb, l.cpt_code, l.le_deb_piv, l.le_cre_piv "
                                            "FROM ligne_ecriture l LEFT JOIN ecriture e ON e.ecr_code = l.ecr_code "
                                            "WHERE l.le_lib = 'Saisie' ORDER BY l.le_code_mdb"),
                             {3, 4}),
              dossier);
    EXPECT_EQ(RangeesMonnaie(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                             QStringLiteral("SELECT COUNT(*) FROM ecriture e WHERE NOT EXISTS (SELECT 1 FROM ligne_ecriture "
                                            "l WHERE l.ecr_code = e.ecr_code)"),
                             {}),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Postes, GenererEcritureTroisPostes,
                         ::testing::Values(TCasTroisPostes{"SurLeFichier", false},
                                           TCasTroisPostes{"AvecLaCopieEnLigne", true}),
                         kwetest::NomDuCas());

// ---- A workstation posting with the balance worker, killed at a named step ----

constexpr int KEcrituresTravailleur = 4;

// Posts its entries of 607000 / 401100 with the balance worker, each entry's lot waited for, and
// ends its process (SIGKILL) the KWE_BALANCE_RANG-th time it reaches the step KWE_BALANCE_ARRET.
KWE_PROCESSUS_ENFANT(GenEcrTravailleurTue)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
        OuvrirPosteGenEcr();
        const QString arret = qEnvironmentVariable("KWE_BALANCE_ARRET");
        const int rang = qEnvironmentVariableIntValue("KWE_BALANCE_RANG");
        const bool sansAttente = qEnvironmentVariableIsSet("KWE_BALANCE_SANS_ATTENTE");
        std::atomic<int> atteintes{0};
        TThreadBalanceCpt::SurEtape = [&](const QString& Etape) {
            if (Etape == arret && ++atteintes == rang)
                ::raise(SIGKILL);
        };
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        g.SetBalanceThreadSecondaire(true);
        for (int i = 1; i <= KEcrituresTravailleur; ++i) {
            if (const int refus = SaisirEcriturePoste(g, 10 * i))
                return refus;
            if (!sansAttente)
                g.ThreadBalanceCpt()->AttendreFin();
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;   // the step was never reached
}

struct TCasTravailleurTue {
    const char* Nom;
    const char* Etape;   // reached at the third entry, or by the third lot
    int Ecritures;       // the entries the dossier holds after the kill
    bool Dus;            // the dead process's row of owed movements is left (else the balance equals the lines)
    bool SansAttente;    // the entries one after the other, the worker not waited for (each carries the one before's)
};
KWE_CAS_NOMME(TCasTravailleurTue, Nom)

// The builder's dossier with what a balance rebuild reads.
class GenererEcritureReconstruction : public GenererEcriture {
protected:
    GenererEcritureReconstruction() : GenererEcriture(DescriptionDossierGenEcrEtReconstruction()) {}
};

class GenererEcritureTravailleurTue : public GenererEcritureReconstruction,
                                      public ::testing::WithParamInterface<TCasTravailleurTue> {};

// The rows of owed balance movements in the dossier's SEMAPHORE table.
QString LignesDues()
{
    return ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE LIKE \"MVTDUS*\""));
}

// The entry and its movements are one unit for the balance: a kill before the entry's commit
// leaves neither; after it, the process's row of owed movements stays until the worker's lot has
// committed them, and the next opening, finding the row of a dead process, rebuilds the balance
// from the lines and removes the row.
TEST_P(GenererEcritureTravailleurTue, BalanceEgaleAuxLignesOuMarqueeAReconstruire)
{
    const TCasTravailleurTue& c = GetParam();
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("GenEcrTravailleurTue"));
    env.insert(QStringLiteral("KWE_BALANCE_FICHIER"), FBanc.BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_BALANCE_ARRET"), QString::fromLatin1(c.Etape));
    env.insert(QStringLiteral("KWE_BALANCE_RANG"), QStringLiteral("3"));
    if (c.SansAttente)
        env.insert(QStringLiteral("KWE_BALANCE_SANS_ATTENTE"), QStringLiteral("1"));
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    const bool fini = fils.waitForFinished(120000);
    if (!fini)
        fils.kill();
    ASSERT_TRUE(fini);
    ASSERT_EQ(fils.exitStatus(), QProcess::CrashExit) << fils.readAll().toStdString();

    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QString::number(c.Ecritures));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QString::number(2 * c.Ecritures));
    // No balance semaphore is left behind by the dead workstation; its row of owed movements is
    // there until they are applied, and the worker never asks for a rebuild of its own.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE NOT LIKE \"MVTDUS*\"")),
              QStringLiteral("0"));
    EXPECT_EQ(LignesDues(), c.Dus ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    if (!c.Dus)
        ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    // The third entry's commit carried the second one's movements: only its own (30) are owed.
    if (c.SansAttente)
        EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"607000\" AND BAL_DEB_N = "
                                               "(SELECT SUM(LE_DEB_PIV) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"607000\") - 30")),
                  QStringLiteral("1"));
    // The next opening's check.
    auto constructeur = std::make_shared<TConstructeurLignes>();
    DefinirConstructeurBalancePeriodes(constructeur);
    DataModuleBDDCompta()->ReconstruireBalanceDemandee();
    DefinirConstructeurBalancePeriodes(nullptr);
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// A rebuild that runs between an entry's commit and the worker's lot (another workstation's, or
// an opening's) counts the entry's lines and removes the row of owed movements: the worker then
// drops their movements rather than count them twice, found by its lot or by the next entry's
// transaction (a lot held back meanwhile by another thread's open entry); later entries go
// through, and nobody is asked for a rebuild.
struct TCasReconstructionAvantLeLot {
    const char* Nom;
    bool EcritureSuivanteAvantLeLot;
};
KWE_CAS_NOMME(TCasReconstructionAvantLeLot, Nom)

class ReconstructionAvantLeLot : public GenererEcritureReconstruction,
                                 public ::testing::WithParamInterface<TCasReconstructionAvantLeLot> {};

TEST_P(ReconstructionAvantLeLot, ReconstructionAvantLeLotMouvementsPasComptesDeuxFois)
{
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
    G->SetBalanceThreadSecondaire(true);
    TThreadBalanceCpt travailleur;
    G->SetThreadBalanceCpt(&travailleur);
    bool reconstruite = false;
    TThreadBalanceCpt::SurEtape = [&](const QString& Etape) {
        if (Etape != QLatin1String("EcritureValidee") || reconstruite)
            return;
        reconstruite = true;
        EXPECT_EQ(LignesDues(), QStringLiteral("1"));
        DataModuleBDDCompta()->CreerBalance();
        EXPECT_EQ(LignesDues(), QStringLiteral("0"));
    };
    auto saisir = [&](int Montant) {
        ASSERT_EQ(Init(2022, 6), eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(Montant), Currency()), eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(Montant)), eeOk);
        ASSERT_EQ(G->Valider(false), eeOk);
    };
    if (GetParam().EcritureSuivanteAvantLeLot) {
        // Another entry open on the worker (a second builder of this thread, which owns the
        // module's tables) holds its lots back; the next entry is posted meanwhile, and does not
        // wait for the lot either.
        travailleur.DebutEcriture();
        saisir(25);
        saisir(5);
        travailleur.FinEcriture({});
    } else {
        saisir(25);
        travailleur.AttendreFin();
        EXPECT_TRUE(TotauxBalance(QStringLiteral("607000")).startsWith(QStringLiteral("25/0 ")))
            << TotauxBalance(QStringLiteral("607000")).toStdString();
        ExpectBalanceEgaleAuxLignes({"607000", "401100"});
        saisir(5);
    }
    travailleur.AttendreFin();
    TThreadBalanceCpt::SurEtape = nullptr;
    DefinirConstructeurBalancePeriodes(nullptr);
    ASSERT_TRUE(reconstruite);
    EXPECT_TRUE(TotauxBalance(QStringLiteral("607000")).startsWith(QStringLiteral("30/0 "))) << TotauxBalance(QStringLiteral("607000")).toStdString();
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Chemins, ReconstructionAvantLeLot,
                         ::testing::Values(TCasReconstructionAvantLeLot{"TrouveeParLeLot", false},
                                           TCasReconstructionAvantLeLot{"TrouveeParLEcritureSuivante", true}),
                         kwetest::NomDuCas());

// Two workers of one process on one dossier keep a row each: the one whose lot applies all it
// owes removes its own row only, and the other's movements still owed are applied, not dropped.
TEST_F(GenererEcriture, DeuxTravailleursDuProcessusChacunSaLigne)
{
    TThreadBalanceCpt premier, second;
    ASSERT_NE(premier.LigneDue(), second.LigneDue());
    auto g2 = std::make_unique<TGenererEcriture>();
    g2->SetMethodeErreurEcriture([](TErreurEcriture& e) {
        if (e == eeSupN)
            e = eeOk;
    });
    for (TGenererEcriture* g : {G.get(), g2.get()})
        g->SetBalanceThreadSecondaire(true);
    G->SetThreadBalanceCpt(&premier);
    g2->SetThreadBalanceCpt(&second);
    auto saisir = [&](TGenererEcriture& g, int Montant) {
        ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(Montant), Currency(), 10, QStringLiteral("Libellé"), &g), eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(Montant), 10, QStringLiteral("Libellé"), &g), eeOk);
        ASSERT_EQ(g.Valider(false), eeOk);
    };
    // The first worker's lots held back by another thread's open entry.
    std::promise<void> ouverte, fermer;
    std::thread autre([&] {
        premier.DebutEcriture();
        ouverte.set_value();
        fermer.get_future().wait();
        premier.FinEcriture({});
    });
    ouverte.get_future().wait();
    saisir(*G, 7);
    saisir(*g2, 11);
    second.AttendreFin();
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = \"%1\"").arg(premier.LigneDue())),
              QStringLiteral("1"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = \"%1\"").arg(second.LigneDue())),
              QStringLiteral("0"));
    fermer.set_value();
    autre.join();
    premier.AttendreFin();
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
    EXPECT_TRUE(TotauxBalance(QStringLiteral("607000")).startsWith(QStringLiteral("18/0 ")))
        << TotauxBalance(QStringLiteral("607000")).toStdString();
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    g2.reset();
}

// A row with this worker's name that it did not write is an ended process's that had the same
// process id and owed movements: the entry marks the dossier for a rebuild, and the row goes with
// the lot that applies the entry's own movements.
TEST_F(GenererEcriture, LigneDUnProcessusDisparuDeMemeNumeroMarqueLeDossier)
{
    TThreadBalanceCpt travailleur;
    G->SetBalanceThreadSecondaire(true);
    G->SetThreadBalanceCpt(&travailleur);
    Executer(QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(\"%1\", \"1\")").arg(travailleur.LigneDue()));
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(9), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(9)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    travailleur.AttendreFin();
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
}

// A rebuild another workstation asks for (a movement of its own that failed) while this
// process's worker owes movements stays asked for: the worker's lot applies what it owes and
// removes only its own row.
TEST_F(GenererEcriture, DemandeDeReconstructionDUnAutrePosteGardeeApresLeLot)
{
    G->SetBalanceThreadSecondaire(true);
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    TThreadBalanceCpt::SurEtape = [&](const QString& Etape) {
        if (Etape == QLatin1String("EcritureValidee"))
            Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
    };
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(6), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(6)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    G->ThreadBalanceCpt()->AttendreFin();
    TThreadBalanceCpt::SurEtape = nullptr;
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
    EXPECT_NE(TotauxBalance(QStringLiteral("607000")), avant);
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
}

INSTANTIATE_TEST_SUITE_P(Etapes, GenererEcritureTravailleurTue,
                         ::testing::Values(TCasTravailleurTue{"AvantLaValidationDeLEcriture", "Ecriture", 2, false, false},
                                           TCasTravailleurTue{"EcritureValideeAvantLeLot", "EcritureValidee", 3, true, false},
                                           TCasTravailleurTue{"DansLeLot", "Lot", 3, true, false},
                                           TCasTravailleurTue{"EcritureValideePorteuseDuLotPrecedent", "EcritureValidee", 3,
                                                              true, true}),
                         kwetest::NomDuCas());

struct TCasPeriode {
    const char* Nom;
    int Annee, Mois, NvAnnee, NvMois;
    int Jour;
    const char* JourStocke;
    const char* RevisionApres;   // the 607000 totals of the review columns afterwards (up to / after the review date)
};
KWE_CAS_NOMME(TCasPeriode, Nom)

class ChangementDePeriode : public GenererEcriture, public ::testing::WithParamInterface<TCasPeriode> {};

TEST_P(ChangementDePeriode, RejoueLesLignesSiLaRevisionEstEntreDeux)
{
    const TCasPeriode& c = GetParam();
    ASSERT_EQ(Init(c.Annee, c.Mois), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(100), Currency(), c.Jour), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100), c.Jour), eeOk);
    ASSERT_EQ(G->ModifierEcriture(c.NvAnnee, uint8_t(c.NvMois), QStringLiteral("OD"), false, QString(), 0), eeOk);
    EXPECT_EQ(Ligne(G->Lignes(0).LE_CODE, "LE_JOUR"), QString::fromLatin1(c.JourStocke));
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")).section(QStringLiteral(" | "), 1), QString::fromLatin1(c.RevisionApres));
}

const TCasPeriode KCasPeriodes[] = {
    // Review date 31/01/2023: January is reviewed, February is not.
    {"JanvierVersFevrierApresLaRevision", 2023, 1, 2023, 2, 31, "28", "0/0 100/0"},
    {"MemeCoteDeLaRevision", 2022, 5, 2022, 6, 31, "31", "100/0 0/0"},
};
INSTANTIATE_TEST_SUITE_P(GenEcr, ChangementDePeriode, ::testing::ValuesIn(KCasPeriodes), kwetest::NomDuCas());

// ---- Account creation ----

TEST_F(GenererEcriture, CreationSansDroitRefusee)
{
    G->SetCreerCompte(true);
    G->SetAutoriserCreationCptSansFct(false);
    ASSERT_EQ(Init(2022, 6), eeOk);
    const QString avant = ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE"));
    EXPECT_EQ(AjouterL(QStringLiteral("C0042"), Currency(10), Currency()), eeCptInterdit);
    EXPECT_TRUE(Codes.empty());
    EXPECT_EQ(G->NbLignes(), 0);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"C0042\"")), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), avant);
}

TEST_F(GenererEcriture, CreationAutomatiqueNoteeDansLaListe)
{
    QStringList messages;
    G->SetCreerCompte(true);
    G->SetGenCompteAuto(true);
    G->SetListMsgGen(&messages);
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("F0042"), Currency(), Currency(10), 10, QStringLiteral("  Fournisseur X ")), eeOk);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Compte Créé: [F0042] Fournisseur X")});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CPT_LETTRABLE FROM COMPTE WHERE CPT_CODE = \"F0042\"")), QStringLiteral("O"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CPT_CATEG FROM COMPTE WHERE CPT_CODE = \"F0042\"")), QStringLiteral("F"));
}

// ---- The balance worker ----

TEST_F(GenererEcriture, TravailleurDonneLaMemeBalance)
{
    auto direct = Nouveau();
    auto viaThread = Nouveau();
    viaThread->SetBalanceThreadSecondaire(true);
    for (TGenererEcriture* g : {direct.get(), viaThread.get()}) {
        ASSERT_EQ(g->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        const QString debit = g == direct.get() ? QStringLiteral("607000") : QStringLiteral("622000");
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(AjouterL(debit, Currency(i % 7 + 1), Currency(), 1 + i % 28, QStringLiteral("L"), g), eeOk);
            ASSERT_EQ(AjouterL(QStringLiteral("445660"), Currency(), Currency(i % 7 + 1), 1 + i % 28,
                               QStringLiteral("L"), g),
                      eeOk);
        }
    }
    ASSERT_NE(viaThread->ThreadBalanceCpt(), nullptr);
    // The direct builder's entry is one transaction of the dossier file, open until the entry ends:
    // the second builder's entry joins it, and its movements go with its lines there, committed
    // with the first entry's validation.
    ASSERT_EQ(viaThread->Valider(false), eeOk);
    ASSERT_EQ(direct->Valider(false), eeOk);
    direct.reset();
    viaThread->ThreadBalanceCpt()->AttendreFin();
    EXPECT_EQ(TotauxBalance(QStringLiteral("622000")), TotauxBalance(QStringLiteral("607000")));
    EXPECT_TRUE(TotauxBalance(QStringLiteral("445660")).startsWith(QStringLiteral("0/3988 ")))
        << TotauxBalance(QStringLiteral("445660")).toStdString();
}

TEST_F(GenererEcriture, CompteInactifActiveAvantLeTravailleur)
{
    std::atomic<bool> liberer{false};
    std::atomic<int> appliques{0};
    QString actifVuParLeTravailleur;
    TThreadBalanceCpt travailleur([&](const TThreadBalanceCpt::TMouvement&) {
        while (!liberer)
            std::this_thread::yield();
        ++appliques;
    });
    G->SetThreadBalanceCpt(&travailleur);
    G->SetBalanceThreadSecondaire(true);
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("622100"), Currency(10), Currency()), eeOk);
    // The worker has not applied it yet (it gets the movements once the entry is committed); the
    // account is already active.
    EXPECT_EQ(appliques, 0);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"622100\"")), QStringLiteral("O"));
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(10)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(appliques, 0);
    liberer = true;
    travailleur.AttendreFin();
    EXPECT_EQ(appliques, 2);
    G->SetThreadBalanceCpt(nullptr);
}

// The caller takes its worker back while an entry is open on it, never validated (one line, not
// balanced): the entry is rolled back, nothing of it stored and nothing handed to that worker; the
// next entry gets a worker of the builder's own.
TEST_F(GenererEcriture, TravailleurPreteRetireEcritureOuverteAnnuleeEtRemise)
{
    std::atomic<int> appliques{0};
    TThreadBalanceCpt travailleur([&](const TThreadBalanceCpt::TMouvement&) { ++appliques; });
    G->SetThreadBalanceCpt(&travailleur);
    G->SetBalanceThreadSecondaire(true);
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(6), Currency()), eeOk);
    const quint64 avant = TJetBase::NbValidations();
    G->SetThreadBalanceCpt(nullptr);
    EXPECT_EQ(TJetBase::NbValidations() - avant, 0u);
    travailleur.AttendreFin();
    EXPECT_EQ(appliques, 0);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_DEB_PIV = 6")), QStringLiteral("0"));
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(4), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(4)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    ASSERT_NE(G->ThreadBalanceCpt(), nullptr);
    EXPECT_NE(G->ThreadBalanceCpt(), &travailleur);
    G->ThreadBalanceCpt()->AttendreFin();
    EXPECT_EQ(appliques, 0);
    EXPECT_TRUE(TotauxBalance(QStringLiteral("607000")).startsWith(QStringLiteral("4/0 "))) << TotauxBalance(QStringLiteral("607000")).toStdString();
}

TEST_F(GenererEcriture, MouvementEnEchecJournaliseLesSuivantsAppliques)
{
    QTemporaryDir dossierLog;
    ASSERT_TRUE(KWELog::CreerFichierLog(dossierLog.path(), QStringLiteral("genecr.rpt")));
    std::vector<QString> appliques;
    {
        TThreadBalanceCpt travailleur([&](const TThreadBalanceCpt::TMouvement& m) {
            if (m.CptCode == QStringLiteral("ECHEC"))
                throw EGestion(QStringLiteral("balance indisponible"));
            appliques.push_back(m.CptCode);
        });
        for (const char* c : {"A1", "ECHEC", "A2", "A3"})
            travailleur.Resume({{.CptCode = QString::fromLatin1(c), .Debit = Currency(1), .DateEcr = EncodeDate(2022, 6, 1),
                                 .IgnorerSynchroMySQL = true}});
        travailleur.AttendreFin();
        EXPECT_TRUE(travailleur.ThreadSuspendu());
    }
    EXPECT_EQ(appliques, (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    // The worker without a connection of its own has the main thread write the marker.
    QCoreApplication::processEvents();
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
    QFile f(KWELog::ObtenirNomFichierErreurEnCours());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(f.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("ECHEC"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("balance indisponible"))) << log.toStdString();
}

TEST_F(GenererEcriture, AnnulationSurLeThreadPrincipalPendantLeTravailleur)
{
    // 200 movements handed to the worker once their entry is committed, while the main thread
    // writes to the balance in a transaction it rolls back, again and again: the worker's
    // movements are in none of them.
    G->SetBalanceThreadSecondaire(true);
    ASSERT_EQ(Init(2022, 6), eeOk);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(i % 9 + 1), Currency()), eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(i % 9 + 1)), eeOk);
    }
    ASSERT_EQ(G->Valider(false), eeOk);
    ASSERT_NE(G->ThreadBalanceCpt(), nullptr);
    TKWEDataBase& base = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    int annulations = 0;
    while (annulations < 3 || !G->ThreadBalanceCpt()->ThreadSuspendu()) {
        base.DebutBlocTransactionnel(false);
        KWEBdd::ExecuterSQL(&base, QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + 1000 WHERE CPT_CODE = \"607000\""));
        base.AnnulerBlocTransactionnel();
        ++annulations;
    }
    G->ThreadBalanceCpt()->AttendreFin();
    const bool marquee = ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")) == QStringLiteral("O");
    std::printf("[balance] %d annulations, %s\n", annulations, marquee ? "marquée à recalculer" : "égale aux lignes");
    if (!marquee)
        ExpectBalanceEgaleAuxLignes({"607000", "401100"});
}

// The balance held by another workstation (a rebuild) while the worker has a lot to apply: the
// lot is kept and tried again, the builder's next entries go on meanwhile, and once the semaphore
// is free every movement is applied; nothing is given up, no rebuild is asked for.
TEST_F(GenererEcriture, SemaphoreTenuAilleursLeLotEstGardeJusquaEtreApplique)
{
    G->SetBalanceThreadSecondaire(true);
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    for (int e = 0; e < 2; ++e) {
        ASSERT_EQ(Init(2022, 6), eeOk);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(3), Currency()), eeOk);
            ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(3)), eeOk);
        }
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    // Tried again and again while the semaphore is held: kept, not applied, nothing marked.
    QThread::msleep(800);
    EXPECT_FALSE(G->ThreadBalanceCpt()->ThreadSuspendu());
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")), avant);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(LignesDues(), QStringLiteral("1"));
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    G->ThreadBalanceCpt()->AttendreFin();
    ExpectBalanceEgaleAuxLignes({"607000", "401100"});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// Held past the worker's bound (shortened here): the lot's movements are given up together,
// logged, and the dossier marked for a rebuild; the next entries' movements apply once it is free.
TEST_F(GenererEcriture, SemaphoreTenuAuDelaDeLAttenteLeLotEstAbandonneEtLeDossierMarque)
{
    QTemporaryDir dossierLog;
    ASSERT_TRUE(KWELog::CreerFichierLog(dossierLog.path(), QStringLiteral("genecr.rpt")));
    const auto bornePrecedente = std::exchange(TThreadBalanceCpt::AttenteLotMaximale, std::chrono::milliseconds(300));
    struct TBorne {
        std::chrono::milliseconds Precedente;
        ~TBorne() { TThreadBalanceCpt::AttenteLotMaximale = Precedente; }
    } borne{bornePrecedente};
    G->SetBalanceThreadSecondaire(true);
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    ASSERT_EQ(Init(2022, 6), eeOk);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(3), Currency()), eeOk);
        ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(3)), eeOk);
    }
    ASSERT_EQ(G->Valider(false), eeOk);
    G->ThreadBalanceCpt()->AttendreFin();
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")), avant);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
    QFile f(KWELog::ObtenirNomFichierErreurEnCours());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(f.readAll());
    EXPECT_EQ(log.count(QStringLiteral("TThreadBalanceCpt : mouvement du compte")), 10) << log.toStdString();
    // The semaphore free again: the next entry's movements are applied.
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(4), Currency()), eeOk);
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(4)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    G->ThreadBalanceCpt()->AttendreFin();
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = \"MAJBALANCE\"")), QStringLiteral("0"));
    EXPECT_NE(TotauxBalance(QStringLiteral("607000")), avant);
    // The row of owed movements the given-up lot left goes with the next entry's lot; the
    // rebuild stays asked for.
    EXPECT_EQ(LignesDues(), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("O"));
}

TEST_F(GenererEcriture, DestructionPendantLAttenteTermineLeTravailleur)
{
    G->SetBalanceThreadSecondaire(true);
    const QString avant = TotauxBalance(QStringLiteral("607000"));
    ASSERT_EQ(Init(2022, 6), eeOk);
    const int ecr = G->Ecriture().ECR_CODE;
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(5), Currency()), eeOk);
    ASSERT_NE(G->ThreadBalanceCpt(), nullptr);
    G->ThreadBalanceCpt()->AttendreFin();
    EXPECT_TRUE(G->ThreadBalanceCpt()->ThreadSuspendu());
    G.reset();   // joins the waiting worker
    // The entry was not validated: it goes with its builder, its movement never handed over.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %1").arg(ecr)), QStringLiteral("0"));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(ecr)),
              QStringLiteral("0"));
    EXPECT_EQ(TotauxBalance(QStringLiteral("607000")), avant);
}

}  // namespace

namespace {

using namespace kwecompta;

// The online copy of the published dossier on the private MariaDB.
class GenererEcritureEnLigne : public GenererEcriture {
protected:
    // The dossier published, with Copie as its online copy; whether the module sees it so.
    bool Publier(const kwebases::TBaseConstruite& Copie)
    {
        Copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        return DossierPublieWeb(false);
    }
};

TEST_F(GenererEcritureEnLigne, LignePublieeAvecSesCodes)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBaseConstruite copie(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    ASSERT_TRUE(Publier(copie));
    // The online balance is the balance upkeep's business: here only the review is kept.
    G->SetMAJBalance(false);
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R'1\"x"),
                              QString(), TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    const int ecrLocal = G->Ecriture().ECR_CODE;
    const int ecrEnLigne = G->Ecriture().ECR_CODE_MYSQL;
    ASSERT_GT(ecrEnLigne, 0);
    EXPECT_TRUE(G->EcrBrivolaExiste());
    // Read on the builder's connection: the entry's rows are in its transaction of the copy until
    // the entry ends.
    auto valeur = [&](const QString& Sql) {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    };
    EXPECT_EQ(valeur(QStringLiteral("SELECT ecr_code_mdb FROM ecriture WHERE ecr_code = %1").arg(ecrEnLigne)),
              QString::number(ecrLocal));
    EXPECT_EQ(valeur(QStringLiteral("SELECT ecr_ref FROM ecriture WHERE ecr_code = %1").arg(ecrEnLigne)),
              QStringLiteral("R'1\"x"));
    // A quote and a backslash in the label arrive as typed (the double quote of a label is a
    // blank by the builder's own rule).
    const QString libelle = QStringLiteral("L'achat C:\\dossier\\");
    ASSERT_EQ(AjouterL(QStringLiteral("607000"), Currency(100), Currency(), 10, libelle), eeOk);
    const int leLocal = G->Lignes(0).LE_CODE;
    EXPECT_EQ(valeur(QStringLiteral("SELECT ecr_code FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)),
              QString::number(ecrEnLigne));
    EXPECT_EQ(valeur(QStringLiteral("SELECT le_lib FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)), libelle);
    EXPECT_EQ(valeur(QStringLiteral("SELECT le_deb_piv FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)).toDouble(),
              100.0);
    // Changed locally: updated online, not inserted again.
    ASSERT_EQ(G->ModifierLibelleLigne(0, QStringLiteral("Autre")), eeOk);
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)),
              QStringLiteral("1"));
    EXPECT_EQ(valeur(QStringLiteral("SELECT le_lib FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)),
              QStringLiteral("Autre"));
    // Removed: gone online too.
    ASSERT_EQ(AjouterL(QStringLiteral("401100"), Currency(), Currency(100)), eeOk);
    G->SupprimerEnregLigne(0);
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture WHERE le_code_mdb = %1").arg(leLocal)),
              QStringLiteral("0"));
    // Let go before its validation, the entry goes with its builder, online too.
    G.reset();
    EXPECT_EQ(TBancCompta::Valeur(copie, QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QStringLiteral("0"));
    EXPECT_EQ(TBancCompta::Valeur(copie, QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringLiteral("0"));
}

// Entries posted with the balance worker on a published dossier: the builder's thread writes the
// headers and lines online while the worker applies the movements. Every line reaches the copy
// under its own entry, and the copy's balance ends equal to the dossier's.
TEST_F(GenererEcritureEnLigne, TravailleurEtLignesEnLigneSansPerte)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBaseConstruite copie(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    ASSERT_TRUE(Publier(copie));
    G->SetBalanceThreadSecondaire(true);
    const char* const comptes[] = {"607000", "622000", "445660", "706000", "401100"};
    constexpr int NbEcritures = 20, NbLignes = 10;
    for (int i = 0; i < NbEcritures; ++i) {
        ASSERT_EQ(Init(2022, 3 + i % 10), eeOk);
        for (int j = 0; j < NbLignes; ++j) {
            const Currency m(10 + (i + j / 2) % 17);
            ASSERT_EQ(AjouterL(QString::fromLatin1(comptes[j % 5]), j % 2 == 0 ? m : Currency(), j % 2 == 0 ? Currency() : m,
                               1 + (i + j) % 28),
                      eeOk);
        }
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    ASSERT_NE(G->ThreadBalanceCpt(), nullptr);
    G->ThreadBalanceCpt()->AttendreFin();
    auto valeur = [&](const QString& Sql) { return TBancCompta::Valeur(copie, Sql); };
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QString::number(NbEcritures));
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QString::number(NbEcritures * NbLignes));
    // Each online line under the online entry of its own local entry.
    QStringList entetes;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT LE_CODE, ECR_CODE FROM LIGNE_ECRITURE"));
         !q->Eof(); q->Next())
        entetes << QStringLiteral("%1:%2").arg(q->Fields()[0]->AsInteger()).arg(q->Fields()[1]->AsInteger());
    ASSERT_EQ(entetes.size(), NbEcritures * NbLignes);
    QStringList entetesEnLigne;
    {
        auto b = copie.Ouvrir(QStringLiteral("DB_BANC_LIGNES"));
        for (auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb FROM ligne_ecriture l "
                                                                  "JOIN ecriture e ON e.ecr_code = l.ecr_code"));
             !q->Eof(); q->Next())
            entetesEnLigne << QStringLiteral("%1:%2").arg(q->Fields()[0]->AsInteger()).arg(q->Fields()[1]->AsInteger());
    }
    entetes.sort();
    entetesEnLigne.sort();
    EXPECT_EQ(entetesEnLigne, entetes);
    // The copy's N totals, as the dossier's.
    for (const char* c : comptes) {
        const QString code = QString::fromLatin1(c);
        auto b = copie.Ouvrir(QStringLiteral("DB_BANC_BALANCE"));
        auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT bal_deb_n, bal_cre_n FROM balance WHERE cpt_code = '%1'").arg(code));
        ASSERT_FALSE(q->Eof()) << c;
        EXPECT_EQ(QStringLiteral("%1/%2 ").arg(KWEValSQL::Monnaie(q->Fields()[0]->AsCurrency()),
                                                KWEValSQL::Monnaie(q->Fields()[1]->AsCurrency())),
                  TotauxBalance(code).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' '))
            << c;
    }
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

// The online copy behind the remote data service (the loopback service over a schema of the run's
// MariaDB server), bound as the dossier's opening binds it: the balance worker copies the moved
// accounts' totals through a connection of its own to the service (the test build's owner check
// refuses a worker's use of the module's connection, which only the main thread uses), and the
// copy ends equal to the dossier, row by row, with no rebuild asked for.
TEST_F(GenererEcritureEnLigne, TravailleurSurUneCopieDuServiceDeDonnees)
{
    KWE_EXIGER_MARIADB(serveur);
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(v);
    EnregistrerMoteurWebService();
    kwetest::PairServiceDonnees service(QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("!Qv_Hastre_$8461"));
    auto d = DescriptionCopieGenEcr();
    d.Schema = QStringLiteral("kwe_ws_copie_%1").arg(QCoreApplication::applicationPid());
    QString erreur;
    ASSERT_TRUE(service.UtiliserMariaDB(serveur.Hote, serveur.Port, serveur.Utilisateur, serveur.MotDePasse, d.Schema, erreur))
        << erreur.toStdString();
    kwebases::TBaseConstruite copie(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    // The firm's servers are the data service, the workstation's identifier gives its key.
    TParametrageCommun& p = ParametrageCommun();
    struct TRetour {
        TParametrageCommun& P;
        QString Donnees, Dossiers;
        ~TRetour()
        {
            P.AdrSrvDonnees = Donnees;
            P.AdrSrvDossiers = Dossiers;
            KWEParametre::Supprimer(QStringLiteral("/UUID="));
            if (DataModuleBDDComptaExiste())
                DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
        }
    } retour{p, p.AdrSrvDonnees, p.AdrSrvDossiers};
    p.AdrSrvDonnees = p.AdrSrvDossiers = service.Url();
    KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("ABCDEFGHIJKLMNOP1234"));
    DataModuleBDDCommun()->DefinirServeurOxaAccessible(true);
    TKWEDataBase& module = *DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    ASSERT_TRUE(PreparerConnexionMySQLDossier(&module, false, false, false));
    ASSERT_NE(dynamic_cast<TKWEMoteurWebService*>(module.Moteur()), nullptr);
    module.SetRepertoireStructure(FBanc.Racine());
    module.SetNomFichierStruct(copie.Description().FichierStructure());
    module.Open();
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    DataModuleBDDCompta()->TablePARAMETRE()->Close();
    DataModuleBDDCompta()->TablePARAMETRE()->Open();
    ASSERT_TRUE(DossierPublieWeb(false));
    const int avant = service.Nombre(QStringLiteral("OuvrirConnexion"));
    G->SetBalanceThreadSecondaire(true);
    const char* const comptes[] = {"607000", "445660", "401100"};
    constexpr int NbEcritures = 6, NbLignes = 6;
    for (int i = 0; i < NbEcritures; ++i) {
        ASSERT_EQ(Init(2022, 3 + i % 10), eeOk);
        for (int j = 0; j < NbLignes; ++j) {
            const Currency m(10 + (i + j / 2) % 7);
            ASSERT_EQ(AjouterL(QString::fromLatin1(comptes[j % 3]), j % 2 == 0 ? m : Currency(), j % 2 == 0 ? Currency() : m,
                               1 + (i + j) % 28),
                      eeOk);
        }
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    ASSERT_NE(G->ThreadBalanceCpt(), nullptr);
    G->ThreadBalanceCpt()->AttendreFin();
    // The worker's own connection to the service, besides the module's.
    EXPECT_GT(service.Nombre(QStringLiteral("OuvrirConnexion")), avant);
    // The copy's rows as the dossier's, account by account (N and N+1 totals): the accounts moved.
    QStringList dossier, enLigne;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                       QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1 FROM BALANCE "
                                                      "WHERE CPT_CODE IN (\"607000\", \"445660\", \"401100\")"));
         !q->Eof(); q->Next())
        dossier << QStringLiteral("%1:%2/%3 %4/%5")
                       .arg(q->Fields()[0]->AsString().trimmed(), KWEValSQL::Monnaie(q->Fields()[1]->AsCurrency()),
                            KWEValSQL::Monnaie(q->Fields()[2]->AsCurrency()), KWEValSQL::Monnaie(q->Fields()[3]->AsCurrency()),
                            KWEValSQL::Monnaie(q->Fields()[4]->AsCurrency()));
    {
        auto b = copie.Ouvrir(QStringLiteral("DB_BANC_BALANCE"));
        for (auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n, bal_deb_np1, bal_cre_np1 "
                                                                  "FROM balance"));
             !q->Eof(); q->Next())
            enLigne << QStringLiteral("%1:%2/%3 %4/%5")
                           .arg(q->Fields()[0]->AsString().trimmed(), KWEValSQL::Monnaie(q->Fields()[1]->AsCurrency()),
                                KWEValSQL::Monnaie(q->Fields()[2]->AsCurrency()), KWEValSQL::Monnaie(q->Fields()[3]->AsCurrency()),
                                KWEValSQL::Monnaie(q->Fields()[4]->AsCurrency()));
    }
    dossier.sort();
    enLigne.sort();
    EXPECT_EQ(dossier.size(), 3);
    EXPECT_EQ(enLigne, dossier);
    // The lines reached the copy under their entries.
    EXPECT_EQ(TBancCompta::Valeur(copie, QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")), QString::number(NbEcritures * NbLignes));
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

}  // namespace

namespace {

using namespace kwecompta;

class GenererEcritureLettrage : public ::testing::Test {
protected:
    GenererEcritureLettrage() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrLettrage())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(),
                              QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_LET_PARTIEL = "
                                             "\"N\", PAR_CONTR_DATE = \"N\", PAR_CONTR_JNL = \"OD\", PAR_CPT_ECART_DEB = "
                                             "\"658000\", PAR_CPT_ECART_CRE = \"758000\""));
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = \"\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
    }
    std::unique_ptr<TGenererEcriture> Nouveau()
    {
        auto g = std::make_unique<TGenererEcriture>();
        g->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        EXPECT_EQ(g->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        return g;
    }
    static TErreurEcriture Ajouter(TGenererEcriture& G, const char* Cpt, double Deb, double Cre,
                                   const QString& Let = QString())
    {
        return G.AjouterLigne(10, QStringLiteral("P"), QString(), QStringLiteral("L"), Let, false, 0, 0,
                              Currency::FromDouble(Deb), Currency::FromDouble(Cre), QString::fromLatin1(Cpt), 0, 0, 0,
                              0, QLatin1Char('R'), QString(), Currency(), QString(), QString(), QString(), 1, 0,
                              QString(), false, QString(), QString(), Currency(), QString(), 0, QString(), -1);
    }
    static QString Let(int LeCode)
    {
        return ValeurDossier(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(LeCode)).trimmed();
    }
    TBancCompta FBanc;
    std::vector<TErreurEcriture> Codes;
};

TEST_F(GenererEcritureLettrage, ContrepartieEcriteParLeGenerateurDirect)
{
    // What the accounting start-up registers, with this test's error hook.
    std::vector<std::shared_ptr<TGenererEcriture>> generateurs;
    DefinirCreateurGenerateurContrepartie([&] {
        auto g = std::make_shared<TGenererEcriture>();
        g->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        generateurs.push_back(g);
        return g;
    });
    auto vente = Nouveau();
    ASSERT_EQ(Ajouter(*vente, "411ABC", 100, 0), eeOk);
    ASSERT_EQ(Ajouter(*vente, "706000", 0, 100), eeOk);
    auto reglement = Nouveau();
    ASSERT_EQ(Ajouter(*reglement, "411ABC", 0, 87.5), eeOk);
    ASSERT_EQ(Ajouter(*reglement, "607000", 87.5, 0), eeOk);
    const int l1 = vente->Lignes(0).LE_CODE, l2 = reglement->Lignes(0).LE_CODE;
    TLettrage l(QStringLiteral("411ABC"), Currency(), -1, 0);
    TDictionnaireLeCodeDate g{{l1, EncodeDate(2022, 6, 10)}, {l2, EncodeDate(2022, 6, 10)}};
    l.LettrerLignes(g, Currency::FromDouble(12.5));
    DefinirCreateurGenerateurContrepartie(nullptr);
    ASSERT_EQ(generateurs.size(), 1u);
    const TGenererEcriture& c = *generateurs[0];
    EXPECT_TRUE(Codes.empty());
    ASSERT_EQ(c.NbLignes(), 2);
    // The group's counter line is the stored 411ABC line of the counter-entry.
    const int code = c.Lignes(0).LE_CODE;
    EXPECT_EQ(l.CodeContrepartie(), code);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CPT_CODE FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(code)),
              QStringLiteral("411ABC"));
    EXPECT_EQ(c.DerNumEcrValidee(), c.Ecriture().ECR_CODE);
    EXPECT_EQ(c.Lignes(1).CPT_CODE, QStringLiteral("658000"));
    for (int lc : {l1, l2, code})
        EXPECT_EQ(Let(lc), QStringLiteral("A")) << lc;
    EXPECT_EQ(Let(c.Lignes(1).LE_CODE), QString());
}

TEST_F(GenererEcritureLettrage, MontantModifieDelettreLeGroupe)
{
    auto g1 = Nouveau();
    ASSERT_EQ(Ajouter(*g1, "411ABC", 100, 0, QStringLiteral("B")), eeOk);
    ASSERT_EQ(Ajouter(*g1, "706000", 0, 100), eeOk);
    auto g2 = Nouveau();
    ASSERT_EQ(Ajouter(*g2, "411ABC", 0, 100, QStringLiteral("B")), eeOk);
    ASSERT_EQ(Ajouter(*g2, "607000", 100, 0), eeOk);
    const int a = g1->Lignes(0).LE_CODE, b = g2->Lignes(0).LE_CODE;
    ASSERT_EQ(g1->ModifierLibelleLigne(0, QStringLiteral("Autre libellé")), eeOk);
    EXPECT_EQ(Let(a), QStringLiteral("B"));
    EXPECT_EQ(Let(b), QStringLiteral("B"));
    TLigneEcriture n = g1->Lignes(0);
    n.LE_DEB_ORG = Currency(90);
    ASSERT_EQ(g1->ModifierEnregLigne(0, n), eeOk);
    EXPECT_EQ(Let(a), QString());
    EXPECT_EQ(Let(b), QString());
    EXPECT_EQ(g1->Lignes(0).LE_LET, QString());
}

}  // namespace
