// The web integration driver: the mode, the client tasks, the "CSAI" replay, the question, the
// review window, the steps under the progress window (entries, reminder texts, journal
// operations, lettering and reconciliation), the bank-line import, the balance rebuild, the
// web/local control and the synchronisation of the third parties. Every web value reaches the
// dossier's statements bound; a journal statement runs only once the check let it.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "data/noyau/U_TransactionBase.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"
#include "accounting/web/U_ControleRecupWeb.h"
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "accounting/web/U_JournalSynchroWeb.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <QListWidget>
#include <QSet>

namespace {

// Created on first use through the form registry and kept for later integrations.
TFormRecupEcrWeb* FormRecupEcrWeb = nullptr;
TFormProgressionRecupEcrWeb* FormProgressionRecupEcrWeb = nullptr;

TKWEDataBase* BaseCopieWeb() { return DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(); }

std::unique_ptr<TKWEQuery> RequeteCopieWeb(const QString& Sql) { return KWEBdd::CreerRequete(BaseCopieWeb(), Sql, true); }

int CompterCopieWeb(const QString& Sql)
{
    auto q = RequeteCopieWeb(Sql);
    return q->Eof() ? 0 : q->Fields()[0]->AsInteger();
}

QString SansBlancsFinauxWeb(const QString& Texte)
{
    int n = int(Texte.size());
    while (n > 0 && Texte.at(n - 1).isSpace())
        --n;
    return Texte.left(n);
}

bool EstChampEntierWeb(TFieldType Type)
{
    return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc || Type == ftLargeint;
}

bool EstChampDateWeb(TFieldType Type) { return Type == ftDate || Type == ftDateTime || Type == ftTime; }

// Whether the local field must take the web value: by value for integers, booleans (the web one
// read as an integer) and dates, as text without trailing blanks for the rest.
bool DiffereDuWeb(const TField& Locale, const TField& Web)
{
    const TFieldType type = Locale.DataType();
    if (EstChampEntierWeb(type))
        return Locale.IsNull() != Web.IsNull() || Locale.AsInteger() != Web.AsInteger();
    if (type == ftBoolean)
        return Locale.AsBoolean() != (!Web.IsNull() && Web.AsInteger() != 0);
    if (EstChampDateWeb(type))
        return Locale.IsNull() != Web.IsNull() || (!Web.IsNull() && Locale.AsDateTime() != Web.AsDateTime());
    return SansBlancsFinauxWeb(Locale.AsString()) != SansBlancsFinauxWeb(Web.AsString());
}

// The web value bound as the local column's type reads it.
void LierValeurWeb(TParam& P, TFieldType TypeLocal, const TField& Web)
{
    if (Web.IsNull() && TypeLocal != ftBoolean) {
        P.SetDataType(TypeLocal);
        P.Clear();
        return;
    }
    if (EstChampEntierWeb(TypeLocal))
        P.SetAsInteger(Web.AsInteger());
    else if (TypeLocal == ftBoolean)
        P.SetAsBoolean(!Web.IsNull() && Web.AsInteger() != 0);
    else if (EstChampDateWeb(TypeLocal))
        P.SetAsDateTime(Web.AsDateTime());
    else
        P.SetAsString(Web.AsString());
}

struct TValeurWebLiee {
    QString Champ;
    TFieldType Type;
    const TField* Web;
    QString Texte;   // used when Web is null
};

// "UPDATE <Table> SET A = :A, ... WHERE <Cle> = :CLE_" with the values bound.
void MettreAJourDepuisWeb(const QString& Table, const QString& Cle, int Code, const std::vector<TValeurWebLiee>& Valeurs)
{
    if (Valeurs.empty())
        return;
    QStringList sets;
    for (const TValeurWebLiee& v : Valeurs)
        sets << QStringLiteral("%1 = :%1").arg(v.Champ);
    ExecuterDossier(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :CLE_").arg(Table, sets.join(QStringLiteral(", ")), Cle),
                    [&Valeurs, Code](TParametresInstruction& p) {
                        for (const TValeurWebLiee& v : Valeurs) {
                            if (v.Web)
                                LierValeurWeb(p(v.Champ), v.Type, *v.Web);
                            else
                                p(v.Champ).SetAsString(v.Texte);
                        }
                        p(QStringLiteral("CLE_")).SetAsInteger(Code);
                    },
                    TModeInstruction::Executer);
}

TOperationSynchro LireOperationJournal(TDataSet& q)
{
    auto f = [&q](const char* Nom) {
        TField* champ = q.FindField(QString::fromLatin1(Nom));
        return champ ? champ->AsString() : QString();
    };
    return {q.FieldByName(QStringLiteral("SE_CODE"))->AsInteger(), f("SE_FONC_CODE").trimmed(), f("SE_REQUETE"), f("SE_BASE"),
            f("SE_COMMENTAIRE")};
}

const char* const KChampsTacheWeb[] = {"TA_DATE_CREATION", "TA_SUJET", "TA_NOTE", "TA_TERMINE", "TA_AVANCEMENT", "ECR_CODE", "KWE_CODE"};

const char* const KChampsTiersWeb[] = {"TIER_RS",      "TIER_NUM_VOIE", "TIER_NAT_VOIE", "TIER_HAMEAU",     "TIER_CPLT",    "TIER_POSTAL",
                                    "TIER_BUREAU",  "TIER_TEL",      "TIER_FAX",      "TIER_INSEE",      "TIER_SIREN",   "TIER_NIC",
                                    "TIER_APE",     "TIER_CEE",      "TIER_FRP",      "TIER_CDI",        "TIER_REF",     "TIER_REGL",
                                    "TIER_PROFESSION", "TIER_PRENOM", "TIER_ADR_EMAIL", "TIER_PAYS"};

}   // namespace

TIntegrationDonneesWeb::TIntegrationDonneesWeb()
    : FAttenteTiers(std::make_unique<TAttente>()), FAttenteTaches(std::make_unique<TAttente>())
{
    FAttenteTiers->SetTexte(QStringLiteral("Synchronisation des tiers..."));
    FAttenteTiers->SurTraitement = [this](QObject*) { SynchroniserTiers(); };
    FAttenteTaches->SetTexte(QStringLiteral("Intégration en cours..."));
    FAttenteTaches->SurTraitement = [this](QObject*) { SynchroniserTaches(); };
}

TIntegrationDonneesWeb::~TIntegrationDonneesWeb() = default;

bool TIntegrationDonneesWeb::Executer()
{
    if (!DossierPublieWeb(true)) {
        KweMessageDlg::Afficher(QStringLiteral("Le dossier doit être publié sur le web !"), mtError, TMsgDlgButtons{mbOK});
        return false;
    }
    TDataModuleBDDCompta* compta = DataModuleBDDCompta();
    RecupNorvik = ChoisirRecupNorvik(DataModuleBDDCommun()->ModeAccesClient(), compta->FComptaEntreprise, compta->ListOptionNorvik());
    if (KWEBdd::ExisteTable(BaseCopieWeb(), QStringLiteral("TACHE")) && CompterCopieWeb(QStringLiteral("SELECT COUNT(*) AS NB FROM TACHE")) > 0)
        FAttenteTaches->Executer();
    FRefus << RejouerOperationsCSAI(BaseCopieWeb());
    const bool textesRelances = TextesRelancesModifies();
    const QString question = QStringLiteral("Dossier \"%1\" : \r\nVoulez-vous intégrer les données %2 maintenant ?");
    auto demander = [this, &question](const char* Produit) {
        return FForcerIntegration
               || KweMessageDlg::Afficher(question.arg(NomDossierEnCours(), QString::fromLatin1(Produit)), mtInformation,
                                          TMsgDlgButtons{mbYes, mbNo})
                      == mrYes;
    };
    bool resultat = true;
    if (RecupNorvik == risTessanUniquement && OperationsJournalAIntegrer(BaseCopieWeb(), RecupNorvik)) {
        resultat = demander("Tessan");
        if (resultat) {
            KWECreerFiches().CreerFiche(FormRecupEcrWeb);
            try {
                FormRecupEcrWeb->SetRecupTextRelance(false);
                FormRecupEcrWeb->FRecupNorvik = risTessanUniquement;
                resultat = FormRecupEcrWeb->AfficherFeuille();
                if (resultat)
                    ImporterReleves();
            } catch (...) {
                FormRecupEcrWeb->LibererCarvel();
                throw;
            }
            FormRecupEcrWeb->LibererCarvel();
        }
    } else if (RecupNorvik != risTessanUniquement
               && (EcrituresWebAIntegrer() || OperationsJournalAIntegrer(BaseCopieWeb(), RecupNorvik) || textesRelances)) {
        resultat = demander("Norvik");
        if (resultat) {
            KWECreerFiches().CreerFiche(FormRecupEcrWeb);
            try {
                FormRecupEcrWeb->SetRecupTextRelance(textesRelances);
                FormRecupEcrWeb->FRecupNorvik = RecupNorvik;
                resultat = FormRecupEcrWeb->AfficherFeuille();
                if (resultat) {
                    KWECreerFiches().CreerFiche(FormProgressionRecupEcrWeb);
                    TFormProgressionRecupEcrWeb& progression = *FormProgressionRecupEcrWeb;
                    progression.FSurTraitement = [this, &progression](QObject*) { IntegrerDonnees(progression); };
                    progression.SetPositionBarreEcritures(0);
                    progression.SetPositionBarreLet(0);
                    progression.SetPositionBarreRapp(0);
                    progression.SetIntituleLettrage(QStringLiteral("Synchronisation du lettrage..."));
                    progression.SetIntituleRapp(QStringLiteral("Synchronisation du rapprochement bancaire..."));
                    progression.Executer();
                    if (RecupNorvik == risToutesLesEcritures)
                        ImporterReleves();
                    compta->CreerBalance();
                    if (ModePublicationSelvo() == 0) {
                        auto q = RequeteCopieWeb(QStringLiteral("SELECT MAX(ECR_CODE) as MAX_ECR FROM ECRITURE WHERE (ECR_CODE_MDB > 0)"));
                        const int derniere = q->Eof() ? 0 : q->FieldByName(QStringLiteral("MAX_ECR"))->AsInteger();
                        ControlerRecupWeb(derniere, false);
                    }
                }
            } catch (...) {
                FormRecupEcrWeb->LibererCarvel();
                throw;
            }
            FormRecupEcrWeb->LibererCarvel();
        }
    } else if (FForcerIntegration) {
        KweMessageDlg::Afficher(QStringLiteral("Aucune donnée à intégrer !"), mtInformation, TMsgDlgButtons{mbOK});
    }
    AfficherRefus();
    if (compta->ListOptionNorvik().contains(QStringLiteral("_OPTION_BRIVOLA")) || compta->ListOptionNorvik().contains(QStringLiteral("_OPTION_SELVO")))
        FAttenteTiers->Executer();
    return resultat;
}

void TIntegrationDonneesWeb::ImporterReleves()
{
    TRecuperationCptKWEBanque import;
    import.Executer();
    if (import.FormErreurKweBanque()->ListBoxErreurs()->count() > 0)
        import.FormErreurKweBanque()->AfficherFeuille();
}

void TIntegrationDonneesWeb::AfficherRefus()
{
    if (FRefus.isEmpty())
        return;
    TFormIntErreurs fenetre;
    fenetre.SetBoutonContinuer(false);
    fenetre.SetCaption(QStringLiteral("Opérations web non intégrées"));
    fenetre.ListBoxErreurs()->addItems(FRefus);
    fenetre.AfficherFeuille();
}

void TIntegrationDonneesWeb::IntegrerDonnees(TFormProgressionRecupEcrWeb& Progression)
{
    TFormRecupEcrWeb& revue = *FormRecupEcrWeb;
    {
        TIntegrationEcrituresWeb ecritures(revue.FListeEcr, revue.FListeSupCarvel, &Progression,
                                           DataModuleBDDCommun()->ModeAccesClient() ? nullptr : revue.GetCarvel());
        ecritures.IntegrerEcritures();
    }
    if (revue.RecupTextRelance())
        RecupererTextesRelances();
    AppliquerOperationsJournal(revue.FListeRef, revue.FListeSupEcrCoche, revue.FListeSupEcrNonCoche);
    SynchroniserLettrageWeb(Progression);
    SynchroniserRapprochements(Progression);
}

bool TIntegrationDonneesWeb::EcrituresWebAIntegrer()
{
    return CompterCopieWeb(QStringLiteral("select count(*) as nb from ecriture left join tache on ecriture.ecr_code = tache.ecr_code where "
                                  "((ecr_code_mdb = 0) or (ecr_code_mdb is null)) and ((tache.ecr_code is null) or (ta_termine))"))
           > 0;
}

bool TIntegrationDonneesWeb::TextesRelancesModifies()
{
    if (!KWEBdd::ExisteTable(BaseCopieWeb(), QStringLiteral("LETTRE")))
        return false;
    auto web = RequeteCopieWeb(QStringLiteral("SELECT * FROM LETTRE ORDER BY LET_CODE"));
    auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                       QStringLiteral("SELECT LET_TXT_HAUT, LET_TXT_BAS, LET_LIB FROM LETTRE WHERE LET_CODE = :LET_CODE"), false);
    const char* const champs[] = {"LET_TXT_HAUT", "LET_TXT_BAS", "LET_LIB"};
    for (; !web->Eof(); web->Next()) {
        QStringList textes;
        for (const char* c : champs)
            textes << web->FieldByName(QString::fromLatin1(c))->AsString().trimmed();
        if (textes.join(QString()).isEmpty())
            continue;
        locale->Close();
        locale->ParamByName(QStringLiteral("LET_CODE")).SetAsInteger(web->FieldByName(QStringLiteral("LET_CODE"))->AsInteger());
        locale->Open();
        if (locale->Eof())
            continue;
        for (int i = 0; i < 3; ++i)
            if (textes.at(i) != ConvertirRTFEnTexte(locale->FieldByName(QString::fromLatin1(champs[i]))->AsString()).trimmed())
                return true;
    }
    return false;
}

void TIntegrationDonneesWeb::RecupererTextesRelances()
{
    auto web = RequeteCopieWeb(QStringLiteral("SELECT * FROM LETTRE "));
    TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
    for (; !web->Eof(); web->Next()) {
        const QString haut = web->FieldByName(QStringLiteral("LET_TXT_HAUT"))->AsString().trimmed();
        const QString bas = web->FieldByName(QStringLiteral("LET_TXT_BAS"))->AsString().trimmed();
        const QString lib = web->FieldByName(QStringLiteral("LET_LIB"))->AsString().trimmed();
        const int code = web->FieldByName(QStringLiteral("LET_CODE"))->AsInteger();
        if (haut.isEmpty() && bas.isEmpty())
            continue;
        ExecuterDossier(QStringLiteral("UPDATE LETTRE SET LET_TXT_HAUT = :HAUT, LET_TXT_BAS = :BAS, LET_LIB = :LIB WHERE LET_CODE = :LET_CODE"),
                        [&](TParametresInstruction& p) {
                            p(QStringLiteral("HAUT")).SetAsString(haut);
                            p(QStringLiteral("BAS")).SetAsString(bas);
                            p(QStringLiteral("LIB")).SetAsString(lib);
                            p(QStringLiteral("LET_CODE")).SetAsInteger(code);
                        },
                        TModeInstruction::Executer);
    }
    transaction.Valider();
}

void TIntegrationDonneesWeb::AppliquerOperationsJournal(const QStringList& ListeRef, const QList<int>& SupEcrCoche,
                                                        const QList<int>& SupEcrNonCoche)
{
    if (!DossierPublieWeb(true) || !KWEBdd::ExisteTable(BaseCopieWeb(), QStringLiteral("SYNCHRO_ENREG")))
        return;
    QList<TOperationSynchro> operations;
    {
        auto q = RequeteCopieWeb(QStringLiteral("SELECT * FROM SYNCHRO_ENREG WHERE SE_FONC_CODE <> \"CIRB\" ORDER BY SE_CODE ASC"));
        for (; !q->Eof(); q->Next())
            operations << LireOperationJournal(*q);
    }
    // The rows dealt with (run or passed over); a refused row, or one whose work cannot be done
    // here, stays for a later integration.
    QList<int> traitees;
    for (const TOperationSynchro& o : operations) {
        const QString fonction = o.Fonction.toUpper();
        if (fonction == QLatin1String("CSAI"))
            continue;   // the replay's own rows: those left were refused
        if (fonction == QLatin1String("CPLC")) {
            const bool prise = std::any_of(ListeRef.begin(), ListeRef.end(),
                                           [&o](const QString& r) { return r.compare(o.Commentaire, Qt::CaseInsensitive) == 0; });
            if (!prise || ExecuterOperationSynchro(o, FRefus))
                traitees << o.Code;
        } else if (fonction == QLatin1String("CCOR")) {
            const int numero = NumeroEcritureCCOR(o.Commentaire);
            if (numero > 0 && (SupEcrCoche.contains(numero) || SupEcrNonCoche.contains(numero))) {
                // A deletion asked on the web: ticked in the review, the local entry goes (or is
                // reversed); unticked, the entry is copied back online with the client's task. A
                // failure keeps the row for a later integration.
                try {
                    if (SupEcrCoche.contains(numero)) {
                        const TErreurEcriture r = TGenererEcriture::SupprimerOuExtournerEcriture(numero, false, true, nullptr, true,
                                                                                                 false, true, false);
                        if (r == eeOk || r == eeEcritureInexistante)
                            traitees << o.Code;
                        else
                            FRefus << TexteOperationRefusee(o, QStringLiteral("suppression de l'écriture %1 : %2")
                                                                   .arg(numero)
                                                                   .arg(LibelleErreurEcriture(r)));
                    } else {
                        TGenererEcriture g;
                        g.ChargerEcriture(numero, false);
                        g.CopierDansBrivola();
                        traitees << o.Code;
                    }
                } catch (const std::exception& e) {
                    FRefus << TexteOperationRefusee(o, QString::fromUtf8(e.what()));
                }
            } else {
                traitees << o.Code;
            }
        } else if (o.Requete.trimmed().isEmpty() || ExecuterOperationSynchro(o, FRefus)) {
            traitees << o.Code;
        }
    }
    CreerRegroupementsManquants(QStringLiteral("DB_D_COMPTA"));
    const QString suppression = RequeteSuppressionSynchro(traitees);
    if (!suppression.isEmpty())
        KWEBdd::ExecuterSQL(BaseCopieWeb(), suppression);
}

void TIntegrationDonneesWeb::SynchroniserTaches()
{
    auto web = KWEBdd::CreerRequete(BaseCopieWeb(), QStringLiteral("SELECT * FROM TACHE WHERE (TA_SUJET <> :SUJET) AND (TA_NOTE <> :NOTE)"), false);
    web->ParamByName(QStringLiteral("SUJET")).SetAsString(QStringLiteral("Ecriture déséquilibrée"));
    web->ParamByName(QStringLiteral("NOTE")).SetAsString(QStringLiteral("Cette écriture est déséquilibrée et doit être contrôlée."));
    web->Open();
    auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SELECT * FROM TACHE WHERE TA_CODE = :TA_CODE"),
                                       false);
    for (; !web->Eof(); web->Next()) {
        const int code = web->FieldByName(QStringLiteral("TA_CODE"))->AsInteger();
        locale->Close();
        locale->ParamByName(QStringLiteral("TA_CODE")).SetAsInteger(code);
        locale->Open();
        if (locale->Eof()) {
            ExecuterDossier(QStringLiteral("INSERT INTO TACHE (TA_CODE) VALUES (:TA_CODE)"),
                            [code](TParametresInstruction& p) { p(QStringLiteral("TA_CODE")).SetAsInteger(code); },
                            TModeInstruction::Inserer);
            locale->Close();
            locale->Open();
        }
        std::vector<TValeurWebLiee> valeurs;
        for (const char* c : KChampsTacheWeb) {
            const QString nom = QString::fromLatin1(c);
            TField* l = locale->FindField(nom);
            TField* w = web->FindField(nom);
            if (l && w && DiffereDuWeb(*l, *w))
                valeurs.push_back({nom, l->DataType(), w, QString()});
        }
        if (SansBlancsFinauxWeb(locale->FieldByName(QStringLiteral("TA_CATEGORIE"))->AsString()) != QLatin1String("Client"))
            valeurs.push_back({QStringLiteral("TA_CATEGORIE"), ftString, nullptr, QStringLiteral("Client")});
        MettreAJourDepuisWeb(QStringLiteral("TACHE"), QStringLiteral("TA_CODE"), code, valeurs);
    }
}

void TIntegrationDonneesWeb::SynchroniserTiers()
{
    FTiersAjoutes = FTiersModifies = 0;
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    auto web = RequeteCopieWeb(QStringLiteral("SELECT * FROM TIERS ORDER BY CPT_CODE, TIER_CODE"));
    FAttenteTiers->SetValeurMax(web->RecordCount());
    TFormIntErreurs rapport;
    rapport.SetBoutonContinuer(false);
    rapport.SetCaption(QStringLiteral("Contrôle de la synchronisation des tiers"));
    QStringList lignes;
    QSet<int> apparies;
    std::unique_ptr<TKWEQuery> planWeb;
    auto locaux = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT TIER_CODE FROM TIERS WHERE CPT_CODE = :CPT_CODE ORDER BY TIER_CODE"), false);
    auto local = KWEBdd::CreerRequete(dossier, QStringLiteral("SELECT * FROM TIERS WHERE TIER_CODE = :TIER_CODE"), false);
    for (int position = 1; !web->Eof(); web->Next(), FAttenteTiers->SetPosition(position++)) {
        const QString compte = web->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        const QString raison = web->FieldByName(QStringLiteral("TIER_RS"))->AsString();
        int tierCode = 0;
        locaux->Close();
        locaux->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(compte);
        locaux->Open();
        for (; !locaux->Eof() && tierCode == 0; locaux->Next()) {
            const int c = locaux->FieldByName(QStringLiteral("TIER_CODE"))->AsInteger();
            if (!apparies.contains(c))
                tierCode = c;
        }
        bool ajoute = false;
        if (tierCode == 0) {
            TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
            if (!comptes.Active())
                comptes.Open();
            if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(compte), TLocateOptions{})) {
                if (!planWeb)
                    planWeb = RequeteCopieWeb(QStringLiteral("select cpt_code, cpt_lib, cpt_regroup_ec, cpt_jnl_centr, cpt_lettrable, "
                                                        "cpt_interdit_saisie, cpt_compte_ref, tva_code from compte"));
                comptes.Append();
                if (planWeb->Locate(QStringLiteral("CPT_CODE"), Variant(compte), TLocateOptions{})) {
                    for (const char* c : {"CPT_CODE", "CPT_LIB", "CPT_REGROUP_EC", "CPT_JNL_CENTR", "CPT_LETTRABLE", "CPT_COMPTE_REF", "TVA_CODE"})
                        comptes.FieldByName(QString::fromLatin1(c))->SetAsString(planWeb->FieldByName(QString::fromLatin1(c))->AsString());
                    comptes.FieldByName(QStringLiteral("CPT_INTERDIT_SAISIE"))
                        ->SetAsBoolean(planWeb->FieldByName(QStringLiteral("CPT_INTERDIT_SAISIE"))->AsInteger() != 0);
                } else {
                    comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(compte);
                    comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(raison);
                }
                comptes.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(CategorieCompte(compte)));
                comptes.Post();
            }
            tierCode = ExecuterDossier(QStringLiteral("INSERT INTO TIERS (CPT_CODE) VALUES (:CPT_CODE)"),
                                       [&compte](TParametresInstruction& p) { p(QStringLiteral("CPT_CODE")).SetAsString(compte); },
                                       TModeInstruction::InsererAutoInc);
            lignes << QStringLiteral("Ajout du tiers \"%1\" pour le compte \"%2\"").arg(raison, compte);
            ++FTiersAjoutes;
            ajoute = true;
        }
        local->Close();
        local->ParamByName(QStringLiteral("TIER_CODE")).SetAsInteger(tierCode);
        local->Open();
        std::vector<TValeurWebLiee> valeurs;
        for (const char* c : KChampsTiersWeb) {
            const QString nom = QString::fromLatin1(c);
            TField* l = local->FindField(nom);
            TField* w = web->FindField(nom);
            if (l && w && SansBlancsFinauxWeb(l->AsString()) != SansBlancsFinauxWeb(w->AsString()))
                valeurs.push_back({nom, ftString, nullptr, w->AsString()});
        }
        if (!valeurs.empty() && !ajoute) {
            lignes << QStringLiteral("Modification du tiers \"%1\" pour le compte \"%2\"").arg(raison, compte);
            ++FTiersModifies;
        }
        MettreAJourDepuisWeb(QStringLiteral("TIERS"), QStringLiteral("TIER_CODE"), tierCode, valeurs);
        apparies.insert(tierCode);
    }
    if (lignes.isEmpty())
        return;
    lignes.prepend(QString());
    lignes.prepend(QStringLiteral("%1 tiers modifié(s)").arg(FTiersModifies));
    lignes.prepend(QStringLiteral("%1 tiers ajouté(s)").arg(FTiersAjoutes));
    lignes.prepend(QString());
    lignes.prepend(QStringLiteral("Compte rendu de la synchronisation des tiers:"));
    rapport.ListBoxErreurs()->addItems(lignes);
    rapport.AfficherFeuille();
}
