// The rules of the review window of web-entered data that need no window: which accounts the
// dossier refuses for their length, the texts that tell it, the journals locked for the selected
// entries and the confirmation text of "&Intégrer" built line by line from what will be taken.
#pragma once
#include "common/U_UtilsGestionGeneral.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

// The integration mode chosen by the integration driver.
enum TRecupNorvik { risToutesLesEcritures, risTessanUniquement, risSansTessan };

// The accounts of Comptes that a dossier whose accounts are Longueur characters long refuses:
// numeric accounts that are not client or supplier accounts and have another length. None when
// Longueur is 0 or less. In the order met, each once.
QStringList ComptesLongueurIncorrecte(const QStringList& Comptes, int Longueur);

// "La longueur du comptes "X" est incorrecte !" for one account, the list form for several;
// empty for none.
QString TexteLongueurIncorrecte(const QStringList& Comptes);

// The warning for the journals whose locked period holds selected entries; empty for none.
QString TexteJournauxBloques(const QStringList& Journaux);

// What "&Intégrer" will do.
struct TBilanIntegration {
    TRecupNorvik Mode = risToutesLesEcritures;
    int NbEcritures = 0;            // selected web entries
    bool Releves = false;           // bank statements to take
    bool ModificationsComptes = false;
    bool TextesRelances = false;
    int NbSuppressions = 0;         // local deletions accepted
    int NbAnnulations = 0;          // web deletions refused
};

// "Cette opération va : " and one line per thing taken, then "Etes-vous sûr de vouloir continuer ?".
QString TexteConfirmationIntegration(const TBilanIntegration& Bilan);

// ---- Deletions made on the web ----

// What decides whether a local entry deleted on the web may be deleted here.
struct TEtatEcritureSupprimee {
    int Annee = 0, Mois = 0, DernierJour = 0;   // the entry date: its year, month and highest line day
    TDateTime DateEditionDefinitive = NullDate;
    TDateTime DateBlocageJournal = NullDate;
    QString ColBloque;                          // ECR_COL_BLOQUE
    TDateTime DateValidation = NullDate;        // ECR_DATE_VAL
    // True for a user without the supervisor right while the dossier's supervised entry is off.
    bool ControlerSupervision = false;
    // The number of the entry's lines on a supervised account (read only when needed).
    std::function<int()> NbComptesSupervises;
};

// The first reason that forbids the deletion, eeOk when none; eeDateIncorrecte when the entry
// date cannot be built or a reading fails.
TErreurEcriture CodeSuppressionEcriture(const TEtatEcritureSupprimee& Etat);
// The text of a forbidden deletion as the double click tells it.
QString TexteRefusSuppression(TErreurEcriture Code);

// ---- Account changes made on the web ----

// The account of a "CPLC" comment: what follows its kind letter and "§".
QString CompteModificationWeb(const QString& Commentaire);
// The account's centralisation as shown: "*" "Tous", "R" "Aucun", "A" "Achat", "V" "Vente",
// "T" "Trésorerie", "O" empty, anything else "OD".
QString LibelleCentralisation(const QString& Code);
