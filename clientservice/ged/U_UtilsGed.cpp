/*
 * Builds the XML request handed to the document-management program and reads back its replies.
 * Each action holds lists of named values, kept plain and escaped only when their line is
 * produced. Writing goes from VerifierDemande, which can refuse the request, through LignesDemande
 * and ContenuDemande to a file that replaces the earlier one. The name of a reply depends on the
 * action's type and its rank in the request, so the order of the actions matters after writing
 * too. A reply is decoded whole into text, from which blocks are then cut.
 */
#include "clientservice/ged/U_UtilsGed.h"
#include "common/U_ListeAppli.h"
#include "core/U_XML.h"
#include "platform/rtl/CodePage.h"
#include <QFile>
#include "platform/rtl/FichierSur.h"
#include <QStringDecoder>
#include <array>

namespace ged {

namespace {
// The order is that of TValAction: TexteAction uses the value as an index and ActionDepuisTexte
// turns the index back into a value. An action added to the enumeration needs its text at the same
// place here.
constexpr std::array<const char*, 16> TextesActionGed = {
    "CLIENT", "EXERCICE", "ARCHIVAGE", "ACCES_GED", "OUVRE_DOC", "SUPPRIME_FIC", "IMPRIME_FIC",
    "PLAN_CLASS", "FICHE_DOC", "FERME", "SUPPRIME_DOC", "PREVIEW_LISTE_DOC", "RECUP_DOC",
    "CREE_DOC_MODELE", "SELECT_DOSSIER", "BANQUE"};
// Indexed by TValTypeMAJ in the same way, so the order must follow that enumeration.
constexpr std::array<const char*, 4> TextesTypeMAJGed = {"CREE_MODIF", "CREE", "MODIF", "EXISTE"};
} // namespace

QString TexteAction(TValAction Valeur)
{
    // at() checks the index: a value without a text throws std::out_of_range instead of reading
    // past the table.
    return QString::fromLatin1(TextesActionGed.at(Valeur));
}

QString TexteTypeMAJ(TValTypeMAJ Valeur)
{
    return QString::fromLatin1(TextesTypeMAJGed.at(Valeur));
}

QString TexteMode(TValMode Valeur)
{
    // A value other than vmAuto gives SEMI, so a new mode would need its own case here.
    return Valeur == vmAuto ? QStringLiteral("AUTO") : QStringLiteral("SEMI");
}

QString TexteModele(TValModele Valeur)
{
    return Valeur == tmLettreMission ? QStringLiteral("LETTRE_MISSION") : QStringLiteral("MODELE");
}

// The comparison is exact, case included. When no text matches, Valeur keeps what it held, so the
// result must be tested before using it.
bool ActionDepuisTexte(const QString& Texte, TValAction& Valeur)
{
    for (size_t i = 0; i < TextesActionGed.size(); ++i)
        if (Texte == QLatin1String(TextesActionGed[i])) {
            Valeur = TValAction(i);
            return true;
        }
    return false;
}

// Name and value are both escaped here and must therefore be stored plain: escaping them earlier
// would do it twice. A DOC_NOM of "A & B" gives <DOC_NOM>A &amp; B</DOC_NOM>.
QString TBalise::ChaineXML() const
{
    const QString nom = EncoderXML(Nom());
    return QStringLiteral("<%1>%2</%1>").arg(nom, EncoderXML(Valeur()));
}

// The typed parameters give the base an empty text and keep their value in a member of their own.
TParametreTypeMAJ::TParametreTypeMAJ(TValTypeMAJ Valeur) : TBalise(QStringLiteral("TYPE_MAJ"), QString()), FType(Valeur) {}
TParametreMode::TParametreMode(TValMode Valeur) : TBalise(QStringLiteral("MODE"), QString()), FMode(Valeur) {}
// Shares the tag MODE with TParametreMode, so an action given both would carry two elements of
// that name.
TParametreModele::TParametreModele(TValModele Valeur) : TBalise(QStringLiteral("MODE"), QString()), FModele(Valeur) {}

// Each copy is a new plain TBalise made from the name and the value, so the two lists share no
// object and either can be destroyed first.
void TListeBalise::Copier(TListeBalise& ListeBalise) const
{
    for (const auto& b : FItems)
        ListeBalise.Ajouter(std::make_unique<TBalise>(b->Nom(), b->Valeur()));
}

void TAction::AjouterParametre(const QString& Nom, const QString& Valeur)
{
    FParametres.Ajouter(std::make_unique<TBalise>(Nom, Valeur));
}

void TAction::AjouterParametre(TValMode Valeur)
{
    FParametres.Ajouter(std::make_unique<TParametreMode>(Valeur));
}

void TAction::AjouterParametre(TValTypeMAJ Valeur)
{
    FParametres.Ajouter(std::make_unique<TParametreTypeMAJ>(Valeur));
}

void TAction::AjouterParametre(TValModele Valeur)
{
    FParametres.Ajouter(std::make_unique<TParametreModele>(Valeur));
}

void TAction::AjouterParametreOrigine()
{
    AjouterParametre(QStringLiteral("ORIGINE"), EstPaieEnCours() ? QStringLiteral("PAIE") : QStringLiteral("COMPTA"));
}

void TAction::AjouterRubrique(const QString& Balise, const QString& Valeur)
{
    FRubriques.Ajouter(std::make_unique<TBalise>(Balise, Valeur));
}

void TAction::AjouterCritere(const QString& Balise, const QString& Valeur)
{
    FCriteres.Ajouter(std::make_unique<TBalise>(Balise, Valeur));
}

// Splits "name=value" pairs at each semicolon, then at the first equals sign only. "A=1;B=x=y;C"
// gives A with 1 and B with "x=y"; C has no value and is dropped.
void TAction::AjouterCriteres(const QString& ChaineCriteres)
{
    // Names and values are kept plain: the line of each criterion escapes them.
    QString reste = ChaineCriteres.trimmed();
    while (!reste.isEmpty()) {
        const qsizetype pv = reste.indexOf(QLatin1Char(';'));
        const QString partie = pv < 0 ? reste : reste.left(pv);
        reste = pv < 0 ? QString() : reste.mid(pv + 1);
        const qsizetype egal = partie.indexOf(QLatin1Char('='));
        const QString nom = (egal < 0 ? partie : partie.left(egal)).trimmed();
        const QString valeur = egal < 0 ? QString() : partie.mid(egal + 1).trimmed();
        if (!nom.isEmpty() && !valeur.isEmpty())
            AjouterCritere(nom, valeur);
    }
}

// Builds the text that AjouterCriteres reads: B and 2 added to "A=1" give "A=1;B=2". An empty name
// or value returns the text unchanged, as such a pair would be dropped on reading. The value must
// hold no semicolon, since it would be split there.
QString TAction::AjouterCritereDansChaine(const QString& NomCritere, const QString& ValeurCritere,
                                          const QString& ChaineCriteres)
{
    const QString nom = NomCritere.trimmed();
    const QString valeur = ValeurCritere.trimmed();
    if (nom.isEmpty() || valeur.isEmpty())
        return ChaineCriteres;
    QString resultat = ChaineCriteres;
    if (!resultat.isEmpty() && !resultat.endsWith(QLatin1Char(';')))
        resultat += QLatin1Char(';');
    return resultat + nom + QLatin1Char('=') + valeur;
}

QString TAction::ChaineXMLDebut() const
{
    return QStringLiteral("<ACTION>") + TexteAction(FAction);
}

QString TAction::ChaineXMLFin()
{
    return QStringLiteral("</ACTION>");
}

// The reference stays valid when more actions are added, because the list stores pointers and only
// those move. It lasts as long as the action remains in the list.
TAction& TListeAction::Ajouter(TValAction Valeur)
{
    FItems.push_back(std::make_unique<TAction>(Valeur));
    return *FItems.back();
}

namespace {
void AjouterBlocDemandeGed(QStringList& Lignes, const QString& Bloc, const TListeBalise& Liste)
{
    // An empty list writes nothing at all, not an empty block.
    if (Liste.Count() == 0)
        return;
    Lignes << QLatin1Char('<') + Bloc + QLatin1Char('>');
    for (int i = 0; i < Liste.Count(); ++i)
        Lignes << Liste.Items(i).ChaineXML();
    Lignes << QStringLiteral("</") + Bloc + QLatin1Char('>');
}
} // namespace

QStringList LignesDemande(const TListeAction& Actions)
{
    QStringList lignes;
    lignes << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>")
           << QStringLiteral("<ZTXML VERSION= \"1\">");
    for (int i = 0; i < Actions.Count(); ++i) {
        const TAction& a = Actions.Items(i);
        lignes << a.ChaineXMLDebut();
        AjouterBlocDemandeGed(lignes, QStringLiteral("PARAMETRE"), a.Parametres());
        AjouterBlocDemandeGed(lignes, QStringLiteral("RUBRIQUE"), a.Rubriques());
        AjouterBlocDemandeGed(lignes, QStringLiteral("CRITERE"), a.Criteres());
        lignes << TAction::ChaineXMLFin();
    }
    lignes << QStringLiteral("</ZTXML>");
    return lignes;
}

QByteArray ContenuDemande(const TListeAction& Actions)
{
    QByteArray octets;
    for (const QString& ligne : LignesDemande(Actions)) {
        // A line break inside a value would split its line: it is written as a blank.
        QString l = ligne;
        // Each character is replaced separately, so a CR LF pair inside a value becomes two
        // blanks.
        l.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        octets += StringToAnsi(l);
        octets += "\r\n";
    }
    return octets;
}

// Accepts a narrower set than XML does: a letter or underscore first, then letters, digits,
// underscore, hyphen or dot. "DOC_NOM" passes; "1A", "A B" and a name with a colon do not.
bool EstNomElementGed(const QString& Nom)
{
    if (Nom.isEmpty() || !(Nom.at(0).isLetter() || Nom.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar c : Nom)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

// Stops at the first problem and returns its message; an empty result means the request may be
// written. Names are checked in full because escaping cannot make a bad one valid. In values only
// the null character is refused, as XML has no way to carry it, even escaped.
QString VerifierDemande(const TListeAction& Actions)
{
    for (int i = 0; i < Actions.Count(); ++i) {
        const TAction& a = Actions.Items(i);
        for (const TListeBalise* l : {static_cast<const TListeBalise*>(&a.Parametres()), static_cast<const TListeBalise*>(&a.Rubriques()),
                                      static_cast<const TListeBalise*>(&a.Criteres())})
            for (int j = 0; j < l->Count(); ++j) {
                const TBalise& b = l->Items(j);
                if (!EstNomElementGed(b.Nom()))
                    return QStringLiteral("Le nom d'élément \"%1\" de l'action %2 de la demande à la GED n'est pas un nom XML !")
                        .arg(QString(b.Nom()).replace(QChar(0), QLatin1Char(' ')), TexteAction(a.Action()));
                if (b.Valeur().contains(QChar(0)))
                    return QStringLiteral("La valeur de l'élément \"%1\" de l'action %2 de la demande à la GED contient un caractère nul !")
                        .arg(b.Nom(), TexteAction(a.Action()));
            }
    }
    return QString();
}

// Erreur may be null when the caller needs only the result; it is set on failure and left alone on
// success.
bool EcrireFichierDemande(const TListeAction& Actions, const QString& Fichier, QString* Erreur)
{
    // Refused before anything is written: the program's reader would refuse the whole request.
    const QString refus = VerifierDemande(Actions);
    if (!refus.isEmpty()) {
        if (Erreur)
            *Erreur = refus;
        return false;
    }
    // A new file renamed over the request: never written through a link, never left half
    // written (a full disk leaves the earlier file as it was).
    int erreur = 0;
    // The mode is octal: read and write for the owner, nothing for other users.
    if (!TFichierSur::Enregistrer(Fichier, ContenuDemande(Actions), erreur, 0600)) {
        if (Erreur)
            *Erreur = QStringLiteral("Impossible d'écrire la demande à la GED \"%1\" : %2").arg(Fichier, TFichierSur::Cause(erreur));
        return false;
    }
    return true;
}

// The rank counts the actions of the same type up to and including Index. For CLIENT, BANQUE,
// BANQUE, index 0 gives CLIENT_1.xml and index 2 gives BANQUE_2.xml. Reordering the list after the
// request is written would change the names looked for.
QString NomFichierReponse(const TListeAction& Actions, int Index)
{
    const TValAction action = Actions.Items(Index).Action();
    int rang = 0;
    for (int i = 0; i <= Index; ++i)
        if (Actions.Items(i).Action() == action)
            ++rang;
    return TexteAction(action) + QLatin1Char('_') + QString::number(rang) + QStringLiteral(".xml");
}

QString TexteReponse(const QByteArray& Octets)
{
    // The byte order mark decides the encoding and is cut off before decoding, so it does not end
    // up in the text. Without a mark the bytes are read as ANSI, the counterpart of the way the
    // request is written.
    if (Octets.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Octets.mid(3));
    if (Octets.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(Octets.mid(2));
    }
    if (Octets.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(Octets.mid(2));
    }
    return AnsiToString(Octets);
}

QString LireFichierReponse(const QString& Chemin)
{
    // A regular file only, never read through a link.
    QByteArray octets;
    int erreur = 0;
    // A file that cannot be read gives the same empty text as an empty file; the cause is not
    // passed on.
    if (!TFichierSur::Lire(Chemin, octets, erreur))
        return QString();
    return TexteReponse(octets);
}

// Takes the loose text between </RETOUR> and the next tag, 100 characters at most.
// "<RETOUR>ERREUR</RETOUR>Compte inconnu<A>" gives "Compte inconnu". Without a following tag the
// rest of the reply is used, with the same limit.
QString LireTexteErreurBanque(const QString& Reponse)
{
    const QLatin1String retour("</RETOUR>");
    const qsizetype debut = Reponse.indexOf(retour);
    if (debut < 0)
        return QString();
    const QString suite = Reponse.mid(debut + retour.size());
    const qsizetype fin = suite.indexOf(QLatin1Char('<'));
    return (fin < 0 ? suite : suite.left(fin)).left(100);
}

// Consumes what it reads: Texte is cut after the closing tag, so repeated calls on
// "<A>1</A><A>2</A>" give 1, then 2. Whatever stood before the block is lost as well. When either
// tag is missing, Texte is left untouched and the result is empty, as it is for an empty block.
// The content is returned still escaped.
QString ExtraireBloc(QString& Texte, const QString& Balise)
{
    const QString ouvrante = QLatin1Char('<') + Balise + QLatin1Char('>');
    const QString fermante = QStringLiteral("</") + Balise + QLatin1Char('>');
    const qsizetype debut = Texte.indexOf(ouvrante);
    if (debut < 0)
        return QString();
    const qsizetype valeur = debut + ouvrante.size();
    const qsizetype fin = Texte.indexOf(fermante, valeur);
    if (fin < 0)
        return QString();
    const QString bloc = Texte.mid(valeur, fin - valeur);
    Texte = Texte.mid(fin + fermante.size());
    return bloc;
}

} // namespace ged
