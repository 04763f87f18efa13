// The built-in migrations of the common payroll base. Every value read from a base reaches the
// statements as a bound parameter.
#include "payroll/maj/U_MajPaie_Migrations.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"

#include <QStringList>
#include <vector>

namespace {

// Brings the firm's common payroll base up to two fixed versions and returns the list that ties
// each version to its function. The version 40 step moves fund lines to two target funds, changes
// the type of the funds concerned, then renumbers, copies and relabels bordereaux. The version 87
// step replaces former SIRET numbers in bordereaux from a list held in the reference base. Rows to
// be changed are generally read into memory first and written afterwards, so that no open query
// walks over rows being altered. Nothing here opens a transaction: the caller provides it.
const QString KBaseMigrationsPaie = QStringLiteral("DB_C_PAIE");

// The last argument false leaves the query unopened, so that its parameters can be bound first;
// the caller then calls Open for a SELECT or ExecSQL for a change.
std::unique_ptr<TKWEQuery> RequeteMigration(const QString& Bdd, const QString& Sql)
{
    return KWEBdd::CreerRequete(Bdd, Sql, false);
}

// "(PODC_CODE_INST = :<Prefixe>0) OR (PODC_CODE_INST = :<Prefixe>1) ..." and the binding of its values.
QString ConditionInstitutions(const QStringList& Institutions, const QString& Prefixe)
{
    // The prefix keeps two lists apart in one statement: {"A020", "C067"} with "D" gives
    // "(PODC_CODE_INST = :D0) OR (PODC_CODE_INST = :D1)". The list must not be empty, as the
    // condition would then be blank. No outer parentheses are added, so a caller that joins it to
    // an AND must put them.
    QStringList c;
    for (int i = 0; i < Institutions.size(); ++i)
        c << QStringLiteral("(PODC_CODE_INST = :%1%2)").arg(Prefixe).arg(i);
    return c.join(QStringLiteral(" OR "));
}
// Must receive the same list and prefix as ConditionInstitutions, since the parameter names are
// rebuilt from them.
void LierInstitutions(TKWEQuery& Requete, const QStringList& Institutions, const QString& Prefixe)
{
    for (int i = 0; i < Institutions.size(); ++i)
        Requete.ParamByName(QStringLiteral("%1%2").arg(Prefixe).arg(i)).SetAsString(Institutions.at(i));
}

// The columns of a fund line copied to the target fund (PODC_LIB and PODC_VERSION_CAISSE are not).
const char* const KColonnesTexteLigneCaisse[] = {"PODC_SAL_DEB", "PODC_SAL_CRE", "PODC_CHG_DEB",   "PODC_CHG_CRE",  "PODC_NAT_ASS",
                                                 "PODC_CODE_ORG", "PODC_CODE_INST", "LD_CODE", "PODC_CODE_SPEC", "PODC_CODE_QUAL"};

// One fund line held in memory between the reading query and the writes. TbCode is the fund it
// came from, needed for the delete after the copy has gone to another fund.
struct TLigneCaisseMigration {
    QString TbCode;
    int RubCode = 0;
    bool Exclure = false;
    std::vector<QString> Textes;   // in the order of KColonnesTexteLigneCaisse
};

// A fund and a rubric together identify a line here; its institution plays no part in the test.
bool LigneCaisseExiste(const QString& TbCode, int RubCode)
{
    auto q = RequeteMigration(KBaseMigrationsPaie,
                              QStringLiteral("SELECT * FROM LIGNE_CAISSE WHERE ((TB_CODE = :TB_CODE) and (RUB_CODE = :RUB_CODE))"));
    q->ParamByName(QStringLiteral("TB_CODE")).SetAsString(TbCode);
    q->ParamByName(QStringLiteral("RUB_CODE")).SetAsInteger(RubCode);
    q->Open();
    return !q->Eof();
}

// The lines of the institutions Deplacees in the funds holding a line of one of Caisses, moved to
// the fund Cible: copied there unless it has their rubric, then deleted from their own fund. The
// target fund's own lines are not taken (a rerun finds them there and would delete them).
void DeplacerLignesCaisse(const QStringList& Deplacees, const QStringList& Caisses, const QString& Cible)
{
    // Collected in full and the query closed before any write, because the inserts and deletes
    // below change the very table it reads.
    std::vector<TLigneCaisseMigration> lignes;
    {
        // A fund is concerned only if it also holds a line of one of Caisses. With A020 moved and
        // 0579 in Caisses, a fund holding both gives up its A020 line, while a fund holding A020
        // alone keeps it.
        auto q = RequeteMigration(KBaseMigrationsPaie,
                                  QStringLiteral("SELECT * FROM LIGNE_CAISSE WHERE (%1) AND (TB_CODE IN (SELECT TB_CODE FROM "
                                                 "LIGNE_CAISSE WHERE (%2))) AND (TB_CODE <> :CIBLE) ORDER BY TB_CODE")
                                      .arg(ConditionInstitutions(Deplacees, QStringLiteral("D")),
                                           ConditionInstitutions(Caisses, QStringLiteral("C"))));
        LierInstitutions(*q, Deplacees, QStringLiteral("D"));
        LierInstitutions(*q, Caisses, QStringLiteral("C"));
        q->ParamByName(QStringLiteral("CIBLE")).SetAsString(Cible);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            TLigneCaisseMigration l;
            l.TbCode = q->FieldByName(QStringLiteral("TB_CODE"))->AsString();
            l.RubCode = q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger();
            l.Exclure = q->FieldByName(QStringLiteral("PODC_EXCLURE"))->AsBoolean();
            for (const char* c : KColonnesTexteLigneCaisse)
                l.Textes.push_back(q->FieldByName(QString::fromLatin1(c))->AsString());
            lignes.push_back(std::move(l));
        }
    }
    for (const TLigneCaisseMigration& l : lignes) {
        // Tested for each line against the current table, so lines inserted earlier in this loop
        // count. If funds F1 and F2 both hold rubric 500, the line of F1 is copied and that of F2
        // then finds it there and is only deleted: the first fund in TB_CODE order wins.
        if (!LigneCaisseExiste(Cible, l.RubCode)) {
            QStringList colonnes{QStringLiteral("TB_CODE"), QStringLiteral("RUB_CODE")};
            for (const char* c : KColonnesTexteLigneCaisse)
                colonnes << QString::fromLatin1(c);
            colonnes << QStringLiteral("PODC_EXCLURE");
            QStringList valeurs;
            // Each placeholder is its column name after a colon, so the two lists stay in step and
            // the bindings below can use the column names.
            for (const QString& c : colonnes)
                valeurs << QLatin1Char(':') + c;
            auto i = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("INSERT INTO LIGNE_CAISSE (%1) VALUES (%2)")
                                                               .arg(colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", "))));
            // The only value that differs from the source line: the copy belongs to the target
            // fund.
            i->ParamByName(QStringLiteral("TB_CODE")).SetAsString(Cible);
            i->ParamByName(QStringLiteral("RUB_CODE")).SetAsInteger(l.RubCode);
            // Textes was filled in the order of the column array, so the same index gives the
            // value and its column. A column added to the array is then read, inserted and bound
            // with no other change.
            for (size_t k = 0; k < l.Textes.size(); ++k)
                i->ParamByName(QString::fromLatin1(KColonnesTexteLigneCaisse[k])).SetAsString(l.Textes[k]);
            i->ParamByName(QStringLiteral("PODC_EXCLURE")).SetAsBoolean(l.Exclure);
            i->ExecSQL();
        }
        // Runs whether the line was copied or the target already had its rubric, and only after
        // the insert, so the line leaves its fund once the target holds that rubric.
        auto d = RequeteMigration(KBaseMigrationsPaie,
                                  QStringLiteral("DELETE FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) and (RUB_CODE = :RUB_CODE)"));
        d->ParamByName(QStringLiteral("TB_CODE")).SetAsString(l.TbCode);
        d->ParamByName(QStringLiteral("RUB_CODE")).SetAsInteger(l.RubCode);
        d->ExecSQL();
    }
}

// The codes of the bordereaux of an approval number, in the base's order.
QStringList BordereauxAgrement(const QString& NumAgrement)
{
    // Stays empty when no bordereau has the number, which callers use as their test before taking
    // the first code.
    QStringList codes;
    auto q = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("SELECT BDX_CODE FROM BORDEREAUX WHERE (BDX_NUM_AGR = :BDX_NUM_AGR)"));
    q->ParamByName(QStringLiteral("BDX_NUM_AGR")).SetAsString(NumAgrement);
    q->Open();
    for (; !q->Eof(); q->Next())
        codes << q->FieldByName(QStringLiteral("BDX_CODE"))->AsString();
    return codes;
}

// Serves both to select the funds whose lines move and to find the funds whose type changes, so
// the two steps of version 40 rest on the same institutions.
const QStringList KInstitutionsMornay{QStringLiteral("0579"), QStringLiteral("0959"), QStringLiteral("0993")};

}   // namespace

// Does nothing when the source code is not found. When the new code already exists, that bordereau
// is left as it is, so a second call does not overwrite it.
void CopierBordereau(const QString& NouveauCode, const QString& NumAgrement, const QString& Caisse, const QString& Libelle,
                     const QString& CodeSource)
{
    // Two table objects on the same table, each with its own current record: the source row can
    // still be read while the new one is being filled.
    auto source = KWEBdd::CreerTable(KBaseMigrationsPaie, QStringLiteral("BORDEREAUX"), QStringLiteral("PrimaryKey"), true, mcPartiel, false);
    auto cible = KWEBdd::CreerTable(KBaseMigrationsPaie, QStringLiteral("BORDEREAUX"), QStringLiteral("PrimaryKey"), true, mcPartiel, false);
    if (!source->FindKey({Variant(CodeSource)}))
        return;
    if (cible->FindKey({Variant(NouveauCode)})) {
        KWELog::Signaler(Format(QStringLiteral("Le bordereau \"%s\" existe déjà dans le  C_Paie"), {CodeSource}));
        return;
    }
    cible->Append();
    // Goes through the columns the table really has, so a column added to BORDEREAUX is copied
    // without a change here. The code, approval number, fund and label come from the arguments,
    // trimmed; the others keep the source's value.
    for (int i = 0; i < source->FieldCount(); ++i) {
        const TField* f = source->Fields()[i];
        const QString nom = f->FieldName();
        if (nom.compare(QLatin1String("BDX_CODE"), Qt::CaseInsensitive) == 0)
            cible->FieldByName(nom)->SetAsString(NouveauCode.trimmed());
        else if (nom.compare(QLatin1String("BDX_NUM_AGR"), Qt::CaseInsensitive) == 0)
            cible->FieldByName(nom)->SetAsString(NumAgrement.trimmed());
        else if (nom.compare(QLatin1String("TB_CODE"), Qt::CaseInsensitive) == 0)
            cible->FieldByName(nom)->SetAsString(Caisse.trimmed());
        else if (nom.compare(QLatin1String("BDX_LIB"), Qt::CaseInsensitive) == 0)
            cible->FieldByName(nom)->SetAsString(Libelle.trimmed());
        else if (TField* c = cible->FindField(nom))
            c->SetValue(f->Value());
    }
    // The new row is stored only here, after all its fields are filled.
    cible->Post();
}

// The fund part can run again, since moved lines are gone from their former funds and the target
// is excluded. The bordereau part can't simply be repeated, because it puts a prefix before
// labels, hence the early return that guards it.
void MigrerVersion40()
{
    // The MORNAY pension lines of the funds that hold one.
    DeplacerLignesCaisse({QStringLiteral("A020"), QStringLiteral("C067")}, KInstitutionsMornay, QStringLiteral("#MORNAY_RT"));
    // Those funds become provident funds.
    {
        // The move above took away only lines of A020 and C067, so the funds still hold their
        // 0579, 0959 or 0993 lines and are found again here. Lines moved to "#MORNAY_RT" do not by
        // themselves bring that fund into the list.
        QStringList caisses;
        auto q = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("SELECT TB_CODE FROM LIGNE_CAISSE WHERE %1 GROUP BY TB_CODE")
                                                           .arg(ConditionInstitutions(KInstitutionsMornay, QStringLiteral("C"))));
        LierInstitutions(*q, KInstitutionsMornay, QStringLiteral("C"));
        q->Open();
        for (; !q->Eof(); q->Next())
            caisses << q->FieldByName(QStringLiteral("TB_CODE"))->AsString();
        for (const QString& tb : caisses) {
            auto u = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("UPDATE TYPE_BORDEREAU SET TB_OPS = :TB_OPS WHERE (TB_CODE = :TB_CODE)"));
            u->ParamByName(QStringLiteral("TB_OPS")).SetAsString(QStringLiteral("I"));
            u->ParamByName(QStringLiteral("TB_CODE")).SetAsString(tb);
            u->ExecSQL();
        }
    }
    // The D&O provident lines of the funds that hold one.
    const QStringList caissesPrevoyance{QStringLiteral("C017"), QStringLiteral("A150"), QStringLiteral("A510")};
    // The first pass leaves the C017, A150 and A510 lines in place, so the second finds the same
    // funds. Both feed one target: a rubric already copied for 0971 is not replaced by a line of
    // 0954, which is then only deleted.
    DeplacerLignesCaisse({QStringLiteral("0971")}, caissesPrevoyance, QStringLiteral("#DO_PREV"));
    DeplacerLignesCaisse({QStringLiteral("0954")}, caissesPrevoyance, QStringLiteral("#DO_PREV"));

    // The bordereaux, once: only while no H023 or H025 bordereau exists.
    if (!BordereauxAgrement(QStringLiteral("H023")).isEmpty() || !BordereauxAgrement(QStringLiteral("H025")).isEmpty())
        return;
    // The codes are read before the update below, which leaves no bordereau under G023 to search
    // for. With codes B1 and B2, both go to H023 and B1 serves as the model for MORNAY_RT.
    if (const QStringList g023 = BordereauxAgrement(QStringLiteral("G023")); !g023.isEmpty()) {
        auto u = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("UPDATE BORDEREAUX SET BDX_NUM_AGR = :NOUVEAU WHERE (BDX_NUM_AGR = :ANCIEN)"));
        u->ParamByName(QStringLiteral("NOUVEAU")).SetAsString(QStringLiteral("H023"));
        u->ParamByName(QStringLiteral("ANCIEN")).SetAsString(QStringLiteral("G023"));
        u->ExecSQL();
        // The copy takes the number G023 that the old bordereaux have just left, so the H023
        // selection further down does not pick it up.
        CopierBordereau(QStringLiteral("MORNAY_RT"), QStringLiteral("G023"), QStringLiteral("#MORNAY_RT"), QStringLiteral("MORNAY retraite"),
                        g023.first());
    }
    // Unlike G023, the existing G025 bordereaux keep their number; only the new copy carries H025.
    if (const QStringList g025 = BordereauxAgrement(QStringLiteral("G025")); !g025.isEmpty())
        CopierBordereau(QStringLiteral("DO_PREV"), QStringLiteral("H025"), QStringLiteral("#DO_PREV"),
                        QStringLiteral("D&O IPRIAC/CARCEPT prévoyance"), g025.first());
    // Selects the bordereaux renumbered to H023 and the H025 copy made above, so it must follow
    // both steps. It is empty when neither G023 nor G025 existed.
    std::vector<std::pair<QString, QString>> prevoyance;   // code, label
    {
        auto q = RequeteMigration(KBaseMigrationsPaie,
                                  QStringLiteral("SELECT * FROM BORDEREAUX WHERE ((BDX_NUM_AGR = :H023) OR (BDX_NUM_AGR = :H025))"));
        q->ParamByName(QStringLiteral("H023")).SetAsString(QStringLiteral("H023"));
        q->ParamByName(QStringLiteral("H025")).SetAsString(QStringLiteral("H025"));
        q->Open();
        for (; !q->Eof(); q->Next())
            prevoyance.emplace_back(q->FieldByName(QStringLiteral("BDX_CODE"))->AsString(), q->FieldByName(QStringLiteral("BDX_LIB"))->AsString());
    }
    for (const auto& [code, libelle] : prevoyance) {
        auto u = RequeteMigration(KBaseMigrationsPaie,
                                  QStringLiteral("UPDATE BORDEREAUX SET BDX_TYPE = :BDX_TYPE, BDX_LIB = :BDX_LIB WHERE (BDX_CODE = :BDX_CODE)"));
        u->ParamByName(QStringLiteral("BDX_TYPE")).SetAsString(QStringLiteral("I"));
        // Puts the prefix before the label read earlier: "X" becomes "Prevoyance X". A second pass
        // would add it twice, which the test on H023 and H025 prevents.
        u->ParamByName(QStringLiteral("BDX_LIB")).SetAsString(QStringLiteral("Prevoyance ") + libelle);
        u->ParamByName(QStringLiteral("BDX_CODE")).SetAsString(code);
        u->ExecSQL();
    }
}

// Builds two parallel lists, former SIRET and new SIRET, from the reference base, then looks up
// each URSSAF bordereau of the firm's base in the first. A SIRET is the 9 digits of the SIREN
// followed by the 5 of the NIC, and bordereaux store the two parts separately.
void MigrerVersion87()
{
    // Each former SIRET beside its new one.
    QStringList anciens, nouveaux;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIEZX"), QStringLiteral("SELECT * FROM LISTE_URSSAF WHERE (LU_ANC_SIRET <> :VIDE)"),
                                      false);
        q->ParamByName(QStringLiteral("VIDE")).SetAsString(QString());
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString nouveau = q->FieldByName(QStringLiteral("LU_SIRET"))->AsString();
            const QString liste = q->FieldByName(QStringLiteral("LU_ANC_SIRET"))->AsString();
            // One row may list several former numbers, one to a line.
            // "11111111100011\r\n11111111100029" gives two entries with the same new SIRET; the
            // trim removes the carriage return, which would otherwise defeat the exact comparison
            // below.
            for (QString ligne : liste.split(QLatin1Char('\n'))) {
                ligne = ligne.trimmed();
                if (ligne.isEmpty())
                    continue;
                // Both lists grow together, so an index found in anciens gives the matching new
                // number in nouveaux.
                anciens << ligne;
                nouveaux << nouveau;
            }
        }
    }
    if (anciens.isEmpty())
        return;
    // The URSSAF bordereaux on a former SIRET take the new one, with its label and address.
    QStringList cles;
    {
        // The keys are gathered before the updates, which change the same SIREN and NIC columns.
        auto q = RequeteMigration(KBaseMigrationsPaie, QStringLiteral("SELECT * FROM BORDEREAUX WHERE (BDX_TYPE = :BDX_TYPE)"));
        q->ParamByName(QStringLiteral("BDX_TYPE")).SetAsString(QStringLiteral("U"));
        q->Open();
        for (; !q->Eof(); q->Next())
            cles << q->FieldByName(QStringLiteral("BDX_SIREN"))->AsString() + q->FieldByName(QStringLiteral("BDX_NIC"))->AsString();
    }
    for (const QString& cle : cles) {
        // The comparison is exact and stops at the first match: a former SIRET listed under two
        // new ones takes the one read first. A bordereau whose number is not listed stays
        // unchanged.
        const int i = anciens.indexOf(cle);
        if (i < 0)
            continue;
        const QString& nouveau = nouveaux.at(i);
        // The lists hold only numbers, so the label and address are read again from the reference
        // base by the new SIRET.
        auto u = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIEZX"), QStringLiteral("SELECT * FROM LISTE_URSSAF WHERE (LU_SIRET = :LU_SIRET)"),
                                      false);
        u->ParamByName(QStringLiteral("LU_SIRET")).SetAsString(nouveau);
        u->Open();
        if (u->Eof())
            continue;
        // The condition is on the former SIREN and NIC, not on a bordereau code, so one update
        // treats every row sharing them. If two bordereaux gave the same key, the second turn
        // finds no row left on the old number.
        auto m = RequeteMigration(
            KBaseMigrationsPaie,
            QStringLiteral("UPDATE BORDEREAUX SET BDX_LIB = :BDX_LIB, BDX_ADR1 = :BDX_ADR1, BDX_ADR2 = :BDX_ADR2, BDX_CP = :BDX_CP, "
                           "BDX_VILLE = :BDX_VILLE, BDX_SIREN = :BDX_SIREN, BDX_NIC = :BDX_NIC WHERE (BDX_SIREN = :ANC_SIREN) AND "
                           "(BDX_NIC = :ANC_NIC)"));
        m->ParamByName(QStringLiteral("BDX_LIB")).SetAsString(u->FieldByName(QStringLiteral("LU_LIB"))->AsString());
        m->ParamByName(QStringLiteral("BDX_ADR1")).SetAsString(u->FieldByName(QStringLiteral("LU_ADRESSE_1"))->AsString());
        m->ParamByName(QStringLiteral("BDX_ADR2")).SetAsString(u->FieldByName(QStringLiteral("LU_ADRESSE_2"))->AsString());
        m->ParamByName(QStringLiteral("BDX_CP")).SetAsString(u->FieldByName(QStringLiteral("LU_CP"))->AsString());
        m->ParamByName(QStringLiteral("BDX_VILLE")).SetAsString(u->FieldByName(QStringLiteral("LU_VILLE"))->AsString());
        // Splits the new number back into its two columns: "12345678900012" gives SIREN
        // "123456789" and NIC "00012".
        m->ParamByName(QStringLiteral("BDX_SIREN")).SetAsString(nouveau.left(9));
        m->ParamByName(QStringLiteral("BDX_NIC")).SetAsString(nouveau.mid(9, 5));
        // The key was joined from the two columns, and the same cut at 9 recovers them for the
        // condition.
        m->ParamByName(QStringLiteral("ANC_SIREN")).SetAsString(cle.left(9));
        m->ParamByName(QStringLiteral("ANC_NIC")).SetAsString(cle.mid(9, 5));
        m->ExecSQL();
    }
}

// Each entry gives the version reached, the name and the function. They are listed by ascending
// version, the order in which they must run.
TMigrationsPaie MigrationsIntegreesPaie()
{
    return {{40, QStringLiteral("MigrerVersion40"), MigrerVersion40}, {87, QStringLiteral("MigrerVersion87"), MigrerVersion87}};
}
