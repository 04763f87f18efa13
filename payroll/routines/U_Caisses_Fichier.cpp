// The reading of a fund update file's records (no base involved).
#include "payroll/routines/U_Caisses.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace caissesfichier {

// A short line is accepted: a field past its end reads as an empty string, which the callers then
// take as blank, as false or, for a number, as an error.
QString ChampCaisse(const QStringList& Champs, int Indice) { return Indice < Champs.size() ? Champs.at(Indice) : QString(); }

// The match is exact, so "true", " TRUE" and an empty field all give false.
bool VraiCaisse(const QString& t) { return t == QLatin1String("TRUE"); }

// Spaces around the number are dropped first; a blank key field raises instead of becoming 0.
int EntierCaisse(const QString& t) { return StrToInt(t.trimmed()); }

Currency MontantCaisse(const QString& t)
{
    QString s = t.trimmed();
    Currency c;
    // The text is tried as it stands, and only after a failure is the point turned into a comma:
    // where the comma is the decimal sign, "12.5" fails here and is read as "12,5" below.
    if (TryStrToCurr(s, c))
        return c;
    return StrToCurr(s.replace(QLatin1Char('.'), QLatin1Char(',')));
}

// A text column set unless the field is blank.
void TexteCaisse(TEnregistrementCaisse& e, const QString& Nom, const QString& Valeur)
{
    // Blankness is judged on the trimmed text, but the field is stored with its spaces. A blank
    // field adds no column, so the record asks no change of it.
    if (!Valeur.trimmed().isEmpty())
        e.Colonnes.push_back({Nom, Variant(Valeur)});
}

} // namespace caissesfichier
using namespace caissesfichier;

bool LireEnregistrementCaisse(const QString& Ligne, TEnregistrementCaisse& e)
{
    // Drops what an earlier line left in the record, since the columns below are appended.
    e = TEnregistrementCaisse();
    const QStringList c = Ligne.split(QLatin1Char(';'));
    const QString type = c.value(0);
    // An empty line still splits into one empty field, refused here by its size, as "CL" is; the
    // size test has to come before at(0). Lower-case kinds are refused too.
    if (type.size() != 1 || !QStringLiteral("CLRT").contains(type.at(0)))
        return false;
    e.Type = type.at(0);
    const auto cle = [&e](const char* nom, const Variant& v) { e.Cles.push_back({QString::fromLatin1(nom), v}); };
    // Unlike a text column, a flag is set whatever the field holds: missing or blank writes false.
    const auto booleen = [&e](const char* nom, const QString& v) { e.Colonnes.push_back({QString::fromLatin1(nom), Variant(VraiCaisse(v))}); };
    switch (e.Type.unicode()) {
    case 'C':
        e.Table = QStringLiteral("TYPE_BORDEREAU");
        cle("TB_CODE", Variant(ChampCaisse(c, 1)));
        TexteCaisse(e, QStringLiteral("TB_LIB"), ChampCaisse(c, 2));
        TexteCaisse(e, QStringLiteral("TB_OPS"), ChampCaisse(c, 3));
        e.Message = QStringLiteral("Mise à jour de la caisse - ") + ChampCaisse(c, 1);
        break;
    case 'L':
        e.Table = QStringLiteral("LIBELLE_DUCS");
        cle("TB_CODE", Variant(ChampCaisse(c, 1)));
        cle("LD_CODE", Variant(ChampCaisse(c, 2)));
        TexteCaisse(e, QStringLiteral("LD_LIB"), ChampCaisse(c, 3));
        TexteCaisse(e, QStringLiteral("LD_FORMAT"), ChampCaisse(c, 4));
        booleen("LD_PLAF", ChampCaisse(c, 5));
        booleen("LD_DEPLAF", ChampCaisse(c, 6));
        break;
    case 'R': {
        e.Table = QStringLiteral("LIGNE_CAISSE");
        cle("TB_CODE", Variant(ChampCaisse(c, 1)));
        cle("RUB_CODE", Variant(EntierCaisse(ChampCaisse(c, 2))));
        // From here i follows the file's field order: 3 to 6 for the first list, 7 for the
        // exclusion flag, 8 to 13 for the second list, 14 for the version, and the label from 15
        // on. Reordering a list of names changes which field feeds which column.
        int i = 3;
        for (const char* nom : {"PODC_SAL_DEB", "PODC_SAL_CRE", "PODC_CHG_DEB", "PODC_CHG_CRE"})
            TexteCaisse(e, QString::fromLatin1(nom), ChampCaisse(c, i++));
        booleen("PODC_EXCLURE", ChampCaisse(c, i++));
        for (const char* nom : {"PODC_NAT_ASS", "PODC_CODE_ORG", "PODC_CODE_INST", "PODC_CODE_SPEC", "PODC_CODE_QUAL", "LD_CODE"})
            TexteCaisse(e, QString::fromLatin1(nom), ChampCaisse(c, i++));
        const QString version = ChampCaisse(c, i++);
        if (!version.trimmed().isEmpty())
            e.Colonnes.push_back({QStringLiteral("PODC_VERSION_CAISSE"), Variant(EntierCaisse(version))});
        // The label takes the rest of the line, separators included.
        TexteCaisse(e, QStringLiteral("PODC_LIB"), c.size() > i ? c.mid(i).join(QLatin1Char(';')) : QString());
        break;
    }
    case 'T': {
        e.Table = QStringLiteral("VAR_CAISSE");
        cle("TB_CODE", Variant(ChampCaisse(c, 1)));
        cle("VARC_CODE", Variant(EntierCaisse(ChampCaisse(c, 2))));
        const int annee = EntierCaisse(ChampCaisse(c, 3));
        cle("VARC_ANNEE", Variant(annee));
        cle("VARC_MOIS", Variant(EntierCaisse(ChampCaisse(c, 4))));
        booleen("VARC_CRDS", ChampCaisse(c, 5));
        int i = 6;
        // Before 2012 the field after the CRDS is the TCPP; from 2012 on it is there but unused,
        // and the flat-rate flag comes last.
        const QString tcpp = ChampCaisse(c, i++);
        // For 2011, field 6 is kept and the flat-rate flag is false; for 2012, field 6 is passed
        // over only to keep i in step.
        booleen("VARC_TCPP", annee < 2012 ? tcpp : QString());
        for (const char* nom : {"VARC_BASE_SAL", "VARC_TX_SAL", "VARC_MT_SAL", "VARC_BASE_PAT", "VARC_TX_PAT", "VARC_MT_PAT"}) {
            const QString m = ChampCaisse(c, i++);
            // A blank amount leaves its column out instead of setting 0; i has already moved on,
            // so the next columns stay aligned.
            if (!m.trimmed().isEmpty())
                e.Colonnes.push_back({QString::fromLatin1(nom), Variant(MontantCaisse(m))});
        }
        const QString excedent = ChampCaisse(c, i++);
        if (!excedent.trimmed().isEmpty())
            e.Colonnes.push_back({QStringLiteral("VARC_EXCEDENT_RETPREV"), Variant(EntierCaisse(excedent))});
        booleen("VARC_FORF_SOC", annee > 2011 ? ChampCaisse(c, i) : QString());
        e.Nouvelle.push_back({QStringLiteral("VARC_CRDS"), Variant(false)});
        break;
    }
    }
    return true;
}

