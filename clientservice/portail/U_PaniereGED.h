// Filing names of basket documents: a naming mask of the firm or of the journal, whose
// placeholders in square brackets are replaced by the values of the booked entry.
#pragma once
#include "platform/rtl/Currency.h"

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

}   // namespace carvel
