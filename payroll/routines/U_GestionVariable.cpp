/*
 * Changes one element of a payroll variable, for an activity or an establishment, and rewrites its
 * rows from a given period on. MAJVariable first has ChargerVariableSuperieure put the values
 * inherited from the level above into FRecordVarSup, then merges the entry with the stored row and
 * keeps amounts and labels only where they differ from what is inherited. A variable left with
 * nothing of its own normally loses its rows, which makes it inherit again. An activity code of 0
 * means the establishment level throughout. The inherited values are cached in the object under
 * composite keys, so repeated entries do not query the base again.
 */
#include "payroll/routines/U_GestionVariable.h"

#include "core/U_EGestion.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/D_InfosVariables.h"
#include "payroll/donnees/U_ChampsPaie.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"

using namespace kwechampspaie;

namespace {

// Keeps the parts of a composite key apart: without it, 1 followed by 12 and 11 followed by 2
// would both give "112".
const QString KSep = QStringLiteral("£¤");
// Passed in place of a grid code, it leaves the grid already stored for the element as it is;
// since the entry then counts as having a grid, the element's amount is cleared.
const QString KOrigine = QStringLiteral("@ORIGINE");

// The first row's column of a statement on the dossier's base with one bound value; Trouve tells
// whether there was a row.
QString LireDossier(const QString& Requete, const QString& Param, const kwechampspaie::TValeurLiee& Valeur, const QString& Champ, bool& Trouve)
{
    // Created without being opened, because the parameter must be bound before the query runs.
    auto q = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseD_PAIE(), Requete, false);
    Valeur.Lier(q->ParamByName(Param));
    q->Open();
    // An empty result alone cannot tell a missing row from an empty column, and the search for the
    // fund goes on only when the row is missing.
    Trouve = !q->Eof();
    return Trouve ? q->FieldByName(Champ)->AsString() : QString();
}

// A missing column, a null and an empty text all give no amount, whereas a stored 0 stays an
// amount of 0. The whole merge rests on this difference: no amount means inherited, 0 means a
// value of its own.
std::optional<Currency> MontantVariable(const TDataSet& Ligne, const QString& Nom)
{
    const TField* f = Ligne.FindField(Nom);
    if (!f || f->IsNull() || f->AsString().isEmpty())
        return std::nullopt;
    return f->AsCurrency();
}

void Lier(TParam& P, const std::optional<Currency>& M)
{
    // The type is set before the value so that a cleared parameter still goes to the base as a
    // currency null.
    P.SetDataType(ftCurrency);
    if (M)
        P.SetAsCurrency(*M);
    else
        P.Clear();
}

}   // namespace

// The table is opened on its primary key, which lets MAJVariable look an establishment up with
// FindKey on its code alone.
TGestionVariable::TGestionVariable()
{
    FTableETAB = KWEBdd::CreerTable(QStringLiteral("DB_D_PAIE"), QStringLiteral("ETABLISSEMENT"), QStringLiteral("PrimaryKey"), true,
                                    mcComplet, false);
    ModuleInfosVariables().Init();
}

TGestionVariable::~TGestionVariable() = default;

// Leaves its result in FRecordVarSup, replacing that of the previous call. Fund and agreement are
// resolved first because both are part of the key under which the result is cached.
void TGestionVariable::ChargerVariableSuperieure(const QString& EtabCode, int RubCode, int ActCode, int Periode)
{
    bool trouve = false;
    // 1. The fund of the variable for the establishment.
    const QString cleCaisse = EtabCode + KSep + QString::number(RubCode);
    if (!FListeActEtab.contains(cleCaisse)) {
        const QString requete =
            QStringLiteral("SELECT TB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = :ETA_CODE) AND (RUB_CODE = %1)").arg(RubCode);
        QString caisse = LireDossier(requete, QStringLiteral("ETA_CODE"), EtabCode, QStringLiteral("TB_CODE"), trouve);
        // An establishment without a line of its own for this rubrique falls back on the line
        // whose establishment code is empty. A fund found nowhere is cached as well, as an empty
        // text, so the two queries are not repeated.
        if (!trouve)
            caisse = LireDossier(requete, QStringLiteral("ETA_CODE"), QString(), QStringLiteral("TB_CODE"), trouve);
        FListeActEtab.insert(cleCaisse, caisse);
    }
    const QString caisse = FListeActEtab.value(cleCaisse);
    // 2. The agreement of the activity, or of the establishment.
    const QString cleConv = ActCode != 0 ? QString::number(ActCode) : EtabCode;
    if (!FListeActEtab.contains(cleConv))
        FListeActEtab.insert(cleConv, ActCode != 0 ? LireDossier(QStringLiteral("SELECT PC_CODE FROM ACTIVITE WHERE (ACT_CODE = :ACT_CODE)"),
                                                                 QStringLiteral("ACT_CODE"), ActCode, QStringLiteral("PC_CODE"), trouve)
                                                   : LireDossier(QStringLiteral("SELECT PC_CODE FROM ETABLISSEMENT WHERE (ETA_CODE = :ETA_CODE)"),
                                                                 QStringLiteral("ETA_CODE"), EtabCode, QStringLiteral("PC_CODE"), trouve));
    const QString convention = FListeActEtab.value(cleConv);
    // 3. Known already.
    const QString cle = QString::number(RubCode) + KSep + QString::number(Periode) + KSep +
                        (ActCode != 0 ? EtabCode + KSep + caisse + KSep + convention : KSep + caisse + KSep + convention);
    if (auto i = FListeVarSup.constFind(cle); i != FListeVarSup.cend()) {
        FRecordVarSup = *i;
        return;
    }
    // 4. The information of the level above.
    TModuleInfosVariables& cache = ModuleInfosVariables();
    const int millesime = DataModuleBDDPaie()->Millesime();
    // An activity inherits from its establishment, and an establishment from its fund.
    const TInfosVariable infos = ActCode != 0
                                     ? cache.InfosVariableEtablissement(RubCode, millesime, Periode, EtabCode, convention, caisse, nullptr, false)
                                     : cache.InfosVariableCaisse(RubCode, millesime, Periode, caisse);
    TRecordVar r;
    r.LibVar = infos.VarLib;
    for (size_t i = 0; i < 10; ++i) {
        std::optional<Currency> m;
        // A zero flagged by ZeroNull stands for no amount. A typed 0 then differs from the
        // inherited value and is stored; against an unflagged zero it is equal and stays
        // inherited.
        if (!(infos.ZeroNull[i] && infos.Montants[i] == Currency()))
            m = infos.Montants[i];
        // The ten amounts are split as the record holds them: indexes 0 to 5 are the six main
        // amounts, 6 to 9 become Elements 0 to 3.
        if (i < 6)
            r.Montants[i] = m;
        else
            r.Elements[i - 6] = m;
    }
    for (size_t i = 0; i < 6; ++i)
        r.Grilles[i] = infos.GriCode[i];
    r.ListeBaseSal = infos.RubsTot[0];
    r.ListeTxSal = infos.RubsTot[1];
    r.TCPP = infos.TCPP;
    r.CRDS = infos.CRDS;
    r.ForfSoc = infos.ForfaitSocial;
    r.ForfSoc16 = infos.ForfaitSocial16;
    r.RegleMaintien = infos.RegleMaintien;
    r.RegleDixieme = infos.RegleDixieme;
    r.BaseCotis = infos.BaseCotis;
    FListeVarSup.insert(cle, r);
    FRecordVarSup = r;
}

// Returns true once the rows are replaced, even when the replacement only removes them, and false
// only for a validated period with IgnorerErreur set. An unknown establishment or a non-numeric
// amount throws whatever IgnorerErreur says. These checks come before the first write, so a
// refusal leaves the base untouched.
bool TGestionVariable::MAJVariable(int ActCode, int RubCode, int Periode, int Element, const QString& EtabCode,
                                   const QString& Nature, const QString& GrilleEntree, const QString& ValeurEntree,
                                   bool IgnorerErreur, QChar Origine, const QString& ListeEntree)
{
    // 1, 2. The establishment, and its period not validated.
    if (!FTableETAB->FindKey({Variant(EtabCode)}))
        throw EGestion(Format(QStringLiteral("L'établissement \"%s\" n'existe pas !"), {EtabCode}));
    // FindKey has placed the table on the establishment, so this reads its own progress text, one
    // character per period: period 3 is at index 2. A period beyond the end of the text counts as
    // not validated.
    const QString avancement = FTableETAB->FieldByName(QStringLiteral("ETA_AVANC"))->AsString();
    if (Periode >= 1 && Periode <= avancement.size() && avancement.at(Periode - 1) == QLatin1Char('V')) {
        if (!IgnorerErreur)
            throw EGestion(Format(QStringLiteral("L'établissement \"%s\" est validé pour la période %d !"), {EtabCode, Periode}));
        return false;
    }
    // 3. A number for the six amounts.
    const bool montant = Element >= 1 && Element <= 6;
    // The check applies only when the text is to serve as the amount: with a grid or a list, the
    // value comes from there.
    if (montant && GrilleEntree.isEmpty() && ListeEntree.isEmpty() && !ValeurEntree.isEmpty() && !EstNumerique(ValeurEntree, false))
        throw EGestion(Format(QStringLiteral("Valeur numérique attendu \"%s\""), {ValeurEntree}));
    // 4. The level above.
    ChargerVariableSuperieure(EtabCode, RubCode, ActCode, Periode);
    // A reference, not a copy: another call to ChargerVariableSuperieure before the end of the
    // merge would change the values compared below.
    const TRecordVar& sup = FRecordVarSup;

    // 5, 6. The working values, from the stored row when there is one.
    TKWEDataBase* base = DataModuleBDDPaie()->DatabaseD_PAIE();
    auto q = KWEBdd::CreerRequete(base,
                                  ActCode != 0 ? QStringLiteral("SELECT * FROM VARIABLE WHERE ((ACT_CODE = :ACT_CODE) AND (VAR_CODE = "
                                                                ":VAR_CODE) AND (VAR_PERIODE = :VAR_PERIODE))")
                                               : QStringLiteral("SELECT * FROM VARIABLE WHERE ((ETA_CODE = :ETA_CODE) AND (VAR_CODE = "
                                                                ":VAR_CODE) AND (VAR_PERIODE = :VAR_PERIODE))"),
                                  false);
    if (ActCode != 0)
        q->ParamByName(QStringLiteral("ACT_CODE")).SetAsInteger(ActCode);
    else
        q->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(EtabCode);
    q->ParamByName(QStringLiteral("VAR_CODE")).SetAsInteger(RubCode);
    q->ParamByName(QStringLiteral("VAR_PERIODE")).SetAsInteger(Periode);
    q->Open();
    // The stored rows are deleted and inserted again, so each column to be preserved has to be
    // read here; one that is forgotten would come back empty. Nature and origin are the exception,
    // as they come from the parameters.
    TRecordVar v;
    if (!q->Eof()) {
        const TDataSet& l = *q;
        v.LibVar = Texte(l, QStringLiteral("VAR_LIB"));
        v.TCPP = Booleen(l, QStringLiteral("VAR_TCPP"));
        v.ForfSoc = Booleen(l, QStringLiteral("VAR_FORF_SOC"));
        v.CRDS = Booleen(l, QStringLiteral("VAR_CRDS"));
        v.RegleMaintien = Booleen(l, QStringLiteral("VAR_REGLE_MAINTIEN"));
        v.RegleDixieme = Booleen(l, QStringLiteral("VAR_REGLE_DIXIEME"));
        // The column is looked for first because FieldByName raises an error on a missing one; a
        // base without it reads as 0.
        v.BaseCotis = l.FindField(QStringLiteral("VAR_BASE_COTIS")) ? l.FieldByName(QStringLiteral("VAR_BASE_COTIS"))->AsInteger() : 0;
        v.DateRatDeb = DateHeure(l, QStringLiteral("VAR_DATE_RAT_DEB"));
        v.DateRatFin = DateHeure(l, QStringLiteral("VAR_DATE_RAT_FIN"));
        v.DateVersOrigine = DateHeure(l, QStringLiteral("VAR_DATE_VERS_ORIGINE"));
        v.CodePopulation = Texte(l, QStringLiteral("VAR_CODE_POPULATION"));
        v.CodeOption = Texte(l, QStringLiteral("VAR_CODE_OPTION"));
        v.TypeBase = Texte(l, QStringLiteral("VAR_TYPE_BASE"));
        v.NbrJoursPss = l.FindField(QStringLiteral("VAR_NBR_JOURS_PSS")) ? l.FieldByName(QStringLiteral("VAR_NBR_JOURS_PSS"))->AsInteger() : 0;
        // One source is kept per amount, in the order list, grid, amount. A row holding both a
        // grid and an amount for the same element therefore loses the amount when it is rewritten.
        // Only the first two elements can have a list.
        for (size_t i = 0; i < 6; ++i) {
            const QString suffixe = QString::fromLatin1(KSuffixesElements[i]);
            const QString liste = i < 2 ? Texte(l, QStringLiteral("VAR_") + QString::fromLatin1(KSuffixesListes[i])) : QString();
            const QString grille = Texte(l, QStringLiteral("GRI_") + suffixe);
            if (!liste.isEmpty())
                (i == 0 ? v.ListeBaseSal : v.ListeTxSal) = liste;
            else if (!grille.isEmpty())
                v.Grilles[i] = grille;
            else
                v.Montants[i] = MontantVariable(l, QStringLiteral("VAR_") + suffixe);
        }
        // The suffixes of the four extra elements follow the six main ones in the same array,
        // hence the shift by 6.
        for (size_t i = 0; i < 4; ++i)
            v.Elements[i] = MontantVariable(l, QStringLiteral("VAR_") + QString::fromLatin1(KSuffixesElements[6 + i]));
        v.MemoVar = Texte(l, QStringLiteral("VAR_LIB_MEMO"));
    } else {
        // Without a stored row, the rubrique's charge type gives the starting rules.
        // DatabaseC_PAIE is asked before DatabaseC_PAIEZX and the first one holding the rubrique
        // decides, even if its type is empty.
        bool trouve = false;
        QString type;
        for (TKWEDataBase* b : {DataModuleBDDPaie()->DatabaseC_PAIE(), DataModuleBDDPaie()->DatabaseC_PAIEZX()}) {
            auto r = KWEBdd::CreerRequete(b, QStringLiteral("SELECT RUB_TYPE_CHARGE FROM RUBRIQUE WHERE (RUB_CODE = %1)").arg(RubCode));
            if ((trouve = !r->Eof())) {
                type = r->FieldByName(QStringLiteral("RUB_TYPE_CHARGE"))->AsString();
                break;
            }
        }
        if (trouve) {
            // Type "1" sets the dixième rule, "2" the maintien rule and "3" both; any other type
            // sets neither. The 100 below is bound to E1 and so goes to VAR_ELT_8.
            v.RegleDixieme = type == QLatin1String("1") || type == QLatin1String("3");
            v.RegleMaintien = type == QLatin1String("2") || type == QLatin1String("3");
            v.Elements[1] = Currency(100);
        }
    }

    // 7. The value as an amount.
    std::optional<Currency> valeur;
    // Only elements 1 to 10 are converted; the label (0), the two rules (11 and 12) and the memo
    // (13) are used as text.
    if (!ValeurEntree.isEmpty() && Element != 0 && Element < 11)
        valeur = StrToCurr(ValeurEntree.trimmed());
    const bool sansGrille = GrilleEntree.isEmpty();
    // 8. The element.
    switch (Element) {
    case 0:
        // A label equal to the inherited one is stored empty, so the variable goes on following
        // the level above if that label changes later.
        v.LibVar = !ValeurEntree.isEmpty() && ValeurEntree != sup.LibVar ? ValeurEntree : QString();
        break;
    case 1:
    case 2: {
        const size_t i = size_t(Element - 1);
        QString& liste = i == 0 ? v.ListeBaseSal : v.ListeTxSal;
        // The amount is cleared first and set again only if the entry justifies it, so a grid or a
        // list never stays beside an old amount.
        v.Montants[i].reset();
        liste = ListeEntree;
        // A list takes the place of the grid, in line with the precedence used when the row is
        // read.
        if (!ListeEntree.isEmpty())
            v.Grilles[i].clear();
        else if (GrilleEntree != KOrigine && (i == 1 || GrilleEntree != sup.Grilles[i]))
            v.Grilles[i] = GrilleEntree;
        // With 12.50 inherited, typing 12.50 stores nothing and the amount stays inherited, while
        // 13 is stored. When nothing is inherited, any number differs, 0 included.
        if (sansGrille && ListeEntree.isEmpty() && valeur && valeur != sup.Montants[i])
            v.Montants[i] = valeur;
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        const size_t i = size_t(Element - 1);
        v.Montants[i].reset();
        // These elements have no list, and an empty grid code erases the stored grid, which leaves
        // room for an amount.
        if (GrilleEntree != KOrigine)
            v.Grilles[i] = GrilleEntree;
        if (sansGrille && valeur && valeur != sup.Montants[i])
            v.Montants[i] = valeur;
        break;
    }
    case 11:
        // Any text other than TRUE, in whatever case, switches the rule off, the empty text
        // included.
        v.RegleDixieme = ValeurEntree.toUpper() == QLatin1String("TRUE");
        break;
    case 12:
        v.RegleMaintien = ValeurEntree.toUpper() == QLatin1String("TRUE");
        break;
    case 13:
        v.MemoVar = !ValeurEntree.isEmpty() && ValeurEntree != sup.MemoVar ? ValeurEntree : QString();
        break;
    default:
        break;
    }

    // 10. Nothing of its own: the variable inherits again (rubriques 100 to 119 outside quick
    // entry always get rows).
    bool vide = v.LibVar.isEmpty() && v.ListeBaseSal.isEmpty() && v.ListeTxSal.isEmpty() && v.MemoVar.isEmpty();
    for (size_t i = 0; i < 6; ++i)
        vide = vide && !v.Montants[i] && v.Grilles[i].isEmpty();
    const bool ecrire = !vide || (RubCode >= 100 && RubCode <= 119 && !FSaisieRapide);

    // 9, 11. The rows from that period on, replaced in one block.
    TKWERequeteRepetee suppression(*base, ActCode != 0 ? QStringLiteral("DELETE * FROM VARIABLE WHERE ((ACT_CODE = :CODE) AND "
                                                                        "(VAR_PERIODE >= :VAR_PERIODE) AND (VAR_CODE = :VAR_CODE))")
                                                       : QStringLiteral("DELETE * FROM VARIABLE WHERE ((ETA_CODE = :CODE) AND "
                                                                        "(VAR_PERIODE >= :VAR_PERIODE) AND (VAR_CODE = :VAR_CODE))"));
    // Both statements name their key :CODE, so only the type of the bound value depends on the
    // level.
    if (ActCode != 0)
        suppression.ParamByName(QStringLiteral("CODE")).SetAsInteger(ActCode);
    else
        suppression.ParamByName(QStringLiteral("CODE")).SetAsString(EtabCode);
    suppression.ParamByName(QStringLiteral("VAR_PERIODE")).SetAsInteger(Periode);
    suppression.ParamByName(QStringLiteral("VAR_CODE")).SetAsInteger(RubCode);
    // One statement serves all the periods: everything is bound once here, and the loop below
    // changes only VAR_PERIODE.
    TKWERequeteRepetee insertion(
        *base, QStringLiteral("INSERT INTO VARIABLE (VAR_CODE, VAR_NAT, VAR_LIB, VAR_TCPP, VAR_FORF_SOC, VAR_CRDS, VAR_BASE_SAL, "
                              "VAR_TX_SAL, VAR_MT_SAL, VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT, VAR_ELT_7, VAR_ELT_8, VAR_ELT_9, VAR_ELT_10, "
                              "GRI_BASE_SAL, GRI_TX_SAL, GRI_MT_SAL, GRI_BASE_PAT, GRI_TX_PAT, GRI_MT_PAT, ACT_CODE, ETA_CODE, "
                              "VAR_PERIODE, VAR_ORIGINE, VAR_REGLE_DIXIEME, VAR_REGLE_MAINTIEN, VAR_BASE_SAL_RUB_SELECT, "
                              "VAR_TX_SAL_RUB_SELECT, VAR_DATE_RAT_DEB, VAR_DATE_RAT_FIN, VAR_DATE_VERS_ORIGINE, VAR_CODE_POPULATION, "
                              "VAR_CODE_OPTION, VAR_TYPE_BASE, VAR_BASE_COTIS, VAR_NBR_JOURS_PSS, VAR_LIB_MEMO) VALUES (:VAR_CODE, "
                              ":VAR_NAT, :VAR_LIB, :VAR_TCPP, :VAR_FORF_SOC, :VAR_CRDS, :M0, :M1, :M2, :M3, :M4, :M5, :E0, :E1, :E2, "
                              ":E3, :G0, :G1, :G2, :G3, :G4, :G5, :ACT_CODE, :ETA_CODE, :VAR_PERIODE, :VAR_ORIGINE, "
                              ":VAR_REGLE_DIXIEME, :VAR_REGLE_MAINTIEN, :L0, :L1, :D0, :D1, :D2, :VAR_CODE_POPULATION, "
                              ":VAR_CODE_OPTION, :VAR_TYPE_BASE, :VAR_BASE_COTIS, :VAR_NBR_JOURS_PSS, :VAR_LIB_MEMO)"));
    insertion.ParamByName(QStringLiteral("VAR_CODE")).SetAsInteger(RubCode);
    insertion.ParamByName(QStringLiteral("VAR_NAT")).SetAsString(Nature);
    insertion.ParamByName(QStringLiteral("VAR_LIB")).SetAsString(v.LibVar);
    insertion.ParamByName(QStringLiteral("VAR_TCPP")).SetAsBoolean(v.TCPP);
    insertion.ParamByName(QStringLiteral("VAR_FORF_SOC")).SetAsBoolean(v.ForfSoc);
    insertion.ParamByName(QStringLiteral("VAR_CRDS")).SetAsBoolean(v.CRDS);
    // The index in M0 to M5 and G0 to G5 is the element number less one, so the column order of
    // the INSERT must follow the order of the elements: M0 goes to VAR_BASE_SAL, M5 to VAR_MT_PAT.
    for (size_t i = 0; i < 6; ++i) {
        Lier(insertion.ParamByName(QStringLiteral("M%1").arg(i)), v.Montants[i]);
        insertion.ParamByName(QStringLiteral("G%1").arg(i)).SetAsString(v.Grilles[i]);
    }
    for (size_t i = 0; i < 4; ++i)
        Lier(insertion.ParamByName(QStringLiteral("E%1").arg(i)), v.Elements[i]);
    insertion.ParamByName(QStringLiteral("ACT_CODE")).SetAsInteger(ActCode);
    // An activity's row carries no establishment code; otherwise the establishment's own SELECT
    // and DELETE, which filter on ETA_CODE alone, would catch it too.
    insertion.ParamByName(QStringLiteral("ETA_CODE")).SetAsString(ActCode != 0 ? QString() : EtabCode);
    insertion.ParamByName(QStringLiteral("VAR_ORIGINE")).SetAsString(QString(Origine));
    insertion.ParamByName(QStringLiteral("VAR_REGLE_DIXIEME")).SetAsBoolean(v.RegleDixieme);
    insertion.ParamByName(QStringLiteral("VAR_REGLE_MAINTIEN")).SetAsBoolean(v.RegleMaintien);
    insertion.ParamByName(QStringLiteral("L0")).SetAsString(v.ListeBaseSal);
    insertion.ParamByName(QStringLiteral("L1")).SetAsString(v.ListeTxSal);
    insertion.ParamByName(QStringLiteral("D0")).SetAsDateTime(v.DateRatDeb);
    insertion.ParamByName(QStringLiteral("D1")).SetAsDateTime(v.DateRatFin);
    insertion.ParamByName(QStringLiteral("D2")).SetAsDateTime(v.DateVersOrigine);
    insertion.ParamByName(QStringLiteral("VAR_CODE_POPULATION")).SetAsString(v.CodePopulation);
    insertion.ParamByName(QStringLiteral("VAR_CODE_OPTION")).SetAsString(v.CodeOption);
    insertion.ParamByName(QStringLiteral("VAR_TYPE_BASE")).SetAsString(v.TypeBase);
    insertion.ParamByName(QStringLiteral("VAR_BASE_COTIS")).SetAsInteger(v.BaseCotis);
    insertion.ParamByName(QStringLiteral("VAR_NBR_JOURS_PSS")).SetAsInteger(v.NbrJoursPss);
    insertion.ParamByName(QStringLiteral("VAR_LIB_MEMO")).SetAsString(v.MemoVar);
    // Opened only once every value is ready, so that the block holds nothing but the deletion and
    // the insertions, which succeed or are undone together.
    base->DebutBlocTransactionnel(false);
    try {
        // Runs even when nothing is inserted afterwards: the deletion alone is what makes the
        // variable inherit again.
        suppression.Executer();
        if (ecrire) {
            // From period 4, nature "T" writes period 4 alone, and any other nature writes the
            // nine rows 4 to 12. The deletion reaches the later periods in both cases, so with "T"
            // they end up without a row.
            const int derniere = Nature == QLatin1String("T") ? Periode : 12;
            for (int p = Periode; p <= derniere; ++p) {
                insertion.ParamByName(QStringLiteral("VAR_PERIODE")).SetAsInteger(p);
                insertion.Executer();
            }
        }
    } catch (...) {
        // The block is cancelled before the error goes on to the caller, so the former rows are
        // back when it is handled.
        base->AnnulerBlocTransactionnel();
        throw;
    }
    base->FinBlocTransactionnel();
    return true;
}
