// The code generator of the skin editor: the class list, the registration
// header, the class skeletons and the aggregate header.

#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/DescriptorPath.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/File.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KW {
namespace {

using ControlClassInfo = SkinUtils::ControlClassInfo;
using ControlClassList = SkinUtils::ControlClassList;

// Raises std::runtime_error for malformed UTF-8 instead of returning a partial text. Callers
// therefore run inside a try block, or catch around the single item as OrderNamesByClassList does.
WideString ToWide(const std::string& text)
{
    WideString wide;
    // Empty text skips the conversion and gives an empty wide string.
    if (!text.empty() && Failed(ConvertUtf8ToWide(wide, text.data(), static_cast<std::int32_t>(text.size()))))
        throw std::runtime_error("text is not valid UTF-8");
    return wide;
}

// The copy owns its bytes, so the result stays valid after the NarrowString is changed or gone.
std::string Std(const NarrowString& text)
{
    return std::string(text.GetView());
}

// Only reports; leaving the item out is up to the caller. A line reads: Code generator: class
// "Shop.Login" left out: its C++ class is not an identifier.
void LogLeftOut(std::string_view what, std::string_view name, std::string_view reason)
{
    DebugLog::GetInstance().GetNarrowStream() << "Code generator: " << what << " \"" << name << "\" left out: "
                                               << reason << std::endl;
}

// Compares ASCII ranges directly, so the answer does not depend on the locale. The bytes of a
// multi-byte UTF-8 character lie outside these ranges and are refused.
bool IsIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierCharacter(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsIdentifier(std::string_view text)
{
    // The empty test has to come first, because front() may not be called on an empty view.
    if (text.empty() || !IsIdentifierStart(text.front()))
        return false;
    for (const char c : text) {
        if (!IsIdentifierCharacter(c))
            return false;
    }
    return true;
}

// A C++ class name as a template argument: identifiers joined by "::", with
// template arguments in balanced "<" ">" separated by commas, and blanks.
bool IsQualifiedClassName(std::string_view text)
{
    // depth counts the "<" still open, and identifiers notes that at least one name was seen. For
    // "A::B<C, D>" depth goes 0, 1, 0 and the text passes; "A, B" fails at the comma, because a
    // comma is accepted only inside "<" ">".
    int depth = 0;
    bool identifiers = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsIdentifierStart(c)) {
            // Takes the whole identifier at once, so digits count only behind a starting
            // character: "A1" passes, while "1A" and "A<3>" end in the refusing branch. The index
            // already stands behind the name, hence the continue past the ++i below.
            while (i < text.size() && IsIdentifierCharacter(text[i]))
                ++i;
            identifiers = true;
            continue;
        }
        if (c == ':') {
            // A colon is accepted only as a pair. The bounds test comes before the look at the
            // next character, so a text ending in ":" fails without reading past its end.
            if (i + 1 >= text.size() || text[i + 1] != ':')
                return false;
            i += 2;
            continue;
        }
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            // A ">" with nothing open takes depth to -1 and fails at once; a final count alone
            // would let "A><B" through.
            if (--depth < 0)
                return false;
        } else if (c == ',') {
            if (depth == 0)
                return false;
        } else if (c != ' ' && c != '\t') {
            return false;
        }
        ++i;
    }
    // "A<B" ends at depth 1 and fails. Blanks or "::" alone fail because no identifier was found.
    return depth == 0 && identifiers;
}

// The text of a C++ string literal that holds the text unchanged. '$' is
// written as an escape too, so a name never forms a template placeholder.
std::string EscapeLiteral(std::string_view text)
{
    std::string literal;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative and pass the "less than 0x20"
        // test. The cast keeps UTF-8 bytes out of the octal branch.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal.push_back('\\');
            literal.push_back(c);
        } else if (u < 0x20 || u == 0x7F || c == '$') {
            // Exactly three octal digits are written, since an octal escape ends after three at
            // the latest. A tab followed by "1" becomes \0111, which still reads as a tab and a
            // "1"; '$' becomes \044. Backslash, digits and terminator need five of the eight
            // bytes.
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            literal.append(octal);
        } else {
            literal.push_back(c);
        }
    }
    return literal;
}

// The JSON string of a value (quotes, backslashes and control characters
// escaped; other characters as they are).
std::string JsonString(const NarrowString& text)
{
    // dump() supplies the surrounding quotes, so callers join the result into their text as it is.
    return Json(Std(text)).dump();
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to what is there, so a text shorter than the prefix compares
    // unequal instead of failing.
    return text.substr(0, prefix.size()) == prefix;
}

// Missing and Unreadable are kept apart because the callers act differently on them.
// WriteControlClassList and GenerateControlSources go on with an empty list when the file is
// missing but stop when it is unreadable; WriteControlClassRegistrations accepts only Read.
enum class ClassListState { Read, Missing, Unreadable };

// Reader and writer both take the path from here, so they work on the same file.
WideString ClassListPath()
{
    return SkinUtils::JoinPath(SkinUtils::GetAppSkinsFolder(), SkinPathNames::kClassListFileName);
}

// Reads the whole class list; an entry must be an object with the three
// text members.
ClassListState ReadClassList(ControlClassList& list)
{
    // Emptied before the first return, so a missing file also leaves the caller with an empty list
    // and not with earlier entries.
    list.RemoveRange(0, list.GetCount());
    if (!SkinUtils::SkinFolderExists())
        return ClassListState::Missing;
    const WideString path = ClassListPath();
    // PathExists answers for folders; a folder here reads as no list.
    if (!File::FileExists(path) && !File::PathExists(path))
        return ClassListState::Missing;
    try {
        std::vector<std::uint8_t> bytes;
        // Raising here sends a failed load down the same way as a parse error or a wrong member:
        // one log line and Unreadable.
        if (Failed(LoadFileOrResource(path, WideString(), bytes)))
            throw std::runtime_error("the file could not be read");
        const Json document = ParseJsonDocument(bytes.data(), bytes.size());
        // Entries gather in a local list and reach the caller's list only after the last one was
        // read. If the third of five entries is broken, the caller gets none instead of two.
        ControlClassList entries;
        // Anything but a list of ours (an empty object aside) is somebody
        // else's file: it is kept, not replaced by an empty list.
        if (!document.is_object())
            throw std::runtime_error("the file holds no object");
        // "{}" reads as an empty list, whereas an object that has other members but no "classes"
        // is refused.
        if (!document.contains("classes") && !document.empty())
            throw std::runtime_error("the file has no \"classes\" member");
        if (document.contains("classes")) {
            if (!document.at("classes").is_array())
                throw std::runtime_error("\"classes\" is not an array");
            for (const Json& value : document.at("classes")) {
                // Strict: a missing member or one that is not text raises.
                const auto member = [&value](const char* key) {
                    return NarrowString(std::string_view(value.at(key).get_ref<const std::string&>()));
                };
                ControlClassInfo entry;
                entry.Name = member("Name");
                entry.CppClass = member("C++ Class");
                entry.CppBaseClass = member("C++ Base Class");
                entries.Insert(entries.GetCount(), entry);
            }
        }
        for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
            list.Insert(i, entries.GetAt(i));
        return ClassListState::Read;
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream()
            << "Code generator: the class list could not be read: " << error.what() << std::endl;
        // The exception may have come in the middle of the copy, so the list is emptied again.
        // With that, every state except Read hands out an empty list.
        list.RemoveRange(0, list.GetCount());
        return ClassListState::Unreadable;
    }
}

// No value stands for a file that is absent or cannot be loaded; a file without content gives an
// empty string instead. WriteWhenChanged relies on that difference.
std::optional<std::string> ReadWholeFile(const WideString& path)
{
    if (!File::FileExists(path))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (Failed(LoadFileOrResource(path, WideString(), bytes)))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

// Replaces the file whole unless it already holds the text: 1 unchanged, 0
// written, E_FAIL.
KWRESULT WriteWhenChanged(const WideString& path, const std::string& text)
{
    // A folder standing where the file should go is a failure, found before a write is tried.
    if (File::PathExists(path))
        return E_FAIL;
    const std::optional<std::string> current = ReadWholeFile(path);
    // The comparison is byte for byte. Equal content returns before the write, which leaves the
    // file and its modification time as they were; a file that could not be read counts as
    // different and is written.
    if (current && *current == text)
        return 1;
    return Failed(File::WriteWholeFile(path, text.data(), text.size())) ? E_FAIL : 0;
}

// Writes without looking at the old content, and its success value is the number of bytes written.
// Test the result with Succeeded or Failed, not by comparing it with S_OK.
KWRESULT WriteReplacing(const WideString& path, const std::string& text)
{
    if (File::PathExists(path))
        return E_FAIL;
    if (Failed(File::WriteWholeFile(path, text.data(), text.size())))
        return E_FAIL;
    return static_cast<KWRESULT>(text.size());
}

// Only the values go through JsonString; the layout around them is fixed text. The three keys have
// to match those that ReadClassList asks for, since it refuses an entry lacking one of them. The
// "version" member is written but not looked at when reading.
std::string BuildClassListText(const ControlClassList& entries)
{
    std::string text = "{\n \"version\": 1,\n \"classes\":\n [\n";
    // An empty list gives a blank line between the brackets, which is still a valid empty array.
    if (entries.GetCount() == 0)
        text += "\n";
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i) {
        const ControlClassInfo& entry = entries.GetAt(i);
        text += "  {\n";
        text += "   \"Name\": " + JsonString(entry.Name) + ",\n";
        text += "   \"C++ Class\": " + JsonString(entry.CppClass) + ",\n";
        text += "   \"C++ Base Class\": " + JsonString(entry.CppBaseClass) + "\n";
        // JSON allows no comma behind the last element, so that entry closes without one.
        text += i + 1 < entries.GetCount() ? "  },\n" : "  }\n";
    }
    text += " ]\n}";
    return text;
}

// The longest file name a skeleton may have.
constexpr std::size_t kMaxFileNameBytes = 255;
// A shared constant because GenerateControlSources recognises this reason by comparing pointers,
// not texts. SkeletonRefusal has to return this very constant; an equal literal written there
// could have another address.
constexpr const char* kTooLongForAFileName = "its C++ class is too long for a file name";

// Conditions 1 to 4 of a generated class: the entry asks for skeletons.
bool AsksForSkeletons(const ControlClassInfo& entry)
{
    // "LLoginDialog" with base "LDialog" asks for skeletons. "LList<int>", "Shop::LCart" or a base
    // not beginning with "L" does not, and such an entry can still be registered by
    // BuildRegistrationText.
    const std::string_view cppClass = entry.CppClass.GetView();
    return StartsWith(cppClass, "L") && cppClass.find('<') == std::string_view::npos &&
           cppClass.find("::") == std::string_view::npos && StartsWith(entry.CppBaseClass.GetView(), "L");
}

// Why the generator refuses the skeletons an entry asks for: C++ names that
// are not identifiers, or a class whose skeleton's file name (the class
// without its "L") would be empty or too long. Null when it is generated.
const char* SkeletonRefusal(const ControlClassInfo& entry)
{
    const std::string_view cppClass = entry.CppClass.GetView();
    // "L" alone is an identifier but would leave nothing for the file name once the letter is cut,
    // hence the minimum of two characters.
    if (!IsIdentifier(cppClass) || cppClass.size() < 2)
        return "its C++ class is not an identifier";
    if (!IsIdentifier(entry.CppBaseClass.GetView()))
        return "its C++ base class is not an identifier";
    // The one-letter prefix goes and four characters of extension come: a class of 252 characters
    // gives 251 + 4 = 255 and fits, one of 253 is refused. Characters equal bytes here because the
    // identifier test above let only ASCII through. The ".h" name is shorter, so it needs no test
    // of its own.
    if (cppClass.size() - 1 + std::string_view(".cpp").size() > kMaxFileNameBytes)
        return kTooLongForAFileName;
    return nullptr;
}

// One rule for the three outputs: an entry that asks for skeletons the
// generator refuses is left out of all of them, and the reason logged when
// the caller asks.
enum class Logging { Quiet, Log };

// An entry that does not ask for skeletons is turned down silently; only a refused one is logged.
// BuildAppControlsText passes Quiet, since the loop in GenerateControlSources goes over the same
// list first and has logged the reasons.
bool IsGeneratedClassEntry(const ControlClassInfo& entry, Logging logging = Logging::Log)
{
    if (!AsksForSkeletons(entry))
        return false;
    if (const char* refusal = SkeletonRefusal(entry)) {
        if (logging == Logging::Log)
            LogLeftOut("class", entry.Name.GetView(), refusal);
        return false;
    }
    return true;
}

// Not the opposite of IsGeneratedClassEntry: an entry that asks for no skeletons is neither
// generated nor refused. Using the opposite in BuildRegistrationText would drop hand-written
// classes such as "LList<int>" from the registration.
bool IsRefusedClassEntry(const ControlClassInfo& entry)
{
    return AsksForSkeletons(entry) && SkeletonRefusal(entry) != nullptr;
}

// Gives one call per accepted entry, in list order. "Shop.Login" with class LLogin becomes
// RegisterControlClass(_T("Shop.Login"), LControl::Create<LLogin>). An empty list still gives the
// function, with an empty body.
std::string BuildRegistrationText(const ControlClassList& list)
{
    std::string text = "static void RegisterControlClasses(const ControlFactoryRCPtr & controlFactoryRCPtr)\n{\n";
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const ControlClassInfo& entry = list.GetAt(i);
        if (IsRefusedClassEntry(entry)) {
            LogLeftOut("registration of", entry.Name.GetView(), SkeletonRefusal(entry));
            continue;
        }
        // The class goes into the output as code, where no escaping can help, so its form is
        // checked. The control name goes into a string literal and only needs EscapeLiteral.
        if (!IsQualifiedClassName(entry.CppClass.GetView())) {
            LogLeftOut("registration of", entry.Name.GetView(), "its C++ class is not a class name");
            continue;
        }
        text += "\tcontrolFactoryRCPtr->RegisterControlClass(_T(\"" + EscapeLiteral(entry.Name.GetView()) +
                "\"), LControl::Create<" + Std(entry.CppClass) + ">);\n";
    }
    text += "}\n";
    return text;
}

// Find gives an index, negative when the name is not there. Besides an entry's own class, this is
// also asked about base classes, to decide whether a skeleton includes the base's header.
bool IsFrameworkClass(const NarrowString& cppClass)
{
    const StringArray& names = SkinUtils::GetFrameworkClassNames();
    return names.Find(ToWide(Std(cppClass))) >= 0;
}

// Every class the registration header registers is included, whether or
// not its skeletons could be written this time: the two headers are built
// together and must agree.
std::string BuildAppControlsText(const ControlClassList& list)
{
    const std::string rule = "// " + std::string(77, '=') + "\n";
    // Nothing that changes from run to run, such as the current date, goes into the text. The same
    // list gives the same bytes, which lets WriteWhenChanged find the header unchanged.
    std::string text = rule;
    text += "// $HeadURL:  $\n";
    text += "// \n";
    text += "// Last Check-in: $LastChangedDate:  $  $LastChangedBy:  $  $Change:  $\n";
    text += "//\n";
    text += "// DESCRIPTION:\n";
    text += "// \n";
    text += "// ---\n";
    text += "// See source control log for revision comments.\n";
    text += "// \n";
    text += rule;
    text += "\n";
    text += "#if _MSC_VER\n";
    text += "#pragma once\n";
    text += "#endif\n";
    text += "\n";
    text += "#ifndef __APPCONTROLS_H__\n";
    text += "#define __APPCONTROLS_H__\n";
    text += "\n";
    // Two control names may share one C++ class, for example one chosen by hand for both. The set
    // keeps its header from being included twice.
    std::set<std::string> included;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const ControlClassInfo& entry = list.GetAt(i);
        if (!IsGeneratedClassEntry(entry, Logging::Quiet) || IsFrameworkClass(entry.CppClass))
            continue;
        const std::string cppClass = Std(entry.CppClass);
        if (!included.insert(cppClass).second)
            continue;
        // "LLoginDialog" gives "LoginDialog.h", the name under which GenerateControlSources writes
        // the header skeleton. Both cut the first letter, so a change to one needs the same change
        // to the other.
        text += "#include \"" + cppClass.substr(1) + ".h\"\n";
    }
    text += "\n";
    text += "#endif // __APPCONTROLS_H__\n";
    return text;
}

// The pieces a class's children add to its skeletons. declarations and handlerDeclarations go into
// the header; definitions, registrations and methods go into the source.
struct ChildTexts {
    std::string declarations;
    std::string handlerDeclarations;
    std::string definitions;
    std::string registrations;
    std::string methods;
};

// Shared by the declaration and the definition of each handler, so their signatures stay the same.
constexpr std::string_view kHandlerParameters =
    "(const NotificationDistributorRCPtr & distributorRCPtr, const ConstNotificationRCPtr & notificationRCPtr)";

// One loop fills all five texts, so a child is either in each of them or in none. The header and
// source writers call this separately; with the same arguments they get the same member and
// handler names, which the generated pair of files depends on.
ChildTexts BuildChildTexts(const ControlClassInfo& entry, const RCPtrArray<LControlDescriptor>& instances,
                           const ControlClassList& list)
{
    ChildTexts texts;
    // Only the first instance is looked at. Without one, or without a child list, the texts stay
    // empty and the placeholders are replaced by nothing, which is a valid skeleton.
    if (instances.GetCount() == 0 || !instances.GetAt(0) || !instances.GetAt(0)->GetSkin() ||
        !instances.GetAt(0)->GetSkin()->GetSubControls())
        return texts;
    const std::string cppClass = Std(entry.CppClass);
    const SubControlList& children = *instances.GetAt(0)->GetSkin()->GetSubControls();
    std::set<std::string> memberNames;
    for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& child = children.GetAt(i);
        if (!child)
            continue;
        const std::string name = SkinUtils::ToUtf8(child->GetInstanceName());
        ControlClassInfo info;
        // A child whose class is not in the list still gets a class here, from the framework's
        // registrations or made from its name.
        SkinUtils::ResolveControlClassInfo(child->GetClassName(), list, info);
        const std::string childClass = Std(info.CppClass);
        // The name is written behind the keyword "class" inside RCPtr<...>, where only a plain
        // identifier can declare a new class. The check also ensures that substr(1) below has a
        // character to cut.
        if (!IsIdentifier(childClass)) {
            LogLeftOut("child", name, "its C++ class is not an identifier");
            continue;
        }
        // MakeCppIdentifier does not return an empty text, so the first character can be read
        // without a test. "okButton" becomes "OkButton", which leads to mOkButtonRCPtr and
        // OnOkButtonNotification.
        std::string memberName = Std(SkinUtils::MakeCppIdentifier(NarrowString(name.c_str())));
        if (memberName[0] >= 'a' && memberName[0] <= 'z')
            memberName[0] = static_cast<char>(memberName[0] - 'a' + 'A');
        // Children whose names give one identifier get numbered members.
        const std::string stem = memberName;
        // insert reports false while the name is taken, so the loop ends with the chosen name
        // already recorded. "ok.a" and "ok-a" become Ok_a and Ok_a2; a third such child gets
        // Ok_a3. Member and handler are both built from the final name.
        for (int number = 2; !memberNames.insert(memberName).second; ++number)
            memberName = stem + std::to_string(number);
        const std::string member = "m" + memberName + "RCPtr";
        const std::string handler = "On" + memberName + "Notification";
        // The "class" keyword declares the child's class on the spot, so this member needs no
        // include of the child's header.
        texts.declarations += "\tRCPtr<class " + childClass + ">\t\t\t\t" + member + ";\n";
        texts.handlerDeclarations += "\tNHRESULT " + handler + std::string(kHandlerParameters) + ";\n";
        // GetChild is given the child's real instance name, escaped, and not the identifier made
        // from it: a child "ok.a" is looked up as "ok.a" although its member is mOk_aRCPtr.
        texts.definitions += "\t\tTHROW_IF_NULL(" + member + " = " + childClass.substr(1) +
                             "RCPtr::Downcast(GetChild(_T(\"" + EscapeLiteral(name) +
                             "\"))), \"Child Control Not Found\");\n";
        texts.registrations += "\t\tVERIFY_SUCCEEDED(mNotificationHandlerRCPtr->RegisterForNotification(&" + cppClass +
                               "::" + handler + ", " + member + ", NID_VALUE_CHANGE)); \n";
        texts.methods += "NHRESULT " + cppClass + "::" + handler + std::string(kHandlerParameters) +
                         "\n{\n\treturn NH_FORWARD_TO_BASE;\n}\n\n\n";
    }
    return texts;
}

// A template that is absent, unreadable or without content comes out as empty text in each case.
// Callers test IsEmpty and write no skeleton then.
NarrowString LoadTemplate(const char16_t* name)
{
    const std::optional<std::string> text = ReadWholeFile(SkinUtils::JoinPath(SkinUtils::GetSkeletonTemplatesFolder(), name));
    return text ? NarrowString(std::string_view(*text)) : NarrowString();
}

// Works over the whole text, including what earlier calls put in. Inserted text that contained a
// placeholder would be replaced too, which is why EscapeLiteral leaves no '$' in a child's name.
void Replace(NarrowString& text, const char* find, const std::string& replacement)
{
    text.ReplaceAll(NarrowString(find), NarrowString(std::string_view(replacement)));
}

using FirstInstances = std::unordered_map<std::u16string, RCPtr<LControlDescriptor>>;

// Walks one descriptor tree, parents before children. firsts is shared by the whole walk, while
// path describes only the way down to the current descriptor.
void CollectFirstInstances(const RCPtr<LControlDescriptor>& descriptor, FirstInstances& firsts,
                           DescriptorPath& path)
{
    if (!descriptor)
        return;
    // emplace leaves an existing entry alone, so the descriptor met first stays. It runs before
    // the descent, so a parent goes ahead of its own children of the same class.
    firsts.emplace(std::u16string(descriptor->GetClassName().GetView()), descriptor);
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
    // Enter stands last so that it is reached only when there is a child list. Each return on this
    // line happens without a successful Enter, so the single Leave at the end matches it.
    if (!skin || !skin->GetSubControls() || !path.Enter(skin->GetSubControls().Get()))
        return;
    const SubControlList& children = *skin->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        CollectFirstInstances(children.GetAt(i), firsts, path);
    path.Leave();
}

// The first descriptor of each class in the current description, in the
// order in which a depth-first search for that class alone would meet it
// (application skins and their top-level descriptors in order), gathered
// in one walk instead of one per class.
FirstInstances CollectFirstInstances()
{
    FirstInstances firsts;
    // Without a factory or an application description the map is empty. GenerateControlSources
    // then makes no skeletons but still writes the aggregate header.
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    if (!factory || !factory->GetApplicationDescriptor())
        return firsts;
    const RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i) {
        if (!skins.GetAt(i))
            continue;
        const RCPtrArray<LControlDescriptor>& topLevel = skins.GetAt(i)->GetControlDescriptors();
        for (std::uint32_t j = 0; j < topLevel.GetCount(); ++j) {
            // A fresh path for each top-level descriptor keeps the trees independent, while firsts
            // carries on across them and across the skins.
            DescriptorPath path;
            CollectFirstInstances(topLevel.GetAt(j), firsts, path);
        }
    }
    return firsts;
}

// The first entry of each name of a class list. The generator looks names
// up through it, handing ResolveControlClassInfo only the entries it can
// find, so that a long list is searched once rather than once per name.
class ClassListIndex {
public:
    // Holds a reference to the list and positions in it, so the list must outlive the index and
    // stay unchanged meanwhile. emplace keeps the lowest position of a repeated name, the same
    // entry that the search in ResolveControlClassInfo stops at.
    explicit ClassListIndex(const ControlClassList& list) : mList(list)
    {
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            mFirst.emplace(Std(list.GetAt(i).Name), i);
    }

    // The pointer leads into the indexed list and is valid only as long as that list is; null
    // means the name is not there.
    const ControlClassInfo* Find(const NarrowString& name) const
    {
        const auto found = mFirst.find(Std(name));
        return found == mFirst.end() ? nullptr : &mList.GetAt(found->second);
    }

    // The entries that the names of the descriptors' classes find, first
    // of each name only.
    ControlClassList EntriesOfClasses(const SubControlList& descriptors) const
    {
        ControlClassList entries;
        std::set<std::string> names;
        for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i) {
            if (!descriptors.GetAt(i))
                continue;
            std::string name;
            // The try covers one descriptor, so a class name that cannot be converted costs only
            // its own entry.
            try {
                name = SkinUtils::ToUtf8(descriptors.GetAt(i)->GetClassName());
            } catch (const std::exception&) {
                continue;
            }
            if (!names.insert(name).second)
                continue;
            // A class that is not in the list adds nothing. ResolveControlClassInfo then fails to
            // find it in the short list just as it would in the full one, so the result is the
            // same.
            if (const ControlClassInfo* entry = Find(NarrowString(std::string_view(name))))
                entries.Insert(entries.GetCount(), *entry);
        }
        return entries;
    }

private:
    const ControlClassList& mList;
    std::unordered_map<std::string, std::uint32_t> mFirst;
};

// Any class in the previous list counts, including one an earlier run made up. A numbered class
// such as LMy_List2 therefore keeps its number on the next run.
bool HasHandChosenClass(const ClassListIndex& index, const NarrowString& name)
{
    const ControlClassInfo* entry = index.Find(name);
    return entry != nullptr && !entry->CppClass.IsEmpty();
}

} // namespace

WideString SkinUtils::GetSkeletonSourcesFolder()
{
    return SkinUtils::JoinPath(GetAppSkinsFolder(), SkinPathNames::kSkeletonSourcesFolder);
}

// Templates come from the shared components below the skin folder, whereas the skeletons made from
// them go below the application skins folder.
WideString SkinUtils::GetSkeletonTemplatesFolder()
{
    return SkinUtils::JoinPath(SkinUtils::JoinPath(GetSkinFolder(), SkinPathNames::kSharedComponentsFolder),
                    SkinPathNames::kSkeletonTemplatesFolder);
}

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. It holds C++ class names, not the names controls have in the skin.
const StringArray& SkinUtils::GetFrameworkClassNames()
{
    static const StringArray names = [] {
        StringArray list;
        for (const StandardControlClass controlClass : GetBuiltInControlClasses())
            list.Insert(list.GetCount(), WideString(GetStandardControlClassName(controlClass)));
        return list;
    }();
    return names;
}

// Works byte by byte, so "3D.View" becomes "_3D_View" and a character of two UTF-8 bytes becomes
// two underscores. Different texts can give the same identifier; callers that need distinct names
// number them afterwards.
NarrowString SkinUtils::MakeCppIdentifier(const NarrowString& text)
{
    std::string identifier(text.GetView());
    for (char& c : identifier) {
        if (!IsIdentifierCharacter(c))
            c = '_';
    }
    // An empty text becomes "_" and a leading digit is kept behind an added underscore, so the
    // result has at least one character.
    if (identifier.empty() || (identifier[0] >= '0' && identifier[0] <= '9'))
        identifier.insert(identifier.begin(), '_');
    return NarrowString(std::string_view(identifier));
}

// Takes the C++ class from the list, else from the framework's registrations, else makes it from
// the name. "Shop.LoginDialog", found in neither, gives LShop_LoginDialog with base LDialog. The
// text conversion can raise, so callers guard the call.
void SkinUtils::ResolveControlClassInfo(const WideString& name, const ControlClassList& list, ControlClassInfo& out)
{
    out.Name = NarrowString(std::string_view(SkinUtils::ToUtf8(name)));
    out.CppClass = NarrowString();
    out.CppBaseClass = NarrowString();
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        // The first entry of the name decides even if its class is empty; later entries of that
        // name are not tried.
        if (list.GetAt(i).Name == out.Name) {
            out.CppClass = list.GetAt(i).CppClass;
            out.CppBaseClass = list.GetAt(i).CppBaseClass;
            break;
        }
    }
    // With a class from the list, its base class is returned as it stands there, even if empty.
    // Without one, the base found in the list is replaced by the guess below.
    if (!out.CppClass.IsEmpty())
        return;
    // A class the framework registers at start-up keeps its own C++ class.
    for (const StandardControlRegistration& registration : GetStandardControlRegistrations()) {
        if (name == registration.skinClassName) {
            out.CppClass = NarrowString(std::string_view(
                SkinUtils::ToUtf8(WideString(GetStandardControlClassName(registration.controlClass)))));
            break;
        }
    }
    // The "L" is put in front before the identifier is made, so a name starting with a digit gets
    // no extra underscore: "3D" gives "L3D".
    if (out.CppClass.IsEmpty())
        out.CppClass = MakeCppIdentifier(NarrowString("L") + out.Name);
    // The tests are case-sensitive and the first hit wins, so their order matters: a name holding
    // both "TabControl" and "Panel" gets LPanel, and one with "Dialog" and "View" gets LDialog.
    const std::u16string_view wide = name.GetView();
    const auto contains = [&](std::u16string_view part) { return wide.find(part) != std::u16string_view::npos; };
    if (contains(u"Dialog"))
        out.CppBaseClass = "LDialog";
    else if (contains(u"Panel"))
        out.CppBaseClass = "LPanel";
    else if (contains(u"View"))
        out.CppBaseClass = "LScrollView";
    else if (contains(u"TabControl"))
        out.CppBaseClass = "LTabControl";
    else
        out.CppBaseClass = "LControl";
}

// Reorders names in place without adding or dropping one. With the list B, A and the names A, C, B
// the result is B, A, C.
void SkinUtils::OrderNamesByClassList(const ControlClassList& list, StringArray& names)
{
    // Each entry takes the first of the names equal to it that no earlier
    // entry took; those come first, in the list's order, and the rest keep
    // their order behind them.
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> indicesByName;
    // Runs backwards so that the lowest index of each name ends up last in its vector, where back
    // and pop_back reach it. For the names A, B, A the vector of A is 2, 0: the first entry A
    // takes index 0, the next takes 2.
    for (std::uint32_t i = names.GetCount(); i > 0; --i)
        indicesByName[std::u16string(names.GetAt(i - 1).GetView())].push_back(i - 1);
    std::vector<std::uint32_t> order;
    std::vector<bool> taken(names.GetCount(), false);
    for (std::uint32_t i = 0; i < list.GetCount() && order.size() < names.GetCount(); ++i) {
        WideString name;
        try {
            name = ToWide(Std(list.GetAt(i).Name));
        } catch (const std::exception&) {
            // An entry whose name is not valid UTF-8 is passed over and does not stop the
            // ordering.
            continue;
        }
        const auto found = indicesByName.find(std::u16string(name.GetView()));
        // The vector is empty when the list repeats a name more often than names does; the surplus
        // entries are ignored.
        if (found == indicesByName.end() || found->second.empty())
            continue;
        order.push_back(found->second.back());
        taken[found->second.back()] = true;
        found->second.pop_back();
    }
    // No entry matched, so the names keep the order they have.
    if (order.empty())
        return;
    // taken keeps the names placed above from being added again. After this loop order holds each
    // index once.
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        if (!taken[i])
            order.push_back(i);
    StringArray ordered;
    for (const std::uint32_t i : order)
        ordered.Add(names.GetAt(i));
    names = ordered;
}

// A missing file and an unreadable one both give E_FAIL, and the list is empty in either case.
KWRESULT SkinUtils::ReadControlClassList(ControlClassList& list)
{
    return ReadClassList(list) == ClassListState::Read ? S_OK : E_FAIL;
}

// Rebuilds the list from the current class names and uses the old file only for its order and its
// chosen classes. An old entry whose control class is gone is therefore dropped, while a class
// edited by hand survives.
KWRESULT SkinUtils::WriteControlClassList()
{
    try {
        if (!SkinFolderExists())
            return E_FAIL;
        ControlClassList previous;
        // A missing file is the normal first run and goes on with an empty previous list. An
        // unreadable one stops here, before the write below could replace it.
        if (ReadClassList(previous) == ClassListState::Unreadable)
            return E_FAIL;
        StringArray names;
        GetControlClassNames(names);
        // Has to come before the loop: numbers are given in this order, and the file keeps its
        // earlier order with new names at the end.
        OrderNamesByClassList(previous, names);
        const ClassListIndex previousIndex(previous);
        ControlClassList entries;
        std::set<std::string> classes;
        for (std::uint32_t i = 0; i < names.GetCount(); ++i) {
            const WideString& name = names.GetAt(i);
            // The prefix is ten characters long, dot included. Such names get no entry in the
            // file; a shorter name is compared whole and does not match.
            if (name.GetView().substr(0, 10) == u"Framework.")
                continue;
            ControlClassInfo entry;
            try {
                // Holds at most the one entry found through the index, so ResolveControlClassInfo
                // has nothing long to search. Left empty, it makes that method choose the
                // defaults.
                ControlClassList known;
                if (const ControlClassInfo* found =
                        previousIndex.Find(NarrowString(std::string_view(SkinUtils::ToUtf8(name)))))
                    known.Insert(0, *found);
                ResolveControlClassInfo(name, known, entry);
            } catch (const std::exception&) {
                // The name cannot be shown as text, so the log line leaves it empty. The other
                // classes are still written.
                LogLeftOut("class", "", "its name is not valid text");
                continue;
            }
            // Names whose default classes are one identifier get numbered
            // classes; a class chosen by hand stays as it is.
            if (!HasHandChosenClass(previousIndex, entry.Name)) {
                // The stem stays fixed while the number grows. "My.List" and "My-List" both give
                // LMy_List, so the second becomes LMy_List2, and a third such name LMy_List3.
                const std::string stem = Std(entry.CppClass);
                std::string cppClass = stem;
                for (int number = 2; classes.count(cppClass) != 0; ++number)
                    cppClass = stem + std::to_string(number);
                entry.CppClass = NarrowString(std::string_view(cppClass));
            }
            // Classes from the previous list are recorded too, so a default made later in the loop
            // avoids them.
            classes.insert(Std(entry.CppClass));
            entries.Insert(entries.GetCount(), entry);
        }
        // The text is complete before anything is written, so an exception up to this point leaves
        // the old file as it was.
        const std::string text = BuildClassListText(entries);
        if (Failed(File::CreatePath(GetAppSkinsFolder())))
            return E_FAIL;
        const WideString path = ClassListPath();
        if (File::PathExists(path))
            return E_FAIL;
        return Failed(File::WriteWholeFile(path, text.data(), text.size())) ? E_FAIL : S_OK;
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream()
            << "Code generator: the class list was not written: " << error.what() << std::endl;
        return E_FAIL;
    }
}

// On success the result is that of WriteWhenChanged: 0 for a written header and 1 for an unchanged
// one, so it is not limited to S_OK.
KWRESULT SkinUtils::WriteControlClassRegistrations()
{
    try {
        if (!SkinFolderExists())
            return E_FAIL;
        ControlClassList list;
        // A missing list is a failure here, unlike in GenerateControlSources, so an existing
        // header is not replaced by one that registers nothing.
        if (ReadClassList(list) != ClassListState::Read)
            return E_FAIL;
        const std::string text = BuildRegistrationText(list);
        const WideString folder = GetGeneratedCodeFolder();
        if (Failed(File::CreatePath(folder)))
            return E_FAIL;
        return WriteWhenChanged(SkinUtils::JoinPath(folder, SkinPathNames::kRegistrationHeaderFileName), text);
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream()
            << "Code generator: the registration header was not written: " << error.what() << std::endl;
        return E_FAIL;
    }
}

// Writes a source and a header skeleton for each suitable class, then the aggregate header. A
// failed class does not stop the run: the others are still written, and the failure shows only in
// the final result.
KWRESULT SkinUtils::GenerateControlSources()
{
    try {
        if (!SkinFolderExists())
            return E_FAIL;
        ControlClassList list;
        // A missing list counts as empty, which gives no skeletons and an aggregate header without
        // includes.
        if (ReadClassList(list) == ClassListState::Unreadable)
            return E_FAIL;
        const WideString folder = GetSkeletonSourcesFolder();
        const KWRESULT created = File::CreatePath(folder);
        if (Failed(created))
            return created;
        // Without templates no skeleton is made, and that is no failure.
        const bool haveTemplates = !LoadSourceTemplate().IsEmpty() && !LoadHeaderTemplate().IsEmpty();
        std::set<std::string> missing;
        bool tooLong = false;
        // Gathered once before the loop, since each entry needs only a lookup in it.
        const FirstInstances firstInstances = CollectFirstInstances();
        const ClassListIndex listIndex(list);
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            const ControlClassInfo& entry = list.GetAt(i);
            if (!IsGeneratedClassEntry(entry)) {
                // A skeleton no file can hold is a failure of the run.
                tooLong = tooLong || (AsksForSkeletons(entry) && SkeletonRefusal(entry) == kTooLongForAFileName);
                // An entry turned down for another reason is skipped without making the run fail.
                continue;
            }
            // The skeletons are made from the first instance of the class.
            const auto first = firstInstances.find(std::u16string(ToWide(Std(entry.Name)).GetView()));
            // Without an instance in the current description there are no children to build from,
            // and a framework class gets no skeleton. Neither counts as a failure.
            if (first == firstInstances.end() || IsFrameworkClass(entry.CppClass))
                continue;
            RCPtrArray<LControlDescriptor> instances;
            // The skeleton writers take a list of instances but use its first element, so a list
            // of one is enough.
            instances.Add(first->second);
            // Only the entries of its children's classes are looked at.
            const ControlClassList childEntries =
                first->second->GetSkin() && first->second->GetSkin()->GetSubControls()
                    ? listIndex.EntriesOfClasses(*first->second->GetSkin()->GetSubControls())
                    : ControlClassList();
            // LShop_Login gives Shop_Login.cpp and Shop_Login.h, the latter being the name
            // BuildAppControlsText includes.
            const WideString classNoL = ToWide(Std(entry.CppClass).substr(1));
            const WideString source = SkinUtils::JoinPath(folder, (classNoL + WideString(u".cpp")).GetText());
            const WideString header = SkinUtils::JoinPath(folder, (classNoL + WideString(u".h")).GetText());
            // The header is tried only after the source was written, so a failed source leaves an
            // older header in place.
            const bool written = Succeeded(WriteClassSourceSkeleton(source, entry, instances, childEntries)) &&
                                 Succeeded(WriteClassHeaderSkeleton(header, entry, instances, childEntries));
            if (!written && haveTemplates) {
                DebugLog::GetInstance().GetNarrowStream()
                    << "Code generator: the skeletons of " << Std(entry.Name) << " could not be written" << std::endl;
                missing.insert(Std(entry.CppClass));
            }
        }
        const WideString path = SkinUtils::JoinPath(GetGeneratedCodeFolder(), SkinPathNames::kAppControlsHeaderFileName);
        if (Failed(WriteWhenChanged(path, BuildAppControlsText(list))))
            return E_FAIL;
        // Reached even when some classes failed, so E_FAIL here can mean that the aggregate header
        // and the other skeletons were written.
        return missing.empty() && !tooLong ? S_OK : E_FAIL;
    } catch (const std::exception& error) {
        DebugLog::GetInstance().GetNarrowStream()
            << "Code generator: the class sources were not written: " << error.what() << std::endl;
        return E_FAIL;
    }
}

// Fills the source template and replaces the file at path, whatever it held, so edits made in that
// file are lost. Returns the byte count, or E_FAIL when there is no template or something raises.
// list serves only to resolve the children's classes.
KWRESULT SkinUtils::WriteClassSourceSkeleton(const WideString& path, const ControlClassInfo& entry,
                                             const RCPtrArray<LControlDescriptor>& instances,
                                             const ControlClassList& list)
{
    try {
        NarrowString text = LoadSourceTemplate();
        if (text.IsEmpty())
            return E_FAIL;
        const std::string cppClass = Std(entry.CppClass);
        // Placeholders are matched letter for letter, so template and code must spell them alike.
        // The closing '$' keeps "$ClassName$" from matching inside "$ClassNameNoL$", so these two
        // may be replaced in either order.
        Replace(text, "$ClassNameNoL$", cppClass.substr(1));
        Replace(text, "$ClassName$", cppClass);
        const ChildTexts children = BuildChildTexts(entry, instances, list);
        Replace(text, "$ChildrenDefinitions$", children.definitions);
        Replace(text, "$ChildrenNotifiations$", children.registrations);
        Replace(text, "$ChildrenNotificationMethods$", children.methods);
        return WriteReplacing(path, Std(text));
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// Counterpart of WriteClassSourceSkeleton. It has to be given the same entry, instances and list,
// or the declared members and handlers would differ from those the source defines.
KWRESULT SkinUtils::WriteClassHeaderSkeleton(const WideString& path, const ControlClassInfo& entry,
                                             const RCPtrArray<LControlDescriptor>& instances,
                                             const ControlClassList& list)
{
    try {
        NarrowString text = LoadHeaderTemplate();
        if (text.IsEmpty())
            return E_FAIL;
        const std::string cppClass = Std(entry.CppClass);
        const std::string base = Std(entry.CppBaseClass);
        // The class without its first letter, in ASCII capitals: LShop_Login gives SHOP_LOGIN.
        std::string upper = cppClass.substr(1);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        // Has to run before "$BaseNameNoL$" is replaced below, because the line is found by that
        // placeholder. With the base LDialog the include disappears; with an application's own
        // LShopBase it stays and becomes "ShopBase.h".
        if (IsFrameworkClass(entry.CppBaseClass))
            Replace(text, "#include \"$BaseNameNoL$.h\"\n", std::string());
        Replace(text, "$CLASSNAMENOLTOUPPER$", upper);
        Replace(text, "$ClassNameNoL$", cppClass.substr(1));
        Replace(text, "$ClassName$", cppClass);
        // An empty base class makes substr raise, which ends in E_FAIL before the file is touched.
        Replace(text, "$BaseNameNoL$", base.substr(1));
        Replace(text, "$BaseName$", base);
        const ChildTexts children = BuildChildTexts(entry, instances, list);
        Replace(text, "$ChildrenDeclarations$", children.declarations);
        Replace(text, "$ChildrenNotificationDeclarations$", children.handlerDeclarations);
        return WriteReplacing(path, Std(text));
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// Returns 1 when the file already held the text and the byte count when it was written. The fixed
// header lines make the text far longer than one byte, so the two results cannot be confused.
KWRESULT SkinUtils::WriteAppControlsHeader(const WideString& path, const ControlClassList& list)
{
    try {
        const std::string text = BuildAppControlsText(list);
        const KWRESULT result = WriteWhenChanged(path, text);
        if (Failed(result) || result == 1)
            return result;
        return static_cast<KWRESULT>(text.size());
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// Read from disk at each call and not kept, so an edited template takes effect with the next
// skeleton.
NarrowString SkinUtils::LoadHeaderTemplate()
{
    return LoadTemplate(SkinPathNames::kHeaderTemplateFileName);
}

NarrowString SkinUtils::LoadSourceTemplate()
{
    return LoadTemplate(SkinPathNames::kSourceTemplateFileName);
}

} // namespace KW
