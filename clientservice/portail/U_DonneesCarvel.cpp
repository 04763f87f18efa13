/*
 * Fills the in-memory basket model from JSON text or from arrays of records. A list loader hands
 * each array element to the loader of a type or document, which reads its members through the
 * conversion helpers at the top. The lists own their elements, so a pointer obtained from a list
 * or a cache lasts only while its element stays there. The comment flag is derived from the
 * documents and recomputed after a JSON load or a removal.
 */
#include "clientservice/portail/U_DonneesCarvel.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <limits>

namespace carvel {

namespace {

// Strings pass unchanged and whole numbers are written without point or exponent, so that the
// result can be parsed again as an integer. Objects, arrays and undefined values fall through to
// the exception.
QString TexteDonneesCarvel(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound keeps the cast within qint64, whose limit is about 9.22e18; beyond it the
        // conversion would be undefined. 42.0 gives "42", while 12.5 takes the 17-digit form,
        // enough to read back the same double.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull())
        return QStringLiteral("null");
    throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
}

// Going through text lets the number 42 and the string " 42 " both give 42. "12.5" and a JSON
// null, which becomes the text "null", fail to parse and give -1; an object or array still raises.
qint64 EntierDonneesCarvel(const QJsonValue& v)
{
    bool ok = false;
    const qint64 n = TexteDonneesCarvel(v).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// Strict about the kind: 1 or "true" raises here, whereas the integer helper also accepts text.
bool BooleenDonneesCarvel(const QJsonValue& v)
{
    if (!v.isBool())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return v.toBool();
}

QJsonObject ObjetDonneesCarvel(const QJsonValue& v)
{
    if (!v.isObject())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return v.toObject();
}

QString ChaineDonneesCarvel(const QJsonValue& v)
{
    if (v.isObject() || v.isArray())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return TexteDonneesCarvel(v);
}

// The extension of a name (after its last point), without the point, in capitals.
QString ExtensionDonneesCarvel(const QString& nom)
{
    // "archive.tar.gz" gives "GZ"; a name without a point, or ending with one, gives an empty
    // extension.
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : nom.mid(point + 1).toUpper();
}

// Raises on the first control character or character that Windows refuses in file names. Both
// slashes and the colon are among them, so an accepted name cannot carry a folder or a drive.
void VerifierNomDonneesCarvel(const QString& nom)
{
    for (QChar c : nom) {
        if (c.unicode() < 0x20 || QStringLiteral("<>\"|?*/\\:").contains(c))
            throw EArgumentException(QStringLiteral("Caractères non conformes dans le nom de fichier \"%1\"")
                                         .arg(nom));
    }
}

}   // namespace

// ---- TTypeDocument ----

void TTypeDocument::LoadFromJSon(const QJsonObject& Jo)
{
    if (Jo.contains(QLatin1String("Defaut")))
        FDefaut = BooleenDonneesCarvel(Jo.value(QLatin1String("Defaut")));
    if (Jo.contains(QLatin1String("Famille")))
        FFamille = ChaineDonneesCarvel(Jo.value(QLatin1String("Famille")));
    if (Jo.contains(QLatin1String("Id"))) {
        const qint64 id = EntierDonneesCarvel(Jo.value(QLatin1String("Id")));
        // The range is tested on the 64-bit value before narrowing: cast directly, 4294967297
        // would turn into 1, the number of another type.
        FIdId = (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) ? -1 : int(id);
    }
    if (Jo.contains(QLatin1String("Libelle")))
        FLibelle = ChaineDonneesCarvel(Jo.value(QLatin1String("Libelle")));
}

// FDefaut keeps its value, since the record has no such member.
void TTypeDocument::ChargerParRecordDLLCom(const TypeCarvel& TypePaniere)
{
    FIdId = TypePaniere.Id;
    FLibelle = TypePaniere.Libelle;
    FFamille = TypePaniere.Famille;
}

// ---- TListeTypeDocument ----

void TListeTypeDocument::LoadFromJSon(const QString& Json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8());
    // Malformed text gives a null document, which is not an array, so it raises here too.
    if (!doc.isArray())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    for (const QJsonValue& v : doc.array())
        Add(std::make_unique<TTypeDocument>(ObjetDonneesCarvel(v)));
}

void TListeTypeDocument::ChargerParRecordDLLCom(const TArrayOfKweTypeCarvel& ListeTypeCarvel)
{
    for (const TypeCarvel& t : ListeTypeCarvel)
        Add(std::make_unique<TTypeDocument>(t));
}

int TListeTypeDocument::Add(std::unique_ptr<TTypeDocument> TypeDocument)
{
    FItems.push_back(std::move(TypeDocument));
    return Count() - 1;
}

// ---- TDocument ----

TDocument::TDocument(const QString& CheminDoc)
{
    FCheminFic = CheminDoc;
    const QFileInfo info(CheminDoc);
    // The suffix is what follows the last point and the base name all that precedes it: "a.b.pdf"
    // gives "PDF" and "a.b". Unlike names read from JSON, this one loses its extension.
    FExtension = info.suffix().toUpper();
    FNom = info.completeBaseName();
}

void TDocument::LoadFromJSon(const QJsonObject& Jo)
{
    if (Jo.contains(QLatin1String("Id")))
        FID = EntierDonneesCarvel(Jo.value(QLatin1String("Id")));
    if (Jo.contains(QLatin1String("DateHeureDepot")))
        FDateDepot = ChaineDonneesCarvel(Jo.value(QLatin1String("DateHeureDepot")));
    if (Jo.contains(QLatin1String("Nom"))) {
        const QString nom = ChaineDonneesCarvel(Jo.value(QLatin1String("Nom")));
        // Checked before either field is assigned, so a refused name leaves the former name and
        // extension in place.
        VerifierNomDonneesCarvel(nom);
        FNom = nom;
        FExtension = ExtensionDonneesCarvel(nom);
    }
    if (Jo.contains(QLatin1String("Commentaire")))
        FCommentaire = ChaineDonneesCarvel(Jo.value(QLatin1String("Commentaire")));
    if (Jo.contains(QLatin1String("IdAdresseReservation"))) {
        const QJsonValue v = Jo.value(QLatin1String("IdAdresseReservation"));
        // A document that nobody holds may come with a null holder: not reserved.
        if (v.isNull())
            FReserve = false;
        else if (v.isDouble())
            FReserve = v.toDouble() != 0;
        else
            throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    }
    if (Jo.contains(QLatin1String("PaniereType"))) {
        const QJsonObject type = ObjetDonneesCarvel(Jo.value(QLatin1String("PaniereType")));
        // An existing type is updated in place, so members missing from the JSON keep their values
        // and pointers given by TypeDocument() stay valid.
        if (FTypeDocument)
            FTypeDocument->LoadFromJSon(type);
        else
            FTypeDocument = std::make_unique<TTypeDocument>(type);
    }
    if (Jo.contains(QLatin1String("Arborescence"))) {
        const QJsonObject arbo = ObjetDonneesCarvel(Jo.value(QLatin1String("Arborescence")));
        if (arbo.contains(QLatin1String("LibelleComplet")))
            FLibelleArbo = ChaineDonneesCarvel(arbo.value(QLatin1String("LibelleComplet")));
    }
    if (Jo.contains(QLatin1String("Document"))) {
        const QJsonObject document = ObjetDonneesCarvel(Jo.value(QLatin1String("Document")));
        if (document.contains(QLatin1String("Diffusable")))
            FDiffusable = BooleenDonneesCarvel(document.value(QLatin1String("Diffusable")));
        // Read after the outer "Nom", so this name wins when both are present; the extension still
        // comes from the outer one.
        if (document.contains(QLatin1String("Nom")))
            FNom = ChaineDonneesCarvel(document.value(QLatin1String("Nom")));
    }
}

void TDocument::ChargerParRecordDLLCom(const TypeInfoDocCarvel& InfoDocCarvel)
{
    bool ok = false;
    // The record carries its number as text; an unreadable one becomes -1, as in the JSON path.
    const qint64 id = InfoDocCarvel.ID.trimmed().toLongLong(&ok);
    FID = ok ? id : -1;
    FStatutZuzo = InfoDocCarvel.StatutZuzo;
    FNom = InfoDocCarvel.NomFichier;
    // At most five characters are kept: "plan.facture" gives "FACTU".
    FExtension = ExtensionDonneesCarvel(InfoDocCarvel.NomFichier).left(5);
    FReserve = InfoDocCarvel.Reserve;
    if (FTypeDocument)
        FTypeDocument->ChargerParRecordDLLCom(InfoDocCarvel.Type);
    else
        FTypeDocument = std::make_unique<TTypeDocument>(InfoDocCarvel.Type);
}

// ---- TListeDocument ----

void TListeDocument::LoadFromJSon(const QString& Json)
{
    // Emptied before parsing, so text that is not an array leaves an empty list and a lowered
    // flag, not the former content.
    FItems.clear();
    FAuMoinsUnCommentaire = false;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8());
    if (!doc.isArray())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    for (const QJsonValue& v : doc.array())
        Add(std::make_unique<TDocument>(ObjetDonneesCarvel(v)));
    // Code unit order puts capitals before small letters: "Z.pdf" comes before "a.pdf". Indexes
    // into the list are meaningful only after this step.
    std::sort(FItems.begin(), FItems.end(),
              [](const std::unique_ptr<TDocument>& a, const std::unique_ptr<TDocument>& b) {
                  return a->Nom() < b->Nom();
              });
    CalculerCommentaire();
}

void TListeDocument::ChargerParRecordDLLCom(const TArrayOfInfoDocCarvel& ListeInfoDocCarvel)
{
    FItems.clear();
    for (const TypeInfoDocCarvel& info : ListeInfoDocCarvel)
        Add(std::make_unique<TDocument>(info));
}

int TListeDocument::IndexOfDocument(qint64 ID) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->ID() == ID)
            return i;
    return -1;
}

int TListeDocument::SupprimerDocument(qint64 ID)
{
    const int index = IndexOfDocument(ID);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    // The removed document may have been the only one with a comment that counts, so the flag is
    // computed again.
    CalculerCommentaire();
    return index;
}

int TListeDocument::Add(std::unique_ptr<TDocument> Document)
{
    FItems.push_back(std::move(Document));
    return Count() - 1;
}

void TListeDocument::CalculerCommentaire()
{
    // A comment counts only on a document that is not reserved; an empty list gives false.
    FAuMoinsUnCommentaire = std::any_of(FItems.begin(), FItems.end(), [](const std::unique_ptr<TDocument>& d) {
        return !d->Commentaire().isEmpty() && !d->Reserve();
    });
}

// ---- caches ----

TDocument* TCacheListeDocument::Document(qint64 ID) const
{
    const int index = FListeDocument.IndexOfDocument(ID);
    // The pointer still belongs to the list; null means the number is unknown.
    return index < 0 ? nullptr : FListeDocument.Items(index);
}

bool TCacheListeDocument::ChangerStatutDocument(qint64 ID, TStatutDocument Statut)
{
    TDocument* document = Document(ID);
    const bool reserve = Statut == TStatutDocument::tsdReserve;
    // Asking for the state already held returns false, like an unknown number, so true reports a
    // real change.
    if (!document || document->Reserve() == reserve)
        return false;
    document->SetReserve(reserve);
    return true;
}

// The paths live in the documents themselves, so this must run before Effacer(), which would lose
// them. Documents with no local path are skipped.
void TCacheListeDocumentPaniere::SupprimerDocumentTemp()
{
    for (int i = 0; i < ListeDocument().Count(); ++i) {
        const QString chemin = ListeDocument().Items(i)->CheminFic();
        if (!chemin.isEmpty())
            QFile::remove(chemin);
    }
}

}   // namespace carvel
