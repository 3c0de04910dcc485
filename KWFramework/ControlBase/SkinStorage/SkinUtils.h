#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace KW {

class LControlDescriptor;
class LSkinDescriptor;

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
inline constexpr char16_t kAppControlsHeaderFileName[] = u"AppControls_pch.h";
inline constexpr char16_t kSkeletonTemplatesFolder[] = u"SkeletonTemplates";
inline constexpr char16_t kHeaderTemplateFileName[] = u"HeaderTemplate.h";
inline constexpr char16_t kSourceTemplateFileName[] = u"SourceTemplate.cpp";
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
    // are not requested. The skin name is matched ignoring case; of files of
    // one score, the first folder's is taken, and within a folder the one
    // that spells the skin name in its own case, else the first listed.
    static WideString FindBestSkinFile(const WideString& skinName, StringArray& suffixes,
                                       const StringArray& folders);

    // Splits "<base>[--<suffix>[_<suffix>...]].skn"; false when it does not
    // split.
    static bool SplitSkinFileName(const WideString& fileName, WideString& base, StringArray& suffixes);

    // Whether a name can stand as one level of a path.
    static bool IsSinglePathLevel(const WideString& name);

    // Text and path helpers the skin storage shares.

    // The folder, a separator unless it ends with one, and the name.
    static WideString JoinPath(const WideString& folder, const WideString& name);
    // Whether an image name stays inside the image folder it is looked up
    // in: not empty, not rooted, no drive, no "..".
    static bool IsSafeImageName(const WideString& name);
    // The UTF-8 form of the whole text; raises std::runtime_error for text
    // that is not UTF-16 (an unpaired surrogate), which has no UTF-8 form.
    static std::string ToUtf8(const WideString& text);

    // Operations on the skin model that the editors and the code generator
    // share.

    // The skin names registered for the class (case-sensitive), sorted by
    // UTF-16 code units, each once; the count.
    static std::int32_t GetSkinNames(const WideString& className, StringArray& names);
    // A new skin descriptor for a control switched to (class, skin): the
    // registered one as it is kept (FindSkinAsKept), its identity,
    // sub-controls and storage with copies of its look entries; null when
    // no skin is registered so.
    static RCPtr<LSkinDescriptor> SetControlDescriptorSkin(const WideString& className, const WideString& skinName);
    // Appends every descriptor of the tree whose class is the class name,
    // depth first; below a match nothing is examined. A sub-control list
    // that several skins share is walked once; a list that contains itself,
    // or lies deeper than the walk's bound, is not entered again.
    static void CollectControlDescriptorsOfClass(const RCPtr<LControlDescriptor>& descriptor,
                                                 const WideString& className,
                                                 RCPtrArray<LControlDescriptor>& list);
    // A copy with every '.' and '-' turned into '_'.
    static std::string ReplaceDotsAndDashes(const std::string& text);
    // The index of the first character at or after start that is in the set;
    // -1 when none.
    static std::int32_t FindFirstOf(const std::string& text, const std::string& set, std::size_t start);

    // The code generator: the class list "AppSkins/Application.classes",
    // "GeneratedCode/ControlClassRegistrations.h", the class skeletons in
    // "AppSkins/SkeletonSources" and "GeneratedCode/AppControls_pch.h", all
    // below the root. The skin editor runs the three generators after a
    // successful save, in the order below; each replaces its files whole
    // and never throws. With the empty root they fail at once and touch
    // nothing. Names read from the skin go into string literals escaped; a
    // C++ name that is not an identifier (in the registration header, a
    // qualified name) leaves its entry or child out, with a line in the debug
    // log. One rule holds for the three outputs: an entry whose skeletons
    // the generator refuses (C++ names that are not identifiers, a class too
    // long for a file name) is left out of all of them. Names that give one
    // identifier are numbered: later children get members "...2", "...3",
    // and new classes in the list get classes "...2", "...3" (a class chosen
    // by hand is kept as it is). GUI thread only.

    // One entry of the class list, UTF-8.
    struct ControlClassInfo {
        NarrowString Name;         // skin class name, "Tidewell.MainControl"
        NarrowString CppClass;     // "LTidewell_MainControl"
        NarrowString CppBaseClass; // "LControl"
    };
    using ControlClassList = Array<ControlClassInfo>;

    // Rewrites the class list from the class names of the descriptors in
    // memory, keeping the order and the C++ names of the entries that stay.
    // 0, or E_FAIL: then the list on disk is unchanged (a list that exists
    // but does not read is never overwritten).
    static KWRESULT WriteControlClassList();
    // 1 when the header already holds its text (it is not touched), 0 when
    // written, E_FAIL when the list is missing or unreadable or the header
    // cannot be written.
    static KWRESULT WriteControlClassRegistrations();
    // The skeletons of every generated class that a control of the current
    // description uses, then the aggregate header (1 when unchanged counts as
    // success), which leaves out a class whose skeletons could not be
    // written. 0, or E_FAIL: also when a skeleton could not be written or a
    // class is too long for a file name, each logged.
    static KWRESULT GenerateControlSources();

    // Replaces the list's content with the entries of the class list. 0, or
    // E_FAIL with an empty list when it is missing, too large, not JSON, or
    // an entry lacks one of its three text members.
    static KWRESULT ReadControlClassList(ControlClassList& list);
    // The entry of a skin class name: the list's first entry of that name;
    // with no class there, the class the framework registers under the name,
    // else "L" and the name as an identifier, and a base chosen by the name.
    static void ResolveControlClassInfo(const WideString& name, const ControlClassList& list, ControlClassInfo& out);
    // Every byte outside [A-Za-z0-9_] becomes '_'; "_" goes before a leading
    // digit or an empty result.
    static NarrowString MakeCppIdentifier(const NarrowString& text);
    // Moves the names the list knows to the front, in the list's order.
    static void OrderNamesByClassList(const ControlClassList& list, StringArray& names);

    // The skeletons of one entry from the first of its instances, replacing
    // the file at path. The bytes written, or E_FAIL (missing or empty
    // template, failed write: the file is then unchanged).
    static KWRESULT WriteClassSourceSkeleton(const WideString& path, const ControlClassInfo& entry,
                                             const RCPtrArray<LControlDescriptor>& instances,
                                             const ControlClassList& list);
    static KWRESULT WriteClassHeaderSkeleton(const WideString& path, const ControlClassInfo& entry,
                                             const RCPtrArray<LControlDescriptor>& instances,
                                             const ControlClassList& list);
    // 1 when the file already holds the text (it is not touched), else the
    // bytes written, or E_FAIL.
    static KWRESULT WriteAppControlsHeader(const WideString& path, const ControlClassList& list);
    // The templates in "SharedComponents/SkeletonTemplates"; "" when missing
    // or above the file size limit.
    static NarrowString LoadHeaderTemplate();
    static NarrowString LoadSourceTemplate();
    static WideString GetSkeletonSourcesFolder();
    static WideString GetSkeletonTemplatesFolder();
    // The C++ classes of the controls the framework registers at start-up.
    static const StringArray& GetFrameworkClassNames();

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
