// Document names from the firm's masks: each function code of the suite may have a mask in
// PLAN_CLASSEMENT.PC_MASQUE of the common base, free text with placeholders in square brackets
// ("[TITRE]", "[CODE_DOSSIER]", "[CPT_FOURCHETTE]"...). A TMasqueDocument holds the values the
// running listing knows (its selection bounds, its title), expands the mask of a function code
// into a document name and gives the date under which the document is filed.
#pragma once
#include "core/U_KWEDateHeure.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the masks need of the payroll and accounting data modules, which declare it when they
// start. Without a declaration the payroll placeholders ([MILLESIME], the pay-year dates) are left
// in the name and no function counts as one of the review work programme.
struct TServicesMasqueDocument {
    // The pay year of the open payroll dossier.
    std::function<int()> MillesimeDossierPaie;
    // The first and last day of a pay period (1 to 12) of the open payroll dossier's year.
    std::function<TPeriode(int Periode)> BornesPeriode;
    // Whether FctCode is the function code of one of the rows of the review work programme.
    std::function<bool(const QString& FctCode)> EstFonctionProgrammeRevision;
};
void DefinirServicesMasqueDocument(TServicesMasqueDocument Services);
const TServicesMasqueDocument& ServicesMasqueDocument();

// "Situation du <from> au <review date>" when the open dossier's review date differs from the end
// of fiscal year N (from: the day after that end when the review date lies after it, else the
// start of N); otherwise "Exercice du <start> au <end>" of year N.
QString LibelleSituation();

// FONC_LIB of a function in FONCTION of the common base; empty for an empty or unknown code.
QString LibelleFonctionCommun(const QString& FctCode);

class TMasqueDocument {
public:
    // Records the value of a placeholder: the code upper-cased, trimmed and put in brackets unless
    // it already begins with "[" or ends with "]"; the value trimmed. A bound that stands for an
    // open range ("ZZZZ" for ETAB_FIN, "1" for CPT_DEB...) is recorded empty. A second value for a
    // code replaces the first.
    void AjouterCodeValeur(const QString& Code, const QString& Valeur);
    // The recorded value of a bracketed code ("[CPT_FIN]"); empty when none.
    QString Valeur(const QString& CodeCrochets) const;
    // The "[CODE]=value" lines, in the order they were recorded.
    const QStringList& ListeCodeValeur() const { return FListeCodeValeur; }

    // The document name for a function code: its mask expanded (with Corriger, stripped of the
    // characters a file name may not hold); when that is blank, NomDocParDefaut, else the
    // function's label, else the application title. Compte fills [CPT_CLIE] outside payroll.
    QString NomDocument(const QString& FctCode, const QString& NomDocParDefaut, bool Corriger = false,
                        const QString& Compte = QString());
    // The mask as given, with the recorded values, the ranges and the open dossier's values.
    QString DevelopperMasque(const QString& Masque, const QString& NomDocParDefaut, const QString& Compte);
    // The date under which the document is filed: [DATE_FIN], else [DATE_DEB] (short date
    // format), else for a function of the review work programme with accounting running the
    // dossier's review date; 0 when there is none.
    TDateTime DateGed(const QString& FctCode) const;

private:
    QStringList FListeCodeValeur;
};
