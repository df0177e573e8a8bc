// Contour banks: the trace, its drain, and the bank calculation of a bank
// alignment.
#include "hydrology/ContourBank.h"

#include <cmath>
#include <cstdio>

#include "core/Arcs.h"
#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "platform/Storage.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/SurfaceJobParts.h"

namespace hydrology {

namespace {

// Stands for a missing height or position. It lies above the limit in Off, so Off(kNone) holds.
constexpr double kNone = 1e15;
constexpr double kPi = 3.14159265358979323846;
// The attribute column that TraceBanks fills before tracing and deletes afterwards.
// ContourBankHeightAt takes its presence as the sign to use smoothed heights.
constexpr const char* kTempSmooth = "TempSmooth";
// Probes on each side of the bearing, 3 degrees apart (kPi / 60): they reach from 0 to 132
// degrees.
constexpr int kFanProbes = 45;
// A trace whose step halves below this stops halving.
constexpr double kSmallestStep = 5.0;

bool Off(double h)
{
    // Written as a negated comparison so that NaN counts as off too; fabs(h) > 1e10 would let it
    // through.
    return !(std::fabs(h) <= 1e10);
}

std::string Percent(int percent)
{
    char text[64];
    std::snprintf(text, sizeof text, kContourBankPercent, percent);
    return text;
}

// The point of a fan pair where the ground reaches the target, when the pair
// brackets it; `allowance` widens the bracket.
bool FanSolution(const std::vector<double>& px, const std::vector<double>& py,
                 const std::vector<double>& ph, double target, double allowance, double& sx,
                 double& sy)
{
    // The probes lie on a circle at equal angles, so the first pair's distance serves for all
    // pairs. Both fans must hold at least two probes.
    const double chord = PointDistance(px[0], py[0], px[1], py[1]);
    // The fan opens from the current bearing, so the first pair that fits is the one with the
    // smallest turn.
    for (std::size_t j = 1; j < ph.size(); ++j) {
        const double a = ph[j - 1], b = ph[j];
        if (Off(a) || Off(b)) continue;
        if (a < target - allowance && b < target - allowance) continue;
        if (a > target + allowance && b > target + allowance) continue;
        // A level pair gives no slope to interpolate on and would divide by nearly zero.
        if (std::fabs(b - a) < 1e-12) continue;
        // The distance from the first probe along the chord: heights 10.0 and 10.4, target 10.1
        // and a chord of 1.0 give 0.25.
        const double s = (target - a) * chord / (b - a);
        // The margin keeps a target that falls exactly on a probe from being lost to rounding.
        if (s >= -0.001 && s < chord + 0.001) {
            double dx = 0, dy = 0;
            PolarOffset(PointBearing(px[j - 1], py[j - 1], px[j], py[j]), s, &dx, &dy);
            sx = px[j - 1] + dx;
            sy = py[j - 1] + dy;
            return true;
        }
    }
    return false;
}

// Why a walk found no next point: the ground of both fans against the
// height the grade asks for. Empty where a fan reaches off the surface:
// the bank has come to the surface's edge, where banks end.
std::string StopReason(const std::string& name, std::size_t points, double x, double y,
                       double target, const std::vector<double>& left,
                       const std::vector<double>& right)
{
    int on = 0, below = 0, above = 0;
    for (const auto* fan : {&left, &right})
        for (double h : *fan) {
            if (Off(h)) return {};
            ++on;
            // The comparisons add 0 or 1. A height equal to the target counts in neither sum, so
            // such a fan gives the last of the three reasons.
            below += h < target;
            above += h > target;
        }
    const char* why = below == on   ? kContourBankWhyAllBelow
                      : above == on ? kContourBankWhyAllAbove
                                    : kContourBankWhyTurnsBack;
    char text[512];
    std::snprintf(text, sizeof text, kContourBankStopped, name.c_str(), points, x, y, why);
    return text;
}

// The surface the working model holds.
struct WorkingSurface {
    // Stays -1 when there is no working model, which RestoreWorkingSurface takes as nothing to
    // restore.
    int number = -1;
    surface::SurfaceKind kind = surface::kSurfaceNatural;
};
WorkingSurface CurrentWorkingSurface(CBrantlowDoc& doc)
{
    WorkingSurface w;
    if (const FormTri* model = surface::GetWorkingModel(doc)) {
        w.number = model->GetModelNumber();
        w.kind = static_cast<surface::SurfaceKind>(model->GetSurfaceKind());
    }
    return w;
}
// A drain's recalculation makes the natural and then the design surface
// current (on the plan and in the surface chooser too); the surface a bank
// was traced on is made current again, as the user left it, so that the
// next seed is traced on it.
void RestoreWorkingSurface(CBrantlowDoc& doc, const WorkingSurface& w)
{
    FormTri* model = surface::GetWorkingModel(doc);
    // Number and kind must both match before the reload is skipped, because one surface number can
    // be loaded in different kinds.
    if (!model || w.number < 1 ||
        (model->GetModelNumber() == w.number && model->GetSurfaceKind() == w.kind))
        return;
    surface::ReloadSurfaceIntoModel(*model, w.number, w.kind);
    const CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    // The views select by position in the surface list, not by surface number, so the number is
    // converted.
    if (CDocumentPlanViews* views = surface::GetDocumentPlanViews(); views && list)
        views->SelectSurface(doc, surface::PositionOfNumber(*list, w.number));
}

// The angle between two bearings, 0..pi.
double BearingGap(double a, double b)
{
    // Takes the shorter way round: bearings of 350 and 10 degrees differ by 340, which becomes 20.
    double d = std::fmod(std::fabs(a - b), 2 * kPi);
    return d > kPi ? 2 * kPi - d : d;
}

}  // namespace

double ContourBankHeightAt(CBrantlowDoc& doc, double x, double y)
{
    FormTri* model = surface::GetWorkingModel(doc);
    if (!model) return kNone;
    // Smoothed heights are used for surface kind 0 alone, and only while the temporary column
    // exists, so outside a smoothed run the same call gives the plain ground.
    const bool smooth =
        model->GetSurfaceKind() == 0 && doc.m_attributes.FindColumn(kTempSmooth) >= 0;
    const double h = smooth ? model->SmoothHeightAt(x, y) : model->HeightAt(x, y);
    // Turns NaN and other values that are off into the single mark kNone.
    return Off(h) ? kNone : h;
}

// Walks from the seed in steps, looking around each point with a left and a right fan of probes
// for the place where the ground has the height the grade asks for. The walk is then smoothed,
// given new heights along the smoothed line, and cut at a bank stop line. The raw walk stays in
// walkX, walkY and walkZ; x, y and z hold the finished bank. A message may come with a usable
// path, as when the walk stopped early.
ContourBankPath TraceContourBank(CBrantlowDoc& doc, const ContourBankRequest& request)
{
    ContourBankPath path;
    auto heightAt = [&doc](double x, double y) { return ContourBankHeightAt(doc, x, y); };
    double curX = request.startX, curY = request.startY;
    double curZ = heightAt(curX, curY);
    // A seed off the surface gives no target to walk to.
    if (Off(curZ)) {
        path.message = core::Format(kContourBankSeedOffSurface, request.name);
        return path;
    }
    auto& wx = path.walkX;
    auto& wy = path.walkY;
    auto& wz = path.walkZ;
    wx.push_back(curX);
    wy.push_back(curY);
    wz.push_back(curZ);
    const double initialBearing = request.direction * kPi / 180.0;
    double bearing = initialBearing;
    double step = request.step;
    // The step is a divisor below, so one near zero or NaN ends here. The path then has a seed in
    // its walk but no points in x, which StoreContourBank treats as too short.
    if (!(std::fabs(step) >= 0.001)) return path;
    // Counts the walk's points with the seed: a length of 2000 and a step of 20 give 100, so up to
    // 99 steps follow.
    const long n = static_cast<long>(request.maxLength / step);
    std::vector<double> lx(kFanProbes), ly(kFanProbes), lh(kFanProbes);
    std::vector<double> rx(kFanProbes), ry(kFanProbes), rh(kFanProbes);
    for (long i = 1; i < n; ++i) {
        double dx = 0, dy = 0;
        PolarOffset(bearing, step, &dx, &dy);
        double h = heightAt(curX + dx, curY + dy);
        // Off the surface at the first step: the path is made anew, so that not even the seed
        // stays in it.
        if (i == 1 && Off(h)) {
            path = ContourBankPath();
            path.message = kContourBankNoStartHeight;
            return path;
        }
        // Near the surface's edge the step is halved until the point ahead has ground: 20 becomes
        // 10, 5 and at last 2.5, where the halving stops. The shorter step stays in use for the
        // rest of the walk. If there is still no ground ahead, the fans decide whether the walk
        // can turn along the edge.
        while (Off(h)) {
            step /= 2;
            dx /= 2;
            dy /= 2;
            h = heightAt(curX + dx, curY + dy);
            if (step < kSmallestStep) break;
        }
        for (int j = 0; j < kFanProbes; ++j) {
            // The left fan turns to smaller bearings, the right fan to larger ones. Both start
            // straight ahead at j = 0.
            PolarOffset(bearing - j * kPi / 60, step, &dx, &dy);
            lx[j] = curX + dx;
            ly[j] = curY + dy;
            lh[j] = heightAt(lx[j], ly[j]);
            PolarOffset(bearing + j * kPi / 60, step, &dx, &dy);
            rx[j] = curX + dx;
            ry[j] = curY + dy;
            rh[j] = heightAt(rx[j], ry[j]);
        }
        // The grade is in percent: a step of 20 at 0.5 from a height of 100 asks for 100.1.
        const double target = step * request.grade / 100 + curZ;
        double sxl = 0, syl = 0, sxr = 0, syr = 0;
        const bool left = FanSolution(lx, ly, lh, target, 0.001, sxl, syl);
        const bool right = FanSolution(rx, ry, rh, target, 0.0, sxr, syr);
        if (!left && !right) {
            path.message = StopReason(request.name, wx.size(), curX, curY, target, lh, rh);
            break;
        }
        bool takeLeft = left && !right;
        if (left && right) {
            // Once a step has been made, the last leg is extended 500 ahead and the solution
            // nearer to it wins. This keeps the bank running on instead of doubling back along the
            // same contour. With equal distances the right one is taken.
            if (wx.size() >= 2) {
                const std::size_t k = wx.size() - 1;
                const double b = PointBearing(wx[k - 1], wy[k - 1], wx[k], wy[k]);
                double ax = 0, ay = 0;
                PolarOffset(b, 500, &ax, &ay);
                double fx = 0, fy = 0;
                const double dl = PointToSegment(wx[k - 1], wy[k - 1], wx[k] + ax, wy[k] + ay, sxl,
                                                 syl, &fx, &fy);
                const double dr = PointToSegment(wx[k - 1], wy[k - 1], wx[k] + ax, wy[k] + ay, sxr,
                                                 syr, &fx, &fy);
                takeLeft = dr > dl;
            } else {
                // From the seed: the solution nearer the direction asked for.
                takeLeft = BearingGap(PointBearing(curX, curY, sxl, syl), initialBearing) <
                           BearingGap(PointBearing(curX, curY, sxr, syr), initialBearing);
            }
        }
        const double nx = takeLeft ? sxl : sxr, ny = takeLeft ? syl : syr;
        const double b = PointBearing(curX, curY, nx, ny);
        // A negative result is not used as a bearing; the walk keeps the last one.
        if (b >= 0) bearing = b;
        curX = nx;
        curY = ny;
        // The wanted height is carried on, not one sampled again at the new point, so small errors
        // of the interpolation do not add up along the bank.
        curZ = target;
        wx.push_back(curX);
        wy.push_back(curY);
        wz.push_back(curZ);
    }

    // Smoothed, then graded along the smoothed line from the seed.
    std::vector<double> sx, sy;
    SmoothPolyline(request.smoothing, wx, wy, sx, sy);
    // The loop below pairs smoothed points with their predecessors from the seed on; if the
    // smoothing gave another number of points, the walked line is used as it is.
    if (sx.size() != wx.size()) {
        sx = wx;
        sy = wy;
    }
    // The bank starts at the walk's own first point, so the smoothing cannot move it off the seed.
    path.x.push_back(wx[0]);
    path.y.push_back(wy[0]);
    path.z.push_back(wz[0]);
    for (std::size_t m = 1; m < sx.size(); ++m) {
        path.x.push_back(sx[m]);
        path.y.push_back(sy[m]);
        // Heights follow the smoothed length, which differs from the walked one: a leg of 19.8 at
        // 0.5 percent rises 0.099 and not 0.1.
        path.z.push_back(path.z.back() +
                         request.grade * PointDistance(sx[m - 1], sy[m - 1], sx[m], sy[m]) / 100);
    }

    // Cut at the first crossing with a bank stop line.
    if (const CBankAlignmentList* banks = GetBanks(doc)) {
        const auto stops = banks->StopSegments();
        // Goes leg by leg from the seed, so the earliest leg that meets a stop line ends the bank.
        for (std::size_t k = 1; k < path.x.size(); ++k) {
            bool cut = false;
            for (const auto& s : stops) {
                double e = 0, f = 0;
                if (!SegmentIntersection(path.x[k - 1], path.y[k - 1], path.x[k], path.y[k], s[0],
                                         s[1], s[2], s[3], &e, &f))
                    continue;
                const double L = PointDistance(path.x[k - 1], path.y[k - 1], path.x[k], path.y[k]);
                const double d = PointDistance(path.x[k - 1], path.y[k - 1], e, f);
                path.x[k] = e;
                path.y[k] = f;
                // The height at the cut lies in proportion on the leg: 5 along a leg of 20 from
                // 100 to 100.1 gives 100.025. A leg of almost no length keeps its end height, as L
                // is the divisor.
                if (L > 0.001) path.z[k] = path.z[k - 1] + d / L * (path.z[k] - path.z[k - 1]);
                // The crossing has replaced point k, so k + 1 points remain and the bank ends on
                // the stop line.
                path.x.resize(k + 1);
                path.y.resize(k + 1);
                path.z.resize(k + 1);
                cut = true;
                break;
            }
            if (cut) break;
        }
    }
    return path;
}

// Replaces the unlocked drain of the same name, adds the path as a new drain, sets its shape and
// recalculates it. Returns the drain's index, or -1 when nothing was stored; path.message then
// gives the reason, except when the document has no drains.
int StoreContourBank(CBrantlowDoc& doc, drains::CDrainView& view, const ContourBankRequest& request,
                     ContourBankPath& path)
{
    drains::CDrains* drains = drains::GetDrains(doc);
    if (!drains) return -1;
    if (path.x.size() < 2) {
        // The drain of that name stays: a bank of its seed alone is no bank.
        if (path.message.empty())
            path.message = core::Format(kContourBankTooShort, request.name, request.name);
        return -1;
    }
    // The drain it replaces; a merged one stays (its points are in the job).
    for (int i = 0; i < drains->GetCount(); ++i) {
        if (core::LowerAscii(drains->GetName(i)) != core::LowerAscii(request.name)) continue;
        if (drains->IsLocked(i)) {
            path.message = kContourBankLocked;
            return -1;
        }
        // With a job storage the drain is deleted through it; without one it is taken from the
        // list in memory.
        if (platform::Storage* job = doc.GetJobStorage())
            drains->DeleteDrain(*job, i, false);
        else
            drains->m_Drains.erase(drains->m_Drains.begin() + i);
        // The loop has to end here, since the removal has shifted the indices behind i.
        break;
    }
    // Noted before Recalculate, which changes the working surface.
    const WorkingSurface traced = CurrentWorkingSurface(doc);
    const int index = drains->AddDrainWithHeights(view, request.name, path.x, path.y, path.z);
    // The collection renames a name holding "drain"; the bank keeps the name
    // it was given (the user confirmed it, or the calculation made it).
    if (drains->GetName(index) != request.name) drains->RenameDrain(index, request.name);
    // The next two calls take no index, so the new drain is made current before them.
    drains->m_Current = index;
    drains->SetCorridorWidth(40.0);
    drains->OffsetDesignHeights(request.drainHeight);
    drains::CDrain& d = drains->GetDrain(index);
    // Set before Recalculate, so that the sections are worked out with these values. The bank has
    // one grade up and one down, used on both sides.
    d.m_DrainWidth = request.drainWidth;
    d.m_LeftUpBatter = request.drainGradeUp;
    d.m_LeftDownBatter = request.drainGradeDown;
    d.m_RightUpBatter = request.drainGradeUp;
    d.m_RightDownBatter = request.drainGradeDown;
    // The whole chain: stations, ground, grade heights, sections, surface.
    d.Recalculate(view);
    RestoreWorkingSurface(doc, traced);
    return index;
}

// ---- the bank calculation ------------------------------------------------------

std::vector<ContourBankRequest> BankSeeds(CBrantlowDoc& doc, const CBankAlignment& bank,
                                          std::vector<std::string>* messages)
{
    std::vector<ContourBankRequest> seeds;
    const auto& nodes = bank.nodes;
    if (nodes.size() < 2) return seeds;
    if (bank.spacingValues.empty()) {
        if (messages) messages->push_back(core::Format(kContourBankNoSpacing, bank.name));
        return seeds;
    }
    ContourBankRequest base;
    base.step = bank.pointDistance;
    // A length of practically zero means none was set and gives 2000.
    base.maxLength = bank.maxLength < 0.001 ? 2000.0 : bank.maxLength;
    base.smoothing = bank.smoothingDistance;
    base.drainHeight = bank.drainHeight;
    base.drainWidth = bank.drainWidth;
    base.drainGradeUp = bank.drainGradeUp;
    base.drainGradeDown = bank.drainGradeDown;

    // One seed of spacing value `value`: its right and left banks.
    auto add = [&](int value, int crossing, double x, double y, double b) {
        // Right comes before left, and a side that is switched off adds no seed.
        for (const bool right : {true, false}) {
            if (right ? !bank.rightOn : !bank.leftOn) continue;
            ContourBankRequest s = base;
            // Named by the position of the spacing value, counted from 0, and not by the value
            // itself: the third value of "bank1" gives "bank1_right2" and "bank1_left2".
            s.name = bank.name + (right ? "_right" : "_left") + std::to_string(value);
            // The first crossing keeps the plain name. The second has crossing = 1 and gives
            // "bank1_right2_2", so the names within one bank do not collide and replace one
            // another when stored.
            if (crossing > 0) s.name += "_" + std::to_string(crossing + 1);
            s.grade = right ? bank.rightGrade : bank.leftGrade;
            s.startX = x;
            s.startY = y;
            // The banks leave at right angles to the line: a part with a bearing of 90 degrees
            // gives 180 to the right and 0 to the left. The request holds degrees, and
            // TraceContourBank turns them back into radians.
            s.direction = (b + (right ? kPi / 2 : -kPi / 2)) * 180 / kPi;
            seeds.push_back(s);
        }
    };
    // A seed on the point of the one before (a value at a node or at the end
    // of a part lies on both) is the same seed.
    double lastX = kNone, lastY = kNone;
    // Also remembers the point it is asked about, so it must be called once for each candidate, in
    // order along the line.
    auto fresh = [&](double x, double y) {
        const bool same = PointDistance(x, y, lastX, lastY) < 0.001;
        lastX = x;
        lastY = y;
        return !same;
    };

    // By height: seeds lie where the ground along the line passes the value, which can happen
    // several times for one value.
    if (bank.spacingMode != 0) {
        FormTri* model = surface::GetWorkingModel(doc);
        if (!model) return seeds;
        for (std::size_t D = 0; D < bank.spacingValues.size(); ++D) {
            const double v = bank.spacingValues[D];
            int crossing = 0;
            // Forgets the last point, so that another value may have its seed at the same place.
            lastX = lastY = kNone;
            for (std::size_t E = 1; E < nodes.size(); ++E) {
                const auto& a = nodes[E - 1];
                const auto& c = nodes[E];
                const double b = PointBearing(a.x, a.y, c.x, c.y);
                // Each part of the line is sampled in 20 pieces, so rises and dips between two
                // nodes are found as well. Within a piece the ground is taken as straight.
                for (int part = 0; part < 20; ++part) {
                    const double x1 = a.x + (c.x - a.x) * part / 20.0;
                    const double y1 = a.y + (c.y - a.y) * part / 20.0;
                    const double x2 = a.x + (c.x - a.x) * (part + 1) / 20.0;
                    const double y2 = a.y + (c.y - a.y) * (part + 1) / 20.0;
                    const double h1 = model->HeightAt(x1, y1), h2 = model->HeightAt(x2, y2);
                    // A piece with an end off the surface is passed over, as there is nothing to
                    // interpolate between.
                    if (Off(h1) || Off(h2)) continue;
                    if (v > h1 + 0.001 && v > h2 + 0.001) continue;
                    if (h1 - 0.001 > v && h2 - 0.001 > v) continue;
                    // The share of the piece where the ground has the value: 101 between 100.8 and
                    // 101.2 gives 0.5. A level piece that matches gives its start point.
                    const double t = std::fabs(h2 - h1) < 1e-12 ? 0.0 : (v - h1) / (h2 - h1);
                    const double sx = x1 + t * (x2 - x1), sy = y1 + t * (y2 - y1);
                    if (!fresh(sx, sy)) continue;
                    add(static_cast<int>(D), crossing++, sx, sy, b);
                }
            }
        }
        return seeds;
    }

    // Distance of each node from the line's start: parts of 30 and 40 give 0, 30 and 70.
    std::vector<double> chainage{0.0};
    for (std::size_t k = 1; k < nodes.size(); ++k)
        chainage.push_back(chainage.back() +
                           PointDistance(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y));
    int beyond = 0;
    for (std::size_t E = 0; E < bank.spacingValues.size(); ++E) {
        const double v = bank.spacingValues[E];
        // A negative value is passed over without being counted for the message about values
        // beyond the end.
        if (v < 0) continue;
        // A value beyond the line's end has no seed; the others are traced.
        if (v > chainage.back() + 0.001) {
            ++beyond;
            continue;
        }
        lastX = lastY = kNone;
        int crossing = 0;
        for (std::size_t F = 1; F < nodes.size(); ++F) {
            // The margin makes a value on a node match both parts beside it: 30 fits 0 to 30 and
            // 30 to 70. The check with fresh drops the second, so the seed takes the bearing of
            // the earlier part.
            if (!(v > chainage[F - 1] - 0.001 && chainage[F] + 0.001 > v)) continue;
            const double span = chainage[F] - chainage[F - 1];
            // With nodes at 30 and 70 a value of 45 gives 0.375. Two nodes on the same point have
            // no span, and t stays 0.
            const double t = span > 0 ? (v - chainage[F - 1]) / span : 0.0;
            const auto& a = nodes[F - 1];
            const auto& c = nodes[F];
            const double sx = a.x + t * (c.x - a.x), sy = a.y + t * (c.y - a.y);
            if (!fresh(sx, sy)) continue;
            add(static_cast<int>(E), crossing++, sx, sy, PointBearing(a.x, a.y, c.x, c.y));
        }
    }
    if (beyond > 0 && messages)
        messages->push_back(core::Format(kContourBankBeyondLength, std::to_string(beyond)));
    return seeds;
}

// Finds the seeds, prepares smoothed ground heights if the bank asks for them, and traces the
// seeds in turn. Nothing is stored here; StoreBanks does that with the result.
BankRun TraceBanks(CBrantlowDoc& doc, const CBankAlignment& bank, const BankProgress& progress)
{
    BankRun run;
    auto report = [&](int percent, const std::string& text) {
        // Once the callback returns false, cancelled stays set and the callback is not asked
        // again. Without a callback the run cannot be cancelled.
        if (progress && !progress(percent, text)) run.cancelled = true;
        return !run.cancelled;
    };
    run.requests = BankSeeds(doc, bank, &run.messages);
    FormTri* model = surface::GetWorkingModel(doc);
    CAttributeTable& table = doc.m_attributes;
    // Smoothing the points is slow work, so it is done only for surface kind 0, a distance above 5
    // and at least one seed to trace.
    const bool smooth = model && model->GetSurfaceKind() == 0 &&
                        std::fabs(bank.smoothingDistance) > 5 && !run.requests.empty();
    if (smooth) {
        // Each point's smoothed ground height; a point without one keeps its own.
        CPointDatabase& db = doc.m_points;
        const int count = db.GetCount();
        const int column = table.AddColumn(kTempSmooth, CAttributeTable::kDouble);
        // Every row gets its own height first, so the rows the loop below passes over, or does not
        // reach, still hold a usable value.
        for (int r = 0; r < count; ++r) table.SetDouble(r, column, db.GetHeight(r));
        fields::CSectionGrading grading(fields::GradingJobOf(doc));
        const double d = bank.smoothingDistance;
        int shown = 0;
        for (int r = 0; r < count && !run.cancelled; ++r) {
            const int percent = static_cast<int>(static_cast<long long>(r) * 100 / count);
            // Reports when the whole percent has grown, not at every point: 10000 points give at
            // most 99 calls.
            if (percent > shown) {
                shown = percent;
                report(percent, Percent(percent));
            }
            if (db.GetPointNumber(r) < 0) continue;
            const double z = grading.MovingLeastSquaresHeight(d / 2, d, db.GetX(r), db.GetY(r));
            if (std::isnan(z) || z > 1e10) continue;
            table.SetDouble(r, column, z);
        }
    }
    for (std::size_t i = 0; i < run.requests.size() && !run.cancelled; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, kContourBankTracing, static_cast<int>(i + 1),
                      static_cast<int>(run.requests.size()));
        // Shows the share already finished: four seeds report 0, 25, 50 and 75.
        if (!report(static_cast<int>(i * 100 / run.requests.size()), text)) break;
        // Paths are added in the order of the requests, so paths[i] belongs to requests[i];
        // StoreBanks relies on this.
        run.paths.push_back(TraceContourBank(doc, run.requests[i]));
    }
    // Runs after a cancel too. A column left behind would make later calls of ContourBankHeightAt
    // use this bank's smoothed heights.
    if (const int column = table.FindColumn(kTempSmooth); column >= 0 && smooth)
        table.DeleteColumn(column);
    // A cancelled run gives no banks at all, not the ones traced so far.
    if (run.cancelled) run.paths.clear();
    return run;
}

// Stores the traced banks in order and returns how many became drains. The tracing is finished by
// then, so the drains recalculated here do not change the ground under a later trace.
int StoreBanks(CBrantlowDoc& doc, drains::CDrainView& view, BankRun& run)
{
    if (run.cancelled) return 0;
    int stored = 0;
    for (std::size_t i = 0; i < run.paths.size() && i < run.requests.size(); ++i) {
        if (StoreContourBank(doc, view, run.requests[i], run.paths[i]) >= 0) ++stored;
        // Read after the storing, which may add a message of its own. A stored bank can have one
        // as well, for example why its walk ended early.
        if (!run.paths[i].message.empty()) run.messages.push_back(run.paths[i].message);
    }
    return stored;
}

}  // namespace hydrology
