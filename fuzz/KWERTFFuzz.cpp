// Rich text read from bytes (Windows-1252, as files hold it), then written and read again.
#include "core/U_KWERTF.h"
#include "platform/rtl/CodePage.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString rtf = AnsiToString(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QTextDocument doc;
    KWERTF::Charger(rtf, doc);
    const QString ecrit = KWERTF::Generer(doc);
    QTextDocument relu;
    KWERTF::Charger(ecrit, relu);
    if (relu.toPlainText() != doc.toPlainText())
        abort();   // what the writer gives back must read as the same text
    return 0;
}
