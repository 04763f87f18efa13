// Filing names of basket documents: a naming mask of the firm or of the journal, whose
// placeholders in square brackets are replaced by the values of the booked entry.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>

namespace carvel {

// The values an entry gives to a naming mask.
struct TValeursNomDocument {
    QString Journal;
    QString Piece;
    QString Facture;
    QString Tiers;
    QString LibelleCompte;
    int Jour = 0;
    int Mois = 0;
    int Annee = 0;
    Currency TTC;
    QString SigneDevise = QStringLiteral("E");
    QString NomDocument;
    QString CodeDossier;
};

// Expands the placeholders of MasquePiece ("[NOM_DOC]" when given a name, "[DATE]" from MasqueDate
// with "JJ", "MM", "AAAA", "[PIECE]", "[FACTURE]", "[TIERS]", "[JNL]", "[TTC]", "[CPT_LIB]",
// "[DOSSIER]", "[EXERCICE]"), in that order, case-sensitive; a blank mask gives "[NOM_DOC]".
QString AppliquerMasqueNomDocument(const QString& MasquePiece, const QString& MasqueDate,
                                   const TValeursNomDocument& Valeurs);

// The masks of a journal: JNL_MASQ_PIECE and JNL_MASQ_DATE (JNL_MSQ_DATE on a web copy, whichever
// the base has) of its JOURNAL row (DB_D_COMPTA), each
// one taken from the open firm's CABINET_PARAMETRE row (CAB_MASQ_PIECE, CAB_MASQ_DATE on
// DB_C_COMPTA) when empty. A journal that is not in the table gives two empty masks.
void LireMasquesNomDocument(const QString& Journal, QString& MasquePiece, QString& MasqueDate);

// The filing name of a basket document booked in an entry of the journal: the journal's masks
// expanded with the entry's values, the open dossier's code and the first character of Devise as
// currency sign ("E" when Devise is empty).
QString CalculerNomDocumentPaniere(const QString& Journal, const QString& Piece, const QString& Facture,
                                   const QString& Tiers, const QString& LibelleCompte, TDateTime DateEcriture,
                                   Currency TTC, const QString& Devise, const QString& NomDocument);

}   // namespace carvel
