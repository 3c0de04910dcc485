/*
 * Implements a text entry control on top of a scroll view: keys, mouse events and edit commands
 * become changes of one string, a caret index, a selection range and the anchor that the selection
 * grows from. The edits made here go through ReplaceText, which clears the selection and anchor
 * and sends the change notification, so callers read the selection beforehand and place the caret
 * afterwards. A caret move recomputes the caret rectangle, scrolls it into view and restarts
 * blinking. UpdateLook then picks the look and highlight mask from the enabled, hover, focus and
 * selection state. Character and caret rectangles are kept unscrolled, and mScrollOffset is
 * applied where they meet the pointer or the screen.
 */
#include "KWFramework/Controls/LTextBox.h"

#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace KW {

namespace {

constexpr std::int32_t kTextBoxKeyDown = KeyCode::kKeyDownBit;
constexpr std::int32_t kTextBoxCtrl = KeyCode::kCtrlBit;
constexpr std::int32_t kTextBoxShift = KeyCode::kShiftBit;

// Builds the packed value that PreviewKey compares: the virtual key sits from bit 16 up, beside
// the key-down and modifier bits. Left, 0x25, contributes 0x250000. It has to stay constexpr
// because its results are used as case labels.
constexpr std::int32_t TextBoxKey(std::int32_t virtualKey, std::int32_t modifierBits = 0)
{
    return kTextBoxKeyDown | (virtualKey << 16) | modifierBits;
}

// The values are the standard Windows virtual-key codes. The digits, the letters other than A, and
// the typing-key test use the same numbering directly.
enum TextBoxVirtualKey : std::int32_t {
    kTextBoxBack = 0x08,
    kTextBoxReturn = 0x0D,
    kTextBoxSpace = 0x20,
    kTextBoxEnd = 0x23,
    kTextBoxHome = 0x24,
    kTextBoxLeft = 0x25,
    kTextBoxUp = 0x26,
    kTextBoxRight = 0x27,
    kTextBoxDown = 0x28,
    kTextBoxDelete = 0x2E,
    kTextBoxA = 0x41,
};

// The blink is uneven: the caret stays on longer than it stays off, for a cycle of 0.8 seconds.
constexpr double kTextBoxShownSeconds = 0.5;
constexpr double kTextBoxHiddenSeconds = 0.3;

// Coordinates as the box computes with them: floats within +-2^23.
float TextBoxCoordinate(double value)
{
    // This test comes before the clamp because std::clamp passes a NaN through unchanged.
    if (!std::isfinite(value))
        return 0.0f;
    // Up to 2^23 a float still represents each whole number exactly, so one-pixel steps such as
    // the caret's offset of 1 are not lost, and a later conversion to a 32-bit integer cannot
    // overflow.
    return static_cast<float>(std::clamp(value, -8388608.0, 8388608.0));
}

// A mask rectangle in whole pixels, from edges in control coordinates.
RectList::Rect TextBoxMaskRect(double left, double top, double right, double bottom)
{
    auto pixel = [](double value) {
        return static_cast<std::int32_t>(RoundHalfAway(TextBoxCoordinate(value)));
    };
    // The four values are edges, not a position and a size. Each edge is rounded on its own, so
    // two rectangles that share an edge coordinate also share the pixel edge.
    return {pixel(left), pixel(top), pixel(right), pixel(bottom)};
}

// Gives null when the content is null or is not a string wrapper, which callers treat as nothing
// to paste. The pointer is borrowed from the content object and adds no reference to it.
const WideString* TextBoxClipboardText(const RCPtr<LTaggableObject>& content)
{
    return dynamic_cast<const LWrapperStringable<>*>(content.Get());
}

// The application's clipboard service; without an application object (tools
// and tests) a service of the process, never registered for requests.
LClipboard& TextBoxClipboard()
{
    if (gFrameworkApp != nullptr && gFrameworkApp->GetClipboard())
        return *gFrameworkApp->GetClipboard();
    // The holder is allocated once and never deleted, so the fallback clipboard stays usable while
    // other static objects are being destroyed at exit.
    static RCPtr<LClipboard>* const own = new RCPtr<LClipboard>(LClipboard::Create());
    return **own;
}

} // namespace

LTextBox::LTextBox(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LTextBox::~LTextBox()
{
    // The handler was built with a pointer to this box, so the box lets go of it before its own
    // members are torn down.
    mNotificationHandlerRCPtr = nullptr;
}

// --- Text ---------------------------------------------------------------------------

KWRESULT LTextBox::SetText(const WideString& text)
{
    // Text set by the program counts as accepted. It is recorded before ReplaceText sends its
    // notification, so a listener that asks for validation already compares against the new text.
    mLastValidatedText = text;
    return ReplaceText(text, true);
}

// Unlike SetText, this leaves mLastValidatedText alone, so the new text still counts as unaccepted
// and DropUnacceptedText would undo it.
KWRESULT LTextBox::SetTextEx(const WideString& text, bool caretToStart)
{
    return ReplaceText(text, caretToStart);
}

// The common path for changing the text. It returns 0 after a change, and 1 when ChangeText
// reports none; in that case the selection, caret and listeners are left untouched. Read-only mode
// and the maximum length are not checked here, so callers acting for the user must do that first.
KWRESULT LTextBox::ReplaceText(const WideString& text, bool caretToStart)
{
    // Keeps the box alive until the method ends, since a listener notified below may drop the last
    // outside reference.
    const RCPtr<LControl> hold(this);
    if (!ChangeText(text, true))
        return 1;
    const RCPtr<LLook>& look = GetLook(0);
    if (look && look->GetTextLayout()) {
        const PointT<int> size = look->GetTextLayout()->GetBoundingRect();
        // The layout is refreshed and the extent notification sent only when the measured size
        // really differs, so typing that leaves the size alone costs no relayout.
        if (std::fabs(size.x - mClientExtentWidth) > 2.22e-15 || std::fabs(size.y - mClientExtentHeight) > 2.22e-15) {
            mClientExtentWidth = size.x;
            mClientExtentHeight = size.y;
            RefreshLayout();
            Notify(u"NID_CLIENT_EXTENT_CHANGE");
        }
    }
    // The old range refers to positions in the previous text and could reach past the end of the
    // new one. Callers that need its start must have copied it before this point.
    ClearSelection();
    const std::int32_t length = GetTextLength();
    if (caretToStart) {
        SetCaretPosition(0, true);
    } else {
        // The text may have become shorter than where the caret stood.
        mAnchor = std::min(mAnchor, length);
        if (mCaret > length) {
            SetCaretPosition(length, true);
        } else {
            // The index may still be valid while its pixel position is not, because the characters
            // before it can have changed.
            UpdateCaretRect();
            KeepCaretInView();
        }
    }
    RefreshPrompt();
    // Sent last, so that listeners see the text, caret, selection and prompt already in agreement.
    Notify(u"NID_TEXTBOX_TEXT_CHANGE", RCPtr<LRefCountedObject>(this));
    return 0;
}

// --- Caret and selection ----------------------------------------------------------------

void LTextBox::MoveCaret(std::int32_t index)
{
    // Does not check the index; callers pass one between 0 and the text length. With nothing
    // selected the anchor follows the caret, while during a selection it stays put as the fixed
    // end.
    mCaret = index;
    if (mSelectionLength == 0)
        mAnchor = index;
    // The order matters: KeepCaretInView reads the rectangle computed here.
    UpdateCaretRect();
    KeepCaretInView();
    // A moved caret is shown at once and for a full period, so it does not vanish while the user
    // is typing or stepping through the text.
    mCaretVisible = true;
    mNextBlinkTime = NowSeconds() + kTextBoxShownSeconds;
    InvalidateAll();
}

void LTextBox::KeepCaretInView()
{
    if (!HasFocus())
        return;
    // A text that the look wraps is not scrolled sideways.
    const RCPtr<LLook>& look = GetLook(0);
    if (look && look->GetTextLayout() && look->GetTextLayout()->GetLineCount() > 1)
        return;
    // The caret line stands one pixel left of the point it marks, so at
    // the text's start it is just left of the text area.
    const RectT<float> area = GetTextArea();
    // The leftmost and rightmost x at which the caret line is in view. For a text area at 4 with
    // width 100 they are 3 and 103.
    const double first = double(area.x) - 1.0;
    const double last = double(area.x) + area.width - 1.0;
    const double caret = mCaretRect.x;
    const double end = double(GetTextOrigin().x) + MeasureWidth(mText.GetView()) - 1.0;
    // Start from the present offset, reduced if the text has become too short to need it, so
    // deleting at the end leaves no empty gap at the right. With the caret at 153, the end of the
    // text, and a last position of 103, the offset becomes 50. Moving the caret back to 33 then
    // gives 33 - 3 = 30.
    double offset = std::min(mScrollOffset.x, std::max(0.0, end - last));
    if (caret - offset > last)
        offset = caret - last;
    if (caret - offset < first)
        offset = caret - first;
    // Offsets are whole pixels. Rounding up rather than down keeps a caret at the right edge from
    // ending a fraction of a pixel outside.
    offset = std::max(0.0, std::ceil(offset));
    if (offset != mScrollOffset.x)
        SetScrollOffset({offset, mScrollOffset.y});
}

// Returns E_INVALIDARG for an index outside the text, 1 when the caret was already there and 0
// when it moved. An index equal to the length is valid and stands after the last character. With
// force, the rectangle, scrolling and blink are renewed even for an unchanged index, which is
// needed after the text itself has changed.
KWRESULT LTextBox::SetCaretPosition(std::int32_t index, bool force)
{
    if (index < 0 || index > GetTextLength())
        return E_INVALIDARG;
    const bool same = index == mCaret;
    if (same && !force) {
        // ClearSelection sets the anchor to 0, so it has to be brought back to the caret even when
        // the caret does not move. Otherwise the next extended selection would start from the
        // beginning of the text.
        if (mSelectionLength == 0)
            mAnchor = mCaret;
        return 1;
    }
    MoveCaret(index);
    return same ? 1 : 0;
}

// Stores the range as given, with no bounds check and without touching caret or anchor; callers
// look after all three. An identical range returns early and saves a look update.
void LTextBox::SetSelectionRange(std::int32_t start, std::int32_t length)
{
    if (start == mSelectionStart && length == mSelectionLength)
        return;
    mSelectionStart = start;
    mSelectionLength = length;
    UpdateLook();
}

// Both indexes name selected characters, so the range includes its two ends and their order does
// not matter: 4 and 2 select three characters from 2. A first index of -1 clears the selection,
// the pair 0 and -1 selects the whole text, and other indexes outside the text are ignored. The
// caret stays where it is.
void LTextBox::SetSelection(std::int32_t a, std::int32_t b)
{
    const std::int32_t length = GetTextLength();
    if (a == -1) {
        ClearSelection();
        return;
    }
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (a == 0 && b == -1) {
        if (length == 0)
            return;
        first = 0;
        last = length - 1;
    } else {
        if (a < 0 || a >= length || b < 0 || b >= length)
            return;
        first = std::min(a, b);
        last = std::max(a, b);
    }
    SetSelectionRange(first, last - first + 1);
    mAnchor = first;
}

void LTextBox::ClearSelection()
{
    const bool changed = mSelectionStart != 0 || mSelectionLength != 0;
    mSelectionStart = 0;
    mSelectionLength = 0;
    // The anchor is reset as well, so a caller that goes on to extend a selection must place the
    // caret or set the anchor first.
    mAnchor = 0;
    if (changed)
        UpdateLook();
}

// Selects between the fixed anchor and the index, in either direction, and moves the caret to the
// index. With the anchor at 5, index 2 selects three characters from 2; index 7 then selects two
// from 5.
void LTextBox::ExtendSelectionTo(std::int32_t index)
{
    const std::int32_t d = std::abs(index - mAnchor);
    const std::int32_t m = std::min(index, mAnchor);
    SetSelectionRange(m, d > 0 ? d : 0);
    if (index >= 0 && index <= GetTextLength() && index != mCaret)
        MoveCaret(index);
}

// Removes up to count characters and leaves the caret at index. A count reaching past the end is
// cut to what is there. Returns 1 when the box is read-only, the arguments are out of range or the
// text did not change.
KWRESULT LTextBox::DeleteRange(std::int32_t index, std::int32_t count)
{
    if (mReadOnly)
        return 1;
    const std::int32_t length = GetTextLength();
    if (index < 0 || index > length || count <= 0)
        return 1;
    count = std::min(count, length - index);
    std::u16string copy(mText.GetView());
    copy.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    if (ReplaceText(WideString(std::u16string_view(copy)), false) != 0)
        return 1;
    // Forced, because ReplaceText may already have moved the caret to this very index when the
    // text became shorter.
    SetCaretPosition(index, true);
    return 0;
}

// Does not look at mReadOnly; PerformEdit tests it before calling. The selection must lie within
// the text, since erase throws when the start is past the end.
KWRESULT LTextBox::DeleteSelection()
{
    if (mSelectionLength <= 0)
        return 1;
    // Copied now because ReplaceText clears the selection, and the start is needed afterwards for
    // the caret.
    const std::int32_t start = mSelectionStart;
    std::u16string copy(mText.GetView());
    copy.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(mSelectionLength));
    if (ReplaceText(WideString(std::u16string_view(copy)), false) != 0)
        return 1;
    SetCaretPosition(start, true);
    return 0;
}

// Skips spaces, then a word, then the spaces after it, so the caret lands at the start of a
// following word or at the end of the text. In "ab  cd", position 0 leads to 4, and 4 leads to 6.
std::int32_t LTextBox::GetNextWordPosition() const
{
    const std::u16string_view text = mText.GetView();
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = std::clamp(mCaret, 0, length);
    while (i < length && IsSpaceUnit(text[i]))
        ++i;
    while (i < length && !IsSpaceUnit(text[i]))
        ++i;
    while (i < length && IsSpaceUnit(text[i]))
        ++i;
    return i;
}

std::int32_t LTextBox::GetPreviousWordPosition() const
{
    const std::u16string_view text = mText.GetView();
    const auto length = static_cast<std::int32_t>(text.size());
    if (mCaret <= 0 || length == 0)
        return 0;
    // Walks back from the character before the caret, over spaces and then over the word. In "ab
    // cd" with the caret at 6, the walk stops on the space at 3 and the result is 4, the start of
    // "cd".
    std::int32_t i = std::min(mCaret, length) - 1;
    while (i > 0 && IsSpaceUnit(text[i]))
        --i;
    while (i > 0 && !IsSpaceUnit(text[i]))
        --i;
    return IsSpaceUnit(text[i]) ? i + 1 : i;
}

// --- Geometry ----------------------------------------------------------------------------

RectT<float> LTextBox::Measure(std::u16string_view text)
{
    // Without a renderer or a font the result is an empty rectangle, so the text has no width and
    // positions fall back to the text origin.
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (!renderer || !mFontRCPtr)
        return {};
    // The whole text (the caret at the end, as after typing or a paste) is
    // measured without a copy.
    const bool whole = text.data() == mText.GetText() && text.size() == mText.GetLength();
    const RectT<float> box =
        renderer->MeasureText(whole ? mText : WideString(text), ConstRCPtr<LFont>(mFontRCPtr.Get()));
    return {0.0f, 0.0f, std::isfinite(box.width) ? box.width : 0.0f, std::isfinite(box.height) ? box.height : 0.0f};
}

float LTextBox::MeasureWidth(std::u16string_view text)
{
    if (text.empty())
        return 0.0f;
    // A renderer's measured box may hold a padding beside the text; the
    // caret and the selection need the advance alone. The padding is what
    // four single measures hold beyond one measure of the four characters,
    // counted three times; the text itself is measured as it stands, so the
    // whole text still goes without a copy.
    const float one = Measure(u"x").width;
    // If each character advances 10 and the padding is 3, one measures 13 and four measure 43, so
    // (52 - 43) / 3 gives back 3. A text measured as 53 then has an advance of 50.
    const float four = Measure(u"xxxx").width;
    const float padding = std::max(0.0f, (4.0f * one - four) / 3.0f);
    return std::max(0.0f, Measure(text).width - padding);
}

std::int32_t LTextBox::GetFontHeight() const
{
    return mFontRCPtr ? mFontRCPtr->GetHeight() : 0;
}

// The part of the control that holds text, in control coordinates. When look 0 is missing or has
// no text settings, the full bounds are used instead, starting at 0, 0.
RectT<float> LTextBox::GetTextArea()
{
    const RCPtr<LLook>& look = GetLook(0);
    if (!look || look->GetTextSettings() == nullptr)
        return {0.0f, 0.0f, TextBoxCoordinate(mBounds.width), TextBoxCoordinate(mBounds.height)};
    const RectT<float> area =
        look->GetTextRect(TextBoxCoordinate(mBounds.width), TextBoxCoordinate(mBounds.height));
    return {TextBoxCoordinate(area.x), TextBoxCoordinate(area.y), TextBoxCoordinate(area.width),
            TextBoxCoordinate(area.height)};
}

PointT<float> LTextBox::GetTextOrigin()
{
    const RectT<float> area = GetTextArea();
    PointT<float> origin{area.x, area.y};
    const RCPtr<LLook>& look = GetLook(0);
    if (look && look->GetTextLayout()) {
        LFontText& layout = *look->GetTextLayout();
        // The first line's own offset within the area is added, so the caret and highlight follow
        // the text where the layout has placed it away from the corner.
        if (layout.GetLineCount() > 0 && !layout.GetLineRects().empty()) {
            origin.x = TextBoxCoordinate(double(origin.x) + layout.GetLineRects()[0].x);
            origin.y = TextBoxCoordinate(double(origin.y) + layout.GetLineRects()[0].y);
        }
    }
    return origin;
}

// The position is where the text before the index ends, not shifted by scrolling. The width is one
// less than the advance, so it reaches to the character's last pixel: with the origin at 4 and
// characters 10 wide, index 2 gives x 24 and width 9. An index outside the text gives an empty
// rectangle.
RectT<float> LTextBox::GetCharacterRect(std::int32_t index)
{
    const std::u16string_view text = mText.GetView();
    if (index < 0 || index > static_cast<std::int32_t>(text.size()))
        return {};
    const PointT<float> origin = GetTextOrigin();
    const RectT<float> character =
        index < static_cast<std::int32_t>(text.size())
            ? RectT<float>{0.0f, 0.0f, MeasureWidth(text.substr(index, 1)), Measure(text.substr(index, 1)).height}
            : RectT<float>{};
    return {TextBoxCoordinate(double(origin.x) + MeasureWidth(text.substr(0, index))), origin.y,
            character.width - 1.0f, character.height};
}

std::int32_t LTextBox::GetCharacterIndexAt(const PointT<double>& point)
{
    const RectT<float> area = GetTextArea();
    // The point is first kept inside the text area and then moved into unscrolled text
    // coordinates. The inner max keeps the upper bound from falling below the lower one when the
    // width is negative, which std::clamp does not allow.
    const double x = std::clamp(std::isfinite(point.x) ? point.x : 0.0, double(area.x),
                                std::max(double(area.x), double(area.x) + area.width)) +
                     mScrollOffset.x;
    const double y = std::clamp(std::isfinite(point.y) ? point.y : 0.0, double(area.y),
                                std::max(double(area.y), double(area.y) + area.height)) +
                     mScrollOffset.y;
    const std::u16string_view text = mText.GetView();
    // The line under y, counted from look 0's laid-out lines; each line's
    // characters are measured as part of the one text.
    std::uint32_t lineStart = 0;
    std::uint32_t lineLength = static_cast<std::uint32_t>(text.size());
    const RCPtr<LLook>& look = GetLook(0);
    if (look && look->GetTextLayout()) {
        LFontText& layout = *look->GetTextLayout();
        const std::uint32_t lineCount = layout.GetLineCount();
        const StringArray& lines = layout.GetLineTexts();
        if (lineCount > 1 && lines.GetCount() == lineCount && !layout.GetLineRects().empty()) {
            // A font height below 1 counts as 1, so no division by zero.
            const double fontHeight = std::max(1, GetFontHeight());
            const double firstHeight = layout.GetLineRects()[0].height;
            std::uint32_t line = 0;
            if (!(y < area.y + firstHeight)) {
                const double after = (y - area.y - firstHeight) / fontHeight;
                // Compared as a double before the cast, since converting a value too large for the
                // integer type is undefined.
                line = after >= double(lineCount) ? lineCount - 1
                                                  : std::min(lineCount - 1, static_cast<std::uint32_t>(after) + 1);
            }
            for (std::uint32_t i = 0; i < line; ++i)
                lineStart += lines.GetAt(i).GetLength();
            lineStart = std::min<std::uint32_t>(lineStart, static_cast<std::uint32_t>(text.size()));
            lineLength = std::min<std::uint32_t>(lines.GetAt(line).GetLength(),
                                                 static_cast<std::uint32_t>(text.size()) - lineStart);
        }
    }
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(lineLength) - 1;
    // Binary search over character rectangles, so a long text needs few measurements. It relies on
    // x growing with the index.
    while (lo <= hi) {
        const std::int32_t mid = (lo + hi) / 2;
        const RectT<float> rect = GetCharacterRect(static_cast<std::int32_t>(lineStart) + mid);
        if (x > double(rect.x) + rect.width)
            lo = mid + 1;
        else if (x < rect.x)
            hi = mid - 1;
        else
            return static_cast<std::int32_t>(lineStart) + mid + (x >= double(rect.x) + rect.width / 2.0 ? 1 : 0);
    }
    return static_cast<std::int32_t>(lineStart) + (lo >= static_cast<std::int32_t>(lineLength) ? lo : 0);
}

void LTextBox::UpdateCaretRect()
{
    const std::u16string_view text = mText.GetView();
    const std::int32_t caret = std::clamp(mCaret, 0, static_cast<std::int32_t>(text.size()));
    const PointT<float> origin = GetTextOrigin();
    // The line stands one pixel left of the boundary it marks, so it does not cover the following
    // character. Scrolling is left out here and subtracted when painting.
    mCaretRect = {TextBoxCoordinate(double(origin.x) + MeasureWidth(text.substr(0, caret)) - 1.0), origin.y, 1.0f,
                  static_cast<float>(GetFontHeight())};
}

void LTextBox::InvalidateAll()
{
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

// Chooses what is shown, in order of priority: disabled, prompt, focused selection, plain look. It
// has to run again after a change of text, selection, scrolling, focus or hover, because the masks
// are computed from all of these. Returns 1 when there are no looks or the prompt look has no
// layout.
KWRESULT LTextBox::UpdateLook()
{
    if (GetLookCount() == 0)
        return 1;
    if (!IsEnabled(true)) {
        ClearLookMasks();
        SelectLook(6);
        return 0;
    }
    // A drag counts as hovering, so the look does not flicker when the pointer leaves the box
    // while selecting.
    const bool hover = mMouseOver || mLeftDrag;
    const bool focus = HasFocus();
    // The prompt is shown only while the box is empty and unfocused; gaining focus removes it
    // before anything is typed.
    if (!focus && mText.IsEmpty() && !mPromptText.IsEmpty()) {
        const RCPtr<LLook>& prompt = GetLook(9);
        if (!prompt || !prompt->GetTextLayout())
            return 1;
        const RectT<float> area = GetTextArea();
        LFontText& layout = *prompt->GetTextLayout();
        const float width =
            layout.GetLineCount() > 0 && !layout.GetLineRects().empty() ? layout.GetLineRects()[0].width : 0.0f;
        RectList mask;
        mask.Add(TextBoxMaskRect(area.x, area.y, double(area.x) + TextBoxCoordinate(width),
                                 double(area.y) + area.height));
        SetLookMask(9, mask);
        MaskLookWithLook(2, 9);
        SelectLook(2);
        SetLookWeight(9, 1.0f, false);
        return 0;
    }
    const std::uint32_t base = focus ? (hover ? 4 : 3) : (hover ? 1 : 0);
    // The selection survives a loss of focus but is highlighted only while the box has focus.
    if (focus && mSelectionLength > 0) {
        const std::uint32_t highlight = 10 + (hover ? 1 : 0);
        const RectT<float> area = GetTextArea();
        const RectT<float> first = GetCharacterRect(mSelectionStart);
        const RectT<float> last = GetCharacterRect(mSelectionStart + mSelectionLength - 1);
        // The highlight is limited to the text area. With the area at 4, width 100 and characters
        // 10 wide, selecting three from index 2 covers 24 to 54. Scrolled by 30 that would be -6
        // to 24, so 4 to 24 remains.
        const double left = std::max(double(area.x), double(first.x) - mScrollOffset.x);
        // The added 1 restores the pixel that GetCharacterRect takes off the width, so the last
        // selected character is covered completely.
        const double right =
            std::min(double(area.x) + area.width, double(last.x) + last.width + 1.0 - mScrollOffset.x);
        RectList mask;
        // A selection scrolled wholly out of view leaves the mask empty instead of adding an
        // inverted rectangle.
        if (right > left)
            mask.Add(TextBoxMaskRect(left, area.y, right, double(area.y) + area.height));
        SetLookMask(highlight, mask);
        MaskLookWithLook(base, highlight);
        SelectLook(base);
        SetLookWeight(highlight, 1.0f, false);
        return 0;
    }
    // Masks left from an earlier highlight or prompt would still apply to the plain look, so they
    // go first.
    ClearLookMasks();
    SelectLook(base);
    return 0;
}

// --- Keys and typing ---------------------------------------------------------------------

bool LTextBox::PassesFilter(char16_t character) const
{
    // An empty filter accepts everything, whichever mode is set. Otherwise the set lists either
    // the accepted or the refused characters: with "0123", a 2 passes when mFilterAllows is true
    // and is refused when it is false.
    if (mCharacterFilter.IsEmpty())
        return true;
    const bool present = mCharacterFilter.GetView().find(character) != std::u16string_view::npos;
    return present == mFilterAllows;
}

bool LTextBox::MayAdd(std::int32_t resultingLength) const
{
    // A limit of 0 means no limit, while a negative one refuses additions altogether. The argument
    // is the length after the edit, not the number of added characters.
    if (mMaxLength < 0)
        return false;
    return mMaxLength == 0 || resultingLength <= mMaxLength;
}

WideString LTextBox::FilterTypedText(const WideString& text) const
{
    std::u16string kept;
    kept.reserve(text.GetLength());
    AppendTypedText(kept, text.GetView());
    return WideString(std::u16string_view(kept));
}

void LTextBox::AppendTypedText(std::u16string& out, std::u16string_view text) const
{
    // Works on single UTF-16 units and drops the refused ones, so text with a few unsuitable
    // characters is still accepted in part.
    for (const char16_t unit : text)
        if (IsPrintableUnit(unit) && PassesFilter(unit))
            out.push_back(unit);
}

KWRESULT LTextBox::TypeCharacter(char16_t character)
{
    // Backspace also arrives as character 8, but its deletion is done by the key-down case in
    // PreviewKey, so here it is only answered with 0 and not inserted.
    if (!IsPrintableUnit(character))
        return character == 8 ? 0 : 1;
    if (!PassesFilter(character) || mReadOnly)
        return 0;
    const RCPtr<LControl> hold(this);
    std::u16string copy(mText.GetView());
    // The edit is prepared on a copy so that the removal of a selection and the insertion reach
    // listeners as one text change.
    std::int32_t at = std::clamp(mCaret, 0, static_cast<std::int32_t>(copy.size()));
    if (mSelectionLength > 0) {
        const std::int32_t start = mSelectionStart;
        copy.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(mSelectionLength));
        at = start;
        // The caret goes to the start of the removed range first. ClearSelection then resets the
        // anchor to 0, which is why it is set again right after.
        MoveCaret(start);
        ClearSelection();
        mAnchor = start;
    }
    bool inserted = false;
    // The length is tested after the selection was taken out, so in a full box a character can
    // still replace selected ones. If there is still no room, the selection is removed and nothing
    // is inserted.
    if (MayAdd(static_cast<std::int32_t>(copy.size()) + 1)) {
        copy.insert(copy.begin() + at, character);
        inserted = true;
    }
    // A character typed over the same selected character leaves the text
    // as it was, but the caret still goes past it.
    if (ReplaceText(WideString(std::u16string_view(copy)), false) == 0 || inserted)
        SetCaretPosition(at + (inserted ? 1 : 0), true);
    return 0;
}

KWRESULT LTextBox::PreviewKey(const RCPtr<LKeyParam>& event)
{
    if (!event)
        return 1;
    const RCPtr<LControl> hold(this);
    const std::int32_t key = event->mKeyCode.mKey;
    if (event->mKeyCode.IsEmpty())
        return 0;
    const std::int32_t virtualKey = (key & KeyCode::kVirtualKeyMask) >> 16;
    // A key value with no virtual key carries a typed character in its low bits.
    if (virtualKey == 0)
        return TypeCharacter(static_cast<char16_t>(key & KeyCode::kCharacterMask));
    if ((key & kTextBoxKeyDown) == 0)
        return 0;
    // Caret, selection and anchor are copied up front because the calls in the cases below change
    // them, and each case needs the values from before the key.
    const std::int32_t length = GetTextLength();
    const std::int32_t c = mCaret;
    const std::int32_t s = mSelectionStart;
    const std::int32_t n = mSelectionLength;
    const std::int32_t a = mAnchor;
    // The deleting keys share this rule: an existing selection is removed, otherwise the given
    // range. Read-only mode is enforced by DeleteRange, and the result is 0 whether or not
    // something was removed.
    auto deleteSelectionOr = [&](std::int32_t index, std::int32_t count) {
        if (n > 0)
            DeleteRange(s, n);
        else if (count > 0)
            DeleteRange(index, count);
        return 0;
    };
    // Cases match the complete value, modifiers included, so a combination not listed, such as Alt
    // with Left, falls through to the tests after the switch.
    switch (key) {
    case TextBoxKey(kTextBoxLeft):
        ClearSelection();
        SetCaretPosition(std::max(0, c - 1), false);
        return 0;
    case TextBoxKey(kTextBoxRight):
        ClearSelection();
        SetCaretPosition(std::min(length, c + 1), false);
        return 0;
    case TextBoxKey(kTextBoxUp):
    case TextBoxKey(kTextBoxDown):
    case TextBoxKey(kTextBoxUp, kTextBoxShift):
    case TextBoxKey(kTextBoxDown, kTextBoxShift):
    case TextBoxKey(kTextBoxUp, kTextBoxCtrl):
    case TextBoxKey(kTextBoxDown, kTextBoxCtrl):
    case TextBoxKey(kTextBoxUp, kTextBoxCtrl | kTextBoxShift):
    case TextBoxKey(kTextBoxDown, kTextBoxCtrl | kTextBoxShift):
        return mMultiLine ? 0 : 1;
    case TextBoxKey(kTextBoxLeft, kTextBoxShift):
        if (c == 0)
            return 0;
        if (n == 0) {
            SetSelectionRange(c - 1, 1);
        } else if (a >= c) {
            if (s == 0)
                ClearSelection();
            else
                SetSelectionRange(s - 1, n + 1);
        } else {
            SetSelectionRange(s, n - 1);
        }
        // A new selection is anchored where the caret stood and a continued one keeps its anchor.
        // This comes before MoveCaret, which overwrites the anchor again if the selection has
        // shrunk to nothing.
        mAnchor = n == 0 ? c : a;
        MoveCaret(c - 1);
        return 0;
    case TextBoxKey(kTextBoxRight, kTextBoxShift):
        if (c >= length)
            return 0;
        if (n == 0)
            SetSelectionRange(c, 1);
        else if (c < a)
            SetSelectionRange(s + 1, n - 1);
        else
            SetSelectionRange(s, n + 1);
        mAnchor = n == 0 ? c : a;
        MoveCaret(c + 1);
        return 0;
    case TextBoxKey(kTextBoxLeft, kTextBoxCtrl):
        ClearSelection();
        SetCaretPosition(GetPreviousWordPosition(), false);
        return 0;
    case TextBoxKey(kTextBoxRight, kTextBoxCtrl):
        ClearSelection();
        SetCaretPosition(GetNextWordPosition(), false);
        return 0;
    case TextBoxKey(kTextBoxLeft, kTextBoxCtrl | kTextBoxShift):
        ExtendSelectionTo(GetPreviousWordPosition());
        return 0;
    case TextBoxKey(kTextBoxRight, kTextBoxCtrl | kTextBoxShift):
        ExtendSelectionTo(GetNextWordPosition());
        return 0;
    case TextBoxKey(kTextBoxHome):
        ClearSelection();
        SetCaretPosition(0, false);
        return 0;
    case TextBoxKey(kTextBoxEnd):
        ClearSelection();
        SetCaretPosition(length, false);
        return 0;
    case TextBoxKey(kTextBoxHome, kTextBoxShift):
        if (c == 0)
            return 0;
        // The range always runs from the anchor to the start of the text, so a selection that lay
        // to the right of the anchor is dropped rather than joined on.
        SetSelectionRange(0, std::max(0, a));
        mAnchor = a;
        MoveCaret(0);
        return 0;
    case TextBoxKey(kTextBoxEnd, kTextBoxShift):
        if (c >= length)
            return 0;
        SetSelectionRange(a, std::max(0, length - a));
        mAnchor = a;
        MoveCaret(length);
        return 0;
    case TextBoxKey(kTextBoxBack):
    case TextBoxKey(kTextBoxDelete, kTextBoxShift):
        return deleteSelectionOr(c - 1, c > 0 ? 1 : 0);
    case TextBoxKey(kTextBoxDelete):
        return deleteSelectionOr(c, c < length ? 1 : 0);
    case TextBoxKey(kTextBoxDelete, kTextBoxCtrl):
        // With nothing selected, this removes everything from the caret to the end.
        return deleteSelectionOr(c, length - c);
    case TextBoxKey(kTextBoxReturn): {
        const RCPtr<LTextValidationParams> params = Validate();
        // The answer differs by outcome: 1 after accepted text, 0 when validation refused it.
        return params->valid ? 1 : 0;
    }
    default:
        break;
    }
    // Selects everything but leaves the caret in place, so the view does not scroll.
    if (key == TextBoxKey(kTextBoxA, kTextBoxCtrl)) {
        SetSelectionRange(0, length);
        mAnchor = 0;
        return 1;
    }
    const bool commandModifier = (key & (KeyCode::kCtrlBit | KeyCode::kAltBit | KeyCode::kCmdBit)) != 0;
    // Space, digits and letters without Ctrl, Alt or Cmd are answered with 0, as their characters
    // are inserted by the branch for a virtual key of 0. Shift is not counted, so Shift with a
    // letter is still typing.
    const bool typingKey = virtualKey == kTextBoxSpace || (virtualKey >= 0x30 && virtualKey <= 0x39) ||
                           (virtualKey >= 0x41 && virtualKey <= 0x5A);
    return typingKey && !commandModifier ? 0 : 1;
}

// --- Mouse ---------------------------------------------------------------------------------

void LTextBox::OnLeftMouseDown(const RCPtr<LMouseButtonParam>& event)
{
    LScrollView::OnLeftMouseDown(event);
    if (!event)
        return;
    const std::int32_t index = GetCharacterIndexAt({double(event->mX), double(event->mY)});
    // With modifier bit 0x8 set, the press extends the selection from the existing anchor instead
    // of starting anew.
    if ((event->mModifiers & 0x8) != 0) {
        ExtendSelectionTo(index);
        return;
    }
    ClearSelection();
    SetCaretPosition(index, false);
    mAnchor = index;
}

void LTextBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& event)
{
    LScrollView::OnMouseMove(event);
    if (!event || !mLeftDrag)
        return;
    const RectT<float> area = GetTextArea();
    // A pointer dragged outside the box acts at the nearest edge. The max with 0 keeps the clamp's
    // bounds in order when the area has a negative size.
    const double x = std::clamp(double(event->mX), double(area.x), double(area.x) + std::max(0.0f, area.width));
    const double y = std::clamp(double(event->mY), double(area.y), double(area.y) + std::max(0.0f, area.height));
    ExtendSelectionTo(GetCharacterIndexAt({x, y}));
}

void LTextBox::OnLeftClick(const RCPtr<LMouseButtonParam>& event)
{
    LScrollView::OnLeftClick(event);
    // Goes on for a double click, or for a click with modifier bit 0x1 set, and then selects a
    // word.
    if (!event || (event->mDoubleClick == 0 && (event->mModifiers & 0x1) == 0))
        return;
    ClearSelection();
    // Moving to the word's start also sets the anchor there, as the selection is empty. In "ab cd"
    // with the caret at 1, the start is 0 and the next word begins at 3; trimming the space gives
    // 2, so "ab" is selected.
    SetCaretPosition(GetPreviousWordPosition(), false);
    std::int32_t end = GetNextWordPosition();
    const std::u16string_view text = mText.GetView();
    while (end > 0 && IsSpaceUnit(text[end - 1]))
        --end;
    ExtendSelectionTo(end);
}

const PointT<double>& LTextBox::SetScrollOffset(const PointT<double>& offset)
{
    // Extending the selection below moves the caret, which may scroll and arrive here again. The
    // guard ends that loop after one round.
    if (mScrollingGuard)
        return mScrollOffset;
    mScrollingGuard = true;
    LScrollView::SetScrollOffset(offset);
    // While dragging, scrolling puts other text under a resting pointer, so the selection is
    // extended to what is there now. Otherwise the highlight mask alone has to follow the new
    // offset.
    if (mLeftDrag && GetRootWindow()) {
        const PointT<int> pointer = GetRootWindow()->GetMousePosition();
        const PointT<double> origin = GetPositionInRoot();
        ExtendSelectionTo(GetCharacterIndexAt(
            {RoundHalfAway(pointer.x - origin.x), RoundHalfAway(pointer.y - origin.y)}));
    } else {
        UpdateLook();
    }
    mScrollingGuard = false;
    return mScrollOffset;
}

// --- Focus, conditions, blinking -------------------------------------------------------------

void LTextBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionsChanged(conditions);
    const RCPtr<LControl> hold(this);
    // Without a parameter the old word counts as 0, so the conditions that hold now are treated as
    // having just begun.
    const std::uint32_t oldWord = conditions ? conditions->mOldConditions : 0;
    const std::uint32_t newWord = conditions ? conditions->mNewConditions : GetConditions();
    auto began = [&](std::uint32_t bit) { return (oldWord & bit) == 0 && (newWord & bit) != 0; };
    auto ended = [&](std::uint32_t bit) { return (oldWord & bit) != 0 && (newWord & bit) == 0; };
    if (began(kConditionHasFocus)) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->NotifyTextInput(true, hold, mText);
        KeepCaretInView();
        UpdateLook();
        mNextBlinkTime = NowSeconds() + kTextBoxShownSeconds;
        InvalidateAll();
        // The flag pairs each AcquireIdle with one ReleaseIdle, even if a focus gain is reported
        // twice.
        if (!mHoldsIdle) {
            mHoldsIdle = true;
            AcquireIdle();
        }
    } else if (ended(kConditionHasFocus)) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            root->NotifyTextInput(false, hold, mText);
        if (mHoldsIdle) {
            mHoldsIdle = false;
            ReleaseIdle();
        }
        mCaretVisible = false;
        // Calls the base directly to show the start of the text again, without the drag handling
        // of this class; the look is updated right after.
        LScrollView::SetScrollOffset({0.0, 0.0});
        UpdateLook();
        InvalidateAll();
    }
    if (began(kConditionMouseOver) || began(kConditionHover))
        SetCursor(GetApplicationServices().GetCursor(u"UI_CURSOR_IBEAM"));
    UpdateLook();
}

void LTextBox::SetEnabled(bool enabled)
{
    LScrollView::SetEnabled(enabled);
    UpdateLook();
}

void LTextBox::OnIdle()
{
    const double now = NowSeconds();
    if (now < mNextBlinkTime)
        return;
    const bool wasVisible = mCaretVisible;
    mCaretVisible = !wasVisible;
    // Counted from the current time and not from the missed deadline, so a late idle call causes
    // one toggle rather than a quick series. A caret shown at 10.0 goes off at 10.5 and comes back
    // at 10.8.
    mNextBlinkTime = now + (wasVisible ? kTextBoxHiddenSeconds : kTextBoxShownSeconds);
    InvalidateAll();
}

KWRESULT LTextBox::PaintOverlay(const RCPtr<LRenderer>& renderer)
{
    if (!renderer || !HasFocus() || !mCaretVisible)
        return 0;
    const float x = TextBoxCoordinate(double(mCaretRect.x) - mScrollOffset.x);
    const float y = TextBoxCoordinate(double(mCaretRect.y) - mScrollOffset.y);
    // The caret's top-left pixel, kept within the look (the caret at the
    // very start stands one pixel left of the text area).
    const std::int32_t active = GetActiveLookIndex();
    const int right = std::max(0, static_cast<int>(TextBoxCoordinate(mBounds.width)) - 1);
    const int bottom = std::max(0, static_cast<int>(TextBoxCoordinate(mBounds.height)) - 1);
    const PointT<int> corner{std::clamp(static_cast<int>(mCaretRect.x), 0, right),
                             std::clamp(static_cast<int>(mCaretRect.y), 0, bottom)};
    const std::uint32_t pixel = GetLookPixel(corner, active);
    // The mean of the three colour channels, with the top byte left out. For 0xFF204060 it is (32
    // + 64 + 96) / 3 = 64, which is dark, so the caret is drawn white; above 128 it is drawn
    // black.
    const std::uint32_t brightness = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
    ColorRGBA colour;
    colour.FromARGB(brightness <= 128 ? 0xFFFFFFFFu : 0xFF000000u);
    renderer->DrawLine({x, y}, {x, TextBoxCoordinate(double(y) + mCaretRect.height)}, colour, 1.0f);
    return 0;
}

// --- Validation ----------------------------------------------------------------------------------

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    const RCPtr<LControl> hold(this);
    // Carries the current text and the last accepted one to the listeners. Both valid and text are
    // read again after the notification, so a listener can refuse the text or put a corrected one
    // in its place.
    const RCPtr<LTextValidationParams> params(new LTextValidationParams(mText, mLastValidatedText));
    Notify(u"NID_TEXTBOX_VALIDATING", RCPtr<LRefCountedObject>(params.Get()));
    // Corrected text is taken over before the second notification, so listeners to
    // NID_TEXTBOX_VALIDATED find it in the box. Refused text stays in the box for the user to fix,
    // and the last accepted text is kept.
    if (params->valid && !(params->text == mText))
        ReplaceText(params->text, false);
    if (params->valid) {
        mLastValidatedText = params->text;
        Notify(u"NID_TEXTBOX_VALIDATED", RCPtr<LRefCountedObject>(params.Get()));
    }
    return params;
}

bool LTextBox::CanReleaseFocus()
{
    // Asking runs a full validation with its notifications, so this is not a plain query. Once
    // mReleaseUnasked is set, the focus may go without listeners being asked.
    return mReleaseUnasked || Validate()->valid;
}

void LTextBox::DropUnacceptedText()
{
    // Goes back to the last accepted text. Setting the flag afterwards lets CanReleaseFocus answer
    // true without validating again.
    if (!(mText == mLastValidatedText))
        ReplaceText(mLastValidatedText, false);
    mReleaseUnasked = true;
}

KWRESULT LTextBox::SetFocus(bool forward)
{
    // Asking for focus while already holding it validates the text. The outcome is not used, and
    // the base call follows either way.
    if (HasFocus())
        Validate();
    return LScrollView::SetFocus(forward);
}

// --- Edit commands -------------------------------------------------------------------------------

bool LTextBox::CanPerformEdit(std::int32_t command)
{
    switch (command) {
    case EditDelete:
    case EditCut:
        return mSelectionLength > 0 && !mReadOnly;
    case EditCopy:
        return mSelectionLength > 0;
    case EditPaste: {
        if (mReadOnly)
            return false;
        const WideString* clip = TextBoxClipboardText(TextBoxClipboard().GetText());
        if (clip == nullptr)
            return false;
        // Counts what would remain after filtering, so a clipboard with nothing but refused
        // characters does not enable pasting.
        const auto added = static_cast<std::int32_t>(FilterTypedText(*clip).GetLength());
        if (added == 0)
            return false;
        // Selected characters are replaced and so make room. With a limit of 10, a length of 8 and
        // 3 selected, 5 added characters just fit. A paste that is too long is refused whole, not
        // shortened.
        return MayAdd(GetTextLength() + added - mSelectionLength);
    }
    default:
        return false;
    }
}

KWRESULT LTextBox::PerformEdit(std::int32_t command)
{
    const RCPtr<LControl> hold(this);
    switch (command) {
    case EditCopy:
        if (mSelectionLength <= 0)
            return E_FAIL;
        TextBoxClipboard().SetText(CreateStringWrapper(mText.Mid(mSelectionStart, mSelectionLength)));
        return 0;
    case EditCut:
        if (mSelectionLength <= 0 || mReadOnly)
            return E_FAIL;
        // The copy has to be taken before the deletion, which clears the selection and its range.
        TextBoxClipboard().SetText(CreateStringWrapper(mText.Mid(mSelectionStart, mSelectionLength)));
        DeleteSelection();
        return 0;
    case EditDelete:
        if (mSelectionLength <= 0 || mReadOnly)
            return E_FAIL;
        DeleteSelection();
        return 0;
    case EditPaste: {
        if (mReadOnly)
            return E_FAIL;
        const WideString* clip = TextBoxClipboardText(TextBoxClipboard().GetText());
        if (clip == nullptr)
            return E_FAIL;
        // Pasted text passes the same test as typed text. The new text is
        // put together once, filtered as it is copied, and replaces the old
        // one in one step: a long paste costs one pass, not a copy for each
        // stage.
        const std::u16string_view old = mText.GetView();
        const bool overSelection = mSelectionLength > 0;
        std::size_t at = static_cast<std::size_t>(std::clamp(mCaret, 0, static_cast<std::int32_t>(old.size())));
        std::size_t resume = at;
        if (overSelection) {
            // The old text is kept up to at and again from resume on; between them lies what the
            // paste replaces. Without a selection the two are equal.
            at = std::min(static_cast<std::size_t>(std::max(mSelectionStart, 0)), old.size());
            resume = std::min(at + static_cast<std::size_t>(mSelectionLength), old.size());
        }
        std::u16string text;
        text.reserve(old.size() - (resume - at) + clip->GetLength());
        text.append(old.substr(0, at));
        AppendTypedText(text, clip->GetView());
        // Measured before the tail is appended. Pasting "XY" over the three middle characters of
        // "hello" gives "hXY", so 3 - 1 = 2 were added; the tail makes it "hXYo" and the caret
        // goes to 3.
        const auto added = static_cast<std::int32_t>(text.size() - at);
        if (added == 0 || !MayAdd(GetTextLength() + added - mSelectionLength))
            return E_FAIL;
        text.append(old.substr(resume));
        const KWRESULT replaced = ReplaceText(WideString(std::u16string_view(text)), false);
        // Over a selection, an unchanged text means that the pasted characters equal the selected
        // ones. That is no failure: the caret still moves past them, and the 1 is returned.
        if (replaced != 0 && !overSelection)
            return E_FAIL;
        SetCaretPosition(static_cast<std::int32_t>(at) + added, true);
        ClearSelection();
        return replaced;
    }
    default:
        return E_FAIL;
    }
}

// --- Context menu, descriptor, tool tip ------------------------------------------------------------

void LTextBox::ProcessRootWindowAquired()
{
    // The base keeps the idle subscription across windows.
    LScrollView::ProcessRootWindowAquired();
    // The menu labels come from the application's string table; without one the box gets no
    // context menu from here.
    const RCPtr<LStringTable> table = gFrameworkApp != nullptr ? gFrameworkApp->GetStringTable() : nullptr;
    if (!table)
        return;
    struct Item {
        const char16_t* textId;
        const char16_t* notificationId;
    };
    // The notification ids must stay the same as those compared in QueryMenuItemState, which
    // decides whether each item is enabled.
    static constexpr Item kItems[] = {{u"EDIT_CUT", u"NID_EDIT_CUT_REQ"},
                                      {u"EDIT_COPY", u"NID_EDIT_COPY_REQ"},
                                      {u"EDIT_PASTE", u"NID_EDIT_PASTE_REQ"},
                                      {u"EDIT_DELETE", u"NID_EDIT_DELETE_REQ"}};
    const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    std::uint32_t index = 0;
    for (const Item& item : kItems) {
        WideString text;
        table->GetString(item.textId, text);
        menu->AddItem(index++, text, WideString(item.notificationId), true, false);
    }
    SetContextMenu(menu);
}

std::int32_t LTextBox::QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                          const WideString& notificationId, MenuItemState& state)
{
    // The focused control of this box's window answers, as the clipboard
    // service would ask it.
    auto focusedCan = [&](std::int32_t command) {
        const RCPtr<LRootWindow>& root = GetRootWindow();
        if (!root || !root->GetFocusedControl())
            return false;
        // The focused control need not be this box, so the question goes to its edit target. For
        // cut, delete and paste this box must also not be read-only.
        const RCPtr<LControl> target = root->GetFocusedControl()->GetEditTarget();
        return target && target->AcceptsTextInput() && target->CanPerformEdit(command);
    };
    if (notificationId == u"NID_EDIT_COPY_REQ") {
        state.enabled = focusedCan(EditCopy);
        return 0;
    }
    if (notificationId == u"NID_EDIT_CUT_REQ") {
        state.enabled = !mReadOnly && focusedCan(EditCut);
        return 0;
    }
    if (notificationId == u"NID_EDIT_DELETE_REQ") {
        state.enabled = !mReadOnly && focusedCan(EditDelete);
        return 0;
    }
    if (notificationId == u"NID_EDIT_PASTE_REQ") {
        state.enabled = !mReadOnly && focusedCan(EditPaste);
        return 0;
    }
    return LScrollView::QueryMenuItemState(menu, itemIndex, notificationId, state);
}

KWRESULT LTextBox::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> hold(this);
    // Saved before the base applies the descriptor, as that may change the text.
    const WideString remembered = mText;
    const KWRESULT result = LScrollView::SetDescriptor(descriptor);
    WideString label;
    const RCPtr<LStringTable>& table = GetStringTable();
    // A label becomes the prompt and not the content, so the earlier text is put back. SetText
    // also records it as accepted and moves the caret to the start.
    if (table && table->GetString(u"LABEL", label)) {
        SetText(remembered);
        mPromptText = label;
        RefreshPrompt();
    }
    return result;
}

KWRESULT LTextBox::RefreshPrompt()
{
    const RCPtr<LLook>& prompt = GetLook(9);
    if (mPromptText.IsEmpty() || !prompt)
        return 1;
    // Set before UpdateLook, which measures the layout of look 9 to size the prompt's mask.
    prompt->SetText(mPromptText);
    UpdateLook();
    return 0;
}

WideString LTextBox::GetToolTipText()
{
    // Text cut off in a single-line box is shown in full as its tool tip, ahead of the usual one.
    if (!mMultiLine && IsTextTruncated())
        return mText;
    return LScrollView::GetToolTipText();
}

// --- Settings ------------------------------------------------------------------------------------

void LTextBox::SetMaxLength(std::int32_t count)
{
    mMaxLength = count;
    // Only a positive limit shortens existing text: a limit of 3 turns "hello" into "hel" with the
    // caret at 3. With 0 or a negative value the text stays, and MayAdd applies the new limit to
    // later input.
    if (count > 0 && count < GetTextLength()) {
        if (ReplaceText(mText.Mid(0, count), false) == 0)
            SetCaretPosition(GetTextLength(), true);
    }
}

KWRESULT LTextBox::SetReadOnly(bool readOnly)
{
    // Stops typing, deleting, cutting and pasting, but SetText and SetTextEx still change the
    // text.
    mReadOnly = readOnly;
    return 0;
}

void LTextBox::SetCharacterFilter(const WideString& characters, bool allow)
{
    // Applies to characters typed or pasted from now on; the present text is not checked again.
    mCharacterFilter = characters;
    mFilterAllows = allow;
}

KWRESULT LTextBox::SetMultiLine(bool multiLine)
{
    // Read by PreviewKey for its answer to the Up and Down keys, and by GetToolTipText.
    mMultiLine = multiLine;
    return 0;
}

// --- Notifications and creation ------------------------------------------------------------------

KWRESULT LTextBox::Initialize()
{
    const KWRESULT result = LScrollView::Initialize();
    if (result >= 0) {
        // Made only once the base has initialised successfully, and released again in the
        // destructor.
        mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
        SetLabelScrolls(true);
        // Gives the caret a valid rectangle and the box its first look before any input arrives.
        UpdateCaretRect();
        UpdateLook();
    }
    return 0;
}

} // namespace KW
