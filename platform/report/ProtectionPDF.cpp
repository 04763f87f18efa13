/*
 * Encrypts PDF documents with libqpdf, whether held in memory or stored in a file. Both entry
 * points check the request, stop early when no encryption is asked, then parse the document and
 * pass it to one shared routine that returns the encrypted bytes. Library exceptions are turned
 * into EProtectionPDF naming the document. In the file case the result is complete in memory
 * before the original is replaced.
 */
#include "platform/report/ProtectionPDF.h"

#include "platform/rtl/FichierSur.h"

#include <QFile>
// Only the shared_ptr interface of the library is used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <exception>

void ProtectionPDF::Verifier(const TProtectionPDF& p)
{
    if (p.PDFA && p.Chiffrer)
        throw EProtectionPDF(QStringLiteral("Un fichier PDF/A ne peut pas être chiffré."));
}

namespace {

// Encrypts the document the library has read.
QByteArray ChiffrerPDF(QPDF& pdf, const TProtectionPDF& p)
{
    QPDFWriter w(pdf);
    w.setOutputMemory();
    const QByteArray proprietaire = p.MotDePasseProprietaire.toUtf8();
    const qpdf_r3_print_e impression = p.AutoriserImpression ? qpdf_r3p_full : qpdf_r3p_none;
    // Levels 40 and 128 take the second branch, 256 the first. In both, the form permission covers
    // annotating as well as filling in, accessibility and page assembly stay allowed, and other
    // changes stay forbidden.
    if (p.NiveauSecurite > 128) {
        w.setR6EncryptionParameters("", proprietaire.constData(), true, p.AutoriserCopie, true,
                                    p.AutoriserFormulaires, p.AutoriserFormulaires, false,
                                    impression, true);
    } else {
        // 40-bit and 128-bit requests: AES-128 (revision 4), never the RC4 ciphers.
        w.setR4EncryptionParametersInsecure("", proprietaire.constData(), true, p.AutoriserCopie,
                                            true, p.AutoriserFormulaires, p.AutoriserFormulaires,
                                            false, impression, true, true);
    }
    w.write();
    const std::shared_ptr<Buffer> tampon = w.getBufferSharedPointer();
    // Copies the bytes, since the library's buffer is released when this function returns.
    return QByteArray(reinterpret_cast<const char*>(tampon->getBuffer()), qsizetype(tampon->getSize()));
}

EProtectionPDF ErreurProtection(const QString& Nom, const QString& Cause)
{
    return EProtectionPDF(QStringLiteral("Protection du fichier PDF \"%1\" impossible : %2").arg(Nom, Cause));
}

}   // namespace

QByteArray ProtectionPDF::Proteger(const QByteArray& Pdf, const TProtectionPDF& p, const QString& Nom)
{
    Verifier(p);
    if (!p.Chiffrer)
        return Pdf;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray description = Nom.toUtf8();
        // The library reads Pdf in place without copying it, so those bytes must stay alive until
        // ChiffrerPDF has finished writing.
        pdf.processMemoryFile(description.constData(), Pdf.constData(), size_t(Pdf.size()));
        return ChiffrerPDF(pdf, p);
    } catch (const std::exception& e) {
        throw ErreurProtection(Nom, QString::fromUtf8(e.what()));
    }
}

void ProtectionPDF::Appliquer(const QString& fichier, const TProtectionPDF& p)
{
    Verifier(p);
    if (!p.Chiffrer)
        return;
    QByteArray sortie;
    try {
        QPDF pdf;
        // A damaged file raises below with the library's message; its warnings stay off stderr.
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(fichier).constData());
        // Leaving this block destroys pdf and closes the source file before the same name is
        // written to.
        sortie = ChiffrerPDF(pdf, p);
    } catch (const std::exception& e) {
        throw ErreurProtection(fichier, QString::fromUtf8(e.what()));
    }
    int erreur = 0;
    if (!TFichierSur::Enregistrer(fichier, sortie, erreur))
        throw ErreurProtection(fichier, TFichierSur::Cause(erreur));
}
