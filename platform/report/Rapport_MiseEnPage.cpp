#include "platform/report/Rapport_MiseEnPage.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include <QFontMetricsF>
#include <algorithm>
#include <memory>

// ---- Measures ----

QFont MesureRapport::PoliceInterne(const QFont& police)
{
    QFont f(police);
    const double points = police.pointSizeF() > 0 ? police.pointSizeF() : police.pixelSize() * 0.75;
    f.setPixelSize(std::max(1, qRound(points * 10)));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

MesureRapport::TMetriquesPolice::TMetriquesPolice(const QFont& police)
    : Police(police), Interne(PoliceInterne(police)), Fm(Interne), LigneMm(Fm.lineSpacing() / DpParMm),
      TexteMm(Fm.height() / DpParMm)
{
}

double MesureRapport::TMetriquesPolice::Largeur(const QString& texte) const
{
    const auto trouvee = FLargeurs.constFind(texte);
    if (trouvee != FLargeurs.cend())
        return *trouvee;
    // Bounded: a long report measures many different texts once each.
    if (FLargeurs.size() >= 8192)
        FLargeurs.clear();
    const double l = Fm.horizontalAdvance(texte);
    FLargeurs.insert(texte, l);
    return l;
}

const MesureRapport::TMetriquesPolice& MesureRapport::Metriques(const QFont& police)
{
    // Few fonts per report: a short list, the last one found tried first.
    static thread_local std::vector<std::unique_ptr<TMetriquesPolice>> connues;
    static thread_local const TMetriquesPolice* derniere = nullptr;
    if (derniere && derniere->Police == police)
        return *derniere;
    for (const auto& m : connues)
        if (m->Police == police)
            return *(derniere = m.get());
    if (connues.size() >= 256) {
        connues.clear();
        derniere = nullptr;
    }
    connues.push_back(std::make_unique<TMetriquesPolice>(police));
    return *(derniere = connues.back().get());
}

double MesureRapport::HauteurLigne(const QFont& police)
{
    return Metriques(police).LigneMm;
}

double MesureRapport::HauteurTexte(const QFont& police)
{
    return Metriques(police).TexteMm;
}

QStringList MesureRapport::Couper(const QString& texte, const QFont& police, double largeur, bool retour)
{
    // Paragraphs: split on CR LF, LF or CR.
    QStringList paragraphes;
    {
        qsizetype debut = 0;
        const qsizetype n = texte.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = texte[i];
            if (c != u'\r' && c != u'\n')
                continue;
            paragraphes << texte.mid(debut, i - debut);
            if (c == u'\r' && i + 1 < n && texte[i + 1] == u'\n')
                ++i;
            debut = i + 1;
        }
        paragraphes << (debut == 0 ? texte : texte.mid(debut));
    }
    if (!retour)
        return paragraphes;
    const QFontMetricsF& fm = Metriques(police).Fm;
    const double max = largeur * DpParMm;
    // A single line that fits stays as it is.
    if (paragraphes.size() == 1 && Metriques(police).Largeur(texte) <= max)
        return paragraphes;
    QStringList lignes;
    for (const QString& par : paragraphes) {
        QString ligne;
        int i = 0;
        const int n = int(par.size());
        if (n == 0) {
            lignes << QString();
            continue;
        }
        while (i < n) {
            // Next word with the blanks before it.
            int j = i;
            while (j < n && par[j] == QLatin1Char(' '))
                ++j;
            while (j < n && par[j] != QLatin1Char(' '))
                ++j;
            const QString mot = par.mid(i, j - i);
            if (fm.horizontalAdvance(ligne + mot) <= max) {
                ligne += mot;
                i = j;
                continue;
            }
            if (!ligne.isEmpty()) {
                lignes << ligne;
                ligne.clear();
                // The blanks that caused the break are not carried to the next line.
                while (i < n && par[i] == QLatin1Char(' '))
                    ++i;
                continue;
            }
            // A word wider than the line: cut it where it stops fitting (at least one character).
            int k = i + 1;
            while (k < j && fm.horizontalAdvance(par.mid(i, k + 1 - i)) <= max)
                ++k;
            lignes << par.mid(i, k - i);
            i = k;
        }
        if (!ligne.isEmpty())
            lignes << ligne;
    }
    return lignes;
}

// ---- Layout ----

TMiseEnPage::TMiseEnPage(TRapport& rapport) : FRapport(rapport) {}

TMiseEnPage::~TMiseEnPage()
{
    if (FPeintre.isActive())
        FPeintre.end();
}

QRectF TMiseEnPage::EnInterne(const QRectF& mm)
{
    const double k = MesureRapport::DpParMm;
    return QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k);
}

void TMiseEnPage::EcrireLignes(const QRectF& r, const QFont& police, const QColor& couleur,
                               TAlignementTexte alignement, const QStringList& lignes, bool elider)
{
    const MesureRapport::TMetriquesPolice& metriques = MesureRapport::Metriques(police);
    const QFont& f = metriques.Interne;
    const QFontMetricsF& fm = metriques.Fm;
    const QRectF ri = EnInterne(r);
    // Font and pen set only when they change: every change is recorded in the page, and most
    // texts of a band share them. (Every drawing sets what it needs; nothing relies on a font
    // or a pen left by another.)
    if (FPeintre.font() != f)
        FPeintre.setFont(f);
    if (FPeintre.pen() != QPen(couleur))
        FPeintre.setPen(couleur);
    const double trancheHaut = FTrancheHaut * MesureRapport::DpParMm;
    const double trancheBas = FTrancheBas * MesureRapport::DpParMm;
    double y = ri.top() - fm.lineSpacing();
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        y += fm.lineSpacing();
        if (i > 0 && y + fm.height() > ri.bottom() + 0.5)
            break;
        // A split band: the lines above this slice were drawn on an earlier page, those that do
        // not fit in it go to the next one (a line at the slice's top is drawn in any case).
        if (y < trancheHaut - 0.5)
            continue;
        if (y + fm.height() > trancheBas + 0.5 && y > trancheHaut + 0.5)
            break;
        QString ligne = lignes[i];
        // The width only matters to align or to cut the line.
        double l = alignement != TAlignementTexte::Gauche || elider ? metriques.Largeur(ligne) : 0;
        if (elider && l > ri.width() + 0.5) {
            ligne = fm.elidedText(ligne, Qt::ElideRight, ri.width());
            l = fm.horizontalAdvance(ligne);
        }
        double x = ri.left();
        if (alignement == TAlignementTexte::Centre)
            x = ri.left() + (ri.width() - l) / 2;
        else if (alignement == TAlignementTexte::Droite)
            x = ri.right() - l;
        if (!ligne.isEmpty()) {
            FPeintre.drawText(QPointF(x, y + fm.ascent()), ligne);
            FTextes.push_back({ligne, x / 10.0, y / 10.0});
        }
    }
}

void TMiseEnPage::Differer(const TElementRapport* element, const QRectF& r)
{
    FDifferes.back().push_back({element, r, FTrancheHaut, FTrancheBas});
}

double TMiseEnPage::HauteurBande(const TBande& b) const
{
    double h = b.Hauteur;
    for (const auto& e : b.Elements())
        if (e->Visible)
            h = std::max(h, e->Haut + e->HauteurNecessaire(FRapport));
    return h;
}

double TMiseEnPage::HauteurCorpsPageSuivante() const
{
    double haut = FRapport.MargeHaut;
    if (FHautDePage && FHautDePage->Visible)
        haut += HauteurBande(*FHautDePage);
    double bas = FRapport.HauteurPage() - FRapport.MargeBas;
    if (FBasDePage && FBasDePage->Visible)
        bas -= HauteurBande(*FBasDePage);
    return bas - haut;
}

void TMiseEnPage::DessinerTranche(TBande& b, double y, double debut, double fin, double h)
{
    const double x = FRapport.MargeGauche;
    const double l = FRapport.LargeurUtile();
    const QRectF tranche(x, y + debut, l, fin - debut);
    // No save and restore of the painter around the band (each is recorded in the page): the
    // clip goes when the elements are drawn, and every drawing sets the pen it needs.
    FPeintre.setClipRect(EnInterne(tranche));
    if (b.CouleurFond.alpha() != 0)
        FPeintre.fillRect(EnInterne(tranche), b.CouleurFond);
    FTrancheHaut = tranche.top();
    FTrancheBas = tranche.bottom();
    for (const auto& e : b.Elements()) {
        if (!e->Visible)
            continue;
        const double he = std::max(e->Hauteur, e->HauteurNecessaire(FRapport));
        // Elements entirely in another slice are drawn on their own page only.
        if (e->Haut >= fin - 1e-6 || e->Haut + he <= debut + 1e-6)
            continue;
        e->Dessiner(*this, QRectF(x + e->Gauche, y + e->Haut, e->Largeur, he));
    }
    FTrancheHaut = -1e9;
    FTrancheBas = 1e9;
    FPeintre.setClipping(false);
    const QRectF ri = EnInterne(tranche);
    if (b.CadreGauche || b.CadreDroit || b.CadreHaut || b.CadreBas) {
        QPen pen(b.CouleurCadre);
        pen.setWidthF(b.EpaisseurCadre * MesureRapport::DpParMm);
        FPeintre.setPen(pen);
    }
    // The side frames on every slice; the top one above the first, the bottom one below the last.
    if (b.CadreGauche)
        FPeintre.drawLine(ri.topLeft(), ri.bottomLeft());
    if (b.CadreDroit)
        FPeintre.drawLine(ri.topRight(), ri.bottomRight());
    if (b.CadreHaut && debut <= 1e-6)
        FPeintre.drawLine(ri.topLeft(), ri.topRight());
    if (b.CadreBas && fin >= h - 1e-6)
        FPeintre.drawLine(ri.bottomLeft(), ri.bottomRight());
}

double TMiseEnPage::Coupure(const TBande& b, double debut, double fin) const
{
    std::vector<std::pair<double, double>> spans;
    for (const auto& e : b.Elements())
        if (e->Visible)
            e->Insecables(FRapport, spans);
    const double corps = HauteurCorpsPageSuivante();
    double coupure = fin;
    for (bool deplacee = true; deplacee;) {
        deplacee = false;
        for (const auto& [haut, bas] : spans) {
            // A span cut in two whose top is below the slice's start moves the cut to its top;
            // one taller than a page body is cut anyway.
            if (haut > debut + 1e-6 && haut < coupure - 1e-6 && bas > coupure + 1e-6 && bas - haut <= corps + 1e-6) {
                coupure = haut;
                deplacee = true;
            }
        }
    }
    return coupure;
}

void TMiseEnPage::DessinerBandeDecoupee(TBande& b, double h)
{
    double debut = 0;
    for (;;) {
        const double place = FLimite - FY;
        if (h - debut <= place + 1e-6) {
            DessinerTranche(b, FY - debut, debut, h, h);
            FY += h - debut;
            return;
        }
        double fin = Coupure(b, debut, debut + place);
        if (fin <= debut + 1e-6) {
            if (!FCorpsVide) {
                // Not even the next line fits here: it starts the next page.
                SautDePage();
                continue;
            }
            if (place <= 1e-6)
                throw Exception(QStringLiteral("La bande \"%1\" ne peut pas être imprimée : la page n'a pas de place "
                                               "sous son en-tête").arg(b.Nom));
            // A line taller than a whole page body: cut where the page ends.
            fin = debut + place;
        }
        DessinerTranche(b, FY - debut, debut, fin, h);
        FCorpsVide = false;
        debut = fin;
        SautDePage();
    }
}

void TMiseEnPage::DebutPage()
{
    ++FRapport.FNumeroPage;
    FPage = std::make_unique<QPicture>();
    FPeintre.begin(FPage.get());
    // The picture is in points; everything inside is drawn in decipoints.
    FPeintre.scale(0.1, 0.1);
    FTextes.clear();
    FDifferes.emplace_back();
    FCorpsVide = true;
    FY = FRapport.MargeHaut;
    FLimite = FRapport.HauteurPage() - FRapport.MargeBas;
    if (FBasDePage && FBasDePage->Visible)
        FLimite -= HauteurBande(*FBasDePage);
    if (FHautDePage && (FRapport.FNumeroPage > 1 || FRapport.HautDePageSurPremiere)) {
        FDansEntete = true;
        ImprimerBande(*FHautDePage);
        FDansEntete = false;
    }
}

void TMiseEnPage::FinPage(bool derniere)
{
    if (FBasDePage && (!derniere || FRapport.BasDePageSurDerniere)) {
        FDansEntete = true;
        FY = FRapport.HauteurPage() - FRapport.MargeBas - HauteurBande(*FBasDePage);
        ImprimerBande(*FBasDePage);
        FDansEntete = false;
    }
    FPeintre.end();
    FRapport.FPages.Pages.push_back(*FPage);
    FRapport.FPages.Textes.push_back(std::move(FTextes));
    FTextes.clear();
    FPage.reset();
    // A further page is available.
    if (FRapport.SurProgression)
        FRapport.SurProgression(std::max(0, FProgression));
}

void TMiseEnPage::Progression(qsizetype fait, qsizetype total)
{
    const int pourcentage = total > 0 ? int(fait * 100 / total) : 100;
    if (pourcentage == FProgression)
        return;
    FProgression = pourcentage;
    if (FRapport.SurProgression)
        FRapport.SurProgression(pourcentage);
}

void TMiseEnPage::SautDePage()
{
    FinPage(false);
    DebutPage();
}

bool TMiseEnPage::ImprimerBande(TBande& b)
{
    if (!b.Visible)
        return false;
    bool imprimer = true;
    if (b.AvantImpression)
        b.AvantImpression(b, imprimer);
    if (!imprimer) {
        if (b.ApresImpression)
            b.ApresImpression(b, false);
        return false;
    }
    double h = HauteurBande(b);
    if (FDansEntete) {
        DessinerTranche(b, FY, 0, h, h);
        FY += h;
    } else {
        const bool saut = FRapport.FNouvellePageDemandee || b.ForcerNouvellePage;
        FRapport.FNouvellePageDemandee = false;
        // The body of a new page, measured once for this band (it measures the page header and
        // footer) and only when needed.
        double corps = -1;
        auto corpsPage = [&] { return corps >= 0 ? corps : (corps = HauteurCorpsPageSuivante()); };
        // Kept with its child: the room needed is the two bands' when they fit on a page together.
        double ensemble = h;
        if (b.GarderAvecEnfant && b.Enfant && b.Enfant != &b && b.Enfant->Visible) {
            bool enfantImprime = true;
            if (b.Enfant->AvantImpression)
                b.Enfant->AvantImpression(*b.Enfant, enfantImprime);
            const double hEnfant = enfantImprime ? HauteurBande(*b.Enfant) : 0;
            if (enfantImprime && h + hEnfant <= corpsPage() + 1e-6)
                ensemble = h + hEnfant;
        }
        // A band that does not fit in the rest of the page starts the next one when it fits there.
        if (!FCorpsVide && (saut || (FY + ensemble > FLimite + 1e-6 && ensemble <= corpsPage() + 1e-6))) {
            SautDePage();
            // The band may read the page number or change with the new page: measure again.
            h = HauteurBande(b);
        }
        if (FY + h > FLimite + 1e-6) {
            // Taller than what the page has left, even new: split over the next pages.
            DessinerBandeDecoupee(b, h);
        } else {
            DessinerTranche(b, FY, 0, h, h);
            FY += h;
        }
        FCorpsVide = false;
    }
    if (b.ApresImpression)
        b.ApresImpression(b, true);
    if (b.Enfant && b.Enfant != &b)
        ImprimerBande(*b.Enfant);
    return true;
}

void TMiseEnPage::ImprimerEnregistrements()
{
    std::vector<TBande*> details, entetes;
    for (const auto& b : FRapport.Bandes()) {
        if (b->Type() == TTypeBandeRapport::Detail)
            details.push_back(b.get());
        else if (b->Type() == TTypeBandeRapport::EnTeteGroupe)
            entetes.push_back(b.get());
    }
    TDataSet* ds = FRapport.DataSet;
    if (!ds) {
        for (TBande* d : details)
            ImprimerBande(*d);
        return;
    }
    std::vector<QString> valeurs(entetes.size());
    bool premier = true;
    const int total = ds->RecordCount();
    int fait = 0;
    ds->First();
    while (!ds->Eof()) {
        // Outermost group whose value changed: its footers (innermost first), then the headers.
        size_t niveau = entetes.size();
        for (size_t i = 0; i < entetes.size(); ++i) {
            const QString v = entetes[i]->ChampGroupe.isEmpty()
                                  ? QString()
                                  : ds->FieldByName(entetes[i]->ChampGroupe)->AsString();
            if (premier || v != valeurs[i]) {
                niveau = i;
                break;
            }
        }
        if (!premier)
            for (size_t i = entetes.size(); i > niveau; --i)
                if (entetes[i - 1]->PiedGroupe)
                    ImprimerBande(*entetes[i - 1]->PiedGroupe);
        for (size_t i = niveau; i < entetes.size(); ++i) {
            valeurs[i] = entetes[i]->ChampGroupe.isEmpty()
                             ? QString()
                             : ds->FieldByName(entetes[i]->ChampGroupe)->AsString();
            ImprimerBande(*entetes[i]);
        }
        premier = false;
        for (TBande* d : details)
            ImprimerBande(*d);
        Progression(++fait, total);
        ds->Next();
    }
    if (!premier)
        for (size_t i = entetes.size(); i > 0; --i)
            if (entetes[i - 1]->PiedGroupe)
                ImprimerBande(*entetes[i - 1]->PiedGroupe);
}

void TMiseEnPage::ImprimerDonnees()
{
    TBande* chaines = nullptr;
    for (const auto& b : FRapport.Bandes())
        if (b->Type() == TTypeBandeRapport::Chaines && !chaines)
            chaines = b.get();
    if (chaines) {
        for (qsizetype i = 0; i < chaines->Lignes.size(); ++i) {
            chaines->FIndexLigne = int(i);
            chaines->FLigneCourante = chaines->Lignes[i];
            ImprimerBande(*chaines);
            Progression(i + 1, chaines->Lignes.size());
        }
        chaines->FIndexLigne = -1;
        chaines->FLigneCourante.clear();
        return;
    }
    ImprimerEnregistrements();
}

void TMiseEnPage::Terminer()
{
    // Page count system data: each page is drawn again over its recording.
    TPagesEnregistrees& pages = FRapport.FPages;
    for (size_t i = 0; i < FDifferes.size() && i < pages.Pages.size(); ++i) {
        if (FDifferes[i].empty())
            continue;
        FRapport.FNumeroPage = int(i + 1);
        QPicture nouvelle;
        FPeintre.begin(&nouvelle);
        FPeintre.drawPicture(0, 0, pages.Pages[i]);
        FPeintre.scale(0.1, 0.1);
        FTextes.clear();
        for (const TDiffere& d : FDifferes[i]) {
            FTrancheHaut = d.TrancheHaut;
            FTrancheBas = d.TrancheBas;
            d.Element->Dessiner(*this, d.Rect);
        }
        FTrancheHaut = -1e9;
        FTrancheBas = 1e9;
        FPeintre.end();
        pages.Pages[i] = nouvelle;
        auto& textes = pages.Textes[i];
        textes.insert(textes.end(), FTextes.begin(), FTextes.end());
    }
    FTextes.clear();
}

void TMiseEnPage::Executer()
{
    TPagesEnregistrees& pages = FRapport.FPages;
    pages.Pages.clear();
    pages.Textes.clear();
    pages.Titre = FRapport.Titre;
    pages.Mise = QPageLayout(QPageSize(QPageSize::A4),
                             FRapport.Paysage ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    FRapport.FNumeroPage = 0;
    FRapport.FNouvellePageDemandee = false;
    FProgression = -1;
    FMoment = Now();
    FHautDePage = FBasDePage = nullptr;
    TBande* titre = nullptr;
    for (const auto& b : FRapport.Bandes()) {
        if (b->Type() == TTypeBandeRapport::HautDePage && !FHautDePage)
            FHautDePage = b.get();
        else if (b->Type() == TTypeBandeRapport::BasDePage && !FBasDePage)
            FBasDePage = b.get();
        else if (b->Type() == TTypeBandeRapport::Titre && !titre)
            titre = b.get();
    }
    if (FRapport.AvantRapport)
        FRapport.AvantRapport();

    // Empty: no line in the strings band that drives the report, else no record in the dataset
    // (a report without dataset prints its detail bands once).
    bool vide = true;
    const auto chaines = std::find_if(FRapport.Bandes().begin(), FRapport.Bandes().end(),
                                      [](const auto& b) { return b->Type() == TTypeBandeRapport::Chaines; });
    if (chaines != FRapport.Bandes().end())
        vide = (*chaines)->Lignes.isEmpty();
    else if (FRapport.DataSet)
        vide = FRapport.DataSet->IsEmpty();
    else
        vide = std::none_of(FRapport.Bandes().begin(), FRapport.Bandes().end(),
                            [](const auto& b) { return b->Type() == TTypeBandeRapport::Detail; });
    if (vide && !FRapport.ImprimerSiVide)
        return;

    DebutPage();
    if (titre)
        ImprimerBande(*titre);
    ImprimerDonnees();
    FRapport.FNouvellePageDemandee = false;
    FinPage(true);
    Terminer();
}
