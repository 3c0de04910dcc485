/*
 * Turns dotted version text into four 32-bit numbers, builds such text from numbers, and orders
 * versions by them. Parsing and the setter that makes text both store the numbers through
 * SetParts, which leaves the text alone, so each of them writes the text itself afterwards.
 */
#include "KWFramework/Utilities/Storage/VersionNumber.h"

#include <array>

namespace KW {

VersionNumber::VersionNumber(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision)
{
    Set(major, minor, build, revision);
}

bool VersionNumber::Parse(const WideString& text, VersionNumber& target)
{
    std::array<std::uint32_t, 4> parts{};
    std::size_t count = 0;
    std::uint64_t value = 0;
    bool digits = false;
    for (const char16_t c : text.GetView()) {
        if (c >= u'0' && c <= u'9') {
            // The limit is tested after each digit, so value is at most 4294967295 before the
            // multiplication and the 64-bit sum cannot overflow.
            value = value * 10 + static_cast<std::uint32_t>(c - u'0');
            if (value > UINT32_MAX)
                return false;
            // A dot needs digits before it and room for another part: "1..2" and a fourth dot both
            // fail, while "2.1" ends as 2, 1, 0, 0.
            digits = true;
        } else if (c == u'.' && digits && count + 1 < parts.size()) {
            parts[count++] = static_cast<std::uint32_t>(value);
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    parts[count] = static_cast<std::uint32_t>(value);
    target.SetParts(parts[0], parts[1], parts[2], parts[3]);
    target.mText = text;
    return true;
}

void VersionNumber::Set(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision)
{
    SetParts(major, minor, build, revision);
    mText = WideString::Format(u"%u.%u.%u.%u", major, minor, build, revision);
}

void VersionNumber::SetParts(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision)
{
    mMajor = major;
    mMinor = minor;
    mBuild = build;
    mRevision = revision;
}

int VersionNumber::Compare(const VersionNumber& other) const
{
    const std::array<std::uint32_t, 4> left{mMajor, mMinor, mBuild, mRevision};
    const std::array<std::uint32_t, 4> right{other.mMajor, other.mMinor, other.mBuild, other.mRevision};
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

} // namespace KW
