/*
 * Maps case by binary search in range tables, with ASCII letters handled directly; the text
 * overload maps unit by unit, so the length stays the same.
 */
#include "KWFramework/Utilities/Storage/CaseMapping.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace KW {
namespace {

// Covers the units from first to last that lie stride apart, each moved by delta. The search in
// Map needs the ranges in ascending order of first.
struct CaseRange {
    std::uint16_t first;
    std::uint16_t last;
    std::int32_t delta;
    std::uint16_t stride;
};

#include "KWFramework/Utilities/Storage/CaseMappingData.inc"

template <std::size_t N>
char16_t Map(const CaseRange (&table)[N], char16_t unit)
{
    // Finds the first range that starts beyond the unit, so the one before it is the only
    // candidate.
    const auto* range = std::upper_bound(std::begin(table), std::end(table), unit,
                                         [](char16_t value, const CaseRange& r) { return value < r.first; });
    if (range == std::begin(table))
        return unit;
    --range;
    // Units between the strides stay unchanged: with first 0x100, stride 2 and delta 1, 0x100
    // becomes 0x101 but 0x101 is kept.
    if (unit > range->last || (unit - range->first) % range->stride != 0)
        return unit;
    return static_cast<char16_t>(unit + range->delta);
}

} // namespace

char16_t CaseMapping::ToUpper(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
    return Map(kUpperRanges, unit);
}

char16_t CaseMapping::ToLower(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    return Map(kLowerRanges, unit);
}

char CaseMapping::ToUpper(char unit)
{
    return unit >= 'a' && unit <= 'z' ? static_cast<char>(unit - 32) : unit;
}

char CaseMapping::ToLower(char unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<char>(unit + 32) : unit;
}

std::u16string CaseMapping::ToLower(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& unit : lower)
        unit = ToLower(unit);
    return lower;
}

} // namespace KW
