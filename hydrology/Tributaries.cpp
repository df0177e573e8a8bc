#include "hydrology/Tributaries.h"

#include <cmath>

#include "hydrology/AlignmentPlanObjects.h"

namespace hydrology {

void CTributary::RemovePoint(int i)
{
    if (i < 0 || i >= GetPointCount()) return;
    m_points.erase(m_points.begin() + i);
}

int CTributary::FindPoint(double x, double y) const
{
    for (int i = 0; i < GetPointCount(); ++i) {
        const TributaryPt& p = m_points[static_cast<size_t>(i)];
        if (std::fabs(p.x - x) < 0.001 && std::fabs(p.y - y) < 0.001) return i;
    }
    return -1;
}

int CTributary::CreateAllwayOutlet(CBrantlowDoc& doc) const
{
    if (!m_selected) return -1;
    std::vector<double> X, Y;
    X.reserve(m_points.size());
    Y.reserve(m_points.size());
    for (const TributaryPt& p : m_points) {
        X.push_back(p.x);
        Y.push_back(p.y);
    }
    return CreateOutletAlongLine(doc, X, Y);
}

CTributary* CTributaryList::GetAt(int i) const
{
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(i)].get();
}

void CTributaryList::Add(std::unique_ptr<CTributary> tributary)
{
    if (tributary) m_items.push_back(std::move(tributary));
}

std::unique_ptr<CTributary> CTributaryList::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount()) return nullptr;
    std::unique_ptr<CTributary> out = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    return out;
}

int CTributaryList::ClearSelections()
{
    for (auto& t : m_items) t->ClearSelection();
    return GetCount();
}

int CTributaryList::CreateAllwayOutlets(CBrantlowDoc& doc) const
{
    int made = 0;
    for (const auto& t : m_items)
        if (t->CreateAllwayOutlet(doc) >= 0) ++made;
    return made;
}

}  // namespace hydrology
