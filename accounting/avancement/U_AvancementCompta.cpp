/*
 * Feeds the client service's progress board with the state of the current dossier: entry counts,
 * tax deadlines, review counters, key figures and closing dates. A run starts in
 * AlimenterTableauAvancement, called directly or through the registered feed, and Executer does
 * its work in Traiter, under a waiting window. Traiter connects, selects the dossier, loads the
 * EDI sends into FEnvois, runs the steps in table order and finishes with Applique. The steps read
 * the dossier, cabinet and review bases and hand the values, with the open dialogue, to free
 * functions. FEnvois exists from that load to the end of the dialogue, so the steps that
 * dereference it depend on Traiter's order.
 */
#include "accounting/avancement/U_AvancementCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/avancement/U_AvancementCompta_Declarations.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/etats/U_GenPlaq_GenerationES.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "common/D_BDDCommun.h"
#include "common/U_KWEDossier.h"
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"

#include <QListWidget>
#include <exception>
#include <utility>

namespace {

const QString KBaseDossierAvc = QStringLiteral("DB_D_COMPTA");
const QString KBaseCabinetAvc = QStringLiteral("DB_C_COMPTA");
const QString KBaseRevisionAvc = QStringLiteral("DB_D_REVISION");
const QString KPrefixeTexteAvc = QStringLiteral("Alimentation du tableau d'avancement : ");

void TracerAvancement(const QString& Ligne) { KWELog::Ecrire(Ligne); }

std::unique_ptr<TKWEQuery> RequeteAvancement(const QString& Base, const QString& Sql) { return KWEBdd::CreerRequete(Base, Sql); }

// A statement with bound values, opened.
std::unique_ptr<TKWEQuery> RequeteAvancementLiee(const QString& Base, const QString& Sql,
                                       const std::function<void(TKWEQuery&)>& Lier)
{
    // The false argument leaves the query closed: the parameters must be bound by Lier before Open
    // runs the statement.
    auto q = KWEBdd::CreerRequete(Base, Sql, false);
    Lier(*q);
    q->Open();
    return q;
}

// A null field becomes an invalid QDate, so callers can tell a missing date from a stored one.
QDate DateChamp(const TField* F) { return F->IsNull() ? QDate() : DateTimeToQDate(F->AsDateTime()); }

// The right is tested for the current collaborator on the current dossier, so the same step may
// run for one user and be skipped for another.
bool DroitAvancement(const QString& Fonction) { return AccesFonction(CodeCollaborateurEnCours(), Fonction, CodeDossierEnCours()); }

// Guards the steps whose form has its own table: with no row in it, the step returns before
// sending anything.
bool TableAvancementNonVide(const QString& Base, const QString& Table) { return KWEBdd::CompterNbEnregTable(Base, Table) > 0; }

// The text of the first row of a one-column statement, empty when none.
QString PremierTexteAvancement(const QString& Base, const QString& Sql, const std::function<void(TKWEQuery&)>& Lier = {})
{
    // An empty Lier means a statement without parameters, which is opened at creation; otherwise
    // the values are bound first. If several rows match, the first one returned is used.
    auto q = Lier ? RequeteAvancementLiee(Base, Sql, Lier) : RequeteAvancement(Base, Sql);
    return q->Eof() ? QString() : q->Fields()[0]->AsString();
}

// The texts of the rows of a one-column statement, in row order.
QStringList TextesAvancement(const QString& Base, const QString& Sql)
{
    QStringList l;
    // The query is owned by the loop variable, so it stays open while the rows are read and is
    // released when the loop ends.
    for (auto q = RequeteAvancement(Base, Sql); !q->Eof(); q->Next())
        l << q->Fields()[0]->AsString();
    return l;
}

QDate DebutExerciceAvancement() { return DateTimeToQDate(DateDebutExerciceEnCours()); }
QDate FinExerciceAvancement() { return DateTimeToQDate(DateFinExerciceEnCours()); }

}   // namespace

TTraitementAvancementCompta::TTraitementAvancementCompta() : FAttenteAvancement(std::make_unique<TAttente>())
{
    // A failure of the run reaches the caller of Executer as it was raised (the waiting window
    // would show it and end in a silent abort).
    FAttenteAvancement->SurTraitement = [this](QObject*) {
        // Traiter's exceptions must not leave this handler, so the exception is kept in FEchec and
        // Executer raises it again once the window has returned.
        try {
            Traiter();
        } catch (...) {
            FEchec = std::current_exception();
        }
    };
}

TTraitementAvancementCompta::~TTraitementAvancementCompta() = default;

// Runs the whole feed under the waiting window and returns when it is over. A failure inside
// Traiter comes out of here with its original type.
void TTraitementAvancementCompta::Executer()
{
    FAttenteAvancement->SetValeurMax(17);
    FAttenteAvancement->SetPosition(0);
    FAttenteAvancement->SetTexte(KPrefixeTexteAvc + QStringLiteral("Connexion"));
    // Cleared before the run, so that a failure kept from an earlier call can't be raised for this
    // one.
    FEchec = nullptr;
    FAttenteAvancement->Executer();
    // The exchange empties FEchec before the rethrow, so the object doesn't hold on to the
    // exception and can be run again.
    if (FEchec)
        std::rethrow_exception(std::exchange(FEchec, nullptr));
}

// Marks the start of a step: one trace line, one notch on the progress bar, and the subject shown
// after the common prefix. It is called before the work, so the window names the step in progress.
void TTraitementAvancementCompta::Etape(const QString& Trace, const QString& Sujet)
{
    TracerAvancement(Trace);
    FAttenteAvancement->SetPosition(FAttenteAvancement->Position() + 1);
    FAttenteAvancement->SetTexte(KPrefixeTexteAvc + Sujet);
}

// Read again at each call, so the bounds follow the current fiscal year rather than a copy taken
// when the object was built.
TExerciceAvancement TTraitementAvancementCompta::Exercice() const { return {DebutExerciceAvancement(), FinExerciceAvancement()}; }

void TTraitementAvancementCompta::Traiter()
{
    // This code identifies the dossier on the client service's side. Blank or made of spaces, it
    // ends the run here, before any trace or connection.
    const QString adrCode = DataModuleBDDCommun()->EnregDossier().ADR_CODE.trimmed();
    if (adrCode.isEmpty())
        return;
    TracerAvancement(QStringLiteral("Alimentation du tableau d'avancement"));
    // A null dialogue skips the whole block and goes straight to the closing trace: nothing is
    // sent and no error is shown.
    if (auto d = oxa::CreerDialogue<oxa::TAvancementOxaClient>()) {
        // The client service's base and the collaborator only: the credential never reaches the trace.
        TracerAvancement(QStringLiteral("Avancement : Connexion à la base \"%1\" avec le collaborateur \"%2\"")
                   .arg(oxa::IdentifiantsOxaClient().BaseOxaClient, CodeCollaborateurEnCours()));
        // Common end of the dialogue, used after a normal run, a refused connection, an unknown
        // dossier and an exception. It drops the EDI sends and the dialogue, so d must not be used
        // after it.
        const auto terminer = [&] {
            FEnvois.reset();
            d.reset();
            TracerAvancement(QStringLiteral("Fin de dialogue avec OxaClient"));
        };
        // A refused connection is reported through the dialogue itself, not thrown: Executer then
        // returns normally, and the dialogue is still closed by the common end below.
        if (!d->Connecter()) {
            d->AfficherErreurAvance(QStringLiteral("Tableau d'avancement : impossible de se connecter à OxaClient !"));
        } else {
            TracerAvancement(QStringLiteral("Avancement : Connexion au dossier \"%1\"").arg(adrCode));
            // The dossier must be selected before any step runs, since the steps receive only the
            // dialogue and pass no dossier code to it.
            if (!d->DefinirCodeDossier(adrCode)) {
                d->AfficherErreurAvance(QStringLiteral("Tableau d'avancement : aucun dossier correspondant sous OxaClient !"));
            } else {
                try {
                    // Must come before the steps: TVA, CET, IS and other tax steps dereference
                    // FEnvois without testing it.
                    ChargerEnvoisEDI();
                    using TEtape = void (TTraitementAvancementCompta::*)(oxa::TAvancementOxaClientBase&);
                    // The steps in the order they run, each with its trace line and the subject
                    // for the waiting window. A new step needs a method of this signature and one
                    // row here; initialisation stays first.
                    const struct {
                        TEtape Etape;
                        const char* Trace;
                        const char* Sujet;
                    } etapes[] = {
                        {&TTraitementAvancementCompta::AlimenterInitialisation, "Avancement : Initialisation des données", "Initialisation"},
                        {&TTraitementAvancementCompta::AlimenterEcritures, "Avancement : Alimentation des écritures", "Nombre d'écritures"},
                        {&TTraitementAvancementCompta::AlimenterFactures, "Avancement : Alimentation du suivi KWE-Fact", "Suivi KWE-Fact"},
                        {&TTraitementAvancementCompta::AlimenterTVA, "Avancement : Alimentation de la TVA", "TVA"},
                        {&TTraitementAvancementCompta::AlimenterLiasses, "Avancement : Alimentation des liasses fiscales / tableaux OG",
                         "Liasse fiscale"},
                        {&TTraitementAvancementCompta::AlimenterTVS, "Avancement : Alimentation de la TVS", "TVS"},
                        {&TTraitementAvancementCompta::AlimenterCET, "Avancement : Alimentation de la CET", "CET"},
                        {&TTraitementAvancementCompta::AlimenterIS, "Avancement : Alimentation de l'impôt société", "Impôt société"},
                        {&TTraitementAvancementCompta::AlimenterTS, "Avancement : Alimentation de la taxe sur les salaires",
                         "Taxe sur les salaires"},
                        {&TTraitementAvancementCompta::AlimenterDAS2, "Avancement : Alimentation de la DAS2", "DAS2"},
                        {&TTraitementAvancementCompta::AlimenterTGAP, "Avancement : Alimentation de la TGAP", "TGAP"},
                        {&TTraitementAvancementCompta::AlimenterTVVI, "Avancement : Alimentation de la TVVI", "TVVI"},
                        {&TTraitementAvancementCompta::AlimenterDividendes, "Avancement : Alimentation des dividendes", "Dividende"},
                        {&TTraitementAvancementCompta::AlimenterCompteurs, "Avancement : Alimentation des compteurs de compte",
                         "Nombre de compte"},
                        {&TTraitementAvancementCompta::AlimenterEcrituresValidees,
                         "Avancement : Alimentation des compteurs d'écriture validé", "Nombre d'écriture validé"},
                        {&TTraitementAvancementCompta::AlimenterReleves,
                         "Avancement : Alimentation des compteurs de relevé bancaire non traité", "Nombre de relevé bancaire non traité"},
                        {&TTraitementAvancementCompta::AlimenterQuestions, "Avancement : Alimentation des compteurs de question non traité",
                         "Nombre de relevé des questions non traité"},
                        {&TTraitementAvancementCompta::AlimenterChiffresCles, "Avancement : Alimentation des compteurs de chiffre clé",
                         "Génération des chiffres clé"},
                        {&TTraitementAvancementCompta::AlimenterDatesCloture, "Avancement : Alimentation des dates de clôture",
                         "Dates de clôture"},
                    };
                    for (const auto& e : etapes) {
                        // Etape here is the method, which announces the step, while e.Etape is the
                        // member pointer called next. The texts are narrow literals with accents,
                        // hence the UTF-8 conversion.
                        Etape(QString::fromUtf8(e.Trace), QString::fromUtf8(e.Sujet));
                        (this->*e.Etape)(*d);
                    }
                    Etape(QStringLiteral("Avancement : Enregistrement des données alimentées"), QStringLiteral("Enregistrement"));
                    // Reached only when no step has thrown: an exception in any of them jumps to
                    // the handler below and this call is skipped.
                    if (!d->Applique())
                        d->AfficherErreurAvance(QStringLiteral("Tableau d'avancement : impossible de mettre à jour le tableau d'avancement"));
                } catch (...) {
                    // The anomalies gathered so far are shown before the common end, because the
                    // list belongs to the dialogue that it destroys.
                    if (!d->ListErreur().isEmpty())
                        AfficherAnomaliesAvancement(d->ListErreur());
                    terminer();
                    // Raises the same exception again, which the window's handler keeps in FEchec
                    // for Executer.
                    throw;
                }
                // A run can reach its end and still have collected anomalies, so the list is shown
                // here too, while the dialogue is alive.
                if (!d->ListErreur().isEmpty())
                    AfficherAnomaliesAvancement(d->ListErreur());
            }
        }
        terminer();
    }
    TracerAvancement(QStringLiteral("Avancement : Fin de l'alimentation du tableau d'avancement"));
}

// Reads the dossier's EDI sends of type "R" once into memory, so that the tax steps search the
// same list instead of each querying the cabinet base.
void TTraitementAvancementCompta::ChargerEnvoisEDI()
{
    TracerAvancement(QStringLiteral("Avancement : Chargement de la KbmMemTable GEN_EDI_TDFC"));
    FAttenteAvancement->SetTexte(KPrefixeTexteAvc + QStringLiteral("Chargement des données"));
    auto q = RequeteAvancementLiee(KBaseCabinetAvc,
                         QStringLiteral("SELECT GET_CODE, GET_NUM, GET_PERIODE, GET_DATE, GET_TYPE_EDI, GET_TYPE_DECL, GET_IDENT_DEST, GET_ROF, "
                                        "GET_NIVEAU_ACC, GET_NIVEAU_ACS, GET_MILLESIME FROM GEN_EDI_TDFC WHERE (CAB_CODE = :CAB_CODE) AND "
                                        "(DOS_CODE = :DOS_CODE) AND (GET_TYPE_ENVOI = \"R\")"),
                         [](TKWEQuery& r) {
                             // GEN_EDI_TDFC is in the cabinet base and is filtered on both codes,
                             // cabinet and dossier, to keep other dossiers' sends out.
                             r.ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
                             r.ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours());
                         });
    QList<TEnvoiEDI> envois;
    for (; !q->Eof(); q->Next()) {
        const auto texte = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c))->AsString(); };
        TEnvoiEDI e;
        e.Code = q->FieldByName(QStringLiteral("GET_CODE"))->AsInteger();
        e.Num = texte("GET_NUM");
        // GET_PERIODE and GET_DATE may be null; they are then kept as invalid dates and the send
        // stays in the list.
        e.Periode = DateChamp(q->FieldByName(QStringLiteral("GET_PERIODE")));
        e.Date = DateChamp(q->FieldByName(QStringLiteral("GET_DATE")));
        e.TypeEdi = texte("GET_TYPE_EDI");
        e.TypeDecl = texte("GET_TYPE_DECL");
        e.IdentDest = texte("GET_IDENT_DEST");
        e.Rof = texte("GET_ROF");
        e.NiveauAcc = texte("GET_NIVEAU_ACC");
        e.NiveauAcs = texte("GET_NIVEAU_ACS");
        e.Millesime = q->FieldByName(QStringLiteral("GET_MILLESIME"))->AsInteger();
        envois << e;
    }
    // Replaces any previous list and takes over the rows, so envois must not be read after this
    // line.
    FEnvois = std::make_unique<TEnvoisEDI>(std::move(envois));
}

// The three dates are taken here, at the time of the run: today, then the first and last day of
// the current fiscal year.
void TTraitementAvancementCompta::AlimenterInitialisation(oxa::TAvancementOxaClientBase& D)
{
    AlimenterInitialisationValeurs(D, QDate::currentDate(), DebutExerciceAvancement(), FinExerciceAvancement());
}

void TTraitementAvancementCompta::AlimenterEcritures(oxa::TAvancementOxaClientBase& D)
{
    // The families are declared before the counts are sent, and whether or not the query returns
    // rows: a dossier without entries still declares these eight.
    for (const char* f : {"CE_ECR", "CE_ECR_BANQUE", "CE_ECR_ROBOT", "CE_ECR_IMP", "CE_ECR_TUL", "CE_ECR_OXA", "CE_ECR_NORVIK", "CE_ECR_RUVUZEV"})
        DeclarerFamilleAvancement(D, QString::fromLatin1(f));
    // Counts entry lines, not entries, by journal, year, month and status. An entry of three lines
    // adds 3 to its group.
    auto q = RequeteAvancement(KBaseDossierAvc,
                     QStringLiteral("SELECT COUNT(LE_CODE) AS NB_LIGNE, JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_STATUT FROM ECRITURE INNER JOIN "
                                    "LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE GROUP BY JNL_CODE, ECR_ANNEE, ECR_MOIS, "
                                    "ECR_STATUT ORDER BY JNL_CODE, ECR_ANNEE, ECR_MOIS, ECR_STATUT"));
    QList<TLigneNbEcritures> lignes;
    for (; !q->Eof(); q->Next())
        lignes.append({q->FieldByName(QStringLiteral("JNL_CODE"))->AsString(), q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger(),
                       q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), q->FieldByName(QStringLiteral("ECR_STATUT"))->AsInteger(),
                       q->FieldByName(QStringLiteral("NB_LIGNE"))->AsInteger()});
    // The groups are passed as read, with their status; sorting them into the declared families is
    // not done here.
    EnvoyerNombresEcritures(D, lignes);
}

void TTraitementAvancementCompta::AlimenterFactures(oxa::TAvancementOxaClientBase& D)
{
    DeclarerFamilleAvancement(D, QStringLiteral("CE_RUVUZEV"));
    // 6: the entries of the invoice basket.
    auto q = RequeteAvancement(KBaseDossierAvc, QStringLiteral("SELECT COUNT(ECR_CODE) AS NB_FACT, ECR_VERIF, ECR_ANNEE, ECR_MOIS FROM ECRITURE WHERE "
                                                  "(ECR_STATUT = 6) GROUP BY ECR_VERIF, ECR_ANNEE, ECR_MOIS ORDER BY ECR_ANNEE, ECR_MOIS, "
                                                  "ECR_VERIF DESC"));
    // Unlike the entry step, this one counts whole entries, one group per check mark and month.
    // The rows keep the statement's order: by year and month, then by descending ECR_VERIF.
    QList<TLigneNbFactures> lignes;
    for (; !q->Eof(); q->Next())
        lignes.append({q->FieldByName(QStringLiteral("ECR_VERIF"))->AsString(), q->FieldByName(QStringLiteral("ECR_ANNEE"))->AsInteger(),
                       q->FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), q->FieldByName(QStringLiteral("NB_FACT"))->AsInteger()});
    EnvoyerNombresFactures(D, lignes);
}

void TTraitementAvancementCompta::AlimenterTVA(oxa::TAvancementOxaClientBase& D)
{
    // Both conditions are needed: the user's right to the function, and at least one VAT form in
    // the dossier. Otherwise the step sends nothing at all.
    if (!DroitAvancement(QStringLiteral("RETV")) || !TableAvancementNonVide(KBaseDossierAvc, QStringLiteral("CERFA_TVA")))
        return;
    // The "JOUR" text of the month's form (not an instalment form), empty when none.
    const auto jourLigne = [](int Annee, int Mois) {
        // Runs one query per call, for the year and month asked; instalment forms of the same
        // month are excluded by CT_ACOMPTE.
        return PremierTexteAvancement(KBaseDossierAvc,
                            QStringLiteral("SELECT LIGNE_CERFA_TVA.LCT_TEXTE FROM CERFA_TVA INNER JOIN LIGNE_CERFA_TVA ON CERFA_TVA.CT_CODE = "
                                           "LIGNE_CERFA_TVA.CT_CODE WHERE (CERFA_TVA.CT_ANNEE = :ANNEE) AND (CERFA_TVA.CT_MOIS = :MOIS) AND "
                                           "(CERFA_TVA.CT_ACOMPTE = FALSE) AND (LIGNE_CERFA_TVA.LCT_REF = \"JOUR\")"),
                            [&](TKWEQuery& r) {
                                r.ParamByName(QStringLiteral("ANNEE")).SetAsInteger(Annee);
                                r.ParamByName(QStringLiteral("MOIS")).SetAsInteger(Mois);
                            });
    };
    // The form's text is passed as a function, so the forms are queried month by month on demand
    // rather than loaded beforehand.
    AlimenterEcheancesTVA(D, *FEnvois, Exercice(), RegimeTVA(), CodePlanReference(), jourLigne);
}

void TTraitementAvancementCompta::AlimenterLiasses(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("CEDI")))
        return;
    const QString plan = CodePlanReference();
    // True when the reference plan is one of these five and the dossier has an identifier in
    // PAR_ID_OGA. A "BIC" dossier with an empty identifier gives false, and so does any other plan
    // with one filled in.
    const bool og = QStringList{QStringLiteral("BIC"), QStringLiteral("BNC"), QStringLiteral("BNA"), QStringLiteral("NOT"),
                                QStringLiteral("AGR")}
                        .contains(plan) &&
                    !DataModuleBDDCompta()->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_ID_OGA"))->AsString().isEmpty();
    AlimenterEcheancesLiasses(D, *FEnvois, Exercice(), CodeLiasse(plan, RegimeImposition(), RegimeFiscal()), og);
}

void TTraitementAvancementCompta::AlimenterTVS(oxa::TAvancementOxaClientBase& D)
{
    // The installed application is tested first, so the review base isn't queried when aORI is
    // absent.
    if (!ApplisInstallees().Contient(aORI) || !TableAvancementNonVide(KBaseRevisionAvc, QStringLiteral("TVTS")))
        return;
    // TVTS_TXT is compared as text, so the year is bound as a string: 2023 is looked up as "2023".
    const auto nbExercices = [](int Annee) {
        auto q = RequeteAvancementLiee(KBaseRevisionAvc,
                             QStringLiteral("SELECT COUNT(TVTS_CODE) AS NB_ENREG FROM TVTS_CERFA WHERE (TVTS_CODE = \"TV_FEX\") AND "
                                            "(TVTS_TXT = :ANNEE)"),
                             [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("ANNEE")).SetAsString(QString::number(Annee)); });
        // No end-of-data test is needed: a COUNT without GROUP BY returns one row, holding 0 when
        // nothing matches.
        return q->FieldByName(QStringLiteral("NB_ENREG"))->AsInteger();
    };
    const QString faitLe = KWEBdd::RecupererValeurChampStr(KBaseRevisionAvc, QStringLiteral("TVTS_CERFA"), QStringLiteral("TVTS_CODE"),
                                                           QStringLiteral("TV_FAIT_LE"), QStringLiteral("TVTS_TXT"));
    // FEnvois is not passed here, unlike in the other tax steps: this one relies on the form's own
    // rows, the year count and the "TV_FAIT_LE" text.
    AlimenterEcheancesTVS(D, Exercice(), nbExercices, faitLe);
}

void TTraitementAvancementCompta::AlimenterCET(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("RTXP")))
        return;
    auto ca = RequeteAvancement(KBaseRevisionAvc, QStringLiteral("SELECT CVAE_CA_N1 FROM CET_CVAE"));
    // With no CVAE row the turnover is a default Currency, so the step goes on and the other CET
    // deadlines are still handled.
    const Currency chiffreAffaires = ca->Eof() ? Currency() : ca->FieldByName(QStringLiteral("CVAE_CA_N1"))->AsCurrency();
    // The star is the wildcard: each code ending in "_DATE" gives one text, and the whole list is
    // passed on.
    const QStringList dates1447 =
        TextesAvancement(KBaseRevisionAvc, QStringLiteral("SELECT CFE_TEXTE FROM CFE_1447 WHERE (CFE_CODE Like \"*_DATE\")"));
    // The year's form date; the code pattern is bound (the 1332 form's rows are read from the 1327
    // table under the year alone).
    const auto dateFormulaire = [](const QString& Motif) {
        return PremierTexteAvancement(KBaseRevisionAvc, QStringLiteral("SELECT CFE_TEXTE FROM CFE_1327 WHERE (CFE_CODE Like :MOTIF)"),
                            [&](TKWEQuery& r) { r.ParamByName(QStringLiteral("MOTIF")).SetAsString(Motif); });
    };
    // The two functions differ only by the code they look for: for 2023, "KWE2023_DATE" and then
    // "2023_DATE". They capture a local by reference, so they must be called before this call
    // returns and not be kept.
    AlimenterEcheancesCET(
        D, *FEnvois, Exercice(), chiffreAffaires, dates1447,
        [&](int y) { return dateFormulaire(QStringLiteral("KWE%1_DATE").arg(y)); },
        [&](int y) { return dateFormulaire(QStringLiteral("%1_DATE").arg(y)); });
}

void TTraitementAvancementCompta::AlimenterIS(oxa::TAvancementOxaClientBase& D)
{
    // Applies to tax regime 'S' only; for another regime the step ends without sending anything,
    // even when the user has the right.
    if (!DroitAvancement(QStringLiteral("RGIS")) || RegimeImposition() != QLatin1Char('S'))
        return;
    DataModuleBDDCommun()->RafraichirDBTemp();
    AlimenterEcheancesIS(D, *FEnvois, Exercice());
}

void TTraitementAvancementCompta::AlimenterTS(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("RTSA")) || !TableAvancementNonVide(KBaseRevisionAvc, QStringLiteral("TS_ETABLISSEMENT")))
        return;
    auto q = RequeteAvancement(KBaseRevisionAvc, QStringLiteral("SELECT TS_PARAM_RYTHME_DECL FROM TS_PARAM"));
    // -1 stands for a dossier without a parameter row, which keeps it apart from a stored
    // frequency of 0.
    const int rythme = q->Eof() ? -1 : q->FieldByName(QStringLiteral("TS_PARAM_RYTHME_DECL"))->AsInteger();
    AlimenterEcheancesTS(D, *FEnvois, Exercice(), rythme);
}

void TTraitementAvancementCompta::AlimenterDAS2(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("RDA2")) || !TableAvancementNonVide(KBaseRevisionAvc, QStringLiteral("DAS2")))
        return;
    // Each matching row is passed on, not just the first; an empty list means that the form
    // carries no such text.
    const QStringList faitLe = TextesAvancement(KBaseRevisionAvc, QStringLiteral("SELECT DAS2_TXT FROM DAS2_CERFA WHERE (DAS2_CODE = \"D2_FAIT_LE\")"));
    AlimenterEcheancesDAS2(D, *FEnvois, Exercice(), faitLe);
}

void TTraitementAvancementCompta::AlimenterTGAP(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("RTAP")) || RegimeImposition() != QLatin1Char('S'))
        return;
    // Takes the first ROF value whose type starts with "TGAP"; the text is empty when the dossier
    // has none, and the step goes on with it.
    const QString rof = PremierTexteAvancement(KBaseDossierAvc, QStringLiteral("SELECT ROF_VALEUR FROM ROF WHERE ROF_TYP like \"TGAP*\""));
    AlimenterEcheancesTGAP(D, *FEnvois, Exercice(), rof);
}

void TTraitementAvancementCompta::AlimenterTVVI(oxa::TAvancementOxaClientBase& D)
{
    // Same two conditions as the IS and TGAP steps: the right to the function and tax regime 'S'.
    if (!DroitAvancement(QStringLiteral("RTVV")) || RegimeImposition() != QLatin1Char('S'))
        return;
    AlimenterEcheancesTVVI(D, *FEnvois, Exercice());
}

void TTraitementAvancementCompta::AlimenterDividendes(oxa::TAvancementOxaClientBase& D)
{
    if (!DroitAvancement(QStringLiteral("QGEN")))
        return;
    const TExerciceAvancement ex = Exercice();
    // Keeps the dividends paid within the fiscal year, both bounds included. The upper bound is
    // the year's Limite(), not its Fin, so the two must not be swapped without checking what
    // depends on it.
    auto q = RequeteAvancementLiee(KBaseDossierAvc,
                         QStringLiteral("SELECT DIV_PAIEMENT FROM DIVIDENDE WHERE (DIV_PAIEMENT >= :DEBUT) and (DIV_PAIEMENT <= :FIN)"),
                         [&](TKWEQuery& r) {
                             r.ParamByName(QStringLiteral("DEBUT")).SetAsDate(QDateToDateTime(ex.Debut));
                             r.ParamByName(QStringLiteral("FIN")).SetAsDate(QDateToDateTime(ex.Limite()));
                         });
    QList<QDate> paiements;
    for (; !q->Eof(); q->Next())
        paiements << DateChamp(q->FieldByName(QStringLiteral("DIV_PAIEMENT")));
    // Without a payment in the period there is no dividend deadline to follow, so the step stops
    // before querying the cabinet base.
    if (paiements.isEmpty())
        return;
    const auto dateEDI2561 = [](int Annee) {
        auto r = RequeteAvancementLiee(KBaseCabinetAvc,
                             QStringLiteral("SELECT EDI2561_GEN FROM EDI2561 WHERE (CAB_CODE = :CAB_CODE) AND (DOS_CODE = :DOS_CODE) AND "
                                            "(:DEBUT <= EDI2561_GEN) AND (EDI2561_GEN <= :FIN)"),
                             [&](TKWEQuery& p) {
                                 p.ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
                                 p.ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours());
                                 // The form is looked for in the calendar year after the one
                                 // asked: for 2023, a generation date from 1 January to 31
                                 // December 2024.
                                 p.ParamByName(QStringLiteral("DEBUT")).SetAsDate(EncodeDate(Annee + 1, 1, 1));
                                 p.ParamByName(QStringLiteral("FIN")).SetAsDate(EncodeDate(Annee + 1, 12, 31));
                             });
        // An invalid date tells the caller that no form was generated in that year.
        return r->Eof() ? QDate() : DateChamp(r->FieldByName(QStringLiteral("EDI2561_GEN")));
    };
    AlimenterEcheancesDividendes(D, *FEnvois, ex, dateEDI2561, paiements);
}

void TTraitementAvancementCompta::AlimenterCompteurs(oxa::TAvancementOxaClientBase& D)
{
    // Six families are declared for the six counters sent below; they are declared first, so a
    // counter of 0 still has its family.
    for (const char* f : {"CE_PTS_SUS", "CE_CPT_REV", "CE_CPT_SUP", "CE_CYC_REV", "CE_CYC_SUP", "CE_CPT_ATT"})
        DeclarerFamilleAvancement(D, QString::fromLatin1(f));
    {
        auto q = RequeteAvancement(KBaseDossierAvc, QStringLiteral("SELECT COUNT(CPT_CODE) AS NB_COMPTE FROM COMPTE WHERE (CPT_PT_SUSPENS = TRUE) AND "
                                                      "(CPT_PT_REGLE = FALSE)"));
        // The count has no GROUP BY, so its single row is read without testing for the end:
        // suspended accounts that are not settled yet.
        EnvoyerCompteur(D, QStringLiteral("NB_COMPTE_SUSP"), q->FieldByName(QStringLiteral("NB_COMPTE"))->AsInteger());
    }
    // The accounts and the cycles of a grouped count.
    const auto compterParCycle = [](const QString& Sql, const QString& CodeComptes, const QString& CodeCycles, oxa::TAvancementOxaClientBase& A) {
        // The statement returns one row per cycle, so one pass gives both figures: rows of 4, 2
        // and 5 accounts make 11 accounts and 3 cycles. Accounts without a cycle code form a group
        // of their own and add one to the cycles.
        int comptes = 0, cycles = 0;
        for (auto q = RequeteAvancement(KBaseDossierAvc, Sql); !q->Eof(); q->Next()) {
            comptes += q->FieldByName(QStringLiteral("NB_COMPTE"))->AsInteger();
            ++cycles;
        }
        EnvoyerCompteur(A, CodeComptes, comptes);
        EnvoyerCompteur(A, CodeCycles, cycles);
    };
    compterParCycle(QStringLiteral("SELECT Count(CPT_CODE) AS NB_COMPTE, CYC_CODE FROM BALANCE WHERE BALANCE.BAL_REV = \"N\" GROUP BY CYC_CODE"),
                    QStringLiteral("NB_COMPTE_NON_REV"), QStringLiteral("NB_CYCLE_NON_REV"), D);
    compterParCycle(QStringLiteral("SELECT Count(CPT_CODE) AS NB_COMPTE, CYC_CODE FROM BALANCE WHERE (COL_CODE_SUP = NULL) OR "
                                   "(COL_CODE_SUP = \"\") GROUP BY CYC_CODE"),
                    QStringLiteral("NB_COMPTE_NON_SUP"), QStringLiteral("NB_CYCLE_NON_SUP"), D);
    // Each row is an account starting with 47 whose balance isn't zero, so counting rows counts
    // accounts. An account with 100 in debit and 100 in credit is dropped by the HAVING clause;
    // with 100 and 60 it counts for one.
    int attente = 0;
    for (auto q = RequeteAvancement(KBaseDossierAvc, QStringLiteral("SELECT CPT_CODE, SUM([LE_DEB_PIV]-[LE_CRE_PIV]) AS SOLDE FROM LIGNE_ECRITURE WHERE "
                                                       "(CPT_CODE LIKE \"47*\") GROUP BY CPT_CODE HAVING SUM([LE_DEB_PIV]-[LE_CRE_PIV]) <> 0"));
         !q->Eof(); q->Next())
        ++attente;
    EnvoyerCompteur(D, QStringLiteral("NB_COMPTE_ATT"), attente);
}

void TTraitementAvancementCompta::AlimenterEcrituresValidees(oxa::TAvancementOxaClientBase& D)
{
    DeclarerFamilleAvancement(D, QStringLiteral("CE_ECR_VAL"));
    // A null validation date doesn't satisfy the comparison either, so entries with a null or zero
    // date are both left out of the count.
    auto q = RequeteAvancement(KBaseDossierAvc, QStringLiteral("SELECT COUNT(ECR_CODE) AS NB_ECR FROM ECRITURE WHERE ECR_DATE_VAL <> 0"));
    EnvoyerCompteur(D, QStringLiteral("NB_ECR_VALID"), q->FieldByName(QStringLiteral("NB_ECR"))->AsInteger());
}

void TTraitementAvancementCompta::AlimenterReleves(oxa::TAvancementOxaClientBase& D)
{
    DeclarerFamilleAvancement(D, QStringLiteral("CE_BQE_TRAIT"));
    // One query gives the number of untreated statements and the earliest KWE_PERF among them.
    // With none it still returns a row, where the count is 0 and MIN is null, hence the null test
    // on the date.
    auto q = RequeteAvancementLiee(KBaseCabinetAvc,
                         QStringLiteral("SELECT COUNT(KWE_CODE) AS NB_BQUE_NON_TRAIT, MIN(KWE_PERF) AS DATE_FIN_RELEVE FROM KWE_BANQUE WHERE "
                                        "DOS_CODE = :DOS_CODE AND KWE_AVANC IS NULL"),
                         [](TKWEQuery& r) { r.ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierEnCours()); });
    const TField* fin = q->FieldByName(QStringLiteral("DATE_FIN_RELEVE"));
    // No statement: the null date.
    const QDate dateFin = fin->IsNull() ? DateTimeToQDate(NullDate) : DateChamp(fin);
    // The date travels with the counter as formatted text, as the extra argument that the other
    // counters leave out.
    EnvoyerCompteur(D, QStringLiteral("NB_BQE_TRAIT"), q->FieldByName(QStringLiteral("NB_BQUE_NON_TRAIT"))->AsInteger(),
                    FormaterAAAAMMJJ(dateFin));
}

void TTraitementAvancementCompta::AlimenterQuestions(oxa::TAvancementOxaClientBase& D)
{
    DeclarerFamilleAvancement(D, QStringLiteral("CE_GRQS_TR"));
    // Counts the rows of the review guide whose GR_VISA is "R"; rows with another value or none
    // are not included.
    auto q = RequeteAvancement(KBaseRevisionAvc, QStringLiteral("SELECT COUNT(*) AS NB_GRQS_NON_TRAIT FROM GUIDE_REVISION WHERE GR_VISA = \"R\""));
    EnvoyerCompteur(D, QStringLiteral("NB_GRQS_TRAIT"), q->FieldByName(QStringLiteral("NB_GRQS_NON_TRAIT"))->AsInteger());
}

void TTraitementAvancementCompta::AlimenterChiffresCles(oxa::TAvancementOxaClientBase& D)
{
    for (const char* f : {"CE_CLE_CA", "CE_CLE_MB", "CE_CLE_VA", "CE_CLE_EB", "CE_CLE_RN", "CE_CLE_AU", "CE_CLE_FR"})
        DeclarerFamilleAvancement(D, QString::fromLatin1(f));
    const QString plan = DataModuleBDDCommun()->EnregDossier().PR_CODE;
    // The generation writes to a temporary table of this fixed name, so one left by an earlier run
    // is dropped first.
    KWEBdd::DetruireTableTemp(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_AVANCEMENT"));
    TGenerationES generation;
    generation.NomTable = QStringLiteral("TMP_AVANCEMENT");
    TPeriodes periodes{};
    ChargerPeriodesExercices(periodes);
    generation.SetPeriodes(periodes);
    // The groupings depend on the dossier's reference plan and must be listed before Executer,
    // which computes them.
    for (const QString& r : RegroupementsChiffresCles(plan))
        generation.ListeRegroup().Add(r);
    generation.Executer();
    // Called back for each grouping wanted, once the generation is done. An unknown grouping gives
    // no value rather than 0, so that it isn't taken for a real zero balance.
    EnvoyerChiffresCles(D, plan, [&](const QString& Regroupement) -> std::optional<Currency> {
        const int i = generation.RegroupCalc().IndexOf(Regroupement);
        if (i < 0)
            return std::nullopt;
        return generation.RegroupCalc().LireSolde(i, 0);
    });
}

void TTraitementAvancementCompta::AlimenterDatesCloture(oxa::TAvancementOxaClientBase& D)
{
    DeclarerFamilleAvancement(D, QStringLiteral("CE_CLOTURE"));
    TKWETable* parametre = DataModuleBDDCompta()->TablePARAMETRE();
    QList<QDate> precedentes;
    // The list has nine entries whatever the dossier's age: entry i - 1 holds PAR_FIN_EXi. A
    // missing closing is added as an invalid date instead of being skipped, since skipping it
    // would shift the older ones.
    for (int i = 1; i <= 9; ++i) {
        const TField* f = parametre->FieldByName(QStringLiteral("PAR_FIN_EX%1").arg(i));
        // Two stored forms mean "no closing": a null field and the null date. Both become an
        // invalid QDate.
        precedentes << (f->IsNull() || f->AsDateTime() == NullDate ? QDate() : DateChamp(f));
    }
    EnvoyerDatesCloture(D, FinExerciceAvancement(), precedentes);
}

void AlimenterTableauAvancement()
{
    // In replica mode nothing is opened, neither the waiting window nor the connection.
    if (EstModeReplica())
        return;
    TTraitementAvancementCompta traitement;
    traitement.Executer();
}

// Shows the messages one per row, in the order of the list. It is called while the dialogue that
// owns the list is still open.
void AfficherAnomaliesAvancement(const QStringList& Liste)
{
    TFormIntErreurs f;
    f.SetCaption(QStringLiteral("Anomalies rencontrées lors de la mise à jour du tableau d'avancement"));
    for (const QString& l : Liste)
        f.ListBoxErreurs()->addItem(l);
    f.AfficherFeuille();
}

namespace {

class TAlimentationAvancementCompta : public IAlimentationTableauAvancement {
public:
    void Alimenter() override
    {
        // Tested at each request, not at registration, so turning the progress board on or off
        // takes effect without registering the feed again.
        if (AvancementActif())
            AlimenterTableauAvancement();
    }
};

// Keeps the feed registered by this module, so that it can be recognised when the module ends. It
// is returned by reference because the start assigns it and the end resets it.
std::shared_ptr<IAlimentationTableauAvancement>& AlimentationEnregistree()
{
    static std::shared_ptr<IAlimentationTableauAvancement> a;
    return a;
}

}   // namespace

void InitialiserAvancementCompta()
{
    // The same pointer goes into the local record and into the shared registration;
    // TerminerAvancementCompta relies on comparing the two.
    AlimentationEnregistree() = std::make_shared<TAlimentationAvancementCompta>();
    DefinirAlimentationTableauAvancement(AlimentationEnregistree());
}

void TerminerAvancementCompta()
{
    // Only the run registered here is removed; a feed set since stays.
    if (AlimentationTableauAvancement() == AlimentationEnregistree())
        DefinirAlimentationTableauAvancement(nullptr);
    // Released after the comparison above: reset earlier, it would be null and no longer match the
    // registered feed, which would stay in place.
    AlimentationEnregistree().reset();
}
