// Containment and the other queries of sections and links, and the label
// position cache.

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"

namespace {

// Points this close to an edge, in field units, count as inside for IsPointInPolygon.
constexpr double kEdgeBand = 0.1;

template <class T>
bool Contains(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Accepts points inside the ring and then those within kEdgeBand of an edge. An empty ring
// contains everything, which callers use for sections without an outline. The band covers only
// consecutive points, so the closing edge needs the first point repeated at the end.
bool CField::IsPointInPolygon(const std::vector<double>& X, const std::vector<double>& Y, double x,
                              double y)
{
    const std::size_t n = std::min(X.size(), Y.size());
    if (n == 0) return true;
    if (PointInPolygon(X.data(), Y.data(), static_cast<int>(n), x, y) != 0) return true;
    for (std::size_t i = 1; i < n; ++i) {
        double x1 = X[i - 1], y1 = Y[i - 1], x2 = X[i], y2 = Y[i];
        // Ordering the ends by x, with y carried along, lets the range test use x1 as the lower
        // bound.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (x < x1 - kEdgeBand || x > x2 + kEdgeBand) continue;
        const double yLow = std::min(y1, y2), yHigh = std::max(y1, y2);
        if (y < yLow - kEdgeBand || y > yHigh + kEdgeBand) continue;
        // For a level or upright edge the box test above is already the band test, and leaving
        // here avoids dividing by zero.
        if (x2 - x1 == 0.0 || y2 - y1 == 0.0) return true;
        // The band is measured along y. On an edge from 0, 0 to 10, 5 the line is at 2 where x is
        // 4, so y = 2.05 is accepted and y = 2.2 is not.
        const double yLine = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
        if (yLine - kEdgeBand < y && y < yLine + kEdgeBand) return true;
    }
    return false;
}

bool CField::IsPointInSection(int section, double x, double y) const
{
    // A field without sections is one whole, so this comes before the index check and even section
    // -1 contains the point. A section without links or outline likewise takes in everything.
    if (m_sections.empty()) return true;
    if (section < 0 || section >= GetSectionCount()) return false;
    if (m_sections[static_cast<std::size_t>(section)].empty()) return true;
    std::vector<double> X, Y;
    if (!GetSectionOutline(section, X, Y)) return true;
    return IsPointInPolygon(X, Y, x, y);
}

int CField::HitTestSection(double x, double y) const
{
    // Where sections overlap or share an edge band, the lowest index wins.
    for (int i = 0; i < GetSectionCount(); ++i)
        if (IsPointInSection(i, x, y)) return i;
    return -1;
}

// Stricter than HitTestSection: a section whose outline cannot be made is passed over instead of
// accepting the point, and kEdgeBand is not applied. A section without links still matches at
// once.
int CField::FindSectionContaining(double x, double y) const
{
    for (int i = 0; i < GetSectionCount(); ++i) {
        if (m_sections[static_cast<std::size_t>(i)].empty()) return i;
        std::vector<double> X, Y;
        if (!GetSectionOutline(i, X, Y)) continue;
        if (PointInPolygonArrays(X, Y, x, y) != 0) return i;
    }
    return -1;
}

void CField::FindSectionsAtVertex(std::vector<std::uint16_t>& sections, int vertex) const
{
    sections.clear();
    for (int i = 0; i < GetSectionCount(); ++i) {
        for (std::uint16_t L : m_sections[static_cast<std::size_t>(i)]) {
            if (L >= m_links.size()) continue;
            if (GetLinkStart(L) == vertex || GetLinkEnd(L) == vertex) {
                sections.push_back(static_cast<std::uint16_t>(i));
                // Leaving the link loop at the first match keeps a section from being listed
                // twice, as two of its links usually meet at the vertex.
                break;
            }
        }
    }
}

// Adds to the caller's list without clearing it and skips sections already there, so results for
// several links can be gathered in one list.
bool CField::FindSectionsUsingLink(int link, std::vector<int>& sections) const
{
    for (int i = 0; i < GetSectionCount(); ++i)
        for (std::uint16_t L : m_sections[static_cast<std::size_t>(i)])
            if (L == link && !Contains(sections, i)) sections.push_back(i);
    return true;
}

void CField::SectionsUsingLink(int link, std::vector<int>& sections) const
{
    // Unlike FindSectionsUsingLink this starts from an empty list, and a link with an unset end
    // has no users.
    sections.clear();
    const int start = GetLinkStart(link), end = GetLinkEnd(link);
    if (start < 0 || start == kUnset || end < 0 || end == kUnset) return;
    for (int i = 0; i < GetSectionCount(); ++i)
        for (std::uint16_t L : m_sections[static_cast<std::size_t>(i)])
            if (L == link) sections.push_back(i);
}

// Links already in the list are kept and counted in the result. An invalid or empty section ends
// the call with 0, leaving what was gathered so far in the list.
int CField::CollectHingeLinks(const std::vector<int>& sections, std::vector<int>& links) const
{
    if (m_sections.empty() || m_links.empty()) return 0;
    for (int s : sections) {
        if (s < 0 || s >= GetSectionCount() || m_sections[static_cast<std::size_t>(s)].empty())
            return 0;
        for (std::uint16_t L : m_sections[static_cast<std::size_t>(s)])
            if (L < m_links.size() && (m_links[L].flags & kHingeLink) != 0) links.push_back(L);
    }
    std::vector<int> unique;
    for (int L : links)
        if (!Contains(unique, L)) unique.push_back(L);
    links = std::move(unique);
    return static_cast<int>(links.size());
}

bool CField::FindSectionsUsingLinks(const std::vector<int>& links, std::vector<int>& sections) const
{
    for (int i = 0; i < GetSectionCount(); ++i)
        for (std::uint16_t L : m_sections[static_cast<std::size_t>(i)])
            if (Contains(links, static_cast<int>(L)) && !Contains(sections, i))
                sections.push_back(i);
    return true;
}

// Grows the group from the seed until a round adds no section. If 3 shares a hinge link with 5,
// and 5 with 8, the group goes from 3 to 3, 5 to 3, 5, 8, and the next round ends it.
bool CField::CollectHingedSections(int seed, std::vector<int>& links,
                                   std::vector<int>& sections) const
{
    std::vector<int> group{seed};
    std::vector<int> working;
    for (;;) {
        const std::size_t size = group.size();
        working.clear();
        CollectHingeLinks(group, working);
        group.clear();
        FindSectionsUsingLinks(working, group);
        // Comparing sizes is enough, since a section with hinge links is found again through them.
        // A seed without any empties the group, and the next round stops at size 0.
        if (group.size() == size) break;
    }
    links = working;
    sections = working.empty() ? std::vector<int>() : group;
    return !working.empty();
}

// Adds links with exactly two users to the current selection without clearing it, so an earlier
// selection alone also makes the result true.
bool CField::SelectLinksBetweenTwoSections()
{
    std::vector<int> users;
    for (int L = 0; L < GetLinkCount(); ++L) {
        SectionsUsingLink(L, users);
        if (users.size() == 2) m_selectedLinks.push_back(static_cast<std::uint16_t>(L));
    }
    return !m_selectedLinks.empty();
}

std::uint32_t CField::FindLinkFlagsBetween(double x1, double y1, double x2, double y2) const
{
    // Ends match within 0.01 on each axis, in either orientation of the link. A result of 0 means
    // either no such link or one without flags.
    auto near = [&](int v, double x, double y) {
        return std::fabs(m_vertexX[static_cast<std::size_t>(v)] - x) < 0.01 &&
               std::fabs(m_vertexY[static_cast<std::size_t>(v)] - y) < 0.01;
    };
    for (const Link& link : m_links) {
        if (!IsValidVertex(link.start) || !IsValidVertex(link.end)) continue;
        if ((near(link.start, x1, y1) && near(link.end, x2, y2)) ||
            (near(link.start, x2, y2) && near(link.end, x1, y1)))
            return link.flags;
    }
    return 0;
}

bool CField::GetSectionExtents(int section, double& minX, double& minY, double& maxX,
                               double& maxY) const
{
    // These start values remain when there is no outline, leaving the minimum above the maximum,
    // so the result must be checked before the extents are used.
    minX = minY = 1e15;
    maxX = maxY = -1e15;
    std::vector<double> X, Y;
    GetSectionOutline(section, X, Y);
    if (X.empty()) return false;
    for (std::size_t k = 0; k < X.size() && k < Y.size(); ++k) {
        minX = std::min(minX, X[k]);
        maxX = std::max(maxX, X[k]);
        minY = std::min(minY, Y[k]);
        maxY = std::max(maxY, Y[k]);
    }
    return true;
}

bool CField::GetRotatedSectionExtents(double x0, double y0, double angle, int section, double& minX,
                                      double& minY, double& maxX, double& maxY) const
{
    minX = minY = 1e15;
    maxX = maxY = -1e15;
    std::vector<double> X, Y;
    GetSectionOutline(section, X, Y);
    if (X.empty()) return false;
    for (std::size_t k = 0; k < X.size() && k < Y.size(); ++k) {
        // Extents are those of the outline turned about (x0, y0), and they stay in that turned
        // frame relative to it.
        const double d = PointDistance(0, 0, X[k] - x0, Y[k] - y0);
        double b = PointBearing(0, 0, X[k] - x0, Y[k] - y0) - angle;
        if (b < 0) b += 2 * M_PI;
        double px, py;
        PolarOffset(b, d, &px, &py);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    return true;
}

bool CField::GetLabelPosition(int section, double& x, double& y) const
{
    if (section < 0) return false;
    const auto s = static_cast<std::size_t>(section);
    if (s >= m_labelValid.size() || s >= m_labelX.size() || s >= m_labelY.size()) return false;
    if (m_labelValid[s] == 0) return false;
    x = m_labelX[s];
    y = m_labelY[s];
    return true;
}

void CField::SetLabelPosition(int section, double x, double y)
{
    if (section < 0) return;
    const auto s = static_cast<std::size_t>(section);
    while (m_labelValid.size() <= s) m_labelValid.push_back(0);
    while (m_labelX.size() <= s) m_labelX.push_back(0.0);
    while (m_labelY.size() <= s) m_labelY.push_back(0.0);
    // Sections passed over while the lists grew keep a 0 here, so storing section 3 first does not
    // make 0 to 2 look cached.
    m_labelValid[s] = 1;
    m_labelX[s] = x;
    m_labelY[s] = y;
}

// FindLabelPosition returns a cached position without looking at the outline, so the cache has to
// be cleared for a changed section to get a new label place.
void CField::ClearLabelCache()
{
    m_labelValid.clear();
    m_labelX.clear();
    m_labelY.clear();
}

bool CField::FindLabelPosition(const CPointDatabase* points, int section, double& x, double& y)
{
    if (GetLabelPosition(section, x, y)) return true;
    double minX, minY, maxX, maxY;
    if (GetSectionExtents(section, minX, minY, maxX, maxY)) {
        // Thirteen steps span the extents, so samples 1 to 14 cover them and samples 0 and 15 lie
        // one step outside. A width of 130 gives steps of 10, sampled from -10 to 140 relative to
        // the west edge.
        const double dx = (maxX - minX) / 13, dy = (maxY - minY) / 13;
        // One outline for all 256 samples.
        std::vector<double> X, Y;
        const bool everything = m_sections.empty() || section < 0 || section >= GetSectionCount() ||
                                m_sections[static_cast<std::size_t>(section)].empty() ||
                                !GetSectionOutline(section, X, Y);
        double cell[16][16];
        for (int ix = 0; ix < 16; ++ix)
            for (int iy = 0; iy < 16; ++iy) {
                const double px = minX - dx + ix * dx, py = minY - dy + iy * dy;
                const bool inside = section >= 0 && section < GetSectionCount() &&
                                    (everything || IsPointInPolygon(X, Y, px, py));
                cell[ix][iy] = inside ? 1.0 : 0.0;
            }
        for (int pass = 0; pass < 10; ++pass)
            for (int iy = 1; iy <= 14; ++iy)
                for (int ix = 1; ix <= 14; ++ix) {
                    const double v = cell[ix][iy];
                    if (!(v > 0.0001)) continue;
                    // This replaces the cell with the mean of itself and its four neighbours: a 1
                    // with one outside neighbour becomes 0.8. Outside cells stay 0, so each pass
                    // draws values down from the edges inwards and the highest cell left lies deep
                    // inside the section.
                    cell[ix][iy] = v - 0.2 * ((v - cell[ix][iy - 1]) + (v - cell[ix][iy + 1]) +
                                              (v - cell[ix - 1][iy]) + (v - cell[ix + 1][iy]));
                }
        double best = 0;
        int bx = 1, by = 1;
        for (int ix = 1; ix <= 14; ++ix)
            for (int iy = 1; iy <= 14; ++iy)
                if (cell[ix][iy] > best) {
                    best = cell[ix][iy];
                    bx = ix;
                    by = iy;
                }
        // Undoes the sampling offset of one step, so cell 1 is the minimum of the extents.
        x = minX + (bx - 1) * dx;
        y = minY + (by - 1) * dy;
    } else {
        // Without an outline the label goes to the mean of the points, or to 0, 0 when there are
        // none; this fallback is cached too.
        x = y = 0;
        const std::int32_t n = points ? points->GetCount() : 0;
        if (n > 0) {
            double sx = 0, sy = 0;
            for (std::int32_t i = 0; i < n; ++i) {
                sx += points->GetX(i);
                sy += points->GetY(i);
            }
            x = sx / n;
            y = sy / n;
        }
    }
    SetLabelPosition(section, x, y);
    return true;
}

int CField::GetCurrentSection()
{
    // The default is stored as well as returned. Section 0 is given even for a field without
    // sections, so callers must check the count before indexing.
    if (m_currentSection < 0) m_currentSection = 0;
    return m_currentSection;
}
