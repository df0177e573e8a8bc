/*
 * Fits planes to field sections in two ways. The least-squares way collects corners, fits, and
 * stores heights and plane record in one call. The LP way is split: WriteModel gathers points,
 * weighting triangles and hinges into a model text, the caller has it solved, and ApplySolution
 * turns the result into design heights and refits the plane record. The two halves are joined by
 * m_points, filled by the first and read by the second, so the point list, the hinged settings and
 * the graded section must stay unchanged between them.
 */
#include "gridlp/PlaneGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LeastSquaresPlane.h"
#include "gridlp/LpGradingSupport.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"
#include "surface/Basetri.h"

namespace gridlp {

using support::At;
using support::Put;

namespace {

// A height beyond this size, either sign, counts as no height at all. Exactly 1e10 still passes
// the tests written with <=.
constexpr double kLimit = 1e10;

// Returns a reference that the grader keeps for its whole life, which is why the fallback is
// static and not a local.
CField& FieldOf(CBrantlowDoc& doc)
{
    CField* f = fields::GetField(doc);
    if (!f) {
        // The field part is not registered (a bare document): grade against
        // an empty field rather than a null one.
        static CField none;
        return none;
    }
    return *f;
}

void Message(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

// The grades along and across a bearing (percent) of a plane's east and north grades.
void ProjectGrades(double bearingDeg, double east, double north, double& along, double& across)
{
    // Bearings run clockwise from north, hence sine with east and cosine with north. Across is the
    // direction 90 degrees to the left of along. For bearing 90, east 0.002 and north 0.001, along
    // is 0.2 and across is 0.1 percent.
    double b = bearingDeg * M_PI / 180;
    along = 100 * (std::sin(b) * east + std::cos(b) * north);
    double c = b - M_PI / 2;
    across = 100 * (std::sin(c) * east + std::cos(c) * north);
}

}  // namespace

// Keeps references only, so the document and the model must outlive this object.
CPlaneGrading::CPlaneGrading(CBrantlowDoc& doc, Basetri& model)
    : m_doc(doc), m_model(model), m_field(FieldOf(doc))
{
}

// With m_section at -1 the answer is looked up on each call. The field's current section must
// therefore not change between writing a model and applying its solution, or the plane lands in
// another section.
int CPlaneGrading::GradedSection() const
{
    return m_section == -1 ? m_field.GetCurrentSection() : m_section;
}

// The design height stands in when the natural one is out of range, so a corner is dropped only
// when both are unusable.
bool CPlaneGrading::CornerHeightValid(int record) const
{
    const CPointDatabase& db = m_doc.m_points;
    double h = db.GetHeight(record);
    if (std::fabs(h) > kLimit) h = db.GetDesignHeight(record);
    return std::fabs(h) <= kLimit;
}

void CPlaneGrading::CollectTrianglePoints(int section, std::vector<int>& points,
                                          std::vector<int>& sections)
{
    std::vector<double> X, Y;
    // Section 0 without an outline takes in the whole job, so corners then go in untested. A
    // higher section without an outline collects nothing and ends in the message below.
    bool outline = m_field.GetSectionOutline(section, X, Y);
    if (!outline && section != 0) {
        // Only the whole-job section grades without an outline.
    } else {
        const CPointDatabase& db = m_doc.m_points;
        for (int s = 0; s < m_model.GetTriangleCount(); ++s) {
            std::int32_t n[3];
            m_model.GetTrianglePoints(s, n);
            // A triangle with a repeated corner has no area and is passed over.
            if (n[0] == n[1] || n[1] == n[2]) continue;
            bool valid = true;
            for (int i = 0; i < 3 && valid; ++i) {
                int r = db.FindPoint(n[i]);
                valid = r >= 0 && CornerHeightValid(r);
            }
            if (!valid) continue;
            double x[3], y[3];
            m_model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
            // Validity is judged for the whole triangle but position for each corner, so a
            // triangle across the section's edge still gives the corners that lie inside.
            for (int i = 0; i < 3; ++i)
                if (!outline || PointInPolygonArrays(X, Y, x[i], y[i]) != 0) {
                    points.push_back(n[i]);
                    sections.push_back(section);
                }
        }
    }
    if (points.empty()) {
        Message(kNoValidPoints);
        return;
    }
    // Neighbouring triangles share corners, so one point may be collected many times. Sorting
    // brings the copies together, as std::unique removes only adjacent ones: 7, 3, 7 becomes 3, 7.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

void CPlaneGrading::ResetDesignHeights(int section, const std::vector<int>& points)
{
    CPointDatabase& db = m_doc.m_points;
    for (int n : points) {
        int r = db.FindPoint(n);
        if (r < 0 || db.IsLayerLocked(r) != 0) continue;
        if (!m_field.IsPointInSection(section, db.GetX(r), db.GetY(r))) continue;
        db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r)));
    }
}

// Walks the point database and not the triangle model, so points that are no triangle's corner are
// reset too.
void CPlaneGrading::ResetSectionDesignHeights(int section)
{
    CPointDatabase& db = m_doc.m_points;
    for (int r = 0; r < db.GetCount(); ++r) {
        if (db.GetPointNumber(r) < 0 || db.IsLayerLocked(r) != 0) continue;
        // A point without a usable natural height keeps its design height, as there is nothing to
        // go back to.
        if (std::fabs(db.GetHeight(r)) > kLimit) continue;
        if (!m_field.IsPointInSection(section, db.GetX(r), db.GetY(r))) continue;
        db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r)));
    }
}

// Both callers store the section's plane record first, because the heights given out here are read
// from the field. The list is taken by value so it can be sorted for the binary search without
// disturbing the caller's.
void CPlaneGrading::ExtendPlane(int section, std::vector<int> listed)
{
    // The grading lists the corners strictly inside the outline; the points
    // the section holds along its edge band (and those without a natural
    // height) are the field's too and take its plane, not what they had.
    std::vector<double> X, Y;
    if (!m_field.GetSectionOutline(section, X, Y)) return;
    std::sort(listed.begin(), listed.end());
    CPointDatabase& db = m_doc.m_points;
    for (int r = 0; r < db.GetCount(); ++r) {
        const int n = db.GetPointNumber(r);
        if (n < 0 || db.IsLayerLocked(r) != 0) continue;
        // Listed points already have their height from the fit or the solution and must not be
        // overwritten.
        if (std::binary_search(listed.begin(), listed.end(), n)) continue;
        if (!m_field.IsPointInSection(section, db.GetX(r), db.GetY(r))) continue;
        const double h = m_field.GetPlaneHeight(section, db.GetX(r), db.GetY(r));
        if (h == CField::kNoValue) continue;
        db.SetDesignHeight(r, static_cast<float>(h));
    }
}

// The field's lists may be shorter than its section count. A missing entry gives bearing 90, ratio
// 150 and both minimum grades switched off.
PlaneSection CPlaneGrading::SectionValues(int s) const
{
    PlaneSection p;
    p.index = s;
    p.bearing = At(m_field.m_bearing, s, 90.0);
    p.useMinX = At<std::uint16_t>(m_field.m_useMinX, s, 0) != 0;
    p.minX = At(m_field.m_minX, s, 0.0);
    p.useMinY = At<std::uint16_t>(m_field.m_useMinY, s, 0) != 0;
    p.minY = At(m_field.m_minY, s, 0.0);
    p.ratio = At(m_field.m_cutFill, s, 150.0);
    return p;
}

bool CPlaneGrading::GradeByLeastSquares()
{
    int section = GradedSection();
    // Comes before the type check, so the section's design heights are back at natural even when
    // the call then returns false.
    ResetSectionDesignHeights(section);
    if (!support::SectionExists(m_field, section) ||
        support::Type(m_field, section) != CField::kPlane)
        return false;
    std::vector<int> sections;
    m_points.clear();
    CollectTrianglePoints(section, m_points, sections);
    const CPointDatabase& db = m_doc.m_points;
    std::vector<double> x, y, h, w;
    for (int n : m_points) {
        int r = db.FindPoint(n);
        // Only natural heights are fitted. A corner that was collected on the strength of its
        // design height is left out here, yet it still receives the plane's height in the loop
        // further down.
        if (r < 0 || std::fabs(db.GetHeight(r)) > kLimit) continue;
        if (!m_field.IsPointInSection(section, db.GetX(r), db.GetY(r))) continue;
        x.push_back(db.GetX(r));
        y.push_back(db.GetY(r));
        h.push_back(db.GetHeight(r));
        w.push_back(1.0);
    }
    PlaneSection v = SectionValues(section);
    // The stored minimum counts only when its switch is on; otherwise the fit gets the value for
    // no limit.
    double lx = v.useMinX ? v.minX : fields::kNoLimit;
    double ly = v.useMinY ? v.minY : fields::kNoLimit;
    double c, gx, ox, gy, oy, corr;
    if (!fields::FitLeastSquaresPlane(x, y, h, w, c, gx, ox, gy, oy, corr, v.bearing, lx, lx, ly,
                                      ly))
        return false;
    CPointDatabase& rw = m_doc.m_points;
    for (int n : m_points) {
        int r = rw.FindPoint(n);
        if (r < 0 || !m_field.IsPointInSection(section, rw.GetX(r), rw.GetY(r))) continue;
        // The plane has height c at (ox, oy) and rises by gx per unit east and gy per unit north.
        // With c 100, origin (500, 200), gx 0.002 and gy 0.001, the point (600, 250) gets 100 +
        // 0.2 + 0.05 = 100.25.
        double d = (rw.GetX(r) - ox) * gx + c + (rw.GetY(r) - oy) * gy;
        rw.SetDesignHeight(r, static_cast<float>(d));
    }
    Put(m_field.m_aa, section, c);
    Put(m_field.m_bb, section, gx);
    Put(m_field.m_me, section, ox);
    Put(m_field.m_cc, section, gy);
    Put(m_field.m_mn, section, oy);
    Put(m_field.m_hc, section, corr);
    // The record describes a new plane, so a shift left from an earlier one must not stay with it.
    Put(m_field.m_heightShift, section, 0.0);
    double along, across;
    ProjectGrades(v.bearing, gx, gy, along, across);
    Put(m_field.m_lsqGradeX, section, along);
    Put(m_field.m_lsqGradeY, section, across);
    // Has to follow the record above, from which the remaining points of the section take their
    // heights.
    ExtendPlane(section, m_points);
    m_doc.SetModifiedFlag();
    return true;
}

// Appends to `out`, which lets the hinged writer gather the triangles of several sections in one
// list. All three corners must lie inside the outline, a stricter test than for points: a triangle
// with two corners inside gives two points but no weighting triangle.
void CPlaneGrading::WeightingTriangles(int s, bool modelHeights, std::vector<PlaneTriangle>& out)
{
    std::vector<double> X, Y;
    bool outline = m_field.GetSectionOutline(s, X, Y);
    const CPointDatabase& db = m_doc.m_points;
    for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
        std::int32_t n[3];
        m_model.GetTrianglePoints(t, n);
        if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0 || n[0] == n[1] || n[1] == n[2]) continue;
        bool valid = true;
        for (int i = 0; i < 3 && valid; ++i) {
            int r = db.FindPoint(n[i]);
            // With model heights the database height is not asked for, only that the point exists;
            // the model's own three heights are tested just below.
            valid = r >= 0 && (modelHeights || CornerHeightValid(r));
        }
        if (modelHeights && valid) {
            double h[3] = {m_model.GetHeight0(t), m_model.GetHeight1(t), m_model.GetHeight2(t)};
            for (double v : h) valid = valid && std::fabs(v) <= kLimit;
        }
        if (!valid) continue;
        PlaneTriangle tri;
        m_model.GetTriangleCoordinates(t, tri.x[0], tri.y[0], tri.x[1], tri.y[1], tri.x[2],
                                       tri.y[2]);
        bool inside = true;
        for (int i = 0; i < 3 && inside && outline; ++i)
            inside = PointInPolygonArrays(X, Y, tri.x[i], tri.y[i]) != 0;
        if (!inside) continue;
        for (int i = 0; i < 3; ++i) tri.corner[i] = n[i];
        out.push_back(tri);
    }
}

// Entry k of `sections` belongs to entry k of m_points. A number not found in the database is
// skipped without shifting that pairing, so the input may hold fewer points than the list.
void CPlaneGrading::FillPoints(PlaneModelInput& in, const std::vector<int>& sections,
                               bool naturalOnly)
{
    const CPointDatabase& db = m_doc.m_points;
    const CAttributeTable& at = m_doc.m_attributes;
    for (size_t k = 0; k < m_points.size(); ++k) {
        int r = db.FindPoint(m_points[k]);
        if (r < 0) continue;
        PlanePoint p;
        p.number = m_points[k];
        p.x = db.GetX(r);
        p.y = db.GetY(r);
        p.natural = db.GetHeight(r);
        p.height = p.natural;
        if (!naturalOnly && std::fabs(p.natural) >= kLimit) p.height = db.GetDesignHeight(r);
        p.section = k < sections.size() ? sections[k] : 0;
        // Only the lowest flag bit counts: flags 3 is constrained, flags 2 is not.
        p.constrained = (db.GetFlags(r) & 1) != 0;
        p.fixedDht = at.GetDoubleByName("fixed dht", r);
        in.points.push_back(p);
    }
}

// ApplySolution branches on m_hinged again, so the flag must keep its value until the solution is
// applied.
bool CPlaneGrading::WriteModel(std::string& text)
{
    return m_hinged ? WriteHingedModel(text) : WritePlaneModel(text);
}

bool CPlaneGrading::WritePlaneModel(std::string& text)
{
    text.clear();
    int section = GradedSection();
    // A section number the field does not have passes this test, which lets section 0 be graded as
    // the whole job in a field without sections.
    if (support::SectionExists(m_field, section) &&
        support::Type(m_field, section) != CField::kPlane)
        return false;
    std::vector<double> X, Y;
    if (section >= 1 && !m_field.GetSectionOutline(section, X, Y)) return false;
    if (m_model.GetTriangleCount() == 0) {
        Message(kNoTriangles);
        return false;
    }
    // Done before any triangle is read, so the collecting loops do not meet deleted ones.
    m_model.RemoveDeletedTriangles();
    m_points.clear();
    std::vector<int> sections;
    CollectTrianglePoints(section, m_points, sections);
    // Three different points are the least that fix a plane; the count is taken after duplicates
    // are gone.
    if (m_points.size() <= 2) {
        Message(PlaneModelErrorText(PlaneModelError::NotEnoughPoints));
        return false;
    }
    ResetDesignHeights(section, m_points);
    PlaneModelInput in;
    WeightingTriangles(section, false, in.triangles);
    // The list collected above still has an entry for each duplicate, so a new one is made that
    // matches m_points one for one.
    m_pointSections.assign(m_points.size(), section);
    FillPoints(in, m_pointSections, false);
    in.sections = {SectionValues(section)};
    PlaneModelError error;
    // The namespace is needed: inside the class the plain name would find the member function and
    // not the free one that writes the text.
    text = gridlp::WritePlaneModel(in, &error);
    if (error != PlaneModelError::None) {
        Message(PlaneModelErrorText(error));
        return false;
    }
    return true;
}

// Works like the single writer, but over all sections of the group, with heights checked in the
// triangle model and one section kept for each point. One section of another type, or one numbered
// 1 or above without an outline, refuses the whole group.
bool CPlaneGrading::WriteHingedModel(std::string& text)
{
    text.clear();
    PlaneModelInput in;
    std::vector<std::pair<int, int>> collected;  // number, section
    for (int s : m_hingedSections) {
        if (support::SectionExists(m_field, s) && support::Type(m_field, s) != CField::kPlane)
            return false;
        std::vector<double> X, Y;
        bool outline = m_field.GetSectionOutline(s, X, Y);
        if (s >= 1 && !outline) return false;
        const CPointDatabase& db = m_doc.m_points;
        for (int t = 0; t < m_model.GetTriangleCount(); ++t) {
            std::int32_t n[3];
            m_model.GetTrianglePoints(t, n);
            if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0) continue;
            if (db.FindPoint(n[0]) < 0 || db.FindPoint(n[1]) < 0 || db.FindPoint(n[2]) < 0)
                continue;
            double h[3] = {m_model.GetHeight0(t), m_model.GetHeight1(t), m_model.GetHeight2(t)};
            if (std::fabs(h[0]) > kLimit || std::fabs(h[1]) > kLimit || std::fabs(h[2]) > kLimit)
                continue;
            double x[3], y[3];
            m_model.GetTriangleCoordinates(t, x[0], y[0], x[1], y[1], x[2], y[2]);
            for (int i = 0; i < 3; ++i)
                if (!outline || PointInPolygonArrays(X, Y, x[i], y[i]) != 0)
                    collected.emplace_back(n[i], s);
        }
        WeightingTriangles(s, true, in.triangles);
        in.sections.push_back(SectionValues(s));
    }
    // An empty group ends here, so m_hingedSections.back() further down has an element to read.
    if (in.sections.empty()) return false;
    // The stable sort keeps the group's order among equal numbers, and unique keeps the first.
    // With the group {3, 2}, a point 17 found in both sections is kept as (17, 3).
    std::stable_sort(collected.begin(), collected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    collected.erase(std::unique(collected.begin(), collected.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    collected.end());
    // Both lists are refilled together, since entry k of one describes entry k of the other.
    m_points.clear();
    m_pointSections.clear();
    for (const auto& [n, s] : collected) {
        m_points.push_back(n);
        m_pointSections.push_back(s);
    }
    if (m_points.size() <= 2) {
        Message(m_points.empty() ? kNoValidPoints
                                 : PlaneModelErrorText(PlaneModelError::NotEnoughPoints));
        return false;
    }
    ResetDesignHeights(m_hingedSections.back(), m_points);
    FillPoints(in, m_pointSections, true);
    for (int link : m_hingeLinks) {
        std::vector<int> users;
        m_field.FindSectionsUsingLink(link, users);
        // A hinge joins two sections. A link used by only one is reported and left out, and the
        // model is still written without it.
        if (users.size() < 2) {
            platform::CurrentPrompt().Message(kMsgHingeOneField);
            continue;
        }
        int a = m_field.GetLinkStart(link), b = m_field.GetLinkEnd(link);
        // A link with an unset or invalid end has no line to hinge on and is passed over without a
        // message.
        if (a == -1 || a == CField::kUnset || b == -1 || b == CField::kUnset) continue;
        if (!m_field.IsValidVertex(a) || !m_field.IsValidVertex(b)) continue;
        PlaneHinge h;
        h.s0 = users[0];
        h.s1 = users[1];
        h.x[0] = m_field.GetVertexX(a);
        h.y[0] = m_field.GetVertexY(a);
        h.x[1] = m_field.GetVertexX(b);
        h.y[1] = m_field.GetVertexY(b);
        // A hinge to a section outside the group still takes its values.
        for (int s : {h.s0, h.s1}) {
            // Such a section brings its bearing and limits but no points or triangles. It goes in
            // at the front, so positions in in.sections no longer follow m_hingedSections and a
            // section has to be found by its index value.
            bool have = false;
            for (const auto& v : in.sections) have = have || v.index == s;
            if (!have) in.sections.insert(in.sections.begin(), SectionValues(s));
        }
        in.hinges.push_back(h);
    }
    PlaneModelError error;
    text = gridlp::WriteHingedModel(in, &error);
    if (error != PlaneModelError::None) {
        Message(PlaneModelErrorText(error));
        return false;
    }
    return true;
}

// Fits to the design heights, not the natural ones, so that the stored plane describes the
// solution just applied. On a false return the old record stays untouched.
bool CPlaneGrading::Refit(int s, const std::vector<int>& points)
{
    const CPointDatabase& db = m_doc.m_points;
    std::vector<double> x, y, h, w;
    for (int n : points) {
        int r = db.FindPoint(n);
        if (r < 0) continue;
        x.push_back(db.GetX(r));
        y.push_back(db.GetY(r));
        h.push_back(db.GetDesignHeight(r));
        w.push_back(1.0);
    }
    // In a hinged group one section may hold too few points for a plane even though the group has
    // enough. The single writer has already refused fewer than three.
    if (m_hinged && x.size() <= 2) return false;
    PlaneSection v = SectionValues(s);
    double lx = v.useMinX ? v.minX : fields::kNoLimit;
    double ly = v.useMinY ? v.minY : fields::kNoLimit;
    double c, gx, ox, gy, oy, corr;
    if (!fields::FitLeastSquaresPlane(x, y, h, w, c, gx, ox, gy, oy, corr, v.bearing, lx, lx, ly,
                                      ly))
        return false;
    Put(m_field.m_aa, s, c);
    Put(m_field.m_bb, s, gx);
    Put(m_field.m_me, s, ox);
    Put(m_field.m_cc, s, gy);
    Put(m_field.m_mn, s, oy);
    Put(m_field.m_hc, s, corr);
    Put(m_field.m_heightShift, s, 0.0);
    Put<std::uint32_t>(m_field.m_lsqGraded, s, 0);
    double along, across;
    ProjectGrades(v.bearing, gx, gy, along, across);
    // These are the design grades; the least-squares branch writes its own pair, and neither
    // touches the other's.
    Put(m_field.m_designGradeX, s, along);
    Put(m_field.m_designGradeY, s, across);
    return true;
}

// Needs m_points as the model writer left it. Heights are worked out from the natural ones, so
// applying the same solution twice gives the same result.
void CPlaneGrading::ApplySolution(const std::vector<std::string>& names,
                                  const std::vector<double>& values)
{
    CPointDatabase& db = m_doc.m_points;
    std::map<int, double> raise, lower;  // by record
    for (size_t k = 0; k < names.size() && k < values.size(); ++k) {
        int n = 0;
        // The whole rest of the name must be a number, so X17 is read as point 17 while other
        // columns are ignored.
        if (support::PointColumn(names[k], 'X', n)) {
            int r = db.FindPoint(n);
            if (r >= 0) raise[r] = values[k];
        } else if (support::PointColumn(names[k], 'Y', n)) {
            int r = db.FindPoint(n);
            if (r >= 0) lower[r] = values[k];
        }
    }
    for (int n : m_points) {
        int r = db.FindPoint(n);
        if (r < 0) continue;
        // A point without a column gets 0 from the map and so keeps its natural height. Natural
        // 101.20 with X17 = 0 and Y17 = 0.15 gives a design height of 101.05.
        double d = db.GetHeight(r) + raise[r] - lower[r];
        db.SetDesignHeight(r, static_cast<float>(d));
    }
    if (!m_hinged) {
        // The plane is extended only after a successful refit; otherwise the old record would be
        // spread over the section's other points.
        if (Refit(GradedSection(), m_points)) ExtendPlane(GradedSection(), m_points);
    } else {
        for (int s : m_hingedSections) {
            std::vector<int> inside;
            // Membership is tested afresh and not taken from m_pointSections, which names one
            // section per point. A point held by two sections thus helps to fit both planes.
            for (int n : m_points) {
                int r = db.FindPoint(n);
                if (r >= 0 && m_field.IsPointInSection(s, db.GetX(r), db.GetY(r)))
                    inside.push_back(n);
            }
            // The points in `inside` keep their solved heights; the section's other points on
            // unlocked layers take the refitted plane.
            if (Refit(s, inside)) ExtendPlane(s, inside);
        }
    }
    m_doc.SetModifiedFlag();
}

}  // namespace gridlp
