/*
 * Offers to fill an environment's programs and reports folders from a reference environment, then
 * runs the copy on the GUI thread. The caller sets the public labels, flags and destination
 * folders first, because DoShow builds the question, the reference list and the visible check
 * boxes from them. Picking a reference stores its source folders and rechecks that both hold a
 * delivery list, which decides whether "Oui" can be clicked. BitBtnOuiClick counts the files,
 * copies with progress, then closes with mrOk or shows the failures and unlocks the dialog.
 */
#include "environments/F_ConfirmationCopieRepConfig.h"

#include "core/U_KWESysteme.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_PreparationEnvironnement.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

TFormConfirmationCopieRepConfig::TFormConfirmationCopieRepConfig(QWidget* parent) : TKWEForm(parent)
{
    setObjectName(QStringLiteral("FormConfirmationCopieRepConfig"));
    SetCaption(QStringLiteral("Confirmation de copie des répertoires"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    LabelEnvEnCours = new QLabel(this);
    LabelEnvEnCours->setObjectName(QStringLiteral("LabelEnvEnCours"));
    LabelQuestion = new QLabel(this);
    LabelQuestion->setObjectName(QStringLiteral("LabelQuestion"));
    auto coche = [this](const QString& nom, const QString& legende) {
        auto* c = new QCheckBox(legende, this);
        c->setObjectName(nom);
        c->setChecked(true);
        return c;
    };
    CheckBoxCopierProgrammes = coche(QStringLiteral("CheckBoxCopierProgrammes"), QStringLiteral("Copier le répertoire des programmes"));
    CheckBoxCopierEtats = coche(QStringLiteral("CheckBoxCopierEtats"), QStringLiteral("Copier le répertoire des états"));
    CheckBoxCopierEtatsPerso = coche(QStringLiteral("CheckBoxCopierEtatsPerso"), QStringLiteral("Copier les états personnalisés"));
    // clicked comes from the user's action and not from setChecked, so the resets in DoShow don't
    // run this. Unticking the reports also unticks the personalised ones; ticking them again
    // enables that box but leaves it unticked.
    connect(CheckBoxCopierEtats, &QCheckBox::clicked, this, [this] {
        CheckBoxCopierEtatsPerso->setEnabled(CheckBoxCopierEtats->isChecked());
        if (!CheckBoxCopierEtats->isChecked())
            CheckBoxCopierEtatsPerso->setChecked(false);
    });
    ComboBoxEnvReference = new QComboBox(this);
    ComboBoxEnvReference->setObjectName(QStringLiteral("ComboBoxEnvReference"));
    // currentIndexChanged is also emitted when code changes the index, which is why DoShow blocks
    // the combo's signals while it fills and positions it.
    connect(ComboBoxEnvReference, &QComboBox::currentIndexChanged, this, [this] { ComboBoxEnvReferenceChange(); });
    LabelAvertissement = new QLabel(QStringLiteral("Vous devez effectuer la dernière mise à jour sur cet environnement pour permettre la copie"),
                                    this);
    LabelAvertissement->setObjectName(QStringLiteral("LabelAvertissement"));
    LabelAvertissement->setWordWrap(true);
    LabelAvertissement->setStyleSheet(QStringLiteral("color: red"));
    LabelAvertissement->hide();
    LabelProgression = new QLabel(QStringLiteral("Progression de la copie"), this);
    LabelProgression->setObjectName(QStringLiteral("LabelProgression"));
    ProgressBarCopie = new QProgressBar(this);
    ProgressBarCopie->setObjectName(QStringLiteral("ProgressBarCopie"));
    ProgressBarCopie->setTextVisible(false);
    // A child of the bar, placed in no layout, so it lies over the bar and AvancerProgression has
    // to resize it by hand.
    LabelPourcentage = new QLabel(QStringLiteral("0%"), ProgressBarCopie);
    LabelPourcentage->setObjectName(QStringLiteral("LabelPourcentage"));
    LabelPourcentage->setAlignment(Qt::AlignCenter);
    BitBtnOui = new TXPBitBtn(this);
    BitBtnOui->setObjectName(QStringLiteral("BitBtnOui"));
    BitBtnOui->SetCaption(QStringLiteral("&Oui"));
    // No modal result is attached to this button: BitBtnOuiClick sets mrOk itself once the copy
    // has succeeded, so a refused or failed copy leaves the dialog open.
    connect(BitBtnOui, &QAbstractButton::clicked, this, [this] { BitBtnOuiClick(); });
    BitBtnNon = new TXPBitBtn(this);
    BitBtnNon->setObjectName(QStringLiteral("BitBtnNon"));
    BitBtnNon->SetCaption(QStringLiteral("&Non"));
    SetButtonModalResult(BitBtnNon, mrCancel);
    SetButtonCancel(BitBtnNon);

    auto* disposition = new QVBoxLayout(this);
    auto* enCours = new QHBoxLayout;
    enCours->addWidget(new QLabel(QStringLiteral("Environnement en cours"), this));
    enCours->addWidget(LabelEnvEnCours, 1);
    disposition->addLayout(enCours);
    disposition->addWidget(LabelQuestion);
    disposition->addWidget(CheckBoxCopierProgrammes);
    disposition->addWidget(CheckBoxCopierEtats);
    disposition->addWidget(CheckBoxCopierEtatsPerso);
    auto* reference = new QHBoxLayout;
    reference->addWidget(new QLabel(QStringLiteral("Environnement de référence"), this));
    reference->addWidget(ComboBoxEnvReference, 1);
    disposition->addLayout(reference);
    disposition->addWidget(LabelAvertissement);
    disposition->addWidget(LabelProgression);
    disposition->addWidget(ProgressBarCopie);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOui);
    boutons->addWidget(BitBtnNon);
    disposition->addLayout(boutons);
    resize(460, 300);
}

TFormConfirmationCopieRepConfig::~TFormConfirmationCopieRepConfig() = default;

// Resets what an earlier showing left behind, so the same dialog object can be shown again with
// other flags and destinations.
void TFormConfirmationCopieRepConfig::DoShow()
{
    FListeEnvDisponibles.clear();
    ErreursCopie.clear();
    // Must come before VerifierFichiersLivraison below, which may disable "Oui" again; in the
    // other order this call would undo that.
    ActiverControles(true);
    for (QCheckBox* c : {CheckBoxCopierProgrammes, CheckBoxCopierEtats, CheckBoxCopierEtatsPerso}) {
        c->show();
        c->setChecked(true);
    }
    LabelEnvEnCours->setText(LibelleEnvEnCours);
    TEnvironnementKWE& gestionnaire = GestionnaireEnvironnements();
    {
        // Clearing the combo and adding its first item both change the current index; unblocked,
        // the handler would run while FListeEnvDisponibles is still being filled.
        const QSignalBlocker bloqueur(ComboBoxEnvReference);
        ComboBoxEnvReference->clear();
        const auto& liste = gestionnaire.ListeEnvironnements();
        for (int i = 0; i < int(liste.size()); ++i) {
            const QString& libelle = liste[size_t(i)].Libelle;
            // Leaves out the entries marked unavailable and the current environment, which can't
            // be its own source.
            if (libelle.contains(KLibelleEnvNonDisponible) || libelle == LibelleEnvEnCours)
                continue;
            ComboBoxEnvReference->addItem(libelle);
            // Keeps the position in the manager's list, which differs from the combo row once an
            // entry is skipped. With A, the current environment and B, the combo rows are 0 and 1
            // but the map holds A = 0 and B = 2. Should two entries share a label, the last
            // position wins.
            FListeEnvDisponibles.insert(libelle, i);
        }
    }
    QString question = QStringLiteral("Le répertoire des ");
    if (EstRepExeACopier && EstRepEtatsACopier)
        question += QStringLiteral("programmes et des états de cet environnement sont vides.\nSouhaitez-vous les ");
    else if (EstRepExeACopier)
        question += QStringLiteral("programmes de cet environnement est vide.\nSouhaitez-vous l'");
    else
        question += QStringLiteral("états de cet environnement est vide.\nSouhaitez-vous l'");
    question += QStringLiteral("alimenter depuis un environnement de référence ?");
    LabelQuestion->setText(question);
    LabelProgression->setText(QStringLiteral("Progression de la copie"));
    ProgressBarCopie->setValue(0);
    LabelPourcentage->setText(QStringLiteral("0%"));

    const int defaut = gestionnaire.ObtenirNumeroEnvParDefaut(true);
    if (gestionnaire.Existe(QString::number(defaut)))
        ChoisirReference(gestionnaire.RecupererEnvironnement(QString::number(defaut)));
    // A default environment that was filtered out of the combo isn't found here, and the first
    // entry replaces it.
    const int index = ComboBoxEnvReference->findText(FEnvironnementDefaut.Libelle, Qt::MatchExactly);
    if (index >= 0 && !FEnvironnementDefaut.Libelle.isEmpty()) {
        // The folders of this environment are already loaded, so only the displayed row has to
        // follow.
        const QSignalBlocker bloqueur(ComboBoxEnvReference);
        ComboBoxEnvReference->setCurrentIndex(index);
    } else if (ComboBoxEnvReference->count() > 0) {
        const QSignalBlocker bloqueur(ComboBoxEnvReference);
        ComboBoxEnvReference->setCurrentIndex(0);
        // Called by hand because signals are blocked, and because a combo filled from empty
        // already stands on row 0, so setting 0 would emit nothing anyway.
        ComboBoxEnvReferenceChange();
    }
    // A hidden box stays ticked from the reset above; BitBtnOuiClick therefore tests visibility as
    // well as the tick.
    CheckBoxCopierProgrammes->setVisible(EstRepExeACopier);
    CheckBoxCopierEtats->setVisible(EstRepEtatsACopier);
    CheckBoxCopierEtatsPerso->setVisible(EstRepEtatsACopier);
    // Covers the branch that selected the default without going through the handler, and runs
    // before adjustSize because the warning changes the height needed.
    VerifierFichiersLivraison();
    adjustSize();
    TKWEForm::DoShow();
}

// Keeps the environment and its three source folders in step; BitBtnOuiClick copies from these
// fields and doesn't read the combo.
void TFormConfirmationCopieRepConfig::ChoisirReference(const TKWEEnvironnement& Environnement)
{
    FEnvironnementDefaut = Environnement;
    FRepProgrammeDefaut = Environnement.WinProgramme;
    FRepEtatsDefaut = Environnement.WinEtats;
    FRepCommunsDefaut = Environnement.WinCommun;
}

void TFormConfirmationCopieRepConfig::ComboBoxEnvReferenceChange()
{
    const auto it = FListeEnvDisponibles.constFind(ComboBoxEnvReference->currentText());
    // An empty combo gives a text that isn't in the map: the previous reference then stays in
    // place.
    if (it == FListeEnvDisponibles.constEnd())
        return;
    ChoisirReference(GestionnaireEnvironnements().RecupererEnvironnement(QString::number(it.value())));
    VerifierFichiersLivraison();
}

// Both source folders must contain livraison.kwe, even when just one of them is to be copied. The
// warning and the "Oui" button are set from the same result, so they can't disagree.
void TFormConfirmationCopieRepConfig::VerifierFichiersLivraison()
{
    const bool listes = QFileInfo(TrouverCheminSansCasse(FRepProgrammeDefaut, QStringLiteral("livraison.kwe"))).isFile() &&
                        QFileInfo(TrouverCheminSansCasse(FRepEtatsDefaut, QStringLiteral("livraison.kwe"))).isFile();
    LabelAvertissement->setVisible(!listes);
    BitBtnOui->setEnabled(listes);
}

void TFormConfirmationCopieRepConfig::ActiverControles(bool Valeur)
{
    // The list type is spelled out because the pointers have different classes and no common type
    // could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxCopierProgrammes, CheckBoxCopierEtats, CheckBoxCopierEtatsPerso,
                                                      ComboBoxEnvReference, BitBtnOui, BitBtnNon})
        w->setEnabled(Valeur);
}

// Adds Pas to the bar and shows the rounded percentage, or Texte when one is given. With a maximum
// of 250 and a value of 50, a step of 25 gives 75, shown as 30%. QProgressBar ignores a value
// above its maximum, so a step that overshoots leaves the bar where it was.
void TFormConfirmationCopieRepConfig::AvancerProgression(int Pas, const QString& Texte)
{
    ProgressBarCopie->setValue(ProgressBarCopie->value() + Pas);
    const int maximum = ProgressBarCopie->maximum();
    const int pourcentage = maximum <= 0 ? 0 : std::min(100, int(std::lround(100.0 * ProgressBarCopie->value() / maximum)));
    LabelPourcentage->setText(Texte.isEmpty() ? QString::number(pourcentage) + QLatin1Char('%') : Texte);
    LabelPourcentage->resize(ProgressBarCopie->size());
    // The copy occupies the GUI thread, so pending repaints are handled here; user input is held
    // back so that a click can't re-enter the dialog during the copy.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormConfirmationCopieRepConfig::BitBtnOuiClick()
{
    // isVisible is false until the window is shown, so a call made before that counts as no folder
    // selected.
    const bool programmes = CheckBoxCopierProgrammes->isChecked() && CheckBoxCopierProgrammes->isVisible();
    const bool etats = CheckBoxCopierEtats->isChecked() && CheckBoxCopierEtats->isVisible();
    if (!programmes && !etats) {
        KweMessageDlg::Afficher(QStringLiteral("Veuillez sélectionner un répertoire à copier"), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    LabelProgression->show();
    if (KWESysteme::EstExecutionMSIX())
        return;
    ActiverControles(false);
    const bool perso = CheckBoxCopierEtatsPerso->isChecked();
    // The count uses the same conditions as the two copies below. Change them together, or the
    // bar's maximum no longer matches the steps reported.
    const TComptageCopie compte = CompterFichiersACopier(FRepProgrammeDefaut, EstRepExeACopier && programmes, FRepEtatsDefaut,
                                                         EstRepEtatsACopier && etats, perso, EstConfigAccess, FRepCommunsDefaut);
    // A maximum of 0 would turn the bar into a busy indicator, hence at least 1. The value is set
    // afterwards because lowering the maximum below the current value resets the bar.
    ProgressBarCopie->setMaximum(std::max(compte.Total, 1));
    ProgressBarCopie->setValue(0);
    LabelPourcentage->setText(QStringLiteral("0%"));
    TResultatCopie resultat;
    if (compte.Total != 0) {
        const TAvancerCopie avancer = [this](int Pas) { AvancerProgression(Pas); };
        if (EstRepExeACopier && programmes) {
            LabelProgression->setText(QStringLiteral("Copie du répertoire des programmes"));
            // Paints the new text at once, since the event loop isn't running while the copy
            // works.
            LabelProgression->repaint();
            CopierRepertoire(FRepProgrammeDefaut, RepProgrammeDest, compte.MoyenneProgrammes, false, QString(), QString(), avancer,
                             resultat);
        }
        if (EstRepEtatsACopier && etats) {
            LabelProgression->setText(QStringLiteral("Copie du répertoire des états"));
            LabelProgression->repaint();
            // The reference's common folder is passed only when personalised reports are wanted
            // and EstConfigAccess is set; otherwise the source is empty. The same resultat goes
            // through both copies and is judged once after them.
            CopierRepertoire(FRepEtatsDefaut, RepEtatsDest, compte.MoyenneEtats, perso,
                             perso && EstConfigAccess ? FRepCommunsDefaut : QString(), RepCommunsDest, avancer, resultat);
        }
    }
    // Stored before the outcome is tested, so the caller finds the list up to date on success and
    // on failure.
    ErreursCopie = resultat.Erreurs;
    if (!resultat.Reussie()) {
        // The copy did not complete: its failures are shown and the dialog can be used again.
        LabelProgression->setText(QStringLiteral("Copie interrompue"));
        KweMessageDlg::Afficher(QStringLiteral("La copie n'a pas pu être effectuée entièrement :\n") +
                                    resultat.Erreurs.join(QLatin1Char('\n')),
                                mtError, TMsgDlgButtons{mbOK});
        ActiverControles(true);
        // Unlocking has just enabled "Oui"; this disables it again if a delivery list can no
        // longer be found.
        VerifierFichiersLivraison();
        return;
    }
    LabelProgression->setText(QStringLiteral("Copie terminée"));
    // The maximum goes first: with a count of 40 files, a value of 100 would be out of range and
    // ignored.
    ProgressBarCopie->setMaximum(100);
    ProgressBarCopie->setValue(100);
    LabelPourcentage->setText(QStringLiteral("100%"));
    KweMessageDlg::Afficher(QStringLiteral("La copie s'est bien effectuée"), mtInformation, TMsgDlgButtons{mbOK});
    ActiverControles(true);
    SetModalResult(mrOk);
}
