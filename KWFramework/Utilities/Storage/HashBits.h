#pragma once

#include <cstdint>
#include <type_traits>

namespace KW {

// Bits Shift to Shift + Bits - 1 of an integer key: (key >> Shift) masked to
// Bits bits, the bucket of the key in a HashedList of 2^Bits buckets.
template <std::uint32_t Bits, std::uint32_t Shift, class K>
constexpr std::uint32_t GetBits(const K& key)
{
    static_assert(std::is_integral_v<K>, "GetBits takes an integer key");
    static_assert(Bits < 32 && Shift < 8 * sizeof(K), "the bits lie within the key");
    using Unsigned = std::make_unsigned_t<K>;
    return static_cast<std::uint32_t>((static_cast<Unsigned>(key) >> Shift) & ((Unsigned{1} << Bits) - 1));
}

// The bucket of an object handle (an address): bits 4 to 11, since the low
// four bits of an object's address carry no information.
constexpr std::uint32_t GetHandleBits(const std::uintptr_t& handle)
{
    return GetBits<8, 4>(handle);
}

} // namespace KW
