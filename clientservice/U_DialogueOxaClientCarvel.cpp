/*
 * Runs the deposit operations (types, documents, transfers, downloads) on the KWECarvel proxy or,
 * in client web-access mode, on the web portal. The base class creates the proxy once, in its
 * constructor, and copies its answers into plain records, freeing each returned object on the way.
 * Listings start from identifier texts, which are turned into records one proxy call at a time.
 * The derived class looks at the access mode, and its two static methods build a portal request in
 * that mode. A connection and a dossier choice come before the document calls, as
 * NombreDocumentDisponibleACVE shows.
 */
#include "clientservice/U_DialogueOxaClientCarvel.h"

#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_WebPostService.h"
#include "platform/win/Identite.h"

#include <QBuffer>
#include <QUrl>
#include <limits>

namespace oxa {

namespace {

bool ModeAccesClientCarvel()
{
    return DataModuleBDDCommun()->ModeAccesClient();
}

// Ignores surrounding blanks: " 12 " gives 12, while "" or "12a" raises EConvertError with the
// original text. Where a blank is a normal answer it must be tested first, as TransfertBase does.
qint32 EntierCarvel(const QString& Texte)
{
    bool ok = false;
    const qint32 n = Texte.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(Texte));
    return n;
}

// Takes ownership of the array, which is freed on return, also when Get raises. A null array gives
// an empty list, so callers can loop over the result without testing.
QStringList ChainesCarvel(std::unique_ptr<StringArray> Tableau)
{
    QStringList l;
    if (!Tableau)
        return l;
    const qint32 n = Tableau->Length();
    for (qint32 i = 0; i < n; ++i)
        l << Tableau->Get(i);
    return l;
}

// A post service set up for the portal, with the session's identifier (and connection name) in its
// headers. Plain HTTP is accepted for the loopback interface only.
std::unique_ptr<TWebPostService> ServicePortailCarvel(bool AvecCnx)
{
    auto service = std::make_unique<TWebPostService>();
    ParametrerServiceNorvik(*service);
    // Compared without its port and in lower case: "LOCALHOST:8080" gives "localhost". A refused
    // server raises before the session identifier is read.
    const QString hote = service->Server().section(QLatin1Char(':'), 0, 0).toLower();
    if (!service->ModeHttps() && hote != QLatin1String("127.0.0.1") && hote != QLatin1String("localhost"))
        throw EGestion(QStringLiteral("Le portail \"%1\" doit être joint en HTTPS !").arg(service->Server()));
    // Port 0 counts as the default, like 443 with HTTPS and 80 without. Another port is appended
    // unless the server text already has one: "portail" with port 8443 becomes "portail:8443",
    // "portail:9000" stays as it is.
    const bool portDefaut = service->Port() == 0 || service->Port() == (service->ModeHttps() ? 443 : 80);
    if (!portDefaut && !service->Server().contains(QLatin1Char(':')))
        service->SetServer(service->Server() + QLatin1Char(':') + QString::number(service->Port()));
    QString entete = service->Header() + QStringLiteral("\r\nUUID: ") + KWEParametre::Lire(QStringLiteral("/UUID=")).trimmed();
    if (AvecCnx && KWEParametre::Existe(QStringLiteral("/CNX=")))
        entete += QStringLiteral("\r\nCNX: ") + KWEParametre::Lire(QStringLiteral("/CNX="));
    service->SetHeader(entete);
    return service;
}

// Runs the request; a failure raises EGestion with the portal's own error text when it sent one.
void ExecuterPortailCarvel(TWebPostService& Service)
{
    // The service's error text is looked at for a service failure only; a connection failure uses
    // its own message. Exceptions of other types pass through unchanged.
    try {
        carvel::TWebServiceNorvik::ExecuterRequete(Service);
    } catch (const EWebPostService& e) {
        throw EGestion(Service.KWEError().isEmpty() ? e.Message() : Service.KWEError());
    } catch (const EWebPostConnexion& e) {
        throw EGestion(e.Message());
    }
}

}   // namespace

// ---- TCarvelOxaBase

TCarvelOxaBase::TCarvelOxaBase() : TCarvelOxaBase(true) {}

// Without a proxy FDepot stays null for the object's whole life. The connection methods, the
// dossier choice, the error texts and TransfertBase test for that; the other operations use FDepot
// directly and need an object built with a proxy.
TCarvelOxaBase::TCarvelOxaBase(bool AvecProxy)
{
    if (AvecProxy)
        FDepot = KWECarvel::Create();
}

TCarvelOxaBase::~TCarvelOxaBase()
{
    if (!FDepot)
        return;
    // Each call has its own try, so a failing Deconnect does not prevent the second one, and a
    // standard exception is reported instead of leaving the destructor, which would end the
    // program.
    for (auto op : {&KWECarvel::Deconnect, &KWECarvel::SupprimerConnexionsEnAttente}) {
        try {
            (FDepot.get()->*op)();
        } catch (const std::exception& e) {
            SignalerEchecFermeture(KWECarvel::NomTypeNETClasse(), e);
        }
    }
}

QString TCarvelOxaBase::GetMessageErreur() const { return FDepot ? FDepot->errmsg() : QString(); }
QString TCarvelOxaBase::GetMessageErreurComplet() const { return FDepot ? FDepot->errmsgcomplet() : QString(); }

bool TCarvelOxaBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                               const QString& NomBase)
{
    return FDepot && FDepot->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TCarvelOxaBase::ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                      const QString& NomBase)
{
    return FDepot && FDepot->ConnectService(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TCarvelOxaBase::DefinirCodeDossier(const QString& CodeDossier, const QString& Siret)
{
    if (!FDepot)
        return false;
    return CodeDossier.isEmpty() ? FDepot->SetCodeDossierFromSiret(Siret) : FDepot->SetCodeDossier(CodeDossier);
}

bool TCarvelOxaBase::DeposerDocument(const QString& NomFichier, const QString& TypeDepot)
{
    // The type object is only lent to the deposit call, so it has to stay alive until that call
    // returns.
    const std::unique_ptr<KWETypeCarvel> type = FDepot->getType(TypeDepot);
    return FDepot->stockDocument(NomFichier, type.get());
}

bool TCarvelOxaBase::DeposerDocumentDecoupe(const QString& Nom, const QString& TypeDepot, const QString& Directory)
{
    try {
        const std::unique_ptr<StringArray> fichiers = StringArray::Create(1);
        fichiers->SetMethod(0, Nom);
        const std::unique_ptr<KWETypeCarvel> type = FDepot->getType(TypeDepot);
        return FDepot->StockDocumentDecoupeOK(fichiers.get(), type.get(), Directory);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCarvelOxaBase::SupprimerDocument(int DocID) { return FDepot->supprimeDocument(QString::number(DocID)); }

carvel::TArrayOfKweTypeCarvel TCarvelOxaBase::Types(TypeFacture TFact)
{
    const QStringList ids = ChainesCarvel(TFact == tfAchat   ? FDepot->getIDTypesFacturesAchats()
                                          : TFact == tfVente ? FDepot->getIDTypesFacturesVentes()
                                                             : FDepot->getIDTypes());
    carvel::TArrayOfKweTypeCarvel types(size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const std::unique_ptr<KWETypeCarvel> t = FDepot->getType(ids[i]);
        // A type the proxy does not return keeps its slot, with Id 0 and an empty label, so entry
        // i still answers to identifier i. A type whose id is not a number raises and no list is
        // returned.
        types[size_t(i)].Id = t ? EntierCarvel(t->id()) : 0;
        types[size_t(i)].Libelle = t ? t->Libelle() : QString();
    }
    return types;
}

// Keeps the first type of each list. An empty list leaves the field as it was, which at the start
// is Id 0 with the label "Tous".
void TCarvelOxaBase::RenseignerType()
{
    const carvel::TArrayOfKweTypeCarvel ventes = Types(tfVente);
    if (!ventes.empty())
        FCarvelFactureVente = ventes.front();
    const carvel::TArrayOfKweTypeCarvel achats = Types(tfAchat);
    if (!achats.empty())
        FCarvelFactureAchat = achats.front();
}

// A null CheminDocument selects the proxy call without a path; an empty path is still passed on as
// one. The result is -1 without a proxy, 0 for a blank answer, else the number answered, with
// EConvertError when it is not a number.
int TCarvelOxaBase::TransfertBase(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                                  const QString* CheminDocument)
{
    if (!FDepot)
        return -1;
    int annee = 0, mois = 0, jour = 0;
    DecodeDate(DateDoc, annee, mois, jour);
    // Eight zero-padded digits: 7 March 2024 gives "20240307". The time part of DateDoc is
    // dropped.
    const QString date = QString::asprintf("%04d%02d%02d", annee, mois, jour);
    const QString reponse =
        CheminDocument
            ? FDepot->transfertDocumentEnGed(QString::number(DocID), QString::number(ArbogedID), *CheminDocument, date, Nom)
            : FDepot->transfertDocumentEnGed(QString::number(DocID), QString::number(ArbogedID), date, Nom);
    return reponse.trimmed().isEmpty() ? 0 : EntierCarvel(reponse);
}

int TCarvelOxaBase::TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                                           const QString& CheminDocument)
{
    return TransfertBase(DocID, ArbogedID, DateDoc, Nom, &CheminDocument);
}

int TCarvelOxaBase::TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom)
{
    return TransfertBase(DocID, ArbogedID, DateDoc, Nom, nullptr);
}

// An empty path from the proxy is logged with the full error text, then returned for the caller to
// test.
QString TCarvelOxaBase::ExtraireDocument(qint64 DocID, const QString& CheminDocument)
{
    const QString chemin = FDepot->getDocument(QString::number(DocID), CheminDocument);
    if (chemin.isEmpty())
        KWELog::Ecrire(QStringLiteral("Erreur de récupération du fichier Carvel n°%1 : %2").arg(DocID).arg(FDepot->errmsgcomplet()));
    return chemin;
}

QString TCarvelOxaBase::ExtraireDocument(qint64 DocID)
{
    const QString chemin = FDepot->getDocument(QString::number(DocID));
    if (chemin.isEmpty())
        KWELog::Ecrire(QStringLiteral("Erreur de récupération du fichier Carvel n°%1 : %2").arg(DocID).arg(FDepot->errmsgcomplet()));
    return chemin;
}

void TCarvelOxaBase::LibererDocument(qint64 DocID) { FDepot->libereDocument(QString::number(DocID)); }
bool TCarvelOxaBase::ReserverDocument(qint64 DocID) { return FDepot->reserveDocument(QString::number(DocID)); }
QString TCarvelOxaBase::RecupererOCRDocument(qint64 DocID) { return FDepot->getOCRDocument(QString::number(DocID)); }
QString TCarvelOxaBase::RecupererOCRDocument(qint64 DocID, const QString& CheminDocument)
{
    return FDepot->getOCRDocument(QString::number(DocID), CheminDocument);
}

carvel::TypeInfoDocCarvel TCarvelOxaBase::RecupererInfosDocument(qint64 DocID)
{
    carvel::TypeInfoDocCarvel r;
    try {
        const std::unique_ptr<KWEInfoDocCarvel> d = FDepot->getInfoDocument(QString::number(DocID));
        // Raised to reach the catch below, so that a missing document and a failed read give the
        // same record.
        if (!d)
            throw EConvertError(QStringLiteral("Document absent"));
        r.ID = d->id();
        r.NumID = DocID;
        r.NomFichier = d->nomFichier();
        r.Reserve = d->reserve();
        const std::unique_ptr<KWETypeCarvel> type = d->typeNET();
        // 0 stands for a document without a type, -1 (below) for a failed read. The label is not
        // filled here.
        r.Type.Id = type ? EntierCarvel(type->id()) : 0;
        r.PrisEnCompte = d->prisEnCompte();
        r.Decouper = d->decoupe();
        r.Commentaire = d->commentaire();
        r.FacturX = d->facturX();
        r.StatutZuzo = d->pdociZuzo();
        r.EtatOCR = d->OcrEtat();
    } catch (const std::exception&) {
        // Rebuilt because the failure may come after several fields were filled, for example on a
        // type id that is not a number. NumID is put back so that the record still tells which
        // document was asked for.
        r = carvel::TypeInfoDocCarvel();
        r.NumID = DocID;
        r.Type.Id = -1;
        r.FacturX = true;
    }
    return r;
}

void TCarvelOxaBase::RecupererTypesDocuments(carvel::TListeTypeDocument& Liste)
{
    // Cleared before the proxy is asked, so a failure leaves an empty list rather than the
    // previous types.
    Liste.Clear();
    carvel::TArrayOfKweTypeCarvel types = Types(tfTous);
    // Each type gets its family from the purchase and sale lists: the baskets of purchases and of
    // sales choose their types by it.
    const auto identifiants = [](const QStringList& Textes) {
        // Unlike EntierCarvel, this skips a text that is not a number, since it could match no
        // type's Id.
        QList<int> ids;
        for (const QString& t : Textes) {
            bool ok = false;
            const int id = t.trimmed().toInt(&ok);
            if (ok)
                ids << id;
        }
        return ids;
    };
    const QList<int> achats = identifiants(ChainesCarvel(FDepot->getIDTypesFacturesAchats()));
    const QList<int> ventes = identifiants(ChainesCarvel(FDepot->getIDTypesFacturesVentes()));
    // Purchases are tested first. With purchases 3 and 4 and sales 4 and 5, type 4 gets the
    // purchase family, type 5 the sale family and type 9 an empty one.
    for (carvel::TypeCarvel& t : types)
        t.Famille = achats.contains(t.Id)   ? carvel::FamilleFacturesAchat
                    : ventes.contains(t.Id) ? carvel::FamilleFacturesVente
                                            : QString();
    Liste.ChargerParRecordDLLCom(types);
}

void TCarvelOxaBase::RecupererTypesDocumentsAchat(carvel::TListeTypeDocument& Liste)
{
    Liste.Clear();
    carvel::TArrayOfKweTypeCarvel types = Types(tfAchat);
    for (carvel::TypeCarvel& t : types)
        t.Famille = carvel::FamilleFacturesAchat;
    Liste.ChargerParRecordDLLCom(types);
}

void TCarvelOxaBase::RecupererTypesDocumentsVente(carvel::TListeTypeDocument& Liste)
{
    Liste.Clear();
    carvel::TArrayOfKweTypeCarvel types = Types(tfVente);
    for (carvel::TypeCarvel& t : types)
        t.Famille = carvel::FamilleFacturesVente;
    Liste.ChargerParRecordDLLCom(types);
}

// Puts the type matching IdId and the reservation state in a filter, then reads each document the
// filter returns. The records reach Liste only at the end, so an exception on the way leaves it
// empty.
void TCarvelOxaBase::RecupererDocuments(int IdId, bool DocumentReserve, carvel::TListeDocument& Liste)
{
    KWELog::Ecrire(QStringLiteral("GetDocuments: %1").arg(IdId));
    Liste.Clear();
    const std::unique_ptr<KWEFiltreDocCarvel> filtre = KWEFiltreDocCarvel::Create();
    // Declared outside the loop so that the type object is still alive when the filter is used
    // after it.
    std::unique_ptr<KWETypeCarvel> type;
    for (const QString& id : ChainesCarvel(FDepot->getIDTypes())) {
        bool ok = false;
        // The test of ok is needed because a failed conversion gives 0, which would match an IdId
        // of 0.
        if (id.trimmed().toInt(&ok) == IdId && ok) {
            type = FDepot->getType(id);
            filtre->typeNET(type.get());
            break;
        }
    }
    filtre->reserve(DocumentReserve);
    carvel::TArrayOfInfoDocCarvel infos;
    for (const QString& id : ChainesCarvel(FDepot->getIDInfoDocuments(filtre.get()))) {
        const std::unique_ptr<KWEInfoDocCarvel> d = FDepot->getInfoDocument(id);
        if (!d)
            continue;
        carvel::TypeInfoDocCarvel r;
        r.ID = d->id();
        bool ok = false;
        // The text identifier is kept in any case; NumID is its 64-bit value, or -1 when it is not
        // a number.
        r.NumID = r.ID.toLongLong(&ok);
        if (!ok)
            r.NumID = -1;
        r.NomFichier = d->nomFichier();
        const std::unique_ptr<KWETypeCarvel> t = d->typeNET();
        if (t) {
            r.Type.Id = EntierCarvel(t->id());
            r.Type.Libelle = t->Libelle();
        }
        r.Reserve = d->reserve();
        r.PrisEnCompte = d->prisEnCompte();
        r.Commentaire = d->commentaire();
        r.Decouper = d->decoupe();
        r.StatutZuzo = d->pdociZuzo();
        infos.push_back(r);
    }
    Liste.ChargerParRecordDLLCom(infos);
}

void TCarvelOxaBase::ActiverLogs(const QString& CheminFichier) { FDepot->setLog(CheminFichier, true); }

// Modifier changes the object just fetched, which is then saved whole. A missing document, or an
// exception in the change or the save, answers false; the fetch stands before the try, so its
// exceptions reach the caller.
bool TCarvelOxaBase::ModifierEtSauver(qint64 DocID, const std::function<void(KWEInfoDocCarvel&)>& Modifier)
{
    const std::unique_ptr<KWEInfoDocCarvel> d = FDepot->getInfoDocument(QString::number(DocID));
    try {
        if (!d)
            return false;
        Modifier(*d);
        return FDepot->sauvegardeDocument(d.get());
    } catch (const std::exception&) {
        return false;
    }
}

bool TCarvelOxaBase::IndiquerDecoupageDocument(qint64 DocID)
{
    return ModifierEtSauver(DocID, [](KWEInfoDocCarvel& d) { d.decoupe(2); });
}

bool TCarvelOxaBase::ModifierStatutZUZO(qint64 DocID, int Statut)
{
    return ModifierEtSauver(DocID, [Statut](KWEInfoDocCarvel& d) { d.pdociZuzo(Statut); });
}

bool TCarvelOxaBase::AjouterCodeErreurZUZO(qint64 DocID, int CodeErreur)
{
    return ModifierEtSauver(DocID, [CodeErreur](KWEInfoDocCarvel& d) { d.codeErreurZuzo(CodeErreur); });
}

// ---- TCarvelOxa

TCarvelOxa::TCarvelOxa() : TCarvelOxaBase(!ModeAccesClientCarvel()) {}

bool TCarvelOxa::Connecter()
{
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

int TCarvelOxa::TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                                       const QString& CheminDocument)
{
    // Zero is accepted for both identifiers, but not for the date.
    if (DocID < 0 || ArbogedID < 0 || DateDoc <= 0 || ModeAccesClientCarvel())
        return -1;
    return TCarvelOxaBase::TransfertDocumentEnGed(DocID, ArbogedID, DateDoc, Nom, CheminDocument);
}

int TCarvelOxa::TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                                       TCarvelOxa* Depot)
{
    if (DocID < 0 || ArbogedID < 0 || DateDoc <= 0)
        return -1;
    // The qualified name matters: Depot->TransfertDocumentEnGed with these four arguments would
    // pick this static method again, with a null Depot, and answer -1.
    if (!ModeAccesClientCarvel())
        return Depot ? Depot->TCarvelOxaBase::TransfertDocumentEnGed(DocID, ArbogedID, DateDoc, Nom) : -1;
    const std::unique_ptr<TWebPostService> service = ServicePortailCarvel(true);
    service->SetAction(QStringLiteral("Norvik/api/v1/panieres/documents/%1/transferer").arg(DocID));
    // The two texts are filled in together, in one pass, so a document name containing "%3" is not
    // taken for a marker. The template has no quotes around %2 and %3, so ChaineJSON has to supply
    // them.
    service->SetBody(QStringLiteral("{\"IdArboged\":%1,\"DateEcriture\":%2,\"NomDocument\":%3}")
                         .arg(ArbogedID)
                         .arg(carvel::TWebServiceNorvik::ChaineJSON(carvel::TWebServiceNorvik::DateJSON(DateDoc)),
                              carvel::TWebServiceNorvik::ChaineJSON(Nom)));
    service->SetMethode(TMethode::POST);
    ExecuterPortailCarvel(*service);
    // An answer that is not a number gives 0 here, where the proxy route raises EConvertError.
    bool ok = false;
    const int n = service->PostResult().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString TCarvelOxa::ExtraireDocument(qint64 DocID, const QString& CheminDocument)
{
    if (ModeAccesClientCarvel())
        return QString();
    return TCarvelOxaBase::ExtraireDocument(DocID, CheminDocument);
}

QString TCarvelOxa::ExtraireDocument(qint64 DocID, TCarvelOxa* Depot)
{
    // Qualified for the same reason as in the transfer: the plain call would come back here with a
    // null Depot and answer an empty path.
    if (!ModeAccesClientCarvel())
        return Depot ? Depot->TCarvelOxaBase::ExtraireDocument(DocID) : QString();
    const std::unique_ptr<TWebPostService> service = ServicePortailCarvel(false);
    service->SetAction(QStringLiteral("%1/api/v1/panieres/documents/%2/fichier")
                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(KWEParametre::Lire(QStringLiteral("/CNX=")))))
                           .arg(DocID));
    service->SetMethode(TMethode::GET);
    // Opened and attached before the request runs, so that the answer's bytes gather in memory;
    // the file is written only once the request has succeeded.
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    service->SetMemoryStreamFichier(&flux);
    ExecuterPortailCarvel(*service);
    const QString nom = carvel::TWebServiceNorvik::NomFichierContentDisposition(service->ContentDisposition(), false);
    // A failed save becomes EGestion, the type that portal failures raise too, so callers can
    // catch both alike.
    try {
        return carvel::TWebServiceNorvik::EnregistrerTelechargement(Win::RepertoireTemporaireUtilisateur(), QString(), nom,
                                                                     flux.data());
    } catch (const Exception& e) {
        throw EGestion(e.Message());
    }
}

int TCarvelOxa::NombreDocumentDisponibleACVE(const QString& AdrCodeEnCours)
{
    if (!Connecter() || !DefinirCodeDossier(AdrCodeEnCours, QString()))
        return 0;
    qint64 total = 0;
    carvel::TListeTypeDocument types;
    carvel::TListeDocument documents;
    // Works on what types holds at that moment, so it must follow each fill: the second fill
    // clears the first. Purchase types with 3 and 2 documents and one sale type with 4 give 9.
    auto compter = [&] {
        for (int i = 0; i < types.Count(); ++i) {
            RecupererDocuments(types.Items(i)->IdId(), false, documents);
            total += documents.Count();
        }
    };
    RecupererTypesDocumentsAchat(types);
    compter();
    RecupererTypesDocumentsVente(types);
    compter();
    // The sum is kept on 64 bits so that it can be compared with the largest int before narrowing;
    // a larger total raises instead of giving a wrong count.
    if (total > std::numeric_limits<int>::max())
        throw EOverflow(QStringLiteral("Dépassement de capacité"));
    return int(total);
}

}   // namespace oxa
