// The error list ("Contrôles"): the messages of a check or an import, one per line, printable,
// with an optional "&Continuer" button so that the caller can ask whether to go on. A line may
// carry a link (a file or an address) that a double click opens. Under macro playback the window
// shows itself for a second and answers without the user.
#pragma once
#include "forms/U_KWEForm.h"

#include <QMap>
#include <QString>

class QListWidget;
class QListWidgetItem;
class TXPBitBtn;

class TFormErreurs : public TKWEForm {
    Q_OBJECT
public:
    explicit TFormErreurs(QWidget* AOwner = nullptr);
    ~TFormErreurs() override;

    // The message lines, filled by the caller.
    QListWidget* ListBoxErreurs() const { return FListBoxErreurs; }

    // Shows "&Continuer" (and names the closing button "A&nnuler") or hides it (closing button
    // "&Fermer"). Hidden at creation.
    bool BoutonContinuer() const;
    void SetBoutonContinuer(bool Valeur);

    // Shows the window modally; true when it ended with "&Continuer". Under macro playback: shows
    // it for a second, writes every line to the macro report, and returns true when the list is
    // empty.
    bool AfficherFeuille();

    // Replaces the links (line index from 0 -> file path or http(s) address) by a copy of the
    // dictionary given; a null pointer leaves them unchanged.
    void AlimenterDictionnaireLienErreur(const QMap<int, QString>* DictionnaireLienErreur);
    const QMap<int, QString>& DictionnaireLienErreur() const { return FDictionnaireLienErreur; }

protected:
    // "&Imprimer...": the caption as title and the lines as data, in the print preview; without
    // lines the warning "Aucune information à imprimer !".
    virtual void Imprimer();

private:
    void SurDoubleClic(QListWidgetItem* Item);

    QListWidget* FListBoxErreurs = nullptr;
    TXPBitBtn* FBitBtnImprimer = nullptr;
    TXPBitBtn* FBitBtnContinuer = nullptr;
    TXPBitBtn* FBitBtnFermer = nullptr;
    QMap<int, QString> FDictionnaireLienErreur;
};
