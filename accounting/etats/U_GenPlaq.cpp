/*
 * Turns the formulas of grouping codes into values and into display text. FormuleRegroupement
 * fetches a formula, fills in its rank and normalises it. When the evaluator meets a token it
 * cannot read, the handler set in the constructor passes it to ResoudreJeton, which splits it and
 * calls CalcFonction, CalcRegroupement or CalcFourchette of the derived engine.
 * CalculerFonctionFormule and CalculerFourchetteBalance do the arithmetic such an engine needs, on
 * the open dossier and on a balance table. The remaining static methods rewrite text and touch no
 * state, whereas a run shares the result cache, the error list and the set of codes in progress,
 * all emptied by PreparerExecution.
 */
#include "accounting/etats/U_GenPlaq.h"

#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "accounting/donnees/D_BDDPlaq.h"
#include "core/U_Executer.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

// Closes an open range: in ordinal comparison "z" sorts after the digits, the blank and the other
// unaccented letters, so "401" followed by twelve "z" stands above the ordinary keys that begin
// with 401.
const QString KDouzeZ = QString(12, QLatin1Char('z'));
const QString KDegre = QString(QChar(0x00B0));

Currency Booleen(bool b) { return Currency::FromInt64(b ? 1 : 0); }

// Copy(S, Index, Count) of the texts the behaviour counts from 1: a count below 1 gives "".
QString Copier(const QString& S, int Index1, int Count)
{
    // Index1 is tested before the subtraction below, since mid counts from 0.
    // Copier("F0[401:409]", 4, 3) gives "401".
    if (Count <= 0 || Index1 < 1 || Index1 > S.length())
        return QString();
    return S.mid(Index1 - 1, Count);
}

// The value of DOS_GRP_SORTIE of the open dossier in the common base (false when missing).
bool DossierSortGroupe()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT DOS_GRP_SORTIE FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) AND "
                                                 "(DOS_CODE = :DOS_CODE)"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours());
    q->Open();
    return !q->Eof() && q->Fields()[0]->AsBoolean();
}

}   // namespace

void ConvertirEnCodeModele(QString& Code) { Code = CodeModelePlaquette(Code); }

Currency CalculerFonctionFormule(const QString& FctCode, int Millesime)
{
    // The dossier is read only by the functions that need it.
    const auto regime = [] { return RegimeFiscal(); };
    const auto plan = [] { return CodePlanReference(); };
    if (FctCode == QLatin1String("@IS"))
        return Booleen(RegimeImposition() == QLatin1Char('S'));
    if (FctCode == QLatin1String("@IR"))
        return Booleen(RegimeImposition() == QLatin1Char('R'));
    if (FctCode == QLatin1String("@RN"))
        return Booleen(regime() == QLatin1String("RN"));
    if (FctCode == QLatin1String("@RS"))
        return Booleen(regime() == QLatin1String("RS"));
    if (FctCode == QLatin1String("@SS"))
        return Booleen(regime() == QLatin1String("SS"));
    // The plan SCI answers 1 to both @BIC and @SCI, the latter through the loop below.
    if (FctCode == QLatin1String("@BIC")) {
        const QString p = plan();
        return Booleen(p == QLatin1String("BIC") || p == QLatin1String("SCI"));
    }
    for (const char* p : {"BNC", "ASS", "AES", "AGR", "BNA", "NOT", "SCI", "SCM"})
        if (FctCode == QLatin1Char('@') + QLatin1String(p))
            return Booleen(plan() == QLatin1String(p));
    if (FctCode == QLatin1String("@FILLE"))
        return Booleen(EstFilleGroupeFiscal());
    if (FctCode == QLatin1String("@MERE"))
        return Booleen(EstMereGroupeFiscal());
    if (FctCode == QLatin1String("@IF"))
        return Booleen(EstFilleGroupeFiscal() || EstMereGroupeFiscal());
    // "@VALIDE[2015,2020]" is stripped to "2015,2020" and cut at the comma. Both bounds are
    // included, so the year 2020 gives 1 and 2021 gives 0. Without a comma the second bound is
    // empty, which StrToInt refuses.
    if (FctCode.left(7) == QLatin1String("@VALIDE")) {
        QString bornes = FctCode;
        bornes.remove(QStringLiteral("@VALIDE["));
        bornes.remove(QLatin1Char(']'));
        const int virgule = bornes.indexOf(QLatin1Char(','));
        const QString a = virgule < 0 ? bornes : bornes.left(virgule);
        const QString b = virgule < 0 ? QString() : bornes.mid(virgule + 1);
        const int de = StrToInt(a.trimmed());
        const int jusqua = StrToInt(b.trimmed());
        return Booleen(de <= Millesime && Millesime <= jusqua);
    }
    // From here to @NB_JOURS_EX_N the result is a number, not a 0 or 1 condition. The two counts
    // use the dates of the current accounting period, whatever Millesime is.
    if (FctCode == QLatin1String("@MILLESIMECERFAS"))
        return Currency::FromInt64(Millesime);
    if (FctCode == QLatin1String("@NB_MOIS_EX_N"))
        return Currency::FromInt64(NbMoisPeriode(DateDebutExerciceEnCours(), DateFinExerciceEnCours()));
    if (FctCode == QLatin1String("@NB_JOURS_EX_N"))
        return Currency::FromInt64(NbJours(DateDebutExerciceEnCours(), DateFinExerciceEnCours()));
    if (FctCode == QLatin1String("@SORTIE"))
        return Booleen(DossierSortGroupe());
    throw EGestion(QStringLiteral("Fonction \"%1\" non reconnue !").arg(FctCode));
}

TClesFourchettes PreparerClesFourchettes(const TTableMemBalArc& Balance)
{
    // Croissantes starts true and one descending pair is enough to clear it. The order is checked
    // after the replacement because that can change it: "40A" comes before "40_", but after "40 ".
    // Equal neighbours keep the order valid.
    TClesFourchettes r;
    r.Cles.reserve(size_t(Balance.Count()));
    for (int i = 0; i < Balance.Count(); ++i) {
        r.Cles.push_back(RemplacerSoulignesParEspaces(Balance.Get(i)));
        if (i > 0 && QString::compare(r.Cles[size_t(i - 1)], r.Cles[size_t(i)], Qt::CaseSensitive) > 0)
            r.Croissantes = false;
    }
    return r;
}

Currency CalculerFourchetteBalance(const TTableMemBalArc& Balance, int MaxPeriodes, int Periode, const QString& De,
                                   const QString& A, bool Negatif, int TypeSolde, const TClesFourchettes* Cles)
{
    // The bounds are checked before the period, so a malformed range raises even for a column that
    // would give 0.
    if (!KWEChaine::EstAlphaNumerique(De, true) || !KWEChaine::EstAlphaNumerique(A, true))
        throw EGestion(
            QStringLiteral("Erreur de syntaxe : les valeurs doivent être alpha-numérique (\"%1\"/\"%2\")").arg(De, A));
    if (Periode >= MaxPeriodes)
        return Currency();
    if (TypeSolde < tsSoldesCrediteurs || TypeSolde > tsSolde)
        throw EGestion(QStringLiteral("Type de fourchette non gérée !"));
    Currency somme;
    // With keys in ascending order, the range is the slice between its two bounds.
    const auto avant = [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseSensitive) < 0; };
    const bool tranche = Cles && Cles->Croissantes;
    // lower_bound finds the first key not below De and upper_bound the first key above A, so both
    // bounds are included. With the keys 401, 4011, 409, 411 and the range 401 to 409, the slice
    // is 0 to 3, index 3 excluded. When De is above A, debut is not below fin and the sum stays 0.
    const int debut = tranche ? int(std::lower_bound(Cles->Cles.begin(), Cles->Cles.end(), De, avant) - Cles->Cles.begin()) : 0;
    const int fin = tranche ? int(std::upper_bound(Cles->Cles.begin(), Cles->Cles.end(), A, avant) - Cles->Cles.begin())
                            : Balance.Count();
    for (int i = debut; i < fin; ++i) {
        // Keys of a slice are already known to be in the range. Otherwise they are compared during
        // the scan, using the prepared keys when given, which saves the replacement on every call.
        if (!tranche) {
            const QString cle = Cles ? Cles->Cles[size_t(i)] : RemplacerSoulignesParEspaces(Balance.Get(i));
            if (QString::compare(cle, De, Qt::CaseSensitive) < 0)
                continue;
            if (QString::compare(cle, A, Qt::CaseSensitive) > 0)
                break;
        }
        const Currency d = Balance.Lire(i, Periode, cdcDebit);
        const Currency c = Balance.Lire(i, Periode, cdcCredit);
        // Amounts count as debit minus credit, so credit balances add up as negative numbers:
        // debit 100 and credit 250 add -150 for tsSoldesCrediteurs and nothing for
        // tsSoldesDebiteurs. The movement kinds add the raw column, so credit movements are not
        // negated, and the two counting kinds add 1 per key. A key whose debit equals its credit
        // contributes to neither the one-sided balances nor the counts.
        switch (TypeSolde) {
        case tsSoldesCrediteurs:
            if (c > d)
                somme = somme + (d - c);
            break;
        case tsSoldesDebiteurs:
            if (d > c)
                somme = somme + (d - c);
            break;
        case tsMouvementsCredit:
            somme = somme + c;
            break;
        case tsMouvementsDebit:
            somme = somme + d;
            break;
        case tsNombreDebiteurs:
            if (d > c)
                somme = somme + Currency::FromInt64(1);
            break;
        case tsNombreCrediteurs:
            if (c > d)
                somme = somme + Currency::FromInt64(1);
            break;
        default:
            somme = somme + (d - c);
            break;
        }
    }
    // The sign is turned once, on the finished total, and this applies to the counting kinds too.
    return Negatif ? Currency() - somme : somme;
}

TGeneration::TGeneration()
{
    // The handler holds this object's address, which is one reason the class must stay
    // non-copyable: a copied evaluator would still send its tokens to the first object.
    FEvaluateur.SurErreurConversion = [this](const QString& Valeur) { return ResoudreJeton(Valeur); };
}

TGeneration::~TGeneration() = default;

void TGeneration::PreparerExecution()
{
    // Values cached by the previous run must go, as the balance or the periods may have changed
    // since. FEnCours is emptied too, because a code left there by an interrupted run would be
    // taken for a cycle.
    FRegroupCalc.ToutSupprimer();
    FListeErreurs.Clear();
    FEnCours.clear();
}

// Raises rather than being pure virtual, so an engine used just for its values need not define a
// run.
void TGeneration::TrtExecuter() { throw EAbstractError(QStringLiteral("Erreur abstraite")); }

void TGeneration::Executer()
{
    // An exception in TrtExecuter skips TerminerExecution, so an engine must not rely on that step
    // to release what it holds.
    PreparerExecution();
    TrtExecuter();
    TerminerExecution();
}

TPeriodes TGeneration::Periodes() const
{
    return CreationTableBalArc() ? CreationTableBalArc()->Periodes() : TPeriodes{};
}

void TGeneration::SetPeriodes(const TPeriodes& Valeur)
{
    if (CreationTableBalArc())
        CreationTableBalArc()->SetPeriodes(Valeur);
}

QChar TGeneration::Monnaie() const
{
    return CreationTableBalArc() ? CreationTableBalArc()->MonnaieBal : QChar();
}

void TGeneration::SetMonnaie(QChar Valeur)
{
    if (CreationTableBalArc())
        CreationTableBalArc()->MonnaieBal = Valeur;
}

TKWETable* TGeneration::_TrouverTableRegroupement(const QString& RegCode)
{
    TKWETable* t = DataModuleBDDPlaq()->TrouverTableRegroupement(RegCode);
    if (!t)
        throw EGestion(QStringLiteral("Regroupement \"%1\" non trouvé !").arg(RegCode));
    return t;
}

QString TGeneration::FormuleRegroupement(const QString& RegCode, QString& RegStat, bool RetirerValidite)
{
    QString formule;
    // A formula supplied by the event skips the table and the rank substitution, but still goes
    // through the statistic code rules and the normalisation below.
    if (!(SurDemandeFormule && SurDemandeFormule(RegCode, formule, RegStat))) {
        const int p = RegCode.indexOf(KDegre);
        // The rank is the three characters after "°": a code ending in "°012" has rank 12. A code
        // without "°" has rank 0 and its formula is left without substitution.
        const int rang = p < 0 ? 0 : StrToInt(RegCode.mid(p + 1, 3));
        TKWETable* t = _TrouverTableRegroupement(RegCode);
        RegStat = t->FieldByName(QStringLiteral("REG_STAT"))->AsString();
        formule = KWEMemo::Formater(t->FieldByName(QStringLiteral("REG_FORMULE"))->AsString());
        if (rang > 0) {
            const QString s = KDegre + QStringLiteral("%1").arg(rang, 3, 10, QLatin1Char('0'));
            // The order of the replacements matters, from the longest mark to the shortest. "[#]"
            // becomes the bare number, 12 for rank 12, and must go before the single "#" is
            // replaced everywhere.
            formule.replace(QStringLiteral("[#]"), QString::number(rang));
            RegStat.replace(QLatin1Char('#'), s);
            const QString modeleRang = QStringLiteral("72CA1%1RANG");
            const QString t = QStringLiteral("R[") + modeleRang.arg(QStringLiteral("#")) + QLatin1Char(']');
            // A reference to the rank's own label is replaced by the text EC_LIB of the ranked
            // code, for instance "72CA1°012RANG". When no row exists the reference becomes "##",
            // which the next step turns into the short rank.
            if (formule.contains(t)) {
                auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                              QStringLiteral("SELECT EC_LIB FROM EXTRA_COMPTABLE WHERE EC_CODE = :EC_CODE"),
                                              false);
                q->ParamByName(QStringLiteral("EC_CODE")).SetAsString(modeleRang.arg(s));
                q->Open();
                if (!q->Eof())
                    formule.replace(t, q->Fields()[0]->AsString());
                formule.replace(t, QStringLiteral("##"));
            }
            // "##" gives the rank on two digits below 100, "°12" for 12, and on three from 100,
            // "°123". Done after the single "#", it would already have become "°012°012".
            formule.replace(QStringLiteral("##"), rang >= 100 ? s : KDegre + s.right(2));
            formule.replace(QLatin1Char('#'), s);
        }
    }
    // An empty statistic code on return means that none applies: for every code with the first
    // flag, and for the codes in FListeRegroup with the second. Otherwise a code without its own
    // statistic code uses itself.
    if (IgnorerExtraComptable || (IgnorerExtraComptable1Niveau && FListeRegroup.IndexOf(RegCode) >= 0))
        RegStat.clear();
    else if (RegStat.isEmpty())
        RegStat = RegCode;
    // Normalising comes after the rank step, which looks for the reference written "R[" and would
    // miss it once it reads "R0[".
    formule = NormaliserFormule(formule);
    if (RetirerValidite)
        RetirerClauseValidite(formule);
    return formule;
}

QString TGeneration::NormaliserFormule(const QString& Formule)
{
    QString f = Formule;
    f.remove(QStringLiteral("\r\n"));
    // The evaluator then receives a number instead of an empty text.
    if (f.trimmed().isEmpty())
        return QStringLiteral("0");
    // References that already carry a column, such as "R1[", do not contain "R[" and stay
    // unchanged. "@VALIDE[" is not affected either, as its last letter is not among the four.
    for (const QChar c : {QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('F'), QLatin1Char('R')})
        f.replace(QString(c) + QLatin1Char('['), QString(c) + QStringLiteral("0["));
    f.replace(QStringLiteral("..."), KDouzeZ);
    return f;
}

QString TGeneration::RetirerClauseValidite(QString& Formule)
{
    const int debut = Formule.indexOf(QStringLiteral("@VALIDE"));
    if (debut < 0)
        return QString();
    const int fin = Formule.indexOf(QLatin1Char(']'), debut);
    // Without a "]" the clause runs to the end of the text. The removal works on the clause's
    // exact text, so a second clause with other bounds stays in the formula.
    const QString clause = fin < 0 ? Formule.mid(debut) : Formule.mid(debut, fin - debut + 1);
    Formule.remove(clause);
    return clause;
}

bool TGeneration::EstJetonAccepte(const QString& Jeton)
{
    if (Jeton.startsWith(QLatin1Char('@')))
        return true;
    // The length test comes first because it makes the reads of the first two characters valid;
    // the shortest token accepted has five, such as "R0[A]". isDigit also accepts digits of other
    // scripts, hence the limit to 128.
    return Jeton.length() > 4 && QStringLiteral("CDFR").contains(Jeton[0]) && Jeton[1].isDigit()
           && Jeton[1].unicode() < 128 && Jeton.contains(QLatin1Char('[')) && Jeton.contains(QLatin1Char(']'));
}

QString TGeneration::FormeFourchette(const QString& Jeton)
{
    QString j = Jeton;
    // Twelve capital "Z" are read as the lower-case mark, so that the search below finds an open
    // range in either case. This and the removal of "°" also apply to a range already written with
    // ":".
    j.replace(QString(12, QLatin1Char('Z')), KDouzeZ);
    j.remove(KDegre);
    if (j.contains(QLatin1Char(':')))
        return j;
    const bool negatif = j.length() > 3 && j[3] == QLatin1Char('-');
    const int debut = negatif ? 4 : 3;   // from 0: after "[" or "[-"
    // The root stops at the twelve "z" or, failing that, at "]". It is inserted before itself as
    // the lower bound: "F0[-512]" becomes "F0[-512:512]", the minus staying in front of the lower
    // bound alone.
    const int z = j.indexOf(KDouzeZ, debut);
    int fin = z >= 0 ? z : j.indexOf(QLatin1Char(']'), debut);
    if (fin < 0)
        fin = j.length();
    const QString racine = j.mid(debut, fin - debut);
    j.insert(debut, racine + QLatin1Char(':'));
    return j;
}

double TGeneration::ResoudreJeton(const QString& Jeton)
{
    if (!EstJetonAccepte(Jeton))
        throw EGestion(QStringLiteral("Erreur de syntaxe \"%1\" !").arg(Jeton));
    if (Jeton.startsWith(QLatin1Char('@')))
        return CalcFonction(Jeton).ToDouble();
    const QChar lettre = Jeton[0];
    const int colonne = Jeton[1].digitValue();
    if (lettre != QLatin1Char('F')) {
        // The code lies between the third character and the final "]": "R0[CA12]" has 8
        // characters, so 4 are taken from the fourth, giving "CA12".
        const Currency v = CalcRegroupement(colonne, Copier(Jeton, 4, Jeton.length() - 4));
        // D and C filter by sign without changing it: for a value of -150, D gives 0 and C gives
        // -150.
        if (lettre == QLatin1Char('D'))
            return v >= Currency() ? v.ToDouble() : 0.0;
        if (lettre == QLatin1Char('C'))
            return v <= Currency() ? v.ToDouble() : 0.0;
        return v.ToDouble();
    }
    const QString j = FormeFourchette(Jeton);
    const int virgule = j.indexOf(QLatin1Char(',')) + 1;     // from 1, 0 when none
    const int deuxPoints = j.indexOf(QLatin1Char(':')) + 1;
    int type = tsSolde;
    if (virgule > 0) {
        // The position in this list is passed on as the TTypeSolde value, so the order must follow
        // the enum. A kind that is not found gives -1 and is refused.
        static const QStringList KTypes = {QStringLiteral("CC"), QStringLiteral("CD"), QStringLiteral("MC"),
                                           QStringLiteral("MD"), QStringLiteral("ND"), QStringLiteral("NC")};
        type = int(KTypes.indexOf(Copier(j, virgule + 1, 2)));
        if (type < 0)
            throw EGestion(QStringLiteral("Erreur de syntaxe seul \"CD\", \"CC\", \"MD\", \"MC\", \"ND\", \"NC\" sont "
                                          "autorisés ! \"%1\" !")
                               .arg(Jeton));
    }
    // In "F0[401:409,CD]" the colon is at 7 and the comma at 11, counted from 1. The upper bound
    // is therefore the 3 characters from 8, "409", and the lower bound below is the 3 characters
    // from 4, "401".
    const QString a = virgule > 0 ? Copier(j, deuxPoints + 1, virgule - deuxPoints - 1)
                                  : Copier(j, deuxPoints + 1, j.lastIndexOf(QLatin1Char(']')) + 1 - deuxPoints - 1);
    const bool negatif = j[3] == QLatin1Char('-');
    // A minus takes the fourth position, so the lower bound then starts at the fifth and reaches
    // CalcFourchette without its sign, which travels in negatif.
    const int debutDe = negatif ? 5 : 4;
    const QString de = Copier(j, debutDe, deuxPoints - debutDe);
    return CalcFourchette(colonne, de, a, negatif, type).ToDouble();
}

QString TGeneration::FormuleAffichage(const QString& Formule)
{
    if (Formule.contains(QStringLiteral("F[")))
        return QString();
    // The references done are kept between two marks of the private-use area until the end, so
    // that the braces a formula may hold show as written.
    const QChar ouvrante(0xE000), fermante(0xE001);
    QString t = Formule;
    // Gives these references a column digit, so that the letter and digit before "[" can be cut as
    // two characters below.
    t.replace(QStringLiteral("R["), QStringLiteral("R0["));
    // The search restarts from the beginning each time. It ends because every pass takes one "["
    // away and the finished references carry the private marks instead.
    for (int p = t.indexOf(QLatin1Char('[')); p >= 0; p = t.indexOf(QLatin1Char('['))) {
        const int q = t.indexOf(QLatin1Char(']'), p);
        if (q < 0)
            throw EGestion(QStringLiteral("Formule incorrecte \"%1\"").arg(Formule));
        const QChar d = p >= 1 ? t[p - 1] : QLatin1Char('0');
        const QString contenu = t.mid(p + 1, q - p - 1);
        const QString remplacement = d == QLatin1Char('0') ? ouvrante + QStringLiteral("N;") + contenu + fermante
                                                           : ouvrante + QStringLiteral("N-") + d + QLatin1Char(';') + contenu + fermante;
        // The cut starts two characters before "[", to take the letter and the column with the
        // brackets. For "R0[CA]" p is 2 and q is 5, so the six characters from 0 are replaced.
        const int debut = std::max(0, p - 2);
        t.replace(debut, q - debut + 1, remplacement);
    }
    t.replace(ouvrante, QLatin1Char('['));
    t.replace(fermante, QLatin1Char(']'));
    return t;
}

QString TGeneration::FormuleColonne(const QString& Formule, int Colonne)
{
    if (Colonne <= 0)
        return Formule;
    QString f = Formule;
    // Columns go from 4 down to 0 so that a shifted reference is not shifted again. For Colonne 1,
    // "R0[" ends as "R1["; going upwards it would be caught at each step and end as "R5[". Columns
    // 5 to 9 are left as written.
    for (int k = 4; k >= 0; --k)
        for (const QChar x : {QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('F'), QLatin1Char('R')})
            f.replace(QString(x) + QString::number(k) + QLatin1Char('['),
                      QString(x) + QString::number(k + Colonne) + QLatin1Char('['));
    return f;
}
