// The document-store dialogue of the client service.
#include "clientservice/U_DialogueOxaClientGed.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWELog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <limits>

namespace oxa {

// Files, fetches, lists and deletes documents by handing each request to the KWEGed proxy FProxy.
// The four filing methods all go through Classer, which fills one storage object, sends it in the
// chosen mode and records the resulting node in FDernierArboGedId. Reads copy the proxy's objects
// into plain structures, vectors or string lists, so callers mostly hold no remote object.
// Deletions and the two description reads turn exceptions into 0 or empty results, while the other
// methods let them through. At the end of its life the object gives Fermer the two closing
// operations, Deconnect and then SupprimerConnexionsEnAttente.
TRecupKWEGedBase::~TRecupKWEGedBase() { Fermer({&KWEGed::Deconnect, &KWEGed::SupprimerConnexionsEnAttente}); }

bool TRecupKWEGedBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                 const QString& NomBase)
{
    return FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TRecupKWEGedBase::ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                        const QString& NomBase)
{
    return FProxy->ConnectService(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TRecupKWEGedBase::DefinirCodeDossier(const QString& CodeDossier) { return FProxy->SetCodeDossier(CodeDossier); }
bool TRecupKWEGedBase::ActiverLogs(const QString& CheminFichier) { return FProxy->setLog(CheminFichier, false); }

QString TRecupKWEGedBase::CreerExercice(const QString& DateFinExercice, const QString& DateDebExercice)
{
    // The end date goes before the start date. Both are plain strings, so the compiler would not
    // notice a swap.
    return FProxy->creerExercice(DateFinExercice, DateDebExercice);
}

QString TRecupKWEGedBase::RecupererAnneeExercice(const QString& DateExercice) { return FProxy->getCodeExerciceFromDate(DateExercice); }

// Cuts the text at each ";" and hands over one element per turn. For example "A = 1;;B;=x;C=a=b"
// gives (A, 1), (B, empty) and (C, a=b): the blank element and the one without a code are dropped,
// and only the first "=" of the last one separates. There is no escape, so a value cannot contain
// ";".
std::vector<std::pair<QString, QString>> TRecupKWEGedBase::LireCriteres(const QString& Criteres)
{
    std::vector<std::pair<QString, QString>> criteres;
    QString reste = Criteres;
    while (!reste.isEmpty()) {
        const qsizetype fin = reste.indexOf(QLatin1Char(';'));
        const QString partie = (fin < 0 ? reste : reste.left(fin)).trimmed();
        // The rest shrinks by at least the separator on each pass, and becomes empty after the
        // last element, which is what ends the loop. This must stay ahead of the continue below,
        // or a blank element would loop for ever.
        reste = fin < 0 ? QString() : reste.mid(fin + 1);
        if (partie.isEmpty())
            continue;
        const qsizetype egal = partie.indexOf(QLatin1Char('='));
        const QString code = (egal < 0 ? partie : partie.left(egal)).trimmed();
        const QString valeur = egal < 0 ? QString() : partie.mid(egal + 1).trimmed();
        if (!code.isEmpty())
            criteres.emplace_back(code, valeur);
    }
    return criteres;
}

// Seconds and milliseconds are decoded but dropped, without rounding: 5 March 2024 at 09:07:59
// gives 202403050907.
QString TRecupKWEGedBase::DateDouzeChiffres(TDateTime Date)
{
    int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(Date, a, m, j, h, n, s, ms);
    // Zero padding keeps each part at a fixed width. arg() replaces the lowest-numbered marker
    // first, and here that is also the leftmost, so inserted digits never land just after a
    // remaining marker. With "%2%1", a first value of 03 would give "%203", which reads as marker
    // 20.
    return QStringLiteral("%1%2%3%4%5")
        .arg(a, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(j, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(n, 2, 10, QLatin1Char('0'));
}

// Common path of the four filing methods: fill the storage object, add the optional date and the
// criteria, call the operation for the mode, then note the node used. DansAutreDossier is passed
// on only for SemiAuto and Manuel.
QString TRecupKWEGedBase::Classer(TModeClassement Mode, const QString& CheminFichier, const QString& ArbogedId,
                                  const QString& DocNom, const QString& Origine, const QString& ExoCode,
                                  const QString& Criteres, int Signature, TDateTime DateDocument, bool DansAutreDossier,
                                  bool Diffusable)
{
    // The storage object is freed in every case; remote failures reach the caller.
    const std::unique_ptr<KWEDocumentStockage> document = KWEDocumentStockage::Create();
    document->Fichier(CheminFichier);
    document->ArbogedId(ArbogedId);
    document->DocNom(DocNom);
    document->Origine(Origine);
    document->ExoCode(ExoCode);
    document->iTypeSignature(Signature);
    document->Diffusable(Diffusable);
    // Zero is the "no date" mark, although as a TDateTime it is also midnight on 30 December 1899,
    // so that exact moment cannot be sent.
    if (DateDocument != 0)
        document->ajouteDateHeureCreation(DateDouzeChiffres(DateDocument));
    // Criteria are added in the order of the text, and a code given twice is added twice.
    for (const auto& [code, valeur] : LireCriteres(Criteres))
        document->ajouteCritere(code, valeur);
    QString reponse;
    // The proxy gets a raw pointer and the storage object stays owned here until the method
    // returns.
    switch (Mode) {
    case TModeClassement::Auto: reponse = FProxy->ajouteDocumentAuto(document.get()); break;
    case TModeClassement::CrypteAuto: reponse = FProxy->ajouteDocumentCrypteAuto(document.get()); break;
    case TModeClassement::SemiAuto: reponse = FProxy->ajouteDocumentSemiAuto(document.get(), DansAutreDossier); break;
    case TModeClassement::Manuel: reponse = FProxy->ajouteDocumentManuel(document.get(), DansAutreDossier); break;
    }
    // The empty test comes first so that StrToInt is not given an empty text. An answer of "" or
    // "0" sets the node to 0, while "1532" records one. The node is read back from the storage
    // object rather than from the parameter, so it is whatever that object holds after the call.
    if (reponse.isEmpty() || StrToInt(reponse) == 0)
        FDernierArboGedId = 0;
    else
        FDernierArboGedId = StrToInt(document->ArbogedId());
    return reponse;
}

QString TRecupKWEGedBase::AjouterDocumentAuto(const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                                              const QString& Origine, const QString& ExoCode, const QString& Criteres,
                                              int Signature, TDateTime DateDocument, bool Diffusable)
{
    // The false fills the DansAutreDossier place, which Classer does not read in this mode.
    return Classer(TModeClassement::Auto, CheminFichier, ArbogedId, DocNom, Origine, ExoCode, Criteres, Signature,
                   DateDocument, false, Diffusable);
}

QString TRecupKWEGedBase::AjouterDocumentCrypteAuto(const QString& CheminFichier, const QString& ArbogedId,
                                                    const QString& DocNom, const QString& Origine, const QString& ExoCode,
                                                    const QString& Criteres, int Signature, TDateTime DateDocument,
                                                    bool Diffusable)
{
    return Classer(TModeClassement::CrypteAuto, CheminFichier, ArbogedId, DocNom, Origine, ExoCode, Criteres, Signature,
                   DateDocument, false, Diffusable);
}

QString TRecupKWEGedBase::AjouterDocumentSemiAuto(const QString& CheminFichier, const QString& ArbogedId,
                                                  const QString& DocNom, const QString& Origine, const QString& ExoCode,
                                                  const QString& Criteres, int Signature, TDateTime DateDocument,
                                                  bool DansAutreDossier, bool Diffusable)
{
    return Classer(TModeClassement::SemiAuto, CheminFichier, ArbogedId, DocNom, Origine, ExoCode, Criteres, Signature,
                   DateDocument, DansAutreDossier, Diffusable);
}

QString TRecupKWEGedBase::AjouterDocumentManuel(const QString& CheminFichier, const QString& ArbogedId,
                                                const QString& DocNom, const QString& Origine, const QString& ExoCode,
                                                const QString& Criteres, int Signature, TDateTime DateDocument,
                                                bool DansAutreDossier, bool Diffusable)
{
    return Classer(TModeClassement::Manuel, CheminFichier, ArbogedId, DocNom, Origine, ExoCode, Criteres, Signature,
                   DateDocument, DansAutreDossier, Diffusable);
}

bool TRecupKWEGedBase::AffecterCritere(const QString& Daaid, const QString& Code, const QString& Valeur)
{
    return FProxy->AffecterCritere(Daaid, Code, Valeur);
}

// Shared by the plain and encrypted fetches. An empty path is traced here and still returned, so
// callers must test for it.
QString TRecupKWEGedBase::Fichier(int DAA_ID, bool Crypte)
{
    const QString id = QString::number(DAA_ID);
    const QString chemin = Crypte ? FProxy->getDocumentCrypte(id) : FProxy->getDocument(id);
    // The error text is inserted last, so a "%" inside it cannot be taken for a marker by a later
    // arg().
    if (chemin.isEmpty())
        KWELog::Ecrire(QStringLiteral("Erreur de récupération du fichier GED n°%1 : %2").arg(DAA_ID).arg(FProxy->errmsgcomplet()));
    return chemin;
}

QString TRecupKWEGedBase::TrouverDocument(int DAA_ID) { return Fichier(DAA_ID, false); }
QString TRecupKWEGedBase::RecupererDocumentCrypte(int DAA_ID) { return Fichier(DAA_ID, true); }

namespace {
// The eleven description fields of a document proxy.
void CopierDescriptionGedOxa(TKWEDocument& d, KWEDocument& p)
{
    // DaaId, ColCode and DateCreation are left untouched here; RecupererInfoDocDansListe fills
    // them itself.
    d.ArbogedId = p.ArbogedId();
    d.DocNom = p.DocNom();
    d.Origine = p.Origine();
    d.ExoCode = p.ExoCode();
    d.Sujet = p.Sujet();
    d.Commentaire = p.Commentaire();
    d.MotsClefs = p.MotsClefs();
    d.NiveauArchive = p.NiveauArchive();
    d.Chiffre = p.Chiffre();
    d.Diffusable = p.Diffusable();
    d.ITypeSignature = p.iTypeSignature();
}
}   // namespace

// A missing document and a failed call give the same empty description, so the caller cannot tell
// them apart.
TKWEDocument TRecupKWEGedBase::RecupererKWEDocument(int DAA_ID)
{
    TKWEDocument d;
    try {
        const std::unique_ptr<KWEDocument> p = FProxy->getEnrDocument(QString::number(DAA_ID));
        if (p)
            CopierDescriptionGedOxa(d, *p);
    } catch (const std::exception&) {
        // The copy may stop halfway, after some fields are set. Starting again from a new value
        // ensures that no half-filled description is returned.
        d = TKWEDocument();
    }
    return d;
}

// Unlike RecupererKWEDocument, this hands the proxy object itself to the caller, who owns it, and
// lets exceptions through.
std::unique_ptr<KWEDocument> TRecupKWEGedBase::RecupererInfoDocument(const QString& DAA_ID)
{
    return FProxy->RecupererInfoDocument(DAA_ID);
}

bool TRecupKWEGedBase::ModifierDocument(const KWEDocument* Document) { return FProxy->ModifierDocument(Document); }

TArrayOfKWECritere TRecupKWEGedBase::RecupererCriteresDocument(int DAA_ID)
{
    TArrayOfKWECritere criteres;
    const std::unique_ptr<KWEDocument> document = FProxy->RecupererInfoDocument(QString::number(DAA_ID));
    if (!document)
        return criteres;
    const int n = document->GetNbCriteres();
    for (int i = 0; i < n; ++i) {
        // Each criterion is copied into an object of its own, because the document it came from is
        // freed when the method returns.
        const std::unique_ptr<KWECritere> source = document->Critere(i);
        std::unique_ptr<KWECritere> copie = KWECritere::Create();
        // A null criterion still yields a blank entry, so index i in the result matches criterion
        // i of the document.
        if (source) {
            copie->Code(source->Code());
            copie->Libelle(source->Libelle());
            copie->Valeur(source->Valeur());
        }
        criteres.push_back(std::move(copie));
    }
    return criteres;
}

QString TRecupKWEGedBase::RecupererLibelleAvecArboId(const QString& ArbogedId) { return FProxy->getLibelleFromArbogedid(ArbogedId); }

QString TRecupKWEGedBase::RecupererLibelleAvecDAAID(int DAA_ID)
{
    // Takes two remote calls: the first finds the document's node, the second the label of that
    // node. If the first fails, the second is still made, with an empty node.
    return RecupererLibelleAvecArboId(RecupererKWEDocument(DAA_ID).ArbogedId);
}

int TRecupKWEGedBase::RecupererNbListInfoDoc() { return FProxy->RecupererNbListInfoDoc(); }

TKWEDocument TRecupKWEGedBase::RecupererInfoDocDansListe(int Position)
{
    TKWEDocument d;
    try {
        const std::unique_ptr<KWEDocument> p = FProxy->RecupererInfoDocDansListe(Position);
        if (p) {
            // The shared copy comes first, then the three fields that only a listed document
            // receives.
            CopierDescriptionGedOxa(d, *p);
            d.DaaId = p->DaaId();
            d.ColCode = p->CodeCollab();
            d.DateCreation = p->DateCreation();
        }
    } catch (const std::exception&) {
        d = TKWEDocument();
    }
    return d;
}

// The node goes straight to the proxy and no copy is kept in this class. Nodes must be added
// before RecupererNbListInfoDoc and RecupererInfoDocDansListe are used to walk through their
// documents.
bool TRecupKWEGedBase::AjouterArbo(int CodeArbo) { return FProxy->AjouterArbo(CodeArbo); }
bool TRecupKWEGedBase::ViderListeArbo() { return FProxy->ViderListeArbo(); }

std::vector<int> EntiersDepuisTableau64(const Int64Array* Tableau)
{
    std::vector<int> entiers;
    // No array at all is treated like an empty one.
    if (!Tableau)
        return entiers;
    auto* tableau = const_cast<Int64Array*>(Tableau);
    const int n = tableau->Length();
    // A negative length would turn into a huge size_t and make reserve throw, so it is brought up
    // to 0 first.
    entiers.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const qint64 v = tableau->Get(i);
        // The comparison is made on 64 bits, before the narrowing cast can change the value:
        // 2147483647 passes and 2147483648 raises. One bad element abandons the whole list.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
        entiers.push_back(int(v));
    }
    return entiers;
}

std::vector<int> TRecupKWEGedBase::RecupererPlanDeClassementDossier()
{
    // The temporary that owns the array lives until the end of the full expression, so the raw
    // pointer remains valid during the conversion and the array is freed just after.
    return EntiersDepuisTableau64(FProxy->RecupererPlanDeClassementDossier().get());
}

std::vector<int> TRecupKWEGedBase::RecupererDaaIdGedNomOuPiece(const QString& ArboGedId, const QString& NomDocument,
                                                               const QString& Piece, const QString& ExoCode)
{
    return EntiersDepuisTableau64(FProxy->RecupererDaaIdGedNomOuPiece(ArboGedId, NomDocument, Piece, ExoCode).get());
}

QStringList TRecupKWEGedBase::GetDocumentsAvecFiltreCritere(const KWEFiltreCritere* FiltreCritere, const QString& ArbogedId)
{
    QStringList ids;
    const std::unique_ptr<StringArray> tableau = FProxy->GetDocumentsAvecFiltreCritere(FiltreCritere, ArbogedId);
    // A null array gives an empty list; otherwise the identifiers keep the service's order.
    if (tableau) {
        const int n = tableau->Length();
        for (int i = 0; i < n; ++i)
            ids << tableau->Get(i);
    }
    return ids;
}

// Searches first, then deletes what was found. The try covers both steps, so 0 can mean that
// nothing matched, that nothing was deleted or that a call failed.
int TRecupKWEGedBase::SupprimerDocumentsAvecFiltreCritere(const KWEFiltreCritere* FiltreCritere)
{
    try {
        const QStringList ids = GetDocumentsAvecFiltreCritere(FiltreCritere, QString());
        // With no match, the deletion call is not made at all.
        if (ids.isEmpty())
            return 0;
        const std::unique_ptr<StringArray> tableau = StringArray::Create(int(ids.size()));
        for (int i = 0; i < ids.size(); ++i)
            tableau->SetMethod(i, ids[i]);
        return FProxy->SupprimerDocuments(tableau.get());
    } catch (const std::exception&) {
        return 0;
    }
}

int TRecupKWEGedBase::SupprimerDocuments(const StringArray* ListeDaaId)
{
    try {
        return FProxy->SupprimerDocuments(ListeDaaId);
    } catch (const std::exception&) {
        return 0;
    }
}

// Sends the identifier as decimal text in a one-element array, through the list version. That
// version already absorbs its own exceptions; the try here also covers building the array.
int TRecupKWEGedBase::SupprimerDocument(int DaaId)
{
    try {
        const std::unique_ptr<StringArray> tableau = StringArray::Create(1);
        tableau->SetMethod(0, QString::number(DaaId));
        return SupprimerDocuments(tableau.get());
    } catch (const std::exception&) {
        return 0;
    }
}

// This overload would hide the four-argument one of the base class; the using declaration in the
// class is what keeps both callable.
bool TRecupKWEGed::Connecter()
{
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

}   // namespace oxa
