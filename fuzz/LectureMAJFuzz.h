// What the fuzz targets of the update files check of the statements a data-file section gives:
// one INSERT into the section's table with checked names and a list of literals, or one UPDATE
// whose two values are single quoted literals. Anything else aborts.
#pragma once
#include "platform/db/SqlTokenizer.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QString>
#include <QVariantList>
#include <cstdlib>
#include <vector>

inline void VerifierInstructionsMAJFuzz(const std::vector<TInstructionDonnees>& Instructions, const QString& Table, bool Insertion)
{
    for (const TInstructionDonnees& i : Instructions) {
        const TSqlTokens t(i.Requete);
        if (!EstIdentifiantMAJ(Table))
            std::abort();
        if (Insertion) {
            const QString debut = QStringLiteral("INSERT INTO ") + Table + QStringLiteral(" (");
            if (!i.Requete.startsWith(debut))
                std::abort();
            const qsizetype valeurs = i.Requete.indexOf(QStringLiteral(") VALUES ("));
            if (valeurs < 0)
                std::abort();
            for (const QString& c : i.Requete.mid(debut.size(), valeurs - debut.size()).split(QLatin1Char(',')))
                if (!EstIdentifiantMAJ(c.trimmed()))
                    std::abort();
            // From the "(" of the values to the end: literals, commas and signs only, one ")" last.
            const TSqlTokens v(i.Requete.mid(valeurs + 9));
            for (qsizetype k = 1; k < v.Count(); ++k) {
                const QStringView texte = v.TokenText(k);
                const bool dernier = k == v.Count() - 1;
                switch (v[k].Kind) {
                case TSqlTokenKind::Blank:
                case TSqlTokenKind::Number:
                    break;
                case TSqlTokenKind::String:
                case TSqlTokenKind::DateLiteral:
                    if (!v[k].Closed)
                        std::abort();
                    break;
                case TSqlTokenKind::Word:
                    if (!v.IsWord(k, u"NULL") && !v.IsWord(k, u"TRUE") && !v.IsWord(k, u"FALSE"))
                        std::abort();
                    break;
                case TSqlTokenKind::Symbol:
                    if ((texte == u")") != dernier || texte == u"(" || texte == u";")
                        std::abort();
                    break;
                default:
                    std::abort();
                }
            }
            if (v.Count() < 2 || v.TokenText(v.Count() - 1) != u")")
                std::abort();
            // The values bound in place of the literals: one per comma-separated literal, a text
            // literal giving its own value.
            QVariantList liees;
            if (ValeursLigneDonnees(i.Ligne, liees)) {
                const TSqlTokens l(i.Ligne);
                qsizetype segment = 0;
                for (qsizetype k = 0; k < l.Count(); ++k) {
                    if (l.IsSymbol(k, u","))
                        ++segment;
                    else if (l[k].Kind == TSqlTokenKind::String) {
                        if (segment >= liees.size() || liees[segment].toString() != TSqlTokens::StringValue(l.TokenText(k)))
                            std::abort();
                    }
                }
                if (segment + 1 != liees.size())
                    std::abort();
            }
        } else {
            // UPDATE <table> SET <col>=<literal> WHERE <col>=<literal>: exactly two texts, closed.
            if (!i.Requete.startsWith(QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET ")))
                std::abort();
            int textes = 0;
            for (qsizetype k = 0; k < t.Count(); ++k) {
                if (t[k].Kind == TSqlTokenKind::String) {
                    if (!t[k].Closed)
                        std::abort();
                    ++textes;
                } else if (t[k].Kind == TSqlTokenKind::Comment || t.IsSymbol(k, u";"))
                    std::abort();
            }
            if (textes != 2)
                std::abort();
            const qsizetype blanc = i.Ligne.indexOf(QLatin1Char(' '));
            const QString ancienne = blanc < 0 ? i.Ligne : i.Ligne.left(blanc);
            const QString nouvelle = blanc < 0 ? QString() : i.Ligne.mid(blanc + 1);
            if (!i.Requete.endsWith(QLatin1Char('=') + LitteralTexteMAJ(ancienne)) ||
                !i.Requete.contains(QLatin1Char('=') + LitteralTexteMAJ(nouvelle) + QStringLiteral(" WHERE ")))
                std::abort();
        }
    }
}
