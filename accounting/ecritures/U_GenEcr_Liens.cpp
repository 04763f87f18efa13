// The direct builder's deferred changes of stored entries (links, notes, document references,
// validation and entry information), run in one pass locally and on the online copy, and the
// lettering of stored lines.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"

namespace genecr_liens {

// Queues changes to entries and lines that are already stored, then writes them to the database
// when the matching validation method is called. Texts go into one list per kind, with a second
// list for the online copy, and each list is run by the same routine, in the order it was filled.
// Entry information has its own list and a single repeated statement; a date whose parts do not
// form a real day is queued there as zero. Lettering is not queued: it acts at once and returns
// the letter obtained.
TDateTime DateOuZero(uint16_t A, uint16_t M, uint16_t J)
{
    TDateTime d = 0;
    return TryEncodeDate(A, M, J, d) ? d : TDateTime(0);
}

}  // namespace genecr_liens

// Runs the list in order and empties it, keeping what was not applied if a statement throws. An
// empty list touches nothing.
void TGenererEcriture::ExecuterMajDifferees(TKWEDataBase* Base, std::vector<TMajDifferee>& Liste)
{
    // Declared outside the try so that the handler can tell how many changes went through.
    size_t faits = 0;
    try {
        for (; faits < Liste.size(); ++faits) {
            const TMajDifferee& m = Liste[faits];
            // Table, column and key vary from one change to the next, so the statement is built
            // for each; names cannot be bound, while the text and the code are.
            TKWERequeteRepetee q(*Base, QStringLiteral("UPDATE %1 SET %2 = :TEXTE WHERE (%3 = :CODE)")
                                            .arg(m.Table, m.Colonne, m.Cle));
            q.ParamByName(QStringLiteral("TEXTE")).SetAsString(m.Texte);
            q.ParamByName(QStringLiteral("CODE")).SetAsInteger(m.Code);
            q.Executer();
        }
    } catch (...) {
        // With five changes and the third failing, faits is 2: the first two are erased and the
        // failing one becomes the head of the list, where the next call starts.
        Liste.erase(Liste.begin(), Liste.begin() + std::ptrdiff_t(faits));
        throw;
    }
    Liste.clear();
}

void TGenererEcriture::EcrireTexteEcriture(TTexteEcriture Genre, bool DeLigne, const QString& Texte, int Code,
                                           bool SynchroSelvo)
{
    // Links, notes and documents each have their own pass at validation; notes stay local.
    std::vector<TMajDifferee>& local = Genre == TTexteEcriture::Url    ? ListeUpdateUrl
                                       : Genre == TTexteEcriture::Note ? ListeUpdateNote
                                                                       : ListeUpdateGED;
    // A note also selects the document list here; the test on Genre before the online push is what
    // keeps it out.
    std::vector<TMajDifferee>& enLigne = Genre == TTexteEcriture::Url ? ListeUpdateURLMySQL : ListeUpdateGEDMySQL;
    const QString table = DeLigne ? QStringLiteral("LIGNE_ECRITURE") : QStringLiteral("ECRITURE");
    const QString colonne = QString::fromLatin1(ColonneTexte(Genre, DeLigne));
    const QString cle = DeLigne ? QStringLiteral("LE_CODE") : QStringLiteral("ECR_CODE");
    // Nothing is merged: two texts queued for the same column and code both run, and the later one
    // stays.
    local.push_back({table, colonne, cle, Texte, Code});
    // The online rows are found by the local code, kept there in the column with the _MDB suffix:
    // LE_CODE becomes LE_CODE_MDB.
    if (SynchroSelvo && Genre != TTexteEcriture::Note)
        enLigne.push_back({table, colonne, cle + QStringLiteral("_MDB"), Texte, Code});
}

void TGenererEcriture::ValiderUrls()
{
    // The local base goes first: if it throws, the online list is not started and stays whole.
    ExecuterMajDifferees(DataModuleBDDCompta()->DatabaseD_COMPTA(), ListeUpdateUrl);
    // For a dossier that is not published, the online list is left filled, not cleared.
    if (DossierPublieWeb(false) && !ListeUpdateURLMySQL.empty())
        ExecuterMajDifferees(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), ListeUpdateURLMySQL);
}

void TGenererEcriture::ValiderNotes() { ExecuterMajDifferees(DataModuleBDDCompta()->DatabaseD_COMPTA(), ListeUpdateNote); }

void TGenererEcriture::ValiderLiensGED()
{
    ExecuterMajDifferees(DataModuleBDDCompta()->DatabaseD_COMPTA(), ListeUpdateGED);
    if (DossierPublieWeb(false) && !ListeUpdateGEDMySQL.empty())
        ExecuterMajDifferees(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), ListeUpdateGEDMySQL);
}

void TGenererEcriture::AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa,
                                            uint16_t ASa, uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour,
                                            uint16_t MoisDuJour, uint16_t JourDuJour, const QString& CollVal,
                                            const QString& CollSai, const QString& CodeCollaborateurEnCours)
{
    TInfosEcriture i;
    i.CodeECR = CodeECR;
    i.NFec = NFec;
    i.DateVal = genecr_liens::DateOuZero(AVa, MVa, JVa);
    i.DateSai = genecr_liens::DateOuZero(ASa, MSa, JSa);
    i.DateOrg = genecr_liens::DateOuZero(AnneeDuJour, MoisDuJour, JourDuJour);
    i.CollVal = CollVal;
    i.CollSai = CollSai;
    i.CollOrg = CodeCollaborateurEnCours;
    ListeUpdateInfosEcriture.push_back(std::move(i));
}

void TGenererEcriture::ValiderInfosEcriture()
{
    std::vector<TInfosEcriture> aFaire;
    // Taken out of the member before any statement runs, so a failure here does not leave records
    // queued, unlike the text lists.
    aFaire.swap(ListeUpdateInfosEcriture);
    if (aFaire.empty())
        return;
    TKWERequeteRepetee q(*DataModuleBDDCompta()->DatabaseD_COMPTA(),
                         QStringLiteral("UPDATE ECRITURE SET ECR_COL_VAL = :CV, ECR_COL_SAI = :CS, ECR_NUM_FEC = :NF, "
                                        "ECR_DATE_VAL = :DV, ECR_DATE_SAI = :DS, ECR_COL_ORG = :CO, ECR_DATE_ORG = :DO "
                                        "WHERE (ECR_CODE = :CODE)"));
    for (const TInfosEcriture& i : aFaire) {
        q.ParamByName(QStringLiteral("CV")).SetAsString(i.CollVal);
        q.ParamByName(QStringLiteral("CS")).SetAsString(i.CollSai);
        q.ParamByName(QStringLiteral("NF")).SetAsInteger(i.NFec);
        q.ParamByName(QStringLiteral("DV")).SetAsDate(i.DateVal);
        q.ParamByName(QStringLiteral("DS")).SetAsDate(i.DateSai);
        q.ParamByName(QStringLiteral("CO")).SetAsString(i.CollOrg);
        q.ParamByName(QStringLiteral("DO")).SetAsDate(i.DateOrg);
        q.ParamByName(QStringLiteral("CODE")).SetAsInteger(i.CodeECR);
        q.Executer();
    }
}

QString TGenererEcriture::AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                          const QString& CodeLettrage, bool LettragePartiel)
{
    // Other entries' lines and the account's letter: the entry can no longer be written again whole.
    FEcritureNonRejouable = true;
    // With the flag set, EcritureRejouable answers false, so a later interruption makes Reprendre
    // give the entry up instead of replaying it.
    TLettrage lettrage(Compte, Currency(), -1, 0);
    if (LettragePartiel) {
        lettrage.LettrerLignesPartiel(ListeLeCode, CodeLettrage);
    } else {
        // A working copy, as the caller's map is const; CodeLettrage is not used on this full
        // lettering path, so the caller must rely on the returned letter.
        TDictionnaireLeCodeDate codes = ListeLeCode;
        lettrage.LettrerLignes(codes, Currency());
    }
    return lettrage.DernierLettrage();
}
