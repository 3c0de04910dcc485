#pragma once

// A temporary skin source root holding a loaded description, the skeleton
// templates, golden comparisons of generated folders, and a compile check of
// the generated sources against the framework's headers.

#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "KWFramework/ControlBase/SkinSaving/SkinSavingTestSupport.h"
#include "Support/CompileCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace CodeGeneratorTest {

using namespace SkinSavingTest;
using KW::Json;

// What a program that builds the generated sources gives them before their
// own includes: the framework's controls, the error macros, the
// notification id and the pointer aliases.
inline const char* const kGeneratedCodePrelude = R"(#pragma once
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LTabControl.h"
#include <stdexcept>
#define _T(text) u##text
using _TCHAR = char16_t;
#define THROW_IF_NULL(expression, message) do { if (!(expression)) throw std::runtime_error(message); } while (false)
#define VERIFY_SUCCEEDED(expression) ((void)(expression))
namespace KW {
inline constexpr const char16_t * NID_VALUE_CHANGE = u"NID_VALUE_CHANGE";
using ControlFactoryRCPtr = RCPtr<LControlFactory>;
template <class T>
struct TestRCPtr {
    static RCPtr<T> Downcast(const RCPtr<LControl> & control) { return RCPtr<T>(dynamic_cast<T *>(control.Get())); }
};
using ButtonRCPtr = TestRCPtr<LButton>;
using PanelRCPtr = TestRCPtr<LPanel>;
} // namespace KW
using namespace KW;
)";

// Templates written as a developer would write a control class.
inline const char* const kHeaderTemplate = R"(// $ClassName$: a control of the application.

#ifndef __$CLASSNAMENOLTOUPPER$_H__
#define __$CLASSNAMENOLTOUPPER$_H__

#include "$BaseNameNoL$.h"

class $ClassName$ : public $BaseName$
{
public:
	using Base = $BaseName$;

	$ClassName$(const RCPtr<LControl> & parentRCPtr, const WideString & name)
		: Base(parentRCPtr, name), mNotificationHandlerRCPtr(new LNotificationHandler<$ClassName$>(this))
	{
	}

	void ReceiveNotification(NotificationDistributorRCPtr distributorRCPtr, ConstNotificationRCPtr notificationRCPtr) override;
	void OnChildrenCreated();

private:
	RCPtr<LNotificationHandler<$ClassName$>> mNotificationHandlerRCPtr;
$ChildrenDeclarations$
$ChildrenNotificationDeclarations$};

#endif // __$CLASSNAMENOLTOUPPER$_H__
)";

inline const char* const kSourceTemplate = R"(// $ClassName$: a control of the application.

#include "$ClassNameNoL$.h"

void $ClassName$::ReceiveNotification(NotificationDistributorRCPtr distributorRCPtr, ConstNotificationRCPtr notificationRCPtr)
{
	if (mNotificationHandlerRCPtr->HandleNotification(distributorRCPtr, notificationRCPtr))
		return;
	Base::ReceiveNotification(distributorRCPtr, notificationRCPtr);
}

void $ClassName$::OnChildrenCreated()
{
	try
	{
$ChildrenDefinitions$
$ChildrenNotifiations$	}
	catch (const std::exception &)
	{
	}
}

$ChildrenNotificationMethods$)";

inline Json ControlSkin(const std::string& className, const std::string& skin, Json children = Json::array())
{
    return Json{{"class", className}, {"skin", skin}, {"lookList", Json::array({nullptr})}, {"subControls", children}};
}

// The application's controls: a main control with a standard button, a
// label of its own and an unnamed label; a settings panel; a class with a
// non-ASCII name; a class whose name starts like the framework's in lower
// case.
inline Json AppDescription()
{
    Json document = MinimalDescription();
    document["controls"].push_back(ControlSkin("Tidewell.MainControl", "Main",
                                               Json::array({Entry("okButton", "Framework.Button", "Small", 0),
                                                            Entry("2ndLabel", "Tidewell.StatusLabel", "Plain", 1),
                                                            Entry("", "Tidewell.StatusLabel", "Plain", 2)})));
    document["controls"].push_back(ControlSkin("Tidewell.StatusLabel", "Plain"));
    document["controls"].push_back(ControlSkin("Tidewell.SettingsPanel", "Main",
                                               Json::array({Entry("apply", "Framework.Button", "Small")})));
    document["controls"].push_back(ControlSkin("Tidewell.\xC3\x84gypten", "Main"));
    document["controls"].push_back(ControlSkin("framework.Extra", "Main"));
    Json& top = document["skins"][0]["subControls"];
    top.push_back(Entry("main", "Tidewell.MainControl", "Main", 1));
    top.push_back(Entry("settings", "Tidewell.SettingsPanel", "Main", 2));
    top.push_back(Entry("egypt", "Tidewell.\xC3\x84gypten", "Main", 3));
    top.push_back(Entry("extra", "framework.Extra", "Main", 4));
    return document;
}

// AppDescription with two classes whose names give one C++ identifier, the
// first with children whose names give one member name.
inline Json CollidingDescription()
{
    Json document = AppDescription();
    document["controls"].push_back(
        ControlSkin("Tidewell.A-b", "Main",
                    Json::array({Entry("Gr\xC3\xB6\xC3\x9F" "e", "Framework.Button", "Small", 0),
                                 Entry("Gr\xC3\xBC\xC3\x9F" "e", "Framework.Button", "Small", 1),
                                 Entry("gr____e2", "Framework.Button", "Small", 2),
                                 Entry("a-b", "Framework.Button", "Small", 3),
                                 Entry("a_b", "Framework.Button", "Small", 4)})));
    document["controls"].push_back(
        ControlSkin("Tidewell.A_b", "Main", Json::array({Entry("ok", "Framework.Button", "Small", 0)})));
    Json& top = document["skins"][0]["subControls"];
    top.push_back(Entry("first", "Tidewell.A-b", "Main", 5));
    top.push_back(Entry("second", "Tidewell.A_b", "Main", 6));
    return document;
}

inline std::string ClassListText(const std::vector<std::vector<std::string>>& entries)
{
    Json classes = Json::array();
    for (const std::vector<std::string>& entry : entries)
        classes.push_back(Json{{"Name", entry[0]}, {"C++ Class", entry[1]}, {"C++ Base Class", entry[2]}});
    return Json{{"version", 1}, {"classes", classes}}.dump(1);
}

class CodeGeneratorFixture : public SkinRootFixture {
protected:
    ~CodeGeneratorFixture() override
    {
        KW::SetCurrentControlFactory(KW::RCPtr<KW::LControlFactory>());
        mFactory = nullptr;
    }

    // Saves the description into the root and loads it as the current one.
    void LoadDescription(const Json& document)
    {
        mFolder.Write("AppSkins/Application.dsc", document.dump());
        ASSERT_EQ(0, LoadAndSave());
        mFactory = KW::LControlFactory::Create(Wide("Test"));
        ASSERT_EQ(0, mFactory->LoadApplicationDescriptor(Wide("::"), 9));
        KW::SetCurrentControlFactory(mFactory);
    }

    void WriteTemplates(const std::string& header = kHeaderTemplate, const std::string& source = kSourceTemplate)
    {
        mFolder.Write("SharedComponents/SkeletonTemplates/HeaderTemplate.h", header);
        mFolder.Write("SharedComponents/SkeletonTemplates/SourceTemplate.cpp", source);
    }

    struct Results {
        KW::KWRESULT classList;
        KW::KWRESULT registrations;
        KW::KWRESULT sources;
    };

    // The skin editor's order after a save.
    Results RunGenerators()
    {
        Results results;
        results.classList = KW::SkinUtils::WriteControlClassList();
        results.registrations = KW::SkinUtils::WriteControlClassRegistrations();
        results.sources = KW::SkinUtils::GenerateControlSources();
        return results;
    }

    std::string File(const std::string& relative) const { return ReadText(Path(relative)); }

    // Every generated file against golden/<set>/<file>.golden (the suffix
    // keeps golden sources out of the test build).
    void ExpectGeneratedGolden(const std::string& set)
    {
        std::map<std::string, std::string> generated;
        for (const auto& [name, text] : ReadTree(Path("AppSkins/SkeletonSources")))
            generated["SkeletonSources/" + name + ".golden"] = text;
        for (const char* name : {"AppSkins/Application.classes", "GeneratedCode/ControlClassRegistrations.h",
                                 "GeneratedCode/AppControls_pch.h"}) {
            if (std::filesystem::exists(Path(name)))
                generated[std::filesystem::path(name).filename().string() + ".golden"] = File(name);
        }
        const std::string folder = GoldenPath(set);
        if (std::getenv("KW_UPDATE_GOLDEN") != nullptr) {
            std::filesystem::remove_all(folder);
            for (const auto& [name, text] : generated) {
                std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
                std::ofstream(folder + "/" + name, std::ios::binary) << text;
            }
            return;
        }
        const std::map<std::string, std::string> golden = ReadTree(folder);
        for (const auto& [name, text] : golden) {
            const auto found = generated.find(name);
            if (found == generated.end())
                ADD_FAILURE() << name << " was not generated";
            else
                EXPECT_EQ(text, found->second) << "golden file " << set << "/" << name;
        }
        for (const auto& [name, text] : generated)
            EXPECT_TRUE(golden.count(name) != 0) << name << " was generated but has no golden file";
    }

    // Compiles every skeleton source and a source that registers the listed
    // classes with a control factory, with the project's warnings, against
    // the framework's LControl and factory. The prelude stands in for what
    // the framework does not have: the error macros, the notification
    // id and the pointer aliases.
    void ExpectGeneratedSourcesCompile(const std::vector<std::string>& generatedClasses)
    {
        std::string prelude = kGeneratedCodePrelude;
        for (const std::string& cppClass : generatedClasses)
            prelude += "class " + cppClass + ";\nusing " + cppClass.substr(1) + "RCPtr = TestRCPtr<" + cppClass + ">;\n";
        mFolder.Write("compile/prelude.h", prelude);
        mFolder.Write("compile/stubs/Control.h", "#pragma once\n#include \"KWFramework/ControlBase/LControl.h\"\n");
        mFolder.Write("compile/stubs/CustomBase.h", "#pragma once\nclass LCustomBase : public KW::LControl { public: using LControl::LControl; };\n");
        mFolder.Write("compile/registrations.cpp",
                      "#include \"AppControls_pch.h\"\n#include \"ControlClassRegistrations.h\"\n"
                      "void RegisterAll() { RegisterControlClasses(LControlFactory::Create(u\"Probe\")); }\n");
        std::vector<std::string> sources = {Path("compile/registrations.cpp")};
        for (const auto& [name, text] : ReadTree(Path("AppSkins/SkeletonSources"))) {
            if (name.ends_with(".cpp"))
                sources.push_back(Path("AppSkins/SkeletonSources/" + name));
        }
        for (const std::string& source : sources) {
            const TestSupport::RunResult compiled = TestSupport::CompileCxx(
                source, TestSupport::CompileMode::SyntaxOnly, "", Path("compile/compile.log"),
                {"-Wextra", "-Wno-unused-parameter", "-include", Path("compile/prelude.h"), "-I",
                 Path("GeneratedCode"), "-include", Path("GeneratedCode/AppControls_pch.h"), "-I",
                 Path("AppSkins/SkeletonSources"), "-I", Path("compile/stubs")});
            EXPECT_EQ(0, compiled.exitCode) << source << "\n" << compiled.output;
        }
    }

    KW::RCPtr<KW::LControlFactory> mFactory;
};

} // namespace CodeGeneratorTest
