// The rich-text reader: any bytes read as RTF into a document, and the document written back.
#include "core/U_KWERTF.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString rtf = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    try {
        KWERTF::EstRTF(rtf);
        KWERTF::Charger(rtf, document);
        KWERTF::Generer(document);
    } catch (const Exception&) {
    }
    return 0;
}
