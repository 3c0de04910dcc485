#pragma once

namespace KW {

template <class C, class O>
class StringT;

// Something with a text form. Callers of ToString include
// "KWFramework/Utilities/Storage/StringT.h".
class IStringable {
public:
    virtual StringT<char16_t, char> ToString() const = 0;

protected:
    IStringable() = default;
    IStringable(const IStringable&) = default;
    IStringable& operator=(const IStringable&) = default;
    ~IStringable() = default;
};

} // namespace KW
