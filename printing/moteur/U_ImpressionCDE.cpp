/*
 * Loads a report layout, sorts its components into working lists, binds them to a dataset and
 * prints it by the routine its format calls for. Executer chains the three steps: Charger fills
 * the band, break and field lists, InitialiserSourceDeDonnees hands the dataset to the components,
 * and Imprimer runs under the process-wide lock. The order matters, because the query text is
 * built from the break pairs that loading found. Components are held by shared pointers in several
 * lists at once, so adding or removing one has to keep these lists in step.
 */
#include "printing/moteur/U_ImpressionCDE.h"

#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_KWELangue.h"
#include "platform/rtl/Format.h"
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE_PDF.h"

#include <QFile>
#include <QProgressBar>
#include <mutex>

namespace {
// Two engines never print at the same time, whatever thread calls them: the shared printers are
// single instances. Recursive, so that an event of a print may print another state.
std::recursive_mutex& SectionImpression()
{
    // The mutex is built on the first call, which the language makes thread-safe, and it serves
    // all engines of the process.
    static std::recursive_mutex section;
    return section;
}

TTypeChamp AvecCentimes(TTypeChamp Type)
{
    // Each format without cents maps to its twin with cents, keeping the zero and Cpt variants.
    // Other formats pass through unchanged, so applying the mapping twice gives the same result as
    // once.
    switch (Type) {
    case tcMonnetaireSansZeroEtCts: return tcMonnetaireSansZero;
    case tcMonnetaireSansCts: return tcMonnetaire;
    case tcMonnetaireSansZeroEtCtsCpt: return tcMonnetaireSansZeroCpt;
    case tcMonnetaireSansCtsCpt: return tcMonnetaireCpt;
    default: return Type;
    }
}

QString CourteChaine(const QString& Texte)
{
    // The converted copy is thrown away: the conversion is called for its length check, and the
    // caller receives the original text.
    ShortString s{};
    KWEChaine::ConvertirEnShortString(Texte, s);   // refuses more than 255 characters
    return Texte;
}
}

TImpressionCDE::TImpressionCDE(bool MultiThread) : MultiThread(MultiThread) {}

TImpressionCDE::~TImpressionCDE()
{
    KWELog::Ecrire(QStringLiteral("TImpressionCDE.Destroy"), NomFichier + QStringLiteral("-Libération mémoire"));
    Reinitialiser();
    KWELog::Ecrire(QStringLiteral("TImpressionCDE.Destroy"), QStringLiteral("Nettoyage références"));
    // The pointer is cleared only when it designates the engine's own dataset, which is freed just
    // below. A caller's dataset is not touched.
    if (FDonnees == FDonneesPropres.get())
        FDonnees = nullptr;
    // This raw pointer designates the object held by FDonneesPropres, so it is dropped before that
    // object is freed.
    FRequetePropre = nullptr;
    FDonneesPropres.reset();
    if (FGestionnairePrevu) {
        // The preview printer is shared and outlives this engine, so its callback is removed
        // before the engine disappears; a later page change would otherwise call into freed
        // memory.
        PrinterPrevu().SurChangementDePage = nullptr;
        PrinterPrevu().CleanUp();   // its pages come from the viewer freed here
    }
    FPrevisualisateurPDF.reset();
    FIQR.reset();
}

TWPPDFPrinterOrientable& TImpressionCDE::ImprimantePDFActive() const
{
    return ImprimantePDFPropre ? *ImprimantePDFPropre : ImprimantePDF();
}

// ---- Properties ------------------------------------------------------------------------------
void TImpressionCDE::SetFichierSource(const QString& Valeur)
{
    NomFichier = Valeur;
    // The first name given is kept for the life of the engine, so FichierSourceOrigine still
    // answers it after the source has been switched to another file.
    if (FFichierSourceOrigine.isEmpty())
        FFichierSourceOrigine = Valeur;
    const TFormatEtat f = FormatEtat();
    // FormatEtat reads NomFichier, hence the assignment above comes first. For a workbook or text
    // document already loaded, the first document component reloads from the new file. The static
    // cast holds because Charger puts nothing but TCOle components in this list.
    if ((f == feExcel || f == feWord) && FComposantsOle.NbComposants() > 0)
        static_cast<TCOle*>(FComposantsOle.LComposant(1))->ChargerOle(Valeur);
}

void TImpressionCDE::SetPortee(const QString& Valeur)
{
    FPortee = Valeur;
    // The text is rebuilt only when the engine's own query is the current source and the breaks
    // are known. Set earlier, the scope is just stored, and InitialiserSourceDeDonnees uses it
    // when it builds the query.
    if (FRequetePropre && FDonnees == FDonneesPropres.get() && FListeRuptures.NbComposants() > 0)
        ConstruireRequete();
}

void TImpressionCDE::SetDonnees(TDataSet* Valeur)
{
    // Passing nullptr makes the next InitialiserSourceDeDonnees build the engine's own dataset
    // again, provided the header names an alias or a table.
    FDonnees = Valeur;
}

void TImpressionCDE::SetTypeChampsVivants(TTypeChampsVivants Valeur)
{
    if (Valeur == FTypeChampsVivants)
        return;
    FTypeChampsVivants = Valeur;
    for (int i = 1; i <= FComposantsVivants.NbComposants(); ++i) {
        auto* c = dynamic_cast<TCChampDynamique*>(FComposantsVivants.LComposant(i));
        if (!c)
            continue;
        // The original mode restores the format kept in TypeChampOrg, while the two others convert
        // the format the field has now. Going back to tcvOrigine is therefore what recovers a
        // format that a conversion has replaced.
        switch (Valeur) {
        case tcvOrigine: c->TypeChamp = c->TypeChampOrg; break;
        case tcvCts: c->TypeChamp = AvecCentimes(c->TypeChamp); break;
        case tcvSansCts:
            c->TypeChamp = TTypeChamp(KWEFormater::EstFormatMonnetaireSansCts(TKWETypeChamp(c->TypeChamp)));
            break;
        }
    }
}

bool TImpressionCDE::FDP() const
{
    // An engine with nothing loaded also answers true. The empty case is tested first so that band
    // 1 is not asked of an empty list.
    return Bandes.NbComposants() == 0 || Bandes.Bande(1)->TypeBande() == tbFDP;
}

int TImpressionCDE::NbChampsModifiables() const
{
    int n = 0;
    for (int i = 1; i <= FComposantsVivants.NbComposants(); ++i)
        if (auto* r = dynamic_cast<TCRubrique*>(FComposantsVivants.LComposant(i)); r && r->NiveauTab == ntModif)
            ++n;
    return n;
}

int TImpressionCDE::NbChampsInteractifs() const
{
    int n = 0;
    for (int i = 1; i <= FComposantsVivants.NbComposants(); ++i)
        if (auto* r = dynamic_cast<TCRubrique*>(FComposantsVivants.LComposant(i)); r && r->NiveauTab == ntInter)
            ++n;
    return n;
}

TFormatEtat TImpressionCDE::FormatEtatImpression()
{
    const TFormatEtat f = FormatEtat();
    // Asking for the print format can itself convert the workbook, which is why Imprimer calls
    // this inside its try block. The flag stops a failed conversion from being attempted again.
    if (f == feExcel && FFichierExcelEnPdf.isEmpty() && !FConversionExcelTentee)
        ConvertirExcelEnPdf();
    // Success is judged by the path of the converted file, not by the call's result. A workbook
    // with a path prints as a PDF; without one it prints through its style file as a band layout,
    // or as a workbook when there is no style file.
    if (f == feExcel && !FFichierExcelEnPdf.isEmpty())
        return fePDF;
    if (f == feExcel || f == feWord)
        return FichierStyle.isEmpty() ? f : feCDE;
    return f;
}

TQRPageListCDE* TImpressionCDE::PageListQR() const
{
    return FIQR ? FIQR->PageList() : nullptr;
}

// ---- Loading ---------------------------------------------------------------------------------
void TImpressionCDE::Reinitialiser()
{
    // The lists that refer to the components are emptied before the bands destroy them. FDetail is
    // a position in Bandes, so it is reset along with it. The data source and the scope are kept,
    // which lets a state be reloaded on the same data.
    FListeRuptures.ToutEffacer();
    FBandeComplementaire.reset();
    FDetail = 0;
    Composants.ToutEffacer();
    FComposantsVivants.ToutEffacer();
    FComposantsOle.ToutEffacer();
    Bandes.DetruireComposants();
}

void TImpressionCDE::Charger()
{
    Reinitialiser();
    ChargerEtatCDE(*this);

    if (FormatEtat() == feQuickRep) {
        // The refusal comes before the integration object is created, so a multithread engine does
        // not build one.
        if (MultiThread)
            throw EMoteurImpression(ceQRNonMultiThread, QString());
        // The integration object is kept from one load to the next, and only its content is
        // reloaded.
        if (!FIQR)
            FIQR = std::make_unique<TEtatIntegrationQR>();
        FIQR->Charger(NomFichier);
        Header._Orientation = FIQR->Paysage() ? 1 : 0;
        FEtatVide = FIQR->EtatVide();
    }

    // A page-background state whose header names a comment file needs a zone to show it. An
    // existing zone is used, with the font of the style file if there is one; otherwise a
    // full-page zone is created.
    if (FDP() && !Header._FichierCom.isEmpty()) {
        bool trouve = false;
        for (int i = 1; i <= Composants.NbComposants() && !trouve; ++i)
            trouve = dynamic_cast<TCCommentaire*>(Composants.LComposant(i)) != nullptr;
        if (trouve) {
            if (!FichierStyle.isEmpty())
                FFontZoneCommentaire = PoliceZoneCommentaire(FichierStyle);
        } else if (Bandes.NbComposants() > 0) {
            // The comment fills the page of band 1.
            TCBande* bande = Bandes.Bande(1);
            auto zone = std::make_shared<TCCommentaire>();
            zone->ImpressionCDE = this;
            // The zone enters the general list before the loop below, so it receives the comment
            // event there, and its dataset later in InitialiserSourceDeDonnees, like a zone read
            // from the layout.
            Composants.Ajoute(zone);
            zone->SetBandeMere(bande);
            bande->ComposantsEnfants().Ajoute(zone);
            zone->SetPageComplete(true);
        }
    }

    // One pass hands out the events and fills the specialised lists. The branches exclude one
    // another: a component recognised as a dynamic field is not examined as a document or a label.
    for (int i = 1; i <= Composants.NbComposants(); ++i) {
        const std::shared_ptr<TCComposant> c = Composants.Partage(i);
        if (dynamic_cast<TCChampDynamique*>(c.get())) {
            if (auto* dyna = dynamic_cast<TCDyna*>(c.get()); dyna && SurEvaluerDynas)
                dyna->SurEvaluer = SurEvaluerDynas;
            if (auto* calcul = dynamic_cast<TCCalcul*>(c.get()); calcul && SurRefsNonTrouvees)
                calcul->SurRefNonTrouvee = SurRefsNonTrouvees;
            if (auto* r = dynamic_cast<TCRubrique*>(c.get()); r && Header._TypeAcces == taNormal)
                r->SetCleDeFusion(QString());
            FComposantsVivants.Ajoute(c);
        } else if (auto* l = dynamic_cast<TCLigneDer*>(c.get())) {
            // The last band is the page footer, and these lines need its height to know where the
            // body of the page ends.
            if (Bandes.NbComposants() > 0)
                l->HauteurBDP = Bandes.Bande(Bandes.NbComposants())->Height;
        } else if (auto* zone = dynamic_cast<TCCommentaire*>(c.get())) {
            if (SurEvaluerCommentaires)
                zone->SurCodeCommentaire = SurEvaluerCommentaires;
        } else if (dynamic_cast<TCOle*>(c.get())) {
            FComposantsOle.Ajoute(c);
        } else if (auto* t = dynamic_cast<TCLabel*>(c.get()); t && Langue != 0) {
            // Language 0 keeps the captions as the layout gives them.
            t->Caption = KWELangue::Traduire(ContexteTraduction, t->Caption, Langue);
        }
    }

    if (!FDP()) {
        const int n = Bandes.NbComposants();
        // Breaks are paired from the outside in. With header 1, starts 2 and 3, detail 4, ends 5
        // and 6 and footer 7, fin begins at 6: start 2 takes end 6, start 3 takes end 5, and the
        // list becomes 2, 6, 3, 5.
        int fin = n - 1;
        for (int i = 2; i <= n; ++i) {
            if (Bandes.Bande(i)->TypeBande() != tbDebutRupture)
                continue;
            while (fin > i && Bandes.Bande(fin)->TypeBande() != tbFinRupture)
                --fin;
            // The search has come down to the start band itself, so no end band is left for it.
            // Raising here keeps the list in complete pairs, on which TexteRequete and
            // TraiterRupture rely.
            if (fin <= i)
                throw EMoteurImpression(ceMauvaisFormat,
                                        NomFichier + QStringLiteral(" : début de rupture sans fin de rupture"));
            FListeRuptures.Ajoute(Bandes.Partage(i), false);
            FListeRuptures.Ajoute(Bandes.Partage(fin), false);
            --fin;
        }
        FDetail = Bandes.RechercherBande(tbDetail, 1);
        // Zero is the one value for "no detail band", whatever the search returned out of range;
        // ImprimerEtatDetail tests for it.
        if (FDetail < 1 || FDetail > n)
            FDetail = 0;
        // The filler band is not part of the layout. It copies the detail band's left edge, width
        // and colour so that the blank space continues the column of rows, and its height stays 0
        // until CompleterPage sets it.
        FBandeComplementaire = std::make_shared<TCBande>();
        FBandeComplementaire->SetTypeBande(tbComplementaire);
        FBandeComplementaire->ImpressionCDE = this;
        if (FDetail > 0) {
            const TCBande* detail = Bandes.Bande(FDetail);
            FBandeComplementaire->SetBounds(detail->Left, 0, detail->Width, 0);
            FBandeComplementaire->Color = detail->Color;
        } else {
            FBandeComplementaire->SetBounds(0, 0, LargeurPageOrg(), 0);
        }
    }

    // The event comes last, so the handler sees complete lists and may add or remove components.
    if (SurApresChargement)
        SurApresChargement(*this);
}

// ---- Data source -----------------------------------------------------------------------------
QString TImpressionCDE::NomSQL(const QString& Nom)
{
    // A name of the layout is a name, never a piece of statement: a plain identifier, or one
    // between brackets without a closing bracket inside.
    const QString n = Nom.trimmed();
    // A bracketed name such as [Order Details] passes as it stands, spaces included. The size test
    // rejects an empty pair of brackets.
    if (n.size() > 2 && n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))
        && !n.mid(1, n.size() - 2).contains(QLatin1Char(']')))
        return n;
    try {
        KWEBdd::VerifierIdentifiant(n);
    } catch (const Exception&) {
        // The checker's own error becomes a layout error that quotes the name as it was written,
        // before trimming.
        throw EMoteurImpression(ceMauvaisFormat, QStringLiteral("nom SQL incorrect \"%1\"").arg(Nom));
    }
    return n;
}

QStringList TImpressionCDE::TexteRequete() const
{
    QStringList lignes;
    lignes << QStringLiteral("SELECT * FROM ") + NomSQL(Header._Table);
    // The list holds a start and an end band per level, so four entries make two levels.
    const int niveaux = FListeRuptures.NbComposants() / 2;
    QStringList valeurs;
    if (!FPortee.isEmpty()) {
        // Each call takes one value off the front of the remaining text. The loop ends when
        // nothing remains, and an empty scope does not enter it.
        QString reste = FPortee;
        do
            valeurs << KWEChaine::ExtraireEltSyntaxical(reste, QLatin1Char(';'));
        while (!reste.isEmpty());
    }
    // Fewer values than breaks are accepted and restrict the outer levels only. With breaks on A
    // and B, the scope "x" gives a condition on A and none on B.
    if (valeurs.size() > niveaux)
        throw EMoteurImpression(ceMauvaisFormat,
                                QStringLiteral("%1 : la portée compte plus de valeurs que de ruptures").arg(NomFichier));
    auto champ = [&](int niveau) {
        // Start bands sit at odd positions: level 1 reads position 1, level 2 position 3, level 3
        // position 5.
        return NomSQL(static_cast<const TCRupture*>(FListeRuptures.Bande(2 * niveau - 1))->Champ);
    };
    int niveau = 1;
    for (const QString& v : valeurs) {
        lignes << (niveau == 1 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + champ(niveau)
                      + QStringLiteral(" = ") + KWEValSQLJet::Dialecte().Texte(v);
        ++niveau;
    }
    // The level counter is still 1 when the scope gave no condition, and it decides between WHERE
    // and AND. This mode also replaces the ordering by break fields with CDE_NUM.
    if (UtiliseCDEIndex) {
        lignes << (niveau == 1 ? QStringLiteral("WHERE ") : QStringLiteral("AND "))
                      + QStringLiteral("CDE_TYPE <> \"S\"");
        lignes << QStringLiteral("ORDER BY CDE_NUM");
    } else if (niveaux > 0) {
        // The rows must arrive sorted by the break fields, outer first, because TraiterRupture
        // recognises a group by consecutive rows with equal keys. Unsorted rows would open the
        // same group several times.
        lignes << QStringLiteral("ORDER BY ") + champ(1);
        for (int i = 2; i <= niveaux; ++i)
            lignes << QStringLiteral(", ") + champ(i);
    }
    return lignes;
}

void TImpressionCDE::ConstruireRequete()
{
    // The old text is cleared before the database changes, so it is not paired with the new alias.
    FRequetePropre->SetSQL(QStringList());
    FRequetePropre->SetDatabaseName(Header._Alias);
    FRequetePropre->SetSQL(TexteRequete());
}

void TImpressionCDE::InitialiserSourceDeDonnees()
{
    // The event runs first because its handler may supply a dataset through SetDonnees; the engine
    // then builds none of its own.
    if (SurInitialiserSourceDeDonnees)
        SurInitialiserSourceDeDonnees(*this);
    if (!FDonnees && (!Header._Alias.isEmpty() || !Header._Table.isEmpty())) {
        FRequetePropre = nullptr;
        if (FDP() || FListeRuptures.NbComposants() == 0) {
            // The whole table through a table object, in its primary key's order.
            QString nom = NomSQL(Header._Table);
            // Brackets belong to SQL syntax, while the table object takes the bare name: [Order
            // Details] becomes Order Details.
            if (nom.startsWith(QLatin1Char('[')))
                nom = nom.mid(1, nom.size() - 2);
            auto table = std::make_unique<TKWETable>();
            table->SetName(kNomDonneesPropres);
            table->SetDatabaseName(Header._Alias);
            table->SetTableName(nom);
            table->SetIndexName(QStringLiteral("PrimaryKey"));
            FDonneesPropres = std::move(table);
        } else {
            auto requete = std::make_unique<TKWEQuery>();
            requete->SetName(kNomDonneesPropres);
            // The typed pointer is taken before ownership moves to FDonneesPropres;
            // ConstruireRequete and SetPortee work through it.
            FRequetePropre = requete.get();
            FDonneesPropres = std::move(requete);
            ConstruireRequete();
        }
        FDonnees = FDonneesPropres.get();
    }
    // Fields and data formulas require a dataset and raise ceErreurBDD without one. Comment zones
    // accept nullptr, so a state made of comments alone can print without data.
    for (int i = 1; i <= Composants.NbComposants(); ++i) {
        TCComposant* c = Composants.LComposant(i);
        if (auto* r = dynamic_cast<TCRubrique*>(c))
            r->Donnees = &VerifierSourceDeDonnees();
        else if (auto* f = dynamic_cast<TCCalculDyna*>(c))
            f->Donnees = &VerifierSourceDeDonnees();
        else if (auto* zone = dynamic_cast<TCCommentaire*>(c))
            zone->Donnees = FDonnees;
    }
}

TDataSet& TImpressionCDE::VerifierSourceDeDonnees() const
{
    if (!FDonnees)
        throw EMoteurImpression(ceErreurBDD, QString());
    return *FDonnees;
}

// ---- Printing --------------------------------------------------------------------------------
void TImpressionCDE::Imprimer(TFeuilleProgression* ProgressionImprimer, const QString& TexteProgression)
{
    KWELog::Signaler(Format(QStringLiteral("Génération de l'état \"%s\" (mode : %d)"), {NomFichier, int(DestImp)}));
    // The lock is held until the function returns, through the error handling as well, so the
    // cleanup of a shared printer cannot meet another engine's print.
    std::lock_guard verrou(SectionImpression());
    FTermine = false;
    try {
        if (DestImp == diPDF && MultiThread) {
            if (!ImprimantePDFPropre)
                ImprimantePDFPropre = std::make_unique<TWPPDFPrinterOrientable>();
            // The old file is removed and the name set only while no document is open on this
            // printer; a document already in progress keeps its file name.
            if (!FichierDestination.isEmpty() && !ImprimantePDFPropre->Printing()) {
                QFile::remove(FichierDestination);
                ImprimantePDFPropre->FileName = FichierDestination;
            }
        }
        if (FormatEtat() != feCDE && BarreDeProgression)
            BarreDeProgression->setValue(BarreDeProgression->maximum());
        // Pages are numbered from 1, and NouvellePage adds one at each page change, so after a
        // band print this counter is also the number of pages.
        FNumPage = 1;
        switch (FormatEtatImpression()) {
        case feExcel: ImprimerEtatExcel(); break;
        case feWord: ImprimerEtatWord(); break;
        case fePDF: ImprimerEtatPDF(ProgressionImprimer, TexteProgression); break;
        case feCmt: ImprimerEtatCmt(); break;
        case feQuickRep: ImprimerEtatQR(); break;
        case feCDE:
        case feInconnu: ImprimerEtatCDE(); break;
        }
        if (GestionAutoPagination)
            NbPages = FNumPage;
        // The real count is stored at each successful print, whereas NbPages keeps the caller's
        // value when GestionAutoPagination is off.
        FNbPagesReel = FNumPage;
        if (BarreDeProgression)
            BarreDeProgression->setValue(0);
        if (DestImp == diNeant)
            CreerBitmapEtiquette();
    } catch (const std::exception& e) {
        // The destination is released before the error is logged and passed on.
        // AbandonnerDestination swallows its own standard exceptions, so the first error is the
        // one the caller receives.
        AbandonnerDestination();
        FTermine = true;
        const QString message = QString::fromUtf8(e.what());
        KWELog::Signaler(Format(QStringLiteral("Génération de l'état impossible (%s) !"), {NomFichier})
                         + QStringLiteral(" (\"") + message + QStringLiteral("\")"));
        // Engine errors are rethrown as they are, which keeps their code; other standard
        // exceptions are wrapped with the file name and their message.
        if (dynamic_cast<const EMoteurImpression*>(&e))
            throw;
        throw EMoteurImpression(ceGenerationImpossible,
                                NomFichier + Format(QStringLiteral(" / \"%s\""), {message}));
    }
    FTermine = true;
}

void TImpressionCDE::Executer()
{
    // A layout already loaded is not read again, so changes made to its components after Charger
    // are kept for the print.
    if (FormatEtat() == feQuickRep || !EtatCharge())
        Charger();
    InitialiserSourceDeDonnees();
    Imprimer(nullptr, QString());
}

// ---- Registration ----------------------------------------------------------------------------
void TImpressionCDE::AffilierComposant(const std::shared_ptr<TCComposant>& Composant)
{
    // A component outside all bands is still registered, with no mother band. In a band state a
    // stamp needs no more, since ImprimerTampons walks this list and not the bands.
    Composants.Ajoute(Composant);
    TCBande* mere = Bandes.TrouverBandeMere(*Composant);
    Composant->SetBandeMere(mere);
    if (mere)
        mere->ComposantsEnfants().Ajoute(Composant);
}

void TImpressionCDE::AffilierTampon(const std::shared_ptr<TCTampon>& Tampon, bool ArrierePlan)
{
    Tampon->ImpressionCDE = this;
    if (!ArrierePlan || !FDP()) {
        AffilierComposant(Tampon);
        return;
    }
    TCBande* mere = Bandes.TrouverBandeMere(*Tampon);
    // Unlike in AffilierComposant, a background stamp that falls in no band is not registered at
    // all.
    if (!mere)
        return;
    TListeComposants& enfants = mere->ComposantsEnfants();
    std::vector<std::shared_ptr<TCComposant>> textes;
    // Children print in list order, later ones over earlier ones. The texts are taken out, the
    // stamp is added, then the texts go back: image, text 1, text 2 becomes image, stamp, text 1,
    // text 2. The index stays put after a removal because the next child slides into its place.
    for (int i = 1; i <= enfants.NbComposants();) {
        TCComposant* c = enfants.LComposant(i);
        if (dynamic_cast<TCLabel*>(c) && !dynamic_cast<TCTampon*>(c) && !c->ComposantStyle)
            textes.push_back(enfants.Supprime(i));
        else
            ++i;
    }
    AffilierComposant(Tampon);
    for (auto& t : textes)
        enfants.Ajoute(t);
}

void TImpressionCDE::RetirerComposant(TCComposant* Composant)
{
    if (!Composant)
        return;
    if (TCBande* mere = Composant->GetBandeMere()) {
        const int i = mere->ComposantsEnfants().RechercherComposant(Composant);
        if (i > 0)
            mere->ComposantsEnfants().Supprime(i);
    }
    if (const int i = FComposantsVivants.RechercherComposant(Composant); i > 0)
        FComposantsVivants.Supprime(i);
    if (const int i = FComposantsOle.RechercherComposant(Composant); i > 0)
        FComposantsOle.Supprime(i);
    // The general list comes last because the searches above still use the raw pointer, which this
    // removal may leave dangling.
    if (const int i = Composants.RechercherComposant(Composant); i > 0)
        Composants.Supprime(i);   // the last reference: the component is freed
}

void TImpressionCDE::ModifierFichierCommentaire(const QString& Fichier)
{
    Header._FichierCom = CourteChaine(Fichier);
}

void TImpressionCDE::ModifierCheminCommentaire(const QString& Chemin)
{
    Header._CheminCom = CourteChaine(Chemin);
}

void TImpressionCDE::ModifierAccesBDD(const QString& Alias, const QString& Table)
{
    // A dataset already set up is not changed by this call; the header is read when the engine's
    // own source is built or its query rebuilt.
    Header._Alias = CourteChaine(Alias);
    Header._Table = CourteChaine(Table);
}

void TImpressionCDE::RafraichirLiensOLE()
{
    for (int i = 1; i <= FComposantsOle.NbComposants(); ++i)
        static_cast<TCOle*>(FComposantsOle.LComposant(i))->Rafraichir();
}
