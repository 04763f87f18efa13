/*
 * Turns a pay year, a period or an establishment code into the base, the dates or the closing
 * state of the open payroll dossier. PeriodeEnMoisAnnee applies the pay shift, and
 * BornesPeriodeMillesime builds the first and last day from the month it gives. The closing
 * routines read one establishment's progress and derive the period in progress from it. Everything
 * is read from the payroll data module on each call, so results follow the dossier open at that
 * moment.
 */
#include "payroll/routines/U_Paie.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_AvancementPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

int MillesimeDossierPaie() { return DataModuleBDDPaie()->Millesime(); }

TKWEDataBase* BaseMillesime(int Millesime, bool AutoriserSuivant)
{
    TDataModuleBDDPaie* m = DataModuleBDDPaie();
    const int ouvert = m->Millesime();
    if (Millesime == ouvert)
        return m->DatabaseD_PAIE();
    if (AutoriserSuivant && Millesime == ouvert + 1)
        return m->DatabaseD_PAIE_NP1();
    // With 2020 open, 2017 gives 3 and 2015 gives 5, which reaches the exception. The next year
    // gives -1 and does too when AutoriserSuivant is false.
    const int ecart = ouvert - Millesime;
    if (ecart >= 1 && ecart <= 4)
        return m->ObtenirDataBaseNM(ecart);
    throw EGestion(Format(QStringLiteral("Millésime \"%d\" non géré !"), {Millesime}));
}

void PeriodeEnMoisAnnee(int Periode, int Millesime, int& Annee, int& Mois)
{
    TKWETable* parametre = DataModuleBDDPaie()->TablePARAMETRE();
    // A closed or empty parameter table counts as no shift, so the field is read only when there
    // is a row.
    const bool decalee = parametre->Active() && !parametre->IsEmpty()
                         && parametre->FieldByName(QStringLiteral("PAR_PAIE_DECAL"))->AsBoolean();
    if (!decalee) {
        Mois = Periode;
        Annee = Millesime;
    } else if (Periode == 1) {
        Mois = 12;
        Annee = Millesime - 1;
    } else {
        Mois = Periode - 1;
        Annee = Millesime;
    }
}

TPeriode BornesPeriodeMillesime(int Periode, int Millesime)
{
    int annee = 0, mois = 0;
    PeriodeEnMoisAnnee(Periode, Millesime, annee, mois);
    const TDateTime debut = EncodeDate(annee, mois, 1);
    return TPeriode(debut, EncodeDate(annee, mois, KWEDateHeure::NbJoursMois(mois, annee)));
}

TPeriode BornesPeriode(int Periode) { return BornesPeriodeMillesime(Periode, MillesimeDossierPaie()); }

int DernierMoisClotureEtablissement(const QString& EtaCode)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseD_PAIE(),
                                  QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT WHERE (ETA_CODE = :ETA_CODE)"), false);
    q->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(EtaCode);
    q->Open();
    if (q->Eof())
        throw EGestion(Format(QStringLiteral("Etablissement \"%s\" non trouvé !"), {EtaCode}));
    return DernierMoisClotureAvancement(q->FieldByName(QStringLiteral("ETA_AVANC"))->AsString());
}

int PeriodeEnCoursEtablissement(const QString& EtaCode)
{
    // Nothing closed gives period 1; twelve closed gives 13, which becomes 0.
    const int periode = DernierMoisClotureEtablissement(EtaCode) + 1;
    return periode > 12 ? 0 : periode;
}
