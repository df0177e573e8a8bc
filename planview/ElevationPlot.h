// The colour bands of the printed elevation plots: band limits (heights or
// differences, ascending) with the colour of each band. A view whose two
// lists are empty or of unequal length offers the standard bands instead:
// reds for cut, greens about on grade, blues for fill.
#pragma once

#include <cstdint>
#include <vector>

namespace planview {

struct ElevationBands {
    std::vector<double> limits;
    std::vector<std::uint32_t> colours;  // 0x00BBGGRR
};

// -0.5, -0.3, -0.1, -0.0, 0.1, 0.3, 0.5, 999 with dark-to-light reds, two
// greens and light-to-dark blues.
ElevationBands DefaultElevationBands();

// The bands the setup dialog starts with: the view's own when both lists
// hold entries and as many of each, else the standard bands.
ElevationBands ElevationBandsForSetup(const std::vector<double>& limits,
                                      const std::vector<std::uint32_t>& colours);

}  // namespace planview
