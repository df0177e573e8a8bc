// Trimming and extending the selected laterals against a drawn line, and
// copying a lateral along the pipe it drains into.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/HookList.h"
#include "document/BrantlowDoc.h"
#include "pipes/PipeMath.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace pipes {

using detail::Move;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
// The half length of Extend Perpendicular's common line.
constexpr double kCommonLine = 3000.0;
// The cross line of a copy, each way from its centre, and how far a guide
// bend looks past the copy's vertex.
constexpr double kCrossLine = 500.0;
// Measured from the copied vertex along the leg that runs into it, so a guide line more than 100
// beyond that vertex does not pull the bend towards it.
constexpr double kBendReach = 100.0;

// Held as a function's static so that it is built on first use, whatever order the files' own
// statics are set up in. Until SetPipeDialogs fills it both dialogs are empty, which TrimExtend
// and CopyLateral take as a cancel.
PipeDialogs& Dialogs()
{
    static PipeDialogs dialogs;
    return dialogs;
}

const core::ListedHook kDialogsListing(
    "pipes: the Trim Extend and lateral copy dialogs (pipes' windows)",
    [] { return Dialogs().trimExtend && Dialogs().lateralCopy; });

// Decided by exclusion: a kind that is neither main nor submain counts as a lateral, so a new kind
// would be trimmed, extended and copied as one.
bool IsLateral(const CPipe& p)
{
    return p.kind != CPipe::kMain && p.kind != CPipe::kSubmain;
}

}  // namespace

// Replaces both dialogs together. A caller that wants to change one must pass the other again, or
// it is left empty and its command does nothing.
void SetPipeDialogs(PipeDialogs dialogs)
{
    Dialogs() = std::move(dialogs);
}

const PipeDialogs& GetPipeDialogs()
{
    return Dialogs();
}

// How far a lateral's end may be prolonged to meet the drawn line, in the job's length unit.
// Without a job the shorter reach applies.
double CPipes::ExtendReach() const
{
    const CBrantlowDoc* doc = Job();
    return doc && doc->m_nLengthUnit2 != 0 ? 4500.0 : 1500.0;
}

// ---- trim and extend ----------------------------------------------------------------------

void CPipes::TrimExtend(const std::vector<double>& x, const std::vector<double>& y)
{
    // The dialog receives this by reference, so Trim is the mode it starts from as well as the
    // variable its answer comes back in.
    TrimMode mode = TrimMode::Trim;
    // Closed without OK (Escape, Cancel, the close box): nothing is trimmed.
    if (!Dialogs().trimExtend || !Dialogs().trimExtend(mode)) return;
    switch (mode) {
    case TrimMode::Trim:
        Trim(x, y);
        break;
    case TrimMode::Extend:
        Extend(x, y);
        break;
    case TrimMode::TrimAndExtend:
        TrimAndExtend(x, y);
        break;
    case TrimMode::ExtendPerpendicular:
        ExtendPerpendicular(x, y);
        break;
    }
    if (planView) planView->Redraw();
}

// Shared loop of the trim and extend commands. Each selected, unlocked lateral is offered the
// drawn line's segments in order, and the first one for which `change` returns true ends the
// search, so a lateral changes at most once per walk. `change` must not add or remove pipes,
// because the list is being iterated. A line of fewer than two points has no segments and changes
// nothing.
void CPipes::TrimWalk(const std::vector<double>& x, const std::vector<double>& y,
                      const std::function<bool(CPipe&, double, double, double, double)>& change)
{
    const std::size_t m = std::min(x.size(), y.size());
    bool anySelected = false;
    CBrantlowDoc* doc = Job();
    for (const auto& p : pipes) {
        if (!p->selected) continue;
        // Set before the kind and lock tests, so the message appears only when nothing at all is
        // selected, not when the selection holds just mains or locked pipes.
        anySelected = true;
        if (!IsLateral(*p) || p->locked) continue;
        for (std::size_t k = 1; k < m; ++k)
            if (change(*p, x[k - 1], y[k - 1], x[k], y[k])) {
                Recalculate(*p);
                if (doc) doc->SetModifiedFlag(true);
                break;
            }
    }
    if (!anySelected) platform::CurrentPrompt().Message(kNoneSelected);
}

bool CPipes::TrimOne(CPipe& p, double x1, double y1, double x2, double y2)
{
    double ix = 0, iy = 0;
    // The crossing must be found first, as it fills ix and iy for TrimAt. False from either call
    // makes TrimWalk go on to the next segment.
    return p.IntersectProlongedSegment(x1, y1, x2, y2, ix, iy) && p.TrimAt(ix, iy);
}

bool CPipes::ExtendOne(CPipe& p, double x1, double y1, double x2, double y2)
{
    double ix = 0, iy = 0;
    return p.IntersectExtendedEnd(ExtendReach(), x1, y1, x2, y2, ix, iy) &&
           p.MoveLastVertex(ix, iy);
}

void CPipes::Trim(const std::vector<double>& x, const std::vector<double>& y)
{
    TrimWalk(x, y, [this](CPipe& p, double x1, double y1, double x2, double y2) {
        return TrimOne(p, x1, y1, x2, y2);
    });
}

void CPipes::Extend(const std::vector<double>& x, const std::vector<double>& y)
{
    TrimWalk(x, y, [this](CPipe& p, double x1, double y1, double x2, double y2) {
        return ExtendOne(p, x1, y1, x2, y2);
    });
}

void CPipes::TrimAndExtend(const std::vector<double>& x, const std::vector<double>& y)
{
    TrimWalk(x, y, [this](CPipe& p, double x1, double y1, double x2, double y2) {
        double ix = 0, iy = 0;
        // Once a crossing is found, TrimAt's answer is final for this segment. Extending is tried
        // only where the lateral does not meet the segment, so a failed trim never turns into an
        // extension of the same segment.
        if (p.IntersectProlongedSegment(x1, y1, x2, y2, ix, iy)) return p.TrimAt(ix, iy);
        return ExtendOne(p, x1, y1, x2, y2);
    });
}

// Works in two passes. The selected laterals are first trimmed or extended to a common line
// through the mean of their ends, then each gets one more leg from there to the drawn line. The
// common line is set by the first drawn segment alone, while the final legs may land on any
// segment.
void CPipes::ExtendPerpendicular(const std::vector<double>& x, const std::vector<double>& y)
{
    // Needed because the first two points are read directly below; TrimWalk's own handling of
    // short lines comes too late for that.
    if (x.size() < 2 || y.size() < 2) return;
    const double reach = ExtendReach();
    // The mean of the selected laterals' ends.
    double sx = 0, sy = 0;
    int count = 0;
    const CPipe* first = nullptr;
    for (const auto& p : pipes) {
        // The same laterals that TrimWalk would alter, less the unusable ones, so a locked pipe
        // does not shift the mean. The usable test must come before back(), which needs a vertex
        // to read.
        if (!p->selected || !IsLateral(*p) || !p->IsUsable() || p->locked) continue;
        sx += p->alignmentX.back();
        sy += p->alignmentY.back();
        ++count;
        if (!first) first = p.get();
    }
    if (count == 0) return;
    const double mx = sx / count, my = sy / count;
    // The first lateral's last leg moved to end at M.
    double ax = 0, ay = 0, bx = 0, by = 0;
    first->GetLastLeg(ax, ay, bx, by);
    // Shifts the leg's start by the same amount as its end. With a leg from (0, 0) to (10, 0) and
    // M at (12, 4), q becomes (2, 4), which keeps the leg's direction.
    const double qx = ax + (mx - bx), qy = ay + (my - by);
    double fx = 0, fy = 0;
    if (IsNoValue(PointToSegment(x[0], y[0], x[1], y[1], mx, my, &fx, &fy))) return;
    // The common line halves the angle at M between the laterals' direction and the way to the
    // drawn line, so the turn is shared evenly by the two legs. Drawn both ways from M, it is 6000
    // long.
    const double b = BisectorBearing(qx, qy, mx, my, fx, fy);
    std::vector<double> lx(2), ly(2);
    Move(mx, my, b, kCommonLine, lx[0], ly[0]);
    Move(mx, my, b + kPi, kCommonLine, lx[1], ly[1]);
    // Must run before the walk below, which starts its square legs from the ends this pass leaves.
    TrimAndExtend(lx, ly);
    // Then a last leg from each end square onto the drawn line.
    TrimWalk(x, y, [reach](CPipe& p, double x1, double y1, double x2, double y2) {
        double ix = 0, iy = 0;
        return p.IntersectPerpendicularAtEnd(reach, x1, y1, x2, y2, ix, iy) &&
               p.AppendVertex(ix, iy);
    });
}

// ---- lateral copy -------------------------------------------------------------------------

void CPipes::TranslateCopy(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                           double toX, double toY, double fromX, double fromY)
{
    for (std::size_t i = 0; i < lateral.alignmentX.size() && i < lateral.alignmentY.size(); ++i) {
        x.push_back(lateral.alignmentX[i] + (toX - fromX));
        y.push_back(lateral.alignmentY[i] + (toY - fromY));
    }
}

// Builds a parallel copy with as many vertices as the lateral, which lets GuideLineCopy match
// bends by index. The first point is the given start, each bend is moved along its bisector, and
// the end is moved square to the last leg. Fewer than two vertices leave x and y untouched.
void CPipes::OffsetPolyline(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                            double distance, double startX, double startY, double sideX,
                            double sideY)
{
    const std::vector<double>& X = lateral.alignmentX;
    const std::vector<double>& Y = lateral.alignmentY;
    const std::size_t n = std::min(X.size(), Y.size());
    if (n < 2) return;
    // Tells which side of the lateral's first leg the copy starts on, the callers passing the
    // lateral's outlet as the side point. It then holds for every bend and the end, so the copy
    // does not change sides on the way.
    const bool side = IsNotLeftOfLine(sideX, sideY, X[1], Y[1], startX, startY);
    x.push_back(startX);
    y.push_back(startY);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        double b = 0, theta = 0;
        if (side) {
            b = BisectorBearing(X[i - 1], Y[i - 1], X[i], Y[i], X[i + 1], Y[i + 1]);
            theta = CounterClockwiseAngle(X[i - 1], Y[i - 1], X[i], Y[i], X[i + 1], Y[i + 1]);
        } else {
            b = BisectorBearingOpposite(X[i - 1], Y[i - 1], X[i], Y[i], X[i + 1], Y[i + 1]);
            theta = ClockwiseAngle(X[i - 1], Y[i - 1], X[i], Y[i], X[i + 1], Y[i + 1]);
        }
        theta = std::fabs(theta);
        // A bend must move further than `distance` to keep both legs that far away. At a right
        // angle and a distance of 10 it moves 10 / sin(45°) = 14.14. On a straight run the sine of
        // theta is near zero and the plain distance is already right.
        double along = distance;
        if (theta > kPi) {
            const double t = theta - kPi;
            if (std::fabs(std::cos(t)) > 1e-10) along = distance / std::cos(t / 2);
        } else if (std::fabs(std::sin(theta)) > 1e-10) {
            along = distance / std::sin(theta / 2);
        }
        double ox = 0, oy = 0;
        Move(X[i], Y[i], b, along, ox, oy);
        x.push_back(ox);
        y.push_back(oy);
    }
    const double last =
        PointBearing(X[n - 2], Y[n - 2], X[n - 1], Y[n - 1]) + (side ? kHalfPi : -kHalfPi);
    double ox = 0, oy = 0;
    Move(X[n - 1], Y[n - 1], last, distance, ox, oy);
    x.push_back(ox);
    y.push_back(oy);
}

// Makes the parallel copy first, then moves its bends onto the guide lines held in guideX and
// guideY. These are the members, not the dialog's settings, so CopyLateral must store them before
// this runs.
void CPipes::GuideLineCopy(std::vector<double>& x, std::vector<double>& y, const CPipe& lateral,
                           double distance, double startX, double startY, double sideX,
                           double sideY)
{
    OffsetPolyline(x, y, lateral, distance, startX, startY, sideX, sideY);
    const int before = GetPipeCount();
    AddPipe(x, y, CPipe::kLateral, false);
    // AddPipe can leave the list as it was; pipes.back() would then be some other pipe and the
    // bends would be moved on that one.
    if (GetPipeCount() == before) return;
    CPipe& copy = *pipes.back();

    auto bend = [&](const std::vector<double>& gx, const std::vector<double>& gy) {
        // The lateral's vertex nearest to where it meets the guide line.
        int s = -1;
        double nearest = kNoValue;
        for (std::size_t k = 1; k < gx.size(); ++k) {
            double hx = 0, hy = 0;
            if (!lateral.IntersectProlongedSegment(gx[k - 1], gy[k - 1], gx[k], gy[k], hx, hy))
                continue;
            for (std::size_t v = 0; v < lateral.alignmentX.size(); ++v) {
                const double d =
                    PointDistance(hx, hy, lateral.alignmentX[v], lateral.alignmentY[v]);
                if (d < kNoValueLimit && d < nearest) {
                    nearest = d;
                    s = static_cast<int>(v);
                }
            }
        }
        const auto vs = static_cast<std::size_t>(s);
        // The negative test also covers the cast above, which turns -1 into a huge index. No
        // crossing with the lateral means the guide line bends nothing.
        if (s < 0 || vs >= copy.alignmentX.size()) return;
        for (std::size_t k = 1; k < gx.size(); ++k) {
            double cx = 0, cy = 0;
            if (!copy.IntersectSegment(gx[k - 1], gy[k - 1], gx[k], gy[k], cx, cy)) continue;
            double vx = cx, vy = cy;
            // Along the copy's leg into the vertex, prolonged past it; the
            // last vertex has no leg beyond it and takes the crossing.
            if (vs + 1 < copy.alignmentX.size()) {
                const double ax = copy.alignmentX[vs + 1], ay = copy.alignmentY[vs + 1];
                const double b = PointBearing(ax, ay, copy.alignmentX[vs], copy.alignmentY[vs]);
                double ex = 0, ey = 0;
                Move(copy.alignmentX[vs], copy.alignmentY[vs], b, kBendReach, ex, ey);
                double yx = 0, yy = 0;
                if (SegmentIntersection(ax, ay, ex, ey, gx[k - 1], gy[k - 1], gx[k], gy[k], &yx,
                                        &yy)) {
                    // Takes the midpoint between the guide's crossing with the copy and its
                    // crossing with the prolonged leg: (10, 0) and (12, 4) give (11, 2). If the
                    // prolonged leg misses the guide segment, the plain crossing stands.
                    vx = (cx + yx) / 2;
                    vy = (cy + yy) / 2;
                }
            }
            copy.alignmentX[vs] = vx;
            copy.alignmentY[vs] = vy;
        }
    };
    std::vector<double> gx, gy;
    for (std::size_t i = 0; i < guideX.size() && i < guideY.size(); ++i) {
        // A pair of no-values closes one guide line, so its last point is not linked to the first
        // of the next. A line of one point is dropped, having no segment.
        if (IsNoValue(guideX[i]) && IsNoValue(guideY[i])) {
            if (gx.size() > 1) bend(gx, gy);
            gx.clear();
            gy.clear();
            continue;
        }
        gx.push_back(guideX[i]);
        gy.push_back(guideY[i]);
    }
    if (gx.size() > 1) bend(gx, gy);
    // The bends are written straight into the alignment after AddPipe, so the copy has to be
    // worked out again from its final vertices.
    Recalculate(copy);
}

// Returns the number of copies added, or -1 when the index is out of range, the lateral is
// unusable or no parent is found. Zero is not a failure: it means, for instance, that the first
// step already ran off the parent.
int CPipes::MakeLateralCopies(int lateralIndex, const LateralCopySettings& settings)
{
    if (lateralIndex < 0 || lateralIndex >= GetPipeCount()) return -1;
    // Stays valid while copies are added: the list holds pointers, so its growth does not move the
    // pipe itself.
    const CPipe& lateral = *pipes[static_cast<std::size_t>(lateralIndex)];
    if (!lateral.IsUsable()) return -1;
    const double x0 = lateral.alignmentX[0], y0 = lateral.alignmentY[0];
    const double x1 = lateral.alignmentX[1], y1 = lateral.alignmentY[1];
    // The parent: the first submain, else the first main, within 1 of the outlet.
    const CPipe* parent = nullptr;
    double c0 = kNoValue;
    for (int kind : {CPipe::kSubmain, CPipe::kMain}) {
        for (const auto& q : pipes) {
            if (q->kind != kind || !q->IsNearPoint(x0, y0)) continue;
            const double c = q->GetChainageOfPoint(x0, y0);
            if (IsNoValue(c)) continue;
            parent = q.get();
            c0 = c;
            break;
        }
        if (parent) break;
    }
    if (!parent) return -1;
    int made = 0;
    double c = c0;
    for (int k = 0; k < settings.count; ++k) {
        // Downstream means towards smaller chainage. From 100 with a spacing of 20, the steps are
        // 80, 60 and so on, and the loop stops at the first one the parent has no point for.
        c += settings.direction == kCopyDownstream ? -settings.spacing : settings.spacing;
        double qx = 0, qy = 0;
        if (!parent->GetPointAtChainage(c, qx, qy)) break;
        double u = PointBearing(x0, y0, x1, y1);
        // The point on the parent serves only to choose the side of the lateral's first leg on
        // which the copy goes.
        u += IsLeftOfLine(x0, y0, x1, y1, qx, qy) ? -kHalfPi : kHalfPi;
        double cx = 0, cy = 0;
        // The spacing is measured square to the lateral's first leg, not along the parent. On a
        // straight parent met at 45°, a spacing of 20 puts the new outlet 28.28 further along it.
        Move(x0, y0, u, std::fabs(c - c0), cx, cy);
        double ax = 0, ay = 0, bx = 0, by = 0;
        Move(cx, cy, u - kHalfPi, kCrossLine, ax, ay);
        Move(cx, cy, u + kHalfPi, kCrossLine, bx, by);
        double nx = 0, ny = 0;
        // The cross line runs parallel to the first leg, and where it meets the parent is the
        // copy's outlet. No meeting ends the run, keeping the copies already made.
        if (!parent->IntersectProlongedSegment(ax, ay, bx, by, nx, ny)) break;
        std::vector<double> X, Y;
        const int before = GetPipeCount();
        switch (settings.mode) {
        case kCopyDisplacement:
            TranslateCopy(X, Y, lateral, nx, ny, x0, y0);
            AddPipe(X, Y, CPipe::kLateral, false);
            break;
        case kCopyParallel:
            OffsetPolyline(X, Y, lateral, (k + 1) * settings.spacing, nx, ny, x0, y0);
            AddPipe(X, Y, CPipe::kLateral, false);
            break;
        default:
            GuideLineCopy(X, Y, lateral, (k + 1) * settings.spacing, nx, ny, x0, y0);
            break;
        }
        // Counts by the list's growth, so a copy that AddPipe did not add is left out.
        if (GetPipeCount() > before) ++made;
    }
    if (CBrantlowDoc* doc = Job(); doc && made) doc->SetModifiedFlag(true);
    return made;
}

// Runs once per visit to the dialog. Choosing to draw a guide line saves the settings in members
// and returns; the next call, with the plan still in guide drawing, picks them up with the new
// line added. Only the first selected lateral is copied.
void CPipes::CopyLateral(const std::vector<double>& drawnX, const std::vector<double>& drawnY)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    int lateral = -1;
    for (std::size_t i = 0; i < pipes.size() && lateral < 0; ++i)
        if (pipes[i]->selected && IsLateral(*pipes[i])) lateral = static_cast<int>(i);
    if (lateral < 0) {
        prompt.Message(kNoLateral);
        if (planView) planView->SetDrawingGuides(false);
        return;
    }
    const bool guides = planView && planView->IsDrawingGuides();
    LateralCopySettings settings;
    if (guides) {
        // Back from drawing a guide line: the settings as they were, the
        // guide lines so far and the one just drawn.
        settings.count = copyCount;
        settings.spacing = copySpacing;
        settings.direction = copyDirection;
        settings.mode = copyMode;
        settings.guideX = guideX;
        settings.guideY = guideY;
        // Equal numbers of x and y are taken so that the two guide lists stay in step, with the
        // separator pair below at the same index in both.
        const std::size_t n = std::min(drawnX.size(), drawnY.size());
        settings.guideX.insert(settings.guideX.end(), drawnX.begin(),
                               drawnX.begin() + static_cast<std::ptrdiff_t>(n));
        settings.guideY.insert(settings.guideY.end(), drawnY.begin(),
                               drawnY.begin() + static_cast<std::ptrdiff_t>(n));
        settings.guideX.push_back(kNoValue);
        settings.guideY.push_back(kNoValue);
    }
    const LateralCopyAnswer answer =
        Dialogs().lateralCopy ? Dialogs().lateralCopy(settings) : LateralCopyAnswer::Cancel;
    if (answer == LateralCopyAnswer::DrawGuides) {
        // The settings wait while the user draws the next guide line.
        copyMode = settings.mode;
        copyCount = settings.count;
        copySpacing = settings.spacing;
        copyDirection = settings.direction;
        guideX = settings.guideX;
        guideY = settings.guideY;
        if (planView) {
            planView->ResetToolPoints();
            planView->SetDrawingGuides(true);
            planView->SetStatusText(kKnuckle);
        }
        return;
    }
    // The guide line just drawn was only in the local settings, so cancelling drops it, while the
    // stored lines stay as they were.
    if (answer == LateralCopyAnswer::Cancel) {
        if (planView) planView->SetDrawingGuides(false);
        return;
    }
    // Has to come before MakeLateralCopies, since GuideLineCopy reads the guide lines from these
    // members.
    if (guides) {
        guideX = settings.guideX;
        guideY = settings.guideY;
    }
    if (MakeLateralCopies(lateral, settings) < 0) {
        prompt.Message(kNoParent);
        return;
    }
    if (planView) {
        planView->Redraw();
        planView->SetDrawingGuides(false);
    }
}

}  // namespace pipes
