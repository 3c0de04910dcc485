/*
 * Builds the paths of the skin source tree, looks items up in it, and holds the text and file name
 * helpers around them. One process-wide root behind a mutex underlies the folder getters, which
 * take a fresh copy of it through GetSkinFolder on each call. The look, part and non-client list
 * lookups test that root before they touch the disk, whereas the three Resolve functions work from
 * the location they are given and never read the root. Searches for control skins are handed to a
 * SkinFileIndex that lives for one call.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/ControlBase/SkinStorage/SkinFileIndex.h"

#include "KWFramework/Utilities/Storage/File.h"

#include <initializer_list>
#include <mutex>
#include <stdexcept>

namespace KW {
namespace {

// A function-local static is built on first use, so code that runs during static initialization
// finds it ready. Hold RootLock for as long as the returned reference is in use.
WideString& Root()
{
    static WideString root;
    return root;
}

// Not recursive: code that holds it must not call GetSkinFolder, nor a folder getter, which goes
// through it.
std::mutex& RootLock()
{
    static std::mutex lock;
    return lock;
}

WideString Join(std::initializer_list<WideString> levels)
{
    WideString path;
    bool first = true;
    for (const WideString& level : levels) {
        if (!first)
            path.Append(WideString(SkinPathNames::kPathSeparator));
        path.Append(level);
        first = false;
    }
    return path;
}

// Every level is preceded by a separator, the first one too, so with an empty root the text starts
// with "/" and reads as an absolute path. Code that goes to the disk with it has to test the root
// beforehand.
WideString RootFolder(std::initializer_list<WideString> levels)
{
    WideString path = SkinUtils::GetSkinFolder();
    for (const WideString& level : levels) {
        path.Append(WideString(SkinPathNames::kPathSeparator));
        path.Append(level);
    }
    return path;
}

WideString Shared(const char16_t* folder)
{
    return RootFolder({WideString(SkinPathNames::kSharedComponentsFolder), WideString(folder)});
}

WideString ItemFilePath(const WideString& folder, const WideString& name, const char16_t* dotExtension)
{
    // Without the root test an empty root would send the lookup to "/SharedComponents/..." at the
    // top of the file system. The name is tested with its extension on, as the level that will
    // stand in the path.
    if (!SkinUtils::SkinFolderExists() || !SkinUtils::IsSinglePathLevel(name + WideString(dotExtension)))
        return WideString();
    WideString path = Join({folder, name});
    path.Append(WideString(dotExtension));
    return File::FileExists(path) ? path : WideString();
}

bool StartsWith(const WideString& text, const char16_t* prefix)
{
    return text.GetView().starts_with(std::u16string_view(prefix));
}

WideString Resolve(const WideString& location, const WideString& name,
                   std::initializer_list<std::initializer_list<const char16_t*>> folders)
{
    // A resource location is answered at once, with no test that the item exists, and what follows
    // "::" in the location is dropped: "::Res" and "a.png" give "::a.png".
    if (StartsWith(location, u"::"))
        return WideString(u"::") + name;
    if (location.IsEmpty() || !SkinUtils::IsSinglePathLevel(name))
        return WideString();
    // The order of the candidates is their precedence. An empty inner list adds no folder, so it
    // stands for the location itself.
    for (const auto& candidateFolders : folders) {
        WideString path = location;
        for (const char16_t* folder : candidateFolders) {
            path.Append(WideString(SkinPathNames::kPathSeparator));
            path.Append(WideString(folder));
        }
        path.Append(WideString(SkinPathNames::kPathSeparator));
        path.Append(name);
        if (File::FileExists(path) || File::PathExists(path))
            return path;
    }
    return WideString();
}

} // namespace

WideString SkinUtils::JoinPath(const WideString& folder, const WideString& name)
{
    WideString path = folder;
    const std::u16string_view view = folder.GetView();
    // The empty test must come first, as back() on an empty view is undefined. An empty folder
    // therefore gets a separator too: "" and "a" give "/a", while "x/" and "a" give "x/a".
    if (view.empty() || (view.back() != u'/' && view.back() != u'\\'))
        path.Append(WideString(SkinPathNames::kPathSeparator));
    path.Append(name);
    return path;
}

bool SkinUtils::IsSafeImageName(const WideString& name)
{
    const std::u16string_view view = name.GetView();
    if (view.empty() || view.front() == u'/' || view.front() == u'\\')
        return false;
    // Refuses a drive form such as "C:a.png", which has no leading separator and so passes the
    // test above.
    if (view.size() >= 2 && view[1] == u':')
        return false;
    // The two dots are refused wherever they stand, so "a..b.png" fails as "../b.png" does.
    // Separators inside the name are allowed: "icons/a.png" passes, which IsSinglePathLevel would
    // refuse.
    return view.find(u"..") == std::u16string_view::npos;
}

std::string SkinUtils::ToUtf8(const WideString& text)
{
    const std::u16string_view view = text.GetView();
    std::string utf8;
    utf8.reserve(view.size());
    for (std::size_t i = 0; i < view.size(); ++i) {
        std::uint32_t c = view[i];
        // Joins a surrogate pair into one code point, and ++i consumes its second half. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The length test guards both reads of
        // view[i + 1]; a surrogate that finds no partner falls to the throw below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < view.size() && view[i + 1] >= 0xDC00 && view[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (view[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            throw std::runtime_error("text is not valid UTF-16");
        // The lead byte tells the length and each further byte carries six bits: 0x20AC takes the
        // three-byte branch and becomes E2 82 AC.
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

WideString SkinUtils::GetSkinFolder()
{
    std::lock_guard<std::mutex> hold(RootLock());
    // The copy is made before the lock is released; a reference handed out here could be read
    // while the setter changes the root.
    return Root();
}

bool SkinUtils::SkinFolderExists()
{
    return !GetSkinFolder().IsEmpty();
}

void SkinUtils::SetSkinFolderForTesting(const WideString& root)
{
    std::lock_guard<std::mutex> hold(RootLock());
    Root() = root;
}

// These getters only build text; a folder they name need not exist.
WideString SkinUtils::GetImagesFolder() { return RootFolder({WideString(SkinPathNames::kImagesFolder)}); }
WideString SkinUtils::GetAppSkinsFolder() { return RootFolder({WideString(SkinPathNames::kAppSkinsFolder)}); }
WideString SkinUtils::GetGeneratedCodeFolder() { return RootFolder({WideString(SkinPathNames::kGeneratedCodeFolder)}); }
WideString SkinUtils::GetSharedImagesFolder() { return Shared(SkinPathNames::kImagesFolder); }
WideString SkinUtils::GetSharedLooksFolder() { return Shared(SkinPathNames::kLooksFolder); }
WideString SkinUtils::GetSharedNonClientListsFolder() { return Shared(SkinPathNames::kNonClientListsFolder); }
WideString SkinUtils::GetSharedSkinsFolder() { return Shared(SkinPathNames::kSkinsFolder); }
WideString SkinUtils::GetSharedPartsFolder() { return Shared(SkinPathNames::kPartsFolder); }

WideString SkinUtils::GetLookFilePath(const WideString& name)
{
    return ItemFilePath(GetSharedLooksFolder(), name, SkinPathNames::kLookDotExtension);
}

WideString SkinUtils::GetNonClientListFilePath(const WideString& name)
{
    return ItemFilePath(GetSharedNonClientListsFolder(), name, SkinPathNames::kNonClientListDotExtension);
}

WideString SkinUtils::GetPartFilePath(const WideString& name)
{
    return ItemFilePath(GetSharedPartsFolder(), name, SkinPathNames::kPartDotExtension);
}

bool SkinUtils::IsSinglePathLevel(const WideString& name)
{
    const std::u16string_view view = name.GetView();
    if (view.empty() || view == u"." || view == u"..")
        return false;
    // A NUL is refused as well, since a path passed on as a C string would end there and name
    // another file. Dots inside a longer name are fine: "a..b" is one level.
    return view.find_first_of(u"/\\") == std::u16string_view::npos && view.find(u'\0') == std::u16string_view::npos;
}

WideString SkinUtils::FindSkinFile(const WideString& className, const WideString& skinName, StringArray& suffixes)
{
    SkinFileIndex index;
    return index.FindSkinFile(className, skinName, suffixes);
}

// Splits "Button--a_b.skn" into "Button" and the suffixes "a" and "b". On false the suffixes are
// already cleared but base is untouched. The views point into fileName and are read after base is
// assigned, so the two must not be the same object.
bool SkinUtils::SplitSkinFileName(const WideString& fileName, WideString& base, StringArray& suffixes)
{
    suffixes.RemoveAll();
    std::u16string_view name = fileName.GetView();
    const std::u16string_view ending = SkinPathNames::kSkinDotExtension;
    // The ending is compared case-sensitively: "Button.SKN" does not split.
    if (!name.ends_with(ending))
        return false;
    name.remove_suffix(ending.size());
    if (name.empty())
        return false;
    // The first "--" divides the name, so a later one stays in a suffix: "A--b--c.skn" gives "A"
    // and "b--c".
    const std::size_t separator = name.find(SkinPathNames::kSuffixSeparator);
    if (separator == std::u16string_view::npos) {
        base = WideString(name);
        return true;
    }
    if (separator == 0)
        return false;
    base = WideString(name.substr(0, separator));
    std::u16string_view rest = name.substr(separator + 2);
    // Stops at a "_" that leads the rest, which then stays in the last suffix: "a__b" gives "a"
    // and "_b".
    for (std::size_t joiner = rest.find(u'_'); joiner != std::u16string_view::npos && joiner > 0;
         joiner = rest.find(u'_')) {
        suffixes.Add(WideString(rest.substr(0, joiner)));
        rest.remove_prefix(joiner + 1);
    }
    // The remainder is added even when empty, so "A--.skn" yields one empty suffix.
    suffixes.Add(WideString(rest));
    return true;
}

WideString SkinUtils::FindBestSkinFile(const WideString& skinName, StringArray& suffixes, const StringArray& folders)
{
    SkinFileIndex index;
    return index.FindBestSkinFile(skinName, suffixes, folders);
}

WideString ResolveApplicationFilePath(const WideString& location, const WideString& name)
{
    return Resolve(location, name, {{}, {SkinPathNames::kAppSkinsFolder}});
}

WideString ResolveSkinFilePath(const WideString& location, const WideString& name)
{
    return Resolve(location, name,
                   {{}, {SkinPathNames::kAppSkinsFolder}, {SkinPathNames::kSharedComponentsFolder, SkinPathNames::kSkinsFolder}});
}

WideString ResolveImageFilePath(const WideString& location, const WideString& name)
{
    return Resolve(location, name,
                   {{}, {SkinPathNames::kImagesFolder}, {SkinPathNames::kSharedComponentsFolder, SkinPathNames::kImagesFolder}});
}

} // namespace KW
