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
std::int32_t MergeControlDescriptors(const LControlIdentifier* identifier, const LControlDescriptor& edited,
                                     const DescriptorList& excluded);
// Gives each sub-control below the skin, at every level, the storage of the
// sub-control of the same instance name at the same place below the source
// (LSkinDescriptor::CopyStorage). A sub-control the source does not have
// keeps its own.
void CopySubControlStorage(LSkinDescriptor& skin, const LSkinDescriptor& source);
// Gives every descriptor whose skin descriptor has the skin identifier new
// look entries over the edited skin's base looks, keeping each entry's
// previous part overrides, and the edited skin's sub-control list.
std::int32_t MergeLookDescriptors(const LSkinIdentifier* skinIdentifier, const LSkinDescriptor& edited,
                                  const DescriptorList& excluded);

} // namespace KW
