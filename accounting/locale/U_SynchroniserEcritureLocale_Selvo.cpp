// The synchroniser's last steps: the lettering requests collected with the entries, applied on the
// run's own connection once the lines have their real codes, and the copy of the entries to the
// dossier's online copy through the run's online connection: accounts, entries, lines and due
// dates. The statements prepared by the builder carry typed placeholders for the codes that did
// not exist yet (U_RequeteSelvo.h); a statement is sent only when each of its placeholders has a
// code, and every value goes to the server bound, never spliced into the text.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_TransactionBase.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"

#include <optional>

namespace {

// The prepared statements of one step, one per text, run again with each statement's values.
class TEnvoiSelvo {
public:
    explicit TEnvoiSelvo(TKWEDataBase& Base) : FBase(Base) {}

    // Remplir gives the code of each placeholder; none when a placeholder has none (the
    // statement is then not sent). True when the statement was sent.
    bool Envoyer(const TRequeteSelvo& R, const std::function<std::optional<int>(TMarqueurSelvo, int)>& Remplir)
    {
        for (const TValeurSelvo& v : R.Valeurs())
            if (v.Marqueur != tmsAucun && !Remplir(v.Marqueur, v.Code))
                return false;
        auto remplir = [&](TMarqueurSelvo M, int Code) { return *Remplir(M, Code); };
        auto trouve = FRequetes.find(R.Texte());
        if (trouve == FRequetes.end()) {
            TPreparee p;
            try {
                p.Repetee = std::make_unique<TKWERequeteRepetee>(FBase, R.Texte());
            } catch (const std::exception&) {
                // A text whose table the data layer does not find ("INSERT IGNORE ...") goes as
                // a query, its values rendered by the data layer.
                p.Requete = KWEBdd::CreerRequete(&FBase, R.Texte(), false);
            }
            trouve = FRequetes.emplace(R.Texte(), std::move(p)).first;
        }
        TPreparee& p = trouve->second;
        if (p.Repetee) {
            R.AffecterParametres(p.Repetee->Params(), remplir);
            p.Repetee->Executer();
        } else {
            R.AffecterParametres(p.Requete->Params(), remplir);
            p.Requete->ExecSQL();
        }
        return true;
    }

private:
    // Prepared once per text by the engine, its values bound at each run; or a query.
    struct TPreparee {
        std::unique_ptr<TKWERequeteRepetee> Repetee;
        std::unique_ptr<TKWEQuery> Requete;
    };
    TKWEDataBase& FBase;
    std::map<QString, TPreparee> FRequetes;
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
    } catch (...) {
        // Nothing of a failed step reaches the copy.
        FDataBaseSelvo->AnnulerBlocTransactionnel();
        throw;
    }
    FDataBaseSelvo->FinBlocTransactionnel();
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
            if (reel)
                envoi.Envoyer(s.Requete, [&](TMarqueurSelvo M, int Code) -> std::optional<int> {
                    if (M == tmsCodeEcriture)
                        return *reel;
                    if (M == tmsThread)
                        return thread;
                    return CodeConnu(FDictionnaireLeCode, Code);
                });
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
    EnBlocSelvo([&] {
        TEnvoiSelvo envoi(*FDataBaseSelvo);
        for (const TLigneEcritureSelvo& s : FListeLigneEcritureSelvo) {
            // Sent when its line has a real code: the line placeholders take the dossier's line
            // code, the entry placeholders the online entry's code.
            const std::optional<int> temp = PremierMarqueur(s.Requete, tmsCodeLigne);
            if (temp && CodeConnu(FDictionnaireLeCode, *temp))
                envoi.Envoyer(s.Requete, [&](TMarqueurSelvo M, int Code) -> std::optional<int> {
                    if (M == tmsCodeLigne)
                        return CodeConnu(FDictionnaireLeCode, Code);
                    if (M == tmsCodeEcriture)
                        return CodeConnu(FDictionnaireEcrCodeSelvo, Code);
                    return thread;
                });
            IncrementerAvancement();
        }
    });
}

void TSynchroniserEcritureLocale::SynchroniserEcheancesSelvo()
{
    if (FListeEcheances.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FListeEcheances.size()), QStringLiteral("Génération des lignes d'écritures Selvo..."));
    std::unique_ptr<TKWEQuery> ligne = KWEBdd::CreerRequete(
        FDataBaseSelvo.get(), QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB = :LE_CODE_MDB)"),
        false);
    EnBlocSelvo([&] {
        TKWERequeteRepetee inserer(
            *FDataBaseSelvo,
            QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, ECH_BQE_DOSSIER, ECH_BQE_TIERS, "
                           "ECH_REGL, ECH_CODE_MDB) VALUES (:LE_CODE, :ECH_DATE, :ECH_MONTANT, :ECH_VAL_ECR, "
                           ":ECH_BQE_DOSSIER, :ECH_BQE_TIERS, :ECH_REGL, :ECH_CODE_MDB)"));
        for (const TEcheance& e : FListeEcheances) {
            const std::optional<int> leCode = CodeConnu(FDictionnaireLeCode, e.LE_CODE);
            const std::optional<int> echCode = CodeConnu(FDictionnaireEchCode, e.ECH_CODE);
            if (leCode && echCode) {
                ligne->Close();
                ligne->ParamByName(QStringLiteral("LE_CODE_MDB")).SetAsInteger(*leCode);
                ligne->Open();
                if (!ligne->Eof()) {
                    inserer.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(ligne->Fields()[0]->AsInteger());
                    inserer.ParamByName(QStringLiteral("ECH_DATE")).SetAsDate(e.ECH_DATE);
                    inserer.ParamByName(QStringLiteral("ECH_MONTANT")).SetAsCurrency(e.ECH_MONTANT);
                    inserer.ParamByName(QStringLiteral("ECH_VAL_ECR")).SetAsInteger(e.ECH_VAL_ECR);
                    inserer.ParamByName(QStringLiteral("ECH_BQE_DOSSIER")).SetAsInteger(e.ECH_BQE_DOSSIER);
                    inserer.ParamByName(QStringLiteral("ECH_BQE_TIERS")).SetAsInteger(e.ECH_BQE_TIERS);
                    inserer.ParamByName(QStringLiteral("ECH_REGL"))
                        .SetAsString(e.ECH_REGL.isNull() ? QString() : QString(e.ECH_REGL));
                    inserer.ParamByName(QStringLiteral("ECH_CODE_MDB")).SetAsInteger(*echCode);
                    inserer.Executer();
                }
            }
            IncrementerAvancement();
        }
    });
}
