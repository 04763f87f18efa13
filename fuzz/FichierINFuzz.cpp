// The IN interchange file's writer: an entry of up to four lines, with texts of any bytes and
// amounts of any size, laid out as its block. Either every record has the layout's length and
// every amount, quantity and analytic amount reads back as it was given, or an amount does not
// fit its 12 columns and the entry is refused with a message naming the first such field.
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "core/U_EGestion.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Currency.h"

#include <QCoreApplication>
#include <QList>
#include <cstring>
#include <optional>

namespace {

// The input read field by field; past its end every field is empty or 0.
class TLecteur {
public:
    TLecteur(const uint8_t* Data, size_t Taille) : FData(Data), FTaille(Taille) {}
    uint8_t Octet() { return FPos < FTaille ? FData[FPos++] : 0; }
    int64_t Entier64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | Octet();
        return int64_t(v);
    }
    // An amount: 0, the raw 64 bits as they come, or scaled down towards the field's limit.
    Currency Montant()
    {
        const uint8_t genre = Octet();
        const int64_t brut = Entier64();
        switch (genre % 4) {
        case 0: return Currency();
        case 1: return Currency::FromRaw(brut);
        case 2: return Currency::FromRaw(brut >> (genre / 4 % 64));
        default: return Currency::FromRaw(brut % 100000000000000LL);   // around 10,000,000,000.00
        }
    }
    // A text of any bytes: UTF-8, or UTF-16 units as they come (lone surrogates included).
    QString Texte()
    {
        const uint8_t entete = Octet();
        const size_t n = std::min<size_t>(entete & 0x7F, FTaille - FPos);
        const char* debut = reinterpret_cast<const char*>(FData + FPos);
        FPos += n;
        if (entete & 0x80) {
            QString t(qsizetype(n / 2), Qt::Uninitialized);
            std::memcpy(t.data(), debut, n / 2 * 2);
            return t;
        }
        return QString::fromUtf8(debut, qsizetype(n));
    }
    QChar Caractere()
    {
        const uint8_t a = Octet(), b = Octet();
        return QChar(char16_t(a << 8 | b));
    }

private:
    const uint8_t* FData;
    size_t FTaille;
    size_t FPos = 0;
};

// The length of KWECobol's text of an amount in hundredths (the decimals beyond them after a
// separator), counted on its own; no value when the conversion cannot count it.
std::optional<int> LongueurZonee(Currency Montant)
{
    __int128 brut = Montant.Raw();
    if (brut < 0)
        brut = -brut;
    if (brut * 100 > INT64_MAX)
        return std::nullopt;
    __int128 centiemes = brut / 100;
    const int reste = int(brut % 100);
    int n = 1;
    while (centiemes >= 10) {
        centiemes /= 10;
        ++n;
    }
    if (reste != 0)
        n += reste % 10 == 0 ? 2 : 3;
    return n;
}

bool Tient(Currency Montant)
{
    const std::optional<int> n = LongueurZonee(Montant);
    return n && *n <= 12;
}

// A zoned field read back: digits, at most one separator before one or two more digits, the last
// digit overpunched ("p" to "y") when negative. No value for anything else.
std::optional<int64_t> LireZone(const QByteArray& Champ, bool SigneAutorise)
{
    if (Champ.size() != 12)
        return std::nullopt;
    QByteArray t = Champ;
    bool negatif = false;
    if (t.back() >= 'p' && t.back() <= 'y') {
        if (!SigneAutorise)
            return std::nullopt;
        negatif = true;
        t.back() = char(t.back() - 'p' + '0');
    }
    const qsizetype virgule = t.indexOf(',');
    const QByteArray entier = virgule < 0 ? t : t.left(virgule);
    const QByteArray decimales = virgule < 0 ? QByteArray() : t.mid(virgule + 1);
    if (entier.isEmpty() || (virgule >= 0 && (decimales.isEmpty() || decimales.size() > 2)))
        return std::nullopt;
    int64_t v = 0;
    for (char c : entier) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    int64_t d = 0;
    for (char c : decimales) {
        if (c < '0' || c > '9')
            return std::nullopt;
        d = d * 10 + (c - '0');
    }
    if (decimales.size() == 1)
        d *= 10;
    const int64_t brut = v * 100 + d;
    return negatif ? -brut : brut;
}

// The amount a record gives: the debit when it is not 0, else the credit.
struct TAttendu {
    const char* Champ;
    Currency Montant;
    bool Debit;
};
TAttendu Attendu(const char* ChampDebit, Currency Debit, const char* ChampCredit, Currency Credit)
{
    return Debit != Currency() ? TAttendu{ChampDebit, Debit, true} : TAttendu{ChampCredit, Credit, false};
}

// Columns 60 to 72 read back against what was given.
bool SensEtMontantRelus(const QByteArray& Enregistrement, const TAttendu& A)
{
    const char sens = Enregistrement[59];
    const bool negatif = A.Montant < Currency();
    if (sens != char('0' + (A.Debit ? 0 : 1) + (negatif ? 2 : 0)))
        return false;
    const std::optional<int64_t> lu = LireZone(Enregistrement.mid(60, 12), false);
    return lu && (negatif ? -*lu : *lu) == A.Montant.Raw();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TLecteur l(data, size);
    TEcriture e;
    e.ECR_ANNEE = uint16_t(l.Octet() << 8 | l.Octet());
    e.ECR_MOIS = l.Octet();
    e.ECR_MON = l.Caractere();
    e.ECR_EXT = l.Octet() & 1;
    e.ECR_REF = l.Texte();
    e.JNL_CODE = l.Texte();
    e.ECR_GED = l.Texte();
    const int nbLignes = 1 + l.Octet() % 4;
    std::vector<TLigneFichierIN> lignes;
    for (int i = 0; i < nbLignes; ++i) {
        TLigneFichierIN s;
        TLigneEcriture& g = s.Ligne;
        g.LE_JOUR = l.Octet();
        g.LE_DEB_ORG = l.Montant();
        g.LE_CRE_ORG = l.Montant();
        g.LE_QTE = l.Montant();
        g.LE_LIB = l.Texte();
        g.CPT_CODE = l.Texte();
        g.LE_PIECE = l.Texte();
        g.TVA_CODE = l.Texte();
        g.LE_CPT_TRF = l.Texte();
        g.LE_GED = l.Texte();
        g.UN_CODE = l.Texte();
        g.LE_LET = l.Texte();
        g.LE_REGL = l.Caractere();
        g.LE_LETP1 = l.Octet() & 1;
        s.LibelleCompte = l.Texte();
        s.NatureJournal = l.Caractere();
        const uint8_t listes = l.Octet();
        if (listes & 1) {
            auto ech = std::make_shared<TListeEcheancesLocale>();
            TEcheance d;
            // A day from 01/01/0001 to 31/12/9999.
            const uint32_t jour = uint32_t(l.Octet()) << 24 | uint32_t(l.Octet()) << 16 | uint32_t(l.Octet()) << 8 | l.Octet();
            d.ECH_DATE = double(int64_t(jour % (2958465u + 693594u)) - 693593);
            ech->AjouterEnregCache(d);
            g.ListeEcheances = ech;
        }
        if (const int nbAna = listes >> 1 & 3) {
            auto ana = std::make_shared<TListeAnalytiqueLocale>();
            for (int k = 0; k < nbAna; ++k) {
                TAnalytique a;
                a.ANA_N1 = l.Texte();
                a.ANA_N2 = l.Texte();
                a.ANA_N3 = l.Texte();
                a.ANA_DEB = l.Montant();
                a.ANA_CRE = l.Montant();
                ana->AjouterEnregCache(a);
            }
            g.ListeAnalytique = ana;
        }
        lignes.push_back(std::move(s));
    }

    // The first field that does not fit, in the order the block is laid out.
    std::optional<TAttendu> refus;
    for (int i = 0; i < nbLignes && !refus; ++i) {
        const TLigneEcriture& g = lignes[size_t(i)].Ligne;
        const TAttendu montant = Attendu("LE_DEB_ORG", g.LE_DEB_ORG, "LE_CRE_ORG", g.LE_CRE_ORG);
        if (!Tient(montant.Montant))
            refus = montant;
        else if (!Tient(g.LE_QTE))
            refus = TAttendu{"LE_QTE", g.LE_QTE, true};
        for (int k = 0; !refus && g.ListeAnalytique && k < g.ListeAnalytique->Count(); ++k) {
            const TAnalytique a = g.ListeAnalytique->Analytique(k);
            const TAttendu m = Attendu("ANA_DEB", a.ANA_DEB, "ANA_CRE", a.ANA_CRE);
            if (!Tient(m.Montant))
                refus = m;
        }
    }

    QByteArray bloc;
    try {
        bloc = TFichierIN::Bloc(e, lignes);
    } catch (const EGestion& ex) {
        // Refused with its message, naming the field and the amount; never for anything else.
        if (!refus)
            __builtin_trap();
        const QString debut = QStringLiteral("Fichier IN : le montant %1 du champ %2 (ligne ")
                                  .arg(CurrToStr(refus->Montant), QLatin1String(refus->Champ));
        if (!ex.Message().startsWith(debut) || !ex.Message().endsWith(QStringLiteral("l'écriture n'est pas écrite.")))
            __builtin_trap();
        return 0;
    }
    if (refus)
        __builtin_trap();

    // "1", each line's record and its analytic records, "3", every line ended by CR LF.
    if (!bloc.startsWith("1\r\n") || !bloc.endsWith("\r\n3\r\n"))
        __builtin_trap();
    QList<QByteArray> enregistrements = bloc.sliced(3, bloc.size() - 7).split('\n');
    size_t n = 0;
    for (int i = 0; i < nbLignes; ++i) {
        const TLigneEcriture& g = lignes[size_t(i)].Ligne;
        if (n >= size_t(enregistrements.size()))
            __builtin_trap();
        QByteArray r = enregistrements[qsizetype(n++)];
        if (!r.endsWith('\r'))
            __builtin_trap();
        r.chop(1);
        if (r.size() != 692 || !r.startsWith("200") || r.contains('\r'))
            __builtin_trap();
        if (!SensEtMontantRelus(r, Attendu("LE_DEB_ORG", g.LE_DEB_ORG, "LE_CRE_ORG", g.LE_CRE_ORG)))
            __builtin_trap();
        const std::optional<int64_t> qte = LireZone(r.mid(379, 12), true);
        if (!qte || *qte != g.LE_QTE.Raw())
            __builtin_trap();
        for (int k = 0; g.ListeAnalytique && k < g.ListeAnalytique->Count(); ++k) {
            const TAnalytique a = g.ListeAnalytique->Analytique(k);
            if (n >= size_t(enregistrements.size()))
                __builtin_trap();
            QByteArray ra = enregistrements[qsizetype(n++)];
            if (!ra.endsWith('\r'))
                __builtin_trap();
            ra.chop(1);
            if (ra.size() != 516 || !ra.startsWith("200") || ra.contains('\r')
                || !SensEtMontantRelus(ra, Attendu("ANA_DEB", a.ANA_DEB, "ANA_CRE", a.ANA_CRE)))
                __builtin_trap();
        }
    }
    if (n != size_t(enregistrements.size()))
        __builtin_trap();
    return 0;
}
