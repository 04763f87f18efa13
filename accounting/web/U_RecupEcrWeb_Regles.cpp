/*
 * Takes the decisions and builds the French messages for bringing web-entered data into a dossier,
 * from values the caller has already gathered. The functions keep no state between calls and open
 * neither window nor base themselves. They work in pairs: the list from ComptesLongueurIncorrecte
 * is worded by TexteLongueurIncorrecte, and the code from CodeSuppressionEcriture by
 * TexteRefusSuppression.
 */
#include "accounting/web/U_RecupEcrWeb_Regles.h"

#include "accounting/web/U_ControleSynchroEnreg.h"

#include "common/U_UtilsGestionGeneral.h"
#include "core/U_UtilsDivers.h"

namespace {
const QString KSaut = QStringLiteral("\r\n");
}

QStringList ComptesLongueurIncorrecte(const QStringList& Comptes, int Longueur)
{
    QStringList refuses;
    if (Longueur <= 0)
        return refuses;
    for (const QString& c : Comptes)
        if (!EstCompteTiers(c) && EstNumerique(c) && c.length() != Longueur && !refuses.contains(c))
            refuses << c;
    return refuses;
}

QString TexteLongueurIncorrecte(const QStringList& Comptes)
{
    if (Comptes.isEmpty())
        return QString();
    if (Comptes.size() == 1)
        return QStringLiteral("La longueur du comptes \"%1\" est incorrecte !").arg(Comptes.front());
    return QStringLiteral("La longueur des comptes suivants est incorrecte ! %1%2").arg(KSaut, Comptes.join(KSaut));
}

QString TexteJournauxBloques(const QStringList& Journaux)
{
    if (Journaux.isEmpty())
        return QString();
    QString liste;
    for (const QString& j : Journaux)
        liste += j + QLatin1Char(' ');
    // The wording follows the number of entries, and duplicates are not removed, so the caller has
    // to pass each journal once.
    return Journaux.size() == 1
               ? QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur le journal %1.").arg(liste)
               : QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur les journaux suivant: %1.").arg(liste);
}

QString TexteConfirmationIntegration(const TBilanIntegration& b)
{
    // Lines up to the account changes end with a break, while those after the reconciliation line
    // begin with one. A new line must follow the habit of its place. With risTessanUniquement the
    // text already ends with a break, so a blank line comes before the question.
    QString t = QStringLiteral("Cette opération va : ") + KSaut;
    if (b.NbEcritures > 0 && b.Mode != risTessanUniquement)
        t += QStringLiteral("- récupérer %1 écriture(s) sélectionnée(s)").arg(b.NbEcritures) + KSaut;
    if (b.Releves && b.Mode != risSansTessan)
        t += QStringLiteral("- récupérer l'affectation des relevés de banques") + KSaut;
    if (b.Mode != risTessanUniquement) {
        if (b.ModificationsComptes)
            t += QStringLiteral("- récupérer les modifications de comptes sélectionnées") + KSaut;
        // Carries no condition besides the mode, so the later lines can count on a text that does
        // not end with a break.
        t += QStringLiteral("- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage");
        if (b.TextesRelances)
            t += KSaut + QStringLiteral("- récupérer les textes de relances");
        if (b.NbSuppressions == 1)
            t += KSaut + QStringLiteral("- supprimer 1 écriture");
        else if (b.NbSuppressions > 1)
            t += KSaut + QStringLiteral("- supprimer %1 écritures").arg(b.NbSuppressions);
        if (b.NbAnnulations == 1)
            t += KSaut + QStringLiteral("- annulation de 1 suppression d'écriture dans Norvik");
        else if (b.NbAnnulations > 1)
            t += KSaut + QStringLiteral("- annulation de %1 suppressions d'écritures dans Norvik").arg(b.NbAnnulations);
    }
    return t + KSaut + QStringLiteral("Etes-vous sûr de vouloir continuer ?");
}

TErreurEcriture CodeSuppressionEcriture(const TEtatEcritureSupprimee& e)
{
    try {
        TDateTime date = NullDate;
        // Comes first because the next tests compare this date. Day 31 in month 4 cannot be
        // encoded and gives eeDateIncorrecte.
        if (!TryEncodeDate(e.Annee, e.Mois, e.DernierJour, date))
            return eeDateIncorrecte;
        // The limit day itself is closed, here and for the journal: an entry dated on it is
        // refused.
        if (date <= e.DateEditionDefinitive)
            return eeInfDateEdDef;
        if (date <= e.DateBlocageJournal)
            return eeJournalBloque;
        if (!e.ColBloque.trimmed().isEmpty())
            return eeEcritureBloquee;
        if (e.DateValidation != NullDate)
            return eeEcritureValidee;
        // Kept last because the count may need a reading, done only when no cheaper test has
        // refused. An unset function counts as no supervised account.
        if (e.ControlerSupervision && e.NbComptesSupervises && e.NbComptesSupervises() > 0)
            return eeCptSurpervise;
        return eeOk;
    } catch (const std::exception&) {
        return eeDateIncorrecte;
    }
}

QString TexteRefusSuppression(TErreurEcriture Code)
{
    // The other codes take their common label. The sentence is a refusal whatever the code, so
    // eeOk must not be passed.
    const QString motif = Code == eeInfDateEdDef ? QStringLiteral("Ecriture validée par l'édition définitive !")
                                                 : LibelleErreurEcriture(Code);
    return QStringLiteral("Vous ne pouvez pas selectionner cette écriture car sa suppression est interdite.\r\n%1").arg(motif);
}

QString CompteModificationWeb(const QString& Commentaire)
{
    // The kind letter is read because the parser gives both, then dropped.
    QChar genre;
    QString compte;
    LireCommentaireCPLC(Commentaire, genre, compte);
    return compte;
}

QString LibelleCentralisation(const QString& Code)
{
    // The comparison is exact: "a" in lower case or an empty code ends as "OD".
    if (Code == QLatin1String("*"))
        return QStringLiteral("Tous");
    if (Code == QLatin1String("R"))
        return QStringLiteral("Aucun");
    if (Code == QLatin1String("A"))
        return QStringLiteral("Achat");
    if (Code == QLatin1String("V"))
        return QStringLiteral("Vente");
    if (Code == QLatin1String("T"))
        return QStringLiteral("Trésorerie");
    if (Code == QLatin1String("O"))
        return QString();
    return QStringLiteral("OD");
}
