#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// A cursor as the window system knows it; 0 stands for the application's
// default cursor.
using CursorHandle = std::intptr_t;
// A native window, opaque to the framework.
using WindowHandle = std::uintptr_t;

// What a root window and its controls may ask of the native window behind
// it. The window owns the root window and outlives it; the root window keeps
// a plain pointer that it forgets when it releases its references.
// Operations that need a native window answer E_FAIL without one; results
// are 0 on success. Rectangles are {x, y, width, height}; client
// coordinates start at the client area's top-left corner. GUI thread only.
class IWindowOSServices {
public:
    virtual KWRESULT SetWindowText(const WideString& text) = 0;
    virtual KWRESULT InvalidateAll() = 0;
    virtual KWRESULT InvalidateRect(const RectT<int>& rect) = 0;
    // The client area: its origin and size. The out rectangle is left as it
    // was when the window cannot answer.
    virtual KWRESULT GetClientRect(RectT<int>& rect) = 0;
    virtual KWRESULT ScreenToClient(PointT<int>& out, const PointT<int>& point) = 0;
    virtual KWRESULT ClientToScreen(PointT<int>& out, const PointT<int>& point) = 0;
    // Places the client area at the screen rectangle.
    virtual KWRESULT SetWindowRect(const RectT<int>& clientRect) = 0;
    // Whether the window was visible before.
    virtual bool ShowWindow(std::int32_t showCommand) = 0;
    virtual KWRESULT RedrawWindow() = 0;
    virtual KWRESULT BringWindowToTop() = 0;
    virtual KWRESULT SetTopMost(bool topMost) = 0;
    virtual KWRESULT EndModal(KWRESULT result) = 0;
    virtual KWRESULT RunModalLoop() = 0;
    virtual bool IsInModalLoop() = 0;
    virtual bool IsActive() = 0;
    virtual bool HasFocus() = 0;
    virtual KWRESULT SetFocus() = 0;
    // The cursor shown before.
    virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
    // The pointer in client coordinates.
    virtual PointT<int> GetCursorPos() = 0;
    // The buttons held: 1 left, 2 middle, 4 right.
    virtual std::int32_t GetMouseButtonState() = 0;
    virtual WindowHandle GetWindowHandle() = 0;
    virtual WindowHandle GetParent() = 0;
    virtual KWRESULT SetTextInputState(bool active, bool focused, const WideString& value) = 0;
    virtual KWRESULT GetDpi(std::int32_t& dpiX, std::int32_t& dpiY) = 0;

protected:
    ~IWindowOSServices() = default;
};

} // namespace KW
