/*
 * Replaces columns that have become too short in Jet bases: the indexes on the field are dropped,
 * the old column is renamed, a wider one takes its name and the indexes are rebuilt. The three
 * CAB_CODE steps run this through their ActionMajBDD inside SauvegarderExecuter, while the EC_CODE
 * step works directly on the open database. The last step changes no schema: it reads dossier
 * passwords from the common base, closes it, then hands each password to that dossier's own files.
 */
#include "schema/commun/U_MAJCodeCab10.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEFichier.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/StringList.h"
#include "schema/U_MAJBase.h"
#include "schema/commun/U_MAJCommunOutils.h"

namespace {

const QString KCabCodeCab10 = QStringLiteral("CAB_CODE");
const QString KCabCode1Cab10 = QStringLiteral("CAB_CODE_1");
const QString KPrimaireCab10 = QStringLiteral("PrimaryKey");

// Renames CAB_CODE to CAB_CODE_1, adds the ten-character CAB_CODE (not required, no empty text,
// no default) and copies the former codes into it, in each table in turn.
void ElargirCodeCabinetCab10(TExecuterDB& Etape, const QStringList& Tables)
{
    for (const QString& t : Tables)
        Etape.RenommerChamp(t, KCabCodeCab10, KCabCode1Cab10);
    for (const QString& t : Tables)
        Etape.AjouterChamp(t, KCabCodeCab10, 10, QLatin1String(TExecuterDB::PasDeValeurParDefaut), false, false);
    // The added field is null in existing rows, and the second argument is SQL text naming a
    // column, so a row with CAB_CODE_1 = 12 gets CAB_CODE = 12.
    for (const QString& t : Tables)
        Etape.RemplacerValeursNulles(t, KCabCode1Cab10, KCabCodeCab10);
}

}   // namespace

void TMajCodeCab10Commun::Executer()
{
    // When an operation of the action throws, the wrapper copies the backup over the base and
    // raises EExecuterDB. The database is closed on return, so nothing that needs DB() may follow.
    SauvegarderExecuter([this] { ActionMajBDD(); });
}

void TMajCodeCab10Commun::ActionMajBDD()
{
    const QString cabinet = QStringLiteral("CABINET");
    const QString dossier = QStringLiteral("DOSSIER");
    const QString banque = QStringLiteral("BANQUE");
    const QString droits = QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE");
    ReinitialiserControleSecu();
    // The relation rests on the primary key of CABINET, and Jet refuses to drop an index that a
    // relation uses, so the relation goes first.
    SupprimerRelations(cabinet, dossier);
    SupprimerIndex(cabinet, KPrimaireCab10);
    SupprimerIndex(cabinet, QStringLiteral("CODE_CAB"));
    SupprimerIndex(dossier, KPrimaireCab10);
    SupprimerIndex(dossier, KCabCodeCab10);
    SupprimerIndex(banque, KCabCodeCab10);
    SupprimerIndex(droits, KCabCodeCab10);
    SupprimerIndex(droits, QStringLiteral("COL_CAB_DOS"));
    for (const QString& t : {cabinet, dossier, banque, droits})
        RenommerChamp(t, KCabCodeCab10, KCabCode1Cab10);
    // Must be evaluated between the two loops: before the rename the former CAB_CODE would be
    // found, after the addition the new one. When it is false, the default and the requirement are
    // left alone.
    const bool champDroitsAjoute = TableExiste(droits) && IndiceChamp(droits, KCabCodeCab10) < 0;
    for (const QString& t : {cabinet, dossier, banque, droits})
        AjouterChamp(t, KCabCodeCab10, 10, QLatin1String(PasDeValeurParDefaut), false, false);
    for (const QString& t : {cabinet, dossier, banque, droits})
        RemplacerValeursNulles(t, KCabCode1Cab10, KCabCodeCab10);
    // The rights' firm code is required with the default "1". It is set once the former codes are
    // copied: a required field added with its default would give every existing row "1" on this
    // engine, and the copy would then find no code to bring over.
    if (champDroitsAjoute) {
        // The inner quotes make the value a literal instead of a column name. Rows whose former
        // code was null are still null here; they take "1" before the next line makes the field
        // required.
        RemplacerValeursNulles(droits, QStringLiteral("\"1\""), KCabCodeCab10);
        DB()->SetFieldProperties(droits, KCabCodeCab10, QStringLiteral("\"1\""), true, false);
    }
    // The keys follow the copy because a primary key accepts neither nulls nor duplicates, and the
    // new column was null in existing rows until then.
    AjouterIndex(cabinet, KPrimaireCab10, KCabCodeCab10, true);
    AjouterIndex(cabinet, QStringLiteral("CODE_CAB"), KCabCodeCab10, false);
    AjouterIndex(dossier, KPrimaireCab10, QStringLiteral("CAB_CODE,DOS_CODE"), true);
    AjouterIndex(dossier, KCabCodeCab10, KCabCodeCab10, false);
    AjouterIndex(banque, KCabCodeCab10, KCabCodeCab10, false);
    AjouterIndex(droits, KCabCodeCab10, KCabCodeCab10, false);
    AjouterIndex(droits, QStringLiteral("COL_CAB_DOS"), QStringLiteral("COL_CODE,CAB_CODE,DOS_CODE"), false);
    // Comes last, since it needs the unique index just rebuilt on CABINET.CAB_CODE.
    AjouterRelation(QStringLiteral("CABINETDOSSIER"), cabinet, dossier, KCabCodeCab10, KCabCodeCab10);
}

void TMajCodeCab10Compta::Executer()
{
    SauvegarderExecuter([this] { ActionMajBDD(); });
}

void TMajCodeCab10Compta::ActionMajBDD()
{
    const QString parametre = QStringLiteral("CABINET_PARAMETRE");
    SupprimerIndex(parametre, KPrimaireCab10);
    SupprimerIndex(parametre, KCabCodeCab10);
    ElargirCodeCabinetCab10(*this, {QStringLiteral("KWE_BANQUE"), parametre, QStringLiteral("EDI2561"), QStringLiteral("GEN_EDI_TDFC")});
    AjouterIndex(parametre, KPrimaireCab10, KCabCodeCab10, true);
    AjouterIndex(parametre, KCabCodeCab10, KCabCodeCab10, false);
}

void TMajCodeCab10Paie::Executer()
{
    SauvegarderExecuter([this] { ActionMajBDD(); });
}

void TMajCodeCab10Paie::ActionMajBDD()
{
    const QString parametre = QStringLiteral("CABINET_PARAMETRE");
    const QString contact = QStringLiteral("CONTACT_EMETTEUR");
    const QString generation = QStringLiteral("GENERATION_DADSU");
    SupprimerIndex(parametre, KPrimaireCab10);
    SupprimerIndex(contact, KCabCodeCab10);
    SupprimerIndex(generation, KPrimaireCab10);
    SupprimerIndex(generation, KCabCodeCab10);
    ElargirCodeCabinetCab10(*this, {parametre, contact, generation});
    AjouterIndex(parametre, KPrimaireCab10, KCabCodeCab10, true);
    AjouterIndex(contact, KCabCodeCab10, KCabCodeCab10, false);
    // The key needs its four fields: CAB_CODE alone would refuse a second row for the same firm.
    AjouterIndex(generation, KPrimaireCab10, QStringLiteral("CAB_CODE,DOS_CODE,GD_MILLESIME,GD_DADS_CODE"), true);
    AjouterIndex(generation, KCabCodeCab10, KCabCodeCab10, false);
}

void TCorrigerEccode::Executer()
{
    const QString table = QStringLiteral("EXTRA_COMPTABLE");
    const QString code = QStringLiteral("EC_CODE");
    // The length of the field as the base defines it (what KWEBdd.RecupererLongueurChamp reads).
    if (!DB() || !TableExiste(table))
        return;
    const TDAOTableDef def = DB()->TableDef(table);
    const int i = def.IndiceChamp(code);
    // Keeps a second run from widening again: a size of 31 goes on, 32 returns. The sign is tested
    // first because a negative index, cast to size_t, would read far outside Fields.
    if (i >= 0 && def.Fields[size_t(i)].Size >= 32)
        return;
    SupprimerIndex(table, KPrimaireCab10);
    SupprimerIndex(table, code);
    RenommerChamp(table, code, QStringLiteral("EC_CODE_13"));
    AjouterChamp(table, code, 32, QLatin1String(PasDeValeurParDefaut), false, false);
    ExecuterRequete(QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_CODE = EC_CODE_13 WHERE EC_CODE = NULL"));
    AjouterIndex(table, code, code, false);
    AjouterIndex(table, KPrimaireCab10, QStringLiteral("EC_CODE,EC_MOIS"), true);
}

void TTransfertMDPDossierDansMDB::Executer()
{
    auto commun = std::make_unique<TKWEDataBase>();
    commun->SetName(QStringLiteral("COMMUN"));
    if (!LiaisonBaseMAJ())
        LeverLiaisonMAJManquante();
    LiaisonBaseMAJ()(commun.get(), FichierDossierCommunMAJ(QStringLiteral("C_COMMUN.MDB")), QString(), QString());
    if (!commun->Connected())
        commun->Open();
    struct TDossierMDP {
        QString Cabinet, Dossier, Mdp, Appli;
    };
    // The rows are copied out so that the query, then the base it runs on, can be destroyed in
    // that order before the dossier files are handled.
    std::vector<TDossierMDP> dossiers;
    {
        auto q = KWEBdd::CreerRequete(commun.get(), QStringLiteral("SELECT * FROM DOSSIER WHERE (DOS_MDP <> \"\")"));
        for (; !q->Eof(); q->Next())
            dossiers.push_back({q->FieldByName(QStringLiteral("CAB_CODE"))->AsString(), q->FieldByName(QStringLiteral("DOS_CODE"))->AsString(),
                                q->FieldByName(QStringLiteral("DOS_MDP"))->AsString(), q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString()});
    }
    commun.reset();
    for (const TDossierMDP& d : dossiers) {
        if (d.Mdp.isEmpty())
            continue;
        // The dossier's folder is named as the dossier binding names it (a blank after a firm code
        // of several characters).
        const QString nom = ConcatenerCodeCabDos(d.Cabinet, d.Dossier);
        // Fresh for each dossier: a list kept between turns would send this password to the
        // previous dossier's files too.
        TStringList fichiers;
        // The two tests are independent: a DOS_APPLI of "CP" searches both folders, "C" only the
        // accounting one, and neither letter leaves the list empty.
        if (d.Appli.contains(QLatin1Char('C')))
            KWEFichier::Chercher(JoindreCheminMAJCommun(ParametrageCommun().RepCompta, nom), QStringLiteral("D_COMPTA.mdb"), fichiers);
        if (d.Appli.contains(QLatin1Char('P')))
            KWEFichier::Chercher(JoindreCheminMAJCommun(ParametrageCommun().RepPaie, nom), QStringLiteral("D_PAIE*.mdb"), fichiers);
        // A file whose transfer answers false keeps its present protection. Two passwords are
        // involved: d.Mdp is transferred into the base, MotDePasseBaseDossier() protects the file.
        for (int i = 0; i < fichiers.Count(); ++i)
            if (DataModuleBDDCommun()->TransfererMDPDossierDansBDD(fichiers[i], QString(), d.Mdp))
                // The protection of dossier files is the binding's own password setting.
                ChangerMotDePasseBase(fichiers[i], QString(), MotDePasseBaseDossier());
    }
}
