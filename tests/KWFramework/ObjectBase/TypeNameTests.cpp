/*
 * Checks that type names come out in one fixed spelling, first by rewriting demangled strings
 * directly, then by naming real types and objects. The probe types cover a named namespace, an
 * unnamed one, a template, and a class derived from LRefCountedObject.
 */
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/ObjectBase/ConstRCPtr.h"

#include <gtest/gtest.h>

namespace KWTest {
class Outside {};
namespace {
class Hidden {};
} // namespace
} // namespace KWTest

namespace KW {
class LTypeNameProbe : public virtual LRefCountedObject {};
template <class A, int N>
class Holder {};
} // namespace KW

namespace {

using KW::FormatTypeName;
using KW::GetTypeName;

struct TypeNameCase {
    const char* demangled;
    const char* expected;
};

TEST(TypeNameTest, DemangledNamesAreRewrittenIntoTheFrameworkForm)
{
    // Class types gain "class ", also inside template arguments, while built-in types, function
    // pointers and &function arguments do not. The space after a comma goes, a pointer star gets a
    // space before it, and unsigned literals lose their suffix, so "1u, 0u" becomes "1,0". A
    // nested class gets the prefix once, before the whole name.
    const TypeNameCase cases[] = {
        {"KW::LIBuffer", "class KW::LIBuffer"},
        {"LApplication", "class LApplication"},
        {"KW::LIBuffer*", "class KW::LIBuffer *"},
        {"KW::ConstRCPtr<KW::LIBuffer, KW::LIBuffer*>", "class KW::ConstRCPtr<class KW::LIBuffer,class KW::LIBuffer *>"},
        {"KW::MFCFrameworkApp<LApplication>", "class KW::MFCFrameworkApp<class LApplication>"},
        {"KW::ArrayBuffer<int, 1u, 0u, 1u, 8u, &KW::GetSystemAllocator>",
         "class KW::ArrayBuffer<int,1,0,1,8,&KW::GetSystemAllocator>"},
        {"KW::Holder<unsigned long, -3>", "class KW::Holder<unsigned long,-3>"},
        {"std::vector<int, std::allocator<int> >", "class std::vector<int,class std::allocator<int> >"},
        {"KW::A<char const*, bool>", "class KW::A<char const *,bool>"},
        {"KW::LNotificationDistributor::LNotificationClientPool",
         "class KW::LNotificationDistributor::LNotificationClientPool"},
        {"KW::Outer<int>::Inner", "class KW::Outer<int>::Inner"},
        {"(anonymous namespace)::Probe", "class `anonymous namespace'::Probe"},
        {"int", "int"},
        {"unsigned int", "unsigned int"},
        {"char16_t const*", "char16_t const *"},
        {"void (*)(int)", "void (*)(int)"},
    };
    for (const TypeNameCase& c : cases)
        EXPECT_EQ(FormatTypeName(c.demangled), c.expected) << c.demangled;
}

TEST(TypeNameTest, RuntimeTypesUseTheSameForm)
{
    EXPECT_EQ(GetTypeName<KW::LTypeNameProbe>(), "class KW::LTypeNameProbe");
    EXPECT_EQ(GetTypeName<KW::LTypeNameProbe*>(), "class KW::LTypeNameProbe *");
    EXPECT_EQ(GetTypeName<KWTest::Outside>(), "class KWTest::Outside");
    EXPECT_EQ(GetTypeName<KWTest::Hidden>(), "class KWTest::`anonymous namespace'::Hidden");
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ((GetTypeName<KW::Holder<KW::LTypeNameProbe*, 7>>()), "class KW::Holder<class KW::LTypeNameProbe *,7>");
    EXPECT_EQ(GetTypeName<unsigned char>(), "unsigned char");
}

TEST(TypeNameTest, ObjectsReportTheirMostDerivedClass)
{
    KW::LTypeNameProbe probe;
    const KW::LRefCountedObject& base = probe;
    // The call goes through a base reference, yet the name must be that of the derived object.
    EXPECT_EQ(base.GetTypeName(), "class KW::LTypeNameProbe");
    EXPECT_EQ(base.GetDefaultText(),
              "LRefCountedObject::ToString() not overridden. Returning TypeName: class KW::LTypeNameProbe");
}

} // namespace
