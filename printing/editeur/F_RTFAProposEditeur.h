// The editor's about box: the product label set by the editor, the maker's details and two
// labels that open the maker's web pages in the desktop's browser.
#pragma once
#include "forms/U_Test.h"

class QLabel;
class QPushButton;

class TFormRTFAProposEditeur : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFAProposEditeur(QWidget* parent = nullptr);
    ~TFormRTFAProposEditeur() override;

    // Addresses opened by the two clickable labels.
    static const char* const AdresseSite;
    static const char* const AdresseAide;
    // Hands an address to the desktop ("xdg-open"); false when that could not start.
    static bool OuvrirAdresse(const QString& Adresse);

    QLabel* LabelNomProduit = nullptr;
    QLabel* LabelSite = nullptr;
    QLabel* LabelAide = nullptr;
    QPushButton* BitBtnOK = nullptr;
};

extern TFormRTFAProposEditeur* FormRTFAProposEditeur;
