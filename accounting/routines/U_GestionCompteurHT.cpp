/*
 * Keeps the counters of the accounts tied to one main account in a memory table, and walks them in
 * the order of the active index. Charger sets the main account and empties or opens the table,
 * AjouterLigne then fills it, and First, AllerAuSuivant and Eof drive the table's single cursor,
 * whose row AchCptCode reads. Incrementer borrows that same cursor to find an account, then
 * restores the index and position. Raz makes the object inactive until the next Charger.
 */
#include "accounting/routines/U_GestionCompteurHT.h"

#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"

namespace {
const QString KCptCode = QStringLiteral("CPT_CODE");
const QString KAchCptCode = QStringLiteral("ACH_CPT_CODE");
const QString KFrequence = QStringLiteral("ACH_FREQUENCE");
const QString KOrdre = QStringLiteral("ACH_ORDRE");
const QString KCompteur = QStringLiteral("COMPTEUR");
const QString KInitial = QStringLiteral("INITIAL");
}   // namespace

TGestionCompteurHT::TGestionCompteurHT() : FKbmMemTableAutreCompteHT(std::make_unique<TKWEMemTable>())
{
    TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
    t.FieldDefs().Add(KCptCode, ftString, 13, true);
    t.FieldDefs().Add(KAchCptCode, ftString, 13, true);
    t.FieldDefs().Add(KFrequence, ftInteger, 0, true);
    t.FieldDefs().Add(KOrdre, ftInteger, 0, true);
    t.FieldDefs().Add(KCompteur, ftInteger, 0, true);
    t.FieldDefs().Add(KInitial, ftBoolean, 0, true);
    t.IndexDefs().Add(KIndexPrimaire, QStringLiteral("CPT_CODE;ACH_CPT_CODE"), TIndexOptions(ixPrimary | ixUnique));
    // DescFields limits the descending order to the frequency: with 5, 2 and 5, the two 5s come
    // first, in ascending account code.
    t.IndexDefs().Add(KIndexFrequence, QStringLiteral("CPT_CODE;ACH_FREQUENCE;ACH_CPT_CODE"), TIndexOptions(ixDescending)).DescFields =
        KFrequence;
    t.IndexDefs().Add(KIndexOrdre, QStringLiteral("CPT_CODE;ACH_ORDRE;ACH_CPT_CODE"));
    t.SetIndexName(KIndexFrequence);
    t.SetAutoReposition(true);
}

TGestionCompteurHT::~TGestionCompteurHT() = default;

QString TGestionCompteurHT::AchCptCode() const
{
    if (!Actif() || (FKbmMemTableAutreCompteHT->Eof() && FKbmMemTableAutreCompteHT->Bof()))
        return {};
    return FKbmMemTableAutreCompteHT->FieldByName(KAchCptCode)->AsString();
}

void TGestionCompteurHT::Charger(const QString& CompteTTC)
{
    FCptCode = CompteTTC.trimmed();
    TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
    if (t.Active())
        t.EmptyTable();
    else
        t.Open();
}

// Call Charger first: the row is filed under FCptCode. The code is stored as given while
// Incrementer searches for a trimmed one, so pass it trimmed.
void TGestionCompteurHT::AjouterLigne(const QString& AchCptCode, int Frequence, int Ordre, int Compteur, bool Initial)
{
    TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
    t.Append();
    t.FieldByName(KCptCode)->SetAsString(FCptCode);
    t.FieldByName(KAchCptCode)->SetAsString(AchCptCode);
    t.FieldByName(KFrequence)->SetAsInteger(Frequence);
    t.FieldByName(KOrdre)->SetAsInteger(Ordre);
    t.FieldByName(KCompteur)->SetAsInteger(Compteur);
    t.FieldByName(KInitial)->SetAsBoolean(Initial);
    t.Post();
}

void TGestionCompteurHT::Incrementer(const QString& CompteHT, bool Decrementer)
{
    if (!Actif())
        return;
    const QString compte = CompteHT.trimmed();
    const int pas = Decrementer ? -1 : 1;
    TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
    // COMPTEUR is part of no index, so this edit does not move the row within the walk.
    auto ajouter = [&](TField* f) {
        t.Edit();
        f->SetAsInteger(f->AsInteger() + pas);
        t.Post();
    };
    const bool vide = t.Eof() && t.Bof();
    if (!vide && t.FieldByName(KAchCptCode)->AsString() == compte) {
        ajouter(t.FieldByName(KCompteur));
        return;
    }
    const bool enFin = t.Eof();
    const TBookmark position = enFin ? TBookmark() : t.GetBookmark();
    const QString index = t.IndexName();
    t.SetIndexName(KIndexPrimaire);
    if (t.FindKey({Variant(FCptCode), Variant(compte)}))
        ajouter(t.FieldByName(KCompteur));
    else if (!Decrementer)
        AjouterLigne(compte, 0, KOrdreNouveau, 1, false);
    // The index comes back before the position, because Last depends on the active order.
    t.SetIndexName(index);
    if (enFin)
        t.Last();
    else
        t.GotoBookmark(position);
}

void TGestionCompteurHT::Raz()
{
    FCptCode.clear();
    FKbmMemTableAutreCompteHT->Close();
}

bool TGestionCompteurHT::Actif() const
{
    return !FCptCode.isEmpty() && FKbmMemTableAutreCompteHT->Active();
}

void TGestionCompteurHT::First()
{
    if (Actif())
        FKbmMemTableAutreCompteHT->First();
}

// In the frequency order, frequencies 5, 2, 0, 0 lead from 2 straight to the end. First skips
// nothing, so it can stop on a zero row.
void TGestionCompteurHT::AllerAuSuivant()
{
    if (!Actif())
        return;
    TKWEMemTable& t = *FKbmMemTableAutreCompteHT;
    t.Next();
    if (t.IndexName() == KIndexFrequence)
        while (!t.Eof() && t.FieldByName(KFrequence)->AsInteger() == 0)
            t.Next();
}

bool TGestionCompteurHT::Eof() const
{
    // A closed table counts as finished, so a loop on Eof ends after Raz.
    return !FKbmMemTableAutreCompteHT->Active() || FKbmMemTableAutreCompteHT->Eof();
}
