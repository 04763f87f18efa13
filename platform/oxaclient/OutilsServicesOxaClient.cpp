// Helpers of the document-store, progress, payroll and filing-portal modules.
#include "platform/oxaclient/OutilsServicesOxaClient.h"

namespace oxasvc {

// Turns compact text descriptions into member declarations of service classes, and gives the
// actions behind those members common helpers for arguments, results, errors and connection state.
// Type letters become tags, the tags fill a TMembreOxaClient, and AjouterMembre registers it on
// the service. Failures take two routes: a wrong argument object or an unconnected service throws
// EPontNET, while an unknown dossier returns false and leaves its texts on the object.
std::vector<TTypeValeurNET> TagsSvc(const char* Lettres)
{
    std::vector<TTypeValeurNET> t;
    for (const char* c = Lettres; *c; ++c) {
        switch (*c) {
        case 'S': t.push_back(TTypeValeurNET::String); break;
        case 'B': t.push_back(TTypeValeurNET::Boolean); break;
        case 'I': t.push_back(TTypeValeurNET::Integer); break;
        case 'L': t.push_back(TTypeValeurNET::Int64); break;
        case 'D': t.push_back(TTypeValeurNET::Double); break;
        case 'M': t.push_back(TTypeValeurNET::Decimal); break;
        case 'P': t.push_back(TTypeValeurNET::CodeProduit); break;
        case 'A': t.push_back(TTypeValeurNET::StringArray); break;
        case 'N': t.push_back(TTypeValeurNET::Int64Array); break;
        case 'O': t.push_back(TTypeValeurNET::Objet); break;
        // Other characters add no tag, so "S-B" gives String then Boolean and "" gives an empty
        // list.
        default: break;
        }
    }
    return t;
}

namespace {
void ResultatSvc(TMembreOxaClient& m, const QString& Resultat)
{
    // "@String[]" yields Objet with class "String[]"; "-" leaves the member's result as it was
    // constructed.
    if (Resultat.startsWith(QLatin1Char('@'))) {
        m.Resultat = TTypeValeurNET::Objet;
        m.ClasseResultat = Resultat.mid(1);
    } else if (Resultat != QLatin1String("-")) {
        // Only the first tag counts, and front() needs a non-empty list, so the text must hold at
        // least one letter TagsSvc knows.
        m.Resultat = TagsSvc(Resultat.toLatin1().constData()).front();
    }
}
}   // namespace

void MethodeSvc(TServiceOxaClient& s, const QString& Classe, const QString& Nom, const char* Parametres,
                const QString& Resultat, TActionSvc Action)
{
    TMembreOxaClient m;
    m.Classe = Classe;
    m.Nom = Nom;
    m.Parametres = TagsSvc(Parametres);
    ResultatSvc(m, Resultat);
    m.Action = std::move(Action);
    s.AjouterMembre(std::move(m));
}

void ProprietesSvc(TServiceOxaClient& s, const QString& Classe, const QString& Type, const char* Noms, bool Ecriture,
                   TActionSvc Action)
{
    for (const QString& nom : QString::fromLatin1(Noms).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TMembreOxaClient m;
        m.Classe = Classe;
        m.Nom = nom;
        m.Genre = TMembreOxaClient::TGenre::Propriete;
        m.Ecriture = Ecriture;
        ResultatSvc(m, Type);
        // Copied rather than moved, because the next name in the list needs the same action.
        m.Action = Action;
        s.AjouterMembre(std::move(m));
    }
}

void ConstructeurSvc(TServiceOxaClient& s, const QString& Classe, const char* Parametres, TActionSvc Action)
{
    TMembreOxaClient m;
    m.Classe = Classe;
    m.Nom = QStringLiteral("Create");
    m.Genre = TMembreOxaClient::TGenre::Constructeur;
    m.Parametres = TagsSvc(Parametres);
    m.Action = std::move(Action);
    s.AjouterMembre(std::move(m));
}

QString ValeurSvc(const TObjetOxaClient& o, const char* Nom)
{
    const auto it = o.Valeurs.find(QLatin1String(Nom));
    // An absent value gives a null QString, which TexteSvc turns into "".
    return it == o.Valeurs.end() ? QString() : it->second.Texte;
}

TValeurNET TableauTextesSvc(TServiceOxaClient& s, const QStringList& Valeurs)
{
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("String[]"));
    o.Chaines = Valeurs;
    return s.Reference(o);
}

TValeurNET TableauEntiersSvc(TServiceOxaClient& s, const std::vector<qint64>& Valeurs)
{
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("Int64[]"));
    o.Entiers = Valeurs;
    return s.Reference(o);
}

TObjetOxaClient& ObjetArgSvc(TServiceOxaClient& s, const TArgumentsNET& a, size_t i, const char* Classe)
{
    // An index past the last argument becomes a null pointer, so a missing argument ends in the
    // same error as one of the wrong class.
    TObjetOxaClient* o = i < a.size() ? s.Objet(a[i].Objet) : nullptr;
    if (!o || o->Classe != QLatin1String(Classe))
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Argument %1 : un objet %2 est attendu").arg(i + 1).arg(QLatin1String(Classe)));
    return *o;
}

void EchecSvc(TObjetOxaClient& o, const QString& Message, const QString& Complet)
{
    // Both texts are overwritten together; passing two null strings clears an earlier failure.
    o.ErrMsg = Message;
    o.ErrMsgComplet = Complet;
}

bool ConnecteSvc(const TObjetOxaClient& o) { return !o.Collaborateur.isEmpty() || o.Systeme; }

void ExigerConnexionSvc(const TObjetOxaClient& o)
{
    if (!ConnecteSvc(o))
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le service n'est pas connecté."));
}

bool DossierExisteSvc(TServiceOxaClient& s, const QString& Code)
{
    // An empty code returns false without running the query.
    return !Code.isEmpty() && !s.Lire(QStringLiteral("SELECT 1 FROM dossier WHERE code = ?"), {Code}).empty();
}

TValeurNET ChoisirDossierSvc(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Code)
{
    // Throws before the object is touched, so its key and error texts stay unchanged when
    // unconnected.
    ExigerConnexionSvc(o);
    if (!DossierExisteSvc(s, Code)) {
        // A refused code also drops the previous selection, so later calls cannot go on with the
        // old dossier.
        o.Cle.clear();
        EchecSvc(o, QStringLiteral("Dossier inconnu."), QStringLiteral("Aucun dossier de code \"%1\".").arg(Code));
        return BoolSvc(false);
    }
    o.Cle = Code;
    EchecSvc(o, QString(), QString());
    return BoolSvc(true);
}

QString NomFichierSurSvc(const QString& Nom)
{
    // Keeps what follows the last separator of either kind: "a/b\c.pdf" gives "c.pdf", and "a/"
    // gives an empty name.
    QString n = Nom.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Letters are judged by Unicode, so "é" stays, while "a b.pdf" becomes "a_b.pdf".
    for (QChar& c : n)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    // Dots pass the loop above, so the folder names "." and ".." have to be caught here along with
    // the empty name.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QStringLiteral("document");
    return n;
}

}   // namespace oxasvc
