// TFormNoteEcr: the note written to the client about a web entry, about the synchronisation as a
// whole or about a bank statement left with unassigned lines. The note is a "Client" task of the
// dossier's TACHE table, copied at once to the online copy where the client reads it; a statement
// note copies the statement's unassigned lines and bank details too and may be mailed.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TKWETable;

using TSurValiderTache = std::function<void()>;

class TFormNoteEcr : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormNoteEcr(QWidget* parent = nullptr);
    ~TFormNoteEcr() override;

    // Prepares the note of the entry Ecr_Code or of the bank statement Bqe_Code (either may be 0;
    // both 0: the note concerns no entry). Shown: true when closed with "&OK" (the note saved).
    // Not shown: saved at once, false.
    bool AfficherFeuille(const QString& Titre, int Ecr_Code, int Bqe_Code, TSurValiderTache SurValiderTache,
                         bool Afficher);

    // Saves the note: the statement's lines and details online (statement note), the local task
    // then its online copy, the optional mail.
    void EnregistrerTache();

    int CodeEcr = 0;
    int CodeKweBanque = 0;
    int TaCode = 0;
    TSurValiderTache SurValiderTache;
    bool EstNoteEcriture() const { return CodeKweBanque == 0; }
    TKWETable& TableTACHE() { return *FTableTACHE; }

    // The subjects offered, in order.
    static const QStringList& Sujets();

    QComboBox* ComboBoxSujet = nullptr;
    QPlainTextEdit* MemoNote = nullptr;
    QCheckBox* CheckBoxTerminee = nullptr;
    QCheckBox* CheckBoxEnvoiMail = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;

protected:
    // Leaving without "&OK" a note whose subject or text the user changed asks first.
    bool DoCloseQuery() override;

private:
    void BitBtnOkClick();
    void CheckBoxEnvoiMailClick();
    int TrouverTache() const;
    int CompterLignesNonAffectees() const;
    void PreparerEnvoiMail();
    QString DecrireReleve() const;
    void CopierLignesNonAffectees();
    void CopierCoordonneesReleve();

    std::unique_ptr<TKWETable> FTableTACHE;
    TDataSource FDataSourceTACHE;
    QWidget* FPanel = nullptr;
    // Set while the code itself changes the mail box, so that only the user's clicks are stored.
    bool FMajMail = false;
    // The subject and text as shown, to tell whether the user changed them.
    QString FSujetAffiche;
    QString FNoteAffichee;
};

// The label of a bank account: its domiciliation, else its label (firm's BANQUE rows of the open
// dossier), else the three codes.
QString LibelleBanque(const QString& Etab, const QString& Guichet, const QString& Compte);
