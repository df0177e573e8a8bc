// Two services of the plan view that its grading commands use.
#pragma once

#include <string>
#include <vector>

class CPointDatabase;

namespace planview {

// Replaces the heights Y at chainages X by the line of slope a through their
// mean, raised by the positive residuals less p percent of the negative ones:
// Y[i] = a X[i] + c + (S+ + p/100 S-) / n. False (Y unchanged) for empty
// lists or lists of different lengths.
bool BalanceGradeLine(double a, const std::vector<double>& X, std::vector<double>& Y, double p);

// The first point whose design height is not a number ("point %d dsn_height
// is NAN"), else the first whose chainage is not ("point %d chainage is
// NAN"); shown, and returned. Empty (nothing shown) when every value is one.
std::string CheckPointsForNan(const CPointDatabase& points);

}  // namespace planview
