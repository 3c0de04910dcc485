#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// A bar between controls of one parent that the user drags to move space
// from one side to the other. It works through the layout records alone:
// its position refers to the control before it (the one it resizes), and
// later siblings refer to it by name. Orientation 0 is a horizontal bar
// dragged up and down, 1 a vertical bar dragged left and right. While a
// drag runs the bar is untied from the control before it and moves within
// what the minimum and maximum sizes of that control and of the bound
// siblings allow; at its end it follows that control again, which keeps its
// new size. GUI thread only.
class LSplitterBase : public LControl {
public:
    LSplitterBase(const RCPtr<LControl>& parent, const WideString& name, std::uint32_t orientation);

    void BeginDrag() override;
    void OnDragMoved(const RCPtr<LPointWithModifiersParam>& event) override;
    void EndDrag() override;
    void GetDragLimits(RectT<double>& limits) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    KWRESULT Initialize() override;
    KWRESULT MouseMove(const RCPtr<LPointWithModifiersParam>& event) override;

    std::uint32_t GetOrientation() const { return mOrientation; }
    // The range of the bar's position on its axis during the current drag,
    // in the parent's client coordinates.
    double GetDragMin() const { return mDragMin; }
    double GetDragMax() const { return mDragMax; }
    const RCPtr<LControl>& GetPrevious() const { return mPreviousRCPtr; }

protected:
    ~LSplitterBase() override;

    // The layout axis the bar moves along: 0 x (a vertical bar), 1 y.
    std::int32_t DragAxis() const { return mOrientation == 0 ? 1 : 0; }
    double Position() const { return DragAxis() == 0 ? mBounds.x : mBounds.y; }
    void UpdateLook();
    // Narrows [low, high] by the later siblings bound to the bar; with
    // solved sizes, only by those the layout clamps.
    void NarrowByBoundSiblings(double position, double& low, double& high, bool solvedSizes) const;
    // Brings the bar back into what its neighbours allow while it does not
    // follow a drag.
    void KeepNeighboursInRange();

    std::uint32_t mOrientation = 0;
    double mDragMin = 0.0;
    double mDragMax = 0.0;
    float mSavedRelOffset = 0.0f;
    double mSavedAbsOffset = 0.0;
    RCPtr<LControl> mPreviousRCPtr;
    double mPreviousStartSize = 0.0;
    // The layout offset the control base drags from, less the bar's
    // position at the start: the base's limits are in layout offsets.
    double mLimitShift = 0.0;
};

} // namespace KW
