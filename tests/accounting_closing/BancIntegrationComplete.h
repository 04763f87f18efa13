// A whole web integration, from the question to the third-party report: the entry bench of
// BancIntegrationWeb.h widened with what each later step reads.
// The dossier adds the direct builder's tables (a deletion's archive, lettering, the balance
// movements), the client tasks, the statement lines, the reminder letters, the third parties
// (401000 "Ancien"), the bank reconciliation statements, entry 101 (AC, 03/2024, 601000 10 /
// 401000 10) that the web asks to delete and entry 102 (512000 25 / 401000 25) taken from the web
// earlier; the web/local control of mode 0. DB_TEMP is built beside it.
// The online copy adds the review's tables (tasks, statement 7 sent back by the client and 9
// announced nowhere, the accounts changed on the web), what the direct builder writes online, the
// reminder letters with a new closing, the third parties (10 and 11 on 401000), entry 102's lines
// lettered and reconciled on a closed statement, and the journal rows:
//   1 CSAI   512000 renamed "Banque web"        4 CLET   (no statement)
//   2 CPLC   C§401000 renamed "Fournisseurs web" 5 CIRB   statement 7
//   3 CCOR   101                                 6 CSAI   on DB_C_COMMUN, refused
// The waiting web entries are 1 and 2 (HA, 03/2024) and 3 (OD, 03/2024), without documents; entry
// 40 is the dossier's 102.
#pragma once
#include "accounting/U_Comptabilite.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "forms/F_Erreurs.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

namespace kweintegrationcomplete {

using kwebases::TLigneBase;
using kwebases::TTableBase;
using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// Adds to d the tables of Autre that it lacks and the columns it lacks (kwebases::CompleterDescription).
inline void Completer(TDescriptionBase& d, const TDescriptionBase& Autre) { kwebases::CompleterDescription(d, Autre); }

inline TDescriptionBase Tables(std::vector<TTableBase> Liste)
{
    TDescriptionBase d;
    d.Tables = std::move(Liste);
    return d;
}

// The columns the lettering and reconciliation steps read, on both sides.
inline void LettrageEtRapprochement(TDescriptionBase& d)
{
    Completer(d, Tables({{QStringLiteral("LIGNE_ECRITURE"), QString(), QStringLiteral("LE_CODE"),
                          QStringLiteral("LE_LET:T5 LE_LETP1:L LE_RAPP:D RBQ_CODE:L")},
                         {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the archived entries"), QStringLiteral("HE_CODE"),
                          QStringLiteral("HE_CODE:L JNL_CODE:T4")},
                         {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived lines"), QStringLiteral("HLE_CODE"),
                          QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13 HLE_RAPP:D RBQ_CODE:L")},
                         {QStringLiteral("RELEVE_BQ"), QStringLiteral("the bank statements"), QStringLiteral("RBQ_CODE"),
                          QStringLiteral("RBQ_CODE:A JNL_CPT_CODE:T13 RBQ_DATE:D RBQ_SOLDE:C RBQ_ENCOURS:L")}}));
}

inline TTableBase TableTiers(const char* Cle)
{
    return {QStringLiteral("TIERS"), QStringLiteral("the third parties"), QStringLiteral("TIER_CODE"),
            QStringLiteral("TIER_CODE:%1 CPT_CODE:T13 TIER_RS:T50 TIER_TEL:T20").arg(QLatin1String(Cle))};
}

inline TTableBase TableLettre()
{
    return {QStringLiteral("LETTRE"), QStringLiteral("the reminder letters"), QStringLiteral("LET_CODE"),
            QStringLiteral("LET_CODE:L LET_TXT_HAUT:M LET_TXT_BAS:M LET_LIB:T50")};
}

inline TLigneBase LigneLettre(const char* Bas)
{
    return Ligne(QStringLiteral("LETTRE"), {{QStringLiteral("LET_CODE"), 1}, {QStringLiteral("LET_TXT_HAUT"), QStringLiteral("Madame,")},
                                            {QStringLiteral("LET_TXT_BAS"), QString::fromUtf8(Bas)},
                                            {QStringLiteral("LET_LIB"), QStringLiteral("Relance 1")}});
}

inline void CabinetComplet(TDescriptionBase& d)
{
    Completer(d, kwecompta::DescriptionCabinetReleves());
    kwecompta::AjouterColonnes(d, QStringLiteral("KWE_BANQUE"), QStringLiteral("KWE_CODE_REPLICA:L KWE_AVANC:L"));
}

inline void DossierComplet(TDescriptionBase& d)
{
    Completer(d, kwecompta::DescriptionDossierGenEcrSuppression());
    Completer(d, kwecompta::DescriptionComptaDossierBalance());
    Completer(d, kwecompta::DescriptionDossierNotes());
    LettrageEtRapprochement(d);
    kwecompta::AjouterColonnes(d, QStringLiteral("KWE_BANQUE_LIGNE"),
                               QStringLiteral("KWE_LI_LOT:L KWE_LI_ORDRE:L KWE_LI_PIEM:T20 KWE_LI_LIBM:T90 KWE_LI_DEBM:C KWE_LI_CREM:C "
                                              "KWE_LI_NAT:T1 KWE_LI_DATM:D"));
    // The import adds lines: the dossier gives their codes.
    for (TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("KWE_BANQUE_LIGNE"))
            t.Colonnes.replace(QStringLiteral("KWE_LI_CODE:L"), QStringLiteral("KWE_LI_CODE:A"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("KWE_BANQUE_LIGNE")) {
            l.Valeurs.push_back({QStringLiteral("KWE_LI_LOT"), 1});
            l.Valeurs.push_back({QStringLiteral("KWE_LI_ORDRE"), l.Valeurs.front().second});
            l.Valeurs.push_back({QStringLiteral("KWE_LI_NAT"), QStringLiteral("O")});
        }
    d.Tables.push_back({QStringLiteral("REGROUPEMENT"), QStringLiteral("the entry groupings"), QStringLiteral("REG_CODE"),
                        QStringLiteral("REG_CODE:T20 REG_LIBELLE:T50")});
    d.Tables.push_back(TableTiers("A"));
    d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 1}, {QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                       {QStringLiteral("TIER_RS"), QStringLiteral("Ancien")}, {QStringLiteral("TIER_TEL"), QString()}}));
    d.Tables.push_back(TableLettre());
    d.Lignes.push_back(LigneLettre("Cordialement"));
    // Entry 101, deleted on the web; entry 102, taken from the web earlier, lettered and
    // reconciled there since.
    for (const auto& [code, jnl, debit, montant] : std::vector<std::tuple<int, const char*, const char*, double>>{
             {101, "AC", "601000", 10}, {102, "AC", "512000", 25}}) {
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                              {QStringLiteral("ECR_MOIS"), 3}, {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                              {QStringLiteral("JNL_CODE"), QString::fromLatin1(jnl)},
                                                              {QStringLiteral("ECR_REF"), QStringLiteral("LOC%1").arg(code)},
                                                              {QStringLiteral("ECR_STATUT"), 0}, {QStringLiteral("ECR_EXT"), false}}));
        for (int i = 0; i < 2; ++i)
            d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                     {{QStringLiteral("LE_CODE"), code * 10 + i}, {QStringLiteral("ECR_CODE"), code},
                                      {QStringLiteral("LE_ORDRE"), i + 1}, {QStringLiteral("LE_JOUR"), 5},
                                      {QStringLiteral("LE_PIECE"), QStringLiteral("L%1").arg(code)},
                                      {QStringLiteral("CPT_CODE"), i == 0 ? QString::fromLatin1(debit) : QStringLiteral("401000")},
                                      {QStringLiteral("LE_LIB"), QStringLiteral("Locale %1").arg(code)},
                                      {QStringLiteral("LE_DEB_ORG"), i == 0 ? montant : 0.0}, {QStringLiteral("LE_CRE_ORG"), i == 0 ? 0.0 : montant},
                                      {QStringLiteral("LE_DEB_PIV"), i == 0 ? montant : 0.0}, {QStringLiteral("LE_CRE_PIV"), i == 0 ? 0.0 : montant},
                                      {QStringLiteral("LE_LET"), QString()}, {QStringLiteral("LE_LETP1"), 0},
                                      {QStringLiteral("LE_RAPP"), QDate(1899, 12, 30)}}));
    }
}

inline void CopieComplete(TDescriptionBase& d)
{
    Completer(d, kwerecup::DescriptionCopieEcritures());
    Completer(d, kwecompta::DescriptionCopieGenEcr());
    LettrageEtRapprochement(d);
    Completer(d, Tables({{QStringLiteral("SYNCHRO_ENREG"), QString(), QStringLiteral("SE_CODE"), QStringLiteral("SE_BASE:T30")},
                         {QStringLiteral("PARAMETRE"), QStringLiteral("the publication flag"), QString(), QStringLiteral("PAR_BRIVOLA:L")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_BRIVOLA"), 0}}));
    // Statement 7's first line categorised by the client too.
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("KWE_BANQUE_INFO") && l.Valeurs[0].second.toInt() == 7 && l.Valeurs[1].second.toInt() == 1)
            for (auto& [col, val] : l.Valeurs)
                if (col == QStringLiteral("KWE_CPT"))
                    val = QStringLiteral("627000");
    // The journal rows and the entry tasks are this bench's own; the statement's task stays.
    std::erase_if(d.Lignes, [](const TLigneBase& l) {
        return l.Table == QStringLiteral("SYNCHRO_ENREG") || (l.Table == QStringLiteral("TACHE") && l.Valeurs.front().second.toInt() != 600);
    });
    d.Tables.push_back(TableTiers("L"));
    d.Tables.push_back(TableLettre());
    d.Lignes.push_back(LigneLettre("Bien à vous"));
    for (const auto& [code, rs, tel] : std::vector<std::tuple<int, const char*, const char*>>{{10, "Ancien", "0102"}, {11, "Second", ""}})
        d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), code}, {QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                           {QStringLiteral("TIER_RS"), QString::fromLatin1(rs)},
                                                           {QStringLiteral("TIER_TEL"), QString::fromLatin1(tel)}}));
    // Entry 102 on the web: 401000 lettered ZZ, the bank line reconciled on the statement of
    // 31/03/2024, closed there.
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 40}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                          {QStringLiteral("ECR_MOIS"), 3}, {QStringLiteral("JNL_CODE"), QStringLiteral("OD")},
                                                          {QStringLiteral("ECR_REF"), QStringLiteral("LOC102")}, {QStringLiteral("ECR_CODE_MDB"), 102}}));
    for (const auto& [code, mdb, cpt, deb, let, rapp] : std::vector<std::tuple<int, int, const char*, double, const char*, QVariant>>{
             {40, 1020, "512000", 25, "", J(31, 3, 2024)}, {41, 1021, "401000", 0, "ZZ", QVariant()}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), 40}, {QStringLiteral("LE_ORDRE"), code - 39},
                                  {QStringLiteral("LE_JOUR"), 5}, {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                  {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), 25 - deb}, {QStringLiteral("LE_DEB_PIV"), deb},
                                  {QStringLiteral("LE_CRE_PIV"), 25 - deb}, {QStringLiteral("LE_CODE_MDB"), mdb},
                                  {QStringLiteral("LE_LET"), QString::fromLatin1(let)}, {QStringLiteral("LE_LETP1"), 0}, {QStringLiteral("LE_RAPP"), rapp}}));
    d.Lignes.push_back(Ligne(QStringLiteral("RELEVE_BQ"), {{QStringLiteral("RBQ_CODE"), 1}, {QStringLiteral("JNL_CPT_CODE"), QStringLiteral("512000")},
                                                           {QStringLiteral("RBQ_DATE"), J(31, 3, 2024)}, {QStringLiteral("RBQ_SOLDE"), 25.0},
                                                           {QStringLiteral("RBQ_ENCOURS"), 0}}));
    struct TOperation {
        const char* Fonction;
        const char* Commentaire;
        const char* Requete;
    };
    int se = 0;
    for (const TOperation& o : std::vector<TOperation>{
             {"CSAI", "", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\""},
             {"CPLC", "C\u00A7401000", "UPDATE COMPTE SET CPT_LIB = \"Fournisseurs web\" WHERE CPT_CODE = \"401000\""},
             {"CCOR", "101", ""},
             {"CLET", "", ""},
             {"CIRB", "", "7"},
             {"CSAI", "", "UPDATE DOSSIER SET DOS_RS = \"pris\""}}) {
        ++se;
        d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"), {{QStringLiteral("SE_CODE"), se},
                                                                   {QStringLiteral("SE_FONC_CODE"), QString::fromLatin1(o.Fonction)},
                                                                   {QStringLiteral("SE_BASE"), se == 6 ? QStringLiteral("DB_C_COMMUN") : QStringLiteral("DB_D_COMPTA")},
                                                                   {QStringLiteral("SE_COMMENTAIRE"), QString::fromUtf8(o.Commentaire)},
                                                                   {QStringLiteral("SE_REQUETE"), QString::fromUtf8(o.Requete)}}));
    }
}

class TBancIntegrationComplete {
public:
    explicit TBancIntegrationComplete(const kwetest::TServeurMariaDB& Serveur)
        : FBanc(Serveur, kwebases::TMoteurBase::Jet, {CabinetComplet, DossierComplet, CopieComplete})
    {
        FTemp = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, FBanc.Banc().Racine());
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
        // The review and the copy read the pivot amounts; the documents are not this bench's.
        FBanc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_DEB_PIV = LE_DEB_ORG, LE_CRE_PIV = LE_CRE_ORG, LE_LET = '', LE_LETP1 = 0 "
                                          "WHERE ECR_CODE <> 40"));
        FBanc.Copie().Brut(QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE IN (4, 5, 6, 7)"));
        FBanc.Copie().Brut(QStringLiteral("DELETE FROM ECRITURE WHERE ECR_CODE IN (4, 5, 6, 7)"));
        // Every entry in the year N of the dossier (07/2023 to 06/2024).
        FBanc.Copie().Brut(QStringLiteral("UPDATE ECRITURE SET ECR_GED = '', ECR_EXT = 0, ECR_ANNEE = 2024"));
        // The web/local control of the publication by entries; the period balance of the rebuild,
        // as the program registers it.
        // Statements reconciled by account.
        FBanc.Local(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0, PAR_RAPP_BQ = \"C\""));
        InitialiserComptabilite();
        DataModuleBDDCompta()->SetParBrivola(true);
    }
    kweintegration::TBancIntegration& Integration() { return FBanc; }
    kwecompta::TCopieEnLigne& Copie() { return FBanc.Copie(); }
    QStringList Web(const QString& Sql) { return FBanc.Copie().Lignes(Sql); }
    QStringList Locales(const QString& Sql) { return FBanc.Locales(Sql); }

private:
    kweintegration::TBancIntegration FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FTemp;
};

// Closes the error lists and reports shown modally while it lives, keeping their captions and
// lines.
class TFermeListes {
public:
    TFermeListes()
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* liste = qobject_cast<TFormErreurs*>(w);
                if (!liste || !liste->isVisible())
                    continue;
                QStringList lignes{liste->windowTitle()};
                for (int i = 0; i < liste->ListBoxErreurs()->count(); ++i)
                    lignes << liste->ListBoxErreurs()->item(i)->text();
                Listes << lignes;
                liste->close();
            }
        });
        FMinuterie.start();
    }
    QList<QStringList> Listes;

private:
    QTimer FMinuterie;
};

}   // namespace kweintegrationcomplete
