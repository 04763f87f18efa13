// The synchroniser's last steps: the lettering requests collected with the entries, applied on the
// run's own connection once the lines have their real codes, and the copy of the entries to the
// dossier's online copy through the run's online connection: accounts, entries, lines and due
// dates. The statements prepared by the builder carry typed placeholders for the codes that did
// not exist yet (U_RequeteSelvo.h); a statement is sent only when each of its placeholders has a
// code, and every value goes to the server bound, never spliced into the text.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/donnees/U_InstructionsPreparees.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "data/noyau/U_TransactionBase.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <set>

namespace {

// The statements of one step, each prepared once by its text, run again with each statement's
// values.
class TEnvoiSelvo {
public:
    explicit TEnvoiSelvo(TKWEDataBase& Base) : FInstructions(Base) {}

    // Remplir gives the code of each placeholder; none when a placeholder has none (the
    // statement is then not sent). True when the statement was sent.
    bool Envoyer(const TRequeteSelvo& R, const std::function<std::optional<int>(TMarqueurSelvo, int)>& Remplir)
    {
        for (const TValeurSelvo& v : R.Valeurs())
            if (v.Marqueur != tmsAucun && !Remplir(v.Marqueur, v.Code))
                return false;
        auto remplir = [&](TMarqueurSelvo M, int Code) { return *Remplir(M, Code); };
        FInstructions.Executer(R.Texte(), [&](TParams& P) { R.AffecterParametres(P, remplir); });
        return true;
    }

private:
    TInstructionsPreparees FInstructions;
};

// The real code of a code placeholder in one of the run's dictionaries (a code read back as 0 is
// no code).
std::optional<int> CodeConnu(const std::map<int, int>& Dictionnaire, int Code)
{
    const auto it = Dictionnaire.find(Code);
    if (it == Dictionnaire.end() || it->second == 0)
        return std::nullopt;
    return it->second;
}

// The code of the first placeholder of that kind, or none.
std::optional<int> PremierMarqueur(const TRequeteSelvo& R, TMarqueurSelvo M)
{
    for (const TValeurSelvo& v : R.Valeurs())
        if (v.Marqueur == M)
            return v.Code;
    return std::nullopt;
}

// The copy's code of the entry carrying that dossier code, or 0.
int EcritureEnLigne(TKWEDataBase& Base, int EcrCodeMdb)
{
    auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE_MDB = :MDB ORDER BY ECR_CODE"), false);
    q->ParamByName(QStringLiteral("MDB")).SetAsInteger(EcrCodeMdb);
    q->Open();
    return q->Eof() ? 0 : q->Fields()[0]->AsInteger();
}

// The row the insert R has just added for that dossier code gives its values (those R sets,
// the run's marks included) to the copy's older row Existante, and goes.
void FusionnerEcritureEnLigne(TKWEDataBase& Base, const TRequeteSelvo& R, int Existante, int EcrCodeMdb)
{
    QStringList affectations;
    for (const TValeurSelvo& v : R.Valeurs()) {
        // Names of the statement's own parameters, letters, digits and '_' only.
        const QString nom = v.Nom.toUpper();
        if (nom == QLatin1String("ECR_CODE_MDB") || nom.contains(QRegularExpression(QStringLiteral("[^A-Z0-9_]"))))
            continue;
        affectations << QStringLiteral("A.%1 = N.%1").arg(nom);
    }
    if (!affectations.isEmpty()) {
        // A statement over two rows of the table, which only a query sends.
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("UPDATE ECRITURE A, ECRITURE N SET %1 WHERE A.ECR_CODE = :ANCIENNE AND "
                                                            "N.ECR_CODE_MDB = :MDB AND N.ECR_CODE <> :ANCIENNE2")
                                                 .arg(affectations.join(QStringLiteral(", "))),
                                      false);
        q->ParamByName(QStringLiteral("ANCIENNE")).SetAsInteger(Existante);
        q->ParamByName(QStringLiteral("ANCIENNE2")).SetAsInteger(Existante);
        q->ParamByName(QStringLiteral("MDB")).SetAsInteger(EcrCodeMdb);
        q->ExecSQL();
    }
    TKWERequeteRepetee effacer(Base, QStringLiteral("DELETE FROM ECRITURE WHERE ECR_CODE_MDB = :MDB AND ECR_CODE <> :ANCIENNE"));
    effacer.ParamByName(QStringLiteral("MDB")).SetAsInteger(EcrCodeMdb);
    effacer.ParamByName(QStringLiteral("ANCIENNE")).SetAsInteger(Existante);
    effacer.Executer();
}

}  // namespace

// ---- Lettering ----

void TSynchroniserEcritureLocale::SynchroniserLettrage()
{
    FLettrageEnLigne.clear();
    if (FListeLettrage.empty())
        return;
    for (const TLigneLettrage& l : FListeLettrage) {
        TDictionnaireLeCodeDate codes;
        for (const auto& [code, date] : l.ListeLeCode) {
            const std::optional<int> reel = code < 0 ? CodeConnu(FDictionnaireLeCode, code) : std::nullopt;
            codes[reel.value_or(code)] = date;
        }
        TLettrage lettrage(l.CPT_CODE, Currency(), -1, 0);
        lettrage.TravaillerSurBases(FDataBaseSynchro.get(), FDataBaseSelvo.get());
        // The copy's lines and accounts of this run are written by the online steps, which come
        // after: the letters follow them there.
        lettrage.DiffererCopie(&FLettrageEnLigne);
        if (l.LET_PARTIEL)
            lettrage.LettrerLignesPartiel(codes, l.LET_CODE);
        else
            lettrage.LettrerLignes(codes, Currency());
    }
}

void TSynchroniserEcritureLocale::EnvoyerLettrageEnLigne()
{
    if (FLettrageEnLigne.isEmpty() || !FDataBaseSelvo)
        return;
    // One transaction of the run's online connection, after the copy's lines and accounts.
    TTransactionBase copie(*FDataBaseSelvo);
    for (const QString& r : FLettrageEnLigne)
        KWEBdd::ExecuterSQL(FDataBaseSelvo.get(), r);
    copie.Valider();
    FLettrageEnLigne.clear();
}

// ---- The online copy ----

void TSynchroniserEcritureLocale::ReinitialiserCodesTemporairesSelvo()
{
    if (!FDataBaseSelvo)
        return;
    TKWERequeteRepetee q(*FDataBaseSelvo,
                         QStringLiteral("UPDATE ECRITURE SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = :THREADID"));
    q.ParamByName(QStringLiteral("THREADID")).SetAsInteger(int(FThreadIdEnCours.load()));
    q.Executer();
}

void TSynchroniserEcritureLocale::ExecuterEtapesSelvo()
{
    ReinitialiserCodesTemporairesSelvo();
    try {
        SynchroniserComptesSelvo();
        SynchroniserEcrituresSelvo();
        SynchroniserLignesEcrituresSelvo();
        SynchroniserAnalytiqueSelvo();
        SynchroniserEcheancesSelvo();
    } catch (...) {
        try {
            ReinitialiserCodesTemporairesSelvo();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale.ReinitialiserCodesTemporairesSelvo : ")
                             + QString::fromUtf8(e.what()));
        }
        throw;
    }
    ReinitialiserCodesTemporairesSelvo();
}

void TSynchroniserEcritureLocale::EnBlocSelvo(const std::function<void()>& Travail)
{
    FDataBaseSelvo->DebutBlocTransactionnel(true);
    try {
        Travail();
        FDataBaseSelvo->FinBlocTransactionnel();
    } catch (...) {
        // Nothing of a failed step reaches the copy: the statements its block did not send (a
        // statement the copy refused, and those after it) are dropped, never sent later on the
        // run's online connection once its transaction is rolled back.
        try {
            FDataBaseSelvo->AnnulerBlocTransactionnel();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : bloc de la copie en ligne : ") + QString::fromUtf8(e.what()));
        }
        throw;
    }
}

void TSynchroniserEcritureLocale::SynchroniserComptesSelvo()
{
    if (FDictionnaireCompteSelvo.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FDictionnaireCompteSelvo.size()), QStringLiteral("Génération des comptes Selvo..."));
    EnBlocSelvo([&] {
        TEnvoiSelvo envoi(*FDataBaseSelvo);
        for (const auto& [compte, requete] : FDictionnaireCompteSelvo) {
            envoi.Envoyer(requete, [](TMarqueurSelvo, int) { return std::optional<int>(); });
            IncrementerAvancement();
        }
    });
    // Kept until the run is over: a run that fails gives them back with its entries.
}

void TSynchroniserEcritureLocale::SynchroniserEcrituresSelvo()
{
    if (FListeEcritureSelvo.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FListeEcritureSelvo.size()), QStringLiteral("Génération des écritures Selvo..."));
    const int thread = int(FThreadIdEnCours.load());
    EnBlocSelvo([&] {
        TEnvoiSelvo envoi(*FDataBaseSelvo);
        for (const TEcritureSelvo& s : FListeEcritureSelvo) {
            // The entry's code is that of its first entry placeholder; a statement without one,
            // or whose entry has no real code, is not sent.
            const std::optional<int> temp = PremierMarqueur(s.Requete, tmsCodeEcriture);
            const std::optional<int> reel = temp ? CodeConnu(FDictionnaireEcrCode, *temp) : std::nullopt;
            // An insert of an entry the copy already holds (sent by an earlier run) goes to the
            // copy's row, which keeps its code and its lines: never a second online entry.
            const bool insertion = s.Requete.Texte().trimmed().startsWith(QStringLiteral("INSERT INTO ECRITURE"), Qt::CaseInsensitive);
            const int existante = reel && insertion ? EcritureEnLigne(*FDataBaseSelvo, *reel) : 0;
            if (reel)
                envoi.Envoyer(s.Requete, [&](TMarqueurSelvo M, int Code) -> std::optional<int> {
                    if (M == tmsCodeEcriture)
                        return *reel;
                    if (M == tmsThread)
                        return thread;
                    return CodeConnu(FDictionnaireLeCode, Code);
                });
            if (existante)
                FusionnerEcritureEnLigne(*FDataBaseSelvo, s.Requete, existante, *reel);
            IncrementerAvancement();
        }
    });
    // The online entries of the run, by temporary code.
    std::unique_ptr<TKWEQuery> q = KWEBdd::CreerRequete(
        FDataBaseSelvo.get(), QStringLiteral("SELECT ECR_CODE, ECR_CODE_TEMP FROM ECRITURE WHERE ECR_THREADID = :THREADID"),
        false);
    q->ParamByName(QStringLiteral("THREADID")).SetAsInteger(thread);
    q->Open();
    for (; !q->Eof(); q->Next())
        FDictionnaireEcrCodeSelvo.emplace(q->FieldByName(QStringLiteral("ECR_CODE_TEMP"))->AsInteger(),
                                          q->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger());
}

void TSynchroniserEcritureLocale::SynchroniserLignesEcrituresSelvo()
{
    if (FListeLigneEcritureSelvo.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FListeLigneEcritureSelvo.size()), QStringLiteral("Génération des lignes d'écritures Selvo..."));
    const int thread = int(FThreadIdEnCours.load());
    auto remplir = [&](TMarqueurSelvo M, int Code) -> std::optional<int> {
        // The line placeholders take the dossier's line code, the entry placeholders the online
        // entry's code.
        if (M == tmsCodeLigne)
            return CodeConnu(FDictionnaireLeCode, Code);
        if (M == tmsCodeEcriture)
            return CodeConnu(FDictionnaireEcrCodeSelvo, Code);
        return thread;
    };
    const QString& texteMaj = TGenererEcritureLocale::TexteMajLigneSelvo();
    const QString& texteInsertion = TGenererEcritureLocale::TexteInsertionLigneSelvo();
    EnBlocSelvo([&] {
        // The dossier's codes of the lines the copy holds already (sent by an earlier run), read a
        // list of codes at a time, then those this step inserts: the update queued for a line
        // goes only to a line the copy holds, the insert only to one it does not hold, which is
        // what the two statements do there one after the other.
        std::vector<int> codes;
        for (const TLigneEcritureSelvo& s : FListeLigneEcritureSelvo)
            if (const std::optional<int> temp = PremierMarqueur(s.Requete, tmsCodeLigne))
                if (const std::optional<int> reel = CodeConnu(FDictionnaireLeCode, *temp))
                    codes.push_back(*reel);
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        std::set<int> presentes;
        for (const auto& [mdb, code] : LignesEnLigne(codes))
            presentes.insert(mdb);
        const QStringList& colonnes = TGenererEcritureLocale::ColonnesInsertionLigneSelvo();
        QStringList marques;
        for (const QString& c : colonnes)
            marques << QLatin1Char(':') + c;
        TKWERequeteRepetee inserer(*FDataBaseSelvo, QStringLiteral("INSERT INTO LIGNE_ECRITURE (%1) VALUES (%2)")
                                                        .arg(colonnes.join(QStringLiteral(", ")),
                                                             marques.join(QStringLiteral(", "))));
        TEnvoiSelvo envoi(*FDataBaseSelvo);
        for (const TLigneEcritureSelvo& s : FListeLigneEcritureSelvo) {
            // Sent when its line has a real code and each of its placeholders a value.
            const std::optional<int> temp = PremierMarqueur(s.Requete, tmsCodeLigne);
            const std::optional<int> leCode = temp ? CodeConnu(FDictionnaireLeCode, *temp) : std::nullopt;
            if (!leCode) {
                IncrementerAvancement();
                continue;
            }
            const bool maj = s.Requete.Texte() == texteMaj;
            const bool insertion = s.Requete.Texte() == texteInsertion;
            if (maj && !presentes.count(*leCode)) {
                // No row of the copy to update.
            } else if (insertion) {
                bool complete = true;
                for (const TValeurSelvo& v : s.Requete.Valeurs())
                    complete = complete && (v.Marqueur == tmsAucun || remplir(v.Marqueur, v.Code));
                if (complete && presentes.insert(*leCode).second) {
                    s.Requete.AffecterParametres(inserer.Params(),
                                                 [&](TMarqueurSelvo M, int Code) { return *remplir(M, Code); });
                    inserer.Executer();
                }
            } else
                envoi.Envoyer(s.Requete, remplir);
            IncrementerAvancement();
        }
    });
}

void TSynchroniserEcritureLocale::ParListesCodes(const std::vector<int>& Codes,
                                                 const std::function<void(const QString&)>& Travail)
{
    constexpr std::size_t KCodesParListe = 200;
    for (std::size_t i = 0; i < Codes.size(); i += KCodesParListe) {
        QStringList liste;
        for (std::size_t j = i; j < std::min(Codes.size(), i + KCodesParListe); ++j)
            liste << QString::number(Codes[j]);
        Travail(liste.join(QStringLiteral(", ")));
    }
}

std::map<int, int> TSynchroniserEcritureLocale::LignesEnLigne(const std::vector<int>& Codes)
{
    std::map<int, int> lignes;
    ParListesCodes(Codes, [&](const QString& Liste) {
        auto q = KWEBdd::CreerRequete(
            FDataBaseSelvo.get(),
            QStringLiteral("SELECT LE_CODE, LE_CODE_MDB FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB IN (%1))").arg(Liste));
        for (q->First(); !q->Eof(); q->Next()) {
            const int code = q->Fields()[0]->AsInteger();
            const auto [it, nouvelle] = lignes.emplace(q->Fields()[1]->AsInteger(), code);
            if (!nouvelle && code < it->second)
                it->second = code;
        }
    });
    return lignes;
}

void TSynchroniserEcritureLocale::SynchroniserEcheancesSelvo()
{
    if (FListeEcheances.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FListeEcheances.size()), QStringLiteral("Génération des lignes d'écritures Selvo..."));
    EnBlocSelvo([&] {
        // The copy's lines of the due dates' lines, and the due dates it holds already (sent by
        // an earlier run), each read a list of codes at a time.
        std::vector<int> lignesDossier, echeancesDossier;
        for (const TEcheance& e : FListeEcheances) {
            const std::optional<int> leCode = CodeConnu(FDictionnaireLeCode, e.LE_CODE);
            const std::optional<int> echCode = CodeConnu(FDictionnaireEchCode, e.ECH_CODE);
            if (leCode && echCode) {
                lignesDossier.push_back(*leCode);
                echeancesDossier.push_back(*echCode);
            }
        }
        const std::map<int, int> lignesSelvo = LignesEnLigne(lignesDossier);
        std::set<int> existantes;
        ParListesCodes(echeancesDossier, [&](const QString& Liste) {
            auto q = KWEBdd::CreerRequete(
                FDataBaseSelvo.get(),
                QStringLiteral("SELECT ECH_CODE_MDB FROM ECHEANCE WHERE (ECH_CODE_MDB IN (%1))").arg(Liste));
            for (q->First(); !q->Eof(); q->Next())
                existantes.insert(q->Fields()[0]->AsInteger());
        });
        TKWERequeteRepetee inserer(
            *FDataBaseSelvo,
            QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, ECH_BQE_DOSSIER, ECH_BQE_TIERS, "
                           "ECH_REGL, ECH_CODE_MDB) VALUES (:LE_CODE, :ECH_DATE, :ECH_MONTANT, :ECH_VAL_ECR, "
                           ":ECH_BQE_DOSSIER, :ECH_BQE_TIERS, :ECH_REGL, :ECH_CODE_MDB)"));
        TKWERequeteRepetee modifier(
            *FDataBaseSelvo,
            QStringLiteral("UPDATE ECHEANCE SET LE_CODE = :LE_CODE, ECH_DATE = :ECH_DATE, ECH_MONTANT = :ECH_MONTANT, "
                           "ECH_VAL_ECR = :ECH_VAL_ECR, ECH_BQE_DOSSIER = :ECH_BQE_DOSSIER, ECH_BQE_TIERS = :ECH_BQE_TIERS, "
                           "ECH_REGL = :ECH_REGL WHERE ECH_CODE_MDB = :ECH_CODE_MDB"));
        for (const TEcheance& e : FListeEcheances) {
            const std::optional<int> leCode = CodeConnu(FDictionnaireLeCode, e.LE_CODE);
            const std::optional<int> echCode = CodeConnu(FDictionnaireEchCode, e.ECH_CODE);
            const auto ligne = leCode ? lignesSelvo.find(*leCode) : lignesSelvo.end();
            if (echCode && ligne != lignesSelvo.end()) {
                // A due date the copy holds already is changed.
                TKWERequeteRepetee& q = existantes.insert(*echCode).second ? inserer : modifier;
                q.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(ligne->second);
                q.ParamByName(QStringLiteral("ECH_DATE")).SetAsDate(e.ECH_DATE);
                q.ParamByName(QStringLiteral("ECH_MONTANT")).SetAsCurrency(e.ECH_MONTANT);
                q.ParamByName(QStringLiteral("ECH_VAL_ECR")).SetAsInteger(e.ECH_VAL_ECR);
                q.ParamByName(QStringLiteral("ECH_BQE_DOSSIER")).SetAsInteger(e.ECH_BQE_DOSSIER);
                q.ParamByName(QStringLiteral("ECH_BQE_TIERS")).SetAsInteger(e.ECH_BQE_TIERS);
                q.ParamByName(QStringLiteral("ECH_REGL")).SetAsString(e.ECH_REGL.isNull() ? QString() : QString(e.ECH_REGL));
                q.ParamByName(QStringLiteral("ECH_CODE_MDB")).SetAsInteger(*echCode);
                q.Executer();
            }
            IncrementerAvancement();
        }
    });
}
