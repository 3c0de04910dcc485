#pragma once

#include "KWFramework/ObjectBase/KWResult.h"

#include <string>
#include <string_view>

// Messages of thrown exceptions join their parts with " : ": the kind
// ("Runtime Error"), an optional detail, the function ("KW::LClass::Method"),
// the source path and "Line " with the line number. KW_WHERE gives the last
// three parts as one literal, so a fixed message is a single constant text:
//   KW::ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LClass::Method"));
#define KW_STRINGIZE_IMPL(x) #x
#define KW_STRINGIZE(x) KW_STRINGIZE_IMPL(x)
#define KW_WHERE(function) function " : " __FILE__ " : Line " KW_STRINGIZE(__LINE__)

// A needed object is missing: "Runtime Error : Null Pointer : <detail> : ...".
#define KW_THROW_NULL_POINTER(detail, function) \
    ::KW::ThrowRuntimeError("Runtime Error : Null Pointer : " detail " : " KW_WHERE(function))

// A failure code that the caller cannot handle.
#define KW_THROW_FAILED_RESULT(result, function) \
    ::KW::ThrowFailedResult(::KW::FormatFailedResult((result), " : " KW_WHERE(function)))

#define KW_WHERE_STRING(function) ::KW::FormatWhere((function), __FILE__, __LINE__)

#define KW_THROW_IF_FAILED(expression, function)                  \
    do {                                                          \
        const ::KW::KWRESULT kwResult_ = (expression);            \
        if (::KW::Failed(kwResult_))                              \
            KW_THROW_FAILED_RESULT(kwResult_, function);          \
    } while (false)

namespace KW {

[[noreturn]] void ThrowLogicError(const std::string& message);
[[noreturn]] void ThrowLogicErrorText(const char* message);
[[noreturn]] void ThrowRuntimeError(const char* message);
[[noreturn]] void ThrowRuntimeErrorString(const std::string& message);
[[noreturn]] void ThrowOutOfRange(const char* message);
[[noreturn]] void ThrowInvalidArgument(const char* message);
[[noreturn]] void ThrowDomainError(const char* message);
[[noreturn]] void ThrowBadAlloc(const char* message);
[[noreturn]] void ThrowFailedResult(const std::string& message);

// "<function> : <file> : Line <line>", like KW_WHERE, for a function text
// known only at run time (template arguments written out).
std::string FormatWhere(std::string_view function, std::string_view file, int line);

// "Failed Result : KWRESULT = <hex>" followed by the given rest of the message.
std::string FormatFailedResult(KWRESULT result, std::string_view rest);

// A message in the layout above, split into where it was raised and what a
// user can read of it. The place runs from the kind to "Line <n>" (result
// code, detail, function and source file between); the words are the text
// before the kind and after the line, which is where callers put the
// reason. A message that holds another one after its line gives up both
// places. A message without a place is all words.
struct ExceptionMessageParts {
    std::string place; // the places found, joined by " | "
    std::string words;
};
ExceptionMessageParts SplitExceptionMessage(std::string_view message);

} // namespace KW
