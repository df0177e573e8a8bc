/*
 * Fits planes to the natural surface of field sections, shifts them until cut and fill balance,
 * and tilts neighbouring planes to meet along common edges. ExtractGridPoints samples the surface
 * in a frame turned to the grid's axes, MeasurePlane turns samples and a plane into volumes, and
 * StorePlane turns the result back to world axes and puts it in the CField. The commands then set
 * the points' design heights, refresh the grid and, except for the single-section command, can
 * write the report file. Sampling must come right before measuring, because both share
 * m_sampleSpacing.
 */
#include "gridlp/BestFitGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LeastSquaresPlane.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/GridHeightsAndVolumes.h"
#include "gridlp/LpGradingSupport.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace gridlp {

using support::At;
using support::Put;

namespace {

// Heights beyond this size count as missing. kNone lies above it, so Known rejects it, and it also
// seeds the searches for extents.
constexpr double kMissing = 1e10;
constexpr double kNone = 1e15;
constexpr int kMaxBalancePasses = 10;

bool Known(double h)
{
    return std::isfinite(h) && std::fabs(h) <= kMissing;
}

std::string Format(const char* format, double a)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

bool Imperial(int unit)
{
    return unit != 0;
}

// The borrow (cubic yards in a feet job) in the job's volume unit, as the
// field's own balancing takes it.
double BorrowInJobUnits(double borrow, int unit)
{
    // A borrow of 10 in unit 1 becomes 270, to be added to volumes in cubic feet.
    return unit == 1 || unit == 2 || unit == 4 ? borrow * 27 : borrow;
}

}  // namespace

// Areas, volumes and moments of one plane against one set of samples. cutVolume is zero or
// negative and fillVolume zero or positive, but the moments are summed with positive volumes, so
// dividing them by the volume's size gives the centres of cut and fill.
struct CBestFitGrading::Measure {
    double cutArea = 0, fillArea = 0, cutVolume = 0, fillVolume = 0, total = 0;
    double cutMx = 0, cutMy = 0, fillMx = 0, fillMy = 0;

    double Haul() const
    {
        // With next to no cut or fill there is no centre to measure from, and the divisions below
        // would blow up.
        if (std::fabs(cutVolume) <= 0.001 || std::fabs(fillVolume) <= 0.001) return 0;
        const double cx = cutMx / std::fabs(cutVolume), cy = cutMy / std::fabs(cutVolume);
        const double fx = fillMx / std::fabs(fillVolume), fy = fillMy / std::fabs(fillVolume);
        return std::hypot(cx - fx, cy - fy);
    }
    void Into(BestFitPlane& p) const
    {
        p.cutArea = cutArea;
        p.fillArea = fillArea;
        p.cutVolume = cutVolume;
        p.fillVolume = fillVolume;
        p.haul = Haul();
    }
};

CBestFitGrading::CBestFitGrading(CBrantlowDoc& doc, CGrid* grid) : m_doc(doc), m_grid(grid)
{
    if (m_grid) {
        m_originX = m_grid->m_originX;
        m_originY = m_grid->m_originY;
        const double t = m_grid->m_yBearing * M_PI / 180.0;
        m_cos = std::cos(t);
        m_sin = std::sin(t);
    }
}

void CBestFitGrading::Status(const std::string& text) const
{
    platform::CurrentProgress().SetText(text);
}

// ---- the frame
// ------------------------------------------------------------------------------------

// Distance d and bearing b from the grid origin give (d sin(b - t), d cos(b - t))
// with t the bearing of the grid's Y axis: a turn of the offsets by -t.
void CBestFitGrading::WorldToFrame(double X, double Y, double& x, double& y) const
{
    // With the Y axis bearing 90 degrees, cosine 0 and sine 1, a point 10 east of the origin gets
    // x = 0 and y = 10.
    const double dx = X - m_originX, dy = Y - m_originY;
    x = dx * m_cos - dy * m_sin;
    y = dx * m_sin + dy * m_cos;
}

void CBestFitGrading::FrameToWorld(double x, double y, double& X, double& Y) const
{
    X = m_originX + x * m_cos + y * m_sin;
    Y = m_originY - x * m_sin + y * m_cos;
}

// Moves the plane's origin to world coordinates and turns its gradient by the same angle. The
// intercept needs no change, as it is the height at that same origin. With the Y axis bearing 90
// degrees, grades of 0 and 0.002 become 0.002 east and 0 north.
void CBestFitGrading::PlaneToWorld(BestFitPlane& p) const
{
    // The negated comparison also catches NaN; such a plane is left as it is.
    if (!(std::fabs(p.originX) < kMissing) || !(std::fabs(p.originY) < kMissing)) return;
    double X = 0, Y = 0;
    FrameToWorld(p.originX, p.originY, X, Y);
    const double gx = p.gradeX * m_cos + p.gradeY * m_sin;
    const double gy = -p.gradeX * m_sin + p.gradeY * m_cos;
    p.originX = X;
    p.originY = Y;
    p.gradeX = gx;
    p.gradeY = gy;
}

// ---- sampling
// -------------------------------------------------------------------------------------

void CBestFitGrading::ExtractGridPoints(int section, BestFitSamples& out)
{
    // Lays square sample cells over the extents in the frame and gives each the mean height of its
    // usable corners. Section -1 stands for the whole job; a section without links also takes its
    // extents from the points. The output is cleared first, so an early return hands back no
    // samples, which FitPlaneAndBalance refuses.
    out = BestFitSamples{};
    const CField* f = fields::GetField(m_doc);
    FormTri* model = surface::GetWorkingModel(m_doc);
    const CPointDatabase& db = m_doc.m_points;
    std::vector<double> X, Y;
    bool outlined = false;
    if (section >= 0) {
        if (!f || section >= f->GetSectionCount()) return;
        outlined = f->GetSectionOutline(section, X, Y) && X.size() >= 3;
        // A section with links whose outline cannot be built holds nothing.
        if (!outlined && !f->GetSectionLinks(section).empty()) return;
    }

    double minX = kNone, minY = kNone, maxX = -kNone, maxY = -kNone;
    auto take = [&](double wx, double wy) {
        double x, y;
        WorldToFrame(wx, wy, x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    double spacing = 0;
    if (outlined) {
        f->GetRotatedSectionExtents(m_originX, m_originY, std::atan2(m_sin, m_cos), section, minX,
                                    minY, maxX, maxY);
        double n = 20;
        const double w = m_grid ? m_grid->m_cellX : 0;
        if (w > 0.001) {
            // Widens the extents to whole grid cells: with a cell of 10, 3 to 67 becomes 0 to 70.
            // A maximum already on a cell line still gains one more cell.
            minX = std::floor(minX / w) * w;
            minY = std::floor(minY / w) * w;
            maxX = (std::floor(maxX / w) + 1) * w;
            maxY = (std::floor(maxY / w) + 1) * w;
            const double c = std::max(1.0, std::round((maxX - minX) / w));
            // A multiple of the cell count that is at least 20: 7 cells give (2 + 1) * 7 = 21, and
            // 25 stay 25. When X is the shorter side, the sample cells then fit evenly into the
            // grid cells.
            n = c >= 20 ? c : (std::floor(20 / c) + 1) * c;
        }
        spacing = std::min(maxX - minX, maxY - minY) / n;
    } else {
        double loX = kNone, loY = kNone, hiX = -kNone, hiY = -kNone;
        for (int r = 0; r < db.GetCount(); ++r) {
            if (db.GetPointNumber(r) < 0) continue;
            if (section < 0) {
                loX = std::min(loX, db.GetX(r));
                hiX = std::max(hiX, db.GetX(r));
                loY = std::min(loY, db.GetY(r));
                hiY = std::max(hiY, db.GetY(r));
            } else {
                take(db.GetX(r), db.GetY(r));
            }
        }
        if (section < 0 && loX <= hiX) {
            take(loX, loY);
            take(hiX, hiY);
        }
        spacing = std::max(maxX - minX, maxY - minY) / 20;
    }
    // MeasurePlane squares this into the cell area, so samples must be measured before another
    // section is sampled.
    m_sampleSpacing = spacing;
    // The negated comparisons also stop NaN and the untouched seeds of a job without points, where
    // the minimum still exceeds the maximum.
    if (!model || !(spacing > 0) || !(minX < maxX) || !(minY < maxY)) return;

    const double s = spacing, half = spacing / 2;
    int counter = 0;
    for (double x = minX + half; x < maxX; x += s)
        for (double y = minY + half; y < maxY; y += s) {
            if (++counter > 10) {
                counter = 0;
                const double k = Imperial(m_doc.m_nLengthUnit2) ? 3.2808 : 1.0;
                char text[96];
                std::snprintf(text, sizeof text, gridlp::kGettingHeight, x * k, y * k);
                Status(text);
            }
            const double corners[4][2] = {{x - half, y - half},
                                          {x - half, y + half},
                                          {x + half, y + half},
                                          {x + half, y - half}};
            double sum = 0;
            int valid = 0;
            for (const auto& c : corners) {
                double wx, wy;
                FrameToWorld(c[0], c[1], wx, wy);
                // The outline is in world coordinates, hence the turn back before this test. A
                // corner outside adds neither height nor weight.
                if (outlined &&
                    PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), wx, wy) == 0)
                    continue;
                double h = model->HeightAt(wx, wy);
                // A corner on the outline can lie a hair outside the surface
                // where the outline runs along the surface's own edge: it is
                // taken a little way in towards the cell's centre, so that the
                // field's edge cells keep their full area.
                for (double step : {0.001, 0.01, 0.1}) {
                    // Ends at the first known height, or before a step would reach the cell's
                    // centre. With half = 2, a step of 0.01 gives t = 0.005, which moves the
                    // corner by 0.01 along each axis.
                    if (Known(h) || step >= half) break;
                    const double t = step / half;
                    double nx, ny;
                    FrameToWorld(c[0] + (x - c[0]) * t, c[1] + (y - c[1]) * t, nx, ny);
                    h = model->HeightAt(nx, ny);
                }
                if (!Known(h)) continue;
                sum += h;
                ++valid;
            }
            if (valid == 0) continue;
            out.x.push_back(x);
            out.y.push_back(y);
            out.height.push_back(sum / valid);
            // Each usable corner stands for a quarter of the cell: heights of 10.0, 10.2 and 10.4
            // at three corners give 10.2 with a weight of 0.75.
            out.weight.push_back(0.25 * valid);
        }
}

// ---- fitting and balancing
// --------------------------------------------------------------------------------

CBestFitGrading::Measure CBestFitGrading::MeasurePlane(const BestFitSamples& s, double intercept,
                                                       double gradeX, double originX, double gradeY,
                                                       double originY) const
{
    // Volumes are design less natural height, so cut is negative and fill positive. A cell of area
    // 4 with weight 0.5 counts 2; a design of 10.1 over ground at 10.3 gives -0.4, a cut.
    Measure m;
    const double cell = m_sampleSpacing * m_sampleSpacing;
    for (std::size_t k = 0; k < s.Count(); ++k) {
        const double a = cell * s.weight[k];
        const double design = intercept + gradeX * (s.x[k] - originX) + gradeY * (s.y[k] - originY);
        const double v = a * (design - s.height[k]);
        // A cell that is exactly level counts as fill, so nothing is left over for the level area,
        // which StorePlane sets to 0.
        if (v < 0) {
            m.cutArea += a;
            m.cutVolume += v;
            m.cutMx += -v * s.x[k];
            m.cutMy += -v * s.y[k];
        } else {
            m.fillArea += a;
            m.fillVolume += v;
            m.fillMx += v * s.x[k];
            m.fillMy += v * s.y[k];
        }
        m.total += a;
    }
    return m;
}

bool CBestFitGrading::FitPlaneAndBalance(const BestFitSamples& s, double ratio, double borrow,
                                         BestFitPlane& plane)
{
    // Fits the tilt once by least squares, then moves the plane only up or down until the fill
    // times its ratio, the cut and the borrow sum to nearly zero. After a runaway it returns
    // false, but the plane and the report lines still receive figures.
    plane = BestFitPlane{};
    if (s.Count() < 3) {
        platform::CurrentPrompt().Message(gridlp::kTooFewSamples);
        return false;
    }
    // The samples' weights stand for their areas only: the fit weighs every
    // sample alike.
    const std::vector<double> ones(s.Count(), 1.0);
    double a = 0, gx = 0, x0 = 0, gy = 0, y0 = 0, hc = 0;
    if (!fields::FitLeastSquaresPlane(s.x, s.y, s.height, ones, a, gx, x0, gy, y0, hc, 0,
                                      fields::kNoLimit, fields::kNoLimit, fields::kNoLimit,
                                      fields::kNoLimit)) {
        plane = BestFitPlane{};
        return false;
    }
    const int unit = m_doc.m_nLengthUnit2;
    const double B = BorrowInJobUnits(borrow, unit);
    double h = 0;
    bool runaway = false;
    Measure m;
    for (int pass = 0; pass < kMaxBalancePasses; ++pass) {
        m = MeasurePlane(s, a + h, gx, x0, gy, y0);
        if (!(m.total > 0)) break;
        // cutVolume is negative, so this is how far the plane lies too high. Fill 500, cut -400,
        // ratio 120 and no borrow over an area of 1000 give (600 - 400) / 1000 = 0.2, and the
        // plane drops by 0.2. The shift moves cells between cut and fill, which a ratio other than
        // 100 weighs differently, hence the further passes.
        const double dh = (m.fillVolume * ratio / 100 + m.cutVolume + B) / m.total;
        h -= dh;
        if (std::fabs(dh) < 1e-5) break;
        if (std::fabs(h) > 100) {
            platform::CurrentPrompt().Message(gridlp::kRunaway);
            runaway = true;
            break;
        }
    }
    // The figures of the plane as it ends, after its last shift.
    if (!runaway) m = MeasurePlane(s, a + h, gx, x0, gy, y0);
    plane.intercept = a;
    plane.gradeX = gx;
    plane.originX = x0;
    plane.gradeY = gy;
    plane.originY = y0;
    // Kept apart from the intercept, so whoever reads the plane must add both, as PlaneHeight
    // does.
    plane.heightCorrection = h;
    m.Into(plane);

    ReportFigures(plane, borrow);
    return !runaway;
}

// Volumes keep their sign, so cut prints as negative, while the cut per area is made positive. The
// borrow prints as given, since a feet job already states it in cubic yards.
void CBestFitGrading::ReportFigures(const BestFitPlane& plane, double borrow)
{
    const double total = plane.cutArea + plane.fillArea;
    if (!Imperial(m_doc.m_nLengthUnit2)) {
        m_reportLines.push_back(Format("   area = %8.3f hectares", total / 10000));
        m_reportLines.push_back(Format("   Cut Volume %8.3f m**3", plane.cutVolume));
        m_reportLines.push_back(Format("   Fill Volume %8.3f m**3", plane.fillVolume));
        m_reportLines.push_back(Format("   Borrow %8.3f m**3", borrow));
        m_reportLines.emplace_back();
        const double perHa = total > 0 ? std::fabs(plane.cutVolume / total * 10000) : 0;
        m_reportLines.push_back(Format("Cut per Hectare %8.3f m**3 per Hectare", perHa));
    } else {
        // A feet job keeps square and cubic feet, as the field pane reads them.
        m_reportLines.push_back(Format("   area = %8.3f acres", total / 43560));
        m_reportLines.push_back(Format("   Cut Volume %8.3f Yd's**3", plane.cutVolume / 27));
        m_reportLines.push_back(Format("   Fill Volume %8.3f Yd's**3", plane.fillVolume / 27));
        m_reportLines.push_back(Format("   Borrow %8.3f Yd's**3", borrow));
        m_reportLines.emplace_back();
        // A cut of -5400 cubic feet over 87120 square feet, or 2 acres, is 200 cubic yards and so
        // 100 per acre.
        const double perAcre = total > 0 ? std::fabs(plane.cutVolume / 27 / total * 43560) : 0;
        m_reportLines.push_back(Format("   Cut per Acre %8.3f Yd's**3 per Acre", perAcre));
    }
    // Grades of the plane (percent) along the frame's axes.
    char line[128];
    std::snprintf(line, sizeof line, "grade along horizontal axis is %2.3f", plane.gradeX * 100);
    m_reportLines.push_back(line);
    std::snprintf(line, sizeof line, "grade along vertical axis is %2.3f", plane.gradeY * 100);
    m_reportLines.push_back(line);
}

bool CBestFitGrading::BalancePlaneAboutEdge(const BestFitSamples& s, const FramePoint& S,
                                            const FramePoint& E, FramePoint& F, double ratio,
                                            BestFitPlane& plane)
{
    // Tilts the plane about the line from S to E, whose heights stay fixed; only the height of F
    // changes. Each call of imbalance also overwrites these coefficients, so they belong to the
    // height tried last.
    double a = 0, gx = 0, x0 = 0, gy = 0, y0 = 0;
    auto imbalance = [&](double v) {
        fields::PlaneThroughThreePoints(S.x, S.y, S.height, E.x, E.y, E.height, F.x, F.y, v, a, gx,
                                        x0, gy, y0);
        const Measure m = MeasurePlane(s, a, gx, x0, gy, y0);
        return m.fillVolume * ratio / 100 + m.cutVolume;
    };
    double v = F.height;
    for (int pass = 0; pass < kMaxBalancePasses; ++pass) {
        F.height = v;
        const double w = imbalance(v);
        if (std::fabs(w) < 0.01) break;
        const double D = imbalance(v + 0.01);
        // So small a change means that F hardly affects the balance, and the division below would
        // throw the height far off.
        if (std::fabs(D - w) < 0.001) break;
        // Takes the height where the line through both trials crosses zero: v = 10, w = 5 and D =
        // 5.5 give (50.05 - 55) / -0.5 = 9.9.
        v = ((v + 0.01) * w - v * D) / (w - D);
        F.height = v;
    }
    // The plane handed back is the one through the height written to F.
    imbalance(F.height);
    plane = BestFitPlane{};
    plane.intercept = a;
    plane.gradeX = gx;
    plane.originX = x0;
    plane.gradeY = gy;
    plane.originY = y0;
    MeasurePlane(s, a, gx, x0, gy, y0).Into(plane);
    return true;
}

// ---- sections
// -------------------------------------------------------------------------------------

bool CBestFitGrading::StorePlane(int section, const BestFitPlane& framePlane)
{
    CField* f = fields::GetField(m_doc);
    if (!f) return false;
    // Only this copy is turned. The caller's plane stays in frame axes, which
    // MatchCommonSectionEdges needs when it reports the grades after storing.
    BestFitPlane p = framePlane;
    PlaneToWorld(p);
    Put(f->m_aa, section, p.intercept);
    Put(f->m_bb, section, p.gradeX);
    Put(f->m_me, section, p.originX);
    Put(f->m_cc, section, p.gradeY);
    Put(f->m_mn, section, p.originY);
    Put(f->m_hc, section, p.heightCorrection);
    Put(f->m_cutArea, section, p.cutArea);
    Put(f->m_fillArea, section, p.fillArea);
    Put(f->m_matchArea, section, 0.0);
    Put(f->m_cutVol, section, p.cutVolume);
    Put(f->m_fillVol, section, p.fillVolume);
    const double area = p.cutArea + p.fillArea;
    Put(f->m_cutPerHa, section, area > 0 ? std::fabs(p.cutVolume / area * 10000) : 0.0);
    Put(f->m_haul, section, p.haul);
    return true;
}

double CBestFitGrading::PlaneHeight(int section, double X, double Y) const
{
    const CField* f = fields::GetField(m_doc);
    if (!f || section >= static_cast<int>(f->m_aa.size()) ||
        section >= static_cast<int>(f->m_bb.size()) ||
        section >= static_cast<int>(f->m_cc.size()) ||
        section >= static_cast<int>(f->m_me.size()) ||
        section >= static_cast<int>(f->m_mn.size()) || section >= static_cast<int>(f->m_hc.size()))
        return kNone;
    const auto i = static_cast<std::size_t>(section);
    return f->m_aa[i] + f->m_hc[i] + f->m_bb[i] * (X - f->m_me[i]) + f->m_cc[i] * (Y - f->m_mn[i]);
}

// Fits, balances and stores one section's plane. It adds to m_reportLines without clearing it, so
// its callers clear the list first, and they update the points and the grid afterwards.
void CBestFitGrading::GradeSectionBestFit(int section, bool showReport)
{
    CField* f = fields::GetField(m_doc);
    if (!f || section < 0 || section >= f->GetSectionCount()) return;
    const std::string label = Format(gridlp::kSection, section + 1);
    Status(label);
    m_reportLines.emplace_back(gridlp::kStars);
    m_reportLines.push_back(Format(gridlp::kCalculatingSection, section + 1));
    if (section >= static_cast<int>(f->m_cutFill.size())) {
        platform::CurrentPrompt().Message(gridlp::kNoRatio);
        return;
    }
    Status(label + gridlp::kExtract);
    BestFitSamples samples;
    ExtractGridPoints(section, samples);
    Status(label + gridlp::kCalculatePlane);
    BestFitPlane plane;
    // A section that could not be fitted (too few samples, a runaway
    // balance) keeps the plane it had: the reset plane would put its points
    // at height 0.
    if (FitPlaneAndBalance(samples, f->m_cutFill[static_cast<std::size_t>(section)],
                           At(f->m_borrow, section, 0.0), plane)) {
        StorePlane(section, plane);
        Status(label + gridlp::kStore);
    }
    // Shows every line gathered since the list was last cleared, not only those of this section.
    if (m_showGradeReport && showReport) {
        std::string text;
        for (const std::string& line : m_reportLines) text += line + "\n";
        platform::CurrentPrompt().Message(text);
    }
}

// Makes the planes of neighbouring sections meet along shared edges. For each such edge it picks
// heights between the two planes, then tilts both about that line to balance each section again. A
// match starts from the planes that earlier matches stored, so the order of sections and edges
// affects the result.
void CBestFitGrading::MatchCommonSectionEdges()
{
    CField* f = fields::GetField(m_doc);
    if (!f) return;
    if (!m_grid) {
        platform::CurrentPrompt().Message(gridlp::kNeedGrid);
        return;
    }
    const int n = f->GetSectionCount();
    auto area = [f](int s) {
        return std::fabs(At(f->m_cutArea, s, 0.0)) + std::fabs(At(f->m_fillArea, s, 0.0));
    };
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.01; };
    for (int i = 0; i < n; ++i) {
        std::vector<double> Xi, Yi;
        if (!f->GetSectionOutline(i, Xi, Yi) || Xi.size() < 2) continue;
        for (int j = i + 1; j < n; ++j) {
            std::vector<double> Xj, Yj;
            if (!f->GetSectionOutline(j, Xj, Yj) || Xj.size() < 2) continue;
            const std::size_t ni = Xi.size(), nj = Xj.size();
            for (std::size_t a = 0; a < ni; ++a) {
                const std::size_t b = (a + 1) % ni;
                const double ax = Xi[a], ay = Yi[a], bx = Xi[b], by = Yi[b];
                if (near(ax, bx) && near(ay, by)) continue;  // the closing repeat
                if (f->FindLinkFlagsBetween(ax, ay, bx, by) == 0) continue;
                for (std::size_t c = 0; c < nj; ++c) {
                    const std::size_t d = (c + 1) % nj;
                    const double cx = Xj[c], cy = Yj[c], dx = Xj[d], dy = Yj[d];
                    // j's vertices matching i's start (sx, sy) and end (ex, ey).
                    double sx, sy, ex, ey;
                    // Neighbours may run along their common edge in the same or in opposite
                    // directions, so both pairings are tried.
                    if (near(ax, cx) && near(ay, cy) && near(bx, dx) && near(by, dy)) {
                        sx = cx, sy = cy, ex = dx, ey = dy;
                    } else if (near(ax, dx) && near(ay, dy) && near(bx, cx) && near(by, cy)) {
                        sx = dx, sy = dy, ex = cx, ey = cy;
                    } else {
                        continue;
                    }
                    const double Ai = area(i), Aj = area(j);
                    // The larger section moves less: areas of 3 and 1 give a share of 0.25, so
                    // heights of 10.0 and 10.4 meet at 10.1.
                    const double share = Ai + Aj > 0 ? Aj / (Ai + Aj) : 0.5;
                    auto meet = [&](double xi, double yi, double xj, double yj) {
                        const double hi = PlaneHeight(i, xi, yi), hj = PlaneHeight(j, xj, yj);
                        return hi + share * (hj - hi);
                    };
                    const double SX = (ax + sx) / 2, SY = (ay + sy) / 2;
                    const double EX = (bx + ex) / 2, EY = (by + ey) / 2;
                    // Both heights are fixed before either plane is stored; otherwise the second
                    // section would meet a first one that had already moved.
                    const double hS = meet(ax, ay, sx, sy), hE = meet(bx, by, ex, ey);
                    if (!Known(hS) || !Known(hE)) continue;
                    const double mx = (SX + EX) / 2, my = (SY + EY) / 2;
                    double ox = 0, oy = 0;
                    // The third point lies 1000 units square off the middle of the edge. It must
                    // stay off the edge's line, or the three points would not fix a plane.
                    PolarOffset(PointBearing(SX, SY, EX, EY) + M_PI / 2, 1000, &ox, &oy);
                    const double FX = mx + ox, FY = my + oy;
                    FramePoint S, E, F;
                    WorldToFrame(SX, SY, S.x, S.y);
                    WorldToFrame(EX, EY, E.x, E.y);
                    WorldToFrame(FX, FY, F.x, F.y);
                    S.height = hS;
                    E.height = hE;
                    for (int s : {i, j}) {
                        // Ends the whole matching, not just this pair; planes stored so far stay.
                        if (s >= static_cast<int>(f->m_cutFill.size())) {
                            platform::CurrentPrompt().Message(gridlp::kNoRatio);
                            return;
                        }
                        F.height = PlaneHeight(s, FX, FY);
                        if (!Known(F.height)) F.height = (hS + hE) / 2;
                        BestFitSamples samples;
                        // Sampled afresh for each section, since MeasurePlane needs this section's
                        // spacing as well as its samples.
                        ExtractGridPoints(s, samples);
                        BestFitPlane plane;
                        BalancePlaneAboutEdge(samples, S, E, F,
                                              f->m_cutFill[static_cast<std::size_t>(s)], plane);
                        StorePlane(s, plane);
                        // The plane has moved: the report gives what it is now.
                        m_reportLines.emplace_back(kStars);
                        m_reportLines.push_back(Format(kMatchedSection, s + 1));
                        ReportFigures(plane, At(f->m_borrow, s, 0.0));
                    }
                }
            }
        }
    }
}

// The first section that holds the point decides, and one without links holds every point. If that
// section is no plane or gives no usable height, the working model's design surface answers
// instead of a later section.
double CBestFitGrading::GetDesignHeightAt(double x, double y) const
{
    const CField* f = fields::GetField(m_doc);
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (f)
        for (int s = 0; s < f->GetSectionCount(); ++s) {
            bool inside;
            if (f->GetSectionLinks(s).empty()) {
                inside = true;  // the whole-job section
            } else {
                std::vector<double> X, Y;
                inside = f->GetSectionOutline(s, X, Y) && X.size() >= 3 &&
                         PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), x, y) != 0;
            }
            if (!inside) continue;
            if (support::Type(*f, s) == CField::kPlane && s < static_cast<int>(f->m_aa.size())) {
                const double h = f->GetPlaneHeight(s, x, y);
                if (Known(h)) return h;
            }
            break;
        }
    return model ? model->DesignHeightAt(x, y) : kNone;
}

void CBestFitGrading::SetPointDesignHeights()
{
    CPointDatabase& db = m_doc.m_points;
    // All heights first: the design surface under a point outside the
    // sections must not see the points already changed.
    std::vector<float> heights(static_cast<std::size_t>(db.GetCount()), 0.0f);
    for (int r = 0; r < db.GetCount(); ++r)
        if (db.GetPointNumber(r) >= 0)
            heights[static_cast<std::size_t>(r)] =
                static_cast<float>(GetDesignHeightAt(db.GetX(r), db.GetY(r)));
    // Points on locked layers keep their design height, although the first pass worked one out for
    // them too.
    for (int r = 0; r < db.GetCount(); ++r)
        if (db.GetPointNumber(r) >= 0 && !db.IsLayerLocked(r))
            db.SetDesignHeight(r, heights[static_cast<std::size_t>(r)]);
}

// False without a grid or a working model. The commands ignore the result and carry on, so the
// points keep their new heights either way.
bool CBestFitGrading::SetGridHeightsAndVolumes()
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!m_grid || !model) return false;
    gridlp::SetGridHeightsAndVolumes(*m_grid, *model);
    return true;
}

// ---- the commands
// ---------------------------------------------------------------------------------

void CBestFitGrading::OnGradeCurrentSectionBestFit()
{
    // Grades one section and can show its figures in a message. Edges are not matched with the
    // neighbours and no report file is written.
    m_reportLines.clear();
    if (CField* f = fields::GetField(m_doc)) GradeSectionBestFit(f->GetCurrentSection(), true);
    Status(gridlp::kSetDesign);
    SetPointDesignHeights();
    Status(gridlp::kSetGrid);
    SetGridHeightsAndVolumes();
    Status(gridlp::kDone);
    m_doc.SetModifiedFlag();
}

// The last steps shared by GradeFieldsBestFit and GradeJobBestFit. The report is written here,
// after any edge matching, so that it includes the matched planes.
void CBestFitGrading::Finish()
{
    Status(gridlp::kSetDesign);
    SetPointDesignHeights();
    Status(gridlp::kSetGrid);
    SetGridHeightsAndVolumes();
    WriteReportFile();
    Status(gridlp::kReady);
    CField* f = fields::GetField(m_doc);
    if (f && m_updateFieldPane) m_updateFieldPane(*f, f->GetCurrentSection());
    Status(gridlp::kDone);
    m_doc.SetModifiedFlag();
}

// Returns true without a field or sections too, leaving just a line in the report list; false
// means that there is no grid.
bool CBestFitGrading::GradeFieldsBestFit(const std::vector<std::uint16_t>& sections)
{
    m_reportLines.clear();
    CField* f = fields::GetField(m_doc);
    if (!f || f->GetSectionCount() == 0) {
        m_reportLines.emplace_back(gridlp::kNoFields);
        return true;
    }
    if (!m_grid) {
        platform::CurrentPrompt().Message(gridlp::kBestFitNoGrid);
        return false;
    }
    m_grid->ResetCellValues();
    for (std::uint16_t s : sections) GradeSectionBestFit(s, false);
    // Must follow the loop, as the matching weighs sections by the areas and planes just stored.
    // It covers all sections, not only the chosen ones.
    MatchCommonSectionEdges();
    Finish();
    return true;
}

bool CBestFitGrading::OnGradeAllFieldsBestFit()
{
    CField* f = fields::GetField(m_doc);
    if (!f || f->GetSectionCount() == 0) {
        GradeJobBestFit();
        return true;
    }
    std::vector<std::uint16_t> all;
    for (int s = 0; s < f->GetSectionCount(); ++s) all.push_back(static_cast<std::uint16_t>(s));
    return GradeFieldsBestFit(all);
}

// At a ratio of 100 the sum of cut and fill is linear in the shift, so apart from rounding one
// step balances it. The plane is not stored; its figures go to the report lines.
void CBestFitGrading::GradeJobBestFit()
{
    BestFitSamples samples;
    ExtractGridPoints(-1, samples);
    BestFitPlane plane;
    FitPlaneAndBalance(samples, 100, 0, plane);
    Finish();
}

// Tries the job's drive and directory, then the folder of the document's path, then the current
// directory.
std::string CBestFitGrading::ReportPath() const
{
    std::string folder = std::string(m_doc.GetDrive()) + m_doc.GetDirectory();
    if (folder.empty()) folder = std::filesystem::path(m_doc.GetPathName()).parent_path().string();
    if (folder.empty()) folder = ".";
    return (std::filesystem::path(folder) / gridlp::kReportFile).string();
}

// False when the grade report is off, there are no lines or writing failed; the report is opened
// only after a write without error.
bool CBestFitGrading::WriteReportFile()
{
    if (!m_showGradeReport || m_reportLines.empty()) return false;
    const std::string path = ReportPath();
    reports::CReportFile file;
    file.WriteRtfToFile(m_reportLines, path, true, false);
    if (file.m_bError) return false;
    reports::OpenReport(path);
    return true;
}

}  // namespace gridlp
