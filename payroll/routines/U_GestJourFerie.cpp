/*
 * Merges the public holidays of up to three stored tables (standard, personal, dossier) into one
 * in-memory table, where each row carries the letter of its source. A view is a filter on that
 * letter, and it also decides which stored table an edit or a deletion goes to. Changes are
 * written to the base first and then mirrored in the merged table; when the two disagree, the
 * lists are reloaded from the base. Construction opens the first two tables, adds the movable
 * feasts and purges old rows, while the dossier's table is loaded on request and must be there
 * before a date can be tested. Code that moves the shared cursor first suspends the after-scroll
 * handler, so that screens don't react to internal moves.
 */
#include "payroll/routines/U_GestJourFerie.h"

#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Form.h"

#include <cmath>
#include <vector>

namespace {

// These names serve both the merged table and the stored ones, which lets loading copy column by
// column; JF_SOURCE is filled in the merged table only.
const QString KChampSource = QStringLiteral("JF_SOURCE");
const QString KChampAnnee = QStringLiteral("JF_ANNEE");
const QString KChampMois = QStringLiteral("JF_MOIS");
const QString KChampJour = QStringLiteral("JF_JOUR");
const QString KChampLibelle = QStringLiteral("JF_LIBELLE");
const QString KChampActif = QStringLiteral("JF_ACTIF");

// Suspends the after-scroll handler of the merged table while the manager moves in it.
class TSuspensionDefilement {
public:
    explicit TSuspensionDefilement(TDataSet& Table) : FTable(Table), FHandler(std::move(Table.AfterScroll))
    {
        // Cleared explicitly because a moved-from handler has no guaranteed value. A nested
        // suspension saves this empty handler and puts it back, so only the outermost one restores
        // the real one.
        FTable.AfterScroll = nullptr;
    }
    // Runs on an exception too. A handler set on the table during the suspension is replaced here
    // by the saved one.
    ~TSuspensionDefilement() { FTable.AfterScroll = std::move(FHandler); }
    TSuspensionDefilement(const TSuspensionDefilement&) = delete;
    TSuspensionDefilement& operator=(const TSuspensionDefilement&) = delete;

private:
    TDataSet& FTable;
    TDataSetNotifyEvent FHandler;
};

// Lifts the view's filter for a search and sets it again, also when the search fails.
class TFiltreLeve {
public:
    // Remembers whether a filter was on, so that a table without one is left alone at both ends.
    explicit TFiltreLeve(TDataSet& Table) : FTable(Table), FFiltre(Table.Filtered())
    {
        if (FFiltre)
            FTable.SetFiltered(false);
    }
    ~TFiltreLeve()
    {
        if (FFiltre)
            FTable.SetFiltered(true);
    }
    TFiltreLeve(const TFiltreLeve&) = delete;
    TFiltreLeve& operator=(const TFiltreLeve&) = delete;

private:
    TDataSet& FTable;
    bool FFiltre;
};

// With no view there is no source, hence the exception; SourceVue, CodeVue and ValiderJour rely on
// it as their check that a view is set.
TSourceJF SourceDeVue(TVueJF Vue)
{
    switch (Vue) {
    case vjfStandard:
        return sjfStandard;
    case vjfPerso:
        return sjfPerso;
    case vjfDossier:
        return sjfDossier;
    default:
        break;
    }
    throw EGestJourFerie(QStringLiteral("Impossible de donner la source de la vue des jours fériés puisqu'il n'y a actuellement aucune vue !"));
}

void DecoderDate(TDateTime DateJour, int& Annee, int& Mois, int& Jour) { DecodeDate(DateJour, Annee, Mois, Jour); }

bool Confirmer(const QString& Message)
{
    // Closing the box in any way other than Yes counts as a refusal.
    return KweMessageDlg::Afficher(Message, mtWarning, mbYesNo) == mrYes;
}

}   // namespace

// The array is indexed directly by TSourceJF, so its order must stay that of the enumerators. The
// letter is what JF_SOURCE holds, what the view filter compares and the first part of each search
// key in the merged table.
const std::array<TElementSourceJF, 3>& TGestJourFerie::Sources()
{
    static const std::array<TElementSourceJF, 3> sources = {
        TElementSourceJF{QStringLiteral("DB_C_PAIEZX"), QStringLiteral("JOUR_FERIE"), QStringLiteral("S")},
        TElementSourceJF{QStringLiteral("DB_C_PAIE"), QStringLiteral("JOUR_FERIE"), QStringLiteral("P")},
        TElementSourceJF{QStringLiteral("DB_D_PAIE"), QStringLiteral("JOUR_FERIE"), QStringLiteral("D")}};
    return sources;
}

// Sizes matter for the text columns only: one character for the source letter, 64 for the label.
const std::array<TGestJourFerie::TChamp, 6>& TGestJourFerie::ChampsTableMemoire()
{
    static const std::array<TChamp, 6> champs = {
        TChamp{KChampSource, ftString, false, 1},   TChamp{KChampAnnee, ftInteger, false, 0},
        TChamp{KChampMois, ftInteger, false, 0},    TChamp{KChampJour, ftInteger, false, 0},
        TChamp{KChampLibelle, ftString, false, 64}, TChamp{KChampActif, ftBoolean, false, 0}};
    return champs;
}

// The searches in the merged table pass their values in this order: source, year, month, day. The
// year being part of the unique key, a dated row and a repeated one (year 0) can stand side by
// side for the same day and source.
const TGestJourFerie::TIndex& TGestJourFerie::IndexTableMemoire()
{
    static const TIndex index{QStringLiteral("PrimaryKey"), QStringLiteral("JF_SOURCE;JF_ANNEE;JF_MOIS;JF_JOUR"),
                              TIndexOptions(ixPrimary | ixUnique)};
    return index;
}

// The steps depend on one another: the fields and the index are defined before the table opens,
// the lists are loaded before the feasts are looked up in them, and FAnnee is set before the
// supply and the purge, which both count from it. A year of 0 or less means the current one. A
// standard or personal table that can't be opened makes the construction fail.
TGestJourFerie::TGestJourFerie(int AnneeCreation) : FMemTable(std::make_unique<TKWEMemTable>())
{
    for (const TChamp& c : ChampsTableMemoire()) {
        if (c.TypeDonnee != ftString && c.TypeDonnee != ftInteger && c.TypeDonnee != ftBoolean)
            throw EGestJourFerie(QStringLiteral("Type de donnée non implémenté"));
        FMemTable->FieldDefs().Add(c.Nom, c.TypeDonnee, c.TypeDonnee == ftString ? c.Taille : 0, c.Requis);
    }
    FMemTable->IndexDefs().Add(IndexTableMemoire().Nom, IndexTableMemoire().Champs, IndexTableMemoire().Options);
    FMemTable->Open();
    FMemTable->SetIndexName(IndexTableMemoire().Nom);
    OuvrirTable(sjfStandard);
    OuvrirTable(sjfPerso);
    ChargerNiveaux();
    FAnnee = AnneeCreation > 0 ? AnneeCreation : YearOf(Date());
    // Tells ValiderJour that the supply is running, so that a row already added by another
    // workstation is accepted instead of refused.
    FEntretien = true;
    AjouterJoursFeriesNationaux();
    PurgerJoursFeries();
    FEntretien = false;
}

TGestJourFerie::~TGestJourFerie()
{
    // The data source lets go of the merged table before it is closed and freed.
    AttacherDataSource(nullptr);
    FMemTable->Close();
    for (auto& t : FTable)
        t.reset();
}

// A failure while creating the table is logged with its cause, then reported like an inactive
// table, by one exception naming the base and the table.
void TGestJourFerie::OuvrirTable(TSourceJF Source)
{
    const TElementSourceJF& s = Sources()[Source];
    try {
        FTable[Source] = KWEBdd::CreerTable(s.Base, s.Table, QStringLiteral("PrimaryKey"), true, mcComplet, false);
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("TGestJourFerie : ") + e.Message());
        FTable[Source].reset();
    }
    if (!FTable[Source] || !FTable[Source]->Active()) {
        // The slot is emptied before the throw because a filled slot is how the other methods know
        // that a list is loaded.
        FTable[Source].reset();
        throw EGestJourFerie(Format(QStringLiteral("Impossible d'ouvrir la table des jours fériés %s:%s"), {s.Base, s.Table}));
    }
}

// Does nothing when the list is already there. If the opening throws, the merged list has not been
// touched yet.
void TGestJourFerie::ChargerListeDossier()
{
    if (FTable[sjfDossier])
        return;
    OuvrirTable(sjfDossier);
    RafraichirListe();
}

void TGestJourFerie::DechargerListeDossier()
{
    if (!FTable[sjfDossier])
        return;
    FTable[sjfDossier].reset();
    RafraichirListe();
}

// Rebuilds the merged rows from the open stored tables, without refreshing these; a caller that
// needs the base's present state refreshes the table first, as Resynchroniser does.
void TGestJourFerie::RafraichirListe()
{
    FMemTable->Close();
    FMemTable->Open();
    FMemTable->EmptyTable();
    ChargerNiveaux();
}

void TGestJourFerie::ChargerNiveaux()
{
    {
        // The inner block ends the suspension before First(), so the handler is back for the final
        // position and misses the moves made while loading.
        TSuspensionDefilement suspension(*FMemTable);
        for (TSourceJF s : {sjfStandard, sjfPerso, sjfDossier})
            if (FTable[s])
                ChargerNiveau(s);
    }
    FMemTable->First();
}

// Appends the rows of one stored table to the merged one under its source letter. The table must
// be open, as its slot is dereferenced without a test.
void TGestJourFerie::ChargerNiveau(TSourceJF Source)
{
    TKWETable& t = *FTable[Source];
    for (t.First(); !t.Eof(); t.Next()) {
        FMemTable->Append();
        FMemTable->FieldByName(KChampSource)->SetAsString(Sources()[Source].Code);
        for (const QString& nom : {KChampAnnee, KChampMois, KChampJour, KChampLibelle}) {
            // Values pass as text, which suits both the integer columns and the label; a null
            // field is left unset.
            if (TField* f = t.FieldByName(nom); !f->IsNull())
                FMemTable->FieldByName(nom)->SetAsString(f->AsString());
        }
        // The standard table has no JF_ACTIF column: its rows count as active.
        TField* actif = t.FindField(KChampActif);
        // In the two other sources, a missing column or a null value counts as inactive.
        FMemTable->FieldByName(KChampActif)->SetAsBoolean(Source == sjfStandard || (actif && !actif->IsNull() && actif->AsBoolean()));
        FMemTable->Post();
    }
}

// The former source is detached before the new one is linked; passing null only detaches.
void TGestJourFerie::AttacherDataSource(TDataSource* DataSource)
{
    if (FDataSource)
        FDataSource->SetDataSet(nullptr);
    FDataSource = DataSource;
    if (FDataSource)
        FDataSource->SetDataSet(FMemTable.get());
}

TDataSet* TGestJourFerie::Table() const { return FMemTable.get(); }

void TGestJourFerie::SetVue(TVueJF Valeur)
{
    if (Valeur == FVue)
        return;
    // Both checks come before FVue changes, so a refused view leaves the current one in place.
    if (Valeur == vjfDossier && !FTable[sjfDossier])
        throw EGestJourFerie(QStringLiteral("Impossible d'afficher la vue des jours fériés au niveau dossier étant donné que la liste "
                                            "n'est actuellement pas chargée !"));
    if (Valeur != vjfAucune && Valeur != vjfStandard && Valeur != vjfPerso && Valeur != vjfDossier)
        throw EGestJourFerie(QStringLiteral("Le type de vue des jours fériés demandée n'est pas valide."));
    FVue = Valeur;
    {
        TSuspensionDefilement suspension(*FMemTable);
        FMemTable->SetFiltered(false);
        FMemTable->SetFilter(QString());
        if (FVue != vjfAucune) {
            // For the personal view this gives JF_SOURCE = 'P'. With vjfAucune no filter is set
            // and the rows of all the loaded sources stay visible.
            FMemTable->SetFilter(Format(QStringLiteral("%s = '%s'"), {KChampSource, Sources()[SourceDeVue(FVue)].Code}));
            FMemTable->SetFiltered(true);
        }
    }
    // Placed after the suspension, so the handler is in force when the cursor goes to the first
    // row of the new view.
    FMemTable->First();
}

void TGestJourFerie::VerifierVue(const QString& Message) const
{
    if (FVue == vjfAucune)
        throw EGestJourFerie(Message);
}

// Gives 0 when the view is empty. A repeated holiday is stored with year 0 and shown in the
// working year: 0/5/1 with FAnnee at 2015 gives 1 May 2015.
TDateTime TGestJourFerie::DateJour() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer la date d'un jour férié en dehors d'une vue"));
    if (FMemTable->IsEmpty())
        return 0;
    const int annee = FMemTable->FieldByName(KChampAnnee)->AsInteger();
    return EncodeDate(annee == 0 ? FAnnee : annee, FMemTable->FieldByName(KChampMois)->AsInteger(),
                      FMemTable->FieldByName(KChampJour)->AsInteger());
}

QString TGestJourFerie::DateJourTexte() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer la date d'un jour férié en dehors d'une vue"));
    // Tested here so that an empty view gives an empty text and not the text of date 0.
    if (FMemTable->IsEmpty())
        return QString();
    return DateToStr(DateJour());
}

QString TGestJourFerie::Libelle() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer le libellé d'un jour férié en dehors d'une vue"));
    return FMemTable->IsEmpty() ? QString() : FMemTable->FieldByName(KChampLibelle)->AsString();
}

bool TGestJourFerie::Actif() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer la propriété 'Actif' d'un jour férié en dehors d'une vue"));
    return !FMemTable->IsEmpty() && FMemTable->FieldByName(KChampActif)->AsBoolean();
}

bool TGestJourFerie::Repete() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer la propriété 'Répété' d'un jour férié en dehors d'une vue"));
    // Year 0 is the only mark of a yearly holiday; no separate flag is stored.
    return !FMemTable->IsEmpty() && FMemTable->FieldByName(KChampAnnee)->AsInteger() == 0;
}

// Describes the current row. On an empty view only the source is filled in, the rest keeping the
// defaults of TInfosJourFerie.
TInfosJourFerie TGestJourFerie::JourFerie() const
{
    VerifierVue(QStringLiteral("Impossible de récupérer un jour férié en dehors d'une vue"));
    TInfosJourFerie j;
    j.Source = SourceDeVue(FVue);
    if (FMemTable->IsEmpty())
        return j;
    j.DateJour = DateJour();
    j.Libelle = Libelle();
    j.Actif = Actif();
    j.Repete = Repete();
    return j;
}

// Follows the filter: under a view, only the rows of that source count.
bool TGestJourFerie::PossedeDesEnregs() const { return !FMemTable->IsEmpty(); }

TDataSetNotifyEvent TGestJourFerie::ApresDefilementListe() const { return FMemTable->AfterScroll; }

// Set this outside a suspension, since the guard puts the former handler back when it ends.
void TGestJourFerie::SetApresDefilementListe(TDataSetNotifyEvent Valeur) { FMemTable->AfterScroll = std::move(Valeur); }

QString TGestJourFerie::CodeVue() const { return Sources()[SourceVue()].Code; }

TSourceJF TGestJourFerie::SourceVue() const { return SourceDeVue(FVue); }

// Finds the row that decides for a date. The dossier comes before the personal list and the
// personal list before the standard one; within a source, the dated row comes before the repeated
// one. The first hit wins even if inactive, so an inactive dossier row for 1 May hides an active
// standard one. The cursor is moved, so callers suspend the handler first.
TGestJourFerie::TLigneTrouvee TGestJourFerie::Chercher(int Annee, int Mois, int Jour)
{
    TLigneTrouvee r;
    // The search spans all sources, while a view would show the rows of one only.
    TFiltreLeve filtre(*FMemTable);
    for (TSourceJF s : {sjfDossier, sjfPerso, sjfStandard}) {
        const QString code = Sources()[s].Code;
        if (FMemTable->FindKey({code, Annee, Mois, Jour}) || FMemTable->FindKey({code, 0, Mois, Jour})) {
            r.Trouvee = true;
            r.Libelle = FMemTable->FieldByName(KChampLibelle)->AsString();
            r.Actif = FMemTable->FieldByName(KChampActif)->AsBoolean();
            break;
        }
    }
    return r;
}

// Needs the dossier's list, whose rows take precedence over the others. Libelle is left as it was
// when no row is found, but it is filled for an inactive row although the result is then false.
bool TGestJourFerie::EstFerie(TDateTime DateJour, QString& Libelle, bool EstAlsaceMoselle)
{
    if (!FTable[sjfDossier])
        throw EGestJourFerie(QStringLiteral("Il faut au préalable charger la liste des jours fériés du dossier pour permettre l'opération "
                                            "de contrôle d'un jour férié."));
    int annee = 0, mois = 0, jour = 0;
    DecoderDate(DateJour, annee, mois, jour);
    // These two local days are answered before the lists are read, so a stored row, even an
    // inactive one, has no effect on them.
    if (EstAlsaceMoselle) {
        // The floor drops any time of day, without which 3 April 2015 at noon would not equal that
        // year's Good Friday.
        if (std::floor(DateJour) == ObtenirDateVendrediSaint(annee)) {
            Libelle = QStringLiteral("Vendredi Saint");
            return true;
        }
        if (mois == 12 && jour == 26) {
            Libelle = QStringLiteral("Lendemain de Noël");
            return true;
        }
    }
    TSuspensionDefilement suspension(*FMemTable);
    const TLigneTrouvee l = Chercher(annee, mois, jour);
    if (!l.Trouvee)
        return false;
    Libelle = l.Libelle;
    return l.Actif;
}

bool TGestJourFerie::EstFerie(TDateTime DateJour, bool EstAlsaceMoselle)
{
    QString libelle;
    return EstFerie(DateJour, libelle, EstAlsaceMoselle);
}

// Adds or changes a holiday in the source of the current view. It gives false only when the user
// declines; a conflict or a row gone from the base raises. The order is: find the row concerned,
// check it against the base, ask, write to the base, then mirror the result in the merged table.
bool TGestJourFerie::ValiderJour(TDateTime DateJour, const QString& Libelle, bool Repete, bool Actif)
{
    const TSourceJF source = SourceVue();
    const QString code = Sources()[source].Code;
    TSuspensionDefilement suspension(*FMemTable);
    int annee = 0, mois = 0, jour = 0;
    DecoderDate(DateJour, annee, mois, jour);
    // Ticking or clearing the repetition changes the key: a row 0/5/1 validated as a plain 1 May
    // 2015 goes from year 0 to year 2015.
    const int anneeStockee = Repete ? 0 : annee;
    // The row of the view the change is about (the dated one first, then the repeated one): it
    // takes the new key; none: a row is added.
    int anneeAncienne = -1;
    if (PossedeDesEnregs()) {
        if (FMemTable->FindKey({code, annee, mois, jour}))
            anneeAncienne = annee;
        else if (FMemTable->FindKey({code, 0, mois, jour}))
            anneeAncienne = 0;
    }
    // The change is checked against the base as it is before anything is asked or written.
    if (anneeAncienne >= 0 && !LigneStockeeExiste(source, anneeAncienne, mois, jour)) {
        // The lists are reloaded before the throw, so the user sees the state that caused the
        // refusal.
        Resynchroniser(source, annee, mois, jour);
        throw EGestJourFerie(QStringLiteral("Jour férié à mettre à jour introuvable en base !"));
    }
    // Only a new or changed key can meet another row; with the same key, the row found in the base
    // is the one being updated.
    if (anneeAncienne != anneeStockee) {
        QString occupant;
        if (LigneStockeeExiste(source, anneeStockee, mois, jour, &occupant)) {
            if (FEntretien && anneeAncienne < 0) {
                // During the supply, a row another workstation added counts as added.
                KWELog::Signaler(Format(QStringLiteral("TGestJourFerie : jour férié du %d/%d/%d déjà ajouté par un autre poste"),
                                        {jour, mois, anneeStockee}));
                Resynchroniser(source, annee, mois, jour);
                return true;
            }
            // Puts the cursor on the row that blocks the change; if the merged list doesn't know
            // it yet, the lists are reloaded first.
            if (!FMemTable->FindKey({code, anneeStockee, mois, jour}))
                Resynchroniser(source, annee, mois, jour);
            throw EGestJourFerie(anneeStockee == 0
                                     ? Format(QStringLiteral("Le jour férié \"%s\" est déjà répété tous les ans au %s : mise à jour impossible !"),
                                              {occupant, DateToStr(DateJour).left(5)})
                                     : Format(QStringLiteral("Le jour férié \"%s\" existe déjà en date du %s : mise à jour impossible !"),
                                              {occupant, DateToStr(DateJour)}));
        }
    }
    // Only a change to an existing row is confirmed. An addition asks nothing, which lets the
    // constructor add the feasts without a dialog.
    if (anneeAncienne >= 0 &&
        !Confirmer(Format(QStringLiteral("Vous êtes sur le point de mettre à jour \"%s\" en date du %s\r\nConfirmez-vous l'opération ?"),
                          {Libelle, DateToStr(DateJour)})))
        return false;
    try {
        // The base is written first: if this throws, the merged table has not yet received the
        // change.
        EcrireTableStockee(source, anneeAncienne, anneeStockee, mois, jour, Libelle, Actif);
    } catch (const Exception& e) {
        // The lists follow the base, whatever another workstation did meanwhile.
        Resynchroniser(source, annee, mois, jour);
        // The error goes on to the caller except in one case: an addition made during the supply
        // whose row is now in the base, meaning that another workstation wrote it first.
        if (!FEntretien || anneeAncienne >= 0 || !LigneStockeeExiste(source, anneeStockee, mois, jour))
            throw;
        KWELog::Signaler(Format(QStringLiteral("TGestJourFerie : jour férié du %d/%d/%d déjà ajouté par un autre poste (%s)"),
                                {jour, mois, anneeStockee, e.Message()}));
        return true;
    }
    // The merged list as the base now is: the old key gone, the new one written.
    if (anneeAncienne >= 0 && anneeAncienne != anneeStockee && FMemTable->FindKey({code, anneeAncienne, mois, jour}))
        FMemTable->Delete();
    // The new key may already be in the merged table, as with a plain change of label; it is then
    // edited, since the unique index allows no second row.
    if (FMemTable->FindKey({code, anneeStockee, mois, jour}))
        FMemTable->Edit();
    else
        FMemTable->Append();
    FMemTable->FieldByName(KChampAnnee)->SetAsInteger(anneeStockee);
    FMemTable->FieldByName(KChampMois)->SetAsInteger(mois);
    FMemTable->FieldByName(KChampJour)->SetAsInteger(jour);
    FMemTable->FieldByName(KChampLibelle)->SetAsString(Libelle);
    FMemTable->FieldByName(KChampSource)->SetAsString(code);
    FMemTable->FieldByName(KChampActif)->SetAsBoolean(Actif);
    FMemTable->Post();
    // Called once the base and the merged table both hold the change, with the after-scroll
    // handler still suspended. A repeated holiday is passed with its date in FAnnee. The early
    // returns above, for a row added elsewhere, don't call it.
    if (ApresValidation) {
        TInfosJourFerie j;
        j.DateJour = EncodeDate(anneeStockee == 0 ? FAnnee : anneeStockee, mois, jour);
        j.Libelle = Libelle;
        j.Actif = Actif;
        j.Repete = anneeStockee == 0;
        j.Source = source;
        ApresValidation(j);
    }
    return true;
}

// Libelle is optional and is written only when the row exists.
bool TGestJourFerie::LigneStockeeExiste(TSourceJF Source, int Annee, int Mois, int Jour, QString* Libelle) const
{
    // Read from the base itself, not from the table loaded at opening (integers only in the text).
    const TElementSourceJF& s = Sources()[Source];
    auto q = KWEBdd::CreerRequete(s.Base, Format(QStringLiteral("SELECT JF_LIBELLE FROM %s WHERE (JF_ANNEE = %d) AND (JF_MOIS = %d) AND "
                                                                "(JF_JOUR = %d)"),
                                                 {s.Table, Annee, Mois, Jour}));
    if (q->Eof())
        return false;
    if (Libelle)
        *Libelle = q->Fields()[0]->AsString();
    return true;
}

// Brings the lists back to what the base holds after a conflict or a failed write. The stored
// table is refreshed before the merged one is rebuilt from it; the other order would copy the old
// rows again.
void TGestJourFerie::Resynchroniser(TSourceJF Source, int Annee, int Mois, int Jour)
{
    // A row still being edited or added is abandoned before the table is closed and refilled.
    if (FMemTable->State() != dsBrowse && FMemTable->Active())
        FMemTable->Cancel();
    if (FTable[Source])
        FTable[Source]->Refresh();
    RafraichirListe();
    // Back on the date's row of the view when the base still holds one.
    if (FVue != vjfAucune) {
        const QString code = CodeVue();
        // The dated row is tried first, then the repeated one.
        if (!FMemTable->FindKey({code, Annee, Mois, Jour}))
            FMemTable->FindKey({code, 0, Mois, Jour});
    }
}

// AnneeAncienne chooses the work: -1 inserts, the same year as Annee updates the row in place,
// another year deletes the old key and inserts the new one. Going from 0 to 2015 is thus a
// deletion and an insertion.
void TGestJourFerie::EcrireTableStockee(TSourceJF Source, int AnneeAncienne, int Annee, int Mois, int Jour, const QString& Libelle,
                                        bool Actif)
{
    const TElementSourceJF& s = Sources()[Source];
    TKWETable& t = *FTable[Source];
    TKWEDataBase& base = *t.DataBase();
    // The standard table has no JF_ACTIF column, so the column and its parameter must both stay
    // out of its statements.
    const bool avecActif = Source != sjfStandard;
    auto cle = [&](TKWERequeteRepetee& r, int A) {
        r.ParamByName(QStringLiteral("JF_ANNEE")).SetAsInteger(A);
        r.ParamByName(QStringLiteral("JF_MOIS")).SetAsInteger(Mois);
        r.ParamByName(QStringLiteral("JF_JOUR")).SetAsInteger(Jour);
    };
    const QString where = QStringLiteral(" WHERE (JF_ANNEE = :JF_ANNEE) AND (JF_MOIS = :JF_MOIS) AND (JF_JOUR = :JF_JOUR)");
    // One transaction: the old key goes and the new one comes together, or nothing changes. In
    // a block already open the caller's transaction holds the writes.
    const bool bloc = base.Moteur() && !base.Moteur()->BlocTransactionnelActif();
    if (bloc)
        base.DebutBlocTransactionnel(false);
    try {
        if (AnneeAncienne >= 0 && AnneeAncienne != Annee) {
            TKWERequeteRepetee suppression(base, QStringLiteral("DELETE * FROM ") + s.Table + where);
            cle(suppression, AnneeAncienne);
            suppression.Executer();
        }
        if (AnneeAncienne == Annee) {
            TKWERequeteRepetee maj(base, QStringLiteral("UPDATE ") + s.Table + QStringLiteral(" SET JF_LIBELLE = :JF_LIBELLE") +
                                             (avecActif ? QStringLiteral(", JF_ACTIF = :JF_ACTIF") : QString()) + where);
            cle(maj, Annee);
            maj.ParamByName(QStringLiteral("JF_LIBELLE")).SetAsString(Libelle);
            if (avecActif)
                maj.ParamByName(QStringLiteral("JF_ACTIF")).SetAsBoolean(Actif);
            maj.Executer();
        } else {
            TKWERequeteRepetee ajout(base, QStringLiteral("INSERT INTO ") + s.Table + QStringLiteral(" (JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE") +
                                               (avecActif ? QStringLiteral(", JF_ACTIF") : QString()) +
                                               QStringLiteral(") VALUES (:JF_ANNEE, :JF_MOIS, :JF_JOUR, :JF_LIBELLE") +
                                               (avecActif ? QStringLiteral(", :JF_ACTIF)") : QStringLiteral(")")));
            cle(ajout, Annee);
            ajout.ParamByName(QStringLiteral("JF_LIBELLE")).SetAsString(Libelle);
            if (avecActif)
                ajout.ParamByName(QStringLiteral("JF_ACTIF")).SetAsBoolean(Actif);
            ajout.Executer();
        }
        if (bloc)
            base.FinBlocTransactionnel();
    } catch (...) {
        // Only a block opened here is rolled back. The exception goes on in either case, so that
        // the owner of an outer transaction can decide about it.
        if (bloc)
            base.AnnulerBlocTransactionnel();
        throw;
    }
    // The writes went through SQL and not through this table, which has to be reread before the
    // merged list can be rebuilt from it.
    t.Refresh();
}

// Deletes the current row of the view. False is returned only for an empty view; a deletion the
// user declines also gives true, and ApresSuppression is called only for one that was carried out.
bool TGestJourFerie::SupprimerJour()
{
    VerifierVue(QStringLiteral("Impossible de supprimer un jour férié en dehors d'une vue"));
    if (!PossedeDesEnregs()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucun jour férié de sélectionné pour suppression"), mtError, TMsgDlgButtons{mbOK});
        return false;
    }
    const TSourceJF source = SourceVue();
    // The key is read as stored, with year 0 for a repeated holiday, and before the calls below
    // that can move the cursor. Using DateJour() instead would give FAnnee and miss the repeated
    // row.
    const int annee = FMemTable->FieldByName(KChampAnnee)->AsInteger();
    const int mois = FMemTable->FieldByName(KChampMois)->AsInteger();
    const int jour = FMemTable->FieldByName(KChampJour)->AsInteger();
    if (!Confirmer(Format(QStringLiteral("Vous êtes sur le point de supprimer le jour férié \"%s\" en date du %s\r\nConfirmez-vous "
                                         "l'opération ?"),
                          {Libelle(), DateJourTexte()})))
        return true;
    // A row another workstation deleted meanwhile: the lists follow the base and the deletion
    // is refused.
    if (!LigneStockeeExiste(source, annee, mois, jour)) {
        Resynchroniser(source, annee, mois, jour);
        throw EGestJourFerie(QStringLiteral("Jour férié à supprimer introuvable en base !"));
    }
    const TElementSourceJF& s = Sources()[source];
    TKWETable& t = *FTable[source];
    {
        TKWERequeteRepetee suppression(*t.DataBase(), QStringLiteral("DELETE * FROM ") + s.Table +
                                                          QStringLiteral(" WHERE (JF_ANNEE = :JF_ANNEE) AND (JF_MOIS = :JF_MOIS) AND "
                                                                         "(JF_JOUR = :JF_JOUR)"));
        suppression.ParamByName(QStringLiteral("JF_ANNEE")).SetAsInteger(annee);
        suppression.ParamByName(QStringLiteral("JF_MOIS")).SetAsInteger(mois);
        suppression.ParamByName(QStringLiteral("JF_JOUR")).SetAsInteger(jour);
        suppression.Executer();
    }
    t.Refresh();
    {
        // The suspension ends with this block, so the handler is active again when
        // ApresSuppression runs.
        TSuspensionDefilement suspension(*FMemTable);
        if (FMemTable->FindKey({s.Code, annee, mois, jour}))
            FMemTable->Delete();
    }
    if (ApresSuppression)
        ApresSuppression(annee, mois, jour);
    return true;
}

// Adds the three feasts that move with Easter for four years around FAnnee: 2015 covers 2013 to
// 2016. A failure is logged and not passed on, so the manager can still be built without them.
void TGestJourFerie::AjouterJoursFeriesNationaux()
{
    try {
        // ValiderJour writes to the source of the current view, so the standard view is set first.
        SetVue(vjfStandard);
        for (int annee = FAnnee - 2; annee <= FAnnee + 1; ++annee) {
            const std::pair<TDateTime, QString> fetes[] = {
                {ObtenirDateLundiPaques(annee), QStringLiteral("Lundi de Pâques")},
                {ObtenirDateLundiPentecote(annee), QStringLiteral("Lundi de Pentecôte")},
                {ObtenirDateJeudiAscension(annee), QStringLiteral("Jeudi de l'Ascension")}};
            for (const auto& [date, libelle] : fetes) {
                int a = 0, m = 0, j = 0;
                DecoderDate(date, a, m, j);
                bool trouvee = false;
                {
                    TSuspensionDefilement suspension(*FMemTable);
                    // A row in any loaded source is enough, even an inactive one: a personal row
                    // on that date keeps the standard one from being added.
                    trouvee = Chercher(a, m, j).Trouvee;
                }
                if (!trouvee)
                    ValiderJour(date, libelle, false, true);
            }
        }
    } catch (const Exception& e) {
        // An unfinished row must be dropped before the view, and with it the filter, changes
        // below.
        if (FMemTable->State() != dsBrowse && FMemTable->Active())
            FMemTable->Cancel();
        KWELog::Signaler(QStringLiteral("TGestJourFerie.AjouterJoursFeriesNationaux : Echec de calcul des jours fériés nationaux"));
        KWELog::Signaler(QStringLiteral("TGestJourFerie.AjouterJoursFeriesNationaux : ") + e.Message());
    }
    // Outside the try, so the manager ends with no view whether the supply succeeded or not.
    SetVue(vjfAucune);
}

// Removes the standard rows dated five years or more before FAnnee: for 2015, those of 2010 and
// earlier go and 2011 stays. Repeated rows (year 0) and the other sources are kept.
void TGestJourFerie::PurgerJoursFeries()
{
    struct TCle {
        int Annee, Mois, Jour;
    };
    // The keys are gathered first and deleted afterwards, because deleting during the scan would
    // move the cursor that Next() relies on.
    std::vector<TCle> purges;
    {
        TSuspensionDefilement suspension(*FMemTable);
        TFiltreLeve filtre(*FMemTable);
        const QString code = Sources()[sjfStandard].Code;
        for (FMemTable->First(); !FMemTable->Eof(); FMemTable->Next()) {
            const int annee = FMemTable->FieldByName(KChampAnnee)->AsInteger();
            if (FMemTable->FieldByName(KChampSource)->AsString() == code && annee != 0 && annee <= FAnnee - 5)
                purges.push_back({annee, FMemTable->FieldByName(KChampMois)->AsInteger(), FMemTable->FieldByName(KChampJour)->AsInteger()});
        }
        TKWETable& t = *FTable[sjfStandard];
        for (const TCle& c : purges) {
            // A row another workstation already purged counts as purged.
            if (t.FindKey({c.Annee, c.Mois, c.Jour}, true)) {
                try {
                    t.Delete();
                } catch (const Exception& e) {
                    // The base settles the matter: if the row is still there the deletion really
                    // failed and the error goes on; if not, it is only logged.
                    if (LigneStockeeExiste(sjfStandard, c.Annee, c.Mois, c.Jour))
                        throw;
                    KWELog::Signaler(Format(QStringLiteral("TGestJourFerie : jour férié du %d/%d/%d déjà supprimé par un autre poste (%s)"),
                                            {c.Jour, c.Mois, c.Annee, e.Message()}));
                }
            }
            // Done whether or not the stored row was found, so that the merged table loses it in
            // both cases.
            if (FMemTable->FindKey({code, c.Annee, c.Mois, c.Jour}))
                FMemTable->Delete();
        }
    }
    FMemTable->First();
}

TDateTime TGestJourFerie::ObtenirDatePaques(int Annee) { return KWEDateHeure::ObtenirDatePaques(Annee); }

// The movable days are whole-day shifts from Easter Sunday. With Easter on 5 April 2015, this
// gives 6 April.
TDateTime TGestJourFerie::ObtenirDateLundiPaques(int Annee) { return ObtenirDatePaques(Annee) + 1; }

// Ascension is the 40th day counting Easter itself, hence 39: Thursday 14 May 2015.
TDateTime TGestJourFerie::ObtenirDateJeudiAscension(int Annee) { return ObtenirDatePaques(Annee) + 39; }

// Whit Sunday is 49 days after Easter, and its Monday 50: 25 May 2015.
TDateTime TGestJourFerie::ObtenirDateLundiPentecote(int Annee) { return ObtenirDatePaques(Annee) + 50; }

// The Friday before Easter: 3 April 2015. EstFerie uses it for Alsace-Moselle only, and the supply
// does not store it.
TDateTime TGestJourFerie::ObtenirDateVendrediSaint(int Annee) { return ObtenirDatePaques(Annee) - 2; }
