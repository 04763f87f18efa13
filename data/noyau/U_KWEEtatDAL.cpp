/*
 * Sets up and clears the process-wide state of the data layer behind a start counter. After two
 * starts, the first stop brings the counter from 2 to 1 and returns; the second reaches 0 and does
 * the clearing.
 */
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWETable.h"

TKWEEtatDAL& TKWEEtatDAL::Instance()
{
    static TKWEEtatDAL etat;
    return etat;
}

QString TKWEEtatDAL::FormatConnexionJetParDefaut()
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Jet OLEDB:Database Password=%s");
}

void TKWEEtatDAL::Demarrer()
{
    if (FDemarrages++ > 0)
        return;
    InitialiserKWEBdd();
    DefinirTypeMoteurParDefaut(tmkJet);
    FormatConnexionJet = FormatConnexionJetParDefaut();
    PanneauEtat = nullptr;
    BarreEtat = nullptr;
    TKWETable::ViderTableTMPSurFenetreAncree();
}

void TKWEEtatDAL::Arreter()
{
    // A stop with no start before it leaves the counter at zero.
    if (FDemarrages == 0 || --FDemarrages > 0)
        return;
    TKWETable::ViderTableTMPSurFenetreAncree();
    PanneauEtat = nullptr;
    BarreEtat = nullptr;
}
