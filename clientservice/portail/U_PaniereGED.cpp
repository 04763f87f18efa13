#include "clientservice/portail/U_PaniereGED.h"

#include "core/U_KWEFormater.h"
#include "platform/rtl/SysUtils.h"

namespace carvel {

QString AppliquerMasqueNomDocument(const QString& MasquePiece, const QString& MasqueDate,
                                   const TValeursNomDocument& Valeurs)
{
    QString nom = MasquePiece.trimmed();
    if (nom.isEmpty())
        return QStringLiteral("[NOM_DOC]");
    if (!Valeurs.NomDocument.isEmpty())
        nom.replace(QLatin1String("[NOM_DOC]"), Valeurs.NomDocument);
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
        const Currency absolu = Valeurs.TTC.Raw() < 0 ? -Valeurs.TTC : Valeurs.TTC;
        const QString montant = KWEFormater::Chaine(FloatToStr(absolu.ToDouble()), atcMonnetaire);
        nom.replace(QLatin1String("[TTC]"), montant + QLatin1Char(' ') + Valeurs.SigneDevise);
    }
    nom.replace(QLatin1String("[CPT_LIB]"), Valeurs.LibelleCompte);
    nom.replace(QLatin1String("[DOSSIER]"), Valeurs.CodeDossier);
    nom.replace(QLatin1String("[EXERCICE]"), QString::number(Valeurs.Annee));
    return nom;
}

}   // namespace carvel
