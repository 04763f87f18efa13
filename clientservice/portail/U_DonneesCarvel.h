// The in-memory model of a dossier's document basket: document types, basket documents and their
// lists, filled either from the portal's JSON answers or from the client service's records.
// Unreadable numbers become -1; JSON members of the wrong kind raise EInvalidCast; a missing
// member leaves the field as it was.
#pragma once
#include "platform/rtl/Exception.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

namespace carvel {

// A deposit type as the client service's deposit dialogue hands it over; its family (purchase or
// sale invoices, else empty) from the service's lists of purchase and sale types.
struct TypeCarvel {
    int Id = 0;
    QString Libelle;
    QString Famille;
};

// A deposited document as the client service's deposit dialogue hands it over.
struct TypeInfoDocCarvel {
    QString ID;
    qint64 NumID = 0;
    TypeCarvel Type;
    QString NomFichier;
    bool Reserve = false;
    bool PrisEnCompte = false;
    QString Commentaire;
    int Decouper = 0;
    bool FacturX = false;
    int StatutZuzo = 0;
    int EtatOCR = 0;
};

using TArrayOfKweTypeCarvel = std::vector<TypeCarvel>;
using TArrayOfInfoDocCarvel = std::vector<TypeInfoDocCarvel>;

enum class TStatutDocument { tsdReserve, tsdNonReserve };

// Family codes of the purchase and sale invoice types.
inline const QString FamilleFacturesAchat = QStringLiteral("_TYPE_FACTURES_ACHAT");
inline const QString FamilleFacturesVente = QStringLiteral("_TYPE_FACTURES_VENTE");

class TTypeDocument {
public:
    TTypeDocument() = default;
    explicit TTypeDocument(const QJsonObject& Jo) { LoadFromJSon(Jo); }
    explicit TTypeDocument(const TypeCarvel& TypePaniere) { ChargerParRecordDLLCom(TypePaniere); }

    void LoadFromJSon(const QJsonObject& Jo);
    void ChargerParRecordDLLCom(const TypeCarvel& TypePaniere);

    bool Defaut() const { return FDefaut; }
    int IdId() const { return FIdId; }
    QString Libelle() const { return FLibelle; }
    QString Famille() const { return FFamille; }

private:
    bool FDefaut = false;
    int FIdId = 0;
    QString FLibelle;
    QString FFamille;
};

class TListeTypeDocument {
public:
    // Appends one type per element of a JSON array text (the list is not emptied first).
    void LoadFromJSon(const QString& Json);
    void ChargerParRecordDLLCom(const TArrayOfKweTypeCarvel& ListeTypeCarvel);

    int Count() const { return int(FItems.size()); }
    TTypeDocument* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    int Add(std::unique_ptr<TTypeDocument> TypeDocument);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TTypeDocument>> FItems;
};

class TDocument {
public:
    TDocument() = default;
    explicit TDocument(const QJsonObject& Jo) { LoadFromJSon(Jo); }
    // A document made from a local file: its name and extension, number 0.
    explicit TDocument(const QString& CheminDoc);
    explicit TDocument(const TypeInfoDocCarvel& InfoDocCarvel) { ChargerParRecordDLLCom(InfoDocCarvel); }

    void LoadFromJSon(const QJsonObject& Jo);
    void ChargerParRecordDLLCom(const TypeInfoDocCarvel& InfoDocCarvel);

    qint64 ID() const { return FID; }
    int StatutZuzo() const { return FStatutZuzo; }
    QString DateDepot() const { return FDateDepot; }
    QString Commentaire() const { return FCommentaire; }
    QString Extension() const { return FExtension; }
    QString Nom() const { return FNom; }
    QString CheminFic() const { return FCheminFic; }
    void SetCheminFic(const QString& v) { FCheminFic = v; }
    QString LibelleArbo() const { return FLibelleArbo; }
    TTypeDocument* TypeDocument() const { return FTypeDocument.get(); }
    bool Reserve() const { return FReserve; }
    void SetReserve(bool v) { FReserve = v; }
    bool Diffusable() const { return FDiffusable; }

private:
    qint64 FID = 0;
    int FStatutZuzo = 0;
    QString FDateDepot;
    QString FCommentaire;
    QString FExtension;
    QString FNom;
    QString FCheminFic;
    QString FLibelleArbo;
    std::unique_ptr<TTypeDocument> FTypeDocument;
    bool FReserve = false;
    bool FDiffusable = false;
};

class TListeDocument {
public:
    // Replaces the content by the documents of a JSON array text, sorted by name (code unit
    // order); on a malformed element the documents read before it stay.
    void LoadFromJSon(const QString& Json);
    // Replaces the content by the records, in array order; the comment flag is kept.
    void ChargerParRecordDLLCom(const TArrayOfInfoDocCarvel& ListeInfoDocCarvel);
    int IndexOfDocument(qint64 ID) const;
    // Removes the first document of that number; its former index, or -1.
    int SupprimerDocument(qint64 ID);

    int Count() const { return int(FItems.size()); }
    TDocument* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    int Add(std::unique_ptr<TDocument> Document);
    void Clear() { FItems.clear(); }
    bool AuMoinsUnCommentaire() const { return FAuMoinsUnCommentaire; }

private:
    void CalculerCommentaire();

    std::vector<std::unique_ptr<TDocument>> FItems;
    bool FAuMoinsUnCommentaire = false;
};

class TCacheListeDocument {
public:
    virtual ~TCacheListeDocument() = default;
    TListeDocument& ListeDocument() { return FListeDocument; }
    const TListeDocument& ListeDocument() const { return FListeDocument; }
    TDocument* Document(qint64 ID) const;
    // True only when the document exists and its reservation flag changed.
    bool ChangerStatutDocument(qint64 ID, TStatutDocument Statut);
    void Effacer() { FListeDocument.Clear(); }

private:
    TListeDocument FListeDocument;
};

// The basket viewer's cache: also deletes the local copies of the documents it downloaded.
class TCacheListeDocumentPaniere : public TCacheListeDocument {
public:
    // Deletes from disk each document's local copy; failures are ignored, the paths stay.
    void SupprimerDocumentTemp();
};

}   // namespace carvel
