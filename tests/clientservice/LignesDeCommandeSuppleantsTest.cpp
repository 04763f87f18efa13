// The command lines of the two stand-in programs as a person types them: --help gives a usage text
// naming each option (status 0), a refused option or value is named in French with status 2, and
// no Qt warning reaches the output.
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Statut keeps -1 when the program did not finish in time or did not start, and takes -2 when it
// ended abnormally; otherwise it is the exit code. Neither negative value matches a case of the
// table.
struct TSortieSuppleant {
    int Statut = -1;
    QString Sortie, Erreurs;
};

// Runs the program to its end and only then reads both channels, decoded as UTF-8 because the
// messages contain accents and French quotation marks.
TSortieSuppleant LancerSuppleant(const QString& Programme, const QStringList& Arguments)
{
    TSortieSuppleant r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A scenario set in the developer's own environment would otherwise be inherited and could
    // change the result of the case that expects none.
    env.remove(QStringLiteral("KWE_GEDSUPPLEANT_SCENARIO"));
    p.setProcessEnvironment(env);
    p.start(Programme, Arguments);
    // Also returns false when the program could not be started. After a timeout the process is
    // killed and waited for, so that the QProcess object is not destroyed while its child still
    // runs.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "no end: " << Programme.toStdString();
        return r;
    }
    // The exit code means something only after a normal exit.
    r.Statut = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.Sortie = QString::fromUtf8(p.readAllStandardOutput());
    r.Erreurs = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One command line with its expected status and a fragment of text; the fragment is searched for,
// not compared whole.
struct CasLigneSuppleant {
    const char* Nom;
    const char* Programme;          // "oxa" or "ged"
    QStringList Arguments;          // "{dossier}" is replaced by a private folder
    int Statut;
    const char* Attendu;            // in the output (status 0) or the error output
};
KWE_CAS_NOMME(CasLigneSuppleant, Nom)

class LigneSuppleant : public ::testing::TestWithParam<CasLigneSuppleant> {};

// Creates the private folder and its two password files, fills in the placeholders, runs the
// program, then checks the status, the expected text and the absence of Qt warnings and of the
// password.
TEST_P(LigneSuppleant, UsageOuRefusNomme)
{
    const CasLigneSuppleant& cas = GetParam();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QDir d(dossier.path());
    // The content doubles as a marker: the last check of the test looks for this word in both
    // outputs.
    kwetest::WriteFile(d.filePath(QStringLiteral("pass_prive")), "secret");
    QFile::setPermissions(d.filePath(QStringLiteral("pass_prive")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    kwetest::WriteFile(d.filePath(QStringLiteral("pass_public")), "secret");
    // Read access for others is the only difference from pass_prive, so the refusal of this file
    // can come only from its permissions.
    QFile::setPermissions(d.filePath(QStringLiteral("pass_public")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QStringList arguments;
    // Taken by value because replace() changes the string in place and the case is constant. An
    // argument without the placeholder passes through unchanged.
    for (QString a : cas.Arguments)
        arguments << a.replace(QStringLiteral("{dossier}"), dossier.path());
    // Any Programme other than "oxa" selects the ged program, so a misspelt value would not be
    // reported here.
    const QString programme = QLatin1String(cas.Programme) == QLatin1String("oxa") ? QStringLiteral(KWE_OXACLIENTSUPPLEANT_PROGRAMME)
                                                                                   : QStringLiteral(KWE_GEDSUPPLEANT);
    const TSortieSuppleant s = LancerSuppleant(programme, arguments);
    EXPECT_EQ(s.Statut, cas.Statut) << s.Erreurs.toStdString();
    // A usage text that was asked for belongs on standard output, a refusal on the error output.
    const QString& ou = cas.Statut == 0 ? s.Sortie : s.Erreurs;
    EXPECT_TRUE(ou.contains(QString::fromUtf8(cas.Attendu))) << ou.toStdString();
    // Both channels are searched whatever the status, as a warning or the password could appear on
    // the one not checked above.
    for (const QString& texte : {s.Sortie, s.Erreurs}) {
        EXPECT_FALSE(texte.contains(QStringLiteral("QFSFileEngine"))) << texte.toStdString();
        EXPECT_FALSE(texte.contains(QStringLiteral("QFile::"))) << texte.toStdString();
        EXPECT_FALSE(texte.contains(QStringLiteral("secret"))) << texte.toStdString();
    }
}

// A complete set of connection options with the private password file, so that the cases built on
// it get past the password check and depend on what they append.
const QStringList OptionsGedLigne{QStringLiteral("-USER=DUP"), QStringLiteral("-FICHIERPASS={dossier}/pass_prive"),
                                  QStringLiteral("-SERVEUR=srv"), QStringLiteral("-BASE=oxa")};

// Each refusal case is valid up to the point it tests: the two delay cases also give --base and
// --point-acces, leaving only "abc" or "0" to refuse. The files absent and absente.xml are never
// created by the test, which is what makes them unreadable.
INSTANTIATE_TEST_SUITE_P(
    Lignes, LigneSuppleant,
    ::testing::Values(
        CasLigneSuppleant{"oxa_aide", "oxa", {"--help"}, 0, "--delai <ms>"},
        CasLigneSuppleant{"oxa_aide_nomme_la_base", "oxa", {"--help"}, 0, "--base <fichier>"},
        CasLigneSuppleant{"oxa_delai_non_numerique", "oxa",
                          {"--base", "{dossier}/b.sqlite", "--point-acces", "{dossier}/p.kwe", "--delai", "abc"}, 2,
                          "valeur refusée pour --delai : « abc »"},
        CasLigneSuppleant{"oxa_delai_nul", "oxa",
                          {"--base", "{dossier}/b.sqlite", "--point-acces", "{dossier}/p.kwe", "--delai", "0"}, 2,
                          "valeur refusée pour --delai : « 0 »"},
        CasLigneSuppleant{"oxa_option_inconnue", "oxa", {"--port", "80"}, 2, "option inconnue « --port »"},
        CasLigneSuppleant{"oxa_valeur_manquante", "oxa", {"--base"}, 2, "valeur manquante après --base"},
        CasLigneSuppleant{"oxa_sans_point_d_acces", "oxa", {"--base", "{dossier}/b.sqlite"}, 2, "--point-acces manque"},
        CasLigneSuppleant{"ged_aide", "ged", {"--help"}, 0, "-FICHIERPASS=<fichier>"},
        CasLigneSuppleant{"ged_sans_option", "ged", {}, 2, "usage : GedSuppleant"},
        CasLigneSuppleant{"ged_options_refusees", "ged", {"-BASE=oxa"}, 2, "GedSuppleant : options refusées ("},
        CasLigneSuppleant{"ged_mot_de_passe_absent", "ged",
                          {"-USER=DUP", "-FICHIERPASS={dossier}/absent", "-SERVEUR=srv", "-BASE=oxa"}, 2,
                          "fichier du mot de passe introuvable"},
        CasLigneSuppleant{"ged_mot_de_passe_lisible", "ged",
                          {"-USER=DUP", "-FICHIERPASS={dossier}/pass_public", "-SERVEUR=srv", "-BASE=oxa"}, 2,
                          "lisible par d'autres que son propriétaire"},
        CasLigneSuppleant{"ged_demande_illisible", "ged", OptionsGedLigne + QStringList{"-DEMANDE={dossier}/absente.xml", "-REPONSE={dossier}/"},
                          2, "fichier de demande illisible"},
        CasLigneSuppleant{"ged_lanceur_sans_scenario", "ged", OptionsGedLigne + QStringList{"-DAA_ID=42"}, 0, ""}),
    kwetest::NomDuCas());

}   // namespace
