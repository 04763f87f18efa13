// Removal of a stored entry: its deletion, each line archived in ECRITURE_SUPPRIMEE, unlettered
// and its balance movement taken back, or its reversal when it may no longer be deleted.
// The local part of a deletion is one transaction of the dossier base, so that a failure in any
// step leaves the entry whole; the online copy (its rows, then its balance) follows once that
// transaction is committed, in a transaction of its own, its failure logged. Every text reaches the statements as a bound value.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_ListeAppli.h"
#include "common/U_ProgrammeRevision.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Form.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace genecr_suppression {

const QString KBase = QStringLiteral("DB_D_COMPTA");

// Opens the table only when it is closed, so a table already in use keeps its state, and returns a
// reference for direct use in an expression. T must not be null: it is dereferenced at once.
TKWETable& Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

// Builds a line's date with its day brought into the month: day 31 in February 2023 gives the
// 28th, day 0 gives the 1st. The month itself is not clamped, so it must already lie between 1 and
// 12.
TDateTime DateJour(int Annee, int Mois, int Jour)
{
    return EncodeDate(Annee, Mois, std::clamp(Jour, 1, DaysInAMonth(Annee, Mois)));
}

// One stored line with its header, as the deletion reads it.
struct TLigneLue {
    // The header's fields are repeated on every line of the entry, because the archive stores one
    // self-contained row per line.
    int EcrCode = 0, LeCode = 0, Annee = 0, Mois = 0, Jour = 0, Statut = 0, NumFec = 0, Ordre = 0;
    QString CptCode, EcrRef, JnlCode, EcrGed, ColVal, ColSai, ColOrg, LeLet, LeRegl, UnCode, UnCode2, Piece, Facture,
        Lib;
    // LetPartiel selects how the line is unlettered; like LeLet, it serves the deletion only and
    // does not go into the archive row.
    bool EcrExt = false, LetPartiel = false;
    TDateTime Brivola = 0, DateVal = 0, DateSai = 0, DateValeurSelvo = 0, DateOrg = 0;
    Currency DebPiv, CrePiv, Qte, Qte2;
};

// Copies the whole result into memory before anything is changed, so the unlettering, the balance
// and the archive all work from the values as they stood at the start. The inner join makes an
// entry without lines return an empty vector. The query sets no order, so callers must not rely on
// one.
std::vector<TLigneLue> LireLignes(int EcrCode)
{
    auto q = KWEBdd::CreerRequete(
        KBase, QString::asprintf("SELECT ECRITURE.ECR_CODE, LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, CPT_CODE, ECR_EXT, "
                                 "ECR_REF, JNL_CODE, ECR_GED, ECR_BRIVOLA, ECR_DATE_VAL, ECR_COL_VAL, ECR_DATE_SAI, "
                                 "ECR_COL_SAI, ECR_STATUT, ECR_DATE_VALEUR_SELVO, ECR_NUM_FEC, ECR_DATE_ORG, ECR_COL_ORG, "
                                 "LE_DEB_PIV, LE_CRE_PIV, LE_LET, LE_ORDRE, LE_REGL, LE_QTE, UN_CODE, LE_PIECE, "
                                 "LE_FACTURE, LE_LIB, LE_LET_PARTIEL, LE_QTE2, UN_CODE2 FROM LIGNE_ECRITURE INNER JOIN "
                                 "ECRITURE ON LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE WHERE LIGNE_ECRITURE.ECR_CODE "
                                 "= %d",
                                 EcrCode));
    std::vector<TLigneLue> lignes;
    for (; !q->Eof(); q->Next()) {
        // Looks a column up in the current row; it holds the query by reference, so it follows
        // each Next.
        auto f = [&q](const char* Nom) { return q->FieldByName(QString::fromLatin1(Nom)); };
        TLigneLue l;
        l.EcrCode = f("ECR_CODE")->AsInteger();
        l.LeCode = f("LE_CODE")->AsInteger();
        l.Annee = f("ECR_ANNEE")->AsInteger();
        l.Mois = f("ECR_MOIS")->AsInteger();
        l.Jour = f("LE_JOUR")->AsInteger();
        l.CptCode = f("CPT_CODE")->AsString();
        l.EcrExt = f("ECR_EXT")->AsBoolean();
        l.EcrRef = f("ECR_REF")->AsString();
        l.JnlCode = f("JNL_CODE")->AsString();
        l.EcrGed = f("ECR_GED")->AsString();
        l.Brivola = f("ECR_BRIVOLA")->AsDateTime();
        l.DateVal = f("ECR_DATE_VAL")->AsDateTime();
        l.ColVal = f("ECR_COL_VAL")->AsString();
        l.DateSai = f("ECR_DATE_SAI")->AsDateTime();
        l.ColSai = f("ECR_COL_SAI")->AsString();
        l.Statut = f("ECR_STATUT")->AsInteger();
        l.DateValeurSelvo = f("ECR_DATE_VALEUR_SELVO")->AsDateTime();
        l.NumFec = f("ECR_NUM_FEC")->AsInteger();
        l.DateOrg = f("ECR_DATE_ORG")->AsDateTime();
        l.ColOrg = f("ECR_COL_ORG")->AsString();
        l.DebPiv = f("LE_DEB_PIV")->AsCurrency();
        l.CrePiv = f("LE_CRE_PIV")->AsCurrency();
        l.LeLet = f("LE_LET")->AsString();
        l.Ordre = f("LE_ORDRE")->AsInteger();
        l.LeRegl = f("LE_REGL")->AsString();
        l.Qte = f("LE_QTE")->AsCurrency();
        l.UnCode = f("UN_CODE")->AsString();
        l.Piece = f("LE_PIECE")->AsString();
        l.Facture = f("LE_FACTURE")->AsString();
        l.Lib = f("LE_LIB")->AsString();
        l.LetPartiel = f("LE_LET_PARTIEL")->AsBoolean();
        l.Qte2 = f("LE_QTE2")->AsCurrency();
        l.UnCode2 = f("UN_CODE2")->AsString();
        lignes.push_back(std::move(l));
    }
    return lignes;
}

// The archive row of a deleted line (not kept for the simulation entries).
void Archiver(TKWERequeteRepetee& Q, const TLigneLue& L, TDateTime Aujourdhui, const QString& Collaborateur)
{
    // The explicit reference return matters: without it the lambda would return a copy, and the
    // values would be set on that copy instead of on the statement.
    auto p = [&Q](const char* Nom) -> TParam& { return Q.ParamByName(QString::fromLatin1(Nom)); };
    // These two values describe the deletion itself and are the same for all the lines of one
    // call; the others come from the line as it was read.
    p("ES_DATE_SUPPR").SetAsDate(Aujourdhui);
    p("ES_COL_SUPPR").SetAsString(Collaborateur);
    p("ECR_CODE").SetAsInteger(L.EcrCode);
    p("ECR_ANNEE").SetAsInteger(L.Annee);
    p("ECR_MOIS").SetAsInteger(L.Mois);
    p("ECR_EXT").SetAsBoolean(L.EcrExt);
    p("ECR_REF").SetAsString(L.EcrRef);
    p("JNL_CODE").SetAsString(L.JnlCode);
    p("ECR_GED").SetAsString(L.EcrGed);
    p("ECR_BRIVOLA").SetAsDate(L.Brivola);
    p("ECR_DATE_VAL").SetAsDate(L.DateVal);
    p("ECR_COL_VAL").SetAsString(L.ColVal);
    p("ECR_DATE_SAI").SetAsDate(L.DateSai);
    p("ECR_COL_SAI").SetAsString(L.ColSai);
    p("ECR_STATUT").SetAsInteger(L.Statut);
    p("ECR_DATE_VALEUR_SELVO").SetAsDate(L.DateValeurSelvo);
    p("ECR_NUM_FEC").SetAsInteger(L.NumFec);
    p("LE_CODE").SetAsInteger(L.LeCode);
    p("LE_JOUR").SetAsInteger(L.Jour);
    p("LE_ORDRE").SetAsInteger(L.Ordre);
    p("CPT_CODE").SetAsString(L.CptCode);
    p("LE_DEB_PIV").SetAsCurrency(L.DebPiv);
    p("LE_CRE_PIV").SetAsCurrency(L.CrePiv);
    p("LE_REGL").SetAsString(L.LeRegl);
    p("LE_QTE").SetAsCurrency(L.Qte);
    p("UN_CODE").SetAsString(L.UnCode);
    p("LE_PIECE").SetAsString(L.Piece);
    p("LE_FACTURE").SetAsString(L.Facture);
    p("LE_LIB").SetAsString(L.Lib);
    p("ECR_DATE_ORG").SetAsDate(L.DateOrg);
    p("ECR_COL_ORG").SetAsString(L.ColOrg);
    p("LE_QTE2").SetAsCurrency(L.Qte2);
    p("UN_CODE2").SetAsString(L.UnCode2);
    // The same prepared statement runs once per line. Every parameter is bound again before each
    // run, so no value of the previous line can remain.
    Q.Executer();
}

// Each column has a parameter of the same name, in the same order, and Archiver binds them all. To
// archive one more column, change the structure, the SELECT and the copying in LireLignes, the
// binding in Archiver and both lists here.
const char* const KArchive =
    "INSERT INTO ECRITURE_SUPPRIMEE (ES_DATE_SUPPR, ES_COL_SUPPR, ECR_CODE, ECR_ANNEE, ECR_MOIS, ECR_EXT, ECR_REF, "
    "JNL_CODE, ECR_GED, ECR_BRIVOLA, ECR_DATE_VAL, ECR_COL_VAL, ECR_DATE_SAI, ECR_COL_SAI, ECR_STATUT, "
    "ECR_DATE_VALEUR_SELVO, ECR_NUM_FEC, LE_CODE, LE_JOUR, LE_ORDRE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_REGL, LE_QTE, "
    "UN_CODE, LE_PIECE, LE_FACTURE, LE_LIB, ECR_DATE_ORG, ECR_COL_ORG, LE_QTE2, UN_CODE2) VALUES(:ES_DATE_SUPPR, "
    ":ES_COL_SUPPR, :ECR_CODE, :ECR_ANNEE, :ECR_MOIS, :ECR_EXT, :ECR_REF, :JNL_CODE, :ECR_GED, :ECR_BRIVOLA, "
    ":ECR_DATE_VAL, :ECR_COL_VAL, :ECR_DATE_SAI, :ECR_COL_SAI, :ECR_STATUT, :ECR_DATE_VALEUR_SELVO, :ECR_NUM_FEC, "
    ":LE_CODE, :LE_JOUR, :LE_ORDRE, :CPT_CODE, :LE_DEB_PIV, :LE_CRE_PIV, :LE_REGL, :LE_QTE, :UN_CODE, :LE_PIECE, "
    ":LE_FACTURE, :LE_LIB, :ECR_DATE_ORG, :ECR_COL_ORG, :LE_QTE2, :UN_CODE2)";

// A balance movement the online copy receives once the local deletion is committed.
struct TMouvementEnLigne {
    // The amounts are signed movements, already negated: removing a line with a debit of 100.00 is
    // kept as Debit = -100.00 and Credit = 0.
    QString Compte;
    Currency Debit, Credit;
    TDateTime Date = 0;
};

// The local part of the lines' deletion, inside the caller's transaction; raises on a failure.
// The balance movements are kept from the online copy here and given back for it.
// The unlettering's statements for the online copy go into LettrageEnLigne, sent only once the
// deletion is committed.
std::vector<TMouvementEnLigne> SupprimerLignesLocales(int EcrCode, bool Delettrer, bool MajBalance,
                                                      const TGenererEcriture::TSurProgression& SurProgression,
                                                      bool IgnorerRazVisasNp1, QStringList& LettrageEnLigne)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWEDataBase& base = *dm->DatabaseD_COMPTA();
    // The lock comes before the lines are read, so that on MySQL another deletion taking the same
    // lock waits, instead of reading lines that this one is about to remove.
    TGenererEcriture::VerrouillerEnteteEcriture(EcrCode);
    // Whether the online copy follows, and the lines read.
    const bool ignorerSynchro = IgnorerSynchroSuppression(EcrCode);
    const std::vector<TLigneLue> lignes = LireLignes(EcrCode);
    // Taken once, so that all the archive rows of one deletion carry the same date even if the
    // loop runs past midnight.
    const TDateTime aujourdhui = Date();
    const QString collaborateur = CodeCollaborateurEnCours();
    // Each line unlettered, its analytic rows and its balance movement removed.
    const bool balanceEnLigne = MajBalance && !ignorerSynchro && DossierPublieWeb(false);
    // Stays empty unless balanceEnLigne is true, in which case it gets one movement per line; the
    // caller then sends nothing to the online balance.
    std::vector<TMouvementEnLigne> mouvements;
    bool lettrageModifie = false;
    // Holds pointers into lignes, which is const and so never reallocated while they are in use.
    std::vector<const TLigneLue*> archives;
    for (size_t i = 0; i < lignes.size(); ++i) {
        const TLigneLue& l = lignes[i];
        // The callback is optional. It receives the total and a rank starting at 1, before the
        // line is handled: three lines give (3, 1), (3, 2), (3, 3).
        if (SurProgression)
            SurProgression(int(lignes.size()), int(i) + 1);
        // Unlettering has to happen while the line still exists, so it comes before the table
        // deletions further down. A line with an empty letter has nothing to undo.
        if (Delettrer && !l.LeLet.isEmpty()) {
            TLettrage lettrage(l.CptCode, Currency(), -1, 0);
            // Must be set before the unlettering calls below, since they are what fills the list.
            // Sent straight away, their online statements would survive a rollback of the local
            // transaction.
            lettrage.DiffererCopie(&LettrageEnLigne);
            // A partial lettering is undone through the line's own code; a full one through its
            // letter, on the account given to the constructor, and so for the group and not for
            // this line alone.
            if (l.LetPartiel)
                lettrage.DelettrerLignePartiel(l.LeCode);
            else
                lettrage.DelettrerGroupe(l.LeLet, false);
            // Only noted here: the line table is refreshed once after the loop, not after each
            // unlettered line.
            lettrageModifie = true;
        }
        SupprimerAnalytiqueLigne(l.LeCode);
        // The movement must fall on the date the line was booked at, with the same clamping of the
        // day as for the entry's date in SupprimerOuExtournerEcriture.
        const TDateTime date = DateJour(l.Annee, l.Mois, l.Jour);
        // Taking a line back means posting its opposite: a debit of 100.00 becomes a debit of
        // -100.00, not a credit. The online synchronisation is switched off in this call because
        // the online movement may only leave after the commit, through the vector returned.
        // Without MajBalance the balance is left alone, but GererDerevision still receives the
        // same amounts and date.
        if (MajBalance) {
            dm->MAJBalance({.CptCode = l.CptCode, .Debit = Currency() - l.DebPiv, .Credit = Currency() - l.CrePiv,
                            .DateEcr = date, .IgnorerSynchroMySQL = true, .IgnorerRazVisasNp1 = IgnorerRazVisasNp1,
                            .ActiverCompte = true});
            if (balanceEnLigne)
                mouvements.push_back({l.CptCode, Currency() - l.DebPiv, Currency() - l.CrePiv, date});
        } else
            dm->GererDerevision({.CptCode = l.CptCode, .Debit = Currency() - l.DebPiv, .Credit = Currency() - l.CrePiv,
                                 .DateEcr = date});
        // The comparison is exact: only these two references keep a line out of the archive. Such
        // lines are still unlettered, taken out of the balance and deleted like the others.
        if (l.EcrRef != QLatin1String("SIMU_REP") && l.EcrRef != QLatin1String("SIMU_EXT"))
            archives.push_back(&l);
    }
    // The unlettering may have changed rows behind the open table, which is read again before the
    // loop below deletes through it.
    if (lettrageModifie)
        KWEBdd::RafraichirTables({dm->TableLIGNE_ECRITURE()});
    // Settlement links to the entry.
    for (const char* sql : {"UPDATE ECHEANCE SET ECH_VAL_ECR = 0 WHERE (ECH_VAL_ECR = %d)",
                            "UPDATE LIGNE_ECRITURE SET LE_VAL_ECR = 0 WHERE (LE_VAL_ECR = %d)",
                            "UPDATE CLT_MT_FORCE_ECHEANCE SET MFE_VAL_ECR = 0 WHERE (MFE_VAL_ECR = %d)",
                            "UPDATE FOURN_MT_FORCE_ECHEANCE SET FMFE_VAL_ECR = 0 WHERE (FMFE_VAL_ECR = %d)"})
        KWEBdd::ExecuterSQL(KBase, QString::asprintf(sql, EcrCode));
    // The statement is prepared only if at least one line needs it, then reused for all of them.
    // The rows are written in the caller's transaction, so a later failure removes them together
    // with the rest.
    if (!archives.empty()) {
        TKWERequeteRepetee archive(base, QString::fromLatin1(KArchive));
        for (const TLigneLue* l : archives)
            Archiver(archive, *l, aujourdhui, collaborateur);
    }
    // The lines through the data module's tables (each deletion applies the base's cascades).
    TKWETable& entetes = Ouverte(dm->TableECRITURE());
    // Positions the header table on the entry; if the header is not found, no line is deleted
    // here.
    if (entetes.Locate(QStringLiteral("ECR_CODE"), Variant(EcrCode), {})) {
        TKWETable& t = Ouverte(dm->TableLIGNE_ECRITURE());
        // The loop has no filter of its own: it deletes the first row until the table is empty. It
        // therefore relies on the line table showing just the lines of the entry on which the
        // header table stands.
        while (!t.IsEmpty()) {
            t.First();
            t.Delete();
            // Checks after each deletion that the header table has not moved to another entry,
            // whose lines the loop would otherwise go on deleting. The exception makes the caller
            // abandon the transaction, which also brings back the rows already deleted.
            if (entetes.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() != EcrCode)
                throw EGestion(QString::asprintf("Ecriture %d non trouvée !", EcrCode));
        }
    }
    return mouvements;
}

// The online balance receives the movements, each with its account's cycle and category as the
// dossier's balance holds them.
void MouvementsEnLigne(const std::vector<TMouvementEnLigne>& Mouvements)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    for (const TMouvementEnLigne& m : Mouvements) {
        // The last argument leaves the query closed, so that the account can be bound before Open.
        auto q = KWEBdd::CreerRequete(dm->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT CYC_CODE, CPT_CATEG FROM BALANCE WHERE CPT_CODE = :CPT_CODE"),
                                      false);
        q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(m.Compte);
        q->Open();
        QString cycle, categorie;
        // An account without a balance row leaves both texts empty: the cycle is sent empty, the
        // category is replaced just below.
        if (!q->Eof()) {
            cycle = q->FieldByName(QStringLiteral("CYC_CODE"))->AsString();
            categorie = q->FieldByName(QStringLiteral("CPT_CATEG"))->AsString().trimmed();
        }
        // The category must be exactly one character, since at(0) is read next. An empty or longer
        // value is replaced by the one derived from the account's code.
        if (categorie.size() != 1)
            categorie = QString(CategorieCompte(m.Compte));
        // The amounts were negated when the movement was recorded, so they are passed on
        // unchanged.
        dm->MAJBalanceMySQL(m.Compte, cycle, categorie.at(0), m.Debit, m.Credit, m.Date);
    }
}

// Deletes the due dates, analytic rows and lines in one statement. The left joins keep lines that
// have neither due date nor analytic row, which would otherwise stay behind. The entry is found by
// ecr_code_mdb, which holds the local code, while the joins use the copy's own keys. As the join
// starts from ecriture, this must run before the online header is deleted.
void SupprimerLignesEnLigne(TKWEDataBase& Copie, int EcrCode)
{
    KWEBdd::ExecuterSQL(&Copie, QString::asprintf("delete echeance, analytique, ligne_ecriture from ecriture inner join "
                                                  "((ligne_ecriture left join analytique on ligne_ecriture.le_code = "
                                                  "analytique.le_code) left join echeance on ligne_ecriture.le_code = "
                                                  "echeance.le_code) on ecriture.ecr_code = ligne_ecriture.ecr_code "
                                                  "where ecriture.ecr_code_mdb = %d",
                                                  EcrCode));
}

// The header: entries pointing to it (reference ">" + its own) lose their reference.
void SupprimerEnteteLocale(int EcrCode, const QString& Reference)
{
    // Deleting the entry with reference "FA12" empties the reference of entries marked ">FA12".
    // With an empty reference the search would be for ">" alone, which points to no particular
    // entry, so the update is skipped.
    if (!Reference.isEmpty())
        ExecuterDossier(QStringLiteral("UPDATE ECRITURE SET ECR_REF = \"\" WHERE (ECR_REF = :REF)"),
                        [&Reference](TParametresInstruction& p) {
                            p(QStringLiteral("REF")).SetAsString(QLatin1Char('>') + Reference);
                        },
                        TModeInstruction::Executer);
    TKWETable& t = Ouverte(DataModuleBDDCompta()->TableECRITURE());
    // A header that is already gone is not an error: nothing is deleted and the caller goes on to
    // commit.
    if (t.Locate(QStringLiteral("ECR_CODE"), Variant(EcrCode), {}))
        t.Delete();
}

// Finds the header by the local code held in ECR_CODE_MDB, and also removes the synchro_enreg rows
// that carry this code as text in their comment.
void SupprimerEnteteEnLigne(TKWEDataBase& Copie, int EcrCode)
{
    KWEBdd::ExecuterSQL(&Copie, QString::asprintf("DELETE FROM ECRITURE WHERE (ECR_CODE_MDB = %d)", EcrCode));
    KWEBdd::ExecuterSQL(&Copie, QString::asprintf("delete from synchro_enreg where (se_fonc_code = \"CCOR\") and "
                                                  "(se_commentaire = \"%d\")",
                                                  EcrCode));
}

// The online copy's part, after the dossier's commit, in its own transaction (the unlettering
// first), then its balance movements; a failure is logged.
void SupprimerEnLigne(int EcrCode, bool AvecEntete, const std::vector<TMouvementEnLigne>& Mouvements = {},
                      const QStringList& LettrageEnLigne = {})
{
    // A dossier that is not published has no copy to update, so the lettering statements and the
    // movements are simply dropped.
    if (!DossierPublieWeb(false))
        return;
    ExecuterEnLigne([EcrCode, AvecEntete, &LettrageEnLigne] {
        TKWEDataBase& copie = *DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
        TTransactionBase transaction(copie);
        // The order counts: the unlettering is replayed while the lines still exist in the copy,
        // then the lines go, then the header from which their deletion is joined.
        EnvoyerCopieLettrageDifferee(LettrageEnLigne);
        SupprimerLignesEnLigne(copie, EcrCode);
        if (AvecEntete)
            SupprimerEnteteEnLigne(copie, EcrCode);
        transaction.Valider();
    });
    // The balance movements are sent in a second call, outside the transaction that removed the
    // rows.
    if (!Mouvements.empty())
        ExecuterEnLigne([&Mouvements] { MouvementsEnLigne(Mouvements); });
}

// After a rolled-back deletion the data module's tables read the base again.
void Relire()
{
    // Runs on failure paths, so its own failure is logged and not raised: it must not replace the
    // error or the result code that the caller is about to report.
    try {
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        KWEBdd::RafraichirTables({dm->TableECRITURE(), dm->TableLIGNE_ECRITURE(), dm->TableCOMPTE()});
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Suppression d'écriture, relecture des tables : ") + QString::fromUtf8(e.what()));
    }
}

// The review work whose entries carry the reference gets its generation and visa cleared.
void ReinitialiserControleORI(const QString& Reference, TDateTime DateEcriture, bool Interactif)
{
    // The cheap tests come first. The reference must contain "ORI" in capitals, at any position,
    // and a non-interactive deletion leaves the review work as it is.
    if (!ApplisEnCours().Contient(aORI) || !Interactif || !Reference.contains(QLatin1String("ORI")))
        return;
    const TEnregORI* travail = TrouverTravailORIParReference(DataModuleBDDCompta()->TravauxORI(), Reference);
    if (!travail)
        return;
    // Writes to the review base, which the dossier's transaction does not cover; the caller
    // therefore runs it after the commit. The period is chosen by date: with a financial year
    // ending on 31/12/2024, an entry of 15/12/2024 resets the TRUE row and one of 02/01/2025 the
    // FALSE row.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_REVISION"),
                        QString::asprintf("UPDATE CONTROLE_ORI_GEN SET COG_COLLAB_GEN = \"\", COG_DATE_GEN = 0, "
                                          "COG_COLLAB_VISA = \"\", COG_DATE_VISA = 0 WHERE COG_CODE_ORI = %d AND "
                                          "COG_PERIODE_N = %s",
                                          travail->Code,
                                          DateEcriture <= DateFinExerciceEnCours() ? "TRUE" : "FALSE"));
}

bool Confirmer(const QString& Question)
{
    // Any answer other than Yes, such as closing the box, counts as a refusal.
    return KweMessageDlg::Afficher(Question, mtConfirmation, mbYesNo) == mrYes;
}

}  // namespace genecr_suppression

// Locks the entry's header row for the current transaction. It must be called inside one, because
// the lock of a FOR UPDATE lasts until the commit or the rollback.
void TGenererEcriture::VerrouillerEnteteEcriture(int EcrCode)
{
    TKWEDataBase& base = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    // Only MySQL gets the row lock; with another engine, or none, the function returns without
    // doing anything.
    if (!base.Moteur() || base.Moteur()->NomMoteur() != QLatin1String("MySQL"))
        return;
    auto q = KWEBdd::CreerRequete(&base, QString::asprintf("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE = %d FOR UPDATE", EcrCode),
                                  false);
    // Opening the query is what takes the lock; the row itself is not needed.
    q->Open();
}

// Applies the refusals in a fixed order: unknown entry, final edition date, supervised account,
// locked journal, locked entry, validated entry. Forcer skips the last three only; the edition
// date and the supervised account stop a forced deletion too. What passes is deleted locally in
// one transaction and then online, while a validated entry goes to ExtournerEcriture.
TErreurEcriture TGenererEcriture::SupprimerOuExtournerEcriture(int EcrCode, bool Forcer, bool Interactif,
                                                              const TSurProgression& SurProgression, bool MajBalance,
                                                              bool ProposerExtourne, bool ReinitialiserORI,
                                                              bool IgnorerRazVisasNp1)
{
    using namespace genecr_suppression;
    // A temporary code names no stored entry.
    if (EcrCode < 0)
        return eeOk;
    // The entry's header.
    int annee = 0, mois = 0, jour = 0;
    QString journal, reference;
    bool sansLigne = false;
    {
        auto q = KWEBdd::CreerRequete(
            KBase, QString::asprintf("SELECT MAX(LE_JOUR) AS JOUR, ECR_MOIS, ECR_ANNEE, JNL_CODE, ECR_REF FROM ECRITURE "
                                     "LEFT JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE "
                                     "ECRITURE.ECR_CODE = %d GROUP BY JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_REF",
                                     EcrCode));
        if (q->Eof())
            return eeEcritureInexistante;
        // The left join separates two cases: no row means the entry does not exist, a row with a
        // null day means a header without lines. The null must be tested here, because AsInteger
        // below no longer shows it.
        sansLigne = q->FieldByName(QStringLiteral("JOUR"))->IsNull();
        annee = q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
        mois = q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
        // The entry is dated by its latest line: lines on the 3rd and the 17th give the 17th, and
        // the date checks below use that day.
        jour = q->FieldByName(QStringLiteral("JOUR"))->AsInteger();
        journal = q->FieldByName(QStringLiteral("JNL_CODE"))->AsString();
        reference = q->FieldByName(QStringLiteral("ECR_REF"))->AsString().trimmed();
    }
    // A header without lines is removed at once, before the date and lock checks, as there is no
    // line to archive or balance to correct. The caller gets the same code as for an entry that
    // does not exist.
    if (sansLigne) {
        {
            TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
            VerrouillerEnteteEcriture(EcrCode);
            SupprimerEnteteLocale(EcrCode, reference);
            transaction.Valider();
        }
        SupprimerEnLigne(EcrCode, true);
        return eeEcritureInexistante;
    }
    const TDateTime date = DateJour(annee, mois, jour);
    // Not on or before the final edition date.
    if (date <= DateEditionDefinitive())
        return eeInfDateEdDef;
    // Not subject to Forcer, unlike the journal, lock and validation checks that follow.
    if (::ControlerCompteSupervise(EcrCode, true))
        return eeCptSurpervise;
    // A locked journal: the reversal is offered instead.
    if (!Forcer && ControlerJournalBloque(journal, 2, true, date)) {
        if (ProposerExtourne) {
            // First day of the following month: May 2024 gives 01/06/2024, December 2024 gives
            // 01/01/2025.
            const TDateTime suivant = mois == 12 ? EncodeDate(annee + 1, 1, 1) : EncodeDate(annee, mois + 1, 1);
            // The question comes last, so the user is asked only when the reversal could be dated
            // that day: the journal is open then, and the day is past neither the shifted end of
            // the financial year nor the revision date.
            if (!ControlerJournalBloque(journal, 2, false, suivant) && suivant <= DateFinExerciceDecalee(1)
                && suivant <= DateRevision()
                && Confirmer(QStringLiteral("L'écriture déjà générée est sur un journal bloqué, souhaitez-vous "
                                            "extourner cette écriture au 1er jour du mois suivant ?"))) {
                return ExtournerEcriture(EcrCode, suivant);
            }
        }
        // Also reached when the reversal is not possible or the user declines it.
        return eeJournalBloque;
    }
    // A locked entry stays.
    if (!Forcer && ControlerEcritureBloquee(EcrCode, true))
        return eeEcritureBloquee;
    // The lines and the header go together or not at all.
    if (Forcer || !ControlerEcritureValidee(EcrCode, false)) {
        // Carries the outcome out of the transaction's scope. After a failure it stays false, the
        // block ends without Valider and the deletion is undone; only then does Relire run, so
        // that the tables show the restored rows.
        bool supprimee = false;
        std::vector<TMouvementEnLigne> mouvements;
        QStringList lettrageEnLigne;
        {
            TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
            try {
                mouvements = SupprimerLignesLocales(EcrCode, true, MajBalance, SurProgression, IgnorerRazVisasNp1,
                                                    lettrageEnLigne);
                supprimee = true;
            } catch (const std::exception& e) {
                KWELog::Signaler(QString::asprintf("Suppression de l'écriture %d : ", EcrCode) + QString::fromUtf8(e.what()));
            }
            if (supprimee) {
                // Comes after the lines and before the commit, so no committed state has the lines
                // gone and the header left.
                SupprimerEnteteLocale(EcrCode, reference);
                transaction.Valider();
            }
        }
        if (!supprimee) {
            Relire();
            return eeFichier;
        }
        if (ReinitialiserORI)
            ReinitialiserControleORI(reference, date, Interactif);
        // Sent only now that the local deletion is final: a rollback could not call back what the
        // copy had already received.
        SupprimerEnLigne(EcrCode, true, mouvements, lettrageEnLigne);
        return eeOk;
    }
    // A validated entry is reversed, when the user agrees.
    if (Interactif && !Confirmer(QStringLiteral("Cette écriture a été validée, souhaitez-vous l'extourner ?")))
        return eeEcritureValidee;
    // A date of zero keeps the entry's own year and month. Without a user to ask, the reversal
    // goes ahead directly.
    return ExtournerEcriture(EcrCode, 0);
}

// Removes the lines but keeps the header, locally and online, hence the false passed to
// SupprimerEnLigne. None of the date, journal, lock or validation checks is made here, so they are
// up to the caller, who also decides on unlettering and balance.
TErreurEcriture TGenererEcriture::SupprimerEcritureArchivee(int EcrCode, bool Delettrer, bool MajBalance,
                                                           const TSurProgression& SurProgression,
                                                           bool IgnorerRazVisasNp1)
{
    using namespace genecr_suppression;
    std::vector<TMouvementEnLigne> mouvements;
    QStringList lettrageEnLigne;
    try {
        // Declared inside the try, so the transaction has already been unwound when the handler
        // runs and Relire sees the restored rows.
        TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        mouvements = SupprimerLignesLocales(EcrCode, Delettrer, MajBalance, SurProgression, IgnorerRazVisasNp1,
                                            lettrageEnLigne);
        transaction.Valider();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::asprintf("Suppression des lignes de l'écriture %d : ", EcrCode)
                         + QString::fromUtf8(e.what()));
        Relire();
        return eeFichier;
    }
    SupprimerEnLigne(EcrCode, false, mouvements, lettrageEnLigne);
    return eeOk;
}

// Stores a mirror entry with debit and credit exchanged, and gives both entries the same "EXT-"
// reference. A DateExtourne of zero means the entry's own month and the day of its first line. A
// refusal returns its code, an exception is passed on, and in both cases what was stored is undone
// first.
TErreurEcriture TGenererEcriture::ExtournerEcriture(int EcrCode, TDateTime DateExtourne)
{
    struct TLigneExtournee {
        int Jour;
        QString Lib, Compte;
        Currency DebOrg, CreOrg;
    };
    std::vector<TLigneExtournee> lignes;
    QString reference, journal;
    QChar monnaie;
    int annee = 0, mois = 0;
    {
        // The entry's lines.
        auto q = KWEBdd::CreerRequete(
            genecr_suppression::KBase,
            QString::asprintf("SELECT ECR_REF, ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECRITURE.ECR_CODE, LE_JOUR, "
                              "LE_DEB_ORG, LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_PIECE, LE_LIB, CPT_CODE FROM ECRITURE "
                              "INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE "
                              "(ECRITURE.ECR_CODE = %d) ",
                              EcrCode));
        // The inner join also ends here for a header without lines, so lignes holds at least one
        // element when front() is called below.
        if (q->Eof())
            return eeEcritureInexistante;
        // The header's values are taken from the first row, before the loop moves the query past
        // it.
        reference = q->FieldByName(QStringLiteral("ECR_REF"))->AsString();
        journal = q->FieldByName(QStringLiteral("JNL_CODE"))->AsString();
        const QString mon = q->FieldByName(QStringLiteral("ECR_MON"))->AsString();
        monnaie = mon.isEmpty() ? QChar() : mon.at(0);
        annee = q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
        mois = q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
        for (; !q->Eof(); q->Next())
            lignes.push_back({q->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(),
                              q->FieldByName(QStringLiteral("LE_LIB"))->AsString(),
                              q->FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("LE_DEB_ORG"))->AsCurrency(),
                              q->FieldByName(QStringLiteral("LE_CRE_ORG"))->AsCurrency()});
    }
    // The reversal's day.
    int jour = lignes.front().Jour;
    // DecodeDate overwrites all three values, so that 01/06/2024 replaces the original year, month
    // and day. Either way, all the lines of the reversal share one day, whatever days the original
    // lines had.
    if (DateExtourne != TDateTime(0)) {
        DecodeDate(DateExtourne, annee, mois, jour);
    }
    // Storing the reversal, all or nothing, in one transaction of the dossier base with the
    // renaming of the reversed entry: a refused line, a refused validation (a question answered
    // No), a failure or a death of the process anywhere before the commit leaves neither the
    // reversal nor the new reference, and the refusal's code is the result. The transaction is
    // the builder's own where it opens one (the file engines, which read its new keys back inside
    // it; its online writes follow its commit), else one opened here for the whole.
    const QString nouvelle = QStringLiteral("EXT-") + reference;
    TKWEDataBase& base = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    const QString moteur = base.Moteur() ? base.Moteur()->NomMoteur() : QString();
    std::optional<TTransactionBase> transaction;
    if (moteur != QLatin1String("Jet") && moteur != QLatin1String("SQLite"))
        transaction.emplace(base);
    // Declared after the transaction, so it is destroyed before it and its destructor still runs
    // while the transaction object exists.
    TGenererEcriture extourne;
    // Everything of the reversal rolled back; the builder forgets the entry, so that its end
    // touches nothing (its codes may belong to another workstation's entry by then).
    auto abandonner = [&] {
        if (extourne.FTransactionEcriture) {
            DataModuleBDDCompta()->RetenirSimulation(false);
            // The builder's members are moved into locals before the rollback, so that the builder
            // no longer owns any of them. Locals are destroyed in reverse order, so the
            // transaction ends before the write turn is released.
            const std::unique_ptr<TTourEcritureDossier> tour = std::move(extourne.FTourEcriture);
            const std::unique_ptr<TTransactionBase> t = std::move(extourne.FTransactionEcriture);
            TThreadBalanceCpt* travailleur = std::exchange(extourne.FTravailleurEcriture, nullptr);
            // The movements waiting for the balance belong to an entry that will not exist, so
            // they are dropped; the worker is told of the end with an empty list after the
            // rollback.
            extourne.FMouvementsEcriture.clear();
            t->Annuler();
            extourne.AnnulerEcritureEnLigne();
            if (travailleur)
                travailleur->FinEcriture({});
        }
        if (transaction)
            transaction->Annuler();
        extourne.ListeLigneEcr.clear();
        extourne.FEcriture = TEcriture{};
        extourne.OublierEcritureAnnulee();
        genecr_suppression::Relire();
    };
    // Without a transaction (an engine that has none), the builder's own cancellation takes back
    // what it stored. A commit that failed has rolled back already.
    bool validation = false;
    // Chooses how to undo. With an open transaction, or once the commit has been attempted,
    // everything goes through abandonner; otherwise the builder cancels what it stored. A failure
    // while undoing is only logged, so that the caller still receives the original refusal or
    // exception.
    auto defaire = [&] {
        try {
            if (extourne.FTransactionEcriture || transaction || validation)
                abandonner();
            else
                extourne.Annuler();
        } catch (const std::exception& e) {
            KWELog::Signaler(QString::asprintf("Extourne de l'écriture %d : annulation : ", EcrCode) + QString::fromUtf8(e.what()));
        }
        genecr_suppression::Relire();
    };
    TErreurEcriture r = eeOk;
    try {
        r = extourne.InitEcriture(annee, uint8_t(mois), monnaie, journal, true, nouvelle, QString(), TEcrStatut::tesDefaut,
                                  -1, 0);
        // Stops at the first refused line, whose code stays in r and becomes the result.
        for (size_t i = 0; r == eeOk && i < lignes.size(); ++i) {
            const TLigneExtournee& l = lignes[i];
            // The credit is passed before the debit, which is the reversal itself: a line with
            // debit 120.00 and credit 0 is stored with debit 0 and credit 120.00. The amounts are
            // those of the ORG columns, matching the currency given to InitEcriture.
            r = extourne._AjouterLigne(uint8_t(jour), QString(), QString(), l.Lib, l.CreOrg, l.DebOrg, l.Compte, QString(),
                                       1.0, 0, QLatin1Char('R'), Currency(), QString(), QString(), QString(), false,
                                       Currency(), QString(), QString());
        }
        // Stores the reversal but leaves the transaction open, so that the new reference of the
        // reversed entry can join it before the commit.
        if (r == eeOk)
            r = extourne.ValiderDansTransaction(true);
        if (r == eeOk) {
            ExecuterDossier(QString::asprintf("UPDATE ECRITURE SET ECR_REF = :REF WHERE ECR_CODE=%d ", EcrCode),
                            [&nouvelle](TParametresInstruction& p) { p(QStringLiteral("REF")).SetAsString(nouvelle); },
                            TModeInstruction::Executer);
            // Set before the commit, not after: if the commit raises, defaire must not call the
            // builder's own cancellation, because the rollback has already taken place.
            validation = true;
            if (transaction) {
                TThreadBalanceCpt::Etape(QStringLiteral("Ecriture"));
                transaction->Valider();
                TThreadBalanceCpt::Etape(QStringLiteral("EcritureValidee"));
            }
            // The builder's transaction (and its online one after it) committed.
            extourne.ValiderTransactionEcriture();
            // The reversed entry's new reference online too; a copy that refuses it is owed the
            // entry (one the copy does not hold yet is owed already, and goes with its reference).
            if (DossierPublieWeb(false))
                try {
                    // Has its own handler because the local commit is done: an exception reaching
                    // the outer one would start undoing a reversal that is already final. The
                    // copy's row is found by the local code.
                    ExecuterCopie(QString::asprintf("UPDATE ECRITURE SET ECR_REF = :REF WHERE (ECR_CODE_MDB = %d)", EcrCode),
                                  [&nouvelle](TParametresInstruction& p) { p(QStringLiteral("REF")).SetAsString(nouvelle); });
                } catch (const std::exception& e) {
                    NoterEcritureDueEnLigne(EcrCode, QString::fromUtf8(e.what()));
                }
        }
    } catch (...) {
        // Catches every type of exception, undoes what was stored and passes the same exception
        // on.
        defaire();
        throw;
    }
    if (r != eeOk) {
        // Undone before it is logged, so the message that nothing is stored is written after the
        // cancellation has run.
        defaire();
        KWELog::Signaler(QString::asprintf("Extourne de l'écriture %d refusée (%s) : rien n'est enregistré", EcrCode,
                                           qUtf8Printable(LibelleErreurEcriture(r))));
        return r;
    }
    return eeOk;
}
