// Lettering on real bases: the entry fixture's dossier (Jet stand-in or SQLite file) with the
// lettering columns of the lines, the accounts and the settings, the firm's partial-lettering
// setting, and the dossier's online copy on the private MariaDB. Dossier 01 D1: year N runs from
// 01/07/2023 to 30/06/2024. Accounts: 411000 and 401000 lettrable, 512000 not lettrable, 471000
// with the setting left empty. Lines are added by the tests, on the dossier and on the copy
// (where LE_CODE is the copy's own and LE_CODE_MDB the dossier's).
#pragma once
#include "BancEcritures.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"

#include <QDate>

namespace kwecompta {

inline TDescriptionBase DescriptionComptaCabinetLettrage()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    AjouterColonnes(d, QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CAB_LET_PARTIEL:T1"));
    return d;
}

inline TDescriptionBase DescriptionComptaDossierLettrage()
{
    TDescriptionBase d = DescriptionComptaDossierEcritures();
    AjouterColonnes(d, QStringLiteral("LIGNE_ECRITURE"),
                    QStringLiteral("LE_LET:T4 LE_LET_PARTIEL:B LE_LETP1:B LE_DATE_LET:D LE_DEB_PIV:F LE_CRE_PIV:F"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_LETTRABLE:T1 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                   "PAR_CPT_ECART_CRE:T13"));
    for (TLigneBase& l : d.Lignes) {
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_LET_PARTIEL"), QStringLiteral("O")}, {QStringLiteral("PAR_CONTR_DATE"), QStringLiteral("N")},
                     {QStringLiteral("PAR_CONTR_JNL"), QStringLiteral("OD")},
                     {QStringLiteral("PAR_CPT_ECART_DEB"), QStringLiteral("658000")},
                     {QStringLiteral("PAR_CPT_ECART_CRE"), QStringLiteral("758000")}})
                l.Valeurs.push_back(v);
        if (l.Table == QStringLiteral("COMPTE")) {
            const QString code = l.Valeurs[0].second.toString();
            l.Valeurs.push_back({QStringLiteral("CPT_DER_LET"), QString()});
            l.Valeurs.push_back({QStringLiteral("CPT_LETTRABLE"), code == QStringLiteral("512000") ? QStringLiteral("N")
                                                                 : code == QStringLiteral("471000") ? QString()
                                                                                                     : QStringLiteral("O")});
            l.Valeurs.push_back({QStringLiteral("CPT_NIV_REL"), 2});
        }
    }
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411000")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Clients")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_DER_LET"), QStringLiteral("Z")},
                                                        {QStringLiteral("CPT_LETTRABLE"), QStringLiteral("O")},
                                                        {QStringLiteral("CPT_NIV_REL"), 3}}));
    // One entry per month: 1 to 12 are the months of 2024 (7 to 12 after year N).
    for (int mois = 1; mois <= 12; ++mois)
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), mois},
                                                              {QStringLiteral("ECR_ANNEE"), 2024},
                                                              {QStringLiteral("ECR_MOIS"), mois},
                                                              {QStringLiteral("JNL_CODE"), QStringLiteral("VT")}}));
    return d;
}

// The online copy: its lines carry the dossier's code in LE_CODE_MDB.
inline TDescriptionBase DescriptionCopieLettrage()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {{QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the online entry lines"), QStringLiteral("LE_CODE"),
                 QStringLiteral("LE_CODE:L LE_CODE_MDB:L CPT_CODE:T13 LE_LET:T4 LE_LET_PARTIEL:B LE_LETP1:B LE_DATE_LET:D "
                                "LE_DEB_PIV:F LE_CRE_PIV:F")},
                {QStringLiteral("COMPTE"), QStringLiteral("the online accounts"), QStringLiteral("CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 CPT_DER_LET:T4")}};
    d.Lignes = {Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411000")},
                                                 {QStringLiteral("CPT_DER_LET"), QStringLiteral("Z")}})};
    return kwebases::AvecTablesLivrees(d, QStringLiteral("D_BRIVOLA"));
}

// "LET partial late date" of a line: "A 0 1 15/02/2024"; "-" for an empty code or no date.
inline QString EtatLigneSelon(const std::unique_ptr<TKWEQuery>& q)
{
    if (q->Eof())
        return QStringLiteral("<aucune ligne>");
    const QString let = q->Fields()[0]->AsString().trimmed();
    const TDateTime d = q->Fields()[3]->IsNull() ? TDateTime(0) : q->Fields()[3]->AsDateTime();
    QString date = QStringLiteral("-");
    if (d > TDateTime(0)) {
        int a = 0, m = 0, j = 0;
        DecodeDate(d, a, m, j);
        date = QDate(a, m, j).toString(QStringLiteral("dd/MM/yyyy"));
    }
    return QStringLiteral("%1 %2 %3 %4")
        .arg(let.isEmpty() ? QStringLiteral("-") : let)
        .arg(q->Fields()[1]->AsBoolean() ? 1 : 0)
        .arg(q->Fields()[2]->AsBoolean() ? 1 : 0)
        .arg(date);
}

inline QString EtatLigne(int LeCode)
{
    return EtatLigneSelon(KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                               QStringLiteral("SELECT LE_LET, LE_LET_PARTIEL, LE_LETP1, LE_DATE_LET FROM "
                                                              "LIGNE_ECRITURE WHERE LE_CODE = %1")
                                                   .arg(LeCode)));
}

inline QString EtatLigneCopie(int LeCode)
{
    return EtatLigneSelon(KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                               QStringLiteral("SELECT LE_LET, LE_LET_PARTIEL, LE_LETP1, LE_DATE_LET FROM "
                                                              "LIGNE_ECRITURE WHERE LE_CODE_MDB = %1")
                                                   .arg(LeCode)));
}

inline QString ValeurDossier(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString().trimmed();
}

inline void ExecuterDossier(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }

// A line of the dossier (and of the copy when it is connected): account, day, month of 2024
// (its entry), pivot debit and credit; not lettered.
inline void AjouterLigne(int LeCode, const QString& Compte, int Jour, int Mois, double Debit, double Credit)
{
    const KWEValSQLJet& v = KWEValSQLJet::Dialecte();
    ExecuterDossier(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE, LE_JOUR, CPT_CODE, LE_DEB_PIV, "
                                   "LE_CRE_PIV, LE_LET, LE_LET_PARTIEL, LE_LETP1) VALUES (%1, %2, %1, %3, %4, %5, %6, \"\", "
                                   "FALSE, FALSE)")
                        .arg(LeCode)
                        .arg(Mois)
                        .arg(Jour)
                        .arg(v.Texte(Compte), v.Reel(Debit), v.Reel(Credit)));
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    if (copie->Connected())
        KWEBdd::ExecuterSQL(copie, QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, LE_CODE_MDB, CPT_CODE, LE_DEB_PIV, "
                                                  "LE_CRE_PIV, LE_LET, LE_LET_PARTIEL, LE_LETP1) VALUES (%1, %2, %3, %4, %5, "
                                                  "\"\", 0, 0)")
                                       .arg(LeCode + 100000)
                                       .arg(LeCode)
                                       .arg(v.Texte(Compte), v.Reel(Debit), v.Reel(Credit)));
}

inline void FixerParametre(const QString& Colonne, const QString& Valeur)
{
    ExecuterDossier(QStringLiteral("UPDATE PARAMETRE SET %1 = %2").arg(Colonne, KWEValSQLJet::Dialecte().Texte(Valeur)));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
}

}   // namespace kwecompta
