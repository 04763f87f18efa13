// The outputs of the generic preview window: printer, PDF file, e-mail and document store.
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/U_Quenset.h"

#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEMail.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/Format.h"
#include "printing/moteur/U_Impression.h"
#include "printing/moteur/U_KWEImpression.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <vector>

namespace {
// Puts back a report's title when the scope ends.
class TTitreRestaure {
public:
    explicit TTitreRestaure(TRapport* r) : FRapport(r), FTitre(r ? r->Titre : QString()) {}
    ~TTitreRestaure()
    {
        if (FRapport)
            FRapport->Titre = FTitre;
    }
    TTitreRestaure(const TTitreRestaure&) = delete;
    TTitreRestaure& operator=(const TTitreRestaure&) = delete;

private:
    TRapport* FRapport;
    QString FTitre;
};

// Puts back a report's recorded pages when the scope ends.
class TPagesRestaurees {
public:
    explicit TPagesRestaurees(TRapport* r) : FRapport(r), FPages(r->Pages()) {}
    ~TPagesRestaurees() { FRapport->Pages() = std::move(FPages); }
    TPagesRestaurees(const TPagesRestaurees&) = delete;
    TPagesRestaurees& operator=(const TPagesRestaurees&) = delete;

private:
    TRapport* FRapport;
    TPagesEnregistrees FPages;
};

// The outputs of one "Imprimer": each one made in turn whatever befalls the others; those that
// failed are raised together at the end. A single output chosen raises its own error as it is; with
// several, the message names each output not made with its error, then those made (the PDF file
// with its path). The error is the sealing error when every output not made failed on its seal.
class TSortiesFaites {
public:
    // Travail makes the output and gives the file it wrote, if any, for the message.
    void Faire(const QString& Sortie, const std::function<QString()>& Travail)
    {
        ++FChoisies;
        try {
            const QString fichier = Travail();
            FFaites << (fichier.isEmpty() ? Sortie : QStringLiteral("%1 (\"%2\")").arg(Sortie, fichier));
        } catch (const std::exception& e) {
            FManquees.push_back({Sortie, QString::fromUtf8(e.what()), dynamic_cast<const EGestionKWEQuenset*>(&e) != nullptr,
                                 std::current_exception()});
        }
    }
    void SignalerManquees() const
    {
        if (FManquees.empty())
            return;
        if (FChoisies == 1)
            std::rethrow_exception(FManquees.front().Erreur);
        QString message = QStringLiteral("Les sorties suivantes n'ont pas été faites :");
        bool scellements = true;
        for (const TManquee& m : FManquees) {
            message += QStringLiteral("\r\n- %1 : %2").arg(m.Sortie, m.Message);
            scellements = scellements && m.Scellement;
        }
        if (!FFaites.isEmpty())
            message += QStringLiteral("\r\nFaites : %1.").arg(FFaites.join(QStringLiteral(", ")));
        if (scellements)
            throw EGestionKWEQuenset(message);
        throw EGestion(message);
    }

private:
    struct TManquee {
        QString Sortie;
        QString Message;
        bool Scellement = false;
        std::exception_ptr Erreur;
    };
    int FChoisies = 0;
    QStringList FFaites;
    std::vector<TManquee> FManquees;
};

// A path named Nom inside a new private folder of the user's temporary folder, so that the
// attachment or the filed document keeps its name and no other run can collide with it.
QString CheminTemporaireNomme(const QString& Nom)
{
    QString racine = ObtenirRepertoireTemp();
    if (racine.isEmpty())
        racine = QDir::tempPath() + QLatin1Char('/');
    QTemporaryDir dossier(racine + QStringLiteral("kwe-XXXXXX"));
    dossier.setAutoRemove(false);
    if (!dossier.isValid())
        throw EMoteurImpression(ceEcritureImpossible, racine + Nom);
    return dossier.filePath(Nom);
}
}

void TFormPrevisuGen::Imprimer()
{
    if (EstEnChargement()) {
        AfficherMessageDlg(QStringLiteral("Impression impossible, l'édition est en cours de chargement !"), mtWarning,
                           TMsgDlgButtons{mbOK});
        return;
    }
    if (!FQuickRepActif)
        return;
    TFormChoixImpression& choix = *FFormChoixImpression;
    TTitreRestaure restaure(FQuickRepActif);
    choix.SetNomDocument(FQuickRepActif->Titre);
    choix.SetEmailDossier(AdresseEMailDest);
    // The page range is offered unless a later report of a list is shown.
    const bool plage = ListeQuickReports.empty() || FNumeroEtat <= 0;
    QPrinter& printer = Imprimante().Printer();
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QPrintDialog& dialogue = choix.PrintDialog();
        dialogue.setMinMax(1, std::max(1, FNbPages));
        dialogue.setOption(QAbstractPrintDialog::PrintPageRange, plage);
    }
    choix.ShowModal();
    FQuickRepActif->Titre = choix.NomDocument();
    const TChoixUtilImpression sortie = choix.ChoixUtilImpression();
    if (sortie == TChoixUtilImpression{cuiAucun})
        return;
    // Each chosen output is made whatever befalls another (a mail attachment whose seal fails
    // leaves the PDF file to write); those not made are told together once all were tried.
    TSortiesFaites sorties;
    if (sortie.Contient(cuiImprimer))
        sorties.Faire(QStringLiteral("Impression"), [&] {
            const bool avecPlage = plage && printer.printRange() == QPrinter::PageRange;
            ImprimerEtats(avecPlage ? printer.fromPage() : 0, avecPlage ? printer.toPage() : 0);
            return QString();
        });
    if (sortie.Contient(cuiEMail))
        sorties.Faire(QStringLiteral("Envoi par e-mail"), [&] {
            SortieMail();
            return QString();
        });
    if (sortie.Contient(cuiPDF))
        sorties.Faire(QStringLiteral("Enregistrement au format PDF"), [&] { return SortiePDF(); });
    if (sortie.Contient(cuiGEDAuto) || sortie.Contient(cuiGEDManuelle) || sortie.Contient(cuiGEDParam))
        sorties.Faire(QStringLiteral("Classement dans la GED"), [&] {
            SortieGED(sortie);
            return QString();
        });
    sorties.SignalerManquees();
}

void TFormPrevisuGen::ImprimerEtats(int Premiere, int Derniere)
{
    QPrinter& printer = Imprimante().Printer();
    try {
        // One job for every report: the application printer's choice copied into the job's own
        // printer (the application's printer itself when no printer is installed).
        TImpressionRapport impression;
        impression.PrinterSettings.FirstPage = Premiere;
        impression.PrinterSettings.LastPage = Derniere;
        KWEImpression::TransfererParamImpression(printer, impression);
        QPrinter& sortie = impression.QRPrinter() ? *impression.QRPrinter() : printer;
        TRapport* nomme = FQuickRepActif ? FQuickRepActif : (ListeQuickReports.empty() ? nullptr : ListeQuickReports[0]);
        sortie.setDocName(nomme ? nomme->Titre : QString());
        TTravailImpression travail(sortie);
        auto ajouter = [&](TRapport* rapport, int premiere, int derniere) {
            if (!travail.Ajouter(rapport->Pages(), premiere <= 0 ? 1 : premiere, derniere))
                throw EMoteurImpression(ceAutreErreur, sortie.printerName().isEmpty() ? sortie.outputFileName()
                                                                                      : sortie.printerName());
        };
        if (!ListeQuickReports.empty()) {
            const bool plage = Premiere > 0 || Derniere > 0;
            const size_t n = plage ? 1 : ListeQuickReports.size();
            for (size_t i = 0; i < n; ++i) {
                TRapport* rapport = ListeQuickReports[i];
                TTitreRestaure restaure(rapport);
                if (ListeQuickReports.size() > 1)
                    rapport->Titre = Format(QStringLiteral("%s (%d)"), {rapport->Titre, int(i + 1)});
                if (!SurAvantImprimerEtat) {
                    PreparerSiNecessaire(rapport);
                    ajouter(rapport, i == 0 ? Premiere : 0, i == 0 ? Derniere : 0);
                    continue;
                }
                SurAvantImprimerEtat(int(i), rapport);
                // What the handler changed is printed: the report is prepared again for the job,
                // and the preview keeps the pages it shows.
                TPagesRestaurees montrees(rapport);
                PreparerEtat(rapport);
                ajouter(rapport, i == 0 ? Premiere : 0, i == 0 ? Derniere : 0);
            }
        } else if (FQuickRepActif) {
            PreparerSiNecessaire(FQuickRepActif);
            ajouter(FQuickRepActif, Premiere, Derniere);
        }
        if (travail.NombrePages() == 0)
            throw EMoteurImpression(ceRienAImprimer, QString());
        if (!travail.Terminer())
            throw EMoteurImpression(ceAutreErreur, sortie.printerName().isEmpty() ? sortie.outputFileName()
                                                                                  : sortie.printerName());
    } catch (const std::exception& e) {
        AfficherMessageDlg(Format(QStringLiteral("Erreur lors de l'impression : \"%s\""),
                                  {QString::fromUtf8(e.what())}),
                           mtError, TMsgDlgButtons{mbOK});
        throw;
    }
}

void TFormPrevisuGen::AjouterPages(TRapport* Rapport)
{
    PreparerSiNecessaire(Rapport);
    const TPagesEnregistrees& pages = Rapport->Pages();
    TWPPDFPrinterOrientable& pdf = *FWPPDFPrinter;
    const QSizeF pts = pages.TaillePoints();
    for (const QPicture& page : pages.Pages) {
        pdf.DebutPagePoints(pts);
        QPainter& p = *pdf.Canvas();
        p.save();
        // The writer works in screen pixels, the pages are recorded in points.
        p.scale(96.0 / 72.0, 96.0 / 72.0);
        p.drawPicture(0, 0, page);
        p.restore();
        pdf.EndPage();
    }
}

bool TFormPrevisuGen::ExportQuickRepFichierPDF(const QString& MotDePasse, const QString& Fichier,
                                               bool GestMotDePasse, bool Certifier, bool GererOuvrirPDF)
{
    (void)GestMotDePasse;
    TWPPDFPrinterOrientable& pdf = *FWPPDFPrinter;
    pdf.MotDePasseUtilisateur = MotDePasse.trimmed();
    pdf.Protection = ProtectionPDFParDefaut();
    if (!pdf.MotDePasseUtilisateur.isEmpty()) {
        pdf.Protection.Chiffrer = true;
        pdf.Protection.PDFA = false;
        pdf.Protection.NiveauSecurite = std::max(128, pdf.Protection.NiveauSecurite);
    }
    pdf.FileName = Fichier;
    pdf.Titre = FQuickRepActif ? FQuickRepActif->Titre : QString();
    pdf.BeginDoc();
    if (!ListeQuickReports.empty()) {
        const int note = FNumeroEtat;
        for (int i = 0; i < int(ListeQuickReports.size()); ++i) {
            SetNumeroEtat(i);
            AjouterPages(ListeQuickReports[size_t(i)]);
        }
        SetNumeroEtat(note);
    } else if (FQuickRepActif) {
        AjouterPages(FQuickRepActif);
    }
    pdf.EndDoc();
    // The seal with the passwords the file was written with (the user's trimmed, as applied).
    if (Certifier)
        CertifierFichier(Fichier, pdf.Protection.MotDePasseProprietaire, pdf.MotDePasseUtilisateur);
    if (GererOuvrirPDF && FFormChoixImpression->OuvrirPDF())
        KWEExecuter::LancePrg(Fichier, QString(), true);
    return true;
}

QString TFormPrevisuGen::SortiePDF()
{
    TFormChoixImpression& choix = *FFormChoixImpression;
    const QString titre = FQuickRepActif ? FQuickRepActif->Titre : QString();
    QString macro;
    // The path as the script wrote it (file names keep their case here), with either separator.
    if (EstMacroEnCours() && LireCheminMacro(QStringLiteral("IMPRIMERPDF"), macro) && !macro.isEmpty()) {
        // Only the title is freed of "/" (a Linux path is made of them).
        QString titreFichier = titre;
        titreFichier.replace(QLatin1Char('/'), QLatin1Char('-'));
        macro = KWEChemin::ConvertirEnCheminLocal(macro);
        macro.replace(QStringLiteral("#TITREETAT"), titreFichier, Qt::CaseInsensitive);
        ExportQuickRepFichierPDF(choix.MotDePasse(), macro, false, choix.Certifier(), false);
        return macro;
    }
    QString chemin = KWEChemin::ConvertirEnCheminLocal(choix.CheminNomDuPDF().trimmed());
    const int dernier = chemin.lastIndexOf(QLatin1Char('/'));
    QString dossier = dernier < 0 ? QString() : chemin.left(dernier);
    const QString nom = KWEFichier::SupprimerCaracteresInterdit(chemin.mid(dernier + 1));
    chemin = dossier + QLatin1Char('/') + nom;
    if (QFile::exists(chemin)
        && AfficherMessageDlg(Format(QStringLiteral("Le fichier \"%s\" existe déjà !\r\nVoulez-vous le remplacer ?"),
                                     {chemin}),
                              mtConfirmation, mbYesNo) != mrYes)
        return QString();
    ExportQuickRepFichierPDF(choix.MotDePasse(), chemin, false, choix.Certifier(), true);
    return chemin;
}

void TFormPrevisuGen::SortieMail()
{
    TFormChoixImpression& choix = *FFormChoixImpression;
    const QString titre = KWEFichier::SupprimerCaracteresInterdit(FQuickRepActif ? FQuickRepActif->Titre : QString());
    const QString fichier = CheminTemporaireNomme(titre.trimmed().isEmpty() ? QStringLiteral("EMail.pdf")
                                                                           : titre + QStringLiteral(".pdf"));
    FDernierFichierTemporaire = fichier;
    if (!ExportQuickRepFichierPDF(choix.MotDePasse(), fichier, false, choix.Certifier(), false))
        return;
    if (SurMailClick) {
        SurMailClick(this, AdresseEMailDest, fichier);
        return;
    }
    const QDateTime maintenant = QDateTime::currentDateTime();
    TKWEMail::EnvoyerMAPI(AdresseEMailDest, QStringLiteral("Transfert d'une édition par e-mail"),
                          Format(QStringLiteral("Edition générée le %s à %s."),
                                 {maintenant.toString(QStringLiteral("dd/MM/yyyy")),
                                  maintenant.toString(QStringLiteral("hh:mm:ss"))}),
                          fichier);
}

void TFormPrevisuGen::SortieGED(TChoixUtilImpression Choix)
{
    TFormChoixImpression& choix = *FFormChoixImpression;
    const QString fichier = CheminTemporaireNomme(QStringLiteral("GED.PDF"));
    FDernierFichierTemporaire = fichier;
    if (!ExportQuickRepFichierPDF(choix.MotDePasse(), fichier, false, choix.Certifier(), false))
        return;
    if (FSurGEDClick)
        FSurGEDClick(this, fichier, Choix, choix.Certifier());
}

bool ExporterQuickRepPDF(TRapport& QuickRep, const QString& Fichier)
{
    TFormPrevisuGen fenetre;
    QuickRep.Prepare();
    fenetre.SetQuickRepActif(&QuickRep);
    return fenetre.ExportQuickRepFichierPDF(fenetre.FormChoixImpression()->MotDePasse(), Fichier, false,
                                            false, false);
}
