// The command object: a text parameter, an object parameter and one operation, Executer. Command
// classes register a factory under their class name; scripts (the schema update, the macro line
// EXECUTER) create them by that name, set the parameters, run Executer once and free them.
// Names are looked up without regard to case, as the runtime's class registry does.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <memory>

// The runtime's error for a call to an operation that the class does not implement.
KWE_DECLARE_EXCEPTION(EAbstractError, Exception)

class TExecuter : public TObject {
public:
    // Builds an instance of one registered class (the virtual constructor).
    using TFabrique = std::function<std::unique_ptr<TExecuter>()>;

    TExecuter() = default;
    ~TExecuter() override;

    const QString& Param() const { return FParam; }
    void SetParam(const QString& valeur) { FParam = valeur; }
    // Not owned.
    TObject* ParamObject() const { return FParamObject; }
    void SetParamObject(TObject* valeur) { FParamObject = valeur; }

    // The command's work; the base class has none and raises EAbstractError.
    virtual void Executer();

    // Registers (or replaces) the factory of a class name; an empty name or factory raises
    // EArgumentException.
    static void RegisterClass(const QString& NomClasse, TFabrique Fabrique);
    template <class T> static void RegisterClass(const QString& NomClasse)
    {
        RegisterClass(NomClasse, [] { return std::unique_ptr<TExecuter>(new T()); });
    }
    static void UnRegisterClass(const QString& NomClasse);
    static bool EstEnregistree(const QString& NomClasse);
    // A new instance of the class registered under that name with Param set; nullptr when no
    // class has that name.
    static std::unique_ptr<TExecuter> Creer(const QString& NomClasse, const QString& Param = QString());

private:
    QString FParam;
    TObject* FParamObject = nullptr;
};
