/*
 * Sends the schedules of each tax to the progress board, each due date paired with the filing that
 * answers it. A function declares its family and codes to the dialogue, sets a filter on the
 * shared list of filings, then searches that list for each due date and sends the result, found or
 * not. The filter belongs to Envois and outlasts the call, so the order of filters, searches and
 * calls matters. Dates typed in forms pass through LireDateFormulaire and serve as completion
 * dates where no filing can tell.
 */
#include "accounting/avancement/U_AvancementCompta_Declarations.h"

namespace {

// Trouve is null when the search found nothing; the due date is sent all the same, so the board
// also shows what has not been filed.
void Envoyer(oxa::TAvancementOxaClientBase& D, const TEcheanceDeclaration& E, const TEnvoiEDI* Trouve)
{
    EnvoyerDeclaration(D, E.Code, E.Echeance, TSuiviEnvoi::Lire(Trouve));
}

// These are the regimes for which EcheancesTVA appends an annual return; the two lists must change
// together, or the annual search would start from the wrong filter.
bool EstAcompteTVA(const QString& R) { return R == QLatin1String("ST") || R == QLatin1String("AST") || R == QLatin1String("ADT"); }

}   // namespace

void AlimenterEcheancesTVA(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& R,
                           const QString& Plan, const std::function<QString(int, int)>& JourLigne)
{
    // The filter is set before the empty-code exit below, so even a regime with nothing to declare
    // changes the state of Envois.
    if (EstAcompteTVA(R))
        Envois.Filtrer(QStringLiteral("GET_TYPE_DECL"), {QStringLiteral("A")});
    else
        Envois.Filtrer(QString(), {});
    const QString code = CodeTVARegime(R);
    if (code.isEmpty())
        return;
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-TVA"), {code});
    bool annuelle = false;
    for (const auto& e : EcheancesTVA(Ex, R, Plan, JourLigne)) {
        // The first code that differs from the periodic one marks the start of the annual returns.
        // Filter and code are switched once, before that entry is searched, which works because
        // EcheancesTVA lists every instalment ahead of the annual returns.
        if (e.Code != code && !annuelle) {
            annuelle = true;
            Envois.Filtrer(QStringLiteral("GET_TYPE_DECL"), {QStringLiteral("N"), QStringLiteral("G")});
            DeclarerCodeDeclaration(D, QStringLiteral("CE_EDI-TVA"), e.Code);
        }
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeEdi == QLatin1String("T") && f.Periode == e.Periode; }));
    }
}

void AlimenterEcheancesLiasses(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& Code,
                               bool AvecTableauxOG)
{
    // Removes whatever filter an earlier call left; the destination is therefore tested in the
    // search itself, whereas the OG search below leaves it to its filter.
    Envois.Filtrer(QString(), {});
    if (!Code.isEmpty()) {
        DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-LIA"), {Code});
        for (const auto& e : EcheancesLiasse(Ex, Code))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeEdi == QLatin1String("F") && f.IdentDest == QLatin1String("DGI") && f.Periode == e.Periode;
                    }));
    }
    // Independent of Code: a dossier without a tax return code can still send its OG tables.
    if (AvecTableauxOG) {
        Envois.Filtrer(QStringLiteral("GET_IDENT_DEST"), {QStringLiteral("OGA*")});
        DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-LIA"), {QStringLiteral("Tableaux OG")});
        for (const auto& e : EcheancesTableauxOG(Ex))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeEdi == QLatin1String("F") && f.Periode == e.Periode; }));
    }
}

void AlimenterEcheancesIS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex)
{
    // These texts must match, accents included, the codes EcheancesIS builds from "2571 - " and
    // the rank.
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-IS"),
                               {u"2571 - 1er acompte"_qs, u"2571 - 2ème acompte"_qs, u"2571 - 3ème acompte"_qs, u"2571 - 4ème acompte"_qs,
                                u"2572"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("IS*")});
    for (const auto& e : EcheancesIS(Ex)) {
        // The balance entry carries a vintage and a null period, so comparing periods would not
        // identify it. The instalments carry the rank in TypeDecl and the first day of their
        // month.
        if (e.Code == QLatin1String("2572"))
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeDecl == QLatin1String("S") && f.TypeEdi == QLatin1String("P") && f.Millesime == e.Millesime;
                    }));
        else
            Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                        return f.TypeDecl == e.TypeDecl && f.TypeEdi == QLatin1String("P") && f.Periode == e.Periode;
                    }));
    }
}

void AlimenterEcheancesTS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, int Rythme)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-TS"), {});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("TS*")});
    QString declare;
    for (const auto& e : EcheancesTS(Ex, Rythme)) {
        // Codes are declared as they first appear. EcheancesTS groups its entries, periodic ones
        // first and annual ones last, so each code is declared once, and a code without any due
        // date in S..L is not declared at all.
        if (e.Code != declare) {
            declare = e.Code;
            DeclarerCodeDeclaration(D, QStringLiteral("CE_EDI-TS"), e.Code);
        }
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                    return f.TypeDecl == e.TypeDecl && f.TypeEdi == QLatin1String("P") && f.Periode == e.Periode;
                }));
    }
}

void AlimenterEcheancesTGAP(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& ValeurROF)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI_TGA"), {u"TGAP(2020) - acompte"_qs, u"TGAPD(2020)"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {ValeurROF});
    // The period compared is the due date, so the instalment of 2023 is matched by a filing whose
    // period is 31/10/2023.
    for (const auto& e : EcheancesTGAP(Ex))
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) { return f.TypeDecl == e.TypeDecl && f.Periode == e.Periode; }));
}

void AlimenterEcheancesTVVI(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI_TVV"), {u"TVVI(2746)"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("TVVI*")});
    for (const auto& e : EcheancesTVVI(Ex))
        Envoyer(D, e, Envois.Chercher([&](const TEnvoiEDI& f) {
                    return f.TypeDecl == QLatin1String("D") && f.TypeEdi == QLatin1String("P") && f.Millesime == e.Millesime;
                }));
}

// Accepts 05/03/2024 as well as 5/3/2024, blanks around it ignored. An empty text or an impossible
// date such as 31/02/2024 gives a null date, which callers must test before formatting.
QDate LireDateFormulaire(const QString& Texte)
{
    const QString t = Texte.trimmed();
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

void AlimenterEcheancesCET(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, Currency ChiffreAffairesN1,
                           const QStringList& Dates1447, const std::function<QString(int)>& Date1327,
                           const std::function<QString(int)>& Date1332)
{
    // A turnover of exactly 500000 passes. Below it the function leaves before declaring the
    // family or touching the filter, so nothing of this tax reaches the board.
    if (ChiffreAffairesN1 < Currency(500000))
        return;
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-CET"),
                               {u"1329AC - 1er acompte"_qs, u"1329AC - 2nd acompte"_qs, u"1329DEF"_qs, u"1330CVAE"_qs, u"1447/1447M"_qs,
                                u"1327/1327S"_qs, u"1332/1332S"_qs});
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("CVAE*")});
    const auto chercher = [&](const char* TypeEdi, const char* TypeDecl, const QDate& Periode) {
        return Envois.Chercher([&](const TEnvoiEDI& f) {
            return f.TypeEdi == QLatin1String(TypeEdi) && f.TypeDecl == QLatin1String(TypeDecl) && f.Periode == Periode;
        });
    };
    // DateRealisation has two kinds of absence: left out, the follow-up of the filing stands
    // alone; for the forms sent without a filing an explicit text is passed, empty when no date is
    // known. The search is an argument, so it runs even if the due date is then dropped.
    const auto envoyer = [&](const QString& Code, const QDate& Echeance, const TEnvoiEDI* Trouve,
                             const std::optional<QString>& DateRealisation = std::nullopt) {
        if (Ex.EstAEnvoyer(Echeance))
            EnvoyerDeclaration(D, Code, Echeance, TSuiviEnvoi::Lire(Trouve), DateRealisation);
    };
    const auto dateTexte = [](const QString& Texte) {
        const QDate d = LireDateFormulaire(Texte);
        return d.isValid() ? FormaterAAAAMMJJ(d) : QString();
    };
    for (int y : Ex.AnneesBoucle()) {
        envoyer(u"1329AC - 1er acompte"_qs, QDate(y, 6, 15), chercher("P", "1", QDate(y, 6, 1)));
        envoyer(u"1329AC - 2nd acompte"_qs, QDate(y, 9, 15), chercher("P", "2", QDate(y, 9, 1)));
        const TEnvoiEDI* def = chercher("P", "D", QDate(y, 1, 1));
        // The filing may carry 1 January of either year; the one of y wins when both exist.
        if (!def)
            def = chercher("P", "D", QDate(y + 1, 1, 1));
        const QDate avril(y + 1, 4, 30);
        envoyer(u"1329DEF"_qs, avril, def);
        envoyer(u"1330CVAE"_qs, avril, chercher("F", "V", QDate(y, 1, 1)));
        QString fait1447;
        for (const QString& t : Dates1447) {
            const QDate d = LireDateFormulaire(t);
            // The window runs from 01/05/y to 30/04 of the next year, so successive loop years do
            // not overlap and a date counts once: 30/04/2024 belongs to 2023, 01/05/2024 to 2024.
            // The first match in list order is kept, not the latest.
            if (d.isValid() && QDate(y, 5, 1) <= d && d <= avril) {
                fait1447 = FormaterAAAAMMJJ(d);
                break;
            }
        }
        envoyer(u"1447/1447M"_qs, avril, nullptr, fait1447);
        const QDate decembre(y + 1, 12, 31);
        // The callback may be empty, and calling an empty std::function would throw.
        envoyer(u"1327/1327S"_qs, decembre, nullptr, dateTexte(Date1327 ? Date1327(y) : QString()));
        envoyer(u"1332/1332S"_qs, decembre, nullptr, dateTexte(Date1332 ? Date1332(y) : QString()));
    }
    Envois.IndexCroissant();
}

void AlimenterEcheancesDAS2(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QStringList& FaitLe)
{
    // Dates more than two years before S are ignored: with S on 01/01/2023, a form signed before
    // 01/01/2021 does not count. The first acceptable date in list order is used.
    const QDate limite = DateRaccourcie(Ex.Debut.year() - 2, Ex.Debut.month(), Ex.Debut.day());
    QDate fd;
    for (const QString& texte : FaitLe) {
        const QDate d = LireDateFormulaire(texte);
        if (d.isValid() && d >= limite) {
            fd = d;
            break;
        }
    }
    // Without an acceptable date the dossier is taken as having no DAS2, and the family is not
    // declared either.
    if (!fd.isValid())
        return;
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-D2"), {u"DAS2"_qs});
    // Null stands for a 31 December closing, whose due date depends on the loop year. Any other
    // closing has a single one, 90 days after E: 30/06/2024 gives 28/09/2024.
    const QDate due = (Ex.Fin.month() == 12 && Ex.Fin.day() == 31) ? QDate() : Ex.Fin.addDays(90);
    for (int y : Ex.AnneesBoucle()) {
        const QDate echeance = due.isValid() ? due : QDate(y + 1, 4, 30);
        const QDate p1 = DateRaccourcie(echeance.year() - 1, echeance.month(), echeance.day());
        // The lower bound is excluded and the upper one included, so a date falling on a due date
        // counts for that year alone: 30/04/2024 accepts 01/05/2023 to 30/04/2024.
        const QString faitLe = (p1 < fd && fd <= echeance) ? FormaterAAAAMMJJ(fd) : QString();
        const QDate periode = DateRaccourcie(y, Ex.Fin.month(), Ex.Fin.day());
        // No filter is set in this function; the search runs under the one in force when it is
        // called.
        const TEnvoiEDI* trouve = Envois.Chercher([&](const TEnvoiEDI& f) {
            return f.TypeDecl == QLatin1String("D") && f.TypeEdi == QLatin1String("A") && f.Periode == periode;
        });
        if (Ex.EstAEnvoyer(echeance))
            EnvoyerDeclaration(D, u"DAS2"_qs, echeance, TSuiviEnvoi::Lire(trouve), faitLe);
    }
}

void AlimenterEcheancesTVS(oxa::TAvancementOxaClientBase& D, const TExerciceAvancement& Ex, const std::function<int(int)>& NbExercices,
                           const QString& FaitLe)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-TVS"), {u"TVS(2855)"_qs});
    const QDate reforme(2016, 10, 1);
    for (int y : Ex.AnneesBoucle()) {
        const QDate d0 = DateRaccourcie(y, Ex.Debut.month(), Ex.Debut.day());
        const bool apres = d0 >= reforme;
        // The regime is chosen by the start of the fiscal year moved to y. A start on 01/01 gives
        // 30/11/2016 for 2016 and 15/01/2018 for 2017; a start on 01/10 sends 2016 to 15/01/2018
        // as well, instead of January 2017.
        const QDate echeance = apres ? (y == 2016 ? QDate(2018, 1, 15) : QDate(y + 1, 1, 15)) : QDate(y, 11, 30);
        QString faitLe;
        // A non-zero count marks the year as done even if the form's date is unreadable: a default
        // date in y then replaces it, 30/09 before the change and 30/11 after. A zero count leaves
        // the text empty.
        if (NbExercices && NbExercices(y) != 0) {
            const QDate d = LireDateFormulaire(FaitLe);
            faitLe = FormaterAAAAMMJJ(d.isValid() ? d : (apres ? QDate(y, 11, 30) : QDate(y, 9, 30)));
        }
        if (Ex.EstAEnvoyer(echeance))
            EnvoyerDeclaration(D, u"TVS(2855)"_qs, echeance, TSuiviEnvoi{}, faitLe);
    }
}

void AlimenterEcheancesDividendes(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex,
                                  const std::function<QDate(int)>& DateEDI2561, const QList<QDate>& Paiements)
{
    DeclarerFamilleDeclaration(D, QStringLiteral("CE_EDI-DIV"), {u"DIV(2561)"_qs});
    for (int y : Ex.AnneesBoucle()) {
        const QDate echeance(y + 1, 2, 15);
        const QDate genere = DateEDI2561 ? DateEDI2561(y) : QDate();
        const QDate periode = DateRaccourcie(y, Ex.Fin.month(), Ex.Fin.day());
        // This search must stay ahead of the "RCM*" filter below, which is meant for the 2777
        // filings only.
        const TEnvoiEDI* trouve = Envois.Chercher([&](const TEnvoiEDI& f) {
            return f.TypeEdi == QLatin1String("A") && f.IdentDest == QLatin1String("I") && f.Periode == periode;
        });
        if (Ex.EstAEnvoyer(echeance))
            EnvoyerDeclaration(D, u"DIV(2561)"_qs, echeance, TSuiviEnvoi::Lire(trouve),
                               genere.isValid() ? FormaterAAAAMMJJ(genere) : QString());
    }
    Envois.Filtrer(QStringLiteral("GET_ROF"), {QStringLiteral("RCM*")});
    DeclarerCodeDeclaration(D, QStringLiteral("CE_EDI-DIV"), u"DIV(2777)"_qs);
    for (const QDate& paiement : Paiements) {
        int a = paiement.year(), m = paiement.month();
        // The carry matters for December: a payment on 20/12/2023 falls due on 15/01/2024. Each
        // payment gives its own entry, and its filing must bear the exact payment date, not the
        // first of the month.
        AjouterMois(a, m, 1);
        const QDate echeance(a, m, 15);
        const TEnvoiEDI* trouve = Envois.Chercher([&](const TEnvoiEDI& f) {
            return f.TypeDecl == QLatin1String("D") && f.TypeEdi == QLatin1String("P") && f.Periode == paiement;
        });
        if (Ex.EstAEnvoyer(echeance))
            EnvoyerDeclaration(D, u"DIV(2777)"_qs, echeance, TSuiviEnvoi::Lire(trouve));
    }
}
