/*
 * Works out how a dossier's pay shift moves periods, fiscal years and social years against the
 * calendar. LireParametrePeriodes finds the parameter row of a year, and the shift tests are built
 * on it. TypePaieDecalee compares a year with the one before, and AnneeFiscale and AnneeSociale
 * turn its answer into dates. Nothing is kept between calls, so the answers depend on which year
 * bases are connected at that moment.
 */
#include "payroll/routines/U_PeriodesDePaie.h"

#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <functional>

namespace {

// "SELECT <column> FROM <table> <condition>": a condition, trimmed, that does not begin with
// "WHERE" (any case) gets it in front; none gives none.
QString RequeteParametrePeriodes(const QString& Champ, const QString& Table, const QString& Condition = QString())
{
    QString condition = Condition.trimmed();
    if (!condition.isEmpty() && condition.left(5).compare(QLatin1String("WHERE"), Qt::CaseInsensitive) != 0)
        condition = QStringLiteral("WHERE ") + condition;
    return Format(QStringLiteral("SELECT %s FROM %s %s"), {Champ, Table, condition});
}

TPeriode PeriodePeriodes(int AnneeDeb, int MoisDeb, int JourDeb, int AnneeFin, int MoisFin, int JourFin)
{
    return TPeriode(EncodeDate(AnneeDeb, MoisDeb, JourDeb), EncodeDate(AnneeFin, MoisFin, JourFin));
}

}   // namespace

TPeriodesDePaie::TPeriodesDePaie()
{
    throw Exception(QStringLiteral("impossible de créer une instance de classe de service."));
}

bool TPeriodesDePaie::EstPaieOuverte() { return EstDossierOuvert() && ApplisEnCours().Contient(aPaie); }

// 0 stands for no open payroll.
int TPeriodesDePaie::MillesimeEnCours() { return EstPaieOuverte() ? DataModuleBDDPaie()->Millesime() : 0; }

namespace {

// Hands Lire the column of the parameter row of year Millesime, or nothing: the open year's row
// from the module's table, a previous year's (one to four) from its base when connected, the next
// year's from its base when connected, else the open year's. A year whose base is absent gives
// nothing.
void LireParametrePeriodes(int Millesime, int Courant, bool PaieOuverte, const QString& Champ,
                           const std::function<void(const TField&)>& Lire)
{
    TDataModuleBDDPaie* m = DataModuleBDDPaie();
    TKWETable* table = m->TablePARAMETRE();
    auto courant = [&] {
        if (table->Active() && !table->IsEmpty())
            Lire(*table->FieldByName(Champ));
    };
    // With payroll closed Courant is 0 and the overloads without a year also ask for 0, so the two
    // are equal and the test on the table decides whether a value is read.
    if (Millesime == Courant) {
        courant();
        return;
    }
    if (!PaieOuverte)
        return;
    TKWEDataBase* base = nullptr;
    const int ecart = Courant - Millesime;
    if (ecart >= 1 && ecart <= 4)
        base = m->ObtenirDataBaseNM(ecart);
    else if (Millesime == Courant + 1) {
        // Without a connected base for next year, the open year's row answers for it, so the shift
        // is taken to continue unchanged.
        if (!m->DatabaseD_PAIE_NP1()->Connected()) {
            courant();
            return;
        }
        base = m->DatabaseD_PAIE_NP1();
    } else
        return;
    // Lire is not called here, so the caller keeps its default: false for a boolean, empty for a
    // text. An unreachable past year therefore looks unshifted.
    if (!base || !base->Connected())
        return;
    auto q = KWEBdd::CreerRequete(base, RequeteParametrePeriodes(Champ, m->NomTableParametre()));
    if (!q->Eof())
        Lire(*q->FieldByName(Champ));
}

}   // namespace

bool TPeriodesDePaie::ParametreBooleen(int Millesime, const QString& NomChamp)
{
    bool valeur = false;
    LireParametrePeriodes(Millesime, MillesimeEnCours(), EstPaieOuverte(), NomChamp,
                          [&valeur](const TField& f) { valeur = f.AsBoolean(); });
    return valeur;
}

void TPeriodesDePaie::ParametreTexte(int Millesime, const QString& NomChamp, QString& Valeur)
{
    Valeur.clear();
    LireParametrePeriodes(Millesime, MillesimeEnCours(), EstPaieOuverte(), NomChamp,
                          [&Valeur](const TField& f) { Valeur = f.AsString(); });
}

bool TPeriodesDePaie::BaseMillesimeConnectee(int Millesime)
{
    if (!EstPaieOuverte())
        return false;
    TDataModuleBDDPaie* m = DataModuleBDDPaie();
    const int courant = m->Millesime();
    // Positive for past years: with 2020 open, 2018 gives 2 and 2021 gives -1.
    const int ecart = courant - Millesime;
    if (ecart >= 1 && ecart <= 4)
        return m->ObtenirDataBaseNM(ecart)->Connected();
    if (ecart == 0)
        return m->DatabaseD_PAIE()->Connected();
    if (ecart == -1)
        return m->DatabaseD_PAIE_NP1()->Connected();
    return false;
}

bool TPeriodesDePaie::PaieDecalee() { return PaieDecalee(MillesimeEnCours()); }

bool TPeriodesDePaie::PaieDecalee(int Millesime) { return ParametreBooleen(Millesime, QStringLiteral("PAR_PAIE_DECAL")); }

bool TPeriodesDePaie::PaieDecaleeFiscale() { return PaieDecaleeFiscale(MillesimeEnCours()); }

bool TPeriodesDePaie::PaieDecaleeFiscale(int Millesime)
{
    // The full shift takes precedence, so a year is never both fully and fiscally shifted, even
    // when both parameters are set.
    return !PaieDecalee(Millesime) && ParametreBooleen(Millesime, QStringLiteral("PAR_PAIE_DECAL_FISCAL"));
}

TTypePaieDecalee TPeriodesDePaie::TypePaieDecalee() { return TypePaieDecalee(MillesimeEnCours()); }

// The order of the tests matters: the year's own shift comes first, then what it was the year
// before. A full shift in 2019 followed by a fiscal one in 2020 gives tpdAbandonSocial for 2020;
// followed by none, it gives tpdAbandonTous.
TTypePaieDecalee TPeriodesDePaie::TypePaieDecalee(int Millesime)
{
    if (PaieDecalee(Millesime))
        return tpdTout;
    const bool fiscale = PaieDecaleeFiscale(Millesime);
    if (fiscale && PaieDecalee(Millesime - 1))
        return tpdAbandonSocial;
    // When the 2016 base is not connected, its shift reads as false for lack of data. A fiscal
    // shift in 2017 is then taken as following a full one.
    if (fiscale && Millesime == 2017 && !BaseMillesimeConnectee(2016))
        return tpdAbandonSocial;
    if (fiscale)
        return tpdFiscal;
    if (PaieDecalee(Millesime - 1))
        return tpdAbandonTous;
    // The same gap without any shift in 2017: the text parameter of 2017 replaces the unreadable
    // year, and only the value "04" counts as leaving the full shift.
    if (Millesime == 2017 && !BaseMillesimeConnectee(2016)) {
        QString decalage;
        ParametreTexte(2017, QStringLiteral("PAR_DECALAGE_PAIE"), decalage);
        if (decalage == QLatin1String("04"))
            return tpdAbandonTous;
    }
    if (PaieDecaleeFiscale(Millesime - 1))
        return tpdAbandonFiscal;
    return tpdAucun;
}

TPeriode TPeriodesDePaie::AnneeFiscale(int Periode, int Millesime)
{
    const int m = Millesime <= 0 ? MillesimeEnCours() : Millesime;
    switch (TypePaieDecalee(m)) {
    case tpdAucun: return PeriodePeriodes(m, 1, 1, m, 12, 31);
    // For 2020 this is 1 December 2019 to 30 November 2020.
    case tpdTout: return PeriodePeriodes(m - 1, 12, 1, m, 11, 30);
    case tpdAbandonTous:
    // A year that leaves the shift lasts thirteen months, because the year before stopped on 30
    // November and its December would otherwise belong to no fiscal year.
    case tpdAbandonFiscal: return PeriodePeriodes(m - 1, 12, 1, m, 12, 31);
    case tpdAbandonSocial:
    case tpdFiscal:
        // Under these types periods stay calendar months, so period 12 is December and already
        // belongs to the fiscal year that starts with it.
        if (Periode <= 11)
            return PeriodePeriodes(m - 1, 12, 1, m, 11, 30);
        // The end of that next year depends on its own type. Period 12 of 2020 gives 1 December
        // 2020 to 30 November 2021, or to 31 December 2021 when 2021 abandons the shift.
        switch (TypePaieDecalee(m + 1)) {
        case tpdAbandonTous:
        case tpdAbandonFiscal: return PeriodePeriodes(m, 12, 1, m + 1, 12, 31);
        default: return PeriodePeriodes(m, 12, 1, m + 1, 11, 30);
        }
    }
    return PeriodePeriodes(m, 1, 1, m, 12, 31);
}

TPeriode TPeriodesDePaie::AnneeSociale(int /*Periode*/, int Millesime)
{
    // A year of zero or less means the open one. The period has no effect here, since a
    // fiscal-only shift leaves the social year on the calendar; only the full shift, or leaving
    // it, moves the start to December.
    const int m = Millesime <= 0 ? MillesimeEnCours() : Millesime;
    switch (TypePaieDecalee(m)) {
    case tpdTout: return PeriodePeriodes(m - 1, 12, 1, m, 11, 30);
    case tpdAbandonTous:
    case tpdAbandonSocial: return PeriodePeriodes(m - 1, 12, 1, m, 12, 31);
    case tpdAucun:
    case tpdFiscal:
    case tpdAbandonFiscal: break;
    }
    return PeriodePeriodes(m, 1, 1, m, 12, 31);
}

// Uses the shift of the year asked for, so period 1 of an unshifted past year is January even when
// the open year is shifted.
void TPeriodesDePaie::PeriodeMillesimeToMoisAnnee(int Periode, int Millesime, int& Mois, int& Annee)
{
    if (!PaieDecalee(Millesime)) {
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

void TPeriodesDePaie::PeriodeMillesimeToMoisAnnee(int Periode, int& Mois, int& Annee)
{
    PeriodeMillesimeToMoisAnnee(Periode, MillesimeEnCours(), Mois, Annee);
}

TPeriode TPeriodesDePaie::PeriodeToBornes(int Periode, int Millesime)
{
    int mois = 0, annee = 0;
    PeriodeMillesimeToMoisAnnee(Periode, Millesime <= 0 ? MillesimeEnCours() : Millesime, mois, annee);
    return PeriodePeriodes(annee, mois, 1, annee, mois, KWEDateHeure::NbJoursMois(mois, annee));
}

// The reverse of the period conversion, with the open year's shift whatever the year of D. It goes
// with DateToMillesime: under the shift, 15 December 2019 is period 1 of 2020.
int TPeriodesDePaie::DateToPeriode(TDateTime D)
{
    const int mois = MonthOf(D);
    if (!PaieDecalee())
        return mois;
    return mois == 12 ? 1 : mois + 1;
}

int TPeriodesDePaie::DateToMillesime(TDateTime D)
{
    const int annee = YearOf(D);
    // Only December changes year under the shift; January to November keep theirs as periods 2 to
    // 12.
    return PaieDecalee() && MonthOf(D) == 12 ? annee + 1 : annee;
}
