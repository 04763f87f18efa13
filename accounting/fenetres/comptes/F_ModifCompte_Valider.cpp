// The checks of the account form in their fixed order, and the save of the account with its
// follow-up writes: the row and what follows it in the dossier in one block (all or nothing), then
// what reads them again and the online copy once the block is committed.
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"

#include <optional>

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>

namespace {

// A statement with the account number bound, on the dossier base.
void ExecuterDossierCompte(const QString& Sql, const QString& Numero, const QString& Autre = QString())
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql, false);
    q->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Numero);
    if (!Autre.isNull())
        q->ParamByName(QStringLiteral("AUTRE")).SetAsString(Autre);
    q->ExecSQL();
}

}   // namespace

bool CollectifCompatible(const QString& CodeCompte, const QString& Collectif)
{
    const QString mot = Collectif.trimmed().section(QLatin1Char(' '), 0, 0);
    if (mot.isEmpty())
        return true;
    if (mot == QStringLiteral("41"))
        return CategorieCompte(CodeCompte) == QLatin1Char('C');
    if (mot == QStringLiteral("40"))
        return CategorieCompte(CodeCompte) == QLatin1Char('F');
    return CodeCompte.startsWith(mot);
}

void TFormModifCompte::Refuser(const QString& Message, QWidget* Onglet, QWidget* Focus)
{
    KweMessageDlg::Afficher(Message, mtWarning, {mbOK});
    if (Onglet && OngletVisible(Onglet))
        PageControlModifCpt->setCurrentWidget(Onglet);
    if (Focus)
        Focus->setFocus();
}

int TFormModifCompte::ControlerRadicalAssimile(bool /*Interactif*/)
{
    const QString radical = DBEditCPT_ASSIMILE->text();
    if (radical == RadicalOrigine)
        return 1;
    const QString numero = EditCompte->text();
    QString question;
    if ((EstCompteCharge(numero) || EstCompteProduit(numero)) && EstCompteBilan(radical))
        question = QStringLiteral("ATTENTION ! Un compte de gestion vers un compte de bilan est incompatible ! \r\nEtes vous sûr ?");
    else if (EstCompteBilan(numero) && (EstCompteCharge(radical) || EstCompteProduit(radical)))
        question = QStringLiteral("ATTENTION ! Un compte de bilan vers un compte de gestion est incompatible ! \r\nEtes vous sûr ?");
    else
        return 1;
    if (KweMessageDlg::Afficher(question, mtInformation, mbYesNo) == mrYes) {
        RadicalOrigine = radical;
        return 1;
    }
    ModeEdition();
    FTableCOMPTE->FieldByName(QStringLiteral("CPT_ASSIMILE"))->SetAsString(QString());
    DBEditCPT_ASSIMILE->clear();
    DBEditCPT_ASSIMILE->setFocus();
    return 0;
}

int TFormModifCompte::ValiderSansFenetre()
{
    FSansFenetre = true;
    PreparerAffichage();
    if (Creation() && !AutoriserCompte)
        return mrCancel;
    return Valider();
}

int TFormModifCompte::Valider()
{
    // The controls hand over what they hold (as leaving them would).
    // Their own exit rules do not run here: the checks below include them.
    FRemiseControles = true;
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->Modified())
            e->clearFocus();
    FRemiseControles = false;
    if (ControlerRadicalAssimile(true) == 0)
        return 0;
    const QString numero = EditCompte->text();
    const QString radical = DBEditCPT_ASSIMILE->text().trimmed();
    if (!radical.isEmpty() && !EstComptePlanReference(radical, false)) {
        Refuser(QStringLiteral("Le radical assimilé ne fait pas partie du plan de référence !"), TabSheetCompte, DBEditCPT_ASSIMILE);
        return 0;
    }
    if (!EditCompte->NumeroCorrect()) {
        Refuser(QStringLiteral("Numéro de compte comptable incorrect !"), TabSheetCompte, EditCompte);
        return 0;
    }
    if (BooleenCabinetCompta(QStringLiteral("CAB_CTRL_CPT")) && radical.isEmpty() && !EstComptePlanReference(numero, false)) {
        Refuser(QStringLiteral("Compte \"%1\" non présent dans le plan de référence \"%2\" !").arg(numero, CodePlanReference()),
                TabSheetCompte, EditCompte);
        return 0;
    }
    const QString tva = EditTVA_CODE->text().trimmed();
    if (EditTVA_CODE->isEnabled() && !tva.isEmpty()
        && !KWEBdd::ExisteValeur(QStringLiteral("DB_D_COMPTA"), QStringLiteral("TVA"), QStringLiteral("TVA_CODE"), tva)) {
        Refuser(QStringLiteral("Le code TVA n'existe pas !"), TabSheetTVA, EditTVA_CODE);
        return 0;
    }
    if (!CollectifCompatible(numero, DBEditCPT_CPT_COL->text())) {
        Refuser(QStringLiteral("Le collectif n'est pas compatible avec le compte !"), TabSheetCompte, DBEditCPT_CPT_COL);
        return 0;
    }
    TField* poste = FTableCOMPTE->FindField(QStringLiteral("CPT_POSTE_LIB"));
    if (poste && !poste->AsString().trimmed().isEmpty() && tva.isEmpty() && OngletVisible(TabSheetTVA)
        && OngletVisible(TabSheetPoste)
        && KweMessageDlg::Afficher(QStringLiteral("Vous allez créer un poste sans paramétrage de TVA, voulez-vous continuer ?"),
                                   mtConfirmation, mbYesNo)
               != mrYes) {
        PageControlModifCpt->setCurrentWidget(TabSheetTVA);
        (GroupBoxCompteRef->isVisibleTo(TabSheetTVA) ? static_cast<QWidget*>(EditCompteCompteRef) : EditTVA_CODE)->setFocus();
        return 0;
    }
    const QString ancien = FTableCOMPTE->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    if (!Creation() && ancien != numero && (CompteAvecEcrituresValidees(ancien) || CompteAvecEcrituresHistorisees(ancien))) {
        Refuser(QStringLiteral("Impossible de modifier un compte possédant des écritures validées ou historisées !"), TabSheetCompte,
                EditCompte);
        return 0;
    }
    const QString regroupement = DBEditCPT_REGROUP_EC->text().trimmed();
    if (!regroupement.isEmpty()
        && !KWEBdd::ExisteValeur(QStringLiteral("DB_D_COMPTA"), QStringLiteral("REGROUPEMENT"), QStringLiteral("REG_CODE"),
                                 regroupement)) {
        if (KweMessageDlg::Afficher(QStringLiteral("Le code regroupement saisi n'existe pas !\r\nVoulez-vous le créer ?"),
                                    mtInformation, mbYesNo)
            == mrNo) {
            PageControlModifCpt->setCurrentWidget(TabSheetCompte);
            DBEditCPT_REGROUP_EC->setFocus();
            return 0;
        }
        TFormGestionRegroupementPC fenetre(this);
        fenetre.SetCodeAjout(regroupement);
        fenetre.ShowModal();
    }
    int resultat = mrOk;
    Enregistrer(resultat);
    return resultat;
}

void TFormModifCompte::AffecterSiDifferent(const QString& Champ, const QString& Valeur)
{
    TField* f = FTableCOMPTE->FieldByName(Champ);
    if (f->AsString() != Valeur) {
        ModeEdition();
        f->SetAsString(Valeur);
    }
}

namespace {

// What a save put in the row before its block: written again in full when the block is undone
// after the row went out (the table then believes it stored), so that the next save stores it.
struct TSaisieCompte {
    TDataSetState Etat = dsBrowse;
    std::vector<std::pair<QString, Variant>> Valeurs;
    // The number the base held the row under when the save began.
    QString Numero;

    explicit TSaisieCompte(TKWETable& T) : Etat(T.State())
    {
        // What the controls hold goes into the row first, as a write would take it.
        if (Etat == dsEdit || Etat == dsInsert)
            T.UpdateRecord();
        for (int i = 0; i < T.FieldCount(); ++i)
            if (TField* f = T.Fields()[i]; f->FieldKind() == fkData)
                Valeurs.emplace_back(f->FieldName(), f->AsVariant());
        Numero = T.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
    }

    void Retablir(TKWETable& T) const
    {
        if (T.State() == dsEdit || T.State() == dsInsert)
            T.Cancel();
        if (Etat == dsInsert) {
            // The row the table added is in no file.
            T.Refresh();
            T.Append();
        } else {
            // A renumbering undone: the table holds the row under the new number, which the base
            // does not; it is found again under the number the base holds.
            if (T.FieldByName(QStringLiteral("CPT_CODE"))->AsString() != Numero) {
                T.Refresh();
                if (!T.Locate(QStringLiteral("CPT_CODE"), Variant(Numero), {}))
                    throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(Numero));
            }
            T.Edit();
        }
        for (const auto& [nom, valeur] : Valeurs)
            if (TField* f = T.FindField(nom); f && !f->ReadOnly())
                f->SetAsVariant(valeur);
    }
};

// How many times in all a save whose COMMIT reply was lost, found not stored, is written.
constexpr int KEssaisEnregistrement = 4;

bool DossierSurServeur(TKWEDataBase* Base)
{
    return Base->Moteur() && Base->Moteur()->NomMoteur() == QLatin1String("MySQL");
}

}   // namespace

void TFormModifCompte::Enregistrer(int& Resultat)
{
    TKWETable& t = *FTableCOMPTE;
    const QString numero = EditCompte->text();
    // The account and what follows it in the dossier are written in one block, in the writers'
    // turn of the dossier: a synchronisation or another workstation's writer that holds the file
    // is waited for behind the waiting window before anything is written. A wait given up (by the
    // person or at its bound, the reason shown), or any failure inside the block, leaves nothing
    // stored, and the window stays open with what was typed.
    const QString objet = QStringLiteral("Enregistrement du compte \"%1\"").arg(numero);
    const TTourEcritureBase::TObjet objetEcriture(objet);
    std::optional<TTourEcritureDossier> tour;
    try {
        tour.emplace(objet);
    } catch (const EAttenteAbandonnee& e) {
        KweMessageDlg::Afficher(e.Message(), mtWarning, {mbOK});
        Resultat = 0;
        return;
    }
    const auto issueInconnue = [&numero](const QString& Serveur) {
        KweMessageDlg::Afficher(QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue pendant l'enregistrement du "
                                               "compte, et le serveur n'a pas pu être joint ensuite pour savoir s'il a été enregistré. "
                                               "Vérifiez que le serveur est en marche, puis cherchez le compte \"%2\" dans le plan "
                                               "comptable avant de l'enregistrer de nouveau.")
                                    .arg(Serveur, numero),
                                mtWarning, {mbOK});
    };
    // What a stored save does once committed: the tables read again and the online copy, then
    // the marks written only to settle it taken away (one the copy is owed stays until the copy
    // holds the row; a failure leaves a mark the next send finds the copy holding).
    const auto suivre = [&](bool Creation, bool Renumerote, bool Change, const QStringList& Jetons) {
        // The account is stored: what follows and fails says so (a wait there is a read's).
        const TTourEcritureBase::TObjet objetSuite(QStringLiteral("Lecture du compte \"%1\"").arg(numero));
        if (CrochetEnregistrement)
            CrochetEnregistrement(TEtapeEnregistrement::Valide);
        try {
            SuiteEnregistrementApresValidation(Creation, Renumerote, Change);
        } catch (const Exception& e) {
            KweMessageDlg::Afficher(e.Message(), mtWarning, {mbOK});
            Resultat = 2;
        }
        for (const QString& j : Jetons)
            try {
                OublierCompteWebDu(j);
            } catch (const std::exception& e) {
                KWELog::Signaler(
                    QStringLiteral("Enregistrement du compte \"%1\" : marque non effacée (%2)").arg(numero, QString::fromUtf8(e.what())));
            }
    };
    // A save of this window whose outcome the server could not tell is settled before anything
    // else: stored, it is followed up (and what was typed since is saved over it); not stored,
    // its row goes back to what was typed then and is written whole below.
    bool creationPrecedente = false;
    QStringList jetonsPrecedents;
    if (FEnregistrementIncertain) {
        const TEnregistrementIncertain precedent = *FEnregistrementIncertain;
        const std::optional<bool> enregistre = CompteWebDuEnregistre(precedent.Jeton);
        if (!enregistre) {
            issueInconnue(precedent.Serveur);
            Resultat = 0;
            return;
        }
        FEnregistrementIncertain.reset();
        if (*enregistre) {
            KWELog::Signaler(QStringLiteral("Enregistrement du compte \"%1\" : enregistré par la validation précédente, dont la réponse "
                                            "avait été perdue")
                                 .arg(numero));
            if (!precedent.MarqueDue)
                jetonsPrecedents << precedent.Jeton;
            if (t.State() == dsBrowse) {
                suivre(precedent.Creation, precedent.Renumerote, precedent.Change, jetonsPrecedents);
                return;
            }
            creationPrecedente = precedent.Creation;
        } else {
            KWELog::Signaler(QStringLiteral("Enregistrement du compte \"%1\" : non enregistré par la validation précédente, dont la "
                                            "réponse avait été perdue ; écrit de nouveau en entier")
                                 .arg(numero));
            try {
                precedent.RetablirSaisie();
            } catch (const std::exception& r) {
                KWELog::Signaler(QStringLiteral("Enregistrement du compte : saisie non rétablie (%1)").arg(QString::fromUtf8(r.what())));
                KweMessageDlg::Afficher(ETransactionInterrompue::Texte(ETransactionInterrompue::TCause::LiaisonPerdue), mtWarning,
                                        {mbOK});
                Resultat = 2;
                return;
            }
        }
    }
    // The row of a save whose server stopped answering, given back first (the person has typed
    // nothing into it since).
    if (FRetablirSaisie) {
        const std::function<void()> retablir = std::exchange(FRetablirSaisie, nullptr);
        if (t.State() == dsBrowse) {
            try {
                retablir();
            } catch (const std::exception& e) {
                FRetablirSaisie = retablir;
                const auto* k = dynamic_cast<const Exception*>(&e);
                KweMessageDlg::Afficher(k ? k->Message() : QString::fromUtf8(e.what()), mtWarning, {mbOK});
                Resultat = 0;
                return;
            }
        }
    }
    const bool modification = t.State() != dsInsert;
    const bool renumerote = modification && numero != EnregDetailOrigineCompte.CptCodeNum;
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    const TSaisieCompte saisie(t);
    bool creation = false, change = false, publie = false;
    // The save's mark (NoterCompteWebDu): on a server, every save writes one in its block, so that
    // a save whose COMMIT reply is lost is found stored or not before anything is told; it stays
    // as the online copy's due when the copy must take the change, else it goes once the save is
    // followed up.
    QString jeton;
    bool marqueDue = false;
    for (int essai = 1;; ++essai) {
        bool sortie = false;
        creation = change = marqueDue = false;
        jeton.clear();
        // The block runs in one transaction of the dossier (on a server, the block's statements
        // are sent inside it): the row read when the window opened is read again by its first
        // write, on a server locked until the commit, so that another workstation's change since
        // is refused, never written over.
        std::optional<TTransactionBase> transaction;
        try {
            const bool serveur = DossierSurServeur(base);
            publie = modification && DossierPublieWeb(true);
            if (publie || serveur)
                PreparerComptesWebDus();
            transaction.emplace(*base, TTransactionBase::TEnvoi::Groupe);
            if (t.State() == dsEdit) {
                t.Post();
                sortie = true;
            }
            if (CrochetEnregistrement)
                CrochetEnregistrement(TEtapeEnregistrement::EntreLesEcritures);
            AffecterSiDifferent(QStringLiteral("CPT_CODE"), numero);
            AffecterSiDifferent(QStringLiteral("CPT_CATEG"), QString(EditCompte->Categorie()));
            const auto masquee = [&](int Colonne) {
                return ColonneTVAMasquee(&t, Colonne, FLstRacinesTTC, FLstRacinesInv6, FLstRacinesAchatsFranchise, numero, nullptr,
                                         nullptr);
            };
            AffecterSiDifferent(QStringLiteral("CPT_COMPTE_REF"), masquee(2) ? QString() : EditCompteCompteRef->text());
            AffecterSiDifferent(QStringLiteral("TVA_CODE"), masquee(4) ? QString() : EditTVA_CODE->text().trimmed());
            if (FaireMajCptHtAuto) {
                ModeEdition();
                t.FieldByName(QStringLiteral("CPT_HT_AUTO"))->SetAsBoolean(CptHtAuto);
            }
            creation = t.State() == dsInsert;
            if (t.State() == dsEdit || t.State() == dsInsert) {
                t.Post();
                sortie = true;
            }
            if (modification) {
                const auto texte = [&](const char* Champ) { return TexteChamp(t, Champ); };
                const auto booleen = [&](const char* Champ) { return BooleenChamp(t, Champ); };
                const TEnregDetailOrigineCompte& o = EnregDetailOrigineCompte;
                change = FaireMajCptHtAuto || texte("CPT_CATEG") != o.CptCateg || texte("CPT_LIB") != o.CptLib
                         || texte("CPT_LETTRABLE") != o.CptLettrable || texte("CPT_JNL_CENTR") != o.CptJnlCentr
                         || texte("CPT_ACT") != o.CptAct || texte("CPT_REGROUP_EC") != o.CptRegroupEC
                         || texte("TVA_CODE") != o.CptTvaCode || texte("CPT_COMPTE_REF") != o.CptCompteRef
                         || booleen("CPT_INTERDIT_SAISIE") != o.CptInterditSaisie || texte("CPT_ANA") != o.CptAna
                         || texte("CR_CODE") != o.CrCode || booleen("CPT_INTRA_COMM") != o.CptIntraComm
                         || texte("CPT_TYPE_TVA") != o.CptTypeTVA || texte("CPT_ECR_TYPE") != o.CptEcrType
                         || texte("CPT_POSTE_LIB") != o.CptPosteLib || booleen("CPT_CH_LIBRE1") != o.CptChampLibre1
                         || booleen("CPT_CH_LIBRE2") != o.CptChampLibre2;
            }
            // A change the online copy must take is marked with the account: a save stopped once
            // committed leaves the copy owing it.
            marqueDue = publie && change;
            if (marqueDue || serveur)
                jeton = NoterCompteWebDu(numero);
            SuiteEnregistrementDossier(!modification);
            if (CrochetEnregistrement)
                CrochetEnregistrement(TEtapeEnregistrement::AvantValidation);
            transaction->Valider();
        } catch (const EValidationIncertaine& e) {
            // The COMMIT's reply was lost: the save's mark says whether it is stored before
            // anyone is told.
            const std::optional<bool> enregistre = jeton.isEmpty() ? std::nullopt : CompteWebDuEnregistre(jeton);
            if (enregistre.value_or(false)) {
                KWELog::Signaler(QStringLiteral("Enregistrement du compte \"%1\" : enregistré, la réponse du serveur à sa validation "
                                                "ayant été perdue")
                                     .arg(numero));
                break;
            }
            if (!enregistre) {
                // Not known: the table keeps the row as the save wrote it, which the window
                // shows; the next save finds out first what became of this one.
                FEnregistrementIncertain = TEnregistrementIncertain{jeton, e.Serveur(), creation || creationPrecedente, renumerote,
                                                                    change, marqueDue, [saisie, &t] { saisie.Retablir(t); }};
                issueInconnue(e.Serveur());
                Resultat = 0;
                return;
            }
            // Not stored: nothing of the block is in the dossier, and the row goes back to the
            // window as it was typed, to be written again whole, as after a deadlock.
            bool retablie = true;
            try {
                saisie.Retablir(t);
            } catch (const std::exception& r) {
                retablie = false;
                KWELog::Signaler(QStringLiteral("Enregistrement du compte : saisie non rétablie (%1)").arg(QString::fromUtf8(r.what())));
            }
            if (retablie && essai < KEssaisEnregistrement) {
                KWELog::Signaler(QStringLiteral("Enregistrement du compte \"%1\" : non enregistré, la liaison avec le serveur ayant "
                                                "été perdue pendant sa validation ; écrit de nouveau en entier")
                                     .arg(numero));
                continue;
            }
            KweMessageDlg::Afficher(ETransactionInterrompue::Texte(ETransactionInterrompue::TCause::LiaisonPerdue), mtWarning, {mbOK});
            Resultat = retablie ? 0 : 2;
            return;
        } catch (const std::exception& e) {
            // Nothing of the block is kept (Annuler never raises).
            if (transaction)
                transaction->Annuler();
            // Nothing stored: the row is given back to the window as it was typed (the window shows
            // it still; a server out of reach has it given back at the next save).
            if (sortie) {
                try {
                    saisie.Retablir(t);
                } catch (const std::exception& r) {
                    KWELog::Signaler(
                        QStringLiteral("Enregistrement du compte : saisie non rétablie (%1)").arg(QString::fromUtf8(r.what())));
                    FRetablirSaisie = [this, saisie] { saisie.Retablir(*FTableCOMPTE); };
                }
            }
            if (const auto* abandon = dynamic_cast<const EAttenteAbandonnee*>(&e)) {
                KweMessageDlg::Afficher(abandon->Message(), mtWarning, {mbOK});
                Resultat = 0;
                return;
            }
            // A server that stopped answering, or whose link was lost: said once, in its words, and
            // the window stays with what was typed (nothing more is asked of that server now).
            const auto* interrompue = dynamic_cast<const ETransactionInterrompue*>(&e);
            const auto* mysql = dynamic_cast<const EMySQL*>(&e);
            if ((interrompue && interrompue->Cause() == ETransactionInterrompue::TCause::LiaisonPerdue)
                || (mysql && TMySQLConnexion::ServeurInjoignable(mysql->Code()))) {
                KweMessageDlg::Afficher(interrompue ? interrompue->Message() : mysql->Message(), mtWarning, {mbOK});
                Resultat = 0;
                return;
            }
            const auto* k = dynamic_cast<const Exception*>(&e);
            const QString message = k ? k->Message() : QString::fromUtf8(e.what());
            if (t.FieldByName(QStringLiteral("CPT_LIB"))->AsString().trimmed().isEmpty()) {
                KweMessageDlg::Afficher(QStringLiteral("Le compte doit avoir un intitulé !"), mtWarning, {mbOK});
                Resultat = 0;
            } else if ((!modification || renumerote)
                       && KWEBdd::ExisteValeur(QStringLiteral("DB_D_COMPTA"), QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"),
                                               numero)) {
                KweMessageDlg::Afficher(QStringLiteral("Le compte indiqué existe déjà !"), mtWarning, {mbOK});
                Resultat = 0;
            } else {
                KweMessageDlg::Afficher(message, mtError, {mbOK});
                Resultat = 2;
            }
            return;
        }
        break;
    }
    QStringList jetons = jetonsPrecedents;
    if (!jeton.isEmpty() && !marqueDue)
        jetons << jeton;
    suivre(creation || creationPrecedente, renumerote, change, jetons);
}

void TFormModifCompte::SuiteEnregistrementDossier(bool Creation)
{
    const QString numero = EditCompte->text();
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    const QString categorie = QString(EditCompte->Categorie());
    const bool AnalytiqueRetire = ClasseCompteAvecAnalytique(numero) && AnalytiqueActive && !CheckBoxGestionAnalytique->isChecked()
                                  && EnregDetailOrigineCompte.CptAna == QStringLiteral("O");
    if (!Creation && QString(CategorieCompte(CompteOrigine)) != categorie
        && KWEBdd::ExisteValeur(base, QStringLiteral("BALANCE"), QStringLiteral("CPT_CODE"), numero))
        ExecuterDossierCompte(QStringLiteral("UPDATE BALANCE SET CPT_CATEG = :AUTRE WHERE CPT_CODE = :CPT_CODE"), numero, categorie);
    if (categorie == QStringLiteral("G") && FSuivi.ModificationUnite) {
        ExecuterDossierCompte(QStringLiteral("DELETE * FROM UNITE_COMPTE WHERE CPT_CODE = :CPT_CODE"), numero);
        if (FSuivi.QuantiteOui)
            for (const auto& [unites, rang] : {std::pair{&FSuivi.Unites1, 1}, std::pair{&FSuivi.Unites2, 2}})
                for (const QString& u : *unites)
                    ExecuterDossierCompte(QStringLiteral("INSERT INTO UNITE_COMPTE VALUES (:CPT_CODE, :AUTRE, %1)").arg(rang), numero, u);
    }
    // An account taken out of analytic management loses the analytic rows of its lines.
    if (AnalytiqueRetire) {
        TAttente attente(this);
        attente.setObjectName(QStringLiteral("AttenteSupAna"));
        attente.SetTitre(QStringLiteral("Patientez"));
        attente.SetTexte(QStringLiteral("Suppression de l'anlaytique sur le compte %1").arg(numero));
        std::exception_ptr erreur;
        attente.SurTraitement = [&](QObject*) {
            try {
                SupprimerAnalytiqueCompteDossier(numero);
            } catch (...) {
                erreur = std::current_exception();
            }
        };
        attente.Executer();
        if (erreur)
            std::rethrow_exception(erreur);
    }
    if (FSuivi.SupprimerChampsLibres) {
        for (const auto& [coche, n] : {std::pair{FSuivi.ChampLibre1, 1}, std::pair{FSuivi.ChampLibre2, 2}})
            if (!coche) {
                ExecuterDossierCompte(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_CHAMP_LIBRE%1 = \"\" WHERE LE_CHAMP_LIBRE%1 "
                                                     "<> \"\" AND CPT_CODE = :CPT_CODE")
                                          .arg(n),
                                      numero);
                ExecuterDossierCompte(QStringLiteral("UPDATE HISTO_LIGNE_ECRITURE SET HLE_CHAMP_LIBRE%1 = \"\" WHERE "
                                                     "HLE_CHAMP_LIBRE%1 <> \"\" AND CPT_CODE = :CPT_CODE")
                                          .arg(n),
                                      numero);
            }
    }
    // The post note.
    ValiderNotePoste();
    // The fixed-asset settings, under the number saved.
    if (TKWETable* pci = FrameParamCompteImmo->TablePCI(); pci->Active() && pci->State() != dsBrowse) {
        if (pci->FieldByName(QStringLiteral("CPT_CODE"))->AsString() != numero)
            pci->FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(numero);
        FrameParamCompteImmo->Valider();
    }
}

void TFormModifCompte::SuiteEnregistrementApresValidation(bool Creation, bool NumeroChange, bool Change)
{
    const QString numero = EditCompte->text();
    // Each step says what it could not do, the account itself being stored.
    const auto etape = [&numero](const QString& NonFait, const std::function<void()>& Faire) {
        try {
            Faire();
        } catch (const std::exception& e) {
            const auto* k = dynamic_cast<const Exception*>(&e);
            throw Exception(QStringLiteral("Le compte \"%1\" est enregistré, mais %2 :\r\n%3")
                                .arg(numero, NonFait, k ? k->Message() : QString::fromUtf8(e.what())));
        }
    };
    if (NumeroChange || Change || Creation)
        etape(QStringLiteral("les comptes affichés n'ont pas été relus"), [] { KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()}); });
    if (NumeroChange)
        etape(QStringLiteral("les écritures affichées n'ont pas été relues sous le nouveau numéro"), [] {
            // A closed table reads the new number when it is opened.
            std::vector<TKWETable*> ouvertes;
            for (TKWETable* t : {DataModuleBDDCompta()->TableLIGNE_ECRITURE(), DataModuleBDDCompta()->TableARCHIVAGE(),
                                 DataModuleBDDCompta()->TableARCHIVAGE_NOTES()})
                if (t && t->Active())
                    ouvertes.push_back(t);
            KWEBdd::RafraichirTables(ouvertes);
        });
    if (DossierPublieWeb(true)) {
        etape(QStringLiteral("la copie en ligne du compte n'a pas été mise à jour"),
              [&] { SynchroniserCompteWeb(Creation, numero, EnregDetailOrigineCompte.CptCodeNum, Change); });
        if (ClasseCompteAvecAnalytique(numero) && AnalytiqueActive && !CheckBoxGestionAnalytique->isChecked()
            && EnregDetailOrigineCompte.CptAna == QStringLiteral("O"))
            etape(QStringLiteral("l'analytique du compte n'a pas été supprimée de la copie en ligne"), [&] { SupprimerAnalytiqueCompteWeb(numero); });
    }
}
