#pragma once

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/Utilities/Storage/Array.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace KW {

class LColorizer;
class LLookDescriptor;
class LNonClientList;
class LSkinDescriptor;
class LStringTable;
class LVisualPartDescriptor;

// The named items and control skins a description file held, whether or not
// a control of its skins uses them. A save writes them back beside what the
// controls reach, so that nothing a user made is lost.
struct DescriptionItems {
    std::vector<RCPtr<LColorizer>> colorizers;
    std::vector<RCPtr<LVisualPartDescriptor>> parts;
    std::vector<RCPtr<LNonClientList>> nonClientLists;
    std::vector<RCPtr<LLookDescriptor>> looks;
    std::vector<RCPtr<LSkinDescriptor>> controlSkins;
};

// A skin file the description was read with: where it lay and what it held.
// A control-skin file that is there but could not be read holds nothing: its
// skin was taken from the description's own copy. It carries why it could
// not be read, and the text a save would have written for that copy as it was
// loaded, so that a save replaces the file only once the skin is edited.
// A control-skin file also carries the class and skin name it is the file
// of: those it was read for, until a save moves it to a renamed skin's name.
struct HeldSkinFile {
    WideString path;
    DescriptionItems items;
    std::string unreadReason;
    std::string textAsLoaded;
    std::pair<WideString, WideString> fileOf;
};

// A skin the description names whose skin file could not be read: its name
// and its place in the description's list of skins.
struct UnreadSkinFile {
    WideString name;
    std::uint32_t place = 0;
};

struct ControlIdentifierLess {
    bool operator()(const RCPtr<LControlIdentifier>& a, const RCPtr<LControlIdentifier>& b) const
    {
        return a->GetText() < b->GetText();
    }
};

using StringTablesByIdentifier = std::map<RCPtr<LControlIdentifier>, RCPtr<LStringTable>, ControlIdentifierLess>;

// The name of the framework's own editor skin, left out of table sharing.
inline constexpr const char16_t* kFrameworkSkinningSkinName = u"Framework.Skinning";

// The whole application description: its application skins, the languages
// it provides and the language chosen. GUI thread only.
class LApplicationDescriptor : public virtual LRefCountedObject {
public:
    LApplicationDescriptor(const WideString& name, const RCPtrArray<LAppSkin>& skins);
    ~LApplicationDescriptor() override;

    WideString mName;
    RCPtrArray<LAppSkin> mAppSkins;
    Array<std::uint32_t> mLocales;
    std::uint32_t mLanguage = 9;
    RCPtr<LFontDescriptor> mFontRCPtr;
    // What the file held besides the skins; empty for a description that was
    // not read from a description file.
    DescriptionItems mHeldItems;
    // The application skins read from skin files of their own, by skin name,
    // and the control-skin files read, by the class and skin name they were
    // read for (a skin descriptor's GetReadFileKey): a save writes each back
    // to its file with everything it held, or, for a renamed skin, to a file
    // of its new name.
    std::map<WideString, HeldSkinFile> mHeldSkinFiles;
    std::map<std::pair<WideString, WideString>, HeldSkinFile> mHeldControlSkinFiles;
    // Why the editor's own skin file, present beside the description, was
    // left out of it (its file, place and message); empty when it was read
    // or is absent. The skin editor tells it when asked to open.
    WideString mEditorSkinError;
    // The skins left out because their files could not be read, in the
    // order of their places: a save names them again, at their places, and
    // leaves their files as they are.
    std::vector<UnreadSkinFile> mUnreadSkinFiles;

    // Chooses the language from the requested one R (R, else its low 8 bits
    // when listed, else 9) and writes it, with the second language (S, else
    // its low 8 bits), into every skin's and descriptor's table. 0 when R or
    // its low 8 bits are listed, else E_FAIL.
    KWRESULT SetLanguage(std::uint32_t requested, std::uint32_t second);

    // Gathers the tables of the application skins (under their root
    // identifiers) and of every descriptor of their trees (under the
    // descriptor's identifier), leaving out the skin "Framework.Skinning".
    // The first table of an identifier stays; every later, different table
    // is counted and, when sharing, replaced by the kept one (a descriptor's
    // only when equal in content). The result is the count.
    std::int32_t CollectStringTables(StringTablesByIdentifier& tables, bool share);
    // The table of the skin whose root identifier, or of the descriptor
    // whose identifier, is the given one; null when none.
    RCPtr<LStringTable> FindStringTable(const LControlIdentifier* identifier) const;
    // The ids of the tables gathered as above without sharing, over every
    // skin, "Framework.Skinning" included.
    std::set<WideString> CollectStringIds() const;

    // Names and skin names ignoring case, locales contained in the other's,
    // top-level descriptors equal.
    bool IsEqual(const LApplicationDescriptor* other) const;

    // The skin whose name text is the given one, searched from the last;
    // null when none.
    RCPtr<LAppSkin> FindAppSkin(const WideString& nameText) const;
    // The last skin of that name and those suffixes, each compared without
    // regard to case; a name with suffixes never matches one without. The
    // reference is to the list's element, valid until the list changes, or
    // to a shared null pointer.
    const RCPtr<LAppSkin>& FindAppSkin(const AppSkinName& name) const;

private:
    void GatherStringTables(StringTablesByIdentifier& tables, bool share, bool allSkins, std::int32_t& count) const;
};

// A new description: a copy of the skin list, locales [9], language 9.
RCPtr<LApplicationDescriptor> MakeApplicationDescriptor(const WideString& name, const RCPtrArray<LAppSkin>& skins);

} // namespace KW
