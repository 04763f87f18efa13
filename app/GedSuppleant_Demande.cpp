/*
 * Reads the two inputs of the program, a request file and a command line, and turns each into a
 * plain structure or a reason in Erreur. A request is checked in stages: the bytes are split into
 * lines, the frame of the document is compared as exact text, then an index walks the lines action
 * by action. The first mismatch ends the reading, so Erreur names one cause. The command line is
 * matched by position against a fixed list of prefixes and shares no state with the request
 * reader.
 */
#include "app/GedSuppleant_Demande.h"
#include "platform/rtl/CodePage.h"
#include <QRegularExpression>
#include <array>

namespace gedsuppleant {

namespace {
// Compared whole and with case, without decoding entities: a trailing space or lower case makes
// the action unknown.
constexpr std::array<const char*, 16> KActionsGedSuppleant = {
    "CLIENT", "EXERCICE", "ARCHIVAGE", "ACCES_GED", "OUVRE_DOC", "SUPPRIME_FIC", "IMPRIME_FIC",
    "PLAN_CLASS", "FICHE_DOC", "FERME", "SUPPRIME_DOC", "PREVIEW_LISTE_DOC", "RECUP_DOC",
    "CREE_DOC_MODELE", "SELECT_DOSSIER", "BANQUE"};

// Decodes the entities a writer produces; false on a bare "&" or an unknown entity.
bool DecoderTexteGedSuppleant(const QString& Texte, QString& Resultat)
{
    // No entity is the beginning of another, so the order of the table does not matter.
    static const std::array<std::pair<const char*, QChar>, 6> entites = {{{"&amp;", QLatin1Char('&')},
                                                                          {"&quot;", QLatin1Char('"')},
                                                                          {"&apos;", QLatin1Char('\'')},
                                                                          {"&lt;", QLatin1Char('<')},
                                                                          {"&gt;", QLatin1Char('>')},
                                                                          {"&#128;", QChar(0x20AC)}}};
    // On false, Resultat keeps what was decoded before the faulty "&".
    Resultat.clear();
    for (qsizetype i = 0; i < Texte.size();) {
        if (Texte[i] != QLatin1Char('&')) {
            Resultat += Texte[i++];
            continue;
        }
        bool trouve = false;
        // Decoded text is not scanned again: "&amp;lt;" gives "&", i moves on by 5, and "lt;" is
        // copied as it is, giving "&lt;".
        for (const auto& [entite, car] : entites) {
            const QLatin1String e(entite);
            if (QStringView(Texte).mid(i).startsWith(e)) {
                Resultat += car;
                i += e.size();
                trouve = true;
                break;
            }
        }
        if (!trouve)
            return false;
    }
    return true;
}
} // namespace

// An empty result can also mean an element present with an empty value, which the reader accepts.
// Duplicates stay in the list, but only the first is seen here.
QString TActionDemandeGed::Parametre(const QString& Nom) const
{
    for (const auto& e : Parametres)
        if (e.Nom == Nom)
            return e.Valeur;
    return QString();
}

QString TActionDemandeGed::Rubrique(const QString& Nom) const
{
    for (const auto& e : Rubriques)
        if (e.Nom == Nom)
            return e.Valeur;
    return QString();
}

namespace {
// Actions read before a fault stay in Actions when this returns false; LireDemandeGed hides them
// from its caller.
bool LireDemandeGedSuppleant(const QByteArray& Octets, QList<TActionDemandeGed>& Actions, QString& Erreur)
{
    if (Octets.startsWith("\xEF\xBB\xBF") || Octets.startsWith("\xFF\xFE") || Octets.startsWith("\xFE\xFF")) {
        Erreur = QStringLiteral("marque d'ordre des octets");
        return false;
    }
    if (!Octets.endsWith("\r\n")) {
        Erreur = QStringLiteral("derniere ligne sans CR LF");
        return false;
    }
    // The final CR LF is cut before splitting, otherwise the split would end with an empty line.
    // "a\r\nb\r\n" gives "a\r" and "b", which is why the last piece is not tested for its CR
    // below.
    const QList<QByteArray> brutes = Octets.left(Octets.size() - 2).split('\n');
    QStringList lignes;
    for (qsizetype i = 0; i < brutes.size(); ++i) {
        QByteArray l = brutes[i];
        if (i + 1 < brutes.size()) {
            if (!l.endsWith('\r')) {
                Erreur = QStringLiteral("ligne %1 sans CR LF").arg(i + 1);
                return false;
            }
            l.chop(1);
        }
        // The CR of the line ending is already gone, so one found here stands inside the line.
        if (l.contains('\r') || l.contains('\0')) {
            Erreur = QStringLiteral("ligne %1: caractere de controle").arg(i + 1);
            return false;
        }
        lignes << AnsiToString(l);
    }
    if (lignes.size() < 3 || lignes[0] != QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>")
        || lignes[1] != QLatin1String("<ZTXML VERSION= \"1\">") || lignes.last() != QLatin1String("</ZTXML>")) {
        Erreur = QStringLiteral("en-tete ou fin inattendus");
        return false;
    }
    // One element per line: opening name, value, closing name. The value may be empty, and a raw
    // "<" or ">" in it prevents the match; a bare "&" is caught later by the decoding.
    static const QRegularExpression element(QStringLiteral("^<([^<>/ ]+)>([^<>]*)</([^<>/ ]+)>$"));
    static const char* const blocs[] = {"PARAMETRE", "RUBRIQUE", "CRITERE"};
    // n counts from 0 and fin is the index of "</ZTXML>", which the loop must not consume.
    // Messages give n + 1, the line number as an editor shows it.
    qsizetype n = 2;
    const qsizetype fin = lignes.size() - 1;
    while (n < fin) {
        const QString& debut = lignes[n];
        TActionDemandeGed action;
        if (!debut.startsWith(QLatin1String("<ACTION>"))) {
            Erreur = QStringLiteral("ligne %1: <ACTION> attendu").arg(n + 1);
            return false;
        }
        // 8 is the length of "<ACTION>"; the name runs to the end of the line, as in
        // "<ACTION>FERME".
        action.Action = debut.mid(8);
        bool connue = false;
        for (const char* a : KActionsGedSuppleant)
            connue = connue || action.Action == QLatin1String(a);
        if (!connue) {
            Erreur = QStringLiteral("ligne %1: action inconnue").arg(n + 1);
            return false;
        }
        ++n;
        // Each block may be absent, but the order is fixed. With RUBRIQUE before PARAMETRE, the
        // second pass takes RUBRIQUE, the third does not match, and the "</ACTION>" test below
        // refuses the line.
        for (int b = 0; b < 3; ++b) {
            if (n >= fin || lignes[n] != QLatin1Char('<') + QLatin1String(blocs[b]) + QLatin1Char('>'))
                continue;
            ++n;
            QList<TElementDemandeGed>& liste = b == 0 ? action.Parametres : b == 1 ? action.Rubriques : action.Criteres;
            const QString fermeture = QStringLiteral("</") + QLatin1String(blocs[b]) + QLatin1Char('>');
            while (n < fin && lignes[n] != fermeture) {
                const auto m = element.match(lignes[n]);
                TElementDemandeGed e;
                if (!m.hasMatch() || m.captured(1) != m.captured(3) || !DecoderTexteGedSuppleant(m.captured(1), e.Nom)
                    || !DecoderTexteGedSuppleant(m.captured(2), e.Valeur)) {
                    Erreur = QStringLiteral("ligne %1: element mal forme").arg(n + 1);
                    return false;
                }
                liste << e;
                ++n;
            }
            // A block that is present must hold at least one element; an empty one is refused, not
            // treated as absent.
            if (n >= fin || liste.isEmpty()) {
                Erreur = QStringLiteral("bloc %1 vide ou non ferme").arg(QLatin1String(blocs[b]));
                return false;
            }
            ++n;
        }
        if (n >= fin || lignes[n] != QLatin1String("</ACTION>")) {
            Erreur = QStringLiteral("ligne %1: </ACTION> attendu").arg(n + 1);
            return false;
        }
        ++n;
        Actions << action;
    }
    if (Actions.isEmpty()) {
        Erreur = QStringLiteral("aucune action");
        return false;
    }
    return true;
}
} // namespace

// Reads into a local list so that Actions is either the whole request or empty, never a part of
// it. Erreur is left untouched on success.
bool LireDemandeGed(const QByteArray& Octets, QList<TActionDemandeGed>& Actions, QString& Erreur)
{
    QList<TActionDemandeGed> lues;
    Actions.clear();
    if (!LireDemandeGedSuppleant(Octets, lues, Erreur))
        return false;
    Actions = lues;
    return true;
}

bool LireOptionsGedSuppleant(const QStringList& Arguments, TOptionsGedSuppleant& Options, QString& Erreur)
{
    Options = TOptionsGedSuppleant();
    // The table points into Options, so a match writes the field directly; after a refusal Options
    // may be partly filled.
    const std::array<std::pair<const char*, QString*>, 6> attendues = {{{"-USER=", &Options.User},
                                                                       {"-FICHIERPASS=", &Options.FichierPass},
                                                                       {"-SERVEUR=", &Options.Serveur},
                                                                       {"-BASE=", &Options.Base},
                                                                       {"-DEMANDE=", &Options.Demande},
                                                                       {"-REPONSE=", &Options.Reponse}}};
    qsizetype i = 0;
    // o walks the options and i the arguments; i moves only on a match. The first four are
    // required, the last two may be skipped. With "-REPONSE=" before "-DEMANDE=", the former
    // matches at o = 5 and the latter is left over, to be refused below as unexpected.
    for (size_t o = 0; o < attendues.size(); ++o) {
        const QLatin1String prefixe(attendues[o].first);
        if (i < Arguments.size() && Arguments[i].startsWith(prefixe)) {
            *attendues[o].second = Arguments[i].mid(prefixe.size());
            ++i;
        } else if (o < 4) {
            Erreur = QStringLiteral("option %1 attendue en position %2").arg(prefixe).arg(i + 1);
            return false;
        }
    }
    // The launcher opens one document.
    const QLatin1String document("-DAA_ID=");
    // i == 4 means that neither "-DEMANDE=" nor "-REPONSE=" was read, and the document must be the
    // last argument. In any other place it ends as an unexpected argument.
    if (i == 4 && i + 1 == Arguments.size() && Arguments[i].startsWith(document)) {
        bool ok = false;
        Options.DaaId = Arguments[i].mid(document.size());
        // toInt gives 0 for text that is not a number or does not fit an int, so both are refused.
        // DaaId keeps the text as given.
        if (Options.DaaId.toInt(&ok) <= 0 || !ok) {
            Erreur = QStringLiteral("document invalide");
            return false;
        }
        ++i;
    }
    if (i != Arguments.size()) {
        Erreur = QStringLiteral("argument inattendu: ") + Arguments[i];
        return false;
    }
    // "-USER=" with nothing after it matches its prefix above, so emptiness has to be tested here.
    // Demande and Reponse may be empty, which reads the same as absent.
    if (Options.User.isEmpty() || Options.Serveur.isEmpty() || Options.Base.isEmpty() || Options.FichierPass.isEmpty()) {
        Erreur = QStringLiteral("option vide");
        return false;
    }
    return true;
}

} // namespace gedsuppleant
