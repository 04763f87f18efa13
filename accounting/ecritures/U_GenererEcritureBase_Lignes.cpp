// The shared base of the entry builders: the public forms of adding and changing a line, the
// cached lines, the text columns of links, notes and documents, lettering removal, and the
// accounts a line creates (the row with its defaults, then the note, message or account window).
#include "accounting/ecritures/U_GenererEcritureBase.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/U_NumerotationComptes.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace genecr_base_lignes {

// Quotes become spaces, so the words on either side stay apart, while tabs vanish without a
// replacement: A"B, a tab, then C gives "A BC".
void Nettoyer(QString& S)
{
    S.replace(QLatin1Char('"'), QLatin1Char(' '));
    S.remove(QLatin1Char('\t'));
}

}  // namespace genecr_base_lignes

// Works on its own copy and returns it, so the caller's line is unchanged. Label, piece and
// invoice are cleaned; the other texts, such as the note, pass through as they are.
TLigneEcriture TGenererEcritureBase::ControlerChaineEnregEcr(TLigneEcriture Ligne)
{
    genecr_base_lignes::Nettoyer(Ligne.LE_LIB);
    genecr_base_lignes::Nettoyer(Ligne.LE_PIECE);
    genecr_base_lignes::Nettoyer(Ligne.LE_FACTURE);
    return Ligne;
}

// The returned reference points to an object owned through a pointer, so inserting other lines
// does not move it. It stays valid until that line itself is removed.
TLigneEcriture& TGenererEcritureBase::LigneModifiable(int NumLgn)
{
    // The negative test comes before the cast, since a negative number turned into size_t would
    // become a huge index.
    if (NumLgn < 0 || size_t(NumLgn) >= ListeLigneEcr.size())
        throw EGestion(QStringLiteral("Indice de liste hors limites (%1)").arg(NumLgn));
    return *ListeLigneEcr[size_t(NumLgn)];
}

// ---- Adding lines ----

TErreurEcriture TGenererEcritureBase::AjouterLigne(
    uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib, const QString& LeLet,
    bool LeLetP1, TDateTime LeRapp, TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
    int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl, const QString& TvaCode, Currency LeQte,
    const QString& UnCode, const QString& LeCptTrf, const QString& LeGed, double LeTaux, TDateTime LeDateTva,
    const QString& LeNote, bool LeLetPartiel, const QString& LeChampLibre1, const QString& LeChampLibre2,
    Currency LeQte2, const QString& UnCode2, TDateTime LeDateLet, const QString& LeInfosEic, int OrigineAnaLECode)
{
    TLigneEcriture l;
    // Marks the line as having no record code yet.
    l.LE_CODE = KCodeVide;
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_FACTURE = LeFacture;
    l.LE_LIB = LeLib;
    l.LE_LET = LeLet;
    l.LE_LETP1 = LeLetP1;
    l.LE_RAPP = LeRapp;
    l.LE_ANC = LeAnc;
    // Amounts are rounded on entry, before the line reaches AjouterEnregLigne.
    l.LE_DEB_ORG = Arrondi(LeDebOrg);
    l.LE_CRE_ORG = Arrondi(LeCreOrg);
    // The account is normalised here, so " c001 " and "C001" give the same code.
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
    l.LE_INFOS_EIC = LeInfosEic;
    // The order is the number of lines already cached: with three lines present, numbered from 0,
    // the new one gets 3.
    l.LE_ORDRE = int(ListeLigneEcr.size());
    l.Origine_Ana_LE_CODE = OrigineAnaLECode;
    // The -1 asks for no particular position; InsererLigneCache appends for such an index.
    return AjouterEnregLigne(l, -1);
}

TErreurEcriture TGenererEcritureBase::_AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                    const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                    const QString& CptCode, const QString& TvaCode, double LeTaux,
                                                    TDateTime LeDateTva, QChar LeRegl, Currency LeQte,
                                                    const QString& UnCode, const QString& LeGed,
                                                    const QString& LeNote, bool LeLetPartiel, Currency LeQte2,
                                                    const QString& UnCode2, const QString& LeInfosEic)
{
    // The short form adds a line with no lettering, no LE_RAPP or LE_ANC date, no transfer account
    // and no free fields, and with -1 as the analytic origin.
    return AjouterLigne(LeJour, LePiece, LeFacture, LeLib, QString(), false, 0, 0, LeDebOrg, LeCreOrg, CptCode, 0, 0, 0,
                        0, LeRegl, TvaCode, LeQte, UnCode, QString(), LeGed, LeTaux, LeDateTva, LeNote, LeLetPartiel,
                        QString(), QString(), LeQte2, UnCode2, 0, LeInfosEic, -1);
}

TErreurEcriture TGenererEcritureBase::Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                   const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                   const QString& CptCode1, const QString& CptCode2,
                                                   const QString& CptTVA, const QString& TVACode,
                                                   const QString& LePieceTVA, const QString& LeFactureTVA,
                                                   const QString& LeLibTVA, Currency LeDebOrgTVA, Currency LeCreOrgTVA)
{
    // Adds the base line, an optional VAT line, then the balancing line. All of them carry 'R' as
    // LE_REGL and a rate of 1.
    const QChar R = QLatin1Char('R');
    TErreurEcriture r = _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeDebOrg, LeCreOrg, CptCode1, TVACode, 1, 0, R,
                                      Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                                      QString());
    // The first refusal ends the sequence and its code is returned. Lines added before it remain
    // in the entry, so the caller decides what becomes of them.
    if (r != eeOk)
        return r;
    // Without a VAT account the VAT line is skipped, but the VAT amounts still count in the
    // balancing line below. They must therefore be zero in that case, or the entry will not
    // balance.
    if (!CptTVA.isEmpty()) {
        r = _AjouterLigne(LeJour, LePieceTVA, LeFactureTVA, LeLibTVA, LeDebOrgTVA, LeCreOrgTVA, CptTVA, QString(), 1, 0,
                          R, Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString());
        if (r != eeOk)
            return r;
    }
    // The sides are swapped: the credits are passed as the debit and the debits as the credit.
    // With a debit of 100 and a VAT debit of 20, this line gets debit 0 and credit 120.
    return _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeCreOrg + LeCreOrgTVA, LeDebOrg + LeDebOrgTVA, CptCode2,
                         QString(), 1, 0, R, Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                         QString());
}

// ---- Changing a line ----

TErreurEcriture TGenererEcritureBase::ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece,
                                                    const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                    const QString& CptCode, const QString& TvaCode, Currency LeQte,
                                                    const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                                    const QString& UnCode2)
{
    // The change is made on a copy, so the cached line still holds the old values when
    // ModifierEnregLigne receives the new ones. Fields not set below keep their current values.
    TLigneEcriture l = Lignes(Index);
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_LIB = LeLib;
    l.LE_DEB_ORG = LeDebOrg;
    l.LE_CRE_ORG = LeCreOrg;
    // Account and amounts are handed on as given; the trimming, upper case and rounding of
    // AjouterLigne are not applied at this point.
    l.CPT_CODE = CptCode;
    l.TVA_CODE = TvaCode;
    l.LE_QTE = LeQte;
    l.UN_CODE = UnCode;
    l.LE_FACTURE = LeFacture;
    l.LE_QTE2 = LeQte2;
    l.UN_CODE2 = UnCode2;
    return ModifierEnregLigne(Index, l);
}

// Common path of the single-field changes below: copy the cached line, let the callback alter the
// copy, then submit it. A change of one label therefore passes through ModifierEnregLigne exactly
// like a change of the whole line.
TErreurEcriture TGenererEcritureBase::ModifierChampLigne(int Index, const std::function<void(TLigneEcriture&)>& Changer)
{
    TLigneEcriture l = Lignes(Index);
    Changer(l);
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierJourLigne(int Index, uint8_t LeJour)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_JOUR = LeJour; });
}

TErreurEcriture TGenererEcritureBase::ModifierPieceLigne(int Index, const QString& LePiece)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_PIECE = LePiece; });
}

TErreurEcriture TGenererEcritureBase::ModifierFactureLigne(int Index, const QString& LeFacture)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_FACTURE = LeFacture; });
}

TErreurEcriture TGenererEcritureBase::ModifierLibelleLigne(int Index, const QString& LeLibelle)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_LIB = LeLibelle; });
}

TErreurEcriture TGenererEcritureBase::ModifierGedLigne(int Index, const QString& LeGed)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_GED = LeGed; });
}

TErreurEcriture TGenererEcritureBase::ModifierReglementLigne(int Index, QChar LeRegl)
{
    return ModifierChampLigne(Index, [&](TLigneEcriture& l) { l.LE_REGL = LeRegl; });
}

// Overwrites the object in place, so references obtained from LigneModifiable stay valid and now
// show the new values. A bad index, negative ones included once cast, makes at() throw
// std::out_of_range.
void TGenererEcritureBase::ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne)
{
    *ListeLigneEcr.at(size_t(Index)) = Ligne;
}

// Stores its own copy of the line, although the copy shares the due date and analytic lists with
// the original. LE_ORDRE is taken as it stands, and the lines that follow are not renumbered.
void TGenererEcritureBase::InsererLigneCache(const TLigneEcriture& Ligne, int IndexInsert)
{
    auto copie = std::make_unique<TLigneEcriture>(Ligne);
    // An index equal to the size is accepted and inserts at the end. With three lines, 0 to 3 are
    // honoured, while -1 or 4 falls through to the append.
    if (IndexInsert >= 0 && size_t(IndexInsert) <= ListeLigneEcr.size())
        ListeLigneEcr.insert(ListeLigneEcr.begin() + IndexInsert, std::move(copie));
    else
        ListeLigneEcr.push_back(std::move(copie));
}

// ---- Links, notes and document references ----

const char* TGenererEcritureBase::ColonneTexte(TTexteEcriture Genre, bool DeLigne)
{
    // DeLigne chooses between the line's column and the header's. The names are literals, so the
    // pointer returned stays valid for the whole run.
    switch (Genre) {
    case TTexteEcriture::Url:
        return DeLigne ? "LE_URL" : "ECR_URL";
    case TTexteEcriture::Note:
        return DeLigne ? "LE_NOTE" : "ECR_NOTE";
    case TTexteEcriture::Ged:
        // Ged leaves the switch for the return at the end, which also gives the function a result
        // on every path.
        break;
    }
    return DeLigne ? "LE_GED" : "ECR_GED";
}

// This method and its five neighbours differ only in the kind of text and in whether Code
// designates an entry or a line; EcrireTexteEcriture does the writing.
void TGenererEcritureBase::AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Url, false, CodeURL, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Url, true, CodeURL, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterNoteEcriture(const QString& CodeNote, int Code)
{
    // Notes have no synchronisation parameter, so both note methods pass false.
    EcrireTexteEcriture(TTexteEcriture::Note, false, CodeNote, Code, false);
}
void TGenererEcritureBase::AjouterNoteLigneEcriture(const QString& CodeNote, int Code)
{
    EcrireTexteEcriture(TTexteEcriture::Note, true, CodeNote, Code, false);
}
void TGenererEcritureBase::AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Ged, false, CodeGED, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Ged, true, CodeGED, Code, SynchroSelvo);
}

// This step and the four below do nothing at this level, so calling them on the base has no
// effect.
void TGenererEcritureBase::ValiderRepartTVA(int, TTypeTVAEncaissDecaiss) {}
void TGenererEcritureBase::ValiderUrls() {}
void TGenererEcritureBase::ValiderNotes() {}
void TGenererEcritureBase::ValiderLiensGED() {}
void TGenererEcritureBase::ValiderInfosEcriture() {}

// ---- Lettering ----

void TGenererEcritureBase::SupprimerLettrage(const QString& CptCode, const QString& LeLet)
{
    // Clears the whole group among the cached lines: those with the same account and the same
    // code. The code alone would not do, since the match is made on the pair.
    for (const auto& l : ListeLigneEcr)
        if (l->CPT_CODE == CptCode && l->LE_LET == LeLet) {
            l->LE_LET.clear();
            l->LE_LETP1 = false;
            l->LE_LET_PARTIEL = false;
        }
    // In IN mode the work ends with the cached lines, and no TLettrage is created.
    if (ExportIN())
        return;
    TLettrage lettrage(CptCode, Currency(), -1, 0);
    lettrage.DelettrerGroupe(LeLet, true);
}

// The strings are taken by value on purpose. SupprimerTousLesLettrages passes a cached line's own
// fields, and SupprimerLettrage clears that LE_LET in its loop; a reference would turn empty
// halfway, so the remaining lines of the group would no longer match.
void TGenererEcritureBase::DelettrerLigne(QString CptCode, QString LeLet, bool Partiel, int LeCode)
{
    // A partial lettering is undone for the single line, by its code; a full one is undone for the
    // whole group.
    if (Partiel) {
        TLettrage lettrage(CptCode, Currency(), -1, 0);
        lettrage.DelettrerLignePartiel(LeCode);
    } else {
        SupprimerLettrage(CptCode, LeLet);
    }
}

void TGenererEcritureBase::SupprimerTousLesLettrages()
{
    for (const auto& l : ListeLigneEcr) {
        // Removing a full group also clears its other cached lines, so those are skipped when the
        // loop reaches them and the group is not processed twice.
        if (l->LE_LET.isEmpty())
            continue;
        DelettrerLigne(l->CPT_CODE, l->LE_LET, l->LE_LET_PARTIEL, l->LE_CODE);
        // Needed for the partial case, which leaves the cached line alone. After a full removal
        // these fields are already clear.
        l->LE_LET.clear();
        l->LE_LETP1 = false;
        l->LE_LET_PARTIEL = false;
    }
}

QString TGenererEcritureBase::PrefixePiece(int Annee, int Mois, const QString& Journal)
{
    // Year on two digits, month on two, then the journal cut or padded to four characters. Year
    // 2024, month 3 and journal "VE" give "2403-VE  -", while "ACHATS" is cut to "ACHA". The
    // result is ten characters long.
    return QString::asprintf("%02d%02d-", Annee % 100, Mois) + Journal.left(4).leftJustified(4, QLatin1Char(' '))
           + QLatin1Char('-');
}

// Meant to be called for the lines in order, up to the last one: the message flag is shared
// between the calls and lowered again at the final index.
void TGenererEcritureBase::RenommerPieceAncienJournal(TLigneEcriture& Ligne, int Index)
{
    const QString ancien = PrefixePiece(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, JnlOrg);
    const QString nouveau = PrefixePiece(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, FEcriture.JNL_CODE);
    // The same prefix twice changes nothing: no message announces a renaming that does not happen.
    if (ancien != nouveau && Ligne.LE_PIECE.contains(ancien)) {
        // The flag limits the message to the first renamed line of a pass, not one window per
        // line.
        if (!MsgPieceKWEAfficher) {
            KweMessageDlg::Afficher(
                QStringLiteral("Des numéros de pièces formatés avec l'ancien code de journal vont être modifiés"),
                mtInformation, TMsgDlgButtons{mbOK});
            MsgPieceKWEAfficher = true;
        }
        // Replaces the old prefix wherever it occurs in the piece and keeps the rest: "2403-VE
        // -0012" moved to journal "AC" becomes "2403-AC  -0012".
        Ligne.LE_PIECE.replace(ancien, nouveau);
    }
    // Lowered on the last line, so that a later pass over the same entry can show the message
    // again.
    if (MsgPieceKWEAfficher && Index == NbLignes() - 1)
        MsgPieceKWEAfficher = false;
}

bool TGenererEcritureBase::PreparerLigneModifiee(const TLigneEcriture& Ancienne, TLigneEcriture& Nouvelle)
{
    // Compares the net of each line, not its two sides: going from debit 100 to debit 150 with
    // credit 50 leaves the net at 100 and does not count as a change of amount.
    const bool montant = (Ancienne.LE_DEB_ORG - Ancienne.LE_CRE_ORG) != (Nouvelle.LE_DEB_ORG - Nouvelle.LE_CRE_ORG);
    // LE_RAPP is dropped only when the net changes; a change of account alone keeps it.
    if (montant && Ancienne.LE_RAPP != 0)
        Nouvelle.LE_RAPP = 0;
    // A lettered line loses its lettering if either its net amount or its account changes, since
    // the group was formed with the old values.
    const bool delettrer = !Ancienne.LE_LET.isEmpty() && (montant || Ancienne.CPT_CODE != Nouvelle.CPT_CODE);
    if (delettrer) {
        Nouvelle.LE_LET.clear();
        Nouvelle.LE_LETP1 = false;
        Nouvelle.LE_LET_PARTIEL = false;
    }
    // Only the new line has been cleared here. The result tells the caller that the old line's
    // group must be undone as well, using the code still held in Ancienne.
    return delettrer;
}

// ---- Accounts created from a line ----

void TGenererEcritureBase::AjouterNouveauCompte(TKWETable& Comptes, const QString& Code, const QString& Libelle)
{
    // Read at the first account created and kept in the member, so later creations by the same
    // builder reuse these settings.
    if (!FReglagesTVANouveauCompte)
        FReglagesTVANouveauCompte = LireReglagesTVANouveauCompte();
    const TDefautsNouveauCompte defauts = DefautsNouveauCompte(Code, *FReglagesTVANouveauCompte);
    KWEBdd::AjouterEnreg(Comptes, -1);
    try {
        Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(Code);
        Comptes.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(defauts.Categorie));
        Comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(Libelle);
        Comptes.FieldByName(QStringLiteral("CPT_TYPE_TVA"))->SetAsString(defauts.TypeTVA);
        Comptes.FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(defauts.Lettrable);
        Comptes.Post();
    } catch (...) {
        // Post can fail with the record still being inserted, and Cancel then abandons it. The
        // state is tested because there is nothing to cancel on a browsing or closed table. The
        // exception is passed on either way.
        if (Comptes.State() != dsBrowse && Comptes.State() != dsInactive)
            Comptes.Cancel();
        throw;
    }
    // Confirms that the account can be found and leaves the cursor on its row.
    if (!Comptes.Locate(QStringLiteral("CPT_CODE"), Variant(Code), {}))
        throw EGestion(QStringLiteral("Impossible de créer le compte !"));
}

void TGenererEcritureBase::CompleterCompteCree(TKWETable& Comptes, const QString& Code, const QString& Libelle,
                                               const QString& Origine)
{
    // The account already exists by now, so a missing right does not block anything: it is logged
    // with the origin, the account and the collaborator, and processing continues.
    if (!AutoriserCreationCompte(Code))
        KWELog::Signaler(QStringLiteral("%1 : Compte %2 créé sans le droit de création par le collaborateur %3")
                             .arg(Origine, Code, CodeCollaborateurEnCours()));
    // In automatic mode no window opens; the creation is reported in the message list if there is
    // one.
    if (FGenCompteAuto) {
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Compte Créé: [%1] %2").arg(Code, Libelle));
        return;
    }
    const TFicheCompteCreee fiche = FicheCompteCreee();
    if (!fiche) {
        // With no account window available, the creation is written to the log instead and the
        // account keeps its default values.
        KWELog::Ecrire(Origine, QStringLiteral("Compte Créé: [%1] %2").arg(Code, Libelle));
        return;
    }
    // The window comes back until it returns true, with a warning after each refusal, so the user
    // cannot leave the new account unvalidated.
    while (!fiche(Comptes, FAutoriserCreationCptSansFct))
        KweMessageDlg::Afficher(QStringLiteral("Vous devez impérativement valider le compte !"), mtWarning,
                                TMsgDlgButtons{mbOK});
}
