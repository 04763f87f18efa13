// TAideEnLigne, TAideContextuelle and TContexte.
#include "forms/U_AideEnLigne.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "core/U_KWEType.h"
#include "core/U_KWEVersionFichier.h"
#include "forms/F_HintFenetre.h"
#include "forms/U_AideEnLigne_Ouvrir.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/SysUtils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
// Command-line switch that keeps both help files from being read.
const QString ParamAideMoins = QStringLiteral("/AIDE-");
// What the shell answers when it opened the address (any value above 32 means success).
constexpr int ResultatOuvert = 42;

std::unique_ptr<TAideEnLigne>& InstanceAideEnLigne()
{
    static std::unique_ptr<TAideEnLigne> instance;
    return instance;
}

std::unique_ptr<TAideContextuelle>& InstanceAideContextuelle()
{
    static std::unique_ptr<TAideContextuelle> instance;
    return instance;
}

// The help file's line mark becomes CRLF, a break that CalculerTaille counts. The parameter is a
// copy, so the caller's text stays as it was.
QString LignesDepuisSymbole(QString Texte)
{
    return Texte.replace(QStringLiteral("¤"), QStringLiteral("\r\n"));
}
}   // namespace

// ---------------------------------------------------------------- TAideEnLigne

const QString TAideEnLigne::RacineAideAlpha = QStringLiteral("https://aide.meril-taska.fr/AideAlpha/");
// Roots and folders both end with a slash, because ChoisirAdresseAide simply joins them.
const QString TAideEnLigne::RacineAideProd = QStringLiteral("https://aide.meril-taska.fr/AideProd/");

// With the switch, FRefs stays empty and AppelAide does nothing; the address parts are worked out
// either way.
TAideEnLigne::TAideEnLigne(const QString& FichierAide) : FFichier(FichierAide)
{
    if (!KWEParametre::Existe(ParamAideMoins)) {
        FAideChargee = true;
        FRefs.LoadFromFile(FFichier);
    }
    const QString nomExe = KWESysteme::ObtenirNomExecutable();
    FURLAide = ChoisirAdresseAide(nomExe, KWEVersionFichier::EstVersionAlpha());
    FParamURL = ChoisirParamURL(nomExe, KWEParametre::ObtenirChaineComplete());
}

TAideEnLigne::~TAideEnLigne() = default;

bool TAideEnLigne::AideDispo() const { return FAideChargee && FRefs.Count() > 0; }

// The executable's name, in upper or lower case, picks the folder: PymPaie.exe outside an alpha
// version gives the production root followed by Marvesse/. An unknown name gives an empty string,
// not a bare root.
QString TAideEnLigne::ChoisirAdresseAide(const QString& NomExecutable, bool VersionAlpha)
{
    const QString nom = NomExecutable.toLower();
    QString dossier;
    if (nom == QLatin1String("pympaie.exe"))
        dossier = QStringLiteral("Marvesse/");
    else if (nom == QLatin1String("_kwebanque.exe") || nom == QLatin1String("pymcompta.exe"))
        dossier = QStringLiteral("Dravel/");
    else if (nom == QLatin1String("pymediteur.exe"))
        dossier = QStringLiteral("EditeurEtats/");
    else if (nom == QLatin1String("pymsecurite.exe"))
        dossier = QStringLiteral("Securites/");
    else if (nom == QLatin1String("pymenvoimail.exe"))
        dossier = QStringLiteral("PYMEnvoiMail/");
    else
        return QString();
    return (VersionAlpha ? RacineAideAlpha : RacineAideProd) + dossier;
}

// The executable is compared without regard to case, but UUID must appear in capitals in the
// parameters.
QString TAideEnLigne::ChoisirParamURL(const QString& NomExecutable, const QString& ChaineParametres)
{
    if (NomExecutable.toLower() == QLatin1String("pymcompta.exe")
        && ChaineParametres.contains(QLatin1String("UUID")))
        return QStringLiteral("?version=entreprise");
    return QString();
}

QString TAideEnLigne::AdresseAide(const QString& Reference, const QString& ForcerParam) const
{
    // A reference holding .htm is taken as the page itself; another one is a key looked up in
    // FRefs, and an unknown key ends in an empty address.
    QString valeur = Reference.contains(QLatin1String(".htm")) ? Reference : FRefs.Values(Reference);
    if (valeur.isEmpty())
        return QString();
    KWEChaine::ExtraireEltSyntaxical(valeur, QLatin1Char(';'));
    QString page = valeur;
    QString ancre;
    const qsizetype diese = valeur.indexOf(QLatin1Char('#'));
    // The anchor is cut off here because a query comes before the fragment in a web address:
    // page.htm#conges with ?version=entreprise must become page.htm?version=entreprise#conges.
    if (diese >= 0) {
        page = valeur.left(diese);
        ancre = QLatin1Char('#') + valeur.mid(diese + 1);
    }
    return FURLAide + page + (ForcerParam.isEmpty() ? FParamURL : ForcerParam) + ancre;
}

// Answers ResultatOuvert when the link opened and 0 otherwise. Help switched off is silent, while
// a missing topic is reported to the user.
int TAideEnLigne::AppelAide(const QString& Reference, const QString& ForcerParam)
{
    if (!FAideChargee)
        return 0;
    const QString adresse = AdresseAide(Reference, ForcerParam);
    if (adresse.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Aucune rubrique d'aide n'est associée à cette fenêtre !"),
                                mtInformation, {mbOK});
        return 0;
    }
    return OuvrirLien(adresse) ? ResultatOuvert : 0;
}

// ---------------------------------------------------------------- TAideContextuelle

TAideContextuelle::TAideContextuelle(const QString& FichierAide) : FFichier(FichierAide)
{
    FRefs.SetSorted(true);
    if (!KWEParametre::Existe(ParamAideMoins))
        Lire();
}

TAideContextuelle::~TAideContextuelle() = default;

// Reads entries made of a '#' line with the key, then text lines up to the next '#'; what precedes
// the first key is ignored. The lines "#fmain.ok", "Valide", an empty one and another '#' line
// store FMAIN.OK=Valide.
void TAideContextuelle::Lire()
{
    TStringList lignes;
    lignes.LoadFromFile(FFichier);
    QString cle;
    QString texte;
    bool dansEntree = false;
    bool premiereLigne = true;
    for (int i = 0; i < lignes.Count(); ++i) {
        const QString& ligne = lignes[i];
        if (ligne.startsWith(QLatin1Char('#'))) {
            if (dansEntree) {
                // A blank line before the next key leaves a mark at the end of the text; a single
                // one is removed.
                if (texte.endsWith(QStringLiteral("¤")))
                    texte.chop(1);
                FRefs.Add(cle + QLatin1Char('=') + texte);
            }
            // At most 254 characters after the '#' are kept, upper-cased like the keys TexteAide
            // builds.
            cle = UpperCase(Trim(ligne.mid(1, 254)));
            texte.clear();
            dansEntree = true;
            premiereLigne = true;
        } else if (dansEntree) {
            // A flag, rather than a test for an empty texte, tells the first line, so that a blank
            // first line keeps its break.
            if (!premiereLigne)
                texte += QStringLiteral("¤");
            texte += ligne;
            premiereLigne = false;
        }
    }
    // No '#' line follows the last entry, so it is stored here.
    if (dansEntree)
        FRefs.Add(cle + QLatin1Char('=') + texte);
}

// Goes from the most precise source to the least: WINDOW.CONTROL, then the control's name alone,
// which can serve several windows, then its tool tip. A widget without a parent gets no text.
QString TAideContextuelle::TexteAide(QWidget* Control) const
{
    if (!Control || !Control->parentWidget())
        return QString();
    QString texte = FRefs.Values(UpperCase(Control->window()->objectName()) + QLatin1Char('.')
                                 + UpperCase(Control->objectName()));
    if (texte.isEmpty())
        texte = FRefs.Values(UpperCase(Control->objectName()));
    if (texte.isEmpty())
        texte = Control->toolTip();
    return LignesDepuisSymbole(texte);
}

bool TAideContextuelle::AppelAide(QWidget* Control)
{
    const QString texte = TexteAide(Control);
    if (texte.isEmpty())
        return false;
    AfficherHintFenetre(Control, texte, QStringLiteral("Information"));
    return true;
}

TAideEnLigne* AideEnLigne() { return InstanceAideEnLigne().get(); }

// Takes ownership and destroys the previous instance, so pointers got from AideEnLigne() must not
// be kept across this call; a null pointer removes the help.
void DefinirAideEnLigne(std::unique_ptr<TAideEnLigne> Aide) { InstanceAideEnLigne() = std::move(Aide); }

TAideContextuelle* AideContextuelle() { return InstanceAideContextuelle().get(); }

void DefinirAideContextuelle(std::unique_ptr<TAideContextuelle> Aide)
{
    InstanceAideContextuelle() = std::move(Aide);
}

// ---------------------------------------------------------------- TContexte

TContexte::TContexte(QWidget* AOwner) : QWidget(AOwner)
{
    setFixedSize(16, 16);
    FBitMap = style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16);
    setCursor(Qt::WhatsThisCursor);
}

void TContexte::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.drawPixmap(0, 0, FBitMap);
}

void TContexte::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    QWidget* cible = FControl ? FControl.data() : this;
    TAideContextuelle* aide = AideContextuelle();
    // With no contextual help installed, this widget's own tool tip is shown, even when FControl
    // is set.
    if (!aide) {
        AfficherHintFenetre(cible, LignesDepuisSymbole(toolTip()), QStringLiteral("Information"));
        return;
    }
    // AppelAide only reports that it found no text; telling the user is done here.
    if (!aide->AppelAide(cible))
        KweMessageDlg::Afficher(QStringLiteral("Aide contextuelle non trouvée !"), mtError, {mbOK});
}
