// The account form's online copy: the insertion of an account, the update of a modified one, its
// renaming across the ten tables that name it, and the copy of its alternative net accounts.
// Codes and labels are bound, never written into the statements; a renumbering is one
// transaction of the copy.
#include "accounting/fenetres/comptes/F_ModifCompte.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"

#include <QUuid>

namespace {

// A column the table lacks gives an empty text instead of an error, so the statements below can
// bind a field that this dossier may not have.
QString TexteChamp(TDataSet& Table, const QString& Champ)
{
    TField* f = Table.FindField(Champ);
    return f ? f->AsString() : QString();
}

// Gives the integer that the copy's flag columns are bound with; an absent field counts as false,
// as TexteChamp gives an empty text for one.
int BooleenChamp(TDataSet& Table, const QString& Champ)
{
    TField* f = Table.FindField(Champ);
    return ConvertirBooleenEnEntier(f && f->AsBoolean());
}

// An Exception carries its message as a QString and is read through Message(); anything else only
// has the bytes of what(), taken as UTF-8.
QString MessageException(const std::exception& e)
{
    if (const auto* k = dynamic_cast<const Exception*>(&e))
        return k->Message();
    return QString::fromUtf8(e.what());
}

// Leaves the table's cursor on the account, which is the point of the call: TexteChamp and
// BooleenChamp then read the current row. Opens the table when needed and throws EGestion, with
// the code put in place of %1, when the account cannot be found.
void TrouverCompte(TKWETable& Table, const QString& CptCode, const QString& Message)
{
    if (!Table.Active())
        Table.Open();
    // The comma expression refreshes the table only after a first search has failed, then searches
    // once more, so that an account saved since the rows were loaded is still found and the usual
    // case costs no reload.
    if (!Table.FindKey({Variant(CptCode)}) && (Table.Refresh(), !Table.FindKey({Variant(CptCode)})))
        throw EGestion(Message.arg(CptCode));
}

// The dossier's list of the renumberings the online copy still owes, oldest first.
const QString KRenumerotationsDues = QStringLiteral("RENUMEROTATION_WEB");

// Adds a renumbering at the end of the dossier's list, making the table the first time one is
// owed. EnvoyerRenumerotationsWebDues later replays the list by RW_ORDRE, so a new entry must take
// a number above those still waiting.
void NoterRenumerotationDue(const QString& Ancien, const QString& Nouveau)
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (!KWEBdd::ExisteTable(base, KRenumerotationsDues))
        KWEBdd::ExecuterSQL(base, QStringLiteral("CREATE TABLE %1 (RW_ORDRE INTEGER NOT NULL, RW_ANCIEN VARCHAR(20) NOT NULL, "
                                                 "RW_NOUVEAU VARCHAR(20) NOT NULL)")
                                      .arg(KRenumerotationsDues));
    auto dernier = KWEBdd::CreerRequete(base, QStringLiteral("SELECT MAX(RW_ORDRE) FROM %1").arg(KRenumerotationsDues));
    // MAX over an empty table gives one row holding NULL, counted as 0, so the first entry takes
    // 1; with 3 and 4 still waiting, the next takes 5.
    const int ordre = (dernier->Eof() || dernier->Fields()[0]->IsNull() ? 0 : dernier->Fields()[0]->AsInteger()) + 1;
    ExecuterDossier(QStringLiteral("INSERT INTO %1 (RW_ORDRE, RW_ANCIEN, RW_NOUVEAU) VALUES (:ORDRE, :ANCIEN, :NOUVEAU)").arg(KRenumerotationsDues),
                    [&](TParametresInstruction& p) {
                        p(QStringLiteral("ORDRE")).SetAsInteger(ordre);
                        p(QStringLiteral("ANCIEN")).SetAsString(Ancien);
                        p(QStringLiteral("NOUVEAU")).SetAsString(Nouveau);
                    },
                    TModeInstruction::Executer);
}

// The dossier's marks of the accounts whose change the online copy may not hold yet: written in
// the save's block with the account, so that a save stopped once committed leaves its mark, and
// taken away once the copy holds the dossier's row. Each save's mark has a token of its own.
const QString KComptesDus = QStringLiteral("COMPTE_WEB_DU");

// An account saved several times before the copy followed has several tokens here. A dossier
// without the table owes nothing and gives an empty list.
QStringList JetonsDus(const QString& Code)
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    QStringList jetons;
    if (!KWEBdd::ExisteTable(base, KComptesDus))
        return jetons;
    auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT CWD_JETON FROM %1 WHERE CWD_CODE = :CODE").arg(KComptesDus), false);
    q->ParamByName(QStringLiteral("CODE")).SetAsString(Code);
    q->Open();
    for (; !q->Eof(); q->Next())
        jetons << q->Fields()[0]->AsString();
    return jetons;
}

// Deletes by token and not by account code: a mark written by another save after the list was read
// is not in it, and so stays owed.
void OublierJetons(const QStringList& Jetons)
{
    for (const QString& j : Jetons)
        ExecuterDossier(QStringLiteral("DELETE FROM %1 WHERE (CWD_JETON = :JETON)").arg(KComptesDus),
                        [&](TParametresInstruction& p) { p(QStringLiteral("JETON")).SetAsString(j); }, TModeInstruction::Executer);
}

}   // namespace

// To be called before NoterCompteWebDu, which inserts without testing that the table exists. A
// failure to make the table is thrown on, while a failed index is only logged, since the marks can
// be read without it.
void PreparerComptesWebDus()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (KWEBdd::ExisteTable(base, KComptesDus))
        return;
    // A dossier older than the table's description: made as described, with the indexes its
    // marks are found and taken away by.
    try {
        KWEBdd::ExecuterSQL(base, QStringLiteral("CREATE TABLE %1 (CWD_CODE VARCHAR(20) NOT NULL, CWD_JETON VARCHAR(40) NOT NULL)")
                                      .arg(KComptesDus));
    } catch (const std::exception&) {
        // Another workstation's first save made it meanwhile: the table is there all the same.
        if (!KWEBdd::ExisteTable(base, KComptesDus))
            throw;
        // The index loop below is left to the workstation that made the table.
        return;
    }
    // Each index bears the name of its column, as %1 is used twice: CREATE INDEX CWD_CODE ON
    // COMPTE_WEB_DU (CWD_CODE).
    for (const QString& colonne : {QStringLiteral("CWD_CODE"), QStringLiteral("CWD_JETON")}) {
        try {
            if (!KWEBdd::ExisteIndex(base, KComptesDus, colonne))
                KWEBdd::ExecuterSQL(base, QStringLiteral("CREATE INDEX %1 ON %2 (%1)").arg(colonne, KComptesDus));
        } catch (const std::exception& e) {
            // The marks are read all the same, through the whole table.
            KWELog::Signaler(QStringLiteral("Copie en ligne : index %1 de %2 non créé : ").arg(colonne, KComptesDus) + MessageException(e));
        }
    }
}

// Returns the token, which the caller keeps to ask CompteWebDuEnregistre about this save or to
// take its mark away with OublierCompteWebDu. To be called inside the save's transaction;
// otherwise the mark could exist without the account's change, or the change without its mark.
QString NoterCompteWebDu(const QString& Code)
{
    // A UUID without braces is 36 characters long and fits the 40 of CWD_JETON.
    const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ExecuterDossier(QStringLiteral("INSERT INTO %1 (CWD_CODE, CWD_JETON) VALUES (:CODE, :JETON)").arg(KComptesDus),
                    [&](TParametresInstruction& p) {
                        p(QStringLiteral("CODE")).SetAsString(Code);
                        p(QStringLiteral("JETON")).SetAsString(jeton);
                    },
                    TModeInstruction::Executer);
    return jeton;
}

// Takes away the mark of one save; the account's other marks stay.
void OublierCompteWebDu(const QString& Jeton) { OublierJetons({Jeton}); }

// The mark is committed or abandoned with the account it was written beside, so looking for its
// token tells whether that save went through.
std::optional<bool> CompteWebDuEnregistre(const QString& Jeton)
{
    return TTransactionBase::EstEnregistree(*DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                            QStringLiteral("SELECT COUNT(*) FROM ") + KComptesDus + QStringLiteral(" WHERE CWD_JETON = %1"),
                                            {Jeton});
}

// Sends again the accounts that still carry a mark. True means that nothing is known to be owed
// any more, which includes a closed dossier or one without the table; false means that the copy is
// out of reach or that at least one account stays owed. Errors are logged and not thrown.
bool EnvoyerComptesWebDus()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    try {
        if (!base->Connected() || !KWEBdd::ExisteTable(base, KComptesDus))
            return true;
        if (!copie->Connected())
            return false;
        // The codes are gathered first and the query released at the end of the block, because the
        // loop below deletes rows from the very table it reads.
        QStringList codes;
        {
            auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT DISTINCT CWD_CODE FROM %1").arg(KComptesDus));
            for (; !q->Eof(); q->Next())
                codes << q->Fields()[0]->AsString();
        }
        bool tous = true;
        // This is the data module's shared table: its cursor moves with the accounts being sent.
        TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
        for (const QString& code : codes) {
            if (!KWEBdd::ExisteValeur(base, QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"), code)) {
                // Gone from the dossier since: nothing left to send.
                OublierJetons(JetonsDus(code));
                continue;
            }
            // The call stands to the left of && so that it runs even after an earlier failure; the
            // other way round, the first refused account would keep the following ones from being
            // sent. The same code is given twice because a mark records a change of content, while
            // renumberings have their own list.
            tous = MettreAJourCompteWeb(comptes, code, code, true) && tous;
        }
        return tous;
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne : compte dû : ") + MessageException(e));
        return false;
    }
}

// Replays the owed renumberings and stops at the first failure, leaving it and the later ones
// listed. The order matters: with 401 to 402 and then 402 to 403, playing the second first would
// find nothing to rename, and the copy would end at 402 instead of 403.
bool EnvoyerRenumerotationsWebDues()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    try {
        if (!base->Connected() || !KWEBdd::ExisteTable(base, KRenumerotationsDues))
            return true;
        if (!copie->Connected())
            return false;
        auto dues = KWEBdd::CreerRequete(base, QStringLiteral("SELECT RW_ORDRE, RW_ANCIEN, RW_NOUVEAU FROM %1 ORDER BY RW_ORDRE")
                                                   .arg(KRenumerotationsDues));
        for (; !dues->Eof(); dues->Next()) {
            const int ordre = dues->Fields()[0]->AsInteger();
            // Sent again after a stop, the renames find nothing left under the old number.
            TTransactionBase transaction(*copie);
            RenommerCompteWeb(dues->Fields()[1]->AsString(), dues->Fields()[2]->AsString());
            transaction.Valider();
            // Taken off the list only once the copy has committed: a stop between the two leaves
            // the entry to be replayed, whereas deleting it first could lose the renumbering.
            ExecuterDossier(QStringLiteral("DELETE FROM %1 WHERE (RW_ORDRE = :ORDRE)").arg(KRenumerotationsDues),
                            [ordre](TParametresInstruction& p) { p(QStringLiteral("ORDRE")).SetAsInteger(ordre); },
                            TModeInstruction::Executer);
        }
        return true;
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne : renumérotation de compte due : ") + MessageException(e));
        return false;
    }
}

// The tables of the copy whose CPT_CODE follows a renumbering. RenommerCompteWeb goes through this
// list, so a table left out of it keeps the old number.
const QStringList& TablesCompteWeb()
{
    static const QStringList tables{QStringLiteral("COMPTE"),          QStringLiteral("ARCHIVAGE"),
                                    QStringLiteral("ARCHIVAGE_NOTES"), QStringLiteral("AUTRE_COMPTE_HT"),
                                    QStringLiteral("AVANCEMENT"),      QStringLiteral("BALANCE"),
                                    QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("LIGNE_BORDEREAU"),
                                    QStringLiteral("LIGNE_ECRITURE"),  QStringLiteral("TIERS")};
    return tables;
}

// Inserts the account from the dossier's current row, with CPT_COL at 0 and CPT_ACT at 'N'
// whatever the dossier holds. An account missing from the dossier throws, being looked for outside
// the try block; a refused insertion is shown to the user and goes no further, so the caller is
// not told of it.
void AjouterCompteWeb(TKWETable& TableCompte, const QString& CptCode)
{
    TrouverCompte(TableCompte, CptCode, QStringLiteral("Ajout de compte web: Compte \"%1\" non trouvé !"));
    try {
        // CPT_POSTE_LIB may be missing from the dossier's table. The column and its parameter are
        // added together through %1 and %2, and the value is bound under the same condition, so
        // that the three always agree.
        const bool poste = TableCompte.FindField(QStringLiteral("CPT_POSTE_LIB")) != nullptr;
        const QString sql =
            QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_CATEG, CPT_LIB, CPT_LETTRABLE, CPT_JNL_CENTR, CPT_COL, CPT_ACT, "
                           "TVA_CODE, CPT_COMPTE_REF, CPT_ECR_TYPE, CPT_HT_AUTO, CPT_ANA, CR_CODE, CPT_INTRA_COMM%1) VALUES "
                           "(:CPT_CODE, :CPT_CATEG, :CPT_LIB, :CPT_LETTRABLE, :CPT_JNL_CENTR, 0, 'N', :TVA_CODE, "
                           ":CPT_COMPTE_REF, :CPT_ECR_TYPE, :CPT_HT_AUTO, :CPT_ANA, :CR_CODE, :CPT_INTRA_COMM%2)")
                .arg(poste ? QStringLiteral(", CPT_POSTE_LIB") : QString(), poste ? QStringLiteral(", :CPT_POSTE_LIB") : QString());
        ExecuterCopie(sql, [&](TParametresInstruction& p) {
            for (const char* c : {"CPT_CODE", "CPT_CATEG", "CPT_LIB", "CPT_LETTRABLE", "CPT_JNL_CENTR", "TVA_CODE",
                                  "CPT_COMPTE_REF", "CPT_ECR_TYPE", "CPT_ANA", "CR_CODE"})
                p(QString::fromLatin1(c)).SetAsString(TexteChamp(TableCompte, QString::fromLatin1(c)));
            p(QStringLiteral("CPT_HT_AUTO")).SetAsInteger(BooleenChamp(TableCompte, QStringLiteral("CPT_HT_AUTO")));
            p(QStringLiteral("CPT_INTRA_COMM")).SetAsInteger(BooleenChamp(TableCompte, QStringLiteral("CPT_INTRA_COMM")));
            if (poste)
                p(QStringLiteral("CPT_POSTE_LIB")).SetAsString(TexteChamp(TableCompte, QStringLiteral("CPT_POSTE_LIB")));
        });
    } catch (const std::exception& e) {
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de l'ajout du compte web !\r\n\r\n") + MessageException(e), mtWarning,
                                {mbOK});
    }
}

// Runs one UPDATE per table and opens no transaction itself. The caller must hold one on the copy,
// as both callers here do; otherwise a failure halfway would leave some tables under the old
// number and others under the new. A table without the old number is simply left as it is.
void RenommerCompteWeb(const QString& Ancien, const QString& Nouveau)
{
    for (const QString& table : TablesCompteWeb())
        ExecuterCopie(QStringLiteral("UPDATE %1 SET CPT_CODE = :NOUVEAU WHERE CPT_CODE = :ANCIEN").arg(table),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("NOUVEAU")).SetAsString(Nouveau);
                          p(QStringLiteral("ANCIEN")).SetAsString(Ancien);
                      });
}

// Numero is the account's number in the dossier, NumeroOrigine the one the copy's row still bears.
// Returns true when the copy holds the account or nothing had to be sent, false when something
// stays owed after a failure. An account missing from the dossier at the first search throws
// instead of returning false.
bool MettreAJourCompteWeb(TKWETable& TableCompte, const QString& Numero, const QString& NumeroOrigine, bool Change)
{
    TrouverCompte(TableCompte, Numero, QStringLiteral("Synchro web : Compte \"%1\" non trouvé !"));
    const bool renumerote = Numero != NumeroOrigine;
    if (!Change && !renumerote)
        return true;
    // The copy takes the renumberings it owes first, in their order; while one is still owed, a
    // new one waits behind it (the copy does not hold the number it would start from).
    if (!EnvoyerRenumerotationsWebDues()) {
        // Only a renumbering is noted here. For a change of content, the marks already in the
        // dossier have not been touched and still show the account as owed.
        if (renumerote)
            NoterRenumerotationDue(NumeroOrigine, Numero);
        return false;
    }
    // Declared outside the try block because the tokens are read within the copy's transaction and
    // used after it has been committed.
    QStringList jetons;
    try {
        TKWEDataBase* enLigne = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
        TTransactionBase transaction(*enLigne);
        // The copy's row locked first, then the account read again from the dossier: another
        // workstation's save of the same account, committed since this one's, has its copy wait
        // here and then read the dossier after this one, so that the copy ends with the dossier's
        // last save whatever order the workstations reach it in.
        {
            // The lock looks for the original number, since the copy's row has not been renamed
            // yet, and lasts until the transaction ends.
            auto verrou = KWEBdd::CreerRequete(enLigne, QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE = :ORIGINE FOR UPDATE"),
                                               false);
            verrou->ParamByName(QStringLiteral("ORIGINE")).SetAsString(NumeroOrigine);
            verrou->Open();
        }
        // The marks read before the row: each one read is a save the row read holds.
        jetons = JetonsDus(Numero);
        TableCompte.Refresh();
        // The cursor is placed again after the refresh, because the values bound below are read
        // from the current row.
        TrouverCompte(TableCompte, Numero, QStringLiteral("Synchro web : Compte \"%1\" non trouvé !"));
        const bool poste = TableCompte.FindField(QStringLiteral("CPT_POSTE_LIB")) != nullptr;
        ExecuterCopie(
            QStringLiteral("UPDATE COMPTE SET CPT_CATEG = :CPT_CATEG, CPT_LIB = :CPT_LIB, CPT_LETTRABLE = :CPT_LETTRABLE, "
                           "CPT_JNL_CENTR = :CPT_JNL_CENTR, CPT_ACT = :CPT_ACT, CPT_REGROUP_EC = :CPT_REGROUP_EC, TVA_CODE = "
                           ":TVA_CODE, CPT_COMPTE_REF = :CPT_COMPTE_REF, CPT_ECR_TYPE = :CPT_ECR_TYPE, CPT_HT_AUTO = "
                           ":CPT_HT_AUTO, CPT_INTERDIT_SAISIE = :CPT_INTERDIT_SAISIE, CPT_ANA = :CPT_ANA, CR_CODE = :CR_CODE, "
                           "CPT_INTRA_COMM = :CPT_INTRA_COMM%1 WHERE (CPT_CODE = :ORIGINE)")
                .arg(poste ? QStringLiteral(", CPT_POSTE_LIB = :CPT_POSTE_LIB") : QString()),
            [&](TParametresInstruction& p) {
                for (const char* c : {"CPT_CATEG", "CPT_LIB", "CPT_LETTRABLE", "CPT_JNL_CENTR", "CPT_ACT", "CPT_REGROUP_EC",
                                      "TVA_CODE", "CPT_COMPTE_REF", "CPT_ECR_TYPE", "CPT_ANA", "CR_CODE"})
                    p(QString::fromLatin1(c)).SetAsString(TexteChamp(TableCompte, QString::fromLatin1(c)));
                for (const char* c : {"CPT_HT_AUTO", "CPT_INTERDIT_SAISIE", "CPT_INTRA_COMM"})
                    p(QString::fromLatin1(c)).SetAsInteger(BooleenChamp(TableCompte, QString::fromLatin1(c)));
                if (poste)
                    p(QStringLiteral("CPT_POSTE_LIB")).SetAsString(TexteChamp(TableCompte, QStringLiteral("CPT_POSTE_LIB")));
                p(QStringLiteral("ORIGINE")).SetAsString(NumeroOrigine);
            });
        // Renamed after the update, whose WHERE looks for the original number: from 401000 to
        // 401100, the row is first filled as 401000 and then becomes 401100 in each table. Both
        // belong to the same transaction, so the copy takes the two together.
        if (renumerote)
            RenommerCompteWeb(NumeroOrigine, Numero);
        // Called while the copy's changes are made but not committed; an exception from the hook
        // is handled like a refusal by the copy.
        if (TFormModifCompte::CrochetEnregistrement)
            TFormModifCompte::CrochetEnregistrement(TFormModifCompte::TEtapeEnregistrement::DansLaCopieEnLigne);
        transaction.Valider();
    } catch (const std::exception& e) {
        // A refused renumbering stays owed: the copy is brought to the new number later.
        if (renumerote)
            NoterRenumerotationDue(NumeroOrigine, Numero);
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la mise à jour du compte web !\r\n\r\n") + MessageException(e),
                                mtWarning, {mbOK});
        return false;
    }
    // In a try block of its own, as the copy is already committed: failing to remove the marks
    // must not report the account as unsent or note its renumbering a second time.
    try {
        OublierJetons(jetons);
    } catch (const std::exception& e) {
        // Left owed: sent again, the copy takes the same row.
        KWELog::Signaler(QStringLiteral("Copie en ligne : compte dû non effacé : ") + MessageException(e));
    }
    return true;
}

// Replaces the account's alternative net accounts in the copy with the dossier's list. Nothing is
// caught here; the caller shows the error.
void CopierAutresComptesHTWeb(const QString& CptCode)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE FROM AUTRE_COMPTE_HT WHERE "
                                                 "CPT_CODE = :CPT_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(CptCode);
    q->Open();
    if (q->Eof())
        return;
    // The deletion and the insertions are committed together, so a failed insertion does not leave
    // a partial list. Deleting first also lets the same list be sent twice without doubling its
    // rows.
    TTransactionBase transaction(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    ExecuterCopie(QStringLiteral("delete from autre_compte_ht where cpt_code = :cpt_code"),
                  [&](TParametresInstruction& p) { p(QStringLiteral("cpt_code")).SetAsString(CptCode); });
    for (; !q->Eof(); q->Next())
        ExecuterCopie(QStringLiteral("insert into autre_compte_ht (cpt_code, ach_cpt_code, ach_frequence, ach_ordre) values "
                                     "(:cpt_code, :ach_cpt_code, :ach_frequence, :ach_ordre)"),
                      [&](TParametresInstruction& p) {
                          p(QStringLiteral("cpt_code")).SetAsString(CptCode);
                          p(QStringLiteral("ach_cpt_code")).SetAsString(q->Fields()[0]->AsString());
                          p(QStringLiteral("ach_frequence")).SetAsInteger(q->Fields()[1]->AsInteger());
                          p(QStringLiteral("ach_ordre")).SetAsInteger(q->Fields()[2]->AsInteger());
                      });
    transaction.Valider();
}

// Brings the copy in line after a save: a creation inserts the account, anything else goes through
// MettreAJourCompteWeb. The alternative net accounts follow in a second step, with a transaction
// and an error message of their own.
void SynchroniserCompteWeb(bool Creation, const QString& Numero, const QString& NumeroOrigine, bool Change)
{
    TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
    if (Creation) {
        // An account already in the copy is not overwritten by a creation; the user is warned and
        // the row stays as it was.
        if (KWEBdd::ExisteValeur(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("COMPTE"),
                                 QStringLiteral("CPT_CODE"), Numero))
            KweMessageDlg::Afficher(QStringLiteral("Synchro web : Le Compte \"%1\" existe déjà!").arg(Numero), mtWarning, {mbOK});
        else
            AjouterCompteWeb(comptes, Numero);
    } else
        MettreAJourCompteWeb(comptes, Numero, NumeroOrigine, Change);
    // The branch for an existing account has not placed the cursor, so it is put on the account
    // here before CPT_HT_AUTO is read.
    TrouverCompte(comptes, Numero, QStringLiteral("Synchro web : Compte \"%1\" non trouvé !"));
    // The list is copied when the automatic flag is off; a table without that field counts as off.
    if (TField* ht = comptes.FindField(QStringLiteral("CPT_HT_AUTO")); !ht || !ht->AsBoolean()) {
        try {
            CopierAutresComptesHTWeb(Numero);
        } catch (const std::exception& e) {
            KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la mise à jour du compte web !\r\n\r\n") + MessageException(e),
                                    mtWarning, {mbOK});
        }
    }
}
