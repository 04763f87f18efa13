// The direct builder's closing operations: validation (controls, IN block or collaborator stamp,
// line order and conversion-gap line), cancellation of a stored entry, and the analytic settings
// that follow a generation.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_NumerotationComptes.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"

#include <algorithm>
#include <memory>
#include <set>

namespace genecr_validation {

TGenererEcriture::TLiaisonBaseClassement& LiaisonBaseClassement()
{
    static TGenererEcriture::TLiaisonBaseClassement l = [](TKWEDataBase& Base) {
        if (!PreparerConnexionMySQLDossier(&Base, false, false, false))
            throw EGestion(QStringLiteral("La copie en ligne du dossier n'est pas joignable !"));
    };
    return l;
}

TKWETable& Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

// Opens a transaction block on the dossier base and closes it whatever happens; a block already
// open (the entry's transaction) is joined and left to its owner.
class TBlocDossier {
public:
    TBlocDossier() : FBase(DataModuleBDDCompta()->DatabaseD_COMPTA())
    {
        if (FBase->Moteur() && FBase->Moteur()->BlocTransactionnelActif())
            FBase = nullptr;
        else
            FBase->DebutBlocTransactionnel(false);
    }
    ~TBlocDossier()
    {
        if (FBase)
            FBase->FinBlocTransactionnel();
    }
    TBlocDossier(const TBlocDossier&) = delete;
    TBlocDossier& operator=(const TBlocDossier&) = delete;

private:
    TKWEDataBase* FBase;
};

}  // namespace genecr_validation

TErreurEcriture TGenererEcriture::Valider(bool MajAutoCollaborateur)
{
    // A refused entry stays open for the caller to mend.
    const TErreurEcriture r = ControlerValidation();
    if (r != eeOk)
        return r;
    // Checked once (a person may have answered their questions): written again with the whole
    // entry when the server ended it, the entry is not checked again.
    Reprendre([&] {
        EcrireValidation(MajAutoCollaborateur);
        ValiderTransactionEcriture();
    });
    return r;
}

TErreurEcriture TGenererEcriture::ValiderDansTransaction(bool MajAutoCollaborateur)
{
    const TErreurEcriture r = ControlerValidation();
    if (r == eeOk)
        EcrireValidation(MajAutoCollaborateur);
    return r;
}

TErreurEcriture TGenererEcriture::ControlerValidation()
{
    auto verrou = VerrouDonnees();
    const TErreurEcriture r = ControlerEcriture();
    // In IN mode the entry only goes to the file.
    if (r == eeOk && ExportIN())
        EcrireFichierIN();
    return r;
}

void TGenererEcriture::EcrireValidation(bool MajAutoCollaborateur)
{
    if (ExportIN())
        return;
    auto verrou = VerrouDonnees();
    // The collaborator's stamp and the lines' order, in one block.
    {
        genecr_validation::TBlocDossier bloc;
        if (MajAutoCollaborateur) {
            PositionnerEcriture();
            TKWETable& e = *DataModuleBDDCompta()->TableECRITURE();
            TField* col = e.FieldByName(QStringLiteral("ECR_COL_SAI"));
            TField* date = e.FieldByName(QStringLiteral("ECR_DATE_SAI"));
            if (col->AsString() != CodeCollaborateurEnCours() || date->AsDateTime() != Date()) {
                KWEBdd::EditerEnreg(e);
                try {
                    col->SetAsString(CodeCollaborateurEnCours());
                    date->SetAsDateTime(Date());
                    e.Post();
                } catch (...) {
                    if (e.State() != dsBrowse && e.State() != dsInactive)
                        e.Cancel();
                    throw;
                }
            }
        }
        ClassementEcriture();
    }
    // The conversion-gap line, then the last checks.
    GenererEcartConversion();
    TerminerValidation();
}

void TGenererEcriture::ClassementEcriture()
{
    // Day on two digits, order on six, then the line code.
    std::vector<std::pair<QString, size_t>> cles;
    cles.reserve(ListeLigneEcr.size());
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i) {
        const TLigneEcriture& l = *ListeLigneEcr[i];
        cles.emplace_back(QString::asprintf("%.*d%.*d%d", 2, int(l.LE_JOUR), 6, l.LE_ORDRE, l.LE_CODE), i);
    }
    std::sort(cles.begin(), cles.end());
    const bool publie = DossierPublieWeb(false);
    QStringList tuples;
    // One statement prepared once, its values bound for each row.
    std::unique_ptr<TKWERequeteRepetee> ordre;
    for (size_t k = 0; k < cles.size(); ++k) {
        const TLigneEcriture& l = *ListeLigneEcr[cles[k].second];
        if (l.LE_ORDRE == int(k))
            continue;
        if (!ordre)
            ordre = std::make_unique<TKWERequeteRepetee>(
                *DataModuleBDDCompta()->DatabaseD_COMPTA(),
                QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_ORDRE = :LE_ORDRE WHERE LE_CODE = :LE_CODE"));
        ordre->ParamByName(QStringLiteral("LE_ORDRE")).SetAsInteger(int(k));
        ordre->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(l.LE_CODE);
        ordre->Executer();
        if (publie)
            tuples.append(QString::asprintf("select %d as LE_CODE, %d as LE_ORDRE", l.LE_CODE, int(k)));
    }
    if (tuples.isEmpty() || !publie)
        return;
    // On the online copy in one statement, run by a thread of the dossier on a connection of its
    // own (the closing of the dossier waits for it); its failure is logged and does not undo the
    // local order.
    const QString sql = QString::asprintf("update LIGNE_ECRITURE LE set LE.LE_ORDRE = coalesce((  select LE_ORDRE   from "
                                          "(%s) LignesDravel   where LE.LE_CODE_MDB = LignesDravel.LE_CODE), "
                                          "LE.LE_ORDRE) where LE.ECR_CODE = (select ECR_CODE from ECRITURE where "
                                          "ECR_CODE_MDB = %d)",
                                          qUtf8Printable(tuples.join(QStringLiteral(" union all "))),
                                          FEcriture.ECR_CODE);
    const int ecrCode = FEcriture.ECR_CODE;
    std::shared_ptr<TKWEDataBase> base;
    try {
        // The renumbering's own connection to the online copy.
        base = CreerBaseDeFil(QStringLiteral("DB_D_THREADCLASSEMENT"), genecr_validation::LiaisonBaseClassement());
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Classement de l'écriture %1 sur la copie en ligne : %2")
                             .arg(ecrCode)
                             .arg(QString::fromUtf8(e.what())));
        return;
    }
    // Once the entry's rows are committed on the copy.
    ApresEcritureEnLigne([base = std::move(base), sql, ecrCode]() mutable {
        // Made here, used only by the thread from now on.
        base->Adopter();
        try {
            if (!base->Connected())
                base->Open();
            KWEBdd::ExecuterSQL(base.get(), sql);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Classement de l'écriture %1 sur la copie en ligne : %2")
                                 .arg(ecrCode)
                                 .arg(QString::fromUtf8(e.what())));
        }
        try {
            base.reset();
        } catch (...) {
            KWELog::Signaler(QStringLiteral("Classement de l'écriture %1 : fermeture de la connexion").arg(ecrCode));
        }
    });
}

TGenererEcriture::TLiaisonBaseClassement TGenererEcriture::DefinirLiaisonBaseClassement(TLiaisonBaseClassement Liaison)
{
    TLiaisonBaseClassement ancienne = std::move(genecr_validation::LiaisonBaseClassement());
    genecr_validation::LiaisonBaseClassement() = std::move(Liaison);
    return ancienne;
}

Currency TGenererEcriture::SoldePivotLignesEnBase()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QString::asprintf("SELECT LE_DEB_PIV, LE_CRE_PIV, LE_CONV FROM LIGNE_ECRITURE WHERE "
                                                    "(ECR_CODE = %d)",
                                                    FEcriture.ECR_CODE));
    Currency solde;
    for (; !q->Eof(); q->Next())
        if (!q->FieldByName(QStringLiteral("LE_CONV"))->AsBoolean())
            solde = solde + q->FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency()
                    - q->FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
    return solde;
}

void TGenererEcriture::SupprimerEcartsConversionEnBase()
{
    struct TEcart {
        int Code, Jour;
        QString Compte;
        Currency Debit, Credit;
    };
    std::vector<TEcart> ecarts;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QString::asprintf("SELECT LE_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV, "
                                                        "LE_CONV FROM LIGNE_ECRITURE WHERE (ECR_CODE = %d)",
                                                        FEcriture.ECR_CODE));
        for (; !q->Eof(); q->Next())
            if (q->FieldByName(QStringLiteral("LE_CONV"))->AsBoolean())
                ecarts.push_back({q->FieldByName(QStringLiteral("LE_CODE"))->AsInteger(),
                                  q->FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(),
                                  q->FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
                                  q->FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(),
                                  q->FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency()});
    }
    const int nbJours = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const TEcart& e : ecarts) {
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            QString::asprintf("DELETE FROM LIGNE_ECRITURE WHERE (LE_CODE = %d)", e.Code));
        const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, std::clamp(e.Jour, 1, nbJours));
        AppliquerMouvement({.CptCode = e.Compte, .Debit = Currency() - e.Debit, .Credit = Currency() - e.Credit,
                            .DateEcr = date, .IgnorerRazVisasNp1 = FIgnorerRazVisasRevNp1, .ActiverCompte = true});
    }
    if (!ecarts.empty())
        genecr_validation::Ouverte(DataModuleBDDCompta()->TableLIGNE_ECRITURE()).Refresh();
}

void TGenererEcriture::GenererEcartConversion()
{
    FLigneEcartConv = TLigneEcartConv{};
    if (FEcriture.ECR_MON == MonnaieExerciceEnCours())
        return;
    // A gap stored by an earlier validation gives way to the one computed now.
    PositionnerEcriture();
    SupprimerEcartsConversionEnBase();
    const Currency ecart = SoldePivotLignesEnBase();
    if (ecart == Currency() || ListeLigneEcr.empty())
        return;
    // The gap's account.
    Currency debit, credit;
    QString libelle;
    const QString compte = CompteEcartConversion(ecart, debit, credit, libelle);
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // The gap row after the last line.
    const TLigneEcriture& derniere = *ListeLigneEcr.back();
    const int jour = derniere.LE_JOUR, ordre = derniere.LE_ORDRE + 1;
    PositionnerEcriture();
    TKWETable& t = genecr_validation::Ouverte(dm->TableLIGNE_ECRITURE());
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    KWEBdd::AjouterEnreg(t, int(ListeLigneEcr.size()));
    try {
        f("LE_JOUR")->SetAsInteger(jour);
        f("LE_LIB")->SetAsString(libelle);
        f("CPT_CODE")->SetAsString(compte);
        f("LE_ORDRE")->SetAsInteger(ordre);
        f("LE_DEB_ORG")->SetAsCurrency(Currency());
        f("LE_CRE_ORG")->SetAsCurrency(Currency());
        f("LE_DEB_PIV")->SetAsCurrency(debit);
        f("LE_CRE_PIV")->SetAsCurrency(credit);
        f("LE_CONV")->SetAsBoolean(true);
        f("LE_TAUX")->SetAsFloat(1);
        f("LE_DATE_TVA")->SetAsDateTime(0);
        f("ECR_CODE")->SetAsInteger(FEcriture.ECR_CODE);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse && t.State() != dsInactive)
            t.Cancel();
        throw;
    }
    const int code = f("LE_CODE")->AsInteger();
    // Its balance movement.
    const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS,
                                      std::min(jour, KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE)));
    AppliquerMouvement({.CptCode = compte, .Debit = debit, .Credit = credit, .DateEcr = date,
                        .IgnorerRazVisasNp1 = FIgnorerRazVisasRevNp1, .ActiverCompte = true});
    NoterLigneEcartConv(code, ordre, jour, compte, libelle, debit, credit);
}

void TGenererEcriture::TerminerValidation()
{
    if (FSurAvantValiderECRITURE) {
        PositionnerEcriture();
        FSurAvantValiderECRITURE(this);
    }
    if (ListeLigneEcr.size() < 2)
        throw EGestion(QStringLiteral("L'écriture doit être composée d'au moins deux lignes !"));
    FDerNumEcrValidee = FEcriture.ECR_CODE;
}

void TGenererEcriture::Annuler()
{
    // An entry whose transaction the server ended (a deadlock, a lock wait timed out, the link
    // lost) holds nothing stored: it is rolled back and forgotten, no statement sent.
    if (FTransactionEcriture && FTransactionEcriture->Interrompue()) {
        AnnulerTransactionEcriture();
        ListeLigneEcr.clear();
        FEcriture = TEcriture{};
        return;
    }
    // A stored entry is taken back in one transaction of its own: its lines, their movements and
    // its header go together or not at all.
    if (!FTransactionEcriture && FEcriture.ECR_CODE > 0 && !ExportIN())
        OuvrirTransactionEcriture();
    try {
        AnnulerDansTransaction();
    } catch (...) {
        AnnulerTransactionEcriture();
        throw;
    }
    ValiderTransactionEcriture();
}

void TGenererEcriture::AnnulerDansTransaction()
{
    auto verrou = VerrouDonnees();
    if (FEcriture.ECR_CODE > 0 && !ExportIN()) {
        VerrouillerEnteteEcriture(FEcriture.ECR_CODE);
        // The lines, their movements taken back.
        while (!ListeLigneEcr.empty())
            SupprimerEnregLigne(int(ListeLigneEcr.size()) - 1);
        // The header, once no line is left.
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        TKWETable& t = genecr_validation::Ouverte(dm->TableECRITURE());
        if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {})
            || t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() != FEcriture.ECR_CODE)
            throw EGestion(QStringLiteral("Table écriture désynchronisée !"));
        // The gap row of an earlier validation is no cached line: it goes with its balance.
        SupprimerEcartsConversionEnBase();
        genecr_validation::Ouverte(dm->TableECRITURE());
        if (t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
            t.Delete();
        if (!FEcriture.ECR_REF.isEmpty()) {
            // The reference is outside text: bound.
            TKWERequeteRepetee q(*dm->DatabaseD_COMPTA(),
                                 QStringLiteral("UPDATE ECRITURE SET ECR_REF = :VIDE WHERE (ECR_REF = :REF)"));
            q.ParamByName(QStringLiteral("VIDE")).SetAsString(QString());
            q.ParamByName(QStringLiteral("REF")).SetAsString(QLatin1Char('>') + FEcriture.ECR_REF);
            q.Executer();
        }
        if (DossierPublieWeb(false) && !IgnorerSynchroMySQL())
            KWEBdd::ExecuterSQL(dm->MySQLDataBaseDB_D_COMPTA(),
                                QString::asprintf("DELETE FROM ECRITURE WHERE (ECR_CODE_MDB = %d)", FEcriture.ECR_CODE));
    }
    ListeLigneEcr.clear();
    FDerNumEcrValidee = -2;
}

void TGenererEcriture::MAJParametrageAnalytique()
{
    const std::set<QString> comptes = ComptesLignesAnalytiques(false);
    if (comptes.empty())
        return;
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& tc = genecr_validation::Ouverte(dm->TableCOMPTE());
    TKWETable& tp = genecr_validation::Ouverte(dm->TablePARAMETRE());
    genecr_validation::TBlocDossier bloc;
    for (const QString& c : comptes)
        MarquerCompteAnalytique(tc, tp, c);
}
