// Closing the analytic split window: the checks that refuse an incomplete split, the hand-over of
// the split to the builder and, for the builder writing straight to the dossier base, the rewrite
// of the line's ANALYTIQUE rows there and on the online copy.
#include "accounting/fenetres/analytique/F_SaisieAna.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <QTableWidget>
#include <algorithm>

namespace {

// A chain "N1/N2/N3" back into its codes.
void DereviserChaine(const QString& Chaine)
{
    const int a = int(Chaine.indexOf(QLatin1Char('/')));
    const int b = a < 0 ? -1 : int(Chaine.indexOf(QLatin1Char('/'), a + 1));
    const QString n1 = a < 0 ? Chaine : Chaine.left(a);
    const QString n2 = a < 0 ? QString() : b < 0 ? Chaine.mid(a + 1) : Chaine.mid(a + 1, b - a - 1);
    const QString n3 = b < 0 ? QString() : Chaine.mid(b + 1);
    SupprimerSectionAnaRev(n1, n2, n3);
}

}  // namespace

bool TFormSaisieAna::DoCloseQuery()
{
    if (FModifEnCours) {
        KweMessageDlg::Afficher(QStringLiteral("Veuillez valider la ligne en cours !"), mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    if (FSolde != Currency()) {
        KweMessageDlg::Afficher(QStringLiteral("La somme des répartitions doit être égale au montant de la ligne d'écriture !"),
                                mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    if (AuMoinsUneModif && !FLignesAna.empty()) {
        // A failed hand-over keeps the window open; the next accepted close repeats it whole.
        try {
            TransmettreAnalytique();
        } catch (const EAbort&) {
            return false;
        } catch (const EAttenteAbandonnee& e) {
            // Nothing stored: the window keeps the split as typed.
            KweMessageDlg::Afficher(e.Message(), mtWarning, TMsgDlgButtons{mbOK});
            return false;
        } catch (const Exception& e) {
            KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
            return false;
        }
    }
    if (!TFicheBDD::DoCloseQuery())
        return false;
    AuMoinsUneModif = false;
    OrigineAnaLECode = -1;
    FSynchronisationAFaire = true;
    return true;
}

void TFormSaisieAna::TransmettreAnalytique()
{
    if (!FGenererEcritureAna)
        throw EAbort(QString());
    IGenererEcriture& g = *FGenererEcritureAna;
    auto* locale = dynamic_cast<ISynchronisationSaisieAna*>(&g);
    // The line's previous split is dropped.
    if (const std::shared_ptr<IListeAnalytique> liste = g.Lignes(IndexLgnGE).ListeAnalytique)
        liste->Clear();
    // The rows handed to the builder in the order they were entered. A builder writing to the
    // dossier stores each at once: when one fails (a wait for the file given up), those already
    // stored go again.
    const TTourEcritureBase::TObjet objet(QStringLiteral("Enregistrement de la ventilation analytique"));
    try {
        GrilleAna->setUpdatesEnabled(false);
        struct TReprise {
            QTableWidget* Grille;
            ~TReprise() { Grille->setUpdatesEnabled(true); }
        } reprise{GrilleAna};
        std::vector<const TLigneSaisieAna*> lignes;
        for (const TLigneSaisieAna& l : FLignesAna)
            lignes.push_back(&l);
        std::sort(lignes.begin(), lignes.end(), [](auto a, auto b) { return a->ID < b->ID; });
        for (const TLigneSaisieAna* l : lignes)
            g.AjouterAnalytique(IndexLgnGE, l->ANA_N1, l->ANA_N2, l->ANA_N3, l->SEC_LIB, l->ANA_DEB_ORG, l->ANA_CRE_ORG, false,
                                l->ANA_QTE, l->ANA_QTE2);
    } catch (...) {
        if (!locale)
            RetirerRangeesTransmises(g.Lignes(IndexLgnGE));
        throw;
    }
    // A memory builder copies the entry to the dossier, then the sections' reviews are undone.
    if (locale) {
        const int ecrCode = g.Ecriture().ECR_CODE;
        if (ecrCode >= 0 && FSynchronisationAFaire) {
            locale->Synchroniser(false, ecrCode);
            if (!ListeSectionADereviserLocal.empty()) {
                TTransactionBase bloc(*DataModuleBDDCompta()->DatabaseD_COMPTA());
                for (const QString& chaine : ListeSectionADereviserLocal)
                    DereviserChaine(chaine);
                bloc.Valider();
            }
        }
        return;
    }
    // A builder writing to the dossier has stored each row handed to it at once (its own
    // inserts need the row codes, which a transaction of the file engines cannot give): when the
    // rewrite fails, those rows go again, so that the line keeps the split it had stored.
    try {
        ReecrireAnalytiqueDossier(g.Lignes(IndexLgnGE));
    } catch (...) {
        RetirerRangeesTransmises(g.Lignes(IndexLgnGE));
        throw;
    }
    MajAnalytiqueCopieEnLigne();
}

void TFormSaisieAna::RetirerRangeesTransmises(const TLigneEcriture& Ligne)
{
    try {
        const int nb = Ligne.ListeAnalytique ? Ligne.ListeAnalytique->Count() : 0;
        for (int i = 0; i < nb; ++i) {
            const int code = Ligne.ListeAnalytique->Analytique(i).ANA_CODE;
            if (code > 0)
                ExecuterDossier(QStringLiteral("DELETE FROM ANALYTIQUE WHERE ANA_CODE = :ANA_CODE"),
                                [&](TParametresInstruction& p) { p(QStringLiteral("ANA_CODE")).SetAsInteger(code); },
                                TModeInstruction::Executer);
        }
        // The online copy takes the dossier's rows of the line again.
        if (DossierPublieWeb(false))
            ExecuterEnLigne([this] { MajAnalytiqueServeur(LECodeEnCours); });
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("Saisie analytique : les lignes transmises de la ligne %1 n'ont pu être retirées : %2")
                             .arg(LECodeEnCours)
                             .arg(e.Message()));
    }
}

void TFormSaisieAna::ReecrireAnalytiqueDossier(const TLigneEcriture& Ligne)
{
    {
        // Rolled back on error: the stored split stays whole until a close succeeds (within the
        // hand-over's transaction, which commits it).
        const TTourEcritureBase::TObjet objet(QStringLiteral("Enregistrement de la ventilation analytique"));
        TTransactionBase bloc(*DataModuleBDDCompta()->DatabaseD_COMPTA());
        ExecuterDossier(QStringLiteral("DELETE FROM ANALYTIQUE WHERE LE_CODE = :LE_CODE"),
                        [&](TParametresInstruction& p) { p(QStringLiteral("LE_CODE")).SetAsInteger(LECodeEnCours); },
                        TModeInstruction::Executer);
        const int nb = Ligne.ListeAnalytique ? Ligne.ListeAnalytique->Count() : 0;
        for (int i = 0; i < nb; ++i) {
            const TAnalytique a = Ligne.ListeAnalytique->LAnalytique(i);
            // The codes as typed, bound: a quote in them is stored as it is.
            ExecuterDossier(QStringLiteral("INSERT INTO ANALYTIQUE (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_CRE_ORG, ANA_DEB_PIV, "
                                           "ANA_CRE_PIV, LE_CODE, ANA_QTE, ANA_QTE2) VALUES (:ANA_N1, :ANA_N2, :ANA_N3, "
                                           ":ANA_DEB_ORG, :ANA_CRE_ORG, :ANA_DEB_PIV, :ANA_CRE_PIV, :LE_CODE, :ANA_QTE, "
                                           ":ANA_QTE2)"),
                            [&](TParametresInstruction& p) {
                                p(QStringLiteral("ANA_N1")).SetAsString(a.ANA_N1);
                                p(QStringLiteral("ANA_N2")).SetAsString(a.ANA_N2);
                                p(QStringLiteral("ANA_N3")).SetAsString(a.ANA_N3);
                                p(QStringLiteral("ANA_DEB_ORG")).SetAsCurrency(a.ANA_DEB);
                                p(QStringLiteral("ANA_CRE_ORG")).SetAsCurrency(a.ANA_CRE);
                                p(QStringLiteral("ANA_DEB_PIV")).SetAsCurrency(a.ANA_DEB_PIV);
                                p(QStringLiteral("ANA_CRE_PIV")).SetAsCurrency(a.ANA_CRE_PIV);
                                p(QStringLiteral("LE_CODE")).SetAsInteger(LECodeEnCours);
                                p(QStringLiteral("ANA_QTE")).SetAsCurrency(a.ANA_QTE);
                                p(QStringLiteral("ANA_QTE2")).SetAsCurrency(a.ANA_QTE2);
                            },
                            TModeInstruction::Inserer);
        }
        for (const QString& chaine : ListeSectionADereviser)
            DereviserChaine(chaine);
        bloc.Valider();
    }
}

void TFormSaisieAna::MajAnalytiqueCopieEnLigne()
{
    if (DossierPublieWeb(false)) {
        TAttente attente(this);
        attente.setObjectName(QStringLiteral("AttenteMajAnalytiqueBrivola"));
        attente.SetTitre(QStringLiteral("Patientez"));
        attente.SetTexte(QStringLiteral("Traitement en cours..."));
        const int leCode = LECodeEnCours;
        attente.SurTraitement = [leCode](QObject*) { MajAnalytiqueServeur(leCode); };
        attente.Executer();
    }
}
