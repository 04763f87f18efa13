#include "accounting/ecritures/U_FichierIN.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "core/U_KWEType.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"

#include <algorithm>

namespace {

constexpr int KLargeurLigneIN = 692;
constexpr int KLargeurAnalytiqueIN = 516;

// A record being laid out: blanks, then each field written in place from its column (counted
// from 1), fitted to the file (TFichierIN::AjusterTexte) and cut to its width; the blanks left
// are the fields' filling.
class TEnregistrement {
public:
    explicit TEnregistrement(int Largeur) : FTexte(Largeur, QLatin1Char(' ')) {}
    void Texte(int Colonne, int Largeur, QStringView S)
    {
        const QString t = TFichierIN::AjusterTexte(S.left(Largeur * 2));
        const qsizetype n = std::min<qsizetype>(t.size(), Largeur);
        std::copy_n(t.constData(), n, FTexte.data() + Colonne - 1);
    }
    void Caractere(int Colonne, QChar C) { FTexte[Colonne - 1] = TFichierIN::AjusterTexte(QStringView(&C, 1)).at(0); }
    // Two digits, zero-padded (the last two of a larger number).
    void DeuxChiffres(int Colonne, int N)
    {
        N %= 100;
        FTexte[Colonne - 1] = QChar(u'0' + N / 10);
        FTexte[Colonne] = QChar(u'0' + N % 10);
    }
    QString& Resultat() { return FTexte; }

private:
    QString FTexte;
};

// The entry as the refusals name it: journal, period and reference.
QString NomEcritureFichierIN(const TEcriture& E)
{
    return QStringLiteral("journal %1, %2/%3, référence \"%4\"")
        .arg(E.JNL_CODE)
        .arg(E.ECR_MOIS, 2, 10, QLatin1Char('0'))
        .arg(E.ECR_ANNEE)
        .arg(E.ECR_REF);
}

// Where a record's amounts come from, for the refusal of one that does not fit: the entry, the
// line (from 1) and, for an analytic record, the analytic line (from 1, 0 for the line's own).
struct TOrigineIN {
    const TEcriture& Ecriture;
    int Ligne;
    int Analytique;
};

// An amount as its 12 columns hold it (KWECobol::Convertir: hundredths, zero-filled, a negative
// one overpunching its last digit; SansSigne: its absolute value). One whose text is longer is
// never cut: the entry is refused, the message naming the field and the amount, and nothing of
// it is written.
QString MontantIN(const TOrigineIN& O, const char* Champ, Currency Montant, bool SansSigne)
{
    QString texte;
    try {
        texte = KWECobol::Convertir(SansSigne && Montant < Currency() ? -Montant : Montant, 12);
    } catch (const EOverflow&) {
        texte.clear();   // beyond what the conversion can count: refused below
    }
    if (!texte.isEmpty() && texte.size() <= 12)
        return texte;
    const QString ligne = O.Analytique > 0 ? QStringLiteral("ligne %1, analytique %2").arg(O.Ligne).arg(O.Analytique)
                                           : QStringLiteral("ligne %1").arg(O.Ligne);
    throw EGestion(QStringLiteral("Fichier IN : le montant %1 du champ %2 (%3) de l'écriture (%4) ne tient pas dans "
                                  "ses 12 caractères ; l'écriture n'est pas écrite.")
                       .arg(CurrToStr(Montant), QLatin1String(Champ), ligne, NomEcritureFichierIN(O.Ecriture)));
}

// Columns 60 to 72: the direction (0 debit, 1 credit, plus 2 for a negative amount) and the
// amount without its sign. The debit when it is not 0, else the credit.
void SensEtMontant(TEnregistrement& R, const TOrigineIN& O, const char* ChampDebit, Currency Debit,
                   const char* ChampCredit, Currency Credit)
{
    const bool debit = Debit != Currency();
    const Currency montant = debit ? Debit : Credit;
    const QString texte = MontantIN(O, debit ? ChampDebit : ChampCredit, montant, true);
    R.Caractere(60, QChar(u'0' + (debit ? 0 : 1) + (montant < Currency() ? 2 : 0)));
    R.Texte(61, 12, texte);
}

// Columns 1 to 14: the record type, the entry's year and month, the day, five blanks.
void Debut(TEnregistrement& R, const TEcriture& E, const TLigneEcriture& L)
{
    R.Texte(1, 3, u"200");
    R.DeuxChiffres(4, E.ECR_ANNEE);
    R.DeuxChiffres(6, E.ECR_MOIS);
    R.DeuxChiffres(8, L.LE_JOUR);
}

}  // namespace

QString TFichierIN::EnregistrementLigne(const TEcriture& E, const TLigneFichierIN& Entree, int Numero)
{
    const TLigneEcriture& L = Entree.Ligne;
    const TOrigineIN origine{E, Numero, 0};
    TEnregistrement r(KLargeurLigneIN);
    Debut(r, E, L);
    r.Texte(15, 32, L.LE_LIB);
    const bool tiers = L.CPT_CODE.startsWith(QLatin1Char('C')) || L.CPT_CODE.startsWith(QLatin1Char('F'));
    if (tiers) {
        r.Texte(47, 13, L.CPT_CODE);
    } else {
        r.Caractere(47, QLatin1Char('G'));
        r.Texte(48, 12, L.CPT_CODE);
    }
    SensEtMontant(r, origine, "LE_DEB_ORG", L.LE_DEB_ORG, "LE_CRE_ORG", L.LE_CRE_ORG);
    int aEch = 0, mEch = 0, jEch = 0;
    if (L.ListeEcheances && L.ListeEcheances->Count() > 0)
        DecodeDate(L.ListeEcheances->Echeances(0).ECH_DATE, aEch, mEch, jEch);
    r.DeuxChiffres(73, aEch);
    r.DeuxChiffres(75, mEch);
    r.DeuxChiffres(77, jEch);
    if (L.LE_REGL.isNull() || L.LE_REGL == QLatin1Char(' '))
        r.Texte(79, 2, u"00");
    else
        r.Caractere(79, L.LE_REGL);
    r.Caractere(82, QLatin1Char('0'));
    r.Texte(95, 30, Entree.LibelleCompte);
    r.Texte(125, 4, E.JNL_CODE);
    r.Caractere(129, Entree.NatureJournal.isNull() ? QChar(QLatin1Char('O')) : Entree.NatureJournal);
    if (!E.ECR_MON.isNull())
        r.Caractere(155, E.ECR_MON);
    if (L.LE_LETP1)
        r.Caractere(166, QLatin1Char('*'));
    r.Texte(173, 8, L.LE_PIECE);
    r.Texte(260, 16, E.ECR_REF);
    r.Texte(276, 16, L.TVA_CODE);
    r.Texte(292, 13, L.LE_CPT_TRF);
    r.Texte(305, 32, E.ECR_REF);
    r.Caractere(379, E.ECR_EXT ? QLatin1Char('O') : QLatin1Char('N'));
    r.Texte(380, 12, MontantIN(origine, "LE_QTE", L.LE_QTE, false));
    r.Texte(393, 32, E.ECR_GED);
    r.Texte(425, 32, L.LE_GED);
    r.Texte(529, 16, L.LE_PIECE);
    r.Texte(601, 50, L.LE_LIB);
    r.Texte(651, 5, L.UN_CODE);
    r.Texte(688, 5, L.LE_LET);
    return std::move(r.Resultat());
}

QString TFichierIN::EnregistrementAnalytique(const TEcriture& E, const TLigneEcriture& L, const TAnalytique& A,
                                            int Numero, int NumeroAnalytique)
{
    TEnregistrement r(KLargeurAnalytiqueIN);
    Debut(r, E, L);
    r.Caractere(47, QLatin1Char('X'));
    SensEtMontant(r, TOrigineIN{E, Numero, NumeroAnalytique}, "ANA_DEB", A.ANA_DEB, "ANA_CRE", A.ANA_CRE);
    r.Texte(73, 8, u"00000000");
    r.Caractere(82, QLatin1Char('0'));
    if (!E.ECR_MON.isNull())
        r.Caractere(155, E.ECR_MON);
    r.Texte(457, 20, A.ANA_N1);
    r.Texte(477, 20, A.ANA_N2);
    r.Texte(497, 20, A.ANA_N3);
    return std::move(r.Resultat());
}

std::vector<TLigneFichierIN> TFichierIN::SourcesDossier(const QString& JnlCode,
                                                        const std::vector<TLigneEcriture*>& Lignes)
{
    QChar nature = QLatin1Char('O');
    bool avecLibelles = false;
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (base && base->Connected()) {
        TKWETable& j = *DataModuleBDDCompta()->TableJOURNAL();
        if (!j.Active())
            j.Open();
        if (j.Locate(QStringLiteral("JNL_CODE"), Variant(JnlCode), {})) {
            const QString n = j.FieldByName(QStringLiteral("JNL_NATURE"))->AsString();
            nature = n.isEmpty() ? QChar(QLatin1Char(' ')) : n.at(0);
            avecLibelles = true;
        }
    }
    std::vector<TLigneFichierIN> lignes;
    lignes.reserve(Lignes.size());
    for (TLigneEcriture* p : Lignes) {
        TLigneEcriture& l = *p;
        QString libelle = avecLibelles ? LibelleCompte(l.CPT_CODE, 0) : QString();
        const qsizetype pointVirgule = l.CPT_CODE.indexOf(QLatin1Char(';'));
        if (libelle.isEmpty() && pointVirgule >= 0) {
            libelle = l.CPT_CODE.mid(pointVirgule + 1);
            l.CPT_CODE = l.CPT_CODE.left(pointVirgule);
        }
        lignes.push_back({l, libelle, nature});
    }
    return lignes;
}

QString TFichierIN::AjusterTexte(QStringView S)
{
    QString r;
    r.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < S.size() && QChar::isLowSurrogate(S[i + 1].unicode())) {
            r += QLatin1Char('?');
            ++i;
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            r += QLatin1Char(' ');
        } else {
            r += CharToOemByte(QChar(c)) < 0 ? QChar(QLatin1Char('?')) : QChar(c);
        }
    }
    return r;
}

namespace {

// A record in CP850 followed by CR LF; one whose length is not the layout's is refused.
void AjouterEnregistrementIN(QByteArray& Bloc, const QString& Enregistrement, int Largeur, const TEcriture& E, int Ligne)
{
    const QByteArray octets = StringToOem(Enregistrement);
    if (octets.size() != Largeur || octets.contains('\r') || octets.contains('\n'))
        throw EGestion(QStringLiteral("Fichier IN : l'enregistrement de la ligne %1 de l'écriture (%2) fait %3 "
                                      "caractères au lieu de %4 ; l'écriture n'est pas écrite.")
                           .arg(Ligne)
                           .arg(NomEcritureFichierIN(E))
                           .arg(octets.size())
                           .arg(Largeur));
    Bloc += octets;
    Bloc += "\r\n";
}

}  // namespace

QByteArray TFichierIN::Bloc(const TEcriture& Ecriture, const std::vector<TLigneFichierIN>& Lignes)
{
    QByteArray b;
    b.reserve(qsizetype(Lignes.size()) * (KLargeurLigneIN + KLargeurAnalytiqueIN + 4) + 6);
    b += "1\r\n";
    int numero = 0;
    for (const TLigneFichierIN& l : Lignes) {
        ++numero;
        AjouterEnregistrementIN(b, EnregistrementLigne(Ecriture, l, numero), KLargeurLigneIN, Ecriture, numero);
        if (l.Ligne.ListeAnalytique)
            for (int i = 0; i < l.Ligne.ListeAnalytique->Count(); ++i)
                AjouterEnregistrementIN(
                    b, EnregistrementAnalytique(Ecriture, l.Ligne, l.Ligne.ListeAnalytique->Analytique(i), numero, i + 1),
                    KLargeurAnalytiqueIN, Ecriture, numero);
    }
    b += "3\r\n";
    return b;
}

void TFichierIN::AjouterBloc(const QString& Fichier, const QByteArray& Bloc) { TFichierSur::Ajouter(Fichier, Bloc); }
