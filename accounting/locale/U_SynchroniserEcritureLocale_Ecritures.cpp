// The first four steps of a synchronisation: entries, history entries, lines and history lines
// written into the dossier base (rows with real codes updated, the others inserted with their
// temporary code and the run's token, then read back for their real codes).
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"

#include <QStringList>

namespace {

// Where a written column takes its value from.
enum TSource {
    tsCopie,            // the copy's column of the same name
    tsCodeTemp,         // the local code (insert), 0 (update)
    tsJeton,            // the run's token
    tsPremierCaractere, // the first character of the copy's column
    tsDateNulle,        // the null date
    tsCodeEntete        // the real code of the row's entry
};

// The two flags choose the statements a column appears in, and the defaults suit the common case.
// {"ECR_ANNEE"} alone is copied on insert and on update, while {"ECR_TRANS", tsDateNulle, true,
// false} is set when the row is created and left out of every update.
struct TColonne {
    const char* Nom;
    TSource Source = tsCopie;
    bool Insertion = true;
    bool Modification = true;
};

// Statement order of each table.
const std::vector<TColonne>& ColonnesEcriture()
{
    // ECR_CODE is absent on purpose: an insert leaves the key to the base and the step reads it
    // back afterwards. The two null-dated columns are insert-only, so updating an entry keeps the
    // dates the base already holds in them.
    static const std::vector<TColonne> c{
        {"ECR_CODE_TEMP", tsCodeTemp}, {"ECR_ANNEE"}, {"ECR_MOIS"}, {"ECR_MON", tsPremierCaractere}, {"ECR_EXT"},
        {"ECR_REF"}, {"JNL_CODE"}, {"ECR_GED"}, {"ECR_BRIVOLA"}, {"ECR_STATUT"}, {"ECR_NOTE"}, {"ECR_URL"},
        {"ECR_COL_VAL"}, {"ECR_COL_SAI"}, {"ECR_NUM_FEC"}, {"ECR_DATE_VAL"}, {"ECR_DATE_SAI"}, {"ECR_COL_ORG"},
        {"ECR_DATE_ORG"}, {"ECR_TYPE_FACT"}, {"ECR_TRANS", tsDateNulle, true, false},
        {"ECR_DATE_VALEUR_SELVO", tsDateNulle, true, false}, {"ECR_EIC"}, {"ECR_THREADID", tsJeton}};
    return c;
}

const std::vector<TColonne>& ColonnesHistoEcriture()
{
    // Same scheme as the entries. HE_CODE_TEMP is also written on update, where it becomes 0, so
    // an updated row no longer carries an old temporary code that could be taken for one of this
    // run's.
    static const std::vector<TColonne> c{
        {"HE_CODE_TEMP", tsCodeTemp}, {"HE_ANNEE"}, {"HE_MOIS"}, {"HE_MON", tsPremierCaractere}, {"HE_EXT"},
        {"HE_REF"}, {"JNL_CODE"}, {"HE_GED"}, {"HE_STATUT"}, {"HE_NOTE"}, {"HE_URL"}, {"HE_COL_VAL"},
        {"HE_COL_SAI"}, {"HE_NUM_FEC"}, {"HE_DATE_VAL"}, {"HE_DATE_SAI"}, {"HE_COL_ORG"}, {"HE_DATE_ORG"},
        {"HE_TYPE_FACT"}, {"HE_THREADID", tsJeton}};
    return c;
}

const std::vector<TColonne>& ColonnesLigneEcriture()
{
    // ECR_CODE takes the entry's real code, not the copy's value, which may still be a local one.
    // LE_CODE_TEMP and LE_DATE_LET are insert-only: an update leaves what the base holds in both.
    static const std::vector<TColonne> c{
        {"ECR_CODE", tsCodeEntete}, {"LE_CODE_TEMP", tsCodeTemp, true, false}, {"LE_JOUR"}, {"LE_PIECE"},
        {"LE_FACTURE"}, {"LE_LIB"}, {"LE_LET"}, {"LE_LETP1"}, {"LE_LET_PARTIEL"}, {"LE_ANC"}, {"LE_RAPP"},
        {"LE_DEB_ORG"}, {"LE_CRE_ORG"}, {"LE_DEB_PIV"}, {"LE_CRE_PIV"}, {"LE_VAL_ECR"}, {"LE_FOLIO"},
        {"LE_BQE_DOSSIER"}, {"LE_BQE_TIERS"}, {"LE_ORDRE"}, {"CPT_CODE"}, {"TVA_CODE"}, {"LE_QTE"},
        {"LE_CHAMP_LIBRE1"}, {"LE_CHAMP_LIBRE2"}, {"LE_GED"}, {"LE_TAUX"}, {"LE_DATE_TVA"}, {"LE_CONV"},
        {"LE_NOTE"}, {"LE_URL"}, {"UN_CODE"}, {"LE_REGL"}, {"LE_CPT_TRF"}, {"LE_QTE2"}, {"UN_CODE2"},
        {"LE_INFOS_EIC"}, {"LE_DATE_LET", tsCopie, true, false}, {"LE_THREADID", tsJeton}};
    return c;
}

const std::vector<TColonne>& ColonnesHistoLigneEcriture()
{
    // HE_CODE plays the part ECR_CODE plays for the entry lines, and HLE_CODE_TEMP and
    // HLE_DATE_LET are insert-only in the same way.
    static const std::vector<TColonne> c{
        {"HE_CODE", tsCodeEntete}, {"HLE_CODE_TEMP", tsCodeTemp, true, false}, {"HLE_JOUR"}, {"HLE_PIECE"},
        {"HLE_FACTURE"}, {"HLE_LIB"}, {"HLE_LET"}, {"HLE_LETP1"}, {"HLE_LET_PARTIEL"}, {"HLE_RAPP"},
        {"HLE_DEB_ORG"}, {"HLE_CRE_ORG"}, {"HLE_DEB_PIV"}, {"HLE_CRE_PIV"}, {"HLE_ORDRE"}, {"CPT_CODE"},
        {"TVA_CODE"}, {"HLE_QTE"}, {"HLE_CHAMP_LIBRE1"}, {"HLE_CHAMP_LIBRE2"}, {"HLE_GED"}, {"HLE_TAUX"},
        {"HLE_DATE_TVA"}, {"HLE_CONV"}, {"HLE_NOTE"}, {"HLE_URL"}, {"UN_CODE"}, {"HLE_REGL"}, {"HLE_QTE2"},
        {"UN_CODE2"}, {"HLE_DATE_LET", tsCopie, true, false}, {"HLE_THREADID", tsJeton}};
    return c;
}

// One table's two statements, bound and prepared once for every row of the step. Only the
// columns the copy has are written (a copy is shaped like its table in the dossier base).
class TEcrivainTable {
public:
    // Copie serves here only to tell which columns exist. The rows are passed to Inserer and
    // Modifier later, and must come from a copy with the same columns, since the statements are
    // fixed from now on.
    TEcrivainTable(TKWEDataBase& Base, const QString& Table, const QString& ChampCle,
                   const std::vector<TColonne>& Colonnes, TKWEMemTable& Copie)
        : FChampCle(ChampCle)
    {
        // Three lists grow in step: for ECR_ANNEE, ins receives "ECR_ANNEE", vals ":ECR_ANNEE" and
        // maj "ECR_ANNEE = :ECR_ANNEE". Each parameter bears its column's name, which lets
        // Affecter bind by name alone.
        QStringList ins, vals, maj;
        for (const TColonne& c : Colonnes) {
            const QString nom = QLatin1String(c.Nom);
            // The test covers the computed columns too: a temporary code or a token is written
            // only if the copy has a column of that name.
            if (!Copie.FindField(nom))
                continue;
            if (c.Insertion) {
                FInsertion.push_back(c);
                ins << nom;
                vals << QLatin1Char(':') + nom;
            }
            if (c.Modification) {
                FModification.push_back(c);
                maj << nom + QStringLiteral(" = :") + nom;
            }
        }
        FInserer = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table, ins.join(QStringLiteral(", ")),
                                                                     vals.join(QStringLiteral(", "))));
        // The key's parameter has a name of its own, so it cannot be confused with a column's
        // parameter in the SET list.
        FModifier = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :CLE_SYNCHRO").arg(Table, maj.join(QStringLiteral(", ")), ChampCle));
    }

    // Values of the current row of Copie. CodeLocal: the row's own code; CodeEntete: the real
    // code of its entry (lines).
    void Inserer(TKWEMemTable& Copie, int CodeLocal, uint32_t Jeton, int CodeEntete)
    {
        // CodeLocal goes in twice: first as the temporary code stored in the row, by which the
        // read-back matches the new row to its local code, then as the code quoted in an error
        // message.
        Affecter(*FInserer, FInsertion, Copie, CodeLocal, Jeton, CodeEntete, CodeLocal);
        FInserer->Executer();
    }
    // Here CodeLocal must be a real code of the base, because it selects the row to update. The
    // callers come here only when the dictionary gives the code a value other than 0.
    void Modifier(TKWEMemTable& Copie, int CodeLocal, uint32_t Jeton, int CodeEntete)
    {
        // The temporary code is 0 because the row already has its real one. CLE_SYNCHRO belongs to
        // no column of the list, so it is bound separately below.
        Affecter(*FModifier, FModification, Copie, 0, Jeton, CodeEntete, CodeLocal);
        FModifier->ParamByName(QStringLiteral("CLE_SYNCHRO")).SetAsInteger(CodeLocal);
        FModifier->Executer();
    }

private:
    // Binds every parameter of the column list given, which must be the one the statement was
    // built from. Parameters keep their values between executions, so each row has to set them all
    // again.
    static void Affecter(TKWERequeteRepetee& R, const std::vector<TColonne>& Colonnes, TKWEMemTable& Copie,
                         int CodeTemp, uint32_t Jeton, int CodeEntete, int CodeLocal)
    {
        for (const TColonne& c : Colonnes) {
            const QString nom = QLatin1String(c.Nom);
            switch (c.Source) {
            case tsCopie:
                // FieldByName can count on the field being there: the constructor dropped the
                // columns the copy lacks.
                R.AffecterChamp(nom, *Copie.FieldByName(nom));
                break;
            case tsCodeTemp:
                R.ParamByName(nom).SetAsInteger(CodeTemp);
                break;
            case tsJeton:
                R.ParamByName(nom).SetAsInteger(int(Jeton));
                break;
            case tsDateNulle:
                R.ParamByName(nom).SetAsDateTime(0);
                break;
            case tsCodeEntete:
                R.ParamByName(nom).SetAsInteger(CodeEntete);
                break;
            case tsPremierCaractere: {
                const QString t = Copie.FieldByName(nom)->AsString();
                // An empty value stops the step: the exception reaches the caller's catch, which
                // ends the block as failed. Otherwise one character is kept, so "EUR" is written
                // as "E".
                if (t.isEmpty())
                    throw EGestion(QStringLiteral("Synchronisation : l'écriture %1 n'a pas de code monnaie (%2) !")
                                       .arg(CodeLocal)
                                       .arg(nom));
                R.ParamByName(nom).SetAsString(t.left(1));
                break;
            }
            }
        }
    }

    QString FChampCle;
    // The columns kept for each statement, after the flags and the copy's own columns have
    // filtered them.
    std::vector<TColonne> FInsertion, FModification;
    std::unique_ptr<TKWERequeteRepetee> FInserer, FModifier;
};

}  // namespace

void TSynchroniserEcritureLocale::SynchroniserEcritures()
{
    EcrireEntetes(FKbmMemTableEcriture.get(), false);
}

void TSynchroniserEcritureLocale::SynchroniserHistoEcritures()
{
    EcrireEntetes(FKbmMemTableHistoEcriture.get(), true);
}

void TSynchroniserEcritureLocale::SynchroniserLignesEcritures()
{
    EcrireLignes(FKbmMemTableLigneEcriture.get(), false);
}

void TSynchroniserEcritureLocale::SynchroniserHistoLignesEcritures()
{
    EcrireLignes(FKbmMemTableHistoLigneEcriture.get(), true);
}

// Works in three stages: the dictionary is filled for the whole copy, each row is updated or
// inserted according to it, then the real codes of the inserted rows are read back into it. The
// line steps take their entry codes from this dictionary, so they must run after the entry steps.
void TSynchroniserEcritureLocale::EcrireEntetes(TKWEMemTable* Copie, bool Histo)
{
    if (!Copie || !Copie->Active() || Copie->RecordCount() == 0)
        return;
    const QString table = Histo ? QStringLiteral("HISTO_ECRITURE") : QStringLiteral("ECRITURE");
    const QString champCode = Histo ? QStringLiteral("HE_CODE") : QStringLiteral("ECR_CODE");
    const QString champTemp = Histo ? QStringLiteral("HE_CODE_TEMP") : QStringLiteral("ECR_CODE_TEMP");
    const QString champJeton = Histo ? QStringLiteral("HE_THREADID") : QStringLiteral("ECR_THREADID");
    DebuterTraitement(Copie->RecordCount(), Histo ? QStringLiteral("Génération des écritures d'historiques...")
                                                  : QStringLiteral("Génération des écritures..."));
    // The field follows the copy's cursor, so one lookup serves both passes.
    TField* code = Copie->FieldByName(champCode);
    // The read-back waits for this table's new rows only: the history entries follow the entries.
    FListeEcrCodeTemp.clear();
    for (Copie->First(); !Copie->Eof(); Copie->Next()) {
        const int c = code->AsInteger();
        // A positive code is already real and maps to itself; any other maps to 0, meaning not
        // known yet. Thus 42 gives 42 and -3 gives 0. A code already in the dictionary keeps its
        // value, as entries and history entries share it.
        if (!FDictionnaireEcrCode.count(c))
            FDictionnaireEcrCode[c] = c > 0 ? c : 0;
    }
    TEcrivainTable ecrivain(*FDataBaseSynchro, table, champCode, Histo ? ColonnesHistoEcriture() : ColonnesEcriture(),
                            *Copie);
    DebuterBlocEtape();
    try {
        for (Copie->First(); !Copie->Eof(); Copie->Next()) {
            const int c = code->AsInteger();
            // Anything but 0 is a row the base already holds. A new row stays at 0 throughout this
            // loop, since its real code arrives only with the read-back.
            if (FDictionnaireEcrCode[c] != 0) {
                ecrivain.Modifier(*Copie, c, FThreadIdEnCours, 0);
            } else {
                ecrivain.Inserer(*Copie, c, FThreadIdEnCours, 0);
                FListeEcrCodeTemp.insert(c);
            }
            IncrementerAvancement();
        }
    } catch (...) {
        // The block is closed as failed before the exception goes on, and the read-back below is
        // then skipped.
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
    // Updated rows carry the token too and so match this query; the list of temporary codes names
    // the rows actually expected. The first arg call fills %1 to %4 together and the second puts
    // the token in %5.
    RecupererCodesDistants(FListeEcrCodeTemp,
                           QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5")
                               .arg(champCode, champTemp, table, champJeton)
                               .arg(FThreadIdEnCours.load()),
                           champCode, champTemp, table, FDictionnaireEcrCode);
}

// Same stages as EcrireEntetes, with one more condition: a line is written only if its entry is in
// the dictionary, under the real code found there. The steps for due dates, analytic items and VAT
// splits look lines up in the dictionary filled here, so they come later.
void TSynchroniserEcritureLocale::EcrireLignes(TKWEMemTable* Copie, bool Histo)
{
    if (!Copie || !Copie->Active() || Copie->RecordCount() == 0)
        return;
    const QString table = Histo ? QStringLiteral("HISTO_LIGNE_ECRITURE") : QStringLiteral("LIGNE_ECRITURE");
    const QString champEntete = Histo ? QStringLiteral("HE_CODE") : QStringLiteral("ECR_CODE");
    const QString champCode = Histo ? QStringLiteral("HLE_CODE") : QStringLiteral("LE_CODE");
    const QString champTemp = Histo ? QStringLiteral("HLE_CODE_TEMP") : QStringLiteral("LE_CODE_TEMP");
    const QString champJeton = Histo ? QStringLiteral("HLE_THREADID") : QStringLiteral("LE_THREADID");
    DebuterTraitement(Copie->RecordCount(), Histo ? QStringLiteral("Génération des lignes d'écriture d'historiques...")
                                                  : QStringLiteral("Génération des lignes d'écritures..."));
    TField* entete = Copie->FieldByName(champEntete);
    TField* code = Copie->FieldByName(champCode);
    FListeLeCodeTemp.clear();   // as for the entries: this table's new rows only
    // From the last row to the first: new lines reach the base in the order they were added.
    for (Copie->Last(); !Copie->Bof(); Copie->Prior()) {
        // A line whose entry is unknown gets no dictionary entry from this pass, and the later
        // steps skip items whose line they do not find there.
        if (FDictionnaireEcrCode.count(entete->AsInteger()) && !FDictionnaireLeCode.count(code->AsInteger()))
            FDictionnaireLeCode[code->AsInteger()] = code->AsInteger() > 0 ? code->AsInteger() : 0;
    }
    TEcrivainTable ecrivain(*FDataBaseSynchro, table, champCode,
                            Histo ? ColonnesHistoLigneEcriture() : ColonnesLigneEcriture(), *Copie);
    DebuterBlocEtape();
    try {
        for (Copie->Last(); !Copie->Bof(); Copie->Prior()) {
            const auto e = FDictionnaireEcrCode.find(entete->AsInteger());
            if (e != FDictionnaireEcrCode.end()) {
                const int c = code->AsInteger();
                // The first pass has given every line of a known entry its value, so this lookup
                // adds nothing new: 0 means insert, anything else update.
                if (FDictionnaireLeCode[c] != 0) {
                    ecrivain.Modifier(*Copie, c, FThreadIdEnCours, e->second);
                } else {
                    ecrivain.Inserer(*Copie, c, FThreadIdEnCours, e->second);
                    FListeLeCodeTemp.insert(c);
                }
            }
            // Counted for skipped lines as well, because the total announced was the copy's full
            // record count.
            IncrementerAvancement();
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
    // Replaces the 0 of each new line by its real code, which the dependent steps then write in
    // their own rows.
    RecupererCodesDistants(FListeLeCodeTemp,
                           QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5")
                               .arg(champCode, champTemp, table, champJeton)
                               .arg(FThreadIdEnCours.load()),
                           champCode, champTemp, table, FDictionnaireLeCode);
}
