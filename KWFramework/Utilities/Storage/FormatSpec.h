#pragma once

#include "KWFramework/Utilities/Storage/FormatArg.h"

#include <cstddef>
#include <cstdint>

namespace KW {

// One printf conversion: %[flags][width][.precision][length]conversion.
// The flags are - + blank 0 #; width and precision are digits or *, which
// takes an integer argument; the length modifiers h hh l ll L z j t are read
// and ignored, since every argument carries its own type. The conversions
// are d i u o x X c s f F e E g G and %%.
struct FormatSpec {
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kLimit = 1 << 20;

    bool leftAlign = false;
    bool plusSign = false;
    bool blankSign = false;
    bool zeroPad = false;
    bool alternate = false;
    bool widthFromArgument = false;
    bool precisionFromArgument = false;
    std::int32_t width = kNone;
    std::int32_t precision = kNone;
    char conversion = 0;

    // Reads one conversion from p, which points behind the %. On success p
    // points behind it; false (p unchanged) for an unknown or cut-off one.
    template <class C>
    static constexpr bool Parse(const C*& p, const C* end, FormatSpec& spec)
    {
        spec = FormatSpec();
        const C* q = p;
        for (; q < end; ++q) {
            if (*q == C('-'))
                spec.leftAlign = true;
            else if (*q == C('+'))
                spec.plusSign = true;
            else if (*q == C(' '))
                spec.blankSign = true;
            else if (*q == C('0'))
                spec.zeroPad = true;
            else if (*q == C('#'))
                spec.alternate = true;
            else
                break;
        }
        if (q < end && *q == C('*')) {
            spec.widthFromArgument = true;
            ++q;
        } else {
            ReadNumber(q, end, spec.width);
        }
        if (q < end && *q == C('.')) {
            ++q;
            if (q < end && *q == C('*')) {
                spec.precisionFromArgument = true;
                ++q;
            } else {
                spec.precision = 0;
                ReadNumber(q, end, spec.precision);
            }
        }
        while (q < end && (*q == C('h') || *q == C('l') || *q == C('L') || *q == C('z') || *q == C('j') ||
                           *q == C('t') || *q == C('q') || *q == C('I')))
            ++q;
        if (q >= end)
            return false;
        switch (*q) {
        case C('d'):
        case C('i'):
        case C('u'):
        case C('o'):
        case C('x'):
        case C('X'):
        case C('c'):
        case C('s'):
        case C('f'):
        case C('F'):
        case C('e'):
        case C('E'):
        case C('g'):
        case C('G'):
        case C('%'):
            spec.conversion = static_cast<char>(*q);
            break;
        default:
            return false;
        }
        p = q + 1;
        return true;
    }

    // Whether an argument of the kind suits the conversion.
    constexpr bool Accepts(FormatArg::Kind kind) const
    {
        using Kind = FormatArg::Kind;
        const bool integer = kind == Kind::Signed || kind == Kind::Unsigned || kind == Kind::Character;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'c':
            return integer;
        case 's':
            return kind == Kind::NarrowText || kind == Kind::WideText;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return integer || kind == Kind::Floating;
        default:
            return false;
        }
    }

    static constexpr bool AcceptsCount(FormatArg::Kind kind)
    {
        return kind == FormatArg::Kind::Signed || kind == FormatArg::Kind::Unsigned;
    }

private:
    template <class C>
    static constexpr void ReadNumber(const C*& q, const C* end, std::int32_t& value)
    {
        if (q >= end || *q < C('0') || *q > C('9'))
            return;
        value = 0;
        for (; q < end && *q >= C('0') && *q <= C('9'); ++q) {
            if (value < kLimit)
                value = value * 10 + static_cast<std::int32_t>(*q - C('0'));
        }
        if (value > kLimit)
            value = kLimit;
    }
};

} // namespace KW
