// The SQL builder's core: texts of operators, connectors and sorts, the factory, the lifetime of
// chains, rendering, execution on a logical database and the engine-aware writing of values.
#include "data/sql/U_KWEQueryBuilder.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/sql/U_KWEQueryBuilder_Interne.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/DateTime.h"
#include <limits>

const char* const SQLOperators[12] = {" = ",    " <> ",       " > ",      " < ",          " >= ", " <= ",
                                      " Like ", " Not Like ", " Is Null ", " Is Not Null ", " In ", " Not In "};

// ---- Identifiers ----

namespace {

bool PartieIdentifiantValide(const QString& p)
{
    if (p.isEmpty())
        return false;
    if ((p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']')))
        || (p.startsWith(QLatin1Char('`')) && p.endsWith(QLatin1Char('`')))) {
        const QString dedans = p.mid(1, p.size() - 2);
        const QChar fin = p.back();
        return !dedans.isEmpty() && !dedans.contains(fin) && !dedans.contains(QLatin1Char('['))
            && !dedans.contains(QLatin1Char('\'')) && !dedans.contains(QLatin1Char('"'))
            && !dedans.contains(QLatin1Char(';'));
    }
    for (const QChar c : p)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('-')))
            return false;
    return true;
}

}   // namespace

void VerifierIdentifiantSQL(const QString& Nom)
{
    // Split on the dots outside brackets and back-quotes.
    QStringList parties;
    QString courant;
    QChar ferme;
    for (const QChar c : Nom) {
        if (!ferme.isNull()) {
            courant += c;
            if (c == ferme)
                ferme = QChar();
            continue;
        }
        if (c == QLatin1Char('.')) {
            parties << courant;
            courant.clear();
            continue;
        }
        if (c == QLatin1Char('['))
            ferme = QLatin1Char(']');
        else if (c == QLatin1Char('`'))
            ferme = QLatin1Char('`');
        courant += c;
    }
    parties << courant;
    bool ok = ferme.isNull() && parties.size() <= 3;
    for (const QString& p : parties)
        ok = ok && PartieIdentifiantValide(p);
    if (!ok)
        throw TKWEDALException(QStringLiteral("Nom SQL incorrect \"%1\" !").arg(Nom));
}

// ---- Rendering context ----

TContexteSQL::TContexteSQL(const TKWEDAL* pMoteur, QStringList& pTables, std::vector<TChampValeur>& pChampsValeurs)
    : Moteur(pMoteur), Tables(pTables), ChampsValeurs(pChampsValeurs)
{
    if (!Moteur)
        return;
    switch (TypeDuMoteur(*Moteur)) {
    case tmkJet: Jet = true; break;
    case tmkMySQL: BaseMySQL = true; break;
    case tmkWebService:
        WebService = true;
        // The web-service engine answers for its base: back-quoted names mean a MySQL base.
        BaseMySQL = Moteur->NomsEntreBackquotes(true);
        break;
    case tmkSQLite: SQLite = true; break;
    default: break;
    }
}

// ---- TSQL ----

QString TSQL::GenererSQL(const TKWEDAL* Moteur, QStringList& Tables, std::vector<TChampValeur>& ChampsValeurs) const
{
    TContexteSQL c(Moteur, Tables, ChampsValeurs);
    return Generer(c);
}

QString TSQL::Rendre(const ISQL* Objet, TContexteSQL& C)
{
    if (!Objet)
        return QString();
    const auto* o = dynamic_cast<const TSQL*>(Objet);
    if (!o)
        return Objet->GenererSQL(C.Moteur, C.Tables, C.ChampsValeurs);
    return o->Generer(C);
}

void TSQL::Ancrer(const std::shared_ptr<TSQL>& Racine)
{
    FRacine = Racine;
    AncrerClauses(Racine);
}

namespace {

const QChar kDebutLitteral(0xE000);
const QChar kFinLitteral(0xE001);

// The steps that finish a rendered text for an engine, on the statement's own text (the text
// literals set aside meanwhile): line breaks removed, a backslash before two quotes dropped,
// backslashes doubled for a MySQL base.
QString Finir(const QString& Texte, bool BaseMySQL)
{
    QString t = Texte;
    t.replace(kCRLF, QString());
    t.replace(QStringLiteral("\\''"), QStringLiteral("''"));
    if (BaseMySQL)
        t.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return t;
}

// Puts the literals back in place of their tokens, in order.
QString Restituer(const QString& Texte, const std::vector<QString>& Litteraux)
{
    // A statement whose own text held a token's mark could not be told from a literal.
    if (size_t(Texte.count(kDebutLitteral)) != Litteraux.size())
        throw ESQLBuilderException(QStringLiteral("Caractère réservé dans la requête"));
    QString r;
    r.reserve(Texte.size());
    qsizetype pos = 0;
    for (size_t i = 0; i < Litteraux.size(); ++i) {
        const QString jeton = kDebutLitteral + QString::number(i) + kFinLitteral;
        const qsizetype p = Texte.indexOf(jeton, pos);
        if (p < 0)
            throw ESQLBuilderException(QStringLiteral("Valeur introuvable dans la requête"));
        r += QStringView(Texte).mid(pos, p - pos);
        r += Litteraux[i];
        pos = p + jeton.size();
    }
    r += QStringView(Texte).mid(pos);
    return r;
}

// Restores the engine's rewriting mark whatever happens.
class TMarqueAdaptee {
public:
    explicit TMarqueAdaptee(TKWEDAL& m) : FMoteur(m) { FMoteur.RequeteDejaAdaptee = true; }
    ~TMarqueAdaptee() { FMoteur.RequeteDejaAdaptee = false; }
    TMarqueAdaptee(const TMarqueAdaptee&) = delete;
    TMarqueAdaptee& operator=(const TMarqueAdaptee&) = delete;

private:
    TKWEDAL& FMoteur;
};

}   // namespace

void TSQL::Executer(const QString& pDatabaseName) const
{
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(pDatabaseName);
    if (!base)
        throw Exception(QStringLiteral("La database %1 n'existe pas !").arg(pDatabaseName));
    TKWEDAL* moteur = base->Moteur();
    if (!moteur)
        throw TKWEDALException(
            QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !").arg(base->DatabaseName()));

    // The web-service engine knows whether its base is on MySQL once connected.
    if (TypeDuMoteur(*moteur) == tmkWebService)
        moteur->OuvrirConnexion();

    TKWEQueryInfos infos;
    std::vector<QString> litteraux;
    TContexteSQL c(moteur, infos.Tables, infos.ChampsValeurs);
    c.Litteraux = &litteraux;
    const QString texte = Generer(c);
    infos.Chaine = Restituer(Finir(texte, c.BaseMySQL), litteraux);

    TMarqueAdaptee marque(*moteur);
    if (c.Jet || TypeDuMoteur(*moteur) == tmkMySQL)
        moteur->EnvoyerRequeteParametree(infos);
    else
        // The web-service engine and SQLite take the text as it is while the mark is set (the
        // web-service engine's route without rewriting is the same one then).
        moteur->EnvoyerRequete(infos.Chaine);
}

// ---- Clauses and unions ----

QString TSQLClause::TexteOwner(TContexteSQL& C) const
{
    return Owner ? Owner->Generer(C) + kCRLF : QString();
}

QString TSQLUnion::Generer(TContexteSQL& C) const
{
    return (FUnionType == utUnion ? QStringLiteral("Union") : QStringLiteral("Union All")) + kCRLF
        + Rendre(FUnionSQL, C);
}

void TSQLUnions::Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> pSQL)
{
    FUnions.push_back(TSQL::Creer<TSQLUnion>(pType, std::move(pSQL)));
}

QString TSQLUnions::Texte(TContexteSQL& C) const
{
    QString r;
    for (const auto& u : FUnions)
        r += kCRLF + TSQL::Rendre(u, C);
    return r;
}

// ---- Values ----

TSQLValue::TSQLValue(const Variant& pValue, const QString& pColumn)
{
    FValue.Parametre = pColumn;
    FValue.Champ = pColumn;
    FValue.Valeur = pValue;
}

std::shared_ptr<ISQLValue> TSQLValue::Nouvelle(const Variant& pValue, const QString& pColumn)
{
    return TSQL::Creer<TSQLValue>(pValue, pColumn);
}

std::shared_ptr<ISQLValue> TSQLValue::NouvelleExpression(const Variant& pValue, const QString& pColumn)
{
    auto v = TSQL::Creer<TSQLValue>(pValue, pColumn);
    v->FIsExpression = true;
    return v;
}

std::shared_ptr<ISQLValue> TSQLValue::Like(TSQLLikeOperator pOp)
{
    FIsLike = true;
    FLikeOp = pOp;
    return Lien<ISQLValue>(this);
}

namespace {

QString DeuxChiffres(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The engine's LIKE wildcards taken as themselves in a user's value: Jet's "*", "%", "?", "_",
// "#" and "[" between brackets; MySQL's and SQLite's "%" and "_" (and the escape "\\" itself)
// after a backslash, SQLite's statement naming that escape (EchappementLike).
QString ValeurLitteraleLike(const QString& t, const TContexteSQL& C)
{
    QString r;
    r.reserve(t.size() + 8);
    const bool barre = C.BaseMySQL || C.SQLite;
    for (const QChar c : t) {
        if (barre && (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')))
            r += QLatin1Char('\\');
        else if (!barre && (c == QLatin1Char('*') || c == QLatin1Char('%') || c == QLatin1Char('?') || c == QLatin1Char('_')
                            || c == QLatin1Char('#') || c == QLatin1Char('['))) {
            r += QLatin1Char('[');
            r += c;
            r += QLatin1Char(']');
            continue;
        }
        r += c;
    }
    return r;
}

QString AppliquerJokers(const QString& Valeur, bool Like, TSQLLikeOperator Op, const TContexteSQL& C)
{
    if (!Like)
        return Valeur;
    const QString t = ValeurLitteraleLike(Valeur, C);
    switch (Op) {
    case loStarting: return t + QLatin1Char('%');
    case loEnding: return QLatin1Char('%') + t;
    case loContaining: return QLatin1Char('%') + t + QLatin1Char('%');
    case loEqual: break;
    }
    return t;
}

}   // namespace

QString TSQLValue::TexteLitteral(const QString& Texte, TContexteSQL& C) const
{
    QString t = Texte;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!C.Litteraux)
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    // Executed: the literal is final here, out of reach of the finishing steps.
    if (C.BaseMySQL)
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    C.Litteraux->push_back(QLatin1Char('\'') + t + QLatin1Char('\''));
    return kDebutLitteral + QString::number(C.Litteraux->size() - 1) + kFinLitteral;
}

QString TSQLValue::TexteDate(TDateTime D, TContexteSQL& C) const
{
    KWEValSQL::VerifierDate(D);
    int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
    // SQLite files keep dates in the engine's own form: its literal keeps them comparable.
    if (C.SQLite && C.Moteur) {
        if (D != 0.0)
            DecodeDate(D, a, m, j);
        return const_cast<TKWEDAL*>(C.Moteur)->FormaterDateHeureSQL(a, m, j, D);
    }
    if (D == 0.0 && !(C.WebService && !C.BaseMySQL))
        return QStringLiteral("'0000-00-00 00:00:00'");
    DecodeDate(D, a, m, j);
    DecodeTime(D, h, n, s, ms);
    const QString heure = DeuxChiffres(h) + QLatin1Char(':') + DeuxChiffres(n) + QLatin1Char(':') + DeuxChiffres(s);
    const QString annee = QStringLiteral("%1").arg(a, 4, 10, QLatin1Char('0'));
    if (C.BaseMySQL)
        return QLatin1Char('\'') + annee + QLatin1Char('-') + DeuxChiffres(m) + QLatin1Char('-') + DeuxChiffres(j)
            + QLatin1Char(' ') + heure + QLatin1Char('\'');
    return QLatin1Char('\'') + DeuxChiffres(j) + QLatin1Char('/') + DeuxChiffres(m) + QLatin1Char('/') + annee
        + QLatin1Char(' ') + heure + QLatin1Char('\'');
}

QString TSQLValue::Generer(TContexteSQL& C) const
{
    const Variant& v = FValue.Valeur;
    // Jet: a value bound to a column travels as a named parameter, untouched. A like value
    // carries its wildcards, so that the parameter matches what the operator asks for.
    if (C.Jet && !FValue.Champ.isEmpty() && !FIsExpression) {
        FValue.Parametre = KWEQueryBuilder::NomParametreUnique(C.ChampsValeurs, FValue.Parametre);
        TChampValeur cv = FValue;
        if (FIsLike && v.Type() == TVarType::String)
            cv.Valeur = AppliquerJokers(v.ToString(), true, FLikeOp, C);
        C.ChampsValeurs.push_back(cv);
        return QLatin1Char(':') + FValue.Parametre;
    }
    switch (v.Type()) {
    case TVarType::Date: return TexteDate(v.ToDate(), C);
    case TVarType::Boolean:
        if (C.BaseMySQL)
            return v.ToBool() ? QStringLiteral("1") : QStringLiteral("0");
        return v.ToString();
    default: break;
    }
    const QString texte = VarToStr(v);
    if (texte.isEmpty() && !FIsExpression)
        return QStringLiteral("''");
    switch (v.Type()) {
    case TVarType::Empty:
    case TVarType::Null: return QStringLiteral("Null");
    case TVarType::Double:
    case TVarType::Currency: return QString(texte).replace(QLatin1Char(','), QLatin1Char('.'));
    case TVarType::String:
        if (FIsColumn || FIsExpression) {
            if (FIsInsensetive || FCase == vcLower)
                return QStringLiteral("Lower(") + texte + QLatin1Char(')');
            if (FCase == vcUpper)
                return QStringLiteral("Upper(") + texte + QLatin1Char(')');
            return texte;
        } else {
            const QString q = TexteLitteral(AppliquerJokers(texte, FIsLike, FLikeOp, C), C);
            // SQLite's LIKE has no escape character unless the statement names one.
            const QString echappement =
                FIsLike && C.SQLite ? QStringLiteral(" ESCAPE ") + TexteLitteral(QStringLiteral("\\"), C) : QString();
            if (FIsInsensetive || FCase == vcLower)
                return QStringLiteral(" Lower(") + q + QLatin1Char(')') + echappement;
            if (FCase == vcUpper)
                return QStringLiteral("Upper(") + q + QLatin1Char(')') + echappement;
            return q + echappement;
        }
    default: return texte;
    }
}

// ---- Factory ----

std::shared_ptr<ISQLSelect> KWEQueryBuilder::Select()
{
    return TSQL::Creer<TSQLSelect>();
}

std::shared_ptr<ISQLInsert> KWEQueryBuilder::Insert()
{
    return TSQL::Creer<TSQLInsert>();
}

std::shared_ptr<ISQLUpdate> KWEQueryBuilder::Update()
{
    return TSQL::Creer<TSQLUpdate>();
}

std::shared_ptr<ISQLDelete> KWEQueryBuilder::Delete()
{
    return TSQL::Creer<TSQLDelete>();
}

std::shared_ptr<ISQLWhere> KWEQueryBuilder::Where()
{
    return TSQL::Creer<TSQLWhere>(nullptr);
}

std::shared_ptr<ISQLWhere> KWEQueryBuilder::Where(const QString& pColumn)
{
    return Where()->Column(pColumn);
}

std::shared_ptr<ISQLGroupBy> KWEQueryBuilder::GroupBy()
{
    return TSQL::Creer<TSQLGroupBy>(nullptr);
}

std::shared_ptr<ISQLGroupBy> KWEQueryBuilder::GroupBy(const QString& pColumn)
{
    return GroupBy()->Column(pColumn);
}

std::shared_ptr<ISQLGroupBy> KWEQueryBuilder::GroupBy(const QStringList& pColumns)
{
    return GroupBy()->Columns(pColumns);
}

std::shared_ptr<ISQLHaving> KWEQueryBuilder::Having()
{
    return TSQL::Creer<TSQLHaving>(nullptr);
}

std::shared_ptr<ISQLHaving> KWEQueryBuilder::Having(const QString& pExpression)
{
    return Having()->Expression(pExpression);
}

std::shared_ptr<ISQLHaving> KWEQueryBuilder::Having(const QStringList& pExpressions)
{
    return Having()->Expressions(pExpressions);
}

std::shared_ptr<ISQLHaving> KWEQueryBuilder::Having(std::shared_ptr<ISQLAggregate> pExpression)
{
    return Having()->Expression(std::move(pExpression));
}

std::shared_ptr<ISQLHaving> KWEQueryBuilder::Having(const SQLAggregates& pExpressions)
{
    return Having()->Expressions(pExpressions);
}

std::shared_ptr<ISQLOrderBy> KWEQueryBuilder::OrderBy()
{
    return TSQL::Creer<TSQLOrderBy>(nullptr);
}

std::shared_ptr<ISQLOrderBy> KWEQueryBuilder::OrderBy(const QString& pColumn, TSQLSort pSortType)
{
    return OrderBy()->Column(pColumn, pSortType);
}

std::shared_ptr<ISQLOrderBy> KWEQueryBuilder::OrderBy(const QStringList& pColumns, TSQLSort pSortType)
{
    return OrderBy()->Columns(pColumns, pSortType);
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce()
{
    return TSQL::Creer<TSQLCoalesce>();
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(const QString& pExpression, const Variant& pValue)
{
    return Coalesce()->Expression(pExpression)->Value(Value(pValue));
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(const QString& pExpression, std::shared_ptr<ISQLValue> pValue)
{
    return Coalesce()->Expression(pExpression)->Value(std::move(pValue));
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(std::shared_ptr<ISQLAggregate> pExpression, const Variant& pValue)
{
    return Coalesce()->Expression(std::move(pExpression))->Value(Value(pValue));
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(std::shared_ptr<ISQLAggregate> pExpression,
                                                        std::shared_ptr<ISQLValue> pValue)
{
    return Coalesce()->Expression(std::move(pExpression))->Value(std::move(pValue));
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(std::shared_ptr<ISQLCase> pExpression, const Variant& pValue)
{
    return Coalesce()->Expression(std::move(pExpression))->Value(Value(pValue));
}

std::shared_ptr<ISQLCoalesce> KWEQueryBuilder::Coalesce(std::shared_ptr<ISQLCase> pExpression,
                                                        std::shared_ptr<ISQLValue> pValue)
{
    return Coalesce()->Expression(std::move(pExpression))->Value(std::move(pValue));
}

std::shared_ptr<ISQLAggregate> KWEQueryBuilder::Aggregate()
{
    return TSQL::Creer<TSQLAggregate>();
}

namespace {

template <class E>
std::shared_ptr<ISQLAggregate> AvecFonction(const std::shared_ptr<ISQLAggregate>& a, TSQLAggFunction f, const E& e)
{
    switch (f) {
    case aggAvg: return a->Avg(e);
    case aggCount: return a->Count(e);
    case aggMax: return a->Max(e);
    case aggMin: return a->Min(e);
    case aggSum: return a->Sum(e);
    }
    return a;
}

}   // namespace

std::shared_ptr<ISQLAggregate> KWEQueryBuilder::Aggregate(TSQLAggFunction pFunction, const QString& pExpression)
{
    return AvecFonction(Aggregate(), pFunction, pExpression);
}

std::shared_ptr<ISQLAggregate> KWEQueryBuilder::Aggregate(TSQLAggFunction pFunction,
                                                          std::shared_ptr<ISQLCoalesce> pExpression)
{
    return AvecFonction(Aggregate(), pFunction, pExpression);
}

std::shared_ptr<ISQLCase> KWEQueryBuilder::Case()
{
    return TSQL::Creer<TSQLCase>();
}

std::shared_ptr<ISQLCase> KWEQueryBuilder::Case(const QString& pExpression)
{
    return Case()->Expression(pExpression);
}

std::shared_ptr<ISQLCase> KWEQueryBuilder::Case(std::shared_ptr<ISQLValue> pExpression)
{
    return Case()->Expression(std::move(pExpression));
}

namespace {

std::shared_ptr<ISQLJoin> NouvelleJointure(std::shared_ptr<ISQLTable> t, TSQLJoinType type)
{
    return TSQL::Creer<TSQLJoin>(std::move(t), type, ctNone);
}

}   // namespace

std::shared_ptr<ISQLJoin> KWEQueryBuilder::Join() { return NouvelleJointure(nullptr, jtInner); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::Join(const QString& pTable) { return NouvelleJointure(Table(pTable), jtInner); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::Join(std::shared_ptr<ISQLTable> pTable) { return NouvelleJointure(std::move(pTable), jtInner); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::LeftJoin() { return NouvelleJointure(nullptr, jtLeft); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::LeftJoin(const QString& pTable) { return NouvelleJointure(Table(pTable), jtLeft); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::LeftJoin(std::shared_ptr<ISQLTable> pTable) { return NouvelleJointure(std::move(pTable), jtLeft); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::RightJoin() { return NouvelleJointure(nullptr, jtRight); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::RightJoin(const QString& pTable) { return NouvelleJointure(Table(pTable), jtRight); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::RightJoin(std::shared_ptr<ISQLTable> pTable) { return NouvelleJointure(std::move(pTable), jtRight); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::FullJoin() { return NouvelleJointure(nullptr, jtFull); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::FullJoin(const QString& pTable) { return NouvelleJointure(Table(pTable), jtFull); }
std::shared_ptr<ISQLJoin> KWEQueryBuilder::FullJoin(std::shared_ptr<ISQLTable> pTable) { return NouvelleJointure(std::move(pTable), jtFull); }

std::shared_ptr<ISQLJoinTerm> KWEQueryBuilder::JoinTerm()
{
    return TSQL::Creer<TSQLJoinTerm>();
}

std::shared_ptr<ISQLValue> KWEQueryBuilder::Value(const Variant& pValue)
{
    return TSQLValue::Nouvelle(pValue);
}

std::shared_ptr<ISQLTable> KWEQueryBuilder::Table(const QString& pName)
{
    return TSQL::Creer<TSQLTable>(pName);
}

std::shared_ptr<ISQLFrom> KWEQueryBuilder::From(std::shared_ptr<ISQLTable> pTable)
{
    return TSQL::Creer<TSQLFrom>(std::move(pTable));
}

QString KWEQueryBuilder::ConnectorText(TSQLConnector pConnector)
{
    switch (pConnector) {
    case ctAnd: return QStringLiteral(" And ");
    case ctOr: return QStringLiteral(" Or ");
    case ctComma: return QStringLiteral(" , ");
    case ctNone: break;
    }
    return QStringLiteral(" ");
}

QString KWEQueryBuilder::SortText(TSQLSort pColumnSort, TSQLSort pClauseSort)
{
    const TSQLSort s = pClauseSort != srNone ? pClauseSort : pColumnSort;
    switch (s) {
    case srAsc: return QStringLiteral(" Asc ");
    case srDesc: return QStringLiteral(" Desc ");
    case srNone: break;
    }
    return QStringLiteral(" ");
}

QString KWEQueryBuilder::NomParametreUnique(const std::vector<TChampValeur>& Liste, const QString& Nom)
{
    for (const TChampValeur& cv : Liste) {
        if (cv.Parametre.compare(Nom, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype p = Nom.lastIndexOf(QLatin1Char('_'));
        int numero = -1;
        if (p >= 0 && p < Nom.size() - 1) {
            bool ok = false;
            const int n = Nom.mid(p + 1).toInt(&ok);
            numero = ok ? n : -1;
        }
        QString suivant;
        if (numero < 0)
            suivant = Nom + QStringLiteral("_0");
        else {
            const QString ancien = QLatin1Char('_') + QString::number(numero);
            const qsizetype q = Nom.indexOf(ancien);
            if (q >= 0 && numero < std::numeric_limits<int>::max())
                suivant = Nom.left(q) + QLatin1Char('_') + QString::number(numero + 1) + Nom.mid(q + ancien.size());
            else
                // A suffix not written in plain digits (X_01, X_+1): a new suffix of our own.
                suivant = Nom + QStringLiteral("_0");
        }
        return NomParametreUnique(Liste, suivant);
    }
    return Nom;
}
