// The section picker of a hierarchical dossier: a modal window with the tree of the sections
// (level-1 sections, their level-2 children, their level-3 children) and one code field per
// level. TRechSectionAna drives it: preset the chain, Executer, read the chosen chain back.
// Main thread only; query errors propagate.
#pragma once
#include "forms/U_FicheBDD.h"

#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEditListe;
class TKWETable;

class TFormRechSectionAna : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormRechSectionAna(QWidget* parent = nullptr);
    ~TFormRechSectionAna() override;

    // Stores the preset chain, the database (empty: "DB_D_COMPTA") and whether only a section of
    // the deepest level may be chosen, then shows the window modally; true when it closed with OK.
    bool AfficherFeuille(const QString& Niveau1, const QString& Niveau2, const QString& Niveau3, bool SelectDetail,
                         const QString& NomDataBase);

    // The chain: the presets, then the chosen codes after OK.
    QString N1, N2, N3;
    int NbNiveauAna = 0;

    TEditListe* EditListeN1 = nullptr;
    TEditListe* EditListeN2 = nullptr;
    TEditListe* EditListeN3 = nullptr;
    QLabel* LabelN1 = nullptr;
    QLabel* LabelN2 = nullptr;
    QLabel* LabelN3 = nullptr;
    QPushButton* BitBtnEffacer = nullptr;
    QTreeWidget* TreeViewSection = nullptr;
    QPushButton* BitBtnDevelopper = nullptr;
    QPushButton* BitBtnReplier = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
    // Owned by a child of the window, so that it outlives the base window's closing of its tables.
    TKWETable* TableSECTION_ANA = nullptr;

    // The code of a node: its text before the first "-", trimmed.
    static QString CodeNoeud(const QTreeWidgetItem* Noeud);

protected:
    void DoShow() override;
    void DoKeyPress(QChar& key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EstBaseDossier() const;
    void ConstruireArbre();
    void RemplirListeNiveau(int Niveau);
    TEditListe* EditNiveau(int Niveau) const;
    // Selects the first node, in tree order, whose chain of codes begins with the three fields.
    void SelectionnerSelonChamps();
    void SurChangementNoeud(QTreeWidgetItem* Noeud);
    // Leaving level 1 or 2: empties the levels below a chain that does not exist.
    void ControlerChaine(int NiveauQuitte);
    void EcrireChamp(TEditListe* Edit, const QString& Texte);
    void Valider();
    void Effacer();

    QString FDataBaseName;
    bool FDetail = false;
    // Set while the fields are written from the tree, or the tree from the fields.
    bool FSansChange = false;
};

class TRechSectionAna : public QObject {
    Q_OBJECT
public:
    explicit TRechSectionAna(QObject* AOwner = nullptr);
    ~TRechSectionAna() override;

    // Builds, shows and frees the window; the chosen chain comes back into N1, N2, N3 (the
    // presets are kept when the user cancels). True when the window closed with OK.
    bool Executer();

    QString N1, N2, N3;
    // Logical database holding the sections; empty means "DB_D_COMPTA".
    QString DatabaseName;
    // Only a section of the deepest level may be chosen.
    bool Detail = false;
};
