/*
 * Gives callers the identity and settings of the open dossier and its firm without exposing where
 * each value is stored. Identity values come from the records held by the common data module,
 * while settings and e-mail addresses are read from the bases when asked for. Most functions that
 * depend on an open dossier's texts test EstDossierOuvert before touching its record. A missing
 * row is handled in two ways: boolean and date settings fall back to false or NullDate, whereas
 * one-character settings and e-mail lookups raise EGestion.
 */
#include "common/U_UtilsGestion_Accesseurs.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWELectureLigne.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"

#include <QRegularExpression>

namespace {
const TEnregDossier& DossierOuvertAcc() { return DataModuleBDDCommun()->EnregDossier(); }
const TEnregCabinet& CabinetOuvertAcc() { return DataModuleBDDCommun()->EnregCabinet(); }

// Turns a value into a text literal of the Jet dialect; the codes placed in the WHERE clauses of
// this unit pass through here.
QString LitteralAcc(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// Title + name (+ first name for a natural person), every part trimmed.
QString NomDossierDeAcc(const QString& Titre, const QString& Rs, const QString& Prenom, bool Morale)
{
    // A blank title is left out together with its space, so the name never begins with a space for
    // that reason.
    QString r = Titre.trimmed().isEmpty() ? Rs.trimmed() : Titre.trimmed() + QLatin1Char(' ') + Rs.trimmed();
    if (!Morale)
        r += QLatin1Char(' ') + Prenom.trimmed();
    return r;
}

// Returns null when there is no PARAMETRE row, so each caller must test the pointer and choose its
// own fallback.
TField* ChampParametreAcc(TKWEQuery& q, const QString& Champ) { return q.Eof() ? nullptr : q.FieldByName(Champ); }

// The parameter row read for one of its columns only (a name of this unit): the row has over a
// hundred, and the balance upkeep reads the review date at each movement.
std::unique_ptr<TKWEQuery> OuvrirParametreDossier(const QString& Champ)
{
    // The column name goes into the statement as it stands, not as a literal, which is why it has
    // to be a fixed name from this unit.
    return KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT %1 FROM PARAMETRE").arg(Champ));
}

bool BooleenParametreAcc(const QString& Champ)
{
    auto q = OuvrirParametreDossier(Champ);
    TField* f = ChampParametreAcc(*q, Champ);
    // A missing row reads as false, the same as a setting switched off.
    return f && f->AsBoolean();
}

TDateTime DateParametreAcc(const QString& Champ)
{
    // Read at each line and each movement: the row alone, without a query.
    TDateTime d = NullDate;
    // The lambda stores its result in the local d by reference, so the value is available once
    // PremiereLigne returns. A missing row and a null column both end as NullDate.
    KWELectureLigne::PremiereLigne(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT %1 FROM PARAMETRE").arg(Champ),
                                   [&](TDataSet& Ligne) {
                                       TField* f = Ligne.Eof() ? nullptr : Ligne.FieldByName(Champ);
                                       d = !f || f->IsNull() ? NullDate : f->AsDateTime();
                                   });
    return d;
}

// The firm's CAB_AFF_DATE_EDITION (DB_C_COMPTA).
QString AffDateEditionCabinet()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                  QStringLiteral("SELECT CAB_AFF_DATE_EDITION FROM CABINET_PARAMETRE WHERE (CAB_CODE = %1)")
                                      .arg(LitteralAcc(CodeCabinetEnCours())));
    // A firm without a CABINET_PARAMETRE row gives an empty text, which PremierCaractere then
    // turns into an error at the callers.
    return q->Eof() ? QString() : q->Fields()[0]->AsString();
}
}   // namespace

std::unique_ptr<TKWEQuery> OuvrirParametreDossier()
{
    return KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM PARAMETRE"));
}

QChar PremierCaractere(const QString& Valeur, const QString& Colonne)
{
    // Callers pass an empty text when the row itself is missing, so this error covers a missing
    // row as well as an empty column. Colonne serves only the message.
    if (Valeur.isEmpty())
        throw EGestion(QStringLiteral("La colonne %1 est vide !").arg(Colonne));
    return Valeur.at(0);
}

QString CodeDossierEnCours() { return DossierOuvertAcc().DOS_CODE; }
QString CodeCollaborateurEnCours() { return DataModuleBDDCommun()->Collaborateur; }

QString AdrCodeEnCours()
{
    // An ADR_CODE made only of spaces counts as absent, and a filled one is returned without its
    // surrounding spaces.
    const QString adr = DossierOuvertAcc().ADR_CODE.trimmed();
    if (!adr.isEmpty())
        return adr;
    if (ForcerCodeCabinetGed(CodeCabinetEnCours(), CodeDossierEnCours()))
        return CodeCabDosEnCours();
    return CodeDossierEnCours();
}
QString CodeCabinetEnCours() { return CabinetOuvertAcc().CAB_CODE; }
QString NomCabinetEnCours() { return CabinetOuvertAcc().CAB_RS; }

QString RepertoireDossierEnCours()
{
    QString r = ParametrageCommun().RepCompta + QLatin1Char('\\') + CodeCabDosEnCours();
    // The test requires the backslash after the marker, but the replacement removes only the
    // marker, so the separator stays in the path. The expression is static so that it is compiled
    // once.
    if (r.contains(QStringLiteral("%AppData%\\"), Qt::CaseInsensitive)) {
        static const QRegularExpression KAppData(QStringLiteral("%appdata%"), QRegularExpression::CaseInsensitiveOption);
        r.replace(KAppData, RepertoireAppData());
    }
    return r;
}

QChar MonnaieExerciceEnCours() { return DossierOuvertAcc().DOS_MON_EX0; }

QChar MonnaieExercice(int Indice)
{
    // Year 0 is answered from the open dossier's record without a query. An older year without
    // start date has no currency of its own and takes that of the current year.
    if (Indice == 0 || DateDebutExercice(Indice) == NullDate)
        return MonnaieExerciceEnCours();
    // The index is part of the column name: Indice 2 reads PAR_MON_EX2. An index whose start date
    // exists must therefore have its column in PARAMETRE.
    const QString colonne = QStringLiteral("PAR_MON_EX%1").arg(Indice);
    auto q = OuvrirParametreDossier();
    TField* f = ChampParametreAcc(*q, colonne);
    return PremierCaractere(f ? f->AsString() : QString(), colonne);
}

bool PasExprimEuro() { return BooleenParametreAcc(QStringLiteral("PAR_PASEXPRIM_EURO")); }
TDateTime DateRevision() { return DateParametreAcc(QStringLiteral("PAR_REV_DATE")); }
TDateTime DateEditionDefinitive() { return DateParametreAcc(QStringLiteral("PAR_ED_DEF")); }
bool MultiDevise() { return BooleenParametreAcc(QStringLiteral("PAR_MULTI_DEVISE")); }
bool MultiDeviseDiv() { return BooleenParametreAcc(QStringLiteral("PAR_MULTI_DEVISE_DIV")); }
QString CodePlanReference() { return DossierOuvertAcc().PR_CODE; }
QChar RegimeImposition() { return DossierOuvertAcc().DOS_IMP; }
QString RegimeFiscal() { return DossierOuvertAcc().DOS_REG_FISC; }
QString RegimeTVA() { return DossierOuvertAcc().DOS_REG; }

// The type letter alone is not enough: a dossier flagged DOS_GRP_NON_INTEGRE_FISC is neither
// daughter nor parent for tax purposes, here and in EstMereGroupeFiscal.
bool EstFilleGroupeFiscal()
{
    return DossierOuvertAcc().DOS_GRP_TYPE == QLatin1Char('F') && !DossierOuvertAcc().DOS_GRP_NON_INTEGRE_FISC;
}

bool EstMereGroupeFiscal()
{
    return DossierOuvertAcc().DOS_GRP_TYPE == QLatin1Char('M') && !DossierOuvertAcc().DOS_GRP_NON_INTEGRE_FISC;
}

// Looks at the group type and DOS_TYPE_AU only. The tax exclusion flag plays no part, so a dossier
// can be a parent here and not in EstMereGroupeFiscal.
bool EstMereAssujettiUnique()
{
    return DossierOuvertAcc().DOS_GRP_TYPE == QLatin1Char('M')
           && (DossierOuvertAcc().DOS_TYPE_AU == QLatin1String("A") || DossierOuvertAcc().DOS_TYPE_AU == QLatin1String("M"));
}

QString TitreDossierEnCours() { return EstDossierOuvert() ? DossierOuvertAcc().DOS_TITRE.trimmed() : QString(); }

QString NomDossierEnCours()
{
    // Tested before the record is used, so that no identity text is built when no dossier is open.
    if (!EstDossierOuvert())
        return QString();
    const TEnregDossier& d = DossierOuvertAcc();
    return NomDossierDeAcc(d.DOS_TITRE, d.DOS_RS, d.DOS_PRENOM, d.DOS_MORALE);
}

QString NomCompletDossierEnCours()
{
    if (!EstDossierOuvert())
        return QString();
    const TEnregDossier& d = DossierOuvertAcc();
    const QString r = d.DOS_MORALE ? d.DOS_TITRE.trimmed() + QLatin1Char(' ') + d.DOS_RS.trimmed()
                                   : d.DOS_TITRE.trimmed() + QLatin1Char(' ') + d.DOS_PRENOM.trimmed() + QLatin1Char(' ')
                                         + d.DOS_RS.trimmed();
    // The outer trim removes the leading space left when the title is blank.
    return r.trimmed();
}

// Works for any dossier, open or not, since it reads the DOSSIER row by firm and dossier code. The
// fields are taken by position, so the order of the SELECT list must match the four arguments
// below.
QString NomDossier(const QString& CodeCabinet, const QString& CodeDossier)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_TITRE, DOS_RS, DOS_PRENOM, DOS_MORALE FROM DOSSIER "
                                                 "WHERE (CAB_CODE = %1) AND (DOS_CODE = %2)")
                                      .arg(LitteralAcc(CodeCabinet), LitteralAcc(CodeDossier)));
    if (q->Eof())
        return QString();
    return NomDossierDeAcc(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(), q->Fields()[2]->AsString(),
                 q->Fields()[3]->AsBoolean());
}

QString EmailDossierEnCours()
{
    if (!EstDossierOuvert())
        return QString();
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_ADR_EMAIL, DOS_ADR_EMAIL_PAIE FROM DOSSIER "
                                                 "WHERE (CAB_CODE = %1) AND (DOS_CODE = %2)")
                                      .arg(LitteralAcc(CodeCabinetEnCours()), LitteralAcc(CodeDossierEnCours())));
    if (q->Eof())
        throw EGestion(QStringLiteral("Dossier \"%1\" non trouvé !").arg(CodeDossierEnCours()));
    // The payroll address is used only when payroll is running and the address is filled;
    // otherwise the general one is returned, which may itself be empty.
    const QString paie = q->Fields()[1]->AsString();
    if (EstPaieEnCours() && !paie.isEmpty())
        return paie;
    return q->Fields()[0]->AsString();
}

QString EmailCabinetEnCours()
{
    if (!EstDossierOuvert())
        return QString();
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT CAB_ADR_EMAIL FROM CABINET WHERE (CAB_CODE = %1)")
                                      .arg(LitteralAcc(CodeCabinetEnCours())));
    if (q->Eof())
        throw EGestion(QStringLiteral("Cabinet \"%1\" non trouvé !").arg(CodeCabinetEnCours()));
    return q->Fields()[0]->AsString();
}

bool AfficherDateEdition()
{
    // Leaves before any setting is read, so payroll is not affected by an empty
    // PAR_AFF_DATE_EDITION.
    if (EstPaieEnCours() || ApplisEnCours().EstVide())
        return true;
    QChar valeur;
    if (EstDossierOuvert()) {
        auto q = OuvrirParametreDossier();
        TField* f = ChampParametreAcc(*q, QStringLiteral("PAR_AFF_DATE_EDITION"));
        valeur = PremierCaractere(f ? f->AsString() : QString(), QStringLiteral("PAR_AFF_DATE_EDITION"));
        // "C" hands the decision to the firm: dossier "C" with firm "O" prints the date, dossier
        // "C" with firm "N" does not. The firm's value is final, so a "C" there counts as no.
        if (valeur == QLatin1Char('C'))
            valeur = PremierCaractere(AffDateEditionCabinet(), QStringLiteral("CAB_AFF_DATE_EDITION"));
    } else
        valeur = PremierCaractere(AffDateEditionCabinet(), QStringLiteral("CAB_AFF_DATE_EDITION"));
    return valeur == QLatin1Char('O');
}
