#include "environments/F_Configuration.h"

#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWERegistre.h"
#include "core/U_KWESysteme.h"
#include "environments/F_ConfigurationConfirmation.h"
#include "environments/U_ReglesConfiguration.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "platform/win/Registre.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

bool EstUtilisateurAdministrateur()
{
    if (geteuid() == 0)
        return true;
    const QString groupe = KWERegistre::Lire(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\MERIL-TASKA\\Global"),
                                             QStringLiteral("GroupeAdministrateurs"))
                               .trimmed();
    if (groupe.isEmpty())
        return false;
    const group* g = getgrnam(groupe.toLocal8Bit().constData());
    if (!g)
        return false;
    const gid_t cible = g->gr_gid;
    if (getegid() == cible)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groupes(static_cast<size_t>(n));
    if (getgroups(n, groupes.data()) < 0)
        return false;
    for (gid_t id : groupes)
        if (id == cible)
            return true;
    return false;
}

namespace {
// How long the window's hints stay on screen, in milliseconds.
constexpr int KDureeAideConfiguration = 10000;
const QString KCleGlobaleConfiguration = QStringLiteral("Software\\MERIL-TASKA\\Global");
const QString KValeurActualites = QStringLiteral("MontrerAuLancement");
QString CleActualitesConfiguration(bool Paie)
{
    return Paie ? QStringLiteral("Software\\MERIL-TASKA\\PymPaie\\KweNotification")
                : QStringLiteral("Software\\MERIL-TASKA\\PymCompta\\KweNotification");
}
void LireSeuleConfiguration(QLineEdit* Champ, bool Modifiable)
{
    Champ->setEnabled(Modifiable);
    QPalette p = Champ->palette();
    p.setColor(QPalette::Base, Modifiable ? Champ->style()->standardPalette().color(QPalette::Base)
                                          : Champ->style()->standardPalette().color(QPalette::Window));
    Champ->setPalette(p);
}
}   // namespace

TFormConfiguration::TFormConfiguration(QWidget* parent) : TKWEForm(parent)
{
    setObjectName(QStringLiteral("FormConfiguration"));
    SetCaption(QStringLiteral("Gestion des environnements"));
    SetKeyPreview(true);

    auto bouton = [this](const QString& nom, const QString& legende) {
        auto* b = new TXPBitBtn(this);
        b->setObjectName(nom);
        b->SetCaption(legende);
        return b;
    };

    // Top: the list, the number and the buttons.
    PanelBoutonsHaut = new QWidget(this);
    PanelBoutonsHaut->setObjectName(QStringLiteral("PanelBoutonsHaut"));
    ComboBoxEnvironnement = new QComboBox(PanelBoutonsHaut);
    ComboBoxEnvironnement->setObjectName(QStringLiteral("ComboBoxEnvironnement"));
    ComboBoxEnvironnement->setMinimumWidth(260);
    LabelNumero = new QLabel(QStringLiteral("N° :"), PanelBoutonsHaut);
    LabelNumero->setObjectName(QStringLiteral("LabelNumero"));
    BitBtnAjouter = bouton(QStringLiteral("BitBtnAjouter"), QStringLiteral("&Ajouter"));
    BitBtnAjouter->setToolTip(QStringLiteral("Ajouter un environnement"));
    BitBtnModifier = bouton(QStringLiteral("BitBtnModifier"), QStringLiteral("&Modifier"));
    BitBtnModifier->setToolTip(QStringLiteral("Modification de l'environnement et des répertoires"));
    ImageMarqueDeploiement = new QLabel(QStringLiteral("(D)"), PanelBoutonsHaut);
    ImageMarqueDeploiement->setObjectName(QStringLiteral("ImageMarqueDeploiement"));
    ImageMarqueDeploiement->setToolTip(QStringLiteral("Les environnements déployés ne peuvent être modifiés que depuis le "
                                                      "gestionnaire des environnements de la gestion interne (OxaClient)"));
    ImageMarqueDeploiement->hide();
    auto* haut = new QHBoxLayout(PanelBoutonsHaut);
    haut->setContentsMargins(0, 0, 0, 0);
    haut->addWidget(new QLabel(QStringLiteral("Choix de l'environnement"), PanelBoutonsHaut));
    haut->addWidget(ComboBoxEnvironnement, 1);
    haut->addWidget(ImageMarqueDeploiement);
    haut->addWidget(LabelNumero);
    haut->addWidget(BitBtnAjouter);
    haut->addWidget(BitBtnModifier);

    PanelDeploiement = new QWidget(this);
    PanelDeploiement->setObjectName(QStringLiteral("PanelDeploiement"));
    LabelDeploye = new QLabel(QStringLiteral("Environnement déployé par la gestion interne sur les postes et/ou sessions TSE."),
                              PanelDeploiement);
    LabelDeploye->setObjectName(QStringLiteral("LabelDeploye"));
    BitBtnDeployer = bouton(QStringLiteral("BitBtnDeployer"),
                            QStringLiteral("Déployer cet environnement sur les postes et/ou sessions TSE"));
    BitBtnDesactiverDeploiement = bouton(QStringLiteral("BitBtnDesactiverDeploiement"), QStringLiteral("X"));
    BitBtnDesactiverDeploiement->setToolTip(QStringLiteral("Désactiver le déploiement de cet environnement"));
    auto* deploiement = new QHBoxLayout(PanelDeploiement);
    deploiement->setContentsMargins(0, 0, 0, 0);
    deploiement->addWidget(LabelDeploye, 1);
    deploiement->addWidget(BitBtnDeployer);
    deploiement->addWidget(BitBtnDesactiverDeploiement);

    LabelEnvNonDisponible = new QLabel(QStringLiteral("L'environnement sélectionné n'est pas disponible.\n"
                                                      "Cela peut être dû au fait qu’aucune connexion à OxaClient n’a été établie."),
                                       this);
    LabelEnvNonDisponible->setObjectName(QStringLiteral("LabelEnvNonDisponible"));
    LabelEnvNonDisponible->setAlignment(Qt::AlignCenter);
    LabelEnvNonDisponible->hide();

    // Centre: the tabs.
    PanelCentre = new QWidget(this);
    PanelCentre->setObjectName(QStringLiteral("PanelCentre"));
    PageControl = new QTabWidget(PanelCentre);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* centre = new QVBoxLayout(PanelCentre);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(PageControl);

    // "Production".
    TabSheetProduction = new QWidget;
    TabSheetProduction->setObjectName(QStringLiteral("TabSheetProduction"));
    FCorpsProduction = TabSheetProduction;
    auto* production = new QVBoxLayout(TabSheetProduction);
    FLigneProgrammes = AjouterLigne(TabSheetProduction, QStringLiteral("Répertoire des programmes *"), EditRepProgrammes,
                                    QStringLiteral("RepProgrammes"), true);
    LabelRepProgrammes = FLigneProgrammes->findChild<QLabel*>();
    FLigneSpecProgrammes = AjouterLigne(TabSheetProduction, QStringLiteral("Répertoire spécifique des programmes"),
                                        EditRepSpecProgrammes, QStringLiteral("RepSpecProgrammes"), true);
    EditRepSpecProgrammes->setToolTip(QStringLiteral("La modification du 'Répertoire spécifique des programmes' est possible en mode administrateur."));
    QWidget* ligneRacine = AjouterLigne(TabSheetProduction, QStringLiteral("Répertoire racine des données *"),
                                        EditRepRacineDonnees, QStringLiteral("RepRacineDonnees"), true);
    EditRepRacineDonnees->setToolTip(QStringLiteral("Répertoire racine des communs, de comptabilité/immobilisation et paie.\n"
                                                    "Si ces trois répertoires n'ont pas la même racine, c'est celle du répertoire "
                                                    "des communs qui est reprise pour ce champ."));
    EditRepRacineDonnees->installEventFilter(this);
    auto* groupe = new QGroupBox(QStringLiteral("Comptabilité"), TabSheetProduction);
    groupe->setObjectName(QStringLiteral("GroupBoxComptabilite"));
    GroupBoxComptabilite = groupe;
    auto* serveurs = new QFormLayout(groupe);
    auto ligneServeur = [&](QLineEdit*& champ, TXPBitBtn*& tester, QLabel** cadenas, const QString& suffixe, const QString& legende,
                            QWidget* parent, QFormLayout* forme) {
        champ = new QLineEdit(parent);
        champ->setObjectName(QStringLiteral("Edit") + suffixe);
        tester = bouton(QStringLiteral("BitBtnTester") + suffixe, QStringLiteral("Tester"));
        auto* rangee = new QHBoxLayout;
        rangee->addWidget(champ, 1);
        rangee->addWidget(tester);
        if (cadenas) {
            *cadenas = new QLabel(QStringLiteral("🔒"), parent);
            (*cadenas)->setObjectName(QStringLiteral("ImageCadenas") + suffixe);
            (*cadenas)->setToolTip(QStringLiteral("Pour accéder à cette zone vous devez renseigner le serveur et la base de l'onglet "
                                               "\"OxaClient/G.E.D\"."));
            rangee->addWidget(*cadenas);
        }
        forme->addRow(legende, rangee);
        connect(champ, &QLineEdit::textChanged, this, [this] { SignalerModification(true); });
    };
    ligneServeur(EditSrvSQLCommuns, BitBtnTesterCommuns, &ImageCadenasCommuns, QStringLiteral("SrvSQLCommuns"),
                 QStringLiteral("Serveur SQL des communs"), groupe, serveurs);
    ligneServeur(EditSrvSQLDossiers, BitBtnTesterDossiers, &ImageCadenasDossiers, QStringLiteral("SrvSQLDossiers"),
                 QStringLiteral("Serveur SQL des dossiers"), groupe, serveurs);
    ImageVoirPlus = new QToolButton(TabSheetProduction);
    ImageVoirPlus->setObjectName(QStringLiteral("ImageVoirPlus"));
    ImageVoirPlus->setArrowType(Qt::DownArrow);
    connect(ImageVoirPlus, &QToolButton::clicked, this, [this] { BasculerAvance(); });
    PanelAvance = new QWidget(TabSheetProduction);
    PanelAvance->setObjectName(QStringLiteral("PanelAvance"));
    new QVBoxLayout(PanelAvance);
    AjouterLigne(PanelAvance, QStringLiteral("Répertoire des communs *"), EditRepCommuns, QStringLiteral("RepCommuns"), true);
    AjouterLigne(PanelAvance, QStringLiteral("Répertoire de comptabilité/immobilisation *"), EditRepCompta,
                 QStringLiteral("RepCompta"), true);
    AjouterLigne(PanelAvance, QStringLiteral("Répertoire de paie"), EditRepPaie, QStringLiteral("RepPaie"), true);
    AjouterLigne(PanelAvance, QStringLiteral("Fichier de fond d'écran"), EditImageFond, QStringLiteral("ImageFond"), true);
    FLigneEtats = AjouterLigne(PanelAvance, QStringLiteral("Répertoire des états"), EditRepEtats, QStringLiteral("RepEtats"), true);
    FLigneImages = AjouterLigne(PanelAvance, QStringLiteral("Répertoire des images"), EditRepImages, QStringLiteral("RepImages"), true);
    AjouterLigne(PanelAvance, QStringLiteral("Répertoire temporaire"), EditRepTemporaire, QStringLiteral("RepTemporaire"), true);
    EditRepTemporaire->setToolTip(QStringLiteral("Si vide, le logiciel utilisera le répertoire temporaire utilisateur de Windows."));
    AjouterLigne(PanelAvance, QStringLiteral("Répertoire de transfert ou adresse IP et port de communication"), EditRepTransfert,
                 QStringLiteral("RepTransfert"), true);
    FLigneRoveRuda = AjouterLigne(PanelAvance, QStringLiteral("Répertoire de ROVERUDA"), EditRepRoveRuda,
                                  QStringLiteral("RepRoveRuda"), true);
    for (QLineEdit* e : {EditRepCommuns, EditRepCompta, EditRepPaie})
        e->installEventFilter(this);
    PanelAvance->hide();
    production->addWidget(FLigneProgrammes);
    production->addWidget(FLigneSpecProgrammes);
    production->addWidget(ligneRacine);
    production->addWidget(GroupBoxComptabilite);
    production->addWidget(ImageVoirPlus, 0, Qt::AlignHCenter);
    production->addWidget(PanelAvance);
    production->addStretch();
    PageControl->addTab(TabSheetProduction, QStringLiteral("Production"));

    // "KWE Paie" (never shown).
    TabSheetPaie = new QWidget;
    TabSheetPaie->setObjectName(QStringLiteral("TabSheetPaie"));
    auto* paie = new QFormLayout(TabSheetPaie);
    {
        ligneServeur(EditSrvCommunsPaie, BitBtnTesterCommunsPaie, nullptr, QStringLiteral("SrvCommunsPaie"),
                     QStringLiteral("Serveur SQL des communs"), TabSheetPaie, paie);
        ligneServeur(EditSrvDossiersPaie, BitBtnTesterDossiersPaie, nullptr, QStringLiteral("SrvDossiersPaie"),
                     QStringLiteral("Serveur SQL des dossiers"), TabSheetPaie, paie);
    }

    PageControl->addTab(TabSheetPaie, QStringLiteral("KWE Paie"));
    PageControl->setTabVisible(PageControl->indexOf(TabSheetPaie), false);

    // "OxaClient / G.E.D".
    TabSheetOxaClient = new QWidget;
    TabSheetOxaClient->setObjectName(QStringLiteral("TabSheetOxaClient"));
    auto* oxa = new QFormLayout(TabSheetOxaClient);
    CheckBoxActiverGedorim = new QCheckBox(QStringLiteral("Activer Gedorim"), TabSheetOxaClient);
    CheckBoxActiverGedorim->setObjectName(QStringLiteral("CheckBoxActiverGedorim"));
    CheckBoxForcerCodeCabinet = new QCheckBox(QStringLiteral("&Forcer le code cabinet devant le code client"), TabSheetOxaClient);
    CheckBoxForcerCodeCabinet->setObjectName(QStringLiteral("CheckBoxForcerCodeCabinet"));
    CheckBoxForcerCodeCabinet->hide();
    EditServeurOxa = new QLineEdit(TabSheetOxaClient);
    EditServeurOxa->setObjectName(QStringLiteral("EditServeurOxa"));
    EditServeurOxa->setToolTip(QStringLiteral("Pour ajouter ou modifier le serveur/base OxaClient, vous devez accéder à la "
                                              "configuration des environnements depuis OxaClient."));
    EditBaseOxa = new QLineEdit(TabSheetOxaClient);
    EditBaseOxa->setObjectName(QStringLiteral("EditBaseOxa"));
    EditCheminProgrammeGed = new QLineEdit(TabSheetOxaClient);
    EditCheminProgrammeGed->setObjectName(QStringLiteral("EditCheminProgrammeGed"));
    EditCheminProgrammeGed->setReadOnly(true);
    oxa->addRow(CheckBoxActiverGedorim);
    oxa->addRow(CheckBoxForcerCodeCabinet);
    oxa->addRow(QStringLiteral("Serveur"), EditServeurOxa);
    oxa->addRow(QStringLiteral("Base"), EditBaseOxa);
    oxa->addRow(QStringLiteral("Chemin du programme"), EditCheminProgrammeGed);
    PageControl->addTab(TabSheetOxaClient, QStringLiteral("OxaClient / G.E.D"));
    for (QLineEdit* e : {EditServeurOxa, EditBaseOxa})
        connect(e, &QLineEdit::textChanged, this, [this] { SignalerModification(true); });
    for (QCheckBox* c : {CheckBoxActiverGedorim, CheckBoxForcerCodeCabinet})
        connect(c, &QCheckBox::clicked, this, [this] { SignalerModification(true); });

    // "Applications DOS" (after the hidden key).
    TabSheetDOS = new QWidget;
    TabSheetDOS->setObjectName(QStringLiteral("TabSheetDOS"));
    new QVBoxLayout(TabSheetDOS);
    AjouterLigne(TabSheetDOS, QStringLiteral("Programmes"), EditDOSProgramme, QStringLiteral("DOSProgramme"), true);
    AjouterLigne(TabSheetDOS, QStringLiteral("Résidents"), EditDOSCommun, QStringLiteral("DOSCommun"), true);
    AjouterLigne(TabSheetDOS, QStringLiteral("Comptabilité/Immobilisation"), EditDOSCompta, QStringLiteral("DOSCompta"), true);
    AjouterLigne(TabSheetDOS, QStringLiteral("Paie"), EditDOSPaie, QStringLiteral("DOSPaie"), true);
    AjouterLigne(TabSheetDOS, QStringLiteral("Gestion de cabinet"), EditDOSGestCab, QStringLiteral("DOSGestCab"), true);
    AjouterLigne(TabSheetDOS, QStringLiteral("Temporaire"), EditDOSTemporaire, QStringLiteral("DOSTemporaire"), true);
    FLigneDOSMorIx = AjouterLigne(TabSheetDOS, QStringLiteral("Répertoire de configuration MOR'IX"), EditDOSMorIx,
                                  QStringLiteral("DOSMorIx"), true);
    static_cast<QVBoxLayout*>(TabSheetDOS->layout())->addStretch();
    PageControl->addTab(TabSheetDOS, QStringLiteral("Applications DOS"));
    PageControl->setTabVisible(PageControl->indexOf(TabSheetDOS), false);

    // "Préférences".
    TabSheetPreferences = new QWidget;
    TabSheetPreferences->setObjectName(QStringLiteral("TabSheetPreferences"));
    auto* preferences = new QVBoxLayout(TabSheetPreferences);
    auto coche = [this](const QString& nom, const QString& legende) {
        auto* c = new QCheckBox(legende, TabSheetPreferences);
        c->setObjectName(nom);
        return c;
    };
    CheckBoxVerifierMaj = coche(QStringLiteral("CheckBoxVerifierMaj"),
                                QStringLiteral("Vérifier la présence d'une mise à jour internet lors du lancement de l'application "));
    CheckBoxActuCompta = coche(QStringLiteral("CheckBoxActuCompta"), QStringLiteral("Affichage des actualités de la comptabilité"));
    CheckBoxActuPaie = coche(QStringLiteral("CheckBoxActuPaie"), QStringLiteral("Affichage des actualités de la paie"));
    CheckBoxSourceMaj = coche(QStringLiteral("CheckBoxSourceMaj"),
                              QStringLiteral("Utiliser cette configuration comme source pour les mises à jour locales"));
    CheckBoxRecupParamPerso = coche(QStringLiteral("CheckBoxRecupParamPerso"), QStringLiteral("Récupérer les paramétrages personnels"));
    for (QCheckBox* c : {CheckBoxVerifierMaj, CheckBoxActuCompta, CheckBoxActuPaie, CheckBoxSourceMaj, CheckBoxRecupParamPerso})
        preferences->addWidget(c);
    connect(CheckBoxVerifierMaj, &QCheckBox::clicked, this, [this] { SignalerModification(true); });
    connect(CheckBoxRecupParamPerso, &QCheckBox::clicked, this, [this] { SignalerModification(true); });
    connect(CheckBoxSourceMaj, &QCheckBox::clicked, this, [this] { SourceMajClick(); });
    for (bool estPaie : {false, true}) {
        QCheckBox* c = estPaie ? CheckBoxActuPaie : CheckBoxActuCompta;
        connect(c, &QCheckBox::clicked, this, [c, estPaie] {
            KWERegistre::Ecrire(HKEY_CURRENT_USER, CleActualitesConfiguration(estPaie), KValeurActualites,
                                c->isChecked() ? QStringLiteral("VRAI") : QStringLiteral("FAUX"));
        });
    }
    PanelZoom = new QWidget(TabSheetPreferences);
    PanelZoom->setObjectName(QStringLiteral("PanelZoom"));
    auto* zoom = new QHBoxLayout(PanelZoom);
    LabelZoom = new QLabel(QStringLiteral("(") + KWEZoom::ObtenirZoomEnCours().Texte + QStringLiteral(" %)"), PanelZoom);
    LabelZoom->setObjectName(QStringLiteral("LabelZoom"));
    BitBtnDeZoomer = bouton(QStringLiteral("BitBtnDeZoomer"), QStringLiteral("-"));
    BitBtnZoomer = bouton(QStringLiteral("BitBtnZoomer"), QStringLiteral("+"));
    BitBtnZoom100 = bouton(QStringLiteral("BitBtnZoom100"), QStringLiteral("100 %"));
    zoom->addWidget(BitBtnDeZoomer);
    zoom->addWidget(BitBtnZoomer);
    zoom->addWidget(BitBtnZoom100);
    zoom->addWidget(LabelZoom);
    zoom->addStretch();
    connect(BitBtnZoomer, &QAbstractButton::clicked, this, [this] { ChangerZoom(1); });
    connect(BitBtnDeZoomer, &QAbstractButton::clicked, this, [this] { ChangerZoom(-1); });
    connect(BitBtnZoom100, &QAbstractButton::clicked, this, [this] { ChangerZoom(0); });
    preferences->addWidget(PanelZoom);
    PanelZoom->setVisible(!ApplisEnCours().Contient(aCompta));
    PanelParamDefaut = new QWidget(TabSheetPreferences);
    PanelParamDefaut->setObjectName(QStringLiteral("PanelParamDefaut"));
    auto* paramDefaut = new QHBoxLayout(PanelParamDefaut);
    auto* definir = BitBtnDefinirParamDefaut =
        bouton(QStringLiteral("BitBtnDefinirParamDefaut"), QStringLiteral("&Définir comme paramétrage par défaut"));
    definir->setToolTip(QStringLiteral("Enregistrer les configurations pour pouvoir les appliquer aux autre postes"));
    auto* reprendre = BitBtnReprendreParamDefaut =
        bouton(QStringLiteral("BitBtnReprendreParamDefaut"), QStringLiteral("Reprendre le &paramétrage par défaut"));
    reprendre->setToolTip(QStringLiteral("Appliquer les configurations préalablement enregistrées avec le bouton \"'Définir par défaut\""));
    paramDefaut->addWidget(definir);
    paramDefaut->addWidget(reprendre);
    preferences->addWidget(PanelParamDefaut);
    preferences->addStretch();
    PageControl->addTab(TabSheetPreferences, QStringLiteral("Préférences"));

    // Bottom.
    PanelBas = new QWidget(this);
    PanelBas->setObjectName(QStringLiteral("PanelBas"));
    BitBtnSupprimer = bouton(QStringLiteral("BitBtnSupprimer"), QStringLiteral("&Supprimer"));
    BitBtnSupprimer->setToolTip(QStringLiteral("Supprimer l'environnement en cours"));
    BitBtnValider = bouton(QStringLiteral("BitBtnValider"), QStringLiteral("&Valider"));
    BitBtnValider->setEnabled(false);
    BitBtnFermer = bouton(QStringLiteral("BitBtnFermer"), QStringLiteral("&Fermer"));
    SetButtonModalResult(BitBtnFermer, mrOk);
    SetButtonCancel(BitBtnFermer);
    auto* bas = new QHBoxLayout(PanelBas);
    bas->setContentsMargins(0, 0, 0, 0);
    bas->addWidget(BitBtnSupprimer);
    bas->addStretch();
    bas->addWidget(BitBtnValider);
    bas->addWidget(BitBtnFermer);

    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(PanelBoutonsHaut);
    disposition->addWidget(PanelDeploiement);
    disposition->addWidget(LabelEnvNonDisponible, 1);
    disposition->addWidget(PanelCentre, 1);
    disposition->addWidget(PanelBas);

    for (QLineEdit* e : ChampsSaisie())
        if (e != EditRepRacineDonnees && e != EditRepSpecProgrammes)
            connect(e, &QLineEdit::textChanged, this, [this] { SignalerModification(true); });
    connect(EditRepRacineDonnees, &QLineEdit::textEdited, this, [this] {
        if (EstAffichageCharge)
            EstEditRepRacineDonneesModifie = true;
    });
    connect(ComboBoxEnvironnement, &QComboBox::currentIndexChanged, this, [this] { ComboBoxEnvironnementChange(); });
    connect(BitBtnModifier, &QAbstractButton::clicked, this, [this] { BitBtnModifierClick(); });
    connect(BitBtnValider, &QAbstractButton::clicked, this, [this] { BitBtnValiderClick(); });
    connect(BitBtnAjouter, &QAbstractButton::clicked, this, [this] { BitBtnAjouterClick(); });
    connect(BitBtnSupprimer, &QAbstractButton::clicked, this, [this] { BitBtnSupprimerClick(); });
    connect(BitBtnDeployer, &QAbstractButton::clicked, this, [this] { BitBtnDeployerClick(); });
    connect(BitBtnDesactiverDeploiement, &QAbstractButton::clicked, this, [this] { BitBtnDesactiverDeploiementClick(); });
    connect(BitBtnDefinirParamDefaut, &QAbstractButton::clicked, this, [this] { BitBtnDefinirParamDefautClick(); });
    connect(BitBtnReprendreParamDefaut, &QAbstractButton::clicked, this, [this] { BitBtnReprendreParamDefautClick(); });
    ConnecterTestsServeursSQL();

    // The hints set at creation; the long ones stay on screen 10 seconds.
    PanelParamDefaut->setToolTip(
        QStringLiteral("Les boutons \"Reprendre le paramétrage par défaut\" et \"Définir comme paramétrage par défaut\" servent à "
                       "diffuser l’ensemble des configurations définies sur un poste de travail sur les autres postes de travail. "
                       "Mode d’utilisation: Dans un premier temps sur un poste de travail servant de poste de référence faire le "
                       "paramétrage des différentes configurations puis cliquer sur \"Définir comme paramétrage par défaut\". Cela "
                       "enregistre toutes les configurations de ce poste de travail dans un fichier situé dans le répertoire des "
                       "\"Communs\". Ensuite il faut, sur les autres postes de travail devant être configurés, renseigner le "
                       "répertoire des communs puis cliquer sur le bouton \"Reprendre le paramétrage par défaut\". Cela copiera "
                       "sur le poste en cours les configurations définies à partir du premier poste de travail."));
    const QString aideServeurs = QStringLiteral("La modification n'est pas autorisée sur l'environnement actif.\n"
                                                "Ces champs peuvent être accessibles depuis :\n"
                                                " - La configuration des environnements de OxaClient en sélectionnant l'environnement "
                                                "correspondant.\n"
                                                " - Le menu de production.");
    EditSrvSQLCommuns->setToolTip(aideServeurs);
    EditSrvSQLDossiers->setToolTip(aideServeurs);
    EditRepProgrammes->setToolTip(QStringLiteral("La saisie du 'Répertoire spécifique des programmes' est accessible lors de "
                                                 "l'exécution du programme en tant qu'administrateur.\n"
                                                 "Ce chemin sera prioritaire à celui indiqué sur l'environnement demandé.\n"
                                                 "Par exemple, dans le cadre d'un environnement spécifique TSE, vous pouvez définir "
                                                 "un chemin unique des exécutables pour l'ensemble des utilisateurs."));
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty())
            w->setToolTipDuration(KDureeAideConfiguration);

    // No button of the window is a default button: Enter in a field presses nothing (the dialog
    // would otherwise make its first push button, "&Ajouter", the default one).
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->window() == this) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }

    AppliEnvEnCours = EnvironnementKWEUtils::ObtenirAppliEnvEnCours();
    FormConfirmation = new TFormConfigurationConfirmation(this);
    resize(560, 560);
}

TFormConfiguration::~TFormConfiguration() = default;

int TConfiguration::Executer()
{
    auto fiche = std::make_unique<TFormConfiguration>();
    fiche->PageControl->setCurrentIndex(AffichageOnglet);
    fiche->SetBoutonsParamDefaut(BoutonsParamDefaut);
    const int resultat = fiche->ShowModal();
    fiche.reset();
    AffichageOnglet = 0;
    return resultat;
}

QWidget* TFormConfiguration::AjouterLigne(QWidget* Parent, const QString& Legende, QLineEdit*& Champ, const QString& Suffixe,
                                          bool Bouton)
{
    auto* ligne = new QWidget(Parent);
    ligne->setObjectName(QStringLiteral("Ligne") + Suffixe);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto* legende = new QLabel(Legende, ligne);
    legende->setMinimumWidth(200);
    Champ = new QLineEdit(ligne);
    Champ->setObjectName(QStringLiteral("Edit") + Suffixe);
    rangee->addWidget(legende);
    rangee->addWidget(Champ, 1);
    if (Bouton) {
        auto* b = new TXPBitBtn(ligne);
        b->setObjectName(QStringLiteral("XPBitBtn") + Suffixe);
        b->SetCaption(QStringLiteral("..."));
        b->setFixedWidth(28);
        if (Suffixe == QLatin1String("RepRacineDonnees"))
            connect(b, &QAbstractButton::clicked, this, [this] { ChoisirRacineDonnees(); });
        else
            connect(b, &QAbstractButton::clicked, this, [this, b] { ChoisirRepertoire(b); });
        rangee->addWidget(b);
    }
    if (auto* disposition = qobject_cast<QBoxLayout*>(Parent->layout()))
        disposition->addWidget(ligne);
    return ligne;
}

QList<QLineEdit*> TFormConfiguration::ChampsSaisie() const
{
    return {EditRepProgrammes, EditRepSpecProgrammes, EditRepRacineDonnees, EditRepCommuns, EditRepCompta, EditRepPaie,
            EditImageFond, EditRepEtats, EditRepImages, EditRepTemporaire, EditRepTransfert, EditRepRoveRuda,
            EditDOSProgramme, EditDOSCommun, EditDOSCompta, EditDOSPaie, EditDOSGestCab, EditDOSTemporaire, EditDOSMorIx};
}

QList<QLineEdit*> TFormConfiguration::ChampsLigneConfiguration() const
{
    return {EditRepProgrammes, EditRepCommuns,   EditRepCompta,    EditRepPaie,     EditImageFond,   EditRepEtats,
            EditRepImages,     EditRepTemporaire, EditRepTransfert, EditRepRoveRuda, EditSrvSQLCommuns, EditSrvSQLDossiers,
            EditServeurOxa,    EditBaseOxa,      EditDOSProgramme, EditDOSCommun,   EditDOSCompta,   EditDOSPaie,
            EditDOSGestCab,    EditDOSTemporaire, EditDOSMorIx};
}

void TFormConfiguration::SetBoutonsParamDefaut(bool Valeur)
{
    FBoutonsParamDefaut = Valeur;
    PanelParamDefaut->setVisible(Valeur);
}

void TFormConfiguration::DoShow()
{
    try {
        UserAdmin = EstUtilisateurAdministrateur();
    } catch (const std::exception& e) {
        UserAdmin = false;
        KweMessageDlg::AfficherFMT(QStringLiteral("Erreur lors de la récupération des droits administrateur : \"%s\")"),
                                   {QString::fromLocal8Bit(e.what())}, mtError, TMsgDlgButtons{mbOK});
    }
    EstModifEnCours = false;
    RepExeSpec = RepertoireExeProduction();
    for (bool estPaie : {false, true}) {
        const QString v = KWERegistre::Lire(HKEY_CURRENT_USER, CleActualitesConfiguration(estPaie), KValeurActualites);
        (estPaie ? CheckBoxActuPaie : CheckBoxActuCompta)->setChecked(v.isEmpty() || v == QLatin1String("VRAI"));
    }
    const QString cleDefaut = KCleGlobaleConfiguration + QStringLiteral("\\") + EnvironnementKWEUtils::RecupererNomCleEnvRegistre(-1);
    NouvelleConfig = KWERegistre::Lire(HKEY_CURRENT_USER, cleDefaut, QStringLiteral("Libelle")).isEmpty();
    FLigneDOSMorIx->hide();
    const bool msix = KWESysteme::EstExecutionMSIX();
    FLigneRoveRuda->setVisible(msix);
    FLigneEtats->setVisible(!msix);
    FLigneImages->setVisible(!msix);
    if (ApplisEnCours().Contient(aPaie)) {
        GroupBoxComptabilite->hide();
        PanelAvance->show();
        EstAvanceVisible = true;
        ImageVoirPlus->hide();
    }
    // The current section: the default key, else environment 0 made current, else the default.
    if (EnvironnementKWEUtils::ExisteCleEnvDansBDR(-1)) {
        ConfigRep.NumConfig = -1;
    } else {
        ConfigRep.NumConfig = 0;
        if (ConfigRep.Existe())
            DefinirEnvironnementParDefaut(0);
        ConfigRep.NumConfig = -1;
    }
    ConfigRep.Lire();
    TRegistry registre(HKEY_CURRENT_USER);
    const bool avecProgrammeGed = registre.OpenKeyReadOnly(cleDefaut) && registre.ValueExists(QStringLiteral("Programme GED"));
    if (ConfigRep.Libelle.isEmpty() || !avecProgrammeGed) {
        if (ConfigRep.Libelle.isEmpty())
            ConfigRep.Libelle = QStringLiteral("Défaut");
        ConfigRep.Enregistrer(true, false);
    }
    if (GestionnaireEnvironnements().ListeEnvironnements().empty()) {
        ConfigRep.NumConfig = 0;
        ConfigRep.Enregistrer(true, true);
    }
    {
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->clear();
        for (const TKWEEnvironnement& e : GestionnaireEnvironnements().ListeEnvironnements())
            ComboBoxEnvironnement->addItem(e.Libelle.left(40));
        ConfigRep.NumConfig = ComboBoxEnvironnement->findText(ConfigRep.Libelle.left(40), Qt::MatchExactly);
    }
    ConfigRep.Lire();
    PageControl->setTabVisible(PageControl->indexOf(TabSheetDOS), false);
    QString repZt;
    PageControl->setTabVisible(PageControl->indexOf(TabSheetOxaClient), RepertoireZtClient(repZt));
    FLigneSpecProgrammes->setVisible(!RepExeSpec.isEmpty() || UserAdmin);
    AfficherConfig();
    if (ComboBoxEnvironnement->isEnabled())
        ComboBoxEnvironnement->setFocus();
    TKWEForm::DoShow();
}

void TFormConfiguration::AfficherConfig()
{
    EstAffichageCharge = false;
    {
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->setCurrentIndex(ConfigRep.NumConfig);
    }
    LabelNumero->setText(QStringLiteral("N°: ") + QString::number(ComboBoxEnvironnement->currentIndex()));
    const bool indisponible = ComboBoxEnvironnement->currentText().contains(KLibelleEnvNonDisponible);
    LabelEnvNonDisponible->setVisible(indisponible);
    for (QWidget* w : {PanelCentre, PanelParamDefaut, PanelBas, PanelDeploiement})
        w->setVisible(!indisponible);
    if (indisponible)
        return;
    PanelParamDefaut->setVisible(FBoutonsParamDefaut);
    const bool msix = KWESysteme::EstExecutionMSIX();
    QLabel* legende = LabelRepProgrammes;
    if (!RepExeSpec.isEmpty() || msix)
        legende->setText(QStringLiteral("Répertoire des programmes"));
    else
        legende->setText(QStringLiteral("Répertoire des programmes *"));

    const QSignalBlocker b1(this);
    EditRepProgrammes->setText(ConfigRep.WinProgramme);
    EditRepCommuns->setText(ConfigRep.WinCommun);
    EditRepCompta->setText(ConfigRep.WinCompta);
    EditRepPaie->setText(ConfigRep.WinPaie);
    if (!msix)
        EditRepEtats->setText(ConfigRep.WinEtats);
    else if (!RepertoireExeProduction().isEmpty())
        EditRepEtats->setText(RepertoireExeProduction() + QStringLiteral("\\Etats"));
    EditRepImages->setText(ConfigRep.WinImages);
    EditRepTemporaire->setText(ConfigRep.WinTemporaire);
    EditRepTransfert->setText(ConfigRep.WinTransfert);
    EditRepRoveRuda->setText(ConfigRep.WinRoveRuda);
    EditImageFond->setText(ConfigRep.ImageFond);
    EditDOSProgramme->setText(ConfigRep.DOSProgramme);
    EditDOSCommun->setText(ConfigRep.DOSCommun);
    EditDOSCompta->setText(ConfigRep.DOSCompta);
    EditDOSPaie->setText(ConfigRep.DOSPaie);
    EditDOSGestCab->setText(ConfigRep.DOSGestCab);
    EditDOSTemporaire->setText(ConfigRep.DOSTemporaire);
    EditDOSMorIx->setText(ConfigRep.DOSMorIx);
    CheckBoxActiverGedorim->setChecked(ConfigRep.ProgrammeGed == 2);
    EditServeurOxa->setText(ConfigRep.GedorimServeur);
    EditBaseOxa->setText(ConfigRep.GedorimBase);
    CheckBoxForcerCodeCabinet->setChecked(ConfigRep.GedorimForcerCodeCabinet);
    EditCheminProgrammeGed->setText(ged::RepertoireExecutablesGed(false));
    EditSrvSQLCommuns->setText(ConfigRep.WinAdrSrvDonnees);
    EditSrvSQLDossiers->setText(ConfigRep.WinAdrSrvDossiers);
    EditSrvCommunsPaie->setText(ConfigRep.WinSrvCommunsPaie);
    EditSrvDossiersPaie->setText(ConfigRep.WinSrvDossiersPaie);
    CheckBoxVerifierMaj->setChecked(ConfigRep.VerifierMajFtp);
    CheckBoxSourceMaj->setChecked(ConfigRep.WinConfigMaj);
    CheckBoxRecupParamPerso->setChecked(ConfigRep.WinRecupParamPerso);
    CalculerRacineDonnees();
    SrvSQLCommunsEnCours = EditSrvSQLCommuns->text();
    SrvSQLDossiersEnCours = EditSrvSQLDossiers->text();

    bool deploye = false;
    if (ConfigRep.NumConfig >= 0 && GestionnaireEnvironnements().Existe(QString::number(ConfigRep.NumConfig)))
        deploye = GestionnaireEnvironnements().RecupererEnvironnement(QString::number(ConfigRep.NumConfig)).EstDeployeDansOxaClient;
    const bool oxaIncomplet = EditServeurOxa->text().trimmed().isEmpty() || EditBaseOxa->text().trimmed().isEmpty();
    const TEtatControlesConfiguration etat = CalculerEtatControlesConfiguration(AppliEnvEnCours, deploye, oxaIncomplet);
    for (QWidget* w : std::initializer_list<QWidget*>{EditRepRacineDonnees, BitBtnModifier, BitBtnSupprimer})
        w->setEnabled(etat.RacineModifierSupprimer);
    if (auto* b = FindComponentAs<QWidget>(this, QStringLiteral("XPBitBtnRepRacineDonnees")))
        b->setEnabled(etat.RacineModifierSupprimer);
    for (QWidget* w : std::initializer_list<QWidget*>{PanelBoutonsHaut, BitBtnAjouter, ComboBoxEnvironnement, CheckBoxActiverGedorim,
                                                      CheckBoxSourceMaj})
        w->setEnabled(etat.ListeEtAjout);
    CheckBoxRecupParamPerso->setEnabled(CheckBoxSourceMaj->isChecked() && CheckBoxSourceMaj->isEnabled());
    if (etat.PanneauParamDefaut != PanelParamDefaut->isVisible() && !etat.PanneauParamDefaut)
        PanelParamDefaut->setVisible(false);
    else if (FBoutonsParamDefaut)
        PanelParamDefaut->setVisible(etat.PanneauParamDefaut);
    ImageCadenasCommuns->setVisible(etat.CadenasServeurs);
    ImageCadenasDossiers->setVisible(etat.CadenasServeurs);
    CheckBoxVerifierMaj->setEnabled(etat.VerifierMaj);
    CheckBoxActuCompta->setEnabled(etat.Actualites);
    CheckBoxActuPaie->setEnabled(etat.Actualites);
    LireSeuleConfiguration(EditServeurOxa, etat.ServeurBaseOxaModifiables);
    LireSeuleConfiguration(EditBaseOxa, etat.ServeurBaseOxaModifiables);
    PanelDeploiement->setVisible(etat.PanneauDeploiement);
    LabelDeploye->setVisible(etat.LibelleDeploye);
    BitBtnDeployer->setVisible(etat.BoutonDeployer);
    BitBtnDesactiverDeploiement->setVisible(etat.BoutonDesactiverDeploiement);
    ImageMarqueDeploiement->setVisible(etat.MarqueDeploiement);

    if (RepExeSpec.trimmed() != RepertoireExeProduction().trimmed())
        RepExeSpec = RepertoireExeProduction();
    EditRepSpecProgrammes->setText(RepExeSpec);
    FLigneSpecProgrammes->setVisible(!RepExeSpec.isEmpty() || UserAdmin);

    ActiverSaisie(false);
    EstAffichageCharge = true;
}

void TFormConfiguration::ActiverSaisie(bool Valeur)
{
    if (Valeur) {
        BitBtnModifier->SetCaption(QStringLiteral("&Annuler"));
        ComboBoxEnvironnement->setEditable(true);
    } else {
        BitBtnModifier->SetCaption(QStringLiteral("&Modifier"));
        bool renomme = false;
        if (EstModifEnCours && ComboBoxEnvironnement->isEditable() && ConfigRep.NumConfig >= 0 &&
            ComboBoxEnvironnement->currentText() != ComboBoxEnvironnement->itemText(ConfigRep.NumConfig)) {
            EstModifEnCours = false;
            renomme = RenommerEnvironnement(ComboBoxEnvironnement->currentText());
        }
        if (EstModifEnCours && EstAffichageCharge && EstModifNonSauvegardees && !renomme) {
            EstModifEnCours = false;
            if (VerifierSaisie())
                EnregistrerConfig();
            else if (EstModifEnCours)
                return;   // a rejected folder put the window back in edit mode
        }
        if (ComboBoxEnvironnement->isEditable()) {
            const QSignalBlocker bloqueur(ComboBoxEnvironnement);
            const int index = ComboBoxEnvironnement->currentIndex();
            ComboBoxEnvironnement->setEditable(false);
            ComboBoxEnvironnement->setCurrentIndex(index);
        }
    }
    EstModifEnCours = Valeur;
    const bool msix = KWESysteme::EstExecutionMSIX();
    const bool nouvelleAvecOxa = NouvelleConfig && !EditServeurOxa->text().trimmed().isEmpty() &&
                                 !EditBaseOxa->text().trimmed().isEmpty();
    for (QLineEdit* e : ChampsSaisie()) {
        bool actif = Valeur;
        if (e == EditRepProgrammes || e == EditRepEtats)
            actif = Valeur && !msix;
        if (e == EditRepSpecProgrammes)
            actif = Valeur && UserAdmin && !msix;
        if (e == EditRepRacineDonnees && !BitBtnModifier->isEnabled())
            actif = false;
        LireSeuleConfiguration(e, actif);
        const QString suffixe = e->objectName().mid(4);
        if (auto* b = FindComponentAs<QWidget>(this, QStringLiteral("XPBitBtn") + suffixe))
            b->setVisible(actif);
    }
    if (AppliEnvEnCours == taeKWEConfigProd) {
        LireSeuleConfiguration(EditServeurOxa, Valeur);
        LireSeuleConfiguration(EditBaseOxa, Valeur);
    }
    for (QWidget* b : std::initializer_list<QWidget*>{BitBtnTesterCommuns, BitBtnTesterDossiers, BitBtnTesterCommunsPaie,
                                                      BitBtnTesterDossiersPaie})
        b->setEnabled(Valeur && nouvelleAvecOxa);
    CheckBoxActiverGedorim->setEnabled(Valeur);
    CheckBoxForcerCodeCabinet->setEnabled(Valeur);
    if (BitBtnModifier->isEnabled()) {
        CheckBoxVerifierMaj->setEnabled(Valeur);
        CheckBoxActuCompta->setEnabled(Valeur);
        CheckBoxActuPaie->setEnabled(Valeur);
        CheckBoxSourceMaj->setEnabled(Valeur);
        CheckBoxRecupParamPerso->setEnabled(Valeur && CheckBoxSourceMaj->isChecked());
    }
    const bool oxaRenseigne = !EditServeurOxa->text().trimmed().isEmpty() && !EditBaseOxa->text().trimmed().isEmpty();
    if (nouvelleAvecOxa || (oxaRenseigne && !ApplisEnCours().Contient(aCompta) && !ApplisEnCours().Contient(aPaie)))
        for (QLineEdit* e : {EditSrvSQLCommuns, EditSrvSQLDossiers, EditSrvCommunsPaie, EditSrvDossiersPaie})
            LireSeuleConfiguration(e, Valeur);
    else
        for (QLineEdit* e : {EditSrvSQLCommuns, EditSrvSQLDossiers, EditSrvCommunsPaie, EditSrvDossiersPaie})
            LireSeuleConfiguration(e, false);
}

void TFormConfiguration::PasserEnModification(bool Valeur)
{
    ActiverSaisie(Valeur);
    if (Valeur && !KWESysteme::EstExecutionMSIX()) {
        LireSeuleConfiguration(EditRepProgrammes, true);
        if (auto* b = FindComponentAs<QWidget>(this, QStringLiteral("XPBitBtnRepProgrammes")))
            b->setVisible(true);
    }
}

void TFormConfiguration::SignalerModification(bool Valeur)
{
    if (Valeur && !EstAffichageCharge)
        return;
    BitBtnValider->setEnabled(Valeur);
    EstModifNonSauvegardees = Valeur;
}

void TFormConfiguration::BitBtnModifierClick()
{
    if (!EstModifEnCours) {
        PasserEnModification(true);
        return;
    }
    ConfigRep.Lire();
    SignalerModification(false);
    AfficherConfig();
}

void TFormConfiguration::RecupererSaisie()
{
    ConfigRep.WinProgramme = EditRepProgrammes->text();
    ConfigRep.WinCommun = EditRepCommuns->text();
    ConfigRep.WinCompta = EditRepCompta->text();
    ConfigRep.WinPaie = EditRepPaie->text();
    if (!KWESysteme::EstExecutionMSIX())
        ConfigRep.WinEtats = EditRepEtats->text();
    ConfigRep.WinImages = EditRepImages->text();
    ConfigRep.WinTemporaire = EditRepTemporaire->text();
    ConfigRep.WinTransfert = EditRepTransfert->text();
    ConfigRep.WinRoveRuda = EditRepRoveRuda->text();
    ConfigRep.ImageFond = EditImageFond->text();
    ConfigRep.DOSProgramme = EditDOSProgramme->text();
    ConfigRep.DOSCommun = EditDOSCommun->text();
    ConfigRep.DOSCompta = EditDOSCompta->text();
    ConfigRep.DOSPaie = EditDOSPaie->text();
    ConfigRep.DOSGestCab = EditDOSGestCab->text();
    ConfigRep.DOSTemporaire = EditDOSTemporaire->text();
    ConfigRep.DOSMorIx = EditDOSMorIx->text();
    ConfigRep.ProgrammeGed = CheckBoxActiverGedorim->isChecked() ? 2 : 0;
    ConfigRep.GedorimServeur = EditServeurOxa->text();
    ConfigRep.GedorimBase = EditBaseOxa->text();
    ConfigRep.GedorimForcerCodeCabinet = CheckBoxForcerCodeCabinet->isChecked();
    ConfigRep.WinAdrSrvDonnees = EditSrvSQLCommuns->text();
    ConfigRep.WinAdrSrvDossiers = EditSrvSQLDossiers->text();
    ConfigRep.WinSrvCommunsPaie = EditSrvCommunsPaie->text();
    ConfigRep.WinSrvDossiersPaie = EditSrvDossiersPaie->text();
    ConfigRep.VerifierMajFtp = CheckBoxVerifierMaj->isChecked();
    ConfigRep.WinConfigMaj = CheckBoxSourceMaj->isChecked();
    ConfigRep.WinRecupParamPerso = CheckBoxRecupParamPerso->isChecked();
    if (UserAdmin)
        KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\Production"), QStringLiteral("RepExe"),
                            RepExeSpec.trimmed());
}

void TFormConfiguration::SauvegarderConfig()
{
    RecupererSaisie();
    ConfigRep.Enregistrer(true, false);
}

void TFormConfiguration::ComboBoxEnvironnementChange()
{
    if (EstModifEnCours) {
        SignalerModification(true);
        return;
    }
    const int index = ComboBoxEnvironnement->currentIndex();
    if (index == ConfigRep.NumConfig)
        return;
    if (EstModifNonSauvegardees) {
        const int reponse = KweMessageDlg::Afficher(QStringLiteral("Des modifications sont en cours et n'ont pas été enregistrées.\n"
                                                                   "Voulez-vous les enregistrer ?"),
                                                    mtConfirmation, mbYesNo);
        if (reponse == mrYes) {
            if (!VerifierSaisie()) {
                const QSignalBlocker bloqueur(ComboBoxEnvironnement);
                ComboBoxEnvironnement->setCurrentIndex(ConfigRep.NumConfig);
                return;
            }
            SauvegarderConfig();
            PreparerRepertoires(false);
        } else if (NouvelleConfig) {
            PreparerRepertoires(false);
        }
    } else if (NouvelleConfig) {
        PreparerRepertoires(false);
    }
    NouvelleConfig = false;
    ConfigRep.NumConfig = index;
    ConfigRep.Lire();
    SignalerModification(false);
    AfficherConfig();
}

void TFormConfiguration::RemplacerCheminLocal(QObject* Sender)
{
    auto* champ = qobject_cast<QLineEdit*>(Sender);
    if (!champ)
        return;
    static const QString KLocalAppData = QStringLiteral("%localAppData%");
    const QString texte = champ->text();
    const qsizetype position = texte.indexOf(KLocalAppData, 0, Qt::CaseInsensitive);
    if (position < 0)
        return;
    const QString dossier = DevelopperVariablesEnvironnement(QStringLiteral("%LOCALAPPDATA%"));
    champ->setText(QString(texte).replace(position, KLocalAppData.size(), dossier));
    champ->setCursorPosition(int(dossier.size()));
}

void TFormConfiguration::CalculerRacineDonnees()
{
    const QSignalBlocker bloqueur(EditRepRacineDonnees);
    EditRepRacineDonnees->setText(::CalculerRacineDonnees(EditRepCommuns->text()));
}

void TFormConfiguration::RemplacerRacineDonnees()
{
    if (!EstEditRepRacineDonneesModifie || EditRepRacineDonnees->text().isEmpty())
        return;
    EstEditRepRacineDonneesModifie = false;
    const int reponse = KweMessageDlg::Afficher(QStringLiteral("En confirmant, tous les chemins contenant l'ancien répertoire des "
                                                               "données seront remplacés.\nÊtes-vous sûr ?"),
                                                mtConfirmation, mbYesNo);
    if (reponse == mrYes) {
        const QString nouvelle = RacineAvecSeparateur(EditRepRacineDonnees->text());
        EditRepRacineDonnees->setText(nouvelle);
        const QString ancienne = FAncienneValeurRepDonnees;
        const bool msix = KWESysteme::EstExecutionMSIX();
        std::vector<std::pair<QLineEdit*, QString>> champs = {{EditRepCommuns, QStringLiteral("Commun")},
                                                              {EditRepCompta, QStringLiteral("Donnees")},
                                                              {EditRepPaie, QStringLiteral("Paie")},
                                                              {EditRepTransfert, QStringLiteral("Transfert")}};
        if (!msix) {
            champs.push_back({EditRepEtats, QStringLiteral("Etats")});
            champs.push_back({EditRepImages, QStringLiteral("Etats\\Bmp")});
            champs.push_back({EditImageFond, QStringLiteral("Etats\\Bmp\\")});
        }
        for (const auto& [champ, sous] : champs)
            champ->setText(::RemplacerRacineDonnees(champ->text(), ancienne, nouvelle, sous));
    } else {
        EditRepRacineDonnees->setText(FAncienneValeurRepDonnees);
    }
    if (QWidget* f = focusWidget())
        f->clearFocus();
}

bool TFormConfiguration::eventFilter(QObject* Objet, QEvent* Evenement)
{
    if (Objet == EditRepCommuns && Evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(Evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            // Enter completes the field here; it presses no button of the window.
            RemplacerCheminLocal(EditRepCommuns);
            return true;
        }
    }
    if (Objet == EditRepRacineDonnees && Evenement->type() == QEvent::FocusIn)
        FAncienneValeurRepDonnees = EditRepRacineDonnees->text();
    if (Evenement->type() == QEvent::FocusOut) {
        if (Objet == EditRepRacineDonnees)
            QMetaObject::invokeMethod(this, [this] { RemplacerRacineDonnees(); }, Qt::QueuedConnection);
        else if (Objet == EditRepCommuns || Objet == EditRepCompta || Objet == EditRepPaie)
            CalculerRacineDonnees();
    }
    return TKWEForm::eventFilter(Objet, Evenement);
}

void TFormConfiguration::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if ((Shift & Qt::ControlModifier) && Key == (EtatDemarrageGestion().ToucheParametresAvances == 123 ? Qt::Key_F12 : Qt::Key_F2)) {
        AfficherParametresAvances();
        Key = 0;
        return;
    }
    TKWEForm::DoKeyDown(Key, Shift);
}

void TFormConfiguration::AfficherParametresAvances()
{
    FParametresAvancesVisibles = true;
    PageControl->setTabVisible(PageControl->indexOf(TabSheetDOS), true);
    CheckBoxForcerCodeCabinet->show();
    FLigneRoveRuda->show();
    FLigneEtats->show();
    FLigneImages->show();
}

void TFormConfiguration::BasculerAvance()
{
    EstAvanceVisible = !EstAvanceVisible;
    PanelAvance->setVisible(EstAvanceVisible);
    ImageVoirPlus->setArrowType(EstAvanceVisible ? Qt::UpArrow : Qt::DownArrow);
}

void TFormConfiguration::SourceMajClick()
{
    if (CheckBoxSourceMaj->isChecked()) {
        CheckBoxRecupParamPerso->setEnabled(true);
        CheckBoxRecupParamPerso->setChecked(false);
        for (int n = 0; n <= 99; ++n) {
            if (n == ComboBoxEnvironnement->currentIndex())
                continue;
            TConfigRep autre;
            autre.NumConfig = n;
            if (!autre.Existe())
                break;
            autre.Lire();
            if (autre.WinConfigMaj) {
                autre.WinConfigMaj = false;
                autre.WinRecupParamPerso = false;
                autre.Enregistrer(true, false);
            }
        }
    } else {
        CheckBoxRecupParamPerso->setChecked(false);
        CheckBoxRecupParamPerso->setEnabled(false);
    }
    SignalerModification(true);
}

void TFormConfiguration::ChoisirRepertoire(TXPBitBtn* Bouton)
{
    const QString suffixe = Bouton->objectName().mid(QStringLiteral("XPBitBtn").size());
    auto* edit = FindComponentAs<QLineEdit>(this, QStringLiteral("Edit") + suffixe);
    if (!edit)
        return;
    if (edit == EditImageFond) {
        const QString fichier = QFileDialog::getOpenFileName(this, QString(), edit->text(),
                                                             QStringLiteral("Bitmaps (*.bmp);;JPEG (*.jpg)"));
        if (!fichier.isEmpty())
            edit->setText(QDir::toNativeSeparators(fichier));
        return;
    }
    const QString choisi = QFileDialog::getExistingDirectory(this, QString(), edit->text());
    if (choisi.isEmpty())
        return;
    edit->setText(QDir::toNativeSeparators(choisi));
    if (edit == EditRepCommuns)
        CalculerRacineDonnees();
}

void TFormConfiguration::ChoisirRacineDonnees()
{
    FAncienneValeurRepDonnees = EditRepRacineDonnees->text();
    const QString choisi = QFileDialog::getExistingDirectory(this, QStringLiteral("Choix du répertoire racine des données"),
                                                             EditRepRacineDonnees->text());
    if (choisi.isEmpty())
        return;
    EditRepRacineDonnees->setText(QDir::toNativeSeparators(choisi));
    if (RacineAvecSeparateur(FAncienneValeurRepDonnees.trimmed()) != RacineAvecSeparateur(choisi.trimmed())) {
        EstEditRepRacineDonneesModifie = true;
        RemplacerRacineDonnees();
    }
}
