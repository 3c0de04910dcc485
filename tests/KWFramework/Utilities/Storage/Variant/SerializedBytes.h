#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace KW::test {

using Bytes = std::vector<unsigned char>;

inline void AppendWord(Bytes& bytes, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// One serialized variant: total length (12 header bytes plus the value, or
// as given), numbering, type code, value bytes.
inline Bytes Serialized(std::uint32_t numbering, std::uint32_t code, const Bytes& value)
{
    Bytes bytes;
    AppendWord(bytes, static_cast<std::uint32_t>(12 + value.size()));
    AppendWord(bytes, numbering);
    AppendWord(bytes, code);
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

inline Bytes WithTotalLength(Bytes bytes, std::uint32_t total)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(total >> (8 * i));
    return bytes;
}

inline Bytes Word(std::uint32_t word)
{
    Bytes bytes;
    AppendWord(bytes, word);
    return bytes;
}

inline Bytes Concatenated(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// An array variant (current numbering) of the given serialized elements.
inline Bytes SerializedArray(std::initializer_list<Bytes> elements)
{
    return Serialized(1, 16, Concatenated(elements));
}

} // namespace KW::test
