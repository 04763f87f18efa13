#include "accounting/ecritures/U_FichierIN.h"

#include "accounting/ecritures/U_IGenererEcriture.h"
#include "core/U_KWEType.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FichierSur.h"

namespace {

// A text left-justified, cut to the width and filled with blanks.
QString Texte(const QString& s, int Largeur) { return s.left(Largeur).leftJustified(Largeur, QLatin1Char(' ')); }
QString Blancs(int Largeur) { return QString(Largeur, QLatin1Char(' ')); }
QString DeuxChiffres(int n) { return QString::asprintf("%02d", n % 100); }

// The direction (0 debit, 1 credit, plus 2 for a negative amount) and the amount.
struct TSens {
    int Sens;
    Currency Montant;
};
TSens Sens(Currency Debit, Currency Credit)
{
    TSens s{0, Debit};
    if (Debit == Currency())
        s = {1, Credit};
    if (s.Montant < Currency()) {
        s.Sens += 2;
        s.Montant = Currency() - s.Montant;
    }
    return s;
}

// Columns 1 to 14: the record type, the entry's year and month, the day, five blanks.
QString Debut(const TEcriture& E, const TLigneEcriture& L)
{
    return QStringLiteral("200") + DeuxChiffres(E.ECR_ANNEE) + DeuxChiffres(E.ECR_MOIS) + DeuxChiffres(L.LE_JOUR)
           + Blancs(5);
}

QString Cobol(Currency Montant) { return KWECobol::Convertir(Montant, 12); }

}  // namespace

QString TFichierIN::EnregistrementLigne(const TEcriture& E, const TLigneFichierIN& Entree)
{
    const TLigneEcriture& L = Entree.Ligne;
    const TSens s = Sens(L.LE_DEB_ORG, L.LE_CRE_ORG);
    const bool tiers = L.CPT_CODE.startsWith(QLatin1Char('C')) || L.CPT_CODE.startsWith(QLatin1Char('F'));
    int aEch = 0, mEch = 0, jEch = 0;
    if (L.ListeEcheances && L.ListeEcheances->Count() > 0)
        DecodeDate(L.ListeEcheances->Echeances(0).ECH_DATE, aEch, mEch, jEch);
    const QString regl = L.LE_REGL.isNull() || L.LE_REGL == QLatin1Char(' ') ? QStringLiteral("00")
                                                                              : QString(L.LE_REGL) + QLatin1Char(' ');
    QString r;
    r.reserve(692);
    r += Debut(E, L);                                                           // 1-14
    r += Texte(L.LE_LIB, 32);                                                   // 15-46
    r += Texte(tiers ? L.CPT_CODE : QLatin1Char('G') + L.CPT_CODE, 13);        // 47-59
    r += QString::number(s.Sens);                                               // 60
    r += Cobol(s.Montant);                                                      // 61-72
    r += DeuxChiffres(aEch) + DeuxChiffres(mEch) + DeuxChiffres(jEch);          // 73-78
    r += regl;                                                                  // 79-80
    r += QStringLiteral(" 0");                                                  // 81-82
    r += Blancs(12);                                                            // 83-94
    r += Texte(Entree.LibelleCompte, 30);                                       // 95-124
    r += Texte(E.JNL_CODE, 4);                                                  // 125-128
    r += Entree.NatureJournal.isNull() ? QChar(QLatin1Char('O')) : Entree.NatureJournal;   // 129
    r += Blancs(10 + 2 + 1 + 12);                                               // 130-154
    r += Texte(E.ECR_MON.isNull() ? QString() : QString(E.ECR_MON), 1);        // 155
    r += Blancs(4 + 6);                                                         // 156-165
    r += L.LE_LETP1 ? QLatin1Char('*') : QLatin1Char(' ');                      // 166
    r += Blancs(6);                                                             // 167-172
    r += Texte(L.LE_PIECE, 8);                                                  // 173-180
    r += Blancs(5 + 5 + 5 + 64);                                                // 181-259
    r += Texte(E.ECR_REF, 16);                                                  // 260-275
    r += Texte(L.TVA_CODE, 16);                                                 // 276-291
    r += Texte(L.LE_CPT_TRF, 13);                                               // 292-304
    r += Texte(E.ECR_REF, 32);                                                  // 305-336
    r += Blancs(10 + 32);                                                       // 337-378
    r += E.ECR_EXT ? QLatin1Char('O') : QLatin1Char('N');                       // 379
    r += Cobol(L.LE_QTE);                                                       // 380-391
    r += Blancs(1);                                                             // 392
    r += Texte(E.ECR_GED, 32);                                                  // 393-424
    r += Texte(L.LE_GED, 32);                                                   // 425-456
    r += Blancs(20 + 20 + 20 + 12);                                             // 457-528
    r += Texte(L.LE_PIECE, 16);                                                 // 529-544
    r += Blancs(8 + 8 + 10 + 8 + 10 + 12);                                      // 545-600
    r += Texte(L.LE_LIB, 50);                                                   // 601-650
    r += Texte(L.UN_CODE, 5);                                                   // 651-655
    r += Blancs(12 + 20);                                                       // 656-687
    r += Texte(L.LE_LET, 5);                                                    // 688-692
    return r;
}

QString TFichierIN::EnregistrementAnalytique(const TEcriture& E, const TLigneEcriture& L, const TAnalytique& A)
{
    const TSens s = Sens(A.ANA_DEB, A.ANA_CRE);
    QString r;
    r.reserve(516);
    r += Debut(E, L);                                                           // 1-14
    r += Blancs(32);                                                            // 15-46
    r += Texte(QStringLiteral("X"), 13);                                        // 47-59
    r += QString::number(s.Sens);                                               // 60
    r += Cobol(s.Montant);                                                      // 61-72
    r += QStringLiteral("00000000 0");                                          // 73-82
    r += Blancs(72);                                                            // 83-154
    r += Texte(E.ECR_MON.isNull() ? QString() : QString(E.ECR_MON), 1);        // 155
    r += Blancs(10);                                                            // 156-165
    r += QLatin1Char(' ');                                                      // 166
    r += Blancs(290);                                                           // 167-456
    r += Texte(A.ANA_N1, 20);                                                   // 457-476
    r += Texte(A.ANA_N2, 20);                                                   // 477-496
    r += Texte(A.ANA_N3, 20);                                                   // 497-516
    return r;
}

QByteArray TFichierIN::Bloc(const TEcriture& Ecriture, const std::vector<TLigneFichierIN>& Lignes)
{
    QString t = QStringLiteral("1\r\n");
    for (const TLigneFichierIN& l : Lignes) {
        t += EnregistrementLigne(Ecriture, l) + QStringLiteral("\r\n");
        if (l.Ligne.ListeAnalytique)
            for (int i = 0; i < l.Ligne.ListeAnalytique->Count(); ++i)
                t += EnregistrementAnalytique(Ecriture, l.Ligne, l.Ligne.ListeAnalytique->Analytique(i))
                     + QStringLiteral("\r\n");
    }
    t += QStringLiteral("3\r\n");
    return StringToOem(t);
}

void TFichierIN::AjouterBloc(const QString& Fichier, const QByteArray& Bloc) { TFichierSur::Ajouter(Fichier, Bloc); }
