// The window "Codes regroupements": the dossier's grouping codes in an editable grid (add, edit
// the label, delete with the accounts' assignment optionally cleared, search, print). Codes are
// typed upper case with "_" for a blank; a blank or existing code is refused. When anything was
// posted, cancelled or deleted, the online copy's table is rewritten once on closing.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QString>
#include <memory>

class QPushButton;
class TChoixEnreg;
class TDBGrid;
class TKWETable;
class TFormEditionRegroupementPC;

class TFormGestionRegroupementPC : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormGestionRegroupementPC(QWidget* parent = nullptr);
    ~TFormGestionRegroupementPC() override;

    // A code to propose as a new row when the window opens (empty for plain management).
    const QString& CodeAjout() const { return FCodeAjout; }
    void SetCodeAjout(const QString& Valeur) { FCodeAjout = Valeur; }

    QString CodeReg;
    bool DonneeModifie = false;
    TKWETable& TableREGROUPEMENT() { return *FTableREGROUPEMENT; }
    TDBGrid* DBGridRegroupement() const { return FGrille; }
    // The listing window once "&Edition" was used (null before).
    TFormEditionRegroupementPC* EditionRegroupement() const { return FEditionRegroupement.get(); }

    // The character typed in the code column as it is kept ('\0': dropped).
    static QChar FiltrerCaractereCode(QChar Car);

    void Ajouter();
    void Supprimer();
    void Imprimer();
    void Chercher();

protected:
    void DoShow() override;
    bool DoCloseQuery() override;

private:
    // False (after its message) when the current code is blank, or new and already present.
    bool ControlerCode();
    void CodeModifiable(bool Modifiable);
    void MAJBoutonSupprimer();
    void CopierEnLigne();

    QString FCodeAjout;
    std::unique_ptr<TKWETable> FTableREGROUPEMENT;
    TDataSource FDataSource;
    std::unique_ptr<TChoixEnreg> FChoix;
    std::unique_ptr<TFormEditionRegroupementPC> FEditionRegroupement;
    TDBGrid* FGrille = nullptr;
    QPushButton* FChercher = nullptr;
    QPushButton* FAjouter = nullptr;
    QPushButton* FSupprimer = nullptr;
    QPushButton* FEdition = nullptr;
    QPushButton* FFermer = nullptr;
    QPushButton* FRecuperation = nullptr;
};
