// The web entries copied into the dossier: the dossier and its online copy (private MariaDB).
// The online copy holds the purchase journal HA (type "P", nature 1, node 7) that the dossier
// lacks, the miscellaneous journal OD (type "A"), the accounts FDUPONT, 60100000 (no label) and
// 60600000, and the waiting entries:
//   1 HA 03/2023 basket 5: FDUPONT 120 credit (due date 30/04, no unit), 60100000 100 (analytic
//     section ATL), 60600000 20;
//   2 HA 03/2023 basket 6: FDUPONT 50 credit, 60100000 50;
//   3 OD 03/2023 no link: FDUPONT 30 credit, 60100000 30;
//   4 HA 04/2023 basket 9, refused by the GED; 5 HA 04/2023;
//   6 HA 04/2023 basket number beyond the integer range;
//   7 already taken (ECR_CODE_MDB 70).
// The dossier has analytic sections, due dates, the net-account table, and 60100000 reviewed and
// supervised. Basket documents go through the portal stand-in in client web-access mode.
#pragma once
#include "clientservice/ged/F_IntErreurs.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/accounting/BancAnalytique.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/BouchonPortail.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

namespace kweintegration {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// Both sides build their ECRITURE table from this one list, so a column added here reaches the
// dossier and the copy together. The key ECR_CODE is left out because each side puts it in front;
// the copy also appends its own ECR_CODE_MDB.
const char* const KColonnesEcriture =
    "ECR_ANNEE:L ECR_MOIS:L ECR_MON:T1 JNL_CODE:T4 ECR_REF:T20 ECR_GED:T50 ECR_STATUT:L ECR_COL_SAI:T10 ECR_DATE_SAI:D ECR_BRIVOLA:D";
// Shared in the same way by both LIGNE_ECRITURE tables: the key LE_CODE goes in front, and only
// the copy adds LE_CODE_MDB behind.
const char* const KColonnesLigne = "ECR_CODE:L LE_ORDRE:L LE_JOUR:L LE_PIECE:T16 CPT_CODE:T13 LE_LIB:T50 LE_DEB_ORG:C LE_CRE_ORG:C LE_UNITE:T10";
// Holds its two key columns as well, so both sides use it as it stands, with nothing put in front
// or behind.
const char* const KColonnesAutreCompteHT = "CPT_CODE:T13 ACH_CPT_CODE:T13 ACH_FREQUENCE:L ACH_ORDRE:L";

// Starts from the analytic dossier, swaps its entry tables for ones matching the online copy, then
// adds the tables and columns the copied entries need. The loop over PARAMETRE only overwrites a
// PAR_ECH value that a line already carries; a line without that column stays unchanged.
inline TDescriptionBase DossierIntegration()
{
    TDescriptionBase d = kwecompta::DescriptionDossierAnalytique();
    // The key text ends with a blank, which separates it from the shared list: "ECR_CODE:A "
    // followed by "ECR_ANNEE:L ..." gives two distinct columns. Without the blank they would run
    // together.
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:A ") + QLatin1String(KColonnesEcriture)});
    // The dossier's lines have no LE_CODE_MDB: the link columns ending in _MDB exist only on the
    // copy's side.
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:A ") + QLatin1String(KColonnesLigne)});
    // Same columns as the copy's ECHEANCE except ECH_CODE_MDB; the two lists are written out
    // separately, so a change to one must be made in the other.
    d.Tables.push_back({QStringLiteral("ECHEANCE"), QStringLiteral("the due dates"), QStringLiteral("ECH_CODE"),
                        QStringLiteral("ECH_CODE:A LE_CODE:L ECH_DATE:D ECH_MONTANT:C")});
    // Column for column the same as the copy's ANALYTIQUE, again written out on both sides, so the
    // two must be kept in step.
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the analytic lines"), QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:C ANA_CRE_ORG:C ANA_DEB_PIV:C "
                                       "ANA_CRE_PIV:C")});
    // The key is made of two columns separated by a semicolon, so one account may have several net
    // accounts, but each pair only once.
    d.Tables.push_back({QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the net accounts"), QStringLiteral("CPT_CODE;ACH_CPT_CODE"),
                        QString::fromLatin1(KColonnesAutreCompteHT)});
    // Needs the COMPTE table to be in the description already, which the analytic dossier
    // provides; no account line is given a value for it here.
    kwecompta::AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_HT_AUTO:B"));
    // Due dates managed by the dossier itself.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (auto& [nom, valeur] : l.Valeurs)
                if (nom == QStringLiteral("PAR_ECH"))
                    valeur = QStringLiteral("O");
    // 60100000 reviewed and supervised: its marks are reset by its first copied line.
    d.Lignes.push_back(Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("60100000")},
                                                         {QStringLiteral("BAL_DEB_N"), 0.0}, {QStringLiteral("BAL_CRE_N"), 0.0},
                                                         {QStringLiteral("BAL_REV"), QStringLiteral("O")},
                                                         {QStringLiteral("COL_CODE_REV"), QStringLiteral("JM")},
                                                         {QStringLiteral("COL_CODE_SUP"), QStringLiteral("SUP1")},
                                                         {QStringLiteral("BAL_REV_NP1"), QStringLiteral("N")}}));
    return d;
}

// The firm's document-name masks, empty: the journals' own apply.
inline TDescriptionBase CabinetIntegration()
{
    TDescriptionBase d = kwecompta::DescriptionComptaCabinetCycles();
    // Only the two columns are added; no line of CABINET_PARAMETRE receives a value here, which is
    // what leaves the masks empty.
    kwecompta::AjouterColonnes(d, QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CAB_MASQ_PIECE:T128 CAB_MASQ_DATE:T20"));
    return d;
}

// Unlike the dossier, the copy starts from an empty description, so what is listed here is all it
// holds before a wider bench adds to it. The lines refer to one another by fixed codes: lines to
// entries by ECR_CODE, due dates and analytic lines to entry lines by LE_CODE. Renumbering one set
// means following it through the others.
inline TDescriptionBase CopieIntegration()
{
    TDescriptionBase d;
    // The whole list is assigned at once, so a table added to d before this statement would be
    // lost. Only ECRITURE, LIGNE_ECRITURE and ECHEANCE have a column ending in _MDB; the analytic
    // lines, sections and accounts have none.
    d.Tables = {
        {QStringLiteral("JOURNAL"), QStringLiteral("the web journals"), QStringLiteral("JNL_CODE"),
         QStringLiteral("JNL_CODE:T4 JNL_LIB:T30 JNL_NATURE:L JNL_TYPE:T1 ARBOGED_ID:L")},
        {QStringLiteral("COMPTE"), QStringLiteral("the web accounts"), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_COL:B")},
        {QStringLiteral("ECRITURE"), QStringLiteral("the web entries"), QStringLiteral("ECR_CODE"),
         QStringLiteral("ECR_CODE:A ") + QLatin1String(KColonnesEcriture) + QStringLiteral(" ECR_CODE_MDB:L")},
        {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the web lines"), QStringLiteral("LE_CODE"),
         QStringLiteral("LE_CODE:A ") + QLatin1String(KColonnesLigne) + QStringLiteral(" LE_CODE_MDB:L")},
        {QStringLiteral("ECHEANCE"), QStringLiteral("the web due dates"), QStringLiteral("ECH_CODE"),
         QStringLiteral("ECH_CODE:A LE_CODE:L ECH_DATE:D ECH_MONTANT:C ECH_CODE_MDB:L")},
        {QStringLiteral("ANALYTIQUE"), QStringLiteral("the web analytic lines"), QStringLiteral("ANA_CODE"),
         QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:C ANA_CRE_ORG:C ANA_DEB_PIV:C ANA_CRE_PIV:C")},
        {QStringLiteral("SECTION_ANA"), QStringLiteral("the web sections"), QStringLiteral("SEC_CODE"),
         QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255")},
        {QStringLiteral("AUTRE_COMPTE_HT"), QStringLiteral("the web net accounts"), QStringLiteral("CPT_CODE;ACH_CPT_CODE"),
         QString::fromLatin1(KColonnesAutreCompteHT)}};
    // The code serves as the label too, and both journals get the same ARBOGED_ID, 7; nature and
    // type are what the caller chooses.
    auto journal = [](const char* Code, int Nature, const char* Type) {
        return Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QString::fromLatin1(Code)}, {QStringLiteral("JNL_LIB"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("JNL_NATURE"), Nature}, {QStringLiteral("JNL_TYPE"), QString::fromLatin1(Type)},
                                                 {QStringLiteral("ARBOGED_ID"), 7}});
    };
    d.Lignes.push_back(journal("HA", 1, "P"));
    d.Lignes.push_back(journal("OD", 1, "A"));
    // An empty text in the second place stores an empty CPT_LIB, as for 60100000; the line itself
    // still exists. All three accounts are created with CPT_COL false.
    for (const auto& [code, lib] : std::vector<std::pair<const char*, const char*>>{{"FDUPONT", "Dupont"}, {"60100000", ""}, {"60600000", "Fournitures"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(lib)}, {QStringLiteral("CPT_COL"), false}}));
    // The order in each tuple is entry code, journal, month, ECR_GED and ECR_CODE_MDB; the year is
    // 2023 throughout. A basket link is written "PANIERE;" and a number, and an empty text means
    // no link. 99999999999 is above 2147483647, so it does not fit a 32-bit integer. A zero in
    // last place marks an entry not yet taken; only entry 7 has another value.
    for (const auto& [code, jnl, mois, ged, mdb] : std::vector<std::tuple<int, const char*, int, const char*, int>>{
             {1, "HA", 3, "PANIERE;5", 0}, {2, "HA", 3, "PANIERE;6", 0}, {3, "OD", 3, "", 0}, {4, "HA", 4, "PANIERE;9", 0},
             {5, "HA", 4, "", 0}, {6, "HA", 4, "PANIERE;99999999999", 0}, {7, "HA", 4, "", 70}})
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_ANNEE"), 2023},
                                                              {QStringLiteral("ECR_MOIS"), mois}, {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                              {QStringLiteral("JNL_CODE"), QString::fromLatin1(jnl)},
                                                              {QStringLiteral("ECR_REF"), QStringLiteral("REF%1").arg(code)},
                                                              {QStringLiteral("ECR_GED"), QString::fromLatin1(ged)}, {QStringLiteral("ECR_STATUT"), 0},
                                                              {QStringLiteral("ECR_CODE_MDB"), mdb}}));
    int le = 0;
    // The order is entry, account, debit, credit, unit, and the rows of one entry must balance:
    // entry 1 has 120 in credit against 100 + 20 in debit. Inserting a row before the first two
    // shifts the codes that the due date and the analytic line point to; add new rows at the end.
    for (const auto& [ecr, cpt, deb, cre, unite] : std::vector<std::tuple<int, const char*, double, double, const char*>>{
             {1, "FDUPONT", 0, 120, ""}, {1, "60100000", 100, 0, "KG"}, {1, "60600000", 20, 0, "KG"},
             {2, "FDUPONT", 0, 50, "KG"}, {2, "60100000", 50, 0, "KG"},
             {3, "FDUPONT", 0, 30, "KG"}, {3, "60100000", 30, 0, "KG"},
             {4, "FDUPONT", 0, 10, "KG"}, {4, "60100000", 10, 0, "KG"},
             {5, "FDUPONT", 0, 11, "KG"}, {5, "60100000", 11, 0, "KG"},
             {6, "FDUPONT", 0, 12, "KG"}, {6, "60100000", 12, 0, "KG"},
             {7, "FDUPONT", 0, 13, "KG"}, {7, "60100000", 13, 0, "KG"}}) {
        // Raised before use, so the first line gets code 1 and not 0.
        ++le;
        // LE_ORDRE takes the same running number as LE_CODE, so it rises within an entry but does
        // not restart at 1: entry 2 has orders 4 and 5. Piece and label come from the entry code,
        // such as "F2" and "Facture 2". LE_CODE_MDB is 0 even for the lines of entry 7: only the
        // entry itself is marked as taken.
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), le}, {QStringLiteral("ECR_CODE"), ecr}, {QStringLiteral("LE_ORDRE"), le},
                                  {QStringLiteral("LE_JOUR"), 10}, {QStringLiteral("LE_PIECE"), QStringLiteral("F%1").arg(ecr)},
                                  {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)}, {QStringLiteral("LE_LIB"), QStringLiteral("Facture %1").arg(ecr)},
                                  {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), cre},
                                  {QStringLiteral("LE_UNITE"), QString::fromLatin1(unite)}, {QStringLiteral("LE_CODE_MDB"), 0}}));
    }
    d.Lignes.push_back(Ligne(QStringLiteral("ECHEANCE"), {{QStringLiteral("ECH_CODE"), 1}, {QStringLiteral("LE_CODE"), 1},
                                                          {QStringLiteral("ECH_DATE"), J(30, 4, 2023)}, {QStringLiteral("ECH_MONTANT"), 120.0},
                                                          {QStringLiteral("ECH_CODE_MDB"), 0}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("ANA_CODE"), 1}, {QStringLiteral("LE_CODE"), 2},
                                                            {QStringLiteral("ANA_N1"), QStringLiteral("ATL")}, {QStringLiteral("ANA_N2"), QString()},
                                                            {QStringLiteral("ANA_N3"), QString()}, {QStringLiteral("ANA_DEB_ORG"), 100.5},
                                                            {QStringLiteral("ANA_CRE_ORG"), 0.0}, {QStringLiteral("ANA_DEB_PIV"), 100.5},
                                                            {QStringLiteral("ANA_CRE_PIV"), 0.0}}));
    // The levels here must match those of the analytic line above, since they are the only link
    // between the two tables: ATL, then two empty levels.
    d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA"), {{QStringLiteral("SEC_CODE"), 1}, {QStringLiteral("SEC_N1"), QStringLiteral("ATL")},
                                                             {QStringLiteral("SEC_N2"), QString()}, {QStringLiteral("SEC_N3"), QString()},
                                                             {QStringLiteral("SEC_LIB"), QStringLiteral("Atelier web")}}));
    // Links two accounts that appear in none of the copy's COMPTE lines above, so this row stands
    // apart from the accounts used by the entries.
    d.Lignes.push_back(Ligne(QStringLiteral("AUTRE_COMPTE_HT"), {{QStringLiteral("CPT_CODE"), QStringLiteral("FANCIEN")},
                                                                 {QStringLiteral("ACH_CPT_CODE"), QStringLiteral("60000000")},
                                                                 {QStringLiteral("ACH_FREQUENCE"), 4}, {QStringLiteral("ACH_ORDRE"), 1}}));
    return d;
}

// Client web-access mode on the portal stand-in, for the life of the object.
class TModePortail {
public:
    explicit TModePortail(kwetest::BouchonPortail& Portail)
        : FAncien(DataModuleBDDCommun()->ModeAccesClient())
    {
        // Replaced, not added: the first value of a switch is the one read, and an earlier test's
        // portal is gone.
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/URLNORVIK="), QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(Portail.Port()));
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/UUID="), QStringLiteral("uuid-integration"));
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/CNX="), QStringLiteral("cab"));
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    }
    // Puts back the remembered mode with an empty second argument, then removes the three switches
    // altogether; values they had before the constructor are not restored. Because this runs at
    // the end of the scope, a test that stops early still leaves the mode as it found it.
    ~TModePortail()
    {
        DataModuleBDDCommun()->DefinirModeAccesClient(FAncien, QString());
        for (const char* p : {"/URLNORVIK", "/UUID", "/CNX"})
            KWEParametre::Supprimer(QString::fromLatin1(p));
    }

private:
    // The access mode found on construction. Nested objects restore correctly, as each one
    // remembers the mode set before it.
    bool FAncien;
};

// Closes each error window of the integration by keyboard as it opens and notes its lines.
class TFermeurErreurs {
public:
    // A modal window blocks the test that opened it but runs its own event loop, in which this
    // timer keeps firing. That is how the windows get closed while the tested call is still
    // waiting, so the object must be created before that call.
    TFermeurErreurs()
    {
        FMinuterie.setInterval(20);
        // The lambda holds this, and the connection ends with its sender FMinuterie, a member, so
        // it cannot fire after the object is destroyed.
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            // The cast gives null both when no modal window is active and when the active one is
            // of another type; the tick then does nothing, and a foreign window is left for the
            // test to handle.
            auto* f = qobject_cast<TFormIntErreurs*>(QApplication::activeModalWidget());
            if (!f)
                return;
            // The texts are copied out first, as the list belongs to the window about to close.
            QStringList l;
            for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
                l << f->ListBoxErreurs()->item(i)->text();
            // Noted before the key is sent. A window without lines still adds an empty list, so it
            // counts in Fenetres while adding nothing to Lignes().
            Fenetres << l;
            QTest::keyClick(f, Qt::Key_Escape);
        });
        FMinuterie.start();
    }
    // One list per window noted, in the order they opened; tests read it directly to tell how the
    // lines were grouped.
    QList<QStringList> Fenetres;
    // Every line of every window, in order.
    QStringList Lignes() const
    {
        // Flattens the groups: windows holding {a, b} and {c} give a, b, c.
        QStringList l;
        for (const QStringList& f : Fenetres)
            l += f;
        return l;
    }

private:
    QTimer FMinuterie;
};

class TBancIntegration {
public:
    // The dossier on the file engine, or on the server beside its online copy.
    // What a wider bench adds to the three descriptions before the bases are built.
    struct TComplements {
        // Each function may be left empty, in which case Complete() returns the matching
        // description unchanged.
        std::function<void(TDescriptionBase&)> Cabinet, Dossier, Copie;
    };
    // The server is required even with the file engine, because the online copy lives on it in
    // both cases. The dossier's own bench receives it only when Moteur is MariaDB, and nothing
    // otherwise.
    explicit TBancIntegration(const kwetest::TServeurMariaDB& Serveur, kwebases::TMoteurBase Moteur = kwebases::TMoteurBase::Jet,
                              const TComplements& Complements = {})
        : FBanc(Complete(CabinetIntegration(), Complements.Cabinet), Complete(DossierIntegration(), Complements.Dossier), Moteur,
                Moteur == kwebases::TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(Serveur) : std::nullopt)
    {
        // The dossier is opened before the firm base is linked and the copy is built on the bench;
        // keep this order when adding steps.
        FBanc.OuvrirDossierCompta();
        FBanc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, Complete(CopieIntegration(), Complements.Copie));
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        // Only baskets 5 and 9 have a document. Basket 6, which entry 2 points to, is given none
        // here.
        FPortail.AjouterDocument({5, 1, QStringLiteral("F 5.pdf"), QString(), false, QByteArray("%PDF-1.4"), {}});
        FPortail.AjouterDocument({9, 1, QStringLiteral("F 9.pdf"), QString(), false, QByteArray("%PDF-1.4"), {}});
        // The planned answer has status 200 but body "0": the refusal for basket 9 is carried by
        // the body, so code that looks at the status alone would take it for a success.
        FPortail.Planifier({"documents/9/transferer", 200, "0", -1});
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    kwetest::BouchonPortail& Portail() { return FPortail; }
    // Changes the dossier, not the copy; statements for the online side go through Copie().
    void Local(const QString& Sql) { kwecompta::TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    // Reads through a free function that is not handed this bench, unlike Local(), which names the
    // base it writes to.
    QStringList Locales(const QString& Sql) { return kwecompta::LignesDossier(Sql); }
    kwecompta::TBancCompta& Banc() { return FBanc; }

private:
    // Works on its own copy of the description and returns it. It is static because the
    // constructor calls it in the initialiser list, before any member exists.
    static TDescriptionBase Complete(TDescriptionBase d, const std::function<void(TDescriptionBase&)>& Ajout)
    {
        if (Ajout)
            Ajout(d);
        return d;
    }

    // Declared first because FCopie is built on it: members are destroyed in reverse order, so the
    // copy goes before the bench it refers to.
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
    kwetest::BouchonPortail FPortail;
};

}   // namespace kweintegration
