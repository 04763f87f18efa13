// Batch copy: checks, the five modes, value assignment and the collected errors.
#include "data/noyau/U_KWEBatchMove.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/SysUtils.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
TKWEBatchMove::TFabriqueAttente& FabriqueAttente()
{
    static TKWEBatchMove::TFabriqueAttente fabrique;
    return fabrique;
}

bool EstEntierSource(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc;
}

bool EstEntierDest(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord;
}

constexpr int KNbPositions = 1025;

// How a copied value goes to its destination field. Where the value read back from its text is
// plainly the value itself, it goes over as it is stored; otherwise (and for the kinds whose
// text is not the value: dates, Booleans, blobs, and any change of type) it goes through its
// text, as the engine converts it.
enum TGenreCopieBatch : int {
    gcbTexte,     // through the source's text
    gcbEntier,    // an integer into an integer field of the same family
    gcbReel,      // a float into a float field, as its 15-digit text reads back
    gcbMontant,   // an amount into a field of the same amount type
    gcbChaine,    // a text into a text field of the same type: through its text, which a
                  // direct append writes as the engine would
    gcbBooleen,   // a Boolean into a Boolean field: through its text, likewise
    gcbDate,      // a date into a date field of the same type: through its text, likewise
    gcbMemo       // a memo into a memo field of the same type: through its text, likewise
};

bool EstEntierBatch(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc;
}

// The value a float's text (15 significant digits, rounded half away from zero) reads back as:
// what the copy through the text stores. When that is the float itself, its text stands for
// exactly this value. False where the text may give another value than the nearest 15-digit
// decimal does (a 16th digit of 5, which may be a tie), and for a negative zero, a value that
// is not finite, or one that reads back otherwise and is not a normal number: those go through
// their text.
bool ReelParSonTexteBatch(double d, double& relu)
{
    if (!std::isfinite(d) || (d == 0 && std::signbit(d)))
        return false;
    // A short decimal is its own 15-digit text: known without writing it.
    if (ReelDecimalCourtDAL(d)) {
        relu = d;
        return true;
    }
    char texte[48];
    const auto fin = std::to_chars(texte, texte + sizeof texte, d, std::chars_format::general, 15);
    if (fin.ec != std::errc())
        return false;
    relu = 0;
    const auto lu = std::from_chars(texte, fin.ptr, relu);
    if (lu.ec != std::errc() || lu.ptr != fin.ptr)
        return false;
    if (relu == d)
        return true;
    if (std::fabs(d) < std::numeric_limits<double>::min())
        return false;
    char seize[48];
    const auto fin16 = std::to_chars(seize, seize + sizeof seize, std::fabs(d), std::chars_format::scientific, 15);
    if (fin16.ec != std::errc())
        return false;
    const char* exposant = std::find(seize, fin16.ptr, 'e');
    return exposant > seize && exposant[-1] != '5';
}
}   // namespace

TKWEBatchMove::TKWEBatchMove()
{
    MappageChampExiste.assign(KNbPositions, false);
}

TKWEBatchMove::~TKWEBatchMove()
{
    SetSource(nullptr);
    SetDestination(nullptr);
}

void TKWEBatchMove::DefinirFabriqueAttente(TFabriqueAttente Fabrique)
{
    FabriqueAttente() = std::move(Fabrique);
}

void TKWEBatchMove::SetSource(TKWEDataSet* Valeur)
{
    if (FSource && FNotifSource >= 0)
        FSource->RemoveFreeNotification(FNotifSource);
    FSource = Valeur;
    FNotifSource = -1;
    if (FSource)
        FNotifSource = FSource->AddFreeNotification([this](TDataSet&) {
            FSource = nullptr;
            FNotifSource = -1;
        });
}

void TKWEBatchMove::SetDestination(TKWEDataSet* Valeur)
{
    if (FDestination && FNotifDestination >= 0)
        FDestination->RemoveFreeNotification(FNotifDestination);
    FDestination = Valeur;
    FNotifDestination = -1;
    if (FDestination)
        FNotifDestination = FDestination->AddFreeNotification([this](TDataSet&) {
            FDestination = nullptr;
            FNotifDestination = -1;
        });
}

// ---- Mappings ----

QString TKWEBatchMove::DestinationDe(const QString& NomSource) const
{
    for (int i = 0; i < Mappings.Count(); ++i) {
        const QString ligne = Mappings[i];
        const int egal = int(ligne.indexOf(QLatin1Char('=')));
        if (egal < 0)
            continue;
        if (ligne.mid(egal + 1, 255).compare(NomSource, Qt::CaseInsensitive) == 0)
            return ligne.left(egal);
    }
    return QString();
}

QString TKWEBatchMove::SourceDe(const QString& NomDestination) const
{
    for (int i = 0; i < Mappings.Count(); ++i) {
        const QString ligne = Mappings[i];
        const int egal = int(ligne.indexOf(QLatin1Char('=')));
        if (egal < 0)
            continue;
        if (ligne.left(egal).compare(NomDestination, Qt::CaseInsensitive) == 0)
            return ligne.mid(egal + 1, 255);
    }
    return QString();
}

void TKWEBatchMove::Avertir(const QString& Message) const
{
    // A warning for the developer, given only when the development checks are asked for.
    if (TKWETable::ControlesDeveloppement())
        KWELog::Signaler(Message.arg(FName));
}

// ---- Execute ----

void TKWEBatchMove::Execute()
{
    if (!FDestination || !FSource || FDestination == FSource)
        throw TKWEDALException(QStringLiteral("Paramètres du batch incorrects !"));
    TKWEDataSet* source = FSource;
    TKWEDataSet* destination = FDestination;
    const bool sourceOuverte = source->Active();
    const bool destOuverte = destination->Active();
    source->DisableControls();
    destination->DisableControls();
    auto terminer = [&] {
        NbProbleme = Erreurs.Count();
        try {
            if (!sourceOuverte && source->Active())
                source->Close();
            if (!destOuverte && destination->Active())
                destination->Close();
        } catch (const std::exception& e) {
            KWELog::Signaler(QString::fromUtf8(e.what()));
        }
        source->EnableControls();
        destination->EnableControls();
    };
    try {
        source->Open();
        source->CheckBrowseMode();
        MappageActif = false;
        switch (Mode) {
        case batCopy: Copier(); break;
        case batDelete:
            if (auto* t = dynamic_cast<TKWETable*>(destination))
                t->EmptyTable();
            break;
        default:
            VerifierMappages();
            if (Mode == batUpdate || Mode == batAppendUpdate)
                VerifierIndexPrimaire();
            Traiter([this] {
                if (Mode == batAppend)
                    AjouterTout();
                else
                    MettreAJour();
            });
        }
    } catch (...) {
        terminer();
        throw;
    }
    terminer();
}

void TKWEBatchMove::Traiter(const std::function<void()>& Copie)
{
    if (!BarreProgression || !FabriqueAttente()) {
        Copie();
        return;
    }
    std::unique_ptr<IAttenteBatch> attente = FabriqueAttente()(QStringLiteral("Traitement des données ..."));
    attente->SetPosition(0);
    attente->SetValeurMax(FSource->RecordCount());
    FAttente = attente.get();
    try {
        attente->Executer(Copie);
    } catch (...) {
        FAttente = nullptr;
        throw;
    }
    FAttente = nullptr;
}

void TKWEBatchMove::Progresser()
{
    if (FAttente)
        FAttente->SetPosition(FAttente->Position() + 1);
}

void TKWEBatchMove::VerifierMappages()
{
    const bool ouverte = FDestination->Active();
    FDestination->Open();
    auto fermer = [&] {
        if (!ouverte)
            FDestination->Close();
    };
    for (int i = 0; i < Mappings.Count(); ++i) {
        const QString ligne = Mappings[i];
        const int egal = int(ligne.indexOf(QLatin1Char('=')));
        const QString gauche = egal < 0 ? ligne : ligne.left(egal);
        const QString droite = egal < 0 ? ligne : ligne.mid(egal + 1);
        QString manquant;
        if (!FSource->FindField(droite))
            manquant = droite;
        else if (!FDestination->FindField(gauche))
            manquant = gauche;
        if (!manquant.isEmpty()) {
            fermer();
            throw TKWEDALException(QStringLiteral("%1: Mappage du BatchMove n'est pas correct. Champ \"%2\" non trouvé.")
                                       .arg(FSource->Name(), manquant));
        }
    }
    fermer();
}

void TKWEBatchMove::VerifierIndexPrimaire()
{
    const bool ouverte = FDestination->Active();
    FDestination->Open();
    bool indexee = FDestination->FieldCount() < 2;
    for (int i = 0; !indexee && i < FDestination->IndexDefs().Count(); ++i) {
        const TIndexOptions o = FDestination->IndexDefs().Items(i).Options;
        indexee = o == ixPrimary || o == (ixPrimary | ixUnique);
    }
    if (!ouverte)
        FDestination->Close();
    if (!indexee)
        throw TKWEDALException(QStringLiteral("La destination doit être indexée !"));
}

void TKWEBatchMove::CalculerMappage()
{
    std::fill(MappageChampExiste.begin(), MappageChampExiste.end(), false);
    for (int i = 0; i < FSource->FieldCount() && i < KNbPositions; ++i)
        MappageChampExiste[size_t(i)] = FDestination->FindField(FSource->Fields()[i]->FieldName()) != nullptr;
    MappageActif = true;
}

// ---- Values ----

void TKWEBatchMove::AffecterValeur(TField* ChampSource, const QString& NomChampDest, const QString& Texte)
{
    AffecterTexte(ChampSource, FDestination->FindField(NomChampDest), Texte);
}

void TKWEBatchMove::AffecterTexte(TField* ChampSource, TField* dest, const QString& Texte)
{
    try {
        if (!dest)
            return;
        const TFieldType ts = ChampSource->DataType(), td = dest->DataType();
        if (ts != td && !EstEntierSource(ts) && !EstEntierDest(td))
            return;
        QString texte = Texte;
        if (ChampSource->IsNull() && texte.isEmpty() && ts != ftMemo && ts != ftBlob && ts != ftWideString
            && ts != ftString && ts != ftWideMemo)
            texte = QStringLiteral("null");
        TKWEDataBase* base = FDestination->DataBase();
        if (base && base->Moteur())
            base->Moteur()->AttribuerValeurChamp(*dest, texte);
        else if (texte.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            dest->Clear();
        else
            dest->SetAsString(texte);
    } catch (const std::exception& e) {
        Erreurs.Add(QString::fromUtf8(e.what()));
    }
}

bool TKWEBatchMove::RechercherDestination(const QStringList& ChampsCleSource)
{
    if (ChampsCleSource.size() > 5)
        throw TKWEDALException(QStringLiteral("La copie d'enregistrement contient trop de champs !"));
    std::vector<Variant> valeurs;
    for (const QString& nom : ChampsCleSource) {
        TField* f = FSource->FieldByName(nom);
        switch (f->DataType()) {
        case ftString:
        case ftWideString: valeurs.push_back(Variant(f->AsString())); break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: valeurs.push_back(Variant(f->AsInteger())); break;
        case ftBoolean: valeurs.push_back(Variant(f->AsBoolean())); break;
        case ftFloat: valeurs.push_back(Variant(f->AsCurrency())); break;
        case ftBCD: valeurs.push_back(Variant(f->AsFloat())); break;
        case ftDateTime: valeurs.push_back(Variant(f->AsDateTime())); break;
        case ftMemo:
        case ftWideMemo: valeurs.push_back(Variant(KWEMemo::Formater(f->AsString()))); break;
        default:
            Erreurs.Add(QStringLiteral("Champ: \"%1\". Type de champ inexistant !").arg(f->FieldName()));
            valeurs.push_back(Variant());
        }
    }
    return FDestination->FindKey(valeurs);
}

// ---- Append ----

void TKWEBatchMove::PreparerCopie()
{
    CalculerMappage();
    FChampsCopies.clear();
    TKWEDataBase* base = FDestination->DataBase();
    const bool moteur = base && base->Moteur();
    for (int i = 0; i < FSource->FieldCount(); ++i) {
        TField* f = FSource->Fields()[i];
        const QString mappe = DestinationDe(f->FieldName());
        TChampCopie c;
        c.Source = f;
        if (!mappe.isEmpty())
            c.Destination = FDestination->FindField(mappe);
        else if (i < KNbPositions && MappageChampExiste[size_t(i)])
            c.Destination = FDestination->FindField(f->FieldName());
        else
            continue;
        // A missing destination or one of another type is skipped, as by AffecterValeur.
        if (!c.Destination)
            continue;
        const TFieldType ts = f->DataType(), td = c.Destination->DataType();
        if (ts != td && !EstEntierSource(ts) && !EstEntierDest(td))
            continue;
        c.Genre = gcbTexte;
        if (moteur) {
            if ((EstEntierBatch(ts) || ts == ftLargeint) && (ts == td || (EstEntierBatch(ts) && EstEntierBatch(td))))
                c.Genre = gcbEntier;
            else if (ts == ftFloat && td == ftFloat)
                c.Genre = gcbReel;
            else if ((ts == ftCurrency || ts == ftBCD) && ts == td)
                c.Genre = gcbMontant;
            else if (ts == ftBoolean && td == ftBoolean)
                c.Genre = gcbBooleen;
            else if ((ts == ftDate || ts == ftDateTime) && ts == td)
                c.Genre = gcbDate;
            else if ((ts == ftMemo || ts == ftWideMemo) && ts == td)
                c.Genre = gcbMemo;
            else if ((ts == ftString || ts == ftWideString) && ts == td) {
                c.Genre = gcbChaine;
                const auto* ds = dynamic_cast<const TKWEDataSet*>(c.Destination->DataSet());
                c.Rogner = c.Destination->Size() > 1
                           && !(ds && (ds->IgnorerTrimRight || ds->IgnorerTrimRightSurChamp(c.Destination->FieldName())));
            }
        }
        FChampsCopies.push_back(c);
    }
}

void TKWEBatchMove::CopierChamp(const TChampCopie& Champ)
{
    TField* source = Champ.Source;
    TField* dest = Champ.Destination;
    // The source is read outside the guard, as its text is: only the writing lists its error.
    const auto ecrire = [&](const auto& Ecriture) {
        try {
            Ecriture();
        } catch (const std::exception& e) {
            Erreurs.Add(QString::fromUtf8(e.what()));
        }
    };
    if (Champ.Genre == gcbEntier || Champ.Genre == gcbMontant || Champ.Genre == gcbReel) {
        // The stored value read once: each of these genres holds its source's own kind of value
        // (an integer, an amount's raw count, a float), as the field's getters give it.
        const TFieldValue& stocke = source->GetData();
        // A null goes as the word "null" would: the field is cleared.
        if (IsNullValue(stocke)) {
            ecrire([&] { dest->Clear(); });
            return;
        }
        switch (Champ.Genre) {
        case gcbEntier: {
            const int64_t v = std::get<int64_t>(stocke);
            ecrire([&] { dest->SetAsLargeInt(v); });
            return;
        }
        case gcbMontant: {
            const Currency v = Currency::FromRaw(std::get<int64_t>(stocke));
            ecrire([&] { dest->SetAsCurrency(v); });
            return;
        }
        case gcbReel:
            if (double relu = 0; ReelParSonTexteBatch(std::get<double>(stocke), relu)) {
                ecrire([&] { dest->SetAsFloat(relu); });
                return;
            }
            break;
        default: break;
        }
    }
    AffecterTexte(source, dest, source->AsString());
}

void TKWEBatchMove::AjouterEnreg()
{
    if (!MappageActif)
        PreparerCopie();
    FDestination->Append();
    try {
        for (const TChampCopie& c : FChampsCopies)
            CopierChamp(c);
        FDestination->Post();
    } catch (...) {
        FDestination->Cancel();
        throw;
    }
}

bool TKWEBatchMove::CopieDirectePossible(bool AutoInc)
{
    auto* table = dynamic_cast<TKWETable*>(FDestination);
    TKWEDataBase* base = FDestination->DataBase();
    // A trace in progress keeps the rows' literal statements: they go by their posts.
    if (AutoInc || !table || !table->Active() || !base || !base->Connected() || !base->Moteur() || KWELog::EstActive())
        return false;
    // The engines whose insert takes the row's values as they are given.
    const QString moteur = base->Moteur()->NomMoteur();
    if (moteur != QLatin1String("Jet") && moteur != QLatin1String("SQLite"))
        return false;
    if (table->MasterSource() || table->Filtered() || table->OnFilterRecord() || !table->AutoReposition()
        || table->OperationInterneEnCours)
        return false;
    if (table->BeforeInsert || table->AfterInsert || table->OnNewRecord || table->BeforeScroll || table->AfterScroll
        || table->OnCalcFields || table->BeforePost || table->AfterPost || table->OnPostError)
        return false;
    for (int i = 0; i < table->FieldCount(); ++i) {
        const TField* f = table->Fields()[i];
        if (f->FieldKind() != fkData || f->OnValidate || f->OnChange)
            return false;
    }
    PreparerCopie();
    return std::all_of(FChampsCopies.begin(), FChampsCopies.end(), [](const TChampCopie& c) { return c.Genre != gcbTexte; });
}

void TKWEBatchMove::ConvertirDirectement(const TChampCopie& Champ, TFieldValue& Valeur)
{
    TField* dest = Champ.Destination;
    const TFieldValue& stocke = Champ.Source->GetData();
    try {
        switch (Champ.Genre) {
        case gcbChaine: {
            // As the engine takes a text into a text field: the word "null" clears it; else
            // the text, less its trailing spaces, cut to the field's size (a null is an empty text).
            const QString texte = IsNullValue(stocke) ? QString() : std::get<QString>(stocke);
            if (texte.size() == 4 && texte.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                Valeur = TFieldValue();
                return;
            }
            QString ecrit = Champ.Rogner && texte != QLatin1String(" ") ? TrimRight(texte) : texte;
            if (dest->Size() > 0 && ecrit.size() > dest->Size())
                ecrit.truncate(dest->Size());
            Valeur = std::move(ecrit);
            return;
        }
        case gcbEntier:
            Valeur = IsNullValue(stocke) ? TFieldValue() : dest->ConvertVariant(Variant(std::get<int64_t>(stocke)));
            return;
        case gcbMontant: Valeur = stocke; return;
        case gcbBooleen: {
            // A null goes as the word "null"; else the field's text is read as the engine reads
            // a Boolean's: false only for "0", "FALSE" and "FAUX".
            if (IsNullValue(stocke)) {
                Valeur = TFieldValue();
                return;
            }
            const QString u = Champ.Source->AsString().toUpper();
            Valeur = int64_t(u == QLatin1String("0") || u == QLatin1String("FALSE") || u == QLatin1String("FAUX") ? 0 : 1);
            return;
        }
        case gcbDate:
        case gcbMemo: {
            // As the engine takes the field's text: the word "null" and, for a date, a blank
            // text (a null date has none) clear the field; a date's text is read as a date, a
            // memo's kept as it is.
            const QString texte = Champ.Source->AsString();
            const bool motNull = texte.size() == 4 && texte.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
            if (motNull || (Champ.Genre == gcbDate && texte.trimmed().isEmpty())) {
                Valeur = TFieldValue();
                return;
            }
            Valeur = dest->ConvertVariant(Variant(texte));
            return;
        }
        case gcbReel: {
            if (IsNullValue(stocke)) {
                Valeur = TFieldValue();
                return;
            }
            if (double relu = 0; ReelParSonTexteBatch(std::get<double>(stocke), relu)) {
                Valeur = relu;
                return;
            }
            // As the engine reads the float's text back.
            const QString texte = Champ.Source->AsString();
            const bool blanc = texte.trimmed().isEmpty();
            Valeur = blanc ? 0.0 : StrToFloat(QString(texte).replace(QLatin1Char('.'), QLatin1Char(',')));
            return;
        }
        default: return;
        }
    } catch (const std::exception& e) {
        Erreurs.Add(QString::fromUtf8(e.what()));
    }
}

void TKWEBatchMove::AjouterDirectement()
{
    auto* table = static_cast<TKWETable*>(FDestination);
    TKWEDataBase* base = table->DataBase();
    TKWEDAL* moteur = base->Moteur();
    // The copy of the table's keys that the base keeps follows each row, as after its post.
    int cache = 0;
    const bool enCache = base->TableIndexEnCache(table->TableName(), cache);
    // The defaults are literals: every new record starts with the same values.
    const int nbChamps = table->FieldCount();
    const std::vector<TFieldValue> initiale = table->ValeursNouvelEnregistrement();
    std::vector<TFieldValue> ligne;
    std::vector<Variant> valeurs(size_t(nbChamps + 1), Variant::Null());
    // What the engine reads of the table's fields must be the row written, as during its post:
    // it reads them for an empty text (written as null when its field is null), so the cursor
    // goes on a row holding one before the base writes it. A refused first row puts it back.
    const TBookmark depart = table->IsEmpty() ? NoBookmark : table->GetBookmark();
    TBookmark derniere = NoBookmark;
    while (!FSource->Eof()) {
        ligne = initiale;
        for (const TChampCopie& c : FChampsCopies)
            ConvertirDirectement(c, ligne[size_t(c.Destination->FieldNo() - 1)]);
        for (int i = 0; i < nbChamps; ++i) {
            const TField* f = table->Fields()[i];
            const TFieldValue& v = ligne[size_t(f->FieldNo() - 1)];
            valeurs[size_t(i)] = IsNullValue(v) ? Variant::Null() : f->StoredValueAsVariant(v);
        }
        // Memory first, as a post stores it (required fields, a key already held), then the base;
        // a row the base refuses leaves memory too. A refused row leaves the cursor where the
        // last post left it.
        const bool texteVide = std::any_of(ligne.begin(), ligne.end(), [](const TFieldValue& v) {
            const QString* texte = std::get_if<QString>(&v);
            return texte && texte->isEmpty();
        });
        try {
            const TBookmark b = table->AppendRecord(ligne);
            Variant envoi(valeurs);
            try {
                if (texteVide)
                    table->GotoBookmark(b);
                moteur->Ajouter(*table, envoi);
            } catch (...) {
                table->RemoveStoredRecord(b);
                throw;
            }
            derniere = b;
            if (enCache)
                base->AjouterEnregTableEnCache(*table, envoi);
        } catch (...) {
            if (derniere != NoBookmark)
                table->GotoBookmark(derniere);
            else if (depart != NoBookmark && table->BookmarkValid(depart))
                table->GotoBookmark(depart);
            throw;
        }
        Progresser();
        FSource->Next();
    }
    // The cursor on the last row, where its post would have left it.
    if (derniere != NoBookmark)
        table->GotoBookmark(derniere);
}

void TKWEBatchMove::AjouterTout()
{
    bool autoInc = false;
    for (int i = 0; i < FDestination->FieldCount(); ++i)
        autoInc = autoInc || FDestination->Fields()[i]->DataType() == ftAutoInc;
    FSource->First();
    if (!FDestination->Active())
        FDestination->Open();
    if (!autoInc && !FDestination->ChampAutoInc().isEmpty())
        autoInc = true;
    TKWEDataBase* base = FDestination->DataBase();
    const bool bloc = base && base->Moteur() && !base->Moteur()->BlocTransactionnelActif();
    const bool directe = CopieDirectePossible(autoInc);
    if (bloc)
        base->DebutBlocTransactionnel(autoInc);
    const auto ajouter = [this] {
        while (!FSource->Eof()) {
            AjouterEnreg();
            Progresser();
            FSource->Next();
        }
    };
    try {
        // Into a table the rows are posted one by one, the cursor and data sources following once.
        if (directe)
            AjouterDirectement();
        else if (auto* table = dynamic_cast<TKWETable*>(FDestination))
            table->AjouterParLot(ajouter);
        else
            ajouter();
    } catch (...) {
        if (bloc)
            base->FinBlocTransactionnel();
        throw;
    }
    if (bloc)
        base->FinBlocTransactionnel();
    if (autoInc) {
        FDestination->Close();
        FDestination->Open();
    }
}

// ---- Update ----

void TKWEBatchMove::MettreAJourEnreg(const QStringList& ChampsCleDest)
{
    FDestination->Edit();
    try {
        const bool avecMappages = Mappings.Count() > 0;
        for (int i = 0; i < FSource->FieldCount(); ++i) {
            TField* f = FSource->Fields()[i];
            const QString nom = avecMappages ? DestinationDe(f->FieldName()) : f->FieldName();
            if (nom.isEmpty() || ChampsCleDest.contains(nom, Qt::CaseInsensitive))
                continue;
            if (!avecMappages && !FDestination->FindField(nom))
                continue;
            AffecterValeur(f, nom, f->AsString());
        }
        FDestination->Post();
    } catch (...) {
        FDestination->Cancel();
        throw;
    }
}

void TKWEBatchMove::MettreAJour()
{
    if (FDestination->IndexName().isEmpty())
        return;
    FDestination->Open();
    QStringList clesDest;
    if (FDestination->FieldCount() < 2)
        clesDest << FDestination->Fields()[0]->FieldName();
    else {
        const int i = FDestination->IndexDefs().IndexOf(FDestination->IndexName());
        if (i < 0) {
            Erreurs.Add(QStringLiteral("\"%1\" ne correspond pas à un index !").arg(FDestination->IndexName()));
            return;
        }
        clesDest = SplitFieldNames(FDestination->IndexDefs().Items(i).Fields);
    }
    QStringList clesSource;
    if (Mappings.Count() > 0) {
        for (const QString& c : clesDest) {
            const QString s = SourceDe(c);
            if (s.isEmpty()) {
                Avertir(QStringLiteral("TKWEBatchMove \"%1\" stoppé car un champ de l'index est non présent dans le mapping !"));
                return;
            }
            clesSource << s;
        }
    } else
        clesSource = clesDest;
    for (const QString& c : clesSource)
        if (!FSource->FindField(c))
            Avertir(QStringLiteral("TKWEBatchMove \"%1\" stoppé car un champ de l'index de la table source n'existe pas !"));
    FSource->First();
    while (!FSource->Eof()) {
        if (RechercherDestination(clesSource))
            MettreAJourEnreg(clesDest);
        else if (Mode == batAppendUpdate)
            AjouterEnreg();
        Progresser();
        FSource->Next();
    }
}

// ---- Copy into a new table ----

void TKWEBatchMove::Copier()
{
    FDestination->CreerTable(FSource);
    if (!FDestination->Active() && FDestination->FieldCount() == 0)
        for (int i = 0; i < FSource->FieldCount(); ++i) {
            TField* f = FSource->Fields()[i];
            if (f->FieldKind() == fkData)
                FDestination->AddField(f->FieldName(), f->DataType(), f->Size());
        }
    if (TKWEDataBase* base = FDestination->DataBase(); base && base->Moteur())
        base->Moteur()->Rafraichir();
    FDestination->Open();
    FSource->First();
    while (!FSource->Eof()) {
        FDestination->Append();
        for (int i = 0; i < FSource->FieldCount(); ++i) {
            TField* f = FSource->Fields()[i];
            try {
                AffecterValeur(f, f->FieldName(), f->AsString());
            } catch (const std::exception& e) {
                Erreurs.Add(QString::fromUtf8(e.what()));
            }
        }
        try {
            FDestination->Post();
        } catch (const std::exception& e) {
            Erreurs.Add(QString::fromUtf8(e.what()));
            FDestination->Cancel();
        }
        FSource->Next();
    }
}
