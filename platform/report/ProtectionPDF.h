// Stands for the PDF writer's protection settings (owner password, encryption options, security
// level, PDF/A). Qt's PDF writer cannot encrypt: the file Qt writes is encrypted afterwards with
// libqpdf. The security level asked for is a floor: 40-bit and 128-bit requests are both written
// with AES-128 (never RC4), 256-bit requests with AES-256. PDF/A is written by Qt (PDF/A-1b,
// the level Qt 6.4 offers); PDF/A forbids encryption, so asking for both is refused.
#pragma once
#include "platform/rtl/Exception.h"
#include <QString>

KWE_DECLARE_EXCEPTION(EProtectionPDF, Exception)

struct TProtectionPDF {
    // Encrypts the file (empty user password: anyone opens it; the owner password guards the
    // permissions below).
    bool Chiffrer = false;
    QString MotDePasseProprietaire;
    // Permissions granted to readers of an encrypted file.
    bool AutoriserImpression = true;
    bool AutoriserCopie = true;
    bool AutoriserFormulaires = true;
    // Requested security level in bits (40, 128 or 256); see the header comment.
    int NiveauSecurite = 128;
    bool PDFA = false;

    bool EstActive() const { return Chiffrer; }
};

namespace ProtectionPDF {
// Encrypts the PDF file in place according to p (nothing when p.Chiffrer is false). Raises
// EProtectionPDF with the library's message, or the cause, when the file cannot be read or
// written; the file is replaced only once the protected copy is complete (through TFichierSur:
// a full disk leaves it as it was, a link at its name is refused).
void Appliquer(const QString& fichier, const TProtectionPDF& p);
// The protected form of a PDF held in memory (the same when p.Chiffrer is false); Nom names it
// in the EProtectionPDF raised when it cannot be read.
QByteArray Proteger(const QByteArray& Pdf, const TProtectionPDF& p, const QString& Nom);
// Checks a protection: raises EProtectionPDF when PDF/A and encryption are both asked.
void Verifier(const TProtectionPDF& p);
}
