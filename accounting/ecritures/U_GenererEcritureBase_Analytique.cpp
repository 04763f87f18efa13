// The shared base of the entry builders, analytics: due dates and analytic items in short form,
// an analytic item added with its amounts in the year's currency, the automatic split and the
// accounts the analytic settings take.
#include "accounting/ecritures/U_GenererEcritureBase.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

// ---- Due dates and analytic lines in short form ----

void TGenererEcritureBase::_AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl)
{
    // Only the date, amount and payment character come from the caller; the full form receives
    // zeros and false for everything else.
    AjouterEcheance(NumLgn, EchDate, EchMontant, 0, 0, 0, EchRegl, false);
}

// ToutSupprimer runs while the list is still attached, because reset merely gives up this line's
// reference. Copies of a TLigneEcriture share the same list object, so a copy taken earlier sees
// the emptied list too. A line without a list is left as it is.
void TGenererEcritureBase::SupprimerEcheances(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (!l.ListeEcheances)
        return;
    l.ListeEcheances->ToutSupprimer();
    l.ListeEcheances.reset();
}

// Takes one signed amount and turns it into the debit and credit pair of the full form. An amount
// of -150 becomes debit 0 and credit 150, 150 becomes debit 150 and credit 0, and zero gives zero
// on both sides.
void TGenererEcritureBase::_AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2,
                                              const QString& SecAna3, Currency MontantOrg, Currency AnaQte,
                                              Currency AnaQte2)
{
    const bool credit = MontantOrg < Currency();
    AjouterAnalytique(NumLgn, SecAna1, SecAna2, SecAna3, QString(), credit ? Currency() : MontantOrg,
                      credit ? Currency() - MontantOrg : Currency(), false, AnaQte, AnaQte2);
}

// Can be called repeatedly: a line that already has a list keeps it with its items. A bad line
// number raises an exception in LigneModifiable before anything is created.
void TGenererEcritureBase::CreerListeAnalytique(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (l.ListeAnalytique)
        return;
    std::shared_ptr<IListeAnalytique> liste = NouvelleListeAnalytique();
    // The IN mode and the line code are set before the list is attached, so the line does not hold
    // a half-configured list.
    liste->SetExportIN(ExportIN());
    liste->SetLeCode(l.LE_CODE);
    l.ListeAnalytique = std::move(liste);
}

// Makes sure the line has a list, works out the amounts in the year's currency and appends the
// item. The unnamed string parameter is ignored, so a value passed there has no effect.
void TGenererEcritureBase::AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2,
                                             const QString& AnaN3, const QString&, Currency AnaDebOrg,
                                             Currency AnaCreOrg, bool ModeRapide, Currency AnaQte, Currency AnaQte2)
{
    CreerListeAnalytique(NumLgn);
    TLigneEcriture& l = LigneModifiable(NumLgn);
    // When the entry is already in the year's currency, these starting values stand and no
    // conversion takes place.
    Currency debPiv = AnaDebOrg, crePiv = AnaCreOrg;
    const QChar monnaie = MonnaieExerciceEnCours();
    if (FEcriture.ECR_MON != monnaie) {
        const TDateTime date = DateLigneCoupee(l.LE_JOUR);
        // A zero side skips the conversion and stays exactly zero; the other side is converted
        // with the line's own date and rate.
        debPiv = AnaDebOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaDebOrg, l.LE_TAUX);
        crePiv = AnaCreOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaCreOrg, l.LE_TAUX);
    }
    // Rounding comes last: the conversion above worked on the amounts as given, so rounding them
    // earlier could shift the converted result.
    l.ListeAnalytique->Ajouter(AnaN1, AnaN2, AnaN3, Arrondi(AnaDebOrg), Arrondi(AnaCreOrg), Arrondi(debPiv),
                               Arrondi(crePiv), ModeRapide, AnaQte, AnaQte2);
    // Notes the line's code with its account, the pairs that ComptesLignesAnalytiques reads later.
    ListeCompteLigneAna.emplace(l.LE_CODE, l.CPT_CODE);
    // Reads the item back at Count() - 1, which relies on Ajouter placing new items at the end of
    // the list.
    AnalytiqueAjoutee(l, l.ListeAnalytique->Analytique(l.ListeAnalytique->Count() - 1));
}

// Does nothing at this level. AjouterAnalytique calls it after the item is in the list and the
// account is noted, so both can be read at that point.
void TGenererEcritureBase::AnalytiqueAjoutee(const TLigneEcriture&, const TAnalytique&) {}

// Creates the '#ANA' key on first need. The count makes later calls return without inserting, so
// it can run before each use of the key.
void TGenererEcritureBase::CreerCleAnalytiqueDefaut()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(CR_CODE) AS CRDEFAUT FROM CLE_REPARTITION WHERE CR_CODE = "
                                                 "'#ANA'"));
    if (!q->Eof() && q->Fields()[0]->AsInteger() > 0)
        return;
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB) VALUES ('#ANA', 'Clé analytique "
                                       "par défaut')"));
    // The default key has a single line with 100 in LR_REPARTITION, and '#ANA' serves both as its
    // key code and as its LR_N1 value.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO LIGNE_REPARTITION (LR_REPARTITION, LR_ORDRE, CR_CODE, LR_N1) VALUES "
                                       "(100, 0, '#ANA', '#ANA')"));
}

// ---- Automatic analytics ----

void TGenererEcritureBase::CalculerAnalytiqueLigne(const TLigneEcriture& Ligne)
{
    // In IN mode the split runs only if AnalytiqueEnModeIN allows it; the other two flags apply in
    // both modes.
    if (!FAnalytique || FNePasCalculerAna || (ExportIN() && !AnalytiqueEnModeIN()))
        return;
    // Items already present win over the automatic split. The count matters because
    // ChargerListesLigne may attach a list that holds nothing, and such a line must still be
    // split.
    if (Ligne.ListeAnalytique && Ligne.ListeAnalytique->Count() > 0)
        return;
    if (CompteAvecAnalytique(Ligne.CPT_CODE))
        RepartirAnalytiqueAutomatique(Ligne);
}

// Tries the account's own key first, then the default key if FSaisieAnaAuto is set, then the entry
// window if FAfficherSaisieAna is set. With no key and neither flag, the line simply stays without
// a split.
void TGenererEcritureBase::RepartirAnalytiqueAutomatique(const TLigneEcriture& Ligne)
{
    const QString cle = CleRepartitionAutomatique(Ligne.CPT_CODE);
    if (!cle.isEmpty()) {
        RepartirAnalytiqueSelonCle(Ligne, cle);
    } else if (FSaisieAnaAuto) {
        // The key must exist before RepartirAnalytiqueSelonCle is asked to split with it.
        CreerCleAnalytiqueDefaut();
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '%1', "
                                               "utilisation de la clé par défaut '#ANA'")
                                    .arg(Ligne.CPT_CODE));
        RepartirAnalytiqueSelonCle(Ligne, QStringLiteral("#ANA"));
    } else if (FAfficherSaisieAna) {
        OuvrirSaisieAnalytique(Ligne);
    }
}

// ---- Analytic settings ----

std::set<QString> TGenererEcritureBase::ComptesLignesAnalytiques(bool PremiereLigneSeulement) const
{
    // A set, so an account used by several lines comes back once.
    std::set<QString> comptes;
    QStringList sansCompte;
    // Accounts noted when the item was added are taken directly; only codes noted without an
    // account need the database.
    for (const auto& [code, compte] : ListeCompteLigneAna) {
        if (!compte.isEmpty())
            comptes.insert(compte);
        else
            sansCompte.append(QString::number(code));
    }
    // Without this test an empty list would produce "IN ()", which is not valid SQL.
    if (!sansCompte.isEmpty()) {
        // Line codes are integers rendered here, never outside text.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT CPT_CODE FROM LIGNE_ECRITURE WHERE (LE_CODE IN (%1))")
                                          .arg(sansCompte.join(QLatin1Char(','))));
        for (; !q->Eof(); q->Next()) {
            comptes.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
            // The short form limits only the rows read here. Accounts already found in the noted
            // pairs are all returned, whatever the flag.
            if (PremiereLigneSeulement)
                break;
        }
    }
    return comptes;
}

void TGenererEcritureBase::MarquerCompteAnalytique(TKWETable& Comptes, TKWETable& Parametres, const QString& Compte)
{
    // The order of the two tests matters: Locate moves to the account's row, and CPT_ANA is then
    // read from that row. A missing account, or one already at 'O', is not written.
    if (Comptes.Locate(QStringLiteral("CPT_CODE"), Variant(Compte), {})
        && Comptes.FieldByName(QStringLiteral("CPT_ANA"))->AsString() != QStringLiteral("O")) {
        KWEBdd::EditerEnreg(Comptes);
        Comptes.FieldByName(QStringLiteral("CPT_ANA"))->SetAsString(QStringLiteral("O"));
        Comptes.Post();
    }
    // An empty account gives a null character, which matches none of the tests below, so the
    // setting is left alone.
    const QChar premier = Compte.isEmpty() ? QChar() : Compte.at(0);
    // Decided on the first character alone: "401000" qualifies through its '4', "607000" does not,
    // and a code starting with 'C' or 'F' does.
    const bool classe12345 = (premier >= QLatin1Char('1') && premier <= QLatin1Char('5'))
                             || premier == QLatin1Char('C') || premier == QLatin1Char('F');
    // The setting is raised at the first such account and not lowered here; later accounts find it
    // true and cause no further write.
    if (classe12345 && !Parametres.FieldByName(QStringLiteral("PAR_ANA12345"))->AsBoolean()) {
        KWEBdd::EditerEnreg(Parametres);
        Parametres.FieldByName(QStringLiteral("PAR_ANA12345"))->SetAsBoolean(true);
        Parametres.Post();
    }
}
