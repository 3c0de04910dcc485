#pragma once

#include <cstdint>

namespace KW {

// The Unicode consortium's reference conversions between UTF-16 and UTF-8.
// Each advances both cursors over what it converted. The framework calls
// them in lenient mode with targets that are large enough.
class UnicodeConverter {
public:
    enum class Result { Ok = 0, SourceExhausted = 1, TargetExhausted = 2, SourceIllegal = 3 };
    enum class Mode { Strict, Lenient };

    // Lenient mode encodes unpaired surrogates as the 3-byte sequence of
    // their own value; strict mode stops at them with SourceIllegal. A high
    // surrogate that ends the source stops with SourceExhausted.
    static Result ConvertUTF16toUTF8(const char16_t*& source, const char16_t* sourceEnd, char*& target,
                                     const char* targetEnd, Mode mode);

    // Malformed sequences stop with SourceIllegal in both modes (see
    // IsLegalUTF8); a sequence cut off by the end of the source stops with
    // SourceExhausted. The cursor stays at the start of the failing sequence.
    static Result ConvertUTF8toUTF16(const char*& source, const char* sourceEnd, char16_t*& target,
                                     const char16_t* targetEnd, Mode mode);

    // Whether the length bytes from source form one well-formed sequence:
    // no overlong form, no surrogate, nothing above U+10FFFF, no 5- or
    // 6-byte form.
    static bool IsLegalUTF8(const unsigned char* source, int length);

    // The number of bytes that follow a lead byte.
    static int GetTrailingByteCount(unsigned char lead);
};

} // namespace KW
