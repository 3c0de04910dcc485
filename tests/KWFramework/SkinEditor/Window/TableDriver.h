#pragma once

// Driving a table of the skin editor (an LMultiColumnListBox) in a real
// window with input queued as SDL delivers it, and reading back what its
// columns show. Each function finds the window through the table's root
// window. GUI thread only.

#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "Support/EditorDriver.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace EditorTest {

// The SDL window of the table.
inline std::uint32_t TableWindow(const KW::LMultiColumnListBox& table)
{
    const KW::RCPtr<KW::LRootWindow>& root = table.GetRootWindow();
    return root ? TestSupport::SdlWindowId(*root) : 0;
}

// Runs the window until the input queued so far has had the effect (true)
// or the time is up (false).
template <class Condition>
bool Until(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return TestSupport::RunUntil([&] { return static_cast<bool>(condition()); }, timeout);
}

// The part of the table that shows: its client area, in the window's client
// coordinates.
inline KW::RectT<double> ShownPart(const KW::LMultiColumnListBox& table)
{
    const KW::RectT<double> r = TestSupport::ClientRectOf(&table);
    const KW::RectT<double> client = const_cast<KW::LMultiColumnListBox&>(table).GetLookClientRect(-1);
    return {r.x + client.x, r.y + client.y, client.width, client.height};
}

inline bool Inside(const KW::RectT<double>& inner, const KW::RectT<double>& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

inline std::string RectText(const KW::RectT<double>& r)
{
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

// The row is drawn whole in every column: a row control shows it, and its
// rectangle lies inside its column and inside the part of the table that
// shows.
inline ::testing::AssertionResult RowDrawnWhole(const KW::LMultiColumnListBox& table, std::uint32_t row)
{
    const KW::RectT<double> shown = ShownPart(table);
    for (std::uint32_t k = 0; k < table.GetColumnCount(); ++k) {
        const KW::RCPtr<KW::LListBox> column = table.GetColumn(k);
        const std::int32_t position = column->GetItemControlIndex(row);
        if (position < 0)
            return ::testing::AssertionFailure()
                   << "row " << row << " has no row control in column " << k << " (top row "
                   << column->GetScrollOffset().y / std::max(1, column->GetRowHeight()) << ")";
        const KW::RCPtr<KW::LListBoxItem> item = column->GetItemControl(position);
        const KW::RectT<double> r = TestSupport::ClientRectOf(item.Get());
        const KW::RectT<double> c = TestSupport::ClientRectOf(column.Get());
        if (!item->IsShowing(true) || !Inside(r, c) || !Inside(r, shown))
            return ::testing::AssertionFailure() << "row " << row << " in column " << k << " at " << RectText(r)
                                                 << ", its column at " << RectText(c)
                                                 << ", the table's shown part at " << RectText(shown);
    }
    return ::testing::AssertionSuccess();
}

// The middle of a column's part that shows.
inline KW::PointT<int> OverColumn(const KW::LMultiColumnListBox& table, std::uint32_t column)
{
    const KW::RectT<double> c = TestSupport::ClientRectOf(table.GetColumn(column).Get());
    const KW::RectT<double> shown = ShownPart(table);
    const double bottom = std::min(c.y + c.height, shown.y + shown.height);
    return {static_cast<int>(c.x + c.width / 2), static_cast<int>((c.y + bottom) / 2)};
}

// The row control that shows an item in a column; null when none does.
inline KW::LListBoxItem* CellRow(const KW::LMultiColumnListBox& table, std::uint32_t column, std::uint32_t item)
{
    const KW::RCPtr<KW::LListBox> list = table.GetColumn(column);
    return list ? list->GetItemControl(list->GetItemControlIndex(item)).Get() : nullptr;
}

// Whether any row of any column shows its editor.
inline bool AnyEditorShowing(const KW::LMultiColumnListBox& table)
{
    for (std::uint32_t k = 0; k < table.GetColumnCount(); ++k) {
        const KW::RCPtr<KW::LListBox> list = table.GetColumn(k);
        for (std::uint32_t p = 0; p < list->GetRowCount(); ++p)
            if (list->GetItemControl(static_cast<std::int32_t>(p))->IsEditorShowing())
                return true;
    }
    return false;
}

// The item the first column shows at its top.
inline std::uint32_t TopRow(const KW::LMultiColumnListBox& table)
{
    return table.GetColumn(0)->GetTopItem();
}

// A point of a row of a column, dx pixels from its left, half-way down,
// away from a number editor's buttons.
inline KW::PointT<int> CellPoint(const KW::LMultiColumnListBox& table, std::uint32_t column, std::uint32_t item,
                                 int dx = 12)
{
    const KW::LListBoxItem* row = CellRow(table, column, item);
    if (row == nullptr)
        return {-1, -1};
    const KW::RectT<double> r = TestSupport::ClientRectOf(row);
    return {static_cast<int>(r.x) + dx, static_cast<int>(r.y + r.height / 2)};
}

// Clicks in a row of a column, away from a number editor's buttons.
inline void ClickCell(const KW::LMultiColumnListBox& table, std::uint32_t column, std::uint32_t item)
{
    ASSERT_NE(CellRow(table, column, item), nullptr) << "item " << item << " shows in column " << column;
    const KW::PointT<int> at = CellPoint(table, column, item);
    TestSupport::PushClick(TableWindow(table), at.x, at.y);
}

// A key pressed and released that many times.
inline void PushKeys(std::uint32_t sdlWindow, SDL_Keycode key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        TestSupport::PushKey(sdlWindow, key);
}

} // namespace EditorTest
