/*
 * Loads an application description, keeps it with the index of the current skin, and answers
 * lookups on both. A load tries the JSON back end first and then three XML stores, and
 * mStorageKind records which one worked, so that later image queries go to the same place. The
 * skin, font, string table and descriptor lookups all go through GetCurrentSkin and find nothing
 * while there is no description or the index lies outside it. Control classes have to be
 * registered before their creator is asked for, since an unknown name throws. The free functions
 * at the end derive a root window's border and position from a layout.
 */
#include "KWFramework/ControlBase/LControlFactory.h"

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/FrameworkStringTable.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayout.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"
#include "KWFramework/ObjectBase/NullRCPtr.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace KW {

namespace {

// The description's file name: "Application" + "." + "dsc".
const WideString& DescriptionName()
{
    // Allocated once and never deleted, so the returned reference stays valid even while static
    // objects are being destroyed at exit.
    static const WideString* const name = new WideString(u"Application.dsc");
    return *name;
}

RCPtr<LControlFactory>& CurrentFactory()
{
    // The pointer object itself is never destroyed, so a factory still set at process exit is not
    // released by static destruction. Setting a null pointer is what lets go of it.
    static RCPtr<LControlFactory>* const factory = new RCPtr<LControlFactory>();
    return *factory;
}

// An empty location names the current folder.
WideString JoinPath(const WideString& folder, const char16_t* file)
{
    return folder.IsEmpty() ? WideString(file) : SkinUtils::JoinPath(folder, WideString(file));
}

} // namespace

void SetCurrentControlFactory(const RCPtr<LControlFactory>& factory)
{
    // The item source gets a bare pointer. It is switched first, so that it has left the old
    // factory before the assignment below can drop that factory's last reference.
    SetCurrentSkinItemSource(factory.Get());
    CurrentFactory() = factory;
}

// The reference follows later calls of SetCurrentControlFactory. A caller that needs one factory
// across such a change has to copy the pointer.
const RCPtr<LControlFactory>& GetCurrentControlFactory()
{
    return CurrentFactory();
}

// The skin folder is read once, here, so this factory does not notice a later change of it.
LControlFactory::LControlFactory(const WideString& appName)
    : mAppName(appName), mXmlBackend(std::make_unique<XmlSkinStorageBackend>(appName)),
      mJsonBackend(std::make_unique<JsonSkinStorageBackend>()), mSkinFolder(SkinUtils::GetSkinFolder())
{
    // The skin folder replaces the load location when set; the skin source
    // root is empty in every program, so it stays empty there.
}

// Defined here because the header only forward-declares the two back ends, and their unique_ptr
// members need the complete types to delete them.
LControlFactory::~LControlFactory() = default;

RCPtr<LControlFactory> LControlFactory::Create(const WideString& appName)
{
    return RCPtr<LControlFactory>(new LControlFactory(appName));
}

KWRESULT LControlFactory::LoadApplicationDescriptor(const WideString& location, std::uint32_t language)
{
    // The skin folder replaces the location for the JSON attempt only. With the skin folder "D"
    // and the location "::", JSON is looked for in "D", while the XML route below still gets "::".
    const WideString& effective = mSkinFolder.IsEmpty() ? location : mSkinFolder;
    // Has to come before the load, which is given just the file name and no folder.
    mJsonBackend->SetLocation(effective);
    KWRESULT result = mJsonBackend->LoadApplicationDescriptor(mDescriptorRCPtr, DescriptionName());
    // A success without a description counts as a failed load.
    if (Succeeded(result) && mDescriptorRCPtr) {
        StringTablesByIdentifier tables;
        mDescriptorRCPtr->CollectStringTables(tables, true);
        mDescriptorRCPtr->SetLanguage(language, 9);
        // Read back from the description instead of copied from the argument, so GetLanguage
        // reports what the description settled on.
        mLanguage = mDescriptorRCPtr->mLanguage;
        mStorageKind = SkinStorageJson;
    } else {
        result = LoadXmlApplicationDescriptor(location, language);
        // With SkinStorageNone the image queries ask no back end and answer with empty results and
        // S_OK.
        mStorageKind = Succeeded(result) ? SkinStorageXml : SkinStorageNone;
        // A failed load is told by the caller, from the JSON back end's
        // error; one that the XML stores stand in for is told here, or not
        // at all.
        const JsonLoadError& why = mJsonBackend->GetLastLoadError();
        if (Succeeded(result) && !why.IsEmpty())
            DebugLog::GetInstance().GetNarrowStream()
                << "The application description could not be loaded: " << why.ToString() << std::endl;
    }
    // Done after a failed load as well. An index kept from an earlier description could lie
    // outside the new one.
    mCurrentSkinIndex = 0;
    return result;
}

void LControlFactory::GetXmlStoreNames(const WideString& location, WideString& appStrings,
                                       WideString& frameworkStrings, WideString& skins)
{
    if (location == u"::") {
        appStrings = location + WideString(u"APP_STRINGS");
        frameworkStrings = location + WideString(u"FRAMEWORK_STRINGS");
        skins = location + WideString(u"APP_SKINS");
        return;
    }
    appStrings = JoinPath(location, u"StringTables.xml");
    frameworkStrings = JoinPath(location, u"FrameworkStrings.xml");
    skins = JoinPath(location, u"Skins.xml");
}

// Loads the string stores, then the skins, and turns each usable skin element into an LAppSkin.
// The description is assigned only at the end, so an early return on a failed store leaves
// mDescriptorRCPtr as it was on entry.
KWRESULT LControlFactory::LoadXmlApplicationDescriptor(const WideString& location, std::uint32_t language)
{
    mXmlBackend->SetLocation(location);
    WideString appStrings;
    WideString frameworkStrings;
    WideString skins;
    GetXmlStoreNames(location, appStrings, frameworkStrings, skins);
    KWRESULT result = mXmlBackend->LoadStringStores(appStrings, frameworkStrings, language);
    if (Failed(result))
        return result;
    // Despite the name of the call, these are string tables by key. The map is held by value, so
    // its entries stay in place while LoadResource runs on the same back end.
    const XmlStringTableMap tables = mXmlBackend->GetCurrentSkinList();
    result = mXmlBackend->LoadResource(skins);
    if (Failed(result))
        return result;
    // The owner name of the application's table, as this load's strings
    // store gave it (else the factory's name). Taken once a process, a later
    // load naming another application found no table and lost its texts.
    const WideString appName = mXmlBackend->GetAppName();
    RCPtrArray<LAppSkin> appSkins;
    const RCPtrArray<LControlDescriptor>& skinDescriptors = mXmlBackend->GetLoadedDescriptor();
    for (std::uint32_t i = 0; i < skinDescriptors.GetCount(); ++i) {
        // Elements that are null or have no skin are left out, so skin indexes need not match
        // positions in the loaded list. Of three elements whose second has no skin, the third
        // becomes skin 1. The load still succeeds when none is usable.
        const RCPtr<LControlDescriptor>& element = skinDescriptors.GetAt(i);
        if (!element || !element->GetSkin())
            continue;
        const AppSkinName name(element->GetSkin()->GetSkinName());
        RCPtr<LStringTable> table;
        // The key does not depend on the element, so every skin gets its own LStringTable object
        // made from the same entries. When nothing is found the table stays null, and
        // GetCurrentStringTable then answers null for that skin.
        const auto found = tables.find(XmlStringTableKey(WideString(), appName));
        if (found != tables.end() && found->second) {
            table = new LStringTable(found->second->GetEntries());
            table->mCurrentLanguage = mLanguage;
            table->mSecondLanguage = kLanguageEnglish;
        }
        // The descriptors' own tables are attached by the XML back end as it
        // reads them; here they take the factory's language.
        element->SetLanguage(mLanguage, kLanguageEnglish);
        // Only this first level is copied into the list. FindTopLevelDescriptor searches just that
        // list, so deeper descriptors are not found by name there.
        const SubControlList& topLevel = *element->GetSkin()->GetSubControls();
        RCPtrArray<LControlDescriptor> descriptors;
        for (std::uint32_t d = 0; d < topLevel.GetCount(); ++d)
            descriptors.Add(topLevel.GetAt(d));
        appSkins.Add(MakeAppSkin(name, element->GetFont(), table, descriptors));
    }
    mDescriptorRCPtr = MakeApplicationDescriptor(mAppName, appSkins);
    return result;
}

KWRESULT LControlFactory::SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor)
{
    // The skin index and the storage kind stay as they were. Before any load the index is -1, so a
    // description set this way has no current skin until SetCurrentSkinIndex is called. Image
    // queries keep going to the back end of the last load.
    mDescriptorRCPtr = descriptor;
    return S_OK;
}

// Writes JSON whatever the description was loaded from, and does not make the given description
// the current one.
KWRESULT LControlFactory::SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor)
{
    if (mSkinFolder.IsEmpty())
        return E_FAIL;
    mJsonBackend->SetLocation(mSkinFolder);
    return mJsonBackend->SaveApplicationDescriptor(descriptor, DescriptionName());
}

RCPtr<LStringTable> LControlFactory::GetBuiltInStringTable()
{
    return GetFrameworkStringTable();
}

KWRESULT LControlFactory::RegisterControlClass(const WideString& className, ControlCreateFunction function)
{
    // emplace leaves an existing entry alone. Assigning through operator[] would let the last
    // registration of a name win instead.
    mCreateFunctions.emplace(className, function);
    return S_OK;
}

KWRESULT LControlFactory::GetControlCreateFunction(const WideString& className, ControlCreateFunction& function) const
{
    const auto found = mCreateFunctions.find(className);
    if (found == mCreateFunctions.end()) {
        const NarrowString name = className.ToNarrow();
        // This call must not return, because the code after the block dereferences the iterator.
        // The output is still unwritten here, so a caller that catches the error keeps its old
        // value.
        ThrowRuntimeErrorString(std::string("Runtime Error : ") + name.GetText() + " : " +
                                KW_WHERE("KW::LControlFactory::GetControlCreateFunction"));
    }
    function = found->second;
    return S_OK;
}

std::int32_t LControlFactory::GetSkinCount() const
{
    return mDescriptorRCPtr ? static_cast<std::int32_t>(mDescriptorRCPtr->mAppSkins.GetCount()) : 0;
}

KWRESULT LControlFactory::SetCurrentSkinIndex(std::int32_t index)
{
    mCurrentSkinIndex = index;
    return S_OK;
}

RCPtr<LAppSkin> LControlFactory::GetCurrentSkin() const
{
    // The negative test has to precede the cast to unsigned, where -1 would turn into 4294967295.
    // With two skins, 0 and 1 pass, while -1 and 2 give null.
    if (!mDescriptorRCPtr || mCurrentSkinIndex < 0 || mCurrentSkinIndex >= GetSkinCount())
        return nullptr;
    return mDescriptorRCPtr->mAppSkins.GetAt(static_cast<std::uint32_t>(mCurrentSkinIndex));
}

// Null can mean two things: there is no current skin, or the skin has no table.
RCPtr<LStringTable> LControlFactory::GetCurrentStringTable() const
{
    RCPtr<LAppSkin> skin = GetCurrentSkin();
    return skin ? skin->GetStringTable() : nullptr;
}

KWRESULT LControlFactory::GetSkinFont(WideString& family, float& size, std::int32_t& style) const
{
    RCPtr<LAppSkin> skin = GetCurrentSkin();
    if (!skin)
        return E_FAIL;
    // Without a font the method leaves before writing anything, the size included, so callers
    // should preset all three outputs.
    if (!skin->GetFont())
        return S_FALSE;
    const LFontDescriptor& font = *skin->GetFont();
    bool gave = false;
    if (!font.GetFamily().IsEmpty()) {
        family = font.GetFamily();
        gave = true;
    }
    // A size of 8.5 is passed on and counts as given. A size of 0.5 is replaced by 9.0 and does
    // not count, so the result can be S_FALSE although the size was written.
    if (font.GetSize() >= 1.0f) {
        size = font.GetSize();
        gave = true;
    } else {
        size = 9.0f;
    }
    // -1 stands for a style the font does not set; the caller's value is then kept.
    if (font.GetStyle() != -1) {
        style = font.GetStyle();
        gave = true;
    }
    return gave ? S_OK : S_FALSE;
}

RCPtr<LControlDescriptor> LControlFactory::FindTopLevelDescriptor(const WideString& name, const LAppSkin* skin) const
{
    // A current skin is required even when another skin is passed in. The local pointer also keeps
    // the current skin alive during the search.
    RCPtr<LAppSkin> current = GetCurrentSkin();
    if (!current)
        return nullptr;
    const LAppSkin& searched = skin != nullptr ? *skin : *current;
    const RCPtrArray<LControlDescriptor>& list = searched.GetControlDescriptors();
    // The first match wins when two descriptors share a name, and null entries are passed over.
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i) && list.GetAt(i)->GetInstanceName() == name)
            return list.GetAt(i);
    return nullptr;
}

RCPtr<LControlDescriptor>& LControlFactory::MakeDescriptorWithLayout(RCPtr<LControlDescriptor>& out,
                                                                     const RCPtr<LControlDescriptor>& descriptor,
                                                                     const RCPtr<LLayoutDescriptor>& layout,
                                                                     const WideString& instanceName) const
{
    // Cleared first, so a null descriptor yields null and not an old value. For the same reason
    // out must not be the very pointer passed as descriptor.
    out = nullptr;
    if (!descriptor)
        return out;
    // The layout is set on the clone, so the descriptor held by the skin keeps its own.
    out = descriptor->Clone(instanceName);
    out->SetLayoutDescriptor(layout);
    return out;
}

KWRESULT LControlFactory::GetSkinImageNames(StringArray& names) const
{
    if (mStorageKind == SkinStorageXml)
        return mXmlBackend->GetImageNames(names);
    if (mStorageKind == SkinStorageJson)
        return mJsonBackend->GetImageNames(names);
    names.RemoveAll();
    return S_OK;
}

KWRESULT LControlFactory::GetImageFilePath(WideString& path, const WideString& imageName) const
{
    if (mStorageKind == SkinStorageXml)
        return mXmlBackend->GetImageFilePath(path, imageName);
    if (mStorageKind == SkinStorageJson)
        return mJsonBackend->GetImageFilePath(path, imageName);
    path.Clear();
    return S_OK;
}

KWRESULT LControlFactory::GetLookNames(StringArray& names)
{
    // Does not depend on mStorageKind. After an XML load the JSON back end is still asked, at the
    // location the earlier JSON attempt left set in it. The same goes for the five methods that
    // follow.
    return mJsonBackend->GetLookNames(names);
}

KWRESULT LControlFactory::GetNonClientListNames(StringArray& names)
{
    return mJsonBackend->GetNonClientListNames(names);
}

KWRESULT LControlFactory::GetPartNames(StringArray& names)
{
    return mJsonBackend->GetPartNames(names);
}

KWRESULT LControlFactory::LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name)
{
    return mJsonBackend->LoadLook(look, name);
}

KWRESULT LControlFactory::LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name)
{
    return mJsonBackend->LoadNonClientList(list, name);
}

KWRESULT LControlFactory::LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name)
{
    return mJsonBackend->LoadPart(part, name);
}

bool IsResizableLayout(const LLayoutDescriptor& layout)
{
    const SizeLimitSpec* limits[] = {&layout.x.minSize, &layout.x.maxSize, &layout.y.minSize, &layout.y.maxSize};
    bool allEnabled = true;
    for (const SizeLimitSpec* limit : limits)
        allEnabled = allEnabled && limit->named;
    // Four named limits settle the answer before any offset is looked at.
    if (allEnabled)
        return false;
    // A single non-zero minimum offset on either axis makes this false. When all are zero, equal
    // minimum and maximum do not count as a fixed size, and the window stays resizable.
    const bool minOffsetsZero = layout.x.minSize.relOffset == 0.0f && layout.x.minSize.absOffset == 0.0 &&
                                layout.y.minSize.relOffset == 0.0f && layout.y.minSize.absOffset == 0.0;
    auto same = [](const SizeLimitSpec& a, const SizeLimitSpec& b) {
        return a.named == b.named && a.relOffset == b.relOffset && a.absOffset == b.absOffset;
    };
    // Minimum equal to maximum on both axes is a fixed size: 300 by 200 for both gives false. If
    // only the widths agree, the height can still change and the result is true. The comparison is
    // exact, without tolerance.
    if (!minOffsetsZero && same(layout.x.minSize, layout.x.maxSize) && same(layout.y.minSize, layout.y.maxSize))
        return false;
    return true;
}

namespace {

std::int32_t RoundSaturated(double value)
{
    // NaN needs its own test, since it fails both range checks below and converting it to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. A value such as 1e12 ends at
    // 2147483647, because an out-of-range conversion would be undefined too.
    const double rounded = std::round(value);
    if (rounded <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t AddSaturated(std::int32_t a, std::int32_t b)
{
    // Two 32-bit values cannot overflow a 64-bit sum, so clamping afterwards is enough: 2147483647
    // + 10 stays 2147483647.
    const std::int64_t sum = std::int64_t(a) + std::int64_t(b);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

KWRESULT ComputeRootWindowRect(const LLayoutDescriptor& layout, RectT<int>& rect)
{
    const std::vector<LRootWindow*>& windows = GetRootWindows();
    if (windows.empty())
        return E_FAIL;
    // The first window is the fallback. The loop runs from the back, so if several report
    // themselves active the last in the list is taken; windows without services are skipped.
    LRootWindow* reference = windows.front();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (IWindowOSServices* services = (*it)->GetServices(); services != nullptr && services->IsActive()) {
            reference = *it;
            break;
        }
    }
    // Keeps the window alive should a service call below remove it.
    const RCPtr<LRootWindow> hold(reference);
    // Refreshed from the native window when there is one.
    const RectT<int> client = reference->GetScreenClientRect();
    IApplicationServices& app = GetApplicationServices();
    const RectT<int> screen = app.GetVirtualScreenRect();
    const PointT<int> pointer = app.GetCursorPos();
    TopLevelReferences refs;
    // All references are relative to the reference window's client origin. With that client at
    // (100, 50), the screen point (0, 0) becomes (-100, -50), and a pointer at (130, 70) becomes
    // (30, 20), a rectangle without size.
    refs.parent = {-double(client.x), -double(client.y), double(screen.width), double(screen.height)};
    refs.client = {0.0, 0.0, double(client.width), double(client.height)};
    refs.named = {double(pointer.x) - client.x, double(pointer.y) - client.y, 0.0, 0.0};
    RectT<double> solved{};
    LLayout::SolveAxis(&layout, nullptr, &refs, reference->GetDpiScale(), solved);
    // The client origin is added back to return to screen coordinates; width and height need no
    // shift. Rounding comes before the addition: a solved x of -0.5 with the client at 100 gives
    // -1 + 100 = 99, whereas rounding the sum 99.5 would give 100.
    rect = {AddSaturated(RoundSaturated(solved.x), client.x), AddSaturated(RoundSaturated(solved.y), client.y),
            RoundSaturated(solved.width), RoundSaturated(solved.height)};
    return 0;
}

} // namespace KW
