// What the lists of named alignments (all-way outlets, all-way stops, bank
// alignments) share: an ordered array of owned objects, the current index
// (-1: none; it may lie outside the list, so every operation on the current
// object tests it), picking, node dragging, drawing, and the list stream of
// names with one stream per object, named by the object, kept by the rule
// of document/NamedObjectList.h.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/NamedObjectList.h"
#include "hydrology/Alignment.h"

namespace platform {
class Storage;
}

namespace hydrology {

// A list's objects as the named-object list sees them. T reads itself from
// its stream's bytes (ReadStream) and writes its stream (Save).
template <typename T>
class AlignmentObjects : public document::NamedObjects {
public:
    explicit AlignmentObjects(std::vector<std::unique_ptr<T>>& items) : m_items(items) {}
    std::size_t Count() const override { return m_items.size(); }
    const void* Id(std::size_t i) const override { return m_items[i].get(); }
    std::string& Name(std::size_t i) override { return m_items[i]->name; }
    document::ObjectRead Append(platform::Storage&, const std::string&,
                                std::span<const std::uint8_t> bytes) override
    {
        auto item = std::make_unique<T>();
        const document::ObjectRead read = item->ReadStream(bytes);
        if (read != document::ObjectRead::Unreadable) m_items.push_back(std::move(item));
        return read;
    }
    void RemoveLast() override { m_items.pop_back(); }
    void MoveLast(std::size_t to) override { document::MoveLastTo(m_items, to); }
    bool Write(platform::Storage& storage, std::size_t i) override
    {
        return m_items[i]->Save(storage, m_items[i]->name);
    }

private:
    std::vector<std::unique_ptr<T>>& m_items;
};

}  // namespace hydrology

// T is the list's object (an alignment with a name); DragMode the plan
// view's drag mode while one of its nodes is dragged; ClearOthersOnLine
// whether selecting one by its line clears the others' selected flags.
template <typename T, int DragMode, bool ClearOthersOnLine>
class CAlignmentList {
public:
    static constexpr int kDragMode = DragMode;

    explicit CAlignmentList(const document::NamedObjectKind& kind) : list(kind) {}
    CAlignmentList(const CAlignmentList&) = delete;
    CAlignmentList& operator=(const CAlignmentList&) = delete;

    // ---- job file
    // Reads the list and every object it names; what cannot be read is told
    // and kept until the user agrees to replace it.
    void Load(platform::Storage& storage)
    {
        items.clear();
        current = -1;
        hydrology::AlignmentObjects<T> objects(items);
        list.Load(storage, objects);
        if (!list.ListedNames().empty()) current = 0;
    }
    // False when a stream could not be written (told).
    bool Save(platform::Storage& storage)
    {
        hydrology::AlignmentObjects<T> objects(items);
        return list.Save(storage, objects);
    }
    // The job's elements the list names, and objects found under no list's
    // name (see CJobPartObject).
    void NamedStreams(std::vector<std::string>& names) const { list.NamedStreams(names); }
    void TakeUnlisted(platform::Storage& storage, std::vector<std::string>& streams)
    {
        hydrology::AlignmentObjects<T> objects(items);
        list.TakeUnlisted(storage, objects, streams);
        if (current < 0 && !items.empty()) current = 0;
    }
    const document::NamedObjectList& GetList() const { return list; }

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
    std::vector<std::unique_ptr<T>> items;
    document::NamedObjectList list;
};
