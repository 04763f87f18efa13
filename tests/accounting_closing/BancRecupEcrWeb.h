// The review of web-entered data: the online copy of the dossier with journals AC (entries 1 and
// 7 selectable, 2 unbalanced, 3 with a 3-digit account, 4 already taken), VT (its only entry has an
// open task) and BQ (entry 6 inside the journal's locked period), the account changes, the
// deletions of local entries 101 to 104, the bank statement 7 sent back by the client; the dossier
// with those local entries and BQ locked to the end of January.
#pragma once
#include "tests/accounting_closing/BancNoteEcr.h"

namespace kwerecup {

using kwebases::TLigneBase;
using kwebases::TTableBase;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;
using kwebases::details::J;

// Extends the online copy of the task notes with the entry tables and fills them all. The cases
// depend on codes shared between tables: analytic lines refer to LE_CODE, tasks to ECR_CODE or
// KWE_CODE, and operations to entries of the dossier through their comment text. Check these links
// when adding or renumbering a line.
inline TDescriptionBase DescriptionCopieEcritures()
{
    TDescriptionBase d = kwecompta::DescriptionCopieNotes();
    d.Tables.push_back({QStringLiteral("JOURNAL"), QStringLiteral("the web journals"), QStringLiteral("JNL_CODE"),
                        QStringLiteral("JNL_CODE:T4 JNL_LIB:T30 JNL_TYPE:T1 JNL_DATE_BLOQ:D")});
    // The key is a plain number here, not the "A" type used for the tasks, and each line below
    // supplies its own code.
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the web entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L JNL_CODE:T4 ECR_CODE_MDB:L ECR_EXT:L ECR_GED:T32 ECR_NOTE:M")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the web entry lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L LE_ORDRE:L LE_PIECE:T16 CPT_CODE:T13 LE_LIB:T50 LE_LET:T5 "
                                       "LE_LETP1:L LE_DEB_PIV:C LE_CRE_PIV:C TVA_CODE:T16 LE_GED:T32")});
    // One row per operation done on the web: SE_FONC_CODE gives its kind, and the comment and
    // request texts hold its details.
    d.Tables.push_back({QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("the web operations"), QStringLiteral("SE_CODE"),
                        QStringLiteral("SE_CODE:L SE_FONC_CODE:T4 SE_COMMENTAIRE:T255 SE_REQUETE:M")});
    // Only the PIV amounts are present, as on the entry lines of this copy, which have no ORG
    // columns either.
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the web analytic lines"), QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:L LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_PIV:C ANA_CRE_PIV:C")});
    d.Tables.push_back({QStringLiteral("COMPTE"), QStringLiteral("the web accounts"), QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_REGROUP_EC:T20 CPT_JNL_CENTR:T1 CPT_LETTRABLE:T1 CPT_COMPTE_REF:T13 "
                                       "TVA_CODE:T16 CPT_NIV_REL:L")});
    for (TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("TACHE"))
            t.Colonnes = kwecompta::ColonnesTache("A");
    // Line 1 (entry 1's first line) split on two sections; the client renamed 401DUPONT and made
    // it lettrable.
    for (const auto& [code, n1, deb] : std::vector<std::tuple<int, const char*, double>>{{1, "VENTE", 60}, {2, "ACHAT", 40}})
        d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"), {{QStringLiteral("ANA_CODE"), code}, {QStringLiteral("LE_CODE"), 1},
                                                                {QStringLiteral("ANA_N1"), QString::fromLatin1(n1)}, {QStringLiteral("ANA_N2"), QString()},
                                                                {QStringLiteral("ANA_N3"), QString()}, {QStringLiteral("ANA_DEB_PIV"), deb},
                                                                {QStringLiteral("ANA_CRE_PIV"), 0.0}}));
    // The local account of the same code is labelled "Dupont" in AnalytiqueEtComptesLocaux(), so
    // the label differs between the two sides. The change itself is announced by a CPLC operation
    // naming 401DUPONT.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401DUPONT")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Dupont et fils")},
                                                        {QStringLiteral("CPT_REGROUP_EC"), QString()}, {QStringLiteral("CPT_JNL_CENTR"), QStringLiteral("A")},
                                                        {QStringLiteral("CPT_LETTRABLE"), QStringLiteral("O")},
                                                        {QStringLiteral("CPT_COMPTE_REF"), QString()}, {QStringLiteral("TVA_CODE"), QString()},
                                                        {QStringLiteral("CPT_NIV_REL"), 0}}));
    // Must come before the loop below, which copies the columns of this table: done afterwards,
    // KWE_BANQUE_VENTILE would lack KWE_CPT.
    kwecompta::AjouterColonnes(d, QStringLiteral("KWE_BANQUE_INFO"), QStringLiteral("KWE_CPT:T13"));
    // Loops over a copy of the list because the body appends to d.Tables: growing the vector while
    // walking through it could invalidate the iterator and the reference t.
    for (const TTableBase& t : std::vector<TTableBase>(d.Tables))
        if (t.Nom == QStringLiteral("KWE_BANQUE_INFO"))
            d.Tables.push_back({QStringLiteral("KWE_BANQUE_VENTILE"), QStringLiteral("the split bank lines"), QString(), t.Colonnes});
    // Statement 7 sent back by the client: line 1 unsplit, line 2 split in two; statement 9 not.
    auto banque = [](const char* Table, int Releve, int Li, const char* Lib, double Deb, const char* Cpt) {
        return Ligne(QString::fromLatin1(Table), {{QStringLiteral("KWE_CODE"), Releve}, {QStringLiteral("KWE_LI_CODE"), Li},
                                                  {QStringLiteral("KWE_LIB"), QString::fromUtf8(Lib)}, {QStringLiteral("KWE_DATE"), J(Li, 3, 2024)},
                                                  {QStringLiteral("KWE_PIECE"), QStringLiteral("B%1").arg(Li)}, {QStringLiteral("KWE_DEB"), Deb},
                                                  {QStringLiteral("KWE_CRE"), 0.0}, {QStringLiteral("KWE_CPT"), QString::fromLatin1(Cpt)},
                                                  {QStringLiteral("KWE_LIBCPLT"), QString()}, {QStringLiteral("KWE_NOTE"), QString()},
                                                  {QStringLiteral("KWE_LI_GED"), QString()}});
    };
    for (const TLigneBase& l : {banque("KWE_BANQUE_INFO", 7, 1, "Frais", 12, ""), banque("KWE_BANQUE_INFO", 7, 2, "Fournitures", 100, ""),
                                banque("KWE_BANQUE_VENTILE", 7, 2, "Papier", 60, "602000"),
                                banque("KWE_BANQUE_VENTILE", 7, 2, "Encre", 40, "606000"), banque("KWE_BANQUE_INFO", 9, 3, "Loyer", 900, "")})
        d.Lignes.push_back(l);
    // This finished task is what marks statement 7 as sent back: KWE_CODE is 7, and ECR_CODE is 0
    // because it concerns no entry. Statement 9 has no task at all.
    d.Lignes.push_back(Ligne(QStringLiteral("TACHE"), {{QStringLiteral("TA_CODE"), 600}, {QStringLiteral("TA_SUJET"), QStringLiteral("Relevé")}, {QStringLiteral("TA_TERMINE"), true},
                                                       {QStringLiteral("ECR_CODE"), 0}, {QStringLiteral("TA_CATEGORIE"), QStringLiteral("Client")},
                                                       {QStringLiteral("KWE_CODE"), 7}}));
    // An empty QVariant as the last argument stores NULL, meaning that the journal has no locked
    // period.
    auto journal = [](const char* Code, const char* Type, QVariant Bloq) {
        return Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("JNL_LIB"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("JNL_TYPE"), QString::fromLatin1(Type)}, {QStringLiteral("JNL_DATE_BLOQ"), Bloq}});
    };
    d.Lignes.push_back(journal("AC", "A", QVariant()));
    d.Lignes.push_back(journal("VT", "V", QVariant()));
    // Locked up to and including 31 January 2024, which covers entry 6, dated 15 January.
    d.Lignes.push_back(journal("BQ", "B", J(31, 1, 2024)));
    // All entries are in 2024. A value of Mdb other than 0 marks an entry already taken into the
    // dossier, as 55 does for entry 4.
    auto ecriture = [](int Code, const char* Jnl, int Mois, int Mdb) {
        return Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), Code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                  {QStringLiteral("ECR_MOIS"), Mois}, {QStringLiteral("JNL_CODE"), QString::fromLatin1(Jnl)},
                                                  {QStringLiteral("ECR_CODE_MDB"), Mdb}, {QStringLiteral("ECR_EXT"), 0},
                                                  {QStringLiteral("ECR_GED"), QString()}, {QStringLiteral("ECR_NOTE"), QString()}});
    };
    // Captured by reference by the lambda below, so that each call numbers the next line. Line
    // codes therefore depend on the order of the calls.
    int le = 0;
    // The lines store the day only; month and year are those of the entry, so ligne(1, 10, ...)
    // falls on 10 February 2024.
    auto ligne = [&le](int Ecr, int Jour, const char* Cpt, double Deb, double Cre) {
        ++le;
        return Ligne(QStringLiteral("LIGNE_ECRITURE"),
                     {{QStringLiteral("LE_CODE"), le}, {QStringLiteral("ECR_CODE"), Ecr}, {QStringLiteral("LE_JOUR"), Jour},
                      {QStringLiteral("LE_ORDRE"), le}, {QStringLiteral("LE_PIECE"), QStringLiteral("P%1").arg(Ecr)},
                      {QStringLiteral("CPT_CODE"), QString::fromLatin1(Cpt)}, {QStringLiteral("LE_LIB"), QStringLiteral("Ecriture %1").arg(Ecr)},
                      {QStringLiteral("LE_LET"), QString()}, {QStringLiteral("LE_LETP1"), 0}, {QStringLiteral("LE_DEB_PIV"), Deb},
                      {QStringLiteral("LE_CRE_PIV"), Cre}, {QStringLiteral("TVA_CODE"), QString()}, {QStringLiteral("LE_GED"), QString()}});
    };
    // The order is code, journal, month and ECR_CODE_MDB. Each entry carries one case, so changing
    // a month or journal can move it into another: entry 6 is refused because it is in BQ in
    // January, and would leave the locked period in February.
    for (const auto& [code, jnl, mois, mdb] : std::vector<std::tuple<int, const char*, int, int>>{
             {1, "AC", 2, 0}, {2, "AC", 3, 0}, {3, "AC", 4, 0}, {4, "AC", 2, 55}, {5, "VT", 2, 0}, {6, "BQ", 1, 0}, {7, "AC", 5, 0}})
        d.Lignes.push_back(ecriture(code, jnl, mois, mdb));
    // The elements of a braced list are evaluated from left to right, so the codes follow the
    // written order, and the first call gets code 1, the line that the two analytic rows of 60 and
    // 40 split. Entry 2 is the unbalanced one, 100 against 90; entry 3 balances at 50 but uses the
    // account 601. Keep entry 1 first when adding lines.
    for (const TLigneBase& l : {ligne(1, 10, "60100000", 100, 0), ligne(1, 10, "CDUPONT", 0, 100), ligne(2, 11, "60100000", 100, 0),
                                ligne(2, 11, "40100000", 0, 90), ligne(3, 12, "601", 50, 0), ligne(3, 12, "40100000", 0, 50),
                                ligne(4, 13, "60100000", 10, 0), ligne(4, 13, "40100000", 0, 10), ligne(5, 14, "70600000", 0, 20),
                                ligne(5, 14, "41100000", 20, 0), ligne(6, 15, "51200000", 30, 0), ligne(6, 15, "47100000", 0, 30),
                                ligne(7, 16, "60600000", 12, 0), ligne(7, 16, "ATTENTE", 0, 12)})
        d.Lignes.push_back(l);
    // The portal's own tasks carry codes far from the dossier's.
    auto tache = [](int Ecr, bool Termine) {
        // The task code is 500 plus the entry, so 505 and 507 here, clear of the 600 used by the
        // statement's task. KWE_CODE is 0 because these tasks concern an entry and not a
        // statement.
        return Ligne(QStringLiteral("TACHE"), {{QStringLiteral("TA_CODE"), 500 + Ecr}, {QStringLiteral("TA_SUJET"), QStringLiteral("Ecriture incorrecte")},
                                               {QStringLiteral("TA_TERMINE"), Termine}, {QStringLiteral("ECR_CODE"), Ecr},
                                               {QStringLiteral("TA_CATEGORIE"), QStringLiteral("Client")}, {QStringLiteral("KWE_CODE"), 0}});
    };
    // Open, so entry 5 is held back, and journal VT is left with nothing to select.
    d.Lignes.push_back(tache(5, false));
    // Finished, so entry 7 stays selectable; the two tasks together show that the state of a task
    // counts, not merely its presence.
    d.Lignes.push_back(tache(7, true));
    int se = 0;
    for (const auto& [fonction, commentaire] : std::vector<std::pair<const char*, const char*>>{
             {"CLET", ""}, {"CPLC", "S\u00A760100000"}, {"CPLC", "C\u00A7401DUPONT"}, {"CCOR", "101"}, {"CCOR", " 102 "}, {"CCOR", "103"},
             {"CCOR", "104"}, {"CCOR", "abc"}, {"CCOR", "0"}, {"CCOR", "999"}, {"CIRB", "Merci de vérifier"}, {"CIRB", "Merci de vérifier"}})
        d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"), {{QStringLiteral("SE_CODE"), ++se},
                                                                   {QStringLiteral("SE_FONC_CODE"), QString::fromLatin1(fonction)},
                                                                   {QStringLiteral("SE_COMMENTAIRE"), QString::fromUtf8(commentaire)},
                                                                   {QStringLiteral("SE_REQUETE"), QStringLiteral(" 7 ")}}));
    return d;
}

// The dossier's entries deleted on the web: 101 deletable, 102 before the final edition (31/01),
// 103 locked by a collaborator, 104 validated.
inline void EcrituresLocales(TDescriptionBase& d)
{
    // Adds the local account 51200000, the one the web entry 6 uses in journal BQ.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("51200000")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Banque")}, {QStringLiteral("CPT_COL"), false}}));
    // Replaces the entry table inherited from the base description, as the cases need the locking
    // and validation columns. The key is a plain number so that the codes 101 to 104 named by the
    // CCOR operations can be set.
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the local entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L JNL_CODE:T4 ECR_COL_BLOQUE:T10 ECR_DATE_VAL:D "
                                                 "ECR_COL_VAL:T10 ECR_GED:T32 ECR_EXT:B")});
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the local entry lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L LE_ORDRE:L LE_LIB:T50 LE_DEB_PIV:C LE_CRE_PIV:C CPT_CODE:T13 "
                                                 "LE_PIECE:T16 TVA_CODE:T16 LE_GED:T32 LE_LET:T5 LE_LETP1:L")});
    // The order is code, month, journal, locking collaborator and validation date. Entry 102 is in
    // January, but the final edition date that protects it is set by TBancRecup, not here: without
    // it, nothing in this table sets 102 apart from 101 except its month.
    for (const auto& [code, mois, jnl, col, val] : std::vector<std::tuple<int, int, const char*, const char*, QVariant>>{
             {101, 3, "AC", "", QVariant()}, {102, 1, "AC", "", QVariant()}, {103, 4, "AC", "JM", QVariant()},
             {104, 4, "VT", "", QVariant(J(2, 5, 2024))}}) {
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code},
                                                              {QStringLiteral("ECR_ANNEE"), 2024}, {QStringLiteral("ECR_MOIS"), mois},
                                                              {QStringLiteral("JNL_CODE"), QString::fromLatin1(jnl)},
                                                              {QStringLiteral("ECR_COL_BLOQUE"), QString::fromLatin1(col)},
                                                              {QStringLiteral("ECR_DATE_VAL"), val}, {QStringLiteral("ECR_EXT"), false}}));
        for (int i = 0; i < 2; ++i)
            d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                     {{QStringLiteral("LE_CODE"), code * 10 + i}, {QStringLiteral("ECR_CODE"), code},
                                      {QStringLiteral("LE_JOUR"), 5 + i}, {QStringLiteral("LE_ORDRE"), i},
                                      {QStringLiteral("LE_LIB"), QStringLiteral("Locale %1").arg(code)},
                                      {QStringLiteral("LE_DEB_PIV"), i == 0 ? 10.0 : 0.0}, {QStringLiteral("LE_CRE_PIV"), i == 0 ? 0.0 : 10.0},
                                      {QStringLiteral("CPT_CODE"), i == 0 ? QStringLiteral("601000") : QStringLiteral("401000")},
                                      {QStringLiteral("LE_PIECE"), QStringLiteral("L%1").arg(code)}}));
    }
}

// The dossier's analytic settings: NiveauxAna levels (0: none), hierarchical, the section VENTE
// named "Ventes"; and its account 401DUPONT as it was before the client changed it.
inline void AnalytiqueEtComptesLocaux(TDescriptionBase& d, int NiveauxAna)
{
    // The columns are declared before the loop puts a value for them on each PARAMETRE line; the
    // loop appends, so the base description must not already hold these values.
    kwecompta::AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_NIV_ANA:L PAR_ANA_NON_HIERARCHIQUE:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE")) {
            l.Valeurs.push_back({QStringLiteral("PAR_NIV_ANA"), NiveauxAna});
            l.Valeurs.push_back({QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"), false});
        }
    // Besides the key, the table names four indexes, written as name=columns: one over the three
    // levels together and one for each level.
    d.Tables.push_back({QStringLiteral("SECTION_ANA"), QStringLiteral("the analytic sections"), QStringLiteral("SEC_CODE"),
                        QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255"),
                        {QStringLiteral("N1_N2_N3=SEC_N1;SEC_N2;SEC_N3"), QStringLiteral("SEC_N1=SEC_N1"), QStringLiteral("SEC_N2=SEC_N2"),
                         QStringLiteral("SEC_N3=SEC_N3")}});
    // Only VENTE is created. The web lines also use ACHAT, which is not added here, so entry 1 has
    // one section known to the dossier and one that is not. SEC_CODE is left out, its column being
    // of the "A" type.
    d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA"), {{QStringLiteral("SEC_N1"), QStringLiteral("VENTE")}, {QStringLiteral("SEC_N2"), QString()},
                                                            {QStringLiteral("SEC_N3"), QString()}, {QStringLiteral("SEC_LIB"), QStringLiteral("Ventes")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401DUPONT")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Dupont")}, {QStringLiteral("CPT_COL"), false}}));
}

// The dossier with the web copy of entries; accounts are 8 characters long.
class TBancRecup {
public:
    // TBancNotes is built without a server, so it makes no online copy of its own; the one used
    // here is built below with the wider description. Both changes to the dossier are made through
    // the callback, before its base exists. With JournalBQLocal false, the BQ row is not inserted,
    // so that its lock is known from the web side only.
    explicit TBancRecup(const kwetest::TServeurMariaDB& Serveur, bool JournalBQLocal = true, int NiveauxAna = 0)
        : FBanc(std::nullopt, true, [NiveauxAna](TDescriptionBase& d) {
              EcrituresLocales(d);
              AnalytiqueEtComptesLocaux(d, NiveauxAna);
          })
    {
        // Sets the final edition to 31 January 2024: entry 102, on 5 and 6 January, falls before
        // it, while 101, 103 and 104, in March and April, fall after. DATESERIAL and the
        // double-quoted texts below are Jet syntax, which fits because TBancNotes always puts the
        // dossier on that engine.
        kwecompta::TBancCompta::Executer(FBanc.Banc().BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2024, 1, 31)"));
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc.Banc(), Serveur, DescriptionCopieEcritures());
        // The dossier knows BQ, locked up to the end of January.
        if (JournalBQLocal)
            kwecompta::TBancCompta::Executer(FBanc.Banc().BaseDossier(),
                                         QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE, JNL_DATE_BLOQ) "
                                                        "VALUES (\"BQ\", \"Banque\", \"B\", DATESERIAL(2024, 1, 31))"));
    }
    // The copy holding the web entries. Use this one and not Banc().Copie(), which has no copy
    // behind it in this bench.
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    // Returns the notes bench; the accounting bench with the dossier base is one step further, at
    // Banc().Banc().
    kwecompta::TBancNotes& Banc() { return FBanc; }

private:
    // Declared before FCopie, which is built on its inner bench and must be destroyed first.
    kwecompta::TBancNotes FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};


}   // namespace kwerecup
