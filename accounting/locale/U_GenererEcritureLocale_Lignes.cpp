// Storing lines in the memory builder's entry (the public forms, the clean-up, the checks and the
// queries are the base's): the memory row with its pivot amounts and balance movement, and the
// accounts a line creates.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ChampsLigneEcriture.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"

#include <algorithm>

// Stores a line first as a row of the memory table, then in the cached list ListeLigneEcr, and
// queues its effect on the balance. EnregistrerLigneLocale does the row work: it creates a missing
// account if allowed, checks the line, writes the row and records the movement. A refusal comes
// back as an error code before the cache changes. In export mode there is no row and no movement,
// only the checks and the cached line. The methods share the memory table's cursor, so the order
// of calls matters.
TErreurEcriture TGenererEcritureLocale::AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert)
{
    TLigneEcriture l = ControlerChaineEnregEcr(EnregLigne);
    const TErreurEcriture r = ExportIN() ? ControlerLigne(l) : EnregistrerLigneLocale(l);
    if (r != eeOk)
        return r;
    // EnregistrerLigneLocale does not return the new code in the line; it leaves the cursor on the
    // row, so read the code before anything else moves that cursor.
    l.LE_CODE = ExportIN() ? KCodeExportIN
                           : KbmMemTableLigneEcritureLocal.FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
    // The line must be cached before its analytics, since the automatic split looks it up in
    // ListeLigneEcr by code.
    InsererLigneCache(l, IndexInsert);
    CalculerAnalytiqueLigne(l);
    return r;
}

// Inserts the line, then moves the following ones down by one: at index 1 among orders 1, 2, 3,
// the old 2 and 3 become 3 and 4. The new line keeps the order the caller gave it.
TErreurEcriture TGenererEcritureLocale::InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TErreurEcriture r = AjouterEnregLigne(EnregLigne, Index);
    if (r != eeOk)
        return r;
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    for (size_t i = size_t(Index) + 1; i < ListeLigneEcr.size(); ++i) {
        TLigneEcriture& l = *ListeLigneEcr[i];
        ++l.LE_ORDRE;
        // The cached order has already moved; the row follows only if the table holds that code.
        if (!ExportIN() && t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {})) {
            t.Edit();
            t.FieldByName(QStringLiteral("LE_ORDRE"))->SetAsInteger(l.LE_ORDRE);
            t.Post();
        }
    }
    return r;
}

TErreurEcriture TGenererEcritureLocale::EnregistrerLigneLocale(TLigneEcriture& Ligne)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    if (FCreerCompte) {
        const Variant cpt(Ligne.CPT_CODE);
        // An account counts as missing only when neither table knows it.
        if (!dm->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), cpt, {})
            && !dm->TableCOLLECTIF()->Locate(QStringLiteral("CPT_CODE"), cpt, {})) {
            // AutoriserCreationCompte is called only when neither flag already allows the
            // creation.
            if (!(FGenCompteAuto || FAutoriserCreationCptSansFct || AutoriserCreationCompte(Ligne.CPT_CODE)))
                return eeCptInterdit;
            CreerCompteLigne(Ligne.CPT_CODE, QString());
        }
    }
    ControlerSaisieLigne(Ligne);
    // The memory row is not touched before this check, so a refused line leaves the table
    // unchanged.
    const TErreurEcriture r = ControlerLigne(Ligne);
    if (r != eeOk)
        return r;
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    const bool nouvelle = Ligne.LE_CODE == KCodeVide;
    int code = Ligne.LE_CODE;
    // What the row of a rewritten line moved on the balance.
    TEtatLigneBalance ancienne;
    // Read only for a line rewritten: a new line needs neither date.
    TDateTime revision = 0, fin = 0;
    if (nouvelle) {
        code = NouveauCodeLigne();
        t.Append();
    } else {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(code), {}))
            throw EGestion(QString::asprintf("Ligne %d non trouvée", code));
        // Must be read before the write below replaces these values: the balance correction needs
        // the old account, amounts and date.
        ancienne = {f("CPT_CODE")->AsString(), f("LE_DEB_PIV")->AsCurrency(), f("LE_CRE_PIV")->AsCurrency(),
                    DateLigneCoupee(f("LE_JOUR")->AsInteger())};
        revision = DateRevision();
        fin = DateFinExerciceEnCours();
        t.Edit();
    }
    const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, Ligne.LE_JOUR);
    Currency debPiv = Ligne.LE_DEB_ORG, crePiv = Ligne.LE_CRE_ORG;
    // A failed write leaves the row as it was: a new row is dropped, an existing one keeps its
    // old values instead of staying half-written in edit state.
    try {
        if (nouvelle)
            f("LE_CODE")->SetAsInteger(code);
        EcrireChampsLigneEcriture(t, FEcriture, Ligne, date, true, debPiv, crePiv);
        // The handler runs with the fields filled but not yet posted; if it throws, the row is
        // cancelled like any failed write.
        if (FSurAvantValiderLIGNE_ECRITURE)
            FSurAvantValiderLIGNE_ECRITURE(this);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse)
            t.Cancel();
        throw;
    }
    // Puts the cursor back on the written row, which AjouterEnregLigne relies on to read the code.
    t.Locate(QStringLiteral("LE_CODE"), Variant(code), {});
    KWELog::Ecrire(QStringLiteral("Resynchronisation de la ligne d'écriture"));
    if (EcrBrivolaExiste()) {
        PreparerCompteSelvo(Ligne.CPT_CODE);
        PreparerLigneEcritureSelvo(Ligne, debPiv, crePiv);
    }
    if (nouvelle) {
        AjouterMouvementBalance(MouvementLigne(Ligne.CPT_CODE, debPiv, crePiv, date));
    } else {
        // A rewritten line already counts in the balance, so its movements are worked out from
        // both states: a debit going from 100 to 120 on the same account and date must move it by
        // 20, not by 120.
        for (const TMouvementLigne& m :
             MouvementsLigneReecrite(ancienne, {Ligne.CPT_CODE, debPiv, crePiv, date}, revision, fin))
            AjouterMouvementBalance(MouvementLigne(m.CPT_CODE, m.Debit, m.Credit, m.Date));
    }
    return eeOk;
}

// The lock covers only the addition of the account and is released on both paths; the completion
// runs after the unlock.
void TGenererEcritureLocale::CreerCompteLigne(const QString& Code, const QString& Libelle)
{
    TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
    const std::vector<TKWETable*> verrou{&comptes};
    if (!comptes.Active())
        comptes.Open();
    KWEBdd::BloquerTables(verrou);
    try {
        AjouterNouveauCompte(comptes, Code, Libelle);
    } catch (...) {
        KWEBdd::DebloquerTables(verrou);
        throw;
    }
    KWEBdd::DebloquerTables(verrou);
    CompleterCompteCree(comptes, Code, Libelle, QStringLiteral("TGenererEcritureLocale.CreerCompteLigne"));
}

void TGenererEcritureLocale::CreerCompteManquant(const QString& Code, const QString& Libelle)
{
    CreerCompteLigne(Code, Libelle);
}

// Debit minus credit of the row under the cursor, with no sum over the table, so the caller's
// position decides the result. An empty table gives zero.
Currency TGenererEcritureLocale::ObtenirSoldePivot()
{
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    if (t.RecordCount() == 0)
        return Currency();
    return t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
}
