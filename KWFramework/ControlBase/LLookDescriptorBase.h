#pragma once

#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

template <class T>
class SkinRegistry;

// The content of one look: the client part, an optional non-client list and
// an optional text placement. Looks are interned in one process-wide registry
// sorted by IsBefore: equivalent content is one object, named explicitly
// ("Gantry.Text.White") or automatically ('*' and the text form). The
// registry's reference is internal; the last outside release removes the
// look. The null pointer is the shared empty look. GUI thread only.
class LLookDescriptorBase : public virtual LRefCountedObject {
public:
    LLookDescriptorBase(const WideString& name, const RCPtr<LDockedPart>& clientPart,
                        const RCPtr<LNonClientList>& nonClientList, const RCPtr<LLookTextDescriptor>& text);

    const WideString& GetName() const { return mName; }
    const RCPtr<LDockedPart>& GetClientPart() const { return mClientPart; }
    const RCPtr<LNonClientList>& GetNonClientList() const { return mNonClientList; }
    const RCPtr<LLookTextDescriptor>& GetText() const { return mText; }

    // Client parts, lists and text placements each both null or equal; the
    // name is ignored.
    bool HasEquivalentContent(const LLookDescriptorBase* other) const;
    // Client part, list, text placement (each null first), then the name.
    static bool IsBefore(const LLookDescriptorBase* a, const LLookDescriptorBase* b);

    // The client part's text, then ':' and the list's name when there is a
    // list, then ':' and the text placement's text when there is one.
    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    static std::uint32_t GetRegisteredCount();

    ~LLookDescriptorBase() override;

private:
    friend class SkinRegistry<LLookDescriptorBase>;

    WideString mName;
    RCPtr<LDockedPart> mClientPart;
    RCPtr<LNonClientList> mNonClientList;
    RCPtr<LLookTextDescriptor> mText;
};

// The automatically named look of that content; the shared empty look (null)
// for a null client part. An equivalent look is returned whatever its name.
RCPtr<LLookDescriptorBase> MakeLookDescriptorBase(const RCPtr<LDockedPart>& clientPart,
                                                  const RCPtr<LNonClientList>& nonClientList,
                                                  const RCPtr<LLookTextDescriptor>& text);

// The look of that name and content. The shared empty look for an empty or
// '*' name, a null client part, or a name registered for other content. An
// automatically named look of equivalent content takes the name.
RCPtr<LLookDescriptorBase> MakeNamedLookDescriptorBase(const WideString& name, const RCPtr<LDockedPart>& clientPart,
                                                       const RCPtr<LNonClientList>& nonClientList,
                                                       const RCPtr<LLookTextDescriptor>& text);

// The registered look of exactly that name; when there is none and load is
// set, the one the current skin item source loads; else null.
RCPtr<LLookDescriptorBase> FindLookDescriptor(const WideString& name, bool load);

// As GetPartNames, for the looks.
std::int32_t GetLookNames(StringArray& names, bool includeAutomatic);

// E_INVALIDARG for an empty new name, one beginning with '*' or an explicit
// look name already used; E_FAIL when no registered look has the old name
// (nothing is loaded); else 0.
KWRESULT RenameLook(const WideString& oldName, const WideString& newName);

} // namespace KW
