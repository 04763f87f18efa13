/*
 * Keeps an entry line's due dates and analytic lines in step between a list in memory and their
 * stored rows. Loading goes through LireLignes, which takes the rows from a cache filled once for
 * the whole entry or, without one, from a query on the single line. Adding and deleting run the
 * dossier statement first and touch the list afterwards, while a change replaces the record in the
 * list first. Due dates of a published dossier are also written online, where rows are matched by
 * their dossier code. FLeCode decides which line new records belong to, and FExportIN keeps
 * additions and deletions in memory.
 */
#include "accounting/ecritures/U_ListesEcriture.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/SysUtils.h"

template <class TEnreg>
TEnreg& TListeDansLigneEcr<TEnreg>::Element(int Idx)
{
    // With 3 records, 0 to 2 pass and -1 or 3 raises, so a caller that begins with Element stops
    // on a bad index before any statement runs.
    if (Idx < 0 || Idx >= int(FElements.size()))
        throw EGestion(QStringLiteral("Indice de liste hors limites (%1)").arg(Idx));
    return FElements[size_t(Idx)];
}

template <class TEnreg>
const TEnreg& TListeDansLigneEcr<TEnreg>::Element(int Idx) const
{
    // Shares the bounds check of the other overload; nothing is written through the cast and the
    // reference goes back out as const.
    return const_cast<TListeDansLigneEcr<TEnreg>*>(this)->Element(Idx);
}

// Element is defined here and not in the header, so other units link against these two
// instantiations; a list of another record type needs its own line here.
template class TListeDansLigneEcr<TEcheance>;
template class TListeDansLigneEcr<TAnalytique>;

namespace {

const QString KLeCodeKey = QStringLiteral("LeCodeKey");

// The online copy takes the date as "DATE(CONCAT(:ECH_ANNEE, '-', :ECH_MOIS, '-', :ECH_JOUR))".
void RemplirEcheance(TParametresInstruction& p, const TEcheance& e, bool EnLigne = false)
{
    // The online text has three date parameters where the dossier's has one: 5 March 2024 is bound
    // as 2024, 3 and 5, which the server joins as '2024-3-5'. LE_CODE and the due date's own code
    // are left to the caller, because they differ between the two bases.
    if (EnLigne) {
        int a = 0, m = 0, j = 0;
        DecodeDate(e.ECH_DATE, a, m, j);
        p(QStringLiteral("ECH_ANNEE")).SetAsInteger(a);
        p(QStringLiteral("ECH_MOIS")).SetAsInteger(m);
        p(QStringLiteral("ECH_JOUR")).SetAsInteger(j);
    } else
        p(QStringLiteral("ECH_DATE")).SetAsDate(e.ECH_DATE);
    p(QStringLiteral("ECH_MONTANT")).SetAsCurrency(e.ECH_MONTANT);
    p(QStringLiteral("ECH_VAL_ECR")).SetAsInteger(e.ECH_VAL_ECR);
    p(QStringLiteral("ECH_BQE_DOSSIER")).SetAsInteger(e.ECH_BQE_DOSSIER);
    p(QStringLiteral("ECH_BQE_TIERS")).SetAsInteger(e.ECH_BQE_TIERS);
    // A null character must become an empty text: QString built from it would hold one U+0000
    // character instead. PremierCaractere does the reverse on reading.
    p(QStringLiteral("ECH_REGL")).SetAsString(e.ECH_REGL.isNull() ? QString() : QString(e.ECH_REGL));
}

// Reads the rows of one line: from the cache (positioned on the line's first row) or from the
// statement given.
template <class F>
void LireLignes(int LgnEcr, TCacheEcriture* Cache, const QString& Requete, F Lire)
{
    if (Cache) {
        TKWEMemTable& t = Cache->Table();
        // A line without rows in the cache is an ordinary case: Lire is not called and the list
        // gets nothing.
        if (!t.FindKey({Variant(LgnEcr)}))
            return;
        // Relies on the rows of a line being adjacent: with line codes 7, 7, 9 and LgnEcr 7, Lire
        // runs twice and the loop stops on 9. Eof is tested first so that no field is read past
        // the last row.
        for (; !t.Eof() && t.FieldByName(QStringLiteral("LE_CODE"))->AsInteger() == LgnEcr; t.Next())
            Lire(static_cast<TDataSet&>(t));
        return;
    }
    // Without a cache each line costs one query. Its ORDER BY must match the order the cache's
    // query gives within a line, or the indexes of the records would depend on how they were
    // loaded.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Requete, false);
    q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(LgnEcr);
    q->Open();
    for (; !q->Eof(); q->Next())
        Lire(static_cast<TDataSet&>(*q));
}

// An empty column gives the null character, since at(0) needs at least one character.
QChar PremierCaractere(const QString& s) { return s.isEmpty() ? QChar() : s.at(0); }

}  // namespace

// ---- Caches ----

TCacheEcriture::TCacheEcriture(int EcrCode, const char* Requete)
{
    // The entry code replaces %1 in the text, so a derived class must supply exactly that marker.
    // The index on LE_CODE is what FindKey in LireLignes searches, hence a key of one value there.
    FTable = KWEBdd::CreerTableMemoireRequete(QStringLiteral("DB_D_COMPTA"), QString::fromLatin1(Requete).arg(EcrCode),
                                              mtcpoStructure, {KLeCodeKey}, {QStringLiteral("LE_CODE")}, {0}, KLeCodeKey);
}

// Defined here because the header only declares TKWEMemTable, and the unique_ptr needs the
// complete type to delete it.
TCacheEcriture::~TCacheEcriture() = default;

// The join is needed because the filter is on the entry code, read from LIGNE_ECRITURE, while the
// due dates are tied to a line. Sorting by LE_CODE first keeps each line's rows together for
// LireLignes.
TCacheEcheanceEcriture::TCacheEcheanceEcriture(int EcrCode)
    : TCacheEcriture(EcrCode, "SELECT ECHEANCE.* FROM LIGNE_ECRITURE INNER JOIN ECHEANCE ON LIGNE_ECRITURE.LE_CODE = "
                              "ECHEANCE.LE_CODE WHERE (LIGNE_ECRITURE.ECR_CODE = %1) ORDER BY ECHEANCE.LE_CODE, "
                              "ECH_DATE, ECH_CODE")
{
}

// Within a line the order is ANA_CODE alone, as in the query of ChargerAnalytique.
TCacheAnalytiqueEcriture::TCacheAnalytiqueEcriture(int EcrCode)
    : TCacheEcriture(EcrCode, "SELECT ANALYTIQUE.* FROM LIGNE_ECRITURE INNER JOIN ANALYTIQUE ON LIGNE_ECRITURE.LE_CODE "
                              "= ANALYTIQUE.LE_CODE WHERE (LIGNE_ECRITURE.ECR_CODE = %1) ORDER BY ANALYTIQUE.LE_CODE, "
                              "ANA_CODE")
{
}

// ---- Due dates ----

void TListeEcheances::Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                              int EchBqeTiers, QChar EchRegl, bool ModeRapide, int /*EchCode*/)
{
    // Checked before anything is stored or added, so a refused second due date leaves the list as
    // it was.
    if (FExportIN && !FElements.empty())
        throw EGestion(QStringLiteral("Dans un export IN il est impossible d'avoir plusieurs échéances !"));
    // The code starts as the export one and is replaced below when a row is really inserted.
    TEcheance e{FLeCode, KCodeExportIN, EchDate, EchMontant, EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl};
    if (!FExportIN) {
        e.ECH_CODE = ExecuterDossier(QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, "
                                                    "ECH_BQE_DOSSIER, ECH_BQE_TIERS, ECH_REGL) VALUES (:LE_CODE, "
                                                    ":ECH_DATE, :ECH_MONTANT, :ECH_VAL_ECR, :ECH_BQE_DOSSIER, "
                                                    ":ECH_BQE_TIERS, :ECH_REGL)"),
                                     [&](TParametresInstruction& p) {
                                         p(QStringLiteral("LE_CODE")).SetAsInteger(FLeCode);
                                         RemplirEcheance(p, e);
                                     },
                                     ModeRapide ? TModeInstruction::Inserer : TModeInstruction::InsererAutoInc);
    }
    // Reached only if the dossier insert did not raise, so a failed insert leaves no record in
    // memory.
    AjouterEnregCache(e);
    if (FExportIN || !DossierPublieWeb(false))
        return;
    ExecuterEnLigne([&] {
        // Line codes differ between the dossier and its copy, so the dossier's code is translated
        // first; 0 means there is no online line to attach the due date to, and the insert is
        // skipped.
        const int leCodeEnLigne = LigneEnLigneUnique(e.LE_CODE);
        if (leCodeEnLigne == 0)
            return;
        ExecuterCopie(QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, ECH_BQE_DOSSIER, "
                                     "ECH_BQE_TIERS, ECH_REGL, ECH_CODE_MDB) VALUES (:LE_CODE, DATE(CONCAT(:ECH_ANNEE, '-', "
                                     ":ECH_MOIS, '-', :ECH_JOUR)), :ECH_MONTANT, "
                                     ":ECH_VAL_ECR, :ECH_BQE_DOSSIER, :ECH_BQE_TIERS, :ECH_REGL, :ECH_CODE_MDB)"),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeEnLigne);
                          RemplirEcheance(p, e, true);
                          // The dossier's code is kept in the online row because Modifier and
                          // Supprimer search the copy by this column.
                          p(QStringLiteral("ECH_CODE_MDB")).SetAsInteger(e.ECH_CODE);
                      });
    });
}

void TListeEcheances::Modifier(int Idx, const TEcheance& Echeance)
{
    // Goes first so that an index out of range raises before either base is written.
    Element(Idx) = Echeance;
    if (Echeance.ECH_CODE == KCodeVide)
        throw EGestion(QStringLiteral("Impossible de modifier une échéance vide !"));
    ExecuterDossier(QStringLiteral("UPDATE ECHEANCE SET ECH_DATE = :ECH_DATE, ECH_MONTANT = :ECH_MONTANT, ECH_VAL_ECR = "
                                   ":ECH_VAL_ECR, ECH_BQE_DOSSIER = :ECH_BQE_DOSSIER, ECH_BQE_TIERS = :ECH_BQE_TIERS, "
                                   "ECH_REGL = :ECH_REGL, LE_CODE = :LE_CODE WHERE (ECH_CODE = :ECH_CODE)"),
                    [&](TParametresInstruction& p) {
                        RemplirEcheance(p, Echeance);
                        // Taken from the record and not from FLeCode: a record bearing another
                        // line code moves its row to that line.
                        p(QStringLiteral("LE_CODE")).SetAsInteger(Echeance.LE_CODE);
                        p(QStringLiteral("ECH_CODE")).SetAsInteger(Echeance.ECH_CODE);
                    },
                    TModeInstruction::Executer);
    if (!DossierPublieWeb(false))
        return;
    ExecuterEnLigne([&] {
        // Without its online line the online row is left alone (its line would become 0).
        const int leCodeEnLigne = LigneEnLigneUnique(Echeance.LE_CODE);
        if (leCodeEnLigne == 0)
            return;
        ExecuterCopie(QStringLiteral("UPDATE ECHEANCE SET ECH_DATE = DATE(CONCAT(:ECH_ANNEE, '-', :ECH_MOIS, '-', "
                                     ":ECH_JOUR)), ECH_MONTANT = :ECH_MONTANT, ECH_VAL_ECR = "
                                     ":ECH_VAL_ECR, ECH_BQE_DOSSIER = :ECH_BQE_DOSSIER, ECH_BQE_TIERS = :ECH_BQE_TIERS, "
                                     "ECH_REGL = :ECH_REGL, LE_CODE = :LE_CODE WHERE (ECH_CODE_MDB = :ECH_CODE)"),
                      [&](TParametresInstruction& p) {
                          RemplirEcheance(p, Echeance, true);
                          p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeEnLigne);
                          // The parameter has the same name as in the dossier statement, but here
                          // it is compared with ECH_CODE_MDB, so the dossier's code is bound in
                          // both.
                          p(QStringLiteral("ECH_CODE")).SetAsInteger(Echeance.ECH_CODE);
                      });
    });
}

void TListeEcheances::Supprimer(int Num)
{
    // In export mode no row was stored, so there is nothing to delete but the record in memory.
    if (!FExportIN) {
        const int code = Element(Num).ECH_CODE;
        if (code == KCodeVide)
            throw EGestion(QStringLiteral("Impossible de supprimer une échéance vide !"));
        // The dossier takes the Jet form "DELETE *", the online copy the plain "DELETE FROM".
        ExecuterDossier(QStringLiteral("DELETE * FROM ECHEANCE WHERE (ECH_CODE = :ECH_CODE)"),
                        [&](TParametresInstruction& p) { p(QStringLiteral("ECH_CODE")).SetAsInteger(code); },
                        TModeInstruction::Executer);
        if (DossierPublieWeb(false))
            ExecuterEnLigne([&] {
                // No translation of the line code is needed here, since ECH_CODE_MDB alone
                // identifies the row.
                ExecuterCopie(QStringLiteral("DELETE FROM ECHEANCE WHERE (ECH_CODE_MDB = :ECH_CODE)"),
                              [&](TParametresInstruction& p) { p(QStringLiteral("ECH_CODE")).SetAsInteger(code); });
            });
    }
    // Last, so that a dossier delete that raises leaves the record in the list. In export mode Num
    // is not checked beforehand and must be an existing index.
    SupprimerEnregCache(Num);
}

void TListeEcheances::ChargerEcheances(int LgnEcr, TCacheEcriture* Cache)
{
    // Later calls of Ajouter store under this line. The rows read are appended, so a caller
    // wanting only them starts from an empty list.
    FLeCode = LgnEcr;
    LireLignes(LgnEcr, Cache, QStringLiteral("SELECT * FROM ECHEANCE WHERE (LE_CODE = :LE_CODE) ORDER BY ECH_DATE, ECH_CODE"),
               [&](TDataSet& d) {
                   TEcheance e;
                   e.LE_CODE = d.FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
                   e.ECH_CODE = d.FieldByName(QStringLiteral("ECH_CODE"))->AsInteger();
                   e.ECH_DATE = d.FieldByName(QStringLiteral("ECH_DATE"))->AsDateTime();
                   e.ECH_MONTANT = d.FieldByName(QStringLiteral("ECH_MONTANT"))->AsCurrency();
                   e.ECH_VAL_ECR = d.FieldByName(QStringLiteral("ECH_VAL_ECR"))->AsInteger();
                   e.ECH_BQE_DOSSIER = d.FieldByName(QStringLiteral("ECH_BQE_DOSSIER"))->AsInteger();
                   e.ECH_BQE_TIERS = d.FieldByName(QStringLiteral("ECH_BQE_TIERS"))->AsInteger();
                   e.ECH_REGL = PremierCaractere(d.FieldByName(QStringLiteral("ECH_REGL"))->AsString());
                   AjouterEnregCache(e);
               });
}

// ---- Analytic lines ----

void TListeAnalytique::Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3, Currency AnaDebOrg,
                               Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv, bool ModeRapide,
                               Currency AnaQte, Currency AnaQte2)
{
    // Equal when both amounts are set or neither is: 120 and 0 pass, 120 and 120 raise, and so do
    // 0 and 0.
    if ((AnaDebOrg != Currency()) == (AnaCreOrg != Currency()))
        throw EGestion(QStringLiteral("Analytique : impossible de renseigner le débit et le crédit !"));
    int code = KCodeExportIN;
    if (!FExportIN) {
        // One of the two amounts is zero after the test above, so their sum is the amount that was
        // set, and the first argument tells its side: debit 0 and credit 80 give true and 80.
        code = InsererLigneAnalytique(AnaCreOrg != Currency(), AnaN1, AnaN2, AnaN3, AnaDebOrg + AnaCreOrg, FLeCode,
                                      Currency(), !ModeRapide);
        // In quick mode the record takes the empty code, which Modifier and Supprimer refuse
        // because no row could be found by it.
        if (ModeRapide)
            code = KCodeVide;
    }
    AjouterEnregCache({FLeCode, code, AnaN1, AnaN2, AnaN3, AnaDebOrg, AnaCreOrg, AnaDebPiv, AnaCrePiv, AnaQte, AnaQte2});
}

void TListeAnalytique::Modifier(int Idx, const TAnalytique& Analytique)
{
    // Also the bounds check: a bad index raises before the update.
    Element(Idx) = Analytique;
    if (Analytique.ANA_CODE == KCodeVide)
        throw EGestion(QStringLiteral("Impossible de modifer une ligne analytique vide !"));
    ExecuterDossier(QStringLiteral("UPDATE ANALYTIQUE SET ANA_N1 = :ANA_N1, ANA_N2 = :ANA_N2, ANA_N3 = :ANA_N3, "
                                   "ANA_DEB_ORG = :ANA_DEB_ORG, ANA_CRE_ORG = :ANA_CRE_ORG, ANA_DEB_PIV = :ANA_DEB_PIV, "
                                   "ANA_CRE_PIV = :ANA_CRE_PIV, ANA_QTE = :ANA_QTE, ANA_QTE2 = :ANA_QTE2, LE_CODE = "
                                   ":LE_CODE WHERE (ANA_CODE = :ANA_CODE)"),
                    [&](TParametresInstruction& p) {
                        p(QStringLiteral("ANA_N1")).SetAsString(Analytique.ANA_N1);
                        p(QStringLiteral("ANA_N2")).SetAsString(Analytique.ANA_N2);
                        p(QStringLiteral("ANA_N3")).SetAsString(Analytique.ANA_N3);
                        // The record's ANA_DEB and ANA_CRE go to the columns ending in _ORG;
                        // ChargerAnalytique makes the same match when reading.
                        p(QStringLiteral("ANA_DEB_ORG")).SetAsCurrency(Analytique.ANA_DEB);
                        p(QStringLiteral("ANA_CRE_ORG")).SetAsCurrency(Analytique.ANA_CRE);
                        p(QStringLiteral("ANA_DEB_PIV")).SetAsCurrency(Analytique.ANA_DEB_PIV);
                        p(QStringLiteral("ANA_CRE_PIV")).SetAsCurrency(Analytique.ANA_CRE_PIV);
                        p(QStringLiteral("ANA_QTE")).SetAsCurrency(Analytique.ANA_QTE);
                        p(QStringLiteral("ANA_QTE2")).SetAsCurrency(Analytique.ANA_QTE2);
                        p(QStringLiteral("LE_CODE")).SetAsInteger(Analytique.LE_CODE);
                        p(QStringLiteral("ANA_CODE")).SetAsInteger(Analytique.ANA_CODE);
                    },
                    TModeInstruction::Executer);
}

void TListeAnalytique::Supprimer(int Num)
{
    if (!FExportIN) {
        const int code = Element(Num).ANA_CODE;
        if (code == KCodeVide)
            throw EGestion(QStringLiteral("Impossible de supprimer une ligne analytique vide !"));
        // Unlike the due dates, neither this deletion nor Modifier runs a statement on the online
        // copy.
        ExecuterDossier(QStringLiteral("DELETE * FROM ANALYTIQUE WHERE (ANA_CODE = :ANA_CODE)"),
                        [&](TParametresInstruction& p) { p(QStringLiteral("ANA_CODE")).SetAsInteger(code); },
                        TModeInstruction::Executer);
    }
    SupprimerEnregCache(Num);
}

void TListeAnalytique::ChargerAnalytique(int LgnEcr, TCacheEcriture* Cache)
{
    // Sets the line for later additions and appends to the list, as ChargerEcheances does.
    FLeCode = LgnEcr;
    LireLignes(LgnEcr, Cache, QStringLiteral("SELECT * FROM ANALYTIQUE WHERE (LE_CODE = :LE_CODE) ORDER BY ANA_CODE"),
               [&](TDataSet& d) {
                   TAnalytique a;
                   a.LE_CODE = d.FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
                   a.ANA_CODE = d.FieldByName(QStringLiteral("ANA_CODE"))->AsInteger();
                   a.ANA_N1 = d.FieldByName(QStringLiteral("ANA_N1"))->AsString();
                   a.ANA_N2 = d.FieldByName(QStringLiteral("ANA_N2"))->AsString();
                   a.ANA_N3 = d.FieldByName(QStringLiteral("ANA_N3"))->AsString();
                   a.ANA_DEB = d.FieldByName(QStringLiteral("ANA_DEB_ORG"))->AsCurrency();
                   a.ANA_CRE = d.FieldByName(QStringLiteral("ANA_CRE_ORG"))->AsCurrency();
                   a.ANA_DEB_PIV = d.FieldByName(QStringLiteral("ANA_DEB_PIV"))->AsCurrency();
                   a.ANA_CRE_PIV = d.FieldByName(QStringLiteral("ANA_CRE_PIV"))->AsCurrency();
                   a.ANA_QTE = d.FieldByName(QStringLiteral("ANA_QTE"))->AsCurrency();
                   a.ANA_QTE2 = d.FieldByName(QStringLiteral("ANA_QTE2"))->AsCurrency();
                   AjouterEnregCache(a);
               });
}
