/*
 * Moves the settings of a numbered environment between the fields of TConfigRep, the environment
 * manager, a line of text and files. NumConfig chooses the environment, so it must be set before
 * Lire, Enregistrer, Existe or Supprimer is called. The shared settings file is built from Texte
 * lines and checked by the same reader that imports it. The "/FICHIERCONFIG" parameter switches
 * Lire to the common settings and turns Enregistrer into a no-op. The ged functions keep two
 * values in one process-wide cache, and Lire and ObtenirProgrammeGed can call each other, which
 * the cache's flag keeps from looping.
 */
#include "environments/U_ConfigRep.h"

#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "core/U_KWEType.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_TransfertParametresGed.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString KFichierConfigRep = QStringLiteral("Configuration_repertoires.cfg");
const QString KProgrammeGedConfigRep = QStringLiteral("DOZIR.EXE");

// True when the parameter has a value. Lire, Enregistrer and ObtenirProgrammeGed all change their
// behaviour on this test.
bool FichierConfigActifConfigRep() { return !KWEParametre::Lire(QStringLiteral("/FICHIERCONFIG")).isEmpty(); }

// The folder that holds the executable's folder (the executable's folder when it has no parent).
QString RepertoireParentExeConfigRep()
{
    // For "C:/App/Exe/" the trailing slash goes first, then the text is cut at the last one,
    // giving "C:/App". Without the loop the cut would merely remove the trailing slash. When the
    // last slash is at position 0 or absent, the folder itself is returned.
    QString rep = KWEProgramme::RepertoireExecutable();
    while (rep.size() > 1 && rep.endsWith(QLatin1Char('/')))
        rep.chop(1);
    const int pos = rep.lastIndexOf(QLatin1Char('/'));
    return pos > 0 ? rep.left(pos) : rep;
}

QString SansDelimiteurConfigRep(const QString& Chemin)
{
    // Removes a single trailing delimiter: "D:/Data/" gives "D:/Data". A text of one character is
    // kept, so the root "/" does not become empty.
    if (Chemin.size() > 1 && (Chemin.endsWith(QLatin1Char('\\')) || Chemin.endsWith(QLatin1Char('/'))))
        return Chemin.left(Chemin.size() - 1);
    return Chemin;
}

// LireTexte compares with "TRUE" exactly, so these two words are part of the line format.
QString BooleenConfigRep(bool Valeur) { return Valeur ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// An integer field: EConvertError when it is not one (an empty text is not).
int EntierConfigRep(const QString& Texte)
{
    // toInt returns 0 on failure, which is also a valid number; the flag tells the two apart.
    // LireTexte catches the exception and turns it into false.
    bool ok = false;
    const int v = Texte.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(Texte));
    return v;
}

// The lines written as Windows-1252 text with CR LF, the file replaced through the saving
// routine: a link at the name is refused, a failed write leaves the old file as it was.
void EcrireFichierConfigRep(const QString& Chemin, const QStringList& Lignes)
{
    // The whole content is built in memory before the file is touched. The last line also gets its
    // CR LF, which LignesFichierConfiguration allows for when it drops the final empty piece.
    QByteArray octets;
    for (const QString& l : Lignes)
        octets += StringToAnsi(l) + QByteArrayLiteral("\r\n");
    int erreur = 0;
    if (!TFichierSur::Enregistrer(Chemin, octets, erreur))
        throw EGestion(QStringLiteral("Impossible de créer le fichier %1 : %2").arg(Chemin, TFichierSur::Cause(erreur)));
}

// The flags say whether a value has been read. They are needed because 0 and an empty folder are
// valid results and cannot mean "not read yet".
struct TCacheGedConfigRep {
    bool ProgrammeLu = false;
    uint8_t Programme = 0;
    bool RepertoireLu = false;
    QString Repertoire;
};

// The single cache of the process, created on the first call. It is returned by reference, so
// callers change the shared values directly.
TCacheGedConfigRep& CacheGedConfigRep()
{
    static TCacheGedConfigRep cache;
    return cache;
}

}   // namespace

// ---- defaults, reading and writing

void TConfigRep::Initialiser()
{
    // Run as an MSIX package, the folders start empty instead of being derived from the
    // executable's place. NumConfig is left alone in both cases, which lets Lire apply the
    // defaults and then still use the number.
    if (KWESysteme::EstExecutionMSIX()) {
        WinProgramme.clear();
        WinCommun.clear();
        WinCompta.clear();
        WinPaie.clear();
        WinEtats.clear();
        WinImages.clear();
        WinTransfert.clear();
        WinRoveRuda.clear();
        ImageFond.clear();
        WinSrvCommunsPaie.clear();
        WinSrvDossiersPaie.clear();
    } else {
        // With the executable in "C:/App/Exe", r is "C:/App", so the programs default to
        // "C:/App/Exe" and the data to "C:/App/Donnees".
        const QString r = RepertoireParentExeConfigRep();
        WinProgramme = r + QStringLiteral("/Exe");
        WinCommun = r + QStringLiteral("/Commun");
        WinCompta = r + QStringLiteral("/Donnees");
        WinPaie = r + QStringLiteral("/Paie");
        WinEtats = r + QStringLiteral("/Etats");
        WinImages = r + QStringLiteral("/Etats/Bmp");
        WinTransfert = r + QStringLiteral("/Transfert");
        WinRoveRuda = QStringLiteral("C:\\WScan");
        ImageFond = r + QStringLiteral("/Etats/Bmp/tolvane.jpg");
    }
    WinTemporaire.clear();
    DOSProgramme.clear();
    DOSCommun.clear();
    DOSCompta.clear();
    DOSPaie.clear();
    DOSGestCab.clear();
    DOSTemporaire.clear();
    DOSMorIx.clear();
    Libelle.clear();
    GedorimServeur.clear();
    GedorimBase.clear();
    GedorimForcerCodeCabinet = false;
    VerifierMajFtp = false;
    WinConfigMaj = false;
    WinRecupParamPerso = false;
    ConfigRecupereeDepuisGI = false;
    ProgrammeGed = 0;
}

// Fills the fields in layers: defaults first, then the common settings when "/FICHIERCONFIG" is
// active, then the manager's record if its list has any entry. A later layer overwrites the
// earlier one, so the order of these blocks decides which source wins.
void TConfigRep::Lire()
{
    Initialiser();
    if (FichierConfigActifConfigRep()) {
        const TParametrageCommun& p = ParametrageCommun();
        WinProgramme = p.RepProgramme;
        WinAdrSrvDonnees = p.AdrSrvDonnees;
        WinCommun = p.RepCommun;
        WinCompta = p.RepCompta;
        WinPaie = p.RepPaie;
        WinEtats = p.RepEtat;
        WinImages = p.RepImages;
        WinTransfert = p.RepTransfert;
        WinTemporaire = p.RepTemporaire;
        WinRoveRuda = p.RepRoveRuda;
        GedorimServeur = p.OxaClientSQLServeur;
        GedorimBase = p.OxaClientSqlBase;
        ImageFond = p.ImageFond;
        WinAdrSrvDossiers.clear();
        // May come back into Lire through a second TConfigRep, because ObtenirProgrammeGed reads
        // environment -1 on its first use. That inner Lire gets the cached value at once, since
        // the flag is already set.
        ProgrammeGed = uint8_t(ged::ObtenirProgrammeGed(false));
    } else if (NumConfig < -1 || NumConfig > 99) {
        // -1 is the current section and 0 to 99 are the numbered environments. The number is not
        // checked when the common settings are active.
        throw EGestion(QStringLiteral("Le numéro d'environnement \"%1\" demandé n'est pas correct !").arg(NumConfig));
    }
    TEnvironnementKWE& gestionnaire = GestionnaireEnvironnements();
    // With no environment in the list, the defaults or the common settings loaded above stay as
    // the result.
    if (gestionnaire.ListeEnvironnements().empty())
        return;
    const TKWEEnvironnement e = gestionnaire.RecupererEnvironnement(QString::number(NumConfig));
    WinProgramme = e.WinProgramme;
    WinCommun = e.WinCommun;
    WinCompta = e.WinCompta;
    // The names differ between the two types: WinAdrSrvDonnees pairs with SrvSQLCommuns and
    // WinAdrSrvDossiers with SrvSQLDossiers. Enregistrer uses the same pairs the other way round,
    // so both must change together.
    WinAdrSrvDonnees = e.SrvSQLCommuns;
    WinAdrSrvDossiers = e.SrvSQLDossiers;
    WinSrvCommunsPaie = e.SrvSQLCommunsPaie;
    WinSrvDossiersPaie = e.SrvSQLDossiersPaie;
    WinPaie = e.WinPaie;
    WinEtats = e.WinEtats;
    WinImages = e.WinImages;
    WinTransfert = e.WinTransfert;
    WinTemporaire = e.WinTemporaire;
    WinRoveRuda = e.WinRoveRuda;
    DOSProgramme = e.DOSProgramme;
    DOSCommun = e.DOSCommun;
    DOSCompta = e.DOSCompta;
    DOSPaie = e.DOSPaie;
    DOSGestCab = e.DOSGestCab;
    DOSTemporaire = e.DOSTemporaire;
    DOSMorIx = e.DOSMorIx;
    Libelle = e.Libelle;
    GedorimServeur = e.GedorimServeur;
    GedorimBase = e.GedorimBase;
    ImageFond = e.ImageDeFond;
    ConfigRecupereeDepuisGI = e.EstDeployeDansOxaClient;
    // A placeholder stands for an unavailable environment, so its switches and document-store
    // program are forced off whatever the record holds. The folders and the label are still
    // copied.
    if (e.Libelle == KLibelleEnvNonDisponible) {
        WinConfigMaj = false;
        WinRecupParamPerso = false;
        GedorimForcerCodeCabinet = false;
        VerifierMajFtp = false;
        ProgrammeGed = 0;
    } else {
        WinConfigMaj = e.WinConfigMaj;
        WinRecupParamPerso = e.WinRecupParamPerso;
        GedorimForcerCodeCabinet = e.GedorimForcerCodeCabinet;
        VerifierMajFtp = e.VerifierMiseAJour;
        ProgrammeGed = uint8_t(e.ProgrammeGED);
    }
}

void TConfigRep::Enregistrer(bool EstAutoriseRafraichissementListeEnv, bool /*EstNouveauOuEnSuppression*/)
{
    // Returns silently, so a caller gets no sign that nothing was written. The placeholder label
    // blocks numbered environments but not -1.
    if ((NumConfig != -1 && Libelle == KLibelleEnvNonDisponible) || FichierConfigActifConfigRep() || NumConfig < -1
        || NumConfig > 99)
        return;
    const bool msix = KWESysteme::EstExecutionMSIX();
    TKWEEnvironnement e;
    e.Numero = QString::number(NumConfig);
    e.Libelle = Libelle;
    // The delimiter is removed in the record alone; the fields of this object keep the text they
    // had, so "D:/Data/" remains here while "D:/Data" is stored.
    e.SrvSQLCommuns = SansDelimiteurConfigRep(WinAdrSrvDonnees);
    e.SrvSQLDossiers = SansDelimiteurConfigRep(WinAdrSrvDossiers);
    e.SrvSQLCommunsPaie = SansDelimiteurConfigRep(WinSrvCommunsPaie);
    e.SrvSQLDossiersPaie = SansDelimiteurConfigRep(WinSrvDossiersPaie);
    e.WinCommun = SansDelimiteurConfigRep(WinCommun);
    e.WinCompta = SansDelimiteurConfigRep(WinCompta);
    e.WinPaie = SansDelimiteurConfigRep(WinPaie);
    e.WinGestCab = WinGestCab;
    // Under MSIX the program and report folders stay empty in the record, even when this object
    // holds values for them.
    if (!msix) {
        e.WinProgramme = SansDelimiteurConfigRep(WinProgramme);
        e.WinEtats = SansDelimiteurConfigRep(WinEtats);
    }
    e.WinImages = SansDelimiteurConfigRep(WinImages);
    e.WinTransfert = SansDelimiteurConfigRep(WinTransfert);
    e.WinTemporaire = SansDelimiteurConfigRep(WinTemporaire);
    e.WinRoveRuda = SansDelimiteurConfigRep(WinRoveRuda);
    e.WinConfigMaj = WinConfigMaj;
    e.WinRecupParamPerso = WinRecupParamPerso;
    e.DOSProgramme = SansDelimiteurConfigRep(DOSProgramme);
    e.DOSCommun = SansDelimiteurConfigRep(DOSCommun);
    e.DOSCompta = SansDelimiteurConfigRep(DOSCompta);
    e.DOSPaie = SansDelimiteurConfigRep(DOSPaie);
    e.DOSGestCab = SansDelimiteurConfigRep(DOSGestCab);
    e.DOSTemporaire = SansDelimiteurConfigRep(DOSTemporaire);
    e.DOSMorIx = SansDelimiteurConfigRep(DOSMorIx);
    e.ProgrammeGED = ProgrammeGed;
    e.GedorimServeur = GedorimServeur;
    e.GedorimBase = GedorimBase;
    e.GedorimForcerCodeCabinet = GedorimForcerCodeCabinet;
    e.ImageDeFond = ImageFond;
    e.VerifierMiseAJour = VerifierMajFtp;
    e.EstDeployeDansOxaClient = ConfigRecupereeDepuisGI;
    GestionnaireEnvironnements().AffecterEnvironnementBDR(e, EstAutoriseRafraichissementListeEnv);
}

void TConfigRep::Supprimer() { GestionnaireEnvironnements().SupprimerEnvironnement(NumConfig); }

bool TConfigRep::Existe() const { return GestionnaireEnvironnements().Existe(QString::number(NumConfig)); }

// ---- text form

QString TConfigRep::Texte() const
{
    // The order of this list is the file format: LireTexte takes the fields in the same order, and
    // LireLigneConfigurationRepertoires expects the 27 separators between them. A new field means
    // changing all three places. WinAdrSrvDossiers, WinSrvCommunsPaie and WinSrvDossiersPaie are
    // not carried by the line.
    const QStringList champs{QString::number(NumConfig),
                             WinProgramme,
                             WinAdrSrvDonnees,
                             WinCommun,
                             WinCompta,
                             WinPaie,
                             WinGestCab,
                             WinEtats,
                             WinImages,
                             WinTransfert,
                             WinTemporaire,
                             WinRoveRuda,
                             BooleenConfigRep(WinConfigMaj),
                             DOSProgramme,
                             DOSCommun,
                             DOSCompta,
                             DOSPaie,
                             DOSGestCab,
                             DOSTemporaire,
                             DOSMorIx,
                             Libelle,
                             GedorimServeur,
                             GedorimBase,
                             BooleenConfigRep(GedorimForcerCodeCabinet),
                             QString::number(ProgrammeGed),
                             ImageFond,
                             BooleenConfigRep(VerifierMajFtp),
                             BooleenConfigRep(WinRecupParamPerso)};
    return champs.join(QLatin1Char(';'));
}

bool TConfigRep::LireTexte(const QString& Ligne)
{
    // Works on a copy because each extraction takes the first field off the text. The statements
    // below therefore depend on their order: swapping two of them swaps the values.
    QString reste = Ligne;
    auto champ = [&reste] { return KWEChaine::ExtraireEltSyntaxical(reste, QLatin1Char(';')); };
    // A word other than "TRUE" in capitals, or an empty field, counts as false.
    auto booleen = [&] { return champ() == QLatin1String("TRUE"); };
    try {
        NumConfig = EntierConfigRep(champ());
        WinProgramme = champ();
        WinAdrSrvDonnees = champ();
        WinCommun = champ();
        WinCompta = champ();
        WinPaie = champ();
        WinGestCab = champ();
        WinEtats = champ();
        WinImages = champ();
        WinTransfert = champ();
        WinTemporaire = champ();
        WinRoveRuda = champ();
        WinConfigMaj = booleen();
        DOSProgramme = champ();
        DOSCommun = champ();
        DOSCompta = champ();
        DOSPaie = champ();
        DOSGestCab = champ();
        DOSTemporaire = champ();
        DOSMorIx = champ();
        Libelle = champ();
        GedorimServeur = champ();
        GedorimBase = champ();
        GedorimForcerCodeCabinet = booleen();
        ProgrammeGed = uint8_t(EntierConfigRep(champ()));
        ImageFond = champ();
        VerifierMajFtp = booleen();
        WinRecupParamPerso = booleen();
        return true;
    } catch (const std::exception&) {
        // An error can come after many fields were filled, for instance at the 25th, ProgrammeGed,
        // so the defaults replace the half-read values. NumConfig keeps the number from the line
        // if that was read.
        Initialiser();
        return false;
    }
}

void TConfigRep::SetTexte(const QString& Ligne)
{
    if (!LireTexte(Ligne))
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la lecture des données de l'environnement !"), mtError,
                                TMsgDlgButtons{mbOK});
}

void TConfigRep::Exporter(const QString& Chemin) const
{
    // The keys are those of the common settings that Lire copies in "/FICHIERCONFIG" mode, not the
    // names of this class: WinEtats goes out as "RepEtat". The number and the label are not
    // written.
    EcrireFichierConfigRep(Chemin, {QStringLiteral("RepProgramme=") + WinProgramme,
                                    QStringLiteral("AdrSrvDonnees=") + WinAdrSrvDonnees,
                                    QStringLiteral("RepCommun=") + WinCommun,
                                    QStringLiteral("RepCompta=") + WinCompta,
                                    QStringLiteral("RepPaie=") + WinPaie,
                                    QStringLiteral("RepTemporaire=") + WinTemporaire,
                                    QStringLiteral("RepEtat=") + WinEtats,
                                    QStringLiteral("RepImages=") + WinImages,
                                    QStringLiteral("RepTransfert=") + WinTransfert,
                                    QStringLiteral("RepRoveRuda=") + WinRoveRuda,
                                    QStringLiteral("OxaClientSQLServeur=") + GedorimServeur,
                                    QStringLiteral("OxaClientSQLBase=") + GedorimBase,
                                    QStringLiteral("ImageFond=") + ImageFond});
}

QString TConfigRep::NomProgrammeGed(uint8_t Programme)
{
    return Programme == 2 ? QStringLiteral("tpgGedorim") : QStringLiteral("tpgAucun");
}

// ---- unit routines

void DefinirEnvironnementParDefaut(int Numero)
{
    {
        // Runs for a negative number too. The inner block destroys the transfer object before any
        // environment is read or saved.
        TTransfertConfigGED transfert;
        transfert.Executer();
    }
    // A negative number asks for the transfer alone.
    if (Numero < 0)
        return;
    TConfigRep config;
    config.NumConfig = Numero;
    if (!config.Existe()) {
        // The switch is removed before the exception, so the parameter string no longer names a
        // missing environment.
        KWEParametre::Supprimer(QStringLiteral("/CONFIG:"), QLatin1Char(':'));
        throw EGestion(QStringLiteral("L'environnement n°%1 n'existe pas !").arg(Numero));
    }
    config.Lire();
    // Copies the environment to the current section: for 3, the settings are read under 3 and then
    // saved under -1. The number must change between the two calls.
    config.NumConfig = -1;
    config.Enregistrer(true, false);
    AjouterParametreConfig(Numero);
}

void AjouterParametreConfig(int Numero)
{
    // A switch already present wins, even when it names another number than Numero.
    if (KWEParametre::Existe(QStringLiteral("/CONFIG:")))
        return;
    // -1 is not written as such; the manager supplies the number of the default environment
    // instead.
    const int numero = Numero == -1 ? GestionnaireEnvironnements().ObtenirNumeroEnvParDefaut(true) : Numero;
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:") + QString::number(numero), false);
}

int NumeroEnvironnementSourceMAJ()
{
    // The order of the manager's list decides when several environments carry the flag.
    for (const TKWEEnvironnement& e : GestionnaireEnvironnements().ListeEnvironnements())
        if (e.WinConfigMaj)
            return e.Numero.toInt();
    return -1;
}

// ---- settings file

const QString KMessageNomLigneConfiguration =
    QStringLiteral("Le nom d'un environnement ne peut pas contenir le caractère \";\" ni de retour à la ligne !");
const QString KMessageCheminLigneConfiguration =
    QStringLiteral("Le caractère \";\" et les retours à la ligne ne sont pas autorisés (%s) !");

bool EstTexteLigneConfiguration(const QString& Texte)
{
    // CR and LF are each refused on their own, because LignesFichierConfiguration ends a line at
    // either.
    return !Texte.contains(QLatin1Char(';')) && !Texte.contains(QLatin1Char('\r')) && !Texte.contains(QLatin1Char('\n'));
}

QString FichierConfigurationRepertoires(const QString& RepCommun)
{
    return QDir(KWEChemin::ConvertirEnCheminLocal(RepCommun)).filePath(KFichierConfigRep);
}

void EcrireConfigurationRepertoires(const QString& RepCommun)
{
    QStringList lignes;
    // Lines are collected in memory and written after the loop, so an exception for one
    // environment leaves the file untouched.
    for (int n = -1; n <= 99; ++n) {
        TConfigRep config;
        config.NumConfig = n;
        // The current section is no entry of the manager's list: its key tells whether it exists.
        const bool existe = n == -1 ? EnvironnementKWEUtils::ExisteCleEnvDansBDR(-1) : config.Existe();
        if (!existe)
            continue;
        config.Lire();
        config.NumConfig = n;
        // A line that would not read back would be lost by every workstation that imports it.
        TConfigRep relue;
        // Passes the line through the import's own test. A label "A;B" makes 28 separators instead
        // of 27, so the line is rejected here rather than on another workstation.
        if (!LireLigneConfigurationRepertoires(config.Texte(), relue))
            throw EGestion(QStringLiteral("L'environnement \"%1\" contient le caractère \";\" ou un retour à la ligne : le "
                                          "fichier n'a pas été écrit.")
                               .arg(config.Libelle));
        lignes << config.Texte();
    }
    EcrireFichierConfigRep(FichierConfigurationRepertoires(RepCommun), lignes);
}

bool LireLigneConfigurationRepertoires(const QString& Ligne, TConfigRep& Config)
{
    // The separators are counted first: 27 of them make 28 fields. With another count LireTexte is
    // not called and Config stays as it was.
    if (Ligne.count(QLatin1Char(';')) != 27 || !Config.LireTexte(Ligne))
        return false;
    // Checked after reading, since the number comes from the line itself. When this fails, Config
    // already holds the line's values.
    if (Config.NumConfig < -1 || Config.NumConfig > 99)
        return false;
    // Follows the same exception for -1 as Enregistrer, so a line accepted here is not then
    // dropped for its label when saved.
    return Config.NumConfig == -1 || Config.Libelle != KLibelleEnvNonDisponible;
}

QStringList LignesFichierConfiguration(const QByteArray& Octets)
{
    QString texte;
    // The mark's three bytes are skipped so that they do not end up in the first field, where they
    // would spoil the number.
    if (Octets.startsWith("\xEF\xBB\xBF"))
        texte = QString::fromUtf8(Octets.mid(3));
    else if (Octets.startsWith("\xFF\xFE") || Octets.startsWith("\xFE\xFF")) {
        // The two-byte mark gives the byte order: FF FE is little-endian, FE FF big-endian. The
        // mark itself is skipped.
        QStringDecoder decodeur(Octets.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        texte = decodeur.decode(Octets.mid(2));
    } else
        texte = AnsiToString(Octets);
    // Pairs are replaced before single CRs. In the other order "A\r\nB" would become "A\n\nB" and
    // gain a blank line.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // Text ending with a line break splits into one empty piece too many: "A\nB\n" gives "A", "B"
    // and "". One piece is removed, so an empty file gives no line, while blank lines inside stay
    // and keep the line numbers right.
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

void LireConfigurationRepertoires(const QString& RepCommun)
{
    const QString chemin = FichierConfigurationRepertoires(RepCommun);
    QByteArray octets;
    int erreur = 0;
    if (!TFichierSur::Lire(chemin, octets, erreur))
        throw EGestion(QStringLiteral("Lecture impossible du fichier \"%1\" : %2").arg(chemin, TFichierSur::Cause(erreur)));
    // Every line must count before anything is deleted: the import is all or nothing.
    std::vector<TConfigRep> configurations;
    const QStringList lignes = LignesFichierConfiguration(octets);
    for (int i = 0; i < lignes.size(); ++i) {
        // Blank lines are skipped but still counted, so i + 1 in the message is the line a text
        // editor shows.
        if (lignes[i].trimmed().isEmpty())
            continue;
        TConfigRep config;
        if (!LireLigneConfigurationRepertoires(lignes[i], config))
            throw EGestion(QStringLiteral("La ligne %1 du fichier \"%2\" ne décrit pas un environnement valide : aucun "
                                          "environnement n'a été modifié.")
                               .arg(i + 1)
                               .arg(chemin));
        configurations.push_back(config);
    }
    // Without this stop, a file of blank lines would pass the checks and reach the deletion below.
    if (configurations.empty())
        throw EGestion(QStringLiteral("Le fichier \"%1\" ne contient aucun environnement : aucun environnement n'a été "
                                      "modifié.")
                           .arg(chemin));
    // Existe is false for -1, so the current section is not deleted; a line numbered -1 in the
    // file is saved over it. Environments missing from the file disappear.
    for (int n = -1; n <= 99; ++n) {
        TConfigRep config;
        config.NumConfig = n;
        if (config.Existe())
            config.Supprimer();
    }
    // Saved in file order, so when two lines carry the same number the later one is written last.
    for (TConfigRep& config : configurations)
        config.Enregistrer(true, false);
}

// ---- document-store program

namespace ged {

int ObtenirProgrammeGed(bool Relire)
{
    // This answer comes before the cache and neither reads nor changes it.
    if (DataModuleBDDCommun()->ModeAccesClient())
        return 2;
    TCacheGedConfigRep& cache = CacheGedConfigRep();
    // The first call reads in every mode. Afterwards Relire has an effect only without
    // "/FICHIERCONFIG".
    if (!cache.ProgrammeLu || (Relire && !FichierConfigActifConfigRep())) {
        // Marked as read first: reading the settings with "/FICHIERCONFIG=" asks for this value.
        cache.ProgrammeLu = true;
        TConfigRep config;
        config.NumConfig = -1;
        config.Lire();
        cache.Programme = config.ProgrammeGed;
    }
    return cache.Programme;
}

void DefinirProgrammeGed(uint8_t Valeur)
{
    // Setting the flag with the value stops the next ObtenirProgrammeGed(false) from replacing it
    // with the stored one. A call with Relire can still do so.
    CacheGedConfigRep().Programme = Valeur;
    CacheGedConfigRep().ProgrammeLu = true;
}

QString RepertoireExecutablesGed(bool Relire)
{
    TCacheGedConfigRep& cache = CacheGedConfigRep();
    // An empty folder is a valid cached answer, hence the separate flag. Relire is honoured here
    // even with "/FICHIERCONFIG".
    if (!cache.RepertoireLu || Relire) {
        QString installation;
        // "/REPEXEGED" is looked at after the client is found installed; without an installation
        // the result is empty whatever the parameter says.
        if (RepertoireZtClient(installation)) {
            const QString parametre = KWEParametre::Lire(QStringLiteral("/REPEXEGED"));
            cache.Repertoire = parametre.isEmpty() ? installation : parametre;
        } else
            cache.Repertoire.clear();
        cache.RepertoireLu = true;
    }
    return cache.Repertoire;
}

bool VerifierInstallationGed()
{
    // Forces a new look at the installation, so a client installed since the last call is seen.
    const QString repertoire = RepertoireExecutablesGed(true);
    QStringList lignes;
    QString chemin = KProgrammeGedConfigRep;
    if (repertoire.isEmpty())
        lignes << QStringLiteral("Le répertoire d'installation de Gedorim n'est pas défini.");
    else {
        const QDir dossier(KWEChemin::ConvertirEnCheminLocal(repertoire));
        chemin = dossier.filePath(KProgrammeGedConfigRep);
        // The listing is compared without case, so a file named "dozir.exe" is found on a file
        // system where case counts. Hidden and system files are included because the default
        // filter could leave them out.
        const QStringList trouves = dossier.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& nom : trouves)
            if (nom.compare(KProgrammeGedConfigRep, Qt::CaseInsensitive) == 0) {
                chemin = dossier.filePath(nom);
                break;
            }
    }
    // With no match in the listing, chemin still holds the folder with the capital name, which is
    // also the path quoted in the warning.
    if (QFileInfo(chemin).isFile())
        return true;
    lignes << QStringLiteral("Le fichier exécutable de Gedorim est introuvable: \"%1\"").arg(chemin)
           << QStringLiteral("Veuillez vérifier l'installation de Gedorim.");
    KweMessageDlg::Afficher(lignes.join(QStringLiteral("\r\n")), mtWarning, TMsgDlgButtons{mbOK});
    return false;
}

// A fresh object clears both flags, so the next call for each value reads it again.
void ReinitialiserProgrammeGed() { CacheGedConfigRep() = TCacheGedConfigRep(); }

}   // namespace ged
