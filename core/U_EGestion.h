// The business exception of the management layer, raised with a French message by the units of
// several subsystems (the data layer's database naming among them), which is why it lives at the
// bottom of the framework. The message is kept trimmed; ErreurInattendue marks a failure that no
// user action explains.
#pragma once
#include "platform/rtl/Exception.h"

class EGestion : public Exception {
public:
    explicit EGestion(const QString& Msg, bool ErreurInattendue = false)
        : Exception(Msg.trimmed()), FErreurInattendue(ErreurInattendue)
    {
    }
    QString ClassName() const override { return QStringLiteral("EGestion"); }
    bool ErreurInattendue() const { return FErreurInattendue; }

private:
    bool FErreurInattendue = false;
};
