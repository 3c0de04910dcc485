/*
 * Exercises a tree of typed nodes that is written as a property list and parsed back. A sample
 * tree built in memory is compared with a golden file, read again and written again, so writer and
 * parser check each other. Further tests cover key paths that find, create or remove nodes, the
 * marking of changes up to the root, the sharing of children by reference count, and the depth
 * limit. The last ones save and load real files and look at the log, the error codes and what is
 * left in the folder.
 */
#include "KWFramework/Utilities/Storage/XNode.h"

#include "StorageTestFiles.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace KW {
namespace {

using Document = std::unique_ptr<XNode>;

// The constructor attaches the node to its parent, which then holds it, so the returned pointer is
// borrowed: it must not be deleted and is good while the tree keeps the node.
XNode* Named(XNode* parent, const char* name, XNode::Type type)
{
    XNode* node = new XNode(parent, type);
    node->SetName(name);
    return node;
}

// The document of the golden file: every value type, flags, nesting, an
// empty container, volatile nodes and text that needs escaping.
Document MakeSampleDocument()
{
    Document root = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
    Named(root.get(), "Application", XNode::TypeString)->SetString("A <b> & 'c' \"d\"");
    XNode* section = Named(root.get(), "1_0_0", XNode::TypeDictionary);
    // A node made as TypeNone takes its type from the first setter, here TypeInteger.
    Named(section, "CurrentSkinIndex", XNode::TypeNone)->SetInteger(3);
    Named(section, "Scale", XNode::TypeNone)->SetReal(1.5f);
    Named(section, "Tenth", XNode::TypeNone)->SetReal(0.1f);
    XNode* on = Named(section, "On", XNode::TypeNone);
    on->SetBoolean(true);
    on->SetFlag(XNode::kVisible, true);
    // Off gets its type but no value: it must still be saved as a boolean and read back as false.
    XNode* off = Named(section, "Off", XNode::TypeBoolean);
    off->SetFlag(XNode::kVisible, true);
    XNode* locked = Named(section, "Locked", XNode::TypeNone);
    locked->SetString("x");
    locked->SetFlag(XNode::kLocked, true);
    XNode* recent = Named(section, "Recent", XNode::TypeArray);
    (new XNode(recent, XNode::TypeNone))->SetString("one");
    (new XNode(recent, XNode::TypeNone))->SetInteger(-7);
    Named(new XNode(recent, XNode::TypeDictionary), "k", XNode::TypeNone)->SetString("v");
    Named(section, "Empty", XNode::TypeDictionary);
    XNode* hidden = Named(section, "Hidden", XNode::TypeNone);
    hidden->SetFlag(XNode::kVolatile, true);
    hidden->SetString("not saved");
    // An array whose one element is volatile. The element is left out of the file while the array
    // stays, so it reads back with no children.
    XNode* onlyVolatile = Named(section, "OnlyVolatile", XNode::TypeArray);
    XNode* element = new XNode(nullptr, XNode::TypeInteger);
    element->SetFlag(XNode::kVolatile, true);
    onlyVolatile->AddChild(element);
    Named(section, "Raw", XNode::TypeNone)->SetData("AAEC");
    return root;
}

// The check on Write's result is not fatal, so the text produced so far is returned even after an
// error, and the caller's comparison shows it.
std::string WriteText(const XNode& node, std::uint16_t options = XNode::kWriteHeader)
{
    XNode::OutputString output;
    EXPECT_EQ(node.Write(output, options), 0);
    return output.text;
}

std::string GoldenPath()
{
    return std::string(KW_TEST_DATA_DIR) + "/data/xnode-document.plist";
}

// Parse hands the caller a raw pointer to own, or null for text it refuses, so tests assert the
// result before using it.
Document ParseText(const std::string& text)
{
    return Document(XNode::Parse(text));
}

class XNodeFileTest : public StorageFilesTest {};

TEST(XNodeWriteTest, WritesTheGoldenDocumentExactly)
{
    const Document root = MakeSampleDocument();
    EXPECT_EQ(WriteText(*root), ReadFileText(GoldenPath()));
}

TEST(XNodeWriteTest, ReadingTheWrittenDocumentGivesTheSameTree)
{
    const Document original = MakeSampleDocument();
    const std::string text = WriteText(*original);
    const Document read = ParseText(text);
    ASSERT_TRUE(read);
    // Comparing the second writing with the first covers the whole saved tree at once. The
    // volatile nodes are absent from both, so they do not disturb it.
    EXPECT_EQ(WriteText(*read), text);
    // Parsing fills in names and values, yet the finished tree counts as unchanged.
    EXPECT_FALSE(read->IsDirty());

    EXPECT_EQ(read->Find("Application")->GetText(), "A <b> & 'c' \"d\"");
    EXPECT_EQ(read->Find("1_0_0.CurrentSkinIndex")->GetInteger(), 3);
    EXPECT_EQ(read->Find("1_0_0.Scale")->GetReal(), 1.5f);
    // Exact equality is meant: 0.1f has no finite binary form, so the written text must carry
    // enough digits to give back the same float.
    EXPECT_EQ(read->Find("1_0_0.Tenth")->GetReal(), 0.1f);
    EXPECT_TRUE(read->Find("1_0_0.On")->GetBoolean());
    EXPECT_TRUE(read->Find("1_0_0.On")->HasFlag(XNode::kVisible));
    EXPECT_EQ(read->Find("1_0_0.Off")->GetType(), XNode::TypeBoolean);
    EXPECT_FALSE(read->Find("1_0_0.Off")->GetBoolean());
    EXPECT_TRUE(read->Find("1_0_0.Locked")->HasFlag(XNode::kLocked));
    EXPECT_EQ(read->Find("1_0_0.Recent[1]")->GetInteger(), -7);
    EXPECT_EQ(read->Find("1_0_0.Recent[2].k")->GetText(), "v");
    EXPECT_EQ(read->Find("1_0_0.Raw")->GetType(), XNode::TypeData);
    EXPECT_EQ(read->Find("1_0_0.Hidden"), nullptr);
    EXPECT_EQ(read->Find("1_0_0.OnlyVolatile")->CountChildren(), 0u);
}

TEST(XNodeWriteTest, OptionsAddStateAttributesAndVolatileNodes)
{
    XNode root(nullptr, XNode::TypeDictionary);
    XNode* hidden = Named(&root, "Hidden", XNode::TypeNone);
    hidden->SetFlag(XNode::kVolatile, true);
    hidden->SetInteger(1);
    Named(&root, "Shown", XNode::TypeNone)->SetInteger(2);

    EXPECT_EQ(WriteText(root, 0), "<dict>\n\t<key>Shown</key><integer>2</integer>\n</dict>\n");
    // Hidden is written with its volatile attribute but without a dirty one, although its integer
    // was just set. The root is marked through Shown.
    EXPECT_EQ(WriteText(root, XNode::kWriteVolatile | XNode::kWriteStateAttributes),
              "<dict dirty=\"true\">\n"
              "\t<key>Hidden</key><integer volatile=\"true\">1</integer>\n"
              "\t<key>Shown</key><integer dirty=\"true\">2</integer>\n"
              "</dict>\n");
}

TEST(XNodeWriteTest, ANamedRootGetsItsKeyOnlyWithoutTheHeader)
{
    XNode root(nullptr, XNode::TypeNone);
    root.SetName("Top");
    root.SetString("v");
    EXPECT_EQ(WriteText(root, 0), "<key>Top</key><string>v</string>\n");
    // The line break straight before the value shows that no key precedes it once the header is
    // written.
    EXPECT_NE(WriteText(root).find("\n<string>v</string>\n</plist>\n"), std::string::npos);
}

TEST(XNodeWriteTest, AKeyWithoutValueWritesOnlyItsIndentation)
{
    const Document root = ParseText("<dict><key>Lonely</key></dict>");
    ASSERT_TRUE(root);
    ASSERT_NE(root->Find("Lonely"), nullptr);
    EXPECT_EQ(root->Find("Lonely")->GetType(), XNode::TypeNone);
    // The child without a value leaves its tab behind, and the closing tag lands after it. The key
    // itself is lost when the document is saved.
    EXPECT_EQ(WriteText(*root, 0), "<dict>\n\t</dict>\n");
}

// Builds a chain of dictionaries "a.a.a..." with the given number of nodes
// below the root.
Document MakeChain(int levels)
{
    Document root = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
    XNode* node = root.get();
    for (int i = 0; i < levels; ++i) {
        node = Named(node, "a", XNode::TypeDictionary);
    }
    return root;
}

TEST(XNodeWriteTest, NestingBeyondTheFixedDepthIsRefused)
{
    // The root counts as a level: kMaxDepth - 1 dictionaries below it make kMaxDepth nested ones,
    // the deepest that can be written and read back. One more gives EOVERFLOW.
    const Document deepest = MakeChain(XNode::kMaxDepth - 1);
    XNode::OutputString fits;
    EXPECT_EQ(deepest->Write(fits, XNode::kWriteHeader), 0);
    const Document read = ParseText(fits.text);
    ASSERT_TRUE(read);
    EXPECT_EQ(WriteText(*read), fits.text);

    const Document tooDeep = MakeChain(XNode::kMaxDepth);
    XNode::OutputString refused;
    EXPECT_EQ(tooDeep->Write(refused, XNode::kWriteHeader), EOVERFLOW);
    // The refused text still ends like a complete document, so the return value is what tells a
    // caller that nodes are missing.
    EXPECT_TRUE(refused.text.ends_with("</plist>\n"));
}

// An output with a fixed capacity. A piece that does not fit is dropped whole: with 300 allowed
// and 290 used, a piece of 20 would reach 310, so nothing is appended and the count stays at 290.
// A later, shorter piece could still fit, so it is up to the writer to stop.
class FailingOutput : public XNode::Output {
public:
    explicit FailingOutput(std::size_t capacity) : mCapacity(capacity) {}
    void Write(const char* data, std::size_t length) override
    {
        // Counted before the capacity check, so refused pieces are included and a writer that
        // carried on after the error would raise the number.
        ++calls;
        if (mUsed + length > mCapacity) {
            // The field comes from the base class. XNode::Write returns its value, which is how
            // ENOSPC reaches the test below.
            error = ENOSPC;
            return;
        }
        mUsed += length;
        text.append(data, length);
    }
    std::string text;
    int calls = 0;

private:
    std::size_t mCapacity;
    std::size_t mUsed = 0;
};

TEST(XNodeWriteTest, TheWriterStopsAtTheFirstFailedWrite)
{
    const Document root = MakeSampleDocument();
    FailingOutput output(300);
    EXPECT_EQ(root->Write(output, 0), ENOSPC);
    const int callsAtFailure = output.calls;
    EXPECT_LT(callsAtFailure, 10);
    EXPECT_LE(output.text.size(), 300u);
}

TEST(XNodeFindTest, KeyPaths)
{
    XNode root(nullptr, XNode::TypeDictionary);
    Named(&root, "volume", XNode::TypeNone)->SetInteger(5);
    EXPECT_EQ(root.Find("Volume")->GetInteger(), 5);
    EXPECT_EQ(root.Find("VOLUME")->GetInteger(), 5);
    EXPECT_EQ(root.Find(""), &root);
    EXPECT_EQ(root.Find("Missing"), nullptr);
    // The path goes on below an integer. Without a create option that gives null and leaves the
    // integer alone.
    EXPECT_EQ(root.Find("volume.inner"), nullptr);
    // Only ASCII letters fold: '_' and DEL, '@' and '`' stay apart.
    Named(&root, "a_b", XNode::TypeNone)->SetInteger(1);
    Named(&root, "x@", XNode::TypeNone)->SetInteger(2);
    EXPECT_EQ(root.Find("A_B")->GetInteger(), 1);
    // '_' and DEL are 0x5F and 0x7F, 0x20 apart just like 'A' and 'a', so folding by that bit
    // without checking for a letter would match them. The literal is split because 'b' would
    // otherwise be read as part of the hexadecimal escape.
    EXPECT_EQ(root.Find("a\x7F" "b"), nullptr);
    EXPECT_EQ(root.Find("X`"), nullptr);
}

TEST(XNodeFindTest, CreatingThroughAScalarTurnsItIntoADictionary)
{
    XNode root(nullptr, XNode::TypeDictionary);
    Named(&root, "A", XNode::TypeNone)->SetInteger(4);
    // A holds 4 and cannot have children, so creating below it replaces the value: A then reads as
    // integer 0. The new leaf has no type until a setter gives it one.
    XNode* b = root.Find("A.B", XNode::kFindCreate);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetType(), XNode::TypeNone);
    EXPECT_EQ(b->GetName(), "B");
    EXPECT_EQ(root.Find("A")->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root.Find("A")->GetInteger(), 0);
}

TEST(XNodeFindTest, CreatingAnIndexMakesAnArrayOfDictionaries)
{
    XNode root(nullptr, XNode::TypeDictionary);
    // Creating index 2 also fills in 0 and 1, so the array has three elements, and the last is
    // what Find returns.
    XNode* third = root.Find("List[2]", XNode::kFindCreate);
    XNode* list = root.Find("List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), XNode::TypeArray);
    ASSERT_EQ(list->CountChildren(), 3u);
    EXPECT_EQ(third, list->GetChild(2));
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetChild(i)->GetType(), XNode::TypeDictionary);
    }
    XNode* name = root.Find("List[1].Name", XNode::kFindCreate);
    ASSERT_NE(name, nullptr);
    // The dot after an index may be left out, and case is ignored here too, so both spellings
    // reach one node.
    EXPECT_EQ(name, root.Find("list[1]name"));
    EXPECT_EQ(root.Find("List[7]"), nullptr);
}

TEST(XNodeFindTest, CreatingVolatileMarksOnlyTheCreatedLeafAndElements)
{
    XNode root(nullptr, XNode::TypeDictionary);
    root.ClearDirty();
    XNode* leaf = root.Find("Cache.Entry", XNode::kFindCreateVolatile);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->IsVolatile());
    // The container made on the way to the leaf is an ordinary node, so it is saved, empty, while
    // its entry is not.
    EXPECT_FALSE(root.Find("Cache")->IsVolatile());
    XNode* element = root.Find("Items[1]", XNode::kFindCreateVolatile);
    EXPECT_TRUE(element->IsVolatile());
    // Element 0 was made just to fill the gap before index 1, and it is volatile as well.
    EXPECT_TRUE(root.Find("Items[0]")->IsVolatile());
    EXPECT_EQ(WriteText(root, 0), "<dict>\n\t<key>Cache</key><dict/>\n\t<key>Items</key><array/>\n</dict>\n");
}

TEST(XNodeFindTest, RemoveOptionTakesTheNodeOut)
{
    XNode root(nullptr, XNode::TypeDictionary);
    root.Find("A.B", XNode::kFindCreate)->SetInteger(1);
    root.Find("A.C", XNode::kFindCreate)->SetInteger(2);
    // Null comes back although the node was found and removed, so the result does not tell a
    // removal from a path that led nowhere.
    EXPECT_EQ(root.Find("a.b", XNode::kFindRemove), nullptr);
    EXPECT_EQ(root.Find("A.B"), nullptr);
    EXPECT_EQ(root.Find("A.C")->GetInteger(), 2);
    EXPECT_EQ(root.Find("A")->CountChildren(), 1u);
}

TEST(XNodeModelTest, ChangeMarkingClimbsToTheRoot)
{
    XNode root(nullptr, XNode::TypeDictionary);
    XNode* value = root.Find("S.V", XNode::kFindCreate);
    value->SetInteger(3);
    // Clearing at the root reaches the nodes below it as well, which gives the steps that follow a
    // clean start.
    root.ClearDirty();
    EXPECT_FALSE(root.IsDirty());
    EXPECT_FALSE(value->IsDirty());

    value->SetInteger(3);
    EXPECT_FALSE(root.IsDirty()) << "an unchanged integer marks nothing";
    value->SetInteger(4);
    EXPECT_TRUE(value->IsDirty());
    EXPECT_TRUE(root.Find("S")->IsDirty());
    EXPECT_TRUE(root.IsDirty());

    root.ClearDirty();
    XNode* hidden = root.Find("S.H", XNode::kFindCreateVolatile);
    // Cleared again after the creation, so that the check below sees the effect of SetString
    // alone.
    root.ClearDirty();
    hidden->SetString("x");
    EXPECT_FALSE(root.IsDirty()) << "changes to volatile nodes stay local";
}

TEST(XNodeModelTest, ASharedChildLivesUntilItsLastContainerDropsIt)
{
    XNode first(nullptr, XNode::TypeArray);
    XNode second(nullptr, XNode::TypeArray);
    XNode* shared = new XNode(&first, XNode::TypeString);
    // Both arrays now count a reference. Removing the node from the first drops the count from 2
    // to 1, and the second array keeps it alive, so the test itself must not delete it.
    second.AddChild(shared);
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    EXPECT_EQ(shared->GetParentCount(), 2u);
    first.RemoveChild(shared);
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    shared->SetString("still here");
    EXPECT_EQ(second.GetChild(0)->GetText(), "still here");
}

TEST(XNodeModelTest, ArraysResizeAndSetElements)
{
    XNode array(nullptr, XNode::TypeArray);
    // New slots are empty: GetChild gives null for them, while CountChildren(true) counts them.
    array.ResizeArray(3);
    EXPECT_EQ(array.CountChildren(true), 3u);
    EXPECT_EQ(array.GetChild(1), nullptr);
    XNode* element = new XNode(nullptr, XNode::TypeInteger);
    array.SetElement(1, element);
    EXPECT_EQ(array.GetChild(1), element);
    // Storing a node in the slot it already occupies must neither add a reference nor drop the
    // last one, which would destroy the node being stored.
    array.SetElement(1, element);
    EXPECT_EQ(element->GetReferenceCount(), 1);
    // Setting past the end grows the array: index 4 makes five slots.
    array.SetElement(4, new XNode(nullptr, XNode::TypeString));
    EXPECT_EQ(array.CountChildren(true), 5u);
    // Shrinking drops the array's reference to the node in slot 1, which was its last, so the
    // pointer must not be used from here on.
    array.ResizeArray(1);
    EXPECT_EQ(array.CountChildren(true), 1u);
}

TEST(XNodeModelTest, SetTypeKeepsOrDiscardsTheValue)
{
    XNode node(nullptr, XNode::TypeNone);
    node.SetInteger(9);
    // SetType returns whether the type changed. Naming the current type keeps the 9; changing to a
    // string discards it, so the text is empty and not "9".
    EXPECT_FALSE(node.SetType(XNode::TypeInteger));
    EXPECT_EQ(node.GetInteger(), 9);
    EXPECT_TRUE(node.SetType(XNode::TypeString));
    EXPECT_EQ(node.GetText(), "");
    node.SetText("ab");
    node.SetText("cd");
    EXPECT_EQ(node.GetText(), "abcd") << "text appends to a string";
}

// One element and what the getters must return for it. The name becomes part of the test's name,
// so it must be unique and made of letters and digits.
struct ValueCase {
    const char* name;
    const char* element;
    const char* text;
    XNode::Type type;
    std::int32_t integer;
    float real;
    bool boolean;
};

// GoogleTest picks this up to show the case's name in its messages instead of the raw bytes of the
// struct.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class XNodeValueTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(XNodeValueTextTest, ElementTextBecomesTheValue)
{
    const ValueCase& c = GetParam();
    const std::string text = std::string("<dict><key>v</key><") + c.element + ">" + c.text + "</" + c.element +
                             "></dict>";
    const Document root = ParseText(text);
    ASSERT_TRUE(root);
    const XNode* node = root->Find("v");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), c.type);
    // The getters do not convert between types: an integer node of 42 reads as real 0 and boolean
    // false, and a real of 2.5 as integer 0.
    EXPECT_EQ(node->GetInteger(), c.integer);
    EXPECT_EQ(node->GetReal(), c.real);
    EXPECT_EQ(node->GetBoolean(), c.boolean);
}

// Integers follow the C prefixes, so "0x10" is 16 and "010" is 8, and values beyond 32 bits stop
// at the nearest limit. The lowest one is spelled -2147483647 - 1 because 2147483648 does not fit
// an int before the minus sign applies.
INSTANTIATE_TEST_SUITE_P(
    Values, XNodeValueTextTest,
    ::testing::Values(
        ValueCase{"Integer", "integer", "42", XNode::TypeInteger, 42, 0, false},
        ValueCase{"HexadecimalInteger", "integer", "0x10", XNode::TypeInteger, 16, 0, false},
        ValueCase{"OctalInteger", "integer", "010", XNode::TypeInteger, 8, 0, false},
        ValueCase{"NegativeInteger", "integer", "-12", XNode::TypeInteger, -12, 0, false},
        ValueCase{"IntegerSaturatesUp", "integer", "99999999999", XNode::TypeInteger, 2147483647, 0, false},
        ValueCase{"IntegerSaturatesDown", "integer", "-99999999999", XNode::TypeInteger, -2147483647 - 1, 0, false},
        ValueCase{"IntegerFromACharacterReference", "integer", "&#49;0", XNode::TypeInteger, 10, 0, false},
        ValueCase{"IntegerAmongWhiteSpace", "integer", "\n\t5\n", XNode::TypeInteger, 5, 0, false},
        ValueCase{"ElementNameInUpperCase", "INTEGER", "7", XNode::TypeInteger, 7, 0, false},
        ValueCase{"Real", "real", "2.5", XNode::TypeReal, 0, 2.5f, false},
        ValueCase{"NegativeReal", "real", "-0.125", XNode::TypeReal, 0, -0.125f, false},
        ValueCase{"RealWithExponent", "real", "1e3", XNode::TypeReal, 0, 1000.0f, false},
        ValueCase{"RealThatIsNoNumber", "real", "junk", XNode::TypeReal, 0, 0.0f, false},
        ValueCase{"TextTrueIsAString", "string", "TRUE", XNode::TypeString, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XNodeParseTest, BooleansAndAttributes)
{
    // Attribute names and values ignore case, so LOCKED="True" sets the flag, while "no" leaves
    // its flag clear. The dictionary inside the plist element becomes the root.
    const Document root = ParseText("<plist><dict><key>t</key><true/><key>f</key><false LOCKED=\"True\"/>"
                                     "<key>s</key><string visible=\"no\">x</string></dict></plist>");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->Find("t")->GetBoolean());
    EXPECT_FALSE(root->Find("f")->GetBoolean());
    EXPECT_TRUE(root->Find("f")->HasFlag(XNode::kLocked));
    EXPECT_FALSE(root->Find("s")->HasFlag(XNode::kVisible));
}

TEST(XNodeParseTest, KeysAndStringsReadBackWithEscapesAndPieces)
{
    XNode root(nullptr, XNode::TypeDictionary);
    // An XML parser may deliver text with escapes and line breaks in several pieces. The reader
    // has to join them, in keys as in values.
    Named(&root, "a & b", XNode::TypeNone)->SetString("x < y && 'z'\nnext line");
    const Document read = ParseText(WriteText(root));
    ASSERT_TRUE(read);
    ASSERT_NE(read->Find("a & b"), nullptr);
    EXPECT_EQ(read->Find("a & b")->GetText(), "x < y && 'z'\nnext line");
}

TEST(XNodeParseTest, ADictionaryWithoutPlistIsTheRoot)
{
    const Document root = ParseText("<dict><key>Application</key><string>Updater</string></dict>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root->Find("Application")->GetText(), "Updater");
}

TEST(XNodeParseTest, ValuesAfterTheRootAreIgnored)
{
    // The first value inside the plist element becomes the root. What follows is dropped without
    // failing the parse, and the child count of 1 shows that it was not added to the dictionary
    // either.
    const Document root = ParseText("<plist><dict><key>a</key><integer>1</integer></dict>"
                                    "<array><string>x</string></array><string>y</string></plist>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root->CountChildren(), 1u);
}

class XNodeParseErrorTest : public StorageFilesTest {};

TEST_F(XNodeParseErrorTest, AMalformedDocumentIsReportedWithItsLine)
{
    XNode errorNode(nullptr, XNode::TypeNone);
    EXPECT_EQ(XNode::Parse("<dict>\n<key>a</key>\n<string>x</dict>\n", "broken.ini", &errorNode), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], Told("broken.ini:3: mismatched tag"));
    EXPECT_EQ(errorNode.GetType(), XNode::TypeString);
    EXPECT_EQ(errorNode.GetText(), "XML Load Error \"mismatched tag\" line 3");
}

TEST_F(XNodeParseErrorTest, EmptyTextDoesNotParse)
{
    EXPECT_EQ(XNode::Parse(""), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    // When no name is passed, "XML Load Error" stands in its place before the line number.
    EXPECT_EQ(LogLines()[0], Told("XML Load Error:1: no element found"));
}

TEST_F(XNodeParseErrorTest, NestingBeyondTheReadersStackIsMalformed)
{
    std::string text;
    // With <= the loop opens kMaxDepth + 1 arrays, one more than allowed. They are all closed
    // again below, so depth is the sole reason for the refusal.
    for (int i = 0; i <= XNode::kMaxDepth; ++i) {
        text += "<array>";
    }
    for (int i = 0; i <= XNode::kMaxDepth; ++i) {
        text += "</array>";
    }
    EXPECT_EQ(XNode::Parse(text, "deep.ini"), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], Told("deep.ini:1: nesting deeper than 64 levels"));

    // This text is far deeper and its elements are not closed, so null is due in either case; the
    // point is that parsing returns at all.
    std::string huge;
    for (int i = 0; i < 100000; ++i) {
        huge += "<dict><key>a</key>";
    }
    EXPECT_EQ(XNode::Parse(huge), nullptr);
}

TEST_F(XNodeFileTest, SaveAndLoadAFile)
{
    const Document root = MakeSampleDocument();
    const std::string path = PathOf("doc.plist");
    EXPECT_EQ(root->SaveFile(path), 0);
    EXPECT_EQ(ReadFileText(path), ReadFileText(GoldenPath()));
    // The listing also shows that saving leaves no helper file beside the document.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"doc.plist"});
    const Document loaded(XNode::LoadFile(path));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(WriteText(*loaded), ReadFileText(path));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(XNodeFileTest, LoadingAMissingFileGivesNothingQuietly)
{
    // Unlike a malformed file, a missing one leaves no log line, so a caller that wants it
    // reported must do so itself.
    EXPECT_EQ(XNode::LoadFile(PathOf("missing.plist")), nullptr);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(XNodeFileTest, LoadingAMalformedFileNamesTheFileAndLine)
{
    const std::string path = PathOf("bad.plist");
    WriteFileText(path, "<?xml version=\"1.0\"?>\n<dict>\n<key>a</key><integer>1</integer>\n<oops>\n</dict>\n");
    EXPECT_EQ(XNode::LoadFile(path), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], Told(path + ":5: mismatched tag"));
}

TEST_F(XNodeFileTest, AFileInAMissingFolderCannotBeSaved)
{
    XNode root(nullptr, XNode::TypeDictionary);
    // SaveFile does not create missing folders; the system's error code comes back as its result.
    EXPECT_EQ(root.SaveFile(PathOf("none/doc.plist")), ENOENT);
}

TEST_F(XNodeFileTest, AFailedSaveKeepsTheOldFileWhole)
{
    const std::string path = PathOf("doc.plist");
    const Document small = MakeSampleDocument();
    ASSERT_EQ(small->SaveFile(path), 0);
    const std::string before = ReadFileText(path);

    Document large = MakeSampleDocument();
    large->Find("Big", XNode::kFindCreate)->SetString(std::string(200000, 'x'));
    {
        // The limit leaves 100 bytes more than the old document needs, far less than the 200000
        // characters added, so the write fails with EFBIG. The block confines the limit to this
        // one save.
        ScopedFileSizeLimit limit(before.size() + 100);
        EXPECT_EQ(large->SaveFile(path), EFBIG);
    }
    // The old bytes must survive the failed write, so the new document cannot be written straight
    // over the existing file.
    EXPECT_EQ(ReadFileText(path), before);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"doc.plist"}) << "no temporary file is left";
}

} // namespace
} // namespace KW
