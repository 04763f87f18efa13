// The entries the dossier owes its online copy: noted, cleared, and sent again rebuilt from the
// dossier.
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"

#include "accounting/donnees/D_BDDCompta.h"

#include "data/noyau/U_TransactionBase.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"

#include <QStringList>
#include <exception>
#include <map>
#include <memory>
#include <vector>
#include <set>

namespace {

const QString KTableDues = QStringLiteral("SYNCHRONISATION_WEB");
const QString KTableBalancesDues = QStringLiteral("SYNCHRONISATION_WEB_BALANCE");
const QString KIndexDues = QStringLiteral("SW_ECR_CODE");

std::unique_ptr<TKWEQuery> Lire(TKWEDataBase& Base, const QString& Sql, int Code)
{
    auto q = KWEBdd::CreerRequete(&Base, Sql, false);
    q->ParamByName(QStringLiteral("CODE")).SetAsInteger(Code);
    q->Open();
    return q;
}

// One table of the copy written from rows of the dossier: the columns both have under the same
// name are copied, but the keys (Exclues), which the copy gives or takes from Fixes.
class TRecopieEnLigne {
public:
    TRecopieEnLigne(TKWEDataBase& EnLigne, const QString& Table, const QStringList& Exclues)
        : FEnLigne(EnLigne), FTable(Table)
    {
        auto vide = KWEBdd::CreerRequete(&FEnLigne, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table), false);
        vide->Open();
        for (int i = 0; i < vide->FieldCount(); ++i) {
            const QString nom = vide->Fields()[i]->FieldName().toUpper();
            if (!Exclues.contains(nom))
                FColonnes << nom;
        }
    }

    // The copy's row whose ChampCle holds Cle is changed, else one is inserted; the copy's code
    // (ChampCode) of the row comes back.
    int Ecrire(TKWEQuery& Source, const QString& ChampCle, int Cle, const QString& ChampCode,
               const std::map<QString, int>& Fixes = {})
    {
        const int existant = Code(ChampCle, Cle, ChampCode);
        Ecrire(Source, ChampCle, Cle, existant, Fixes);
        return existant ? existant : Code(ChampCle, Cle, ChampCode);
    }

    // The same with the copy's code of the row known: Existant, 0 when the copy has no such row.
    void Ecrire(TKWEQuery& Source, const QString& ChampCle, int Cle, int Existant, const std::map<QString, int>& Fixes)
    {
        const QStringList colonnes = Colonnes(Source, Fixes, ChampCle);
        QString sql;
        if (Existant) {
            QStringList affectations;
            for (const QString& c : colonnes)
                affectations << c + QStringLiteral(" = :") + c;
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :CLE_LOCALE")
                      .arg(FTable, affectations.join(QStringLiteral(", ")), ChampCle);
        } else {
            sql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:%4, :CLE_LOCALE)")
                      .arg(FTable, colonnes.join(QStringLiteral(", ")), ChampCle,
                           colonnes.join(QStringLiteral(", :")));
        }
        TKWERequeteRepetee q(FEnLigne, sql);
        Lier(q, colonnes, Source, Fixes);
        q.ParamByName(QStringLiteral("CLE_LOCALE")).SetAsInteger(Cle);
        q.Executer();
    }

    // The copy's codes (ChampCode) of its rows whose ChampCle is one of Cles, by key: one statement.
    std::map<int, int> Codes(const QString& ChampCle, const std::vector<int>& Cles, const QString& ChampCode)
    {
        std::map<int, int> codes;
        if (Cles.empty())
            return codes;
        QStringList liste;
        for (const int c : Cles)
            liste << QString::number(c);
        auto q = KWEBdd::CreerRequete(&FEnLigne, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                                     .arg(ChampCle, ChampCode, FTable, liste.join(QStringLiteral(", "))),
                                      false);
        q->Open();
        for (; !q->Eof(); q->Next())
            codes[q->Fields()[0]->AsInteger()] = q->Fields()[1]->AsInteger();
        return codes;
    }

    int Code(const QString& ChampCle, int Cle, const QString& ChampCode)
    {
        auto q = Lire(FEnLigne, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :CODE").arg(ChampCode, FTable, ChampCle), Cle);
        return q->Eof() ? 0 : q->Fields()[0]->AsInteger();
    }

    // Every column the copy and the row share, the copy's own code aside (analytic rows).
    void Inserer(TKWEQuery& Source, const std::map<QString, int>& Fixes)
    {
        const QStringList colonnes = Colonnes(Source, Fixes, QString());
        TKWERequeteRepetee q(FEnLigne, QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                           .arg(FTable, colonnes.join(QStringLiteral(", ")),
                                                colonnes.join(QStringLiteral(", :"))));
        Lier(q, colonnes, Source, Fixes);
        q.Executer();
    }

    bool AColonne(const QString& Nom) const { return FColonnes.contains(Nom); }

private:
    // The copy's columns the row has (Sauf aside), then those Fixes sets.
    QStringList Colonnes(TKWEQuery& Source, const std::map<QString, int>& Fixes, const QString& Sauf) const
    {
        QStringList colonnes;
        for (const QString& c : FColonnes)
            if (Source.FindField(c) && c != Sauf && !Fixes.count(c))
                colonnes << c;
        for (const auto& [c, v] : Fixes)
            colonnes << c;
        return colonnes;
    }
    static void Lier(TKWERequeteRepetee& Q, const QStringList& Colonnes, TKWEQuery& Source,
                     const std::map<QString, int>& Fixes)
    {
        for (const QString& c : Colonnes) {
            const auto f = Fixes.find(c);
            if (f != Fixes.end())
                Q.ParamByName(c).SetAsInteger(f->second);
            else
                Q.AffecterChamp(c, *Source.FindField(c));
        }
    }

    TKWEDataBase& FEnLigne;
    QString FTable;
    QStringList FColonnes;
};

// What a send writes on the copy, read once for all the entries it sends: the columns of each
// table, and whether the copy holds due dates and analytic rows.
struct TCopieEnLigne {
    explicit TCopieEnLigne(TKWEDataBase& EnLigne)
        : Ecritures(EnLigne, QStringLiteral("ECRITURE"),
                    {QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE_MDB"), QStringLiteral("ECR_CODE_TEMP"),
                     QStringLiteral("ECR_THREADID")}),
          Lignes(EnLigne, QStringLiteral("LIGNE_ECRITURE"),
                 {QStringLiteral("LE_CODE"), QStringLiteral("LE_CODE_MDB"), QStringLiteral("ECR_CODE"), QStringLiteral("LE_CODE_TEMP"),
                  QStringLiteral("LE_THREADID")}),
          Comptes(EnLigne, QStringLiteral("COMPTE"), {})
    {
        if (KWEBdd::ExisteTable(&EnLigne, QStringLiteral("ECHEANCE")))
            Echeances = std::make_unique<TRecopieEnLigne>(
                EnLigne, QStringLiteral("ECHEANCE"),
                QStringList{QStringLiteral("ECH_CODE"), QStringLiteral("ECH_CODE_MDB"), QStringLiteral("LE_CODE"),
                            QStringLiteral("ECH_CODE_TEMP"), QStringLiteral("ECH_THREADID")});
        if (KWEBdd::ExisteTable(&EnLigne, QStringLiteral("ANALYTIQUE")))
            Analytique = std::make_unique<TRecopieEnLigne>(EnLigne, QStringLiteral("ANALYTIQUE"),
                                                           QStringList{QStringLiteral("ANA_CODE"), QStringLiteral("LE_CODE")});
    }
    TRecopieEnLigne Ecritures, Lignes, Comptes;
    std::unique_ptr<TRecopieEnLigne> Echeances, Analytique;
};

// The codes of a column (an integer) of the rows of a query, which is then back on its first row.
std::vector<int> CodesLus(TKWEQuery& Q, const QString& Colonne)
{
    std::vector<int> codes;
    for (; !Q.Eof(); Q.Next())
        codes.push_back(Q.FieldByName(Colonne)->AsInteger());
    Q.First();
    return codes;
}

// The accounts of Codes, read from Base in one statement (their codes bound).
std::unique_ptr<TKWEQuery> LireComptes(TKWEDataBase& Base, const QString& Colonnes, const std::set<QString>& Codes)
{
    QStringList marques;
    for (std::size_t i = 0; i < Codes.size(); ++i)
        marques << QStringLiteral(":CPT%1").arg(i);
    auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT %1 FROM COMPTE WHERE CPT_CODE IN (%2)")
                                             .arg(Colonnes, marques.join(QStringLiteral(", "))),
                                  false);
    int i = 0;
    for (const QString& c : Codes)
        q->ParamByName(QStringLiteral("CPT%1").arg(i++)).SetAsString(c);
    q->Open();
    return q;
}

// The entry rebuilt on the copy from what the dossier holds: its header, then its lines, then the
// due dates and the analytic rows of all its lines, then its accounts. The rows the copy already
// holds are found by their local codes a table at a time (one statement for all the entry's lines,
// one for all its due dates), the codes the copy gives its new lines read back the same way.
void EnvoyerEcritureDue(TKWEDataBase& dossier, TKWEDataBase& enLigne, TCopieEnLigne& Copie, int EcrCode)
{
    auto entete = Lire(dossier, QStringLiteral("SELECT * FROM ECRITURE WHERE ECR_CODE = :CODE"), EcrCode);
    if (entete->Eof())
        return;   // deleted since: its deletion has its own online side
    const int ecrEnLigne = Copie.Ecritures.Ecrire(*entete, QStringLiteral("ECR_CODE_MDB"), EcrCode, QStringLiteral("ECR_CODE"));
    std::set<QString> comptes;
    QStringList gardees;
    // The copy's code of each line of the dossier.
    std::map<int, int> lignesEnLigne;
    {
        auto ligne = Lire(dossier, QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = :CODE"), EcrCode);
        const std::map<int, int> existantes =
            Copie.Lignes.Codes(QStringLiteral("LE_CODE_MDB"), CodesLus(*ligne, QStringLiteral("LE_CODE")), QStringLiteral("LE_CODE"));
        std::vector<int> inserees;
        for (; !ligne->Eof(); ligne->Next()) {
            const int leCode = ligne->FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
            gardees << QString::number(leCode);
            comptes.insert(ligne->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
            const auto e = existantes.find(leCode);
            const int existant = e == existantes.end() ? 0 : e->second;
            Copie.Lignes.Ecrire(*ligne, QStringLiteral("LE_CODE_MDB"), leCode, existant, {{QStringLiteral("ECR_CODE"), ecrEnLigne}});
            if (existant)
                lignesEnLigne[leCode] = existant;
            else
                inserees.push_back(leCode);
        }
        for (const auto& [leCode, leEnLigne] : Copie.Lignes.Codes(QStringLiteral("LE_CODE_MDB"), inserees, QStringLiteral("LE_CODE")))
            lignesEnLigne[leCode] = leEnLigne;
    }
    // The rows of the entry's lines, the line of each given by its code in the dossier.
    const QString deLaLigne = QStringLiteral(" WHERE LE_CODE IN (SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = :CODE)");
    if (Copie.Echeances && !lignesEnLigne.empty()) {
        auto ech = Lire(dossier, QStringLiteral("SELECT * FROM ECHEANCE") + deLaLigne, EcrCode);
        const std::map<int, int> existantes =
            Copie.Echeances->Codes(QStringLiteral("ECH_CODE_MDB"), CodesLus(*ech, QStringLiteral("ECH_CODE")), QStringLiteral("ECH_CODE"));
        for (; !ech->Eof(); ech->Next()) {
            const auto l = lignesEnLigne.find(ech->FieldByName(QStringLiteral("LE_CODE"))->AsInteger());
            if (l == lignesEnLigne.end())
                continue;
            const int echCode = ech->FieldByName(QStringLiteral("ECH_CODE"))->AsInteger();
            const auto e = existantes.find(echCode);
            Copie.Echeances->Ecrire(*ech, QStringLiteral("ECH_CODE_MDB"), echCode, e == existantes.end() ? 0 : e->second,
                                    {{QStringLiteral("LE_CODE"), l->second}});
        }
    }
    if (Copie.Analytique && !lignesEnLigne.empty()) {
        // The copy's analytic rows of the lines are replaced by the dossier's.
        QStringList codesEnLigne;
        for (const auto& [leCode, leEnLigne] : lignesEnLigne)
            codesEnLigne << QString::number(leEnLigne);
        // A text of its own for each entry: sent as it stands rather than prepared for one run.
        KWEBdd::ExecuterSQL(&enLigne, QStringLiteral("DELETE FROM ANALYTIQUE WHERE LE_CODE IN (%1)")
                                          .arg(codesEnLigne.join(QStringLiteral(", "))));
        auto ana = Lire(dossier, QStringLiteral("SELECT * FROM ANALYTIQUE") + deLaLigne, EcrCode);
        for (; !ana->Eof(); ana->Next()) {
            const auto l = lignesEnLigne.find(ana->FieldByName(QStringLiteral("LE_CODE"))->AsInteger());
            if (l != lignesEnLigne.end())
                Copie.Analytique->Inserer(*ana, {{QStringLiteral("LE_CODE"), l->second}});
        }
    }
    // The copy's lines of the entry the dossier no longer holds go.
    KWEBdd::ExecuterSQL(&enLigne, QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1%2")
                                      .arg(ecrEnLigne)
                                      .arg(gardees.isEmpty() ? QString()
                                                             : QStringLiteral(" AND LE_CODE_MDB NOT IN (%1)")
                                                                   .arg(gardees.join(QStringLiteral(", ")))));
    // The accounts: inserted when the copy has none, their last lettering code as the dossier's.
    // The copy's and the dossier's are each read in one statement; codes compare as the server
    // compares them (blanks at the end and case aside).
    if (comptes.empty())
        return;
    std::set<QString> presents;
    for (auto q = LireComptes(enLigne, QStringLiteral("CPT_CODE"), comptes); !q->Eof(); q->Next())
        presents.insert(q->Fields()[0]->AsString().trimmed().toUpper());
    const bool lettrage = Copie.Comptes.AColonne(QStringLiteral("CPT_DER_LET"));
    for (auto compte = LireComptes(dossier, QStringLiteral("*"), comptes); !compte->Eof(); compte->Next()) {
        const QString c = compte->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (!presents.count(c.trimmed().toUpper())) {
            Copie.Comptes.Inserer(*compte, {});
        } else if (lettrage && compte->FindField(QStringLiteral("CPT_DER_LET"))) {
            TKWERequeteRepetee q(enLigne, QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = :LET WHERE CPT_CODE = :CPT"));
            q.AffecterChamp(QStringLiteral("LET"), *compte->FindField(QStringLiteral("CPT_DER_LET")));
            q.ParamByName(QStringLiteral("CPT")).SetAsString(c);
            q.Executer();
        }
    }
}

}  // namespace

std::function<void(const QString& Etape, int EcrCode)> SurEtapeEcrituresDues;

void PreparerEcrituresDuesEnLigne(TKWEDataBase& Dossier)
{
    // Types every engine of the dossier reads alike (Jet SQL, SQLite, MySQL).
    if (!KWEBdd::ExisteTable(&Dossier, KTableDues)) {
        KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("CREATE TABLE %1 (SW_ECR_CODE INTEGER NOT NULL)").arg(KTableDues));
        // Each entry sent is cleared by its code: without the index each clearing reads the table.
        KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("CREATE INDEX %1 ON %2 (SW_ECR_CODE)").arg(KIndexDues, KTableDues));
    }
    if (!KWEBdd::ExisteTable(&Dossier, KTableBalancesDues))
        KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("CREATE TABLE %1 (SWB_CPT_CODE VARCHAR(50) NOT NULL)").arg(KTableBalancesDues));
}

void NoterEcritureDueEnLigne(TKWEDataBase& Dossier, int EcrCode)
{
    PreparerEcrituresDuesEnLigne(Dossier);
    TKWERequeteRepetee q(Dossier, QStringLiteral("INSERT INTO %1 (SW_ECR_CODE) VALUES (:CODE)").arg(KTableDues));
    q.ParamByName(QStringLiteral("CODE")).SetAsInteger(EcrCode);
    q.Executer();
}

namespace {

// Sql run once per account, its code bound to :CPT.
void ParCompte(TKWEDataBase& Dossier, const QString& Sql, const std::set<QString>& CptCodes)
{
    if (CptCodes.empty())
        return;
    TKWERequeteRepetee q(Dossier, Sql.arg(KTableBalancesDues));
    for (const QString& c : CptCodes) {
        q.ParamByName(QStringLiteral("CPT")).SetAsString(c);
        q.Executer();
    }
}

}  // namespace

void NoterBalancesDuesEnLigne(TKWEDataBase& Dossier, const std::set<QString>& CptCodes)
{
    ParCompte(Dossier, QStringLiteral("INSERT INTO %1 (SWB_CPT_CODE) VALUES (:CPT)"), CptCodes);
}

void SolderBalancesDuesEnLigne(TKWEDataBase& Dossier, const std::set<QString>& CptCodes)
{
    ParCompte(Dossier, QStringLiteral("DELETE FROM %1 WHERE SWB_CPT_CODE = :CPT"), CptCodes);
}

void NoterEcritureDueEnLigne(int EcrCode, const QString& Cause)
{
    KWELog::Signaler(QStringLiteral("Copie en ligne : l'écriture %1 lui est due : %2").arg(EcrCode).arg(Cause));
    try {
        NoterEcritureDueEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), EcrCode);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne : l'écriture due %1 n'a pas pu être notée : %2")
                             .arg(EcrCode)
                             .arg(QString::fromUtf8(e.what())));
    }
}

void SolderEcritureDueEnLigne(TKWEDataBase& Dossier, int EcrCode)
{
    TKWERequeteRepetee q(Dossier, QStringLiteral("DELETE FROM %1 WHERE SW_ECR_CODE = :CODE").arg(KTableDues));
    q.ParamByName(QStringLiteral("CODE")).SetAsInteger(EcrCode);
    q.Executer();
}

void NoterEcrituresDuesEnLigne(TKWEDataBase& Dossier, const std::set<int>& EcrCodes)
{
    if (EcrCodes.empty())
        return;
    PreparerEcrituresDuesEnLigne(Dossier);
    TKWERequeteRepetee q(Dossier, QStringLiteral("INSERT INTO %1 (SW_ECR_CODE) VALUES (:CODE)").arg(KTableDues));
    for (const int c : EcrCodes) {
        q.ParamByName(QStringLiteral("CODE")).SetAsInteger(c);
        q.Executer();
    }
}

void SolderEcrituresDuesEnLigne(TKWEDataBase& Dossier, const std::set<int>& EcrCodes)
{
    constexpr int KCodesParListe = 200;
    QStringList liste;
    auto solder = [&] {
        if (!liste.isEmpty())
            KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("DELETE FROM %1 WHERE SW_ECR_CODE IN (%2)")
                                              .arg(KTableDues, liste.join(QStringLiteral(", "))));
        liste.clear();
    };
    for (const int c : EcrCodes) {
        liste << QString::number(c);
        if (liste.size() == KCodesParListe)
            solder();
    }
    solder();
}

namespace {

// The codes a table of what is owed holds (its one column), none when the dossier has no such table.
std::set<QString> LireDues(TKWEDataBase& Dossier, const QString& Table, const QString& Colonne)
{
    std::set<QString> dues;
    if (!KWEBdd::ExisteTable(&Dossier, Table))
        return dues;
    auto q = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT %1 FROM %2").arg(Colonne, Table), false);
    q->Open();
    for (; !q->Eof(); q->Next())
        dues.insert(q->Fields()[0]->AsString());
    return dues;
}

void EnvoyerEcrituresDues(TKWEDataBase& Dossier, TKWEDataBase& EnLigne)
{
    std::set<int> dues;
    for (const QString& c : LireDues(Dossier, KTableDues, QStringLiteral("SW_ECR_CODE")))
        dues.insert(c.toInt());
    if (dues.empty())
        return;
    TCopieEnLigne copie(EnLigne);
    for (const int code : dues) {
        // One entry at a time: what the copy committed is no longer owed.
        TTransactionBase transaction(EnLigne);
        EnvoyerEcritureDue(Dossier, EnLigne, copie, code);
        transaction.Valider();
        if (SurEtapeEcrituresDues)
            SurEtapeEcrituresDues(QStringLiteral("Envoyee"), code);
        SolderEcritureDueEnLigne(Dossier, code);
        if (SurEtapeEcrituresDues)
            SurEtapeEcrituresDues(QStringLiteral("Soldee"), code);
    }
}

void EnvoyerBalancesDues(TKWEDataBase& Dossier, TKWEDataBase& EnLigne)
{
    const std::set<QString> dues = LireDues(Dossier, KTableBalancesDues, QStringLiteral("SWB_CPT_CODE"));
    if (dues.empty())
        return;
    TTransactionBase transaction(EnLigne);
    TDataModuleBDDCompta::CopierBalancesEnLigne(Dossier, EnLigne, dues);
    transaction.Valider();
    SolderBalancesDuesEnLigne(Dossier, dues);
}

}  // namespace

void EnvoyerEcrituresDuesEnLigne(TKWEDataBase& Dossier, TKWEDataBase& EnLigne)
{
    // The balances go whatever the entries' outcome: neither holds the other back.
    std::exception_ptr echec;
    try {
        EnvoyerEcrituresDues(Dossier, EnLigne);
    } catch (...) {
        echec = std::current_exception();
    }
    EnvoyerBalancesDues(Dossier, EnLigne);
    if (echec)
        std::rethrow_exception(echec);
}

bool EnvoyerEcrituresDuesEnLigne()
{
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    try {
        if (!dossier || !dossier->Connected()
            || (!KWEBdd::ExisteTable(dossier, KTableDues) && !KWEBdd::ExisteTable(dossier, KTableBalancesDues)))
            return true;
        if (!copie || !copie->Connected())
            return false;
        EnvoyerEcrituresDuesEnLigne(*dossier, *copie);
        return true;
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne : écritures dues : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
