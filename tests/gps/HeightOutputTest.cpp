// Height guidance: the readout's arrows and text, and the output port's line
// as the equipment at the far end of a second pseudo-terminal receives it.
#include "gps/HeightOutput.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Serial.h"
#include "tests/support/PtyPair.h"

using gps::ArrowsFor;
using gps::SecondPortLine;

TEST(HeightOutput, ArrowsWithTheirDeadBand)
{
    struct Case {
        double d;
        bool upLit, upDim, downLit, downDim;
    };
    const Case cases[] = {
        {0.5, true, false, false, true},   {0.0101, true, false, false, true},
        {0.01, false, true, false, true},  {0.0, false, true, false, true},
        {-0.01, false, true, false, true}, {-0.0101, false, true, true, false},
        {-3.0, false, true, true, false},  {1e15, true, false, false, true},
    };
    for (const Case& c : cases) {
        const gps::ReadoutArrows a = ArrowsFor(c.d);
        EXPECT_EQ(a.upLit, c.upLit) << c.d;
        EXPECT_EQ(a.upDim, c.upDim) << c.d;
        EXPECT_EQ(a.downLit, c.downLit) << c.d;
        EXPECT_EQ(a.downDim, c.downDim) << c.d;
    }
    EXPECT_EQ(gps::ReadoutText(101.25, -0.0504), "101.250,-0.050\r\n");
    EXPECT_EQ(gps::ReadoutText(1e15, 1e15), "-999.900,-999.900\r\n");
}

TEST(HeightOutput, TheLineCarriesBothHeightsInMetresAndSaysNullForNone)
{
    struct Case {
        double design, fix;
        int unit;
        const char* line;
    };
    const Case cases[] = {
        {101.25, 100.0, 0, "101.250,100.000\r\n"},
        // A feet job: both heights in metres, not one in each unit.
        {328.084, 320.0, 1, "100.000,97.536\r\n"},
        {328.084, 320.0, 4, "100.000,97.536\r\n"},
        // No design surface under the receiver.
        {1e15, 100.0, 0, "null,100.000\r\n"},
        {-1e15, 100.0, 1, "null,30.480\r\n"},
        // A fix without a height sends nothing.
        {101.25, 1e15, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SecondPortLine(c.design, c.fix, c.unit), c.line);
}

namespace {

struct Readout : gps::IHeightReadout {
    void ShowElevation(double h, double d) override
    {
        surface = h;
        difference = d;
        ++shown;
    }
    void Blank() override { ++blanked; }
    double surface = 0, difference = 0;
    int shown = 0, blanked = 0;
};

}  // namespace

TEST(HeightOutput, EachFixReachesTheReadoutAndTheEquipmentAtTheFarEnd)
{
    ptytest::PtyPair equipment;
    ASSERT_TRUE(equipment.Open());
    gps::PortChoice port;
    port.device = equipment.Path();
    port.params.baud = 9600;
    gps::COutputPort& out = gps::SecondPort();
    ASSERT_TRUE(out.Open(port)) << out.LastError();

    const int view = 0;  // any object stands for the view
    Readout readout;
    EXPECT_FALSE(gps::FeedHeightReadout(&view, 101.25, 100.0, 0));
    gps::SetHeightReadout(&view, &readout);
    EXPECT_EQ(gps::HeightReadoutOf(&view), &readout);
    ASSERT_TRUE(gps::FeedHeightReadout(&view, 101.25, 100.0, 0));
    EXPECT_EQ(readout.surface, 101.25);
    EXPECT_DOUBLE_EQ(readout.difference, 1.25);
    ASSERT_TRUE(gps::FeedHeightReadout(&view, 1e15, 99.5, 0));
    EXPECT_GT(readout.difference, 1e10);
    ASSERT_TRUE(gps::FeedHeightReadout(&view, 101.25, 1e15, 0));
    EXPECT_EQ(readout.shown, 3);
    // No position: the readout shows nothing and the equipment gets no line.
    gps::BlankHeightReadout(&view);
    EXPECT_EQ(readout.blanked, 1);
    ASSERT_TRUE(gps::FeedHeightReadout(&view, 101.0, 100.5, 0));
    const std::string got = equipment.Read(47);
    EXPECT_EQ(got, "101.250,100.000\r\nnull,99.500\r\n101.000,100.500\r\n");

    // The equipment unplugged: the line is not sent, and the port says why.
    equipment.CloseDevice();
    ASSERT_TRUE(ptytest::WaitFor([&] { return !out.LostReason().empty(); }));
    EXPECT_EQ(out.Send("1.000,2.000\r\n"), 2);
    EXPECT_FALSE(out.LastError().empty());
    gps::SetHeightReadout(&view, nullptr);
    EXPECT_EQ(gps::HeightReadoutOf(&view), nullptr);
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Send("x"), 1);

    // A port that cannot be opened says so.
    port.device = "/dev/brantlow-no-such-port";
    EXPECT_FALSE(out.Open(port));
    EXPECT_NE(out.LastError().find("Unable to open serial port"), std::string::npos);
}
