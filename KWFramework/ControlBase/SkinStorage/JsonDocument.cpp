#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"

#include <exception>

namespace KW {
namespace {

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// The line and column of the byte at offset.
TextPosition PositionOf(const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    TextPosition position;
    for (std::size_t i = 0; i < offset && i < size; ++i) {
        if (data[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

// Finds the first bracket that opens a level beyond kMaxJsonDepth, outside
// strings. Whatever else is wrong with the text is left to the parser.
bool FindTooDeepBracket(const std::uint8_t* data, std::size_t size, std::size_t& offset)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                offset = i;
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

Json ParseJsonDocument(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kNothing = 0;
    if (data == nullptr)
        data = &kNothing;
    std::size_t tooDeep = 0;
    if (FindTooDeepBracket(data, size, tooDeep)) {
        const TextPosition position = PositionOf(data, size, tooDeep);
        throw JsonSyntaxError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels",
                              position.line, position.column);
    }
    try {
        return Json::parse(data, data + size, nullptr, true, false);
    } catch (const Json::parse_error& error) {
        // The library counts the bytes read up to and including the one at fault.
        const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        const TextPosition position = PositionOf(data, size, offset);
        throw JsonSyntaxError(error.what(), position.line, position.column);
    }
}

std::string JsonLoadError::ToString() const
{
    std::string text;
    for (const std::string* part : {&file, &position, &message}) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += ": ";
        text += *part;
    }
    return text;
}

std::string EscapeJsonPointerSegment(const std::string& key)
{
    std::string escaped;
    escaped.reserve(key.size());
    for (char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

JsonReadTrace::Scope::Scope(JsonReadTrace& trace, const std::string& key)
    : mTrace(trace), mExceptions(std::uncaught_exceptions())
{
    mTrace.Push(EscapeJsonPointerSegment(key));
}

JsonReadTrace::Scope::Scope(JsonReadTrace& trace, std::size_t index)
    : mTrace(trace), mExceptions(std::uncaught_exceptions())
{
    mTrace.Push(std::to_string(index));
}

JsonReadTrace::Scope::~Scope()
{
    mTrace.Pop(mExceptions);
}

JsonReadTrace::FileScope::FileScope(JsonReadTrace& trace, const std::string& file, std::vector<std::string> segments)
    : mTrace(trace), mExceptions(std::uncaught_exceptions())
{
    for (std::string& segment : segments)
        segment = EscapeJsonPointerSegment(segment);
    mTrace.mFrames.push_back(Frame{file, std::move(segments)});
}

JsonReadTrace::FileScope::~FileScope()
{
    if (std::uncaught_exceptions() > mExceptions && !mTrace.mRecorded)
        mTrace.mRecorded = mTrace.CurrentPlace();
    mTrace.mFrames.pop_back();
}

void JsonReadTrace::Push(std::string segment)
{
    if (mFrames.empty())
        mFrames.push_back(Frame{});
    mFrames.back().segments.push_back(std::move(segment));
}

void JsonReadTrace::Pop(int exceptionsAtStart)
{
    if (std::uncaught_exceptions() > exceptionsAtStart && !mRecorded)
        mRecorded = CurrentPlace();
    if (!mFrames.empty() && !mFrames.back().segments.empty())
        mFrames.back().segments.pop_back();
}

JsonReadTrace::Place JsonReadTrace::CurrentPlace() const
{
    Place place;
    if (mFrames.empty())
        return place;
    place.file = mFrames.back().file;
    for (const std::string& segment : mFrames.back().segments)
        place.pointer += "/" + segment;
    return place;
}

JsonReadTrace::Place JsonReadTrace::GetPlace() const
{
    return mRecorded ? *mRecorded : CurrentPlace();
}

} // namespace KW
