#pragma once

#include "KWFramework/ControlBase/LStringTable.h"

#include <cstdint>

namespace KW {

// The framework's own texts (start-up errors, the error message, edit labels,
// renderer errors, time words) in nine languages. The table is made on the
// first call, from any thread, once; every call returns the same table,
// which lives until the process ends. Its languages stay 0 and 9, so every
// lookup answers in English.
RCPtr<LStringTable> GetFrameworkStringTable();

// The languages of the framework texts, in the order their texts are given.
inline constexpr std::uint32_t kFrameworkLanguages[9] = {9, 10, 7, 17, 12, 16, 18, 0x7C04, 4};
inline constexpr std::uint32_t kFrameworkStringCount = 35;

} // namespace KW
