// What the accounting progress run sends to the progress service: the indicator families and
// codes, the entry and invoice counts per journal and month, the counters, key figures and
// closing dates, and the declaration schedules with the state of their last electronic filing.
// Everything goes through the progress dialogue, whose failures become lines of its error list.
#pragma once
#include "accounting/avancement/U_AvancementCompta_Calendrier.h"
#include "clientservice/U_DialogueOxaClientAvancement.h"

#include <QDate>
#include <optional>

// The period of a value that belongs to no month (the month of the null date).
inline const QString KPeriodeSansMois = QStringLiteral("189912");
QString FormaterAAAAMMJJ(const QDate& D);
QString FormaterAAAAMM(const QDate& D);

// Declares one of the run's own families with its single code (by the family code, e.g.
// "CE_ECR"); false for an unknown family.
bool DeclarerFamilleAvancement(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille);
// Declares a declaration family (Type_ 10, SousType 2) and the given codes of it.
void DeclarerFamilleDeclaration(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille, const QStringList& Codes);
// Declares one more code of a declaration family.
void DeclarerCodeDeclaration(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille, const QString& Code);

// One row of the entry-line count grouped by journal, year, month and origin.
struct TLigneNbEcritures {
    QString Journal;
    int Annee = 0;
    int Mois = 0;
    int Statut = 0;
    int NbLigne = 0;
};
// The code of an entry origin (0 to 7), "NBECR" for the default one and any unknown one.
QString CodeOrigineEcriture(int Statut);
// Rows in journal, year, month, origin order: a value per non-default origin, then the group's
// "NBECR" total.
void EnvoyerNombresEcritures(oxa::TAvancementOxaClientBase& D, const QList<TLigneNbEcritures>& Lignes);

// One row of the invoice count grouped by verification, year and month.
struct TLigneNbFactures {
    QString Verif;
    int Annee = 0;
    int Mois = 0;
    int Nb = 0;
};
// Rows in year, month order: per month the verified ("Vérifiées") and unverified ("Non vérif.")
// counts that are not zero.
void EnvoyerNombresFactures(oxa::TAvancementOxaClientBase& D, const QList<TLigneNbFactures>& Lignes);

// A counter of no month: Montant = Nombre, with an optional due date.
void EnvoyerCompteur(oxa::TAvancementOxaClientBase& D, const QString& CodeProd, int Nombre, const QString& DatePrevue = QString());

// The key-figure groupings asked of the statement engine for a reference plan, in order.
QStringList RegroupementsChiffresCles(const QString& Plan);
// Sends the key figures; Montant(grouping) gives the year N amount, nothing for a missing row (0).
void EnvoyerChiffresCles(oxa::TAvancementOxaClientBase& D, const QString& Plan,
                         const std::function<std::optional<Currency>(const QString&)>& Montant);

// The current year's closing date, then the previous ones up to the first null date.
void EnvoyerDatesCloture(oxa::TAvancementOxaClientBase& D, const QDate& FinExercice, const QList<QDate>& FinsPrecedentes);

// One received filing of the dossier (GEN_EDI_TDFC).
struct TEnvoiEDI {
    int Code = 0;
    QString Num;
    QDate Periode;
    QDate Date;
    QString TypeEdi;
    QString TypeDecl;
    QString IdentDest;
    QString Rof;
    QString NiveauAcc;
    QString NiveauAcs;
    int Millesime = 0;
};

// The filings of the run in memory, with the filter and index order the steps share: a search
// returns the first filing matching its keys under the filter, highest code first until the
// ascending index is made current.
class TEnvoisEDI {
public:
    explicit TEnvoisEDI(QList<TEnvoiEDI> Envois);
    // The filter on one field by a pattern ("CVAE*": a prefix; else the exact text); an empty
    // field clears the filter.
    void Filtrer(const QString& Champ, const QStringList& Motifs);
    void IndexCroissant() { FCroissant = true; }
    const TEnvoiEDI* Chercher(const std::function<bool(const TEnvoiEDI&)>& Cle) const;

private:
    QList<TEnvoiEDI> FEnvois;
    QString FChamp;
    QStringList FMotifs;
    bool FCroissant = false;
};

// The last filing read (all empty or 0 when nothing was found).
struct TSuiviEnvoi {
    QString NumInfent;
    QString Destinaire;
    QString DateDeclaration;
    int SuiviACS = 0;
    int SuiviARS = 0;
    static TSuiviEnvoi Lire(const TEnvoiEDI* Trouve);
};

// Sends one declaration value with the filing's fields; DateRealisation replaces the filing's
// date when given.
void EnvoyerDeclaration(oxa::TAvancementOxaClientBase& D, const QString& Code, const QDate& Echeance, const TSuiviEnvoi& Suivi,
                        const std::optional<QString>& DateRealisation = std::nullopt);

// The run's first step: the last-update value (today, period "189912"), then the declaration
// and entry-count values of the fiscal year's months deleted, and the counters and key figures.
void AlimenterInitialisationValeurs(oxa::TAvancementOxaClientBase& D, const QDate& Aujourdhui, const QDate& DebutExercice,
                                    const QDate& FinExercice);
