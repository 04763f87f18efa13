// Requests to the document-management program and the reading of its responses: the request
// file byte for byte, the names of the response files, criteria texts, typed values and the
// tags read from responses.
#include "clientservice/ged/U_UtilsGed.h"
#include "common/U_ListeAppli.h"
#include "core/U_XML.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ged {
namespace {
// CLIENT (a name holding "&" and an accented letter), RECUP_DOC and FERME.
void RemplirDemandeUtilsGedTest(TListeAction& actions)
{
    // The order of the calls is the order of the file: actions as they are added, and within each
    // one the parameters block before the rubrics block.
    TAction& client = actions.Ajouter(aGererClient);
    // A typed value brings its own tag: vtmCreer is written as TYPE_MAJ with the text CREE.
    client.AjouterParametre(vtmCreer);
    client.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    client.AjouterRubrique(QStringLiteral("ADR_NOM"), QStringLiteral("Dupont & Fils \u00E9t\u00E9 \u20AC"));
    // The constant is UTF-16 text that itself holds angle brackets, so it comes out escaped, as
    // "&lt;AUCUN&gt;".
    client.AjouterRubrique(QStringLiteral("EXO_CODE"), QString::fromUtf16(ExerciceAucun));
    TAction& recup = actions.Ajouter(aRecupDoc);
    recup.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    recup.AjouterParametre(QStringLiteral("MULTISELECT"), QStringLiteral("NON"));
    recup.AjouterParametre(QStringLiteral("RECUPERE"), QStringLiteral("NON"));
    // An action without parameters, to show that no empty PARAMETRE block is written for it.
    actions.Ajouter(aFermer);
}

// The exact bytes on disk. The accented letters are one byte each, as the declared ISO-8859-1
// requires. The euro sign has no place in that encoding and is written as the reference &#128;,
// its position in Windows-1252. Every line, the last one included, ends with CR LF.
const QByteArray KDemandeAttendueUtilsGedTest =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
    "<ZTXML VERSION= \"1\">\r\n"
    "<ACTION>CLIENT\r\n"
    "<PARAMETRE>\r\n"
    "<TYPE_MAJ>CREE</TYPE_MAJ>\r\n"
    "<ADR_CODE>01ABC</ADR_CODE>\r\n"
    "</PARAMETRE>\r\n"
    "<RUBRIQUE>\r\n"
    "<ADR_NOM>Dupont &amp; Fils \xE9t\xE9 &#128;</ADR_NOM>\r\n"
    "<EXO_CODE>&lt;AUCUN&gt;</EXO_CODE>\r\n"
    "</RUBRIQUE>\r\n"
    "</ACTION>\r\n"
    "<ACTION>RECUP_DOC\r\n"
    "<PARAMETRE>\r\n"
    "<ADR_CODE>01ABC</ADR_CODE>\r\n"
    "<MULTISELECT>NON</MULTISELECT>\r\n"
    "<RECUPERE>NON</RECUPERE>\r\n"
    "</PARAMETRE>\r\n"
    "</ACTION>\r\n"
    "<ACTION>FERME\r\n"
    "</ACTION>\r\n"
    "</ZTXML>\r\n";
} // namespace

TEST(UtilsGedDemande, EcritLeFichierOctetPourOctetEtLeRemplace)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString fichier = dossier.filePath(QStringLiteral("Demande.xml"));
    // The old content is 44 bytes repeated 100 times, 4400 in all, far longer than the new
    // request. If the file were overwritten without being cut, the old tail would remain and the
    // comparison would fail.
    kwetest::WriteFile(fichier, QByteArray("ancienne demande plus longue que la nouvelle").repeated(100));
    TListeAction actions;
    RemplirDemandeUtilsGedTest(actions);
    QString erreur;
    ASSERT_TRUE(EcrireFichierDemande(actions, fichier, &erreur)) << erreur.toStdString();
    EXPECT_EQ(kwetest::ReadFile(fichier), KDemandeAttendueUtilsGedTest);
    // The retrieval reads the answer of the first RECUP_DOC, though a CLIENT precedes it.
    EXPECT_EQ(NomFichierReponse(actions, 1), QStringLiteral("RECUP_DOC_1.xml"));
    // The folder "absent" does not exist, so the file cannot be created: the function must return
    // false and fill in the error text.
    EXPECT_FALSE(EcrireFichierDemande(actions, dossier.filePath(QStringLiteral("absent/Demande.xml")), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
}

TEST(UtilsGedDemande, LigneDeValeurEchappeeUneSeuleFoisEtSautsDeLigneNeCoupentPas)
{
    TListeAction actions;
    TAction& a = actions.Ajouter(aOuvrirDossierGed);
    a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("A&B<\"'>"));
    a.AjouterCritere(QStringLiteral("NOM"), QStringLiteral("deux\r\nlignes"));
    const QStringList lignes = LignesDemande(actions);
    // The eleven lines are the XML header, the ZTXML opening, the ACTION opening, three for the
    // parameters block, three for the criteria block and the two closings. The ADR_CODE line is
    // therefore at index 4.
    ASSERT_EQ(lignes.size(), 11);
    EXPECT_EQ(lignes[4], QStringLiteral("<ADR_CODE>A&amp;B&lt;&quot;&apos;&gt;</ADR_CODE>"));
    // LireBalise decodes before it looks for the end of the value. Of the seven characters
    // written, only "A&B" comes back, hence 3; escaping twice would give another length.
    EXPECT_EQ(DecoderXML(LireBalise(QStringLiteral("ADR_CODE"), lignes[4])).size(), 3)
        << "a reader cuts the value at the first '<' of the decoded text";
    const QByteArray octets = ContenuDemande(actions);
    // CR and LF are each replaced by a space, which makes two spaces between the words. A line
    // break left in a value would split its line in the request.
    EXPECT_TRUE(octets.contains("<NOM>deux  lignes</NOM>\r\n"));
    // Equal counts of CR LF and of LF show that no bare LF is left, and eleven of them that each
    // line has its own ending.
    EXPECT_EQ(octets.count("\r\n"), 11);
    EXPECT_EQ(octets.count('\n'), 11);
}

// Index is the zero-based place in Actions of the action whose response file name is wanted.
// Attendu is that name.
struct TCasNomReponseUtilsGed {
    const char* Nom;
    std::vector<TValAction> Actions;
    int Index;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasNomReponseUtilsGed, Nom)

class NomReponseUtilsGed : public testing::TestWithParam<TCasNomReponseUtilsGed> {};

TEST_P(NomReponseUtilsGed, RangParmiLesActionsDuMemeTexte)
{
    TListeAction actions;
    for (TValAction a : GetParam().Actions)
        actions.Ajouter(a);
    EXPECT_EQ(NomFichierReponse(actions, GetParam().Index), QString::fromLatin1(GetParam().Attendu));
}

// The number in the name starts at 1 and counts the actions of the same text up to Index. In
// "troisieme_modele", index 4 is the fifth action but the third CREE_DOC_MODELE, giving _3. In
// "banque", the two EXERCICE before it do not count, giving _1.
INSTANTIATE_TEST_SUITE_P(
    Cas, NomReponseUtilsGed,
    testing::Values(
        TCasNomReponseUtilsGed{"premiere_action", {aGererClient, aRecupDoc, aFermer}, 0, "CLIENT_1.xml"},
        TCasNomReponseUtilsGed{"recup_apres_client", {aGererClient, aRecupDoc, aFermer}, 1, "RECUP_DOC_1.xml"},
        TCasNomReponseUtilsGed{"troisieme_modele",
                               {aCreeDocModele, aGererClient, aCreeDocModele, aExercice, aCreeDocModele}, 4,
                               "CREE_DOC_MODELE_3.xml"},
        TCasNomReponseUtilsGed{"deuxieme_exercice", {aExercice, aExercice, aBanque}, 1, "EXERCICE_2.xml"},
        TCasNomReponseUtilsGed{"banque", {aExercice, aExercice, aBanque}, 2, "BANQUE_1.xml"}),
    kwetest::NomDuCas());

TEST(UtilsGedModele, CopierDonneLeTexteDesValeursTypees)
{
    TAction a(aCreeDocModele);
    // The three typed overloads each choose their own tag. vmAuto and tmLettreMission both use
    // MODE, so the same name appears twice, and the copy must keep both in order.
    a.AjouterParametre(vtmCreer);
    a.AjouterParametre(vmAuto);
    a.AjouterParametre(tmLettreMission);
    a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("X"));
    TListeParametre copie;
    a.Parametres().Copier(copie);
    a.Parametres().Copier(copie);   // appends
    // Four parameters copied twice: 4 + 4 = 8. A Copier that emptied its target first would leave
    // 4.
    ASSERT_EQ(copie.Count(), 8);
    const std::vector<std::pair<QString, QString>> attendu = {
        {"TYPE_MAJ", "CREE"}, {"MODE", "AUTO"}, {"MODE", "LETTRE_MISSION"}, {"ADR_CODE", "X"}};
    for (int i = 0; i < copie.Count(); ++i) {
        const auto& element = copie.Items(i);
        // For a polymorphic object, typeid on a reference gives the run-time type. The copies are
        // expected to be plain TBalise elements holding name and text, no longer the typed
        // parameter classes.
        EXPECT_EQ(typeid(element), typeid(TBalise)) << i;
        // i % 4 compares the second copy, items 4 to 7, with the same four expected pairs.
        EXPECT_EQ(copie.Items(i).Nom(), attendu[size_t(i % 4)].first) << i;
        EXPECT_EQ(copie.Items(i).Valeur(), attendu[size_t(i % 4)].second) << i;
    }
    // The values of typed parameters built without an argument. Changing a default constructor
    // changes what is sent wherever no value is given.
    EXPECT_EQ(TParametreTypeMAJ().Valeur(), QStringLiteral("CREE_MODIF"));
    EXPECT_EQ(TParametreMode().Valeur(), QStringLiteral("SEMI"));
    EXPECT_EQ(TParametreModele().Nom(), QStringLiteral("MODE"));
    EXPECT_EQ(TParametreModele().Valeur(), QStringLiteral("MODELE"));
    EXPECT_EQ(TParametreTypeMAJ(vtmExiste).ChaineXML(), QStringLiteral("<TYPE_MAJ>EXISTE</TYPE_MAJ>"));
    // The opening text leaves ACTION unclosed, because the blocks of parameters and rubrics go
    // between it and the closing tag.
    EXPECT_EQ(a.ChaineXMLDebut(), QStringLiteral("<ACTION>CREE_DOC_MODELE"));
}

TEST(UtilsGedModele, TextesDesActionsAllerRetour)
{
    // The texts are indexed by the numeric value of TValAction. An action inserted in the
    // enumeration needs its text at the same place here, or the later ones no longer match.
    const char* textes[] = {"CLIENT", "EXERCICE", "ARCHIVAGE", "ACCES_GED", "OUVRE_DOC", "SUPPRIME_FIC",
                            "IMPRIME_FIC", "PLAN_CLASS", "FICHE_DOC", "FERME", "SUPPRIME_DOC",
                            "PREVIEW_LISTE_DOC", "RECUP_DOC", "CREE_DOC_MODELE", "SELECT_DOSSIER", "BANQUE"};
    for (int i = 0; i <= int(aBanque); ++i) {
        EXPECT_EQ(TexteAction(TValAction(i)), QString::fromLatin1(textes[i]));
        // Reset at each turn so that a value left by the turn before cannot pass for a result. For
        // CLIENT, which is already the starting value, only the returned true is telling.
        TValAction lue = aGererClient;
        EXPECT_TRUE(ActionDepuisTexte(QString::fromLatin1(textes[i]), lue));
        EXPECT_EQ(int(lue), i);
    }
    // An unknown text must leave the output variable alone, hence a starting value checked again
    // afterwards. The lowercase "client" shows that the comparison respects case.
    TValAction lue = aBanque;
    EXPECT_FALSE(ActionDepuisTexte(QStringLiteral("client"), lue));
    EXPECT_EQ(lue, aBanque);
}

TEST(UtilsGedModele, OrigineSelonLesApplicationsEnCours)
{
    // The origin comes from the applications declared as running when the parameter is added. With
    // accounts and payroll together, PAIE wins. The first parameter keeps its value after the set
    // is changed to accounts alone.
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    TAction a(aCreeDocModele);
    a.AjouterParametreOrigine();
    DefinirApplisEnCours(TAppli{aCompta});
    a.AjouterParametreOrigine();
    ASSERT_EQ(a.Parametres().Count(), 2);
    EXPECT_EQ(a.Parametres().Items(0).ChaineXML(), QStringLiteral("<ORIGINE>PAIE</ORIGINE>"));
    EXPECT_EQ(a.Parametres().Items(1).ChaineXML(), QStringLiteral("<ORIGINE>COMPTA</ORIGINE>"));
}

struct TCasCriteresUtilsGed {
    const char* Nom;
    const char* Texte;
    std::vector<std::pair<QString, QString>> Attendus;
};
KWE_CAS_NOMME(TCasCriteresUtilsGed, Nom)

class CriteresUtilsGed : public testing::TestWithParam<TCasCriteresUtilsGed> {};

TEST_P(CriteresUtilsGed, UnCriterePourChaquePartieNommee)
{
    TAction a(aOuvrirDossierGed);
    a.AjouterCriteres(QString::fromUtf8(GetParam().Texte));
    // Stops the test on a wrong count, since the loop below uses the index of each criterion read
    // to reach into the expected pairs.
    ASSERT_EQ(a.Criteres().Count(), int(GetParam().Attendus.size()));
    for (int i = 0; i < a.Criteres().Count(); ++i) {
        EXPECT_EQ(a.Criteres().Items(i).Nom(), GetParam().Attendus[size_t(i)].first);
        EXPECT_EQ(a.Criteres().Items(i).Valeur(), GetParam().Attendus[size_t(i)].second);
    }
}

// The text is cut at ";", then each part at its first "=", and both sides are trimmed. "F=a=b;G="
// gives F with the value "a=b", and G is dropped for want of a value. Parts that are empty or have
// no "=" add nothing. Special characters are kept raw at this stage.
INSTANTIATE_TEST_SUITE_P(
    Cas, CriteresUtilsGed,
    testing::Values(
        TCasCriteresUtilsGed{"blancs_et_partie_vide", "  A = 1 ;; B=  deux mots ; ", {{"A", "1"}, {"B", "deux mots"}}},
        TCasCriteresUtilsGed{"premier_egal_seul", "F=a=b;G=", {{"F", "a=b"}}},
        TCasCriteresUtilsGed{"sans_egal", "SEUL;X=1", {{"X", "1"}}},
        TCasCriteresUtilsGed{"vide", "   ", {}},
        TCasCriteresUtilsGed{"caracteres_speciaux", "N<om=v&l", {{"N<om", "v&l"}}}),
    kwetest::NomDuCas());

TEST(UtilsGedModele, CritereEchappeNomEtValeur)
{
    TAction a(aOuvrirDossierGed);
    a.AjouterCriteres(QStringLiteral("N<om=v&l"));
    // Escaping takes place when the XML is made, in the name as well as in the value, and the
    // opening and closing tags carry the same escaped name.
    EXPECT_EQ(a.Criteres().Items(0).ChaineXML(), QStringLiteral("<N&lt;om>v&amp;l</N&lt;om>"));
}

// Chaine is the criteria text before the call and Attendu the text after it, in the
// "name=value;name=value" form that AjouterCriteres reads.
struct TCasChaineCritereUtilsGed {
    const char* Nom;
    const char* Chaine;
    const char* NomCritere;
    const char* Valeur;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasChaineCritereUtilsGed, Nom)

class ChaineCritereUtilsGed : public testing::TestWithParam<TCasChaineCritereUtilsGed> {};

TEST_P(ChaineCritereUtilsGed, AjouteUnCritereNommeEtValue)
{
    const auto& c = GetParam();
    EXPECT_EQ(TAction::AjouterCritereDansChaine(QString::fromLatin1(c.NomCritere), QString::fromLatin1(c.Valeur),
                                                QString::fromLatin1(c.Chaine)),
              QString::fromLatin1(c.Attendu));
}

// Name and value are trimmed, and if either is then empty the text is returned unchanged. The
// separator is added only where needed: not before a first criterion, and not doubled when the
// text already ends with ";".
INSTANTIATE_TEST_SUITE_P(
    Cas, ChaineCritereUtilsGed,
    testing::Values(TCasChaineCritereUtilsGed{"ajout", "A=1", "B", "2", "A=1;B=2"},
                    TCasChaineCritereUtilsGed{"valeur_vide", "A=1", "B", "  ", "A=1"},
                    TCasChaineCritereUtilsGed{"nom_vide", "A=1", "", "2", "A=1"},
                    TCasChaineCritereUtilsGed{"texte_vide", "", " B ", " 2 ", "B=2"},
                    TCasChaineCritereUtilsGed{"finit_par_point_virgule", "A=1;", "B", "2", "A=1;B=2"}),
    kwetest::NomDuCas());

TEST(UtilsGedReponse, LectureDesBalisesEtDuCodage)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QByteArray ansi = "<ACTION>CLIENT</ACTION><RETOUR>ERREUR</RETOUR><NUM_ERR>000103</NUM_ERR>"
                            "<MESSAGE>Le client existe d\xE9j\xE0 &lt;01ABC&gt;</MESSAGE>";
    kwetest::WriteFile(dossier.filePath(QStringLiteral("CLIENT_1.xml")), ansi);
    const QString texte = LireFichierReponse(dossier.filePath(QStringLiteral("CLIENT_1.xml")));
    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), texte), QStringLiteral("ERREUR"));
    EXPECT_EQ(LireBalise(QStringLiteral("NUM_ERR"), texte), QStringLiteral("000103"));
    // The text is decoded before the value is cut at the first "<". The escaped "<01ABC>" is
    // therefore lost, and the space before it stays.
    EXPECT_EQ(LireBalise(QStringLiteral("MESSAGE"), texte), QStringLiteral("Le client existe d\u00E9j\u00E0 "));
    // The same name in lowercase must not find the file, and a file that is not found reads as an
    // empty text rather than an error.
    EXPECT_TRUE(LireFichierReponse(dossier.filePath(QStringLiteral("client_1.xml"))).isEmpty());

    // The three leading bytes are the UTF-8 byte order mark. They select the decoding and must not
    // end up in the text.
    const QByteArray utf8 = "\xEF\xBB\xBF<DOC_NOM>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</DOC_NOM>";
    EXPECT_EQ(LireBalise(QStringLiteral("DOC_NOM"), TexteReponse(utf8)), QStringLiteral("\u00E9t\u00E9 \u20AC"));
    // FF FE marks little-endian UTF-16. Sizes are given explicitly because the data holds zero
    // bytes: 18 characters of two bytes, 36 in all. The literal follows the byte order of the
    // machine, so the test supposes a little-endian one.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(u"<DAA_ID>7</DAA_ID>"), 18 * 2);
    EXPECT_EQ(LireBalise(QStringLiteral("DAA_ID"), TexteReponse(utf16)), QStringLiteral("7"));
    // Without a mark the bytes are read as Windows-1252, where 80 is the euro sign. In strict
    // ISO-8859-1 it would be a control character.
    EXPECT_EQ(TexteReponse("\x80\xE9"), QStringLiteral("\u20AC\u00E9"));
}

TEST(UtilsGedReponse, TexteErreurBanqueApresRetour)
{
    // For a bank response the error text has no tag of its own: it is what stands between
    // "</RETOUR>" and the next "<".
    EXPECT_EQ(LireTexteErreurBanque(QStringLiteral("<ACTION>BANQUE<RETOUR>ERREUR</RETOUR>RIB invalide<NUM_ERR>1</NUM_ERR>")),
              QStringLiteral("RIB invalide"));
    // With no tag after it, the text is limited to 100 characters, so 150 come back as 100.
    EXPECT_EQ(LireTexteErreurBanque(QStringLiteral("<RETOUR>ERREUR</RETOUR>") + QString(150, QLatin1Char('x'))),
              QString(100, QLatin1Char('x')));
    // The second RETOUR is an opening tag, not a closing one, so there is no point after which to
    // read and the result is empty.
    EXPECT_TRUE(LireTexteErreurBanque(QStringLiteral("<RETOUR>OK<RETOUR>texte")).isEmpty());
}

TEST(UtilsGedReponse, ExtraireBlocParcourtLesElementsRepetes)
{
    QString texte = QStringLiteral("<ACTION>FICHE_DOC<RETOUR>OK</RETOUR>"
                                   "<PARAMETRE><DAA_ID>1</DAA_ID></PARAMETRE><RUBRIQUE><DOC_NOM>a</DOC_NOM></RUBRIQUE>"
                                   "<PARAMETRE><DAA_ID>2</DAA_ID></PARAMETRE><RUBRIQUE><DOC_NOM>b</DOC_NOM></RUBRIQUE>"
                                   "<PARAMETRE><DAA_ID>3</DAA_ID></ACTION>");
    // ExtraireBloc returns the content of the first such element and removes the whole element
    // from the string it is given. ACTION spans all of the text here, so nothing remains.
    QString action = ExtraireBloc(texte, QStringLiteral("ACTION"));
    EXPECT_TRUE(texte.isEmpty());
    QStringList lus;
    for (;;) {
        // Each turn takes the first PARAMETRE left and then the first RUBRIQUE left, which pairs
        // them by order. Since extraction shortens the string, the loop moves forward without an
        // index. The third PARAMETRE has no closing tag, so the result is empty and the loop ends.
        const QString p = ExtraireBloc(action, QStringLiteral("PARAMETRE"));
        if (p.isEmpty())
            break;
        const QString r = ExtraireBloc(action, QStringLiteral("RUBRIQUE"));
        lus << LireBalise(QStringLiteral("DAA_ID"), p) + QLatin1Char(':') + LireBalise(QStringLiteral("DOC_NOM"), r);
    }
    EXPECT_EQ(lus, QStringList({QStringLiteral("1:a"), QStringLiteral("2:b")}));
    EXPECT_EQ(action, QStringLiteral("<PARAMETRE><DAA_ID>3</DAA_ID>")) << "an unclosed element is left in place";
    // A closing tag that comes before the opening one does not make an element: nothing is
    // extracted and the string is untouched.
    QString sansBalise = QStringLiteral("</X>rien<X>");
    EXPECT_TRUE(ExtraireBloc(sansBalise, QStringLiteral("X")).isEmpty());
    EXPECT_EQ(sansBalise, QStringLiteral("</X>rien<X>"));
}

} // namespace ged
