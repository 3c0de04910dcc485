#pragma once

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>

namespace KW {

// Queries and skin-editor operations over the registries of descriptors and
// the current application description. GUI thread only.

using DescriptorList = RCPtrArray<LControlDescriptor>;

// The class names of all registered descriptors, each once, ordinal order,
// empty ones left out; the result is the count.
std::int32_t GetControlClassNames(StringArray& names);
// The skin names of all registered skin descriptors of the class, each once,
// ordinal order.
void CollectSkinNames(const WideString& className, StringArray& names);

// Walks a path of names through the current description: an application
// skin's name text, one of its top-level descriptors, then sub-controls;
// every descriptor found is appended. E_FAIL when the skin or the top-level
// descriptor is missing; a deeper name that is not found appends a null
// entry and ends the walk.
KWRESULT ResolveDescriptorPath(const StringArray& path, DescriptorList& descriptors);

// The editors' renames and merges; each skips the descriptors listed in
// excluded and returns how many descriptors it counted.
std::int32_t RenameControlClass(const WideString& oldClassName, const WideString& newClassName,
                                const DescriptorList& excluded);
std::int32_t RenameSkinName(const LSkinIdentifier* skinIdentifier, const WideString& newSkinName,
                            const DescriptorList& excluded);
// A descriptor that keeps its skin keeps where it is stored; one that takes
// another skin takes it as that skin is kept (SetSkinAsKept).
std::int32_t MergeControlDescriptors(const LControlIdentifier* identifier, const LControlDescriptor& edited,
                                     const DescriptorList& excluded);
// Gives each sub-control below the skin, at every level, the storage of the
// sub-control of the same instance name at the same place below the source
// (LSkinDescriptor::CopyStorage). A sub-control the source does not have
// keeps its own.
void CopySubControlStorage(LSkinDescriptor& skin, const LSkinDescriptor& source);
// The registered skin of that identifier as it is kept: the one read from
// its file of its own when there is one, else one kept in a file of its
// own, else the first registered; null when none. The registry also holds
// copies that lost where the skin is kept (LSkinDescriptor::Clone), such as
// the description's own copy of a skin kept in a file.
RCPtr<LSkinDescriptor> FindSkinAsKept(const LSkinIdentifier* identifier);
// Gives the descriptor a skin as it is kept (LControlDescriptor::SetSkin):
// the descriptor's skin, and every sub-control's at every level, takes the
// storage of keptAs and of its sub-controls. skin may be keptAs or a copy of
// it; a copy, and the copies SetSkin makes, carry no storage of their own.
KWRESULT SetSkinAsKept(LControlDescriptor& descriptor, const RCPtr<LSkinDescriptor>& skin,
                       const LSkinDescriptor& keptAs);
// Gives every descriptor whose skin descriptor has the skin identifier new
// look entries over the edited skin's base looks, keeping each entry's
// previous part overrides, and the edited skin's sub-control list.
std::int32_t MergeLookDescriptors(const LSkinIdentifier* skinIdentifier, const LSkinDescriptor& edited,
                                  const DescriptorList& excluded);

} // namespace KW
