// Band printing and pagination of the report engine. A page-background state prints its band 1
// once per page; a band state stacks its bands down the page: page header (band 1) whenever a
// band is placed at the top, breaks framing groups of rows, the detail band once per row, child
// bands after the band above them, the filler band down to the page footer (the last band),
// which closes every page.
#include "printing/moteur/U_ImpressionCDE.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE_PDF.h"

#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QProgressBar>


void TImpressionCDE::ImprimerEtatCDE()
{
    if (BarreDeProgression) {
        BarreDeProgression->setVisible(true);
        BarreDeProgression->setMaximum(100);
        BarreDeProgression->setValue(100);
    }
    // The destination opens before the data is read. If a later step fails, the exception reaches
    // Imprimer, which abandons the open document.
    OuvrirDestination(NomFichier, false);
    try {
        if (FDonnees) {
            if (FDonnees->Active()) {
                // A dataset the caller left open is rewound to its first row and not reopened, so
                // its current settings are kept.
                FDonnees->First();
            } else if (auto* table = dynamic_cast<TKWETable*>(FDonnees)) {
                // Every row, even from a table set for key searches.
                table->SetModeChargement(mcComplet);
                table->FastOpen();
            } else {
                FDonnees->Open();
            }
            // A state that prints rows and has none says so unless it prints empty.
            const bool parLigne = !FDP() || (Bandes.NbComposants() > 0 && Header._TypeAcces == taNormal);
            // Without rows, a page-background state of one page per row stops here whatever
            // ImprimerSiVide says; a band state stops only when that setting is false. States in
            // the other access modes do not depend on rows and go on.
            if (parLigne && FinDonnees() && (FDP() || !ImprimerSiVide))
                throw EMoteurImpression(ceRienAImprimer, NomFichier);
        }
        // Totals left by an earlier print of the same engine would otherwise be added to this one.
        RemettreAZeroCalculs();
        if (FDP())
            ImprimerEtatFondDePage();
        else
            ImprimerEtatDetail();
    } catch (...) {
        // Only the engine's own dataset is closed, on failure as on success, so that the next
        // print reopens it and reads fresh rows.
        if (FDonneesPropres && FDonnees == FDonneesPropres.get())
            FDonneesPropres->Close();
        throw;
    }
    if (FDonneesPropres && FDonnees == FDonneesPropres.get())
        FDonneesPropres->Close();
    FermerDestination();
    if (BarreDeProgression)
        BarreDeProgression->setVisible(false);
}

void TImpressionCDE::OuvrirDestination(const QString& NomSpool, bool AvecPrevisualisateur)
{
    const TPrinterOrientation orientation = Header._Orientation == 1 ? poLandscape : poPortrait;
    switch (DestImp) {
    case diNeant: DebutDocumentDestination(diNeant, orientation, NomSpool); break;
    case diImprimante:
        // With GestionSpool false no document is started here, so several states can be printed
        // into one that the caller has begun.
        if (GestionSpool)
            DebutDocumentDestination(diImprimante, orientation, NomSpool);
        break;
    case diPDF:
        if (GestionSpool)
            DebutDocumentDestination(diPDF, orientation, NomSpool, ImprimantePDFPropre.get());
        break;
    case diFichiers:
    case diFenModif:
        // The name stored in the file's header is cut to its first 64 characters.
        Header._NomEtat = NomFichier.left(64);
        IVFImprimante().DebutDocument(FichierDestination, Header);
        break;
    case diPrevu:
    case diEMF:
        // The orientation is set before the document begins, so that it applies from the first
        // page.
        PrinterPrevu().SetOrientation(orientation);
        PrinterPrevu().BeginDoc(AvecPrevisualisateur ? static_cast<TWPViewPDF*>(FPrevisualisateurPDF.get()) : nullptr);
        break;
    }
}

void TImpressionCDE::FermerDestination()
{
    if (DestImp == diFichiers || DestImp == diFenModif)
        IVFImprimante().FinDocument();
    else
        FermerDestinationDocument(ImprimantePDFPropre.get());
}

void TImpressionCDE::AbandonnerDestination()
{
    // After a failure the destination is left ready for the next print: the preview printers
    // empty, the printer's job aborted, the unfinished PDF file removed.
    try {
        // This runs while Imprimer handles another error, so nothing standard may escape: the
        // handler at the end keeps the cleanup from replacing the error that matters.
        switch (DestImp) {
        case diNeant:
        case diPrevu:
        case diEMF: {
            // Thumbnails have a preview printer of their own, and the one emptied must be the one
            // this print was using.
            TPrinterPrevu& prevu = DestImp == diNeant ? PrinterPrevuEtiquette() : PrinterPrevu();
            if (prevu.Status() == mpBusy)
                prevu.EndDoc();
            prevu.CleanUp();
            break;
        }
        case diImprimante:
            // Without GestionSpool the job belongs to the caller, and it is left running.
            if (GestionSpool && Imprimante().Printing())
                Imprimante().Abort();
            break;
        case diPDF:
            if (GestionSpool) {
                TWPPDFPrinterOrientable& pdf = ImprimantePDFActive();
                if (pdf.Printing()) {
                    // Closing an incomplete document may fail in turn. The inner handler makes
                    // sure the file is removed all the same.
                    try {
                        pdf.EndDoc();
                    } catch (const std::exception&) {
                    }
                    QFile::remove(pdf.FileName);
                }
            }
            break;
        case diFichiers:
        case diFenModif: break;   // the page being written is dropped by the next document
        }
    } catch (const std::exception&) {
    }
}

void TImpressionCDE::ImprimerEtatFondDePage()
{
    if (Bandes.NbComposants() == 0)
        throw EMoteurImpression(ceRienAImprimer, NomFichier);
    TCBande& bande = *Bandes.Bande(1);
    // The access mode decides the number of pages: one per row for taNormal, one in all for
    // taEnreg, and as many as the comment text needs for taCommentaire.
    switch (Header._TypeAcces) {
    case taNormal: {
        TDataSet& source = VerifierSourceDeDonnees();
        while (!FinDonnees()) {
            ImprimerBande(0, bande, true, &source);
            source.Next();
            // The page changes only when another row follows, which avoids a blank last page:
            // three rows give two page changes and end on page 3.
            if (!FinDonnees())
                NouvellePage(false);
        }
        break;
    }
    case taEnreg:
        // The zone restarts at the beginning of its text, since an earlier print may have left it
        // further on.
        if (TCCommentaire* zone = ZoneCommentaire())
            zone->LgnDebut = 0;
        ImprimerBande(0, bande, true, FDonnees);
        break;
    case taCommentaire: {
        TCCommentaire* zone = ZoneCommentaire();
        if (!zone)
            throw EMoteurImpression(ceErreurFormatCommentaires, QString());
        // LgnDebut above zero means that text remains after the page just printed. A comment that
        // fits on one page prints once, without a page change.
        do {
            ImprimerBande(0, bande, true, FDonnees);
            if (zone->LgnDebut > 0)
                NouvellePage(false);
        } while (zone->LgnDebut > 0);
        break;
    }
    }
}

void TImpressionCDE::ImprimerEtatDetail()
{
    if (DestImp == diFenModif)
        throw EMoteurImpression(ceAutreErreur,
                                QStringLiteral("Impossible de transférer un état de détail sur une fenêtre de modification !"));
    TDataSet& source = VerifierSourceDeDonnees();
    if (FDetail == 0)
        throw EMoteurImpression(ceMauvaisFormat, NomFichier + QStringLiteral(" : aucune bande de détail"));
    if (BarreDeProgression) {
        BarreDeProgression->setValue(0);
        // The bar counts rows: ImprimerBandePaginee advances it by one for each detail band and
        // for each start band that consumes a row.
        BarreDeProgression->setMaximum(source.RecordCount());
    }
    // Zero means the top of a page, which makes the first paginated band print the page header
    // before itself.
    FY = 0;
    if (FListeRuptures.NbComposants() > 0) {
        // The outermost break is handled before the end of the data is tested, so an empty source
        // still prints its start and end bands.
        do
            TraiterRupture(1);
        while (!FinDonnees());
    } else {
        ImprimerDetails();
    }
    if (!Header._FichierCom.isEmpty())
        ImprimerSuiteCommentaires();
    // The last page is closed by hand: filler down to the footer, footer, then stamps. In portrait
    // with a footer of 40, the footer lands at 1078 - 40 = 1038. NouvellePage has already stamped
    // the earlier pages.
    CompleterPage();
    TCBande& pied = *Bandes.Bande(Bandes.NbComposants());
    ImprimerBande(HauteurPageOrg() - pied.Height, pied, false, &source);
    ImprimerTampons();
}

void TImpressionCDE::ImprimerSuiteCommentaires()
{
    // The comment file goes on after the details, page after page, in a band of its own.
    const TCBande& detail = *Bandes.Bande(FDetail);
    // This band is not added to Bandes, so ImprimerBandePaginee finds no position for it and looks
    // for no child band.
    auto bande = std::make_shared<TCBande>();
    bande->SetTypeBande(tbComplementaire);
    bande->ImpressionCDE = this;
    bande->Color = detail.Color;
    auto zone = std::make_shared<TCCommentaire>();
    zone->ImpressionCDE = this;
    zone->SetContour(0);
    zone->Chemin = Header._CheminCom;
    zone->Fichier = Header._FichierCom;
    zone->SurCodeCommentaire = SurEvaluerCommentaires;
    zone->Donnees = FDonnees;
    zone->SetBandeMere(bande.get());
    bande->ComposantsEnfants().Ajoute(zone);
    zone->ChargerFichierRTF();
    const int hauteurPage = HauteurPageOrg();
    const int pied = Bandes.Bande(Bandes.NbComposants())->Height;
    do {
        int place = hauteurPage - pied - FY;
        // A remainder under an eighth of the page, 134 pixels in portrait, is not worth starting
        // in. With FY 950, header 100 and footer 40, place is 88, so it becomes 1078 - 100 - 40 =
        // 938. That no longer fits under FY and forces a new page.
        if (place < hauteurPage / 8)
            place = hauteurPage - Bandes.Bande(1)->Height - pied;
        bande->SetBounds(detail.Left, 0, detail.Width, place);
        zone->SetBounds(detail.Left, 0, detail.Width, place);
        // The band's height may differ from one turn to the next, so the page is measured after
        // the bounds are set and before the print.
        zone->MesurerPage();
        ImprimerBandePaginee(*bande);
    } while (zone->LgnDebut > 0);
    // The band's list shares ownership of the zone. Emptying it lets the zone be freed first,
    // while the band it points to still exists, since locals are destroyed in reverse order.
    bande->ComposantsEnfants().ToutEffacer();
}

void TImpressionCDE::ImprimerDetails()
{
    TCBande& detail = *Bandes.Bande(FDetail);
    while (!FinDonnees()) {
        ImprimerBandePaginee(detail);
        FDonnees->Next();
    }
}

QString TImpressionCDE::CleRupture(int Niveau) const
{
    QStringList valeurs;
    // The key of a level includes the values of the levels outside it. Going from customer A,
    // Paris to customer B, Paris changes the inner key too, so the inner group closes although its
    // own field did not change.
    for (int i = 1; i <= Niveau; i += 2) {
        const auto* rupture = dynamic_cast<const TCRupture*>(FListeRuptures.Bande(i));
        const QString champ = rupture ? rupture->Champ.trimmed() : QString();
        // A break without a field gives an empty value, the same for all rows, so it does not
        // split the rows by itself.
        valeurs << (champ.isEmpty() ? QString() : FDonnees->FieldByName(champ)->AsString());
    }
    return valeurs.join(QLatin1Char('\t'));
}

void TImpressionCDE::TraiterRupture(int Niveau)
{
    // The key is taken before the start band prints, because that band may consume the first row
    // of the group.
    const QString cle = CleRupture(Niveau);
    TCBande& debut = *FListeRuptures.Bande(Niveau);
    auto* rupture = dynamic_cast<TCRupture*>(&debut);
    // The first group does not ask for a page change, nor does a start band about to be skipped.
    // Filling the page moves FY down to the footer, so a start band of any height no longer fits
    // and ImprimerBandePaginee turns the page.
    if (!DebutDonnees() && !debut.Masquer && rupture && rupture->NouvellePage)
        CompleterPage();
    ImprimerBandePaginee(debut);
    // A start band with Lecture set shows the current row itself, and the details begin with the
    // next one.
    if (rupture && rupture->Lecture && !FinDonnees())
        FDonnees->Next();
    // The innermost level is the one whose end band closes the list. With two levels, thus four
    // entries, position 1 gives 2 and recurses, while position 3 gives 4 and prints the details.
    const bool interieur = Niveau + 1 == FListeRuptures.NbComposants();
    while (!FinDonnees() && CleRupture(Niveau) == cle) {
        if (interieur) {
            ImprimerBandePaginee(*Bandes.Bande(FDetail));
            FDonnees->Next();
        } else {
            // The inner level moves the cursor on through its own groups, and this loop then
            // checks whether the outer key still holds.
            TraiterRupture(Niveau + 2);
        }
    }
    ImprimerBandePaginee(*FListeRuptures.Bande(Niveau + 1));
}

void TImpressionCDE::ImprimerBandePaginee(TCBande& Bande)
{
    const int hauteurPage = HauteurPageOrg();
    TCBande& pied = *Bandes.Bande(Bandes.NbComposants());
    // The footer's height is reserved for every band. With FY 1000, a band of 60 and a footer of
    // 40, the need is 1100, above the 1078 of a portrait page, so the page turns.
    const int besoin = FY + Bande.Height + pied.Height;
    if (FY == 0 || besoin > hauteurPage) {
        if (FY > 0)
            ImprimerBande(hauteurPage - pied.Height, pied, false, FDonnees);
        if (besoin > hauteurPage) {
            // The footer is already placed at the bottom; the filler now covers the gap between
            // the last band and it, 38 pixels when FY is 1000 and the footer starts at 1038.
            CompleterPage();
            NouvellePage(true);
        }
        TCBande& entete = *Bandes.Bande(1);
        // A page header skipped by Masquer takes no height, and the band then starts at the very
        // top.
        if (ImprimerBande(0, entete, false, FDonnees))
            FY = entete.Height + (EspacementSupplementaire(Bande) ? 1 : 0);
        else
            FY = 0;
    }
    const bool imprimee = ImprimerBande(FY, Bande, true, FDonnees);
    const auto* rupture = dynamic_cast<const TCRupture*>(&Bande);
    // The row counts as progress even when its band was skipped, so the bar still reaches its
    // maximum.
    if (Bande.TypeBande() == tbDetail || (Bande.TypeBande() == tbDebutRupture && rupture && rupture->Lecture))
        Progresser(1);
    // Rows whose detail band was skipped stay out of the totals.
    if (imprimee && Bande.TypeBande() == tbDetail)
        CumulerCalculs(Bande);
    if (imprimee)
        FY += Bande.Height + (EspacementSupplementaire(Bande) ? 1 : 0);
    // A child band follows its parent through a recursive call, so it gets its own page test and
    // may itself be followed by another child. It is printed even when the parent was skipped.
    const int position = Bandes.RechercherComposant(&Bande);
    if (position > 0 && position < Bandes.NbComposants() && Bandes.Bande(position + 1)->TypeBande() == tbEnfant)
        ImprimerBandePaginee(*Bandes.Bande(position + 1));
}

void TImpressionCDE::CumulerCalculs(TCBande& Bande)
{
    for (int i = 1; i <= FComposantsVivants.NbComposants(); ++i)
        if (auto* calcul = dynamic_cast<TCCalcul*>(FComposantsVivants.LComposant(i)); calcul && calcul->TypeCalcul != tcAucun) {
            // Totals may sit in any band, such as the end of a break, but they add up what the
            // detail band holds for the row just printed. Formulas of type tcAucun do not
            // accumulate and are computed in ImprimerBande.
            calcul->ListeComposants = &Bande.ComposantsEnfants();
            calcul->Calculer(true);
        }
}

void TImpressionCDE::CompleterPage()
{
    TCBande& pied = *Bandes.Bande(Bandes.NbComposants());
    // The height is held at zero when FY has already reached the footer.
    const int hauteur = std::max(0, HauteurPageOrg() - pied.Height - FY);
    FBandeComplementaire->SetBounds(FBandeComplementaire->Left, 0, FBandeComplementaire->Width, hauteur);
    ImprimerBande(FY, *FBandeComplementaire, false, FDonnees);
    // FY moves down even when the filler itself was skipped, because callers count on it to mark
    // the page as full.
    FY += hauteur;
}

bool TImpressionCDE::ImprimerBande(int Y, TCBande& Bande, bool Fusion, TDataSet* Source)
{
    // The event comes before the test of Masquer, so its handler can decide to skip the band for
    // this row.
    if (SurImprimerBande)
        SurImprimerBande(Bande);
    if (Bande.Masquer) {
        Bande.Masquer = false;   // skipped once
        // The false result tells the caller that no space was used.
        return false;
    }
    TListeComposants& enfants = Bande.ComposantsEnfants();
    for (int i = 1; i <= enfants.NbComposants(); ++i) {
        TCComposant* c = enfants.LComposant(i);
        c->NumeroDePageLocal = FNumPage;
        if (auto* zone = dynamic_cast<TCCommentaire*>(c)) {
            // The comment folder and file of the header, when given, take precedence over those of
            // the zone, and they are set before the text is loaded.
            if (!Header._CheminCom.isEmpty())
                zone->Chemin = Header._CheminCom;
            if (!Header._FichierCom.isEmpty())
                zone->Fichier = Header._FichierCom;
            zone->ChargerFichierRTF();
        }
    }
    // A thumbnail run prints the components as they stand, with no merging and no computing.
    if (DestImp != diNeant) {
        // All formulas are invalidated in a first pass before any is computed in the second, so a
        // formula that reads another one placed later does not pick up the previous row's result.
        for (int i = 1; i <= enfants.NbComposants(); ++i) {
            if (auto* calcul = dynamic_cast<TCCalcul*>(enfants.LComposant(i))) {
                calcul->InvaliderResultat();
                if (auto* formule = dynamic_cast<TCCalculDyna*>(calcul)) {
                    if (!formule->Donnees)
                        formule->Donnees = Source;
                    formule->Fusion();
                }
            }
        }
        for (int i = 1; i <= enfants.NbComposants(); ++i) {
            TCComposant* c = enfants.LComposant(i);
            if (auto* graphique = dynamic_cast<TCChart*>(c)) {
                graphique->MAJSeries();
            } else if (auto* rubrique = dynamic_cast<TCRubrique*>(c)) {
                // Page headers, footers and the filler are printed without merging, so their
                // fields keep the values they hold.
                if (Fusion) {
                    if (!rubrique->Donnees)
                        rubrique->Donnees = Source;
                    rubrique->Fusion();
                }
            } else if (auto* systeme = dynamic_cast<TCSysteme*>(c)) {
                if (systeme->Code() == QLatin1String("PAGE(G)"))
                    systeme->NbPagesAvant = NbPagesAvant;
                systeme->Evaluer();
            } else if (auto* calcul = dynamic_cast<TCCalcul*>(c)) {
                if (calcul->TypeCalcul == tcAucun)
                    calcul->Calculer(false);
                if (auto* formule = dynamic_cast<TCCalculDyna*>(calcul)) {
                    try {
                        formule->MAJDonnees();
                    } catch (const std::exception&) {
                        // the field prints what it holds
                    }
                }
            } else if (auto* dyna = dynamic_cast<TCDyna*>(c)) {
                dyna->Evaluer();
            }
        }
    }
    // The layout positions are shifted for the print, then restored, so the next row starts from
    // the same coordinates. With the band at 300, a child at 320 and Y at 500, the child prints at
    // 320 + 500 - 300 = 520.
    const int haut = Bande.Top;
    Bande.Top = Y;
    ImprimerComposant(Bande);
    Bande.Top = haut;
    const bool etatBandes = !FDP();
    for (int i = 1; i <= enfants.NbComposants(); ++i) {
        TCComposant* c = enfants.LComposant(i);
        if (etatBandes && dynamic_cast<TCTampon*>(c))
            continue;   // stamps print once per page
        const int top = c->Top;
        c->Top = top + Y - haut;
        ImprimerComposant(*c);
        // The reset must follow the print. Each total restarts on its own, so an inner subtotal
        // returns to zero at each group while an outer one goes on adding.
        if (auto* calcul = dynamic_cast<TCCalcul*>(c); calcul && calcul->TypeCalcul != tcAucun && DestImp != diNeant)
            calcul->SetEnDecimal(0);   // a running total starts again after it printed
        c->Top = top;
    }
    return true;
}

void TImpressionCDE::ImprimerComposant(TCComposant& Composant)
{
    if (DestImp == diFichiers || DestImp == diFenModif)
        IVFImprimante().Imprimer(Composant);
    else
        Composant.Imprime(DestImp);
}

TCCommentaire* TImpressionCDE::ZoneCommentaire() const
{
    if (Bandes.NbComposants() == 0)
        return nullptr;
    TListeComposants& enfants = Bandes.Bande(1)->ComposantsEnfants();
    for (int i = 1; i <= enfants.NbComposants(); ++i)
        if (auto* zone = dynamic_cast<TCCommentaire*>(enfants.LComposant(i)))
            return zone;
    return nullptr;
}

void TImpressionCDE::NouvellePage(bool AvecTampons)
{
    // Stamps belong to the page being left and are drawn before the destination moves on.
    // Page-background states pass false because their stamps print with the children of band 1.
    if (AvecTampons)
        ImprimerTampons();
    switch (DestImp) {
    case diFichiers:
    case diFenModif: IVFImprimante().NouvellePage(); break;
    case diPDF: NouvellePageDestination(diPDF, ImprimantePDFPropre.get()); break;
    case diEMF: PrinterPrevu().NewPage(); break;
    default: NouvellePageDestination(DestImp); break;
    }
    // The counter moves after the destination has turned the page; the next bands read it as their
    // local page number.
    ++FNumPage;
}

void TImpressionCDE::ImprimerTampons()
{
    // The walk covers all registered components, so a stamp attached to no band prints as well.
    for (int i = 1; i <= Composants.NbComposants(); ++i)
        if (auto* tampon = dynamic_cast<TCTampon*>(Composants.LComposant(i)))
            ImprimerComposant(*tampon);
}

void TImpressionCDE::RemettreAZeroCalculs()
{
    for (int i = 1; i <= FComposantsVivants.NbComposants(); ++i)
        if (auto* calcul = dynamic_cast<TCCalcul*>(FComposantsVivants.LComposant(i)))
            calcul->SetEnDecimal(0);
}

bool TImpressionCDE::EspacementSupplementaire(const TCBande& Bande) const
{
    // On these destinations a coloured band is followed by one extra pixel: a band of 60 moves FY
    // by 61. PDF and file output stack the bands without it.
    return Bande.Color != clBlanc
        && (DestImp == diNeant || DestImp == diImprimante || DestImp == diPrevu || DestImp == diEMF);
}

bool TImpressionCDE::DebutDonnees() const
{
    // With no dataset the data is at its start and at its end at once, so the row loops do not run
    // and no break asks for a new page.
    return !FDonnees || FDonnees->Bof();
}

bool TImpressionCDE::FinDonnees() const
{
    return !FDonnees || FDonnees->Eof();
}

void TImpressionCDE::Progresser(int Pas)
{
    if (BarreDeProgression)
        BarreDeProgression->setValue(BarreDeProgression->value() + Pas);
}

void TImpressionCDE::CreerBitmapEtiquette()
{
    // The thumbnail is made once per engine, and later thumbnail runs keep the first image.
    if (!FBitMapEtiquette.isNull())
        return;
    // A size of 0 is raised to 1, since an image without width would be null. Size 2 gives 210 x
    // 296 in portrait and 210 x 148 in landscape.
    const int k = std::max(1, int(TailleEtiq));
    const bool paysage = PrinterPrevuEtiquette().Orientation() == poLandscape;
    // Landscape: 148 x 210 / 297 by 105 x 210 / 297, rounded (an A4 page turned).
    const int w = 105 * k;
    const int h = (paysage ? 74 : 148) * k;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the conversion below.
        QPainter p(&image);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(0, 0, w - 2, h - 2);
        // With no recorded page, the thumbnail is just the empty frame.
        if (const QPicture* page = PrinterPrevuEtiquette().Page()) {
            p.save();
            p.translate(5, 5);
            // The page is scaled to leave 5 pixels on each side: at size 1 it fits in 95 of the
            // 105 pixels. Restoring the painter afterwards brings the grey edge lines back to
            // image coordinates.
            p.scale(double(w - 10) / PrinterPrevuEtiquette().LargeurPage(),
                    double(h - 10) / PrinterPrevuEtiquette().HauteurPage());
            p.drawPicture(0, 0, *page);
            p.restore();
        }
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        // The grey lines take the last column and the last row, just outside the black frame, and
        // look like a shadow.
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(w - 1, h - 1, 0, h - 1);
    }
    // Sixteen colours, as the thumbnails always were.
    QList<QRgb> palette;
    for (const Qt::GlobalColor c : {Qt::black, Qt::darkRed, Qt::darkGreen, Qt::darkYellow, Qt::darkBlue, Qt::darkMagenta,
                                    Qt::darkCyan, Qt::lightGray, Qt::darkGray, Qt::red, Qt::green, Qt::yellow, Qt::blue,
                                    Qt::magenta, Qt::cyan, Qt::white})
        palette << QColor(c).rgb();
    FBitMapEtiquette = image.convertToFormat(QImage::Format_Indexed8, palette);
}
