#include "KWFramework/ObjectBase/Throw.h"

#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/FailedResultException.h"

namespace KW {

void ThrowLogicError(const std::string& message) { throw Exception<std::logic_error>(message); }
void ThrowLogicErrorText(const char* message) { throw Exception<std::logic_error>(message); }
void ThrowRuntimeError(const char* message) { throw Exception<std::runtime_error>(message); }
void ThrowRuntimeErrorString(const std::string& message) { throw Exception<std::runtime_error>(message); }
void ThrowOutOfRange(const char* message) { throw Exception<std::out_of_range>(message); }
void ThrowInvalidArgument(const char* message) { throw Exception<std::invalid_argument>(message); }
void ThrowDomainError(const char* message) { throw Exception<std::domain_error>(message); }
void ThrowBadAlloc(const char* message) { throw Exception<std::bad_alloc>(message); }
void ThrowFailedResult(const std::string& message) { throw Exception<FailedResultException>(message); }

std::string FormatWhere(std::string_view function, std::string_view file, int line)
{
    std::string text(function);
    text += " : ";
    text += file;
    text += " : Line ";
    text += std::to_string(line);
    return text;
}

std::string FormatFailedResult(KWRESULT result, std::string_view rest)
{
    std::string text = "Failed Result : ";
    text += FormatResultCode(result);
    text += rest;
    return text;
}

} // namespace KW
