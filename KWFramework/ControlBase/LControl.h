#pragma once

#include "KWFramework/Application/HotKeyMap.h"
#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/UITarget.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationDistributor.h"
#include "KWFramework/Notification/LNotificationHandler.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectList.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KW {

class LBitmap;
class LControlDescriptor;
class LCreateParamTable;
class LFont;
class LKeyParam;
class LLayoutDescriptor;
class LLookTextDescriptor;
class LMenuDescriptor;
class LMenuItemUpdater;
class LMouseButtonParam;
class LMouseWheelParam;
class LNotificationCenter;
class LNotificationReceiver;
class LPointWithModifiersParam;
class LRenderer;
class LRootWindow;
class LStringTable;
struct MenuItemState;

// A switch's text counts as set only when, trimmed of blanks, tabs and line
// ends and lower-cased, it is "true".
bool IsTrueText(const WideString& text);

// The instance name of a descriptor; empty for null or without identifier.
WideString ControlNameOf(const RCPtr<LControlDescriptor>& descriptor);

// The base class of every on-screen element. A control is a node of a tree:
// it owns its children, each child refers to its parent, and the top control
// of a tree refers to the root window that shows it. It places itself from
// its layout record, paints its weighted looks and its children through the
// renderer, takes input through UITarget, and reports what happens through
// notifications on its own distributor.
//
// Ownership: a child's link to its parent counts as an internal reference
// of the parent, and so does a menu item updater's link to its control.
// When only internal references remain, ReleaseInternalReferences
// unregisters everything, clears the children and so frees the whole tree.
// A root window holds its root control; replacing it closes and releases
// the tree.
//
// Everything here runs on the GUI thread.
class LControl : public LNotificationClient,
                 public LNotificationDistributor,
                 public LTaggableObject,
                 public UITarget {
public:
    using Handler = LNotificationHandler<LControl>;

    // The children of a control in insertion order (order 0), with a paint
    // order (1) and a focus order (2) rebuilt when the change counter moved.
    class ChildControlList {
    public:
        explicit ChildControlList(LControl* owner) : mOwner(owner) {}
        virtual ~ChildControlList();
        ChildControlList(const ChildControlList&) = delete;
        ChildControlList& operator=(const ChildControlList&) = delete;

        // E_INVALIDARG for null; E_FAIL when a sibling has the same name.
        KWRESULT Add(const RCPtr<LControl>& child);
        // The index the child had, or -1.
        std::int32_t Remove(const RCPtr<LControl>& child);
        void Clear();
        // 1 unchanged, E_FAIL name taken, E_INVALIDARG not a child, else 0.
        KWRESULT RenameChild(const RCPtr<LControl>& child, const WideString& newName);

        std::uint32_t GetCount() const { return static_cast<std::uint32_t>(mChildren.size()); }
        // Raises a runtime error for an index beyond the count or an order
        // other than 0, 1 and 2.
        const RCPtr<LControl>& GetAt(std::uint32_t index, std::int32_t order = 0) const;
        // The index in the order, searching from last to first; -1 absent.
        std::int32_t IndexOf(const LControl* child, std::int32_t order = 0) const;
        void Touch() { ++mChangeCounter; }
        // The child of that name, or null.
        LControl* FindByName(const WideString& name) const;

    private:
        void Rebuild() const;
        void Detach(std::uint32_t index);

        LControl* mOwner;
        std::vector<RCPtr<LControl>> mChildren;
        // Each child by its name, viewed in the child's own name text; names
        // are unique among siblings.
        std::unordered_map<std::u16string_view, LControl*> mNames;
        mutable std::vector<std::uint32_t> mPaintOrder;
        mutable std::vector<std::uint32_t> mFocusOrder;
        // Insertion position of each child, by control.
        std::uint32_t mChangeCounter = 1;
        mutable std::uint32_t mBuiltCounter = 0;
    };

    LControl(const RCPtr<LControl>& parent, const WideString& name);

    // The create function of a control class T: constructs it under the
    // descriptor's name, applies the descriptor, creates the children and
    // initialises it.
    template <class T>
    static RCPtr<LControl>& Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                   const RCPtr<LControlDescriptor>& descriptor, const RCPtr<LRootWindow>& rootWindow);

    // --- Virtual operations, in slot order ---------------------------------
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;
    virtual KWRESULT SetText(const WideString& text);
    virtual double SetValue(double normalized);
    virtual void OnValueChanged();
    virtual KWRESULT SetValueRange(double minimum, double maximum, std::int32_t scaleType);
    virtual void OnBoundsChanging();
    virtual void OnBoundsChanged();
    virtual void ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual void OnChildInvalidated(LControl* child);
    // Extents in pixels at the control's display scale, as its bounds are.
    virtual double GetMinExtent(std::int32_t axis);
    virtual PointT<double> GetMinSize();
    virtual double GetMaxExtent(std::int32_t axis);
    virtual PointT<double> GetMaxSize();
    virtual bool SetClip(bool clip);
    virtual const PointT<double>& SetScrollOffset(const PointT<double>& offset);
    virtual const RCPtr<LStringTable>& GetStringTable() const;
    virtual bool AcceptsTextInput() const;
    virtual RCPtr<LControl> GetEditTarget();
    virtual bool CanPerformEdit(std::int32_t command);
    virtual KWRESULT PerformEdit(std::int32_t command);
    virtual KWRESULT SetDragMode(std::int32_t mode, std::int32_t axes);
    virtual void BeginDrag();
    virtual void OffsetDrag();
    virtual void OnMouseDrag(const RCPtr<LPointWithModifiersParam>& event);
    virtual void OnDragMoved(const RCPtr<LPointWithModifiersParam>& event);
    virtual void EndDrag();
    virtual RCPtr<LControl> FindDropTarget(const RCPtr<LControl>& dragged, const PointT<double>& point);
    virtual bool AcceptsDroppedControl(const RCPtr<LControl>& dragged);
    virtual std::int32_t GetDropScrollEdges(const RCPtr<LControl>& dragged);
    virtual RectT<double> GetContentExtent();
    virtual RectT<double> GetClientRect();
    virtual void GetDragLimits(RectT<double>& limits);
    virtual void OnDragEnter(const RCPtr<LControl>& dragged);
    virtual void OnDragOver(const RCPtr<LControl>& dragged, const PointT<double>& point);
    virtual void OnDragLeave(const RCPtr<LControl>& dragged);
    virtual KWRESULT DropControl(const RCPtr<LControl>& dragged);
    virtual KWRESULT SetFocus(bool forward);
    virtual void SetNotFocusable(bool notFocusable);
    virtual bool HasFocusableDescendant();
    virtual void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions);
    virtual KWRESULT Close();
    virtual void ProcessRootWindowLost();
    virtual void ProcessRootWindowAquired();
    virtual void OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index);
    virtual bool SetVisible(bool visible);
    virtual bool IsTransparentAt(const PointT<int>& point);
    virtual std::uint32_t GetLookPixel(const PointT<int>& point, std::int32_t lookIndex);
    virtual std::int32_t QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                            const WideString& notificationId, MenuItemState& state);
    virtual const RCPtr<LMenuDescriptor>& GetContextMenu() const;
    virtual void OnContextMenuOpening(const RCPtr<LControl>& popup);
    virtual WideString GetLookName(std::uint32_t index);
    virtual KWRESULT SelectLook(std::uint32_t index);
    virtual std::int32_t AddLook(const RCPtr<LLook>& look);
    virtual std::int32_t AdjustRootWindowRect(RectT<int>& rect);
    virtual void SetEnabled(bool enabled);
    virtual KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    virtual KWRESULT Paint(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                           std::vector<RCPtr<LControl>>& nonClipping, bool secondPass);
    virtual KWRESULT InvalidateInParent(const RectT<double>& windowRect, bool clip, RectT<double> rect);
    virtual KWRESULT Invalidate(const RectT<double>& rect, bool clip);
    virtual LControl* HitTest(RCPtr<LControl>& out, const PointT<int>& point, bool inside, PointT<int>& outPoint,
                              std::int32_t& depth);
    virtual void OnFontChanged();
    virtual KWRESULT RequestFocus(LControl* requester);
    virtual void OnLeftMouseDown(const RCPtr<LMouseButtonParam>& event);
    virtual void OnLeftMouseUp(const RCPtr<LMouseButtonParam>& event);
    virtual void OnMiddleMouseDown(const RCPtr<LMouseButtonParam>& event);
    virtual void OnMiddleMouseUp(const RCPtr<LMouseButtonParam>& event);
    virtual void OnRightMouseDown(const RCPtr<LMouseButtonParam>& event);
    virtual void OnRightMouseUp(const RCPtr<LMouseButtonParam>& event);
    virtual void OnMouseMove(const RCPtr<LPointWithModifiersParam>& event);
    virtual KWRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& event);
    virtual KWRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event);
    virtual KWRESULT PerformClick(const RCPtr<LMouseButtonParam>& event);
    virtual KWRESULT PerformLeftClick(const RCPtr<LMouseButtonParam>& event);
    virtual KWRESULT PerformMiddleClick(const RCPtr<LMouseButtonParam>& event);
    virtual KWRESULT PerformRightClick(const RCPtr<LMouseButtonParam>& event);
    virtual void OnLeftClick(const RCPtr<LMouseButtonParam>& event);
    virtual void OnMiddleClick(const RCPtr<LMouseButtonParam>& event);
    virtual void OnRightClick(const RCPtr<LMouseButtonParam>& event);
    virtual bool ContainsPoint(const PointT<int>& point);
    virtual RCPtr<LControl> GetNextFocusChild(const LControl* child, bool backward);
    virtual KWRESULT RefreshFont();
    virtual KWRESULT OnScaleChanged(float oldScale, float newScale);
    virtual KWRESULT PreviewKey(const RCPtr<LKeyParam>& event);
    virtual KWRESULT PostSiblingKey(const RCPtr<LKeyParam>& event);
    virtual KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event);
    virtual KWRESULT ProcessKey(const RCPtr<LKeyParam>& event);
    virtual KWRESULT SortByTabOrder(const std::vector<RCPtr<LControl>>& current,
                                    const std::vector<RCPtr<LControl>>& controls, std::vector<RCPtr<LControl>>& out);
    virtual KWRESULT OnParentScrolled(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual void OnChildBoundsChanged(LControl* child);
    virtual void OnIdle();
    virtual KWRESULT PaintOverlay(const RCPtr<LRenderer>& renderer);
    virtual KWRESULT PaintForeground(const RCPtr<LRenderer>& renderer);
    virtual KWRESULT CreateChildren(const RCPtr<LControlDescriptor>& descriptor);
    virtual KWRESULT Initialize();
    virtual KWRESULT ProcessCreateParams();
    virtual KWRESULT AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor);
    virtual KWRESULT OnCreated();
    virtual WideString GetToolTipText();
    virtual KWRESULT UpdateToolTip(bool show);
    virtual RectT<double> GetRenderExtent();
    // The close request of the window whose root control this is (its close
    // box, or the application closing its secondary windows): true when the
    // control took the request itself; false leaves it to the root window,
    // which ends the window's modal loop with 0.
    virtual bool HandleCloseRequest();

    // How an edit that a control holds open for its focused descendant (a
    // list row's in-place editor) ends when the focus leaves it.
    enum class EditEnd {
        // The editor lets the focus go; a refused text keeps the edit.
        Ask,
        // As Ask, and a refused text is dropped: the editor closes unheard.
        Force,
        // The editor closes at once, its owner hearing nothing.
        Quiet,
    };
    // Ends such an edit, the focus staying in the window: what the editor
    // holds is committed as when the focus leaves it and the editor closes.
    // 1 when the control holds none (its parent is asked next), 0 when it
    // ended one, negative when a refused text kept it (Ask). The root
    // window asks from the focused control up (LRootWindow::CommitFocusedEdit).
    virtual KWRESULT EndHeldEdit(EditEnd how);

    // --- UITarget ------------------------------------------------------------
    KWRESULT MouseEnter() override;
    KWRESULT MouseMove(const RCPtr<LPointWithModifiersParam>& event) override;
    KWRESULT MouseDown(const RCPtr<LMouseButtonParam>& event) override;
    KWRESULT MouseUp(const RCPtr<LMouseButtonParam>& event) override;
    KWRESULT MouseLeave() override;
    KWRESULT BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y) override;
    KWRESULT ReleaseCapture() override;
    KWRESULT KeyInput(const RCPtr<LKeyParam>& event) override;
    KWRESULT MouseWheel(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT WindowResized(const PointT<int>& size) override;
    bool CanReleaseFocus() override;
    bool LoseFocus() override;
    bool InheritedQuery(const RCPtr<LRefCountedObject>& value) override;
    KWRESULT InheritedPermission(const RCPtr<LRefCountedObject>& value) override;

    KWRESULT ReleaseInternalReferences() override;

    // --- Tree ---------------------------------------------------------------
    const WideString& GetName() const { return mName; }
    // Renames through the parent's list (references of later siblings follow).
    KWRESULT SetName(const WideString& name);
    // 1 when already the parent, else 0.
    KWRESULT SetParent(const RCPtr<LControl>& newParent);
    const RCPtr<LControl>& GetParent() const { return mParentRCPtr; }
    // The child of that name, or a shared null pointer.
    const RCPtr<LControl>& GetChild(const WideString& name) const;
    const RCPtr<LControl>& GetOrCreateChild(const WideString& name);
    std::int32_t IndexOfChild(const LControl* child, std::int32_t order = 0) const;
    ChildControlList& GetChildren() { return mChildren; }
    const ChildControlList& GetChildren() const { return mChildren; }
    RCPtr<LControl> GetTopControl();
    const RCPtr<LRootWindow>& GetRootWindow() const;
    KWRESULT SetRootWindow(const RCPtr<LRootWindow>& rootWindow);
    KWRESULT InitStringTable(const RCPtr<LControlDescriptor>& descriptor);
    // String tables loaded apart from the description, by (owner name,
    // child name).
    using LoadedStringTables = std::map<std::pair<std::u16string, std::u16string>, RCPtr<LStringTable>>;
    // Gives every sub-control descriptor, recursively, a copy of its loaded
    // table in that language (second language English). The owner name is
    // the descriptor's instance name when it has an identifier, else the
    // description's application name.
    static KWRESULT AttachLoadedStringTables(const RCPtr<LControlDescriptor>& descriptor, std::uint32_t language,
                                             const LoadedStringTables& tables, const WideString& applicationName);
    static bool IsCreateDeferred(const RCPtr<LControlDescriptor>& descriptor);
    KWRESULT CloseChildLater(const RCPtr<LControl>& child);
    KWRESULT CloseDeferredChildren();
    KWRESULT AcquireIdle();
    KWRESULT ReleaseIdle();
    std::int32_t GetIdleCount() const { return mIdleCount; }
    bool IsShowing(bool inherit) const;
    bool IsEnabled(bool inherit) const;
    bool IsCreated() const { return mCreated; }
    const RCPtr<LControlDescriptor>& GetDescriptor() const { return mDescriptorRCPtr; }
    std::int32_t GetNonClippingCount() const { return mNonClippingCount; }
    void IncrementAncestorCounts();
    void DecrementAncestorCounts();

    // --- Notifications --------------------------------------------------------
    const RCPtr<Handler>& GetNotificationHandler() const { return mNotificationHandlerRCPtr; }
    // Hands a notification straight to the receiver, with no distributor.
    static void SendNotification(LNotificationReceiver* receiver, const char16_t* id,
                                 const RCPtr<LRefCountedObject>& payload);
    // Sends on this control's own distributor.
    void Notify(const char16_t* id, const RCPtr<LRefCountedObject>& payload = nullptr);
    KWRESULT DispatchMouseWheel(const RCPtr<LMouseWheelParam>& event);

    // --- Geometry and layout -----------------------------------------------
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return mLayoutRCPtr; }
    const RectT<double>& GetBounds() const { return mBounds; }
    const PointT<double>& GetScrollOffset() const { return mScrollOffset; }
    KWRESULT ApplyLayout();
    KWRESULT ApplyMinSize(PointT<double>& position, PointT<double>& size);
    KWRESULT ApplyMaxSize(PointT<double>& position, PointT<double>& size);
    KWRESULT SetBounds(const PointT<double>& position, const PointT<double>& size);
    double GetChildrenExtentRange(std::uint32_t first, std::uint32_t last, std::int32_t axis);
    RectT<double> GetChildrenExtent();
    // Placements and size limits are given and returned in pixels at the
    // control's display scale; the layout record keeps them unscaled.
    KWRESULT GetAxisPlacement(std::int32_t axis, struct PositionSpec& position, struct SizeSpec& size) const;
    KWRESULT SetAxisPlacement(std::int32_t axis, const struct PositionSpec& position, const struct SizeSpec& size);
    KWRESULT SetPlacement(const struct PositionSpec& xPosition, const struct SizeSpec& xSize,
                          const struct PositionSpec& yPosition, const struct SizeSpec& ySize);
    KWRESULT GetAxisSizeLimits(std::int32_t axis, struct SizeLimitSpec& minimum, struct SizeLimitSpec& maximum) const;
    KWRESULT SetAxisSizeLimits(std::int32_t axis, const struct SizeLimitSpec& minimum,
                               const struct SizeLimitSpec& maximum);
    RectT<double> GetLookClientRect(std::int32_t lookIndex);
    float GetScaleFactor() const;
    bool IsScalingEnabled(bool inherit) const;
    PointT<double> GetPositionInRoot() const;
    PointT<double> GetOriginInRoot() const;
    PointT<double> ConvertPointFrom(const LControl* other, const PointT<double>& point) const;
    static RectT<double> RoundToPixels(RectT<double> rect);
    KWRESULT BeginGrow(std::int32_t axis);
    KWRESULT BeginShrink(std::int32_t axis);
    bool IsDocked(std::int32_t axis) const;
    // The sibling a layout reference names: searched from this control's
    // place backwards first, since references normally name earlier
    // siblings. Null when there is none.
    const LControl* FindNamedSibling(const WideString& name) const;
    bool GetClipFlag() const;

    // --- Painting and looks ---------------------------------------------------
    std::int32_t CollectNonClipping(std::vector<RCPtr<LControl>>& list, bool visibleOnly, bool includeSelf);
    KWRESULT InvalidateNonClippingDescendants();
    const RCPtr<LLook>& GetLook(std::int32_t index) const;
    std::uint32_t GetLookCount() const { return static_cast<std::uint32_t>(mLooks.size()); }
    float GetLookWeight(std::uint32_t index) const;
    std::int32_t GetActiveLookIndex() const;
    KWRESULT SetLookWeight(std::uint32_t index, float weight, bool exclusive);
    KWRESULT ClearLookMask(std::uint32_t index);
    KWRESULT ClearLookMasks();
    KWRESULT SetLookMask(std::uint32_t index, const RectList& mask);
    KWRESULT MaskLookWithLook(std::uint32_t a, std::uint32_t b);
    KWRESULT SetLookOverlay(const RCPtr<LBitmap>& image, std::int32_t resizeType, std::uint32_t lookIndex,
                            bool replacesClient);
    KWRESULT SetOverlayOnLooks(const RCPtr<LBitmap>& image, std::int32_t resizeType, bool replacesClient);
    // The part whose colour a look's text takes; a negative index names the
    // look showing now.
    KWRESULT SetLookTextPart(const RCPtr<LVisualPart>& part, std::int32_t lookIndex);
    std::int32_t GetEffectiveZ() const;
    void SetAlpha(float alpha) { mAlpha = alpha; }
    float GetAlpha() const { return mAlpha; }
    void SetLabelScrolls(bool scrolls) { mLabelScrolls = scrolls; }
    void SetExcludedFromHitTest(bool excluded) { mExcludedFromHitTest = excluded; }

    // --- Fonts and text -------------------------------------------------------
    const WideString& GetText() const { return mText; }
    bool ChangeText(const WideString& text, bool relayout);
    KWRESULT SetFont(const RCPtr<LFont>& font);
    KWRESULT ApplyFontRequest(const WideString& family, float size, std::int32_t style, bool relative);
    const RCPtr<LFont>& GetFont() const { return mFontRCPtr; }
    bool IsTextTruncated();
    RCPtr<LLookTextDescriptor> GetEffectiveTextDescriptor();

    // --- Focus and keys -------------------------------------------------------
    bool IsNotFocusable(bool inherit) const;
    bool CanTakeFocus();
    // CanTakeFocus() || HasFocusableDescendant(), in one walk of the subtree.
    bool CanTakeOrLeadFocus();
    const RCPtr<LControl>& GetFocusedChild() const;
    RCPtr<LControl> GetFirstFocusableChild();
    RCPtr<LControl> GetLastFocusableChild();
    KWRESULT ChildGainedFocus(LControl* child);
    NHRESULT OnSiblingKey(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    KeyCode GetHotKey(const WideString& notificationId) const;
    bool HasHotKey(const WideString& notificationId) const;
    bool HasFocus() const { return mHasFocus; }
    bool ContainsFocus() const { return mContainsFocus; }
    void SetFocusScope(bool scope) { mFocusScope = scope; }
    bool WantsTab() const { return mWantsTab; }
    HotKeyMap& GetHotKeys() { return mHotKeys; }

    // --- Conditions, values, cursor --------------------------------------------
    std::uint32_t GetConditions() const;
    void UpdateConditions();
    void SetForcedHover(bool on);
    void SetCursor(CursorHandle cursor);
    CursorHandle ApplyCursor();
    double GetValue() const { return mValue; }
    double ValueFromNormalized(double t) const;
    double NormalizedFromValue(double x) const;
    double SetScaledValue(double x);
    bool IsCaptured() const { return mCaptured; }
    bool IsMouseOver() const { return mMouseOver; }
    const RCPtr<LConditionsParam>& GetConditionsParam() const { return mConditionsParam; }

    // --- Create parameters, menus, tool tips -------------------------------
    static bool FindCreateParam(const LCreateParamTable* table, const WideString& name, WideString& text);
    KWRESULT SetContextMenu(const RCPtr<LMenuDescriptor>& menu);
    KWRESULT SetMenuTarget(const RCPtr<LNotificationReceiver>& receiver);
    KWRESULT BuildContextMenuItems(std::vector<RCPtr<LMenuDescriptor>>& menus);
    KWRESULT ShowContextMenu(const RCPtr<LMenuDescriptor>& menu);
    KWRESULT RegisterMenuHotKeys(const RCPtr<LMenuDescriptor>& menu, bool doRegister);
    NHRESULT OnMenuItemHotKey(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    const RCPtr<LMenuItemUpdater>& GetMenuItemUpdater();
    bool UsesParentToolTip() const { return mUseParentToolTip; }
    void SetUseParentToolTip(bool on) { mUseParentToolTip = on; }

    // --- Drag -----------------------------------------------------------------
    KWRESULT SetDragThreshold(std::int32_t pixels);
    KWRESULT StartAutoScroll(std::int32_t axis, double speed, double maximum, double minimum,
                             const RCPtr<LControl>& dragTarget);
    KWRESULT StopAutoScroll(std::int32_t axis);
    bool IsAutoScrolling(std::int32_t axis) const { return axis >= 0 && axis < 2 && mAutoScrolling[axis]; }
    double GetAutoScrollSpeed(std::int32_t axis) const { return mAutoScrollSpeed[axis & 1]; }
    std::int32_t GetDragMode() const { return mDragMode; }

protected:
    ~LControl() override;
    // The idle step: auto-scroll, size animations, deferred closing, OnIdle.
    NHRESULT OnIdleNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);

    // --- Members, in declaration order ---------------------------------------
    RCPtr<Handler> mNotificationHandlerRCPtr;
    WideString mName;
    RCPtr<LControlDescriptor> mDescriptorRCPtr;
    RCPtr<LLayoutDescriptor> mLayoutRCPtr;
    bool mLayoutFollowsParent = true;
    bool mHasSizeLimits = true;
    RectT<double> mBounds;
    PointT<double> mScrollOffset;
    std::int32_t mNonClippingCount = 0;
    RCPtr<LConditionsParam> mConditionsParam;
    bool mHasFocus = false;
    bool mContainsFocus = false;
    bool mMouseOver = false;
    bool mCaptured = false;
    bool mLeftButtonDown = false;
    bool mMiddleButtonDown = false;
    bool mRightButtonDown = false;
    bool mLeftDrag = false;
    bool mMiddleDrag = false;
    bool mRightDrag = false;
    bool mForcedHover = false;
    bool mExcludedFromHitTest = false;
    RCPtr<LMouseButtonParam> mLastLeftMouseDown;
    PointT<double> mDragStart;
    PointT<double> mDragParentScroll;
    std::int32_t mDragMode = 0;
    std::int32_t mDragAxes = 0;
    PointT<double> mDragStartSize;
    RectT<double> mDragOrigin;
    bool mDragRestoreClip = false;
    bool mDragXWasFixed = false;
    bool mDragYWasFixed = false;
    RCPtr<LControl> mDropTarget;
    PointT<double> mDragOffset;
    std::int32_t mDragThreshold = 1;
    bool mInDragStep = false;
    std::uint32_t mMoveTime = 0;
    std::uint32_t mPreviousMoveTime = 0;
    double mValue = 0.0;
    double mMinValue = 0.0;
    double mMaxValue = 0.0;
    std::int32_t mScaleType = 0;
    std::vector<RCPtr<LLook>> mLooks;
    std::vector<float> mLookWeights;
    float mAlpha = 1.0f;
    RCPtr<LControl> mParentRCPtr;
    RCPtr<LRootWindow> mRootWindowRCPtr;
    RCPtr<LStringTable> mStringTableRCPtr;
    bool mWantsTab = false;
    HotKeyMap mHotKeys;
    bool mNotFocusable = true;
    bool mFocusScope = false;
    bool mLabelScrolls = false;
    bool mFontInheritsFromParent = false;
    struct FontRequest {
        bool familyFromBase = false;
        bool sizeFromBase = false;
        bool styleFromBase = false;
        bool sizeRelative = false;
        float sizeFactor = 1.0f;
    } mFontRequest;
    RCPtr<LFont> mFontRCPtr;
    std::int32_t mXOverflow = 0;
    std::int32_t mYOverflow = 0;
    WideString mText;
    RCPtr<LMenuDescriptor> mContextMenuRCPtr;
    RCPtr<LNotificationReceiver> mMenuTargetRCPtr;
    WideString mToolTipText;
    bool mUseParentToolTip = false;
    bool mCreated = false;
    bool mInLayout = false;
    std::int32_t mIdleCount = 0;
    bool mGrowing[2] = {false, false};
    bool mShrinking[2] = {false, false};
    std::uint32_t mGrowTime[2] = {0, 0};
    std::uint32_t mShrinkTime[2] = {0, 0};
    bool mAutoScrolling[2] = {false, false};
    double mAutoScrollTime[2] = {0.0, 0.0};
    double mAutoScrollSpeed[2] = {0.0, 0.0};
    double mAutoScrollMin[2] = {0.0, 0.0};
    double mAutoScrollMax[2] = {0.0, 0.0};
    RCPtr<LControl> mAutoScrollDragTarget[2];
    std::uint32_t mCaptureTime = 0;
    std::uint32_t mReleaseTime = 0;
    bool mAutoScrollActive[2] = {false, false};
    PointT<double> mDragVelocity;
    double mAutoScrollDeceleration = 1000.0;
    CursorHandle mCursor = 0;
    CursorHandle mSavedCursor = 0;
    std::vector<RCPtr<LControl>> mPendingClose;
    RCPtr<LMenuItemUpdater> mMenuItemUpdaterRCPtr;
    RCPtr<LNotificationCenter> mNotificationQueue;
    ChildControlList mChildren;
    // The render cache is never turned on in this framework.
    bool mRenderCached = false;
    // Set by a control that must hear of every area its children invalidate
    // (the graph redraws its lines through its points): their
    // InvalidateInParent then calls its OnChildInvalidated.
    bool mHearsChildInvalidation = false;
    bool mBoundsChanging = false;
    RectT<double> mChangingClientRect;
    // This control's position in its parent's insertion order, kept by the
    // parent's list so that a re-layout never searches for it.
    std::uint32_t mChildIndex = 0;
    // Set while this control lays out its later children one after another.
    bool mSiblingPassActive = false;
    // Numbers the passes in which this control re-lays out its children
    // after a resize; a child laid out by a sibling pass during the current
    // one is not laid out again.
    std::uint32_t mChildPass = 0;
    std::uint32_t mLaidOutInPass = 0;
    // Where the sibling a layout reference named was found last; checked
    // before the name index.
    mutable std::uint32_t mNamedSiblingHint = 0;

private:
    friend class ChildControlList;
    bool FocusableWithin(bool parentNotFocusable) const;
    bool FocusGateOpen() const;
    bool AnyChildFocusable() const;
    bool FocusScopeAllows() const;
    KWRESULT CreateStep(const RCPtr<LControlDescriptor>& descriptor, const RCPtr<LRootWindow>& rootWindow);
    void MarkCreated() { mCreated = true; }
    void AbandonCreation();
    void AttachToParent(const RCPtr<LControl>& parent);
    // A reference from this control to another of its tree (a drop target)
    // counts as an internal reference of the target.
    static void HoldTreeReference(RCPtr<LControl>& slot, LControl* target);
    static void DropTreeReference(RCPtr<LControl>& slot);
    // Drops what a control holds of other controls and of the idle
    // notification, in the whole subtree, before it is torn down.
    void ReleaseTransientState();
    void RecomputeLayoutFlags();
    void PaintChildRuns(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                        std::vector<RCPtr<LControl>>& nonClipping, std::uint32_t lookIndex);
    void RelayoutLaterSiblings();
    // A top control whose descriptor was applied again: the native window
    // is fitted to the control's new size (or to what AdjustRootWindowRect
    // makes of it).
    void FitRootWindow();

    void AutoScrollStep(std::int32_t axis);
    KWRESULT ReplaceTextForRelayout();
};

template <class T>
RCPtr<LControl>& LControl::Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor, const RCPtr<LRootWindow>& rootWindow)
{
    RCPtr<LControl> control(new T(parent, ControlNameOf(descriptor)));
    try {
        control->CreateStep(descriptor, rootWindow);
    } catch (...) {
        // Nothing of a tree that failed to build stays attached.
        control->AbandonCreation();
        throw;
    }
    out = control;
    return out;
}

} // namespace KW
