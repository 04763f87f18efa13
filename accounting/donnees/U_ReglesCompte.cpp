/*
 * Works out what a new account gets by default from the leading digits of its number and from the
 * open dossier's VAT settings. LireReglagesTVANouveauCompte reads those settings first, and
 * DefautsNouveauCompte then takes them as an argument, so one reading can serve several accounts.
 * The account length comes from the dossier and falls back on the firm's row, reached through
 * LigneCabinetRegles. A length of -1 means unknown, and the zero padding then leaves the code as
 * it is.
 */
#include "accounting/donnees/U_ReglesCompte.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <initializer_list>
#include <memory>

namespace {

// Stops at the first root that begins the code. An empty code matches none of the roots used here.
bool CommenceParRegles(const QString& CptCode, std::initializer_list<const char*> Racines)
{
    for (const char* r : Racines)
        if (CptCode.startsWith(QLatin1String(r)))
            return true;
    return false;
}

// Sql must name its count NB, since the result is read under that alias.
bool CompterComptesRegles(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql);
    return !q->Eof() && q->FieldByName(QStringLiteral("NB"))->AsInteger() > 0;
}

// Opens the table when it is closed and leaves it open, then reads the row the table stands on.
bool ParametreBooleenRegles(const QString& Champ)
{
    TKWETable& t = *DataModuleBDDCompta()->TablePARAMETRE();
    if (!t.Active())
        t.Open();
    return t.FieldByName(Champ)->AsBoolean();
}

}   // namespace

// ---- Service roots ----

bool EstComptePrestationVente(const QString& CptCode)
{
    // Four-digit roots keep the match narrow: "70940000" is accepted through 7094, while
    // "70950000" is refused.
    return CommenceParRegles(CptCode, {"704", "706", "7094", "7096", "44589"});
}

bool EstComptePrestationAchat(const QString& CptCode) { return CommenceParRegles(CptCode, {"604", "61", "62"}); }

// ---- The dossier's VAT-on-receipts settings ----

bool ExisteCompteVenteTVAEncaissements()
{
    // The pattern "*" is the Jet wildcard. The numeric roots repeat those of
    // EstComptePrestationVente, so a root changed in one place must be changed in the other; "C*"
    // adds the client accounts.
    return CompterComptesRegles(QStringLiteral(
        "SELECT COUNT(*) AS NB FROM COMPTE WHERE ((CPT_TYPE_TVA = \"E\") AND (CPT_ACT = \"O\") AND ((CPT_CODE LIKE \"C*\") "
        "OR (CPT_CODE LIKE \"704*\") OR (CPT_CODE LIKE \"706*\") OR (CPT_CODE LIKE \"7094*\") OR (CPT_CODE LIKE \"7096*\") "
        "OR (CPT_CODE LIKE \"44589*\")))"));
}

bool ExisteCompteAchatTVAEncaissements()
{
    // The numeric roots must stay equal to those of EstComptePrestationAchat; "F*" adds the
    // supplier accounts.
    return CompterComptesRegles(QStringLiteral(
        "SELECT COUNT(*) AS NB FROM COMPTE WHERE ((CPT_TYPE_TVA = \"E\") AND (CPT_ACT = \"O\") AND ((CPT_CODE LIKE \"F*\") "
        "OR (CPT_CODE LIKE \"604*\") OR (CPT_CODE LIKE \"61*\") OR (CPT_CODE LIKE \"62*\")))"));
}

bool ParSaisieEncClient() { return ParametreBooleenRegles(QStringLiteral("PAR_SAISIE_ENC_CLIENT")); }
bool ParSaisieEncFourn() { return ParametreBooleenRegles(QStringLiteral("PAR_SAISIE_ENC_FOURN")); }

TReglagesTVANouveauCompte LireReglagesTVANouveauCompte()
{
    TReglagesTVANouveauCompte r;
    // The accounts are counted only when the dossier setting is off, because the || stops at the
    // first true operand.
    r.Clients = ParSaisieEncClient() || ExisteCompteVenteTVAEncaissements();
    r.Fournisseurs = ParSaisieEncFourn() || ExisteCompteAchatTVAEncaissements();
    return r;
}

// ---- Defaults of a new account ----

QString LettrableParDefaut(const QString& CodeCompte)
{
    const QChar c = CategorieCompte(CodeCompte);
    return c == QLatin1Char('C') || c == QLatin1Char('F') || CodeCompte.startsWith(QLatin1String("401"))
                   || CodeCompte.startsWith(QLatin1String("411"))
               ? QStringLiteral("O")
               : QStringLiteral("N");
}

TDefautsNouveauCompte DefautsNouveauCompte(const QString& CptCode, const TReglagesTVANouveauCompte& Reglages)
{
    TDefautsNouveauCompte d;
    d.Categorie = CategorieCompte(CptCode);
    // A service root gives "E" whatever the settings: "706000" is on receipts even with both flags
    // false. A client or supplier account depends on the flag of its own side alone.
    const bool encaissements = EstComptePrestationVente(CptCode) || EstComptePrestationAchat(CptCode)
                               || (d.Categorie == QLatin1Char('C') && Reglages.Clients)
                               || (d.Categorie == QLatin1Char('F') && Reglages.Fournisseurs);
    d.TypeTVA = encaissements ? QStringLiteral("E") : QStringLiteral("D");
    d.Lettrable = LettrableParDefaut(CptCode);
    return d;
}

// ---- Account numbers ----

int LongueurCompteDossier()
{
    if (!DataModuleBDDComptaExiste())
        return -1;
    TKWEDataBase* b = DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (!b || !b->Connected())
        return -1;
    auto p = KWEBdd::CreerRequete(b, QStringLiteral("SELECT * FROM PARAMETRE"));
    // Tested before the length is read, so an empty PARAMETRE gives 12 without looking at the
    // firm's setting.
    if (p->Eof())
        return 12;
    auto d = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT COUNT(*) AS NB FROM DOSSIER"));
    if (d->Eof() || d->Fields()[0]->AsInteger() == 0)
        return 12;
    // A column that is absent, zero or negative falls through to the firm's setting.
    if (TField* f = p->FindField(QStringLiteral("PAR_LONG_CPT")); f && f->AsInteger() > 0)
        return f->AsInteger();
    bool ok = false;
    // A missing firm setting comes back as an empty string, which toInt rejects, so the result is
    // then -1.
    const int l = ParametreCabinetCompta(QStringLiteral("CAB_LONG_CPT")).toInt(&ok);
    return ok && l > 0 ? l : -1;
}

QString CompleterCompteZeros(const QString& Code, int Longueur)
{
    // With a length of 8, "411" becomes "41100000", and a code of 8 characters or more is returned
    // whole, never cut.
    if (Longueur == -1 || Code.length() >= Longueur)
        return Code;
    return Code + QString(Longueur - Code.length(), QLatin1Char('0'));
}

QString CompleterCompteZeros(const QString& Code) { return CompleterCompteZeros(Code, LongueurCompteDossier()); }

// ---- The firm's settings ----

namespace {

// The open firm's CABINET_PARAMETRE row (positioned, possibly empty); null without the common
// accounting base.
std::unique_ptr<TKWEQuery> LigneCabinetRegles()
{
    if (!DataModuleBDDComptaExiste())
        return nullptr;
    TKWEDataBase* c = DataModuleBDDCompta()->DatabaseC_COMPTA();
    if (!c || !c->Connected())
        return nullptr;
    // Created unopened, so that the firm's code can be bound before Open.
    auto q = KWEBdd::CreerRequete(c, QStringLiteral("SELECT * FROM CABINET_PARAMETRE WHERE (CAB_CODE = :CAB_CODE)"), false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->Open();
    return q;
}

}   // namespace

QString ParametreCabinetCompta(const QString& Colonne)
{
    auto q = LigneCabinetRegles();
    // The field belongs to the query, so q has to stay alive until the value has been read. A null
    // query, an empty result and an absent column all end as a null field.
    TField* f = q && !q->Eof() ? q->FindField(Colonne) : nullptr;
    return f ? f->AsString() : QString();
}

bool BooleenCabinetCompta(const QString& Colonne)
{
    auto q = LigneCabinetRegles();
    TField* f = q && !q->Eof() ? q->FindField(Colonne) : nullptr;
    return f && f->AsBoolean();
}
