#pragma once

#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// Names of the skin source tree.
namespace SkinPathNames {
inline constexpr char16_t kAppSkinsFolder[] = u"AppSkins";
inline constexpr char16_t kGeneratedCodeFolder[] = u"GeneratedCode";
inline constexpr char16_t kImagesFolder[] = u"Images";
inline constexpr char16_t kSharedComponentsFolder[] = u"SharedComponents";
inline constexpr char16_t kSkeletonSourcesFolder[] = u"SkeletonSources";
inline constexpr char16_t kLooksFolder[] = u"Looks";
inline constexpr char16_t kNonClientListsFolder[] = u"NonClientLists";
inline constexpr char16_t kSkinsFolder[] = u"Skins";
inline constexpr char16_t kPartsFolder[] = u"Parts";
inline constexpr char16_t kClassListFileName[] = u"Application.classes";
inline constexpr char16_t kRegistrationHeaderFileName[] = u"ControlClassRegistrations.h";
inline constexpr char16_t kApplicationName[] = u"Application";
inline constexpr char16_t kApplicationDescriptionFileName[] = u"Application.dsc";
inline constexpr char16_t kAppSkinExtension[] = u"appskin";
inline constexpr char16_t kDescriptionExtension[] = u"dsc";
inline constexpr char16_t kLookExtension[] = u"lkd";
inline constexpr char16_t kNonClientListExtension[] = u"ncl";
inline constexpr char16_t kSkinExtension[] = u"skn";
inline constexpr char16_t kPartExtension[] = u"vpt";
inline constexpr char16_t kAppSkinDotExtension[] = u".appskin";
inline constexpr char16_t kDescriptionDotExtension[] = u".dsc";
inline constexpr char16_t kLookDotExtension[] = u".lkd";
inline constexpr char16_t kNonClientListDotExtension[] = u".ncl";
inline constexpr char16_t kSkinDotExtension[] = u".skn";
inline constexpr char16_t kPartDotExtension[] = u".vpt";
inline constexpr char16_t kImageDotExtension[] = u".png";
inline constexpr char16_t kFrameworkSkinningName[] = u"Framework.Skinning";
inline constexpr char16_t kSuffixSeparator[] = u"--";
inline constexpr char16_t kSuffixJoiner[] = u"_";
inline constexpr char16_t kPathSeparator[] = u"/";
inline constexpr char16_t kEmptyText[] = u"";
} // namespace SkinPathNames

// The skin source root and the paths below it. The root is empty in every
// program, so GetSkinFolder gives "" and SkinFolderExists false; the paths
// keep their text below the empty root ("/SharedComponents/Looks"), but no
// lookup below an empty root touches the file system: each answers empty or
// not found. Everything also works for a non-empty root, which only tests set.
//
// Item names become one level of a path: a name holding a separator, or "."
// or "..", names no file. GUI thread only, except GetSkinFolder.
class SkinUtils {
public:
    // A copy of the root; safe from any thread.
    static WideString GetSkinFolder();
    static bool SkinFolderExists();

    static WideString GetImagesFolder();
    static WideString GetAppSkinsFolder();
    static WideString GetGeneratedCodeFolder();
    static WideString GetSharedImagesFolder();
    static WideString GetSharedLooksFolder();
    static WideString GetSharedNonClientListsFolder();
    static WideString GetSharedSkinsFolder();
    static WideString GetSharedPartsFolder();

    // The item's file in its shared folder when that is a file; else "".
    static WideString GetLookFilePath(const WideString& name);
    static WideString GetNonClientListFilePath(const WideString& name);
    static WideString GetPartFilePath(const WideString& name);

    // The control skin file that best fits the requested suffixes, from
    // root/AppSkins/<class>, then root/SharedComponents/Skins/<class>; "".
    // Empty suffixes are removed from the caller's array.
    static WideString FindSkinFile(const WideString& className, const WideString& skinName,
                                   StringArray& suffixes);
    // The search behind FindSkinFile. A file scores one bit per requested
    // suffix it carries, earlier suffixes weighing more; a file carrying a
    // suffix that was not requested is never taken. Suffixes past the 31st
    // are not requested.
    static WideString FindBestSkinFile(const WideString& skinName, StringArray& suffixes,
                                       const StringArray& folders);

    // Splits "<base>[--<suffix>[_<suffix>...]].skn"; false when it does not
    // split.
    static bool SplitSkinFileName(const WideString& fileName, WideString& base, StringArray& suffixes);

    // Whether a name can stand as one level of a path.
    static bool IsSinglePathLevel(const WideString& name);

    // Test seam: no program sets the root.
    static void SetSkinFolderForTesting(const WideString& root);
};

// The path that loads an item of a storage location: "::" and the name for
// a resource location; else the first of the candidates that exists (file or
// folder), or "":
//   application: location/name, location/AppSkins/name
//   skin:        the same, then location/SharedComponents/Skins/name
//   image:       location/name, location/Images/name, location/SharedComponents/Images/name
// An empty location resolves nothing.
WideString ResolveApplicationFilePath(const WideString& location, const WideString& name);
WideString ResolveSkinFilePath(const WideString& location, const WideString& name);
WideString ResolveImageFilePath(const WideString& location, const WideString& name);

} // namespace KW
