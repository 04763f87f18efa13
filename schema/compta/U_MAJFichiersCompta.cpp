/*
 * Carries out the update steps that work on files around a dossier base rather than on its tables:
 * tax-form detail files, shared layouts and menu files, and the compacted base with its archive. A
 * step takes the base's path from Param, derives the dossier folder or a sibling file from it, and
 * looks names up whatever their case. Most steps pass over a file that is absent, so they can meet
 * dossiers that never had the form. Header changes share the texts of EnteteDetailMAJ, while
 * TMaj2036DET builds new files from the rows of EXTRA_COMPTABLE. TMajCompacterBase and
 * TMajSauvegarderAOK are linked by the ".AOK" copy, which the first leaves and the second
 * archives.
 */
#include "schema/compta/U_MAJFichiersCompta.h"

#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_Zip.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/win/Identite.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/commun/U_MAJCommunOutils.h"
#include "schema/compta/U_FichiersDetail.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the base a step updates.
QString RepDossierFichiersCompta(const QString& Param)
{
    // Paths may come with Windows separators, which QFileInfo does not split on Linux: without
    // this, "DOS\X1\base.mdb" would be one long file name and the folder would be the current
    // directory. With it, the result ends in "DOS/X1".
    QString p = Param;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).absolutePath();
}

// The file Nom of a folder, found whatever its case.
QString FichierFichiersCompta(const QString& Rep, const QString& Nom)
{
    // Nothing here says whether the file was found, so callers test the returned path before they
    // read it. Nom may hold a subfolder, as in "2008/OG56_DET3-1.det".
    return TrouverFichierSansCasse(JoindreCheminMAJCommun(Rep, Nom));
}

// The base's path with another extension (dot included).
QString AutreExtensionFichiersCompta(const QString& Fichier, const QString& Extension)
{
    QString p = Fichier;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(p);
    // Only the last extension is dropped: with ".AOK", "base.2020.mdb" gives "base.2020.AOK".
    return JoindreCheminMAJCommun(fi.path(), fi.completeBaseName() + Extension);
}

// Puts the current header text in one detail file of the folder; a dossier without that file is
// left alone. Callers can therefore go through a range of years without checking which ones exist.
void RemplacerEnteteFichiersCompta(const QString& Rep, const QString& Nom, TEnteteDetailMAJ Entete)
{
    const QString fichier = FichierFichiersCompta(Rep, Nom);
    if (!QFileInfo(fichier).isFile())
        return;
    ModifierFichierDetail(fichier, [&](QStringList& Lignes) {
        // The callback returns true whatever the header was before, so it makes no difference
        // between a file already up to date and an old one.
        RemplacerEnteteDetail(Lignes, EnteteDetailMAJ(Entete));
        return true;
    });
}

// Runs Travail with the dossier folder once the dossier base is bound (the base is not used).
void SurDossierLieFichiersCompta(const QString& Param, const std::function<void(const QString& Rep)>& Travail)
{
    // The folder is worked out inside the callback, so Travail runs only if ExecuterEtapeSurBase
    // calls back with a bound base. Steps that use RepDossierFichiersCompta directly do not have
    // this condition.
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier,
                         [&](TKWEDataBase&) { Travail(RepDossierFichiersCompta(Param)); });
}

// Writes a new detail file (Windows-1252) unless one exists under that name whatever its case.
void CreerFichierDetailCompta(const QString& Rep, const QString& Nom, const QStringList& Lignes)
{
    // A file already there may hold the user's own entries, so it is kept as it is. This also
    // makes a second run of the step harmless.
    if (QFileInfo::exists(FichierFichiersCompta(Rep, Nom)))
        return;
    TFichierDetail f;
    f.Lignes = Lignes;
    EcrireFichierDetail(JoindreCheminMAJCommun(Rep, Nom), f);
}

void SupprimerFichierCompta(const QString& Rep, const QString& Nom)
{
    // The result of the removal is ignored: a file that is already gone is not an error.
    QFile::remove(FichierFichiersCompta(Rep, Nom));
}

}   // namespace

// The enum value is used directly as an index, without a range check, so the order of
// TEnteteDetailMAJ and of this table must stay the same. An entry added in the middle of one only
// would give other forms the wrong header. The table is built at the first call and lives until
// the program ends, so the returned reference stays valid.
const QString& EnteteDetailMAJ(TEnteteDetailMAJ Entete)
{
    // In each text, "#" ends the message to the user and ";" separates the columns, each written
    // as a label in brackets, a name and a type. The two 2036 entries also fix the field order of
    // the rows TMaj2036DET writes, 13 fields for partners and 25 for expenses, so a column moved
    // here must be moved there too.
    static const QString KEntetes[] = {
        QStringLiteral("Merci d'utiliser le bouton Détail des produits et charges exceptionnels,en interaction du cerfa 2053#(Libellé) LIBELLE TEXT(90);(Charges exceptionnelles) CE DOUBLE;(Produits exceptionnels) PE DOUBLE|(Récup. détail) TRecup2053Detail;(Récup. solde) TRecup2053Soldes"),
        QStringLiteral("Merci d'utiliser le bouton AF, en interaction du cerfa 2035A#(Libellé) LIBELLE TEXT(120);(Montant) MONTANT DOUBLE|(Récup.) TRecup2035ADET1"),
        QStringLiteral("Merci d'utiliser le bouton BP, en interaction du cerfa 2035A#(Libellé) LIBELLE TEXT(120);(Montant) MONTANT DOUBLE|(Récup.) TRecup2035ADET2"),
        QStringLiteral("Merci d'utiliser le bouton 2072-AN 3 - Liste Immeubles, en interaction du cerfa 2072 page 3 cadre III#(Immeuble N°I-) NUM TEXT(3);(Adresse  au 1er janvier de l'année) ADR TEXT (80);(Complément d'adresse) CPLT TEXT(50);(Code postal) CP TEXT (5);(Ville) VIL TEXT (50);(Pays) PAY TEXT (80)!@db_c_commun$edi_pays$edi_lib;(Nombre de locaux) NBL DOUBLE;(Déduction spécifique) DED TEXT (90)!@db_c_plaqzx$edi_rf5$edi_lib;(Déduction amortissement) DAM TEXT (90)!@db_c_plaqzx$edi_rf4$edi_lib;(Nature de l'immeuble - A) NATA TEXT (50)!@db_c_plaqzx$edi_rf2$edi_lib;(Nature de l'immeuble - B) NATB TEXT (50)!@db_c_plaqzx$edi_rf3$edi_lib;(Immeuble acquis au cours de l'année) VAL_IN TEXT (1)!@db_c_plaqzx$edi_tbx$edi_lib|(Récup.) TRecup2072DetailIM"),
        QStringLiteral("Merci d'utiliser le bouton 2072-AN 3 - Liste Immeubles, en interaction du cerfa 2072 page 3 cadre III#(Immeuble N°I-) NUM TEXT(3);(Adresse au 1er janvier de l'année) ADR TEXT (80);(Complément d'adresse) CPLT TEXT(50);(Code postal) CP TEXT (5);(Ville) VIL TEXT (50);(Pays) PAY TEXT (80)!@db_c_commun$edi_pays$edi_lib;(Nombre de locaux) NBL DOUBLE;(Déduction spécifique) DED TEXT (90)!@db_c_plaqzx$edi_rf1$edi_lib;(Nature de l'immeuble - A) NATA TEXT (50)!@db_c_plaqzx$edi_rf2$edi_lib;(Nature de l'immeuble - B) NATB TEXT (50)!@db_c_plaqzx$edi_rf3$edi_lib;(Immeuble acquis au cours de l'année) VAL_IN TEXT (1)!@db_c_plaqzx$edi_tbx$edi_lib|(Récup.) TRecup2072DetailIM"),
        QStringLiteral("Merci d'utiliser le bouton Liste Identification des investissements réalisés, dans l'interaction du cerfa 2083-M-SD#(Numéro d'ordre) NUM TEXT (3);(Numéro de l'opération) VAL_NO TEXT (10);(Forme juridique) FJ TEXT(5)!@db_c_plaqzx$edi_tfj$edi_lib;(Dénomination) DEN TEXT(25);(SIREN) SIR TEXT(9);(Adresse) VOIE TEXT(40);(Code postal) COD TEXT(5);(Commune) VIL TEXT(20);(Pays) PAY TEXT(25)!@db_c_commun$edi_pays$edi_lib;(Dispositif) DISPOSITIF TEXT (40);"),
        QStringLiteral("Merci d'utiliser le bouton Liste Informations investissements réalisés, en interaction du cerfa 2083-M-SD#(Numéro d'ordre) NUM TEXT (3);(Numéro de l'opération) VAL_NO TEXT (10);(Libellé de la voie) ADR TEXT (40);(DOM ou COM) DOM TEXT(3)!@db_c_plaqzx$edi_tdo$edi_code;(Code postal) CP TEXT(5);(Commune) COM TEXT(20);(Nature de l'investissement) NAT TEXT (50)!@db_c_plaqzx$edi_tin$edi_lib;(Caractéristiques du bien ) BIEN TEXT(50);(Montant de l'investissement) -MI DOUBLE;(Montant de la base éligible) -MB DOUBLE;"),
        QStringLiteral("Merci d'utiliser le bouton Liste Informations exploitation, dans l'interaction du cerfa 2083-M-SD#(Numéro d'ordre) NUM TEXT (3);(Numéro de l'opération) VAL_NO TEXT (10);(Forme juridique) FJ TEXT(5)!@db_c_plaqzx$edi_tfj$edi_lib;(Dénomination) DEN TEXT(25);(Adresse) VOIE TEXT(40);(Code postal) COD TEXT(5);(Commune) VIL TEXT(20);(Pays) PAY TEXT(25)!@db_c_commun$edi_pays$edi_lib;(N°Siren) SIR TEXT(9);(Condition d'exploitation) CE TEXT(40);(Part de l'avantage en impôt) -PA DOUBLE;(Montant des honoraires) -MH DOUBLE;"),
        QStringLiteral("Merci d'utiliser le bouton Saisie du détail de la répartition du résultat, en interaction du cerfa 2036 #(N° Associé) NUM TEXT(3);(Dénomination) DEN TEXT(32);(Qualité) QUA TEXT(15);(SIREN) SIR TEXT(9);(Adresse) ADR TEXT(55);(Code postal) CP TEXT(5);(Ville) VIL TEXT(27);(Pays) PAY TEXT(15);(Régime fiscal) REG TEXT(3)!BIC!IS!BNC;(Nombre de parts) -NB DOUBLE;(Bénéfice) -BEN DOUBLE;(Déficit) -DEF DOUBLE; (Plus-value à long terme) -PV DOUBLE;"),
        QStringLiteral("Merci d'utiliser le bouton Saisie du détail des dépenses, en interaction du cerfa 2036 #(Rbst exo TVA) TVA TEXT(1)!X;(N° Associé) NUM TEXT(3);(Achats) -AC DOUBLE;(Salaires) -SAL DOUBLE;(Charges sociales) -CH DOUBLE;(Taxes foncières) -TAX DOUBLE;(Taxes sur salaires) -TAS DOUBLE;(Autres impôts) -POT DOUBLE;(Loyers) -LOY DOUBLE;(Location) -LOC DOUBLE;(Entretien) -ENT DOUBLE;(Personnel) -PERS DOUBLE;(Matériel) -MAT DOUBLE;(Chauffage) -CHA DOUBLE;(Honoraires) -HON DOUBLE;(Assurances) -ASS DOUBLE;(Vehicules) -VEH DOUBLE;(Autres frais de déplacement) -DEP DOUBLE;(Frais de réception) -REC DOUBLE;(Fournitures) -FOU DOUBLE;(Frais d'actes) -ACT DOUBLE;(Cotisations) -COT DOUBLE;(Autres frais de gestion) -GES DOUBLE;(Frais financiers) -FIN DOUBLE;(Amortissements) -AMO DOUBLE;"),
    };
    return KEntetes[static_cast<int>(Entete)];
}

// ---- Detail files of 2036, 2072 and OG56; layouts of the final pay statement ----

void TMaj2036DET::Executer()
{
    // Loads the yearly rows once into memory, then looks up each code there instead of running a
    // query per box: there can be 7 sheets of 8 partners, with 8 values each in one file and 23 in
    // the other.
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param(), TLiaisonEtapeMAJ::Dossier, [this](TKWEDataBase& Base) {
        // The yearly rows by code: label and amount as text (empty when the row is absent).
        QHash<QString, std::pair<QString, QString>> valeurs;
        // Codes are put in upper case here and again at lookup, so case does not matter. If two
        // rows share a code, the last one read wins.
        for (auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_CODE, EC_LIB, EC_V0 FROM EXTRA_COMPTABLE WHERE (EC_MOIS = 0)")); !q->Eof(); q->Next())
            valeurs.insert(q->FieldByName(QStringLiteral("EC_CODE"))->AsString().toUpper(),
                           {q->FieldByName(QStringLiteral("EC_LIB"))->AsString(), q->FieldByName(QStringLiteral("EC_V0"))->AsString()});
        const auto lib = [&](const QString& Code) { return valeurs.value(Code.toUpper()).first; };
        const auto montant = [&](const QString& Code) { return valeurs.value(Code.toUpper()).second; };
        // Builds the start of a code from sheet s and place j. Sheet 0 has its own prefix and the
        // later ones carry a three-digit number: for partners, s = 0 and j = 3 give "S36233",
        // while s = 1 and j = 3 give "36°001233". The box number is added by the caller.
        const auto cle = [](const char* Zero, const char* Feuille, int s, int j) {
            return s == 0 ? QLatin1String(Zero) + QString::number(j)
                          : QStringLiteral("36°%1").arg(s, 3, 10, QLatin1Char('0')) + QLatin1String(Feuille) + QString::number(j);
        };
        // Amount columns are DOUBLE in the header, so an absent amount is written as "0" rather
        // than left blank. Text columns stay empty.
        const auto zero = [](const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v; };
        const QString rep = RepDossierFichiersCompta(Param());

        // Partners.
        const auto associe = [&](const QString& Cle) {
            // Boxes 1, 2, 7 and 8 are texts and come from EC_LIB; boxes 3 to 6 are amounts and
            // come from EC_V0. The list counts from 0, so box 7 is v[6].
            QStringList v;
            for (int k = 1; k <= 8; ++k)
                v << (k <= 2 || k >= 7 ? lib(Cle + QString::number(k)) : montant(Cle + QString::number(k)));
            return v;
        };
        // Looks for text, not for a value: an amount stored as "0" counts as filled and keeps its
        // row.
        const auto nonVide = [](const QStringList& v) {
            return std::any_of(v.begin(), v.end(), [](const QString& x) { return !x.isEmpty(); });
        };
        // This is the first place of sheet 1, that is partner 9 (1 + 8 * 1). The file is made only
        // when that partner has data; a dossier whose partners all fit on sheet 0 gets none. Once
        // made, it also takes the partners of sheet 0.
        if (nonVide(associe(QStringLiteral("36°001231")))) {
            QStringList lignes{EnteteDetailMAJ(TEnteteDetailMAJ::H2036Associes)};
            for (int s = 0; s <= 6; ++s)
                for (int j = 1; j <= 8; ++j) {
                    // The fields below follow the header's columns, not the box numbers: box 7
                    // goes to QUA, box 8 to ADR and box 2 to REG. SIR, CP, VIL and PAY have no
                    // source box and stay empty. The partner number runs on across sheets, so j =
                    // 3 on sheet 1 is 11, and empty places leave gaps in the numbering.
                    const QStringList v = associe(cle("S3623", "23", s, j));
                    if (nonVide(v))
                        lignes << QStringList{QString::number(j + 8 * s), v[0], v[6], QString(), v[7], QString(), QString(), QString(), v[1],
                                              zero(v[2]), zero(v[3]), zero(v[4]), zero(v[5])}
                                      .join(QLatin1Char(';'));
                }
            CreerFichierDetailCompta(rep, QStringLiteral("20362_DET2-1_2010.det"), lignes);
        }

        // Expenses.
        const auto depenses = [&](const QString& Cle) {
            // Expense boxes have two digits, 01 to 23, in the order of the header's amount
            // columns. For the first place of sheet 1 the codes run from "36°0015101" to
            // "36°0015123".
            QStringList v;
            for (int k = 1; k <= 23; ++k)
                v << montant(Cle + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')));
            return v;
        };
        // Same condition as for the partners, tested on the expenses of partner 9. The two files
        // are independent: one can be made without the other.
        if (nonVide(depenses(QStringLiteral("36°00151")))) {
            QStringList lignes{EnteteDetailMAJ(TEnteteDetailMAJ::H2036Depenses)};
            for (int s = 0; s <= 6; ++s)
                for (int j = 1; j <= 8; ++j) {
                    const QStringList v = depenses(cle("S365", "5", s, j));
                    if (!nonVide(v))
                        continue;
                    // The first column, TVA, has no source and stays empty; the second is the
                    // partner number, which ties the row to the same partner in the other file.
                    QStringList champs{QString(), QString::number(j + 8 * s)};
                    for (const QString& x : v)
                        champs << zero(x);
                    lignes << champs.join(QLatin1Char(';'));
                }
            CreerFichierDetailCompta(rep, QStringLiteral("20363_DET1-1_2010.det"), lignes);
        }
    });
}

// Brings one detail file to the columns of its model, which is kept in the shared states folder
// under the year. The year and the model's name are both drawn from the file's own name. If the
// file, a recognisable name or the model is missing, the file is left unchanged.
void MettreAJourColonnesDetail(const QString& Fichier)
{
    const QString fichier = TrouverFichierSansCasse(Fichier);
    if (!QFileInfo(fichier).isFile())
        return;
    QString annee, nomModele;
    if (!ModeleFichierDetail(QFileInfo(fichier).fileName(), annee, nomModele))
        return;
    const QString modele = FichierFichiersCompta(JoindreCheminMAJCommun(ParametrageCommun().RepEtat, annee), nomModele);
    if (!QFileInfo(modele).isFile())
        return;
    const TFichierDetail gabarit = LireFichierDetail(modele);
    // Only the model's first line matters, as it holds the column definitions. An empty model
    // gives an empty header instead of a read past the end of the list.
    const QString entete = gabarit.Lignes.isEmpty() ? QString() : gabarit.Lignes.constFirst();
    ModifierFichierDetail(fichier, [&](QStringList& Lignes) { return AlignerColonnesDetail(Lignes, entete, Fichier); });
}

// The four files are handled separately, so a dossier with only some of them is still updated for
// those.
void TMaj2072DET::Executer()
{
    const QString rep = RepDossierFichiersCompta(Param());
    for (const char* nom : {"2072C4_DET2-1_2011.det", "2072C4_DET1-1_2011.det", "2072S3_DET1-1_2011.det", "2072S3_DET2-1_2011.det"})
        MettreAJourColonnesDetail(JoindreCheminMAJCommun(rep, QLatin1String(nom)));
}

// Works in two places: it first removes the shared DET3-1 model files, whichever dossier is being
// updated, then renames the dossier's own file. On a second run the DET3-1 file is gone and the
// step stops before the rename.
void TMajCdeOG56::Executer()
{
    const QString etats = ParametrageCommun().RepEtat;
    SupprimerFichierCompta(etats, QStringLiteral("2008/OG56_DET3-1.det"));
    SupprimerFichierCompta(etats, QStringLiteral("2008/OG56_DET3-1.CDE"));
    const QString rep = RepDossierFichiersCompta(Param());
    const QString det3 = FichierFichiersCompta(rep, QStringLiteral("OG56_DET3-1_2008.det"));
    if (!QFileInfo(det3).isFile())
        return;
    // The DET3-1 file takes the place of the DET2-1 one in a single rename: the old DET2-1 file
    // goes only when the new one is there.
    const QString det2 = FichierFichiersCompta(rep, QStringLiteral("OG56_DET2-1_2008.det"));
    // QFile::rename refuses a target that exists, whereas the C function replaces it on Linux,
    // which is what is needed here. It takes bytes, hence encodeName.
    std::rename(QFile::encodeName(det3).constData(), QFile::encodeName(det2).constData());
}

// Touches only the shared states folder and does not use Param, so after the first dossier the
// later runs find nothing to remove.
void TMajSupFdpage::Executer()
{
    const QString etats = ParametrageCommun().RepEtat;
    SupprimerFichierCompta(etats, QStringLiteral("Paie/Solde_Tout_Compte/Solde_Tout_Compte_Detail.cmt"));
    SupprimerFichierCompta(etats, QStringLiteral("Paie/Solde_Tout_Compte/Solde_Tout_Compte_Detail1.cmt"));
}

// ---- Headers, compaction, archive, menu files ----

void TMajCompacterBase::Executer()
{
    // A base on a server has no file to compact.
    if (DataBaseMAJ_SQL())
        return;
    QString base = Param();
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The compaction copies the base to its ".AOK" name first, replacing an earlier copy.
    KWEBddJet::CompacterBase(base, DBMdp());
}

void TMaj2053DET::Executer()
{
    SurDossierLieFichiersCompta(Param(), [](const QString& Rep) {
        RemplacerEnteteFichiersCompta(Rep, QStringLiteral("2053_DET1-1_2017.det"), TEnteteDetailMAJ::H2053);
    });
}

void TMaj2035A::Executer()
{
    // The two headers differ in the button they name (AF or BP) and in the recovery class
    // (TRecup2035ADET1 or TRecup2035ADET2), so they must not be swapped.
    SurDossierLieFichiersCompta(Param(), [](const QString& Rep) {
        RemplacerEnteteFichiersCompta(Rep, QStringLiteral("2035A_DET1-1_2017.det"), TEnteteDetailMAJ::H2035A1);
        RemplacerEnteteFichiersCompta(Rep, QStringLiteral("2035A_DET2-1_2017.det"), TEnteteDetailMAJ::H2035A2);
    });
}

// Moves the two menu files from the program folder to the common folder. A file already in the
// common folder wins, since it may have been changed there, and the one in the program folder then
// stays where it is.
void TMajMenuComplementaire::Executer()
{
    const TParametrageCommun& p = ParametrageCommun();
    for (const char* nom : {"complementcompta.kwe", "ComplementPaie.kwe"}) {
        const QString nomFichier = QLatin1String(nom);
        if (QFileInfo::exists(FichierFichiersCompta(p.RepCommun, nomFichier)))
            continue;
        const QString source = FichierFichiersCompta(p.RepProgramme, nomFichier);
        if (QFileInfo(source).isFile())
            QFile::rename(source, JoindreCheminMAJCommun(p.RepCommun, QFileInfo(source).fileName()));
    }
}

// Archives the ".AOK" copy of the base beside it, with the extension ".SAVKWE". It does nothing
// when there is no copy or when an archive exists, so the first archive made is the one kept.
// Other failures raise EInOutError.
void TMajSauvegarderAOK::Executer()
{
    // The archive path is kept as derived from Param, since it names the file to create; the
    // search whatever the case serves only to detect an earlier archive.
    const QString aok = TrouverFichierSansCasse(AutreExtensionFichiersCompta(Param(), QStringLiteral(".AOK")));
    const QString archive = AutreExtensionFichiersCompta(Param(), QStringLiteral(".SAVKWE"));
    const QFileInfo infoAok(aok);
    const QFileInfo infoArchive(TrouverFichierSansCasse(archive));
    // An existing archive is never replaced, nor a link at its name written through.
    if ((!infoAok.exists() && !infoAok.isSymLink()) || infoArchive.exists() || infoArchive.isSymLink())
        return;
    // lstat looks at the name itself and does not follow a link, so a link called ".AOK" is
    // refused here, as is a folder. The isSymLink tests above are needed because exists() is false
    // for a link whose target is missing.
    struct stat etat {};
    if (::lstat(QFile::encodeName(aok).constData(), &etat) != 0 || !S_ISREG(etat.st_mode))
        throw EInOutError(QStringLiteral("Le fichier \"%1\" n'est pas un fichier ordinaire : il n'est pas archivé !").arg(aok));
    // The archive holds a copy of the base: it is made in a private work folder of the user's
    // temporary folder, then copied beside the base by the saving routine, with the mode of the
    // ".AOK" copy (or fewer) from its first byte and under its name only once complete, so that a
    // failed archive (a full disk) never stands for a good one.
    const QString temporaire = Win::RepertoireTemporaireUtilisateur();
    // Throws at each call, so the lines after a call to it are reached only when the check passed.
    const auto refuser = [&temporaire] {
        throw EInOutError(QStringLiteral("Impossible de créer le répertoire temporaire \"%1\" !").arg(temporaire + QStringLiteral("ArchiveKWE")));
    };
    if (temporaire.isEmpty())
        refuser();
    // The X's are replaced to give a unique name, so two runs at once do not share a folder. The
    // folder and its content are deleted when travail goes out of scope, also when an exception is
    // thrown. The name is joined without a separator, so temporaire has to end with one.
    QTemporaryDir travail(temporaire + QStringLiteral("ArchiveKWE_XXXXXX"));
    if (!travail.isValid())
        refuser();
    const QString enCours = QDir(travail.path()).filePath(QFileInfo(archive).fileName());
    // Created empty and private first: the zip library writes its new archive with the mode of the
    // file it replaces.
    const int fd = ::open(QFile::encodeName(enCours).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        refuser();
    ::close(fd);
    KWEZip::ArchiverFichier(enCours, aok, QString(), QString(), QString(), true);
    int erreur = 0;
    // The mask keeps the permission bits and drops the file type: a mode of 0100640 gives 0640.
    // Without it the archive would keep nothing of the access set on the copy, as the work file is
    // 0600.
    if (!TFichierSur::Copier(enCours, archive, erreur, int(etat.st_mode & 07777)))
        throw EInOutError(QStringLiteral("Impossible d'écrire le fichier \"%1\" ! %2").arg(archive, TFichierSur::Cause(erreur)));
}

void TMajChangeNomChamp2072C3_DET::Executer()
{
    const QString rep = RepDossierFichiersCompta(Param());
    // Covers six names, two forms over the years 2016 to 2018, for example
    // "2072C3_DET1-1_2016.det".
    for (const auto& [formulaire, entete] : {std::pair{"2072C3", TEnteteDetailMAJ::H2072C}, std::pair{"2072S3", TEnteteDetailMAJ::H2072S}})
        for (int annee = 2016; annee <= 2018; ++annee)
            RemplacerEnteteFichiersCompta(rep, QStringLiteral("%1_DET1-1_%2.det").arg(QLatin1String(formulaire)).arg(annee), entete);
}

void TMajGestionMotsReserves_DET::Executer()
{
    const QString rep = RepDossierFichiersCompta(Param());
    // Each of the three forms has its own header, applied to the years 2016 to 2019: twelve names
    // in all.
    for (const auto& [formulaire, entete] : {std::pair{"2083M3", TEnteteDetailMAJ::H2083M3}, std::pair{"2083M4", TEnteteDetailMAJ::H2083M4},
                                              std::pair{"2083M5", TEnteteDetailMAJ::H2083M5}})
        for (int annee = 2016; annee <= 2019; ++annee)
            RemplacerEnteteFichiersCompta(rep, QStringLiteral("%1_DET1-1_%2.det").arg(QLatin1String(formulaire)).arg(annee), entete);
}

// Takes the rows picked out by one label from the detail files of 2018 to 2020. The callback
// passes on the result of SupprimerLignesDetail, unlike the header steps, whose callback returns
// true each time.
void TMaj2033B_DET2_1::Executer()
{
    const QString rep = RepDossierFichiersCompta(Param());
    for (int annee = 2018; annee <= 2020; ++annee) {
        const QString fichier = FichierFichiersCompta(rep, QStringLiteral("2033B_DET2-1_%1.det").arg(annee));
        if (QFileInfo(fichier).isFile())
            ModifierFichierDetail(fichier, [](QStringList& Lignes) { return SupprimerLignesDetail(Lignes, QStringLiteral("AUT-Réintégrations diverses")); });
    }
}
