// Small services of the open accounting dossier: classification nodes of the journals, the
// journal's calculated texts, the payment mode of the dossier's bank, the functions of a client
// user, the note categories, the web-publication flag, the accounts' activity flags and the
// integration of the data entered on the web.
#include "accounting/donnees/D_BDDCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Titre.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/D_Theme.h"
#include "forms/F_Attente.h"
#include "forms/U_FicheBDD.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"

#include <QSet>
#include <QWidget>

namespace {

// The distinct account codes of a table of the dossier base.
QSet<QString> ComptesDe(TKWEDataBase* Base, const QString& Table)
{
    // CreerRequete with two arguments gives back a query that is already open, so the loop can
    // test Eof at once. The calls in this unit that pass a trailing false set their parameters
    // first, then open or execute the query themselves.
    QSet<QString> codes;
    for (auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT DISTINCT CPT_CODE FROM %1").arg(Table)); !q->Eof(); q->Next())
        codes.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    return codes;
}

}   // namespace

// ---- Classification nodes ----

int TDataModuleBDDCompta::ArbogedIdJournal(const QString& JnlCode)
{
    // The lookup works on the module's own journal table, opened on demand, and the field is read
    // from the record FindKey found. The table therefore stays positioned on that journal
    // afterwards.
    TKWETable& j = *FTableJOURNAL;
    if (!j.Active())
        j.Open();
    if (!j.FindKey({Variant(JnlCode)}))
        throw EGestion(QStringLiteral("Journal \"%1\" introuvable !").arg(JnlCode));
    return j.FieldByName(QStringLiteral("ARBOGED_ID"))->AsInteger();
}

// The nature picks a column of the firm's parameters: 1 reads ARBOGED_ID_AC and 2 reads
// ARBOGED_ID_VE. Any other nature returns -1 before the firm table is opened, so callers must
// treat -1 as "no node" and not as an identifier.
int TDataModuleBDDCompta::ArbogedIDNature(int NatureJnl)
{
    QString suffixe;
    if (NatureJnl == 1)
        suffixe = QStringLiteral("_AC");
    else if (NatureJnl == 2)
        suffixe = QStringLiteral("_VE");
    else
        return -1;
    const QString cabinet = CodeCabinetEnCours();
    TKWETable& cab = *FTableCABINET_PARAMETRE;
    if (!cab.Active())
        cab.Open();
    if (!cab.FindKey({Variant(cabinet)}))
        throw EGestion(QStringLiteral("Cabinet \"%1\" introuvable !").arg(cabinet));
    return cab.FieldByName(QStringLiteral("ARBOGED_ID") + suffixe)->AsInteger();
}

// Goes from journal to nature to the firm's node, unlike ArbogedIdJournal, which reads the node
// held by the journal itself. An unknown journal throws, while a known one whose nature is neither
// 1 nor 2 gives -1.
int TDataModuleBDDCompta::ArbogedIDNature(const QString& JnlCode)
{
    TKWETable& j = *FTableJOURNAL;
    if (!j.Active())
        j.Open();
    if (!j.FindKey({Variant(JnlCode)}))
        throw EGestion(QStringLiteral("Journal \"%1\" introuvable !").arg(JnlCode));
    return ArbogedIDNature(j.FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger());
}

// ---- The journal's calculated texts ----

void TDataModuleBDDCompta::CalculerChampsJOURNAL(TDataSet& DataSet)
{
    // Month 0 stands for no last month and gives an empty text. Otherwise both numbers are
    // zero-padded: month 3 of year 2024 gives "03/2024".
    const int mois = DataSet.FieldByName(QStringLiteral("JNL_DER_MOIS"))->AsInteger();
    DataSet.FieldByName(QStringLiteral("JNL_DATE"))
        ->SetAsString(mois != 0 ? QStringLiteral("%1/%2")
                                      .arg(mois, 2, 10, QLatin1Char('0'))
                                      .arg(DataSet.FieldByName(QStringLiteral("JNL_DER_ANNEE"))->AsInteger(), 4, 10, QLatin1Char('0'))
                                : QString());
    // A null field and a zero date both mean no blocking date, so neither is shown as a date.
    TField* blocage = DataSet.FieldByName(QStringLiteral("JNL_DATE_BLOQ"));
    DataSet.FieldByName(QStringLiteral("DATE_BLOCAGE"))
        ->SetAsString(blocage->IsNull() || blocage->AsDateTime() == TDateTime(0) ? QString() : DateToStr(blocage->AsDateTime()));
}

void TDataModuleBDDCompta::CalculerDateJnl(bool Activer)
{
    // The handler captures this module, so it must not be left on a table that outlives it.
    // Passing false removes it, and the two texts are then no longer calculated.
    if (Activer)
        FTableJOURNAL->OnCalcFields = [this](TDataSet& t) { CalculerChampsJOURNAL(t); };
    else
        FTableJOURNAL->OnCalcFields = nullptr;
}

// ---- Payment mode of the dossier's bank ----

void TDataModuleBDDCompta::ChargerModeReglBqDossier()
{
    // The query stays closed until both parameters are set. A dossier whose bank code is 0, or
    // whose bank is not in BANQUE, returns no row.
    auto q = KWEBdd::CreerRequete(
        DataModuleBDDCommun()->DatabaseC_COMMUN(),
        QStringLiteral("SELECT BANQUE.BQE_REGL FROM DOSSIER INNER JOIN BANQUE ON DOSSIER.BQE_CODE = BANQUE.BQE_CODE WHERE "
                       "(DOSSIER.CAB_CODE = :CAB_CODE) and (DOSSIER.DOS_CODE = :DOS_CODE) AND (DOSSIER.BQE_CODE <> 0) "),
        false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours());
    q->Open();
    // Only the first character of the mode is kept, and 'R' is the default both for a missing row
    // and for an empty mode.
    const QString regl = q->Eof() ? QString() : q->FieldByName(QStringLiteral("BQE_REGL"))->AsString();
    ModeReglBqDossier = regl.isEmpty() ? QLatin1Char('R') : regl.at(0);
}

// ---- Functions of a client user ----

void TDataModuleBDDCompta::ChargerFonctionsAccesClient()
{
    TKWEDataBase* copie = FMySQLDataBaseDB_D_COMPTA.get();
    QString requete = QStringLiteral("SELECT FONC_CODE FROM FONCTION");
    const int utilisateur = DataModuleBDDCommun()->WebUserId;
    if (utilisateur != -1) {
        // The right's code is aliased to FONC_CODE so that either query yields the column the
        // index below is built on. The rights replace the full function list only when the user
        // has at least one row of type 1.
        const QString droits = QStringLiteral("SELECT WUSERDRT_CODE AS FONC_CODE FROM WUSER_DROIT WHERE (WUSER_ID = %1) AND "
                                              "(WUSERDRT_I_TYPE = 1)")
                                   .arg(utilisateur);
        if (!KWEBdd::CreerRequete(copie, droits)->Eof())
            requete = droits;
    }
    auto q = KWEBdd::CreerRequete(copie, requete);
    TKWEMemTable& t = *FkbmMemTableFonctionAccesClient;
    // The table is closed and its old index definitions dropped before the load, since the
    // structure is taken again from the query. The index comes after the load because FONC_CODE
    // must exist by then.
    t.Close();
    t.IndexDefs().Clear();
    t.LoadFromDataSet(*q, mtcpoStructure);
    t.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("FONC_CODE"), TIndexOptions(ixUnique));
    t.UpdateIndexes();
    t.SetIndexName(QStringLiteral("PrimaryKey"));
    if (!t.Active())
        t.Open();
}

// ---- Notes ----

void TDataModuleBDDCompta::ChargerCategorieNotes()
{
    auto q = KWEBdd::CreerRequete(FDatabaseC_COMPTA.get(), QStringLiteral("SELECT * FROM CATEGORIE_NOTE"));
    TKWEMemTable& t = *FkbmMemTableCATEGORIE_NOTE;
    t.Close();
    t.IndexDefs().Clear();
    t.LoadFromDataSet(*q, mtcpoStructure);
    if (!t.Active())
        t.Open();
    // These two categories are added in memory only, on top of the rows read from the base. The
    // unique index on CN_CODE is built afterwards, so CATEGORIE_NOTE must not itself contain NC or
    // NCC.
    for (const auto& [code, libelle] : {std::pair{QStringLiteral("NC"), QStringLiteral("Note de compte")},
                                        std::pair{QStringLiteral("NCC"), QStringLiteral("Note de calcul")}}) {
        t.Append();
        t.FieldByName(QStringLiteral("CN_CODE"))->SetAsString(code);
        t.FieldByName(QStringLiteral("CN_LIB"))->SetAsString(libelle);
        t.Post();
    }
    t.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("CN_CODE"), TIndexOptions(ixUnique));
    t.UpdateIndexes();
    t.SetIndexName(QStringLiteral("PrimaryKey"));
}

void TDataModuleBDDCompta::AjouterNoteACopier(const QString& Note)
{
    // The list is created with the first note, so code reading it must allow for a null pointer.
    if (!FListeNoteCopier)
        FListeNoteCopier = std::make_unique<TStringList>();
    FListeNoteCopier->Add(Note);
}

// ---- Web publication ----

void TDataModuleBDDCompta::SetParBrivola(bool Valeur)
{
    // The value in memory changes even when the dossier is not published. The UPDATE has no WHERE
    // clause, so it sets the flag on every row of PARAMETRE in the web copy.
    FParBrivola = Valeur;
    if (!DossierPublieWeb(true))
        return;
    auto q = KWEBdd::CreerRequete(FMySQLDataBaseDB_D_COMPTA.get(), QStringLiteral("UPDATE PARAMETRE SET PAR_BRIVOLA = :PAR_BRIVOLA"),
                                  false);
    q->ParamByName(QStringLiteral("PAR_BRIVOLA")).SetAsInteger(Valeur ? 1 : 0);
    q->ExecSQL();
}

const QString TDataModuleBDDCompta::KOptionVandry = QStringLiteral("_OPTION_VANDRY");

bool TDataModuleBDDCompta::Vandry() const { return FListOptionNorvik.contains(KOptionVandry); }

bool TDataModuleBDDCompta::IntegrerDonneesBrivola(bool PForcerIntegration)
{
    // A missing integration object gives false, the same answer as an integration that ran and
    // returned false.
    const auto integration = IntegrationDonneesWeb();
    return integration && integration->Executer(PForcerIntegration);
}

// ---- Activity of the accounts ----

void TDataModuleBDDCompta::RecadrerCompteActiveDesactive() { FAttenteRecadrerCompteActDesact->Executer(); }

// An account is active ("O") when its code occurs in at least one of the three tables, otherwise
// "N". The codes are read once into sets, so the loop tests each account in memory instead of
// running three queries for it.
void TDataModuleBDDCompta::AttenteRecadrerCompteActDesactSurTraitement(QObject*)
{
    TKWEDataBase* base = FDatabaseD_COMPTA.get();
    const QSet<QString> archives = ComptesDe(base, QStringLiteral("ARCHIVAGE"));
    const QSet<QString> lignes = ComptesDe(base, QStringLiteral("LIGNE_ECRITURE"));
    const QSet<QString> historique = ComptesDe(base, QStringLiteral("HISTO_LIGNE_ECRITURE"));
    TKWETable& comptes = *FTableCOMPTE;
    if (!comptes.Active())
        comptes.Open();
    // The updates form one block: any exception cancels them all and is thrown again so the caller
    // learns of the failure.
    base->DebutBlocTransactionnel(false);
    try {
        for (comptes.First(); !comptes.Eof(); comptes.Next()) {
            const QString code = comptes.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
            const QString voulu = archives.contains(code) || lignes.contains(code) || historique.contains(code)
                                      ? QStringLiteral("O")
                                      : QStringLiteral("N");
            TField* actif = comptes.FieldByName(QStringLiteral("CPT_ACT"));
            // Only accounts whose flag differs are written, so a second run on unchanged data
            // posts nothing.
            if (actif->AsString() != voulu) {
                comptes.Edit();
                actif->SetAsString(voulu);
                comptes.Post();
            }
        }
        base->FinBlocTransactionnel();
    } catch (...) {
        base->AnnulerBlocTransactionnel();
        throw;
    }
}

bool TDataModuleBDDCompta::DossierAvecCompteActif()
{
    // This queries the stored flags, not the entries, so the answer is only as recent as the last
    // recalculation of CPT_ACT.
    return KWEBdd::ExisteValeur(FDatabaseD_COMPTA.get(), QStringLiteral("COMPTE"), QStringLiteral("CPT_ACT"), QStringLiteral("O"));
}

// ---- The main window's caption at opening ----

void TDataModuleBDDCompta::AppliquerTitreDossier()
{
    // The currency is appended to the title already in place, so a second call without resetting
    // the title would add it twice. With no main window this step is skipped.
    if (!FTablePARAMETRE->FieldByName(QStringLiteral("PAR_PASEXPRIM_EURO"))->AsBoolean())
        if (QWidget* principale = TFicheBDD::FenetrePrincipale())
            principale->setWindowTitle(principale->windowTitle() + QStringLiteral(" (dossier exprimé en ")
                                       + LibelleMonnaie(MonnaieExerciceEnCours()) + QStringLiteral(")"));
    if (TDataModuleTheme::ObtenirInstance()->EstThemeActif())
        MAJTitreApplication();
}
