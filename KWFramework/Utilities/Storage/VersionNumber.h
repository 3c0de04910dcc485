#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <compare>
#include <cstdint>

namespace KW {

// A version as four unsigned 32-bit parts and its text. Versions compare
// part by part as numbers (major first); the texts are not compared, so a
// version whose text says "Unknown" still orders by its numbers.
class VersionNumber {
public:
    // All parts 0 and an empty text.
    VersionNumber() = default;
    // The text is the parts in decimal, "major.minor.build.revision".
    VersionNumber(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision);

    // Reads one to four decimal parts separated by dots ("1.3.0.13", "2.1");
    // missing parts are 0 and the text is kept as given. Signs, blanks,
    // empty parts and parts above 4294967295 make it fail, leaving the
    // target unchanged.
    static bool Parse(const WideString& text, VersionNumber& target);

    std::uint32_t GetMajor() const { return mMajor; }
    std::uint32_t GetMinor() const { return mMinor; }
    std::uint32_t GetBuild() const { return mBuild; }
    std::uint32_t GetRevision() const { return mRevision; }
    const WideString& GetText() const { return mText; }

    // Sets the parts and makes the text from them.
    void Set(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision);
    // Sets the parts and keeps the text.
    void SetParts(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t revision);
    void SetText(const WideString& text) { mText = text; }

    // -1, 0 or 1.
    int Compare(const VersionNumber& other) const;
    bool operator==(const VersionNumber& other) const { return Compare(other) == 0; }
    std::strong_ordering operator<=>(const VersionNumber& other) const { return Compare(other) <=> 0; }

private:
    std::uint32_t mMajor = 0;
    std::uint32_t mMinor = 0;
    std::uint32_t mBuild = 0;
    std::uint32_t mRevision = 0;
    WideString mText;
};

} // namespace KW
