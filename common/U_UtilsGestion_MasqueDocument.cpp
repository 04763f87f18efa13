/*
 * Builds document names from masks holding bracketed placeholders. A caller first records values
 * with AjouterCodeValeur, kept as "[CODE]=value" lines; NomDocument then reads the mask of a
 * function code in the common base and has DevelopperMasque replace the recorded values, then the
 * ranges, then the open dossier's values. A blank result falls back on the default name, the
 * function's label or the application title. DateGed reads its dates back from the same lines, so
 * the values must be recorded before either is called. What depends on payroll or on the review
 * programme comes through callbacks shared by the whole process and tested before use.
 */
#include "common/U_UtilsGestion_MasqueDocument.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Titre.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/SysUtils.h"

#include <array>

namespace {

TServicesMasqueDocument& ServicesMasqueDocumentDeclares()
{
    // Built at the first call, so a module can declare its services while it starts, whatever the
    // order in which the files are initialised.
    static TServicesMasqueDocument s;
    return s;
}

// The values that stand for an open range, per bound code; those of REG_FIN, SEC_FIN and GRP_FIN
// depend on whether payroll runs.
QStringList BornesOuvertesMasque(const QString& Code)
{
    // The same text can be an open bound in one application and a real one in the other: "9999"
    // for REG_FIN is cleared with payroll running and kept without it.
    const bool paie = EstPaieEnCours();
    const QString z12 = QString(12, QLatin1Char('Z'));
    if (Code == QLatin1String("ETAB_FIN") || Code == QLatin1String("JNL_FIN"))
        return {QStringLiteral("ZZZZ")};
    if (Code == QLatin1String("SAL_FIN") || Code == QLatin1String("IMMO_FIN"))
        return {QStringLiteral("ZZZZZZ")};
    if (Code == QLatin1String("CPT_DEB"))
        return {QStringLiteral("1"), QStringLiteral("C"), QStringLiteral("F")};
    // The comparison is exact, length included: "C" followed by twelve Z is open, while "C"
    // followed by eleven Z is kept as a real bound.
    if (Code == QLatin1String("CPT_FIN"))
        return {QString(12, QLatin1Char('9')), QLatin1Char('C') + z12, QLatin1Char('F') + z12};
    if (Code == QLatin1String("CPT_CLID"))
        return {QStringLiteral("C")};
    if (Code == QLatin1String("CPT_CLIF"))
        return {QLatin1Char('C') + z12};
    if (Code == QLatin1String("CPT_FOUD"))
        return {QStringLiteral("F")};
    if (Code == QLatin1String("CPT_FOUF"))
        return {QLatin1Char('F') + z12};
    if (Code == QLatin1String("BDX_FIN") || Code == QLatin1String("DOS_FIN"))
        return {QString(10, QLatin1Char('Z'))};
    if (Code == QLatin1String("CONV_FIN"))
        return {QStringLiteral("ZZZZZ")};
    if (Code == QLatin1String("CYCL_FIN"))
        return {QStringLiteral("Z")};
    if (Code == QLatin1String("REG_FIN"))
        return paie ? QStringList{QStringLiteral("9999")} : QStringList{QStringLiteral("ZZZZ"), QStringLiteral("ZZZ")};
    if (Code == QLatin1String("SEC_FIN"))
        return paie ? QStringList{QStringLiteral("ZZ")}
                    : QStringList{QString(20, QLatin1Char('Z')), QString(16, QLatin1Char('Z')), QStringLiteral("ZZZZ")};
    if (Code == QLatin1String("GRP_FIN"))
        return paie ? QStringList{QStringLiteral("9999")} : QStringList{};
    if (Code == QLatin1String("TVA_FIN"))
        return {QString(16, QLatin1Char('Z'))};
    // A code without open values gets an empty list, so its value is recorded as given.
    return {};
}

// Range placeholder, start code and end code, in the order they are expanded.
struct TFamilleFourchetteMasque {
    const char *Fourchette, *Debut, *Fin;
};
// The size is written out: a new family needs 18 raised too, and a missing row would leave null
// texts at the end. The closing bracket keeps one placeholder from matching inside another, so no
// row disturbs the next.
constexpr std::array<TFamilleFourchetteMasque, 18> KFamillesFourchetteMasque{{
    {"[CONV_FOURCHETTE]", "[CONV_DEB]", "[CONV_FIN]"},
    {"[CPT_FOURCHETTE]", "[CPT_DEB]", "[CPT_FIN]"},
    {"[CPT_CLI_FOURCHETTE]", "[CPT_CLID]", "[CPT_CLIF]"},
    {"[CPT_FOU_FOURCHETTE]", "[CPT_FOUD]", "[CPT_FOUF]"},
    {"[CPT_GEN_FOURCHETTE]", "[CPT_GEND]", "[CPT_GENF]"},
    {"[CYCL_FOURCHETTE]", "[CYCL_DEB]", "[CYCL_FIN]"},
    {"[DOS_FOURCHETTE]", "[DOS_DEB]", "[DOS_FIN]"},
    {"[ETAB_FOURCHETTE]", "[ETAB_DEB]", "[ETAB_FIN]"},
    {"[SAL_FOURCHETTE]", "[SAL_DEB]", "[SAL_FIN]"},
    {"[GRP_FOURCHETTE]", "[GRP_DEB]", "[GRP_FIN]"},
    {"[REG_FOURCHETTE]", "[REG_DEB]", "[REG_FIN]"},
    {"[IMMO_FOURCHETTE]", "[IMMO_DEB]", "[IMMO_FIN]"},
    {"[JNL_FOURCHETTE]", "[JNL_DEB]", "[JNL_FIN]"},
    {"[MILL_FOURCHETTE]", "[MILL_DEB]", "[MILL_FIN]"},
    {"[PER_FOURCHETTE]", "[PER_DEB]", "[PER_FIN]"},
    {"[SEC_FOURCHETTE]", "[SEC_DEB]", "[SEC_FIN]"},
    {"[TVA_FOURCHETTE]", "[TVA_DEB]", "[TVA_FIN]"},
    {"[BDX_FOURCHETTE]", "[BDX_DEB]", "[BDX_FIN]"},
}};

QString TexteFourchetteMasque(const QString& Debut, const QString& Fin)
{
    if (Debut.isEmpty() && Fin.isEmpty())
        return QString();
    // An open end was recorded empty, so the start stands alone; equal bounds are written once
    // ("C01" and "C01" give "C01").
    if (Fin.isEmpty() || Fin == Debut)
        return Debut;
    if (Debut.isEmpty())
        return Fin;
    // Both texts go in with one call, so a "%2" inside the start value is not taken for the second
    // marker. "100" and "200" give "100 à 200".
    return QStringLiteral("%1 à %2").arg(Debut, Fin);
}

// One column of a common-base table's row for a function code; empty without a row.
QString ValeurFonctionCommun(const QString& Table, const QString& Colonne, const QString& FctCode)
{
    // A table or column name cannot be a query parameter, so both are put into the text and must
    // come from constants, as they do here; the function code is bound as a parameter.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT %1 FROM %2 WHERE FONC_CODE = :FONC_CODE").arg(Colonne, Table), false);
    q->ParamByName(QStringLiteral("FONC_CODE")).SetAsString(FctCode);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(Colonne)->AsString();
}

TDateTime DateListeMasque(const TMasqueDocument& Masque, const QString& Code)
{
    TDateTime d = 0;
    const QString valeur = Masque.Valeur(Code);
    // Text that is not a date counts as no date, so DateGed moves on to its next source instead of
    // failing.
    if (valeur.isEmpty() || !TryStrToDate(valeur, d))
        return 0;
    return d;
}

}   // namespace

void DefinirServicesMasqueDocument(TServicesMasqueDocument Services)
{
    // The whole set is replaced, not merged: a later declaration drops callbacks that it leaves
    // empty.
    ServicesMasqueDocumentDeclares() = std::move(Services);
}

const TServicesMasqueDocument& ServicesMasqueDocument() { return ServicesMasqueDocumentDeclares(); }

QString LibelleFonctionCommun(const QString& FctCode)
{
    return FctCode.isEmpty() ? QString()
                             : ValeurFonctionCommun(QStringLiteral("FONCTION"), QStringLiteral("FONC_LIB"), FctCode);
}

QString LibelleSituation()
{
    const TDateTime revision = DateRevision();
    const TDateTime debut = DateDebutExerciceEnCours(), fin = DateFinExerciceEnCours();
    // With a year from 1 January to 31 December 2023, a review date of 31 March 2024 starts the
    // period on 1 January 2024, and one of 30 June 2023 starts it on 1 January 2023.
    if (revision != fin) {
        const TDateTime depuis = revision > fin ? DatePlusNJour(fin, 1) : debut;
        return QStringLiteral("Situation du %1 au %2").arg(KWEFormater::Date(depuis), KWEFormater::Date(revision));
    }
    return QStringLiteral("Exercice du %1 au %2").arg(KWEFormater::Date(debut), KWEFormater::Date(fin));
}

void TMasqueDocument::AjouterCodeValeur(const QString& Code, const QString& Valeur)
{
    QString code = Code.toUpper().trimmed();
    QString valeur = Valeur;
    // Tested before the brackets are added, because the open values are listed under bare codes.
    // The value is upper-cased for the test only, so "zzzz" is open too.
    if (BornesOuvertesMasque(code).contains(Valeur.toUpper()))
        valeur.clear();
    if (!code.startsWith(QLatin1Char('[')) && !code.endsWith(QLatin1Char(']')))
        code = QLatin1Char('[') + code + QLatin1Char(']');
    const QString prefixe = code + QLatin1Char('=');
    // One line at most exists per code, since each addition removes the former one; the loop must
    // stop after the removal, as the indexes have shifted.
    for (qsizetype i = 0; i < FListeCodeValeur.size(); ++i)
        if (FListeCodeValeur[i].startsWith(prefixe)) {
            FListeCodeValeur.removeAt(i);
            break;
        }
    // A replaced value goes to the end of the list, which also makes it the last one expanded by
    // DevelopperMasque.
    FListeCodeValeur.append(prefixe + valeur.trimmed());
}

QString TMasqueDocument::Valeur(const QString& CodeCrochets) const
{
    const QString prefixe = CodeCrochets + QLatin1Char('=');
    for (const QString& ligne : FListeCodeValeur)
        if (ligne.startsWith(prefixe))
            return ligne.mid(prefixe.size());
    // An empty answer means either that nothing was recorded or that the bound is open; callers
    // treat both alike.
    return QString();
}

QString TMasqueDocument::DevelopperMasque(const QString& Masque, const QString& NomDocParDefaut, const QString& Compte)
{
    // Done before the loop below so that the default name fills [TITRE]. It stays recorded in the
    // object for later expansions.
    if (!NomDocParDefaut.isEmpty() && Valeur(QStringLiteral("[TITRE]")).isEmpty())
        AjouterCodeValeur(QStringLiteral("TITRE"), NomDocParDefaut);
    QString nom = Masque;
    for (const QString& ligne : FListeCodeValeur) {
        // The code ends at the "=" that follows the recorded code (a code never holds "=" once
        // bracketed by AjouterCodeValeur; one given as "[A=B]" is cut at its first "=").
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        // The replacements follow one another on the same text, so a placeholder brought in by a
        // value is expanded when its own code comes later in the list.
        nom.replace(ligne.left(egal), ligne.mid(egal + 1), Qt::CaseSensitive);
    }
    // Ranges come after the recorded values, so text recorded directly under a range code has
    // already taken its place. A range with both bounds open is replaced by nothing.
    for (const TFamilleFourchetteMasque& f : KFamillesFourchetteMasque) {
        const QString fourchette = QLatin1String(f.Fourchette);
        if (nom.contains(fourchette))
            nom.replace(fourchette, TexteFourchetteMasque(Valeur(QLatin1String(f.Debut)), Valeur(QLatin1String(f.Fin))));
    }
    // The placeholders below need an open dossier; without one they stay in the name as written.
    if (!EstDossierOuvert())
        return nom;
    const TEnregDossier& dossier = DataModuleBDDCommun()->EnregDossier();
    const TDateTime debutN = DateDebutExerciceEnCours(), finN = DateFinExerciceEnCours();
    const QString aujourdhui = DateToStr(Date());
    auto remplacer = [&nom](const char* Code, const QString& Valeur) {
        nom.replace(QLatin1String(Code), Valeur, Qt::CaseSensitive);
    };
    // From here on a recorded value has priority: a [DATE_FIN] given by the listing was already
    // replaced, so the fiscal year's end no longer finds the placeholder.
    remplacer("[CODE_DOSSIER]", dossier.DOS_CODE);
    remplacer("[DATE_DEX_N]", DateToStr(debutN));
    remplacer("[DATE_FEX_N]", DateToStr(finN));
    remplacer("[NOM_DOSSIER]", NomDossierEnCours());
    remplacer("[TITRE_DOSSIER]", TitreDossierEnCours().trimmed());
    remplacer("[RS_DOSSIER]", dossier.DOS_RS);
    // The year is that of the end date: a year from July 2023 to June 2024 gives 2024.
    remplacer("[ANNEE_FEX_N]", QString::number(YearOf(finN)));
    remplacer("[DATE]", aujourdhui);
    remplacer("[EDIT_DATE]", aujourdhui);
    if (EstPaieEnCours()) {
        const TServicesMasqueDocument& s = ServicesMasqueDocument();
        // Calling an empty std::function throws, hence the test; the placeholder then stays in the
        // name.
        if (s.MillesimeDossierPaie)
            remplacer("[MILLESIME]", QString::number(s.MillesimeDossierPaie()));
        if (s.BornesPeriode) {
            const QString debut = DateToStr(s.BornesPeriode(1).Deb), fin = DateToStr(s.BornesPeriode(12).Fin);
            remplacer("[DATE_DEB_N]", debut);
            remplacer("[DATE_DEB]", debut);
            remplacer("[DATE_FIN_N]", fin);
            remplacer("[DATE_FIN]", fin);
        }
        // Payroll stops here, so [SITUATION], [DATE_REV] and [CPT_CLIE] are not expanded for it.
        return nom;
    }
    remplacer("[SITUATION]", LibelleSituation());
    remplacer("[DATE_DEB_N]", DateToStr(debutN));
    remplacer("[DATE_DEB]", DateToStr(debutN));
    remplacer("[DATE_FIN_N]", DateToStr(finN));
    remplacer("[DATE_FIN]", DateToStr(finN));
    const TDateTime revision = DateRevision();
    // A zero date means no review date and is written as nothing, not as the calendar's day zero.
    remplacer("[DATE_REV]", revision == 0 ? QString() : DateToStr(revision));
    if (!Compte.isEmpty())
        remplacer("[CPT_CLIE]", Compte);
    return nom;
}

QString TMasqueDocument::NomDocument(const QString& FctCode, const QString& NomDocParDefaut, bool Corriger,
                                     const QString& Compte)
{
    QString nom;
    if (!FctCode.isEmpty()) {
        const QString masque = ValeurFonctionCommun(QStringLiteral("PLAN_CLASSEMENT"), QStringLiteral("PC_MASQUE"), FctCode);
        if (!masque.trimmed().isEmpty()) {
            nom = DevelopperMasque(masque, NomDocParDefaut, Compte);
            // Stripped after the expansion, because recorded values such as titles can bring in
            // forbidden characters as well as the mask.
            if (Corriger)
                nom = KWEFichier::SupprimerCaracteresInterdit(nom);
        }
    }
    // A mask made only of placeholders with empty values ends up blank and is treated as if there
    // were no mask.
    if (!nom.trimmed().isEmpty())
        return nom;
    if (!NomDocParDefaut.isEmpty())
        return NomDocParDefaut;
    const QString libelle = LibelleFonctionCommun(FctCode);
    return libelle.isEmpty() ? TitreApplication() : libelle;
}

TDateTime TMasqueDocument::DateGed(const QString& FctCode) const
{
    TDateTime d = DateListeMasque(*this, QStringLiteral("[DATE_FIN]"));
    if (d == 0)
        d = DateListeMasque(*this, QStringLiteral("[DATE_DEB]"));
    const QString fct = FctCode.trimmed();
    const auto& estRevision = ServicesMasqueDocument().EstFonctionProgrammeRevision;
    // The callback comes last in the test, so it runs only with no recorded date, an open dossier,
    // accounting running and a function code to look up.
    if (d == 0 && EstDossierOuvert() && ApplisEnCours().Contient(aCompta) && !fct.isEmpty() && estRevision &&
        estRevision(fct))
        d = DateRevision();
    return d;
}
