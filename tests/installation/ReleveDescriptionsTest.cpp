// The check that the tests take their tables from the delivered descriptions: every base a test
// program of the run built (the fixtures note its tables and columns under KWE_RELEVE_DESCRIPTIONS)
// that stands for a delivered base holds no table or column that the delivered description lacks.
// ctest runs it after every test program (the fixture "releve_descriptions" in tests/CMakeLists.txt);
// elsewhere it is skipped.
#include "installation/U_Installation.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <map>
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

// What the noted bases of the folder Rep describe beyond the delivered descriptions, one line each;
// Bases receives how many noted bases stand for a delivered one.
QStringList ManquesReleve(const QString& rep, int& bases)
{
    // The delivered tables and their columns, by base; the same noted block is checked once.
    std::map<QString, std::map<QString, QSet<QString>>> livrees;
    for (const TDescriptionBase& d : DescriptionsLivrees())
        for (const TTableBase& t : d.Tables)
            for (const TColonneBase& c : ColonnesDe(t))
                livrees[d.Nom][t.Nom.toUpper()].insert(c.Nom.toUpper());
    QSet<QByteArray> vus;
    QStringList manques;
    bases = 0;
    for (const QString& f : QDir(rep).entryList({QStringLiteral("releve-*.txt")}, QDir::Files)) {
        const QByteArray octets = kwetest::ReadFile(QDir(rep).filePath(f));
        for (qsizetype debut = 0; debut < octets.size();) {
            qsizetype fin = octets.indexOf("#FIN\n", debut);
            if (fin < 0)
                fin = octets.size();
            const QByteArray texte = octets.mid(debut, fin - debut);
            debut = fin + 5;
            if (texte.trimmed().isEmpty() || vus.contains(texte))
                continue;
            vus.insert(texte);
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
            const std::map<QString, QSet<QString>>& ref = livrees[livree];
            for (const TTableBase& t : d.Tables) {
                // The settings and version tables a server's dossier schema names PARAMETRE_COMPTA
                // and VERSION_COMPTA are the file base's PARAMETRE and VERSION; that schema holds
                // the dossier's fixed-asset and review bases too, their versions in VERSION_IMMO
                // and VERSION_REVISION.
                QString nom = t.Nom.toUpper();
                if (livree == QLatin1String("D_COMPTA") && nom == QLatin1String("PARAMETRE_COMPTA"))
                    nom = QStringLiteral("PARAMETRE");
                if (livree == QLatin1String("D_COMPTA") && nom.startsWith(QLatin1String("VERSION_")))
                    nom = QStringLiteral("VERSION");
                auto r = ref.find(nom);
                for (const char* autre : {"D_IMMO", "D_REVISION"})
                    if (r == ref.end() && livree == QLatin1String("D_COMPTA") && livrees[QString::fromLatin1(autre)].count(nom))
                        r = livrees[QString::fromLatin1(autre)].find(nom);
                if (r == ref.end()) {
                    manques << QStringLiteral("%1 (%2) : table %3").arg(livree, d.Nom, t.Nom);
                    continue;
                }
                for (const TColonneBase& c : ColonnesDe(t))
                    if (!r->second.contains(c.Nom.toUpper()))
                        manques << QStringLiteral("%1 (%2) : colonne %3.%4").arg(livree, d.Nom, t.Nom, c.Nom);
            }
        }
    }
    manques.removeDuplicates();
    return manques;
}

// The check itself, on noted bases made for it: what it names and what it lets pass.
TEST(ReleveDescriptions, NommeCeQueLesDescriptionsNeDecriventPas)
{
    QTemporaryDir rep;
    kwetest::WriteFile(rep.filePath(QStringLiteral("releve-1.txt")),
                       "BASE C_COMMUN\nTABLE CABINET\nCOLONNE CAB_CODE T10\nCOLONNE CAB_INVENTEE L\n#FIN\n"
                       "BASE D_PAIE2024\nTABLE TABLE_INVENTEE\nCOLONNE X L\n#FIN\n"
                       "BASE D_COMPTA\nTABLE PARAMETRE_COMPTA\nCOLONNE PAR_CODE L\nTABLE VERSION_COMPTA\nCOLONNE VER_NUM L\n#FIN\n"
                       "BASE D_COMPTA_WEB\nTABLE ligne_ecriture\nCOLONNE ecr_code L\n#FIN\n"
                       "BASE D_AUTRE\nTABLE T\nCOLONNE X L\n#FIN\n");
    int bases = 0;
    EXPECT_EQ(ManquesReleve(rep.path(), bases),
              (QStringList{QStringLiteral("C_COMMUN (C_COMMUN) : colonne CABINET.CAB_INVENTEE"),
                           QStringLiteral("D_PAIE (D_PAIE2024) : table TABLE_INVENTEE")}));
    EXPECT_EQ(bases, 4);   // D_AUTRE stands for no delivered base
}

TEST(ReleveDescriptions, AucunTestNeDecritDeTableNiDeColonneAbsenteDesDescriptions)
{
    const QString rep = qEnvironmentVariable("KWE_RELEVE_DESCRIPTIONS");
    if (rep.isEmpty() || !qEnvironmentVariableIsSet("KWE_CONTROLE_RELEVE"))
        GTEST_SKIP() << "run by ctest after the test programs (KWE_RELEVE_DESCRIPTIONS, KWE_CONTROLE_RELEVE)";
    int bases = 0;
    const QStringList manques = ManquesReleve(rep, bases);
    EXPECT_TRUE(manques.isEmpty()) << "Described by a test or bench but not by installation/bases:\n"
                                   << manques.join(QLatin1Char('\n')).toStdString();
    RecordProperty("bases", bases);
}

}   // namespace
