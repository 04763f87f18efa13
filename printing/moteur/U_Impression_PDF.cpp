// The finishing pass of the PDF printer (U_Impression_Qpdf.cpp, with libqpdf): the producer (in the
// document information and in the XMP metadata, which PDF/A requires to agree), the bookmarks as an
// outline that the reader opens with, uncompressed streams when asked, and the protection:
// encryption with AES (128-bit for 40- and 128-bit requests, 256-bit above), never RC4. The
// finished file is saved through TFichierSur.
#include "printing/moteur/U_Impression.h"
#include "platform/rtl/FichierSur.h"
#include "printing/moteur/U_Impression_Qpdf.h"

#include <QByteArray>

namespace {

constexpr const char* kProducteur = "KWE-GROUPE";

}  // namespace

void TWPPDFPrinterOrientable::Finaliser()
{
    try {
        if (!FSortie)
            throw EMoteurImpression(ceEcritureImpossible, FileName);
        TFinitionPDF finition;
        finition.Producteur = kProducteur;
        finition.Signets = FSignets;
        finition.Compresser = Compresser;
        finition.MotDePasseUtilisateur = MotDePasseUtilisateur;
        finition.Protection = Protection;
        TResultatFinitionPDF resultat = TResultatFinitionPDF::Ok;
        // What Qt wrote stays in FBrut while the library reads it.
        const QByteArray fini = FinirPDFAvecQpdf(FileName, FBrut, finition, resultat);
        if (resultat == TResultatFinitionPDF::MotDePasseNonRepresentable)
            throw EMoteurImpression(ceEcritureImpossible, FileName + QStringLiteral(" : mot de passe non représentable"));
        // Saved beside its name, then renamed over it: a failure (a full disk) leaves the file of
        // that name as it was.
        FSortie->Ecrire(fini);
        FSortie->Valider();
    } catch (const EMoteurImpression&) {
        FSortie.reset();
        FBrut.clear();
        throw;
    } catch (const Exception& e) {
        FSortie.reset();
        FBrut.clear();
        throw EMoteurImpression(ceEcritureImpossible, e.Message());
    } catch (const std::exception& e) {
        FSortie.reset();
        FBrut.clear();
        throw EMoteurImpression(ceEcritureImpossible, FileName + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    }
    FSortie.reset();
    FBrut.clear();
}
