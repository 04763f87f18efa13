// Stands for the runtime's exception root and its standard descendants. Every exception of the
// system derives from Exception, carries a UTF-16 message and answers its class name.
#pragma once
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override;
    const QString& Message() const noexcept { return FMessage; }
    void SetMessage(const QString& message);
    // The runtime class name ("Exception", "EConvertError", "EKWEException"...).
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

#define KWE_DECLARE_EXCEPTION(Name, Base)                                    \
    class Name : public Base {                                               \
    public:                                                                  \
        using Base::Base;                                                    \
        QString ClassName() const override { return QStringLiteral(#Name); } \
    };

// Silent exception: unwinds the caller without any message being shown.
KWE_DECLARE_EXCEPTION(EAbort, Exception)
KWE_DECLARE_EXCEPTION(EConvertError, Exception)
KWE_DECLARE_EXCEPTION(EListError, Exception)
KWE_DECLARE_EXCEPTION(EStringListError, EListError)
KWE_DECLARE_EXCEPTION(EVariantError, Exception)
KWE_DECLARE_EXCEPTION(EMathError, Exception)
KWE_DECLARE_EXCEPTION(EOverflow, EMathError)
KWE_DECLARE_EXCEPTION(EZeroDivide, EMathError)
KWE_DECLARE_EXCEPTION(EInvalidOp, EMathError)
KWE_DECLARE_EXCEPTION(ERangeError, Exception)
KWE_DECLARE_EXCEPTION(EInOutError, Exception)
KWE_DECLARE_EXCEPTION(EFOpenError, Exception)
KWE_DECLARE_EXCEPTION(EFCreateError, Exception)
KWE_DECLARE_EXCEPTION(EWriteError, Exception)
KWE_DECLARE_EXCEPTION(EArgumentException, Exception)
KWE_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KWE_DECLARE_EXCEPTION(ENotSupportedException, Exception)
KWE_DECLARE_EXCEPTION(EInvalidCast, Exception)
