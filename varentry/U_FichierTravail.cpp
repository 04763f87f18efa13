#include "varentry/U_FichierTravail.h"
#include "varentry/U_VerrouFichierTravail.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWEJournalEcriture.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Identite.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString CRLFFichierTravail = QStringLiteral("\r\n");
const QString SautCode = QStringLiteral("£¤");   // a line break inside a field of the file
constexpr int TailleTexteMin = 20;

// The titles of the fixed columns, as the file's header begins.
const QString TitreEtablissement = QStringLiteral("Code établissement;");
const QString TitresFixes = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;");

// A load that stops with the format message, and where: the line of the file (from 1) and the
// column's header text (empty when the fault is not in one column).
struct EFormatFichier {
    int Ligne = 0;
    QString Colonne;
};

// A load that stops because the fields of a line (Ligne, from 1) are separated by another
// character than ";".
struct ESeparateurFichier {
    QChar Separateur;
    int Ligne = 0;
};

// A load that stops because line 1 is not the titles' line: it gives no variable column, fewer
// fields than the fixed ones, and data lines hold values beyond them.
struct EPasUneEntete {};

// The fields of a line as the file cuts them: every ";" separates; the text after the last ";"
// is a field only when it is not empty (a line ends with ";").
QList<QStringView> DecouperLigne(QStringView ligne)
{
    QList<QStringView> champs = ligne.split(u';');
    if (ligne.endsWith(u';'))
        champs.removeLast();
    return champs;
}

// The fields of every data line, kept in one list: line i holds the fields from Debuts[i] to
// Debuts[i + 1]. Cut as DecouperLigne cuts, by a plain walk over the characters: the fields are
// taken one by one while the rest of the line is not empty, so a last ";" ends the line whether
// it is there or not, and a line holds as many fields as it gives (fewer or more than the header).
struct TChampsLignes {
    std::vector<QStringView> Champs;
    std::vector<size_t> Debuts{0};

    void AjouterLigne(QStringView ligne)
    {
        const QChar* debut = ligne.data();
        const QChar* fin = debut + ligne.size();
        const QChar* champ = debut;
        for (const QChar* p = debut; p != fin; ++p)
            if (*p == u';') {
                Champs.emplace_back(champ, p - champ);
                champ = p + 1;
            }
        if (champ != fin)
            Champs.emplace_back(champ, fin - champ);
        Debuts.push_back(Champs.size());
    }
    size_t NbLignes() const { return Debuts.size() - 1; }
};

QStringView SansGuillemetsVue(QStringView v)
{
    if (v.startsWith(u'"'))
        v = v.mid(1);
    if (v.endsWith(u'"'))
        v.chop(1);
    return v;
}

QString SansGuillemets(QStringView v)
{
    return SansGuillemetsVue(v).toString();
}

bool EstBlanc(QStringView v)
{
    return std::all_of(v.begin(), v.end(), [](QChar c) { return c == u' '; });
}

// A line (or a field) of nothing but blanks and tabs.
bool EstLigneBlanche(QStringView v)
{
    return std::all_of(v.begin(), v.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The separator of another form than the work file's that a line holds: tabs (a spreadsheet's
// "Text"), else commas (an English "CSV"), whichever it holds more of; null when neither.
QChar AutreSeparateur(QStringView ligne)
{
    const qsizetype tabulations = ligne.count(u'\t'), virgules = ligne.count(u',');
    if (tabulations == 0 && virgules == 0)
        return QChar();
    return tabulations >= virgules ? QChar(u'\t') : QChar(u',');
}

// Establishment mode: the sixth character of the first title is "é" ("Code établissement"),
// that title in quotes too (a spreadsheet that quotes every text cell).
bool EnteteModeEtab(QStringView entete)
{
    const QStringView premierTitre = entete.startsWith(u'"') ? entete.sliced(1) : entete;
    return premierTitre.size() > 5 && premierTitre.at(5) == QChar(0x00E9);
}

QString SansDiese(QStringView v)
{
    QString s = v.toString();
    if (v.contains(u'#'))
        s.remove(u'#');
    return s;
}

// An amount of the file. The usual form (an optional "-", digits, the decimal separator and at
// most four decimals, nothing else) is read directly; any other text goes through
// ConvertirMontantFichier, which gives the same result for the usual form.
bool LireMontant(QStringView v, QChar separateur, Currency& Montant)
{
    const char16_t* p = v.utf16();
    const qsizetype n = v.size();
    qsizetype i = 0;
    const bool negatif = n > 0 && p[0] == u'-';
    if (negatif)
        ++i;
    // Digits beyond the usual form are counted, not added: the slow path reads that text.
    int64_t entier = 0;
    int chiffresEntiers = 0;
    for (; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i, ++chiffresEntiers)
        if (chiffresEntiers < 14)
            entier = entier * 10 + (p[i] - u'0');
    int64_t decimales = 0;
    int chiffresDecimaux = 0;
    if (i < n && p[i] == separateur.unicode())
        for (++i; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i, ++chiffresDecimaux)
            if (chiffresDecimaux < 4)
                decimales = decimales * 10 + (p[i] - u'0');
    if (i != n || chiffresEntiers + chiffresDecimaux == 0 || chiffresEntiers > 14 || chiffresDecimaux > 4)
        return ConvertirMontantFichier(v.toString(), Montant);
    for (int k = chiffresDecimaux; k < 4; ++k)
        decimales *= 10;
    const int64_t raw = entier * 10000 + decimales;
    Montant = Currency::FromRaw(negatif ? -raw : raw);
    return true;
}

// A value that begins with "$L$" or "$G$" (marque: 'L' or 'G').
bool CommencePar(QStringView v, char16_t marque)
{
    return v.size() >= 3 && v[0] == u'$' && v[1] == marque && v[2] == u'$';
}

const QString& TexteDe(const TFieldValue& v)
{
    static const QString vide;
    const QString* s = std::get_if<QString>(&v);
    return s ? *s : vide;
}

// The code page's letter nearest to a character it cannot hold: the letter without its accent
// ("Ő" -> 'O'), a stroked letter without its stroke ("Ł" -> 'L'), else '?'.
char LettreApprochee(QChar c)
{
    switch (c.unicode()) {
    case u'Ł': return 'L';
    case u'ł': return 'l';
    case u'Đ': return 'D';
    case u'đ': return 'd';
    case u'Ħ': return 'H';
    case u'ħ': return 'h';
    case u'ı': return 'i';
    default: break;
    }
    const QString decompose = QString(c).normalized(QString::NormalizationForm_KD);
    if (!decompose.isEmpty() && decompose.at(0).unicode() < 0x80 && decompose.at(0).isLetterOrNumber())
        return char(decompose.at(0).unicode());
    return '?';
}

// The file being written, encoded to Windows-1252 as it is built: one buffer, grown by
// doubling, no intermediate text.
class TTamponAnsi {
public:
    explicit TTamponAnsi(qsizetype taille) : FOctets(std::max<qsizetype>(taille, 64), Qt::Uninitialized)
    {
        FPos = FOctets.data();
        FFin = FPos + FOctets.size();
        const int b = CharToAnsiByte(FormatSettings().DecimalSeparator);
        FSeparateur = b < 0 ? '?' : char(b);
    }

    void Octet(char c)
    {
        Reserver(1);
        *FPos++ = c;
    }
    void Ascii(const char* s, qsizetype n)
    {
        Reserver(n);
        std::memcpy(FPos, s, size_t(n));
        FPos += n;
    }
    // As StringToAnsi encodes: a character outside the code page, or a surrogate pair, gives one
    // '?'; the first such character is kept (Inconnu), so that the writer can refuse the file.
    void Texte(QStringView t)
    {
        const qsizetype n = t.size();
        Reserver(n);
        const QChar* src = t.data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i].unicode();
            if (c < 0x80) {
                *FPos++ = char(c);
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1].unicode())) {
                *FPos++ = '?';
                if (FInconnu.isEmpty())
                    FInconnu = t.mid(i, 2).toString();
                ++i;
                continue;
            }
            const int b = CharToAnsiByte(QChar(c));
            *FPos++ = b < 0 ? '?' : char(b);
            if (b < 0 && FInconnu.isEmpty())
                FInconnu = QString(QChar(c));
        }
    }
    // A text that the window gives no way to correct (a header, an employee's identity, a text
    // that stands for an amount): a character outside the code page is written as its letter
    // without accent, else as '?', and noted in Approches.
    void TexteApproche(QStringView t)
    {
        const qsizetype n = t.size();
        Reserver(n);
        const QChar* src = t.data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i].unicode();
            if (c < 0x80) {
                *FPos++ = char(c);
                continue;
            }
            const int b = CharToAnsiByte(QChar(c));
            if (b >= 0) {
                *FPos++ = char(b);
                continue;
            }
            const bool paire = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1].unicode());
            const QString inconnu = t.mid(i, paire ? 2 : 1).toString();
            if (!Approches.contains(inconnu))
                Approches.append(inconnu);
            *FPos++ = paire ? '?' : LettreApprochee(QChar(c));
            if (paire)
                ++i;
        }
    }
    QStringList Approches;

    // CurrToStr's shortest form, written directly.
    void Montant(int64_t raw)
    {
        char tampon[32];
        char* p = tampon + sizeof tampon;
        const bool negatif = raw < 0;
        const uint64_t grandeur = negatif ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
        uint64_t entier = grandeur / 10000;
        unsigned decimales = unsigned(grandeur % 10000);
        if (decimales != 0) {
            int chiffres = 4;
            while (decimales % 10 == 0) {
                decimales /= 10;
                --chiffres;
            }
            for (int i = 0; i < chiffres; ++i) {
                *--p = char('0' + decimales % 10);
                decimales /= 10;
            }
            *--p = FSeparateur;
        }
        do {
            *--p = char('0' + entier % 10);
            entier /= 10;
        } while (entier != 0);
        if (negatif)
            *--p = '-';
        Ascii(p, tampon + sizeof tampon - p);
    }
    // The first character written that the code page cannot hold (empty when none).
    const QString& Inconnu() const { return FInconnu; }
    QByteArray Fin()
    {
        FOctets.truncate(FPos - FOctets.data());
        return std::move(FOctets);
    }

private:
    void Reserver(qsizetype n)
    {
        if (FFin - FPos >= n)
            return;
        const qsizetype utilise = FPos - FOctets.data();
        FOctets.resize(std::max(FOctets.size() * 2, utilise + n));
        FPos = FOctets.data() + utilise;
        FFin = FOctets.data() + FOctets.size();
    }

    QByteArray FOctets;
    char* FPos = nullptr;
    char* FFin = nullptr;
    char FSeparateur = ',';
    QString FInconnu;
};

// Why the program (its effective user) may not write to the path: 0 when it may, else the error
// number (EACCES, EROFS...).
int ErreurAcces(const QString& Chemin)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(Chemin).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool PeutEcrire(const QString& Chemin)
{
    return ErreurAcces(Chemin) == 0;
}

QString RepertoireDe(const QString& Fichier)
{
    return QFileInfo(Fichier).absolutePath();
}

// The first character of a text that Windows-1252 cannot hold (empty when none).
QString PremierCaractereInconnu(QStringView t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() < 0x80)
            continue;
        if (c.isHighSurrogate() && i + 1 < t.size())
            return t.mid(i, 2).toString();
        if (CharToAnsiByte(c) < 0)
            return QString(c);
    }
    return QString();
}

// True when the file at that path no longer holds what was read or written (Contenu, when
// Connu): another program wrote it. The bytes themselves are compared, which costs less than a
// digest of each. A file that is gone or is not a readable file is not a change to keep: the
// write goes on (and says why when it fails).
bool FichierTravailModifie(const QString& Fichier, const QByteArray& Contenu, bool Connu)
{
    QFile f(Fichier);
    if (!Connu || !QFileInfo(Fichier).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() != Contenu.size())
        return true;
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    return octets != Contenu;
}

bool MemeFichierTravail(const QString& a, const QString& b)
{
    return !a.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Any line break of a one-line text as a blank.
QString SansSauts(QString s)
{
    s.replace(CRLFFichierTravail, QStringLiteral(" "));
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    return s;
}

// Any line break of a multi-line text as the file's "£¤".
QString EncoderSauts(QString s)
{
    s.replace(CRLFFichierTravail, SautCode);
    s.replace(u'\n', SautCode);
    s.replace(u'\r', SautCode);
    return s;
}

// Whether the writer a write's mark names is this user on this machine (as the program's own
// mark names them, read back).
bool EstMarqueLocale(const QString& Auteur)
{
    // The name whole too, as marks named the writer before it was shortened.
    for (const QString& nom : {TFichierTravail::AuteurMarque(), TVerrouFichierTravail::IdentiteLocale()}) {
        QString local;
        if (KWEJournalEcriture::LireMarque(KWEJournalEcriture::Marque(nom), nullptr, &local) && !local.isEmpty()
            && Auteur == local)
            return true;
    }
    return false;
}

}   // namespace

QString TFichierTravail::AuteurMarque()
{
    const qsizetype place = StringToAnsi(TitresFixes).size();
    auto tient = [place](const QString& Nom) { return KWEJournalEcriture::Marque(Nom).size() <= place; };
    const QString poste = Win::NomOrdinateur();
    const QString utilisateur = Win::NomUtilisateur();
    const QString complet = TVerrouFichierTravail::IdentiteLocale();
    if (tient(complet))
        return complet;
    if (!poste.isEmpty()) {
        const QString court = utilisateur + QStringLiteral(" (") + poste + u')';
        if (tient(court))
            return court;
    }
    QString nom = utilisateur;
    while (!nom.isEmpty() && !tient(nom))
        nom.chop(nom.size() >= 2 && nom.at(nom.size() - 1).isLowSurrogate() ? 2 : 1);
    return nom;
}

TFichierTravail::TDebutRetabli TFichierTravail::RetablirDebutMarque(const QByteArray& Octets, const QString& JournalEcarte)
{
    TDebutRetabli r;
    qsizetype marque = 0;
    if (!KWEJournalEcriture::LireMarque(Octets, &marque)) {
        r.Octets = Octets;
        r.Complet = true;
        return r;
    }
    std::vector<QByteArray> debuts;
    if (!JournalEcarte.isEmpty()) {
        QByteArray octetsJournal;
        int erreur = 0;
        TJournalEcriture journal;
        if (TFichierSur::Lire(JournalEcarte, octetsJournal, erreur)
            && KWEJournalEcriture::Decoder(octetsJournal, journal) == TEtatJournal::Complet)
            for (const QByteArray& contenu : {journal.Nouveau, journal.Ancien}) {
                const qsizetype fin = contenu.indexOf('\n');
                debuts.push_back(fin < 0 ? contenu : contenu.first(fin + 1));
            }
    }
    const QByteArray fixes = StringToAnsi(TitresFixes);
    debuts.push_back(StringToAnsi(TitreEtablissement) + fixes);
    debuts.push_back(fixes);
    const QByteArrayView suite = QByteArrayView(Octets).sliced(marque);
    r.Marque = marque;
    for (const QByteArray& debut : debuts)
        if (debut.size() >= marque && suite.startsWith(QByteArrayView(debut).sliced(marque))) {
            r.Octets = debut.first(marque) + suite.toByteArray();
            r.Complet = true;
            return r;
        }
    r.Octets = fixes + suite.toByteArray();
    r.Decalage = fixes.size() - marque;
    // What follows the fixed titles, up to the next ";" or the line's end.
    QByteArrayView titre = suite;
    for (const char fin : {';', '\r', '\n'})
        if (const qsizetype i = titre.indexOf(fin); i >= 0)
            titre = titre.first(i);
    r.PremierTitre = TexteFichierTravail(titre.toByteArray(), CodageFichierTravail(Octets.sliced(marque)));
    return r;
}

std::vector<TFichierTravail::TLigneACheval> TFichierTravail::LignesACheval(const QByteArray& Octets,
                                                                           const std::vector<qsizetype>& Coupures)
{
    std::vector<TLigneACheval> lignes;
    const TCodageFichierTravail codage = CodageFichierTravail(Octets);
    if (Coupures.empty() || codage == TCodageFichierTravail::Utf16)
        return lignes;
    // Lines end as the reading ends them: at a LF, or at a CR in a file without any LF. Each byte
    // of a line break is one character of the text in either encoding, so the lines of the bytes
    // are those of the text.
    const char fin = Octets.contains('\n') ? '\n' : '\r';
    std::vector<int> numeros;
    for (const qsizetype coupure : Coupures) {
        // The line that holds the bytes on both sides of the place, its line break included.
        if (coupure <= 0 || coupure >= Octets.size() || Octets.at(coupure - 1) == fin)
            continue;
        const int numero = int(QByteArrayView(Octets).first(coupure).count(fin)) + 1;
        if (numeros.empty() || numeros.back() != numero)
            numeros.push_back(numero);
    }
    if (numeros.empty())
        return lignes;
    const QString texte = TexteFichierTravail(Octets, codage);
    const QList<QStringView> textes = QStringView(texte).split(QChar(fin));
    const bool etab = EnteteModeEtab(textes.first());
    for (const int numero : numeros) {
        if (numero > textes.size())
            break;
        QStringView ligne = textes.at(numero - 1);
        if (ligne.endsWith(u'\r'))
            ligne.chop(1);
        if (numero == 1) {
            lignes.push_back({1, QStringLiteral("ligne des titres")});
            continue;
        }
        const QList<QStringView> champs = DecouperLigne(ligne);
        if (std::all_of(champs.begin(), champs.end(), [](QStringView v) { return EstLigneBlanche(v); }))
            continue;
        QStringList qui;
        for (qsizetype k = 0; k < std::min<qsizetype>(champs.size(), etab ? 4 : 3); ++k) {
            const QString champ = k < (etab ? 2 : 1) ? SansDiese(SansGuillemetsVue(champs.at(k))) : SansGuillemets(champs.at(k));
            if (!champ.trimmed().isEmpty())
                qui.append(champ.trimmed());
        }
        lignes.push_back({numero, qui.join(u' ')});
    }
    return lignes;
}

bool ConvertirMontantFichier(const QString& Texte, Currency& Montant)
{
    QString t = Texte;
    t.remove(u' ');
    // Only the locale's decimal separator: a "." is not one here.
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep != u'.' && t.contains(u'.'))
        return false;
    return TryStrToCurr(t, Montant);
}

TFichierTravail::TFichierTravail(TKWEMemTable& Table) : FTable(Table) {}

QString TFichierTravail::MessageRepertoireAbsent() { return QStringLiteral("Le répertoire spécifié n'existe pas !"); }
QString TFichierTravail::MessageFichierAbsent() { return QStringLiteral("Le fichier spécifié n'existe pas !"); }
QString TFichierTravail::MessageCheminAbsent() { return QStringLiteral("Le chemin de création n'a pas été choisi !"); }
QString TFichierTravail::MessageOuvertureImpossible()
{
    return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLFFichierTravail
        + QStringLiteral("Vérifiez qu'il ne soit pas ouvert dans un autre programme.");
}
QString TFichierTravail::MessageMauvaisFormat() { return QStringLiteral("Le fichier n'est pas au bon format !"); }
QString TFichierTravail::MessageMauvaisFormat(int Ligne, const QString& Colonne)
{
    QString m = MessageMauvaisFormat() + CRLFFichierTravail + QStringLiteral("Ligne %1").arg(Ligne);
    if (!Colonne.isEmpty())
        m += QStringLiteral(", colonne \"%1\"").arg(Colonne);
    return m + u'.';
}
QString TFichierTravail::MessageEcritureInterrompue(const QString& Auteur)
{
    const QString qui = Auteur.isEmpty() ? QStringLiteral("par un autre utilisateur")
                                         : QStringLiteral("par l'utilisateur \"%1\"").arg(Auteur);
    return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLFFichierTravail
        + QStringLiteral("Son enregistrement %1 a été interrompu avant sa fin : il n'est écrit qu'en partie. "
                         "Cet utilisateur doit l'ouvrir à nouveau sur son poste, avec ce programme : "
                         "l'enregistrement y est achevé si son journal est intact, sinon le fichier lui est montré "
                         "tel qu'il est, pour qu'il le vérifie et le valide. Le fichier pourra ensuite être ouvert.")
              .arg(qui);
}

QString TFichierTravail::MessageMarqueSansJournal(const QString& Fichier, const TReprise& Reprise, bool DebutRetabli,
                                                  const QString& PremierTitre, const std::vector<TLigneACheval>& Lignes,
                                                  const QStringList& NonLues)
{
    const QString fichier = QDir::toNativeSeparators(Fichier);
    QString m = QStringLiteral("Votre enregistrement du fichier \"%1\" a été interrompu avant sa fin.").arg(fichier)
        + CRLFFichierTravail;
    if (Reprise.Etat == TRepriseJournal::Ecartee || Reprise.Etat == TRepriseJournal::Modifiee)
        m += QStringLiteral("Le fichier a été modifié depuis par un autre programme : l'enregistrement n'a pas pu être "
                            "achevé, et son journal a été mis de côté dans le fichier \"%1\".")
                 .arg(QDir::toNativeSeparators(Reprise.Journal));
    else
        m += QStringLiteral("Son journal, qui permettait de l'achever, n'a pas été trouvé : l'enregistrement n'a pas pu "
                            "être achevé.");
    m += CRLFFichierTravail
        + QStringLiteral("Le fichier est ouvert tel qu'il est : il peut n'être écrit qu'en partie (des salariés ou des "
                         "valeurs manquants, ou ceux d'avant vos saisies). Vérifiez-le avant de valider ; \"Valider\" "
                         "l'enregistre en entier.");
    if (!DebutRetabli)
        m += CRLFFichierTravail
            + QStringLiteral("Le début de sa première ligne n'a pas pu être retrouvé : le titre de la première colonne "
                             "de variables se lit \"%1\" et peut être incomplet.")
                  .arg(PremierTitre);
    if (!Lignes.empty()) {
        QStringList lignes;
        for (const TLigneACheval& l : Lignes)
            lignes.append(QStringLiteral("ligne %1 (%2)").arg(l.Ligne).arg(l.Salarie));
        m += CRLFFichierTravail
            + QStringLiteral("L'enregistrement écrivait le fichier par morceaux : une ligne coupée entre deux morceaux "
                             "peut commencer par vos saisies et finir par le texte d'avant, décalé (un nom, une date, "
                             "un montant changés). Vérifiez en particulier : %1.")
                  .arg(lignes.join(QStringLiteral(" ; ")));
    }
    if (!NonLues.isEmpty())
        m += CRLFFichierTravail
            + QStringLiteral("Ces valeurs de ces lignes n'ont pas pu être lues et sont laissées vides : %1.")
                  .arg(NonLues.join(QStringLiteral(" ; ")));
    return m;
}

QString TFichierTravail::MessageJournalMisDeCote(const QString& Journal)
{
    return QStringLiteral("Le fichier a été modifié depuis un enregistrement interrompu que vous aviez commencé : cet "
                          "enregistrement n'a pas été repris, et son journal a été mis de côté dans le fichier \"%1\".")
        .arg(QDir::toNativeSeparators(Journal));
}

QString TFichierTravail::MessageEcritureEnCours(const QString& Auteur)
{
    const QString qui = Auteur.isEmpty() ? QStringLiteral("par un autre utilisateur")
                                         : QStringLiteral("par l'utilisateur \"%1\"").arg(Auteur);
    return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLFFichierTravail
        + QStringLiteral("Il est en cours d'enregistrement %1. Réessayez dans un instant.").arg(qui);
}

QString TFichierTravail::MessageEnregistrementImpossible(const QString& Cause)
{
    return QStringLiteral("Le fichier n'a pas pu être enregistré !") + CRLFFichierTravail + Cause;
}
QString TFichierTravail::MessageCaractereInconnu(const QString& Caractere, const QString& Salarie,
                                                 const QString& Colonne)
{
    const QString ou = Salarie.isEmpty() ? QStringLiteral("dans l'en-tête, colonne \"%1\"").arg(Colonne)
                                         : QStringLiteral("salarié %1, colonne \"%2\"").arg(Salarie, Colonne);
    return QStringLiteral("Le fichier n'a pas pu être enregistré !") + CRLFFichierTravail
        + QStringLiteral("Le caractère \"%1\" (%2) ne peut pas être écrit dans le fichier, "
                         "qui est au format Windows (ANSI). Remplacez-le, puis validez à nouveau.")
              .arg(Caractere, ou);
}
QString TFichierTravail::MessageCodageInconnu(const QString& Codage)
{
    return MessageMauvaisFormat() + CRLFFichierTravail
        + QStringLiteral("Son texte est en %1 : il doit être en Windows-1252 (ANSI) ou en UTF-8.").arg(Codage);
}

QString TFichierTravail::MessageSeparateur(QChar Separateur, int Ligne)
{
    const QString separateur = Separateur == u'\t' ? QStringLiteral("des tabulations") : QStringLiteral("des virgules");
    return MessageMauvaisFormat() + CRLFFichierTravail
        + QStringLiteral("Ligne %1 : ses champs sont séparés par %2 et non par des \";\" : enregistrez le fichier "
                         "depuis le tableur au format CSV avec le séparateur \";\", puis ouvrez-le à nouveau.")
              .arg(Ligne)
              .arg(separateur);
}

QString TFichierTravail::MessagePasUneEntete()
{
    return MessageMauvaisFormat() + CRLFFichierTravail
        + QStringLiteral("Ligne 1 : ce n'est pas la ligne des titres des colonnes (\"%1\" suivis des colonnes de "
                         "variables), et les lignes suivantes ont des valeurs sans titre. Retirez du fichier les lignes "
                         "placées avant celle des titres, puis ouvrez-le à nouveau.")
              .arg(TitresFixes);
}

QString TFichierTravail::MessagePasUnTexte()
{
    return MessageMauvaisFormat() + CRLFFichierTravail
        + QStringLiteral("Ce n'est pas un fichier texte de variables de paie : il commence par un octet nul.");
}

QString TFichierTravail::MessageFichierModifie(const QString& Fichier, const QString& Copie)
{
    return QStringLiteral("Le fichier \"%1\" a été modifié par un autre programme depuis son ouverture : "
                          "il n'a pas été remplacé.").arg(QDir::toNativeSeparators(Fichier))
        + CRLFFichierTravail + QStringLiteral("Vos saisies ont été enregistrées dans le fichier \"%1\".").arg(QDir::toNativeSeparators(Copie));
}

QString TFichierTravail::FichierCopie(const QString& Fichier, const QDateTime& Moment)
{
    const QFileInfo info(Fichier);
    const QString suffixe = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.completeBaseName() + QStringLiteral(" (saisie du ")
        + Moment.toString(QStringLiteral("dd-MM-yyyy HH'h'mm")) + u')';
    QString nom = base + suffixe;
    for (int n = 2; QFileInfo::exists(info.dir().filePath(nom)); ++n)
        nom = base + QStringLiteral(" %1").arg(n) + suffixe;
    return info.dir().filePath(nom);
}

QString TFichierTravail::MessageReprise(const QString& Fichier, const TReprise& Reprise)
{
    const QString fichier = QDir::toNativeSeparators(Fichier);
    const QString journal = QDir::toNativeSeparators(Reprise.Journal);
    const QString interrompu =
        QStringLiteral("Un enregistrement du fichier \"%1\" a été interrompu avant sa fin.").arg(fichier) + CRLFFichierTravail;
    switch (Reprise.Etat) {
    case TRepriseJournal::Aucune:
        return QString();
    case TRepriseJournal::AvantModification:
        return interrompu
            + QStringLiteral("Le fichier n'avait pas encore été modifié : il contient ses données d'avant cet enregistrement.");
    case TRepriseJournal::Achevee:
        return interrompu + QStringLiteral("Cet enregistrement a été achevé : le fichier contient les saisies qu'il enregistrait.");
    case TRepriseJournal::Ecartee:
        return interrompu
            + QStringLiteral("Le fichier a été remplacé depuis : cet enregistrement n'a pas été repris. Son journal est "
                             "conservé dans le fichier \"%1\".")
                  .arg(journal);
    case TRepriseJournal::Modifiee:
        return interrompu
            + QStringLiteral("Le fichier a été modifié depuis par un autre programme ou un autre utilisateur : cet "
                             "enregistrement n'a pas été repris et le fichier est ouvert tel qu'il est. Le journal de "
                             "l'enregistrement interrompu est conservé dans le fichier \"%1\".")
                  .arg(journal);
    case TRepriseJournal::Endommagee:
        return MessageOuvertureImpossibleReprise(Fichier)
            + QStringLiteral("Son journal \"%1\" est illisible : le fichier peut n'être écrit qu'en partie.").arg(journal);
    case TRepriseJournal::Refusee:
        // The journal itself, or the folder where the user's journals are kept.
        if (Reprise.Journal == KWEJournalEcriture::CheminJournal(Fichier))
            return MessageOuvertureImpossibleReprise(Fichier)
                + QStringLiteral("Son journal \"%1\" n'est pas sûr (%2) : le fichier peut n'être écrit qu'en partie.")
                      .arg(journal, MotifRefus(Reprise.Motif, Reprise.Erreur));
        return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLFFichierTravail
            + QStringLiteral("Le répertoire des journaux d'enregistrement \"%1\" n'est pas sûr (%2) : un enregistrement "
                             "interrompu du fichier \"%3\" ne peut pas y être vérifié, et le fichier peut n'être écrit "
                             "qu'en partie.")
                  .arg(journal, MotifRefus(Reprise.Motif, Reprise.Erreur), fichier);
    case TRepriseJournal::Impossible:
        return MessageOuvertureImpossibleReprise(Fichier)
            + QStringLiteral("Il n'a pas pu être achevé : %1").arg(TFichierSur::Cause(Reprise.Erreur));
    }
    return QString();
}

QString TFichierTravail::MotifRefus(TMotifRefus Motif, int Erreur)
{
    switch (Motif) {
    case TMotifRefus::Aucun:
        break;
    case TMotifRefus::Lien:
        return QStringLiteral("c'est un lien symbolique");
    case TMotifRefus::AutreProprietaire:
        return QStringLiteral("il appartient à un autre utilisateur");
    case TMotifRefus::OuvertAuxAutres:
        return QStringLiteral("d'autres utilisateurs peuvent y écrire");
    case TMotifRefus::PasUnDossier:
        return QStringLiteral("ce n'est pas un répertoire");
    case TMotifRefus::PasUnFichier:
        return QStringLiteral("ce n'est pas un fichier ordinaire");
    case TMotifRefus::PlusieursNoms:
        return QStringLiteral("il porte d'autres noms, par des liens physiques");
    case TMotifRefus::Illisible:
        if (Erreur == EACCES || Erreur == EPERM)
            return QStringLiteral("vous n'avez pas le droit de l'ouvrir");
        return QStringLiteral("il n'a pas pu être ouvert : %1").arg(QString::fromLocal8Bit(std::strerror(Erreur)));
    }
    return QString();
}

QString TFichierTravail::CauseJournalRefuse(const QString& Chemin, TMotifRefus Motif, int Erreur)
{
    return QStringLiteral("son journal d'enregistrement \"%1\" n'est pas sûr (%2).")
        .arg(QDir::toNativeSeparators(Chemin), MotifRefus(Motif, Erreur));
}

QString TFichierTravail::MessageOuvertureImpossibleReprise(const QString& Fichier)
{
    return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLFFichierTravail
        + QStringLiteral("Un enregistrement du fichier \"%1\" a été interrompu avant sa fin.").arg(QDir::toNativeSeparators(Fichier))
        + CRLFFichierTravail;
}

QString TFichierTravail::MessageAcheveeALOuverture()
{
    return QStringLiteral("Le fichier n'a pas pu être entièrement écrit : l'enregistrement sera achevé à sa prochaine ouverture.");
}

QString TFichierTravail::MessageSauvegardeImpossible(const QString& Cause)
{
    return QStringLiteral("Le fichier n'a pas pu être enregistré !") + CRLFFichierTravail
        + QStringLiteral("Son répertoire n'accepte pas de nouveau fichier, et son contenu actuel n'a pas pu être "
                         "mis de côté avant d'être remplacé : ")
        + Cause;
}

QString TFichierTravail::CauseEcriture(int Erreur, const QString& Fichier)
{
    switch (Erreur) {
    case EACCES:
    case EPERM: {
        const QFileInfo info(Fichier);
        if (info.exists() && !PeutEcrire(info.absoluteFilePath()))
            return QStringLiteral("Le fichier est en lecture seule, ou vous n'avez pas le droit de le modifier.");
        return QStringLiteral("Vous n'avez pas le droit d'écrire dans le répertoire \"%1\".")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    }
    case 0:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return QStringLiteral("Vérifiez qu'il ne soit pas ouvert dans un autre programme.");
    default:
        return TFichierSur::Cause(Erreur);
    }
}

QString TFichierTravail::MessageEnregistrementImpossible()
{
    return QStringLiteral("Le fichier n'a pas pu être enregistré !") + CRLFFichierTravail
        + QStringLiteral("Vérifiez qu'il ne soit pas ouvert dans un autre programme.");
}

// ---- Column headers ----

void TFichierTravail::RetirerGuillemets(QString& Champ)
{
    if (Champ.startsWith(u'"'))
        Champ.remove(0, 1);
    if (Champ.endsWith(u'"'))
        Champ.chop(1);
}

void TFichierTravail::DecoupageTitre(const QString& Texte, QString& Rub, QString& Elt, QString& Lib,
                                     QString& FT)
{
    FT.clear();
    QString reste;
    const int souligne = Texte.indexOf(u'_');
    if (souligne < 0) {
        Rub = Texte;
    } else {
        Rub = Texte.left(souligne);
        reste = Texte.mid(souligne + 1);
    }
    const int parenthese = reste.indexOf(u'(');
    if (parenthese >= 0) {
        Elt = reste.left(parenthese);
        Lib = reste.mid(parenthese + 1);
        Lib.remove(u')');
    } else {
        Elt = reste;
        Lib.clear();
    }
    if (Elt.size() > 1) {
        if (EstNumerique(Elt.left(2), false)) {
            FT = Elt.mid(2, 1);
            Elt = Elt.left(2);
        } else {
            FT = Elt.mid(1, 1);
            Elt = Elt.left(1);
        }
    }
}

TTypeColonneVariable TFichierTravail::TypeColonne(const QString& Rub, const QString& Elt)
{
    if (Elt == u"0" || Elt == u"13") {
        if (Rub == u"0")
            return TTypeColonneVariable::LibellePiedBulletin;
        if (Elt == u"13")
            return TTypeColonneVariable::LibelleComplementaire;
        return TTypeColonneVariable::LibelleVariable;
    }
    if (Elt.startsWith(u'2') || Elt.startsWith(u'5'))
        return TTypeColonneVariable::Taux;
    return TTypeColonneVariable::Montant;
}

TColonneVariable TFichierTravail::DecrireColonne(const QString& Texte)
{
    TColonneVariable c;
    DecoupageTitre(Texte, c.Rub, c.Elt, c.Lib, c.FT);
    c.NomChamp = c.Rub + u'_' + c.Elt + c.FT;
    c.Titre = c.Lib.isEmpty() ? c.Rub + u'(' + c.Elt + u')' + c.FT : c.Lib;
    c.Type = TypeColonne(c.Rub, c.Elt);
    return c;
}

QString TFichierTravail::LibelleElement(const QString& Elt)
{
    switch (KWEChaine::ConvertirEnEntier(Elt, false)) {
    case 0: return Elt.isEmpty() ? QString() : QStringLiteral(" - Libelle variable");
    case 1: return QStringLiteral(" - Base salariale");
    case 2: return QStringLiteral(" - Taux salarial");
    case 3: return QStringLiteral(" - Montant salarial");
    case 4: return QStringLiteral(" - Base patronale");
    case 5: return QStringLiteral(" - Taux patronal");
    case 6: return QStringLiteral(" - Montant patronal");
    case 13: return QStringLiteral(" - Libellé complémentaire");
    default: return QString();
    }
}

// ---- Table ----

void TFichierTravail::CreationBaseTable(TKWEMemTable& kbmMemTableC)
{
    kbmMemTableC.Close();
    kbmMemTableC.Fields().Clear();
    kbmMemTableC.FieldDefs().Clear();
    kbmMemTableC.IndexDefs().Clear();
    kbmMemTableC.SetIndexName(QString());
    if (&kbmMemTableC == &FTable)
        FColonnes.clear();
    const TTaillesFixes& t = FTaillesFixes;
    if (ModeEtab)
        kbmMemTableC.AddField(QStringLiteral("ETA_CODE"), ftString, t.Eta)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("SAL_CODE"), ftString, t.Sal)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("SAL_NOM"), ftString, t.Nom);
    kbmMemTableC.AddField(QStringLiteral("SAL_PRE"), ftString, t.Pre);
    kbmMemTableC.AddField(QStringLiteral("ACT_DATE_ENT"), ftDate);
    kbmMemTableC.AddField(QStringLiteral("PP_CODE"), ftString, t.PP);
    kbmMemTableC.AddField(QStringLiteral("ACT_CODE"), ftInteger)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("IMPORT"), ftBoolean);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("ACT_CODE;SAL_CODE"),
                                 ixPrimary | ixUnique);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("SAL_NOM_PRE"), QStringLiteral("SAL_NOM;SAL_PRE"),
                                 ixCaseInsensitive);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("SAL_CODE_NOM"), QStringLiteral("SAL_CODE"),
                                 ixCaseInsensitive);
    if (ModeEtab)
        kbmMemTableC.IndexDefs().Add(QStringLiteral("ETA_SAL_CODE"), QStringLiteral("ETA_CODE;SAL_CODE"),
                                     ixCaseInsensitive);
}

void TFichierTravail::AjouterChampTable(const QString& Rub, const QString& Elt, const QString& Lib,
                                        const QString& FT, int TailleTexte)
{
    TColonneVariable c;
    c.Rub = Rub;
    c.Elt = Elt;
    c.Lib = Lib;
    c.FT = FT;
    c.NomChamp = Rub + u'_' + Elt + FT;
    c.Titre = Lib.isEmpty() ? Rub + u'(' + Elt + u')' + FT : Lib;
    c.Type = TypeColonne(Rub, Elt);
    const int taille = std::max(TailleTexte, TailleTexteMin);
    if (c.EstMultiLigne()) {
        FTable.AddField(c.NomChamp, ftMemo);
        FTable.AddField(u'G' + c.NomChamp, ftMemo);
        FTable.AddField(u'L' + c.NomChamp, ftMemo);
    } else {
        FTable.AddField(c.NomChamp, c.EstMontant() ? ftCurrency : ftString,
                        c.EstMontant() ? 0 : taille);
        FTable.AddField(u'G' + c.NomChamp, ftString, taille);
        FTable.AddField(u'L' + c.NomChamp, ftString, taille);
    }
    FTable.FieldByName(c.NomChamp)->SetDisplayLabel(c.Titre);
    FColonnes.push_back(c);
    ++NbColonne;
}

std::vector<TFichierTravail::TChampsColonne> TFichierTravail::ChampsColonnes() const
{
    std::vector<TChampsColonne> champs;
    champs.reserve(FColonnes.size());
    for (const TColonneVariable& c : FColonnes)
        champs.push_back({FTable.FieldByName(c.NomChamp), FTable.FieldByName(u'G' + c.NomChamp),
                          FTable.FieldByName(u'L' + c.NomChamp)});
    return champs;
}

// ---- Load ----

bool TFichierTravail::ChargerFichierTravail(const QString& Fichier)
{
    if (!QDir(RepertoireDe(Fichier)).exists()) {
        AfficherMessageDlg(MessageRepertoireAbsent(), mtWarning, {mbOK});
        return false;
    }
    if (!KWEFichier::Existe(Fichier)) {
        AfficherMessageDlg(MessageFichierAbsent(), mtWarning, {mbOK});
        return false;
    }
    auto dire = [&Fichier](const QString& Message) {
        KWELog::Signaler(QStringLiteral("Fichier de travail %1 : %2")
                             .arg(QDir::toNativeSeparators(Fichier), QString(Message).replace(CRLFFichierTravail, QStringLiteral(" "))));
        AfficherMessageDlg(Message, mtWarning, {mbOK});
    };
    // A write in place that did not end left its journal: completed before anything is read, and
    // the user told what the file now holds. A file whose write cannot be completed is not read.
    const TReprise reprise = KWEJournalEcriture::Reprendre(Fichier, 10000, AuteurMarque());
    const bool journalEcarte = reprise.Etat == TRepriseJournal::Ecartee || reprise.Etat == TRepriseJournal::Modifiee;
    if (reprise.Etat == TRepriseJournal::Endommagee || reprise.Etat == TRepriseJournal::Refusee
        || reprise.Etat == TRepriseJournal::Impossible) {
        dire(MessageReprise(Fichier, reprise));
        return false;
    }
    // Read whole, never half way through a write in place by another program: a write that runs
    // is waited for a moment, one that stopped before its end (its mark still over the file's
    // start) keeps the file from being read; its writer's next opening completes it.
    const TLectureFichier lecture = KWEJournalEcriture::Lire(Fichier);
    QByteArray octets = lecture.Octets;
    // Every content the program writes is longer than its mark, so that whatever point a write
    // stopped at, the file begins with the whole mark: a file that holds only a shorter start of it
    // (a NUL byte alone) is not a save of the program, and is read as the file it is.
    const TEtatLecture etat = lecture.Etat == TEtatLecture::Interrompue && !KWEJournalEcriture::MarqueEntiere(lecture.Octets)
        ? TEtatLecture::Lu
        : lecture.Etat;
    std::vector<int> lignesTolerees;
    std::function<void(const QStringList&)> direMarque;
    if (etat == TEtatLecture::Interrompue && EstMarqueLocale(lecture.Auteur)) {
        // This user's own write, stopped before its end, with no journal left to complete it (the
        // journal was deleted, or set aside just now because the file changed since): the file is
        // opened as it stands, its start that the mark covers rebuilt, and the user warned, with
        // the employees whose line the write may have left half new, half previous.
        const TDebutRetabli debut = RetablirDebutMarque(lecture.Octets, journalEcarte ? reprise.Journal : QString());
        std::vector<qsizetype> coupures = KWEJournalEcriture::DebutsDesPieces(debut.Marque, lecture.Octets.size());
        for (qsizetype& c : coupures)
            c += debut.Decalage;
        const std::vector<TLigneACheval> aCheval = LignesACheval(debut.Octets, coupures);
        for (const TLigneACheval& l : aCheval)
            lignesTolerees.push_back(l.Ligne);
        // Said once the file is read (with the values of those lines that did not read), or
        // before the box that says why it could not be.
        direMarque = [dire, &Fichier, reprise, complet = debut.Complet, titre = debut.PremierTitre,
                      aCheval](const QStringList& NonLues) {
            dire(MessageMarqueSansJournal(Fichier, reprise, complet, titre, aCheval, NonLues));
        };
        octets = debut.Octets;
    } else {
        if (reprise.Etat != TRepriseJournal::Aucune)
            dire(etat == TEtatLecture::Lu || !journalEcarte ? MessageReprise(Fichier, reprise)
                                                            : MessageJournalMisDeCote(reprise.Journal));
        switch (etat) {
        case TEtatLecture::Lu:
            break;
        case TEtatLecture::Illisible:
            AfficherMessageDlg(MessageOuvertureImpossible(), mtWarning, {mbOK});
            return false;
        case TEtatLecture::EnCours:
        case TEtatLecture::Interrompue:
            dire(etat == TEtatLecture::EnCours ? MessageEcritureEnCours(lecture.Auteur)
                                               : MessageEcritureInterrompue(lecture.Auteur));
            return false;
        }
    }
    FFichierLu = Fichier;
    // The bytes on disk, the mark of a stopped write included: "Valider" replaces them only if
    // nobody changed them since.
    FContenu = lecture.Octets;
    FContenuConnu = true;
    // A file saved "in UTF-8" by a spreadsheet program or an editor is read as UTF-8 (and written
    // back in the file's own code page, Windows-1252), a stray byte as its Windows-1252
    // character; the whole file decides (CodageFichierTravail).
    const TCodageFichierTravail codage = CodageFichierTravail(octets);
    auto refus = [&direMarque](const QString& Message) {
        if (direMarque)
            direMarque(QStringList());
        AfficherMessageDlg(Message, mtWarning, {mbOK});
        return false;
    };
    if (codage == TCodageFichierTravail::Utf16)
        return refus(MessageCodageInconnu(QStringLiteral("UTF-16 (Unicode)")));
    // No text begins with a NUL byte.
    if (octets.startsWith('\0'))
        return refus(MessagePasUnTexte());
    QStringList nonLues;
    try {
        Charger(TexteFichierTravail(octets, codage), lignesTolerees, &nonLues);
    } catch (const EFormatFichier& e) {
        FTable.EnableControls();
        return refus(MessageMauvaisFormat(e.Ligne, e.Colonne));
    } catch (const ESeparateurFichier& e) {
        return refus(MessageSeparateur(e.Separateur, e.Ligne));
    } catch (const EPasUneEntete&) {
        return refus(MessagePasUneEntete());
    } catch (const std::exception&) {
        // A field that the table refuses (a duplicate column...).
        FTable.EnableControls();
        return refus(MessageMauvaisFormat());
    }
    if (direMarque)
        direMarque(nonLues);
    return true;
}

void TFichierTravail::Charger(const QString& Texte, const std::vector<int>& LignesTolerees, QStringList* NonLues)
{
    // Lines end at CR LF or at a lone LF; in a file without any LF, at a CR (an old Macintosh
    // "CSV" writes them so).
    QList<QStringView> lignes;
    {
        const QStringView texte(Texte);
        const char16_t finDeLigne = !texte.contains(u'\n') && texte.contains(u'\r') ? u'\r' : u'\n';
        qsizetype debut = 0;
        while (debut < texte.size()) {
            qsizetype fin = texte.indexOf(finDeLigne, debut);
            if (fin < 0)
                fin = texte.size();
            QStringView l = texte.mid(debut, fin - debut);
            if (l.endsWith(u'\r'))
                l.chop(1);
            lignes.append(l);
            debut = fin + 1;
        }
    }

    const QStringView entete = lignes.isEmpty() ? QStringView() : lignes.first();
    if (entete.size() < 6)
        throw EFormatFichier{1, QString()};
    ModeEtab = EnteteModeEtab(entete);
    const int nbFixes = ModeEtab ? 6 : 5;

    // Header: what follows the fixed fields; the reading stops at an empty rest or a rest ";".
    QList<QStringView> titres = DecouperLigne(entete);
    if (entete.endsWith(u";;") && !titres.isEmpty())
        titres.removeLast();
    const qsizetype champsRemplis = std::count_if(titres.begin(), titres.end(),
                                                  [](QStringView t) { return !EstLigneBlanche(SansGuillemetsVue(t)); });
    titres = titres.size() > nbFixes ? titres.mid(nbFixes) : QList<QStringView>();
    // A file whose fields another character separates (a spreadsheet's "CSV" with commas, its
    // "Text (tab delimited)") would read as one column of codes, and "Valider" would write it back
    // without its values: refused before anything is shown. A header without ";" is judged by its
    // own separators; one with ";" is not (a comma in a title, "Nom, prénom", is text), and the
    // data lines are judged below.
    if (titres.isEmpty() && !entete.contains(u';')) {
        if (const QChar separateur = AutreSeparateur(entete); !separateur.isNull())
            throw ESeparateurFichier{separateur, 1};
    }

    // Every data line cut once; the longest text of each column sizes its string fields, so
    // that no text read is ever cut.
    TChampsLignes donnees;
    donnees.Champs.reserve(size_t(std::max<qsizetype>(lignes.size() - 1, 0)) * size_t(nbFixes + titres.size() + 1));
    donnees.Debuts.reserve(size_t(lignes.size()) + 1);
    std::vector<int> tailles(size_t(titres.size()), TailleTexteMin);
    // The fixed texts too (their length as read, "#" and quotes included, is enough).
    TTaillesFixes taillesFixes;
    int* const taillesFixesLigne[] = {ModeEtab ? &taillesFixes.Eta : nullptr, &taillesFixes.Sal, &taillesFixes.Nom,
                                      &taillesFixes.Pre, nullptr, &taillesFixes.PP};
    int* const* taillesFixesDe = ModeEtab ? taillesFixesLigne : taillesFixesLigne + 1;
    // The whole file decides, before anything is shown: a data line of one field that holds tabs
    // or commas (rows pasted from a spreadsheet, a table under a title line) is another
    // separator's line; and a line 1 that gives no variable column (or only several without a
    // title, which no table holds) and fewer filled fields than the fixed ones, above data lines
    // with values beyond the fixed fields, is not the titles' line (a title above the table).
    int ligneSeparateur = 0;
    QChar separateur;
    bool valeursSansTitre = false;
    const bool sansTitre = titres.size() != 1
        && std::all_of(titres.begin(), titres.end(), [](QStringView t) { return EstLigneBlanche(SansGuillemetsVue(t)); });
    const bool entetePartielle = sansTitre && champsRemplis < nbFixes;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QStringView ligne = lignes.at(i);
        donnees.AjouterLigne(ligne);
        const size_t debut = donnees.Debuts[donnees.NbLignes() - 1], fin = donnees.Debuts.back();
        if (ligneSeparateur == 0 && !ligne.contains(u';') && !EstLigneBlanche(ligne)) {
            separateur = AutreSeparateur(ligne);
            if (!separateur.isNull())
                ligneSeparateur = int(i) + 1;
        }
        if (entetePartielle)
            for (size_t k = debut + size_t(nbFixes); k < fin && !valeursSansTitre; ++k)
                valeursSansTitre = !EstBlanc(SansGuillemetsVue(donnees.Champs[k]));
        for (size_t k = debut; k < fin && k - debut < size_t(nbFixes); ++k)
            if (int* t = taillesFixesDe[k - debut])
                *t = std::max(*t, int(donnees.Champs[k].size()));
        for (size_t k = debut + size_t(nbFixes); k < fin && k - debut - size_t(nbFixes) < tailles.size(); ++k) {
            int& t = tailles[k - debut - size_t(nbFixes)];
            t = std::max(t, int(donnees.Champs[k].size()));
        }
    }

    if (valeursSansTitre)
        throw EPasUneEntete{};
    if (ligneSeparateur != 0)
        throw ESeparateurFichier{separateur, ligneSeparateur};

    ListeColPR.clear();
    if (SurEffacementColonnes)
        SurEffacementColonnes();
    FTaillesFixes = taillesFixes;
    CreationBaseTable(FTable);
    FTaillesFixes = TTaillesFixes();
    std::vector<TColonneVariable> colonnesEntete;
    for (qsizetype k = 0; k < titres.size(); ++k) {
        QString titre = SansGuillemets(titres.at(k));
        ListeColPR.append(titre);
        QString Rub, Elt, Lib, FT;
        DecoupageTitre(titre, Rub, Elt, Lib, FT);
        AjouterChampTable(Rub, Elt, Lib, FT, tailles[size_t(k)]);
        colonnesEntete.push_back(FColonnes.back());
        if (SurAjoutColonne)
            SurAjoutColonne(FColonnes.back());
    }

    FTable.Open();
    FTable.SetIndexName(QStringLiteral("PrimaryKey"));
    // Where each value goes in a record of the table.
    auto colonne = [&](const QString& nom) { return size_t(FTable.FieldByName(nom)->FieldNo() - 1); };
    struct TColonnesValeur {
        size_t Valeur, G, L;
    };
    std::vector<TColonnesValeur> colonnesValeurs;
    colonnesValeurs.reserve(colonnesEntete.size());
    for (const TChampsColonne& c : ChampsColonnes())
        colonnesValeurs.push_back({size_t(c.Valeur->FieldNo() - 1), size_t(c.G->FieldNo() - 1), size_t(c.L->FieldNo() - 1)});
    const size_t cEta = ModeEtab ? colonne(QStringLiteral("ETA_CODE")) : 0;
    const size_t cSal = colonne(QStringLiteral("SAL_CODE"));
    const size_t cNom = colonne(QStringLiteral("SAL_NOM"));
    const size_t cPre = colonne(QStringLiteral("SAL_PRE"));
    const size_t cDate = colonne(QStringLiteral("ACT_DATE_ENT"));
    const size_t cPP = colonne(QStringLiteral("PP_CODE"));
    const size_t cAct = colonne(QStringLiteral("ACT_CODE"));
    const size_t cImport = colonne(QStringLiteral("IMPORT"));
    const size_t nbValeurs = size_t(FTable.FieldDefs().Count());

    // Each row goes to the table whole (AppendRecord: the checks of a post, no per-row event),
    // in a bulk load: the indexes are sorted once at the end. The rows read before a failure
    // stay in the table.
    FTable.DisableControls();
    FTable.BeginBulkLoad();
    try {
        const QChar separateur = FormatSettings().DecimalSeparator;
        int compteur = 0;
        QString dateLue;
        TDateTime dateConvertie = 0;
        std::vector<TFieldValue> valeurs;
        for (size_t n = 0; n < donnees.NbLignes(); ++n) {
            ++compteur;
            const int ligneFichier = int(n) + 2;   // the header is line 1
            const QStringView* ligne = donnees.Champs.data() + donnees.Debuts[n];
            const qsizetype nbChamps = qsizetype(donnees.Debuts[n + 1] - donnees.Debuts[n]);
            // A line with nothing in it (blanks, tabs, or only separators) is no activity.
            if (std::all_of(ligne, ligne + nbChamps, [](QStringView v) { return EstLigneBlanche(v); }))
                continue;
            // A line may stop before its last fields (a spreadsheet leaves out the empty cells at
            // its end, with or without their ";"): those are empty.
            auto fixe = [&](int i) { return i < nbChamps ? ligne[i] : QStringView(); };
            valeurs.assign(nbValeurs, TFieldValue());
            int p = 0;
            // The codes are required: a row without one is refused, as the table's key asks.
            if (ModeEtab) {
                QString eta = SansDiese(SansGuillemetsVue(fixe(p++)));
                if (eta.isEmpty())
                    throw EFormatFichier{ligneFichier, QStringLiteral("Code établissement")};
                valeurs[cEta] = std::move(eta);
            }
            QString sal = SansDiese(SansGuillemetsVue(fixe(p++)));
            if (sal.isEmpty())
                throw EFormatFichier{ligneFichier, QStringLiteral("Code salarié")};
            valeurs[cSal] = std::move(sal);
            valeurs[cNom] = SansGuillemets(fixe(p++));
            valeurs[cPre] = SansGuillemets(fixe(p++));
            // A line that a write in place stopped inside may be half new, half previous: what
            // does not read in it is left empty and said (NonLues), the rest read.
            const bool toleree = !LignesTolerees.empty()
                && std::find(LignesTolerees.begin(), LignesTolerees.end(), ligneFichier) != LignesTolerees.end();
            auto nonLue = [&](const QString& Colonne) {
                if (!toleree)
                    throw EFormatFichier{ligneFichier, Colonne};
                if (NonLues)
                    NonLues->append(QStringLiteral("ligne %1, colonne \"%2\"").arg(ligneFichier).arg(Colonne));
            };
            const QStringView date = SansGuillemetsVue(fixe(p++));
            double jour = double(dateConvertie);
            if (date != dateLue) {
                // Most lines share their date with the line before (a date read is kept for them).
                TDateTime d = 0;
                if (!date.isEmpty() && date != u"0" && !TryStrToDate(date.toString(), d)) {
                    nonLue(QStringLiteral("Date ent."));
                    jour = 0;
                } else {
                    dateLue = date.toString();
                    dateConvertie = DateOf(d);
                    jour = double(dateConvertie);
                }
            }
            valeurs[cDate] = jour;
            valeurs[cPP] = SansDiese(SansGuillemetsVue(fixe(p++)));
            valeurs[cAct] = int64_t(compteur);
            valeurs[cImport] = int64_t(1);
            for (qsizetype k = nbFixes; k < nbChamps; ++k) {
                const QStringView valeur = SansGuillemetsVue(ligne[k]);
                if (EstBlanc(valeur))
                    continue;
                const qsizetype col = k - nbFixes;
                // Empty values after the last column are passed over; any other is refused.
                if (col >= qsizetype(colonnesValeurs.size())) {
                    nonLue(QStringLiteral("n°%1 (au-delà de la dernière colonne)").arg(k + 1));
                    continue;
                }
                const TColonneVariable& c = colonnesEntete[size_t(col)];
                const TColonnesValeur& cv = colonnesValeurs[size_t(col)];
                if (c.EstMontant()) {
                    if (CommencePar(valeur, u'L')) {
                        valeurs[cv.L] = valeur.toString().remove(QStringLiteral("$L$"));
                    } else if (CommencePar(valeur, u'G')) {
                        valeurs[cv.G] = valeur.toString().remove(QStringLiteral("$G$"));
                    } else {
                        Currency montant;
                        if (LireMontant(valeur, separateur, montant))
                            valeurs[cv.Valeur] = montant.Raw();
                        else
                            nonLue(ListeColPR.at(col));
                    }
                } else if (c.EstMultiLigne()) {
                    valeurs[cv.Valeur] = valeur.toString().replace(SautCode, CRLFFichierTravail);
                } else {
                    valeurs[cv.Valeur] = valeur.toString();
                }
            }
            try {
                FTable.AppendRecord(valeurs);
            } catch (const std::exception&) {
                throw EFormatFichier{ligneFichier, QString()};   // a row that the table refuses
            }
        }
    } catch (...) {
        FTable.EndBulkLoad();
        throw;
    }
    FTable.EndBulkLoad();
    FTable.EnableControls();
    FTable.First();
}

// ---- Write ----

bool TFichierTravail::EnregistrerFichierTravail(const QString& Fichier)
{
    if (!QDir(RepertoireDe(Fichier)).exists()) {
        AfficherMessageDlg(MessageRepertoireAbsent(), mtWarning, {mbOK});
        return false;
    }
    if (QFileInfo(Fichier).fileName().isEmpty()) {
        AfficherMessageDlg(MessageCheminAbsent(), mtWarning, {mbOK});
        return false;
    }

    QString entete;
    if (ModeEtab)
        entete += TitreEtablissement;
    entete += TitresFixes;
    for (const TColonneVariable& c : FColonnes) {
        entete += c.NomChamp;
        QString titre = c.Titre;
        titre.replace(u'(', u'_');
        titre.remove(u')');
        if (titre != c.NomChamp)
            entete += u'(' + c.Titre + u')';
        entete += u';';
    }
    entete += CRLFFichierTravail;

    // Where each value is in a record of the table.
    auto colonne = [&](const QString& nom) { return size_t(FTable.FieldByName(nom)->FieldNo() - 1); };
    struct TColonnesValeur {
        size_t Valeur, G, L;
        bool Montant, MultiLigne;
    };
    std::vector<TColonnesValeur> colonnesValeurs;
    {
        const std::vector<TChampsColonne> champs = ChampsColonnes();
        for (size_t k = 0; k < FColonnes.size(); ++k)
            colonnesValeurs.push_back({size_t(champs[k].Valeur->FieldNo() - 1), size_t(champs[k].G->FieldNo() - 1),
                                       size_t(champs[k].L->FieldNo() - 1), FColonnes[k].EstMontant(),
                                       FColonnes[k].EstMultiLigne()});
    }
    const size_t cEta = ModeEtab ? colonne(QStringLiteral("ETA_CODE")) : 0;
    const size_t cSal = colonne(QStringLiteral("SAL_CODE"));
    const size_t cNom = colonne(QStringLiteral("SAL_NOM"));
    const size_t cPre = colonne(QStringLiteral("SAL_PRE"));
    const size_t cDate = colonne(QStringLiteral("ACT_DATE_ENT"));
    const size_t cPP = colonne(QStringLiteral("PP_CODE"));
    const bool avecValeurs = !FColonnes.empty() && !FColonnes.front().Titre.isEmpty();

    // The records are read in the order of the active index without moving the cursor.
    FTable.CheckBrowseMode();
    const int nbLignes = FTable.RecordCount();
    TTamponAnsi sortie(entete.size() + qsizetype(nbLignes) * (64 + 8 * qsizetype(FColonnes.size())));
    // The header, the employees' identities and the texts that stand for amounts cannot be
    // changed in the window: what the code page cannot hold in them is written approached.
    // Only the labels, which the user can correct, stop the write.
    sortie.TexteApproche(entete);
    double dateEcrite = 0;
    QString texteDate = DateToStr(TDateTime(0));
    QString sauts;
    for (int n = 1; n <= nbLignes; ++n) {
        const TFieldValue* r = FTable.RecordValuesAt(n);
        if (ModeEtab) {
            sortie.Octet('#');
            sortie.TexteApproche(TexteDe(r[cEta]));
            sortie.Octet(';');
        }
        sortie.Octet('#');
        sortie.TexteApproche(TexteDe(r[cSal]));
        sortie.Octet(';');
        sortie.TexteApproche(TexteDe(r[cNom]));
        sortie.Octet(';');
        sortie.TexteApproche(TexteDe(r[cPre]));
        sortie.Octet(';');
        const double* date = std::get_if<double>(&r[cDate]);
        const double jour = date ? *date : 0;
        if (jour != dateEcrite) {
            dateEcrite = jour;
            texteDate = DateToStr(TDateTime(jour));
        }
        sortie.Texte(texteDate);
        sortie.Octet(';');
        sortie.Octet('#');
        sortie.TexteApproche(TexteDe(r[cPP]));
        sortie.Octet(';');
        if (avecValeurs) {
            for (const TColonnesValeur& c : colonnesValeurs) {
                const QString& g = TexteDe(r[c.G]);
                const QString& l = g.isEmpty() ? TexteDe(r[c.L]) : g;
                QStringView corps;
                if (!g.isEmpty()) {
                    sortie.Ascii("$G$", 3);
                    corps = g;
                } else if (!l.isEmpty()) {
                    sortie.Ascii("$L$", 3);
                    corps = l;
                } else if (IsNullValue(r[c.Valeur])) {
                    sortie.Octet(';');
                    continue;
                } else if (c.Montant) {
                    sortie.Montant(std::get<int64_t>(r[c.Valeur]));
                    sortie.Octet(';');
                    continue;
                } else {
                    corps = TexteDe(r[c.Valeur]);
                }
                // Line breaks of a multi-line label travel as "£¤", in every such column.
                if (corps.contains(u'\r') || corps.contains(u'\n')) {
                    // A line break in a one-line text would cut the file's line: a blank.
                    sauts = c.MultiLigne ? EncoderSauts(corps.toString()) : SansSauts(corps.toString());
                    corps = sauts;
                }
                // KWEMemo::Formater: one trailing NUL is dropped.
                if (corps.endsWith(QChar(0)))
                    corps.chop(1);
                if (c.Montant)
                    sortie.TexteApproche(corps);
                else
                    sortie.Texte(corps);
                sortie.Octet(';');
            }
        }
        sortie.Ascii("\r\n", 2);
        if (!sortie.Inconnu().isEmpty()) {
            // Nothing is written: the user corrects the cell, then validates again.
            const QString salarie = TexteDe(r[cSal]) + u' ' + TexteDe(r[cNom]) + u' ' + TexteDe(r[cPre]);
            QString colonne;
            for (size_t k = 0; k < colonnesValeurs.size() && colonne.isEmpty(); ++k) {
                const TColonnesValeur& c = colonnesValeurs[k];
                if (!c.Montant && !PremierCaractereInconnu(TexteDe(r[c.Valeur])).isEmpty())
                    colonne = FColonnes[k].Titre;
            }
            AfficherMessageDlg(MessageCaractereInconnu(sortie.Inconnu(), salarie.trimmed(), colonne), mtWarning, {mbOK});
            return false;
        }
    }

    if (!sortie.Approches.isEmpty())
        KWELog::Signaler(QStringLiteral("Fichier de travail %1 : caractères écrits approchés (format Windows) : %2")
                             .arg(QDir::toNativeSeparators(Fichier), sortie.Approches.join(u' ')));
    const QByteArray octets = sortie.Fin();
    // A failure is said, and logged with its cause; the window keeps the entries.
    auto echec = [&](const QString& Chemin, const QString& Message) {
        const QString cause = QString(Message).replace(CRLFFichierTravail, QStringLiteral(" "));
        KWELog::Signaler(QStringLiteral("Fichier de travail %1 non enregistré : %2").arg(QDir::toNativeSeparators(Chemin), cause));
        AfficherMessageDlg(Message, mtWarning, {mbOK});
        return false;
    };
    auto ecrit = [&](const QString& Chemin) {
        FichierEnregistre = Chemin;
        FFichierLu = Chemin;
        FContenu = octets;
        FContenuConnu = true;
        return true;
    };
    int erreur = 0;
    // A file that another program wrote since it was read is left as it is: the work goes to a
    // new file beside it, written the same checked way (a copy that fails is removed).
    if (MemeFichierTravail(FFichierLu, Fichier) && FichierTravailModifie(Fichier, FContenu, FContenuConnu)) {
        const QString copie = FichierCopie(Fichier, QDateTime::currentDateTime());
        if (!TFichierSur::Enregistrer(copie, octets, erreur))
            return echec(copie, MessageEnregistrementImpossible(CauseEcriture(erreur, copie)));
        ecrit(copie);
        AfficherMessageDlg(MessageFichierModifie(Fichier, copie), mtWarning, {mbOK});
        return true;
    }
    // A file that may not be written (read-only, on a read-only disk) is kept as it is.
    const QFileInfo info(Fichier);
    if (info.exists() && (erreur = ErreurAcces(info.absoluteFilePath())) != 0)
        return echec(Fichier, MessageEnregistrementImpossible(CauseEcriture(erreur, Fichier)));
    // Written beside the target and renamed over it only once complete.
    if (TFichierSur::Enregistrer(Fichier, octets, erreur))
        return ecrit(Fichier);
    // A folder where no file may be created, or where this one may not be replaced (a shared
    // folder that keeps each user's files): the file, writable itself, is written in place.
    if ((erreur == EACCES || erreur == EPERM) && info.isFile() && !info.isSymLink() && PeutEcrire(info.absoluteFilePath())) {
        KWELog::Signaler(QStringLiteral("Fichier de travail %1 écrit sur place (répertoire sans droit de création), "
                                        "par le journal %2")
                             .arg(QDir::toNativeSeparators(Fichier),
                                  QDir::toNativeSeparators(KWEJournalEcriture::CheminJournal(Fichier))));
        const TEcritureSurPlace sur = KWEJournalEcriture::EcrireSurPlace(Fichier, octets, AuteurMarque());
        if (sur.Ecrit)
            return ecrit(Fichier);
        if (sur.JournalImpossible)
            return echec(Fichier, MessageSauvegardeImpossible(sur.Motif != TMotifRefus::Aucun
                                                                  ? CauseJournalRefuse(sur.Refuse, sur.Motif, sur.Erreur)
                                                                  : TFichierSur::Cause(sur.Erreur)));
        QString message = MessageEnregistrementImpossible(CauseEcriture(sur.Erreur, Fichier));
        if (!sur.Restaure)
            message += CRLFFichierTravail + MessageAcheveeALOuverture();
        return echec(Fichier, message);
    }
    return echec(Fichier, MessageEnregistrementImpossible(CauseEcriture(erreur, Fichier)));
}

