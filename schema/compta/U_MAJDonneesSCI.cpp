/*
 * Carries data of D_COMPTA dossiers over to newer places: a member number taken from the common
 * base, statement dates rebuilt from reconciled lines, and EXTRA_COMPTABLE rows copied from old
 * codes to new ones. The 2072 recovery numbers the associates, then copies the fixed cells through
 * the table of CasesRecup2072; the 2036 recovery goes through CopierSerie2036. Both look for rows
 * under the new codes first and hold back when they find some. TMajRFSCI reads codes that the 2072
 * recovery can create, so it has to come after it.
 */
#include "schema/compta/U_MAJDonneesSCI.h"

#include "common/U_UtilsGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/commun/U_MAJCommunOutils.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <QSet>
#include <cmath>

namespace {

const QString KDegreSCI = QStringLiteral("°");

// Pads to at least two digits: 7 gives 07 and 12 gives 12. A number above 99 keeps all its digits
// and would lengthen the code built from it.
QString NumeroDeuxChiffresSCI(int N)
{
    return QStringLiteral("%1").arg(N, 2, 10, QLatin1Char('0'));
}

struct TLigneExtraSCI {
    QString Code;
    TValeurExtraComptable Valeur;
};

// Reads the whole result into memory before returning. The callers then add rows to
// EXTRA_COMPTABLE, the very table read here, and must not meet their own additions in an open
// cursor. Requete has to return all the EC_ columns used below.
std::vector<TLigneExtraSCI> LireLignesExtraSCI(TKWEDataBase& Base, const QString& Requete)
{
    std::vector<TLigneExtraSCI> r;
    for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next()) {
        TLigneExtraSCI l;
        l.Code = q->FieldByName(QStringLiteral("EC_CODE"))->AsString();
        l.Valeur.Lib = q->FieldByName(QStringLiteral("EC_LIB"))->AsString();
        l.Valeur.Mois = q->FieldByName(QStringLiteral("EC_MOIS"))->AsInteger();
        l.Valeur.V0 = q->FieldByName(QStringLiteral("EC_V0"))->AsCurrency();
        l.Valeur.Reprise = q->FieldByName(QStringLiteral("EC_REPRISE"))->AsBoolean();
        r.push_back(l);
    }
    return r;
}

void ExecuterDossierSCI(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

}   // namespace

void TTransfertLISTE_DOSSIERVersPARAMETRE::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    // The common base stays open around the dossier step because the inner work reads from one and
    // writes to the other.
    ExecuterSurBaseCommuneMAJ(QStringLiteral("C_COMPTA"), QStringLiteral("C_COMPTA.MDB"), [&](TKWEDataBase& Compta) {
        ExecuterDossierSCI(Param(), [&](TKWEDataBase& Base) {
            // A number already present in the dossier wins, and the common base is then not
            // queried at all. A return here leaves only the inner lambda.
            auto par = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_NUMADH FROM PARAMETRE"));
            if (par->Eof() || !par->FieldByName(QStringLiteral("PAR_NUMADH"))->AsString().isEmpty())
                return;
            // Only a recipient of type OGA supplies the number. If several are linked to the
            // dossier, the first row returned is used.
            auto q = RequeteMAJCompta(
                Compta, QStringLiteral("SELECT LD_NUM_ADHERENT FROM DESTINATAIRE INNER JOIN LISTE_DOSSIER ON DESTINATAIRE.DEST_CODE = "
                                        "LISTE_DOSSIER.DEST_CODE WHERE (DEST_TYPE = \"OGA\") AND (DOS_CODE = %1) AND (CAB_CODE = %2);")
                             .arg(LitteralMAJCompta(dossier), LitteralMAJCompta(cabinet)));
            if (q->Eof())
                return;
            ExecuterMAJCompta(Base, QStringLiteral("UPDATE PARAMETRE SET PAR_NUMADH = %1 WHERE (PAR_NUMADH IS NULL) OR (PAR_NUMADH = \"\")")
                              .arg(LitteralMAJCompta(q->FieldByName(QStringLiteral("LD_NUM_ADHERENT"))->AsString())));
        });
    });
}

// Rebuilds the missing rows of RELEVE_BQ: gathers each pair of reconciliation day and journal from
// the current and the historical lines, then inserts with a balance of 0 those the table does not
// hold yet.
void TRecupDateRappro::Executer()
{
    ExecuterDossierSCI(Param(), [](TKWEDataBase& Base) {
        TDateTime finEx1;
        {
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT PAR_FIN_EX1 FROM PARAMETRE"));
            if (!q->Eof())
                finEx1 = q->FieldByName(QStringLiteral("PAR_FIN_EX1"))->AsDateTime();
        }
        // The vector keeps the pairs in reading order, current entries first, while the set only
        // serves to recognise a pair already met.
        std::vector<std::pair<int, QString>> paires;
        QSet<QString> vues;
        const auto ajouter = [&](const QString& Requete, bool SeulementApresFin) {
            for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next()) {
                // The whole part of a TDateTime is the day and the fraction is the time, so
                // 45291.75 becomes 45291. Without this, two times on the same day would pass for
                // two statements.
                const int jour = int(std::floor(double(q->FieldByName(QStringLiteral("DATEREL"))->AsDateTime())));
                const QString journal = q->FieldByName(QStringLiteral("JNL_CODE"))->AsString();
                // Historical lines count only when reconciled strictly after the end of the first
                // year; one reconciled on the closing day itself is left out.
                if (SeulementApresFin && !(jour > int(std::floor(double(finEx1)))))
                    continue;
                // Day and journal joined into one key, such as 45291#BQ. As the day holds only
                // digits, the first # always marks where the journal begins.
                const QString cle = QString::number(jour) + QLatin1Char('#') + journal;
                if (vues.contains(cle))
                    continue;
                vues.insert(cle);
                paires.emplace_back(jour, journal);
            }
        };
        ajouter(QStringLiteral("SELECT DISTINCT (LE_RAPP) AS DATEREL, JNL_CODE FROM ECRITURE E INNER JOIN LIGNE_ECRITURE L ON "
                               "E.ECR_CODE = L.ECR_CODE WHERE (LE_RAPP <> 0);"),
                false);
        ajouter(QStringLiteral("SELECT DISTINCT (HLE_RAPP) AS DATEREL, JNL_CODE FROM HISTO_ECRITURE E INNER JOIN HISTO_LIGNE_ECRITURE L "
                               "ON E.HE_CODE = L.HE_CODE WHERE (HLE_RAPP <> 0);"),
                true);
        for (const auto& [jour, journal] : paires) {
            const QString date = DateSerialMAJCompta(TDateTime(jour));
            // Existing statements are left as they are, balance included, and a second run adds
            // nothing for them.
            if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT JNL_CPT_CODE FROM RELEVE_BQ WHERE (JNL_CPT_CODE = %1) AND (RBQ_DATE = %2)")
                                               .arg(LitteralMAJCompta(journal), date)))
                continue;
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO RELEVE_BQ (JNL_CPT_CODE, RBQ_DATE, RBQ_SOLDE) VALUES (%1, %2, 0)")
                              .arg(LitteralMAJCompta(journal), date));
        }
    });
}

// Pairs of old code and new code for the fixed 2072 cells. The list is built on the first call and
// kept for the life of the program, so the reference returned stays valid.
const std::vector<std::pair<QString, QString>>& CasesRecup2072()
{
    static const std::vector<std::pair<QString, QString>> cases = [] {
        std::vector<std::pair<QString, QString>> r;
        // These line codes are matched by position with the old codes of every block below, 19 on
        // each side. D19 and D21 stand before D16 and D17, so sorting or inserting here without
        // the same change in all eight blocks would send values to the wrong cells.
        const QStringList lignes = QStringLiteral("R01 R02 R03 R04 D06 D07 D08 D09 D13 D14 D15 D19 D21 D16 D17 D22 D24 D25 D26")
                                       .split(QLatin1Char(' '));
        const char* const blocs[8] = {
            "SCIP2013B SCIP2033B SCIP2043B SCIP2023B SCIP2123B SCIP2143B SCIP2127B SCIP2133B SCIP2063B SCIP2073B SCIP2193B SCIP2103B "
            "SCIP2113B SCIP2203B SCIP2207B SCIP2213B SCIP2243B SCIP2253B SCIP2263B",
            "SSCIP2014 SSCIP2034 SSCIP2044 SSCIP2024 SSCIP2124 SSCIP2144 SSCIP2128 SSCIP2134 SSCIP2064 SSCIP2074 SSCIP2194 SSCIP2104 "
            "SSCIP2114 SSCIP2204 SCIP2208 SSCIP2214 SSCIP2244 SSCIP2254 SSCIP2264",
            "SSCIP2015 SSCIP2035 SSCIP2045 SSCIP2025 SSCIP2125 SSCIP2145 SSCIP2129 SSCIP2135 SSCIP2065 SSCIP2075 SSCIP2195 SSCIP2105 "
            "SSCIP2115 SSCIP2205 SCIP2209 SSCIP2215 SSCIP2245 SSCIP2255 SSCIP2265",
            "SSCIP3500 SSCIP3503 SSCIP3504 SSCIP3502 SSCIP3511 SSCIP3514 SSCIP3512 SSCIP3513 SSCIP3506 SSCIP3507 SSCIP3519 SSCIP3509 "
            "SSCIP3510 SSCIP3520 SCIP3521 SSCIP3522 SSCIP3245 SSCIP3525 SSCIP3526",
            "SSCIP3001 SSCIP3036 SSCIP3046 SSCIP3026 SSCIP3126 SSCIP3147 SSCIP31260 SSCIP3137 SSCIP3066 SSCIP3076 SSCIP3197 SSCIP3106 "
            "SSCIP3116 SSCIP3620 SCIP3621 SSCIP3217 SSCIP3246 SSCIP3257 SSCIP3267",
            "SSCIP3002 SSCIP3037 SSCIP3047 SSCIP3027 SSCIP3127 SSCIP3148 SSCIP31270 SSCIP3138 SSCIP3067 SSCIP3077 SSCIP3198 SSCIP3107 "
            "SSCIP3117 SSCIP3720 SCIP3721 SSCIP3218 SSCIP3247 SSCIP3258 SSCIP3268",
            "SSCIP3011 SSCIP3031 SSCIP3041 SSCIP3021 SSCIP3121 SSCIP3141 SSCIP31210 SSCIP3131 SSCIP3061 SSCIP3071 SSCIP3191 SSCIP3101 "
            "SSCIP3091 SSCIP3820 SCIP3821 SSCIP3211 SSCIP3241 SSCIP3151 SSCIP3261",
            "SSCIP3014 SSCIP3034 SSCIP3044 SSCIP3024 SSCIP3124 SSCIP3144 SSCIP31240 SSCIP3134 SSCIP3064 SSCIP3074 SSCIP3194 SSCIP3104 "
            "SSCIP3094 SSCIP3B20 SCIP3B21 SSCIP3214 SSCIP3249 SSCIP3254 SSCIP3264",
        };
        for (int b = 0; b < 8; ++b) {
            const QStringList anciens = QString::fromLatin1(blocs[b]).split(QLatin1Char(' '));
            // Block index 0 and line index 0 pair SCIP2013B with 72CA1°01R01; index 1 of the same
            // block pairs SCIP2033B with 72CA1°01R02.
            for (int i = 0; i < lignes.size(); ++i)
                r.emplace_back(anciens.at(i), QStringLiteral("72CA1°") + NumeroDeuxChiffresSCI(b + 1) + lignes.at(i));
        }
        // The blocks 09 to 12 of the newer layout have lines of their own.
        const char* const suite =
            "SSCIP3013=09R01 SSCIP3033=09R02 SSCIP3043=09R03 SSCIP3023=09R04 SSCIP3123=09D06 SSCIP3143=09D07 SSCIP31230=09D08 "
            "SSCIP3133=09D09 SSCI16=09D20A SSCIP3063=09D13 SSCIP3073=09D14 SSCIP3193=09D15 SSCIP3103=09D19 SSCIP3A20=09D16 "
            "SCIP3A21=09D17 SSCIP3213=09D22 SSCIP3253=09D25 SSCIP3263=09D26 SSCIP3015=10R01 SSCIP3035=10R02 SSCIP3045=10R03 "
            "SSCIP3025=10R04 SSCIP3125=10D06 SSCIP3145=10D07 SSCIP31250=10D08 SSCIP3135=10D09 SSCI18=10D20B SSCIP3065=10D13 "
            "SSCIP3075=10D14 SSCIP3195=10D15 SSCIP3105=10D19 SSCIP3C20=10D16 SCIP3C21=10D17 SSCIP3215=10D22 SSCIP3255=10D25 "
            "SSCIP3265=10D26 SSCIP31201=11R01 SSCIP31202=11R02 SSCIP31203=11R03 SSCIP31204=11R04 SSCIP31206=11D06 "
            "SSCIP31207=11D07 SSCIP31208=11D08 SSCIP31209=11D09 SSCI10B=11D11 SSCIP31213=11D13 SSCIP31214=11D14 "
            "SSCIP31215=11D15 SSCIP31221=11D22 SSCIP31225=11D26 SSCIP31012=12D06 SSCIP3146=12D07 SSCIP31112=12D08 "
            "SSCIP3136=12D09 SSCI17=12D12 SSCIP3216=12D22";
        // Each item is old=new without the common prefix: SSCI16=09D20A gives the pair SSCI16 and
        // 72CA1°09D20A. Items are parted by a single space, so a double one would add an empty
        // pair.
        for (const QString& p : QString::fromLatin1(suite).split(QLatin1Char(' ')))
            r.emplace_back(p.section(QLatin1Char('='), 0, 0), QStringLiteral("72CA1°") + p.section(QLatin1Char('='), 1));
        return r;
    }();
    return cases;
}

// Copies everything known of one associate under Prefixe. The two digits after the degree sign in
// SourceCode identify the associate in the old codes; its rows are read from six code families,
// their suffix chooses the new cell, and the parts of the address are held back to be joined at
// the end.
void RecupererAssocie2072(TKWEDataBase& Base, const QString& SourceCode, const QString& Prefixe)
{
    const qsizetype deg = SourceCode.indexOf(KDegreSCI);
    if (deg < 0)
        return;
    // SSCIIA°0103 gives 01. A code without a degree sign, or without two digits after it, is
    // dropped without writing anything.
    const QString nn = SourceCode.mid(deg + 1, 2);
    if (nn.size() != 2 || !nn.at(0).isDigit() || !nn.at(1).isDigit())
        return;
    // One LIKE test per family for the same associate, for instance SSCIIA°01*. The literals hold
    // a non-ASCII degree sign, hence fromUtf8.
    QStringList motifs;
    for (const char* p : {"SSCIIA°", "SSCIRAA°", "SCI_PARTS_US_A°", "SCI_PARTS_NP_A°", "SCI_PARTS_A°", "SCIATTA°"})
        motifs << QStringLiteral("(EC_CODE like %1)").arg(LitteralMAJCompta(QString::fromUtf8(p) + nn + QLatin1Char('*')));
    const auto lignes = LireLignesExtraSCI(
        Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_MOIS = 0) AND (%1)").arg(motifs.join(QStringLiteral(" OR "))));
    QString numero, bt, typeVoie, libVoie;
    // Points into lignes, which is const and outlives it, so the address stays valid up to the end
    // of the function.
    const TLigneExtraSCI* liv = nullptr;
    for (const TLigneExtraSCI& l : lignes) {
        const qsizetype d = l.Code.indexOf(KDegreSCI);
        // Nine characters are enough to bring SCI_PARTS_US_A, SCI_PARTS_NP_A and SCI_PARTS_A
        // together as SCI_PARTS. That family is tested first, so its suffix is never read as a
        // cell name.
        const QString famille = l.Code.left(d).left(9);
        // Skips the degree sign and the two digits, then takes up to five characters:
        // SSCIIA°01SIRET gives SIRET. A suffix that no branch below knows leaves cibles empty and
        // the row is not copied.
        const QString ligne = l.Code.mid(d + 3, 5).trimmed();
        QStringList cibles;
        if (famille == QLatin1String("SCI_PARTS"))
            cibles << QStringLiteral("PART01");
        else if (ligne == QLatin1String("NOM"))
            cibles << (Prefixe.startsWith(QLatin1String("72CA21")) ? QStringLiteral("NOM") : QStringLiteral("DEN"));
        else if (ligne == QLatin1String("TIT"))
            cibles << QStringLiteral("FJ");
        else if (QStringList{"PRE", "MAR", "SIRET", "NAI", "DEP", "COP", "ACQ", "CED"}.contains(ligne))
            cibles << ligne;
        else if (ligne == QLatin1String("03") || ligne == QLatin1String("03S"))
            cibles << QStringLiteral("PART01");
        else if (ligne == QLatin1String("CP"))
            cibles << QStringLiteral("CP") << QStringLiteral("CODP");
        else if (ligne == QLatin1String("COM"))
            cibles << QStringLiteral("COM") << QStringLiteral("COMMUNE");
        else if (ligne == QLatin1String("PAY"))
            cibles << QStringLiteral("PAY") << QStringLiteral("PAYS");
        else if (ligne == QLatin1String("NUV"))
            numero = QString::number(l.Valeur.V0.Trunc());
        else if (ligne == QLatin1String("BT"))
            bt = l.Valeur.Lib;
        else if (ligne == QLatin1String("TYV"))
            typeVoie = l.Valeur.Lib;
        else if (ligne == QLatin1String("LIV")) {
            // The street name row also lends its month, amount and carry-over flag to the joined
            // address, hence the pointer kept beside the text.
            libVoie = l.Valeur.Lib;
            liv = &l;
        }
        for (const QString& c : cibles)
            AjouterExtraComptable(Base, Prefixe + c, l.Valeur.Lib, l.Valeur.Mois, l.Valeur.V0, l.Valeur.Reprise);
    }
    // Blank parts are left out so that no double space appears: 12, an empty BT, RUE and DES LILAS
    // give 12 RUE DES LILAS.
    QStringList parties;
    for (const QString& p : {numero, bt, typeVoie, libVoie})
        if (!p.trimmed().isEmpty())
            parties << p.trimmed();
    const QString adresse = parties.join(QLatin1Char(' ')).trimmed();
    if (adresse.isEmpty())
        return;
    // The same address goes to both cells. Without a street name row the month and the amount are
    // 0 and the flag is false.
    for (const char* c : {"VOIE", "ADR"})
        AjouterExtraComptable(Base, Prefixe + QLatin1String(c), adresse, liv ? liv->Valeur.Mois : 0, liv ? liv->Valeur.V0 : Currency(0),
                              liv ? liv->Valeur.Reprise : false);
}

// Old cells that cannot be read are passed over, so no empty row is created for them. The new row
// is written for month 0, the month asked for when reading.
void RecupererCases2072(TKWEDataBase& Base)
{
    for (const auto& [ancien, nouveau] : CasesRecup2072()) {
        TValeurExtraComptable v;
        if (LireExtraComptable(Base, ancien, 0, &v))
            AjouterExtraComptable(Base, nouveau, v.Lib, 0, v.V0, v.Reprise);
    }
}

void TMajRecup2072_2011::Executer()
{
    ExecuterDossierSCI(Param(), [](TKWEDataBase& Base) {
        // One associate row under the new code is enough to show that the recovery has been done
        // or the form filled in, and nothing is then touched.
        if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_CODE like \"72CA21°*\")")))
            return;
        // Gives each row of Requete the next number from 01, in reading order, and recovers the
        // associate it belongs to. The third row under 72CA21° is therefore written under
        // 72CA21°03, whatever number it had in its old code.
        const auto numeroter = [&](const QString& Requete, const QString& Prefixe) {
            const auto lignes = LireLignesExtraSCI(Base, Requete);
            int i = 0;
            for (const TLigneExtraSCI& l : lignes)
                RecupererAssocie2072(Base, l.Code, Prefixe + NumeroDeuxChiffresSCI(++i));
        };
        // Rows with an amount of 0 are excluded, so an associate without a share takes no number.
        numeroter(QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_MOIS = 0) AND (EC_V0 <> 0) AND ((EC_CODE like \"SSCIIA°*03\") OR "
                                 "(EC_CODE like \"SCI_PARTS_US_A°*\") OR (EC_CODE like \"SCI_PARTS_NP_A°*\"))"),
                  QStringLiteral("72CA21°"));
        // The second group starts again at 01 under its own prefix. RecupererAssocie2072 looks at
        // the prefix too: the name goes to NOM under 72CA21 and to DEN here.
        numeroter(QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_MOIS = 0) AND (EC_V0 <> 0) AND ((EC_CODE like \"SSCIIA°*03S\") OR "
                                 "(EC_CODE like \"SCI_PARTS_A°*BA\"))"),
                  QStringLiteral("72CA81°"));
        RecupererCases2072(Base);
    });
}

// Derives the tax regime of an SCI dossier from its recovered 2072 cells and stores it in the
// common base. A dossier with another PR_CODE, or with no record, is left alone before its own
// base is opened.
void TMajRFSCI::Executer()
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    // The same condition serves the reading and the update, so the record written is the one whose
    // PR_CODE was checked.
    const QString cle = QStringLiteral("((CAB_CODE = %1) AND (DOS_CODE = %2))").arg(LitteralMAJCompta(cabinet), LitteralMAJCompta(dossier));
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT PR_CODE FROM DOSSIER WHERE ") + cle);
        if (q->Eof() || q->FieldByName(QStringLiteral("PR_CODE"))->AsString() != QLatin1String("SCI"))
            return;
    }
    // Declared outside the lambda, which fills it by reference: the dossier base is read first and
    // the common base written afterwards.
    QString regime;
    ExecuterDossierSCI(Param(), [&](TKWEDataBase& Base) {
        auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_CODE, EC_LIB FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"72CA2172C\")"));
        // An X in 72CA2172C is enough for RN. Failing that, a single 72CA81° row also gives RN,
        // and RS is left for the rest. Those rows may come from TMajRecup2072_2011, which must
        // have run before this test.
        if (!q->Eof() && q->FieldByName(QStringLiteral("EC_LIB"))->AsString() == QLatin1String("X"))
            regime = QStringLiteral("RN");
        else if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT EC_CODE FROM EXTRA_COMPTABLE WHERE (EC_CODE like \"72CA81°*\")")))
            regime = QStringLiteral("RN");
        else
            regime = QStringLiteral("RS");
    });
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("UPDATE DOSSIER SET DOS_REG_FISC = %1 WHERE ").arg(LitteralMAJCompta(regime)) + cle);
}

// Copies the label and amount of Source to Cible and tells whether at least one row was found. A ?
// in either code stands for a digit from 1 to 8, the same on both sides: for 2, 3623?13 is read as
// 3623213 and written as 36°0123213. The insert does not look for an existing target row, so the
// caller has to clear the targets or check them beforehand.
bool CopierSerie2036(TKWEDataBase& Base, const QString& Source, const QString& Cible, bool NumerosAssocies)
{
    const bool serie = Source.contains(QLatin1Char('?')) || Cible.contains(QLatin1Char('?'));
    bool copie = false;
    // Without a ? the loop runs once, since eight passes would insert the same row eight times.
    for (int n = 1; n <= (serie ? 8 : 1); ++n) {
        const QString chiffre = QString::number(n);
        QString source = Source, cible = Cible;
        source.replace(QLatin1Char('?'), chiffre);
        cible.replace(QLatin1Char('?'), chiffre);
        auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_LIB, EC_V0 FROM EXTRA_COMPTABLE WHERE (EC_CODE = %1)").arg(LitteralMAJCompta(source)));
        if (q->Eof())
            continue;
        copie = true;
        ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB, EC_V0) VALUES (%1, %2, %3)")
                          .arg(LitteralMAJCompta(cible), LitteralMAJCompta(q->FieldByName(QStringLiteral("EC_LIB"))->AsString()),
                               KWEValSQL::Monnaie(q->FieldByName(QStringLiteral("EC_V0"))->AsCurrency())));
        // Adds the number row of each associate found, with the digit as its label: for 2, the
        // code 36°01N2 holds 2.
        if (NumerosAssocies)
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB) VALUES (%1, %2)")
                              .arg(LitteralMAJCompta(QStringLiteral("36°01N") + chiffre), LitteralMAJCompta(chiffre)));
    }
    return copie;
}

// Recovers two groups of 2036 cells independently, 3623 and S3623 first, then S3622. Each is
// handled only if old rows exist and no row has the matching new code.
void TMajRecup2036_2012::Executer()
{
    ExecuterDossierSCI(Param(), [](TKWEDataBase& Base) {
        if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE ((EC_CODE like \"3623*\") OR (EC_CODE like \"S3623*\"))")) &&
            !ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_CODE like \"36°0123*\")"))) {
            for (const char* s : {"DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"36°??23*\")",
                                  "DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"36°??N?\")",
                                  "DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"36°??5*\")",
                                  "DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"36°01241\")",
                                  "DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"36°01242\")",
                                  "DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"365NBPAGE\")"})
                ExecuterMAJCompta(Base, QString::fromUtf8(s));
            // Only this series asks for the number rows, so an associate gets one when its 3623?13
            // cell exists, and gets it once.
            bool copie = CopierSerie2036(Base, QStringLiteral("3623?13"), QStringLiteral("36°0123?13"), true);
            const char* const series[][2] = {{"S3623?1", "36°0123?1"}, {"3623?9", "36°0123?9"},   {"3623?10", "36°0123?10"},
                                             {"S3623?7", "36°0123?7"}, {"S3623?8", "36°0123?8"}, {"3623?11", "36°0123?11"},
                                             {"3623?12", "36°0123?12"}, {"S3623?2", "36°0123?2"}, {"S3623?3", "36°0123?3"},
                                             {"S3623?4", "36°0123?4"}, {"S3623?5", "36°0123?5"}, {"S3623?6", "36°0123?6"},
                                             {"36241", "36°01241"},     {"36242", "36°01242"}};
            // The call must stay on the left of ||. With copie first, the operator would stop
            // there after one success and the remaining series would not be copied.
            for (const auto& s : series)
                copie = CopierSerie2036(Base, QString::fromUtf8(s[0]), QString::fromUtf8(s[1]), false) || copie;
            for (int k = 1; k <= 23; ++k) {
                const QString kk = NumeroDeuxChiffresSCI(k);
                copie = CopierSerie2036(Base, QStringLiteral("S365?") + kk, QStringLiteral("36°015?") + kk, false) || copie;
            }
            // The page count of 1 is written only if something was copied; the old row was deleted
            // above, so there is no second one.
            if (copie)
                ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_V0) VALUES (%1, %2)")
                                  .arg(LitteralMAJCompta(QStringLiteral("365NBPAGE")), KWEValSQL::Monnaie(Currency(1))));
        }
        if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_CODE like \"S3622*\")")) &&
            !ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_CODE like \"36°0122*\")"))) {
            // The codes are complete here, with no ?, so each call copies one cell at most: A and
            // 3 turn S3622A3 into 36°0122A3.
            for (const char* l : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D"})
                for (int n = 1; n <= 8; ++n)
                    CopierSerie2036(Base, QStringLiteral("S3622") + QLatin1String(l) + QString::number(n),
                                    QStringLiteral("36°0122") + QLatin1String(l) + QString::number(n), false);
            for (const char* s : {"S3622E61", "S3622E62"}) {
                const QString source = QLatin1String(s);
                auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_V0 FROM EXTRA_COMPTABLE WHERE (EC_CODE = %1)").arg(LitteralMAJCompta(source)));
                // A missing source counts as 0 and still gives a new row, so after this loop a
                // 36°0122 code exists and the test above stops a second run.
                const Currency v0 = q->Eof() ? Currency(0) : q->FieldByName(QStringLiteral("EC_V0"))->AsCurrency();
                // Drops the leading S and slips °01 in after 36: S3622E61 gives 36, °01 and 22E61,
                // that is 36°0122E61.
                ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_V0) VALUES (%1, %2)")
                                  .arg(LitteralMAJCompta(source.mid(1, 2) + QStringLiteral("°01") + source.mid(3, 5)), KWEValSQL::Monnaie(v0)));
            }
            // The two old rows are removed only once their amounts have been written under the new
            // codes.
            ExecuterMAJCompta(Base, QStringLiteral("DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"S3622E61\")"));
            ExecuterMAJCompta(Base, QStringLiteral("DELETE * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"S3622E62\")"));
        }
    });
}
