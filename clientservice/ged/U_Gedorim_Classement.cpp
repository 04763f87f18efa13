// Filing documents into the store: the dossier's client record first, then each file through the
// client service's document dialogue under a plan node and a fiscal year; the report of what was
// filed and what failed; the classification plan of a function code learned from a first filing.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/U_DialogueOxaClientGed.h"
#include "clientservice/ged/U_Gedorim.h"
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWELog.h"
#include "core/U_XML.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include <QFileInfo>

namespace ged {

namespace {
// Dates reach the dialogue as eight digits: 31 December 2023 goes as 20231231.
QString DateClassementGed(TDateTime Date) { return FormatDateTime(QStringLiteral("yyyymmdd"), Date); }

// Complet asks for the long message; when that one is empty the short one is given instead.
QString MessageDialogueClassementGed(const oxa::TRecupKWEGed& Dialogue, bool Complet)
{
    const QString complet = Dialogue.GetMessageErreurComplet();
    return Complet && !complet.isEmpty() ? complet : Dialogue.GetMessageErreur();
}

// The code of the year holding the period's end, the year created when the store has none.
QString CodeExercicePeriodeGed(oxa::TRecupKWEGed& Dialogue, const TPeriode& P)
{
    QString exo;
    // A period without an end gives an empty code, as neither the search nor the creation below
    // runs.
    if (P.Fin > 0)
        exo = Dialogue.RecupererAnneeExercice(DateClassementGed(P.Fin));
    // Creation needs both bounds, and takes the end before the start, the reverse of the order in
    // TPeriode.
    if (exo.isEmpty() && P.Deb > 0 && P.Fin > 0)
        exo = Dialogue.CreerExercice(DateClassementGed(P.Fin), DateClassementGed(P.Deb));
    return exo;
}

// Logs a failure of the link with the store and lists it.
void SignalerLiaisonGed(const QString& Message, QStringList* Erreurs)
{
    // The line is logged even when no list is passed; ArchiverMultiDocuments passes nullptr and
    // leaves its failures in the log alone.
    const QString ligne = QStringLiteral("LIAISON GED : ") + Message;
    KWELog::Ecrire(QStringLiteral("GED"), ligne);
    if (Erreurs)
        *Erreurs << ligne;
}
} // namespace

// Asks the store first for the year it already has for DateGed. Failing that, a period is chosen
// and handed to CodeExercicePeriodeGed, which searches again and creates the year if need be. An
// empty result files the document without a year, which is what tegNonAffecte asks for.
QString TGedorim::CodeExerciceClassement(oxa::TRecupKWEGed& Dialogue, TExerciceGED ExerciceGED, TDateTime DateGed,
                                         QStringList& Erreurs) const
{
    if (ExerciceGED == tegNonAffecte)
        return QString();
    QString exo;
    // A date of zero means none was given: the year then rests on ExerciceGED alone.
    if (DateGed > 0)
        exo = Dialogue.RecupererAnneeExercice(DateClassementGed(DateGed));
    if (!exo.isEmpty())
        return exo;
    TPeriode p = PeriodeExercice(ExerciceGED);
    // A date outside the requested year wins over it. With ExerciceGED covering 2023 and a date of
    // 15 March 2024, the period becomes that of the dossier's year holding the date.
    if (DateGed > 0 && (DateGed < p.Deb || DateGed > p.Fin)) {
        const TExerciceGED e = ExerciceDeDate(DateGed);
        if (e != tegNonAffecte)
            p = PeriodeExercice(e);
        else {
            // No year of the dossier holds the date, so its calendar year serves: 15 March 2024
            // gives 1 January to 31 December 2024.
            int a = 0, m = 0, j = 0;
            DecodeDate(DateGed, a, m, j);
            p = TPeriode(EncodeDate(a, 1, 1), EncodeDate(a, 12, 31));
        }
    }
    exo = CodeExercicePeriodeGed(Dialogue, p);
    // With a bound missing no creation was tried, so the empty code is not reported as a failure
    // of the link.
    if (exo.isEmpty() && p.Deb > 0 && p.Fin > 0)
        SignalerLiaisonGed(Dialogue.GetMessageErreurComplet(), &Erreurs);
    return exo;
}

// Replaces whatever was queued in FActions, so a caller must not have prepared an exchange of its
// own before. It runs before the dialogue connects, and ArchiverDocuments reads the reply files at
// its end to collect the errors.
void TGedorim::EnvoyerFicheClientClassement()
{
    FActions.Vider();
    AjouterActionClient(true, false);
    AjouterAction(aFermer);
    Executer(false);
}

// Auto is false here, which leads to AjouterDocumentManuel unless DocCrypte is set.
int TGedorim::ArchiverDocumentsManu(int _ArbogedID, const QStringList& Documents, TExerciceGED ExerciceGED, TDateTime DateGed,
                                    bool AfficherMessage, bool DansAutreDossier)
{
    return ArchiverDocuments(_ArbogedID, QString(), Documents, ExerciceGED, false, DateGed, AfficherMessage, DansAutreDossier);
}

// DansAutreDossier is false because the dialogue's automatic calls have no such argument.
int TGedorim::ArchiverDocumentsAuto(int _ArbogedID, const QString& _ArbogedCH, const QStringList& Documents, TExerciceGED ExerciceGED,
                                    TDateTime DateGed, bool AfficherMessage)
{
    return ArchiverDocuments(_ArbogedID, _ArbogedCH, Documents, ExerciceGED, true, DateGed, AfficherMessage, false);
}

// A line of Documents reads path;name;signature;criteria. Through the dialogue, the result is the
// new document's identifier when exactly one line was given and filed, and -1 otherwise; for
// several lines the outcome is told by the messages. DaaID then takes the same value as the
// result.
int TGedorim::ArchiverDocuments(int _ArbogedID, const QString& _ArbogedCH, const QStringList& Documents, TExerciceGED ExerciceGED,
                                bool Auto, TDateTime DateGed, bool AfficherMessage, bool DansAutreDossier)
{
    int resultat = -1;
    // Starts at 0, the answer of a filing that gave nothing, so a list where no file was found
    // reads as not filed further down.
    QString reponse = QStringLiteral("0");
    QStringList erreurs, confirmations;
    if (DataModuleBDDCommun()->ModeAccesClient()) {
        // Client web-access mode: each file goes to the portal under the node.
        QString adresse;
        UrlNorvikAvecProtocole(adresse);
        // The portal receives the path and the node; the other fields of the line are not sent.
        // The result is that of the last file.
        for (const QString& ligne : Documents) {
            carvel::TWebServiceGED portail(adresse);
            if (portail.EnvoyerDocumentGED(ligne.section(QLatin1Char(';'), 0, 0), _ArbogedID))
                resultat = StrToInt(portail.RetourValeur());
            else {
                resultat = -1;
                KweMessageDlg::Afficher(QStringLiteral("Impossible d'envoyer le document dans la GED : ") + portail.RetourValeur(), mtError,
                                        TMsgDlgButtons{mbOK});
            }
        }
        return resultat;
    }
    // Made through the factory: a missing client service gives its message, not a bridge error.
    const std::unique_ptr<oxa::TRecupKWEGed> creation = oxa::CreerDialogue<oxa::TRecupKWEGed>();
    if (!creation) {
        // Reset so that the identifier of an earlier filing is not taken for this one.
        DaaID = -1;
        return -1;
    }
    oxa::TRecupKWEGed& dialogue = *creation;
    EnvoyerFicheClientClassement();
    int noeud = _ArbogedID;
    // The dossier code is set once the connection is open; a refusal of either step stops the
    // filing and is listed with the dialogue's message.
    const bool connecte = dialogue.Connecter() && dialogue.DefinirCodeDossier(ObtenirCodeClient());
    if (!connecte)
        SignalerLiaisonGed(dialogue.GetMessageErreur(), &erreurs);
    else {
        for (const QString& ligne : Documents) {
            // The line C:\tmp\a.pdf;Bail.2023.pdf;1;X;Y gives the name Bail.2023, the signature 2
            // and the criteria X;Y, since the criteria run from the fourth field to the end,
            // semicolons included.
            const QString chemin = ligne.section(QLatin1Char(';'), 0, 0);
            QString nom = ligne.section(QLatin1Char(';'), 1, 1);
            const int signature = ligne.section(QLatin1Char(';'), 2, 2) == QLatin1String("1") ? 2 : 0;
            const QString criteres = ligne.section(QLatin1Char(';'), 3);
            const QFileInfo fichier(chemin);
            // An empty name is replaced by the file's own, less its last extension. A given name
            // loses what follows its last dot, except when the file is called GED.PDF in upper or
            // lower case: the name is then kept whole.
            if (nom.isEmpty())
                nom = fichier.completeBaseName();
            else if (fichier.fileName().compare(QLatin1String("GED.PDF"), Qt::CaseInsensitive) != 0 && nom.contains(QLatin1Char('.')))
                nom = nom.left(nom.lastIndexOf(QLatin1Char('.')));
            // A path that is not a file is passed over. When it is the sole document, reponse is
            // still 0 and the result is -1.
            if (!fichier.isFile())
                continue;
            // A caller without a node passes a negative number; the dialogue is given 0 instead.
            if (noeud < 0)
                noeud = 0;
            const QString exo = CodeExerciceClassement(dialogue, ExerciceGED, DateGed, erreurs);
            const QString n = QString::number(noeud);
            // DocCrypte is tested before Auto, so a manual filing with it set also goes through
            // AjouterDocumentCrypteAuto.
            if (DocCrypte)
                reponse = dialogue.AjouterDocumentCrypteAuto(chemin, n, nom, QString(), exo, criteres, signature, Now(), true);
            else if (!Auto)
                reponse = dialogue.AjouterDocumentManuel(chemin, n, nom, QString(), exo, criteres, signature, Now(), DansAutreDossier, true);
            else
                reponse = dialogue.AjouterDocumentAuto(chemin, n, nom, QString(), exo, criteres, signature, Now(), true);
            if (reponse.isEmpty() || reponse == QLatin1String("0")) {
                // An unfiled document without an error text is not listed; the test of abandon
                // below relies on that to recognise a filing the user gave up.
                if (!dialogue.GetMessageErreur().isEmpty())
                    SignalerLiaisonGed(MessageDialogueClassementGed(dialogue, true), &erreurs);
            } else
                confirmations << QStringLiteral("Le document \"%1\" a été archivé dans \"%2\".")
                                     .arg(nom, dialogue.RecupererLibelleAvecArboId(QString::number(dialogue.DernierArboGedId())));
        }
        // Several documents leave the node asked for in the members. For a single one, the node
        // the dialogue reports replaces it just below.
        ArbogedCH = FormaterArbogedCH(_ArbogedCH);
        ArbogedID = noeud;
        if (Documents.size() == 1) {
            if (reponse.isEmpty() || reponse == QLatin1String("0")) {
                // ApprendrePlanClassement writes these two members to the plan, so a failed filing
                // must not leave the requested node in them.
                ArbogedCH.clear();
                ArbogedID = -1;
                resultat = -1;
            } else {
                ArbogedID = dialogue.DernierArboGedId();
                ArbogedCH = dialogue.RecupererLibelleAvecArboId(QString::number(ArbogedID));
                resultat = StrToInt(reponse);
            }
        }
    }
    // Read even when the connection failed, so that errors of the client record exchange join
    // those of the dialogue.
    for (const QString& f : ListerFichiersReponse()) {
        const QString t = LireFichierReponse(f);
        const QString message = LireBalise(QStringLiteral("MESSAGE"), t);
        if (LireBalise(QStringLiteral("RETOUR"), t) == QLatin1String("ERREUR") && !EstErreurIgnoree(LireBalise(QStringLiteral("NUM_ERR"), t))
            && !message.isEmpty())
            erreurs << QStringLiteral("ERREUR: ") + message;
    }
    // A manual filing given up by the user shows nothing.
    const bool abandon = !Auto && reponse == QLatin1String("0") && erreurs.isEmpty();
    if (AfficherMessage && !abandon) {
        // One error or two confirmations are enough for the list; a lone confirmation gets a plain
        // message. Two errors and one confirmation give four lines: the errors, a blank one, then
        // the confirmation.
        if (!erreurs.isEmpty() || confirmations.size() > 1) {
            QStringList lignes = erreurs;
            if (!erreurs.isEmpty() && !confirmations.isEmpty())
                lignes << QString();
            MontrerListeErreursGed(lignes + confirmations);
        } else if (confirmations.size() == 1)
            KweMessageDlg::Afficher(confirmations.first(), mtInformation, TMsgDlgButtons{mbOK});
    }
    DaaID = resultat;
    return resultat;
}

// The result matches Documents by position: the identifier of a filed document, -1 for a missing
// file or a refused filing, and 0 throughout when the dialogue could not be made or connected.
// Failures after the dialogue is made go to the log rather than to a list shown to the user.
std::vector<int> TGedorim::ArchiverMultiDocuments(const QStringList& Documents, int _ArbogedID, const QString& _ArbogedCH,
                                                  TExerciceGED ExerciceGED, const QString& Criteres, bool SupprimerPrefixe)
{
    std::vector<int> ids(size_t(Documents.size()), 0);
    const std::unique_ptr<oxa::TRecupKWEGed> creation = oxa::CreerDialogue<oxa::TRecupKWEGed>();
    if (!creation)
        return ids;
    oxa::TRecupKWEGed& dialogue = *creation;
    EnvoyerFicheClientClassement();
    if (!dialogue.Connecter() || !dialogue.DefinirCodeDossier(ObtenirCodeClient())) {
        KWELog::Ecrire(QStringLiteral("GED"), QStringLiteral("Erreur lors de la connexion à KWEGed : ") + dialogue.GetMessageErreurComplet());
        return ids;
    }
    QString exo;
    // The year is worked out once for the whole batch. Without a code the failure is logged and
    // the documents are still filed, with an empty year.
    if (ExerciceGED != tegNonAffecte) {
        exo = CodeExercicePeriodeGed(dialogue, PeriodeExercice(ExerciceGED));
        if (exo.isEmpty())
            SignalerLiaisonGed(dialogue.GetMessageErreurComplet(), nullptr);
    }
    for (qsizetype i = 0; i < Documents.size(); ++i) {
        const QFileInfo fichier(Documents[i]);
        if (!fichier.isFile()) {
            KWELog::Ecrire(QStringLiteral("GED"), QStringLiteral("Le fichier %1 n'existe pas").arg(Documents[i]));
            ids[size_t(i)] = -1;
            continue;
        }
        // The extension stays in the name here, unlike in ArchiverDocuments. The prefix ends at
        // the first underscore: 12_Bail_2023.pdf becomes Bail_2023.pdf.
        QString nom = fichier.fileName();
        // A name without prefix keeps its name.
        if (SupprimerPrefixe && nom.contains(QLatin1Char('_')))
            nom = nom.mid(nom.indexOf(QLatin1Char('_')) + 1);
        const QString n = QString::number(_ArbogedID);
        const QString reponse = DocCrypte ? dialogue.AjouterDocumentCrypteAuto(Documents[i], n, nom, QString(), exo, Criteres, 0, Now(), true)
                                          : dialogue.AjouterDocumentAuto(Documents[i], n, nom, QString(), exo, Criteres, 0, Now(), true);
        if (reponse.isEmpty() || reponse == QLatin1String("0")) {
            ids[size_t(i)] = -1;
            const QString complet = dialogue.GetMessageErreurComplet();
            KWELog::Ecrire(QStringLiteral("GED"), QStringLiteral("Erreur lors du dépôt du document dans la GED")
                                                      + (complet.isEmpty() ? QString() : QStringLiteral(" : ") + complet));
        } else
            ids[size_t(i)] = StrToInt(reponse);
    }
    // The members take the node asked for; the node where the dialogue put a document is not
    // looked up here.
    ArbogedCH = FormaterArbogedCH(_ArbogedCH);
    ArbogedID = _ArbogedID;
    return ids;
}

// A line of ListeInfos reads key, node, a field not read here, name and path; the path comes last
// and may hold semicolons. Each line handled adds identifier;key to ListeResultat, which is not
// emptied first: K7;-1;x;Bail;C:\tmp\a.pdf filed as 512 adds 512;K7. Without a connection nothing
// is added.
void TGedorim::ArchiverListeFichiersDansPlanClasAuto(QStringList& ListeResultat, const QStringList& ListeInfos, TExerciceGED ExerciceGED,
                                                     bool AfficherMessage)
{
    QStringList erreurs;
    const std::unique_ptr<oxa::TRecupKWEGed> creation = oxa::CreerDialogue<oxa::TRecupKWEGed>();
    if (!creation)
        return;
    oxa::TRecupKWEGed& dialogue = *creation;
    EnvoyerFicheClientClassement();
    if (!dialogue.Connecter() || !dialogue.DefinirCodeDossier(ObtenirCodeClient()))
        SignalerLiaisonGed(dialogue.GetMessageErreur(), &erreurs);
    else
        for (const QString& info : ListeInfos) {
            const QString cle = info.section(QLatin1Char(';'), 0, 0);
            int noeud = StrToInt(info.section(QLatin1Char(';'), 1, 1));
            if (noeud == -1)
                noeud = 0;
            const QString nom = info.section(QLatin1Char(';'), 3, 3);
            const QString chemin = info.section(QLatin1Char(';'), 4);
            QString exo;
            if (ExerciceGED != tegNonAffecte) {
                exo = CodeExercicePeriodeGed(dialogue, PeriodeExercice(ExerciceGED));
                if (exo.isEmpty())
                    SignalerLiaisonGed(dialogue.GetMessageErreurComplet(), &erreurs);
            }
            const QString reponse = dialogue.AjouterDocumentAuto(chemin, QString::number(noeud), nom, QString(), exo, QString(), 0, Now(), true);
            // An empty answer counts as 0, and 0 is then turned into -1 for the caller. DaaID
            // keeps the result of the last line.
            DaaID = reponse.isEmpty() ? 0 : StrToInt(reponse);
            if (DaaID == 0) {
                SignalerLiaisonGed(dialogue.GetMessageErreur(), &erreurs);
                DaaID = -1;
            }
            ListeResultat << QString::number(DaaID) + QLatin1Char(';') + cle;
        }
    if (AfficherMessage && !erreurs.join(QString()).isEmpty())
        MontrerListeErreursGed(erreurs);
}

// Must follow a filing, since it stores the ArbogedCH and ArbogedID that the filing left. It does
// so when the code exists in FONCTION, the firm has CAB_GED_APPRENT_AUTO set and the plan has no
// path yet, so a path already chosen is kept.
void TGedorim::ApprendrePlanClassement(const QString& FoncCode)
{
    if (FoncCode.isEmpty() || !KWEBdd::ExisteValeur(QStringLiteral("DB_C_COMMUN"), QStringLiteral("FONCTION"), QStringLiteral("FONC_CODE"), FoncCode))
        return;
    TDataModuleBDDCommun* dm = DataModuleBDDCommun();
    // Comes before the firm's setting is read, so it happens even for a firm that does not learn
    // plans.
    dm->AjouterPlanClassement(FoncCode);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT CAB_GED_APPRENT_AUTO FROM CABINET WHERE CAB_CODE = :CAB_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->Open();
    // A firm without a record counts as one with the setting off.
    if (q->Eof() || !q->FieldByName(QStringLiteral("CAB_GED_APPRENT_AUTO"))->AsBoolean())
        return;
    QString chemin;
    int noeud = -1;
    bool modeAuto = false;
    LirePlanClassement(FoncCode, chemin, noeud, modeAuto);
    // A path made of blanks counts as no path.
    if (chemin.trimmed().isEmpty())
        dm->ModifierPlanClassement(FoncCode, ArbogedCH, ArbogedID, true);
}

// ---- The classification plan of function codes ----

QString FormaterCheminPlanClassement(const QString& Chemin)
{
    // Works on a copy. Tabs and backslashes both become arrows: Social\Paie gives Social->Paie.
    QString c = Chemin;
    return c.replace(QLatin1Char('\t'), QStringLiteral("->")).replace(QLatin1Char('\\'), QStringLiteral("->"));
}

void LirePlanClassement(const QString& FoncCode, QString& ArbogedCh, int& ArbogedID, bool& ModeAuto)
{
    // Set first so that a missing table or an unknown code gives an empty path, -1 and false, not
    // the caller's former values.
    ArbogedCh.clear();
    ArbogedID = -1;
    ModeAuto = false;
    TKWETable* t = DataModuleBDDCommun()->TablePLAN_CLASSEMENT();
    if (!t)
        return;
    // The table is opened on first need and left open for later calls; FindKey below also moves
    // its current record.
    if (!t->Active())
        t->Open();
    if (!t->FindKey({Variant(FoncCode)}))
        return;
    ArbogedCh = FormaterCheminPlanClassement(t->FieldByName(QStringLiteral("ARBOGED_CH"))->AsString());
    ArbogedID = t->FieldByName(QStringLiteral("ARBOGED_ID"))->AsInteger();
    ModeAuto = t->FieldByName(QStringLiteral("PC_MODE_AUTO"))->AsBoolean();
}

// False for a code without a plan line, as for one whose line is not automatic.
bool PlanClassementModeAuto(const QString& FoncCode)
{
    QString c;
    int id = -1;
    bool modeAuto = false;
    LirePlanClassement(FoncCode, c, id, modeAuto);
    return modeAuto;
}

// Gives -1 when the code has no plan line.
int ArbogedIdPlanClassement(const QString& FoncCode)
{
    QString c;
    int id = -1;
    bool modeAuto = false;
    LirePlanClassement(FoncCode, c, id, modeAuto);
    return id;
}

} // namespace ged
