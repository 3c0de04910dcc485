#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KW {

// The document type of the application description and the skin files.
// Keys keep their order; a key repeated within an object keeps its last value.
using Json = nlohmann::ordered_json;

// Documents nested deeper than this many arrays and objects are refused
// before they are parsed.
inline constexpr int kMaxJsonDepth = 256;

// An error of the description format: its message text and kind id (1000,
// or 399 for a colour of the wrong length, or the library's type error id
// 302 for a value of the wrong kind).
class JsonDescriptionError : public std::runtime_error {
public:
    JsonDescriptionError(int id, const std::string& message) : std::runtime_error(message), mId(id) {}
    int GetId() const { return mId; }

    // The keys from the object being read down to the value at fault, as a
    // JSON pointer ("/lOrder"); empty when the object itself is at fault.
    const std::string& GetValuePointer() const { return mValuePointer; }
    void PrependKey(const std::string& key);

private:
    int mId;
    std::string mValuePointer;
};

// A document that is no JSON text (or too deeply nested), with the 1-based
// line and column (in bytes) where that was found.
class JsonSyntaxError : public std::runtime_error {
public:
    JsonSyntaxError(const std::string& message, std::size_t line, std::size_t column)
        : std::runtime_error(message), mLine(line), mColumn(column)
    {
    }
    std::size_t GetLine() const { return mLine; }
    std::size_t GetColumn() const { return mColumn; }

private:
    std::size_t mLine;
    std::size_t mColumn;
};

// Parses UTF-8 JSON text (no comments); raises JsonSyntaxError, placed, for
// every error the library finds in the text (a number out of range too). Its
// message is the reason alone (JsonLibraryReason).
Json ParseJsonDocument(const std::uint8_t* data, std::size_t size);

// The text of an error of the JSON library as a user reads it: without the
// library's tag ("[json.exception.parse_error.101] ") and, for a syntax
// error, without the place the library gives ("parse error at line 3,
// column 14: "), which the reader gives in its own form. Any other text is
// returned as it is.
std::string JsonLibraryReason(const std::string& what);

// Why a load failed: the file, the place in it (a JSON pointer such as
// "/controls/2/lookList/0", or "line 3, column 14") and the message.
struct JsonLoadError {
    std::string file;
    std::string position;
    std::string message;

    bool IsEmpty() const { return message.empty(); }
    // "file: position: message", leaving out what is empty.
    std::string ToString() const;
};

// Where the reader is: the file being read and the keys and indices from its
// root. The first error that leaves a scope records the place, which stays
// until it is taken or cleared, so the place is known where the error is
// caught. One load at a time, on one thread.
class JsonReadTrace {
public:
    class Scope {
    public:
        Scope(JsonReadTrace& trace, const std::string& key);
        Scope(JsonReadTrace& trace, std::size_t index);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        JsonReadTrace& mTrace;
        int mExceptions;
    };

    // A nested file, or another place of the current one: places are
    // counted from that root, starting at the given keys.
    class FileScope {
    public:
        FileScope(JsonReadTrace& trace, const std::string& file, std::vector<std::string> segments = {});
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;
        ~FileScope();

    private:
        JsonReadTrace& mTrace;
        int mExceptions;
    };

    struct Place {
        std::string file;
        std::string pointer;
    };

    // The recorded place, or where the reader is now when none is recorded.
    Place GetPlace() const;
    void ClearPlace() { mRecorded.reset(); }
    // The file being read, "" before any.
    std::string GetCurrentFile() const { return mFrames.empty() ? std::string() : mFrames.back().file; }

private:
    struct Frame {
        std::string file;
        std::vector<std::string> segments;
    };

    void Push(std::string segment);
    void Pop(int exceptionsAtStart);
    Place CurrentPlace() const;

    std::vector<Frame> mFrames;
    std::optional<Place> mRecorded;
};

// The RFC 6901 form of one key: "~" becomes "~0" and "/" "~1".
std::string EscapeJsonPointerSegment(const std::string& key);

} // namespace KW
