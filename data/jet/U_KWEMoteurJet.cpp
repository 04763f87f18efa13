#include "data/jet/U_KWEMoteurJet.h"

#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWETypeResultat.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include "platform/jet/DAO.h"
#include "platform/jet/GardeSQLite.h"
#include "platform/jet/JetBase.h"
#include "platform/jet/JetSql.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>
#include <QFileInfo>
#include <exception>
#include <sqlite3.h>

QString FormatConnexionJet =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Jet OLEDB:Database Password=%s");

namespace {

QString PremierMot(const QString& Requete)
{
    const QString t = Requete.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t[i].isLetter())
        ++i;
    return t.left(i).toUpper();
}

// Text columns must be given a size: " TEXT" followed by blanks or capitals then "(".
void VerifierTailleTexte(const QString& Requete)
{
    const QString r = Requete.toUpper();
    qsizetype p = r.indexOf(QLatin1String(" TEXT"));
    while (p >= 0) {
        qsizetype i = p + 5;
        if (i + 1 >= r.size())
            throw TKWEDALException(QStringLiteral("Il faut indiquer la taille du champ TEXT. Requete: %1").arg(Requete));
        while (i < r.size() && (r[i] == QLatin1Char(' ') || (r[i] >= QLatin1Char('A') && r[i] <= QLatin1Char('Z'))))
            ++i;
        if (i >= r.size() || r[i] != QLatin1Char('('))
            throw TKWEDALException(QStringLiteral("Il faut indiquer la taille du champ TEXT. Requete: %1").arg(Requete));
        p = r.indexOf(QLatin1String(" TEXT"), i);
    }
}

void AffecterValeur(TField& F, const QVariant& v)
{
    if (v.isNull()) {
        F.Clear();
        return;
    }
    // A text (or bytes) that a column of numbers or dates holds is read by the field's rules of
    // text, which refuse what is no number or date, rather than taken as 0 or as 30/12/1899.
    if ((v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) && !IsTextType(F.DataType())
        && F.DataType() != ftBlob && F.DataType() != ftGraphic) {
        F.SetAsString(v.typeId() == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray()));
        return;
    }
    switch (F.DataType()) {
    case ftBoolean:
        F.SetAsBoolean(v.toLongLong() != 0);
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        F.SetAsDateTime(v.toDouble());
        break;
    case ftFloat:
        F.SetAsFloat(v.toDouble());
        break;
    case ftCurrency:
    case ftBCD:
        F.SetAsCurrency(v.typeId() == QMetaType::LongLong ? Currency::FromInt64(v.toLongLong())
                                                          : Currency::FromDouble(v.toDouble()));
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        F.SetAsLargeInt(v.toLongLong());
        break;
    case ftBlob:
    case ftGraphic:
        F.SetAsBytes(v.toByteArray());
        break;
    default:
        F.SetAsString(v.toString());
    }
}

TFieldType TypeDAO(const TDAOField& C)
{
    if (C.Attributes & dbAutoIncrField)
        return ftAutoInc;
    switch (C.Type) {
    case dbBoolean: return ftBoolean;
    case dbByte: return ftWord;
    case dbInteger: return ftSmallint;
    case dbLong: return ftInteger;
    case dbCurrency: return ftBCD;   // read through ADO as a fixed-point decimal: "DECIMAL" in the description
    case dbSingle:
    case dbDouble: return ftFloat;
    case dbDate: return ftDateTime;
    case dbMemo: return ftMemo;
    case dbLongBinary: return ftBlob;
    default: return ftString;
    }
}

}   // namespace

// ---- Kept readings of a first row ----

namespace {
// The dataset that holds the row of a kept reading.
class TLigneLueJet : public TKWEDataSet {
public:
    QString NomTable(bool) const override { return QString(); }
};

// Drops the kept readings but those in progress (which end with their own entry).
template <class TLectures>
void OublierLecturesLibres(TLectures& Lectures, std::recursive_mutex& Verrou)
{
    std::lock_guard garde(Verrou);
    std::erase_if(Lectures, [](const auto& l) { return !l->EnCours; });
}

// At most this many statements are kept per engine, the least recently used going first.
constexpr size_t KLecturesRetenues = 16;
}   // namespace

struct TKWEMoteurJet::TLectureRetenue {
    QString Source;         // the SELECT as the caller gave it
    bool AvecParametres = false;
    bool Admise = false;    // false: left to a query
    QString Texte;          // the SELECT as the base runs it, a marker in place of each placeholder
    QStringList Noms;       // the parameter of each marker, in order
    std::unique_ptr<TJetCommande> Commande;
    std::unique_ptr<TLigneLueJet> Ligne;
    QStringList Colonnes, TypesDeclares;   // what the dataset's fields were made from
    bool EnCours = false;
};

TKWEMoteurJet::TKWEMoteurJet()
{
    FListeTablesModifie.SetSorted(true);
    FListeTablesModifie.SetDuplicates(dupIgnore);
}

TKWEMoteurJet::~TKWEMoteurJet()
{
    if (FBase && FBase->EnTransaction() && BlocTransactionnelActif())
        FBase->Annuler();
    FLectures.clear();
    OublierPlans();   // their commands hold the base: it closes with the engine
}

void TKWEMoteurJet::OublierTypesStockage()
{
    FTypesStockage.clear();
    OublierLecturesLibres(FLectures, FVerrouLectures);
    OublierPlans();
}

void TKWEMoteurJet::Configurer(const TParametresMoteur& Parametres)
{
    if (Parametres.ConnexionPrivee != FConnexionPrivee) {
        FCommande.reset();
        OublierLecturesLibres(FLectures, FVerrouLectures);
        OublierPlans();
        FBase.reset();
    }
    FConnexionPrivee = Parametres.ConnexionPrivee;
    SetSource(Parametres.Source);
    FMotDePasse = Parametres.MotDePasse;
}

void TKWEMoteurJet::SetSource(const QString& Valeur)
{
    if (Valeur != FSource) {
        FCommande.reset();
        OublierLecturesLibres(FLectures, FVerrouLectures);
        OublierPlans();
        FBase.reset();
    }
    FSource = Valeur;
}

TJetBase& TKWEMoteurJet::Base()
{
    OuvrirConnexion();
    return *FBase;
}

void TKWEMoteurJet::OuvrirConnexion()
{
    if (!FBase)
        FBase = FConnexionPrivee ? TJetBase::OuvrirPrivee(FSource, FMotDePasse) : TJetBase::Ouvrir(FSource, FMotDePasse);
}

void TKWEMoteurJet::FermerConnexion()
{
    if (FBase && FBase->EnTransaction())
        return;   // a block in progress keeps its connection
    FCommande.reset();
    FBase.reset();
    OublierTypesStockage();
}

void TKWEMoteurJet::ExecuterJet(const QString& Requete)
{
    Base().Executer(Requete);
}

void TKWEMoteurJet::AffecterCompteur(TKWEDataSet& KWEDataSet)
{
    // The counter of the row just inserted, from the connection (never a MAX read afterwards,
    // which another writer's row could answer).
    const QString autoInc = KWEDataSet.ChampAutoInc();
    if (!autoInc.isEmpty() && KWEDataSet.Active())
        if (TField* f = KWEDataSet.FindField(autoInc)) {
            const bool ro = f->ReadOnly();
            f->SetReadOnly(false);
            f->SetAsLargeInt(LireDernierCompteur());
            f->SetReadOnly(ro);
        }
}

qint64 TKWEMoteurJet::LireDernierCompteur()
{
    return Base().DernierCompteur();
}

QString TKWEMoteurJet::TexteActionGarde(const QString& Requete)
{
    QString r = Requete;
    AdapterRequeteAction(r);
    return TJetSql::VersSQLite(r);
}

int TKWEMoteurJet::ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.ExecuterSousGarde"), Texte);
    TGardeSQLite garde(Tables, TimeOutMs);
    return Base().ExecuterSousGarde(Texte, garde);
}

int TKWEMoteurJet::Executer(const QString& Requete)
{
    try {
        return Base().Executer(Requete);
    } catch (const std::exception&) {
        return -1;
    }
}

int TKWEMoteurJet::Executer(const QString&, TStringList&)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !")
                               .arg(QStringLiteral("Executer"), QStringLiteral("TKWEMoteurJet")));
}

QString TKWEMoteurJet::FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(DateHeure, h, n, s, ms);
    // No date: the time alone, or 0 for the null date (a date literal would drop the time).
    if (Annee == 0 && Mois == 0 && Jour == 0) {
        if (h == 0 && n == 0 && s == 0)
            return QStringLiteral("0");
        return QStringLiteral("TIMESERIAL(%1,%2,%3)").arg(h).arg(n).arg(s);
    }
    return QStringLiteral("#%1/%2/%3 %4:%5:%6#")
        .arg(Mois, 2, 10, QLatin1Char('0'))
        .arg(Jour, 2, 10, QLatin1Char('0'))
        .arg(Annee, 4, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

void TKWEMoteurJet::DebutBlocTransactionnel()
{
    MarquerDebutBlocTransactionnel();
    try {
        Base().Commencer();
    } catch (...) {
        TerminerBlocTransactionnel();
        throw;
    }
}

void TKWEMoteurJet::FinBlocTransactionnel()
{
    if (FBase && FBase->EnTransaction()) {
        try {
            FBase->Valider();
        } catch (...) {
            // A COMMIT refused for a full disk or an I/O error has already been rolled back by the
            // engine: a second rollback would fail and its message would hide the real cause.
            if (FBase->EnTransaction()) {
                try {
                    FBase->Annuler();
                } catch (const std::exception& e) {
                    KWELog::Signaler(QStringLiteral("FinBlocTransactionnel : annulation impossible (%1)").arg(QString::fromUtf8(e.what())));
                }
            }
            TerminerBlocTransactionnel();
            throw;
        }
    }
    TerminerBlocTransactionnel();
}

void TKWEMoteurJet::AnnulerBlocTransactionnel()
{
    if (FBase && FBase->EnTransaction())
        FBase->Annuler();
    TKWEDAL::AnnulerBlocTransactionnel();
}

TFieldType TKWEMoteurJet::TypeArgument(const QString& Argument, const QString& ClauseFrom)
{
    // The type of the argument's column, as the base resolves it in the same FROM (no row read).
    if (Argument.isEmpty() || ClauseFrom.isEmpty())
        return ftUnknown;
    try {
        const TJetResultat r = Base().Lire(QStringLiteral("SELECT %1 %2 WHERE 1=0").arg(Argument, ClauseFrom));
        if (r.Descriptions.size() == 1 && !r.TypesDeclares.value(0).isEmpty())
            return r.Descriptions[0].Type;
    } catch (const std::exception&) {
    }
    return ftUnknown;
}

void TKWEMoteurJet::CreerChampsResultat(const TJetResultat& R, TKWEDataSet& DS, const QString& Requete)
{
    // A column without a declared type (an expression) is typed from the statement and from
    // all its values, never from its first row alone.
    // The statement's select list is read only when a column has no declared type.
    std::optional<std::vector<KWETypeResultat::TExpression>> lues;
    std::vector<TFieldType> types;
    types.reserve(R.Descriptions.size());
    for (size_t i = 0; i < R.Descriptions.size(); ++i) {
        const TJetColonne& c = R.Descriptions[i];
        if (!R.TypesDeclares.value(qsizetype(i)).isEmpty()) {
            types.push_back(c.Type);
            continue;
        }
        if (!lues)
            lues = KWETypeResultat::ExpressionsParColonne(Requete, int(R.Descriptions.size()));
        const auto& expressions = *lues;
        KWETypeResultat::TValeursVues vues;
        for (const QVariantList& ligne : R.Lignes) {
            const QVariant& v = ligne.at(qsizetype(i));
            if (v.typeId() == QMetaType::LongLong)
                vues.Entier = true;
            else if (v.typeId() == QMetaType::Double)
                vues.Reel = true;
            else if (v.typeId() == QMetaType::QString)
                vues.Texte = true;
            else if (v.typeId() == QMetaType::QByteArray)
                vues.Binaire = true;
        }
        const KWETypeResultat::TExpression* e = expressions.empty() ? nullptr : &expressions[i];
        const TFieldType argument = e && KWETypeResultat::TypeParArgument(*e)
                                        ? TypeArgument(e->Argument, KWETypeResultat::ClauseFrom(Requete))
                                        : ftUnknown;
        const TFieldType t = KWETypeResultat::TypeColonne(e, argument, vues);
        types.push_back(t == ftUnknown ? ftString : t);
    }
    for (size_t i = 0; i < R.Descriptions.size(); ++i) {
        const TJetColonne& c = R.Descriptions[i];
        // A field the dataset has already (a reference given its table's fields) stays as it is.
        if (DS.FindField(c.Nom))
            continue;
        const TFieldType t = c.Compteur ? ftAutoInc : (types[i] == ftUnknown ? ftString : types[i]);
        DS.DataBase()->CreerChamp(DS, t, c.Nom, c.Nom, t == ftString ? (c.Taille > 0 ? c.Taille : 255) : 0, true,
                                  c.Requis);
    }
}

namespace {
// Appends one record per row: suivante() steps to the next row (false after the last one),
// affecter(field, i) writes column i of that row into the field.
// With ParLigne, the rows share one insertion, cancelled at the end, and ParLigne runs on each
// instead of its post.
template <class FSuivante, class FAffecter>
void AjouterLignesJet(TKWEDataSet& DS, const QStringList& Colonnes, FSuivante&& suivante, FAffecter&& affecter,
                      const std::function<void()>* ParLigne = nullptr)
{
    TCompteursDeLaBase compteurs(DS);
    std::vector<TField*> champs;
    for (const QString& nom : Colonnes)
        champs.push_back(DS.FindField(nom));
    if (ParLigne)
        DS.Append();
    const auto annulerLigneUnique = [&] {
        if (ParLigne && DS.State() == dsInsert)
            DS.Cancel();
    };
    while (suivante()) {
        if (!ParLigne)
            DS.Append();
        for (size_t i = 0; i < champs.size(); ++i) {
            if (!champs[i])
                continue;
            try {
                const bool lectureSeule = champs[i]->ReadOnly();
                champs[i]->SetReadOnly(false);
                affecter(*champs[i], int(i));
                champs[i]->SetReadOnly(lectureSeule);
            } catch (const std::exception& e) {
                DS.Cancel();
                throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                           .arg(Colonnes.value(int(i)), QString::fromUtf8(e.what())));
            }
        }
        if (!ParLigne) {
            DS.Post();
            continue;
        }
        try {
            (*ParLigne)();
        } catch (...) {
            annulerLigneUnique();
            throw;
        }
    }
    annulerLigneUnique();
}

// A text that a Yes/No column holds (a file written by hand or by an older version: the
// column's check now refuses it) read as Jet reads it: Yes, True, On (-1) or No, False, Off and a
// blank text (0), in any case; a number; the French words the fields write. False for another.
bool LireOuiNonTexte(const QString& Texte, bool& Valeur)
{
    const QString t = Texte.trimmed().toUpper();
    if (t.isEmpty() || t == u"NO" || t == u"FALSE" || t == u"OFF" || t == u"NON" || t == u"FAUX") {
        Valeur = false;
        return true;
    }
    if (t == u"YES" || t == u"TRUE" || t == u"ON" || t == u"OUI" || t == u"VRAI") {
        Valeur = true;
        return true;
    }
    bool ok = false;
    const double x = t.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        return false;
    Valeur = x != 0;
    return true;
}

// Column c of the reading's row into the field, as AffecterValeur writes the value that a whole
// read keeps: the usual pairs of storage class and field type straight from the row, the others
// through that value.
void AffecterCelluleJet(TField& F, const TJetLecture& L, int c)
{
    const TFieldType type = F.DataType();
    switch (L.Genre(c)) {
    case TJetLecture::jgNul: F.Clear(); return;
    case TJetLecture::jgEntier:
        switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc: F.SetAsLargeInt(L.Entier(c)); return;
        case ftBoolean: F.SetAsBoolean(L.Entier(c) != 0); return;
        case ftCurrency:
        case ftBCD: F.SetAsCurrency(Currency::FromInt64(L.Entier(c))); return;
        case ftFloat: F.SetAsFloat(double(L.Entier(c))); return;
        case ftDate:
        case ftTime:
        case ftDateTime: F.SetAsDateTime(double(L.Entier(c))); return;
        default: break;
        }
        break;
    case TJetLecture::jgReel:
        switch (type) {
        case ftFloat: F.SetAsFloat(L.Reel(c)); return;
        case ftDate:
        case ftTime:
        case ftDateTime: F.SetAsDateTime(L.Reel(c)); return;
        case ftCurrency:
        case ftBCD: F.SetAsCurrency(Currency::FromDouble(L.Reel(c))); return;
        default: break;
        }
        break;
    case TJetLecture::jgTexte:
        switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: F.SetAsString(L.Texte(c)); return;
        case ftBoolean: {
            // A text no Yes/No reads is read as No, as a Yes/No without a value is (the dataset
            // keeps no Null there), and said in the log with the text: the row and the rest of
            // the table stay readable, and the row is written back with No if changed.
            bool oui = false;
            if (LireOuiNonTexte(L.Texte(c), oui)) {
                F.SetAsBoolean(oui);
            } else {
                KWELog::Signaler(QStringLiteral("Valeur illisible dans le champ Oui/Non \"%1\" : '%2', lue comme Non")
                                     .arg(F.FieldName(), L.Texte(c).left(64)));
                F.Clear();
            }
            return;
        }
        default: break;
        }
        break;
    case TJetLecture::jgOctets:
        if (type == ftBlob || type == ftGraphic) {
            F.SetAsBytes(L.Octets(c));
            return;
        }
        break;
    }
    AffecterValeur(F, L.Valeur(c));
}

// The current row of a reading, cell by cell, for a reader that takes the values straight from
// it (TKWEReferenceParLigne::TLigneBrute): what AffecterCelluleJet would store, for the usual
// pairs of storage class and field type whose writing cannot fail.
class TLigneJet : public TKWEReferenceParLigne::TLigneBrute {
public:
    TLigneJet(TKWEDataSet& DS, const QStringList& Colonnes) : FDS(DS), FNoms(Colonnes)
    {
        FColonne.assign(size_t(DS.FieldCount()), -1);
        for (const QString& nom : Colonnes) {
            TField* f = DS.FindField(nom);
            FChamps.push_back(f);
            if (f && f->Index() >= 0 && f->Index() < DS.FieldCount() && FColonne[size_t(f->Index())] < 0)
                FColonne[size_t(f->Index())] = int(FChamps.size()) - 1;
        }
    }
    void Lire(const TJetLecture& L)
    {
        FLecture = &L;
        FRemplie = false;
    }
    bool Utf8(int Champ, const char*& Texte, int& Octets) const override
    {
        const int c = Colonne(Champ);
        if (c < 0 || FLecture->Genre(c) != TJetLecture::jgTexte)
            return false;
        switch (FChamps[size_t(c)]->DataType()) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: break;
        default: return false;
        }
        const QByteArrayView v = FLecture->TexteUtf8(c);
        Texte = v.data();
        Octets = int(v.size());
        return true;
    }
    bool Valeur(int Champ, TFieldValue* Valeur) const override
    {
        if (Champ < 0 || size_t(Champ) >= FColonne.size())
            return false;
        const int c = FColonne[size_t(Champ)];
        if (c < 0)
            return !Valeur;   // nothing written into the field
        const TField& f = *FChamps[size_t(c)];
        const TFieldType type = f.DataType();
        const auto garder = [Valeur](TFieldValue&& v) {
            if (Valeur)
                *Valeur = std::move(v);
            return true;
        };
        switch (FLecture->Genre(c)) {
        case TJetLecture::jgNul: return garder(TFieldValue());
        case TJetLecture::jgEntier: {
            const qint64 x = FLecture->Entier(c);
            switch (type) {
            case ftSmallint:
            case ftWord:
            case ftInteger:
            case ftAutoInc:
            case ftLargeint: return EntierTenuParType(type, x) && garder(int64_t(x));
            case ftBoolean: return garder(int64_t(x != 0 ? 1 : 0));
            case ftFloat:
            case ftDateTime: return garder(double(x));
            case ftCurrency:
            case ftBCD:
                if (x < -KUnitesMax || x > KUnitesMax)
                    return false;
                return garder(Currency::FromInt64(x).Raw());
            default: return false;
            }
        }
        case TJetLecture::jgReel:
            switch (type) {
            case ftFloat:
            case ftDateTime: return garder(FLecture->Reel(c));
            case ftCurrency:
            case ftBCD: {
                // Well inside the range of an amount: its rounding cannot overflow.
                const double d = FLecture->Reel(c);
                if (!std::isfinite(d) || std::fabs(d) >= 9.0e14)
                    return false;
                return garder(Currency::FromDouble(d).Raw());
            }
            default: return false;
            }
        case TJetLecture::jgTexte:
            switch (type) {
            case ftString:
            case ftWideString:
            case ftMemo:
            case ftWideMemo: {
                if (!Valeur)
                    return true;
                QString t = FLecture->Texte(c);
                if ((type == ftString || type == ftWideString) && f.Size() > 0 && t.size() > f.Size())
                    t.truncate(f.Size());
                return garder(std::move(t));
            }
            default: return false;
            }
        case TJetLecture::jgOctets: return false;
        }
        return false;
    }
    // As AjouterLignesJet writes each row.
    void RemplirChamps() override
    {
        if (FRemplie)
            return;
        for (size_t i = 0; i < FChamps.size(); ++i) {
            if (!FChamps[i])
                continue;
            try {
                const bool lectureSeule = FChamps[i]->ReadOnly();
                FChamps[i]->SetReadOnly(false);
                AffecterCelluleJet(*FChamps[i], *FLecture, int(i));
                FChamps[i]->SetReadOnly(lectureSeule);
            } catch (const std::exception& e) {
                FErreur = true;
                FDS.Cancel();
                throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                           .arg(FNoms.value(int(i)), QString::fromUtf8(e.what())));
            }
        }
        FRemplie = true;
    }
    // A conversion error of RemplirChamps: the read's failure, not its reader's.
    bool Erreur() const { return FErreur; }

private:
    // Whole units of an amount that FromInt64 takes (about 922 thousand billion).
    static constexpr qint64 KUnitesMax = std::numeric_limits<qint64>::max() / 10000;
    int Colonne(int Champ) const { return Champ >= 0 && size_t(Champ) < FColonne.size() ? FColonne[size_t(Champ)] : -1; }
    TKWEDataSet& FDS;
    const QStringList FNoms;
    std::vector<TField*> FChamps;   // by column of the reading
    std::vector<int> FColonne;      // by field: its column (-1: none)
    const TJetLecture* FLecture = nullptr;
    bool FRemplie = false;
    bool FErreur = false;
};

// The rows of a reading given one at a time to ParLigne through the reference's LigneBrute, the
// reference's fields written only when the reader asks (RemplirChamps); one insertion shared by
// the rows, cancelled at the end. lecture() is the reading of the current row.
template <class FSuivante, class FLecture>
void DonnerLignesJet(TKWEDataSet& DS, TKWEReferenceParLigne& Ref, const QStringList& Colonnes, FSuivante&& suivante,
                     FLecture&& lecture, const std::function<void()>& ParLigne, bool& ErreurDeLecture)
{
    TCompteursDeLaBase compteurs(DS);
    TLigneJet ligne(DS, Colonnes);
    DS.Append();
    const auto finir = [&] {
        Ref.LigneBrute = nullptr;
        if (DS.State() == dsInsert)
            DS.Cancel();
    };
    try {
        while (suivante()) {
            ligne.Lire(lecture());
            Ref.LigneBrute = &ligne;
            try {
                ParLigne();
            } catch (...) {
                ErreurDeLecture = ligne.Erreur();
                throw;
            }
        }
    } catch (...) {
        finir();
        throw;
    }
    finir();
}
}   // namespace

void TKWEMoteurJet::TransfererEnregistrements(const TJetResultat& R, TKWEDataSet& DS, bool CreerChampsPersistants,
                                              const QString& Requete, const std::function<void()>* ParLigne)
{
    if (CreerChampsPersistants && !DS.Active())
        CreerChampsResultat(R, DS, Requete);
    if (!DS.Active())
        DS.Open();
    size_t ligne = 0;
    AjouterLignesJet(
        DS, R.Colonnes, [&] { return ++ligne <= R.Lignes.size(); },
        [&](TField& f, int i) { AffecterValeur(f, R.Lignes[ligne - 1].value(i)); }, ParLigne);
}

void TKWEMoteurJet::TransfererLecture(TJetLecture& L, TKWEDataSet& DS, bool CreerChampsPersistants, const QString& Requete)
{
    if (CreerChampsPersistants && !DS.Active()) {
        // An expression column is typed from all its values: the rows are then read first.
        if (L.Entete().TypesDeclares.contains(QString())) {
            TransfererEnregistrements(L.Tout(), DS, true, Requete);
            return;
        }
        CreerChampsResultat(L.Entete(), DS, Requete);
    }
    if (!DS.Active())
        DS.Open();
    // The rows of a load whose records are only stored (a table read in part) go by lots
    // straight from the reading into the records, each value as its field's writing would store
    // it (TLigneJet); the others through the fields.
    std::vector<TField*> champs;
    for (const QString& nom : L.Entete().Colonnes)
        champs.push_back(DS.FindField(nom));
    TLotLignesChargees lot(DS, champs, true);
    std::optional<TLigneJet> valeurs;
    std::vector<int> rangs;   // by value of the lot: its field's index
    if (lot.Actif()) {
        valeurs.emplace(DS, L.Entete().Colonnes);
        for (const TField* f : lot.Champs())
            rangs.push_back(f->Index());
    }
    const auto suivante = [&] {
        while (L.Suivante()) {
            if (!lot.Actif())
                return true;
            valeurs->Lire(L);
            TFieldValue* v = lot.Ligne();
            bool lue = true;
            for (size_t k = 0; k < rangs.size() && lue; ++k)
                lue = valeurs->Valeur(rangs[k], &v[k]);
            if (!lue) {
                lot.Stocker();
                return true;
            }
            lot.Garder();
        }
        lot.Stocker();
        return false;
    };
    try {
        AjouterLignesJet(DS, L.Entete().Colonnes, suivante, [&](TField& f, int i) { AffecterCelluleJet(f, L, i); });
    } catch (...) {
        // The rows read before a failure are stored, as they would have been one by one.
        try {
            lot.Stocker();
        } catch (...) {
        }
        throw;
    }
}

void TKWEMoteurJet::AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants)
{
    auto& ds = dynamic_cast<TKWEDataSet&>(DataSet);
    QString r = FRequete;
    AdapterRequete(r);
    // Each row goes into the dataset as it is read.
    TJetLecture lecture(Base(), r);
    TransfererLecture(lecture, ds, CreerChampsPersistants, r);
}

void TKWEMoteurJet::ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                                bool ForcerAdapterRequete, bool, bool)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.ExecuterSQL"), Requete);
    const QString ordre = PremierMot(Requete);
    QString r = Requete;
    if (!RequeteDejaAdaptee
        && ((KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive()) || ForcerAdapterRequete)) {
        AdapterRequeteAction(r);
        if (r.trimmed() != Requete.trimmed())
            KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.ExecuterSQL (adaptée au moteur)"), r);
    }
    if (ordre == QLatin1String("SELECT")) {
        FRequete = r;
        AlimenterDataSetSansEvenements(KWEDataSet, CreerChampsPersistants);
    } else if (ordre == QLatin1String("UPDATE") || ordre == QLatin1String("DELETE")) {
        ExecuterJet(r);
    } else if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER")) {
        if (ordre == QLatin1String("DROP") && r.toUpper().contains(QLatin1String(" TABLE ")))
            DetruireTable(KWEDataSet);
        else {
            VerifierTailleTexte(r);
            ExecuterJet(r);
            MarquerTableModifiee(KWEDataSet.NomTable(false));
        }
    } else if (ordre == QLatin1String("INSERT")) {
        ExecuterJet(r);
        AffecterCompteur(KWEDataSet);
    } else {
        throw TKWEDALException(QStringLiteral("Ordre SQL non reconnu !"));
    }
    if (!ConserverConnexion)
        FermerConnexion();
}

namespace {

// The marker of the n-th placeholder (from 1) of a kept reading.
QString MarqueLecture(int Rang) { return QStringLiteral(":KWE_V%1").arg(Rang); }

// Whether each marker of the text stands alone on the right of a comparison with a column
// (NAME = :KWE_V1 ...), followed by the end, a ")" or a keyword that ends the condition, and
// the statement has no LIKE: there a bound value reads as its literal would, as the dialect
// rules (LIKE, concatenation, "= NULL") never rewrite such a comparison. Any other placement
// is left to a query.
bool MarqueursEnComparaisonSimple(const QString& Texte)
{
    const TSqlTokens t(Texte);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t.IsWord(k, u"LIKE"))
            return false;
        if (t[k].Kind != TSqlTokenKind::Parameter)
            continue;
        if (!t.TokenText(k).startsWith(u":KWE_V"))
            return false;
        const qsizetype op = t.Previous(k);
        if (op < 0 || !(t.IsSymbol(op, u"=") || t.IsSymbol(op, u"<>") || t.IsSymbol(op, u"<") || t.IsSymbol(op, u">")
                        || t.IsSymbol(op, u"<=") || t.IsSymbol(op, u">=")))
            return false;
        const qsizetype colonne = t.Previous(op);
        if (colonne < 0 || (t[colonne].Kind != TSqlTokenKind::Word && t[colonne].Kind != TSqlTokenKind::QuotedName))
            return false;
        const qsizetype suite = t.Next(k);
        if (suite < t.Count() && !t.IsSymbol(suite, u")") && !t.IsWord(suite, u"AND") && !t.IsWord(suite, u"OR")
            && !t.IsWord(suite, u"ORDER") && !t.IsWord(suite, u"GROUP"))
            return false;
    }
    return true;
}

// The value bound for a parameter, as the query writes its literal (TKWEQuery): a whole number,
// or a text (a null text is the empty text). False for any other type and for a null number,
// whose literal NULL the dialect rules rewrite ("= NULL" becomes "IS NULL").
bool ValeurLectureLiee(const TParam& P, QVariant& Valeur)
{
    switch (P.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        if (P.IsNull())
            return false;
        Valeur = QVariant(qint64(P.Value().ToInt64()));
        return true;
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: {
        QString texte = P.IsNull() ? QString() : KWEVariant::ConvertirEnChaine(P.Value());
        // Bound as a text, never as a null.
        Valeur = QVariant(texte.isNull() ? QStringLiteral("") : texte);
        return true;
    }
    default: return false;
    }
}

}   // namespace

bool TKWEMoteurJet::PreparerLectureRetenue(TLectureRetenue& Lecture, bool AvecParametres)
{
    const QString& source = Lecture.Source;
    // Only what a query would run as it is: one line, a SELECT; without parameters, no ":".
    if (PremierMot(source) != QLatin1String("SELECT") || source.contains(QLatin1Char('\n'))
        || source.contains(QLatin1Char('\r')) || (!AvecParametres && source.contains(QLatin1Char(':'))))
        return false;
    QString r = source.trimmed();
    if (AvecParametres) {
        // Each placeholder as the query finds it, in order.
        r = TParams::SubstituerParametres(r, [&](const QString& Nom) {
            Lecture.Noms << Nom;
            return MarqueLecture(int(Lecture.Noms.size()));
        });
        if (!MarqueursEnComparaisonSimple(r))
            return false;
    }
    try {
        // The text as a query's opening rewrites it (ExecuterSQL, then AlimenterDataSet).
        AdapterRequeteAction(r);
        AdapterRequete(r);
    } catch (const std::exception&) {
        return false;   // the query the caller opens instead raises it
    }
    Lecture.Texte = r;
    return true;
}

bool TKWEMoteurJet::LirePremiereLigne(TKWEDataBase& BaseDeDonnees, const QString& Requete,
                                      const std::function<void(TDataSet& Ligne)>& Lire)
{
    return LirePremiereLigne(BaseDeDonnees, Requete, nullptr, Lire);
}

bool TKWEMoteurJet::LirePremiereLigne(TKWEDataBase& BaseDeDonnees, const QString& Requete, const TParams* Parametres,
                                      const std::function<void(TDataSet& Ligne)>& Lire)
{
    // An engine that lets its connection go after each statement keeps none.
    if (!ConserverConnexion || KWELog::EstActive() || RequeteDejaAdaptee)
        return false;
    // The entry is taken for this reading under the lock, then read without it: the base's own
    // lock is never awaited while the engine's is held. The statement is examined and adapted
    // once per text given.
    TLectureRetenue* prise = nullptr;
    {
        std::lock_guard garde(FVerrouLectures);
        const bool avecParametres = Parametres != nullptr;
        auto it = std::find_if(FLectures.begin(), FLectures.end(), [&](const std::unique_ptr<TLectureRetenue>& l) {
            return l->Source == Requete && l->AvecParametres == avecParametres;
        });
        if (it == FLectures.end()) {
            if (FLectures.size() >= KLecturesRetenues)
                for (auto j = FLectures.end(); j != FLectures.begin();) {
                    --j;
                    if (!(*j)->EnCours) {   // the least recently used that is not being read
                        FLectures.erase(j);
                        break;
                    }
                }
            auto nouvelle = std::make_unique<TLectureRetenue>();
            nouvelle->Source = Requete;
            nouvelle->AvecParametres = avecParametres;
            nouvelle->Admise = PreparerLectureRetenue(*nouvelle, avecParametres);
            FLectures.insert(FLectures.begin(), std::move(nouvelle));
        } else
            std::rotate(FLectures.begin(), it, it + 1);
        if (!FLectures.front()->Admise || FLectures.front()->EnCours)
            return false;
        prise = FLectures.front().get();
        prise->EnCours = true;
    }
    TLectureRetenue& l = *prise;
    struct TFin {
        TLectureRetenue& L;
        std::recursive_mutex& Verrou;
        ~TFin()
        {
            std::lock_guard garde(Verrou);
            L.EnCours = false;
        }
    } fin{l, FVerrouLectures};
    QVariantList valeurs;
    for (const QString& nom : l.Noms) {
        const TParam* p = Parametres ? Parametres->FindParam(nom) : nullptr;
        QVariant v;
        if (!p || !ValeurLectureLiee(*p, v))
            return false;   // the query the caller opens instead writes the literal, or raises
        valeurs << v;
    }
    const QString& r = l.Texte;
    try {
        TJetBase& base = Base();
        if (!l.Commande || l.Commande->Base() != &base)
            l.Commande = std::make_unique<TJetCommande>(FBase, r);
        TJetLecture lecture(*l.Commande, valeurs);
        const TJetResultat& entete = lecture.Entete();
        if (entete.TypesDeclares.contains(QString()))
            return false;   // a query types such a column from all its values
        if (!l.Ligne || l.Ligne->DataBase() != &BaseDeDonnees || l.Colonnes != entete.Colonnes
            || l.TypesDeclares != entete.TypesDeclares) {
            l.Ligne.reset();
            auto ligne = std::make_unique<TLigneLueJet>();
            ligne->SetDataBase(&BaseDeDonnees);
            CreerChampsResultat(entete, *ligne, r);
            l.Ligne = std::move(ligne);
            l.Colonnes = entete.Colonnes;
            l.TypesDeclares = entete.TypesDeclares;
        }
        if (l.Ligne->Active())
            l.Ligne->EmptyTable();
        else
            l.Ligne->Open();
        bool premiere = true;
        AjouterLignesJet(
            *l.Ligne, entete.Colonnes, [&] { return std::exchange(premiere, false) && lecture.Suivante(); },
            [&](TField& f, int i) { AffecterCelluleJet(f, lecture, i); });
    } catch (const std::exception&) {
        // The query the caller opens instead raises what its reading raises.
        l.Commande.reset();
        l.Ligne.reset();
        return false;
    }
    l.Ligne->First();
    Lire(*l.Ligne);
    return true;
}

int TKWEMoteurJet::ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.ExecuterSQLInsert"), Requete);
    QString r = Requete;
    AdapterRequeteAction(r);
    // A block is a transaction of the base's own connection: the counter of the row just
    // inserted is read back there as outside a block.
    const bool deja = RequeteDejaAdaptee;
    RequeteDejaAdaptee = true;
    try {
        ExecuterJet(r);
    } catch (...) {
        RequeteDejaAdaptee = deja;
        throw;
    }
    RequeteDejaAdaptee = deja;
    if (!RenvoyerAutoInc)
        return -1;
    return int(LireDernierCompteur());
}

void TKWEMoteurJet::OuvrirTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.OuvrirTable"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteSelect(KWEDataSet, QString(), true), false, false, false, false);
}

void TKWEMoteurJet::ViderTable(const QString& Table)
{
    ExecuterJet(QStringLiteral("DELETE * FROM [%1]").arg(Table));
}

void TKWEMoteurJet::Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.Ajouter"));
    const bool compteur = !KWEDataSet.ChampAutoInc().isEmpty() && !KWEDataSet.ChampAutoIncForce;
    // Inside a block too the new counter is read back on the connection of the transaction.
    const bool commeExecuterSQL = !BlocTransactionnelActif() || (compteur && !ChampAutoAIgnorer);
    // A trace in progress keeps each statement's text: the row then goes as a literal INSERT.
    if (!KWELog::EstActive() && AjouterPrepare(KWEDataSet, ValeurChamps, commeExecuterSQL))
        return;
    const QString r = ConstruireRequeteInsert(KWEDataSet, ValeurChamps);
    if (commeExecuterSQL) {
        ExecuterSQL(KWEDataSet, r, false, false, false, false);
        return;
    }
    ExecuterJet(r);
}

bool TKWEMoteurJet::LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const
{
    // Jet's TRUE is -1; a date between # is a count of days since 30/12/1899.
    Valeur = TValeurInseree();
    if (Litteral.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
        || Litteral.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        Valeur.Genre = TValeurInseree::vlEntier;
        Valeur.Entier = Litteral.size() == 4 ? -1 : 0;
        return true;
    }
    if (Litteral.size() >= 2 && Litteral.front() == QLatin1Char('#') && Litteral.back() == QLatin1Char('#')) {
        double jours = 0;
        if (!TJetSql::LireDateJet(Litteral.mid(1, Litteral.size() - 2), jours))
            return false;
        Valeur.Genre = TValeurInseree::vlReel;
        Valeur.Reel = jours;
        return true;
    }
    return TKWEDAL::LitteralEnValeurLiee(Litteral, Valeur);
}

bool TKWEMoteurJet::DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                                     TValeurInseree& Valeur)
{
    // As FormaterDateHeureSQL and the base's reading of a date between #: the days since
    // 30/12/1899, the time of day as their fraction (away from that day on both sides); the
    // null date at midnight is 0, a time alone is not a plain value (TIMESERIAL).
    Valeur = TValeurInseree();
    if (Heure < 0 || Heure > 23 || Minute < 0 || Minute > 59 || Seconde < 0 || Seconde > 59)
        return false;
    if (Annee == 0 && Mois == 0 && Jour == 0) {
        if (Heure != 0 || Minute != 0 || Seconde != 0)
            return false;
        Valeur.Genre = TValeurInseree::vlEntier;
        return true;
    }
    const QDate date(Annee, Mois, Jour);
    if (!date.isValid())
        return false;
    static const qint64 jourZero = QDate(1899, 12, 30).toJulianDay();
    const double fraction = (Heure * 3600 + Minute * 60 + Seconde) / 86400.0;
    const qint64 jours = date.toJulianDay() - jourZero;
    Valeur.Genre = TValeurInseree::vlReel;
    Valeur.Reel = jours >= 0 ? double(jours) + fraction : double(jours) - fraction;
    return true;
}

TFieldType TKWEMoteurJet::TypeStockage(const QString& Table, const QString& Colonne)
{
    QString nom = Table.trimmed();
    if (nom.startsWith(QLatin1Char('[')) && nom.endsWith(QLatin1Char(']')))
        nom = nom.mid(1, nom.size() - 2);
    auto it = FTypesStockage.find(nom.toUpper());
    if (it == FTypesStockage.end()) {
        std::map<QString, TFieldType> types;
        TJetBase& base = Base();
        std::lock_guard<std::recursive_mutex> garde(base.Verrou());
        sqlite3_stmt* st = nullptr;
        // The catalogue's own statement (the name quoted, never part of the text otherwise).
        const QByteArray u =
            (QStringLiteral("PRAGMA table_info(\"") + QString(nom).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\")"))
                .toUtf8();
        if (sqlite3_prepare_v2(base.Connexion(), u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString colonne = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))
                                         .section(QLatin1Char('('), 0, 0)
                                         .section(QLatin1Char(' '), 0, 0)
                                         .trimmed()
                                         .toUpper();
                TFieldType t = ftUnknown;
                if (type == QLatin1String("TEXT") || type == QLatin1String("LONGTEXT"))
                    t = ftString;
                else if (type == QLatin1String("YESNO"))
                    t = ftBoolean;
                else if (type == QLatin1String("BYTE") || type == QLatin1String("SHORT"))
                    t = ftSmallint;
                else if (type == QLatin1String("LONG") || type == QLatin1String("INTEGER"))
                    t = ftInteger;
                else if (type == QLatin1String("CURRENCY"))
                    t = ftCurrency;
                else if (type == QLatin1String("DOUBLE"))
                    t = ftFloat;
                else if (type == QLatin1String("DATETIME"))
                    t = ftDateTime;
                types[colonne.toUpper()] = t;
            }
        }
        sqlite3_finalize(st);
        it = FTypesStockage.emplace(nom.toUpper(), std::move(types)).first;
    }
    const auto c = it->second.find(Colonne.toUpper());
    return c == it->second.end() ? ftUnknown : c->second;
}

namespace {
// The prepared command of a writing plan on the Jet base.
class TInstructionPlanJet : public TInstructionPlan {
public:
    explicit TInstructionPlanJet(std::unique_ptr<TJetCommande> Commande) : FCommande(std::move(Commande)) {}
    TJetCommande& Commande() const { return *FCommande; }

private:
    std::unique_ptr<TJetCommande> FCommande;
};
}   // namespace

bool TKWEMoteurJet::EcrireParPlan(TPlanEcriture& Plan)
{
    TJetBase& base = Base();
    auto* instruction = static_cast<TInstructionPlanJet*>(Plan.Instruction.get());
    if (!instruction || instruction->Commande().Base() != &base) {
        Plan.Instruction.reset();
        try {
            Plan.Instruction = std::make_unique<TInstructionPlanJet>(std::make_unique<TJetCommande>(
                FBase, TextePlan(Plan, [](int n) { return QStringLiteral(":KWE_V%1").arg(n); })));
        } catch (const std::exception&) {
            return false;   // the literal statement raises the base's own error
        }
        instruction = static_cast<TInstructionPlanJet*>(Plan.Instruction.get());
    }
    try {
        ExecuterValeurs(instruction->Commande(), FValeursPlan);
    } catch (const EAttenteAbandonnee&) {
        throw;   // nothing written: the literal statement would wait again
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TKWEMoteurJet::ExecuterValeurs(TJetCommande& Commande, const std::vector<TValeurInseree>& Valeurs)
{
    // Each value bound to the statement as it is held, in the order of the parameters.
    const size_t n = std::min(Valeurs.size(), size_t(std::max(Commande.NbParametres(), 0)));
    qsizetype place = 0;
    for (size_t i = 0; i < n; ++i)
        if (Valeurs[i].Genre == TValeurInseree::vlTexte)
            place += Valeurs[i].Texte.size();
    Commande.ExecuterLie(place, [&] {
        for (size_t i = 0; i < n; ++i) {
            const TValeurInseree& v = Valeurs[i];
            const int indice = int(i) + 1;
            switch (v.Genre) {
            case TValeurInseree::vlNull: Commande.LierNul(indice); break;
            case TValeurInseree::vlEntier: Commande.LierEntier(indice, v.Entier); break;
            case TValeurInseree::vlReel: Commande.LierReel(indice, v.Reel); break;
            case TValeurInseree::vlTexte: Commande.LierTexte(indice, v.Texte); break;
            }
        }
    });
}

std::unique_ptr<TInstructionPlan> TKWEMoteurJet::PreparerLie(const QString& Texte, size_t, bool Adapter)
{
    // Adapted as ExecuterSQL adapts an action statement, or as EnvoyerRequete sends it; the
    // markers are the base's parameters.
    QString r = Texte;
    if (Adapter)
        AdapterRequeteAction(r);
    Base();
    return std::make_unique<TInstructionPlanJet>(std::make_unique<TJetCommande>(FBase, r));
}

bool TKWEMoteurJet::ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs,
                                            bool Adapter)
{
    auto* instruction = dynamic_cast<TInstructionPlanJet*>(&Instruction);
    if (!instruction || RequeteDejaAdaptee || instruction->Commande().Base() != &Base())
        return false;
    try {
        ExecuterValeurs(instruction->Commande(), Valeurs);
    } catch (const EAttenteAbandonnee&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    // As ExecuterSQL ends; EnvoyerRequete keeps the connection.
    if (Adapter && !ConserverConnexion)
        FermerConnexion();
    return true;
}

bool TKWEMoteurJet::AjouterPrepare(TKWEDataSet& KWEDataSet, const Variant& ValeurChamps, bool CommeExecuterSQL)
{
    // A query's statements are rewritten as action statements by ExecuterSQL: not this path.
    if (CommeExecuterSQL && !RequeteDejaAdaptee && KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive())
        return false;
    TPlanEcriture& plan = PlanInsertion(KWEDataSet);
    if (!ValeursDuPlan(plan, KWEDataSet, ValeurChamps, FValeursPlan) || !EcrireParPlan(plan))
        return false;
    if (!CommeExecuterSQL)
        return true;
    AffecterCompteur(KWEDataSet);
    if (!ConserverConnexion)
        FermerConnexion();
    return true;
}

bool TKWEMoteurJet::ModifierPrepare(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                                    const TStringList& ChampsClePrimaireModifies, const Variant& ValeurChamps)
{
    if (!RequeteDejaAdaptee && KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive())
        return false;
    TPlanEcriture* plan = PlanModification(KWEDataSet, ChampsModifies, ChampsClePrimaireModifies);
    if (!plan || !ValeursDuPlan(*plan, KWEDataSet, ValeurChamps, FValeursPlan) || !EcrireParPlan(*plan))
        return false;
    if (!ConserverConnexion)
        FermerConnexion();
    return true;
}

void TKWEMoteurJet::Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                             const TStringList& ChampsClePrimaireModifies, Variant& ModifiesValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.Modifier"));
    // A trace in progress keeps each statement's text: the row then goes as a literal UPDATE.
    if (!KWELog::EstActive() && ModifierPrepare(KWEDataSet, ChampsModifies, ChampsClePrimaireModifies, ModifiesValeurChamps))
        return;
    ExecuterSQL(KWEDataSet,
                ConstruireRequeteUpdate(KWEDataSet, ChampsModifies, ModifiesValeurChamps, ChampsClePrimaireModifies),
                false, false, false, false);
}

void TKWEMoteurJet::Supprimer(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.Supprimer"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteDelete(KWEDataSet), false, false, false, false);
}

void TKWEMoteurJet::EnvoyerRequete(const QString& Requete)
{
    const QString ordre = PremierMot(Requete);
    if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("DROP") || ordre == QLatin1String("ALTER"))
        OublierTypesStockage();
    ExecuterJet(Requete);
}

void TKWEMoteurJet::EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos)
{
    TJetParametres p;
    // Each value as its column holds it, whichever road wrote the row.
    const std::vector<Variant> valeurs = ValeursParametresStockees(QueryInfos);
    for (size_t i = 0; i < QueryInfos.ChampsValeurs.size(); ++i) {
        const TChampValeur& cv = QueryInfos.ChampsValeurs[i];
        QVariant v;
        const Variant& x = valeurs[i];
        switch (x.Type()) {
        case TVarType::Empty:
        case TVarType::Null: break;
        case TVarType::Integer:
        case TVarType::Int64: v = qint64(x.ToInt64()); break;
        case TVarType::Boolean: v = qint64(x.ToBool() ? -1 : 0); break;   // Jet's true
        case TVarType::Double:
        case TVarType::Currency: v = x.ToDouble(); break;
        case TVarType::Date: v = double(x.ToDate()); break;   // days since 30/12/1899, as stored
        default: v = x.ToString();
        }
        p.emplace_back(cv.Parametre, v);
    }
    if (p.size() > 1024)
        throw TKWEDALException(QStringLiteral("Trop de paramètres dans la requête (%1, 1024 au plus) !").arg(p.size()));
    // The command is prepared again only when the text changes (letter case counts: an inline
    // literal may differ only by it).
    TJetBase& base = Base();
    if (!FCommande || FCommande->Base() != &base || FCommande->Texte() != QueryInfos.Chaine) {
        FCommande.reset();
        FCommande = std::make_unique<TJetCommande>(FBase, QueryInfos.Chaine);
    }
    FCommande->Executer(p);
}

namespace {
// The reference rows of a batch of keys: one statement with NbEnregLecture parenthesised groups,
// each key column compared with the parameter of its group (":P<group>_<column>").
class TReferenceJet : public TKWEDataSet, public TKWEReferenceParLigneDe<TKWEMoteurJet> {
public:
    QString Requete;
    QString Table;
    QStringList Cles;
    std::unique_ptr<TJetCommande> Commande;   // Requete prepared once, on its connection
    // With a key of one field: the rows of a range of keys (":PDEBUT" to ":PFIN"), in the key's
    // order, prepared on first use (empty otherwise).
    QString RequetePlage;
    std::unique_ptr<TJetCommande> CommandePlage;
    QString NomTable(bool) const override { return Table; }
};

QString NomParametre(int Groupe, const QString& Colonne)
{
    return QStringLiteral("P%1_%2").arg(Groupe).arg(Colonne);
}
}   // namespace

std::unique_ptr<TDataSet> TKWEMoteurJet::ObtenirDataSetReference(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire)
{
    auto ref = std::make_unique<TReferenceJet>();
    ref->Table = KWEDataSet.NomTable(false);
    ref->SetDataBase(KWEDataSet.DataBase());
    TKWEReferenceParLigne::ReprendreChamps(*ref, KWEDataSet);
    for (const QString& c : ChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ref->Cles << c.trimmed();
    QStringList groupes;
    for (int n = 1; n <= NbEnregLecture; ++n) {
        QStringList termes;
        for (const QString& c : ref->Cles)
            termes << QStringLiteral("%1 = :%2").arg(NomChampMotReserve(c), NomParametre(n, c));
        groupes << QLatin1Char('(') + termes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    ref->Requete = ConstruireRequeteSelect(KWEDataSet, QString(), false) + QStringLiteral(" WHERE ")
                   + groupes.join(QStringLiteral(" OR "));
    // Rewritten once: the statement is run for every batch of keys.
    AdapterRequete(ref->Requete);
    if (ref->Cles.size() == 1) {
        const QString c = NomChampMotReserve(ref->Cles[0]);
        ref->RequetePlage = ConstruireRequeteSelect(KWEDataSet, QString(), false)
                            + QStringLiteral(" WHERE %1 >= :PDEBUT AND %1 <= :PFIN ORDER BY %1").arg(c);
        AdapterRequete(ref->RequetePlage);
        ref->LitParPlages = true;
    }
    return ref;
}

bool TKWEMoteurJet::BaseDeDonneesExiste(const QString& NomBase)
{
    return KWEFichier::Existe(NomBase);
}

void TKWEMoteurJet::ObtenirListeTables(TStringList& Liste)
{
    Liste.Clear();
    TDAODatabase dao(FBase ? FBase : (OuvrirConnexion(), FBase));
    for (const QString& t : dao.TableNames())
        Liste.Add(t);
}

bool TKWEMoteurJet::ExisteIndex(const QString& Table, const QString& Index)
{
    TDAODatabase dao(FBase ? FBase : (OuvrirConnexion(), FBase));
    if (dao.IndiceTable(Table) < 0)
        return false;
    const TDAOTableDef t = dao.TableDef(Table);
    return t.IndiceIndex(Index) >= 0 || t.IndiceIndex(Table + QLatin1Char('_') + Index) >= 0;
}

namespace {
// The rows of a read, whole.
class TLignesJet : public TKWEDAL::TLignesLues {
public:
    TLignesJet(TJetResultat Resultat, std::function<void(const TJetResultat&, TKWEDataSet&)> Transfert)
        : FResultat(std::move(Resultat)), FTransfert(std::move(Transfert))
    {
    }
    int NbLignes() override { return int(FResultat.Lignes.size()); }
    void Transferer(TKWEDataSet& KWEDataSet) override { FTransfert(FResultat, KWEDataSet); }

private:
    TJetResultat FResultat;
    std::function<void(const TJetResultat&, TKWEDataSet&)> FTransfert;
};
}   // namespace

std::unique_ptr<TKWEDAL::TLignesLues> TKWEMoteurJet::LireLignes(const QString& Requete)
{
    return std::make_unique<TLignesJet>(Base().Lire(Requete), [this](const TJetResultat& r, TKWEDataSet& ds) {
        TransfererEnregistrements(r, ds, false);
    });
}

void TKWEMoteurJet::RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                             const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires)
{
    RecupererEnregistrementsParLigne(KWEDataSet, DataSetReference, ChampsClePrimaire, ValeurClesPrimaires, nullptr);
}

void TKWEMoteurJet::RecupererEnregistrementsParLigne(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                     const QString& ChampsClePrimaire,
                                                     const TStringList& ValeurClesPrimaires,
                                                     const std::function<void()>* Ligne)
{
    auto* ref = dynamic_cast<TReferenceJet*>(DataSetReference);
    if (Ligne && (!ref || !ref->Active()))
        throw TKWEDALException(QStringLiteral("Requête de référence absente !"));
    if (!ref) {
        // Without a prepared reference the rows go straight into the dataset.
        TransfererEnregistrements(
            Base().Lire(ConstruireRequeteEnregistrements(KWEDataSet, ChampsClePrimaire, ValeurClesPrimaires)),
            KWEDataSet, false);
        return;
    }
    std::vector<bool> booleens;   // for each key field: a Boolean
    for (const QString& c : ref->Cles) {
        const TField* f = KWEDataSet.FindField(c);
        booleens.push_back(f && f->DataType() == ftBoolean);
    }
    // The values of the statement's run on the keys from Debut (NbEnregLecture of them, the
    // missing ones null), in the order of its parameters.
    const auto parametresDe = [&](int Debut) {
        QVariantList parametres;
        parametres.reserve(qsizetype(NbEnregLecture) * ref->Cles.size());
        const QString separateur = QStringLiteral("£¤");
        for (int n = Debut; n < Debut + NbEnregLecture; ++n) {
            // The key text's values, one after the other ("" past the last one).
            const QString texte = n < ValeurClesPrimaires.Count() ? ValeurClesPrimaires[n] : QString();
            qsizetype debut = 0;
            for (int k = 0; k < ref->Cles.size(); ++k) {
                QVariant v;
                if (n < ValeurClesPrimaires.Count()) {
                    const qsizetype fin = texte.indexOf(separateur, debut);
                    const QString x = fin < 0 ? texte.mid(debut) : texte.mid(debut, fin - debut);
                    debut = fin < 0 ? texte.size() : fin + separateur.size();
                    v = booleens[size_t(k)] ? QVariant(qint64(x.toUpper() == QLatin1String("VRAI") ? -1 : 0))
                                            : QVariant(x);
                }
                parametres << v;
            }
        }
        return parametres;
    };
    // Given one at a time, the keys of a dense walk are read as one range of the key, the rows
    // not asked for passed over by the reader; the others by lists of keys.
    qint64 debutPlage = 0, finPlage = 0;
    const bool plage = Ligne && !ref->RequetePlage.isEmpty()
                       && ref->Plage(KWEDataSet, ChampsClePrimaire, ValeurClesPrimaires, debutPlage, finPlage);
    const QVariantList parametres = plage ? QVariantList{QVariant(debutPlage), QVariant(finPlage)} : parametresDe(0);
    // The rows given one at a time go through the reference left open, with its fields; a
    // failure of their reader is its own.
    if (ref->Active() && !Ligne)
        ref->Close();
    std::exception_ptr duLecteur;
    bool erreurDeLecture = false;   // a conversion error of a row written on the reader's demand
    const std::function<void()> ligne = [&] {
        try {
            (*Ligne)();
        } catch (...) {
            duLecteur = std::current_exception();
            throw;
        }
    };
    ref->EnAlimentation = true;
    ref->LignesHorsLot = plage;
    try {
        TJetBase& base = Base();
        if (!ref->Commande || ref->Commande->Base() != &base)
            ref->Commande = std::make_unique<TJetCommande>(FBase, ref->Requete);
        if (plage) {
            // One run of the range's statement, the rows in the key's order.
            if (!ref->CommandePlage || ref->CommandePlage->Base() != &base)
                ref->CommandePlage = std::make_unique<TJetCommande>(FBase, ref->RequetePlage);
            TJetLecture lecture(*ref->CommandePlage, parametres);
            DonnerLignesJet(
                *ref, *ref, lecture.Entete().Colonnes, [&] { return lecture.Suivante(); },
                [&]() -> const TJetLecture& { return lecture; }, ligne, erreurDeLecture);
        } else if (Ligne) {
            // Each row read on the prepared statement goes into the open reference's fields; the
            // keys past the statement's are read by its next runs, all in one read of the base.
            std::optional<TJetLectureGroupee> groupee;
            if (ValeurClesPrimaires.Count() > NbEnregLecture)
                groupee.emplace(base);
            std::optional<TJetLecture> lecture;
            lecture.emplace(*ref->Commande, parametres);
            int debut = 0;
            const auto suivante = [&] {
                for (;;) {
                    if (lecture->Suivante())
                        return true;
                    debut += NbEnregLecture;
                    if (debut >= ValeurClesPrimaires.Count())
                        return false;
                    lecture.reset();
                    lecture.emplace(*ref->Commande, parametresDe(debut));
                }
            };
            DonnerLignesJet(
                *ref, *ref, lecture->Entete().Colonnes, suivante, [&]() -> const TJetLecture& { return *lecture; }, ligne,
                erreurDeLecture);
        } else if (ref->FieldCount() > 0) {
            // The reference has its fields: the rows go straight from the prepared statement,
            // whose columns were described once.
            TJetLecture lecture(*ref->Commande, parametres);
            TransfererLecture(lecture, *ref, false, ref->Requete);
        } else
            TransfererEnregistrements(ref->Commande->LireDansLOrdre(parametres), *ref, true, ref->Requete);
    } catch (const std::exception&) {
        ref->EnAlimentation = false;
        ref->LignesHorsLot = false;
        if (duLecteur && !erreurDeLecture)
            std::rethrow_exception(duLecteur);
        KWELog::Signaler(QStringLiteral("Erreur récupération d'enregistrements : ") + (plage ? ref->RequetePlage : ref->Requete));
        throw TKWEDALException(QStringLiteral("Une erreur est survenue lors de la récupération des données de la table \"%1\" !")
                                   .arg(KWEDataSet.NomTable(false)));
    }
    ref->EnAlimentation = false;
    ref->LignesHorsLot = false;
    if (!Ligne && ref->Active())
        ref->First();
}

Variant TKWEMoteurJet::ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                                          int NoDataSetChamp)
{
    if (!DataSetReference || NoDataSetChamp < 0 || NoDataSetChamp >= DataSetReference->FieldCount())
        return Variant();
    TField* source = DataSetReference->Fields()[NoDataSetChamp];
    if (source->IsNull())
        return Variant::Null();
    const bool texte = source->DataType() == ftString || source->DataType() == ftWideString;
    if (texte && NoKWEDataSetChamp >= 0 && NoKWEDataSetChamp < KWEDataSet.FieldCount() && !KWEDataSet.IgnorerTrimRight
        && !KWEDataSet.IgnorerTrimRightSurChamp(KWEDataSet.Fields()[NoKWEDataSetChamp]->FieldName())) {
        // A text of a single blank stays one blank.
        const QString v = source->AsString();
        return Variant(v == QLatin1String(" ") ? v : TrimRight(v));
    }
    return source->Value();
}

// ---- Table definitions ----

namespace {
// The column list of an index definition in Jet DDL ("A,B DESC"), each column in its own
// direction (TIndexDef::FieldDescending).
QString ColonnesIndexJet(const TIndexDef& Index)
{
    QStringList colonnes;
    for (const QString& brute : Index.Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype deuxPoints = brute.indexOf(QLatin1Char(':'));
        const QString nom = (deuxPoints < 0 ? brute : brute.left(deuxPoints)).trimmed();
        const QString suffixe = deuxPoints < 0 ? QString() : brute.mid(deuxPoints + 1);
        colonnes << (Index.FieldDescending(nom, suffixe) ? nom + QStringLiteral(" DESC") : nom);
    }
    return colonnes.join(QLatin1Char(','));
}
}   // namespace

QString TKWEMoteurJet::TypeChampJet(TFieldType Type, int Taille)
{
    switch (Type) {
    case ftString: return QStringLiteral("VARCHAR(%1)").arg(Taille);
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger: return Taille != 0 ? QStringLiteral("LONG(%1)").arg(Taille) : QStringLiteral("LONG");
    case ftWord: return QStringLiteral("BYTE");
    case ftBoolean: return QStringLiteral("YESNO");
    case ftFloat: return Taille != 0 ? QStringLiteral("FLOAT(%1)").arg(Taille) : QStringLiteral("FLOAT");
    case ftBCD: return Taille != 0 ? QStringLiteral("DECIMAL(%1)").arg(Taille) : QStringLiteral("DECIMAL");
    case ftDate:
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftAutoInc: return QStringLiteral("AUTOINCREMENT");
    case ftMemo:
    case ftWideMemo: return QStringLiteral("MEMO");
    case ftLargeint: return QStringLiteral("BIGINT");
    default:
        throw TKWEDALException(QStringLiteral("%1 n'est pas un DataType connue !").arg(FieldTypeName(Type)));
    }
}

void TKWEMoteurJet::CreerTable(bool AjouterIndex, TKWEDataSet* Source, TKWEDataSet* Dest)
{
    KWELog::Ecrire(QStringLiteral("TKWEMoteurJet.CreerTable"));
    if (!Dest)
        Dest = Source;
    if (!Source)
        throw TKWEDALException(QStringLiteral("Aucun champ n'a été indiqué pour la création de la table \"\" !"));
    const QString table = Dest->NomTable(false);
    try {
        QStringList colonnes, textes;
        auto ajouter = [&](const QString& nom, TFieldType type, int taille) {
            const QString t = TypeChampJet(type, taille);
            colonnes << QStringLiteral("%1 %2").arg(nom, t);
            if (t.contains(QLatin1String("VARCHAR")) || t.contains(QLatin1String("MEMO")))
                textes << nom;
        };
        if (Source->FieldDefs().Count() > 0)
            for (int i = 0; i < Source->FieldDefs().Count(); ++i)
                ajouter(Source->FieldDefs().Items(i).Name, Source->FieldDefs().Items(i).DataType,
                        Source->FieldDefs().Items(i).Size);
        else
            for (int i = 0; i < Source->FieldCount(); ++i)
                ajouter(Source->Fields()[i]->FieldName(), Source->Fields()[i]->DataType(), Source->Fields()[i]->Size());
        if (colonnes.isEmpty())
            throw TKWEDALException(
                QStringLiteral("Aucun champ n'a été indiqué pour la création de la table \"%1\" !").arg(table));
        TStringList tables;
        ObtenirListeTables(tables);
        if (tables.IndexOf(table) >= 0)
            throw TKWEDALException(QStringLiteral("Table: \"%1\" existe déjà !").arg(table));
        ExecuterJet(QStringLiteral("CREATE TABLE [%1] (%2);").arg(table, colonnes.join(QLatin1Char(','))));
        TDAODatabase dao(FBase);
        for (const QString& c : textes)
            dao.SetFieldProperties(table, c, QString(), false, true);
        if (AjouterIndex) {
            const TIndexDefs& index = Source->IndexDefs();
            for (int i = 0; i < index.Count(); ++i) {
                const TIndexDef& d = index.Items(i);
                const QString champs = ColonnesIndexJet(d);
                if (d.Options & ixPrimary)
                    ExecuterJet(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)").arg(table, d.Name, champs));
                else if (d.Options & ixUnique)
                    ExecuterJet(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(d.Name, table, champs));
                else
                    ExecuterJet(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(d.Name, table, champs));
            }
        }
        MarquerTableModifiee(table);
    } catch (...) {
        if (!ConserverConnexion)
            FermerConnexion();
        throw;
    }
    if (!ConserverConnexion)
        FermerConnexion();
}

void TKWEMoteurJet::DetruireTable(TKWEDataSet& KWEDataSet)
{
    const QString table = KWEDataSet.NomTable(false);
    TStringList tables;
    ObtenirListeTables(tables);
    if (tables.IndexOf(table) >= 0) {
        ExecuterJet(QStringLiteral("DROP TABLE [%1]").arg(table));
        OublierTypesStockage();
        if (TKWEDataBase* b = KWEDataBaseReliee())
            b->SupprimerTableIndexEnCache(table);
        const int i = FListeTablesModifie.IndexOf(table.toUpper());
        if (i >= 0)
            FListeTablesModifie.Delete(i);
    }
    if (!ConserverConnexion)
        FermerConnexion();
}

void TKWEMoteurJet::MarquerTableModifiee(const QString& Table)
{
    OublierTypesStockage();
    if (Table.isEmpty())
        return;
    FListeTablesModifie.Add(Table.toUpper());
    if (TKWEDataBase* b = KWEDataBaseReliee())
        b->RafraichirBaseDeDonnees = true;
}

void TKWEMoteurJet::Rafraichir()
{
    if (FBase && !FBase->EnTransaction()) {
        OublierPlans();
        FBase.reset();
        OuvrirConnexion();
    }
    while (FListeTablesModifie.Count() > 0) {
        const QString t = FListeTablesModifie[0];
        RafraichirStructureTable(t);
        RafraichirStructureIndex(t);
        FListeTablesModifie.Delete(0);
    }
    if (TKWEDataBase* b = KWEDataBaseReliee()) {
        b->RafraichirBaseDeDonnees = false;
        b->SupprimerKWEDataSetRelie();
    }
}

void TKWEMoteurJet::RafraichirStructureTable(const QString& Table)
{
    TKWEDataBase* b = KWEDataBaseReliee();
    if (!b)
        return;
    b->SupprimerStructureTable(Table);
    OuvrirConnexion();
    TDAODatabase dao(FBase);
    if (dao.IndiceTable(Table) < 0)
        return;
    for (const TDAOField& c : dao.TableDef(Table).Fields) {
        const TFieldType t = TypeDAO(c);
        b->AjouterStructureTable(Table, c.Name, t == ftString ? c.Size : 0, t, c.AllowZeroLength, c.Required);
    }
}

void TKWEMoteurJet::RafraichirStructureIndex(const QString& Table)
{
    TKWEDataBase* b = KWEDataBaseReliee();
    if (!b)
        return;
    b->SupprimerStructureIndex(Table);
    OuvrirConnexion();
    TDAODatabase dao(FBase);
    if (dao.IndiceTable(Table) < 0)
        return;
    for (const TDAOIndex& i : dao.TableDef(Table).Indexes) {
        const QString genre = i.Primary ? QStringLiteral("P") : (i.Unique ? QStringLiteral("U") : QStringLiteral("D"));
        // The sort letter of each column: "D" descending, "C" ascending.
        QString tri;
        for (qsizetype k = 0; k < i.Fields.size(); ++k)
            tri += i.Descending.value(k) ? QStringLiteral("D;") : QStringLiteral("C;");
        b->AjouterStructureIndex(Table, i.Name, genre, tri, i.Fields.join(QLatin1Char(';')));
    }
}

void EnregistrerMoteurJet()
{
    EnregistrerTypeMoteur(tmkJet, [] { return std::make_unique<TKWEMoteurJet>(); });
}
