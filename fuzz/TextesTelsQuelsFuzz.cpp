// A text written on one road of the data layer (a literal INSERT or UPDATE through a query, an
// INSERT selecting by the text, the live query's Append/Post and Edit/Post with and without a
// trace, the repeated statement with and without a trace, a literal INSERT on the bound path,
// parameters, a statement sent as it stands, a parameterised statement) on the Jet stand-in or
// SQLite: a connection of the target's own reads it back unchanged. A text holding a NUL
// character raises EConvertError on every road and writes nothing; anything else escaping, or a
// text read back changed, aborts.
#include "FuzzSupport.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

QString GDossierTextesFuzz;

struct TBaseTextesFuzz {
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

// The Jet stand-in (0) or SQLite (1) base of the target, with the table T.
TBaseTextesFuzz CreerBaseTextesFuzz(int Moteur)
{
    InitialiserKWEBdd();
    const QDir dossier(GDossierTextesFuzz);
    QFile f(dossier.filePath(QStringLiteral("DB_TEXTES.STRUCT")));
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write("#STRUCTURE VERSION: 3\r\nT;CODE;VARCHAR;10;N;O;\r\nT;LIB;VARCHAR;255;O;N;\r\n#INDEX\r\n"
            "T;PrimaryKey;P;CODE;A;\r\n#TABLES\r\nT\r\n");
    f.close();
    TBaseTextesFuzz b;
    b.Fichier = dossier.filePath(Moteur == 0 ? QStringLiteral("D_TEXTES.MDB") : QStringLiteral("TEXTES.DB"));
    if (Moteur == 0)
        KWEBddJet::CreerFichierBase(b.Fichier);
    b.Base = KWEBdd::CreerConnexion(b.Fichier, Moteur == 0 ? QStringLiteral("DB_TEXTES_JET") : QStringLiteral("DB_TEXTES_SQLITE"),
                                    true, QString(), GDossierTextesFuzz, QStringLiteral("DB_TEXTES.STRUCT"), QString());
    KWEBdd::ExecuterSQL(b.Base.get(), QStringLiteral("CREATE TABLE T (CODE TEXT(10) NOT NULL PRIMARY KEY, LIB TEXT(255))"));
    b.Base->Moteur()->Rafraichir();
    return b;
}

// Each made at its first use, after the layer's own statics, so that it goes before them.
TBaseTextesFuzz& BaseTextesFuzz(int Moteur)
{
    if (Moteur == 0) {
        static TBaseTextesFuzz jet = CreerBaseTextesFuzz(0);
        return jet;
    }
    static TBaseTextesFuzz sqlite = CreerBaseTextesFuzz(1);
    return sqlite;
}

// A row written by a connection of the target's own, its text bound (the stand-in's own for a
// Jet base, which keeps its declared sizes); every row read back by SQLite, code to text.
void EcrireBrutTextesFuzz(int Moteur, const QString& Fichier, const QString& Code, const QString& Texte)
{
    if (Moteur == 0) {
        TJetBase::Ouvrir(Fichier)->Executer(QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:C, :L)"),
                                            {{QStringLiteral("C"), Code}, {QStringLiteral("L"), Texte}});
        return;
    }
    sqlite3* b = nullptr;
    sqlite3_open_v2(Fichier.toUtf8().constData(), &b, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    const QByteArray code = Code.toUtf8(), texte = Texte.toUtf8();
    if (sqlite3_prepare_v2(b, "INSERT INTO T (CODE, LIB) VALUES (?, ?)", -1, &s, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_bind_text(s, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, texte.constData(), int(texte.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE)
        std::abort();
    sqlite3_finalize(s);
    sqlite3_close(b);
}

QMap<QString, QString> LireBrutTextesFuzz(const QString& Fichier)
{
    sqlite3* b = nullptr;
    sqlite3_open_v2(Fichier.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    QMap<QString, QString> lignes;
    if (sqlite3_prepare_v2(b, "SELECT CODE, LIB FROM T", -1, &s, nullptr) != SQLITE_OK)
        std::abort();
    const auto texte = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    };
    while (sqlite3_step(s) == SQLITE_ROW)
        lignes.insert(texte(0), sqlite3_column_type(s, 1) == SQLITE_NULL ? QStringLiteral("<null>") : texte(1));
    sqlite3_finalize(s);
    sqlite3_close(b);
    return lignes;
}

void AvecTraceTextesFuzz(bool Trace, const std::function<void()>& Ecrire)
{
    if (!Trace) {
        Ecrire();
        return;
    }
    KWELog::Activer();
    try {
        Ecrire();
    } catch (...) {
        KWELog::Desactiver();
        throw;
    }
    KWELog::Desactiver();
}

QString InsertTextesFuzz(const QString& Texte)
{
    return QStringLiteral("INSERT INTO T (CODE, LIB) VALUES ('R', %1)").arg(KWEValSQLJet::Dialecte().Texte(Texte));
}

// Writes Texte into the row "R" of T on the road Route (the row holds "avant" beforehand for the
// roads that change it, "S" holds the text for the road that selects it).
void EcrireTextesFuzz(TKWEDataBase& Base, int Route, const QString& Texte)
{
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    const auto parRequete = [&](const QString& Sql) { KWEBdd::CreerRequete(&Base, Sql, false)->ExecSQL(); };
    const auto poster = [&](bool Modifier, bool Trace) {
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT * FROM T WHERE CODE = 'R'"), false);
        q->SetRequestLive(true);
        q->Open();
        Modifier ? q->Edit() : q->Append();
        q->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("R"));
        q->FieldByName(QStringLiteral("LIB"))->SetAsString(Texte);
        AvecTraceTextesFuzz(Trace, [&] { q->Post(); });
    };
    const auto repeter = [&](bool Trace) {
        TKWERequeteRepetee r(Base, QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:CODE, :LIB)"));
        r.ParamByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("R"));
        r.ParamByName(QStringLiteral("LIB")).SetAsString(Texte);
        AvecTraceTextesFuzz(Trace, [&] { r.Executer(); });
    };
    switch (Route) {
    case 0: parRequete(InsertTextesFuzz(Texte)); break;
    case 1: parRequete(QStringLiteral("UPDATE T SET LIB = %1 WHERE CODE = 'R'").arg(jet.Texte(Texte))); break;
    case 2: parRequete(QStringLiteral("INSERT INTO T (CODE, LIB) SELECT 'R', LIB FROM T WHERE LIB = %1 AND CODE = 'S'").arg(jet.Texte(Texte))); break;
    case 3: poster(false, false); break;
    case 4: poster(false, true); break;
    case 5: poster(true, false); break;
    case 6: poster(true, true); break;
    case 7: repeter(false); break;
    case 8: repeter(true); break;
    case 9:
        if (!TKWERequeteRepetee::ExecuterInsertionLitterale(Base, InsertTextesFuzz(Texte)))
            KWEBdd::ExecuterSQL(&Base, InsertTextesFuzz(Texte));
        break;
    case 10: {
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("INSERT INTO T (CODE, LIB) VALUES ('R', :LIB)"), false);
        q->ParamByName(QStringLiteral("LIB")).SetAsString(Texte);
        q->ExecSQL();
        break;
    }
    case 11: KWEBdd::ExecuterSQL(&Base, InsertTextesFuzz(Texte)); break;
    default: {
        TKWEQueryInfos infos;
        infos.Chaine = QStringLiteral("INSERT INTO T (CODE, LIB) VALUES ('R', :LIB)");
        infos.ChampsValeurs = {{QStringLiteral("LIB"), Variant(Texte), QStringLiteral("LIB")}};
        infos.Tables = QStringList{QStringLiteral("T")};
        Base.Moteur()->EnvoyerRequeteParametree(infos);
        break;
    }
    }
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GDossierTextesFuzz = kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Choice byte: the engine (bit 0) and the road (the rest); then the text, up to 100 units
    // (the column holds 255 characters). An empty text is written as the structure says (null
    // on some roads): it is left out. SQLite has no parameterised statements of its own.
    if (size < 2)
        return 0;
    const int moteur = data[0] & 1;
    const int route = (data[0] >> 1) % (moteur == 0 ? 13 : 12);
    const QString texte = kwefuzz::Texte(data + 1, size - 1).left(100);
    if (texte.isEmpty())
        return 0;
    TBaseTextesFuzz& b = BaseTextesFuzz(moteur);
    const bool modifie = route == 1 || route == 5 || route == 6;
    if (modifie)
        EcrireBrutTextesFuzz(moteur, b.Fichier, QStringLiteral("R"), QStringLiteral("avant"));
    if (route == 2)
        EcrireBrutTextesFuzz(moteur, b.Fichier, QStringLiteral("S"), texte);
    const bool nul = texte.contains(QChar(u'\0'));
    try {
        EcrireTextesFuzz(*b.Base, route, texte);
        if (nul)
            std::abort();   // a text holding NUL taken
    } catch (const EConvertError&) {
        if (!nul)
            std::abort();
    }
    QMap<QString, QString> attendu;
    if (!nul || modifie)
        attendu.insert(QStringLiteral("R"), nul ? QStringLiteral("avant") : texte);
    if (route == 2)
        attendu.insert(QStringLiteral("S"), texte);
    if (LireBrutTextesFuzz(b.Fichier) != attendu)
        std::abort();
    KWEBdd::CreerRequete(b.Base.get(), QStringLiteral("DELETE FROM T"), false)->ExecSQL();
    return 0;
}
