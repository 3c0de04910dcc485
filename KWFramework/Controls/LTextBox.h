#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace KW {

// The payload of "NID_TEXTBOX_VALIDATING" and "NID_TEXTBOX_VALIDATED". One
// object serves both notifications of a pass: a "NID_TEXTBOX_VALIDATING"
// listener may replace the text or clear valid to refuse it.
class LTextValidationParams : public virtual LRefCountedObject {
public:
    LTextValidationParams(const WideString& proposed, const WideString& previous)
        : text(proposed), previousText(previous)
    {
    }

    WideString text;
    // The text of the last accepted pass.
    WideString previousText;
    bool valid = true;
};

// The single-line editable text field. It keeps a caret and a selection over
// the control's own text, edits it from keys, typed characters, the mouse
// and the edit commands (cut, copy, paste, delete through the application's
// clipboard service; without an application object, as in tools and tests,
// through one service of the process), draws its own blinking caret and shows the selection
// by blending a highlight look over the base look. Edited text is committed
// by a validation pass (Enter, losing the focus) that listeners may correct
// or refuse; a refused text keeps the focus in the box.
//
// Typed and pasted text take only printable UTF-16 units (no control
// character, no surrogate, not U+FFFE or U+FFFF), so a character beyond the
// basic plane never enters. A negative maximum length lets nothing be added.
// Notifications go out synchronously on the box's own distributor. Blinking
// runs on idle ticks and the application's clock in seconds. GUI thread only.
class LTextBox : public LControlLevel<LTextBox, LScrollView> {
public:
    LTextBox(const RCPtr<LControl>& parent, const WideString& name);

    // Replaces the text like ReplaceText, leaving the last validated text
    // alone: how the controls that embed a text box set it.
    virtual KWRESULT SetTextEx(const WideString& text, bool caretToStart);

    // --- LControl --------------------------------------------------------------
    // Records the text as the last validated one; caret to the start.
    KWRESULT SetText(const WideString& text) override;
    const PointT<double>& SetScrollOffset(const PointT<double>& offset) override;
    bool AcceptsTextInput() const override { return true; }
    bool CanPerformEdit(std::int32_t command) override;
    // 0 done, E_FAIL refused (nothing changed).
    KWRESULT PerformEdit(std::int32_t command) override;
    KWRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override;
    std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                    const WideString& notificationId, MenuItemState& state) override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    void SetEnabled(bool enabled) override;
    void OnLeftMouseDown(const RCPtr<LMouseButtonParam>& event) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& event) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& event) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    void OnIdle() override;
    KWRESULT PaintOverlay(const RCPtr<LRenderer>& renderer) override;
    KWRESULT Initialize() override;
    WideString GetToolTipText() override;
    bool CanReleaseFocus() override;
    // Puts back the last accepted text, and lets the focus go without a
    // validation pass until SetReleaseUnasked(false): how a list closes an
    // editor whose text its owner refused when the list's items change.
    void DropUnacceptedText();
    void SetReleaseUnasked(bool on) { mReleaseUnasked = on; }

    // --- Text ----------------------------------------------------------------
    // 0 when the text changed, 1 when it was already equal. Without
    // caretToStart the caret and the anchor stay where they were, moved back
    // to the end of a shorter text.
    KWRESULT ReplaceText(const WideString& text, bool caretToStart);
    std::int32_t GetTextLength() const { return static_cast<std::int32_t>(mText.GetLength()); }

    // --- Caret and selection ----------------------------------------------------
    // E_INVALIDARG outside 0..length; 1 when the caret already was there
    // (with force the move runs all the same); 0 after a move.
    KWRESULT SetCaretPosition(std::int32_t index, bool force);
    std::int32_t GetCaretPosition() const { return mCaret; }
    // Selects the characters from min(a, b) to max(a, b) inclusive; a = -1
    // clears, (0, -1) selects everything; other out-of-range pairs change
    // nothing. The caret stays.
    void SetSelection(std::int32_t a, std::int32_t b);
    void ClearSelection();
    void ExtendSelectionTo(std::int32_t index);
    std::int32_t GetSelectionStart() const { return mSelectionStart; }
    std::int32_t GetSelectionLength() const { return mSelectionLength; }
    std::int32_t GetAnchor() const { return mAnchor; }
    // 0 after a deletion; 1 when nothing was deleted (read-only for DeleteRange).
    KWRESULT DeleteSelection();
    KWRESULT DeleteRange(std::int32_t index, std::int32_t count);
    std::int32_t GetNextWordPosition() const;
    std::int32_t GetPreviousWordPosition() const;

    // --- Geometry (content coordinates) ---------------------------------------------
    // {x, y, width, height} of the character at index; zero outside 0..length.
    RectT<float> GetCharacterRect(std::int32_t index);
    // The caret index for a point in control coordinates.
    std::int32_t GetCharacterIndexAt(const PointT<double>& point);
    void UpdateCaretRect();
    const RectT<float>& GetCaretRect() const { return mCaretRect; }
    KWRESULT UpdateLook();
    bool IsCaretVisible() const { return mCaretVisible; }

    // --- Validation -------------------------------------------------------------------
    RCPtr<LTextValidationParams> Validate();
    const WideString& GetLastValidatedText() const { return mLastValidatedText; }

    // --- Settings ---------------------------------------------------------------------
    // 0 unlimited; a negative count lets nothing be added. A positive count
    // below the length cuts the text, caret to the new end.
    void SetMaxLength(std::int32_t count);
    std::int32_t GetMaxLength() const { return mMaxLength; }
    KWRESULT SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return mReadOnly; }
    // allow: a typed character must occur in the characters; else it must
    // not. Empty characters turn the filter off.
    void SetCharacterFilter(const WideString& characters, bool allow);
    KWRESULT SetMultiLine(bool multiLine);
    bool IsMultiLine() const { return mMultiLine; }
    // Kept for the skins and callers that set it; the box shows its own text.
    void SetUseDisplayText(bool on) { mUseDisplayText = on; }
    bool GetUseDisplayText() const { return mUseDisplayText; }
    // Puts the prompt into look 9; 1 when there is no prompt or no look 9.
    KWRESULT RefreshPrompt();
    const WideString& GetPromptText() const { return mPromptText; }

    // The units of the text that typing would let in, in order: printable
    // units that pass the character filter. Paste takes text through it.
    WideString FilterTypedText(const WideString& text) const;

protected:
    ~LTextBox() override;

    // Caret to the index with a fresh visible blink phase (no range check).
    void MoveCaret(std::int32_t index);
    // While the box has the focus, scrolls the text sideways as little as
    // shows the caret, and no further than needed to show the text's end.
    void KeepCaretInView();
    KWRESULT TypeCharacter(char16_t character);
    void SetSelectionRange(std::int32_t start, std::int32_t length);
    bool PassesFilter(char16_t character) const;
    // Appends the units of the text that typing would let in.
    void AppendTypedText(std::u16string& out, std::u16string_view text) const;
    bool MayAdd(std::int32_t resultingLength) const;
    // The origin of the text in content coordinates.
    PointT<float> GetTextOrigin();
    RectT<float> GetTextArea();
    float MeasureWidth(std::u16string_view text);
    RectT<float> Measure(std::u16string_view text);
    std::int32_t GetFontHeight() const;
    void InvalidateAll();

    WideString mCharacterFilter;
    bool mFilterAllows = true;
    WideString mPromptText;
    std::int32_t mCaret = 0;
    std::int32_t mSelectionStart = 0;
    std::int32_t mSelectionLength = 0;
    std::int32_t mAnchor = 0;
    std::int32_t mMaxLength = 0;
    bool mReadOnly = false;
    bool mMultiLine = false;
    RectT<float> mCaretRect;
    bool mScrollingGuard = false;
    bool mCaretVisible = true;
    double mNextBlinkTime = 0.0;
    WideString mLastValidatedText;
    bool mReleaseUnasked = false;
    bool mUseDisplayText = false;
    // Whether this box holds its idle subscription.
    bool mHoldsIdle = false;
};

} // namespace KW
