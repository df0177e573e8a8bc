// What the lists of named alignments (all-way outlets, all-way stops) share:
// an ordered array of owned objects, the current index (-1: none; it may lie
// outside the list, so every operation on the current object tests it),
// picking, node dragging, drawing, the list stream of names and the cure of
// repeated names before the objects' streams, named by the objects, are
// written.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hydrology/Alignment.h"

namespace platform {
class Storage;
}

namespace hydrology {

// The bytes of a stream; false when it does not exist.
bool ReadStream(platform::Storage& storage, const std::string& name,
                std::vector<std::uint8_t>& bytes);
// Creates or replaces the stream; false when it cannot be written.
bool WriteStream(platform::Storage& storage, const std::string& name,
                 const std::vector<std::uint8_t>& bytes);
// The names of a list stream (version, then the names); the names read
// before any damage stand; none when the stream is absent. *complete (when
// given) is false when the stream exists but does not hold a whole list.
std::vector<std::string> ReadNames(platform::Storage& storage, const std::string& stream,
                                   bool* complete = nullptr);
// Version 1 and the names.
bool WriteNames(platform::Storage& storage, const std::string& stream,
                const std::vector<std::string>& names);
// Gives each name that repeats an earlier one or one of `taken` (ignoring
// case) prefix + its position (stepping on by the count while that is taken
// too), so that the other names stay as they are.
void RenameRepeated(std::vector<std::string*> names, const std::string& prefix,
                    std::set<std::string> taken);
// "a, b, c".
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace hydrology

// T is the list's object (an alignment with a name); DragMode the plan
// view's drag mode while one of its nodes is dragged; ClearOthersOnLine
// whether selecting one by its line clears the others' selected flags.
template <typename T, int DragMode, bool ClearOthersOnLine>
class CAlignmentList {
public:
    static constexpr int kDragMode = DragMode;

    CAlignmentList() = default;
    CAlignmentList(const CAlignmentList&) = delete;
    CAlignmentList& operator=(const CAlignmentList&) = delete;

    int GetCount() const { return static_cast<int>(items.size()); }
    int GetCurrentIndex() const { return current; }
    void SetCurrent(int i) { current = i; }
    bool IsCurrentValid() const { return !items.empty() && current >= 0 && current < GetCount(); }
    T* GetCurrent()
    {
        return IsCurrentValid() ? items[static_cast<std::size_t>(current)].get() : nullptr;
    }
    const T* GetCurrent() const
    {
        return IsCurrentValid() ? items[static_cast<std::size_t>(current)].get() : nullptr;
    }

    // Asks before deleting the current object's marked nodes.
    bool DeleteSelectedNodes()
    {
        T* item = GetCurrent();
        return item && item->DeleteSelectedNodes();
    }

    // Every object under the point becomes current in turn: the last stays.
    bool HitTestNodes(const planview::ViewConversion& view, int x, int y)
    {
        bool any = false;
        for (int i = 0; i < GetCount(); ++i)
            if (items[static_cast<std::size_t>(i)]->HitTestNodes(view, x, y)) {
                current = i;
                any = true;
            }
        return any;
    }
    bool HitTestLines(const planview::ViewConversion& view, int x, int y)
    {
        bool any = false;
        for (int i = 0; i < GetCount(); ++i)
            if (items[static_cast<std::size_t>(i)]->HitTestLine(view, x, y)) {
                current = i;
                any = true;
            }
        if (ClearOthersOnLine && any)
            for (int i = 0; i < GetCount(); ++i)
                if (i != current) items[static_cast<std::size_t>(i)]->selected = false;
        return any;
    }
    bool IsCurrentSelected() const
    {
        const T* item = GetCurrent();
        return item && item->selected;
    }
    // True when a node or edge moved (the drag mode is set, the view redraws).
    bool OnMouseMove(const planview::ViewConversion& view, int x, int y)
    {
        T* item = GetCurrent();
        if (!item || !item->Drag(view, x, y)) return false;
        dragMode = kDragMode;
        return true;
    }
    // True when a drag ended.
    bool OnLButtonUp()
    {
        T* item = GetCurrent();
        if (!item) return false;
        if (dragMode == kDragMode) dragMode = 0;
        return item->EndDrag();
    }
    void ClearSelections()
    {
        for (auto& item : items) item->ClearSelection();
    }
    void Draw(platform::Canvas& canvas, const Matrix3x2D& transform) const
    {
        for (const auto& item : items) item->Draw(canvas, transform);
    }
    void GetNames(std::vector<std::string>& names) const
    {
        for (const auto& item : items) names.push_back(item->name);
    }

    int current = -1;
    int dragMode = 0;

protected:
    // Removes the current object; the current index becomes 0.
    void EraseCurrent()
    {
        items.erase(items.begin() + current);
        current = 0;
    }
    void CureRepeatedNames(const std::string& prefix, std::set<std::string> taken = {})
    {
        std::vector<std::string*> names;
        for (auto& item : items) names.push_back(&item->name);
        hydrology::RenameRepeated(names, prefix, std::move(taken));
    }

    std::vector<std::unique_ptr<T>> items;
};
