// Opening the store on the dossier, choosing a plan node, listing the documents of nodes,
// retrieving chosen documents and creating documents from templates.
#include "clientservice/ged/U_Gedorim.h"
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_KWELog.h"
#include "core/U_XML.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Identite.h"
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ged {

namespace {
QString DateGedDocuments(TDateTime Date) { return FormatDateTime(QStringLiteral("yyyymmdd"), Date); }

// (node, cycle code) of every plan node, ordered by node then code, from the firm's accounting base.
// A program without that base bound lists the documents without cycles (and logs it).
QList<QPair<int, QString>> LireCyclesPlanBaseDocuments()
{
    QList<QPair<int, QString>> cycles;
    const TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_COMPTA"));
    if (!base || !base->Moteur()) {
        KWELog::Ecrire(QStringLiteral("GED"), QStringLiteral("Cycles des plans de classement non lus : base DB_C_COMPTA absente"));
        return cycles;
    }
    // A base without the table (or that cannot be read) lists the documents without cycles too.
    try {
        // ChercherDocParPlanClas counts on the order by node to stop its search early.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT ARBOGED_ID, CYC_CODE FROM PLAN_CLASSEMENT_CYCLE ORDER BY ARBOGED_ID, CYC_CODE"));
        for (; !q->Eof(); q->Next())
            cycles.append({q->FieldByName(QStringLiteral("ARBOGED_ID"))->AsInteger(), q->FieldByName(QStringLiteral("CYC_CODE"))->AsString()});
    } catch (const std::exception& e) {
        // Rows read before the failure are dropped: a partial list would show cycles on some
        // documents and leave them out on others.
        cycles.clear();
        KWELog::Ecrire(QStringLiteral("GED"), QStringLiteral("Cycles des plans de classement non lus : ") + QString::fromUtf8(e.what()));
    }
    return cycles;
}
} // namespace

// ---- Documents read from responses ----

QString TStructFicRep::ValeurBalise(const QString& Nom) const
{
    // Parameters are searched before rubrics, so a name found in both gives the parameter's value,
    // and the first tag of a name wins. An absent tag reads as empty, the same as a tag without a
    // value.
    for (const TListeBalise* l : {static_cast<const TListeBalise*>(&FParametres), static_cast<const TListeBalise*>(&FRubriques)})
        for (int i = 0; i < l->Count(); ++i)
            if (l->Items(i).Nom() == Nom)
                return l->Items(i).Valeur();
    return QString();
}

// The copy goes from this object into the argument, which is the destination.
void TStructFicRep::Copier(TStructFicRep& StructFicRep) const
{
    FParametres.Copier(StructFicRep.FParametres);
    FRubriques.Copier(StructFicRep.FRubriques);
}

// Keeps the letters unique and in ascending order: adding B to A and C gives A, B, C, and adding A
// again changes nothing.
void TDocument::AjouterCycle(QChar Cycle)
{
    if (FCycles.contains(Cycle))
        return;
    qsizetype i = FCycles.size();
    while (i > 0 && FCycles[i - 1] > Cycle)
        --i;
    FCycles.insert(i, Cycle);
}

// Sorts by the text of ARBOGED_CH, compared by character code, so capitals come before small
// letters. The pointers are swapped, not the documents. Writing i + 1 < size() rather than i <
// size() - 1 matters for an empty list, where the unsigned subtraction would wrap round.
void TListeDocument::TrierParPlanClass()
{
    // Stable: only strictly greater neighbours are swapped.
    for (size_t passe = 0; passe < FItems.size(); ++passe)
        for (size_t i = 0; i + 1 < FItems.size(); ++i)
            if (FItems[i]->ValeurBalise(QStringLiteral("ARBOGED_CH")) > FItems[i + 1]->ValeurBalise(QStringLiteral("ARBOGED_CH")))
                std::swap(FItems[i], FItems[i + 1]);
}

// Two documents are the same when their DAA_ID texts are equal, whatever their other tags. A
// document without that tag compares as empty.
bool TListeDocument::DocumentExiste(const TDocument& Document) const
{
    const QString id = Document.ValeurBalise(QStringLiteral("DAA_ID"));
    for (const auto& d : FItems)
        if (d->ValeurBalise(QStringLiteral("DAA_ID")) == id)
            return true;
    return false;
}

// ---- The exchange frame ----

TAction& TGedorim::PreparerEchangeDocuments(TValAction Action)
{
    // Drops the former queue, then puts the client record ahead of the requested action. Callers
    // that end the exchange with aFermer fill the returned action first and add the closing one
    // afterwards, so that it comes last.
    FActions.Vider();
    AjouterActionClient(true, false);
    TAction& a = AjouterAction(Action);
    a.AjouterParametre(QStringLiteral("ADR_CODE"), ObtenirCodeClient());
    return a;
}

// A document outside any year is asked for with EXO_CODE; otherwise the year is given by its
// bounds, and an unknown bound is left out. For the calendar year 2023 the action carries 20230101
// and 20231231.
void TGedorim::AjouterElementsExercice(TAction& Action, TExerciceGED ExerciceGED) const
{
    if (ExerciceGED == tegNonAffecte) {
        Action.AjouterParametre(QStringLiteral("EXO_CODE"), QString::fromUtf16(ExerciceAucun));
        return;
    }
    const TPeriode p = PeriodeExercice(ExerciceGED);
    if (p.Deb > 0)
        Action.AjouterParametre(QStringLiteral("EXO_DATE_DEBUT"), DateGedDocuments(p.Deb));
    if (p.Fin > 0)
        Action.AjouterParametre(QStringLiteral("EXO_DATE_FIN"), DateGedDocuments(p.Fin));
}

// ParFichier narrows the error test to one reply file, which an exchange with several numbered
// replies needs; without it an error in any reply counts. The reply is read before the errors are
// shown, so the members are already filled when the message appears.
void TGedorim::LireReponseDocumentAffichee(TValAction Action, const QString& NomFichier, bool ParFichier, bool AfficherErreurs)
{
    const QString restriction = ParFichier ? NomFichier : QString();
    const bool erreur = ExisteErreurReponse(restriction);
    LireReponseDocument(Action, NomFichier, ParFichier);
    if (erreur && AfficherErreurs)
        AfficherErreursReponse(restriction);
}

// ---- Opening ----

void TGedorim::OuvrirDossierGED(int _ArbogedID)
{
    TAction& a = PreparerEchangeDocuments(aOuvrirDossierGed);
    // Zero is a node like another here; a negative number opens the dossier without naming one. No
    // aFermer is queued, unlike in the exchanges whose reply is read afterwards.
    if (_ArbogedID >= 0) {
        a.AjouterParametre(QStringLiteral("ARBOGED_ID"), QString::number(_ArbogedID));
        a.AjouterParametre(QStringLiteral("MODE_VISU"), QStringLiteral("1"));
    }
    Executer(true);
}

void TGedorim::OuvrirDossierGEDAvecCriteres(const QString& InfoCriteres, TExerciceGED ExerciceGED)
{
    TAction& a = PreparerEchangeDocuments(aOuvrirDossierGed);
    a.AjouterParametre(QStringLiteral("ARBOGED_ID"), QString());
    a.AjouterParametre(QStringLiteral("MODE_VISU"), QStringLiteral("1"));
    if (ExerciceGED == tegNonAffecte)
        a.AjouterParametre(QStringLiteral("EXO_CODE"), QString::fromUtf16(ExerciceAucun));
    else {
        TPeriode p = PeriodeExercice(ExerciceGED);
        // The start is zeroed so that the test below leaves out EXO_DATE_DEBUT: such a dossier is
        // bounded by the end date alone.
        if (EstDossierPaieSeule())
            p.Deb = 0;
        if (p.Deb > 0)
            a.AjouterParametre(QStringLiteral("EXO_DATE_DEBUT"), DateGedDocuments(p.Deb));
        if (p.Fin > 0)
            a.AjouterParametre(QStringLiteral("EXO_DATE_FIN"), DateGedDocuments(p.Fin));
    }
    a.AjouterCriteres(InfoCriteres);
    Executer(true);
}

bool EstTypeDocumentAutorise(const QString& NomFichier, const QByteArray& Contenu)
{
    const QString ext = QFileInfo(NomFichier).suffix().toLower();
    // The length is passed because the TIFF signatures hold a zero byte, where a plain C string
    // would end.
    const auto commence = [&Contenu](const char* Signature, int Taille) { return Contenu.startsWith(QByteArray(Signature, Taille)); };
    if (ext == QLatin1String("pdf"))
        return commence("%PDF-", 5);
    if (ext == QLatin1String("png"))
        return commence("\x89PNG\r\n\x1a\n", 8);
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return commence("\xFF\xD8\xFF", 3);
    if (ext == QLatin1String("gif"))
        return commence("GIF87a", 6) || commence("GIF89a", 6);
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return commence("II*\0", 4) || commence("MM\0*", 4);
    // Plain text has no signature, so a zero byte is what marks the content as something else.
    // UTF-16 text in Latin letters holds such bytes and is refused too.
    if (ext == QLatin1String("txt") || ext == QLatin1String("csv"))
        return !Contenu.contains('\0');
    // Office documents: a zip package or a compound file.
    if (ext == QLatin1String("docx") || ext == QLatin1String("xlsx") || ext == QLatin1String("pptx") || ext == QLatin1String("odt")
        || ext == QLatin1String("ods"))
        return commence("PK\x03\x04", 4);
    if (ext == QLatin1String("doc") || ext == QLatin1String("xls") || ext == QLatin1String("ppt"))
        return commence("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return false;
}

// Fetches the document DaaID from the portal, checks it, saves it and hands it to the desktop. The
// name given by the portal serves twice: its extension drives the type check, and it is proposed
// as the name of the saved file.
void TGedorim::OuvrirDocumentPortail()
{
    QString adresse;
    UrlNorvikAvecProtocole(adresse);
    carvel::TWebServiceGED portail(adresse);
    // The content stays in memory until it is checked, so a refused document leaves no file on the
    // disk.
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    const QString nom = portail.DownloadDocumentGED(DaaID, flux);
    // Only a document of an allowed type is saved and shown, by the desktop's viewer of that type.
    if (!EstTypeDocumentAutorise(nom, flux.data())) {
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la récupération du fichier GED !"), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    // Qt gives an empty path when it cannot determine a location, hence the chain from downloads
    // to documents to the user's temporary folder.
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dossier.isEmpty())
        dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dossier.isEmpty())
        dossier = Win::RepertoireTemporaireUtilisateur();
    QDir().mkpath(dossier);
    // A file of the same name in the downloads folder is kept: the document takes another name.
    const QString chemin = carvel::TWebServiceNorvik::EnregistrerTelechargement(dossier, QString(), nom, flux.data(), true);
    // The path tested and opened is the one returned by the saving, since the file may bear
    // another name than nom.
    if (QFileInfo(chemin).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
    else
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la récupération du fichier GED !"), mtWarning, TMsgDlgButtons{mbOK});
}

// Starts the launcher on DaaID and does not wait for it. The settings, the launcher and the
// document number are checked one by one, each with its own warning, and the password file is
// written once they have all passed. In client web-access mode the portal serves the document
// instead.
void TGedorim::OuvrirDocument()
{
    if (DataModuleBDDCommun()->ModeAccesClient())
        return OuvrirDocumentPortail();
    const auto avertir = [](const QString& Texte) { KweMessageDlg::Afficher(Texte, mtWarning, TMsgDlgButtons{mbOK}); };
    const QString suite = QStringLiteral("\r\r") + QStringLiteral("Veuillez vérifier le paramétrage de la GED.");
    // The launcher sits beside the program; only an absolute path is started.
    const QFileInfo prog(CheminProg);
    const QString lanceur = prog.isAbsolute() ? prog.absoluteDir().filePath(QStringLiteral("DOZir_Lanceur.exe"))
                                              : QStringLiteral("DOZir_Lanceur.exe");
    if (Serveur.isEmpty())
        return avertir(QStringLiteral("Le nom du serveur n'est pas renseigné !") + suite);
    if (Base.isEmpty())
        return avertir(QStringLiteral("Le nom de la base n'est pas renseigné !") + suite);
    if (User.isEmpty())
        return avertir(QStringLiteral("Le code utilisateur n'est pas renseigné !"));
    // When the program's path is relative, the bare launcher name serves for this message and is
    // not started.
    if (!prog.isAbsolute() || !QFileInfo(lanceur).isFile())
        return avertir(QStringLiteral("Fichier introuvable ! ") + QLatin1Char('"') + lanceur + QLatin1Char('"'));
    if (DaaID <= 0)
        return avertir(QStringLiteral("Le document n'est pas renseigné !"));
    // The launcher's password file goes in an exchange folder of its own; the launcher removes it
    // once read, and what it leaves goes at the next exchange or when this program ends.
    FEchangeEchoue = true;
    ViderFichiersEchange();
    QString fichierPass, erreur;
    // The folder must exist before the password file is written in it. The test stops at the first
    // step that fails, and erreur then holds the text of that step.
    if (!PreparerDossierEchange(erreur) || !EcrireFichierPass(QStringLiteral("Lanceur.pass"), fichierPass, erreur))
        return (void)KweMessageDlg::Afficher(erreur, mtError, TMsgDlgButtons{mbOK});
    // The command line names the password file and not the password itself, as other processes can
    // list the arguments of a running program.
    const QStringList arguments{QStringLiteral("-USER=") + User, QStringLiteral("-FICHIERPASS=") + fichierPass,
                                QStringLiteral("-SERVEUR=") + Serveur, QStringLiteral("-BASE=") + Base,
                                QStringLiteral("-DAA_ID=") + QString::number(DaaID)};
    qint64 pid = 0;
    const bool lance = QProcess::startDetached(lanceur, arguments, QString(), &pid);
    if (!lance) {
        // No launcher is there to read and remove the password file, so it is removed here.
        QFile::remove(fichierPass);
        KweMessageDlg::Afficher(QStringLiteral("Impossible de lancer ") + lanceur, mtError, TMsgDlgButtons{mbOK});
    } else
        LaisserEchangeAuProgramme(fichierPass);
    FDernierPid = pid;
}

// ---- Choosing a node, searching ----

bool TGedorim::ChoisirPlanClassement(QString& _ArbogedCh, int& _ArbogedID, bool NiveauDossier)
{
    FActions.Vider();
    TAction& a = AjouterAction(aPlanClass);
    // With a dossier the plan is asked for under its client code. Without one, or when the caller
    // wants the firm's level, GENRE_B_CLIENT takes its place.
    if (NiveauDossier && !CodeDossier.isEmpty())
        a.AjouterParametre(QStringLiteral("ADR_CODE"), ObtenirCodeClient());
    else
        a.AjouterParametre(QStringLiteral("GENRE_B_CLIENT"), QStringLiteral("1"));
    if (_ArbogedID >= 0)
        a.AjouterParametre(QStringLiteral("ARBOGED_ID"), QString::number(_ArbogedID));
    AjouterAction(aFermer);
    // The firm's plan needs no dossier.
    CtrlCodeDossier = false;
    // CtrlCodeDossier is a member that the other exchanges depend on, so it goes back to true
    // right after this call and before any of the early returns.
    const bool execute = Executer(false);
    CtrlCodeDossier = true;
    // Nothing is read after a failed exchange.
    const QString chemin = execute ? CheminReponse(QStringLiteral("PLAN_CLASS_1.xml")) : QString();
    if (chemin.isEmpty())
        return false;
    const QString t = LireFichierReponse(chemin);
    // The caller's node and path change only after an OK reply; a choice given up leaves them as
    // they were.
    if (LireBalise(QStringLiteral("RETOUR"), t) != QLatin1String("OK"))
        return false;
    _ArbogedID = StrToInt(LireBalise(QStringLiteral("ARBOGED_ID"), t));
    _ArbogedCh = FormaterArbogedCH(DecoderXML(LireBalise(QStringLiteral("ARBOGED_CH"), t)));
    return true;
}

// Queues one request per node in a single exchange, then builds a document from each PARAMETRE
// block of the replies that belongs to the dossier. The caller's list is added to, not emptied,
// and a document already in it under the same DAA_ID is not added twice.
void TGedorim::ChercherDocParPlanClas(const TListePlanClas& ListePlanClass, TListeDocument& ListeDocument)
{
    FActions.Vider();
    // Read once: it goes into each request and later serves to compare the client code of the
    // replies.
    const QString code = ObtenirCodeClient();
    for (int i = 0; i < ListePlanClass.Count(); ++i) {
        TAction& a = AjouterAction(aFicheDoc);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), code);
        a.AjouterParametre(QStringLiteral("ARBOGED_ID"), QString::number(ListePlanClass.Lire(i).ArbogedID));
    }
    AjouterAction(aFermer);
    if (!Executer(false))
        return;
    // One reply in error gives up the whole reading: the report is shown and the list stays as the
    // caller passed it.
    if (ExisteErreurReponse(QString())) {
        AfficherBilanReponses();
        return;
    }
    const QList<QPair<int, QString>> cycles = LireCyclesPlanBaseDocuments();
    static const char* const parametres[] = {"DAA_ID", "ADR_CODE", "ARBOGED_ID", "ARBOGED_CH", "EXO_CODE"};
    static const char* const rubriques[] = {"DOC_NOM", "COL_CODE", "DOC_DATE_CREAT", "DOC_NOMFIC_ORIGINE", "EXO_DATE_DEB", "EXO_DATE_FIN"};
    for (const QString& f : ListerFichiersReponse()) {
        // FICHE_DOC has nine characters; replies under other names, such as that of another
        // action, are passed over.
        if (QFileInfo(f).fileName().left(9) != QLatin1String("FICHE_DOC"))
            continue;
        QString texte = LireFichierReponse(f);
        QString bloc = ExtraireBloc(texte, QStringLiteral("ACTION"));
        if (LireBalise(QStringLiteral("RETOUR"), bloc) != QLatin1String("OK"))
            continue;
        // The loop relies on ExtraireBloc taking the block it returns out of bloc: each turn gets
        // the next PARAMETRE, and an empty one ends the reading.
        for (;;) {
            const QString parametre = ExtraireBloc(bloc, QStringLiteral("PARAMETRE"));
            if (parametre.isEmpty())
                break;
            if (DecoderXML(LireBalise(QStringLiteral("ADR_CODE"), parametre)) != code)
                continue;
            auto doc = std::make_unique<TDocument>();
            for (const char* n : parametres)
                doc->Parametres().Ajouter(std::make_unique<TBalise>(QLatin1String(n), DecoderXML(LireBalise(QLatin1String(n), parametre))));
            const int noeud = StrToInt(LireBalise(QStringLiteral("ARBOGED_ID"), parametre));
            const QString rubrique = ExtraireBloc(bloc, QStringLiteral("RUBRIQUE"));
            if (!rubrique.isEmpty())
                for (const char* n : rubriques)
                    doc->Rubriques().Ajouter(std::make_unique<TBalise>(QLatin1String(n), DecoderXML(LireBalise(QLatin1String(n), rubrique))));
            // The rows come in ascending order of node, so the first greater node ends the search.
            // For node 12 and the rows (12, B), (12, D), (15, A), the document gets B and D and
            // the loop stops at 15.
            for (const auto& c : cycles) {
                if (c.first > noeud)
                    break;
                // A cycle without code has no letter to show.
                if (c.first == noeud && !c.second.isEmpty())
                    doc->AjouterCycle(c.second.at(0));
            }
            // Tested once the tags are filled, since the comparison needs DAA_ID; the list then
            // takes ownership of the document.
            if (!ListeDocument.DocumentExiste(*doc))
                ListeDocument.Ajouter(std::move(doc));
        }
    }
}

// The identifiers all go into one action, as repeated DAA_ID rubrics, and no reply is read
// afterwards.
void TGedorim::PreviewListeDocument(const QStringList& ListeDoc)
{
    FActions.Vider();
    TAction& a = AjouterAction(aPreviewListeDoc);
    a.AjouterParametre(QStringLiteral("ADR_CODE"), ObtenirCodeClient());
    for (const QString& id : ListeDoc)
        a.AjouterRubrique(QStringLiteral("DAA_ID"), id);
    Executer(false);
}

// ---- Retrieval and templates ----

bool TGedorim::RecupererDocument()
{
    TAction& a = PreparerEchangeDocuments(aRecupDoc);
    a.AjouterParametre(QStringLiteral("MULTISELECT"), QStringLiteral("NON"));
    a.AjouterParametre(QStringLiteral("RECUPERE"), QStringLiteral("NON"));
    AjouterAction(aFermer);
    // Emptied before the exchange, because the result rests on DaaID alone: a failed exchange or a
    // choice given up must not pass for the document of an earlier call.
    DaaID = -1;
    DocNom.clear();
    ArbogedCH.clear();
    if (!Executer(false))
        return false;
    LireReponseDocumentAffichee(aRecupDoc, QStringLiteral("RECUP_DOC_1.xml"), false, true);
    return DaaID >= 0;
}

// Lets the user choose several documents. The lines come back as identifier;name;node path, and
// the list is emptied when the exchange fails, so former lines do not survive.
void TGedorim::RecupererMultiDocuments(QStringList& ListeDoc, bool AvecExtention)
{
    TAction& a = PreparerEchangeDocuments(aRecupDoc);
    a.AjouterParametre(QStringLiteral("MULTISELECT"), QStringLiteral("OUI"));
    a.AjouterParametre(QStringLiteral("RECUPERE"), QStringLiteral("NON"));
    AjouterAction(aFermer);
    if (!Executer(false)) {
        ListeDoc.clear();
        return;
    }
    LireReponseMultiDocuments(ListeDoc, AvecExtention);
}

// The outcomes are kept apart: errors in the replies are shown, an absent reply file gives an
// empty list without a message, and a reply that is not readable XML gives a warning.
void TGedorim::LireReponseMultiDocuments(QStringList& ListeDoc, bool AvecExtention)
{
    ListeDoc.clear();
    if (ExisteErreurReponse(QString())) {
        AfficherErreursReponse(QString());
        return;
    }
    const QString chemin = CheminReponse(QStringLiteral("RECUP_DOC_1.xml"));
    if (chemin.isEmpty())
        return;
    bool lisible = false;
    ListeDoc = LireListeMultiDocuments(LireFichierReponse(chemin), AvecExtention, lisible);
    if (!lisible)
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la liaison au document !"), mtWarning, TMsgDlgButtons{mbOK});
}

// Walks the children of the root's children. The identifier and node path come from a PARAMETRE
// and the name from the RUBRIQUE after it, so they are carried from one element to the next.
// Lisible is false when the text is not well-formed XML; a readable reply without documents gives
// an empty list with Lisible true.
QStringList LireListeMultiDocuments(const QString& Texte, bool AvecExtention, bool& Lisible)
{
    QStringList liste;
    QDomDocument document;
    Lisible = bool(document.setContent(Texte));
    if (!Lisible)
        return liste;
    QString id, nom, noeud;
    bool rubriqueIgnoree = false;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("PARAMETRE")) {
                // The store's identifiers are numbers; anything else would split the line apart, and
                // such a document's name is not given to the next one.
                id = c.firstChildElement(QStringLiteral("DAA_ID")).text().trimmed();
                // The conversion refuses an empty text and a number beyond 2147483647 as well as
                // letters.
                bool nombre = false;
                id.toInt(&nombre);
                rubriqueIgnoree = !nombre;
                if (!nombre)
                    id.clear();
                noeud = c.firstChildElement(QStringLiteral("ARBOGED_CH")).text();
            } else if (c.tagName() == QLatin1String("RUBRIQUE") && rubriqueIgnoree) {
                // The flag covers a single RUBRIQUE: the one of the refused document is passed
                // over, and the next is read again.
                rubriqueIgnoree = false;
            } else if (c.tagName() == QLatin1String("RUBRIQUE")) {
                nom = c.firstChildElement(QStringLiteral("DOC_NOM")).text();
                // QFileInfo serves here to cut the text after its last dot; the file itself is not
                // looked for.
                const QString suffixe = QFileInfo(c.firstChildElement(QStringLiteral("DOC_NOMFIC_ORIGINE.DOC_TYPE")).text()).suffix();
                if (AvecExtention && !suffixe.isEmpty())
                    nom += QLatin1Char('.') + suffixe;
            }
            // A line is written once both the identifier and the name are known, then all three
            // are cleared so that nothing passes to the next document. Identifier 512, node
            // Social, name Bail and original file scan.pdf give 512;Bail.pdf;Social with
            // AvecExtention, and 512;Bail;Social without.
            if (!id.isEmpty() && !nom.isEmpty()) {
                liste << id + QLatin1Char(';') + nom + QLatin1Char(';') + noeud;
                id.clear();
                nom.clear();
                noeud.clear();
            }
        }
    return liste;
}

// The MODELE mode sets this request apart from that of RecupererDocument. The caller's number is
// overwritten in either case, with -1 when no template came back.
bool TGedorim::RecupDaaIdModele(int& _DaaId)
{
    TAction& a = PreparerEchangeDocuments(aRecupDoc);
    a.AjouterParametre(QStringLiteral("RECUPERE"), QStringLiteral("NON"));
    a.AjouterParametre(QStringLiteral("MODE"), QStringLiteral("MODELE"));
    AjouterAction(aFermer);
    DaaID = -1;
    if (Executer(false))
        LireReponseDocumentAffichee(aRecupDoc, QStringLiteral("RECUP_DOC_1.xml"), false, true);
    _DaaId = DaaID;
    return _DaaId >= 0;
}

bool TGedorim::CreerDocumentModele(int _ArbogedID, TValModele Modele, TExerciceGED)
{
    TAction& a = PreparerEchangeDocuments(aCreeDocModele);
    // A negative node is left out of the request, so the action then names no place for the
    // document.
    if (_ArbogedID >= 0)
        a.AjouterParametre(QStringLiteral("ARBOGED_ID"), QString::number(_ArbogedID));
    a.AjouterParametre(Modele);
    a.AjouterParametreOrigine();
    AjouterAction(aFermer);
    // Cleared so that the final test sees the identifier of this creation and not of an earlier
    // one.
    DaaID = -1;
    DocNom.clear();
    if (!Executer(false))
        return false;
    LireReponseDocumentAffichee(aCreeDocModele, QStringLiteral("CREE_DOC_MODELE_1.xml"), false, true);
    return DaaID >= 0;
}

namespace {
// The identifiers are text because CreerListeDocumentsModeleAuto passes the fields of its lines as
// they stand. A destination of exactly -1 means none and is left out.
void AjouterActionModeleAutoDocuments(TAction& Action, const QString& Modele, const QString& Destination)
{
    Action.AjouterParametre(QStringLiteral("DAA_ID_MODELE"), Modele);
    if (Destination != QLatin1String("-1"))
        Action.AjouterParametre(QStringLiteral("ARBOGED_ID_DESTINATION"), Destination);
    Action.AjouterParametre(QStringLiteral("MODE"), QStringLiteral("MODELE"));
    Action.AjouterParametre(QStringLiteral("MODE"), QStringLiteral("AUTO"));
}
} // namespace

// AfficherMessage governs the display of errors and not the result: a failed exchange and a reply
// without an identifier both end with _DaaId at -1 and false.
bool TGedorim::CreerDocumentModeleAuto(int& _DaaId, int DaaIdModele, int Arboged_DaaId, TExerciceGED ExerciceGED, bool AfficherMessage)
{
    TAction& a = PreparerEchangeDocuments(aCreeDocModele);
    AjouterActionModeleAutoDocuments(a, QString::number(DaaIdModele), QString::number(Arboged_DaaId));
    AjouterElementsExercice(a, ExerciceGED);
    AjouterAction(aFermer);
    DaaID = -1;
    if (Executer(false))
        LireReponseDocumentAffichee(aCreeDocModele, QStringLiteral("CREE_DOC_MODELE_1.xml"), false, AfficherMessage);
    _DaaId = DaaID;
    return _DaaId >= 0;
}

void TGedorim::CreerListeDocumentsModeleAuto(QStringList& ListeResultat, const QStringList& ListeInfos, TExerciceGED ExerciceGED,
                                             bool AfficherMessage)
{
    ListeResultat.clear();
    FActions.Vider();
    AjouterActionClient(true, false);
    QStringList cles;
    for (const QString& info : ListeInfos) {
        // The keys are kept in the order of the actions, as the number in the reply's file name is
        // the one link between a reply and its line.
        cles << info.section(QLatin1Char(';'), 0, 0);
        TAction& a = AjouterAction(aCreeDocModele);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), ObtenirCodeClient());
        AjouterActionModeleAutoDocuments(a, info.section(QLatin1Char(';'), 1, 1), info.section(QLatin1Char(';'), 2));
        AjouterElementsExercice(a, ExerciceGED);
    }
    AjouterAction(aFermer);
    const bool execute = Executer(false);
    for (int k = 1; k <= cles.size(); ++k) {
        // Reset at each turn, or a creation without an identifier would repeat that of the line
        // before.
        DaaID = -1;
        // The reply is read by file, so an error in one creation is not shown again for the
        // others.
        if (execute)
            LireReponseDocumentAffichee(aCreeDocModele, QStringLiteral("CREE_DOC_MODELE_%1.xml").arg(k), true, AfficherMessage);
        ListeResultat << QString::number(DaaID) + QLatin1Char(';') + cles[k - 1];
    }
}

} // namespace ged
