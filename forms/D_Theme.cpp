/*
 * Holds the shared theme module: the icon collections, the application logo, the user pictures and
 * the drawings used by buttons and sort marks. One instance is created on the first request and
 * kept until LibererInstance. The pictures are built in memory with QPainter: the logo comes from
 * the working icon collection under a name chosen by the application style, and a user picture
 * comes from a photo file or, failing that, from initials on a coloured disc.
 */
#include "forms/D_Theme.h"

#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "platform/rtl/SysUtils.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// The static lives inside the function so that it is built at the first call, whatever the
// initialisation order of other files. ObtenirInstance and LibererInstance both work on this one
// pointer through the returned reference.
std::unique_ptr<TDataModuleTheme>& InstanceTheme()
{
    static std::unique_ptr<TDataModuleTheme> instance;
    return instance;
}

// Pairs a lower-case word with an icon name; several words may share a drawing, as "fermer" and
// "quitter" do, and some words stand both with and without their accent. The rows are not sorted
// ("modifier" follows "plier"), so a binary search would miss entries. The size 53 is repeated in
// the return type of TableImagesBoutons and must change with the number of rows.
constexpr std::array<TImageBouton, 53> KTableImagesBoutons{{
    {"activer", "Commun\\Activer"},
    {"actualiser", "Commun\\Rafraichir"},
    {"ajout", "Commun\\Ajouter"},
    {"ajouter", "Commun\\Ajouter"},
    {"annuler", "Commun\\Annuler"},
    {"aperçu", "Commun\\Apercu"},
    {"chercher", "Commun\\Chercher"},
    {"coller", "Commun\\Coller"},
    {"copier", "Commun\\Copier"},
    {"continuer", "Commun\\Continuer"},
    {"couper", "Commun\\Couper"},
    {"déplier", "Commun\\Deplier"},
    {"détail", "Commun\\Detail"},
    {"désactiver", "Commun\\Desactiver"},
    {"désélection", "Compta\\Retirer_Tout"},
    {"dossier", "Commun\\Informations_du_dossier"},
    {"ecriture", "Compta\\Ecriture"},
    {"ecritures", "Compta\\Ecriture"},
    {"edition", "Commun\\Imprimer"},
    {"editions", "Commun\\Imprimer"},
    {"effacer", "Commun\\Supprimer"},
    {"exporter", "Commun\\Exporter"},
    {"fermer", "Commun\\Sortir"},
    {"filtrer", "Commun\\Filtrer"},
    {"ged", "Commun\\GED"},
    {"générer", "Commun\\Generer"},
    {"importer", "Commun\\Importer"},
    {"impression", "Commun\\Imprimer"},
    {"imprimer", "Commun\\Imprimer"},
    {"insérer", "Commun\\Inserer_champ"},
    {"ok", "Commun\\Ok_Selectionner"},
    {"oui", "Commun\\Ok_Selectionner"},
    {"paramètres", "Commun\\Parametres"},
    {"plier", "Commun\\Replier"},
    {"modifier", "Commun\\Modifier"},
    {"non", "Commun\\Annuler"},
    {"notes", "Compta\\Note"},
    {"quitter", "Commun\\Sortir"},
    {"rafraîchir", "Commun\\Rafraichir"},
    {"rafraichir", "Commun\\Rafraichir"},
    {"rechercher", "Commun\\Chercher"},
    {"replier", "Commun\\Replier"},
    {"saisir", "Commun\\Saisie"},
    {"saisie", "Commun\\Saisie"},
    {"sélection", "Commun\\Ok_Selectionner"},
    {"suppr écr", "Compta\\Supprimer_ecriture"},
    {"supprimer", "Commun\\Supprimer"},
    {"transférer", "Commun\\Transferer"},
    {"visu écr", "Commun\\Apercu"},
    {"visualiser", "Commun\\Apercu"},
    {"valider", "Commun\\Ok_Selectionner"},
    {"visu ecr", "Commun\\Apercu"},
    {"suppr ecr", "Compta\\Supprimer_ecriture"},
}};

// A small grey triangle pointing up (ascending) or down (descending).
QImage IndicateurTri(bool croissant)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the triangle is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x60, 0x60, 0x60));
    QPolygonF triangle;
    // y grows downwards: the ascending mark has its base at y = 11 and its tip at y = 4, the
    // descending one its base at 5 and its tip at 12.
    if (croissant)
        triangle << QPointF(3, 11) << QPointF(13, 11) << QPointF(8, 4);
    else
        triangle << QPointF(3, 5) << QPointF(13, 5) << QPointF(8, 12);
    p.drawPolygon(triangle);
    return image;
}

}

TDataModuleTheme::TDataModuleTheme(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("DataModuleTheme"));
    // The two collections come with the program; the working one starts with the light drawings,
    // of which a copy is kept so that they survive a dark theme.
    const QString index = QStringLiteral(":/icones/icones.txt");
    // An unreadable collection is only logged and construction goes on. This load must come before
    // the copy taken at the end, which would otherwise keep an empty collection.
    if (!FSVGIconImageCollection.LoadFromIndex(index, QStringLiteral(":/icones/clair")))
        KWELog::Signaler(QStringLiteral("TDataModuleTheme : collection d'icônes claires illisible"));
    if (!FSVGIconImageCollectionSombre.LoadFromIndex(index, QStringLiteral(":/icones/sombre")))
        KWELog::Signaler(QStringLiteral("TDataModuleTheme : collection d'icônes sombres illisible"));
    FSVGIconImageCollectionClair = FSVGIconImageCollection;
}

TDataModuleTheme::~TDataModuleTheme() = default;

// A call after LibererInstance builds a new module, so a pointer kept from before the release must
// not be used again.
TDataModuleTheme* TDataModuleTheme::ObtenirInstance()
{
    auto& instance = InstanceTheme();
    if (!instance)
        instance = std::make_unique<TDataModuleTheme>();
    return instance.get();
}

void TDataModuleTheme::LibererInstance()
{
    InstanceTheme().reset();
}

TDataModuleTheme* DataModuleTheme()
{
    return TDataModuleTheme::ObtenirInstance();
}

QString TDataModuleTheme::NomThemeApplication(TAppStyle AppStyle)
{
    switch (AppStyle) {
    case tasCompta: return QStringLiteral("COMPTA");
    case tasPaie: return QStringLiteral("PAIE");
    default: return QStringLiteral("TOLVANE");
    }
}

QString TDataModuleTheme::ObtenirNomThemeApplication() const
{
    return NomThemeApplication(FAppStyleEnCours);
}

void TDataModuleTheme::AppliquerTheme(TAppStyle AppStyle)
{
    QString texte = KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Theme"),
                                      QStringLiteral("Sombre"));
    // A missing setting counts as "False", and text that TryStrToBool cannot read also ends as the
    // light theme.
    if (texte.isEmpty())
        texte = QStringLiteral("False");
    bool sombre = false;
    if (!TryStrToBool(texte, sombre))
        sombre = false;
    AppliquerTheme(AppStyle, sombre);
}

void TDataModuleTheme::AppliquerTheme(TAppStyle AppStyle, bool Sombre)
{
    // The style services of this platform are never enabled (no style engine, no style files),
    // and with disabled services applying a style changes nothing: no kind, no registry value,
    // no colour switch. The named colours therefore keep their light values.
    (void)AppStyle;
    (void)Sombre;
}

QString TDataModuleTheme::NomLogoApp() const
{
    // A non-empty "/UUID" parameter takes precedence over the application style; without it,
    // tasPaie for example gives "LogoApp\PAIE".
    if (!KWEParametre::Lire(QStringLiteral("/UUID"), QLatin1Char('='), QLatin1Char(' ')).isEmpty())
        return QStringLiteral("LogoApp\\COMPTAWEB");
    return QStringLiteral("LogoApp\\") + ObtenirNomThemeApplication();
}

void TDataModuleTheme::DessinerLogoApp(QPainter& ACanvas, const QRect& ClientRect, bool Proportionnel,
                                       const QColor& CouleurFond) const
{
    (void)Proportionnel;
    (void)CouleurFond;
    FSVGIconImageCollection.Draw(ACanvas, QRectF(ClientRect), FSVGIconImageCollection.IndexOf(NomLogoApp()));
}

QImage TDataModuleTheme::ObtenirImageApplication(int W, int H, const QColor& CouleurFond) const
{
    // A zero or negative size would give a null image that cannot be painted, so each side is at
    // least 1 pixel. The format has no transparency, hence the background forced to full opacity,
    // with white replacing an invalid colour.
    QImage image(qMax(1, W), qMax(1, H), QImage::Format_RGB32);
    QColor fond = CouleurFond.isValid() ? CouleurFond : QColor(Qt::white);
    fond.setAlpha(255);
    image.fill(fond);
    QPainter p(&image);
    DessinerLogoApp(p, image.rect(), true, fond);
    return image;
}

QString TDataModuleTheme::Initiales(const TKWEInfosUtilisateur& InfosUtil)
{
    QString texte;
    // Prenom "xyz" and Nom "abcd" give "XA"; without a Prenom the first two letters of Nom give
    // "AB". With both empty the text is empty and the disc stays blank.
    if (InfosUtil.Prenom.isEmpty())
        texte = InfosUtil.Nom.left(2);
    else
        texte = InfosUtil.Prenom.left(1) + InfosUtil.Nom.left(1);
    return UpperCase(texte);
}

// Paints over the caller's image in place, the disc first and the text on top. The ellipse fills
// the whole image, so it is a circle only when width and height are equal. The disc is made
// opaque, while the text colour keeps its own alpha.
void TDataModuleTheme::DessinerInitiales(QImage& Image, const TKWEInfosUtilisateur& InfosUtil,
                                         const QColor& CouleurRond, const QColor& CouleurTexte,
                                         int TailleText)
{
    QPainter p(&Image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QColor rond = CouleurRond;
    rond.setAlpha(255);
    p.setPen(Qt::NoPen);
    p.setBrush(rond);
    p.drawEllipse(QRectF(0, 0, Image.width(), Image.height()));
    QFont police = p.font();
    police.setBold(true);
    // Qt refuses a pixel size of zero or less, so such a value leaves the painter's default font
    // size.
    if (TailleText > 0)
        police.setPixelSize(TailleText);
    p.setFont(police);
    p.setPen(CouleurTexte);
    p.drawText(QRect(0, 0, Image.width(), Image.height()),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, Initiales(InfosUtil));
}

QImage TDataModuleTheme::ObtenirImageUtilisateur(const TKWEInfosUtilisateur& InfosUtil, int W, int H,
                                                 const QColor& CouleurRond, const QColor& CouleurTexte,
                                                 const QColor& CouleurFond, int TailleText) const
{
    QImage image(qMax(1, W), qMax(1, H), QImage::Format_ARGB32_Premultiplied);
    image.fill(CouleurFond.isValid() ? CouleurFond : QColor(Qt::white));
    if (!InfosUtil.CheminImage.isEmpty()) {
        QImage photo(InfosUtil.CheminImage);
        if (!photo.isNull()) {
            // The photo is stretched to exactly the image size, without keeping its proportions,
            // because a texture brush repeats its picture from the origin: at this size a single
            // tile covers the ellipse. Filling an ellipse with it rounds the photo, and the
            // corners keep the background colour.
            const QImage vignette = photo.scaled(image.size(), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(vignette));
            p.drawEllipse(QRectF(0, 0, image.width(), image.height()));
            return image;
        }
        // Reached only when a path was given but the file could not be loaded; the failure is
        // logged and the initials below replace the photo.
        KWELog::Signaler(QStringLiteral("Une erreur est survenue lors du chargement de l'image de l'utilisateur : ") +
                         InfosUtil.CheminImage);
    }
    DessinerInitiales(image, InfosUtil, CouleurRond, CouleurTexte, TailleText);
    return image;
}

const std::array<TImageBouton, 53>& TableImagesBoutons()
{
    return KTableImagesBoutons;
}

// Index 0 is the ascending mark and index 1 the descending one. Both are drawn once, at the first
// call, and the reference stays valid until the program ends.
const std::array<QImage, 2>& ImagesTri()
{
    static const std::array<QImage, 2> images{IndicateurTri(true), IndicateurTri(false)};
    return images;
}
