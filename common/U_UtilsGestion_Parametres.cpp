/*
 * Reads settings and account facts of the open dossier straight from its tables at call time, so a
 * change in the database shows at the next call. A setting goes from the PARAMETRE row to
 * TexteParametre or a typed reader, and the letter "C" sends the question on to the firm's row.
 * The state kept here between calls is two registered callbacks, one for the chart test and one
 * for the SECTION_ANA_REV table, and both have a fallback while unset. SupprimerSectionAnaRev and
 * CreerRegroupementsManquants are the functions that change data.
 */
#include "common/U_UtilsGestion_Parametres.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEType.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWELectureLigne.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"

#include <QRegularExpression>
#include <set>

namespace {

const QString KBaseDossier = QStringLiteral("DB_D_COMPTA");

TTestNouveauPlanComptable& TestNouveauPlan()
{
    // A local static is built at the first call, so a callback can be registered from another
    // file's start-up code without depending on initialisation order.
    static TTestNouveauPlanComptable test;
    return test;
}

// A one-value query with its parameters bound.
std::unique_ptr<TKWEQuery> RequeteLiee(const QString& Base, const QString& Sql,
                                       const std::vector<std::pair<QString, QString>>& Valeurs)
{
    // False leaves the query closed: the parameters have to be set before Open runs it.
    auto q = KWEBdd::CreerRequete(Base, Sql, false);
    for (const auto& [nom, valeur] : Valeurs)
        q->ParamByName(nom).SetAsString(valeur);
    q->Open();
    return q;
}

// Null stands for a missing row. Callers hold the query in a local for as long as they use the
// field.
TField* ChampParametre(TKWEQuery& q, const QString& Champ) { return q.Eof() ? nullptr : q.FieldByName(Champ); }

QString TexteParametre(const QString& Champ)
{
    auto q = OuvrirParametreDossier();
    TField* f = ChampParametre(*q, Champ);
    return f ? f->AsString() : QString();
}

bool BooleenParametre(const QString& Champ)
{
    auto q = OuvrirParametreDossier();
    TField* f = ChampParametre(*q, Champ);
    return f && f->AsBoolean();
}

// A column of the open firm's CABINET_PARAMETRE row; empty when the row is missing.
QString TexteCabinetParametre(const QString& Champ)
{
    // Champ goes into the SQL text because a column name cannot be a bound parameter; the callers
    // here pass fixed names.
    auto q = RequeteLiee(QStringLiteral("DB_C_COMPTA"),
                         QStringLiteral("SELECT %1 FROM CABINET_PARAMETRE WHERE CAB_CODE = :CAB_CODE").arg(Champ),
                         {{QStringLiteral("CAB_CODE"), CodeCabinetEnCours()}});
    return q->Eof() ? QString() : q->Fields()[0]->AsString();
}

// "O"/"N"/"C" settings: with a dossier open, the dossier's first character ("C" the firm's);
// without one, the firm's. An empty value counts as "N".
bool ReglageDossierOuCabinet(const QString& ChampDossier, const QString& ChampCabinet)
{
    // The open-dossier test comes first because TexteParametre reads the dossier's base. Example:
    // dossier "C" with firm "Oui" compares "O" and gives true; dossier "C" with firm "C" stays "C"
    // and gives false, as there is no further level to defer to. Case counts: "o" is not "O".
    if (!EstDossierOuvert())
        return TexteCabinetParametre(ChampCabinet).startsWith(QLatin1Char('O'));
    QString valeur = TexteParametre(ChampDossier).left(1);
    if (valeur == QStringLiteral("C"))
        valeur = TexteCabinetParametre(ChampCabinet).left(1);
    return valeur == QStringLiteral("O");
}

// Table and column names are pasted into SQL and filter text, where binding is impossible, so they
// are checked before that use. An empty name is refused too, since the pattern needs at least one
// character.
void VerifierIdentifiant(const QString& Nom)
{
    static const QRegularExpression KNom(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!KNom.match(Nom).hasMatch())
        throw EGestion(QStringLiteral("Nom de table ou de champ incorrect : \"%1\" !").arg(Nom));
}

QString ValeurMemo(const QString& Texte) { return KWEMemo::Formater(Texte).trimmed(); }

}   // namespace

// ---- Account tests ----

bool EstCompteQuantite(const QString& CodeCompte)
{
    auto q = RequeteLiee(KBaseDossier, QStringLiteral("SELECT CPT_QTE FROM COMPTE WHERE CPT_CODE = :CPT_CODE"),
                         {{QStringLiteral("CPT_CODE"), CodeCompte}});
    return !q->Eof() && q->Fields()[0]->AsString() == QStringLiteral("O");
}

TTestNouveauPlanComptable DefinirTestNouveauPlanComptable(TTestNouveauPlanComptable Test)
{
    // The old callback is moved out before the new one takes its place, which lets a caller keep
    // it and register it again later.
    TTestNouveauPlanComptable ancien = std::move(TestNouveauPlan());
    TestNouveauPlan() = std::move(Test);
    return ancien;
}

bool EstComptePlanReference(const QString& CodeCompte, bool AvecAssimile)
{
    // The callback is tested before being called because calling an empty std::function throws.
    // The table and the root count must come from the same chart, hence the same flag for both.
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // The reference roots of the chart in use.
    const bool npc = TestNouveauPlan() && TestNouveauPlan()();
    TKWEMemTable* racines = npc ? m->kbmMemTableRACINE_REFERENCE_NPC() : m->kbmMemTableRACINE_REFERENCE();
    const int nb = npc ? m->NbRacineReferenceNPC() : m->NbRacineReference();
    // Clients, suppliers, or no roots to compare with: a reference account.
    const QChar categorie = CategorieCompte(CodeCompte);
    // The category is judged on the code received, not on its assimilated account, and this exit
    // comes before the root table is moved.
    if (categorie == QLatin1Char('C') || categorie == QLatin1Char('F') || nb == 0 || !racines->Active())
        return true;
    // The account it is assimilated to, when it has one.
    QString code = CodeCompte;
    // COMPTE can be read only with a dossier open. One step is followed: the assimilated account's
    // own CPT_ASSIMILE is not looked up.
    if (AvecAssimile && EstDossierOuvert()) {
        auto q = RequeteLiee(KBaseDossier, QStringLiteral("SELECT CPT_ASSIMILE FROM COMPTE WHERE CPT_CODE = :CPT_CODE"),
                             {{QStringLiteral("CPT_CODE"), CodeCompte}});
        if (!q->Eof() && !q->Fields()[0]->AsString().trimmed().isEmpty())
            code = q->Fields()[0]->AsString().trimmed();
    }
    // The nearest root at or before the code, and the one before it.
    racines->First();
    // The search relies on the table being ordered by root, and it moves the cursor of a table
    // shared through the data module. Example: with the cursor on root 61 and root 60 just before
    // it, code 605 fails the first test and passes the one after Prior.
    racines->FindNearest({Variant(code)});
    if (CompteCorrespondRacine(racines->FieldByName(QStringLiteral("RR_RAC"))->AsString(), code))
        return true;
    racines->Prior();
    return CompteCorrespondRacine(racines->FieldByName(QStringLiteral("RR_RAC"))->AsString(), code);
}

void TypeJournal(const QString& CodeJournal, QString& TypeJnl)
{
    // Read at each line: the row alone, without a query; the code goes as the layer's literal.
    QString type;
    // The callback fills a local by reference, so it has to run before PremiereLigne returns. An
    // unknown code reaches it as Eof and gives an empty type.
    KWELectureLigne::PremiereLigne(KBaseDossier,
                                   QStringLiteral("SELECT JNL_TYPE FROM JOURNAL WHERE JNL_CODE = ")
                                       + KWEValSQLJet::Dialecte().Texte(CodeJournal),
                                   [&](TDataSet& Ligne) { type = Ligne.Eof() ? QString() : Ligne.Fields()[0]->AsString(); });
    // Assigned last, so the caller's string keeps its old value if the read throws.
    TypeJnl = type;
}

bool ExisteBudget()
{
    // One row is enough to answer, hence TOP 1. The temporary query lives until the end of the
    // expression, after Eof has been read.
    return !KWEBdd::CreerRequete(KBaseDossier, QStringLiteral("SELECT TOP 1 * FROM BUDGET"))->Eof();
}

// ---- Dossier and firm settings ----

bool GestionEcheances()
{
    // Not done through ReglageDossierOuCabinet: CAB_ECH is read as a Boolean field rather than a
    // letter, and there is no fallback to the firm when no dossier is open.
    const QString ech = TexteParametre(QStringLiteral("PAR_ECH")).left(1);
    if (ech == QStringLiteral("C")) {
        auto q = RequeteLiee(QStringLiteral("DB_C_COMPTA"),
                             QStringLiteral("SELECT CAB_ECH FROM CABINET_PARAMETRE WHERE CAB_CODE = :CAB_CODE"),
                             {{QStringLiteral("CAB_CODE"), CodeCabinetEnCours()}});
        return !q->Eof() && q->Fields()[0]->AsBoolean();
    }
    return ech == QStringLiteral("O");
}

// A missing PARAMETRE row gives false for both settings.
bool GestionQuantites() { return BooleenParametre(QStringLiteral("PAR_QTE")); }
bool GestionMultiHT() { return BooleenParametre(QStringLiteral("PAR_GESTION_MULTI_HT")); }

int ModeRapprochementBancaireDossier()
{
    return ModeRapprochementBancaire(TexteParametre(QStringLiteral("PAR_RAPP_BQ")));
}

int ModePublicationSelvo()
{
    auto q = OuvrirParametreDossier();
    TField* f = ChampParametre(*q, QStringLiteral("PAR_MODE_PUBLICATION_SELVO"));
    // A missing row gives the same 0 as a stored 0.
    return f ? f->AsInteger() : 0;
}

TDateTime DateValeurSelvo()
{
    auto q = OuvrirParametreDossier();
    TField* f = ChampParametre(*q, QStringLiteral("PAR_DATE_VALEUR_SELVO"));
    // Null is tested before AsDateTime, so a missing row and an empty date both come back as
    // NullDate.
    return !f || f->IsNull() ? NullDate : f->AsDateTime();
}

bool SaisieSupervisee()
{
    return ReglageDossierOuCabinet(QStringLiteral("PAR_SAISIE_SUPERV"), QStringLiteral("CAB_SAISIE_SUPERV"));
}

bool NotesSyntheseAuto()
{
    return ReglageDossierOuCabinet(QStringLiteral("PAR_NOTES_SYNTHESE_AUTO"), QStringLiteral("CAB_NOTES_SYNTHESE_AUTO"));
}

bool UtiliseServiceTelvix()
{
    // The first test keeps PARAMETRE from being read without a dossier. Any text switches the
    // service on, even "N".
    return EstDossierOuvert() && !TexteParametre(QStringLiteral("PAR_WS_TELVIX_UTIL")).isEmpty();
}

int NbSynchroEnreg(const QString& CodeFonction)
{
    // The callback is asked at each call and may give null. The query is then created on that
    // database object instead of a logical base name.
    const auto& base = ServicesRelationsComptaDefinis().BaseSelvo;
    TKWEDataBase* web = base ? base() : nullptr;
    if (!web || !web->Connected())
        return 0;
    auto q = KWEBdd::CreerRequete(web,
                                  QStringLiteral("select count(*) as NB from synchro_enreg where (se_fonc_code = %1)")
                                      .arg(KWEValSQLJet::Dialecte().Texte(CodeFonction)));
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("NB"))->AsInteger();
}

// ---- Review helpers ----

bool EstRevisionEnCours()
{
    const TDateTime revision = DateRevision();
    // A review date past the end of the year also passes, so EstRevisionApresExercice is then true
    // as well; on the end date itself both are false.
    return revision >= DateDebutExerciceEnCours() && revision != DateFinExerciceEnCours();
}

bool EstRevisionApresExercice() { return DateRevision() > DateFinExerciceEnCours(); }

void LireValeurRevision(const QString& NomTable, const QString& NomChamp, TDataSet* DataSetDossier,
                        TDataSet* DataSetCabinet, bool Filtrer, const QString& ValeurFiltre, const QString& ChampFiltre,
                        QString& Valeur)
{
    // The column name is checked in all cases; the table name only on the paths that build SQL, so
    // it does not matter when both datasets are given.
    VerifierIdentifiant(NomChamp);
    // The dossier's value.
    if (DataSetDossier)
        Valeur = ValeurMemo(DataSetDossier->FieldByName(NomChamp)->AsString());
    else {
        VerifierIdentifiant(NomTable);
        // No WHERE clause: the value comes from the first row returned.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_REVISION"),
                                      QStringLiteral("SELECT %1 AS CHN FROM %2").arg(NomChamp, NomTable));
        Valeur = q->Eof() ? QString() : ValeurMemo(q->FieldByName(QStringLiteral("CHN"))->AsString());
    }
    // The value is already trimmed, so a memo holding nothing but spaces counts as empty and falls
    // through to the firm.
    if (!Valeur.isEmpty())
        return;
    // The firm's when the dossier has none.
    if (!DataSetCabinet) {
        VerifierIdentifiant(NomTable);
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(NomChamp, NomTable);
        // Here the filter value is bound as text, whereas the dataset path further down turns it
        // into a Boolean.
        if (Filtrer) {
            VerifierIdentifiant(ChampFiltre);
            sql += QStringLiteral(" WHERE (%1 = :VALEUR)").arg(ChampFiltre);
        }
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_REVISION"), sql, false);
        if (Filtrer)
            q->ParamByName(QStringLiteral("VALEUR")).SetAsString(ValeurFiltre);
        q->Open();
        Valeur = q->Eof() ? QString() : ValeurMemo(q->FieldByName(NomChamp)->AsString());
        return;
    }
    // Without a filter the value comes from the row the caller's dataset stands on.
    if (!Filtrer) {
        Valeur = ValeurMemo(DataSetCabinet->FieldByName(NomChamp)->AsString());
        return;
    }
    // Checked before the dataset is touched, so a bad name throws with its filter unchanged.
    VerifierIdentifiant(ChampFiltre);
    // "TRUE", "Vrai" and "1" give true; anything else, an empty value included, gives false.
    const bool vrai = ValeurFiltre.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
                      || ValeurFiltre.compare(QStringLiteral("vrai"), Qt::CaseInsensitive) == 0
                      || ValeurFiltre == QStringLiteral("1");
    // The text is set before the filter is switched on. On both exits the dataset is left
    // unfiltered with an empty filter text, so the two clean-ups must stay alike.
    DataSetCabinet->SetFilterText(QStringLiteral("(%1 = %2)").arg(ChampFiltre, KWEValSQL::BooleenFrancais(vrai)));
    DataSetCabinet->SetFiltered(true);
    try {
        Valeur = ValeurMemo(DataSetCabinet->FieldByName(NomChamp)->AsString());
    } catch (...) {
        DataSetCabinet->SetFiltered(false);
        DataSetCabinet->SetFilterText(QString());
        throw;
    }
    DataSetCabinet->SetFiltered(false);
    DataSetCabinet->SetFilterText(QString());
}

namespace {
// Same first-use holder as TestNouveauPlan, here for a callback that returns the table.
TTableSectionAnaRev& TableSectionAnaRevDeclaree()
{
    static TTableSectionAnaRev table;
    return table;
}
}   // namespace

TTableSectionAnaRev DefinirTableSectionAnaRev(TTableSectionAnaRev Table)
{
    TTableSectionAnaRev ancienne = std::move(TableSectionAnaRevDeclaree());
    TableSectionAnaRevDeclaree() = std::move(Table);
    return ancienne;
}

void SupprimerSectionAnaRev(const QString& N1, const QString& N2, const QString& N3)
{
    TKWETable* table = TableSectionAnaRevDeclaree() ? TableSectionAnaRevDeclaree()() : nullptr;
    if (table && table->Active()) {
        // The key is searched again after each deletion, which removes duplicates without relying
        // on where Delete leaves the cursor. The three values must follow the column order of the
        // table's active index.
        while (table->FindKey({Variant(N1), Variant(N2), Variant(N3)}))
            table->Delete();
        // The rows are gone through the open table, so the SQL deletion is skipped.
        return;
    }
    auto q = KWEBdd::CreerRequete(KBaseDossier,
                                  QStringLiteral("DELETE * FROM SECTION_ANA_REV WHERE SECR_N1 = :N1 AND SECR_N2 = :N2 AND "
                                                 "SECR_N3 = :N3"),
                                  false);
    q->ParamByName(QStringLiteral("N1")).SetAsString(N1);
    q->ParamByName(QStringLiteral("N2")).SetAsString(N2);
    q->ParamByName(QStringLiteral("N3")).SetAsString(N3);
    // ExecSQL rather than Open, as the statement returns no rows; it needs the three parameters
    // set first.
    q->ExecSQL();
}

// ---- Groupings ----

void CreerRegroupementsManquants(const QString& Alias)
{
    auto regroupement = KWEBdd::CreerTable(Alias, QStringLiteral("REGROUPEMENT"), QStringLiteral("PrimaryKey"), true,
                                           mcComplet, false);
    // Without the table object nothing is added and no error is raised.
    if (!regroupement)
        return;
    auto q = KWEBdd::CreerRequete(Alias,
                                  QStringLiteral("SELECT DISTINCT CPT_REGROUP_EC FROM COMPTE LEFT JOIN REGROUPEMENT ON "
                                                 "COMPTE.CPT_REGROUP_EC = REGROUPEMENT.REG_CODE WHERE (REGROUPEMENT.REG_CODE) "
                                                 "Is Null AND CPT_REGROUP_EC <> \"\" AND CPT_REGROUP_EC <> NULL"));
    // DISTINCT compares the raw codes, while the loop works on trimmed ones. " A1" and "A1" can
    // arrive as two rows but both become "A1": the set stops the second, and FindKey stops a
    // trimmed code already in the table.
    std::set<QString> vus;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString code = q->FieldByName(QStringLiteral("CPT_REGROUP_EC"))->AsString().trimmed();
        if (code.isEmpty() || vus.count(code) || regroupement->FindKey({Variant(code)}))
            continue;
        vus.insert(code);
        regroupement->Append();
        regroupement->FieldByName(QStringLiteral("REG_CODE"))->SetAsString(code);
        regroupement->FieldByName(QStringLiteral("REG_LIBELLE"))->SetAsString(QStringLiteral("Regroupement ") + code);
        // Append opens a new row and Post writes it, so both fields are filled in between. An
        // error on one row leaves those already posted in place unless the caller holds a
        // transaction.
        regroupement->Post();
    }
}
