#pragma once

#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

template <class T>
class SkinRegistry;

// A named set of docked parts that a look draws around or over its client
// area, kept in docked-part order whatever order they were given in. Lists
// are interned like colorizers: one process-wide registry, equal lists (the
// same part objects) are one object, automatic names are '*' and the list
// text, and the last outside release removes a list from the registry.
// GetEmpty is the one list without name and parts; it is never registered.
// GUI thread only.
class LNonClientList : public virtual LRefCountedObject {
public:
    // Null entries are skipped.
    LNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts);

    const WideString& GetName() const { return mName; }
    const ConstRCPtrArray<LDockedPart>& GetParts() const { return mParts; }
    std::uint32_t GetCount() const { return mParts.GetCount(); }

    // The same number of parts and the same part objects in order.
    bool HasSameParts(const LNonClientList* other) const;
    // Fewer parts first, then part by part, then the names ignoring case.
    static bool IsBefore(const LNonClientList* a, const LNonClientList* b);

    // The texts of the docked parts, sorted by UTF-16 code units and joined;
    // the order in which the parts were given does not matter.
    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    static const RCPtr<LNonClientList>& GetEmpty();
    static std::uint32_t GetRegisteredCount();

    ~LNonClientList() override;

private:
    friend class SkinRegistry<LNonClientList>;

    WideString mName;
    ConstRCPtrArray<LDockedPart> mParts;
};

// The registered list with the same parts, whatever its name, or a new
// automatically named one.
RCPtr<LNonClientList> MakeNonClientList(const ConstRCPtrArray<LDockedPart>& parts);

// The list of that name with these parts. Null for a name beginning with
// '*', for a name registered with other parts, and for an empty name with
// parts; an empty name without parts gives the shared empty list. An
// automatically named list with the same parts takes the name.
RCPtr<LNonClientList> MakeNamedNonClientList(const WideString& name, const ConstRCPtrArray<LDockedPart>& parts);

// The registered list of exactly that name; when there is none and
// askStorage is set, the one the current skin item source loads; else null.
RCPtr<LNonClientList> FindNonClientList(const WideString& name, bool askStorage);

// As GetPartNames, for the lists.
std::int32_t GetNonClientListNames(StringArray& names, bool includeAutomatic);

// As RenamePart, for the lists.
KWRESULT RenameNonClientList(const WideString& oldName, const WideString& newName);

} // namespace KW
