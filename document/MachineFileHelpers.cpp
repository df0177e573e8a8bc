/*
 * Formats dump lines, decodes integers and turns points through polar form: distance and bearing
 * are taken, the bearing is shifted by the frame's angle, and the result becomes offsets again.
 */
#include "document/MachineFileHelpers.h"

#include <cmath>
#include <cstdio>

#include "core/Geometry.h"

std::string HexDumpLine(int offset, const std::uint8_t* bytes, std::size_t length)
{
    char item[16];
    std::snprintf(item, sizeof item, "%08X ", static_cast<unsigned>(offset));
    std::string text = item;
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(item, sizeof item, "%02X ", static_cast<unsigned>(bytes[i]));
        text += item;
    }
    return text;
}

std::int32_t ReadBigEndianLong(const std::uint8_t b[4])
{
    // The bytes are widened before shifting, because a top byte of 80 hex or more would overflow a
    // signed int. FF FF FF FE gives -2.
    const std::uint32_t v =
        (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
        (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
    return static_cast<std::int32_t>(v);
}

void ToRotatedFrame(double originX, double originY, double frameBearing, double* x, double* y)
{
    const double d = PointDistance(originX, originY, *x, *y);
    // A frame bearing of 100 takes 10 degrees off, so a point at bearing 100 lands at 90, on the x
    // axis.
    const double b = PointBearing(originX, originY, *x, *y) - (frameBearing - 90.0) * M_PI / 180.0;
    double dx = 0, dy = 0;
    PolarOffset(b, d, &dx, &dy);
    *x = dx;
    *y = dy;
}

void FromRotatedFrame(double originX, double originY, double frameBearing, double* x, double* y)
{
    const double d = PointDistance(0, 0, *x, *y);
    const double b = PointBearing(0, 0, *x, *y) + (frameBearing - 90.0) * M_PI / 180.0;
    double dx = 0, dy = 0;
    PolarOffset(b, d, &dx, &dy);
    *x = originX + dx;
    *y = originY + dy;
}
