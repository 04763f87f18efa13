// The progress dialogue of the client service and its routines.
#include "clientservice/U_DialogueOxaClientAvancement.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"

namespace oxa {

// Closing happens here, in the base, so derived dialogues need no closing code of their own. The
// two remote calls are handed to Fermer as member pointers, Deconnect ahead of
// SupprimerConnexionsEnAttente.
TAvancementOxaClientBase::~TAvancementOxaClientBase()
{
    Fermer({&KWEAvancement::Deconnect, &KWEAvancement::SupprimerConnexionsEnAttente});
}

// Nothing is caught here: a false comes from the service, while an exception raised by the call
// goes on to the caller.
bool TAvancementOxaClientBase::Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                                         const QString& NomBase)
{
    return FProxy->Connect(Utilisateur, MotDePasse, Adresse, NomBase);
}

bool TAvancementOxaClientBase::DefinirCodeDossier(const QString& CodeDossier) { return FProxy->SetCodeDossier(CodeDossier); }

// Fills a remote family object and passes it to the proxy, which only borrows it; the unique_ptr
// frees it on return. False has two sources: the service's own answer, which adds nothing to
// FListErreur, and an exception, which adds a line naming the code and label.
bool TAvancementOxaClientBase::AjouterFamille(const QString& Code, const QString& Libelle, int Type_, int SousType)
{
    try {
        const std::unique_ptr<AvancementCodeFamille> famille = AvancementCodeFamille::Create();
        famille->Code(Code);
        famille->Libelle(Libelle);
        famille->TypeNET(Type_);
        famille->SousType(SousType);
        return FProxy->AjouteCodeFamille(famille.get());
    } catch (const std::exception&) {
        FListErreur << QStringLiteral("AjouterFamille: ") + Code + QStringLiteral(" | ") + Libelle;
        return false;
    }
}

// Same pattern as AjouterFamille, including the two sources of false. CodeFamille is the link to
// the family, by its code.
bool TAvancementOxaClientBase::AjouterCode(const QString& CodeFamille, const QString& CodeProd, const QString& Libelle,
                                           const QString& Description, bool NicObligatoire, bool JournalObligatoire)
{
    try {
        const std::unique_ptr<AvancementCode> code = AvancementCode::Create();
        code->CodeFamille(CodeFamille);
        code->CodeProd(CodeProd);
        code->Libelle(Libelle);
        code->Description(Description);
        code->NicObligatoire(NicObligatoire);
        code->JournalObligatoire(JournalObligatoire);
        return FProxy->AjouteCode(code.get());
    } catch (const std::exception&) {
        FListErreur << QStringLiteral("AjouterCode: ") + CodeFamille + QStringLiteral(" | ") + CodeProd + QStringLiteral(" | ") + Libelle;
        return false;
    }
}

// Sends one value, then, when InfentEnvoi is given, two follow-up records attached to it. The
// result is the service's answer for the value itself; an exception at any step, even in a
// follow-up after the value was sent, gives KResultatEchec and a line in FListErreur.
int TAvancementOxaClientBase::AjouterValeur(const QString& CodeProd, const QString& AAAAMM, const QString& Nic,
                                            const QString& Journal, int NbRealise, const QString& DatePrevue,
                                            const QString& DateRealisation, const QString& InfentEnvoi, int EtatEnvoiACS,
                                            int EtatEnvoiARS, const QString& DestinataireEnvoi, Currency Montant)
{
    try {
        const std::unique_ptr<AvancementValeur> valeur = AvancementValeur::Create();
        valeur->CodeProd(CodeProd);
        valeur->AAAAMM(AAAAMM);
        valeur->Nic(Nic);
        valeur->Journal(Journal);
        valeur->DatePrevue(DatePrevue);
        valeur->DateRealisation(DateRealisation);
        // A value carries either an amount or a count. Any non-zero amount, negative included,
        // wins and NbRealise is then not transmitted: with Montant 12.50 and NbRealise 3 only the
        // amount goes. With a zero amount the count is sent, even if it is 0.
        if (Montant.Raw() != 0)
            valeur->Montant(Montant);
        else
            valeur->NbRealise(NbRealise);
        // Must come before the follow-ups, which pass this same remote object again; the result is
        // kept so that they cannot alter it.
        const int resultat = FProxy->AjouteValeur(valeur.get());
        if (!InfentEnvoi.isEmpty()) {
            // Type 1 carries the ACS state and type 2 the ARS state; both share the identifier and
            // the recipient, and their own results are not looked at.
            for (const auto& [type, etat] : {std::pair{1, EtatEnvoiACS}, std::pair{2, EtatEnvoiARS}}) {
                const std::unique_ptr<KWEAvancementSuivi> suivi = KWEAvancementSuivi::Create();
                suivi->idInfent(InfentEnvoi);
                suivi->TypeSuivi(type);
                suivi->EtatSuivi(etat);
                suivi->Destinataire(DestinataireEnvoi);
                FProxy->AjouteDestinataire(valeur.get(), suivi.get());
            }
        }
        return resultat;
    } catch (const std::exception&) {
        FListErreur << QStringLiteral("AjouterValeur: ") + CodeProd + QStringLiteral(" | ") + AAAAMM;
        return KResultatEchec;
    }
}

// Only CodeProd is set on the object, so it is the sole criterion given to the service. Exceptions
// reach the caller, as in SupprimerCode and SupprimerCodeFamille, and FListErreur is not used.
bool TAvancementOxaClientBase::SupprimerValeur(const QString& CodeProd)
{
    const std::unique_ptr<AvancementValeur> valeur = AvancementValeur::Create();
    valeur->CodeProd(CodeProd);
    return FProxy->SupprimerValeur(valeur.get());
}

// The family code and the product code are both set before the call.
int TAvancementOxaClientBase::SupprimerCode(const QString& CodeFamille, const QString& CodeProd)
{
    const std::unique_ptr<AvancementCode> code = AvancementCode::Create();
    code->CodeFamille(CodeFamille);
    code->CodeProd(CodeProd);
    return FProxy->SupprimerCode(code.get());
}

int TAvancementOxaClientBase::SupprimerCodeFamille(const QString& CodeFamille)
{
    const std::unique_ptr<AvancementCodeFamille> famille = AvancementCodeFamille::Create();
    famille->Code(CodeFamille);
    return FProxy->SupprimerCodeFamille(famille.get());
}

// Deletes through a filter object instead of a single value. The four criteria are passed as
// received, empty ones included, and exceptions are turned into KResultatEchec with a line in
// FListErreur.
int TAvancementOxaClientBase::SupprimerValeurs(const QString& CodeFamille, const QString& CodeProd, const QString& Debut,
                                               const QString& Fin)
{
    try {
        const std::unique_ptr<KWEAvancementFiltre> filtre = KWEAvancementFiltre::Create();
        filtre->CodeFamille(CodeFamille);
        filtre->CodeProd(CodeProd);
        filtre->Debut(Debut);
        filtre->Fin(Fin);
        return FProxy->SupprimerValeurs(filtre.get());
    } catch (const std::exception&) {
        FListErreur << QStringLiteral("SupprimerValeurs: ") + CodeFamille + QStringLiteral(" | ") + CodeProd;
        return KResultatEchec;
    }
}

// An exception becomes KResultatEchec without a line in FListErreur, so the return value is the
// caller's only sign of it; ModifierARS behaves alike.
int TAvancementOxaClientBase::ModifierACS(const QString& NumInfent, const QString& Destinataire, int EtatACS,
                                          const QString& Information)
{
    try {
        return FProxy->setAcs(NumInfent, Destinataire, EtatACS, Information);
    } catch (const std::exception&) {
        return KResultatEchec;
    }
}

int TAvancementOxaClientBase::ModifierARS(const QString& NumInfent, const QString& Destinataire, int EtatARS,
                                          const QString& Information)
{
    try {
        return FProxy->setArs(NumInfent, Destinataire, EtatARS, Information);
    } catch (const std::exception&) {
        return KResultatEchec;
    }
}

bool TAvancementOxaClientBase::Applique() { return FProxy->Applique(); }

// Supplies the current collaborator, the service password and the configured server and base to
// the four-argument overload, so these must be in place before the call.
bool TAvancementOxaClient::Connecter()
{
    return Connecter(CodeCollaborateurEnCours(), MotDePasseServiceEnClair(), IdentifiantsOxaClient().ServeurOxaClient,
                     IdentifiantsOxaClient().BaseOxaClient);
}

}   // namespace oxa

// Builds on FormaterAAAAMM and pads the day to two digits: 2024, 3, 7 gives "20240307".
QString FormaterAAAAMMJJ(int Annee, int Mois, int Jour)
{
    return FormaterAAAAMM(Annee, Mois) + QStringLiteral("%1").arg(Jour, 2, 10, QLatin1Char('0'));
}

// Only the month is padded: 2024 and 3 give "202403". Neither part is range-checked, and the texts
// sort by date only while years have four digits.
QString FormaterAAAAMM(int Annee, int Mois)
{
    return QString::number(Annee) + QStringLiteral("%1").arg(Mois, 2, 10, QLatin1Char('0'));
}

// The match is exact and case-sensitive: "P" gives 2, while "p", an empty text or any other level
// gives 0.
int ConvertirNiveauSuivi(const QString& Niveau)
{
    if (Niveau == QLatin1String("A"))
        return 1;
    if (Niveau == QLatin1String("P"))
        return 2;
    if (Niveau == QLatin1String("T"))
        return 3;
    return 0;
}

// Runs the checks on the current file's record first and queries the database only when they pass.
// The setting is read again on each such call, so a change in PARAMETRAGE counts at the next one.
bool AvancementActif()
{
    TDataModuleBDDCommun* commun = DataModuleBDDCommun();
    // An empty DOS_CODE ends the test before EstCabinetOxaClient is called.
    if (commun->EnregDossier().DOS_CODE.isEmpty() || !EstCabinetOxaClient(QString()))
        return false;
    // Trimmed, so an ADR_CODE made only of spaces counts as empty.
    if (commun->EnregDossier().ADR_CODE.trimmed().isEmpty())
        return false;
    // The flag is kept per application: payroll has its own base, and every other application
    // reads the accounting one.
    const QString base = ApplisEnCours().Contient(aPaie) ? QStringLiteral("DB_C_PAIE") : QStringLiteral("DB_C_COMPTA");
    const std::unique_ptr<TKWEQuery> q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT PAR_AVANCEMENT FROM PARAMETRAGE"));
    return q->FieldByName(QStringLiteral("PAR_AVANCEMENT"))->AsBoolean();
}
