// Due dates, analytic lines and automatic analytics of the memory builder's lines, the update of
// the analytic settings, and the small pending lists (VAT split, periodic charges, securities).
#include "accounting/analytique/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

#include <set>

namespace {

const QString KCleDefaut = QStringLiteral("#ANA");

}  // namespace

TLigneEcriture& TGenererEcritureLocale::LigneModifiable(int NumLgn)
{
    if (NumLgn < 0 || size_t(NumLgn) >= ListeLigneEcr.size())
        throw EGestion(QStringLiteral("Indice de liste hors limites (%1)").arg(NumLgn));
    return *ListeLigneEcr[size_t(NumLgn)];
}

int TGenererEcritureLocale::IndiceLigneParCode(int LeCode) const
{
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (ListeLigneEcr[i]->LE_CODE == LeCode)
            return int(i);
    return -1;
}

// ---- Due dates ----

void TGenererEcritureLocale::AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr,
                                             int EchBqeDossier, int EchBqeTiers, QChar EchRegl, bool ModeRapide)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (!l.ListeEcheances) {
        auto liste = std::make_shared<TListeEcheancesLocale>();
        liste->SetExportIN(ExportIN());
        liste->SetLeCode(l.LE_CODE);
        l.ListeEcheances = liste;
    }
    // The code is taken before the list may refuse: a refused due date still uses one.
    const int code = NouveauCodeEcheance();
    l.ListeEcheances->Ajouter(EchDate, KWEFormater::ArrondiMonnetaire(EchMontant.ToDouble()), EchValEcr, EchBqeDossier,
                              EchBqeTiers, EchRegl, ModeRapide, code);
    ListeEcheancesASynchro.push_back(l.ListeEcheances->Echeances(l.ListeEcheances->Count() - 1));
}

void TGenererEcritureLocale::_AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl)
{
    AjouterEcheance(NumLgn, EchDate, EchMontant, 0, 0, 0, EchRegl, false);
}

void TGenererEcritureLocale::SupprimerEcheances(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (!l.ListeEcheances)
        return;
    l.ListeEcheances->ToutSupprimer();
    l.ListeEcheances.reset();
}

// ---- Analytic lines ----

void TGenererEcritureLocale::CreerListeAnalytique(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (l.ListeAnalytique)
        return;
    auto liste = std::make_shared<TListeAnalytiqueLocale>();
    liste->SetExportIN(ExportIN());
    liste->SetLeCode(l.LE_CODE);
    l.ListeAnalytique = liste;
}

void TGenererEcritureLocale::CreerTableSectionDerev()
{
    if (KbmMemTableSectionDerevASynchro)
        return;
    KbmMemTableSectionDerevASynchro = KWEBdd::CreerTableMemoireRequete(
        QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM SECTION_ANA_REV"), mtcpoStructure,
        {QStringLiteral("IndexSection")}, {QStringLiteral("SECR_N1;SECR_N2;SECR_N3")}, {0}, QStringLiteral("IndexSection"));
}

void TGenererEcritureLocale::AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2,
                                               const QString& AnaN3, const QString& /*SecLib*/, Currency AnaDebOrg,
                                               Currency AnaCreOrg, bool ModeRapide, Currency AnaQte, Currency AnaQte2)
{
    CreerListeAnalytique(NumLgn);
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (!ExportIN())
        CreerTableSectionDerev();
    Currency debPiv = AnaDebOrg, crePiv = AnaCreOrg;
    const QChar monnaie = MonnaieExerciceEnCours();
    if (FEcriture.ECR_MON != monnaie) {
        const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, l.LE_JOUR);
        debPiv = AnaDebOrg == Currency() ? Currency() : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaDebOrg, l.LE_TAUX);
        crePiv = AnaCreOrg == Currency() ? Currency() : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaCreOrg, l.LE_TAUX);
    }
    auto arrondi = [](Currency c) { return KWEFormater::ArrondiMonnetaire(c.ToDouble()); };
    l.ListeAnalytique->Ajouter(AnaN1, AnaN2, AnaN3, arrondi(AnaDebOrg), arrondi(AnaCreOrg), arrondi(debPiv),
                               arrondi(crePiv), ModeRapide, AnaQte, AnaQte2);
    ListeAnalytiqueASynchro.push_back(l.ListeAnalytique->Analytique(l.ListeAnalytique->Count() - 1));
    TKWEMemTable* s = KbmMemTableSectionDerevASynchro.get();
    if (s && !s->FindKey({Variant(AnaN1), Variant(AnaN2), Variant(AnaN3)})) {
        s->Append();
        s->FieldByName(QStringLiteral("SECR_N1"))->SetAsString(AnaN1);
        s->FieldByName(QStringLiteral("SECR_N2"))->SetAsString(AnaN2);
        s->FieldByName(QStringLiteral("SECR_N3"))->SetAsString(AnaN3);
        s->Post();
    }
    if (ListeCompteLigneAna.find(l.LE_CODE) == ListeCompteLigneAna.end())
        ListeCompteLigneAna[l.LE_CODE] = l.CPT_CODE;
}

void TGenererEcritureLocale::_AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2,
                                                const QString& SecAna3, Currency MontantOrg, Currency AnaQte,
                                                Currency AnaQte2)
{
    if (MontantOrg >= Currency())
        AjouterAnalytique(NumLgn, SecAna1, SecAna2, SecAna3, QString(), MontantOrg, Currency(), false, AnaQte, AnaQte2);
    else
        AjouterAnalytique(NumLgn, SecAna1, SecAna2, SecAna3, QString(), Currency(), Currency() - MontantOrg, false,
                          AnaQte, AnaQte2);
}

// ---- Automatic analytics ----

void TGenererEcritureLocale::CalculerAnalytiqueLigne(const TLigneEcriture& Ligne)
{
    if (!FAnalytique || FNePasCalculerAna)
        return;
    if (Ligne.ListeAnalytique && Ligne.ListeAnalytique->Count() > 0)
        return;
    if (!CompteAvecAnalytique(Ligne.CPT_CODE))
        return;
    const QString cle = CleRepartitionAutomatique(Ligne.CPT_CODE);
    if (!cle.isEmpty()) {
        RepartirAnalytiqueParCle(Ligne, cle);
    } else if (FSaisieAnaAuto) {
        CreerCleAnalytiqueDefaut();
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '%1', "
                                               "utilisation de la clé par défaut '#ANA'")
                                    .arg(Ligne.CPT_CODE));
        RepartirAnalytiqueParCle(Ligne, KCleDefaut);
    } else if (FAfficherSaisieAna) {
        // The program's window registered at start-up, without the stored entry's synchronisation.
        const int indice = Ligne.LE_CODE == KCodeVide ? -1 : IndiceLigneParCode(Ligne.LE_CODE);
        TDemandeSaisieAna demande;
        demande.Generateur = this;
        demande.IndexLigne = indice >= 0 ? indice : NbLignes() - 1;
        demande.OrigineAnaLECode = Ligne.Origine_Ana_LE_CODE;
        demande.FenetrePartagee = true;
        OuvrirFenetreSaisieAna(demande);
    }
}

void TGenererEcritureLocale::RepartirAnalytiqueParCle(const TLigneEcriture& Ligne, const QString& Cle)
{
    const bool credit = Ligne.LE_DEB_ORG == Currency();
    const Currency montant = credit ? Ligne.LE_CRE_ORG : Ligne.LE_DEB_ORG;
    int indice = IndiceLigneParCode(Ligne.LE_CODE);
    if (indice < 0)
        indice = NbLignes() - 1;
    auto ajouter = [&](const QString& N1, const QString& N2, const QString& N3, Currency Part) {
        AjouterAnalytique(indice, N1, N2, N3, QString(), credit ? Currency() : Part, credit ? Part : Currency(), false,
                          Currency(), Currency());
    };
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT LR_REPARTITION, LR_N1, LR_N2, LR_N3 FROM LIGNE_REPARTITION "
                                                 "WHERE (CR_CODE = :CR_CODE)"),
                                  false);
    q->ParamByName(QStringLiteral("CR_CODE")).SetAsString(Cle);
    q->Open();
    Currency reste = montant;
    QString n1, n2, n3;
    for (; !q->Eof() && reste != Currency(); q->Next()) {
        n1 = q->FieldByName(QStringLiteral("LR_N1"))->AsString();
        n2 = q->FieldByName(QStringLiteral("LR_N2"))->AsString();
        n3 = q->FieldByName(QStringLiteral("LR_N3"))->AsString();
        const Currency part = KWEFormater::ArrondiMonnetaire(
            q->FieldByName(QStringLiteral("LR_REPARTITION"))->AsFloat() * montant.ToDouble() / 100);
        if (part == Currency())
            continue;
        reste = reste - part;
        ajouter(n1, n2, n3, part);
    }
    if (reste != Currency())
        ajouter(n1, n2, n3, reste);
}

void TGenererEcritureLocale::CreerCleAnalytiqueDefaut()
{
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_D_COMPTA"),
        QStringLiteral("SELECT COUNT(CR_CODE) AS CRDEFAUT FROM CLE_REPARTITION WHERE CR_CODE = '#ANA'"));
    if (q->FieldByName(QStringLiteral("CRDEFAUT"))->AsInteger() != 0)
        return;
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB) VALUES ('#ANA', 'Clé analytique "
                                       "par défaut')"));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO LIGNE_REPARTITION (LR_REPARTITION, LR_ORDRE, CR_CODE, LR_N1) VALUES "
                                       "(100, 0, '#ANA', '#ANA')"));
}

// ---- Analytic settings ----

void TGenererEcritureLocale::MAJParametrageAnalytique()
{
    std::set<QString> comptes;
    QStringList sansCompte;
    for (const auto& [code, compte] : ListeCompteLigneAna) {
        if (!compte.isEmpty())
            comptes.insert(compte);
        else
            sansCompte.append(QString::number(code));
    }
    if (!sansCompte.isEmpty()) {
        // Line codes are integers rendered here, never outside text.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT CPT_CODE FROM LIGNE_ECRITURE WHERE LE_CODE IN (%1)")
                                          .arg(sansCompte.join(QLatin1Char(','))));
        if (!q->Eof())
            comptes.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
    }
    if (comptes.empty())
        return;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& tc = *dm->TableCOMPTE();
    TKWETable& tp = *dm->TablePARAMETRE();
    const std::vector<TKWETable*> tables{&tc};
    KWEBdd::BloquerTables(tables);
    TKWEDataBase* base = dm->DatabaseD_COMPTA();
    try {
        base->DebutBlocTransactionnel(false);
        try {
            if (!tc.Active())
                tc.Open();
            if (!tp.Active())
                tp.Open();
            for (const QString& c : comptes) {
                if (tc.Locate(QStringLiteral("CPT_CODE"), Variant(c), {})
                    && tc.FieldByName(QStringLiteral("CPT_ANA"))->AsString() != QStringLiteral("O")) {
                    tc.Edit();
                    tc.FieldByName(QStringLiteral("CPT_ANA"))->SetAsString(QStringLiteral("O"));
                    tc.Post();
                }
                const QChar premier = c.isEmpty() ? QChar() : c.at(0);
                const bool classe12345 = (premier >= QLatin1Char('1') && premier <= QLatin1Char('5'))
                                         || premier == QLatin1Char('C') || premier == QLatin1Char('F');
                if (classe12345 && !tp.FieldByName(QStringLiteral("PAR_ANA12345"))->AsBoolean()) {
                    tp.Edit();
                    tp.FieldByName(QStringLiteral("PAR_ANA12345"))->SetAsBoolean(true);
                    tp.Post();
                }
            }
        } catch (...) {
            base->FinBlocTransactionnel();
            throw;
        }
        base->FinBlocTransactionnel();
    } catch (...) {
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    KWEBdd::DebloquerTables(tables);
}

// ---- Other pending items ----

void TGenererEcritureLocale::AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                              const QString& CodeTVA, Currency Montant, TDateTime DateTaux)
{
    TRepartitionTVA r;
    r.LE_CODE = LigneModifiable(NumLgn).LE_CODE;
    r.OPERATION = Operation;
    r.TVA_CODE = CodeTVA;
    r.MT = Montant;
    r.DATE_TAUX = DateTaux;
    r.TypeRepartition = TypeTVA;
    ListeRepartTVAASynchro.push_back(r);
}

void TGenererEcritureLocale::AjouterPeriodiqueAMettreAJour(int LeCode) { ListeChargePeriodiqueAMaj.push_back(LeCode); }

void TGenererEcritureLocale::AjouterVMPAMettreAJour(int LeCode) { ListeVMPAMaj.push_back(LeCode); }
