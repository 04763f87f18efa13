// EDI filing through the client service's filing portal.
#include "clientservice/U_WSTelvix.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace oxa {

// Files EDI declarations with the Telvix portal and follows them up in the accounting database.
// The oxa classes pass calls to the proxy and hold one shared instance; TWSTelvix adds the
// credentials, the archiving of filed documents and a process-wide record of pending deposits.
// Initialisation comes first, since it hands over the accounts and opens that record.
// DeposerDocument then stores each deposit identifier with the declarations found in the file, and
// RenseignerGUIDDepot writes them to GEN_EDI_TDFC and closes the record. RecupererReponse later
// reads the identifiers back from that table to fetch the reports.
TKWEWSTelvixBase::TKWEWSTelvixBase() { AffecterTraces(NomClasse()); }

void TKWEWSTelvixBase::ParametrerIdentifiants(const QString& UtilisateurMarqueBlanche, const QString& MotDePasseMarqueBlanche,
                                              const QString& UtilisateurCabinet, const QString& MotDePasseCabinet)
{
    FProxy->ParametrerIdentifiants(UtilisateurMarqueBlanche, MotDePasseMarqueBlanche, UtilisateurCabinet, MotDePasseCabinet);
}

void TKWEWSTelvixBase::ParametrerIdentifiants(const QString& aUtilisateurCabinet, const QString& aMotDePasseCabinet)
{
    FProxy->ParametrerIdentifiants(aUtilisateurCabinet, aMotDePasseCabinet);
}

bool TKWEWSTelvixBase::ParametrerCheminReception(const QString& CheminReception)
{
    return FProxy->ParametrerCheminReception(CheminReception);
}

QString TKWEWSTelvixBase::DeposerDocument(const QString& NomEnvoi, int TeleProcedure, const QString& CheminFichier, bool EnvoiReel)
{
    return FProxy->DeposerDocument(NomEnvoi, TeleProcedure, CheminFichier, EnvoiReel);
}

namespace {
// Takes ownership of the array and frees it on return, once its texts are in the list. A null
// array gives an empty list, so callers need no test of their own.
QStringList TextesTelvixOxa(std::unique_ptr<StringArray> Tableau)
{
    QStringList l;
    if (!Tableau)
        return l;
    const int n = Tableau->Length();
    for (int i = 0; i < n; ++i)
        l << Tableau->Get(i);
    return l;
}

// Returns a reference to the holder itself, so that GetInstance can fill it and LiberationInstance
// can empty it.
std::unique_ptr<TKWEWSTelvix>& InstanceTelvixOxa()
{
    static std::unique_ptr<TKWEWSTelvix> instance;
    return instance;
}
}   // namespace

QStringList TKWEWSTelvixBase::RecupererCR(const QString& DeclarationID, bool RecupACS, bool EnvoiReel)
{
    QStringList noms;
    // Keeps the file name alone: C:\Recu\cr.txt becomes C:/Recu/cr.txt, then cr.txt. Backslashes
    // are converted first because the cut is made on the slash; a text without a separator is kept
    // whole.
    for (const QString& chemin : TextesTelvixOxa(FProxy->RecupererCR(DeclarationID, RecupACS, EnvoiReel)))
        noms << QString(chemin).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    return noms;
}

QStringList TKWEWSTelvixBase::RecupererDeclarationsID(const QString& DepotId, bool EnvoiReel)
{
    return TextesTelvixOxa(FProxy->RecupererDeclarationsID(DepotId, EnvoiReel));
}

TWSTelvixIdentDest TKWEWSTelvixBase::RecupererIdentifiantDestinataire(const QString& DeclarationId)
{
    TWSTelvixIdentDest r;
    const std::unique_ptr<StringArray> t = FProxy->RecupererIdentifiantDestinataire(DeclarationId);
    // When the proxy returns no array, both fields keep their default values.
    if (t) {
        r.Destinataire = t->Get(0);
        r.Infent = t->Get(1);
    }
    return r;
}

// The holder keeps ownership: callers must not delete the pointer, nor keep it beyond
// LiberationInstance.
TKWEWSTelvix* TKWEWSTelvix::GetInstance()
{
    auto& instance = InstanceTelvixOxa();
    if (!instance)
        instance.reset(new TKWEWSTelvix());
    return instance.get();
}

void TKWEWSTelvix::LiberationInstance() { InstanceTelvixOxa().reset(); }

}   // namespace oxa

namespace {

struct TEtatWSTelvix {
    // Unset means that no successful Initialisation is in force; an empty map means ready, with
    // nothing filed yet. DeposerDocument relies on this difference.
    std::optional<std::map<QString, QStringList>> DepotsEnCours;
    QString MessageDepot;
};

TEtatWSTelvix& EtatWSTelvix()
{
    static TEtatWSTelvix etat;
    return etat;
}

const QString KCleReglagesTelvix = QStringLiteral("Software\\MERIL-TASKA\\Global");
constexpr uint8_t KCleMotDePasseTelvix = 0xA7;

// A setting of the user, else of the machine, else its default; only a failure is logged.
QString ReglageTelvix(const QString& Valeur, const QString& Defaut)
{
    QString v;
    // Both reads share one try block: if the user's key throws, the machine's key is not read and
    // the default is returned.
    try {
        v = KWERegistre::Lire(HKEY_CURRENT_USER, KCleReglagesTelvix, Valeur);
        if (v.isEmpty())
            v = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleReglagesTelvix, Valeur);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Lecture du réglage %1 impossible : %2").arg(Valeur, QString::fromUtf8(e.what())));
    }
    return v.isEmpty() ? Defaut : v;
}

// A text field of the open dossier's PARAMETRE row ("" when the row or the column is missing).
QString ParametreDossierTelvix(const QString& Champ)
{
    auto q = OuvrirParametreDossier();
    if (q->Eof())
        return QString();
    TField* f = q->FindField(Champ);
    return f ? f->AsString() : QString();
}

// A text field of the open firm's CABINET row, read by its bound code.
QString CabinetTelvix(const QString& Champ)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT * FROM CABINET WHERE CAB_CODE = :CAB_CODE"), false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(DataModuleBDDCommun()->EnregCabinet().CAB_CODE);
    q->Open();
    if (q->Eof())
        return QString();
    TField* f = q->FindField(Champ);
    return f ? f->AsString() : QString();
}

bool UtiliseServiceTelvix()
{
    // The dossier code is tested first, so PARAMETRE is not read without an open dossier. Only the
    // user name decides: a dossier with a name but no password still counts as having its own
    // account.
    return !DataModuleBDDCommun()->EnregDossier().DOS_CODE.isEmpty() && !ParametreDossierTelvix(QStringLiteral("PAR_WS_TELVIX_UTIL")).isEmpty();
}

}   // namespace

bool TWSTelvix::Initialisation()
{
    QString utilisateur, motDePasse;
    // Name and password come from the same source, the dossier or the firm; they are never mixed.
    if (UtiliseServiceTelvix()) {
        utilisateur = ParametreDossierTelvix(QStringLiteral("PAR_WS_TELVIX_UTIL"));
        motDePasse = ParametreDossierTelvix(QStringLiteral("PAR_WS_TELVIX_MDP"));
    } else {
        utilisateur = CabinetTelvix(QStringLiteral("CAB_WS_TELVIX_UTIL"));
        motDePasse = CabinetTelvix(QStringLiteral("CAB_WS_TELVIX_MDP"));
    }
    motDePasse = DecrypterMotDePasse(motDePasse, KCleMotDePasseTelvix);
    // The portal partner's account is a setting (neither it nor the firm's password is logged).
    oxa::TKWEWSTelvix* telvix = oxa::TKWEWSTelvix::GetInstance();
    telvix->ParametrerIdentifiants(ReglageTelvix(QStringLiteral("UtilisateurPartenaireTelvix"), QStringLiteral("TELVIX")),
                                   ReglageTelvix(QStringLiteral("MotDePassePartenaireTelvix"), QString()), utilisateur, motDePasse);
    // This result alone decides success, as ParametrerIdentifiants returns nothing. The reception
    // folder comes from the firm even when the account is the dossier's.
    const bool ok = telvix->ParametrerCheminReception(CabinetTelvix(QStringLiteral("CAB_ENVOIMAIL_RECEP")));
    if (ok)
        EtatWSTelvix().DepotsEnCours.emplace();
    return ok;
}

QString TWSTelvix::IdentifiantDepot(const QString& Reponse)
{
    // Finds the first group of 8-4-4-4-12 characters anywhere in the answer. Only capitals and
    // digits match, so an identifier in lower case gives an empty result, which DeposerDocument
    // treats as a failed filing.
    static const QRegularExpression forme(QStringLiteral("[A-Z0-9]{8}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{12}"));
    const QRegularExpressionMatch m = forme.match(Reponse);
    return m.hasMatch() ? m.captured(0) : QString();
}

QStringList TWSTelvix::IdentifiantsDeclaration(const QString& PremiereLigne)
{
    // At least one letter, digit or underscore must follow the prefix, and the first other
    // character ends the identifier. A line holding INFENT12:BALANC_7:INFENT12 yields INFENT12
    // once, then BALANC_7; the final sort returns BALANC_7, INFENT12.
    static const QRegularExpression infent(QStringLiteral("(INFENT[a-zA-Z0-9_]+)"));
    static const QRegularExpression balanc(QStringLiteral("(BALANC[a-zA-Z0-9_]+)"));
    QStringList l;
    for (const QRegularExpression* e : {&infent, &balanc})
        for (auto it = e->globalMatch(PremiereLigne); it.hasNext();) {
            const QString id = it.next().captured(1);
            if (!l.contains(id))
                l << id;
        }
    l.sort();
    return l;
}

QString TWSTelvix::DossierHistorique(TTeleProcedureWSTelvix TeleProcedure)
{
    switch (TeleProcedure) {
    case TTeleProcedureWSTelvix::TDFC: return QStringLiteral("Historique/TDFC");
    case TTeleProcedureWSTelvix::TVA: return QStringLiteral("Historique/TVA");
    case TTeleProcedureWSTelvix::PAIEMENT: return QStringLiteral("Historique/PAYE");
    case TTeleProcedureWSTelvix::REQUETE: return QStringLiteral("Historique/REQUETE");
    case TTeleProcedureWSTelvix::PART: return QStringLiteral("Historique/PART");
    // An empty result means no history subfolder, and ArchiverFichier then archives next to the
    // source.
    default: return QString();
    }
}

// Moves a filed document into its history folder under a time-stamped name. CheminFichier is both
// input and output: it receives the new path on success and is left unchanged whenever false is
// returned.
bool TWSTelvix::ArchiverFichier(QString& CheminFichier, TTeleProcedureWSTelvix TeleProcedure, const QDateTime& Maintenant)
{
    const QString chemin = QString(CheminFichier).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo source(chemin);
    const QString nom = source.fileName();
    // A name that could leave the history folder is refused.
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String("..") || nom.contains(QLatin1Char('/')))
        return false;
    const QString sousDossier = DossierHistorique(TeleProcedure);
    const QString dossier = sousDossier.isEmpty() ? source.path() : QDir(source.path()).filePath(sousDossier);
    if (!QDir().mkpath(dossier))
        return false;
    // For C:/Envoi/tva.edi and TVA, the target lies in C:/Envoi/Historique/TVA and is named #,
    // twelve digits of date and time, then -tva.edi.
    const QString cible = QDir(dossier).filePath(QStringLiteral("#") + Maintenant.toString(QStringLiteral("yyyyMMddHHmm")) +
                                                 QLatin1Char('-') + nom);
    // Compares the folder the target would really land in with the intended one, before anything
    // is written.
    if (QFileInfo(cible).absolutePath() != QFileInfo(dossier).absoluteFilePath())
        return false;
    // QFile::copy does not overwrite, so archiving the same name twice within one minute returns
    // false the second time and leaves the source where it is.
    if (!QFile::copy(chemin, cible))
        return false;
    // Done only after a successful copy, so the document exists in at least one place at every
    // moment.
    QFile::remove(chemin);
    CheminFichier = cible;
    return true;
}

bool TWSTelvix::DeposerDocument(const QString& NomEnvoi, TTeleProcedureWSTelvix TeleProcedure, QString& CheminFichier,
                                bool EnvoiReel, bool VoirConfirmation, bool AfficherMessage)
{
    TEtatWSTelvix& etat = EtatWSTelvix();
    bool succes = false;
    try {
        const QString reponse = oxa::TKWEWSTelvix::GetInstance()->DeposerDocument(NomEnvoi, TeleProcedure, CheminFichier, EnvoiReel);
        // Only the matched identifier is kept (never the rest of the answer).
        const QString depot = IdentifiantDepot(reponse);
        // This exception is caught at the end of the same try block: it is logged, succes stays
        // false and the caller gets false, not an exception.
        if (depot.isEmpty())
            throw EKWEException(QStringLiteral("TWSTelvix.DeposerDocument"),
                                QStringLiteral("Identifiant de dépôt absent de la réponse du portail : ") + reponse);
        // Set before the file is read, because the portal has already accepted the deposit. An
        // error while looking for declarations is logged but no longer turns the filing into a
        // failure.
        succes = true;
        QFile f(CheminFichier);
        QString premiere;
        // Only the first line is examined, up to 1 << 20 = 1048576 bytes. A file that cannot be
        // opened leaves the line empty, which ends in the log entry about the missing number.
        if (f.open(QIODevice::ReadOnly))
            premiere = AnsiToString(f.readLine(1 << 20));
        const QStringList declarations = IdentifiantsDeclaration(premiere);
        if (declarations.isEmpty())
            KWELog::Signaler(QStringLiteral("Le numéro INFENT permettant l'identification est introuvable dans le fichier"));
        // A deposit without declarations is stored too, with an empty list that later produces no
        // UPDATE.
        if (etat.DepotsEnCours)
            (*etat.DepotsEnCours)[depot] = declarations;
        else
            KWELog::Signaler(QStringLiteral("TWSTelvix.DeposerDocument : dépôt %1 non conservé, Initialisation n'a pas réussi").arg(depot));
    } catch (const std::exception& e) {
        LancerException(e);
    }
    if (succes) {
        // Must follow the reading above, since archiving moves the file. A TVA document in client
        // access mode stays in place and CheminFichier keeps its value. The archiving result does
        // not change the answer: the filing itself has succeeded.
        if (!(DataModuleBDDCommun()->ModeAccesClient() && TeleProcedure == TTeleProcedureWSTelvix::TVA))
            ArchiverFichier(CheminFichier, TeleProcedure, QDateTime::currentDateTime());
        // The text is stored for MessageDepot, not shown here. VoirConfirmation counts only on
        // success and AfficherMessage only on failure; when the relevant flag is false, the
        // previous message remains.
        if (VoirConfirmation)
            etat.MessageDepot = QStringLiteral("Le fichier est déposé auprès du portail Telvix !");
    } else if (AfficherMessage) {
        etat.MessageDepot = oxa::TKWEWSTelvix::GetInstance()->GetMessageErreur();
    }
    return succes;
}

void TWSTelvix::RenseignerGUIDDepot()
{
    TEtatWSTelvix& etat = EtatWSTelvix();
    if (!etat.DepotsEnCours)
        return;
    // Forgotten also when a statement fails.
    const std::map<QString, QStringList> depots = std::move(*etat.DepotsEnCours);
    // Needed after the move, since a moved-from optional still holds a value. From here on, new
    // deposits are logged as not kept until Initialisation succeeds again.
    etat.DepotsEnCours.reset();
    for (const auto& [depot, declarations] : depots)
        for (const QString& declaration : declarations) {
            // One statement per declaration: a deposit with two declarations writes the same
            // GET_GUID to the rows of both GET_NUM values.
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                          QStringLiteral("UPDATE GEN_EDI_TDFC SET GET_GUID = :GET_GUID, GET_TYPE_DEPOT = \"P\", "
                                                         "GET_PORTAIL = \"A\" WHERE GET_NUM = :GET_NUM"),
                                          false);
            q->ParamByName(QStringLiteral("GET_GUID")).SetAsString(depot);
            q->ParamByName(QStringLiteral("GET_NUM")).SetAsString(declaration);
            q->ExecSQL();
        }
}

void TWSTelvix::RecupererReponse(TDateTime DateDebut, TDateTime DateFin)
{
    int a1 = 0, m1 = 0, j1 = 0, a2 = 0, m2 = 0, j2 = 0;
    DecodeDate(DateDebut, a1, m1, j1);
    DecodeDate(DateFin, a2, m2, j2);
    // Dates are passed as year, month and day numbers, so the query does not depend on a regional
    // date format. Any time of day in the parameters is dropped and both bounds are included. Rows
    // whose GET_FIC_MOTIF_ARS is already filled are left out.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                  QStringLiteral("SELECT GET_GUID FROM GEN_EDI_TDFC WHERE GET_TYPE_DECL = \"L\" AND GET_DATE >= "
                                                 "DATESERIAL(%1, %2, %3) AND GET_DATE <= DATESERIAL(%4, %5, %6) AND GET_FIC_MOTIF_ARS = \"\"")
                                      .arg(a1)
                                      .arg(m1)
                                      .arg(j1)
                                      .arg(a2)
                                      .arg(m2)
                                      .arg(j2));
    while (!q->Eof()) {
        // The returned names are not used; the call is made for what the service does with the
        // report. An exception is not caught here and would end the loop with the remaining rows
        // unprocessed.
        RecupererCR(q->FieldByName(QStringLiteral("GET_GUID"))->AsString(), true, true);
        q->Next();
    }
}

QStringList TWSTelvix::RecupererCR(const QString& DeclarationId, bool RecupACS, bool EnvoiReel)
{
    return oxa::TKWEWSTelvix::GetInstance()->RecupererCR(DeclarationId, RecupACS, EnvoiReel);
}

QStringList TWSTelvix::RecupererDeclarationsId(const QString& DepositId, bool EnvoiReel)
{
    return oxa::TKWEWSTelvix::GetInstance()->RecupererDeclarationsId(DepositId, EnvoiReel);
}

TWSTelvixIdentDest TWSTelvix::RecupererIdentifiantDestinataire(const QString& DeclarationId)
{
    return oxa::TKWEWSTelvix::GetInstance()->RecupererIdentifiantDestinataire(DeclarationId);
}

TTeleProcedureWSTelvix TWSTelvix::WSJDCTypeToTelvixType(TTypeGenerationEDI TypeEDI)
{
    switch (TypeEDI) {
    case TTypeGenerationEDI::tgeEDITVA: return TTeleProcedureWSTelvix::TVA;
    case TTypeGenerationEDI::tgeEDIPAYE: return TTeleProcedureWSTelvix::PAIEMENT;
    case TTypeGenerationEDI::tgeEDIREQUETE: return TTeleProcedureWSTelvix::REQUETE;
    case TTypeGenerationEDI::tgeEDIPART: return TTeleProcedureWSTelvix::PART;
    // Every type not listed above is filed as TDFC, so a new kind of EDI needs its own case if it
    // is to go elsewhere.
    default: return TTeleProcedureWSTelvix::TDFC;
    }
}

// Despite its name it throws nothing on: it writes the error to the log and returns, which lets
// DeposerDocument carry on to its failure branch.
void TWSTelvix::LancerException(const std::exception& E)
{
    KWELog::Signaler(QStringLiteral("Une erreur est survenue lors de l'appel aux API Telvix"));
    KWELog::Signaler(QString::fromUtf8(E.what()));
    QString complet;
    // Asking for the full message can itself throw. That is absorbed, so it cannot escape from the
    // catch block that called this method, and the last entry is logged with an empty detail.
    try {
        complet = oxa::TKWEWSTelvix::GetInstance()->RecupererMessageErreurComplet();
    } catch (const std::exception&) {
    }
    KWELog::Signaler(QStringLiteral("Erreur DLL COM Telvix : ") + complet);
}

// Frees the shared instance only; pending deposits and the last message remain. The next use
// builds a new object, so Initialisation has to run again to give it the accounts.
void TWSTelvix::Liberation() { oxa::TKWEWSTelvix::LiberationInstance(); }

QString TWSTelvix::MessageDepot() { return EtatWSTelvix().MessageDepot; }
// Gives a reference to the live state, not a copy: its content changes with later filings and
// disappears after RenseignerGUIDDepot. Test that it is set before reading the map.
const std::optional<std::map<QString, QStringList>>& TWSTelvix::DepotsEnCours() { return EtatWSTelvix().DepotsEnCours; }

void TWSTelvix::Reinitialiser()
{
    Liberation();
    // Assigning a new state clears the message and leaves the map unset, as at process start.
    EtatWSTelvix() = TEtatWSTelvix();
}
