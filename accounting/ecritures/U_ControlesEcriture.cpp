/*
 * Decides whether an entry may be stored, changed or deleted, and tells the user why not. The date
 * controls return a TErreurEcriture, which AfficherErreurEcriture turns into a message and may
 * reset to eeOk when the user accepts a question. The other controls return true when the entry or
 * journal is blocked, and show a warning only if Afficher is set. An entry or journal that cannot
 * be found raises EGestion instead of giving an answer. The last routines query the online copy to
 * decide whether a deletion has to be synchronised.
 */
#include "accounting/ecritures/U_ControlesEcriture.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWELectureLigne.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/ui/Form.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Question is the only kind whose answer can lift the error; Aucun displays nothing.
enum class TGenreMessage { Aucun, Erreur, Question, Message };

// Texte holds UTF-8 bytes, so it has to be decoded with fromUtf8 for the accents to survive.
struct TMessageEcriture {
    TGenreMessage Genre;
    const char* Texte;
};

// In the order of TErreurEcriture.
constexpr TMessageEcriture KMessagesEcriture[] = {
    {TGenreMessage::Aucun, ""},
    {TGenreMessage::Erreur, "Erreur lors de l'écriture sur disque !"},
    {TGenreMessage::Question, "Compte client dans un journal d'achat ! Etes-vous sûr ?"},
    {TGenreMessage::Question, "Compte fournisseur dans un journal de vente ! Etes-vous sûr ?"},
    {TGenreMessage::Question, "Journal d'achat avec crédit du compte fournisseur à 0 ! Etes-vous sûr ?"},
    {TGenreMessage::Question, "Journal de trésorerie avec crédit du compte client à 0 ! Etes-vous sûr ?"},
    {TGenreMessage::Question, "Journal de vente avec débit du compte client à 0 ! Etes-vous sûr ?"},
    {TGenreMessage::Question, "Journal de trésorerie avec débit du compte fournisseur à 0 ! Etes-vous sûr ?"},
    {TGenreMessage::Message, "Débit différent du crédit !"},
    {TGenreMessage::Question, "TVA supérieure au hors taxe ! Etes-vous sûr ?"},
    {TGenreMessage::Message, "La date du passage d'écriture ne peut pas être inférieure à la date de début d'exercice !"},
    {TGenreMessage::Message, "La date de l'écriture ne peut être inférieure à la date d'édition définitive !"},
    {TGenreMessage::Message, "Passage d'écriture supérieure à N+1 interdite !"},
    {TGenreMessage::Question, "Passage d'écriture en N+1 ! Etes-vous sûr ?"},
    {TGenreMessage::Message, "Date incorrecte !"},
    {TGenreMessage::Message, "L'écriture ne comporte aucune ligne !"},
    {TGenreMessage::Aucun, ""},
    {TGenreMessage::Message, "Saisie d'un collectif interdite !"},
    {TGenreMessage::Message, "Compte non créé !"},
    {TGenreMessage::Message, "Ecriture bloquée !"},
    {TGenreMessage::Message, "Journal bloqué !"},
    {TGenreMessage::Aucun, ""},
    {TGenreMessage::Message, "Ecriture validée !"},
    {TGenreMessage::Message, "Compte supervisé mais collaborateur non superviseur!"},
    {TGenreMessage::Aucun, ""},
};
// Checks the number of messages only: 25 rows need eeCptInterdit to be 24. Two swapped rows would
// still compile, so a new error code needs its row at the matching position.
static_assert(std::size(KMessagesEcriture) == eeCptInterdit + 1);

void Avertir(const QString& Texte)
{
    KweMessageDlg::Afficher(Texte, mtWarning, TMsgDlgButtons{mbOK});
}

std::unique_ptr<TKWEQuery> LireDossier(const QString& Sql, const QString& Param, const QString& Valeur)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql, false);
    q->ParamByName(Param).SetAsString(Valeur);
    q->Open();
    return q;
}

// The overload for integer keys; the type of Valeur alone selects how the parameter is bound.
std::unique_ptr<TKWEQuery> LireDossier(const QString& Sql, const QString& Param, int Valeur)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql, false);
    q->ParamByName(Param).SetAsInteger(Valeur);
    q->Open();
    return q;
}

// The entry's row; EGestion when there is none.
std::unique_ptr<TKWEQuery> LireEcriture(int EcrCode, const QString& Colonnes)
{
    // Colonnes is pasted into the statement as it stands, since column names cannot be bound as
    // parameters; the callers here pass fixed lists.
    auto q = LireDossier(QStringLiteral("SELECT %1 FROM ECRITURE WHERE (ECR_CODE = :ECR_CODE)").arg(Colonnes),
                         QStringLiteral("ECR_CODE"), EcrCode);
    if (q->Eof())
        throw EGestion(QStringLiteral("Ecriture %1 non trouvée !").arg(EcrCode));
    return q;
}

// The 28/02/2023 gives 29/02/2024, and the 29/02/2024 gives 28/02/2025. Without the February case,
// the first would lose a day and the second would ask for a date that does not exist. Other dates
// keep their day and month.
TDateTime DateFinAnneeSuivante(TDateTime FinN)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(FinN, a, m, j);
    // An end of February stays an end of February in the next year.
    if (m == 2 && j >= 28)
        return EncodeDate(a + 1, 2, DaysInAMonth(a + 1, 2));
    return EncodeDate(a + 1, m, j);
}

}  // namespace

void AfficherErreurEcriture(TErreurEcriture& Erreur, QWidget* FormAppel)
{
    // A code past the end of the table has no message; it is left unchanged for the caller.
    if (Erreur > eeCptInterdit)
        return;
    const TMessageEcriture& m = KMessagesEcriture[Erreur];
    const QString texte = QString::fromUtf8(m.Texte);
    switch (m.Genre) {
    case TGenreMessage::Aucun:
        break;
    case TGenreMessage::Erreur:
        KweMessageDlg::Afficher(texte, mtError, TMsgDlgButtons{mbOK}, 0, 0, FormAppel);
        break;
    case TGenreMessage::Message:
        KweMessageDlg::Afficher(texte, mtWarning, TMsgDlgButtons{mbOK}, 0, 0, FormAppel);
        break;
    case TGenreMessage::Question:
        // Erreur is passed by reference so that a Yes can clear it. With any other answer the code
        // remains, and the caller still sees the error.
        if (KweMessageDlg::Afficher(texte, mtWarning, mbYesNo, 0, 0, FormAppel) == mrYes)
            Erreur = eeOk;
        break;
    }
}

TErreurEcriture ControlerDateEcriture(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode,
                                      bool ControleEditionDefinitive)
{
    // Uses the stored blocking date of the journal, so a journal code that is not empty but
    // unknown raises EGestion.
    return ControlerDateEcriture(J, M, A, JnlCode, ControleEditionDefinitive, &DateBlocageJournal);
}

// Returns the first failure met, so the order of the tests decides which message is shown.
// LireBlocage lets the caller supply the blocking dates from elsewhere; it is called only for a
// valid date and a journal code that is not empty.
TErreurEcriture ControlerDateEcriture(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode,
                                      bool ControleEditionDefinitive,
                                      const std::function<TDateTime(const QString&)>& LireBlocage)
{
    // Must come first, because the month-end computation below needs a valid month and year.
    TDateTime date = 0;
    if (!TryEncodeDate(A, M, J, date))
        return eeDateIncorrecte;
    // The journal counts as blocked only when the whole month is covered. For an entry of
    // 15/03/2024, a blocking date of 31/03/2024 refuses it, but 30/03/2024 does not, even though
    // it is later than the entry.
    if (!JnlCode.isEmpty() && LireBlocage(JnlCode) >= EncodeDate(A, M, DaysInAMonth(A, M)))
        return eeJournalBloque;
    if (date < DateDebutExerciceEnCours())
        return eeInfDateDebEx;
    // The day of the final edition is itself closed, hence the <=.
    if (ControleEditionDefinitive && date <= DateEditionDefinitive())
        return eeInfDateEdDef;
    const TDateTime finN = DateFinExerciceEnCours();
    // The farther limit is tested first; after the other test it would never be reached. With a
    // year ending 31/12/2024, the 01/01/2026 gives eeSupNp1, the 10/03/2025 gives eeSupN and the
    // 31/12/2024 passes.
    if (date > DateFinAnneeSuivante(finN))
        return eeSupNp1;
    if (date > finN)
        return eeSupN;
    return eeOk;
}

TDateTime DateBlocageJournal(const QString& JnlCode)
{
    // Read at each line and each control: the row alone, without a query; the code goes as the
    // data layer's own literal.
    bool trouve = false;
    TDateTime blocage = 0;
    // The callback has to copy the value out, as the row is only handed to it for reading. The
    // variable trouve tells a missing journal from one whose blocking date is zero.
    KWELectureLigne::PremiereLigne(QStringLiteral("DB_D_COMPTA"),
                                   QStringLiteral("SELECT JNL_DATE_BLOQ FROM JOURNAL WHERE JNL_CODE = ")
                                       + KWEValSQLJet::Dialecte().Texte(JnlCode),
                                   [&](TDataSet& Ligne) {
                                       trouve = !Ligne.Eof();
                                       if (trouve)
                                           blocage = Ligne.Fields()[0]->AsDateTime();
                                   });
    if (!trouve)
        throw EGestion(QStringLiteral("Journal \"%1\" non trouvé !").arg(JnlCode));
    return blocage;
}

bool ControlerJournalBloque(const QString& JnlCode, int TypeOperation, bool Afficher, TDateTime LaDate)
{
    const TDateTime blocage = DateBlocageJournal(JnlCode);
    // Compares with LaDate itself, the blocking day included, unlike ControlerDateEcriture, which
    // compares with the end of the month.
    const bool bloque = blocage >= LaDate;
    if (bloque && Afficher) {
        static const char* const KOperations[] = {"Saisie", "Modification", "Suppression"};
        // TypeOperation is 0 for entry, 1 for modification and 2 for deletion. Any other value
        // leaves the operation out of the message but does not change the result.
        const QString operation = (TypeOperation >= 0 && TypeOperation <= 2)
                                      ? QString::fromLatin1(KOperations[TypeOperation])
                                      : QString();
        Avertir(QStringLiteral("%1 impossible !\r\nJournal bloqué jusqu'au %2.").arg(operation, DateToStr(blocage)));
    }
    return bloque;
}

QString CollaborateurBlocage(int EcrCode)
{
    // The temporary query lives until the end of the full expression, long enough for the text to
    // be read from its field.
    return LireEcriture(EcrCode, QStringLiteral("ECR_COL_BLOQUE"))->FieldByName(QStringLiteral("ECR_COL_BLOQUE"))->AsString();
}

bool ControlerEcritureBloquee(int EcrCode, bool Afficher)
{
    const QString collaborateur = CollaborateurBlocage(EcrCode);
    // Any text in the column blocks the entry. The value "#PAS" marks a block without a
    // collaborator to name, which only changes the message.
    const bool bloquee = !collaborateur.isEmpty();
    if (bloquee && Afficher) {
        if (collaborateur == QStringLiteral("#PAS"))
            Avertir(QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été bloquée !"));
        else
            Avertir(QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été bloquée par le "
                                   "collaborateur %1 !").arg(collaborateur));
    }
    return bloquee;
}

bool ControlerEcritureValidee(int EcrCode, bool Afficher)
{
    auto q = LireEcriture(EcrCode, QStringLiteral("ECR_DATE_VAL, ECR_COL_VAL"));
    // A zero date means not validated; the collaborator's code plays no part in the decision and
    // only completes the message.
    const bool validee = q->FieldByName(QStringLiteral("ECR_DATE_VAL"))->AsDateTime() != 0;
    if (validee && Afficher) {
        const QString collaborateur = q->FieldByName(QStringLiteral("ECR_COL_VAL"))->AsString();
        if (!collaborateur.isEmpty())
            Avertir(QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été validée par le "
                                   "collaborateur %1 !").arg(collaborateur));
        else
            Avertir(QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été validée !"));
    }
    return validee;
}

// Looks for a supervised account among the lines of the entry. The cheap exits come first, so the
// balance table and the lines are read only for an entry whose period is already covered by the
// revision date.
bool ControlerCompteSupervise(int EcrCode, bool Afficher)
{
    // Either the user's right or the dossier's supervised entry mode lifts this control
    // altogether.
    if (AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours()) || SaisieSupervisee())
        return false;
    auto e = LireEcriture(EcrCode, QStringLiteral("ECR_ANNEE, ECR_MOIS"));
    const int annee = e->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
    const int mois = e->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
    const TDateTime finPeriode = EncodeDate(annee, mois, DaysInAMonth(annee, mois));
    // The whole month must be covered by the revision: with a revision date of 30/06, an entry of
    // June is controlled and one of July is not.
    if (finPeriode > DateRevision())
        return false;
    // Tells the current year from the next one, which decides below which supervision marks count.
    const bool anneeN = finPeriode <= DateFinExerciceEnCours();
    TKWETable& balance = *DataModuleBDDCompta()->TableBALANCEBrute();
    if (!balance.Active())
        balance.Open();
    auto lignes = LireDossier(QStringLiteral("SELECT CPT_CODE FROM LIGNE_ECRITURE WHERE (ECR_CODE = :ECR_CODE) "
                                             "ORDER BY LE_ORDRE, LE_CODE"),
                              QStringLiteral("ECR_CODE"), EcrCode);
    bool supervise = false;
    // Stops at the first supervised account, since one is enough to block the entry.
    for (; !lignes->Eof() && !supervise; lignes->Next()) {
        // FindKey searches on the table's current index, which is expected to be on the account
        // code. An account without a balance row cannot be marked as supervised, so its line is
        // passed over.
        if (!balance.FindKey({Variant(lignes->FieldByName(QStringLiteral("CPT_CODE"))->AsString())}))
            continue;
        const bool supNp1 = !balance.FieldByName(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().isEmpty();
        const bool supN = !balance.FieldByName(QStringLiteral("COL_CODE_SUP"))->AsString().isEmpty();
        // A supervision of N+1 also closes year N, but not the reverse. With only COL_CODE_SUP
        // filled, an entry of the current year is blocked and one of the next year is not.
        supervise = anneeN ? (supN || supNp1) : supNp1;
    }
    if (supervise && Afficher)
        Avertir(QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car un compte a été supervisé !"));
    return supervise;
}

bool CompteAvecEcrituresValidees(const QString& CptCode)
{
    // Counts the account's lines in validated entries, which is enough to test for presence. A
    // null ECR_DATE_VAL fails the comparison and is not counted.
    auto q = LireDossier(QStringLiteral("SELECT COUNT(ECRITURE.ECR_CODE) As NbEnreg FROM LIGNE_ECRITURE INNER JOIN ECRITURE "
                                        "ON LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE WHERE (LIGNE_ECRITURE.CPT_CODE = "
                                        ":CPT_CODE) AND (ECR_DATE_VAL <> 0)"),
                         QStringLiteral("CPT_CODE"), CptCode);
    // A COUNT without grouping returns one row even when nothing matches, so the end is not
    // tested.
    return q->FieldByName(QStringLiteral("NbEnreg"))->AsInteger() > 0;
}

bool CompteAvecEcrituresHistorisees(const QString& CptCode)
{
    // Every line found in the history counts, with no condition on validation.
    auto q = LireDossier(QStringLiteral("SELECT COUNT(HISTO_ECRITURE.HE_CODE) As NbEnreg FROM HISTO_LIGNE_ECRITURE INNER "
                                        "JOIN HISTO_ECRITURE ON HISTO_LIGNE_ECRITURE.HE_CODE = HISTO_ECRITURE.HE_CODE WHERE "
                                        "(HISTO_LIGNE_ECRITURE.CPT_CODE = :CPT_CODE)"),
                         QStringLiteral("CPT_CODE"), CptCode);
    return q->FieldByName(QStringLiteral("NbEnreg"))->AsInteger() > 0;
}

// Queries the online base directly, without testing that the dossier is published;
// IgnorerSynchroSuppression makes that test before calling.
bool CorrectionWebEnAttente(int EcrCode)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("select count(se_code) as NbEnreg from synchro_enreg where (se_fonc_code "
                                                 "= \"CCOR\") and (se_commentaire = :SE_COMMENTAIRE)"),
                                  false);
    // The correction refers to its entry by the code written as text in se_commentaire, hence the
    // conversion from the integer.
    q->ParamByName(QStringLiteral("SE_COMMENTAIRE")).SetAsString(QString::number(EcrCode));
    q->Open();
    return q->FieldByName(QStringLiteral("NbEnreg"))->AsInteger() > 0;
}

bool EcritureExisteEnLigne(int EcrCode)
{
    // Publication is tested first, so the online base is not queried for an unpublished dossier.
    return DossierPublieWeb(true)
           && KWEBdd::ExisteValeur(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("ECRITURE"),
                                   QStringLiteral("ECR_CODE_MDB"), EcrCode);
}

bool IgnorerSynchroSuppression(int EcrCode)
{
    // An unpublished dossier has no online copy to update, so the deletion is ignored before any
    // online query.
    if (!DossierPublieWeb(false))
        return true;
    // Both arguments are evaluated before the call, so the pending correction and the online
    // presence are each looked up, whatever the other gives.
    return IgnorerSynchroEnLigne(CorrectionWebEnAttente(EcrCode), EcritureExisteEnLigne(EcrCode));
}
