/*
 * Lists the rows of UTILISATEUR in a read-only grid with their count below, and in base-update
 * mode adds a panel naming the refused base. The constructor sets up the query, its fields and the
 * grid but opens nothing: DoShow opens the query and DoHide closes it. The base name and the mode
 * are read when the SQL is built, so the caller sets them before showing the window. List and
 * count are two separate queries that share ClauseFiltre, while FOrdre keeps the current sort from
 * one opening to the next.
 */
#include "forms/F_AProposDetailsConnexions.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_FicheBDD_Grille.h"
#include "platform/rtl/SysUtils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString KBase = QStringLiteral("DB_C_COMMUN");

// Column titles in the grid's order; the clicked one ends with ">" and is bold.
const char* const KTitres[] = {"Login Windows", "Poste", "Date connexion", "Application"};
// The index is the column number shared with KTitres, KLargeurs and the cases of ClauseTri, so a
// column is moved in all four places. COLLABORATEUR and POSTE are aliases of the SELECT;
// DATE_HEURE and APPLI are filled by CalculerChamps.
const char* const KChamps[] = {"COLLABORATEUR", "POSTE", "DATE_HEURE", "APPLI"};
const int KLargeurs[] = {130, 110, 160, 100};

QString TexteRequete(const QString& Filtre, const QString& Ordre)
{
    // UTI_CODE is cut at its "@": for "PC1@DUPONT" INSTR gives 4, so LEFT takes 3 characters,
    // "PC1", and RIGHT takes 10 - 4 = 6, "DUPONT". No blank is added between the filter and the
    // order clause: the filter's closing parenthesis separates them, and without a filter the
    // blank after UTILISATEUR does.
    return QStringLiteral("SELECT LEFT(UTI_CODE, (INSTR(UTI_CODE, \"@\")%1)) AS POSTE, RIGHT(UTI_CODE, "
                          "(LEN(UTI_CODE)-INSTR(UTI_CODE, \"@\"))) AS COLLABORATEUR, UTI_DATE_HEURE, UTI_APPLI "
                          "FROM UTILISATEUR %2")
               .arg(QStringLiteral("-1"), Filtre) +
           Ordre;
}

}   // namespace

TFormAProposDetailsConnexions::TFormAProposDetailsConnexions(QWidget* parent)
    : TFicheBDD(parent), FOrdre(ClauseTri(0)), FQuery(std::make_unique<TKWEQuery>())
{
    setObjectName(QStringLiteral("FormAProposDetailsConnexions"));
    setWindowTitle(QStringLiteral("Détail connexions"));
    resize(560, 380);
    auto* racine = new QVBoxLayout(this);

    FPanelHaut = new QFrame(this);
    FPanelHaut->setObjectName(QStringLiteral("PanelHaut"));
    auto* haut = new QVBoxLayout(FPanelHaut);
    FLabelMaj1 = new QLabel(FPanelHaut);
    FLabelMaj1->setObjectName(QStringLiteral("LabelMaj1"));
    QFont gras = FLabelMaj1->font();
    gras.setBold(true);
    FLabelMaj1->setFont(gras);
    FLabelMaj2 = new QLabel(QStringLiteral("L'actualisation de la base se fera au prochain lancement après avoir fait "
                                           "sortir tous les utilisateurs de "),
                            FPanelHaut);
    FLabelMaj2->setObjectName(QStringLiteral("LabelMaj2"));
    FLabelMaj2->setWordWrap(true);
    FLabelMaj3 = new QLabel(FPanelHaut);
    FLabelMaj3->setObjectName(QStringLiteral("LabelMaj3"));
    FLabelMaj3->setFont(gras);
    haut->addWidget(FLabelMaj1);
    haut->addWidget(FLabelMaj2);
    haut->addWidget(FLabelMaj3);
    racine->addWidget(FPanelHaut);

    FGrille = new U_FicheBDD::TDBGrid(this);
    FGrille->setObjectName(QStringLiteral("DBGridDetailsConnexions"));
    FGrille->GestionIconeTrieAuto = true;
    FGrille->SetReadOnly(true);
    FGrille->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect |
                        dgAlwaysShowSelection | dgTitleClick);
    racine->addWidget(FGrille, 1);

    auto* bas = new QHBoxLayout();
    auto* libelle = new QLabel(QStringLiteral("Nombre d'utilisateurs :"), this);
    libelle->setObjectName(QStringLiteral("LabelNbrUtilisateurs"));
    FNombre = new QLabel(this);
    FNombre->setObjectName(QStringLiteral("StaticTextNbrUtilisateurs"));
    FNombre->setFrameShape(QFrame::Panel);
    FNombre->setFrameShadow(QFrame::Sunken);
    FNombre->setMinimumWidth(40);
    bas->addWidget(libelle);
    bas->addWidget(FNombre);
    bas->addStretch();
    FRafraichir = new QPushButton(QStringLiteral("&Rafraichir"), this);
    FRafraichir->setObjectName(QStringLiteral("BitBtnRafraichir"));
    FFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    FFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    bas->addWidget(FRafraichir);
    bas->addWidget(FFermer);
    racine->addLayout(bas);

    // The query and its fields, as the window has them once loaded.
    FQuery->SetName(QStringLiteral("QueryUTILISATEUR"));
    FQuery->SetDatabaseName(KBase);
    // The calculated fields are not in the SELECT, so they have to be declared here beside the
    // ones it returns.
    FQuery->AddField(QStringLiteral("POSTE"), ftString, 15);
    FQuery->AddField(QStringLiteral("COLLABORATEUR"), ftString, 15);
    FQuery->AddField(QStringLiteral("APPLI"), ftString, 20, fkCalculated);
    FQuery->AddField(QStringLiteral("UTI_APPLI"), ftString, 1);
    FQuery->AddField(QStringLiteral("UTI_DATE_HEURE"), ftDateTime);
    FQuery->AddField(QStringLiteral("DATE_HEURE"), ftString, 22, fkCalculated);
    FQuery->OnCalcFields = [this](TDataSet&) { CalculerChamps(); };
    // Not declared to the base form, which would close it after this window's members are gone:
    // the window closes it itself when hidden and freed.
    FDataSource.SetDataSet(FQuery.get());
    DeclarerDataSource(FDataSource);

    // The bound is the size of the three column arrays.
    for (int i = 0; i < 4; ++i) {
        TColumn* c = FGrille->Columns().Add();
        c->SetFieldName(QString::fromLatin1(KChamps[i]));
        c->Title().SetCaption(QString::fromUtf8(KTitres[i]));
        c->SetWidth(KLargeurs[i]);
    }
    // Marks column 0 as sorted, to agree with FOrdre, which starts as ClauseTri(0).
    // TrierSurColonne moves this mark later.
    TColumnTitle& login = FGrille->Columns()[0]->Title();
    login.SetCaption(login.Caption() + QLatin1Char('>'));
    QFont police = login.Font();
    police.setBold(true);
    login.SetFont(police);
    FGrille->SetDataSource(&FDataSource);

    FGrille->OnTitleClick = [this](TColumn& colonne) { TrierSurColonne(colonne.Index()); };
    connect(FRafraichir, &QPushButton::clicked, this, [this] { Rafraichir(); });
    connect(FFermer, &QPushButton::clicked, this, [this] { close(); });
}

TFormAProposDetailsConnexions::~TFormAProposDetailsConnexions()
{
    try {
        FQuery->Close();
    } catch (const std::exception&) {
        // Closing an in-memory result does not fail; nothing to report from a destructor.
    }
    // The grid is a Qt child, deleted by the base destructor after FDataSource is gone, so it must
    // let go of the data source here. The data source in turn lets go of the query before both are
    // destroyed.
    FGrille->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
}

QString TFormAProposDetailsConnexions::ClauseFiltre(bool ModeMajBase, const QString& NomBase)
{
    // The name is compared without regard to case and is never copied into the SQL: "c_paie01" in
    // update mode gives the filter on "P".
    const QString nom = NomBase.toUpper();
    if (!ModeMajBase || nom == QLatin1String("C_COMMUN"))
        return QString();
    if (nom.startsWith(QLatin1String("C_PAIE")))
        return QStringLiteral("WHERE (UTI_APPLI = \"P\")");
    return QStringLiteral("WHERE (UTI_APPLI = \"C\")");
}

QString TFormAProposDetailsConnexions::LibelleApplications(const QString& NomBase)
{
    // Tests the names in the same order as ClauseFiltre, so the programs named match the rows
    // listed in update mode; a new kind of base has to be added to both.
    const QString nom = NomBase.toUpper();
    QString libelle;
    if (nom == QLatin1String("C_COMMUN"))
        libelle = QStringLiteral("Dravel - Marvesse");
    else if (nom.startsWith(QLatin1String("C_PAIE")))
        libelle = QStringLiteral("Marvesse");
    else
        libelle = QStringLiteral("Dravel");
    return libelle + QStringLiteral(" - Liaison Excel");
}

QString TFormAProposDetailsConnexions::ClauseTri(int Colonne)
{
    // Dates sort on the stored UTI_DATE_HEURE, hence in time order and not as text; the displayed
    // DATE_HEURE and APPLI are calculated after the fetch and unknown to the SQL. Column 0 and any
    // unexpected number sort on the login, the part after "@".
    switch (Colonne) {
    case 1: return QStringLiteral("ORDER BY LEFT(UTI_CODE, (INSTR(UTI_CODE, \"@\")-1))");
    case 2: return QStringLiteral("ORDER BY UTI_DATE_HEURE");
    case 3: return QStringLiteral("ORDER BY UTI_APPLI");
    default: return QStringLiteral("ORDER BY RIGHT(UTI_CODE, (LEN(UTI_CODE)-INSTR(UTI_CODE, \"@\")))");
    }
}

void TFormAProposDetailsConnexions::CalculerChamps()
{
    // Runs for a row of the query through OnCalcFields. Any code other than "P" is shown as
    // "Dravel".
    TDataSet& q = *FQuery;
    q.FieldByName(QStringLiteral("APPLI"))
        ->SetAsString(q.FieldByName(QStringLiteral("UTI_APPLI"))->AsString() == QLatin1String("P")
                          ? QStringLiteral("Marvesse")
                          : QStringLiteral("Dravel"));
    TField* date = q.FieldByName(QStringLiteral("UTI_DATE_HEURE"));
    // A null date gives an empty text. Otherwise the blank between date and time is widened:
    // "12/03/2024 08:15:00" becomes "12/03/2024 - 08:15:00", 21 characters for a field of 22.
    q.FieldByName(QStringLiteral("DATE_HEURE"))
        ->SetAsString(date->IsNull() ? QString()
                                     : DateTimeToStr(date->AsDateTime()).replace(QLatin1Char(' '), QStringLiteral(" - ")));
}

void TFormAProposDetailsConnexions::OuvrirRequete()
{
    // The query is closed before its SQL is replaced, then reopened with the filter and order in
    // force at this moment.
    FQuery->Close();
    FQuery->SetSQL(TexteRequete(ClauseFiltre(FModeMajBase, FNomBase), FOrdre));
    FQuery->Open();
}

void TFormAProposDetailsConnexions::AfficherNombre()
{
    // Counts in the database with the list's own filter; the order clause is left out, as it
    // cannot change a count.
    auto q = KWEBdd::CreerRequete(
        KBase, QStringLiteral("SELECT COUNT(UTI_CODE) AS NB_ENREG FROM UTILISATEUR %1").arg(ClauseFiltre(FModeMajBase, FNomBase)));
    FNombre->setText(q->FieldByName(QStringLiteral("NB_ENREG"))->AsString());
}

void TFormAProposDetailsConnexions::DoShow()
{
    TFicheBDD::DoShow();
    OuvrirRequete();
    AfficherNombre();
    // The labels are filled in both modes, but they are seen only when the panel is visible.
    FPanelHaut->setVisible(FModeMajBase);
    FLabelMaj1->setText(QStringLiteral("Mise à jour de la base de données (%1) impossible !").arg(FNomBase));
    FLabelMaj3->setText(LibelleApplications(FNomBase));
}

void TFormAProposDetailsConnexions::DoHide()
{
    TFicheBDD::DoHide();
    // The rows are dropped while the window is hidden; the next DoShow reads them again, with the
    // sort last chosen.
    FQuery->Close();
}

void TFormAProposDetailsConnexions::TrierSurColonne(int Colonne)
{
    // A column outside 0 to 3 is ignored, leaving the titles and the sort as they are.
    if (Colonne < 0 || Colonne > 3)
        return;
    TDBGridColumns& colonnes = FGrille->Columns();
    // The mark is first taken off all the titles, so that one column at most carries it. As every
    // ">" is removed, a title cannot contain one of its own.
    for (int i = 0; i < colonnes.Count(); ++i) {
        TColumnTitle& titre = colonnes[i]->Title();
        QString texte = titre.Caption();
        texte.remove(QLatin1Char('>'));
        titre.SetCaption(texte);
        QFont police = titre.Font();
        police.setBold(false);
        titre.SetFont(police);
    }
    TColumnTitle& titre = colonnes[Colonne]->Title();
    titre.SetCaption(titre.Caption() + QLatin1Char('>'));
    QFont police = titre.Font();
    police.setBold(true);
    titre.SetFont(police);
    FOrdre = ClauseTri(Colonne);
    // Keeps the grid from following the close and reopen. The controls must be enabled again on
    // both paths, or the grid would stay frozen after a failed opening; the error still goes on to
    // the caller.
    FQuery->DisableControls();
    try {
        OuvrirRequete();
    } catch (...) {
        FQuery->EnableControls();
        throw;
    }
    FQuery->EnableControls();
    // The reopening may have brought in or dropped users, so the count is read again.
    AfficherNombre();
}

void TFormAProposDetailsConnexions::Rafraichir()
{
    // FOrdre and the titles are not touched here. The count comes from its own query and has to be
    // refreshed separately.
    KWEBdd::RafraichirRequete(*FQuery, QString());
    AfficherNombre();
}
