// The firm's dossiers created in the document store in one exchange: each dossier active in a
// running application is read in turn (its bases opened, or its record alone) and closed before
// the next; its client, bank and exercise records join one request, sent at the end. The report
// says which dossiers were sent, which belong to the other application, which were not created
// and which failed.
#include "clientservice/ged/U_Gedorim.h"

#include "clientservice/ged/F_IntErreurs.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWEException.h"
#include "core/U_XML.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"

#include <QDir>
#include <QListWidget>
#include <QFileInfo>

namespace ged {

namespace {
// A dossier's list of the report: its header first, then one line per dossier.
struct TListeBilanGed {
    QString Entete;
    QStringList Lignes;
    void Ajouter(const QString& Ligne) { Lignes << Ligne; }
    // An empty line, the header and the dossier lines, the count; nothing when no dossier.
    void Reporter(QStringList& Sortie) const
    {
        if (Lignes.isEmpty())
            return;
        Sortie << QString() << Entete << Lignes << QStringLiteral("%1 dossiers.").arg(Lignes.size());
    }
};

// Keeps one error to one line of the report, since each entry of the list is shown as a line of
// its own.
QString MessageSurUneLigneGed(const std::exception& e)
{
    QString m = EKWEException::MessageDe(e);
    // The pair goes first so that it yields a single space: "a\r\nb" becomes "a b", where
    // replacing the single characters first would leave two spaces.
    m.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    m.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return m;
}

// The file Nom of a dossier's data folder, its name matched without case (as Nom when absent).
QString FichierDossierGed(const QString& RepDonnees, const QString& CodeCabDos, const QString& Nom)
{
    // With several matches the first one found is taken. When none is found, the path built from
    // Nom names no existing file, so the isFile() test in CreerTousLesDossiers sends the dossier
    // down the record-only branch.
    const QString dossier = QDir(RepDonnees).filePath(CodeCabDos);
    TStringList trouves;
    KWEFichier::Chercher(dossier, Nom, trouves);
    return trouves.Count() > 0 ? trouves[0] : QDir(dossier).filePath(Nom);
}

// Called at the start of each turn and after a failure, so that a dossier left open by an
// exception is closed before the next one is read.
void FermerDossierOuvertGed()
{
    if (EstDossierOuvert())
        FermerDossierApplis(TAppli(), false);
}
} // namespace

// Case-sensitive test on the letters of DOS_APPLI: "P" gives true, while "CP", "C" and an empty
// string give false.
bool TGedorim::EstDossierPaieUniquement(const QString& DosAppli)
{
    return !DosAppli.contains(QLatin1Char('C')) && DosAppli.contains(QLatin1Char('P'));
}

// Must run after the exchange, as it reads the response files. ListerFichiersReponse gives an
// empty list when the exchange failed, so no line comes out then. Only a response that carries
// both ACTION = BANQUE and RETOUR = ERREUR counts.
QStringList TGedorim::LireErreursBanque() const
{
    QStringList lignes;
    for (const QString& f : ListerFichiersReponse()) {
        const QString t = LireFichierReponse(f);
        if (LireBalise(QStringLiteral("ACTION"), t) == QLatin1String("BANQUE")
            && LireBalise(QStringLiteral("RETOUR"), t) == QLatin1String("ERREUR"))
            lignes << QStringLiteral("Erreur ") + QStringLiteral("BANQUE") + QStringLiteral(": ") + LireTexteErreurBanque(t);
    }
    return lignes;
}

void TGedorim::AjouterActionsDossier(bool BqeSeules, bool ForcerCreerModif)
{
    if (BqeSeules) {
        // The banks-only mode forces the bank actions whatever ForcerCreerModif says, and leaves
        // out the client and the exercises.
        AjouterActionsBanques(true);
        return;
    }
    AjouterActionClient(false, ForcerCreerModif);
    // DossierOK is read after the client action has been handled: when it is false, neither banks
    // nor exercises join the request for this dossier.
    if (DossierOK) {
        AjouterActionsBanques(ForcerCreerModif);
        AjouterActionsExercices();
    }
}

// An empty DosCode takes every dossier of the current cabinet. A given one limits the run to that
// dossier, forces its actions and adds the bank errors to the report.
void TGedorim::CreerTousLesDossiers(bool OuvrirLesDossier, const QString& DosCode, bool BqeSeules)
{
    BilanDossiers.clear();
    // The window is created (and emptied) first, as the run's report goes there.
    if (TFormIntErreurs* fenetre = FormIntErreursGed())
        fenetre->ListBoxErreurs()->clear();
    TListeBilanGed rapport, paie, compta, nonCrees;
    paie.Entete = QStringLiteral("Les dossiers suivants sont à créer à partir de la paie (dossiers activés en paie uniquement).");
    compta.Entete = QStringLiteral("Les dossiers suivants sont à créer à partir de la comptabilité (dossiers activés en paie et en "
                                   "comptabilité).");
    nonCrees.Entete = QStringLiteral("Les dossiers suivants n'ont pas été créés (ils ne sont activés ni en comptabilité ni en paie).");
    // Errors and actions are emptied before anything is queued, so that a second call on the same
    // object does not send or report those of the first.
    LstErreur.clear();
    FActions.Vider();
    CodeCabinet = DataModuleBDDCommun()->EnregCabinet().CAB_CODE;
    const bool comptaEnCours = ApplisEnCours().Contient(aCompta);
    const bool paieEnCours = ApplisEnCours().Contient(aPaie);

    // Queued once, ahead of the loop, because these actions belong to the run and not to one
    // dossier.
    if (!BqeSeules && comptaEnCours)
        AjouterActionsDestinataires();

    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_C_COMMUN"),
        DosCode.isEmpty()
            ? QStringLiteral("SELECT DOS_CODE, DOS_RS, DOS_APPLI, ADR_CODE FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) ORDER BY "
                             "DOS_GRP_TYPE DESC, DOS_CODE")
            : QStringLiteral("SELECT DOS_CODE, DOS_RS, DOS_APPLI, DOS_GRP_TYPE, ADR_CODE FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) "
                             "and (DOS_CODE = :DOS_CODE) ORDER BY DOS_GRP_TYPE DESC, DOS_CODE"),
        false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    // The parameter exists only in the second query text, so it is bound under the same condition
    // that chose that text.
    if (!DosCode.isEmpty())
        q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(DosCode);
    q->Open();
    // The rows are counted by walking the whole result, which leaves the query at its end; the
    // First() of the main loop is what brings it back.
    int nombre = 0;
    for (; !q->Eof(); q->Next())
        ++nombre;
    rapport.Entete = QStringLiteral("%1 dossier(s) à traiter").arg(nombre);
    const bool forcer = !DosCode.isEmpty();

    // Whatever happens, the run leaves no dossier open and the records read the program's dossier again.
    struct TFinDeParcoursGed {
        // A destructor does the reset so that it also happens when an exception leaves the loop,
        // as one from the record-only branch would.
        std::optional<bool>& Ouvert;
        ~TFinDeParcoursGed() { Ouvert.reset(); }
    } fin{FDossierOuvert};

    for (q->First(); !q->Eof(); q->Next()) {
        FermerDossierOuvertGed();
        const QString code = q->FieldByName(QStringLiteral("DOS_CODE"))->AsString();
        const QString appli = q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
        const QString adrCode = q->FieldByName(QStringLiteral("ADR_CODE"))->AsString().trimmed();
        const QString ligne = CodeCabinet + QLatin1Char(' ') + code + QLatin1Char(' ') + q->FieldByName(QStringLiteral("DOS_RS"))->AsString();
        CodeDossier = code;
        FDossierOuvert = false;
        const QString codeCabDos = ConcatenerCodeCabDos(CodeCabinet, code);
        TAppli application;
        int millesime = 0;
        QString base;
        // With both applications running, "P" goes to payroll and "CP" to accounting. With payroll
        // alone, "CP" matches neither test, so application stays empty and the dossier goes to the
        // compta list below. With accounting alone, "P" ends in the paie list in the same way.
        if (paieEnCours && EstDossierPaieUniquement(appli)) {
            application = {aPaie};
            millesime = ::DernierMillesimeDossier(codeCabDos);
            base = FichierDossierGed(RepDonneesPaie, codeCabDos, QStringLiteral("D_Paie") + QString::number(millesime) + QStringLiteral(".mdb"));
        } else if (comptaEnCours && appli.contains(QLatin1Char('C'))) {
            application = {aCompta};
            base = FichierDossierGed(RepDonneesCompta, codeCabDos, QStringLiteral("D_Compta.mdb"));
        }
        if (application.EstVide()) {
            if (comptaEnCours && EstDossierPaieUniquement(appli))
                paie.Ajouter(ligne);
            else if (paieEnCours && appli.contains(QLatin1Char('C')))
                compta.Ajouter(ligne);
            else
                nonCrees.Ajouter(ligne);
            continue;
        }
        // Opening needs both the caller's request and an existing base file; otherwise only the
        // dossier's record is loaded.
        if (OuvrirLesDossier && QFileInfo(base).isFile()) {
            try {
                // Thrown inside the try, so a missing opening function is reported against this
                // dossier and the loop goes on to the next.
                if (!OuvrirDossierGed)
                    throw EGestion(QStringLiteral("Ouverture du dossier impossible."));
                if (application.Contient(aPaie) && ModulesDonneesDossier().Paie)
                    ModulesDonneesDossier().Paie->DefinirMillesime(millesime);
                OuvrirDossierGed(code, application, millesime);
                // Set only once the opening has returned; until then the flag keeps the false
                // given at the start of the turn.
                FDossierOuvert = true;
                AdrCodeEnCours = adrCode;
                rapport.Ajouter(ligne);
                AjouterActionsDossier(BqeSeules, forcer);
                FermerDossierApplis(application, false);
            } catch (const std::exception& e) {
                // The two-argument arg() fills both places in one pass, so a "%1" inside the
                // message is left as it is.
                LstErreur << QStringLiteral("%1: %2").arg(code, MessageSurUneLigneGed(e));
                FermerDossierOuvertGed();
            }
        } else {
            DataModuleBDDCommun()->InitialiserDossier(code, false);
            AdrCodeEnCours = adrCode;
            rapport.Ajouter(ligne);
            FDossierOuvert = false;
            AjouterActionsDossier(BqeSeules, forcer);
            DataModuleBDDCommun()->ReinitialiserDossier();
        }
    }
    AdrCodeEnCours.clear();
    // Tested before aFermer is added, as that action alone would make the count non-zero.
    if (FActions.Count() == 0)
        return;

    AjouterAction(aFermer);
    Executer(false);

    QStringList& l = BilanDossiers;
    if (!LstErreur.isEmpty())
        l << QStringLiteral("%1 dossier(s) présentent des erreurs.").arg(LstErreur.size()) << LstErreur << QString();
    // Written without Reporter, which stays silent on an empty list. The header counts the rows
    // read and the last line those handled: 5 rows with 2 in the other lists give 5 "à traiter"
    // and 3 "traité(s)".
    l << rapport.Entete << rapport.Lignes << QStringLiteral("%1 dossier(s) traité(s).").arg(rapport.Lignes.size());
    paie.Reporter(l);
    compta.Reporter(l);
    nonCrees.Reporter(l);
    if (!DosCode.isEmpty())
        l << LireErreursBanque();
    // The report is already complete in BilanDossiers, so it remains available there when no
    // window exists.
    TFormIntErreurs* fenetre = FormIntErreursGed();
    if (!fenetre)
        return;
    fenetre->ListBoxErreurs()->clear();
    fenetre->SetCaption(QStringLiteral("Dossier(s) créé(s) dans Oxa Client"));
    fenetre->SetBoutonContinuer(false);
    fenetre->ListBoxErreurs()->addItems(l);
    fenetre->AfficherFeuille();
}

} // namespace ged
