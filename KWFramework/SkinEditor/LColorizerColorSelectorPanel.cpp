/*
 * Shows one colour in three ways at once: a drop-down of named colours, a hex text box and four
 * number entries for red, green, blue and alpha. A change in a child reaches OnChildChanged, which
 * reads the colour from the sender, writes it to the children through SetColor and ShowColor, and
 * then notifies. No field holds the colour itself; GetColor packs it afresh from the number
 * entries. mUpdating silences the children while the panel writes to them, and mBound bars access
 * until Initialize has found them. The swatches behind the names are built once and shared by the
 * live panels.
 */
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LTaggableConstWrapper.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <exception>
#include <stdexcept>
#include <string>

namespace KW {

namespace {

// One row of the table below, the value packed as 0xAARRGGBB: Gold, 0xFFFFD700, is alpha FF, red
// FF, green D7, blue 00.
struct NamedColour {
    const char16_t* name;
    std::uint32_t argb;
};

// The CSS extended colour keywords with the Gray spellings only, in the
// drop-down's order. "Transparent" is white at alpha 0.
constexpr NamedColour kNamedColours[] = {
    {u"AliceBlue", 0xFFF0F8FF},
    {u"AntiqueWhite", 0xFFFAEBD7},
    {u"Aqua", 0xFF00FFFF},
    {u"Aquamarine", 0xFF7FFFD4},
    {u"Azure", 0xFFF0FFFF},
    {u"Beige", 0xFFF5F5DC},
    {u"Bisque", 0xFFFFE4C4},
    {u"Black", 0xFF000000},
    {u"BlanchedAlmond", 0xFFFFEBCD},
    {u"Blue", 0xFF0000FF},
    {u"BlueViolet", 0xFF8A2BE2},
    {u"Brown", 0xFFA52A2A},
    {u"BurlyWood", 0xFFDEB887},
    {u"CadetBlue", 0xFF5F9EA0},
    {u"Chartreuse", 0xFF7FFF00},
    {u"Chocolate", 0xFFD2691E},
    {u"Coral", 0xFFFF7F50},
    {u"CornflowerBlue", 0xFF6495ED},
    {u"Cornsilk", 0xFFFFF8DC},
    {u"Crimson", 0xFFDC143C},
    {u"Cyan", 0xFF00FFFF},
    {u"DarkBlue", 0xFF00008B},
    {u"DarkCyan", 0xFF008B8B},
    {u"DarkGoldenrod", 0xFFB8860B},
    {u"DarkGray", 0xFFA9A9A9},
    {u"DarkGreen", 0xFF006400},
    {u"DarkKhaki", 0xFFBDB76B},
    {u"DarkMagenta", 0xFF8B008B},
    {u"DarkOliveGreen", 0xFF556B2F},
    {u"DarkOrange", 0xFFFF8C00},
    {u"DarkOrchid", 0xFF9932CC},
    {u"DarkRed", 0xFF8B0000},
    {u"DarkSalmon", 0xFFE9967A},
    {u"DarkSeaGreen", 0xFF8FBC8B},
    {u"DarkSlateBlue", 0xFF483D8B},
    {u"DarkSlateGray", 0xFF2F4F4F},
    {u"DarkTurquoise", 0xFF00CED1},
    {u"DarkViolet", 0xFF9400D3},
    {u"DeepPink", 0xFFFF1493},
    {u"DeepSkyBlue", 0xFF00BFFF},
    {u"DimGray", 0xFF696969},
    {u"DodgerBlue", 0xFF1E90FF},
    {u"Firebrick", 0xFFB22222},
    {u"FloralWhite", 0xFFFFFAF0},
    {u"ForestGreen", 0xFF228B22},
    {u"Fuchsia", 0xFFFF00FF},
    {u"Gainsboro", 0xFFDCDCDC},
    {u"GhostWhite", 0xFFF8F8FF},
    {u"Gold", 0xFFFFD700},
    {u"Goldenrod", 0xFFDAA520},
    {u"Gray", 0xFF808080},
    {u"Green", 0xFF008000},
    {u"GreenYellow", 0xFFADFF2F},
    {u"Honeydew", 0xFFF0FFF0},
    {u"HotPink", 0xFFFF69B4},
    {u"IndianRed", 0xFFCD5C5C},
    {u"Indigo", 0xFF4B0082},
    {u"Ivory", 0xFFFFFFF0},
    {u"Khaki", 0xFFF0E68C},
    {u"Lavender", 0xFFE6E6FA},
    {u"LavenderBlush", 0xFFFFF0F5},
    {u"LawnGreen", 0xFF7CFC00},
    {u"LemonChiffon", 0xFFFFFACD},
    {u"LightBlue", 0xFFADD8E6},
    {u"LightCoral", 0xFFF08080},
    {u"LightCyan", 0xFFE0FFFF},
    {u"LightGoldenrodYellow", 0xFFFAFAD2},
    {u"LightGray", 0xFFD3D3D3},
    {u"LightGreen", 0xFF90EE90},
    {u"LightPink", 0xFFFFB6C1},
    {u"LightSalmon", 0xFFFFA07A},
    {u"LightSeaGreen", 0xFF20B2AA},
    {u"LightSkyBlue", 0xFF87CEFA},
    {u"LightSlateGray", 0xFF778899},
    {u"LightSteelBlue", 0xFFB0C4DE},
    {u"LightYellow", 0xFFFFFFE0},
    {u"Lime", 0xFF00FF00},
    {u"LimeGreen", 0xFF32CD32},
    {u"Linen", 0xFFFAF0E6},
    {u"Magenta", 0xFFFF00FF},
    {u"Maroon", 0xFF800000},
    {u"MediumAquamarine", 0xFF66CDAA},
    {u"MediumBlue", 0xFF0000CD},
    {u"MediumOrchid", 0xFFBA55D3},
    {u"MediumPurple", 0xFF9370DB},
    {u"MediumSeaGreen", 0xFF3CB371},
    {u"MediumSlateBlue", 0xFF7B68EE},
    {u"MediumSpringGreen", 0xFF00FA9A},
    {u"MediumTurquoise", 0xFF48D1CC},
    {u"MediumVioletRed", 0xFFC71585},
    {u"MidnightBlue", 0xFF191970},
    {u"MintCream", 0xFFF5FFFA},
    {u"MistyRose", 0xFFFFE4E1},
    {u"Moccasin", 0xFFFFE4B5},
    {u"NavajoWhite", 0xFFFFDEAD},
    {u"Navy", 0xFF000080},
    {u"OldLace", 0xFFFDF5E6},
    {u"Olive", 0xFF808000},
    {u"OliveDrab", 0xFF6B8E23},
    {u"Orange", 0xFFFFA500},
    {u"OrangeRed", 0xFFFF4500},
    {u"Orchid", 0xFFDA70D6},
    {u"PaleGoldenrod", 0xFFEEE8AA},
    {u"PaleGreen", 0xFF98FB98},
    {u"PaleTurquoise", 0xFFAFEEEE},
    {u"PaleVioletRed", 0xFFDB7093},
    {u"PapayaWhip", 0xFFFFEFD5},
    {u"PeachPuff", 0xFFFFDAB9},
    {u"Peru", 0xFFCD853F},
    {u"Pink", 0xFFFFC0CB},
    {u"Plum", 0xFFDDA0DD},
    {u"PowderBlue", 0xFFB0E0E6},
    {u"Purple", 0xFF800080},
    {u"Red", 0xFFFF0000},
    {u"RosyBrown", 0xFFBC8F8F},
    {u"RoyalBlue", 0xFF4169E1},
    {u"SaddleBrown", 0xFF8B4513},
    {u"Salmon", 0xFFFA8072},
    {u"SandyBrown", 0xFFF4A460},
    {u"SeaGreen", 0xFF2E8B57},
    {u"SeaShell", 0xFFFFF5EE},
    {u"Sienna", 0xFFA0522D},
    {u"Silver", 0xFFC0C0C0},
    {u"SkyBlue", 0xFF87CEEB},
    {u"SlateBlue", 0xFF6A5ACD},
    {u"SlateGray", 0xFF708090},
    {u"Snow", 0xFFFFFAFA},
    {u"SpringGreen", 0xFF00FF7F},
    {u"SteelBlue", 0xFF4682B4},
    {u"Tan", 0xFFD2B48C},
    {u"Teal", 0xFF008080},
    {u"Thistle", 0xFFD8BFD8},
    {u"Tomato", 0xFFFF6347},
    {u"Transparent", 0x00FFFFFF},
    {u"Turquoise", 0xFF40E0D0},
    {u"Violet", 0xFFEE82EE},
    {u"Wheat", 0xFFF5DEB3},
    {u"White", 0xFFFFFFFF},
    {u"WhiteSmoke", 0xFFF5F5F5},
    {u"Yellow", 0xFFFFFF00},
    {u"YellowGreen", 0xFF9ACD32},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kNamedColours) == 141);

using NamedColourList = LRCPtrArray<LTaggableObject, 1, 0>;

// The named colours' swatches, shared by every panel alive.
RCPtr<NamedColourList>& SharedNamedColours()
{
    // Made on the first call. Callers get the static pointer by reference, so assigning through it
    // replaces the list for all panels.
    static RCPtr<NamedColourList> list(new NamedColourList());
    return list;
}

// Panels constructed and not yet destroyed. A plain integer without locking, so panels must be
// made and destroyed on one thread.
std::int32_t gLiveColourSelectors = 0;

// The swatch an entry's data wraps, or null.
const LBitmap* EntrySwatch(const LTaggableObject* entry)
{
    // A cast of a null pointer gives null, so a null entry, an entry of another class and a
    // wrapper around something else all end as null. The result is borrowed: no reference is
    // handed to the caller, and the entry must outlive its use.
    const auto* wrapper = dynamic_cast<const LTaggableConstWrapper*>(entry);
    return wrapper != nullptr ? dynamic_cast<const LBitmap*>(wrapper->GetObject().Get()) : nullptr;
}

// The child of that name and class; a missing one is named in the debug log
// and ends the set-up with a runtime error.
template <class T>
RCPtr<T> BindColourSelectorChild(const LControl* in, const char16_t* name)
{
    // Initialize depends on the throw: it uses the returned pointers without null checks and turns
    // the runtime error into E_FAIL.
    return BindChildAs<T>(in, name, "LColorizerColorSelectorPanel");
}

// The whole number a number entry shows, low 8 bits.
std::uint32_t UpDownByte(const LControl& upDown)
{
    // The fraction is dropped, not rounded: 127.9 gives 127. The way through a signed 64-bit
    // integer matters, since converting a negative double straight to an unsigned type is
    // undefined. The mask then wraps what lies outside a byte: 256 would give 0, which the range
    // of 0 to 255 set in Initialize is there to prevent.
    const double value = std::trunc(upDown.ValueFromNormalized(upDown.GetValue()));
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value)) & 0xFFu;
}

} // namespace

LColorizerColorSelectorPanel::LColorizerColorSelectorPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
    // Counted here rather than in Initialize, so the destructor's decrement also balances for a
    // panel whose set-up failed.
    ++gLiveColourSelectors;
}

LColorizerColorSelectorPanel::~LColorizerColorSelectorPanel()
{
    // The combo boxes hold their own entry pointers, so the list goes only
    // with the last panel: a panel still open keeps finding its names.
    --gLiveColourSelectors;
    RCPtr<NamedColourList>& shared = SharedNamedColours();
    // A reference count of 1 means that the static pointer is the list's only owner. RemoveAll
    // empties the list but keeps the object, and the count of 0 makes the next panel's Initialize
    // fill it again.
    if (gLiveColourSelectors == 0 && shared && shared->GetRefCount() == 1)
        shared->RemoveAll();
    mColorComboRCPtr = nullptr;
    mHexTextBoxRCPtr = nullptr;
    mHexPanelRCPtr = nullptr;
    mRGBPanelRCPtr = nullptr;
    mRedRCPtr = nullptr;
    mGreenRCPtr = nullptr;
    mBlueRCPtr = nullptr;
    mAlphaRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

std::uint32_t LColorizerColorSelectorPanel::GetSharedColorCount()
{
    // Gives 0 before the first panel has filled the list and after the last one has emptied it;
    // otherwise at most 141, less the names left out in Initialize.
    return SharedNamedColours() ? SharedNamedColours()->GetCount() : 0;
}

KWRESULT LColorizerColorSelectorPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    // Keeps the panel alive until the method returns, even if a call below drops the last outside
    // reference.
    const RCPtr<LControl> hold(this);
    try {
        const RCPtr<LCheckedComboBox> combo = BindColourSelectorChild<LCheckedComboBox>(this, u"comboBoxColor");
        mColorComboRCPtr = combo;
        combo->SetCheckBoxesFixedLook(true);

        // Must stay a reference: a copy would put a newly made list in this local only, and other
        // panels would not see it.
        RCPtr<NamedColourList>& shared = SharedNamedColours();
        if (!shared)
            shared = RCPtr<NamedColourList>(new NamedColourList());
        // Only a panel that finds the list empty builds the swatches; later ones reuse them, at
        // the icon size measured by the first.
        if (shared->GetCount() == 0) {
            // The swatches take the size of the list's icons, read from an
            // entry made for the purpose.
            combo->InsertItem(combo->GetItemCount(), CreateStringWrapper(WideString()));
            std::int32_t width = 0;
            std::int32_t height = 0;
            combo->GetIconSize(width, height);
            if (const RCPtr<LListBox> list = combo->GetListBox()) {
                // The measuring entry has served its purpose. The selection is cleared first, so
                // that it does not point at a row about to go.
                combo->SetSelectedIndex(-1);
                list->RemoveAllItems();
            }
            for (const NamedColour& named : kNamedColours) {
                ColorRGBA colour;
                colour.FromARGB(named.argb);
                const RCPtr<LColorizer> colorizer = MakeNamedColorizer(WideString(named.name), colour);
                if (!colorizer) {
                    // The application's own skin holds a colorizer of this
                    // name with other values: the entry is left out rather
                    // than shown with a colour it does not have.
                    LogSkinProblemOnce("Colour selector: a colorizer of another value holds the name",
                                       WideString(named.name));
                    // Leaving out a name moves the later ones up: without Aqua, Aquamarine sits at
                    // 2 instead of 3. Positions in the shared list therefore need not match those
                    // in kNamedColours, and the code below goes by the list alone.
                    continue;
                }
                const RCPtr<LBitmap> swatch =
                    LBitmap::ApplyColorizer(ConstRCPtr<LColorizer>(colorizer.Get()), 1.0f, {width, height},
                                            ConstRCPtr<LBitmap>(), ConstRCPtr<LBitmap>());
                // The wrapper makes the bitmap storable as a list entry; EntrySwatch is the way
                // back.
                shared->Add(MakeTaggableConstWrapper(ConstRCPtr<LRefCountedObject>(swatch.Get())));
            }
        }

        // Row i of the combo box must stay entry i of the shared list, because ShowColor passes a
        // position in the list as the row to select.
        combo->SetItemsFromArray(RCPtr<LTaggableObject>(shared.Get()));
        for (std::uint32_t i = 0; i < shared->GetCount(); ++i) {
            const LBitmap* swatch = EntrySwatch(shared->GetAt(i).Get());
            // Done for each panel's own combo box, also when an earlier panel built the swatches.
            // The const is cast away only because the call takes a non-const bitmap.
            combo->SetItemIcon(static_cast<std::int32_t>(i), RCPtr<LBitmap>(const_cast<LBitmap*>(swatch)));
        }

        mHexPanelRCPtr = BindColourSelectorChild<LControl>(this, u"hexPanel");
        mHexTextBoxRCPtr = BindColourSelectorChild<LTextBox>(mHexPanelRCPtr.Get(), u"textBox");
        mHexTextBoxRCPtr->SetCharacterFilter(WideString(u"0123456789ABCDEF"), true);
        // Eight digits are a full AARRGGBB value, the form ShowColor writes.
        mHexTextBoxRCPtr->SetMaxLength(8);

        mRGBPanelRCPtr = BindColourSelectorChild<LControl>(this, u"rgbPanel");
        mRedRCPtr = BindColourSelectorChild<LNumericUpDown>(mRGBPanelRCPtr.Get(), u"numericUpDownR");
        mGreenRCPtr = BindColourSelectorChild<LNumericUpDown>(mRGBPanelRCPtr.Get(), u"numericUpDownG");
        mBlueRCPtr = BindColourSelectorChild<LNumericUpDown>(mRGBPanelRCPtr.Get(), u"numericUpDownB");
        mAlphaRCPtr = BindColourSelectorChild<LNumericUpDown>(mRGBPanelRCPtr.Get(), u"numericUpDownA");
        for (const RCPtr<LNumericUpDown>& upDown : {mRedRCPtr, mGreenRCPtr, mBlueRCPtr, mAlphaRCPtr})
            upDown->SetValueRange(0.0, 255.0, 0);
        mUpdating = true;
        // Starts opaque, so that the colour read back at the end of the set-up has full alpha.
        mAlphaRCPtr->SetScaledValue(255.0);
        mUpdating = false;
        // Set only once all children are found, and before the GetColor and SetColor calls below,
        // which would otherwise return E_FAIL.
        mBound = true;

        const auto distributor = [](const RCPtr<LNumericUpDown>& control) {
            return RCPtr<LNotificationDistributor>(control.Get());
        };
        const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
        // One method serves all six children and tells them apart by the sender. Registering comes
        // after the set-up of the entries, so their initial values do not arrive there as edits.
        handler->RegisterForNotification(&LColorizerColorSelectorPanel::OnChildChanged,
                                         RCPtr<LNotificationDistributor>(combo.Get()), u"NID_SELECTION_CHANGE");
        for (const RCPtr<LNumericUpDown>& upDown : {mRedRCPtr, mGreenRCPtr, mBlueRCPtr, mAlphaRCPtr})
            handler->RegisterForNotification(&LColorizerColorSelectorPanel::OnChildChanged, distributor(upDown),
                                             u"NID_VALUE_CHANGE");
        handler->RegisterForNotification(&LColorizerColorSelectorPanel::OnChildChanged,
                                         RCPtr<LNotificationDistributor>(mHexTextBoxRCPtr.Get()),
                                         u"NID_TEXTBOX_VALIDATED");

        // Writes the entries' own colour back, which brings the hex text and the combo box into
        // line with them: entries of 0, 0, 0 and alpha 255 give FF000000. The result of SetColor
        // is not checked, so a swatch that fails does not fail the set-up.
        ColorRGBA colour;
        GetColor(colour);
        SetColor(colour);
    } catch (const std::runtime_error&) {
        // The exception may have come while the flag was set. After a missing child mBound is
        // still false, so SetColor and GetColor keep returning E_FAIL.
        mUpdating = false;
        return E_FAIL;
    }
    mUpdating = false;
    return 0;
}

// Shows the colour without sending "NID_VALUE_CHANGE"; only an edit that reaches OnChildChanged
// sends it. E_FAIL before the children are bound, or when ShowColor throws, in which case the
// number entries and the hex text may already show the new colour.
KWRESULT LColorizerColorSelectorPanel::SetColor(const ColorRGBA& color)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    mUpdating = true;
    KWRESULT result = 0;
    try {
        ShowColor(color);
    } catch (const std::exception&) {
        // A swatch that cannot be made leaves the combo box as it was.
        result = E_FAIL;
    }
    // Reached after a caught exception too. Left set, the flag would make OnChildChanged ignore
    // every later edit.
    mUpdating = false;
    return result;
}

// Expects bound children and mUpdating set, both seen to by SetColor; without the flag each write
// here could come back as an edit. Number entries and hex text are written first, as they need no
// swatch.
void LColorizerColorSelectorPanel::ShowColor(const ColorRGBA& color)
{
    mRedRCPtr->SetScaledValue(color.red * 255.0);
    mGreenRCPtr->SetScaledValue(color.green * 255.0);
    mBlueRCPtr->SetScaledValue(color.blue * 255.0);
    mAlphaRCPtr->SetScaledValue(color.alpha * 255.0);
    char hex[16];
    // The padding to eight digits keeps a low alpha visible: Transparent reads 00FFFFFF, not
    // FFFFFF. Eight digits and the terminator fit the buffer.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(color.ToARGB()));
    WideString text;
    text.AssignNarrow(hex);
    mHexTextBoxRCPtr->SetText(text);

    const RCPtr<LCheckedComboBox> combo = mColorComboRCPtr;
    PointT<int> size;
    // A swatch made for an unnamed colour takes the size of the combo box's look or, without one,
    // of its rounded bounds.
    if (const RCPtr<LLook>& look = combo->GetLook(-1)) {
        size = {look->GetWidth(), look->GetHeight()};
    } else {
        size = {static_cast<int>(RoundHalfAway(combo->GetBounds().width)),
                static_cast<int>(RoundHalfAway(combo->GetBounds().height))};
    }
    // No bitmap can be made without an area, so the combo box keeps its present state while the
    // other children already show the colour.
    if (size.x <= 0 || size.y <= 0)
        return;

    // The first named colour of that value: another colorizer of the same
    // value (one of the description's own) does not hide the name.
    const RCPtr<LColorizer> colorizer = MakeColorizer(color);
    const RCPtr<NamedColourList>& shared = SharedNamedColours();
    RCPtr<LBitmap> swatch;
    std::int32_t found = -1;
    // The first match wins where two names share a value: 0xFF00FFFF selects Aqua rather than Cyan
    // when both are in the list.
    for (std::uint32_t i = 0; shared && i < shared->GetCount(); ++i) {
        const LBitmap* entry = EntrySwatch(shared->GetAt(i).Get());
        if (entry != nullptr && colorizer->IsValueEqual(entry->GetColorizer())) {
            found = static_cast<std::int32_t>(i);
            swatch = RCPtr<LBitmap>(const_cast<LBitmap*>(entry));
            break;
        }
    }
    if (found >= 0) {
        combo->SetSelectedIndex(found);
    } else {
        // Made before the selection and text are cleared, so that a throw here leaves the combo
        // box untouched.
        swatch = LBitmap::ApplyColorizer(ConstRCPtr<LColorizer>(colorizer.Get()), 1.0f, size, ConstRCPtr<LBitmap>(),
                                         ConstRCPtr<LBitmap>());
        combo->SetSelectedIndex(-1);
        combo->SetText(WideString());
    }
    combo->SetOverlayOnLooks(swatch, 1, false);
}

KWRESULT LColorizerColorSelectorPanel::GetColor(ColorRGBA& color) const
{
    if (!mBound)
        return E_FAIL;
    // Each entry fills its own byte, so nothing overlaps: alpha 255, red 18, green 52, blue 86
    // pack to 0xFF123456. On E_FAIL above, the caller's colour is left as it was.
    const std::uint32_t packed =
        (UpDownByte(*mAlphaRCPtr) << 24) | (UpDownByte(*mRedRCPtr) << 16) | (UpDownByte(*mGreenRCPtr) << 8) |
        UpDownByte(*mBlueRCPtr);
    color.FromARGB(packed);
    return 0;
}

NHRESULT LColorizerColorSelectorPanel::OnChildChanged(NotificationDistributorRCPtr distributor,
                                                      ConstNotificationRCPtr)
{
    // Drops the notifications that the panel's own writes cause; without this, SetColor would lead
    // back here.
    if (mUpdating || !mBound)
        return 1;
    const RCPtr<LControl> hold(this);
    ColorRGBA colour(0.0f, 0.0f, 0.0f, 0.0f);
    const LNotificationDistributor* sender = distributor.Get();
    const std::int32_t selected = mColorComboRCPtr->GetSelectedIndex();
    // The sender is matched by address, both sides as distributor pointers. A combo box without a
    // selection falls through to the number entries.
    if (sender == static_cast<LNotificationDistributor*>(mColorComboRCPtr.Get()) && selected >= 0) {
        const RCPtr<LListBox> list = mColorComboRCPtr->GetListBox();
        const RCPtr<LTaggableObject> data =
            list ? list->GetItemData(static_cast<std::uint32_t>(selected)) : RCPtr<LTaggableObject>();
        const LBitmap* swatch = EntrySwatch(data.Get());
        if (swatch != nullptr && swatch->GetColorizer() != nullptr)
            colour = swatch->GetColorizer()->GetColor();
        const std::uint32_t alpha = UpDownByte(*mAlphaRCPtr);
        // A picked name takes over the alpha already entered: with 128 there, Red comes out at
        // 128/255. An alpha of 0 is not carried over, as the picked colour would be invisible; the
        // name's own alpha stands instead.
        if (alpha != 0)
            colour.alpha = static_cast<float>(alpha) / 255.0f;
    } else if (sender == static_cast<LNotificationDistributor*>(mHexTextBoxRCPtr.Get())) {
        // The narrow copy is a temporary that lives to the end of this statement, so its text
        // pointer must not be kept beyond the call.
        colour.Parse(mHexTextBoxRCPtr->GetText().ToNarrow().GetText());
    } else {
        GetColor(colour);
    }
    // The children are updated before the notification, so a receiver that calls GetColor gets the
    // new colour. The result is not checked: receivers are told even when the swatch could not be
    // made.
    SetColor(colour);
    Notify(u"NID_VALUE_CHANGE");
    return 1;
}

} // namespace KW
