// What the web users write into the operations journal (SYNCHRO_ENREG of the web copy) is read
// here before anything of it reaches the local dossier: a statement is run only when it is one
// UPDATE, INSERT INTO or DELETE FROM on a table of the dossier base that the accounting code
// writes, on "DB_D_COMPTA"; the comments of the rows ("CPLC" account changes, "CCOR" entry numbers)
// are read into values. Needs nothing but Qt Core.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// The dossier tables a journal statement may write: those the accounting code writes itself.
// Upper case, sorted; the one list every check uses.
const QStringList& TablesDossierSynchro();
bool EstTableDossierSynchro(const QString& Table);

// Checks one journal statement before it is run on SE_BASE. True when it may run; otherwise
// Motif tells why (in French, for the integration's error list).
bool ControlerInstructionSynchro(const QString& Base, const QString& Requete, QString& Motif);

// A "CPLC" comment: the kind letter, "§" and the account ("C": an account). Without "§" the
// account is what follows the first character. False for an empty comment.
bool LireCommentaireCPLC(const QString& Commentaire, QChar& Genre, QString& Compte);

// A "CCOR" comment: the local entry number; 0 when the text is not a whole number above 0.
int NumeroEcritureCCOR(const QString& Commentaire);

// The deletion of the journal rows an integration consumed: only those codes (never rows added
// on the web meanwhile); empty when there are none.
QString RequeteSuppressionSynchro(const QList<int>& Codes);
