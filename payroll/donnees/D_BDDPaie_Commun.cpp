// The payroll commons: the opening of the reference and personal bases, the update guard of the
// common payroll base around the funds refresh and the payroll-parameter update, the tables, the
// holiday manager; and their closing.
#include "payroll/donnees/D_BDDPaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/win/VerrouFichier.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString RepertoireCommunPaie() { return KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepCommun); }

QString FichierCommunPaie(const QString& Nom) { return QDir(RepertoireCommunPaie()).filePath(Nom); }

// A file of the guard beside the common payroll base: its name (as found, case ignored) with
// another extension, as the update engine names its own lock files.
QString FichierGardeCommunPaie(const QString& Extension)
{
    const QFileInfo base(TrouverFichierSansCasse(FichierCommunPaie(QStringLiteral("C_PAIE.MDB"))));
    return base.dir().filePath(base.completeBaseName() + Extension);
}

// A name there, the file or a link (a link is there even when it leads nowhere).
bool PresentCommunPaie(const QString& Chemin)
{
    const QFileInfo info(Chemin);
    return info.exists() || info.isSymLink();
}

}   // namespace

void TDataModuleBDDPaie::OuvrirCommun(TAttente* AttenteOuverture)
{
    if (AttenteOuverture) {
        ExecuterOuvrirCommun(AttenteOuverture);
        return;
    }
    // Each opening shows the window's own text, whatever the last one left there.
    FAttenteOuvrirCommun->SetTexte(QStringLiteral("Ouverture des communs (Marvesse)..."));
    FAttenteOuvrirCommun->Executer();
}

void TDataModuleBDDPaie::AttenteOuvrirCommunSurTraitement(QObject* Sender)
{
    ExecuterOuvrirCommun(qobject_cast<TAttente*>(Sender));
}

void TDataModuleBDDPaie::ExecuterOuvrirCommun(TAttente* Attente)
{
    // The engine of the personal base: the commons server's, on its connection, when the common
    // bases are on MySQL and the common base holds the funds version; else Jet.
    TKWEDataBase* communGeneral = DataModuleBDDCommun()->DatabaseC_COMMUN();
    if (EstCommunsMySQL() && KWEBdd::ExisteTable(communGeneral, QStringLiteral("VERSION_CAISSE")))
        FDatabaseC_PAIE->CreerMoteurReference(TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDonnees), communGeneral, true);
    else
        FDatabaseC_PAIE->CreerMoteur(tmkJet);

    // The reference base without update, the personal one with it.
    InitBDD(FDatabaseC_PAIEZX.get(), FichierCommunPaie(QStringLiteral("C_PAIEZX.MDB")), false);
    InitBDDAvecMiseAJour(FDatabaseC_PAIE.get(), FichierCommunPaie(QStringLiteral("C_PAIE.MDB")));

    // The funds refresh and the payroll-parameter update, under the guard.
    GarderMiseAJourCommun();

    // The commons' payroll tables.
    for (TKWETable* t : {FTableLIBELLECommun.get(), FTableVARIABLECommun.get(), FTableVAR_CAISSE.get(),
                         FTableRUBRIQUEZX.get(), FTableRUBRIQUEPers.get(), FTablePLAN_PAIEZX.get(),
                         FTablePLAN_PAIEPers.get(), FTableCONV_COLZX.get(), FTableCONV_COLPers.get(),
                         FTableGRILLEZX.get(), FTableGRILLEPerso.get(), FTableLIGNE_CAISSECommun.get(),
                         FTableLIGNE_GRILLEZX.get()}) {
        if (t == FTableVARIABLECommun.get())
            t->SetModeChargement(mcComplet);
        if (!t->Active())
            t->FastOpen();
    }

    // The personal grid lines: a table on the date index, read in part.
    FTableLIGNE_GRILLEPerso.reset();
    FTableLIGNE_GRILLEPerso =
        KWEBdd::CreerTable(FDatabaseC_PAIE.get(), QStringLiteral("LIGNE_GRILLE"), QStringLiteral("LIGNES_DATE"), true, mcPartiel, false);
    FTableLIGNE_GRILLEPerso->SetName(QStringLiteral("TableLIGNE_GRILLEPerso"));
    if (!FTableLIGNE_GRILLEPerso->Active())
        FTableLIGNE_GRILLEPerso->Open();

    if (Attente)
        Attente->SetTexte(QStringLiteral("Chargement du paramétrage des rubriques..."));

    // A new holiday manager, with the dossier's holidays when a dossier base is open.
    RecreerGestJourFerie();
    if (FDatabaseD_PAIE->Connected() && GestJourFerie())
        GestJourFerie()->ChargerListeDossier();
}

void TDataModuleBDDPaie::GarderMiseAJourCommun()
{
    const QString maj = FichierGardeCommunPaie(QStringLiteral(".MAJ"));
    const QString utl = FichierGardeCommunPaie(QStringLiteral(".UTL"));
    // The update file is the lock, taken exclusively in one step (as the update engine takes its
    // own): a file another process holds is never deleted.
    const bool laisse = PresentCommunPaie(maj);
    TVerrouFichier verrou;
    if (!verrou.Prendre(maj, true)) {
        if (!PresentCommunPaie(maj))
            throw EInOutError(Format(QStringLiteral("Impossible de créer le fichier \"%s\"."), {maj}));
        // Held: the user who updates is named and the program asked to end. Freed meanwhile:
        // removed, as a file left over.
        ControlerMajEnCours(FichierCommunPaie(QStringLiteral("C_PAIE.MDB")));
        return;
    }
    if (laisse) {
        // Left over by a run that did not end: removed (the last holder deletes it); this opening
        // runs neither the refresh nor the update, the next one does.
        verrou.Liberer();
        KWELog::Signaler(Format(QStringLiteral("Fichier \"%s\" laissé par une mise à jour interrompue : supprimé."), {maj}));
        return;
    }
    struct TFinGarde {
        TVerrouFichier& Verrou;
        QString Utl;
        ~TFinGarde()
        {
            QFile::remove(Utl);
            Verrou.Liberer();
        }
    } fin{verrou, utl};
    {
        QString utilisateur = CodeCollaborateurEnCours();
        if (utilisateur.isEmpty())
            utilisateur = KWESysteme::ObtenirNomOrdinateur();
        // Only tells who holds the lock: a failure is logged, a link at the name never written through.
        int erreur = 0;
        if (!TFichierSur::Enregistrer(utl, StringToAnsi(utilisateur) + "\r\n", erreur))
            KWELog::Signaler(Format(QStringLiteral("Ouverture des communs de paie : le fichier \"%s\" n'a pas pu être écrit. %s"),
                                    {utl, TFichierSur::Cause(erreur)}));
    }
    RafraichirCommunSousGarde();
}

void TDataModuleBDDPaie::RafraichirCommunSousGarde()
{
    const TRaccordsPaie& r = RaccordsPaie();
    if (r.MAJDonneesCaisses)
        r.MAJDonneesCaisses();
    else
        KWELog::Signaler(QStringLiteral("Ouverture des communs de paie : actualisation des données des caisses non disponible."));
    if (!FExecuterMaj)
        return;
    if (r.MettreAJourParametres)
        r.MettreAJourParametres();
    else
        KWELog::Signaler(QStringLiteral("Ouverture des communs de paie : mise à jour du paramétrage de paie non disponible."));
}

bool TDataModuleBDDPaie::EstCommunOuvert() const
{
    return FDatabaseC_PAIE->Connected() && FDatabaseC_PAIEZX->Connected();
}

void TDataModuleBDDPaie::FermerCommun()
{
    LibererCacheVariablesPaie();
    LibererGestJourFerie();
    FDatabaseC_PAIE->Close();
    FDatabaseC_PAIEZX->Close();
}
