/*
 * Turns a system-field code, such as one placed in a printed report, into its current text or
 * number. EvaluerChampSysteme first writes a marker value, then sends the code either to the
 * dossier identity lookup or through a chain of evaluators for general, date, count and firm
 * fields. Each evaluator in the chain writes into the field and returns true when it recognises
 * the code, which stops the chain; an unrecognised code keeps the marker. Values come from the
 * dossier and firm records, from direct queries, and from the period table supplied by the caller.
 */
#include "common/U_UtilsGestion_ChampsSysteme.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QSet>
#include <map>

namespace champssysteme_detail {

// The visible marker for a field that received no value; EvaluerChampSysteme writes it before
// trying any evaluator.
const QString KRefChampSysteme = QStringLiteral("#REF");

QString LitteralChampSysteme(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// The fields read from the open dossier's row (with its legal status).
const QSet<QString>& CodesIdentiteDossier()
{
    static const QSet<QString> codes{
        QStringLiteral("CHAMP_LIBRE_1"), QStringLiteral("CHAMP_LIBRE_2"), QStringLiteral("CHAMP_LIBRE_3"),
        QStringLiteral("ADRESSE_1"), QStringLiteral("ADRESSE_2"), QStringLiteral("ADRESSE_3"), QStringLiteral("ADRESSE_4"),
        QStringLiteral("CODE_POSTAL"), QStringLiteral("BUREAU_DISTRI"), QStringLiteral("NUM_VOIE"),
        QStringLiteral("NATURE_NOM_VOIE"), QStringLiteral("SIREN"), QStringLiteral("NIC"), QStringLiteral("SIRET"),
        QStringLiteral("STATUT"), QStringLiteral("STATUT_RS"), QStringLiteral("LIB_STATUT"), QStringLiteral("APE"),
        QStringLiteral("FRP"), QStringLiteral("FRP_REC"), QStringLiteral("FRP_NUM_DOS"), QStringLiteral("FRP_CLE"),
        QStringLiteral("INSEE"), QStringLiteral("DATE_INTERV"), QStringLiteral("ASSO_SIGN"), QStringLiteral("REG_FIS"),
        QStringLiteral("REG_RN"), QStringLiteral("REG_RS"), QStringLiteral("REG_SS"), QStringLiteral("REG_CA3"),
        QStringLiteral("REG_CA12"), QStringLiteral("IMPOSITION"), QStringLiteral("NB_SAL"), QStringLiteral("TYPE_DOS"),
        QStringLiteral("CDI"), QStringLiteral("INSP"), QStringLiteral("REGIME"), QStringLiteral("PROFESSION"),
        QStringLiteral("NUM_TEL"), QStringLiteral("NUM_FAX"), QStringLiteral("ADR_EMAIL"), QStringLiteral("DOS_CEE"),
        QStringLiteral("CEE1"), QStringLiteral("CEE2"), QStringLiteral("TVA_INTRACOM"), QStringLiteral("CAB_EXPERT")};
    return codes;
}

// "SIRET" or "APE" followed by something: a character position.
bool EstCodePositionChampSysteme(const QString& Code, const QString& Prefixe)
{
    // The bare prefix is excluded because it is a field of its own: "SIRET" is the whole number,
    // "SIRET3" its third character. What follows the prefix is not checked here;
    // CaracterePositionChampSysteme returns empty when it is no number.
    return Code.size() > Prefixe.size() && Code.startsWith(Prefixe);
}

// The n-th character (n from 1) of Texte; empty when the position is no number or outside it.
QString CaracterePositionChampSysteme(const QString& Texte, const QString& Position)
{
    int n = 0;
    // Positions count from 1 while mid counts from 0. With the text "ABCD", position "2" gives
    // "B", and "0", "5" or "X" give an empty text.
    if (!TryStrToInt(Position, n) || n < 1 || n > Texte.size())
        return QString();
    return Texte.mid(n - 1, 1);
}

// Characters From to To (from 1) of Texte.
QString SousChaineChampSysteme(const QString& Texte, int De, int A) { return Texte.mid(De - 1, A - De + 1); }

QString DateChampSysteme(TDateTime D) { return DateToStr(D); }

// The value of a dossier identity field from the dossier row.
QString ValeurIdentiteDossier(const QString& Code)
{
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_C_COMMUN"),
        QStringLiteral("SELECT DOS_LIBRE_1, DOS_LIBRE_2, DOS_LIBRE_3, DOS_ASSOCIE, DOS_NUM_VOIE, DOS_NAT_VOIE, DOS_CPLT, "
                       "DOS_HAMEAU, DOS_POSTAL, DOS_BUREAU, DOS_SIREN, DOS_NIC, DOS_NAF, DOS_FRP, DOS_INSEE, DOS_DAT_INT, "
                       "DOS_REG_FISC, DOS_REG, DOS_IMP, DOS_NB_SAL, PR_CODE, DOS_CDI, DOS_INSP, DOS_PROFESSION, DOS_TEL, "
                       "DOS_FAX, DOS_ADR_EMAIL, DOS_CEE, STA_ABRG, STA_LIB FROM DOSSIER LEFT JOIN STATUT ON "
                       "DOSSIER.STA_CODE = STATUT.STA_CODE WHERE ((CAB_CODE = %1) AND (DOS_CODE = %2))")
            .arg(LitteralChampSysteme(CodeCabinetEnCours()), LitteralChampSysteme(CodeDossierEnCours())));
    // A missing dossier row makes every column read as empty, so the branches below need no test
    // of their own for it.
    auto v = [&q](const char* Colonne) {
        return q->Eof() ? QString() : q->FieldByName(QString::fromLatin1(Colonne))->AsString();
    };
    // Codes that are a plain copy of one column. Codes that combine, cut or test columns are
    // handled one by one after this table.
    static const std::map<QString, const char*> simples{
        {QStringLiteral("CHAMP_LIBRE_1"), "DOS_LIBRE_1"}, {QStringLiteral("CHAMP_LIBRE_2"), "DOS_LIBRE_2"},
        {QStringLiteral("CHAMP_LIBRE_3"), "DOS_LIBRE_3"}, {QStringLiteral("ADRESSE_2"), "DOS_HAMEAU"},
        {QStringLiteral("ADRESSE_3"), "DOS_CPLT"},        {QStringLiteral("CODE_POSTAL"), "DOS_POSTAL"},
        {QStringLiteral("BUREAU_DISTRI"), "DOS_BUREAU"},  {QStringLiteral("NUM_VOIE"), "DOS_NUM_VOIE"},
        {QStringLiteral("NATURE_NOM_VOIE"), "DOS_NAT_VOIE"}, {QStringLiteral("SIREN"), "DOS_SIREN"},
        {QStringLiteral("NIC"), "DOS_NIC"},               {QStringLiteral("STATUT"), "STA_ABRG"},
        {QStringLiteral("LIB_STATUT"), "STA_LIB"},        {QStringLiteral("APE"), "DOS_NAF"},
        {QStringLiteral("FRP"), "DOS_FRP"},               {QStringLiteral("INSEE"), "DOS_INSEE"},
        {QStringLiteral("DATE_INTERV"), "DOS_DAT_INT"},   {QStringLiteral("ASSO_SIGN"), "DOS_ASSOCIE"},
        {QStringLiteral("REG_FIS"), "DOS_REG_FISC"},      {QStringLiteral("IMPOSITION"), "DOS_IMP"},
        {QStringLiteral("NB_SAL"), "DOS_NB_SAL"},         {QStringLiteral("TYPE_DOS"), "PR_CODE"},
        {QStringLiteral("CDI"), "DOS_CDI"},               {QStringLiteral("INSP"), "DOS_INSP"},
        {QStringLiteral("REGIME"), "DOS_REG"},            {QStringLiteral("PROFESSION"), "DOS_PROFESSION"},
        {QStringLiteral("NUM_TEL"), "DOS_TEL"},           {QStringLiteral("NUM_FAX"), "DOS_FAX"},
        {QStringLiteral("ADR_EMAIL"), "DOS_ADR_EMAIL"},   {QStringLiteral("DOS_CEE"), "DOS_CEE"}};
    if (const auto it = simples.find(Code); it != simples.end())
        return v(it->second);
    const QString croix = QStringLiteral("X");
    const QString regFisc = v("DOS_REG_FISC"), reg = v("DOS_REG");
    // Three regimes lead to the CA12 box. REG_CA3 takes any other filled regime except "NI", so at
    // most one of the two boxes holds "1", and both stay empty for "NI" or an empty regime.
    const bool ca12 = reg == QStringLiteral("AST") || reg == QStringLiteral("ADT") || reg == QStringLiteral("ST");
    // The trim removes the joining space when the number or the street part is missing.
    if (Code == QStringLiteral("ADRESSE_1"))
        return (v("DOS_NUM_VOIE") + QLatin1Char(' ') + v("DOS_NAT_VOIE")).trimmed();
    if (Code == QStringLiteral("ADRESSE_4"))
        return v("DOS_POSTAL") + QLatin1Char(' ') + v("DOS_BUREAU");
    if (Code == QStringLiteral("SIRET"))
        return v("DOS_SIREN") + v("DOS_NIC");
    if (Code == QStringLiteral("STATUT_RS"))
        return v("STA_ABRG") + QLatin1Char(' ') + NomDossierEnCours();
    // DOS_FRP is cut into 7, 6 and 2 characters by this branch and the next two: "123456789012345"
    // gives "1234567", "890123" and "45".
    if (Code == QStringLiteral("FRP_REC"))
        return SousChaineChampSysteme(v("DOS_FRP"), 1, 7);
    if (Code == QStringLiteral("FRP_NUM_DOS"))
        return SousChaineChampSysteme(v("DOS_FRP"), 8, 13);
    if (Code == QStringLiteral("FRP_CLE"))
        return SousChaineChampSysteme(v("DOS_FRP"), 14, 15);
    if (Code == QStringLiteral("REG_RN"))
        return regFisc == QStringLiteral("RN") ? croix : QString();
    // Regime "SS" ticks this box as well as REG_SS, whereas "RS" ticks only this one.
    if (Code == QStringLiteral("REG_RS"))
        return regFisc == QStringLiteral("RS") || regFisc == QStringLiteral("SS") ? croix : QString();
    if (Code == QStringLiteral("REG_SS"))
        return regFisc == QStringLiteral("SS") ? croix : QString();
    if (Code == QStringLiteral("REG_CA3"))
        return !reg.isEmpty() && !ca12 && reg != QStringLiteral("NI") ? QStringLiteral("1") : QString();
    if (Code == QStringLiteral("REG_CA12"))
        return ca12 ? QStringLiteral("1") : QString();
    if (Code == QStringLiteral("CEE1"))
        return v("DOS_CEE").left(1);
    // The second character of DOS_CEE; empty when the column holds fewer than two.
    if (Code == QStringLiteral("CEE2"))
        return v("DOS_CEE").mid(1, 1);
    // Joins the country prefix, the two-part key column and the SIREN without separators: "12" and
    // "123456789" give "FR12123456789".
    if (Code == QStringLiteral("TVA_INTRACOM"))
        return QStringLiteral("FR") + v("DOS_CEE") + v("DOS_SIREN");
    // The associate recorded on the dossier takes precedence; only when that is empty does the
    // name come from the firm's record in the data module.
    if (Code == QStringLiteral("CAB_EXPERT"))
        return !v("DOS_ASSOCIE").isEmpty() ? v("DOS_ASSOCIE") : DataModuleBDDCommun()->EnregCabinet().CAB_EXPERT;
    // Positions run across the joined number: with a nine-character SIREN, "SIRET10" is the first
    // character of the NIC. The 5 skips the length of "SIRET".
    if (EstCodePositionChampSysteme(Code, QStringLiteral("SIRET")))
        return CaracterePositionChampSysteme(v("DOS_SIREN") + v("DOS_NIC"), Code.mid(5));
    // By elimination only the "APE" position codes are left here, and the 3 skips that prefix.
    // This holds only while the other codes let in by EvaluerChampSysteme have a branch above.
    return CaracterePositionChampSysteme(v("DOS_NAF"), Code.mid(3));
}

// The first row's first column of a statement, or nothing when it returns no row.
bool LireValeurChampSysteme(const QString& Base, const QString& Sql, QString& Valeur, bool DateNulleVide = false)
{
    auto q = KWEBdd::CreerRequete(Base, Sql);
    if (q->Eof())
        return false;
    TField* f = q->Fields()[0];
    // The date is examined only when DateNulleVide is set, so ordinary text columns are never
    // converted to a date.
    Valeur = DateNulleVide && (f->IsNull() || f->AsDateTime() == NullDate) ? QString() : f->AsString();
    return true;
}

// General, date and count fields; false when the code is none of them.
bool EvaluerChampGeneral(TChampSysteme& Champ, const TPeriodes& P, QChar Monnaie)
{
    const QString& c = Champ.Code();
    const QString croix = QStringLiteral("X");
    // The opposite currency for MONNAIE_CONV: "F" gives "E", and any other value gives "F".
    const QChar autre = Monnaie == QLatin1Char('F') ? QChar('E') : QChar('F');
    // Codes beginning with "DATE" appear here too: DATE, DATE_HEURE and DATE_DEB_FIN_EDITION are
    // answered in this chain, while the year and period dates belong to EvaluerChampDate.
    // EDITION_PROVISOIRE is filled when the definitive edition date falls before the end of P[0],
    // so a dossier that has none (NullDate) counts as provisional.
    if (c == QStringLiteral("NEANT"))
        Champ.SetEnChaine(QString());
    else if (c == QStringLiteral("TENUE_FRANCS"))
        Champ.SetEnChaine(Monnaie == QLatin1Char('F') ? croix : QString());
    else if (c == QStringLiteral("TENUE_EUROS"))
        Champ.SetEnChaine(Monnaie == QLatin1Char('E') ? croix : QString());
    else if (c == QStringLiteral("TAUX_CONV"))
        Champ.SetEnDecimal(Monnaie == QLatin1Char('F') ? KTauxEuroFranc : 0.1524490172374104);
    else if (c == QStringLiteral("MONNAIE_CONV"))
        Champ.SetEnChaine(LibelleMonnaie(autre));
    else if (c == QStringLiteral("MONNAIE"))
        Champ.SetEnChaine(LibelleMonnaie(Monnaie));
    else if (c == QStringLiteral("CODE_DOSSIER"))
        Champ.SetEnChaine(ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossierEnCours()));
    else if (c == QStringLiteral("NOM_DOSSIER"))
        Champ.SetEnChaine(NomDossierEnCours());
    else if (c == QStringLiteral("CODE_NOM_DOSSIER"))
        Champ.SetEnChaine(QStringLiteral(" %1 - %2").arg(ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossierEnCours()),
                                                         NomDossierEnCours()));
    else if (c == QStringLiteral("NOM_DOSSIER_PP"))
        Champ.SetEnChaine(NomCompletDossierEnCours());
    else if (c == QStringLiteral("TITRE_DOSSIER"))
        Champ.SetEnChaine(TitreDossierEnCours().trimmed());
    else if (c == QStringLiteral("EXPRIMER_MONNAIE"))
        Champ.SetEnChaine(QStringLiteral("Etat exprimé en Euros"));
    else if (c == QStringLiteral("DATE"))
        Champ.SetEnChaine(DateToStr(Date()));
    else if (c == QStringLiteral("HEURE"))
        Champ.SetEnChaine(TimeToStr(Time()));
    else if (c == QStringLiteral("DATE_HEURE"))
        Champ.SetEnChaine(DateToStr(Date()) + QStringLiteral(" - ") + TimeToStr(Time()));
    else if (c == QStringLiteral("DATE_DEB_FIN_EDITION"))
        Champ.SetEnChaine(QStringLiteral("Du ") + DateChampSysteme(P[0].Deb) + QStringLiteral(" au ") + DateChampSysteme(P[0].Fin));
    else if (c == QStringLiteral("EDITION_PROVISOIRE"))
        Champ.SetEnChaine(DateEditionDefinitive() < P[0].Fin ? QStringLiteral("Edition provisoire") : QString());
    else if (c == QStringLiteral("SITUATION"))
        Champ.SetEnChaine(DateRevision() != DateFinExercice(0) ? QStringLiteral("Situation") : QStringLiteral("Exercice"));
    else if (c == QStringLiteral("RESULTAT_EX")) {
        // Rounded before the sign is tested, so a result that rounds to 0 prints nothing. The sign
        // is that of debit minus credit: -1500 is "Bénéficiaire" and 200 is "Déficitaire".
        const int64_t r = ResultatExercice(false).Round();
        Champ.SetEnChaine(r == 0 ? QString() : r < 0 ? QStringLiteral("Bénéficiaire") : QStringLiteral("Déficitaire"));
    } else
        return false;
    return true;
}

// Works in two passes: first the start and end dates of years and periods, then the four codes
// that depend on whether the current year lasts twelve months. Those four are unknown to the first
// pass, which is why the function does not return between the two.
bool EvaluerChampDate(TChampSysteme& Champ, const TPeriodes& P)
{
    const QString& c = Champ.Code();
    if (!c.startsWith(QStringLiteral("DATE_")))
        return false;
    bool connu = true;
    if (c == QStringLiteral("DATE_DEX_N"))
        Champ.SetEnChaine(DateChampSysteme(DateDebutExercice(0)));
    else if (c == QStringLiteral("DATE_FEX_N"))
        Champ.SetEnChaine(DateChampSysteme(DateFinExercice(0)));
    else if (c == QStringLiteral("DATE_DEB_N"))
        Champ.SetEnChaine(DateChampSysteme(P[0].Deb));
    else if (c == QStringLiteral("DATE_FIN_N"))
        Champ.SetEnChaine(DateChampSysteme(P[0].Fin));
    else {
        connu = false;
        // The digit at the end of the code is the number of years back: DATE_DEX_N3 reads
        // DateDebutExercice(3). Year dates go up to 5 but period dates only up to 4, the last
        // index used in P, so DATE_DEB_N5 remains unknown.
        for (int i = 1; i <= 5 && !connu; ++i) {
            const QString n = QString::number(i);
            if (c == QStringLiteral("DATE_DEX_N") + n)
                Champ.SetEnChaine(DateChampSysteme(DateDebutExercice(i))), connu = true;
            else if (c == QStringLiteral("DATE_FEX_N") + n)
                Champ.SetEnChaine(DateChampSysteme(DateFinExercice(i))), connu = true;
            else if (i <= 4 && c == QStringLiteral("DATE_DEB_N") + n)
                Champ.SetEnChaine(DateChampSysteme(P[size_t(i)].Deb)), connu = true;
            else if (i <= 4 && c == QStringLiteral("DATE_FIN_N") + n)
                Champ.SetEnChaine(DateChampSysteme(P[size_t(i)].Fin)), connu = true;
        }
    }
    // A zero TDateTime is 30 December 1899, so a year or period without a date would print that
    // day; it is blanked here. The comparison is on the formatted text and so relies on the
    // day/month/year form. The text is copied because remove changes the string it is called on.
    if (connu && (Champ.EnChaine() == QStringLiteral("30/12/1899")
                  || QString(Champ.EnChaine()).remove(QLatin1Char(' ')) == QStringLiteral("//")))
        Champ.SetEnChaine(QString());
    // The month count is computed only for codes containing "_N_". For a twelve-month year the
    // "_N_12" codes are filled and the "_N_PAS_12" codes empty; for any other length it is the
    // reverse, so a report can place both and print one.
    const bool douze = c.contains(QStringLiteral("_N_")) && NbMoisPeriode(DateDebutExercice(0), DateFinExercice(0)) == 12;
    if (c == QStringLiteral("DATE_DEB_N_12"))
        Champ.SetEnChaine(douze ? DateChampSysteme(DateDebutExercice(0)) : QString());
    else if (c == QStringLiteral("DATE_FIN_N_12"))
        Champ.SetEnChaine(douze ? DateChampSysteme(DateFinExercice(0)) : QString());
    else if (c == QStringLiteral("DATE_DEB_N_PAS_12"))
        Champ.SetEnChaine(!douze ? DateChampSysteme(DateDebutExercice(0)) : QString());
    else if (c == QStringLiteral("DATE_FIN_N_PAS_12"))
        Champ.SetEnChaine(!douze ? DateChampSysteme(DateFinExercice(0)) : QString());
    else
        return connu;
    return true;
}

// NB_MOIS_ and NB_JOUR_ fields; any error leaves the field empty.
bool EvaluerChampCompte(TChampSysteme& Champ, const TPeriodes& P)
{
    // The two prefixes share all the logic below and differ only in the function that compter
    // calls, months or days.
    const QString& c = Champ.Code();
    const bool mois = c.startsWith(QStringLiteral("NB_MOIS_"));
    if (!mois && !c.startsWith(QStringLiteral("NB_JOUR_")))
        return false;
    auto compter = [mois](TDateTime Deb, TDateTime Fin) { return mois ? NbMoisPeriode(Deb, Fin) : NbJours(Deb, Fin); };
    // Both prefixes are eight characters long, so one offset serves: "NB_MOIS_EX_N2" leaves
    // "EX_N2", the financial year, and "NB_JOUR_N2" leaves "N2", the edited period.
    const QString reste = c.mid(8);   // after "NB_MOIS_" / "NB_JOUR_"
    try {
        if (reste == QStringLiteral("EX_N"))
            Champ.SetEnDecimal(compter(DateDebutExercice(0), DateFinExercice(0)));
        else if (reste == QStringLiteral("N"))
            Champ.SetEnDecimal(compter(P[0].Deb, P[0].Fin));
        else {
            for (int i = 1; i <= 4; ++i) {
                if (reste == QStringLiteral("EX_N") + QString::number(i)) {
                    const TDateTime deb = DateDebutExercice(i);
                    // A year that does not exist has NullDate as its start and counts as 0,
                    // without its end date being used. The periods below follow the same rule.
                    Champ.SetEnDecimal(deb == NullDate ? 0 : compter(deb, DateFinExercice(i)));
                    return true;
                }
                if (reste == QStringLiteral("N") + QString::number(i)) {
                    Champ.SetEnDecimal(P[size_t(i)].Deb == NullDate ? 0 : compter(P[size_t(i)].Deb, P[size_t(i)].Fin));
                    return true;
                }
            }
            // An unknown suffix such as "N7" is reported as not recognised, so the field keeps the
            // value it had on entry.
            return false;
        }
    } catch (const std::exception&) {
        // The field counts as handled even though the computation failed, so it prints empty and
        // not with the marker.
        Champ.SetEnChaine(QString());
    }
    return true;
}

// Firm fields and the other fields; false when the code is none of them.
bool EvaluerChampCabinetEtAutres(TChampSysteme& Champ)
{
    const QString& c = Champ.Code();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    const TEnregCabinet& cab = m->EnregCabinet();
    const QString croix = QStringLiteral("X");
    const QString conditionCab = QStringLiteral("(CAB_CODE = %1)").arg(LitteralChampSysteme(CodeCabinetEnCours()));
    // Maps a code to a member of the firm's record, so a plain firm field needs one entry here and
    // no branch. The pointer is applied to the current record at each call, so the static table
    // holds no values.
    static const std::map<QString, QString TEnregCabinet::*> simples{
        {QStringLiteral("CAB_L1"), &TEnregCabinet::CAB_RS},       {QStringLiteral("CAB_L3"), &TEnregCabinet::CAB_CPLT},
        {QStringLiteral("CAB_L4"), &TEnregCabinet::CAB_HAMEAU},   {QStringLiteral("CAB_L6"), &TEnregCabinet::CAB_TEL},
        {QStringLiteral("CAB_L7"), &TEnregCabinet::CAB_FAX},      {QStringLiteral("CAB_SIREN"), &TEnregCabinet::CAB_SIREN},
        {QStringLiteral("CAB_NIC"), &TEnregCabinet::CAB_NIC},     {QStringLiteral("CAB_NOM_EXPERT"), &TEnregCabinet::CAB_EXPERT},
        {QStringLiteral("CAB_VILLE"), &TEnregCabinet::CAB_BUREAU}, {QStringLiteral("CAB_CP"), &TEnregCabinet::CAB_POSTAL}};
    QString valeur;
    // CAB_NOM is the one firm field that depends on the access mode: it is empty in client access
    // unless AccesCollabDalvis is set. The table is tried first, so a code listed there would
    // never reach a branch of the same name.
    if (const auto it = simples.find(c); it != simples.end())
        Champ.SetEnChaine(cab.*(it->second));
    else if (c == QStringLiteral("CAB_NOM"))
        Champ.SetEnChaine(m->ModeAccesClient() && !m->AccesCollabDalvis ? QString() : NomCabinetEnCours());
    else if (c == QStringLiteral("CAB_L2"))
        Champ.SetEnChaine(cab.CAB_NUM_VOIE + QLatin1Char(' ') + cab.CAB_NAT_VOIE);
    else if (c == QStringLiteral("CAB_L5"))
        Champ.SetEnChaine(cab.CAB_POSTAL + QLatin1Char(' ') + cab.CAB_BUREAU);
    else if (c == QStringLiteral("CAB_SIRET"))
        Champ.SetEnChaine(cab.CAB_SIREN + cab.CAB_NIC);
    else if (c == QStringLiteral("CAB_NUM_AGR_OGA") || c == QStringLiteral("CAB_DATE_AGR_OGA")) {
        const bool date = c == QStringLiteral("CAB_DATE_AGR_OGA");
        // These two codes are also the column names, so the code itself goes into the SELECT; the
        // enclosing test limits it to the two literals. Without a row valeur is still empty, and
        // the field is emptied.
        LireValeurChampSysteme(QStringLiteral("DB_C_COMPTA"),
                               QStringLiteral("SELECT %1 FROM CABINET_PARAMETRE WHERE ").arg(c) + conditionCab, valeur, date);
        Champ.SetEnChaine(valeur);
    } else if (c == QStringLiteral("SOCIETE_MERE"))
        Champ.SetEnChaine(EstMereGroupeFiscal() ? croix : QString());
    else if (c == QStringLiteral("SOCIETE_FILLE"))
        Champ.SetEnChaine(EstFilleGroupeFiscal() ? croix : QString());
    else if (c == QStringLiteral("NOM_COLLABO")) {
        // An unknown collaborator code leaves valeur empty, which replaces the marker with an
        // empty text.
        LireValeurChampSysteme(QStringLiteral("DB_C_COMMUN"),
                               QStringLiteral("SELECT COL_LIB FROM COLLABORATEUR WHERE COL_CODE = %1")
                                   .arg(LitteralChampSysteme(CodeCollaborateurEnCours())),
                               valeur);
        Champ.SetEnChaine(valeur);
    } else if (c == QStringLiteral("ADR_EMAIL_CAB"))
        Champ.SetEnChaine(EstDossierOuvert() ? EmailCabinetEnCours() : QString());
    else if (c == QStringLiteral("OGA_NUM_ADHERENT") || c == QStringLiteral("OGA_DATE")) {
        const bool date = c == QStringLiteral("OGA_DATE");
        // Here the code and the column differ, so the column is chosen from the flag, which also
        // turns on the blanking of null dates.
        LireValeurChampSysteme(QStringLiteral("DB_D_COMPTA"),
                               QStringLiteral("SELECT %1 FROM PARAMETRE")
                                   .arg(date ? QStringLiteral("PAR_ID_OGA_ANNEE") : QStringLiteral("PAR_NUMADH")),
                               valeur, date);
        Champ.SetEnChaine(valeur);
    } else if (c == QStringLiteral("OGA_NUM_AGREMENT")) {
        QString oga;
        // Two reads in a row: the dossier gives the code of its OGA, and that code finds the
        // approval number in the firm's base. The field is written only when both succeed;
        // otherwise it keeps its earlier value, the marker when called from EvaluerChampSysteme.
        if (LireValeurChampSysteme(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT PAR_ID_OGA FROM PARAMETRE"), oga)
            && !oga.isEmpty()
            && LireValeurChampSysteme(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT DEST_AGR_OGA FROM DESTINATAIRE WHERE (DEST_CODE = %1) AND "
                                                     "(DEST_TYPE = \"OGA\")")
                                          .arg(LitteralChampSysteme(oga)),
                                      valeur))
            Champ.SetEnChaine(valeur);
    } else if (c == QStringLiteral("NB_PARTS_ACTIONS")) {
        // Takes the first row of DIVIDENDE, with no condition or ordering.
        LireValeurChampSysteme(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT DIV_NBPART FROM DIVIDENDE"), valeur);
        Champ.SetEnChaine(valeur);
    } else if (c == QStringLiteral("ROF")) {
        LireValeurChampSysteme(QStringLiteral("DB_D_COMPTA"),
                               QStringLiteral("SELECT ROF_VALEUR FROM ROF WHERE (ROF_TYP = \"TVA\")"), valeur);
        Champ.SetEnChaine(valeur);
    } else
        return false;
    return true;
}

}   // namespace champssysteme_detail

using namespace champssysteme_detail;

void TChampSysteme::SetEnChaine(const QString& Valeur)
{
    FValeur = Valeur;
    // FNombre is not reset, so it has a meaning only while FEstNombre is true.
    FEstNombre = false;
}

void TChampSysteme::SetEnDecimal(double Valeur)
{
    // The text is kept along with the number, so EnChaine can be read whichever setter was used
    // last.
    FValeur = FloatToStr(Valeur);
    FEstNombre = true;
    FNombre = Valeur;
}

void EvaluerChampSysteme(TChampSysteme& Champ, const TPeriodes& Periodes, QChar Monnaie)
{
    // Must come before the evaluators, since they write only when they have a value to give.
    Champ.SetEnChaine(KRefChampSysteme);
    const QString& c = Champ.Code();
    // Identity codes leave at once, so the wide DOSSIER query runs for them alone. Any code that
    // starts with "SIRET" or "APE" and goes on is taken here and cannot reach the evaluators
    // below.
    if (CodesIdentiteDossier().contains(c) || EstCodePositionChampSysteme(c, QStringLiteral("SIRET"))
        || EstCodePositionChampSysteme(c, QStringLiteral("APE"))) {
        Champ.SetEnChaine(ValeurIdentiteDossier(c));
        return;
    }
    // The || stops at the first evaluator that recognises the code, so the later ones are not run.
    if (EvaluerChampGeneral(Champ, Periodes, Monnaie) || EvaluerChampDate(Champ, Periodes)
        || EvaluerChampCompte(Champ, Periodes))
        return;
    // The result is not needed: an unrecognised code simply keeps the marker written at the start.
    EvaluerChampCabinetEtAutres(Champ);
}

// Evaluates a single code with the open dossier's own periods and currency. The periods are
// reloaded at each call, so a caller with many fields does better to load them once and call
// EvaluerChampSysteme for each. Numeric fields are returned in their text form.
QString ValeurChampSysteme(const QString& Code)
{
    TChampSysteme champ(Code);
    TPeriodes periodes;
    ChargerPeriodesExercices(periodes);
    EvaluerChampSysteme(champ, periodes, MonnaieExerciceEnCours());
    return champ.EnChaine();
}
