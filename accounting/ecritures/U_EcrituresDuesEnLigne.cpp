// The entries the dossier owes its online copy: noted, cleared, and sent again rebuilt from the
// dossier.
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_InstructionsPreparees.h"

#include "data/noyau/U_TransactionBase.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"

#include <QScopeGuard>
#include <QStringList>
#include <array>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <set>

namespace {

const QString KTableDues = QStringLiteral("SYNCHRONISATION_WEB");
const QString KTableBalancesDues = QStringLiteral("SYNCHRONISATION_WEB_BALANCE");
const QString KIndexDues = QStringLiteral("SW_ECR_CODE");
// An entry sent is no longer owed.
const QString KSolderDue = QStringLiteral("DELETE FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = :CODE");

std::unique_ptr<TKWEQuery> Lire(TKWEDataBase& Base, const QString& Sql, int Code)
{
    auto q = KWEBdd::CreerRequete(&Base, Sql, false);
    q->ParamByName(QStringLiteral("CODE")).SetAsInteger(Code);
    q->Open();
    return q;
}

// The reads a send makes of one base for every entry, each text opened again with the entry's
// values: a query per text, kept with its fields from one entry to the next, its statement
// prepared once where the engine prepares reads.
class TLecturesEnvoi {
public:
    explicit TLecturesEnvoi(TKWEDataBase& Base) : FBase(Base) {}

    // The query of that text, closed, its parameters to set before Ouvrir.
    TKWEQuery& Requete(const QString& Sql)
    {
        std::unique_ptr<TKWEQuery>& q = FRequetes[Sql];
        if (!q) {
            q = KWEBdd::CreerRequete(&FBase, Sql, false);
            q->LectureLiee = true;
        } else if (q->Active()) {
            q->Close();
        }
        return *q;
    }

    // Closes the queries opened (their fields kept): nothing of an entry stays open past it. A
    // failure is logged.
    void Fermer() noexcept
    {
        for (auto& [texte, q] : FRequetes) {
            try {
                if (q->Active())
                    q->Close();
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Copie en ligne : lecture non fermée : ") + QString::fromUtf8(e.what()));
            }
        }
    }

    // Between two entries (no query of the last one in use): a few texts per send, one per
    // number of lines or codes; beyond, they all go.
    void Elaguer()
    {
        constexpr std::size_t KRequetesRetenues = 64;
        if (FRequetes.size() > KRequetesRetenues)
            FRequetes.clear();
    }

    // Opens the query on its first row; its fields stay for the next opening.
    static TKWEQuery& Ouvrir(TKWEQuery& Q)
    {
        Q.Open();
        Q.ChampsPersistantsExiste = true;
        return Q;
    }

    TKWEQuery& Lire(const QString& Sql, int Code)
    {
        TKWEQuery& q = Requete(Sql);
        q.ParamByName(QStringLiteral("CODE")).SetAsInteger(Code);
        return Ouvrir(q);
    }

    // The text's "IN (...)" list of N values named Prefixe0, Prefixe1...
    static QString Marques(const QString& Prefixe, std::size_t N)
    {
        QStringList marques;
        for (std::size_t i = 0; i < N; ++i)
            marques << QStringLiteral(":%1%2").arg(Prefixe).arg(i);
        return marques.join(QStringLiteral(", "));
    }

private:
    TKWEDataBase& FBase;
    std::map<QString, std::unique_ptr<TKWEQuery>> FRequetes;
};

// One table of the copy written from rows of the dossier: the columns both have under the same
// name are copied, but the keys (Exclues), which the copy gives or takes from Fixes. Its
// statements are those of the send, each prepared once by its text.
class TRecopieEnLigne {
public:
    TRecopieEnLigne(TKWEDataBase& EnLigne, TInstructionsPreparees& Instructions, const QString& Table,
                    const QStringList& Exclues)
        : FEnLigne(EnLigne), FInstructions(Instructions), FTable(Table)
    {
        auto vide = KWEBdd::CreerRequete(&FEnLigne, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table), false);
        vide->Open();
        for (int i = 0; i < vide->FieldCount(); ++i) {
            const QString nom = vide->Fields()[i]->FieldName().toUpper();
            if (!Exclues.contains(nom))
                FColonnes << nom;
        }
        // A server takes several rows in one INSERT; any other engine one row at a time.
        FLignesParInsertion =
            FEnLigne.Moteur() && FEnLigne.Moteur()->NomMoteur() == QLatin1String("MySQL") ? KMaxLignesParInsertion : 1;
    }

    // The copy's row whose ChampCle holds Cle, of code Existant, is changed; with Existant 0 (the
    // copy has no such row) one is inserted, and the code the copy gave it is returned when the
    // engine says it (0 otherwise).
    int64_t Ecrire(TKWEQuery& Source, const QString& ChampCle, int Cle, int Existant, const std::map<QString, int>& Fixes)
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
        TKWERequeteRepetee& q = FInstructions.Repetee(sql);
        Lier(q, colonnes, Source, Fixes);
        q.ParamByName(QStringLiteral("CLE_LOCALE")).SetAsInteger(Cle);
        q.Executer();
        return Existant ? 0 : q.DernierId();
    }

    // A row of Source to insert: its record number, its local key (ChampCle of InsererLignes, none
    // without one) and the values Fixes gives.
    struct TLigneAInserer {
        int Rang;
        int Cle;
        std::map<QString, int> Fixes;
    };

    // Inserts those rows of Source, in their order, several in one statement on a server: each
    // row as Ecrire or Inserer would insert it alone (ChampCle empty: without a local key). With
    // Pas (the copy numbering each statement's rows one after the other, Pas apart), the code the
    // copy gave each row, by its local key: empty when one of them is not known.
    std::map<int, int> InsererLignes(TKWEQuery& Source, const std::vector<TLigneAInserer>& Lignes, const QString& ChampCle,
                                     int64_t Pas = 0)
    {
        std::map<int, int> codes;
        bool connus = Pas > 0;
        if (Lignes.empty())
            return codes;
        // The same columns for every row: those of the row, then those Fixes sets, then the key.
        const QStringList colonnes = Colonnes(Source, Lignes.front().Fixes, ChampCle);
        std::vector<TField*> champs;
        for (const QString& c : colonnes)
            champs.push_back(Lignes.front().Fixes.count(c) ? nullptr : Source.FindField(c));
        const int parLigne = int(colonnes.size()) + (ChampCle.isEmpty() ? 0 : 1);
        const int rangInitial = Source.RecNo();
        for (std::size_t debut = 0; debut < Lignes.size();) {
            const int n = TailleInsertion(int(Lignes.size() - debut));
            TKWERequeteRepetee& q = FInstructions.Repetee(TexteInsertion(colonnes, ChampCle, n));
            TParams& p = q.Params();
            for (int i = 0; i < n; ++i) {
                const TLigneAInserer& l = Lignes[debut + std::size_t(i)];
                Source.SetRecNo(l.Rang);
                for (int k = 0; k < int(colonnes.size()); ++k) {
                    TParam& param = p[i * parLigne + k];
                    if (champs[std::size_t(k)])
                        TKWERequeteRepetee::AffecterChamp(param, *champs[std::size_t(k)]);
                    else
                        param.SetAsInteger(l.Fixes.at(colonnes[k]));
                }
                if (!ChampCle.isEmpty())
                    p[i * parLigne + int(colonnes.size())].SetAsInteger(l.Cle);
            }
            q.Executer();
            const int64_t premier = q.DernierId();
            connus = connus && premier > 0;
            for (int i = 0; connus && i < n; ++i)
                codes[Lignes[debut + std::size_t(i)].Cle] = int(premier + i * Pas);
            debut += std::size_t(n);
        }
        Source.SetRecNo(rangInitial);
        if (!connus)
            codes.clear();
        return codes;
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
        TKWERequeteRepetee& q = FInstructions.Repetee(QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                                          .arg(FTable, colonnes.join(QStringLiteral(", ")),
                                                               colonnes.join(QStringLiteral(", :"))));
        Lier(q, colonnes, Source, Fixes);
        q.Executer();
    }

    bool AColonne(const QString& Nom) const { return FColonnes.contains(Nom); }

private:
    // At most this many rows in one INSERT; beyond 16, a power of two: a send prepares few texts.
    static constexpr int KMaxLignesParInsertion = 64;
    int TailleInsertion(int Reste) const
    {
        const int n = std::min(Reste, FLignesParInsertion);
        if (n <= 16)
            return n;
        int t = 16;
        while (t * 2 <= n)
            t *= 2;
        return t;
    }
    // INSERT INTO table (columns[, key]) VALUES (...), ... for N rows, the values of row i named
    // :Vi_COLUMN.
    const QString& TexteInsertion(const QStringList& Colonnes, const QString& ChampCle, int N)
    {
        // The same few texts for every entry of a send: written once each.
        QString& texte = FTextesInsertion[{Colonnes.join(QLatin1Char(',')) + QLatin1Char(';') + ChampCle, N}];
        if (texte.isEmpty())
            texte = EcrireTexteInsertion(Colonnes, ChampCle, N);
        return texte;
    }
    QString EcrireTexteInsertion(const QStringList& Colonnes, const QString& ChampCle, int N) const
    {
        QStringList noms = Colonnes;
        if (!ChampCle.isEmpty())
            noms << ChampCle;
        QStringList lignes;
        for (int i = 0; i < N; ++i) {
            QStringList marques;
            for (const QString& c : noms)
                marques << QStringLiteral(":V%1_%2").arg(i).arg(c);
            lignes << QLatin1Char('(') + marques.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(FTable, noms.join(QStringLiteral(", ")), lignes.join(QStringLiteral(", ")));
    }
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
    TInstructionsPreparees& FInstructions;
    QString FTable;
    QStringList FColonnes;
    int FLignesParInsertion = 1;
    std::map<std::pair<QString, int>, QString> FTextesInsertion;
};

// What a send writes on the copy, read once for all the entries it sends: the columns of each
// table, whether the copy holds due dates and analytic rows, and the statements of the send.
struct TCopieEnLigne {
    explicit TCopieEnLigne(TKWEDataBase& EnLigne)
        : Instructions(EnLigne),
          Lectures(EnLigne),
          Ecritures(EnLigne, Instructions, QStringLiteral("ECRITURE"),
                    {QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE_MDB"), QStringLiteral("ECR_CODE_TEMP"),
                     QStringLiteral("ECR_THREADID")}),
          Lignes(EnLigne, Instructions, QStringLiteral("LIGNE_ECRITURE"),
                 {QStringLiteral("LE_CODE"), QStringLiteral("LE_CODE_MDB"), QStringLiteral("ECR_CODE"), QStringLiteral("LE_CODE_TEMP"),
                  QStringLiteral("LE_THREADID")}),
          Comptes(EnLigne, Instructions, QStringLiteral("COMPTE"), {})
    {
        if (EnLigne.Moteur() && EnLigne.Moteur()->NomMoteur() == QLatin1String("MySQL")) {
            // Without the server's word the codes of new lines are read back.
            try {
                auto q = KWEBdd::CreerRequete(&EnLigne, QStringLiteral("SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment"), false);
                q->Open();
                if (!q->Eof() && q->Fields()[0]->AsInteger() <= 1 && q->Fields()[1]->AsInteger() > 0)
                    PasCompteur = q->Fields()[1]->AsInteger();
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Copie en ligne : numérotation des lignes inconnue : ") + QString::fromUtf8(e.what()));
            }
        }
        if (KWEBdd::ExisteTable(&EnLigne, QStringLiteral("ECHEANCE")))
            Echeances = std::make_unique<TRecopieEnLigne>(
                EnLigne, Instructions, QStringLiteral("ECHEANCE"),
                QStringList{QStringLiteral("ECH_CODE"), QStringLiteral("ECH_CODE_MDB"), QStringLiteral("LE_CODE"),
                            QStringLiteral("ECH_CODE_TEMP"), QStringLiteral("ECH_THREADID")});
        if (KWEBdd::ExisteTable(&EnLigne, QStringLiteral("ANALYTIQUE")))
            Analytique = std::make_unique<TRecopieEnLigne>(EnLigne, Instructions, QStringLiteral("ANALYTIQUE"),
                                                           QStringList{QStringLiteral("ANA_CODE"), QStringLiteral("LE_CODE")});
    }
    TInstructionsPreparees Instructions;
    TLecturesEnvoi Lectures;
    TRecopieEnLigne Ecritures, Lignes, Comptes;
    std::unique_ptr<TRecopieEnLigne> Echeances, Analytique;
    // Whether the dossier's accounts carry their last lettering code: unknown until read once.
    std::optional<bool> LettrageDossier;
    // How far apart the copy numbers the rows of one INSERT (a server numbering them one after
    // the other, as its default lock mode of counters does): 0 when it may not.
    int64_t PasCompteur = 0;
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

// The accounts of Codes, read from a base in one statement (their codes bound).
TKWEQuery& LireComptes(TLecturesEnvoi& Base, const QString& Colonnes, const std::set<QString>& Codes)
{
    TKWEQuery& q = Base.Requete(QStringLiteral("SELECT %1 FROM COMPTE WHERE CPT_CODE IN (%2)")
                                    .arg(Colonnes, TLecturesEnvoi::Marques(QStringLiteral("CPT"), Codes.size())));
    int i = 0;
    for (const QString& c : Codes)
        q.ParamByName(QStringLiteral("CPT%1").arg(i++)).SetAsString(c);
    return TLecturesEnvoi::Ouvrir(q);
}

// What the copy holds of an entry before it is sent: its code of the entry, of each line and of
// each due date, by local code (0 when it holds none), and its accounts (their codes as the
// server compares them: blanks at the end and case aside). Read in one statement.
struct TDejaEnLigne {
    int Ecriture = 0;
    std::map<int, int> Lignes, Echeances;
    std::set<QString> Comptes;
};

TDejaEnLigne LireDejaEnLigne(TLecturesEnvoi& EnLigne, bool AvecEcheances, int EcrCode, const std::vector<int>& Lignes,
                             const std::vector<int>& Echeances, const std::set<QString>& Comptes)
{
    // Each part's rows under its kind; an account's code in a column of its own. One text for
    // each number of lines, due dates and accounts, the codes bound.
    const bool echeances = AvecEcheances && !Echeances.empty();
    QStringList parties{QStringLiteral("SELECT 1 AS GENRE, ECR_CODE_MDB AS CLE, ECR_CODE AS CODE, \"\" AS COMPTE FROM ECRITURE "
                                       "WHERE ECR_CODE_MDB = :CODE")};
    if (!Lignes.empty())
        parties << QStringLiteral("SELECT 2, LE_CODE_MDB, LE_CODE, \"\" FROM LIGNE_ECRITURE WHERE LE_CODE_MDB IN (%1)")
                       .arg(TLecturesEnvoi::Marques(QStringLiteral("LE"), Lignes.size()));
    if (echeances)
        parties << QStringLiteral("SELECT 3, ECH_CODE_MDB, ECH_CODE, \"\" FROM ECHEANCE WHERE ECH_CODE_MDB IN (%1)")
                       .arg(TLecturesEnvoi::Marques(QStringLiteral("ECH"), Echeances.size()));
    if (!Comptes.empty())
        parties << QStringLiteral("SELECT 4, 0, 0, CPT_CODE FROM COMPTE WHERE CPT_CODE IN (%1)")
                       .arg(TLecturesEnvoi::Marques(QStringLiteral("CPT"), Comptes.size()));
    TKWEQuery& q = EnLigne.Requete(parties.join(QStringLiteral(" UNION ALL ")));
    q.ParamByName(QStringLiteral("CODE")).SetAsInteger(EcrCode);
    for (std::size_t i = 0; i < Lignes.size(); ++i)
        q.ParamByName(QStringLiteral("LE%1").arg(i)).SetAsInteger(Lignes[i]);
    for (std::size_t i = 0; echeances && i < Echeances.size(); ++i)
        q.ParamByName(QStringLiteral("ECH%1").arg(i)).SetAsInteger(Echeances[i]);
    int i = 0;
    for (const QString& c : Comptes)
        q.ParamByName(QStringLiteral("CPT%1").arg(i++)).SetAsString(c);
    TLecturesEnvoi::Ouvrir(q);
    TDejaEnLigne d;
    bool ecriture = false;
    TField* champGenre = q.Fields()[0];
    TField* champCle = q.Fields()[1];
    TField* champCode = q.Fields()[2];
    TField* champCompte = q.Fields()[3];
    for (; !q.Eof(); q.Next()) {
        const int genre = champGenre->AsInteger(), cle = champCle->AsInteger(), code = champCode->AsInteger();
        if (genre == 1 && !ecriture) {
            // The first of the copy's entries of that local code, as a read of the entry alone gives it.
            d.Ecriture = code;
            ecriture = true;
        } else if (genre == 2)
            d.Lignes[cle] = code;
        else if (genre == 3)
            d.Echeances[cle] = code;
        else if (genre == 4)
            d.Comptes.insert(champCompte->AsString().trimmed().toUpper());
    }
    return d;
}

// The entry rebuilt on the copy from what the dossier holds: its header, then its lines, then the
// due dates and the analytic rows of all its lines, then its accounts. The dossier's rows of the
// entry are read first, a table at a time; then what the copy already holds of them, in one
// statement; the codes the copy gives the new header and lines are read back, one statement each;
// the new rows of a table go in as few statements as the copy's engine takes them. Verrou ends each
// read of the entry's rows (" FOR UPDATE" on a server: they stay as read until the caller's
// transaction of the dossier ends).
void EnvoyerEcritureDue(TLecturesEnvoi& dossier, TKWEDataBase& enLigne, TCopieEnLigne& Copie, int EcrCode, const QString& Verrou)
{
    using TLigneAInserer = TRecopieEnLigne::TLigneAInserer;
    TKWEQuery* entete = &dossier.Lire(QStringLiteral("SELECT * FROM ECRITURE WHERE ECR_CODE = :CODE") + Verrou, EcrCode);
    if (entete->Eof())
        return;   // deleted since: its deletion has its own online side
    TKWEQuery* ligne = &dossier.Lire(QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = :CODE") + Verrou, EcrCode);
    const std::vector<int> codesLignes = CodesLus(*ligne, QStringLiteral("LE_CODE"));
    std::set<QString> comptes;
    TField* champCompte = ligne->FieldByName(QStringLiteral("CPT_CODE"));
    for (; !ligne->Eof(); ligne->Next())
        comptes.insert(champCompte->AsString());
    ligne->First();
    // The rows of the entry's lines (those just read), the line of each given by its code in the
    // dossier.
    const QString deLaLigne = QStringLiteral(" WHERE LE_CODE IN (%1)").arg(TLecturesEnvoi::Marques(QStringLiteral("L"), codesLignes.size()));
    const auto lireDesLignes = [&](const QString& Table) -> TKWEQuery* {
        TKWEQuery& q = dossier.Requete(QStringLiteral("SELECT * FROM ") + Table + deLaLigne + Verrou);
        for (std::size_t i = 0; i < codesLignes.size(); ++i)
            q.ParamByName(QStringLiteral("L%1").arg(i)).SetAsInteger(codesLignes[i]);
        return &TLecturesEnvoi::Ouvrir(q);
    };
    TKWEQuery* ech = nullptr;
    TKWEQuery* ana = nullptr;
    std::vector<int> codesEcheances;
    if (Copie.Echeances && !codesLignes.empty()) {
        ech = lireDesLignes(QStringLiteral("ECHEANCE"));
        codesEcheances = CodesLus(*ech, QStringLiteral("ECH_CODE"));
    }
    if (Copie.Analytique && !codesLignes.empty())
        ana = lireDesLignes(QStringLiteral("ANALYTIQUE"));
    const TDejaEnLigne deja = LireDejaEnLigne(Copie.Lectures, Copie.Echeances != nullptr, EcrCode, codesLignes, codesEcheances, comptes);
    if (SurEtapeEcrituresDues)
        SurEtapeEcrituresDues(QStringLiteral("Lue"), EcrCode);

    const int existante = deja.Ecriture;
    const int64_t nouvelle = Copie.Ecritures.Ecrire(*entete, QStringLiteral("ECR_CODE_MDB"), EcrCode, existante, {});
    const int ecrEnLigne = existante ? existante
                           : nouvelle > 0 ? int(nouvelle)
                                          : Copie.Ecritures.Code(QStringLiteral("ECR_CODE_MDB"), EcrCode, QStringLiteral("ECR_CODE"));
    QStringList gardees;
    // The copy's code of each line of the dossier; the copy's lines that held the entry's lines
    // before this send (only those can hold analytic rows already).
    std::map<int, int> lignesEnLigne;
    std::vector<int> lignesAnciennes;
    {
        std::vector<int> inserees;
        std::vector<TLigneAInserer> aInserer;
        TField* champCode = ligne->FieldByName(QStringLiteral("LE_CODE"));
        for (; !ligne->Eof(); ligne->Next()) {
            const int leCode = champCode->AsInteger();
            gardees << QString::number(leCode);
            const auto e = deja.Lignes.find(leCode);
            if (e != deja.Lignes.end() && e->second) {
                Copie.Lignes.Ecrire(*ligne, QStringLiteral("LE_CODE_MDB"), leCode, e->second,
                                    {{QStringLiteral("ECR_CODE"), ecrEnLigne}});
                lignesEnLigne[leCode] = e->second;
                lignesAnciennes.push_back(e->second);
            } else {
                aInserer.push_back({ligne->RecNo(), leCode, {{QStringLiteral("ECR_CODE"), ecrEnLigne}}});
                inserees.push_back(leCode);
            }
        }
        // The codes the copy gave the new lines, from its numbering of the inserts; else read back.
        std::map<int, int> codes = Copie.Lignes.InsererLignes(*ligne, aInserer, QStringLiteral("LE_CODE_MDB"), Copie.PasCompteur);
        if (codes.empty())
            codes = Copie.Lignes.Codes(QStringLiteral("LE_CODE_MDB"), inserees, QStringLiteral("LE_CODE"));
        for (const auto& [leCode, leEnLigne] : codes)
            lignesEnLigne[leCode] = leEnLigne;
    }
    if (ech && !lignesEnLigne.empty()) {
        std::vector<TLigneAInserer> aInserer;
        TField* champLigne = ech->FieldByName(QStringLiteral("LE_CODE"));
        TField* champCode = ech->FieldByName(QStringLiteral("ECH_CODE"));
        for (; !ech->Eof(); ech->Next()) {
            const auto l = lignesEnLigne.find(champLigne->AsInteger());
            if (l == lignesEnLigne.end())
                continue;
            const int echCode = champCode->AsInteger();
            const auto e = deja.Echeances.find(echCode);
            if (e != deja.Echeances.end() && e->second)
                Copie.Echeances->Ecrire(*ech, QStringLiteral("ECH_CODE_MDB"), echCode, e->second,
                                        {{QStringLiteral("LE_CODE"), l->second}});
            else
                aInserer.push_back({ech->RecNo(), echCode, {{QStringLiteral("LE_CODE"), l->second}}});
        }
        Copie.Echeances->InsererLignes(*ech, aInserer, QStringLiteral("ECH_CODE_MDB"));
    }
    if (ana && !lignesEnLigne.empty()) {
        // The copy's analytic rows of the lines are replaced by the dossier's: only the lines the
        // copy held before can have some.
        if (!lignesAnciennes.empty()) {
            QStringList codesEnLigne;
            for (const int leEnLigne : lignesAnciennes)
                codesEnLigne << QString::number(leEnLigne);
            // A text of its own for each entry: sent as it stands rather than prepared for one run.
            KWEBdd::ExecuterSQL(&enLigne, QStringLiteral("DELETE FROM ANALYTIQUE WHERE LE_CODE IN (%1)")
                                              .arg(codesEnLigne.join(QStringLiteral(", "))));
        }
        std::vector<TLigneAInserer> aInserer;
        TField* champLigne = ana->FieldByName(QStringLiteral("LE_CODE"));
        for (; !ana->Eof(); ana->Next()) {
            const auto l = lignesEnLigne.find(champLigne->AsInteger());
            if (l != lignesEnLigne.end())
                aInserer.push_back({ana->RecNo(), 0, {{QStringLiteral("LE_CODE"), l->second}}});
        }
        Copie.Analytique->InsererLignes(*ana, aInserer, QString());
    }
    // The copy's lines of the entry the dossier no longer holds go: none when the copy's entry is
    // new, which holds only the lines just written.
    if (existante)
        KWEBdd::ExecuterSQL(&enLigne, QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1%2")
                                          .arg(ecrEnLigne)
                                          .arg(gardees.isEmpty() ? QString()
                                                                 : QStringLiteral(" AND LE_CODE_MDB NOT IN (%1)")
                                                                       .arg(gardees.join(QStringLiteral(", ")))));
    // The accounts: inserted when the copy has none, their last lettering code as the dossier's.
    // The dossier's are read in one statement, only when there is something to write.
    if (comptes.empty())
        return;
    const bool lettrage = Copie.Comptes.AColonne(QStringLiteral("CPT_DER_LET"));
    bool manquant = false;
    for (const QString& c : comptes)
        manquant = manquant || !deja.Comptes.count(c.trimmed().toUpper());
    if (!manquant && !(lettrage && Copie.LettrageDossier.value_or(true)))
        return;
    // Read without a lock: a lettering locks its account before its lines, which the send
    // holds already.
    TKWEQuery* compte = &LireComptes(dossier, QStringLiteral("*"), comptes);
    Copie.LettrageDossier = compte->FindField(QStringLiteral("CPT_DER_LET")) != nullptr;
    for (; !compte->Eof(); compte->Next()) {
        const QString c = compte->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        if (!deja.Comptes.count(c.trimmed().toUpper())) {
            Copie.Comptes.Inserer(*compte, {});
        } else if (lettrage && compte->FindField(QStringLiteral("CPT_DER_LET"))) {
            TKWERequeteRepetee& q = Copie.Instructions.Repetee(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = :LET WHERE CPT_CODE = :CPT"));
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
    TKWERequeteRepetee q(Dossier, KSolderDue);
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
// What ends a read of rows to hold until the reader's transaction of the dossier ends: on a
// server the read locks them (" FOR UPDATE"); on a file the transaction holds the file's write
// lock, and nothing is needed.
QString VerrouLecture(TKWEDataBase& Dossier)
{
    return Dossier.Moteur() && Dossier.Moteur()->NomMoteur() == QLatin1String("MySQL") ? QStringLiteral(" FOR UPDATE") : QString();
}

std::set<QString> LireDues(TKWEDataBase& Dossier, const QString& Table, const QString& Colonne, const QString& Verrou = {})
{
    std::set<QString> dues;
    if (!KWEBdd::ExisteTable(&Dossier, Table))
        return dues;
    // A lock follows a clause (the statement's reader takes a word right after the table for its
    // alias): every row, whose column is never Null.
    const QString verrou = Verrou.isEmpty() ? QString() : QStringLiteral(" WHERE %1 IS NOT NULL").arg(Colonne) + Verrou;
    auto q = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT %1 FROM %2").arg(Colonne, Table) + verrou, false);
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
    TInstructionsPreparees dossier(Dossier);
    TLecturesEnvoi lectures(Dossier);
    const QString verrou = VerrouLecture(Dossier);
    for (const int code : dues) {
        lectures.Elaguer();
        copie.Lectures.Elaguer();
        // One entry at a time: what the copy committed is no longer owed. The dossier's rows of
        // the entry stay as read until the copy has committed them and the entry is cleared:
        // another workstation's writer (a lettering, a reversal, a line changed) waits for this
        // transaction and writes both sides after it, so that the copy never keeps an older row
        // while nothing is owed any more. A COMMIT of either side whose reply is lost
        // (EValidationIncertaine) leaves the entry owed at worst: sent again, it is rebuilt on the
        // copy from the dossier's rows (what the copy holds of it found by its codes and written
        // over), never added twice.
        TTransactionBase transactionDossier(Dossier);
        {
            TTransactionBase transaction(EnLigne);
            {
                // The entry's reads closed before either transaction ends, whatever happens.
                const auto fermer = qScopeGuard([&] {
                    lectures.Fermer();
                    copie.Lectures.Fermer();
                });
                EnvoyerEcritureDue(lectures, EnLigne, copie, code, verrou);
            }
            transaction.Valider();
        }
        if (SurEtapeEcrituresDues)
            SurEtapeEcrituresDues(QStringLiteral("Envoyee"), code);
        TKWERequeteRepetee& solder = dossier.Repetee(KSolderDue);
        solder.ParamByName(QStringLiteral("CODE")).SetAsInteger(code);
        solder.Executer();
        transactionDossier.Valider();
        if (SurEtapeEcrituresDues)
            SurEtapeEcrituresDues(QStringLiteral("Soldee"), code);
    }
}

// An account's four totals (N and N+1, debit and credit) in a base's BALANCE (its columns as
// each names them); zeros for an account without a row, as the copy is left for it.
std::array<Currency, 4> TotauxCompte(TKWEDataBase& Base, const QString& Sql, const QString& Compte)
{
    std::array<Currency, 4> totaux{};
    auto q = KWEBdd::CreerRequete(&Base, Sql, false);
    q->ParamByName(QStringLiteral("CPT")).SetAsString(Compte);
    q->Open();
    for (int i = 0; i < 4 && !q->Eof(); ++i)
        totaux[std::size_t(i)] = q->Fields()[i]->IsNull() ? Currency() : q->Fields()[i]->AsCurrency();
    return totaux;
}

bool CopieAuxTotauxDuDossier(TKWEDataBase& Dossier, TKWEDataBase& EnLigne, const std::set<QString>& Comptes)
{
    const QString dossier = QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1 FROM BALANCE WHERE CPT_CODE = :CPT");
    const QString copie = QStringLiteral("SELECT bal_deb_n, bal_cre_n, bal_deb_np1, bal_cre_np1 FROM balance WHERE cpt_code = :CPT");
    for (const QString& c : Comptes)
        if (TotauxCompte(Dossier, dossier, c) != TotauxCompte(EnLigne, copie, c)) {
            KWELog::Signaler(QStringLiteral("Copie en ligne : la balance du compte %1 a changé pendant son envoi, elle reste due").arg(c));
            return false;
        }
    return true;
}

void EnvoyerBalancesDues(TKWEDataBase& Dossier, TKWEDataBase& EnLigne)
{
    // The owed balances read and cleared in one transaction of the dossier, around the copy's:
    // on a file it holds the file, and another workstation noting one owed again waits, its note
    // staying for the next send; on a server the rows read are locked (a note added meanwhile
    // with the same account is not, and goes with the clearing).
    TTransactionBase transactionDossier(Dossier);
    const std::set<QString> dues = LireDues(Dossier, KTableBalancesDues, QStringLiteral("SWB_CPT_CODE"), VerrouLecture(Dossier));
    if (dues.empty())
        return;
    {
        TTransactionBase transaction(EnLigne);
        TDataModuleBDDCompta::CopierBalancesEnLigne(Dossier, EnLigne, dues);
        // Read as the totals were (after them, in the same transaction of the dossier): movements
        // of entries committed that a balance worker has not applied yet make totals that are not
        // the dossier's last ones, which the copy would keep once the marks are cleared. The copy
        // is left as it was and the balances stay owed, for the next send.
        if (!TDataModuleBDDCompta::LignesMouvementsDus(Dossier).empty())
            return;
        transaction.Valider();
    }
    SolderBalancesDuesEnLigne(Dossier, dues);
    // On a server the clearing also takes a mark that another workstation's entry added for the
    // same account after the read above: the clearing waits for that entry's commit, whose totals
    // the copy may not have. The marks are cleared only when, that entry committed, the copy holds
    // the dossier's totals and no movements wait for a worker; else they stay owed.
    if (!TDataModuleBDDCompta::LignesMouvementsDus(Dossier).empty() || !CopieAuxTotauxDuDossier(Dossier, EnLigne, dues))
        return;
    transactionDossier.Valider();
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
