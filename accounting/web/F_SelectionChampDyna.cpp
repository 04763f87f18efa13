/*
 * Lets the user pick one field from a two-column list of codes and labels in a modal window.
 * AfficherFeuille runs the wait box, whose callback splits the "code, separator, label" strings of
 * FLstChamp into grid rows, and then shows the window. The widest label measured during loading is
 * kept in FLargeurLibelleMax, so that the label column can be sized again once the window has its
 * real dimensions. After a true result, the caller reads the choice with GetEnregCodeLibelle. A
 * fixed table of codes and labels is also provided here, and the window uses its size as the
 * maximum of the progress display.
 */
#include "accounting/web/F_SelectionChampDyna.h"

#include "forms/F_Attente.h"
#include "platform/rtl/FormatSettings.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// Shared pointer to the window, null when there is none. The destructor resets it, so code that
// tests it does not meet a deleted window.
TFormSelectionChampDyna* FormSelectionChampDyna = nullptr;

// Returns the fixed table of field codes with their French labels. It is built on the first call
// and lives until the program ends, so callers may keep the reference. The table is in no sorted
// order: SIRET10 comes before SIRET2, for example, so a search by code has to scan it.
const std::array<TEnregCodeLibelle, 138>& ChampsDynamiques()
{
    // The size is part of the type and is repeated in the function's signature, so adding a field
    // means changing both numbers. Too many rows would not compile, but too few would compile and
    // leave empty pairs at the end.
    static const std::array<TEnregCodeLibelle, 138> champs{{
    {QStringLiteral("NEANT"), QStringLiteral("Code technique EDI-TDFC")},
    {QStringLiteral("CODE_DOSSIER"), QStringLiteral("Code du dossier")},
    {QStringLiteral("NOM_DOSSIER"), QStringLiteral("Nom du dossier")},
    {QStringLiteral("CODE_NOM_DOSSIER"), QStringLiteral("Code et nom du dossier")},
    {QStringLiteral("TITRE_DOSSIER"), QStringLiteral("Titre du dossier")},
    {QStringLiteral("DATE_DEX_N"), QStringLiteral("Début exercice N")},
    {QStringLiteral("DATE_FEX_N"), QStringLiteral("Fin exercice N")},
    {QStringLiteral("DATE_DEX_N1"), QStringLiteral("Début exercice N-1")},
    {QStringLiteral("DATE_FEX_N1"), QStringLiteral("Fin exercice N-1")},
    {QStringLiteral("DATE_DEX_N2"), QStringLiteral("Début exercice N-2")},
    {QStringLiteral("DATE_FEX_N2"), QStringLiteral("Fin exercice N-2")},
    {QStringLiteral("DATE_DEX_N3"), QStringLiteral("Début exercice N-3")},
    {QStringLiteral("DATE_FEX_N3"), QStringLiteral("Fin exercice N-3")},
    {QStringLiteral("DATE_DEX_N4"), QStringLiteral("Début exercice N-4")},
    {QStringLiteral("DATE_FEX_N4"), QStringLiteral("Fin exercice N-4")},
    {QStringLiteral("DATE_DEX_N5"), QStringLiteral("Début exercice N-5")},
    {QStringLiteral("DATE_FEX_N5"), QStringLiteral("Fin exercice N-5")},
    {QStringLiteral("DATE_DEB_N"), QStringLiteral("Plaquette: Début période 1")},
    {QStringLiteral("DATE_FIN_N"), QStringLiteral("Plaquette: Fin période 1")},
    {QStringLiteral("DATE_DEB_N1"), QStringLiteral("Plaquette: Début période 2")},
    {QStringLiteral("DATE_FIN_N1"), QStringLiteral("Plaquette: Fin période 2")},
    {QStringLiteral("DATE_DEB_N2"), QStringLiteral("Plaquette: Début période 3")},
    {QStringLiteral("DATE_FIN_N2"), QStringLiteral("Plaquette: Fin période 3")},
    {QStringLiteral("DATE_DEB_N3"), QStringLiteral("Plaquette: Début période 4")},
    {QStringLiteral("DATE_FIN_N3"), QStringLiteral("Plaquette: Fin période 4")},
    {QStringLiteral("DATE_DEB_N4"), QStringLiteral("Plaquette: Début période 5")},
    {QStringLiteral("DATE_FIN_N4"), QStringLiteral("Plaquette: Fin période 5")},
    {QStringLiteral("DATE_DEB_N_12"), QStringLiteral("Début exercice N (si 12 mois)")},
    {QStringLiteral("DATE_FIN_N_12"), QStringLiteral("Fin exercice N (si 12 mois)")},
    {QStringLiteral("DATE_DEB_N_PAS_12"), QStringLiteral("Début exercice N (si <> 12 mois)")},
    {QStringLiteral("DATE_FIN_N_PAS_12"), QStringLiteral("Fin exercice N (si <> 12 mois)")},
    {QStringLiteral("NB_MOIS_EX_N"), QStringLiteral("Nombre de mois exercice N")},
    {QStringLiteral("NB_MOIS_EX_N1"), QStringLiteral("Nombre de mois exercice N-1")},
    {QStringLiteral("NB_MOIS_EX_N2"), QStringLiteral("Nombre de mois exercice N-2")},
    {QStringLiteral("NB_MOIS_EX_N3"), QStringLiteral("Nombre de mois exercice N-3")},
    {QStringLiteral("NB_MOIS_EX_N4"), QStringLiteral("Nombre de mois exercice N-4")},
    {QStringLiteral("NB_MOIS_N"), QStringLiteral("Plaquette: Nombre de mois période 1")},
    {QStringLiteral("NB_MOIS_N1"), QStringLiteral("Plaquette: Nombre de mois période 2")},
    {QStringLiteral("NB_MOIS_N2"), QStringLiteral("Plaquette: Nombre de mois période 3")},
    {QStringLiteral("NB_MOIS_N3"), QStringLiteral("Plaquette: Nombre de mois période 4")},
    {QStringLiteral("NB_MOIS_N4"), QStringLiteral("Plaquette: Nombre de mois période 5")},
    {QStringLiteral("SIRET"), QStringLiteral("Numéro SIRET")},
    {QStringLiteral("SIREN"), QStringLiteral("Numéro SIREN")},
    {QStringLiteral("NIC"), QStringLiteral("Numéro NIC")},
    {QStringLiteral("FRP"), QStringLiteral("Numéro FRP")},
    {QStringLiteral("FRP_REC"), QStringLiteral("FRP: recette")},
    {QStringLiteral("FRP_NUM_DOS"), QStringLiteral("FRP: numéro de dossier")},
    {QStringLiteral("FRP_CLE"), QStringLiteral("FRP: clé")},
    {QStringLiteral("INSEE"), QStringLiteral("Code INSEE")},
    {QStringLiteral("DATE_INTERV"), QStringLiteral("Date d'intervention")},
    {QStringLiteral("ASSO_SIGN"), QStringLiteral("Associé signataire")},
    {QStringLiteral("REG_FIS"), QStringLiteral("Régime fiscal")},
    {QStringLiteral("IMPOSITION"), QStringLiteral("Imposition")},
    {QStringLiteral("NB_SAL"), QStringLiteral("Nombre de salariés")},
    {QStringLiteral("STATUT"), QStringLiteral("Statut juridique")},
    {QStringLiteral("STATUT_RS"), QStringLiteral("Statut et raison sociale")},
    {QStringLiteral("TYPE_DOS"), QStringLiteral("Type de dossier")},
    {QStringLiteral("CDI"), QStringLiteral("Centre des impôts")},
    {QStringLiteral("INSP"), QStringLiteral("Inspection")},
    {QStringLiteral("REGIME"), QStringLiteral("Régime")},
    {QStringLiteral("PROFESSION"), QStringLiteral("Profession")},
    {QStringLiteral("NUM_TEL"), QStringLiteral("Numéro de téléphone")},
    {QStringLiteral("NUM_FAX"), QStringLiteral("Numéro de fax")},
    {QStringLiteral("ADR_EMAIL"), QStringLiteral("Adresse e-mail du dossier")},
    {QStringLiteral("ADR_EMAIL_CAB"), QStringLiteral("Adresse e-mail du cabinet")},
    {QStringLiteral("ADRESSE_1"), QStringLiteral("Adresse ligne 1")},
    {QStringLiteral("ADRESSE_2"), QStringLiteral("Adresse ligne 2")},
    {QStringLiteral("ADRESSE_3"), QStringLiteral("Adresse ligne 3")},
    {QStringLiteral("ADRESSE_4"), QStringLiteral("Adresse ligne 4")},
    {QStringLiteral("APE"), QStringLiteral("Code APE")},
    {QStringLiteral("REG_RN"), QStringLiteral("Coche X si régime normal")},
    {QStringLiteral("REG_RS"), QStringLiteral("Coche X si régime simplifié")},
    {QStringLiteral("REG_SS"), QStringLiteral("Coche X si régime super simplifié")},
    {QStringLiteral("DOS_CEE"), QStringLiteral("Dossier CEE")},
    {QStringLiteral("CODE_POSTAL"), QStringLiteral("Code postal")},
    {QStringLiteral("BUREAU_DISTRI"), QStringLiteral("Bureau distributeur")},
    {QStringLiteral("CEE1"), QStringLiteral("Numéro CEE 1")},
    {QStringLiteral("CEE2"), QStringLiteral("Numéro CEE 2")},
    {QStringLiteral("LIB_STATUT"), QStringLiteral("Libellé du statut")},
    {QStringLiteral("NUM_VOIE"), QStringLiteral("Numéro de voie")},
    {QStringLiteral("NATURE_NOM_VOIE"), QStringLiteral("Nature et nom de voie")},
    {QStringLiteral("CAB_NOM"), QStringLiteral("Cabinet: nom")},
    {QStringLiteral("CAB_NUM_AGR_OGA"), QStringLiteral("Cabinet: numéro d'agrément OGA")},
    {QStringLiteral("CAB_DATE_AGR_OGA"), QStringLiteral("Cabinet: date d'agrément OGA")},
    {QStringLiteral("CAB_L1"), QStringLiteral("Cabinet: ligne 1")},
    {QStringLiteral("CAB_L2"), QStringLiteral("Cabinet: ligne 2")},
    {QStringLiteral("CAB_L3"), QStringLiteral("Cabinet: ligne 3")},
    {QStringLiteral("CAB_L4"), QStringLiteral("Cabinet: ligne 4")},
    {QStringLiteral("CAB_L5"), QStringLiteral("Cabinet: ligne 5")},
    {QStringLiteral("CAB_L6"), QStringLiteral("Cabinet: ligne 6")},
    {QStringLiteral("CAB_L7"), QStringLiteral("Cabinet: ligne 7")},
    {QStringLiteral("CAB_SIREN"), QStringLiteral("Cabinet: numéro SIREN")},
    {QStringLiteral("CAB_NIC"), QStringLiteral("Cabinet: numéro NIC")},
    {QStringLiteral("CAB_SIRET"), QStringLiteral("Cabinet: numéro SIRET")},
    {QStringLiteral("CAB_EXPERT"), QStringLiteral("Cabinet: expert-comptable")},
    {QStringLiteral("CAB_VILLE"), QStringLiteral("Cabinet: ville")},
    {QStringLiteral("CAB_CP"), QStringLiteral("Cabinet: code postal")},
    {QStringLiteral("TENUE_FRANCS"), QStringLiteral("Dossier tenu en francs ?")},
    {QStringLiteral("TENUE_EUROS"), QStringLiteral("Dossier tenu en euros ?")},
    {QStringLiteral("TAUX_CONV"), QStringLiteral("Taux de conversion")},
    {QStringLiteral("MONNAIE_CONV"), QStringLiteral("Monnaie de conversion")},
    {QStringLiteral("MONNAIE"), QStringLiteral("Monnaie de tenue")},
    {QStringLiteral("SOCIETE_MERE"), QStringLiteral("Société mère")},
    {QStringLiteral("SOCIETE_FILLE"), QStringLiteral("Société fille")},
    {QStringLiteral("REG_CA3"), QStringLiteral("Valeur 1 si TVA CA3")},
    {QStringLiteral("REG_CA12"), QStringLiteral("Valeur 1 si TVA CA12")},
    {QStringLiteral("OGA_NUM_ADHERENT"), QStringLiteral("OGA: numéro d'adhérent")},
    {QStringLiteral("OGA_DATE"), QStringLiteral("OGA: date d'adhésion")},
    {QStringLiteral("OGA_NUM_AGREMENT"), QStringLiteral("OGA: numéro d'agrément")},
    {QStringLiteral("NB_PARTS_ACTIONS"), QStringLiteral("Nombre de parts ou d'actions")},
    {QStringLiteral("SITUATION"), QStringLiteral("Exercice/Situation")},
    {QStringLiteral("NOM_DOSSIER_PP"), QStringLiteral("Nom du dossier (personne physique)")},
    {QStringLiteral("CHAMP_LIBRE_1"), QStringLiteral("Champ libre 1")},
    {QStringLiteral("CHAMP_LIBRE_2"), QStringLiteral("Champ libre 2")},
    {QStringLiteral("CHAMP_LIBRE_3"), QStringLiteral("Champ libre 3")},
    {QStringLiteral("APE1"), QStringLiteral("Code APE 1")},
    {QStringLiteral("APE2"), QStringLiteral("Code APE 2")},
    {QStringLiteral("APE3"), QStringLiteral("Code APE 3")},
    {QStringLiteral("APE4"), QStringLiteral("Code APE 4")},
    {QStringLiteral("APE5"), QStringLiteral("Code APE 5")},
    {QStringLiteral("SIRET1"), QStringLiteral("Numéro SIRET 1")},
    {QStringLiteral("SIRET10"), QStringLiteral("Numéro SIRET 10")},
    {QStringLiteral("SIRET11"), QStringLiteral("Numéro SIRET 11")},
    {QStringLiteral("SIRET12"), QStringLiteral("Numéro SIRET 12")},
    {QStringLiteral("SIRET13"), QStringLiteral("Numéro SIRET 13")},
    {QStringLiteral("SIRET14"), QStringLiteral("Numéro SIRET 14")},
    {QStringLiteral("SIRET2"), QStringLiteral("Numéro SIRET 2")},
    {QStringLiteral("SIRET3"), QStringLiteral("Numéro SIRET 3")},
    {QStringLiteral("SIRET4"), QStringLiteral("Numéro SIRET 4")},
    {QStringLiteral("SIRET5"), QStringLiteral("Numéro SIRET 5")},
    {QStringLiteral("SIRET6"), QStringLiteral("Numéro SIRET 6")},
    {QStringLiteral("SIRET7"), QStringLiteral("Numéro SIRET 7")},
    {QStringLiteral("SIRET8"), QStringLiteral("Numéro SIRET 8")},
    {QStringLiteral("SIRET9"), QStringLiteral("Numéro SIRET 9")},
    {QStringLiteral("CAB_NOM_EXPERT"), QStringLiteral("Cabinet: nom de l'expert-comptable")},
    {QStringLiteral("RESULTAT_EX"), QStringLiteral("Bénéficiaire/Déficitaire")},
    {QStringLiteral("TVA_INTRACOM"), QStringLiteral("Numéro de TVA intracommunautaire")},
    {QStringLiteral("ROF"), QStringLiteral("Numéro TVAI")},
    }};
    return champs;
}

namespace {
// Pixel width of the code column. It is used both to set that column and to work out what is left
// for the labels, so the two uses must stay equal.
constexpr int kLargeurCode = 180;
// Pixels held back from the free width when the label column fills the grid, and added after the
// widest label when it does not fit.
constexpr int kMarge = 22;
} // namespace

// Creates the controls and connects them but leaves the grid empty; the rows arrive when
// AfficherFeuille runs the wait box. Widgets are children of the window, which deletes them.
TFormSelectionChampDyna::TFormSelectionChampDyna(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormSelectionChampDyna"));
    SetCaption(QStringLiteral("Sélection d'un champ dynamique"));
    StringGridChampDyna = new QTableWidget(this);
    StringGridChampDyna->setObjectName(QStringLiteral("StringGridChampDyna"));
    // Whole rows are selected, one at a time, and cells cannot be edited. GetEnregCodeLibelle can
    // thus treat the current row as the choice and return its texts as loaded.
    StringGridChampDyna->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridChampDyna->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridChampDyna->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridChampDyna->verticalHeader()->hide();
    // Stretching must stay off, otherwise Qt would size the label column itself and override the
    // width set by AjusterColonneLibelle, which may be wider than the grid so that long labels can
    // be scrolled.
    StringGridChampDyna->horizontalHeader()->setStretchLastSection(false);
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    // As the default button, it is also triggered by Enter, so the current row can be accepted
    // from the keyboard.
    BitBtnOK->setDefault(true);
    // The modal result is what ShowModal hands back, and AfficherFeuille compares it with mrOk.
    // Cancel has its own value and so counts as a refusal.
    SetButtonModalResult(BitBtnOK, mrOk);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    AttenteCharger = new TAttente(this);
    AttenteCharger->setObjectName(QStringLiteral("AttenteCharger"));
    AttenteCharger->SetTitre(QStringLiteral("Patientez"));
    AttenteCharger->SetTexte(QStringLiteral("Traitement en cours..."));
    // The wait box calls this function to do the loading. It captures the window, which is also
    // the box's parent, and ignores the sender it receives.
    AttenteCharger->SurTraitement = [this](QObject*) { AttenteChargerSurTraitement(); };
    // A double click on a row clicks OK.
    connect(StringGridChampDyna, &QTableWidget::cellDoubleClicked, BitBtnOK, [this](int, int) { BitBtnOK->click(); });

    auto* boutons = new QHBoxLayout;
    // The stretch comes before the buttons and pushes them to the right edge.
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    boutons->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(StringGridChampDyna);
    l->addLayout(boutons);
    resize(560, 420);
    setWindowFlags(Qt::Dialog);
}

TFormSelectionChampDyna::~TFormSelectionChampDyna()
{
    // The test matters if several windows exist: destroying one must not clear a pointer that
    // designates another.
    if (FormSelectionChampDyna == this)
        FormSelectionChampDyna = nullptr;
}

// Loads the list, then shows the window modally; true means the user accepted with OK. The list is
// reloaded on each call, so a changed FLstChamp is taken into account and the selection returns to
// the first row.
bool TFormSelectionChampDyna::AfficherFeuille()
{
    AttenteCharger->SetPosition(1);
    // The maximum is the number of fields in the fixed table, while the position advances with the
    // entries of FLstChamp.
    AttenteCharger->SetValeurMax(int(ChampsDynamiques().size()));
    // Loading comes before ShowModal because that call does not return until the window closes;
    // the rows must already be there.
    AttenteCharger->Executer();
    return ShowModal() == mrOk;
}

// Rebuilds the grid from FLstChamp, one row per string and in the same order, and measures the
// labels on the way. An empty list leaves a grid with headers and no current row.
void TFormSelectionChampDyna::AttenteChargerSurTraitement()
{
    QTableWidget* g = StringGridChampDyna;
    // QTableWidget::clear removes the headers as well as the cells but keeps the dimensions. That
    // is why the row count is set back to 0 and the header labels are given again, after the
    // columns they need exist.
    g->clear();
    g->setColumnCount(2);
    g->setRowCount(0);
    g->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Libellé")});
    g->setColumnWidth(0, kLargeurCode);
    // The separator is the list separator of the regional settings, not a fixed character. The
    // strings in FLstChamp must have been joined with the same one, or they will not be split.
    const QString separateur(FormatSettings().ListSeparator);
    const QFontMetrics mesure(g->font());
    int plusLarge = 0;
    for (int i = 0; i < FLstChamp.size(); ++i) {
        AttenteCharger->SetPosition(i + 1);
        const QString& entree = FLstChamp.at(i);
        // Only the first separator splits the entry, so a label may contain others. With a
        // semicolon, "SIREN;Numéro SIREN" gives the code "SIREN" and the label "Numéro SIREN",
        // while "A;B;C" gives "A" and "B;C". Without a separator, the whole text becomes the code
        // and the label is empty.
        const qsizetype p = entree.indexOf(separateur);
        const QString code = p < 0 ? entree : entree.left(p);
        const QString libelle = p < 0 ? QString() : entree.mid(p + separateur.size());
        g->insertRow(i);
        // Both cells are created for each row, even when the label is empty. GetEnregCodeLibelle
        // counts on it: it tests the first cell and then reads the second.
        g->setItem(i, 0, new QTableWidgetItem(code));
        g->setItem(i, 1, new QTableWidgetItem(libelle));
        // The width is measured in pixels with the grid's own font; the number of characters would
        // not do, since letters differ in width.
        plusLarge = std::max(plusLarge, mesure.horizontalAdvance(libelle));
    }
    // Kept in a field because DoShow sizes the column again later, without going through the rows
    // a second time.
    FLargeurLibelleMax = plusLarge;
    AjusterColonneLibelle();
    // Selecting the first row gives OK something to return even if the user does not click in the
    // list.
    if (g->rowCount() > 0)
        g->setCurrentCell(0, 0);
}

// Gives the label column the larger role: it fills the free width when all labels fit, and
// otherwise grows to the widest label plus the margin. For a grid of 540 pixels, the free width is
// 540 - 180 - 22 = 338. A widest label of 200 gives a column of 338, and one of 400 gives 422.
void TFormSelectionChampDyna::AjusterColonneLibelle()
{
    QTableWidget* g = StringGridChampDyna;
    const int place = g->width() - kLargeurCode - kMarge;
    g->setColumnWidth(1, FLargeurLibelleMax < place ? place : FLargeurLibelleMax + kMarge);
}

// Sizes the label column a second time, just before display. The first sizing took place during
// loading, when the grid could still have a provisional width.
void TFormSelectionChampDyna::DoShow()
{
    // The grid has its size once the window is laid out.
    if (layout())
        layout()->activate();
    // Done before the base class call, so the column already has its final width when the base
    // class continues with the display.
    AjusterColonneLibelle();
    TFicheMacro::DoShow();
}

// Returns the code and label of the current row, or an empty pair if there is none. The grid keeps
// its current row after the window closes, even on Cancel, so the caller must first check that
// AfficherFeuille returned true.
TEnregCodeLibelle TFormSelectionChampDyna::GetEnregCodeLibelle() const
{
    const int r = StringGridChampDyna->currentRow();
    if (r < 0 || !StringGridChampDyna->item(r, 0))
        return {};
    return {StringGridChampDyna->item(r, 0)->text(), StringGridChampDyna->item(r, 1)->text()};
}
