/*
 * Supports copying a stored entry back online, through static methods that keep no state and reach
 * both databases by way of the accounting data module. The checks stop the copy by raising an
 * exception, so a caller that gets past them may go on. The balance step then works line by line,
 * and the task step writes the same task to the dossier and to the copy.
 */
#include "accounting/ecritures/U_CopieBrivola.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace copiebrivola {

// True when the online copy's table has a row whose column holds the value Affecter gives.
bool ExisteSurCopie(const QString& Table, const QString& Champ, const std::function<void(TParam&)>& Affecter)
{
    // Table and column names cannot be bound as parameters, so they are placed in the text and
    // must be identifiers fixed by the code; only the value is bound, with the type chosen by the
    // caller's function.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT COUNT(*) AS NbEnreg FROM %1 WHERE (%2 = :VALEUR)").arg(Table, Champ),
                                  false);
    Affecter(q->ParamByName(QStringLiteral("VALEUR")));
    q->Open();
    // COUNT without grouping returns one row even when nothing matches, so the field can be read
    // without an end-of-data test.
    return q->FieldByName(QStringLiteral("NbEnreg"))->AsInteger() > 0;
}

}   // namespace copiebrivola

void TCopieBrivola::Controler(int EcrCode, const QString& JnlCode, const std::function<bool()>& DejaEnLigne)
{
    using copiebrivola::ExisteSurCopie;
    // Throws, so each test below runs only when the previous ones passed; the publication test
    // therefore comes before the queries that need the copy.
    auto refuser = [](const char* Raison) {
        throw EGestion(QStringLiteral("Copie d'écriture impossible. %1").arg(QString::fromUtf8(Raison)));
    };
    if (!DossierPublieWeb(false))
        refuser("Pas de connexion au dossier Norvik ou Dossier publié avec une date arrêtée (mode photo) !");
    if (EcrCode < 1)
        refuser("Ecriture non chargée !");
    if (ExisteSurCopie(QStringLiteral("ECRITURE"), QStringLiteral("ECR_CODE_MDB"), [EcrCode](TParam& P) { P.SetAsInteger(EcrCode); })
        || DejaEnLigne())
        refuser("Ecriture déjà présente dans Brivola !");
    if (!ExisteSurCopie(QStringLiteral("JOURNAL"), QStringLiteral("JNL_CODE"), [&JnlCode](TParam& P) { P.SetAsString(JnlCode); }))
        refuser("Journal Brivola introuvable !");
}

void TCopieBrivola::MajBalanceEnLigne(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateLigne)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    if (!dm->ParBrivola())
        return;
    // Stays a null character when the account is not found or its category is blank; the movement
    // is still sent in both cases.
    QChar categ;
    // A successful search moves the shared account table to this account and leaves it there, so a
    // caller must not count on its previous position.
    if (dm->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), {})) {
        const QString c = dm->TableCOMPTE()->FieldByName(QStringLiteral("CPT_CATEG"))->AsString();
        categ = c.isEmpty() ? QChar() : c.at(0);
    }
    dm->MAJBalanceMySQL(CptCode, dm->TrouverCycle(CptCode), categ, Debit, Credit, DateLigne);
}

int TCopieBrivola::CreerTache(int EcrCode, bool Lettrage)
{
    // Read once so that both rows carry the same creation date, even if midnight passes between
    // the two inserts.
    const TDateTime aujourdhui = Date();
    const QString sujet = QStringLiteral("Annulation de suppression.");
    const QString note =
        Lettrage ? QStringLiteral("La suppression de cette écriture Brivola a été refusée par le cabinet. Veuillez vérifier "
                                  "le lettrage.")
                 : QStringLiteral("La suppression de cette écriture Brivola a été refusée par le cabinet.");
    // Binds the four values common to both inserts, which keeps the two rows identical; a column
    // added to both statements belongs here.
    auto valeurs = [&](TParametresInstruction& p) {
        p(QStringLiteral("TA_DATE_CREATION")).SetAsDate(aujourdhui);
        p(QStringLiteral("TA_SUJET")).SetAsString(sujet);
        p(QStringLiteral("TA_NOTE")).SetAsString(note);
        p(QStringLiteral("ECR_CODE")).SetAsInteger(EcrCode);
    };
    // The new task's own counter, not the largest one, which another workstation may have added.
    const int taCode = ExecuterDossier(
        QStringLiteral("INSERT INTO TACHE (TA_DATE_CREATION, TA_SUJET, TA_NOTE, TA_TERMINE, TA_AVANCEMENT, TA_CATEGORIE, "
                       "ECR_CODE) VALUES(:TA_DATE_CREATION, :TA_SUJET, :TA_NOTE, FALSE, 0, \"Client\", :ECR_CODE)"),
        valeurs, TModeInstruction::InsererAutoInc);
    // The copy does not number this row itself: it receives the dossier's code, so one code
    // designates the task on both sides. This insert must therefore follow the dossier's.
    ExecuterCopie(QStringLiteral("INSERT INTO TACHE (TA_CODE, TA_DATE_CREATION, TA_SUJET, TA_NOTE, TA_TERMINE, "
                                 "TA_AVANCEMENT, TA_CATEGORIE, ECR_CODE) VALUES(:TA_CODE, :TA_DATE_CREATION, :TA_SUJET, "
                                 ":TA_NOTE, 0, 0, \"Client\", :ECR_CODE)"),
                  [&](TParametresInstruction& p) {
                      // Bound apart from the shared values because the dossier's statement has no
                      // such parameter.
                      p(QStringLiteral("TA_CODE")).SetAsInteger(taCode);
                      valeurs(p);
                  });
    return taCode;
}
