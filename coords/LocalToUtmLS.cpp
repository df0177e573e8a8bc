/*
 * Fits a similarity transformation from the local grid to UTM through a job's control points and
 * moves the job by it. CollectControlPoints turns the latitude and longitude attributes into UTM
 * positions, FitLocalToUtm derives coefficients, residuals and display texts from them, and
 * ApplyLocalToUtmFit writes the moved coordinates back. The PtData list carries the state between
 * these steps, so they run in that order. The job's points change only in the last step, which
 * works on the coordinates as they then stand, so applying a fit twice moves the points twice.
 */
#include "coords/LocalToUtmLS.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Units.h"

using core::kUnitMetres;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;

std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Both limits are exclusive and NaN fails. The range also drops the huge values of 1e10 and up
// that stand for no height. It tests single attribute heights as well as the finished adjustment.
bool UsableWgs84Height(double h)
{
    return h > -3000 && h < 30000;
}

}  // namespace

namespace coords {

double LocalToUtmFit::Scale() const
{
    return std::sqrt(a * a + b * b);
}

double LocalToUtmFit::RotationDegrees() const
{
    return std::atan2(b, a) * kDegreesPerRadian;
}

JobConversionResult CollectControlPoints(const JobContext& job, std::vector<PtData>& out)
{
    JobConversionResult r;
    out.clear();
    if (!job.points || !job.attributes) {
        r.message = kNoLatLongAttributesText;
        return r;
    }
    const CAttributeTable& table = *job.attributes;
    const int latColumn = table.FindColumn("latitude");
    const int lonColumn = table.FindColumn("longitude");
    if (latColumn < 0 || lonColumn < 0) {
        r.message = kNoLatLongAttributesText;
        return r;
    }
    const int heightColumn = table.FindColumn("wgs84 height");
    const CPointDatabase& points = *job.points;
    int zone = 0;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        PtData p;
        p.latitude = table.GetDouble(i, latColumn);
        p.longitude = table.GetDouble(i, lonColumn);
        // The comparisons are negated so that NaN is skipped along with values out of range.
        if (!(std::fabs(p.latitude) < 90) || !(std::fabs(p.longitude) < 360)) continue;
        // The first point in range sets the zone for the whole list. Later points are projected
        // into it even from across a zone border, because the fit needs one continuous grid.
        if (zone == 0) zone = Redfearn::OwnZone(p.longitude);
        Redfearn grid;
        if (grid.GeoToGrid(p.latitude, p.longitude, Redfearn::kDecimalDegrees,
                           static_cast<std::int16_t>(zone)) != 0)
            continue;
        p.number = points.GetPointNumber(i);
        p.x = points.GetX(i);
        p.y = points.GetY(i);
        p.utmEasting = grid.easting;
        p.utmNorthing = grid.northing;
        // Redfearn gives metres. With both sides in the job unit, the fitted scale does not absorb
        // a unit factor such as 0.3048.
        ConvertLength(kUnitMetres, job.lengthUnit, &p.utmEasting);
        ConvertLength(kUnitMetres, job.lengthUnit, &p.utmNorthing);
        p.height = points.GetHeight(i);
        if (heightColumn >= 0) {
            p.wgs84Height = table.GetDouble(i, heightColumn);
            // A value of 1e10 or more is left as it is, so the fit's height range check still
            // rejects it.
            if (std::fabs(p.wgs84Height) < 1e10)
                ConvertLength(kUnitMetres, job.lengthUnit, &p.wgs84Height);
        } else {
            p.wgs84Height = p.height;
        }
        out.push_back(p);
    }
    // An empty list also counts as success here; FitLocalToUtm is what refuses it.
    r.ok = true;
    return r;
}

double ControlPointConvergence(const PtData& point, int zone)
{
    Redfearn r;
    // A zone outside 1 to 60 falls back to the point's own zone. A position that cannot be
    // projected gives 0, which means no turn.
    if (r.GeoToGrid(
            point.latitude, point.longitude, Redfearn::kDecimalDegrees,
            static_cast<std::int16_t>(zone >= 1 && zone <= 60 ? zone : Redfearn::kOwnZone)) != 0)
        return 0;
    return r.convergence;
}

std::string OnePointRotationQuestion(double convergenceRadians)
{
    return Format("Do you want to apply the rotation %.3f? [Yes]",
                  convergenceRadians * kDegreesPerRadian);
}

bool FitLocalToUtm(std::vector<PtData>& pts, bool applyOnePointRotation, LocalToUtmFit& fit,
                   std::string* error)
{
    const std::size_t n = pts.size();
    if (n == 0) {
        if (error) *error = kNoControlPointsText;
        return false;
    }
    LocalToUtmFit f;
    f.zone = Redfearn::OwnZone(pts.front().longitude);

    double mx = 0, my = 0, me = 0, mn = 0;
    for (const auto& p : pts) {
        mx += p.x;
        my += p.y;
        me += p.utmEasting;
        mn += p.utmNorthing;
    }
    mx /= n;
    my /= n;
    me /= n;
    mn /= n;

    // The pair farthest apart on the local grid (a later pair only replaces
    // the held one when strictly farther).
    std::size_t far1 = 0, far2 = 0;
    double farthest = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i + 1; k < n; ++k) {
            const double d = PointDistance(pts[i].x, pts[i].y, pts[k].x, pts[k].y);
            if (d > farthest) {
                farthest = d;
                far1 = i;
                far2 = k;
            }
        }
    // Coinciding points would make Q zero and the divisions below meaningless. A single point also
    // has distance 0 but takes its own branch, hence the test on n.
    if (n >= 2 && farthest <= 0) {
        if (error) *error = kControlPointsCoincideText;
        return false;
    }

    // Least squares on coordinates reduced to their means, which takes the translation out of the
    // problem. Example: local (0,0) and (100,0) with UTM (0,0) and (0,100) give S1 = S2 = S4 = 0
    // and S3 = Q = 2500, so a = 0 and b = 1, a quarter turn at scale 1.
    double S1 = 0, S2 = 0, S3 = 0, S4 = 0, Q = 0;
    for (auto& p : pts) {
        p.dx = p.x - mx;
        p.dy = p.y - my;
        p.dEasting = p.utmEasting - me;
        p.dNorthing = p.utmNorthing - mn;
        S1 += p.dEasting * p.dx;
        S2 += p.dNorthing * p.dy;
        S3 += p.dNorthing * p.dx;
        S4 += p.dEasting * p.dy;
        Q += p.dx * p.dx + p.dy * p.dy;
    }
    S1 /= n;
    S2 /= n;
    S3 /= n;
    S4 /= n;
    if (n >= 2) {
        Q /= n;
        f.a = (S1 + S2) / Q;
        f.b = (S3 - S4) / Q;
    } else {
        // One point cannot determine scale or rotation, so the scale stays 1 and the only turn on
        // offer is minus the convergence.
        f.a = 1;
        f.b = 0;
        f.scaleText = "scale = 1.000";
        f.convergence = ControlPointConvergence(pts.front(), f.zone);
        f.rotationText = Format("rotation %.3f degrees (assuming data is in local coordinates)",
                                f.convergence * kDegreesPerRadian);
        if (applyOnePointRotation) {
            f.a = std::cos(-f.convergence);
            f.b = std::sin(-f.convergence);
        }
    }
    if (!std::isfinite(f.a) || !std::isfinite(f.b)) {
        if (error) *error = kControlPointsCoincideText;
        return false;
    }
    // Chosen so that the mean of the local positions lands exactly on the mean of the UTM
    // positions.
    f.translationEasting = me - f.a * mx + f.b * my;
    f.translationNorthing = mn - f.b * mx - f.a * my;

    for (auto& p : pts) {
        // Residuals are the given UTM position minus the fitted one, in the job unit.
        p.errorEasting = p.utmEasting - (f.a * p.x - f.b * p.y + f.translationEasting);
        p.errorNorthing = p.utmNorthing - (f.b * p.x + f.a * p.y + f.translationNorthing);
    }

    if (n >= 2) {
        const PtData& p = pts[far1];
        const PtData& q = pts[far2];
        // Measured between the UTM positions from the attributes, not the fitted ones, so
        // comparing it with the local distance shows how well the raw data agree.
        const double after =
            PointDistance(p.utmEasting, p.utmNorthing, q.utmEasting, q.utmNorthing);
        f.scaleText =
            Format("dist pt %d to %d:before %.3f after %.3f", p.number, q.number, farthest, after);
        // Brought into the range above -180 up to 180 degrees: bearings of 359 and 1 degrees
        // differ by 358, which becomes -2.
        double turn = (PointBearing(p.utmEasting, p.utmNorthing, q.utmEasting, q.utmNorthing) -
                       PointBearing(p.x, p.y, q.x, q.y)) *
                      kDegreesPerRadian;
        // A pair whose bearing crosses north would show nearly a whole turn.
        while (turn > 180) turn -= 360;
        while (turn <= -180) turn += 360;
        f.rotationText = Format("rotation: %.6f dec degrees", turn);
    }

    // Mean of WGS84 height minus point height over the usable points: differences of 30.2 and 30.4
    // give 30.3. With none usable, heightAvailable stays false and the adjustment 0.
    double sum = 0;
    int count = 0;
    for (const auto& p : pts)
        if (UsableWgs84Height(p.wgs84Height)) {
            sum += p.wgs84Height - p.height;
            ++count;
        }
    if (count > 0) {
        f.heightAdjustment = sum / count;
        f.heightAvailable = true;
        f.heightText = Format("height adjustment: %.3f", f.heightAdjustment);
    }
    // Assigned only on success, so a refused fit leaves the caller's previous one intact.
    fit = f;
    return true;
}

std::vector<std::string> ControlPointRow(const PtData& p, bool fitted)
{
    std::vector<std::string> row = {Format("%d", p.number), Format("%.8f", p.latitude),
                                    Format("%.8f", p.longitude), Format("%.3f", p.utmEasting),
                                    Format("%.3f", p.utmNorthing)};
    // Before a fit the residual cells are empty strings, which keeps the number of cells in a row
    // constant.
    row.push_back(fitted ? Format("%.3f", p.errorEasting) : std::string());
    row.push_back(fitted ? Format("%.3f", p.errorNorthing) : std::string());
    return row;
}

JobConversionResult ApplyLocalToUtmFit(const JobContext& job, const std::vector<PtData>& control,
                                       const LocalToUtmFit& fit, bool adjustHeight)
{
    JobConversionResult r;
    if (!job.points) {
        r.message = kNoPointsText;
        return r;
    }
    // Checked before the first write, since a non-finite coefficient would spoil the coordinates
    // of the whole job.
    if (!std::isfinite(fit.a) || !std::isfinite(fit.b) || !std::isfinite(fit.translationEasting) ||
        !std::isfinite(fit.translationNorthing)) {
        r.message = kControlPointsCoincideText;
        return r;
    }
    CPointDatabase& points = *job.points;
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // Both old coordinates are read before either is written, because the new northing also
        // depends on the old easting.
        const double x = points.GetX(i);
        const double y = points.GetY(i);
        points.SetX(i, fit.a * x - fit.b * y + fit.translationEasting, false);
        points.SetY(i, fit.b * x + fit.a * y + fit.translationNorthing, false);
    }
    // The setters above were told not to update the indexes, so this must follow the loop.
    points.RebuildIndexes();

    if (adjustHeight && UsableWgs84Height(fit.heightAdjustment)) {
        for (std::int32_t i = 0; i < count; ++i) {
            // Heights of 1e10 or more stand for no value and must not be shifted; the design
            // height is tested separately.
            const double h = points.GetHeight(i);
            if (std::fabs(h) < 1e10)
                points.SetHeight(i, static_cast<float>(h + fit.heightAdjustment));
            const double dh = points.GetDesignHeight(i);
            if (std::fabs(dh) < 1e10)
                points.SetDesignHeight(i, static_cast<float>(dh + fit.heightAdjustment));
        }
    }

    // The points have already moved by now, so a failed write of the settings leaves ok true and
    // is reported through the message alone. Latitude 0 counts as northern.
    if (!control.empty() && job.root) {
        const PtData& first = control.front();
        const int zone = Redfearn::OwnZone(first.longitude);
        const int northern = first.latitude >= 0 ? 1 : 0;
        if (!WriteGeoidSettings(job.root, kGeoidUtmWgs84, zone, northern, "", zone, northern,
                                first.latitude, first.longitude, 0))
            r.message = GeoidStatusText(GeoidStatus::WriteFailed);
    }
    r.ok = true;
    return r;
}

}  // namespace coords
