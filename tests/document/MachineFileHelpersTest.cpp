// The machine-file helpers: hexadecimal dump lines, big-endian integers and
// the rotated frame.
#include "document/MachineFileHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(MachineFileHelpers, HexDumpAndBigEndian)
{
    const std::uint8_t bytes[] = {0x00, 0x1A, 0xFF};
    EXPECT_EQ(HexDumpLine(0x1F, bytes, 3), "0000001F 00 1A FF ");
    EXPECT_EQ(HexDumpLine(0, bytes, 0), "00000000 ");
    const std::uint8_t minusTwo[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    const std::uint8_t big[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ReadBigEndianLong(minusTwo), -2);
    EXPECT_EQ(ReadBigEndianLong(big), 0x12345678);
}

TEST(MachineFileHelpers, RotatedFrame)
{
    // A frame along bearing 90 degrees keeps directions: the point is only moved to the origin.
    double x = 105, y = 203;
    ToRotatedFrame(100, 200, 90, &x, &y);
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 3, 1e-9);
    // Along north: a point 10 north of the origin lies on the frame's x axis.
    x = 100;
    y = 210;
    ToRotatedFrame(100, 200, 0, &x, &y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    for (double bearing : {0.0, 37.5, 90.0, 200.0}) {
        double px = 123.4, py = -56.7;
        ToRotatedFrame(10, 20, bearing, &px, &py);
        FromRotatedFrame(10, 20, bearing, &px, &py);
        EXPECT_NEAR(px, 123.4, 1e-9) << bearing;
        EXPECT_NEAR(py, -56.7, 1e-9) << bearing;
    }
}

}  // namespace
