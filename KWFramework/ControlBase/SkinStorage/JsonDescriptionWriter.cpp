/*
 * Turns the in-memory skin model of an application into JSON files and puts them on disk so that a
 * save either takes effect as a whole or is undone. The write functions fill a JSON tree and, on
 * the way, collect into a JsonWriterContext the controls met; CollectReferencedItems must run
 * after that collecting and before WriteItemArrays turns the context's maps into arrays. Skins and
 * control skins that live in files of their own get a fresh context and add PendingJsonFile
 * entries to one shared list, so nothing touches the disk while the JSON is built.
 * WritePendingJsonFiles then checks the list for clashes, writes temporaries, moves unreadable
 * files aside, renames, and removes files left behind. After a successful description save,
 * NoteSkinFilesSaved brings the held-file records in line with the new names and paths. Errors
 * inside travel as exceptions, which the three entry points that return a KWRESULT turn into
 * E_FAIL.
 */
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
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
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/CaseMapping.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"
#include "Platform/System/AtomicFileWriter.h"
#include "Platform/System/FileSystem.h"
#include "Platform/System/Path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

namespace KW {
namespace {

// JSON texts end at the first NUL.
std::string ToUtf8(const WideString& text)
{
    // Without a NUL, find gives npos and substr takes the whole text; with one, as in "ab", NUL,
    // "cd", the result is "ab".
    std::u16string_view view = text.GetView();
    return SkinUtils::ToUtf8(WideString(view.substr(0, view.find(u'\0'))));
}

// Null, numbers and empty strings are not containers, so EmplaceUnlessEmpty writes them; a caller
// that wants a null left out has to test for it first, as WriteSkinElement does with the font.
bool IsEmptyContainer(const Json& value)
{
    return (value.is_array() || value.is_object()) && value.empty();
}

// Adds the key unless its value is an empty array or object.
void EmplaceUnlessEmpty(Json& object, const char* key, Json value)
{
    if (!IsEmptyContainer(value))
        object[key] = std::move(value);
}

// The value is the index into the texts, so their order must follow the numbering of the enum:
// with two texts, 0 and 1 are valid and -1 or 2 throws. The returned pointer outlives the list
// because the callers pass string literals.
const char* EnumText(std::int32_t value, std::initializer_list<const char*> texts, const char* what)
{
    if (value < 0 || value >= static_cast<std::int32_t>(texts.size()))
        throw JsonWriteError(std::string("value outside its table: ") + what);
    return texts.begin()[value];
}

// The text is picked by position: 0 gives "external" and 1 gives "internal".
const char* StorageToJson(std::int32_t storage)
{
    return EnumText(storage, {"external", "internal"}, "storage");
}

std::int32_t StorageOf(const LSkinDescriptor& skin)
{
    return skin.IsStoredExternally() ? SkinStorageExternal : SkinStorageInternal;
}

// A missing part is written as an empty name, so callers can pass a part pointer without testing
// it.
const WideString& PartName(const RCPtr<LVisualPartDescriptor>& part)
{
    return part ? part->GetName() : WideString::GetEmpty();
}

// Stops the write with an exception when the descriptor or its skin is missing, so callers can use
// the returned reference without further tests. The reference points at an object the descriptor
// refers to and is not a new owner of it.
const LSkinDescriptor& RequireSkin(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        throw JsonWriteError("control descriptor is nullptr");
    if (!descriptor->GetSkin())
        throw JsonWriteError("control descriptor has no skin");
    return *descriptor->GetSkin();
}

// A template because the application skin's controls, sub-control lists and plain control arrays
// are passed through it. The array keeps the order of the list, and a null element ends the write,
// since WriteControlEntry requires a descriptor.
template <class List>
Json WriteEntriesOf(JsonWriterContext& context, const List& list, bool collect)
{
    Json array = Json::array();
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        array.push_back(WriteControlEntry(context, list.GetAt(i), collect));
    return array;
}

// A solid colorizer has just name, color and type; the end color and the four gradient coordinates
// are added for the two gradient types. A type outside 0 to 2 throws before that choice is made.
Json WriteColorizer(const LColorizer& colorizer)
{
    Json object = Json::object();
    object["name"] = StringToJson(colorizer.GetName());
    object["color"] = ColorToJsonText(colorizer.GetColor());
    object["type"] = EnumText(colorizer.GetType(), {"solid", "linearGradient", "radialGradient"}, "colorizer type");
    if (colorizer.GetType() != kColorizerSolid) {
        object["gradientEndColor"] = ColorToJsonText(colorizer.GetEndColor());
        object["gradientStartX"] = RealToJson(colorizer.GetStartX());
        object["gradientStartY"] = RealToJson(colorizer.GetStartY());
        object["gradientEndX"] = RealToJson(colorizer.GetEndX());
        object["gradientEndY"] = RealToJson(colorizer.GetEndY());
    }
    return object;
}

// The colorizer is written by name alone; its definition goes to the "colorizers" array, so it has
// to be in the context's map for the file to be complete.
Json WritePart(const LVisualPartDescriptor& part)
{
    Json object = Json::object();
    object["name"] = StringToJson(part.GetName());
    object["width"] = part.GetWidth();
    object["height"] = part.GetHeight();
    object["resize"] = EnumText(part.GetResizeType(), {"stretch", "tile", "center"}, "resize type");
    // The alpha modifier belongs to the use of a colorizer and is left out together with it.
    if (part.GetColorizer()) {
        object["colorizer"] = StringToJson(part.GetColorizer()->GetName());
        object["colorizerAlphaMod"] = RealToJson(part.GetAlphaModifier());
    }
    const ImageSource& image = part.GetImage();
    // The position in an image is written together with a file name; without one, x and y are
    // dropped even when they are not zero.
    if (!image.fileName.IsEmpty()) {
        object["imageFile"] = StringToJson(ImageFileNameForJson(image.fileName));
        object["imageLocX"] = image.x;
        object["imageLocY"] = image.y;
    }
    const ImageSource& mask = part.GetMask();
    if (!mask.fileName.IsEmpty()) {
        object["maskFile"] = StringToJson(ImageFileNameForJson(mask.fileName));
        object["maskLocX"] = mask.x;
        object["maskLocY"] = mask.y;
    }
    return object;
}

// The side mask, not the value, decides whether an offset is written. With the left and top bits
// set, left 0 and top 5, the object gets offsetLeft 0 and offsetTop 5 and no right or bottom key,
// so an offset of zero stays distinct from an absent one.
Json WriteDockedPart(const LDockedPart& docked)
{
    const DockedPartLayout& layout = docked.GetLayout();
    Json object = Json::object();
    object["name"] = StringToJson(PartName(docked.GetPart()));
    if (layout.sideMask & kDockLeft)
        object["offsetLeft"] = layout.left;
    if (layout.sideMask & kDockTop)
        object["offsetTop"] = layout.top;
    if (layout.sideMask & kDockRight)
        object["offsetRight"] = layout.right;
    if (layout.sideMask & kDockBottom)
        object["offsetBottom"] = layout.bottom;
    // Width and height have flags of their own for the same reason: a set width of 0 is written,
    // an unset one is not.
    if (layout.hasWidth)
        object["width"] = layout.width;
    if (layout.hasHeight)
        object["height"] = layout.height;
    return object;
}

Json WriteNonClientList(const LNonClientList& list)
{
    Json object = Json::object();
    object["name"] = StringToJson(list.GetName());
    Json parts = Json::array();
    const ConstRCPtrArray<LDockedPart>& docked = list.GetParts();
    for (std::uint32_t i = 0; i < docked.GetCount(); ++i) {
        // Null entries are dropped without a placeholder, unlike in WriteLookList; the remaining
        // parts keep their order.
        if (docked.GetAt(i))
            parts.push_back(WriteDockedPart(*docked.GetAt(i)));
    }
    object["parts"] = std::move(parts);
    return object;
}

// Each offset pair is an array with the near side first and the far side second. The order carries
// the meaning, as the elements have no keys.
Json WriteTextPlacement(const LLookTextDescriptor& text)
{
    const LookTextBox& box = text.GetTextBox();
    Json object = Json::object();
    object["xAlignment"] = RealToJson(box.xAlignment);
    object["xRelOffset"] = Json::array({RealToJson(box.xNearRelative), RealToJson(box.xFarRelative)});
    object["xAbsOffset"] = Json::array({box.xNearAbsolute, box.xFarAbsolute});
    object["yAlignment"] = RealToJson(box.yAlignment);
    object["yRelOffset"] = Json::array({RealToJson(box.yNearRelative), RealToJson(box.yFarRelative)});
    object["yAbsOffset"] = Json::array({box.yNearAbsolute, box.yFarAbsolute});
    object["part"] = StringToJson(PartName(text.GetTextPart()));
    return object;
}

// The entry must have a base look, which is dereferenced at once; AddHeldItems tests for it before
// it puts an entry into the look map.
Json WriteLook(const LLookDescriptor& entry)
{
    const LLookDescriptorBase& look = *entry.GetBaseLook();
    Json object = Json::object();
    object["name"] = StringToJson(look.GetName());
    Json client = Json::object();
    // A look without a client part is written with the offsets of a default layout and an empty
    // name, so the "clientPart" object is present in all cases.
    DockedPartLayout layout;
    if (look.GetClientPart())
        layout = look.GetClientPart()->GetLayout();
    client["name"] = StringToJson(look.GetClientPart() ? PartName(look.GetClientPart()->GetPart())
                                                       : WideString::GetEmpty());
    // All four offsets are written without looking at the side mask, unlike in WriteDockedPart.
    client["offsetLeft"] = layout.left;
    client["offsetTop"] = layout.top;
    client["offsetRight"] = layout.right;
    client["offsetBottom"] = layout.bottom;
    object["clientPart"] = std::move(client);
    // Just the name goes here; the list itself is written in the "nonClientLists" array.
    if (look.GetNonClientList())
        object["nonClientList"] = StringToJson(look.GetNonClientList()->GetName());
    if (look.GetText()) {
        // An entry can carry a text placement of its own over a look it shares with others; that
        // placement is preferred, and the base look's is used when there is none.
        const RCPtr<LLookTextDescriptor>& own = entry.GetTextOverride();
        object["text"] = WriteTextPlacement(own ? *own : *look.GetText());
    }
    return object;
}

// Writes one element of "controls". The class name is passed in separately because callers take it
// from the control descriptor for collected skins and from the skin for held ones.
Json WriteControlSkin(const WideString& className, const LSkinDescriptor& skin)
{
    Json object = Json::object();
    object["class"] = StringToJson(className);
    object["skin"] = StringToJson(skin.GetSkinName());
    object["lookList"] = WriteLookList(skin);
    if (skin.GetSubControls() && skin.GetSubControls()->GetCount() > 0) {
        // Every control skin these entries name was collected with this one.
        JsonWriterContext unused(std::u16string(), 0, nullptr, nullptr);
        // With collect false the entries are written without touching the context, which is why
        // one with null pointers will do here.
        object["subControls"] = WriteEntriesOf(unused, *skin.GetSubControls(), false);
    }
    return object;
}

// The "reference" key holds either one of the fixed words or the name of a sibling control, so
// readers must tell them apart by the text alone.
Json WritePositionSpec(const PositionSpec& spec)
{
    Json object = Json::object();
    object["anchor"] = RealToJson(spec.anchor);
    object["docked"] = spec.docked;
    switch (spec.kind) {
    case PositionParent:
        object["reference"] = "parent";
        break;
    case PositionClient:
        object["reference"] = "client";
        break;
    case PositionSibling:
        object["reference"] = StringToJson(spec.name);
        break;
    default:
        // An unknown kind must not fall through: the object would lack its reference and the
        // placement would change its meaning without notice.
        throw JsonWriteError("value outside its table: position reference");
    }
    object["relOffset"] = RealToJson(spec.relOffset);
    object["absOffset"] = RealToJson(spec.absOffset);
    return object;
}

// Like a position, but a size can also refer to the control itself or to one dimension of a
// sibling.
Json WriteSizeSpec(const SizeSpec& spec)
{
    Json object = Json::object();
    switch (spec.kind) {
    case SizeParent:
        object["reference"] = "parent";
        break;
    case SizeClient:
        object["reference"] = "client";
        break;
    case SizeSelf:
        object["reference"] = "self";
        break;
    case SizeSibling:
        object["reference"] = StringToJson(spec.name);
        break;
    case SizeSiblingWidth:
        // A prefix marks which dimension of the sibling is meant: the sibling "List" gives
        // "~WID~List" for its width and "~HGT~List" for its height, while the plain name stands
        // for the SizeSibling kind.
        object["reference"] = StringToJson(WideString(u"~WID~") + spec.name);
        break;
    case SizeSiblingHeight:
        object["reference"] = StringToJson(WideString(u"~HGT~") + spec.name);
        break;
    default:
        throw JsonWriteError("value outside its table: size reference");
    }
    object["relOffset"] = RealToJson(spec.relOffset);
    object["absOffset"] = RealToJson(spec.absOffset);
    return object;
}

// An unnamed limit becomes "self". The model's name "Children" is written in lower case as
// "children", and another name goes out as it is.
Json WriteLimitSpec(const SizeLimitSpec& spec)
{
    Json object = Json::object();
    if (!spec.named)
        object["reference"] = "self";
    else if (spec.name == u"Children")
        object["reference"] = "children";
    else
        object["reference"] = StringToJson(spec.name);
    object["relOffset"] = RealToJson(spec.relOffset);
    object["absOffset"] = RealToJson(spec.absOffset);
    return object;
}

// Used for both axes, so the horizontal and vertical placement have the same four keys.
Json WriteAxisPlacement(const LLayoutDescriptor::Axis& axis)
{
    Json object = Json::object();
    object["position"] = WritePositionSpec(axis.position);
    object["size"] = WriteSizeSpec(axis.size);
    object["minSize"] = WriteLimitSpec(axis.minSize);
    object["maxSize"] = WriteLimitSpec(axis.maxSize);
    return object;
}

// All values are written, defaults included, so a layout object does not depend on what a reader
// takes as the default.
Json WriteLayout(const LLayoutDescriptor& layout)
{
    Json object = Json::object();
    object["clip"] = layout.clip;
    object["zOrder"] = layout.zOrder;
    object["lOrder"] = layout.lOrder;
    object["tabStop"] = layout.tabStop;
    object["visible"] = layout.visible;
    object["xPlacement"] = WriteAxisPlacement(layout.x);
    object["yPlacement"] = WriteAxisPlacement(layout.y);
    return object;
}

// A missing font gives a JSON null, whereas a font with nothing set gives an empty object; the
// caller leaves out both. An empty family, a size of 0 and a style of -1 mean "not set" and are
// skipped.
Json WriteSkinFont(const RCPtr<LFontDescriptor>& font)
{
    if (!font)
        return Json();
    Json object = Json::object();
    if (!font->GetFamily().IsEmpty())
        object["family"] = StringToJson(font->GetFamily());
    if (font->GetSize() != 0.0f)
        object["size"] = RealToJson(font->GetSize());
    if (font->GetStyle() != -1)
        object["style"] = font->GetStyle();
    return object;
}

// Knows the three real values 0 to 2. The -1 that stands for "not set" would throw, so
// WriteControlFont tests for it first.
const char* OverflowText(std::int32_t overflow)
{
    return EnumText(overflow, {"clip", "expand", "wrap"}, "text overflow");
}

// Writes just what departs from the unset state. A control that inherits its font and requests
// nothing gives an empty object, for which WriteControlEntry writes no "font" key at all.
Json WriteControlFont(const RCPtr<LFontDescriptor>& font, bool inheritsFromParent)
{
    // Without a font of its own the control is written from the shared default request, which
    // spares a separate path for null.
    const LFontDescriptor& request = font ? *font : LFontDescriptor::GetDefault();
    Json object = Json::object();
    // The key is written when false and left out when true, so its absence stands for inheriting.
    if (!inheritsFromParent)
        object["inheritsFromParent"] = false;
    if (request.IsSizeRelative())
        object["sizeIsRelative"] = true;
    if (!request.GetFamily().IsEmpty())
        object["family"] = StringToJson(request.GetFamily());
    if (request.GetSize() != 0.0f)
        object["size"] = RealToJson(request.GetSize());
    if (request.GetStyle() != -1)
        object["style"] = request.GetStyle();
    if (request.GetXOverflow() != -1)
        object["xOverflow"] = OverflowText(request.GetXOverflow());
    if (request.GetYOverflow() != -1)
        object["yOverflow"] = OverflowText(request.GetYOverflow());
    return object;
}

Json WriteLocales(const LApplicationDescriptor& descriptor)
{
    Json array = Json::array();
    for (std::uint32_t i = 0; i < descriptor.mLocales.GetCount(); ++i)
        array.push_back(static_cast<std::uint32_t>(descriptor.mLocales.GetAt(i)));
    return array;
}

// The folder below the location that receives the description, the skins of the application and a
// subfolder for each control class.
WideString AppSkinsFolder(const WideString& location)
{
    return SkinUtils::JoinPath(location, WideString(SkinPathNames::kAppSkinsFolder));
}

// Maps the folder kind to a path: application skins go directly below the location, shared ones
// two levels down. Another kind throws instead of choosing a folder that was not asked for.
WideString SkinFileFolder(const WideString& location, std::int32_t folderKind)
{
    if (folderKind == SkinFileFolderAppSkins)
        return AppSkinsFolder(location);
    if (folderKind == SkinFileFolderSharedSkins)
        return SkinUtils::JoinPath(SkinUtils::JoinPath(location, WideString(SkinPathNames::kSharedComponentsFolder)),
                        WideString(SkinPathNames::kSkinsFolder));
    throw JsonWriteError("unknown skin file folder");
}

// Compares text, without resolving links or "..". For the location "/a/b", "/a/b/c" passes;
// "/a/bc/d" fails because a "c" stands where the separator is needed, and "/a/b/" fails because no
// file name follows. An empty location has nothing below it.
bool LiesBelow(const WideString& path, const WideString& location)
{
    const std::u16string_view file = path.GetView();
    const std::u16string_view root = location.GetView();
    return !root.empty() && file.size() > root.size() + 1 && file.starts_with(root) &&
           (file[root.size()] == u'/' || file[root.size()] == u'\\');
}

// The file a skin read from a file of its own was read from, when that lies
// below the location; else null.
const HeldSkinFile* ReadFileBelow(const WideString& location, const HeldSkinFile* held)
{
    // This keeps a save to another location from writing back into the place the description was
    // loaded from: files outside the location are treated as if there were none.
    return held != nullptr && LiesBelow(held->path, location) ? held : nullptr;
}

// Where a save writes the application skin: a skin read from a file of its
// own goes back to that file when it lies below the location, or, renamed,
// to a file of its new name beside it; any other skin to the folder of its
// kind.
WideString SkinFilePath(const WideString& location, const LAppSkin& skin, std::int32_t folderKind,
                        const HeldSkinFile* held)
{
    // A copy, because the extension is appended to it below; the comparison needs the bare name
    // first.
    WideString name = skin.GetName().name;
    if (ReadFileBelow(location, held) != nullptr) {
        // The name the skin had when read is compared with its present one. A skin read as "Blue"
        // and still called "Blue" returns the very path it came from; renamed to "Red", it gets a
        // file of that name in the same folder, whatever the folder kind says.
        if (name == skin.GetSkinFileName())
            return held->path;
        name.Append(WideString(SkinPathNames::kAppSkinDotExtension));
        return SkinUtils::JoinPath(File::ExtractDirectory(held->path), name);
    }
    name.Append(WideString(SkinPathNames::kAppSkinDotExtension));
    return SkinUtils::JoinPath(SkinFileFolder(location, folderKind), name);
}

// What the skin's own file held when it was read: found by the name the
// skin had then, so that a renamed skin keeps it.
const HeldSkinFile* FindHeldSkinFile(const LApplicationDescriptor* description, const LAppSkin& skin)
{
    // An empty file name marks a skin that did not come from a file of its own.
    if (description == nullptr || skin.GetSkinFileName().IsEmpty())
        return nullptr;
    // The result points into the description's map and stays valid until that entry is erased,
    // which NoteSkinFilesSaved does after taking a copy.
    const auto found = description->mHeldSkinFiles.find(skin.GetSkinFileName());
    return found == description->mHeldSkinFiles.end() ? nullptr : &found->second;
}

// Adds the skin's file to the list and, after a rename, a removal of the old one. Nothing is
// written here, so an exception while the JSON is built leaves the disk alone. Without a
// description no held file is found and the folder kind alone decides the path.
void BuildSkinFile(const WideString& location, const RCPtr<LAppSkin>& skin, std::int32_t folderKind,
                   std::int32_t separateFiles, std::set<SkinKey>& savedSkinKeys, std::vector<PendingJsonFile>& files,
                   const LApplicationDescriptor* description = nullptr)
{
    const HeldSkinFile* held = FindHeldSkinFile(description, *skin);
    const WideString path = SkinFilePath(location, *skin, folderKind, held);
    // A context of its own keeps the items of this file apart from those of the description, so
    // each file contains the definitions it refers to.
    JsonWriterContext context(std::u16string(location.GetView()), separateFiles, &savedSkinKeys, &files);
    context.description = description;
    // What the old file held but no control uses is handed on, so that WriteSkinFileJson can write
    // it again and a save does not lose it.
    context.heldItems = held ? &held->items : nullptr;
    const Json document = WriteSkinFileJson(context, skin);
    const PendingFileItem item{"skin", SkinUtils::ToUtf8(skin->GetName().name), std::string()};
    files.push_back(PendingJsonFile{File::ExtractDirectory(path), path, SerializeJsonDocument(document),
                                    PendingFileAction::Write, item});
    // A renamed skin's old file would be read by nothing.
    if (ReadFileBelow(location, held) != nullptr && !(held->path == path))
        files.push_back(PendingJsonFile{File::ExtractDirectory(held->path), held->path, std::string(),
                                        PendingFileAction::Remove, item});
}

// What the file a control skin was read from held when it was read: found
// by the class and skin name it was read for, so that a renamed skin keeps
// it.
const HeldSkinFile* FindHeldControlSkinFile(const LApplicationDescriptor* description, const LSkinDescriptor& skin)
{
    // The key is a class and a skin name; an empty skin name means the control skin was not read
    // from a file of its own.
    const std::pair<WideString, WideString>& key = skin.GetReadFileKey();
    if (description == nullptr || key.second.IsEmpty())
        return nullptr;
    const auto found = description->mHeldControlSkinFiles.find(key);
    return found == description->mHeldControlSkinFiles.end() ? nullptr : &found->second;
}

// A control skin is saved in a file of another name than the one it was
// read from when its class or name gives another file name: "A#B" and "A/B"
// give one.
bool ControlSkinFileRenamed(const HeldSkinFile& held, const WideString& className, const WideString& skinName)
{
    // The recorded names are compared, not the path, because the held path may lie in another
    // folder. The class counts too, since it names the folder: a move from class "Button" to
    // "Edit" is a rename even when the skin name stays.
    return !(MakeSafeFileName(held.fileOf.first) == MakeSafeFileName(className)) ||
           !(MakeSafeFileName(held.fileOf.second) == MakeSafeFileName(skinName));
}

// Settles both the text and the fate of the old file. A control skin without a file below the
// location gets a new one under its class folder; one with such a file is written back, kept
// untouched, or moved to its new name. The list may gain a removal in addition to the file itself.
void BuildControlSkinFile(const WideString& location, const RCPtr<LSkinDescriptor>& skin,
                          const WideString& className, std::set<SkinKey>& savedSkinKeys,
                          std::vector<PendingJsonFile>& files, const LApplicationDescriptor* description = nullptr)
{
    // The class names a folder of its own: it must stay one level below
    // AppSkins.
    const WideString safeClass = MakeSafeFileName(className);
    // Separators are already replaced by "#", but dots are not: "." would put the file directly
    // into AppSkins and ".." into the folder above it, and an empty name would also lose the class
    // level.
    if (safeClass.IsEmpty() || safeClass == u"." || safeClass == u"..")
        throw JsonWriteError("control class cannot name a folder");
    const WideString folder = SkinUtils::JoinPath(AppSkinsFolder(location), safeClass);
    // With separateFiles 0, CollectControl passes over externally stored control skins, so this
    // file refers to them without carrying a copy.
    JsonWriterContext context(std::u16string(location.GetView()), 0, &savedSkinKeys, &files);
    context.description = description;
    const HeldSkinFile* held = FindHeldControlSkinFile(description, *skin);
    if (held != nullptr)
        context.heldItems = &held->items;
    const Json document = WriteControlSkinFileJson(context, skin);
    // The text stays apart from the pending entry until the end, because the choice below needs to
    // compare it and may drop it.
    std::string text = SerializeJsonDocument(document);
    WideString name = MakeSafeFileName(skin->GetSkinName());
    name.Append(WideString(SkinPathNames::kSkinDotExtension));
    const PendingFileItem item{"control skin", SkinUtils::ToUtf8(skin->GetSkinName()), SkinUtils::ToUtf8(className)};
    // The last member is the path relative to the control-skin folders. RefuseFilesThatAreOne uses
    // it to find two files that lie in different folders but answer the same search.
    PendingJsonFile file{folder, SkinUtils::JoinPath(folder, name), std::string(), PendingFileAction::Write, item,
                         SkinUtils::JoinPath(safeClass, name)};
    if (ReadFileBelow(location, held) != nullptr) {
        // The key under which the description holds the old file, and the names this save writes
        // it for; NoteSkinFilesSaved uses both to update the record once the save has succeeded.
        file.heldFileKey = skin->GetReadFileKey();
        file.writtenFor = {className, skin->GetSkinName()};
        if (!ControlSkinFileRenamed(*held, className, skin->GetSkinName())) {
            // A control skin goes back to the file it was read from, so that
            // the next load, which searches its own folders first, reads the
            // edit.
            file.folder = File::ExtractDirectory(held->path);
            file.path = held->path;
            // A file that could not be read stays as it is while its skin,
            // taken from the description's copy, is unchanged; an edit is
            // written and the file kept beside it.
            if (!held->unreadReason.empty()) {
                // The comparison is byte for byte with the text recorded at load, so an unedited
                // skin gives the same text and the damaged file is not replaced.
                if (text == held->textAsLoaded) {
                    // The entry stays in the list though nothing is written, so that its path
                    // still counts when clashes are looked for.
                    file.action = PendingFileAction::Keep;
                    text.clear();
                } else {
                    // The path now has two claims: the old file moves aside first and the new text
                    // then takes the place.
                    file.keepAside = true;
                }
            }
        } else if (LiesBelow(held->path, AppSkinsFolder(location))) {
            // Renamed, the skin moves to a file of its new name with all its
            // old file held, and the old file goes once the new one is in
            // place; one that could not be read is kept aside instead. A
            // file of the shared folder stays: other programs may read it.
            files.push_back(PendingJsonFile{File::ExtractDirectory(held->path), held->path, std::string(),
                                            PendingFileAction::Remove, item, WideString(),
                                            !held->unreadReason.empty()});
        }
    }
    file.text = std::move(text);
    // Added after a possible removal of the old file; the order does not matter, as removals are
    // carried out once all writes are in place.
    files.push_back(std::move(file));
}

// Builds the phrase for one item, for example: the control skin "Blue" of the class "Button". An
// item without a kind is called just "the file", and the class part is left out when there is
// none.
std::string DescribeItem(const PendingFileItem& item)
{
    if (item.kind.empty())
        return "the file";
    std::string text = "the " + item.kind + " \"" + item.name + "\"";
    if (!item.className.empty())
        text += " of the class \"" + item.className + "\"";
    return text;
}

// "The control skins "A#B" and "A/B" of the class "C"", or each item in
// full when they are of different kinds or classes.
std::string DescribeItems(const PendingFileItem& first, const PendingFileItem& second)
{
    std::string text;
    if (!first.kind.empty() && first.kind == second.kind && first.className == second.className) {
        // The shared kind gets a plural "s" and is named once, which keeps the message short in
        // the usual case of two skins of one class.
        text = "the " + first.kind + "s \"" + first.name + "\" and \"" + second.name + "\"";
        if (!first.className.empty())
            text += " of the class \"" + first.className + "\"";
    } else {
        text = DescribeItem(first) + " and " + DescribeItem(second);
    }
    // Both branches start with "the", so replacing the first letter is enough to begin a sentence.
    text[0] = 'T';
    return text;
}

} // namespace

// The key set and the file list are borrowed and must outlive the context. They may be null when
// the context just writes a tree; AddSkinFile and AddControlSkinFile throw if they find what they
// need missing.
JsonWriterContext::JsonWriterContext(std::u16string location, std::int32_t separateFilesFlag,
                                     std::set<SkinKey>* savedKeys, std::vector<PendingJsonFile>* pendingFiles)
    : JsonDescriptionContext(std::move(location)), separateFiles(separateFilesFlag), savedSkinKeys(savedKeys),
      files(pendingFiles)
{
}

// Names and texts go through here, so a text with an embedded NUL is cut in the same way wherever
// it is written, both in a definition and in a reference to it.
Json StringToJson(const WideString& text)
{
    return Json(ToUtf8(text));
}

// Moves alpha from the front to the end: the ARGB value 0x80FF0010 becomes "#FF001080". The text
// takes nine characters and a NUL, well within the buffer.
std::string ColorToJsonText(const ColorRGBA& color)
{
    const std::uint32_t argb = color.ToARGB();
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu,
                  (argb >> 24) & 0xFFu);
    return text;
}

// JSON has no notation for infinity or NaN, and the library would write null for them, so such a
// value ends the save instead.
Json RealToJson(double value)
{
    if (!std::isfinite(value))
        throw JsonWriteError("number is not finite");
    return Json(value);
}

// Reduces a path to what the description stores. "::img/a.png" becomes "img/a.png", while
// "C:\img\a.png" and "/img/a.png" both become "a.png".
WideString ImageFileNameForJson(const WideString& name)
{
    std::u16string_view view = name.GetView();
    // A resource name keeps its folders, since it returns before the last separator is looked for.
    if (view.starts_with(u"::"))
        return WideString(view.substr(2));
    // A drive letter is removed on its own because a path such as "C:a.png" has no separator that
    // would take it away.
    if (view.size() >= 2 && view[1] == u':' &&
        ((view[0] >= u'A' && view[0] <= u'Z') || (view[0] >= u'a' && view[0] <= u'z')))
        view.remove_prefix(2);
    // Both separators count, so paths written on either kind of system are handled. A path that
    // ends in a separator gives an empty name.
    const std::size_t last = view.find_last_of(u"/\\");
    if (last != std::u16string_view::npos)
        view.remove_prefix(last + 1);
    return WideString(view);
}

// Replaces each of nine characters by "#", so "a:b*c" becomes "a#b#c". The result is not unique,
// as "A/B" and "A#B" meet in one name; RefuseFilesThatAreOne catches that before anything is
// written. Dots are left, which is why the class name gets a further test.
WideString MakeSafeFileName(const WideString& text)
{
    std::u16string copy(text.GetView());
    for (char16_t& c : copy) {
        if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos)
            c = u'#';
    }
    return WideString(std::u16string_view(copy));
}

std::string SerializeJsonDocument(const Json& document, std::size_t limit)
{
    // One tab for each level. The strict handler throws on bytes that are not valid UTF-8 instead
    // of replacing them, so damaged text cannot reach a file unnoticed.
    std::string text = document.dump(1, '\t', false, nlohmann::detail::error_handler_t::strict);
    // A text of exactly the limit is still accepted.
    if (text.size() <= limit)
        return text;
    // The indentation alone can carry a large description past what the
    // loader reads: such a file is written without it.
    text = document.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
    if (text.size() <= limit)
        return text;
    // A limit that is a whole number of MiB is told in that unit: 2097152 gives "2 MiB", while
    // 1000000 gives "1000000 bytes".
    const std::string most = limit % (1024u * 1024u) == 0 ? std::to_string(limit / (1024u * 1024u)) + " MiB"
                                                          : std::to_string(limit) + " bytes";
    throw JsonSaveRefused("A file of the description would be larger than " + most +
                          " even without indentation, more than the loader reads; nothing was saved.");
}

// Walks a control and its sub-controls and enters them in the context, so that their skins are
// written in "controls". Externally stored skins are passed over, with all below them, unless
// separateFiles is 1; then they are entered too and the file carries a copy of them.
void CollectControl(JsonWriterContext& context, const RCPtr<LControlDescriptor>& descriptor)
{
    const LSkinDescriptor& skin = RequireSkin(descriptor);
    if (StorageOf(skin) != SkinStorageInternal && context.separateFiles != 1)
        return;
    // When the context does not take the descriptor, the walk stops here and its sub-controls are
    // not visited.
    if (!context.AddControlDescriptor(descriptor))
        return;
    const RCPtr<SubControlList>& children = skin.GetSubControls();
    if (!children)
        return;
    for (std::uint32_t i = 0; i < children->GetCount(); ++i)
        CollectControl(context, children->GetAt(i));
}

// Refers to looks by name; the looks themselves are written by WriteItemArrays. The position in
// this list matters, so an entry without a base look becomes null instead of being skipped, and
// the looks after it keep their index.
Json WriteLookList(const LSkinDescriptor& skin)
{
    Json array = Json::array();
    const RCPtr<LookDescriptorList>& looks = skin.GetLooks();
    if (!looks)
        return array;
    for (std::uint32_t i = 0; i < looks->GetCount(); ++i) {
        const RCPtr<LLookDescriptor>& entry = looks->GetAt(i);
        if (entry && entry->GetBaseLook())
            array.push_back(StringToJson(entry->GetBaseLook()->GetName()));
        else
            array.push_back(nullptr);
    }
    return array;
}

// Parameters are written with a type word and a value.
Json WriteCreateParams(const LControlDescriptor& descriptor)
{
    Json array = Json::array();
    const RCPtr<LCreateParamTable>& table = descriptor.GetCreateParams();
    if (!table)
        return array;
    for (const auto& [id, entry] : table->GetEntries()) {
        // The stored type name is turned into a number and then into the format's own word, so
        // that other spellings the lookup accepts end up as one of four fixed words.
        std::int32_t type = -1;
        if (Failed(CreateParamTypeFromName(entry.typeName, type)))
            throw JsonWriteError("unknown create parameter type");
        Json object = Json::object();
        object["id"] = StringToJson(id);
        object["type"] = EnumText(type, {"bool", "integer", "real", "string"}, "create parameter type");
        // The value is written as text whatever the type says, which keeps it as the model holds
        // it.
        object["value"] = StringToJson(entry.value);
        array.push_back(std::move(object));
    }
    return array;
}

// A missing table and an empty one both give an empty array, which the callers then leave out.
// Otherwise there is one object for each id, with its help text and a nested array holding one
// string for each language.
Json WriteStringTable(const RCPtr<LStringTable>& table)
{
    Json array = Json::array();
    if (!table)
        return array;
    for (const auto& [id, entry] : table->GetEntries()) {
        Json object = Json::object();
        object["id"] = StringToJson(id);
        object["help"] = StringToJson(entry.help);
        Json strings = Json::array();
        for (const auto& [language, text] : entry.texts) {
            Json string = Json::object();
            string["lcid"] = language;
            string["text"] = StringToJson(text);
            strings.push_back(std::move(string));
        }
        object["strings"] = std::move(strings);
        array.push_back(std::move(object));
    }
    return array;
}

// Writes one placed control: who it is, which class and skin it uses, and how it is placed and
// fonted. The skin is given by name, so with collect true the control is also entered in the
// context for its skin to be defined in the same file. Callers pass false where that has been done
// already.
Json WriteControlEntry(JsonWriterContext& context, const RCPtr<LControlDescriptor>& descriptor, bool collect)
{
    const LSkinDescriptor& skin = RequireSkin(descriptor);
    Json object = Json::object();
    // A control without an identifier is allowed and gets an empty name; a missing skin is not,
    // and has thrown above.
    object["name"] = StringToJson(descriptor->GetIdentifier() ? descriptor->GetIdentifier()->GetInstanceName()
                                                              : WideString::GetEmpty());
    object["class"] = StringToJson(descriptor->GetClassName());
    object["skin"] = StringToJson(skin.GetSkinName());
    // Internal storage is the case when the key is absent, so just external skins are marked.
    if (StorageOf(skin) == SkinStorageExternal)
        object["storage"] = StorageToJson(SkinStorageExternal);
    EmplaceUnlessEmpty(object, "createParams", WriteCreateParams(*descriptor));
    EmplaceUnlessEmpty(object, "stringTable", WriteStringTable(descriptor->GetStringTable()));
    // A description read from XML has no layout for its top-level controls;
    // the format requires one, so they get the default.
    const RCPtr<LLayoutDescriptor> layout =
        descriptor->GetLayout() ? descriptor->GetLayout() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    object["layout"] = WriteLayout(*layout);
    EmplaceUnlessEmpty(object, "font", WriteControlFont(descriptor->GetFont(), descriptor->GetFontInheritsFromParent()));
    if (collect)
        CollectControl(context, descriptor);
    return object;
}

// The same as WriteEntriesOf for a list that may be null, which counts as an empty list.
Json WriteControlEntries(JsonWriterContext& context, const RCPtr<LRCPtrArray<LControlDescriptor>>& list,
                         bool collect)
{
    if (!list)
        return Json::array();
    return WriteEntriesOf(context, *list, collect);
}

// Writes the five definition arrays from the context's maps and leaves out the empty ones. The
// maps have to be complete by now: a part or look collected later would be referred to without
// being defined. Map order makes the output independent of the order in which items were
// collected, so an unchanged model gives the same text again.
void WriteItemArrays(JsonWriterContext& context, Json& object)
{
    Json colorizers = Json::array();
    for (const auto& [name, colorizer] : context.colorizerMap)
        colorizers.push_back(WriteColorizer(*colorizer));
    EmplaceUnlessEmpty(object, "colorizers", std::move(colorizers));

    Json parts = Json::array();
    for (const auto& [name, part] : context.partMap)
        parts.push_back(WritePart(*part));
    EmplaceUnlessEmpty(object, "parts", std::move(parts));

    Json lists = Json::array();
    for (const auto& [name, list] : context.nonClientListMap)
        lists.push_back(WriteNonClientList(*list));
    EmplaceUnlessEmpty(object, "nonClientLists", std::move(lists));

    Json looks = Json::array();
    for (const auto& [name, entry] : context.lookMap)
        looks.push_back(WriteLook(*entry));
    EmplaceUnlessEmpty(object, "looks", std::move(looks));

    // The collected control skins and the held ones, merged in key order.
    Json controls = Json::array();
    // Both maps are sorted by the same key, so one pass merges them: with B and D collected and A,
    // C and E held, the inner loop emits A before B and C before D, and the last loop emits E.
    auto held = context.heldControlSkins.begin();
    for (const auto& [key, descriptor] : context.controlMap) {
        for (; held != context.heldControlSkins.end() && held->first < key; ++held)
            controls.push_back(WriteControlSkin(held->second->GetClassName(), *held->second));
        // A collected control stands for its skin here: just its class and skin are written, not
        // its placement, which is in the entry that uses it.
        controls.push_back(WriteControlSkin(descriptor->GetClassName(), RequireSkin(descriptor)));
    }
    for (; held != context.heldControlSkins.end(); ++held)
        controls.push_back(WriteControlSkin(held->second->GetClassName(), *held->second));
    EmplaceUnlessEmpty(object, "controls", std::move(controls));
}

// Writes the element of one application skin. When the skin goes to a file of its own,
// WriteSkinFileJson takes most keys over from this element and leaves the name behind.
Json WriteSkinElement(JsonWriterContext& context, const RCPtr<LAppSkin>& skin)
{
    if (!skin)
        throw JsonWriteError("application skin is nullptr");
    // Done with collect true, which fills the context as a side effect; the item arrays of the
    // enclosing file depend on it.
    Json subControls = WriteEntriesOf(context, skin->GetControlDescriptors(), true);
    Json object = Json::object();
    object["name"] = StringToJson(skin->GetName().name);
    Json suffixes = Json::array();
    for (std::uint32_t i = 0; i < skin->GetName().suffixes.GetCount(); ++i)
        suffixes.push_back(StringToJson(skin->GetName().suffixes.GetAt(i)));
    EmplaceUnlessEmpty(object, "suffixes", std::move(suffixes));
    Json font = WriteSkinFont(skin->GetFont());
    // A null is not an empty container and would be written as "font": null, so it is sorted out
    // here.
    if (!font.is_null())
        EmplaceUnlessEmpty(object, "font", std::move(font));
    EmplaceUnlessEmpty(object, "stringTable", WriteStringTable(skin->GetStringTable()));
    EmplaceUnlessEmpty(object, "subControls", std::move(subControls));
    return object;
}

// Builds the "skins" array and, for skins with files of their own, adds those files to the pending
// list. Skins written in place also fill the given context, while those with their own file use
// another one.
Json WriteSkins(JsonWriterContext& context, const RCPtr<LApplicationDescriptor>& descriptor)
{
    Json array = Json::array();
    for (std::uint32_t i = 0; i < descriptor->mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = descriptor->mAppSkins.GetAt(i);
        if (!skin)
            throw JsonWriteError("application skin is nullptr");
        // The framework's own skin goes to the shared folder and gets no entry in the array, so
        // the description does not mention it.
        if (skin->GetName().name == SkinPathNames::kFrameworkSkinningName) {
            AddSkinFile(context, skin, SkinFileFolderSharedSkins);
        } else if (FindHeldSkinFile(context.description, *skin) != nullptr) {
            // A skin read from a file of its own goes back there; the
            // description names it only.
            AddSkinFile(context, skin, SkinFileFolderAppSkins);
            Json reference = Json::object();
            reference["name"] = StringToJson(skin->GetName().name);
            array.push_back(std::move(reference));
        } else {
            // A skin without a file of its own is written in full inside the description.
            array.push_back(WriteSkinElement(context, skin));
        }
    }
    // A skin whose file could not be read is named again at its place; its
    // file is left as it is. A skin of the list under its name would be
    // written over it or beside it.
    for (const UnreadSkinFile& unread : descriptor->mUnreadSkinFiles) {
        // The search covers the whole list, including skins already written above, and runs before
        // the save has touched any file, so a refusal costs nothing.
        for (std::uint32_t i = 0; i < descriptor->mAppSkins.GetCount(); ++i) {
            const RCPtr<LAppSkin>& skin = descriptor->mAppSkins.GetAt(i);
            // Names that differ only in case name one file on a disk that
            // ignores case.
            if (CaseMapping::ToLower(skin->GetName().name.GetView()) == CaseMapping::ToLower(unread.name.GetView()) ||
                skin->GetSkinFileName() == unread.name)
                throw JsonSaveRefused("The skin \"" + SkinUtils::ToUtf8(unread.name) +
                                      "\" takes the name of a skin whose file could not be read; nothing was "
                                      "saved. Rename the skin, or mend its file and open the description again.");
        }
        Json reference = Json::object();
        reference["name"] = StringToJson(unread.name);
        // The recorded place is limited to the end of the array, since skins may have been removed
        // since loading. With [A, B] and place 1 the result is [A, X, B]; with place 5 it is [A,
        // B, X].
        const std::size_t place = std::min<std::size_t>(unread.place, array.size());
        array.insert(array.begin() + static_cast<std::ptrdiff_t>(place), std::move(reference));
    }
    return array;
}

// Builds the whole description and queues the files it needs. The order is fixed by what fills the
// context: skins first, then held items, then the control-skin files for external controls, and
// last the items all of these refer to.
Json WriteApplicationDescriptorJson(JsonWriterContext& context, const RCPtr<LApplicationDescriptor>& descriptor)
{
    if (!descriptor)
        throw JsonWriteError("application descritor is nullptr");
    // Set before anything is written, because WriteSkins and the file builders look up held files
    // through it.
    context.description = descriptor.Get();
    context.ClearNameMaps();
    // Kept aside until the end, but run first: it is what fills the control map used below.
    Json skins = WriteSkins(context, descriptor);
    // Before the control-skin files: an external skin that only a held
    // control skin uses gets its file too.
    AddHeldItems(context, descriptor->mHeldItems);
    // The map can be walked while files are added, because BuildControlSkinFile collects into a
    // context of its own.
    for (const auto& [key, control] : context.controlMap) {
        const LSkinDescriptor& skin = RequireSkin(control);
        // Internal skins need no file, and without a key set no control-skin files are wanted. A
        // key already in the set has had its file queued, so several users of one skin lead to one
        // file.
        if (StorageOf(skin) != SkinStorageExternal || !context.savedSkinKeys ||
            context.savedSkinKeys->count(key) != 0)
            continue;
        AddControlSkinFile(context, control->GetSkin(), control->GetClassName());
        context.savedSkinKeys->insert(key);
    }
    // Has to follow both the skins and the held items, or definitions that just one of them needs
    // would be missing.
    context.CollectReferencedItems();
    Json object = Json::object();
    object["version"] = 1;
    object["name"] = StringToJson(descriptor->mName);
    object["locales"] = WriteLocales(*descriptor);
    WriteItemArrays(context, object);
    object["skins"] = std::move(skins);
    return object;
}

// The document has no "name": the skin is known by the name of its file. The context must come
// with empty maps, as BuildSkinFile provides, because they are not cleared here.
Json WriteSkinFileJson(JsonWriterContext& context, const RCPtr<LAppSkin>& skin)
{
    if (!skin)
        throw JsonWriteError("application skin is nullptr");
    // Filling the element also collects its controls, so this precedes the held items, which give
    // way to what is already collected.
    Json element = WriteSkinElement(context, skin);
    if (context.heldItems != nullptr)
        AddHeldItems(context, *context.heldItems);
    context.CollectReferencedItems();
    Json object = Json::object();
    object["version"] = 1;
    WriteItemArrays(context, object);
    // The keys are moved over if present, since WriteSkinElement leaves out empty ones; the name
    // is the one that is not taken along.
    for (const char* key : {"suffixes", "font", "stringTable", "subControls"}) {
        if (element.contains(key))
            object[key] = std::move(element[key]);
    }
    return object;
}

// Here the control skin is the document itself, so its look list and sub-controls stand at the top
// level and not in "controls". Both are written even when empty.
Json WriteControlSkinFileJson(JsonWriterContext& context, const RCPtr<LSkinDescriptor>& skin)
{
    if (!skin)
        throw JsonWriteError("skin descriptor is nullptr");
    context.ClearNameMaps();
    Json subControls = WriteControlEntries(context, skin->GetSubControls(), true);
    // The skin itself is not entered in the control map, so its own looks must be added by hand;
    // its sub-controls bring in theirs through the collecting.
    if (skin->GetLooks())
        context.AddLooks(*skin->GetLooks());
    if (context.heldItems != nullptr)
        AddHeldItems(context, *context.heldItems);
    context.CollectReferencedItems();
    Json object = Json::object();
    object["version"] = 1;
    WriteItemArrays(context, object);
    object["lookList"] = WriteLookList(*skin);
    object["subControls"] = std::move(subControls);
    return object;
}

// Adds items that were read from a file but need not be in use, so that a save writes them again.
// What is in use has precedence throughout. Call it after the controls are collected and before
// CollectReferencedItems, which then finds the definitions the added items need.
void AddHeldItems(JsonWriterContext& context, const DescriptionItems& items)
{
    // The reader finds a control skin by class and skin name: one the
    // collected controls write already, under any suffixes, stays out.
    const auto collected = [&context] {
        // Suffixes are left out on purpose: two keys that differ just in suffixes count as the
        // same control skin here.
        std::set<std::pair<WideString, WideString>> names;
        for (const auto& [key, descriptor] : context.controlMap)
            names.emplace(key.className, key.skinName);
        return names;
    };
    std::set<std::pair<WideString, WideString>> written = collected();
    for (const RCPtr<LSkinDescriptor>& skin : items.controlSkins) {
        if (!skin || !skin->GetSkinIdentifier() || written.count({skin->GetClassName(), skin->GetSkinName()}) != 0)
            continue;
        // The key has no suffixes, so held skins of one class and name meet in one entry and the
        // first one stays.
        context.heldControlSkins.emplace(SkinKey{skin->GetClassName(), skin->GetSkinName(), {}}, skin);
        if (skin->GetLooks())
            context.AddLooks(*skin->GetLooks());
    }
    // The control skins their sub-controls use are written with them.
    for (const auto& [key, skin] : context.heldControlSkins) {
        // This adds to the control map, not to the map being walked, so the loop stays valid.
        const RCPtr<SubControlList>& children = skin->GetSubControls();
        for (std::uint32_t i = 0; children && i < children->GetCount(); ++i)
            CollectControl(context, children->GetAt(i));
    }
    // Collecting may have brought in a skin that is also held. If held X has a sub-control using
    // held Y, Y is now in the control map; taking the names again and erasing Y from the held map
    // keeps it from being written twice.
    written = collected();
    std::erase_if(context.heldControlSkins,
                  [&written](const auto& entry) { return written.count({entry.first.className, entry.first.skinName}) != 0; });
    for (const RCPtr<LLookDescriptor>& look : items.looks) {
        // Here and in the three loops that follow, emplace leaves an existing entry as it is, so a
        // held item never replaces one of the same name that is already in the map.
        if (look && look->GetBaseLook())
            context.lookMap.emplace(look->GetBaseLook()->GetName(), look);
    }
    for (const RCPtr<LNonClientList>& list : items.nonClientLists) {
        if (list)
            context.nonClientListMap.emplace(list->GetName(), list);
    }
    for (const RCPtr<LVisualPartDescriptor>& part : items.parts) {
        if (part)
            context.partMap.emplace(part->GetName(), part);
    }
    for (const RCPtr<LColorizer>& colorizer : items.colorizers) {
        if (colorizer)
            context.colorizerMap.emplace(colorizer->GetName(), colorizer);
    }
}

// Queues the file of an application skin for the parent's save. The flag 1 has externally stored
// control skins collected as well, so the skin file carries a copy of them.
void AddSkinFile(JsonWriterContext& parent, const RCPtr<LAppSkin>& skin, std::int32_t folderKind)
{
    if (!parent.files)
        throw JsonWriteError("no file list");
    std::set<SkinKey> ownKeys;
    BuildSkinFile(WideString(std::u16string_view(parent.location)), skin, folderKind, 1, ownKeys, *parent.files,
                  parent.description);
}

// Queues the file of a control skin. It needs the parent's key set as well as its file list, as
// both are handed on to the new context.
void AddControlSkinFile(JsonWriterContext& parent, const RCPtr<LSkinDescriptor>& skin, const WideString& className)
{
    if (!parent.files || !parent.savedSkinKeys)
        throw JsonWriteError("no file list");
    BuildControlSkinFile(WideString(std::u16string_view(parent.location)), skin, className, *parent.savedSkinKeys,
                         *parent.files, parent.description);
}

// Throws when the write fails, so a failure cannot be passed over by ignoring a result.
void WriteJsonFile(const WideString& path, const void* bytes, std::size_t count)
{
    if (Failed(File::WriteWholeFile(path, bytes, count)))
        throw std::runtime_error("failed to write file");
}

// Refuses a save in which two entries would end up as one file, before anything on disk is
// touched. Each map remembers the index of the first entry with a name, so that the message can
// tell both items.
void RefuseFilesThatAreOne(const std::vector<PendingJsonFile>& files)
{
    std::map<std::u16string, std::size_t> byPath;
    std::map<std::u16string, std::size_t> bySearchName;
    const auto refuse = [&files](std::size_t first, std::size_t second) {
        const PendingJsonFile& a = files[first];
        const PendingJsonFile& b = files[second];
        std::string text = DescribeItems(a.item, b.item);
        // The exact same path is told as one file; paths that differ need the longer text, which
        // gives both and says why they cannot stand side by side.
        if (a.path == b.path) {
            text += " would both be saved to the file " + SkinUtils::ToUtf8(a.path);
        } else {
            text += " would be saved to " + SkinUtils::ToUtf8(a.path) + " and " + SkinUtils::ToUtf8(b.path);
            // Files of two folders are apart everywhere, but the control-skin
            // search would read one skin from the other's file.
            if (CaseMapping::ToLower(a.path.GetView()) == CaseMapping::ToLower(b.path.GetView()))
                text += ", file names that differ only in case and so are one file wherever case is ignored";
            else
                text += ", two files the loader would take one for the other: it finds a control skin's file "
                        "whatever the case of its name, in AppSkins before SharedComponents/Skins";
        }
        throw JsonSaveRefused(text + "; nothing was saved. Rename one of them.");
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PendingJsonFile& file = files[i];
        // The path of a removal may be written by another entry, as when two skins swap names, so
        // it is no clash. Kept files do count.
        if (file.action == PendingFileAction::Remove)
            continue;
        // Lower case makes "Blue" and "blue" clash even on a disk that tells them apart, so that a
        // saved folder can be copied to one that does not.
        const auto [atPath, newPath] = byPath.emplace(CaseMapping::ToLower(file.path.GetView()), i);
        if (!newPath)
            refuse(atPath->second, i);
        // Set for control-skin files alone: the description and the application skins are not
        // looked up in both folders.
        if (file.searchName.IsEmpty())
            continue;
        const auto [atName, newName] = bySearchName.emplace(CaseMapping::ToLower(file.searchName.GetView()), i);
        if (!newName)
            refuse(atName->second, i);
    }
}

// Runs when all new files are in place. An old file is removed unless it was moved aside or is
// itself one of the files just written.
void RemoveLeftBehindFiles(const std::vector<PendingJsonFile>& files)
{
    std::set<std::u16string> writtenPaths;
    std::set<std::pair<dev_t, ino_t>> writtenFiles;
    for (const PendingJsonFile& file : files) {
        if (file.action != PendingFileAction::Write)
            continue;
        // The path alone settles the case of swapped names, where one entry's old path is
        // another's new one, even if stat fails.
        writtenPaths.emplace(file.path.GetView());
        struct stat info {};
        // Device and inode recognise a written file under another path. On a disk that ignores
        // case, a rename from "Blue" to "blue" leaves both names on one file, and removing the old
        // name would delete what was just saved. As stat follows links, a link to a written file
        // is spared too.
        if (::stat(SkinUtils::ToUtf8(file.path).c_str(), &info) == 0)
            writtenFiles.emplace(info.st_dev, info.st_ino);
    }
    for (const PendingJsonFile& file : files) {
        // Entries with keepAside have already been moved away by WritePendingJsonFiles, so there
        // is nothing of theirs to remove here.
        if (file.action != PendingFileAction::Remove || file.keepAside ||
            writtenPaths.count(std::u16string(file.path.GetView())) != 0)
            continue;
        const std::string path = SkinUtils::ToUtf8(file.path);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && writtenFiles.count({info.st_dev, info.st_ino}) != 0)
            continue;
        std::error_code error;
        // The overload with an error code does not throw, and a file that is already gone is no
        // error. A failure is logged and the save still counts as done.
        std::filesystem::remove(std::filesystem::path(path), error);
        if (error)
            DebugLog::GetInstance().GetNarrowStream()
                << "The old skin file " << path << " could not be removed: " << error.message() << std::endl;
    }
}

namespace {

// One hook for the whole process, made on first use and empty until set; WritePendingJsonFiles
// calls it when it is not empty.
std::function<void()>& BeforeRenamesHook()
{
    static std::function<void()> hook;
    return hook;
}

// A file that could not be read, moved aside by a save: where it was, where
// it is, and what it points to when it is a symbolic link.
struct KeptAsideFile {
    std::string path;
    std::string keptPath;
    // Filled together with isLink, and left empty for an ordinary file.
    std::string linkTarget;
    bool isLink = false;
};

// Takes the negative errno values used for results here: -ENOENT is turned back into ENOENT for
// the message.
std::string ErrorText(int error)
{
    return std::error_code(-error, std::generic_category()).message();
}

// A link gets a sentence of its own because moving it aside leaves the file it points to where it
// was, and the user has to know which of the two was moved.
std::string KeptAsideSentence(const KeptAsideFile& kept)
{
    if (kept.isLink)
        return "The control skin file " + kept.path + ", a symbolic link to " + kept.linkTarget +
               ", could not be read; the link was kept as " + kept.keptPath + ", and " + kept.linkTarget +
               " was left as it is.";
    return "The control skin file " + kept.path + " could not be read; it was kept as " + kept.keptPath + ".";
}

// Moves a file kept aside back to its place, never over another file.
int MoveBack(const KeptAsideFile& kept)
{
    // The flag makes the rename fail with EEXIST when something stands at the old place, in one
    // step with the rename itself.
    if (::renameat2(AT_FDCWD, kept.keptPath.c_str(), AT_FDCWD, kept.path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is how a file system reports that it does not know the flag; other errors, EEXIST
    // among them, are final.
    if (errno != EINVAL)
        return -errno;
    // A file system without the flag: test first, then rename.
    struct stat info {};
    // lstat also finds a link whose target is gone, which stat would report as a free place.
    if (::lstat(kept.path.c_str(), &info) == 0)
        return -EEXIST;
    return ::rename(kept.keptPath.c_str(), kept.path.c_str()) == 0 ? 0 : -errno;
}

// One file of a save being put in place.
struct PlacedFile {
    std::string path;
    // Owns the temporary until it is renamed; afterwards it is also what UndoFailedSave needs to
    // bring the replaced file back.
    std::unique_ptr<Platform::AtomicFileWriter> writer;
};

// After a failure while the files were put in place: the files renamed
// into place go back, the last first, then those kept aside. Raises
// JsonSaveFailed, telling the failure and naming whatever stays changed.
[[noreturn]] void UndoFailedSave(const std::string& failure, std::vector<PlacedFile>& placed, std::size_t committed,
                                 const std::vector<KeptAsideFile>& kept)
{
    // Collects what could not be restored. One failure does not stop the undo, so as much as
    // possible goes back.
    std::vector<std::string> changed;
    // The count is the number of files already renamed, which are the first ones in the list. A
    // failure at index 2 passes 2, and files 1 and 0 are undone in that order; a failure before
    // the renames passes 0 and this loop does nothing.
    for (std::size_t i = committed; i > 0; --i) {
        if (const int result = placed[i - 1].writer->Undo(); result < 0) {
            changed.push_back(placed[i - 1].path + " keeps what this save wrote (" + ErrorText(result) + ")");
        }
    }
    // Comes second because a replacement may stand at the place a kept file has to return to. If
    // undoing that replacement failed, MoveBack refuses to overwrite it and both are told.
    for (std::size_t i = kept.size(); i > 0; --i) {
        if (const int result = MoveBack(kept[i - 1]); result < 0) {
            changed.push_back(kept[i - 1].path + ", which could not be read, stays kept as " + kept[i - 1].keptPath +
                              " (" + ErrorText(result) + ")");
        }
    }
    std::string text = failure;
    // An empty list is what allows the message to promise that nothing changed.
    if (changed.empty()) {
        text += " Nothing was saved: every file is as it was.";
    } else {
        text += " The save was undone except for these files: ";
        for (std::size_t i = 0; i < changed.size(); ++i)
            text += (i == 0 ? "" : "; ") + changed[i];
        text += ".";
    }
    // The caller tells it (the skin editor in its box, which also writes
    // it to standard error): told here too, it would be read twice.
    throw JsonSaveFailed(text);
}

// The folders a save makes, each just before the first file written into
// it. Unless the save stands, they are removed again, the deepest first,
// once the files in them are gone: a failed save leaves no folder behind.
class MadeFolders {
public:
    MadeFolders() = default;
    // Not copyable, since the destructor of a copy would remove the folders a second time.
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders()
    {
        // Runs on an exception as well, so a failed save cleans up without a call for it.
        if (mKept)
            return;
        // Folders are recorded from the top down, so the reverse order empties each before its
        // parent. rmdir refuses a folder that is not empty, so one that has received other files
        // stays, and the result can be ignored.
        for (auto folder = mMade.rbegin(); folder != mMade.rend(); ++folder)
            (void)::rmdir(folder->c_str());
    }

    // Makes the folder and every missing folder above it. 0, or a negative
    // errno value: -ENOTDIR when a level is not a folder.
    int Make(const std::string& folder)
    {
        // Visits one level at a time, starting at 1 so that a leading slash is not taken for a
        // level. "/a/b" gives "/a" and then, when no further slash is found, "/a/b" itself.
        for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            const std::string level = folder.substr(0, at);
            // Two slashes in a row do not start a new level, so the second one is skipped.
            if (at != std::string::npos && folder[at - 1] == '/')
                continue;
            // Making the folder first and asking questions later needs no separate test for
            // existence. The mode is narrowed by the process's umask.
            if (::mkdir(level.c_str(), 0777) == 0) {
                // Recorded just when this call made it, so a folder that was there before is never
                // removed by the destructor.
                mMade.push_back(level);
            } else {
                // Saved at once, because the stat that follows may change errno. If nothing exists
                // at this level, the reason mkdir failed is the one to report.
                const int error = errno;
                struct stat info {};
                if (::stat(level.c_str(), &info) != 0)
                    return -error;
                if (!S_ISDIR(info.st_mode))
                    return -ENOTDIR;
            }
            if (at == std::string::npos)
                return 0;
        }
    }

    // Called once the files are in place; from then on the destructor does nothing.
    void Keep() { mKept = true; }

private:
    std::vector<std::string> mMade;
    bool mKept = false;
};

} // namespace

// Replaces the hook; an empty function turns it off. It stays set across saves until it is
// replaced.
void SetBeforeRenamesHookForTesting(std::function<void()> hook)
{
    BeforeRenamesHook() = std::move(hook);
}

// Carries out a list of pending files as one save. It returns when all of them are in place and
// throws otherwise, after undoing what it can. Sentences about files kept aside go to keptAside
// when it is given and to the log when it is not.
void WritePendingJsonFiles(const std::vector<PendingJsonFile>& files, std::vector<std::string>* keptAside)
{
    // First of all, since from the next step on the folders are touched.
    RefuseFilesThatAreOne(files);
    // Every file goes to a temporary beside it, is flushed and closed; only
    // when all are ready are they renamed over the old ones, in order. Any
    // failure before the renames removes the temporaries (the writers'
    // destructors) and leaves every file as it was.
    // Temporaries an earlier save left behind are cleared first, with one
    // pass over each folder however many files it receives.
    std::map<std::string, std::set<std::string>> namesByFolder;
    for (const PendingJsonFile& file : files) {
        if (file.action != PendingFileAction::Write)
            continue;
        // Brought to one form of separators, so that files of one folder are grouped under one
        // key.
        const std::string path = Platform::Path::ToPosix(SkinUtils::ToUtf8(file.path));
        namesByFolder[Platform::Path::Folder(path)].insert(Platform::Path::FileName(path));
    }
    for (const auto& [folder, names] : namesByFolder)
        Platform::AtomicFileWriter::RemoveStaleTemporaries(folder, names);
    std::set<std::string> keptPaths;
    for (const PendingJsonFile& file : files) {
        // Covers both entries that are written and old files to be removed; a file that is to stay
        // as it is has no part in it. The set serves twice: to choose how links are treated, and
        // later to move each path once.
        if (file.keepAside && file.action != PendingFileAction::Keep)
            keptPaths.insert(SkinUtils::ToUtf8(file.path));
    }
    // Declared before the files, so that a failed save removes the
    // temporaries first and then the folders it made for them.
    MadeFolders madeFolders;
    std::vector<PlacedFile> placed;
    for (const PendingJsonFile& file : files) {
        if (file.action != PendingFileAction::Write)
            continue;
        const std::string folder = Platform::Path::ToPosix(SkinUtils::ToUtf8(file.folder));
        // Nothing has been renamed or moved yet, so the undo gets a count of 0 and no kept files;
        // it just composes the message and throws.
        if (const int result = madeFolders.Make(folder); result < 0)
            UndoFailedSave("The folder " + folder + " could not be made (" + ErrorText(result) + ").", placed, 0, {});
        const std::string path = SkinUtils::ToUtf8(file.path);
        // A file written where one is kept aside is a file of its own:
        // through a link it would go into the file the link names, which is
        // what is being kept.
        auto writer = std::make_unique<Platform::AtomicFileWriter>(
            path, keptPaths.count(path) != 0 ? Platform::AtomicFileWriter::Links::Replace
                                             : Platform::AtomicFileWriter::Links::Follow);
        // The three steps are chained through the result: after the first failure the others are
        // skipped and its error is the one reported.
        int result = writer->Begin();
        if (result >= 0)
            result = writer->Write(file.text);
        if (result >= 0)
            result = writer->Flush();
        if (result < 0)
            UndoFailedSave("The file " + path + " could not be written (" + ErrorText(result) + ").", placed, 0, {});
        // Entered when its temporary is complete, so the list has just files that are ready to be
        // renamed, in the order of the pending list.
        placed.push_back(PlacedFile{path, std::move(writer)});
    }
    // A file that could not be read moves aside before its replacement
    // takes its place; a symbolic link moves as the link.
    std::vector<KeptAsideFile> kept;
    for (const PendingJsonFile& file : files) {
        if (!file.keepAside || file.action == PendingFileAction::Keep)
            continue;
        KeptAsideFile entry;
        // The path is compared in the same form in which it was put into keptPaths above.
        entry.path = SkinUtils::ToUtf8(file.path);
        // Each path once: the first entry that keeps it moves it.
        if (keptPaths.erase(entry.path) == 0)
            continue;
        // Moves the file and fills in where it went.
        const int result = Platform::FileSystem::KeepAside(entry.path, entry.keptPath);
        // A file that has gone since it was loaded leaves nothing to keep, so this is no failure.
        if (result == -ENOENT)
            continue;
        // The files moved aside so far are passed on, so that they go back; still no temporary has
        // been renamed.
        if (result < 0)
            UndoFailedSave("The control skin file " + entry.path + " could not be read, and it could not be kept aside (" +
                               ErrorText(result) + ").",
                           placed, 0, kept);
        std::error_code error;
        // Looked at in its new place without following it, so a link is recognised even if its
        // target does not exist.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(entry.keptPath, error))) {
            entry.isLink = true;
            entry.linkTarget = std::filesystem::read_symlink(entry.keptPath, error).string();
        }
        // Recorded after the move succeeded, so the undo tries to bring back just what really
        // moved.
        kept.push_back(std::move(entry));
    }
    if (BeforeRenamesHook())
        BeforeRenamesHook()();
    // Each rename keeps the file it replaces until the save ends, so that a
    // failed one can put back those before it.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // The index is at the same time the number of files renamed before this one, which is what
        // the undo expects.
        if (const int result = placed[i].writer->CommitUndoably(); result < 0)
            UndoFailedSave("The file " + placed[i].path + " could not be put in place (" + ErrorText(result) + ").",
                           placed, i, kept);
    }
    // Told after the last rename, since before that the files might still have gone back.
    for (const KeptAsideFile& entry : kept) {
        // A caller that takes the sentences tells them itself.
        const std::string sentence = KeptAsideSentence(entry);
        if (keptAside != nullptr)
            keptAside->push_back(sentence);
        else
            DebugLog::GetInstance().GetNarrowStream() << sentence << std::endl;
    }
    // From here the save stands and the folders must outlive this function. It precedes the
    // clean-up of old files, whose failures do not undo anything.
    madeFolders.Keep();
    // Every file is in place: an old file left behind goes now. One that
    // stays is read by nothing, and the save stands.
    RemoveLeftBehindFiles(files);
}

// Brings the description's records in line with a save that succeeded, so that the next one finds
// renamed skins at their new paths. Calling it after a failed save would make the records point at
// files that do not exist.
void NoteSkinFilesSaved(const RCPtr<LApplicationDescriptor>& descriptor, const WideString& location,
                        const std::vector<PendingJsonFile>& files)
{
    if (!descriptor)
        return;
    // Entries under new names wait here until the loop is done. If A and B swap names, storing A's
    // record under B at once would overwrite B's own record before its turn.
    std::map<WideString, HeldSkinFile> moved;
    for (std::uint32_t i = 0; i < descriptor->mAppSkins.GetCount(); ++i) {
        LAppSkin* skin = descriptor->mAppSkins.GetAt(i).Get();
        const HeldSkinFile* held = skin ? FindHeldSkinFile(descriptor.Get(), *skin) : nullptr;
        // Skins that kept their name need no change, and for one read from outside the location
        // the record still describes that other file.
        if (held == nullptr || skin->GetName().name == skin->GetSkinFileName() || !ReadFileBelow(location, held))
            continue;
        // A copy, because the pointer leads into the map entry erased below.
        HeldSkinFile file = *held;
        // Must come before SetSkinFileName: SkinFilePath sees the rename by the difference between
        // the two names, and with them equal it would return the old path.
        file.path = SkinFilePath(location, *skin, SkinFileFolderAppSkins, held);
        descriptor->mHeldSkinFiles.erase(skin->GetSkinFileName());
        moved[skin->GetName().name] = std::move(file);
        skin->SetSkinFileName(skin->GetName().name);
    }
    for (auto& [name, file] : moved)
        descriptor->mHeldSkinFiles[name] = std::move(file);
    // A control skin's file is now the one written for it, under its new
    // name after a rename; one written over a file that could not be read,
    // or in its stead, is read.
    for (const PendingJsonFile& file : files) {
        // A kept file has not been written, so its record still says it is unreadable and the next
        // save treats it in the same way.
        if (file.action != PendingFileAction::Write || file.heldFileKey.second.IsEmpty())
            continue;
        // The record stays under its original key even after a rename, because the control skin is
        // looked up by the key it was read with.
        const auto found = descriptor->mHeldControlSkinFiles.find(file.heldFileKey);
        if (found == descriptor->mHeldControlSkinFiles.end())
            continue;
        HeldSkinFile& held = found->second;
        held.path = file.path;
        // ControlSkinFileRenamed compares with this, so the next save takes the new name as the
        // settled one and does not move the file again.
        held.fileOf = file.writtenFor;
        // With the reason cleared, the next save writes the file in the normal way and no longer
        // keeps it or moves it aside.
        held.unreadReason.clear();
        held.textAsLoaded.clear();
    }
}

// Appends the files of a description save to the list without writing any. A null descriptor makes
// WriteApplicationDescriptorJson throw before it is used here.
void BuildApplicationDescriptorFiles(const RCPtr<LApplicationDescriptor>& descriptor, const WideString& location,
                                     const WideString& fileName, std::int32_t separateFiles,
                                     std::vector<PendingJsonFile>& files)
{
    std::set<SkinKey> savedSkinKeys;
    JsonWriterContext context(std::u16string(location.GetView()), separateFiles, &savedSkinKeys, &files);
    // Queues the skin and control-skin files while it builds the tree, so the description itself
    // is added after them and is also the last to be renamed into place.
    const Json document = WriteApplicationDescriptorJson(context, descriptor);
    const WideString folder = AppSkinsFolder(location);
    files.push_back(PendingJsonFile{folder, SkinUtils::JoinPath(folder, fileName), SerializeJsonDocument(document),
                                    PendingFileAction::Write,
                                    PendingFileItem{"description", SkinUtils::ToUtf8(descriptor->mName), {}}});
}

// Returns 0 when all files are in place and E_FAIL otherwise; no exception leaves it. The save
// flag separateFiles is handed to the description's context, where 1 has external control skins
// collected and given files.
KWRESULT WriteApplicationDescriptorFile(const RCPtr<LApplicationDescriptor>& descriptor,
                                        const WideString& location, const WideString& fileName,
                                        std::int32_t separateFiles)
{
    try {
        std::vector<PendingJsonFile> files;
        BuildApplicationDescriptorFiles(descriptor, location, fileName, separateFiles, files);
        WritePendingJsonFiles(files);
        // Reached when the write did not throw, which is what the records need.
        NoteSkinFilesSaved(descriptor, location, files);
        return 0;
    } catch (const JsonSaveFailed& failed) {
        // The caller learns only that the save failed: the log says why.
        DebugLog::GetInstance().GetNarrowStream() << failed.what() << std::endl;
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

// Saves one application skin outside a description save. As no description is given, items its old
// file held are not carried over and the path comes from the folder kind.
KWRESULT SaveSkinFile(const RCPtr<LAppSkin>& skin, const WideString& location, std::int32_t folderKind,
                      std::int32_t separateFiles, std::set<SkinKey>& savedSkinKeys)
{
    try {
        if (!skin)
            return E_FAIL;
        std::vector<PendingJsonFile> files;
        BuildSkinFile(location, skin, folderKind, separateFiles, savedSkinKeys, files);
        WritePendingJsonFiles(files);
        return 0;
    } catch (const JsonSaveFailed& failed) {
        // The caller learns only that the save failed: the log says why.
        DebugLog::GetInstance().GetNarrowStream() << failed.what() << std::endl;
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

// The counterpart for one control skin, also without a description: it goes to the folder of its
// class below AppSkins, and no old file is moved or removed.
KWRESULT SaveControlSkinFile(const RCPtr<LSkinDescriptor>& skin, const WideString& className,
                             const WideString& location, std::set<SkinKey>& savedSkinKeys)
{
    try {
        if (!skin)
            return E_FAIL;
        std::vector<PendingJsonFile> files;
        BuildControlSkinFile(location, skin, className, savedSkinKeys, files);
        WritePendingJsonFiles(files);
        return 0;
    } catch (const JsonSaveFailed& failed) {
        // The caller learns only that the save failed: the log says why.
        DebugLog::GetInstance().GetNarrowStream() << failed.what() << std::endl;
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace KW
