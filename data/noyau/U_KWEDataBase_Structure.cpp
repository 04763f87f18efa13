// The structure description of a logical database: the file "DB_<name>.STRUCT" read into the
// structure table (one row per column) and the index table (one row per index), and the lookups
// the whole layer makes in them. Every read of the structure table holds SCStructure, every read
// of the index table SCIndex (taken first when both are needed).
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataBase_Index.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QHash>
#include <array>
#include <memory>
#include <mutex>

namespace {
// Columns of the structure table and of the index table, in creation order.
enum { csTable, csChamp, csType, csTaille, csVide, csNull, csDefaut, csOrdre };
// The values double as positions in a row, so their order must follow the AddField calls of
// InitialiserTableIndex and the value list built in LireStructure.
enum { ciTable, ciIndex, ciProp, ciTri, ciChamps };

// The text where the row holds it: the walks below compare each row of the structure without a
// copy of its values.
const QString& Texte(const TFieldValue* ligne, int colonne)
{
    // Static, because the function returns a reference that must outlive the call when the cell
    // holds no text.
    static const QString KVide;
    const QString* s = std::get_if<QString>(&ligne[colonne]);
    return s ? *s : KVide;
}

// Calls f on each visible row of the table, in the order of its current index, until f says stop.
template <class F>
void Parcourir(TKWEMemTable& t, F f)
{
    if (!t.Active())
        return;
    // Rows are numbered from 1, and the count is taken once: f must not add or remove rows during
    // the walk.
    const int n = t.RecordCount();
    for (int i = 1; i <= n; ++i) {
        const TFieldValue* ligne = t.RecordValuesAt(i);
        if (ligne && !f(ligne))
            return;
    }
}

// A row whose text values each fit their field; a value that would be cut is refused, the
// message opening with Origine (the file and line, or the table of a row added at run time).
void VerifierLargeurs(TKWEMemTable& Table, const std::vector<TFieldValue>& Valeurs, const QString& Origine)
{
    // Only the positions common to the row and the table are checked. Values that are not text and
    // fields of size 0 are passed over, so an unset ORDRE goes through.
    const int n = std::min(Table.FieldCount(), int(Valeurs.size()));
    for (int i = 0; i < n; ++i) {
        const TField* f = Table.Fields()[i];
        const QString* texte = std::get_if<QString>(&Valeurs[size_t(i)]);
        if (texte && f->Size() > 0 && texte->size() > f->Size())
            throw TKWEDALException(QStringLiteral("%1 : la valeur \"%2\" de %3 dépasse %4 caractères !")
                                       .arg(Origine, *texte, f->FieldName())
                                       .arg(f->Size()));
    }
}

// One type word of the description and the field type it is read as.
struct TTypeMot {
    const char* Mot;
    TFieldType Type;
};
// Several words share one field type, so a word cannot be recovered from the type alone: FLOAT,
// DOUBLE and DECIMAL all give ftFloat.
const TTypeMot KTypes[] = {{"VARCHAR", ftString},   {"MEMO", ftWideMemo},     {"SMALLINT", ftSmallint},
                           {"INTEGER", ftInteger},  {"BIGINT", ftLargeint},   {"AUTOINC", ftAutoInc},
                           {"BOOLEAN", ftBoolean},  {"FLOAT", ftFloat},       {"DOUBLE", ftFloat},
                           {"DECIMAL", ftFloat},    {"TIMESTAMP", ftDateTime}, {"DATETIME", ftDateTime},
                           {"DATE", ftDateTime},    {"BLOB", ftBlob}};
}   // namespace

// ---- Tables ----

void TKWEDataBase::InitialiserTableStruct(TKWEMemTable& Table)
{
    // A table that has its fields is left alone, which lets ChargerStructure call this on each
    // reload without declaring them twice.
    if (Table.FieldCount() > 0)
        return;
    Table.AddField(QStringLiteral("TABLE"), ftString, 50);
    Table.AddField(QStringLiteral("CHAMP"), ftString, 50);
    Table.AddField(QStringLiteral("TYPE"), ftString, 50);
    // Wide enough for any size a column may declare (a size is never cut).
    Table.AddField(QStringLiteral("TAILLE"), ftString, 10);
    Table.AddField(QStringLiteral("VIDE_AUTORISE"), ftString, 1);
    Table.AddField(QStringLiteral("NULL_INTERDIT"), ftString, 1);
    Table.AddField(QStringLiteral("DEFAUT"), ftString, 255);
    Table.AddField(QStringLiteral("ORDRE"), ftAutoInc);
    // These definitions serve as named orders of the table; ChargerStructure selects
    // OrdreTableChampIndex by name, so renaming it here means changing it there.
    Table.IndexDefs().Add(QStringLiteral("TableChampIndex"), QStringLiteral("TABLE;CHAMP"));
    Table.IndexDefs().Add(QStringLiteral("OrdreTableChampIndex"), QStringLiteral("ORDRE;TABLE;CHAMP"));
    Table.IndexDefs().Add(QStringLiteral("TableTypeIndex"), QStringLiteral("TABLE;TYPE"));
}

void TKWEDataBase::InitialiserTableIndex(TKWEMemTable& Table)
{
    // As for the structure table, a reload finds the fields in place and adds nothing.
    if (Table.FieldCount() > 0)
        return;
    Table.AddField(QStringLiteral("TABLE"), ftString, 50);
    Table.AddField(QStringLiteral("INDEX"), ftString, 50);
    Table.AddField(QStringLiteral("PROP"), ftString, 1);
    // Two characters per column at least, as CHAMPS: every column keeps its sort letter.
    Table.AddField(QStringLiteral("TRI"), ftString, 200);
    Table.AddField(QStringLiteral("CHAMPS"), ftString, 200);
    Table.IndexDefs().Add(QStringLiteral("PropIndex"), QStringLiteral("TABLE;PROP"));
}

// ---- File ----

QString TKWEDataBase::NomFichierStruct() const
{
    QString nom = FNomFichierStruct;
    if (nom.isEmpty()) {
        nom = FDatabaseName;
        const QFileInfo fi(QString(nom).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!fi.suffix().isEmpty())
            nom = QStringLiteral("DB_") + fi.completeBaseName();
    }
    // A stored name without extension takes it too ("DB_C_COMMUN" is "DB_C_COMMUN.STRUCT").
    if (QFileInfo(QString(nom).replace(QLatin1Char('\\'), QLatin1Char('/'))).suffix().isEmpty())
        nom += QStringLiteral(".STRUCT");
    return nom;
}

void TKWEDataBase::SetRepertoireStructure(const QString& Rep)
{
    QString r = Rep;
    // Trailing separators are removed because the path is later joined with its own "/"; a lone
    // "/" is kept, being the root.
    while (r.size() > 1 && (r.endsWith(QLatin1Char('/')) || r.endsWith(QLatin1Char('\\'))))
        r.chop(1);
    FRepertoireStructure = r;
}

QString TKWEDataBase::CheminFichierStruct()
{
    auto joindre = [](const QString& dossier, const QString& nom) {
        return QString(dossier + QLatin1Char('/') + nom).replace(QLatin1Char('\\'), QLatin1Char('/'));
    };
    // A file existing under the exact stored name wins, before any extension or prefix is added.
    if (!FNomFichierStruct.isEmpty()) {
        const QString direct = joindre(FRepertoireStructure, FNomFichierStruct);
        if (QFileInfo(direct).isFile())
            return direct;
    }
    // A blank folder stands for the folder of the application.
    QString dossier = FRepertoireStructure.trimmed().isEmpty() ? QCoreApplication::applicationDirPath()
                                                                 : FRepertoireStructure;
    QString nom = NomFichierStruct();
    // A name lacking the prefix receives it: "COMMUN.STRUCT" becomes "DB_COMMUN.STRUCT".
    if (nom.size() > 3 && !nom.startsWith(QLatin1String("DB_"), Qt::CaseInsensitive)) {
        nom = QStringLiteral("DB_") + nom;
        // The completed name is stored, so this call can change the object, and later calls start
        // from that name.
        FNomFichierStruct = nom;
    }
    return joindre(dossier, nom);
}

QStringList TKWEDataBase::DecoderFichierStruct(const QByteArray& Octets)
{
    // Text files are written in the ANSI code page; a UTF-8 byte-order mark says otherwise.
    static const QByteArray bom("\xEF\xBB\xBF");
    const QString texte = Octets.startsWith(bom) ? QString::fromUtf8(Octets.mid(bom.size())) : AnsiToString(Octets);
    // The two-character break comes first in the pattern, otherwise a Windows line end would count
    // as two lines and shift the line numbers given in error messages.
    return texte.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

namespace {

// A structure file as parsed: its rows for the two tables, its table list and its version.
struct TStructureLue {
    // The rows are ready for AppendRecord, with their values in the column order of the two
    // tables.
    std::vector<std::vector<TFieldValue>> Champs, Index;
    QStringList Tables;
    // Stays at -1 when the file gives no readable version.
    int Version = -1;
};

// Turns the lines into rows without storing anything: the two tables serve only to check the
// widths of the values. A value too wide throws, and the message names the file and the line.
TStructureLue LireStructure(const QStringList& Lignes, TKWEMemTable& TableStruct, TKWEMemTable& TableIndex,
                            const QString& Fichier)
{
    // Lines before any marker are read as structure rows.
    enum { seStructure, seIndex, seTables } section = seStructure;
    TStructureLue lue;
    int numero = 0;
    for (const QString& brute : Lignes) {
        // Blank lines are counted too, so that the number matches what an editor shows.
        ++numero;
        const QString ligne = brute.trimmed();
        if (ligne.isEmpty())
            continue;
        auto origine = [&] { return QStringLiteral("Fichier de structure \"%1\", ligne %2").arg(Fichier).arg(numero); };
        // The markers are looked for before the current section is considered, so a section can be
        // opened from any other and the marker line itself never becomes a row.
        if (ligne.contains(QLatin1String("#STRUCTURE"))) {
            section = seStructure;
            const int p = ligne.indexOf(QLatin1String("VERSION:"));
            bool ok = false;
            // The 8 skips "VERSION:" itself. In "#STRUCTURE VERSION:12" the word is at position
            // 11, the text from 19 on is "12", and the version is 12; anything after the number
            // makes the conversion fail.
            const int v = p < 0 ? -1 : ligne.mid(p + 8).trimmed().toInt(&ok);
            lue.Version = ok ? v : -1;
        } else if (ligne.contains(QLatin1String("#INDEX")))
            section = seIndex;
        else if (ligne.contains(QLatin1String("#TABLES")))
            section = seTables;
        else if (section == seTables)
            lue.Tables << ligne;
        else if (section == seStructure) {
            const QStringList v = ligne.split(QLatin1Char(';'));
            // Eight values for seven read: the last, ORDRE, stays unset for the table to number.
            std::vector<TFieldValue> valeurs(8);
            for (int i = 0; i < 7; ++i) {
                const QString x = v.value(i);
                // Names, types and flags are upper-cased, which the exact comparisons of the
                // lookups rely on; a default keeps its case because it may be a text. Values
                // missing at the end of the line read as empty.
                valeurs[size_t(i)] = i == csDefaut ? x : x.toUpper();
            }
            VerifierLargeurs(TableStruct, valeurs, origine());
            lue.Champs.push_back(std::move(valeurs));
        } else {
            const QStringList v = ligne.split(QLatin1Char(';'));
            QStringList champs;
            QString tri;
            // After table, name and property come pairs of column and sort letter.
            // "CLIENT;I1;P;CODE;A;NOM;D" gives CHAMPS "CODE;NOM" and TRI "A;D;"; a pair wholly
            // empty is dropped from both, which keeps them aligned.
            for (int i = 3; i + 1 < v.size(); i += 2) {
                if (v[i].isEmpty() && v[i + 1].isEmpty())
                    continue;
                champs << v[i];
                tri += v[i + 1] + QLatin1Char(';');
            }
            // An even number of values means the last column has no partner: "CLIENT;I1;P;CODE"
            // has four, so CODE is added with an empty letter.
            if (v.size() > 3 && v.size() % 2 == 0 && !v.last().isEmpty()) {
                // A trailing column without its sort letter still counts.
                champs << v.last();
                tri += QLatin1Char(';');
            }
            std::vector<TFieldValue> valeurs{v.value(0), v.value(1), v.value(2), tri, champs.join(QLatin1Char(';'))};
            VerifierLargeurs(TableIndex, valeurs, origine());
            lue.Index.push_back(std::move(valeurs));
        }
    }
    return lue;
}

// Appends a parsed description to the two tables and to the list of tables. It empties nothing, so
// the caller must have cleared them for a fresh load.
void RemplirStructure(const TStructureLue& Lue, TKWEMemTable& TableStruct, TKWEMemTable& TableIndex,
                      TStringList& ListeTables)
{
    // The rows are stored first and sorted into the indexes once at the end: a description holds
    // hundreds of columns, and each row appended on its own would reorder the table's cursor.
    TableStruct.BeginBulkLoad();
    TableIndex.BeginBulkLoad();
    auto terminer = [&] {
        TableStruct.EndBulkLoad();
        TableIndex.EndBulkLoad();
    };
    try {
        // Each row is copied, since the parsed structure may be shared by several databases and
        // has to stay as read.
        for (std::vector<TFieldValue> valeurs : Lue.Champs)
            TableStruct.AppendRecord(valeurs);
        for (std::vector<TFieldValue> valeurs : Lue.Index)
            TableIndex.AppendRecord(valeurs);
        for (const QString& t : Lue.Tables)
            ListeTables.Add(t);
    } catch (...) {
        // The bulk load is closed even after a failure; a second error raised while closing is
        // swallowed so that the first one reaches the caller.
        try {
            terminer();
        } catch (...) {
        }
        throw;
    }
    terminer();
}

// Structure files read in this process, by their bytes: programs (and tests) open the same few
// descriptions again and again, and a file whose bytes change is read again. A refused file is
// never kept; the memo is emptied when it holds too many.
std::mutex& VerrouStructuresLues()
{
    static std::mutex m;
    return m;
}
QHash<QByteArray, std::shared_ptr<const TStructureLue>>& StructuresLues()
{
    static QHash<QByteArray, std::shared_ptr<const TStructureLue>> lues;
    return lues;
}
// At 32 entries the memo is emptied before the next insertion, so it never holds more than 32.
constexpr qsizetype KStructuresLuesMax = 32;

}   // namespace

int TKWEDataBase::ChargerFichierStruct(const QStringList& Lignes, TKWEMemTable& TableStruct, TKWEMemTable& TableIndex,
                                       TStringList& ListeTables, const QString& Fichier)
{
    // The parse finishes before the first row is stored, so a refused line leaves both tables as
    // they were.
    const TStructureLue lue = LireStructure(Lignes, TableStruct, TableIndex, Fichier);
    RemplirStructure(lue, TableStruct, TableIndex, ListeTables);
    return lue.Version;
}

// Rebuilds both tables from the file. The order matters: drop the lookup indexes, close, declare
// the fields, open, empty, and only then fill.
void TKWEDataBase::ChargerStructure()
{
    // Both locks are taken together, as the two tables are replaced as a pair; being recursive,
    // they may already be held by the calling thread.
    std::scoped_lock verrous(FSCIndex, FSCStructure);
    // References returned earlier by IndexChamps or IndexIndex die here.
    FIndexChamps.reset();
    FIndexIndex.reset();
    if (!FTableStruct)
        FTableStruct = std::make_unique<TKWEMemTable>();
    if (!FTableIndex)
        FTableIndex = std::make_unique<TKWEMemTable>();
    FTableStruct->Close();
    FTableIndex->Close();
    InitialiserTableStruct(*FTableStruct);
    InitialiserTableIndex(*FTableIndex);
    FTableStruct->Open();
    FTableIndex->Open();
    FTableStruct->EmptyTable();
    FTableIndex->EmptyTable();
    // Rows are then walked by ORDRE, that is in the order they were appended, which is what makes
    // "the first row of a name" the first one in the file.
    FTableStruct->SetIndexName(QStringLiteral("OrdreTableChampIndex"));
    FListeTables.Clear();
    QStringList lignes;
    const QString chemin = CheminFichierStruct();
    QFile f(chemin);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray octets = f.readAll();
        std::shared_ptr<const TStructureLue> lue;
        {
            std::lock_guard garde(VerrouStructuresLues());
            // A copy of the shared pointer is taken, so the parsed structure survives even if
            // another thread empties the memo meanwhile; it is null when these bytes are not
            // known.
            lue = StructuresLues().value(octets);
        }
        if (!lue) {
            // Parsing is done outside the memo's lock. Two threads may parse the same bytes at
            // once, and the later insertion simply replaces an equal result. A parse that throws
            // never reaches the insertion.
            lue = std::make_shared<const TStructureLue>(
                LireStructure(DecoderFichierStruct(octets), *FTableStruct, *FTableIndex, chemin));
            std::lock_guard garde(VerrouStructuresLues());
            if (StructuresLues().size() >= KStructuresLuesMax)
                StructuresLues().clear();
            StructuresLues().insert(octets, lue);
        }
        // A memo hit spares the parse only: this database still fills its own tables.
        RemplirStructure(*lue, *FTableStruct, *FTableIndex, FListeTables);
        NumVersionFichierStruct = lue->Version;
        return;
    }
    // The file could not be opened. One that exists is reported as unreadable; one that is absent
    // is reported only if a structure file name is set.
    if (f.exists())
        KWELog::Signaler(QStringLiteral("Fichier de structure \"%1\" illisible (%2) : la base \"%3\" n'a aucune description de structure.")
                             .arg(chemin, f.errorString(), FDatabaseName));
    else if (!FNomFichierStruct.isEmpty())
        KWELog::Signaler(QStringLiteral("Fichier de structure \"%1\" introuvable : la base \"%2\" n'a aucune description de structure.")
                             .arg(chemin, FDatabaseName));
    // The list of lines is empty here, so the tables stay open without rows and the version
    // becomes -1.
    NumVersionFichierStruct = ChargerFichierStruct(lignes, *FTableStruct, *FTableIndex, FListeTables, chemin);
}

// Loads the description at first use, or again if the table was closed. The returned table should
// be read under the structure lock.
TKWEMemTable& TKWEDataBase::ObtenirTableStruct()
{
    if (!FTableStruct || !FTableStruct->Active())
        ChargerStructure();
    return *FTableStruct;
}

TKWEMemTable& TKWEDataBase::ObtenirTableIndex()
{
    if (!FTableIndex || !FTableIndex->Active())
        ChargerStructure();
    return *FTableIndex;
}

// ---- Types ----

TFieldType TKWEDataBase::ObtenirTypeChamp(const QString& TypeChampStr)
{
    // The comparison is exact: "INTEGER" is known, "integer" throws.
    for (const TTypeMot& t : KTypes)
        if (TypeChampStr == QLatin1String(t.Mot))
            return t.Type;
    throw TKWEDALException(QStringLiteral("%1: %2").arg(TypeChampStr, QStringLiteral("Type de donnée non géré !")));
}

// Gives the word to store for a field type. The way back is not exact: ftWord is written SMALLINT
// and read again as ftSmallint, ftBCD is written DECIMAL and read again as ftFloat. Types without
// a word here, such as ftCurrency, throw.
QString TKWEDataBase::NomTypeChamp(TFieldType DataType)
{
    switch (DataType) {
    case ftString:
    case ftWideString: return QStringLiteral("VARCHAR");
    case ftSmallint:
    case ftWord: return QStringLiteral("SMALLINT");
    case ftInteger: return QStringLiteral("INTEGER");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftFloat: return QStringLiteral("FLOAT");
    case ftBCD: return QStringLiteral("DECIMAL");
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftAutoInc: return QStringLiteral("AUTOINC");
    case ftMemo:
    case ftWideMemo: return QStringLiteral("MEMO");
    case ftLargeint: return QStringLiteral("BIGINT");
    default: break;
    }
    throw TKWEDALException(QStringLiteral("%1 n'est pas un DataType connue !").arg(QStringLiteral("ft") + FieldTypeName(DataType)));
}

// ---- Index of the description ----

void TKWEDataBase::OublierIndexStructure()
{
    std::scoped_lock verrous(FSCIndex, FSCStructure);
    FIndexChamps.reset();
    FIndexIndex.reset();
}

// Returns the lookup index of the structure table, rebuilt when the table's fingerprint no longer
// matches. The caller must hold the structure lock for as long as it uses the reference.
const TKWEDataBase::TIndexChamps& TKWEDataBase::IndexChamps()
{
    // Fetched before FIndexChamps is tested, because this call may reload the description and
    // reset the index.
    TKWEMemTable& s = ObtenirTableStruct();
    if (FIndexChamps && FIndexChamps->Empreinte == TEmpreinteDescription::De(s))
        return *FIndexChamps;
    auto x = std::make_unique<TIndexChamps>();
    x->Empreinte = TEmpreinteDescription::De(s);
    Parcourir(s, [&](const TFieldValue* r) {
        TIndexChamps::TTable& t = x->Tables[Texte(r, csTable)];
        const QString& champ = Texte(r, csChamp);
        const QString& type = Texte(r, csType);
        const QString* defaut = std::get_if<QString>(&r[csDefaut]);
        // A repeated column still gets its own entry in Lignes, while ParChamp keeps pointing at
        // the earlier one.
        if (!t.ParChamp.contains(champ))   // the first row of a name is the one
            t.ParChamp.insert(champ, int(t.Lignes.size()));
        t.Lignes.push_back({champ, type, Texte(r, csTaille), Texte(r, csVide), Texte(r, csNull),
                            defaut ? *defaut : QString()});
        if (t.ChampAutoInc.isEmpty() && type == QLatin1String("AUTOINC"))
            t.ChampAutoInc = champ;
        const bool booleen = type == QLatin1String("BOOLEAN");
        // A name is boolean only if all its rows agree: ACTIF declared BOOLEAN in one table and
        // INTEGER in another ends up false.
        const auto b = x->ToutBooleen.find(champ);
        if (b == x->ToutBooleen.end())
            x->ToutBooleen.insert(champ, booleen);
        else
            *b = *b && booleen;
        return true;
    });
    // Put in place once complete; if the walk throws, the former index stays with a fingerprint
    // that no longer matches and is rebuilt at the next call.
    FIndexChamps = std::move(x);
    return *FIndexChamps;
}

const TKWEDataBase::TIndexIndex& TKWEDataBase::IndexIndex()
{
    TKWEMemTable& t = ObtenirTableIndex();
    if (FIndexIndex && FIndexIndex->Empreinte == TEmpreinteDescription::De(t))
        return *FIndexIndex;
    auto x = std::make_unique<TIndexIndex>();
    x->Empreinte = TEmpreinteDescription::De(t);
    Parcourir(t, [&](const TFieldValue* r) {
        // Index rows are read from the file with their case unchanged, so the table name is folded
        // here to suit PourChaqueIndex, which searches in upper case.
        x->Tables[Texte(r, ciTable).toUpper()].push_back(
            {Texte(r, ciIndex), Texte(r, ciProp), Texte(r, ciTri), Texte(r, ciChamps)});
        return true;
    });
    FIndexIndex = std::move(x);
    return *FIndexIndex;
}

// ---- Lookups ----

bool TKWEDataBase::StructureTableExiste(const QString& Table)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    return IndexChamps().Tables.contains(Table.toUpper());
}

// The type and size found are discarded. A column whose type word is unknown does not return
// false: the conversion throws.
bool TKWEDataBase::StructureChampExiste(const QString& Champ, const QString& Table)
{
    TFieldType type = ftUnknown;
    int taille = 0;
    return RenseignerInfosChamp(Table, Champ, type, taille);
}

// Unlike RenseignerInfosChamp, a column that is not found throws.
TFieldType TKWEDataBase::ObtenirTypeChamp(const QString& Table, const QString& Champ)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TLigneStructure* r = IndexChamps().Ligne(Table, Champ);
    if (!r)
        throw TKWEDALException(QStringLiteral("%1: type de champ non trouvé !").arg(Champ));
    return ObtenirTypeChamp(r->Type);
}

// When the column is unknown the result is false and both outputs keep the caller's values. An
// empty or non-numeric size reads as 0.
bool TKWEDataBase::RenseignerInfosChamp(const QString& Table, const QString& Champ, TFieldType& TypeChamp,
                                        int& TailleChamp)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TLigneStructure* r = IndexChamps().Ligne(Table, Champ);
    if (!r)
        return false;
    TypeChamp = ObtenirTypeChamp(r->Type);
    TailleChamp = r->Taille.toInt();
    return true;
}

bool TKWEDataBase::ChaineVideAutorisee(const QString& Table, const QString& Champ)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TLigneStructure* r = IndexChamps().Ligne(Table, Champ);
    // A column without description accepts an empty text; a described one needs the letter "O".
    return !r || r->Vide == QLatin1String("O");
}

bool TKWEDataBase::NullInterdit(const QString& Table, const QString& Champ)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TLigneStructure* r = IndexChamps().Ligne(Table, Champ);
    // A column without description answers true here as well, so callers cannot tell it from one
    // marked "O".
    return !r || r->Null == QLatin1String("O");
}

QString TKWEDataBase::ObtenirChampAutoInc(const QString& Table)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TIndexChamps& x = IndexChamps();
    const auto t = x.Tables.constFind(Table.toUpper());
    return t == x.Tables.constEnd() ? QString() : t->ChampAutoInc;
}

// The name is searched as passed, without folding its case, over all tables together; an unknown
// name gives false.
bool TKWEDataBase::ChampBoolean(const QString& NomChamp)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    return IndexChamps().ToutBooleen.value(NomChamp, false);
}

// Calls f with the name, property, sort letters and columns of each index of the table, in
// description order. The index lock is held during the calls, so f may use other lookups of this
// thread but keeps other threads waiting. An unknown table gives no call.
void TKWEDataBase::PourChaqueIndex(const QString& Table,
                                   const std::function<void(const QString&, const QString&, const QString&,
                                                            const QString&)>& f)
{
    std::lock_guard<std::recursive_mutex> l(FSCIndex);
    // A copy: f may change the description.
    const std::vector<std::array<QString, 4>> lignes = IndexIndex().Tables.value(Table.toUpper());
    for (const auto& x : lignes)
        f(x[0], x[1], x[2], x[3]);
}

QString TKWEDataBase::ObtenirIndexClePrimaire(const QString& Table)
{
    QString nom;
    PourChaqueIndex(Table, [&](const QString& n, const QString& p, const QString&, const QString&) {
        // The first "P" row that has a name wins; the result is empty if there is none.
        if (nom.isEmpty() && p == QLatin1String("P"))
            nom = n;
    });
    return nom;
}

QString TKWEDataBase::ObtenirChampsClePrimaire(const QString& Table)
{
    QString champs;
    // A separate flag, as an empty column list could not show whether a primary row was already
    // met.
    bool trouve = false;
    PourChaqueIndex(Table, [&](const QString&, const QString& p, const QString&, const QString& c) {
        if (!trouve && p == QLatin1String("P")) {
            champs = c;
            trouve = true;
        }
    });
    return champs;
}

bool TKWEDataBase::ChampClePrimaire(const QString& Table, const QString& Champ)
{
    const QString cles = ObtenirChampsClePrimaire(Table);
    return !Champ.isEmpty() && cles.contains(Champ, Qt::CaseInsensitive);
}

// Only rows marked "U" count; a table whose sole index is its primary key gives false.
bool TKWEDataBase::ExisteIndexUnique(const QString& Table)
{
    bool u = false;
    PourChaqueIndex(Table, [&](const QString&, const QString& p, const QString&, const QString&) {
        u = u || p == QLatin1String("U");
    });
    return u;
}

namespace {
// Collects the index columns that the dataset has as fields, in order of first appearance and
// without repeats that differ only by case. Indexes on columns the dataset lacks thus contribute
// just the columns it has.
QStringList ChampsDesIndex(TKWEDataBase& Base, TKWEDataSet& DS, bool SeulementCles,
                           const std::function<void(const QString&, const std::function<void(const QString&, const QString&,
                                                                                              const QString&, const QString&)>&)>& parcourir)
{
    QStringList liste;
    parcourir(DS.NomTable(false), [&](const QString&, const QString& p, const QString&, const QString& champs) {
        // With SeulementCles, ordinary indexes are skipped and the primary and unique ones kept.
        if (SeulementCles && p != QLatin1String("P") && p != QLatin1String("U"))
            return;
        for (const QString& c : champs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (DS.FindField(c) && !liste.contains(c, Qt::CaseInsensitive))
                liste << c;
    });
    (void)Base;
    return liste;
}
}   // namespace

QStringList TKWEDataBase::ObtenirListeCleUnique(TKWEDataSet& KWEDataSet)
{
    return ChampsDesIndex(*this, KWEDataSet, true, [this](const QString& t, const auto& f) { PourChaqueIndex(t, f); });
}

// Same collection as ObtenirListeCleUnique, but over all the indexes of the table.
QStringList TKWEDataBase::ObtenirListeChampsIndex(TKWEDataSet& KWEDataSet)
{
    return ChampsDesIndex(*this, KWEDataSet, false, [this](const QString& t, const auto& f) { PourChaqueIndex(t, f); });
}

// ---- Rows added at run time ----

void TKWEDataBase::AjouterStructureTable(const QString& Table, const QString& Champ, int Taille, TFieldType DataType,
                                         bool VideAutorise, bool NullInterdit)
{
    // Converted first, so a field type without a word throws before the lock is taken or anything
    // is changed.
    const QString type = NomTypeChamp(DataType);
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    // The values follow the column order of the structure table; the unset last one leaves ORDRE
    // to the table.
    std::vector<TFieldValue> v{Table.toUpper(),
                               Champ,
                               type,
                               QString::number(Taille),
                               QString(VideAutorise ? QStringLiteral("O") : QStringLiteral("N")),
                               QString(NullInterdit ? QStringLiteral("O") : QStringLiteral("N")),
                               QString(),
                               TFieldValue()};
    // Fetching the table loads the description if need be, and this must come before the append,
    // since a load empties the table.
    TKWEMemTable& t = ObtenirTableStruct();
    VerifierLargeurs(t, v, QStringLiteral("Structure de la table \"%1\"").arg(Table));
    // Dropped only once the widths are accepted, so a refused row leaves the lookup index usable;
    // the next lookup will then include the new row.
    FIndexChamps.reset();
    t.AppendRecord(v);
}

// Tri needs one letter per column of Champs, both separated by semicolons, because AjouterIndex
// pairs them by position.
void TKWEDataBase::AjouterStructureIndex(const QString& Table, const QString& NomIndex, const QString& Prop,
                                         const QString& Tri, const QString& Champs)
{
    std::lock_guard<std::recursive_mutex> l(FSCIndex);
    std::vector<TFieldValue> v{Table.toUpper(), NomIndex, Prop, Tri, Champs};
    TKWEMemTable& t = ObtenirTableIndex();
    VerifierLargeurs(t, v, QStringLiteral("Index de la table \"%1\"").arg(Table));
    FIndexIndex.reset();
    t.AppendRecord(v);
}

namespace {
// Deletes the rows whose TABLE equals the given text exactly. The cursor advances by Next only
// when nothing was deleted: the loop relies on Delete leaving it on the following row, and a Next
// there would skip one.
void SupprimerLignes(TKWEMemTable& t, const QString& Table)
{
    t.First();
    TField* f = t.FieldByName(QStringLiteral("TABLE"));
    while (!t.Eof()) {
        if (f->AsString() == Table)
            t.Delete();
        else
            t.Next();
    }
}
}   // namespace

// Removes the columns of a table from the description in memory; the structure file is not
// written, so a reload brings back those it contains.
void TKWEDataBase::SupprimerStructureTable(const QString& Table)
{
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    FIndexChamps.reset();
    SupprimerLignes(ObtenirTableStruct(), Table);
}

// Removes the index rows alone; the column rows of the table are handled separately by
// SupprimerStructureTable.
void TKWEDataBase::SupprimerStructureIndex(const QString& Table)
{
    std::lock_guard<std::recursive_mutex> l(FSCIndex);
    FIndexIndex.reset();
    SupprimerLignes(ObtenirTableIndex(), Table);
}
