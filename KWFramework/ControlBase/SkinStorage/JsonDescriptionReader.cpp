/*
 * Reads JSON descriptions into the skin model: a whole application, one skin file, or one
 * control-skin file. Each document gets a ReaderContext; ReadSkinItems first fills its name maps,
 * and skins and controls then look names up in them. One JsonLoadState is shared by a document and
 * the control-skin files it leads to, and holds the caches, the marks against endless nesting and
 * the trace of the place being read. Failures travel as exceptions and become E_FAIL and a
 * JsonLoadError at the loading functions.
 */
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/ExpandedControlCount.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/ControlBase/SkinStorage/JsonValueReaders.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace KW {
namespace {

// The state of one document being read.
class ReaderContext : public JsonDescriptionContext {
public:
    // The context keeps a reference to the state, which must outlive it, and takes the document
    // over. A control-skin file gets a context of its own with the same state, so its names stay
    // apart while caches and marks are shared.
    ReaderContext(const WideString& location, JsonLoadState& state, Json document)
        : JsonDescriptionContext(std::u16string(location.GetView())), state(state), document(std::move(document))
    {
    }

    WideString GetLocation() const { return WideString(std::u16string_view(location)); }

    // The place in "controls" of the first element of each class and skin,
    // made on the first lookup.
    const std::map<std::pair<std::string, std::string>, std::size_t>& ControlElementIndex()
    {
        // The flag is set before the scan, so a document without a usable "controls" array is not
        // examined again on later lookups. The index is never rebuilt, so the array must not
        // change once it has been asked for.
        if (!controlElementIndexMade) {
            controlElementIndexMade = true;
            if (JsonHasKey(document, "controls") && document.at("controls").is_array()) {
                const Json& controls = document.at("controls");
                for (std::size_t i = 0; i < controls.size(); ++i) {
                    const Json& element = controls[i];
                    // Elements that cannot be indexed are passed over without an error;
                    // ReadSkinItems walks the same array and reads each element itself.
                    if (!element.is_object())
                        continue;
                    const auto className = element.find("class");
                    const auto skinName = element.find("skin");
                    if (className == element.end() || !className->is_string() || skinName == element.end() ||
                        !skinName->is_string())
                        continue;
                    // A repeated key keeps its first position. ReadSkinItems relies on this to
                    // find doubles: if elements 0 and 3 share class and skin, the index says 0,
                    // and reading element 3 sees that 0 is not 3.
                    controlElementIndex.emplace(std::make_pair(className->get_ref<const std::string&>(),
                                                               skinName->get_ref<const std::string&>()),
                                                i);
                }
            }
        }
        return controlElementIndex;
    }

    // Shared with the contexts of the control-skin files read during the same load, and owned by
    // the function that started the load.
    JsonLoadState& state;
    Json document;
    StringArray suffixList;
    // The control skins of this document that are read completely, under keys without suffixes.
    // Sub-controls that name the same skin get the same object from here.
    ControlSkinMap controlSkinMap;

private:
    std::map<std::pair<std::string, std::string>, std::size_t> controlElementIndex;
    bool controlElementIndexMade = false;
};

using Scope = JsonReadTrace::Scope;
using ControlDescriptorList = std::vector<RCPtr<LControlDescriptor>>;

// A control-skin file that is there and could not be read: why, with the
// place in the file (or in a file it led to) where that was found.
class ControlSkinFileError : public std::runtime_error {
public:
    // The base class is initialised before the member, so the text is taken from the error before
    // the error is moved away.
    explicit ControlSkinFileError(JsonLoadError error) : std::runtime_error(error.ToString()), error(std::move(error)) {}
    JsonLoadError error;
};

// Declared early because ReadExternalControlSkin, further up than the definition, turns a failure
// inside a file into a JsonLoadError.
void FillError(JsonLoadState& state, const std::exception_ptr& failure, JsonLoadError* error);

// The reason, when there is one, follows in parentheses, as in "failed to load control skin: KEY
// (it contains itself)", where KEY is the text form of the key.
[[noreturn]] void ThrowFailedControlSkin(const SkinKey& key, const char* why = nullptr)
{
    std::string message = "failed to load control skin: " + SkinUtils::ToUtf8(key.ToString());
    if (why != nullptr)
        message += std::string(" (") + why + ")";
    ThrowDescriptionError(message);
}

// Marks a control skin as being read for as long as it is.
class ReadingMark {
public:
    // The document pointer keeps elements of different documents apart; a control-skin file is
    // marked with a null pointer. A file and a document's own copy of the same skin can therefore
    // be in reading at once, which the fallback from one to the other needs.
    ReadingMark(JsonLoadState& state, const void* document, const SkinKey& key)
        : mState(state), mEntry(document, key)
    {
        // Both tests come before the insertion. When one raises, the destructor of this mark does
        // not run, so the entry that an outer mark made for the same skin stays in the set.
        if (mState.reading.count(mEntry) != 0)
            ThrowFailedControlSkin(key, "it contains itself");
        // The count covers the whole load, across nested files, since they share the state. It
        // bounds the recursion depth even when no skin repeats.
        if (mState.reading.size() >= kMaxControlSkinsInReading) {
            const std::string why = "more than " + std::to_string(kMaxControlSkinsInReading) + " control skins nested";
            ThrowFailedControlSkin(key, why.c_str());
        }
        mState.reading.insert(mEntry);
    }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;
    ~ReadingMark() { mState.reading.erase(mEntry); }

private:
    JsonLoadState& mState;
    std::pair<const void*, SkinKey> mEntry;
};

// Returns the reference it was given, so the value must outlive its use by the caller. The message
// names no key; the place comes from the scope the caller has open.
const Json& RequireArray(const Json& value)
{
    if (!value.is_array())
        ThrowDescriptionError("array expected");
    return value;
}

Json ParseBytes(const std::vector<std::uint8_t>& bytes)
{
    return ParseJsonDocument(bytes.data(), bytes.size());
}

// Whole file bytes of a control-skin file; raises "failed to read file" and
// the reason.
std::vector<std::uint8_t> ReadFileBytes(const WideString& path)
{
    std::vector<std::uint8_t> bytes;
    // A path that begins with "::" stands for a resource of the program, and a control skin read
    // through this function has to be a file.
    if (path.GetView().starts_with(u"::"))
        throw std::runtime_error("failed to read file: not a file");
    std::string why;
    if (Failed(LoadFileOrResource(path, WideString(u"KWJSON"), bytes, &why)))
        throw std::runtime_error("failed to read file: " + why);
    return bytes;
}

// Reads the file a resolver found; on failure error says why (the file
// name, and "no such file" when the resolver found none).
// Whether a skin file of that name is there to be read: a file below the
// location, or a resource of the program for "::".
bool EditorSkinFilePresent(const WideString& location, const WideString& fileName)
{
    const WideString path = ResolveSkinFilePath(location, fileName);
    // An empty path is how the resolver says that it found nothing.
    if (path.IsEmpty())
        return false;
    const WideString resource = GetResourceNameFromPath(path);
    // No resource name means that the path is that of a file, and the resolver has found it. A
    // resource is loaded just to learn whether it exists; its data and size are not used.
    if (resource.IsEmpty())
        return true;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    return Succeeded(LoadModuleResource(resource, WideString(u"KWJSON"), data, size));
}

bool ReadResolvedFile(const WideString& path, const WideString& fileName, std::vector<std::uint8_t>& bytes,
                      JsonLoadError* error)
{
    // This text stays when the path is empty, because the load is then skipped. In that case the
    // error names the file that was asked for instead of a path.
    std::string why = "no such file";
    if (!path.IsEmpty() && Succeeded(LoadFileOrResource(path, WideString(u"KWJSON"), bytes, &why)))
        return true;
    // The caller may pass null when it does not need the reason; the result is false either way.
    if (error != nullptr)
        *error = JsonLoadError{SkinUtils::ToUtf8(path.IsEmpty() ? fileName : path), "", why};
    return false;
}

RCPtr<LColorizer> ReadColorizerElement(const Json& element, WideString& name)
{
    const ColorizerRecord record = ReadColorizerRecord(element, ColorizerName::Read);
    // The name goes back to ReadItemArray, which enters the colorizer under the name the file used
    // for it.
    name = record.name;
    return MakeColorizerFromRecord(record);
}

// Reads the file name and position of an image or a mask; the two differ in the keys and messages
// passed in. The size is that of the part, so image and mask cover equal areas.
ImageSource ResolveImage(ReaderContext& context, const Json& element, const char* fileKey, const char* xKey,
                         const char* yKey, std::int32_t width, std::int32_t height, const char* emptyMessage,
                         const char* missingMessage)
{
    const WideString fileName = ReadJsonText(element, fileKey);
    Scope scope(context.state.trace, fileKey);
    // An empty name and a name that leads to no file are told apart, so the caller supplies a
    // message for each.
    if (fileName.IsEmpty())
        ThrowDescriptionError(emptyMessage);
    ImageSource image;
    image.fileName = ResolveImageFilePath(context.GetLocation(), fileName);
    if (image.fileName.IsEmpty())
        ThrowDescriptionError(missingMessage);
    image.x = ReadJsonInteger(element, xKey);
    image.y = ReadJsonInteger(element, yKey);
    image.width = width;
    image.height = height;
    return image;
}

// Builds one part from an image, a colorizer or both, with an optional mask. It looks the
// colorizer up by name, so the colorizers of the document must have been read before.
RCPtr<LVisualPartDescriptor> ReadPartElement(ReaderContext& context, const Json& element, WideString& name)
{
    name = ReadJsonText(element, "name");
    const std::int32_t width = ReadJsonInteger(element, "width");
    const std::int32_t height = ReadJsonInteger(element, "height");
    std::int32_t resize = 0;
    // The keyword reader gets the first try on the JSON value. What it does not take is read as
    // text and parsed within the "resize" scope, so that a parse error carries that place.
    if (!JsonHasKey(element, "resize") || !ReadResizeKeyword(element.at("resize"), resize)) {
        const WideString resizeText = ReadJsonText(element, "resize");
        Scope scope(context.state.trace, "resize");
        resize = ParseResizeType(resizeText);
    }
    ImageSource image;
    if (JsonHasKey(element, "imageFile"))
        image = ResolveImage(context, element, "imageFile", "imageLocX", "imageLocY", width, height,
                             "'imageFile' is defined but empty", "image file could not be found");
    RCPtr<LColorizer> colorizer;
    WideString colorizerName;
    // The key may be left out, but a name that is given must be known; a wrong one raises instead
    // of giving a part without its colorizer.
    if (ReadOptionalJsonText(element, "colorizer", colorizerName)) {
        const auto found = context.colorizerMap.find(colorizerName);
        if (found == context.colorizerMap.end()) {
            Scope scope(context.state.trace, "colorizer");
            ThrowDescriptionError("colorizer not found");
        }
        colorizer = found->second;
    }
    // An image alone or a colorizer alone is enough. Past this test, a part without an image
    // surely has a colorizer, which the second branch below depends on.
    if (!colorizer && image.fileName.IsEmpty())
        ThrowDescriptionError("neither 'colorizer' nor 'imageFile' is defined");
    // Stands when the file gives no value.
    float alpha = 1.0f;
    ReadOptionalJsonReal(element, "colorizerAlphaMod", alpha);
    ImageSource mask;
    if (JsonHasKey(element, "maskFile"))
        mask = ResolveImage(context, element, "maskFile", "maskLocX", "maskLocY", width, height,
                            "'maskFile' is defined but empty", "mask file could not be found");

    RCPtr<LVisualPartDescriptor> part;
    // An image decides the kind of part, and a colorizer is then an addition to it. Without an
    // image the part is made from the colorizer, and its width and height are passed directly as
    // there is no image to carry them.
    if (!image.fileName.IsEmpty()) {
        // An explicit name is tried first. When that gives null, or the name is automatic, the
        // part is made from its contents alone. ReadItemArray still enters it under the name in
        // the file, so references within the document find it whatever the object itself is
        // called.
        if (!IsAutomaticName(name))
            part = MakeNamedPartFromImage(name, image, resize, colorizer, alpha, mask);
        if (!part)
            part = MakePartFromImage(image, resize, colorizer, alpha, mask);
    } else {
        if (!IsAutomaticName(name))
            part = MakeNamedPartFromColorizer(name, colorizer, width, height, resize, alpha, mask);
        if (!part)
            part = MakePartFromColorizer(colorizer, width, height, resize, alpha, mask);
    }
    return part;
}

// The caller chooses the message and opens the scope, so that the error names both the role of the
// missing part and the place of the reference.
RCPtr<LVisualPartDescriptor> FindPart(ReaderContext& context, const WideString& name, const char* message)
{
    const auto found = context.partMap.find(name);
    if (found == context.partMap.end())
        ThrowDescriptionError(message);
    return found->second;
}

// Builds a list from parts that are looked up by name, so the parts of the document must be in the
// map already. The order of the file is kept, as element i goes into slot i.
RCPtr<LNonClientList> ReadNonClientListElement(ReaderContext& context, const Json& element, WideString& name)
{
    name = ReadJsonText(element, "name");
    // Opened before the array is fetched, so that a missing "parts" key, for which at raises, is
    // reported at this place.
    Scope partsScope(context.state.trace, "parts");
    const Json& parts = RequireArray(element.at("parts"));
    // The array is made at its full length at once: it grows by single
    // slots, so appending to it moved the slots read so far again and again.
    ConstRCPtrArray<LDockedPart> docked(static_cast<std::uint32_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Scope scope(context.state.trace, i);
        const DockedPartRecord record = ReadDockedPartRecord(parts[i]);
        RCPtr<LVisualPartDescriptor> part;
        {
            // The scope ends with the lookup, so an error from the rest of the element is not
            // placed under "name".
            Scope nameScope(context.state.trace, "name");
            part = FindPart(context, record.partName, "part not found");
        }
        DockedPartLayout layout;
        layout.sideMask = record.offsetMask;
        layout.left = record.left;
        layout.top = record.top;
        layout.right = record.right;
        layout.bottom = record.bottom;
        // A size counts when it is given and above zero. A width of 24 gives hasWidth true and 24;
        // a width of 0 or -5 gives hasWidth false and 0, the same as a record without a width.
        layout.hasWidth = record.hasWidth && record.width > 0;
        layout.width = layout.hasWidth ? record.width : 0;
        layout.hasHeight = record.hasHeight && record.height > 0;
        layout.height = layout.hasHeight ? record.height : 0;
        docked.GetAt(static_cast<std::uint32_t>(i)) = ConstRCPtr<LDockedPart>(MakeDockedPart(part, layout));
    }
    RCPtr<LNonClientList> list;
    // As with parts, a null result for an explicit name leads to a list made from the contents
    // alone.
    if (!IsAutomaticName(name))
        list = MakeNamedNonClientList(name, docked);
    if (!list)
        list = MakeNonClientList(docked);
    return list;
}

// Joins a client part, which is required, with an optional non-client list and an optional text
// placement. It looks parts and lists up by name, so it can run only after both maps are filled.
RCPtr<LLookDescriptor> ReadLookElement(ReaderContext& context, const Json& element, WideString& name)
{
    name = ReadJsonText(element, "name");
    RCPtr<LDockedPart> clientPart;
    {
        Scope scope(context.state.trace, "clientPart");
        const ClientPartRecord record = ReadClientPartRecord(element.at("clientPart"));
        // The scope is nested in that of "clientPart", so a part that is not found is reported at
        // the name inside that object.
        Scope nameScope(context.state.trace, "name");
        DockedPartLayout layout;
        // The side mask is fixed to all four sides here; the record supplies the part name and the
        // four offsets.
        layout.sideMask = kDockLeft | kDockTop | kDockRight | kDockBottom;
        layout.left = record.left;
        layout.top = record.top;
        layout.right = record.right;
        layout.bottom = record.bottom;
        clientPart = MakeDockedPart(FindPart(context, record.partName, "part not found"), layout);
    }
    RCPtr<LNonClientList> nonClientList;
    WideString listName;
    if (ReadOptionalJsonText(element, "nonClientList", listName)) {
        const auto found = context.nonClientListMap.find(listName);
        // A look without the key has no list, while a name that is not in the map ends the reading
        // of the look.
        if (found == context.nonClientListMap.end()) {
            Scope scope(context.state.trace, "nonClientList");
            ThrowDescriptionError("non-client list not found");
        }
        nonClientList = found->second;
    }
    RCPtr<LLookTextDescriptor> text;
    // Without the key, text stays null and is passed on as such, so a look may have no text
    // placement.
    if (JsonHasKey(element, "text")) {
        Scope scope(context.state.trace, "text");
        const TextPlacementRecord record = ReadTextPlacementRecord(element.at("text"));
        RCPtr<LVisualPartDescriptor> part;
        {
            Scope partScope(context.state.trace, "part");
            part = FindPart(context, record.partName, "text foreground client part not found");
        }
        LookTextBox box;
        // The start and end values of the file become the near and far edges of the box. Each edge
        // has a relative and an absolute share, for x and y alike.
        box.xNearRelative = record.xRelStart;
        box.xNearAbsolute = record.xAbsStart;
        box.xFarRelative = record.xRelEnd;
        box.xFarAbsolute = record.xAbsEnd;
        box.xAlignment = record.xAlignment;
        box.yNearRelative = record.yRelStart;
        box.yNearAbsolute = record.yAbsStart;
        box.yFarRelative = record.yRelEnd;
        box.yFarAbsolute = record.yAbsEnd;
        box.yAlignment = record.yAlignment;
        text = RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, part, nullptr));
    }
    RCPtr<LLookDescriptorBase> look;
    // The explicit name belongs to the base look. The entry returned below is wrapped around that
    // base look, whichever of the two ways made it.
    if (!IsAutomaticName(name))
        look = MakeNamedLookDescriptorBase(name, clientPart, nonClientList, text);
    if (!look)
        look = MakeLookDescriptorBase(clientPart, nonClientList, text);
    return LLookDescriptor::Create(look);
}

// Whether the text of the key, as the file holds it, has a NUL character:
// a wide text ends at its first NUL, so two such names would be saved as one.
bool RawTextHoldsNul(const Json& object, const char* key)
{
    // A value that is no object, a missing key and a value that is no string all give false
    // without raising. They are left to the reader of the value, whose error is about the real
    // problem.
    if (!object.is_object())
        return false;
    const auto value = object.find(key);
    return value != object.end() && value->is_string() &&
           value->get_ref<const std::string&>().find('\0') != std::string::npos;
}

// Reads the items of one array into the document's name map. A name may
// stand once in a document: a second item of the same name, or a name with a
// NUL character (which files cannot keep apart from the text before it), is
// refused at its place rather than dropped or merged.
template <class Map, class ReadElement>
void ReadItemArray(ReaderContext& context, const Json& object, const char* key, const char* kind, Map& map,
                   ReadElement read)
{
    // An absent array is the same as an empty one, so a document lists just the kinds of items it
    // has.
    if (!JsonHasKey(object, key))
        return;
    Scope scope(context.state.trace, key);
    const Json& array = RequireArray(object.at(key));
    for (std::size_t i = 0; i < array.size(); ++i) {
        Scope elementScope(context.state.trace, i);
        // The name is looked at in the file's own text: a wide text ends at
        // its first NUL.
        const Json& element = array[i];
        // Tested before the item is made, so a refused name makes no object.
        if (RawTextHoldsNul(element, "name"))
            ThrowDescriptionError(std::string("a ") + kind + " name holds a NUL character");
        WideString name;
        // The reader returns the item and fills in the name it stands under in the file, which may
        // differ from the name the object carries.
        auto item = read(element, name);
        if (HoldsNulCharacter(name))
            ThrowDescriptionError(std::string("a ") + kind + " name holds a NUL character");
        // The result of emplace shows the double: the first item stays in the map, and the error
        // is raised within the scope of the second.
        if (!map.emplace(name, item).second)
            ThrowDescriptionError(std::string("the ") + kind + " \"" + SkinUtils::ToUtf8(name) +
                                  "\" is defined twice");
    }
}

// A control skin is known by its class and skin name, which files cannot
// keep apart from the text before a NUL.
void RefuseNulInControlSkinName(const Json& object)
{
    if (RawTextHoldsNul(object, "class") || RawTextHoldsNul(object, "skin"))
        ThrowDescriptionError("a control skin name holds a NUL character");
}

// Declared here because the reading is recursive: a control skin holds sub-controls, a sub-control
// names a control skin, and that may be another element of the same document or a file of its own.
RCPtr<LSkinDescriptor> ReadControlSkinBody(ReaderContext& context, const Json& element, const WideString& className,
                                           const WideString& skinName, bool sortSubControls);
// Declared early for ReadExternalControlSkin, which reads the items of a control-skin file as
// those of any other document.
void ReadSkinItems(ReaderContext& context, const Json& object);

// Finds a control skin in the "controls" of this document and reads it on first use, so an element
// may refer to one that stands after it. Null when the document has none of that class and name.
RCPtr<LSkinDescriptor> FindInternalControlSkin(ReaderContext& context, const WideString& className,
                                               const WideString& skinName)
{
    SkinKey key{className, skinName, {}};
    // Skins read before are shared, so two sub-controls with the same class and skin get one
    // object.
    const auto known = context.controlSkinMap.find(key);
    if (known != context.controlSkinMap.end())
        return known->second;
    const auto& index = context.ControlElementIndex();
    const auto element = index.find(std::make_pair(SkinUtils::ToUtf8(className), SkinUtils::ToUtf8(skinName)));
    if (element == index.end())
        return RCPtr<LSkinDescriptor>();
    const std::size_t i = element->second;
    // The element is read where it stands in the document.
    JsonReadTrace::FileScope place(context.state.trace, context.state.trace.GetCurrentFile(),
                                   {"controls", std::to_string(i)});
    // The mark makes a skin that reaches itself through its sub-controls raise an error instead of
    // recursing without end. It uses the same document pointer as ReadSkinItems, so the loop is
    // found whichever of the two began the reading.
    ReadingMark mark(context.state, &context, key);
    RCPtr<LSkinDescriptor> skin =
        ReadControlSkinBody(context, context.document.at("controls")[i], className, skinName, true);
    // Entered after the whole body is read, so the map never holds a half-read skin. The key may
    // be moved from, since the mark keeps its own copy.
    context.controlSkinMap.emplace(std::move(key), skin);
    return skin;
}

// Declared early because a control-skin file hands its items over as soon as it has been read.
void KeepItems(const ReaderContext& context, DescriptionItems& items);

RCPtr<LSkinDescriptor> ReadExternalControlSkin(ReaderContext& context, const WideString& className,
                                               const WideString& skinName, StringArray& suffixes,
                                               WideString* foundPath = nullptr);
RCPtr<LSkinDescriptor> CopyExternalSkin(const RCPtr<LSkinDescriptor>& cached);

// The description's own copy of a control skin whose file is there but could
// not be read stands in for it, kept in a file of its own: the file is told
// once, on the log, and noted with the text a save would write for the copy
// as loaded, so that a save leaves the file alone until the skin is edited.
RCPtr<LSkinDescriptor> TakeDescriptionCopy(ReaderContext& context, const RCPtr<LSkinDescriptor>& internal,
                                           const WideString& className, const WideString& skinName,
                                           const WideString& path, const JsonLoadError& why)
{
    // The document's own object stays as it is, and the descriptor gets a copy that is marked as
    // kept in a file. The key records which file the copy stands for.
    RCPtr<LSkinDescriptor> copy = CopyExternalSkin(internal);
    copy->SetReadFileKey(className, skinName);
    HeldSkinFile& held = context.state.controlSkinFiles[{className, skinName}];
    // Looking the key up made an empty record if there was none. A path in it means that this skin
    // was noted earlier in the load, so neither the log line nor the text is made again.
    if (!held.path.IsEmpty())
        return copy;
    held.path = path;
    held.fileOf = {className, skinName};
    held.unreadReason = why.ToString();
    try {
        // The writer gets a key set and a file list of its own that end with this block. The text
        // it returns is kept, and files it would have queued are not written.
        std::set<SkinKey> savedKeys;
        std::vector<PendingJsonFile> files;
        JsonWriterContext writer(context.location, 0, &savedKeys, &files);
        held.textAsLoaded = SerializeJsonDocument(WriteControlSkinFileJson(writer, copy));
    } catch (...) {
        // A copy the writer cannot write counts as edited: a save that
        // gets past it writes it and keeps the file aside.
        held.textAsLoaded.clear();
    }
    std::ostream& log = DebugLog::GetInstance().GetNarrowStream();
    log << "The control skin \"" << SkinUtils::ToUtf8(SkinKey{className, skinName, {}}.ToString())
        << "\" is taken from the description's own copy: its file ";
    // The reason belongs to another file when the failure lay in one that this file led to. The
    // path of this control skin's file is then put before it, so that the log line has both.
    if (why.file != SkinUtils::ToUtf8(path))
        log << SkinUtils::ToUtf8(path) << " ";
    log << "could not be read: " << held.unreadReason << std::endl;
    return copy;
}

// The description's own copy of a control skin whose file is not there
// stands in for it, still kept in a file of its own, so that a save writes
// the file from it. The file a save would write is told once, on the log,
// where there is a skin folder to look in: without one no file is ever
// found. A folder in the file's place is told as one: the save cannot
// write the file until it goes.
// Why a control skin kept in a file of its own has none to read: where its
// file belongs, and that nothing is there or a folder is. Empty without a
// skin folder, where no file is looked for.
std::string WhyNoControlSkinFile(const WideString& className, const WideString& skinName)
{
    if (!SkinUtils::SkinFolderExists())
        return std::string();
    // Class and skin name are each made fit for a file name and then joined as folder and file:
    // skins folder, class, skin name with the skin extension.
    WideString name = MakeSafeFileName(skinName);
    name.Append(WideString(SkinPathNames::kSkinDotExtension));
    const WideString path =
        SkinUtils::JoinPath(SkinUtils::JoinPath(SkinUtils::GetAppSkinsFolder(), MakeSafeFileName(className)), name);
    // This function is called after the search found no file to read, so something that does exist
    // at the path is told as a folder.
    if (File::PathExists(path))
        return SkinUtils::ToUtf8(path) + ", where its file belongs, is a folder";
    return "its file " + SkinUtils::ToUtf8(path) + " is missing";
}

RCPtr<LSkinDescriptor> TakeCopyForMissingFile(ReaderContext& context, const RCPtr<LSkinDescriptor>& internal,
                                              const WideString& className, const WideString& skinName)
{
    RCPtr<LSkinDescriptor> copy = CopyExternalSkin(internal);
    // The folder is tested first, so without one nothing is entered in the set. The insertion
    // succeeds once for each class and skin, which limits the log to one line for each in a load,
    // while every caller still gets its copy.
    if (!SkinUtils::SkinFolderExists() || !context.state.missingControlSkinFiles.insert({className, skinName}).second)
        return copy;
    DebugLog::GetInstance().GetNarrowStream()
        << "The control skin \"" << SkinUtils::ToUtf8(SkinKey{className, skinName, {}}.ToString())
        << "\" is taken from the description's own copy: " << WhyNoControlSkinFile(className, skinName) << std::endl;
    return copy;
}

// Builds the table in a local map and makes the object at the end, so an error halfway leaves no
// partial table behind.
RCPtr<LStringTable> ReadStringTable(ReaderContext& context, const Json& value)
{
    const Json& entries = RequireArray(value);
    StringTableMap map;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Scope scope(context.state.trace, i);
        const Json& entry = entries[i];
        if (RawTextHoldsNul(entry, "id"))
            ThrowDescriptionError("a string id holds a NUL character");
        const WideString id = ReadJsonText(entry, "id");
        // Refused before the texts are read. The scope is opened just for the error, to place it
        // at the "id" key of the second entry.
        if (map.count(id) != 0) {
            Scope idScope(context.state.trace, "id");
            ThrowDescriptionError("the string \"" + SkinUtils::ToUtf8(id) + "\" is defined twice");
        }
        WideString help;
        // The help text is optional and stays empty without the key, while "strings" must be
        // there, since at raises without it.
        ReadOptionalJsonText(entry, "help", help);
        Scope stringsScope(context.state.trace, "strings");
        const Json& strings = entry.at("strings");
        if (!strings.is_array())
            throw JsonDescriptionError(302, std::string("type must be array, but is ") + strings.type_name());
        std::map<std::uint32_t, WideString> texts;
        for (std::size_t s = 0; s < strings.size(); ++s) {
            Scope stringScope(context.state.trace, s);
            const std::uint32_t language = ReadJsonUnsigned(strings[s], "lcid");
            // Each language may have one text for a string. If two elements both give lcid 9, the
            // second emplace fails and the error names the language and the string.
            if (!texts.emplace(language, ReadJsonText(strings[s], "text")).second)
                ThrowDescriptionError("the text of language " + std::to_string(language) + " of the string \"" +
                                      SkinUtils::ToUtf8(id) + "\" is defined twice");
        }
        map.emplace(id, StringTableEntry(help, std::move(texts)));
    }
    return MakeStringTable(map);
}

// Reads each parameter as an id, a type word and a value. The value is kept as the text in the
// file whatever the type is; no check of the value against the type is made here.
RCPtr<LCreateParamTable> ReadCreateParams(ReaderContext& context, const Json& value)
{
    const Json& entries = RequireArray(value);
    RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Scope scope(context.state.trace, i);
        const Json& entry = entries[i];
        const WideString id = ReadJsonText(entry, "id");
        const WideString typeText = ReadJsonText(entry, "type");
        // The words map to the codes 0 to 3: bool, integer, real, string. They are compared
        // exactly, so another spelling such as "Bool" ends in the last branch, which raises, and
        // SetEntry is never reached without a code.
        std::int32_t type;
        if (typeText == u"bool")
            type = 0;
        else if (typeText == u"integer")
            type = 1;
        else if (typeText == u"real")
            type = 2;
        else if (typeText == u"string")
            type = 3;
        else {
            Scope typeScope(context.state.trace, "type");
            ThrowDescriptionError("unexpected create param type value");
        }
        table->SetEntry(id, ReadJsonText(entry, "value"), type);
    }
    return table;
}

// Fills in one axis from the four objects "position", "size", "minSize" and "maxSize". All four
// must be present, as at raises for a missing one, and each is read within its own scope.
void ReadAxis(ReaderContext& context, const Json& axisObject, LLayoutDescriptor::Axis& axis)
{
    {
        Scope scope(context.state.trace, "position");
        const Json& position = axisObject.at("position");
        axis.position.anchor = ReadJsonReal(position, "anchor");
        axis.position.docked = ReadJsonBool(position, "docked");
        axis.position.relOffset = ReadJsonReal(position, "relOffset");
        axis.position.absOffset = ReadJsonInteger(position, "absOffset");
        // The role tells the parser what the reference is used for; position, size and size limits
        // each pass their own.
        const LayoutReference reference =
            ParseLayoutReference(LayoutReferenceRole::Position, ReadJsonText(position, "reference"));
        axis.position.kind = reference.kind;
        axis.position.name = reference.name;
    }
    {
        Scope scope(context.state.trace, "size");
        const Json& size = axisObject.at("size");
        axis.size.relOffset = ReadJsonReal(size, "relOffset");
        axis.size.absOffset = ReadJsonInteger(size, "absOffset");
        const LayoutReference reference = ParseLayoutReference(LayoutReferenceRole::Size, ReadJsonText(size, "reference"));
        axis.size.kind = reference.kind;
        axis.size.name = reference.name;
    }
    // The two limits have the same form, so one loop reads both through pointers into the axis.
    const std::pair<const char*, SizeLimitSpec*> limits[] = {{"minSize", &axis.minSize}, {"maxSize", &axis.maxSize}};
    for (const auto& [key, target] : limits) {
        Scope scope(context.state.trace, key);
        const Json& limitObject = axisObject.at(key);
        SizeLimitSpec& limit = *target;
        limit.relOffset = ReadJsonReal(limitObject, "relOffset");
        limit.absOffset = ReadJsonInteger(limitObject, "absOffset");
        const LayoutReference reference =
            ParseLayoutReference(LayoutReferenceRole::SizeLimit, ReadJsonText(limitObject, "reference"));
        // A limit keeps a flag rather than the kind: any kind other than 0 counts as a reference
        // by name.
        limit.named = reference.kind != 0;
        limit.name = reference.name;
    }
}

// Both placements are required. The lOrder read here is what ReadControlSkinBody later sorts the
// sub-controls of a document's control skins by.
RCPtr<LLayoutDescriptor> ReadLayout(ReaderContext& context, const Json& value)
{
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    layout->clip = ReadJsonBool(value, "clip");
    layout->zOrder = ReadJsonInteger(value, "zOrder");
    layout->tabStop = ReadJsonInteger(value, "tabStop");
    layout->visible = ReadJsonBool(value, "visible");
    layout->lOrder = ReadJsonInteger(value, "lOrder");
    {
        Scope scope(context.state.trace, "xPlacement");
        ReadAxis(context, value.at("xPlacement"), layout->x);
    }
    {
        Scope scope(context.state.trace, "yPlacement");
        ReadAxis(context, value.at("yPlacement"), layout->y);
    }
    return layout;
}

// Reads one control: finds its skin, then adds string table, creation parameters, font and layout.
// The skin comes from its own file when storage is "external", and from the "controls" of the
// document when it is not, or when the file gives none. The owner names are those of the skin that
// contains the control.
RCPtr<LControlDescriptor> ReadControlEntry(ReaderContext& context, const Json& entry, const WideString& ownerClass,
                                           const WideString& ownerSkin)
{
    RefuseNulInControlSkinName(entry);
    const WideString name = ReadJsonText(entry, "name");
    const WideString className = ReadJsonText(entry, "class");
    const WideString skinName = ReadJsonText(entry, "skin");
    // Without the key the control counts as internal. A word other than "external" and "internal"
    // is refused rather than taken for one of them.
    bool external = false;
    WideString storage;
    if (ReadOptionalJsonText(entry, "storage", storage)) {
        if (storage == u"external") {
            external = true;
        } else if (!(storage == u"internal")) {
            Scope storageScope(context.state.trace, "storage");
            ThrowDescriptionError("unexpected component storage type: ", storage);
        }
    }

    // Without a file, or with one that could not be read, the "controls"
    // arrays stand in for it and the skin stays kept in a file of its own;
    // a file that is there and could not be read is told, and ends the load
    // when nothing stands in for it.
    RCPtr<LSkinDescriptor> skin;
    std::optional<JsonLoadError> unreadFile;
    WideString filePath;
    bool fileMissing = false;
    if (external) {
        try {
            // The search takes the suffixes by a reference it may change, so it gets a copy and
            // the list in the context stays the same for the next control.
            StringArray suffixes = context.suffixList;
            skin = ReadExternalControlSkin(context, className, skinName, suffixes, &filePath);
            // Null without an exception means that there is no file. The path stays empty then,
            // whereas after a failure to read it is already set.
            fileMissing = !skin;
        } catch (const ControlSkinFileError& failure) {
            unreadFile = failure.error;
        } catch (...) {
            // Not the file's fault: the skin is being read already, or too
            // many are.
            context.state.trace.ClearPlace();
            skin = RCPtr<LSkinDescriptor>();
        }
    }
    // Runs for an internal control and also after any of the three failures above: no file, an
    // unreadable file, or a skin that is in reading already.
    if (!skin)
        skin = FindInternalControlSkin(context, className, skinName);
    if (!skin) {
        // Raised again with the error it came with, so the report names the place in the file that
        // failed and not the control that referred to it.
        if (unreadFile)
            throw ControlSkinFileError(*unreadFile);
        // Kept in a file of its own that is not there: the load says where
        // the file belongs and what is there instead.
        const std::string why = fileMissing ? WhyNoControlSkinFile(className, skinName) : std::string();
        ThrowFailedControlSkin(SkinKey{className, skinName, {}}, why.empty() ? nullptr : why.c_str());
    }
    // At most one of the two applies, since an exception leaves fileMissing false. A skin that was
    // read from its file passes through unchanged.
    if (unreadFile)
        skin = TakeDescriptionCopy(context, skin, className, skinName, filePath, *unreadFile);
    else if (fileMissing)
        skin = TakeCopyForMissingFile(context, skin, className, skinName);

    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(className, name, ownerClass, ownerSkin));
    descriptor->SetSkin(skin);
    // The descriptor may hold its own copy of the skin, which is stored
    // where the skin is.
    const RCPtr<LSkinDescriptor>& own = descriptor->GetSkin();
    if (own && own.Get() != skin.Get())
        own->CopyStorage(*skin);
    if (JsonHasKey(entry, "stringTable")) {
        Scope scope(context.state.trace, "stringTable");
        descriptor->SetStringTable(ReadStringTable(context, entry.at("stringTable")));
    }
    if (JsonHasKey(entry, "createParams")) {
        Scope scope(context.state.trace, "createParams");
        descriptor->SetCreateParams(ReadCreateParams(context, entry.at("createParams")));
    }
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    // Holds when the entry has no "font" object, and also when the object does not say; the font
    // then keeps the values it was created with.
    bool inherits = true;
    if (JsonHasKey(entry, "font")) {
        Scope scope(context.state.trace, "font");
        const Json& fontObject = entry.at("font");
        ReadOptionalJsonBool(fontObject, "inheritsFromParent", inherits);
        bool relative = false;
        // Each setter runs only when its key is present, so values missing in the file stay as
        // Create left them.
        if (ReadOptionalJsonBool(fontObject, "sizeIsRelative", relative))
            font->SetSizeRelative(relative);
        WideString family;
        if (ReadOptionalJsonText(fontObject, "family", family))
            font->SetFamily(family);
        float size = 0.0f;
        if (ReadOptionalJsonReal(fontObject, "size", size))
            font->SetSize(size);
        std::int32_t style = 0;
        if (ReadOptionalJsonInteger(fontObject, "style", style))
            font->SetStyle(style);
        std::int32_t overflow = 0;
        // The same variable serves both directions; it is used only after a successful read, so
        // the x value is not carried over to y.
        if (ReadOptionalJsonTextOverflow(fontObject, "xOverflow", overflow))
            font->SetXOverflow(overflow);
        if (ReadOptionalJsonTextOverflow(fontObject, "yOverflow", overflow))
            font->SetYOverflow(overflow);
    }
    RCPtr<LFontDescriptor> copy;
    font->Clone(copy);
    descriptor->SetFont(copy);
    descriptor->SetFontInheritsFromParent(inherits);
    {
        Scope scope(context.state.trace, "layout");
        // Unlike the font, the layout is required: at raises when the key is missing. The sorting
        // in ReadControlSkinBody counts on each descriptor having one.
        descriptor->SetLayoutDescriptor(ReadLayout(context, entry.at("layout")));
    }
    return descriptor;
}

// Returns the controls in the order of the file. Whether they are sorted or given identifiers is
// left to the caller.
ControlDescriptorList ReadControlEntries(ReaderContext& context, const Json& value, const WideString& ownerClass,
                                         const WideString& ownerSkin)
{
    const Json& entries = RequireArray(value);
    ControlDescriptorList list;
    list.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Scope scope(context.state.trace, i);
        list.push_back(ReadControlEntry(context, entries[i], ownerClass, ownerSkin));
    }
    return list;
}

RCPtr<LookDescriptorList> ReadLookList(ReaderContext& context, const Json& object)
{
    // The key itself is required. The scope is open when at raises, so that a missing list is
    // reported at "lookList".
    Scope scope(context.state.trace, "lookList");
    const Json& names = RequireArray(object.at("lookList"));
    // Made at its full length, a null entry in every slot: the list grows by
    // single slots, so appending moved the entries read so far again and
    // again.
    RCPtr<LookDescriptorList> looks(new LookDescriptorList(static_cast<std::uint32_t>(names.size())));
    for (std::size_t i = 0; i < names.size(); ++i) {
        Scope elementScope(context.state.trace, i);
        // A null keeps its place in the list. For ["A", null, "B"] the result has three slots, the
        // middle one null, so B stays at position 2.
        if (names[i].is_null())
            continue;
        // Names are looked up in this document's looks, so ReadSkinItems must have read them
        // before a control skin is read.
        const auto found = context.lookMap.find(JsonToText(names[i]));
        if (found == context.lookMap.end())
            ThrowDescriptionError("look not found");
        looks->GetAt(static_cast<std::uint32_t>(i)) = found->second;
    }
    return looks;
}

void SetSubControls(LSkinDescriptor& skin, const ControlDescriptorList& list)
{
    SubControlList subControls(0, static_cast<std::uint32_t>(list.size()));
    for (const RCPtr<LControlDescriptor>& descriptor : list)
        subControls.Add(descriptor);
    // The skin can refuse the list. The result is turned into an exception here, so that the load
    // ends or falls back as with other control-skin errors instead of going on without the
    // sub-controls.
    if (Failed(skin.SetSubControls(subControls))) {
        ThrowFailedControlSkin(SkinKey{skin.GetClassName(), skin.GetSkinName(), {}},
                               "its sub-controls nest too deeply or contain it");
    }
}

// Reads the looks and sub-controls of one control skin, for elements of "controls" and for
// control-skin files alike. The class and skin name come from the caller and not from the element.
RCPtr<LSkinDescriptor> ReadControlSkinBody(ReaderContext& context, const Json& element, const WideString& className,
                                           const WideString& skinName, bool sortSubControls)
{
    RCPtr<LookDescriptorList> looks = ReadLookList(context, element);
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(skinName, className, RCPtr<LControlIdentifier>()));
    skin->SetLooks(looks);
    if (JsonHasKey(element, "subControls")) {
        Scope scope(context.state.trace, "subControls");
        ControlDescriptorList list = ReadControlEntries(context, element.at("subControls"), className, skinName);
        // Skins within a document are sorted. Those from a file of their own keep the order of the
        // file, and each sub-control gets an identifier made of class, skin and instance name.
        if (sortSubControls) {
            // The sort is stable, so equal values keep the order of the file: controls A, B, C
            // with lOrder 2, 1, 1 become B, C, A.
            std::stable_sort(list.begin(), list.end(),
                             [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                                 return a->GetLayout()->lOrder < b->GetLayout()->lOrder;
                             });
        } else {
            for (RCPtr<LControlDescriptor>& descriptor : list)
                descriptor->SetIdentifier(MakeControlIdentifier(className, skinName, descriptor->GetInstanceName()));
        }
        SetSubControls(*skin, list);
    }
    return skin;
}

RCPtr<LSkinDescriptor> CopyExternalSkin(const RCPtr<LSkinDescriptor>& cached)
{
    RCPtr<LSkinDescriptor> copy = cached->Clone(WideString(), false);
    // Set on the copy because the source may be a skin from the document's own "controls", which
    // stands in for a file and has to be kept as one.
    copy->SetStoredExternally(true);
    return copy;
}

// Null when there is no file; raises ControlSkinFileError for a file that
// is there and could not be read.
RCPtr<LSkinDescriptor> ReadExternalControlSkin(ReaderContext& context, const WideString& className,
                                               const WideString& skinName, StringArray& suffixes,
                                               WideString* foundPath)
{
    const WideString path = context.state.skinFileIndex.FindSkinFile(className, skinName, suffixes);
    if (path.IsEmpty())
        return RCPtr<LSkinDescriptor>();
    // Handed out before anything below can raise, because ReadControlEntry needs the path when it
    // notes a file that could not be read.
    if (foundPath != nullptr)
        *foundPath = path;
    // The key is made after the search, from the suffixes as the search leaves them. The cache
    // thus tells apart skins of one class and name that were found for different suffixes.
    SkinKey key{className, skinName, {}};
    for (std::uint32_t i = 0; i < suffixes.GetCount(); ++i)
        key.suffixes.push_back(suffixes.GetAt(i));
    const auto cached = context.state.externalSkinCache.find(key);
    if (cached != context.state.externalSkinCache.end())
        return CopyExternalSkin(cached->second);
    // A file that failed once in this load is not read again; later references get the same error.
    const auto unread = context.state.unreadControlSkinFiles.find(key);
    if (unread != context.state.unreadControlSkinFiles.end())
        throw ControlSkinFileError(unread->second);

    // The null document marks a file. The mark is made outside the try block, so a skin that leads
    // back to itself is not recorded as an unreadable file; ReadControlEntry can then still turn
    // to the document's copy.
    ReadingMark mark(context.state, nullptr, key);
    RCPtr<LSkinDescriptor> skin;
    std::unique_ptr<ReaderContext> nested;
    try {
        JsonReadTrace::FileScope file(context.state.trace, SkinUtils::ToUtf8(path));
        // The file is a document of its own: its names are looked up in its own maps, not in those
        // of the description that refers to it. The pointer is declared outside the block because
        // the items are needed after it.
        nested = std::make_unique<ReaderContext>(context.GetLocation(), context.state, ParseBytes(ReadFileBytes(path)));
        ReadSkinItems(*nested, nested->document);
        skin = ReadControlSkinBody(*nested, nested->document, className, skinName, false);
    } catch (...) {
        JsonLoadError error;
        // The order matters: FillError takes the place of the failure from the trace, and only
        // then may the trace be cleared. Without the clearing, an error later in the load could be
        // reported at this old place.
        FillError(context.state, std::current_exception(), &error);
        context.state.trace.ClearPlace();
        // The error is copied into the cache first and moved into the exception afterwards.
        context.state.unreadControlSkinFiles.emplace(key, error);
        throw ControlSkinFileError(std::move(error));
    }
    skin->SetStoredExternally(true);
    skin->SetReadFileKey(className, skinName);
    HeldSkinFile& held = context.state.controlSkinFiles[{className, skinName}];
    // The record is kept by class and skin name without the suffixes, so the first file read for
    // the pair stays, even when other suffixes lead to another file later.
    if (held.path.IsEmpty()) {
        held.path = path;
        held.fileOf = {className, skinName};
        KeepItems(*nested, held.items);
    }
    context.state.externalSkinCache.emplace(std::move(key), skin);
    return skin;
}

// Reads the arrays in the order in which they refer to one another: colorizers, parts, non-client
// lists, looks, and then control skins. A reference to a later kind could not be found, since
// names are looked up in what has been read so far.
void ReadSkinItems(ReaderContext& context, const Json& object)
{
    // The name maps are emptied first, while the map of control skins stays.
    context.ClearNameMaps();
    ReadItemArray(context, object, "colorizers", "colorizer", context.colorizerMap,
                  [](const Json& element, WideString& name) { return ReadColorizerElement(element, name); });
    ReadItemArray(context, object, "parts", "part", context.partMap,
                  [&context](const Json& element, WideString& name) { return ReadPartElement(context, element, name); });
    ReadItemArray(context, object, "nonClientLists", "non-client list", context.nonClientListMap,
                  [&context](const Json& element, WideString& name) {
                      return ReadNonClientListElement(context, element, name);
                  });
    ReadItemArray(context, object, "looks", "look", context.lookMap,
                  [&context](const Json& element, WideString& name) { return ReadLookElement(context, element, name); });
    if (!JsonHasKey(object, "controls"))
        return;
    Scope scope(context.state.trace, "controls");
    const Json& controls = RequireArray(object.at("controls"));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Scope elementScope(context.state.trace, i);
        RefuseNulInControlSkinName(controls[i]);
        const WideString className = ReadJsonText(controls[i], "class");
        const WideString skinName = ReadJsonText(controls[i], "skin");
        // A control skin stands once in a document; the index holds the
        // first element of each class and skin.
        const auto& index = context.ControlElementIndex();
        const auto first = index.find(std::make_pair(SkinUtils::ToUtf8(className), SkinUtils::ToUtf8(skinName)));
        if (first != index.end() && first->second != i)
            ThrowDescriptionError("the control skin \"" + SkinUtils::ToUtf8(className) + "/" +
                                  SkinUtils::ToUtf8(skinName) + "\" is defined twice");
        SkinKey key{className, skinName, {}};
        RCPtr<LSkinDescriptor> skin;
        {
            // The mark is limited to the reading of the body and uses the same pointer and key as
            // FindInternalControlSkin, so a skin whose sub-controls lead back to it is refused.
            ReadingMark mark(context.state, &context, key);
            skin = ReadControlSkinBody(context, controls[i], className, skinName, true);
        }
        // An earlier element may have led to this one through a sub-control. The skin entered then
        // stays, so that the map and those sub-controls share one object.
        context.controlSkinMap.emplace(std::move(key), skin);
    }
}

// What a skin consists of besides its name. Skins written out in the description and skins in
// files of their own are both read into this and then made by MakeSkin.
struct SkinContents {
    StringArray suffixes;
    RCPtr<LFontDescriptor> font;
    RCPtr<LStringTable> stringTable;
    RCPtrArray<LControlDescriptor> controls;
};

// Reads the four optional parts of a skin. Nothing in the context's name maps is changed, but
// sub-controls are looked up there, so the items of the document must have been read.
void ReadSkinContents(ReaderContext& context, const Json& object, const WideString& skinName, SkinContents& contents)
{
    if (JsonHasKey(object, "suffixes")) {
        Scope scope(context.state.trace, "suffixes");
        const Json& suffixes = object.at("suffixes");
        if (!suffixes.is_array())
            throw JsonDescriptionError(302, std::string("type must be array, but is ") + suffixes.type_name());
        for (std::size_t i = 0; i < suffixes.size(); ++i) {
            Scope elementScope(context.state.trace, i);
            contents.suffixes.Add(JsonToText(suffixes[i]));
        }
    }
    // The font is made even when the file has none, while the string table stays null without its
    // key.
    LFontDescriptor::Create(contents.font);
    if (JsonHasKey(object, "font")) {
        Scope scope(context.state.trace, "font");
        const Json& font = object.at("font");
        WideString family;
        if (ReadOptionalJsonText(font, "family", family))
            contents.font->SetFamily(family);
        float size = 0.0f;
        if (ReadOptionalJsonReal(font, "size", size))
            contents.font->SetSize(size);
        std::int32_t style = 0;
        if (ReadOptionalJsonInteger(font, "style", style))
            contents.font->SetStyle(style);
    }
    if (JsonHasKey(object, "stringTable")) {
        Scope scope(context.state.trace, "stringTable");
        contents.stringTable = ReadStringTable(context, object.at("stringTable"));
    }
    if (JsonHasKey(object, "subControls")) {
        Scope scope(context.state.trace, "subControls");
        for (const RCPtr<LControlDescriptor>& descriptor :
             ReadControlEntries(context, object.at("subControls"), WideString(), skinName))
            contents.controls.Add(descriptor);
    }
}

RCPtr<LAppSkin> MakeSkin(const WideString& name, const SkinContents& contents)
{
    return MakeAppSkin(AppSkinName(name, contents.suffixes), contents.font, contents.stringTable, contents.controls);
}

// The skin file's name: the file name less its folders and last extension.
WideString SkinNameFromFileName(const WideString& fileName)
{
    std::u16string_view name = fileName.GetView();
    const std::size_t separator = name.find_last_of(u"/\\");
    if (separator != std::u16string_view::npos)
        name.remove_prefix(separator + 1);
    const std::size_t point = name.rfind(u'.');
    // A point at the very start is not taken for the start of an extension. "dir/My.Skin.ext"
    // gives "My.Skin", and ".ext" stays ".ext".
    if (point != std::u16string_view::npos && point > 0)
        name = name.substr(0, point);
    return WideString(name);
}

// Returns the skin of one element of "skins", or null when it refers to a file that could not be
// loaded. The place is the element's index, which is noted for such a skin.
RCPtr<LAppSkin> ReadSkinElement(ReaderContext& context, const Json& element, std::size_t place)
{
    const WideString name = ReadJsonText(element, "name");
    context.suffixList.RemoveAll();
    // An element with none of these four keys is a reference: the skin is read from the file with
    // its name and the skin extension. One such key is enough for the element to count as the skin
    // itself.
    if (!JsonHasKey(element, "suffixes") && !JsonHasKey(element, "font") && !JsonHasKey(element, "stringTable") &&
        !JsonHasKey(element, "subControls")) {
        RCPtr<LAppSkin> skin;
        WideString fileName = name;
        fileName.Append(WideString(SkinPathNames::kAppSkinDotExtension));
        JsonLoadError error;
        HeldSkinFile held;
        // This load has a state of its own, so its failure comes back as a result and does not
        // disturb the trace of the description being read.
        if (Failed(LoadSkinJsonFile(context.GetLocation(), fileName, skin, &error, &held))) {
            // The description loads without the skin; the log says why.
            // The description still names it, so that a save keeps it.
            DebugLog::GetInstance().GetNarrowStream() << "The skin \"" << SkinUtils::ToUtf8(name)
                                                      << "\" is left out: " << error.ToString() << std::endl;
            context.state.unreadSkinFiles.push_back(UnreadSkinFile{name, static_cast<std::uint32_t>(place)});
            return RCPtr<LAppSkin>();
        }
        context.state.skinFiles.emplace(name, std::move(held));
        return skin;
    }
    SkinContents contents;
    ReadSkinContents(context, element, name, contents);
    context.suffixList = contents.suffixes;
    return MakeSkin(name, contents);
}

// Shared sub-control lists let a short description stand for a tree too
// large to create.
void RefuseSkinPastControlLimit(const LAppSkin& skin)
{
    // An empty text means that the skin is within the limit. Otherwise the text becomes the error,
    // and raising it ends the load of the description.
    const std::string why = DescribeControlsPastLimit(skin.GetControlDescriptors(), skin.GetName().name);
    if (!why.empty())
        ThrowDescriptionError(why);
}

// Everything the document held, used or not, for a later save.
void KeepItems(const ReaderContext& context, DescriptionItems& items)
{
    // The lists take references to the objects, so items that no look or control uses outlive the
    // maps of the context. They come out in the order of the map keys.
    for (const auto& [name, colorizer] : context.colorizerMap)
        items.colorizers.push_back(colorizer);
    for (const auto& [name, part] : context.partMap)
        items.parts.push_back(part);
    for (const auto& [name, list] : context.nonClientListMap)
        items.nonClientLists.push_back(list);
    for (const auto& [name, look] : context.lookMap)
        items.looks.push_back(look);
    for (const auto& [key, skin] : context.controlSkinMap)
        items.controlSkins.push_back(skin);
}

// Reads the items of the document first, then name, locales and skins, which may refer to them.
// The descriptor is made last, so a failure on the way leaves none behind.
RCPtr<LApplicationDescriptor> ReadApplicationDescriptor(ReaderContext& context)
{
    const Json& document = context.document;
    ReadSkinItems(context, document);
    if (!document.is_object())
        throw JsonDescriptionError(302, std::string("type must be object, but is ") + document.type_name());
    // The default name stands when the document gives none.
    WideString name(SkinPathNames::kApplicationName);
    ReadOptionalJsonText(document, "name", name);

    Array<std::uint32_t> locales;
    if (JsonHasKey(document, "locales")) {
        Scope scope(context.state.trace, "locales");
        const Json& list = document.at("locales");
        if (!list.is_array())
            throw JsonDescriptionError(302, std::string("type must be array, but is ") + list.type_name());
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope elementScope(context.state.trace, i);
            locales.Add(JsonToUnsigned(list[i]));
        }
    }

    RCPtrArray<LAppSkin> skins;
    if (JsonHasKey(document, "skins")) {
        Scope scope(context.state.trace, "skins");
        const Json& list = RequireArray(document.at("skins"));
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope elementScope(context.state.trace, i);
            RCPtr<LAppSkin> skin = ReadSkinElement(context, list[i], i);
            // A skin whose file could not be loaded is null and has been noted already; the
            // remaining skins are still read. A skin past the limit raises within the scope of its
            // element.
            if (skin) {
                RefuseSkinPastControlLimit(*skin);
                skins.Add(skin);
            }
        }
    }
    bool hasFrameworkSkin = false;
    std::string editorSkinError;
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        hasFrameworkSkin = hasFrameworkSkin || skins.GetAt(i)->GetName().name == SkinPathNames::kFrameworkSkinningName;
    // The framework's own skin is looked for in a file when the description does not list it, so
    // that it is there for a description that never mentions it.
    if (!hasFrameworkSkin) {
        WideString fileName(SkinPathNames::kFrameworkSkinningName);
        fileName.Append(WideString(SkinPathNames::kAppSkinDotExtension));
        RCPtr<LAppSkin> skin;
        HeldSkinFile held;
        JsonLoadError skinError;
        if (Succeeded(LoadSkinJsonFile(context.GetLocation(), fileName, skin, &skinError, &held)) && skin) {
            // Unlike a file that cannot be read, a skin past the limit is not passed over here:
            // the exception ends the whole load.
            RefuseSkinPastControlLimit(*skin);
            skins.Add(skin);
            context.state.skinFiles.emplace(WideString(SkinPathNames::kFrameworkSkinningName), std::move(held));
        } else if (EditorSkinFilePresent(context.GetLocation(), fileName)) {
            // The description loads without the editor's skin, as it does
            // when there is none; the reason is kept for the editor to tell.
            editorSkinError = skinError.IsEmpty() ? std::string("the file could not be read") : skinError.ToString();
        }
    }

    RCPtr<LApplicationDescriptor> descriptor = MakeApplicationDescriptor(name, skins);
    // A description that lists no locale gets the single entry 9, so the list is never empty.
    if (locales.GetCount() == 0)
        locales.Add(9u);
    descriptor->mLocales = locales;
    // The context and the load state end with the load, so what a later save needs is handed to
    // the descriptor here.
    KeepItems(context, descriptor->mHeldItems);
    descriptor->mHeldSkinFiles = context.state.skinFiles;
    descriptor->mHeldControlSkinFiles = context.state.controlSkinFiles;
    if (!editorSkinError.empty())
        (void)ConvertUtf8ToWide(descriptor->mEditorSkinError, editorSkinError.data(),
                                static_cast<std::int32_t>(editorSkinError.size()));
    descriptor->mUnreadSkinFiles = context.state.unreadSkinFiles;
    return descriptor;
}

// Raises the stored exception again to learn its type. Besides returning the message it may change
// the error: text that does not parse has no elements to point to, so its position becomes line
// and column.
std::string DescribeException(const std::exception_ptr& failure, JsonLoadError& error)
{
    try {
        std::rethrow_exception(failure);
    } catch (const JsonSyntaxError& syntax) {
        error.position = "line " + std::to_string(syntax.GetLine()) + ", column " + std::to_string(syntax.GetColumn());
        return syntax.what();
    } catch (const std::exception& other) {
        return JsonLibraryReason(other.what());
    } catch (...) {
        return "unknown error";
    }
}

void FillError(JsonLoadState& state, const std::exception_ptr& failure, JsonLoadError* error)
{
    // A caller that wants no details passes null, and nothing is worked out.
    if (error == nullptr)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const ControlSkinFileError& file) {
        // Told where the file failed, however far it was carried.
        *error = file.error;
        return;
    } catch (...) {
    }
    JsonLoadError filled;
    // Called after the scopes have been unwound; the trace still has the place of the failure
    // until it is cleared.
    const JsonReadTrace::Place place = state.trace.GetPlace();
    filled.file = place.file;
    filled.position = place.pointer;
    try {
        std::rethrow_exception(failure);
    } catch (const JsonDescriptionError& value) {
        // The place is the object being read; the key comes with the error.
        filled.position += value.GetValuePointer();
    } catch (...) {
    }
    // Comes after the position is filled in, because for a syntax error DescribeException replaces
    // that position.
    filled.message = DescribeException(failure, filled);
    *error = std::move(filled);
}

KWRESULT ReadApplicationBytes(const WideString& location, const WideString& fileName, const std::uint8_t* data,
                              std::size_t size, RCPtr<LApplicationDescriptor>& descriptor,
                              ControlSkinMap& controlSkins, JsonLoadError* error)
{
    // Made fresh for each load, so caches and marks do not reach from one load into the next. It
    // stands outside the try block because the handler still needs its trace.
    JsonLoadState state;
    try {
        JsonReadTrace::FileScope file(state.trace, SkinUtils::ToUtf8(fileName));
        ReaderContext context(location, state, ParseJsonDocument(data, size));
        RCPtr<LApplicationDescriptor> read = ReadApplicationDescriptor(context);
        // Both results are set after the whole description has been read, so on failure the
        // caller's descriptor and control skins stay as they were. The map can be moved out
        // because the descriptor has its references already.
        descriptor = read;
        controlSkins = std::move(context.controlSkinMap);
        return S_OK;
    } catch (...) {
        FillError(state, std::current_exception(), error);
        return E_FAIL;
    }
}

} // namespace

// For a description whose bytes the caller already has. The file name is used for error messages
// and nothing is opened under it; images and skin files are looked for from the location.
KWRESULT LoadApplicationJsonFromBytes(const WideString& location, const WideString& fileName,
                                      const std::uint8_t* data, std::size_t size,
                                      RCPtr<LApplicationDescriptor>& descriptor, ControlSkinMap& controlSkins,
                                      JsonLoadError* error)
{
    return ReadApplicationBytes(location, fileName, data, size, descriptor, controlSkins, error);
}

KWRESULT LoadApplicationJson(const WideString& location, const WideString& fileName,
                             RCPtr<LApplicationDescriptor>& descriptor, ControlSkinMap& controlSkins,
                             JsonLoadError* error)
{
    const WideString path = ResolveApplicationFilePath(location, fileName);
    std::vector<std::uint8_t> bytes;
    if (!ReadResolvedFile(path, fileName, bytes, error))
        return E_FAIL;
    // The resolved path is passed on as the file name, so errors name the file that was really
    // read.
    return ReadApplicationBytes(location, path, bytes.data(), bytes.size(), descriptor, controlSkins, error);
}

// Loads one skin file with its own items and state. ReadSkinElement uses it for skins that the
// description only names, and ReadApplicationDescriptor for the framework's skin.
KWRESULT LoadSkinJsonFile(const WideString& location, const WideString& fileName, RCPtr<LAppSkin>& skin,
                          JsonLoadError* error, HeldSkinFile* held)
{
    const WideString path = ResolveSkinFilePath(location, fileName);
    std::vector<std::uint8_t> bytes;
    if (!ReadResolvedFile(path, fileName, bytes, error))
        return E_FAIL;
    JsonLoadState state;
    try {
        JsonReadTrace::FileScope file(state.trace, SkinUtils::ToUtf8(path));
        ReaderContext context(location, state, ParseBytes(bytes));
        // The skin is named after the file asked for, not by a key inside it.
        const WideString name = SkinNameFromFileName(fileName);
        ReadSkinItems(context, context.document);
        SkinContents contents;
        ReadSkinContents(context, context.document, name, contents);
        skin = MakeSkin(name, contents);
        skin->SetSkinFileName(name);
        // The path and the items are handed over only when asked for, as a later save needs them
        // to write the file again.
        if (held != nullptr) {
            held->path = path;
            KeepItems(context, held->items);
        }
        return S_OK;
    } catch (...) {
        FillError(state, std::current_exception(), error);
        return E_FAIL;
    }
}

// Reads one control-skin file outside of a description. The state comes from the caller, so its
// cache and its notes of unreadable files serve a whole series of calls.
KWRESULT LoadExternalControlSkin(const WideString& location, const WideString& className,
                                 const WideString& skinName, StringArray& suffixes, JsonLoadState& state,
                                 RCPtr<LSkinDescriptor>& skin)
{
    try {
        // The empty document has no "controls", and ReadExternalControlSkin is called directly, so
        // no copy from a description can stand in for the file.
        ReaderContext context(location, state, Json());
        RCPtr<LSkinDescriptor> read = ReadExternalControlSkin(context, className, skinName, suffixes);
        // No file and an unreadable file both give E_FAIL, and the caller's skin is left
        // unchanged.
        if (!read)
            return E_FAIL;
        skin = read;
        return S_OK;
    } catch (...) {
        // The state lives on after this call, so the place of the failure is removed before the
        // next use.
        state.trace.ClearPlace();
        return E_FAIL;
    }
}

} // namespace KW
