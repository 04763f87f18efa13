// Record operations of a data window: post, cancel, edit, the keyed add through the add dialog
// and the delete with confirmation.
#include "forms/U_FicheBDD.h"

#include "data/sql/U_KWEValSQL.h"
#include "forms/F_AjoutEnreg.h"
#include "forms/U_FicheBDD_Donnees.h"
#include "forms/U_KWEInfosFenetre.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

namespace {
// True while a record is being edited or inserted, the two states in which Post and Cancel have
// something to act on.
bool EnSaisie(const TDataSet& Table)
{
    return Table.State() == dsEdit || Table.State() == dsInsert;
}

bool EstChampEntier(const TField& Champ)
{
    return IsIntegerType(Champ.DataType());
}

// A table or column name put in a statement: letters, digits and "_" only.
QString Identifiant(const QString& Nom)
{
    // The first character may not be a digit and an empty name fails as well. The name goes
    // unquoted into the statement, so nothing else may pass.
    static const QRegularExpression permis(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!permis.match(Nom).hasMatch())
        throw Exception(QStringLiteral("TFicheBDD.Ajouter : nom \"%1\" refusé dans une requête !").arg(Nom));
    return Nom;
}

// The clause that adds the table's own filter to the counting statement.
QString ClauseFiltre(const TDataSet& Table, bool UtiliserFiltre)
{
    if (!UtiliserFiltre || !Table.Filtered() || Table.Filter().isEmpty())
        return QString();
    QString filtre = Table.Filter();
    // The quoted booleans must go before the general quote swap, which would turn 'True' into
    // "True" and leave nothing to match here. For example, Actif = 'True' AND Ville = 'Lyon' gives
    // AND Actif = TRUE AND Ville = "Lyon".
    filtre.replace(QStringLiteral("'False'"), QStringLiteral("FALSE"));
    filtre.replace(QStringLiteral("'True'"), QStringLiteral("TRUE"));
    filtre.replace(QLatin1Char('\''), QLatin1Char('"'));
    return QStringLiteral("AND ") + filtre;
}

// True when the field is one of the fields of the table's current index.
bool DansIndexCourant(const TKWEMemTable& Table, const TField& Champ)
{
    // Compares field objects by address, so Champ must be the table's own field, not another one
    // with the same name.
    for (int i = 0; i < Table.IndexFieldCount(); ++i)
        if (Table.IndexFields(i) == &Champ)
            return true;
    return false;
}
}   // namespace

void TFicheBDD::Valider(TDataSet& Table)
{
    if (EnSaisie(Table))
        Table.Post();
}

void TFicheBDD::ToutValider()
{
    for (const auto& t : FTables)
        if (EnSaisie(*t.DataSet))
            t.DataSet->Post();
}

void TFicheBDD::Annuler(TDataSet& Table)
{
    if (EnSaisie(Table))
        Table.Cancel();
}

void TFicheBDD::ModeEdition(TDataSet& Table)
{
    if (!EnSaisie(Table))
        Table.Edit();
}

QString TFicheBDD::RequeteComptage(const QString& NomTable, const TField& Champ, const QString& Code,
                                   const QString& Clause)
{
    // The code typed by the user is rendered as a SQL literal of the field's type; it never
    // reaches the statement as SQL.
    const QString valeur = KWEValSQLJet::Dialecte().Valeur(Code, Champ.DataType());
    // All four texts go through a single arg call, which does not rescan what it inserts: a "%4"
    // typed in the code stays literal, where chained calls would replace it.
    return QStringLiteral("SELECT COUNT(*) AS NB FROM %1 WHERE (%2 = %3) %4")
        .arg(Identifiant(NomTable), Identifiant(Champ.FieldName()), valeur, Clause);
}

bool TFicheBDD::Ajouter(TKWEMemTable* Table, const TEditCle* DBEdit, const QString& LibCle, bool Diese,
                        const QString& ValDefaut, bool UtiliserFiltre)
{
    if (!Table)
        throw Exception(QStringLiteral("TFicheBDD.Ajouter : \"Table\" non affectée !"));
    if (!DBEdit || !DBEdit->Edit || !DBEdit->Champ)
        throw Exception(QStringLiteral("TFicheBDD.Ajouter : \"DbEdit\" non affecté !"));
    TField& champ = *DBEdit->Champ;

    // The pending record is posted and the first page shown before the dialog opens, so both
    // remain done even if the user then cancels.
    Valider(*Table);
    if (FPageControl && FPageControl->count() > 0)
        FPageControl->setCurrentIndex(0);

    TFormAjoutEnreg dialogue(this);
    dialogue.SetCode(ValDefaut);
    dialogue.LabelClePrimaire()->setText(LibCle.isEmpty() ? champ.DisplayLabel() : LibCle);
    dialogue.SetCharCase(DBEdit->CharCase);
    // A field without a size leaves the dialog's own length limit in place.
    if (champ.Size() > 0)
        dialogue.MaskEditClePrimaire()->setMaxLength(champ.Size());
    if (DBEdit->OnKeyPress)
        dialogue.SetFiltreTouche(DBEdit->OnKeyPress);
    dialogue.SetCarDiese(Diese);
    if (dialogue.ShowModal() != mrOk)
        return false;

    // The trimmed code serves for the count, the search and the new record alike: " A12 " is
    // looked up and stored as "A12".
    const QString code = dialogue.MaskEditClePrimaire()->text().trimmed();
    dialogue.MaskEditClePrimaire()->setText(code);

    TFicheBDDDonnees* donnees = DonneesFicheBDD();
    if (!donnees)
        throw Exception(QStringLiteral("TFicheBDD.Ajouter : aucune couche de données enregistrée !"));
    const QString requete = RequeteComptage(donnees->NomTable(*Table), champ, code, ClauseFiltre(*Table, UtiliserFiltre));
    const int nb = donnees->Compter(donnees->NomBase(*Table), requete);

    // The count is acted on only when the key field belongs to the current index, because FindKey
    // searches through that index. An integer key is passed as a number, any other as text.
    if (DansIndexCourant(*Table, champ) && nb > 0) {
        const Variant cle = EstChampEntier(champ) ? Variant(code.toLongLong()) : Variant(code);
        // On a filtered table the existing record may be hidden, so a failed search is an error
        // only without a filter. The add is refused in both cases.
        if (!Table->FindKey({cle}) && !Table->Filtered())
            throw Exception(QStringLiteral("Code non trouvé !"));
        KweMessageDlg::Afficher(QStringLiteral("Code déjà existant !"), mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }

    // A filtered or detail table inserts its first record (so that it stays visible), any other
    // appends.
    if ((Table->Filtered() || Table->MasterSource()) && Table->IsEmpty())
        Table->Insert();
    else
        Table->Append();
    // The code can be assigned only now: a field accepts a value once its record is in insert
    // state.
    champ.SetAsString(code);
    DBEdit->Edit->setFocus();
    KWEInfosFenetre::FocaliserSuivant(this, true);
    return true;
}

bool TFicheBDD::Ajouter(TKWEMemTable* Table, const TEditCle* DBEdit, bool UtiliserFiltre)
{
    return Ajouter(Table, DBEdit, QString(), false, QString(), UtiliserFiltre);
}

bool TFicheBDD::AjouterPremierEnreg(TKWEMemTable* Table, const TEditCle* DBEdit, bool Diese)
{
    // False here means there was nothing to add, and no close is requested. A null Table goes
    // through to Ajouter, which raises.
    if (Table && !Table->IsEmpty())
        return false;
    const bool resultat = Ajouter(Table, DBEdit, QString(), Diese, QString(), true);
    // The close is queued so that it runs from the event loop, after the caller has finished, and
    // not in the middle of its work.
    if (!resultat)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return resultat;
}

bool TFicheBDD::Supprimer(TDataSet& Table, const QString& Msg)
{
    const QString question = Msg.isEmpty() ? QStringLiteral("Etes-vous sûr ?") : Msg;
    // A new record not yet posted can be dropped even when the table holds no other, so an
    // insertion skips the empty-table warning and ends in Cancel instead of Delete.
    const bool enInsertion = Table.State() == dsInsert;
    if (!enInsertion && Table.IsEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Il n'y a plus d'enregistrement à supprimer !"), mtWarning,
                                TMsgDlgButtons{mbOK});
        return false;
    }
    if (KweMessageDlg::Afficher(question, mtWarning, mbYesNo) != mrYes)
        return false;
    if (enInsertion)
        Table.Cancel();
    else
        Table.Delete();
    return true;
}

bool TFicheBDD::SupprimerEtFermer(TDataSet& Table, const QString& Msg)
{
    // The window closes on an empty table whatever the answer was: if the table was already empty,
    // the user gets the warning, then the close.
    const bool resultat = Supprimer(Table, Msg);
    if (Table.IsEmpty())
        close();
    return resultat;
}
