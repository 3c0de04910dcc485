/*
 * Lists the item files of the skin folders and builds looks, non-client lists and parts from their
 * JSON. The three loaders follow the same steps: resolve the path, try the cache, read the record,
 * build the object and cache it if it is not null. LoadLook relies on LoadNonClientList and
 * LoadPart, and LoadNonClientList on LoadPart, so items that name the same part share one cached
 * object. Each loader turns exceptions into a null result, so a caller up the chain sees null from
 * a nested load. SetLocation must come before the parts are loaded, because a cached part keeps
 * the image paths it was built with.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinItemFiles.h"

#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ControlBase/SkinStorage/JsonValueReaders.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace KW {
namespace {

WideString FromUtf8(const std::string& text)
{
    WideString wide;
    // A failed conversion gives an empty string, which ListFolderItems then skips because it has
    // no extension.
    if (Failed(ConvertUtf8ToWide(wide, text.data(), static_cast<std::int32_t>(text.size()))))
        return WideString();
    return wide;
}

// The item file as a JSON document; raises on any failure.
Json ReadItemDocument(const WideString& path)
{
    std::vector<std::uint8_t> bytes;
    // The exception ends up in the catch block of the calling loader, which returns null.
    if (Failed(LoadFileOrResource(path, WideString(u"KWJSON"), bytes)))
        throw std::runtime_error("failed to read file");
    return ParseJsonDocument(bytes.data(), bytes.size());
}

WideString ImagePath(const WideString& location, const WideString& name)
{
    // For a location that starts with "::", only this prefix is kept and the name follows it
    // directly, with no images folder between.
    if (location.GetView().starts_with(u"::"))
        return WideString(u"::") + name;
    WideString path = location;
    const std::u16string_view view = location.GetView();
    // A separator is added only where one is needed: "skins" and "skins/" both lead to
    // "skins/Images/a.png", and an empty location gives the relative "Images/a.png".
    if (!view.empty() && view.back() != u'/' && view.back() != u'\\')
        path.Append(WideString(u"/"));
    path.Append(WideString(SkinPathNames::kImagesFolder));
    path.Append(WideString(u"/"));
    path.Append(name);
    return path;
}

ImageSource MakeImageSource(const WideString& location, const ImageRecord& record, bool& unsafe)
{
    ImageSource source;
    // The flag is only ever set here, never cleared, so one variable can collect the outcome for
    // both image and mask. A refused name leaves the source at its defaults.
    if (!SkinUtils::IsSafeImageName(record.fileName)) {
        unsafe = true;
        return source;
    }
    source.fileName = ImagePath(location, record.fileName);
    source.x = record.x;
    source.y = record.y;
    source.width = record.width;
    source.height = record.height;
    return source;
}

void CopyNames(const std::vector<WideString>& items, StringArray& names)
{
    // The caller's array is replaced, not extended.
    names.RemoveAll();
    for (const WideString& item : items)
        names.Add(item);
}

} // namespace

// Constructor and destructor are defined here, after the includes for the item classes that the
// header only forward-declares, because they deal with the maps of pointers to them.
SkinItemFileStore::SkinItemFileStore() = default;

SkinItemFileStore::~SkinItemFileStore() = default;

std::vector<WideString> SkinItemFileStore::ListFolderItems(const WideString& folder, const WideString& dotExtension,
                                                           Extension extension)
{
    std::vector<WideString> items;
    if (!SkinUtils::SkinFolderExists())
        return items;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(SkinUtils::ToUtf8(folder)), error);
    if (error)
        return items;
    const std::u16string_view wanted = dotExtension.GetView();
    // The iterator becomes the end iterator when an increment fails, so the loop can stop early
    // looking as if the folder were finished.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return {};
        // A separate error code keeps a status failure on one entry from ending the whole listing;
        // only that entry is skipped.
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError)
            continue;
        const WideString name = FromUtf8(it->path().filename().string());
        const std::u16string_view view = name.GetView();
        const std::size_t dot = view.rfind(u'.');
        // The comparison respects case, so "a.PNG" does not match ".png". Only the last dot
        // counts: "a.b.lkd" is listed as "a.b" when the extension is dropped.
        if (dot == std::u16string_view::npos || view.substr(dot) != wanted)
            continue;
        items.push_back(extension == Extension::Keep ? name : WideString(view.substr(0, dot)));
    }
    // Catches the failed increment that ended the loop, so that a partial list is not returned as
    // a complete one.
    if (error)
        return {};
    // Directory iteration has no specified order, so the names are sorted to give a stable result.
    std::sort(items.begin(), items.end());
    return items;
}

void SkinItemFileStore::GetLookNames(StringArray& names)
{
    CopyNames(ListFolderItems(SkinUtils::GetSharedLooksFolder(), WideString(SkinPathNames::kLookDotExtension),
                              Extension::Drop),
              names);
}

void SkinItemFileStore::GetNonClientListNames(StringArray& names)
{
    CopyNames(ListFolderItems(SkinUtils::GetSharedNonClientListsFolder(),
                              WideString(SkinPathNames::kNonClientListDotExtension), Extension::Drop),
              names);
}

void SkinItemFileStore::GetPartNames(StringArray& names)
{
    CopyNames(ListFolderItems(SkinUtils::GetSharedPartsFolder(), WideString(SkinPathNames::kPartDotExtension),
                              Extension::Drop),
              names);
}

void SkinItemFileStore::GetImageNames(StringArray& names)
{
    // The set both removes names present in the two folders and keeps the rest in order.
    // Extensions stay on, as GetImageFilePath appends the name unchanged.
    std::set<WideString> merged;
    for (const WideString& folder : {SkinUtils::GetImagesFolder(), SkinUtils::GetSharedImagesFolder()}) {
        for (const WideString& name :
             ListFolderItems(folder, WideString(SkinPathNames::kImageDotExtension), Extension::Keep))
            merged.insert(name);
    }
    CopyNames(std::vector<WideString>(merged.begin(), merged.end()), names);
}

WideString SkinItemFileStore::GetImageFilePath(const WideString& name)
{
    // The name is appended to a folder path below, so one that is not a single path level is
    // turned down first.
    if (!SkinUtils::SkinFolderExists() || !SkinUtils::IsSinglePathLevel(name))
        return WideString();
    // The order matters: an image in the first folder hides a shared one of the same name.
    for (const WideString& folder : {SkinUtils::GetImagesFolder(), SkinUtils::GetSharedImagesFolder()}) {
        WideString path = folder;
        path.Append(WideString(u"/"));
        path.Append(name);
        if (File::FileExists(path) || File::PathExists(path))
            return path;
    }
    return WideString();
}

RCPtr<LVisualPartDescriptor> SkinItemFileStore::LoadPart(const WideString& name)
{
    const WideString path = SkinUtils::GetPartFilePath(name);
    if (path.IsEmpty())
        return RCPtr<LVisualPartDescriptor>();
    // The cache is consulted only after the path was resolved, and the name alone is the key, so a
    // later change of mLocation does not affect a part found here.
    const auto cached = mPartCache.find(name);
    if (cached != mPartCache.end())
        return cached->second;
    try {
        const Json document = ReadItemDocument(path);
        PartRecord record = ReadPartRecord(document);
        record.name = name;
        RCPtr<LColorizer> colorizer;
        if (record.hasColorizer)
            colorizer = MakeUnnamedColorizerFromRecord(record.colorizer);
        bool unsafe = false;
        ImageSource image;
        if (record.hasImage) {
            // The part's own size replaces whatever size the image record held. A 20 by 10 part
            // with an image at x 40, y 0 takes the 20 by 10 area that starts there; the mask below
            // is treated alike.
            record.image.width = record.width;
            record.image.height = record.height;
            image = MakeImageSource(mLocation, record.image, unsafe);
        }
        ImageSource mask;
        if (record.hasMask) {
            record.mask.width = record.width;
            record.mask.height = record.height;
            mask = MakeImageSource(mLocation, record.mask, unsafe);
        }
        // One refused file name, whether of image or mask, makes the whole part null instead of
        // building it without that picture.
        if (unsafe)
            return RCPtr<LVisualPartDescriptor>();
        // An image takes precedence and the colorizer goes along with it. Without an image the
        // colorizer is the base of the part, and the size is passed separately because no image
        // source carries it.
        RCPtr<LVisualPartDescriptor> part =
            record.hasImage ? MakeNamedPartFromImage(name, image, record.resizeType, colorizer, record.alphaModifier, mask)
                            : MakeNamedPartFromColorizer(name, colorizer, record.width, record.height,
                                                         record.resizeType, record.alphaModifier, mask);
        if (part)
            mPartCache.emplace(name, part);
        return part;
    } catch (...) {
        return RCPtr<LVisualPartDescriptor>();
    }
}

RCPtr<LNonClientList> SkinItemFileStore::LoadNonClientList(const WideString& name)
{
    const WideString path = SkinUtils::GetNonClientListFilePath(name);
    if (path.IsEmpty())
        return RCPtr<LNonClientList>();
    // A cached list is returned with the parts it was built from; their own files are not checked
    // again.
    const auto cached = mNonClientListCache.find(name);
    if (cached != mNonClientListCache.end())
        return cached->second;
    try {
        const Json document = ReadItemDocument(path);
        if (!document.is_object())
            return RCPtr<LNonClientList>();
        const std::vector<DockedPartRecord> records = ReadDockedPartRecords(document.at("parts"));
        ConstRCPtrArray<LDockedPart> parts;
        for (const DockedPartRecord& record : records) {
            DockedPartLayout layout;
            layout.sideMask = record.offsetMask;
            layout.left = record.left;
            layout.top = record.top;
            layout.right = record.right;
            layout.bottom = record.bottom;
            // A size counts as given only when it is present and positive, so a recorded width of
            // 0 or -5 leaves hasWidth false just as a missing one does.
            layout.width = record.hasWidth ? record.width : 0;
            layout.hasWidth = layout.width > 0;
            layout.height = record.hasHeight ? record.height : 0;
            layout.hasHeight = layout.height > 0;
            // Parts keep the order of the records. One that cannot be loaded is passed on as null,
            // without ending the load at this point.
            parts.Add(ConstRCPtr<LDockedPart>(MakeDockedPart(LoadPart(record.partName), layout)));
        }
        RCPtr<LNonClientList> list = MakeNamedNonClientList(name, parts);
        if (list)
            mNonClientListCache.emplace(name, list);
        return list;
    } catch (...) {
        return RCPtr<LNonClientList>();
    }
}

RCPtr<LLookDescriptorBase> SkinItemFileStore::LoadLook(const WideString& name)
{
    const WideString path = SkinUtils::GetLookFilePath(name);
    if (path.IsEmpty())
        return RCPtr<LLookDescriptorBase>();
    const auto cached = mLookCache.find(name);
    if (cached != mLookCache.end())
        return cached->second;
    try {
        const Json document = ReadItemDocument(path);
        LookRecord record = ReadLookRecord(document);
        record.name = name;
        DockedPartLayout clientLayout;
        // The client part has no side mask of its own in the record; it is always docked to all
        // four sides, with the recorded values as its offsets.
        clientLayout.sideMask = kDockLeft | kDockTop | kDockRight | kDockBottom;
        clientLayout.left = record.clientPart.left;
        clientLayout.top = record.clientPart.top;
        clientLayout.right = record.clientPart.right;
        clientLayout.bottom = record.clientPart.bottom;
        const RCPtr<LDockedPart> client = MakeDockedPart(LoadPart(record.clientPart.partName), clientLayout);
        RCPtr<LNonClientList> list;
        // A look without a non-client list is valid and goes on with a null one, but a list that
        // is named and cannot be loaded fails the look. Parts loaded so far stay in their cache
        // and serve the next attempt.
        if (record.hasNonClientList) {
            list = LoadNonClientList(record.nonClientListName);
            if (!list)
                return RCPtr<LLookDescriptorBase>();
        }
        RCPtr<LLookTextDescriptor> text;
        if (record.hasText) {
            const RCPtr<LVisualPartDescriptor> textPart = LoadPart(record.text.partName);
            // Unlike the client part, the text part is required here once the record has text:
            // null ends the load.
            if (!textPart)
                return RCPtr<LLookDescriptorBase>();
            // Start and end in the record become near and far in the box, each made of a relative
            // and an absolute value, for x and y separately.
            LookTextBox box;
            box.xNearRelative = record.text.xRelStart;
            box.xNearAbsolute = record.text.xAbsStart;
            box.xFarRelative = record.text.xRelEnd;
            box.xFarAbsolute = record.text.xAbsEnd;
            box.xAlignment = record.text.xAlignment;
            box.yNearRelative = record.text.yRelStart;
            box.yNearAbsolute = record.text.yAbsStart;
            box.yFarRelative = record.text.yRelEnd;
            box.yFarAbsolute = record.text.yAbsEnd;
            box.yAlignment = record.text.yAlignment;
            text = RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, textPart, nullptr));
        }
        RCPtr<LLookDescriptorBase> look = MakeNamedLookDescriptorBase(name, client, list, text);
        // Only a finished look is stored, so a null result leads to a fresh read of the file on
        // the next call.
        if (look)
            mLookCache.emplace(name, look);
        return look;
    } catch (...) {
        return RCPtr<LLookDescriptorBase>();
    }
}

} // namespace KW
