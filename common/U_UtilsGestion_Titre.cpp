/*
 * Works out what the program calls itself and shows it with the open firm and dossier.
 * MAJTitreApplication collects the current state into a TEtatTitreApplication,
 * TitreFenetrePrincipale turns that state into the caption, and the result goes to the main
 * window. A shorter text goes to a static string, which TitreApplication returns and which stays
 * empty until the first successful update. ChargerImageFond is independent of this and only fills
 * the picture label of the same window.
 */
#include "common/U_UtilsGestion_Titre.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "forms/D_Theme.h"
#include "forms/U_FicheBDD.h"
#include "platform/rtl/SysUtils.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

const QString KNomOffreWebEntreprise = QStringLiteral("Dravel Entreprise");

QString NomApplication(const QString& Executable)
{
    QString exe = Executable.isEmpty() ? KWEProgramme::NomExecutable() : Executable.toLower();
    // A full path is reduced to its lower-case file name: "C:\Apps\PymPaie.EXE" becomes
    // "pympaie.exe". Backslashes are converted first so that QFileInfo splits the path on every
    // platform.
    exe = QFileInfo(QString(exe).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().toLower();
    const TAppli applis = ApplisEnCours();
    if (exe == QLatin1String("kwebanque.exe"))
        return QStringLiteral("KWEBanque");
    // While EstPaieSeuleEnCours() holds, this name wins for any executable except kwebanque.exe,
    // including those of the table below.
    if (exe == QLatin1String("pympaie.exe") || EstPaieSeuleEnCours())
        return QStringLiteral("Marvesse");
    static const struct {
        const char* Exe;
        const char16_t* Nom;
    } KNoms[] = {{"pymserveurtrf.exe", u"Serveur de transfert"}, {"kwetexte.exe", u"Editeur de texte"},
                 {"pymediteur.exe", u"Editeur d'états"},         {"pymanalyse.exe", u"Analyse"},
                 {"pymsecurite.exe", u"Securités"},              {"pymenvoimail.exe", u"Envois EDI"},
                 {"pymplaquette.exe", u"Module liasse/plaquette"}, {"pymimportcompta.exe", u"Autres interfaces"}};
    for (const auto& n : KNoms)
        if (exe == QLatin1String(n.Exe))
            return QString::fromUtf16(n.Nom);
    // The second half tests the running applications, not the executable asked for, so a name
    // missing from the table still gets an accounting name when aCompta is among them.
    if (exe == QLatin1String("pymcompta.exe") || applis.Contient(aCompta)) {
        const TDataModuleBDDCommun* m = DataModuleBDDCommun();
        if (!m->ModeAccesClient())
            return QStringLiteral("Dravel");
        return m->AccesCollabDalvis ? QStringLiteral("Dravel Web") : KNomOffreWebEntreprise;
    }
    if (applis.Contient(aImmo) || applis.Contient(aORI))
        return QStringLiteral("Dravel");
    return QString();
}

namespace {
bool BaseConnecteeTitre(const QString& Nom)
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(Nom);
    // A base that is not found counts as not connected.
    return b && b->Connected();
}

// The pay year of the open payroll base: the four characters before the first "." of its file.
int MillesimePaieTitre()
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_PAIE"));
    if (!b || !b->Moteur())
        return 0;
    QString source;
    // Only these two engines give a file here; with another one the source stays empty and the
    // year is 0.
    if (auto* jet = dynamic_cast<TKWEMoteurJet*>(b->Moteur()))
        source = jet->Source();
    else if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(b->Moteur()))
        source = sqlite->Source();
    const QString nom = QFileInfo(source.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const qsizetype point = nom.indexOf(QLatin1Char('.'));
    // For "P0012019.mdb" the first dot is at index 8, so characters 4 to 7 give 2019. Fewer than
    // four characters before the dot, no dot, or text that is not a number give 0.
    return point >= 4 ? nom.mid(point - 4, 4).toInt() : 0;
}

bool MillesimePaieClotureTitre()
{
    // The connection is tested first so that no query is issued on a closed base; an empty
    // PARAMETRE table reads as not closed.
    if (!BaseConnecteeTitre(QStringLiteral("DB_D_PAIE")))
        return false;
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_PAIE"), QStringLiteral("SELECT PAR_CLOTURE FROM PARAMETRE"));
    return !q->Eof() && q->Fields()[0]->AsBoolean();
}

TDateTime DateRevisionDossierTitre() { return BaseConnecteeTitre(QStringLiteral("DB_D_COMPTA")) ? DateRevision() : NullDate; }

QString& TitreApplicationEnCours()
{
    // Returned by reference so that MAJTitreApplication can assign it; the string is created on
    // first use.
    static QString titre;
    return titre;
}
}   // namespace

QString TitreApplication() { return TitreApplicationEnCours(); }

QString TitreFenetrePrincipale(const TEtatTitreApplication& e)
{
    if (!e.DossierOuvert)
        return e.Libelle + QStringLiteral(" - Aucun dossier ouvert");
    const QString identite = e.Cabinet + QLatin1Char(' ') + e.Dossier + QLatin1Char(' ') + e.Nom;
    // Payroll is tested before accounting, so the accounting fields have no effect when the
    // payroll firm base is connected.
    if (e.BasePaieCabinetConnectee) {
        QString titre = e.Libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Millésime ")
                        + QString::number(e.MillesimePaie) + QStringLiteral(" en Euros");
        if (e.MillesimeCloture)
            titre += QStringLiteral(" (millésime clôturé)");
        return titre;
    }
    // This is the only form that states the currency.
    if (!e.BaseComptaCabinetConnectee)
        return e.Libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Exercice du ") + e.Debut
               + QStringLiteral(" au ") + e.Fin + QStringLiteral(" (dossier exprimé en ") + LibelleMonnaie(e.Monnaie)
               + QLatin1Char(')');
    if (e.ThemeActif) {
        QString titre = e.Cabinet + QLatin1Char(' ') + e.Dossier + QStringLiteral(" - Dossier ") + e.Nom
                        + QStringLiteral("\r\n") + e.Debut + QStringLiteral(" - ") + e.Fin;
        if (!e.DateRevision.isEmpty())
            titre += QStringLiteral(" (Révision au ") + e.DateRevision + QLatin1Char(')');
        return titre;
    }
    return e.Libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Exercice du ") + e.Debut
           + QStringLiteral(" au ") + e.Fin;
}

void MAJTitreApplication()
{
    TEtatTitreApplication e;
    e.Libelle = NomApplication(QString());
    // Leaving here keeps the caption and the title of the previous update.
    if (e.Libelle.isEmpty())
        return;
    e.DossierOuvert = EstDossierOuvert();
    e.Cabinet = CodeCabinetEnCours();
    e.Dossier = CodeDossierEnCours();
    e.Nom = NomDossierEnCours();
    // Without an open dossier the fiscal year and the bases are not consulted; the defaults are
    // enough, since the caption then uses the label alone.
    if (e.DossierOuvert) {
        e.Debut = DateToStr(DateDebutExerciceEnCours());
        e.Fin = DateToStr(DateFinExerciceEnCours());
        e.Monnaie = MonnaieExerciceEnCours();
        e.BasePaieCabinetConnectee = BaseConnecteeTitre(QStringLiteral("DB_C_PAIE"));
        if (e.BasePaieCabinetConnectee) {
            e.MillesimePaie = MillesimePaieTitre();
            e.MillesimeCloture = MillesimePaieClotureTitre();
        } else {
            // Read only when payroll is not connected, in line with the order in which
            // TitreFenetrePrincipale tests the two.
            e.BaseComptaCabinetConnectee = BaseConnecteeTitre(QStringLiteral("DB_C_COMPTA"));
            if (e.BaseComptaCabinetConnectee) {
                e.ThemeActif = TDataModuleTheme::ObtenirInstance()->EstThemeActif();
                // The review date is looked up only for the themed caption, the one form that
                // shows it. NullDate leaves the text empty, which drops the "Révision" part.
                const TDateTime revision = e.ThemeActif ? DateRevisionDossierTitre() : NullDate;
                if (revision != NullDate)
                    e.DateRevision = DateToStr(revision);
            }
        }
    }
    const QString titre = TitreFenetrePrincipale(e);
    if (QWidget* principale = TFicheBDD::FenetrePrincipale())
        principale->setWindowTitle(titre);
    // The title is stored even when there is no main window, so TitreApplication does not depend
    // on one.
    TitreApplicationEnCours() =
        e.DossierOuvert ? e.Cabinet + QLatin1Char(' ') + e.Dossier + QLatin1Char(' ') + e.Nom : QStringLiteral("Aucun dossier ouvert");
    // The display name belongs to QGuiApplication; under a plain QCoreApplication the cast gives
    // null and only the stored title changes.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(TitreApplicationEnCours());
}

void ChargerImageFond()
{
    QWidget* principale = TFicheBDD::FenetrePrincipale();
    const QString chemin = ParametrageCommun().ImageFond;
    if (!principale || chemin.isEmpty())
        return;
    // The child must be a QLabel as well as bear the name "Image"; otherwise nothing is loaded.
    auto* image = principale->findChild<QLabel*>(QStringLiteral("Image"));
    if (!image)
        return;
    QImageReader lecteur(QString(chemin).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // The picture is read completely before the label is touched, which is what keeps the former
    // one when reading fails.
    const QImage img = lecteur.read();
    if (img.isNull())
        return;
    image->setPixmap(QPixmap::fromImage(img));
}
