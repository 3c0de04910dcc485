#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class AtomicFileWriter;
}

namespace KW {

// One node of a property-list document: a typed value (string, boolean,
// integer, real, dictionary, array, data) with an optional name, found and
// created by key paths such as "Section.Key" or "List[3].Name". Text is bytes;
// the settings store puts UTF-8 into it.
//
// A container holds one reference on each child and the last container to
// drop a child deletes it; the root of a document has no container and is
// deleted by its owner. A document is used by one thread at a time.
class XNode {
public:
    enum Type : std::uint32_t {
        TypeNone = 0,
        TypeString = 1,
        TypeBoolean = 2,
        TypeInteger = 3,
        TypeReal = 4,
        TypeDictionary = 5,
        TypeArray = 6,
        TypeData = 7,
    };

    enum Flag : std::uint32_t {
        kTypeMask = 0x0F,
        kDirty = 0x10,
        kVolatile = 0x20,
        kVisible = 0x40,
        kLocked = 0x80,
    };

    // Options of Find.
    enum FindOption : unsigned {
        kFindCreate = 1,
        // Creates like kFindCreate and marks the created last segment and
        // created array elements volatile.
        kFindCreateVolatile = 2,
        kFindRemove = 4,
    };

    // Options of Write and SaveFile.
    enum WriteOption : std::uint16_t {
        kWriteHeader = 1,
        kWriteStateAttributes = 2,
        kWriteVolatile = 4,
    };

    // Documents nested deeper than this are neither written nor read.
    static constexpr int kMaxDepth = 64;
    // The largest settings file that LoadFile reads.
    static constexpr std::size_t kMaxFileSize = 64u << 20;

    // Where Write puts the text. The writer stops at the first non-zero error.
    class Output {
    public:
        virtual ~Output() = default;
        virtual void Write(const char* data, std::size_t length) = 0;

        std::uint16_t options = 0;
        const XNode* node = nullptr;
        std::int32_t error = 0;
    };

    // Collects the text in memory.
    class OutputString : public Output {
    public:
        void Write(const char* data, std::size_t length) override { text.append(data, length); }
        std::string text;
    };

    // Writes a file through a temporary file in the same folder that Close
    // flushes and renames over the old file; the old file stays whole when
    // anything fails. Errors are positive errno values.
    class OutputFile : public Output {
    public:
        explicit OutputFile(std::string_view path);
        ~OutputFile() override;
        std::int32_t Open();
        void Write(const char* data, std::size_t length) override;
        // Commits when no error was met; otherwise discards. The error, or 0.
        std::int32_t Close();

    private:
        void Flush();

        std::unique_ptr<Platform::AtomicFileWriter> mWriter;
        std::string mBuffer;
    };

    // A new node of the type, unnamed and with no flags; added to parent when
    // that is a dictionary or an array.
    explicit XNode(XNode* parent = nullptr, Type type = TypeNone);
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;
    ~XNode();

    Type GetType() const { return static_cast<Type>(mFlags & kTypeMask); }
    std::uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(Flag flag) const { return (mFlags & flag) != 0; }
    void SetFlag(Flag flag, bool on);
    bool IsDirty() const { return HasFlag(kDirty); }
    bool IsVolatile() const { return HasFlag(kVolatile); }
    bool IsContainer() const { return GetType() == TypeDictionary || GetType() == TypeArray; }

    // Discards the value and children; the type becomes none.
    void Reset();
    // False when the node already has the type; otherwise Reset and retype.
    bool SetType(Type type);

    // Empty text removes the name.
    void SetName(std::string_view name);
    const std::string& GetName() const { return mName; }
    bool HasName() const { return !mName.empty(); }
    std::int32_t GetNameHash() const { return mNameHash; }
    bool NameEquals(std::string_view name, std::int32_t hash) const;
    static std::int32_t HashName(std::string_view name);

    // Sets the value from text according to the type, then MarkDirty.
    void SetText(std::string_view text);
    void SetString(std::string_view text);
    void SetInteger(std::int32_t value);
    void SetBoolean(bool value);
    void SetReal(float value);
    void SetData(std::string_view bytes);

    // The bytes of a string or data node; empty for other types.
    const std::string& GetText() const;
    std::int32_t GetInteger() const { return mInteger; }
    bool GetBoolean() const { return mBoolean; }
    float GetReal() const { return mReal; }

    // Children of a dictionary or array; null past the end, for an empty
    // slot, or for other types.
    XNode* GetChild(std::uint32_t index) const;
    std::uint32_t CountChildren(bool all = true) const;
    void AddChild(XNode* child);
    void RemoveChild(XNode* child);
    void SetElement(std::uint32_t index, XNode* node);
    void ResizeArray(std::uint32_t count);
    std::uint32_t GetParentCount() const { return static_cast<std::uint32_t>(mParents.size()); }
    std::int32_t GetReferenceCount() const { return mReferenceCount; }

    // The node at the key path below this one (FindOption bits).
    XNode* Find(std::string_view path, unsigned options = 0);

    void MarkDirty();
    void ClearDirty();

    // Writes the node and everything below it; the output's error, 0 when
    // all is well. Nesting deeper than kMaxDepth is refused with EOVERFLOW.
    std::int32_t Write(Output& output, std::uint16_t options = 0) const;

    // Replaces the file at path with the written document (always with the
    // header) through a temporary file in the same folder, flushed and
    // renamed over the old one; on any failure the old file stays whole.
    // 0 when saved, else a positive errno value.
    std::int32_t SaveFile(std::string_view path, std::uint16_t options = 0) const;

    // The document in the file, or null when the file cannot be read or does
    // not parse. A file that exists but cannot be read is reported on the
    // storage log; parse errors are reported by Parse.
    static XNode* LoadFile(std::string_view path, XNode* errorNode = nullptr);
    // The same, for a caller that tells a file that cannot be read itself:
    // readError becomes the negative errno value of the read (0 when it was
    // read), and only a parse error is reported here.
    static XNode* LoadFile(std::string_view path, XNode* errorNode, int& readError);
    // The line that tells a file that could not be read (readError, a
    // negative errno value), with the command that gives back another
    // account's folder or file in the way.
    static std::string ReadErrorLine(std::string_view path, int readError);

    // Parses a property-list document; null when it is malformed. Then
    // errorNode (when given) becomes a string "XML Load Error "<reason>" line
    // <n>", and the line "<path>:<line>: <reason>" goes to the storage log.
    static XNode* Parse(std::string_view text, std::string_view path = {}, XNode* errorNode = nullptr);

private:
    void Link(XNode* container);
    void Unlink(XNode* container);
    // Drops one container's reference; deletes the node at 0.
    void DropReference();
    void RemoveSlot(std::size_t index);

    std::int32_t mReferenceCount = 0;
    std::vector<XNode*> mParents;
    std::uint32_t mFlags = 0;
    std::string mName;
    std::int32_t mNameHash = 0;
    std::string mText;
    std::int32_t mInteger = 0;
    bool mBoolean = false;
    float mReal = 0.0f;
    std::vector<XNode*> mChildren;
};

} // namespace KW
