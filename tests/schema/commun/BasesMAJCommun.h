// Synthetic bases for the tests of the common-base update steps, built through the data layer from
// the declarative descriptions of tests/fixtures/BasesCommunes.h (relations added through DAO):
// a common base C_COMMUN as it was before the code widenings (collaborator and profile codes of 4
// characters, firm codes of 5, the named indexes and relations), the firm's accounting and payroll
// bases C_COMPTA and C_PAIE before the firm-code widening, and a dossier accounting base D_COMPTA
// with EC_CODE of 13 characters. Each holds only the tables and columns the steps read or write,
// with made-up rows; nothing comes from a customer's base.
#pragma once
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "platform/jet/DAO.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace kwemajcommun {

using kwebases::TDescriptionBase;
using kwebases::TLigneBase;

// Only the columns listed get a value: COL_MDP is left out for ADMI, while MLEG is given an
// explicit empty text. The values are taken by copy and moved into the row, so a caller can pass a
// braced list directly.
inline TLigneBase LigneMAJCommun(const QString& Table, std::vector<std::pair<QString, QVariant>> Valeurs)
{
    return TLigneBase{Table, std::move(Valeurs)};
}

// C_COMMUN before the widenings. Collaborators: ADMI (no password), JDUP (firm 01), MLEG (firm
// AB12); profiles ADMI, RIEN, COMP, PAIE; rights of JDUP on 01/D1 and of MLEG without firm code.
inline TDescriptionBase DescriptionCommunAvantMAJ()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMMUN");
    // Each entry gives the table, the steps that need it, the primary key (empty for none), the
    // columns and then the named indexes. T5 is a text of 5 characters and L a whole number; ';'
    // separates the fields of a key or index, and an index is written NAME=FIELDS. CODE_CAB on
    // CABINET is the one index on CAB_CODE that does not bear the name of its field.
    d.Tables = {
        {QStringLiteral("VERSION"), QStringLiteral("the update engine"), QString(), QStringLiteral("VER_NUM:L")},
        {QStringLiteral("CABINET"), QStringLiteral("firm-code widening"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE:T5 CAB_RS:T50"),
         {QStringLiteral("CODE_CAB=CAB_CODE")}},
        {QStringLiteral("DOSSIER"), QStringLiteral("firm-code widening, passwords, legal statuses"), QStringLiteral("CAB_CODE;DOS_CODE"),
         QStringLiteral("CAB_CODE:T5 DOS_CODE:T10 DOS_MDP:T41 DOS_APPLI:T10 STA_CODE:T6"), {QStringLiteral("CAB_CODE=CAB_CODE")}},
        {QStringLiteral("BANQUE"), QStringLiteral("firm-code widening"), QString(), QStringLiteral("CAB_CODE:T5 BQ_CODE:T10"),
         {QStringLiteral("CAB_CODE=CAB_CODE")}},
        {QStringLiteral("COLLABORATEUR"), QStringLiteral("collaborator steps"), QStringLiteral("COL_CODE"),
         QStringLiteral("CAB_CODE:T5 COL_CODE:T4 COL_MDP:T41"), {QStringLiteral("COL_CODE=COL_CODE")}},
        {QStringLiteral("SECURITE"), QStringLiteral("profile-code widening"), QStringLiteral("SECU_CODE"), QStringLiteral("SECU_CODE:T4 SECU_LIB:T50")},
        {QStringLiteral("SECURITE_FONCTION"), QStringLiteral("grants"), QStringLiteral("SECU_CODE;FONC_CODE"), QStringLiteral("SECU_CODE:T4 FONC_CODE:T4"),
         {QStringLiteral("SECU_CODE=SECU_CODE")}},
        {QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"), QStringLiteral("rights of collaborators"), QString(),
         QStringLiteral("COL_CODE:T4 CAB_CODE:T5 DOS_CODE:T10 SECU_CODE:T4"),
         {QStringLiteral("COL_CODE=COL_CODE"), QStringLiteral("COL_CAB_DOS=COL_CODE;CAB_CODE;DOS_CODE"), QStringLiteral("SECU_CODE=SECU_CODE"),
          QStringLiteral("CAB_CODE=CAB_CODE")}},
        {QStringLiteral("CONTROLESECU"), QStringLiteral("rights control marker"), QString(), QStringLiteral("SOMME:T20")},
        {QStringLiteral("FONCTION"), QStringLiteral("functions"), QStringLiteral("FONC_CODE"), QStringLiteral("FONC_CODE:T4 FONC_LIB:T50")},
        {QStringLiteral("PLAN_CLASSEMENT"), QStringLiteral("document masks"), QStringLiteral("FONC_CODE"), QStringLiteral("FONC_CODE:T4 PC_MASQUE:T255")},
    };
    // The rows must already respect the relations that AjouterRelationsCommunAvantMAJ adds
    // afterwards: each COL_CODE and SECU_CODE in the rights, each SECU_CODE in the grants and each
    // CAB_CODE in DOSSIER has its parent row. The D2 of MLEG has no row in DOSSIER, which is
    // allowed because no relation covers DOS_CODE. The collaborator and profile codes fill their 4
    // characters completely.
    d.Lignes = {
        LigneMAJCommun(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 1}}),
        LigneMAJCommun(QStringLiteral("CABINET"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("CAB_RS"), QStringLiteral("Cabinet un")}}),
        LigneMAJCommun(QStringLiteral("CABINET"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}, {QStringLiteral("CAB_RS"), QStringLiteral("Cabinet AB")}}),
        LigneMAJCommun(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                   {QStringLiteral("DOS_MDP"), QString()}, {QStringLiteral("DOS_APPLI"), QStringLiteral("C")},
                                                   {QStringLiteral("STA_CODE"), QStringLiteral("12131")}}),
        LigneMAJCommun(QStringLiteral("BANQUE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}, {QStringLiteral("BQ_CODE"), QStringLiteral("B1")}}),
        LigneMAJCommun(QStringLiteral("COLLABORATEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("COL_CODE"), QStringLiteral("ADMI")}}),
        LigneMAJCommun(QStringLiteral("COLLABORATEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("COL_CODE"), QStringLiteral("JDUP")},
                                                         {QStringLiteral("COL_MDP"), QStringLiteral("Jean")}}),
        LigneMAJCommun(QStringLiteral("COLLABORATEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}, {QStringLiteral("COL_CODE"), QStringLiteral("MLEG")},
                                                         {QStringLiteral("COL_MDP"), QString()}}),
        LigneMAJCommun(QStringLiteral("SECURITE"), {{QStringLiteral("SECU_CODE"), QStringLiteral("ADMI")}}),
        LigneMAJCommun(QStringLiteral("SECURITE"), {{QStringLiteral("SECU_CODE"), QStringLiteral("RIEN")}}),
        LigneMAJCommun(QStringLiteral("SECURITE"), {{QStringLiteral("SECU_CODE"), QStringLiteral("COMP")}}),
        LigneMAJCommun(QStringLiteral("SECURITE"), {{QStringLiteral("SECU_CODE"), QStringLiteral("PAIE")}}),
        LigneMAJCommun(QStringLiteral("SECURITE_FONCTION"), {{QStringLiteral("SECU_CODE"), QStringLiteral("COMP")}, {QStringLiteral("FONC_CODE"), QStringLiteral("CTIE")}}),
        LigneMAJCommun(QStringLiteral("SECURITE_FONCTION"), {{QStringLiteral("SECU_CODE"), QStringLiteral("PAIE")}, {QStringLiteral("FONC_CODE"), QStringLiteral("PEBU")}}),
        LigneMAJCommun(QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"), {{QStringLiteral("COL_CODE"), QStringLiteral("JDUP")}, {QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                                          {QStringLiteral("DOS_CODE"), QStringLiteral("D1")}, {QStringLiteral("SECU_CODE"), QStringLiteral("COMP")}}),
        LigneMAJCommun(QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"), {{QStringLiteral("COL_CODE"), QStringLiteral("MLEG")},
                                                                          {QStringLiteral("DOS_CODE"), QStringLiteral("D2")}, {QStringLiteral("SECU_CODE"), QStringLiteral("PAIE")}}),
        LigneMAJCommun(QStringLiteral("CONTROLESECU"), {{QStringLiteral("SOMME"), QStringLiteral("ancien")}}),
    };
    return d;
}

// The relations of C_COMMUN (cascade update and delete), added through DAO.
inline void AjouterRelationsCommunAvantMAJ(const QString& Fichier)
{
    // Works on a base already built, because the tables and the key fields named below must exist
    // before they can be related.
    auto db = TDAODBEngine::OpenDatabase(Fichier);
    // Table is the side that owns the code and Etrangere the side that refers to it; a single
    // Champ is enough because the column has the same name on both sides.
    const auto relation = [&](const char* Nom, const char* Table, const char* Etrangere, const char* Champ) {
        TDAORelation r;
        r.Name = QLatin1String(Nom);
        r.Table = QLatin1String(Table);
        r.ForeignTable = QLatin1String(Etrangere);
        // With both flags, a code changed or deleted in the parent table is changed or deleted in
        // the rows that refer to it. A step that replaces a parent row instead of altering it
        // would therefore lose those rows.
        r.Attributes = dbRelationUpdateCascade | dbRelationDeleteCascade;
        r.Fields.append({QLatin1String(Champ), QLatin1String(Champ)});
        db->AppendRelation(r);
    };
    // Each relation name is the parent table's name followed by the foreign table's name, which
    // explains the doubled words such as SECURITESECURITE_FONCTION.
    relation("COLLABORATEURDOSSIER_COLLABORATEUR_SECURITE", "COLLABORATEUR", "DOSSIER_COLLABORATEUR_SECURITE", "COL_CODE");
    relation("SECURITEDOSSIER_COLLABORATEUR_SECURITE", "SECURITE", "DOSSIER_COLLABORATEUR_SECURITE", "SECU_CODE");
    relation("SECURITESECURITE_FONCTION", "SECURITE", "SECURITE_FONCTION", "SECU_CODE");
    // DOSSIER is the only table related to CABINET. BANQUE and the rights table also hold CAB_CODE
    // but are not reached by a cascade, so their rows keep whatever code they have.
    relation("CABINETDOSSIER", "CABINET", "DOSSIER", "CAB_CODE");
}

// C_COMPTA before the firm-code widening.
inline TDescriptionBase DescriptionComptaAvantMAJ()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMPTA");
    // The firm code appears in two settings: as primary key plus named index in CABINET_PARAMETRE,
    // and as a plain column without key or index in the other three tables that have it.
    // CONTROLESECU is created without rows. There is no VERSION table here, as in the payroll and
    // dossier descriptions; only C_COMMUN has one.
    d.Tables = {
        {QStringLiteral("KWE_BANQUE"), QStringLiteral("firm-code widening"), QString(), QStringLiteral("CAB_CODE:T5 BQ_CODE:T10")},
        {QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("firm-code widening"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE:T5 CP_LIB:T50"),
         {QStringLiteral("CAB_CODE=CAB_CODE")}},
        {QStringLiteral("EDI2561"), QStringLiteral("firm-code widening"), QString(), QStringLiteral("CAB_CODE:T5 EDI_NUM:L")},
        {QStringLiteral("GEN_EDI_TDFC"), QStringLiteral("firm-code widening"), QString(), QStringLiteral("CAB_CODE:T5 GEN_NUM:L")},
        {QStringLiteral("CONTROLESECU"), QStringLiteral("rights control marker"), QString(), QStringLiteral("SOMME:T20")},
    };
    // One row per table that has a firm code, so that a widening which loses data is noticed.
    // CAB_CODE alone is filled, which is enough since no other column here belongs to a key.
    for (const char* t : {"KWE_BANQUE", "CABINET_PARAMETRE", "EDI2561", "GEN_EDI_TDFC"})
        d.Lignes.push_back(LigneMAJCommun(QLatin1String(t), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}}));
    return d;
}

// C_PAIE before the firm-code widening.
inline TDescriptionBase DescriptionPaieAvantMAJ()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("C_PAIE");
    // CABINET_PARAMETRE has no named index here, unlike the table of the same name in C_COMPTA.
    // CONTACT_EMETTEUR has an index but no key, and GENERATION_DADSU has the firm code as the
    // first of four key fields and in an index of its own.
    d.Tables = {
        {QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("firm-code widening"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE:T5 CP_LIB:T50")},
        {QStringLiteral("CONTACT_EMETTEUR"), QStringLiteral("firm-code widening"), QString(), QStringLiteral("CAB_CODE:T5 CE_NOM:T50"),
         {QStringLiteral("CAB_CODE=CAB_CODE")}},
        {QStringLiteral("GENERATION_DADSU"), QStringLiteral("firm-code widening"), QStringLiteral("CAB_CODE;DOS_CODE;GD_MILLESIME;GD_DADS_CODE"),
         QStringLiteral("CAB_CODE:T5 DOS_CODE:T10 GD_MILLESIME:L GD_DADS_CODE:T10"), {QStringLiteral("CAB_CODE=CAB_CODE")}},
    };
    // The GENERATION_DADSU row fills all four key fields, as a primary key accepts no null part.
    d.Lignes = {
        LigneMAJCommun(QStringLiteral("CABINET_PARAMETRE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}}),
        LigneMAJCommun(QStringLiteral("CONTACT_EMETTEUR"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}}),
        LigneMAJCommun(QStringLiteral("GENERATION_DADSU"), {{QStringLiteral("CAB_CODE"), QStringLiteral("AB12")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                            {QStringLiteral("GD_MILLESIME"), 2019}, {QStringLiteral("GD_DADS_CODE"), QStringLiteral("X")}}),
    };
    return d;
}

// D_COMPTA with the extra-accounting values (EC_CODE of Taille characters) and the member companies.
inline TDescriptionBase DescriptionComptaDossierMAJ(int Taille = 13)
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    // Taille replaces %1, so the default gives "EC_CODE:T13", and another value builds a base with
    // a different starting width. It must be at least 8, the length of "EFFECTIF" in the rows
    // below. EC_CODE is both part of the primary key and indexed alone.
    d.Tables = {
        {QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("extra-accounting code widening, labels"), QStringLiteral("EC_CODE;EC_MOIS"),
         QStringLiteral("EC_CODE:T%1 EC_MOIS:L EC_LIB:T50").arg(Taille), {QStringLiteral("EC_CODE=EC_CODE")}},
        {QStringLiteral("LISTE_SOCIETE_MEMBRE"), QStringLiteral("legal statuses"), QString(), QStringLiteral("LSM_NUM:L STA_CODE:T6")},
        {QStringLiteral("PARAMETRE"), QStringLiteral("dossier password copy"), QString(), QStringLiteral("PAR_CODE:L PAR_MDP:T41")},
    };
    // CA_HT appears twice, which the key allows because it also includes the month. The labels
    // "M." and "M" differ only by the full stop, so a step that compares labels loosely would
    // treat them alike. LISTE_SOCIETE_MEMBRE stays empty, so a test of legal statuses has to add
    // its own rows.
    d.Lignes = {
        LigneMAJCommun(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("CA_HT")}, {QStringLiteral("EC_MOIS"), 1},
                                                           {QStringLiteral("EC_LIB"), QStringLiteral("ZZZ")}}),
        LigneMAJCommun(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("CA_HT")}, {QStringLiteral("EC_MOIS"), 2},
                                                           {QStringLiteral("EC_LIB"), QStringLiteral("M.")}}),
        LigneMAJCommun(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("EFFECTIF")}, {QStringLiteral("EC_MOIS"), 1},
                                                           {QStringLiteral("EC_LIB"), QStringLiteral("M")}}),
        LigneMAJCommun(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_MDP"), QString()}}),
    };
    return d;
}

// Builds a base of a description in Dossier (its ".MDB" file and its structure file), the data
// layer's state started for the time of the building.
inline QString ConstruireBaseMAJCommun(const TDescriptionBase& Description, const QString& Dossier)
{
    // The path is copied out before the builder is destroyed at the end of the block, and it is
    // all that the caller receives. Relations are not part of a description: for C_COMMUN,
    // AjouterRelationsCommunAvantMAJ has to be called afterwards with this path.
    QString fichier;
    {
        kwebases::TBaseConstruite base(Description, kwebases::TMoteurBase::Jet, Dossier);
        fichier = base.Fichier();
    }
    return fichier;
}

// The schema and rows of a base, one line each, to compare two states of a base.
inline QStringList EtatBaseMAJCommun(const QString& Fichier)
{
    QStringList etat;
    auto db = TDAODBEngine::OpenDatabase(Fichier);
    // Tables, fields and indexes are listed in the order the base gives them, without sorting, so
    // a step that moves a column to another position shows up as a difference.
    for (const TDAOTableDef& t : db->TableDefs()) {
        // The default value is inserted last, because arg() also replaces markers found in text
        // inserted earlier: a "%" followed by a digit in a default would otherwise be taken for a
        // place to fill.
        for (const TDAOField& f : t.Fields)
            etat << QStringLiteral("champ %1.%2 %3(%4) requis=%5 vide=%6 defaut=%7")
                        .arg(t.Name, f.Name)
                        .arg(f.Type)
                        .arg(f.Size)
                        .arg(f.Required)
                        .arg(f.AllowZeroLength)
                        .arg(f.DefaultValue);
        // The fields of an index keep their order, since an index on A,B is not the same as one on
        // B,A. CODE_CAB, for example, gives "index CABINET.CODE_CAB (CAB_CODE)".
        for (const TDAOIndex& i : t.Indexes)
            etat << QStringLiteral("index %1.%2 (%3)%4").arg(t.Name, i.Name, i.Fields.join(QLatin1Char(',')), i.Primary ? QStringLiteral(" primaire") : QString());
        // The table name goes into the query without brackets, which suits plain names like those
        // described above but not a name containing a space.
        const TJetResultat r = db->Base().Lire(QStringLiteral("SELECT * FROM ") + t.Name);
        QStringList lignes;
        for (const QVariantList& l : r.Lignes) {
            QStringList v;
            // A null value and an empty text give different lines, so a step that turns one into
            // the other is detected. The second firm reads "ligne CABINET AB12|Cabinet AB".
            for (const QVariant& x : l)
                v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
            lignes << QStringLiteral("ligne %1 %2").arg(t.Name, v.join(QLatin1Char('|')));
        }
        // A SELECT without ORDER BY promises no order, and a rebuilt table may return its rows
        // differently. Sorting within the table leaves only differences in content.
        std::sort(lignes.begin(), lignes.end());
        etat << lignes;
    }
    // Only the first field pair is written, which is complete for the relations made above, as
    // each has a single field. The attributes close the line, so a relation recreated without its
    // cascades differs from the original.
    for (const TDAORelation& r : db->Relations())
        etat << QStringLiteral("relation %1 %2.%3 -> %4.%5 %6")
                    .arg(r.Name, r.Table, r.Fields.value(0).first, r.ForeignTable, r.Fields.value(0).second)
                    .arg(r.Attributes);
    return etat;
}

// The indexes of a table: "NAME(FIELD,FIELD)" with " P" for the primary one, sorted.
inline QStringList IndexMAJCommun(const QString& Fichier, const QString& Table)
{
    QStringList r;
    for (const TDAOIndex& i : TDAODBEngine::OpenDatabase(Fichier)->TableDef(Table).Indexes)
        r << i.Name + QLatin1Char('(') + i.Fields.join(QLatin1Char(',')) + QLatin1Char(')') + (i.Primary ? QStringLiteral(" P") : QString());
    // Sorting makes the result independent of the order in which a step recreates the indexes; the
    // order of fields inside the parentheses is kept.
    std::sort(r.begin(), r.end());
    return r;
}

// The size of a text field, -1 when absent.
inline int TailleChampMAJCommun(const QString& Fichier, const QString& Table, const QString& Champ)
{
    // The definition is copied into a local, since the database object opened in this expression
    // is gone once the line ends.
    const TDAOTableDef t = TDAODBEngine::OpenDatabase(Fichier)->TableDef(Table);
    const int i = t.IndiceChamp(Champ);
    // A negative index means that the field is absent. For CAB_CODE of CABINET the result is 5
    // before the widening.
    return i < 0 ? -1 : t.Fields[size_t(i)].Size;
}

// Binds the databases the steps open (common and dossier) to the Jet stand-in files themselves.
inline void LierBasesMAJCommunSurJet()
{
    // The first function binds a base from the file path alone and ignores the two other texts.
    // Neither function captures anything, so they remain valid after this one returns.
    DefinirLiaisonsBasesMAJ([](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { Base->CreerMoteur(tmkJet, Fichier); },
                            [](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                // The dossier form receives the base as its third argument and the
                                // file as its fourth, and reports by its result that the base was
                                // bound; here that is true in every case.
                                Base->CreerMoteur(tmkJet, Fichier);
                                return true;
                            });
}

}   // namespace kwemajcommun
