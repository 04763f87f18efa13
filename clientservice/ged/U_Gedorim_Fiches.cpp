// The records the document-management program keeps for the firm's clients: the CLIENT action of
// the dossier (identity, addresses, tax and group data, its bank), its BANQUE actions, its EXERCICE
// actions, and the CLIENT actions of the firm's recipients. Codes reach the statements bound; every
// value is handed plain to the request model, which escapes it once when the request is written.
#include "clientservice/ged/U_Gedorim.h"

#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/SysUtils.h"

namespace ged {

namespace {
// The text of a column of the current row; empty past the last row or for a null value.
QString TexteChampFicheGed(TKWEQuery& Q, const QString& Champ)
{
    if (Q.Eof())
        return QString();
    TField* f = Q.FieldByName(Champ);
    return f->IsNull() ? QString() : f->AsString();
}

// A missing row and a null column both read as false, so a caller cannot tell "not set" from "no".
bool BooleenChampFicheGed(TKWEQuery& Q, const QString& Champ)
{
    if (Q.Eof())
        return false;
    TField* f = Q.FieldByName(Champ);
    return !f->IsNull() && f->AsBoolean();
}

// NullDate stands for a missing row as well as for a null column; the callers that format the date
// test it with <= 0 and send an empty text.
TDateTime DateChampFicheGed(TKWEQuery& Q, const QString& Champ)
{
    if (Q.Eof())
        return NullDate;
    TField* f = Q.FieldByName(Champ);
    return f->IsNull() ? NullDate : f->AsDateTime();
}

// "yyyymmdd" of a date, empty for the zero date.
QString DateBaseFicheGed(TDateTime LaDate)
{
    // The test is <= 0 and not = 0: a date before 30/12/1899 is negative and comes out empty as
    // well.
    if (LaDate <= 0)
        return QString();
    return FormatDateTime(QStringLiteral("yyyymmdd"), LaDate);
}

// The date as the data layer shows that column, empty for the zero date.
QString DateAfficheeFicheGed(TKWEQuery& Q, const QString& Champ)
{
    // Going through DateChampFicheGed first means DisplayText is reached only with a current row
    // and a real date in the column.
    if (DateChampFicheGed(Q, Champ) <= 0)
        return QString();
    return Q.FieldByName(Champ)->DisplayText();
}

// Bank code, branch, account and key joined by Separateur (the key computed from the three).
QString RIBFicheGed(TKWEQuery& Q, const QString& Separateur)
{
    // The separator stands between the parts even when one is empty. The CLIENT action asks for a
    // blank and the BANQUE actions for a dot, so the same account is written in two forms within
    // one request.
    const QString etab = TexteChampFicheGed(Q, QStringLiteral("BQE_ETAB"));
    const QString guichet = TexteChampFicheGed(Q, QStringLiteral("BQE_GUICHET"));
    const QString compte = TexteChampFicheGed(Q, QStringLiteral("BQE_CPT"));
    return etab + Separateur + guichet + Separateur + compte + Separateur + CalculerCleRIB(etab, guichet, compte);
}

// Used both when the head dossier has no identifier and when DOS_TYPE_AU holds none of the handled
// letters; the code shown is that of the current dossier, not of the head dossier.
QString MessageDossierMereGed(const QString& CodeDossier)
{
    return QStringLiteral("Le dossier mère du groupe TVA assujetti sur le dossier %1 \r\nn'existe pas sur OxaClient. "
                          "La création/mise à jour du dossier est impossible.")
        .arg(CodeDossier);
}

// The client-service identifier of the head dossier of a single-VAT-payer group (of the firm): its ADR_CODE,
// replaced by the client file's AdrId when the client service answers; empty when unknown.
QString IdentifiantDossierMereGed(const QString& CodeCabinet, const QString& CodeDossierMere)
{
    // The head dossier of the same firm: another firm's dossier of that code is not it.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT ADR_CODE FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) AND (DOS_CODE = :DOS_CODE)"), false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossierMere);
    q->Open();
    const QString adrCode = TexteChampFicheGed(*q, QStringLiteral("ADR_CODE"));
    // No such dossier, a null column and an empty code all end here. The caller takes the empty
    // result as "head dossier unknown" and leaves out the rest of the record.
    if (adrCode.isEmpty())
        return QString();
    // The client service is optional: without a dialogue or a connection, the ADR_CODE itself
    // serves as the identifier.
    auto dialogue = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    if (!dialogue || !dialogue->Connecter())
        return adrCode;
    // Once connected, a failure no longer falls back on ADR_CODE: it is rethrown as EGestion,
    // which leaves AjouterActionClient before its action has joined FActions.
    try {
        return dialogue->GetDossier(adrCode).AdrId;
    } catch (const std::exception& e) {
        throw EGestion(QStringLiteral("Erreur lors de la communication avec OxaClient ! ") + EKWEException::MessageDe(e));
    }
}
} // namespace

// ---- Periods ----

bool DateDansPeriode(const TPeriode& Periode, TDateTime LaDate)
{
    // Both bounds belong to the period, so the first and the last day of a year fall in it.
    return LaDate >= Periode.Deb && LaDate <= Periode.Fin;
}

// Tells a bare year from a full date: "2019" passes, "19" and "15/03/2019" do not.
bool EstAnneeNumerique(const QString& Texte)
{
    bool ok = false;
    (void)Texte.toInt(&ok);
    return Texte.size() == 4 && ok;
}

// Walks back from N and stops at the first year without an end date, so an older year behind a gap
// is not reached. The result is tegN at the least and tegNM9 at the most.
TExerciceGED DernierExerciceExistant()
{
    int k = tegN;
    while (k < tegNM9 && DateFinExercice(k - 1) > 0)
        ++k;
    return TExerciceGED(k);
}

TPeriode PeriodeExerciceCompta(TExerciceGED Index)
{
    if (Index == tegNonAffecte)
        return TPeriode();
    // N+1 is derived from the end of N instead of being read: with N ending on 31/12/2023 it runs
    // from 01/01/2024 to 31/12/2024.
    if (Index == tegNP1) {
        const TDateTime finN = DateFinExercice(0);
        return TPeriode(DatePlusNJour(finN, 1), DatePlusUnAn(finN, false));
    }
    // The date functions count backwards from 0 for N, while the enumerators have their own
    // numbering; the subtraction turns one into the other, so the enumerators from N on must stay
    // consecutive.
    const int k = int(Index) - int(tegN);
    return TPeriode(DateDebutExercice(k), DateFinExercice(k));
}

TPeriode PeriodeExercicePaie(TExerciceGED Index)
{
    if (Index == tegNonAffecte)
        return TPeriode();
    // The payroll module may be absent, and its year may not be set; in both cases the period
    // stays the default one, which AjouterActionsExercices skips when its bounds are zero.
    const TModuleDonneesPaieDossier* paie = ModulesDonneesDossier().Paie;
    const int m = paie ? paie->Millesime() : 0;
    if (m <= 0)
        return TPeriode();
    // With a pay year of 2024, N+1 gives 2025, N gives 2024 and the enumerator three places after
    // tegN gives 2021.
    const int annee = Index == tegNP1 ? m + 1 : m - (int(Index) - int(tegN));
    // The social year of the pay year: its twelve pay periods, January to December.
    return TPeriode(EncodeDate(annee, 1, 1), EncodeDate(annee, 12, 31));
}

// ---- The driver's records ----

bool TGedorim::DossierOuvertGed() const
{
    // A value recorded in FDossierOuvert wins, as Initialiser does outside a macro; only when none
    // was recorded is the running program asked.
    return FDossierOuvert.value_or(EstDossierOuvert());
}

// True when payroll is running, a dossier code is known and its DOS_APPLI holds no letter C. An
// empty or null DOS_APPLI therefore counts as payroll only. The answer is not kept: a call that
// passes the first two tests runs the query again.
bool TGedorim::EstDossierPaieSeule() const
{
    if (!EstPaieEnCours() || CodeDossier.isEmpty())
        return false;
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT DOS_APPLI FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) AND "
                                                 "(DOS_CODE = :DOS_CODE)"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->Open();
    return !TexteChampFicheGed(*q, QStringLiteral("DOS_APPLI")).contains(QLatin1Char('C'));
}

// Accounting has priority: when it is among the running applications, payroll is not looked at.
// Payroll needs an open dossier, and with neither application the default period is returned.
TPeriode TGedorim::PeriodeExercice(TExerciceGED Index) const
{
    if (ApplisEnCours().Contient(aCompta))
        return PeriodeExerciceCompta(Index);
    if (EstPaieEnCours() && DossierOuvertGed()) {
        if (EstDossierPaieSeule())
            return PeriodeExercicePaie(Index);
        // For a dossier that also has accounting, the year is chosen from the pay year and not
        // from Index: N when it ends on or after the first day of the pay year, otherwise N+1.
        // With pay year 2024, an N ending on 30/06/2024 is kept, while one ending on 31/12/2023
        // gives way to N+1.
        const TPeriode anneePaie = PeriodeExercicePaie(tegN);
        const TPeriode n = PeriodeExerciceCompta(tegN);
        return anneePaie.Deb <= n.Fin ? n : PeriodeExerciceCompta(tegNP1);
    }
    return TPeriode();
}

// The years are tried from N+1 back to N-9 and the first one that contains the date wins. A zero
// date, or one outside all ten, is left unassigned.
TExerciceGED TGedorim::ExerciceDeDate(TDateTime LaDate) const
{
    if (LaDate <= 0)
        return tegNonAffecte;
    for (int i = tegNP1; i <= tegNM9; ++i)
        if (DateDansPeriode(PeriodeExercice(TExerciceGED(i)), LaDate))
            return TExerciceGED(i);
    return tegNonAffecte;
}

// The forced mode goes first. Otherwise creation alone is asked for when the firm is on OxaClient
// or the dossier already has an ADR_CODE, and creation or update in the remaining case.
// Initialiser uses the same test to fill LstErreurIgnore, so both should change together.
TValTypeMAJ TGedorim::TypeMajClient(bool ForcerCreerModif) const
{
    if (ForcerCreerModif)
        return vtmCreerModif;
    if (EstCabinetOxaClient(QString()) || !DataModuleBDDCommun()->EnregDossier().ADR_CODE.trimmed().isEmpty())
        return vtmCreer;
    return vtmCreerModif;
}

// The action is built apart and handed to FActions on the last line, so a cancelled choice or an
// error on the way leaves no half-filled action in the list. DossierOK and LstErreur tell the
// caller how it went; DossierOK is set again first because an earlier call may have left it false.
void TGedorim::AjouterActionClient(bool AvecBanque, bool ForcerCreerModif)
{
    DossierOK = true;
    auto action = std::make_unique<TAction>(aGererClient);
    action->AjouterParametre(TypeMajClient(ForcerCreerModif));
    // The choice is asked for once and then kept in CodeSocieteOxa for later calls. No chooser, a
    // refusal or an empty code all stop the work with an EAbort that carries no message.
    if (CodeSocieteOxa.isEmpty()) {
        QString code;
        if (!ChoisirSocieteOxa || !ChoisirSocieteOxa(code) || code.isEmpty())
            throw EAbort(QString());
        CodeSocieteOxa = code;
    }
    action->AjouterRubrique(QStringLiteral("SOC_CODE"), CodeSocieteOxa);
    const QString codeClient = ObtenirCodeClient();
    action->AjouterParametre(QStringLiteral("ADR_CODE"), codeClient);

    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT * FROM DOSSIER WHERE (CAB_CODE = :CAB_CODE) AND (DOS_CODE = :DOS_CODE)"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->Open();
    auto t = [&q](const char* Champ) { return TexteChampFicheGed(*q, QString::fromLatin1(Champ)); };
    // r writes through the action pointer, held by reference: it can be used only until that
    // pointer is moved into FActions.
    auto r = [&action](const char* Rubrique, const QString& Valeur) {
        action->AjouterRubrique(QString::fromLatin1(Rubrique), Valeur);
    };

    // The single-VAT-payer group; a group whose head dossier is unknown leaves the record at that.
    const QString typeAU = t("DOS_TYPE_AU");
    // The three letters do not follow the order of the numbers sent: N gives 0, M gives 1 and A
    // gives 2. For N the other three fields are still sent, empty or 0, rather than left out.
    if (typeAU == QLatin1String("N")) {
        r("ADR_I_TVA_GROUPE", QStringLiteral("0"));
        r("ADR_ID_ASSUJETTI_TVA_GROUPE", QString());
        r("ADR_B_SORTIE_TVA_GROUPE", QStringLiteral("0"));
        r("ADR_NUM_TVA_GROUPE", QString());
    } else if (typeAU == QLatin1String("A")) {
        r("ADR_I_TVA_GROUPE", QStringLiteral("2"));
        r("ADR_ID_ASSUJETTI_TVA_GROUPE", QString());
        r("ADR_B_SORTIE_TVA_GROUPE", QStringLiteral("0"));
        r("ADR_NUM_TVA_GROUPE", QStringLiteral("FR") + t("DOS_CEE_AU") + t("DOS_SIREN_AU"));
    } else if (typeAU == QLatin1String("M")) {
        const QString idMere = IdentifiantDossierMereGed(CodeCabinet, t("DOS_AU"));
        if (idMere.isEmpty()) {
            // None of the four group fields is written here. With DossierOK false, the identity,
            // the accounting parameters and the bank are skipped too.
            DossierOK = false;
            LstErreur << MessageDossierMereGed(CodeDossier);
        } else {
            r("ADR_I_TVA_GROUPE", QStringLiteral("1"));
            r("ADR_ID_ASSUJETTI_TVA_GROUPE", idMere);
            r("ADR_B_SORTIE_TVA_GROUPE",
              BooleenChampFicheGed(*q, QStringLiteral("DOS_SORTIE_AU")) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            r("ADR_NUM_TVA_GROUPE", QString());
        }
    } else
        LstErreur << MessageDossierMereGed(CodeDossier);

    const bool paieSeule = EstDossierPaieSeule();
    if (DossierOK) {
        const QString rs = t("DOS_RS");
        // The name is never sent empty: a dossier "0042" without DOS_RS becomes "Dossier 0042".
        r("ADR_NOM", rs.isEmpty() ? QStringLiteral("Dossier ") + CodeDossier : rs);
        r("ADR_PRENOM", t("DOS_PRENOM"));
        r("ADR_B_MORALE", BooleenChampFicheGed(*q, QStringLiteral("DOS_MORALE")) ? QStringLiteral("1") : QStringLiteral("0"));
        // The outer trim removes the joining blank when one half is missing: "12" and an empty
        // street give "12", not "12 ".
        r("ADR_ADR1", (t("DOS_NUM_VOIE").trimmed() + QLatin1Char(' ') + t("DOS_NAT_VOIE").trimmed()).trimmed());
        r("ADR_ADR2", t("DOS_HAMEAU"));
        r("ADR_ADR3", t("DOS_CPLT"));
        r("ADR_VILLE", t("DOS_BUREAU"));
        r("POSTAL_CODE", t("DOS_POSTAL"));
        r("ADR_TEL1", t("DOS_TEL"));
        r("ADR_TEL2", t("DOS_TEL2"));
        r("ADR_FAX", t("DOS_FAX"));
        r("ADR_EMAIL", t("DOS_ADR_EMAIL"));
        // The memo is put in form first, then reduced from RTF to plain text, so that no
        // formatting codes reach the request.
        r("ADR_MEMO_1", ConvertirRTFEnTexte(KWEMemo::Formater(t("DOS_OBS"))));
        r("NAF_CODE", t("DOS_NAF"));
        r("ADR_JUR_CODE_INSEE", t("STA_CODE"));
        // The nine digits of the SIREN followed by the five of the NIC make the SIRET: 123456789
        // and 00012 give 12345678900012.
        r("ADR_SIRET", t("DOS_SIREN") + t("DOS_NIC"));
        r("ADR_TYP_REG", t("PR_CODE"));
        r("ADR_REG_FISCAL", t("DOS_REG_FISC"));
        r("ADR_IMPOSITION", QStringLiteral("I") + t("DOS_IMP"));
        r("ADR_FRP", t("DOS_FRP"));
        r("ADR_CDI", t("DOS_CDI"));
        r("ADR_INSP", t("DOS_INSP"));
        r("ADR_TVA_REG", t("DOS_REG"));
        r("ADR_PROFESSION", t("DOS_PROFESSION"));
        // A French VAT number is FR, a two-character key and the nine-digit SIREN: "12" and
        // "345678901" give FR12345678901. With either length wrong, an empty value is sent rather
        // than a partial number.
        const QString cee = t("DOS_CEE").trimmed(), siren = t("DOS_SIREN").trimmed();
        r("ADR_NUMTVA", cee.size() == 2 && siren.size() == 9 ? QStringLiteral("FR") + cee + siren : QString());
        r("ADR_NUMCOMPTE", t("CPT_CODE"));
        const QString titre = t("DOS_TITRE").trimmed();
        // An empty title leaves the field out altogether, whereas the fields above are sent even
        // when empty.
        if (!titre.isEmpty())
            r("TITRE_LIBELLE", titre);

        // Membership of a tax group.
        const QString grp = t("DOS_GRP_TYPE").trimmed();
        // Sent for types M and F only. Type R carries just its number, type F also names its head
        // dossier in ADR_CODE_MERE, and another type writes no group field.
        const QString sortie =
            BooleenChampFicheGed(*q, QStringLiteral("DOS_GRP_SORTIE")) ? QStringLiteral("1") : QStringLiteral("0");
        if (grp == QLatin1String("R"))
            r("ADR_I_TYPEINT_FISC", QStringLiteral("1"));
        else if (grp == QLatin1String("M")) {
            r("ADR_I_TYPEINT_FISC", QStringLiteral("2"));
            r("ADR_B_SSF", sortie);
        } else if (grp == QLatin1String("F")) {
            r("ADR_CODE_MERE", t("DOS_GRP_MERE"));
            r("ADR_I_TYPEINT_FISC", QStringLiteral("3"));
            r("ADR_B_SSF", sortie);
        }

        // The applications the client is known to.
        if (paieSeule) {
            // Both fields are written in either case, the unused one empty. A payroll-only dossier
            // is known to payroll alone; another one is known to accounting, and to payroll as
            // well when payroll is running.
            r("ADR_DOSSCPTA", QString());
            r("ADR_DOSSPAIE", codeClient);
        } else {
            r("ADR_DOSSCPTA", codeClient);
            r("ADR_DOSSPAIE", EstPaieEnCours() ? codeClient : QString());
        }
    }

    // These values come from the parameters of the open accounting dossier, so they are read only
    // when accounting is running, a dossier is open and it is not payroll only.
    if (DossierOK && !paieSeule && ApplisEnCours().Contient(aCompta) && DossierOuvertGed()) {
        auto p = OuvrirParametreDossier();
        auto tp = [&p](const char* Champ) { return TexteChampFicheGed(*p, QString::fromLatin1(Champ)); };
        r("ADR_OGA_NUMADHR", tp("PAR_NUMADH"));
        const QString annee = tp("PAR_ID_OGA_ANNEE").trimmed();
        TDateTime dateOga = NullDate;
        // The column may hold a full date or just a year: 15/03/2019 is sent as 20190315 and 2019
        // as 20190101. The text 30/12/1899 is the zero date, fits neither branch and ends as an
        // empty value.
        if (KWEDateHeure::VerifDate(annee) && annee != QLatin1String("30/12/1899")) {
            // After a failed conversion the variable is set back to NullDate, so nothing depends
            // on what the function left in it.
            if (!TryStrToDate(annee, dateOga))
                dateOga = NullDate;
        } else if (EstAnneeNumerique(annee)) {
            if (!TryEncodeDate(annee.toInt(), 1, 1, dateOga))
                dateOga = NullDate;
        }
        r("ADR_OGA_DATE", DateBaseFicheGed(dateOga));
        r("ADR_CODE_OGA", tp("PAR_ID_OGA"));
        r("ADR_CODE_SIE", tp("PAR_ID_CDI"));
        r("ADR_CODE_CONSEIL", tp("PAR_ID_CONSEIL"));
    }

    // An empty, null or non-numeric code converts to 0, so the > 0 test also covers a dossier
    // without a bank.
    const int codeBanque = t("BQE_CODE").toInt();
    if (DossierOK && AvecBanque && codeBanque > 0) {
        auto b = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                      QStringLiteral("SELECT BQE_LIB, BQE_ETAB, BQE_GUICHET, BQE_CPT, BQE_IBAN, BQE_SWIFT, "
                                                     "BQE_NUM_VOIE, BQE_NAT_VOIE, BQE_POSTAL, BQE_BUREAU, BQE_RUM, "
                                                     "BQE_DATE_RUM, BQE_DATE_FRST FROM BANQUE WHERE (BQE_CODE = :BQE_CODE) "
                                                     "AND (CAB_CODE = :CAB_CODE)"),
                                      false);
        b->ParamByName(QStringLiteral("BQE_CODE")).SetAsInteger(codeBanque);
        b->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
        b->Open();
        // The bank fields are written only when exactly one row matches; with none or several the
        // action goes out without them.
        if (b->RecordCount() == 1) {
            auto tb = [&b](const char* Champ) { return TexteChampFicheGed(*b, QString::fromLatin1(Champ)); };
            r("ADR_RIB", RIBFicheGed(*b, QStringLiteral(" ")));
            r("ADR_IBAN", tb("BQE_IBAN"));
            r("ADR_BIC", tb("BQE_SWIFT"));
            // Only the first 30 characters go here, while REL_LIBELLE in the BANQUE actions
            // carries the whole label.
            r("ADR_NOMBANQ", tb("BQE_LIB").left(30));
            r("ADR_AD1BANQ", tb("BQE_NUM_VOIE") + QLatin1Char(' ') + tb("BQE_NAT_VOIE"));
            r("ADR_VILLBANQ", tb("BQE_POSTAL") + QLatin1Char(' ') + tb("BQE_BUREAU"));
            r("RUM", tb("BQE_RUM"));
            // The two dates are sent here as the data layer displays them, but as yyyymmdd in the
            // BANQUE actions; the two forms are not interchangeable.
            r("DATE_RUM", DateAfficheeFicheGed(*b, QStringLiteral("BQE_DATE_RUM")));
            r("DATE_FRST", DateAfficheeFicheGed(*b, QStringLiteral("BQE_DATE_FRST")));
        }
    }
    // Ownership passes to FActions and the local pointer is null afterwards. The action is added
    // even when DossierOK is false, with the fields written so far.
    FActions.Ajouter(std::move(action));
}

// Adds one BANQUE action for each bank row of the dossier, then flags the firm's banks of that
// dossier in the table. Unlike AjouterActionClient, it does not look at DossierOK.
void TGedorim::AjouterActionsBanques(bool ForcerCreerModif)
{
    const TValTypeMAJ typeMaj = TypeMajClient(ForcerCreerModif);
    // The join is on the dossier code alone, so the firm is tested on both tables: otherwise a
    // dossier of the same code in another firm would bring in its rows. The firm's code is bound
    // twice, under two names.
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_C_COMMUN"),
        QStringLiteral("SELECT BANQUE.BQE_CODE AS BQE_CODE, DOSSIER.BQE_CODE AS BQE_CODE_DOSSIER, BQE_ETAB, BQE_GUICHET, BQE_CPT, BQE_IBAN, BQE_LIB, "
                       "BQE_DOM, BQE_NUM_VOIE, BQE_SWIFT, BQE_NAT_VOIE, BQE_HAMEAU, BQE_CPLT, BQE_POSTAL, BQE_BUREAU, "
                       "BANQUE.DOS_CODE AS DOS_CODE, BQE_RUM, BQE_DATE_RUM, BQE_DATE_FRST FROM BANQUE INNER JOIN DOSSIER "
                       "ON BANQUE.DOS_CODE = DOSSIER.DOS_CODE WHERE (BANQUE.DOS_CODE = :DOS_CODE) AND "
                       "(DOSSIER.CAB_CODE = :CAB_CODE) AND (BANQUE.CAB_CODE = :CAB_CODE_BANQUE)"),
        false);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("CAB_CODE_BANQUE")).SetAsString(CodeCabinet);
    q->Open();
    // The bank's code and the dossier's bank code are named apart (the data layer refuses two
    // columns of one name).
    while (!q->Eof()) {
        auto t = [&q](const char* Champ) { return TexteChampFicheGed(*q, QString::fromLatin1(Champ)); };
        TAction& a = FActions.Ajouter(aBanque);
        a.AjouterParametre(typeMaj);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), t("DOS_CODE"));
        a.AjouterParametre(QStringLiteral("REL_RIB"), RIBFicheGed(*q, QStringLiteral(".")));
        a.AjouterParametre(QStringLiteral("REL_IBAN"), t("BQE_IBAN"));
        a.AjouterParametre(QStringLiteral("REL_LIBELLE"), t("BQE_LIB"));
        const QString dom = t("BQE_DOM");
        // A domiciliation made of blanks counts as missing and is replaced by the bank's label;
        // otherwise it is sent as stored, untrimmed.
        a.AjouterParametre(QStringLiteral("BQ_CLT_DOMICILIATION"), dom.trimmed().isEmpty() ? t("BQE_LIB") : dom);
        // Marks the bank the dossier itself points to: with 7 as the dossier's bank, row 7 sends 1
        // and row 8 sends 0.
        const bool defaut = t("BQE_CODE").toInt() == t("BQE_CODE_DOSSIER").toInt();
        a.AjouterParametre(QStringLiteral("DEFAUT_B_BANQUE"), defaut ? QStringLiteral("1") : QStringLiteral("0"));
        a.AjouterRubrique(QStringLiteral("BQ_CLT_ADR1"), t("BQE_NUM_VOIE") + QLatin1Char(' ') + t("BQE_NAT_VOIE"));
        a.AjouterRubrique(QStringLiteral("BQ_CLT_ADR2"), t("BQE_HAMEAU"));
        a.AjouterRubrique(QStringLiteral("BQ_CLT_ADR3"), t("BQE_CPLT"));
        a.AjouterRubrique(QStringLiteral("BQ_CLT_CP"), t("BQE_POSTAL"));
        a.AjouterRubrique(QStringLiteral("BQ_CLT_VILLE"), t("BQE_BUREAU"));
        a.AjouterRubrique(QStringLiteral("REL_BIC"), t("BQE_SWIFT"));
        a.AjouterRubrique(QStringLiteral("RELTYPE_CODE"), QString());
        a.AjouterRubrique(QStringLiteral("RUM"), t("BQE_RUM"));
        a.AjouterRubrique(QStringLiteral("DATE_RUM"), DateBaseFicheGed(DateChampFicheGed(*q, QStringLiteral("BQE_DATE_RUM"))));
        a.AjouterRubrique(QStringLiteral("DATE_FRST"), DateBaseFicheGed(DateChampFicheGed(*q, QStringLiteral("BQE_DATE_FRST"))));
        q->Next();
    }
    // Only this firm's banks of the dossier are marked as sent.
    auto maj = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                    QStringLiteral("UPDATE BANQUE SET BQE_RECUP_OXA = TRUE WHERE (DOS_CODE = :DOS_CODE) AND "
                                                   "(CAB_CODE = :CAB_CODE)"),
                                    false);
    maj->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    maj->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    maj->ExecSQL();
}

// Adds the years from the oldest to N+1, because each one names the year before it. A payroll-only
// dossier, or one that is not open, sends N alone.
void TGedorim::AjouterActionsExercices()
{
    const bool compta = ApplisEnCours().Contient(aCompta);
    const TExerciceGED premier = EstDossierPaieSeule() || !DossierOuvertGed() ? tegN : DernierExerciceExistant();
    const TExerciceGED dernier = EstDossierPaieSeule() || !DossierOuvertGed() ? tegN : tegNP1;
    const QString codeClient = ObtenirCodeClient();
    QString codePrecedent;
    // The enumerators grow with the age of the year, so counting down goes forward in time. When
    // both ends are tegN the loop runs once.
    for (int i = premier; i >= dernier; --i) {
        const TExerciceGED index = TExerciceGED(i);
        const TPeriode p = PeriodeExercice(index);
        // A year lacking either bound is passed over without touching codePrecedent, so the next
        // one refers to the last year really added.
        if (p.Deb <= 0 || p.Fin <= 0)
            continue;
        TAction& a = FActions.Ajouter(aExercice);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), codeClient);
        a.AjouterParametre(vtmCreerModif);
        a.AjouterRubrique(QStringLiteral("EXO_DATE_DEB"), DateBaseFicheGed(DateOf(p.Deb)));
        a.AjouterRubrique(QStringLiteral("EXO_DATE_FIN"), DateBaseFicheGed(DateOf(p.Fin)));
        a.AjouterRubrique(QStringLiteral("EXO_B_COURANT"), index == tegN ? QStringLiteral("1") : QStringLiteral("0"));
        if (compta) {
            // N+1 is sent as open and the years before N as closed on their last day. N itself
            // gets no closing field, only EXO_B_COURANT at 1.
            if (index == tegNP1)
                a.AjouterRubrique(QStringLiteral("EXO_B_CLOTURE"), QStringLiteral("0"));
            else if (index != tegN) {
                a.AjouterRubrique(QStringLiteral("EXO_B_CLOTURE"), QStringLiteral("1"));
                a.AjouterRubrique(QStringLiteral("EXO_DATE_CLOTURE"), DateBaseFicheGed(DateOf(p.Fin)));
            }
            // Empty for the first year added, since nothing comes before it.
            a.AjouterRubrique(QStringLiteral("EXO_CODE_PRECEDENT"), codePrecedent);
        }
        // A year is referred to by the calendar year of its end: 01/07/2023 to 30/06/2024 is known
        // as "2024" to the year that follows.
        codePrecedent = QString::number(YearOf(p.Fin));
    }
}

void TGedorim::AjouterActionsDestinataires()
{
    // The dossier's ADR_CODE, which counts in TypeMajClient, plays no part here: the recipients
    // are not the dossier's own record.
    const TValTypeMAJ typeMaj = EstCabinetOxaClient(QString()) ? vtmCreer : vtmCreerModif;
    // The third argument is left at its default and no Open follows, whereas the other queries
    // here pass false and are opened by hand after binding.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"), QStringLiteral("SELECT * FROM DESTINATAIRE"));
    while (!q->Eof()) {
        auto t = [&q](const char* Champ) { return TexteChampFicheGed(*q, QString::fromLatin1(Champ)); };
        const QString type = t("DEST_TYPE");
        QString genre;
        // CEC is sent as CONF and OGA as CGA; SIE and CAC keep their own code. Another type leaves
        // genre empty, and that recipient gets no action.
        if (type == QLatin1String("CEC"))
            genre = QStringLiteral("CONF");
        else if (type == QLatin1String("OGA"))
            genre = QStringLiteral("CGA");
        else if (type == QLatin1String("SIE") || type == QLatin1String("CAC"))
            genre = type;
        if (!genre.isEmpty()) {
            TAction& a = FActions.Ajouter(aGererClient);
            a.AjouterParametre(typeMaj);
            const QString code = t("DEST_CODE");
            a.AjouterParametre(QStringLiteral("ADR_CODE"), code);
            // The firm's own code is used, not CodeSocieteOxa, so this method never asks the user
            // to choose.
            a.AjouterRubrique(QStringLiteral("SOC_CODE"), CodeCabinet);
            const QString lib = t("DEST_LIB");
            a.AjouterRubrique(QStringLiteral("ADR_NOM"), lib.isEmpty() ? QStringLiteral("Dossier ") + code : lib);
            a.AjouterRubrique(QStringLiteral("GENRE_CODE"), genre);
            a.AjouterRubrique(QStringLiteral("ADR_ADR1"),
                              (t("DEST_NUM_VOIE").trimmed() + QLatin1Char(' ') + t("DEST_NOM_VOIE").trimmed()).trimmed());
            a.AjouterRubrique(QStringLiteral("ADR_ADR2"), t("DEST_CPLT"));
            a.AjouterRubrique(QStringLiteral("ADR_VILLE"), t("DEST_VILLE"));
            a.AjouterRubrique(QStringLiteral("POSTAL_CODE"), t("DEST_CP"));
            a.AjouterRubrique(QStringLiteral("ADR_TEL1"), t("DEST_TEL"));
            a.AjouterRubrique(QStringLiteral("ADR_FAX"), t("DEST_FAX"));
            a.AjouterRubrique(QStringLiteral("ADR_EMAIL"), t("DEST_EMAIL"));
            a.AjouterRubrique(QStringLiteral("ADR_SIRET"), t("DEST_SIREN") + t("DEST_NIC"));
            a.AjouterRubrique(QStringLiteral("ADR_NUMCOMPTE"), t("DEST_CPT_CODE"));
        }
        // Outside the test on purpose: a recipient without a genre must also be stepped over, or
        // the loop would not end.
        q->Next();
    }
}

} // namespace ged
