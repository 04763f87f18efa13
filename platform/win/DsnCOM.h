// Stands for the DSN component (COMDsn.dll), a COM server delivered with its own installer, and for
// its type-library class CoDsnCOM. No DSN component exists on Linux: CoDsnCOM::Create makes the
// object through a maker that the program (or a test) registers; without one it fails as Windows
// does for a class that is not registered (EOleSysError). Only the two operations the payroll
// calls are declared: the owner window and a text that shows the object answers.
#pragma once
#include "platform/win/Excel.h"

#include <QString>
#include <functional>
#include <memory>

class IDsnCOM {
public:
    virtual ~IDsnCOM() = default;
    // The window that owns the component's own windows (a native window id; 0: none).
    virtual void DefinirFenetreProprietaire(quintptr Handle) = 0;
    // A text the component gives back in Texte (its version); a failure raises EOleSysError.
    virtual void ObtenirVersion(QString& Texte) = 0;
};

class CoDsnCOM {
public:
    CoDsnCOM() = delete;
    using TFabrique = std::function<std::shared_ptr<IDsnCOM>()>;
    // A local in-process object. EOleSysError "Classe non enregistrée" without a maker or when the
    // maker gives none.
    static std::shared_ptr<IDsnCOM> Create();
    // Registers the maker (empty withdraws it).
    static void DefinirFabrique(TFabrique Fabrique);
};
