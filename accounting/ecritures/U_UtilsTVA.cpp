/*
 * Answers VAT questions for accounting code: the kind of an account, the TVA row that applies at a
 * date, the account roots held by the review settings and the boxes of the two returns. The
 * account tests work on the code alone, while RechercherTVA queries the TVA table on each call.
 * Roots go from a caller's value, a dataset or PARAM_TVA through ListeRacines, which gives them
 * their ";" form. The box lists are built once and then shared.
 */
#include "accounting/ecritures/U_UtilsTVA.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/db/DataSet.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"

// The first match wins: "706000" gives 1, "607000" gives 2, and "218300" gives 2 only with
// AvecImmobilisations, otherwise 0. An empty code is kept out of the first two tests whatever the
// root comparison answers for it.
uint8_t TypeCompteChargeProduit(const QString& CptCode, bool AvecImmobilisations)
{
    if (CompteCorrespondRacine(QStringLiteral("7"), CptCode) && !CptCode.isEmpty())
        return 1;
    if (CompteCorrespondRacine(QStringLiteral("6"), CptCode) && !CptCode.isEmpty())
        return 2;
    if (AvecImmobilisations && EstCompteImmobilisation(CptCode))
        return 2;
    return 0;
}

bool EstCompteAcompteClient(const QString& CptCode)
{
    return !CptCode.isEmpty() && CompteCorrespondRacine(QStringLiteral("4191"), CptCode);
}

bool EstCompteAcompteFournisseur(const QString& CptCode)
{
    return !CptCode.isEmpty() && CompteCorrespondRacine(QStringLiteral("4091"), CptCode);
}

// Each applicable row overwrites the one before, so the result rests on the ascending ORDER BY.
// With an undated row and rows valid to 31/12/2012 and 31/12/2014, a LaDate of 15/06/2013 takes
// the undated row, skips 2012 and ends on 2014. The undated row therefore counts only when no
// dated one applies.
TInfosTVA RechercherTVA(const QString& NomChamp, const QString& Valeur, TDateTime LaDate)
{
    if (LaDate == 0)
        throw EGestion(QStringLiteral("Erreur Informations TVA : date non renseignée !"));
    // NomChamp goes into the SQL text, because a parameter cannot stand for a column name, so it
    // must pass this check before the query is built; Valeur is bound as a parameter.
    KWEBdd::VerifierIdentifiant(NomChamp);
    // The rows in the order of the index "TVA_DATE_VALIDITE" (ascending: the undated rows first).
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT * FROM TVA WHERE (%1 = :VALEUR) ORDER BY TVA_DATE_VALIDITE")
                                      .arg(NomChamp),
                                  false);
    q->ParamByName(QStringLiteral("VALEUR")).SetAsString(Valeur);
    q->Open();
    TInfosTVA r;
    for (; !q->Eof(); q->Next()) {
        const TDateTime validite = q->FieldByName(QStringLiteral("TVA_DATE_VALIDITE"))->AsDateTime();
        // Date 0 means no limit. The comparison is strict, so a row still applies on its validity
        // date.
        if (validite != 0 && LaDate > validite)
            continue;
        auto texte = [&](const char* Champ) { return q->FieldByName(QLatin1String(Champ))->AsString(); };
        r.TvaCode = texte("TVA_CODE");
        r.CptDeductible = texte("TVA_CPT_DEDUCTIBLE");
        r.CptCollectee = texte("TVA_CPT_COLLECTEE");
        r.CA3Ded = texte("TVA_CA3_DED");
        r.CA12Ded = texte("TVA_CA12_DED");
        r.CA3Col = texte("TVA_CA3_COL");
        r.CA12Col = texte("TVA_CA12_COL");
        r.Taux = q->FieldByName(QStringLiteral("TVA_TAUX"))->AsCurrency();
    }
    return r;
}

// Looks the code up in TVA_CODE. The outputs are overwritten even when no row applies, with empty
// accounts and rate 0, but keep their values when the search raises, as on an empty date.
void RecupererComptesTVA(const QString& TvaCode, TDateTime LaDate, QString& CptDeductible, QString& CptCollectee,
                         Currency& Taux)
{
    const TInfosTVA r = RechercherTVA(QStringLiteral("TVA_CODE"), TvaCode, LaDate);
    CptDeductible = r.CptDeductible;
    CptCollectee = r.CptCollectee;
    Taux = r.Taux;
}

// ---- Roots of the review's VAT settings ----

namespace {

bool RevisionEnCours() { return ApplisEnCours().Contient(aORI); }

// CR LF pairs become ";"; with Racine6 only the roots beginning with "6" are kept.
QString ListeRacines(QString Texte, bool Racine6)
{
    // Only CR LF pairs are converted: "607", "706" and "61" on three lines become "607;706;61",
    // and with Racine6 "607;61". Empty lines stay as empty pieces in the unfiltered list.
    Texte.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    if (!Racine6)
        return Texte;
    // The test looks at the first character, so empty pieces are dropped, and so is a root with a
    // blank before it.
    QStringList gardees;
    for (const QString& r : Texte.split(QLatin1Char(';')))
        if (r.startsWith(QLatin1Char('6')))
            gardees << r;
    return gardees.join(QLatin1Char(';'));
}

// Without the review module even a given Valeur is ignored. Otherwise it replaces the reading of
// the settings but not the filter: "607;706" with Racine6 returns "607".
QString ObtenirRacines(const QString& Valeur, const char* Champ, bool Racine6, TDataSet* DataSetDossier,
                       TDataSet* DataSetCabinet)
{
    if (!RevisionEnCours())
        return QString();
    QString texte = Valeur;
    if (texte.isEmpty())
        LireValeurRevision(QStringLiteral("PARAM_TVA"), QLatin1String(Champ), DataSetDossier, DataSetCabinet, false,
                           QString(), QString(), texte);
    return ListeRacines(texte, Racine6);
}

// A failed lookup counts as not connected: a null pointer and an Exception both give false.
bool BaseConnectee(const QString& Nom)
{
    try {
        TKWEDataBase* b = KWEBdd::ObtenirDataBase(Nom);
        return b && b->Connected();
    } catch (const Exception&) {
        return false;
    }
}

// The three settings from the dataset, else from the first row of PARAM_TVA of the base.
void LireParamTVA(TDataSet* DataSet, const QString& Base, QString (&Valeurs)[3])
{
    // The order of these names fixes the indexes of Valeurs, which ChargerRacinesTVA relies on
    // when it hands out the three lists.
    static const char* const KChamps[] = {"TP_RAC_TTC", "TP_RAC_INV6", "TP_RAC_ACH_FRAN"};
    // Declared outside the block because DataSet may point to it: the query must live until the
    // loop has read its fields.
    std::unique_ptr<TKWEQuery> q;
    if (!DataSet) {
        q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT TP_RAC_TTC, TP_RAC_INV6, TP_RAC_ACH_FRAN FROM PARAM_TVA"));
        if (q->Eof())
            return;
        DataSet = q.get();
    }
    // Only empty entries are filled, which lets a second call complete the first: after "411", ""
    // and "604" from the dossier, only the middle value comes from the firm.
    for (int i = 0; i < 3; ++i)
        if (Valeurs[i].isEmpty())
            Valeurs[i] = FormaterMemo(DataSet->FieldByName(QLatin1String(KChamps[i]))->AsString()).trimmed();
}

}  // namespace

QString ObtenirRacinesTTC(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet)
{
    return ObtenirRacines(Valeur, "TP_RAC_TTC", false, DataSetDossier, DataSetCabinet);
}

QString ObtenirRacinesInv6(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet)
{
    return ObtenirRacines(Valeur, "TP_RAC_INV6", true, DataSetDossier, DataSetCabinet);
}

QString ObtenirRacinesAchatsFranchise(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet)
{
    return ObtenirRacines(Valeur, "TP_RAC_ACH_FRAN", false, DataSetDossier, DataSetCabinet);
}

// The outputs are cleared first, so an early return leaves three empty lists and not the caller's
// old ones. The connection is required even when DataSetDossier is given.
void ChargerRacinesTVA(QString& RacinesTTC, QString& RacinesInv6, QString& RacinesAchatsFranchise,
                       TDataSet* DataSetDossier, TDataSet* DataSetCabinet)
{
    RacinesTTC.clear();
    RacinesInv6.clear();
    RacinesAchatsFranchise.clear();
    if (!RevisionEnCours() || !BaseConnectee(QStringLiteral("DB_D_REVISION")))
        return;
    QString valeurs[3];
    LireParamTVA(DataSetDossier, QStringLiteral("DB_D_REVISION"), valeurs);
    // The test is on the raw text, before the filter: a dossier value of "706" in valeurs[1] is
    // not empty, so RacinesInv6 ends empty without taking the firm's value.
    if (valeurs[0].isEmpty() || valeurs[1].isEmpty() || valeurs[2].isEmpty())
        LireParamTVA(DataSetCabinet, QStringLiteral("DB_C_REVISION"), valeurs);
    RacinesTTC = ListeRacines(valeurs[0], false);
    RacinesInv6 = ListeRacines(valeurs[1], true);
    RacinesAchatsFranchise = ListeRacines(valeurs[2], false);
}

// ---- VAT return boxes ----

namespace {

// Keeps the order of the pairs given. The wordings are decoded as UTF-8 because they hold accented
// letters; the codes are plain ASCII, which Latin-1 reads unchanged.
std::vector<TChampCA3CA12> ChampsDeclarationTVA(std::initializer_list<std::pair<const char*, const char*>> Lignes)
{
    std::vector<TChampCA3CA12> champs;
    champs.reserve(Lignes.size());
    for (const auto& [code, libelle] : Lignes)
        champs.push_back({QString::fromLatin1(code),
                          QStringLiteral("  %1 - %2").arg(QString::fromLatin1(code), QString::fromUtf8(libelle))});
    return champs;
}

}  // namespace

// The list is built on the first call, and later calls return the same object. Some wordings occur
// twice, such as "Acquisitions intracommunautaires" under B2 and F1, so only the code identifies a
// box.
const std::vector<TChampCA3CA12>& ChampsCA3()
{
    static const std::vector<TChampCA3CA12> champs = ChampsDeclarationTVA({
        {"A1", "Ventes, prestations de services"},
        {"A2", "Autres opérations imposables"},
        {"A3", "Achats de prestations de services réalisés auprès d'un assujetti non établi en France"},
        {"A4", "Importations (autres que les produits pétroliers)"},
        {"A5", "Sorties de régime fiscal suspensif (autres que les produits pétroliers)"},
        {"B1", "Mises à la consommation de produits pétroliers"},
        {"B2", "Acquisitions intracommunautaires"},
        {"B3", "Livraisons d'électricité, de gaz naturel, de chaleur ou de froid imposables en France"},
        {"B4", "Achats de biens ou de prestations de services réalisés auprès d'un assujetti non établi en France"},
        {"B5", "Régularisations"},
        {"E1", "Exportations hors UE"},
        {"E2", "Autres opérations non imposables"},
        {"E3", "Ventes à distance taxables dans un autre État membre au profit de personnes non assujetties"},
        {"E4", "Importations (autres que les produits pétroliers)"},
        {"E5", "Sorties de régime fiscal suspensif (autres que les produits pétroliers)"},
        {"E6", "Importations placées sous régime fiscal suspensif (autres que les produits pétroliers)"},
        {"F1", "Acquisitions intracommunautaires"},
        {"F2", "Livraisons intracommunautaires à destination d'une personne assujettie"},
        {"F3", "Livraisons d'électricité, de gaz naturel, de chaleur ou de froid non imposables en France"},
        {"F4", "Mises à la consommation de produits pétroliers"},
        {"F5", "Importations de produits pétroliers placées sous régime fiscal suspensif"},
        {"F6", "Achats en franchise"},
        {"F7", "Ventes de biens ou prestations de services réalisées par un assujetti non établi en France"},
        {"F8", "Régularisations"},
        {"F9", "Opérations internes réalisées entre membres d'un assujetti unique"},
    });
    return champs;
}

// The codes are text, not numbers: "01" keeps its zero and "2A" sits between "02" and "03".
// Sorting them would lose the return's order, since "AA" to "AC" stand between "10" and "11".
const std::vector<TChampCA3CA12>& ChampsCA12()
{
    static const std::vector<TChampCA3CA12> champs = ChampsDeclarationTVA({
        {"00", "Achats en franchise (RSA)"},
        {"01", "Ventes, prestations de services"},
        {"02", "Autres opérations imposables"},
        {"2A", "Achats de prestations de services réalisés auprès d'un assujetti non établi en France"},
        {"03", "Acquisitions intracommunautaires"},
        {"3A", "Livraisons d'électricité, de gaz naturel, de chaleur ou de froid imposables en France"},
        {"3B", "Achats de biens ou de prestations de services réalisés auprès d'un assujetti non établi en France"},
        {"3C", "Régularisations"},
        {"3D", "Importations (autoliquidation de la TVA à l'importation)"},
        {"04", "Exportations hors UE"},
        {"4B", "Autres opérations non imposables"},
        {"4D", "Livraisons d'électricité, de gaz naturel, de chaleur ou de froid non imposables en France"},
        {"5A", "Ventes à distance taxables dans un autre État membre au profit de personnes non assujetties"},
        {"5B", "Opérations internes réalisées entre membres d'un assujetti unique"},
        {"5C", "Ventes de biens ou prestations de services réalisées par un assujetti non établi en France"},
        {"06", "Livraisons intracommunautaires à destination d'une personne assujettie"},
        {"6C", "Régularisations des opérations non imposables"},
        {"07", "Achats en franchise"},
        {"7B", "Importations placées sous régime fiscal suspensif"},
        {"08", "Taux normal 20 %"},
        {"8B", "Taux normal 19,6 % (ancien taux)"},
        {"09", "Taux réduit 5,5 %"},
        {"9A", "Taux réduit 7 % (ancien taux)"},
        {"9B", "Taux réduit 10 %"},
        {"9C", "Taux réduit 2,1 %"},
        {"10", "Taux normal 20 % (opérations en Corse)"},
        {"AA", "Taux de 13 % (Corse)"},
        {"AB", "Taux de 10 % (Corse)"},
        {"AC", "Taux de 2,1 % (Corse)"},
        {"11", "Taux de 0,9 % (Corse)"},
        {"12", "Taux normal 8,5 % (départements d'outre-mer)"},
        {"13", "Taux réduit 2,1 % (départements d'outre-mer)"},
        {"14", "Opérations imposables à un taux particulier"},
        {"I1", "Taux normal 20 % (RSA)"},
        {"I2", "Taux réduit 10 % (RSA)"},
        {"I3", "Taux réduit 5,5 % (RSA)"},
        {"I4", "Taux de 13 % (RSA)"},
        {"I5", "Taux réduit 2,1 % (RSA)"},
        {"I6", "Taux réduit 1.05% (RSA)"},
    });
    return champs;
}
