/*
 * Takes into the local dossier the bank statement lines that were given accounts on the web. The
 * web journal announces statements by number, and the lines' entries are read from a temporary
 * table. Executer gathers the numbers, then lets the progress window call back TraiterReleves. For
 * each statement, TraiterReleve only queues the dossier's SQL in FListeRequetes, while its
 * deletions on the web wait in FTransactionSynchro. The queue then runs in one local transaction,
 * the web deletions are committed after it, and the progress percentages come last. On the way, an
 * amount may be split into net and TVA, and what could not be split is reported in the error form.
 */
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_TransactionBase.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_DoubleBarreProgression.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Transaction.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <QListWidget>

namespace {

// Note given to a line that has an account but no note of its own, so that it can be recognised as
// allocated.
const QString KLigneVentilee = QStringLiteral("Ligne ventilée");

// Runs a SELECT on the web copy and hands back the query already open: callers test Eof or read
// the first row straight away, without calling Open.
std::unique_ptr<TKWEQuery> RequeteWeb(const QString& Sql)
{
    return KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql, true);
}

// Writes a date as its year, month and day numbers, so 5 March 2024 becomes DATESERIAL(2024, 3, 5)
// whatever the regional date format. The time of day is dropped. Despite the name, the text goes
// into statements run on the dossier.
QString DateSerialWeb(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

}   // namespace

TRecuperationCptKWEBanque::TRecuperationCptKWEBanque()
    : FDoubleBarreRecup(std::make_unique<TDoubleBarreProgression>()),
      FFormErreurKweBanque(std::make_unique<TFormIntErreurs>()),
      FTransactionSynchro(std::make_unique<TTransaction>(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()))
{
    // Nothing is processed here: the work starts when Executer runs the progress window. The
    // callback captures this, and the window is held by this object.
    FDoubleBarreRecup->SurTraitement = [this](QObject*) { TraiterReleves(); };
}

TRecuperationCptKWEBanque::~TRecuperationCptKWEBanque() = default;

// Collects the announced statements, processes them if there are any, then prepares the report.
// Unreadable numbers are shown on the spot and unsplit lines go to the error form, so the returned
// value tells nothing about either.
bool TRecuperationCptKWEBanque::Executer()
{
    auto cirb = RequeteWeb(QStringLiteral("select * from synchro_enreg where se_fonc_code = \"CIRB\""));
    for (; !cirb->Eof(); cirb->Next()) {
        try {
            // A statement announced twice is taken once: its lines would otherwise be written twice.
            const int releve = StrToInt(cirb->FieldByName(QStringLiteral("SE_REQUETE"))->AsString().trimmed());
            if (!FListeReleve.contains(releve))
                FListeReleve << releve;
        } catch (const Exception& e) {
            // The try stands inside the loop, so a number that cannot be read costs only its own
            // row: a warning is shown and the next announcement is read.
            KweMessageDlg::Afficher(e.Message(), mtWarning, TMsgDlgButtons{mbOK});
        }
    }
    if (!FListeReleve.isEmpty()) {
        FDoubleBarreRecup->SetTitre(QStringLiteral("Intégration des relevés bancaires..."));
        FDoubleBarreRecup->SetIntituleHaut(QStringLiteral("Traitement des relevés..."));
        FDoubleBarreRecup->SetMaxBarreHaut(int(FListeReleve.size()) + 1);
        FDoubleBarreRecup->Executer();
    }
    QListWidget* liste = FFormErreurKweBanque->ListBoxErreurs();
    // Each insertion goes to the top, so the heading is written in reverse: the blank line first,
    // then the count, then the title, which ends up first.
    if (FNbErreurs != 0) {
        liste->insertItem(0, QString());
        liste->insertItem(0, QStringLiteral("%1 ligne(s) non ventilée(s) automatiquement.").arg(FNbErreurs));
        liste->insertItem(0, QStringLiteral("Compte-rendu de la ventilation automatique de la TVA lors de l'intégration des relevés bancaires"));
    } else {
        // Without an error the list holds only the task notes and blank lines that TraiterReleve
        // added, so it is emptied rather than shown as a report.
        liste->clear();
    }
    return true;
}

// Works in three steps whose order matters: prepare every statement, write the dossier and then
// commit the web deletions, and finally compute the progress percentages.
void TRecuperationCptKWEBanque::TraiterReleves()
{
    TDoubleBarreProgression& barres = *FDoubleBarreRecup;
    barres.SetIntituleBas(QStringLiteral("Récupération des données..."));
    for (int releve : FListeReleve) {
        TraiterReleve(releve);
        barres.SetPositionBarreHaut(barres.PositionBarreHaut() + 1);
    }
    barres.SetMaxBarreBas(int(FListeRequetes.size()) + 1);
    barres.SetPositionBarreBas(0);
    barres.SetIntituleBas(QStringLiteral("Enregistrement des données..."));
    {
        // All or nothing: a failed statement leaves the dossier as it was, and the web copy keeps
        // the statements so that they are offered again.
        TTransactionBase transaction(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        // The statements run in the order they were queued. A split line relies on it, since the
        // deletion of the old line comes before the insertion of its replacement.
        for (const TRequeteLocale& r : FListeRequetes) {
            ExecuterDossier(r.Sql, r.Remplir, TModeInstruction::Executer);
            barres.SetPositionBarreBas(barres.PositionBarreBas() + 1);
        }
        transaction.Valider();
    }
    FListeRequetes.clear();
    // Commits the deletions TraiterReleve made on the web copy. This must stay after the dossier's
    // commit: the other way round, a failing local statement would lose entries already removed
    // from the web.
    FTransactionSynchro->Valider();
    barres.SetIntituleBas(QStringLiteral("Mise à jour de l'avancement..."));
    // Done after the commit because the percentage is counted from the lines as they now stand in
    // the dossier, new shares included.
    for (int releve : FListeReleve) {
        MettreAJourAvancement(releve);
        barres.SetPositionBarreHaut(barres.PositionBarreHaut() + 1);
        barres.SetPositionBarreBas(barres.PositionBarreBas() + 1);
    }
}

// Prepares one statement: for each web line also known in the dossier, it reads the temporary rows
// and queues an update, or a replacement followed by its shares. Nothing is written to the dossier
// here; TraiterReleves does that once all statements are prepared.
void TRecuperationCptKWEBanque::TraiterReleve(int KweCode)
{
    TDoubleBarreProgression& barres = *FDoubleBarreRecup;
    // The task's note serves as the statement's heading in the report. It has to be read now, as
    // the task is deleted from the web copy further down.
    AjouterMessage(NoteTacheReleve(KweCode), false);
    AjouterMessage(QString(), false);
    auto web = RequeteWeb(QStringLiteral("select kwe_cpt, kwe_li_code from kwe_banque_info where (kwe_code = %1) order by kwe_li_code").arg(KweCode));
    barres.SetPositionBarreBas(0);
    barres.SetMaxBarreBas(web->RecordCount());
    bool traite = false;
    // This query and the next are created unopened and reused for each line: close, set the
    // parameter, open again.
    auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                       QStringLiteral("SELECT KWE_LI_LOT FROM KWE_BANQUE_LIGNE WHERE KWE_LI_CODE = :KWE_LI_CODE"), false);
    auto temp = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                     QStringLiteral("SELECT * FROM TMP_RECUP_KWE_BANQUE WHERE (KWE_LI_CODE = :KWE_LI_CODE) ORDER BY TMP_KWE_CODE"),
                                     false);
    for (; !web->Eof(); web->Next(), barres.SetPositionBarreBas(barres.PositionBarreBas() + 1)) {
        const int liCode = web->FieldByName(QStringLiteral("KWE_LI_CODE"))->AsInteger();
        locale->Close();
        locale->ParamByName(QStringLiteral("KWE_LI_CODE")).SetAsInteger(liCode);
        locale->Open();
        // A web line with no counterpart in the dossier is passed over, since its lot could not be
        // known. The loop header still moves the query and the progress bar on.
        if (locale->Eof())
            continue;
        // One line known locally is enough for the statement to count as processed, which triggers
        // the web deletions at the end. If none is known, its web rows, announcement and task
        // stay.
        traite = true;
        temp->Close();
        temp->ParamByName(QStringLiteral("KWE_LI_CODE")).SetAsInteger(liCode);
        temp->Open();
        std::vector<TLigneRecupBanque> lignes;
        for (; !temp->Eof(); temp->Next()) {
            auto f = [&](const char* Nom) { return temp->FieldByName(QString::fromLatin1(Nom)); };
            lignes.push_back({f("KWE_PIECE")->AsString(), f("KWE_CPT")->AsString(), f("KWE_LIB")->AsString(), f("KWE_NOTE")->AsString(),
                              f("KWE_LI_GED")->AsString(), f("KWE_DEB")->AsCurrency(), f("KWE_CRE")->AsCurrency(),
                              f("KWE_DATE")->AsDateTime(), f("KWE_VENTILE")->AsBoolean()});
        }
        if (lignes.empty())
            continue;
        // Decided once for all the rows of the line, because a single TVA account among them rules
        // out the automatic split for the others too.
        const bool automatique = VentilationTVAAutomatique(lignes);
        TEnregKweBanqueLigne enreg;
        enreg.KweCode = KweCode;
        enreg.Lot = locale->FieldByName(QStringLiteral("KWE_LI_LOT"))->AsInteger();
        enreg.Ordre = OrdreMaxLigne(KweCode, enreg.Lot);
        // Refills the record from one row, the original and the modified amounts alike. It must be
        // called again for each share, as VentilerTVA overwrites the account and the amounts;
        // KweCode, Lot, Ordre and Nature are left alone.
        auto remplir = [&enreg](const TLigneRecupBanque& l) {
            enreg.Piece = l.Piece;
            enreg.Compte = l.Compte;
            enreg.Debit = enreg.DebitM = l.Debit;
            enreg.Credit = enreg.CreditM = l.Credit;
            enreg.Libelle = l.Libelle;
            enreg.DateM = l.Date;
            enreg.Note = l.Note;
            enreg.Document = l.Document;
        };
        remplir(lignes.front());
        enreg.Nature = QLatin1Char('O');
        // A single row means the line was not divided by the user: the existing line is updated in
        // place, and skipped when neither an account nor a note was entered.
        if (lignes.size() == 1) {
            if (enreg.Compte.trimmed().isEmpty() && enreg.Note.trimmed().isEmpty())
                continue;
            if (automatique)
                VentilerTVA(liCode, enreg, true);
            else
                ModifierLigneReleve(liCode, enreg);
            continue;
        }
        for (const TLigneRecupBanque& l : lignes) {
            remplir(l);
            if (enreg.Note.trimmed().isEmpty() && !enreg.Compte.isEmpty())
                enreg.Note = KLigneVentilee;
            // The flagged row stands for the divided line itself. The old line is deleted and
            // inserted again with order 0, nature M and modified amounts of zero, since the shares
            // carry them: a debit of 120 gives DEB 120 and DEBM 0.
            if (l.Ventile) {
                FListeRequetes.push_back({QStringLiteral("DELETE FROM KWE_BANQUE_LIGNE WHERE KWE_LI_CODE = :KWE_LI_CODE"),
                                          [liCode](TParametresInstruction& p) { p(QStringLiteral("KWE_LI_CODE")).SetAsInteger(liCode); }});
                enreg.Ordre = 0;
                enreg.Nature = QLatin1Char('M');
                enreg.DebitM = Currency();
                enreg.CreditM = Currency();
                AjouterLigneReleve(enreg);
            } else {
                // Shares are numbered on from the last order used. VentilerTVA may take one more
                // number for the TVA line and leaves it in the record: from 0, a share split in
                // two takes 1 and 2, and the next share takes 3.
                ++enreg.Ordre;
                enreg.Nature = QLatin1Char('A');
                if (automatique)
                    VentilerTVA(liCode, enreg, false);
                else
                    AjouterLigneReleve(enreg);
            }
        }
    }
    // These web deletions stay pending in FTransactionSynchro until TraiterReleves commits them,
    // so an error before that keeps the web copy's rows.
    if (traite) {
        for (const char* table : {"KWE_BANQUE_INFO", "KWE_BANQUE_VENTILE", "KWE_BANQUE_RELEVE"})
            FTransactionSynchro->ExecuterSQL(QStringLiteral("DELETE FROM %1 WHERE KWE_CODE = %2").arg(QLatin1String(table)).arg(KweCode));
        // Only this statement's own announcement, whatever blanks its number was written with.
        FTransactionSynchro->ExecuterSQL(
            QStringLiteral("DELETE FROM SYNCHRO_ENREG WHERE (SE_FONC_CODE = \"CIRB\") AND (TRIM(SE_REQUETE) = \"%1\")").arg(KweCode));
        FTransactionSynchro->ExecuterSQL(QStringLiteral("DELETE FROM TACHE WHERE (KWE_CODE = %1)").arg(KweCode));
        // The dossier's copy of the task is removed through the queue, so it disappears only
        // together with the successful writing of the lines.
        FListeRequetes.push_back({QStringLiteral("DELETE FROM TACHE WHERE (KWE_CODE = :KWE_CODE)"),
                                  [KweCode](TParametresInstruction& p) { p(QStringLiteral("KWE_CODE")).SetAsInteger(KweCode); }});
    }
    AjouterMessage(QString(), false);
}

// Tells whether TVA may be split off without the user. It needs client access mode or the option,
// and at least one account that EstCompteHT accepts.
bool TRecuperationCptKWEBanque::VentilationTVAAutomatique(const std::vector<TLigneRecupBanque>& Lignes)
{
    const bool option = DataModuleBDDCommun()->ModeAccesClient()
                        || DataModuleBDDCompta()->ListOptionNorvik().contains(QStringLiteral("_OPTION_TESSAN"));
    if (!option || Lignes.empty())
        return false;
    if (Lignes.size() == 1)
        return EstCompteHT(Lignes.front().Compte);
    bool compteHT = false;
    for (const TLigneRecupBanque& l : Lignes) {
        // Accounts in 445 hold TVA in the French chart of accounts. With shares on 607 and 44566,
        // the user has already separated the tax, and splitting 607 again would count it twice.
        if (l.Compte.size() > 2 && l.Compte.startsWith(QStringLiteral("445")))
            return false;
        compteHT = compteHT || EstCompteHT(l.Compte);
    }
    return compteHT;
}

// Queues a line as net plus TVA when its account's code allows it, otherwise whole. Modifier
// updates the existing line LiCode; without it a new line is inserted. Ligne is changed for the
// caller: after a split it holds the TVA account and the last order used.
void TRecuperationCptKWEBanque::VentilerTVA(int LiCode, TEnregKweBanqueLigne& Ligne, bool Modifier)
{
    const QString tvaCode = CodeTVACompte(Ligne.Compte);
    const QString nonAffecte = QStringLiteral("NON_AFFECTE");
    const QString oni = QStringLiteral("ONI");
    const QString messageCompteTva = QStringLiteral(
        "Le compte de TVA pour le code \"%s\" n'est pas renseigné. Impossible de ventiler automatiquement la ligne \"%s\" (solde: %m) avec le compte \"%s\".");
    // NON_AFFECTE is a deliberate absence of TVA: the line is kept whole and no message is added,
    // unlike an account with an empty code.
    if (Ligne.Compte.size() > 1 && !tvaCode.isEmpty() && tvaCode != nonAffecte) {
        QString deductible, collectee;
        Currency taux;
        RecupererComptesTVA(tvaCode, Ligne.DateM, deductible, collectee, taux);
        const QChar classe = Ligne.Compte.at(0);
        // The account's class decides before the side does: class 7 uses the collected account,
        // classes 6 and 2 the deductible one, on debit and credit alike. A supplier's refund
        // credited to 607 thus goes to deductible TVA. Other classes take deductible on debit and
        // collected on credit.
        if (classe == QLatin1Char('7'))
            deductible = collectee;
        else if (classe == QLatin1Char('6') || classe == QLatin1Char('2'))
            collectee = deductible;
        const bool surDebit = !Ligne.Debit.IsZero();
        // ONI in place of an account means no split is wanted. It is neither applied here nor
        // reported below, whereas an empty account is reported as missing.
        const bool applique = (surDebit && !deductible.isEmpty() && deductible != oni)
                              || (!Ligne.Credit.IsZero() && !collectee.isEmpty() && collectee != oni);
        if (applique) {
            const Currency montant = surDebit ? Ligne.Debit : Ligne.Credit;
            const QString compteTva = surDebit ? deductible : collectee;
            // The amount includes tax: 120 at 20 % gives 120 / 1.20 = 100 net and 20 of TVA. The
            // tax is obtained by subtraction, not by its own rounding, so the two lines always add
            // up to the original amount.
            const Currency net = ArrondiMonnetaire(montant.ToDouble() / (1.0 + taux.ToDouble() / 100.0));
            const Currency tva = montant - net;
            // Can be empty only when a line has both a debit and a credit: the collected side then
            // satisfied the test while the debit selects an empty deductible account.
            if (!compteTva.isEmpty()) {
                Ligne.DebitM = surDebit ? net : Currency();
                Ligne.CreditM = surDebit ? Currency() : net;
                if (Modifier) {
                    Ligne.Nature = QLatin1Char('M');
                    ModifierLigneReleve(LiCode, Ligne);
                } else {
                    Ligne.Nature = QLatin1Char('A');
                    // On inserted lines of a split only DEBM and CREM carry the amounts; DEB and
                    // CRE are zero. When an existing line is updated, its DEB and CRE are not
                    // touched.
                    Ligne.Debit = Ligne.Credit = Currency();
                    AjouterLigneReleve(Ligne);
                }
                ++Ligne.Ordre;
                Ligne.Nature = QLatin1Char('A');
                Ligne.Debit = Ligne.Credit = Currency();
                Ligne.DebitM = surDebit ? tva : Currency();
                Ligne.CreditM = surDebit ? Currency() : tva;
                Ligne.Compte = compteTva;
                AjouterLigneReleve(Ligne);
                // Both parts are queued. Going on would reach the unsplit case below and write the
                // line a second time.
                return;
            }
            AjouterMessage(Format(messageCompteTva, {tvaCode, Ligne.Libelle, Ligne.Debit - Ligne.Credit, Ligne.Compte}), true);
        } else if ((surDebit && deductible.isEmpty()) || (!Ligne.Credit.IsZero() && collectee.isEmpty())) {
            AjouterMessage(Format(messageCompteTva, {tvaCode, Ligne.Libelle, Ligne.Debit - Ligne.Credit, Ligne.Compte}), true);
        }
    } else if (tvaCode.isEmpty()) {
        AjouterMessage(Format(QStringLiteral("Le compte \"%s\" pour la ligne \"%s\" avec un solde de %m n'a pas de code de TVA associé."),
                              {Ligne.Compte, Ligne.Libelle, Ligne.Debit - Ligne.Credit}),
                       true);
    }
    // No split took place, with or without a message: the line is still saved with its full
    // amount, so the user's account and note are kept.
    if (Modifier) {
        Ligne.Nature = QLatin1Char('O');
        ModifierLigneReleve(LiCode, Ligne);
    } else {
        Ligne.Nature = QLatin1Char('A');
        AjouterLigneReleve(Ligne);
    }
}

// Queues the insertion of a new line. The same piece, label, nature and date fill both the
// original and the modified columns; only the amounts may differ between the two.
void TRecuperationCptKWEBanque::AjouterLigneReleve(const TEnregKweBanqueLigne& Ligne)
{
    // The texts and amounts bound; the date as DATESERIAL of its three numbers.
    const QString sql = QStringLiteral(
                            "INSERT INTO KWE_BANQUE_LIGNE (KWE_LI_LOT, KWE_LI_ORDRE, KWE_CODE, KWE_LI_CPT, KWE_LI_PIE, KWE_LI_PIEM, KWE_LI_LIB, "
                            "KWE_LI_LIBM, KWE_LI_DEBM, KWE_LI_DEB, KWE_LI_CREM, KWE_LI_CRE, KWE_LI_NAT, KWE_LI_NATM, KWE_LI_NOTE, KWE_LI_DAT, "
                            "KWE_LI_DATM) Values (:LOT, :ORDRE, :KWE_CODE, :CPT, :PIE, :PIEM, :LIB, :LIBM, :DEBM, :DEB, :CREM, :CRE, :NAT, :NATM, "
                            ":NOTE, %1, %1)")
                            .arg(DateSerialWeb(Ligne.DateM));
    // The function keeps its own copy of the line, because it runs later in TraiterReleves, when
    // the caller's record has been refilled or no longer exists.
    FListeRequetes.push_back({sql, [Ligne](TParametresInstruction& p) {
                                  p(QStringLiteral("LOT")).SetAsInteger(Ligne.Lot);
                                  p(QStringLiteral("ORDRE")).SetAsInteger(Ligne.Ordre);
                                  p(QStringLiteral("KWE_CODE")).SetAsInteger(Ligne.KweCode);
                                  p(QStringLiteral("CPT")).SetAsString(Ligne.Compte);
                                  p(QStringLiteral("PIE")).SetAsString(Ligne.Piece);
                                  p(QStringLiteral("PIEM")).SetAsString(Ligne.Piece);
                                  p(QStringLiteral("LIB")).SetAsString(Ligne.Libelle);
                                  p(QStringLiteral("LIBM")).SetAsString(Ligne.Libelle);
                                  p(QStringLiteral("DEBM")).SetAsCurrency(Ligne.DebitM);
                                  p(QStringLiteral("DEB")).SetAsCurrency(Ligne.Debit);
                                  p(QStringLiteral("CREM")).SetAsCurrency(Ligne.CreditM);
                                  p(QStringLiteral("CRE")).SetAsCurrency(Ligne.Credit);
                                  p(QStringLiteral("NAT")).SetAsString(QString(Ligne.Nature));
                                  p(QStringLiteral("NATM")).SetAsString(QString(Ligne.Nature));
                                  p(QStringLiteral("NOTE")).SetAsString(Ligne.Note);
                              }});
}

// Queues the update of an existing line: account, note, modified amounts, nature and document. Its
// original amounts, label and date stay as they are. Ligne is taken by value, so the default note
// set here does not reach the caller.
void TRecuperationCptKWEBanque::ModifierLigneReleve(int LiCode, TEnregKweBanqueLigne Ligne)
{
    // With neither account nor note there is nothing to record. Past this test, a blank note
    // implies that an account is present, which is what the default note states.
    if (Ligne.Compte.trimmed().isEmpty() && Ligne.Note.trimmed().isEmpty())
        return;
    if (Ligne.Note.trimmed().isEmpty())
        Ligne.Note = KLigneVentilee;
    FListeRequetes.push_back({QStringLiteral("UPDATE KWE_BANQUE_LIGNE SET KWE_LI_CPT = :CPT, KWE_LI_NOTE = :NOTE, KWE_LI_DEBM = :DEBM, "
                                             "KWE_LI_CREM = :CREM, KWE_LI_NATM = :NATM, KWE_LI_GED = :GED WHERE KWE_LI_CODE = :KWE_LI_CODE"),
                              [Ligne, LiCode](TParametresInstruction& p) {
                                  p(QStringLiteral("CPT")).SetAsString(Ligne.Compte);
                                  p(QStringLiteral("NOTE")).SetAsString(Ligne.Note);
                                  p(QStringLiteral("DEBM")).SetAsCurrency(Ligne.DebitM);
                                  p(QStringLiteral("CREM")).SetAsCurrency(Ligne.CreditM);
                                  p(QStringLiteral("NATM")).SetAsString(QString(Ligne.Nature));
                                  p(QStringLiteral("GED")).SetAsString(Ligne.Document);
                                  p(QStringLiteral("KWE_LI_CODE")).SetAsInteger(LiCode);
                              }});
}

// Reads the account's TVA code in the dossier. An unknown account gives an empty text, which
// VentilerTVA reports like an account without a code.
QString TRecuperationCptKWEBanque::CodeTVACompte(const QString& Compte)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT TVA_CODE FROM COMPTE WHERE CPT_CODE = :CPT_CODE"), false);
    q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("TVA_CODE"))->AsString();
}

// Highest order number of the lot as the dossier stands now. Lines still waiting in FListeRequetes
// are not seen, so the caller has to count on from this value itself.
int TRecuperationCptKWEBanque::OrdreMaxLigne(int KweCode, int Lot)
{
    auto q = KWEBdd::CreerRequete(
        DataModuleBDDCompta()->DatabaseD_COMPTA(),
        QStringLiteral("SELECT MAX(KWE_LI_ORDRE) AS MAX_ORDRE FROM KWE_BANQUE_LIGNE WHERE (KWE_CODE = %1) and (KWE_LI_LOT = %2)").arg(KweCode).arg(Lot));
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("MAX_ORDRE"))->AsInteger();
}

// Recomputes the share of treated lines of a statement. When the statement has a replica, the
// lines are counted under the replica's code, and the result is written for both codes.
void TRecuperationCptKWEBanque::MettreAJourAvancement(int KweCode)
{
    int replica = 0;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT KWE_CODE_REPLICA FROM KWE_BANQUE WHERE KWE_CODE = %1").arg(KweCode));
        if (!q->Eof())
            replica = q->FieldByName(QStringLiteral("KWE_CODE_REPLICA"))->AsInteger();
    }
    const int compte = replica > 0 ? replica : KweCode;
    // A line counts as treated when it has an account, when it has none but its nature is I, or
    // when both modified amounts are zero, as on the head line of a division.
    auto ventil = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT COUNT(*) AS VENTIL FROM KWE_BANQUE_LIGNE WHERE ((KWE_LI_CPT <> \"\") OR ((KWE_LI_CPT = \"\") AND (KWE_LI_NATM = \"I\")) "
                       "OR ((KWE_LI_DEBM = 0) AND (KWE_LI_CREM = 0))) AND (KWE_CODE = %1)")
            .arg(compte));
    auto total = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT COUNT(*) AS LI_TOT FROM KWE_BANQUE_LIGNE  WHERE (KWE_CODE = %1)").arg(compte));
    const int liTot = total->FieldByName(QStringLiteral("LI_TOT"))->AsInteger();
    // Whole percentage, rounded down: 2 lines of 3 give 66, so 100 means that every line is
    // treated. A statement without lines gets -1, which also avoids dividing by zero; the product
    // is taken in 64 bits so it cannot overflow.
    const int pourcentage = liTot == 0 ? -1 : int(int64_t(ventil->FieldByName(QStringLiteral("VENTIL"))->AsInteger()) * 100 / liTot);
    const QString maj = QStringLiteral("UPDATE KWE_BANQUE SET KWE_AVANC = %1 WHERE (KWE_CODE = %2) ");
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), maj.arg(pourcentage).arg(KweCode));
    if (replica > 0)
        ExecuterSQLCommunOrigine(QStringLiteral("DB_C_COMPTA"), maj.arg(pourcentage).arg(replica), true);
}

// Adds a line to the report. Only messages marked as errors are counted, and that count decides in
// Executer whether the list is kept or emptied.
void TRecuperationCptKWEBanque::AjouterMessage(const QString& Texte, bool Erreur)
{
    FFormErreurKweBanque->ListBoxErreurs()->addItem(Texte);
    if (Erreur)
        ++FNbErreurs;
}

QString TRecuperationCptKWEBanque::NoteTacheReleve(int KweCode)
{
    auto q = RequeteWeb(QStringLiteral("SELECT TA_NOTE FROM TACHE WHERE KWE_CODE = %1").arg(KweCode));
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("TA_NOTE"))->AsString();
}
