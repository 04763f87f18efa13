/*
 * Keeps the UTF-16 message and its UTF-8 copy in step, so what() converts nothing.
 */
#include "platform/rtl/Exception.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toStdString()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FUtf8 = message.toStdString();
}
