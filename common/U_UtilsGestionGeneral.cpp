/*
 * Answers small accounting questions from plain values: what kind of account a code denotes, which
 * document a link text points to, what key belongs to a bank account, and which client-service
 * endpoint file applies. The account and link tests work on the text alone, so they can be called
 * in any order. The endpoint part differs: a file is chosen by looking at the disk, a forcing
 * parameter and the running executable, then kept in one process-wide string that the declaration
 * functions share.
 */
#include "common/U_UtilsGestionGeneral.h"

#include "common/U_NumeroSecu.h"
#include "common/U_Programme.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "platform/rtl/Exception.h"

#include <QFileInfo>
#include <array>

namespace {

// The key byte of the stored-password text form shared by the family.
constexpr uint8_t KCleMotDePasse = 0xA7;

bool CommencePar(const QString& Texte, const char* Debut)
{
    return Texte.startsWith(QLatin1String(Debut), Qt::CaseSensitive);
}

// Holds the declared endpoint path in a function-local static, so it is built at first use
// whatever the initialisation order of other units. It returns a reference because
// DefinirModuleOxaClientCOM assigns through it.
QString& ModuleDeclare()
{
    static QString module;
    return module;
}

}   // namespace

const QString KFichierModuleOxaClientCOM = QStringLiteral("KWEOxaClientCOM.kwe");

// The enum value is the index into the table, so the texts must stay in the order of
// TErreurEcriture: eeDebDifCre is 8 and gives "Débit différent du crédit !". A new enumerator
// needs its text at the same position and a larger array size.
QString LibelleErreurEcriture(TErreurEcriture Erreur)
{
    static const std::array<QString, 25> libelles = {
        QString(),
        QStringLiteral("Erreur lors de l'écriture sur disque !"),
        QStringLiteral("Compte client dans un journal d'achat ! "),
        QStringLiteral("Compte fournisseur dans un journal de vente !"),
        QStringLiteral("Journal d'achat avec crédit du compte fournisseur à 0 !"),
        QStringLiteral("Journal de trésorerie avec crédit du compte client à 0 !"),
        QStringLiteral("Journal de vente avec débit du compte client à 0 !"),
        QStringLiteral("Journal de trésorerie avec débit du compte fournisseur à 0 !"),
        QStringLiteral("Débit différent du crédit !"),
        QStringLiteral("TVA supérieure au hors taxe !"),
        QStringLiteral("La date du passage d'écriture ne peut pas être inférieure à la date de début d'exercice !"),
        QStringLiteral("La date de l'écriture ne peut être inférieure à la date d'édition définitive !"),
        QStringLiteral("Passage d'écriture supérieure à N+1 interdite !"),
        QStringLiteral("Passage d'écriture en N+1 !"),
        QStringLiteral("Date incorrecte !"),
        QStringLiteral("L'écriture ne comporte aucune ligne !"),
        QStringLiteral("Ecriture inexistante !"),
        QStringLiteral("Saisie d'un collectif interdite !"),
        QStringLiteral("Compte non créé !"),
        QStringLiteral("Ecriture bloquée !"),
        QStringLiteral("Journal bloqué !"),
        QStringLiteral("Ecriture verrouillée !"),
        QStringLiteral("Ecriture validée !"),
        QStringLiteral("Compte supervisé mais collaborateur non superviseur!"),
        QStringLiteral("Creation de compte interdit avec le profil de sécurité !"),
    };
    const size_t i = size_t(Erreur);
    // eeOk gives the empty text of entry 0, and a value cast from outside the enum (25 or more)
    // also gives an empty text instead of reading past the table.
    return i < libelles.size() ? libelles[i] : QString();
}

// Only a capital C or F counts as a third-party account; an empty code and a lower-case "c" both
// fall into "G".
QChar CategorieCompte(const QString& Compte)
{
    if (!Compte.isEmpty() && (Compte[0] == QLatin1Char('C') || Compte[0] == QLatin1Char('F')))
        return Compte[0];
    return QLatin1Char('G');
}

bool EstCompteTiers(const QString& Compte) { return CategorieCompte(Compte) != QLatin1Char('G'); }

bool NumeroCompteCorrect(const QString& Compte)
{
    // A lone category letter or a lone digit is not an account number: "4" and "C" are refused,
    // "41" and "C1" accepted. Characters after the first are not examined.
    if (Compte.size() < 2)
        return false;
    const QChar c = Compte[0];
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('C') || c == QLatin1Char('F');
}

bool EstCompteImmobilisation(const QString& Compte)
{
    // The length test must come first, because both of the first two characters are indexed below.
    if (Compte.size() < 2)
        return false;
    const QStringView deux = QStringView(Compte).left(2);
    // Accepts codes beginning 20 to 27, so "2154" passes while "2815" and "29" do not.
    return deux[0] == QLatin1Char('2') && deux[1] >= QLatin1Char('0') && deux[1] <= QLatin1Char('7');
}

bool EstCompteRepartitionPeriodique(const QString& Compte)
{
    return CommencePar(Compte, "4886") || CommencePar(Compte, "4887");
}

bool EstCompteHT(const QString& Compte)
{
    // Protects the Compte[0] reads below; EstCompteImmobilisation checks the length for itself.
    if (Compte.isEmpty())
        return false;
    return EstCompteImmobilisation(Compte) || Compte[0] == QLatin1Char('6') || Compte[0] == QLatin1Char('7')
           || EstCompteRepartitionPeriodique(Compte);
}

// The root is a prefix, not a pattern: root "41" matches "4110", but root "4110" does not match
// "41". An empty root matches any account, so an unset filter selects everything.
bool CompteCorrespondRacine(const QString& Racine, const QString& Compte)
{
    if (Racine.isEmpty() || Racine == Compte)
        return true;
    if (Compte.size() < Racine.size())
        return false;
    return Compte.startsWith(Racine, Qt::CaseSensitive);
}

bool EstAnalytiqueGeree(int NbNiveaux) { return NbNiveaux > 0; }

// The first character picks which of the three switches applies, third-party accounts sharing the
// one for classes 1 to 5 and 8. With no analytic level the switches are ignored, and codes
// starting with 0, 9 or another character are never analytic.
bool EstClasseAnalytique(const QString& Compte, int NbNiveaux, bool Ana6, bool Ana7, bool Ana12345)
{
    if (NbNiveaux <= 0 || Compte.isEmpty())
        return false;
    switch (Compte[0].unicode()) {
    case '1': case '2': case '3': case '4': case '5': case '8': case 'C': case 'F': return Ana12345;
    case '6': return Ana6;
    case '7': return Ana7;
    default: return false;
    }
}

bool EstLienGED(const QString& Texte) { return CommencePar(Texte, "GED;"); }

int IdentifiantLienGED(const QString& Texte)
{
    if (!EstLienGED(Texte))
        return -1;
    bool ok = false;
    // Everything after the first semicolon must be one integer: "GED;12" gives 12, while "GED;"
    // and "GED;12;3" give -1.
    const int n = Texte.mid(Texte.indexOf(QLatin1Char(';')) + 1).toInt(&ok);
    return ok ? n : -1;
}

bool EstLienPaniere(const QString& Texte) { return CommencePar(Texte, "PANIERE;"); }

int64_t IdentifiantLienPaniere(const QString& Texte)
{
    if (!EstLienPaniere(Texte))
        return -1;
    bool ok = false;
    // The number is read as a 32-bit int and only then widened, so "PANIERE;2147483648" gives -1
    // despite the 64-bit return type.
    const int n = Texte.mid(Texte.indexOf(QLatin1Char(';')) + 1).toInt(&ok);
    return ok ? int64_t(n) : -1;
}

int TypeLienDocument(bool PremierTexte, const QString& Texte1, const QString& Texte2)
{
    const QString& t = PremierTexte ? Texte1 : Texte2;
    if (EstLienGED(t))
        return 1;
    if (EstLienPaniere(t))
        return 2;
    return 0;
}

QString ArgumentMotDePasse(const QString& MotDePasse, bool Crypte)
{
    if (Crypte)
        return QStringLiteral("-PASSCRYPTE=\"") + MotDePasse + QLatin1Char('"');
    return QStringLiteral("-PASS=\"") + DecrypterMotDePasse(MotDePasse, KCleMotDePasse).toLower() + QLatin1Char('"');
}

QString CalculerCleRIB(const QString& Banque, const QString& Guichet, const QString& Compte)
{
    if (Banque.isEmpty() || Guichet.isEmpty() || Compte.isEmpty())
        return QString();
    try {
        QString nombre = Banque + Guichet + Compte;
        if (nombre.size() >= 256)
            throw EConvertError(QStringLiteral("Numéro trop long"));
        // Letters are replaced in place by one digit each, so the length does not change: K gives
        // 2, S gives 2 and Z gives 9. Other characters go on unchanged to the modulo step.
        for (QChar& c : nombre) {
            const char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z') {
                // A..I give 1..9, J..R give 1..9, S..Z give 2..9.
                int chiffre = 0;
                if (u <= u'I')
                    chiffre = u - u'A' + 1;
                else if (u <= u'R')
                    chiffre = u - u'J' + 1;
                else
                    chiffre = u - u'S' + 2;
                c = QChar(u'0' + chiffre);
            }
        }
        // The two zeros hold the place of the key, so the remainder is taken on the number
        // multiplied by 100.
        nombre += QStringLiteral("00");
        const int reste = TNumeroSecu::_Mod(nombre, 97);
        // The key lies between 1 and 97 and is padded to two digits: a remainder of 90 gives "07",
        // and a remainder of 0 gives "97".
        return QStringLiteral("%1").arg(97 - reste, 2, 10, QLatin1Char('0'));
    } catch (const std::exception&) {
        // Failures of the conversion are reported with the three parts as the caller passed them,
        // not with the converted digits.
        throw Exception(QStringLiteral("Clé RIB : caractère non autorisé dans le numéro de compte (") + Banque
                        + QLatin1Char(' ') + Guichet + QLatin1Char(' ') + Compte + QStringLiteral(")!"));
    }
}

QString ChoisirModuleOxaClientCOM(const QString& Dossier)
{
    // Brings both separator styles to "/" and drops trailing ones, so that "D:\Data\" and
    // "D:/Data" lead to the same candidate paths.
    QString racine = QString(Dossier).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (racine.size() > 1 && racine.endsWith(QLatin1Char('/')))
        racine.chop(1);
    racine += QStringLiteral("/OxaClientCOM/");
    const QString compta = racine + QStringLiteral("Dravel/") + KFichierModuleOxaClientCOM;
    const QString paie = racine + QStringLiteral("Marvesse/") + KFichierModuleOxaClientCOM;
    const QString commun = racine + KFichierModuleOxaClientCOM;
    auto existe = [](const QString& f) { return QFileInfo(f).isFile(); };

    // The forced letter is compared trimmed and in capitals. When the forced file does not exist,
    // the choice falls through to the rules below instead of failing.
    const QString force = KWEParametre::Lire(QStringLiteral("/FORCE_CHOIX_MODULE")).trimmed().toUpper();
    if (force == QLatin1String("C") && existe(compta))
        return compta;
    if (force == QLatin1String("P") && existe(paie))
        return paie;
    if (force == QLatin1String("D") && existe(commun))
        return commun;

    // Each of the two known programs tries its own folder and then the common file; it never takes
    // the other program's file.
    if (KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")))
        return existe(compta) ? compta : existe(commun) ? commun : QString();
    if (KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe")))
        return existe(paie) ? paie : existe(commun) ? commun : QString();
    // Any other executable takes the first file present, in the order accounting, payroll, common.
    for (const QString& f : {compta, paie, commun})
        if (existe(f))
            return f;
    return QString();
}

void DeclarerModuleOxaClientCOM(const QString& Dossier)
{
    const QString fichier = ChoisirModuleOxaClientCOM(Dossier);
    // When nothing is found the event is logged and an earlier declaration stays in force.
    if (fichier.isEmpty()) {
        KWELog::Ecrire(QStringLiteral("DeclarerModuleOxaClientCOM"),
                       QStringLiteral("Aucun fichier du service client sous ") + Dossier);
        return;
    }
    DefinirModuleOxaClientCOM(fichier);
}

QString ModuleOxaClientCOMDeclare() { return ModuleDeclare(); }

bool EstModuleOxaClientCOMDeclare() { return !ModuleDeclare().isEmpty(); }

// Replaces any earlier declaration; an empty path puts the state back to "none declared".
void DefinirModuleOxaClientCOM(const QString& Fichier) { ModuleDeclare() = Fichier; }
