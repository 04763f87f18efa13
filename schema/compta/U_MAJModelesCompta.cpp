/*
 * Keeps the statement selections stored in report models in step with the yearly changes of the
 * tax forms, and fills an empty tile table with default tiles. A selection is one text row of
 * INFOS_MODELE, "SELECTION=code;label;...", whose fifth field is its order. The model steps find
 * rows by LIKE on that text, then delete, rebuild or append them through shared helpers. A rebuilt
 * row takes its label from the statements' reference base and keeps its order. The 2014 step looks
 * for selections that the 2013 step adds, so the years must run in sequence.
 */
#include "schema/compta/U_MAJModelesCompta.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <vector>

namespace {

// Common entry of the model steps: opens the dossier base designated by Param and runs the work on
// it.
void ExecuterDossierModeles(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

// The label of a statement in the statements' reference base; "?" when it is not there.
QString LibelleEtatModeles(const QString& Code)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PLAQZX"),
                                  QStringLiteral("SELECT ETA_LIB FROM ETAT WHERE (ETA_CODE = %1)").arg(LitteralMAJCompta(Code)));
    return q->Eof() ? QStringLiteral("?") : q->FieldByName(QStringLiteral("ETA_LIB"))->AsString();
}

// The order of a selection line: its fifth ";"-field, "0" when empty.
QString OrdreSelectionModeles(const QString& Info)
{
    // In "SELECTION=C2072C5;Label;-1;-1;7;;Vrai;;;Vrai" the field at index 4 is "7". value() gives
    // an empty string when the line has fewer fields, so a short line also yields "0".
    const QString o = Info.split(QLatin1Char(';')).value(4);
    return o.isEmpty() ? QStringLiteral("0") : o;
}

// Sole builder of the row text. The field positions must stay those OrdreSelectionModeles reads,
// otherwise the order is lost at the next rewriting.
QString LigneSelectionModeles(const QString& Code, const QString& Ordre)
{
    return QStringLiteral("SELECTION=") + Code + QLatin1Char(';') + LibelleEtatModeles(Code) + QStringLiteral(";-1;-1;") + Ordre +
           QStringLiteral(";;Vrai;;;Vrai");
}

// The order of the model's selection line that was written last (highest IM_CODE); 0 without one.
int DernierOrdreModele(TKWEDataBase& Base, int Modele)
{
    // The row is chosen by its IM_CODE, not by its order, so the result is the order of the latest
    // row even when an earlier one holds a greater number.
    int nb = 0;
    {
        auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT MAX(IM_CODE) AS NB FROM INFOS_MODELE WHERE (MOD_CODE = %1) AND (IM_INFO LIKE \"SELECTION=*\")")
                                            .arg(Modele));
        if (!q->Eof())
            nb = q->FieldByName(QStringLiteral("NB"))->AsInteger();
    }
    auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT IM_INFO FROM INFOS_MODELE WHERE (IM_CODE = %1)").arg(nb));
    if (q->Eof())
        return 0;
    // An empty field has already become "0", so StrToInt does not receive an empty text.
    return StrToInt(OrdreSelectionModeles(q->FieldByName(QStringLiteral("IM_INFO"))->AsString()));
}

void AjouterEtatModele(TKWEDataBase& Base, int Modele, const QString& Code)
{
    // The new row goes one past the last written: after order 12 it gets 13. IM_CODE is left to
    // the base, and a following call counts on from this row only if it received the highest
    // number.
    const QString ligne = LigneSelectionModeles(Code, QString::number(DernierOrdreModele(Base, Modele) + 1));
    ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (%1, %2)").arg(Modele).arg(LitteralMAJCompta(ligne)));
}

// The (IM_CODE, IM_INFO) of each row of the statement.
std::vector<std::pair<int, QString>> LignesModeles(TKWEDataBase& Base, const QString& Requete)
{
    // Rows are copied out before the caller updates the same table, so the rewriting does not
    // disturb the reading.
    std::vector<std::pair<int, QString>> r;
    for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next())
        r.emplace_back(q->FieldByName(QStringLiteral("IM_CODE"))->AsInteger(), q->FieldByName(QStringLiteral("IM_INFO"))->AsString());
    return r;
}

void EcrireLigneModele(TKWEDataBase& Base, int Code, const QString& Ligne)
{
    ExecuterMAJCompta(Base, QStringLiteral("UPDATE INFOS_MODELE SET IM_INFO = %1 WHERE IM_CODE = %2").arg(LitteralMAJCompta(Ligne)).arg(Code));
}

// Every selection line of the statement gets the statement's current label, its order kept.
void RenommerSelectionsEtat(TKWEDataBase& Base, const QString& Code)
{
    // The ";" closing the code in the pattern matters: C2072C5 is renamed without touching
    // C2072C5_DET1. The row is rebuilt whole, so fields other than the order return to their fixed
    // values, and an unknown code gets the label "?".
    for (const auto& [im, info] :
         LignesModeles(Base, QStringLiteral("SELECT * FROM INFOS_MODELE WHERE (IM_INFO LIKE %1)").arg(LitteralMAJCompta(QStringLiteral("SELECTION=") + Code + QStringLiteral(";*")))))
        EcrireLigneModele(Base, im, LigneSelectionModeles(Code, OrdreSelectionModeles(info)));
}

// Covers the root alone, the root followed by 1 to 16, and the root followed by "_MERE": C2065TER,
// C2065TER1 to C2065TER16, C2065TER_MERE. A code that no model selects costs a query and changes
// nothing.
void RenommerSerieEtats(TKWEDataBase& Base, const QString& Racine)
{
    RenommerSelectionsEtat(Base, Racine);
    for (int i = 1; i <= 16; ++i)
        RenommerSelectionsEtat(Base, Racine + QString::number(i));
    RenommerSelectionsEtat(Base, Racine + QStringLiteral("_MERE"));
}

// The models that select a statement whose line begins with the code.
std::vector<int> ModelesSelectionnant(TKWEDataBase& Base, const QString& Debut)
{
    // The pattern has no closing ";", so "OG" finds the whole family of codes with that beginning.
    // DISTINCT gives each model once, which keeps callers from adding the same statement several
    // times.
    std::vector<int> r;
    for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT DISTINCT MOD_CODE FROM INFOS_MODELE WHERE (IM_INFO LIKE %1)")
                                             .arg(LitteralMAJCompta(QStringLiteral("SELECTION=") + Debut + QLatin1Char('*'))));
         !q->Eof(); q->Next())
        r.push_back(q->FieldByName(QStringLiteral("MOD_CODE"))->AsInteger());
    return r;
}

// The first line of the model selecting Ancien now selects Nouveau, at the same order.
void RemplacerEtatModele(TKWEDataBase& Base, int Modele, const QString& Ancien, const QString& Nouveau)
{
    const auto lignes = LignesModeles(Base, QStringLiteral("SELECT * FROM INFOS_MODELE WHERE (MOD_CODE = %1) AND (IM_INFO LIKE %2)")
                                                .arg(Modele)
                                                .arg(LitteralMAJCompta(QStringLiteral("SELECTION=") + Ancien + QLatin1Char('*'))));
    // Only one row changes even if several begin with Ancien, and a model without such a row is
    // left as it is.
    if (!lignes.empty())
        EcrireLigneModele(Base, lignes.front().first, LigneSelectionModeles(Nouveau, OrdreSelectionModeles(lignes.front().second)));
}

void SupprimerSelectionsModeles(TKWEDataBase& Base, const QString& Motif)
{
    // The pattern applies to the rows of all models of the dossier, with "*" for any ending and
    // "?" for one character.
    ExecuterMAJCompta(Base, QStringLiteral("DELETE FROM INFOS_MODELE WHERE (IM_INFO LIKE %1)").arg(LitteralMAJCompta(Motif)));
}

// The management-centre statements of a tax regime.
QStringList EtatsCentreGestion(const QString& Regime)
{
    // The sequence of each list becomes the order of the statements in the model. A regime not
    // handled here returns an empty list, and the 2013 step then removes the old selections
    // without adding others.
    if (Regime == QLatin1String("BIC"))
        return QStringLiteral("OGBIC00,OGBIC01,OGBIC02,OGBIC03,OGBIC03_DET1,OGBIC03_DET2,OGBIC03_DET10,OGBIC03_DET3,OGBIC03_DET4,OGBIC03_DET5,"
                              "OGBIC03_DET6,OGBIC03_DET7,OGBIC03_DET8,OGBIC03_DET9,OGBIC04,OGBIC05")
            .split(QLatin1Char(','));
    if (Regime == QLatin1String("AGR"))
        return QStringLiteral("OGBA00,OGBA01,OGBA02,OGBA03,OGBA03_DET1,OGBA03_DET2,OGBA03_DET10,OGBA03_DET3,OGBA03_DET4,OGBA03_DET5,OGBA03_DET6,"
                              "OGBA03_DET7,OGBA03_DET8,OGBA03_DET9,OGBA04,OGBA05,OGBA06,OGBA06_DET1,OGBA06_DET3,OGBA06_DET2,OGBA07,OGBA03_DET1")
            .split(QLatin1Char(','));
    if (Regime == QLatin1String("BNC") || Regime == QLatin1String("BNA") || Regime == QLatin1String("NOT"))
        return QStringLiteral("OGBNC00,OGBNC01,OGBNC02,OGBNC03,OGBNC04,OGBNC05,OGBNC05_DET1,OGBNC05_DET2,OGBNC05_DET10,OGBNC05_DET3,OGBNC05_DET4,"
                              "OGBNC05_DET5,OGBNC05_DET6,OGBNC05_DET7,OGBNC05_DET8,OGBNC05_DET9,OGBNC06,OGBNC07,OGBNC08")
            .split(QLatin1Char(','));
    return {};
}

// The regime is read from the commons' DOSSIER table, by firm and dossier code; a dossier not
// found there gives an empty regime.
QString RegimeDossierModeles(const QString& Param)
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param, cabinet, dossier);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT * FROM DOSSIER WHERE (CAB_CODE = %1) and (DOS_CODE = %2)")
                                                                     .arg(LitteralMAJCompta(cabinet), LitteralMAJCompta(dossier)));
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("PR_CODE"))->AsString();
}

}   // namespace

void TMajModel2013::Executer()
{
    const QString param = Param();
    ExecuterDossierModeles(param, [&param](TKWEDataBase& Base) {
        const QStringList etats = EtatsCentreGestion(RegimeDossierModeles(param));
        // The models must be listed before the deletion, since the rows removed are the only trace
        // of which models selected these statements.
        const std::vector<int> modeles = ModelesSelectionnant(Base, QStringLiteral("OG"));
        if (!modeles.empty())
            SupprimerSelectionsModeles(Base, QStringLiteral("SELECTION=OG*"));
        for (int m : modeles) {
            // Read after the deletion, so numbering resumes from the last remaining selection: if
            // its order is 4, the new statements take 5, 6 and so on. A model left with no
            // selection starts at 1.
            int i = DernierOrdreModele(Base, m);
            for (const QString& e : etats)
                ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (%1, %2)")
                                            .arg(m)
                                            .arg(LitteralMAJCompta(LigneSelectionModeles(e, QString::number(++i)))));
        }
        SupprimerSelectionsModeles(Base, QStringLiteral("SELECTION=C2072C6_DET3*"));
        SupprimerSelectionsModeles(Base, QStringLiteral("SELECTION=C2072C6_DET4*"));
        // C2072C8 takes the place and order of C2072C4_DET2, while its detail C2072C8_DET1 is
        // appended at the end. The replacement also removes the text this loop searches for. The
        // C2072S4_DET2 loop works the same way.
        for (int m : ModelesSelectionnant(Base, QStringLiteral("C2072C4_DET2"))) {
            RemplacerEtatModele(Base, m, QStringLiteral("C2072C4_DET2"), QStringLiteral("C2072C8"));
            AjouterEtatModele(Base, m, QStringLiteral("C2072C8_DET1"));
        }
        RenommerSelectionsEtat(Base, QStringLiteral("C2072C5"));
        RenommerSelectionsEtat(Base, QStringLiteral("C2072C6"));
        for (int m : ModelesSelectionnant(Base, QStringLiteral("C2072S4_DET2"))) {
            RemplacerEtatModele(Base, m, QStringLiteral("C2072S4_DET2"), QStringLiteral("C2072S5"));
            AjouterEtatModele(Base, m, QStringLiteral("C2072S5_DET1"));
        }
    });
}

void TMajModel2014::Executer()
{
    ExecuterDossierModeles(Param(), [](TKWEDataBase& Base) {
        // C2072C8_DET1 is a selection that the 2013 step appends; models without it do not receive
        // C2072C9.
        for (int m : ModelesSelectionnant(Base, QStringLiteral("C2072C8_DET1")))
            AjouterEtatModele(Base, m, QStringLiteral("C2072C9"));
        RenommerSelectionsEtat(Base, QStringLiteral("C2072C5"));
        RenommerSelectionsEtat(Base, QStringLiteral("C2072C6"));
        for (int m : ModelesSelectionnant(Base, QStringLiteral("C2072S4_DET1")))
            AjouterEtatModele(Base, m, QStringLiteral("C2072S6"));
        RenommerSelectionsEtat(Base, QStringLiteral("C2072S5"));
        RenommerSerieEtats(Base, QStringLiteral("C2065TER"));
    });
}

void TMajModel2015::Executer()
{
    // Nothing is added or removed: the labels of the series are read again from the reference
    // base, and the orders stay.
    ExecuterDossierModeles(Param(), [](TKWEDataBase& Base) { RenommerSerieEtats(Base, QStringLiteral("C2065TER")); });
}

void TMajModel2016::Executer()
{
    ExecuterDossierModeles(Param(), [](TKWEDataBase& Base) {
        // Left keeps the first nine characters, the SIREN part of a fourteen-digit SIRET:
        // "12345678900012" becomes "123456789". Shorter values stay whole, so a second run has no
        // effect.
        for (const char* motif : {"72CA81°???SIRET", "72CA21°???SIRET", "72CA8°???L7*", "72CA2°???L7*"})
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_LIB = Left(EC_LIB,9) WHERE (EC_CODE Like %1)")
                                        .arg(LitteralMAJCompta(QString::fromUtf8(motif))));
        // The patterns hold "°", which takes two bytes in UTF-8; fromUtf8 is needed, as a Latin-1
        // conversion would produce two characters and match nothing.
        for (const char* motif : {"SELECTION=C2072SA1_I??_P2*", "SELECTION=C2072SA1_I°???_P2*", "SELECTION=C2072S4*", "SELECTION=C2072S6*",
                                  "SELECTION=C2072SA2_A??_P3*", "SELECTION=C2072SA2_A???_P3*", "SELECTION=C2072SA2_A°???_P3*",
                                  "SELECTION=C2072CA1_I??_P2*", "SELECTION=C2072CA1_I???_P2*", "SELECTION=C2072CA1_I°???_P2*"})
            SupprimerSelectionsModeles(Base, QString::fromUtf8(motif));
        RenommerSelectionsEtat(Base, QStringLiteral("C2072S5"));
        for (const auto& [im, info] : LignesModeles(Base, QStringLiteral("SELECT * FROM INFOS_MODELE WHERE (IM_INFO LIKE \"SELECTION=C2072CA1_I??_p3;*\") or "
                                                                         "(IM_INFO LIKE \"SELECTION=C2072CA1_I??_p4;*\") or (IM_INFO LIKE \"SELECTION=C2072CA1_I???_p3;*\") "
                                                                         "or (IM_INFO LIKE \"SELECTION=C2072CA1_I???_p4;*\")"))) {
            // The patterns cover many codes, so each row's own code is taken from between "=" and
            // the next ";": "SELECTION=C2072CA1_I01_p3;..." gives C2072CA1_I01_p3. Both signs are
            // certain to be there, since the LIKE requires them.
            const qsizetype egal = info.indexOf(QLatin1Char('='));
            const QString code = info.mid(egal + 1, info.indexOf(QLatin1Char(';'), egal + 1) - egal - 1);
            EcrireLigneModele(Base, im, LigneSelectionModeles(code, OrdreSelectionModeles(info)));
        }
        RenommerSerieEtats(Base, QStringLiteral("C2031TER"));
    });
}

// Shared by the accounting and payroll steps, which differ only in their lists and in the Param
// they are given.
void TAjouterTuileParDefaut::AjouterTuiles(const QStringList& Actions)
{
    if (Actions.isEmpty())
        return;
    ExecuterEtapeSurBase(QStringLiteral("TUILE"), Param(), TLiaisonEtapeMAJ::Dossier, [&Actions](TKWEDataBase& Base) {
        {
            // A single existing tile stops the step, so a selection already made is neither
            // completed nor reordered. The query is released before the inserts.
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT COUNT(TUI_CODE) AS NB_TUILE FROM TUILE"));
            if (!q->Eof() && q->FieldByName(QStringLiteral("NB_TUILE"))->AsInteger() != 0)
                return;
        }
        // The position in the list becomes TUI_ORDRE, counted from 0; reordering the list
        // therefore reorders the tiles.
        int ordre = 0;
        for (const QString& a : Actions)
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO TUILE(TUI_NOM_ACTION, TUI_ORDRE) VALUES(%1, %2)").arg(LitteralMAJCompta(a)).arg(ordre++));
    });
}

void TAjouterTuileParDefautD_Compta::Executer()
{
    // Thirteen tiles, ordered 0 to 12. The names are stored as text, so they must match the names
    // of the actions exactly.
    AjouterTuiles({QStringLiteral("ActionOuvrirDossier"), QStringLiteral("ActionDossier"), QStringLiteral("ActionSaisieComptable"),
                   QStringLiteral("ActionRepriseSurExercice"), QStringLiteral("ActionPlanComptable"), QStringLiteral("ActionRevision"),
                   QStringLiteral("ActionLettrageAutomatique"), QStringLiteral("ActionLettrageManuel"), QStringLiteral("ActionRapprochementBanque"),
                   QStringLiteral("ActionGenPlaq"), QStringLiteral("ActionEditionProvisoireJournaux"), QStringLiteral("ActionEditionGrandLivre"),
                   QStringLiteral("ActionBalanceGenerale")});
}

void TAjouterTuileParDefautD_Paie::Executer()
{
    // Eight tiles, ordered 0 to 7, under the same condition of an empty table.
    AjouterTuiles({QStringLiteral("ActionOuvrirDossier"), QStringLiteral("ActionDossier"), QStringLiteral("ActionParamEtabSalarie"),
                   QStringLiteral("ActionParamVariable"), QStringLiteral("ActionCalculBulletin"), QStringLiteral("ActionEditionBulletin"),
                   QStringLiteral("ActionJournaldesSalaires"), QStringLiteral("ActionValidation")});
}
