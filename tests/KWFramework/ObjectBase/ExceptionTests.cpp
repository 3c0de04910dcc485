/*
 * Checks the exceptions raised by the KW throw functions and macros: their type, their text, and
 * how that text is laid out and taken apart again. A message is a row of parts joined by " : ",
 * ending in function, file and line when it names a place. The helpers run a raising callable and
 * turn the outcome into a text, a yes or no, or a list of parts that the tests compare. Tests that
 * expect an exact line number take it from __LINE__ directly above the raising line, so those two
 * lines must stay together.
 */
#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/FailedResultException.h"
#include "KWFramework/ObjectBase/Throw.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KW;

std::vector<std::string> SplitParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Skips the three characters of the separator: in "a : b" it is found at 1 and the next part
    // starts at 4.
    for (std::size_t found; (found = text.find(" : ", start)) != std::string::npos; start = found + 3)
        parts.push_back(text.substr(start, found - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Gives a fixed marker when raise returns normally, so a missing throw fails the comparison with a
// readable text. Something thrown that is not a std::exception passes through to the caller.
std::string ThrownText(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// True only for an Exception<E> or a type derived from it. A plain E, any other exception and no
// exception at all give false, and nothing escapes.
template <class E>
bool CaughtAs(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Exception<E>&) {
        return true;
    } catch (...) {
    }
    return false;
}

struct RaiseCase {
    const char* name;
    std::function<void()> raise;
    // A pointer to one instance of CaughtAs, which lets a single table hold cases whose expected
    // types differ.
    bool (*caughtAsItsKind)(const std::function<void()>&);
};

TEST(ExceptionTest, EachRaiseOperationThrowsItsKindWithTheGivenText)
{
    // Static, so the lambdas in the table can use it without capturing it.
    static const std::string text = "message text";
    const RaiseCase cases[] = {
        {"ThrowLogicError", [] { ThrowLogicError(text); }, CaughtAs<std::logic_error>},
        {"ThrowLogicErrorText", [] { ThrowLogicErrorText(text.c_str()); }, CaughtAs<std::logic_error>},
        {"ThrowRuntimeError", [] { ThrowRuntimeError(text.c_str()); }, CaughtAs<std::runtime_error>},
        {"ThrowRuntimeErrorString", [] { ThrowRuntimeErrorString(text); }, CaughtAs<std::runtime_error>},
        {"ThrowOutOfRange", [] { ThrowOutOfRange(text.c_str()); }, CaughtAs<std::out_of_range>},
        {"ThrowInvalidArgument", [] { ThrowInvalidArgument(text.c_str()); }, CaughtAs<std::invalid_argument>},
        {"ThrowDomainError", [] { ThrowDomainError(text.c_str()); }, CaughtAs<std::domain_error>},
        {"ThrowBadAlloc", [] { ThrowBadAlloc(text.c_str()); }, CaughtAs<std::bad_alloc>},
        {"ThrowFailedResult", [] { ThrowFailedResult(text); }, CaughtAs<FailedResultException>},
    };
    for (const RaiseCase& c : cases) {
        // The checks are shared by all rows, so the trace adds the name of the failing row to the
        // report.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.caughtAsItsKind(c.raise));
        EXPECT_EQ(ThrownText(c.raise), text);
        std::string viaBase;
        try {
            c.raise();
        } catch (const ExceptionBase& e) {
            // Reads the text through ExceptionBase, the way a handler does that knows none of the
            // concrete kinds; it must match what() of the standard side.
            viaBase = e.What();
        }
        EXPECT_EQ(viaBase, text);
    }
}

// The first three kinds wrap standard types derived from std::logic_error, so a handler for that
// base must catch them. std::bad_alloc is not among those, and it is checked as its own type.
TEST(ExceptionTest, LogicKindsAreCaughtAsLogicError)
{
    EXPECT_THROW(ThrowOutOfRange("x"), std::logic_error);
    EXPECT_THROW(ThrowInvalidArgument("x"), std::logic_error);
    EXPECT_THROW(ThrowDomainError("x"), std::logic_error);
    EXPECT_THROW(ThrowBadAlloc("x"), std::bad_alloc);
    EXPECT_THROW(ThrowFailedResult("x"), FailedResultException);
}

TEST(ExceptionTest, CopiedExceptionKeepsItsText)
{
    try {
        ThrowBadAlloc("Bad Alloc : out of blocks");
    } catch (const Exception<std::bad_alloc>& e) {
        // std::bad_alloc has no standard constructor that takes a text, so this kind shows whether
        // the copy carries the message through both accessors.
        const Exception<std::bad_alloc> copy = e;
        EXPECT_STREQ(copy.what(), "Bad Alloc : out of blocks");
        EXPECT_STREQ(copy.What(), "Bad Alloc : out of blocks");
    }
}

// The path as it is expected in messages, relative and with forward slashes; it has to follow this
// file if the file is moved.
const std::string kThisFile = "tests/KWFramework/ObjectBase/ExceptionTests.cpp";

TEST(ExceptionTest, MessageWithoutDetailHasFourParts)
{
    // KW_WHERE is joined to the literal before it, so it must expand to something that begins with
    // a string literal. It supplies the last three of the four parts: function, file and line.
    const std::string text = ThrownText([] { ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LClass::Method")); });
    const std::vector<std::string> parts = SplitParts(text);
    // Asserts rather than expects, because the lines below index into the parts.
    ASSERT_EQ(parts.size(), 4u) << text;
    EXPECT_EQ(parts[0], "Runtime Error");
    EXPECT_EQ(parts[1], "KW::LClass::Method");
    EXPECT_EQ(parts[2], kThisFile);
    EXPECT_TRUE(std::regex_match(parts[3], std::regex("Line [0-9]+"))) << parts[3];
}

TEST(ExceptionTest, NullPointerMessageHasSixParts)
{
    const int line = __LINE__ + 1;
    const std::string text = ThrownText([] { KW_THROW_NULL_POINTER("Control descriptor is null", "KW::LControl::Create"); });
    // Six parts: the kind, "Null Pointer", the description, the function, the file and the line.
    EXPECT_EQ(text, "Runtime Error : Null Pointer : Control descriptor is null : KW::LControl::Create : " + kThisFile +
                        " : Line " + std::to_string(line));
    EXPECT_EQ(SplitParts(text).size(), 6u);
}

TEST(ExceptionTest, FailedResultNamesTheCodeFunctionFileAndLine)
{
    const int line = __LINE__ + 1;
    // The macro takes the line where it stands, here inside the lambda, so both calls of raise
    // below report the same line.
    const auto raise = [] { KW_THROW_FAILED_RESULT(E_FAIL, "LUpdateProcessor::Initialize"); };
    EXPECT_THROW(raise(), Exception<FailedResultException>);
    // The code is written as eight hexadecimal digits without a prefix: E_FAIL appears as
    // 80004005.
    EXPECT_EQ(ThrownText(raise), "Failed Result : KWRESULT = 80004005 : LUpdateProcessor::Initialize : " + kThisFile +
                                     " : Line " + std::to_string(line));
}

TEST(ExceptionTest, ThrowIfFailedPassesSuccessesAndRaisesFailures)
{
    // S_FALSE is not S_OK but still a success code, so the macro has to test for failure and not
    // for a difference from S_OK.
    EXPECT_NO_THROW(KW_THROW_IF_FAILED(S_FALSE, "KW::F"));
    // The function name contains spaces and "::" but no " : ", so it remains a single part and the
    // message has five.
    const std::string text = ThrownText([] { KW_THROW_IF_FAILED(E_INVALIDARG, "KW::MFCFrameworkApp<class LApplication>::Run"); });
    const std::vector<std::string> parts = SplitParts(text);
    ASSERT_EQ(parts.size(), 5u) << text;
    EXPECT_EQ(parts[0], "Failed Result");
    EXPECT_EQ(parts[1], "KWRESULT = 80070057");
    EXPECT_EQ(parts[2], "KW::MFCFrameworkApp<class LApplication>::Run");
}

TEST(ExceptionTest, AMessageSplitsIntoItsPlaceAndItsWords)
{
    struct Case {
        const char* name;
        std::string message;
        std::string place;
        std::string words;
    };
    const std::string where = "KW::MFCFrameworkApp<class LApplication>::InitApplication : "
                              "KWFramework/Application/MFCFrameworkApp.h : Line 118";
    const Case cases[] = {
        {"no place", "probe: the skin cannot be applied", "", "probe: the skin cannot be applied"},
        {"a place alone", "Runtime Error : Null Pointer : x : KW::F : f.cpp : Line 5",
         "Runtime Error : Null Pointer : x : KW::F : f.cpp : Line 5", ""},
        {"the reason after the line",
         FormatFailedResult(E_FAIL, " : " + where + " : the application description could not be loaded: "
                                                    "/a b/AppSkins/X.skn: line 4225, column 6: end of input"),
         "Failed Result : KWRESULT = 80004005 : " + where,
         "the application description could not be loaded: /a b/AppSkins/X.skn: line 4225, column 6: end of input"},
        {"another message after the line",
         "Failed Result : KWRESULT = 80004005 : KW::Run : a.h : Line 380 : Logic Error : KW::G : g.cpp : Line 9 : "
         "the skin has no main control",
         "Failed Result : KWRESULT = 80004005 : KW::Run : a.h : Line 380 | Logic Error : KW::G : g.cpp : Line 9",
         "the skin has no main control"},
        {"a text ahead of the kind", "x.appskin: line 3: Runtime Error : KW::F : f.cpp : Line 7 : too deep",
         "Runtime Error : KW::F : f.cpp : Line 7", "x.appskin: line 3: too deep"},
        {"a line word that is no place", "see the file : Line four : Line 12x", "",
         "see the file : Line four : Line 12x"},
    };
    for (const Case& c : cases) {
        const ExceptionMessageParts parts = SplitExceptionMessage(c.message);
        EXPECT_EQ(parts.place, c.place) << c.name;
        EXPECT_EQ(parts.words, c.words) << c.name;
    }
}

TEST(ExceptionTest, RunTimeFunctionTextFollowsTheSameLayout)
{
    // Takes the line as a number at run time and must give the same function, file and line parts
    // as KW_WHERE does.
    EXPECT_EQ(FormatWhere("KW::X<int>::Y", "KWFramework/X.h", 12), "KW::X<int>::Y : KWFramework/X.h : Line 12");
}

} // namespace
