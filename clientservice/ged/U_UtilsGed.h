// Requests to the document-management program and its responses: the request model (actions
// with parameters, fields and criteria), the request file it becomes (Windows-1252, CR LF, the
// two header lines) and the reading of the response files (one per action).
//
// Every value is escaped once, when its line is written: callers hand plain texts to the model
// ("<AUCUN>" for no exercise is written "&lt;AUCUN&gt;").
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace ged {

enum TValAction : uint8_t {
    aGererClient, aExercice, aArchiverDocument, aOuvrirDossierGed, aOuvrirDocument, aSupprimeFic,
    aImprimeFic, aPlanClass, aFicheDoc, aFermer, aSupprimeDoc, aPreviewListeDoc, aRecupDoc,
    aCreeDocModele, aSelectDossier, aBanque
};
enum TValTypeMAJ : uint8_t { vtmCreerModif, vtmCreer, vtmModif, vtmExiste };
enum TValMode : uint8_t { vmSemi, vmAuto };
enum TValModele : uint8_t { tmModele, tmLettreMission };
// The fiscal year a document belongs to: none, next year, this year, then one to nine years back.
enum TExerciceGED : uint8_t {
    tegNonAffecte, tegNP1, tegN, tegNM1, tegNM2, tegNM3, tegNM4, tegNM5, tegNM6, tegNM7, tegNM8, tegNM9
};

QString TexteAction(TValAction Valeur);
QString TexteTypeMAJ(TValTypeMAJ Valeur);
QString TexteMode(TValMode Valeur);
QString TexteModele(TValModele Valeur);
// The action whose text is Texte (letter case counts); false when none.
bool ActionDepuisTexte(const QString& Texte, TValAction& Valeur);

// The value standing for "no exercise" in "EXO_CODE".
inline constexpr char16_t ExerciceAucun[] = u"<AUCUN>";

// One element of a request.
class TBalise {
public:
    TBalise() = default;
    TBalise(const QString& Nom, const QString& Valeur) : FNom(Nom), FValeur(Valeur) {}
    virtual ~TBalise() = default;
    QString Nom() const { return FNom; }
    void SetNom(const QString& Nom) { FNom = Nom; }
    virtual QString Valeur() const { return FValeur; }
    // "<Nom>Valeur</Nom>", name and value escaped.
    QString ChaineXML() const;

protected:
    QString FNom;
    QString FValeur;
};

class TParametreTypeMAJ : public TBalise {
public:
    explicit TParametreTypeMAJ(TValTypeMAJ Valeur = vtmCreerModif);
    QString Valeur() const override { return TexteTypeMAJ(FType); }

private:
    TValTypeMAJ FType;
};

class TParametreMode : public TBalise {
public:
    explicit TParametreMode(TValMode Valeur = vmSemi);
    QString Valeur() const override { return TexteMode(FMode); }

private:
    TValMode FMode;
};

class TParametreModele : public TBalise {
public:
    explicit TParametreModele(TValModele Valeur = tmModele);
    QString Valeur() const override { return TexteModele(FModele); }

private:
    TValModele FModele;
};

// A list that owns its elements.
class TListeBalise {
public:
    TListeBalise() = default;
    TListeBalise(const TListeBalise&) = delete;
    TListeBalise& operator=(const TListeBalise&) = delete;
    TListeBalise(TListeBalise&&) = default;
    TListeBalise& operator=(TListeBalise&&) = default;
    void Ajouter(std::unique_ptr<TBalise> Balise) { FItems.push_back(std::move(Balise)); }
    int Count() const { return int(FItems.size()); }
    const TBalise& Items(int Index) const { return *FItems.at(size_t(Index)); }
    // Appends to ListeBalise a plain element with each item's name and value (a typed value
    // becomes its text).
    void Copier(TListeBalise& ListeBalise) const;

private:
    std::vector<std::unique_ptr<TBalise>> FItems;
};
class TListeParametre : public TListeBalise {};
class TListeRubrique : public TListeBalise {};
class TListeCritere : public TListeBalise {};

// One action of a request.
class TAction {
public:
    explicit TAction(TValAction Valeur = aGererClient) : FAction(Valeur) {}
    TValAction Action() const { return FAction; }
    void SetAction(TValAction Valeur) { FAction = Valeur; }
    const TListeParametre& Parametres() const { return FParametres; }
    const TListeRubrique& Rubriques() const { return FRubriques; }
    const TListeCritere& Criteres() const { return FCriteres; }

    void AjouterParametre(const QString& Nom, const QString& Valeur);
    void AjouterParametre(TValMode Valeur);
    void AjouterParametre(TValTypeMAJ Valeur);
    void AjouterParametre(TValModele Valeur);
    // "ORIGINE": "PAIE" when payroll runs, else "COMPTA".
    void AjouterParametreOrigine();
    void AjouterRubrique(const QString& Balise, const QString& Valeur);
    void AjouterCritere(const QString& Balise, const QString& Valeur);
    // Appends the criteria of a text "name=value;name=value" (names and values trimmed, a part
    // without name or value skipped).
    void AjouterCriteres(const QString& ChaineCriteres);
    static QString AjouterCritereDansChaine(const QString& NomCritere, const QString& ValeurCritere,
                                            const QString& ChaineCriteres);
    QString ChaineXMLDebut() const;
    static QString ChaineXMLFin();

private:
    TValAction FAction;
    TListeParametre FParametres;
    TListeRubrique FRubriques;
    TListeCritere FCriteres;
};

class TListeAction {
public:
    TAction& Ajouter(TValAction Valeur);
    // Appends an action built whole beforehand.
    TAction& Ajouter(std::unique_ptr<TAction> Action)
    {
        FItems.push_back(std::move(Action));
        return *FItems.back();
    }
    int Count() const { return int(FItems.size()); }
    const TAction& Items(int Index) const { return *FItems.at(size_t(Index)); }
    TAction& Items(int Index) { return *FItems.at(size_t(Index)); }
    void Vider() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TAction>> FItems;
};

// The lines of the request file of these actions.
QStringList LignesDemande(const TListeAction& Actions);
// The request file's bytes: the lines in Windows-1252, each ended by CR LF.
QByteArray ContenuDemande(const TListeAction& Actions);
// An element name the request may hold: an XML name (a letter or "_" first, then letters, digits,
// "_", "-" and ".").
bool EstNomElementGed(const QString& Nom);
// Why the request cannot be written (an element name that is no XML name, a NUL character in a
// value), as the message shown; empty when it can.
QString VerifierDemande(const TListeAction& Actions);
// Writes the request file whole (a new file renamed over an earlier one, private to the user);
// false with Erreur when the request is refused (nothing written) or cannot be written (the
// earlier file left as it was; a link at the name is never written through).
bool EcrireFichierDemande(const TListeAction& Actions, const QString& Fichier, QString* Erreur = nullptr);

// The name of the response file of the action at Index: its text, "_", its rank among the actions
// of the same text counted from 1, ".xml".
QString NomFichierReponse(const TListeAction& Actions, int Index);
// A response's text: a byte-order mark (UTF-8, UTF-16) is honoured, else Windows-1252.
QString TexteReponse(const QByteArray& Octets);
// The text of a response file; empty when it cannot be read.
QString LireFichierReponse(const QString& Chemin);
// The error text of a failed BANQUE response: what follows "</RETOUR>", up to the next "<", at
// most 100 characters; empty when there is no "</RETOUR>".
QString LireTexteErreurBanque(const QString& Reponse);
// The text between the first "<Balise>" and the first "</Balise>" after it; Texte keeps what
// follows that closing tag. Empty (Texte unchanged) when either tag is missing.
QString ExtraireBloc(QString& Texte, const QString& Balise);

} // namespace ged
