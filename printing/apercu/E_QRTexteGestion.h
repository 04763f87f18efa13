// The text listing of the management windows: the text listing with the open dossier in the page
// header, the open firm in the page footer and the lines framed left and right (the last line also
// below). The firm and dossier come from the common base, which registers where to read them.
#pragma once
#include "printing/apercu/E_QRTexte.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the listing shows of the open firm and dossier.
struct TInfosDossierEnCours {
    QString NomCabinet;      // NomCabinetEnCours
    QString CodeCabDos;      // CodeCabDosEnCours
    QString NomDossier;      // NomDossierEnCours
};

class TFormQRTexteGestion : public TFormQRTexte {
public:
    TFormQRTexteGestion();

    // Function code of the listing, as for the other data windows.
    QString FctCode;
    TEtiquetteRapport* QRLabelDossier() const { return FDossier; }
    TEtiquetteRapport* QRLabelCabinet() const { return FCabinet; }

    // Registered by the common base; without it the firm and dossier labels stay empty.
    using TLireInfosDossier = std::function<TInfosDossierEnCours()>;
    static void EnregistrerInfosDossier(TLireInfosDossier Lire);

private:
    TEtiquetteRapport* FDossier = nullptr;
    TEtiquetteRapport* FCabinet = nullptr;
};

class TQRTexteGestion {
public:
    TQRTexteGestion();

    QString Titre;
    QString FctCode;
    QStringList Donnees;
    bool Apercu = true;
    // Callers may set it; the listing does not use it.
    bool PoliceProportionnelle = false;

    void Imprimer();
    void ExportPDF(const QString& Fichier);
};
