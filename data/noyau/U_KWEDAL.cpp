// The engine base: time-outs, blocks, literals of field values, assignment of server texts to
// fields, the engine choice from a connection path and the factories of the engine kinds.
#include "data/noyau/U_KWEDAL.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEDrapeau.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Params.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MemoTraduction.h"
#include "platform/rtl/SysUtils.h"
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#if __has_include("data/sql/U_KWEAdaptationSQL.h")
#include "data/sql/U_KWEAdaptationSQL.h"
// Defined only when the header is found at compile time; AppliquerRegleSansMemo tests it to choose
// between rewriting and doing nothing.
#define KWE_AVEC_ADAPTATION_SQL 1
#endif

namespace {

// The dialect rules the engine base applies to a statement.
enum TRegleDialecte { rdConditionNull, rdConditionLikeJet, rdConditionLikeSQLite, rdConcat, rdJet2MySQL, rdEchappementMySQL };

// The one place where the engine base reaches the dialect rewriting of U_KWEAdaptationSQL; a
// build without that unit sends statements unchanged.
void AppliquerRegleSansMemo(TRegleDialecte Regle, QString& Requete)
{
#ifdef KWE_AVEC_ADAPTATION_SQL
    switch (Regle) {
    case rdConditionNull: KWEAdaptationSQL::RemplacerConditionNull(Requete); break;
    case rdConditionLikeJet: KWEAdaptationSQL::RemplacerConditionLike(Requete, false); break;
    case rdConditionLikeSQLite: KWEAdaptationSQL::RemplacerConditionLike(Requete, true); break;
    case rdConcat: KWEAdaptationSQL::RemplacerConcat(Requete); break;
    case rdJet2MySQL: Jet2MySQL::Transformer(Requete); break;
    case rdEchappementMySQL: Jet2MySQL::GererCaractereEchappement(Requete); break;
    }
#else
    (void)Regle;
    (void)Requete;
#endif
}

// Each rule is a pure rewriting of the text, and programs send the same statements again and
// again: a text is rewritten once per rule and per thread.
void AppliquerRegle(TRegleDialecte Regle, QString& Requete)
{
    // One memo per rule, since the same text gives a different result under each. The size counts
    // on rdEchappementMySQL being the last enumerator: six rules, indexes 0 to 5. A rule added
    // after it would index past the end unless the size follows.
    thread_local TMemoTraduction<> memos[rdEchappementMySQL + 1];
    Requete = memos[Regle].Traduire(Requete, [Regle](const QString& Texte) {
        QString r = Texte;
        AppliquerRegleSansMemo(Regle, r);
        return r;
    });
}

// A static inside a function is built on first use, so an engine kind can register itself during
// static initialisation, whatever the order of the source files.
std::mutex& VerrouFabriques()
{
    static std::mutex m;
    return m;
}
// The map is to be touched only with VerrouFabriques held, as EnregistrerTypeMoteur and
// CreerMoteurDeType do.
std::map<TTypeMoteurKWE, TFabriqueMoteur>& Fabriques()
{
    static std::map<TTypeMoteurKWE, TFabriqueMoteur> f;
    return f;
}
// Never holds tmkDefaut: DefinirTypeMoteurParDefaut turns that into tmkJet. CreerMoteurDeType can
// therefore replace tmkDefaut by this value once and have a real kind.
TTypeMoteurKWE GTypeParDefaut = tmkJet;

// Whether a date's text, as the variant conversion writes it, reads back as its calendar date
// and its time in whole seconds: true with the system's own date and time formats.
bool FormatsDeDatesUsuelsDAL()
{
    const TFormatSettings& fs = FormatSettings();
    return fs.DateSeparator == QLatin1Char('/') && fs.TimeSeparator == QLatin1Char(':')
           && fs.ShortDateFormat == QLatin1String("dd/mm/yyyy") && fs.LongTimeFormat == QLatin1String("hh:nn:ss");
}

// The date and the time in whole seconds that a date value's literal stands for: its text read
// back, the 30/12/1899 written as no date (Annee, Mois and Jour 0). False when that text would
// not read back this way (other formats, a year out of 1..9999): the text then goes its way.
bool PartiesDeDateDAL(TDateTime Valeur, int& Annee, int& Mois, int& Jour, int& Heure, int& Minute, int& Seconde)
{
    if (!FormatsDeDatesUsuelsDAL())
        return false;
    // The milliseconds are decoded because the call asks for them, then dropped: the literals stop
    // at whole seconds.
    int ms = 0;
    DecodeDateTime(Valeur, Annee, Mois, Jour, Heure, Minute, Seconde, ms);
    if (Annee < 1 || Annee > 9999)
        return false;
    // 30/12/1899 is day zero of a TDateTime, which is what a time alone carries. 30/12/1899
    // 14:05:09 thus comes out as 0, 0, 0, 14, 5, 9.
    if (Annee == 1899 && Mois == 12 && Jour == 30)
        Annee = Mois = Jour = 0;
    return true;
}


// Recognised by the field type, or by the name the dataset gives, which covers a counter whose
// field is typed as a plain integer.
bool EstChampAutoInc(const TKWEDataSet& DS, const TField& F)
{
    return F.DataType() == ftAutoInc || (!DS.ChampAutoInc().isEmpty() && SameName(F.FieldName(), DS.ChampAutoInc()));
}

// Answers Null for anything that is not an array and for an index outside it: index 3 of an array
// of three values is Null. Statement builders thus write null for a value that was not supplied.
Variant ElementTableau(const Variant& Valeurs, int i)
{
    if (!Valeurs.IsArray() || i < 0 || size_t(i) >= Valeurs.Items().size())
        return Variant::Null();
    return Valeurs.Items()[size_t(i)];
}

// The dataset's own base comes before the engine's. Both can be missing, so the result may be null
// and callers test it.
TKWEDataBase* BaseDe(TKWEDataSet& DS, TKWEDataBase* Defaut)
{
    TKWEDataBase* b = DS.DataBase();
    return b ? b : Defaut;
}

}   // namespace

// The message is logged on construction, so an exception that is caught and swallowed still leaves
// its trace. A blank message writes nothing.
TKWEDALException::TKWEDALException(const QString& Msg) : Exception(Msg)
{
    if (!Msg.trimmed().isEmpty())
        KWELog::Signaler(Msg);
}

// Derives from Exception directly: building it logs nothing, and a handler for TKWEDALException
// does not catch it. The text comes from the parameter because FCause is not yet set when the base
// class is built.
ETransactionInterrompue::ETransactionInterrompue(TCause Cause) : Exception(Texte(Cause)), FCause(Cause) {}

QString ETransactionInterrompue::Texte(TCause Cause)
{
    switch (Cause) {
    case TCause::Interblocage:
        return QStringLiteral("Un autre poste modifiait les mêmes données du dossier au même moment : l'opération a été "
                              "annulée en entier, rien n'en a été enregistré. Recommencez-la.");
    case TCause::AttenteVerrou:
        return QStringLiteral("Un autre poste retient les données du dossier depuis trop longtemps : l'opération a été "
                              "annulée en entier, rien n'en a été enregistré. Recommencez-la dans un moment.");
    case TCause::LiaisonPerdue:
        // Leaves the switch for the final text, which also serves a value outside the enumeration,
        // so every path returns a message.
        break;
    }
    return QStringLiteral("La liaison avec le serveur de données a été perdue : l'opération a été annulée en entier, rien "
                          "n'en a été enregistré. Recommencez-la.");
}

// Kept apart from ETransactionInterrompue because the outcome differs: there nothing was recorded,
// here nobody knows. The text therefore asks for a check of the data before the operation is
// repeated.
EValidationIncertaine::EValidationIncertaine(const QString& Serveur) : Exception(Texte(Serveur)), FServeur(Serveur) {}

QString EValidationIncertaine::Texte(const QString& Serveur)
{
    return QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue pendant l'enregistrement, et le "
                          "serveur n'a pas pu être joint ensuite pour savoir si l'opération a été enregistrée. Vérifiez "
                          "que le serveur est en marche et joignable, puis contrôlez dans le dossier ce qui a été "
                          "enregistré avant de recommencer l'opération.")
        .arg(Serveur);
}

int TimeOutEnMs(TTimeOut Valeur)
{
    switch (Valeur) {
    case tmCourt: return 10000;
    case tmNormal: return 30000;
    case tmLong: return 60000;
    case tmTresLong: return 90000;
    }
    // Reached only by a value outside the enumeration, which gets the short delay.
    return 10000;
}

TKWEDAL::TKWEDAL() = default;

// Tells each base still using the engine that it is going. The loop runs over a copy, so a base
// that calls RetirerBaseUtilisatrice during MoteurLibere cannot upset the iteration.
TKWEDAL::~TKWEDAL()
{
    for (TKWEDataBase* b : std::vector<TKWEDataBase*>(FBasesUtilisatrices))
        b->MoteurLibere(this);
}

// A base is listed once however often it is added, so the destructor notifies it once. The
// pointers are not owned.
void TKWEDAL::AjouterBaseUtilisatrice(TKWEDataBase* Base)
{
    if (std::find(FBasesUtilisatrices.begin(), FBasesUtilisatrices.end(), Base) == FBasesUtilisatrices.end())
        FBasesUtilisatrices.push_back(Base);
}

void TKWEDAL::RetirerBaseUtilisatrice(TKWEDataBase* Base)
{
    std::erase(FBasesUtilisatrices, Base);
    // The linked base is the fallback of BaseDe; left in place, it would point to a base that has
    // withdrawn from this engine.
    if (FKWEDataBaseReliee == Base)
        FKWEDataBaseReliee = nullptr;
}

void TKWEDAL::SetTimeOut(TTimeOut Valeur)
{
    if (Valeur == FTimeOut)
        return;
    // The engine is set before the value is remembered. If FixerTimeOutMs throws, FTimeOut keeps
    // the old value, and asking again for the same delay tries again instead of returning at the
    // test above.
    FixerTimeOutMs(TimeOutEnMs(Valeur));
    FTimeOut = Valeur;
}

// Takes ownership and destroys the base held before. DebutBlocSynchronisation needs one on MySQL.
void TKWEDAL::SetKWEDatabaseSynchro(std::unique_ptr<TKWEDataBase> Base)
{
    FKWEDatabaseSynchro = std::move(Base);
}

// The builders below write comparisons such as CODE = null from plain literals and count on this
// step to turn them into a form that finds null columns. It must see the whole statement, WHERE
// included.
void TKWEDAL::AdapterRequete(QString& Requete)
{
    AppliquerRegle(rdConditionNull, Requete);
}

// Only lowers the flag, so that MarquerDebutBlocTransactionnel accepts a new block; nothing is
// sent to the server and the block number stays.
void TKWEDAL::AnnulerBlocTransactionnel()
{
    FBlocTransactionnelActif = false;
}

bool TKWEDAL::NomsEntreBackquotes(bool /*PourTable*/) const
{
    return NomMoteur() == QLatin1String("MySQL");
}

// Blocks do not nest: a second start throws before anything changes. The number grows at each
// start, so two blocks of one engine can be told apart.
void TKWEDAL::MarquerDebutBlocTransactionnel()
{
    if (FBlocTransactionnelActif)
        throw TKWEDALException(QStringLiteral("Bloc transactionnel est déjà actif !"));
    FBlocTransactionnelActif = true;
    ++FNumeroBloc;
}

void TKWEDAL::DebutBlocSynchronisation()
{
    // Other engines ignore the call, so a caller can bracket its work without asking which engine
    // it has. On MySQL a block already open or a missing synchronisation base is an error.
    if (NomMoteur() != QLatin1String("MySQL"))
        return;
    if (FBlocSynchronisationActif)
        throw TKWEDALException(QStringLiteral("Le bloc de synchronisation est déjà actif !"));
    if (!FKWEDatabaseSynchro)
        throw TKWEDALException(QStringLiteral("La base de synchronisation n'a pas été renseignée !"));
    FBlocSynchronisationActif = true;
    FKWEDatabaseSynchro->DebutBlocTransactionnel(false);
}

void TKWEDAL::FinBlocSynchronisation()
{
    if (NomMoteur() != QLatin1String("MySQL") || !FKWEDatabaseSynchro)
        return;
    if (!FBlocSynchronisationActif)
        throw TKWEDALException(QStringLiteral("Le bloc de synchronisation n'est pas activé !"));
    // Lowered before the base closes its transaction, so a failure there does not leave this
    // engine refusing the next synchronisation block.
    FBlocSynchronisationActif = false;
    FKWEDatabaseSynchro->FinBlocTransactionnel();
}

// A table CLIENT becomes `CLIENT` on MySQL and [CLIENT] elsewhere, which lets a name that is also
// a reserved word be used.
QString TKWEDAL::NomTableMotReserve(const QString& NomTable) const
{
    return NomsEntreBackquotes(true) ? QLatin1Char('`') + NomTable + QLatin1Char('`')
                                     : QLatin1Char('[') + NomTable + QLatin1Char(']');
}

QString TKWEDAL::NomChampMotReserve(const QString& NomChamp) const
{
    return NomsEntreBackquotes(false) ? QLatin1Char('`') + NomChamp + QLatin1Char('`')
                                      : QLatin1Char('[') + NomChamp + QLatin1Char(']');
}

// ---- Literals and assignment ----

QString TKWEDAL::RecupererValeurChamp(TField& F, bool GererCaractereEchap)
{
    // A null field goes down as an empty text. ValeurChamp can still tell it from a real empty
    // text, since it asks F.IsNull() itself.
    return ValeurChamp(F, F.IsNull() ? QString() : F.AsString(), GererCaractereEchap);
}

// Turns a text into the SQL literal for this field. The tests run in order: what an empty text
// means for the column, the word null, dates, then the general conversion by written type.
QString TKWEDAL::ValeurChamp(TField& F, const QString& Valeur, bool /*GererCaractereEchap*/)
{
    auto* ds = dynamic_cast<TKWEDataSet*>(F.DataSet());
    TKWEDataBase* base = ds ? BaseDe(*ds, FKWEDataBaseReliee) : FKWEDataBaseReliee;
    // Only an empty value needs the table's structure. A key column is left out of these rules, so
    // they never turn an empty key into null.
    if (ds && base && Valeur.isEmpty()) {
        const QString table = ds->NomTable(false);
        if (!base->ChampClePrimaire(table, F.FieldName())) {
            // A null field whose default is NULL stays null even where the column would accept an
            // empty text; the next test handles columns that refuse one.
            if (F.IsNull() && F.DefaultExpression() == QLatin1String("NULL"))
                return QStringLiteral("null");
            if (!base->ChaineVideAutorisee(table, F.FieldName()))
                return QStringLiteral("null");
        }
    }
    // Exact and in lower case: this is the word ValeurChampVariant passes for a cleared variant.
    // It is tested before the type, so it works for dates and numbers too.
    if (Valeur == QLatin1String("null"))
        return QStringLiteral("null");
    // The type of the stored column rather than that of the field: a date column read through a
    // text field still gets a date literal.
    const TFieldType type = TypeEcriture(F);
    if (type == ftDate || type == ftDateTime) {
        if (Valeur.isEmpty())
            return QStringLiteral("null");
        const TDateTime v = StrToDateTime(Valeur);
        KWEValSQL::VerifierDate(v);
        int a = 0, m = 0, j = 0;
        DecodeDate(v, a, m, j);
        // Day zero means a time without a date. The three parts are set to 0 to say so, while v is
        // passed whole because it carries the time.
        if (a == 1899 && m == 12 && j == 30)
            a = m = j = 0;
        return FormaterDateHeureSQL(a, m, j, v);
    }
    // Texts are never escaped here: the MySQL escaping of a whole statement's literals is done
    // once, when the engine adapts the statement (AdapterRequeteMySQL).
    return KWEValSQL::ValeurChamp(type, Valeur);
}

// Gives one value per entry, in the same order. Text is converted to the kind of its stored column
// where it can be read that way; other values pass as they are.
std::vector<Variant> TKWEDAL::ValeursParametresStockees(const TKWEQueryInfos& QueryInfos)
{
    std::vector<Variant> valeurs;
    valeurs.reserve(QueryInfos.ChampsValeurs.size());
    for (const TChampValeur& cv : QueryInfos.ChampsValeurs) {
        // The original goes in first and is replaced only by a successful conversion, so a text
        // that cannot be read stays as it came and the positions never shift.
        valeurs.push_back(cv.Valeur);
        if (cv.Valeur.Type() != TVarType::String)
            continue;
        // Checked before the column is looked at, so a text without a column name is covered too.
        KWEValSQL::VerifierSansCaractereNul(cv.Valeur.ToString());
        if (cv.Champ.isEmpty())
            continue;
        TFieldType stockage = ftUnknown;
        // The first named table that knows the column decides; later ones are not asked. If none
        // does, stockage stays ftUnknown and the text is kept.
        for (const QString& table : QueryInfos.Tables)
            if (stockage == ftUnknown && !table.trimmed().isEmpty())
                stockage = TypeStockage(table, cv.Champ);
        const QString texte = cv.Valeur.ToString().trimmed();
        if (texte.isEmpty())
            continue;
        try {
            switch (stockage) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftLargeint:
            case ftAutoInc: {
                // The text " 42 " becomes the integer 42; "4x" is refused without an exception and
                // remains text.
                int64_t v = 0;
                if (TryStrToInt64(texte, v))
                    valeurs.back() = Variant(qint64(v));
                break;
            }
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                // The decimal point is changed to a comma before the conversion: 12.5 is handed
                // over as 12,5.
                valeurs.back() = stockage == ftFloat
                                     ? Variant(StrToFloat(QString(texte).replace(QLatin1Char('.'), QLatin1Char(','))))
                                     : Variant(StrToCurr(QString(texte).replace(QLatin1Char('.'), QLatin1Char(','))));
                break;
            case ftBoolean: {
                // The six spellings listed are converted; anything else, such as 2, stays text.
                const QString u = texte.toUpper();
                if (u == QLatin1String("VRAI") || u == QLatin1String("TRUE") || u == QLatin1String("-1") || u == QLatin1String("1"))
                    valeurs.back() = Variant(true);
                else if (u == QLatin1String("FAUX") || u == QLatin1String("FALSE") || u == QLatin1String("0"))
                    valeurs.back() = Variant(false);
                break;
            }
            case ftDate:
            case ftDateTime: valeurs.back() = Variant::FromDate(StrToDateTime(texte)); break;
            default: break;
            }
        } catch (const EConvertError&) {
            // not a value of the column's kind: given as it is, the base answers
        }
    }
    return valeurs;
}

// Finds the type a value must be written in. Text fields alone are looked up, since a text field
// may stand over a number, boolean or date column; other fields answer with their own type.
TFieldType TKWEDAL::TypeEcriture(TField& F)
{
    const TFieldType type = F.DataType();
    if (type != ftString && type != ftWideString && type != ftMemo && type != ftWideMemo)
        return type;
    auto* ds = dynamic_cast<TKWEDataSet*>(F.DataSet());
    if (!ds)
        return type;
    QString table;
    try {
        table = ds->NomTable(false);
    } catch (const std::exception&) {
        // Without a usable table name there is no column to look up, so the field's own type is
        // the answer instead of an error.
        return type;
    }
    if (table.isEmpty())
        return type;
    // The stored type wins only for numbers, booleans and dates. An unknown column, a text or a
    // binary one keeps the field's type.
    switch (const TFieldType stockage = TypeStockage(table, F.FieldName())) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftBoolean:
    case ftDate:
    case ftDateTime: return stockage;
    default: return type;
    }
}

QString TKWEDAL::ValeurChampVariant(TField& F, const Variant& Valeur, bool GererCaractereEchap)
{
    // Passing the word null, not an empty text, avoids the rules on empty values: a cleared
    // variant is null whatever the column allows.
    if (Valeur.IsClear())
        return ValeurChamp(F, QStringLiteral("null"), GererCaractereEchap);
    // A date written as a date: its literal straight from its parts, as ValeurChamp would write
    // it from the date's text read back.
    if (Valeur.Type() == TVarType::Date) {
        int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0;
        const TFieldType type = TypeEcriture(F);
        // A date no base holds (before the year 100, after 9999) is refused before it is written,
        // never read back from its text as another date (a year of five digits cut to four).
        if (type == ftDate || type == ftDateTime)
            KWEValSQL::VerifierDate(Valeur.ToDate());
        if ((type == ftDate || type == ftDateTime) && PartiesDeDateDAL(Valeur.ToDate(), a, m, j, h, n, s)) {
            TDateTime date = 0;
            // When the three parts are 0 there is nothing to encode and date stays 0, which is day
            // zero.
            if ((a != 0 || m != 0 || j != 0) && !TryEncodeDate(a, m, j, date))
                return ValeurChamp(F, KWEVariant::ConvertirEnChaine(Valeur), GererCaractereEchap);
            const TDateTime heure = EncodeTime(h, n, s, 0);
            // In a TDateTime the fraction counts away from zero, even before 30/12/1899.
            // 29/12/1899 at 06:00 is -1.25: the day gives -1 and the quarter of a day is
            // subtracted. Adding it would give -0.75, another moment.
            return FormaterDateHeureSQL(a, m, j, date >= 0 ? date + heure : date - heure);
        }
    }
    return ValeurChamp(F, KWEVariant::ConvertirEnChaine(Valeur), GererCaractereEchap);
}

void TKWEDAL::AttribuerValeurChamp(TField& Field, const QString& Valeur)
{
    // Called for every value of a fill: nothing here copies the text unless the type needs it.
    if (Valeur.size() == 4 && Valeur.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        Field.Clear();
        return;
    }
    // Only the word NULL, in any case, is taken out above. A caller whose text is known to be a
    // real value can use AttribuerTexteChamp directly, where those four letters are ordinary text.
    AttribuerTexteChamp(Field, Valeur);
}

void TKWEDAL::AttribuerTexteChamp(TField& Field, const QString& Valeur)
{
    // True for an empty text as well, as the loop then finds nothing. In the cases below, blank
    // text gives 0 in a number field and clears a date field.
    const auto estBlanc = [&Valeur] {
        for (const QChar c : Valeur)
            if (!c.isSpace())
                return false;
        return true;
    };
    switch (Field.DataType()) {
    case ftString:
    case ftWideString: {
        // Trailing blanks are cut, "AB  " giving "AB", except in a field of size 1 or for a value
        // that is a single space, where the blank is the value. The dataset can also refuse the
        // trim as a whole or for one field.
        bool trim = Field.Size() > 1 && Valeur != QLatin1String(" ");
        if (auto* ds = dynamic_cast<TKWEDataSet*>(Field.DataSet()))
            trim = trim && !ds->IgnorerTrimRight && !ds->IgnorerTrimRightSurChamp(Field.FieldName());
        Field.SetAsString(trim ? TrimRight(Valeur) : Valeur);
        break;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
        int64_t v = 0;
        // Blank text is accepted and stored as 0. The words for true and false are tried only
        // after this, so the usual numeric text pays nothing for them.
        if (TryStrToInt64(Valeur.trimmed(), v) || estBlanc()) {
            Field.SetAsLargeInt(v);
            break;
        }
        const QString u = Valeur.trimmed().toUpper();
        if (u == QLatin1String("TRUE") || u == QLatin1String("VRAI"))
            Field.SetAsInteger(1);
        else if (u == QLatin1String("FALSE") || u == QLatin1String("FAUX"))
            Field.SetAsInteger(0);
        else
            throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(Valeur));
        break;
    }
    case ftBoolean: {
        const QString u = Valeur.toUpper();
        // Only these three spellings are false. Anything else is true, -1 and an empty text
        // included.
        Field.SetAsBoolean(!(u == QLatin1String("0") || u == QLatin1String("FALSE") || u == QLatin1String("FAUX")));
        break;
    }
    case ftFloat:
        Field.SetAsFloat(estBlanc() ? 0.0 : StrToFloat(QString(Valeur).replace(QLatin1Char('.'), QLatin1Char(','))));
        break;
    case ftCurrency:
        Field.SetAsCurrency(estBlanc() ? Currency() : StrToCurr(QString(Valeur).replace(QLatin1Char('.'), QLatin1Char(','))));
        break;
    case ftBCD:
        Field.SetAsCurrency(estBlanc() ? Currency() : StrToCurr(Valeur));
        break;
    case ftDate:
    case ftDateTime:
        // A blank date clears the field; storing 0 would show 30/12/1899 instead of no date.
        if (estBlanc())
            Field.Clear();
        else
            Field.SetAsDateTime(StrToDateTime(Valeur));
        break;
    case ftBlob:
    case ftMemo:
    case ftWideMemo:
        // Stored exactly as received: trailing blanks belong to the content of a memo or a binary
        // field.
        Field.SetAsString(Valeur);
        break;
    case ftLargeint:
        Field.SetAsLargeInt(estBlanc() ? 0 : StrToInt64(Valeur.trimmed()));
        break;
    default:
        throw TKWEDALException(QStringLiteral("Champ: \"%1\". Type de champ inexistant !").arg(Field.FieldName()));
    }
}

// ---- Statements ----

void TKWEDAL::RemplirChamps(TKWEDataSet& KWEDataSet, const QString& ChampsARemplir)
{
    // The select is built without adaptation and passed as it is to ExecuterSQL, together with the
    // dataset to fill.
    const QString requete = ConstruireRequeteSelect(KWEDataSet, ChampsARemplir, false);
    ExecuterSQL(KWEDataSet, requete, false, false, true, false);
}

void TKWEDAL::EnvoyerRequeteInsert(TKWEDataSet& KWEDataSet, Variant& ArrayValeurChamps)
{
    EnvoyerRequete(ConstruireRequeteInsert(KWEDataSet, ArrayValeurChamps));
}

void TKWEDAL::EnvoyerRequeteUpdate(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                                   const TStringList& ChampsClePrimaireModifies, Variant& ArrayValeurChamps)
{
    EnvoyerRequete(ConstruireRequeteUpdate(KWEDataSet, ChampsModifies, ArrayValeurChamps, ChampsClePrimaireModifies));
}

void TKWEDAL::EnvoyerRequeteDelete(TKWEDataSet& KWEDataSet)
{
    EnvoyerRequete(ConstruireRequeteDelete(KWEDataSet));
}

// The column list is the caller's if given, else the persistent fields, else *. Adapter is false
// for callers that append a WHERE: they adapt the finished statement once, so that the conditions
// are rewritten as well.
QString TKWEDAL::ConstruireRequeteSelect(TKWEDataSet& DS, const QString& Champs, bool Adapter)
{
    QString liste = Champs;
    if (liste.isEmpty()) {
        QStringList noms;
        // Default fields are made from the result itself, so they cannot say what to ask for; the
        // list is then *.
        if (DS.FieldCount() > 0 && !DS.DefaultFields()) {
            for (int i = 0; i < DS.FieldCount(); ++i) {
                TField* f = DS.Fields()[i];
                // Calculated and lookup fields have no column in the table, so naming them would
                // make the statement fail.
                if (f->FieldKind() != fkData)
                    continue;
                // Without the quotes, a name like DATE-FIN would be read as a subtraction.
                noms << (f->FieldName().contains(QLatin1Char('-')) ? QLatin1Char('`') + f->FieldName() + QLatin1Char('`')
                                                                    : f->FieldName());
            }
        }
        liste = noms.isEmpty() ? QStringLiteral("*") : noms.join(QLatin1Char(','));
    }
    QString r = QStringLiteral("sELECT %1 FROM %2").arg(liste, NomTableMotReserve(DS.NomTable(false)));
    if (Adapter)
        AdapterRequete(r);
    return r;
}

// With keys CODE;ANNEE and an array of two values, entry 0 goes to CODE and entry 1 to ANNEE,
// joined by AND. A value that is not an array is used for every key.
QString TKWEDAL::ConstruireRequeteDetail(TKWEDataSet& DS, const QString& ChampsCle, const Variant& ValeursCle)
{
    const QStringList cles = ChampsCle.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList conditions;
    for (int i = 0; i < cles.size(); ++i) {
        TField* f = DS.FieldByName(cles[i].trimmed());
        const Variant v = ValeursCle.IsArray() ? ElementTableau(ValeursCle, i) : ValeursCle;
        conditions << QStringLiteral("%1 = %2").arg(f->FieldName(), ValeurChampVariant(*f, v, true));
    }
    // The select is taken unadapted and the whole text adapted at the end, because the conditions
    // may hold comparisons with null.
    QString r = QStringLiteral("%1 WHERE %2").arg(ConstruireRequeteSelect(DS, QString(), false),
                                                    conditions.join(QStringLiteral(" AND ")));
    AdapterRequete(r);
    return r;
}

// Reads several records by key, each entry of Liste being one key. One key field gives CODE IN
// (1,2); several give one group per record, (A=1 AND B=2) OR (A=1 AND B=3).
QString TKWEDAL::ConstruireRequeteEnregistrements(TKWEDataSet& DS, const QString& ChampsCle, const TStringList& Liste)
{
    QString where;
    if (ChampsCle.contains(QLatin1Char(';'))) {
        const QStringList cles = ChampsCle.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList groupes;
        for (int n = 0; n < Liste.Count(); ++n) {
            const QStringList valeurs = Liste[n].split(KSepCle);
            QStringList termes;
            for (int i = 0; i < cles.size(); ++i) {
                TField* f = DS.FieldByName(cles[i]);
                // value(i) gives an empty text when the entry holds fewer parts than there are key
                // fields, instead of reading past the end; ValeurChamp then decides between empty
                // and null.
                termes << QStringLiteral("%1=%2").arg(f->FieldName(), ValeurChamp(*f, valeurs.value(i), true));
            }
            groupes << QLatin1Char('(') + termes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        where = groupes.join(QStringLiteral(" OR "));
    } else {
        TField* f = DS.FieldByName(ChampsCle);
        QStringList litteraux;
        for (int n = 0; n < Liste.Count(); ++n)
            litteraux << ValeurChamp(*f, QString(Liste[n]).remove(KSepCle), true);
        where = QStringLiteral("%1 IN (%2)").arg(f->FieldName(), litteraux.join(QLatin1Char(',')));
    }
    QString r = QStringLiteral("%1 WHERE %2").arg(ConstruireRequeteSelect(DS, QString(), false), where);
    AdapterRequete(r);
    return r;
}

// Builds the literal insert. Names and values are appended in the same pass, which keeps them at
// matching positions. With an array, values are taken by field index; without one, each field
// gives its own.
QString TKWEDAL::ConstruireRequeteInsert(TKWEDataSet& DS, const Variant& Valeurs)
{
    QStringList noms, valeurs;
    for (int i = 0; i < DS.FieldCount(); ++i) {
        TField* f = DS.Fields()[i];
        // The counter is left for the server to number, unless ChampAutoIncForce asks to write it.
        // PlanInsertion applies the same test, and both must write the same columns.
        if (f->FieldKind() != fkData || (EstChampAutoInc(DS, *f) && !DS.ChampAutoIncForce))
            continue;
        noms << NomChampMotReserve(f->FieldName());
        valeurs << (Valeurs.IsArray() ? ValeurChampVariant(*f, ElementTableau(Valeurs, i), true)
                                      : RecupererValeurChamp(*f, true));
    }
    QString r = QStringLiteral("iNSERT INTO %1 (%2) VALUES (%3)")
                    .arg(NomTableMotReserve(DS.NomTable(false)), noms.join(QLatin1Char(',')),
                         valeurs.join(QLatin1Char(',')));
    AdapterRequete(r);
    return r;
}

QString TKWEDAL::ConstruireRequeteUpdate(TKWEDataSet& DS, const QString& ChampsModifies, const Variant& Valeurs,
                                         const TStringList& ChampsClePrimaireModifies)
{
    QStringList affectations;
    // ChampsModifies is a comma list. Names that are unknown, not data fields or counters are
    // skipped; unlike in the insert, ChampAutoIncForce does not bring the counter back.
    for (const QString& nom : ChampsModifies.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TField* f = DS.FindField(nom.trimmed());
        if (!f || f->FieldKind() != fkData || EstChampAutoInc(DS, *f))
            continue;
        // The array is indexed by the field's place in the dataset, not by its place in
        // ChampsModifies.
        affectations << QStringLiteral("%1 = %2").arg(NomChampMotReserve(f->FieldName()),
                                                       ValeurChampVariant(*f, ElementTableau(Valeurs, f->Index()), true));
    }
    QString r = QStringLiteral("uPDATE %1 SET %2 WHERE %3")
                    .arg(NomTableMotReserve(DS.NomTable(false)), affectations.join(QLatin1Char(',')),
                         ConstruireClauseWhereUpdate(DS, Valeurs, ChampsClePrimaireModifies));
    AdapterRequete(r);
    return r;
}

// Whether d is the double nearest to a decimal of at most four decimals and fewer than 15
// digits: that decimal is then d's 15-digit text (15-digit decimals lie several units of the
// last place apart), which reads back as d. Found without writing the text.
bool ReelDecimalCourtDAL(double d)
{
    // The powers are tried from no decimal up to four. 12.34 passes at 100: 1234 / 100 gives the
    // same double. 0.30000000000000004 fails at all five, as the nearest candidate, 0.3, is
    // another double.
    constexpr double KPuissances[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    for (const double p : KPuissances) {
        const double m = d * p;
        // Written as a negation so that NaN and infinity, for which the comparison is false, are
        // refused too.
        if (!(std::fabs(m) < 1e14))
            return false;
        if (std::nearbyint(m) / p == d)
            return true;
    }
    return false;
}

namespace {
// The bound value of a double as the literal the engine base writes for it (15 significant
// digits): when those digits read back as the value itself, the literal stands for exactly this
// double (a value halfway between two 15-digit decimals never reads back as itself), bound as
// the integer its text is when it has no fraction and stays clear of the exponent form.
bool ReelLieDAL(double d, TValeurInseree& Valeur)
{
    // No bound form exists for NaN or infinity, so the caller has to go through the literal.
    if (!std::isfinite(d))
        return false;
    if (!ReelDecimalCourtDAL(d)) {
        // The 15-digit text reads back as d exactly when d's shortest text that reads back as d
        // has at most 15 digits (d then lies nearer that text than half a unit of its 15th digit,
        // and no text of 15 digits reads back as d otherwise): counted without reading it back.
        char texte[40];
        // Without a precision, to_chars writes the shortest text that reads back as d. The
        // scientific form puts every significant digit before the e: 3.0000000000000004e-01 has 17
        // and is refused, 1.2345e-01 has 5 and passes.
        const auto ecrit = std::to_chars(texte, texte + sizeof texte, d, std::chars_format::scientific);
        if (ecrit.ec != std::errc())
            return false;
        const char* const exposant = std::find(texte, ecrit.ptr, 'e');
        const auto chiffres = std::count_if(static_cast<const char*>(texte), exposant, [](char c) { return c >= '0' && c <= '9'; });
        if (chiffres > 15)
            return false;
    }
    // A double without fraction is written without a point, and the server reads that as an
    // integer: 3.0 is bound as the integer 3. From 1e14 on it is left to the literal.
    if (d == std::trunc(d)) {
        if (std::fabs(d) >= 1e14)
            return false;
        Valeur.Genre = TValeurInseree::vlEntier;
        Valeur.Entier = qint64(d);
        return true;
    }
    Valeur.Genre = TValeurInseree::vlReel;
    Valeur.Reel = d;
    return true;
}

// The bound value of a field's value where its literal is plainly that value: an integer into
// an integer field, a text into a text or memo field (neither empty nor the word "null", which
// the literal writes as null), a float into a float field when its literal reads back as itself.
bool ValeurDirecte(const TField& F, TFieldType TypeEcrit, const Variant& V, TValeurInseree& Valeur)
{
    // When the column is stored as another kind than the field shows, the value needs the
    // conversion that the literal path makes.
    if (TypeEcrit != F.DataType())
        return false;
    switch (V.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
        // 64-bit and boolean fields are not bound directly here; a false result sends them to the
        // literal path.
        if (!IsIntegerType(F.DataType()) || F.DataType() == ftLargeint || F.DataType() == ftBoolean)
            return false;
        Valeur.Genre = TValeurInseree::vlEntier;
        Valeur.Entier = V.ToInt64();
        return true;
    case TVarType::String: {
        const bool memo = F.DataType() == ftMemo || F.DataType() == ftWideMemo;
        if (F.DataType() != ftString && F.DataType() != ftWideString && !memo)
            return false;
        QString t = V.ToString();
        // Both cases depend on rules kept in ValeurChamp, so they are left to it.
        if (t.isEmpty() || t == QLatin1String("null"))
            return false;
        Valeur.Genre = TValeurInseree::vlTexte;
        Valeur.Texte = memo ? KWEMemo::Formater(t) : std::move(t);
        // Checked after the memo formatting, since the formatted text is the one that is bound.
        KWEValSQL::VerifierSansCaractereNul(Valeur.Texte);
        return true;
    }
    case TVarType::Double:
        if (F.DataType() != ftFloat)
            return false;
        return ReelLieDAL(V.ToDouble(), Valeur);
    default: return false;
    }
}

// The key fields of a dataset's table, as the UPDATE and DELETE statements find its rows.
QString TexteClesDAL(TKWEDataSet& DS, TKWEDataBase* Base)
{
    // The keys declared on the dataset come before those known to the base. The result stays one
    // text, so that a plan can store it and compare it at once. It is empty when neither gives a
    // key.
    QString cles = DS.ChampsClePrimaire();
    if (cles.isEmpty() && Base)
        cles = Base->ObtenirChampsClePrimaire(DS.NomTable(false));
    return cles;
}

int GenreChampDAL(const TField& F)
{
    // Packs kind and type in one number for a quick comparison: kind 1 with type 4 gives 1004. Two
    // pairs stay distinct as long as type numbers are below 1000.
    return int(F.FieldKind()) * 1000 + int(F.DataType());
}

// Bounds the list, which runs from the most to the least recently used plan.
constexpr size_t KPlansRetenusDAL = 8;
}   // namespace

// Fills Insertion from the plan: table, fields, names and values in column order. False means that
// some value has no bound form; the table and fields are filled by then, but the values are
// incomplete.
bool TKWEDAL::ConstruireInsertionPreparee(TKWEDataSet& DS, const Variant& Valeurs, TInsertionPreparee& Insertion)
{
    // The plan belongs to FPlans. The reference must not be kept past the next plan retained or a
    // call to OublierPlans, either of which can destroy it.
    const TPlanEcriture& plan = PlanInsertion(DS);
    Insertion.Table = plan.Table;
    Insertion.Champs.clear();
    Insertion.NomsChamps.clear();
    for (const TPlanEcriture::TColonne& c : plan.Colonnes) {
        Insertion.Champs.push_back(DS.Fields()[c.Index]);
        Insertion.NomsChamps << c.Nom;
    }
    return ValeursDuPlan(plan, DS, Valeurs, Insertion.Valeurs);
}

// ---- Writing plans ----

TPlanEcriture* TKWEDAL::PlanRetenu(bool Modification, TKWEDataSet& DS, const QString& Table,
                                   const QString& ChampsModifies, const QString& Cles)
{
    const int n = DS.FieldCount();
    for (size_t k = 0; k < FPlans.size(); ++k) {
        const TPlanEcriture& p = *FPlans[k];
        // Everything a plan's content depends on and that is cheap to compare comes first. A
        // change of counter or of ChampAutoIncForce alters the list of columns, so it makes the
        // plan unusable.
        if (p.Modification != Modification || p.DataSet != &DS || p.Champs.size() != size_t(n) || p.Table != Table
            || p.ChampsModifies != ChampsModifies || p.Cles != Cles || p.ChampAutoIncForce != DS.ChampAutoIncForce
            || p.ChampAutoInc != DS.ChampAutoInc())
            continue;
        // The dataset's address is not enough: its fields may have been rebuilt with the same
        // count. Each field must be the same object, of the same kind and type, under the same
        // name.
        bool memes = true;
        for (int i = 0; i < n && memes; ++i) {
            const TField* f = DS.Fields()[i];
            memes = p.Champs[size_t(i)] == f && p.GenresChamps[size_t(i)] == GenreChampDAL(*f)
                    && p.NomsChamps[i] == f->FieldName();
        }
        if (!memes)
            continue;
        // Moves the plan found to the front and shifts the others by one: A, B, C with C found
        // becomes C, A, B. The least used plan therefore stays last, where RetenirPlan removes it.
        if (k > 0)
            std::rotate(FPlans.begin(), FPlans.begin() + qsizetype(k), FPlans.begin() + qsizetype(k) + 1);
        return FPlans.front().get();
    }
    return nullptr;
}

// Records the state that PlanRetenu compares; the caller has already set the table, changed fields
// and keys. A new condition in one of the two methods needs its counterpart in the other.
TPlanEcriture& TKWEDAL::RetenirPlan(std::unique_ptr<TPlanEcriture> Plan, TKWEDataSet& DS)
{
    Plan->DataSet = &DS;
    Plan->ChampAutoInc = DS.ChampAutoInc();
    Plan->ChampAutoIncForce = DS.ChampAutoIncForce;
    for (int i = 0; i < DS.FieldCount(); ++i) {
        const TField* f = DS.Fields()[i];
        Plan->Champs.push_back(f);
        Plan->NomsChamps << f->FieldName();
        Plan->GenresChamps.push_back(GenreChampDAL(*f));
    }
    // The new plan goes in front and the ninth is dropped from the end, so the one returned is
    // never the one removed.
    FPlans.insert(FPlans.begin(), std::move(Plan));
    if (FPlans.size() > KPlansRetenusDAL)
        FPlans.pop_back();
    return *FPlans.front();
}

// A plan keeps the stored column types and the form of an empty text, which PlanRetenu does not
// compare. After a change in a table's structure, this is what makes them be read again. The
// prepared statements go with them.
void TKWEDAL::OublierPlans()
{
    FPlans.clear();
    FInstructionsLiees.clear();
}

// Runs a statement with bound values and prepares each text once. False means that it could not be
// prepared or that its execution reported false, so the caller must use another way.
bool TKWEDAL::ExecuterLie(const QString& Texte, const std::vector<TValeurInseree>& Valeurs, bool Adapter)
{
    auto it = std::find_if(FInstructionsLiees.begin(), FInstructionsLiees.end(), [&](const TInstructionLieeRetenue& Retenue) {
        // Adapter is part of the key: the same text prepared with and without adaptation gives two
        // different statements.
        return Retenue.Adapter == Adapter && Retenue.Texte == Texte;
    });
    if (it == FInstructionsLiees.end()) {
        TInstructionLieeRetenue nouvelle{Texte, Adapter, nullptr};
        // A failed preparation is kept with a null Instruction. Later calls with that text then
        // return false at once instead of asking the server again for every row.
        try {
            nouvelle.Instruction = PreparerLie(Texte, Valeurs.size(), Adapter);
        } catch (const std::exception&) {
            nouvelle.Instruction.reset();   // kept as not preparable: the literal statement says why
        }
        constexpr size_t KInstructionsLieesRetenues = 32;
        // Room is made before the insertion, so at most 32 statements are held. The insertion
        // invalidates the iterator, which is why it is set again afterwards.
        if (FInstructionsLiees.size() >= KInstructionsLieesRetenues)
            FInstructionsLiees.pop_back();
        FInstructionsLiees.insert(FInstructionsLiees.begin(), std::move(nouvelle));
        it = FInstructionsLiees.begin();
    } else if (it != FInstructionsLiees.begin()) {
        std::rotate(FInstructionsLiees.begin(), it, it + 1);
        it = FInstructionsLiees.begin();
    }
    // The null test comes first: an entry that could not be prepared never reaches the execution.
    return it->Instruction && ExecuterInstructionLiee(*it->Instruction, Valeurs, Adapter);
}

bool TKWEDAL::ValeurLieeParametre(const TParam& P, TValeurInseree& Valeur)
{
    // A fresh value stands for null, so a null parameter needs nothing more.
    Valeur = TValeurInseree();
    if (P.IsNull())
        return true;
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    if (IsIntegerType(P.DataType())) {
        Valeur.Genre = TValeurInseree::vlEntier;
        Valeur.Entier = P.AsLargeInt();
        return true;
    }
    if (P.DataType() == ftFloat || IsCurrencyType(P.DataType())) {
        // The literal's 15 digits decide the value stored: read back as the server reads them.
        const double d = P.AsFloat();
        // Goes through the text on purpose: with 15 digits, 0.30000000000000004 is written as 0.3,
        // and that is the value to bind if the row is to match what the literal would have stored.
        return std::isfinite(d) && LitteralEnValeurLiee(jet.Reel(d), Valeur);
    }
    switch (P.DataType()) {
    case ftBoolean: return LitteralEnValeurLiee(jet.Booleen(P.AsBoolean()), Valeur);
    case ftDate:
    case ftDateTime: {
        // DATESERIAL of the calendar date, plus TIMESERIAL of the time in whole seconds when a
        // date-time has one. Before 30/12/1899 that sum is not the date's own value: literal.
        const TDateTime d = P.AsDateTime();
        KWEValSQL::VerifierDate(d);
        int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(d, a, m, j);
        // The time is read only for a date-time that has one. For a plain date the fraction is
        // ignored and h, n and s stay 0.
        if (P.DataType() == ftDateTime && double(d) != std::floor(double(d))) {
            if (double(d) < 0)
                return false;
            DecodeTime(d, h, n, s, ms);
        }
        return DateEnValeurLiee(a, m, j, h, n, s, Valeur);
    }
    case ftTime:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    // These types have no bound form here, and false hands them back to the caller.
    case ftBlob: return false;
    default:
        Valeur.Genre = TValeurInseree::vlTexte;
        Valeur.Texte = P.AsString();
        KWEValSQL::VerifierSansCaractereNul(Valeur.Texte);
        return true;
    }
}

TPlanEcriture::TColonne TKWEDAL::ColonnePlan(TField& F, int Index)
{
    TPlanEcriture::TColonne c;
    c.Index = Index;
    c.Nom = F.FieldName();
    c.TypeEcrit = TypeEcriture(F);
    // Both boolean literals are worked out once, when the plan is made, and rows then copy Vrai or
    // Faux. BooleenLie needs both to convert: a dialect that writes them as bare words gives
    // false, as LitteralEnValeurLiee accepts no such word.
    if (c.TypeEcrit == ftBoolean)
        c.BooleenLie = LitteralEnValeurLiee(ValeurChampVariant(F, Variant(true), true), c.Vrai)
                       && LitteralEnValeurLiee(ValeurChampVariant(F, Variant(false), true), c.Faux);
    return c;
}

TPlanEcriture& TKWEDAL::PlanInsertion(TKWEDataSet& DS)
{
    const QString table = DS.NomTable(false);
    // An insert has no changed fields and no keys, so both criteria are empty, as they are in the
    // plan saved below.
    if (TPlanEcriture* p = PlanRetenu(false, DS, table, QString(), QString()))
        return *p;
    auto plan = std::make_unique<TPlanEcriture>();
    plan->Table = table;
    for (int i = 0; i < DS.FieldCount(); ++i) {
        TField* f = DS.Fields()[i];
        if (f->FieldKind() != fkData || (EstChampAutoInc(DS, *f) && !DS.ChampAutoIncForce))
            continue;
        plan->Colonnes.push_back(ColonnePlan(*f, i));
    }
    // All columns are written: no column of an insert serves to find a row.
    plan->NbEcrites = plan->Colonnes.size();
    return RetenirPlan(std::move(plan), DS);
}

// Null means that no plan fits and the literal update has to be used: a key is being changed,
// nothing is left to write, or a key field is missing from the dataset.
TPlanEcriture* TKWEDAL::PlanModification(TKWEDataSet& DS, const QString& ChampsModifies,
                                         const TStringList& ChampsClePrimaireModifies)
{
    // A changed key needs its old value to find the row and its new one to be written, while a
    // plan takes both from the same array.
    if (ChampsClePrimaireModifies.Count() > 0)
        return nullptr;
    const QString table = DS.NomTable(false);
    const QString cles = TexteClesDAL(DS, BaseDe(DS, FKWEDataBaseReliee));
    if (TPlanEcriture* p = PlanRetenu(true, DS, table, ChampsModifies, cles))
        return p;
    auto plan = std::make_unique<TPlanEcriture>();
    plan->Modification = true;
    plan->Table = table;
    plan->ChampsModifies = ChampsModifies;
    plan->Cles = cles;
    for (const QString& nom : ChampsModifies.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TField* f = DS.FindField(nom.trimmed());
        if (!f || f->FieldKind() != fkData || EstChampAutoInc(DS, *f))
            continue;
        plan->Colonnes.push_back(ColonnePlan(*f, f->Index()));
    }
    // Marks the border in Colonnes: those before it go to SET, those after it to WHERE. Two
    // changed fields and one key give 2, with the key at index 2.
    plan->NbEcrites = plan->Colonnes.size();
    if (plan->NbEcrites == 0)
        return nullptr;
    const QStringList listeCles = cles.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& cle : listeCles) {
        TField* f = DS.FindField(cle.trimmed());
        if (!f)
            return nullptr;   // the literal statement raises the missing key field
        plan->Colonnes.push_back(ColonnePlan(*f, f->Index()));
    }
    // Without a key, all data fields serve to find the row, as in ConstruireClauseWhereUpdate:
    // both forms must look for the same one.
    if (listeCles.isEmpty())
        for (int i = 0; i < DS.FieldCount(); ++i)
            if (TField* f = DS.Fields()[i]; f->FieldKind() == fkData)
                plan->Colonnes.push_back(ColonnePlan(*f, i));
    return &RetenirPlan(std::move(plan), DS);
}

bool TKWEDAL::DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde, TValeurInseree& Valeur)
{
    TDateTime d = 0;
    // Three zeros mean no date and are left at 0. Any other date that does not exist, such as
    // 31/02, is refused.
    if ((Annee != 0 || Mois != 0 || Jour != 0) && !TryEncodeDate(Annee, Mois, Jour, d))
        return false;
    const TDateTime t = EncodeTime(Heure, Minute, Seconde, 0);
    // The sign rule is that of ValeurChampVariant. The engine's own literal is then parsed back: a
    // number or a quoted text can be bound, while a literal written as a function call gives
    // false.
    return LitteralEnValeurLiee(FormaterDateHeureSQL(Annee, Mois, Jour, d >= 0 ? d + t : d - t), Valeur);
}

// Tries to bind the variant from its own type, without writing a literal. False is no error:
// ValeursDuPlan then tries the literal.
bool TKWEDAL::ValeurTypee(const TPlanEcriture::TColonne& Colonne, const TField& F, const Variant& V,
                          TValeurInseree& Valeur)
{
    switch (V.Type()) {
    case TVarType::Empty:
    case TVarType::Null: Valeur.Genre = TValeurInseree::vlNull; return true;
    case TVarType::Boolean:
        if (!Colonne.BooleenLie)
            return false;
        Valeur = V.ToBool() ? Colonne.Vrai : Colonne.Faux;
        return true;
    case TVarType::Date: {
        // The literal is the date's text read back: its calendar date and its time in whole
        // seconds, the 30/12/1899 written as no date.
        int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0;
        // A date meant for a text column has no direct form, and neither has one whose text would
        // not read back the same way.
        if ((Colonne.TypeEcrit != ftDate && Colonne.TypeEcrit != ftDateTime) || !PartiesDeDateDAL(V.ToDate(), a, m, j, h, n, s))
            return false;
        KWEValSQL::VerifierDate(V.ToDate());
        return DateEnValeurLiee(a, m, j, h, n, s, Valeur);
    }
    case TVarType::Currency: {
        // Written through its decimal text as a double: raw / 10000 exactly while the raw value
        // is a whole double.
        if (F.DataType() != Colonne.TypeEcrit || (Colonne.TypeEcrit != ftCurrency && Colonne.TypeEcrit != ftBCD))
            return false;
        // Raw counts ten-thousandths: 12.3456 is 123456, and dividing by 10000 gives the nearest
        // double. From 2^53 on, an amount of about 900 billion, the integer itself might be
        // rounded first, so those go to the literal.
        const int64_t brut = V.ToCurrency().Raw();
        constexpr int64_t KEntierExact = int64_t(1) << 53;
        if (brut >= KEntierExact || brut <= -KEntierExact)
            return false;
        return ReelLieDAL(double(brut) / 10000.0, Valeur);
    }
    default: return ValeurDirecte(F, Colonne.TypeEcrit, V, Valeur);
    }
}

// Fills Sortie with one value per column of the plan, in the plan's order. One value that cannot
// be bound makes the whole row false, and Sortie must then not be used.
bool TKWEDAL::ValeursDuPlan(const TPlanEcriture& Plan, TKWEDataSet& DS, const Variant& Valeurs,
                            std::vector<TValeurInseree>& Sortie)
{
    Sortie.resize(Plan.Colonnes.size());
    const bool tableau = Valeurs.IsArray();
    // Shared by all calls so that a missing value can be referred to without being built each
    // time.
    static const Variant nul = Variant::Null();
    for (size_t k = 0; k < Plan.Colonnes.size(); ++k) {
        const TPlanEcriture::TColonne& c = Plan.Colonnes[k];
        TField* f = DS.Fields()[c.Index];
        TValeurInseree& v = Sortie[k];
        // Sortie may still hold the previous row, so the kind and the text are reset before
        // anything is written.
        v.Genre = TValeurInseree::vlNull;
        v.Texte.clear();
        if (!tableau && !Plan.Modification) {
            // An insert without values writes the fields' own.
            if (!LitteralEnValeurLiee(RecupererValeurChamp(*f, true), v))
                return false;
        } else {
            // Same answer as ElementTableau, but by reference: nothing is copied for each value of
            // each row. An update called without an array gets null for every column.
            const Variant& val = tableau && size_t(c.Index) < Valeurs.Items().size() ? Valeurs.Items()[size_t(c.Index)] : nul;
            // An empty text is written as the structure says (an empty text, or null): the
            // same on every row.
            const bool texteVide = val.Type() == TVarType::String && val.ToString().isEmpty()
                && f->DefaultExpression() != QLatin1String("NULL");
            // The first empty text of a column goes through the full rules and its result is kept
            // in the plan; the following rows copy it. A field whose default is NULL is left out
            // of this, because its answer also depends on whether the field is null.
            if (texteVide && c.TexteVide) {
                v = *c.TexteVide;
            } else {
                // The direct form is tried first as it writes no text; the literal is built and
                // parsed only when that fails.
                if (!ValeurTypee(c, *f, val, v) && !LitteralEnValeurLiee(ValeurChampVariant(*f, val, true), v))
                    return false;
                if (texteVide)
                    c.TexteVide = v;
            }
        }
        // A column compared with null finds the row with IS NULL in the literal statement.
        if (k >= Plan.NbEcrites && v.Genre == TValeurInseree::vlNull)
            return false;
    }
    return true;
}

// Writes the statement with markers in place of values. Markers are numbered from 1 in the order
// of Colonnes, so marker k + 1 receives entry k of what ValeursDuPlan fills.
QString TKWEDAL::TextePlan(const TPlanEcriture& Plan, const std::function<QString(int)>& Parametre)
{
    QStringList ecrites, cles;
    for (size_t k = 0; k < Plan.Colonnes.size(); ++k) {
        const QString nom = NomChampMotReserve(Plan.Colonnes[k].Nom);
        // An insert lists names alone. An update writes name = marker into one of two lists: with
        // NbEcrites at 2, columns 0 and 1 go to SET and column 2 to WHERE.
        if (!Plan.Modification)
            ecrites << nom;
        else
            (k < Plan.NbEcrites ? ecrites : cles) << QStringLiteral("%1 = %2").arg(nom, Parametre(int(k) + 1));
    }
    QString r;
    if (Plan.Modification)
        r = QStringLiteral("uPDATE %1 SET %2 WHERE %3")
                .arg(NomTableMotReserve(Plan.Table), ecrites.join(QLatin1Char(',')), cles.join(QStringLiteral(" AND ")));
    else {
        QStringList marques;
        for (size_t k = 0; k < Plan.Colonnes.size(); ++k)
            marques << Parametre(int(k) + 1);
        r = QStringLiteral("iNSERT INTO %1 (%2) VALUES (%3)")
                .arg(NomTableMotReserve(Plan.Table), ecrites.join(QLatin1Char(',')), marques.join(QLatin1Char(',')));
    }
    AdapterRequete(r);
    return r;
}

// Numbers its markers like TextePlan, so NomsChamps and Valeurs of the insertion must keep the
// same order.
QString TKWEDAL::RequeteInsertionPreparee(const TInsertionPreparee& Insertion, const std::function<QString(int)>& Parametre)
{
    QStringList noms, marques;
    for (int i = 0; i < Insertion.NomsChamps.size(); ++i) {
        noms << NomChampMotReserve(Insertion.NomsChamps[i]);
        marques << Parametre(i + 1);
    }
    QString r = QStringLiteral("iNSERT INTO %1 (%2) VALUES (%3)")
                    .arg(NomTableMotReserve(Insertion.Table), noms.join(QLatin1Char(',')), marques.join(QLatin1Char(',')));
    AdapterRequete(r);
    return r;
}

// Recovers the value from a literal, so that it can be bound as the server would have read it.
// Null, one quoted text or one plain number is accepted; anything else gives false and must be
// sent as text.
bool TKWEDAL::LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const
{
    Valeur = TValeurInseree();
    const qsizetype n = Litteral.size();
    if (Litteral.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return true;
    if (n >= 2 && Litteral.front() == QLatin1Char('\'') && Litteral.back() == QLatin1Char('\'')) {
        // A quoted text: doubled quotes inside, nothing after the closing one.
        QString texte;
        texte.reserve(n - 2);
        for (qsizetype i = 1; i < n - 1; ++i) {
            const QChar c = Litteral[i];
            if (c == QLatin1Char('\'')) {
                // An inner quote must be followed by another: 'L''eau' gives L'eau. A lone one
                // means that the text ended earlier, as in 'a' & 'b', so this is an expression and
                // not a single literal.
                if (i + 1 >= n - 1 || Litteral[i + 1] != QLatin1Char('\''))
                    return false;
                ++i;
            }
            texte += c;
        }
        Valeur.Genre = TValeurInseree::vlTexte;
        Valeur.Texte = std::move(texte);
        return true;
    }
    // A decimal number as the server reads it: digits with an optional sign, an integer unless
    // it holds a point or an exponent.
    qsizetype i = 0;
    const auto signe = [&] {
        if (i < n && (Litteral[i] == QLatin1Char('-') || Litteral[i] == QLatin1Char('+')))
            ++i;
    };
    // Reads a run of ASCII digits; false when there is none.
    const auto chiffres = [&] {
        const qsizetype debut = i;
        while (i < n && Litteral[i] >= QLatin1Char('0') && Litteral[i] <= QLatin1Char('9'))
            ++i;
        return i > debut;
    };
    // A sign is optional, but digits are required at the start, after a point and after an
    // exponent. -12, 3.5 and 1E5 pass; .5 and 5. do not.
    signe();
    if (!chiffres())
        return false;
    bool reel = false;
    if (i < n && Litteral[i] == QLatin1Char('.')) {
        reel = true;
        ++i;
        if (!chiffres())
            return false;
    }
    if (i < n && (Litteral[i] == QLatin1Char('E') || Litteral[i] == QLatin1Char('e'))) {
        reel = true;
        ++i;
        signe();
        if (!chiffres())
            return false;
    }
    // Something follows the number, as in 1+2, so the text is no single value.
    if (i != n)
        return false;
    bool ok = false;
    if (!reel) {
        // 9223372036854775807 is the last integer to fit; one more fails here and is read as a
        // real below.
        Valeur.Entier = Litteral.toLongLong(&ok);
        if (ok) {
            Valeur.Genre = TValeurInseree::vlEntier;
            return true;
        }
        // Beyond 64 bits the server reads a real.
    }
    Valeur.Reel = Litteral.toDouble(&ok);
    if (!ok)
        return false;
    Valeur.Genre = TValeurInseree::vlReel;
    return true;
}

// ---- Detail rows and single records ----

std::unique_ptr<TKWEDAL::TLignesLues> TKWEDAL::LireLignes(const QString& /*Requete*/)
{
    // An engine that does not supply its own reading gets this error from RenseignerTableDetail
    // and ChargerEnregistrement, both of which call this method.
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !")
                               .arg(QStringLiteral("LireLignes"), NomMoteur()));
}

namespace {
// Rows from the base go into the dataset as a fill, its read-only state lifted meanwhile.
void TransfererEnAlimentation(TKWEDAL::TLignesLues& Lignes, TKWEDataSet& KWEDataSet)
{
    const bool lectureSeule = KWEDataSet.ReadOnly();
    TDrapeau alimentation(KWEDataSet.EnAlimentation, true);
    TCompteursDeLaBase compteurs(KWEDataSet);
    // The fill writes into the dataset, which a read-only one would refuse. Both exits put back
    // the state found on entry.
    KWEDataSet.SetReadOnly(false);
    try {
        KWEDataSet.RunFill([&] { Lignes.Transferer(KWEDataSet); });
    } catch (...) {
        KWEDataSet.SetReadOnly(lectureSeule);
        throw;
    }
    KWEDataSet.SetReadOnly(lectureSeule);
}
}   // namespace

// The statement comes back already adapted, so only the final touch for reading is left. The rows
// read live until the end of the transfer, then are freed.
void TKWEDAL::RenseignerTableDetail(TKWEDataSet& KWEDataSet, const QString& ChampsCle, Variant& ValeursCle)
{
    QString requete = ConstruireRequeteDetail(KWEDataSet, ChampsCle, ValeursCle);
    FinaliserRequeteLecture(requete);
    TransfererEnAlimentation(*LireLignes(requete), KWEDataSet);
}

bool TKWEDAL::ChargerEnregistrement(TKWEDataSet& KWEDataSet, const QString& ChampsIndex,
                                    const std::vector<Variant>& KeyValues)
{
    // Only the fields that are given a value are compared: a search on the first fields of an
    // index finds the record whatever the others hold.
    const QStringList noms = ChampsIndex.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList conditions;
    // Stops at the shorter of the two lists: an index A;B;C with two values compares A and B only.
    for (size_t i = 0; i < KeyValues.size() && i < size_t(noms.size()); ++i) {
        TField* f = KWEDataSet.FieldByName(noms[int(i)].trimmed());
        conditions << QStringLiteral("%1=%2").arg(f->FieldName(), ValeurChampVariant(*f, KeyValues[i], true));
    }
    QString requete = ConstruireRequeteSelect(KWEDataSet, QString(), false);
    // Without any value there is no WHERE, and the whole table is read.
    if (!conditions.isEmpty())
        requete += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    AdapterRequete(requete);
    FinaliserRequeteLecture(requete);
    auto lignes = LireLignes(requete);
    const int n = lignes->NbLignes();
    // No record: the dataset is left untouched and false tells the caller.
    if (n == 0)
        return false;
    // Several rows are an error only for an engine that promises one record per key; with the
    // others, all of them go into the dataset.
    if (n > 1 && EnregistrementUniqueParCle())
        throw TKWEDALException(QStringLiteral("La requête a renvoyé plus qu'un enregistrement !"));
    TransfererEnAlimentation(*lignes, KWEDataSet);
    return true;
}

namespace {
// Same sources in the same order as TexteClesDAL. The two must agree, or a plan and the literal
// statement would look for a row by different columns.
QStringList ClesDe(TKWEDataSet& DS, TKWEDataBase* Base)
{
    QString cles = DS.ChampsClePrimaire();
    if (cles.isEmpty() && Base)
        cles = Base->ObtenirChampsClePrimaire(DS.NomTable(false));
    return cles.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
}

QString TKWEDAL::ConstruireClauseWhereUpdate(TKWEDataSet& DS, const Variant& Valeurs,
                                             const TStringList& ChampsClePrimaireModifies)
{
    QStringList termes;
    const QStringList cles = ClesDe(DS, BaseDe(DS, FKWEDataBaseReliee));
    for (const QString& cle : cles) {
        TField* f = DS.FindField(cle.trimmed());
        // PlanModification returns null for a missing key so that the literal path arrives here
        // and names the field.
        if (!f)
            throw TKWEDALException(QStringLiteral("Champ clé \"%1\" n'est pas présent dans la requête !").arg(cle));
        int ligne = -1;
        for (int i = 0; i < ChampsClePrimaireModifies.Count() && ligne < 0; ++i)
            if (SameName(ChampsClePrimaireModifies.Names(i), f->FieldName()))
                ligne = i;
        // A key listed in ChampsClePrimaireModifies is compared with the value given there,
        // because the array already holds the new one. The other keys take theirs from the array.
        const QString valeur = ligne >= 0 ? ValeurChamp(*f, ChampsClePrimaireModifies.ValueFromIndex(ligne), true)
                                          : ValeurChampVariant(*f, ElementTableau(Valeurs, f->Index()), true);
        termes << QStringLiteral("%1 = %2").arg(NomChampMotReserve(f->FieldName()), valeur);
    }
    if (cles.isEmpty())
        for (int i = 0; i < DS.FieldCount(); ++i) {
            TField* f = DS.Fields()[i];
            if (f->FieldKind() == fkData)
                termes << QStringLiteral("%1 = %2").arg(NomChampMotReserve(f->FieldName()),
                                                         ValeurChampVariant(*f, ElementTableau(Valeurs, i), true));
        }
    return termes.join(QStringLiteral(" AND "));
}

// The row is found by the values the fields hold at this moment, so the dataset must stand on the
// record to delete. Without a key, all data fields are compared.
QString TKWEDAL::ConstruireClauseWhereDelete(TKWEDataSet& DS)
{
    QStringList termes;
    const QStringList cles = ClesDe(DS, BaseDe(DS, FKWEDataBaseReliee));
    for (const QString& cle : cles) {
        TField* f = DS.FieldByName(cle.trimmed());
        termes << QStringLiteral("%1 = %2").arg(NomChampMotReserve(f->FieldName()), RecupererValeurChamp(*f, true));
    }
    if (cles.isEmpty())
        for (int i = 0; i < DS.FieldCount(); ++i) {
            TField* f = DS.Fields()[i];
            if (f->FieldKind() == fkData)
                termes << QStringLiteral("%1 = %2").arg(NomChampMotReserve(f->FieldName()), RecupererValeurChamp(*f, true));
        }
    return termes.join(QStringLiteral(" AND "));
}

QString TKWEDAL::ConstruireRequeteDelete(TKWEDataSet& DS)
{
    QString r = QStringLiteral("dELETE FROM %1 WHERE %2").arg(NomTableMotReserve(DS.NomTable(false)),
                                                             ConstruireClauseWhereDelete(DS));
    AdapterRequete(r);
    return r;
}

// ---- Statements from outside the firm ----

QString TKWEDAL::TexteActionGarde(const QString&)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !").arg(QStringLiteral("TexteActionGarde"), NomMoteur()));
}

int TKWEDAL::ExecuterSousGarde(const QString&, const QStringList&, int)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !").arg(QStringLiteral("ExecuterSousGarde"), NomMoteur()));
}

// ---- Dialect adaptation ----

void TKWEDAL::AdapterRequeteActionJet(QString& Requete)
{
    // Each rule works on the result of the one before it, and each keeps its own memo, so a known
    // statement costs three lookups.
    AppliquerRegle(rdConditionLikeJet, Requete);
    AppliquerRegle(rdConcat, Requete);
    AppliquerRegle(rdConditionNull, Requete);
}

void TKWEDAL::AdapterRequeteActionSQLite(QString& Requete)
{
    AppliquerRegle(rdConditionLikeSQLite, Requete);
    AppliquerRegle(rdConditionNull, Requete);
}

void TKWEDAL::AdapterRequeteMySQL(QString& Requete, bool Transformer)
{
    // The escaping comes after the transformation, so it also covers the literals the
    // transformation leaves. It must run once only, or what is already escaped would be escaped
    // again.
    if (Transformer)
        AppliquerRegle(rdJet2MySQL, Requete);
    if (GestionCaractereEchappement)
        AppliquerRegle(rdEchappementMySQL, Requete);
    // Two qualified columns of one name (A.CODE, B.CODE) get an alias each, so that the result
    // columns keep distinct names.
    QString texte = Requete;
    // Opening parentheses, as in a union of bracketed selects, are set aside so that the first
    // word can be tested, then put back in front at the end.
    int parentheses = 0;
    while (parentheses < texte.size() && texte[parentheses] == QLatin1Char('('))
        ++parentheses;
    const QString prefixe = texte.left(parentheses);
    texte = texte.mid(parentheses);
    const int blanc = texte.indexOf(QLatin1Char(' '));
    // The comparison in upper case also accepts the builders' sELECT. Returning here skips only
    // the aliases: Requete already holds the rewriting done above.
    if (blanc < 0 || texte.left(blanc).toUpper() != QLatin1String("SELECT"))
        return;
    const QString reste = texte.mid(blanc + 1);
    const int from = reste.indexOf(QStringLiteral(" FROM "), 0, Qt::CaseInsensitive);
    if (from < 0)
        return;
    QString colonnes = reste.left(from);
    const QString suite = reste.mid(from);
    if (!colonnes.contains(QLatin1Char('.')))
        return;
    struct TColonne {
        QString Texte;
        int Fin;
    };
    std::vector<TColonne> qualifiees;
    int profondeur = 0, debut = 0;
    // Runs one step past the end with an invented comma, so that the last column is closed like
    // the others. Commas inside parentheses do not separate: a call IIF(A.X, B.Y, 0) is one
    // column.
    for (int i = 0; i <= colonnes.size(); ++i) {
        const QChar c = i < colonnes.size() ? colonnes[i] : QChar(u',');
        if (c == QLatin1Char('('))
            ++profondeur;
        else if (c == QLatin1Char(')'))
            --profondeur;
        else if (c == QLatin1Char(',') && profondeur == 0) {
            const QString col = colonnes.mid(debut, i - debut);
            // Columns that already have an alias, a star or no table prefix are left alone. Fin is
            // the place just after the column, where its alias will go.
            if (col.contains(QLatin1Char('.')) && !col.contains(QStringLiteral(" AS "), Qt::CaseInsensitive)
                && !col.contains(QLatin1Char('*')))
                qualifiees.push_back({col, i});
            debut = i + 1;
        }
    }
    auto apresPoint = [](const QString& c) { return c.mid(c.indexOf(QLatin1Char('.')) + 1).trimmed().toUpper(); };
    std::vector<TColonne> gardees;
    for (const TColonne& c : qualifiees) {
        int memes = 0;
        // Each column is compared with itself too, so 1 means the name is unique and 2 or more
        // that it is shared.
        for (const TColonne& d : qualifiees)
            memes += apresPoint(c.Texte) == apresPoint(d.Texte) ? 1 : 0;
        if (memes >= 2)
            gardees.push_back(c);
    }
    if (gardees.size() < 2)
        return;
    int decalage = 0;
    for (const TColonne& c : gardees) {
        const QString alias = QStringLiteral(" AS '") + c.Texte.trimmed().replace(QLatin1Char('\''), QStringLiteral("''"))
                              + QLatin1Char('\'');
        // Fin was measured before any insertion, hence the shift. In "A.CODE, B.CODE" the ends are
        // 6 and 14; the first alias adds 12 characters, so the second goes in at 26.
        colonnes.insert(c.Fin + decalage, alias);
        decalage += alias.size();
    }
    Requete = QStringLiteral("%1SELECT %2%3").arg(prefixe, colonnes, suite);
}

// Fills the dataset with its events, master link, indexes and read-only state out of the way, then
// restores them on success and on failure alike.
void TKWEDAL::AlimenterDataSetSansEvenements(TKWEDataSet& DataSet, bool CreerChampsPersistants)
{
    // Taken first and given back last, so that moving the cursor or linking the master again fires
    // nothing.
    auto evenements = DataSet.DesactiverEvenements();
    TDataSource* maitre = DataSet.MasterSource();
    const bool lectureSeule = DataSet.ReadOnly();
    const bool alimentation = DataSet.EnAlimentation;
    TCompteursDeLaBase compteurs(DataSet);
    try {
        // Detached so that the master's current record does not limit or move the rows during the
        // fill.
        if (maitre)
            DataSet.SetMasterSource(nullptr);
        DataSet.SetEnableIndexes(false);
        DataSet.SetReadOnly(false);
        DataSet.EnAlimentation = true;
        DataSet.RunFill([&] { AlimenterDataSet(DataSet, CreerChampsPersistants); });
    } catch (...) {
        DataSet.EnAlimentation = alimentation;
        DataSet.SetReadOnly(lectureSeule);
        // After a failure the dataset may be closed, and the indexes are switched on again only
        // when it is open.
        if (DataSet.Active())
            DataSet.SetEnableIndexes(true);
        if (maitre)
            DataSet.SetMasterSource(maitre);
        DataSet.RestaurerEvenements(std::move(evenements));
        throw;
    }
    // Puts back the earlier value, not false: a fill started inside another one must leave the
    // flag raised.
    DataSet.EnAlimentation = alimentation;
    DataSet.SetReadOnly(lectureSeule);
    DataSet.SetEnableIndexes(true);
    if (maitre)
        DataSet.SetMasterSource(maitre);
    if (DataSet.Active())
        DataSet.First();
    DataSet.RestaurerEvenements(std::move(evenements));
}

// ---- Engine choice ----

void DecouperAdresseServeur(const QString& Adresse, QString& Hote, QString& Port)
{
    const QString a = Adresse.trimmed();
    QString reste;
    // Brackets enclose a host that itself contains colons. A missing closing bracket gives -1, and
    // the text is then split at its first colon like any other.
    const qsizetype fin = a.startsWith(QLatin1Char('[')) ? a.indexOf(QLatin1Char(']')) : -1;
    if (fin > 0) {
        Hote = a.mid(1, fin - 1).trimmed();
        reste = a.mid(fin + 1);
        // After the bracket, only what follows a colon is a port; other text is ignored.
        reste = reste.startsWith(QLatin1Char(':')) ? reste.mid(1) : QString();
    } else {
        Hote = a.section(QLatin1Char(':'), 0, 0).trimmed();
        reste = a.section(QLatin1Char(':'), 1);
    }
    Port = reste.trimmed();
    bool numerique = false;
    Port.toInt(&numerique);
    // A port that is not a number comes out empty, not 0, so callers can tell that none was given.
    // poste:3307 keeps 3307, poste:abc keeps nothing.
    if (!numerique)
        Port.clear();
}

// Judges by the disk first: if the folder part exists, it is a local base and only the extension
// counts. Otherwise the text is a server, a web service or a local path whose folder is missing.
TTypeMoteurKWE TypeMoteurSelonChemin(const QString& Chemin)
{
    const QString chemin = Chemin.trimmed();
    if (!chemin.isEmpty()) {
        const int dernier = std::max({int(chemin.lastIndexOf(QLatin1Char('\\'))), int(chemin.lastIndexOf(QLatin1Char('/'))),
                                      int(chemin.lastIndexOf(QLatin1Char(':')))});
        QString dossier = dernier < 0 ? QString() : chemin.left(dernier);
        // For C:\base.mdb the last delimiter is at 2, which leaves C:, and on Windows that means
        // the current folder of the drive. Keeping the delimiter gives C:\, the root itself.
        if (dernier >= 0 && (dossier.isEmpty() || dossier.endsWith(QLatin1Char(':'))))
            dossier = chemin.left(dernier + 1);   // a root keeps its delimiter
        dossier.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (dossier.isEmpty() || !QFileInfo(dossier).isDir()) {
            // Too short to begin with HTTP, and no existing folder: taken as a server name.
            if (chemin.size() < 4)
                return tmkMySQL;
            if (chemin.left(4).toUpper() == QLatin1String("HTTP"))
                return tmkWebService;
            // A server address has no path delimiter and no base file extension: anything else
            // is a local base whose folder is missing, never sent to the network.
            const QString u = chemin.toUpper();
            if (chemin.contains(QLatin1Char('\\')) || chemin.contains(QLatin1Char('/')) || u.endsWith(QLatin1String(".MDB"))
                || u.endsWith(QLatin1String(".ACCDB")) || u.endsWith(QLatin1String(".DB")))
                throw TKWEDALException(
                    QStringLiteral("Le dossier de la base de données \"%1\" est introuvable !").arg(Chemin));
            return tmkMySQL;
        }
    }
    // Reached with an existing folder or an empty path. An empty path has no extension and so
    // gives tmkJet.
    return QFileInfo(chemin).suffix().toUpper() == QLatin1String("DB") ? tmkSQLite : tmkJet;
}

// Registering a kind again replaces its factory, and an empty function withdraws the kind.
void EnregistrerTypeMoteur(TTypeMoteurKWE Type, TFabriqueMoteur Fabrique)
{
    std::lock_guard<std::mutex> l(VerrouFabriques());
    if (Fabrique)
        Fabriques()[Type] = std::move(Fabrique);
    else
        Fabriques().erase(Type);
}

TTypeMoteurKWE TypeMoteurParDefaut()
{
    return GTypeParDefaut;
}

void DefinirTypeMoteurParDefaut(TTypeMoteurKWE Type)
{
    GTypeParDefaut = Type == tmkDefaut ? tmkJet : Type;
}

std::unique_ptr<TKWEDAL> CreerMoteurDeType(TTypeMoteurKWE Type)
{
    if (Type == tmkDefaut)
        Type = GTypeParDefaut;
    // The factory is copied under the lock and called once it is released. One that registers a
    // kind or creates another engine would otherwise wait for a mutex its own thread holds.
    TFabriqueMoteur fabrique;
    {
        std::lock_guard<std::mutex> l(VerrouFabriques());
        auto it = Fabriques().find(Type);
        if (it != Fabriques().end())
            fabrique = it->second;
    }
    // Indexed by the engine kind, so the order must follow the enumeration, with the default kind
    // at 0. It serves the error message only.
    static const char* const noms[] = {"", "Jet", "SQLite", "MySQL", "WS"};
    if (!fabrique)
        throw TKWEDALException(QStringLiteral("Le moteur \"%1\" n'est pas disponible !").arg(QLatin1String(noms[Type])));
    return fabrique();
}

// Finds the kind from the engine's name. Any name not listed counts as Jet, so a new engine needs
// its own test here.
TTypeMoteurKWE TypeDuMoteur(const TKWEDAL& Moteur)
{
    const QString n = Moteur.NomMoteur();
    if (n == QLatin1String("SQLite"))
        return tmkSQLite;
    if (n == QLatin1String("MySQL"))
        return tmkMySQL;
    if (n == QLatin1String("WS"))
        return tmkWebService;
    return tmkJet;
}
