// The recalculation queue of the payroll: TMP_RECALCUL of the temporary base DB_TEMP, where an
// update step of a yearly payroll base asks for the pay slips it selects to be recalculated. One
// row per request, only ever appended: REC_IDX (counter, key PrimaryKey), the slip (BUL_CODE,
// BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL), its employment and establishment (ACT_CODE,
// ETA_CODE), the directive lines to re-evaluate (RUB_RECALCULER, lines "Bn[rubric]:= Bm[rubric]"
// separated by CR LF), RUB_BORNE (always 0) and the pay year of the base (MILLESIME).
//
// The queueing steps: each has a year (it does nothing at all on a base of another year), a
// binding of DB_MAJ_<D_PAIE> and an order of work: "queue first" creates the table before its
// selection is read (so a base without slips leaves an empty table), "selection first" touches
// DB_TEMP only when the selection has a row.
#pragma once
#include "schema/U_MAJBase_Outils.h"

#include <QString>
#include <functional>
#include <vector>

class TKWEDataBase;
class TKWEQuery;

// The two statements that create the queue, run on DB_TEMP in this order.
QString CreationTableRecalcul();
QString CreationIndexRecalcul();
// The columns every selection of slips returns, in order.
QString DebutSelectionRecalcul();

// Creates TMP_RECALCUL in DB_TEMP when absent, then refreshes the temporary base.
void PreparerFileRecalcul();
// Appends one request per row of the open selection, from its current row to its end (columns
// ACT_CODE, ETA_CODE, BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL), with the year and
// the directive text Directives gives for the row. Requests appended before an error stay.
// Returns the number appended.
int EnfilerRecalculs(TKWEQuery& Selection, int Millesime, const std::function<QString(const TKWEQuery&)>& Directives);

// Directive lines joined by CR LF, without a final CR LF.
QString JoindreDirectives(const QStringList& Lignes);

// One data-driven queueing step.
struct TEtapeRecalculPaie {
    const char* Classe;
    int Annee;
    bool AvecBaseDAO;        // a TExecuterDB step (the engine hands it its DAO base)
    TLiaisonEtapeMAJ Liaison;
    bool SelectionDAbord;    // selection first; otherwise the queue first
    QString Selection;       // the whole statement
    QString Directives;
};
// The queueing steps whose selection and directives are constant.
const std::vector<TEtapeRecalculPaie>& EtapesRecalculPaie();
// Runs a queueing step on the base Param: year gate, binding of DB_MAJ_D_PAIE, order of work,
// requests. Directives, when given, builds the text per row (else the step's constant text).
void ExecuterEtapeRecalcul(const TEtapeRecalculPaie& Etape, const QString& Param,
                           const std::function<QString(const TKWEQuery&)>& Directives = {});
// Registers the steps of EtapesRecalculPaie and the queueing steps built by hand.
void DeclarerEtapesRecalculPaie();
