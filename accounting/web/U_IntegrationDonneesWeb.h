// The bank-statement lines the client categorised on the web taken back into the dossier's
// KWE_BANQUE_LIGNE rows (as reviewed in TMP_RECUP_KWE_BANQUE), a line on an account carrying a
// net-of-VAT amount split into its net and its VAT when the dossier uses the web bank product;
// then each statement's progress figure, and the statement's data deleted on the web copy.
#pragma once
#include "accounting/ecritures/U_InstructionsEcriture.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TDoubleBarreProgression;
class TFormProgressionRecupEcrWeb;
class TFormIntErreurs;
class TTransaction;

// One line being written.
struct TEnregKweBanqueLigne {
    int Lot = 0;
    int Ordre = 0;
    int KweCode = 0;
    QString Compte, Piece, Libelle, Note, Document;
    Currency Debit, DebitM, Credit, CreditM;
    TDateTime DateM = NullDate;
    QChar Nature = QLatin1Char('O');
};

// One row of TMP_RECUP_KWE_BANQUE: the line as reviewed, or one of its split lines.
struct TLigneRecupBanque {
    QString Piece, Compte, Libelle, Note, Document;
    Currency Debit, Credit;
    TDateTime Date = NullDate;
    bool Ventile = false;
};

class TRecuperationCptKWEBanque {
public:
    TRecuperationCptKWEBanque();
    ~TRecuperationCptKWEBanque();
    TRecuperationCptKWEBanque(const TRecuperationCptKWEBanque&) = delete;
    TRecuperationCptKWEBanque& operator=(const TRecuperationCptKWEBanque&) = delete;

    // Imports the statements announced by the web's "CIRB" rows; always true. A failure while the
    // statements are processed leaves the dossier's lines and the web copy as they were and
    // comes out as the progress window's Exception.
    bool Executer();

    TDoubleBarreProgression* DoubleBarreRecup() const { return FDoubleBarreRecup.get(); }
    // The report: empty unless lines could not be split.
    TFormIntErreurs* FormErreurKweBanque() const { return FFormErreurKweBanque.get(); }
    const QList<int>& ListeReleve() const { return FListeReleve; }
    int NbErreurs() const { return FNbErreurs; }

    // Whether the reviewed rows of one line are split automatically (web bank product only).
    static bool VentilationTVAAutomatique(const std::vector<TLigneRecupBanque>& Lignes);

private:
    struct TRequeteLocale {
        QString Sql;
        TRemplirInstruction Remplir;
    };

    void TraiterReleves();
    void TraiterReleve(int KweCode);
    void VentilerTVA(int LiCode, TEnregKweBanqueLigne Ligne, bool Modifier);
    void AjouterLigneReleve(const TEnregKweBanqueLigne& Ligne);
    void ModifierLigneReleve(int LiCode, TEnregKweBanqueLigne Ligne);
    static QString CodeTVACompte(const QString& Compte);
    static int OrdreMaxLigne(int KweCode, int Lot);
    static void MettreAJourAvancement(int KweCode);
    void AjouterMessage(const QString& Texte, bool Erreur);
    static QString NoteTacheReleve(int KweCode);

    std::unique_ptr<TDoubleBarreProgression> FDoubleBarreRecup;
    QList<int> FListeReleve;
    std::unique_ptr<TFormIntErreurs> FFormErreurKweBanque;
    std::vector<TRequeteLocale> FListeRequetes;
    std::unique_ptr<TTransaction> FTransactionSynchro;
    int FNbErreurs = 0;
};

// ---- Lettering and bank reconciliation done on the web ----
// Each step moves its bar of the integration's progress window; a web value reaches only a local
// line (found by the web LE_CODE_MDB, or the shared HLE_CODE of the archives) that has none, and a
// closed web statement is created only when the dossier has none on that account and day.

// Web lettering codes into local lines not lettered.
void SynchroniserLettrageWeb(TFormProgressionRecupEcrWeb& Progression);
// Reconciliation dates of current lines, of archived lines when the dossier has a previous
// fiscal year, then the closed statements.
void SynchroniserRapprochements(TFormProgressionRecupEcrWeb& Progression);
void SynchroniserRapprochement(TFormProgressionRecupEcrWeb& Progression, bool Histo);
void SynchroniserRelevesBancaires(TFormProgressionRecupEcrWeb& Progression, bool AvecHisto);
