/*
 * Raises the framework's exceptions, and builds and takes apart their message texts. Each Throw
 * function wraps one exception type in Exception<>. FormatWhere and FormatFailedResult join the
 * parts of a message with " : ", and SplitExceptionMessage goes the other way, using the line
 * marker that closes a place as its anchor. The separator and the "Line" wording therefore have to
 * stay the same on both sides.
 */
#include "KWFramework/ObjectBase/Throw.h"

#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/FailedResultException.h"

#include <algorithm>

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

namespace {

constexpr std::string_view kSeparator = " : ";
constexpr std::string_view kLineMarker = " : Line ";

// The end of the first " : Line <digits>" that ends the message or is
// followed by " : ", and where it starts; npos when there is none.
std::size_t FindLineMarker(std::string_view text, std::size_t& end)
{
    for (std::size_t at = text.find(kLineMarker); at != std::string_view::npos;
         at = text.find(kLineMarker, at + 1)) {
        std::size_t digits = at + kLineMarker.size();
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == at + kLineMarker.size())
            continue;
        if (digits == text.size() || text.substr(digits).starts_with(kSeparator)) {
            end = digits;
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

ExceptionMessageParts SplitExceptionMessage(std::string_view message)
{
    ExceptionMessageParts parts;
    std::string_view rest = message;
    for (;;) {
        std::size_t end = 0;
        const std::size_t marker = FindLineMarker(rest, end);
        if (marker == std::string_view::npos)
            break;
        // The kind is the first part; a text ahead of it on that part ends
        // with ": " ("<file>: line 3: Failed Result : ...").
        const std::string_view first = rest.substr(0, std::min(rest.find(kSeparator), marker));
        const std::size_t lead = first.rfind(": ");
        const std::size_t kind = lead == std::string_view::npos ? 0 : lead + 2;
        parts.words += rest.substr(0, kind);
        if (!parts.place.empty())
            parts.place += " | ";
        parts.place += rest.substr(kind, end - kind);
        rest.remove_prefix(end);
        if (rest.starts_with(kSeparator))
            rest.remove_prefix(kSeparator.size());
    }
    // What is left has no marker; for a message without a place this is the whole text.
    parts.words += rest;
    return parts;
}

} // namespace KW
