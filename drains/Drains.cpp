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

std::string Lower(const std::string& s)
{
    return core::LowerAscii(s);
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return Lower(n) == Lower(name); });
}

// Copies a drain's template usage stream to the drain's new name.
void CopyUsage(platform::Storage& job, const std::string& from, const std::string& to)
{
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) return;
    auto source = storage->OpenStream(TemplateUsageStreamName(from));
    const std::string target = TemplateUsageStreamName(to);
    if (!source || !document::IsStorableName(target) || storage->HasElement(target)) return;
    if (auto copy = storage->CreateStream(target)) copy->Assign(ReadStreamBytes(*source));
}

}  // namespace

bool CDrains::HasCurrent() const
{
    return m_Current >= 0 && m_Current < GetCount();
}

CDrain* CDrains::GetCurrent()
{
    return HasCurrent() ? m_Drains[static_cast<std::size_t>(m_Current)].get() : nullptr;
}

int CDrains::Add(std::unique_ptr<CDrain> drain)
{
    m_Drains.push_back(std::move(drain));
    m_Current = GetCount() - 1;
    return m_Current;
}

bool CDrains::ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names)
{
    names.clear();
    try {
        auto ar = ArchiveReader::View(bytes);
        ar.ReadInt32();  // version
        const std::uint32_t n = ar.ReadCount(1);
        for (std::uint32_t i = 0; i < n; ++i) names.push_back(ar.ReadString());
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> CDrains::WriteListBytes(const std::vector<std::string>& names)
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteCount(names.size());
    for (const std::string& n : names) ar.WriteString(n);
    return ar.TakeData();
}

void CDrains::LoadFromStorage(platform::Storage& job)
{
    m_Drains.clear();
    m_Current = -1;
    m_ownStreams.clear();
    m_listed.clear();
    m_held.clear();
    m_listDamaged = false;
    m_replaceDamaged = -1;

    auto stream = job.OpenStream(kListStream);
    if (!stream) return;
    std::vector<std::string> names;
    m_listDamaged = !ReadListBytes(ReadStreamBytes(*stream), names);
    m_listed = names;

    std::vector<std::string> damaged, missing;
    for (const std::string& n : names) {
        auto drain = std::make_unique<CDrain>();
        bool bad = false;
        if (!drain->LoadFromStorage(job, n, &bad)) {
            // Data that is there but no drain's stream stays in the job.
            if (document::IsObjectStreamName(n) && job.HasElement(n))
                m_held.push_back(n);
            else
                missing.push_back(n.empty() ? std::string("\"\"") : n);
            continue;
        }
        m_ownStreams.push_back(n);
        if (bad) damaged.push_back(n);
        m_Drains.push_back(std::move(drain));
    }
    if (!names.empty()) m_Current = 0;

    platform::Prompt& prompt = platform::CurrentPrompt();
    if (m_listDamaged) prompt.Message(kListDamaged);
    if (!damaged.empty()) prompt.Message(core::Format(kDamaged, JoinNames(damaged)));
    if (!m_held.empty()) prompt.Message(core::Format(kUnreadable, JoinNames(m_held)));
    if (!missing.empty()) prompt.Message(core::Format(kMissing, JoinNames(missing)));
}

bool CDrains::SaveToStorage(platform::Storage& job)
{
    m_lastSaveFailed = false;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const bool damage =
        m_listDamaged || !m_held.empty() ||
        std::any_of(m_Drains.begin(), m_Drains.end(), [](const auto& d) { return d->IsDamaged(); });
    if (damage && m_replaceDamaged < 0)
        m_replaceDamaged = prompt.Question(kReplaceDamaged, platform::QuestionButtons::YesNo,
                                           platform::Answer::No) == platform::Answer::Yes
                               ? 1
                               : 0;
    const bool keepStored = damage && m_replaceDamaged == 0;
    if (!keepStored) {
        for (auto& d : m_Drains) d->AllowReplaceStored();
        m_listDamaged = false;
        m_held.clear();
    }

    // The names the drains' streams go under: each may replace only this
    // collection's own streams, once. Kept damaged drains claim theirs
    // first; a name another drain has already gets a new one, and so does a
    // name that cannot be the drain's own stream.
    std::vector<std::string> own = m_ownStreams;
    own.insert(own.end(), m_held.begin(), m_held.end());
    document::ObjectStreamNames streams(job, own);
    for (const std::string& n : m_held) streams.Claim(n);
    for (auto& d : m_Drains)
        if (d->IsDamaged()) streams.Claim(d->m_Name);
    std::vector<std::size_t> duplicates, refused;
    {
        std::set<std::string> seen;
        for (std::size_t i = 0; i < m_Drains.size(); ++i) {
            CDrain& d = *m_Drains[i];
            const bool again = !seen.insert(Lower(d.m_Name)).second;
            if (d.IsDamaged()) continue;
            if (streams.Claim(d.m_Name)) continue;
            (again && document::IsObjectStreamName(d.m_Name) ? duplicates : refused).push_back(i);
        }
    }
    auto fresh = [&](std::size_t i) {
        for (std::size_t k = i;; k += m_Drains.size()) {
            const std::string name = "drain_" + std::to_string(k);
            if (streams.Claim(name)) return name;
        }
    };
    if (!duplicates.empty()) prompt.Message(kNotUnique);
    auto rename = [&](std::size_t i, const std::string& name) {
        CopyUsage(job, m_Drains[i]->m_Name, name);
        m_Drains[i]->m_Name = name;
    };
    for (std::size_t i : duplicates) rename(i, fresh(i));
    for (std::size_t i : refused) {
        const std::string name = fresh(i);
        prompt.Message(core::Format(kBadStreamName, m_Drains[i]->m_Name, name));
        rename(i, name);
    }

    std::vector<std::string> names;
    for (const auto& d : m_Drains) names.push_back(d->m_Name);
    names.insert(names.end(), m_held.begin(), m_held.end());
    bool ok = true;
    if (keepStored && m_listDamaged) {
        // The damaged list stays; drains it does not name cannot be saved.
        std::vector<std::string> unlisted;
        for (const std::string& n : names)
            if (!Contains(m_listed, n)) unlisted.push_back(n);
        if (!unlisted.empty()) {
            prompt.Message(core::Format(kUnlisted, JoinNames(unlisted)));
            ok = false;
        }
    } else {
        const auto bytes = WriteListBytes(names);
        auto list = job.CreateStream(kListStream);
        if (!list || list->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
            prompt.Message(core::Format(kCannotWrite, kListStream));
            ok = false;
        }
        m_listed = names;
    }
    for (auto& d : m_Drains)
        if (!d->SaveToStorage(job, d->m_Name)) {
            prompt.Message(core::Format(kCannotWrite, d->m_Name));
            ok = false;
        }
    for (const std::string& n : names)
        if (!Contains(m_ownStreams, n)) m_ownStreams.push_back(n);
    m_lastSaveFailed = !ok;
    return ok;
}

bool CDrains::DeleteDrain(platform::Storage& job, int index, bool ask)
{
    if (index < 0 || index >= GetCount()) return false;
    if (!m_Drains[static_cast<std::size_t>(index)]->DeleteFromStorage(job, ask)) return false;
    m_Drains.erase(m_Drains.begin() + index);
    return true;
}

bool CDrains::DeleteCurrent(platform::Storage& job, bool ask)
{
    if (!HasCurrent()) return false;
    const bool deleted = DeleteDrain(job, m_Current, ask);
    if (deleted) m_Current = 0;
    return deleted;
}

std::string CDrains::MakeUniqueName() const
{
    std::string name;
    // The last drain is the one being added; it is left out.
    const std::size_t others = m_Drains.empty() ? 0 : m_Drains.size() - 1;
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
    const int index = Add(std::move(drain));
    d.m_Name = MakeUniqueName();
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<std::size_t> keep;
    if (n >= 2)
        Simplify(x, y, 0, n - 1, 1.0, keep);
    else if (n == 1)
        keep.push_back(0);
    if (n > 0) keep.push_back(n - 1);
    d.m_NodeX.clear();
    d.m_NodeY.clear();
    for (std::size_t i : keep) {
        d.m_NodeX.push_back(x[i]);
        d.m_NodeY.push_back(y[i]);
    }
    // A node closer than 0.005 to the one after it goes (the earlier one).
    for (std::size_t i = 1; i < d.m_NodeX.size();) {
        if (PointDistance(d.m_NodeX[i - 1], d.m_NodeY[i - 1], d.m_NodeX[i], d.m_NodeY[i]) < 0.005) {
            d.m_NodeX.erase(d.m_NodeX.begin() + static_cast<long>(i - 1));
            d.m_NodeY.erase(d.m_NodeY.begin() + static_cast<long>(i - 1));
        } else {
            ++i;
        }
    }
    d.m_NodeSelected.assign(d.m_NodeX.size(), 0);
    d.m_CorridorWidth = corridorWidth;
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
    if (hit && !add)
        for (std::size_t i = 0; i < m_Drains.size(); ++i)
            if (static_cast<int>(i) != m_Current) m_Drains[i]->m_Selected = 0;
    return hit;
}

bool CDrains::PickNode(CDrainView& view, int x, int y)
{
    bool hit = false;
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
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->EditNodeAt(view, x, y)) {
            changed = true;
            m_Current = static_cast<int>(i);
        }
    return changed;
}

void CDrains::OnMouseMove(CDrainView& view, int x, int y)
{
    if (!HasCurrent()) return;
    for (auto& d : m_Drains)
        if (d->OnMouseMove(view, x, y)) return;
}

void CDrains::OnLButtonUp(CDrainView& view, int x, int y)
{
    CDrain* d = GetCurrent();
    if (!d) return;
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
    for (const auto& d : m_Drains)
        if (d->m_Selected != 1) d->Draw(canvas, transform, printing);
    for (const auto& d : m_Drains)
        if (d->m_Selected == 1) d->Draw(canvas, transform, printing);
}

void CDrains::RecalculateSelected(CDrainView& view)
{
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
    m_Current = current;
}

bool CDrains::GetTemplate(DrainTemplate& t)
{
    CDrain* d = GetCurrent();
    if (!d) return false;
    d->GetTemplate(t);
    return true;
}

}  // namespace drains
