/*
 * Prepares the process for the management layer: it checks the user's environment, fixes the
 * formats and fills the shared start-up state. InitialiserUtilsGestion drives the other functions
 * in a set order and leaves its results in two process-wide objects, ParametrageCommun and
 * EtatDemarrageGestion. The environment checks only warn or log; none of them stops the start-up.
 * FinaliserUtilsGestion empties part of the common settings at the end.
 */
#include "common/U_UtilsGestion_Demarrage.h"

#include "common/U_ChargementTableLANGUES.h"
#include "common/U_ListeAppli.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPrinterInfo>
#include <QScreen>

bool EstFormatDateCourteAccepte(const QString& FormatUtilisateur)
{
    const QString format = FormatUtilisateur.toLower();
    // The month-first "m/d/yyyy" has to be named here because the order test below would refuse
    // it.
    if (format == QStringLiteral("dd/mm/yyyy") || format == QStringLiteral("m/d/yyyy"))
        return true;
    // The day-first patterns the desktop gives ("dd/MM/yyyy", "dd.MM.yy", "d MMM yyyy"): day, then
    // month, then year.
    const qsizetype jour = format.indexOf(QLatin1Char('d')), mois = format.indexOf(QLatin1Char('m')),
                    annee = format.indexOf(QLatin1Char('y'));
    // indexOf gives -1 for a missing letter, which fails one of the tests. "d mmm yyyy" gives 0, 2
    // and 6 and passes; "yyyy-mm-dd" gives day 8 before month 5 and is refused.
    return jour >= 0 && mois > jour && annee > mois;
}

void ControlerFormatDateCourte(const QString& FormatUtilisateur)
{
    if (!EstFormatDateCourteAccepte(FormatUtilisateur))
        KweMessageDlg::Afficher(QStringLiteral("ATTENTION : le format de date courte dans le panneau de "
                                               "configuration/paramètres régionaux doit être \"jj/mm/aaaa\" pour que "
                                               "l'application fonctionne correctement !"),
                                mtWarning, TMsgDlgButtons{mbOK});
}

// Read from the system locale, not from FormatSettings, so FixerFormatsProgramme does not change
// the answer.
QString FormatDateCourteUtilisateur() { return QLocale::system().dateFormat(QLocale::ShortFormat); }

void FixerFormatsProgramme()
{
    // A reference to the shared settings: the assignments below take effect for all code that
    // formats through them.
    TFormatSettings& f = FormatSettings();
    f.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    f.DateSeparator = QLatin1Char('/');
    f.TimeSeparator = QLatin1Char(':');
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char(' ');
    f.CurrencyString.clear();
    f.CurrencyFormat = 1;
    f.NegCurrFormat = 5;
}

void ControlerLargeurEcran(int Largeur)
{
    // A width of exactly 800 passes; the 0 that stands for no screen also brings the warning.
    if (Largeur < 800)
        KweMessageDlg::Afficher(QStringLiteral("ATTENTION : votre affichage doit être configuré en 800x600 pixels pour "
                                               "que l'application fonctionne correctement !"),
                                mtWarning, TMsgDlgButtons{mbOK});
}

int LargeurEcranPrincipal()
{
    const QScreen* ecran = QGuiApplication::primaryScreen();
    return ecran ? ecran->geometry().width() : 0;
}

void ControlerImprimantes(const std::function<QStringList()>& ListeImprimantes)
{
    try {
        // The list is asked for through a function so that the query itself runs inside the try
        // block; a list passed ready-made would let its errors escape to the caller.
        if (ListeImprimantes().isEmpty())
            KWELog::Signaler(QStringLiteral("Aucune imprimante installée !"));
    } catch (const std::exception& e) {
        KweMessageDlg::Afficher(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK});
    }
}

TEtatDemarrageGestion& EtatDemarrageGestion()
{
    // Built on the first call and kept until the program ends, so callers share one object. Until
    // the start-up has run, its folders are empty and the key is 113.
    static TEtatDemarrageGestion etat;
    return etat;
}

void InitialiserUtilsGestion()
{
    TParametrageCommun& p = ParametrageCommun();
    TStringList infos;
    LireInfosVersion(QString(), infos);
    p.InfosVersion = infos.ToQStringList();
    p.InfosVersionLues = true;
    // Done before the development environment test, so the version information and this list are
    // set in that case too.
    p.BasesComparees.clear();
    if (KWESysteme::EstIDEEnExecution())
        return;

    // A mode chosen before this call is kept.
    if (ModeApplicatif == maAucun)
        DefinirModeApplicatif(maApplicationWin32);
    ControlerFormatDateCourte(FormatDateCourteUtilisateur());
    FixerFormatsProgramme();

    // The settings are reset by assigning a fresh object, so a field added to TParametrageCommun
    // is reset too. The version information read above must be carried over by hand, or it would
    // be lost.
    TParametrageCommun vide;
    vide.InfosVersion = p.InfosVersion;
    vide.InfosVersionLues = p.InfosVersionLues;
    p = vide;

    TEtatDemarrageGestion& etat = EtatDemarrageGestion();
    // Folders are stored after the reset above, in a separate object which that reset does not
    // touch.
    etat.RepertoireCrossTalk = RepertoireLibrairie(0);
    if (!EstModuleOxaClientCOMDeclare())
        DeclarerModuleOxaClientCOM(RepertoireLibrairie(2));
    etat.RepertoireSQLite = RepertoireLibrairie(1);

    ControlerLargeurEcran(LargeurEcranPrincipal());
    ControlerImprimantes([] { return QPrinterInfo::availablePrinterNames(); });

    DefinirApplisEnCours(TAppli());
    TChargementTableLANGUES::Enregistrer();
    etat.ToucheParametresAvances = EstSessionDistante() ? 123 : 113;
    Semaphore();
}

void FinaliserUtilsGestion()
{
    // Only these three fields are cleared; the other common settings and EtatDemarrageGestion keep
    // their values.
    ParametrageCommun().InfosVersion.clear();
    ParametrageCommun().InfosVersionLues = false;
    ParametrageCommun().BasesComparees.clear();
}
