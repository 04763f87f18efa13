// The opening of a dossier for a set of applications: one dossier at a time, the local Jet bases
// or the MySQL schema a new dossier lacks, the data modules' parts (common/U_UtilsGestion_Dossier.h)
// and the check that the dossier server is MariaDB; and the opening of one base file of a dossier,
// created from the reference folder when missing and guarded by the dossier password. Main thread.
#pragma once
#include "common/U_ListeAppli.h"

#include <QString>

class TKWEDataBase;

// EGestion when another dossier is open ("Le dossier "X" ne peut être ouvert car le dossier "Y"
// est déjà actif !"), for an empty set, and with LeverErreurSiPasOuvert when nothing opened. A
// module that cannot open closes the dossier again. A dossier server that is not MariaDB ends the
// program (exit code 1); in client-access mode a dossier that did not open ends it too.
void OuvrirDossierApplis(const QString& CodeDossier, TAppli Applis, bool Script, bool OuvrirDossierBrivola,
                         bool LeverErreurSiPasOuvert, bool VerifierReparerCompacterSiBesoin,
                         bool CreerDossierSQLSiBesoin);

// Opens base NomBase ("D_COMPTA.MDB", "D_PAIE" for the payroll year's base...) of the dossier in
// <RepertoireDonnees>/<firm+dossier>/ (a missing Jet file copied from the base directory, given
// the dossier password when the dossier has one); loads the dossier record when no dossier is open
// yet. The answer of InitBDDDossier (false: the password prompt was refused).
bool OuvrirBaseDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& RepertoireDonnees,
                       const QString& NomBase, TKWEDataBase* Base, bool Script, bool VerifierReparerCompacterSiBesoin);

// The missing local bases of the dossier in <RepCompta> that Applis opens, copied from the base
// directory: D_COMPTA.MDB (given the dossier password when it has one), D_IMMO.MDB with the fixed
// assets (aImmo), D_REVISION.MDB with the review guide (aORI).
void CreerBasesDossierLocales(const QString& CodeCabinet, const QString& CodeDossier,
                              TAppli Applis = TAppli{aCompta, aImmo, aORI});
