/*
 * Keeps a property list as a tree of reference-counted nodes, reads it from XML with Expat and
 * writes it back as XML. Parsing runs through Expat callbacks that share one ParseState, which
 * creates nodes, names them and gives them their values. Writing walks the tree recursively into
 * an Output, whose error field stops the walk, and the file output commits only when no error was
 * recorded. Containers hold one reference and one parent entry for each slot, and changes travel
 * up those parent entries as dirty marks. Volatile nodes do not pass such marks on and are written
 * only on request.
 */
#include "KWFramework/Utilities/Storage/XNode.h"

#include "KWFramework/Utilities/Storage/StorageLog.h"
#include "Platform/System/AtomicFileWriter.h"
#include "Platform/System/FileHandle.h"
#include "Platform/System/UserFolders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <limits>

namespace KW {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kTrailer = "</plist>\n";
// A threshold, not a limit: text is appended first and the size tested afterwards, so one long
// piece can take the buffer beyond it.
constexpr std::size_t kFileBufferSize = 64 * 1024;

// Only A to Z change, whatever the locale; the bytes of multi-byte UTF-8 characters must match
// exactly.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// strtol with automatic base, clamped to 32 bits.
std::int32_t ParseInteger(const std::string& text)
{
    // Base 0 takes the base from the prefix: "0x1F" gives 31, "010" gives 8 and text without
    // digits 0. The 64-bit reading leaves room to clamp, so "3000000000" gives 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
}

// A decimal number with the same reach as scanf's "%f", independent of the
// locale: leading blanks and a plus sign are skipped; nothing usable gives 0.
float ParseReal(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand.
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) {
        ++start;
    }
    if (start < text.size() && text[start] == '+') {
        ++start;
    }
    float value = 0.0f;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large gives infinity and too small zero, as the C runtime does.
        const bool negative = first != end && *first == '-';
        double wide = 0.0;
        std::from_chars(first, text.data() + text.size(), wide);
        const bool large = std::fabs(wide) > 1.0 || std::isinf(wide);
        value = large ? (negative ? -HUGE_VALF : HUGE_VALF) : 0.0f;
    } else if (error != std::errc()) {
        value = 0.0f;
    }
    return value;
}

std::string FormatReal(float value)
{
    // The largest float has 39 digits before the point, so sign, point and six decimals fit
    // easily. 0.5 becomes "0.500000" in any locale.
    std::array<char, 400> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buffer.data(), result.ptr);
}

// Gives GetText something to refer to when a node has no text; the static string outlives every
// call.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

// Writes a node and its subtree as indented XML. Depth sets the number of tabs, the container's
// type decides whether a key is written, and an error in the output ends the recursion at each
// level.
class Writer {
public:
    explicit Writer(XNode::Output& output) : mOutput(output) {}

    void Put(std::string_view text) { mOutput.Write(text.data(), text.size()); }

    void Node(const XNode& node, int depth, XNode::Type containerType)
    {
        const std::uint16_t options = mOutput.options;
        // Returning here leaves out the whole subtree, including children that are not volatile
        // themselves.
        if (node.IsVolatile() && (options & XNode::kWriteVolatile) == 0) {
            return;
        }
        // The reader has the same limit, so a tree too deep to be read back is refused while
        // writing. The error is set on the output itself, which makes a file output discard what
        // it has.
        if (depth >= XNode::kMaxDepth) {
            mOutput.error = EOVERFLOW;
            return;
        }
        std::string attributes;
        AddAttribute(attributes, node.HasFlag(XNode::kVisible), "visible");
        AddAttribute(attributes, node.HasFlag(XNode::kLocked), "locked");
        if ((options & XNode::kWriteStateAttributes) != 0) {
            AddAttribute(attributes, node.IsVolatile(), "volatile");
            AddAttribute(attributes, node.IsDirty(), "dirty");
        }

        std::string line;
        const XNode::Type type = node.GetType();
        // Key and value share a line, as in "<key>a</key><integer>1</integer>". A named root gets
        // its key only without the header, because inside the plist element the value stands
        // alone. Array elements never get a key, even if they have a name.
        if (type != XNode::TypeNone && node.HasName()) {
            if (depth == 0) {
                if ((options & XNode::kWriteHeader) == 0) {
                    AppendKey(line, node.GetName());
                }
            } else {
                line.append(static_cast<std::size_t>(depth), '\t');
                if (containerType != XNode::TypeArray) {
                    AppendKey(line, node.GetName());
                }
            }
        } else {
            line.append(static_cast<std::size_t>(depth), '\t');
        }

        switch (type) {
        case XNode::TypeString:
            line += "<string" + attributes + ">";
            AppendEscaped(line, node.GetText());
            line += "</string>\n";
            break;
        case XNode::TypeBoolean:
            line += std::string("<") + (node.GetBoolean() ? "true" : "false") + attributes + "/>\n";
            break;
        case XNode::TypeInteger:
            line += "<integer" + attributes + ">" + std::to_string(node.GetInteger()) + "</integer>\n";
            break;
        case XNode::TypeReal:
            line += "<real" + attributes + ">" + FormatReal(node.GetReal()) + "</real>\n";
            break;
        case XNode::TypeData:
            line += "<data" + attributes + ">" + node.GetText() + "</data>\n";
            break;
        case XNode::TypeDictionary:
        case XNode::TypeArray: {
            const char* element = type == XNode::TypeDictionary ? "dict" : "array";
            const bool all = (options & XNode::kWriteVolatile) != 0;
            // With volatile nodes left out, a container that holds only such nodes counts as empty
            // and takes the short form, such as "<dict/>".
            if (node.CountChildren(all) == 0) {
                line += std::string("<") + element + attributes + "/>\n";
                Put(line);
                return;
            }
            line += std::string("<") + element + attributes + ">\n";
            Put(line);
            if (mOutput.error != 0) {
                return;
            }
            // The loop must run over all slots, because GetChild takes slot positions and not
            // positions among the written children. Empty slots give null and are passed over;
            // volatile children are turned away in the nested call.
            for (std::uint32_t i = 0; i < node.CountChildren(true); ++i) {
                if (const XNode* child = node.GetChild(i)) {
                    Node(*child, depth + 1, type);
                    if (mOutput.error != 0) {
                        return;
                    }
                }
            }
            std::string closing(static_cast<std::size_t>(depth), '\t');
            closing += std::string("</") + element + ">\n";
            Put(closing);
            return;
        }
        case XNode::TypeNone:
            break;
        }
        Put(line);
    }

private:
    static void AddAttribute(std::string& attributes, bool set, const char* name)
    {
        if (set) {
            attributes += std::string(" ") + name + "=\"true\"";
        }
    }

    static void AppendKey(std::string& line, const std::string& name)
    {
        line += "<key>";
        AppendEscaped(line, name);
        line += "</key>";
    }

    XNode::Output& mOutput;
};

// The reader's state: one current node and one closed mark per level.
struct ParseState {
    XML_Parser parser = nullptr;
    // The first node created, normally by the plist element itself; the top-level value then gives
    // that same node its type. It goes to the caller on success.
    XNode* root = nullptr;
    // Nodes that found no container (a second top-level value); they are
    // not part of the document and are deleted with the parse.
    std::vector<XNode*> orphans;
    int depth = 0;
    // The node being filled at each level, or null when the next element must create one. An open
    // container sits one level above its children.
    std::array<XNode*, XNode::kMaxDepth> current {};
    // True while character data at the level is to be ignored, which drops the line breaks and
    // tabs between elements.
    std::array<bool, XNode::kMaxDepth> closed {};
    // The node that the collected text belongs to; null when nothing has been collected.
    XNode* textNode = nullptr;
    std::string text;
    bool tooDeep = false;

    // Character data arrives in pieces; a node takes all of its run at once.
    void ApplyText()
    {
        if (textNode != nullptr) {
            if (textNode->GetType() == XNode::TypeNone) {
                textNode->SetName(text);
            } else {
                textNode->SetText(text);
            }
        }
        textNode = nullptr;
        text.clear();
    }

    void Start(std::string_view name, const XML_Char** attributes)
    {
        ApplyText();
        if (depth >= XNode::kMaxDepth) {
            tooDeep = true;
            // Stopping makes XML_Parse return an error, and tooDeep lets Parse report the real
            // reason instead of Expat's general one.
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        XNode*& node = current[static_cast<std::size_t>(depth)];
        bool& levelClosed = closed[static_cast<std::size_t>(depth)];
        if (node == nullptr) {
            // The parent is the open container one level up. A node with a parent is owned by it;
            // one without becomes the root or, if there is a root already, an orphan.
            XNode* container = depth > 0 ? current[static_cast<std::size_t>(depth - 1)] : nullptr;
            if (container != nullptr && !container->IsContainer()) {
                container = nullptr;
            }
            node = new XNode(container, XNode::TypeNone);
            if (root == nullptr) {
                root = node;
            } else if (container == nullptr) {
                orphans.push_back(node);
            }
            levelClosed = true;
        }
        // Expat passes names and values in turn, ended by a null pointer. Any value other than
        // "true" clears the flag.
        for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
            const bool on = EqualsIgnoringAsciiCase(attribute[1], "true");
            if (EqualsIgnoringAsciiCase(attribute[0], "visible")) {
                node->SetFlag(XNode::kVisible, on);
            } else if (EqualsIgnoringAsciiCase(attribute[0], "locked")) {
                node->SetFlag(XNode::kLocked, on);
            }
        }
        if (EqualsIgnoringAsciiCase(name, "plist")) {
            levelClosed = true;
        } else if (EqualsIgnoringAsciiCase(name, "key")) {
            levelClosed = false;
        } else if (EqualsIgnoringAsciiCase(name, "dict") || EqualsIgnoringAsciiCase(name, "array")) {
            node->SetType(EqualsIgnoringAsciiCase(name, "dict") ? XNode::TypeDictionary : XNode::TypeArray);
            ++depth;
            // A container on the deepest level has no slot for children, so it can be read only
            // when empty. Otherwise the new level is cleared, since a key without a value in an
            // earlier container could have left its node there.
            if (depth < XNode::kMaxDepth) {
                current[static_cast<std::size_t>(depth)] = nullptr;
                closed[static_cast<std::size_t>(depth)] = false;
            }
        } else if (EqualsIgnoringAsciiCase(name, "integer")) {
            Typed(node, levelClosed, XNode::TypeInteger);
        } else if (EqualsIgnoringAsciiCase(name, "real")) {
            Typed(node, levelClosed, XNode::TypeReal);
        } else if (EqualsIgnoringAsciiCase(name, "string")) {
            Typed(node, levelClosed, XNode::TypeString);
        } else if (EqualsIgnoringAsciiCase(name, "data")) {
            Typed(node, levelClosed, XNode::TypeData);
        } else if (EqualsIgnoringAsciiCase(name, "true")) {
            node->SetType(XNode::TypeBoolean);
            node->SetBoolean(true);
        } else if (EqualsIgnoringAsciiCase(name, "false")) {
            // The change of type resets the node, which already makes the value false.
            node->SetType(XNode::TypeBoolean);
        }
    }

    static void Typed(XNode* node, bool& levelClosed, XNode::Type type)
    {
        node->SetType(type);
        levelClosed = false;
    }

    void End(std::string_view name)
    {
        // Text is applied before the depth changes, while the node that collected it is still
        // alive and known.
        ApplyText();
        if ((EqualsIgnoringAsciiCase(name, "plist") || EqualsIgnoringAsciiCase(name, "dict") ||
             EqualsIgnoringAsciiCase(name, "array")) &&
            depth > 0) {
            --depth;
        }
        // Expat may still report the end of an empty element after it was stopped in the start
        // handler, so the depth can be past the last slot here.
        if (depth >= XNode::kMaxDepth) {
            return;
        }
        closed[static_cast<std::size_t>(depth)] = true;
        XNode*& node = current[static_cast<std::size_t>(depth)];
        // After a key the node is still untyped and stays current to receive its value; a typed
        // node is complete.
        if (node != nullptr && node->GetType() != XNode::TypeNone) {
            node = nullptr;
        }
    }

    void Text(std::string_view piece)
    {
        if (depth >= XNode::kMaxDepth) {
            return;
        }
        XNode* node = current[static_cast<std::size_t>(depth)];
        if (node == nullptr || closed[static_cast<std::size_t>(depth)]) {
            return;
        }
        // Pieces for the same node are joined; a change of node first hands the earlier run to its
        // owner.
        if (textNode != node) {
            ApplyText();
            textNode = node;
        }
        text.append(piece);
    }

    // Deleting the root releases the nodes below it. Orphans hang on no container, so they need
    // their own pass and are not deleted twice.
    void DeleteAll()
    {
        delete root;
        root = nullptr;
        DeleteOrphans();
    }

    void DeleteOrphans()
    {
        for (XNode* orphan : orphans) {
            delete orphan;
        }
        orphans.clear();
    }
};

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<ParseState*>(data)->Start(name, attributes);
}

void XMLCALL OnEndElement(void* data, const XML_Char* name)
{
    static_cast<ParseState*>(data)->End(name);
}

// Expat's character data has no terminating zero, so the length has to travel with the pointer.
void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length)
{
    static_cast<ParseState*>(data)->Text(std::string_view(text, static_cast<std::size_t>(length)));
}

} // namespace

// A parent that is not a container ignores the new node, which then belongs to whoever created it.
XNode::XNode(XNode* parent, Type type)
    : mFlags(static_cast<std::uint32_t>(type) & kTypeMask)
{
    if (parent != nullptr) {
        parent->AddChild(this);
    }
}

// Gives up one reference for each filled slot, so a child that also sits in another container
// lives on. The parent entry goes first, because dropping the reference may delete the child.
XNode::~XNode()
{
    for (XNode* child : mChildren) {
        if (child != nullptr) {
            child->Unlink(this);
            child->DropReference();
        }
    }
}

void XNode::SetFlag(Flag flag, bool on)
{
    mFlags = on ? (mFlags | flag) : (mFlags & ~static_cast<std::uint32_t>(flag));
}

// Returns the node to the untyped state but keeps its name and its other flags. Each child leaves
// the list before it is released. Its volatile flag is read beforehand, since the child may be
// gone afterwards, and losing a child that is not volatile marks this node dirty.
void XNode::Reset()
{
    while (!mChildren.empty()) {
        XNode* child = mChildren.back();
        mChildren.pop_back();
        if (child != nullptr) {
            const bool wasVolatile = child->IsVolatile();
            child->Unlink(this);
            child->DropReference();
            if (!wasVolatile) {
                MarkDirty();
            }
        }
    }
    mText.clear();
    mText.shrink_to_fit();
    mInteger = 0;
    mBoolean = false;
    mReal = 0.0f;
    mFlags &= ~static_cast<std::uint32_t>(kTypeMask);
}

// True only when the type changed. The same type leaves value and children as they are; any other
// drops them all. Apart from the loss of children, this does not mark the node dirty.
bool XNode::SetType(Type type)
{
    if (GetType() == type) {
        return false;
    }
    Reset();
    mFlags |= static_cast<std::uint32_t>(type) & kTypeMask;
    return true;
}

void XNode::SetName(std::string_view name)
{
    if (name.empty()) {
        mName.clear();
        mNameHash = 0;
        return;
    }
    mName.assign(name);
    mNameHash = HashName(name);
}

// Each character is weighted with the one before it, so order matters: "Ab" gives 98 * 1 + 99 * 98
// = 9800, the same as "AB". Setting bit 0x20 folds letters but also joins a few other characters,
// so equal hashes do not prove equal names. The sum is unsigned so that it may wrap.
std::int32_t XNode::HashName(std::string_view name)
{
    std::uint32_t hash = 0;
    std::int32_t previous = 0;
    for (const char c : name) {
        const std::int32_t folded = static_cast<signed char>(static_cast<unsigned char>(c) | 0x20);
        hash += static_cast<std::uint32_t>((folded + 1) * (previous + 1));
        previous = folded;
    }
    return static_cast<std::int32_t>(hash);
}

// The hash rules out most names cheaply; the text comparison settles the rest. The hash passed in
// must come from HashName for the same name.
bool XNode::NameEquals(std::string_view name, std::int32_t hash) const
{
    return mNameHash == hash && EqualsIgnoringAsciiCase(mName, name);
}

// Reads the text according to the current type. Strings append while the other types replace, so a
// caller that wants a new string must empty the node first, as SetString does through Reset. The
// node is marked dirty even if the value stays the same.
void XNode::SetText(std::string_view text)
{
    switch (GetType()) {
    case TypeString: mText.append(text); break;
    case TypeBoolean: mBoolean = StartsWithIgnoringAsciiCase(text, "true"); break;
    case TypeInteger: mInteger = ParseInteger(std::string(text)); break;
    case TypeReal: mReal = ParseReal(text); break;
    case TypeData: mText.assign(text); break;
    case TypeNone:
    case TypeDictionary:
    case TypeArray: break;
    }
    MarkDirty();
}

void XNode::SetString(std::string_view text)
{
    Reset();
    mFlags |= TypeString;
    SetText(text);
}

void XNode::SetData(std::string_view bytes)
{
    Reset();
    mFlags |= TypeData;
    SetText(bytes);
}

// Setting the value the node already has leaves it clean, so repeated calls do not make the tree
// look changed. A change of type always counts as a change. SetBoolean and SetReal follow the same
// pattern.
void XNode::SetInteger(std::int32_t value)
{
    if (GetType() != TypeInteger) {
        Reset();
        mFlags |= TypeInteger;
        mInteger = value;
        MarkDirty();
    } else if (mInteger != value) {
        mInteger = value;
        MarkDirty();
    }
}

void XNode::SetBoolean(bool value)
{
    if (GetType() != TypeBoolean) {
        Reset();
        mFlags |= TypeBoolean;
        mBoolean = value;
        MarkDirty();
    } else if (mBoolean != value) {
        mBoolean = value;
        MarkDirty();
    }
}

void XNode::SetReal(float value)
{
    if (GetType() != TypeReal) {
        Reset();
        mFlags |= TypeReal;
        mReal = value;
        // Comparing the bytes lets a NaN equal itself, where != would report a change each time,
        // and tells 0.0 from -0.0.
        MarkDirty();
    } else if (std::memcmp(&mReal, &value, sizeof value) != 0) {
        mReal = value;
        MarkDirty();
    }
}

const std::string& XNode::GetText() const
{
    return (GetType() == TypeString || GetType() == TypeData) ? mText : EmptyText();
}

// Null stands for an index out of range, for an empty array slot and for a node that is not a
// container.
XNode* XNode::GetChild(std::uint32_t index) const
{
    return (IsContainer() && index < mChildren.size()) ? mChildren[index] : nullptr;
}

// With all set this is the number of slots, empty ones included, and so the bound for GetChild;
// otherwise it counts only children that exist and are not volatile.
std::uint32_t XNode::CountChildren(bool all) const
{
    if (!IsContainer()) {
        return 0;
    }
    if (all) {
        return static_cast<std::uint32_t>(mChildren.size());
    }
    return static_cast<std::uint32_t>(std::count_if(mChildren.begin(), mChildren.end(), [](const XNode* child) {
        return child != nullptr && !child->IsVolatile();
    }));
}

// Adds one reference and one parent entry per slot, so a node that sits twice in a container lists
// it twice.
void XNode::Link(XNode* container)
{
    ++mReferenceCount;
    mParents.push_back(container);
}

// Removes a single parent entry and leaves the count alone; each call is paired with
// DropReference.
void XNode::Unlink(XNode* container)
{
    const auto found = std::find(mParents.begin(), mParents.end(), container);
    if (found != mParents.end()) {
        mParents.erase(found);
    }
}

// May delete the node, so callers must not touch it afterwards.
void XNode::DropReference()
{
    if (--mReferenceCount <= 0) {
        delete this;
    }
}

// The container takes its own reference. Names are not checked for duplicates; Find returns the
// first match.
void XNode::AddChild(XNode* child)
{
    if (!IsContainer() || child == nullptr) {
        return;
    }
    child->Link(this);
    mChildren.push_back(child);
    if (!child->IsVolatile()) {
        MarkDirty();
    }
}

// Closes the gap, so later elements move down by one. The slot is erased before the child is
// released, so the list never holds a pointer to a deleted node.
void XNode::RemoveSlot(std::size_t index)
{
    XNode* child = mChildren[index];
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    if (child == nullptr) {
        return;
    }
    const bool wasVolatile = child->IsVolatile();
    child->Unlink(this);
    child->DropReference();
    if (!wasVolatile) {
        MarkDirty();
    }
}

void XNode::RemoveChild(XNode* child)
{
    if (!IsContainer() || child == nullptr) {
        return;
    }
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found != mChildren.end()) {
        RemoveSlot(static_cast<std::size_t>(found - mChildren.begin()));
    }
}

void XNode::SetElement(std::uint32_t index, XNode* node)
{
    if (GetType() != TypeArray || node == nullptr) {
        return;
    }
    // Linking comes before the old element is released: if both are the same node, its count
    // cannot fall to zero in between.
    node->Link(this);
    if (mChildren.size() <= index) {
        // Slots between the old end and the index stay null: setting index 4 in an array of two
        // leaves 2 and 3 empty.
        mChildren.resize(std::size_t{index} + 1, nullptr);
    }
    if (XNode* old = mChildren[index]) {
        old->Unlink(this);
        old->DropReference();
    }
    mChildren[index] = node;
    if (!node->IsVolatile()) {
        MarkDirty();
    }
}

// Growing adds empty slots and does not mark the array dirty; shrinking releases elements from the
// end, which does so for those that are not volatile.
void XNode::ResizeArray(std::uint32_t count)
{
    if (GetType() != TypeArray) {
        return;
    }
    if (count > mChildren.size()) {
        mChildren.resize(count, nullptr);
        return;
    }
    while (mChildren.size() > count) {
        RemoveSlot(mChildren.size() - 1);
    }
}

// Walks a path of names and indexes from this node: "list[2].x" finds the child "list", its
// element 2 and in that the child "x". Names ignore ASCII case, empty segments are skipped and an
// empty path means this node. Without a create option the first missing step gives null.
XNode* XNode::Find(std::string_view path, unsigned options)
{
    const bool create = (options & (kFindCreate | kFindCreateVolatile)) != 0;
    const bool markVolatile = (options & kFindCreateVolatile) != 0;
    XNode* current = this;
    XNode* container = nullptr;
    std::size_t position = 0;
    while (position < path.size()) {
        std::size_t end = path.find_first_of(".[", position);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(position, end - position);
        if (!segment.empty()) {
            const std::int32_t hash = HashName(segment);
            XNode* found = nullptr;
            if (current->IsContainer()) {
                for (XNode* child : current->mChildren) {
                    if (child != nullptr && child->NameEquals(segment, hash)) {
                        found = child;
                        break;
                    }
                }
            }
            if (found == nullptr) {
                if (!create) {
                    return nullptr;
                }
                // A node that is not yet a dictionary, arrays included, loses its value and
                // children here; an existing dictionary is kept as it is.
                current->SetType(TypeDictionary);
                found = new XNode(current, TypeNone);
                found->SetName(segment);
                // Only a name that ends the path becomes volatile; nodes created on the way to it
                // are ordinary ones.
                if (markVolatile && end == path.size()) {
                    found->SetFlag(kVolatile, true);
                }
            }
            container = current;
            current = found;
        }
        if (end == path.size()) {
            break;
        }
        if (path[end] == '.') {
            position = end + 1;
            continue;
        }

        std::size_t cursor = end + 1;
        std::uint64_t index = 0;
        while (cursor < path.size() && path[cursor] >= '0' && path[cursor] <= '9') {
            // The cap keeps a long run of digits from overflowing while staying above the 32-bit
            // limit tested below. Brackets without digits mean index 0.
            index = std::min<std::uint64_t>(index * 10 + static_cast<std::uint64_t>(path[cursor] - '0'),
                                            std::uint64_t{1} << 40);
            ++cursor;
        }
        if (cursor < path.size() && path[cursor] == ']') {
            ++cursor;
        }
        if (cursor < path.size() && path[cursor] == '.') {
            ++cursor;
        }
        position = cursor;

        // Indexes work on dictionaries too, where they count children in the order of the list.
        XNode* element = current->IsContainer() && index < current->mChildren.size()
                             ? current->mChildren[static_cast<std::size_t>(index)]
                             : nullptr;
        if (element != nullptr) {
            container = current;
            current = element;
            continue;
        }
        // Indexes are 32-bit and non-negative.
        if (!create || index > static_cast<std::uint64_t>(INT32_MAX)) {
            return nullptr;
        }
        // A node without children to lose, such as one just created for the name before the
        // bracket, becomes an array. A dictionary that has children keeps its type and is extended
        // instead.
        if (!current->IsContainer() || (current->GetType() == TypeDictionary && current->mChildren.empty())) {
            current->Reset();
            current->mFlags |= TypeArray;
        }
        // The index is within the list but its slot is empty; such slots are not filled here.
        if (index < current->mChildren.size()) {
            return nullptr;
        }
        XNode* last = nullptr;
        // Adds dictionaries up to the index: with one element and index 3 it adds three, and the
        // last is the result. The volatile flag is set before AddChild so that adding them does
        // not mark the container dirty.
        while (current->mChildren.size() <= index) {
            last = new XNode(nullptr, TypeDictionary);
            if (markVolatile) {
                last->SetFlag(kVolatile, true);
            }
            current->AddChild(last);
        }
        container = current;
        current = last;
    }
    if ((options & kFindRemove) != 0) {
        // No step was taken, so the path means this node itself and its first parent gives it up.
        // Removal may delete the node, and the result is null whether or not anything was removed.
        if (container == nullptr && !current->mParents.empty()) {
            container = current->mParents.front();
        }
        if (container != nullptr) {
            container->RemoveChild(current);
        }
        return nullptr;
    }
    return current;
}

// Stops at a node that is already dirty, on the rule that its ancestors were marked when it was. A
// volatile node stops the mark too, so changes below it do not reach its parents.
void XNode::MarkDirty()
{
    if (IsDirty() || IsVolatile()) {
        return;
    }
    mFlags |= kDirty;
    for (XNode* parent : mParents) {
        parent->MarkDirty();
    }
}

// Has to cover the whole subtree: a child left dirty would end the next MarkDirty early, and its
// cleaned ancestors would miss the change.
void XNode::ClearDirty()
{
    mFlags &= ~static_cast<std::uint32_t>(kDirty);
    for (XNode* child : mChildren) {
        if (child != nullptr) {
            child->ClearDirty();
        }
    }
}

// Clears any earlier error, so an output has to be opened successfully before this call. The
// result is 0 or a positive error number, also left in the output.
std::int32_t XNode::Write(Output& output, std::uint16_t options) const
{
    output.options = options;
    output.error = 0;
    output.node = this;
    Writer writer(output);
    const bool header = (options & kWriteHeader) != 0;
    if (header) {
        writer.Put(kHeader);
    }
    if (output.error == 0) {
        writer.Node(*this, 0, TypeNone);
    }
    if (header) {
        writer.Put(kTrailer);
    }
    return output.error;
}

XNode::OutputFile::OutputFile(std::string_view path)
    : mWriter(std::make_unique<Platform::AtomicFileWriter>(path))
{
}

XNode::OutputFile::~OutputFile() = default;

std::int32_t XNode::OutputFile::Open()
{
    const int result = mWriter->Begin();
    // The platform's writer reports failures as negative numbers; outputs keep them positive.
    error = result < 0 ? -result : 0;
    return error;
}

void XNode::OutputFile::Write(const char* data, std::size_t length)
{
    if (error != 0) {
        return;
    }
    mBuffer.append(data, length);
    if (mBuffer.size() >= kFileBufferSize) {
        Flush();
    }
}

// The buffer is emptied even after a failure, since the remaining text will not be used.
void XNode::OutputFile::Flush()
{
    if (error == 0 && !mBuffer.empty()) {
        const int result = mWriter->Write(mBuffer.data(), mBuffer.size());
        if (result < 0) {
            error = -result;
        }
    }
    mBuffer.clear();
}

// Flushes what is left and commits only if every step so far succeeded, including the tree walk,
// which records its errors in the same field. Otherwise the new contents are discarded.
std::int32_t XNode::OutputFile::Close()
{
    Flush();
    if (error != 0) {
        mWriter->Discard();
        return error;
    }
    const int result = mWriter->Commit();
    error = result < 0 ? -result : 0;
    return error;
}

std::int32_t XNode::SaveFile(std::string_view path, std::uint16_t options) const
{
    OutputFile output(path);
    if (const std::int32_t error = output.Open(); error != 0) {
        return error;
    }
    const std::int32_t written = Write(output, static_cast<std::uint16_t>(options | kWriteHeader));
    const std::int32_t closed = output.Close();
    return written != 0 ? written : closed;
}

XNode* XNode::LoadFile(std::string_view path, XNode* errorNode)
{
    int result = 0;
    XNode* loaded = LoadFile(path, errorNode, result);
    // A file that does not exist is an ordinary case and is not logged. Malformed XML leaves
    // result at 0 and is logged by Parse instead.
    if (result < 0 && result != -ENOENT)
        WriteStorageLog(ReadErrorLine(path, result));
    return loaded;
}

std::string XNode::ReadErrorLine(std::string_view path, int readError)
{
    // Another account's folder in the way (root's, after a program run
    // with sudo) is named with the command that gives it back.
    const std::string remedy = Platform::UserFolders::OthersInTheWay(std::string(path), -readError);
    return std::string(path) + ": cannot be read: " + Platform::FileHandle::ErrorText(readError, kMaxFileSize) +
           (remedy.empty() ? "" : "; " + remedy);
}

// Null with readError 0 means that the file was read but could not be parsed; a negative readError
// means it could not be read, and errorNode is then left untouched.
XNode* XNode::LoadFile(std::string_view path, XNode* errorNode, int& readError)
{
    std::string text;
    const int result = Platform::FileHandle::ReadAll(path, kMaxFileSize, text);
    readError = result < 0 ? result : 0;
    if (result < 0)
        return nullptr;
    return Parse(text, path, errorNode);
}

// The caller owns the returned tree. On failure the result is null, the reason is logged, and
// errorNode, if given, becomes a string node with the message.
XNode* XNode::Parse(std::string_view text, std::string_view path, XNode* errorNode)
{
    ParseState state;
    state.parser = XML_ParserCreate(nullptr);
    if (state.parser == nullptr) {
        return nullptr;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(state.parser, &OnCharacterData);

    // Expat takes int lengths; larger texts go in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    XML_Status status = XML_STATUS_OK;
    std::size_t offset = 0;
    // The body runs at least once, so an empty text still reaches Expat as a final piece and is
    // reported as an error.
    do {
        const std::size_t length = std::min(kPiece, text.size() - offset);
        const bool last = offset + length == text.size();
        status = XML_Parse(state.parser, text.data() + offset, static_cast<int>(length), last ? 1 : 0);
        offset += length;
    } while (status == XML_STATUS_OK && offset < text.size());

    if (status == XML_STATUS_OK && state.root == nullptr) {
        status = XML_STATUS_ERROR;
    }
    if (status != XML_STATUS_OK) {
        const std::string reason = state.tooDeep
                                       ? "nesting deeper than " + std::to_string(kMaxDepth) + " levels"
                                       : XML_ErrorString(XML_GetErrorCode(state.parser));
        // The line number has to be taken before the parser is freed.
        const unsigned long line = XML_GetCurrentLineNumber(state.parser);
        if (errorNode != nullptr) {
            errorNode->SetString("XML Load Error \"" + reason + "\" line " + std::to_string(line));
        }
        WriteStorageLog((path.empty() ? std::string("XML Load Error") : std::string(path)) + ":" +
                        std::to_string(line) + ": " + reason);
        XML_ParserFree(state.parser);
        state.DeleteAll();
        return nullptr;
    }
    state.ApplyText();
    XML_ParserFree(state.parser);
    state.DeleteOrphans();
    // Building the tree marked its nodes dirty; clearing that makes later marks stand for changes
    // since loading.
    state.root->ClearDirty();
    return state.root;
}

} // namespace KW
