// Lettering: the writing of a code on a group of lines (or its removal), with the VAT-on-receipts
// links, the flag of a group with a line after year N, the completion of a balanced partial group
// and the tidying of the account's partial groups after a removal.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_Lettrage_Interne.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"

#include <QSet>

// An empty Code means removal: the same statements then write an empty code, take the late flag
// off and end with the tidying step. Partiel chooses between a partial and a complete group, and
// CodeExistant tells that Code was already in use before this call. The steps depend on their
// order, because the later ones read back from the dossier what the earlier ones have just
// written.
void TLettrage::EcrireLettrage(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, const QString& Code, bool Partiel,
                               bool CodeExistant)
{
    // Leaving here opens no transaction and moves no code on the copy for an empty group.
    if (DictionaryLeCodeDateLet.empty())
        return;
    // Decided once, so that all the steps below agree on whether the copy is written.
    const bool copie = AvecCopie();
    // One block holds every read and write: the queries below see the codes just written, and an
    // exception from any statement undoes them all.
    EnTransaction(copie, [&] {
        FLignesARafraichir = !FBaseDossier;
        // 1. Batches.
        const std::vector<QString> lots = lettrage::Lots(DictionaryLeCodeDateLet, QStringLiteral("LE_CODE"));
        // Same lines and same order as lots, but on the copy's own key. The loops below use one
        // index for both vectors, so the two must be cut at the same places.
        const std::vector<QString> lotsCopie = lettrage::Lots(DictionaryLeCodeDateLet, QStringLiteral("LE_CODE_MDB"));
        // 2. Date and VAT links.
        const bool liensTVA = !Partiel || FAutoriserGenerationTVAEncDec;
        // The order of the test matters: AffecterTVAEncDec() creates the table when its switch is
        // on, so it is only called when links are wanted. A true result is also what allows the
        // table to be used without a null test in the loop below.
        const bool avecTVA = liensTVA && AffecterTVAEncDec();
        TDateTime dateLet = 0;
        QStringList factures, reglements;
        for (const auto& [code, date] : DictionaryLeCodeDateLet) {
            // A complete group takes its latest line date: lines of 12 March and 28 March give 28
            // March. For a partial group dateLet stays 0.
            if (!Partiel && date > dateLet)
                dateLet = date;
            // The table is searched by the line code as text; a line it does not hold takes no
            // part in the links.
            if (avecTVA && FkbmMemTableTVAEncDec->FindKey({Variant(QString::number(code))})) {
                // Natures 1 and 2 count as invoices and 3 as a payment; a line of another nature
                // is left out of both lists.
                const int nature = FkbmMemTableTVAEncDec->FieldByName(QStringLiteral("JNLNATURE"))->AsInteger();
                const QString leCode = FkbmMemTableTVAEncDec->FieldByName(QStringLiteral("LECODE"))->AsString();
                if (nature == 1 || nature == 2)
                    factures << leCode;
                else if (nature == 3)
                    reglements << leCode;
            }
        }
        // 3. Suffixes.
        const QString suffixe = Code.isEmpty() ? QStringLiteral(", LE_LETP1 = FALSE") : QString();
        // The copy's statements take 0 and 1 for flags, where the dossier's take TRUE and FALSE;
        // the same difference runs through each pair of statements in these methods.
        const QString suffixeCopie = Code.isEmpty() ? QStringLiteral(", LE_LETP1 = %1").arg(0) : QString();
        // 4. VAT links.
        if (liensTVA)
            LierFacturesReglements(factures, reglements);
        // 5 and 6. The code on each batch, on the dossier then on the copy.
        const QString code = lettrage::Litteral(Code);
        // Flag as the dossier's dialect writes it; the copy gets its own 0 or 1 further down.
        const QString partiel = KWEValSQLJet::Dialecte().Booleen(Partiel);
        for (size_t i = 0; i < lots.size(); ++i) {
            // The values go in through a single arg() call, which replaces the markers in one
            // pass. With chained calls, a "%1" inside an already inserted text would be replaced
            // in its turn.
            if (liensTVA)
                ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = %1, LE_LET_PARTIEL = %2, "
                                                  "LE_DATE_LET = %3 %4 WHERE %5")
                                       .arg(code, partiel, lettrage::DateSerial(dateLet), suffixe, lots[i]));
            else
                ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = %1, LE_LET_PARTIEL = %2 %3 WHERE %4")
                                       .arg(code, partiel, suffixe, lots[i]));
            // The lettering date is added only for a complete group or a removal; a partial one
            // leaves the copy's date as it is.
            if (copie)
                ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = %1, LE_LET_PARTIEL = %2 %3 %4 WHERE %5")
                                     .arg(code, QString::number(Partiel ? 1 : 0), suffixeCopie,
                                          Partiel ? QString() : QStringLiteral(", LE_DATE_LET = ") + lettrage::DateSerial(dateLet),
                                          lotsCopie[i]));
        }
        // Skipped when an existing group is extended, because its code may be older than the
        // account's last one. Adding a line to "B" while the copy stands at "F" would otherwise
        // set its counter back to "B".
        if (copie && !Code.isEmpty() && !CodeExistant)
            ExecuterSurCopie(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = %1 WHERE (CPT_CODE = %2) ")
                                 .arg(code, lettrage::Litteral(FCptCode)));
        // 7. The flag of a group with a line after year N.
        const QString finN = lettrage::DateSerial(DateFinExerciceEnCours());
        const QString compte = lettrage::Litteral(FCptCode);
        bool tardif = false;
        // In range mode the late lines are already in memory, so only the lines of this call are
        // looked up and no query is run for each group.
        if (FFourchetteDeComptes && ListeLE_NP1) {
            tardif = std::any_of(DictionaryLeCodeDateLet.begin(), DictionaryLeCodeDateLet.end(),
                                 [&](const auto& p) { return ListeLE_NP1->count(p.first) > 0; });
        } else {
            // Counts by code rather than by line, so it also finds a late line that joined the
            // group in an earlier call. It has to run after the batches, which put the code on the
            // new lines.
            auto q = Lire(QStringLiteral("SELECT COUNT(*) AS NB FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = "
                                         "LIGNE_ECRITURE.ECR_CODE WHERE (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) > %1) AND "
                                         "(CPT_CODE = %2) AND (LE_LET = %3) %4")
                              .arg(finN, compte, code, ClauseDateFin()));
            tardif = !q->Eof() && q->FieldByName(QStringLiteral("NB"))->AsInteger() > 0;
        }
        if (tardif) {
            if (Partiel && !Code.isEmpty()) {
                ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = TRUE WHERE (CPT_CODE = %1) AND "
                                                  "(LE_LET = %2)")
                                       .arg(compte, code));
                if (copie)
                    ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = %1 WHERE (CPT_CODE = %2) AND "
                                                    "(LE_LET = %3)")
                                         .arg(QString::number(1), compte, code));
            } else
                for (size_t i = 0; i < lots.size(); ++i) {
                    // On a removal this writes FALSE, the value the batches have already given
                    // these lines.
                    ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = ")
                                       + (Code.isEmpty() ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))
                                       + QStringLiteral(" WHERE ") + lots[i]);
                    if (copie)
                        ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = %1 WHERE %2")
                                             .arg(QString::number(Code.isEmpty() ? 0 : 1), lotsCopie[i]));
                }
        }
        // 8. A partial group that balances with more than one line becomes complete.
        if (Partiel && !Code.isEmpty())
            CompleterGroupePartiel(Code, copie);
        // 9. Tidying of the account's partial groups after a removal.
        if (Code.isEmpty() && LettragePartielAutorise())
            RangerGroupesPartiels(copie);
    });
}

// Works on the memory table only and writes on the payment's row, never on the invoice's. One
// payment 30 for invoices 10 and 12 gets "10;12"; payments 30 and 31 for invoice 10 each get "10".
// Several payments facing several invoices are left unlinked, as nothing tells which settles
// which.
void TLettrage::LierFacturesReglements(const QStringList& Factures, const QStringList& Reglements)
{
    // Also covers the call made without a VAT table, where both lists are empty.
    if (!FkbmMemTableTVAEncDec || Factures.isEmpty() || Reglements.isEmpty())
        return;
    TKWEMemTable& t = *FkbmMemTableTVAEncDec;
    // The row is searched again because the caller's loop has moved the table's position since it
    // read this payment. MULTIREGLT is only ever set here, not put back to false.
    auto lier = [&](const QString& Reglement, const QString& FacturesLiees, bool Multiple) {
        if (!t.FindKey({Variant(Reglement)}))
            return;
        t.Edit();
        t.FieldByName(QStringLiteral("LECODEFACTURE"))->SetAsString(FacturesLiees);
        if (Multiple)
            t.FieldByName(QStringLiteral("MULTIREGLT"))->SetAsBoolean(true);
        t.Post();
    };
    if (Reglements.size() == 1) {
        // Several invoices for one payment are not linked when the VAT generation is allowed.
        if (!(FAutoriserGenerationTVAEncDec && Factures.size() > 1))
            lier(Reglements.first(), Factures.join(QLatin1Char(';')), FAutoriserGenerationTVAEncDec);
    } else if (Factures.size() == 1)
        for (const QString& r : Reglements)
            lier(r, Factures.first(), true);
}

// Judges the group on what the dossier holds, not on the lines of the call, which may be just the
// last ones added. A debit of 100 with credits of 60 and 40 gives 0 on three lines, so the group
// becomes complete.
void TLettrage::CompleterGroupePartiel(const QString& Code, bool Copie)
{
    const QString compte = lettrage::Litteral(FCptCode), code = lettrage::Litteral(Code);
    Currency somme;
    int lignes = 0;
    {
        // The block destroys the query before the updates below touch the same rows.
        auto q = Lire(QStringLiteral("SELECT LE_DEB_PIV, LE_CRE_PIV FROM LIGNE_ECRITURE WHERE (CPT_CODE = %1) AND "
                                     "(LE_LET = %2) AND (LE_LET_PARTIEL = TRUE)")
                          .arg(compte, code));
        for (; !q->Eof(); q->Next()) {
            somme += q->FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency()
                     - q->FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
            ++lignes;
        }
    }
    // The balance must be exactly zero; the tolerance FSeuil plays no part. The count is needed
    // because a single line with equal debit and credit would also give zero.
    if (lignes <= 1 || somme != Currency())
        return;
    TDateTime date = 0;
    {
        // The date is read from the base for the same reason as the sum: the latest line may have
        // been lettered by an earlier call.
        auto q = Lire(QStringLiteral("SELECT MAX(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR)) AS DATE_LET FROM ECRITURE INNER "
                                     "JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE (CPT_CODE = %1) "
                                     "AND (LE_LET = %2) AND (LE_LET_PARTIEL = TRUE)")
                          .arg(compte, code));
        if (!q->Eof())
            date = lettrage::LireDate(*q->FieldByName(QStringLiteral("DATE_LET")));
    }
    // From here the group no longer answers to the LE_LET_PARTIEL = TRUE filters, so the sum and
    // the date had to be read before.
    ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET_PARTIEL = FALSE, LE_DATE_LET = %1 WHERE "
                                      "(CPT_CODE = %2) AND (LE_LET = %3)")
                           .arg(lettrage::DateSerial(date), compte, code));
    // The copy receives the date worked out on the dossier; nothing is read from the copy.
    if (Copie)
        ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET_PARTIEL = %1, LE_DATE_LET = %2 WHERE "
                                        "(CPT_CODE = %3) AND (LE_LET = %4)")
                             .arg(QString::number(0), lettrage::DateSerial(date), compte, code));
}

// Covers all the partial groups of FCptCode, not just those the removed lines came from. Step a
// must come before step c, whose query has no line count: a lone line with equal debit and credit
// would otherwise be turned into a complete group.
void TLettrage::RangerGroupesPartiels(bool Copie)
{
    const QString compte = lettrage::Litteral(FCptCode);
    // a. Partial codes held by one line only are dissolved.
    QStringList seuls;
    {
        // The codes are collected first and the rows changed afterwards, so no open query runs
        // over rows being updated; steps b and c do the same.
        auto q = Lire(QStringLiteral("SELECT COUNT(*) AS NB, LE_LET FROM LIGNE_ECRITURE WHERE (CPT_CODE = %1) AND "
                                     "(LE_LET_PARTIEL = TRUE) AND (LE_LET <> \"\") AND (LE_LET IS NOT NULL) GROUP BY LE_LET "
                                     "HAVING COUNT(*) = 1")
                          .arg(compte));
        for (; !q->Eof(); q->Next())
            seuls << q->FieldByName(QStringLiteral("LE_LET"))->AsString();
    }
    for (const QString& c : seuls) {
        // The filter on the partial flag keeps this from wiping a complete group of the account
        // that carries the same code.
        ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = FALSE, LE_LETP1 = FALSE, "
                                          "LE_DATE_LET = 0 WHERE (CPT_CODE = %1) AND (LE_LET = %2) AND (LE_LET_PARTIEL = TRUE)")
                               .arg(compte, lettrage::Litteral(c)));
        if (Copie)
            ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = %1, LE_LETP1 = %2, "
                                            "LE_DATE_LET = 0 WHERE (CPT_CODE = %3) AND (LE_LET = %4) AND (LE_LET_PARTIEL = %5)")
                                 .arg(QString::number(0), QString::number(0), compte, lettrage::Litteral(c), QString::number(1)));
    }
    // b. The late flag leaves the partial codes that no longer have a line after year N.
    QSet<QString> encoreTardifs;
    {
        // First half of a comparison: the partial codes that still have a late line. The column
        // has no alias, so it is read by position.
        auto q = Lire(QStringLiteral("SELECT DISTINCT(LE_LET) FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = "
                                     "LIGNE_ECRITURE.ECR_CODE WHERE (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) > %1) AND "
                                     "(CPT_CODE = %2) AND (LE_LET_PARTIEL = TRUE)")
                          .arg(lettrage::DateSerial(DateFinExerciceEnCours()), compte));
        for (; !q->Eof(); q->Next())
            encoreTardifs.insert(q->Fields()[0]->AsString());
    }
    QStringList marques;
    {
        // Second half: the partial codes with at least one flagged line. If "E" and "G" are
        // flagged and only "G" still has a late line, "E" alone loses its flag.
        auto q = Lire(QStringLiteral("SELECT DISTINCT(LE_LET) FROM LIGNE_ECRITURE WHERE (CPT_CODE = %1) AND "
                                     "(LE_LET_PARTIEL = TRUE) AND (LE_LETP1 = TRUE)")
                          .arg(compte));
        for (; !q->Eof(); q->Next())
            marques << q->Fields()[0]->AsString();
    }
    for (const QString& c : marques) {
        if (encoreTardifs.contains(c))
            continue;
        // Clears the flag by code, since it had been set on the whole group and not just on the
        // late line.
        ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = FALSE WHERE (CPT_CODE = %1) AND (LE_LET = %2)")
                               .arg(compte, lettrage::Litteral(c)));
        if (Copie)
            ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LETP1 = %1 WHERE (CPT_CODE = %2) AND (LE_LET = %3)")
                                 .arg(QString::number(0), compte, lettrage::Litteral(c)));
    }
    // c. Partial codes that balance become complete, dated with their latest line.
    std::vector<std::pair<QString, TDateTime>> soldes;
    {
        // Catches a group that balances once a line has left it: debit 100, credit 100 and debit
        // 25 becomes complete when the 25 is removed. The sum serves only in the HAVING clause;
        // just the code and the date are read.
        auto q = Lire(QStringLiteral("SELECT LE_LET, SUM(LE_DEB_PIV - LE_CRE_PIV), MAX(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR)) "
                                     "AS DATE_LET FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = "
                                     "ECRITURE.ECR_CODE WHERE (CPT_CODE = %1) AND (LE_LET_PARTIEL = TRUE) AND (LE_LET <> \"\") "
                                     "AND (LE_LET IS NOT NULL) GROUP BY LE_LET HAVING (SUM(LE_DEB_PIV - LE_CRE_PIV) = 0)")
                          .arg(compte));
        for (; !q->Eof(); q->Next())
            soldes.emplace_back(q->FieldByName(QStringLiteral("LE_LET"))->AsString(),
                                lettrage::LireDate(*q->FieldByName(QStringLiteral("DATE_LET"))));
    }
    for (const auto& [c, date] : soldes) {
        // The date is split to build a literal used unchanged on both sides: 31 March 2024 gives
        // DATESERIAL(2024,3,31).
        int a = 0, m = 0, j = 0;
        DecodeDate(date, a, m, j);
        const QString serial = QStringLiteral("DATESERIAL(%1,%2,%3)").arg(a).arg(m).arg(j);
        ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET_PARTIEL = FALSE, LE_DATE_LET = %1 WHERE "
                                          "(CPT_CODE = %2) AND (LE_LET = %3)")
                               .arg(serial, compte, lettrage::Litteral(c)));
        if (Copie)
            ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET_PARTIEL = %1, LE_DATE_LET = %2 WHERE "
                                            "(CPT_CODE = %3) AND (LE_LET = %4)")
                                 .arg(QString::number(0), serial, compte, lettrage::Litteral(c)));
    }
}
