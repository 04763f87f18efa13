// The stand-in document-management program: the request file and command line it accepts (our
// writer's requests read back value for value, every deviation refused) and the program run on
// the stand-in client service's store.
#include "app/GedSuppleant_Demande.h"
#include "clientservice/ged/U_UtilsGed.h"
#include "core/U_XML.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gedsuppleant {
namespace {
QByteArray DemandeEcriteGedSuppleantTest()
{
    ged::TListeAction actions;
    ged::TAction& client = actions.Ajouter(ged::aGererClient);
    // Given a type of update instead of a name and a value, AjouterParametre writes TYPE_MAJ, here
    // with the value CREE.
    client.AjouterParametre(ged::vtmCreer);
    client.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    // The name gathers the characters that need care: quotes, "&", angle brackets, accents, and
    // the euro sign, which ISO-8859-1, the encoding the request declares, does not contain.
    client.AjouterRubrique(QStringLiteral("ADR_NOM"), QStringLiteral("L'\u00E9t\u00E9 & \"Cie\" <SARL> \u20AC"));
    ged::TAction& acces = actions.Ajouter(ged::aOuvrirDossierGed);
    acces.AjouterParametre(QStringLiteral("EXO_CODE"), QString::fromUtf16(ged::ExerciceAucun));
    // The text is split at ";" and then at "=": it gives the criterion "A&B" with the value "x"
    // and the criterion "C" with the value "<y>".
    acces.AjouterCriteres(QStringLiteral("A&B=x;C=<y>"));
    actions.Ajouter(ged::aFermer);
    return ged::ContenuDemande(actions);
}
} // namespace

TEST(GedSuppleantDemande, LitLaDemandeEcriteValeurPourValeur)
{
    QList<TActionDemandeGed> actions;
    QString erreur;
    ASSERT_TRUE(LireDemandeGed(DemandeEcriteGedSuppleantTest(), actions, erreur)) << erreur.toStdString();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0].Action, QStringLiteral("CLIENT"));
    EXPECT_EQ(actions[0].Parametre(QStringLiteral("TYPE_MAJ")), QStringLiteral("CREE"));
    EXPECT_EQ(actions[0].Parametre(QStringLiteral("ADR_CODE")), QStringLiteral("01ABC"));
    EXPECT_EQ(actions[0].Rubrique(QStringLiteral("ADR_NOM")), QStringLiteral("L'\u00E9t\u00E9 & \"Cie\" <SARL> \u20AC"));
    // The constant itself contains angle brackets; they travel escaped and must come back as plain
    // characters.
    EXPECT_EQ(actions[1].Parametre(QStringLiteral("EXO_CODE")), QStringLiteral("<AUCUN>"));
    ASSERT_EQ(actions[1].Criteres.size(), 2);
    EXPECT_EQ(actions[1].Criteres[0].Nom, QStringLiteral("A&B"));
    EXPECT_EQ(actions[1].Criteres[1].Valeur, QStringLiteral("<y>"));
    EXPECT_EQ(actions[2].Action, QStringLiteral("FERME"));
    EXPECT_TRUE(actions[2].Parametres.isEmpty());
}

// One way to spoil a valid request: the first occurrence of Cherche is replaced by Remplace. An
// empty Cherche means that Remplace is put in front of the whole request.
struct TCasDemandeRefuseeGedSuppleant {
    // Names follow what gtest accepts in a test name: letters, digits and underscores, each name
    // unique within the suite.
    const char* Nom;
    QByteArray Cherche;
    QByteArray Remplace;
};
KWE_CAS_NOMME(TCasDemandeRefuseeGedSuppleant, Nom)

class DemandeRefuseeGedSuppleant : public testing::TestWithParam<TCasDemandeRefuseeGedSuppleant> {};

TEST_P(DemandeRefuseeGedSuppleant, ToutEcartEstRefuse)
{
    // Every case starts again from an intact request, so a refusal can come only from the change
    // made here.
    QByteArray octets = DemandeEcriteGedSuppleantTest();
    const auto& c = GetParam();
    if (c.Cherche.isEmpty())
        octets = c.Remplace + octets;
    else {
        // Without this check, a search text that the writer no longer produces would leave a case
        // that tests nothing of what its name says.
        ASSERT_TRUE(octets.contains(c.Cherche));
        // Only the first occurrence changes: in "ligne_sans_cr" a single line loses its CR while
        // all the others keep CRLF.
        octets.replace(octets.indexOf(c.Cherche), c.Cherche.size(), c.Remplace);
    }
    QList<TActionDemandeGed> actions;
    QString erreur;
    EXPECT_FALSE(LireDemandeGed(octets, actions, erreur));
    EXPECT_FALSE(erreur.isEmpty());
    // A refusal leaves no partial result, even when the fault is on the last line and the actions
    // before it were readable, as in "fin_absente".
    EXPECT_TRUE(actions.isEmpty());
}

// The reader is held to the exact bytes of our writer, not to XML in general: VERSION="1" without
// the blank is refused although it is correct XML. In "blocs_dans_le_desordre" the inserted text
// puts a PARAMETRE block after a CRITERE block, and it is that order which is refused, the blocks
// themselves being well formed. In "bloc_vide" an empty RUBRIQUE comes before the real one.
// "marque_utf8" is the case with an empty search text, so its three bytes go in front of the
// request.
INSTANTIATE_TEST_SUITE_P(
    Cas, DemandeRefuseeGedSuppleant,
    testing::Values(
        TCasDemandeRefuseeGedSuppleant{"marque_utf8", "", "\xEF\xBB\xBF"},
        TCasDemandeRefuseeGedSuppleant{"ligne_sans_cr", "<ACTION>FERME\r\n", "<ACTION>FERME\n"},
        TCasDemandeRefuseeGedSuppleant{"fin_sans_crlf", "</ZTXML>\r\n", "</ZTXML>"},
        TCasDemandeRefuseeGedSuppleant{"entete_sans_blanc", "VERSION= \"1\"", "VERSION=\"1\""},
        TCasDemandeRefuseeGedSuppleant{"declaration_utf8", "ISO-8859-1", "UTF-8"},
        TCasDemandeRefuseeGedSuppleant{"action_inconnue", "<ACTION>FERME", "<ACTION>FERMER"},
        TCasDemandeRefuseeGedSuppleant{"action_en_minuscules", "<ACTION>CLIENT", "<ACTION>client"},
        TCasDemandeRefuseeGedSuppleant{"esperluette_nue", "&amp; &quot;", "& &quot;"},
        TCasDemandeRefuseeGedSuppleant{"chevron_brut", "&lt;SARL&gt;", "<SARL>"},
        TCasDemandeRefuseeGedSuppleant{"balises_differentes", "</ADR_CODE>", "</ADR_COD>"},
        TCasDemandeRefuseeGedSuppleant{"bloc_vide", "<RUBRIQUE>\r\n<ADR_NOM>", "<RUBRIQUE>\r\n</RUBRIQUE>\r\n<RUBRIQUE>\r\n<ADR_NOM>"},
        TCasDemandeRefuseeGedSuppleant{"blocs_dans_le_desordre", "</PARAMETRE>\r\n<CRITERE>", "</PARAMETRE>\r\n<CRITERE>\r\n<X>1</X>\r\n</CRITERE>\r\n<PARAMETRE>\r\n<Y>2</Y>\r\n</PARAMETRE>\r\n<CRITERE>"},
        TCasDemandeRefuseeGedSuppleant{"action_non_fermee", "</ACTION>\r\n<ACTION>FERME", "<ACTION>FERME"},
        TCasDemandeRefuseeGedSuppleant{"fin_absente", "</ZTXML>\r\n", "</ACTION>\r\n"}),
    kwetest::NomDuCas());

struct TCasOptionsGedSuppleant {
    const char* Nom;
    // The arguments as the parser receives them, without the program's name in front.
    QStringList Arguments;
    bool Accepte;
};
KWE_CAS_NOMME(TCasOptionsGedSuppleant, Nom)

class OptionsGedSuppleant : public testing::TestWithParam<TCasOptionsGedSuppleant> {};

TEST_P(OptionsGedSuppleant, OrdreExactDesOptions)
{
    TOptionsGedSuppleant o;
    QString erreur;
    EXPECT_EQ(LireOptionsGedSuppleant(GetParam().Arguments, o, erreur), GetParam().Accepte) << erreur.toStdString();
    // The two values are fixed here, so an accepted case added later must also use DUP and b.
    // After a refusal the content of the options is not checked.
    if (GetParam().Accepte) {
        EXPECT_EQ(o.User, QStringLiteral("DUP"));
        EXPECT_EQ(o.Base, QStringLiteral("b"));
    }
}

// The first four options are required, in the order USER, FICHIERPASS, SERVEUR, BASE. After them
// come either DEMANDE then REPONSE, or DAA_ID alone, or nothing; DEMANDE and DAA_ID together are
// refused. The password is accepted only as the path of a file, an option without a value is
// refused, and DAA_ID must not be 0: 42 passes, 0 does not.
INSTANTIATE_TEST_SUITE_P(
    Cas, OptionsGedSuppleant,
    testing::Values(
        TCasOptionsGedSuppleant{"toutes", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "-DEMANDE=/d.xml", "-REPONSE=/r/"}, true},
        TCasOptionsGedSuppleant{"sans_demande_ni_reponse", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b"}, true},
        TCasOptionsGedSuppleant{"serveur_avant_user", {"-SERVEUR=s", "-USER=DUP", "-FICHIERPASS=/p", "-BASE=b"}, false},
        TCasOptionsGedSuppleant{"mot_de_passe_en_clair", {"-USER=DUP", "-PASS=secret", "-SERVEUR=s", "-BASE=b"}, false},
        TCasOptionsGedSuppleant{"reponse_avant_demande", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "-REPONSE=/r/", "-DEMANDE=/d.xml"}, false},
        TCasOptionsGedSuppleant{"serveur_vide", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=", "-BASE=b"}, false},
        TCasOptionsGedSuppleant{"argument_en_trop", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "x"}, false},
        TCasOptionsGedSuppleant{"lanceur_un_document", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "-DAA_ID=42"}, true},
        TCasOptionsGedSuppleant{"lanceur_document_nul", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "-DAA_ID=0"}, false},
        TCasOptionsGedSuppleant{"lanceur_et_demande", {"-USER=DUP", "-FICHIERPASS=/p", "-SERVEUR=s", "-BASE=b", "-DEMANDE=/d.xml", "-DAA_ID=4"}, false}),
    kwetest::NomDuCas());

// The program run on a store: CLIENT with CREE answers 000103 for an existing client, CREE_MODIF
// updates, FICHE_DOC finds the document filed in the store; the journal keeps the request.
TEST(GedSuppleantProgramme, RepondAuxActionsSurLeMagasin)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QDir d(dossier.path());
    const QString magasin = d.filePath(QStringLiteral("oxa.db"));
    {
        // The inner block ends this use of the store before the program opens the same database
        // file.
        TServiceOxaClient service(magasin);
        service.Executer(QStringLiteral("INSERT INTO ged_document(dossier, arbogedid, docnom, exocode) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("01ABC"), QStringLiteral("12"), QStringLiteral("Bilan & annexes"), QStringLiteral("2025")});
    }
    kwetest::WriteFile(d.filePath(QStringLiteral("scenario.txt")),
                       "Magasin=" + magasin.toUtf8() + "\nJournal=" + d.filePath(QStringLiteral("journal")).toUtf8() + "\n");
    kwetest::WriteFile(d.filePath(QStringLiteral("pass")), "secret");
    QFile::setPermissions(d.filePath(QStringLiteral("pass")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The directory for the answers is made beforehand, and its path is passed below with a final
    // "/".
    ASSERT_TRUE(d.mkpath(QStringLiteral("Reponse")));

    // Writes the actions to Demande.xml and runs the program on them until it ends. Answer files,
    // journal and store can therefore be read as soon as the call returns.
    const auto executer = [&](const ged::TListeAction& actions) {
        EXPECT_TRUE(ged::EcrireFichierDemande(actions, d.filePath(QStringLiteral("Demande.xml"))));
        QProcess p;
        // setProcessEnvironment replaces the whole environment of the child, so the variable is
        // added to a copy of the current one. The test's own environment stays unchanged.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_GEDSUPPLEANT_SCENARIO"), d.filePath(QStringLiteral("scenario.txt")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KWE_GEDSUPPLEANT),
                {QStringLiteral("-USER=DUP"), QStringLiteral("-FICHIERPASS=") + d.filePath(QStringLiteral("pass")),
                 QStringLiteral("-SERVEUR=srv"), QStringLiteral("-BASE=oxa"),
                 QStringLiteral("-DEMANDE=") + d.filePath(QStringLiteral("Demande.xml")),
                 QStringLiteral("-REPONSE=") + d.filePath(QStringLiteral("Reponse")) + QLatin1Char('/')});
        // False if the program could not be started as well as if it ran past the delay.
        EXPECT_TRUE(p.waitForFinished(kwetest::KDelaiGenereuxMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    // Adds a CLIENT action for the same code 01ABC each time; only the type of update and the name
    // vary, which is what makes the second creation collide with the first.
    const auto client = [](ged::TListeAction& actions, ged::TValTypeMAJ type, const QString& nom) {
        ged::TAction& a = actions.Ajouter(ged::aGererClient);
        a.AjouterParametre(type);
        a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
        a.AjouterRubrique(QStringLiteral("ADR_NOM"), nom);
    };
    const auto lire = [&](const char* fichier) {
        return ged::LireFichierReponse(d.filePath(QStringLiteral("Reponse/") + QLatin1String(fichier)));
    };

    ged::TListeAction premiere;
    // The three actions travel in one request and each sees the store as the previous one left it:
    // the first creates 01ABC, the second finds it and fails, the third changes its name. The
    // failure of the second must not stop the third.
    client(premiere, ged::vtmCreer, QStringLiteral("Dupont"));
    client(premiere, ged::vtmCreer, QStringLiteral("Dupont"));
    client(premiere, ged::vtmCreerModif, QStringLiteral("Dupont & Fils"));
    ged::TAction& fiche = premiere.Ajouter(ged::aFicheDoc);
    fiche.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("01ABC"));
    fiche.AjouterParametre(QStringLiteral("ARBOGED_ID"), QStringLiteral("12"));
    premiere.Ajouter(ged::aFermer);
    executer(premiere);

    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), lire("CLIENT_1.xml")), QStringLiteral("OK"));
    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), lire("CLIENT_2.xml")), QStringLiteral("ERREUR"));
    EXPECT_EQ(LireBalise(QStringLiteral("NUM_ERR"), lire("CLIENT_2.xml")), QStringLiteral("000103"));
    EXPECT_EQ(LireBalise(QStringLiteral("RETOUR"), lire("CLIENT_3.xml")), QStringLiteral("OK"));
    QString texte = lire("FICHE_DOC_1.xml");
    // The action's name is read while the ACTION block is still in texte, before ExtraireBloc is
    // called on it.
    EXPECT_EQ(LireBalise(QStringLiteral("ACTION"), texte), QStringLiteral("FICHE_DOC"));
    // ExtraireBloc cuts the block out of the text it is given, which is why texte and action are
    // not const. A second call for PARAMETRE further down finds nothing left.
    QString action = ged::ExtraireBloc(texte, QStringLiteral("ACTION"));
    const QString parametre = ged::ExtraireBloc(action, QStringLiteral("PARAMETRE"));
    const QString rubrique = ged::ExtraireBloc(action, QStringLiteral("RUBRIQUE"));
    // The row was inserted without an identifier, so the store chose one; the test can only
    // require that it is there.
    EXPECT_FALSE(LireBalise(QStringLiteral("DAA_ID"), parametre).isEmpty());
    EXPECT_EQ(DecoderXML(LireBalise(QStringLiteral("DOC_NOM"), rubrique)), QStringLiteral("Bilan & annexes"));
    EXPECT_TRUE(ged::ExtraireBloc(action, QStringLiteral("PARAMETRE")).isEmpty());
    // The closing action is answered by a file like the others.
    EXPECT_TRUE(QFile::exists(d.filePath(QStringLiteral("Reponse/FERME_1.xml"))));
    // Compared byte for byte, so line ends and encoding count as much as the values.
    EXPECT_EQ(kwetest::ReadFile(d.filePath(QStringLiteral("journal/Demande_1.xml"))), ged::ContenuDemande(premiere));
    {
        TServiceOxaClient service(magasin);
        const auto l = service.Lire(QStringLiteral("SELECT rubriques FROM ged_client WHERE adrcode = ?"), {QStringLiteral("01ABC")});
        // A single row shows that CREE_MODIF changed the existing client instead of adding a
        // second one.
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0][0].toString(), QStringLiteral("ADR_NOM=Dupont & Fils"));
    }
}

} // namespace gedsuppleant
