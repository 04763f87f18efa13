// The open firm's and the open dossier's identity and settings, read from the common data
// module's records, its DOSSIER and CABINET rows, the dossier's PARAMETRE row (DB_D_COMPTA) and the
// firm's CABINET_PARAMETRE row (DB_C_COMPTA). A dossier setting holding "C" takes the firm's
// value. With no dossier open the dossier texts are empty and nothing is read from a base.
#pragma once
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <memory>

class TKWEQuery;

QString CodeDossierEnCours();
QString CodeCollaborateurEnCours();
QString CodeCabinetEnCours();
QString NomCabinetEnCours();
// RepCompta + "\" + the joined firm+dossier code; "%AppData%" (any case) becomes the user's
// data folder.
QString RepertoireDossierEnCours();
QChar MonnaieExerciceEnCours();
// 0, or a year without start date, gives the currency of N; else the first character of
// PAR_MON_EX<Indice> (EGestion naming the column when it is empty).
QChar MonnaieExercice(int Indice);
bool PasExprimEuro();
TDateTime DateRevision();
TDateTime DateEditionDefinitive();
bool MultiDevise();
bool MultiDeviseDiv();
QString CodePlanReference();
QChar RegimeImposition();
QString RegimeFiscal();
QString RegimeTVA();
bool EstFilleGroupeFiscal();
bool EstMereGroupeFiscal();
bool EstMereAssujettiUnique();
QString TitreDossierEnCours();
// Title + name (+ first name for a natural person), and title + first name + name.
QString NomDossierEnCours();
QString NomCompletDossierEnCours();
// Built like NomDossierEnCours from the DOSSIER row; empty when the row is missing.
QString NomDossier(const QString& CodeCabinet, const QString& CodeDossier);
// The open dossier's identifier in the central client service: its ADR_CODE when not blank; else
// the joined firm and dossier code when ForcerCodeCabinetGed holds for them; else its code.
QString AdrCodeEnCours();
// DOS_ADR_EMAIL_PAIE when payroll runs and it is filled, else DOS_ADR_EMAIL; EGestion "Dossier
// "X" non trouvé !" when the row is missing.
QString EmailDossierEnCours();
// CAB_ADR_EMAIL; EGestion "Cabinet "X" non trouvé !" when the row is missing.
QString EmailCabinetEnCours();
// Whether listings print the edition date: always for payroll or when no application runs;
// otherwise PAR_AFF_DATE_EDITION of the open dossier ("C": the firm's CAB_AFF_DATE_EDITION), or
// the firm's alone without a dossier; "O" means yes. An empty value raises EGestion naming the
// column.
bool AfficherDateEdition();

// The open dossier's PARAMETRE row on DB_D_COMPTA (opened, positioned on it; Eof when absent).
std::unique_ptr<TKWEQuery> OuvrirParametreDossier();
// The first character of a value read into a one-character setting; EGestion naming the column
// when the value is empty.
QChar PremierCaractere(const QString& Valeur, const QString& Colonne);
