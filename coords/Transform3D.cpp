/*
 * Estimates from matched control points how a job moves from an old coordinate system to a new
 * one, and applies that movement to its points. Fit shifts, scales and turns its own copies of the
 * old points step by step, measuring each parameter on what the earlier steps left over.
 * Transform3DMovePoint replays the same steps in the same order, so the two must be changed
 * together. The list and database overloads differ in how points are read and written but share
 * the arithmetic. A caller fits first, then reports or applies the result.
 */
#include "coords/Transform3D.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"

namespace coords {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNoValue = 1e10;

// A NaN height fails this comparison too, so it counts as missing.
bool HasValue(double h)
{
    return std::fabs(h) <= kNoValue;
}

// A bearing difference folded into (-pi, pi].
double FoldAngle(double a)
{
    // fmod leaves a value between -2 pi and 2 pi, so one correction is enough: 350 degrees becomes
    // -10, and exactly -180 becomes 180.
    a = std::fmod(a, 2 * kPi);
    if (a <= -kPi) a += 2 * kPi;
    if (a > kPi) a -= 2 * kPi;
    return a;
}

// Moves (x, y) about (cx, cy): its distance times `scale`, its bearing plus
// `turn`. A point on the centre stays there.
void MoveAbout(double cx, double cy, double scale, double turn, double& x, double& y)
{
    const double d = PointDistance(cx, cy, x, y);
    if (d == 0) {
        x = cx;
        y = cy;
        return;
    }
    const double b = PointBearing(cx, cy, x, y);
    double dx = 0, dy = 0;
    PolarOffset(b + turn, d * scale, &dx, &dy);
    x = cx + dx;
    y = cy + dy;
}

// Mean of the folded bearing differences, about (cx, cy), from each old
// (x, y) to its new (x, y); pairs with a point on the centre say nothing.
double MeanRotation(double cx, double cy, const std::vector<double>& ox,
                    const std::vector<double>& oy, const std::vector<double>& nx,
                    const std::vector<double>& ny, const std::vector<bool>& use)
{
    double sum = 0;
    int n = 0;
    for (size_t k = 0; k < ox.size(); ++k) {
        if (!use[k]) continue;
        const double bn = PointBearing(cx, cy, nx[k], ny[k]);
        const double bo = PointBearing(cx, cy, ox[k], oy[k]);
        // A negative bearing marks a pair without a direction; it is left out of the count as well
        // as the sum.
        if (bn < 0 || bo < 0) continue;
        // Folding each difference before summing keeps the mean right across north: from 359 to 1
        // degree the raw difference is -358, the folded one 2.
        sum += FoldAngle(bn - bo);
        ++n;
    }
    return n > 0 ? sum / n : 0.0;
}

}  // namespace

int FindTransform3DPoint(const std::vector<Transform3DPoint>& points, int number)
{
    // Negative numbers mark deleted points, so they are refused before the search.
    if (number < 0) return -1;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].number == number) return static_cast<int>(i);
    return -1;
}

int Transform3DPointNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // Blanks are skipped before the sign only, so "- 5" stops at the blank and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    // Once v reaches 100000000000 further digits are passed over, which keeps v below 10^12 and
    // clear of overflow. The limits below then bring it into int range, so a very long number ends
    // as 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < 100000000000LL) v = v * 10 + (text[i] - '0');
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483647LL) v = -2147483647LL;
    return static_cast<int>(v);
}

namespace {

using PointLookup = std::function<bool(int number, Transform3DPoint& point)>;

// Common body of both public overloads; find fills in a point by number and returns false when
// there is none.
std::optional<Transform3DFit> Fit(const Transform3DTexts& texts, const PointLookup& find)
{
    if (texts.oldMaster.empty() || texts.newMaster.empty()) return std::nullopt;
    Transform3DFit fit;
    fit.oldMasterNumber = Transform3DPointNumber(texts.oldMaster);
    fit.newMasterNumber = Transform3DPointNumber(texts.newMaster);
    Transform3DPoint oldMaster, newMaster;
    if (!find(fit.oldMasterNumber, oldMaster) || !find(fit.newMasterNumber, newMaster))
        return std::nullopt;
    fit.E0 = newMaster.E;
    fit.N0 = newMaster.N;
    fit.H0 = newMaster.H;
    fit.heights = HasValue(oldMaster.H) && HasValue(newMaster.H);
    fit.TE = newMaster.E - oldMaster.E;
    fit.TN = newMaster.N - oldMaster.N;
    // TH stays 0 unless both benches have heights, so the large "no height" value never enters the
    // translation.
    fit.TH = fit.heights ? newMaster.H - oldMaster.H : 0.0;

    std::vector<double> oE, oN, oH, nE, nN, nH;
    std::vector<bool> withHeight;
    for (size_t k = 0; k < texts.oldPoints.size(); ++k) {
        if (texts.oldPoints[k].empty() || texts.newPoints[k].empty()) continue;
        const int on = Transform3DPointNumber(texts.oldPoints[k]);
        const int nn = Transform3DPointNumber(texts.newPoints[k]);
        Transform3DPoint o, p;
        if (!find(on, o) || !find(nn, p)) continue;
        fit.oldPairNumbers.push_back(on);
        fit.newPairNumbers.push_back(nn);
        // The old points are stored already translated, so the old master bench coincides with the
        // new one and each later step can work about E0, N0, H0.
        oE.push_back(o.E + fit.TE);
        oN.push_back(o.N + fit.TN);
        oH.push_back(o.H + fit.TH);
        nE.push_back(p.E);
        nN.push_back(p.N);
        nH.push_back(p.H);
        // Decided from the heights as read, and kept as a flag because oH is changed by the later
        // steps.
        withHeight.push_back(fit.heights && HasValue(o.H) && HasValue(p.H));
    }
    const size_t n = oE.size();
    if (n == 0) return fit;  // translation only
    const std::vector<bool> all(n, true);

    // Plan scale about the new master bench.
    double sumNew = 0, sumOld = 0;
    for (size_t k = 0; k < n; ++k) {
        sumNew += PointDistance(fit.E0, fit.N0, nE[k], nN[k]);
        sumOld += PointDistance(fit.E0, fit.N0, oE[k], oN[k]);
    }
    // The ratio of summed distances gives far points more weight than a mean of single ratios
    // would: 300.3 new over 300.0 old gives 1.001. When the points all lie on the bench there is
    // no distance to compare, and the scale stays 1.
    fit.s = (sumNew > 1e-9 && sumOld > 1e-9) ? sumNew / sumOld : 1.0;
    // Overwrites the old positions, so the plan rotation is measured on scaled points.
    for (size_t k = 0; k < n; ++k) MoveAbout(fit.E0, fit.N0, fit.s, 0, oE[k], oN[k]);

    // Rotation in plan.
    fit.rz = MeanRotation(fit.E0, fit.N0, oE, oN, nE, nN, all);
    for (size_t k = 0; k < n; ++k) MoveAbout(fit.E0, fit.N0, 1, fit.rz, oE[k], oN[k]);

    // Rotations in the north-height and east-height planes.
    if (fit.heights) {
        // North takes the place of the first axis and height that of the second. Turning by rx
        // changes oH, and ry is then fitted to those changed heights, so the two fits cannot be
        // swapped.
        fit.rx = MeanRotation(fit.N0, fit.H0, oN, oH, nN, nH, withHeight);
        for (size_t k = 0; k < n; ++k)
            if (withHeight[k]) MoveAbout(fit.N0, fit.H0, 1, fit.rx, oN[k], oH[k]);
        fit.ry = MeanRotation(fit.E0, fit.H0, oE, oH, nE, nH, withHeight);
        for (size_t k = 0; k < n; ++k)
            if (withHeight[k]) MoveAbout(fit.E0, fit.H0, 1, fit.ry, oE[k], oH[k]);
    }

    // Heights are averaged over their own count, as some pairs may lack them; with none, errorH
    // stays 0.
    int heightPairs = 0;
    for (size_t k = 0; k < n; ++k) {
        fit.errorE += std::fabs(nE[k] - oE[k]);
        fit.errorN += std::fabs(nN[k] - oN[k]);
        if (withHeight[k]) {
            fit.errorH += std::fabs(nH[k] - oH[k]);
            ++heightPairs;
        }
    }
    fit.errorE /= static_cast<double>(n);
    fit.errorN /= static_cast<double>(n);
    if (heightPairs > 0) fit.errorH /= heightPairs;
    return fit;
}

// Tells which points Apply3DTransformation leaves in place. The new points already have
// coordinates in the new system, so moving them would shift them twice. The old points of the
// pairs are not listed and move with the job, unless they share a number with a listed point.
bool IsFixedPoint(const Transform3DFit& fit, int number)
{
    if (number == fit.oldMasterNumber || number == fit.newMasterNumber) return true;
    for (int nn : fit.newPairNumbers)
        if (nn == number) return true;
    return false;
}

}  // namespace

std::optional<Transform3DFit> Fit3DTransformation(const Transform3DTexts& texts,
                                                  const std::vector<Transform3DPoint>& points)
{
    return Fit(texts, [&points](int number, Transform3DPoint& p) {
        const int i = FindTransform3DPoint(points, number);
        if (i < 0) return false;
        p = points[i];
        return true;
    });
}

std::optional<Transform3DFit> Fit3DTransformation(const Transform3DTexts& texts,
                                                  const CPointDatabase& points)
{
    return Fit(texts, [&points](int number, Transform3DPoint& p) {
        const int i = points.FindPoint(number, false);
        if (i < 0) return false;
        p.number = number;
        p.E = points.GetX(i);
        p.N = points.GetY(i);
        p.H = points.GetHeight(i);
        p.D = points.GetDesignHeight(i);
        return true;
    });
}

std::string Transform3DReport(const Transform3DFit& fit)
{
    char buffer[512];
    std::string text;
    std::snprintf(buffer, sizeof buffer, "Translation %8.3fE,%8.3fN,%8.3fH\r\n", fit.TE, fit.TN,
                  fit.TH);
    text += buffer;
    std::snprintf(buffer, sizeof buffer, " %.6f\r\n", fit.s);
    text += buffer;
    std::snprintf(buffer, sizeof buffer,
                  "average  errorE %.3f errorN %.3f  errorH %.3f after y rotation\r\n", fit.errorE,
                  fit.errorN, fit.errorH);
    text += buffer;
    // Radians become degrees and then packed degrees, minutes and seconds, so 12.5 degrees prints
    // as 12.3000.
    std::snprintf(buffer, sizeof buffer,
                  "  rotateZ %8.4f\r\n  rotateX %8.4f\r\n  rotateY %8.4f\r\n",
                  DegreesToDms(fit.rz * 180 / kPi), DegreesToDms(fit.rx * 180 / kPi),
                  DegreesToDms(fit.ry * 180 / kPi));
    text += buffer;
    return text;
}

Transform3DPoint Transform3DMovePoint(const Transform3DFit& fit, const Transform3DPoint& p)
{
    Transform3DPoint q = p;
    // Needs a height in the point as well as in the fit; otherwise the plan steps run alone.
    const bool hasHeight = fit.heights && HasValue(p.H);
    q.E += fit.TE;
    q.N += fit.TN;
    MoveAbout(fit.E0, fit.N0, fit.s, 0, q.E, q.N);
    MoveAbout(fit.E0, fit.N0, 1, fit.rz, q.E, q.N);
    if (hasHeight) {
        q.H += fit.TH;
        // Both height-plane turns also shift the plan position, q.N here and q.E in the next call,
        // so a point with a height can end elsewhere in plan than one without.
        MoveAbout(fit.N0, fit.H0, 1, fit.rx, q.N, q.H);
        MoveAbout(fit.E0, fit.H0, 1, fit.ry, q.E, q.H);
        // The design height follows the full change of the natural one: if H goes from 100 to
        // 102.5, D goes from 101 to 103.5.
        if (HasValue(p.D)) q.D = p.D + (q.H - p.H);
    } else if (HasValue(p.D)) {
        // Without a natural height there is nothing to rotate, so D takes the translation only,
        // which is 0 when the fit has no heights.
        q.D = p.D + fit.TH;
    }
    return q;
}

int Apply3DTransformation(const Transform3DFit& fit, std::vector<Transform3DPoint>& points)
{
    int moved = 0;
    for (Transform3DPoint& p : points) {
        if (p.number < 0 || IsFixedPoint(fit, p.number)) continue;
        p = Transform3DMovePoint(fit, p);
        ++moved;
    }
    return moved;
}

int Apply3DTransformation(const Transform3DFit& fit, CPointDatabase& points)
{
    int moved = 0;
    const int count = points.GetCount();
    for (int i = 0; i < count; ++i) {
        const int number = points.GetPointNumber(i);
        if (number < 0 || IsFixedPoint(fit, number)) continue;
        Transform3DPoint p;
        p.number = number;
        p.E = points.GetX(i);
        p.N = points.GetY(i);
        p.H = points.GetHeight(i);
        p.D = points.GetDesignHeight(i);
        const Transform3DPoint q = Transform3DMovePoint(fit, p);
        // The index columns are sorted once at the end rather than per point.
        points.SetX(i, q.E, false);
        points.SetY(i, q.N, false);
        // Missing heights are not written back, so the record keeps its own "no height" value.
        if (HasValue(p.H)) points.SetHeight(i, static_cast<float>(q.H));
        if (HasValue(p.D)) points.SetDesignHeight(i, static_cast<float>(q.D));
        ++moved;
    }
    // Needed because SetX and SetY were told not to sort; skipped when no point moved.
    if (moved > 0) points.RebuildIndexes();
    return moved;
}

}  // namespace coords
