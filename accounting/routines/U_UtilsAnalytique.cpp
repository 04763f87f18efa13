/*
 * Reads the analytic settings, finds and creates sections, and copies analytic rows to the online
 * base. For the open dossier the work goes through the shared PARAMETRE, SECTION_ANA and COMPTE
 * tables of the data module, opened on demand; for another base it goes through queries. A section
 * is identified by a three-part key whose shape depends on whether the levels form a hierarchy. A
 * successful search leaves the shared SECTION_ANA cursor on the row found, and the label reads and
 * edits that follow rely on that position, so no other search may come between them.
 */
#include "accounting/routines/U_UtilsAnalytique.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_UtilsGestionGeneral.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <array>

namespace {

const QString KBaseDossierAna = QStringLiteral("DB_D_COMPTA");
const QString KAucunLibelleAna = QStringLiteral("Aucun libellé");

// Opens the table at the first need and leaves it open; the fields are read from its current row.
TKWETable& ParametresAna()
{
    TKWETable& t = *DataModuleBDDCompta()->TablePARAMETRE();
    if (!t.Active())
        t.Open();
    return t;
}

TKWETable& TableSectionsAna()
{
    TKWETable& t = *DataModuleBDDCompta()->TableSECTION_ANA();
    if (!t.Active())
        t.Open();
    return t;
}

// A blank name and the dossier's own logical name both mean the open dossier, whose settings are
// read from the table instead of a query.
bool EstBaseDossierAna(const QString& Base)
{
    const QString b = Base.trimmed();
    return b.isEmpty() || b == KBaseDossierAna;
}

// The first column of the first row of a statement on Base, or an empty text.
QString PremiereValeurAna(const QString& Base, const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(Base, Sql);
    return q->Eof() ? QString() : q->Fields()[0]->AsString();
}

QString TableParametreAna(const QString& Base) { return NomTableParametre(KWEBdd::ObtenirDataBase(Base)); }

using TCleSectionAna = std::array<QString, 3>;

// The key of level Niveau (1 to 3) of the chain: each level refines the one above in a
// hierarchical dossier, each level is a list of its own otherwise.
TCleSectionAna CleNiveauAna(int Niveau, bool Hierarchique, const QString& N1, const QString& N2, const QString& N3)
{
    // For codes A, B, C at level 2 this gives {A, B, empty}: a section is known by its whole path
    // from the top.
    if (Hierarchique)
        return {N1, Niveau >= 2 ? N2 : QString(), Niveau >= 3 ? N3 : QString()};
    // The same call without hierarchy gives {empty, B, empty}: the code keeps the position of its
    // level and the other parts stay empty.
    return {Niveau == 1 ? N1 : QString(), Niveau == 2 ? N2 : QString(), Niveau == 3 ? N3 : QString()};
}

// Moves the shared cursor: on true it stands on the section, ready for LibelleSectionCourante or
// an Edit.
bool TrouverSectionAna(const TCleSectionAna& Cle)
{
    return TableSectionsAna().FindKey({Variant(Cle[0]), Variant(Cle[1]), Variant(Cle[2])});
}

void AjouterLigneSectionAna(const TCleSectionAna& Cle, const QString& Libelle)
{
    TKWETable& t = TableSectionsAna();
    t.Append();
    t.FieldByName(QStringLiteral("SEC_N1"))->SetAsString(Cle[0]);
    t.FieldByName(QStringLiteral("SEC_N2"))->SetAsString(Cle[1]);
    t.FieldByName(QStringLiteral("SEC_N3"))->SetAsString(Cle[2]);
    t.FieldByName(QStringLiteral("SEC_LIB"))->SetAsString(Libelle);
    t.Post();
}

// Meaningful just after TrouverSectionAna returned true, since it reads whatever row is current.
QString LibelleSectionCourante() { return TableSectionsAna().FieldByName(QStringLiteral("SEC_LIB"))->AsString(); }

// The deepest filled code decides: a filled N3 gives 3 even when N2 is blank. The result is at
// least 1, whatever N1 holds.
int NiveauxExaminesAna(const QString& N2, const QString& N3)
{
    return !N3.trimmed().isEmpty() ? 3 : !N2.trimmed().isEmpty() ? 2 : 1;
}

// Takes out all parentheses of the text, including those that belong to a label.
QString SansParenthesesAna(QString s) { return s.remove(QLatin1Char('(')).remove(QLatin1Char(')')); }

}  // namespace

int NbNiveauxAnalytiques() { return ParametresAna().FieldByName(QStringLiteral("PAR_NIV_ANA"))->AsInteger(); }

int NbNiveauxAnalytiques(const QString& Base)
{
    if (Base == KBaseDossierAna)
        return NbNiveauxAnalytiques();
    // A missing parameter row comes back as an empty text, which toInt turns into 0 levels.
    return PremiereValeurAna(Base, QStringLiteral("SELECT PAR_NIV_ANA FROM ") + TableParametreAna(Base)).toInt();
}

bool DossierAvecAnalytique() { return EstAnalytiqueGeree(NbNiveauxAnalytiques()); }

bool ClasseCompteAvecAnalytique(const QString& Compte)
{
    TKWETable& p = ParametresAna();
    // EstClasseAnalytique decides from the account code, the number of levels and the three class
    // settings; the account itself is not looked up here.
    return EstClasseAnalytique(Compte, NbNiveauxAnalytiques(), p.FieldByName(QStringLiteral("PAR_ANA6"))->AsBoolean(),
                               p.FieldByName(QStringLiteral("PAR_ANA7"))->AsBoolean(),
                               p.FieldByName(QStringLiteral("PAR_ANA12345"))->AsBoolean());
}

bool CompteAvecAnalytique(const QString& Compte)
{
    // An empty code or a class without analytic is answered from the settings alone, before COMPTE
    // is opened or its cursor moved.
    if (Compte.isEmpty() || !ClasseCompteAvecAnalytique(Compte))
        return false;
    TKWETable& t = *DataModuleBDDCompta()->TableCOMPTE();
    if (!t.Active())
        t.Open();
    if (!t.FindKey({Variant(Compte)}))
        return false;
    // The account must exist and hold exactly "O"; another value, or an empty one, means no
    // analytic.
    return t.FieldByName(QStringLiteral("CPT_ANA"))->AsString() == QStringLiteral("O");
}

// Niveau becomes part of the column name, 2 reading PAR_ANA_LIB_N2, so it must be a level that has
// such a column.
QString LibelleNiveauAna(int Niveau, const QString& Base)
{
    if (EstBaseDossierAna(Base))
        return ParametresAna().FieldByName(QStringLiteral("PAR_ANA_LIB_N%1").arg(Niveau))->AsString();
    return PremiereValeurAna(Base, QStringLiteral("SELECT PAR_ANA_LIB_N%1 FROM %2").arg(Niveau).arg(TableParametreAna(Base)));
}

bool AnalytiqueHierarchique(const QString& Base)
{
    // The setting is stored the other way round, as "not hierarchical", hence the negation.
    if (EstBaseDossierAna(Base))
        return !ParametresAna().FieldByName(QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"))->AsBoolean();
    auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT PAR_ANA_NON_HIERARCHIQUE FROM ") + TableParametreAna(Base));
    // A base without a parameter row counts as hierarchical.
    return q->Eof() || !q->Fields()[0]->AsBoolean();
}

// Takes one of four paths, by base and by hierarchy. A hierarchical chain has a single label, that
// of the full key; otherwise each level has its own label and these are joined with slashes.
// "Aucun libellé" stands for a section that was not found, whereas a section found with an empty
// label gives an empty text.
QString LibelleSectionAna(const QString& N1, const QString& N2, const QString& N3, const QString& Base,
                          bool AvecParentheses)
{
    const int niveaux = NiveauxExaminesAna(N2, N3);
    const std::array<QString, 3> codes{N1, N2, N3};
    // Only an empty Base uses the shared table; the dossier given by its logical name goes through
    // the queries below and leaves the SECTION_ANA cursor alone.
    if (Base.isEmpty()) {
        if (AnalytiqueHierarchique()) {
            const QString l = TrouverSectionAna({N1, N2, N3}) ? LibelleSectionCourante() : KAucunLibelleAna;
            return AvecParentheses ? QStringLiteral("(") + l + QStringLiteral(")") : l;
        }
        QString code, libelle;
        // Codes A and B labelled Alpha and Beta give "A / B Alpha/Beta". With parentheses each
        // pass wraps the text built so far, which gives "((A) / B) ((Alpha)/Beta)".
        for (int k = 1; k <= niveaux; ++k) {
            const QString l = TrouverSectionAna(CleNiveauAna(k, false, N1, N2, N3)) ? LibelleSectionCourante() : KAucunLibelleAna;
            code = k == 1 ? codes[0] : code + QStringLiteral(" / ") + codes[k - 1];
            libelle = k == 1 ? l : libelle + QLatin1Char('/') + l;
            if (AvecParentheses) {
                code = QStringLiteral("(") + code + QStringLiteral(")");
                libelle = QStringLiteral("(") + libelle + QStringLiteral(")");
            }
        }
        return code + QLatin1Char(' ') + libelle;
    }
    // Another base: the codes are bound, never put in the statement's text.
    const auto lire = [&](const QString& Sql, const std::vector<std::pair<QString, QString>>& Valeurs) {
        // The query is created unopened so that its parameters can be bound before Open.
        auto q = KWEBdd::CreerRequete(Base, Sql, false);
        for (const auto& [nom, valeur] : Valeurs)
            q->ParamByName(nom).SetAsString(valeur);
        q->Open();
        // No row gives an empty optional, which keeps a missing section apart from one whose label
        // is empty.
        return q->Eof() ? std::optional<QString>() : std::optional<QString>(q->FieldByName(QStringLiteral("SEC_LIB"))->AsString());
    };
    QString resultat;
    if (AnalytiqueHierarchique(Base)) {
        const auto l = lire(QStringLiteral("SELECT SEC_LIB, SEC_N1, SEC_N2, SEC_N3 FROM SECTION_ANA WHERE ((SEC_N1 = :N1) AND "
                                           "(SEC_N2 = :N2) AND (SEC_N3 = :N3))"),
                            {{QStringLiteral("N1"), N1}, {QStringLiteral("N2"), N2}, {QStringLiteral("N3"), N3}});
        resultat = QStringLiteral("(") + l.value_or(KAucunLibelleAna) + QStringLiteral(")");
    } else {
        // Levels beyond the deepest filled code are not queried and their label stays empty.
        std::array<QString, 3> libelles;
        for (int k = 1; k <= niveaux; ++k)
            libelles[k - 1] = lire(QStringLiteral("SELECT SEC_LIB, SEC_N%1 FROM SECTION_ANA WHERE (SEC_N%1 = :CODE)").arg(k),
                                   {{QStringLiteral("CODE"), codes[k - 1]}})
                                  .value_or(KAucunLibelleAna);
        // The three labels go in through one arg call, so a "%2" inside a label is not taken for a
        // placeholder. With two levels "(Alpha/Beta/)" becomes "(Alpha/Beta)".
        const QString libelle = QStringLiteral("(%1/%2/%3)")
                                    .arg(libelles[0], libelles[1], libelles[2])
                                    .replace(QStringLiteral("/)"), QStringLiteral(")"));
        // The codes come before the labels only when AvecParentheses is true; otherwise the text
        // is made of labels alone.
        const QString code = AvecParentheses ? QStringLiteral("%1 / %2 / %3")
                                                   .arg(N1, N2, N3)
                                                   .replace(QStringLiteral("/  /"), QStringLiteral(" "))
                                             : QString();
        resultat = QString(code.trimmed() + QLatin1Char(' ') + libelle).replace(QStringLiteral("/  ("), QStringLiteral(" ("));
    }
    // The text is built with its parentheses in both cases and stripped here when they are not
    // wanted.
    return AvecParentheses ? resultat : SansParenthesesAna(resultat);
}

// Goes from the top level down and handles each filled code by itself: find its section, then
// complete or create it. For codes A, B and a blank third, B is the deepest level and receives
// Libelle, while a missing A gets the automatic label.
void CreerSectionsAnaManquantes(const QString& Libelle, const QString& N1, const QString& N2, const QString& N3)
{
    const int profondeur = NiveauxExaminesAna(N2, N3);
    const bool hierarchique = AnalytiqueHierarchique();
    const std::array<QString, 3> codes{N1, N2, N3};
    for (int k = 1; k <= 3; ++k) {
        // A blank code makes no section but does not stop the walk, so a filled code below it is
        // still handled.
        if (codes[k - 1].trimmed().isEmpty())
            continue;
        const TCleSectionAna cle = CleNiveauAna(k, hierarchique, N1, N2, N3);
        const bool deepest = k == 3 || profondeur == k;
        if (TrouverSectionAna(cle)) {
            // The search has left the cursor on this section, so Edit changes the right row. Both
            // tests matter: a label already there is kept, and an empty Libelle causes no write.
            if (deepest && LibelleSectionCourante().isEmpty() && !Libelle.isEmpty()) {
                TKWETable& t = TableSectionsAna();
                t.Edit();
                t.FieldByName(QStringLiteral("SEC_LIB"))->SetAsString(Libelle);
                t.Post();
            }
        } else
            AjouterLigneSectionAna(cle, deepest ? Libelle : QStringLiteral("Section créée automatiquement niveau %1").arg(k));
    }
}

// Walks the levels that the dossier settings declare, at most three, whichever codes are filled. A
// section already there counts as success without a question; with zero levels the loop does not
// run and the result stays false.
bool AjouterSectionAna(const QString& N1, const QString& N2, const QString& N3)
{
    bool resultat = false;
    const int niveaux = NbNiveauxAnalytiques();
    const bool hierarchique = AnalytiqueHierarchique();
    for (int i = 1; i <= niveaux && i <= 3; ++i) {
        const TCleSectionAna cle = CleNiveauAna(i, hierarchique, N1, N2, N3);
        if (TrouverSectionAna(cle)) {
            resultat = true;
            continue;
        }
        // Without hierarchy a single part of the key is filled, so joining the three yields the
        // code of the level being asked.
        const QString invite = hierarchique ? QStringLiteral("Section %1 %2 %3").arg(cle[0], cle[1], cle[2])
                                            : QStringLiteral("Section %1").arg(cle[0] + cle[1] + cle[2]);
        QInputDialog dialogue(QApplication::activeWindow());
        dialogue.setInputMode(QInputDialog::TextInput);
        dialogue.setWindowTitle(QStringLiteral("Ajout dans %1").arg(LibelleNiveauAna(i)));
        dialogue.setLabelText(invite);
        dialogue.setTextValue(QString());
        // QInputDialog has no length setting of its own, so the limit goes on its inner line edit,
        // if one is found.
        if (auto* saisie = dialogue.findChild<QLineEdit*>())
            saisie->setMaxLength(255);
        // Cancelling gives false even when a level above was found or created before.
        if (dialogue.exec() != QDialog::Accepted)
            return false;
        resultat = true;
        const QString libelle = dialogue.textValue();
        // The local row is posted before the online copy is attempted, so an error in the copy
        // comes after the section exists locally.
        AjouterLigneSectionAna(cle, libelle);
        if (DossierPublieWeb(false))
            // The codes and the label as typed, bound: quotes and backslashes are stored intact.
            ExecuterCopie(QStringLiteral("INSERT INTO SECTION_ANA (SEC_N1, SEC_N2, SEC_N3, SEC_LIB) VALUES (:SEC_N1, :SEC_N2, "
                                         ":SEC_N3, :SEC_LIB)"),
                          [&](TParametresInstruction& p) {
                              p(QStringLiteral("SEC_N1")).SetAsString(cle[0]);
                              p(QStringLiteral("SEC_N2")).SetAsString(cle[1]);
                              p(QStringLiteral("SEC_N3")).SetAsString(cle[2]);
                              p(QStringLiteral("SEC_LIB")).SetAsString(libelle);
                          });
    }
    return resultat;
}

// Two line codes are in play: LeCode identifies the line locally, leCodeEnLigne identifies it
// online. The first selects the rows to read, the second the rows to delete and insert; mixing
// them up would touch another line's analytic.
void MajAnalytiqueServeur(int LeCode)
{
    TKWEDataBase* enLigne = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    const int leCodeEnLigne = KWEBdd::RecupererValeurChampInteger(enLigne, QStringLiteral("ligne_ecriture"),
                                                                  QStringLiteral("le_code_mdb"), LeCode,
                                                                  QStringLiteral("le_code"));
    // Zero or less means no online line matches; leaving here avoids opening a transaction for
    // nothing.
    if (leCodeEnLigne <= 0)
        return;
    // One transaction of the copy: its rows are replaced whole or not at all.
    TTransactionBase bloc(*enLigne);
    // The old rows go first, so a line whose local analytic is now empty ends with none online
    // either.
    ExecuterCopie(QStringLiteral("delete from analytique where le_code=:LE_CODE"),
                  [&](TParametresInstruction& p) { p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeEnLigne); });
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT ANA_DEB_ORG, ANA_DEB_PIV, ANA_CRE_ORG, ANA_CRE_PIV, ANA_N1, ANA_N2, "
                                                 "ANA_N3, ANA_QTE, ANA_QTE2 FROM ANALYTIQUE WHERE LE_CODE=:LE_CODE ORDER BY "
                                                 "ANA_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(LeCode);
    q->Open();
    for (; !q->Eof(); q->Next())
        ExecuterCopie(QStringLiteral("insert into analytique (ana_deb_org, ana_deb_piv, ana_cre_org, ana_cre_piv, ana_n1, "
                                     "ana_n2, ana_n3, ana_qte, le_code, ana_qte2) values (:ANA_DEB_ORG, :ANA_DEB_PIV, "
                                     ":ANA_CRE_ORG, :ANA_CRE_PIV, :ANA_N1, :ANA_N2, :ANA_N3, :ANA_QTE, :LE_CODE, :ANA_QTE2)"),
                      [&](TParametresInstruction& p) {
                          // Each name serves both as source column and as parameter. The lists are
                          // grouped by type: amounts pass as Currency, codes as text and
                          // quantities as floating point.
                          for (const char* c : {"ANA_DEB_ORG", "ANA_DEB_PIV", "ANA_CRE_ORG", "ANA_CRE_PIV"})
                              p(QString::fromLatin1(c)).SetAsCurrency(q->FieldByName(QString::fromLatin1(c))->AsCurrency());
                          for (const char* c : {"ANA_N1", "ANA_N2", "ANA_N3"})
                              p(QString::fromLatin1(c)).SetAsString(q->FieldByName(QString::fromLatin1(c))->AsString());
                          p(QStringLiteral("ANA_QTE")).SetAsFloat(q->FieldByName(QStringLiteral("ANA_QTE"))->AsFloat());
                          p(QStringLiteral("ANA_QTE2")).SetAsFloat(q->FieldByName(QStringLiteral("ANA_QTE2"))->AsFloat());
                          // The one value not copied from the local row: the new rows must hang
                          // from the online line.
                          p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeEnLigne);
                      });
    // Reached only when the delete and all the inserts went through; an exception earlier leaves
    // the transaction unvalidated.
    bloc.Valider();
}
