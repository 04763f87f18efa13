/*
 * Carries fund data from the reference base to the common base, and from the common base to the
 * dossier. MAJDonneesCaisses compares the version numbers of the first two and, when the reference
 * is ahead, refreshes the fund types and then three tables through RafraichirTable. In these
 * tables version 0 marks a row that belongs to the firm and must survive a refresh. Two other
 * routines copy a bordereau, or add missing fund rubriques, to the dossier, which they change
 * without touching the common base. The last one applies the records of a text file to a base
 * chosen by the caller.
 */
#include "payroll/routines/U_Caisses.h"

#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_RequetesLieesPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace caisses {

const QString KCommunCaisses = QStringLiteral("DB_C_PAIE");
const QString KReferenceCaisses = QStringLiteral("DB_C_PAIEZX");
const QString KDossierCaisses = QStringLiteral("DB_D_PAIE");

// Returns a reference, so callers need no null test: an unknown name raises EGestion before any
// statement is run.
TKWEDataBase& BaseCaisses(const QString& Nom)
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(Nom);
    if (!b)
        throw EGestion(Format(QStringLiteral("Base de données \"%s\" introuvable !"), {Nom}));
    return *b;
}

QString TexteCaisse(TKWEQuery& q, const QString& Champ) { return q.FieldByName(Champ)->AsString(); }

// The value of a field as it is bound again (null stays null).
Variant ValeurCaisse(TKWEQuery& q, const QString& Champ)
{
    TField* f = q.FieldByName(Champ);
    if (f->IsNull())
        return Variant::Null();
    // The type decides how the value is bound again: whole numbers as integers, the three decimal
    // types through Currency. A type without its own case, a date for instance, is bound as text.
    switch (f->DataType()) {
    case ftBoolean:
        return Variant(f->AsBoolean());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return Variant(f->AsInteger());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return Variant(f->AsCurrency());
    default:
        return Variant(f->AsString());
    }
}

// ---- The refresh: one table of the reference against the common one ----
struct TTableCaisse {
    // Cles, Colonnes and Version must not overlap: the INSERT lists them one after the other, and
    // a repeated name would appear twice in it.
    QString Table;
    QStringList Cles;
    QStringList Colonnes;   // compared and copied
    QString Version;
    // Must contain one %d and return the key, compared and version columns, because
    // RafraichirTable reads them by name from this result.
    QString SelectionReference;   // Format text with the stored version
    // When true, a row missing from the reference is deleted only if its TB_CODE starts with '#',
    // so the table must have a TB_CODE column.
    bool SupprimerSeulementCaissesEditeur = false;
};

// Joins the key texts with the control character 0x1f so that neighbouring parts cannot run
// together: ("A", "BC") and ("AB", "C") would both give "ABC" without it. Working on text also
// lets keys from the two bases be compared whatever their field types.
QString CleTexteCaisse(TKWEQuery& q, const QStringList& Cles)
{
    QStringList v;
    for (const QString& c : Cles)
        v << TexteCaisse(q, c);
    return v.join(QChar(0x1f));
}

// Gives the condition on a whole key, each parameter named after its column: TB_CODE and RUB_CODE
// give "(TB_CODE = :TB_CODE) AND (RUB_CODE = :RUB_CODE)".
QString ClauseCleCaisse(const QStringList& Cles)
{
    QStringList v;
    for (const QString& c : Cles)
        v << QStringLiteral("(%1 = :%1)").arg(c);
    return v.join(QStringLiteral(" AND "));
}

// One row of the common base as it was before the refresh. Valeurs follows the order of
// TTableCaisse::Colonnes, and the comparison relies on equal positions.
struct TLigneCommune {
    int Version = 0;
    QStringList Valeurs;
};

// Takes over the reference rows newer than S, then deletes the numbered rows that the reference
// has lost. Take S = 5 and a reference row at version 7. Without a common row it is inserted. A
// common row at 6 is overwritten and becomes 7; one at 7 is left alone. A common row at 0 becomes
// 7 if its texts are the same, and otherwise stays at 0 with the firm's values.
void RafraichirTable(TRequetesLieesPaie& Commun, TRequetesLieesPaie& Reference, const TTableCaisse& t, int S)
{
    QHash<QString, TLigneCommune> communes;
    const QString toutes = (t.Cles + t.Colonnes + QStringList{t.Version}).join(QStringLiteral(", "));
    // The whole common table is read into memory before the first write, so the decisions below
    // rest on its state before the refresh.
    for (auto q = Commun.Lire(QStringLiteral("SELECT %1 FROM %2").arg(toutes, t.Table)); !q->Eof(); q->Next()) {
        TLigneCommune l;
        l.Version = q->FieldByName(t.Version)->AsInteger();
        for (const QString& c : t.Colonnes)
            l.Valeurs << TexteCaisse(*q, c);
        communes.insert(CleTexteCaisse(*q, t.Cles), l);
    }
    QStringList affectations;
    for (const QString& c : t.Colonnes + QStringList{t.Version})
        affectations << QStringLiteral("%1 = :%1").arg(c);
    const QString modification =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.Table, affectations.join(QStringLiteral(", ")), ClauseCleCaisse(t.Cles));
    // Changes the version alone: it serves rows whose contents already equal the reference.
    const QString reprise =
        QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE %3").arg(t.Table, t.Version, ClauseCleCaisse(t.Cles));
    QStringList marques;
    for (const QString& c : t.Cles + t.Colonnes + QStringList{t.Version})
        marques << QLatin1Char(':') + c;
    const QString insertion = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.Table, toutes, marques.join(QStringLiteral(", ")));

    // Rows at or below S are not read at all, so a difference in one of them is not corrected
    // here.
    for (auto q = Reference.Lire(Format(t.SelectionReference, {S})); !q->Eof(); q->Next()) {
        const int v = q->FieldByName(t.Version)->AsInteger();
        TValeursLiees cles, tout;
        for (const QString& c : t.Cles)
            cles.push_back({c, ValeurCaisse(*q, c)});
        const auto trouve = communes.constFind(CleTexteCaisse(*q, t.Cles));
        if (trouve == communes.constEnd()) {
            tout = cles;
            for (const QString& c : t.Colonnes + QStringList{t.Version})
                tout.push_back({c, ValeurCaisse(*q, c)});
            Commun.Executer(insertion, tout);
            continue;
        }
        if (trouve->Version == 0) {
            bool egal = true;
            // Compared as text and column by column, stopping at the first difference. A single
            // differing column is enough to keep the row as the firm's.
            for (int i = 0; i < t.Colonnes.size() && egal; ++i)
                egal = trouve->Valeurs.at(i) == TexteCaisse(*q, t.Colonnes.at(i));
            if (egal) {
                TValeursLiees r = cles;
                r.push_back({t.Version, Variant(v)});
                Commun.Executer(reprise, r);
            }
        } else if (trouve->Version < v) {
            // The keys come first here although the UPDATE uses them last; each value travels with
            // its parameter name.
            tout = cles;
            for (const QString& c : t.Colonnes)
                tout.push_back({c, ValeurCaisse(*q, c)});
            tout.push_back({t.Version, Variant(v)});
            Commun.Executer(modification, tout);
        }
    }

    // The maker's rows that the reference no longer holds.
    QSet<QString> reference;
    // Reads the keys without the version filter. With the filtered selection, a row unchanged
    // since S would look absent from the reference and be deleted below.
    for (auto q = Reference.Lire(QStringLiteral("SELECT %1 FROM %2").arg(t.Cles.join(QStringLiteral(", ")), t.Table)); !q->Eof();
         q->Next())
        reference.insert(CleTexteCaisse(*q, t.Cles));
    // The keys are collected first and the deletions run after the loop, so the table is not
    // changed while it is being read.
    std::vector<TValeursLiees> aSupprimer;
    for (auto q = Commun.Lire(QStringLiteral("SELECT %1, %2 FROM %3").arg(t.Cles.join(QStringLiteral(", ")), t.Version, t.Table));
         !q->Eof(); q->Next()) {
        // Version 0 is tested first: a row of the firm stays even when the reference has no such
        // key.
        if (q->FieldByName(t.Version)->AsInteger() == 0 || reference.contains(CleTexteCaisse(*q, t.Cles)))
            continue;
        // With the flag set, a numbered row under "#ABC" can be deleted, while one under "ABC" is
        // kept even though the reference lacks it.
        if (t.SupprimerSeulementCaissesEditeur && !TexteCaisse(*q, QStringLiteral("TB_CODE")).startsWith(QLatin1Char('#')))
            continue;
        TValeursLiees cles;
        for (const QString& c : t.Cles)
            cles.push_back({c, ValeurCaisse(*q, c)});
        aSupprimer.push_back(cles);
    }
    const QString suppression = QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.Table, ClauseCleCaisse(t.Cles));
    for (const TValeursLiees& cles : aSupprimer)
        Commun.Executer(suppression, cles);
}

} // namespace caisses
using namespace caisses;

// Gives 0 when the table has no row. MAJDonneesCaisses then stops at once unless the common base
// holds a negative number.
int VersionCaisseReference()
{
    auto q = KWEBdd::CreerRequete(KReferenceCaisses, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE"));
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("VER_CAI_NUM"))->AsInteger();
}

// Brings the common base up to the reference's version, and does nothing when it is already there.
// The types come first, then the fund lines, the labels and the variables, and the stored number
// last. The selections and the tests on row versions rest on s and t, which are read once at the
// start.
void MAJDonneesCaisses()
{
    TRequetesLieesPaie commun(BaseCaisses(KCommunCaisses)), reference(BaseCaisses(KReferenceCaisses));
    int s = 0;
    {
        auto q = commun.Lire(QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE"));
        // The row is created at 0 because the final statement is an UPDATE: on an empty table it
        // would change nothing, and the refresh would start again at each call.
        if (q->Eof())
            commun.Executer(QStringLiteral("INSERT INTO VERSION_CAISSE (VER_CAI_NUM) VALUES (0)"));
        else
            s = q->FieldByName(QStringLiteral("VER_CAI_NUM"))->AsInteger();
    }
    const int t = VersionCaisseReference();
    // Also true when the common base is ahead of the reference, so a refresh does not go back to
    // older data.
    if (s >= t)
        return;

    // Fund types: the firm's (version 0) and those already at the target are left alone.
    {
        QHash<QString, QStringList> communs;
        for (auto q = commun.Lire(QStringLiteral("SELECT TB_CODE, TB_LIB, TB_OPS, TB_VERSION_CAISSE FROM TYPE_BORDEREAU")); !q->Eof();
             q->Next())
            communs.insert(TexteCaisse(*q, QStringLiteral("TB_CODE")),
                           {TexteCaisse(*q, QStringLiteral("TB_LIB")), TexteCaisse(*q, QStringLiteral("TB_OPS")),
                            TexteCaisse(*q, QStringLiteral("TB_VERSION_CAISSE"))});
        for (auto q = reference.Lire(
                 QStringLiteral("SELECT TB_CODE, TB_LIB, TB_OPS, TB_VERSION_CAISSE FROM TYPE_BORDEREAU ORDER BY TB_CODE "));
             !q->Eof(); q->Next()) {
            const QString code = TexteCaisse(*q, QStringLiteral("TB_CODE"));
            QString ops = TexteCaisse(*q, QStringLiteral("TB_OPS"));
            // An empty TB_OPS is replaced before the comparison as well as before the write.
            // Otherwise a common row already holding "T" would differ from the reference at each
            // refresh.
            if (ops.isEmpty())
                ops = QStringLiteral("T");
            const QStringList attendu{TexteCaisse(*q, QStringLiteral("TB_LIB")), ops, TexteCaisse(*q, QStringLiteral("TB_VERSION_CAISSE"))};
            const TValeursLiees valeurs{{QStringLiteral("TB_CODE"), Variant(code)},
                                        {QStringLiteral("TB_LIB"), ValeurCaisse(*q, QStringLiteral("TB_LIB"))},
                                        {QStringLiteral("TB_OPS"), Variant(ops)},
                                        {QStringLiteral("TB_VERSION_CAISSE"), ValeurCaisse(*q, QStringLiteral("TB_VERSION_CAISSE"))}};
            const auto trouve = communs.constFind(code);
            if (trouve == communs.constEnd())
                commun.Executer(QStringLiteral("INSERT INTO TYPE_BORDEREAU (TB_CODE, TB_LIB, TB_OPS, TB_VERSION_CAISSE) VALUES "
                                               "(:TB_CODE, :TB_LIB, :TB_OPS, :TB_VERSION_CAISSE)"),
                                valeurs);
            else {
                // Index 2 is TB_VERSION_CAISSE, from the order used when communs was filled. With
                // t = 9, a type at 0 or 9 is kept as it is, and one at 7 is rewritten if its
                // label, TB_OPS or version text differs.
                const int version = trouve->at(2).toInt();
                if (version != 0 && version != t && *trouve != attendu)
                    commun.Executer(QStringLiteral("UPDATE TYPE_BORDEREAU SET TB_LIB = :TB_LIB, TB_OPS = :TB_OPS, TB_VERSION_CAISSE = "
                                                   ":TB_VERSION_CAISSE WHERE (TB_CODE = :TB_CODE)"),
                                    valeurs);
            }
        }
    }

    // The last argument, true, limits deletions to funds whose code starts with '#'. Lines under
    // other codes are still inserted and updated like the rest.
    RafraichirTable(commun, reference,
                    {QStringLiteral("LIGNE_CAISSE"),
                     {QStringLiteral("TB_CODE"), QStringLiteral("RUB_CODE")},
                     {QStringLiteral("PODC_SAL_DEB"), QStringLiteral("PODC_SAL_CRE"), QStringLiteral("PODC_CHG_DEB"),
                      QStringLiteral("PODC_CHG_CRE"), QStringLiteral("PODC_EXCLURE"), QStringLiteral("PODC_NAT_ASS"),
                      QStringLiteral("PODC_CODE_ORG"), QStringLiteral("PODC_CODE_INST"), QStringLiteral("LD_CODE"),
                      QStringLiteral("PODC_CODE_SPEC"), QStringLiteral("PODC_CODE_QUAL"), QStringLiteral("PODC_LIB")},
                     QStringLiteral("PODC_VERSION_CAISSE"),
                     QStringLiteral("SELECT TB_CODE, RUB_CODE, PODC_SAL_DEB,  PODC_SAL_CRE, PODC_CHG_DEB, PODC_CHG_CRE, PODC_EXCLURE, "
                                    "PODC_NAT_ASS, PODC_CODE_ORG, PODC_CODE_INST, LD_CODE, PODC_CODE_SPEC, PODC_CODE_QUAL, "
                                    "PODC_VERSION_CAISSE, PODC_LIB FROM LIGNE_CAISSE WHERE (PODC_VERSION_CAISSE > %d) "),
                     true},
                    s);
    // The flag keeps its default, false: a numbered label missing from the reference is deleted
    // whatever its TB_CODE.
    RafraichirTable(commun, reference,
                    {QStringLiteral("LIBELLE_DUCS"),
                     {QStringLiteral("TB_CODE"), QStringLiteral("LD_CODE")},
                     {QStringLiteral("LD_LIB"), QStringLiteral("LD_FORMAT"), QStringLiteral("LD_PLAF"), QStringLiteral("LD_DEPLAF")},
                     QStringLiteral("LD_VERSION_CAISSE"),
                     QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF, LD_VERSION_CAISSE FROM "
                                    "LIBELLE_DUCS WHERE (LD_VERSION_CAISSE > %d) ")},
                    s);
    // Year and month are part of the key, so a new month in the reference is inserted beside the
    // earlier ones and does not replace them.
    RafraichirTable(commun, reference,
                    {QStringLiteral("VAR_CAISSE"),
                     {QStringLiteral("TB_CODE"), QStringLiteral("VARC_CODE"), QStringLiteral("VARC_ANNEE"), QStringLiteral("VARC_MOIS")},
                     {QStringLiteral("VARC_CRDS"), QStringLiteral("VARC_TCPP"), QStringLiteral("VARC_BASE_SAL"),
                      QStringLiteral("VARC_TX_SAL"), QStringLiteral("VARC_MT_SAL"), QStringLiteral("VARC_BASE_PAT"),
                      QStringLiteral("VARC_TX_PAT"), QStringLiteral("VARC_MT_PAT"), QStringLiteral("VARC_EXCEDENT_RETPREV"),
                      QStringLiteral("VARC_FORF_SOC")},
                     QStringLiteral("VC_VERSION_CAISSE"),
                     QStringLiteral("SELECT TB_CODE, VARC_CODE, VARC_ANNEE, VARC_MOIS, VARC_CRDS, VARC_TCPP, VARC_BASE_SAL, VARC_TX_SAL, "
                                    "VARC_MT_SAL, VARC_BASE_PAT, VARC_TX_PAT, VARC_MT_PAT, VARC_EXCEDENT_RETPREV, VARC_FORF_SOC, "
                                    "VC_VERSION_CAISSE FROM VAR_CAISSE WHERE (VC_VERSION_CAISSE > %d) ")},
                    s);
    // Written last: if an exception stops the work earlier, the stored number is still s and the
    // next call selects the same rows again. Rows already taken over then carry the reference's
    // version and are passed over.
    commun.Executer(QStringLiteral("UPDATE VERSION_CAISSE SET VER_CAI_NUM = :VER_CAI_NUM"), {{QStringLiteral("VER_CAI_NUM"), Variant(t)}});
}

// Copies one bordereau of the common base over the dossier's row with the same code. This is an
// UPDATE alone, so a dossier without that code receives no new row.
void MAJBordereauDossier(const QString& BdxCode)
{
    TRequetesLieesPaie commun(BaseCaisses(KCommunCaisses)), dossier(BaseCaisses(KDossierCaisses));
    auto q = commun.Lire(QStringLiteral("SELECT * FROM BORDEREAUX WHERE (BDX_CODE = :BDX_CODE)"),
                         {{QStringLiteral("BDX_CODE"), Variant(BdxCode)}});
    // A code unknown to the common base leaves the dossier's row untouched, without an error.
    if (q->Eof())
        return;
    QString type = TexteCaisse(*q, QStringLiteral("TB_CODE"));
    // From pay year 2015 on, this one type is stored in the dossier as "URSSAF"; in 2014 it is
    // copied unchanged. The common row itself keeps its code.
    if (DataModuleBDDPaie()->Millesime() >= 2015 && type == QLatin1String("#URS_ALSMO"))
        type = QStringLiteral("URSSAF");
    TValeursLiees v;
    for (const char* c : {"BDX_LIB", "BDX_ADR1", "BDX_ADR2", "BDX_CP", "BDX_VILLE", "BDX_ART", "BDX_TYPE", "BDX_SIREN", "BDX_NIC",
                          "BDX_NUM_AGR"})
        v.push_back({QString::fromLatin1(c), Variant(TexteCaisse(*q, QString::fromLatin1(c)))});
    // Takes the converted type, not the field that was read; this is why TB_CODE is not in the
    // lists of columns copied as they are.
    v.push_back({QStringLiteral("TB_CODE"), Variant(type)});
    v.push_back({QStringLiteral("BDX_TOTAUX"), Variant(q->FieldByName(QStringLiteral("BDX_TOTAUX"))->AsBoolean())});
    v.push_back({QStringLiteral("BDX_PAS_ARRONDIR"), Variant(q->FieldByName(QStringLiteral("BDX_PAS_ARRONDIR"))->AsBoolean())});
    for (const char* c : {"GI_CODE", "BDX_ETAB", "BDX_GUICHET", "BDX_COMPTE", "BDX_CODE_ORG"})
        v.push_back({QString::fromLatin1(c), Variant(TexteCaisse(*q, QString::fromLatin1(c)))});
    v.push_back({QStringLiteral("BDX_CODE"), Variant(BdxCode)});
    dossier.Executer(
        QStringLiteral("UPDATE BORDEREAUX SET BDX_LIB = :BDX_LIB, BDX_ADR1 = :BDX_ADR1, BDX_ADR2 = :BDX_ADR2, BDX_CP = :BDX_CP, "
                       "BDX_VILLE = :BDX_VILLE, BDX_ART = :BDX_ART, BDX_TYPE = :BDX_TYPE, BDX_SIREN = :BDX_SIREN, BDX_NIC = :BDX_NIC, "
                       "BDX_NUM_AGR = :BDX_NUM_AGR, TB_CODE = :TB_CODE, BDX_TOTAUX = :BDX_TOTAUX, BDX_PAS_ARRONDIR = "
                       ":BDX_PAS_ARRONDIR, GI_CODE = :GI_CODE, BDX_ETAB = :BDX_ETAB, BDX_GUICHET = :BDX_GUICHET, BDX_COMPTE = "
                       ":BDX_COMPTE, BDX_CODE_ORG = :BDX_CODE_ORG WHERE (BDX_CODE = :BDX_CODE)"),
        v);
}

// For each fund whose code starts with '#', finds the establishments of the dossier that already
// use it and gives them the rubriques newer than the dossier's version. A fund that no
// establishment uses adds nothing. PAR_VERSION_CAISSE is read but not advanced here; on a second
// call the existence test skips the rows already added.
void AjouterNouvellesRubriquesCaisses()
{
    TRequetesLieesPaie commun(BaseCaisses(KCommunCaisses)), dossier(BaseCaisses(KDossierCaisses));
    int version = 0;
    // Without an open parameter table the version stays 0, so any numbered line of the fund is a
    // candidate.
    if (TKWETable* p = DataModuleBDDPaie()->TablePARAMETRE(); p && p->Active())
        version = p->FieldByName(QStringLiteral("PAR_VERSION_CAISSE"))->AsInteger();
    QStringList caisses;
    // In this LIKE syntax a bare # stands for a digit; the brackets make it the character itself,
    // and * matches the rest of the code.
    for (auto q = commun.Lire(QStringLiteral("SELECT TB_CODE FROM TYPE_BORDEREAU WHERE (TB_CODE LIKE \"[#]*\")")); !q->Eof(); q->Next())
        caisses << TexteCaisse(*q, QStringLiteral("TB_CODE"));
    for (const QString& caisse : caisses) {
        QStringList etablissements;
        // The grouping gives one row per establishment, however many lines it has for this fund.
        for (auto q = dossier.Lire(QStringLiteral("SELECT TB_CODE, ETA_CODE FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) GROUP BY "
                                                  "TB_CODE, ETA_CODE"),
                                   {{QStringLiteral("TB_CODE"), Variant(caisse)}});
             !q->Eof(); q->Next())
            etablissements << TexteCaisse(*q, QStringLiteral("ETA_CODE"));
        std::vector<int> rubriques;
        for (auto q = commun.Lire(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) AND "
                                                 "(PODC_VERSION_CAISSE > :PODC_VERSION_CAISSE)"),
                                  {{QStringLiteral("TB_CODE"), Variant(caisse)},
                                   {QStringLiteral("PODC_VERSION_CAISSE"), Variant(version)}});
             !q->Eof(); q->Next())
            rubriques.push_back(q->FieldByName(QStringLiteral("RUB_CODE"))->AsInteger());
        for (const QString& eta : etablissements)
            for (int rub : rubriques) {
                // The fund is left out of this test on purpose of the rule it keeps: a rubrique
                // the establishment already has under another fund is not added a second time
                // under this one.
                if (dossier.Existe(QStringLiteral("SELECT RUB_CODE FROM LIGNE_CAISSE WHERE (RUB_CODE = :RUB_CODE) AND (ETA_CODE = "
                                                  ":ETA_CODE)"),
                                   {{QStringLiteral("RUB_CODE"), Variant(rub)}, {QStringLiteral("ETA_CODE"), Variant(eta)}}))
                    continue;
                // Three columns are set; the accounts and other details of the common line are not
                // copied to the dossier.
                dossier.Executer(QStringLiteral("INSERT INTO LIGNE_CAISSE (ETA_CODE, TB_CODE, RUB_CODE) VALUES (:ETA_CODE, :TB_CODE, "
                                                ":RUB_CODE)"),
                                 {{QStringLiteral("ETA_CODE"), Variant(eta)},
                                  {QStringLiteral("TB_CODE"), Variant(caisse)},
                                  {QStringLiteral("RUB_CODE"), Variant(rub)}});
                KWELog::Signaler(Format(QStringLiteral("Ajout de rubrique de caisse : %s, %s, %d"), {eta, caisse, rub}));
            }
    }
}

// Reads the file, turns each line into a record and updates or inserts the matching row in base
// BDD. Returns false only when the file is missing or cannot be read; lines that give no record do
// not change the result. Messages is added to, not cleared, so it may already hold the caller's
// texts.
bool MAJCaissesDepuisFichier(const QString& Fichier, QStringList& Messages, const QString& BDD)
{
    // Backslashes become slashes for opening the file, while the error message shows the path as
    // the caller gave it.
    const QString chemin = QString(Fichier).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(chemin);
    QByteArray octets;
    int erreur = 0;
    if (!info.exists() || !TFichierSur::Lire(chemin, octets, erreur)) {
        Messages << Format(QStringLiteral("Le fichier %s est introuvable !"), {Fichier});
        return false;
    }
    QString texte = AnsiToString(octets);
    // Line ends are brought to a single \n before the split, so that no \r stays at the end of a
    // record's last value.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // Looked up after the file has been read: a missing file returns false, whereas an unknown
    // base raises EGestion.
    TRequetesLieesPaie base(BaseCaisses(BDD));
    for (const QString& ligne : lignes) {
        // Created anew for each line, so no column or message of the previous record carries over.
        TEnregistrementCaisse e;
        if (!LireEnregistrementCaisse(ligne, e))
            continue;
        TValeursLiees cles;
        for (const TColonneCaisse& c : e.Cles)
            cles.push_back({c.Nom, c.Valeur});
        QStringList noms;
        for (const TColonneCaisse& c : e.Cles)
            noms << c.Nom;
        // The record must have at least one key column: noms.first() is what the existence test
        // selects, and an empty list has no first element.
        const QString clause = ClauseCleCaisse(noms);
        if (base.Existe(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(noms.first(), e.Table, clause), cles)) {
            // A record with a key and no other column leaves an existing row as it is, since an
            // UPDATE needs something to set. Its message is still reported.
            if (!e.Colonnes.empty()) {
                QStringList affectations;
                TValeursLiees valeurs = cles;
                for (const TColonneCaisse& c : e.Colonnes) {
                    affectations << QStringLiteral("%1 = :%1").arg(c.Nom);
                    valeurs.push_back({c.Nom, c.Valeur});
                }
                base.Executer(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(e.Table, affectations.join(QStringLiteral(", ")), clause),
                              valeurs);
            }
        } else {
            // A new row: its key, what it starts with, then the record's columns over it.
            TValeursLiees valeurs = cles;
            // Sets a column once: a name already present has its value replaced in place,
            // otherwise it is added at the end. If Nouvelle gives a column 0 and Colonnes gives it
            // 5, the INSERT names it once, with 5. The order of the two loops below decides which
            // value wins.
            const auto poser = [&valeurs](const TColonneCaisse& c) {
                for (auto& v : valeurs)
                    if (v.first == c.Nom) {
                        v.second = c.Valeur;
                        return;
                    }
                valeurs.push_back({c.Nom, c.Valeur});
            };
            for (const TColonneCaisse& c : e.Nouvelle)
                poser(c);
            for (const TColonneCaisse& c : e.Colonnes)
                poser(c);
            QStringList colonnes, marques;
            // Names and parameter marks are built in the same pass, which keeps the two lists of
            // the INSERT in step.
            for (const auto& v : valeurs) {
                colonnes << v.first;
                marques << QLatin1Char(':') + v.first;
            }
            base.Executer(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(e.Table, colonnes.join(QStringLiteral(", ")), marques.join(QStringLiteral(", "))),
                          valeurs);
        }
        // Reached after an update, an insert or a record with nothing to change, so a message does
        // not prove that a row was written.
        if (!e.Message.isEmpty())
            Messages << e.Message;
    }
    return true;
}
