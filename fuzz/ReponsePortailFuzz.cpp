// The web portal's answers as the basket client reads them: JSON arrays of documents and of
// types, one document object, and the Content-Disposition of a download, whose file name, once
// made safe, is written inside the download folder and nowhere else.
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdlib>

namespace {
QString DossierReponsePortailFuzz;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DossierReponsePortailFuzz = kwefuzz::Preparer() + QStringLiteral("/telechargements");
    // The folder must exist before the first download is saved; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(DossierReponsePortailFuzz);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int choix = data[0] % 4;
    const QString texte = kwefuzz::Texte(data + 1, size - 1);
    // An Exception raised by a reader counts as a refusal and ends the run normally. A failed
    // check calls abort, which no catch intercepts.
    try {
        switch (choix) {
        case 0: {
            carvel::TListeDocument liste;
            liste.LoadFromJSon(texte);
            // Starting at 1 leaves lists of zero or one document uncompared. Names must not
            // decrease; equal neighbours pass.
            for (int i = 1; i < liste.Count(); ++i)
                if (liste.Items(i)->Nom() < liste.Items(i - 1)->Nom())
                    std::abort();
            break;
        }
        case 1: {
            carvel::TListeTypeDocument liste;
            liste.LoadFromJSon(texte);
            break;
        }
        case 2: {
            // Text that is not valid JSON gives a null document, so isObject is false and no
            // TDocument is built.
            const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8());
            if (doc.isObject())
                carvel::TDocument document(doc.object());
            (void)carvel::TWebServiceNorvik::EstReponseJSON(QStringLiteral("200"), texte);
            break;
        }
        case 3: {
            // The same header is read under both values of the flag, and each resulting name goes
            // through the same checks.
            for (bool ged : {false, true}) {
                const QString nom = carvel::TWebServiceNorvik::NomFichierContentDisposition(texte, ged);
                const QString sur = carvel::TWebServiceNorvik::NomFichierSur(nom);
                // Refusing a leading dot also rules out "." and "..", which contain no separator.
                if (sur.isEmpty() || sur.contains(QLatin1Char('/')) || sur.contains(QLatin1Char('\\'))
                    || sur.startsWith(QLatin1Char('.')))
                    std::abort();
                // The raw name is passed, not the cleaned one, so the saving method has to make it
                // safe by itself.
                const QString chemin = carvel::TWebServiceNorvik::EnregistrerTelechargement(
                    DossierReponsePortailFuzz, QStringLiteral("1_"), nom, QByteArray("%PDF"));
                // The parent folder must be exactly the download folder, so a file in a subfolder
                // aborts too.
                if (QFileInfo(chemin).absolutePath() != QFileInfo(DossierReponsePortailFuzz).absoluteFilePath())
                    std::abort();
                // Removed at once, so the second pass and later inputs do not meet this file.
                QFile::remove(chemin);
            }
            break;
        }
        }
    } catch (const Exception&) {
    }
    return 0;
}
