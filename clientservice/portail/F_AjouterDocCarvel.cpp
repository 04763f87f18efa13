/*
 * Lets the user pick PDF files, a document type and one comment, then sends the files one at a
 * time through the portal client the dialog owns. Showing the dialog empties the files and the
 * comment and reloads the types, so DefinirFichiers has to be called once the dialog is on screen.
 * Valider turns away an empty list and otherwise starts the waiting window, whose SurTraitement
 * callback runs Envoyer. Envoyer finishes by emptying the list and closing the dialog, also when a
 * file was refused.
 */
#include "clientservice/portail/F_AjouterDocCarvel.h"

#include "clientservice/portail/U_WebServiceNorvik.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "forms/F_Attente.h"
#include "forms/U_KWEDialogueFichier.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace carvel {

namespace {
QString AdressePortailAjouterDoc()
{
    // The address comes back through the argument and is handed to the other constructor, so both
    // ways of building the dialog share one path.
    QString url;
    UrlNorvikAvecProtocole(url);
    return url;
}
}   // namespace

TFormAjouterDocCarvel::TFormAjouterDocCarvel(QWidget* Parent)
    : TFormAjouterDocCarvel(AdressePortailAjouterDoc(), Parent)
{
}

TFormAjouterDocCarvel::TFormAjouterDocCarvel(const QString& AdressePortail, QWidget* Parent)
    : QDialog(Parent), FWebServiceCarvel(std::make_unique<TWebServiceCarvel>(AdressePortail))
{
    Construire();
}

// Defined here because the header only forward-declares TWebServiceCarvel, and the unique_ptr
// needs the complete type to delete it.
TFormAjouterDocCarvel::~TFormAjouterDocCarvel() = default;

void TFormAjouterDocCarvel::Construire()
{
    setObjectName(QStringLiteral("FormAjouterDocCarvel"));
    setWindowTitle(QStringLiteral("Ajouter un document dans Carvel"));
    auto* grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("Document"), this), 0, 0);
    BitBtnParcourir = new QPushButton(QStringLiteral("..."), this);
    BitBtnParcourir->setObjectName(QStringLiteral("BitBtnParcourir"));
    BitBtnParcourir->setFixedWidth(28);
    grille->addWidget(BitBtnParcourir, 0, 1);
    LabelNombreDocuments = new QLabel(QStringLiteral("0 document"), this);
    LabelNombreDocuments->setObjectName(QStringLiteral("LabelNombreDocuments"));
    grille->addWidget(LabelNombreDocuments, 0, 2);
    grille->addWidget(new QLabel(QStringLiteral("Type"), this), 1, 0);
    ComboBoxType = new QComboBox(this);
    ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
    grille->addWidget(ComboBoxType, 1, 1, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Commentaire"), this), 2, 0, Qt::AlignTop);
    MemoCommentaire = new QPlainTextEdit(this);
    MemoCommentaire->setObjectName(QStringLiteral("MemoCommentaire"));
    grille->addWidget(MemoCommentaire, 2, 1, 1, 2);
    BitBtnValider = new QPushButton(QStringLiteral("&Valider "), this);
    BitBtnValider->setObjectName(QStringLiteral("BitBtnValider"));
    grille->addWidget(BitBtnValider, 3, 2, Qt::AlignRight);
    resize(362, 204);

    Attente = new TAttente(this);
    Attente->setObjectName(QStringLiteral("Attente"));
    Attente->SetTitre(QStringLiteral("Patientez"));
    Attente->SetTexte(QStringLiteral("Traitement en cours..."));
    Attente->SurTraitement = [this](QObject*) { Envoyer(); };

    connect(BitBtnParcourir, &QPushButton::clicked, this, &TFormAjouterDocCarvel::Parcourir);
    connect(BitBtnValider, &QPushButton::clicked, this, &TFormAjouterDocCarvel::Valider);
}

void TFormAjouterDocCarvel::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; resetting then would lose the files and comment already entered.
    if (Event->spontaneous())
        return;
    FFichiers.clear();
    MemoCommentaire->clear();
    AfficherNombreDocuments();
    ChargerTypesDocuments();
}

void TFormAjouterDocCarvel::DefinirFichiers(const QStringList& Fichiers)
{
    // Replaces the list and does not add to it: a second choice in the file dialog discards the
    // first.
    FFichiers = Fichiers;
    AfficherNombreDocuments();
}

void TFormAjouterDocCarvel::AfficherNombreDocuments()
{
    const qsizetype n = FFichiers.size();
    // The plural starts at two: "0 document", "1 document", "2 documents".
    LabelNombreDocuments->setText(QString::number(n) + QStringLiteral(" document") + (n > 1 ? QStringLiteral("s") : QString()));
}

void TFormAjouterDocCarvel::ChargerTypesDocuments()
{
    // Cleared before the request, so a failed one leaves the combo empty and TypeSelectionne then
    // gives -1.
    ComboBoxType->clear();
    TListeTypeDocument types;
    FWebServiceCarvel->GetTypesDocuments(types);
    if (FWebServiceCarvel->Status() != QLatin1String("200"))
        return;
    if (types.Count() == 0) {
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la récupération des types Carvel ! ") +
                                    QStringLiteral("%1 %2").arg(FWebServiceCarvel->Status(), FWebServiceCarvel->StatusTexte()),
                                mtWarning, {mbOK});
        return;
    }
    for (int i = 0; i < types.Count(); ++i)
        ComboBoxType->addItem(types.Items(i)->Libelle(), types.Items(i)->IdId());
    ComboBoxType->setCurrentIndex(0);
}

int TFormAjouterDocCarvel::TypeSelectionne() const
{
    if (ComboBoxType->currentIndex() < 0)
        return -1;
    // toInt also yields 0 for data that is not a number, so that case joins "no choice" as -1, the
    // value Envoyer then passes on.
    const int type = ComboBoxType->currentData().toInt();
    return type == 0 ? -1 : type;
}

void TFormAjouterDocCarvel::Parcourir()
{
    QFileDialog dialogue(this, QString(), QString(), QStringLiteral("Fichier pdf (*.pdf)"));
    dialogue.setObjectName(QStringLiteral("OpenDialogDocument"));
    dialogue.setFileMode(QFileDialog::ExistingFiles);
    FranciserDialogueFichier(dialogue);
    // Cancelling keeps the files chosen before.
    if (dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty())
        DefinirFichiers(dialogue.selectedFiles());
}

void TFormAjouterDocCarvel::Valider()
{
    // Nothing to send: the message alone, before any waiting window.
    if (FFichiers.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun document à déposer"), mtInformation, {mbOK});
        return;
    }
    try {
        Attente->Executer();
    } catch (const EAbort&) {
        // The waiting window has shown the failure; the window stays open with its files.
    }
}

void TFormAjouterDocCarvel::Envoyer()
{
    // Tested again because Attente is a public member, so its processing can be started without
    // going through Valider.
    if (FFichiers.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun document à déposer"), mtInformation, {mbOK});
        return;
    }
    // One step per file: with three files the bar ends at 3 once all are sent.
    Attente->SetValeurMax(int(FFichiers.size()));
    Attente->SetPosition(0);
    // Read once before the loop, so the whole batch carries the same comment.
    const QString commentaire = MemoCommentaire->toPlainText();
    for (const QString& fichier : FFichiers) {
        if (!FWebServiceCarvel->EnvoyerDocument(fichier, TypeSelectionne(), commentaire)) {
            KweMessageDlg::Afficher(QStringLiteral("Erreur lors de l'envoi des documents dans Carvel !"), mtError, {mbOK});
            // If the third of five files fails, two have already gone out and the last two are not
            // tried.
            break;
        }
        Attente->SetPosition(Attente->Position() + 1);
    }
    FFichiers.clear();
    AfficherNombreDocuments();
    close();
}

}   // namespace carvel
