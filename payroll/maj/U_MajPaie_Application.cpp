/*
 * Brings the payroll base DB_C_PAIE up to the version published in the reference base, first with
 * data lines read from an exported file, then with registered migration functions. MettreAJour
 * drives it: it compares the two versions, exports the lines, saves a copy of the base, applies
 * the lines inside one transaction and then gives each migration a transaction of its own.
 * AppliquerLignes parses the file and hands each line to TApplication, which picks a handler from
 * the domain letter. The handlers write to the base and add texts to the report lists of TMajPaie,
 * which MontrerRapportMaj displays afterwards. Migrations must be registered through
 * DefinirMigrationsMajPaie before MettreAJour runs, or none are executed.
 */
#include "payroll/maj/U_MajPaie_Application.h"

#include "clientservice/ged/F_IntErreurs.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/U_Caisses.h"
#include "payroll/routines/U_Paie.h"
#include "payroll/donnees/U_RequetesLieesPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>
#include <array>
#include <sqlite3.h>

namespace {

// The list is a function-local static, built at the first call, so it can be filled during
// start-up without depending on the initialisation order of other files.
TMigrationsPaie& MigrationsEnregistrees()
{
    static TMigrationsPaie m;
    return m;
}

// The names under which the two bases are looked up: the writes of TApplication go to the first,
// while the second is read for known rubriques and for the version to reach.
const QString KCommunMaj = QStringLiteral("DB_C_PAIE");
const QString KReferenceMaj = QStringLiteral("DB_C_PAIEZX");

// Raises instead of returning null, so callers can hold a reference and need no test of their own.
TKWEDataBase& BaseMaj(const QString& Nom)
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(Nom);
    if (!b)
        throw EGestion(Format(QStringLiteral("Base de données \"%s\" introuvable !"), {Nom}));
    return *b;
}

// A base without an engine object counts as local. SauvegarderCommun relies on this to decide
// whether there is a file to copy.
bool SurServeurMaj(TKWEDataBase& Base) { return Base.Moteur() && Base.Moteur()->NomMoteur() == QLatin1String("MySQL"); }

// The sub-fields of a value ("!"); a missing one reads as empty.
class TSousChamps {
public:
    // An empty value still splits into one empty sub-field. Positions are counted from 0: "A!B"
    // gives "A" at 0 and "B" at 1.
    explicit TSousChamps(const QString& Valeur) : FChamps(Valeur.split(QLatin1Char('!'))) {}
    // QStringList::value returns an empty string for an index out of range, so a line with fewer
    // "!" than expected reads without a bounds check.
    QString operator[](int i) const { return FChamps.value(i); }

private:
    QStringList FChamps;
};

// A Jet Boolean literal of an update file as a value.
bool BooleenJetMaj(const QString& Texte)
{
    // Case and surrounding spaces do not matter: " vrai " is true.
    const QString t = Texte.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("VRAI") || t == QLatin1String("YES") || t == QLatin1String("ON") ||
        t == QLatin1String("-1"))
        return true;
    // Empty text is false, so an omitted flag is accepted. Anything outside the two lists raises,
    // "1" included, since true is written "-1" here.
    if (t.isEmpty() || t == QLatin1String("FALSE") || t == QLatin1String("FAUX") || t == QLatin1String("NO") ||
        t == QLatin1String("OFF") || t == QLatin1String("0"))
        return false;
    throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur booléenne correcte"), {Texte}));
}

// Reads an integer that has to fit one byte. Out of range it raises rather than truncating: 255
// passes, 256 does not.
int OctetMaj(const QString& Texte)
{
    const int v = LireEntierMaj(Texte);
    if (v < 0 || v > 255)
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas un élément correct (0 à 255)"), {Texte}));
    return v;
}

// The position is the data: update lines store a 1-based index into this table, so "1" is ADD, "4"
// is MUL and "11" is "=". Reordering or inserting an entry would change the meaning of existing
// files; a new one belongs at the end.
const std::array<const char*, 20> KOperateursMaj{"ADD", "SOU", "DIV", "MUL", "CEN", "MIL", "TRA", "TRC", "MIN", "MAX",
                                              "=",   ">",   "<",   "N=",  "N>",  "N<",  "VAS", "SAI", "CUM", "CFE"};
// Indexed from 1 in the same way: "1" gives "B" and "5" gives "K".
const std::array<const char*, 9> KNaturesMaj{"B", "C", "M", "V", "K", "S", "L", "E", "F"};

template <size_t N>
QString DepuisIndiceMaj(const std::array<const char*, N>& Tableau, const QString& Indice)
{
    // An index that is unreadable, below 1 or beyond the table yields an empty code and no
    // exception. That differs from OctetMaj, so a wrong operator or nature does not stop the line.
    int i = 0;
    if (!TryLireEntierMaj(Indice.trimmed(), i) || i < 1 || i > int(N))
        return QString();
    return QString::fromLatin1(Tableau[size_t(i - 1)]);
}

// An amount of a variable line: a decimal number with three implied decimals, four with "$".
Currency MontantVariableMaj(const QString& Texte, bool QuatreDecimales)
{
    // "12345" gives 12.345, or 1.2345 with four decimals. The text itself has to be a valid amount
    // before the division.
    const Currency c = StrToCurr(Texte.trimmed());
    return c / int64_t(QuatreDecimales ? 10000 : 1000);
}

// A date of a plan line: the locale's short date, the null date when empty or unreadable.
TDateTime DatePlanMaj(const QString& Texte)
{
    TDateTime d = NullDate;
    if (!TryStrToDate(Texte.trimmed(), d))
        return NullDate;
    return d;
}

// Folder settings and file names may carry Windows separators, while Qt works with "/" on each
// platform.
QString CheminLocalMaj(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

bool LireLignesMaj(const QString& Chemin, QStringList& Lignes)
{
    // Reads the whole file as ANSI text and cuts it into lines. On a read failure it returns false
    // before touching Lignes.
    QByteArray octets;
    int erreur = 0;
    if (!TFichierSur::Lire(CheminLocalMaj(Chemin), octets, erreur))
        return false;
    QString texte = AnsiToString(octets);
    // Line ends are unified first, otherwise each line of a Windows file would keep a trailing
    // carriage return in its last sub-field.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Lignes = texte.split(QLatin1Char('\n'));
    // The final line end is a terminator and not an extra line: "a\r\nb\r\n" gives two lines and
    // an empty file gives none. Just one empty entry is dropped, so blank lines before it remain.
    if (!Lignes.isEmpty() && Lignes.last().isEmpty())
        Lignes.removeLast();
    return true;
}

// The file of that name in the folder, whatever the case of its letters; the name as given when
// none is there.
QString FichierSansCasseMaj(const QString& Dossier, const QString& Nom)
{
    // Hidden and system files are listed too, so a file with those attributes is still found. With
    // several spellings in the folder, the first one listed wins.
    const QDir d(CheminLocalMaj(Dossier));
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(Nom, Qt::CaseInsensitive) == 0)
            return d.filePath(f);
    return d.filePath(Nom);
}

// VERSION_SOCIALE's one row set to Version.
void EcrireVersionSociale(TKWEDataBase& Commun, int Version)
{
    // Delete then insert, so the table ends with one row whatever it held. Call it inside a
    // transaction: a failure between the two statements would otherwise leave no row, which
    // MettreAJour reads as version 0.
    TRequetesLieesPaie c(Commun);
    c.Executer(QStringLiteral("DELETE * FROM VERSION_SOCIALE"));
    c.Executer(QStringLiteral("INSERT INTO VERSION_SOCIALE (VER_NUM) VALUES (:VER_NUM)"), {{QStringLiteral("VER_NUM"), Variant(Version)}});
}

} // namespace

void DefinirMigrationsMajPaie(TMigrationsPaie M)
{
    // MettreAJour runs the migrations in this order and takes the first remaining one as the
    // lowest version, so the sort is required. Being stable, it keeps migrations of equal version
    // in the order they were given.
    std::stable_sort(M.begin(), M.end(), [](const TMigrationPaie& a, const TMigrationPaie& b) { return a.Version < b.Version; });
    // Replaces the whole list; a second call does not add to the first.
    MigrationsEnregistrees() = std::move(M);
}
// Returns the live list, sorted by version, and not a copy: a later DefinirMigrationsMajPaie
// changes what the reference shows.
const TMigrationsPaie& MigrationsMajPaie() { return MigrationsEnregistrees(); }

// ---- The application of the lines, domain by domain ----
class TMajPaie::TApplication {
public:
    // Both bases are resolved here, so a missing one raises before any line has been applied. The
    // object keeps a reference to its TMajPaie and must not outlive it.
    TApplication(TMajPaie& Maj)
        : M(Maj)
        , C(BaseMaj(KCommunMaj))
        , ZX(BaseMaj(KReferenceMaj))
    {
    }

    // Chooses the handler by the one-letter code of the domain. Apart from the failures that
    // Rubrique and PlanPaie catch themselves, a handler's exception leaves this method and
    // interrupts the run.
    void Ligne(const TypeMajPaie& L)
    {
        TAttente& a = *M.FAttente;
        const QString debut = QStringLiteral("Traitement en cours... ");
        switch (CodeDomaine(L.Domaine).unicode()) {
        case 'R':
            a.SetTexte(debut + QStringLiteral("Rubriques"));
            Rubrique(L);
            break;
        case 'P':
            a.SetTexte(debut + QStringLiteral("Plans de paie"));
            PlanPaie(L);
            break;
        case 'O':
            a.SetTexte(debut + QStringLiteral("Paramètres OD-DUCS"));
            ParamODDucs(L);
            break;
        case 'L':
            a.SetTexte(debut + QStringLiteral("Libellés"));
            Libelle(L);
            break;
        case 'B':
            a.SetTexte(debut + QStringLiteral("Libellés DUCS"));
            LibelleDucs(L);
            break;
        case 'V':
            a.SetTexte(debut + QStringLiteral("Variable"));
            Variable(L);
            break;
        case 'F':
            a.SetTexte(debut + QStringLiteral("Fichier"));
            Fichier(L);
            break;
        case 'S':
            a.SetTexte(QStringLiteral("Rubrique"));
            SuppressionRubrique(L);
            break;
        case 'C':
            a.SetTexte(QStringLiteral("Ligne de caisse"));
            LigneCaisse(L);
            break;
        // A line of an unknown domain is passed over without a message, so the rest of the file
        // still applies.
        default:
            break;
        }
    }

private:
    // Runs a counting query and returns its first column. No row or a null reads as 0, so callers
    // can test the result directly.
    int Compter(TRequetesLieesPaie& B, const QString& Texte, const TValeursLiees& V)
    {
        auto q = B.Lire(Texte, V);
        return q->Eof() || q->Fields()[0]->IsNull() ? 0 : q->Fields()[0]->AsInteger();
    }
    // Known in either base is enough, and the common base is queried just when the reference base
    // does not have the code. Rubrique is stricter and checks the common base alone before adding
    // a line.
    bool RubriqueExiste(int Rub)
    {
        const QString t = QStringLiteral("SELECT count(RUB_CODE) as NbEnreg FROM RUBRIQUE WHERE RUB_CODE=:RUB_CODE ");
        const TValeursLiees v{{QStringLiteral("RUB_CODE"), Variant(Rub)}};
        return Compter(ZX, t, v) > 0 || Compter(C, t, v) > 0;
    }
    bool TypeBordereauExiste(const QString& Tb)
    {
        return Compter(C, QStringLiteral("SELECT count(TB_CODE) as NbEnreg FROM TYPE_BORDEREAU WHERE TB_CODE=:TB_CODE "),
                       {{QStringLiteral("TB_CODE"), Variant(Tb)}}) > 0;
    }
    // Creates a TYPE_BORDEREAU row holding nothing but its code when that code is new. InsererPOD
    // and LibelleDucs call it before they insert a row that names the code. A blank code does
    // nothing.
    void AssurerTypeBordereau(const QString& Tb)
    {
        const QString t = Tb.trimmed();
        if (!t.isEmpty() && !TypeBordereauExiste(t))
            C.Executer(QStringLiteral("INSERT INTO TYPE_BORDEREAU(TB_CODE) VALUES(:TB_CODE) "), {{QStringLiteral("TB_CODE"), Variant(t)}});
    }

    // ---- RUB ----
    void Rubrique(const TypeMajPaie& L)
    {
        // AJOU adds one line to a rubrique, ASUP deletes a line or the whole rubrique, and other
        // commands are ignored. The key carries the rubrique code and the options carry the line's
        // order.
        const bool ajout = L.Commande == QLatin1String("AJOU");
        if (!ajout && L.Commande != QLatin1String("ASUP"))
            return;
        const int rub = LireEntierMaj(L.Cle);
        const int ordre = LireEntierMaj(L.Options);
        // The order of the entries matters: cle[0] is used alone below, where a query binds
        // nothing but RUB_CODE.
        const TValeursLiees cle{{QStringLiteral("RUB_CODE"), Variant(rub)}, {QStringLiteral("LR_ORDRE"), Variant(ordre)}};
        if (!ajout) {
            // A failing delete is ignored and reports nothing.
            try {
                if (ordre == 0) {
                    C.Executer(QStringLiteral("DELETE * FROM RUBRIQUE WHERE (RUB_CODE = :RUB_CODE) "), {cle[0]});
                    M.RapportRubrique << Format(QStringLiteral(" - Rubrique %d: Suppression de la rubrique."), {rub});
                } else {
                    C.Executer(QStringLiteral("DELETE * FROM LIGNE_RUBRIQUE WHERE (RUB_CODE = :RUB_CODE) AND (LR_ORDRE = :LR_ORDRE) "), cle);
                    M.RapportRubrique << Format(QStringLiteral(" - Rubrique %d: Suppression de la ligne %d"), {rub, ordre});
                }
            } catch (const Exception& e) {
                KWELog::Signaler(QStringLiteral("TMajPaie.MettreAJour -> ") + e.Message());
            }
            return;
        }
        // Sub-field 0 is the note and 1 the operator, followed by three groups of nature,
        // reference and byte at 2-4, 5-7 and 8-10. "Note!4!1!..." therefore stores MUL as operator
        // and B as first nature. All are converted before the existence test, so a byte out of
        // range raises even for a line that would have been skipped.
        const TSousChamps v(L.Valeur);
        TValeursLiees valeurs{{QStringLiteral("LR_OPE"), Variant(DepuisIndiceMaj(KOperateursMaj, v[1]))},
                              {QStringLiteral("LR_F1"), Variant(DepuisIndiceMaj(KNaturesMaj, v[2]))},
                              {QStringLiteral("LR_R1"), Variant(LireEntierMaj(v[3]))},
                              {QStringLiteral("LR_E1"), Variant(OctetMaj(v[4]))},
                              {QStringLiteral("LR_F2"), Variant(DepuisIndiceMaj(KNaturesMaj, v[5]))},
                              {QStringLiteral("LR_R2"), Variant(LireEntierMaj(v[6]))},
                              {QStringLiteral("LR_E2"), Variant(OctetMaj(v[7]))},
                              {QStringLiteral("LR_F3"), Variant(DepuisIndiceMaj(KNaturesMaj, v[8]))},
                              {QStringLiteral("LR_R3"), Variant(LireEntierMaj(v[9]))},
                              {QStringLiteral("LR_E3"), Variant(OctetMaj(v[10]))},
                              {QStringLiteral("LR_ORDRE"), Variant(ordre)},
                              {QStringLiteral("LR_NOTE"), Variant(v[0])},
                              {QStringLiteral("RUB_CODE"), Variant(rub)}};
        // The parent rubrique must already be in the common base and the order must be free. An
        // existing line is never overwritten, so replacing one takes an ASUP followed by an AJOU,
        // and applying the same AJOU twice changes nothing.
        if (Compter(C, QStringLiteral("SELECT COUNT(RUB_CODE) As NB_ENREG FROM RUBRIQUE WHERE (RUB_CODE = :RUB_CODE) "), {cle[0]}) == 0 ||
            Compter(C, QStringLiteral("SELECT COUNT(LR_ORDRE) As NB_ENREG FROM LIGNE_RUBRIQUE WHERE (RUB_CODE = :RUB_CODE) AND (LR_ORDRE = "
                                      ":LR_ORDRE) "),
                    cle) > 0)
            return;
        C.Executer(QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (LR_OPE, LR_F1, LR_R1, LR_E1, LR_F2, LR_R2, LR_E2, LR_F3, LR_R3, LR_E3, "
                                  "LR_ORDRE, LR_NOTE, RUB_CODE) VALUES (:LR_OPE, :LR_F1, :LR_R1, :LR_E1, :LR_F2, :LR_R2, :LR_E2, "
                                  ":LR_F3, :LR_R3, :LR_E3, :LR_ORDRE, :LR_NOTE, :RUB_CODE)"),
                   valeurs);
        // Added after the insert, so the report does not list a line that was skipped.
        M.RapportRubrique << Format(QStringLiteral(" - Rubrique %d: Ajout de la ligne %d."), {rub, ordre});
    }

    // ---- PLP ----
    void PlanPaie(const TypeMajPaie& L)
    {
        // Adds a rubrique to one payroll plan or to all of them. The options must be numeric even
        // when they set no condition; otherwise the line is dropped before anything is read.
        int condition = 0;
        if (L.Commande != QLatin1String("AJOU") || !TryLireEntierMaj(L.Options, condition))
            return;
        // Any failure inside the line abandons it silently.
        try {
            // The rubrique code is the first four characters of the value, whatever follows them.
            const int rub = LireEntierMaj(L.Valeur.left(4));
            if (!RubriqueExiste(rub))
                return;
            // A key starting with "*" becomes empty, which selects every plan below. Any other key
            // names a single plan, and an unknown plan leaves the list empty.
            const QString cle = L.Cle.startsWith(QLatin1Char('*')) ? QString() : L.Cle;
            // The text is compared, not the number: "0000" means no condition, while "0" would
            // demand a plan that already contains rubrique 0.
            const bool sansCondition = L.Options == QLatin1String("0000");
            QStringList plans;
            if (cle.isEmpty()) {
                // The codes are gathered into a list first, so this reader is finished before
                // LIGNE_PLAN_PAIE is written.
                for (auto q = C.Lire(QStringLiteral("SELECT PP_CODE FROM PLAN_PAIE ORDER BY PP_CODE")); !q->Eof(); q->Next())
                    plans << q->FieldByName(QStringLiteral("PP_CODE"))->AsString();
            } else if (C.Existe(QStringLiteral("SELECT PP_CODE FROM PLAN_PAIE WHERE (PP_CODE = :PP_CODE)"),
                                {{QStringLiteral("PP_CODE"), Variant(cle)}}))
                plans << cle;
            // With a condition, a plan stays in the list when it already contains that rubrique.
            // Options "0100" keep the plans that have rubrique 100.
            if (!sansCondition)
                plans.removeIf([&](const QString& Plan) {
                    return Compter(C, QStringLiteral("SELECT Count(RUB_CODE) as NBENREG FROM LIGNE_PLAN_PAIE WHERE ((PP_CODE=:PP_CODE) and "
                                                     "(RUB_CODE=:RUB_CODE)) "),
                                   {{QStringLiteral("PP_CODE"), Variant(Plan)}, {QStringLiteral("RUB_CODE"), Variant(condition)}}) == 0;
                });
            const TSousChamps v(L.Valeur);
            const QString lib = v[1], tb = v[3];
            for (const QString& plan : plans) {
                // The same rubrique may appear in a plan under different TB_CODE values, so a
                // duplicate means the same plan, TB_CODE and rubrique. A plan that has it is
                // skipped and the loop goes on with the others.
                if (Compter(C, QStringLiteral("SELECT Count(RUB_CODE) as NBENREG FROM LIGNE_PLAN_PAIE WHERE ((PP_CODE=:PP_CODE) and (TB_CODE "
                                              "= :TB_CODE) and (RUB_CODE=:RUB_CODE)) "),
                            {{QStringLiteral("PP_CODE"), Variant(plan)},
                             {QStringLiteral("TB_CODE"), Variant(tb)},
                             {QStringLiteral("RUB_CODE"), Variant(rub)}}) > 0)
                    continue;
                // The accounts come from sub-fields 5 to 8 and the validity dates from 11 and 12,
                // where an unreadable date becomes the null date. LPP_NAT_ASS and LPP_CODE_ORG are
                // written empty because the line does not supply them.
                C.Executer(QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE(LPP_CPT_SAL_DEB, LPP_CPT_SAL_CRE, LPP_CPT_PAT_DEB, LPP_CPT_PAT_CRE, "
                                          "LPP_NAT_ASS, LPP_CODE_ORG, TB_CODE, LD_CODE, PP_CODE, RUB_CODE, LPP_CODE_SPEC, LPP_CODE_QUAL, "
                                          "LPP_PER_DEB_VAL, LPP_PER_FIN_VAL) VALUES (:LPP_CPT_SAL_DEB, :LPP_CPT_SAL_CRE, :LPP_CPT_PAT_DEB, "
                                          ":LPP_CPT_PAT_CRE, :LPP_NAT_ASS, :LPP_CODE_ORG, :TB_CODE, :LD_CODE, :PP_CODE, :RUB_CODE, "
                                          ":LPP_CODE_SPEC, :LPP_CODE_QUAL, :LPP_PER_DEB_VAL, :LPP_PER_FIN_VAL)"),
                           {{QStringLiteral("LPP_CPT_SAL_DEB"), Variant(v[5])},
                            {QStringLiteral("LPP_CPT_SAL_CRE"), Variant(v[6])},
                            {QStringLiteral("LPP_CPT_PAT_DEB"), Variant(v[7])},
                            {QStringLiteral("LPP_CPT_PAT_CRE"), Variant(v[8])},
                            {QStringLiteral("LPP_NAT_ASS"), Variant(QString())},
                            {QStringLiteral("LPP_CODE_ORG"), Variant(QString())},
                            {QStringLiteral("TB_CODE"), Variant(tb)},
                            {QStringLiteral("LD_CODE"), Variant(v[4])},
                            {QStringLiteral("PP_CODE"), Variant(plan)},
                            {QStringLiteral("RUB_CODE"), Variant(rub)},
                            {QStringLiteral("LPP_CODE_SPEC"), Variant(v[9])},
                            {QStringLiteral("LPP_CODE_QUAL"), Variant(v[10])},
                            {QStringLiteral("LPP_PER_DEB_VAL"), Variant::FromDate(DatePlanMaj(v[11]))},
                            {QStringLiteral("LPP_PER_FIN_VAL"), Variant::FromDate(DatePlanMaj(v[12]))}});
                M.RapportPlanPaie << Format(QStringLiteral(" - Plan de paie: %s. Ajout de la rubrique %d %s %s"), {plan, rub, tb, lib});
            }
        } catch (const Exception& e) {
            // The exception stops here, so the surrounding transaction can still be committed. If
            // the third plan fails, the inserts and report texts of the first two remain.
            KWELog::Signaler(QStringLiteral("TMajPaie.MettreAJour -> ") + e.Message());
        }
    }

    // ---- POD ----
    struct TParamODDucs {
        // The value -1 marks a line that could not be read; EstVide treats any code of 0 or less
        // as empty.
        int RubCode = -1;
        std::array<QString, 6> Comptes;   // SAL_DEB, SAL_CRE, CHG_DEB, CHG_CRE, ICP_DEB, ICP_CRE
        QString TbCode, LdCode, CodeSpec, CodeQual, CodeOrg, NatAss;
        bool Exclure = false;
    };
    // Turns a line into a parameter record. The key gives the rubrique and the value gives the
    // rest by position.
    static TParamODDucs LireParamODDucs(const TypeMajPaie& L)
    {
        TParamODDucs p;
        try {
            p.RubCode = LireEntierMaj(L.Cle.trimmed());
            const TSousChamps v(L.Valeur);
            // The line supplies the first four accounts. Positions 4 and 5 are not read, so
            // Comptes[4] and Comptes[5] stay empty unless ParamODDucs fills them from the base.
            for (int i = 0; i < 4; ++i)
                p.Comptes[size_t(i)] = v[i].trimmed();
            p.TbCode = v[6].trimmed();
            p.LdCode = v[7].trimmed();
            p.CodeSpec = v[8].trimmed();
            p.CodeQual = v[9].trimmed();
            p.Exclure = BooleenJetMaj(v[10]);
            p.CodeOrg = v[11].trimmed();
            p.NatAss = v[12].trimmed();
        } catch (const Exception&) {
            // Resets the whole record, so a half-read line never passes for a complete one. An
            // incorrect boolean at position 10 is enough to cause it.
            p = TParamODDucs();
        }
        return p;
    }
    // Tells whether there is nothing worth storing. A record whose sole content is Exclure = true
    // is not empty, because the exclusion is information in itself.
    static bool EstVide(const TParamODDucs& p)
    {
        if (p.RubCode <= 0)
            return true;
        for (const QString& c : p.Comptes)
            if (!c.isEmpty())
                return false;
        for (const QString* t : {&p.TbCode, &p.LdCode, &p.CodeSpec, &p.CodeQual, &p.CodeOrg, &p.NatAss})
            if (!t->isEmpty())
                return false;
        return !p.Exclure;
    }
    // One list serves both the INSERT and the UPDATE, so a column added to PARAM_OD_DUCS has to be
    // added here and in both statements. The indices follow the order given beside Comptes.
    TValeursLiees ValeursPOD(const TParamODDucs& p)
    {
        return {{QStringLiteral("RUB_CODE"), Variant(p.RubCode)},
                {QStringLiteral("POD_SAL_DEB"), Variant(p.Comptes[0])},
                {QStringLiteral("POD_SAL_CRE"), Variant(p.Comptes[1])},
                {QStringLiteral("POD_CHG_DEB"), Variant(p.Comptes[2])},
                {QStringLiteral("POD_CHG_CRE"), Variant(p.Comptes[3])},
                {QStringLiteral("POD_ICP_DEB"), Variant(p.Comptes[4])},
                {QStringLiteral("POD_ICP_CRE"), Variant(p.Comptes[5])},
                {QStringLiteral("POD_EXCLURE"), Variant(p.Exclure)},
                {QStringLiteral("POD_NAT_ASS"), Variant(p.NatAss)},
                {QStringLiteral("POD_CODE_ORG"), Variant(p.CodeOrg)},
                {QStringLiteral("TB_CODE"), Variant(p.TbCode)},
                {QStringLiteral("LD_CODE"), Variant(p.LdCode)},
                {QStringLiteral("POD_CODE_SPEC"), Variant(p.CodeSpec)},
                {QStringLiteral("POD_CODE_QUAL"), Variant(p.CodeQual)}};
    }
    // Creates the missing TYPE_BORDEREAU row first, whereas ModifierPOD gives up when the code is
    // unknown.
    void InsererPOD(const TParamODDucs& p)
    {
        AssurerTypeBordereau(p.TbCode);
        C.Executer(QStringLiteral("INSERT INTO PARAM_OD_DUCS(RUB_CODE, POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, POD_CHG_CRE, POD_ICP_DEB, "
                                  "POD_ICP_CRE, POD_EXCLURE, POD_NAT_ASS, POD_CODE_ORG, TB_CODE, LD_CODE, POD_CODE_SPEC, POD_CODE_QUAL) "
                                  "VALUES(:RUB_CODE, :POD_SAL_DEB, :POD_SAL_CRE, :POD_CHG_DEB, :POD_CHG_CRE, :POD_ICP_DEB, :POD_ICP_CRE, "
                                  ":POD_EXCLURE, :POD_NAT_ASS, :POD_CODE_ORG, :TB_CODE, :LD_CODE, :POD_CODE_SPEC, :POD_CODE_QUAL )"),
                   ValeursPOD(p));
        M.RapportParamODDucs << Format(QStringLiteral("  - Ajout du paramètrage OD et DUCS pour la rubrique %d."), {p.RubCode});
    }
    void ModifierPOD(const TParamODDucs& p)
    {
        // An unknown TB_CODE abandons the change with neither report nor error. An empty one is
        // allowed and clears the column.
        if (!p.TbCode.isEmpty() && !TypeBordereauExiste(p.TbCode))
            return;
        C.Executer(QStringLiteral("UPDATE PARAM_OD_DUCS SET LD_CODE = :LD_CODE, TB_CODE = :TB_CODE, POD_CODE_SPEC = :POD_CODE_SPEC, "
                                  "POD_CODE_QUAL = :POD_CODE_QUAL, POD_EXCLURE = :POD_EXCLURE, POD_NAT_ASS = :POD_NAT_ASS, POD_CODE_ORG "
                                  "= :POD_CODE_ORG,  POD_SAL_DEB = :POD_SAL_DEB, POD_SAL_CRE = :POD_SAL_CRE, POD_CHG_DEB = "
                                  ":POD_CHG_DEB, POD_CHG_CRE = :POD_CHG_CRE, POD_ICP_DEB = :POD_ICP_DEB, POD_ICP_CRE  = :POD_ICP_CRE "
                                  "WHERE (RUB_CODE = :RUB_CODE) "),
                   ValeursPOD(p));
        M.RapportParamODDucs << Format(QStringLiteral("  - Modification du paramètrage OD DUCS pour la rubrique %d."), {p.RubCode});
    }
    void SupprimerPOD(int Rub)
    {
        // The report text is added whether or not a row was there to delete.
        C.Executer(QStringLiteral("DELETE FROM PARAM_OD_DUCS WHERE (RUB_CODE=:RUB_CODE) "), {{QStringLiteral("RUB_CODE"), Variant(Rub)}});
        M.RapportParamODDucs << Format(QStringLiteral("  - Suppression du paramètrage OD DUCS pour la rubrique %d."), {Rub});
    }
    // The three commands share the row read at the start: AJOU needs it absent, AMOD merges with
    // it or creates it, and ASUP deletes it.
    void ParamODDucs(const TypeMajPaie& L)
    {
        TParamODDucs p = LireParamODDucs(L);
        const TValeursLiees cle{{QStringLiteral("RUB_CODE"), Variant(p.RubCode)}};
        // The columns are selected in the order of Comptes, because the AMOD branch copies them by
        // index.
        auto q = C.Lire(QStringLiteral("SELECT  POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, POD_CHG_CRE, POD_ICP_DEB, POD_ICP_CRE FROM "
                                       "PARAM_OD_DUCS WHERE (RUB_CODE = :RUB_CODE)"),
                        cle);
        const bool existe = !q->Eof();
        if (L.Commande == QLatin1String("AJOU")) {
            // Four conditions for an addition: a readable code, a rubrique known in one of the
            // bases, something to store, and no row yet. An existing setting is left as it is.
            if (p.RubCode > 0 && RubriqueExiste(p.RubCode) && !EstVide(p) && !existe)
                InsererPOD(p);
        } else if (L.Commande == QLatin1String("AMOD")) {
            if (existe) {
                // The firm's accounts win.
                for (int i = 0; i < 6; ++i) {
                    // If the base holds account 641100 and the line brings 641000, 641100 is kept.
                    // The line's account is used just where the base has none.
                    const QString c = q->Fields()[i]->AsString();
                    if (!c.isEmpty())
                        p.Comptes[size_t(i)] = c;
                }
                // The accounts have been copied out by now; the reader is released before the same
                // table is written.
                q.reset();
                ModifierPOD(p);
            } else {
                q.reset();
                InsererPOD(p);
            }
            // Without an LD_CODE the row may have ended up with no content. It is read again from
            // the base, since ModifierPOD may have declined the change, and an empty row is
            // removed.
            if (p.LdCode.isEmpty()) {
                auto r = C.Lire(QStringLiteral("SELECT POD_SAL_DEB, POD_SAL_CRE, POD_CHG_DEB, POD_CHG_CRE, POD_ICP_DEB, POD_ICP_CRE, "
                                               "POD_EXCLURE, POD_NAT_ASS, POD_CODE_ORG, TB_CODE, LD_CODE, POD_CODE_SPEC, POD_CODE_QUAL FROM "
                                               "PARAM_OD_DUCS WHERE (RUB_CODE=:RUB_CODE) "),
                                cle);
                bool vide = true;
                if (!r->Eof()) {
                    for (int i = 0; i < r->FieldCount() && vide; ++i) {
                        TField* f = r->Fields()[i];
                        // POD_EXCLURE is judged as a boolean, empty meaning false; the other
                        // columns are judged by their text. The loop stops at the first column
                        // with content.
                        vide = f->FieldName() == QLatin1String("POD_EXCLURE") ? !f->AsBoolean() : f->AsString().isEmpty();
                    }
                }
                r.reset();
                if (vide)
                    SupprimerPOD(p.RubCode);
            }
        } else if (L.Commande == QLatin1String("ASUP")) {
            q.reset();
            SupprimerPOD(p.RubCode);
        }
    }

    // ---- LIB ----
    void Libelle(const TypeMajPaie& L)
    {
        // Handles labels of type B, keyed by rubrique code. The text is the first sub-field, so
        // anything after a "!" is dropped.
        const int code = LireEntierMaj(L.Cle);
        const QString lib = TSousChamps(L.Valeur)[0];
        const TValeursLiees cle{{QStringLiteral("LIB_TYPE"), Variant(QStringLiteral("B"))}, {QStringLiteral("LIB_CODE"), Variant(code)}};
        // A lambda, so the query runs just for the commands that need the answer; ASUP does
        // without it.
        const auto existe = [&] {
            return Compter(C, QStringLiteral("SELECT COUNT(LIB_CODE) As NBENREG FROM LIBELLE WHERE ((LIB_TYPE=:LIB_TYPE) AND "
                                             "(LIB_CODE=:LIB_CODE)) "),
                           cle) > 0;
        };
        if (L.Commande == QLatin1String("AJOU")) {
            // The rubrique may be known in either base, but an existing label is kept; changing it
            // takes AMOD.
            if (!RubriqueExiste(code) || existe())
                return;
            C.Executer(QStringLiteral("INSERT INTO LIBELLE (LIB_TYPE, LIB_CODE, LIB_LIB) VALUES(:LIB_TYPE, :LIB_CODE, :LIB_LIB) "),
                       {cle[0], cle[1], {QStringLiteral("LIB_LIB"), Variant(lib)}});
            M.RapportLibelle << Format(QStringLiteral("  - Ajout du libellé: %d %s."), {code, lib});
        } else if (L.Commande == QLatin1String("AMOD")) {
            // A modification never creates: without a label the line is ignored.
            if (!existe())
                return;
            C.Executer(QStringLiteral("UPDATE LIBELLE SET LIB_LIB=:LIB_LIB WHERE ((LIB_TYPE=\"B\") AND (LIB_CODE=:LIB_CODE))"),
                       {{QStringLiteral("LIB_LIB"), Variant(lib)}, cle[1]});
            M.RapportLibelle << Format(QStringLiteral("  - Modification du libellé : %d."), {code});
        } else if (L.Commande == QLatin1String("ASUP")) {
            C.Executer(QStringLiteral("DELETE FROM LIBELLE WHERE ((LIB_TYPE=\"B\") AND (LIB_CODE=:LIB_CODE)) "), {cle[1]});
            M.RapportLibelle << Format(QStringLiteral("  - Suppression du libellé : %d."), {code});
        }
    }

    // ---- LOD ----
    void LibelleDucs(const TypeMajPaie& L)
    {
        // Both parts of the key come from the value, at positions 0 and 1; L.Cle is not used in
        // this domain. AJOU and ASUP are the two commands handled.
        const TSousChamps v(L.Valeur);
        const QString tb = v[0], ld = v[1], lib = v[2];
        const TValeursLiees cle{{QStringLiteral("TB_CODE"), Variant(tb)}, {QStringLiteral("LD_CODE"), Variant(ld)}};
        if (L.Commande == QLatin1String("AJOU")) {
            // The format and the two flags only when the rest of the value is not blank.
            const QString reste = L.Valeur.section(QLatin1Char('!'), 3);
            const bool suite = !reste.trimmed().isEmpty();
            if (Compter(C, QStringLiteral("SELECT COUNT(TB_CODE) as NBENREG FROM LIBELLE_DUCS WHERE ((TB_CODE=:TB_CODE) AND "
                                          "(LD_CODE=:LD_CODE)) "),
                        cle) > 0)
                return;
            // Comes after the duplicate test, so a line that is skipped does not create a
            // TYPE_BORDEREAU row either.
            AssurerTypeBordereau(tb);
            C.Executer(QStringLiteral("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF) VALUES(:TB_CODE, "
                                      ":LD_CODE, :LD_LIB, :LD_FORMAT, :LD_PLAF, :LD_DEPLAF) "),
                       {cle[0], cle[1],
                        {QStringLiteral("LD_LIB"), Variant(lib)},
                        {QStringLiteral("LD_FORMAT"), Variant(suite ? v[3] : QString())},
                        {QStringLiteral("LD_PLAF"), Variant(suite && v[4] == QLatin1String("TRUE"))},
                        {QStringLiteral("LD_DEPLAF"), Variant(suite && v[5] == QLatin1String("TRUE"))}});
            M.RapportLibelleDucs << Format(QStringLiteral("  - Ajout du libellé DUCS: %s %s %s."), {tb, ld, lib});
        } else if (L.Commande == QLatin1String("ASUP")) {
            C.Executer(QStringLiteral("DELETE FROM LIBELLE_DUCS WHERE ((TB_CODE=:TB_CODE) AND (LD_CODE=:LD_CODE)) "), cle);
            M.RapportLibelleDucs << Format(QStringLiteral("  - Suppression du libellé DUCS: %s %s."), {tb, ld});
        }
    }

    // ---- VAR ----
    void Variable(const TypeMajPaie& L)
    {
        // Maintains the values of a variable for one month. AMOD is carried out as a deletion
        // followed by the insertion that AJOU uses.
        const bool ajout = L.Commande == QLatin1String("AJOU"), modif = L.Commande == QLatin1String("AMOD"),
                   supp = L.Commande == QLatin1String("ASUP");
        if (!ajout && !modif && !supp)
            return;
        const int code = LireEntierMaj(L.Cle);
        const TSousChamps v(L.Valeur);
        QString nature = v[0];
        // A leading "$" says that the amounts have four implied decimals. It is removed before the
        // nature is stored: "$B" is saved as "B" and its amount "12345" as 1.2345.
        const bool quatre = nature.startsWith(QLatin1Char('$'));
        if (quatre)
            nature.remove(0, 1);
        // The label is copied from LIBELLE as it stands at this moment, so a LIB line for the same
        // code has to come earlier in the file to be taken into account. The braces release the
        // reader before VARIABLE is written.
        QString lib;
        {
            auto q = C.Lire(QStringLiteral("SELECT LIB_LIB FROM LIBELLE WHERE ((LIB_CODE = :LIB_CODE) AND (LIB_TYPE = \"B\"))"),
                            {{QStringLiteral("LIB_CODE"), Variant(code)}});
            if (!q->Eof())
                lib = q->FieldByName(QStringLiteral("LIB_LIB"))->AsString().trimmed();
        }
        std::array<Variant, 6> montants;
        // Six pairs of a flag and an amount: pair 0 is at positions 2 and 3, pair 5 at 12 and 13.
        // Without the flag "1" the column becomes null, which keeps "not given" apart from zero,
        // and the amount text is not even parsed.
        for (int i = 0; i < 6; ++i) {
            const bool pris = v[2 + 2 * i] == QLatin1String("1");
            montants[size_t(i)] = pris ? Variant(MontantVariableMaj(v[3 + 2 * i], quatre)) : Variant::Null();
        }
        const bool crds = v[14] == QLatin1String("O"), tcpp = v[15] == QLatin1String("O");
        // The month is at 17 and the year at 18. With the code they identify the row, so a change
        // for one month leaves the others alone.
        const int mois = LireEntierMaj(v[17]), annee = LireEntierMaj(v[18]);
        const TValeursLiees cle{{QStringLiteral("VAR_CODE"), Variant(code)},
                                {QStringLiteral("VAR_ANNEE"), Variant(annee)},
                                {QStringLiteral("VAR_MOIS"), Variant(mois)}};
        if (modif || supp) {
            C.Executer(QStringLiteral("DELETE * FROM VARIABLE WHERE (VAR_CODE = :VAR_CODE) AND (VAR_ANNEE = :VAR_ANNEE) AND (VAR_MOIS = "
                                      ":VAR_MOIS) "),
                       cle);
            // An AMOD therefore appears twice in the report, once as a deletion and once as an
            // addition.
            M.RapportVariable << Format(QStringLiteral("  - Suppression de la variable : %d - %s au %d/%d."), {code, lib, mois, annee});
        }
        if (supp)
            return;
        // In practice this stops an AJOU whose row already exists, as an AMOD has just deleted its
        // own.
        if (Compter(C, QStringLiteral("SELECT COUNT(VAR_CODE) AS NB_ENREG FROM VARIABLE WHERE (VAR_CODE = :VAR_CODE) AND (VAR_ANNEE = "
                                      ":VAR_ANNEE) AND (VAR_MOIS = :VAR_MOIS) "),
                    cle) > 0)
            return;
        TValeursLiees valeurs = cle;
        valeurs.push_back({QStringLiteral("VAR_NAT"), Variant(nature)});
        valeurs.push_back({QStringLiteral("VAR_LIB"), Variant(lib)});
        valeurs.push_back({QStringLiteral("VAR_CRDS"), Variant(crds)});
        valeurs.push_back({QStringLiteral("VAR_TCPP"), Variant(tcpp)});
        // The names follow the order of the pairs in the line: base, rate and amount for SAL, then
        // the same for PAT. Changing the order would store amounts in the wrong columns.
        const char* noms[] = {"VAR_BASE_SAL", "VAR_TX_SAL", "VAR_MT_SAL", "VAR_BASE_PAT", "VAR_TX_PAT", "VAR_MT_PAT"};
        for (int i = 0; i < 6; ++i)
            valeurs.push_back({QString::fromLatin1(noms[i]), montants[size_t(i)]});
        C.Executer(QStringLiteral("INSERT INTO VARIABLE (VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_NAT, VAR_LIB, VAR_CRDS, VAR_TCPP, VAR_BASE_SAL, "
                                  "VAR_TX_SAL, VAR_MT_SAL, VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT) VALUES (:VAR_CODE, :VAR_ANNEE, :VAR_MOIS, "
                                  ":VAR_NAT, :VAR_LIB, :VAR_CRDS, :VAR_TCPP, :VAR_BASE_SAL, :VAR_TX_SAL, :VAR_MT_SAL, :VAR_BASE_PAT, "
                                  ":VAR_TX_PAT, :VAR_MT_PAT)"),
                   valeurs);
        M.RapportVariable << Format(QStringLiteral("  - Ajout de la variable : %d - %s au %d/%d."), {code, lib, mois, annee});
    }

    // ---- FIC ----
    void Fichier(const TypeMajPaie& L)
    {
        // The value is the file name. Its ending, in lower case, selects the importer; other
        // endings are ignored, and the command is not looked at.
        const QString nom = L.Valeur;
        const bool grille = nom.endsWith(QLatin1String(".gri")), caisses = nom.endsWith(QLatin1String(".cai"));
        if (!grille && !caisses)
            return;
        // The file is looked up in the reference bases' folder only.
        if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) || nom.contains(QLatin1String("..")) ||
            nom.contains(QLatin1Char(':'))) {
            // A name with a separator, ".." or ":" could lead out of that folder. It is logged and
            // reported as not imported, and the run continues with the next line.
            KWELog::Signaler(Format(QStringLiteral("TMajPaie.MettreAJour -> nom de fichier refusé : %s"), {nom}));
            M.RapportFicDonnees << Format(QStringLiteral("Importation du fichier %s non effectuée."), {nom});
            return;
        }
        const QString chemin = RepertoireBase() + QStringLiteral("\\") + nom;
        QStringList messages;
        // Both importers return success and fill messages. The result chooses the wording of the
        // heading, and the details follow it in the report whether the import succeeded or not.
        const bool fait = grille ? ImporterGrilles(chemin, messages, false) : MAJCaissesDepuisFichier(chemin, messages, KCommunMaj);
        M.RapportFicDonnees << Format(fait ? QStringLiteral("Importation du fichier %s effectuée.")
                                           : QStringLiteral("Importation du fichier %s non effectuée."),
                                      {nom});
        M.RapportFicDonnees << messages;
    }

    // ---- SRU ----
    void SuppressionRubrique(const TypeMajPaie& L)
    {
        // Clears what still refers to a rubrique that has left the common base.
        if (L.Commande != QLatin1String("ASUP"))
            return;
        int rub = 0;
        // A bad code is logged and the line skipped, so it does not interrupt the rest of the
        // update.
        if (!TryLireEntierMaj(L.Cle.trimmed(), rub)) {
            KWELog::Signaler(Format(QStringLiteral("TMajPaie.MettreAJour -> code de rubrique incorrect : %s"), {L.Cle}));
            return;
        }
        const TValeursLiees cle{{QStringLiteral("RUB_CODE"), Variant(rub)}};
        // The rubrique must already be gone: the line that deletes it has to come earlier in the
        // file. While it still exists, nothing that depends on it is touched.
        if (C.Existe(QStringLiteral("SELECT RUB_CODE FROM RUBRIQUE WHERE (RUB_CODE = :RUB_CODE)"), cle))
            return;
        C.Executer(QStringLiteral("DELETE * FROM PARAM_OD_DUCS WHERE (RUB_CODE = :RUB_CODE)"), cle);
        C.Executer(QStringLiteral("DELETE * FROM LIGNE_CAISSE WHERE (RUB_CODE = :RUB_CODE)"), cle);
        C.Executer(QStringLiteral("DELETE * FROM LIBELLE WHERE (LIB_CODE = :LIB_CODE)"), {{QStringLiteral("LIB_CODE"), Variant(rub)}});
        // Looked up before deleting, so the report names the code just when payroll plans were
        // really using it.
        if (C.Existe(QStringLiteral("SELECT * FROM LIGNE_PLAN_PAIE WHERE (RUB_CODE = :RUB_CODE)"), cle)) {
            C.Executer(QStringLiteral("DELETE * FROM LIGNE_PLAN_PAIE WHERE (RUB_CODE = :RUB_CODE)"), cle);
            M.RapportSuppRubrique << L.Cle;
        }
    }

    // ---- CAI ----
    void LigneCaisse(const TypeMajPaie& L)
    {
        // Maintains one line of a caisse, identified by TB_CODE, LD_CODE and rubrique. The first
        // two share the options field.
        const int rub = LireEntierMaj(L.Cle);
        // Cut at the first "!" only: "AB!C!D" gives tb "AB" and ld "C!D". Without "!" the whole
        // text is tb and ld is empty.
        const int separation = L.Options.indexOf(QLatin1Char('!'));
        const QString tb = separation < 0 ? L.Options : L.Options.left(separation);
        const QString ld = separation < 0 ? QString() : L.Options.mid(separation + 1);
        const TValeursLiees cle{{QStringLiteral("TB_CODE"), Variant(tb)},
                                {QStringLiteral("LD_CODE"), Variant(ld)},
                                {QStringLiteral("RUB_CODE"), Variant(rub)}};
        const bool existe = C.Existe(QStringLiteral("SELECT * FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) AND (LD_CODE = :LD_CODE) AND "
                                                    "(RUB_CODE = :RUB_CODE)"),
                                     cle);
        if (L.Commande == QLatin1String("ASUP")) {
            if (!existe)
                return;
            C.Executer(QStringLiteral("DELETE * FROM VAR_CAISSE WHERE (TB_CODE = :TB_CODE) AND (VARC_CODE = :VARC_CODE)"),
                       {cle[0], {QStringLiteral("VARC_CODE"), Variant(rub)}});
            C.Executer(QStringLiteral("DELETE * FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) AND (LD_CODE = :LD_CODE) AND (RUB_CODE = "
                                      ":RUB_CODE)"),
                       cle);
            M.RapportLigneCaisse << Format(QStringLiteral("Rubrique %d supprimée de la ligne \"%s\" de la caisse \"%s\""), {rub, ld, tb});
            return;
        }
        // An AJOU for an existing line and an AMOD for a missing one are both ignored, unlike
        // ParamODDucs, where AMOD creates the missing row.
        const bool ajout = L.Commande == QLatin1String("AJOU") && !existe, modif = L.Commande == QLatin1String("AMOD") && existe;
        if (!ajout && !modif)
            return;
        const TSousChamps v(L.Valeur);
        // Starting from the key lets the same list feed the INSERT and the WHERE clause of the
        // UPDATE.
        TValeursLiees valeurs = cle;
        // The index in this table is also the position in the value. Index 4, PODC_EXCLURE, is the
        // one boolean; position 11 holds the version and is read separately as an integer.
        const char* noms[] = {"PODC_SAL_DEB", "PODC_SAL_CRE", "PODC_CHG_DEB", "PODC_CHG_CRE", "PODC_EXCLURE", "PODC_NAT_ASS",
                              "PODC_CODE_ORG", "PODC_CODE_INST", "PODC_CODE_SPEC", "PODC_CODE_QUAL", "PODC_LIB"};
        for (int i = 0; i < 11; ++i)
            valeurs.push_back({QString::fromLatin1(noms[i]), i == 4 ? Variant(BooleenJetMaj(v[i])) : Variant(v[i].trimmed())});
        valeurs.push_back({QStringLiteral("PODC_VERSION_CAISSE"), Variant(LireEntierMaj(v[11].trimmed()))});
        if (ajout) {
            C.Executer(QStringLiteral("INSERT INTO LIGNE_CAISSE(TB_CODE, LD_CODE, RUB_CODE, PODC_SAL_DEB, PODC_SAL_CRE, PODC_CHG_DEB, "
                                      "PODC_CHG_CRE, PODC_EXCLURE, PODC_NAT_ASS, PODC_CODE_ORG, PODC_CODE_INST, PODC_CODE_SPEC, PODC_CODE_QUAL, "
                                      "PODC_LIB, PODC_VERSION_CAISSE) VALUES(:TB_CODE, :LD_CODE, :RUB_CODE, :PODC_SAL_DEB, :PODC_SAL_CRE, "
                                      ":PODC_CHG_DEB, :PODC_CHG_CRE, :PODC_EXCLURE, :PODC_NAT_ASS, :PODC_CODE_ORG, :PODC_CODE_INST, "
                                      ":PODC_CODE_SPEC, :PODC_CODE_QUAL, :PODC_LIB, :PODC_VERSION_CAISSE)"),
                       valeurs);
            M.RapportLigneCaisse << Format(QStringLiteral("Rubrique %d ajoutée à la ligne \"%s\" de la caisse \"%s\""), {rub, ld, tb});
        } else {
            C.Executer(QStringLiteral("UPDATE LIGNE_CAISSE SET PODC_SAL_DEB = :PODC_SAL_DEB, PODC_SAL_CRE = :PODC_SAL_CRE, PODC_CHG_DEB = "
                                      ":PODC_CHG_DEB, PODC_CHG_CRE = :PODC_CHG_CRE, PODC_EXCLURE = :PODC_EXCLURE, PODC_NAT_ASS = "
                                      ":PODC_NAT_ASS, PODC_CODE_ORG = :PODC_CODE_ORG, PODC_CODE_INST = :PODC_CODE_INST, PODC_CODE_SPEC = "
                                      ":PODC_CODE_SPEC, PODC_CODE_QUAL = :PODC_CODE_QUAL, PODC_LIB = :PODC_LIB, PODC_VERSION_CAISSE = "
                                      ":PODC_VERSION_CAISSE WHERE (TB_CODE = :TB_CODE) AND (LD_CODE = :LD_CODE) AND (RUB_CODE = :RUB_CODE)"),
                       valeurs);
            M.RapportLigneCaisse << Format(QStringLiteral("Rubrique %d de la ligne \"%s\" de la caisse \"%s\" mise à jour"), {rub, ld, tb});
        }
    }

    TMajPaie& M;
    TRequetesLieesPaie C, ZX;
};

// ---- TMajPaie ----
TMajPaie::TMajPaie()
    : FFichierMJP(TImportationSeqRub::FichierMJPParDefaut())
    , FSeqRub(std::make_unique<TImportationSeqRub>())
    , FAttente(std::make_unique<TAttente>())
{
    // The error form is shared, so what an earlier operation left in its list is removed before
    // this update uses it.
    FormIntErreursGed()->ListBoxErreurs()->clear();
}

TMajPaie::~TMajPaie() = default;

// Copies C_PAIE.MDB to C_PAIE.SAV before the lines are applied. A failure is logged and does not
// stop the update.
void TMajPaie::SauvegarderCommun()
{
    TKWEDataBase& c = BaseMaj(KCommunMaj);
    if (SurServeurMaj(c)) {
        KWELog::Signaler(QStringLiteral("TMajPaie.MettreAJour -> C_PAIE est sur le serveur : pas de copie C_PAIE.SAV."));
        return;
    }
    const QString dossier = ParametrageCommun().RepCommun;
    // Both names are matched without regard to case, so an existing "c_paie.sav" is replaced and
    // no second file appears beside it.
    const QString source = FichierSansCasseMaj(dossier, QStringLiteral("C_PAIE.MDB"));
    const QString cible = FichierSansCasseMaj(dossier, QStringLiteral("C_PAIE.SAV"));
    QString erreur;
    // Declared outside the try so that both can be closed after the catch. sqlite3_open_v2 usually
    // returns a handle even when it fails, and that handle must be closed too.
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    try {
        // A consistent copy of the base while others may hold it, never through a link.
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            throw EGestion(src ? QString::fromUtf8(sqlite3_errmsg(src)) : QStringLiteral("ouverture impossible"));
        // The copy is written at a temporary path and takes the target's place at Valider, so a
        // failed copy does not replace the previous one. The open below has no CREATE flag and so
        // expects the temporary file to exist already.
        TFichierSur fichier(cible);
        if (sqlite3_open_v2(QFile::encodeName(fichier.CheminTemporaire()).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK)
            throw EGestion(dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QStringLiteral("écriture impossible"));
        // Waits up to 5 seconds for a lock held by another user of the base before giving up.
        sqlite3_busy_timeout(src, 5000);
        // Keeps the rollback journal in memory, so no journal file appears beside the temporary
        // one. This is a convenience, and its result is not checked.
        sqlite3_exec(dst, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b)
            throw EGestion(QString::fromUtf8(sqlite3_errmsg(dst)));
        // -1 copies all the pages in a single step. No writer can slip in between two steps, and
        // success is SQLITE_DONE rather than SQLITE_OK.
        const int rc = sqlite3_backup_step(b, -1);
        // Finished before rc is tested, so the backup object is released on failure as well.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            throw EGestion(QString::fromUtf8(sqlite3_errstr(rc)));
        // The copy has to be closed before it is put in place. Setting dst to null prevents a
        // second close below.
        sqlite3_close(dst);
        dst = nullptr;
        fichier.Valider();
    } catch (const Exception& e) {
        erreur = e.Message();
    }
    if (dst)
        sqlite3_close(dst);
    if (src)
        sqlite3_close(src);
    if (!erreur.isEmpty())
        KWELog::Signaler(Format(QStringLiteral("TMajPaie.MettreAJour -> la copie de \"%s\" vers \"%s\" a échoué : %s"),
                                {source, cible, erreur}));
}

// Applies the lines of FFichierMJP in file order. It opens no transaction itself; MettreAJour
// wraps it in one.
void TMajPaie::AppliquerLignes()
{
    QStringList lignes;
    // A missing or unreadable file ends the method before the lists are cleared, so an earlier
    // report stays as it was.
    if (!QFileInfo(CheminLocalMaj(FFichierMJP)).isFile() || !LireLignesMaj(FFichierMJP, lignes))
        return;
    // The lists belong to TMajPaie and outlive a run; without this, a second run would repeat the
    // texts of the first. A new list must be added here and in MontrerRapportMaj.
    for (QStringList* l : {&RapportRubrique, &RapportPlanPaie, &RapportLibelle, &RapportLibelleDucs, &RapportParamODDucs, &RapportVariable,
                           &RapportFicDonnees, &RapportSuppRubrique, &RapportLigneCaisse})
        l->clear();
    FormIntErreursGed()->ListBoxErreurs()->clear();
    TApplication application(*this);
    for (const QString& ligne : lignes) {
        // One step per line, matching the maximum that MettreAJour sets from the number of lines.
        FAttente->SetPosition(FAttente->Position() + 1);
        FAttente->SetTexte(QStringLiteral("Traitement en cours... "));
        // Declared inside the loop so that no field of the previous line carries over.
        TypeMajPaie m;
        LireLigneMJP(ligne, 0, m);
        application.Ligne(m);
    }
}

// Applies the current file outside MettreAJour: this path makes no copy of the base, opens no
// transaction and leaves VERSION_SOCIALE unchanged.
void TMajPaie::AppliquerFichierMJP()
{
    AppliquerLignes();
    if (AfficherRapport)
        MontrerRapportMaj();
}

// Fills the shared form with one heading per non-empty list, followed by its texts. If no list has
// content, the form is not shown.
void TMajPaie::MontrerRapportMaj()
{
    TFormIntErreurs* f = FormIntErreursGed();
    const QString titre = QStringLiteral("Rapport de mise à jour du paramétrage de paie");
    f->setWindowTitle(titre);
    f->ListBoxErreurs()->clear();
    const std::pair<const char*, const QStringList*> parties[] = {
        {"RUBRIQUES :", &RapportRubrique},
        {"PLANS DE PAIE :", &RapportPlanPaie},
        {"LIBELLES :", &RapportLibelle},
        {"LIBELLES DUCS :", &RapportLibelleDucs},
        {"PARAMETRAGE OD DUCS :", &RapportParamODDucs},
        {"VARIABLES :", &RapportVariable},
        {"FICHIERS DE DONNEES :", &RapportFicDonnees},
        {"SUPPRESSIONS DE RUBRIQUES EN BASE STANDARD UTILISÉES DANS LES PLANS DE PAIE PERSO:", &RapportSuppRubrique},
        {"LIGNES DE CAISSE :", &RapportLigneCaisse}};
    for (const auto& [titrePartie, liste] : parties)
        if (!liste->isEmpty()) {
            // The headings are UTF-8 literals and one has accented letters, hence fromUtf8.
            f->ListBoxErreurs()->addItem(QString::fromUtf8(titrePartie));
            f->ListBoxErreurs()->addItems(*liste);
        }
    if (f->ListBoxErreurs()->count() > 0)
        f->AfficherFeuille();
}

// The entry point. An exception from a transaction leaves this method, so the steps after it do
// not run, while what was committed before stays.
void TMajPaie::MettreAJour(bool AfficherCompteRendu)
{
    TKWEDataBase& commun = BaseMaj(KCommunMaj);
    // Both default to 0: a base with no version row is treated as never updated, and an empty
    // MAJ_PAIE gives no lines to apply.
    int cible = 0, courante = 0;
    {
        auto q = KWEBdd::CreerRequete(KReferenceMaj, QStringLiteral("SELECT MAX(MAJ_VERSION) as VERSION_MAXI FROM MAJ_PAIE "));
        if (!q->Eof() && !q->FieldByName(QStringLiteral("VERSION_MAXI"))->IsNull())
            cible = q->FieldByName(QStringLiteral("VERSION_MAXI"))->AsInteger();
    }
    {
        auto q = KWEBdd::CreerRequete(&commun, QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE "));
        if (!q->Eof())
            courante = q->FieldByName(QStringLiteral("VER_NUM"))->AsInteger();
    }
    // Chosen from the version before the lines are applied, so a migration below the target still
    // runs. The list keeps the ascending order set at registration.
    TMigrationsPaie aFaire;
    for (const TMigrationPaie& m : MigrationsEnregistrees())
        if (m.Version > courante)
            aFaire.push_back(m);
    // The version the base fully reaches once its lines are applied and the first Faites
    // migrations to do have run.
    int lignes = courante;
    // With the base at 10, the target at 15 and migrations 12 and 14, it gives 11 after the lines,
    // 13 after the first migration and 15 after the second. Recording 15 at once would make a
    // later run skip a migration that had failed. lignes is captured by reference, so its later
    // change counts.
    const auto versionAtteinte = [&](size_t Faites) {
        return Faites < aFaire.size() ? std::min(lignes, aFaire[Faites].Version - 1) : lignes;
    };
    // The export is tried just when the base is behind. If it yields nothing, lignes keeps the
    // current version and the migrations below still run.
    if (courante < cible && FSeqRub->ExporterFichierMJP(courante)) {
        SauvegarderCommun();
        FFichierMJP = FSeqRub->FichierMJP();
        AfficherRapport = AfficherCompteRendu;
        // Read here just to size the progress bar; AppliquerLignes reads the file again itself.
        QStringList lignesFichier;
        LireLignesMaj(FFichierMJP, lignesFichier);
        lignes = cible;
        // The lines and the new version in one transaction: a failure leaves the base as it was. On
        // the server the statements go on the base's own connection, where its writes go.
        {
            TTransactionBase transaction(commun);
            FAttente->SetPosition(0);
            FAttente->SetValeurMax(int(lignesFichier.size()));
            // The work is handed to the wait window and must be set before Executer. The version
            // is written next, so this relies on the lines being applied when Executer returns.
            FAttente->SurTraitement = [this](QObject*) { AppliquerLignes(); };
            FAttente->Executer();
            EcrireVersionSociale(commun, versionAtteinte(0));
            transaction.Valider();
        }
        // The report once the base is released.
        if (AfficherRapport)
            MontrerRapportMaj();
    }
    // With nothing registered the loop below does not run, and the recorded version is the one the
    // lines reached.
    if (MigrationsEnregistrees().empty())
        KWELog::Signaler(QStringLiteral("TMajPaie.MettreAJour -> migrations non disponibles."));
    // What VER_NUM holds at this point. If no lines were applied this equals courante, since each
    // migration to do has a higher version.
    int enregistree = versionAtteinte(0);
    for (size_t i = 0; i < aFaire.size(); ++i) {
        // Each migration commits together with its version. If the second fails, the first stays
        // recorded and the next run resumes at the second.
        TTransactionBase transaction(commun);
        if (aFaire[i].Migrer)
            aFaire[i].Migrer();
        else
            KWELog::Signaler(QStringLiteral("TMajPaie.MettreAJour -> migration %1 non disponible.").arg(aFaire[i].Nom));
        const int atteinte = versionAtteinte(i + 1);
        // Two migrations of version 12 give 11 after the first and move on after the second, so
        // nothing is written in between. If the second fails, both run again next time: migrations
        // that share a version must bear being repeated.
        if (atteinte != enregistree)
            EcrireVersionSociale(commun, atteinte);
        transaction.Valider();
        // Updated after the commit, so it always matches what the base really holds.
        enregistree = atteinte;
    }
}
