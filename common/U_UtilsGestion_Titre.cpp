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
    exe = QFileInfo(QString(exe).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().toLower();
    const TAppli applis = ApplisEnCours();
    if (exe == QLatin1String("kwebanque.exe"))
        return QStringLiteral("KWEBanque");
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
    return b && b->Connected();
}

// The pay year of the open payroll base: the four characters before the first "." of its file.
int MillesimePaieTitre()
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_PAIE"));
    if (!b || !b->Moteur())
        return 0;
    QString source;
    if (auto* jet = dynamic_cast<TKWEMoteurJet*>(b->Moteur()))
        source = jet->Source();
    else if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(b->Moteur()))
        source = sqlite->Source();
    const QString nom = QFileInfo(source.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const qsizetype point = nom.indexOf(QLatin1Char('.'));
    return point >= 4 ? nom.mid(point - 4, 4).toInt() : 0;
}

bool MillesimePaieClotureTitre()
{
    if (!BaseConnecteeTitre(QStringLiteral("DB_D_PAIE")))
        return false;
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_PAIE"), QStringLiteral("SELECT PAR_CLOTURE FROM PARAMETRE"));
    return !q->Eof() && q->Fields()[0]->AsBoolean();
}

TDateTime DateRevisionDossierTitre() { return BaseConnecteeTitre(QStringLiteral("DB_D_COMPTA")) ? DateRevision() : NullDate; }

QString& TitreApplicationEnCours()
{
    static QString titre;
    return titre;
}
}   // namespace

QString TitreApplication() { return TitreApplicationEnCours(); }

void MAJTitreApplication()
{
    const QString libelle = NomApplication(QString());
    if (libelle.isEmpty())
        return;
    const QString cab = CodeCabinetEnCours(), dos = CodeDossierEnCours(), nom = NomDossierEnCours();
    const QString identite = cab + QLatin1Char(' ') + dos + QLatin1Char(' ') + nom;
    QString titre;
    if (!EstDossierOuvert())
        titre = libelle + QStringLiteral(" - Aucun dossier ouvert");
    else {
        const QString deb = DateToStr(DateDebutExerciceEnCours()), fin = DateToStr(DateFinExerciceEnCours());
        if (BaseConnecteeTitre(QStringLiteral("DB_C_PAIE"))) {
            titre = libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Millésime ")
                    + QString::number(MillesimePaieTitre()) + QStringLiteral(" en Euros");
            if (MillesimePaieClotureTitre())
                titre += QStringLiteral(" (millésime clôturé)");
        } else if (!BaseConnecteeTitre(QStringLiteral("DB_C_COMPTA")))
            titre = libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Exercice du ") + deb
                    + QStringLiteral(" au ") + fin + QStringLiteral(" (dossier exprimé en ")
                    + LibelleMonnaie(MonnaieExerciceEnCours()) + QLatin1Char(')');
        else if (TDataModuleTheme::ObtenirInstance()->EstThemeActif()) {
            titre = cab + QLatin1Char(' ') + dos + QStringLiteral(" - Dossier ") + nom + QStringLiteral("\r\n") + deb
                    + QStringLiteral(" - ") + fin;
            const TDateTime revision = DateRevisionDossierTitre();
            if (revision != NullDate)
                titre += QStringLiteral(" (Révision au ") + DateToStr(revision) + QLatin1Char(')');
        } else
            titre = libelle + QStringLiteral(" - ") + identite + QStringLiteral(" - Exercice du ") + deb
                    + QStringLiteral(" au ") + fin;
    }
    if (QWidget* principale = TFicheBDD::FenetrePrincipale())
        principale->setWindowTitle(titre);
    TitreApplicationEnCours() = EstDossierOuvert() ? identite : QStringLiteral("Aucun dossier ouvert");
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(TitreApplicationEnCours());
}

void ChargerImageFond()
{
    QWidget* principale = TFicheBDD::FenetrePrincipale();
    const QString chemin = ParametrageCommun().ImageFond;
    if (!principale || chemin.isEmpty())
        return;
    auto* image = principale->findChild<QLabel*>(QStringLiteral("Image"));
    if (!image)
        return;
    QImageReader lecteur(QString(chemin).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QImage img = lecteur.read();
    if (img.isNull())
        return;
    image->setPixmap(QPixmap::fromImage(img));
}
