#pragma once

#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/TextFunctions.h"

#include <utility>

namespace KW {

// A string that is also a taggable reference-counted object, so that a plain
// text can stand as an item of a list of taggable objects or as a
// notification's payload. Its text form is the string (through
// TextFunction).
template <class String = WideString, auto TextFunction = &StringToString, class Base = LTaggableObject>
class LWrapperStringable : public String, public Base {
public:
    LWrapperStringable() = default;
    explicit LWrapperStringable(String text) : String(std::move(text)) {}

    LWrapperStringable(const LWrapperStringable&) = delete;
    LWrapperStringable& operator=(const LWrapperStringable&) = delete;
    ~LWrapperStringable() override = default;

    WideString ToString() const override { return TextFunction(static_cast<const String&>(*this)); }
};

} // namespace KW
