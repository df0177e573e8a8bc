/*
 * Builds the text of a model that limits the grades, heights and cuts of field sections, then
 * turns the solved columns back into design heights. WriteModel checks that the run has something
 * to solve, gathers points and triangles, finds the edges lying along the section bearing or
 * square to it, reads the corner coordinates and hands everything to WriteSectionModel. These
 * steps share m_points, m_triangles and the edge lists, so their order matters. ApplySolution
 * comes after the solve and writes to the points that WriteModel left in m_points.
 */
#include "gridlp/ConstrainedGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LeastSquaresPlane.h"
#include "gridlp/LpGradingSupport.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

namespace gridlp {

using support::At;

namespace {

// Heights and coordinates beyond this size count as missing, and triangles carrying them are left
// out.
constexpr double kLimit = 1e10;

// Without a field in the document, callers share one static default CField, so the reference stays
// valid; anything set on it would still be there for the next caller.
CField& FieldOf(CBrantlowDoc& doc)
{
    CField* f = fields::GetField(doc);
    if (!f) {
        static CField none;
        return none;
    }
    return *f;
}

// The format must take exactly one int. Text beyond 511 characters is cut off rather than
// overrunning the buffer.
std::string Printf(const char* format, int value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Both lookups default to 0, so a section without its own entry gets a limit that is switched off.
CsLimit Limit(const std::vector<std::uint16_t>& on, const std::vector<double>& value, int s)
{
    return CsLimit{At<std::uint16_t>(on, s, 0) != 0, At(value, s, 0.0)};
}

}  // namespace

CConstrainedSectionGrading::CConstrainedSectionGrading(CBrantlowDoc& doc, Basetri& model)
    : m_doc(doc), m_model(model), m_field(FieldOf(doc))
{
}

// A section of -1 stands for the field's current section. It is looked up at each call, so the
// current section must not change between the steps of a run.
int CConstrainedSectionGrading::RunSection() const
{
    return m_section == -1 ? m_field.GetCurrentSection() : m_section;
}

// The all-sections switch wins over the hinged list, which wins over the single section. The
// result is ascending and free of repeats, so a section listed twice does not collect its
// triangles twice: 2, 0, 2 becomes 0, 2.
std::vector<int> CConstrainedSectionGrading::RunSections() const
{
    std::vector<int> list;
    if (m_allSections) {
        for (int s = 0; s < m_field.GetSectionCount(); ++s) list.push_back(s);
    } else if (m_hinged) {
        list = m_hingedSections;
    } else {
        list.push_back(RunSection());
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// Only the four grade limits count here; a section with nothing but height or cut limits is
// treated as having nothing to solve.
bool CConstrainedSectionGrading::HasGradeConstraints(int s) const
{
    for (const auto* on :
         {&m_field.m_useMinX, &m_field.m_useMaxX, &m_field.m_useMinY, &m_field.m_useMaxY})
        if (At<std::uint16_t>(*on, s, 0) != 0) return true;
    return false;
}

// The text is emptied first and filled only for Written, whereas lines is appended to and already
// holds the heading when the boundary or triangle check fails. With all sections asked for and
// none in the field, the checking loop passes and the empty triangle list then ends the run as
// Failed.
CConstrainedSectionGrading::Prepared CConstrainedSectionGrading::WriteModel(
    std::string& text, std::vector<std::string>& lines)
{
    text.clear();
    m_fineTune = true;
    m_warnings.clear();
    auto& prompt = platform::CurrentPrompt();
    int run = RunSection();
    if (m_allSections) {
        for (int s = 0; s < m_field.GetSectionCount(); ++s) {
            if (!HasGradeConstraints(s)) {
                prompt.Message(kMsgNothingToDo);
                return Prepared::NothingToDo;
            }
            if (support::Type(m_field, s) != CField::kVariable) {
                prompt.Message(Printf(kNotAllVariable, s + 1));
                return Prepared::Failed;
            }
        }
    } else if (m_hinged) {
        // A Plane section may come without grade limits, because ModelInput can give it
        // least-squares grades instead; any other type needs at least one limit.
        for (int s : m_hingedSections)
            if (support::Type(m_field, s) != CField::kPlane && !HasGradeConstraints(s)) {
                prompt.Message(kMsgNothingInOneSection);
                return Prepared::NothingToDo;
            }
    } else if (!HasGradeConstraints(run)) {
        prompt.Message(kMsgNothingToDo);
        return Prepared::NothingToDo;
    }
    if (m_hinged) {
        lines.push_back("Solving multiple fields hinged together");
        for (int s : m_hingedSections) lines.push_back(Printf("     Solving field %d", s + 1));
    } else {
        lines.push_back(Printf("Solving field %d", run + 1));
    }
    lines.push_back("");
    // CheckBoundary appends to this list, so the points of an earlier run have to go first.
    m_points.clear();
    if (!CheckBoundary()) return Prepared::Failed;
    SortPointList();
    CollectTriangles();
    if (m_triangles.empty()) {
        prompt.Message(kMsgNoPointsInFields);
        return Prepared::Failed;
    }
    FindGradeEdges();
    GetTriangleGeometry();
    // Needs the coordinates and the m_lpCoordinates flag that GetTriangleGeometry has just set.
    RemoveUnusableTriangles();
    CsModel model = WriteSectionModel(ModelInput());
    m_fineTune = model.fineTune;
    m_warnings = model.warnings;
    text = std::move(model.text);
    return Prepared::Written;
}

// Besides testing the outlines, this collects m_points from the usable triangles of the run's
// sections. A section with no outline at all takes the whole model, while an outline that exists
// but is not valid stops the run.
bool CConstrainedSectionGrading::CheckBoundary()
{
    const CPointDatabase& db = m_doc.m_points;
    for (int s : RunSections()) {
        std::vector<double> X, Y;
        bool valid = m_field.GetSectionOutline(s, X, Y);
        if (!valid && !X.empty()) {
            platform::CurrentPrompt().Message(Printf(kBoundaryNotValid, s + 1));
            return false;
        }
        for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
            std::int32_t n[3];
            m_model.GetTrianglePoints(t, n);
            if (db.FindPoint(n[0]) < 0 || db.FindPoint(n[1]) < 0 || db.FindPoint(n[2]) < 0)
                continue;
            double h[3] = {m_model.GetHeight0(t), m_model.GetHeight1(t), m_model.GetHeight2(t)};
            if (std::fabs(h[0]) > kLimit || std::fabs(h[1]) > kLimit || std::fabs(h[2]) > kLimit)
                continue;
            if (valid) {
                double x[3], y[3];
                m_model.GetTriangleCoordinates(t, x[0], y[0], x[1], y[1], x[2], y[2]);
                bool inside = true;
                // All three corners must lie inside, so a triangle straddling the boundary
                // contributes none of its points.
                for (int i = 0; i < 3 && inside; ++i)
                    inside = PointInPolygonArrays(X, Y, x[i], y[i]) != 0;
                if (!inside) continue;
            }
            m_points.insert(m_points.end(), n, n + 3);
        }
    }
    return true;
}

// A point shared by six triangles arrives six times; keeping one entry lets ApplySolution write
// and count it once.
void CConstrainedSectionGrading::SortPointList()
{
    std::sort(m_points.begin(), m_points.end());
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
}

// Stores a triangle once per section that accepts it, tagged with that section, because bearing
// and limits belong to the section. The filters also drop triangles with a repeated or
// non-positive point number.
void CConstrainedSectionGrading::CollectTriangles()
{
    m_triangles.clear();
    const CPointDatabase& db = m_doc.m_points;
    int run = RunSection();
    for (int s : RunSections()) {
        std::vector<double> X, Y;
        bool valid = m_field.GetSectionOutline(s, X, Y);
        if (!(run == 0 || !X.empty())) continue;
        for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
            std::int32_t n[3];
            m_model.GetTrianglePoints(t, n);
            if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0) continue;
            if (n[0] == n[1] || n[1] == n[2] || n[0] == n[2]) continue;
            if (db.FindPoint(n[0]) < 0 || db.FindPoint(n[1]) < 0 || db.FindPoint(n[2]) < 0)
                continue;
            double h[3] = {m_model.GetHeight0(t), m_model.GetHeight1(t), m_model.GetHeight2(t)};
            if (std::fabs(h[0]) > kLimit || std::fabs(h[1]) > kLimit || std::fabs(h[2]) > kLimit)
                continue;
            bool accept = false;
            // Without an outline, section 0 takes the whole model; any other section without one
            // accepts nothing.
            if (s == 0 && X.empty()) {
                accept = true;
            } else if (valid) {
                double x[3], y[3];
                m_model.GetTriangleCoordinates(t, x[0], y[0], x[1], y[1], x[2], y[2]);
                accept = true;
                for (int i = 0; i < 3 && accept; ++i)
                    accept = PointInPolygonArrays(X, Y, x[i], y[i]) != 0;
            }
            if (!accept) continue;
            CsTriangle tri;
            for (int i = 0; i < 3; ++i) tri.p[i] = n[i];
            tri.section = s;
            m_triangles.push_back(tri);
        }
    }
}

// Searches each triangle for an edge at the bearing less 90 degrees (across) and one at the
// bearing itself (along). Only a triangle with both is marked edgeGraded; the edges found are then
// reduced to distinct ones in m_across and m_along.
void CConstrainedSectionGrading::FindGradeEdges()
{
    m_acrossFound.clear();
    m_alongFound.clear();
    const CPointDatabase& db = m_doc.m_points;
    // Both orders of each pair are tried because the direction test is one-way: an edge running
    // against the direction misses by about twice its length, so the stored from-to order follows
    // the direction.
    static const int kPairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}};
    for (CsTriangle& t : m_triangles) {
        t.edgeGraded = false;
        int r[3];
        bool usable = true;
        for (int i = 0; i < 3 && usable; ++i) {
            r[i] = db.FindPoint(t.p[i]);
            usable = r[i] >= 0 && db.GetHeight(r[i]) <= kLimit;
        }
        if (!usable) continue;
        double bearing = At(m_field.m_bearing, t.section, 90.0);
        double directions[2] = {bearing - 90, bearing};
        int found[2] = {-1, -1};  // index of the edge this triangle added, per list
        bool stopped = false;
        for (int d = 0; d < 2 && !stopped; ++d) {
            auto& list = d == 0 ? m_acrossFound : m_alongFound;
            for (const auto& pair : kPairs) {
                int a = r[pair[0]], b = r[pair[1]];
                double ax = db.GetX(a), ay = db.GetY(a), bx = db.GetX(b), by = db.GetY(b);
                double L = PointDistance(ax, ay, bx, by);
                if (L < 0.001) {
                    stopped = true;
                    break;
                }
                double dx, dy;
                PolarOffset(directions[d] * M_PI / 180, L, &dx, &dy);
                double miss = PointDistance(ax + dx, ay + dy, bx, by);
                // The miss must pass an absolute and a relative limit. An edge 10 long may miss by
                // less than 0.005, one 0.2 long by less than 0.002; the relative limit is the
                // tighter one below a length of 0.5.
                if (miss < 0.005 && miss / L < 0.01) {
                    list.push_back(CsEdge{t.section, t.p[pair[0]], t.p[pair[1]], false});
                    found[d] = static_cast<int>(list.size()) - 1;
                }
            }
        }
        if (stopped) continue;
        // An edge in one direction only is withdrawn again. Its index is that of the list's last
        // entry, so the erase shifts no other edge.
        if (found[0] >= 0 && found[1] < 0)
            m_acrossFound.erase(m_acrossFound.begin() + found[0]);
        else if (found[1] >= 0 && found[0] < 0)
            m_alongFound.erase(m_alongFound.begin() + found[1]);
        else if (found[0] >= 0 && found[1] >= 0)
            t.edgeGraded = true;
    }
    // One entry per distinct edge of a section: (section, from, to) decides,
    // not `from` alone, which would drop a second edge leaving the same point.
    auto dedupe = [](std::vector<CsEdge> found, std::vector<CsEdge>& out) {
        // Turning the edges low number first makes copies listed in opposite orders compare equal,
        // and swapped remembers which were turned.
        for (CsEdge& e : found)
            if (e.to < e.from) {
                std::swap(e.from, e.to);
                e.swapped = true;
            }
        std::stable_sort(found.begin(), found.end(), [](const CsEdge& a, const CsEdge& b) {
            return std::tie(a.from, a.to, a.section) < std::tie(b.from, b.to, b.section);
        });
        out.clear();
        for (const CsEdge& e : found)
            if (out.empty() || out.back().from != e.from || out.back().to != e.to ||
                out.back().section != e.section)
                out.push_back(e);
        // Gives back the direction lost for sorting: an edge from 7 to 3 is compared as 3 to 7 and
        // comes out as 7 to 3 again.
        for (CsEdge& e : out)
            if (e.swapped) {
                std::swap(e.from, e.to);
                e.swapped = false;
            }
    };
    dedupe(m_acrossFound, m_across);
    dedupe(m_alongFound, m_along);
}

// The lpEast and lpNorth columns are used only when both exist, so the two axes never come from
// different systems. Heights come from the point database either way.
void CConstrainedSectionGrading::GetTriangleGeometry()
{
    const CPointDatabase& db = m_doc.m_points;
    const CAttributeTable& at = m_doc.m_attributes;
    int east = at.FindColumn("lpEast"), north = at.FindColumn("lpNorth");
    m_lpCoordinates = east >= 0 && north >= 0;
    for (CsTriangle& t : m_triangles)
        for (int i = 0; i < 3; ++i) {
            int r = db.FindPoint(t.p[i]);
            if (r < 0) {
                t.x[i] = t.y[i] = t.z[i] = CField::kNoValue;
                continue;
            }
            t.x[i] = m_lpCoordinates ? at.GetDouble(r, east) : db.GetX(r);
            t.y[i] = m_lpCoordinates ? at.GetDouble(r, north) : db.GetY(r);
            t.z[i] = db.GetHeight(r);
        }
}

void CConstrainedSectionGrading::RemoveUnusableTriangles()
{
    int bear = m_doc.m_attributes.FindColumn("lpBear");
    auto unusable = [&](const CsTriangle& t) {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(t.x[i]) > kLimit || std::fabs(t.y[i]) > kLimit ||
                std::fabs(t.z[i]) > kLimit)
                return true;
            if (m_lpCoordinates && bear != 0 && std::fabs(t.y[i]) < 9.9) return true;
        }
        return false;
    };
    m_triangles.erase(std::remove_if(m_triangles.begin(), m_triangles.end(), unusable),
                      m_triangles.end());
}

// Describes all sections of the field, not just those of the run. A point number without a
// database row stays in the point list but gets no entry in the database map.
CsModelInput CConstrainedSectionGrading::ModelInput() const
{
    CsModelInput in;
    const CPointDatabase& db = m_doc.m_points;
    const CAttributeTable& at = m_doc.m_attributes;
    in.points = m_points;
    for (int n : m_points) {
        int r = db.FindPoint(n);
        if (r < 0) continue;
        CsPoint p;
        p.x = db.GetX(r);
        p.y = db.GetY(r);
        p.z = db.GetHeight(r);
        p.fixed = (db.GetFlags(r) & 1) != 0;
        p.fixedDht = at.GetDoubleByName("fixed dht", r);
        in.database[n] = p;
    }
    in.triangles = m_triangles;
    in.across = m_across;
    in.along = m_along;
    in.lpCoordinates = m_lpCoordinates;
    in.mode = m_hinged        ? CsMode::Hinged
              : m_allWay      ? CsMode::AllWay
              : m_allSections ? CsMode::AllSections
                              : CsMode::Single;
    in.runSection = RunSection();
    in.hinged = m_hingedSections;
    in.tolerance = m_tolerance;
    const CField& f = m_field;
    for (int s = 0; s < f.GetSectionCount(); ++s) {
        CsSection c;
        c.bearing = At(f.m_bearing, s, 90.0);
        c.ratio = At(f.m_cutFill, s, 150.0);
        c.borrow = At(f.m_borrow, s, 0.0);
        c.type = support::Type(f, s);
        c.minX = Limit(f.m_useMinX, f.m_minX, s);
        c.maxX = Limit(f.m_useMaxX, f.m_maxX, s);
        c.minY = Limit(f.m_useMinY, f.m_minY, s);
        c.maxY = Limit(f.m_useMaxY, f.m_maxY, s);
        c.minRL = Limit(f.m_useMinRL, f.m_minRL, s);
        c.maxRL = Limit(f.m_useMaxRL, f.m_maxRL, s);
        c.maxCut = Limit(f.m_useMaxCut, f.m_maxCut, s);
        // A Plane section of a hinged run without fixed grades follows the
        // least-squares plane of its natural points.
        bool inRun = std::find(m_hingedSections.begin(), m_hingedSections.end(), s) !=
                     m_hingedSections.end();
        // With both minimum grade limits on, the section keeps its own limits and no plane is
        // fitted.
        if (m_hinged && inRun && c.type == CField::kPlane && !(c.minX.on && c.minY.on)) {
            std::vector<double> x, y, h, w;
            for (int r = 0; r < db.GetCount(); ++r) {
                if (db.GetPointNumber(r) < 0 || std::fabs(db.GetHeight(r)) > kLimit) continue;
                if (!f.IsPointInSection(s, db.GetX(r), db.GetY(r))) continue;
                x.push_back(db.GetX(r));
                y.push_back(db.GetY(r));
                h.push_back(db.GetHeight(r));
                w.push_back(1.0);
            }
            double k, gx, ox, gy, oy, corr;
            // With fewer than three points or a failed fit, this block sets no least-squares
            // grades.
            if (x.size() >= 3 &&
                fields::FitLeastSquaresPlane(x, y, h, w, k, gx, ox, gy, oy, corr, c.bearing,
                                             fields::kNoLimit, fields::kNoLimit, fields::kNoLimit,
                                             fields::kNoLimit)) {
                // Projects the fitted slopes onto the section's axes, X along the bearing and Y at
                // the bearing less 90 degrees, in percent. At bearing 90, slopes of 0.002 east and
                // 0.001 north give grades of 0.2 and 0.1.
                double b = c.bearing * M_PI / 180, a = b - M_PI / 2;
                c.hasLsGrades = true;
                c.lsGradeX = 100 * (std::sin(b) * gx + std::cos(b) * gy);
                c.lsGradeY = 100 * (std::sin(a) * gx + std::cos(a) * gy);
            }
        }
        in.sections[s] = c;
    }
    return in;
}

// Sorts the solved columns into cuts and fills by database row, then writes design heights to the
// points in m_points and returns how many were written. It relies on the list from WriteModel, so
// the point set must not change in between.
int CConstrainedSectionGrading::ApplySolution(const std::vector<std::string>& names,
                                              const std::vector<double>& values)
{
    CPointDatabase& db = m_doc.m_points;
    size_t count = static_cast<size_t>(std::max(0, db.GetCount()));
    std::vector<double> cut(count, 0.0), fill(count, 0.0);
    for (size_t k = 0; k < names.size() && k < values.size(); ++k) {
        int n = 0;
        bool isCut = support::PointColumn(names[k], 'X', n);
        // Names that are neither a point's X (cut) nor its Y (fill) column belong to other
        // unknowns and are passed over.
        if (!isCut && !support::PointColumn(names[k], 'Y', n)) continue;
        int r = db.FindPoint(n);
        if (r < 0) continue;
        if (static_cast<size_t>(r) >= count) {
            platform::CurrentPrompt().Message(isCut ? kMsgCutsIndex : kMsgFillsIndex);
            continue;
        }
        (isCut ? cut : fill)[static_cast<size_t>(r)] = values[k];
    }
    int written = 0;
    for (int n : m_points) {
        int r = db.FindPoint(n);
        if (r < 0) continue;
        size_t i = static_cast<size_t>(r);
        // A point without solved columns has zero cut and fill and so gets its natural height. A
        // height of 100.0 with a cut of 0.3 becomes 99.7.
        db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r) - cut[i] + fill[i]));
        ++written;
    }
    if (written) m_doc.SetModifiedFlag();
    return written;
}

}  // namespace gridlp
