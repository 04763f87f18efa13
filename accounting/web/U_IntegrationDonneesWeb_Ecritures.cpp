// The web entries selected in the review window copied into the dossier, with their lines, due
// dates and analytic lines, the journals and accounts they need, and their basket documents filed
// in the GED; then the net-account table written back to the web copy.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/routines/U_GestionCompteurHTJet.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "clientservice/U_DialogueOxaClientCarvel.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "clientservice/ged/U_Gedorim.h"
#include "clientservice/portail/U_PaniereGED.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <optional>
#include <QListWidget>
#include <algorithm>

namespace {

// The entry's own status once taken from the web (tesNorvik).
constexpr int KStatutNorvik = 5;

std::unique_ptr<TKWEQuery> RequeteWebEcritures(const QString& Sql, const std::function<void(TKWEQuery&)>& Parametres = {})
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql, false);
    if (Parametres)
        Parametres(*q);
    q->Open();
    return q;
}

// A per-entry read of the web copy, made once per run and opened again with each key.
TKWEQuery* RouvrirWeb(std::unique_ptr<TKWEQuery>& Requete, const QString& Sql, const QString& Parametre, int Valeur)
{
    if (!Requete)
        Requete = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql, false);
    Requete->Close();
    Requete->ParamByName(Parametre).SetAsInteger(Valeur);
    Requete->Open();
    return Requete.get();
}

bool EstTexte(int Type)
{
    return Type == ftString || Type == ftWideString || Type == ftMemo || Type == ftWideMemo;
}

// The web value into the parameter, as the local column's type reads it: a boolean column takes
// the web value read as an integer; LE_UNITE and CPT_LIB take a blank when empty; a text column
// takes the web text; any other column the web value, null staying null.
void LierValeur(TParam& P, const TField& Web, const QString& Nom, int Type)
{
    if (Type == ftBoolean) {
        P.SetAsBoolean(!Web.IsNull() && Web.AsInteger() != 0);
        return;
    }
    if (EstTexte(Type) || Type == ftUnknown) {
        QString texte = Web.AsString();
        if (texte.isEmpty() && (Nom == QLatin1String("LE_UNITE") || Nom == QLatin1String("CPT_LIB")))
            texte = QStringLiteral(" ");
        P.SetAsString(texte);
        return;
    }
    if (Web.IsNull()) {
        P.SetDataType(TFieldType(Type));
        P.Clear();
        return;
    }
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        P.SetAsInteger(Web.AsInteger());
        break;
    case ftLargeint:
        P.SetAsLargeInt(Web.AsLargeInt());
        break;
    case ftFloat:
        P.SetAsFloat(Web.AsFloat());
        break;
    case ftCurrency:
    case ftBCD:
        P.SetAsCurrency(Web.AsCurrency());
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        P.SetAsDateTime(Web.AsDateTime());
        break;
    default:
        P.SetAsString(Web.AsString());
        break;
    }
}

// The local table of the marks owed to the web copy.
const QString KTableMarques = QStringLiteral("INTEGRATION_WEB");
const QString KIndexMarques = QStringLiteral("IW_ECR_CODE_WEB");
// The owed row of a basket document not filed yet (its number as the web key).
const QString KDocumentDu = QStringLiteral("GED");

// The marks an entry owes deleted: all of them, or those of one table.
void SupprimerMarquesDues(int EcrCodeWeb, const QString& Table = QString())
{
    ExecuterDossier(QStringLiteral("DELETE FROM %1 WHERE (IW_ECR_CODE_WEB = :ECR)%2")
                        .arg(KTableMarques, Table.isEmpty() ? QString() : QStringLiteral(" AND (IW_TABLE = :TABLE)")),
                    [EcrCodeWeb, &Table](TParametresInstruction& p) {
                        p(QStringLiteral("ECR")).SetAsInteger(EcrCodeWeb);
                        if (!Table.isEmpty())
                            p(QStringLiteral("TABLE")).SetAsString(Table);
                    },
                    TModeInstruction::Executer);
}

// The entry's link to its filed document, and the document no longer owed: one transaction of
// the dossier.
void EnregistrerLienDocument(int EcrCodeWeb, int EcrCodeLocal, int DocGed)
{
    const TTourEcritureBase::TObjet objet(QStringLiteral("Rattachement du document de l'écriture web"));
    TTransactionBase lien(*DataModuleBDDCompta()->DatabaseD_COMPTA());
    ExecuterDossier(QStringLiteral("UPDATE ECRITURE SET ECR_GED = :GED WHERE (ECR_CODE = :CODE)"),
                    [DocGed, EcrCodeLocal](TParametresInstruction& p) {
                        p(QStringLiteral("GED")).SetAsString(QStringLiteral("GED;%1").arg(DocGed));
                        p(QStringLiteral("CODE")).SetAsInteger(EcrCodeLocal);
                    },
                    TModeInstruction::Executer);
    SupprimerMarquesDues(EcrCodeWeb, KDocumentDu);
    lien.Valider();
}

void Etape(const char* Nom)
{
    if (const auto& f = TIntegrationEcrituresWeb::SurEtapeCopie())
        f(Nom);
}

}   // namespace

TIntegrationEcrituresWeb::TIntegrationEcrituresWeb(QList<int> ListeEcr, QList<int> ListeSupCarvel,
                                                   TFormProgressionRecupEcrWeb* Progression, oxa::TCarvelOxa* Depot)
    : FListeEcr(std::move(ListeEcr)), FListeSupCarvel(std::move(ListeSupCarvel)), FProgression(Progression), FDepot(Depot),
      FFormErreurs(std::make_unique<TFormIntErreurs>())
{
}

TIntegrationEcrituresWeb::~TIntegrationEcrituresWeb() = default;

void TIntegrationEcrituresWeb::IntegrerEcritures()
{
    if (FProgression) {
        FProgression->SetPositionBarreEcritures(0);
        FProgression->SetMaxBarreEcritures(int(FListeEcr.size()));
    }
    FFormErreurs->ListBoxErreurs()->clear();
    FListeJournaux.clear();
    FListeComptes.clear();
    FMarquesDues.clear();
    FEcrituresCopiees.clear();
    FColonnes.clear();
    FCompteur = std::make_unique<TGestionCompteurHTJet>();
    // The dossier's settings do not change during the run.
    FMultiHT = GestionMultiHT();
    FEcheances = GestionEcheances();
    FAnalytique = DossierAvecAnalytique();
    FLibellesSections.clear();
    // The statements kept for a run belong to that run's bases, also after a run that raised.
    const auto oublierInstructions = [this] {
        FLignesWeb.reset();
        FEcheancesWeb.reset();
        FAnalytiquesWebLues.reset();
        FInstructionsPreparees.clear();
    };
    oublierInstructions();
    CopierEcritures();
    oublierInstructions();
    if (FMultiHT)
        CopierAutresComptesHT();
    FCompteur.reset();
    if (FFormErreurs->ListBoxErreurs()->count() > 0)
        FFormErreurs->ShowModal();
}

std::function<void(const char*)>& TIntegrationEcrituresWeb::SurEtapeCopie()
{
    static std::function<void(const char*)> f;
    return f;
}

void TIntegrationEcrituresWeb::CopierEcritures()
{
    const int noeudDefaut = ged::PlanClassementModeAuto(QStringLiteral("CSAI")) ? ged::ArbogedIdPlanClassement(QStringLiteral("CSAI")) : -1;
    CreerTableMarquesDues();
    // What an interrupted run owed goes first; an entry still owing its marks is not copied again.
    const QSet<int> encoreDues = EnvoyerMarquesDues(noeudDefaut);
    auto ecritures = RequeteWebEcritures(QStringLiteral(
        "select journal.jnl_nature, journal.jnl_type, ecriture.*, ligne_ecriture.le_jour, ligne_ecriture.le_piece, "
        "ligne_ecriture.cpt_code, (ligne_ecriture.le_deb_org - ligne_ecriture.le_cre_org) as MT_TTC, compte.cpt_lib from journal "
        "inner join (ecriture inner join (ligne_ecriture inner join compte on ligne_ecriture.cpt_code = compte.cpt_code) on "
        "ecriture.ecr_code = ligne_ecriture.ecr_code) on journal.jnl_code = ecriture.jnl_code where (ecr_code_mdb = 0) or "
        "(ecr_code_mdb is null) group by ecriture.ecr_code order by jnl_code, ecriture.ecr_code, ligne_ecriture.le_ordre"));
    for (; !ecritures->Eof(); ecritures->Next()) {
        const int ecrCodeWeb = ecritures->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger();
        if (!FListeEcr.contains(ecrCodeWeb) || encoreDues.contains(ecrCodeWeb))
            continue;
        CopierEcriture(*ecritures, noeudDefaut);
    }
}

int TIntegrationEcrituresWeb::ClasserDocument(int64_t Paniere, const QString& Journal, TDateTime DateDoc, const QString& Piece,
                                              const QString& Compte, const QString& LibelleCompte, Currency MontantTTC,
                                              const QString& Monnaie, int NoeudDefaut)
{
    int noeud = DataModuleBDDCompta()->ArbogedIdJournal(Journal);
    if (noeud == -1)
        noeud = NoeudDefaut;
    const QString nom =
        carvel::CalculerNomDocumentPaniere(Journal, Piece, QString(), Compte, LibelleCompte, DateDoc, MontantTTC, Monnaie, QString());
    const int docGed = oxa::TCarvelOxa::TransfertDocumentEnGed(Paniere, noeud, DateDoc, nom, FDepot);
    if (docGed > 0)
        return docGed;
    if (DataModuleBDDCommun()->ModeAccesClient() || !FDepot)
        throw EGestion(QStringLiteral("Erreur lors du transfert du document dans la GED (DocID = %1)").arg(Paniere));
    throw EGestion(QStringLiteral("Erreur lors du transfert du document dans la GED (DocID = %1), %2").arg(Paniere).arg(FDepot->GetMessageErreurComplet()));
}

void TIntegrationEcrituresWeb::AjouterErreur(int EcrCodeWeb, const QString& Journal, const QString& Message)
{
    FFormErreurs->ListBoxErreurs()->addItem(
        Format(QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = %d) Journal : \"%s\" du %d/%d Message : %s"),
               {EcrCodeWeb, Journal, FMois, FAnnee, Message}));
}

namespace {

QString MessageDe(const std::exception& e)
{
    return dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message() : QString::fromUtf8(e.what());
}

}   // namespace

void TIntegrationEcrituresWeb::CopierEcriture(TDataSet& Ecriture, int NoeudDefaut)
{
    auto f = [&Ecriture](const char* Nom) { return Ecriture.FieldByName(QString::fromLatin1(Nom)); };
    // A column the web copy may lack reads empty.
    auto texte = [&Ecriture](const char* Nom) {
        const TField* c = Ecriture.FindField(QString::fromLatin1(Nom));
        return c ? c->AsString() : QString();
    };
    const int ecrCodeWeb = f("ECR_CODE")->AsInteger();
    const QString journal = f("JNL_CODE")->AsString();
    FMois = 0;
    FAnnee = 0;
    FMarquesDues.clear();
    FLignesCopiees.clear();
    FEnregistrementsLocaux.clear();
    TKWEDataBase& dossier = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    int ecrCodeLocal = 0;
    // Whether the entry is in the dossier (committed), and whether its document was filed.
    bool validee = false, documentClasse = false;
    // The entry's references and its own rows are written in the writers' turn of the dossier: a
    // synchronisation that holds the file is waited for (bounded); given up, the entry is recorded
    // with the reason in words and stays waiting on the web.
    std::optional<TTourEcritureDossier> tour;
    try {
        tour.emplace(QStringLiteral("Intégration de l'écriture web"));
        if (FProgression)
            FProgression->SetPositionBarreEcritures(FProgression->PositionBarreEcritures() + 1);
        if (!FListeJournaux.contains(journal)) {
            CopierEnregistrementReference(QStringLiteral("JNL_CODE"), journal, QStringLiteral("JOURNAL"));
            FListeJournaux.insert(journal);
        }
        FMois = f("ECR_MOIS")->AsInteger();
        FAnnee = f("ECR_ANNEE")->AsInteger();
        const QString ged = texte("ECR_GED");
        const int64_t paniere = IdentifiantLienPaniere(ged);
        // A basket link whose number is no integer would be copied as it is and point at nothing.
        if (paniere == -1 && EstLienPaniere(ged))
            throw EGestion(QStringLiteral("Erreur lors du transfert du document dans la GED (DocID = %1)").arg(ged.section(QLatin1Char(';'), 1)));
        const bool avecGed = paniere != -1;
        const bool documentAClasser = avecGed && !FListeSupCarvel.contains(ecrCodeWeb);
        TKWEQuery* lignes = RouvrirWeb(FLignesWeb, QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE (ECR_CODE = :ECR_CODE) ORDER BY LE_ORDRE"),
                                       QStringLiteral("ECR_CODE"), ecrCodeWeb);
        // The accounts (with their review marks) and the analytic sections are made sure of before
        // the entry's own rows, and stay when the entry fails.
        for (; !lignes->Eof(); lignes->Next()) {
            const QString compte = lignes->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
            if (FListeComptes.contains(compte))
                continue;
            CopierEnregistrementReference(QStringLiteral("CPT_CODE"), compte, QStringLiteral("COMPTE"));
            FListeComptes.insert(compte);
            AnnulerRevisionCompte(compte, EncodeDate(FAnnee, FMois, lignes->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger()));
        }
        FAnalytiquesWeb.clear();
        if (FAnalytique)
            CreerSectionsAnalytique(ecrCodeWeb);

        // The entry, its lines, due dates and analytic lines and the marks it owes: one
        // transaction of the dossier. A document to file leaves the link empty until it is filed.
        {
            const TTourEcritureBase::TObjet objet(QStringLiteral("Intégration de l'écriture web"));
            TTransactionBase locale(dossier);
            ecrCodeLocal = CopierEnregistrement(Ecriture, QStringLiteral("ECRITURE"), QStringLiteral("ECR_CODE"), QString(), avecGed, 0, QString());
            Etape("ecriture");
            lignes->First();
            CopierLignes(*lignes, ecrCodeLocal, f("JNL_TYPE")->AsString() == QLatin1String("P"),
                         f("JNL_NATURE")->AsInteger() == 1 || f("JNL_NATURE")->AsInteger() == 2);
            if (FAnalytique)
                CopierAnalytique();
            if (documentAClasser)
                FMarquesDues.push_back({KDocumentDu, QString(), int(paniere), ecrCodeLocal});
            for (const TMarqueDue& m : FMarquesDues)
                ExecuterDossier(QStringLiteral("INSERT INTO %1 (IW_ECR_CODE_WEB, IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE) "
                                               "VALUES (:ECR, :TABLE, :CHAMP, :WEB, :LOCALE)")
                                    .arg(KTableMarques),
                                [&m, ecrCodeWeb](TParametresInstruction& p) {
                                    p(QStringLiteral("ECR")).SetAsInteger(ecrCodeWeb);
                                    p(QStringLiteral("TABLE")).SetAsString(m.Table);
                                    p(QStringLiteral("CHAMP")).SetAsString(m.Champ);
                                    p(QStringLiteral("WEB")).SetAsInteger(m.CleWeb);
                                    p(QStringLiteral("LOCALE")).SetAsInteger(m.CleLocale);
                                },
                                TModeInstruction::Inserer);
            Etape("avant_validation");
            locale.Valider();
        }
        validee = true;
        tour.reset();
        Etape("validee");

        if (documentAClasser) {
            const int docGed = ClasserDocument(paniere, journal, EncodeDate(FAnnee, FMois, f("LE_JOUR")->AsInteger()), f("LE_PIECE")->AsString(),
                                               f("CPT_CODE")->AsString(), f("CPT_LIB")->AsString(), f("MT_TTC")->AsCurrency(),
                                               texte("ECR_MON"), NoeudDefaut);
            documentClasse = true;
            Etape("document");
            EnregistrerLienDocument(ecrCodeWeb, ecrCodeLocal, docGed);
            Etape("lien");
        }
        EnvoyerMarques(ecrCodeWeb);
        FEnregistrementsLocaux.clear();
        FEcrituresCopiees.insert(ecrCodeWeb, ecrCodeLocal);
    } catch (const std::exception& e) {
        AjouterErreur(ecrCodeWeb, journal, MessageDe(e));
        if (FCompteur)
            FCompteur->Raz();
        // Before its commit the entry left nothing. Once its document is filed it stays, and its
        // marks stay owed: the next run sends them. Otherwise it is removed again, and the web
        // entry stays waiting.
        if (validee && !documentClasse) {
            try {
                SupprimerEnregistrementsLocaux(ecrCodeWeb);
            } catch (const std::exception& s) {
                KWELog::Signaler(QStringLiteral("Intégration des écritures web : l'écriture %1 reste, ses marques dues : %2")
                                     .arg(ecrCodeLocal)
                                     .arg(MessageDe(s)));
            }
        } else if (validee) {
            FEcrituresCopiees.insert(ecrCodeWeb, ecrCodeLocal);
        }
        FEnregistrementsLocaux.clear();
        FMarquesDues.clear();
    }
}

void TIntegrationEcrituresWeb::SupprimerEnregistrementsLocaux(int EcrCodeWeb)
{
    const TTourEcritureBase::TObjet objet(QStringLiteral("Suppression de l'écriture web intégrée"));
    TTransactionBase locale(*DataModuleBDDCompta()->DatabaseD_COMPTA());
    // The dependent rows first: analytic lines, due dates, lines, then the entry.
    for (auto it = FEnregistrementsLocaux.rbegin(); it != FEnregistrementsLocaux.rend(); ++it) {
        const int code = it->Code;
        ExecuterDossier(QStringLiteral("DELETE FROM %1 WHERE (%2 = :CODE)").arg(it->Table, it->Champ),
                        [code](TParametresInstruction& p) { p(QStringLiteral("CODE")).SetAsInteger(code); }, TModeInstruction::Executer);
    }
    SupprimerMarquesDues(EcrCodeWeb);
    locale.Valider();
    FEnregistrementsLocaux.clear();
}

void TIntegrationEcrituresWeb::CreerTableMarquesDues()
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (!KWEBdd::ExisteTable(base, KTableMarques))
        // Types every engine of the dossier reads alike (Jet SQL, SQLite, MySQL).
        KWEBdd::ExecuterSQL(base, QStringLiteral("CREATE TABLE %1 (IW_ECR_CODE_WEB INTEGER NOT NULL, IW_TABLE VARCHAR(20) NOT NULL, "
                                                 "IW_CHAMP VARCHAR(20), IW_CLE_WEB INTEGER NOT NULL, IW_CLE_LOCALE INTEGER NOT NULL)")
                                      .arg(KTableMarques));
    // One web entry's marks are read and deleted through this index, as in a dossier made new; a
    // table made here by an earlier version has none.
    if (!KWEBdd::ExisteIndex(base, KTableMarques, KIndexMarques))
        KWEBdd::ExecuterSQL(base, QStringLiteral("CREATE INDEX %1 ON %2 (IW_ECR_CODE_WEB)").arg(KIndexMarques, KTableMarques));
}

void TIntegrationEcrituresWeb::EnvoyerMarques(int EcrCodeWeb)
{
    std::vector<TMarqueDue> marques;
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE FROM %1 WHERE (IW_ECR_CODE_WEB = :ECR)")
                                          .arg(KTableMarques),
                                      false);
        q->ParamByName(QStringLiteral("ECR")).SetAsInteger(EcrCodeWeb);
        q->Open();
        for (; !q->Eof(); q->Next())
            marques.push_back({q->FieldByName(QStringLiteral("IW_TABLE"))->AsString(), q->FieldByName(QStringLiteral("IW_CHAMP"))->AsString(),
                               q->FieldByName(QStringLiteral("IW_CLE_WEB"))->AsInteger(),
                               q->FieldByName(QStringLiteral("IW_CLE_LOCALE"))->AsInteger()});
    }
    TKWEDataBase& copie = *DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    {
        TTransactionBase web(copie);
        for (const TMarqueDue& m : marques) {
            if (m.Table == KDocumentDu)
                continue;
            // The web entry takes the values the local entry was given (read back from it).
            QStringList sets;
            std::vector<std::function<void(TParam&)>> valeurs;
            if (m.Table == QLatin1String("ECRITURE")) {
                auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                                   QStringLiteral("SELECT * FROM ECRITURE WHERE (ECR_CODE = :CODE)"), false);
                locale->ParamByName(QStringLiteral("CODE")).SetAsInteger(m.CleLocale);
                locale->Open();
                if (locale->Eof())
                    throw EGestion(QStringLiteral("Écriture %1 absente du dossier").arg(m.CleLocale));
                TKWEQuery& colonnesWeb = InstructionPreparee(copie, QStringLiteral("SELECT * FROM ECRITURE WHERE 1 = 0"));
                if (!colonnesWeb.Active())
                    colonnesWeb.Open();
                auto deuxCotes = [&](const char* Nom) {
                    return locale->FindField(QString::fromLatin1(Nom)) && colonnesWeb.FindField(QString::fromLatin1(Nom));
                };
                auto prendre = [&](const char* Nom, const QString& Expression) {
                    const QString nom = QString::fromLatin1(Nom);
                    const TField* c = locale->FieldByName(nom);
                    sets << QStringLiteral("%1 = %2").arg(nom, Expression.arg(QStringLiteral(":P%1").arg(valeurs.size())));
                    if (c->IsNull())
                        valeurs.emplace_back([](TParam& p) { p.SetDataType(ftString); p.Clear(); });
                    else if (c->DataType() == ftDate || c->DataType() == ftDateTime)
                        valeurs.emplace_back([v = c->AsDateTime()](TParam& p) { p.SetAsDateTime(v); });
                    else if (c->DataType() == ftString || c->DataType() == ftWideString || c->DataType() == ftMemo)
                        valeurs.emplace_back([v = c->AsString()](TParam& p) { p.SetAsString(v); });
                    else
                        valeurs.emplace_back([v = c->AsInteger()](TParam& p) { p.SetAsInteger(v); });
                };
                // A basket link becomes the entry's link (the GED one, or none when removed).
                if (deuxCotes("ECR_GED"))
                    prendre("ECR_GED", QStringLiteral("CASE WHEN ECR_GED LIKE 'PANIERE;%' THEN %1 ELSE ECR_GED END"));
                if (deuxCotes("ECR_BRIVOLA"))
                    prendre("ECR_BRIVOLA", QStringLiteral("%1"));
                if (deuxCotes("ECR_COL_SAI") && deuxCotes("ECR_DATE_SAI")) {
                    prendre("ECR_COL_SAI", QStringLiteral("%1"));
                    prendre("ECR_DATE_SAI", QStringLiteral("%1"));
                }
                if (deuxCotes("ECR_STATUT"))
                    prendre("ECR_STATUT", QStringLiteral("%1"));
            }
            sets << QStringLiteral("%1_MDB = :MDB").arg(m.Champ);
            TKWEQuery& q = InstructionPreparee(copie, QStringLiteral("UPDATE %1 SET %2 WHERE (%3 = :CLE)").arg(m.Table, sets.join(QStringLiteral(", ")), m.Champ));
            for (size_t i = 0; i < valeurs.size(); ++i)
                valeurs[i](q.ParamByName(QStringLiteral("P%1").arg(i)));
            q.ParamByName(QStringLiteral("MDB")).SetAsInteger(m.CleLocale);
            q.ParamByName(QStringLiteral("CLE")).SetAsInteger(m.CleWeb);
            q.ExecSQL();
        }
        web.Valider();
    }
    Etape("marquee");
    // Sent: no longer owed (sending them again would write the same values).
    SupprimerMarquesDues(EcrCodeWeb);
    Etape("soldee");
}

QSet<int> TIntegrationEcrituresWeb::EnvoyerMarquesDues(int NoeudDefaut)
{
    struct TDue {
        int Document = 0, EcrCodeLocal = 0;
    };
    std::map<int, TDue> dues;
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT IW_ECR_CODE_WEB, IW_TABLE, IW_CLE_WEB, IW_CLE_LOCALE FROM %1").arg(KTableMarques), false);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            TDue& d = dues[q->FieldByName(QStringLiteral("IW_ECR_CODE_WEB"))->AsInteger()];
            const QString table = q->FieldByName(QStringLiteral("IW_TABLE"))->AsString();
            if (table == KDocumentDu)
                d.Document = q->FieldByName(QStringLiteral("IW_CLE_WEB"))->AsInteger();
            else if (table == QLatin1String("ECRITURE"))
                d.EcrCodeLocal = q->FieldByName(QStringLiteral("IW_CLE_LOCALE"))->AsInteger();
        }
    }
    QSet<int> restantes;
    for (const auto& [ecrCodeWeb, d] : dues) {
        const int code = ecrCodeWeb;
        FMois = 0;
        FAnnee = 0;
        QString journal;
        try {
            if (d.Document != 0)
                ReprendreDocument(code, d.EcrCodeLocal, d.Document, NoeudDefaut, journal);
            EnvoyerMarques(code);
            FEcrituresCopiees.insert(code, d.EcrCodeLocal);
        } catch (const std::exception& e) {
            AjouterErreur(code, journal, MessageDe(e));
            restantes.insert(code);
        }
    }
    return restantes;
}

void TIntegrationEcrituresWeb::ReprendreDocument(int EcrCodeWeb, int EcrCodeLocal, int Paniere, int NoeudDefaut, QString& Journal)
{
    // A run stopped between the entry's commit and the record of its link: the document is filed
    // from the entry as the dossier holds it (its first line). A refused transfer (the document
    // may have left the basket already) leaves the entry without its link, and the user is told.
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    auto entete = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT * FROM ECRITURE WHERE (ECR_CODE = :CODE)"), false);
    entete->ParamByName(QStringLiteral("CODE")).SetAsInteger(EcrCodeLocal);
    entete->Open();
    auto ligne = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE (ECR_CODE = :CODE) ORDER BY LE_ORDRE"), false);
    ligne->ParamByName(QStringLiteral("CODE")).SetAsInteger(EcrCodeLocal);
    ligne->Open();
    if (entete->Eof() || ligne->Eof()) {
        SupprimerMarquesDues(EcrCodeWeb, KDocumentDu);
        return;
    }
    Journal = entete->FieldByName(QStringLiteral("JNL_CODE"))->AsString();
    FMois = entete->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger();
    FAnnee = entete->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger();
    const TField* monnaie = entete->FindField(QStringLiteral("ECR_MON"));
    const QString compte = ligne->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    auto libelle = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE (CPT_CODE = :CPT_CODE)"), false);
    libelle->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(compte);
    libelle->Open();
    try {
        const int docGed = ClasserDocument(
            Paniere, Journal, EncodeDate(FAnnee, FMois, ligne->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger()),
            ligne->FieldByName(QStringLiteral("LE_PIECE"))->AsString(), compte, libelle->Eof() ? QString() : libelle->Fields()[0]->AsString(),
            ligne->FieldByName(QStringLiteral("LE_DEB_ORG"))->AsCurrency() - ligne->FieldByName(QStringLiteral("LE_CRE_ORG"))->AsCurrency(),
            monnaie ? monnaie->AsString() : QString(), NoeudDefaut);
        EnregistrerLienDocument(EcrCodeWeb, EcrCodeLocal, docGed);
    } catch (const EGestion& e) {
        AjouterErreur(EcrCodeWeb, Journal, e.Message());
        SupprimerMarquesDues(EcrCodeWeb, KDocumentDu);
    }
}

const std::vector<TIntegrationEcrituresWeb::TColonneLocale>& TIntegrationEcrituresWeb::ColonnesLocales(const QString& Table)
{
    auto it = FColonnes.find(Table);
    if (it != FColonnes.end())
        return it->second;
    std::vector<TColonneLocale> colonnes;
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table));
    for (int i = 0; i < q->FieldCount(); ++i)
        colonnes.push_back({q->Fields()[i]->FieldName().toUpper(), int(q->Fields()[i]->DataType())});
    return FColonnes.emplace(Table, std::move(colonnes)).first->second;
}

TKWEQuery& TIntegrationEcrituresWeb::InstructionPreparee(TKWEDataBase& Base, const QString& Sql)
{
    std::unique_ptr<TKWEQuery>& q = FInstructionsPreparees[{&Base, Sql}];
    if (!q)
        q = KWEBdd::CreerRequete(&Base, Sql, false);
    return *q;
}

int TIntegrationEcrituresWeb::CopierEnregistrement(TDataSet& Requete, const QString& Table, const QString& ChampCle, const QString& Ged,
                                                  bool AvecGed, int ValeurLien, const QString& ChampLien)
{
    const std::vector<TColonneLocale>& colonnes = ColonnesLocales(Table);
    auto aLocale = [&colonnes](const char* Nom) {
        return std::any_of(colonnes.begin(), colonnes.end(), [Nom](const TColonneLocale& c) { return c.Nom == QLatin1String(Nom); });
    };
    const bool ecriture = Table == QLatin1String("ECRITURE");
    const int cleWeb = ChampCle.isEmpty() ? 0 : Requete.FieldByName(ChampCle)->AsInteger();
    const TDateTime aujourdhui = Date();
    const QString collaborateur = CodeCollaborateurEnCours();
    // The values the entry takes whatever the web copy holds (the web entry takes them from the
    // local one when its marks are sent).
    std::map<QString, std::function<void(TParam&)>> imposees;
    if (ecriture) {
        if (AvecGed && aLocale("ECR_GED"))
            imposees[QStringLiteral("ECR_GED")] = [Ged](TParam& p) { p.SetAsString(Ged); };
        if (aLocale("ECR_BRIVOLA"))
            imposees[QStringLiteral("ECR_BRIVOLA")] = [aujourdhui](TParam& p) { p.SetAsDateTime(aujourdhui); };
        if (aLocale("ECR_COL_SAI") && aLocale("ECR_DATE_SAI")) {
            imposees[QStringLiteral("ECR_COL_SAI")] = [collaborateur](TParam& p) { p.SetAsString(collaborateur); };
            imposees[QStringLiteral("ECR_DATE_SAI")] = [aujourdhui](TParam& p) { p.SetAsDateTime(aujourdhui); };
        }
        if (aLocale("ECR_STATUT"))
            imposees[QStringLiteral("ECR_STATUT")] = [](TParam& p) { p.SetAsInteger(KStatutNorvik); };
        if (aLocale("ECR_REF"))
            imposees[QStringLiteral("ECR_REF")] = [](TParam& p) { p.SetAsString(QString()); };
    }
    if (!ChampLien.isEmpty())
        imposees[ChampLien] = [ValeurLien](TParam& p) { p.SetAsInteger(ValeurLien); };

    // The key is the local base's own; every other column of the same name is copied.
    QStringList noms, valeurs;
    std::vector<std::pair<QString, std::function<void(TParam&)>>> liaisons;
    for (const TColonneLocale& c : colonnes) {
        if (!ChampCle.isEmpty() && c.Nom == ChampCle)
            continue;
        const QString parametre = QStringLiteral("P%1").arg(liaisons.size());
        auto imposee = imposees.find(c.Nom);
        if (imposee != imposees.end()) {
            liaisons.emplace_back(parametre, imposee->second);
        } else if (TField* web = Requete.FindField(c.Nom)) {
            const QString nom = c.Nom;
            const int type = c.Type;
            liaisons.emplace_back(parametre, [web, nom, type](TParam& p) { LierValeur(p, *web, nom, type); });
        } else {
            continue;
        }
        noms << c.Nom;
        valeurs << QLatin1Char(':') + parametre;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table, noms.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")));
    auto lier = [&liaisons](TParametresInstruction& p) {
        for (auto& [nom, valeur] : liaisons)
            valeur(p(nom));
    };
    int cleLocale = -1;
    if (ChampCle.isEmpty()) {
        ExecuterDossier(sql, lier, TModeInstruction::Inserer);
    } else {
        // The same insert for every row of the table: made once a run, its values bound anew.
        TKWEQuery& q = InstructionPreparee(*DataModuleBDDCompta()->DatabaseD_COMPTA(), sql);
        TParametresInstruction p([&q](const QString& Nom) -> TParam& { return q.ParamByName(Nom); });
        lier(p);
        cleLocale = q.ExecSQLInsert(true);
    }
    if (!ChampCle.isEmpty()) {
        FEnregistrementsLocaux.push_back({Table, ChampCle, cleLocale});
        FMarquesDues.push_back({Table, ChampCle, cleWeb, cleLocale});
    }
    return cleLocale;
}

void TIntegrationEcrituresWeb::CopierEnregistrementReference(const QString& ChampCle, const QString& Valeur, const QString& Table)
{
    {
        auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                           QStringLiteral("SELECT %1 FROM %2 WHERE (%1 = :VALEUR)").arg(ChampCle, Table), false);
        locale->ParamByName(QStringLiteral("VALEUR")).SetAsString(Valeur);
        locale->Open();
        if (!locale->Eof())
            return;
    }
    auto web = RequeteWebEcritures(QStringLiteral("SELECT * FROM %1 WHERE (%2 = :VALEUR)").arg(Table, ChampCle),
                                   [&Valeur](TKWEQuery& q) { q.ParamByName(QStringLiteral("VALEUR")).SetAsString(Valeur); });
    if (web->Eof())
        return;
    CopierEnregistrement(*web, Table, QString(), QString(), false, 0, QString());
    // The data module's own tables see the new record (the journal's node is read there).
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable* t = Table == QLatin1String("JOURNAL") ? dm->TableJOURNAL() : Table == QLatin1String("COMPTE") ? dm->TableCOMPTE() : nullptr;
    if (t && t->Active())
        KWEBdd::RafraichirTables({t});
}

void TIntegrationEcrituresWeb::CopierLignes(TDataSet& Lignes, int EcrCodeLocal, bool JournalParPiece, bool JournalAchatVente)
{
    const bool multiHT = FMultiHT;
    const bool echeances = FEcheances;
    TGestionCompteurHTJet& compteur = *FCompteur;
    if (multiHT)
        compteur.Raz();
    for (; !Lignes.Eof(); Lignes.Next()) {
        const QString compte = Lignes.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        const int leCodeWeb = Lignes.FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
        const int leCodeLocal =
            CopierEnregistrement(Lignes, QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("LE_CODE"), QString(), false, EcrCodeLocal, QStringLiteral("ECR_CODE"));
        FLignesCopiees.insert(leCodeWeb, leCodeLocal);
        Etape("ligne");
        const bool tiers = EstCompteTiers(compte);
        if (echeances && tiers)
            CopierEcheances(leCodeWeb, leCodeLocal);
        if (JournalParPiece && multiHT && JournalAchatVente) {
            if (tiers) {
                if (compteur.Actif())
                    compteur.Enregistrer();
                compteur.Charger(compte);
            } else if (compteur.Actif() && EstCompteHT(compte)) {
                compteur.Incrementer(compte, false);
            }
        }
    }
    if (multiHT && compteur.Actif()) {
        compteur.Enregistrer();
        compteur.Raz();
    }
}

void TIntegrationEcrituresWeb::CopierEcheances(int LeCodeWeb, int LeCodeLocal)
{
    TKWEQuery* web = RouvrirWeb(FEcheancesWeb, QStringLiteral("SELECT * FROM ECHEANCE WHERE (LE_CODE = :LE_CODE)"), QStringLiteral("LE_CODE"),
                                LeCodeWeb);
    for (; !web->Eof(); web->Next())
        CopierEnregistrement(*web, QStringLiteral("ECHEANCE"), QStringLiteral("ECH_CODE"), QString(), false, LeCodeLocal, QStringLiteral("LE_CODE"));
}

void TIntegrationEcrituresWeb::AnnulerRevisionCompte(const QString& CptCode, TDateTime DateLigne)
{
    TKWETable* balance = DataModuleBDDCompta()->TableBALANCEBrute();
    if (!balance)
        return;
    if (!balance->Active())
        balance->Open();
    if (!balance->Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), {}))
        return;
    if (balance->FieldByName(QStringLiteral("BAL_REV"))->AsString() == QLatin1String("N")
        && balance->FieldByName(QStringLiteral("COL_CODE_SUP"))->AsString().trimmed().isEmpty())
        return;
    const TDateTime reference = EstRevisionEnCours() ? DateRevision() : DateFinExerciceEnCours();
    if (reference < DateLigne)
        return;
    KWEBdd::EditerEnreg(*balance);
    balance->FieldByName(QStringLiteral("BAL_REV"))->SetAsString(QStringLiteral("N"));
    balance->FieldByName(QStringLiteral("COL_CODE_REV"))->SetAsString(QString());
    balance->FieldByName(QStringLiteral("COL_CODE_SUP"))->SetAsString(QString());
    KWEBdd::ValiderEnreg(*balance);
}

void TIntegrationEcrituresWeb::CreerSectionsAnalytique(int EcrCodeWeb)
{
    // The analytic lines of the whole entry in one reading.
    TKWEQuery* web = RouvrirWeb(FAnalytiquesWebLues,
                                QStringLiteral("SELECT ANALYTIQUE.* FROM ANALYTIQUE INNER JOIN LIGNE_ECRITURE ON ANALYTIQUE.LE_CODE = "
                                               "LIGNE_ECRITURE.LE_CODE WHERE (LIGNE_ECRITURE.ECR_CODE = :ECR_CODE)"),
                                QStringLiteral("ECR_CODE"), EcrCodeWeb);
    for (; !web->Eof(); web->Next()) {
        auto f = [&web](const char* Nom) { return web->FieldByName(QString::fromLatin1(Nom)); };
        // The amounts as amounts: no text in the locale's format between the two bases.
        TAnalytiqueWeb a{f("LE_CODE")->AsInteger(),
                         f("ANA_N1")->AsString(),
                         f("ANA_N2")->AsString(),
                         f("ANA_N3")->AsString(),
                         f("ANA_DEB_ORG")->AsCurrency(),
                         f("ANA_CRE_ORG")->AsCurrency(),
                         f("ANA_DEB_PIV")->AsCurrency(),
                         f("ANA_CRE_PIV")->AsCurrency()};
        const QString cle = a.N1 + QChar(0) + a.N2 + QChar(0) + a.N3;
        if (!FLibellesSections.contains(cle)) {
            const QString libelle = LibelleSectionWeb(a.N1, a.N2, a.N3);
            CreerSectionsAnaManquantes(libelle, a.N1, a.N2, a.N3);
            FLibellesSections.insert(cle, libelle);
        }
        FAnalytiquesWeb.push_back(std::move(a));
    }
}

void TIntegrationEcrituresWeb::CopierAnalytique()
{
    for (const TAnalytiqueWeb& a : FAnalytiquesWeb) {
        const int leCodeLocal = FLignesCopiees.value(a.LeCodeWeb, 0);
        if (leCodeLocal == 0)
            continue;
        FEnregistrementsLocaux.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("LE_CODE"), leCodeLocal});
        ExecuterDossier(QStringLiteral("INSERT INTO ANALYTIQUE (ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, ANA_CRE_PIV, LE_CODE, ANA_N1, ANA_N2, "
                                       "ANA_N3) VALUES (:DEB_ORG, :CRE_ORG, :DEB_PIV, :CRE_PIV, :LE_CODE, :N1, :N2, :N3)"),
                        [&a, leCodeLocal](TParametresInstruction& p) {
                            p(QStringLiteral("DEB_ORG")).SetAsCurrency(a.DebOrg);
                            p(QStringLiteral("CRE_ORG")).SetAsCurrency(a.CreOrg);
                            p(QStringLiteral("DEB_PIV")).SetAsCurrency(a.DebPiv);
                            p(QStringLiteral("CRE_PIV")).SetAsCurrency(a.CrePiv);
                            p(QStringLiteral("LE_CODE")).SetAsInteger(leCodeLocal);
                            p(QStringLiteral("N1")).SetAsString(a.N1);
                            p(QStringLiteral("N2")).SetAsString(a.N2);
                            p(QStringLiteral("N3")).SetAsString(a.N3);
                        },
                        TModeInstruction::Inserer);
    }
}

QString TIntegrationEcrituresWeb::LibelleSectionWeb(const QString& N1, const QString& N2, const QString& N3)
{
    std::unique_ptr<TKWEQuery> q;
    if (AnalytiqueHierarchique()) {
        q = RequeteWebEcritures(QStringLiteral("select sec_lib from section_ana where (SEC_N1 = :N1) and (SEC_N2 = :N2) and (SEC_N3 = :N3)"),
                                [&](TKWEQuery& r) {
                                    r.ParamByName(QStringLiteral("N1")).SetAsString(N1);
                                    r.ParamByName(QStringLiteral("N2")).SetAsString(N2);
                                    r.ParamByName(QStringLiteral("N3")).SetAsString(N3);
                                });
    } else {
        const bool niveau3 = !N3.isEmpty(), niveau2 = !niveau3 && !N2.isEmpty();
        const QString colonne = niveau3 ? QStringLiteral("SEC_N3") : niveau2 ? QStringLiteral("SEC_N2") : QStringLiteral("SEC_N1");
        const QString code = niveau3 ? N3 : niveau2 ? N2 : N1;
        q = RequeteWebEcritures(QStringLiteral("select sec_lib from section_ana where %1 = :CODE").arg(colonne),
                                [&code](TKWEQuery& r) { r.ParamByName(QStringLiteral("CODE")).SetAsString(code); });
    }
    return q->Eof() ? QStringLiteral("Section créée automatiquement") : q->FieldByName(QStringLiteral("sec_lib"))->AsString();
}

void TIntegrationEcrituresWeb::CopierAutresComptesHT()
{
    struct TAutreCompte {
        QString Compte, CompteHT;
        int Frequence = 0, Ordre = 0;
    };
    std::vector<TAutreCompte> lignes;
    {
        auto locale = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                           QStringLiteral("SELECT * FROM AUTRE_COMPTE_HT ORDER BY CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE DESC"));
        for (; !locale->Eof(); locale->Next())
            lignes.push_back({locale->FieldByName(QStringLiteral("CPT_CODE"))->AsString(), locale->FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString(),
                              locale->FieldByName(QStringLiteral("ACH_FREQUENCE"))->AsInteger(),
                              locale->FieldByName(QStringLiteral("ACH_ORDRE"))->AsInteger()});
    }
    TTransactionBase web(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    ExecuterCopie(QStringLiteral("delete from autre_compte_ht"), [](TParametresInstruction&) {});
    for (const TAutreCompte& l : lignes)
        ExecuterCopie(QStringLiteral("insert into autre_compte_ht (cpt_code, ach_cpt_code, ach_frequence, ach_ordre) values(:CPT, :ACH, :FREQ, :ORDRE)"),
                      [&l](TParametresInstruction& p) {
                          p(QStringLiteral("CPT")).SetAsString(l.Compte);
                          p(QStringLiteral("ACH")).SetAsString(l.CompteHT);
                          p(QStringLiteral("FREQ")).SetAsInteger(l.Frequence);
                          p(QStringLiteral("ORDRE")).SetAsInteger(l.Ordre);
                      });
    web.Valider();
}
