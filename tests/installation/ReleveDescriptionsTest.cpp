// The check that the tests take their tables from the delivered descriptions: every base a test
// program of the run built (the fixtures note its tables and columns under KWE_RELEVE_DESCRIPTIONS)
// that stands for a delivered base holds no table or column that the delivered description lacks.
// ctest runs it after every test program (the fixture "releve_descriptions" in tests/CMakeLists.txt);
// elsewhere it is skipped.
#include "installation/U_Installation.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The delivered base a base built by a test stands for: the same name, a payroll year's base
// (D_PAIE2024) for D_PAIE, the tests' online copies (D_COMPTA_WEB...) for D_BRIVOLA; "" for none.
QString BaseLivree(const QString& Nom)
{
    const QString n = Nom.toUpper();
    if (QRegularExpression(QStringLiteral("^D_PAIE[0-9]{4}$")).match(n).hasMatch())
        return QStringLiteral("D_PAIE");
    if (QRegularExpression(QStringLiteral("^D_COMPTA_WEB(_[A-Z0-9_]+)?$")).match(n).hasMatch())
        return QStringLiteral("D_BRIVOLA");
    for (const TDescriptionBase& d : DescriptionsLivrees())
        if (d.Nom == n)
            return n;
    return {};
}

TEST(ReleveDescriptions, AucunTestNeDecritDeTableNiDeColonneAbsenteDesDescriptions)
{
    const QString rep = qEnvironmentVariable("KWE_RELEVE_DESCRIPTIONS");
    if (rep.isEmpty() || !qEnvironmentVariableIsSet("KWE_CONTROLE_RELEVE"))
        GTEST_SKIP() << "run by ctest after the test programs (KWE_RELEVE_DESCRIPTIONS, KWE_CONTROLE_RELEVE)";
    QStringList manques;
    int bases = 0;
    for (const QString& f : QDir(rep).entryList({QStringLiteral("releve-*.txt")}, QDir::Files)) {
        const QByteArray octets = kwetest::ReadFile(QDir(rep).filePath(f));
        for (qsizetype debut = 0; debut < octets.size();) {
            qsizetype fin = octets.indexOf("#FIN\n", debut);
            if (fin < 0)
                fin = octets.size();
            const QByteArray texte = octets.mid(debut, fin - debut);
            debut = fin + 5;
            if (texte.trimmed().isEmpty())
                continue;
            TDescriptionBase d;
            try {
                d = LireDescriptionBase(texte, f);
            } catch (const Exception& e) {
                manques << e.Message();
                continue;
            }
            const QString livree = BaseLivree(d.Nom);
            if (livree.isEmpty())
                continue;
            ++bases;
            const TDescriptionBase ref = DescriptionLivree(livree);
            for (const TTableBase& t : d.Tables) {
                // The settings table a server's dossier schema names PARAMETRE_COMPTA is the file
                // base's PARAMETRE.
                const bool renommee = livree == QLatin1String("D_COMPTA")
                                      && t.Nom.compare(QLatin1String("PARAMETRE_COMPTA"), Qt::CaseInsensitive) == 0;
                const TTableBase* r = ref.Table(renommee ? QStringLiteral("PARAMETRE") : t.Nom);
                if (!r) {
                    manques << QStringLiteral("%1 (%2) : table %3").arg(livree, d.Nom, t.Nom);
                    continue;
                }
                for (const TColonneBase& c : ColonnesDe(t))
                    if (!TableAColonne(*r, c.Nom))
                        manques << QStringLiteral("%1 (%2) : colonne %3.%4").arg(livree, d.Nom, t.Nom, c.Nom);
            }
        }
    }
    manques.removeDuplicates();
    EXPECT_TRUE(manques.isEmpty()) << "Described by a test or bench but not by installation/bases:\n"
                                   << manques.join(QLatin1Char('\n')).toStdString();
    RecordProperty("bases", bases);
}

}   // namespace
