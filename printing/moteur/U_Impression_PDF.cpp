// The finishing pass of the PDF printer (U_Impression_Qpdf.cpp, with libqpdf): the producer (in the
// document information and in the XMP metadata, which PDF/A requires to agree), the bookmarks as an
// outline that the reader opens with, uncompressed streams when asked, and the protection:
// encryption with AES (128-bit for 40- and 128-bit requests, 256-bit above), never RC4.
#include "printing/moteur/U_Impression.h"
#include "printing/moteur/U_Impression_Qpdf.h"

#include <QFile>
#include <cstdio>

namespace {

constexpr const char* kProducteur = "KWE-GROUPE";

}  // namespace

void TWPPDFPrinterOrientable::Finaliser()
{
    const QString provisoire = FileName + QStringLiteral(".kwe-tmp");
    TFinitionPDF finition;
    finition.Producteur = kProducteur;
    finition.Signets = FSignets;
    finition.Compresser = Compresser;
    finition.MotDePasseUtilisateur = MotDePasseUtilisateur;
    finition.Protection = Protection;
    try {
        if (FinirPDFAvecQpdf(FileName, provisoire, finition) == TResultatFinitionPDF::MotDePasseNonRepresentable) {
            QFile::remove(provisoire);
            throw EMoteurImpression(ceEcritureImpossible, FileName + QStringLiteral(" : mot de passe non représentable"));
        }
    } catch (const EMoteurImpression&) {
        throw;
    } catch (const std::exception& e) {
        QFile::remove(provisoire);
        throw EMoteurImpression(ceEcritureImpossible, FileName + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    }
    // rename(2) replaces the previous file in one step: a failure leaves it as it was.
    if (::rename(QFile::encodeName(provisoire).constData(), QFile::encodeName(FileName).constData()) != 0) {
        QFile::remove(provisoire);
        throw EMoteurImpression(ceEcritureImpossible, FileName);
    }
}
