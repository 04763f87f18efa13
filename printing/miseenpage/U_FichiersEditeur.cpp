/*
 * Loads a report layout and its optional style into lists of bands and components, and writes
 * printed pages back out in the same layout format. Charger drives the load: ChargerFichier
 * unpacks a zip if needed, LireFichier reads the components one after another and sorts them by
 * anchor, and AppliquerStyle copies the look across. The lists belong to the caller or to the
 * bound engine and are filled directly, so a failed load can leave them partly filled.
 * TIVFImprimante builds a page in memory, and the page reaches disk when NouvellePage or
 * FinDocument closes it.
 */
#include "printing/miseenpage/U_FichiersEditeur.h"

#include "core/U_Zip.h"
#include "platform/rtl/FichierSur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/miseenpage/U_UtilsEditeur.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
bool EstLabel(const TCComposant* c)
{
    return dynamic_cast<const TCLabel*>(c) != nullptr;
}

bool EstShape(const TCComposant* c)
{
    return dynamic_cast<const TCShape*>(c) != nullptr;
}
}

// ---------------------------------------------------------------------------------------------
TChargerCDE::TChargerCDE(const QString& Fichier, TListeBandes& Bandes, TListeComposants& Composants,
                         const QString& FichierStyle)
    : FFichier(Fichier), FBandes(&Bandes), FComposants(&Composants), FFichierStyle(FichierStyle)
{
}

void TChargerCDE::SetImpressionCDE(TImpressionCDE* Value)
{
    // Binding the same engine again changes nothing, so names altered in the engine since the
    // first call are not picked up.
    if (Value == FImpressionCDE)
        return;
    FImpressionCDE = Value;
    // A null engine is stored, but the lists and names set earlier stay in place.
    if (Value) {
        FComposants = &Value->Composants;
        FBandes = &Value->Bandes;
        FFichier = Value->NomFichier;
        FFichierStyle = Value->FichierStyle;
    }
}

void TChargerCDE::Charger()
{
    // A name beginning with an asterisk skips both existence checks, the style file's included.
    if (!FFichier.startsWith(QLatin1Char('*'))) {
        if (!QFileInfo::exists(FFichier))
            throw EMoteurImpression(ceOuvertureImpossible, FFichier);
        if (!FFichierStyle.isEmpty() && !QFileInfo::exists(FFichierStyle))
            throw EMoteurImpression(ceOuvertureImpossible, FFichierStyle);
    }
    const TFormatEtat format = FormatEtatFichier(FFichier);
    bool fusion = false;
    switch (format) {
    case feCDE:
        // ChargerFichier stands first so that the layout is read even without a style. It returns
        // true when it met no anchor, so the merge needs both a style name and at least one
        // anchored component.
        fusion = !ChargerFichier(FFichier, nullptr, QString()) && !FFichierStyle.isEmpty();
        break;
    case feExcel:
    case feWord:
    case fePDF:
        ChargerDocument();
        fusion = !FFichierStyle.isEmpty();
        break;
    case feCmt:
    case feQuickRep:
    case feInconnu: break;
    }
    if (fusion) {
        // Holds the style's components just long enough to copy their look. Background components
        // go straight into FComposants instead, so emptying this list on both exits leaves them
        // alone.
        TListeComposants style;
        try {
            ChargerFichier(FFichierStyle, &style, format == feExcel || format == feWord ? FFichier : QString());
            if (style.NbComposants() > 0)
                AppliquerStyle(style);
        } catch (...) {
            style.DetruireComposants();
            throw;
        }
        style.DetruireComposants();
    }
    // Runs last, once backgrounds are inserted and labels moved, so that the search works on the
    // final list.
    FBandes->TrouverComposantsEnfants(*FComposants);
}

bool TChargerCDE::ChargerFichier(const QString& Fichier, TListeComposants* ListeStyle, const QString& Document)
{
    bool zip = false;
    try {
        zip = KWEZip::EstFichierZip(Fichier);
    } catch (const EInOutError&) {
        throw EMoteurImpression(ceOuvertureImpossible, Fichier);
    }
    if (!zip)
        return LireFichier(Fichier, Fichier, ListeStyle, Document);

    // A zipped layout is extracted into a private folder that goes away with everything in it.
    const std::unique_ptr<QTemporaryDir> dossier = DossierTemporairePrive(QStringLiteral("cde-"));
    const QString entree = KWEZip::RetournerNomFichierDansZip(Fichier);
    if (!dossier || entree.isEmpty() || !KWEZip::ExtraireArchive(Fichier, dossier->path(), QString(), false))
        throw EMoteurImpression(ceDecompressionImpossible, Fichier);
    // Only the file name of the entry is kept: rep/etat.cde is looked for as etat.cde directly in
    // the temporary folder.
    const QString extrait = QDir(dossier->path()).filePath(QFileInfo(entree).fileName());
    if (!QFileInfo(extrait).isFile())
        throw EMoteurImpression(ceDecompressionImpossible, Fichier);
    // The original name goes along as Nom, so errors mention the archive and not a temporary path.
    return LireFichier(extrait, Fichier, ListeStyle, Document);
}

bool TChargerCDE::LireFichier(const QString& Fichier, const QString& Nom, TListeComposants* ListeStyle,
                              const QString& Document)
{
    QFile f(Fichier);
    if (!f.open(QIODevice::ReadOnly))
        throw EMoteurImpression(ceOuvertureImpossible, Nom);
    TFichierCDE fichier(f);
    const int version = LireVersionCDE(fichier);
    if (version < 0)
        throw EMoteurImpression(ceMauvaisFormat, Nom);
    // Read even for a style, because the components follow the header in the stream; only the main
    // layout's header is kept.
    TEnregHeader header;
    try {
        LireHeaderCDE(version, fichier, header);
    } catch (const std::exception&) {
        throw EMoteurImpression(ceFichierEndommage, Nom);
    }
    if (!ListeStyle)
        FHeader = header;

    bool sansAncre = true;
    // List positions start at 1. Backgrounds go in at 1, 2, 3 and so on, which keeps their order
    // from the style file and puts them ahead of the layout's own components.
    int positionStyle = 1;
    while (!fichier.Fin()) {
        std::shared_ptr<TCComposant> c;
        try {
            const uint8_t type = uint8_t(fichier.Lire(1)[0]);
            c = CreerComposant(type);
            if (!c)
                throw EInOutError(QStringLiteral("type de composant %1 inconnu").arg(type));
            c->ImpressionCDE = FImpressionCDE;
            c->Lire(version, fichier);
        } catch (const std::exception&) {
            throw EMoteurImpression(ceFichierEndommage, Nom);
        }
        // Tested before any filtering: a layout background that is dropped below still counts as
        // an anchor and so still triggers the merge.
        if (c->AncreStyle != esAucun)
            sansAncre = false;
        const bool bande = dynamic_cast<TCBande*>(c.get()) != nullptr;
        if (!ListeStyle) {
            if (bande)
                FBandes->Ajoute(c, true);
            else if (c->AncreStyle == esFDP && !FFichierStyle.isEmpty())
                continue;   // the style file supplies the page background
            else
                FComposants->Ajoute(c);
        } else if (bande) {
            continue;
        } else if (c->AncreStyle == esFDP) {
            c->ComposantStyle = true;
            if (auto* ole = dynamic_cast<TCOle*>(c.get())) {
                // An OLE background serves as the frame for the document, so without a document
                // name it is left out.
                if (Document.isEmpty())
                    continue;
                ole->AutoSizeOle = false;
                ole->ChargerOle(Document);
            }
            FComposants->Insere(positionStyle++, c);
        } else {
            ListeStyle->Ajoute(c);
        }
    }
    return sansAncre;
}

void TChargerCDE::ChargerDocument()
{
    FHeader = TEnregHeader();
    FHeader._TypeAcces = taEnreg;
    FHeader._Orientation = 0;
    auto bande = std::make_shared<TCBande>();
    bande->ImpressionCDE = FImpressionCDE;
    // The right edge is left plus width, whereas QRect::right() is one less: left 10 and width 100
    // give 110 here, not 109. The bottom edge follows the same rule.
    bande->SetBoundsRect([&] {
        const QRect r = DecalerVersFichier(QRect(bande->Left, bande->Top, bande->Width, bande->Height));
        return TRectangle{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }());
    FBandes->Ajoute(bande, true);
    // With a style, no component is made here: Charger passes a spreadsheet or word-processing
    // document on to the style's OLE background instead.
    if (FFichierStyle.isEmpty()) {
        auto ole = std::make_shared<TCOle>();
        ole->ImpressionCDE = FImpressionCDE;
        ole->AutoSizeOle = true;
        ole->FeuilleExcelComplete = true;
        ole->ChargerOle(FFichier);
        FComposants->Ajoute(ole);
    }
}

void TChargerCDE::AppliquerStyle(TListeComposants& ListeStyle)
{
    for (int i = 1; i <= FComposants->NbComposants(); ++i) {
        TCComposant* c = FComposants->LComposant(i);
        if (c->AncreStyle == esAucun)
            continue;
        TCComposant* s = nullptr;
        // The first style component with the same anchor wins; later ones are ignored.
        for (int j = 1; j <= ListeStyle.NbComposants() && !s; ++j)
            if (ListeStyle.LComposant(j)->AncreStyle == c->AncreStyle)
                s = ListeStyle.LComposant(j);
        if (!s)
            continue;
        if (EstLabel(c) && EstLabel(s)) {
            const int ancienne = std::abs(c->Font.Hauteur(96));
            c->Font = s->Font;
            c->Color = s->Color;
            c->Transparent = s->Transparent;
            const int nouvelle = std::abs(c->Font.Hauteur(96));
            // Keeps Top plus font height constant, so the text grows or shrinks upwards. With Top
            // 100 and a height going from 16 to 20, Top becomes 96, and 96 + 20 equals 100 + 16.
            if (nouvelle != ancienne)
                c->SetBounds(c->Left, int64_t(c->Top) + ancienne - nouvelle, c->Width, c->Height);
        } else if (EstShape(c) && EstShape(s)) {
            auto* cs = static_cast<TCShape*>(c);
            const auto* ss = static_cast<const TCShape*>(s);
            cs->StylePinceau = ss->StylePinceau;
            cs->Color = ss->Color;
            cs->CouleurContour = ss->CouleurContour;
            cs->SetContour(ss->Contour());
            // Only a plain rectangle takes on rounded corners; other shapes keep their own form
            // whatever the style has.
            if (cs->Shape() == cstRectangle && ss->Shape() == cstRoundRect)
                cs->SetShape(cstRoundRect);
        }
    }
}

// ---------------------------------------------------------------------------------------------
void ChargerFichierCDE(const QString& Fichier, TEnregHeader& Header, TListeBandes& Bandes,
                       TListeComposants& Composants, const QString& FichierStyle)
{
    TChargerCDE chargeur(Fichier, Bandes, Composants, FichierStyle);
    chargeur.Charger();
    // Reached only if the load succeeded; after an exception Header is untouched although the
    // lists may already hold components.
    Header = chargeur.FHeader;
}

void ChargerEtatCDE(TImpressionCDE& Engine)
{
    TChargerCDE chargeur;
    // Must precede Charger: a default-built loader has null list pointers, and this call supplies
    // them.
    chargeur.SetImpressionCDE(&Engine);
    chargeur.Charger();
    Engine.Header = chargeur.FHeader;
}

std::optional<TPolice> PoliceZoneCommentaire(const QString& FichierStyle)
{
    TListeBandes bandes;
    TListeComposants composants;
    TEnregHeader header;
    std::optional<TPolice> police;
    try {
        // The style file is loaded here as a main layout, so its labels land in composants instead
        // of feeding a merge.
        ChargerFichierCDE(FichierStyle, header, bandes, composants);
        for (int i = 1; i <= composants.NbComposants() && !police; ++i) {
            const TCComposant* c = composants.LComposant(i);
            if (EstLabel(c) && c->AncreStyle == esCommentaire)
                police = c->Font;
        }
    } catch (...) {
        bandes.DetruireComposants();
        composants.DetruireComposants();
        throw;
    }
    bandes.DetruireComposants();
    composants.DetruireComposants();
    return police;
}

QString& NomBDDCommune()
{
    static QString nom;
    return nom;
}

// ---------------------------------------------------------------------------------------------
TIVFImprimante::TIVFImprimante() = default;
TIVFImprimante::~TIVFImprimante() = default;

void TIVFImprimante::DebutDocument(const QString& Nom, const TEnregHeader& H)
{
    // A page left open by an earlier document is dropped here without being saved, since only
    // FermerPage writes it.
    FTampon.reset();
    FB.reset();
    NomFichier = Nom;
    Header = H;
    NbPages = 1;
    OuvrirPage();
}

void TIVFImprimante::OuvrirPage()
{
    const QString nom = NomFichier + QStringLiteral(".cde") + QString::number(NbPages);
    std::unique_ptr<TFichierSur> f;
    try {
        f = std::make_unique<TFichierSur>(nom);
    } catch (const Exception& e) {
        throw EInOutError(e.Message());
    }
    // FTampon writes straight into FPage, so the bytes are cleared before the new buffer is
    // attached.
    FPage.clear();
    FTampon = std::make_unique<QBuffer>(&FPage);
    FTampon->open(QIODevice::WriteOnly);
    TFichierCDE fichier(*FTampon);
    EcrireHeaderCDE(fichier, Header);
    // FB is set last: if an earlier step throws, it stays null and Imprimer refuses to write.
    FB = std::move(f);
}

void TIVFImprimante::FermerPage()
{
    if (!FB)
        return;
    // Taking the file out of FB first marks the page closed whatever follows, so a failed save is
    // not retried and a second call does nothing.
    const std::unique_ptr<TFichierSur> f = std::move(FB);
    FTampon.reset();
    try {
        f->Ecrire(FPage);
        f->Valider();
    } catch (const Exception& e) {
        throw EInOutError(e.Message());
    }
}

void TIVFImprimante::Imprimer(const TCComposant& Composant)
{
    if (!FB || !FTampon)
        throw EInOutError(QStringLiteral("Aucune page ouverte"));
    // A fresh wrapper per component works because the write position lives in FTampon, so output
    // is appended.
    TFichierCDE fichier(*FTampon);
    Composant.Ecrire(fichier);
}

void TIVFImprimante::NouvellePage()
{
    FermerPage();
    // Not reached when saving the page failed: the number then still names that page, and no page
    // is open.
    ++NbPages;
    OuvrirPage();
}

void TIVFImprimante::FinDocument()
{
    FermerPage();
}

TIVFImprimante& IVFImprimante()
{
    static TIVFImprimante instance;
    return instance;
}
