/*
 * Checks the text an object gives through ToString, both from the base class default and from an
 * override reached through IStringable.
 */
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <gtest/gtest.h>

#include <string>

namespace KW {
namespace {

class LPlainObject : public virtual LRefCountedObject {};

class LNamedObject : public virtual LRefCountedObject {
public:
    WideString ToString() const override { return WideString(u"named"); }
};

TEST(RefCountedObjectToString, WithoutAnOverrideGivesTheFixedTextAndTheClassName)
{
    const RCPtr<LPlainObject> object(new LPlainObject);
    const WideString text = object->ToString();
    // The fixed text is spelled out, but the class name comes from the object, since the enclosing
    // unnamed namespace is part of it; the ending is checked separately below.
    const std::string expected = "LRefCountedObject::ToString() not overridden. Returning TypeName: " + object->GetTypeName();
    EXPECT_EQ(text.ToNarrow().GetView(), expected);
    EXPECT_TRUE(expected.ends_with("::LPlainObject")) << expected;
}

TEST(RefCountedObjectToString, AnOverrideIsReachedThroughTheStringableInterface)
{
    const RCPtr<LNamedObject> object(new LNamedObject);
    const IStringable& stringable = *object;
    EXPECT_EQ(std::u16string(stringable.ToString().GetView()), u"named");
}

} // namespace
} // namespace KW
