#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <initializer_list>

namespace KW {

class LButton;
class LComboBox;
class LNumericUpDown;

// The editor's panel for one placement record of one axis: a position, a
// size or a size limit, each measured against a reference chosen from a
// list (fixed entries first, then the names of the controls it may refer
// to) with an absolute and a relative amount; a position also has an anchor
// and a docked flag.
//
// Its skin decides its kind: a child "comboBoxPositionToControl" makes a
// position panel (mode 0), otherwise "comboBoxSizeToControl" makes a size
// panel, which SetSize puts in size mode (1) and SetMinMaxSize in size-limit
// mode (2); the getters follow the mode and refuse another one with E_FAIL,
// as the setters do. A size panel may have "sizeToSibTypePanel" with the
// sibling-measure buttons "toSibLayout", "toSibWidth" and "toSibHeight",
// grown open while a sibling is chosen.
//
// The owner loads a record with a setter, listens for "NID_VALUE_CHANGE" on
// the panel (sent synchronously, without payload, after each change of one
// of its editors; never during a setter, nor for a sibling-measure button
// going off) and reads the record back with the matching getter. Absolute
// amounts read back rounded half away from zero.
//
// Initialize fails (E_FAIL, with the missing name in the debug log) when the
// skin lacks a child the panel needs or gives one of another kind; the
// panel then never touches its editors and its setters and getters return
// E_FAIL. GUI thread only.
class LSizeOrPositionPanel : public LControlLevel<LSizeOrPositionPanel, LPanel> {
public:
    enum Mode : std::int32_t {
        kPositionMode = 0,
        kSizeMode = 1,
        kSizeLimitMode = 2,
    };

    LSizeOrPositionPanel(const RCPtr<LControl>& parent, const WideString& name);

    KWRESULT Initialize() override;

    // names: the siblings a position or size may refer to, or the controls a
    // size limit may name. topLevel: the control is placed on the screen.
    KWRESULT SetPosition(const PositionSpec& position, const StringArray& names, bool topLevel);
    KWRESULT SetSize(const SizeSpec& size, const StringArray& names, bool topLevel);
    KWRESULT SetMinMaxSize(const SizeLimitSpec& limit, const StringArray& names);
    KWRESULT GetPosition(PositionSpec& position) const;
    KWRESULT GetSize(SizeSpec& size) const;
    KWRESULT GetMinMaxSize(SizeLimitSpec& limit) const;

    std::int32_t GetMode() const { return mMode; }
    std::int32_t GetFixedEntryCount() const { return mFixedEntryCount; }
    bool IsUpdating() const { return mUpdating; }

protected:
    ~LSizeOrPositionPanel() override;
    NHRESULT OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    void FillReferenceList(std::initializer_list<const char16_t*> fixed, const StringArray* names);
    // Selects the entry of that exact text (the last one), else the first.
    void SelectNamedEntry(const WideString& name);
    // The text the reference list shows.
    WideString ShownReference() const;
    void SetAmounts(double absolute, float relative);
    void OpenSiblingMeasures(bool open);
    static void SetEditorValue(const RCPtr<LNumericUpDown>& editor, double value);
    static double GetEditorValue(const RCPtr<LNumericUpDown>& editor);

    std::int32_t mMode = kPositionMode;
    RCPtr<LComboBox> mReferenceListRCPtr;
    RCPtr<LNumericUpDown> mAbsoluteEditorRCPtr;
    RCPtr<LNumericUpDown> mRelativeEditorRCPtr;
    RCPtr<LButton> mDockedRCPtr;
    RCPtr<LNumericUpDown> mAnchorEditorRCPtr;
    bool mUpdating = false;
    std::int32_t mFixedEntryCount = 0;
    RCPtr<LControl> mSiblingMeasuresRCPtr;
    RCPtr<LButton> mToSiblingLayoutRCPtr;
    RCPtr<LButton> mToSiblingWidthRCPtr;
    RCPtr<LButton> mToSiblingHeightRCPtr;
    // Whether Initialize found every child: the panel uses none before.
    bool mBound = false;
};

} // namespace KW
