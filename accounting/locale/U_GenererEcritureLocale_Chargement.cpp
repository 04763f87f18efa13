// Loading a stored entry into the memory builder (full, partial, or again from the memory tables;
// the records read by the base), changing its lines and deleting them: a stored line leaves the
// dossier base and its online copy at once, a line that exists only in memory leaves the memory
// tables.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <algorithm>

namespace chargement {

// The header columns a load copies from the dossier base.
const char* const KChampsEcriture[] = {
    "ECR_CODE", "ECR_ANNEE", "ECR_MOIS", "ECR_MON", "ECR_EXT", "ECR_REF", "JNL_CODE", "ECR_GED", "ECR_BRIVOLA",
    "ECR_STATUT", "ECR_NOTE", "ECR_URL", "ECR_NUM_FEC", "ECR_COL_VAL", "ECR_DATE_VAL", "ECR_COL_SAI", "ECR_DATE_SAI",
    "ECR_COL_ORG", "ECR_DATE_ORG", "ECR_TYPE_FACT", "ECR_EIC"};

// The line columns a load copies. LE_DATE_LET goes with them: the line record reads it back and
// writes it again when the line changes, so a lettered line would lose its lettering date.
const char* const KChampsLigne[] = {
    "ECR_CODE", "LE_CODE", "LE_JOUR", "LE_PIECE", "LE_FACTURE", "LE_LIB", "LE_LET", "LE_LETP1", "LE_LET_PARTIEL",
    "LE_ANC", "LE_RAPP", "LE_DEB_ORG", "LE_CRE_ORG", "LE_VAL_ECR", "LE_FOLIO", "LE_BQE_DOSSIER", "LE_BQE_TIERS",
    "LE_REGL", "LE_ORDRE", "CPT_CODE", "TVA_CODE", "LE_QTE", "LE_CPT_TRF", "LE_DEB_PIV", "LE_CRE_PIV", "LE_GED",
    "LE_TAUX", "LE_DATE_TVA", "LE_CONV", "LE_NOTE", "LE_URL", "UN_CODE", "LE_CHAMP_LIBRE1", "LE_CHAMP_LIBRE2",
    "LE_QTE2", "UN_CODE2", "LE_INFOS_EIC", "LE_DATE_LET"};

// Appends to Dest a row with the columns of Source that both have.
template <size_t N>
void CopierEnreg(TDataSet& Source, TKWEMemTable& Dest, const char* const (&Champs)[N])
{
    Dest.Append();
    try {
        for (const char* c : Champs) {
            const QString nom = QString::fromLatin1(c);
            TField* s = Source.FindField(nom);
            TField* d = Dest.FindField(nom);
            if (s && d)
                d->SetValue(s->Value());
        }
        Dest.Post();
    } catch (...) {
        if (Dest.State() != dsBrowse)
            Dest.Cancel();
        throw;
    }
}

// Lines created in memory (codes below -1) keep their creation order; the others are ascending.
bool ComparerCodesLignes(const std::unique_ptr<TLigneEcriture>& A, const std::unique_ptr<TLigneEcriture>& B)
{
    if (A->LE_CODE < -1 && B->LE_CODE < -1)
        return A->LE_CODE > B->LE_CODE;
    return A->LE_CODE < B->LE_CODE;
}

// The tables are unlocked however the work ends.
template <class F>
void SousVerrou(const std::vector<TKWETable*>& Tables, F Travail)
{
    KWEBdd::BloquerTables(Tables);
    try {
        Travail();
    } catch (...) {
        KWEBdd::DebloquerTables(Tables);
        throw;
    }
    KWEBdd::DebloquerTables(Tables);
}

void Ouvrir(TKWETable& Table)
{
    if (!Table.Active())
        Table.Open();
}

}  // namespace chargement


// ---- Loading ----

void TGenererEcritureLocale::Charger(int EcrCode, bool Partiel, bool RechargementLocal)
{
    // In multi-entry mode a load from the base replaces the memory tables: while entries wait
    // there for the synchronisation (their rows and balance movements), it is refused, so that
    // no movement outlives its line.
    if (!RechargementLocal && ModeDeGeneration == tmgeMultiEcriture) {
        bool enAttente = !ListeBalanceASynchro.empty();
        TKWEMemTable& memEcr = KbmMemTableEcritureLocal;
        for (memEcr.First(); !enAttente && !memEcr.Eof(); memEcr.Next())
            enAttente = memEcr.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() < 0;
        if (enAttente)
            throw EGestion(QString::asprintf("Chargement de l'écriture %d impossible : des écritures attendent la "
                                             "synchronisation !",
                                             EcrCode));
    }
    // The entry's run still under way is waited for before anything of the builder changes: a
    // wait given up leaves the entry in progress as it was.
    if (const auto it = DictionnaireSynchroEnCours.find(EcrCode); it != DictionnaireSynchroEnCours.end()) {
        const TTourEcritureBase::TObjet objet(QStringLiteral("Chargement de l'écriture"));
        if (it->second->ObtenirAvancementSynchro().Etat == ttesEnCours)
            it->second->AttendreFin();
    }
    const bool memeEcriture = Partiel && FEcriture.ECR_CODE == EcrCode;
    FChargementPartiel = Partiel;
    if (!memeEcriture)
        FInitBrivola = false;
    ReinitialiserCache(!RechargementLocal);
    AvertNp1 = true;
    FEcriture.ECR_CODE = EcrCode;
    AttendreSynchroEcriture();
    const int code = FEcriture.ECR_CODE;

    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& ecritures = *dm->TableECRITURE();
    TKWETable& lignes = *dm->TableLIGNE_ECRITURE();
    TKWEMemTable& memEcr = KbmMemTableEcritureLocal;
    TKWEMemTable& memLgn = KbmMemTableLigneEcritureLocal;
    chargement::SousVerrou({&ecritures, &lignes}, [&] {
        if (!RechargementLocal) {
            chargement::Ouvrir(ecritures);
            chargement::Ouvrir(lignes);
            auto surEcriture = [&] {
                return (!ecritures.Eof() && ecritures.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == code)
                       || ecritures.Locate(QStringLiteral("ECR_CODE"), Variant(code), {});
            };
            if (!surEcriture()) {
                KWEBdd::RafraichirTables({&ecritures, &lignes});
                if (!surEcriture())
                    throw EGestion(QString::asprintf("L'écriture %d n'a pas été trouvée sur le serveur", code));
            }
            memEcr.EmptyTable();
            chargement::CopierEnreg(ecritures, memEcr, chargement::KChampsEcriture);
        } else if (!memEcr.Locate(QStringLiteral("ECR_CODE"), Variant(code), {})) {
            throw EGestion(QString::asprintf("L'écriture %d n'a pas été trouvée sur le serveur", code));
        }
        FEcriture = LireEnteteEcriture(memEcr, code, true);
        if (!Partiel && DossierPublieWeb(false)) {
            try {
                DeterminerEtatBrivola();
            } catch (const std::exception& x) {
                KweMessageDlg::Afficher(QStringLiteral("STOP : ") + QString::fromUtf8(x.what()), mtWarning,
                                        TMsgDlgButtons{mbOK});
            }
        }
        if (!RechargementLocal) {
            memLgn.EmptyTable();
            for (lignes.First(); !lignes.Eof(); lignes.Next())
                if (lignes.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == code)
                    chargement::CopierEnreg(lignes, memLgn, chargement::KChampsLigne);
        }
    });

    TCachesChargement caches;
    // The rows of other entries held in memory are not this entry's lines.
    std::vector<std::unique_ptr<TLigneEcriture>> chargees;
    for (memLgn.First(); !memLgn.Eof(); memLgn.Next()) {
        auto f = [&memLgn](const char* n) { return memLgn.FieldByName(QString::fromLatin1(n)); };
        if (f("ECR_CODE")->AsInteger() != code)
            continue;
        // The conversion-gap line is computed again at validation; its stored row and its balance
        // stay as they are until the entry is synchronised again.
        if (FGestionEcartConv && f("LE_CONV")->AsBoolean())
            continue;
        const int leCode = f("LE_CODE")->AsInteger();
        if (FSurChargerEcriture)
            FSurChargerEcriture(leCode);
        auto l = LireLigneEcriture(memLgn, true, false);
        if (!Partiel)
            ChargerListesLigne(*l, caches);
        chargees.push_back(std::move(l));
    }
    std::stable_sort(chargees.begin(), chargees.end(), chargement::ComparerCodesLignes);
    ListeLigneEcr = std::move(chargees);
}

// ---- Changing a line ----

TErreurEcriture TGenererEcritureLocale::ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TLigneEcriture ancienne = *ListeLigneEcr.at(size_t(Index));
    TLigneEcriture nouvelle = EnregLigne;
    const bool delettrer = PreparerLigneModifiee(ancienne, nouvelle);
    RenommerPieceAncienJournal(nouvelle, Index);
    nouvelle = ControlerChaineEnregEcr(nouvelle);
    const TErreurEcriture r = ExportIN() ? eeOk : EnregistrerLigneLocale(nouvelle);
    if (r != eeOk)
        return r;
    if (delettrer)
        DelettrerLigne(ancienne.CPT_CODE, ancienne.LE_LET, ancienne.LE_LET_PARTIEL, ancienne.LE_CODE);
    ModifierEnregLigneCache(Index, nouvelle);
    CalculerAnalytiqueLigne(nouvelle);
    return r;
}

// ---- Deleting a line ----

void TGenererEcritureLocale::SupprimerEnregLigne(int NumLgn)
{
    const TLigneEcriture l = *ListeLigneEcr.at(size_t(NumLgn));
    if (!ExportIN()) {
        TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
        int code = l.LE_CODE;
        bool trouvee = t.Locate(QStringLiteral("LE_CODE"), Variant(code), {});
        if (!trouvee) {
            code = ObtenirLeCodeDistant(FEcriture.ECR_CODE, l.LE_CODE);
            trouvee = t.Locate(QStringLiteral("LE_CODE"), Variant(code), {});
        }
        if (trouvee) {
            // A stored line leaves the balance at once. A line known only in memory has its
            // addition still pending: the removal waits with it, so the balance never counts one
            // without the other.
            const TMouvementBalance retrait =
                MouvementLigne(t.FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
                               Currency() - t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(),
                               Currency() - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency(),
                               DateLigneCoupee(t.FieldByName(QStringLiteral("LE_JOUR"))->AsInteger()));
            if (code >= 0)
                AppliquerMouvement(retrait);
            else
                AjouterMouvementBalance(retrait);
            t.Delete();
        }
        if (!l.LE_LET.trimmed().isEmpty())
            DelettrerLigne(l.CPT_CODE, l.LE_LET, l.LE_LET_PARTIEL, code);
        SupprimerAnalytiqueLigne(code);
        if (code >= 0) {
            TDataModuleBDDCompta* dm = DataModuleBDDCompta();
            TKWETable& ecritures = *dm->TableECRITURE();
            TKWETable& lignes = *dm->TableLIGNE_ECRITURE();
            const int ecrCode = ObtenirEcrCodeDistant(FEcriture.ECR_CODE);
            chargement::SousVerrou({&ecritures, &lignes}, [&] {
                chargement::Ouvrir(ecritures);
                chargement::Ouvrir(lignes);
                if ((ecritures.Eof() || ecritures.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() != ecrCode)
                    && !ecritures.Locate(QStringLiteral("ECR_CODE"), Variant(ecrCode), {}))
                    throw EGestion(QString::asprintf("écriture %d non trouvée !", ecrCode));
                if (!lignes.Locate(QStringLiteral("LE_CODE"), Variant(code), {}))
                    throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", code));
                KWEBdd::SupprimerEnreg(lignes);
            });
            if (DossierPublieWeb(false) && !IgnorerSynchroMySQL()) {
                SupprimerAnalytiqueLigneEnLigne(code);
                ExecuterEnLigne([code] {
                    ExecuterCopie(QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB = :LE_CODE_MDB)"),
                                  [code](TParametresInstruction& p) {
                                      p(QStringLiteral("LE_CODE_MDB")).SetAsInteger(code);
                                  });
                });
            }
        }
    }
    ListeLigneEcr.erase(ListeLigneEcr.begin() + NumLgn);
}

// ---- VAT on receipts ----

bool TGenererEcritureLocale::ObtenirLigneListeRepartTVAASynchro(int LeCode) const
{
    return std::any_of(ListeRepartTVAASynchro.begin(), ListeRepartTVAASynchro.end(),
                       [LeCode](const TRepartitionTVA& r) { return r.LE_CODE == LeCode; });
}

bool TGenererEcritureLocale::TesterEncaissementBloquant(const QString& CptCodeSrc, const QString& CptCodeDest,
                                                        int LeCode)
{
    if (!ObtenirLigneListeRepartTVAASynchro(LeCode))
        return false;
    const QString src = CptCodeSrc.trimmed(), dest = CptCodeDest.trimmed();
    auto cote = [](const QString& Cpt, QChar Lettre, bool (*Acompte)(const QString&)) {
        return Cpt.startsWith(Lettre) || Acompte(Cpt);
    };
    const bool sortClient = cote(src, QLatin1Char('C'), EstCompteAcompteClient)
                            && !cote(dest, QLatin1Char('C'), EstCompteAcompteClient);
    const bool sortFournisseur = cote(src, QLatin1Char('F'), EstCompteAcompteFournisseur)
                                 && !cote(dest, QLatin1Char('F'), EstCompteAcompteFournisseur);
    if (!sortClient && !sortFournisseur)
        return false;
    KweMessageDlg::Afficher(QStringLiteral("Impossible de modifier sans supprimer la TVA sur encaissement !"), mtWarning,
                            TMsgDlgButtons{mbOK});
    return true;
}
