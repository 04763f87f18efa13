// The framework's error class: its message names the function that failed, an optional code and
// the details ("Fonction (code) : details"). It also carries the call stack captured where it was
// built (U_KWEPileAppel.h); other exception classes of ours capture theirs with
// TKWEPileAppel::Capturer in their constructors.
#pragma once
#include "core/U_KWEPileAppel.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class EKWEException : public Exception {
public:
    // The runtime's message-only forms are refused: every error of ours names its function.
    EKWEException(const QString& message) = delete;

    // Function, details and code. Each constructor captures the call stack of its caller; they
    // stay out of line and never inlined so that the frames skipped are always the same.
    [[gnu::noinline]] EKWEException(const QString& fonction, const QString& details, uint16_t code = 0);
    // Wraps another exception: details + LF + two blanks + "[Class]" (unless masquerClasse) +
    // its message.
    [[gnu::noinline]] EKWEException(const QString& fonction, const QString& details,
                                    const std::exception& e, bool masquerClasse, uint16_t code = 0);
    // The same with empty details (the details then begin with the LF).
    [[gnu::noinline]] EKWEException(const QString& fonction, const std::exception& e,
                                    bool masquerClasse, uint16_t code = 0);
    // Details given as a format string filled with args; the stack starts at CreateFmt's caller.
    [[gnu::noinline]] static EKWEException CreateFmt(const QString& fonction,
                                                     const QString& details,
                                                     std::initializer_list<TVarRec> args,
                                                     uint16_t code = 0);

    QString ClassName() const override { return QStringLiteral("EKWEException"); }
    const QString& Fonction() const { return FFonction; }
    const QString& Details() const { return FDetails; }
    uint16_t Code() const { return FCode; }
    // The call stack captured where the exception was built, and its text ("$" + address lines,
    // see TKWEPileAppel::Texte), which TKWEExceptionAnalyzer::ObtenirPileAppel names.
    const TKWEPileAppel& PileAppel() const { return FPile; }
    QString StackTrace() const { return FPile.Texte(); }

    // The message form: "F (code) : D", or "F : D" when the code is 0.
    static QString ConstruireMessage(const QString& fonction, const QString& details, uint16_t code);
    // The class name of any exception: the runtime class name for ours, "Exception" otherwise.
    static QString NomClasse(const std::exception& e);
    static QString MessageDe(const std::exception& e);

private:
    struct SansPile {};
    EKWEException(SansPile, const QString& fonction, const QString& details, uint16_t code);

    QString FDetails;
    QString FFonction;
    uint16_t FCode = 0;
    TKWEPileAppel FPile;
};

// An optional process-wide handler of errors that no caller is left to show: the waiting window
// hands it the error of its processing instead of showing its error box. Empty at start, and
// cleared by the start-up sequence, so that errors go to the message box unless a program
// registers one afterwards; owned here and freed when replaced or when the program ends.
class TGestionnaireErreurs {
public:
    virtual ~TGestionnaireErreurs() = default;
    virtual void Traiter(const std::exception& E) = 0;
};
// The registered handler; null when none.
TGestionnaireErreurs* GestionnaireErreurs();
// Replaces (and frees) the registered handler; null clears it. Main thread only.
void DefinirGestionnaireErreurs(std::unique_ptr<TGestionnaireErreurs> Gestionnaire);
