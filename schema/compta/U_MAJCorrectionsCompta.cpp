/*
 * Corrects data already stored in a dossier's bases: model information, dividend rates, entry
 * statuses, building codes, rows with a zero counter, lettering, labels and passwords. Each
 * Executer is one step. All but TMajSuppChampsECR_HE_VERIF_PANIERE pass their work as a callback
 * to ExecuterEtapeSurBase, by way of ExecuterDossierCorrection or CopierMdpParametre; that one
 * uses the calls it inherits. Steps that rewrite rows they have read collect them in memory first.
 * The lettering and label steps copy from TMP_ columns, which must already be in the base.
 */
#include "schema/compta/U_MAJCorrectionsCompta.h"

#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_LectureMAJCompta.h"
#include "schema/compta/U_MAJComptaOutils.h"

namespace {

// Fixes the base name and the link type, so that a D_COMPTA step supplies only its work.
void ExecuterDossierCorrection(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

// Each row of Requete, its values by column, for a re-insertion.
std::vector<QStringList> LignesCorrection(TKWEDataBase& Base, const QString& Requete,
                                                   const std::vector<std::pair<QString, char>>& Colonnes)
{
    std::vector<QStringList> r;
    for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next()) {
        QStringList v;
        // Values become SQL text ready for a VALUES list, in the order of Colonnes: 'i' an
        // integer, 'm' an amount, any other letter a quoted text.
        for (const auto& [nom, genre] : Colonnes) {
            TField* f = q->FieldByName(nom);
            if (genre == 'i')
                v << QString::number(f->AsInteger());
            else if (genre == 'm')
                v << KWEValSQL::Monnaie(f->AsCurrency());
            else
                v << LitteralMAJCompta(f->AsString());
        }
        r.push_back(v);
    }
    return r;
}

// Takes out the rows whose counter is 0 and inserts them again without naming the counter.
// Colonnes must therefore leave the counter out and name every other column worth keeping, since a
// value not listed disappears with the DELETE.
void ReinsererCompteurZero(TKWEDataBase& Base, const QString& Table, const QString& Compteur,
                           const std::vector<std::pair<QString, char>>& Colonnes)
{
    // The rows are copied to memory before the DELETE, which removes their only stored copy.
    const auto lignes = LignesCorrection(Base, QStringLiteral("SELECT * FROM %1 WHERE (%2 = 0)").arg(Table, Compteur), Colonnes);
    if (lignes.empty())
        return;
    ExecuterMAJCompta(Base, QStringLiteral("DELETE * FROM %1 WHERE (%2 = 0)").arg(Table, Compteur));
    QStringList noms;
    for (const auto& c : Colonnes)
        noms << c.first;
    // Every row is put back (the counter gives each a new code), none lost.
    for (const auto& v : lignes)
        ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table, noms.join(QStringLiteral(", ")), v.join(QStringLiteral(", "))));
}

// Copies the dossier's password into the PAR_MDP column of the parameter table of the base called
// NomLogique. Nothing happens for a dossier without a password, and a PAR_MDP already filled in
// the first row read is kept.
void CopierMdpParametre(const QString& NomLogique, const QString& Param)
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param, cabinet, dossier);
    if (!DossierAvecMDP(cabinet, dossier))
        return;
    ExecuterEtapeSurBase(NomLogique, Param, TLiaisonEtapeMAJ::Dossier, [&](TKWEDataBase& Base) {
        const QString table = NomTableParametre(&Base);
        {
            // The inner braces end this query before the same table is updated. A table without
            // rows also gets past the test, and the UPDATE then changes nothing.
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_MDP FROM ") + table);
            if (!q->Eof() && !q->FieldByName(QStringLiteral("PAR_MDP"))->AsString().isEmpty())
                return;
        }
        // The stored password is a bound value, never part of the statement's text, which the
        // trace and the message of a failure show.
        TKWEDAL* moteur = Base.Moteur();
        // The bound statement goes straight to the engine, so its absence is checked here before
        // the pointer is used.
        if (!moteur)
            throw TKWEDALException(QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !").arg(Base.DatabaseName()));
        TKWEQueryInfos infos;
        infos.Chaine = QStringLiteral("UPDATE %1 SET PAR_MDP = :PAR_MDP").arg(table);
        infos.ChampsValeurs.push_back({QStringLiteral("PAR_MDP"), Variant(LireMDPDossier(cabinet, dossier)), QStringLiteral("PAR_MDP")});
        infos.Tables << table;
        moteur->EnvoyerRequeteParametree(infos);
    });
}

}   // namespace

void TMajModel042016::Executer()
{
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        // In Jet's LIKE the star stands for any run of characters, so each statement drops the
        // rows whose IM_INFO begins with that selection, whatever follows it.
        for (const char* s : {"DELETE FROM INFOS_MODELE WHERE (IM_INFO LIKE \"SELECTION=C2079ASDM_P*\")",
                              "DELETE FROM INFOS_MODELE WHERE (IM_INFO LIKE \"SELECTION=C2079AM3_DET*\")",
                              "DELETE FROM INFOS_MODELE WHERE (IM_INFO LIKE \"SELECTION=C2079FCEM*\")"})
            ExecuterMAJCompta(Base, QString::fromUtf8(s));
    });
}

void TMaj27772018::Executer()
{
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        // The payment date decides: a dividend paid on 31 December 2017 keeps its rate, one paid
        // the next day gets 17.2. Running it again writes the same value.
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE DIVIDENDE SET DIV_PRVT_SOCIAUX = 17.2 WHERE DIV_PAIEMENT >= DATESERIAL(2018, 01, 01)"));
    });
}

void TMajSuppChampsECR_HE_VERIF_PANIERE::Executer()
{
    const int paniere = OrdinalEcrStatut(TEcrStatut::tesPaniere);
    // Handles one table. Rows whose VerifPaniere holds "O" or "N" get the tesPaniere status, and
    // that letter is then copied to Verif when the table has such a column; rows with another
    // value or null are left alone. The early return leaves only this lambda, so a missing column
    // in ECRITURE does not stop HISTO_ECRITURE from being treated.
    const auto reporter = [&](const char* Table, const char* Statut, const char* Verif, const char* VerifPaniere) {
        if (IndiceChamp(QLatin1String(Table), QLatin1String(VerifPaniere)) < 0)
            return;
        const QString condition = QStringLiteral("((%1 = \"O\") OR (%1 = \"N\"))").arg(QLatin1String(VerifPaniere));
        ExecuterRequete(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(QLatin1String(Table), QLatin1String(Statut)).arg(paniere).arg(condition));
        if (IndiceChamp(QLatin1String(Table), QLatin1String(Verif)) >= 0)
            ExecuterRequete(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(QLatin1String(Table), QLatin1String(Verif), QLatin1String(VerifPaniere), condition));
    };
    reporter("ECRITURE", "ECR_STATUT", "ECR_VERIF", "ECR_VERIF_PANIERE");
    reporter("HISTO_ECRITURE", "HE_STATUT", "HE_VERIF", "HE_VERIF_PANIERE");
}

void TMajConversionInfosImmeubles::Executer()
{
    struct TListeImmeuble {
        const char* Colonne;
        std::vector<std::pair<const char*, const char*>> Codes;
    };
    // Each entry names a target column, then the yes/no columns that feed it with the code each
    // one gives. Order matters, as the first column found true wins: with both IMM_URB and IMM_APP
    // set, IMM_NATURE_A becomes "U". Several columns may share a code, as the "AU" ones do.
    static const std::vector<TListeImmeuble> listes = {
        {"IMM_DEDUCTION_SPE",
         {{"IMM_BN", "9"}, {"IMM_RZ", "10"}, {"IMM_BA", "1"}, {"IMM_SZ", "2"}, {"IMM_SI", "3"}, {"IMM_CG", "5"}, {"IMM_CASI", "4"}, {"IMM_CASS", "6"},
          {"IMM_CATS", "7"}, {"IMM_CALD", "8"}}},
        {"IMM_DEDUCTION_AMORT", {{"IMM_PERR", "1"}, {"IMM_RC", "2"}, {"IMM_RR", "4"}, {"IMM_BEN", "7"}, {"IMM_RCZ", "3"}, {"IMM_RRZ", "5"}, {"IMM_BON", "6"}}},
        {"IMM_NATURE_A",
         {{"IMM_URB", "U"}, {"IMM_RUR", "R"}, {"IMM_APP", "AP"}, {"IMM_IMMREP", "IR"}, {"IMM_MAI", "M"}, {"IMM_PAR", "P"}, {"IMM_SEC", "AU"}, {"IMM_MON", "AU"},
          {"IMM_ESP", "AU"}, {"IMM_NUE", "AU"}, {"IMM_AUT", "AU"}}},
        {"IMM_NATURE_B", {{"IMM_BAT", "B"}, {"IMM_NBA", "NB"}}},
    };
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        // Codes are gathered for the whole table before any UPDATE, so IMMEUBLE is not modified
        // while it is being read.
        std::vector<std::pair<int, QStringList>> maj;
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT * FROM IMMEUBLE ORDER BY IMM_CODE")); !q->Eof(); q->Next()) {
            QStringList codes;
            for (const TListeImmeuble& l : listes) {
                QString code;
                for (const auto& [colonne, valeur] : l.Codes)
                    if (q->FieldByName(QLatin1String(colonne))->AsBoolean()) {
                        code = QLatin1String(valeur);
                        break;
                    }
                // An empty code is added too, which keeps position i of codes in step with
                // listes[i].
                codes << code;
            }
            maj.emplace_back(q->FieldByName(QStringLiteral("IMM_CODE"))->AsInteger(), codes);
        }
        // An empty code writes nothing and leaves the column as it was. A building with only
        // IMM_RUR and IMM_NBA set has the codes "", "", "R", "NB" and gets two updates.
        for (const auto& [immeuble, codes] : maj)
            for (size_t i = 0; i < listes.size(); ++i)
                if (!codes.at(qsizetype(i)).isEmpty())
                    ExecuterMAJCompta(Base, QStringLiteral("UPDATE IMMEUBLE SET %1 = \"%2\" WHERE IMM_CODE = %3")
                                      .arg(QLatin1String(listes[i].Colonne), codes.at(qsizetype(i)))
                                      .arg(immeuble));
    });
}

void TMajTableArchivage::Executer()
{
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        // ARC_CODE is the counter and is missing from the list on purpose: naming it would put the
        // 0 back.
        ReinsererCompteurZero(Base, QStringLiteral("ARCHIVAGE"), QStringLiteral("ARC_CODE"),
                              {{QStringLiteral("ARC_MOIS"), 'i'}, {QStringLiteral("ARC_ANNEE"), 'i'}, {QStringLiteral("ARC_DEB"), 'm'},
                               {QStringLiteral("ARC_CRE"), 'm'}, {QStringLiteral("ARC_DEB_CUM"), 'm'}, {QStringLiteral("ARC_CRE_CUM"), 'm'},
                               {QStringLiteral("CPT_CODE"), 't'}});
    });
}

void TMajTableInfosModele::Executer()
{
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        ReinsererCompteurZero(Base, QStringLiteral("INFOS_MODELE"), QStringLiteral("IM_CODE"),
                              {{QStringLiteral("MOD_CODE"), 'i'}, {QStringLiteral("IM_INFO"), 't'}});
    });
}

void TRecupLettrage5Caracteres::Executer()
{
    struct TLettrage {
        const char* Sonde;
        const char* Compte;
        const char* Copie;
    };
    // For each table: a probe that fails while the TMP_ column is not visible, a count of the rows
    // already lettered, and the copy of the whole column.
    static const TLettrage tables[] = {
        {"SELECT TMP_LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = 1",
         "SELECT COUNT(*) AS NB FROM LIGNE_ECRITURE WHERE (LE_LET <> \"\") AND (LE_LET IS NOT NULL)", "UPDATE LIGNE_ECRITURE SET LE_LET = TMP_LE_LET"},
        {"SELECT TMP_HLE_LET FROM HISTO_LIGNE_ECRITURE WHERE HLE_CODE = 1",
         "SELECT COUNT(*) AS NB FROM HISTO_LIGNE_ECRITURE WHERE (HLE_LET <> \"\") AND (HLE_LET IS NOT NULL)",
         "UPDATE HISTO_LIGNE_ECRITURE SET HLE_LET = TMP_HLE_LET"},
        {"SELECT TMP_CPT_DER_LET FROM COMPTE WHERE CPT_CODE = \"1\"",
         "SELECT COUNT(*) AS NB FROM COMPTE WHERE (CPT_DER_LET <> \"\") AND (CPT_DER_LET IS NOT NULL)", "UPDATE COMPTE SET CPT_DER_LET = TMP_CPT_DER_LET"},
    };
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        for (const TLettrage& t : tables) {
            // The column the script has just added may take a moment to show on this connection.
            for (int essai = 1; essai <= 3; ++essai) {
                // Only the success of the statement counts, not whether it returns a row. There
                // are at most three tries, with a wait after the first and the second; a third
                // failure is swallowed too and the step goes on to the count.
                try {
                    RequeteMAJCompta(Base, QString::fromUtf8(t.Sonde));
                    break;
                } catch (const std::exception&) {
                    if (essai < 3)
                        AttendreSondeMAJCompta(1000);
                }
            }
            auto q = RequeteMAJCompta(Base, QString::fromUtf8(t.Compte));
            // The copy has no WHERE and would overwrite existing lettering, so it runs only when
            // no row has any: a count of 1 is enough to leave the table alone.
            if (!q->Eof() && q->FieldByName(QStringLiteral("NB"))->AsInteger() == 0)
                ExecuterMAJCompta(Base, QString::fromUtf8(t.Copie));
        }
    });
}

void TMajMdpParamCompta::Executer()
{
    CopierMdpParametre(QStringLiteral("D_COMPTA"), Param());
}

void TMajMdpParamPaie::Executer()
{
    CopierMdpParametre(QStringLiteral("D_PAIE"), Param());
}

void TMajCptLibLet::Executer()
{
    ExecuterDossierCorrection(Param(), [](TKWEDataBase& Base) {
        // Only empty labels are filled, and only from a temporary label that is not blank, so a
        // label already present survives.
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE COMPTE SET CPT_LIB = TRIM(TMP_CPT_LIB) WHERE ((CPT_LIB = \"\") OR (CPT_LIB IS NULL)) AND (TMP_CPT_LIB IS NOT NULL) "
                                     "AND (TRIM(TMP_CPT_LIB) <> \"\")"));
        // The lettering below is filled only when going from version 347 to a script targeting
        // 348. The base is tested first, so the script is not read for other versions; a script
        // without a target version raises EGestion after the labels have been updated.
        if (VersionBDD(&Base) != 347)
            return;
        const QString script = TrouverFichierSansCasse(RepertoireBase() + QStringLiteral("/DB_D_COMPTA.ver"));
        if (VersionCibleScriptCompta(LireLignesAnsi(script)) != 348)
            return;
        // Unlike TRecupLettrage5Caracteres, which copies a whole column or nothing, these
        // statements work row by row: empty lettering is filled and the rest is kept, even in a
        // partly lettered table.
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = TMP_LE_LET WHERE (LE_LET = \"\") OR (LE_LET IS NULL)"));
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE HISTO_LIGNE_ECRITURE SET HLE_LET = TMP_HLE_LET WHERE (HLE_LET = \"\") OR (HLE_LET IS NULL)"));
        ExecuterMAJCompta(Base, QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = TMP_CPT_DER_LET WHERE (CPT_DER_LET = \"\") OR (CPT_DER_LET IS NULL)"));
    });
}
