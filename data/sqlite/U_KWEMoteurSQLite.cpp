// The SQLite engine: connection, statement dispatch, dataset filling and write-back, blocks as
// real transactions, index creation and the primary-key rebuild.
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWETypeResultat.h"
#include "platform/jet/GardeSQLite.h"
#include "platform/rtl/SysUtils.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <iterator>
#include <optional>
#include <sqlite3.h>

QString RepertoireBibliothequeSQLite;

namespace {

// A text column, read as the UTF-8 the file keeps: asking for UTF-16 would make the library
// convert and allocate for each value of a fill.
QString Texte16(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// One prepared statement, finalised with its owner.
class TInstruction {
public:
    TInstruction(sqlite3* Base, const QString& Texte)
    {
        const QByteArray u = Texte.toUtf8();
        if (sqlite3_prepare_v2(Base, u.constData(), int(u.size()), &FInstr, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(Base));
            sqlite3_finalize(FInstr);
            throw ESQLite(msg);
        }
        FBase = Base;
    }
    // A statement prepared before and kept by its owner: reset and cleared for this use, reset
    // again at the end.
    TInstruction(sqlite3* Base, sqlite3_stmt* Gardee) : FBase(Base), FInstr(Gardee), FGardee(true)
    {
        sqlite3_reset(FInstr);
        sqlite3_clear_bindings(FInstr);
    }
    ~TInstruction()
    {
        if (FGardee)
            sqlite3_reset(FInstr);
        else
            sqlite3_finalize(FInstr);
    }
    TInstruction(const TInstruction&) = delete;
    TInstruction& operator=(const TInstruction&) = delete;
    sqlite3_stmt* get() const { return FInstr; }
    void Lier(int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(FInstr, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    // True for a row, false at the end; raises on an error.
    bool Suivant()
    {
        if (!FInstr)
            return false;
        const int rc = sqlite3_step(FInstr);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw ESQLite(QString::fromUtf8(sqlite3_errmsg(FBase)));
    }

    // Hands the statement over to a caller that keeps it (it is no longer finalised here).
    sqlite3_stmt* Garder()
    {
        FGardee = true;
        return FInstr;
    }

private:
    sqlite3* FBase = nullptr;
    sqlite3_stmt* FInstr = nullptr;
    bool FGardee = false;
};

// Field type and size of a declared column type (the types this engine writes and Jet's).
TFieldType TypeDeclare(const QString& Declare, int& Taille)
{
    const QString t = Declare.trimmed().toUpper();
    const int par = t.indexOf(QLatin1Char('('));
    const QString nom = (par < 0 ? t : t.left(par)).trimmed();
    Taille = 0;
    if (nom == QLatin1String("VARCHAR") || nom == QLatin1String("CHAR") || nom == QLatin1String("NVARCHAR")
        || (nom == QLatin1String("TEXT") && par >= 0)) {
        Taille = t.mid(par + 1).section(QLatin1Char(')'), 0, 0).trimmed().toInt();
        if (Taille <= 0)
            Taille = 255;
        return ftString;
    }
    if (nom == QLatin1String("TEXT") || nom == QLatin1String("MEMO") || nom == QLatin1String("LONGTEXT")
        || nom == QLatin1String("CLOB"))
        return ftWideMemo;
    if (nom == QLatin1String("SMALLINT")) {
        Taille = 2;
        return ftSmallint;
    }
    if (nom == QLatin1String("BIGINT")) {
        Taille = 8;
        return ftLargeint;
    }
    if (nom.startsWith(QLatin1String("INT")) || nom == QLatin1String("LONG") || nom == QLatin1String("COUNTER")
        || nom == QLatin1String("BYTES")) {
        Taille = 4;
        return ftInteger;
    }
    if (nom == QLatin1String("BIT") || nom == QLatin1String("BOOLEAN") || nom == QLatin1String("YESNO")) {
        Taille = 1;
        return ftBoolean;
    }
    if (nom == QLatin1String("FLOAT") || nom == QLatin1String("DOUBLE") || nom == QLatin1String("REAL")
        || nom == QLatin1String("CURRENCY") || nom == QLatin1String("DECIMAL") || nom == QLatin1String("NUMERIC")) {
        Taille = 8;
        return ftFloat;
    }
    if (nom == QLatin1String("DATETIME") || nom == QLatin1String("DATE") || nom == QLatin1String("TIMESTAMP")) {
        Taille = 8;
        return ftDateTime;
    }
    if (nom == QLatin1String("BLOB"))
        return ftBlob;
    return ftUnknown;
}

// One value of a result: column i of the statement's current row, or a copy kept of it (the
// rows read ahead to type the columns of expressions).
class TCellule {
public:
    TCellule(sqlite3_stmt* s, int i) : FInstr(s), FColonne(i) {}
    explicit TCellule(sqlite3_value* v) : FValeur(v) {}
    int Type() const { return FValeur ? sqlite3_value_type(FValeur) : sqlite3_column_type(FInstr, FColonne); }
    qint64 Entier() const { return FValeur ? sqlite3_value_int64(FValeur) : sqlite3_column_int64(FInstr, FColonne); }
    double Reel() const { return FValeur ? sqlite3_value_double(FValeur) : sqlite3_column_double(FInstr, FColonne); }
    QString Texte() const
    {
        const char* p = OctetsTexte();
        return p ? QString::fromUtf8(p, NbOctets()) : QString();
    }
    // The value as UTF-8 text, then its length in octets (in this order: the text may be made).
    const char* OctetsTexte() const
    {
        return reinterpret_cast<const char*>(FValeur ? sqlite3_value_text(FValeur) : sqlite3_column_text(FInstr, FColonne));
    }
    int NbOctets() const { return FValeur ? sqlite3_value_bytes(FValeur) : sqlite3_column_bytes(FInstr, FColonne); }
    QByteArray Octets() const
    {
        const auto* p = static_cast<const char*>(FValeur ? sqlite3_value_blob(FValeur) : sqlite3_column_blob(FInstr, FColonne));
        const int n = FValeur ? sqlite3_value_bytes(FValeur) : sqlite3_column_bytes(FInstr, FColonne);
        return QByteArray(p, n);
    }

private:
    sqlite3_stmt* FInstr = nullptr;
    int FColonne = 0;
    sqlite3_value* FValeur = nullptr;
};

// The rows of a result read ahead, each value a copy owned here.
class TLignesLuesAvance {
public:
    TLignesLuesAvance() = default;
    TLignesLuesAvance(const TLignesLuesAvance&) = delete;
    TLignesLuesAvance& operator=(const TLignesLuesAvance&) = delete;
    ~TLignesLuesAvance()
    {
        for (sqlite3_value* v : FValeurs)
            sqlite3_value_free(v);
    }
    void Ajouter(sqlite3_stmt* s, int n)
    {
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, i));
            if (!v)
                throw std::bad_alloc();
            FValeurs.push_back(v);
        }
        ++FNbLignes;
    }
    int NbLignes() const { return FNbLignes; }
    sqlite3_value* Valeur(int Ligne, int Colonne, int n) const { return FValeurs[size_t(Ligne) * size_t(n) + size_t(Colonne)]; }

private:
    std::vector<sqlite3_value*> FValeurs;
    int FNbLignes = 0;
};

// A part of a stored date's text as a number: its digits read in place, or the general
// conversion when it holds anything else (a blank, a sign).
int NombreDateSQLite(QStringView Partie)
{
    int r = 0;
    for (const QChar c : Partie) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Partie.toInt();
        r = r * 10 + (c.unicode() - u'0');
    }
    return r;
}

// The digits of Texte at [Debut, Debut + Nombre) as a number; false when one is not a digit.
bool ChiffresDateSQLite(const char* Texte, int Debut, int Nombre, int& Valeur)
{
    Valeur = 0;
    for (int i = Debut; i < Debut + Nombre; ++i) {
        const unsigned char c = static_cast<unsigned char>(Texte[i]);
        if (c < '0' || c > '9')
            return false;
        Valeur = Valeur * 10 + (c - '0');
    }
    return true;
}

// A stored date: days since 30/12/1899 as a number, or an ISO text (date, time or both).
bool LireDate(const TCellule& c, TDateTime& Resultat)
{
    const int type = c.Type();
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        Resultat = c.Reel();
        return true;
    }
    const char* octets = c.OctetsTexte();
    const int n0 = octets ? c.NbOctets() : 0;
    // The two forms the base writes, "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", read straight from
    // the octets: the same parts and the same encoding as the general reading below.
    if (octets && (n0 == 10 || n0 == 19) && octets[4] == '-' && octets[7] == '-'
        && (n0 == 10 || (octets[10] == ' ' && octets[13] == ':' && octets[16] == ':'))) {
        int a = 0, m = 0, j = 0, h = 0, n = 0, sec = 0;
        TDateTime date = 0, heure = 0;
        if (ChiffresDateSQLite(octets, 0, 4, a) && ChiffresDateSQLite(octets, 5, 2, m) && ChiffresDateSQLite(octets, 8, 2, j)
            && (n0 == 10
                || (ChiffresDateSQLite(octets, 11, 2, h) && ChiffresDateSQLite(octets, 14, 2, n)
                    && ChiffresDateSQLite(octets, 17, 2, sec)))) {
            if (!TryEncodeDate(a, m, j, date))
                return false;
            if (n0 == 10) {
                Resultat = date;
                return true;
            }
            if (!TryEncodeTime(h, n, sec, 0, heure))
                return false;
            Resultat = date >= 0 ? date + heure : date - heure;
            return true;
        }
    }
    // The parts are read in place (views of the text), without a copy each; a short text in
    // ASCII, as the base writes its dates, is widened on the stack instead of being decoded.
    char16_t court[32];
    QString texte;
    QStringView t;
    if (octets && n0 <= int(std::size(court))
        && std::all_of(octets, octets + n0, [](char x) { return static_cast<unsigned char>(x) < 0x80; })) {
        std::copy(octets, octets + n0, court);
        t = QStringView(court, n0).trimmed();
    } else {
        texte = octets ? QString::fromUtf8(octets, n0) : QString();
        t = QStringView(texte).trimmed();
    }
    int a = 0, m = 0, j = 0, h = 0, n = 0, sec = 0;
    TDateTime date = 0, heure = 0;
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        a = NombreDateSQLite(t.mid(0, 4));
        m = NombreDateSQLite(t.mid(5, 2));
        j = NombreDateSQLite(t.mid(8, 2));
        if (!TryEncodeDate(a, m, j, date))
            return false;
        const QStringView reste = t.mid(10).trimmed();
        if (reste.isEmpty()) {
            Resultat = date;
            return true;
        }
        if (reste.size() < 8)
            return false;
        h = NombreDateSQLite(reste.mid(0, 2));
        n = NombreDateSQLite(reste.mid(3, 2));
        sec = NombreDateSQLite(reste.mid(6, 2));
    } else if (t.size() == 8 && t[2] == QLatin1Char(':') && t[5] == QLatin1Char(':')) {
        h = NombreDateSQLite(t.mid(0, 2));
        n = NombreDateSQLite(t.mid(3, 2));
        sec = NombreDateSQLite(t.mid(6, 2));
    } else
        return false;
    if (!TryEncodeTime(h, n, sec, 0, heure))
        return false;
    Resultat = date >= 0 ? date + heure : date - heure;
    return true;
}

// How a fill writes one column of the result: its field, and for a text field read as text
// whether its trailing blanks are removed (the rule of TKWEDAL::AttribuerTexteChamp, decided
// once for the column instead of once per value).
struct TColonneRemplieSQLite {
    TField* Champ = nullptr;
    bool Texte = false;
    bool Rogner = false;
};

// Whether the field is one of the key fields of a table, whose texts are read as the base holds
// them (TKWEDAL::ClesTextesTellesQuelles): two rows of keys '401' and '401 ' are two records.
bool CleTelleQuelleSQLite(TKWEDataSet& DataSet, const TField& Champ)
{
    if (!dynamic_cast<TKWETable*>(&DataSet))
        return false;
    for (const QString& c : DataSet.ChampsClePrimaire().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (c.trimmed().compare(Champ.FieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TColonneRemplieSQLite ColonneRemplieSQLite(TKWEDataSet& DataSet, TField* Champ)
{
    TColonneRemplieSQLite c;
    c.Champ = Champ;
    if (Champ && (Champ->DataType() == ftString || Champ->DataType() == ftWideString)) {
        c.Texte = true;
        c.Rogner = Champ->Size() > 1 && !DataSet.IgnorerTrimRight && !DataSet.IgnorerTrimRightSurChamp(Champ->FieldName())
                   && !CleTelleQuelleSQLite(DataSet, *Champ);
    }
    return c;
}

// A text value stored as text into a text field: the trailing characters up to the blank are
// removed from the UTF-8 octets before they are decoded (they are one octet each and no longer
// character has such an octet), except from a text of a single blank.
void AffecterTexteSQLite(const TColonneRemplieSQLite& Colonne, const TCellule& c)
{
    const char* p = c.OctetsTexte();
    if (!p) {
        Colonne.Champ->SetAsString(QString());
        return;
    }
    int n = c.NbOctets();
    if (Colonne.Rogner && !(n == 1 && p[0] == ' '))
        while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= ' ')
            --n;
    Colonne.Champ->SetAsString(QString::fromUtf8(p, n));
}

// Writes column i of the current row into the field, by the field's type.
void AffecterColonne(TKWEDAL& Moteur, TField& F, const TCellule& c, const TColonneRemplieSQLite* Colonne = nullptr)
{
    const int type = c.Type();
    if (type == SQLITE_NULL) {
        F.Clear();
        return;
    }
    if (Colonne && Colonne->Texte && type == SQLITE_TEXT) {
        AffecterTexteSQLite(*Colonne, c);
        return;
    }
    switch (F.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            F.SetAsLargeInt(c.Entier());
            return;
        }
        break;
    case ftBoolean:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            F.SetAsBoolean(c.Entier() != 0);
            return;
        }
        break;
    case ftFloat:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            F.SetAsFloat(c.Reel());
            return;
        }
        break;
    case ftCurrency:
    case ftBCD:
        if (type == SQLITE_INTEGER) {
            F.SetAsCurrency(Currency::FromInt64(c.Entier()));
            return;
        }
        if (type == SQLITE_FLOAT) {
            F.SetAsCurrency(Currency::FromDouble(c.Reel()));
            return;
        }
        break;
    case ftDate:
    case ftDateTime: {
        TDateTime d = 0;
        if (LireDate(c, d)) {
            F.SetAsDateTime(d);
            return;
        }
        break;
    }
    case ftBlob: F.SetAsBytes(c.Octets()); return;
    default: break;
    }
    // Texts, and values of another storage class: the server text, converted by the field rules
    // (trailing blanks of text fields removed unless exempted).
    Moteur.AttribuerTexteChamp(F, type == SQLITE_FLOAT ? QString::number(c.Reel(), 'g', 17)
                                                        : c.Texte());
}

// The current row of a statement, cell by cell, for a reader that takes the values straight from
// it (TKWEReferenceParLigne::TLigneBrute): what AffecterColonne would store, for the usual pairs
// of storage class and field type whose writing cannot fail. Remplir writes the row into the
// fields (the fill's own writing, with its conversion errors).
class TLigneSQLite : public TKWEReferenceParLigne::TLigneBrute {
public:
    TLigneSQLite(TKWEDataSet& DS, const std::vector<TColonneRemplieSQLite>& Colonnes, std::function<void()> Remplir)
        : FColonnes(Colonnes), FRemplir(std::move(Remplir))
    {
        FColonne.assign(size_t(DS.FieldCount()), -1);
        for (size_t i = 0; i < Colonnes.size(); ++i)
            if (const TField* f = Colonnes[i].Champ; f && f->Index() >= 0 && f->Index() < DS.FieldCount()
                                                    && FColonne[size_t(f->Index())] < 0)
                FColonne[size_t(f->Index())] = int(i);
    }
    void Lire(sqlite3_stmt* Instruction)
    {
        FInstruction = Instruction;
        FRemplie = false;
    }
    // The text a text field stores is the cell's, trimmed by the fill's rule (AffecterTexteSQLite);
    // a memo's is the cell's (AttribuerTexteChamp).
    bool Utf8(int Champ, const char*& Texte, int& Octets) const override
    {
        const int c = Colonne(Champ);
        if (c < 0 || !(FColonnes[size_t(c)].Texte || EstMemo(*FColonnes[size_t(c)].Champ)))
            return false;
        const TCellule cellule(sqlite3_column_value(FInstruction, c));
        if (cellule.Type() != SQLITE_TEXT)
            return false;
        const char* p = cellule.OctetsTexte();
        if (!p)
            return false;
        int n = cellule.NbOctets();
        if (FColonnes[size_t(c)].Rogner && !(n == 1 && p[0] == ' '))
            while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= ' ')
                --n;
        Texte = p;
        Octets = n;
        return true;
    }
    bool Valeur(int Champ, TFieldValue* Valeur) const override
    {
        if (Champ < 0 || size_t(Champ) >= FColonne.size())
            return false;
        const int c = FColonne[size_t(Champ)];
        if (c < 0)
            return !Valeur;   // nothing written into the field
        const TColonneRemplieSQLite& colonne = FColonnes[size_t(c)];
        const TField& f = *colonne.Champ;
        const TCellule cellule(sqlite3_column_value(FInstruction, c));
        const int type = cellule.Type();
        const auto garder = [Valeur](TFieldValue&& v) {
            if (Valeur)
                *Valeur = std::move(v);
            return true;
        };
        if (type == SQLITE_NULL)
            return garder(TFieldValue());
        if ((colonne.Texte || EstMemo(f)) && type == SQLITE_TEXT) {
            if (!Valeur)
                return true;
            const char* texte = nullptr;
            int octets = 0;
            if (!Utf8(Champ, texte, octets))
                return false;
            // The text conversion of a text field cuts it to the field's size.
            QString t = QString::fromUtf8(texte, octets);
            if (!EstMemo(f) && f.Size() > 0 && t.size() > f.Size())
                t.truncate(f.Size());
            return garder(std::move(t));
        }
        const bool nombre = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
        switch (f.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: {
            if (!nombre)
                return false;
            const int64_t x = cellule.Entier();
            return EntierTenuParType(f.DataType(), x) && garder(x);
        }
        case ftBoolean: return nombre && garder(int64_t(cellule.Entier() != 0 ? 1 : 0));
        case ftFloat: return nombre && garder(cellule.Reel());
        case ftCurrency:
        case ftBCD: {
            // Well inside the range of an amount: its conversion cannot overflow.
            if (type == SQLITE_INTEGER) {
                const qint64 x = cellule.Entier();
                constexpr qint64 KUnitesMax = std::numeric_limits<qint64>::max() / 10000;
                return x >= -KUnitesMax && x <= KUnitesMax && garder(Currency::FromInt64(x).Raw());
            }
            if (type != SQLITE_FLOAT)
                return false;
            const double d = cellule.Reel();
            return std::isfinite(d) && std::fabs(d) < 9.0e14 && garder(Currency::FromDouble(d).Raw());
        }
        case ftDateTime: {
            TDateTime d = 0;
            return LireDate(cellule, d) && garder(double(d));
        }
        default: return false;
        }
    }
    void RemplirChamps() override
    {
        if (FRemplie)
            return;
        FRemplir();
        FRemplie = true;
    }

private:
    static bool EstMemo(const TField& F) { return F.DataType() == ftMemo || F.DataType() == ftWideMemo; }
    int Colonne(int Champ) const { return Champ >= 0 && size_t(Champ) < FColonne.size() ? FColonne[size_t(Champ)] : -1; }
    const std::vector<TColonneRemplieSQLite>& FColonnes;
    std::function<void()> FRemplir;
    std::vector<int> FColonne;   // by field: its column (-1: none)
    sqlite3_stmt* FInstruction = nullptr;
    bool FRemplie = false;
};


bool EstCreationIndex(const QString& Requete)
{
    const QString u = Requete.trimmed().toUpper();
    return u.startsWith(QLatin1String("CREATE INDEX")) || u.startsWith(QLatin1String("CREATE UNIQUE INDEX"));
}

QString SansCrochets(QString Nom)
{
    Nom = Nom.trimmed();
    if (Nom.startsWith(QLatin1Char('[')) && Nom.endsWith(QLatin1Char(']')))
        Nom = Nom.mid(1, Nom.size() - 2);
    if (Nom.startsWith(QLatin1Char('"')) && Nom.endsWith(QLatin1Char('"')) && Nom.size() >= 2)
        Nom = Nom.mid(1, Nom.size() - 2);
    return Nom;
}

}   // namespace

// ---- Life and settings ----

TKWEMoteurSQLite::TKWEMoteurSQLite()
{
    FListeTablesModifie.SetSorted(true);
    FListeTablesModifie.SetDuplicates(dupIgnore);
}

TKWEMoteurSQLite::~TKWEMoteurSQLite()
{
    try {
        FermerConnexion();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
}

void TKWEMoteurSQLite::SetSource(const QString& Chemin)
{
    FSource = Chemin;
    if (FBase)
        FermerConnexion();
}

void TKWEMoteurSQLite::Configurer(const TParametresMoteur& Parametres)
{
    MotDePasse = Parametres.MotDePasse;
    NomBaseDeDonnees = Parametres.NomBaseDeDonnees;
    SetSource(Parametres.Source);
}

void TKWEMoteurSQLite::FixerTimeOutMs(int /*TimeOutMs*/) {}

int TKWEMoteurSQLite::Executer(const QString&)
{
    throw TKWEDALException(
        QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !").arg(QStringLiteral("Executer"), QStringLiteral("TKWEMoteurSQLite")));
}

int TKWEMoteurSQLite::Executer(const QString& Requete, TStringList&)
{
    return Executer(Requete);
}

// ---- Connection ----

void TKWEMoteurSQLite::OuvrirConnexion()
{
    if (FBase)
        return;
    const QString chemin = QString(FSource).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (chemin.trimmed().isEmpty())
        throw TKWEDALException(QStringLiteral("Aucun fichier de base de données indiqué !"));
    sqlite3* b = nullptr;
    const int rc = sqlite3_open_v2(chemin.toUtf8().constData(), &b,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = b ? QString::fromUtf8(sqlite3_errmsg(b)) : QStringLiteral("SQLite");
        sqlite3_close(b);
        throw ESQLite(msg);
    }
    // Another process writing the file makes this one wait instead of failing at once.
    sqlite3_busy_timeout(b, TimeOutEnMs(TimeOut()));
    FBase = b;
    // Best effort: an exclusive holder (a compaction) does not keep the file from being read.
    if (chemin != QLatin1String(":memory:") && QFileInfo(chemin).isFile())
        FVerrouFichier.Prendre(TVerrouFichier::FichierVerrou(chemin), false);
}

void TKWEMoteurSQLite::FermerConnexion()
{
    if (!FBase)
        return;
    if (FTransactionOuverte) {
        sqlite3_exec(FBase, "ROLLBACK", nullptr, nullptr, nullptr);
        FTransactionOuverte = false;
        TerminerBlocTransactionnel();
    }
    OublierPlans();
    LibererLectureGardee();
    FTypesStockage.clear();
    sqlite3_close_v2(FBase);
    FBase = nullptr;
    FVerrouFichier.Liberer();
}

sqlite3* TKWEMoteurSQLite::Connexion()
{
    OuvrirConnexion();
    return FBase;
}

int TKWEMoteurSQLite::Executer1(const QString& Texte)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    sqlite3* b = Connexion();
    const QByteArray u = Texte.toUtf8();
    const char* p = u.constData();
    const char* fin = p + u.size();
    int changes = 0;
    while (p < fin) {
        sqlite3_stmt* s = nullptr;
        const char* reste = nullptr;
        if (sqlite3_prepare_v2(b, p, int(fin - p), &s, &reste) != SQLITE_OK)
            throw ESQLite(QString::fromUtf8(sqlite3_errmsg(b)));
        p = reste;
        if (!s)
            continue;   // blanks or a lone ";"
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            throw ESQLite(QString::fromUtf8(sqlite3_errmsg(b)));
        changes = sqlite3_changes(b);
    }
    return changes;
}

QString TKWEMoteurSQLite::Premiere(const QString& Requete, const QString& Parametre)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TInstruction s(Connexion(), Requete);
    if (!Parametre.isNull())
        s.Lier(1, Parametre);
    return s.Suivant() ? Texte16(s.get(), 0) : QString();
}

bool TKWEMoteurSQLite::TableExiste(const QString& Table)
{
    return !Premiere(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                     SansCrochets(Table))
                .isEmpty();
}

void TKWEMoteurSQLite::ObtenirListeTables(TStringList& Liste)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    Liste.Clear();
    TInstruction s(Connexion(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                               "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (s.Suivant())
        Liste.Add(Texte16(s.get(), 0));
}

bool TKWEMoteurSQLite::BaseDeDonneesExiste(const QString& NomBase)
{
    return QFileInfo(QString(NomBase).replace(QLatin1Char('\\'), QLatin1Char('/'))).isFile();
}

// ---- Blocks ----

void TKWEMoteurSQLite::DebutBlocTransactionnel()
{
    MarquerDebutBlocTransactionnel();
    try {
        Executer1(QStringLiteral("BEGIN"));
    } catch (...) {
        TerminerBlocTransactionnel();
        throw;
    }
    FTransactionOuverte = true;
}

void TKWEMoteurSQLite::FinBlocTransactionnel()
{
    if (FTransactionOuverte) {
        try {
            Executer1(QStringLiteral("COMMIT"));
        } catch (...) {
            if (FBase)
                sqlite3_exec(FBase, "ROLLBACK", nullptr, nullptr, nullptr);
            FTransactionOuverte = false;
            TerminerBlocTransactionnel();
            throw;
        }
        FTransactionOuverte = false;
    }
    TerminerBlocTransactionnel();
}

void TKWEMoteurSQLite::AnnulerBlocTransactionnel()
{
    if (FTransactionOuverte && FBase)
        sqlite3_exec(FBase, "ROLLBACK", nullptr, nullptr, nullptr);
    FTransactionOuverte = false;
    TKWEDAL::AnnulerBlocTransactionnel();
}

// ---- Filling datasets ----

void TKWEMoteurSQLite::RemplirDepuisRequete(TKWEDataSet& DataSet, const QString& Requete, bool CreerChampsPersistants,
                                            const std::vector<Variant>* Parametres, bool Garder,
                                            const std::function<void()>* ParLigne)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    sqlite3* connexion = Connexion();
    if (Garder && FLectureGardee && FTexteLectureGardee != Requete)
        LibererLectureGardee();
    std::optional<TInstruction> instruction;
    if (Garder && FLectureGardee)
        instruction.emplace(connexion, FLectureGardee);
    else {
        instruction.emplace(connexion, Requete);
        if (Garder) {
            FLectureGardee = instruction->Garder();
            FTexteLectureGardee = Requete;
        }
    }
    TInstruction& s = *instruction;
    // More values than the statement has parameters: it runs again on each following group of
    // them (the last one completed with nulls), its rows read as one result.
    const size_t parLot = size_t(std::max(sqlite3_bind_parameter_count(s.get()), 0));
    const size_t nbLots = Parametres && parLot > 0 && Parametres->size() > parLot ? (Parametres->size() + parLot - 1) / parLot : 1;
    const auto lier = [&](size_t Lot) {
        if (!Parametres)
            return;
        const size_t debut = Lot * parLot;
        const size_t fin = nbLots > 1 ? debut + parLot : Parametres->size();
        for (size_t i = debut; i < fin; ++i) {
            const int no = int(i - debut) + 1;
            if (i >= Parametres->size() || (*Parametres)[i].IsClear())
                sqlite3_bind_null(s.get(), no);
            else
                s.Lier(no, (*Parametres)[i].ToString());
        }
    };
    size_t lot = 0;
    lier(lot);
    const auto suivant = [&] {
        for (;;) {
            if (s.Suivant())
                return true;
            if (++lot >= nbLots)
                return false;
            sqlite3_reset(s.get());
            lier(lot);
        }
    };
    bool ligne = suivant();
    const int n = sqlite3_column_count(s.get());
    if (n > 1024)
        throw TKWEDALException(QStringLiteral("Trop de champs dans le résultat (%1) !").arg(n));
    // Columns without a declared type (expressions) are typed from the statement and from all
    // their values: the rows are then read ahead.
    TLignesLuesAvance avance;
    bool lusEnAvance = false;
    if (CreerChampsPersistants && !DataSet.Active()) {
        TKWEDataBase* base = DataSet.DataBase() ? DataSet.DataBase() : KWEDataBaseReliee();
        std::vector<TFieldType> types(size_t(n), ftUnknown);
        std::vector<int> tailles(size_t(n), 0);
        std::vector<QString> noms(static_cast<size_t>(n));
        bool sansType = false;
        for (int i = 0; i < n; ++i) {
            noms[size_t(i)] = QString::fromUtf8(sqlite3_column_name(s.get(), i));
            if (const char* declare = sqlite3_column_decltype(s.get(), i))
                types[size_t(i)] = TypeDeclare(QString::fromUtf8(declare), tailles[size_t(i)]);
            sansType = sansType || (types[size_t(i)] == ftUnknown && !DataSet.FindField(noms[size_t(i)]));
        }
        if (sansType) {
            for (; ligne; ligne = suivant())
                avance.Ajouter(s.get(), n);
            lusEnAvance = true;
            const auto expressions = KWETypeResultat::ExpressionsParColonne(Requete, n);
            for (int i = 0; i < n; ++i) {
                if (types[size_t(i)] != ftUnknown)
                    continue;
                KWETypeResultat::TValeursVues vues;
                for (int l = 0; l < avance.NbLignes(); ++l)
                    switch (sqlite3_value_type(avance.Valeur(l, i, n))) {
                    case SQLITE_INTEGER: vues.Entier = true; break;
                    case SQLITE_FLOAT: vues.Reel = true; break;
                    case SQLITE_TEXT: vues.Texte = true; break;
                    case SQLITE_BLOB: vues.Binaire = true; break;
                    default: break;
                    }
                const KWETypeResultat::TExpression* e = expressions.empty() ? nullptr : &expressions[size_t(i)];
                TFieldType typeArgument = ftUnknown;
                if (e && KWETypeResultat::TypeParArgument(*e))
                    typeArgument = TypeArgument(e->Argument, KWETypeResultat::ClauseFrom(Requete));
                TFieldType t = KWETypeResultat::TypeColonne(e, typeArgument, vues);
                tailles[size_t(i)] = t == ftLargeint || t == ftFloat || t == ftCurrency || t == ftDateTime ? 8 : 0;
                types[size_t(i)] = t == ftUnknown ? ftWideMemo : t;
            }
        }
        for (int i = 0; i < n; ++i) {
            const QString& nom = noms[size_t(i)];
            if (DataSet.FindField(nom))
                continue;
            if (base)
                base->CreerChamp(DataSet, types[size_t(i)], nom, nom, tailles[size_t(i)], true, false);
            else
                DataSet.AddField(nom, types[size_t(i)], tailles[size_t(i)]);
        }
        DataSet.ChampsPersistantsExiste = false;
    }
    if (!DataSet.Active())
        DataSet.Open();
    TCompteursDeLaBase compteurs(DataSet);
    std::vector<TColonneRemplieSQLite> colonnes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        colonnes[size_t(i)] = ColonneRemplieSQLite(DataSet, DataSet.FindField(QString::fromUtf8(sqlite3_column_name(s.get(), i))));
    const auto ligneSuivante = [&](int l) { return lusEnAvance ? l < avance.NbLignes() : ligne; };
    // Row l into the fields of the record being inserted.
    const auto ecrireLigne = [&](int l) {
        for (int i = 0; i < n; ++i)
            if (TField* f = colonnes[size_t(i)].Champ) {
                try {
                    // A value of the current row is read where the statement keeps it, the
                    // connection asked once: the engine's lock keeps every other user away.
                    AffecterColonne(*this, *f,
                                    TCellule(lusEnAvance ? avance.Valeur(l, i, n) : sqlite3_column_value(s.get(), i)),
                                    &colonnes[size_t(i)]);
                } catch (const std::exception& e) {
                    DataSet.Cancel();
                    throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                               .arg(QString::fromUtf8(sqlite3_column_name(s.get(), i)),
                                                    QString::fromUtf8(e.what())));
                }
            }
    };
    if (ParLigne) {
        // Given one at a time, the rows share one insertion, cancelled at the end. A reference
        // whose reader takes the values straight from the statement has its fields written
        // only when the reader asks.
        auto* parLigne = lusEnAvance ? nullptr : dynamic_cast<TKWEReferenceParLigne*>(&DataSet);
        int courante = 0;
        std::optional<TLigneSQLite> brute;
        if (parLigne)
            brute.emplace(DataSet, colonnes, [&] { ecrireLigne(courante); });
        DataSet.Append();
        try {
            for (int l = 0; ligneSuivante(l); ++l) {
                courante = l;
                if (brute) {
                    brute->Lire(s.get());
                    parLigne->LigneBrute = &*brute;
                } else
                    ecrireLigne(l);
                (*ParLigne)();
                if (parLigne)
                    parLigne->LigneBrute = nullptr;
                if (!lusEnAvance)
                    ligne = suivant();
            }
        } catch (...) {
            if (parLigne)
                parLigne->LigneBrute = nullptr;
            if (DataSet.State() == dsInsert)
                DataSet.Cancel();
            throw;
        }
        DataSet.Cancel();
        return;
    }
    // The rows of a load whose records are only stored (a table read in part) go by lots
    // straight from the statement into the records, each value as its field's writing would
    // store it (TLigneSQLite).
    std::vector<TField*> champs;
    for (const TColonneRemplieSQLite& c : colonnes)
        champs.push_back(lusEnAvance ? nullptr : c.Champ);
    TLotLignesChargees parLots(DataSet, champs, false);
    std::optional<TLigneSQLite> valeurs;
    std::vector<int> rangs;   // by value of the lot: its field's index
    if (parLots.Actif()) {
        valeurs.emplace(DataSet, colonnes, [] {});
        for (const TField* f : parLots.Champs())
            rangs.push_back(f->Index());
    }
    try {
        for (int l = 0; ligneSuivante(l); ++l) {
            if (parLots.Actif()) {
                valeurs->Lire(s.get());
                TFieldValue* v = parLots.Ligne();
                bool lue = true;
                for (size_t k = 0; k < rangs.size() && lue; ++k)
                    lue = valeurs->Valeur(rangs[k], &v[k]);
                if (lue) {
                    parLots.Garder();
                    if (!lusEnAvance)
                        ligne = suivant();
                    continue;
                }
                parLots.Stocker();
            }
            DataSet.Append();
            ecrireLigne(l);
            DataSet.Post();
            if (!lusEnAvance)
                ligne = suivant();
        }
    } catch (...) {
        // The rows read before a failure are stored, as they would have been one by one.
        try {
            parLots.Stocker();
        } catch (...) {
        }
        throw;
    }
    parLots.Stocker();
}

TFieldType TKWEMoteurSQLite::TypeArgument(const QString& Argument, const QString& ClauseFrom)
{
    // The declared type of the argument's column, as the base resolves it in the same FROM.
    if (Argument.isEmpty() || ClauseFrom.isEmpty())
        return ftUnknown;
    sqlite3_stmt* st = nullptr;
    const QByteArray u = (QStringLiteral("SELECT ") + Argument + QLatin1Char(' ') + ClauseFrom).toUtf8();
    TFieldType type = ftUnknown;
    if (sqlite3_prepare_v2(FBase, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st
        && sqlite3_column_count(st) == 1)
        if (const char* declare = sqlite3_column_decltype(st, 0)) {
            // An amount column: its sums and extremes are amounts, exact to 1/10000.
            const QString mot = QString::fromUtf8(declare).trimmed().section(QLatin1Char('('), 0, 0).trimmed().toUpper();
            int taille = 0;
            type = mot == QLatin1String("CURRENCY") || mot == QLatin1String("MONEY")
                       ? ftCurrency
                       : TypeDeclare(QString::fromUtf8(declare), taille);
        }
    sqlite3_finalize(st);
    return type;
}

void TKWEMoteurSQLite::AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants)
{
    auto& ds = dynamic_cast<TKWEDataSet&>(DataSet);
    QString requete = FRequeteSelect;
    if (!RequeteDejaAdaptee)
        AdapterRequete(requete);
    QElapsedTimer chrono;
    chrono.start();
    RemplirDepuisRequete(ds, requete, CreerChampsPersistants);
    if (KWELog::EstActive())
        KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.CreerSQLiteAlimentation (tps ouverture TLiteQuery)"),
                       TKWEDataSet::TexteDuree(chrono.elapsed()));
}

// ---- Statements ----

void TKWEMoteurSQLite::EnvoyerRequete(const QString& Requete)
{
    // A text of several statements (a batch) is applied whole or not at all.
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    const QString ordre = KWEBdd::ExtraireOrdre(Requete);
    if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER"))
        OublierTypesStockage();
    if (Requete.trimmed().count(QLatin1Char(';')) <= 1 || Requete.contains(QLatin1String("TRANSACTION"), Qt::CaseInsensitive)
        || Requete.contains(QLatin1String("BEGIN"), Qt::CaseInsensitive)) {
        Executer1(Requete);
        return;
    }
    Executer1(QStringLiteral("SAVEPOINT KWE_LOT"));
    try {
        Executer1(Requete);
    } catch (...) {
        sqlite3_exec(FBase, "ROLLBACK TO KWE_LOT; RELEASE KWE_LOT", nullptr, nullptr, nullptr);
        throw;
    }
    Executer1(QStringLiteral("RELEASE KWE_LOT"));
}

QString TKWEMoteurSQLite::TexteActionGarde(const QString& Requete)
{
    QString r = Requete;
    AdapterRequeteAction(r);
    return r;
}

int TKWEMoteurSQLite::ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.ExecuterSousGarde"), Texte);
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TGardeSQLite garde(Tables, TimeOutMs);
    try {
        return garde.Executer(Connexion(), Texte);
    } catch (const EDatabaseError& e) {
        throw ESQLite(e.Message());
    }
}

void TKWEMoteurSQLite::EnvoyerRequeteParametree(TKWEQueryInfos&)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !")
                               .arg(QStringLiteral("EnvoyerRequeteParametree"), QStringLiteral("TKWEMoteurSQLite")));
}

void TKWEMoteurSQLite::ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                                   bool ForcerAdapterRequete, bool /*ForcerSynchrone*/, bool /*ForcerEnvoi*/)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.ExecuterSQL"), Requete);
    const QString ordre = KWEBdd::ExtraireOrdre(Requete);
    QString texte = Requete;
    if (((KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive()) || ForcerAdapterRequete) && !RequeteDejaAdaptee) {
        QString adaptee = texte;
        AdapterRequeteAction(adaptee);
        if (adaptee.trimmed() != texte.trimmed()) {
            texte = adaptee;
            KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.ExecuterSQL (adaptée au moteur)"), texte);
        }
    }
    if (ordre == QLatin1String("SELECT")) {
        FRequeteSelect = texte;
        AlimenterDataSetSansEvenements(KWEDataSet, CreerChampsPersistants);
    } else if (ordre == QLatin1String("UPDATE") || ordre == QLatin1String("DELETE")) {
        Executer1(texte);
    } else if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER")) {
        if (ordre == QLatin1String("DROP") && texte.contains(QLatin1String(" TABLE "), Qt::CaseInsensitive))
            DetruireTable(KWEDataSet);
        else if (EstCreationIndex(texte))
            ExecuterIndex(KWEDataSet, texte);
        else {
            if (ordre == QLatin1String("DROP"))
                NommerIndexSupprime(Requete, texte);
            Executer1(texte);
            QString table;
            try {
                table = KWEDataSet.NomTable(false);
            } catch (const std::exception&) {
            }
            if (!table.isEmpty())
                MarquerTableModifiee(table);
        }
    } else if (ordre == QLatin1String("INSERT")) {
        Executer1(texte);
        const QString autoInc = KWEDataSet.ChampAutoInc();
        if (!autoInc.isEmpty() && KWEDataSet.Active() && !KWEDataSet.ChampAutoIncForce
            && (KWEDataSet.State() == dsInsert || KWEDataSet.State() == dsEdit))
            if (TField* f = KWEDataSet.FindField(autoInc))
                f->SetAsLargeInt(sqlite3_last_insert_rowid(FBase));
    } else
        throw TKWEDALException(QStringLiteral("Ordre SQL non reconnu !"));
    if (!ConserverConnexion && !FTransactionOuverte)
        FermerConnexion();
}

// "DROP INDEX IX ON T" drops the index that "CREATE INDEX IX ON T" made, T_IX, when there is one.
void TKWEMoteurSQLite::NommerIndexSupprime(const QString& Requete, QString& Adaptee)
{
    static const QRegularExpression re(QStringLiteral("^\\s*DROP\\s+INDEX\\s+(\\S+)\\s+ON\\s+(\\S+)\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(Requete);
    if (!m.hasMatch())
        return;
    const QString nom = SansCrochets(m.captured(2)) + QLatin1Char('_') + SansCrochets(m.captured(1));
    const QString trouve =
        Premiere(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE"), nom);
    if (!trouve.isEmpty())
        Adaptee = QStringLiteral("DROP INDEX \"%1\"").arg(QString(trouve).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
}

int TKWEMoteurSQLite::ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.ExecuterSQLInsert"), Requete);
    QString texte = Requete;
    if (!RequeteDejaAdaptee)
        AdapterRequeteAction(texte);
    ExecuterSQL(KWEDataSet, texte, false, false, false, false);
    if (!RenvoyerAutoInc)
        return -1;
    return int(sqlite3_last_insert_rowid(Connexion()));
}

// ---- Indexes ----

void TKWEMoteurSQLite::ExecuterIndex(TKWEDataSet& /*KWEDataSet*/, const QString& Requete)
{
    QString s = Requete;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.remove(QLatin1Char('\t'));
    s = s.trimmed();
    const bool unique = s.toUpper().startsWith(QLatin1String("CREATE UNIQUE INDEX"));
    const QString entete = unique ? QStringLiteral("CREATE UNIQUE INDEX") : QStringLiteral("CREATE INDEX");
    const QString reste = s.mid(entete.size()).trimmed();
    const int blanc = reste.indexOf(QLatin1Char(' '));
    const QString nom = blanc < 0 ? reste : reste.left(blanc);
    const QString suite = blanc < 0 ? QString() : reste.mid(blanc + 1).trimmed();
    const int on = suite.toUpper().indexOf(QLatin1String("ON"));
    const QString apresOn = on < 0 ? QString() : suite.mid(on + 2).trimmed();
    const QString table = apresOn.section(QLatin1Char('('), 0, 0).trimmed();
    if (nom.isEmpty() || table.isEmpty())
        throw ESQLite(QStringLiteral("Ordre de création d'index incomplet : %1").arg(Requete));
    if (!s.contains(QLatin1String("WITH PRIMARY"), Qt::CaseInsensitive)) {
        Executer1(QStringLiteral("%1 %2_%3 %4").arg(entete, SansCrochets(table), SansCrochets(nom), suite));
        MarquerTableModifiee(SansCrochets(table));
        return;
    }
    CreerClePrimaire(entete, SansCrochets(nom), SansCrochets(table), apresOn.mid(apresOn.indexOf(QLatin1Char('('))));
}

void TKWEMoteurSQLite::CreerClePrimaire(const QString& /*Entete*/, const QString& NomIndex, const QString& Table,
                                        const QString& Suite)
{
    // The key's columns: after "(", up to the matching ")".
    QString colonnes;
    int profondeur = 0;
    for (int i = 0; i < Suite.size(); ++i) {
        const QChar c = Suite[i];
        if (c == QLatin1Char('(')) {
            if (profondeur++ == 0)
                continue;
        } else if (c == QLatin1Char(')') && --profondeur == 0)
            break;
        if (profondeur > 0)
            colonnes += c;
    }
    const QString nomSur = QLatin1Char('"') + QString(Table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    const QString messageNonVide =
        QStringLiteral("Impossible de créer la clé primaire sur une table non vide ou avec d'autres indexes");
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    {
        TInstruction s(Connexion(), QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(nomSur));
        if (s.Suivant())
            throw TKWEDALException(messageNonVide);
    }
    QString indexes;
    {
        TInstruction s(Connexion(), QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type = 'index'"));
        s.Lier(1, Table);
        while (s.Suivant()) {
            const QString sql = Texte16(s.get(), 0);
            if (!sql.isEmpty())
                indexes += sql + QLatin1Char(';');
        }
    }
    QString definition =
        Premiere(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type = 'table'"), Table).trimmed();
    definition.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    definition.remove(QLatin1Char('\t'));
    if (definition.isEmpty() || definition.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
        throw TKWEDALException(QStringLiteral("Impossible de créer l'index primaire"));
    if (!definition.endsWith(QLatin1Char(')')))
        throw TKWEDALException(messageNonVide);
    definition.chop(1);
    definition += QStringLiteral(", CONSTRAINT \"%1\" PRIMARY KEY(%2));").arg(NomIndex, colonnes);
    // Dropped and made again as one unit: a failed rebuild leaves the table as it was.
    Executer1(QStringLiteral("SAVEPOINT KWE_CLE_PRIMAIRE"));
    try {
        Executer1(QStringLiteral("DROP TABLE %1").arg(nomSur));
        Executer1(definition + indexes);
    } catch (...) {
        sqlite3_exec(FBase, "ROLLBACK TO KWE_CLE_PRIMAIRE; RELEASE KWE_CLE_PRIMAIRE", nullptr, nullptr, nullptr);
        throw;
    }
    Executer1(QStringLiteral("RELEASE KWE_CLE_PRIMAIRE"));
    MarquerTableModifiee(Table);
}

// ---- Tables ----

void TKWEMoteurSQLite::CreerTable(bool AjouterIndex, TKWEDataSet* KWEDataSetSource, TKWEDataSet* KWEDataSetDest)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.CreerTable"));
    TKWEDataSet* source = KWEDataSetSource;
    TKWEDataSet* dest = KWEDataSetDest ? KWEDataSetDest : KWEDataSetSource;
    if (!source || !dest)
        throw TKWEDALException(QStringLiteral("Aucun champ n'a été indiqué pour la création de la table \"%1\" !").arg(QString()));
    struct TKWE_Finir {
        TKWEMoteurSQLite* m;
        ~TKWE_Finir()
        {
            if (!m->ConserverConnexion && !m->FTransactionOuverte)
                m->FermerConnexion();
        }
    } finir{this};
    const QString table = dest->NomTable(false);
    QStringList colonnes;
    if (source->FieldDefs().Count() > 0) {
        for (int i = 0; i < source->FieldDefs().Count(); ++i) {
            const TFieldDef& d = source->FieldDefs().Items(i);
            colonnes << QStringLiteral("%1 %2").arg(d.Name, TypeChampSQLite(d.DataType, d.Size));
        }
    } else
        for (int i = 0; i < source->FieldCount(); ++i) {
            TField* f = source->Fields()[i];
            if (f->FieldKind() == fkData)
                colonnes << QStringLiteral("%1 %2").arg(f->FieldName(), TypeChampSQLite(f->DataType(), f->Size()));
        }
    if (colonnes.isEmpty())
        throw TKWEDALException(QStringLiteral("Aucun champ n'a été indiqué pour la création de la table \"%1\" !").arg(table));
    if (TableExiste(table))
        throw TKWEDALException(QStringLiteral("Table: \"%1\" existe déjà !").arg(table));
    QString cle;
    if (AjouterIndex)
        for (int i = 0; i < source->IndexDefs().Count(); ++i) {
            const TIndexDef& d = source->IndexDefs().Items(i);
            if (d.Options & ixPrimary) {
                cle = QStringLiteral(", CONSTRAINT \"%1\" PRIMARY KEY (%2)").arg(d.Name, QString(d.Fields).replace(QLatin1Char(';'), QLatin1Char(',')));
                break;
            }
        }
    QString ddl = QStringLiteral("CREATE TABLE [%1] (%2);").arg(table, colonnes.join(QLatin1Char(',')) + cle);
    AdapterDefinitionTable(ddl);
    Executer1(ddl);
    if (AjouterIndex)
        for (int i = 0; i < source->IndexDefs().Count(); ++i) {
            const TIndexDef& d = source->IndexDefs().Items(i);
            if (d.Options & ixPrimary)
                continue;
            Executer1(QStringLiteral("%1 %2_%3 ON %2 (%4)")
                          .arg((d.Options & ixUnique) ? QStringLiteral("CREATE UNIQUE INDEX") : QStringLiteral("CREATE INDEX"),
                               table, d.Name, QString(d.Fields).replace(QLatin1Char(';'), QLatin1Char(','))));
        }
    MarquerTableModifiee(table);
}

void TKWEMoteurSQLite::DetruireTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.DetruireTable"));
    const QString table = KWEDataSet.NomTable(false);
    if (TableExiste(table)) {
        Executer1(QStringLiteral("DROP TABLE [%1]").arg(SansCrochets(table)));
        OublierTypesStockage();
        if (TKWEDataBase* base = KWEDataSet.DataBase() ? KWEDataSet.DataBase() : KWEDataBaseReliee())
            base->SupprimerTableIndexEnCache(table);
        int i = 0;
        if (FListeTablesModifie.Find(table, i))
            FListeTablesModifie.Delete(i);
    }
    if (!ConserverConnexion && !FTransactionOuverte)
        FermerConnexion();
}

void TKWEMoteurSQLite::OuvrirTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.OuvrirTable"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteSelect(KWEDataSet, QString(), false), false, false, false, false);
}

void TKWEMoteurSQLite::ViderTable(const QString& Table)
{
    Executer1(QStringLiteral("DELETE FROM [%1]").arg(SansCrochets(Table)));
}

void TKWEMoteurSQLite::Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.Ajouter"));
    // A trace in progress keeps each statement's text: the row then goes as a literal INSERT.
    if (!KWELog::EstActive() && AjouterPrepare(KWEDataSet, ValeurChamps))
        return;
    ExecuterSQL(KWEDataSet, ConstruireRequeteInsert(KWEDataSet, ValeurChamps), false, false, false, false);
}

// The text "yyyy-MM-dd HH:mm:ss" that the DATETIME function gives back for the literal
// DATETIME('yyyy-MM-dd HH:mm:ss') of a real calendar date and time of day (that text unchanged)
// or DATETIME('HH:mm:ss') of a time of day alone (on 2000-01-01, the day the function gives a
// time alone); a null text for any other literal. Read digit by digit: no parsing through a
// format and no local-time look-up.
namespace {
QString DateHeureLitteraleSQLite(const QString& Litteral)
{
    // DATETIME('  +  19 or 8 characters  +  ')
    constexpr qsizetype KDebut = 10;
    const qsizetype longueur = Litteral.size() - KDebut - 2;
    if ((longueur != 19 && longueur != 8) || Litteral[KDebut + longueur] != QLatin1Char('\'')
        || Litteral[KDebut + longueur + 1] != QLatin1Char(')'))
        return QString();
    const QChar* c = Litteral.constData() + KDebut;
    const char* const modele = longueur == 19 ? "0000-00-00 00:00:00" : "00:00:00";
    for (qsizetype i = 0; i < longueur; ++i) {
        const char attendu = modele[i];
        const char16_t u = c[i].unicode();
        if (attendu == '0' ? (u < u'0' || u > u'9') : u != char16_t(attendu))
            return QString();
    }
    const auto nombre = [c](qsizetype Debut, int Chiffres) {
        int v = 0;
        for (int i = 0; i < Chiffres; ++i)
            v = v * 10 + (c[Debut + i].unicode() - u'0');
        return v;
    };
    const qsizetype heure = longueur - 8;
    if (nombre(heure, 2) > 23 || nombre(heure + 3, 2) > 59 || nombre(heure + 6, 2) > 59)
        return QString();
    if (longueur == 8)
        return QStringLiteral("2000-01-01 ") + QString(c, longueur);
    if (!QDate::isValid(nombre(0, 4), nombre(5, 2), nombre(8, 2)))
        return QString();
    return QString(c, longueur);
}
}   // namespace

bool TKWEMoteurSQLite::LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const
{
    // TRUE and FALSE are written 1 and 0 by the rewriting of Booleans.
    for (const auto& [mot, valeur] : {std::pair{"TRUE", 1}, std::pair{"FALSE", 0}})
        if (Litteral.compare(QLatin1String(mot), Qt::CaseInsensitive) == 0) {
            Valeur = TValeurInseree();
            Valeur.Genre = TValeurInseree::vlEntier;
            Valeur.Entier = valeur;
            return true;
        }
    // A date-time or a time of day, bound as the text the DATETIME function gives for it.
    if (Litteral.startsWith(QLatin1String("DATETIME('"))) {
        const QString texte = DateHeureLitteraleSQLite(Litteral);
        if (texte.isNull())
            return false;
        Valeur = TValeurInseree();
        Valeur.Genre = TValeurInseree::vlTexte;
        Valeur.Texte = texte;
        return true;
    }
    return TKWEDAL::LitteralEnValeurLiee(Litteral, Valeur);
}

bool TKWEMoteurSQLite::DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                                        TValeurInseree& Valeur)
{
    // As FormaterDateHeureSQL and the DATETIME function: the null date at midnight is 0, a time
    // alone falls on 2000-01-01, any other date-time is its text.
    Valeur = TValeurInseree();
    if (Heure < 0 || Heure > 23 || Minute < 0 || Minute > 59 || Seconde < 0 || Seconde > 59)
        return false;
    const bool sansDate = Annee == 0 && Mois == 0 && Jour == 0;
    if (sansDate && Heure == 0 && Minute == 0 && Seconde == 0) {
        Valeur.Genre = TValeurInseree::vlEntier;
        return true;
    }
    if (!sansDate && !QDate::isValid(Annee, Mois, Jour))
        return false;
    if (sansDate) {
        Annee = 2000;
        Mois = Jour = 1;
    }
    char16_t texte[19] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0',
                          u' ', u'0', u'0', u':', u'0', u'0', u':', u'0', u'0'};
    const auto chiffres = [&texte](int Debut, int Nombre, int Valeur) {
        for (int i = Debut + Nombre - 1; i >= Debut; --i, Valeur /= 10)
            texte[i] = char16_t(u'0' + Valeur % 10);
    };
    chiffres(0, 4, Annee);
    chiffres(5, 2, Mois);
    chiffres(8, 2, Jour);
    chiffres(11, 2, Heure);
    chiffres(14, 2, Minute);
    chiffres(17, 2, Seconde);
    Valeur.Genre = TValeurInseree::vlTexte;
    Valeur.Texte = QString(reinterpret_cast<const QChar*>(texte), 19);
    return true;
}

TFieldType TKWEMoteurSQLite::TypeStockage(const QString& Table, const QString& Colonne)
{
    const QString table = SansCrochets(Table).toUpper();
    auto it = FTypesStockage.find(table);
    if (it == FTypesStockage.end()) {
        std::map<QString, TFieldType> types;
        std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
        // The catalogue's own statement (the name quoted, never part of the text otherwise).
        TInstruction s(Connexion(), QStringLiteral("PRAGMA table_info(\"%1\")")
                                        .arg(SansCrochets(Table).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        while (s.Suivant()) {
            int taille = 0;
            types[Texte16(s.get(), 1).toUpper()] = TypeDeclare(Texte16(s.get(), 2), taille);
        }
        it = FTypesStockage.emplace(table, std::move(types)).first;
    }
    const auto c = it->second.find(Colonne.toUpper());
    return c == it->second.end() ? ftUnknown : c->second;
}

void TKWEMoteurSQLite::LibererLectureGardee()
{
    sqlite3_finalize(FLectureGardee);
    FLectureGardee = nullptr;
    FTexteLectureGardee.clear();
}

namespace {
// The prepared statement of a writing plan on the SQLite connection.
class TInstructionPlanSQLite : public TInstructionPlan {
public:
    explicit TInstructionPlanSQLite(sqlite3_stmt* St) : FSt(St) {}
    ~TInstructionPlanSQLite() override { sqlite3_finalize(FSt); }
    sqlite3_stmt* St() const { return FSt; }

private:
    sqlite3_stmt* FSt;
};
}   // namespace

bool TKWEMoteurSQLite::EcrireParPlan(TPlanEcriture& Plan)
{
    sqlite3* b = Connexion();
    if (!Plan.Instruction) {
        const QByteArray u = TextePlan(Plan, [](int n) { return QStringLiteral("?%1").arg(n); }).toUtf8();
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(b, u.constData(), int(u.size()), &s, nullptr) != SQLITE_OK || !s
            || sqlite3_bind_parameter_count(s) != int(Plan.Colonnes.size())) {
            sqlite3_finalize(s);
            return false;
        }
        Plan.Instruction = std::make_unique<TInstructionPlanSQLite>(s);
    }
    return LierEtExecuter(static_cast<TInstructionPlanSQLite&>(*Plan.Instruction).St(), FValeursPlan);
}

bool TKWEMoteurSQLite::LierEtExecuter(sqlite3_stmt* s, const std::vector<TValeurInseree>& Valeurs)
{
    // The UTF-8 of the row's texts, end to end in one buffer that stays as it is until the row
    // is written (at most three bytes for each UTF-16 unit): bound without a copy.
    qsizetype place = 1;
    for (const TValeurInseree& v : Valeurs)
        if (v.Genre == TValeurInseree::vlTexte)
            place += v.Texte.size() * 3;
    if (FTamponTexte.size() < place)
        FTamponTexte.resize(place);
    char* const tampon = FTamponTexte.data();
    qsizetype fin = 0;
    for (size_t i = 0; i < Valeurs.size(); ++i) {
        const TValeurInseree& v = Valeurs[i];
        const int n = int(i) + 1;
        switch (v.Genre) {
        case TValeurInseree::vlNull: sqlite3_bind_null(s, n); break;
        case TValeurInseree::vlEntier: sqlite3_bind_int64(s, n, v.Entier); break;
        case TValeurInseree::vlReel: sqlite3_bind_double(s, n, v.Reel); break;
        case TValeurInseree::vlTexte: {
            // A text of ASCII characters is its own UTF-8; any other goes through the encoder.
            const qsizetype debut = fin;
            const QChar* c = v.Texte.constData();
            const qsizetype taille = v.Texte.size();
            qsizetype k = 0;
            for (; k < taille && c[k].unicode() < 0x80; ++k)
                tampon[fin++] = char(c[k].unicode());
            if (k < taille) {
                const QByteArray u = v.Texte.toUtf8();
                std::memcpy(tampon + debut, u.constData(), size_t(u.size()));
                fin = debut + u.size();
            }
            sqlite3_bind_text(s, n, tampon + debut, int(fin - debut), SQLITE_STATIC);
            break;
        }
        }
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

std::unique_ptr<TInstructionPlan> TKWEMoteurSQLite::PreparerLie(const QString& Texte, size_t NbValeurs, bool Adapter)
{
    // Adapted as ExecuterSQL adapts an action statement; each marker must come out as the
    // parameter of its rank, or the statement goes as its literal text. The text EnvoyerRequete
    // sends as it is (Jet's functions unknown to the server) always goes that way.
    if (!Adapter)
        return nullptr;
    QString texte = Texte;
    AdapterRequeteAction(texte);
    const QByteArray u = texte.toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Connexion(), u.constData(), int(u.size()), &s, nullptr) != SQLITE_OK || !s
        || sqlite3_bind_parameter_count(s) != int(NbValeurs)) {
        sqlite3_finalize(s);
        return nullptr;
    }
    for (int n = 1; n <= int(NbValeurs); ++n) {
        const char* nom = sqlite3_bind_parameter_name(s, n);
        if (!nom || QByteArray(nom) != QByteArrayLiteral(":KWE_V") + QByteArray::number(n)) {
            sqlite3_finalize(s);
            return nullptr;
        }
    }
    return std::make_unique<TInstructionPlanSQLite>(s);
}

bool TKWEMoteurSQLite::ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs,
                                            bool Adapter)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    auto* instruction = dynamic_cast<TInstructionPlanSQLite*>(&Instruction);
    if (!instruction || RequeteDejaAdaptee || !FBase || sqlite3_db_handle(instruction->St()) != FBase
        || !LierEtExecuter(instruction->St(), Valeurs))
        return false;
    if (Adapter && !ConserverConnexion && !FTransactionOuverte)
        FermerConnexion();
    return true;
}

bool TKWEMoteurSQLite::AjouterPrepare(TKWEDataSet& KWEDataSet, const Variant& ValeurChamps)
{
    // A query's statements are rewritten as action statements by ExecuterSQL: not this path.
    if (KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive())
        return false;
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TPlanEcriture& plan = PlanInsertion(KWEDataSet);
    if (!ValeursDuPlan(plan, KWEDataSet, ValeurChamps, FValeursPlan) || !EcrireParPlan(plan))
        return false;
    const QString autoInc = KWEDataSet.ChampAutoInc();
    if (!autoInc.isEmpty() && KWEDataSet.Active() && !KWEDataSet.ChampAutoIncForce
        && (KWEDataSet.State() == dsInsert || KWEDataSet.State() == dsEdit))
        if (TField* f = KWEDataSet.FindField(autoInc))
            f->SetAsLargeInt(sqlite3_last_insert_rowid(FBase));
    if (!ConserverConnexion && !FTransactionOuverte)
        FermerConnexion();
    return true;
}

bool TKWEMoteurSQLite::ModifierPrepare(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                                       const TStringList& ChampsClePrimaireModifies, const Variant& ValeurChamps)
{
    if (KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive())
        return false;
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TPlanEcriture* plan = PlanModification(KWEDataSet, ChampsModifies, ChampsClePrimaireModifies);
    if (!plan || !ValeursDuPlan(*plan, KWEDataSet, ValeurChamps, FValeursPlan) || !EcrireParPlan(*plan))
        return false;
    if (!ConserverConnexion && !FTransactionOuverte)
        FermerConnexion();
    return true;
}

void TKWEMoteurSQLite::Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                                const TStringList& ChampsClePrimaireModifies, Variant& ModifiesValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.Modifier"));
    // A trace in progress keeps each statement's text: the row then goes as a literal UPDATE.
    if (!KWELog::EstActive() && ModifierPrepare(KWEDataSet, ChampsModifies, ChampsClePrimaireModifies, ModifiesValeurChamps))
        return;
    ExecuterSQL(KWEDataSet, ConstruireRequeteUpdate(KWEDataSet, ChampsModifies, ModifiesValeurChamps, ChampsClePrimaireModifies),
                false, false, false, false);
}

void TKWEMoteurSQLite::Supprimer(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurSQLite.Supprimer"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteDelete(KWEDataSet), false, false, false, false);
}

// ---- Single records and detail tables ----

namespace {
// The rows of a read: counted (two at most, which is all a single-record search needs to know)
// on their own statement, filled by the engine's own filling.
class TLignesSQLite : public TKWEDAL::TLignesLues {
public:
    TLignesSQLite(TKWEMoteurSQLite& Moteur, QString Requete) : FMoteur(Moteur), FRequete(std::move(Requete)) {}
    int NbLignes() override { return FMoteur.CompterLignes(FRequete, 2); }
    void Transferer(TKWEDataSet& KWEDataSet) override { FMoteur.RemplirDepuisRequete(KWEDataSet, FRequete, false); }

private:
    TKWEMoteurSQLite& FMoteur;
    QString FRequete;
};
}   // namespace

std::unique_ptr<TKWEDAL::TLignesLues> TKWEMoteurSQLite::LireLignes(const QString& Requete)
{
    return std::make_unique<TLignesSQLite>(*this, Requete);
}

int TKWEMoteurSQLite::CompterLignes(const QString& Requete, int Max)
{
    std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
    TInstruction s(Connexion(), Requete);
    int lignes = 0;
    while ((Max <= 0 || lignes < Max) && s.Suivant())
        ++lignes;
    return lignes;
}

Variant TKWEMoteurSQLite::ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                                             int NoDataSetChamp)
{
    TField* source = DataSetReference->Fields()[NoDataSetChamp];
    if (source->IsNull())
        return Variant::Null();
    TField* cible = KWEDataSet.Fields()[NoKWEDataSetChamp];
    const bool texte = source->DataType() == ftString || source->DataType() == ftWideString;
    if (texte && cible->Size() > 1 && !KWEDataSet.IgnorerTrimRight && !KWEDataSet.IgnorerTrimRightSurChamp(cible->FieldName())) {
        const QString v = source->AsString();
        return Variant(v == QLatin1String(" ") ? v : TrimRight(v));
    }
    return source->AsVariant();
}

// ---- Reference datasets: the rows of a batch of keys ----

namespace {
// The reference rows of a batch of keys: a prepared statement with one parameter per key
// field and row, filled by RecupererEnregistrements, or read one row at a time.
class TRequeteReference : public TKWEDataSet, public TKWEReferenceParLigneDe<TKWEMoteurSQLite> {
public:
    QString Requete;
    // With a key of one field: the rows of a range of keys, in the key's order (empty otherwise).
    QString RequetePlage;
    QString Table;
    QString NomTable(bool) const override { return Table; }
};
}   // namespace

std::unique_ptr<TDataSet> TKWEMoteurSQLite::ObtenirDataSetReference(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire)
{
    const QStringList cles = ChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList groupes;
    for (int n = 1; n <= NbEnregLecture; ++n) {
        QStringList termes;
        for (const QString& c : cles)
            termes << QStringLiteral("%1=?").arg(c.trimmed());
        groupes << QLatin1Char('(') + termes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    auto ref = std::make_unique<TRequeteReference>();
    ref->Table = KWEDataSet.NomTable(false);
    ref->SetDataBase(KWEDataSet.DataBase());
    TKWEReferenceParLigne::ReprendreChamps(*ref, KWEDataSet);
    ref->Requete = ConstruireRequeteSelect(KWEDataSet, QString(), false) + QStringLiteral(" WHERE ") + groupes.join(QStringLiteral(" OR "));
    AdapterRequete(ref->Requete);
    if (cles.size() == 1) {
        const QString c = cles[0].trimmed();
        ref->RequetePlage = ConstruireRequeteSelect(KWEDataSet, QString(), false)
                            + QStringLiteral(" WHERE %1>=? AND %1<=? ORDER BY %1").arg(c);
        AdapterRequete(ref->RequetePlage);
        ref->LitParPlages = true;
    }
    return ref;
}

void TKWEMoteurSQLite::RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires)
{
    RecupererEnregistrementsParLigne(KWEDataSet, DataSetReference, ChampsClePrimaire, ValeurClesPrimaires, nullptr);
}

void TKWEMoteurSQLite::RecupererEnregistrementsParLigne(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                        const QString& ChampsClePrimaire,
                                                        const TStringList& ValeurClesPrimaires,
                                                        const std::function<void()>* Ligne)
{
    auto* ref = dynamic_cast<TRequeteReference*>(DataSetReference);
    if (!ref || (Ligne && !ref->Active()))
        throw TKWEDALException(QStringLiteral("Requête de référence absente !"));
    const QStringList cles = ChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Given one at a time, the keys of a dense walk are read as one range of the key, the rows
    // not asked for passed over by the reader; the others by lists of keys.
    qint64 debut = 0, fin = 0;
    const bool plage = Ligne && !ref->RequetePlage.isEmpty()
                       && ref->Plage(KWEDataSet, ChampsClePrimaire, ValeurClesPrimaires, debut, fin);
    // Given one at a time, the rows of more keys than the statement takes come from its runs on
    // each following group of keys.
    const int nbCles = plage ? 0 : Ligne ? std::max(ValeurClesPrimaires.Count(), NbEnregLecture) : NbEnregLecture;
    const int nbLots = (nbCles + NbEnregLecture - 1) / NbEnregLecture;
    std::vector<Variant> valeurs(size_t(cles.size()) * size_t(nbLots) * size_t(NbEnregLecture));
    if (plage)
        valeurs = {Variant(debut), Variant(fin)};
    std::vector<TField*> champs;   // the key fields
    for (const QString& c : cles)
        champs.push_back(KWEDataSet.FindField(c.trimmed()));
    for (int n = 0; n < ValeurClesPrimaires.Count() && n < nbCles; ++n) {
        const QStringList v = ValeurClesPrimaires[n].split(QStringLiteral("£¤"));
        for (int k = 0; k < cles.size(); ++k) {
            const QString x = v.value(k);
            TField* f = champs[size_t(k)];
            Variant& valeur = valeurs[size_t(n) * size_t(cles.size()) + size_t(k)];
            valeur = f && f->DataType() == ftBoolean ? Variant(x.toUpper() == QLatin1String("VRAI") ? 1 : 0) : Variant(x);
            // A date's key text is its value as a number: bound as the column stores the date.
            if (f && (f->DataType() == ftDate || f->DataType() == ftDateTime)) {
                bool nombre = false;
                const double d = x.toDouble(&nombre);
                TValeurInseree liee;
                if (nombre && LitteralEnValeurLiee(ValeurChampVariant(*f, Variant::FromDate(TDateTime(d)), true), liee)) {
                    if (liee.Genre == TValeurInseree::vlTexte)
                        valeur = Variant(liee.Texte);
                    else if (liee.Genre == TValeurInseree::vlEntier)
                        valeur = Variant(liee.Entier);
                }
            }
        }
    }
    // The rows given one at a time go through the reference left open, with its fields.
    if (ref->Active() && !Ligne)
        ref->Close();
    // The reference's texts are trimmed by the rule of the dataset it completes, which trims
    // them itself when it must.
    ref->IgnorerTrimRight = KWEDataSet.IgnorerTrimRight;
    ref->ListeChampsIgnorerTrimRight().Assign(KWEDataSet.ListeChampsIgnorerTrimRight());
    // A table's key texts as the base holds them, the reference's too.
    if (dynamic_cast<TKWETable*>(&KWEDataSet))
        for (const QString& c : cles)
            ref->ListeChampsIgnorerTrimRight().Add(c.trimmed());
    ref->EnAlimentation = true;
    ref->LignesHorsLot = plage;
    try {
        std::lock_guard<std::recursive_mutex> l(FSCTransactionSQLiteEnCours);
        // The runs of the statement read the base once, in one read transaction (none is opened
        // inside a transaction block or another transaction).
        sqlite3* connexion = Connexion();
        const bool lecture = nbLots > 1 && sqlite3_get_autocommit(connexion);
        if (lecture && sqlite3_exec(connexion, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ESQLite(QString::fromUtf8(sqlite3_errmsg(connexion)));
        try {
            RemplirDepuisRequete(*ref, plage ? ref->RequetePlage : ref->Requete, true, &valeurs, true, Ligne);
        } catch (...) {
            if (lecture && !sqlite3_get_autocommit(connexion))
                sqlite3_exec(connexion, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // A read ends without writing anything: its end cannot fail but for a busy file, when
        // it is given up instead.
        if (lecture && !sqlite3_get_autocommit(connexion) && sqlite3_exec(connexion, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(connexion, "ROLLBACK", nullptr, nullptr, nullptr);
    } catch (const ESQLite&) {
        ref->EnAlimentation = false;
        ref->LignesHorsLot = false;
        KWELog::Signaler(QStringLiteral("Erreur récupération d'enregistrements : ") + (plage ? ref->RequetePlage : ref->Requete));
        throw TKWEDALException(QStringLiteral("Une erreur est survenue lors de la récupération des données de la table \"%1\" !")
                                   .arg(KWEDataSet.NomTable(false)));
    } catch (...) {
        ref->EnAlimentation = false;
        ref->LignesHorsLot = false;
        throw;
    }
    ref->EnAlimentation = false;
    ref->LignesHorsLot = false;
}

// ---- Registration ----

void EnregistrerMoteurSQLite()
{
    EnregistrerTypeMoteur(tmkSQLite, [] { return std::make_unique<TKWEMoteurSQLite>(); });
}
