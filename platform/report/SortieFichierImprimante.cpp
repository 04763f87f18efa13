#include "platform/report/SortieFichierImprimante.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the file Qt left ends as a whole PDF does: "%%EOF" among its last bytes. Read without
// following a link.
bool FinDePdf(const QString& Chemin)
{
    const int fd = ::open(QFile::encodeName(Chemin).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat etat {};
    bool fin = false;
    if (::fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_size > 0) {
        const off_t debut = etat.st_size > 64 ? etat.st_size - 64 : 0;
        char tampon[64];
        const ssize_t n = ::pread(fd, tampon, sizeof tampon, debut);
        fin = n > 0 && QByteArray(tampon, qsizetype(n)).contains("%%EOF");
    }
    ::close(fd);
    return fin;
}

}   // namespace

TSortieFichierImprimante::TSortieFichierImprimante(QPagedPaintDevice& Device)
{
    auto* printer = dynamic_cast<QPrinter*>(&Device);
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty())
        return;
    FNom = printer->outputFileName();
    FFichier = std::make_unique<TFichierSur>(FNom);
    FPrinter = printer;
    FPrinter->setOutputFileName(FFichier->CheminTemporaire());
}

TSortieFichierImprimante::~TSortieFichierImprimante()
{
    Rendre();
}

void TSortieFichierImprimante::Rendre()
{
    if (FPrinter)
        FPrinter->setOutputFileName(FNom);
    FPrinter = nullptr;
}

void TSortieFichierImprimante::Valider()
{
    if (!FFichier)
        return;
    Rendre();
    const std::unique_ptr<TFichierSur> fichier = std::move(FFichier);
    if (!FinDePdf(fichier->CheminTemporaire()))
        throw EWriteError(QStringLiteral("Impossible d'enregistrer le fichier \"%1\". Le fichier produit est incomplet (disque plein ?).")
                              .arg(QDir::toNativeSeparators(FNom)));
    fichier->Valider();
}
