// KWELangue: the dictionary in memory and the translation lookup.
#include "forms/U_KWELangue.h"
#include "core/U_KWELog.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace {

const QString NomIndex = QStringLiteral("PrimaryKey");
constexpr int LongueurMaxCle = 128;

// Chargement serves until the first translation, Dictionnaire from then on. A loader registered
// while a dictionary is in memory is not read.
struct EtatLangue {
    std::unique_ptr<TChargementLangages> Chargement;
    std::unique_ptr<TKWEMemTable> Dictionnaire;
};

// A local static is built at the first call, so it does not depend on the order in which the
// globals of other units are initialised.
EtatLangue& Etat()
{
    static EtatLangue etat;
    return etat;
}

void ChargerDictionnaire()
{
    EtatLangue& etat = Etat();
    if (!etat.Chargement)
        throw Exception(QStringLiteral("Aucun dictionnaire de défini, traduction impossible !"));

    // The table stays local until it is complete. An error before the loader is released leaves it
    // registered, and the next translation tries again.
    auto table = std::make_unique<TKWEMemTable>();
    TDataSet* source = etat.Chargement->DataSet();
    if (!source)
        throw Exception(QStringLiteral("Aucun dictionnaire de défini, traduction impossible !"));
    table->LoadFromDataSet(*source, mtcpoStructure);
    if (table->FieldCount() < 2)
        throw Exception(QStringLiteral("Aucun dictionnaire de défini, traduction impossible !"));
    // The key covers the first two fields, context then text, their names joined by ";". They are
    // taken from the copy, since the source goes away with the loader.
    const QString champsCle = table->Fields()[0]->FieldName() + QLatin1Char(';')
                              + table->Fields()[1]->FieldName();
    // The loader (and its dataset) is not needed any more.
    etat.Chargement.reset();

    table->AddIndex(NomIndex, champsCle, ixPrimary | ixUnique);
    table->UpdateIndexes();
    // The walk below changes a key field. In index order, a rewritten row could move and be
    // skipped or met twice, so no index orders the table meanwhile.
    table->SetIndexName(QString());

    // Each French text becomes its key form; a row whose key collides with an earlier one (two
    // texts of one context equal once normalised) is logged and keeps its text as loaded.
    TField* champContexte = table->Fields()[0];
    TField* champTexte = table->Fields()[1];
    table->First();
    while (!table->Eof()) {
        try {
            table->Edit();
            champTexte->SetAsString(KWELangue::NormaliserCle(champTexte->AsString()));
            table->Post();
        } catch (const Exception& e) {
            table->Cancel();
            KWELog::Signaler(Format(QStringLiteral("Erreur chargement dictionnaire (%s) : \"%s\""),
                                    {champContexte->AsString(), e.Message()}));
        }
        table->Next();
    }
    // FindKey in Traduire searches through the current index, so it has to be selected again.
    table->SetIndexName(NomIndex);
    etat.Dictionnaire = std::move(table);
}

}   // namespace

void KWELangue::DefinirChargement(std::unique_ptr<TChargementLangages> Chargement)
{
    Etat().Chargement = std::move(Chargement);
}

bool KWELangue::ChargementDefini() { return Etat().Chargement != nullptr; }

bool KWELangue::DictionnaireCharge() { return Etat().Dictionnaire != nullptr; }

void KWELangue::LibererDictionnaire()
{
    Etat().Dictionnaire.reset();
    Etat().Chargement.reset();
}

// Applied to the dictionary and to each text looked up, so both sides change together. The CR LF
// leaves no blank behind: "Bon\r\nJour" gives "bonjour".
QString KWELangue::NormaliserCle(const QString& Chaine)
{
    QString s = Trim(LowerCase(Chaine));
    s.remove(QStringLiteral("\r\n"));
    return s;
}

QString KWELangue::Traduire(const QString& Contexte, const QString& Chaine, uint8_t Langue)
{
    if (Langue == 0)
        return Chaine;
    if (Chaine.isEmpty())
        return QString();
    if (!Etat().Dictionnaire)
        ChargerDictionnaire();
    TKWEMemTable& dico = *Etat().Dictionnaire;
    // The cut to 128 characters comes before the normalisation, so trimmed blanks and removed line
    // ends count in it.
    const QString cle = NormaliserCle(Chaine.left(LongueurMaxCle));
    if (!dico.FindKey({Variant(Contexte), Variant(cle)}))
        return Chaine;
    // Fields 0 and 1 are the context and the French text: language 1 is in field 2. A language
    // without a column gives the French text.
    const int indexChamp = int(Langue) + 1;
    if (indexChamp >= dico.FieldCount())
        return Chaine;
    const QString traduction = dico.Fields()[indexChamp]->AsString();
    return traduction.isEmpty() ? Chaine : traduction;
}
