#include "platform/jet/JetFonctions.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <sqlite3.h>

namespace {
// The bounds of the statement a guard runs on this thread, if any.
thread_local TBornesFonctionsJet* GBornes = nullptr;
} // namespace

// What the functions ask of the bounds of their thread.
struct TAccesBornesJet {
    // True when the time of the bounds is past (noted in them).
    static bool TempsEcoule()
    {
        TBornesFonctionsJet* b = GBornes;
        if (!b || b->FEcheanceMs <= 0 || TBornesFonctionsJet::MaintenantMs() <= b->FEcheanceMs)
            return false;
        b->FDepassee = true;
        return true;
    }
    // True when a text of that many bytes is beyond the bounds.
    static bool TropLong(qint64 Octets) { return GBornes && GBornes->FLongueurMax > 0 && Octets > GBornes->FLongueurMax; }
    // Whether a statement runs under a guard on this thread (one from outside the firm).
    static bool SousGarde() { return GBornes != nullptr; }
};

TBornesFonctionsJet::TBornesFonctionsJet(qint64 EcheanceMs, qint64 LongueurMax)
    : FEcheanceMs(EcheanceMs), FLongueurMax(LongueurMax), FPrecedentes(GBornes)
{
    GBornes = this;
}

TBornesFonctionsJet::~TBornesFonctionsJet()
{
    GBornes = FPrecedentes;
}

qint64 TBornesFonctionsJet::MaintenantMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

const char* const KMessageDelai = "Instruction interrompue : délai dépassé";

// The statement stops when the time of its bounds is past; true when it does.
bool ArretSurDelai(sqlite3_context* c)
{
    if (!TAccesBornesJet::TempsEcoule())
        return false;
    sqlite3_result_error(c, KMessageDelai, -1);
    return true;
}

QString Texte(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool EstNul(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void ResultatTexte(sqlite3_context* c, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(c, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void Erreur(sqlite3_context* c, const char* message)
{
    sqlite3_result_error(c, message, -1);
}

// A number's text as Jet puts it into a text ("." as decimal separator).
QString TexteDe(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return QString::number(sqlite3_value_double(v), 'g', 15);
    default: return Texte(v);
    }
}

// A date given as a number of days, or as a text in the French order (dd/mm/yyyy [hh:nn[:ss]])
// or yyyy-mm-dd; false when it is neither.
bool LireDate(sqlite3_value* v, double& jours)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        jours = sqlite3_value_double(v);
        return true;
    }
    return type == SQLITE_TEXT && LireDateTexteJet(Texte(v), jours);
}

// A value read as a number where Jet wants one: a number (a float beyond a Double's range, which
// SQLite's own arithmetic may have made, is an overflow), or a text converted whole
// (LireTexteNombreJet); bytes are no number.
TLectureNombreJet LireNombreJet(sqlite3_value* v, double& x)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: x = double(sqlite3_value_int64(v)); return TLectureNombreJet::Nombre;
    case SQLITE_FLOAT:
        x = sqlite3_value_double(v);
        return std::isfinite(x) ? TLectureNombreJet::Nombre : TLectureNombreJet::Depassement;
    case SQLITE_TEXT: return LireTexteNombreJet(Texte(v), x);
    default: return TLectureNombreJet::Incompatible;
    }
}

bool LireNombre(sqlite3_value* v, double& x)
{
    return LireNombreJet(v, x) == TLectureNombreJet::Nombre;
}

void ErreurTexte(sqlite3_context* c, const QString& Message)
{
    const QByteArray m = Message.toUtf8();
    sqlite3_result_error(c, m.constData(), int(m.size()));
}

// The number of an operand of operator Operateur ("*", "-"...), or the operator's error: a text
// that is no number a type mismatch, a number beyond a Double's an overflow.
bool Operande(sqlite3_context* c, sqlite3_value* v, double& x, const char* Operateur)
{
    switch (LireNombreJet(v, x)) {
    case TLectureNombreJet::Nombre: return true;
    case TLectureNombreJet::Incompatible:
        ErreurTexte(c, QStringLiteral("Type de données incompatible dans l'opération \"%1\"").arg(QLatin1String(Operateur)));
        return false;
    case TLectureNombreJet::Depassement:
        ErreurTexte(c, QStringLiteral("Dépassement de capacité dans l'opération \"%1\"").arg(QLatin1String(Operateur)));
        return false;
    }
    return false;
}

// The number of an argument of function Fonction ("CInt", "Round"...), or its error; Null is
// the caller's.
bool ArgumentNombre(sqlite3_context* c, sqlite3_value* v, double& x, const char* Fonction)
{
    switch (LireNombreJet(v, x)) {
    case TLectureNombreJet::Nombre: return true;
    case TLectureNombreJet::Incompatible: Erreur(c, "Type de données incompatible dans l'expression"); return false;
    case TLectureNombreJet::Depassement:
        ErreurTexte(c, QStringLiteral("Dépassement de capacité dans la fonction %1").arg(QLatin1String(Fonction)));
        return false;
    }
    return false;
}

// A whole-number argument of function Fonction, as Jet passes a number to an Integer or a Long:
// rounded half to even (1.5 and 2.5 give 2), then within [Min, Max] or an overflow. Null:
// "Utilisation incorrecte de Null".
bool ArgumentEntier(sqlite3_context* c, sqlite3_value* v, qint64 Min, qint64 Max, const char* Fonction, qint64& n)
{
    if (EstNul(v)) {
        Erreur(c, "Utilisation incorrecte de Null");
        return false;
    }
    double x = 0;
    if (!ArgumentNombre(c, v, x, Fonction))
        return false;
    if (!EntierArrondiJet(x, Min, Max, n)) {
        ErreurTexte(c, QStringLiteral("Dépassement de capacité dans la fonction %1").arg(QLatin1String(Fonction)));
        return false;
    }
    return true;
}

// The Integer (-32768 to 32767) and Long arguments of Jet's functions.
constexpr qint64 KEntierMin = -32768, KEntierMax = 32767;
constexpr qint64 KLongMin = -2147483648LL, KLongMax = 2147483647LL;

// Jet's truth for IIF: Null and 0 are false, every other number true; a text is a number's
// (converted whole) or "True" / "False" (any case, blanks around ignored); another text is a
// type mismatch (-1).
int Vrai(sqlite3_value* v)
{
    if (EstNul(v))
        return 0;
    double x = 0;
    switch (LireNombreJet(v, x)) {
    case TLectureNombreJet::Nombre: return x != 0 ? 1 : 0;
    case TLectureNombreJet::Depassement: return 1;
    case TLectureNombreJet::Incompatible: break;
    }
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString mot = Texte(v).trimmed();
        if (mot.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return 1;
        if (mot.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return 0;
    }
    return -1;
}

// ---- LIKE ----

// The characters of a pattern and a text: Unicode texts, or plain ASCII bytes read without any
// conversion (the common case of codes and labels), compared alike.
struct TCaracteresUnicode {
    using Vue = std::u16string_view;
    static char16_t Plier(char16_t c) { return QChar(c).toCaseFolded().unicode(); }
    static bool Chiffre(char16_t c) { return QChar(c).isDigit(); }
};
struct TCaracteresAscii {
    using Vue = std::string_view;
    static char Plier(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    static bool Chiffre(char c) { return c >= '0' && c <= '9'; }
};

// 1 when the text matches, 0 when not, -1 when the time of the thread's bounds ran out first
// (a pattern starting with "*" tries every place of the text: the steps are the text's length
// times the pattern's).
template <class C>
int CorrespondDe(typename C::Vue motif, typename C::Vue texte)
{
    using Taille = typename C::Vue::size_type;
    const auto npos = C::Vue::npos;
    Taille p = 0, t = 0, etoileT = 0;
    Taille etoileP = npos;
    unsigned pas = 0;
    while (t < texte.size()) {
        if ((++pas & 0x3FFF) == 0 && TAccesBornesJet::TempsEcoule())
            return -1;
        bool avance = false;
        if (p < motif.size()) {
            const auto m = motif[p];
            if (m == '*' || m == '%') {
                etoileP = p++;
                etoileT = t;
                continue;
            }
            if (m == '?' || m == '_') {
                avance = true;
                ++p;
            } else if (m == '#') {
                if (C::Chiffre(texte[t])) {
                    avance = true;
                    ++p;
                }
            } else if (m == '[') {
                const Taille fin = motif.find(decltype(m)(']'), p + 1);
                if (fin != npos && fin > p) {
                    auto classe = motif.substr(p + 1, fin - p - 1);
                    bool negation = false;
                    if (!classe.empty() && classe[0] == '!') {
                        negation = true;
                        classe = classe.substr(1);
                    }
                    bool dedans = classe.empty() && !negation;
                    const auto c = C::Plier(texte[t]);
                    for (Taille k = 0; k < classe.size(); ++k) {
                        if (k + 2 < classe.size() && classe[k + 1] == '-') {
                            if (c >= C::Plier(classe[k]) && c <= C::Plier(classe[k + 2]))
                                dedans = true;
                            k += 2;
                        } else if (c == C::Plier(classe[k])) {
                            dedans = true;
                        }
                    }
                    if (dedans != negation) {
                        avance = true;
                        p = fin + 1;
                    }
                } else if (texte[t] == '[') {
                    avance = true;
                    ++p;
                }
            } else if (C::Plier(m) == C::Plier(texte[t])) {
                avance = true;
                ++p;
            }
        }
        if (avance) {
            ++t;
        } else if (etoileP != npos) {
            p = etoileP + 1;
            t = ++etoileT;
        } else {
            return 0;
        }
    }
    while (p < motif.size() && (motif[p] == '*' || motif[p] == '%'))
        ++p;
    return p == motif.size() ? 1 : 0;
}

int Correspond(QStringView motif, QStringView texte)
{
    return CorrespondDe<TCaracteresUnicode>(std::u16string_view(motif.utf16(), std::size_t(motif.size())),
                                            std::u16string_view(texte.utf16(), std::size_t(texte.size())));
}

// The UTF-8 text of a value when it is plain ASCII (no conversion needed).
bool TexteAscii(sqlite3_value* v, std::string_view& Texte)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (!p)
        return false;
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    Texte = std::string_view(p, std::size_t(n));
    return true;
}

void Like(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    if (ArretSurDelai(c))
        return;
    std::string_view motif, texte;
    const int r = TexteAscii(a[0], motif) && TexteAscii(a[1], texte) ? CorrespondDe<TCaracteresAscii>(motif, texte)
                                                                     : Correspond(Texte(a[0]), TexteDe(a[1]));
    if (r < 0)
        return sqlite3_result_error(c, KMessageDelai, -1);
    sqlite3_result_int(c, r);
}

// ---- Texts ----

void Iif(sqlite3_context* c, int, sqlite3_value** a)
{
    const int vrai = Vrai(a[0]);
    if (vrai < 0)
        return Erreur(c, "Type de données incompatible dans l'expression");
    sqlite3_result_value(c, vrai ? a[1] : a[2]);
}

void Nz(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (!EstNul(a[0]))
        sqlite3_result_value(c, a[0]);
    else if (n > 1)
        sqlite3_result_value(c, a[1]);
    else
        sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}

// A length or a position of LEFT, RIGHT, MID and INSTR: a Long (rounded half to even) of at
// least Min, else "Argument incorrect pour <Fonction>".
bool ArgumentLong(sqlite3_context* c, sqlite3_value* v, qint64 Min, const char* Fonction, qint64& n)
{
    if (!ArgumentEntier(c, v, KLongMin, KLongMax, Fonction, n))
        return false;
    if (n >= Min)
        return true;
    ErreurTexte(c, QStringLiteral("Argument incorrect pour %1").arg(QLatin1String(Fonction)));
    return false;
}

void Left(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    qint64 n = 0;
    if (!ArgumentLong(c, a[1], 0, "Left", n))
        return;
    if (ArretSurDelai(c))
        return;
    ResultatTexte(c, TexteDe(a[0]).left(qsizetype(n)));
}

void Right(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    qint64 n = 0;
    if (!ArgumentLong(c, a[1], 0, "Right", n))
        return;
    if (ArretSurDelai(c))
        return;
    ResultatTexte(c, TexteDe(a[0]).right(qsizetype(n)));
}

void Mid(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    qint64 debut = 0, longueur = 0;
    if (!ArgumentLong(c, a[1], 1, "Mid", debut) || (n > 2 && !ArgumentLong(c, a[2], 0, "Mid", longueur)))
        return;
    if (ArretSurDelai(c))
        return;
    const QString s = TexteDe(a[0]);
    if (debut > s.size())
        return ResultatTexte(c, QString());
    ResultatTexte(c, n > 2 ? s.mid(qsizetype(debut - 1), qsizetype(longueur)) : s.mid(qsizetype(debut - 1)));
}

void Len(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (ArretSurDelai(c))
        return;
    sqlite3_result_int64(c, TexteDe(a[0]).size());
}

void Instr(sqlite3_context* c, int n, sqlite3_value** a)
{
    qint64 debut = 1;
    if (n == 3) {
        if (!ArgumentLong(c, a[0], 1, "InStr", debut))
            return;
        ++a;
    }
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    if (ArretSurDelai(c))
        return;
    const QString s = TexteDe(a[0]);
    if (debut > s.size())
        return sqlite3_result_int(c, 0);
    sqlite3_result_int64(c, s.indexOf(TexteDe(a[1]), qsizetype(debut - 1), Qt::CaseInsensitive) + 1);
}

template <QString (*F)(const QString&)>
void Texte1(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    // A call works on a whole text (up to the guard's longest): the time is checked before each,
    // not only between the statement's steps.
    if (ArretSurDelai(c))
        return;
    ResultatTexte(c, F(TexteDe(a[0])));
}

QString Majuscules(const QString& s) { return s.toUpper(); }
QString Minuscules(const QString& s) { return s.toLower(); }
QString BlancsGauche(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}
QString BlancsDroite(const QString& s)
{
    qsizetype i = s.size();
    while (i > 0 && s[i - 1] == u' ')
        --i;
    return s.left(i);
}
QString Blancs(const QString& s) { return BlancsGauche(BlancsDroite(s)); }

// Whether two values joined would make a text longer than the thread's bounds let a function
// build (the statement then fails, before the text is made), or the time is up.
bool JointureRefusee(sqlite3_context* c, sqlite3_value* a, sqlite3_value* b)
{
    if (ArretSurDelai(c))
        return true;
    // A number's text is short: only texts count.
    const auto octets = [](sqlite3_value* v) {
        const int type = sqlite3_value_type(v);
        return type == SQLITE_TEXT || type == SQLITE_BLOB ? qint64(sqlite3_value_bytes(v)) : qint64(0);
    };
    if (!TAccesBornesJet::TropLong(octets(a) + octets(b)))
        return false;
    sqlite3_result_error_toobig(c);
    return true;
}

void Cat(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) && EstNul(a[1]))
        return sqlite3_result_null(c);
    if (JointureRefusee(c, a[0], a[1]))
        return;
    ResultatTexte(c, TexteDe(a[0]) + TexteDe(a[1]));
}

// ---- Arithmetic as Jet computes it ----

// Below this a whole number is given as an integer (put into a text it reads "5", as Jet writes
// the number, not "5.0"); from it on Jet writes a number in its exponent form ("1e+15", as "&"
// writes a float), which a float keeps.
constexpr double KEntierEcrit = 1e15;

// A number as the arithmetic operators give it: a whole value as an integer, another as a float;
// beyond a Double's range Jet raises an overflow.
void ResultatNombre(sqlite3_context* c, double x, const char* Operateur)
{
    if (!std::isfinite(x)) {
        const QByteArray m = QStringLiteral("Dépassement de capacité dans l'opération \"%1\"").arg(QLatin1String(Operateur)).toUtf8();
        return sqlite3_result_error(c, m.constData(), int(m.size()));
    }
    if (std::trunc(x) == x && std::fabs(x) < KEntierEcrit)
        return sqlite3_result_int64(c, static_cast<sqlite3_int64>(x));
    sqlite3_result_double(c, x);
}

// The same for an integer computed exactly.
void ResultatEntier(sqlite3_context* c, sqlite3_int64 n)
{
    if (n > -sqlite3_int64(KEntierEcrit) && n < sqlite3_int64(KEntierEcrit))
        return sqlite3_result_int64(c, n);
    sqlite3_result_double(c, double(n));
}

// Both operands stored as integers: their exact result when it does not overflow.
bool DeuxEntiers(sqlite3_value** a, sqlite3_int64& x, sqlite3_int64& y)
{
    if (sqlite3_value_type(a[0]) != SQLITE_INTEGER || sqlite3_value_type(a[1]) != SQLITE_INTEGER)
        return false;
    x = sqlite3_value_int64(a[0]);
    y = sqlite3_value_int64(a[1]);
    return true;
}

// "+": two texts joined, else numbers added (a text converted whole, or a type mismatch).
void Plus(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        if (JointureRefusee(c, a[0], a[1]))
            return;
        return ResultatTexte(c, Texte(a[0]) + Texte(a[1]));
    }
    sqlite3_int64 n0 = 0, n1 = 0, r = 0;
    if (DeuxEntiers(a, n0, n1) && !__builtin_add_overflow(n0, n1, &r))
        return ResultatEntier(c, r);
    double x = 0, y = 0;
    if (!Operande(c, a[0], x, "+") || !Operande(c, a[1], y, "+"))
        return;
    ResultatNombre(c, x + y, "+");
}

// "-" between two operands: always a subtraction of numbers (texts converted whole).
void Moins(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    sqlite3_int64 n0 = 0, n1 = 0, r = 0;
    if (DeuxEntiers(a, n0, n1) && !__builtin_sub_overflow(n0, n1, &r))
        return ResultatEntier(c, r);
    double x = 0, y = 0;
    if (!Operande(c, a[0], x, "-") || !Operande(c, a[1], y, "-"))
        return;
    ResultatNombre(c, x - y, "-");
}

// "*".
void Fois(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    sqlite3_int64 n0 = 0, n1 = 0, r = 0;
    if (DeuxEntiers(a, n0, n1) && !__builtin_mul_overflow(n0, n1, &r))
        return ResultatEntier(c, r);
    double x = 0, y = 0;
    if (!Operande(c, a[0], x, "*") || !Operande(c, a[1], y, "*"))
        return;
    ResultatNombre(c, x * y, "*");
}

// "-" before an operand.
void Oppose(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int64(a[0]) != INT64_MIN)
        return ResultatEntier(c, -sqlite3_value_int64(a[0]));
    double x = 0;
    if (!Operande(c, a[0], x, "-"))
        return;
    ResultatNombre(c, -x, "-");
}

// ABS.
void Abs(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int64(a[0]) != INT64_MIN)
        return ResultatEntier(c, std::abs(sqlite3_value_int64(a[0])));
    double x = 0;
    if (!ArgumentNombre(c, a[0], x, "Abs"))
        return;
    ResultatNombre(c, std::fabs(x), "Abs");
}

void ErreurOperateur(sqlite3_context* c, const char* Quoi, const char* Operateur)
{
    const QByteArray m = QStringLiteral("%1 dans l'opération \"%2\"").arg(QString::fromUtf8(Quoi), QLatin1String(Operateur)).toUtf8();
    sqlite3_result_error(c, m.constData(), int(m.size()));
}

// "/": always a division of reals, whatever the operands (5 / 2 is 2.5).
void Division(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    double x = 0, y = 0;
    if (!Operande(c, a[0], x, "/") || !Operande(c, a[1], y, "/"))
        return;
    if (y == 0)
        return ErreurOperateur(c, "Division par zéro", "/");
    ResultatNombre(c, x / y, "/");
}

// The operands of "\" and MOD: each rounded to a whole number half to even, within a Long.
bool OperandesEntiers(sqlite3_context* c, sqlite3_value** a, qint64& x, qint64& y, const char* Operateur)
{
    double dx = 0, dy = 0;
    if (!Operande(c, a[0], dx, Operateur) || !Operande(c, a[1], dy, Operateur))
        return false;
    if (!EntierArrondiJet(dx, KLongMin, KLongMax, x) || !EntierArrondiJet(dy, KLongMin, KLongMax, y)) {
        ErreurOperateur(c, "Dépassement de capacité", Operateur);
        return false;
    }
    if (y == 0) {
        ErreurOperateur(c, "Division par zéro", Operateur);
        return false;
    }
    return true;
}

// "\": the whole quotient of the rounded operands, truncated toward zero (-7 \ 2 is -3).
void DivisionEntiere(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    qint64 x = 0, y = 0;
    if (!OperandesEntiers(c, a, x, y, "\\"))
        return;
    const qint64 q = x / y;
    if (q > KLongMax)
        return ErreurOperateur(c, "Dépassement de capacité", "\\");
    sqlite3_result_int64(c, q);
}

// MOD: the remainder of the rounded operands, of the sign of the first (-7 MOD 2 is -1).
void Modulo(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    qint64 x = 0, y = 0;
    if (!OperandesEntiers(c, a, x, y, "MOD"))
        return;
    sqlite3_result_int64(c, x % y);
}

// "^": a power of reals; a negative number to a fractional power is no number.
void Puissance(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]))
        return sqlite3_result_null(c);
    double x = 0, y = 0;
    if (!Operande(c, a[0], x, "^") || !Operande(c, a[1], y, "^"))
        return;
    if (x < 0 && std::trunc(y) != y)
        return ErreurOperateur(c, "Argument incorrect", "^");
    if (x == 0 && y < 0)
        return ErreurOperateur(c, "Division par zéro", "^");
    ResultatNombre(c, std::pow(x, y), "^");
}

// ROUND(x [, n]): x rounded to n decimals (0 by default) half to even, as Jet's Round: the half
// is decided on the decimal value of x (ArrondiDecimalJet), so that 0.125 gives 0.12 and an
// amount rounds exactly; n is a Long from 0.
void Arrondi(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (EstNul(a[0]) || (n > 1 && EstNul(a[1])))
        return sqlite3_result_null(c);
    qint64 decimales = 0;
    if (n > 1 && !ArgumentLong(c, a[1], 0, "Round", decimales))
        return;
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER)
        return ResultatEntier(c, sqlite3_value_int64(a[0]));
    double x = 0;
    if (!ArgumentNombre(c, a[0], x, "Round"))
        return;
    ResultatNombre(c, ArrondiDecimalJet(x, int(std::min<qint64>(decimales, 400))), "Round");
}

// What a value assigned to a column stores (UPDATE ... SET, INSERT ... VALUES): a float is written
// into a text as Jet writes it, the same digits as "&" writes (TexteDe): a whole one as an
// integer ("3", not SQLite's "3.0"), one of the exponent form as its text ("1e+20", not
// "1.0e+20") when that text reads back as the same number, so that a number column stores the
// same value; any other value as it is.
void Valeur(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) != SQLITE_FLOAT)
        return sqlite3_result_value(c, a[0]);
    const double x = sqlite3_value_double(a[0]);
    if (!std::isfinite(x))
        return sqlite3_result_value(c, a[0]);
    if (std::trunc(x) == x && std::fabs(x) < KEntierEcrit)
        return sqlite3_result_int64(c, static_cast<sqlite3_int64>(x));
    const QString texte = TexteDe(a[0]);
    if (!texte.contains(u'.')) {
        const QByteArray u = texte.toLatin1();
        double relu = 0;
        const auto r = std::from_chars(u.constData(), u.constData() + u.size(), relu);
        if (r.ec == std::errc() && r.ptr == u.constData() + u.size() && relu == x)
            return ResultatTexte(c, texte);
    }
    sqlite3_result_value(c, a[0]);
}

// ---- Dates ----

// A statement under a guard (from outside the firm) writes no date the other roads refuse.
bool DateRefuseeSousGarde(sqlite3_context* c, const QDate& d)
{
    if (!TAccesBornesJet::SousGarde() || DateEcrivableJet(d))
        return false;
    const QString message = QStringLiteral("La date du %1/%2/%3 ne peut pas être écrite dans une base de données : les dates "
                                           "commencent à l'an 100 et finissent en 9999.")
                                .arg(d.day(), 2, 10, QLatin1Char('0'))
                                .arg(d.month(), 2, 10, QLatin1Char('0'))
                                .arg(d.year(), 4, 10, QLatin1Char('0'));
    const QByteArray u = message.toUtf8();
    sqlite3_result_error(c, u.constData(), int(u.size()));
    return true;
}

void DateSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]) || EstNul(a[2]))
        return sqlite3_result_null(c);
    // Year, month and day are Integers: each rounded half to even, within an Integer.
    qint64 parties[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!ArgumentEntier(c, a[i], KEntierMin, KEntierMax, "DateSerial", parties[i]))
            return;
    QDate d;
    if (!DateSerialJet(double(parties[0]), double(parties[1]), double(parties[2]), d))
        return Erreur(c, "Date incorrecte");
    if (DateRefuseeSousGarde(c, d))
        return;
    sqlite3_result_int64(c, QDate(1899, 12, 30).daysTo(d));
}

void TimeSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]) || EstNul(a[1]) || EstNul(a[2]))
        return sqlite3_result_null(c);
    // Hour, minute and second are Integers, rounded half to even (a minute of 1.5 is 2).
    qint64 parties[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!ArgumentEntier(c, a[i], KEntierMin, KEntierMax, "TimeSerial", parties[i]))
            return;
    const double secondes = double(parties[0] * 3600 + parties[1] * 60 + parties[2]);
    ResultatNombre(c, secondes / 86400.0, "TimeSerial");
}

// Whether a number of days is a date of Jet's range (the years 100 to 9999).
bool JoursDansLaPlage(double j)
{
    return j > -657435.0 && j < 2958466.0;
}

void DateValue(sqlite3_context* c, int, sqlite3_value** a)
{
    double j = 0;
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (!LireDate(a[0], j))
        return Erreur(c, "Type de données incompatible dans l'expression");
    if (!JoursDansLaPlage(j))
        return Erreur(c, "Dépassement de capacité dans la fonction DateValue");
    if (DateRefuseeSousGarde(c, QDate(1899, 12, 30).addDays(qint64(std::trunc(j)))))
        return;
    sqlite3_result_int64(c, static_cast<sqlite3_int64>(std::trunc(j)));
}

template <int Partie>
void PartieDate(sqlite3_context* c, int, sqlite3_value** a)
{
    double j = 0;
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (!LireDate(a[0], j))
        return Erreur(c, "Type de données incompatible dans l'expression");
    int an, mois, jour, h, n, s, ms;
    DecodeDateTime(j, an, mois, jour, h, n, s, ms);
    const int valeurs[] = {an, mois, jour, h, n, s};
    sqlite3_result_int(c, valeurs[Partie]);
}

void Maintenant(sqlite3_context* c, int, sqlite3_value**)
{
    sqlite3_result_double(c, Now());
}

void Aujourdhui(sqlite3_context* c, int, sqlite3_value**)
{
    sqlite3_result_double(c, Date());
}

// Seconds since 30/12/1899 of a date in days (the time part counts towards zero).
long long Secondes(double j)
{
    const double jour = std::trunc(j);
    return static_cast<long long>(jour) * 86400 + std::llround(std::fabs(j - jour) * 86400) * (j < 0 ? -1 : 1);
}

long long Plancher(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void DateDiff(sqlite3_context* c, int, sqlite3_value** a)
{
    double d1 = 0, d2 = 0;
    if (EstNul(a[1]) || EstNul(a[2]))
        return sqlite3_result_null(c);
    if (!LireDate(a[1], d1) || !LireDate(a[2], d2))
        return Erreur(c, "Type de données incompatible dans l'expression");
    if (!JoursDansLaPlage(d1) || !JoursDansLaPlage(d2))
        return Erreur(c, "Dépassement de capacité dans la fonction DateDiff");
    const QString intervalle = Texte(a[0]).toLower();
    const long long s1 = Secondes(d1), s2 = Secondes(d2);
    int a1, m1, j1, a2, m2, j2;
    DecodeDate(d1, a1, m1, j1);
    DecodeDate(d2, a2, m2, j2);
    long long r;
    if (intervalle == u"yyyy")
        r = a2 - a1;
    else if (intervalle == u"q")
        r = (a2 * 4 + (m2 - 1) / 3) - (a1 * 4 + (m1 - 1) / 3);
    else if (intervalle == u"m")
        r = (a2 * 12 + m2) - (a1 * 12 + m1);
    else if (intervalle == u"d" || intervalle == u"y")
        r = Plancher(s2, 86400) - Plancher(s1, 86400);
    else if (intervalle == u"ww" || intervalle == u"w")
        r = (Plancher(s2, 86400) - Plancher(s1, 86400)) / 7;
    else if (intervalle == u"h")
        r = Plancher(s2, 3600) - Plancher(s1, 3600);
    else if (intervalle == u"n")
        r = Plancher(s2, 60) - Plancher(s1, 60);
    else if (intervalle == u"s")
        r = s2 - s1;
    else
        return Erreur(c, "Argument incorrect pour DateDiff");
    sqlite3_result_int64(c, r);
}

QString FormaterDate(double j, const QString& motif)
{
    int an, mois, jour, h, n, s, ms;
    DecodeDateTime(j, an, mois, jour, h, n, s, ms);
    QString r;
    bool apresHeure = false;
    for (qsizetype i = 0; i < motif.size();) {
        const QChar c = motif[i].toLower();
        qsizetype k = i;
        while (k < motif.size() && motif[k].toLower() == c)
            ++k;
        const qsizetype n2 = k - i;
        auto deux = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (c == u'y')
            r += n2 >= 4 ? QString::number(an) : deux(an % 100);
        else if (c == u'm')
            r += apresHeure ? (n2 >= 2 ? deux(n) : QString::number(n)) : (n2 >= 2 ? deux(mois) : QString::number(mois));
        else if (c == u'd')
            r += n2 >= 2 ? deux(jour) : QString::number(jour);
        else if (c == u'h')
            r += n2 >= 2 ? deux(h) : QString::number(h);
        else if (c == u'n')
            r += n2 >= 2 ? deux(n) : QString::number(n);
        else if (c == u's')
            r += n2 >= 2 ? deux(s) : QString::number(s);
        else
            r += motif.mid(i, n2);
        if (c == u'h')
            apresHeure = true;
        else if (c != u':' && c != u' ')
            apresHeure = false;
        i = k;
    }
    return r;
}

void Format(sqlite3_context* c, int n, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    const QString motif = n > 1 ? Texte(a[1]) : QString();
    static const QRegularExpression numerique(QStringLiteral("^[#0,]*0(\\.(0+))?$"));
    const auto m = numerique.match(motif);
    double x = 0;
    if (m.hasMatch() && LireNombre(a[0], x))
        return ResultatTexte(c, QString::number(x, 'f', static_cast<int>(m.captured(2).size())));
    if (motif.isEmpty())
        return ResultatTexte(c, TexteDe(a[0]));
    double j = 0;
    if (!LireDate(a[0], j))
        return ResultatTexte(c, TexteDe(a[0]));
    ResultatTexte(c, FormaterDate(j, motif));
}

// ---- Conversions ----

void CStr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return Erreur(c, "Utilisation incorrecte de Null");
    if (ArretSurDelai(c))
        return;
    ResultatTexte(c, TexteDe(a[0]));
}

// CINT and CLNG: a number rounded half to even to an Integer or a Long, an overflow beyond.
template <qint64 Min, qint64 Max>
void ConversionEntiere(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 n = 0;
    if (ArgumentEntier(c, a[0], Min, Max, Min == KEntierMin ? "CInt" : "CLng", n))
        sqlite3_result_int64(c, n);
}

// CDBL: the number (a text converted whole).
void ConversionReel(sqlite3_context* c, int, sqlite3_value** a)
{
    double x = 0;
    if (EstNul(a[0]))
        return Erreur(c, "Utilisation incorrecte de Null");
    if (ArgumentNombre(c, a[0], x, "CDbl"))
        ResultatNombre(c, x, "CDbl");
}

// CCUR: the number as an amount, rounded half to even to 1/10000 as a currency column rounds
// what it is given, within the amounts' range (-922337203685477.5808 to 922337203685477.5807).
void ConversionMonnaie(sqlite3_context* c, int, sqlite3_value** a)
{
    double x = 0;
    if (EstNul(a[0]))
        return Erreur(c, "Utilisation incorrecte de Null");
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(a[0]);
        if (n < -922337203685477LL || n > 922337203685477LL)
            return Erreur(c, "Dépassement de capacité dans la fonction CCur");
        return sqlite3_result_int64(c, n);
    }
    if (!ArgumentNombre(c, a[0], x, "CCur"))
        return;
    const double unites = std::nearbyint(x * 10000.0);
    if (!(unites >= -9223372036854775808.0 && unites < 9223372036854775808.0))
        return Erreur(c, "Dépassement de capacité dans la fonction CCur");
    const auto n = static_cast<sqlite3_int64>(unites);
    if (n % 10000 == 0)
        return sqlite3_result_int64(c, n / 10000);
    sqlite3_result_double(c, double(n) / 10000.0);
}

// INT (the largest whole number not above) and FIX (toward zero): of the number's own type, so
// never beyond it; Null gives Null.
template <bool Tronque>
void PartieEntiere(sqlite3_context* c, int, sqlite3_value** a)
{
    if (EstNul(a[0]))
        return sqlite3_result_null(c);
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(c, a[0]);
    double x = 0;
    if (ArgumentNombre(c, a[0], x, Tronque ? "Fix" : "Int"))
        ResultatNombre(c, Tronque ? std::trunc(x) : std::floor(x), Tronque ? "Fix" : "Int");
}

// ---- SUM, exact for amounts: values with at most four decimals add as counts of 1/10000 ----

struct Somme;
void Ajouter(Somme* s, sqlite3_value* v);

struct Somme {
    __int128 Unites = 0;       // sum of the values held as counts of 1/10000
    long double Reste = 0;     // sum of the other values
    bool Valeur = false;
    bool Reels = false;        // a value that was not an integer was added (zeroed memory: false)
};

// SQLite's aggregate memory is aligned for 8 bytes only: the sum is copied in and out.
void SommePas(sqlite3_context* c, int, sqlite3_value** a)
{
    void* memoire = sqlite3_aggregate_context(c, sizeof(Somme));
    if (!memoire || EstNul(a[0]))
        return;
    Somme somme;
    std::memcpy(static_cast<void*>(&somme), memoire, sizeof somme);
    Ajouter(&somme, a[0]);
    std::memcpy(memoire, static_cast<const void*>(&somme), sizeof somme);
}

void Ajouter(Somme* s, sqlite3_value* v)
{
    s->Valeur = true;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        s->Unites += static_cast<__int128>(sqlite3_value_int64(v)) * 10000;
        return;
    }
    double x = 0;
    if (!LireNombre(v, x))
        return;
    s->Reels = true;
    const double u = x * 10000.0;
    const double r = std::nearbyint(u);
    if (std::fabs(u) < 9e15 && std::fabs(u - r) <= 1e-6 * std::max(1.0, std::fabs(u)))
        s->Unites += static_cast<__int128>(r);
    else
        s->Reste += x;
}

void SommeFin(sqlite3_context* c)
{
    void* memoire = sqlite3_aggregate_context(c, 0);
    Somme somme;
    if (memoire)
        std::memcpy(static_cast<void*>(&somme), memoire, sizeof somme);
    const Somme* s = &somme;
    if (!s->Valeur)
        return sqlite3_result_null(c);
    if (!s->Reels && s->Reste == 0 && s->Unites % 10000 == 0) {
        const __int128 n = s->Unites / 10000;
        if (n >= INT64_MIN && n <= INT64_MAX)
            return sqlite3_result_int64(c, static_cast<sqlite3_int64>(n));
    }
    const double total = static_cast<double>(static_cast<long double>(s->Unites) / 10000.0L + s->Reste);
    if (!std::isfinite(total))
        return Erreur(c, "Dépassement de capacité dans la fonction Sum");
    sqlite3_result_double(c, total);
}

// The Jet order of two texts made of ASCII letters, digits and blanks only: the collator puts
// blanks before digits and digits before letters, ignores case and puts a text before the longer
// ones it starts, which is the byte order of their upper-case forms. False when a text holds
// another character.
bool ComparerJetAlphanumerique(const unsigned char* a, int na, const unsigned char* b, int nb, int& resultat)
{
    const auto majuscule = [](unsigned char c) -> int {
        if ((c >= '0' && c <= '9') || c == ' ')
            return c;
        if (c >= 'A' && c <= 'Z')
            return c;
        if (c >= 'a' && c <= 'z')
            return c - ('a' - 'A');
        return -1;
    };
    resultat = 0;
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        const int ca = majuscule(a[i]), cb = majuscule(b[i]);
        if (ca < 0 || cb < 0)
            return false;
        if (resultat == 0 && ca != cb)
            resultat = ca < cb ? -1 : 1;
    }
    for (int i = n; i < na; ++i)
        if (majuscule(a[i]) < 0)
            return false;
    for (int i = n; i < nb; ++i)
        if (majuscule(b[i]) < 0)
            return false;
    if (resultat == 0 && na != nb)
        resultat = na < nb ? -1 : 1;
    return true;
}

// Sorting and grouping call this for each pair: the same bytes are equal texts, plain codes are
// compared without the collator.
int ComparerJet(void*, int n1, const void* p1, int n2, const void* p2)
{
    if (n1 == n2 && (n1 == 0 || std::memcmp(p1, p2, size_t(n1)) == 0))
        return 0;
    int resultat = 0;
    if (ComparerJetAlphanumerique(static_cast<const unsigned char*>(p1), n1, static_cast<const unsigned char*>(p2), n2,
                                  resultat))
        return resultat;
    return AnsiCompareText(QString::fromUtf8(static_cast<const char*>(p1), n1),
                           QString::fromUtf8(static_cast<const char*>(p2), n2));
}

} // namespace

void EnregistrerFonctionsJet(sqlite3* Base)
{
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Def {
        const char* Nom;
        int Arguments;
        void (*Fonction)(sqlite3_context*, int, sqlite3_value**);
        bool Deterministe = true;
    };
    const Def defs[] = {
        {"like", 2, Like},
        {"jet_iif", 3, Iif},
        {"jet_nz", 1, Nz},
        {"jet_nz", 2, Nz},
        {"jet_left", 2, Left},
        {"jet_right", 2, Right},
        {"jet_mid", 2, Mid},
        {"jet_mid", 3, Mid},
        {"jet_len", 1, Len},
        {"jet_instr", 2, Instr},
        {"jet_instr", 3, Instr},
        {"jet_ucase", 1, Texte1<Majuscules>},
        {"jet_lcase", 1, Texte1<Minuscules>},
        {"jet_trim", 1, Texte1<Blancs>},
        {"jet_ltrim", 1, Texte1<BlancsGauche>},
        {"jet_rtrim", 1, Texte1<BlancsDroite>},
        {"jet_format", 1, Format},
        {"jet_format", 2, Format},
        {"jet_dateserial", 3, DateSerial},
        {"jet_timeserial", 3, TimeSerial},
        {"jet_datevalue", 1, DateValue},
        {"jet_datediff", 3, DateDiff},
        {"jet_year", 1, PartieDate<0>},
        {"jet_month", 1, PartieDate<1>},
        {"jet_day", 1, PartieDate<2>},
        {"jet_hour", 1, PartieDate<3>},
        {"jet_minute", 1, PartieDate<4>},
        {"jet_second", 1, PartieDate<5>},
        {"jet_now", 0, Maintenant, false},
        {"jet_date", 0, Aujourdhui, false},
        {"jet_cstr", 1, CStr},
        {"jet_clng", 1, ConversionEntiere<KLongMin, KLongMax>},
        {"jet_cint", 1, ConversionEntiere<KEntierMin, KEntierMax>},
        {"jet_cdbl", 1, ConversionReel},
        {"jet_ccur", 1, ConversionMonnaie},
        {"jet_int", 1, PartieEntiere<false>},
        {"jet_fix", 1, PartieEntiere<true>},
        {"jet_abs", 1, Abs},
        {"jet_round", 1, Arrondi},
        {"jet_round", 2, Arrondi},
        {"jet_cat", 2, Cat},
        {"jet_plus", 2, Plus},
        {"jet_moins", 2, Moins},
        {"jet_fois", 2, Fois},
        {"jet_oppose", 1, Oppose},
        {"jet_valeur", 1, Valeur},
        {"jet_div", 2, Division},
        {"jet_idiv", 2, DivisionEntiere},
        {"jet_mod", 2, Modulo},
        {"jet_pow", 2, Puissance},
    };
    for (const Def& d : defs)
        sqlite3_create_function(Base, d.Nom, d.Arguments, d.Deterministe ? f : SQLITE_UTF8, nullptr, d.Fonction,
                                nullptr, nullptr);
    sqlite3_create_function(Base, "jet_sum", 1, f, nullptr, nullptr, SommePas, SommeFin);
    sqlite3_create_collation(Base, "JET", SQLITE_UTF8, nullptr, ComparerJet);
}

bool EntierArrondiJet(double Valeur, qint64 Min, qint64 Max, qint64& Entier)
{
    // The default rounding of the floating point is half to even (2.5 gives 2, 3.5 gives 4).
    const double r = std::nearbyint(Valeur);
    if (!(r >= double(Min) && r <= double(Max)))
        return false;
    Entier = static_cast<qint64>(r);
    return true;
}

bool DateSerialJet(double An, double Mois, double Jour, QDate& Date)
{
    Date = QDate();
    qint64 an = 0, mois = 0, jour = 0;
    if (!EntierArrondiJet(An, -32768, 32767, an) || !EntierArrondiJet(Mois, -32768, 32767, mois)
        || !EntierArrondiJet(Jour, -32768, 32767, jour))
        return false;
    if (an >= 0 && an < 30)
        an += 2000;
    else if (an >= 30 && an < 100)
        an += 1900;
    // A year before the era: the calendar here has no year 0, where a server's has one; no date.
    if (an < 0)
        return false;
    // Months and days out of range carry over, as in Jet (month 13 is January of the next year).
    Date = QDate(int(an), 1, 1).addMonths(int(mois - 1)).addDays(jour - 1);
    return Date.isValid();
}

bool DateEcrivableJet(const QDate& Date)
{
    return Date.isValid() && Date.year() >= 100 && Date.year() <= 9999;
}

bool LireDateTexteJet(const QString& s, double& jours)
{
    static const QRegularExpression fr(
        QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    int a, m, j;
    QRegularExpressionMatch r = iso.match(s);
    if (r.hasMatch()) {
        a = r.captured(1).toInt();
        m = r.captured(2).toInt();
        j = r.captured(3).toInt();
    } else if ((r = fr.match(s)).hasMatch()) {
        j = r.captured(1).toInt();
        m = r.captured(2).toInt();
        a = r.captured(3).toInt();
        if (r.captured(3).size() <= 2)
            a += a < 30 ? 2000 : 1900;
    } else {
        return LireTexteNombreJet(s, jours) == TLectureNombreJet::Nombre;
    }
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(a, m, j, d) || !TryEncodeTime(r.captured(4).toInt(), r.captured(5).toInt(), r.captured(6).toInt(), 0, t))
        return false;
    jours = d >= 0 ? d + t : d - t;
    return true;
}

TLectureNombreJet LireTexteNombreJet(const QString& Texte, double& Nombre)
{
    const QStringView s = QStringView(Texte).trimmed();
    const auto chiffre = [&](qsizetype k) { return k < s.size() && s[k] >= u'0' && s[k] <= u'9'; };
    qsizetype i = 0;
    bool negatif = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negatif = s[i++] == u'-';
    // [sign] digits [separator [digits]] or [sign] separator digits, then [e [sign] digits].
    std::string texte;
    std::string chiffres;   // the digits of the mantissa, without the separator
    qsizetype entiers = 0;
    for (; chiffre(i); ++i, ++entiers)
        chiffres += char(s[i].unicode());
    texte = chiffres;
    if (i < s.size() && (s[i] == u',' || s[i] == u'.')) {
        texte += '.';
        for (++i; chiffre(i); ++i) {
            texte += char(s[i].unicode());
            chiffres += char(s[i].unicode());
        }
    }
    if (chiffres.empty())
        return TLectureNombreJet::Incompatible;
    long exposant = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool exposantNegatif = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            exposantNegatif = s[i++] == u'-';
        if (!chiffre(i))
            return TLectureNombreJet::Incompatible;
        for (; chiffre(i); ++i)
            exposant = std::min(exposant * 10 + (s[i].unicode() - u'0'), 100000L);
        if (exposantNegatif)
            exposant = -exposant;
        texte += 'e' + std::to_string(exposant);
    }
    if (i != s.size())
        return TLectureNombreJet::Incompatible;
    if (texte.front() == '.')
        texte.insert(texte.begin(), '0');
    double x = 0;
    const char* fin = texte.data() + texte.size();
    const auto r = std::from_chars(texte.data(), fin, x);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a Double's range an overflow; below its smallest number, 0.
        const size_t premier = chiffres.find_first_not_of('0');
        if (premier != std::string::npos && qint64(entiers) - 1 - qint64(premier) + exposant > 0)
            return TLectureNombreJet::Depassement;
        x = 0;
    } else if (r.ec != std::errc() || r.ptr != fin) {
        return TLectureNombreJet::Incompatible;
    }
    Nombre = negatif ? -x : x;
    return std::isfinite(Nombre) ? TLectureNombreJet::Nombre : TLectureNombreJet::Depassement;
}

double ArrondiDecimalJet(double Valeur, int Decimales)
{
    if (!std::isfinite(Valeur) || Valeur == 0 || Decimales < 0)
        return Valeur;
    // The shortest decimal text of the double (the digits written, "0.125", never its binary
    // expansion 0.1249999...): d0.d1d2... x 10^e.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Valeur), std::chars_format::scientific);
    std::string chiffres;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            chiffres += *p;
    int e = 0;
    if (p < res.ptr)
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, res.ptr, e);
    // Digits kept: those down to the 10^-Decimales place.
    const qint64 gardes = qint64(e) + 1 + Decimales;
    if (gardes >= qint64(chiffres.size()))
        return Valeur;
    std::string resultat;
    if (gardes < 0) {
        resultat = "0";
    } else {
        resultat = chiffres.substr(0, size_t(gardes));
        const int decide = chiffres[size_t(gardes)] - '0';
        const bool reste = chiffres.find_first_not_of('0', size_t(gardes) + 1) != std::string::npos;
        const int dernier = resultat.empty() ? 0 : resultat.back() - '0';
        if (decide > 5 || (decide == 5 && (reste || dernier % 2 != 0))) {
            // Add one unit of the last kept place, carrying.
            qsizetype k = qsizetype(resultat.size()) - 1;
            for (; k >= 0 && resultat[size_t(k)] == '9'; --k)
                resultat[size_t(k)] = '0';
            if (k >= 0)
                ++resultat[size_t(k)];
            else
                resultat.insert(resultat.begin(), '1');
        }
        if (resultat.empty())
            resultat = "0";
    }
    // resultat's last digit is at the 10^-Decimales place.
    const std::string texte = resultat + "e" + std::to_string(-Decimales);
    double x = 0;
    std::from_chars(texte.data(), texte.data() + texte.size(), x);
    return Valeur < 0 ? -x : x;
}
