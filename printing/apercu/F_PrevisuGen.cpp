#include "printing/apercu/F_PrevisuGen.h"

#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/Format.h"
#include "printing/apercu/F_PrevisuGen_Apercu.h"
#include "printing/moteur/U_Impression.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kZoomMin = 30;
constexpr int kZoomMax = 200;
constexpr int kPasZoom = 10;
}

TFormPrevisuGen::TFormPrevisuGen(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormPrevisuGen"));
    SetCaption(QStringLiteral("Prévisualisation"));
    try {
        FFormChoixImpression = new TFormChoixImpression(this);
    } catch (const std::exception& e) {
        throw Exception(Format(QStringLiteral("Erreur lors de l'initialisation de l'imprimante (%s) !"),
                               {QString::fromUtf8(e.what())}));
    }
    FWPPDFPrinter = std::make_unique<TWPPDFPrinterOrientable>();
    AttentePreparerEtat = new TAttente(this);
    AttentePreparerEtat->setObjectName(QStringLiteral("AttentePreparerEtat"));
    AttentePreparerEtat->SetTitre(QStringLiteral("Patientez..."));
    AttentePreparerEtat->SetTexte(QStringLiteral("Préparation de l'édition..."));
    Construire();
    for (int i = 1; i <= 5; ++i)
        SetBoutons(i, false);
    SetSurGEDClick(nullptr);
    resize(900, 760);
}

TFormPrevisuGen::~TFormPrevisuGen() = default;

QToolButton* TFormPrevisuGen::Bouton(const QString& nom, const QString& texte, const QString& aide)
{
    auto* b = new QToolButton(this);
    b->setObjectName(nom);
    b->setText(texte);
    b->setToolTip(aide.isEmpty() ? texte : aide);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TFormPrevisuGen::Construire()
{
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(2, 2, 2, 2);
    auto* titre = new QLabel(QStringLiteral("Prévisualisation"), this);
    titre->setObjectName(QStringLiteral("PanelTitre"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    // The title row also holds the page and document panel, so that the button row fits on an
    // 800-pixel monitor.
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->addWidget(titre);
    ligneTitre->addStretch(1);
    principal->addLayout(ligneTitre);

    auto* barre = new QHBoxLayout;
    auto* premier = Bouton(QStringLiteral("ToolButtonPremier"), QStringLiteral("Premier"),
                           QStringLiteral("Premier (Shift + F7)"));
    auto* precedent = Bouton(QStringLiteral("ToolButtonPrecedent"), QStringLiteral("Précédent"),
                             QStringLiteral("Précédent (F7)"));
    auto* suivant = Bouton(QStringLiteral("ToolButtonSuivant"), QStringLiteral("Suivant"),
                           QStringLiteral("Suivant (F8)"));
    auto* dernier = Bouton(QStringLiteral("ToolButtonDernier"), QStringLiteral("Dernier"),
                           QStringLiteral("Dernier (Shift + F8)"));
    connect(premier, &QToolButton::clicked, this, [this] { Premier(); });
    connect(precedent, &QToolButton::clicked, this, [this] { Precedent(); });
    connect(suivant, &QToolButton::clicked, this, [this] { Suivant(); });
    connect(dernier, &QToolButton::clicked, this, [this] { Dernier(); });
    for (QToolButton* b : {premier, precedent, suivant, dernier})
        barre->addWidget(b);

    ToolBarUtil = new QWidget(this);
    ToolBarUtil->setObjectName(QStringLiteral("ToolBarUtil"));
    auto* util = new QHBoxLayout(ToolBarUtil);
    util->setContentsMargins(4, 0, 4, 0);
    util->setSpacing(0);
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QToolButton(ToolBarUtil);
        b->setObjectName(QStringLiteral("ToolButtonUtil%1").arg(i));
        b->setFixedWidth(30);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        util->addWidget(b);
    }
    barre->addWidget(ToolBarUtil);

    auto* ajustement = Bouton(QStringLiteral("ToolButtonAjustement"), QStringLiteral("Ajustement"), {});
    auto* menuAjustement = new QMenu(ajustement);
    menuAjustement->addAction(QStringLiteral("&Automatique"), this, [this] { ZoomAutomatique(); });
    menuAjustement->addAction(QStringLiteral("&Minimum"), this, [this] { ZoomMinimum(); });
    menuAjustement->addAction(QStringLiteral("&Maximum"), this, [this] { ZoomMaximum(); });
    ajustement->setMenu(menuAjustement);
    ajustement->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ajustement, &QToolButton::clicked, this, [this] { ZoomAutomatique(); });

    auto* zoom = Bouton(QStringLiteral("ToolButtonZoom"), QStringLiteral("Zoom"), {});
    auto* menuZoom = new QMenu(zoom);
    menuZoom->addAction(QStringLiteral("Zoom a&vant (+)"), this, [this] { ZoomAvant(); });
    menuZoom->addAction(QStringLiteral("Zoom a&rrière (-)"), this, [this] { ZoomArriere(); });
    zoom->setMenu(menuZoom);
    zoom->setPopupMode(QToolButton::MenuButtonPopup);
    connect(zoom, &QToolButton::clicked, this, [this] { ZoomAvant(); });

    ToolButtonCopier = Bouton(QStringLiteral("ToolButtonCopier"), QStringLiteral("Copier"), {});
    auto* menuCopier = new QMenu(ToolButtonCopier);
    // A failed text export (file not written) is shown as an error; the window stays usable.
    const auto sansEchec = [this](void (TFormPrevisuGen::*action)()) {
        return [this, action] {
            try {
                (this->*action)();
            } catch (const std::exception& e) {
                AfficherMessageDlg(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK});
            }
        };
    };
    menuCopier->addAction(QStringLiteral("Copier dans le presse-papier..."), this, sansEchec(&TFormPrevisuGen::CopierTexte));
    menuCopier->addAction(QStringLiteral("Copier l'image de la page..."), this, [this] { CopierImagePage(); });
    menuCopier->addAction(QStringLiteral("Exporter dans un fichier texte..."), this,
                          sansEchec(&TFormPrevisuGen::ExporterFichierTexte));
    ToolButtonCopier->setMenu(menuCopier);
    ToolButtonCopier->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButtonCopier, &QToolButton::clicked, this, sansEchec(&TFormPrevisuGen::CopierTexte));

    ToolButtonImprimer = Bouton(QStringLiteral("ToolButtonImprimer"), QStringLiteral("Imprimer"),
                                QStringLiteral("Imprimer (Ctrl+P)"));
    connect(ToolButtonImprimer, &QToolButton::clicked, this, [this] { Imprimer(); });
    ToolButtonFermer = Bouton(QStringLiteral("ToolButtonFermer"), QStringLiteral("Fermer"),
                              QStringLiteral("Fermer (Esc)"));
    connect(ToolButtonFermer, &QToolButton::clicked, this, [this] { Fermer(); });
    for (QToolButton* b : {ajustement, zoom, ToolButtonCopier, ToolButtonImprimer, ToolButtonFermer})
        barre->addWidget(b);
    barre->addStretch(1);

    ligneTitre->addWidget(new QLabel(QStringLiteral("Page"), this));
    EditPage = new QLineEdit(QStringLiteral("1"), this);
    EditPage->setObjectName(QStringLiteral("EditPage"));
    StaticTextNbPages = new QLabel(QStringLiteral("0"), this);
    StaticTextNbPages->setObjectName(QStringLiteral("StaticTextNbPages"));
    ligneTitre->addWidget(EditPage);
    ligneTitre->addWidget(new QLabel(QStringLiteral("/"), this));   // the counters hold bare numbers
    ligneTitre->addWidget(StaticTextNbPages);
    ligneTitre->addWidget(new QLabel(QStringLiteral("Document"), this));
    EditDoc = new QLineEdit(QStringLiteral("1"), this);
    EditDoc->setObjectName(QStringLiteral("EditDoc"));
    StaticTextNbDoc = new QLabel(QStringLiteral("1"), this);
    StaticTextNbDoc->setObjectName(QStringLiteral("StaticTextNbDoc"));
    ligneTitre->addWidget(EditDoc);
    ligneTitre->addWidget(new QLabel(QStringLiteral("/"), this));
    ligneTitre->addWidget(StaticTextNbDoc);
    for (QLineEdit* e : {EditPage, EditDoc}) {
        e->setMaxLength(4);
        e->setFixedWidth(48);
        e->installEventFilter(this);
    }
    principal->addLayout(barre);

    FQRPreview = new TQRPreview(this);
    FQRPreview->SurClic = [this](Qt::MouseButton b) { ClicApercu(b); };
    principal->addWidget(FQRPreview, 1);

    // Panel 0: the progress of a preparation, centred; panel 1: what is being done.
    StatusBarPrevu = new QStatusBar(this);
    StatusBarPrevu->setObjectName(QStringLiteral("StatusBarPrevu"));
    StatusBarPrevu->setSizeGripEnabled(false);
    PanneauProgression = new QLabel(StatusBarPrevu);
    PanneauProgression->setObjectName(QStringLiteral("StatusBarPrevuPanel0"));
    PanneauProgression->setFixedWidth(100);
    PanneauProgression->setAlignment(Qt::AlignCenter);
    PanneauEtat = new QLabel(StatusBarPrevu);
    PanneauEtat->setObjectName(QStringLiteral("StatusBarPrevuPanel1"));
    StatusBarPrevu->addWidget(PanneauProgression);
    StatusBarPrevu->addWidget(PanneauEtat, 1);
    principal->addWidget(StatusBarPrevu);
}

// ---------------------------------------------------------------------------------------------
bool TFormPrevisuGen::Boutons(int Index) const
{
    if (Index < 1 || Index > 5)
        throw ERangeError(QStringLiteral("Erreur de vérification des limites"));
    return FBoutons[size_t(Index - 1)];
}

void TFormPrevisuGen::SetBoutons(int Index, bool Visible)
{
    if (Index < 1 || Index > 5)
        throw ERangeError(QStringLiteral("Erreur de vérification des limites"));
    FBoutons[size_t(Index - 1)] = Visible;
    if (auto* b = FindComponentAs<QToolButton>(this, QStringLiteral("ToolButtonUtil%1").arg(Index)))
        b->setVisible(Visible);
    ActualiserLargeurBarreUtil();
}

void TFormPrevisuGen::ActualiserLargeurBarreUtil()
{
    int n = 0;
    for (bool b : FBoutons)
        n += b ? 1 : 0;
    ToolBarUtil->setFixedWidth(8 + 30 * n);
}

void TFormPrevisuGen::SetSurGEDClick(TSurGEDClickEvnt Evenement)
{
    FSurGEDClick = std::move(Evenement);
    FFormChoixImpression->ActiverGED(bool(FSurGEDClick));
}

int TFormPrevisuGen::NombreDocuments() const
{
    return ListeQuickReports.empty() ? 1 : int(ListeQuickReports.size());
}

void TFormPrevisuGen::PreparerSiNecessaire(TRapport* Rapport)
{
    if (Rapport && Rapport->Pages().NombrePages() == 0 && !Rapport->EnPreparation())
        PreparerEtat(Rapport);
}

void TFormPrevisuGen::AfficherChargement(bool EnCours)
{
    ToolButtonImprimer->setEnabled(!EnCours);
    ToolButtonCopier->setEnabled(!EnCours);
    if (EnCours) {
        PanneauEtat->setText(QStringLiteral("Chargement de l'édition ..."));
    } else {
        PanneauProgression->clear();
        PanneauEtat->clear();
    }
}

void TFormPrevisuGen::PreparerEtat(TRapport* Rapport)
{
    if (!Rapport)
        return;
    // The report's own progress handler (if any) still runs; it is put back afterwards.
    const auto precedent = Rapport->SurProgression;
    Rapport->SurProgression = [this, Rapport, precedent](int Pourcentage) {
        if (precedent)
            precedent(Pourcentage);
        PanneauProgression->setText(QString::number(Pourcentage) + QLatin1Char('%'));
        // The page count follows the pages as they come.
        if (Rapport == FQuickRepActif)
            StaticTextNbPages->setText(QString::number(Rapport->Pages().NombrePages()));
        // A shown window draws itself meanwhile; a hidden one (a PDF export) runs no events.
        if (isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ++FPreparations;
    AfficherChargement(true);
    PanneauProgression->setText(QStringLiteral("0%"));
    struct TFin {
        TFormPrevisuGen* Fenetre;
        TRapport* Rapport;
        std::function<void(int)> Precedent;
        ~TFin()
        {
            Rapport->SurProgression = Precedent;
            if (--Fenetre->FPreparations == 0)
                Fenetre->AfficherChargement(false);
        }
    } fin{this, Rapport, precedent};
    Rapport->Prepare();
}

void TFormPrevisuGen::SetQuickRepActif(TRapport* Rapport)
{
    FQuickRepActif = Rapport;
    const QString titre = Rapport ? Rapport->Titre : QString();
    SetCaption(titre.isEmpty() ? QStringLiteral("Prévisualisation") : titre);
    PreparerSiNecessaire(Rapport);
    ActualiserPages();
}

void TFormPrevisuGen::SetQuickRepPartage(std::shared_ptr<TRapport> Rapport)
{
    SetQuickRepActif(Rapport.get());
    FRapportPartage = std::move(Rapport);
}

QWidget* ParentPrevisu(QWidget* Voulue)
{
    QWidget* modale = QApplication::activeModalWidget();
    if (!modale)
        return Voulue;
    for (QWidget* w = Voulue; w; w = w->parentWidget())
        if (w == modale)
            return Voulue;
    return modale;
}

TFormPrevisuGen* OuvrirPrevisuGen(std::shared_ptr<TRapport> Rapport)
{
    auto* fenetre = new TFormPrevisuGen(ParentPrevisu(nullptr));   // frees itself when closed
    fenetre->setAttribute(Qt::WA_DeleteOnClose, true);
    fenetre->SetQuickRepPartage(std::move(Rapport));
    fenetre->Show();
    return fenetre;
}

void TFormPrevisuGen::ActualiserPages()
{
    FQRPreview->SetPages(FQuickRepActif ? &FQuickRepActif->Pages() : nullptr);
    FNbPages = FQuickRepActif ? FQuickRepActif->Pages().NombrePages() : 0;
    StaticTextNbPages->setText(QString::number(FNbPages));
    EditPage->setText(QString::number(FQRPreview->PageNumber() > 0 ? FQRPreview->PageNumber() : 1));
}

void TFormPrevisuGen::SetNumeroEtat(int Valeur)
{
    if (Valeur == FNumeroEtat)
        return;
    const int ancien = FNumeroEtat;
    FNumeroEtat = Valeur;
    EditDoc->setText(QString::number(Valeur + 1));
    if (Valeur < 0 || Valeur >= int(ListeQuickReports.size()))
        return;
    FQuickRepActif = ListeQuickReports[size_t(Valeur)];
    if (SurAvantImprimerEtat)
        SurAvantImprimerEtat(Valeur, FQuickRepActif);
    AttentePreparerEtat->SetTexte(Format(QStringLiteral("Préparation de l'état n°%d..."), {Valeur + 1}));
    TRapport* rapport = FQuickRepActif;
    AttentePreparerEtat->SurTraitement = [this, rapport](QObject*) { PreparerEtat(rapport); };
    AttentePreparerEtat->Executer();
    ActualiserPages();
    FQRPreview->SetZoom(100);
    AfficherPage(Valeur < ancien ? FNbPages : 1);
}

// ---------------------------------------------------------------------------------------------
void TFormPrevisuGen::DoShow()
{
    if (!ListeQuickReports.empty()) {
        StaticTextNbDoc->setText(QString::number(ListeQuickReports.size()));
        FNumeroEtat = 0;   // so that the next two settings both act
        SetNumeroEtat(-1);
        SetNumeroEtat(0);
    } else {
        EditDoc->setText(QStringLiteral("1"));
        StaticTextNbDoc->setText(QStringLiteral("1"));
    }
    EditDoc->setEnabled(!ListeQuickReports.empty());
    AfficherPage(1);
    // Placed over the monitor of the window it was opened from, once it is active.
    FPlacement = TKweMultiEcrans::GererAffichageMultiEcrans(this);
    FPlacementAAppliquer = FPlacement.Valorise;
    TFicheMacro::DoShow();
    // A window whose automatic macro handling was switched off by its opener plays its block
    // once its pages are ready.
    if (!GererMacros() && EstMacroEnCours())
        QTimer::singleShot(0, this, [this] { ExecuterMacro(); });
}

void TFormPrevisuGen::DoActivate()
{
    TFicheMacro::DoActivate();
    (EditDoc->isEnabled() ? EditDoc : EditPage)->setFocus();
    if (FPlacementAAppliquer) {
        // Once per showing, so that the user may then move or size the window: the whole
        // monitor less the desktop panel, which is the maximised window on that monitor (the
        // window manager then keeps the frame and its title bar on the screen).
        FPlacementAAppliquer = false;
        move(FPlacement.Left, FPlacement.Top);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TFormPrevisuGen::Fermer()
{
    if (EstMacroEnCours())
        SetModalResult(mrOk);
    else
        close();
}

// ---------------------------------------------------------------------------------------------
void TFormPrevisuGen::AfficherPage(int Page)
{
    if (Page < 1 || Page > FNbPages)
        return;
    FQRPreview->SetPageNumber(Page);
    EditPage->setText(QString::number(Page));
}

void TFormPrevisuGen::Precedent()
{
    const int page = FQRPreview->PageNumber();
    if (page > 1)
        AfficherPage(page - 1);
    else if (!ListeQuickReports.empty() && FNumeroEtat > 0)
        SetNumeroEtat(FNumeroEtat - 1);
}

void TFormPrevisuGen::Suivant()
{
    const int page = FQRPreview->PageNumber();
    if (page < FNbPages)
        AfficherPage(page + 1);
    else if (!ListeQuickReports.empty() && FNumeroEtat + 1 < int(ListeQuickReports.size()))
        SetNumeroEtat(FNumeroEtat + 1);
}

void TFormPrevisuGen::Premier()
{
    if (!ListeQuickReports.empty())
        SetNumeroEtat(0);
    AfficherPage(1);
}

void TFormPrevisuGen::Dernier()
{
    if (!ListeQuickReports.empty())
        SetNumeroEtat(int(ListeQuickReports.size()) - 1);
    AfficherPage(FNbPages);
}

void TFormPrevisuGen::ZoomAutomatique()
{
    FQRPreview->ZoomToWidth();
}

void TFormPrevisuGen::ZoomMinimum()
{
    FQRPreview->SetZoom(kZoomMin);
}

void TFormPrevisuGen::ZoomMaximum()
{
    FQRPreview->SetZoom(kZoomMax);
}

void TFormPrevisuGen::ZoomAvant()
{
    if (FQRPreview->Zoom() < kZoomMax)
        FQRPreview->SetZoom(FQRPreview->Zoom() + kPasZoom);
}

void TFormPrevisuGen::ZoomArriere()
{
    if (FQRPreview->Zoom() > kZoomMin)
        FQRPreview->SetZoom(FQRPreview->Zoom() - kPasZoom);
}

void TFormPrevisuGen::ClicApercu(Qt::MouseButton Bouton)
{
    int zoom = std::clamp(FQRPreview->Zoom(), kZoomMin, kZoomMax);
    if (Bouton == Qt::LeftButton)
        zoom += kPasZoom;
    else if (Bouton == Qt::RightButton)
        zoom -= kPasZoom;
    FQRPreview->SetZoom(zoom);
}

// ---------------------------------------------------------------------------------------------
bool TFormPrevisuGen::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == EditPage || watched == EditDoc) && event->type() == QEvent::KeyPress)
        return ToucheEdition(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
    return TFicheMacro::eventFilter(watched, event);
}

bool TFormPrevisuGen::ToucheEdition(QLineEdit* Edit, QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_PageUp: FQRPreview->Defiler(0, -4); return true;
    case Qt::Key_PageDown: FQRPreview->Defiler(0, 4); return true;
    case Qt::Key_Home: FQRPreview->AllerEnHaut(); return true;
    case Qt::Key_End: FQRPreview->AllerEnBas(); return true;
    case Qt::Key_Up: FQRPreview->Defiler(0, -1); return true;
    case Qt::Key_Down: FQRPreview->Defiler(0, 1); return true;
    case Qt::Key_Left: FQRPreview->Defiler(-1, 0); return true;
    case Qt::Key_Right: FQRPreview->Defiler(1, 0); return true;
    case Qt::Key_F7: shift ? Premier() : Precedent(); return true;
    case Qt::Key_F8: shift ? Dernier() : Suivant(); return true;
    case Qt::Key_P:
        if (e->modifiers() & Qt::ControlModifier) {
            if (ToolButtonImprimer->isEnabled())
                ToolButtonImprimer->click();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: ValiderEdition(Edit); return true;
    case Qt::Key_Escape: ToolButtonFermer->click(); return true;
    case Qt::Key_Backspace: return false;
    default: break;
    }
    const QString texte = e->text();
    if (texte == QLatin1String("+")) {
        ZoomAvant();
        return true;
    }
    if (texte == QLatin1String("-")) {
        ZoomArriere();
        return true;
    }
    if (texte.size() == 1 && texte.at(0).isDigit())
        return false;
    // Every other character is swallowed; keys without text (Tab, Delete...) go through.
    return !texte.isEmpty() && texte.at(0).isPrint();
}

void TFormPrevisuGen::ValiderEdition(QLineEdit* Edit)
{
    bool ok = false;
    int valeur = Edit->text().trimmed().toInt(&ok);
    if (!ok) {
        AfficherMessageDlg(QStringLiteral("Entier incorrect !"), mtWarning, TMsgDlgButtons{mbOK});
        Edit->setText(QStringLiteral("1"));
        return;
    }
    const int maximum = Edit == EditPage ? FNbPages : NombreDocuments();
    if (valeur > maximum)
        valeur = maximum;
    if (valeur <= 0)
        valeur = 1;
    Edit->setText(QString::number(valeur));
    if (Edit == EditPage)
        AfficherPage(valeur);
    else if (!ListeQuickReports.empty())
        SetNumeroEtat(valeur - 1);
}

void TFormPrevisuGen::CopierImagePage()
{
    const TPagesEnregistrees* pages = FQRPreview->Pages();
    const int n = FQRPreview->PageNumber();
    if (!pages || n < 1)
        return;
    const QSizeF pts = pages->TaillePoints();
    QImage image((pts * 96.0 / 72.0).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(96.0 / 72.0, 96.0 / 72.0);
    p.drawPicture(0, 0, pages->Pages[size_t(n - 1)]);
    p.end();
    QApplication::clipboard()->setImage(image);
}

// ---------------------------------------------------------------------------------------------
void TGestionBoutonPrevGen::AffilierPrev(TFormPrevisuGen& FormPrevisu) const
{
    for (int i = 1; i <= 5; ++i) {
        const auto& clic = SurClickBouton[size_t(i - 1)];
        FormPrevisu.SetBoutons(i, bool(clic));
        auto* b = FindComponentAs<QToolButton>(&FormPrevisu, QStringLiteral("ToolButtonUtil%1").arg(i));
        if (!b)
            continue;
        if (i - 1 < Images.size())
            b->setIcon(Images[i - 1]);
        QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);
        if (clic)
            QObject::connect(b, &QToolButton::clicked, b, [clic, b] { clic(b); });
        const QString aide = HintBouton[size_t(i - 1)];
        b->setToolTip(aide.trimmed().isEmpty() ? QString() : aide);
    }
}
