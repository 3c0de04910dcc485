#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"

#include "Platform/System/JsonErrorText.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Builds the document from the parser's events, and notes where the parser
// found an error: the library reports that place only to its event
// interface, and only syntax errors carry it in their exception.
//
// The library's own builder adds each key to its object as it comes; an
// object keeps its members in a vector whose elements cannot be moved without
// the risk of a throw, so every growth of the vector copied the values read
// so far, whole (a large array under a later key was copied again for each
// key), and a repeated key was sought among all the keys before it. Here an
// object's members are gathered first and the object is made once, at its
// end: each value is moved into its place once. Repeated keys are found by
// comparing with the keys before them in a small object and through a hash
// table in a large one. As in the library, a key repeated within an object
// keeps its first place and its last value.
//
// The gathering lists of each nesting level are kept for the next object or
// array at that level, so that a document of many small objects does not
// allocate and free them again for each one.
class PlacingDocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit PlacingDocumentBuilder(Json& document) : mDocument(document) {}

    bool null() { return Add(Json(nullptr)); }
    bool boolean(bool value) { return Add(Json(value)); }
    bool number_integer(number_integer_t value) { return Add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return Add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return Add(Json(value)); }
    bool string(string_t& value) { return Add(Json(std::move(value))); }
    bool binary(binary_t& value) { return Add(Json::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        Open(true);
        return true;
    }
    bool key(string_t& value)
    {
        mLevels[mDepth - 1].key = std::move(value);
        return true;
    }
    bool end_object()
    {
        Level& level = mLevels[--mDepth];
        Json object(Json::value_t::object);
        Json::object_t& members = object.get_ref<Json::object_t&>();
        members.reserve(level.members.size());
        if (level.members.size() <= kLinearKeySearch) {
            for (auto& read : level.members) {
                const auto found = std::find_if(members.begin(), members.end(),
                                                [&read](const auto& member) { return member.first == read.first; });
                if (found != members.end())
                    found->second = std::move(read.second);
                else
                    members.emplace_back(std::move(read.first), std::move(read.second));
            }
        } else {
            std::unordered_map<std::string_view, std::size_t> places;
            places.reserve(level.members.size());
            for (auto& [name, value] : level.members) {
                const auto found = places.find(name);
                if (found != places.end()) {
                    (members.begin() + static_cast<std::ptrdiff_t>(found->second))->second = std::move(value);
                    continue;
                }
                members.emplace_back(std::move(name), std::move(value));
                // The key now lives in the object, whose storage no longer
                // moves.
                places.emplace(std::string_view(members.back().first), members.size() - 1);
            }
        }
        level.members.clear();
        return Add(std::move(object));
    }
    bool start_array(std::size_t)
    {
        Open(false);
        return true;
    }
    bool end_array()
    {
        Level& level = mLevels[--mDepth];
        Json array(Json::value_t::array);
        array.get_ref<Json::array_t&>() = std::move(level.elements);
        level.elements.clear();
        return Add(std::move(array));
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& error)
    {
        mErrorOffset = position;
        throw error;
    }

    // The bytes read up to and including the one at fault.
    std::optional<std::size_t> GetErrorOffset() const { return mErrorOffset; }

private:
    // Objects of up to this many members look for a repeated key among the
    // keys before it.
    static constexpr std::size_t kLinearKeySearch = 16;

    struct Level {
        bool isObject = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> elements;
    };

    void Open(bool isObject)
    {
        if (mDepth == mLevels.size())
            mLevels.emplace_back();
        mLevels[mDepth++].isObject = isObject;
    }

    bool Add(Json&& value)
    {
        if (mDepth == 0) {
            mDocument = std::move(value);
        } else if (Level& level = mLevels[mDepth - 1]; level.isObject) {
            level.members.emplace_back(std::move(level.key), std::move(value));
        } else {
            level.elements.push_back(std::move(value));
        }
        return true;
    }

    Json& mDocument;
    // The levels opened so far; the first mDepth are open now.
    std::vector<Level> mLevels;
    std::size_t mDepth = 0;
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
        throw JsonSyntaxError(JsonLibraryReason(error.what()), position.line, position.column);
    }
    return document;
}

std::string JsonLibraryReason(const std::string& what)
{
    const std::string untagged = Platform::WithoutJsonLibraryTag(what);
    std::string_view reason(untagged);
    // "parse error: ", "parse error at byte 12: ", "parse error at line 3,
    // column 14: ".
    if (reason.starts_with("parse error")) {
        const std::size_t end = reason.find(": ");
        if (end != std::string_view::npos && end + 2 < reason.size())
            reason.remove_prefix(end + 2);
    }
    return std::string(reason);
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
