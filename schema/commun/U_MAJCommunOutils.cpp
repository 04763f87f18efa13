/*
 * Gives the update steps their quoted literals and paths, and opens a base of the common data
 * folder with no path handling left to the step.
 */
#include "schema/commun/U_MAJCommunOutils.h"

#include "common/U_UtilsGestion.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase_Lecture.h"
#include "schema/U_MAJBase_Outils.h"

QString LitteralMAJCommun(const QString& Texte)
{
    return AnsiQuotedStr(Texte, QLatin1Char('"'));
}

QString JoindreCheminMAJCommun(const QString& Repertoire, const QString& Nom)
{
    QString rep = Repertoire;
    rep.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing separators are cut before one is added, so "C:\Commun\" and "C:\Commun" both give
    // "C:/Commun/" followed by the name.
    while (rep.endsWith(QLatin1Char('/')))
        rep.chop(1);
    return rep + QLatin1Char('/') + Nom;
}

QString FichierDossierCommunMAJ(const QString& NomFichier)
{
    return TrouverFichierSansCasse(JoindreCheminMAJCommun(ParametrageCommun().RepCommun, NomFichier));
}

void ExecuterSurBaseCommuneMAJ(const QString& NomLogique, const QString& NomFichier,
                               const std::function<void(TKWEDataBase& Base)>& Travail)
{
    ExecuterEtapeSurBase(NomLogique, FichierDossierCommunMAJ(NomFichier), TLiaisonEtapeMAJ::Commune, Travail);
}
