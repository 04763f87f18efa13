/*
 * Moves the usage counts of one gross account's net accounts between the dossier base and the
 * in-memory list of the base class. Charger must come first: it sets the gross account code that
 * the statements bind, and fills the list with counts at zero and INITIAL true. The base class
 * then changes the counts during the run, and Enregistrer turns each non-zero one into an UPDATE
 * or an INSERT according to INITIAL. Load errors propagate to the caller, while save errors are
 * logged and reported as false.
 */
#include "accounting/routines/U_GestionCompteurHTJet.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_TransactionBase.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"

void TGestionCompteurHTJet::Charger(const QString& CompteTTC)
{
    // Runs first because it trims the code into FCptCode, bound by both queries below, and empties
    // the list the rows go into.
    TGestionCompteurHT::Charger(CompteTTC);
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    auto compte = KWEBdd::CreerRequete(base, QStringLiteral("SELECT CPT_HT_AUTO FROM COMPTE WHERE CPT_CODE = :CPT_CODE"), false);
    compte->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FCptCode);
    compte->Open();
    // An account missing from COMPTE gives false, so its list takes the manual order.
    FCptHtAuto = !compte->Eof() && compte->Fields()[0]->AsBoolean();
    auto lignes = KWEBdd::CreerRequete(
        base,
        QStringLiteral("SELECT * FROM AUTRE_COMPTE_HT WHERE CPT_CODE = :CPT_CODE ORDER BY %1")
            .arg(FCptHtAuto ? QStringLiteral("ACH_FREQUENCE DESC, ACH_CPT_CODE") : QStringLiteral("ACH_ORDRE ASC, ACH_CPT_CODE")),
        false);
    lignes->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FCptCode);
    lignes->Open();
    // Loaded rows start with count 0, so a net account not used in the run is skipped at save
    // time; INITIAL true marks them as already stored.
    for (; !lignes->Eof(); lignes->Next())
        AjouterLigne(lignes->FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString().trimmed(),
                     lignes->FieldByName(QStringLiteral("ACH_FREQUENCE"))->AsInteger(),
                     lignes->FieldByName(QStringLiteral("ACH_ORDRE"))->AsInteger(), 0, true);
    // The index repeats the ORDER BY choice, so that rows added later also take their place in
    // that order.
    FKbmMemTableAutreCompteHT->SetIndexName(FCptHtAuto ? KIndexFrequence : KIndexOrdre);
    FKbmMemTableAutreCompteHT->First();
}

bool TGestionCompteurHTJet::Enregistrer()
{
    try {
        TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
        // Taken before the loop below moves the cursor; empty when there is no current row to
        // return to.
        const QString courant = AchCptCode();
        TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
        // One transaction of the dossier, or the one already running (an entry being written).
        TTransactionBase transaction(*base);
        {
            auto maj = KWEBdd::CreerRequete(base,
                                            QStringLiteral("UPDATE AUTRE_COMPTE_HT SET ACH_FREQUENCE = :ACH_FREQUENCE, ACH_ORDRE = "
                                                           ":ACH_ORDRE WHERE (CPT_CODE = :CPT_CODE) AND (ACH_CPT_CODE = :ACH_CPT_CODE)"),
                                            false);
            auto ajout = KWEBdd::CreerRequete(base,
                                              QStringLiteral("INSERT INTO AUTRE_COMPTE_HT (CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, "
                                                             "ACH_ORDRE) VALUES (:CPT_CODE, :ACH_CPT_CODE, :ACH_FREQUENCE, :ACH_ORDRE)"),
                                              false);
            for (t.First(); !t.Eof(); t.Next()) {
                const int compteur = t.FieldByName(QStringLiteral("COMPTEUR"))->AsInteger();
                // Zero means no net change: an account added with count 1 and then decremented
                // once is not inserted.
                if (compteur == 0)
                    continue;
                TKWEQuery& q = t.FieldByName(QStringLiteral("INITIAL"))->AsBoolean() ? *maj : *ajout;
                q.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(FCptCode);
                q.ParamByName(QStringLiteral("ACH_CPT_CODE")).SetAsString(t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString());
                // A stored frequency of 12 with a count of 3 writes 15; a new account used once
                // starts at 0 and is inserted with 1.
                q.ParamByName(QStringLiteral("ACH_FREQUENCE"))
                    .SetAsInteger(t.FieldByName(QStringLiteral("ACH_FREQUENCE"))->AsInteger() + compteur);
                q.ParamByName(QStringLiteral("ACH_ORDRE")).SetAsInteger(t.FieldByName(QStringLiteral("ACH_ORDRE"))->AsInteger());
                q.ExecSQL();
            }
        }
        // The inner block has ended, so both statements are destroyed before the commit.
        transaction.Valider();
        if (courant.isEmpty()) {
            t.First();
        } else {
            const QString index = t.IndexName();
            // The search passes gross and net codes, hence the switch to the primary index; the
            // bookmark carries the position back to the walking order, which is restored before a
            // failed search throws.
            t.SetIndexName(KIndexPrimaire);
            const bool trouve = t.FindKey({Variant(FCptCode), Variant(courant)});
            const TBookmark position = trouve ? t.GetBookmark() : NoBookmark;
            t.SetIndexName(index);
            if (!trouve)
                throw EGestion(QStringLiteral("Gestion compteur HT : compte \"%1\" non trouvé !").arg(FCptCode));
            t.GotoBookmark(position);
        }
        return true;
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Erreur lors de l'enregistrement du compteur multi HT pour le compte %1 : %2")
                             .arg(FCptCode, QString::fromUtf8(e.what())));
    } catch (...) {
        KWELog::Signaler(QStringLiteral("Erreur lors de l'enregistrement du compteur multi HT pour le compte %1").arg(FCptCode));
    }
    return false;
}
