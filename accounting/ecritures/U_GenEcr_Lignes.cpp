// The direct entry builder's lines: adding, inserting, modifying and removing them, the line
// write with its account creation and balance movements, due dates, analytic lines with the
// automatic split, and the VAT-on-receipts splits.
#include "accounting/analytique/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_ChampsLigneEcriture.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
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

namespace genecr_lignes {

TKWETable& OuverteL(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

void Nettoyer(QString& S)
{
    S.replace(QLatin1Char('"'), QLatin1Char(' '));
    S.remove(QLatin1Char('\t'));
}

TDateTime DateJourCoupe(const TEcriture& E, int Jour)
{
    return EncodeDate(E.ECR_ANNEE, E.ECR_MOIS, std::min(Jour, KWEDateHeure::NbJoursMois(E.ECR_MOIS, E.ECR_ANNEE)));
}

Currency Arrondi(Currency C) { return KWEFormater::ArrondiMonnetaire(C.ToDouble()); }

}  // namespace genecr_lignes

TLigneEcriture TGenererEcriture::ControlerChaineEnregEcr(TLigneEcriture Ligne)
{
    genecr_lignes::Nettoyer(Ligne.LE_LIB);
    genecr_lignes::Nettoyer(Ligne.LE_PIECE);
    genecr_lignes::Nettoyer(Ligne.LE_FACTURE);
    return Ligne;
}

// ---- Adding lines ----

TErreurEcriture TGenererEcriture::AjouterLigne(
    uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib, const QString& LeLet,
    bool LeLetP1, TDateTime LeRapp, TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
    int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl, const QString& TvaCode, Currency LeQte,
    const QString& UnCode, const QString& LeCptTrf, const QString& LeGed, double LeTaux, TDateTime LeDateTva,
    const QString& LeNote, bool LeLetPartiel, const QString& LeChampLibre1, const QString& LeChampLibre2,
    Currency LeQte2, const QString& UnCode2, TDateTime LeDateLet, const QString&, int OrigineAnaLECode)
{
    TLigneEcriture l;
    l.LE_CODE = KCodeVide;
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_FACTURE = LeFacture;
    l.LE_LIB = LeLib;
    l.LE_LET = LeLet;
    l.LE_LETP1 = LeLetP1;
    l.LE_RAPP = LeRapp;
    l.LE_ANC = LeAnc;
    l.LE_DEB_ORG = genecr_lignes::Arrondi(LeDebOrg);
    l.LE_CRE_ORG = genecr_lignes::Arrondi(LeCreOrg);
    l.CPT_CODE = CptCode.trimmed().toUpper();
    l.LE_FOLIO = LeFolio;
    l.LE_VAL_ECR = LeValEcr;
    l.LE_BQE_DOSSIER = LeBqeDossier;
    l.LE_BQE_TIERS = LeBqeTiers;
    l.LE_REGL = LeRegl;
    l.TVA_CODE = TvaCode;
    l.LE_QTE = LeQte;
    l.UN_CODE = UnCode;
    l.LE_CPT_TRF = LeCptTrf;
    l.LE_GED = LeGed;
    l.LE_TAUX = LeTaux;
    l.LE_DATE_TVA = LeDateTva;
    l.LE_NOTE = LeNote;
    l.LE_LET_PARTIEL = LeLetPartiel;
    l.LE_CHAMP_LIBRE1 = LeChampLibre1;
    l.LE_CHAMP_LIBRE2 = LeChampLibre2;
    l.LE_QTE2 = LeQte2;
    l.UN_CODE2 = UnCode2;
    l.LE_DATE_LET = LeDateLet;
    l.LE_ORDRE = int(LE.size());
    l.Origine_Ana_LE_CODE = OrigineAnaLECode;
    return AjouterEnregLigne(l, -1);
}

TErreurEcriture TGenererEcriture::_AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                const QString& CptCode, const QString& TvaCode, double LeTaux,
                                                TDateTime LeDateTva, QChar LeRegl, Currency LeQte,
                                                const QString& UnCode, const QString& LeGed, const QString& LeNote,
                                                bool LeLetPartiel, Currency LeQte2, const QString& UnCode2,
                                                const QString&)
{
    return AjouterLigne(LeJour, LePiece, LeFacture, LeLib, QString(), false, 0, 0, LeDebOrg, LeCreOrg, CptCode, 0, 0, 0,
                        0, LeRegl, TvaCode, LeQte, UnCode, QString(), LeGed, LeTaux, LeDateTva, LeNote, LeLetPartiel,
                        QString(), QString(), LeQte2, UnCode2, 0, QString(), -1);
}

TErreurEcriture TGenererEcriture::Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                               const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                               const QString& CptCode1, const QString& CptCode2, const QString& CptTVA,
                                               const QString& TVACode, const QString& LePieceTVA,
                                               const QString& LeFactureTVA, const QString& LeLibTVA,
                                               Currency LeDebOrgTVA, Currency LeCreOrgTVA)
{
    const QChar R = QLatin1Char('R');
    TErreurEcriture r = _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeDebOrg, LeCreOrg, CptCode1, TVACode, 1, 0, R,
                                      Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                                      QString());
    if (r != eeOk)
        return r;
    if (!CptTVA.isEmpty()) {
        r = _AjouterLigne(LeJour, LePieceTVA, LeFactureTVA, LeLibTVA, LeDebOrgTVA, LeCreOrgTVA, CptTVA, QString(), 1, 0,
                          R, Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString());
        if (r != eeOk)
            return r;
    }
    return _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeCreOrg + LeCreOrgTVA, LeDebOrg + LeDebOrgTVA, CptCode2,
                         QString(), 1, 0, R, Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                         QString());
}

TErreurEcriture TGenererEcriture::AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert)
{
    TLigneEcriture l = ControlerChaineEnregEcr(EnregLigne);
    int code = KCodeExportIN;
    const TErreurEcriture r = ExportIN() ? ControlerLigne(l) : EnregistrerLigne(l, code);
    if (r != eeOk)
        return r;
    l.LE_CODE = code;
    auto copie = std::make_unique<TLigneEcriture>(l);
    if (IndexInsert >= 0 && size_t(IndexInsert) <= LE.size())
        LE.insert(LE.begin() + IndexInsert, std::move(copie));
    else
        LE.push_back(std::move(copie));
    VentilerAnalytique(l);
    return r;
}

TErreurEcriture TGenererEcriture::InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TErreurEcriture r = AjouterEnregLigne(EnregLigne, Index);
    if (r != eeOk)
        return r;
    const TLigneEcriture& inseree = *LE.at(size_t(std::clamp(Index, 0, int(LE.size()) - 1)));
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
    for (size_t i = size_t(Index) + 1; i < LE.size(); ++i)
        ++LE[i]->LE_ORDRE;
    return r;
}

// ---- Input checks ----

void TGenererEcriture::ControlerSaisieLigne(const TLigneEcriture& Ligne)
{
    const int a = FEcriture.ECR_ANNEE, m = FEcriture.ECR_MOIS, j = Ligne.LE_JOUR;
    if (!KWEDateHeure::VerifDate(a, m, j))
        throw EGestion(QString::asprintf("Date incorrecte (%.2d/%.2d/%.2d) !", j, m, a));
    const TDateTime date = EncodeDate(a, m, j);
    if (date < DateDebutExerciceEnCours())
        throw EGestion(QStringLiteral("La date d'une écriture ne peut être inférieure à l'exercice en cours !"));
    const bool deb = Ligne.LE_DEB_ORG != Currency(), cre = Ligne.LE_CRE_ORG != Currency();
    if (!FSaisieMasque && !deb && !cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne sans débit ni crédit !"));
    if (deb && cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne avec débit et crédit !"));
    if (!LE.empty() && TypeJournalEcriture() == QStringLiteral("B")) {
        const TDateTime fin = DateFinExerciceEnCours();
        const TDateTime premiere = genecr_lignes::DateJourCoupe(FEcriture, LE.front()->LE_JOUR);
        if ((premiere > fin) != (date > fin))
            throw EGestion(QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
    }
}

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
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // 1. Account creation.
    if (FCreerCompte) {
        const Variant cpt(Ligne.CPT_CODE);
        if (!genecr_lignes::OuverteL(dm->TableCOMPTE()).Locate(QStringLiteral("CPT_CODE"), cpt, {})
            && !genecr_lignes::OuverteL(dm->TableCOLLECTIF()).Locate(QStringLiteral("CPT_CODE"), cpt, {})) {
            QString libelle = Ligne.LE_LIB.trimmed();
            if (libelle.isEmpty())
                libelle = QStringLiteral("Compte %1").arg(Ligne.CPT_CODE);
            if (!(FGenCompteAuto || FAutoriserCreationCptSansFct || AutoriserCreationCompte(Ligne.CPT_CODE)))
                return eeCptInterdit;
            CreerCompteAutomatique(Ligne.CPT_CODE, libelle);
        }
    }
    // 2.
    ControlerSaisieLigne(Ligne);
    const TErreurEcriture r = ControlerLigne(Ligne);
    if (r != eeOk)
        return r;
    // 3. The balance semaphore from before the line is stored until its movement is applied: a
    // rebuild on another workstation, which holds it from its computation to its commit, sees the
    // line and its movement both or neither.
    PositionnerEcriture();
    const bool reserver = FMAJBalance && !FBalanceThreadSecondaire;
    const QString collaborateur = CodeCollaborateurEnCours();
    if (reserver)
        TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Enregistrement de la ligne"), collaborateur);
    auto liberer = [&] {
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
    return eeOk;
}

void TGenererEcriture::EcrireLigneEtMouvement(const TLigneEcriture& Ligne, TKWETable& t, int& LeCodeEcrit)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    const bool nouvelle = Ligne.LE_CODE == KCodeVide;
    QString ancCompte;
    TDateTime ancDate = 0;
    bool ancAvantRevision = false, ancDansN = false;
    Currency ancDebPiv, ancCrePiv;
    // The review date decides only where a changed line's old movement went: a new line does not
    // read it.
    const TDateTime revision = nouvelle ? TDateTime(0) : DateRevision(), finN = DateFinExerciceEnCours();
    if (nouvelle) {
        KWEBdd::AjouterEnreg(t, int(LE.size()));
    } else {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(Ligne.LE_CODE), {}))
            throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", Ligne.LE_CODE));
        ancCompte = f("CPT_CODE")->AsString();
        ancDate = genecr_lignes::DateJourCoupe(FEcriture, f("LE_JOUR")->AsInteger());
        ancAvantRevision = revision >= ancDate;
        ancDansN = finN >= ancDate;
        ancDebPiv = f("LE_DEB_PIV")->AsCurrency();
        ancCrePiv = f("LE_CRE_PIV")->AsCurrency();
        KWEBdd::EditerEnreg(t);
    }
    // 4.
    const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, Ligne.LE_JOUR);
    Currency debPiv = Ligne.LE_DEB_ORG, crePiv = Ligne.LE_CRE_ORG;
    try {
        EcrireChampsLigneEcriture(t, FEcriture, Ligne, date, false, debPiv, crePiv);
        // 5.
        if (FSurAvantValiderLIGNE_ECRITURE)
            FSurAvantValiderLIGNE_ECRITURE(this);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse && t.State() != dsInactive)
            t.Cancel();
        throw;
    }
    LeCodeEcrit = f("LE_CODE")->AsInteger();
    // 7. Balance. A line and its movement go in together or not at all: a new line whose
    // movement fails is taken off the base again; a changed line whose movements cannot all be
    // applied stays as posted, and the dossier is marked for a balance rebuild.
    try {
        if (nouvelle) {
            MouvementImmediat(Ligne.CPT_CODE, debPiv, crePiv, date);
        } else if (ancCompte != Ligne.CPT_CODE || ancAvantRevision != (revision >= date) || ancDansN != (finN >= date)) {
            MouvementImmediat(ancCompte, Currency() - ancDebPiv, Currency() - ancCrePiv, ancDate);
            MouvementImmediat(Ligne.CPT_CODE, debPiv, crePiv, date);
        } else if (debPiv != ancDebPiv || crePiv != ancCrePiv) {
            MouvementImmediat(Ligne.CPT_CODE, debPiv - ancDebPiv, crePiv - ancCrePiv, date);
        }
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
        if (!retiree)
            dm->MarquerBalanceARecalculer();
        throw;
    }
    // 6. Online mirror, once the line and its movement are in; what the copy refuses is owed to it.
    if (EcrBrivolaExiste()) try {
        TKWEDataBase* enLigne = dm->MySQLDataBaseDB_D_COMPTA();
        if (KWEBdd::RecupererValeurChampStr(enLigne, QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"),
                                            Ligne.CPT_CODE, QStringLiteral("CPT_CODE"))
                .isEmpty())
            AjouterCompteEnLigne(genecr_lignes::OuverteL(dm->TableCOMPTE()), Ligne.CPT_CODE);
        const bool existe = DataModuleBDDCommun()->ModeAccesClient() ? !nouvelle : LigneExisteEnLigne(LeCodeEcrit);
        // The online rows take the pivot amounts just computed.
        TLigneEcriture l = Ligne;
        l.LE_CODE = LeCodeEcrit;
        l.LE_TAUX = FEcriture.ECR_MON == MonnaieExerciceEnCours() ? 1 : Ligne.LE_TAUX;
        if (existe)
            ModifierLigneEnLigne(l, debPiv, crePiv);
        else
            InsererLigneEnLigne(l, debPiv, crePiv);
    } catch (const std::exception& e) {
        NoterEcritureDueEnLigne(FEcriture.ECR_CODE, QString::fromUtf8(e.what()));
        throw;
    }
}

// ---- Account creation ----

void TGenererEcriture::CreerCompteAutomatique(const QString& CptCode, const QString& Libelle)
{
    TKWETable& comptes = genecr_lignes::OuverteL(DataModuleBDDCompta()->TableCOMPTE());
    if (!FReglagesTVANouveauCompte)
        FReglagesTVANouveauCompte = LireReglagesTVANouveauCompte();
    const TDefautsNouveauCompte defauts = DefautsNouveauCompte(CptCode, *FReglagesTVANouveauCompte);
    KWEBdd::AjouterEnreg(comptes, -1);
    try {
        comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(CptCode);
        comptes.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(defauts.Categorie));
        comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(Libelle);
        comptes.FieldByName(QStringLiteral("CPT_TYPE_TVA"))->SetAsString(defauts.TypeTVA);
        comptes.FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(defauts.Lettrable);
        comptes.Post();
    } catch (...) {
        if (comptes.State() != dsBrowse && comptes.State() != dsInactive)
            comptes.Cancel();
        throw;
    }
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), {}))
        throw EGestion(QStringLiteral("Impossible de créer le compte !"));
    if (!AutoriserCreationCompte(CptCode))
        KWELog::Signaler(QStringLiteral("TGenererEcriture : compte %1 créé sans le droit de création par le "
                                        "collaborateur %2")
                             .arg(CptCode, CodeCollaborateurEnCours()));
    if (FGenCompteAuto) {
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Compte Créé: [%1] %2").arg(CptCode, Libelle));
        return;
    }
    // The account window the account form registered (read and put back).
    const TFicheCompteCreee fiche = DefinirFicheCompteCreee(nullptr);
    DefinirFicheCompteCreee(fiche);
    if (!fiche) {
        KWELog::Ecrire(QStringLiteral("TGenererEcriture.CreerCompteAutomatique"),
                       QStringLiteral("Compte Créé: [%1] %2").arg(CptCode, Libelle));
        return;
    }
    while (!fiche(comptes, FAutoriserCreationCptSansFct))
        KweMessageDlg::Afficher(QStringLiteral("Vous devez impérativement valider le compte !"), mtWarning,
                                TMsgDlgButtons{mbOK});
}

// ---- Modifying lines ----

TErreurEcriture TGenererEcriture::ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TLigneEcriture O = *LE.at(size_t(Index));
    TLigneEcriture N = EnregLigne;
    // 1.
    bool change = (O.LE_DEB_ORG - O.LE_CRE_ORG) != (N.LE_DEB_ORG - N.LE_CRE_ORG);
    if (change && O.LE_RAPP != 0)
        N.LE_RAPP = 0;
    // 2.
    QString ancienneLettre;
    if (!O.LE_LET.isEmpty()) {
        change = change || O.CPT_CODE != N.CPT_CODE;
        if (change) {
            ancienneLettre = O.LE_LET;
            N.LE_LET.clear();
            N.LE_LETP1 = false;
            N.LE_LET_PARTIEL = false;
        }
    }
    // 3. Piece numbers formatted with the journal before the header's change.
    if (!JnlOrg.isEmpty() && JnlOrg != FEcriture.JNL_CODE) {
        auto prefixe = [this](const QString& Jnl) {
            return QString::asprintf("%02d", FEcriture.ECR_ANNEE % 100)
                   + QString::asprintf("%2.2d-%-4.4s-", int(FEcriture.ECR_MOIS), Jnl.toLatin1().constData());
        };
        const QString ancien = prefixe(JnlOrg);
        if (N.LE_PIECE.contains(ancien)) {
            if (!MsgPieceKWEAfficher) {
                KweMessageDlg::Afficher(QStringLiteral("Des numéros de pièces formatés avec l'ancien code de journal "
                                                       "vont être modifiés"),
                                        mtInformation, TMsgDlgButtons{mbOK});
                MsgPieceKWEAfficher = true;
            }
            N.LE_PIECE.replace(ancien, prefixe(FEcriture.JNL_CODE));
        }
        if (Index == int(LE.size()) - 1)
            MsgPieceKWEAfficher = false;
    }
    // 4.
    N = ControlerChaineEnregEcr(N);
    N.LE_CODE = O.LE_CODE;
    if (!ExportIN()) {
        int code = O.LE_CODE;
        const TErreurEcriture r = EnregistrerLigne(N, code);
        if (r != eeOk)
            return r;
    }
    // 5.
    if (!ancienneLettre.isEmpty() && !ExportIN()) {
        if (O.LE_LET_PARTIEL) {
            TLettrage lettrage(O.CPT_CODE, Currency(), -1, 0);
            lettrage.DelettrerLignePartiel(O.LE_CODE);
        } else {
            SupprimerLettrage(O.CPT_CODE, ancienneLettre);
        }
    }
    *LE[size_t(Index)] = N;
    VentilerAnalytique(N);
    return eeOk;
}

TErreurEcriture TGenererEcriture::ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece,
                                                const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                const QString& CptCode, const QString& TvaCode, Currency LeQte,
                                                const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                                const QString& UnCode2)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_LIB = LeLib;
    l.LE_DEB_ORG = LeDebOrg;
    l.LE_CRE_ORG = LeCreOrg;
    l.CPT_CODE = CptCode;
    l.TVA_CODE = TvaCode;
    l.LE_QTE = LeQte;
    l.UN_CODE = UnCode;
    l.LE_FACTURE = LeFacture;
    l.LE_QTE2 = LeQte2;
    l.UN_CODE2 = UnCode2;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcriture::ModifierJourLigne(int Index, uint8_t LeJour)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_JOUR = LeJour;
    return ModifierEnregLigne(Index, l);
}
TErreurEcriture TGenererEcriture::ModifierPieceLigne(int Index, const QString& LePiece)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_PIECE = LePiece;
    return ModifierEnregLigne(Index, l);
}
TErreurEcriture TGenererEcriture::ModifierFactureLigne(int Index, const QString& LeFacture)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_FACTURE = LeFacture;
    return ModifierEnregLigne(Index, l);
}
TErreurEcriture TGenererEcriture::ModifierLibelleLigne(int Index, const QString& LeLibelle)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_LIB = LeLibelle;
    return ModifierEnregLigne(Index, l);
}
TErreurEcriture TGenererEcriture::ModifierGedLigne(int Index, const QString& LeGed)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_GED = LeGed;
    return ModifierEnregLigne(Index, l);
}
TErreurEcriture TGenererEcriture::ModifierReglementLigne(int Index, QChar LeRegl)
{
    TLigneEcriture l = *LE.at(size_t(Index));
    l.LE_REGL = LeRegl;
    return ModifierEnregLigne(Index, l);
}

void TGenererEcriture::ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne) { *LE.at(size_t(Index)) = Ligne; }

// ---- Removing a line ----

void TGenererEcriture::SupprimerEnregLigne(int NumLgn)
{
    const TLigneEcriture l = *LE.at(size_t(NumLgn));
    if (!ExportIN()) {
        auto verrou = VerrouDonnees();
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        // 1.
        PositionnerEcriture();
        TKWETable& t = genecr_lignes::OuverteL(dm->TableLIGNE_ECRITURE());
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {}))
            throw EGestion(QString::asprintf("Ligne écriture %d non trouvée !", l.LE_CODE));
        const Currency deb = t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency();
        const Currency cre = t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
        // 2. Directly, never through the worker.
        const TDateTime date = genecr_lignes::DateJourCoupe(FEcriture, l.LE_JOUR);
        if (FMAJBalance)
            dm->MAJBalance(l.CPT_CODE, Currency() - deb, Currency() - cre, date, IgnorerSynchroMySQL(),
                           FIgnorerRazVisasRevNp1, true, FRazVisasRevCompte);
        else
            dm->GererDerevision(l.CPT_CODE, Currency() - deb, Currency() - cre, date, FIgnorerRazVisasRevNp1);
        // 3.
        if (!l.LE_LET.trimmed().isEmpty()) {
            if (l.LE_LET_PARTIEL) {
                TLettrage lettrage(l.CPT_CODE, Currency(), -1, 0);
                lettrage.DelettrerLignePartiel(l.LE_CODE);
            } else {
                SupprimerLettrage(l.CPT_CODE, l.LE_LET);
            }
        }
        // 4.
        SupprimerAnalytiqueLigne(l.LE_CODE);
        if (t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {}))
            t.Delete();
        // 5.
        if (DossierPublieWeb(false) && !IgnorerSynchroMySQL()) {
            SupprimerAnalytiqueLigneEnLigne(l.LE_CODE);
            KWEBdd::ExecuterSQL(dm->MySQLDataBaseDB_D_COMPTA(),
                                QString::asprintf("DELETE FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB = %d)", l.LE_CODE));
        }
    }
    LE.erase(LE.begin() + NumLgn);
}

void TGenererEcriture::SupprimerLettrage(const QString& CptCode, const QString& LeLet)
{
    for (const auto& l : LE)
        if (l->CPT_CODE == CptCode && l->LE_LET == LeLet) {
            l->LE_LET.clear();
            l->LE_LETP1 = false;
            l->LE_LET_PARTIEL = false;
        }
    if (ExportIN())
        return;
    TLettrage lettrage(CptCode, Currency(), -1, 0);
    lettrage.DelettrerGroupe(LeLet, true);
}

// ---- Due dates ----

void TGenererEcriture::AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr,
                                       int EchBqeDossier, int EchBqeTiers, QChar EchRegl, bool ModeRapide)
{
    TLigneEcriture& l = *LE.at(size_t(NumLgn));
    if (!l.ListeEcheances) {
        l.ListeEcheances = std::make_shared<TListeEcheances>();
        l.ListeEcheances->SetExportIN(ExportIN());
        l.ListeEcheances->SetLeCode(l.LE_CODE);
    }
    l.ListeEcheances->Ajouter(EchDate, genecr_lignes::Arrondi(EchMontant), EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl, ModeRapide,
                              -1);
}

void TGenererEcriture::_AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl)
{
    AjouterEcheance(NumLgn, EchDate, EchMontant, 0, 0, 0, EchRegl, false);
}

void TGenererEcriture::SupprimerEcheances(int NumLgn)
{
    TLigneEcriture& l = *LE.at(size_t(NumLgn));
    if (!l.ListeEcheances)
        return;
    l.ListeEcheances->ToutSupprimer();
    l.ListeEcheances.reset();
}

// ---- Analytic lines ----

void TGenererEcriture::CreerListeAnalytique(int NumLgn)
{
    TLigneEcriture& l = *LE.at(size_t(NumLgn));
    if (l.ListeAnalytique)
        return;
    l.ListeAnalytique = std::make_shared<TListeAnalytique>();
    l.ListeAnalytique->SetExportIN(ExportIN());
    l.ListeAnalytique->SetLeCode(l.LE_CODE);
}

void TGenererEcriture::AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                                         const QString&, Currency AnaDebOrg, Currency AnaCreOrg, bool ModeRapide,
                                         Currency AnaQte, Currency AnaQte2)
{
    CreerListeAnalytique(NumLgn);
    TLigneEcriture& l = *LE.at(size_t(NumLgn));
    Currency debPiv = AnaDebOrg, crePiv = AnaCreOrg;
    const QChar monnaie = MonnaieExerciceEnCours();
    if (FEcriture.ECR_MON != monnaie) {
        const TDateTime date = genecr_lignes::DateJourCoupe(FEcriture, l.LE_JOUR);
        debPiv = AnaDebOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaDebOrg, l.LE_TAUX);
        crePiv = AnaCreOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaCreOrg, l.LE_TAUX);
    }
    l.ListeAnalytique->Ajouter(AnaN1, AnaN2, AnaN3, genecr_lignes::Arrondi(AnaDebOrg), genecr_lignes::Arrondi(AnaCreOrg), genecr_lignes::Arrondi(debPiv),
                               genecr_lignes::Arrondi(crePiv), ModeRapide, AnaQte, AnaQte2);
    ListeCompteLigneAna.emplace(l.LE_CODE, l.CPT_CODE);
}

void TGenererEcriture::_AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2,
                                          const QString& SecAna3, Currency MontantOrg, Currency AnaQte,
                                          Currency AnaQte2)
{
    const bool credit = MontantOrg < Currency();
    AjouterAnalytique(NumLgn, SecAna1, SecAna2, SecAna3, QString(), credit ? Currency() : MontantOrg,
                      credit ? Currency() - MontantOrg : Currency(), false, AnaQte, AnaQte2);
}

void TGenererEcriture::CreerCleAnalytiqueDefaut()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(CR_CODE) AS CRDEFAUT FROM CLE_REPARTITION WHERE CR_CODE = "
                                                 "'#ANA'"));
    if (!q->Eof() && q->Fields()[0]->AsInteger() > 0)
        return;
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB) VALUES ('#ANA', 'Clé analytique "
                                       "par défaut')"));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO LIGNE_REPARTITION (LR_REPARTITION, LR_ORDRE, CR_CODE, LR_N1) VALUES "
                                       "(100, 0, '#ANA', '#ANA')"));
}

void TGenererEcriture::VentilerAnalytique(const TLigneEcriture& Ligne)
{
    // In IN mode there is no stored line to split.
    if (ExportIN() || !FAnalytique || FNePasCalculerAna || Ligne.ListeAnalytique || !CompteAvecAnalytique(Ligne.CPT_CODE))
        return;
    const QString cle = CleRepartitionAutomatique(Ligne.CPT_CODE);
    if (!cle.isEmpty()) {
        RepartirLigneSelonCle(Ligne.LE_CODE, cle);
    } else if (FSaisieAnaAuto) {
        CreerCleAnalytiqueDefaut();
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '%1', "
                                               "utilisation de la clé par défaut '#ANA'")
                                    .arg(Ligne.CPT_CODE));
        RepartirLigneSelonCle(Ligne.LE_CODE, QStringLiteral("#ANA"));
    } else if (FAfficherSaisieAna) {
        int index = -1;
        if (Ligne.LE_CODE == KCodeVide) {
            index = int(LE.size()) - 1;
        } else {
            for (size_t i = 0; i < LE.size(); ++i)
                if (LE[i]->LE_CODE == Ligne.LE_CODE) {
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
}

// ---- VAT-on-receipts splits ----

void TGenererEcriture::AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                        const QString& CodeTVA, Currency Montant, TDateTime DateTaux)
{
    TRepartitionTVA r;
    r.LE_CODE = LE.at(size_t(NumLgn))->LE_CODE;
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
