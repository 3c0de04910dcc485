/*
 * Turns control descriptors into controls and font requests into fonts. Each creation path clears
 * the output, opens a nesting level, finds the creator function for the descriptor's class and
 * calls it; the two paths for controls without a parent then attach the root window. One depth
 * counter serves these paths, so nested creations are bounded together. Font resolution layers a
 * descriptor's request over the system face and a scaled base size.
 */
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LFont.h"

#include <string>

namespace KW {

namespace {

// One counter for the whole process, without locking: creation has to stay on one thread.
std::int32_t& CreationDepth()
{
    static std::int32_t depth = 0;
    return depth;
}

// Counts one level of nested creation for as long as it lives.
class CreationLevel {
public:
    explicit CreationLevel(const LControlDescriptor& descriptor)
    {
        // Tested before the increment: when the constructor throws, the destructor does not run,
        // so the count must still be untouched. With kMaxCreationDepth levels open, the next one
        // is refused.
        if (CreationDepth() >= LControlFactory::kMaxCreationDepth) {
            const RCPtr<LControlIdentifier>& identifier = descriptor.GetIdentifier();
            const WideString text = identifier ? identifier->GetText() : descriptor.GetClassName();
            const NarrowString narrow = text.ToNarrow();
            ThrowRuntimeErrorString(std::string("Runtime Error : Control descriptors nest too deeply at ") +
                                    narrow.GetText() + " : " + KW_WHERE_STRING("KW::LControlFactory::CreateControl"));
        }
        ++CreationDepth();
    }
    ~CreationLevel() { --CreationDepth(); }
    CreationLevel(const CreationLevel&) = delete;
    CreationLevel& operator=(const CreationLevel&) = delete;
};

// Looks the creator up by class name and caches it in the descriptor. Null means not yet found, so
// an unknown class is looked up again on the next creation. The cache does not record the factory:
// a function found through one is reused by another.
ControlCreateFunction FindFunction(const LControlFactory& factory, const RCPtr<LControlDescriptor>& descriptor)
{
    ControlCreateFunction function = descriptor->GetCreateFunction();
    if (function == nullptr) {
        factory.GetControlCreateFunction(descriptor->GetClassName(), function);
        descriptor->SetCreateFunction(function);
    }
    return function;
}

} // namespace

RCPtr<LControl>& LControlFactory::CreateControl(RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                                const RCPtr<LControl>& parent) const
{
    control = nullptr;
    if (!descriptor)
        return control;
    // Lives until the creator has returned, so controls made inside the creator count as one level
    // deeper.
    CreationLevel level(*descriptor);
    const ControlCreateFunction function = FindFunction(*this, descriptor);
    if (function == nullptr)
        return control;
    return function(control, parent, descriptor, nullptr);
}

RCPtr<LControl>& LControlFactory::CreateRootControl(RCPtr<LControl>& control,
                                                    const RCPtr<LControlDescriptor>& descriptor,
                                                    const RCPtr<LRootWindow>& rootWindow) const
{
    control = nullptr;
    if (!descriptor)
        return control;
    CreationLevel level(*descriptor);
    const ControlCreateFunction function = FindFunction(*this, descriptor);
    if (function == nullptr)
        return control;
    function(control, nullptr, descriptor, rootWindow);
    if (control)
        control->SetRootWindow(rootWindow);
    return control;
}

RCPtr<LControl>& LControlFactory::CreateTopLevelControl(RCPtr<LControl>& control, const WideString& name,
                                                        const RCPtr<LRootWindow>& rootWindow,
                                                        const LAppSkin* skin) const
{
    control = nullptr;
    const RCPtr<LControlDescriptor> descriptor = FindTopLevelDescriptor(name, skin);
    if (!descriptor)
        return control;
    // A top-level control asked for by name is shown even if its layout was hidden. The flag is
    // set in the descriptor's own layout, not in a copy, so it stays set after this creation.
    if (descriptor->GetLayout())
        descriptor->GetLayout()->visible = true;
    CreationLevel level(*descriptor);
    const ControlCreateFunction function = FindFunction(*this, descriptor);
    if (function == nullptr)
        return control;
    function(control, nullptr, descriptor, rootWindow);
    if (control)
        control->SetRootWindow(rootWindow);
    return control;
}

// Finds the descriptor by the control's own name, so it suits controls named after a top-level
// descriptor. A null control or an unknown name gives E_FAIL before the control is touched.
KWRESULT LControlFactory::ApplySkinDescriptor(const RCPtr<LControl>& control) const
{
    if (!control)
        return E_FAIL;
    const RCPtr<LControlDescriptor> descriptor = FindTopLevelDescriptor(control->GetName());
    if (!descriptor)
        return E_FAIL;
    return control->SetDescriptor(descriptor);
}

RCPtr<LStringTable>& LControlFactory::GetChildStringTable(RCPtr<LStringTable>& table, const RCPtr<LControl>& control,
                                                          const WideString& childName)
{
    table = nullptr;
    if (!control)
        return table;
    if (const RCPtr<LControl>& child = control->GetChild(childName))
        table = child->GetStringTable();
    return table;
}

RCPtr<LFont> ResolveFontRequest(const LFontDescriptor* request, const RCPtr<LRootWindow>& rootWindow);

RCPtr<LFont> LControlDescriptor::ResolveFont(const RCPtr<LRootWindow>& rootWindow) const
{
    return ResolveFontRequest(mFont.Get(), rootWindow);
}

} // namespace KW

namespace KW {

RCPtr<LFont> ResolveFontRequest(const LFontDescriptor* request, const RCPtr<LRootWindow>& rootWindow)
{
    WideString family;
    float size = 9.0f;
    std::int32_t style = 0;
    GetApplicationServices().GetSystemFont(family, size, style);
    // The size reported by the system is dropped; only its family and style serve as defaults. The
    // base is 9, times the window's DPI scale when there is a window.
    size = 9.0f;
    if (rootWindow)
        size *= rootWindow->GetDpiScale();
    // Family, size and style fall back separately: an empty family, a size below 1 or a style of
    // -1 keeps the default for that value alone.
    if (request != nullptr) {
        if (!request->GetFamily().IsEmpty())
            family = request->GetFamily();
        if (request->GetSize() >= 1.0f)
            size = request->IsSizeRelative() ? request->GetSize() * size : request->GetSize();
        if (request->GetStyle() != -1)
            style = request->GetStyle();
    }
    return LFont::GetFont(family, size, style);
}

} // namespace KW
