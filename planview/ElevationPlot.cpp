/*
 * Supplies the colour bands of an elevation plot: the caller's own limits and colours when they
 * pair up one to one, otherwise a fixed set of eight.
 */
#include "planview/ElevationPlot.h"

namespace planview {

namespace {

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    // Red sits in the low byte, so Rgb(255, 0, 0) gives 0x000000FF and Rgb(0, 0, 255) gives
    // 0x00FF0000.
    return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
}

}  // namespace

ElevationBands DefaultElevationBands()
{
    ElevationBands bands;
    bands.limits = {-0.5, -0.3, -0.1, -0.0, 0.1, 0.3, 0.5, 999.0};
    bands.colours = {Rgb(255, 0, 0), Rgb(128, 0, 0), Rgb(64, 0, 0),  Rgb(0, 128, 0),
                     Rgb(0, 128, 0), Rgb(0, 0, 64),  Rgb(0, 0, 128), Rgb(0, 0, 255)};
    return bands;
}

ElevationBands ElevationBandsForSetup(const std::vector<double>& limits,
                                      const std::vector<std::uint32_t>& colours)
{
    if (limits.empty() || colours.empty() || limits.size() != colours.size())
        return DefaultElevationBands();
    return ElevationBands{limits, colours};
}

}  // namespace planview
