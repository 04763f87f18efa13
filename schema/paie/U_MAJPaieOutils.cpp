/*
 * Gives the payroll update steps their common tools: access to the registered services, the year
 * and name of a base file, queries and statements, and SQL literals. Queries and statements go
 * through KWEBdd, either on a base object or on a registered base name. Literals come from the Jet
 * dialect object, so that values read from one row can be written into the text of another
 * statement. InsertionsJanvier2012Paie joins these parts, turning the rows of an open query into
 * INSERT statements that the caller runs afterwards.
 */
#include "schema/paie/U_MAJPaieOutils.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <cmath>

namespace {
// A static inside a function is created at first use, so registration does not depend on the order
// in which the program's globals are initialised.
std::shared_ptr<IServicesPaieMAJ>& ServicesPaieMAJStockes()
{
    static std::shared_ptr<IServicesPaieMAJ> services;
    return services;
}
}   // namespace

void DefinirServicesPaieMAJ(std::shared_ptr<IServicesPaieMAJ> Services) { ServicesPaieMAJStockes() = std::move(Services); }
std::shared_ptr<IServicesPaieMAJ> ServicesPaieMAJDeclares() { return ServicesPaieMAJStockes(); }
// The reference is only good while these services stay registered; a caller that may outlive a new
// DefinirServicesPaieMAJ should hold the shared pointer from ServicesPaieMAJDeclares.
IServicesPaieMAJ& ServicesPaieMAJ()
{
    if (!ServicesPaieMAJStockes())
        throw EDeclarationMAJManquante(QStringLiteral("Services de la paie non déclarés pour la mise à jour !"));
    return *ServicesPaieMAJStockes();
}

void ExecuterEtapePaie(const QString& NomLogique, const QString& Fichier, TLiaisonEtapeMAJ Liaison,
                       const std::function<void(TKWEDataBase& Base)>& Travail)
{
    ExecuterEtapeSurBase(NomLogique, Fichier, Liaison, Travail);
}

QString NomFichierBasePaie(const QString& Chemin)
{
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a separator lastIndexOf gives -1, so the copy starts at 0 and keeps the whole name.
    return c.mid(c.lastIndexOf(QLatin1Char('/')) + 1).toUpper();
}

int AnneeBasePaie(const QString& Chemin)
{
    const QString nom = NomFichierBasePaie(Chemin);
    const qsizetype point = nom.indexOf(QLatin1Char('.'));
    // In "D_PAIE2015.MDB" the dot is at 10, so the four characters from 6 are "2015". With no dot,
    // or fewer than four characters before it, the text stays empty and StrToInt raises the error.
    const QString annee = point >= 4 ? nom.mid(point - 4, 4) : QString();
    // Only decimal digits: "0x12" or "$ABC" are not years.
    for (const QChar c : annee)
        if (!c.isDigit() || c.unicode() > 127)
            throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(annee));
    return StrToInt(annee);
}

std::unique_ptr<TKWEQuery> OuvrirRequetePaie(TKWEDataBase& Base, const QString& Requete)
{
    return KWEBdd::CreerRequete(&Base, Requete, true);
}

std::unique_ptr<TKWEQuery> OuvrirRequetePaie(const QString& NomBase, const QString& Requete)
{
    return KWEBdd::CreerRequete(NomBase, Requete, true);
}

void ExecuterSQLPaie(TKWEDataBase& Base, const QString& Requete) { KWEBdd::CreerRequete(&Base, Requete, false)->ExecSQL(); }
void ExecuterSQLPaie(const QString& NomBase, const QString& Requete) { KWEBdd::ExecuterSQL(NomBase, Requete); }

// The temporary query is freed before the function returns, so a test leaves nothing open on the
// table.
bool RequeteNonVidePaie(TKWEDataBase& Base, const QString& Requete) { return !OuvrirRequetePaie(Base, Requete)->Eof(); }
bool RequeteNonVidePaie(const QString& NomBase, const QString& Requete) { return !OuvrirRequetePaie(NomBase, Requete)->Eof(); }

QString LitTexte(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }
QString LitBooleen(bool Valeur) { return KWEValSQLJet::Dialecte().Booleen(Valeur); }
QString LitNombre(double Valeur) { return KWEValSQLJet::Dialecte().Reel(Valeur); }

QString LitNombreOuNull(const TField& Champ)
{
    return Champ.IsNull() ? QStringLiteral("NULL") : LitNombre(Champ.AsFloat());
}

QString LitChamp(const TField& Champ)
{
    if (Champ.IsNull())
        return QStringLiteral("NULL");
    const KWEValSQLJet& v = KWEValSQLJet::Dialecte();
    switch (Champ.DataType()) {
    // Whole numbers go through a 64-bit integer and not a double, which would lose digits beyond
    // 2^53.
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc: return QString::number(Champ.AsLargeInt());
    case ftBoolean: return v.Booleen(Champ.AsBoolean());
    case ftFloat:
    case ftCurrency:
    case ftBCD: return v.Reel(Champ.AsFloat());
    case ftDate: return v.LaDate(Champ.AsDateTime());
    case ftTime: return v.Heure(Champ.AsDateTime());
    case ftDateTime: {
        // A date without time is written as a date alone (every engine reads DATESERIAL).
        const TDateTime d = Champ.AsDateTime();
        // The whole part of a TDateTime counts days and the fraction is the time: 40000.0 is
        // written as a date, 40000.5 as a date with noon.
        return d == std::floor(d) ? v.LaDate(d) : v.DateHeure(d);
    }
    default: return v.Texte(Champ.AsString());
    }
}

QStringList InsertionsJanvier2012Paie(TKWEQuery& Requete, const QString& Table, const QString& ChampAnnee,
                                      const QString& ChampMois)
{
    QStringList insertions;
    for (; !Requete.Eof(); Requete.Next()) {
        QStringList colonnes, valeurs;
        for (int i = 0; i < Requete.FieldCount(); ++i) {
            const TField& f = *Requete.Fields()[i];
            // A column may come back qualified, as in "V1.VAR_CODE"; only the part after the last
            // dot is valid in the column list of an INSERT.
            const QString nom = f.FieldName().section(QLatin1Char('.'), -1);
            colonnes << nom;
            if (nom.compare(ChampAnnee, Qt::CaseInsensitive) == 0)
                valeurs << QStringLiteral("2012");
            else if (nom.compare(ChampMois, Qt::CaseInsensitive) == 0)
                valeurs << QStringLiteral("1");
            else
                valeurs << LitChamp(f);
        }
        // The three texts are replaced in a single call, so a "%1" inside a copied value is not
        // taken for a placeholder.
        insertions << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(Table, colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")));
    }
    return insertions;
}
