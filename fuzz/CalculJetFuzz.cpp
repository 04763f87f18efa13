// What the Jet stand-in computes and stores, against a model of Jet's documented rules written
// here apart from it. Two modes, chosen by the first byte:
// - expressions (even): an expression drawn from a grammar (numbers near the limits of the types,
//   halves, texts with a decimal comma, texts that are no number, Null, TRUE, FALSE, dates, the
//   columns of a row; "+", "-", "*", "/", "\", MOD, "^", "&", the "-" before an operand written
//   against what precedes it, ABS, ROUND, CINT, CLNG, CCUR, CDBL, INT, FIX, LEFT, RIGHT, MID, LEN,
//   DATESERIAL) is read by a SELECT, assigned to a column of one row of three by an UPDATE, or
//   compared in the WHERE of a DELETE naming that row: the value read, the row stored, or the
//   refusal is the model's; the two other rows never change; every row reads back after the write.
// - fields (odd): one field of the row set through a live query (a float, an integer, a date, a
//   Boolean), then posted: stored as given, or refused by an exception and the row unchanged;
//   never a Null, an infinity or another date stored instead (a year after 9999 refused as one
//   before 100).
// Each input runs in a transaction undone at its end, so that the table is the same for the next.
// Left to the model as the stand-in documents it: numbers go into texts with "." as decimal
// separator and Jet's 15 digits ("1e+20"); a float of more than 15 significant digits is written
// into a text as SQLite writes its 15 digits (not compared).
#include "FuzzSupport.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

QString GDossierCalculFuzz;

[[noreturn]] void Echec(const QString& Quoi)
{
    std::fprintf(stderr, "CalculJetFuzz: %s\n", Quoi.toUtf8().constData());
    std::abort();
}

// ---- The model ----

struct TValeur {
    enum TGenre { Nul, Nombre, Texte, Erreur } Genre = Nul;
    double N = 0;
    QString T;
    static TValeur Num(double x) { return std::isfinite(x) ? TValeur{Nombre, x, {}} : Err(); }
    static TValeur Txt(const QString& t) { return TValeur{Texte, 0, t}; }
    static TValeur Err() { return TValeur{Erreur, 0, {}}; }
};

// Jet's reading of a text by the French settings: the whole text is a number ("," or "." as
// decimal separator, an exponent), or it is a type mismatch; beyond a Double an overflow.
enum class TLu { Nombre, PasNombre, Trop };
TLu LireTexte(const QString& t, double& x)
{
    static const QRegularExpression forme(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    const QString s = t.trimmed();
    if (!forme.match(s).hasMatch())
        return TLu::PasNombre;
    bool ok = false;
    x = QString(s).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        return std::isinf(x) ? TLu::Trop : (x = 0, TLu::Nombre);
    return TLu::Nombre;
}

// A value as a number (Null is the caller's): its number, a text read whole, or an error.
bool EnNombre(const TValeur& v, double& x)
{
    if (v.Genre == TValeur::Nombre) {
        x = v.N;
        return true;
    }
    return v.Genre == TValeur::Texte && LireTexte(v.T, x) == TLu::Nombre;
}

// Jet's text of a number: a whole one below 1e15 in digits, another in 15 significant digits
// ("." as decimal separator, the stand-in's way; a tie on the 15th digit away from zero, as the
// runtime's formatting rounds it).
QString TexteNombre(double x)
{
    if (std::trunc(x) == x && std::fabs(x) < 1e15)
        return QString::number(qint64(x));
    return QString::number(x, 'g', 15);
}

QString EnTexte(const TValeur& v)
{
    return v.Genre == TValeur::Texte ? v.T : v.Genre == TValeur::Nombre ? TexteNombre(v.N) : QString();
}

// An argument passed to an Integer or a Long: rounded half to even, within [Min, Max].
bool Entier(const TValeur& v, double Min, double Max, double& n)
{
    double x = 0;
    if (v.Genre == TValeur::Nul || !EnNombre(v, x))
        return false;
    // Half to even written out: the nearest whole number, the even one of two.
    double f = std::floor(x);
    const double reste = x - f;
    if (reste > 0.5 || (reste == 0.5 && std::fmod(f, 2) != 0))
        f += 1;
    n = f;
    return n >= Min && n <= Max;
}

// x to d decimals half to even, on the decimal value the double is written as (its shortest text).
double ArrondiModele(double x, int d)
{
    if (x == 0)
        return x;
    const QString e = QString::number(std::fabs(x), 'e', QLocale::FloatingPointShortest);   // "1.25e-01"
    const qsizetype pe = e.indexOf(u'e');
    const QString chiffres = e.left(pe).remove(u'.');
    const int exposant = e.mid(pe + 1).toInt() - int(chiffres.size() - 1);   // x = chiffres x 10^exposant
    if (exposant >= -d)
        return x;
    const int retires = -d - exposant;
    if (retires > 30)
        return 0;
    __int128 m = 0, puissance = 1;
    for (const QChar c : chiffres)
        m = m * 10 + (c.unicode() - u'0');
    for (int i = 0; i < retires; ++i)
        puissance *= 10;
    __int128 q = m / puissance;
    const __int128 r = m % puissance;
    if (r * 2 > puissance || (r * 2 == puissance && q % 2 != 0))
        ++q;
    QString t;
    for (__int128 k = q; k > 0; k /= 10)
        t.prepend(QChar(u'0' + int(k % 10)));
    const double y = (t.isEmpty() ? QStringLiteral("0") : t).append(QStringLiteral("e-%1").arg(d)).toDouble();
    return x < 0 ? -y : y;
}

// An error in an operand is the expression's, before a Null.
bool UneErreur(std::initializer_list<const TValeur*> l)
{
    for (const TValeur* v : l)
        if (v->Genre == TValeur::Erreur)
            return true;
    return false;
}
bool UnNul(std::initializer_list<const TValeur*> l)
{
    for (const TValeur* v : l)
        if (v->Genre == TValeur::Nul)
            return true;
    return false;
}

// ---- The grammar ----

struct TExpr {
    QString Jet;
    TValeur Valeur;
    bool Feuille = true;
};

// The row K = 1 as each input finds it.
const qint64 KL = 7;
const double KD = 2.5, KC = 0.125;
const char* const KX = "2,5";
const qint64 KS = 3, KY = -1, KJ = 45292;   // #1/1/2024#

struct TFeuille {
    const char* Jet;
    TValeur (*Valeur)();
};
const TFeuille KFeuilles[] = {
    {"0", [] { return TValeur::Num(0); }},
    {"1", [] { return TValeur::Num(1); }},
    {"2", [] { return TValeur::Num(2); }},
    {"7", [] { return TValeur::Num(7); }},
    {"0.5", [] { return TValeur::Num(0.5); }},
    {"1.5", [] { return TValeur::Num(1.5); }},
    {"2.5", [] { return TValeur::Num(2.5); }},
    {"-2.5", [] { return TValeur::Num(-2.5); }},
    {"0.125", [] { return TValeur::Num(0.125); }},
    {"0.00005", [] { return TValeur::Num(0.00005); }},
    {"4.5", [] { return TValeur::Num(4.5); }},
    {"32767", [] { return TValeur::Num(32767); }},
    {"32767.5", [] { return TValeur::Num(32767.5); }},
    {"-32768.5", [] { return TValeur::Num(-32768.5); }},
    {"2147483647", [] { return TValeur::Num(2147483647.0); }},
    {"2147483647.5", [] { return TValeur::Num(2147483647.5); }},
    {"922337203685477", [] { return TValeur::Num(922337203685477.0); }},
    {"1E15", [] { return TValeur::Num(1e15); }},
    {"1E19", [] { return TValeur::Num(1e19); }},
    {"1E308", [] { return TValeur::Num(1e308); }},
    {"1E-5", [] { return TValeur::Num(1e-5); }},
    {"3.0", [] { return TValeur::Num(3); }},
    {"'2,5'", [] { return TValeur::Txt(QStringLiteral("2,5")); }},
    {"'-0,5'", [] { return TValeur::Txt(QStringLiteral("-0,5")); }},
    {"' 7 '", [] { return TValeur::Txt(QStringLiteral(" 7 ")); }},
    {"'1E3'", [] { return TValeur::Txt(QStringLiteral("1E3")); }},
    {"'3'", [] { return TValeur::Txt(QStringLiteral("3")); }},
    {"'1.234,5'", [] { return TValeur::Txt(QStringLiteral("1.234,5")); }},
    {"'abc'", [] { return TValeur::Txt(QStringLiteral("abc")); }},
    {"'7,9x'", [] { return TValeur::Txt(QStringLiteral("7,9x")); }},
    {"'NaN'", [] { return TValeur::Txt(QStringLiteral("NaN")); }},
    {"'Inf'", [] { return TValeur::Txt(QStringLiteral("Inf")); }},
    {"'1e400'", [] { return TValeur::Txt(QStringLiteral("1e400")); }},
    {"''", [] { return TValeur::Txt(QString()); }},
    {"Null", [] { return TValeur(); }},
    {"TRUE", [] { return TValeur::Num(-1); }},
    {"FALSE", [] { return TValeur::Num(0); }},
    {"#12/29/1899#", [] { return TValeur::Num(-1); }},
    {"#1/1/2024#", [] { return TValeur::Num(45292); }},
    {"#12/31/9999#", [] { return TValeur::Num(2958465); }},
    {"L", [] { return TValeur::Num(double(KL)); }},
    {"D", [] { return TValeur::Num(KD); }},
    {"C", [] { return TValeur::Num(KC); }},
    {"X", [] { return TValeur::Txt(QString::fromLatin1(KX)); }},
    {"Y", [] { return TValeur::Num(double(KY)); }},
    {"J", [] { return TValeur::Num(double(KJ)); }},
};

class TLecteur {
public:
    TLecteur(const uint8_t* d, size_t n) : FD(d), FN(n) {}
    // Past the input's end, leaves of ordinary values in turn ("2", "1", "7", "'2,5'", "1.5"), so
    // that a short input still makes an expression that computes.
    unsigned Octet()
    {
        static const unsigned ordinaires[] = {2, 1, 3, 22, 5};
        return FI < FN ? FD[FI++] : ordinaires[FI++ % std::size(ordinaires)];
    }
    bool Fini() const { return FI >= FN; }

private:
    const uint8_t* FD;
    size_t FN;
    size_t FI = 0;
};

// An operand written into an operation: a leaf as it is, anything else (a negative number too,
// whose "-" comes after "^") between parentheses.
QString Operande(const TExpr& e)
{
    return e.Feuille && !e.Jet.startsWith(u'-') ? e.Jet : u'(' + e.Jet + u')';
}

TExpr Binaire(const TExpr& a, const TExpr& b, const char* Op, unsigned Blancs, TValeur v)
{
    // The operator written with or without blanks (never two "-" side by side, which Jet reads as
    // two operators and the stand-in's reader as a comment).
    QString droite = Operande(b);
    const QString op = QString::fromLatin1(Op);
    QString milieu;
    switch (Blancs % 3) {
    case 0: milieu = u' ' + op + u' '; break;
    case 1: milieu = u' ' + op; break;
    default: milieu = op; break;
    }
    if (op == u"-" && droite.startsWith(u'-'))
        milieu = u' ' + op + u' ';
    if (op == u"MOD")
        milieu = QStringLiteral(" MOD ");
    return TExpr{Operande(a) + milieu + droite, v, false};
}

TValeur Arith(const TValeur& a, const TValeur& b, double (*F)(double, double))
{
    if (UneErreur({&a, &b}))
        return TValeur::Err();
    if (UnNul({&a, &b}))
        return TValeur();
    double x = 0, y = 0;
    if (!EnNombre(a, x) || !EnNombre(b, y))
        return TValeur::Err();
    return TValeur::Num(F(x, y));
}

TExpr Expression(TLecteur& L, int Profondeur)
{
    const unsigned b = L.Octet();
    if (Profondeur == 0 || b < 90 || L.Fini()) {
        const TFeuille& f = KFeuilles[b % std::size(KFeuilles)];
        return TExpr{QString::fromLatin1(f.Jet), f.Valeur(), true};
    }
    const unsigned choix = b % 26;
    const TExpr a = Expression(L, Profondeur - 1);
    const auto second = [&] { return Expression(L, Profondeur - 1); };
    const unsigned blancs = L.Octet();
    switch (choix) {
    case 0: {
        const TExpr c = second();
        TValeur v;
        if (UneErreur({&a.Valeur, &c.Valeur}))
            v = TValeur::Err();
        else if (UnNul({&a.Valeur, &c.Valeur}))
            v = TValeur();
        else if (a.Valeur.Genre == TValeur::Texte && c.Valeur.Genre == TValeur::Texte)
            v = TValeur::Txt(a.Valeur.T + c.Valeur.T);
        else
            v = Arith(a.Valeur, c.Valeur, [](double x, double y) { return x + y; });
        return Binaire(a, c, "+", blancs, v);
    }
    case 1: {
        const TExpr c = second();
        return Binaire(a, c, "-", blancs, Arith(a.Valeur, c.Valeur, [](double x, double y) { return x - y; }));
    }
    case 2: {
        const TExpr c = second();
        return Binaire(a, c, "*", blancs, Arith(a.Valeur, c.Valeur, [](double x, double y) { return x * y; }));
    }
    case 3: {
        const TExpr c = second();
        double y = 0;
        TValeur v = Arith(a.Valeur, c.Valeur, [](double p, double q) { return p / q; });
        if (v.Genre != TValeur::Nul && !UneErreur({&a.Valeur, &c.Valeur}) && EnNombre(c.Valeur, y) && y == 0)
            v = TValeur::Err();
        return Binaire(a, c, "/", blancs, v);
    }
    case 4:
    case 5: {
        // "\" and MOD: operands rounded half to even to Longs.
        const TExpr c = second();
        TValeur v;
        double x = 0, y = 0;
        if (UneErreur({&a.Valeur, &c.Valeur}))
            v = TValeur::Err();
        else if (UnNul({&a.Valeur, &c.Valeur}))
            v = TValeur();
        else if (!Entier(a.Valeur, -2147483648.0, 2147483647.0, x) || !Entier(c.Valeur, -2147483648.0, 2147483647.0, y) || y == 0)
            v = TValeur::Err();
        else if (choix == 4)
            v = std::trunc(x / y) > 2147483647.0 ? TValeur::Err() : TValeur::Num(std::trunc(x / y));
        else
            v = TValeur::Num(std::fmod(x, y));
        return Binaire(a, c, choix == 4 ? "\\" : "MOD", blancs, v);
    }
    case 6: {
        const TExpr c = second();
        TValeur v = Arith(a.Valeur, c.Valeur, [](double x, double y) { return std::pow(x, y); });
        double x = 0, y = 0;
        if (v.Genre != TValeur::Erreur && v.Genre != TValeur::Nul && EnNombre(a.Valeur, x) && EnNombre(c.Valeur, y)
            && ((x < 0 && std::trunc(y) != y) || (x == 0 && y < 0)))
            v = TValeur::Err();
        return Binaire(a, c, "^", blancs, v);
    }
    case 7: {
        const TExpr c = second();
        TValeur v;
        if (UneErreur({&a.Valeur, &c.Valeur}))
            v = TValeur::Err();
        else if (a.Valeur.Genre == TValeur::Nul && c.Valeur.Genre == TValeur::Nul)
            v = TValeur();
        else
            v = TValeur::Txt(EnTexte(a.Valeur) + EnTexte(c.Valeur));
        return Binaire(a, c, "&", blancs, v);
    }
    case 8: {
        // "-" before the operand, against what precedes it or not.
        TValeur v = Arith(TValeur::Num(0), a.Valeur, [](double, double y) { return -y; });
        const QString o = Operande(a);
        return TExpr{(blancs % 2 && !o.startsWith(u'-') ? QStringLiteral("-") : QStringLiteral("- ")) + o, v, false};
    }
    default: break;
    }
    // Functions.
    const auto appel = [](const char* Nom, const QStringList& Args, TValeur v) {
        return TExpr{QString::fromLatin1(Nom) + u'(' + Args.join(QStringLiteral(", ")) + u')', v, true};
    };
    const TValeur& x = a.Valeur;
    const bool erreur = x.Genre == TValeur::Erreur;
    const bool nul = x.Genre == TValeur::Nul;
    double n = 0;
    const bool nombre = !erreur && !nul && EnNombre(x, n);
    switch (choix) {
    case 9: return appel("ABS", {a.Jet}, erreur ? TValeur::Err() : nul ? TValeur() : nombre ? TValeur::Num(std::fabs(n)) : TValeur::Err());
    case 10:
        return appel("ROUND", {a.Jet}, erreur ? TValeur::Err() : nul ? TValeur() : nombre ? TValeur::Num(ArrondiModele(n, 0)) : TValeur::Err());
    case 11: {
        const TExpr d = second();
        double k = 0;
        TValeur v;
        if (UneErreur({&x, &d.Valeur}))
            v = TValeur::Err();
        else if (UnNul({&x, &d.Valeur}))
            v = TValeur();
        else if (!Entier(d.Valeur, 0, 2147483647.0, k) || !nombre)
            v = TValeur::Err();
        else
            v = TValeur::Num(ArrondiModele(n, int(std::min(k, 400.0))));
        return appel("ROUND", {a.Jet, d.Jet}, v);
    }
    case 12:
    case 13: {
        double k = 0;
        const bool court = choix == 12;
        return appel(court ? "CINT" : "CLNG", {a.Jet},
                     Entier(x, court ? -32768 : -2147483648.0, court ? 32767 : 2147483647.0, k) && !erreur ? TValeur::Num(k)
                                                                                                            : TValeur::Err());
    }
    case 14: {
        // CCUR: to 1/10000 half to even, as a currency column rounds, within the amounts' range.
        double u = 0;
        TValeur v = TValeur::Err();
        if (nombre && Entier(TValeur::Num(n * 10000.0), -9223372036854775808.0, 9223372036854774784.0, u))
            v = TValeur::Num(u / 10000.0);
        return appel("CCUR", {a.Jet}, v);
    }
    case 15: return appel("CDBL", {a.Jet}, nombre ? TValeur::Num(n) : TValeur::Err());
    case 16: return appel("INT", {a.Jet}, erreur ? TValeur::Err() : nul ? TValeur() : nombre ? TValeur::Num(std::floor(n)) : TValeur::Err());
    case 17: return appel("FIX", {a.Jet}, erreur ? TValeur::Err() : nul ? TValeur() : nombre ? TValeur::Num(std::trunc(n)) : TValeur::Err());
    case 18:
    case 19: {
        const TExpr d = second();
        double k = 0;
        TValeur v;
        if (UneErreur({&x, &d.Valeur}))
            v = TValeur::Err();
        else if (nul)
            v = TValeur();
        else if (!Entier(d.Valeur, 0, 2147483647.0, k))
            v = TValeur::Err();
        else
            v = TValeur::Txt(choix == 18 ? EnTexte(x).left(qsizetype(k)) : EnTexte(x).right(qsizetype(k)));
        return appel(choix == 18 ? "LEFT" : "RIGHT", {a.Jet, d.Jet}, v);
    }
    case 20: {
        const TExpr d = second();
        const TExpr e = Expression(L, Profondeur - 1);
        double debut = 0, longueur = 0;
        TValeur v;
        if (UneErreur({&x, &d.Valeur, &e.Valeur}))
            v = TValeur::Err();
        else if (nul)
            v = TValeur();
        else if (!Entier(d.Valeur, 1, 2147483647.0, debut) || !Entier(e.Valeur, 0, 2147483647.0, longueur))
            v = TValeur::Err();
        else
            v = TValeur::Txt(EnTexte(x).mid(qsizetype(debut - 1), qsizetype(longueur)));
        return appel("MID", {a.Jet, d.Jet, e.Jet}, v);
    }
    case 21: return appel("LEN", {a.Jet}, erreur ? TValeur::Err() : nul ? TValeur() : TValeur::Num(double(EnTexte(x).size())));
    case 22:
    case 23: {
        const TExpr m = second();
        const TExpr j = Expression(L, Profondeur - 1);
        double an = 0, mois = 0, jour = 0;
        TValeur v;
        if (UneErreur({&x, &m.Valeur, &j.Valeur}))
            v = TValeur::Err();
        else if (UnNul({&x, &m.Valeur, &j.Valeur}))
            v = TValeur();
        else if (!Entier(x, -32768, 32767, an) || !Entier(m.Valeur, -32768, 32767, mois) || !Entier(j.Valeur, -32768, 32767, jour))
            v = TValeur::Err();
        else {
            if (an >= 0 && an < 30)
                an += 2000;
            else if (an >= 30 && an < 100)
                an += 1900;
            const QDate d = an < 0 ? QDate() : QDate(int(an), 1, 1).addMonths(int(mois) - 1).addDays(qint64(jour) - 1);
            v = d.isValid() ? TValeur::Num(double(QDate(1899, 12, 30).daysTo(d))) : TValeur::Err();
        }
        return appel("DATESERIAL", {a.Jet, m.Jet, j.Jet}, v);
    }
    default: {
        // A literal against the "-" before it, in an operation: 2 -TRUE, 10 -#12/29/1899#.
        static const char* const collees[] = {"TRUE", "FALSE", "#12/29/1899#", "#1/1/2024#"};
        const char* f = collees[blancs % std::size(collees)];
        const double valeur = blancs % 4 == 0 ? -1 : blancs % 4 == 1 ? 0 : blancs % 4 == 2 ? -1 : 45292;
        return TExpr{Operande(a) + QStringLiteral(" -") + QString::fromLatin1(f),
                     Arith(a.Valeur, TValeur::Num(valeur), [](double p, double q) { return p - q; }), false};
    }
    }
}

// ---- The base ----

struct TBaseCalcul {
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
    std::shared_ptr<TJetBase> Jet;
};

TBaseCalcul& BaseCalculFuzz()
{
    static TBaseCalcul b = [] {
        InitialiserKWEBdd();
        const QDir dossier(GDossierCalculFuzz);
        QFile f(dossier.filePath(QStringLiteral("DB_CALCUL.STRUCT")));
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write("#STRUCTURE VERSION: 3\r\nR;K;INTEGER;4;N;O;\r\nR;L;INTEGER;4;O;N;\r\nR;S;SMALLINT;2;O;N;\r\n"
                "R;C;FLOAT;8;O;N;\r\nR;D;FLOAT;8;O;N;\r\nR;X;VARCHAR;30;O;N;\r\nR;Y;BOOLEAN;1;O;N;\r\nR;J;DATETIME;8;O;N;\r\n"
                "#INDEX\r\nR;PrimaryKey;P;K;A;\r\n#TABLES\r\nR\r\n");
        f.close();
        TBaseCalcul r;
        r.Fichier = dossier.filePath(QStringLiteral("D_CALCUL.MDB"));
        TJetBase::Creer(r.Fichier);
        r.Base = KWEBdd::CreerConnexion(r.Fichier, QStringLiteral("DB_CALCUL_FUZZ"), true, QString(), GDossierCalculFuzz,
                                        QStringLiteral("DB_CALCUL.STRUCT"), QString());
        r.Jet = TJetBase::Ouvrir(r.Fichier);
        r.Jet->Executer(QStringLiteral("CREATE TABLE R (K LONG, L LONG, S SHORT, C CURRENCY, D DOUBLE, X TEXT(30), Y YESNO, "
                                       "J DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (K))"));
        r.Jet->Executer(QStringLiteral("INSERT INTO R VALUES (1, %1, %2, %3, %4, '%5', %6, %7)")
                            .arg(KL)
                            .arg(KS)
                            .arg(KC)
                            .arg(KD)
                            .arg(QLatin1String(KX))
                            .arg(KY)
                            .arg(KJ));
        r.Jet->Executer(QStringLiteral("INSERT INTO R VALUES (2, 8, -4, 1.5, 0.25, 'b', FALSE, 45293)"));
        r.Jet->Executer(QStringLiteral("INSERT INTO R VALUES (3, 6, 5, 2, 100, 'c', TRUE, 0)"));
        r.Base->Moteur()->Rafraichir();
        return r;
    }();
    return b;
}

// The rows, each column's value as the base gives it ("<null>", integers and floats as numbers),
// joined by "|".
QStringList Lignes(TJetBase& Jet)
{
    const TJetResultat r = Jet.Lire(QStringLiteral("SELECT K, L, S, C, D, X, Y, J FROM R ORDER BY K"));
    QStringList lignes;
    for (const QVariantList& l : r.Lignes) {
        QStringList c;
        for (const QVariant& v : l)
            c << (v.isNull() ? QStringLiteral("<null>")
                  : v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\''
                                                      : QString::number(v.toDouble(), 'g', 17));
        lignes << c.join(u'|');
    }
    return lignes;
}

QString Nombre(double x)
{
    return QString::number(x, 'g', 17);
}

// Row 1 as the model has it after an assignment of v to column Colonne; nullopt when refused.
std::optional<QString> LigneAttendue(QString Colonne, const TValeur& v)
{
    QString l = Nombre(double(KL)), s = Nombre(double(KS)), c = Nombre(KC), d = Nombre(KD),
            x = QStringLiteral("'%1'").arg(QLatin1String(KX)), y = Nombre(double(KY)), j = Nombre(double(KJ));
    if (v.Genre == TValeur::Erreur)
        return std::nullopt;
    const bool nul = v.Genre == TValeur::Nul;
    double n = v.N, r = 0;
    if (Colonne == u"X") {
        const QString t = EnTexte(v);
        if (!nul && t.size() > 30)
            return std::nullopt;
        x = nul ? QStringLiteral("<null>") : u'\'' + t + u'\'';
    } else if (Colonne == u"L" || Colonne == u"S") {
        const double borne = Colonne == u"L" ? 2147483648.0 : 32768.0;
        if (!nul && !Entier(v, -borne, borne - 1, r))
            return std::nullopt;
        (Colonne == u"L" ? l : s) = nul ? QStringLiteral("<null>") : Nombre(r);
    } else if (Colonne == u"C") {
        if (!nul && std::fabs(n) > 922337203685477.5)
            return std::nullopt;
        if (!nul && !(std::trunc(n) == n))
            Entier(TValeur::Num(n * 10000), -1e300, 1e300, r), n = r / 10000.0;
        c = nul ? QStringLiteral("<null>") : Nombre(n);
    } else if (Colonne == u"D") {
        d = nul ? QStringLiteral("<null>") : Nombre(n);
    } else if (Colonne == u"Y") {
        y = nul || n == 0 ? QStringLiteral("0") : QStringLiteral("-1");
    } else {
        if (!nul && !(n > -657435 && n < 2958466))
            return std::nullopt;
        j = nul ? QStringLiteral("<null>") : Nombre(n);
    }
    return QStringList{QStringLiteral("1"), l, s, c, d, x, y, j}.join(u'|');
}

// Whether the stand-in's value read is the model's.
bool MemeValeur(const QVariant& lu, const TValeur& v)
{
    switch (v.Genre) {
    case TValeur::Nul: return lu.isNull();
    case TValeur::Texte: return !lu.isNull() && lu.typeId() == QMetaType::QString && lu.toString() == v.T;
    case TValeur::Nombre:
        return !lu.isNull() && (lu.typeId() == QMetaType::LongLong || lu.typeId() == QMetaType::Double) && lu.toDouble() == v.N;
    default: return false;
    }
}

void Expressions(TBaseCalcul& B, TLecteur& L, unsigned Choix)
{
    const TExpr e = Expression(L, 4);
    // KWE_FUZZ_TRACE: each expression and the model's value, to read a run or a replay.
    static const bool trace = qEnvironmentVariableIsSet("KWE_FUZZ_TRACE");
    if (trace)
        std::fprintf(stderr, "%s => %s\n", e.Jet.toUtf8().constData(),
                     (e.Valeur.Genre == TValeur::Erreur ? QStringLiteral("<refus>")
                      : e.Valeur.Genre == TValeur::Nul  ? QStringLiteral("<null>")
                                                        : EnTexte(e.Valeur))
                         .toUtf8()
                         .constData());
    const QStringList avant = Lignes(*B.Jet);
    // The SELECT.
    {
        std::optional<TJetResultat> r;
        try {
            r = B.Jet->Lire(QStringLiteral("SELECT %1 FROM R WHERE K = 1").arg(e.Jet));
        } catch (const EDatabaseError&) {
        }
        if (e.Valeur.Genre == TValeur::Erreur) {
            if (r)
                Echec(QStringLiteral("pris, Jet refuse : SELECT %1").arg(e.Jet));
        } else if (!r || r->Lignes.size() != 1 || !MemeValeur(r->Lignes[0].at(0), e.Valeur)) {
            Echec(QStringLiteral("SELECT %1 : %2 au lieu de %3")
                      .arg(e.Jet, !r ? QStringLiteral("refus") : r->Lignes.empty() ? QStringLiteral("rien") : r->Lignes[0].at(0).toString(),
                           e.Valeur.Genre == TValeur::Nul ? QStringLiteral("<null>") : EnTexte(e.Valeur)));
        }
    }
    // The write, undone at the end.
    static const char* const colonnes[] = {"X", "L", "S", "C", "D", "Y", "J"};
    QString colonne = QString::fromLatin1(colonnes[(Choix >> 1) % std::size(colonnes)]);
    if (e.Valeur.Genre == TValeur::Texte)
        colonne = QStringLiteral("X");
    // A float of more than 15 significant digits (922337203685481.5, 167772159960.9375): written
    // into a text as SQLite writes its 15 digits (a tie on the last one may go the other way, and
    // an integer's text keeps ".0"), so that a number column given the same value keeps it whole.
    if (colonne == u"X" && e.Valeur.Genre == TValeur::Nombre && TexteNombre(e.Valeur.N).toDouble() != e.Valeur.N)
        return;
    const bool supprimer = (Choix >> 4) % 4 == 0 && e.Valeur.Genre != TValeur::Texte;
    const QString instruction = supprimer ? QStringLiteral("DELETE FROM R WHERE L = %1 AND K = 1").arg(e.Jet)
                                          : QStringLiteral("UPDATE R SET %1 = %2 WHERE K = 1").arg(colonne, e.Jet);
    B.Jet->Commencer();
    bool pris = true;
    try {
        B.Jet->Executer(instruction);
    } catch (const EDatabaseError&) {
        pris = false;
    }
    QStringList apres;
    try {
        apres = Lignes(*B.Jet);
    } catch (const std::exception& x) {
        Echec(QStringLiteral("table illisible après %1 : %2").arg(instruction, QString::fromUtf8(x.what())));
    }
    B.Jet->Annuler();
    QStringList attendu = avant;
    if (supprimer) {
        if (e.Valeur.Genre == TValeur::Erreur) {
            if (pris)
                Echec(QStringLiteral("pris, Jet refuse : %1").arg(instruction));
        } else if (!pris) {
            Echec(QStringLiteral("refusé : %1").arg(instruction));
        } else if (e.Valeur.Genre == TValeur::Nombre && e.Valeur.N == double(KL)) {
            attendu.removeFirst();
        }
    } else {
        const std::optional<QString> ligne = LigneAttendue(colonne, e.Valeur);
        if (ligne.has_value() != pris)
            Echec(QStringLiteral("%1 : %2").arg(instruction, pris ? QStringLiteral("pris, Jet refuse") : QStringLiteral("refusé")));
        if (ligne)
            attendu[0] = *ligne;
    }
    if (apres != attendu)
        Echec(QStringLiteral("%1 : lignes\n%2\nau lieu de\n%3").arg(instruction, apres.join(u'\n'), attendu.join(u'\n')));
}

// ---- Fields ----

void Champs(TBaseCalcul& B, TLecteur& L, unsigned Choix)
{
    const QStringList avant = Lignes(*B.Jet);
    const unsigned v = L.Octet();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    QString colonne;
    std::function<void(TField&)> ecrire;
    std::optional<QString> valeur;   // the column's value expected, nullopt: refused
    switch ((Choix >> 1) % 5) {
    case 0: {
        static const double reels[] = {0, 2.5, -0.5, 0.1 + 0.2, 1e308, -1.7976931348623157e308, 4.9e-324, 3, 1e20, nan, inf, -inf};
        const double x = reels[v % std::size(reels)];
        colonne = QStringLiteral("D");
        ecrire = [x](TField& f) { f.SetAsFloat(x); };
        // The program writes a float field's value as its text of 15 significant digits (as the
        // runtime's FloatToStr): that text's number is stored, or refused when it is beyond a
        // Double (the most negative Double's text is).
        char texte[64];
        std::snprintf(texte, sizeof texte, "%.15g", x);
        const double relu = std::strtod(texte, nullptr);
        if (std::isfinite(x) && std::isfinite(relu))
            valeur = Nombre(relu);
        break;
    }
    case 1: {
        static const qint64 entiers[] = {0, 7, -2147483648LL, 2147483647LL, 32767, -32768, 32768, -32769};
        const qint64 n = entiers[v % std::size(entiers)];
        const bool court = (v >> 4) % 2;
        colonne = court ? QStringLiteral("S") : QStringLiteral("L");
        ecrire = [n](TField& f) { f.SetAsInteger(int(n)); };
        if (!court || (n >= -32768 && n <= 32767))
            valeur = Nombre(double(n));
        break;
    }
    case 2:
    case 3: {
        // Dates at both ends of the years 100 to 9999, beyond them, with a time of whole seconds.
        static const double jours[] = {EncodeDate(100, 1, 1), EncodeDate(99, 12, 31), EncodeDate(9999, 12, 31),
                                       EncodeDate(9999, 12, 31) + 1, 3000000, -700000, 45292.25, 0, 0.5,
                                       EncodeDate(9999, 12, 31) + 0.75, -657434.5, nan};
        const double j = jours[v % std::size(jours)];
        colonne = QStringLiteral("J");
        ecrire = [j](TField& f) { f.SetAsDateTime(j); };
        if (j > -657435 && j < 2958466)
            valeur = Nombre(j);
        break;
    }
    default: {
        const bool oui = v % 2;
        colonne = QStringLiteral("Y");
        ecrire = [oui](TField& f) { f.SetAsBoolean(oui); };
        valeur = oui ? QStringLiteral("-1") : QStringLiteral("0");
        break;
    }
    }
    B.Jet->Commencer();
    bool pris = true;
    QString refus;
    {
        auto q = KWEBdd::CreerRequete(B.Base.get(), QStringLiteral("SELECT * FROM R WHERE K = 1"), false);
        q->SetRequestLive(true);
        q->Open();
        q->Edit();
        try {
            ecrire(*q->FieldByName(colonne));
            q->Post();
        } catch (const Exception& x) {
            pris = false;
            refus = x.Message();
            q->Cancel();
        }
    }
    QStringList apres;
    try {
        apres = Lignes(*B.Jet);
        auto tout = KWEBdd::CreerRequete(B.Base.get(), QStringLiteral("SELECT * FROM R"));
        if (tout->RecordCount() != 3)
            Echec(QStringLiteral("table lue en partie après l'écriture de %1").arg(colonne));
    } catch (const Exception& x) {
        Echec(QStringLiteral("table illisible après l'écriture de %1 : %2").arg(colonne, x.Message()));
    }
    B.Jet->Annuler();
    if (pris != valeur.has_value())
        Echec(QStringLiteral("champ %1 (choix %2) : %3").arg(colonne).arg(v).arg(pris ? QStringLiteral("pris, Jet refuse") : QStringLiteral("refusé : ") + refus));
    QStringList attendu = avant;
    if (valeur) {
        QStringList l = attendu[0].split(u'|');
        static const QStringList noms{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral("C"),
                                      QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("J")};
        l[noms.indexOf(colonne)] = *valeur;
        attendu[0] = l.join(u'|');
    }
    if (apres != attendu)
        Echec(QStringLiteral("champ %1 (choix %2) : lignes\n%3\nau lieu de\n%4").arg(colonne).arg(v).arg(apres.join(u'\n'), attendu.join(u'\n')));
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GDossierCalculFuzz = kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 64)
        return 0;
    TBaseCalcul& b = BaseCalculFuzz();
    TLecteur lecteur(data + 1, size - 1);
    if (data[0] % 2 == 0)
        Expressions(b, lecteur, data[0]);
    else
        Champs(b, lecteur, data[0]);
    return 0;
}
