/*
 * Turns table rows, counts, amounts and filings into calls on the progress dialogue D, which is
 * handed to each sending function and is the sole output. Families and codes are declared from
 * static tables, while values go out through AjouterValeurSimple or, for declarations,
 * EnvoyerDeclaration. For a declaration, a step sets a filter with Filtrer, finds a filing with
 * Chercher, copies it with TSuiviEnvoi::Lire and passes the copy to EnvoyerDeclaration. The filter
 * and search direction stay in TEnvoisEDI between steps, so the order of steps affects what a
 * search finds. AlimenterInitialisationValeurs deletes earlier values and therefore has to run
 * before the steps that send new ones.
 */
#include "accounting/avancement/U_AvancementCompta_Envois.h"

#include <algorithm>

QString FormaterAAAAMMJJ(const QDate& D) { return FormaterAAAAMMJJ(D.year(), D.month(), D.day()); }
QString FormaterAAAAMM(const QDate& D) { return FormaterAAAAMM(D.year(), D.month()); }

namespace {

// One indicator family with its single code. Type_ and SousType go to AjouterFamille unchanged,
// and JournalObligatoire becomes the last argument of AjouterCode.
struct TFamilleAvancement {
    const char* Famille;
    const char* LibelleFamille;
    int Type_;
    int SousType;
    const char* Code;
    const char* Libelle;   // nullptr: the family's label
    const char* Description;   // nullptr: the code's label
    bool JournalObligatoire;
};

// Looked up by Famille in DeclarerFamilleAvancement. The Code column must stay equal to the
// literals used by the senders below (CodeOrigineEcriture, EnvoyerChiffresCles and others), since
// nothing links the two but the text. The rows with JournalObligatoire true are the entry and
// invoice counts, whose values carry a text in the journal argument.
const TFamilleAvancement KFamilles[] = {
    {"DOS_MAJ_AV", "Date du dernier avancement", 99, 2, "DOS_MAJ_AV", "Date du dernier avancement", nullptr, false},
    {"CE_ECR", "Nombre d'écritures", 10, 1, "NBECR", "Nb. d'écritures par journaux", "Nombre d'écritures par journaux", true},
    {"CE_ECR_BANQUE", "Nb.écritures / relevé bancaire", 10, 1, "NBECRBQE", "Nb.écritures / relevé bancaire",
     "Nombre d'écritures par releve bancaire", true},
    {"CE_ECR_ROBOT", "Nb. écritures depuis le Robot", 10, 1, "NBECRROBOT", "Nb. écritures venant du Robot",
     "Nombre d'écritures importée depuis le Robot", true},
    {"CE_ECR_IMP", "Nb. écritures des imports", 10, 1, "NBECRIMP", "Nb. écritures des imports", "Nombre d'écritures importée", true},
    {"CE_ECR_TUL", "Nb. écritures des imports depuis TUL", 10, 1, "NBECRTUL", "Nb. écritures imports TUL",
     "Nombre d'écritures importée depuis TUL", true},
    {"CE_ECR_OXA", "Nb. écritures des imports depuis OXA", 10, 1, "NBECROXA", "Nb. écritures imports OXA",
     "Nombre d'écritures importée depuis OXA", true},
    {"CE_ECR_NORVIK", "Nb. écritures des imports depuis Norvik", 10, 1, "NBECRNORVIK", "Nb. écritures imports Norvik",
     "Nombre d'écritures importée depuis Norvik", true},
    {"CE_ECR_RUVUZEV", "Nb. écritures depuis RUVUZev", 10, 1, "NBECRRUVUZEV", "Nb. écritures RUVUZev", "Nombre d'écritures depuis RUVUZev", true},
    {"CE_RUVUZEV", "Suivi KWE-Fact", 10, 1, "NbRUVUzev", "Nb. de factures KWE-Fact", "Nombre de factures KWE-Fact", true},
    {"CE_PTS_SUS", "Nombre Compte en suspens", 99, 1, "NB_COMPTE_SUSP", "Nb. Compte point en suspens", "Nombre Compte avec point en suspens",
     false},
    {"CE_CPT_REV", "Nombre Compte non révisé", 99, 1, "NB_COMPTE_NON_REV", "Nb. Compte non révisé", "Nombre Compte non révisé", false},
    {"CE_CPT_SUP", "Nombre Compte non supervisé", 99, 1, "NB_COMPTE_NON_SUP", "Nb. Compte non supervisé", "Nombre Compte non supervisé", false},
    {"CE_CYC_REV", "Nombre Cycle non révisé", 99, 1, "NB_CYCLE_NON_REV", "Nb. Cycle non révisé", "Nombre Cycle non révisé", false},
    {"CE_CYC_SUP", "Nombre Cycle non supervisé", 99, 1, "NB_CYCLE_NON_SUP", "Nb. Cycle non supervisé", "Nombre Cycle non supervisé", false},
    {"CE_CPT_ATT", "Nombre Compte attente", 99, 1, "NB_COMPTE_ATT", "Nb. Compte attente", "Nombre Compte attente", false},
    {"CE_ECR_VAL", "Nombre écriture validée", 99, 1, "NB_ECR_VALID", "Nb. ecriture valide", "Nombre d'écriture validée", false},
    {"CE_BQE_TRAIT", "Nombre relevé bancaire non traité", 99, 1, "NB_BQE_TRAIT", "Nb. relevé bancaire non traité",
     "Nombre de relevé bancaire non traité", false},
    {"CE_GRQS_TR", "Nombre question non traité", 99, 1, "NB_GRQS_TRAIT", "Nb. question non traité", "Nombre de question non traité", false},
    {"CE_CLE_CA", "Chiffre d'affaire", 99, 1, "CLE_CA", nullptr, nullptr, false},
    {"CE_CLE_MB", "Marge brute", 99, 1, "CLE_MB", nullptr, nullptr, false},
    {"CE_CLE_VA", "Valeur ajoutée", 99, 1, "CLE_VA", nullptr, nullptr, false},
    {"CE_CLE_EB", "Excédent brut", 99, 1, "CLE_EB", nullptr, nullptr, false},
    {"CE_CLE_RN", "Résultat net", 99, 1, "CLE_RN", nullptr, nullptr, false},
    {"CE_CLE_AU", "Capacité d'autofinancement", 99, 1, "CLE_AUTO", nullptr, nullptr, false},
    {"CE_CLE_FR", "Besoin en fond de roulement", 99, 1, "CLE_F_ROUL", nullptr, nullptr, false},
    {"CE_CLOTURE", "Dates de clôture", 99, 2, "DATE_CLOTURE", "Dates de clôture", nullptr, false},
};

struct TFamilleDeclaration {
    const char* Famille;
    const char* Libelle;
};

// Only labels are held here. A family absent from this table is still declared, with its own code
// as label.
const TFamilleDeclaration KFamillesDeclaration[] = {
    {"CE_EDI-TVA", "TVA"},        {"CE_EDI-LIA", "Liasse fiscale"}, {"CE_EDI-TVS", "TVS"},   {"CE_EDI-CET", "CET"},
    {"CE_EDI-IS", "IS"},          {"CE_EDI-TS", "Taxe sur les salaires"}, {"CE_EDI-D2", "DAS2"}, {"CE_EDI_TGA", "TGAP"},
    {"CE_EDI_TVV", "TVVI"},       {"CE_EDI-DIV", "Dividendes"},
};

struct TCodeDeclaration {
    const char* Code;
    const char* Libelle;
    const char* Description;
};

// The codes whose label or description differ from the rule (label = code, description
// "Déclaration de la " + code, "Déclaration des " + code for the tax returns).
const TCodeDeclaration KCodesDeclaration[] = {
    {"TVS(2855)", "TVS (2855)", "Déclaration de la TVS (2855)"},
    {"1329AC - 1er acompte", "CET (1329AC 1er acompte)", "Déclaration de la CET (1329AC - 1er acompte)"},
    {"1329AC - 2nd acompte", "CET (1329AC 2nd acompte)", "Déclaration de la CET (1329AC - 2nd acompte)"},
    {"1329DEF", "CET (1329DEF)", "Déclaration de la CET(1329DEF)"},
    {"1330CVAE", "CET (1330CVAE)", "Déclaration de la CET(1330CVAE)"},
    {"1447/1447M", "CET (1447/1447S)", "Déclaration de la CET(1447/1447S)"},
    {"1327/1327S", "CET (1327/1327S)", "Déclaration de la CET(1327/1327S)"},
    {"1332/1332S", "CET (1332/1332S)", "Déclaration de la CET(1332/1332S)"},
    {"2571 - 1er acompte", "IS (2571 1er acompte)", "Déclaration de l'IS(2571 1er acompte)"},
    {"2571 - 2ème acompte", "IS (2571 2ème acompte)", "Déclaration de l'IS(2571 2ème acompte)"},
    {"2571 - 3ème acompte", "IS (2571 3ème acompte)", "Déclaration de l'IS(2571 3ème acompte)"},
    {"2571 - 4ème acompte", "IS (2571 4ème acompte)", "Déclaration de l'IS(2571 4ème acompte)"},
    {"2572", "IS (2572)", "Déclaration de l'IS(2572)"},
    {"2501 - Mensuel", "TS (2501 Mensuel)", "Déclaration de la taxe sur les salaires (2501 Mensuel)"},
    {"2501 - Trimestriel", "TS (2501 Trimestriel)", "Déclaration de la taxe sur les salaires (2501 Trimestriel)"},
    {"2502 - Annuel", "TS (2502 Annuel)", "Déclaration de la taxe sur les salaires (2502 Annuel)"},
    {"DAS2", "DAS2", "Déclaration de la DAS2"},
    {"TGAP(2020) - acompte", "Acompte TGAP", "Acompte TGAP"},
    {"TGAPD(2020)", "Déclaration TGAP", "Déclaration TGAP"},
    {"TVVI(2746)", "Déclaration TVVI", "Déclaration TVVI"},
    {"DIV(2561)", "Dividendes 2561", "Déclaration de la distribution des dividendes 2561"},
    {"DIV(2777)", "Dividendes 2777D", "Déclaration de la distribution des dividendes 2777D"},
};

// The tables hold accented UTF-8 text, so they must be converted here; reading them as Latin-1
// would garble "é" or "è".
QString U(const char* s) { return QString::fromUtf8(s); }

// Fills the arguments of AjouterValeur that a plain indicator uses and leaves the filing number,
// both follow-up levels and the recipient empty or 0. EnvoyerDeclaration does the reverse: it
// fills those and sends a zero amount.
void AjouterValeurSimple(oxa::TAvancementOxaClientBase& D, const QString& Code, const QString& AAAAMM, const QString& Journal,
                         Currency Montant, const QString& DatePrevue = QString(), const QString& DateRealisation = QString())
{
    D.AjouterValeur(Code, AAAAMM, QString(), Journal, 0, DatePrevue, DateRealisation, QString(), 0, 0, QString(), Montant);
}

}   // namespace

bool DeclarerFamilleAvancement(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille)
{
    for (const auto& f : KFamilles) {
        if (CodeFamille != QLatin1String(f.Famille))
            continue;
        const QString libelle = f.Libelle ? U(f.Libelle) : U(f.LibelleFamille);
        // Falls back on the label already resolved, not on the table field, so both defaults
        // chain: "CLE_CA" has neither text and gets "Chiffre d'affaire" as family label, code
        // label and description.
        const QString description = f.Description ? U(f.Description) : libelle;
        D.AjouterFamille(U(f.Famille), U(f.LibelleFamille), f.Type_, f.SousType);
        D.AjouterCode(U(f.Famille), U(f.Code), libelle, description, false, f.JournalObligatoire);
        return true;
    }
    return false;
}

void DeclarerFamilleDeclaration(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille, const QStringList& Codes)
{
    // Kept as the label when the search below finds no row.
    QString libelleFamille = CodeFamille;
    for (const auto& f : KFamillesDeclaration)
        if (CodeFamille == QLatin1String(f.Famille))
            libelleFamille = U(f.Libelle);
    D.AjouterFamille(CodeFamille, libelleFamille, 10, 2);
    for (const QString& code : Codes)
        DeclarerCodeDeclaration(D, CodeFamille, code);
}

void DeclarerCodeDeclaration(oxa::TAvancementOxaClientBase& D, const QString& CodeFamille, const QString& Code)
{
    const bool liasse = CodeFamille == QLatin1String("CE_EDI-LIA");
    // The rule's texts serve as defaults, which a row of KCodesDeclaration then replaces. For
    // example "TVA (3517-S)" has no row, so its label is the code itself and its description is
    // "Déclaration de la TVA (3517-S)".
    QString libelle = Code, description = (liasse ? QStringLiteral("Déclaration des ") : QStringLiteral("Déclaration de la ")) + Code;
    // Codes are compared after UTF-8 conversion because some hold accents, such as "2571 - 2ème
    // acompte"; the QLatin1String comparison used for family codes would not match those.
    for (const auto& c : KCodesDeclaration)
        if (Code == U(c.Code)) {
            libelle = U(c.Libelle);
            description = U(c.Description);
        }
    D.AjouterCode(CodeFamille, Code, libelle, description, false, false);
}

QString CodeOrigineEcriture(int Statut)
{
    // The position in the array is the origin number, so the order must not change: 1 gives
    // "NBECRIMP", 3 gives "NBECRBQE". A new origin needs both an entry here and a higher upper
    // bound in the test below.
    static const char* const Codes[] = {"NBECR", "NBECRIMP", "NBECRTUL", "NBECRBQE", "NBECROXA", "NBECRNORVIK", "NBECRRUVUZEV", "NBECRROBOT"};
    return (Statut >= 0 && Statut <= 7) ? U(Codes[Statut]) : QStringLiteral("NBECR");
}

// Works in one pass with a running total, so rows of the same journal and month must be adjacent.
// Rows of 10 lines at origin 0, 5 at origin 1 and 2 at origin 3 send NBECRIMP 5, NBECRBQE 2, then
// NBECR 17.
void EnvoyerNombresEcritures(oxa::TAvancementOxaClientBase& D, const QList<TLigneNbEcritures>& Lignes)
{
    int total = 0;
    for (qsizetype i = 0; i < Lignes.size(); ++i) {
        const auto& l = Lignes[i];
        const QString periode = FormaterAAAAMM(l.Annee, l.Mois);
        const QString code = CodeOrigineEcriture(l.Statut);
        // The test is on the code rather than on Statut, so an unknown origin such as 9 is treated
        // like origin 0: it counts in the total only and does not send a second NBECR value for
        // the same journal and month.
        if (code != QLatin1String("NBECR"))
            AjouterValeurSimple(D, code, periode, l.Journal, Currency(l.NbLigne));
        total += l.NbLigne;
        // The end-of-list test comes first and short-circuits, which keeps Lignes[i + 1] from
        // being read past the last row. It also closes the last group, which has no following row
        // to differ from.
        const bool finGroupe = i + 1 == Lignes.size() || Lignes[i + 1].Journal != l.Journal || Lignes[i + 1].Annee != l.Annee ||
                               Lignes[i + 1].Mois != l.Mois;
        if (finGroupe) {
            AjouterValeurSimple(D, QStringLiteral("NBECR"), periode, l.Journal, Currency(total));
            total = 0;
        }
    }
}

// Same group-break scheme as the entry counts, but on year and month alone, with the verification
// state sent in the journal argument.
void EnvoyerNombresFactures(oxa::TAvancementOxaClientBase& D, const QList<TLigneNbFactures>& Lignes)
{
    int verifiees = 0, nonVerifiees = 0;
    for (qsizetype i = 0; i < Lignes.size(); ++i) {
        const auto& l = Lignes[i];
        // The grouping gives at most one "O" row per month, hence a plain assignment. Any other
        // text, empty included, counts as unverified, and several such rows can occur in one
        // month, hence the sum: "O" 8, "N" 3 and an empty state 2 send 8 verified and 5
        // unverified.
        if (l.Verif == QLatin1String("O"))
            verifiees = l.Nb;
        else
            nonVerifiees += l.Nb;
        const bool finGroupe = i + 1 == Lignes.size() || Lignes[i + 1].Annee != l.Annee || Lignes[i + 1].Mois != l.Mois;
        if (!finGroupe)
            continue;
        const QString periode = FormaterAAAAMM(l.Annee, l.Mois);
        if (verifiees != 0)
            AjouterValeurSimple(D, QStringLiteral("NbRUVUzev"), periode, QStringLiteral("Vérifiées"), Currency(verifiees));
        if (nonVerifiees != 0)
            AjouterValeurSimple(D, QStringLiteral("NbRUVUzev"), periode, QStringLiteral("Non vérif."), Currency(nonVerifiees));
        // Without this reset, a month with no "O" row would send the verified count of the month
        // before.
        verifiees = nonVerifiees = 0;
    }
}

void EnvoyerCompteur(oxa::TAvancementOxaClientBase& D, const QString& CodeProd, int Nombre, const QString& DatePrevue)
{
    AjouterValeurSimple(D, CodeProd, KPeriodeSansMois, QString(), Currency(Nombre), DatePrevue);
}

// These names must match those EnvoyerChiffresCles asks for. A name it requests that was not
// computed comes back as nothing and is sent as 0, with no error.
QStringList RegroupementsChiffresCles(const QString& Plan)
{
    if (Plan == QLatin1String("AGR"))
        return {u"CA"_qs, u"VAL_AJOU"_qs, u"EBE2"_qs, u"RESULTAT"_qs, u"AGB_CAF_FIN"_qs, u"AGB_FIN_BFR"_qs};
    return {u"CA"_qs, u"MARGE_BRUTE_PROD"_qs, u"VAL_AJOUTEE"_qs, u"E.B.E."_qs, u"RESULTAT"_qs, u"CAF_FIN"_qs, u"FINANC_BFR"_qs};
}

void EnvoyerChiffresCles(oxa::TAvancementOxaClientBase& D, const QString& Plan,
                         const std::function<std::optional<Currency>(const QString&)>& Montant)
{
    const bool agr = Plan == QLatin1String("AGR");
    const auto envoyer = [&](const char* code, const QString& regroupement) {
        // A missing row still sends a value, so a 0 received by the service can mean either a zero
        // amount or no row.
        AjouterValeurSimple(D, U(code), KPeriodeSansMois, QString(), Montant(regroupement).value_or(Currency(0)));
    };
    envoyer("CLE_CA", u"CA"_qs);
    // The "AGR" plan has no gross-margin grouping, so it sends six figures instead of seven.
    if (!agr)
        envoyer("CLE_MB", u"MARGE_BRUTE_PROD"_qs);
    envoyer("CLE_VA", agr ? u"VAL_AJOU"_qs : u"VAL_AJOUTEE"_qs);
    envoyer("CLE_EB", agr ? u"EBE2"_qs : u"E.B.E."_qs);
    envoyer("CLE_RN", u"RESULTAT"_qs);
    envoyer("CLE_AUTO", agr ? u"AGB_CAF_FIN"_qs : u"CAF_FIN"_qs);
    envoyer("CLE_F_ROUL", agr ? u"AGB_FIN_BFR"_qs : u"FINANC_BFR"_qs);
}

// Each date gives both the period and the planned date: 31/12/2023 is sent under period 202312
// with 20231231.
void EnvoyerDatesCloture(oxa::TAvancementOxaClientBase& D, const QDate& FinExercice, const QList<QDate>& FinsPrecedentes)
{
    const auto envoyer = [&](const QDate& d) {
        AjouterValeurSimple(D, QStringLiteral("DATE_CLOTURE"), FormaterAAAAMM(d), QString(), Currency(0), FormaterAAAAMMJJ(d));
    };
    envoyer(FinExercice);
    for (const QDate& d : FinsPrecedentes) {
        // Stops rather than skips: a valid date placed after a null one is not sent, so the list
        // must run without gaps from the most recent year.
        if (d.isNull())
            break;
        envoyer(d);
    }
}

// ---- Filings ----

TEnvoisEDI::TEnvoisEDI(QList<TEnvoiEDI> Envois) : FEnvois(std::move(Envois))
{
    // Both search directions in Chercher rely on this order, and the list is not changed
    // afterwards. Filings with equal codes keep the order they were received in, so the descending
    // search meets the last received of them first.
    std::stable_sort(FEnvois.begin(), FEnvois.end(), [](const TEnvoiEDI& a, const TEnvoiEDI& b) { return a.Code < b.Code; });
}

// Replaces the previous filter entirely; it does not add to it. The new one holds for later
// searches until the next call, including those of steps that set no filter themselves.
void TEnvoisEDI::Filtrer(const QString& Champ, const QStringList& Motifs)
{
    FChamp = Champ;
    FMotifs = Motifs;
}

namespace {

// Maps the field names a filter may use to the members of the filing. Any other name yields an
// empty text, so a filter on it rejects every filing for a pattern like "CVAE*". A new filter
// field has to be added here.
QString ValeurChamp(const TEnvoiEDI& e, const QString& Champ)
{
    if (Champ == QLatin1String("GET_ROF"))
        return e.Rof;
    if (Champ == QLatin1String("GET_TYPE_DECL"))
        return e.TypeDecl;
    if (Champ == QLatin1String("GET_IDENT_DEST"))
        return e.IdentDest;
    if (Champ == QLatin1String("GET_TYPE_EDI"))
        return e.TypeEdi;
    return QString();
}

// Case is ignored in both forms. Only a final "*" is special: "CVAE*" accepts "cvae1", whereas
// "CVAE" accepts just that word in any case, and a "*" elsewhere is compared literally.
bool Correspond(const QString& Valeur, const QString& Motif)
{
    if (Motif.endsWith(QLatin1Char('*')))
        return Valeur.startsWith(Motif.chopped(1), Qt::CaseInsensitive);
    return Valeur.compare(Motif, Qt::CaseInsensitive) == 0;
}

}   // namespace

// Returns the first filing that passes both the filter and Cle, or null when none does. The
// pointer refers to an element of this object's own list, so it must not outlive the object;
// changing the filter or direction leaves it valid.
const TEnvoiEDI* TEnvoisEDI::Chercher(const std::function<bool(const TEnvoiEDI&)>& Cle) const
{
    const auto accepte = [&](const TEnvoiEDI& e) {
        // An empty field accepts every filing whatever the patterns. With a field set, one
        // matching pattern is enough, and an empty pattern list accepts nothing.
        if (FChamp.isEmpty())
            return true;
        const QString v = ValeurChamp(e, FChamp);
        return std::any_of(FMotifs.begin(), FMotifs.end(), [&](const QString& m) { return Correspond(v, m); });
    };
    // The direction decides which filing wins when several match: with codes 12, 15 and 20 all
    // matching, the search returns 20 by default and 12 once IndexCroissant has been called. No
    // method switches back to descending.
    if (FCroissant) {
        for (const auto& e : FEnvois)
            if (accepte(e) && Cle(e))
                return &e;
    } else {
        for (auto it = FEnvois.crbegin(); it != FEnvois.crend(); ++it)
            if (accepte(*it) && Cle(*it))
                return &*it;
    }
    return nullptr;
}

// Copies what is needed, so the result does not depend on the list. A null pointer is the normal
// "no filing found" case and leaves the texts empty and the levels 0, which lets callers pass the
// result of Chercher directly.
TSuiviEnvoi TSuiviEnvoi::Lire(const TEnvoiEDI* Trouve)
{
    TSuiviEnvoi s;
    if (!Trouve)
        return s;
    // A filing without a valid date gives an empty text here, while its number and levels are
    // still reported.
    s.DateDeclaration = Trouve->Date.isValid() ? FormaterAAAAMMJJ(Trouve->Date) : QString();
    s.NumInfent = Trouve->Num;
    s.SuiviACS = ConvertirNiveauSuivi(Trouve->NiveauAcs);
    s.SuiviARS = ConvertirNiveauSuivi(Trouve->NiveauAcc);
    s.Destinaire = Trouve->IdentDest;
    return s;
}

// The value is filed under the month it falls due, not the month of filing: a due date of
// 15/05/2024 goes to period 202405 with planned date 20240515, even if it was filed in June.
void EnvoyerDeclaration(oxa::TAvancementOxaClientBase& D, const QString& Code, const QDate& Echeance, const TSuiviEnvoi& Suivi,
                        const std::optional<QString>& DateRealisation)
{
    // An absent DateRealisation keeps the filing's date, but one holding an empty text replaces it
    // and sends no completion date. Callers must keep the two cases apart.
    D.AjouterValeur(Code, FormaterAAAAMM(Echeance), QString(), QString(), 0, FormaterAAAAMMJJ(Echeance),
                    DateRealisation.value_or(Suivi.DateDeclaration), Suivi.NumInfent, Suivi.SuiviACS, Suivi.SuiviARS, Suivi.Destinaire,
                    Currency(0));
}

void AlimenterInitialisationValeurs(oxa::TAvancementOxaClientBase& D, const QDate& Aujourdhui, const QDate& DebutExercice,
                                    const QDate& FinExercice)
{
    DeclarerFamilleAvancement(D, QStringLiteral("DOS_MAJ_AV"));
    const QString jour = FormaterAAAAMMJJ(Aujourdhui);
    // Today's date serves as both planned and completion date. The family is declared just before,
    // so its code is known when the value arrives.
    AjouterValeurSimple(D, QStringLiteral("DOS_MAJ_AV"), KPeriodeSansMois, QString(), Currency(0), jour, jour);

    // Pairs of family and code whose values are deleted by month range. The codes must be spelled
    // exactly as the steps send them; a code renamed in one place only would leave its old values
    // behind.
    static const char* const ParFamille[][2] = {
        {"CE_EDI-TVA", "TVA (3310-CA3)"}, {"CE_EDI-TVA", "TVA (3514 Acompte)"}, {"CE_EDI-TVA", "TVA (3525-bis Acompte)"},
        {"CE_EDI-TVA", "TVA (3517-S)"}, {"CE_EDI-TVA", "TVA (3517-B)"}, {"CE_EDI-LIA", "Liasse fiscale(2065)"},
        {"CE_EDI-LIA", "Liasse fiscale(2031)"}, {"CE_EDI-LIA", "Liasse fiscale(2143)"}, {"CE_EDI-LIA", "Liasse fiscale(2139)"},
        {"CE_EDI-LIA", "Liasse fiscale(2036)"}, {"CE_EDI-LIA", "Liasse fiscale(2036/2031)"}, {"CE_EDI-LIA", "Liasse fiscale(2035)"},
        {"CE_EDI-LIA", "Liasse fiscale(2072-C)"}, {"CE_EDI-LIA", "Liasse fiscale(2072-S)"}, {"CE_EDI-LIA", "Tableaux OG"},
        {"CE_EDI-TVS", "TVS(2855)"}, {"CE_EDI-CET", "1329AC - 1er acompte"}, {"CE_EDI-CET", "1329AC - 2nd acompte"},
        {"CE_EDI-CET", "1329DEF"}, {"CE_EDI-CET", "1330CVAE"}, {"CE_EDI-CET", "1447/1447M"}, {"CE_EDI-CET", "1327/1327S"},
        {"CE_EDI-CET", "1332/1332S"}, {"CE_EDI-IS", "2571 - 1er acompte"}, {"CE_EDI-IS", "2571 - 2ème acompte"},
        {"CE_EDI-IS", "2571 - 3ème acompte"}, {"CE_EDI-IS", "2571 - 4ème acompte"}, {"CE_EDI-IS", "2572"},
        {"CE_EDI-TS", "2501 - Mensuel"}, {"CE_EDI-TS", "2501 - Trimestriel"}, {"CE_EDI-TS", "2502 - Annuel"}, {"CE_EDI-D2", "DAS2"},
        {"CE_EDI_TGA", "TGAP(2020) - acompte"}, {"CE_EDI_TGA", "TGAPD(2020)"}, {"CE_EDI_TVV", "TVVI(2746)"},
        {"CE_EDI-DIV", "DIV(2561)"}, {"CE_EDI-DIV", "DIV(2777)"}, {"CE_RUVUZEV", "NbRUVUzev"}, {"CE_ECR", "NBECR"},
        {"CE_ECR_BANQUE", "NBECRBQE"}, {"CE_ECR_ROBOT", "NBECRROBOT"}, {"CE_ECR_IMP", "NBECRIMP"}, {"CE_ECR_TUL", "NBECRTUL"},
        {"CE_ECR_OXA", "NBECROXA"}, {"CE_ECR_NORVIK", "NBECRNORVIK"}, {"CE_ECR_VAL", "NB_ECR_VALID"},
    };
    // The bounds are whole months, so the days of the fiscal year's dates do not matter:
    // 01/04/2023 to 31/03/2024 gives 202304 to 202403.
    const QString debut = FormaterAAAAMM(DebutExercice), fin = FormaterAAAAMM(FinExercice);
    for (const auto& fc : ParFamille)
        D.SupprimerValeurs(U(fc[0]), U(fc[1]), debut, fin);
    // These values are sent under KPeriodeSansMois, which no fiscal-year range covers, so they are
    // deleted by code alone. This also clears a CLE_MB left from an earlier run when the plan is
    // now "AGR" and no new one is sent.
    for (const char* code : {"NB_COMPTE_SUSP", "NB_COMPTE_NON_REV", "NB_COMPTE_NON_SUP", "NB_CYCLE_NON_REV", "NB_CYCLE_NON_SUP",
                             "NB_COMPTE_ATT", "NB_BQE_TRAIT", "NB_GRQS_TRAIT", "CLE_CA", "CLE_MB", "CLE_VA", "CLE_EB", "CLE_RN", "CLE_AUTO",
                             "CLE_F_ROUL"})
        D.SupprimerValeur(U(code));
}
