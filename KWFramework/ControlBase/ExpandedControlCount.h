#pragma once

#include "KWFramework/ControlBase/LSkinDescriptor.h"

#include <cstdint>
#include <string>

namespace KW {

// The most controls the top-level controls of one skin may make between
// them. Skins share their sub-control lists, so a small description can
// stand for an enormous tree (lists that each hold the next twice double
// with every level): a description that would make more is refused at load.
inline constexpr std::uint64_t kMaxExpandedControls = 100000;

// How many controls creating every entry of the list would make, each
// entry's own sub-controls included, counting a shared list as often as it
// is reached. The walk itself visits each list once. Counting stops above
// the limit, which is then what it returns; a list that contains itself
// counts as above it.
std::uint64_t CountExpandedControls(const RCPtrArray<LControlDescriptor>& list,
                                    std::uint64_t limit = kMaxExpandedControls);

// Why a skin with these top-level controls is refused, naming the control
// with which they pass the limit; empty when they stay within it.
std::string DescribeControlsPastLimit(const RCPtrArray<LControlDescriptor>& topLevel, const WideString& skinName,
                                      std::uint64_t limit = kMaxExpandedControls);

} // namespace KW
