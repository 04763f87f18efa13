// The finishing pass of the PDF printer, with libqpdf: the producer (in the document information
// and in the XMP metadata, which PDF/A requires to agree), the bookmarks as an outline that the
// reader opens with, uncompressed streams when asked, and the protection: encryption with AES
// (128-bit for 40- and 128-bit requests, 256-bit above), never RC4. The finished file is saved
// through TFichierSur.
#include "printing/moteur/U_Impression.h"
#include "platform/rtl/FichierSur.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

// Use the library's current smart-pointer interface (no transition warnings).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

namespace {

constexpr const char* kProducteur = "KWE-GROUPE";

// The XMP packet with its producer (pdf:Producer, as an element or an attribute) set to
// Producteur; unchanged when it names none.
QByteArray ProducteurXmp(const QByteArray& Xmp, const QString& Producteur)
{
    QString xmp = QString::fromUtf8(Xmp);
    const QString valeur = Producteur.toHtmlEscaped();
    static const QRegularExpression element(QStringLiteral("(<pdf:Producer>)[^<]*(</pdf:Producer>)"));
    static const QRegularExpression attribut(QStringLiteral("(pdf:Producer\\s*=\\s*)(\"[^\"]*\"|'[^']*')"));
    xmp.replace(element, QStringLiteral("\\1") + valeur + QStringLiteral("\\2"));
    xmp.replace(attribut, QStringLiteral("\\1\"") + valeur + QStringLiteral("\""));
    return xmp.toUtf8();
}

}  // namespace

void TWPPDFPrinterOrientable::Finaliser()
{
    try {
        if (!FSortie)
            throw EMoteurImpression(ceEcritureImpossible, FileName);
        QPDF pdf;
        // What Qt wrote stays in FBrut while the library reads it.
        const QByteArray nom = QFile::encodeName(FileName);
        pdf.processMemoryFile(nom.constData(), FBrut.constData(), size_t(FBrut.size()));
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            pdf.getTrailer().replaceKey("/Info", info);
        }
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(kProducteur));
        // The metadata names the same producer; it stays unfiltered, as PDF/A wants it.
        QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
        if (meta.isStream()) {
            const auto donnees = meta.getStreamData(qpdf_dl_all);
            const QByteArray xmp(reinterpret_cast<const char*>(donnees->getBuffer()), qsizetype(donnees->getSize()));
            const QByteArray nouveau = ProducteurXmp(xmp, QString::fromLatin1(kProducteur));
            if (nouveau != xmp)
                meta.replaceStreamData(nouveau.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
        if (!FSignets.empty()) {
            const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
            QPDFObjectHandle racine = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            racine.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            std::vector<QPDFObjectHandle> entrees;
            for (const auto& [nom, page] : FSignets) {
                if (pages.empty())
                    break;
                QPDFObjectHandle cible = QPDFObjectHandle::newArray();
                cible.appendItem(pages[size_t(std::min<int>(page, int(pages.size()) - 1))].getObjectHandle());
                cible.appendItem(QPDFObjectHandle::newName("/XYZ"));
                for (int i = 0; i < 3; ++i)
                    cible.appendItem(QPDFObjectHandle::newNull());
                QPDFObjectHandle e = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                e.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(nom.toStdString()));
                e.replaceKey("/Parent", racine);
                e.replaceKey("/Dest", cible);
                if (!entrees.empty()) {
                    e.replaceKey("/Prev", entrees.back());
                    entrees.back().replaceKey("/Next", e);
                }
                entrees.push_back(e);
            }
            if (!entrees.empty()) {
                racine.replaceKey("/First", entrees.front());
                racine.replaceKey("/Last", entrees.back());
                racine.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(entrees.size())));
                pdf.getRoot().replaceKey("/Outlines", racine);
                pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
            }
        }
        QPDFWriter w(pdf);
        w.setOutputMemory();
        if (!Compresser)
            w.setStreamDataMode(qpdf_s_uncompress);
        const std::string utilisateur = MotDePasseUtilisateur.trimmed().toStdString();
        // A user password always encrypts; PDF/A files are never encrypted.
        if ((Protection.Chiffrer || !utilisateur.empty()) && !Protection.PDFA) {
            const std::string proprietaire = Protection.MotDePasseProprietaire.toStdString();
            const qpdf_r3_print_e impression = Protection.AutoriserImpression ? qpdf_r3p_full : qpdf_r3p_none;
            if (Protection.NiveauSecurite >= 256)
                w.setR6EncryptionParameters(utilisateur.c_str(), proprietaire.c_str(), true,
                                            Protection.AutoriserCopie, false, Protection.AutoriserFormulaires,
                                            Protection.AutoriserFormulaires, false, impression, true);
            else {   // 40-bit and 128-bit requests: AES-128, never RC4
                // Revision 4 passwords are in PDFDocEncoding.
                std::string u, o;
                if (!QUtil::utf8_to_pdf_doc(utilisateur, u) || !QUtil::utf8_to_pdf_doc(proprietaire, o))
                    throw EMoteurImpression(ceEcritureImpossible,
                                            FileName + QStringLiteral(" : mot de passe non représentable"));
                w.setR4EncryptionParametersInsecure(u.c_str(), o.c_str(), true,
                                                    Protection.AutoriserCopie, false,
                                                    Protection.AutoriserFormulaires,
                                                    Protection.AutoriserFormulaires, false, impression,
                                                    true, true);
            }
        }
        w.write();
        const std::shared_ptr<Buffer> fini = w.getBufferSharedPointer();
        // Saved beside its name, then renamed over it: a failure (a full disk) leaves the file of
        // that name as it was.
        FSortie->Ecrire(QByteArrayView(reinterpret_cast<const char*>(fini->getBuffer()), qsizetype(fini->getSize())));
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
