/*
 * Moves heights onto a grade line of given slope, and separately searches the points for a design
 * height or chainage that is NaN.
 */
#include "planview/PlanServices.h"

#include <cmath>
#include <cstdio>

#include "core/PointDatabase.h"
#include "platform/Prompt.h"

namespace planview {

bool BalanceGradeLine(double a, const std::vector<double>& X, std::vector<double>& Y, double p)
{
    // Lists of different lengths have no residual for some chainages.
    if (X.empty() || X.size() != Y.size()) return false;
    const double n = static_cast<double>(X.size());
    double sumX = 0.0, sumY = 0.0;
    for (std::size_t i = 0; i < X.size(); ++i) {
        sumX += X[i];
        sumY += Y[i];
    }
    // With this c the residuals sum to zero, so above and below are equal in size and opposite in
    // sign.
    const double c = (sumY - a * sumX) / n;
    double above = 0.0, below = 0.0;
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double r = Y[i] - (a * X[i] + c);
        (r > 0 ? above : below) += r;
    }
    // For a = 0, Y = {1, 3} and p = 50, c is 2 and the raise (1 - 0.5) / 2 = 0.25, so both heights
    // become 2.25. At p = 100 the raise vanishes.
    const double raise = (above + p / 100.0 * below) / n;
    for (std::size_t i = 0; i < X.size(); ++i) Y[i] = a * X[i] + c + raise;
    return true;
}

std::string CheckPointsForNan(const CPointDatabase& points)
{
    if (!points.GetHeader()) return std::string();
    const std::int32_t count = points.GetCount();
    char text[96] = {};
    // The empty buffer doubles as the not-found flag that ends both loops at the first hit.
    for (std::int32_t i = 0; i < count && !text[0]; ++i)
        if (std::isnan(points.GetDesignHeight(i)))
            std::snprintf(text, sizeof text, "point %d dsn_height is NAN",
                          static_cast<int>(points.GetPointNumber(i)));
    for (std::int32_t i = 0; i < count && !text[0]; ++i)
        if (std::isnan(points.GetChainage(i)))
            std::snprintf(text, sizeof text, "point %d chainage is NAN",
                          static_cast<int>(points.GetPointNumber(i)));
    if (text[0]) platform::CurrentPrompt().Message(text);
    return text;
}

}  // namespace planview
