// KWERelationsCompta: cascades by key, emptying of a table and its dependants, the purges of
// entries, the batch deletion of entries, the renaming of an account code and the wiping of the
// chart of accounts.
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEQueryBuilder.h"
#include "data/sql/U_KWEValSQL.h"
#include "data/integrite/U_RelationsDravel.h"

namespace {

// Carries out the bulk deletions and the account renaming of a dossier's bases as SQL statements.
// The registered routines, or the fallback names, give the base; its rule set gives the dependent
// tables; the work then runs inside a transaction block. Purges with fixed conditions go through
// Purger, while those by date collect entry codes and delete them in batches. In both, the rows
// hanging under the lines go first, because the queries that find them still read the lines. The
// registered routines are shared by all the operations, and this accessor holds them.
TServicesRelationsCompta& Services()
{
    static TServicesRelationsCompta s;
    return s;
}

TKWEDataBase* ParNom(const char* Nom)
{
    return TKWEDataBase::ObtenirDataBaseParNom(QString::fromLatin1(Nom));
}

// A registered routine has the last word: when it returns null, the base is not looked up by name,
// and Compta() then throws. The routine is asked on each call, so a base opened later is seen.
TKWEDataBase* BaseCompta()
{
    return Services().BaseCompta ? Services().BaseCompta() : ParNom("DB_D_COMPTA");
}

TKWEDataBase* BaseRevision()
{
    return Services().BaseRevision ? Services().BaseRevision() : ParNom("DB_D_REVISION");
}

TKWEDataBase* BaseImmo()
{
    return Services().BaseImmo ? Services().BaseImmo() : ParNom("DB_D_IMMO");
}

// The database object behind one of the three names of the dossier's bases; null otherwise.
TKWEDataBase* BaseDuNom(const QString& Nom)
{
    const QString n = Nom.toUpper();
    if (n == QLatin1String("DB_D_COMPTA"))
        return BaseCompta();
    if (n == QLatin1String("DB_D_REVISION"))
        return BaseRevision();
    if (n == QLatin1String("DB_D_IMMO"))
        return BaseImmo();
    // The by-name overloads take null as nothing to do, ModifierNomCompte as a base that is not
    // open.
    return nullptr;
}

TKWEDataBase& Exiger(TKWEDataBase* Base, const QString& Nom)
{
    if (!Base)
        throw TKWEDALException(QStringLiteral("La base de données \"%1\" n'est pas ouverte !").arg(Nom));
    return *Base;
}

TKWEDataBase& Compta()
{
    return Exiger(BaseCompta(), QStringLiteral("DB_D_COMPTA"));
}

// A default date would make a purge choose the wrong entries, so an unset routine is an exception.
// Both callers ask for the date before opening their block, hence before anything is deleted.
TDateTime DateExercice(const std::function<TDateTime()>& Routine, const QString& Nom)
{
    if (!Routine)
        throw TKWEDALException(QStringLiteral("\"%1\" n'est pas disponible !").arg(Nom));
    return Routine();
}

bool DossierSurMySQL()
{
    if (Services().ExisteBaseDossierMySQL)
        return Services().ExisteBaseDossierMySQL();
    TKWEDataBase* b = BaseCompta();
    // Tested from left to right: a missing base or engine gives false, that is the Jet wording,
    // without being dereferenced.
    return b && b->Moteur() && TypeDuMoteur(*b->Moteur()) == tmkMySQL;
}

// An action statement in the Jet dialect, rewritten by the base's engine.
void Executer(TKWEDataBase& Base, const QString& Requete)
{
    // Logged before it runs, so the log also holds a statement that fails.
    KWELog::Ecrire(QStringLiteral("KWERelationsCompta"), Base.DatabaseName() + QLatin1Char('|') + Requete);
    auto q = KWEBdd::CreerRequete(&Base, Requete, false);
    q->ExecSQL();
}

QString TexteRelationsDravelCompta(const QString& Valeur)
{
    return KWEValSQLJet::Dialecte().Texte(Valeur);
}

}   // namespace

// Replaces the whole set, not just the routines given: registering a structure with one routine
// filled in puts the others back on their fallbacks.
void DefinirServicesRelationsCompta(TServicesRelationsCompta S)
{
    Services() = std::move(S);
}

const TServicesRelationsCompta& ServicesRelationsComptaDefinis() { return Services(); }

// ModifierNomCompte walks this list after COMPTE and its dependants. A column that holds account
// codes and is neither the CPT_CODE of a dependant nor listed here keeps the old code after a
// renaming.
const std::vector<TChampCompte>& KWERelationsCompta::ChampsCompte()
{
    // A table has one row per column: EMPRUNT appears six times. The base has to be a name
    // BaseDuNom knows, otherwise its rows are passed over as those of a base that is not open.
    static const std::vector<TChampCompte> champs = {
        {"DB_D_COMPTA", "COMPTE", "CPT_COMPTE_REF"},
        {"DB_D_COMPTA", "ARCHIVAGE_NOTES", "CPT_CODE"},
        {"DB_D_COMPTA", "TVA", "TVA_CPT_DEDUCTIBLE"},
        {"DB_D_COMPTA", "TVA", "TVA_CPT_COLLECTEE"},
        {"DB_D_COMPTA", "ASSOCIE", "ASS_NUM_CPT"},
        {"DB_D_COMPTA", "ASSOCIE", "ASS_NUM_CPT_ICC"},
        {"DB_D_COMPTA", "COMPTE_RECIPROQUE", "CR_CPT"},
        {"DB_D_COMPTA", "AUTRE_COMPTE_HT", "ACH_CPT_CODE"},
        {"DB_D_REVISION", "ABO_REPART_MASQUE", "ARM_CPT_DEB"},
        {"DB_D_REVISION", "AGIOS", "AG_CPT_BQ"},
        {"DB_D_REVISION", "AGIOS", "AG_CPT_DEB"},
        {"DB_D_REVISION", "AGIOS", "AG_CPT_TVA"},
        {"DB_D_REVISION", "VMP", "VMP_CPT"},
        {"DB_D_REVISION", "EMPRUNT", "CPT_CODE"},
        {"DB_D_REVISION", "EMPRUNT", "EMP_CPT_CCA"},
        {"DB_D_REVISION", "EMPRUNT", "EMP_CPT_INT_CHARGE"},
        {"DB_D_REVISION", "EMPRUNT", "EMP_CPT_ASSUR_PRIME"},
        {"DB_D_REVISION", "EMPRUNT", "EMP_CPT_FRAIS_DOSSIER"},
        {"DB_D_REVISION", "EMPRUNT", "EMP_CPT_COM"},
        {"DB_D_REVISION", "FAC_ECRITURE", "FAC_CPT_HT"},
        {"DB_D_REVISION", "FAC_ECRITURE", "FAC_CPT_TVA"},
        {"DB_D_REVISION", "FAC_ECRITURE", "FAC_CPT_TTC"},
        {"DB_D_REVISION", "CHARGE_LISTE", "CPT_CODE"},
        {"DB_D_REVISION", "CHARGE_PERIODIQUE", "CPER_CPT_REGUL"},
        {"DB_D_REVISION", "CHARGE_CONSTATE_AVANCE", "CCA_CPT_REGUL"},
        {"DB_D_REVISION", "CHARGE_CONSTATE_AVANCE", "CPT_CODE"},
        {"DB_D_REVISION", "TRANSFERT_CHARGE", "TC_CPT_ORI"},
        {"DB_D_REVISION", "TRANSFERT_CHARGE", "TC_CPT_CRE"},
        {"DB_D_REVISION", "CREDIT_BAIL", "CPT_CODE"},
        {"DB_D_REVISION", "CREDIT_BAIL", "CB_FOUR_CPT_CODE"},
        {"DB_D_REVISION", "CREDIT_BAIL", "CB_ASSUR_CPT_CODE"},
        {"DB_D_REVISION", "CB_AUTRE_ELEMENT", "CPT_CODE"},
        {"DB_D_REVISION", "CREANCE", "CRE_CPT"},
        {"DB_D_REVISION", "CREANCE", "CRE_CPT_REPRISE"},
        {"DB_D_REVISION", "CREANCE", "CRE_CPT_DOTATION"},
        {"DB_D_REVISION", "MARGE_ANALYSE", "CPT_CODE"},
        {"DB_D_REVISION", "STOCK_SAISIE", "CPT_CODE"},
        {"DB_D_REVISION", "STOCK_PARAM", "CPT_CODE"},
        {"DB_D_REVISION", "STOCK_PARAM", "STO_VAR"},
        {"DB_D_REVISION", "STOCK_PARAM", "STO_PROV"},
        {"DB_D_REVISION", "STOCK_PARAM", "STO_DOT"},
        {"DB_D_REVISION", "STOCK_PARAM", "STO_REP"},
        {"DB_D_REVISION", "TEC_PARAM", "TEC_CPT"},
        {"DB_D_REVISION", "TEC_PARAM", "TEC_VAR"},
        {"DB_D_REVISION", "TEC_SAISIE", "TEC_CPT"},
        {"DB_D_REVISION", "REM_CATEG", "REM_COMPTE"},
        {"DB_D_REVISION", "PARAM_CHARGES_REM", "PAR_CHARGREM_CPT"},
        {"DB_D_REVISION", "SUB_EQUIP", "CPT_SUBVENTION"},
        {"DB_D_REVISION", "SUB_EQUIP", "CPT_CAPITAUX"},
        {"DB_D_REVISION", "SUB_EQUIP", "CPT_PRODUIT"},
    };
    return champs;
}

// ---- Cascades and emptying ----

void KWERelationsCompta::SuppressionEnCascade(TKWEDataBase* BaseDeDonnee, const QString& NomTable,
                                              const QStringList& Valeur)
{
    // Quiet where ToutSupprimer throws: without a base or without rules nothing is deleted and the
    // caller is not told.
    if (!BaseDeDonnee || !BaseDeDonnee->RelationsIntegrites())
        return;
    TTableIntegrite* noeud = BaseDeDonnee->RelationsIntegrites()->Noeud(NomTable);
    if (!noeud || Valeur.isEmpty())
        return;
    ExecuterDansBlocTransactionnel(*BaseDeDonnee, [&] { noeud->Supprimer(Valeur, nullptr); });
}

void KWERelationsCompta::SuppressionEnCascade(const QString& BaseDeDonnee, const QString& NomTable,
                                              const QStringList& Valeur)
{
    if (TKWEDataBase* b = BaseDuNom(BaseDeDonnee))
        SuppressionEnCascade(b, NomTable, Valeur);
}

// Works from the leaves up by calling itself. For ECRITURE under the D_COMPTA rules the order is
// ANALYTIQUE, ECHEANCE, LIGNE_TVA_ENCAISSEMENT, LIGNE_TVA_DECAISSEMENT, LIGNE_ECRITURE, then
// ECRITURE.
void KWERelationsCompta::ToutSupprimer(TKWEDataBase* BaseDeDonnee, const QString& NomTableMere)
{
    if (!BaseDeDonnee)
        throw TKWEDALException(QStringLiteral("\"KWEDataBase\" non renseignée !"));
    TIntegritesBase* regles = BaseDeDonnee->RelationsIntegrites();
    // Without rules the dependants are unknown, and emptying the parent alone could leave their
    // rows behind.
    if (!regles)
        throw TKWEDALException(QStringLiteral("Aucune règle d'intégrité sur la base de données \"%1\" !")
                                   .arg(BaseDeDonnee->DatabaseName()));
    // The name is pasted into the DELETE as it is, not as a literal, so it is checked first,
    // before the block opens.
    KWEBdd::VerifierIdentifiant(NomTableMere);
    // The outermost call opens the block; the nested calls find it running and join it, so the
    // whole tree is committed or dropped at once.
    ExecuterDansBlocTransactionnel(*BaseDeDonnee, [&] {
        // A table without a node has no known dependants and is simply emptied itself. A dependant
        // is handled by its table name and skipped when no node bears that name.
        if (TTableIntegrite* noeud = regles->Noeud(NomTableMere))
            for (TTableIntegrite* enfant : noeud->ListeTablesReliees)
                if (regles->Noeud(enfant->NomTable))
                    ToutSupprimer(BaseDeDonnee, enfant->NomTable);
        Executer(*BaseDeDonnee, QStringLiteral("DELETE * FROM %1 ").arg(NomTableMere));
    });
}

void KWERelationsCompta::ToutSupprimer(const QString& BaseDeDonnee, const QString& NomTableMere)
{
    if (TKWEDataBase* b = BaseDuNom(BaseDeDonnee))
        ToutSupprimer(b, NomTableMere);
}

// The block here encloses both calls. Under the D_COMPTA rules ARCHIVAGE has no dependants, so
// ARCHIVAGE_NOTES and ARCHIVAGE_ANALYTIQUE, which hang under COMPTE, keep their rows.
void KWERelationsCompta::SupprimerEcritureHisto(bool SupprimerArchivage)
{
    TKWEDataBase& base = Compta();
    ExecuterDansBlocTransactionnel(base, [&] {
        if (SupprimerArchivage)
            ToutSupprimer(&base, QStringLiteral("ARCHIVAGE"));
        ToutSupprimer(&base, QStringLiteral("HISTO_ECRITURE"));
    });
}

void KWERelationsCompta::SupprimerEcritureNNp1(bool SupprimerBalance)
{
    TKWEDataBase& base = Compta();
    ExecuterDansBlocTransactionnel(base, [&] {
        if (SupprimerBalance)
            ToutSupprimer(&base, QStringLiteral("BALANCE"));
        ToutSupprimer(&base, QStringLiteral("ECRITURE"));
    });
}

void KWERelationsCompta::SupprimerEcritureSelvoNNp1(bool SupprimerBalance)
{
    // There is no name to fall back on for this copy: an unset routine, or one that returns null,
    // ends in Exiger's exception.
    TKWEDataBase& base = Exiger(Services().BaseSelvo ? Services().BaseSelvo() : nullptr,
                                QStringLiteral("copie web de DB_D_COMPTA"));
    ExecuterDansBlocTransactionnel(base, [&] {
        if (SupprimerBalance)
            ToutSupprimer(&base, QStringLiteral("BALANCE"));
        ToutSupprimer(&base, QStringLiteral("ECRITURE"));
    });
}

// ---- Lines' dependants and batches of entries ----

void KWERelationsCompta::SupprimerDependantsLignes(const QString& RequeteLignes, bool Historique)
{
    // Deletes the rows under the lines that RequeteLignes selects, not the lines themselves. It
    // must run while those lines still exist, since each statement uses the query as its
    // sub-select; RequeteLignes therefore returns a single column of line codes.
    TKWEDataBase& base = Compta();
    TIntegritesBase* regles = base.RelationsIntegrites();
    if (!regles)
        return;
    const QString table = Historique ? QStringLiteral("HISTO_LIGNE_ECRITURE") : QStringLiteral("LIGNE_ECRITURE");
    const QString cle = Historique ? QStringLiteral("HLE_CODE") : QStringLiteral("LE_CODE");
    TTableIntegrite* noeud = regles->Noeud(table);
    if (!noeud)
        return;
    // One level down is enough because the dependants of both line tables are leaves in the
    // D_COMPTA rules. For current lines the first statement reads DELETE FROM ANALYTIQUE WHERE
    // ANALYTIQUE.LE_CODE IN (...).
    for (TTableIntegrite* enfant : noeud->ListeTablesReliees)
        Executer(base, QStringLiteral("DELETE FROM %1 WHERE %1.%2 IN (%3);").arg(enfant->NomTable, cle, RequeteLignes));
}

// Deletes lines and entries KTailleLot codes at a time, which bounds the length of each IN list.
// With 250 entries it sends 100, 100 and 50 codes, two statements each time, six in all.
void KWERelationsCompta::SupprimerEcrituresParLots(const QString& RequeteEcritures, bool Historique)
{
    TKWEDataBase& base = Compta();
    const QString cle = Historique ? QStringLiteral("HE_CODE") : QStringLiteral("ECR_CODE");
    const QString prefixe = Historique ? QStringLiteral("HISTO_") : QString();
    auto q = KWEBdd::CreerRequete(&base, RequeteEcritures, true);
    // The name is fixed even for the history, so a query on HISTO_ECRITURE has to return HE_CODE
    // under the alias ECR_CODE.
    TField* code = q->FieldByName(QStringLiteral("ECR_CODE"));
    std::vector<Variant> lot;
    auto envoyer = [&] {
        // Needed for the last call: with no entries, or with exactly 200, nothing is left over and
        // the IN list would be empty.
        if (lot.empty())
            return;
        // Lines first: an entry never stays without the lines it had while they are deleted.
        for (const QString& table : {prefixe + QStringLiteral("LIGNE_ECRITURE"), prefixe + QStringLiteral("ECRITURE")}) {
            KWELog::Ecrire(QStringLiteral("KWERelationsCompta"),
                           QStringLiteral("%1|%2 : %3 écriture(s)").arg(base.DatabaseName(), table).arg(lot.size()));
            auto suppression = KWEQueryBuilder::Delete()->From(table)->Where(cle)->InList(lot);
            TKWEDAL* moteur = base.Moteur();
            // All three conditions must hold: another engine, or MySQL outside a block, runs the
            // built statement directly. Both callers open a block first, so on MySQL this branch
            // is the one they take.
            if (moteur && TypeDuMoteur(*moteur) == tmkMySQL && moteur->BlocTransactionnelActif()) {
                // The MySQL engine runs a built statement at once on a connection of its own,
                // while its block holds the statements before it until the block ends: the
                // statement joins the block instead, so that the lines' dependants go first.
                QStringList tables;
                std::vector<TChampValeur> valeurs;
                // GenererSQL gives the text without running it. The line breaks become spaces, so
                // the statement stays on one line in the log that Executer writes.
                Executer(base, suppression->GenererSQL(moteur, tables, valeurs).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            } else
                suppression->Executer(base.DatabaseName());
        }
        lot.clear();
    };
    for (q->First(); !q->Eof(); q->Next()) {
        // A null code would match nothing in an IN list, so it takes no place in the batch.
        if (!code->IsNull())
            lot.push_back(code->AsVariant());
        if (int(lot.size()) == KTailleLot)
            envoyer();
    }
    envoyer();
}

// Removes the dependants of the lines, then the lines, then the entries. RequeteLignes and
// SuppressionLignes have to select the same lines, or dependants would be lost or left over. It
// works on the current tables, as Historique is false.
void KWERelationsCompta::Purger(const QString& RequeteLignes, const QString& SuppressionLignes,
                                const QString& SuppressionEcritures)
{
    TKWEDataBase& base = Compta();
    ExecuterDansBlocTransactionnel(base, [&] {
        SupprimerDependantsLignes(RequeteLignes, false);
        Executer(base, SuppressionLignes);
        // The two purges that remove lines only pass an empty text, and their entries stay even
        // with no lines left.
        if (!SuppressionEcritures.isEmpty())
            Executer(base, SuppressionEcritures);
    });
}

// ---- Purges ----

void KWERelationsCompta::SupprimerLigneECRSansMontant()
{
    // One condition serves both the query and the DELETE, so they select the same lines. All four
    // amounts must be zero: a line with 0 in the ORG columns and 5 in LE_DEB_PIV is kept.
    const QString condition =
        QStringLiteral("WHERE ((LE_DEB_ORG = 0) AND (LE_CRE_ORG = 0) AND (LE_DEB_PIV = 0) AND (LE_CRE_PIV = 0))");
    Purger(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE ") + condition,
           QStringLiteral("DELETE * FROM LIGNE_ECRITURE ") + condition, QString());
}

void KWERelationsCompta::SupprimerLigneEcartConversion()
{
    Purger(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE LE_CONV = TRUE"),
           QStringLiteral("DELETE * FROM LIGNE_ECRITURE WHERE LE_CONV= TRUE"), QString());
}

namespace {
// The lines of a purge of entries: the sub-select wrapped for MySQL (a table may not be read in
// the sub-select of its own DELETE there), else the Jet form.
QString SuppressionLignesDe(const QString& RequeteLignesDistinctes, const QString& RequeteLignes)
{
    // The alias T is required: MySQL refuses a derived table without a name.
    if (DossierSurMySQL())
        return QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE LIGNE_ECRITURE.LE_CODE IN ( SELECT * FROM ( %1) as T)")
            .arg(RequeteLignesDistinctes);
    return QStringLiteral("DELETE * FROM LIGNE_ECRITURE WHERE LIGNE_ECRITURE.LE_CODE IN (%1)").arg(RequeteLignes);
}
}   // namespace

// Year and month must both be 0: an entry with year 0 and month 5 stays. The line query joins
// ECRITURE to find the date, so the entries are deleted last; that last statement also takes
// undated entries that have no lines.
void KWERelationsCompta::SupprimerEcrSansDate()
{
    const QString lignes = QStringLiteral(
        "SELECT DISTINCT(LE_CODE) FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = "
        "ECRITURE.ECR_CODE WHERE (ECR_ANNEE = 0) AND (ECR_MOIS = 0)");
    Purger(lignes, SuppressionLignesDe(lignes, lignes),
           QStringLiteral("DELETE * FROM ECRITURE WHERE (ECR_ANNEE = 0) AND (ECR_MOIS = 0)"));
}

// Narrower than SupprimerEcrSansDate: an undated entry that bears a journal code stays.
void KWERelationsCompta::SupprimerEcrVide()
{
    const QString condition = QStringLiteral(
        "WHERE ((ECR_MOIS = 0) AND (ECR_ANNEE = 0) AND ((JNL_CODE = \"\") OR (JNL_CODE = NULL)))");
    const QString lignes = QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON "
                                          "LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE ")
                           + condition;
    const QString distinctes = QStringLiteral("SELECT DISTINCT(LE_CODE) FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON "
                                              "LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE ")
                               + condition;
    Purger(lignes, SuppressionLignesDe(distinctes, lignes), QStringLiteral("DELETE * FROM ECRITURE ") + condition);
}

void KWERelationsCompta::SupprimerEcrSimuN()
{
    int a = 0, m = 0, j = 0;
    DecodeDate(DateExercice(Services().DateFinExerciceEnCours, QStringLiteral("DateFinExerciceEnCours")), a, m, j);
    // The cut-off is the same day one year after the end of the current year: an end on 31/12/2023
    // gives DateSerial(2024,12,31). From 29/02/2024 it becomes DateSerial(2025,2,29), which Jet
    // carries over to 1 March 2025.
    ++a;
    const QString lignes =
        QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE LEFT JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = "
                       "ECRITURE.ECR_CODE WHERE (DateSerial(ECR_ANNEE,ECR_MOIS,LE_JOUR) <= DateSerial(%1,%2,%3)) AND "
                       "(ECR_REF LIKE \"SIMU_*\")")
            .arg(a)
            .arg(m)
            .arg(j);
    // DISTINCT returns an entry of several lines once, so a batch counts entries and not lines.
    const QString ecritures =
        QStringLiteral("SELECT DISTINCT (ECRITURE.ECR_CODE) AS ECR_CODE FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON "
                       "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE (DateSerial(ECR_ANNEE,ECR_MOIS,LE_JOUR) <= "
                       "DateSerial(%1,%2,%3)) AND (ECR_REF LIKE \"SIMU_*\")")
            .arg(a)
            .arg(m)
            .arg(j);
    ExecuterDansBlocTransactionnel(Compta(), [&] {
        SupprimerDependantsLignes(lignes, false);
        SupprimerEcrituresParLots(ecritures, false);
    });
}

void KWERelationsCompta::SuppEcrParDate(bool StrictementInferieur, TDateTime Date)
{
    const QString comparaison = StrictementInferieur ? QStringLiteral("<") : QStringLiteral("<=");
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    const bool mysql = DossierSurMySQL();
    // The date picks one side, current or history, and the other is not touched. The start day
    // itself counts as history: with a year starting on 01/01/2024, the dates 31/12/2023 and
    // 01/01/2024 purge the HISTO_ tables, 02/01/2024 the current ones.
    const bool courant =
        Date > DateExercice(Services().DateDebutExerciceEnCours, QStringLiteral("DateDebutExerciceEnCours"));
    QString condition, lignes, ecritures;
    if (courant) {
        condition = mysql ? QStringLiteral("WHERE (DATE(CONCAT(ECR_ANNEE, '-', ECR_MOIS, '-', LE_JOUR)) %1 DATE('%2-%3-%4'))")
                          : QStringLiteral("WHERE (DateSerial(ECR_ANNEE, ECR_MOIS, LE_JOUR) %1 DateSerial(%2, %3, %4))");
        // Each arg fills the lowest marker left. A strict call for 15/03/2024 compares, in the Jet
        // form, with < DateSerial(2024, 3, 15); MySQL accepts the unpadded '2024-3-15' as a date.
        condition = condition.arg(comparaison).arg(a).arg(m).arg(j);
        lignes = QStringLiteral("SELECT DISTINCT (LIGNE_ECRITURE.LE_CODE) FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON "
                                "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE %1")
                     .arg(condition);
        ecritures = QStringLiteral("SELECT DISTINCT (ECRITURE.ECR_CODE) AS ECR_CODE FROM ECRITURE INNER JOIN "
                                   "LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE %1 ")
                        .arg(condition);
    } else {
        // Same shape on the history columns: the entry holds the year and month and the line holds
        // the day, which is why the queries join both tables.
        condition = mysql ? QStringLiteral("WHERE (DATE(CONCAT(HE_ANNEE, '-', HE_MOIS, '-', HLE_JOUR)) %1 DATE('%2-%3-%4'))")
                          : QStringLiteral("WHERE (DateSerial(HE_ANNEE, HE_MOIS, HLE_JOUR) %1 DateSerial(%2, %3, %4))");
        condition = condition.arg(comparaison).arg(a).arg(m).arg(j);
        lignes = QStringLiteral("SELECT DISTINCT (HISTO_LIGNE_ECRITURE.HLE_CODE) FROM HISTO_ECRITURE INNER JOIN "
                                "HISTO_LIGNE_ECRITURE ON HISTO_ECRITURE.HE_CODE = HISTO_LIGNE_ECRITURE.HE_CODE %1")
                     .arg(condition);
        ecritures = QStringLiteral("SELECT DISTINCT (HISTO_ECRITURE.HE_CODE) AS ECR_CODE FROM HISTO_ECRITURE INNER "
                                   "JOIN HISTO_LIGNE_ECRITURE ON HISTO_ECRITURE.HE_CODE = HISTO_LIGNE_ECRITURE.HE_CODE %1")
                        .arg(condition);
    }
    ExecuterDansBlocTransactionnel(Compta(), [&] {
        SupprimerDependantsLignes(lignes, !courant);
        SupprimerEcrituresParLots(ecritures, !courant);
    });
}

// ---- Accounts ----

void KWERelationsCompta::ModifierNomCompte(const QString& AncienneValeur, const QString& NouvelleValeur)
{
    TKWEDataBase& base = Compta();
    const QString nouveau = TexteRelationsDravelCompta(NouvelleValeur), ancien = TexteRelationsDravelCompta(AncienneValeur);
    // The dependants of COMPTE holding the old code, found before anything is written.
    QStringList requetes;
    // A dependant without the old code gets no statement. Without rules or without a COMPTE node
    // the list stays empty, and COMPTE and the listed columns are still renamed.
    if (TIntegritesBase* regles = base.RelationsIntegrites())
        if (TTableIntegrite* compte = regles->Noeud(QStringLiteral("COMPTE")))
            for (TTableIntegrite* enfant : compte->ListeTablesReliees)
                if (KWEBdd::ExisteValeur(&base, enfant->NomTable, QStringLiteral("CPT_CODE"), AncienneValeur))
                    requetes << QStringLiteral("UPDATE %1 SET CPT_CODE = %2 WHERE CPT_CODE = %3")
                                    .arg(enfant->NomTable, nouveau, ancien);
    ExecuterDansBlocTransactionnel(base, [&] {
        // The account itself goes in the same block as its dependants: a failure leaves the
        // code unchanged everywhere.
        Executer(base, QStringLiteral("UPDATE COMPTE SET CPT_CODE = %1 WHERE CPT_CODE = %2").arg(nouveau, ancien));
        for (const QString& r : requetes)
            Executer(base, r);
        // Remembers the bases already reported, so the many rows of DB_D_REVISION give one log
        // message.
        QStringList absentes;
        for (const TChampCompte& c : ChampsCompte()) {
            const QString nomBase = QString::fromLatin1(c.Base);
            TKWEDataBase* b = BaseDuNom(nomBase);
            if (!b || !b->Connected()) {
                // A base the dossier has not opened (the review guide unused) keeps its codes; the
                // module that owns it may exist all the same, its base closed.
                if (!absentes.contains(nomBase)) {
                    absentes << nomBase;
                    KWELog::Signaler(QStringLiteral("KWERelationsCompta.ModifierNomCompte : base \"%1\" non ouverte, "
                                                    "compte %2 non renommé dans cette base")
                                         .arg(nomBase, AncienneValeur));
                }
                continue;
            }
            const QString table = QString::fromLatin1(c.Table), champ = QString::fromLatin1(c.Champ);
            // A column that does not hold the old code is skipped without an UPDATE. Each arg
            // applies to its own fragment, so a percent sign in the new code cannot be taken for
            // the marker of the old one.
            if (KWEBdd::ExisteValeur(b, table, champ, AncienneValeur))
                Executer(*b, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + champ
                                 + QStringLiteral(" = %1 WHERE (").arg(nouveau) + champ
                                 + QStringLiteral(" = %1)").arg(ancien));
        }
    });
}

// Starts from the dependants of COMPTE rather than calling ToutSupprimer on COMPTE, which would
// remove 40 and 41 too. ECRITURE is not among those dependants: the lines go, the entries stay.
void KWERelationsCompta::SupprimerCompte()
{
    TKWEDataBase& base = Compta();
    ExecuterDansBlocTransactionnel(base, [&] {
        // The codes are compared whole, so 401 or 4100 is deleted like the rest.
        Executer(base, QStringLiteral("DELETE * FROM COMPTE WHERE (CPT_CODE <> \"40\") AND (CPT_CODE <> \"41\")"));
        // The dependants are emptied completely, including rows that belong to 40 and 41. Without
        // rules the accounts alone are deleted.
        if (TIntegritesBase* regles = base.RelationsIntegrites())
            if (TTableIntegrite* compte = regles->Noeud(QStringLiteral("COMPTE")))
                for (TTableIntegrite* enfant : compte->ListeTablesReliees)
                    ToutSupprimer(&base, enfant->NomTable);
    });
}
