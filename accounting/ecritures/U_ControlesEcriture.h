// The routines beside the entry builders: the message of each entry-check result, the date check
// both builders share, the controls that refuse to change an entry on a locked journal, a locked
// or validated entry or one touching a supervised account, two account queries of the account
// window, and the tests deciding whether the online copy follows a deletion or a balance change.
// Main thread only (they read the accounting data module's tables).
#pragma once
#include "common/U_UtilsGestionGeneral.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <functional>

class QWidget;

// Shows the text of the code (a warning question with Yes by default, a warning message, an error
// box for eeFichier, nothing for eeOk, eeEcritureInexistante, eeEcritureVerrouillee and
// eeCptInterdit). Yes to a question turns the code into eeOk.
void AfficherErreurEcriture(TErreurEcriture& Erreur, QWidget* FormAppel = nullptr);

// Checks an entry date in this order: a date that cannot be built, a journal locked at the end of
// the month, before the start of year N, on or before the final edition date (when asked), after
// the end of N+1, after the end of N.
TErreurEcriture ControlerDateEcriture(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode,
                                      bool ControleEditionDefinitive);
// The same with the journal's lock date given by LireBlocage (called only when the date can be
// built and a journal is named; it raises as DateBlocageJournal does).
TErreurEcriture ControlerDateEcriture(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode,
                                      bool ControleEditionDefinitive,
                                      const std::function<TDateTime(const QString&)>& LireBlocage);

// The journal's lock date (JNL_DATE_BLOQ); EGestion "Journal "X" non trouvé !" for an unknown journal.
TDateTime DateBlocageJournal(const QString& JnlCode);

// TypeOperation: 0 entry, 1 change, 2 deletion (the operation named in the warning).
bool ControlerJournalBloque(const QString& JnlCode, int TypeOperation, bool Afficher, TDateTime LaDate);

// The collaborator who locked the entry (ECR_COL_BLOQUE; "#PAS" locked without a name); EGestion
// "Ecriture N non trouvée !" for an unknown entry.
QString CollaborateurBlocage(int EcrCode);
bool ControlerEcritureBloquee(int EcrCode, bool Afficher);
bool ControlerEcritureValidee(int EcrCode, bool Afficher);
bool ControlerCompteSupervise(int EcrCode, bool Afficher);

bool CompteAvecEcrituresValidees(const QString& CptCode);
bool CompteAvecEcrituresHistorisees(const QString& CptCode);

// Online copy: a correction of the entry requested on the web waits ("CCOR" row of synchro_enreg).
bool CorrectionWebEnAttente(int EcrCode);
bool EcritureExisteEnLigne(int EcrCode);
bool IgnorerSynchroSuppression(int EcrCode);
// The one rule by which balance updates leave the online copy alone.
inline bool IgnorerSynchroEnLigne(bool SupprimeEnLigne, bool ExisteEnLigne)
{
    return SupprimeEnLigne || !ExisteEnLigne;
}
