// Validation and cancellation of the memory builder's entry.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_NumerotationComptes.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEDataBase.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "data/noyau/U_KWETable.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"

#include <algorithm>

TErreurEcriture TGenererEcritureLocale::Valider(bool MajAutoCollaborateur)
{
    const TErreurEcriture r = ControlerEcriture();
    if (r != eeOk)
        return r;
    // In IN mode the entry only goes to the file: the last validated code stays as it was.
    if (ExportIN()) {
        EcrireFichierIN();
        return eeOk;
    }
    TKWEMemTable& e = KbmMemTableEcritureLocal;
    if (MajAutoCollaborateur && e.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {})) {
        TField* col = e.FieldByName(QStringLiteral("ECR_COL_SAI"));
        TField* date = e.FieldByName(QStringLiteral("ECR_DATE_SAI"));
        if (col->AsString() != CodeCollaborateurEnCours() || date->AsDateTime() != Date()) {
            e.Edit();
            col->SetAsString(CodeCollaborateurEnCours());
            date->SetAsDateTime(Date());
            e.Post();
        }
    }
    ClassementEcriture();
    GenererEcartConversion();
    if (FSurAvantValiderECRITURE)
        FSurAvantValiderECRITURE(this);
    if (NbLignes() < 2)
        throw EGestion(QStringLiteral("L'écriture doit être composée d'au moins deux lignes !"));
    FDerNumEcrValidee = FEcriture.ECR_CODE;
    return eeOk;
}

void TGenererEcritureLocale::ClassementEcriture()
{
    // Day on two digits, order on six, then the line code: the lines' order, numbered again from 0
    // in the memory rows only.
    std::vector<std::pair<QString, size_t>> cles;
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i) {
        const TLigneEcriture& l = *ListeLigneEcr[i];
        cles.emplace_back(QString::asprintf("%.*d%.*d%d", 2, int(l.LE_JOUR), 6, l.LE_ORDRE, l.LE_CODE), i);
    }
    std::sort(cles.begin(), cles.end());
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    for (size_t ordre = 0; ordre < cles.size(); ++ordre) {
        const TLigneEcriture& l = *ListeLigneEcr[cles[ordre].second];
        if (l.LE_ORDRE == int(ordre) || !t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {}))
            continue;
        t.Edit();
        t.FieldByName(QStringLiteral("LE_ORDRE"))->SetAsInteger(int(ordre));
        t.Post();
    }
}

void TGenererEcritureLocale::GenererEcartConversion()
{
    FLigneEcartConv = TLigneEcartConv{};
    if (FEcriture.ECR_MON == MonnaieExerciceEnCours())
        return;
    AttendreSynchroEcriture();
    // The gap of this entry's rows only: in multi mode the table also holds other entries, whose
    // own gaps are not this entry's to balance.
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    Currency ecart;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == FEcriture.ECR_CODE)
            ecart = ecart + t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency()
                    - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
    if (ecart == Currency() || ListeLigneEcr.empty())
        return;
    Currency debit, credit;
    QString libelle;
    const QString compte = CompteEcartConversion(ecart, debit, credit, libelle);
    const TLigneEcriture& derniere = *ListeLigneEcr.back();
    const int code = NouveauCodeLigne();
    const int jour = derniere.LE_JOUR, ordre = derniere.LE_ORDRE + 1;
    t.Append();
    try {
        t.FieldByName(QStringLiteral("LE_CODE"))->SetAsInteger(code);
        t.FieldByName(QStringLiteral("LE_JOUR"))->SetAsInteger(jour);
        t.FieldByName(QStringLiteral("LE_LIB"))->SetAsString(libelle);
        t.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(compte);
        t.FieldByName(QStringLiteral("LE_ORDRE"))->SetAsInteger(ordre);
        t.FieldByName(QStringLiteral("LE_DEB_PIV"))->SetAsCurrency(debit);
        t.FieldByName(QStringLiteral("LE_CRE_PIV"))->SetAsCurrency(credit);
        t.FieldByName(QStringLiteral("LE_CONV"))->SetAsBoolean(true);
        t.FieldByName(QStringLiteral("LE_TAUX"))->SetAsFloat(1);
        t.FieldByName(QStringLiteral("LE_DATE_TVA"))->SetAsDateTime(0);
        t.FieldByName(QStringLiteral("LE_REGL"))->SetAsString(QStringLiteral("R"));
        t.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(FEcriture.ECR_CODE);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse)
            t.Cancel();
        throw;
    }
    AjouterMouvementBalance(MouvementLigne(compte, debit, credit, DateLigneCoupee(jour)));
    NoterLigneEcartConv(code, ordre, jour, compte, libelle, debit, credit);
}

void TGenererEcritureLocale::Annuler()
{
    while (!ListeLigneEcr.empty())
        SupprimerEnregLigne(int(ListeLigneEcr.size()) - 1);
    if (!ExportIN()) {
        TKWEMemTable& e = KbmMemTableEcritureLocal;
        if (e.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
            e.Delete();
        const int reel = ObtenirEcrCodeDistant(FEcriture.ECR_CODE);
        if (reel != FEcriture.ECR_CODE && e.Locate(QStringLiteral("ECR_CODE"), Variant(reel), {}))
            e.Delete();
        KWERelationsCompta::SuppressionEnCascade(QStringLiteral("DB_D_COMPTA"), QStringLiteral("ECRITURE"),
                                                 {QString::number(reel)});
        if (!FEcriture.ECR_REF.isEmpty()) {
            // The reference is bound, never spliced into the statement.
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                          QStringLiteral("UPDATE ECRITURE SET ECR_REF = \"\" WHERE (ECR_REF = :REF)"),
                                          false);
            q->ParamByName(QStringLiteral("REF")).SetAsString(QLatin1Char('>') + FEcriture.ECR_REF);
            q->ExecSQL();
        }
    }
    FDerNumEcrValidee = -2;
}
