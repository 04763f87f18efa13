/*
 * Prepares the dossier's copies of the ".det" templates, totals the 2079 files and registers the
 * detail commands. The host first sets the statement context with DefinirContexteEtat;
 * TCalculDetailPointDet then builds the file name from that year and hands the lines it reads to
 * TotaliserDetail2079. PreparerFichierDetail takes its year as a parameter, and both must build
 * the same name for a written file to be found again.
 */
#include "accounting/etats/U_GenPlaq_Details.h"

#include "accounting/donnees/D_BDDPlaq.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "schema/compta/U_FichiersDetail.h"

#include <QFile>
#include <QFileInfo>

// A namespace of its own: the folder is compiled as a unity build.
namespace genplaqdetails {

TContexteEtat& Contexte()
{
    // One context serves the whole program and is created at the first call. ContexteEtat returns
    // a reference to it, so a reference kept by a caller shows later changes.
    static TContexteEtat c;
    return c;
}

QString Local(const QString& Chemin) { return KWEChemin::ConvertirEnCheminLocal(Chemin); }

}   // namespace genplaqdetails

using namespace genplaqdetails;

QString LibelleDetail(const QString& Texte)
{
    QString t = Texte;
    t.replace(QLatin1Char(';'), QLatin1Char(' '));
    return t;
}

QString PreparerFichierDetail(const QString& FicSeul, int Millesime, bool Annexe)
{
    const QString radical = Local(RepertoireRadicalPlaquette()) + QLatin1Char('/') + FicSeul + QStringLiteral(".det");
    const QString etats = Local(ParametrageCommun().RepEtat) + QLatin1Char('/') + QString::number(Millesime) + QLatin1Char('/')
                          + FicSeul + QStringLiteral(".det");
    // A template in the radical folder takes precedence over the year's one, and its own path
    // carries no year.
    const QString modele = QFileInfo::exists(radical) ? radical : etats;
    if (!QFileInfo::exists(modele)) {
        if (Annexe)
            throw EGestion(QStringLiteral("Etat \"%1\": Fichier \"%2\" non trouvé !").arg(FicSeul, etats));
        throw EGestion(QStringLiteral("Etat \"%1\": Fichier non trouvé !").arg(FicSeul));
    }
    // For "2079CICE1_DET1-1" and 2023 the name is "2079CICE1_DET1-1_2023.det". Executer below
    // composes the same pattern.
    const QString dest = Local(RepertoireDossierEnCours()) + QLatin1Char('/') + FicSeul + QLatin1Char('_')
                         + QString::number(Millesime) + QStringLiteral(".det");
    // The copy replaces the dossier's file only once it is whole: a failure (a full disk) leaves
    // the last good copy in place, so it is not removed beforehand.
    int erreur = 0;
    if (!TFichierSur::Copier(modele, dest, erreur))
        throw EGestion(QStringLiteral("Impossible de créer le fichier \"%1\" ! %2").arg(dest, TFichierSur::Cause(erreur)));
    return dest;
}

const TContexteEtat& ContexteEtat() { return genplaqdetails::Contexte(); }

// The parameter hides the function of the same name, hence the qualified call.
void DefinirContexteEtat(const TContexteEtat& Contexte) { genplaqdetails::Contexte() = Contexte; }

void TCalculDetailPointDet::Executer()
{
    // Reset first, so that a missing file gives 0, not the total of an earlier run. A value that
    // cannot be read raises before the assignment below and also leaves 0.
    TotMt = Currency();
    const QString chemin = Local(RepertoireDossierEnCours()) + QLatin1Char('/') + FFicSeul
                           + QLatin1Char('_') + QString::number(ContexteEtat().Millesime) + QStringLiteral(".det");
    if (!QFileInfo::exists(chemin))
        return;
    // The path is passed for the error message. A row with 1000, 200 and 6 in its seventh to ninth
    // fields adds (1000 - 200) x 6 / 100 = 48.
    TotMt = TotaliserDetail2079(LireFichierDetail(chemin).Lignes, chemin);
}

void DeclarerCommandesDetail()
{
    TExecuter::RegisterClass<TRecupAnnexeCCA>(QStringLiteral("TRecupAnnexeCCA"));
    TExecuter::RegisterClass<TRecupAnnexePCA>(QStringLiteral("TRecupAnnexePCA"));
    TExecuter::RegisterClass<TRecupAnnexeCAP>(QStringLiteral("TRecupAnnexeCAP"));
    TExecuter::RegisterClass<TRecupAnnexePAR>(QStringLiteral("TRecupAnnexePAR"));
    TExecuter::RegisterClass<TRecup2053Detail>(QStringLiteral("TRecup2053Detail"));
    TExecuter::RegisterClass<TRecup2053Soldes>(QStringLiteral("TRecup2053Soldes"));
    TExecuter::RegisterClass<TValid2079CICE1>(QStringLiteral("TValid2079CICE1"));
    TExecuter::RegisterClass<TValid2079CICE2>(QStringLiteral("TValid2079CICE2"));
    // CICE3 and CICE4 read the templates named 2079CICEM1 and 2079CICEM2, so the number in the
    // command is not the one in the file name.
    TExecuter::RegisterClass<TValid2079CICE3>(QStringLiteral("TValid2079CICE3"));
    TExecuter::RegisterClass<TValid2079CICE4>(QStringLiteral("TValid2079CICE4"));
    TExecuter::RegisterClass<TRecup2035ADet1>(QStringLiteral("TRecup2035ADet1"));
    TExecuter::RegisterClass<TRecup2035ADet2>(QStringLiteral("TRecup2035ADet2"));
    TExecuter::RegisterClass<TRecup2035BDet1>(QStringLiteral("TRecup2035BDet1"));
    TExecuter::RegisterClass<TRecup2035BDet2>(QStringLiteral("TRecup2035BDet2"));
}
