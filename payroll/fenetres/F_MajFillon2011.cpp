/*
 * Lists the employees of one payroll dossier whose activity starts or ends within a two-month
 * window, prints that list, and on confirmation overwrites the progress marks of the first two
 * periods of its establishments. AfficherFeuille drives the run and needs FCheminBase set
 * beforehand: it opens the base, fills the list, then shows the window modally. The list and the
 * update button share the connection FDBDPaie, which must therefore stay open while the window is
 * up. No payslip is computed here; the only write is to ETA_AVANC.
 */
#include "payroll/fenetres/F_MajFillon2011.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "forms/mdBUTTONS.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieOutils.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <vector>

namespace {

// The object name matters beyond lookup: a style sheet below selects a label by it.
QLabel* LabelFillon(QWidget* Parent, const QString& Nom, const QString& Texte)
{
    auto* l = new QLabel(Texte, Parent);
    l->setObjectName(Nom);
    return l;
}

}   // namespace

// Builds the whole window without touching the base: the connection object exists from here on but
// is opened only by Ouvrir. Widgets are created with a parent, which frees them.
TFormMajFillon2011::TFormMajFillon2011(QWidget* parent) : TKWEForm(parent), FDBDPaie(std::make_unique<TKWEDataBase>())
{
    setObjectName(QStringLiteral("FormMajFillon2011"));
    SetCaption(QStringLiteral("Réduction Fillon annualisée 2012"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    LabelTitre = LabelFillon(this, QStringLiteral("LabelTitre"),
                             QStringLiteral("Ce module recalcule les bulletins selon les nouvelles modalités de la réduction Fillon 2012"));
    QFont grand = LabelTitre->font();
    grand.setPointSizeF(grand.pointSizeF() * 1.3);
    grand.setBold(true);
    LabelTitre->setFont(grand);
    LabelTitre->setAlignment(Qt::AlignCenter);
    LabelTitre->setWordWrap(true);
    LabelDecret = LabelFillon(this, QStringLiteral("LabelDecret"),
                              QStringLiteral("décret 2011 - 2086 du 30 déc. 2011, application de la loi de financement de sécurité sociale 2012"));
    LabelDecret->setAlignment(Qt::AlignCenter);
    // Joined with line feeds, the empty entries give blank lines around the heading, and the last
    // two entries read as one sentence broken over two lines.
    LabelAvertissement = LabelFillon(this, QStringLiteral("LabelAvertissement"),
                                     QStringList{QString(), QStringLiteral("Avertissement !"), QString(),
                                                 QStringLiteral("Ce module ne vous sera proposé qu'une seule fois par dossier."),
                                                 QStringLiteral("Si vous choisissez de ne pas recalculer les bulletins automatiquement vous devrez "
                                                                "relancer la procédure de "),
                                                 QStringLiteral("calcul manuellement pour les bulletins concernés.")}
                                         .join(QLatin1Char('\n')));
    LabelAvertissement->setAlignment(Qt::AlignCenter);
    LabelAvertissement->setAutoFillBackground(true);
    // The selector holds the label's object name, so renaming the label without changing it here
    // loses the frame and colours. The text colour is set with the background so that both stay
    // readable under a dark theme.
    LabelAvertissement->setStyleSheet(QStringLiteral("QLabel#LabelAvertissement { background-color: #FFFFE1; color: black; "
                                                     "border: 1px solid #A0A0A0; padding: 4px; }"));

    GroupBoxSalaries = new QGroupBox(this);
    GroupBoxSalaries->setObjectName(QStringLiteral("GroupBoxSalaries"));
    LabelSalaries = LabelFillon(GroupBoxSalaries, QStringLiteral("LabelSalaries"),
                                QStringLiteral("Les salariés suivants ont une date de début et/ou de fin d'activité depuis le 1er janvier 2012 "
                                               "(décembre 2011 en décalage de paie)."));
    LabelVerifier = LabelFillon(GroupBoxSalaries, QStringLiteral("LabelVerifier"),
                                QStringLiteral("Veuillez vérifier la réduction fillon. Assurez-vous d'avoir renseigné pour les salariés "
                                               "ci-dessous, dans l'onglet \"Exonérations\" :"));
    LabelRemuneration = LabelFillon(GroupBoxSalaries, QStringLiteral("LabelRemuneration"),
                                    QStringLiteral("- la rémunération qui aurait été versée si le contrat n'avait pas été suspendu"));
    LabelHeures = LabelFillon(GroupBoxSalaries, QStringLiteral("LabelHeures"),
                              QStringLiteral("- le nombre d'heures repris pour le calcul du SMIC retenu"));
    for (QLabel* l : {LabelSalaries, LabelVerifier})
        l->setWordWrap(true);
    ListBox = new QListWidget(GroupBoxSalaries);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    BitBtnEdition = new TXPBitBtn(GroupBoxSalaries);
    BitBtnEdition->setObjectName(QStringLiteral("BitBtnEdition"));
    BitBtnEdition->SetCaption(QStringLiteral("&Edition"));
    connect(BitBtnEdition, &QAbstractButton::clicked, this, [this] { BitBtnEditionClick(); });

    BitBtnRecalculer = new TXPBitBtn(this);
    BitBtnRecalculer->setObjectName(QStringLiteral("BitBtnRecalculer"));
    BitBtnRecalculer->SetCaption(QStringLiteral("Recalculer les bulletins"));
    connect(BitBtnRecalculer, &QAbstractButton::clicked, this, [this] { BitBtnRecalculerClick(); });
    BitBtnAnnuler = new TXPBitBtn(this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->SetCaption(QStringLiteral("&Annuler"));
    // This button has no click handler: its modal result alone ends the window, and ETA_AVANC
    // stays as it was.
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);
    // No default button: Enter neither prints nor recalculates by accident.
    for (TXPBitBtn* b : {BitBtnEdition, BitBtnRecalculer, BitBtnAnnuler}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* groupe = new QVBoxLayout(GroupBoxSalaries);
    for (QLabel* l : {LabelSalaries, LabelVerifier, LabelRemuneration, LabelHeures})
        groupe->addWidget(l);
    // The stretch factor gives the list the spare height of the group, as the group itself takes
    // that of the window.
    groupe->addWidget(ListBox, 1);
    auto* edition = new QHBoxLayout;
    edition->addStretch();
    edition->addWidget(BitBtnEdition);
    groupe->addLayout(edition);

    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(LabelTitre);
    disposition->addWidget(LabelDecret);
    disposition->addWidget(LabelAvertissement);
    disposition->addWidget(GroupBoxSalaries, 1);
    auto* barre = new QHBoxLayout;
    barre->addWidget(BitBtnAnnuler);
    barre->addStretch();
    barre->addWidget(BitBtnRecalculer);
    disposition->addLayout(barre);
    setFixedSize(690, 540);

    // A provisional title, replaced by Ouvrir once the dossier is known.
    FQRTexte.Titre = QStringLiteral("Edition");
}

TFormMajFillon2011::~TFormMajFillon2011()
{
    if (FDBDPaie)
        FDBDPaie->Close();
}

// Runs the window from start to end and returns after it is closed. A connection failure leaves as
// EGestion before anything is shown.
void TFormMajFillon2011::AfficherFeuille()
{
    // The first periods of 2012 are the ones concerned, so a base of 2011 or earlier returns
    // silently, without being opened.
    if (AnneeBasePaie(FCheminBase) <= 2011)
        return;
    Ouvrir();
    try {
        RemplirListe();
    } catch (...) {
        // Without this the connection would stay open after a failed fill, since the normal close
        // comes only after ShowModal.
        FDBDPaie->Close();
        throw;
    }
    ShowModal();
    FDBDPaie->Close();
}

void TFormMajFillon2011::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // The base class goes first and takes Key by reference: if it sets the key to 0, the test
    // below fails and the button is not pressed.
    TKWEForm::DoKeyDown(Key, Shift);
    // "&Annuler" is the window's cancel button: Escape presses it.
    if (Key == Qt::Key_Escape && BitBtnAnnuler->isVisible() && BitBtnAnnuler->isEnabled()) {
        // Cleared before the click, so that the caller sees the key as used up.
        Key = 0;
        BitBtnAnnuler->click();
    }
}

// Closing the window releases the base at once; AfficherFeuille and the destructor call Close
// again, so it has to remain harmless on a closed connection.
void TFormMajFillon2011::DoClose(TCloseAction& Action)
{
    TKWEForm::DoClose(Action);
    FDBDPaie->Close();
}

void TFormMajFillon2011::Ouvrir()
{
    // Starts from a closed connection, so the name and settings below are not changed on an open
    // one.
    FDBDPaie->Close();
    FDBDPaie->SetName(QStringLiteral("DB_MAJ_D_PAIE"));
    FDBDPaie->SetDatabaseName(FDBDPaie->Name());
    QString cabinet, dossier;
    ExtraireCabinetDossier(FCheminBase, cabinet, dossier);
    // One message serves every failure caught here; it also lets the handler recognise the
    // exception thrown just below.
    const QString erreur = Format(QStringLiteral("Erreur de connexion à la base %s !"), {FCheminBase});
    try {
        if (!InitBDDDossier(cabinet, dossier, FDBDPaie.get(), FCheminBase, false))
            throw EGestion(erreur);
        // InitBDDDossier may return true with the base still closed, hence the explicit opening.
        if (!FDBDPaie->Connected())
            FDBDPaie->Open();
    } catch (const EGestion& e) {
        // A refusal by InitBDDDossier already carries the general message and is not logged.
        // Another EGestion has its detail written to the log, because the caller receives only the
        // general text.
        if (e.Message() != erreur)
            KWELog::Signaler(QStringLiteral("TFormMajFillon2011 : ") + e.Message());
        FDBDPaie->Close();
        throw EGestion(erreur);
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("TFormMajFillon2011 : ") + e.Message());
        FDBDPaie->Close();
        throw EGestion(erreur);
    }
    // The print header is filled only after a successful connection, from the dossier really
    // opened.
    FQRTexte.Encadre1 = NomCabinetEnCours();
    FQRTexte.Encadre2 = dossier.left(30) + QStringLiteral(" - ") + NomDossier(cabinet, dossier);
    FQRTexte.Titre = QStringLiteral("Salariés ayant une date de début et/ou de fin d'activité.");
}

void TFormMajFillon2011::RemplirListe()
{
    // Two whole months are covered in either case: January and February 2012 normally (29 days, a
    // leap year), December 2011 and January 2012 when the payroll is shifted by a month.
    QDate debut(2012, 1, 1), fin(2012, 2, 29);
    {
        // The inner block frees the parameter query before the main one opens. An empty parameter
        // table leaves the unshifted window.
        auto q = KWEBdd::CreerRequete(FDBDPaie.get(), QStringLiteral("SELECT PAR_PAIE_DECAL FROM ") + NomTableParametre(FDBDPaie.get()));
        if (!q->Eof() && q->Fields()[0]->AsBoolean()) {
            debut = QDate(2011, 12, 1);
            fin = QDate(2012, 1, 31);
        }
    }
    ListBox->clear();
    // The bounds are the program's own dates, written as integers: the Jet engine compares a bound
    // date parameter with its date columns wrongly.
    const QString bornes = QStringLiteral("DATESERIAL(%1, %2, %3)");
    // Each arg call fills the lowest marker left, so 1 January 2012 becomes DATESERIAL(2012, 1,
    // 1).
    const QString d = bornes.arg(debut.year()).arg(debut.month()).arg(debut.day()), f = bornes.arg(fin.year()).arg(fin.month()).arg(fin.day());
    // Either date inside the window is enough: an entry in 2010 with an exit on 31 January 2012 is
    // listed. The row is an activity, not an employee, so someone with two matching activities
    // appears twice. Both uses of each marker are replaced by the single arg call.
    auto q = KWEBdd::CreerRequete(FDBDPaie.get(),
                                  QStringLiteral("SELECT ACTIVITE.ETA_CODE, ACTIVITE.SAL_CODE, ACT_DATE_ENT, ACT_DATE_SOR, SAL_NOM, SAL_NOM_MAR, "
                                                 "SAL_PRE FROM SALARIE INNER JOIN ACTIVITE ON SALARIE.SAL_CODE = ACTIVITE.SAL_CODE WHERE "
                                                 "((ACT_DATE_ENT >= %1) AND (ACT_DATE_ENT <= %2)) OR ((ACT_DATE_SOR >= %1) AND (ACT_DATE_SOR <= %2))")
                                      .arg(d, f),
                                  false);
    q->Open();
    // The message goes into the list as an ordinary item, so the printout carries it too.
    if (q->Eof()) {
        ListBox->addItem(QStringLiteral("Aucun salarié n'a de date de début et/ou de fin d'activité depuis le 1er janvier 2012."));
        return;
    }
    QString codeDossier;
    for (; !q->Eof(); q->Next()) {
        QString eta = q->FieldByName(QStringLiteral("ETA_CODE"))->AsString();
        // "#DOS" stands in ETA_CODE for the dossier itself, so the dossier's own code is shown
        // instead. It is extracted from the path at the first such row and kept for the next ones.
        if (eta == QStringLiteral("#DOS")) {
            if (codeDossier.isEmpty()) {
                QString cabinet;
                ExtraireCabinetDossier(FCheminBase, cabinet, codeDossier);
            }
            eta = codeDossier;
        }
        QString ligne = eta + QStringLiteral(" / ") + q->FieldByName(QStringLiteral("SAL_CODE"))->AsString() + QLatin1Char(' ') +
                        q->FieldByName(QStringLiteral("SAL_PRE"))->AsString().trimmed().left(50) + QLatin1Char(' ') +
                        q->FieldByName(QStringLiteral("SAL_NOM_MAR"))->AsString().trimmed() + QStringLiteral(" Activité du ") +
                        DateToStr(q->FieldByName(QStringLiteral("ACT_DATE_ENT"))->AsDateTime());
        const TDateTime sortie = q->FieldByName(QStringLiteral("ACT_DATE_SOR"))->AsDateTime();
        // An activity without an exit date shows its start alone.
        if (sortie != NullDate)
            ligne += QStringLiteral(" au ") + DateToStr(sortie);
        ListBox->addItem(ligne);
    }
}

// Takes the texts from the widgets rather than from the base, so the paper matches what the window
// shows.
void TFormMajFillon2011::BitBtnEditionClick()
{
    // The check asked for, with the two points its colon announces.
    QStringList lignes{LabelSalaries->text(), LabelVerifier->text(), LabelRemuneration->text(), LabelHeures->text(), QString()};
    for (int i = 0; i < ListBox->count(); ++i)
        lignes << ListBox->item(i)->text();
    FQRTexte.Donnees = lignes;
    FQRTexte.Imprimer();
}

void TFormMajFillon2011::BitBtnRecalculerClick()
{
    // The establishments are copied first, so the reading query is gone before the same table is
    // updated.
    std::vector<std::pair<QString, QString>> etablissements;
    for (auto q = KWEBdd::CreerRequete(FDBDPaie.get(), QStringLiteral("SELECT * FROM ETABLISSEMENT")); !q->Eof(); q->Next())
        etablissements.emplace_back(q->FieldByName(QStringLiteral("ETA_CODE"))->AsString(),
                                    q->FieldByName(QStringLiteral("ETA_AVANC"))->AsString());
    for (const auto& [code, avancement] : etablissements) {
        // The code and the progress are bound values.
        auto maj = KWEBdd::CreerRequete(FDBDPaie.get(), QStringLiteral("UPDATE ETABLISSEMENT SET ETA_AVANC = :ETA_AVANC WHERE (ETA_CODE = :ETA_CODE)"),
                                        false);
        // The first two marks are replaced and the next ten kept: "FFFVBBBBBBBB" becomes
        // "XXFVBBBBBBBB". As X is neither F nor V, EstMoisClotureAvancement then reads periods 1
        // and 2 as not closed, and PeriodeEnCoursAvancement returns 1. A string of two characters
        // or fewer becomes just "XX".
        maj->ParamByName(QStringLiteral("ETA_AVANC")).SetAsString(QStringLiteral("XX") + avancement.mid(2, 10));
        maj->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(code);
        maj->ExecSQL();
    }
    // Reached only when all the updates went through; an exception above leaves the modal result
    // unset.
    SetModalResult(mrOk);
}
