/*
 * Corrects data in the D_COMPTA dossier base, each step being an Executer that hands its work as a
 * lambda to ExecuterDossierDonnees and acts on the base it receives. The steps share no state, and
 * a return inside a lambda ends only that step's work. Corrections that loop over rows gather
 * codes or statements first and write once the loop is over. Two steps also cut the cabinet code
 * out of Param, and one of them reads the cabinet's setting from DB_C_COMPTA before it goes to the
 * dossier base.
 */
#include "schema/compta/U_MAJDonneesCorrigeesCompta.h"

#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

// Fixes the base name and the dossier link for the steps below, so that a step supplies only its
// Param and its work.
void ExecuterDossierDonnees(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

}   // namespace

void TMajModel2021::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        // The closing * accepts whatever follows the code in IM_INFO, so a row goes as soon as its
        // text begins with one of the three selections.
        for (const char* m : {"C2900", "C2901", "C2902"})
            ExecuterMAJCompta(Base, QStringLiteral("DELETE FROM INFOS_MODELE WHERE (IM_INFO LIKE \"SELECTION=%1*\")").arg(QLatin1String(m)));
    });
}

// With 320 codes this gives three statements, of 150, 150 and 20 codes. An empty list gives none,
// so an empty IN () is never produced. Colonne is put into the SQL as it stands and must be a
// column name of COMPTE, while the codes are quoted here.
QStringList InstructionsChampLibreCompta(const QString& Colonne, const QStringList& Codes)
{
    QStringList r;
    for (qsizetype i = 0; i < Codes.size(); i += 150) {
        QStringList lot;
        for (const QString& c : Codes.mid(i, 150))
            lot << LitteralMAJCompta(c);
        r << QStringLiteral("UPDATE COMPTE SET %1 = True WHERE CPT_CODE IN (%2)").arg(Colonne, lot.join(QLatin1Char(',')));
    }
    return r;
}

void TMajCptChampLibre::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        {
            // The accounts are marked only when the dossier has its free field switched on; a
            // missing settings row counts as switched off.
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PS_CHAMP_LIBRE1_GESTION FROM PARAMETRE_SAISIE"));
            if (q->Eof() || !q->FieldByName(QStringLiteral("PS_CHAMP_LIBRE1_GESTION"))->AsBoolean())
                return;
        }
        // DISTINCT applies to the pair of selected columns, so an account comes back once for each
        // different text. The sets bring it down to one code per account.
        QSet<QString> l1, l2;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT DISTINCT(CPT_CODE), HLE_CHAMP_LIBRE2 FROM HISTO_LIGNE_ECRITURE WHERE HLE_CHAMP_LIBRE1 <> \"\" OR "
                                                             "HLE_CHAMP_LIBRE2 <> \"\""));
             !q->Eof(); q->Next())
            if (!q->FieldByName(QStringLiteral("HLE_CHAMP_LIBRE2"))->AsString().isEmpty()) {
                l1.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
                l2.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
            }
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT DISTINCT(CPT_CODE), LE_CHAMP_LIBRE2 FROM LIGNE_ECRITURE WHERE LE_CHAMP_LIBRE1 <> \"\" OR "
                                                             "LE_CHAMP_LIBRE2 <> \"\""));
             !q->Eof(); q->Next()) {
            l1.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
            if (!q->FieldByName(QStringLiteral("LE_CHAMP_LIBRE2"))->AsString().isEmpty())
                l2.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        }
        // A QSet has no fixed iteration order; sorting gives the same batches for the same
        // accounts on every run.
        const auto trie = [](const QSet<QString>& s) {
            QStringList l(s.begin(), s.end());
            std::sort(l.begin(), l.end());
            return l;
        };
        for (const QString& i : InstructionsChampLibreCompta(QStringLiteral("CPT_CH_LIBRE1"), trie(l1)) +
                                    InstructionsChampLibreCompta(QStringLiteral("CPT_CH_LIBRE2"), trie(l2)))
            ExecuterMAJCompta(Base, i);
    });
}

void TMajDoublonDossierAnnuel::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        // The codes are collected before the first DELETE, so no cursor is reading the table while
        // its rows go. A name of 125 characters stays, one of 126 goes.
        QList<int> codes;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PED_CODE FROM PARAM_EDITION_DA WHERE LEN(PED_NOM) > 125")); !q->Eof(); q->Next())
            codes << q->FieldByName(QStringLiteral("PED_CODE"))->AsInteger();
        for (int c : codes)
            ExecuterMAJCompta(Base, QStringLiteral("DELETE * FROM PARAM_EDITION_DA WHERE PED_CODE = %1").arg(c));
    });
}

void TMajCabinetReciprocite::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    ExecuterDossierDonnees(Param(), [&](TKWEDataBase& Base) {
        // Both tests are needed because a NULL never equals an empty string in SQL. Rows that
        // already name a cabinet keep it.
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE COMPTE_RECIPROQUE SET CR_CAB_PARA = %1 WHERE (CR_CAB_PARA = \"\") OR (CR_CAB_PARA IS NULL)").arg(LitteralMAJCompta(cabinet)));
    });
}

void TMajTransfertCRCodeDetailCRPointage::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        // First CR_NUM read for each CR_CODE: if code 7 comes with 3 and then with 5, 3 is kept.
        // The query sets no order, so which one is first is up to the engine.
        QMap<int, int> numeros;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT CR_CODE, CR_NUM FROM COMPTE_RECIPROQUE")); !q->Eof(); q->Next()) {
            const int code = q->FieldByName(QStringLiteral("CR_CODE"))->AsInteger();
            if (!numeros.contains(code))
                numeros.insert(code, q->FieldByName(QStringLiteral("CR_NUM"))->AsInteger());
        }
        QStringList instructions;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT DISTINCT(CR_CODE) FROM DETAIL_CR_POINTAGE")); !q->Eof(); q->Next()) {
            const int code = q->FieldByName(QStringLiteral("CR_CODE"))->AsInteger();
            // A detail whose code has no reciprocal account keeps the CR_NUM it has.
            if (numeros.contains(code))
                instructions << QStringLiteral("UPDATE DETAIL_CR_POINTAGE SET CR_NUM = %1 WHERE CR_CODE = %2").arg(numeros.value(code)).arg(code);
        }
        ExecuterEnBlocMAJCompta(Base, instructions);
    });
}

void TMajGestLettragePartiel::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    bool cabinetPartiel = false;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT CAB_LET_PARTIEL FROM CABINET_PARAMETRE WHERE CAB_CODE = %1").arg(LitteralMAJCompta(cabinet)));
        // Only the value O counts as yes; a cabinet without a parameter row counts as no.
        cabinetPartiel = !q->Eof() && q->FieldByName(QStringLiteral("CAB_LET_PARTIEL"))->AsString() == QLatin1String("O");
    }
    ExecuterDossierDonnees(Param(), [&](TKWEDataBase& Base) {
        const QString sonde = QStringLiteral("SELECT TMP_PAR_LET_PARTIEL FROM PARAMETRE_COMPTA");
        // Probes the temporary column up to three times, with a wait after each failure. The query
        // after the loop is not guarded, so a column that still cannot be read makes the step fail
        // instead of passing for a no.
        for (int essai = 1; essai <= 3; ++essai) {
            try {
                RequeteMAJCompta(Base, sonde);
                break;
            } catch (const std::exception&) {
                AttendreSondeMAJCompta(1000);
            }
        }
        auto q = RequeteMAJCompta(Base, sonde);
        const bool dossierPartiel = !q->Eof() && q->FieldByName(QStringLiteral("TMP_PAR_LET_PARTIEL"))->AsBoolean();
        // C is stored when cabinet and dossier agree, whether both say yes or both no. When they
        // differ the dossier's own choice is written: N if only the cabinet says yes, O if only
        // the dossier does.
        if (cabinetPartiel && dossierPartiel)
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE PARAMETRE_COMPTA SET PAR_LET_PARTIEL  = \"C\" WHERE (PAR_LET_PARTIEL = NULL) OR (PAR_LET_PARTIEL = \"1\") OR "
                                         "(PAR_LET_PARTIEL = \"0\")"));
        else
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE PARAMETRE_COMPTA SET PAR_LET_PARTIEL  = \"%1\" WHERE PAR_LET_PARTIEL = NULL OR (PAR_LET_PARTIEL = \"1\") OR "
                                         "(PAR_LET_PARTIEL = \"0\")")
                              .arg(cabinetPartiel ? QStringLiteral("N") : dossierPartiel ? QStringLiteral("O") : QStringLiteral("C")));
    });
}

void TMajControlePAR_MON_EX1::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_MON_EX1, PAR_DEB_EX1 FROM PARAMETRE_COMPTA"));
        // Nothing is written if a currency is already set or if the first year has no start date,
        // a date value of 0 standing for none.
        if (q->Eof() || !q->FieldByName(QStringLiteral("PAR_MON_EX1"))->AsString().isEmpty() ||
            double(q->FieldByName(QStringLiteral("PAR_DEB_EX1"))->AsDateTime()) == 0)
            return;
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE PARAMETRE_COMPTA SET PAR_MON_EX1 = \"E\""));
    });
}

void TMajCorrectionKWEQueryBuilder::Executer()
{
    ExecuterDossierDonnees(Param(), [](TKWEDataBase& Base) {
        // The statements below use MySQL's DATE('...') form, so the step leaves at once unless the
        // engine is MySQL itself or a data service whose base is MySQL.
        const auto* service = dynamic_cast<const TKWEMoteurWebService*>(Base.Moteur());
        if (!dynamic_cast<const TKWEMoteurMySQL*>(Base.Moteur()) && !(service && service->BaseMySQL()))
            return;
        // The bound of 30 July is the one the faulty period was known by.
        const QString periode = QStringLiteral("(ECR_DATE_SAI >= DATE('2023-6-1')) AND (ECR_DATE_SAI <= DATE('2023-7-30'))");
        QStringList instructions;
        // The entry date is held by ECRITURE, not by its lines, hence the subquery on ECR_CODE to
        // limit the lines to the period.
        for (const char* c : {"LE_LETP1", "LE_LET_PARTIEL", "LE_CONV"})
            instructions << QStringLiteral("UPDATE LIGNE_ECRITURE SET %1 = FALSE WHERE (%1 = TRUE) AND ECR_CODE IN (SELECT ECR_CODE FROM ECRITURE WHERE %2)")
                                .arg(QLatin1String(c), periode);
        instructions << QStringLiteral("UPDATE ECRITURE SET ECR_EXT = FALSE WHERE (ECR_EXT = TRUE) AND ") + periode;
        // 1899-12-30 is day zero of the TDateTime scale, so it stands for an absent date and is
        // replaced by 0. These updates are not limited to the period. Each name is cut at the dot:
        // LIGNE_ECRITURE.LE_ANC gives the table LIGNE_ECRITURE and the column LE_ANC.
        for (const char* tc : {"LIGNE_ECRITURE.LE_ANC", "LIGNE_ECRITURE.LE_RAPP", "LIGNE_ECRITURE.LE_DATE_TVA", "ECRITURE.ECR_BRIVOLA", "ECRITURE.ECR_DATE_VAL"}) {
            const QString t = QString::fromLatin1(tc).section(QLatin1Char('.'), 0, 0), c = QString::fromLatin1(tc).section(QLatin1Char('.'), 1);
            instructions << QStringLiteral("UPDATE %1 SET %2 = 0 WHERE (%2 = DATE('1899-12-30'))").arg(t, c);
        }
        instructions << QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_DATE_LET = 0 WHERE (LE_DATE_LET IS NULL)")
                     << QStringLiteral("UPDATE ECRITURE SET ECR_TRANS = 0 WHERE (ECR_TRANS IS NULL)")
                     << QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VALEUR_SELVO = 0 WHERE (ECR_DATE_VALEUR_SELVO IS NULL)");
        ExecuterEnBlocMAJCompta(Base, instructions);
    });
}
