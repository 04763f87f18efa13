// The framework's error class: its message names the function that failed, an optional code and
// the details ("Fonction (code) : details"). Every exception raised in the process also carries
// the call stack captured where it was raised (see U_KWEPileAppel.h).
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include <QString>
#include <cstdint>
#include <initializer_list>

class EKWEException : public Exception {
public:
    // Function, details and code.
    EKWEException(const QString& fonction, const QString& details, uint16_t code = 0);
    // Wraps another exception: details + LF + two blanks + "[Class]" (unless masquerClasse) +
    // its message.
    EKWEException(const QString& fonction, const QString& details, const std::exception& e,
                  bool masquerClasse, uint16_t code = 0);
    // The same with empty details (the details then begin with the LF).
    EKWEException(const QString& fonction, const std::exception& e, bool masquerClasse,
                  uint16_t code = 0);
    // Details given as a format string filled with args.
    static EKWEException CreateFmt(const QString& fonction, const QString& details,
                                   std::initializer_list<TVarRec> args, uint16_t code = 0);

    QString ClassName() const override { return QStringLiteral("EKWEException"); }
    const QString& Fonction() const { return FFonction; }
    const QString& Details() const { return FDetails; }
    uint16_t Code() const { return FCode; }

    // The message form: "F (code) : D", or "F : D" when the code is 0.
    static QString ConstruireMessage(const QString& fonction, const QString& details, uint16_t code);
    // The class name of any exception: the runtime class name for ours, "Exception" otherwise.
    static QString NomClasse(const std::exception& e);
    static QString MessageDe(const std::exception& e);

private:
    QString FDetails;
    QString FFonction;
    uint16_t FCode = 0;
};
