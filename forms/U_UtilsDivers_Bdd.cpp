// Flat routines over the database toolbox.
#include "forms/U_UtilsDivers_Bdd.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEBatchMove.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/U_FicheBDD.h"

// Passes database calls on to the KWEBdd toolbox and gives the data layer its waiting windows. The
// forwarding routines keep no state; the overloads without an Ouvrir argument ask for an opened
// dataset. BrancherTablesSurFenetres installs the callbacks through which tables, batch copies,
// Jet work and MySQL connections reach the windows, so it has to run before one of these needs a
// window. A batch copy then drives a TAttenteBatch, while a wait for a server goes through
// AttendreServeurDerriereFenetre, whose texts follow the state that the connection reports.
bool EstTableVide(TKWEDataSet& Table) { return KWEBdd::EstTableVide(Table); }

void AjouterEnreg(TKWEDataSet& Table, int NbEnregTables) { KWEBdd::AjouterEnreg(Table, NbEnregTables); }

std::unique_ptr<TKWEQuery> CreerRequete(const QString& BDD, const QString& Requete, bool Ouvrir, bool PCheck,
                                        bool VolImportant, bool ForcerSynchrone, bool ForcerEnvoiRequete)
{
    // The KWEBdd:: prefix is required: with the same argument list, the bare name would resolve to
    // this very function and recurse without end.
    return KWEBdd::CreerRequete(BDD, Requete, Ouvrir, PCheck, VolImportant, ForcerSynchrone, ForcerEnvoiRequete);
}

std::unique_ptr<TKWEQuery> CreerRequete(TKWEDataBase* Base, const QString& Requete)
{
    return KWEBdd::CreerRequete(Base, Requete, true);
}

int CompterNbEnregRequete(const QString& BDD, const QString& Requete) { return KWEBdd::CompterNbEnregRequete(BDD, Requete); }

void ExecuterSQL(const QString& BDD, const QString& Requete, bool ForcerSynchrone)
{
    KWEBdd::ExecuterSQL(BDD, Requete, ForcerSynchrone);
}

void ExecuterSQL(TKWEDataBase* Base, const QString& Requete) { KWEBdd::ExecuterSQL(Base, Requete); }

void RafraichirRequete(TKWEQuery& Query, const QString& Requete) { KWEBdd::RafraichirRequete(Query, Requete); }

bool DetruireTableTemp(const QString& NomBDD, const QString& NomTable) { return KWEBdd::DetruireTableTemp(NomBDD, NomTable); }

// Six of the seven parameters are QString, so swapped arguments still compile: the password comes
// fourth and the user last. The caller owns the connection returned.
std::unique_ptr<TKWEDataBase> CreerConnexion(const QString& DataBase, const QString& Nom, bool Ouvrir, const QString& Mdp,
                                             const QString& RepFichStruct, const QString& FichStruct,
                                             const QString& Utilisateur)
{
    return KWEBdd::CreerConnexion(DataBase, Nom, Ouvrir, Mdp, RepFichStruct, FichStruct, Utilisateur);
}

std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete, int Options)
{
    return KWEBdd::CreerTableMemoireRequete(BDD, Requete, Options);
}

std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete, int Options,
                                                       const QStringList& NomsIndex, const QStringList& ChampsIndex,
                                                       const std::vector<int>& OptionsIndex, const QString& IndexActif)
{
    return KWEBdd::CreerTableMemoireRequete(BDD, Requete, Options, NomsIndex, ChampsIndex, OptionsIndex, IndexActif);
}

QString NomTableParametre(TKWEDataBase* Base)
{
    // The order decides for a base that holds both tables: PARAMETRE_COMPTA wins over
    // PARAMETRE_PAIE. The answer is not kept, so each call queries the base again, once or twice.
    if (KWEBdd::ExisteTable(Base, QStringLiteral("PARAMETRE_COMPTA")))
        return QStringLiteral("PARAMETRE_COMPTA");
    if (KWEBdd::ExisteTable(Base, QStringLiteral("PARAMETRE_PAIE")))
        return QStringLiteral("PARAMETRE_PAIE");
    // Returned without an existence check: getting this name does not prove that the table is
    // there.
    return QStringLiteral("PARAMETRE");
}

std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index, bool Ouvrir,
                                      TKWEModeChargement MChargement, bool VolImportant)
{
    return KWEBdd::CreerTable(BDD, Table, Index, Ouvrir, MChargement, VolImportant);
}

std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                      TKWEModeChargement MChargement, bool VolImportant)
{
    // The fixed true stands where the other overload passes Ouvrir. A bool does not convert to
    // TKWEModeChargement, so a call with a bool in fourth place cannot land here by mistake.
    return KWEBdd::CreerTable(BDD, Table, Index, true, MChargement, VolImportant);
}

void ViderTable(TKWETable& Table) { KWEBdd::ViderTable(Table); }

void ForcerDernierEnreg(TKWETable& Table) { KWEBdd::ForcerDernierEnreg(Table); }

void RafraichirTables(const std::vector<TKWETable*>& Tables) { KWEBdd::RafraichirTables(Tables); }

void BloquerTables(const std::vector<TKWETable*>& Tables) { KWEBdd::BloquerTables(Tables); }

void DebloquerTables(const std::vector<TKWETable*>& Tables) { KWEBdd::DebloquerTables(Tables); }

namespace {
// The waiting window of a batch copy.
class TAttenteBatch : public IAttenteBatch {
public:
    explicit TAttenteBatch(const QString& Texte) { FAttente.SetTexte(Texte); }
    void SetValeurMax(int Valeur) override { FAttente.SetValeurMax(Valeur); }
    void SetPosition(int Valeur) override { FAttente.SetPosition(Valeur); }
    int Position() const override { return FAttente.Position(); }
    void Executer(const std::function<void()>& Traitement) override
    {
        // The work is captured by copy because the handler stays in FAttente after this method
        // returns, when the caller's function may be gone. It is set before Executer, which takes
        // no argument and has to find the work there.
        FAttente.SurTraitement = [Traitement](QObject*) { Traitement(); };
        FAttente.Executer();
    }

private:
    // Held by value, so the window lives exactly as long as the adapter that the factory hands
    // out.
    TAttente FAttente;
};
}   // namespace

// The callbacks capture nothing, so no object has to be kept alive after this call.
void BrancherTablesSurFenetres()
{
    TKWETable::DefinirTestFenetreAncree([](QObject* Proprietaire) {
        // The cast gives null for a null owner or one of another class, and both then count as not
        // anchored.
        const auto* fiche = qobject_cast<TFicheBDD*>(Proprietaire);
        return fiche && fiche->FenetreAncree();
    });
    // Every call of the factory builds a new adapter with its own window, owned by whoever
    // receives the pointer.
    TKWEBatchMove::DefinirFabriqueAttente(
        [](const QString& Texte) -> std::unique_ptr<IAttenteBatch> { return std::make_unique<TAttenteBatch>(Texte); });
    KWEBddJet::ExecuterSousAttente = [](const QString& Texte, const std::function<void()>& Traitement) {
        TAttente attente;
        attente.SetTexte(Texte);
        // Capturing by reference is enough here, unlike in TAttenteBatch: attente is local and is
        // destroyed before Traitement goes out of reach.
        attente.SurTraitement = [&Traitement](QObject*) { Traitement(); };
        attente.Executer();
    };
    TMySQLConnexion::DefinirAttenteServeur(&AttendreServeurDerriereFenetre);
}

void AttendreServeurDerriereFenetre(const QString& Serveur, const std::function<bool()>& Essayer)
{
    // What the server does is asked again between the looks: working on the statement, or
    // answering nothing.
    const auto travaille = [] { return TMySQLConnexion::EtatAttente() == TMySQLConnexion::TEtatServeur::Travaille; };
    TAttenteDerriereFenetre attente;
    // A function rather than a fixed string, so the wording can change during one wait, from
    // "travaille" to "ne répond pas" or back. The server name is captured by copy.
    attente.Texte = [Serveur, travaille] {
        if (travaille())
            return QStringLiteral("Le serveur de données \"%1\" travaille : attente de la fin de l'opération...").arg(Serveur);
        return QStringLiteral("Le serveur de données \"%1\" ne répond pas : attente de son retour...").arg(Serveur);
    };
    // The state is read when this text is asked for, not when the wait began. It decides what the
    // user is told about the data: an operation interrupted with its unvalidated part lost, or an
    // operation that was not done at all.
    attente.Abandon = [Serveur, travaille] {
        if (travaille())
            return QStringLiteral("Vous avez abandonné l'opération en cours sur le serveur de données \"%1\" : elle a été "
                                  "interrompue, et ce qui n'était pas encore validé n'a pas été enregistré. Recommencez-la.")
                .arg(Serveur);
        return QStringLiteral("Vous avez abandonné l'attente du serveur de données \"%1\", qui ne répond pas : l'opération "
                              "n'a pas été faite. Vérifiez que le serveur est en marche et joignable depuis ce poste, "
                              "puis recommencez.")
            .arg(Serveur);
    };
    // Essayer is passed on untouched; this routine supplies the texts and leaves the retries to
    // the wait itself.
    AttendreDerriereFenetreAttente(attente, Essayer);
}
