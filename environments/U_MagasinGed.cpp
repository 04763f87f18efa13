#include "environments/U_MagasinGed.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"

namespace ged {

bool EstGedAccessible()
{
    return ObtenirProgrammeGed(false) == 2 && AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("TGED"), CodeDossierEnCours());
}

int ArchiverDocumentsGedExercice(const QString& FoncCode, const QStringList& Documents, int Options, TExerciceGED ExerciceGED,
                                 int ArbogedID, TDateTime DateGed)
{
    if (!EstGedAccessible())
        return -1;
    TGedorim ged;
    ged.Initialiser();
    QString chemin;
    int noeud = ArbogedID;
    bool modeAuto = false;
    if (!FoncCode.isEmpty())
        LirePlanClassement(FoncCode, chemin, noeud, modeAuto);
    if (Options & KOptionGedAuto)
        modeAuto = true;
    else if (Options & KOptionGedManuelle)
        modeAuto = false;
    const bool autreDossier = (Options & KOptionGedAutreDossier) != 0;
    if (DataModuleBDDCommun()->AccesCollabDalvis && !FoncCode.isEmpty() && chemin.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("le plan de classement doit être défini au niveau de Dravel!"), mtError,
                                TMsgDlgButtons{mbOK});
        return -1;
    }
    const int resultat = !FoncCode.isEmpty() && noeud >= 0 && modeAuto
                             ? ged.ArchiverDocumentsAuto(noeud, chemin, Documents, ExerciceGED, DateGed, true)
                             : ged.ArchiverDocumentsManu(noeud, Documents, ExerciceGED, DateGed, true, autreDossier);
    if (resultat >= 0)
        ged.ApprendrePlanClassement(FoncCode);
    return resultat;
}

int ArchiverDocumentsGed(const QString& FoncCode, const QStringList& Documents, int Options, TDateTime DateGed)
{
    return ArchiverDocumentsGedExercice(FoncCode, Documents, Options, tegN, -1, DateGed);
}

int TMagasinDocumentsGed::ObtenirProgrammeGed(bool Relire) { return ged::ObtenirProgrammeGed(Relire); }

void TMagasinDocumentsGed::DefinirProgrammeGed(int Valeur) { ged::DefinirProgrammeGed(uint8_t(Valeur)); }

void TMagasinDocumentsGed::LirePlanClassement(const QString& FctCode, QString& Chemin, int& Id, bool& Auto)
{
    ged::LirePlanClassement(FctCode, Chemin, Id, Auto);
}

QString TMagasinDocumentsGed::FormaterCheminPlanClassement(const QString& Chemin) { return ged::FormaterCheminPlanClassement(Chemin); }

int TMagasinDocumentsGed::ArchiverDocumentsGed(const QString& FctCode, const QStringList& Documents, int Options, TDateTime DateGed)
{
    return ged::ArchiverDocumentsGed(FctCode, Documents, Options, DateGed);
}

TMagasinDocumentsGed& MagasinDocumentsGed()
{
    static TMagasinDocumentsGed magasin;
    return magasin;
}

} // namespace ged
