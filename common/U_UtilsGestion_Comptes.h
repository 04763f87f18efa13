// Small tests on account codes, the bank reconciliation mode of a dossier, the comparison
// criterion of a filter value, and the binding of a base that ends the program when it fails.
#pragma once
#include <QString>

class TKWEDataBase;

// Account tests (the code is a string). EstCompteImmobilisation is in U_UtilsGestionGeneral.h.
bool EstCompteTVA(const QString& CodeCompte);
bool EstCompteProduit(const QString& CodeCompte);
bool EstCompteCharge(const QString& CodeCompte);
bool EstCompteBilan(const QString& CodeCompte);
// One of the ";"-separated roots of Racines begins the code (CompteCorrespondRacine); empty
// elements are skipped; an empty list gives false.
bool CompteDansListeRacines(const QString& CodeCompte, const QString& Racines);

// The bank reconciliation mode of a PAR_RAPP_BQ value, trimmed: "J" 1, "C" 0, "M" 2, anything
// else 1.
int ModeRapprochementBancaire(const QString& ValeurRappBq);

// "LIKE '<value>'" when Valeur holds one of "*", "?", "[" or "]", else "= '<value>'". The value
// is written as one SQL literal: its single quotes are doubled.
void CritereComparaison(const QString& Valeur, QString& Critere);

// When Base is given, binds it with InitBDD (no password, firm or dossier code). On any error:
// the error is logged, two error boxes are shown ("Erreur lors de la connexion à la base de
// données !" with the file, then the error's own message) and the program ends with exit code 1.
void InitBDDOuQuitter(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour);
