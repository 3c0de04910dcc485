/*
 * Converts file-name bytes to UTF-16 text and back without losing bytes that are not UTF-8.
 * FromBytes decodes each legal sequence and escapes any other byte as a lone low surrogate;
 * ToBytes undoes both. The pair stays unambiguous because FromBytes writes a high surrogate only
 * directly before its own low one. ToNameBytes wraps ToBytes for callers that need a string even
 * when it refuses the text.
 */
#include "KWFramework/Utilities/Storage/FileNameText.h"

#include "KWFramework/Utilities/Storage/UnicodeConverter.h"

#include <cstdint>

namespace KW {

namespace {

constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= kFirstLowSurrogate && unit <= kLastLowSurrogate;
}

// The code point of one well-formed sequence of length bytes.
char32_t DecodeSequence(const unsigned char* sequence, int length)
{
    // Indexed by length - 1, so length must be 1 to 4. The bytes E2 82 AC give 2, then 0x82, then
    // 0x20AC.
    static constexpr unsigned char kLeadMasks[] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = sequence[0] & kLeadMasks[length - 1];
    for (int i = 1; i < length; ++i)
        point = (point << 6) | (sequence[i] & 0x3F);
    return point;
}

void AppendUtf8(std::string& bytes, char32_t point)
{
    if (point < 0x80) {
        bytes += static_cast<char>(point);
    } else if (point < 0x800) {
        bytes += static_cast<char>(0xC0 | (point >> 6));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += static_cast<char>(0xE0 | (point >> 12));
        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (point >> 18));
        bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

WideString FileNameText::FromBytes(std::string_view bytes)
{
    std::u16string text;
    // Enough for the whole text: no sequence yields more units than it has bytes.
    text.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = data[i];
        if (lead != 0 && lead < 0x80) {
            text += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        const int length = UnicodeConverter::GetTrailingByteCount(lead) + 1;
        // The remaining size is checked first, so that IsLegalUTF8 does not look past the end of a
        // cut-off sequence.
        if (lead != 0 && length <= 4 && size - i >= static_cast<std::size_t>(length)
            && UnicodeConverter::IsLegalUTF8(data + i, length)) {
            const char32_t point = DecodeSequence(data + i, length);
            if (point >= 0x10000) {
                // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
                text += static_cast<char16_t>(kFirstHighSurrogate + ((point - 0x10000) >> 10));
                text += static_cast<char16_t>(kFirstLowSurrogate + ((point - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(point);
            }
            i += static_cast<std::size_t>(length);
            continue;
        }
        // Only one byte is consumed, so the bytes after a bad lead are examined afresh: E9
        // followed by "a" gives U+DCE9 and then "a".
        text += static_cast<char16_t>(kEscapeBase + lead);
        ++i;
    }
    return WideString(std::u16string_view(text));
}

bool FileNameText::ToBytes(const WideString& text, std::string& bytes)
{
    bytes.clear();
    const std::u16string_view units = text.GetView();
    bytes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // Must come before the escape test: the low half of a real pair may lie in U+DC80 to
        // U+DCFF and would otherwise be taken for an escaped byte.
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            const char32_t point = 0x10000 + ((char32_t(unit - kFirstHighSurrogate) << 10)
                                              | char32_t(units[i + 1] - kFirstLowSurrogate));
            AppendUtf8(bytes, point);
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            bytes.clear();
            return false;
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return true;
}

std::string FileNameText::ToNameBytes(const WideString& text)
{
    std::string bytes;
    if (ToBytes(text, bytes))
        return bytes;
    return std::string(text.ToNarrow().GetView());
}

} // namespace KW
