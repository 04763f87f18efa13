// The writers of forms 2053 and 2035: entry lines (or account balances) of the current year
// between the statement's dates, for the accounts of a range selected by their roots.
#include "accounting/etats/U_GenPlaq_Details.h"

#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "schema/compta/U_FichiersDetail.h"

// A namespace of its own: the folder is compiled as a unity build.
namespace genplaqformulaires {

const QString KZero2053 = QStringLiteral("0,00");

QStringList Racines(std::initializer_list<const char*> Liste)
{
    QStringList r;
    for (const char* c : Liste)
        r << QString::fromLatin1(c);
    r.sort();
    return r;
}

// Writes the date as an SQL call built from whole numbers, such as DATESERIAL(2024, 3, 31), so the
// query does not depend on the regional date format; a time of day is dropped.
QString DateSerial(TDateTime D)
{
    int a, m, j;
    DecodeDate(D, a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

// The range test on the account or its assimilated account (bounds bound), and the two dates.
QString Criteres(TDateTime Debut, TDateTime Fin)
{
    // The lower account bound is included and the upper one excluded, while both dates are
    // included. With bounds 671 and 6877, account 68765 passes and 6877 does not. The spaces at
    // both ends separate this text from the WHERE before it and the clause after it.
    return QStringLiteral(" (((COMPTE.CPT_CODE >= :DE) AND (COMPTE.CPT_CODE < :A)) OR ((COMPTE.CPT_ASSIMILE >= :DE_ASS) AND "
                          "(COMPTE.CPT_ASSIMILE < :A_ASS))) AND (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) >= %1) AND "
                          "(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) <= %2) ")
        .arg(DateSerial(Debut), DateSerial(Fin));
}

// The same two bounds serve the account and its assimilated account. They must be set before Open,
// which is why the callers open the query themselves.
void Lier(TKWEQuery& Q, const TRequeteFormulaire& R)
{
    Q.ParamByName(QStringLiteral("DE")).SetAsString(R.De);
    Q.ParamByName(QStringLiteral("A")).SetAsString(R.A);
    Q.ParamByName(QStringLiteral("DE_ASS")).SetAsString(R.De);
    Q.ParamByName(QStringLiteral("A_ASS")).SetAsString(R.A);
}

// Signs one entry line from its two amounts. For Debit, a debit of 100 gives 100 and a credit of
// 40 gives -40; Credit is the mirror image. CreditNegatif gives the same signs as Debit but looks
// at the credit first, which matters when both amounts are filled, since one of them is then
// ignored.
Currency Montant(TSensMontant Sens, Currency Debit, Currency Credit)
{
    switch (Sens) {
    case TSensMontant::Debit:
        return !Debit.IsZero() ? Debit : Currency() - Credit;
    case TSensMontant::Credit:
        return !Credit.IsZero() ? Credit : Currency() - Debit;
    case TSensMontant::CreditNegatif:
        return !Credit.IsZero() ? Currency() - Credit : Debit;
    }
    return Currency();
}

}   // namespace genplaqformulaires

using namespace genplaqformulaires;

void TRecupFormulaire::Executer()
{
    Millesime = ContexteEtat().Millesime;
    const TDateTime debut = DateDebutExerciceEnCours();
    // A closing date of 0 means none was given, and the end of the current year is used.
    const TDateTime fin = ContexteEtat().DateCloture != 0 ? ContexteEtat().DateCloture : DateFinExerciceEnCours();
    FicDest = PreparerFichierDetail(FicSeul, Millesime, false);
    TFichierDetail f = LireFichierDetail(FicDest);
    LstFicDest = f.Lignes;
    const std::vector<TRequeteFormulaire> requetes = Requetes();
    // The roots of the requests are merged before the first one runs, because RacineRetenue tests
    // against this shared list and not against the roots of its own request.
    LstRacineCompte.clear();
    for (const TRequeteFormulaire& r : requetes)
        LstRacineCompte << r.Racines;
    LstRacineCompte.sort();
    // The first request is flagged as the charges one, so the order in which Requetes returns them
    // decides the column used by form 2053.
    for (size_t i = 0; i < requetes.size(); ++i)
        AjouterLignes(requetes[i], i == 0, debut, fin);
    // The lines have been gathered in LstFicDest behind those already in the file. The file is
    // written once at the end, so a request that raises leaves this write undone.
    f.Lignes = LstFicDest;
    EcrireFichierDetail(FicDest, f);
    LstFicDest.clear();
    LstRacineCompte.clear();
}

// Keeps an account when its first characters, cut to one of the request's lengths, equal a listed
// root, or when its assimilated account does. With lengths 3 and 4, 671200 is kept through 671 and
// 687100 through 6871, while 687000 matches neither 687 nor 6870 and is dropped. An empty code is
// skipped.
bool TRecupFormulaire::RacineRetenue(const TRequeteFormulaire& R, const QString& Compte, const QString& Assimile) const
{
    for (const QString& code : {Compte, Assimile})
        for (int l : R.Longueurs)
            if (!code.isEmpty() && LstRacineCompte.contains(code.left(l)))
                return true;
    return false;
}

// Shared reader for the forms that list entry lines. The query narrows by account range and dates,
// RacineRetenue then picks the accounts, and the Ligne callback lays out the text, so the
// subclasses differ only in format and in whether the account precedes the label.
void TRecupFormulaire::AjouterLignesEcritures(const TRequeteFormulaire& R, TDateTime Debut, TDateTime Fin,
                                              const std::function<QString(const QString&, Currency)>& Ligne,
                                              bool AvecCompte)
{
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT LE_DEB_PIV, LE_CRE_PIV, LE_JOUR, ECR_MOIS, ECR_ANNEE, COMPTE.CPT_CODE, LE_LIB, COMPTE.CPT_ASSIMILE FROM "
                       "LIGNE_ECRITURE INNER JOIN ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE, COMPTE WHERE")
            + Criteres(Debut, Fin)
            + QStringLiteral("AND (LIGNE_ECRITURE.CPT_CODE = COMPTE.CPT_CODE) ORDER BY COMPTE.CPT_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR"),
        false);
    Lier(*q, R);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const QString compte = q->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (!RacineRetenue(R, compte, q->FieldByName(QStringLiteral("CPT_ASSIMILE"))->AsString()))
            continue;
        const Currency montant = Montant(R.Sens, q->FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(),
                                         q->FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency());
        QString libelle = LibelleDetail(q->FieldByName(QStringLiteral("LE_LIB"))->AsString());
        if (AvecCompte)
            libelle = compte + QStringLiteral(" - ") + libelle;
        LstFicDest << Ligne(libelle, montant);
    }
}

std::vector<TRequeteFormulaire> TRecup2053::Requetes() const
{
    // The charges must come first, see Executer. They need lengths 3 and 4 because 687 is listed
    // by its four-digit subdivisions only, whereas the product roots have three digits.
    return {{QStringLiteral("671"), QStringLiteral("6877"), {3, 4},
             Racines({"671", "672", "673", "675", "678", "6871", "6872", "6873", "6874", "6875", "6876"}), TSensMontant::Debit},
            {QStringLiteral("771"), QStringLiteral("797"), {3},
             Racines({"771", "772", "773", "775", "777", "778", "787", "797"}), TSensMontant::Credit}};
}

void TRecup2053Detail::AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin)
{
    AjouterLignesEcritures(
        R, Debut, Fin,
        [Charges](const QString& Libelle, Currency Montant) {
            // Charges fill the second field and products the third, with KZero2053 in the other. A
            // charge of 100 gives "label;100;0,00;" with a closing separator.
            return Charges ? Libelle + QLatin1Char(';') + CurrToStr(Montant) + QLatin1Char(';') + KZero2053 + QLatin1Char(';')
                           : Libelle + QLatin1Char(';') + KZero2053 + QLatin1Char(';') + CurrToStr(Montant) + QLatin1Char(';');
        },
        false);
}

// One line per account instead of one per entry. The database adds up debits and credits, so the
// sign comes from Charges and not from R.Sens.
void TRecup2053Soldes::AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin)
{
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT SUM(LE_DEB_PIV) AS SOMME_LE_DEB, SUM(LE_CRE_PIV) AS SOMME_LE_CRED, LIGNE_ECRITURE.CPT_CODE, "
                       "COMPTE.CPT_LIB, CPT_ASSIMILE FROM COMPTE INNER JOIN (ECRITURE INNER JOIN LIGNE_ECRITURE ON "
                       "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE) ON COMPTE.CPT_CODE = LIGNE_ECRITURE.CPT_CODE WHERE")
            + Criteres(Debut, Fin)
            + QStringLiteral("GROUP BY LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB, COMPTE.CPT_ASSIMILE ORDER BY LIGNE_ECRITURE.CPT_CODE"),
        false);
    Lier(*q, R);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const QString compte = q->FieldByName(QStringLiteral("CPT_CODE"))->AsString().trimmed();
        if (!RacineRetenue(R, compte, q->FieldByName(QStringLiteral("CPT_ASSIMILE"))->AsString()))
            continue;
        const Currency d = q->FieldByName(QStringLiteral("SOMME_LE_DEB"))->AsCurrency();
        const Currency c = q->FieldByName(QStringLiteral("SOMME_LE_CRED"))->AsCurrency();
        const QString libelle = compte + QStringLiteral(" - ") + LibelleDetail(q->FieldByName(QStringLiteral("CPT_LIB"))->AsString());
        // Charges are shown as debit less credit and products as credit less debit: 500 debited
        // and 120 credited on a charge account give 380. An account whose sums cancel out still
        // gets a line.
        LstFicDest << (Charges ? libelle + QLatin1Char(';') + CurrToStr(d - c) + QLatin1Char(';') + KZero2053 + QLatin1Char(';')
                               : libelle + QLatin1Char(';') + KZero2053 + QLatin1Char(';') + CurrToStr(c - d) + QLatin1Char(';'));
    }
}

// Form 2035 has a single amount field, so the charges flag is ignored and the sign comes from
// R.Sens. The account number is put before the label.
void TRecup2035A::AjouterLignes(const TRequeteFormulaire& R, bool, TDateTime Debut, TDateTime Fin)
{
    AjouterLignesEcritures(
        R, Debut, Fin,
        [](const QString& Libelle, Currency Montant) { return Libelle + QLatin1Char(';') + CurrToStr(Montant) + QLatin1Char(';'); },
        true);
}

std::vector<TRequeteFormulaire> TRecup2035ADet1::Requetes() const
{
    // The root 7912 is listed without 791, so account 7910 is not picked here; TRecup2035BDet1
    // takes it. Length 2 is needed for roots 74 and 75.
    return {{QStringLiteral("74"), QStringLiteral("799"), {2, 3, 4},
             Racines({"74",  "75",  "771", "772", "773", "774", "776", "777", "778", "779", "781", "782", "783",
                      "784", "785", "787", "788", "789", "7912", "792", "793", "794", "795", "797", "798", "799"}),
             TSensMontant::Credit}};
}

std::vector<TRequeteFormulaire> TRecup2035ADet2::Requetes() const
{
    // The range is wider than the list: 655000, for example, is read by the query and then refused
    // by RacineRetenue. The roots have three or four digits, so length 2 finds nothing here.
    return {{QStringLiteral("654"), QStringLiteral("699"), {2, 3, 4},
             Racines({"670", "671", "672", "673", "674", "676", "677", "654", "6817", "6872", "688", "689", "690", "691", "692",
                      "693", "694", "696", "697", "698", "699"}),
             TSensMontant::Debit}};
}

std::vector<TRequeteFormulaire> TRecup2035BDet1::Requetes() const
{
    // The range runs across unrelated accounts to reach both 7910 and 801; the two roots do the
    // real selection.
    return {{QStringLiteral("7910"), QStringLiteral("802"), {2, 3, 4}, Racines({"7910", "801"}), TSensMontant::Credit}};
}

std::vector<TRequeteFormulaire> TRecup2035BDet2::Requetes() const
{
    // As above, three roots are picked out of a wide range. With CreditNegatif a credit of 80 is
    // written as -80 and a debit of 80 as 80.
    return {{QStringLiteral("6489"), QStringLiteral("806"), {2, 3, 4}, Racines({"6489", "6788", "805"}), TSensMontant::CreditNegatif}};
}
