// The framework's flat routines: the older procedural interface over the static helper classes
// (each forwarding routine takes the same arguments, in the same order, as its target), a few
// routines that do their own small work (SQL text preparation, number tests, URL parameters,
// file size, dates), and the lists of U_UtilsDivers_Listes.h.
// The routines here need neither widgets nor a database; those that draw or show a window are in
// forms/U_UtilsDivers_Fenetres.h, those over SQL literals in forms/U_UtilsDivers_ValSQL.h.
#pragma once
#include "core/U_KWEFormater.h"
#include "core/U_UtilsDivers_Listes.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Registre.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QObject;
class TStringList;

// ---- Forwarding routines
int PosIgnoreCase(const QString& SousChaine, const QString& Chaine);   // KWEChaine.PosIgnoreCase
// Takes the first element of Chaine up to Separateur (KWEChaine.ExtraireEltSyntaxical).
QString ExtraireEltSyntaxical(QString& Chaine, QChar Separateur);
QString ExtraireEltSyntaxical(QString& Chaine, const QString& Separateur);
// KWEChaine.ConvertirEnEntier, raising EConvertError on a text that is no integer.
int ConvertirEnEntier(const QString& Chaine);
QString FormaterMemo(const QString& Memo);                                   // KWEMemo.Formater
void ChargerRichEdit(const QString& Texte, QObject* ObjetRichEdit);   // KWERichText.ChargerRichEdit
bool ConvertirOEMEnChar(const QString& Src, QString& Dst);              // KWEOEM.ConvertirEnChar
Currency ArrondiMonnetaire(double Valeur);                  // KWEFormater.ArrondiMonnetaire
QString FormaterNombre(TKWETypeChamp Fmt, double Nb);               // KWEFormater.Nombre(Nb, Fmt)
bool ParametreExiste(const QString& Param);                                  // KWEParametre.Existe
QString LireParametre(const QString& Param, QChar Separateur = QLatin1Char('='),
                      QChar SepParams = QLatin1Char(' '));                   // KWEParametre.Lire
void SignalerErreur(const QString& Chaine);                                  // KWELog.Signaler
void SignalerInfo(const QString& Chaine);                                    // KWELog.Signaler
void Tracer(const QString& Methode, const QString& Chaine = QString());     // KWELog.Ecrire
bool EstTraceActive();                                                       // KWELog.EstActive
QString LireRegistre(HKEY CleGlobale, const QString& CleLocale, const QString& Entree);
// Appends to Liste the files of Repertoire matching Masque (read-only, hidden, system and
// archive files; no folders), in name order (KWEFichier.Chercher).
void ChercherFichiers(const QString& Repertoire, const QString& Masque, TStringList& Liste);
int CompterNombreLignes(const QString& Fichier);                 // KWEFichier.CompterNombreLignes
bool CheminEstRelatif(const QString& Chemin);                       // KWEChemin.CheminEstRelatif
int64_t ExecWin(const QString& Programme, bool ControlerExistance, uint16_t Affichage,
                bool LibererHandle);                                         // KWEExecuter.ExecWin
bool ExecShellAttendre(const QString& Programme, const QString& Parametres, bool RunAdmin,
                       bool AffMess, int AffOption);               // KWEExecuter.ExecShellAttendre
QString CrypterMDP(const QString& MotDePasse, uint8_t Cle, bool Administrateur);
QString DecrypterMDP(const QString& Texte, uint8_t Cle);

// ---- Routines with their own work

// Prepares a text for a double-quoted Jet literal: double quotes doubled, "#", "*" and "?" put
// between square brackets, ":" replaced by a blank.
QString PreparerChaineSQLJet(const QString& Chaine);
// Prepares a text for a MySQL literal: backslashes doubled, the delimiter (apostrophe or double
// quote) escaped by a backslash, and with EchapperJokers "%" and "_" escaped too.
QString PreparerChaineSQLMySQL(const QString& Chaine, const QString& Delimiteur,
                               bool EchapperJokers);
// The text as a double-quoted MySQL literal.
QString ChaineSQLMySQL(const QString& Chaine);
// The text between double quotes, inner double quotes doubled.
QString AjouterGuillemets(const QString& Chaine);
// The text between double quotes, unchanged inside.
QString EntreGuillemets(const QString& Chaine);
// The text, or two double quotes when it is empty.
QString ValeurOuGuillemetsVides(const QString& Chaine);
// Replaces in place the first (or with Tous every) occurrence of Ancien, case-sensitive; returns
// how many occurrences Chaine held before. An empty Ancien changes nothing and gives 0.
int RemplacerChaine(QString& Chaine, const QString& Ancien, const QString& Nouveau, bool Tous);
QString RemplacerSoulignesParEspaces(const QString& Chaine);
// On the trimmed text: false when empty or "-" alone; otherwise true when every character is a
// digit or the decimal separator of the format settings, a "-" being allowed first and, with
// AccepterEspaces, a blank from the second character on.
bool EstNumerique(const QString& Chaine, bool AccepterEspaces = false);
// True for a text of blanks, else EstNumerique without blanks.
bool EstVideOuNumerique(const QString& Chaine);
int ConvertirBooleenEnEntier(bool Valeur);
// The date of the text with the format settings; 0 (30/12/1899) when empty or not a date.
TDateTime ConvertirChaineEnDate(const QString& Chaine);
// Days of the month (Gregorian leap years); a month outside 1 to 12 raises ERangeError.
int NbJoursMois(int Mois, int Annee);
bool EstFinDeMois(TDateTime Date);
// Index of the first entry equal to Valeur (exact with RespecterCasse, else ignoring case);
// -1 when absent.
int IndexDansTableau(const QString& Valeur, const QStringList& Tableau, bool RespecterCasse);
// The value of the query parameter NomParam (name compared without case); empty when absent or
// when the address has no "?".
QString ObtenirParametreURL(const QString& URL, const QString& NomParam);
// Size in bytes; a file that cannot be opened raises EInOutError.
int64_t TailleFichier(const QString& Fichier);
// Number of files that ChercherFichiers finds.
int CompterFichiers(const QString& Repertoire, const QString& Masque);
// The plain text of a rich text (RTF, or plain text given as is); empty gives empty.
QString ConvertirRTFEnTexte(const QString& RTF);
QString SeparateurListe();   // ";"
void NeRienFaire();          // an empty event target

// Owner password applied to the PDF files the system generates: the one place every layer reads
// it from. Until a value is given it is the setting "MotDePasseProprietairePDF" (HKEY_CURRENT_USER,
// Software\MERIL-TASKA\PDF), "ZXLM" when the setting is absent or empty; the opening of a firm
// gives the firm's own (an empty value is kept: no owner password). The password never reaches
// the log.
QString ObtenirMotDePassePDF();
void DefinirMotDePassePDF(const QString& MotDePasse);
// Back to the setting (start-up).
void OublierMotDePassePDF();
