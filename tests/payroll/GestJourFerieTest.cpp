// The public holidays of the three levels merged by TGestJourFerie on real Jet bases: the movable
// feasts, the lookup order and its labels, Alsace-Moselle, the editing of a level with its
// questions, the supply and purge of the standard list at creation, also with two programs
// creating their manager on one reference base at once.
#include "core/U_KWEDateHeure.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <tuple>
#include <gtest/gtest.h>

namespace {

using kwebases::TBaseConstruite;
using kwebases::TLigneBase;
using kwebases::TMoteurBase;

// A year of 0 makes the row a holiday repeated every year; any other year ties it to that single
// date.
TLigneBase JourFerie(int Annee, int Mois, int Jour, const QString& Libelle, bool Actif = true)
{
    return {QStringLiteral("JOUR_FERIE"),
            {{QStringLiteral("JF_ANNEE"), Annee}, {QStringLiteral("JF_MOIS"), Mois}, {QStringLiteral("JF_JOUR"), Jour},
             {QStringLiteral("JF_LIBELLE"), Libelle}, {QStringLiteral("JF_ACTIF"), Actif}}};
}

// A row of the standard list: the reference base's table has no JF_ACTIF column.
TLigneBase JourFerieStandard(int Annee, int Mois, int Jour, const QString& Libelle)
{
    return {QStringLiteral("JOUR_FERIE"),
            {{QStringLiteral("JF_ANNEE"), Annee}, {QStringLiteral("JF_MOIS"), Mois}, {QStringLiteral("JF_JOUR"), Jour},
             {QStringLiteral("JF_LIBELLE"), Libelle}}};
}

TDateTime D(int A, int M, int J) { return EncodeDate(A, M, J); }

// The reference, personal and dossier bases bound under DB_C_PAIEZX, DB_C_PAIE and DB_D_PAIE.
class TBancJoursFeries {
public:
    // Each list fills one level, in the order standard, personal, dossier; an empty list leaves
    // that level's table without rows. The dossier base is described for 2025, the year the tests
    // give their managers.
    TBancJoursFeries(std::vector<TLigneBase> LignesStandard, std::vector<TLigneBase> LignesPerso, std::vector<TLigneBase> LignesDossier)
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwebases::TDescriptionBase r = kwepaie::DescriptionPaieReference(), c = kwepaie::DescriptionPaieCommun(),
                                   d = kwepaie::DescriptionPaieDossier(2025);
        r.Lignes = std::move(LignesStandard);
        c.Lignes = std::move(LignesPerso);
        d.Lignes = std::move(LignesDossier);
        FReference = std::make_unique<TBaseConstruite>(r, TMoteurBase::Jet, FRep.path());
        FCommun = std::make_unique<TBaseConstruite>(c, TMoteurBase::Jet, FRep.path());
        FDossier = std::make_unique<TBaseConstruite>(d, TMoteurBase::Jet, FRep.path());
        // TGestJourFerie is given a year and no base, so these three must be open under the names
        // it looks for before a manager is created.
        Reference = FReference->Ouvrir(QStringLiteral("DB_C_PAIEZX"));
        Commun = FCommun->Ouvrir(QStringLiteral("DB_C_PAIE"));
        Dossier = FDossier->Ouvrir(QStringLiteral("DB_D_PAIE"));
    }
    ~TBancJoursFeries()
    {
        // The connections are declared before the temporary folder, so by default they would be
        // destroyed after it. Resetting them here closes them while the files and the data layer
        // still exist.
        Reference.reset();
        Commun.reset();
        Dossier.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    // The rows of a level's stored table, "year|month|day|label|active", in key order.
    QStringList Lignes(TKWEDataBase* Base, bool AvecActif = true) const
    {
        QStringList l;
        // AvecActif must be false for the reference base, whose table lacks JF_ACTIF. Sorting by
        // the numeric key puts the repeated rows, year 0, ahead of the dated ones.
        for (auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE%1 FROM JOUR_FERIE "
                                                                "ORDER BY JF_ANNEE, JF_MOIS, JF_JOUR")
                                                     .arg(AvecActif ? QStringLiteral(", JF_ACTIF") : QString()));
             !q->Eof(); q->Next()) {
            QString t = QStringLiteral("%1|%2|%3|%4").arg(q->Fields()[0]->AsInteger()).arg(q->Fields()[1]->AsInteger())
                            .arg(q->Fields()[2]->AsInteger()).arg(q->Fields()[3]->AsString());
            // The fifth field exists only when the column was asked for above, so this test must
            // follow the same flag as the query.
            if (AvecActif)
                t += q->Fields()[4]->AsBoolean() ? QStringLiteral("|1") : QStringLiteral("|0");
            l << t;
        }
        return l;
    }
    // Another workstation on the personal base: a connection of its own to the same file.
    std::unique_ptr<TKWEDataBase> AutrePoste() const
    {
        // The caller owns the connection and closes it by letting the pointer go. It is marked
        // private before being bound to the file the bench already has open.
        auto b = std::make_unique<TKWEDataBase>();
        b->SetConnexionPrivee(true);
        FCommun->Lier(*b, QStringLiteral("DB_C_PAIE_AUTRE_POSTE"));
        return b;
    }
    QString FichierReference() const { return FReference->Fichier(); }
    QString FichierCommun() const { return FCommun->Fichier(); }

    std::unique_ptr<TKWEDataBase> Reference, Commun, Dossier;

private:
    // Declared before the built bases, so the folder is removed after they are destroyed.
    QTemporaryDir FRep;
    std::unique_ptr<TBaseConstruite> FReference, FCommun, FDossier;
};

// The movable feasts a manager created in 2025 supplies (2023 to 2026), as stored rows.
QStringList FetesMobiles(int De, int A)
{
    // Both years are included, so 2023 to 2026 gives twelve rows. They come feast by feast and not
    // by date: for 2025, 21 April, 9 June, then 29 May. Callers therefore sort before comparing.
    // There is no active flag, which matches Lignes called with AvecActif false.
    QStringList l;
    for (int a = De; a <= A; ++a) {
        // The dates come from the manager's own functions; the test just below checks those
        // against fixed calendar dates.
        const std::pair<TDateTime, QString> fetes[] = {{TGestJourFerie::ObtenirDateLundiPaques(a), QStringLiteral("Lundi de Pâques")},
                                                       {TGestJourFerie::ObtenirDateLundiPentecote(a), QStringLiteral("Lundi de Pentecôte")},
                                                       {TGestJourFerie::ObtenirDateJeudiAscension(a), QStringLiteral("Jeudi de l'Ascension")}};
        for (const auto& [date, libelle] : fetes) {
            int y = 0, m = 0, j = 0;
            DecodeDate(date, y, m, j);
            l << QStringLiteral("%1|%2|%3|%4").arg(y).arg(m).arg(j).arg(libelle);
        }
    }
    return l;
}

// With Easter on 20 April 2025, Good Friday is 2 days before (18 April), Easter Monday 1 day after
// (21 April), Ascension 39 days after (29 May) and Whit Monday 50 days after (9 June). The three
// Easter dates cover both March and April.
TEST(GestJourFerie, MovableFeastsCountFromEaster)
{
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDatePaques(2024)), QDate(2024, 3, 31));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDatePaques(2025)), QDate(2025, 4, 20));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDatePaques(2026)), QDate(2026, 4, 5));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDateLundiPaques(2025)), QDate(2025, 4, 21));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDateJeudiAscension(2025)), QDate(2025, 5, 29));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDateLundiPentecote(2025)), QDate(2025, 6, 9));
    EXPECT_EQ(DateTimeToQDate(TGestJourFerie::ObtenirDateVendrediSaint(2025)), QDate(2025, 4, 18));
}

// EstFerie and the dossier view both depend on ChargerListeDossier; without it they raise instead
// of answering from the two other levels, which could give a wrong result for the dossier.
TEST(GestJourFerie, AskingBeforeTheDossierListIsLoadedRaisesAndLoadingTwiceLoadsOnce)
{
    TBancJoursFeries banc({}, {}, {JourFerie(2025, 11, 3, QStringLiteral("Fête du dossier"))});
    TGestJourFerie g(2025);
    try {
        g.EstFerie(D(2025, 11, 3), false);
        ADD_FAILURE() << "no error";
    } catch (const EGestJourFerie& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Il faut au préalable charger la liste des jours fériés du dossier pour permettre "
                                              "l'opération de contrôle d'un jour férié."));
    }
    EXPECT_THROW(g.SetVue(vjfDossier), EGestJourFerie);
    g.ChargerListeDossier();
    // A second loading must not add the dossier's rows again: the count below would then be 2.
    g.ChargerListeDossier();
    g.SetVue(vjfDossier);
    // The count covers the viewed level alone. The movable feasts supplied to the standard level
    // when the manager was created are not in it.
    EXPECT_EQ(g.Table()->RecordCount(), 1);
    EXPECT_EQ(g.Libelle(), QStringLiteral("Fête du dossier"));
    QString libelle;
    EXPECT_TRUE(g.EstFerie(D(2025, 11, 3), libelle, false));
    EXPECT_EQ(libelle, QStringLiteral("Fête du dossier"));
    g.SetVue(vjfAucune);
    g.DechargerListeDossier();
    // Unloading brings back the state before the first loading, so the same question raises again.
    EXPECT_THROW(g.EstFerie(D(2025, 11, 3), false), EGestJourFerie);
}

// One question put to EstFerie and its answer. Libelle is the label expected after the call, also
// when the day is not a holiday: an inactive row gives its label too.
struct CasEstFerie {
    const char* Nom;
    TDateTime Date;
    bool AlsaceMoselle;
    bool Ferie;
    const char* Libelle;
};
KWE_CAS_NOMME(CasEstFerie, Nom)

class GestJourFerieEstFerie : public ::testing::TestWithParam<CasEstFerie> {};

// Standard: 14 July every year, 1 May every year. Personal: 8 May 2025 dated and active, 8 May
// every year inactive. Dossier: 14 July 2025 inactive ("Pont"), Good Friday 2025 and 26 December
// every year inactive.
TEST_P(GestJourFerieEstFerie, TheLowestLevelOfTheDateDecides)
{
    const CasEstFerie& cas = GetParam();
    TBancJoursFeries banc({JourFerieStandard(0, 7, 14, QStringLiteral("Fête nationale")), JourFerieStandard(0, 5, 1, QStringLiteral("Fête du travail"))},
                          {JourFerie(2025, 5, 8, QStringLiteral("Victoire 1945")), JourFerie(0, 5, 8, QStringLiteral("Armistice non chômé"), false)},
                          {JourFerie(2025, 7, 14, QStringLiteral("Pont"), false), JourFerie(2025, 4, 18, QStringLiteral("Travaillé"), false),
                           JourFerie(0, 12, 26, QStringLiteral("Travaillé aussi"), false)});
    // Every case builds its own bases and manager, so no case sees another's rows. The dossier
    // list must be loaded before the first question.
    TGestJourFerie g(2025);
    g.ChargerListeDossier();
    // A recognisable starting value shows whether the call wrote to the label: it must come back
    // untouched when no level has a row for the date.
    QString libelle = QStringLiteral("inchangé");
    EXPECT_EQ(g.EstFerie(cas.Date, libelle, cas.AlsaceMoselle), cas.Ferie);
    EXPECT_EQ(libelle, QString::fromUtf8(cas.Libelle));
    // The form without a label must give the same answer as the one with it.
    EXPECT_EQ(g.EstFerie(cas.Date, cas.AlsaceMoselle), cas.Ferie);
}

// The search goes from dossier to personal to standard, and within a level a dated row comes
// before a repeated one. For 14 July 2025 the dossier's inactive row ends the search: not a
// holiday, label "Pont". In 2024 that row does not apply, so the standard one answers. With
// Alsace-Moselle set, Good Friday and 26 December are holidays whatever the dossier says, with
// labels of their own.
const CasEstFerie KCasEstFerie[] = {
    {"RepeatedStandard", D(2024, 7, 14), false, true, "Fête nationale"},
    {"InactiveDatedDossierRowCancelsTheRepeatedStandard", D(2025, 7, 14), false, false, "Pont"},
    {"DatedPersonalRowBeatsTheRepeatedOneInItsYear", D(2025, 5, 8), false, true, "Victoire 1945"},
    {"RepeatedPersonalRowInAnotherYear", D(2026, 5, 8), false, false, "Armistice non chômé"},
    {"StandardMovableFeastSupplied", D(2025, 6, 9), false, true, "Lundi de Pentecôte"},
    {"NoHolidayLeavesTheLabel", D(2025, 3, 3), false, false, "inchangé"},
    {"GoodFridayInAlsaceMoselleDespiteTheDossier", D(2025, 4, 18), true, true, "Vendredi Saint"},
    {"GoodFridayElsewhereFollowsTheDossier", D(2025, 4, 18), false, false, "Travaillé"},
    {"BoxingDayInAlsaceMoselleDespiteTheDossier", D(2025, 12, 26), true, true, "Lendemain de Noël"},
    {"BoxingDayElsewhereFollowsTheDossier", D(2025, 12, 26), false, false, "Travaillé aussi"},
    {"AlsaceMoselleOtherDaysFollowTheLists", D(2024, 7, 14), true, true, "Fête nationale"},
};
INSTANTIATE_TEST_SUITE_P(Cas, GestJourFerieEstFerie, ::testing::ValuesIn(KCasEstFerie), kwetest::NomDuCas());

// Follows one personal holiday through a refused change, an accepted one that makes it repeated,
// and the addition of a second date, checking the stored rows against what the manager shows.
TEST(GestJourFerie, ValidatingAnExistingDateAsksAndNoChangesNothing)
{
    TBancJoursFeries banc({}, {JourFerie(2025, 9, 1, QStringLiteral("Rentrée"))}, {});
    TGestJourFerie g(2025);
    // Without a view there is no level to write to, so the call raises.
    EXPECT_THROW(g.ValiderJour(D(2025, 9, 1), QStringLiteral("X"), false, true), EGestJourFerie);
    g.SetVue(vjfPerso);
    {
        // The block limits the life of the responder, so that its answer no longer applies when
        // the next one, with another answer, is created.
        kwetest::RepondeurBoites non(QStringLiteral("&Non"));
        EXPECT_FALSE(g.ValiderJour(D(2025, 9, 1), QStringLiteral("Rentrée des classes"), true, false));
        EXPECT_EQ(non.Messages, QStringList{QStringLiteral("Vous êtes sur le point de mettre à jour \"Rentrée des classes\" en date du "
                                                           "01/09/2025\r\nConfirmez-vous l'opération ?")});
    }
    // After No, neither the stored row nor the manager's current row may have taken the new label.
    EXPECT_EQ(banc.Lignes(banc.Commun.get()), QStringList{QStringLiteral("2025|9|1|Rentrée|1")});
    EXPECT_EQ(g.Libelle(), QStringLiteral("Rentrée"));
    EXPECT_FALSE(g.Repete());

    QStringList valides;
    // Set after the refused attempt, so the list starts with the confirmed change. Each entry
    // reads date, label, active, repeated, source.
    g.ApresValidation = [&valides](const TInfosJourFerie& j) {
        valides << QStringLiteral("%1|%2|%3|%4|%5").arg(DateToStr(j.DateJour), j.Libelle).arg(j.Actif).arg(j.Repete).arg(int(j.Source));
    };
    {
        kwetest::RepondeurBoites oui(QStringLiteral("&Oui"));
        // The flags ask for a repeated and inactive holiday. The key changes from 2025|9|1 to
        // 0|9|1, and the old row must go: one row is left, not two.
        EXPECT_TRUE(g.ValiderJour(D(2025, 9, 1), QStringLiteral("Rentrée des classes"), true, false));
        EXPECT_EQ(oui.Messages.size(), 1);
    }
    // Repeated: stored with year 0, shown in the current year.
    EXPECT_EQ(banc.Lignes(banc.Commun.get()), QStringList{QStringLiteral("0|9|1|Rentrée des classes|0")});
    EXPECT_EQ(g.Libelle(), QStringLiteral("Rentrée des classes"));
    EXPECT_TRUE(g.Repete());
    EXPECT_FALSE(g.Actif());
    EXPECT_EQ(g.DateJourTexte(), QStringLiteral("01/09/2025"));
    // A repeated holiday takes its year from the current year of the manager, so the same row now
    // reads 2027 while its stored year stays 0.
    g.SetAnneeEnCours(2027);
    EXPECT_EQ(g.DateJourTexte(), QStringLiteral("01/09/2027"));
    // Read field by field: inactive (0), repeated (1), source 1. The change was reported once.
    EXPECT_EQ(valides, QStringList{QStringLiteral("01/09/2025|Rentrée des classes|0|1|1")});

    // A new date needs no question and is added to the level viewed only.
    {
        kwetest::RepondeurBoites boites;
        // The current year is now 2027, but a dated holiday keeps the year it was given, 2025.
        EXPECT_TRUE(g.ValiderJour(D(2025, 10, 2), QStringLiteral("Fête locale"), false, true));
        EXPECT_TRUE(boites.Messages.isEmpty());
    }
    EXPECT_EQ(banc.Lignes(banc.Commun.get()), (QStringList{QStringLiteral("0|9|1|Rentrée des classes|0"), QStringLiteral("2025|10|2|Fête locale|1")}));
    // Two rows in the personal view, although the merged list also holds the movable feasts of the
    // standard level.
    EXPECT_EQ(g.Table()->RecordCount(), 2);
}

// Deletion acts on the row the view is on and needs a view. Its result tells whether there was a
// row to act on, not whether the row was deleted.
TEST(GestJourFerie, DeletingAsksAndNoKeepsTheHoliday)
{
    TBancJoursFeries banc({}, {}, {JourFerie(0, 8, 16, QStringLiteral("Saint-Roch"))});
    TGestJourFerie g(2025);
    g.ChargerListeDossier();
    EXPECT_THROW(g.SupprimerJour(), EGestJourFerie);
    g.SetVue(vjfDossier);
    QStringList supprimes;
    // Receives the stored key, so a repeated holiday arrives with year 0, whereas the question
    // shown to the user carries the current year.
    g.ApresSuppression = [&supprimes](int A, int M, int J) { supprimes << QStringLiteral("%1/%2/%3").arg(J).arg(M).arg(A); };
    {
        kwetest::RepondeurBoites non(QStringLiteral("&Non"));
        // True even though the user answered No. The stored row and the silent callback below are
        // what show that nothing was deleted.
        EXPECT_TRUE(g.SupprimerJour());
        EXPECT_EQ(non.Messages, QStringList{QStringLiteral("Vous êtes sur le point de supprimer le jour férié \"Saint-Roch\" en date du "
                                                           "16/08/2025\r\nConfirmez-vous l'opération ?")});
    }
    EXPECT_EQ(banc.Lignes(banc.Dossier.get()), QStringList{QStringLiteral("0|8|16|Saint-Roch|1")});
    EXPECT_TRUE(supprimes.isEmpty());
    {
        kwetest::RepondeurBoites oui(QStringLiteral("&Oui"));
        EXPECT_TRUE(g.SupprimerJour());
    }
    EXPECT_TRUE(banc.Lignes(banc.Dossier.get()).isEmpty());
    EXPECT_FALSE(g.PossedeDesEnregs());
    EXPECT_EQ(supprimes, QStringList{QStringLiteral("16/8/0")});
    {
        kwetest::RepondeurBoites boites;
        // With no row left the call returns false after a plain message, and raises nothing.
        EXPECT_FALSE(g.SupprimerJour());
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Aucun jour férié de sélectionné pour suppression")});
    }
}

TEST(GestJourFerie, CreatedIn2025TheStandardListGainsTheMissingMovableFeastsAndLosesItsOldDatedRows)
{
    // Easter Monday 2024 is already the firm's: not supplied. 2020 and before are purged, 2021 kept.
    TBancJoursFeries banc({JourFerieStandard(0, 1, 1, QStringLiteral("Jour de l'an")), JourFerieStandard(2019, 4, 22, QStringLiteral("Lundi de Pâques")),
                           JourFerieStandard(2020, 4, 13, QStringLiteral("Lundi de Pâques")),
                           JourFerieStandard(2021, 4, 5, QStringLiteral("Lundi de Pâques"))},
                          {JourFerie(2024, 4, 1, QStringLiteral("Pâques du cabinet"))}, {});
    // Creating the manager is what changes the reference base here. For 2025 it supplies the
    // feasts of 2023 to 2026 and removes rows dated 2020 or earlier; the row with year 0 is not
    // old and stays.
    TGestJourFerie g(2025);
    EXPECT_EQ(g.AnneeEnCours(), 2025);
    EXPECT_EQ(g.Vue(), vjfAucune);
    QStringList attendu{QStringLiteral("0|1|1|Jour de l'an"), QStringLiteral("2021|4|5|Lundi de Pâques")};
    // The personal row for 1 April 2024 has another label, so it is the date that keeps the
    // standard feast from being supplied. Twelve feasts less this one, plus the two rows kept,
    // make thirteen.
    for (const QString& l : FetesMobiles(2023, 2026))
        if (l != QStringLiteral("2024|4|1|Lundi de Pâques"))
            attendu << l;
    QStringList lignes = banc.Lignes(banc.Reference.get(), false);
    // Both lists are sorted as text, because the feasts are built in another order than the query
    // returns.
    lignes.sort();
    attendu.sort();
    EXPECT_EQ(lignes, attendu);
    // With no view chosen the table shows the levels together: the thirteen standard rows and the
    // one personal row.
    EXPECT_EQ(g.Table()->RecordCount(), attendu.size() + 1);

    // A second creation finds everything in place.
    TGestJourFerie autre(2025);
    QStringList encore = banc.Lignes(banc.Reference.get(), false);
    encore.sort();
    EXPECT_EQ(encore, attendu);
}

// The second program: a manager created on the reference and personal bases given; with
// KWE_JF_ACTION it then changes the personal list as a user answering Yes would: "supprimer" (the
// view's first row) or "valider|year|label|repeated" (a holiday of 1 November).
KWE_PROCESSUS_ENFANT(GestJourFerieCreation)
{
    // Runs in its own process, so it needs its own data layer and engine registration; nothing
    // open in the parent is shared except the files.
    TKWEEtatDAL::Instance().Demarrer();
    EnregistrerMoteurJet();
    // Exit codes: 0 when the work is done, 1 for an exception, 2 when the change returned false.
    int code = 0;
    {
        // Opens a base file that already exists. The name, the folder and the structure file are
        // set before the engine is created and the base opened. The enclosing block closes the
        // bases before the data layer stops.
        auto ouvrir = [](const QString& Nom, const QString& Fichier, const QString& Struct) {
            auto b = std::make_unique<TKWEDataBase>();
            b->SetDatabaseName(Nom);
            b->SetRepertoireStructure(QFileInfo(Fichier).path());
            b->SetNomFichierStruct(Struct);
            b->CreerMoteur(tmkJet, Fichier);
            b->Open();
            return b;
        };
        try {
            auto reference = ouvrir(QStringLiteral("DB_C_PAIEZX"), qEnvironmentVariable("KWE_JF_REFERENCE"), qEnvironmentVariable("KWE_JF_STRUCT_REFERENCE"));
            auto commun = ouvrir(QStringLiteral("DB_C_PAIE"), qEnvironmentVariable("KWE_JF_COMMUN"), qEnvironmentVariable("KWE_JF_STRUCT_COMMUN"));
            // Declared after the two connections, so it is destroyed before them. This creation
            // alone is the whole work when no action is given.
            TGestJourFerie g(2025);
            // For "valider|2040|Travaillée|0" the parts are the action, the year 2040, the label
            // and not repeated. An empty variable gives a single empty part, and the change is
            // skipped.
            const QStringList action = qEnvironmentVariable("KWE_JF_ACTION").split(QLatin1Char('|'));
            if (!action.value(0).isEmpty()) {
                g.SetVue(vjfPerso);
                // Accepts the question that a deletion, or a change of an existing date, would
                // put; there is no user to answer it in this process.
                kwetest::RepondeurBoites oui(QStringLiteral("&Oui"));
                const bool fait = action.value(0) == QLatin1String("supprimer")
                                      ? g.SupprimerJour()
                                      : g.ValiderJour(D(action.value(1).toInt(), 11, 1), action.value(2), action.value(3) == QLatin1String("1"), true);
                code = fait ? 0 : 2;
            }
        } catch (const Exception& e) {
            fprintf(stderr, "%s\n", qPrintable(e.Message()));
            code = 1;
        }
    }
    TKWEEtatDAL::Instance().Arreter();
    return code;
}

// Starts the second program on the bench's bases.
std::unique_ptr<QProcess> LancerAutreProgramme(const TBancJoursFeries& Banc, const QString& Action = QString())
{
    // Returns as soon as the process is started, so that a caller can have two running at once.
    // The caller owns the process and must wait for it before reading its exit code.
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("GestJourFerieCreation"));
    env.insert(QStringLiteral("KWE_JF_REFERENCE"), Banc.FichierReference());
    env.insert(QStringLiteral("KWE_JF_COMMUN"), Banc.FichierCommun());
    // The structure files are taken from the bench's open connections, as the child has only file
    // paths to start from.
    env.insert(QStringLiteral("KWE_JF_STRUCT_REFERENCE"), Banc.Reference->NomFichierStruct());
    env.insert(QStringLiteral("KWE_JF_STRUCT_COMMUN"), Banc.Commun->NomFichierStruct());
    // Set even when empty, so that a value inherited from the parent's environment cannot trigger
    // a change.
    env.insert(QStringLiteral("KWE_JF_ACTION"), Action);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

TEST(GestJourFerie, TwoProgramsSupplyingAndPurgingOneReferenceAtOnceBothOpen)
{
    QStringList anciens;
    std::vector<TLigneBase> standard;
    // Eighty rows, five days in March for each year from 2005 to 2020, all old enough for a
    // manager created in 2025 to purge. They give both programs a real amount to delete.
    for (int a = 2005; a <= 2020; ++a)
        for (int j = 1; j <= 5; ++j)
            standard.push_back(JourFerieStandard(a, 3, j, QStringLiteral("Ancien")));
    TBancJoursFeries banc(standard, {}, {});
    // Three rounds, because how far the two programs overlap can differ from one run to the next.
    for (int essai = 0; essai < 3; ++essai) {
        // The bench already holds the old rows for the first round; later rounds put them back,
        // since the round before purged them.
        if (essai > 0)
            for (const TLigneBase& l : standard)
                KWEBdd::CreerRequete(banc.Reference.get(), kwebases::InsertionJet(l), false)->ExecSQL();
        // None of the feasts of 2023 to 2026 falls in March (the earliest is 1 April 2024), so
        // this removes the supplied feasts and keeps the old rows. Both programs then have feasts
        // to supply and rows to purge.
        KWEBdd::CreerRequete(banc.Reference.get(), QStringLiteral("DELETE FROM JOUR_FERIE WHERE JF_MOIS <> 3"), false)->ExecSQL();
        auto a = LancerAutreProgramme(banc);
        // Started before the first is waited for; otherwise the two would run one after the other
        // and not compete.
        auto b = LancerAutreProgramme(banc);
        ASSERT_TRUE(a->waitForFinished(120000));
        ASSERT_TRUE(b->waitForFinished(120000));
        EXPECT_EQ(a->exitCode(), 0) << a->readAll().toStdString();
        EXPECT_EQ(b->exitCode(), 0) << b->readAll().toStdString();
        QStringList lignes = banc.Lignes(banc.Reference.get(), false);
        QStringList attendu = FetesMobiles(2023, 2026);
        lignes.sort();
        attendu.sort();
        // Exactly twelve rows must remain: a feast supplied by both programs would show as an
        // extra line, and an incomplete purge as an old one.
        EXPECT_EQ(lignes, attendu) << "essai " << essai;
    }
}


// The rows of a level in the merged list, as Lignes gives the stored ones.
QStringList LignesFusionnees(TGestJourFerie& G, TVueJF Vue)
{
    // Switches the view to read one level and puts the previous one back, but the table's current
    // row is moved by the reading. Call it after the change under test, not before a deletion.
    const TVueJF avant = G.Vue();
    G.SetVue(Vue);
    QStringList l;
    TDataSet& t = *G.Table();
    for (t.First(); !t.Eof(); t.Next())
        l << QStringLiteral("%1|%2|%3|%4|%5").arg(t.FieldByName(QStringLiteral("JF_ANNEE"))->AsInteger())
                 .arg(t.FieldByName(QStringLiteral("JF_MOIS"))->AsInteger()).arg(t.FieldByName(QStringLiteral("JF_JOUR"))->AsInteger())
                 .arg(t.FieldByName(QStringLiteral("JF_LIBELLE"))->AsString()).arg(t.FieldByName(QStringLiteral("JF_ACTIF"))->AsBoolean() ? 1 : 0);
    G.SetVue(avant);
    // Text order equals the numeric order of Lignes for the rows compared here: they share one
    // day, and their years are 0 or have four digits.
    l.sort();
    return l;
}

// A change of the personal list that may collide: with the rows the level starts with and what
// another workstation does once the list is loaded, the change (a validation of 1 November, or
// the deletion of the row the view is on) ends as expected, and the stored rows and the merged
// list are equal afterwards.
struct CasCollision {
    // Attendu serves for both the stored rows and the merged list, so a case cannot pass with the
    // two differing. In Erreur, "base" stands for an error raised by the database itself, whose
    // text is not compared.
    const char* Nom;
    std::vector<std::tuple<int, const char*, bool>> Lignes;   // year (0: repeated), label, active; all on 1 November
    const char* AutrePoste;   // after the loading, another workstation's SQL, or "programme:" and the action of another program
    const char* Declencheur;                                    // a trigger put on the file before the change
    int AnneeValidee;                                           // 0: the change is a deletion
    bool Repete;
    const char* Erreur;                                         // the refusal ("": none)
    QStringList Attendu;                                        // the level's rows afterwards
};
KWE_CAS_NOMME(CasCollision, Nom)

class GestJourFerieCollision : public ::testing::TestWithParam<CasCollision> {};

// The manager loads its lists first and the base is changed behind it afterwards, so its merged
// list is out of date when the change is tried. That order is what makes the collisions.
TEST_P(GestJourFerieCollision, TheStoredRowsAndTheMergedListStayEqual)
{
    const CasCollision& cas = GetParam();
    std::vector<TLigneBase> perso;
    for (const auto& [annee, libelle, actif] : cas.Lignes)
        perso.push_back(JourFerie(annee, 11, 1, QString::fromUtf8(libelle), actif));
    TBancJoursFeries banc({}, perso, {});
    TGestJourFerie g(2025);
    g.ChargerListeDossier();
    // Puts the view on the level's row, which is the one a deletion acts on.
    g.SetVue(vjfPerso);
    const QString autre = QString::fromUtf8(cas.AutrePoste);
    // The prefix "programme:" has ten characters, so mid(10) leaves the action itself. Other texts
    // are run as SQL on a separate connection that is closed at the end of the statement.
    if (autre.startsWith(QLatin1String("programme:"))) {
        auto p = LancerAutreProgramme(banc, autre.mid(10));
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    } else if (!autre.isEmpty())
        KWEBdd::CreerRequete(banc.AutrePoste().get(), autre, false)->ExecSQL();
    // Added after the other workstation's change, so that it affects the manager's own change
    // alone. It is written through SQLite directly, on the file the bench uses.
    if (*cas.Declencheur) {
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(banc.FichierCommun()).constData(), &b), SQLITE_OK);
        // The result is kept and tested after the close, because a failing ASSERT leaves the
        // function and would leave the connection open.
        const int rc = sqlite3_exec(b, cas.Declencheur, nullptr, nullptr, nullptr);
        sqlite3_close(b);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    QString erreur;
    {
        kwetest::RepondeurBoites oui(QStringLiteral("&Oui"));
        try {
            // A year of 0 selects the deletion. Otherwise 1 November of the given year is
            // validated, active, with a label that no starting row has, so a change that went
            // through can be recognised.
            if (cas.AnneeValidee == 0)
                g.SupprimerJour();
            else
                g.ValiderJour(D(cas.AnneeValidee, 11, 1), QStringLiteral("Toussaint modifiée"), cas.Repete, true);
        } catch (const EGestJourFerie& e) {
            erreur = e.Message();
        } catch (const Exception& e) {
            // The prefix separates an error of the database from a refusal by the manager, which
            // is caught first and keeps its own text.
            erreur = QStringLiteral("base: ") + e.Message();
        }
    }
    if (QByteArray(cas.Erreur) == "base")
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("base: "))) << erreur.toStdString();
    else
        EXPECT_EQ(erreur, QString::fromUtf8(cas.Erreur));
    EXPECT_EQ(banc.Lignes(banc.Commun.get()), cas.Attendu);
    // After a refusal the merged list must also show what the other workstation stored. In the
    // case where it added 2040 "Travaillée", that row has to appear here although this manager did
    // not write it.
    EXPECT_EQ(LignesFusionnees(g, vjfPerso), cas.Attendu);
    EXPECT_EQ(g.Vue(), vjfPerso);
    // The manager still answers: the personal row of 1 November 2040 decides, as the base holds it.
    QString libelle;
    // Besides the answer itself, this checks that the manager is still usable after an error. The
    // other levels have no row for 1 November, so the personal one decides.
    const bool ferie = g.EstFerie(D(2040, 11, 1), libelle, false);
    bool attenduFerie = false;
    QString attenduLibelle;
    for (const QString& l : cas.Attendu) {
        const QStringList v = l.split(QLatin1Char('|'));
        // A row dated 2040 replaces whatever was found; a repeated row counts while nothing has
        // been found. For "0|11|1|Toussaint|1" then "2040|11|1|Travaillée|0" the result goes from
        // a holiday to not a holiday, "Travaillée". With no rows it stays false with an empty
        // label.
        if (v[0] == QLatin1String("2040") || (v[0] == QLatin1String("0") && attenduLibelle.isEmpty())) {
            attenduFerie = v[4] == QLatin1String("1");
            attenduLibelle = v[3];
        }
    }
    EXPECT_EQ(ferie, attenduFerie);
    EXPECT_EQ(libelle, attenduLibelle);
}

// Makes every insertion into the table fail while deletions and updates still work. A change of
// key that removed the old row and then failed to add the new one would lose the holiday.
const char* const KRefusInsertion =
    "CREATE TRIGGER refus BEFORE INSERT ON JOUR_FERIE BEGIN SELECT RAISE(ABORT, 'ajout refusé'); END";

// The date given finds the row to change, the dated one before the repeated one: 2040 changes a
// 2040 row in place if there is one, and otherwise turns the repeated row into a dated one. A
// change is refused if its new key is already taken, or if the row it starts from is no longer
// stored. When another program has made the repeated row dated 2040, validating 2041 still starts
// from year 0 in the stale list, and the base no longer has it.
const CasCollision KCasCollision[] = {
    {"RepeatedOverDatedIsRefused",
     {{0, "Toussaint", true}, {2040, "Toussaint 2040 travaillée", false}}, "", "", 2040, true,
     "Le jour férié \"Toussaint\" est déjà répété tous les ans au 01/11 : mise à jour impossible !",
     {"0|11|1|Toussaint|1", "2040|11|1|Toussaint 2040 travaillée|0"}},
    {"DatedOverRepeatedAnotherWorkstationAddedIsRefused",
     {{0, "Toussaint", true}}, "INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE, JF_ACTIF) VALUES (2040, 11, 1, \"Travaillée\", FALSE)",
     "", 2040, false, "Le jour férié \"Travaillée\" existe déjà en date du 01/11/2040 : mise à jour impossible !",
     {"0|11|1|Toussaint|1", "2040|11|1|Travaillée|0"}},
    {"NewDateAnotherWorkstationAddedIsRefused",
     {}, "INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE, JF_ACTIF) VALUES (2040, 11, 1, \"Autre poste\", TRUE)",
     "", 2040, false, "Le jour férié \"Autre poste\" existe déjà en date du 01/11/2040 : mise à jour impossible !",
     {"2040|11|1|Autre poste|1"}},
    {"ChangeOfARowAnotherWorkstationDeletedIsRefused",
     {{2040, "Pont", false}}, "DELETE * FROM JOUR_FERIE WHERE JF_ANNEE = 2040", "", 2040, false,
     "Jour férié à mettre à jour introuvable en base !", {}},
    {"DeletionOfARowAnotherWorkstationDeletedIsRefused",
     {{2040, "Pont", false}}, "DELETE * FROM JOUR_FERIE WHERE JF_ANNEE = 2040", "", 0, false,
     "Jour férié à supprimer introuvable en base !", {}},
    {"DatedBecomesRepeatedWhenTheDayIsFree",
     {{2040, "Pont", false}}, "", "", 2040, true, "", {"0|11|1|Toussaint modifiée|1"}},
    {"RepeatedBecomesDated",
     {{0, "Toussaint", true}}, "", "", 2040, false, "", {"2040|11|1|Toussaint modifiée|1"}},
    {"DatedChangedInPlace",
     {{0, "Toussaint", true}, {2040, "Pont", false}}, "", "", 2040, false, "",
     {"0|11|1|Toussaint|1", "2040|11|1|Toussaint modifiée|1"}},
    {"DeletedByAnotherProgramThenChangedIsRefused",
     {{2040, "Pont", false}}, "programme:supprimer", "", 2040, false, "Jour férié à mettre à jour introuvable en base !", {}},
    {"MadeDatedByAnotherProgramThenChangedIsRefused",
     {{0, "Toussaint", true}}, "programme:valider|2040|Travaillée|0", "", 2041, true,
     "Jour férié à mettre à jour introuvable en base !", {"2040|11|1|Travaillée|1"}},
    {"MadeRepeatedByAnotherProgramThenDeletedIsRefused",
     {{2040, "Pont", false}}, "programme:valider|2040|Toussaint|1", "", 0, false,
     "Jour férié à supprimer introuvable en base !", {"0|11|1|Toussaint|1"}},
    {"NewKeyTheBaseRefusesKeepsTheOldRow",
     {{2040, "Pont", false}}, "", KRefusInsertion, 2040, true, "base", {"2040|11|1|Pont|0"}},
};
INSTANTIATE_TEST_SUITE_P(Cas, GestJourFerieCollision, ::testing::ValuesIn(KCasCollision), kwetest::NomDuCas());

// The standard table stores no active flag, so the manager has to treat its rows as active when
// reading and leave the column out when writing.
TEST(GestJourFerie, TheStandardTableHasNoActiveColumnAndItsRowsAreActive)
{
    TBancJoursFeries banc({JourFerieStandard(0, 12, 25, QStringLiteral("Noël"))}, {}, {});
    auto q = KWEBdd::CreerRequete(banc.Reference.get(), QStringLiteral("SELECT * FROM JOUR_FERIE"));
    EXPECT_EQ(q->FindField(QStringLiteral("JF_ACTIF")), nullptr);
    // Releases the query on the table before the manager is created, since that creation writes to
    // the same table.
    q.reset();
    TGestJourFerie g(2025);
    g.ChargerListeDossier();
    QString libelle;
    // The row has year 0, so it answers for 2030 as for any other year.
    EXPECT_TRUE(g.EstFerie(D(2030, 12, 25), libelle, false));
    EXPECT_EQ(libelle, QStringLiteral("Noël"));
    // A standard holiday written by the manager is stored without the column.
    g.SetVue(vjfStandard);
    {
        kwetest::RepondeurBoites oui(QStringLiteral("&Oui"));
        // 25 December 2025 is covered by the repeated row, so this changes an existing holiday,
        // hence the Yes. It stays repeated, and year 0 is kept in the base.
        EXPECT_TRUE(g.ValiderJour(D(2025, 12, 25), QStringLiteral("Nativité"), true, true));
    }
    // The filter leaves out the movable feasts that the manager supplied to the same table.
    EXPECT_EQ(banc.Lignes(banc.Reference.get(), false).filter(QStringLiteral("|12|25|")), QStringList{QStringLiteral("0|12|25|Nativité")});
    g.SetVue(vjfAucune);
    g.DechargerListeDossier();
    g.ChargerListeDossier();
    // Asked for another year and after the dossier list was unloaded and loaded again, the
    // standard holiday must still carry its new label.
    EXPECT_TRUE(g.EstFerie(D(2031, 12, 25), libelle, false));
    EXPECT_EQ(libelle, QStringLiteral("Nativité"));
}

}   // namespace
