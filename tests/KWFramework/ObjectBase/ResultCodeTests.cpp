/*
 * Pins down the numeric result codes, their text form, and the tests for success, failure and
 * framework quit codes.
 */
#include "KWFramework/ObjectBase/KWResult.h"

#include <gtest/gtest.h>

namespace {

using namespace KW;

struct FormatCase {
    KWRESULT code;
    const char* text;
};

// The signed code is printed as 32 unsigned bits without leading zeros, so -1 gives ffffffff and
// 0x10 gives 10.
TEST(ResultCodeTest, FormatResultCodePrintsTheUnsignedValueInLowerCaseHex)
{
    const FormatCase cases[] = {
        {S_OK, "KWRESULT = 0"},
        {S_FALSE, "KWRESULT = 1"},
        {E_FAIL, "KWRESULT = 80004005"},
        {E_OUTOFMEMORY, "KWRESULT = 8007000e"},
        {E_INVALIDARG, "KWRESULT = 80070057"},
        {E_NOTIMPL, "KWRESULT = 80004001"},
        {E_ABORT, "KWRESULT = 80004004"},
        {KW_E_QUIT, "KWRESULT = 8000a020"},
        {-1, "KWRESULT = ffffffff"},
        {0x7FFFFFFF, "KWRESULT = 7fffffff"},
        {0x10, "KWRESULT = 10"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatResultCode(c.code), c.text) << c.text;
}

TEST(ResultCodeTest, CodesHaveTheirHresultValues)
{
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_ABORT), 0x80004004u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    // Success does not mean zero: S_FALSE is 1 and still counts as succeeded.
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_TRUE(Failed(E_FAIL));
    EXPECT_TRUE(Failed(KW_E_QUIT));
}

TEST(ResultCodeTest, SixFrameworkQuitCodesAreRecognised)
{
    for (std::uint32_t code : {0x8000A000u, 0x8000A001u, 0x8000A002u, 0x8000A003u, 0x8000A010u, 0x8000A020u})
        EXPECT_TRUE(IsFrameworkQuitCode(static_cast<KWRESULT>(code))) << std::hex << code;
    // The neighbours just past each accepted run are refused: 0x8000A003 is a quit code,
    // 0x8000A004 is not. A plain range check from the lowest to the highest code would fail here.
    for (std::uint32_t code : {0x8000A004u, 0x8000A011u, 0x8000A021u, 0x80004005u, 0u, 1u})
        EXPECT_FALSE(IsFrameworkQuitCode(static_cast<KWRESULT>(code))) << std::hex << code;
}

} // namespace
