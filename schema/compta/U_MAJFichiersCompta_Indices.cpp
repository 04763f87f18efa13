/*
 * Rewrites the keys of EXTRA_COMPTABLE and the detail files of the dossier's folder when a tax
 * form changes its numbering or its columns. The steps that touch the table hand a lambda to one
 * helper, which opens the dossier base designated by Param; the folder is worked out from the same
 * Param. Where repeating the work would spoil the data, the step first looks for a marker row or
 * for codes already in the new form. The 2069-RCI step gathers its figures in memory, then writes
 * them under new codes and leaves the source rows in place.
 */
#include "schema/compta/U_MAJFichiersCompta_Indices.h"

#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEFichier.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/commun/U_MAJCommunOutils.h"
#include "schema/compta/U_FichiersDetail.h"
#include "schema/compta/U_MAJComptaOutils.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

void SurDossierIndices(const QString& Param, const std::function<void(TKWEDataBase&)>& Travail)
{
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), Param, TLiaisonEtapeMAJ::Dossier, Travail);
}

// The dossier folder: the accounting data folder, then the firm and dossier codes of Param.
QString RepDossierIndices(const QString& Param)
{
    QString cabinet, dossier;
    ExtraireCabinetDossier(Param, cabinet, dossier);
    return JoindreCheminMAJCommun(ParametrageCommun().RepCompta, ConcatenerCodeCabDos(cabinet, dossier));
}

// The files of the folder matching the mask (whatever their case), in name order.
QStringList FichiersIndices(const QString& Rep, const QString& Masque)
{
    TStringList liste;
    KWEFichier::Chercher(Rep, Masque, liste);
    return liste.ToQStringList();
}

// INSTR finds the first "°", so the code is cut just after it and rejoined around a "0": "A15°01"
// becomes "A15°001". Run twice, the statement would add a second zero, which is why its callers
// test the base before using it. %1 takes the LIKE pattern of the codes to widen.
const QString KElargirIndice = QStringLiteral(
    "UPDATE EXTRA_COMPTABLE SET EC_CODE = Mid(EC_CODE, 1, INSTR(EC_CODE, \"°\")) + \"0\" + Mid(EC_CODE, INSTR(EC_CODE, \"°\") + 1) "
    "WHERE EC_CODE LIKE \"%1\";");

}   // namespace

QString NomIndiceElargi(const QString& Nom)
{
    // Same cut as the SQL statement, so that file names follow the codes: the first p + 1
    // characters, "°" included, stay in front of the zero. "X°12.DET" gives "X°012.DET".
    const qsizetype p = Nom.indexOf(QStringLiteral("°"));
    return p < 0 ? Nom : Nom.left(p + 1) + QLatin1Char('0') + Nom.mid(p + 1);
}

void TMajFormatIndice::Executer()
{
    SurDossierIndices(Param(), [this](TKWEDataBase& Base) {
        // The marker covers codes and files together; when it is present, neither receives another
        // zero.
        if (ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE (EC_CODE = \"VERSION#164\")")))
            return;
        ExecuterMAJCompta(Base, KElargirIndice.arg(QStringLiteral("*°*")));
        // Only the file's name is widened, never the folders that lead to it.
        for (const QString& fichier : FichiersIndices(RepDossierIndices(Param()), QStringLiteral("*.DET"))) {
            // The list of files is complete before the first rename, so a file is not met again
            // under its new name.
            const QFileInfo fi(fichier);
            if (fi.fileName().contains(QStringLiteral("°")))
                QFile::rename(fichier, fi.dir().filePath(NomIndiceElargi(fi.fileName())));
        }
        // Written after the codes and the files, because its presence makes the next run return at
        // once.
        ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB) VALUES (%1, %2)")
                                    .arg(LitteralMAJCompta(QStringLiteral("VERSION#164")),
                                         LitteralMAJCompta(QStringLiteral("Identifiant interne de la Maj164 ne pas modifier"))));
    });
}

void TMajFormatIndiceA15::Executer()
{
    SurDossierIndices(Param(), [](TKWEDataBase& Base) {
        // There is no marker here: one code beginning with "A15°001" is the sign that the form is
        // already widened. The update itself turns "A15°01" into that sign.
        if (!ExisteLigneMAJCompta(Base, QStringLiteral("SELECT EC_CODE FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"A15°001*\")")))
            ExecuterMAJCompta(Base, KElargirIndice.arg(QStringLiteral("A15°*")));
    });
}

void TMaj2902::Executer()
{
    SurDossierIndices(Param(), [](TKWEDataBase& Base) {
        // The old code holds i in decimal, the new one holds it as a single hexadecimal digit, so
        // the new codes all have the same length. With i = 12 and j = 3, "S2902123" becomes
        // "S2902°001C3".
        for (int i = 1; i <= 15; ++i)
            for (int j = 1; j <= 7; ++j)
                ExecuterMAJCompta(Base, QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_CODE = \"S2902°001%1%2\" WHERE (EC_CODE = \"S2902%3%2\")")
                                            .arg(QString::number(i, 16).toUpper(), QString::number(j), QString::number(i)));
        ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_V0, EC_MOIS) VALUES (\"2902NBPAGE\", 1, 0)"));
    });
}

void TMajOG_DET::Executer()
{
    const QString rep = RepDossierIndices(Param());
    // Only files are changed, so the base is not opened. The masks are limited to 2014, and a
    // folder whose name happens to match is skipped.
    for (const char* masque : {"OGBA03_DET*1_2014.det", "OGBIC03_DET*1_2014.det", "OGBNC05_DET*_2014.det"})
        for (const QString& fichier : FichiersIndices(rep, QLatin1String(masque)))
            if (QFileInfo(fichier).isFile())
                ModifierFichierDetail(fichier, AjouterTauxDetailOG);
}

void TMajRecup2069RCI_2016::Executer()
{
    SurDossierIndices(Param(), [](TKWEDataBase& Base) {
        // Runs only when there is something to regroup and no row of the new sections exists yet;
        // figures already entered there are neither doubled nor overwritten.
        if (!ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE ((EC_CODE like \"RCI_REP*\") OR (EC_CODE like \"SRCI_REP*\") "
                                                       "OR (EC_CODE like \"RCI_RES*\") OR (EC_CODE like \"SRCI_RES*\"))"))
            || ExisteLigneMAJCompta(Base, QStringLiteral("SELECT * FROM EXTRA_COMPTABLE WHERE ((EC_CODE like \"RCI_OBL*\") OR (EC_CODE like \"RCI_DIS*\") "
                                                         "OR (EC_CODE like \"RCI_AUT*\") OR (EC_CODE like \"RCI_CESS*\") OR (EC_CODE like \"RCI_ANT*\"))")))
            return;
        struct TEntreeRCI {
            QString Cle, Lib;
            Currency Montant;
        };
        std::vector<TEntreeRCI> entrees;
        QSet<QString> cles;
        // Reads one numbered line of a section: number 7 of RES has its label in "RCI_RES_107" and
        // its amount in "RCI_RES_307", both at month 0. The first three characters of the label
        // identify the credit, and a key already met is ignored. A label without an amount row is
        // still kept.
        const auto lire = [&](const char* Section, int Numero) {
            const QString numero = QStringLiteral("%1").arg(Numero, 2, 10, QLatin1Char('0'));
            const QString codeLib = QStringLiteral("RCI_%1_1%2").arg(QLatin1String(Section), numero);
            const QString codeMontant = QStringLiteral("RCI_%1_3%2").arg(QLatin1String(Section), numero);
            auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_LIB FROM EXTRA_COMPTABLE WHERE ((EC_CODE = %1) AND (EC_MOIS = 0))").arg(LitteralMAJCompta(codeLib)));
            if (q->Eof())
                return;
            const QString lib = q->FieldByName(QStringLiteral("EC_LIB"))->AsString();
            const QString cle = lib.left(3).trimmed();
            if (cles.contains(cle))
                return;
            cles.insert(cle);
            Currency montant;
            auto m = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_V0 FROM EXTRA_COMPTABLE WHERE ((EC_CODE = %1) AND (EC_MOIS = 0))").arg(LitteralMAJCompta(codeMontant)));
            if (!m->Eof())
                montant = m->FieldByName(QStringLiteral("EC_V0"))->AsCurrency();
            entrees.push_back({cle, lib, montant});
        };
        // REP is read before RES, so when both hold the same key the label and amount of REP are
        // the ones retained.
        for (int i = 1; i <= 6; ++i)
            lire("REP", i);
        for (int i = 1; i <= 20; ++i)
            lire("RES", i);

        static const QStringList KObligations = QStringLiteral("CIR,COR,FAM,CJV,RTA,PVM,ART,BIO,CIN,CPE,EXP,PHO,PTR,PTZ").split(QLatin1Char(','));
        static const QStringList KDispositifs = QStringLiteral("MEC,CIC,FOR,APR,AUD,CAI,CCI,MAI,RAC").split(QLatin1Char(','));
        int obligations = 0, dispositifs = 0;
        // Each section has its own counter: keys CIR, MEC, COR in that order give OBL 01, DIS 01,
        // OBL 02. A key found in neither list is not copied. As keys are unique, the counters stop
        // at 14 and 9 at most and fit the two digits of the code.
        for (const TEntreeRCI& e : entrees) {
            QString section;
            int k = 0;
            if (KObligations.contains(e.Cle)) {
                section = QStringLiteral("OBL");
                k = ++obligations;
            } else if (KDispositifs.contains(e.Cle)) {
                section = QStringLiteral("DIS");
                k = ++dispositifs;
            } else
                continue;
            const QString numero = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB) VALUES (%1, %2)")
                                        .arg(LitteralMAJCompta(QStringLiteral("RCI_%1_1%2").arg(section, numero)), LitteralMAJCompta(e.Lib)));
            ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_V0) VALUES (%1, %2)")
                                        .arg(LitteralMAJCompta(QStringLiteral("RCI_%1_3%2").arg(section, numero)), KWEValSQL::Monnaie(e.Montant)));
        }
    });
}
