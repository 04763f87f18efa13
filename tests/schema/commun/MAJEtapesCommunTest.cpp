// Every step class of the common bases resolves by its name, whatever its case, once declared.
#include "core/U_Executer.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/commun/U_MAJEtapesCommun.h"

#include <gtest/gtest.h>

namespace {

// Registers the step classes of the common bases, then creates each listed name in upper case and
// checks that an object comes back with its parameter kept, without executing any step.
TEST(MAJEtapesCommun, EveryStepClassResolvesByName)
{
    const QStringList noms = NomsEtapesMAJCommun();
    EXPECT_EQ(noms.size(), 18);
    DeclarerEtapesMAJCommun();
    const QStringList avecBaseMoteur = {QStringLiteral("TMajSecuCol10"),         QStringLiteral("TMajCodeCab10Commun"),
                                        QStringLiteral("TMajCodeCab10Compta"),   QStringLiteral("TMajCodeCab10Paie"),
                                        QStringLiteral("TCorrigerEccode"),       QStringLiteral("TMajSecuriteFonctionCTIM"),
                                        QStringLiteral("TMajConvStatut"),        QStringLiteral("TMajConvLibExtraStatutSocMembres")};
    for (const QString& nom : noms) {
        std::unique_ptr<TExecuter> etape = TExecuter::Creer(nom.toUpper(), QStringLiteral("/base.MDB"));
        ASSERT_TRUE(etape) << nom.toStdString();
        EXPECT_EQ(etape->Param(), QStringLiteral("/base.MDB"));
        // The cast must succeed for exactly the eight names in avecBaseMoteur, so a step that
        // starts or stops deriving from TExecuterDB needs that list changed with it.
        EXPECT_EQ(dynamic_cast<TExecuterDB*>(etape.get()) != nullptr, avecBaseMoteur.contains(nom))
            << nom.toStdString() << ": works on the engine's connection or not";
    }
}

}   // namespace
