// The document store as the running environment offers it: whether the user may use it, filing
// under the classification plan of a function code, and the management layer's seam to both.
#pragma once
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_DialogueOxaClientContrat.h"

namespace ged {

// The store is in use (program setting 2) and the collaborator has the right "TGED" on the open
// dossier.
bool EstGedAccessible();

// The choices of the filing (the bits of the print choices: 1 << choice).
inline constexpr int KOptionGedAuto = 1 << 4;
inline constexpr int KOptionGedManuelle = 1 << 5;
inline constexpr int KOptionGedAutreDossier = 1 << 7;

// Files the documents under the plan of FoncCode (or under ArbogedID without one), automatically
// when the plan says so or Options asks it, else letting the user choose; learns the plan. The
// store's identifier, -1 when nothing was filed (nothing shown without the right "TGED").
int ArchiverDocumentsGedExercice(const QString& FoncCode, const QStringList& Documents, int Options, TExerciceGED ExerciceGED,
                                 int ArbogedID, TDateTime DateGed);
int ArchiverDocumentsGed(const QString& FoncCode, const QStringList& Documents, int Options, TDateTime DateGed);

// The management layer's seam, registered by InitialiserEnvironnements.
class TMagasinDocumentsGed : public TMagasinDocuments {
public:
    int ObtenirProgrammeGed(bool Relire) override;
    void DefinirProgrammeGed(int Valeur) override;
    void LirePlanClassement(const QString& FctCode, QString& Chemin, int& Id, bool& Auto) override;
    QString FormaterCheminPlanClassement(const QString& Chemin) override;
    int ArchiverDocumentsGed(const QString& FctCode, const QStringList& Documents, int Options, TDateTime DateGed) override;
};
TMagasinDocumentsGed& MagasinDocumentsGed();

} // namespace ged
