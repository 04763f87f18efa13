/*
 * Answers questions on the open dossier: its fiscal years and their shifts, its result, the labels
 * of its accounts, and conversions between currencies. Fiscal years are numbered from 0, the
 * current one, read from the dossier record in memory, to 9, the oldest, read from the parameter
 * row. The period functions build on these bounds and on DecalerAnnee, which moves a date by whole
 * years. The result is kept in a shared cache, and its revision variant depends on a test
 * registered from outside.
 */
#include "common/U_UtilsGestion_Exercices.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"

#include <QDate>
#include <QDir>
#include <cmath>

namespace {
const QString KBaseComptaDossier = QStringLiteral("DB_D_COMPTA");

bool EstDernierJourDuMoisExercice(int Annee, int Mois, int Jour)
{
    // Taking the length from the calendar covers leap years: 28 February is a last day in 2023 but
    // not in 2024.
    return Jour == QDate(Annee, Mois, 1).daysInMonth();
}

// The date part of a date-time (periods compare days).
double JourExercice(TDateTime D) { return std::floor(D); }
}   // namespace

// ---- Fiscal years ----

TDateTime DateDebutExerciceEnCours() { return DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0; }
TDateTime DateFinExerciceEnCours() { return DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0; }

static TDateTime BorneExercicePrecedent(int Indice, const QString& Prefixe)
{
    // Prefix and index form the column name, for example PAR_DEB_EX3 for the start of the third
    // previous year. A missing row and a null column both give NullDate, so callers cannot tell
    // them apart.
    auto q = OuvrirParametreDossier();
    if (q->Eof())
        return NullDate;
    TField* f = q->FieldByName(Prefixe + QString::number(Indice));
    return f->IsNull() ? NullDate : f->AsDateTime();
}

TDateTime DateDebutExercice(int Indice)
{
    if (Indice == 0)
        return DateDebutExerciceEnCours();
    // The parameter row is asked for years 1 to 9 only; another index gives NullDate instead of a
    // request for a column outside that range.
    if (Indice < 0 || Indice >= 10)
        return NullDate;
    return BorneExercicePrecedent(Indice, QStringLiteral("PAR_DEB_EX"));
}

TDateTime DateFinExercice(int Indice)
{
    if (Indice == 0)
        return DateFinExerciceEnCours();
    if (Indice < 0 || Indice >= 10)
        return NullDate;
    return BorneExercicePrecedent(Indice, QStringLiteral("PAR_FIN_EX"));
}

void ChargerPeriodesExercices(TPeriodes& Periodes)
{
    // The position in Periodes is the index of the year, and the size of the container decides how
    // many are loaded. From index 1 on, each bound opens the parameter row again;
    // ExercicesPrecedents reads it once for all nine years.
    for (int i = 0; i < int(Periodes.size()); ++i)
        Periodes[size_t(i)] = TPeriode(DateDebutExercice(i), DateFinExercice(i));
}

// The previous years 1..9 in one read of the parameter row.
static std::array<TPeriode, 9> ExercicesPrecedents()
{
    std::array<TPeriode, 9> r{};
    auto q = OuvrirParametreDossier();
    if (q->Eof())
        return r;
    for (int i = 1; i <= 9; ++i) {
        TField* d = q->FieldByName(QStringLiteral("PAR_DEB_EX%1").arg(i));
        TField* f = q->FieldByName(QStringLiteral("PAR_FIN_EX%1").arg(i));
        // Year i sits at position i - 1, so the year just before the current one is at 0. Each
        // bound is tested for null on its own, so a period may have only one of them set.
        r[size_t(i - 1)] = TPeriode(d->IsNull() ? NullDate : d->AsDateTime(), f->IsNull() ? NullDate : f->AsDateTime());
    }
    return r;
}

int IndiceExercice(TDateTime LaDate)
{
    if (LaDate == NullDate)
        return -1;
    // The end of the current year is not tested: a date after it also gives 0. This also spares
    // the read of the parameter row for recent dates.
    if (LaDate >= DateDebutExerciceEnCours())
        return 0;
    const auto precedents = ExercicesPrecedents();
    // Both bounds are included and the search starts from the most recent year, which wins if two
    // periods overlap. A date in a gap or before the known years falls through to -1.
    for (int i = 1; i <= 9; ++i) {
        const TPeriode& p = precedents[size_t(i - 1)];
        if (p.Deb <= LaDate && LaDate <= p.Fin)
            return i;
    }
    return -1;
}

QChar MonnaieALaDate(TDateTime LaDate)
{
    // Only previous years are searched. A date in none of them, be it in the current year, later,
    // or older than the known years, takes the current year's currency.
    const auto precedents = ExercicesPrecedents();
    for (int i = 1; i <= 9; ++i) {
        const TPeriode& p = precedents[size_t(i - 1)];
        if (p.Deb <= LaDate && LaDate <= p.Fin)
            return MonnaieExercice(i);
    }
    return MonnaieExerciceEnCours();
}

// Shifts by whole years, backwards when NbAnnees is negative, and keeps a month end a month end:
// 28/02/2023 plus 1 gives 29/02/2024, and 29/02/2024 plus 1 gives 28/02/2025.
TDateTime DecalerAnnee(TDateTime LaDate, int NbAnnees)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(LaDate, a, m, j);
    const int cible = a + NbAnnees;
    const int jours = QDate(cible, m, 1).daysInMonth();
    const int jour = EstDernierJourDuMoisExercice(a, m, j) ? jours : std::min(j, jours);
    // The difference is the time of day, which EncodeDate does not carry; it is added back
    // unchanged.
    return EncodeDate(cible, m, jour) + (LaDate - JourExercice(LaDate));
}

TDateTime DateDebutExerciceDecalee(const TPeriode& ExerciceN, int NbAnnees)
{
    if (NbAnnees == 0)
        return ExerciceN.Deb;
    int a = 0, m = 0, j = 0;
    DecodeDate(ExerciceN.Deb, a, m, j);
    // A twelve-month year starting on the first of a month repeats on the same date, so its start
    // can be shifted directly.
    if (KWEDateHeure::NbMoisPeriode(ExerciceN.Deb, ExerciceN.Fin) == 12 && j == 1)
        return DecalerAnnee(ExerciceN.Deb, NbAnnees);
    // For another length, the next year starts the day after this one ends, and later ones are
    // taken as twelve months long. For 01/07/2022 to 31/12/2023, a shift of 1 gives 01/01/2024 and
    // a shift of 2 gives 01/01/2025.
    const TDateTime lendemain = ExerciceN.Fin + 1;
    return NbAnnees == 1 ? lendemain : DecalerAnnee(lendemain, NbAnnees - 1);
}

TDateTime DateFinExerciceDecalee(const TPeriode& ExerciceN, int NbAnnees)
{
    if (NbAnnees == 0)
        return ExerciceN.Fin;
    // The length of the year plays no part here: following years are taken to close on the same
    // month end, so 30/06/2023 plus 1 gives 30/06/2024.
    return DecalerAnnee(ExerciceN.Fin, NbAnnees);
}

TDateTime DateDebutExerciceDecalee(int NbAnnees)
{
    return DateDebutExerciceDecalee(TPeriode(DateDebutExerciceEnCours(), DateFinExerciceEnCours()), NbAnnees);
}

TDateTime DateFinExerciceDecalee(int NbAnnees)
{
    return DateFinExerciceDecalee(TPeriode(DateDebutExerciceEnCours(), DateFinExerciceEnCours()), NbAnnees);
}

// Classifies a period by its start day first, then by its end. With 2024 as current year and 2023
// as the only previous one: all of 2024 gives 0, January to March 2024 gives 1, a start on
// 01/04/2024 gives 2, January to June 2023 gives 3, all of 2023 gives 4, a start on 01/02/2023
// gives 5, and a start on 01/01/2025 gives 6.
int TypePeriode(const TPeriode& Periode, const TPeriode& ExerciceN, const std::array<TPeriode, 9>& Precedents)
{
    const double deb = JourExercice(Periode.Deb), fin = JourExercice(Periode.Fin);
    if (deb == JourExercice(ExerciceN.Deb))
        return fin == JourExercice(ExerciceN.Fin) ? 0 : 1;
    if (deb == JourExercice(ExerciceN.Fin) + 1)
        return 6;
    int code = -1;
    // Unset years are skipped. The loop does not stop at a match, so if two previous years had the
    // same start, the older one would decide.
    for (const TPeriode& p : Precedents)
        if (p.Deb != NullDate && deb == JourExercice(p.Deb))
            code = fin == JourExercice(p.Fin) ? 4 : 3;
    if (code >= 0)
        return code;
    return deb < JourExercice(ExerciceN.Deb) ? 5 : 2;
}

int TypePeriode(const TPeriode& Periode)
{
    return TypePeriode(Periode, TPeriode(DateDebutExerciceEnCours(), DateFinExerciceEnCours()), ExercicesPrecedents());
}

// One instance for the whole program. ResultatExercice compares only the flag and the revision
// mode, so code that changes the balance or the dossier has to clear ResultatAJour for the sum to
// be read again.
TCacheResultatExercice& CacheResultatExercice()
{
    static TCacheResultatExercice cache;
    return cache;
}

// Empty until DefinirTestRevisionEnCours is called; calling an empty std::function would throw, so
// ResultatExercice tests it first.
static std::function<bool()>& TestRevisionEnCours()
{
    static std::function<bool()> test;
    return test;
}

void DefinirTestRevisionEnCours(std::function<bool()> Test) { TestRevisionEnCours() = std::move(Test); }

Currency ResultatExercice(bool Revision)
{
    // The revised figures need the caller's request, a registered test and a true answer from it;
    // otherwise the ordinary columns are used.
    const bool revision = Revision && TestRevisionEnCours() && TestRevisionEnCours()();
    TCacheResultatExercice& cache = CacheResultatExercice();
    // The cache holds a single value for a single mode, so alternating between the two modes runs
    // the query each time.
    if (cache.ResultatAJour && cache.ResultatRevision == revision)
        return cache.DernierResultat;
    const QString suffixe = revision ? QStringLiteral("_REV") : QString();
    // Debit minus credit means a profit comes out negative: 800 of debit on class 6 and 1000 of
    // credit on class 7 give -200. The suffix turns the columns into BAL_DEB_N_REV and
    // BAL_CRE_N_REV.
    auto q = KWEBdd::CreerRequete(KBaseComptaDossier,
                                  QStringLiteral("SELECT SUM(BAL_DEB_N%1 - BAL_CRE_N%1) AS SOLDE FROM BALANCE WHERE "
                                                 "(CPT_CODE LIKE \"6*\") OR (CPT_CODE LIKE \"7*\") OR (CPT_CODE LIKE \"8*\")")
                                      .arg(suffixe));
    TField* solde = q->Eof() ? nullptr : q->FieldByName(QStringLiteral("SOLDE"));
    // SUM over no rows is null in SQL, which counts here as a zero result. The cache is written
    // only after the query has succeeded, so an exception leaves its former content intact.
    cache.DernierResultat = !solde || solde->IsNull() ? Currency() : Currency::FromDouble(solde->AsFloat());
    cache.ResultatRevision = revision;
    cache.ResultatAJour = true;
    return cache.DernierResultat;
}

TDateTime DatePlusNJour(TDateTime LaDate, int NbJourEnPlus) { return KWEDateHeure::DatePlusNJour(LaDate, NbJourEnPlus); }
TDateTime DatePlusUnAn(TDateTime D, bool JourInclu) { return KWEDateHeure::DatePlusUnAn(D, JourInclu); }
int NbMoisPeriode(TDateTime D1, TDateTime D2) { return KWEDateHeure::NbMoisPeriode(D1, D2); }
int NbJours(TDateTime Deb, TDateTime Fin) { return KWEDateHeure::NbJours(Deb, Fin); }

// ---- Codes and accounts ----

QString ConcatenerCodeCabDos(const QString& CabCode, const QString& DosCode)
{
    // A one-character firm code needs no separator: "A" and "123" give "A123", while "AB" and
    // "123" give "AB 123". SeparerCodeCabDos relies on this rule to split the text again.
    return CabCode.length() == 1 ? CabCode + DosCode : CabCode + QLatin1Char(' ') + DosCode;
}

QString CodeCabDosEnCours() { return ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossierEnCours()); }

bool SeparerCodeCabDos(const QString& CodeCabDos, QString& CabCode, QString& DosCode)
{
    // The outputs are cleared before the input is read, so neither may be the variable passed as
    // CodeCabDos. They stay empty when the result is false.
    CabCode.clear();
    DosCode.clear();
    if (CodeCabDos.trimmed().isEmpty())
        return false;
    // The first blank separates the two codes; without one, the firm code is the first character.
    // "AB 123" gives "AB" and "123", "A123" gives "A" and "123".
    const qsizetype blanc = CodeCabDos.indexOf(QLatin1Char(' '));
    if (blanc >= 0) {
        CabCode = CodeCabDos.left(blanc);
        DosCode = CodeCabDos.mid(blanc + 1);
    } else {
        CabCode = CodeCabDos.left(1);
        DosCode = CodeCabDos.mid(1);
    }
    return true;
}

void FourchettesParDefaut(TFourchettes& Fourchettes)
{
    // The run of z makes the upper bound sort after ordinary codes starting with the same letter.
    // The third range covers the numeric accounts.
    Fourchettes[0] = {QStringLiteral("C"), QStringLiteral("Czzzzzzzzzzzz")};
    Fourchettes[1] = {QStringLiteral("F"), QStringLiteral("Fzzzzzzzzzzzz")};
    Fourchettes[2] = {QStringLiteral("1"), QStringLiteral("999999999999")};
}

QString RacineCollectif(const QString& Categorie)
{
    // Reading the first character below requires a text that is not empty. Only a capital C leads
    // to 41; other categories get 40.
    if (Categorie.isEmpty())
        throw EGestion(QStringLiteral("Catégorie de compte vide !"));
    return Categorie.at(0) == QLatin1Char('C') ? QStringLiteral("41") : QStringLiteral("40");
}

static QString ColonneLibelleCompte(int Langue)
{
    return Langue == 0 ? QStringLiteral("CPT_LIB") : QStringLiteral("CPT_LIB%1").arg(Langue);
}

// Columns CPT_LIB and Colonne of the account in Table; false when the account is missing.
static bool LireLibellesCompte(const QString& Table, const QString& Code, const QString& Colonne, QString& Lib,
                         QString& LibLangue)
{
    // When both labels are the same column it is selected once, and field 1 does not exist. Table
    // and Colonne enter the statement as they are and must be names chosen by the code; only Code
    // is quoted as a value.
    const bool memeColonne = Colonne == QLatin1String("CPT_LIB");
    auto q = KWEBdd::CreerRequete(KBaseComptaDossier,
                                  QStringLiteral("SELECT %1 FROM %2 WHERE (CPT_CODE = %3)")
                                      .arg(memeColonne ? Colonne : QStringLiteral("CPT_LIB, ") + Colonne, Table,
                                           KWEValSQLJet::Dialecte().Texte(Code)));
    // Lib and LibLangue are left as they were when no row is found.
    if (q->Eof())
        return false;
    Lib = q->Fields()[0]->AsString();
    LibLangue = memeColonne ? Lib : q->Fields()[1]->AsString();
    return true;
}

QString LibelleCompte(const QString& CptCode, int Langue)
{
    const QString colonne = ColonneLibelleCompte(Langue);
    QString lib, libLangue;
    // COLLECTIF is read only when COMPTE lacks the code. Missing from both gives an empty text,
    // not an exception.
    if (!LireLibellesCompte(QStringLiteral("COMPTE"), CptCode, colonne, lib, libLangue)
        && !LireLibellesCompte(QStringLiteral("COLLECTIF"), CptCode, colonne, lib, libLangue))
        return QString();
    // A blank translation falls back on the default label.
    if (Langue > 0 && libLangue.isEmpty())
        return lib;
    return libLangue;
}

QString MajusculesSansAccents(const QString& Texte)
{
    QString r = Texte;
    for (QChar& c : r) {
        // The accents are removed first because toUpper keeps them, turning é into É. Characters
        // outside this list only go through toUpper: ç becomes Ç, and a capital É stays accented.
        switch (c.unicode()) {
        case u'à': case u'â': case u'ä': c = QLatin1Char('a'); break;
        case u'è': case u'é': case u'ê': case u'ë': c = QLatin1Char('e'); break;
        case u'î': case u'ï': c = QLatin1Char('i'); break;
        case u'ô': case u'ö': c = QLatin1Char('o'); break;
        case u'ù': case u'û': case u'ü': c = QLatin1Char('u'); break;
        case u'ÿ': c = QLatin1Char('y'); break;
        default: break;
        }
    }
    return r.toUpper();
}

QString LibelleCompteCumul(const QString& Code, int Langue)
{
    const QString colonne = ColonneLibelleCompte(Langue);
    static const struct {
        const char* Code;
        const char16_t* Libelle;
    } KCumuls[] = {{"040D", u"Collectif fournisseurs débiteurs"},
                   {"040C", u"Collectif fournisseurs créditeurs"},
                   {"041D", u"Collectif clients débiteurs"},
                   {"041C", u"Collectif clients créditeurs"}};
    for (const auto& c : KCumuls)
        if (Code == QLatin1String(c.Code)) {
            QString lib41, inutile;
            // The label of collective account 41 shows how the dossier writes its labels. If it
            // equals its own unaccented capitals, the fixed label is capitalised too: "COLLECTIF
            // CLIENTS DEBITEURS". A missing or empty label keeps the mixed case. These four labels
            // do not depend on Langue.
            LireLibellesCompte(QStringLiteral("COLLECTIF"), QStringLiteral("41"), QStringLiteral("CPT_LIB"), lib41, inutile);
            const QString libelle = QString::fromUtf16(c.Libelle);
            const bool majuscules = !lib41.isEmpty() && lib41 == MajusculesSansAccents(lib41);
            return majuscules ? MajusculesSansAccents(libelle) : libelle;
        }
    // Drops the leading character and the one at position 3: "041C12" gives "41" and "12", hence
    // collective account "4112".
    const QString collectif = Code.mid(1, 2) + Code.mid(4);
    QString lib, libLangue;
    if (!LireLibellesCompte(QStringLiteral("COLLECTIF"), collectif, colonne, lib, libLangue))
        throw EGestion(QStringLiteral("Compte de cumul 0 \"%1\" inconnu !").arg(Code));
    // A blank translation is returned as it is, without the fallback LibelleCompte has.
    return libLangue;
}

QString ConvertirCobol(int Lg, Currency Montant) { return KWECobol::Convertir(Montant, Lg); }

bool EstDossierOuvert() { return !DataModuleBDDCommun()->EnregDossier().DOS_CODE.isEmpty(); }

bool ExisteEcritureSimulation()
{
    return KWEBdd::ExisteClause(KBaseComptaDossier, QStringLiteral("ECRITURE"),
                                QStringLiteral("WHERE (ECR_REF LIKE \"SIMU_*\")"));
}

// The entry of a folder whose name is Nom, case ignored; empty when none.
static QString EntreeSansCasseMillesime(const QString& Dossier, const QString& Nom, QDir::Filters Filtre)
{
    const QDir d(Dossier);
    // The comparison in code finds the entry on case-sensitive file systems too, and the path
    // returned carries the name as it is on disk.
    for (const QString& e : d.entryList(Filtre))
        if (e.compare(Nom, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    return QString();
}

int MillesimeEtat(const QString& NomEtat)
{
    const QString repEtat = QString(ParametrageCommun().RepEtat).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int y = QDate::currentDate().year();
    // The newest folder wins among next year and this year, with last year as the default. In
    // 2024, an existing folder 2025 is chosen before 2024.
    int annee = y - 1;
    if (!EntreeSansCasseMillesime(repEtat, QString::number(y + 1), QDir::Dirs).isEmpty())
        annee = y + 1;
    else if (!EntreeSansCasseMillesime(repEtat, QString::number(y), QDir::Dirs).isEmpty())
        annee = y;
    const QString dossier = EntreeSansCasseMillesime(repEtat, QString::number(annee), QDir::Dirs);
    // Steps back one year when the folder or the form in it is missing, without looking into the
    // older folder. In 2024, a folder 2025 lacking the form gives 2024; with none of the three
    // folders, the result is 2022.
    if (dossier.isEmpty() || EntreeSansCasseMillesime(dossier, NomEtat + QStringLiteral(".cde"), QDir::Files).isEmpty())
        --annee;
    return annee;
}

// ---- Currencies ----

QString LibelleMonnaie(QChar Monnaie)
{
    if (Monnaie == QLatin1Char('E'))
        return QStringLiteral("euros");
    if (Monnaie == QLatin1Char('F'))
        return QStringLiteral("francs");
    return QStringLiteral("?");
}

Currency ConvertirMonnaieALaDate(QChar Monnaie, TDateTime /*LaDate*/, Currency Montant)
{
    // Checked before the amount, so an unsupported currency raises even for zero.
    if (Monnaie != QLatin1Char('E') && Monnaie != QLatin1Char('F'))
        throw EGestion(QStringLiteral("Monnaie \"%1\" non supportée !").arg(Monnaie));
    if (Montant == Currency())
        return Currency();
    // Monnaie is the currency wanted: E divides an amount in francs, F multiplies an amount in
    // euros. The rate is fixed, so the date has no effect.
    return Monnaie == QLatin1Char('E') ? KWEFormater::ArrondiMonnetaire(Montant.ToDouble() / KTauxEuroFranc)
                                       : KWEFormater::ArrondiMonnetaire(Montant.ToDouble() * KTauxEuroFranc);
}

Currency ConvertirMonnaie(QChar Monnaie, Currency Montant) { return ConvertirMonnaieALaDate(Monnaie, Date(), Montant); }

double TauxDevise(const QString& CodeDevise, bool Exact, TDateTime LaDate)
{
    // Read through a statement of its own: the module's PARITES_JOUR dataset keeps its filter and
    // position.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT PARITES_JOUR_DATE, PARITES_JOUR_TAUX, PARITES_JOUR_TAUX_DIV "
                                                 "FROM PARITES_JOUR WHERE (PARITES_CODE = %1) ORDER BY PARITES_JOUR_DATE")
                                      .arg(KWEValSQLJet::Dialecte().Texte(CodeDevise)));
    struct TLigneTaux {
        double Jour, Taux, TauxDiv;
    };
    std::vector<TLigneTaux> lignes;
    for (; !q->Eof(); q->Next())
        lignes.push_back({JourExercice(q->Fields()[0]->AsDateTime()), q->Fields()[1]->AsFloat(), q->Fields()[2]->AsFloat()});
    // A rate of 0 means none was found; ConvertirDevise relies on it to raise its error.
    if (lignes.empty())
        return 0;
    const TLigneTaux* ligne = &lignes.front();
    // A currency with a single row uses that rate whatever the date, even when Exact is set.
    if (lignes.size() > 1) {
        const double jour = JourExercice(LaDate);
        if (Exact) {
            ligne = nullptr;
            for (const TLigneTaux& l : lignes)
                if (l.Jour == jour)
                    ligne = &l;
            if (!ligne)
                return 0;
        } else {
            // Finds the latest rate not after the day, which relies on the ORDER BY of the query.
            // With rates on days 10, 20 and 30, day 25 takes 20 and day 35 takes 30; day 5, before
            // them all, takes 10.
            size_t i = 0;
            while (i < lignes.size() && lignes[i].Jour < jour)
                ++i;
            if (i == lignes.size())
                i = lignes.size() - 1;
            if (jour < lignes[i].Jour && i > 0)
                --i;
            ligne = &lignes[i];
        }
    }
    return MultiDeviseDiv() ? ligne->TauxDiv : ligne->Taux;
}

Currency ConvertirDevise(QChar MonnaieDossier, QChar MonnaieSource, TDateTime LaDate, Currency Montant, double Taux)
{
    if (Montant == Currency())
        return Currency();
    if (MonnaieDossier == MonnaieSource)
        return Montant;
    // Francs use the fixed rate, and a Taux given by the caller is ignored.
    if (MonnaieSource == QLatin1Char('F'))
        return KWEFormater::ArrondiMonnetaire(Montant.ToDouble() / KTauxEuroFranc);
    // A Taux of 0 asks for the stored rate, with the nearest earlier day accepted.
    if (Taux == 0)
        Taux = TauxDevise(QString(MonnaieSource), false, LaDate);
    if (Taux == 0)
        throw EGestion(QStringLiteral("Monnaie \"%1\" non gérée !").arg(MonnaieSource));
    // A rate given by the caller must suit the mode in force, as TauxDevise does for stored ones:
    // 100 becomes 80 with 1.25 when dividing, and with 0.8 when multiplying.
    return MultiDeviseDiv() ? KWEFormater::ArrondiMonnetaire(Montant.ToDouble() / Taux)
                            : KWEFormater::ArrondiMonnetaire(Montant.ToDouble() * Taux);
}
