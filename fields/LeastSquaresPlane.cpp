/*
 * Fits a height plane to weighted points, or passes one exactly through three. Both public fits
 * run through Fit and differ only in the Teller they hand it and in whether report lines can come
 * back. Fit drops unusable points, measures the rest from their smallest easting and northing,
 * solves for the two grades about the weighted centroid and, if a limit is set, turns the plane
 * about that centroid. The three-point routine stands apart, with no weights, no limits and its
 * origin at 0, 0.
 */
#include "fields/LeastSquaresPlane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Prompt.h"
#include "resources/StringTable.h"

namespace fields {

namespace {

// String-table numbers. The first five are loaded and joined into one message; the others are
// handed to the prompt as numbers.
constexpr int kNanEast = 2045;
constexpr int kNanHeight = 2044;
constexpr int kInvalidEast = 2268;
constexpr int kInvalidHeight = 2267;
constexpr int kInvalidWeight = 2264;
constexpr int kTooFewPoints = 2359;
constexpr int kCannotTiltToGrades = 2025;
constexpr int kCannotFitThreePoints = 2024;
// Serves twice: as the largest magnitude accepted in a point, and as the mark above which a grade
// limit counts as not given. It must stay below kNoLimit (1e15), or an absent limit would be taken
// for a real grade.
constexpr double kLimit = 1e10;

// The NaN test is needed on its own, because a comparison with NaN is false and the magnitude test
// would let it through.
bool Bad(double v)
{
    return std::isnan(v) || std::fabs(v) > kLimit;
}

}  // namespace

namespace {

// Tells the user, unless the fit runs quietly.
struct Teller {
    // Not owned. Null makes both overloads do nothing, so Fit needs no separate quiet path.
    platform::Prompt* prompt;
    void Message(const std::string& text) const
    {
        if (prompt) prompt->Message(text);
    }
    void Message(int id) const
    {
        if (prompt) prompt->Message(id);
    }
};

bool Fit(const std::vector<double>& east, const std::vector<double>& north,
         const std::vector<double>& height, const std::vector<double>& weight, double& intercept,
         double& gradeX, double& originX, double& gradeY, double& originY, double& heightCorrection,
         double bearing, double minAlong, double maxAlong, double minAcross, double maxAcross,
         std::vector<std::string>* reportLines, const Teller& prompt)
{
    // Outputs are reset first, so a fit that fails for want of points leaves zeros and kNoLimit
    // origins. The height correction is 0 on every path.
    intercept = gradeX = gradeY = heightCorrection = 0;
    originX = originY = kNoLimit;

    // Points with values that are no numbers would spoil every sum: they are
    // left out, and each kind of fault is told once.
    const std::size_t n =
        std::min(std::min(east.size(), north.size()), std::min(height.size(), weight.size()));
    // Indexes into the four lists, so the callers' lists need no copying or compacting.
    std::vector<std::size_t> use;
    use.reserve(n);
    // Slots 0 to 4 follow the order of ids below and must be changed together with it. Slot 5 is
    // the northing, whose text has no string number.
    bool faults[6] = {false, false, false, false, false, false};
    for (std::size_t k = 0; k < n; ++k) {
        bool ok = true;
        if (std::isnan(east[k])) faults[0] = true, ok = false;
        if (std::isnan(height[k])) faults[1] = true, ok = false;
        if (!std::isnan(east[k]) && std::fabs(east[k]) > kLimit) faults[2] = true, ok = false;
        if (!std::isnan(height[k]) && std::fabs(height[k]) > kLimit) faults[3] = true, ok = false;
        // A weight of 0 is accepted: the point counts towards the three needed and towards the
        // origin, but adds nothing to the sums.
        if (std::isnan(weight[k]) || std::fabs(weight[k]) > kLimit || weight[k] < 0)
            faults[4] = true, ok = false;
        if (Bad(north[k])) faults[5] = true, ok = false;
        if (ok) use.push_back(k);
    }
    std::string told;
    const int ids[5] = {kNanEast, kNanHeight, kInvalidEast, kInvalidHeight, kInvalidWeight};
    for (int f = 0; f < 5; ++f)
        if (faults[f])
            told += std::string(told.empty() ? "" : "\n") + resources::LoadString(ids[f]);
    if (faults[5]) told += std::string(told.empty() ? "" : "\n") + kInvalidNorth;
    if (!told.empty()) prompt.Message(told);

    if (use.size() < 3) {
        std::string lines;
        for (std::size_t k : use) {
            char line[160];
            // The buffer suffices because accepted values stay within 1e10: a number takes at most
            // 19 characters, a whole line about 80.
            std::snprintf(line, sizeof line, "%f,%f,%f,%f\r\n", east[k], north[k], height[k],
                          weight[k]);
            lines += line;
        }
        if (!lines.empty()) prompt.Message(lines);
        prompt.Message(kTooFewPoints);
        return false;
    }

    originX = originY = 1e300;
    for (std::size_t k : use) {
        originX = std::min(originX, east[k]);
        originY = std::min(originY, north[k]);
    }

    // Normal equations about the weighted centroid: the constant term falls
    // out and the two grades come from the centred second moments, which keeps
    // the solution exact to rounding far from the origin.
    double S = 0, Sx = 0, Sy = 0, Sz = 0;
    // Offsets from the origin keep the products small when coordinates run to millions.
    for (std::size_t k : use) {
        const double w = weight[k];
        S += w;
        Sx += w * (east[k] - originX);
        Sy += w * (north[k] - originY);
        Sz += w * height[k];
    }
    // Weights are not negative, so this catches the case where all of them are 0, before S is
    // divided by.
    if (!(S > 0)) {
        prompt.Message(kCollinearPoints);
        return false;
    }
    const double Mx = Sx / S, My = Sy / S, Mz = Sz / S;
    double Cxx = 0, Cyy = 0, Cxy = 0, Cxz = 0, Cyz = 0;
    for (std::size_t k : use) {
        const double w = weight[k];
        const double dx = east[k] - originX - Mx, dy = north[k] - originY - My, dz = height[k] - Mz;
        Cxx += w * dx * dx;
        Cyy += w * dy * dy;
        Cxy += w * dx * dy;
        Cxz += w * dx * dz;
        Cyz += w * dy * dz;
    }
    // For points on one line Cxx * Cyy equals Cxy squared and det vanishes. The bound is relative
    // to Cxx * Cyy, so the test does not depend on how large the site is or on the scale of the
    // weights.
    const double det = Cxx * Cyy - Cxy * Cxy;
    if (!(Cxx > 0) || !(Cyy > 0) || !(det > 1e-12 * Cxx * Cyy)) {
        prompt.Message(kCollinearPoints);
        return false;
    }
    // Cramer's rule on the two centred equations. With equal weights, (0, 0, 0), (10, 0, 1) and
    // (0, 10, 2) give Cxx = Cyy = 66.67, Cxy = -33.33, Cxz = 0, Cyz = 10 and det = 3333.3, hence b
    // = 0.1, c = 0.2 and a = 0.
    double b = (Cxz * Cyy - Cyz * Cxy) / det;
    double c = (Cyz * Cxx - Cxz * Cxy) / det;
    double a = Mz - b * Mx - c * My;
    intercept = a;
    gradeX = b;
    gradeY = c;

    // Height of the plane at the centroid. Tilting keeps this value, so the weighted mean height
    // of the points is preserved.
    const double P = a + b * Mx + c * My;
    auto absent = [](double v) { return std::fabs(v) > kLimit; };
    // Without limits the fit ends here, before any report lines are written.
    if (absent(minAlong) && absent(maxAlong) && absent(minAcross) && absent(maxAcross)) return true;

    const double B = bearing * M_PI / 180;
    // Height change over 100 units in direction D, which is the grade in percent: b = 0.02 and c =
    // 0 give 2 for D = 90 degrees and 0 for north. It holds a, b and c by reference, so after a
    // tilt it gives the new grades.
    auto grade = [&](double D) {
        return a + b * (Mx + 100 * std::sin(D)) + c * (My + 100 * std::cos(D)) - P;
    };
    const double along = grade(B), across = grade(B - M_PI / 2);
    // Gives the limit that the grade breaks, or kNoLimit when it may stay. With limits 1 and 3, a
    // grade of 5 gives 3, 0.4 gives 1, and 2 gives kNoLimit.
    auto target = [](double grade, double minimum, double maximum) {
        if (minimum > grade) return minimum;
        if (grade > maximum) return maximum;
        return kNoLimit;
    };
    const double alongTarget = target(along, minAlong, maxAlong);
    const double acrossTarget = target(across, minAcross, maxAcross);
    if (alongTarget < kLimit || acrossTarget < kLimit) {
        const double Ax = Mx + 100 * std::sin(B), Ay = My + 100 * std::cos(B);
        const double Cx = Mx + 100 * std::sin(B - M_PI / 2), Cy = My + 100 * std::cos(B - M_PI / 2);
        // The new plane passes through the centroid and two points 100 units from it, one along
        // the bearing and one across. A direction within its limits keeps its present height
        // there, so correcting one grade leaves the other as it was.
        const double Az = alongTarget < kLimit ? P + alongTarget : a + b * Ax + c * Ay;
        const double Cz = acrossTarget < kLimit ? P + acrossTarget : a + b * Cx + c * Cy;
        // Rows (1, x, y) of the centroid and the two points.
        const double D = (Ax - Mx) * (Cy - My) - (Cx - Mx) * (Ay - My);
        if (std::fabs(D) < 1e-10) {
            prompt.Message(kCannotTiltToGrades);
            return false;
        }
        b = ((Az - P) * (Cy - My) - (Cz - P) * (Ay - My)) / D;
        c = ((Cz - P) * (Ax - Mx) - (Az - P) * (Cx - Mx)) / D;
        // The intercept is worked out again from the pivot, because the changed grades would
        // otherwise move the plane at the centroid.
        a = P - b * Mx - c * My;
        intercept = a;
        gradeX = b;
        gradeY = c;
    }

    if (reportLines) {
        char line[96];
        // The horizontal axis is east (90 degrees) and the vertical axis north (0).
        std::snprintf(line, sizeof line, "grade along horizontal axis is %2.3f", grade(M_PI / 2));
        reportLines->push_back(line);
        std::snprintf(line, sizeof line, "grade along vertical axis is %2.3f", grade(0));
        reportLines->push_back(line);
    }
    return true;
}

}  // namespace

bool FitLeastSquaresPlane(const std::vector<double>& east, const std::vector<double>& north,
                          const std::vector<double>& height, const std::vector<double>& weight,
                          double& intercept, double& gradeX, double& originX, double& gradeY,
                          double& originY, double& heightCorrection, double bearing,
                          double minAlong, double maxAlong, double minAcross, double maxAcross,
                          std::vector<std::string>* reportLines)
{
    return Fit(east, north, height, weight, intercept, gradeX, originX, gradeY, originY,
               heightCorrection, bearing, minAlong, maxAlong, minAcross, maxAcross, reportLines,
               Teller{&platform::CurrentPrompt()});
}

bool FitLeastSquaresPlaneQuietly(const std::vector<double>& east, const std::vector<double>& north,
                                 const std::vector<double>& height,
                                 const std::vector<double>& weight, double& intercept,
                                 double& gradeX, double& originX, double& gradeY, double& originY,
                                 double& heightCorrection, double bearing, double minAlong,
                                 double maxAlong, double minAcross, double maxAcross)
{
    // A failure shows only in the false result.
    return Fit(east, north, height, weight, intercept, gradeX, originX, gradeY, originY,
               heightCorrection, bearing, minAlong, maxAlong, minAcross, maxAcross, nullptr,
               Teller{nullptr});
}

bool PlaneThroughThreePoints(double x1, double y1, double z1, double x2, double y2, double z2,
                             double x3, double y3, double z3, double& intercept, double& gradeX,
                             double& originX, double& gradeY, double& originY)
{
    // The determinant of the rows (1, x, y), taken from differences so that
    // it keeps its digits far from the origin.
    const double D = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    if (std::fabs(D) < 1e-10) {
        platform::CurrentPrompt().Message(kCannotFitThreePoints);
        return false;
    }
    // Cramer's rule on the height differences from point 1. For (0, 0, 0), (10, 0, 1) and (0, 10,
    // 2), D is 100, gradeX is 10 / 100 = 0.1 and gradeY is 20 / 100 = 0.2.
    gradeX = ((z2 - z1) * (y3 - y1) - (z3 - z1) * (y2 - y1)) / D;
    gradeY = ((z3 - z1) * (x2 - x1) - (z2 - z1) * (x3 - x1)) / D;
    intercept = z1 - gradeX * x1 - gradeY * y1;
    originX = originY = 0;
    return true;
}

}  // namespace fields
