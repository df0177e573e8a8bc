// The drain collection's services to the rest of the program: naming,
// adding with heights, the current drain's settings and arrays, the values
// by index, and the operations over several drains.
#include <cmath>

#include "core/Geometry.h"
#include "core/Text.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "platform/Prompt.h"

namespace drains {

namespace {

// A junction counts within this distance of a drain's end (job units).
constexpr double kJunction = 50.0;

}  // namespace

// ---- naming and adding ------------------------------------------------------------------

std::string CDrains::GetCurrentName() const
{
    return HasCurrent() ? m_Drains[static_cast<std::size_t>(m_Current)]->m_Name : std::string();
}

// Names are appended in collection order, so a caller that wants only these names passes an empty
// vector.
bool CDrains::GetNames(std::vector<std::string>& names) const
{
    for (const auto& d : m_Drains) names.push_back(d->m_Name);
    return true;
}

// Returns false both for an index out of range and for a locked drain; only the locked case shows
// a message.
bool CDrains::RenameDrain(int index, const std::string& name)
{
    if (index < 0 || index >= GetCount()) return false;
    CDrain& d = GetDrain(index);
    if (d.m_Locked) {
        platform::CurrentPrompt().Message(kLocked);
        return false;
    }
    d.m_Name = name;
    return true;
}

// Stores the key by which SetConstraintsById later finds the drain. The range and lock checks are
// the same as in RenameDrain.
bool CDrains::SetDrainId(int index, const std::string& sectionLineId)
{
    if (index < 0 || index >= GetCount()) return false;
    CDrain& d = GetDrain(index);
    if (d.m_Locked) {
        platform::CurrentPrompt().Message(kLocked);
        return false;
    }
    d.m_SectionLineId = sectionLineId;
    return true;
}

// Creates a drain from plan points and heights and returns its index. The drain joins the
// collection first, because the index from Add is what gives access to it afterwards.
int CDrains::AddDrainWithProfile(CDrainView& view, const std::vector<double>& x,
                                 const std::vector<double>& y, const std::vector<double>& heights,
                                 double corridorWidth)
{
    const int index = Add(std::make_unique<CDrain>());
    CDrain& d = GetDrain(index);
    d.CreateFromHeights(view, MakeUniqueName(), x, y, heights);
    // The width is set after the drain is created and before RebuildStations, so the stations are
    // rebuilt with this width in place.
    d.m_CorridorWidth = corridorWidth;
    d.RebuildStations(view);
    return index;
}

// A name containing lower-case "drain" anywhere is treated as a request for a numbered name and is
// replaced; other names are used as given.
int CDrains::AddDrainWithHeights(CDrainView& view, const std::string& name,
                                 const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& heights)
{
    std::string given = name;
    if (given.find("drain") != std::string::npos) {
        for (int n = 1; n <= 100; ++n) {
            given = "drain" + std::to_string(n);
            bool taken = false;
            // The candidate is lower case, so the stored names are lowered before comparing: with
            // "Drain1" and "drain2" present, the new drain becomes "drain3".
            for (const auto& d : m_Drains) taken = taken || core::LowerAscii(d->m_Name) == given;
            if (!taken) break;
        }
    }
    const int index = Add(std::make_unique<CDrain>());
    GetDrain(index).CreateFromHeights(view, given, x, y, heights);
    return index;
}

// Names are compared without regard to ASCII case, and only the first match is deleted. Returning
// straight from the loop means the index is not used again after the collection has changed.
bool CDrains::DeleteByName(platform::Storage& job, const std::string& name, bool ask)
{
    for (int i = 0; i < GetCount(); ++i)
        if (core::LowerAscii(GetDrain(i).m_Name) == core::LowerAscii(name))
            return DeleteDrain(job, i, ask);
    // A name that is not found counts as success, since there is nothing left to delete.
    return true;
}

// ---- the current drain's settings -------------------------------------------------------

#define CURRENT_GET(Type, Name, Member, None)                                                 \
    Type CDrains::Get##Name() const                                                           \
    {                                                                                         \
        return HasCurrent()                                                                   \
                   ? static_cast<Type>(m_Drains[static_cast<std::size_t>(m_Current)]->Member) \
                   : None;                                                                    \
    }
// Without a current drain the setter does nothing. It only stores the value; sections, triangles
// and contours are not rebuilt until something such as UpdateCurrent is called.
#define CURRENT_SET(Type, Name, Member)                                              \
    void CDrains::Set##Name(Type v)                                                  \
    {                                                                                \
        if (HasCurrent()) m_Drains[static_cast<std::size_t>(m_Current)]->Member = v; \
    }
// The last argument of each getter is what callers read when no drain is current, for example
// contour intervals of 0.1 and 1.0, and kNoValue for the cut and fill ratio. Getter and setter are
// generated in pairs and must name the same member.
CURRENT_GET(double, CorridorWidth, m_CorridorWidth, 0.0)
CURRENT_SET(double, CorridorWidth, m_CorridorWidth)
CURRENT_GET(bool, ShowTriangles, m_ShowTriangles, false)
CURRENT_SET(bool, ShowTriangles, m_ShowTriangles)
CURRENT_GET(bool, ShowContours, m_ShowContours, false)
CURRENT_SET(bool, ShowContours, m_ShowContours)
CURRENT_GET(bool, ClearBackground, m_ClearBackground, false)
CURRENT_SET(bool, ClearBackground, m_ClearBackground)
CURRENT_GET(double, MinContourInterval, m_MinContourInterval, 0.1)
CURRENT_SET(double, MinContourInterval, m_MinContourInterval)
CURRENT_GET(double, MaxContourInterval, m_MaxContourInterval, 1.0)
CURRENT_SET(double, MaxContourInterval, m_MaxContourInterval)
CURRENT_GET(double, StartChainage, m_StartChainage, 0.0)
CURRENT_SET(double, StartChainage, m_StartChainage)
CURRENT_GET(bool, IncludeInAllWay, m_IncludeInAllWay, true)
CURRENT_SET(bool, IncludeInAllWay, m_IncludeInAllWay)
CURRENT_GET(double, CutFillRatio, m_CutFillRatio, kNoValue)
CURRENT_SET(double, CutFillRatio, m_CutFillRatio)
#undef CURRENT_GET
#undef CURRENT_SET

bool CDrains::IsDisplayed() const
{
    return HasCurrent() && m_Drains[static_cast<std::size_t>(m_Current)]->m_Displayed;
}

// Acts on the whole collection, whereas IsDisplayed reports on the current drain alone.
void CDrains::SetDisplayedAll(bool shown)
{
    for (auto& d : m_Drains) d->m_Displayed = shown;
}

namespace {

// Rewrites the three columns o, h and c to exactly count rows. Short inputs are padded with
// kNoValue or an empty code, and surplus input is dropped: count 3 with two offsets gives a third
// offset of kNoValue. The columns therefore stay equal in length.
int ReplaceTable(int count, const std::vector<double>& offsets, const std::vector<double>& heights,
                 const std::vector<std::string>& codes, std::vector<double>& o,
                 std::vector<double>& h, std::vector<std::string>& c)
{
    // The targets are cleared before the inputs are read, so the inputs must not be the drain's
    // own table vectors.
    o.clear();
    h.clear();
    c.clear();
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        o.push_back(k < offsets.size() ? offsets[k] : kNoValue);
        h.push_back(k < heights.size() ? heights[k] : kNoValue);
        c.push_back(k < codes.size() ? codes[k] : std::string());
    }
    return count;
}

}  // namespace

int CDrains::SetLeftTable(int count, const std::vector<double>& offsets,
                          const std::vector<double>& heights, const std::vector<std::string>& codes)
{
    CDrain* d = GetCurrent();
    // A negative count leaves the existing table alone, while a count of 0 empties it; both return
    // 0.
    if (!d || count < 0) return 0;
    return ReplaceTable(count, offsets, heights, codes, d->m_LeftTableOffsets,
                        d->m_LeftTableHeights, d->m_LeftTableCodes);
}

int CDrains::SetRightTable(int count, const std::vector<double>& offsets,
                           const std::vector<double>& heights,
                           const std::vector<std::string>& codes)
{
    CDrain* d = GetCurrent();
    if (!d || count < 0) return 0;
    return ReplaceTable(count, offsets, heights, codes, d->m_RightTableOffsets,
                        d->m_RightTableHeights, d->m_RightTableCodes);
}

// Returns whether there was a current drain to receive the constraints.
bool CDrains::SetDesignConstraints(const CDrain::Constraints& c)
{
    CDrain* d = GetCurrent();
    if (d) d->SetConstraints(c);
    return d != nullptr;
}

bool CDrains::GetDesignConstraints(CDrain::Constraints& c) const
{
    // With no current drain, c keeps whatever the caller had in it.
    if (!HasCurrent()) return false;
    c = m_Drains[static_cast<std::size_t>(m_Current)]->GetConstraints();
    return true;
}

// Hands out a pointer to the drain's own vector, not a copy. Writing through it changes the drain
// directly without recomputing anything, and the pointer must not be kept beyond the life of the
// drain. Null means there is no current drain.
#define CURRENT_ARRAY(Name, Member)           \
    std::vector<double>* CDrains::Get##Name() \
    {                                         \
        CDrain* d = GetCurrent();             \
        return d ? &d->Member : nullptr;      \
    }
CURRENT_ARRAY(NodeXs, m_NodeX)
CURRENT_ARRAY(NodeYs, m_NodeY)
CURRENT_ARRAY(StationChainages, m_SurfaceChainages)
CURRENT_ARRAY(NaturalProfile, m_SurfaceNaturalHeights)
CURRENT_ARRAY(DesignSurfaceProfile, m_SurfaceDesignHeights)
CURRENT_ARRAY(DesignChainages, m_GradeChainages)
CURRENT_ARRAY(DesignHeights, m_GradeHeights)
#undef CURRENT_ARRAY

double CDrains::GetNaturalHeightAt(double chainage) const
{
    // kNoValue stands for "no current drain" here, so callers test the result with IsMissing
    // rather than comparing it with 0.
    return HasCurrent()
               ? m_Drains[static_cast<std::size_t>(m_Current)]->NaturalHeightAtChainage(chainage)
               : kNoValue;
}

// The result tells only whether a drain was current; x and y are left untouched when it is false.
bool CDrains::GetPointAtChainage(double chainage, double& x, double& y) const
{
    if (!HasCurrent()) return false;
    m_Drains[static_cast<std::size_t>(m_Current)]->GetPointAtChainage(chainage, x, y);
    return true;
}

void CDrains::OffsetDesignHeights(double value)
{
    if (CDrain* d = GetCurrent()) d->OffsetDesignHeights(value);
}

bool CDrains::GetSectionLine(int station, double& x1, double& y1, double& x2, double& y2,
                             double& offset) const
{
    return HasCurrent() && m_Drains[static_cast<std::size_t>(m_Current)]->GetSectionLine(
                               station, x1, y1, x2, y2, offset);
}

void CDrains::GetEdges(std::vector<double>& lx, std::vector<double>& ly, std::vector<double>& rx,
                       std::vector<double>& ry) const
{
    // Without a current drain the four vectors are left as they were passed in, and the caller
    // gets no other sign of it.
    if (HasCurrent()) m_Drains[static_cast<std::size_t>(m_Current)]->GetEdges(lx, ly, rx, ry);
}

int CDrains::GetStationArrays(std::vector<double>& cx, std::vector<double>& cy,
                              std::vector<double>& lx, std::vector<double>& ly,
                              std::vector<double>& lh, std::vector<double>& rx,
                              std::vector<double>& ry, std::vector<double>& rh) const
{
    return HasCurrent() ? m_Drains[static_cast<std::size_t>(m_Current)]->GetStationEdges(
                              cx, cy, lx, ly, lh, rx, ry, rh)
                        : 0;
}

// Rebuilds what is derived from the current drain's settings: sections first, then triangles, then
// contours. Setters do not trigger this, so a caller changes everything it needs and then calls
// once, as ApplySectionToDrains does. Returns 1 when a drain was updated and 0 when none is
// current.
int CDrains::UpdateCurrent(CDrainView& view)
{
    CDrain* d = GetCurrent();
    if (!d) return 0;
    d->ComputeSections(view);
    d->BuildTriangles();
    d->BuildContours();
    return 1;
}

int CDrains::ShowVolumes(CDrainView& view)
{
    CDrain* d = GetCurrent();
    if (!d) return 0;
    d->ShowVolumes(view);
    return 1;
}

int CDrains::GetMassHaul(CDrainView& view, std::vector<double>& distances,
                         std::vector<double>& widths, std::vector<double>& cutAreas,
                         std::vector<double>& cutVolumes, std::vector<double>& fillAreas,
                         std::vector<double>& fillVolumes)
{
    CDrain* d = GetCurrent();
    if (!d) return 0;
    d->GetMassHaulTables(view, distances, widths, cutAreas, cutVolumes, fillAreas, fillVolumes);
    // The row count is taken from the distances column after the tables are filled. When no drain
    // is current the result is 0 and the vectors are not touched.
    return static_cast<int>(distances.size());
}

bool CDrains::UnmergeCurrent(CDrainView& view, bool batch)
{
    CDrain* d = GetCurrent();
    // The null test comes first, so with no current drain the result is false and Unmerge is not
    // called.
    return d && d->Unmerge(view, batch);
}

bool CDrains::IsLocked(int index) const
{
    // An index out of range reads as not locked, so a false result does not prove that the drain
    // exists.
    return index >= 0 && index < GetCount() && GetDrain(index).m_Locked;
}

// The index goes straight to GetDrain, so the caller must pass one that is in range. Here the
// drain is chosen by index and m_Current plays no part.
void CDrains::GetCutFillTotals(CDrainView& view, int index, double& cutArea, double& cutVolume,
                               double& fillArea, double& fillVolume)
{
    GetDrain(index).GetVolumeTotals(view, cutArea, cutVolume, fillArea, fillVolume);
}

// ---- over several drains ------------------------------------------------------------------

bool CDrains::MergeSelected(CDrainView& view, bool design, bool batch)
{
    // The starting index is kept because the loop moves m_Current. The comparison must use this
    // copy; otherwise the test for the current drain would follow the loop.
    const int current = m_Current;
    for (std::size_t i = 0; i < m_Drains.size(); ++i)
        if (m_Drains[i]->m_Selected || static_cast<int>(i) == current) {
            // Each drain is made current before it is merged. The current drain is merged even if
            // it is not selected, and only once if it is both.
            m_Current = static_cast<int>(i);
            m_Drains[i]->MergeIntoJob(view, design, batch);
        }
    return true;
}

// Finds the first drain with the given section line id and replaces its whole constraint set:
// depth and minimum grade limits are switched on, while maximum grade, maximum height and
// smoothing are switched off. With no match nothing changes.
void CDrains::SetConstraintsById(CDrainView& view, const std::string& sectionLineId,
                                 double minGrade, double minDepth, double maxDepth,
                                 double idealDepth, double outletDepth)
{
    for (auto& d : m_Drains) {
        if (d->m_SectionLineId != sectionLineId) continue;
        // The ground height is read after the recalculation, so the outlet limit below rests on
        // the refreshed profile.
        d->Recalculate(view);
        const double ground = d->NaturalHeightAtChainage(0);
        CDrain::Constraints c;
        c.profileSurfaceType = 1;
        c.designDist = 20.0;
        c.useMinDepth = true;
        c.minDepth = minDepth;
        c.idealDepth = idealDepth;
        c.useMaxDepth = true;
        c.maxDepth = maxDepth;
        c.useMinGrade = true;
        c.minGrade = minGrade;
        c.useMaxGrade = false;
        c.maxGrade = 5.0;
        // Without ground at the outlet the drain has no outlet height (not
        // a height of 0).
        const bool known = !IsMissing(ground) && !IsMissing(outletDepth);
        // The outlet limit is a height, not a depth: ground 12.0 at chainage 0 with an outlet
        // depth of 1.5 gives a minimum height of 10.5.
        c.useMinHeight = known;
        c.minHeight = known ? ground - outletDepth : kNoValue;
        c.useMaxHeight = false;
        c.maxHeight = 0;
        c.useSmooth = false;
        c.smooth = 0;
        d->SetConstraints(c);
        return;
    }
}

// Collects the design heights of other drains that pass near either end of the current one.
// Chainages before the start are negative and those past the end exceed the drain's length: with a
// length of 300, drains 12 away from the ends give -12 and 312. Results are appended in the order
// found, not sorted by chainage.
void CDrains::GetJunctionHeights(std::vector<double>& chainages, std::vector<double>& heights) const
{
    if (!HasCurrent()) return;
    const CDrain& current = *m_Drains[static_cast<std::size_t>(m_Current)];
    // The shorter of the two coordinate arrays sets the node count, so an unequal pair is not read
    // past its end.
    const std::size_t n = std::min(current.m_NodeX.size(), current.m_NodeY.size());
    if (n == 0) return;
    double length = 0;
    for (std::size_t i = 1; i < n; ++i)
        length += PointDistance(current.m_NodeX[i - 1], current.m_NodeY[i - 1], current.m_NodeX[i],
                                current.m_NodeY[i]);
    const double sx = current.m_NodeX[0], sy = current.m_NodeY[0];
    const double ex = current.m_NodeX[n - 1], ey = current.m_NodeY[n - 1];
    for (const auto& other : m_Drains) {
        // Compared by address, so the current drain never forms a junction with itself.
        if (other.get() == &current) continue;
        const std::size_t m = std::min(other->m_NodeX.size(), other->m_NodeY.size());
        // Each segment is tested on its own, so one drain can add several entries, for instance
        // when the end lies near a node shared by two segments. A drain with fewer than two nodes
        // has no segment and adds none.
        for (std::size_t j = 1; j < m; ++j) {
            const double x1 = other->m_NodeX[j - 1], y1 = other->m_NodeY[j - 1];
            const double x2 = other->m_NodeX[j], y2 = other->m_NodeY[j];
            double fx = 0, fy = 0;
            double d = PointToSegment(x1, y1, x2, y2, sx, sy, &fx, &fy);
            if (d < kJunction) {
                // The height is taken on the other drain, at the point found on its segment, not
                // at the end of the current drain. A missing height adds no entry, which keeps
                // both vectors the same length.
                const double h = other->HeightAt(fx, fy);
                if (!IsMissing(h)) {
                    chainages.push_back(-d);
                    heights.push_back(h);
                }
            }
            // The same test for the far end; d, fx and fy are reused, so the start must be
            // finished with before this call.
            d = PointToSegment(x1, y1, x2, y2, ex, ey, &fx, &fy);
            if (d < kJunction) {
                const double h = other->HeightAt(fx, fy);
                if (!IsMissing(h)) {
                    chainages.push_back(length + d);
                    heights.push_back(h);
                }
            }
        }
    }
}

// Where drains overlap, the first one in collection order that has a height at the point decides;
// heights are not averaged or compared. kNoValue means that no drain covers the point.
double CDrains::GetDesignHeightAt(double x, double y) const
{
    for (const auto& d : m_Drains) {
        const double h = d->HeightAt(x, y);
        if (!IsMissing(h)) return h;
    }
    return kNoValue;
}

}  // namespace drains
