// The direct entry builder's lines: storing, inserting, modifying and removing them (the public
// forms are the base's), the line write with its account creation and balance movements, due
// dates, analytic lines with the automatic split's storage, and the VAT-on-receipts splits.
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_ChampsLigneEcriture.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <set>
#include <utility>

namespace genecr_lignes {

TKWETable& OuverteL(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

}  // namespace genecr_lignes

// ---- Adding lines ----

TErreurEcriture TGenererEcriture::AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert)
{
    TLigneEcriture l = ControlerChaineEnregEcr(EnregLigne);
    int code = KCodeExportIN;
    const TErreurEcriture r = ExportIN() ? ControlerLigne(l) : EnregistrerLigne(l, code);
    if (r != eeOk)
        return r;
    l.LE_CODE = code;
    InsererLigneCache(l, IndexInsert);
    CalculerAnalytiqueLigne(l);
    return r;
}

TErreurEcriture TGenererEcriture::InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TErreurEcriture r = AjouterEnregLigne(EnregLigne, Index);
    if (r != eeOk)
        return r;
    const TLigneEcriture& inseree = *ListeLigneEcr.at(size_t(std::clamp(Index, 0, int(ListeLigneEcr.size()) - 1)));
    if (!ExportIN()) {
        auto verrou = VerrouDonnees();
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            QString::asprintf("UPDATE LIGNE_ECRITURE SET LE_ORDRE = LE_ORDRE + 1 WHERE ((ECR_CODE = %d) "
                                              "AND (LE_ORDRE >= %d) AND (LE_CODE <> %d))",
                                              FEcriture.ECR_CODE, inseree.LE_ORDRE, inseree.LE_CODE));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableLIGNE_ECRITURE()});
        if (DossierPublieWeb(false) && EcrBrivolaExiste())
            KWEBdd::ExecuterSQL(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                QString::asprintf("update ecriture inner join ligne_ecriture on ecriture.ecr_code = "
                                                  "ligne_ecriture.ecr_code set ligne_ecriture.le_ordre = le_ordre + 1 "
                                                  "where ((ecr_code_mdb = %d) and (le_ordre >= %d) and (le_code_mdb <> %d))",
                                                  FEcriture.ECR_CODE, inseree.LE_ORDRE, inseree.LE_CODE));
    }
    for (size_t i = size_t(Index) + 1; i < ListeLigneEcr.size(); ++i)
        ++ListeLigneEcr[i]->LE_ORDRE;
    return r;
}

// ---- The journal's type ----

const QString& TGenererEcriture::TypeJournalEcriture()
{
    if (!FTypeJournalLu || FJournalType != FEcriture.JNL_CODE) {
        TypeJournal(FEcriture.JNL_CODE, FTypeJournal);
        FJournalType = FEcriture.JNL_CODE;
        FTypeJournalLu = true;
    }
    return FTypeJournal;
}

// ---- Line write ----

TErreurEcriture TGenererEcriture::EnregistrerLigne(const TLigneEcriture& Ligne, int& LeCodeEcrit)
{
    // The checks read the dossier inside the entry's transaction: ended by the server meanwhile,
    // the entry is written again whole and the line checked again.
    TErreurEcriture controle = eeOk;
    Reprendre([&] {
        controle = eeOk;
        auto verrou = VerrouDonnees();
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        // Account creation.
        if (FCreerCompte) {
            const Variant cpt(Ligne.CPT_CODE);
            if (!genecr_lignes::OuverteL(dm->TableCOMPTE()).Locate(QStringLiteral("CPT_CODE"), cpt, {})
                && !genecr_lignes::OuverteL(dm->TableCOLLECTIF()).Locate(QStringLiteral("CPT_CODE"), cpt, {})) {
                QString libelle = Ligne.LE_LIB.trimmed();
                if (libelle.isEmpty())
                    libelle = QStringLiteral("Compte %1").arg(Ligne.CPT_CODE);
                if (!(FGenCompteAuto || FAutoriserCreationCptSansFct || AutoriserCreationCompte(Ligne.CPT_CODE))) {
                    controle = eeCptInterdit;
                    return;
                }
                CreerCompteAutomatique(Ligne.CPT_CODE, libelle);
            }
        }
        // The input checks and the line's controls.
        ControlerSaisieLigne(Ligne);
        controle = ControlerLigne(Ligne);
    });
    if (controle != eeOk)
        return controle;
    // Checked once: the write goes again with the whole entry when the server ended it.
    Reprendre([&] { StockerLigne(Ligne, LeCodeEcrit); });
    return eeOk;
}

void TGenererEcriture::StockerLigne(const TLigneEcriture& Ligne, int& LeCodeEcrit)
{
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // The balance semaphore from before the line is stored until its movement is applied: a
    // rebuild on another workstation, which holds it from its computation to its commit, sees the
    // line and its movement both or neither. (A movement applied at the commit takes it then:
    // the line is not seen before.)
    PositionnerEcriture();
    const bool reserver = FMAJBalance && !FBalanceThreadSecondaire && !MouvementsDifferes();
    const QString collaborateur = CodeCollaborateurEnCours();
    if (reserver)
        TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Enregistrement de la ligne"), collaborateur);
    FSemaphoreLigneTenu = reserver;
    auto liberer = [&] {
        FSemaphoreLigneTenu = false;
        if (!reserver)
            return;
        try {
            Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), collaborateur);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TGenererEcriture : sémaphore de la balance : ") + QString::fromUtf8(e.what()));
        }
    };
    try {
        EcrireLigneEtMouvement(Ligne, genecr_lignes::OuverteL(dm->TableLIGNE_ECRITURE()), LeCodeEcrit);
    } catch (...) {
        liberer();
        throw;
    }
    liberer();
}

void TGenererEcriture::EcrireLigneEtMouvement(const TLigneEcriture& Ligne, TKWETable& t, int& LeCodeEcrit)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    const bool nouvelle = Ligne.LE_CODE == KCodeVide;
    // What the stored row of a changed line moved on the balance.
    TEtatLigneBalance ancienne;
    // The review date decides only where a changed line's old movement went: a new line does not
    // read it.
    const TDateTime revision = nouvelle ? TDateTime(0) : DateRevision(), finN = DateFinExerciceEnCours();
    if (nouvelle) {
        KWEBdd::AjouterEnreg(t, int(ListeLigneEcr.size()));
        // Written again after the server ended the entry: the line keeps its code.
        if (FCodeLigneImpose > 0) {
            f("LE_CODE")->SetAsInteger(std::exchange(FCodeLigneImpose, 0));
            t.ChampAutoIncForce = true;
        }
    } else {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(Ligne.LE_CODE), {}))
            throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", Ligne.LE_CODE));
        ancienne = {f("CPT_CODE")->AsString(), f("LE_DEB_PIV")->AsCurrency(), f("LE_CRE_PIV")->AsCurrency(),
                    DateLigneCoupee(f("LE_JOUR")->AsInteger())};
        KWEBdd::EditerEnreg(t);
    }
    // The row's columns, the pivot amounts converted.
    const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, Ligne.LE_JOUR);
    Currency debPiv = Ligne.LE_DEB_ORG, crePiv = Ligne.LE_CRE_ORG;
    try {
        EcrireChampsLigneEcriture(t, FEcriture, Ligne, date, false, debPiv, crePiv);
        if (FSurAvantValiderLIGNE_ECRITURE)
            FSurAvantValiderLIGNE_ECRITURE(this);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse && t.State() != dsInactive)
            t.Cancel();
        throw;
    }
    LeCodeEcrit = f("LE_CODE")->AsInteger();
    // Balance. A line and its movement go in together or not at all: a new line whose
    // movement fails is taken off the base again; a changed line whose movements cannot all be
    // applied stays as posted, and the dossier is marked for a balance rebuild. A movement the
    // dossier holds but the online copy refused keeps its line: the copy is owed both.
    try {
        // Under the semaphore EnregistrerLigne holds, MAJBalance does not take it again.
        auto mouvement = [this](TMouvementBalance M) {
            M.SemaphoreBalanceTenu = FSemaphoreLigneTenu;
            MouvementImmediat(M);
        };
        if (nouvelle) {
            mouvement(MouvementLigne(Ligne.CPT_CODE, debPiv, crePiv, date));
        } else {
            for (const TMouvementLigne& m :
                 MouvementsLigneReecrite(ancienne, {Ligne.CPT_CODE, debPiv, crePiv, date}, revision, finN))
                mouvement(MouvementLigne(m.CPT_CODE, m.Debit, m.Credit, m.Date));
        }
    } catch (const EBalanceEnLigneRefusee& e) {
        NoterEcritureDueEnLigne(FEcriture.ECR_CODE, QString::fromUtf8(e.what()));
        try {
            std::set<QString> comptes{Ligne.CPT_CODE};
            if (!ancienne.CPT_CODE.isEmpty())
                comptes.insert(ancienne.CPT_CODE);
            NoterBalancesDuesEnLigne(*dm->DatabaseD_COMPTA(), comptes);
        } catch (const std::exception& n) {
            KWELog::Signaler(QStringLiteral("Copie en ligne : la balance due du compte %1 n'a pas pu être notée : %2")
                                 .arg(Ligne.CPT_CODE, QString::fromUtf8(n.what())));
        }
        throw;
    } catch (...) {
        bool retiree = false;
        if (nouvelle) {
            try {
                if (t.Locate(QStringLiteral("LE_CODE"), Variant(LeCodeEcrit), {})) {
                    t.Delete();
                    retiree = true;
                }
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("TGenererEcriture : la ligne %1 sans son mouvement n'a pas pu être retirée : %2")
                                     .arg(LeCodeEcrit)
                                     .arg(QString::fromUtf8(e.what())));
            }
        }
        // Nothing of a transaction the server ended stays: the line went with it.
        if (!retiree && !(FTransactionEcriture && FTransactionEcriture->Interrompue()))
            dm->MarquerBalanceARecalculer();
        throw;
    }
    // Online mirror, once the line and its movement are in; what the copy refuses is owed to it.
    // An entry the copy did not hold when it was read may be there now: owed, it was sent since
    // by another workstation, whose send this write waited for (the entry's rows are held until
    // it ends); asked again, so that the change reaches the copy.
    if (FInitBrivola && !FEcrBrivolaExiste && DossierPublieWeb(false))
        DeterminerEtatBrivola();
    if (EcrBrivolaExiste())
        EcrireEnLigne([&] {
            // Within the entry's copy transaction, its accounts are looked for there at its end, all at once.
            if (FEcritureEnLigneOuverte)
                FComptesEnLigneVus.insert(Ligne.CPT_CODE);
            else if (KWEBdd::RecupererValeurChampStr(dm->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("COMPTE"),
                                                     QStringLiteral("CPT_CODE"), Ligne.CPT_CODE, QStringLiteral("CPT_CODE"))
                         .isEmpty())
                AjouterCompteEnLigne(genecr_lignes::OuverteL(dm->TableCOMPTE()), Ligne.CPT_CODE);
            const bool client = DataModuleBDDCommun()->ModeAccesClient();
            const bool existe = client ? !nouvelle
                                : nouvelle ? NouvelleLigneExisteEnLigne(LeCodeEcrit)
                                           : LigneExisteEnLigne(LeCodeEcrit);
            // The online rows take the pivot amounts just computed.
            TLigneEcriture l = Ligne;
            l.LE_CODE = LeCodeEcrit;
            l.LE_TAUX = FEcriture.ECR_MON == MonnaieExerciceEnCours() ? 1 : Ligne.LE_TAUX;
            if (existe)
                ModifierLigneEnLigne(l, debPiv, crePiv);
            else if (client)
                InsererLigneEnLigne(l, debPiv, crePiv);
            else
                AjouterLigneEnLigne(l, debPiv, crePiv);
        });
}

// ---- Account creation ----

void TGenererEcriture::CreerCompteAutomatique(const QString& CptCode, const QString& Libelle)
{
    TKWETable& comptes = genecr_lignes::OuverteL(DataModuleBDDCompta()->TableCOMPTE());
    AjouterNouveauCompte(comptes, CptCode, Libelle);
    // Written again with the entry: nothing is said again, no window opened.
    if (FReprise)
        return;
    // An account saved from the account window holds what the person typed there.
    if (FGenCompteAuto || !FicheCompteCreee())
        FComptesCreesEcriture.emplace_back(CptCode, Libelle);
    else
        FEcritureNonRejouable = true;
    CompleterCompteCree(comptes, CptCode, Libelle, QStringLiteral("TGenererEcriture.CreerCompteAutomatique"));
}

// ---- Modifying lines ----

TErreurEcriture TGenererEcriture::ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TLigneEcriture O = *ListeLigneEcr.at(size_t(Index));
    TLigneEcriture N = EnregLigne;
    const bool delettrer = PreparerLigneModifiee(O, N);
    RenommerPieceAncienJournal(N, Index);
    // The line cleaned and stored.
    N = ControlerChaineEnregEcr(N);
    N.LE_CODE = O.LE_CODE;
    if (!ExportIN()) {
        int code = O.LE_CODE;
        const TErreurEcriture r = EnregistrerLigne(N, code);
        if (r != eeOk)
            return r;
    }
    // The lettering group dropped in the base too (other entries' lines: the entry can no longer
    // be written again whole).
    if (delettrer && !ExportIN()) {
        FEcritureNonRejouable = true;
        DelettrerLigne(O.CPT_CODE, O.LE_LET, O.LE_LET_PARTIEL, O.LE_CODE);
    }
    *ListeLigneEcr[size_t(Index)] = N;
    CalculerAnalytiqueLigne(N);
    return eeOk;
}

// ---- Removing a line ----

void TGenererEcriture::SupprimerEnregLigne(int NumLgn)
{
    const TLigneEcriture l = *ListeLigneEcr.at(size_t(NumLgn));
    if (!ExportIN()) {
        auto verrou = VerrouDonnees();
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        // The stored row's pivot amounts.
        PositionnerEcriture();
        TKWETable& t = genecr_lignes::OuverteL(dm->TableLIGNE_ECRITURE());
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {}))
            throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", l.LE_CODE));
        const Currency deb = t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency();
        const Currency cre = t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
        // Its movement taken back, directly, never through the worker.
        const TDateTime date = DateLigneCoupee(l.LE_JOUR);
        AppliquerMouvement(MouvementLigne(l.CPT_CODE, Currency() - deb, Currency() - cre, date));
        // Its lettering dropped.
        if (!l.LE_LET.trimmed().isEmpty()) {
            FEcritureNonRejouable = true;
            DelettrerLigne(l.CPT_CODE, l.LE_LET, l.LE_LET_PARTIEL, l.LE_CODE);
        }
        // Its analytic rows and its row removed.
        SupprimerAnalytiqueLigne(l.LE_CODE);
        if (t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {}))
            t.Delete();
        // The same on the online copy.
        if (DossierPublieWeb(false) && !IgnorerSynchroMySQL()) {
            SupprimerAnalytiqueLigneEnLigne(l.LE_CODE);
            KWEBdd::ExecuterSQL(dm->MySQLDataBaseDB_D_COMPTA(),
                                QString::asprintf("DELETE FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB = %d)", l.LE_CODE));
        }
    }
    ListeLigneEcr.erase(ListeLigneEcr.begin() + NumLgn);
}

// ---- Due dates ----

void TGenererEcriture::AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr,
                                       int EchBqeDossier, int EchBqeTiers, QChar EchRegl, bool ModeRapide)
{
    TLigneEcriture& l = *ListeLigneEcr.at(size_t(NumLgn));
    if (!l.ListeEcheances) {
        l.ListeEcheances = std::make_shared<TListeEcheances>();
        l.ListeEcheances->SetExportIN(ExportIN());
        l.ListeEcheances->SetLeCode(l.LE_CODE);
    }
    l.ListeEcheances->Ajouter(EchDate, Arrondi(EchMontant), EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl, ModeRapide,
                              -1);
}

// ---- Analytic lines ----

void TGenererEcriture::RepartirAnalytiqueSelonCle(const TLigneEcriture& Ligne, const QString& Cle)
{
    RepartirLigneSelonCle(Ligne.LE_CODE, Cle);
}

void TGenererEcriture::OuvrirSaisieAnalytique(const TLigneEcriture& Ligne)
{
    int index = -1;
    if (Ligne.LE_CODE == KCodeVide) {
        index = int(ListeLigneEcr.size()) - 1;
    } else {
        for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
            if (ListeLigneEcr[i]->LE_CODE == Ligne.LE_CODE) {
                index = int(i);
                break;
            }
    }
    // The window registered at start-up, one of its own for this line.
    TDemandeSaisieAna demande;
    demande.Generateur = this;
    demande.IndexLigne = index;
    demande.OrigineAnaLECode = Ligne.Origine_Ana_LE_CODE;
    OuvrirFenetreSaisieAna(demande);
}

void TGenererEcriture::CreerCompteManquant(const QString& Code, const QString& Libelle)
{
    CreerCompteAutomatique(Code, Libelle);
}

// ---- VAT-on-receipts splits ----

void TGenererEcriture::AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                        const QString& CodeTVA, Currency Montant, TDateTime DateTaux)
{
    TRepartitionTVA r;
    r.LE_CODE = ListeLigneEcr.at(size_t(NumLgn))->LE_CODE;
    r.OPERATION = Operation;
    r.TVA_CODE = CodeTVA;
    r.MT = Montant;
    r.DATE_TAUX = DateTaux;
    r.TypeRepartition = TypeTVA;
    ListeRepartTVA.push_back(std::move(r));
}

void TGenererEcriture::ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA)
{
    if (ListeRepartTVA.empty())
        return;
    auto verrou = VerrouDonnees();
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (LeCode != -1)
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            TypeTVA == tedEncaissement
                                ? QString::asprintf("DELETE FROM LIGNE_TVA_ENCAISSEMENT WHERE (LE_CODE = %d)", LeCode)
                                : QString::asprintf("DELETE FROM LIGNE_TVA_DECAISSEMENT WHERE (LE_CODE = %d)", LeCode));
    // The operation and the VAT code are bound: they come from outside the builder.
    TKWERequeteRepetee enc(*base, QStringLiteral("INSERT INTO LIGNE_TVA_ENCAISSEMENT (LTE_OP, TVA_CODE, LTE_MT, LE_CODE, "
                                                 "LTE_DATE_TAUX) VALUES (:OP, :TVA, :MT, :LE, :DT)"));
    TKWERequeteRepetee dec(*base, QStringLiteral("INSERT INTO LIGNE_TVA_DECAISSEMENT (LTD_OP, TVA_CODE, LTD_MT, LE_CODE, "
                                                 "LTD_DATE_TAUX) VALUES (:OP, :TVA, :MT, :LE, :DT)"));
    for (const TRepartitionTVA& r : ListeRepartTVA) {
        TKWERequeteRepetee& q = r.TypeRepartition == tedEncaissement ? enc : dec;
        q.ParamByName(QStringLiteral("OP")).SetAsString(r.OPERATION);
        q.ParamByName(QStringLiteral("TVA")).SetAsString(r.TVA_CODE);
        q.ParamByName(QStringLiteral("MT")).SetAsCurrency(r.MT);
        q.ParamByName(QStringLiteral("LE")).SetAsInteger(r.LE_CODE);
        q.ParamByName(QStringLiteral("DT")).SetAsDate(r.DATE_TAUX);
        q.Executer();
    }
    ListeRepartTVA.clear();
}
