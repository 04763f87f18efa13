// Flat routines of U_UtilsDivers: forwarding routines and the small routines with their own work.
#include "core/U_UtilsDivers.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERTF.h"
#include "core/U_KWERegistre.h"
#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <mutex>
#include <optional>

// ---------------------------------------------------------------- forwarding

int PosIgnoreCase(const QString& SousChaine, const QString& Chaine)
{
    return KWEChaine::PosIgnoreCase(SousChaine, Chaine);
}

QString ExtraireEltSyntaxical(QString& Chaine, QChar Separateur)
{
    return KWEChaine::ExtraireEltSyntaxical(Chaine, Separateur, false);
}

QString ExtraireEltSyntaxical(QString& Chaine, const QString& Separateur)
{
    return KWEChaine::ExtraireEltSyntaxical(Chaine, Separateur, false);
}

int ConvertirEnEntier(const QString& Chaine) { return KWEChaine::ConvertirEnEntier(Chaine, true); }

QString FormaterMemo(const QString& Memo) { return KWEMemo::Formater(Memo); }

void ChargerRichEdit(const QString& Texte, QObject* ObjetRichEdit)
{
    KWERichText::ChargerRichEdit(Texte, ObjetRichEdit);
}

bool ConvertirOEMEnChar(const QString& Src, QString& Dst) { return KWEOEM::ConvertirEnChar(Src, Dst); }

Currency ArrondiMonnetaire(double Valeur) { return KWEFormater::ArrondiMonnetaire(Valeur); }

// The arguments change places: the field kind comes first here but second in the target.
QString FormaterNombre(TKWETypeChamp Fmt, double Nb) { return KWEFormater::Nombre(Nb, Fmt); }

bool ParametreExiste(const QString& Param) { return KWEParametre::Existe(Param); }

QString LireParametre(const QString& Param, QChar Separateur, QChar SepParams)
{
    return KWEParametre::Lire(Param, Separateur, SepParams);
}

// Goes to the same target as SignalerInfo, with the text alone: the kind of message is not passed
// on.
void SignalerErreur(const QString& Chaine) { KWELog::Signaler(Chaine); }

void SignalerInfo(const QString& Chaine) { KWELog::Signaler(Chaine); }

void Tracer(const QString& Methode, const QString& Chaine) { KWELog::Ecrire(Methode, Chaine); }

bool EstTraceActive() { return KWELog::EstActive(); }

QString LireRegistre(HKEY CleGlobale, const QString& CleLocale, const QString& Entree)
{
    return KWERegistre::Lire(CleGlobale, CleLocale, Entree);
}

void ChercherFichiers(const QString& Repertoire, const QString& Masque, TStringList& Liste)
{
    KWEFichier::Chercher(Repertoire, Masque,
                         KWEFichier::faReadOnly | KWEFichier::faHidden | KWEFichier::faSysFile
                             | KWEFichier::faArchive,
                         Liste);
}

int CompterNombreLignes(const QString& Fichier) { return KWEFichier::CompterNombreLignes(Fichier); }

bool CheminEstRelatif(const QString& Chemin) { return KWEChemin::CheminEstRelatif(Chemin); }

int64_t ExecWin(const QString& Programme, bool ControlerExistance, uint16_t Affichage,
                bool LibererHandle)
{
    return KWEExecuter::ExecWin(Programme, ControlerExistance, Affichage, LibererHandle);
}

bool ExecShellAttendre(const QString& Programme, const QString& Parametres, bool RunAdmin,
                       bool AffMess, int AffOption)
{
    return KWEExecuter::ExecShellAttendre(Programme, Parametres, RunAdmin, AffMess, AffOption);
}

QString CrypterMDP(const QString& MotDePasse, uint8_t Cle, bool Administrateur)
{
    return CrypterMotDePasse(MotDePasse, Cle, Administrateur);
}

QString DecrypterMDP(const QString& Texte, uint8_t Cle) { return DecrypterMotDePasse(Texte, Cle); }

// ---------------------------------------------------------------- SQL texts

namespace {
// Replaces every Ancien by Nouveau through the placeholder "£¤", as the SQL preparations always
// did (a text that already holds the placeholder sees it replaced too).
void RemplacerParMarqueur(QString& s, const QString& Ancien, const QString& Nouveau)
{
    static const QString marqueur = QStringLiteral("£¤");
    // After this pass no Ancien is left, so the second pass can insert a Nouveau that itself
    // contains Ancien. For "#" and "[#]", "a#b" becomes "a£¤b", then "a[#]b".
    s.replace(Ancien, marqueur);
    s.replace(marqueur, Nouveau);
}
}   // namespace

// The order of the steps is free, because no replacement brings in a character that another step
// handles. Example: a"b#1:2 becomes a""b[#]1 2.
QString PreparerChaineSQLJet(const QString& Chaine)
{
    QString s = Chaine;
    RemplacerParMarqueur(s, QStringLiteral("\""), QStringLiteral("\"\""));
    RemplacerParMarqueur(s, QStringLiteral("#"), QStringLiteral("[#]"));
    RemplacerParMarqueur(s, QStringLiteral("*"), QStringLiteral("[*]"));
    RemplacerParMarqueur(s, QStringLiteral("?"), QStringLiteral("[?]"));
    RemplacerParMarqueur(s, QStringLiteral(":"), QStringLiteral(" "));
    return s;
}

QString PreparerChaineSQLMySQL(const QString& Chaine, const QString& Delimiteur,
                               bool EchapperJokers)
{
    QString s = Chaine;
    // Backslashes must come first, since the later steps add their own. With the apostrophe as
    // delimiter, it's becomes it\'s; in the reverse order the added backslash would be doubled and
    // would no longer escape the apostrophe.
    RemplacerParMarqueur(s, QStringLiteral("\\"), QStringLiteral("\\\\"));
    // Only these two delimiters are recognised; with another value, or an empty one, quotes in the
    // text stay as they are.
    if (Delimiteur == QLatin1String("'") || Delimiteur == QLatin1String("\""))
        RemplacerParMarqueur(s, Delimiteur, QStringLiteral("\\") + Delimiteur);
    // Meant for LIKE patterns, where "%" and "_" are wildcards: 50%_a becomes 50\%\_a and then
    // matches literally.
    if (EchapperJokers) {
        RemplacerParMarqueur(s, QStringLiteral("%"), QStringLiteral("\\%"));
        RemplacerParMarqueur(s, QStringLiteral("_"), QStringLiteral("\\_"));
    }
    return s;
}

QString ChaineSQLMySQL(const QString& Chaine)
{
    // The delimiter passed here must stay the same as the quotes put around the result, or an
    // inner quote would end the literal early. Example: a"b gives "a\"b".
    return QLatin1Char('"') + PreparerChaineSQLMySQL(Chaine, QStringLiteral("\""), false)
           + QLatin1Char('"');
}

// AnsiQuotedStr doubles inner quotes, so a"b gives "a""b". JoindrePourInSQL uses this form for its
// literals.
QString AjouterGuillemets(const QString& Chaine) { return AnsiQuotedStr(Chaine, QLatin1Char('"')); }

QString EntreGuillemets(const QString& Chaine)
{
    return QLatin1Char('"') + Chaine + QLatin1Char('"');
}

QString ValeurOuGuillemetsVides(const QString& Chaine)
{
    return Chaine.isEmpty() ? QStringLiteral("\"\"") : Chaine;
}

int RemplacerChaine(QString& Chaine, const QString& Ancien, const QString& Nouveau, bool Tous)
{
    // This test also protects the counting loop: an empty text is found at every position and
    // would advance the search by 0, so the loop would never end.
    if (Ancien.isEmpty())
        return 0;
    int nb = 0;
    // Each search restarts after the whole occurrence found, so overlaps are not counted: "aaaa"
    // holds "aa" twice.
    for (qsizetype i = Chaine.indexOf(Ancien); i >= 0; i = Chaine.indexOf(Ancien, i + Ancien.size()))
        ++nb;
    if (nb == 0)
        return 0;
    if (Tous) {
        Chaine.replace(Ancien, Nouveau, Qt::CaseSensitive);
    } else {
        const qsizetype i = Chaine.indexOf(Ancien, 0, Qt::CaseSensitive);
        Chaine.replace(i, Ancien.size(), Nouveau);
    }
    // The count is independent of Tous: for "a,b,c" and a comma the result is 2, even when only
    // the first comma was replaced.
    return nb;
}

QString RemplacerSoulignesParEspaces(const QString& Chaine)
{
    QString s = Chaine;
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return s;
}

// ---------------------------------------------------------------- numbers and dates

bool EstNumerique(const QString& Chaine, bool AccepterEspaces)
{
    const QString s = Trim(Chaine);
    if (s.isEmpty() || s == QLatin1String("-"))
        return false;
    // The separator is read at each call, so the same text may pass or fail as the format settings
    // change: "1.5" fails while the separator is a comma.
    const QChar decimal = FormatSettings().DecimalSeparator;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Characters are tested one by one, not the shape of the number: with a comma as
        // separator, "1,2,3" passes. A caller that converts the text afterwards still has to
        // handle a failed conversion, as ValeurCleCurrency does with its default.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == decimal)
            continue;
        // The text is already trimmed, so position 0 is its first visible character: " -12" passes
        // and "1-2" does not.
        if (i == 0 && c == QLatin1Char('-'))
            continue;
        // Accepts grouped digits such as "1 234". Only the ordinary blank counts; a no-break space
        // between digits is refused.
        if (i > 0 && AccepterEspaces && c == QLatin1Char(' '))
            continue;
        return false;
    }
    return true;
}

bool EstVideOuNumerique(const QString& Chaine)
{
    // Blank texts must be handled first, because EstNumerique answers false for them.
    if (Trim(Chaine).isEmpty())
        return true;
    return EstNumerique(Chaine, false);
}

int ConvertirBooleenEnEntier(bool Valeur) { return Valeur ? 1 : 0; }

TDateTime ConvertirChaineEnDate(const QString& Chaine)
{
    TDateTime d = NullDate;
    // Failure returns NullDate explicitly, whatever the attempt may have left in d. The caller
    // cannot tell an invalid text from one that really holds that date.
    if (Chaine.isEmpty() || !TryStrToDate(Chaine, d))
        return NullDate;
    return d;
}

int NbJoursMois(int Mois, int Annee)
{
    static const int jours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also guards the table access below: month 0 would read position -1 and month 13 position 12,
    // both outside the array.
    if (Mois < 1 || Mois > 12)
        throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
    // The table holds 28 for February, so a leap year must be caught before it is read: month 2
    // gives 29 for 2024 and 28 for 2023.
    if (Mois == 2 && IsLeapYear(Annee))
        return 29;
    return jours[Mois - 1];
}

bool EstFinDeMois(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    // The day is compared with the length of its own month: 28/02/2023 is a month end, 28/02/2024
    // is not.
    return j == NbJoursMois(m, a);
}

int IndexDansTableau(const QString& Valeur, const QStringList& Tableau, bool RespecterCasse)
{
    for (int i = 0; i < Tableau.size(); ++i) {
        // The scan stops at the first match, so with duplicate entries the lowest index is
        // returned.
        if (RespecterCasse ? Tableau.at(i) == Valeur : AnsiSameText(Tableau.at(i), Valeur))
            return i;
    }
    return -1;
}

QString ObtenirParametreURL(const QString& URL, const QString& NomParam)
{
    const qsizetype q = URL.indexOf(QLatin1Char('?'));
    if (q < 0)
        return QString();
    const QStringList paires = URL.mid(q + 1).split(QLatin1Char('&'));
    for (const QString& paire : paires) {
        const qsizetype e = paire.indexOf(QLatin1Char('='));
        const QString nom = e < 0 ? paire : paire.left(e);
        // The first matching name wins: "?a=1&A=2" gives "1" for "a". A name without "=" gives an
        // empty text, just like an absent one. The value is returned as written, without percent
        // decoding.
        if (SameText(nom, NomParam))
            return e < 0 ? QString() : paire.mid(e + 1);
    }
    return QString();
}

// ---------------------------------------------------------------- files

int64_t TailleFichier(const QString& Fichier)
{
    QFile f(Fichier);
    // isFile is tested before opening so that a folder is refused too.
    if (!QFileInfo(Fichier).isFile() || !f.open(QIODevice::ReadOnly)) {
        // Separates the two failures: a path that does not exist is reported as not found, while a
        // folder or a file that cannot be opened is reported as access refused.
        if (!QFileInfo::exists(Fichier))
            throw EInOutError(QStringLiteral("Fichier non trouvé"));
        throw EInOutError(QStringLiteral("Accès refusé"));
    }
    return f.size();
}

int CompterFichiers(const QString& Repertoire, const QString& Masque)
{
    TStringList liste;
    // Builds the complete list just to count it, so the cost grows with the number of files found.
    ChercherFichiers(Repertoire, Masque, liste);
    return liste.Count();
}

QString ConvertirRTFEnTexte(const QString& RTF)
{
    if (RTF.isEmpty())
        return QString();
    // Plain text leaves here untouched, line ends included; only converted RTF gets CR LF
    // separators.
    if (!KWERTF::EstRTF(RTF))
        return RTF;
    QTextDocument document;
    KWERTF::Charger(RTF, document);
    // Paragraphs come back separated by CR LF, as the rich-edit control gives them.
    return document.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString SeparateurListe() { return QStringLiteral(";"); }

void NeRienFaire() {}

namespace {
// The password given at run time; none: the setting.
struct TMotDePassePDF {
    // Guards Valeur: the routines that read, set or clear it take this lock first.
    std::mutex Verrou;
    // The optional tells "no value given" from "an empty value given"; a plain text could not hold
    // that difference.
    std::optional<QString> Valeur;
};

TMotDePassePDF& MotDePassePDF()
{
    // Created at the first call, which C++ makes safe between threads, so the object exists even
    // when another static initialiser asks for it.
    static TMotDePassePDF motDePasse;
    return motDePasse;
}
}   // namespace

QString ObtenirMotDePassePDF()
{
    {
        // The inner block releases the lock before the registry is read, so other threads do not
        // wait for that read or for the log. The value is copied while the lock is still held.
        TMotDePassePDF& m = MotDePassePDF();
        const std::lock_guard<std::mutex> verrou(m.Verrou);
        // Tests presence, not content: an empty value that was given is returned as it is and does
        // not fall through to the setting.
        if (m.Valeur)
            return *m.Valeur;
    }
    QString reglage;
    // A failed read must not stop the caller: reglage stays empty and the last line supplies the
    // fallback, as for an absent setting. The setting is read again at each call while no value is
    // given.
    try {
        reglage = KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\PDF"),
                                    QStringLiteral("MotDePasseProprietairePDF"));
    } catch (const std::exception& e) {
        // Only the failure is logged, never a value.
        KWELog::Signaler(QStringLiteral("Lecture du mot de passe PDF impossible : ") + QString::fromUtf8(e.what()));
    }
    return reglage.isEmpty() ? QStringLiteral("ZXLM") : reglage;
}

void DefinirMotDePassePDF(const QString& MotDePasse)
{
    TMotDePassePDF& m = MotDePassePDF();
    const std::lock_guard<std::mutex> verrou(m.Verrou);
    // An empty text counts as a given value; only OublierMotDePassePDF brings the setting back.
    m.Valeur = MotDePasse;
}

void OublierMotDePassePDF()
{
    TMotDePassePDF& m = MotDePassePDF();
    const std::lock_guard<std::mutex> verrou(m.Verrou);
    // Emptying the optional, rather than storing an empty text, is what makes the next read go to
    // the setting.
    m.Valeur.reset();
}
