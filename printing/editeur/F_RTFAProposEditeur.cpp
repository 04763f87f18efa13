/*
 * Builds the editor's about window: a product label, a fixed text about the maker, two link labels
 * and an OK button that ends the modal run with mrOk. The product label is created without text
 * and is reached through its public field. A click on a link label travels through linkActivated
 * to OuvrirAdresse, which starts the desktop's opener as a separate process and logs a failure to
 * start.
 */
#include "printing/editeur/F_RTFAProposEditeur.h"
#include "core/U_KWELog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

TFormRTFAProposEditeur* FormRTFAProposEditeur = nullptr;

const char* const TFormRTFAProposEditeur::AdresseSite = "https://www.meril-taska.fr/";
const char* const TFormRTFAProposEditeur::AdresseAide = "https://aide.meril-taska.fr/";

bool TFormRTFAProposEditeur::OuvrirAdresse(const QString& Adresse)
{
    // True means only that the opener process started; whether a page then appeared is not known
    // here.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {Adresse}))
        return true;
    KWELog::Signaler(QStringLiteral("Ouverture de \"%1\" impossible").arg(Adresse));
    return false;
}

TFormRTFAProposEditeur::TFormRTFAProposEditeur(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFAProposEditeur"));
    SetCaption(QStringLiteral("A propos"));
    LabelNomProduit = new QLabel(this);
    LabelNomProduit->setObjectName(QStringLiteral("LabelNomProduit"));
    QFont f = LabelNomProduit->font();
    f.setBold(true);
    // Scaled from the label's inherited size, so the title follows the application font: 10 points
    // become 15.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    LabelNomProduit->setFont(f);
    auto* societe = new QLabel(QStringLiteral("MERIL-TASKA\nLogiciels pour l'expertise comptable et la paie"), this);
    // Builds both link labels. The address is stored in the href, and Qt passes that href back as
    // the argument of linkActivated, so the same handler serves either label.
    auto lien = [this](const char* nom, const QString& texte, const char* adresse) {
        auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(adresse), texte), this);
        l->setObjectName(QLatin1String(nom));
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(l, &QLabel::linkActivated, this, [](const QString& a) { OuvrirAdresse(a); });
        return l;
    };
    LabelSite = lien("LabelSite", QStringLiteral("Site internet"), AdresseSite);
    LabelAide = lien("LabelAide", QStringLiteral("Aide en ligne"), AdresseAide);
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    SetButtonModalResult(BitBtnOK, mrOk);

    auto* l = new QVBoxLayout(this);
    l->addWidget(LabelNomProduit);
    l->addWidget(societe);
    l->addWidget(LabelSite);
    l->addWidget(LabelAide);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(BitBtnOK);
    l->addLayout(bas);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

TFormRTFAProposEditeur::~TFormRTFAProposEditeur() = default;
