// The "IN" interchange file that another accounting program of the family imports: one block
// per entry ("1", a 692-character record "200" per line followed by a 516-character record "200"
// per analytic line of it, "3"), fixed-width, in the OEM code page (CP850), lines ended by CR LF.
// The builders give the fields; this unit lays them out and appends the block.
#pragma once
#include "accounting/ecritures/U_EnregistrementsEcriture.h"

#include <QByteArray>
#include <QString>
#include <vector>

// One line of the block as its builder sees it: the line (its due-date and analytic lists
// included), the account's label and the journal's nature letter.
struct TLigneFichierIN {
    TLigneEcriture Ligne;
    QString LibelleCompte;
    QChar NatureJournal = QLatin1Char('O');
};

class TFichierIN {
public:
    TFichierIN() = delete;
    // The line record (692 characters) and the analytic record (516 characters), in UTF-16, of
    // the line Numero (from 1) of the entry and of its analytic line NumeroAnalytique (from 1).
    // An amount or a quantity whose text is longer than its 12 columns (from 10,000,000,000.00
    // on, less with decimals beyond the hundredths) is never cut: EGestion names the entry, the
    // line, the field and the amount.
    static QString EnregistrementLigne(const TEcriture& Ecriture, const TLigneFichierIN& Ligne, int Numero);
    static QString EnregistrementAnalytique(const TEcriture& Ecriture, const TLigneEcriture& Ligne,
                                            const TAnalytique& Analytique, int Numero, int NumeroAnalytique);
    // The lines' field sources in the open dossier: the journal's nature and each account's label
    // when the dossier base is open and the journal found ("O" and no label otherwise). An account
    // text "code;label" left without a label gives both, and the cached line keeps the code.
    static std::vector<TLigneFichierIN> SourcesDossier(const QString& JnlCode,
                                                       const std::vector<TLigneEcriture*>& Lignes);
    // A text as the file can hold it, one column per character once in CP850: CR, LF, tabs and
    // the other control characters become blanks, a character CP850 has no byte for (a
    // supplementary character counting once) becomes one "?".
    static QString AjusterTexte(QStringView S);
    // The block of an entry, converted to CP850, each record ended by CR LF. An amount that does
    // not fit its field, or a record whose length is not the layout's, raises EGestion naming the
    // entry, and nothing of it is given.
    static QByteArray Bloc(const TEcriture& Ecriture, const std::vector<TLigneFichierIN>& Lignes);
    // Appends the block to the file (created when missing) in one locked write: a failure raises
    // (EFCreateError / EWriteError) and leaves the entries written before.
    static void AjouterBloc(const QString& Fichier, const QByteArray& Bloc);
};
