// Every step class the update scripts name resolves by its name once the step families are
// declared; the abstract base of the default tiles is not a step of its own.
#include "core/U_Executer.h"
#include "schema/commun/U_MAJEtapesCommun.h"
#include "schema/compta/U_MAJEtapesCompta.h"
#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"
#include "schema/paie/U_MAJEtapesPaie.h"
#include "tests/schema/compta/ClassesEtapesMAJ.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistreEtapesMAJ, ResolvesEveryStepClassByName)
{
    DeclarerEtapesMAJCommun();
    DeclarerEtapesMAJPaie();
    DeclarerEtapesMAJCompta();
    DeclarerEtapesMAJDossierWeb();
    for (const QString& nom : kwemajcompta::ClassesEtapesMAJAttendues()) {
        EXPECT_TRUE(TExecuter::EstEnregistree(nom)) << nom.toStdString();
        EXPECT_TRUE(TExecuter::Creer(nom, QStringLiteral("x")) != nullptr) << nom.toStdString();
    }
    EXPECT_FALSE(TExecuter::EstEnregistree(QStringLiteral("TAjouterTuileParDefaut")));
    EXPECT_FALSE(kwemajcompta::ClassesEtapesMAJAttendues().contains(QStringLiteral("TAjouterTuileParDefaut")));
}

}   // namespace
