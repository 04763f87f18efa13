/*
 * Builds the filing name of a document from a naming mask and the values of an entry.
 * CalculerNomDocumentPaniere drives the work: it reads the masks from the journal, completed by
 * the firm's, gathers the values in one structure and passes both to the expansion. The expansion
 * uses no database, so it can be called alone with given masks.
 */
#include "clientservice/portail/U_PaniereGED.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/SysUtils.h"

namespace carvel {

QString AppliquerMasqueNomDocument(const QString& MasquePiece, const QString& MasqueDate,
                                   const TValeursNomDocument& Valeurs)
{
    QString nom = MasquePiece.trimmed();
    // A blank mask returns the bare placeholder before any value is applied, even when a document
    // name was given.
    if (nom.isEmpty())
        return QStringLiteral("[NOM_DOC]");
    // Without a name the placeholder stays visible in the result instead of vanishing.
    if (!Valeurs.NomDocument.isEmpty())
        nom.replace(QLatin1String("[NOM_DOC]"), Valeurs.NomDocument);
    // The date is expanded apart and inserted whole, so letters such as "MM" elsewhere in the name
    // are not taken for a month. "JJ-MM-AAAA" with 5, 3 and 2024 gives "05-03-2024".
    QString date = MasqueDate;
    date.replace(QLatin1String("JJ"), QString::asprintf("%.2d", Valeurs.Jour));
    date.replace(QLatin1String("MM"), QString::asprintf("%.2d", Valeurs.Mois));
    date.replace(QLatin1String("AAAA"), QString::asprintf("%4d", Valeurs.Annee));
    nom.replace(QLatin1String("[DATE]"), date);
    nom.replace(QLatin1String("[PIECE]"), Valeurs.Piece);
    nom.replace(QLatin1String("[FACTURE]"), Valeurs.Facture);
    nom.replace(QLatin1String("[TIERS]"), Valeurs.Tiers);
    nom.replace(QLatin1String("[JNL]"), Valeurs.Journal);
    if (nom.contains(QLatin1String("[TTC]"))) {
        // The sign is dropped: -120.50 and 120.50 give the same text, followed by a space and the
        // currency sign.
        const Currency absolu = Valeurs.TTC.Raw() < 0 ? -Valeurs.TTC : Valeurs.TTC;
        const QString montant = KWEFormater::Chaine(FloatToStr(absolu.ToDouble()), atcMonnetaire);
        nom.replace(QLatin1String("[TTC]"), montant + QLatin1Char(' ') + Valeurs.SigneDevise);
    }
    nom.replace(QLatin1String("[CPT_LIB]"), Valeurs.LibelleCompte);
    nom.replace(QLatin1String("[DOSSIER]"), Valeurs.CodeDossier);
    nom.replace(QLatin1String("[EXERCICE]"), QString::number(Valeurs.Annee));
    return nom;
}

void LireMasquesNomDocument(const QString& Journal, QString& MasquePiece, QString& MasqueDate)
{
    // Cleared first, so the early return for an unknown journal leaves both empty, without trying
    // the firm's masks.
    MasquePiece.clear();
    MasqueDate.clear();
    const KWEValSQLJet& sql = KWEValSQLJet::Dialecte();
    // The date mask is JNL_MASQ_DATE on the dossier bases, JNL_MSQ_DATE on the web copies (their
    // baseline structure spells it so): the column the base has is read.
    auto journal = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                        QStringLiteral("SELECT * FROM JOURNAL WHERE (JNL_CODE = %1)").arg(sql.Texte(Journal)));
    if (journal->Eof())
        return;
    MasquePiece = journal->FieldByName(QStringLiteral("JNL_MASQ_PIECE"))->AsString();
    // The query selects every column because naming one the base lacks would make it fail; the two
    // spellings are then tried in turn.
    TField* date = journal->FindField(QStringLiteral("JNL_MASQ_DATE"));
    if (!date)
        date = journal->FindField(QStringLiteral("JNL_MSQ_DATE"));
    if (date)
        MasqueDate = date->AsString();
    // The firm's row is read only if a mask is still empty.
    if (!MasquePiece.isEmpty() && !MasqueDate.isEmpty())
        return;
    auto cabinet = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                        QStringLiteral("SELECT CAB_MASQ_PIECE, CAB_MASQ_DATE FROM CABINET_PARAMETRE WHERE (CAB_CODE = %1)")
                                            .arg(sql.Texte(CodeCabinetEnCours())));
    if (cabinet->Eof())
        return;
    // Each mask falls back separately: a journal with a piece mask but no date mask takes only the
    // date mask from the firm.
    if (MasquePiece.isEmpty())
        MasquePiece = cabinet->FieldByName(QStringLiteral("CAB_MASQ_PIECE"))->AsString();
    if (MasqueDate.isEmpty())
        MasqueDate = cabinet->FieldByName(QStringLiteral("CAB_MASQ_DATE"))->AsString();
}

QString CalculerNomDocumentPaniere(const QString& Journal, const QString& Piece, const QString& Facture,
                                   const QString& Tiers, const QString& LibelleCompte, TDateTime DateEcriture,
                                   Currency TTC, const QString& Devise, const QString& NomDocument)
{
    QString masquePiece, masqueDate;
    LireMasquesNomDocument(Journal, masquePiece, masqueDate);
    TValeursNomDocument v;
    v.Journal = Journal;
    v.Piece = Piece;
    v.Facture = Facture;
    v.Tiers = Tiers;
    v.LibelleCompte = LibelleCompte;
    // Fills year, month and day, which serve "[DATE]" and "[EXERCICE]".
    DecodeDate(DateEcriture, v.Annee, v.Mois, v.Jour);
    v.TTC = TTC;
    // "USD" gives "U"; an empty currency gives "E".
    v.SigneDevise = Devise.isEmpty() ? QStringLiteral("E") : Devise.left(1);
    v.NomDocument = NomDocument;
    v.CodeDossier = CodeDossierEnCours();
    return AppliquerMasqueNomDocument(masquePiece, masqueDate, v);
}

}   // namespace carvel
