// Flat routines and lists of U_UtilsDivers.
#include "core/U_UtilsDivers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One row of the table: espaces is passed as the second argument of EstNumerique and allows blanks
// inside the number, while nom only labels a failure.
struct CasNumerique {
    const char* nom;
    QString texte;
    bool espaces;
    bool attendu;
};

TEST(UtilsDiversEstNumerique, TableDeCas)
{
    // The decimal separator is read from the settings in force, so the French ones must be
    // installed before the first call.
    ScopedFormatSettings fr(TFormatSettings::French());
    // Blanks around the text are ignored whatever the flag says; blanks inside need the flag. With
    // it, "- 5" is accepted although the blank follows the sign. A lone dash between blanks has no
    // digit and is refused, and empty text is never a number, even with blanks allowed.
    const std::vector<CasNumerique> cas = {
        {"negatif_decimal", QStringLiteral("-12,5"), false, true},
        {"blanc_interieur_refuse", QStringLiteral("1 000"), false, false},
        {"blanc_interieur_accepte", QStringLiteral("1 000"), true, true},
        {"tiret_seul_entoure_de_blancs", QStringLiteral("  -  "), false, false},
        {"vide", QString(), true, false},
        {"blancs_autour_ignores", QStringLiteral("  42 "), false, true},
        {"point_pas_separateur_francais", QStringLiteral("12.5"), false, false},
        {"tiret_au_milieu", QStringLiteral("12-5"), false, false},
        {"lettre", QStringLiteral("12a"), false, false},
        {"blanc_apres_tiret", QStringLiteral("- 5"), true, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(EstNumerique(c.texte, c.espaces), c.attendu) << c.nom;
}

TEST(UtilsDiversEstNumerique, VideOuNumerique)
{
    ScopedFormatSettings fr(TFormatSettings::French());
    // Text made only of blanks passes here, although EstNumerique refuses an empty text.
    EXPECT_TRUE(EstVideOuNumerique(QStringLiteral("   ")));
    EXPECT_TRUE(EstVideOuNumerique(QStringLiteral("3,25")));
    // Inner blanks are refused, as when EstNumerique is called with espaces false.
    EXPECT_FALSE(EstVideOuNumerique(QStringLiteral("1 000")));
    EXPECT_FALSE(EstVideOuNumerique(QStringLiteral("abc")));
}

TEST(UtilsDiversEstNumerique, SuitLeSeparateurDecimalDuReglage)
{
    TFormatSettings en = TFormatSettings::French();
    // Only the separator differs from the French settings, so the reversed results below can come
    // from nothing else.
    en.DecimalSeparator = QLatin1Char('.');
    ScopedFormatSettings s(en);
    EXPECT_TRUE(EstNumerique(QStringLiteral("12.5"), false));
    EXPECT_FALSE(EstNumerique(QStringLiteral("12,5"), false));
}

TEST(UtilsDiversSQL, PreparationsDeTextes)
{
    // The value obtained is computed while the table is being built, so all the functions run
    // before the first comparison, and an exception in one of them ends the test with no row
    // checked.
    struct Cas {
        const char* nom;
        QString obtenu;
        QString attendu;
    };
    // For Jet a quote is doubled, the wildcards #, * and ? are put in brackets, and a colon
    // becomes a space. For MySQL the escape is a backslash: only the quote character given is
    // escaped, so an apostrophe stays as it is when the delimiter is a double quote, and % and _
    // are escaped only when the last argument is true. AjouterGuillemets doubles inner quotes,
    // while EntreGuillemets merely wraps the text and leaves them alone.
    const std::vector<Cas> cas = {
        {"jet", PreparerChaineSQLJet(QStringLiteral("a\"b#c:d")), QStringLiteral("a\"\"b[#]c d")},
        {"jet_jokers", PreparerChaineSQLJet(QStringLiteral("*?")), QStringLiteral("[*][?]")},
        {"mysql_apostrophe_jokers",
         PreparerChaineSQLMySQL(QStringLiteral("a\\b'c%d_e"), QStringLiteral("'"), true),
         QStringLiteral("a\\\\b\\'c\\%d\\_e")},
        {"mysql_sans_jokers",
         PreparerChaineSQLMySQL(QStringLiteral("50%_'"), QStringLiteral("\""), false),
         QStringLiteral("50%_'")},
        {"mysql_literal", ChaineSQLMySQL(QStringLiteral("x\"y")), QStringLiteral("\"x\\\"y\"")},
        {"ajouter_guillemets", AjouterGuillemets(QStringLiteral("x\"y")),
         QStringLiteral("\"x\"\"y\"")},
        {"entre_guillemets", EntreGuillemets(QStringLiteral("x\"y")), QStringLiteral("\"x\"y\"")},
        {"valeur_vide", ValeurOuGuillemetsVides(QString()), QStringLiteral("\"\"")},
        {"valeur_pleine", ValeurOuGuillemetsVides(QStringLiteral("v")), QStringLiteral("v")},
        {"soulignes", RemplacerSoulignesParEspaces(QStringLiteral("a_b__c")),
         QStringLiteral("a b  c")},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.obtenu, c.attendu) << c.nom;
}

TEST(UtilsDiversTextes, RemplacerChaine)
{
    QString s = QStringLiteral("aXbXc");
    // With the last argument false only the first X goes, and aXbXc becomes abXc. The result is
    // nevertheless 2, so it must not be read as the number of replacements made.
    EXPECT_EQ(RemplacerChaine(s, QStringLiteral("X"), QString(), false), 2);
    EXPECT_EQ(s, QStringLiteral("abXc"));

    QString t = QStringLiteral("aXbxc");
    // The search respects case: the lowercase x stays, and the result is 1.
    EXPECT_EQ(RemplacerChaine(t, QStringLiteral("X"), QStringLiteral("--"), true), 1);
    EXPECT_EQ(t, QStringLiteral("a--bxc"));

    QString u = QStringLiteral("abc");
    // When nothing is found the result is 0 and the text is left untouched.
    EXPECT_EQ(RemplacerChaine(u, QStringLiteral("z"), QStringLiteral("y"), true), 0);
    EXPECT_EQ(u, QStringLiteral("abc"));
}

TEST(UtilsDiversTextes, IndexDansTableauEtParametreURL)
{
    // Two entries differ only in case, so the flag decides the answer: index 2 when case counts,
    // index 1, the first match, when it does not.
    const QStringList t = {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Beta")};
    EXPECT_EQ(IndexDansTableau(QStringLiteral("Beta"), t, true), 2);
    EXPECT_EQ(IndexDansTableau(QStringLiteral("Beta"), t, false), 1);
    EXPECT_EQ(IndexDansTableau(QStringLiteral("gamma"), t, false), -1);

    const QString url = QStringLiteral("https://h.example/p?a=1&UUID=xy&v=k=z");
    // The parameter name is matched without regard to case.
    EXPECT_EQ(ObtenirParametreURL(url, QStringLiteral("uuid")), QStringLiteral("xy"));
    // The value starts after the first equals sign, so a second one belongs to it: v=k=z gives
    // k=z.
    EXPECT_EQ(ObtenirParametreURL(url, QStringLiteral("v")), QStringLiteral("k=z"));
    EXPECT_EQ(ObtenirParametreURL(url, QStringLiteral("absent")), QString());
    // An address with no query gives empty text, just like a missing parameter.
    EXPECT_EQ(ObtenirParametreURL(QStringLiteral("https://h.example/p"), QStringLiteral("a")),
              QString());
}

TEST(UtilsDiversDates, JoursDuMoisEtFinDeMois)
{
    struct Cas {
        int mois, annee, jours;
    };
    // February covers the whole leap year rule: 1900 is divisible by 100 but not by 400 and has 28
    // days, 2000 is divisible by 400 and has 29, and 2024 is divisible by 4 and has 29.
    for (const Cas c : {Cas{2, 1900, 28}, Cas{2, 2000, 29}, Cas{2, 2024, 29}, Cas{2, 2023, 28},
                        Cas{4, 2023, 30}, Cas{12, 2023, 31}, Cas{1, 2023, 31}})
        EXPECT_EQ(NbJoursMois(c.mois, c.annee), c.jours) << c.mois << "/" << c.annee;
    // A month outside 1 to 12 raises; it does not roll over into a neighbouring year.
    EXPECT_THROW(NbJoursMois(13, 2023), ERangeError);
    EXPECT_THROW(NbJoursMois(0, 2023), ERangeError);

    EXPECT_TRUE(EstFinDeMois(EncodeDate(2023, 4, 30)));
    EXPECT_FALSE(EstFinDeMois(EncodeDate(2023, 4, 29)));
    EXPECT_TRUE(EstFinDeMois(EncodeDate(2024, 2, 29)));
}

TEST(UtilsDiversDates, ConvertirChaineEnDate)
{
    ScopedFormatSettings fr(TFormatSettings::French());
    EXPECT_EQ(ConvertirChaineEnDate(QStringLiteral("14/07/2023")), EncodeDate(2023, 7, 14));
    // Empty and unreadable text both give 0.0 without an exception, so a caller has to treat 0 as
    // "no date".
    EXPECT_EQ(ConvertirChaineEnDate(QString()), 0.0);
    EXPECT_EQ(ConvertirChaineEnDate(QStringLiteral("pas une date")), 0.0);
    EXPECT_EQ(ConvertirBooleenEnEntier(true), 1);
    EXPECT_EQ(ConvertirBooleenEnEntier(false), 0);
}

TEST(UtilsDiversFichiers, ChercherCompterEtTaille)
{
    // The folder and its contents are deleted when this object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kwetest::WriteFile(dir.filePath(QStringLiteral("b.csv")), "12345");
    kwetest::WriteFile(dir.filePath(QStringLiteral("A.CSV")), "");
    kwetest::WriteFile(dir.filePath(QStringLiteral("c.txt")), "x");
    // A folder whose name matches the mask; without it the test could not show that folders are
    // left out.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.csv")));

    TStringList liste;
    ChercherFichiers(dir.path(), QStringLiteral("*.csv"), liste);
    // The indexes below need two entries, so a wrong count must end the test here.
    ASSERT_EQ(liste.Count(), 2);   // the folder d.csv is not a file
    // The mask is *.csv, yet A.CSV is found: the extension matches in either case. It also comes
    // before b.csv.
    EXPECT_TRUE(liste[0].endsWith(QStringLiteral("A.CSV")));
    EXPECT_TRUE(liste[1].endsWith(QStringLiteral("b.csv")));
    EXPECT_EQ(CompterFichiers(dir.path(), QStringLiteral("*.csv")), 2);
    EXPECT_EQ(CompterFichiers(dir.path(), QStringLiteral("*.pdf")), 0);

    EXPECT_EQ(TailleFichier(dir.filePath(QStringLiteral("b.csv"))), 5);
    // Zero is a genuine size, that of an empty file, so a missing file or a folder must raise and
    // not return 0.
    EXPECT_EQ(TailleFichier(dir.filePath(QStringLiteral("A.CSV"))), 0);
    EXPECT_THROW(TailleFichier(dir.filePath(QStringLiteral("absent.csv"))), EInOutError);
    EXPECT_THROW(TailleFichier(dir.filePath(QStringLiteral("d.csv"))), EInOutError);
}

TEST(UtilsDiversRenvois, MemesResultatsQueLaCible)
{
    ScopedFormatSettings fr(TFormatSettings::French());
    // The expected value comes from the target function itself, so the test checks that the call
    // is passed on, not how the amount looks.
    EXPECT_EQ(FormaterNombre(atcMonnetaire, 1234.5), KWEFormater::Nombre(1234.5, atcMonnetaire));
    EXPECT_EQ(FormaterNombre(atcMonnetaireSansZero, 0), KWEFormater::Nombre(0, atcMonnetaireSansZero));
    // Positions start at 1, so b, the second letter, gives 2.
    EXPECT_EQ(PosIgnoreCase(QStringLiteral("B"), QStringLiteral("abc")), 2);
    QString s = QStringLiteral("0;page.htm#ancre");
    // The element is returned, and both it and its separator are cut from s, so repeated calls
    // walk through the text.
    EXPECT_EQ(ExtraireEltSyntaxical(s, QLatin1Char(';')), QStringLiteral("0"));
    EXPECT_EQ(s, QStringLiteral("page.htm#ancre"));
    EXPECT_EQ(ConvertirEnEntier(QStringLiteral("42")), 42);
    // Digits followed by other characters raise; the leading 4 is not returned as a partial
    // result.
    EXPECT_THROW(ConvertirEnEntier(QStringLiteral("4x2")), EConvertError);
    EXPECT_EQ(SeparateurListe(), QStringLiteral(";"));
}

TEST(UtilsDiversRenvois, TexteDUnRTF)
{
    EXPECT_EQ(ConvertirRTFEnTexte(QString()), QString());
    // A \par becomes a CR LF, except that the last one leaves no line break at the end. Braces and
    // \b vanish, and so does the single space that ends a control word.
    EXPECT_EQ(ConvertirRTFEnTexte(QStringLiteral("{\\rtf1\\ansi Bonjour\\par {\\b le} monde\\par}")),
              QStringLiteral("Bonjour\r\nle monde"));
}

// ---------------------------------------------------------------- lists

TEST(UtilsDiversListes, CleValeur)
{
    ScopedFormatSettings fr(TFormatSettings::French());
    TCleValeur l;
    l.Ajouter(QStringLiteral("A"), QStringLiteral("1"));
    l.Ajouter(QStringLiteral("B"), QStringLiteral("2"));
    l.Ajouter(QStringLiteral("A"), QStringLiteral("3"));
    ASSERT_EQ(l.Count(), 2);
    // Adding a key that exists drops the old entry and puts the new one at the end, so B=2 moves
    // up to index 0 and A=3 follows it.
    EXPECT_EQ(l[0], QStringLiteral("B=2"));
    EXPECT_EQ(l[1], QStringLiteral("A=3"));
    EXPECT_EQ(l.ValeurCle(QStringLiteral("absent")), QString());
    EXPECT_TRUE(l.CleExiste(QStringLiteral("B")));

    l.Ajouter(QStringLiteral("M"), Currency::FromRaw(125000));
    // An amount is kept as text with the decimal separator in force, and must be read back under
    // the same settings: raw 125000 is stored as 12,5.
    EXPECT_EQ(l.ValeurCle(QStringLiteral("M")), QStringLiteral("12,5"));
    EXPECT_EQ(l.ValeurCleCurrency(QStringLiteral("M")), Currency::FromRaw(125000));
    l.Modifier(QStringLiteral("L"), QStringLiteral("lettres"));
    // Text that is not an amount gives 0 and no exception, as does an absent key; CleExiste is
    // needed to tell a missing key from a zero amount.
    EXPECT_EQ(l.ValeurCleCurrency(QStringLiteral("L")), Currency(0));
    EXPECT_EQ(l.ValeurCleCurrency(QStringLiteral("absent")), Currency(0));

    l.Supprimer(QStringLiteral("B"));
    EXPECT_FALSE(l.CleExiste(QStringLiteral("B")));
    l.SupprimerTout();
    EXPECT_EQ(l.Count(), 0);
}

TEST(UtilsDiversListes, JoignableJoindre)
{
    // In parentheses, the two strings are a text and the separator on which it is split.
    TStringListJoignable l(QStringLiteral("a;b;c"), QStringLiteral(";"));
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Joindre(QStringLiteral(", ")), QStringLiteral("a, b, c"));
    // With two strings the first is a format applied to each element, %s being replaced by its
    // text, and the second is the separator.
    EXPECT_EQ(l.Joindre(QStringLiteral("'%s'"), QStringLiteral(",")), QStringLiteral("'a','b','c'"));
    EXPECT_EQ(l.Joindre([](const QString& x) { return x.toUpper(); }, QStringLiteral("|")),
              QStringLiteral("A|B|C"));
    EXPECT_EQ(l.JoindrePourInSQL(false), QStringLiteral("a,b,c"));

    // The braces matter: both strings become elements here, and neither is taken as a separator.
    TStringListJoignable g{QStringLiteral("x\"y"), QStringLiteral("z")};
    EXPECT_EQ(g.JoindrePourInSQL(true), QStringLiteral("\"x\"\"y\",\"z\""));
    // An empty list joins to empty text.
    EXPECT_EQ(TStringListJoignable().Joindre(QStringLiteral(",")), QString());
}

TEST(UtilsDiversListes, PagesParcourir)
{
    // Each expected page is written as number/total:elements, with page numbers starting at 1.
    struct Cas {
        const char* nom;
        int lignes;
        int taille;
        QStringList pagesAttendues;
    };
    // The total is rounded up, so 3 lines by 2 make 2 pages and the last holds a single line. With
    // a size of zero or less, or an empty list, the callback is not called at all.
    const std::vector<Cas> cas = {
        {"taille_1", 3, 1, {QStringLiteral("1/3:l0"), QStringLiteral("2/3:l1"), QStringLiteral("3/3:l2")}},
        {"taille_2_derniere_courte", 3, 2, {QStringLiteral("1/2:l0,l1"), QStringLiteral("2/2:l2")}},
        {"taille_0", 3, 0, {}},
        {"negative", 3, -4, {}},
        {"liste_vide", 0, 5, {}},
        {"une_page_large", 2, 10, {QStringLiteral("1/1:l0,l1")}},
    };
    for (const auto& c : cas) {
        TStringListJoignable l;
        for (int i = 0; i < c.lignes; ++i)
            l.Add(QStringLiteral("l%1").arg(i));
        QStringList pages;
        l.PagesParcourir(
            [&pages](TStringListJoignable& p, int no, int tot, const QString& fmt) {
                // During the walk, joining p covers the current page only. The empty format passed
                // to PagesParcourir arrives as fmt and leaves the elements as they are.
                pages << QStringLiteral("%1/%2:%3").arg(no).arg(tot).arg(p.Joindre(fmt, QStringLiteral(",")));
            },
            QString(), c.taille);
        EXPECT_EQ(pages, c.pagesAttendues) << c.nom;
        // A list of n lines joins with n - 1 commas; the max covers the empty list, where that
        // would be -1.
        EXPECT_EQ(l.Joindre(QStringLiteral(",")).count(QLatin1Char(',')), std::max(0, c.lignes - 1))
            << c.nom << ": the joins cover the whole list again after the walk";
    }
}

TEST(UtilsDiversListes, PagesDeMilleLignes)
{
    TStringListJoignable l;
    for (int i = 0; i < 2500; ++i)
        l.Add(QString::number(i));
    std::vector<int> tailles;
    l.PagesParcourir([&tailles](TStringListJoignable& p, int, int, const QString&) {
        // The page size is read from the joined text: the elements are plain digits, so a split on
        // commas yields one part for each.
        tailles.push_back(int(p.JoindrePourInSQL(false).split(QLatin1Char(',')).size()));
    }, QString(), 1000);
    EXPECT_EQ(tailles, (std::vector<int>{1000, 1000, 500}));
}

TEST(UtilsDiversListes, Montants)
{
    TListeMontants l;
    l.Ajouter(Currency(1));
    l.Ajouter(Currency(3));
    // Inserting at 1 pushes the amount 3 from index 1 to index 2.
    l.Inserer(1, Currency(2));
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.LMontants(1), Currency(2));
    // Raw 5 is 0.0005, so the fourth decimal must survive storage.
    l.EMontants(2, Currency::FromRaw(5));
    EXPECT_EQ(l.LMontants(2), Currency::FromRaw(5));
    TListeMontants copie;
    // This amount must disappear, since Copier replaces what the destination held.
    copie.Ajouter(Currency(99));
    l.Copier(copie);
    ASSERT_EQ(copie.Count(), 3);
    EXPECT_EQ(copie.LMontants(0), Currency(1));
    l.Supprimer(0);
    EXPECT_EQ(l.LMontants(0), Currency(2));
    // After the deletion two amounts remain, at 0 and 1, so index 2 is out of range.
    EXPECT_THROW(l.LMontants(2), EListError);
    EXPECT_THROW(l.Inserer(5, Currency(1)), EListError);
    l.ToutSupprimer();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(copie.Count(), 3);
}

TEST(UtilsDiversListes, Entiers)
{
    TListeEntier l;
    l.Ajouter(4);
    l.Ajouter(8);
    l.Ajouter(4);
    // The value 4 is stored twice and the first index is returned; -1 means not found.
    EXPECT_EQ(l.Trouver(4), 0);
    EXPECT_EQ(l.Trouver(7), -1);
    EXPECT_EQ(l.EnChaine(QLatin1Char(';')), QStringLiteral("4;8;4"));
    TListeEntier d;
    l.Copier(d);
    EXPECT_EQ(d.EnChaine(QLatin1Char(',')), QStringLiteral("4,8,4"));
}

}   // namespace
