#include "platform/report/ProtectionPDF.h"

#include <QFile>
#include <QSaveFile>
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
        QPDFWriter w(pdf);
        w.setOutputMemory();
        const QByteArray proprietaire = p.MotDePasseProprietaire.toUtf8();
        const qpdf_r3_print_e impression = p.AutoriserImpression ? qpdf_r3p_full : qpdf_r3p_none;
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
        sortie = QByteArray(reinterpret_cast<const char*>(tampon->getBuffer()), qsizetype(tampon->getSize()));
    } catch (const std::exception& e) {
        throw EProtectionPDF(QStringLiteral("Protection du fichier PDF \"%1\" impossible : %2")
                                 .arg(fichier, QString::fromUtf8(e.what())));
    }
    QSaveFile f(fichier);
    if (!f.open(QIODevice::WriteOnly) || f.write(sortie) != sortie.size() || !f.commit())
        throw EProtectionPDF(QStringLiteral("Protection du fichier PDF \"%1\" impossible : %2")
                                 .arg(fichier, f.errorString()));
}
