// The drain collection: the current drain, the "drains" stream with the
// drains' own streams, and deleting.
#include "drains/Drains.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Geometry.h"
#include "core/Text.h"
#include "drains/DrainView.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drains {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Case is folded on one side only in MakeUniqueName, because the candidates there are already in
// lower case.
std::string Lower(const std::string& s)
{
    return core::LowerAscii(s);
}

// Copies a drain's template usage stream to the drain's new name.
void CopyUsage(platform::Storage& job, const std::string& from, const std::string& to)
{
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) return;
    auto source = storage->OpenStream(TemplateUsageStreamName(from));
    const std::string target = TemplateUsageStreamName(to);
    // A usage stream already stored under the new name is kept, and a name that cannot be a stream
    // is skipped. The source stays where it is.
    if (!source || !document::IsStorableName(target) || storage->HasElement(target)) return;
    if (auto copy = storage->CreateStream(target)) copy->Assign(ReadStreamBytes(*source));
}

// The wording, stream name and versions the general named-object list works with for drains.
// Designated initializers must follow the order in which the members are declared.
const document::NamedObjectKind kDrainList{
    .listStream = kListStream,
    .listVersion = CDrains::kStreamVersion,
    .objectVersion = CDrain::kStreamVersion,
    .one = "drain",
    .many = "drains",
    .list = "drain list",
    .stem = "drain_",
    .question = kReplaceDamaged,
    .notUniqueId = kNotUnique,
};

// The drains as the named-object list sees them.
class DrainObjects : public document::NamedObjects {
public:
    // Holds only a reference to the collection's vector, so the adapter is made afresh for each
    // list operation and must not outlive the collection.
    explicit DrainObjects(std::vector<std::unique_ptr<CDrain>>& drains) : m_drains(drains) {}
    std::size_t Count() const override { return m_drains.size(); }
    // The drain's address serves as its identity: it stays the same when the vector grows or is
    // reordered, while an index would not.
    const void* Id(std::size_t i) const override { return m_drains[i].get(); }
    // A reference, so that a new name given through it is the drain's own name at once.
    std::string& Name(std::size_t i) override { return m_drains[i]->m_Name; }
    // The drain is added even when its stream is damaged, keeping what could be read; every call
    // thus adds exactly one drain, which RemoveLast can take back.
    document::ObjectRead Append(platform::Storage&, const std::string& stream,
                                std::span<const std::uint8_t> bytes) override
    {
        auto drain = std::make_unique<CDrain>();
        const CDrain::ReadResult read = drain->ReadStream(bytes, stream);
        m_drains.push_back(std::move(drain));
        return read == CDrain::ReadResult::Damaged ? document::ObjectRead::Damaged
                                                   : document::ObjectRead::Complete;
    }
    void RemoveLast() override { m_drains.pop_back(); }
    void MoveLast(std::size_t to) override { document::MoveLastTo(m_drains, to); }
    bool Write(platform::Storage& storage, std::size_t i) override
    {
        return m_drains[i]->SaveToStorage(storage, m_drains[i]->m_Name);
    }
    void Renamed(platform::Storage& storage, std::size_t i, const std::string& from, bool) override
    {
        // Runs with the drain's new name already in place; only the old one has to be passed in.
        CopyUsage(storage, from, m_drains[i]->m_Name);
    }

private:
    std::vector<std::unique_ptr<CDrain>>& m_drains;
};

}  // namespace

CDrains::CDrains() : m_list(kDrainList) {}

// Checks the index against the list each time, so m_Current may be left stale or past the end by
// other methods without harm to GetCurrent.
bool CDrains::HasCurrent() const
{
    return m_Current >= 0 && m_Current < GetCount();
}

CDrain* CDrains::GetCurrent()
{
    return HasCurrent() ? m_Drains[static_cast<std::size_t>(m_Current)].get() : nullptr;
}

// Growing the vector moves only the pointers, so references to drains, such as the one
// AddDrainFromPoints holds, stay valid.
int CDrains::Add(std::unique_ptr<CDrain> drain)
{
    m_Drains.push_back(std::move(drain));
    m_Current = GetCount() - 1;
    return m_Current;
}

bool CDrains::ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names)
{
    return document::ReadNameList(bytes, kStreamVersion, names);
}

std::vector<std::uint8_t> CDrains::WriteListBytes(const std::vector<std::string>& names)
{
    return document::WriteNameList(kStreamVersion, names);
}

// Replaces the whole collection; pointers to earlier drains are dead afterwards.
void CDrains::LoadFromStorage(platform::Storage& job)
{
    m_Drains.clear();
    m_Current = -1;
    DrainObjects objects(m_Drains);
    m_list.Load(job, objects);
    // Decided by the names listed, not by the drains read; when names were listed but no drain
    // came in, HasCurrent still answers false.
    if (!m_list.ListedNames().empty()) m_Current = 0;
}

void CDrains::TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams)
{
    DrainObjects objects(m_Drains);
    m_list.TakeUnlisted(job, objects, streams);
    // Drains found outside the list get a current one only if there was none; an existing choice
    // is kept.
    if (m_Current < 0 && !m_Drains.empty()) m_Current = 0;
}

bool CDrains::SaveToStorage(platform::Storage& job)
{
    DrainObjects objects(m_Drains);
    // The outcome is kept so that LastSaveFailed can still answer after the call.
    m_lastSaveFailed = !m_list.Save(job, objects);
    return !m_lastSaveFailed;
}

bool CDrains::DeleteDrain(platform::Storage& job, int index, bool ask)
{
    if (index < 0 || index >= GetCount()) return false;
    CDrain& drain = *m_Drains[static_cast<std::size_t>(index)];
    // Copied before the deletion, since the list must forget this name afterwards and the drain
    // itself is destroyed by the erase.
    const std::string stream = drain.GetStreamName();
    // A refusal leaves the list, the drain and the current index as they were.
    if (!drain.DeleteFromStorage(job, ask)) return false;
    if (!stream.empty()) m_list.Forget(stream);
    m_Drains.erase(m_Drains.begin() + index);
    return true;
}

bool CDrains::DeleteCurrent(platform::Storage& job, bool ask)
{
    if (!HasCurrent()) return false;
    const bool deleted = DeleteDrain(job, m_Current, ask);
    // After the last drain is gone, index 0 lies past the empty list and so means no current
    // drain.
    if (deleted) m_Current = 0;
    return deleted;
}

std::string CDrains::MakeUniqueName() const
{
    std::string name;
    // The last drain is the one being added; it is left out.
    const std::size_t others = m_Drains.empty() ? 0 : m_Drains.size() - 1;
    // With other drains named "drain1" and "DRAIN2" the result is "drain3".
    for (int n = 1; n <= 100; ++n) {
        name = "drain" + std::to_string(n);
        bool taken = false;
        for (std::size_t i = 0; i < others && !taken; ++i)
            taken = Lower(m_Drains[i]->m_Name) == name;
        if (!taken) return name;
    }
    return name;
}

namespace {

// Distance of a point from the line through a and b (from a when they meet).
double LineDistance(double px, double py, double ax, double ay, double bx, double by)
{
    // The direction is scaled to length 1 so that t is a true distance along the line. For the
    // line (0,0) to (10,0) and the point (3,4), t is 3 and the remainder (0,4) gives 4. When a and
    // b meet, the direction stays zero, t is 0 and the distance is taken from a.
    double dx = bx - ax, dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) dx /= length, dy /= length;
    const double t = (px - ax) * dx + (py - ay) * dy;
    const double rx = px - ax - t * dx, ry = py - ay - t * dy;
    return std::sqrt(rx * rx + ry * ry);
}

// Douglas-Peucker: the points of [first, last] that stand more than the
// tolerance off the line of their stretch.
void Simplify(const std::vector<double>& x, const std::vector<double>& y, std::size_t first,
              std::size_t last, double tolerance, std::vector<std::size_t>& keep)
{
    // Finds the point farthest off the chord; of equally far ones the first is taken. Neighbouring
    // points have nothing between them, so worst stays 0 and the recursion ends.
    double worst = 0;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = LineDistance(x[i], y[i], x[first], y[first], x[last], y[last]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance) {
        Simplify(x, y, first, at, tolerance, keep);
        // The split point ends the first half and begins the second, so one copy is dropped.
        // Splitting 0 to 4 at 2 gives 0, 2, then 0, then 0, 2, 4. Each call adds at least two
        // entries, so there is one to remove.
        keep.pop_back();
        Simplify(x, y, at, last, tolerance, keep);
    } else {
        keep.push_back(first);
        keep.push_back(last);
    }
}

}  // namespace

int CDrains::AddDrainFromPoints(CDrainView& view, const std::vector<double>& x,
                                const std::vector<double>& y, double corridorWidth)
{
    auto drain = std::make_unique<CDrain>();
    CDrain& d = *drain;
    // Added before it is named, because MakeUniqueName leaves out the last drain. The reference d
    // stays good: the move hands over the pointer, not the drain.
    const int index = Add(std::move(drain));
    d.m_Name = MakeUniqueName();
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<std::size_t> keep;
    if (n >= 2)
        Simplify(x, y, 0, n - 1, 1.0, keep);
    else if (n == 1)
        keep.push_back(0);
    // The last index is already in the list and now stands there twice; the merging below removes
    // the extra node, as its distance is 0. A single point likewise ends up as one node.
    if (n > 0) keep.push_back(n - 1);
    d.m_NodeX.clear();
    d.m_NodeY.clear();
    for (std::size_t i : keep) {
        d.m_NodeX.push_back(x[i]);
        d.m_NodeY.push_back(y[i]);
    }
    // A node closer than 0.005 to the one after it goes (the earlier one).
    for (std::size_t i = 1; i < d.m_NodeX.size();) {
        // Dropping the earlier node keeps the exact end of the polyline. i stays put so the new
        // pair is tested too: nodes at 0, 0.004 and 0.008 along a line leave only 0.008.
        if (PointDistance(d.m_NodeX[i - 1], d.m_NodeY[i - 1], d.m_NodeX[i], d.m_NodeY[i]) < 0.005) {
            d.m_NodeX.erase(d.m_NodeX.begin() + static_cast<long>(i - 1));
            d.m_NodeY.erase(d.m_NodeY.begin() + static_cast<long>(i - 1));
        } else {
            ++i;
        }
    }
    // The flags run parallel to the nodes, so they are sized after the merging.
    d.m_NodeSelected.assign(d.m_NodeX.size(), 0);
    d.m_CorridorWidth = corridorWidth;
    // Comes last, when the nodes and the corridor width are in place.
    d.RebuildStations(view);
    return index;
}

bool CDrains::SelectAt(CDrainView& view, int x, int y, bool add)
{
    bool hit = false;
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->SelectAt(view, x, y)) {
            hit = true;
            m_Current = static_cast<int>(i);
        }
    // Only a hit clears the other drains; a click that meets none leaves their selection alone
    // here. Where several are hit, only the last keeps its mark.
    if (hit && !add)
        for (std::size_t i = 0; i < m_Drains.size(); ++i)
            if (static_cast<int>(i) != m_Current) m_Drains[i]->m_Selected = 0;
    return hit;
}

bool CDrains::PickNode(CDrainView& view, int x, int y)
{
    bool hit = false;
    // Goes on after a hit, so each drain gets the call and the last one hit becomes current.
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->PickNode(view, x, y)) {
            hit = true;
            m_Current = static_cast<int>(i);
        }
    return hit;
}

bool CDrains::EditNodeAt(CDrainView& view, int x, int y)
{
    bool changed = false;
    // As in PickNode, every drain is asked and may be edited by the same click; the last one
    // changed becomes current.
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->EditNodeAt(view, x, y)) {
            changed = true;
            m_Current = static_cast<int>(i);
        }
    return changed;
}

void CDrains::OnMouseMove(CDrainView& view, int x, int y)
{
    // Without a current drain no drain sees the move, although with one all of them are asked, not
    // just the current.
    if (!HasCurrent()) return;
    for (auto& d : m_Drains)
        if (d->OnMouseMove(view, x, y)) return;
}

void CDrains::OnLButtonUp(CDrainView& view, int x, int y)
{
    CDrain* d = GetCurrent();
    if (!d) return;
    // The flag serves for one click and is cleared before the release is passed on. Without a
    // current drain it stays set for a later click.
    if (m_InsertNode) {
        d->InsertNodeAt(view, x, y);
        m_InsertNode = 0;
    }
    d->OnLButtonUp(view, x, y);
}

void CDrains::DeleteSelectedNodes(CDrainView& view)
{
    if (CDrain* d = GetCurrent()) d->DeleteSelectedNodes(view);
}

// The result is the number of drains, not of those that were selected.
int CDrains::ClearSelection()
{
    for (auto& d : m_Drains) d->ClearSelection();
    return GetCount();
}

bool CDrains::IsCurrentSelected() const
{
    return HasCurrent() && m_Drains[static_cast<std::size_t>(m_Current)]->m_Selected;
}

void CDrains::Draw(platform::Canvas& canvas, const Matrix3x2D& transform, bool printing) const
{
    // Both passes test for exactly 1, so a drain with any other value is drawn once, in the first
    // pass.
    for (const auto& d : m_Drains)
        if (d->m_Selected != 1) d->Draw(canvas, transform, printing);
    for (const auto& d : m_Drains)
        if (d->m_Selected == 1) d->Draw(canvas, transform, printing);
}

void CDrains::RecalculateSelected(CDrainView& view)
{
    // The loop moves m_Current, so the test compares with this saved index; against m_Current
    // itself the original current drain could be missed.
    const int current = m_Current;
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->m_Selected || static_cast<int>(i) == current) {
            m_Current = static_cast<int>(i);
            m_Drains[i]->Recalculate(view);
        }
    m_Current = current;
}

void CDrains::RecalculateAll(CDrainView& view)
{
    const int current = m_Current;
    for (std::size_t i = 0; i < m_Drains.size(); ++i) {
        m_Current = static_cast<int>(i);
        m_Drains[i]->Recalculate(view);
    }
    // Puts back the index as it was, also when it named no drain.
    m_Current = current;
}

bool CDrains::GetTemplate(DrainTemplate& t)
{
    CDrain* d = GetCurrent();
    // Without a current drain the caller's template is left untouched.
    if (!d) return false;
    d->GetTemplate(t);
    return true;
}

}  // namespace drains
