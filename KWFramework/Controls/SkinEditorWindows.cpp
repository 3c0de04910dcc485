/*
 * Opens the skin editor's windows in the framework's own skinning skin. The skin is looked up by
 * name in the application descriptor of the control factory in use, and the window is then built
 * from it by the framework application. Callers must expect null: a missing application or skin
 * gives it silently, an exception during creation gives it after a log line and a message box.
 */
#include "KWFramework/Controls/SkinEditorWindows.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/System/DebugLog.h"

#include <exception>
#include <string>

namespace KW {

namespace {

constexpr std::uint32_t kErrorIcon = 0x10;

// The application's own factory goes first; the current one serves when there is no application or
// it has no factory.
const RCPtr<LControlFactory>& EditorFactory()
{
    if (gFrameworkApp != nullptr && gFrameworkApp->GetControlFactory())
        return gFrameworkApp->GetControlFactory();
    return GetCurrentControlFactory();
}

// Uses gFrameworkApp unchecked, so it may be called only once that is known to be set.
void ReportFailedEditorWindow(const WideString& controlName, const std::string& why)
{
    DebugLog::GetInstance().GetNarrowStream() << "The editor window \"" << controlName.ToNarrow().GetText()
                                              << "\" could not be created: " << why << std::endl;
    WideString text(u"The skin editor window \"");
    text.Append(controlName);
    text.Append(WideString(u"\" could not be created."));
    gFrameworkApp->ShowMessageBox(text, WideString(u"Skin Editor"), kErrorIcon);
}

} // namespace

const RCPtr<LAppSkin>& GetFrameworkSkinningSkin()
{
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const RCPtr<LAppSkin> kNoSkin;
    const RCPtr<LControlFactory>& factory = EditorFactory();
    if (!factory || !factory->GetApplicationDescriptor())
        return kNoSkin;
    return factory->GetApplicationDescriptor()->FindAppSkin(AppSkinName(WideString(kFrameworkSkinningSkinName)));
}

RCPtr<LRootWindow> CreateEditorDialog(const WideString& controlName, std::uint32_t frameFlags)
{
    if (gFrameworkApp == nullptr)
        return nullptr;
    // A counted copy, not the returned reference, holds the skin while the window is being built.
    const RCPtr<LAppSkin> skin = GetFrameworkSkinningSkin();
    if (!skin)
        return nullptr;
    RCPtr<LRootWindow> window;
    try {
        gFrameworkApp->CreateRootWindowForControlInSkin(window, controlName, skin.Get(), frameFlags);
    } catch (const std::exception& error) {
        ReportFailedEditorWindow(controlName, error.what());
        return nullptr;
    } catch (...) {
        ReportFailedEditorWindow(controlName, "unknown error");
        return nullptr;
    }
    return window;
}

} // namespace KW
