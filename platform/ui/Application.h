// Stands for the VCL's Application object as far as its exception handling goes: an exception that
// escapes an event handler is handed to the program's handler (Application.OnException), EAbort
// silently dropped, and the event loop goes on. Qt lets no exception cross its event loop, so
// notify() catches it. On Linux the handler is one process-wide routine, registered by the layer
// that shows messages; with none, the message goes to the standard error output.
#pragma once
#include <QApplication>
#include <exception>
#include <functional>

// Shows or notes an exception that no caller is left to handle.
using TSurExceptionApplication = std::function<void(const std::exception& E)>;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* Receveur, QEvent* Evenement) override;

    // The VCL's HandleException: EAbort is dropped, any other exception goes to the registered
    // handler (the standard error output when none). An exception raised by the handler itself is
    // written to the standard error output and goes no further.
    static void TraiterException(const std::exception& E);
};

// Replaces the process-wide handler and returns the previous one (empty clears it). Main thread.
TSurExceptionApplication DefinirSurExceptionApplication(TSurExceptionApplication Gestionnaire);
