// Version number of an executable (see U_KWEVersionFichier.h).
#include "core/U_KWEVersionFichier.h"

#include "core/U_KWEException.h"
#include "core/U_KWEVersionFichier_Bloc.h"
#include "platform/win/Identite.h"

#include <QFileInfo>

namespace {

// Both getters pass their lookup result through here, so a lookup without a block overwrites the
// caller's record with a default one instead of leaving older values in it.
TKWEEnregVersionFichier DepuisBloc(const std::optional<TKWEBlocVersion>& bloc)
{
    TKWEEnregVersionFichier e;
    if (bloc) {
        e.Majeure = bloc->Fixe[0];
        e.Mineure = bloc->Fixe[1];
        e.SousVersion = bloc->Fixe[2];
        e.NumConstr = bloc->Fixe[3];
    }
    return e;
}

// Pads to at least two digits and never cuts: 7 gives "07", 12 stays "12" and 145 stays "145".
QString Deux(uint16_t v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

TKWEEnregVersionFichier KWEVersionFichier::ObtenirNouvEnreg()
{
    return TKWEEnregVersionFichier();
}

bool KWEVersionFichier::ObtenirDepuisFichier(const QString& fichier,
                                             TKWEEnregVersionFichier& enregVer)
{
    const auto bloc = KWEInfosVersionBloc::BlocFichier(fichier);
    enregVer = DepuisBloc(bloc);
    // False covers an unreadable file as well as one without a valid block; the caller cannot tell
    // the two apart.
    return bloc.has_value();
}

bool KWEVersionFichier::Obtenir(TKWEEnregVersionFichier& enregVer)
{
    // Reads the block linked into the running program, so no file is opened, unlike
    // ObtenirDepuisFichier.
    const auto bloc = KWEInfosVersionBloc::BlocExecutable();
    enregVer = DepuisBloc(bloc);
    return bloc.has_value();
}

QString KWEVersionFichier::FormaterEnreg(const TKWEEnregVersionFichier& version,
                                         TKWEFormatVersionFichier formatVer)
{
    const QString maj = QString::number(version.Majeure);
    const QString constr = QString::number(version.NumConstr);
    switch (formatVer) {
    // The minor number is not padded in this format: 3 and 7 give "3.7", where the next format
    // gives "3.07.02" for 3, 7 and 2.
    case kwefvfMajMin:
        return maj + QLatin1Char('.') + QString::number(version.Mineure);
    case kwefvfMajMinSsVer:
        return maj + QLatin1Char('.') + Deux(version.Mineure) + QLatin1Char('.')
               + Deux(version.SousVersion);
    case kwefvfMajMinSsVerConstr:
        return maj + QLatin1Char('.') + Deux(version.Mineure) + QLatin1Char('.')
               + Deux(version.SousVersion) + QLatin1Char('.') + constr;
    // The sub-version is left out here: 3, 7, 2 and build 145 give "3.07 Construction 145".
    case kwefvfMajMinEtConstr:
        return maj + QLatin1Char('.') + Deux(version.Mineure) + QStringLiteral(" Construction ")
               + constr;
    case kwefvfMajMinSsVerEtConstr:
        return maj + QLatin1Char('.') + Deux(version.Mineure) + QLatin1Char('.')
               + Deux(version.SousVersion) + QStringLiteral(" Construction ") + constr;
    }
    // Reached by a value that matches no case above, such as an integer cast to the type. A format
    // added to the enumeration without its own case also ends here.
    throw EKWEException(QStringLiteral("KWEVersionFichierFormaterEnreg()"),
                        QStringLiteral("Le formatage demandé est invalide"));
}

QString KWEVersionFichier::ObtenirChaineDepuisFichier(const QString& fichier,
                                                      TKWEFormatVersionFichier formatVer)
{
    TKWEEnregVersionFichier e;
    // The fixed text is returned before formatVer is looked at, so an invalid format raises only
    // when a version was found.
    if (!ObtenirDepuisFichier(fichier, e))
        return QStringLiteral("<Pas de version>");
    return FormaterEnreg(e, formatVer);
}

QString KWEVersionFichier::ObtenirChaine(TKWEFormatVersionFichier formatVer)
{
    TKWEEnregVersionFichier e;
    if (!Obtenir(e))
        return QStringLiteral("<Pas de version>");
    return FormaterEnreg(e, formatVer);
}

bool KWEVersionFichier::EstVersionAlpha()
{
    const auto bloc = KWEInfosVersionBloc::BlocExecutable();
    // The test of bloc comes first because an empty optional must not be dereferenced; no block
    // therefore means false. Only the bit of value 2 counts: flags of 3 give true, flags of 1 give
    // false.
    return bloc && (bloc->Drapeaux & 0x2u) != 0;
}
