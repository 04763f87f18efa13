// The finishing pass of a PDF with libqpdf. libqpdf's headers do not compile as C++20 with clang
// over libstdc++ 12: this unit is C++17 and includes no header of the project that needs C++20.
#include "printing/moteur/U_Impression_Qpdf.h"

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
#include <algorithm>

namespace {

// The XMP packet with its producer (pdf:Producer, as an element or an attribute) set to
// Producteur; unchanged when it names none.
QByteArray ProducteurXmp(const QByteArray& Xmp, const QString& Producteur)
{
    // Works on the packet as UTF-8 text with two pattern replacements, not an XML parser, so
    // everything outside the producer value keeps its wording.
    QString xmp = QString::fromUtf8(Xmp);
    // Escapes the characters &, < and > and the double quote, so that the same value is valid as
    // element text and inside a double-quoted attribute.
    const QString valeur = Producteur.toHtmlEscaped();
    static const QRegularExpression element(QStringLiteral("(<pdf:Producer>)[^<]*(</pdf:Producer>)"));
    // Accepts either kind of quote and blanks around the equals sign; the replacement writes
    // double quotes. With the producer X, pdf:Producer='Qt' becomes pdf:Producer="X".
    static const QRegularExpression attribut(QStringLiteral("(pdf:Producer\\s*=\\s*)(\"[^\"]*\"|'[^']*')"));
    xmp.replace(element, QStringLiteral("\\1") + valeur + QStringLiteral("\\2"));
    xmp.replace(attribut, QStringLiteral("\\1\"") + valeur + QStringLiteral("\""));
    return xmp.toUtf8();
}

}  // namespace

// Changes the document in memory first (producer, metadata, outline), then sets up the writer, and
// writes last. The one early return comes before the writing, so a refused password yields no
// partial file.
QByteArray FinirPDFAvecQpdf(const QString& Nom, const QByteArray& Brut, const TFinitionPDF& F,
                           TResultatFinitionPDF& Resultat)
{
    Resultat = TResultatFinitionPDF::Ok;
    const char* kProducteur = F.Producteur;
    QPDF pdf;
    const QByteArray nom = QFile::encodeName(Nom);
    // The library reads from these bytes without copying them and resolves objects on demand, so
    // Brut must stay alive and unchanged until the writer has finished.
    pdf.processMemoryFile(nom.constData(), Brut.constData(), size_t(Brut.size()));
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    // A missing key comes back as a null object, not an error, so this test also covers a file
    // with no information dictionary.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        pdf.getTrailer().replaceKey("/Info", info);
    }
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(kProducteur));
    // The metadata names the same producer; it stays unfiltered, as PDF/A wants it.
    QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
    if (meta.isStream()) {
        // Asks for fully decoded data, since the patterns can match only plain text.
        const auto donnees = meta.getStreamData(qpdf_dl_all);
        const QByteArray xmp(reinterpret_cast<const char*>(donnees->getBuffer()), qsizetype(donnees->getSize()));
        const QByteArray nouveau = ProducteurXmp(xmp, QString::fromLatin1(kProducteur));
        if (nouveau != xmp)
            meta.replaceStreamData(nouveau.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    // Builds a flat outline, with no nesting: each entry points to the root as its parent and to
    // its neighbours through /Prev and /Next.
    if (!F.Signets.empty()) {
        const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        QPDFObjectHandle racine = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        racine.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        std::vector<QPDFObjectHandle> entrees;
        for (const auto& [nom, page] : F.Signets) {
            // With no page there is nothing to point at: the list stays empty and the catalogue
            // gets neither an outline nor a page mode.
            if (pages.empty())
                break;
            QPDFObjectHandle cible = QPDFObjectHandle::newArray();
            // An index past the end falls back to the last page: with 5 pages, index 7 gives
            // min(7, 4) = 4.
            cible.appendItem(pages[size_t(std::min<int>(page, int(pages.size()) - 1))].getObjectHandle());
            cible.appendItem(QPDFObjectHandle::newName("/XYZ"));
            // Null for left, top and zoom tells the reader to keep its current values, so a
            // bookmark changes the page but not the magnification.
            for (int i = 0; i < 3; ++i)
                cible.appendItem(QPDFObjectHandle::newNull());
            QPDFObjectHandle e = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            e.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(nom.toStdString()));
            e.replaceKey("/Parent", racine);
            e.replaceKey("/Dest", cible);
            // Object handles share the object they refer to, so adding /Next through the copy in
            // the list also changes the previous entry in the document.
            if (!entrees.empty()) {
                e.replaceKey("/Prev", entrees.back());
                entrees.back().replaceKey("/Next", e);
            }
            entrees.push_back(e);
        }
        if (!entrees.empty()) {
            racine.replaceKey("/First", entrees.front());
            racine.replaceKey("/Last", entrees.back());
            // A positive count is the number of entries shown when the outline is open; in a flat
            // list that is its length, so three bookmarks give 3.
            racine.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(entrees.size())));
            pdf.getRoot().replaceKey("/Outlines", racine);
            pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        }
    }
    QPDFWriter w(pdf);
    w.setOutputMemory();
    if (!F.Compresser)
        w.setStreamDataMode(qpdf_s_uncompress);
    // Blanks around the user password are dropped, and one made only of blanks counts as none. The
    // owner password below is passed on untrimmed.
    const std::string utilisateur = F.MotDePasseUtilisateur.trimmed().toStdString();
    // A user password always encrypts; PDF/A files are never encrypted.
    if ((F.Protection.Chiffrer || !utilisateur.empty()) && !F.Protection.PDFA) {
        const std::string proprietaire = F.Protection.MotDePasseProprietaire.toStdString();
        const qpdf_r3_print_e impression = F.Protection.AutoriserImpression ? qpdf_r3p_full : qpdf_r3p_none;
        // 256 and above takes revision 6, whose passwords are UTF-8 and need no conversion. In
        // both branches accessibility stays allowed, assembling and other changes stay refused,
        // and the forms setting governs annotations as well as form filling.
        if (F.Protection.NiveauSecurite >= 256)
            w.setR6EncryptionParameters(utilisateur.c_str(), proprietaire.c_str(), true,
                                        F.Protection.AutoriserCopie, false, F.Protection.AutoriserFormulaires,
                                        F.Protection.AutoriserFormulaires, false, impression, true);
        else {   // 40-bit and 128-bit requests: AES-128, never RC4
            // Revision 4 passwords are in PDFDocEncoding.
            std::string u, o;
            // The conversion fails when a character has no place in that encoding: an accented é
            // passes, a Cyrillic letter does not. The caller must check Resultat, because the
            // empty array alone gives no cause.
            if (!QUtil::utf8_to_pdf_doc(utilisateur, u) || !QUtil::utf8_to_pdf_doc(proprietaire, o)) {
                Resultat = TResultatFinitionPDF::MotDePasseNonRepresentable;
                return QByteArray();
            }
            // The last two arguments encrypt the metadata and choose AES; with false as the last
            // one, revision 4 would use RC4.
            w.setR4EncryptionParametersInsecure(u.c_str(), o.c_str(), true,
                                                F.Protection.AutoriserCopie, false,
                                                F.Protection.AutoriserFormulaires,
                                                F.Protection.AutoriserFormulaires, false, impression,
                                                true, true);
        }
    }
    w.write();
    // The buffer exists only after write(), and only because the output was directed to memory
    // beforehand.
    const std::shared_ptr<Buffer> fini = w.getBufferSharedPointer();
    // This constructor copies the bytes, so the result outlives the library's buffer.
    return QByteArray(reinterpret_cast<const char*>(fini->getBuffer()), qsizetype(fini->getSize()));
}
