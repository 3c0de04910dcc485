/*
 * Keeps the holders behind the constant accessors; a getter asks its ProcessGlobal, which makes
 * the object on the first call and hands out the same one until exit. The holders need no run-time
 * initialisation, so static initialisers elsewhere may call the getters in whatever order they
 * run.
 */
#include "KWFramework/System/ProcessConstants.h"

#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessGlobal.h"

namespace KW {

namespace {

// No maker is passed here, so the first Get makes the container with its default constructor.
constinit ProcessGlobal<StringArray> gEmptyStringArray(GlobalOrder::EmptyContainers);
constinit ProcessGlobal<StringArrayT<char, char16_t>> gEmptyNarrowStringArray(GlobalOrder::EmptyContainers);
constinit ProcessGlobal<Array<char16_t>> gEmptyCharacterArray(GlobalOrder::EmptyContainers);

constinit ProcessGlobal<WideString> gWideBlank(GlobalOrder::ConstantTexts,
                                               [] { return new WideString(u" "); });
constinit ProcessGlobal<WideString> gWideLineFeed(GlobalOrder::ConstantTexts,
                                                  [] { return new WideString(u"\n"); });
// The position of a character is its 6-bit value: 0 gives A, 26 gives a, 63 gives /.
constinit ProcessGlobal<NarrowString> gBase64Alphabet(GlobalOrder::ConstantTexts, [] {
    return new NarrowString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
});

} // namespace

const WideString& ProcessConstants::WideBlank()
{
    return gWideBlank.Get();
}

const WideString& ProcessConstants::WideLineFeed()
{
    return gWideLineFeed.Get();
}

const NarrowString& ProcessConstants::Base64Alphabet()
{
    return gBase64Alphabet.Get();
}

const StringArray& ProcessConstants::EmptyStringArray()
{
    return gEmptyStringArray.Get();
}

const StringArrayT<char, char16_t>& ProcessConstants::EmptyNarrowStringArray()
{
    return gEmptyNarrowStringArray.Get();
}

const Array<char16_t>& ProcessConstants::EmptyCharacterArray()
{
    return gEmptyCharacterArray.Get();
}

} // namespace KW
