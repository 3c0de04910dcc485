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

// The library's document builder, which also notes where the library found
// an error: the library reports that place only to its event interface, and
// only syntax errors carry it in their exception.
class PlacingDocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit PlacingDocumentBuilder(Json& document) : json_sax_dom_parser(document, true) {}

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        mErrorOffset = position;
        return json_sax_dom_parser::parse_error(position, token, error);
    }

    // The bytes read up to and including the one at fault.
    std::optional<std::size_t> GetErrorOffset() const { return mErrorOffset; }

private:
    std::optional<std::size_t> mErrorOffset;
};

} // namespace

void JsonDescriptionError::PrependKey(const std::string& key)
{
    mValuePointer = "/" + EscapeJsonPointerSegment(key) + mValuePointer;
}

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
    Json document;
    PlacingDocumentBuilder builder(document);
    try {
        Json::sax_parse(data, data + size, &builder, Json::input_format_t::json, true, false);
    } catch (const Json::exception& error) {
        std::size_t read = builder.GetErrorOffset().value_or(0);
        if (const auto* syntax = dynamic_cast<const Json::parse_error*>(&error))
            read = syntax->byte;
        const TextPosition position = PositionOf(data, size, read > 0 ? read - 1 : 0);
        throw JsonSyntaxError(error.what(), position.line, position.column);
    }
    return document;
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
