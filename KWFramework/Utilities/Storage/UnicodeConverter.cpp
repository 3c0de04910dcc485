/*
 * Converts between UTF-16 and UTF-8 within buffers the caller supplies, adding no terminating
 * zero. Both directions work one code point at a time and write it whole or not at all. They move
 * the caller's source and target pointers past what was done, on failure as well, and leave source
 * at the start of the sequence that failed, so a caller can deal with that spot and call again.
 */
#include "KWFramework/Utilities/Storage/UnicodeConverter.h"

namespace KW {
namespace {

constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxLegal = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr int kHalfShift = 10;
constexpr char32_t kHalfBase = 0x10000;
constexpr char32_t kHalfMask = 0x3FF;

// What a sequence of 1 to 6 bytes adds up to beyond its code point, from the
// lead byte's marker bits and the trailing bytes' 0x80 each.
constexpr char32_t kOffsetsFromUTF8[6] = {0x00000000, 0x00003080, 0x000E2080,
                                          0x03C82080, 0xFA082080, 0x82082080};

// Indexed by the total number of bytes in the sequence; a single byte needs no mark.
constexpr unsigned char kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

} // namespace

// A stray trailing byte, 0x80 to 0xBF, gives 0 just like ASCII, and IsLegalUTF8 then rejects it.
// Leads from 0xF8 up give 4 or 5, which makes the sequence longer than IsLegalUTF8 accepts.
int UnicodeConverter::GetTrailingByteCount(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Lenient mode encodes an unpaired surrogate as three bytes of its own value, where strict mode
// stops with SourceIllegal. A high surrogate in the last position gives SourceExhausted in both
// modes, since its partner might still follow.
UnicodeConverter::Result UnicodeConverter::ConvertUTF16toUTF8(const char16_t*& source, const char16_t* sourceEnd,
                                                              char*& target, const char* targetEnd, Mode mode)
{
    Result result = Result::Ok;
    const char16_t* in = source;
    char* out = target;
    while (in < sourceEnd) {
        const char16_t* start = in;
        char32_t ch = *in++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            if (in >= sourceEnd) {
                in = start;
                result = Result::SourceExhausted;
                break;
            }
            // Looked at but not yet consumed: if it is no low surrogate, lenient mode leaves it
            // for the next round.
            const char32_t ch2 = *in;
            if (ch2 >= kLowSurrogateStart && ch2 <= kLowSurrogateEnd) {
                // D83D DE00 gives 0x3D << 10, plus 0x200, plus 0x10000, which is U+1F600.
                ch = ((ch - kHighSurrogateStart) << kHalfShift) + (ch2 - kLowSurrogateStart) + kHalfBase;
                ++in;
            } else if (mode == Mode::Strict) {
                in = start;
                result = Result::SourceIllegal;
                break;
            }
        } else if (mode == Mode::Strict && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd) {
            in = start;
            result = Result::SourceIllegal;
            break;
        }

        int bytes = 0;
        if (ch < 0x80)
            bytes = 1;
        else if (ch < 0x800)
            bytes = 2;
        else if (ch < 0x10000)
            bytes = 3;
        else if (ch <= kMaxLegal)
            bytes = 4;
        else {
            bytes = 3;
            ch = kReplacement;
        }

        if (targetEnd - out < bytes) {
            in = start;
            result = Result::TargetExhausted;
            break;
        }
        out += bytes;
        char* p = out;
        // Fills the sequence from its last byte to its first, six bits per step. For U+20AC the
        // cases write AC, then 82, and the remaining 2 joined with the mark E0 gives E2.
        switch (bytes) {
        case 4:
            *--p = static_cast<char>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 3:
            *--p = static_cast<char>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 2:
            *--p = static_cast<char>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 1:
            *--p = static_cast<char>(ch | kFirstByteMark[bytes]);
            break;
        default:
            break;
        }
    }
    source = in;
    target = out;
    return result;
}

// The caller must pass the lead's trailing count plus 1 as length and make sure that many bytes
// are readable.
bool UnicodeConverter::IsLegalUTF8(const unsigned char* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    const unsigned char lead = source[0];
    const unsigned char* p = source + length;
    unsigned char a = 0;
    switch (length) {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return false;
        // Some leads narrow the second byte. Below 0xA0 after E0, or 0x90 after F0, the value
        // would fit a shorter sequence; above 0x9F after ED it would be a surrogate; above 0x8F
        // after F4 it would pass U+10FFFF.
        switch (lead) {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // 0x80 to 0xBF cannot start a sequence, and C0 or C1 would spell an ASCII character in two
        // bytes.
        if (lead >= 0x80 && lead < 0xC2)
            return false;
        break;
    default:
        return false;
    }
    return lead <= 0xF4;
}

UnicodeConverter::Result UnicodeConverter::ConvertUTF8toUTF16(const char*& source, const char* sourceEnd,
                                                              char16_t*& target, const char16_t* targetEnd,
                                                              Mode mode)
{
    Result result = Result::Ok;
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    const auto* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    char16_t* out = target;
    while (in < end) {
        const int extra = GetTrailingByteCount(*in);
        // Must come before the legality check, which reads extra + 1 bytes. A sequence longer than
        // the remaining input counts as cut off, whatever its bytes are.
        if (extra >= end - in) {
            result = Result::SourceExhausted;
            break;
        }
        if (!IsLegalUTF8(in, extra + 1)) {
            result = Result::SourceIllegal;
            break;
        }
        char32_t ch = 0;
        for (int i = 0; i < extra; ++i) {
            ch += *in++;
            ch <<= 6;
        }
        ch += *in++;
        // The marker bits were added in with the bytes and come off in one step: E2 82 AC adds up
        // to 0xE412C, and less 0xE2080 that is 0x20AC.
        ch -= kOffsetsFromUTF8[extra];

        // The sequence has already been consumed, so a failure from here on moves in back by extra
        // + 1 bytes.
        if (out >= targetEnd) {
            in -= extra + 1;
            result = Result::TargetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) {
                if (mode == Mode::Strict) {
                    in -= extra + 1;
                    result = Result::SourceIllegal;
                    break;
                }
                *out++ = static_cast<char16_t>(kReplacement);
            } else {
                *out++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxLegal) {
            if (mode == Mode::Strict) {
                in -= extra + 1;
                result = Result::SourceIllegal;
                break;
            }
            *out++ = static_cast<char16_t>(kReplacement);
        } else {
            // With room for only one unit neither is written, so the output does not end in half a
            // pair.
            if (targetEnd - out < 2) {
                in -= extra + 1;
                result = Result::TargetExhausted;
                break;
            }
            ch -= kHalfBase;
            *out++ = static_cast<char16_t>((ch >> kHalfShift) + kHighSurrogateStart);
            *out++ = static_cast<char16_t>((ch & kHalfMask) + kLowSurrogateStart);
        }
    }
    source = reinterpret_cast<const char*>(in);
    target = out;
    return result;
}

} // namespace KW
