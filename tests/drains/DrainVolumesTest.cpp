// Drain volumes against closed form, the field report read back, the
// mass-haul tables, and the stations the walk leaves out or marks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "drains/Drain.h"
#include "reports/ReportShell.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::kNoValue;
using draintest::GroundView;
using draintest::MakeDrain;

using draintest::kPi;

// A box drain 8 wide, batters 10 %, 2 deep, along x = 0 from y = 0 to 100 on
// ground rising 2 % across and falling 1 % along, the grade line falling
// with it: every section cuts 58.4 (the batters meet the ground at -20 and
// 30), so the prism is 58.4 times 100 and the average end areas give it.
TEST(DrainVolumes, StraightDrainOnATiltedPlaneIsThePrism)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98, 97};
    GroundView view([](double x, double y) { return 100 + 0.02 * x - 0.01 * y; });
    double cutArea, cutVolume, fillArea, fillVolume;
    ASSERT_TRUE(d->ComputeVolumes(view, cutArea, cutVolume, fillArea, fillVolume, false));
    EXPECT_NEAR(cutVolume, -58.4 * 100, 58.4 * 100 * 1e-9);
    EXPECT_NEAR(fillVolume, 0, 1e-9);
    // Nine intervals, each the mean of two equal areas.
    EXPECT_NEAR(cutArea, -58.4 * 9, 1e-7);
}

// A box drain 2 deep round a circular arc of radius 100 through 80 degrees,
// a node every 4 degrees (each bend below 5 degrees: one station a node,
// its section square to the segment before), on level ground. Every
// section is the trapezoid of 56. The average end areas walk the chords
// between the stations, 20 of 2R sin(2 degrees); the drain's true volume is
// the section swept along the arc, R theta long: the walk gives less by
// 56 (R theta - 40 R sin(2 degrees)) = 1.588.
TEST(DrainVolumes, CurvedDrainWalksTheChords)
{
    std::vector<double> x, y;
    for (int k = 0; k <= 20; ++k) {
        const double a = k * 4 * kPi / 180;
        x.push_back(100 * std::cos(a));
        y.push_back(100 * std::sin(a));
    }
    auto d = MakeDrain(x, y);
    d->m_GradeChainages = {0, 200};
    d->m_GradeHeights = {98, 98};
    GroundView view([](double, double) { return 100.0; });
    double cutArea, cutVolume, fillArea, fillVolume;
    d->ComputeVolumes(view, cutArea, cutVolume, fillArea, fillVolume, false);
    ASSERT_EQ(d->GetStationCount(), 21);
    const double chords = 20 * 2 * 100 * std::sin(2 * kPi / 180);
    const double arc = 100 * 80 * kPi / 180;
    EXPECT_NEAR(cutVolume, -56 * chords, 56 * chords * 1e-9);
    EXPECT_NEAR(-cutVolume - 56 * arc, -56 * (arc - chords), 1e-6);
    EXPECT_NEAR(56 * (arc - chords), 1.588, 0.001);
}

class DrainReportTest : public draintest::DrainJobTest {
protected:
    void SetUp() override
    {
        DrainJobTest::SetUp();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        DrainJobTest::TearDown();
    }
    std::vector<std::vector<std::string>> ReportRows() const
    {
        std::ifstream in(m_dir + "/FieldReport.csv", std::ios::binary);
        std::vector<std::vector<std::string>> rows;
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            std::vector<std::string> fields;
            std::stringstream s(line);
            std::string f;
            while (std::getline(s, f, ',')) fields.push_back(f);
            if (!line.empty() && line.back() == ',') fields.push_back("");
            rows.push_back(fields);
        }
        return rows;
    }
    std::vector<std::string> m_opened;
};

// The report read back gives the walk's station figures; the mass haul ends
// at the net volume. Ground beyond x = 20 is missing, so every section's
// ground is continued level there (marked); at y 45..55 there is none at
// all, and that station is left out and told.
TEST_F(DrainReportTest, FieldReportGivesTheStationFiguresAndTellsWhatWasLeftOut)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98.5, 97.5};
    GroundView view(
        [](double x, double y) {
            if (y > 45 && y < 55) return kNoValue;
            return x > 20 ? kNoValue : 100 + 0.02 * x - 0.01 * y;
        },
        nullptr, 0, m_doc.get());
    const CDrain::VolumeWalk walk = d->WalkVolumes(view);
    ASSERT_EQ(walk.stations.size(), 9u);
    EXPECT_EQ(walk.passedOver, 1);
    d->ShowVolumes(view);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], m_dir + "/FieldReport.csv");
    EXPECT_TRUE(m_prompt->Saw("Drain Name: d1\r\ncut  Area "));
    EXPECT_TRUE(m_prompt->Saw("1 stations are left out of the volumes"));
    EXPECT_TRUE(m_prompt->Saw("At 9 stations the ground is continued"));

    const auto rows = ReportRows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"East", "North", "Chainage", "Dist", "Cut",
                                                 "Total Cit", "Fill", " Total Fill", "Ground"}));
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const CDrain::StationVolume& s = walk.stations[k];
        ASSERT_EQ(rows[k].size(), 9u);
        EXPECT_NEAR(std::stod(rows[k][0]), s.x, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][1]), s.y, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][2]), s.chainage, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][3]), s.distance, 0.05);
        EXPECT_NEAR(std::stod(rows[k][4]), s.cutArea, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][5]), s.cutVolume, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][6]), s.fillArea, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][7]), s.fillVolume, 5e-4);
        EXPECT_EQ(rows[k][8], "continued");
    }
    // The gap: the interval over the missing station is measured whole.
    EXPECT_NEAR(walk.stations[5].distance, 20, 1e-9);

    std::vector<double> dist, width, cutA, cutV, fillA, fillV;
    d->GetMassHaulTables(view, dist, width, cutA, cutV, fillA, fillV);
    ASSERT_EQ(dist.size(), 9u);
    EXPECT_EQ(dist[0], 0);
    EXPECT_EQ(cutV[0], 0);
    EXPECT_NEAR(cutV.back() + fillV.back(), walk.cutVolume + walk.fillVolume, 1e-9);
    EXPECT_NEAR(dist.back(), 100, 1e-9);
}

TEST_F(DrainReportTest, FeetJobReportsYards)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98, 97};
    GroundView view([](double x, double y) { return 100 + 0.02 * x - 0.01 * y; }, nullptr, 1,
                    m_doc.get());
    double cutArea, cutVolume, fillArea, fillVolume;
    ASSERT_TRUE(d->ComputeVolumes(view, cutArea, cutVolume, fillArea, fillVolume, true));
    const auto rows = ReportRows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NEAR(std::stod(rows.back()[5]), cutVolume / 27, 5e-4);
    EXPECT_NEAR(std::stod(rows[1][4]), -58.4 / 9, 5e-4);
    d->ShowVolumes(view);
    EXPECT_TRUE(m_prompt->Saw("square yds"));
}

}  // namespace
