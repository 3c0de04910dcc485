/*
 * Wraps one formatter argument as a kind plus its value. KindOf picks the kind from the type at
 * compile time, and the constructor runs matching type tests to fill the fields belonging to that
 * kind. BasicFormatString checks formats with the same KindOf, so the kinds it approves are those
 * the arguments carry at run time. A reader asks for the kind first and then calls the getter that
 * suits it.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace KW {

// One argument of the framework's printf-style formatter, with its kind
// kept, so that a conversion is only ever applied to a value of a fitting
// kind. Text arguments are views: they must outlive the formatting call.
class FormatArg {
public:
    enum class Kind : std::uint8_t { Signed, Unsigned, Floating, Character, NarrowText, WideText };

    // wchar_t, signed char and unsigned char are not listed, so they count as plain integers.
    template <class T>
    static constexpr bool kIsCharacter =
        std::is_same_v<T, char> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
        std::is_same_v<T, char32_t>;

    // The return type must be exactly the view; a GetView returning a reference to one does not
    // match.
    template <class T>
    static constexpr bool kHasNarrowView = requires(const T& t) {
        { t.GetView() } -> std::same_as<std::string_view>;
    };

    template <class T>
    static constexpr bool kHasWideView = requires(const T& t) {
        { t.GetView() } -> std::same_as<std::u16string_view>;
    };

    // The kind an argument of type T gets. Types without a kind do not
    // compile as arguments.
    template <class T>
    static consteval Kind KindOf()
    {
        using D = std::remove_cv_t<std::decay_t<T>>;
        // The order matters: character types are integral too, so they must be tested before the
        // integers. An enum takes the kind of its underlying type.
        if constexpr (std::is_enum_v<D>)
            return KindOf<std::underlying_type_t<D>>();
        else if constexpr (std::is_same_v<D, bool>)
            return Kind::Unsigned;
        else if constexpr (kIsCharacter<D>)
            return Kind::Character;
        else if constexpr (std::is_integral_v<D>)
            return std::is_signed_v<D> ? Kind::Signed : Kind::Unsigned;
        else if constexpr (std::is_floating_point_v<D>)
            return Kind::Floating;
        else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                           std::is_convertible_v<D, std::string_view> || kHasNarrowView<D>)
            return Kind::NarrowText;
        else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*> ||
                           std::is_convertible_v<D, std::u16string_view> || kHasWideView<D>)
            return Kind::WideText;
        else
            static_assert(sizeof(D) == 0, "this type cannot be formatted");
    }

    // Not explicit, so values convert to arguments at the call itself.
    template <class T>
    FormatArg(const T& value) : mKind(KindOf<T>())
    {
        using D = std::remove_cv_t<std::decay_t<T>>;
        if constexpr (std::is_enum_v<D>) {
            SetNumber(static_cast<std::underlying_type_t<D>>(value));
        } else if constexpr (kIsCharacter<D>) {
            // Goes through the unsigned type of the same width, so a negative char is not sign
            // extended: -23 becomes 233 (0xE9), not 0xFFFFFFE9.
            mUnsigned = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<D>>(value));
            mSize = sizeof(D);
        } else if constexpr (std::is_integral_v<D>) {
            SetNumber(value);
        } else if constexpr (std::is_floating_point_v<D>) {
            mFloating = static_cast<double>(value);
        } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            // An array cannot be null, so the test is kept for pointers. The view ends at the
            // first zero character: a char[8] holding "ab" gives two characters.
            if constexpr (std::is_array_v<T>)
                mNarrow = std::string_view(value);
            else
                mNarrow = value != nullptr ? std::string_view(value) : std::string_view("(null)");
        } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
            if constexpr (std::is_array_v<T>)
                mWide = std::u16string_view(value);
            else
                mWide = value != nullptr ? std::u16string_view(value) : std::u16string_view(u"(null)");
        } else if constexpr (kHasNarrowView<D>) {
            mNarrow = value.GetView();
        } else if constexpr (kHasWideView<D>) {
            mWide = value.GetView();
        } else if constexpr (std::is_convertible_v<D, std::string_view>) {
            mNarrow = std::string_view(value);
        } else {
            // KindOf has already rejected unsuitable types, so what is left converts to a wide
            // view.
            mWide = std::u16string_view(value);
        }
    }

    Kind GetKind() const { return mKind; }
    bool IsInteger() const { return mKind == Kind::Signed || mKind == Kind::Unsigned || mKind == Kind::Character; }
    bool IsText() const { return mKind == Kind::NarrowText || mKind == Kind::WideText; }

    // Signed values are widened to 64 bits; the other integers are zero
    // extended. GetBits gives the value's own bits, as an unsigned
    // conversion of a negative value shows them.
    std::int64_t GetSigned() const { return mSigned; }
    std::uint64_t GetUnsigned() const { return mUnsigned; }
    std::uint64_t GetBits() const
    {
        // Kinds other than Signed are not sign extended by the constructor's integer paths for
        // plain unsigned values, and 8-byte values need no cut; a shift by 64 would be undefined.
        if (mKind != Kind::Signed || mSize >= 8)
            return mUnsigned;
        // Cuts the sign extension off: a 2-byte -2 is stored as 0xFFFFFFFFFFFFFFFE, and the mask
        // 0xFFFF leaves 0xFFFE.
        return mUnsigned & ((std::uint64_t{1} << (8 * mSize)) - 1);
    }
    // The kind is tested as well, because a large unsigned value can leave mSigned negative.
    bool IsNegative() const { return mKind == Kind::Signed && mSigned < 0; }
    double GetFloating() const
    {
        // FormatSpec lets integers meet %f, %e and %g, so they are converted here: an int -3 gives
        // -3.0. Beyond 2^53 the result may be rounded.
        if (mKind == Kind::Floating)
            return mFloating;
        return mKind == Kind::Signed ? static_cast<double>(mSigned) : static_cast<double>(mUnsigned);
    }
    std::string_view GetNarrow() const { return mNarrow; }
    std::u16string_view GetWide() const { return mWide; }

private:
    template <class I>
    void SetNumber(I value)
    {
        mSize = sizeof(I);
        if constexpr (std::is_same_v<I, bool>) {
            mUnsigned = value ? 1 : 0;
        } else if constexpr (std::is_signed_v<I>) {
            mSigned = value;
            // Converted from the widened value, so both fields hold the same 64 bits; GetBits
            // relies on mSize to undo the widening.
            mUnsigned = static_cast<std::uint64_t>(mSigned);
        } else {
            mUnsigned = value;
            mSigned = static_cast<std::int64_t>(mUnsigned);
        }
    }

    // Decides which of the fields below are meaningful; text kinds leave the numbers at zero.
    Kind mKind;
    // Width of the original integer in bytes. It keeps its default for floating and text values,
    // where GetBits has no use for it.
    std::uint8_t mSize = 8;
    std::int64_t mSigned = 0;
    std::uint64_t mUnsigned = 0;
    double mFloating = 0;
    std::string_view mNarrow;
    std::u16string_view mWide;
};

} // namespace KW
