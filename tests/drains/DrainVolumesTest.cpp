// Drain volumes against closed form, the field report read back, the
// mass-haul tables, and the stations the walk leaves out or marks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "drains/Drain.h"
#include "reports/ReportShell.h"
#include "surface/Tria.h"
#include "tests/support/DrainTestSupport.h"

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

// The report read back gives the walk's station figures under the header
// of eight names; the mass haul ends at the net volume. Ground beyond x = 20
// is missing, so every section's ground is continued level there (the
// summary names where); at y 45..55 there is none at all, and that station
// is left out and told.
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
    // The summary says where the ground was continued.
    EXPECT_TRUE(
        m_prompt->Saw("At 9 stations the ground is continued beyond the surface "
                      "(chainage 0.0, 10.0, 20.0, 30.0, 40.0, 60.0, 70.0, 80.0, ...)"));

    const auto rows = ReportRows();
    ASSERT_EQ(rows.size(), 9u);
    // The header exactly as the field report's readers know it.
    std::ifstream in(m_dir + "/FieldReport.csv", std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "East,North,Chainage,Dist,Cut,Total Cit,Fill, Total Fill\r");
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const CDrain::StationVolume& s = walk.stations[k];
        ASSERT_EQ(rows[k].size(), 8u);
        EXPECT_NEAR(std::stod(rows[k][0]), s.x, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][1]), s.y, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][2]), s.chainage, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][3]), s.distance, 0.05);
        EXPECT_NEAR(std::stod(rows[k][4]), s.cutArea, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][5]), s.cutVolume, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][6]), s.fillArea, 5e-4);
        EXPECT_NEAR(std::stod(rows[k][7]), s.fillVolume, 5e-4);
        EXPECT_TRUE(s.groundContinued);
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

// A drain that starts where the survey has no ground: its first stations
// are left out, and the report and the mass haul still give each station
// its own chainage along the drain (the profile's and the grade line's),
// not its distance from the first one measured.
TEST_F(DrainReportTest, StationsLeftOutAtTheStartKeepTheChainagesOfTheOthers)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {98.5, 97.5};
    GroundView view(
        [](double x, double y) { return y < 15 ? kNoValue : 100 + 0.02 * x - 0.01 * y; }, nullptr,
        0, m_doc.get());
    const CDrain::VolumeWalk walk = d->WalkVolumes(view);
    const std::vector<double> along = d->StationDistances();
    ASSERT_EQ(along.size(), 10u);         // 0, 10, ..., 80 and the end at 100
    ASSERT_EQ(walk.stations.size(), 8u);  // 0 and 10 have no ground
    for (const CDrain::StationVolume& s : walk.stations)
        EXPECT_NEAR(s.chainage, along[static_cast<std::size_t>(s.station)], 1e-9) << s.station;
    EXPECT_NEAR(walk.stations[0].chainage, 20, 1e-9);
    EXPECT_NEAR(walk.stations[1].distance, 10, 1e-9);

    d->ShowVolumes(view);
    const auto rows = ReportRows();
    ASSERT_EQ(rows.size(), 8u);  // the header and a line per station after the first
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // The drain runs north from (0, 0): a station's northing is its chainage.
        EXPECT_NEAR(std::stod(rows[k][1]), walk.stations[k].y, 5e-4) << k;
        EXPECT_NEAR(std::stod(rows[k][2]), walk.stations[k].y, 5e-4) << k;
        EXPECT_NEAR(std::stod(rows[k][3]), walk.stations[k].distance, 0.05) << k;
    }
    std::vector<double> dist, width, cutA, cutV, fillA, fillV;
    d->GetMassHaulTables(view, dist, width, cutA, cutV, fillA, fillV);
    ASSERT_EQ(dist.size(), 8u);
    EXPECT_NEAR(dist.front(), 20, 1e-9);
    EXPECT_NEAR(dist.back(), 100, 1e-9);
    EXPECT_EQ(cutV.front(), 0);
}

// A V drain dug along an old ditch whose bottom is shot every 10, where
// its stations fall. Between the shots the survey's triangles bridge the
// ditch at bank height, so the sections at the stations alone see the
// ditch at its deepest everywhere: their average end areas leave out much
// of the cut. The walk measures between them too and gives the volume of a
// fine sampling of the same surface and the same drain.
TEST_F(DrainReportTest, ADrainOnASurveyShotInStepWithItsStationsGivesTheVolumeOfAFineSampling)
{
    DitchSurvey();
    auto d = MakeDrain({0, 0}, {0, 200});
    d->m_DrainType = CDrain::kVDrain;
    d->m_LeftEnabled = d->m_RightEnabled = 1;
    d->m_LeftBatterType = d->m_RightBatterType = CDrain::kBatterGrades;
    d->m_LeftUpBatter = d->m_RightUpBatter = d->m_LeftDownBatter = d->m_RightDownBatter = 25;
    d->SetLeftUpBatterRange(0, 25, 999);
    d->SetRightUpBatterRange(0, 25, 999);
    d->SetLeftDownBatterRange(0, 25, 999);
    d->SetRightDownBatterRange(0, 25, 999);
    d->m_LeftIntersectSurface = d->m_RightIntersectSurface = 0;
    d->m_CorridorWidth = 15;
    // Half a metre below the ditch's bottom all along.
    auto design = [](double y) { return 99.0 - 0.001 * y; };
    d->m_GradeChainages = {0, 200};
    d->m_GradeHeights = {design(0), design(200)};
    drains::CDrainView view(m_doc.get());
    const CDrain::VolumeWalk walk = d->WalkVolumes(view);
    ASSERT_GE(walk.stations.size(), 20u);

    // The same drain's cut on a fine grid of the survey's own triangulation:
    // the ground above the V of the design, its batters rising 25 %.
    FormTri* tin = surface::GetWorkingModel(*m_doc);
    ASSERT_NE(tin, nullptr);
    ASSERT_TRUE(view.SelectNaturalSurface());
    constexpr double dx = 0.05, dy = 0.25;
    double fine = 0;
    for (double y = dy / 2; y < 200; y += dy)
        for (double x = -15 + dx / 2; x < 15; x += dx) {
            const double ground = view.NaturalHeightAt(x, y);
            ASSERT_LT(std::fabs(ground), 1e10) << x << "," << y;
            const double cut = ground - (design(y) + 0.25 * std::fabs(x));
            if (cut > 0) fine += cut * dx * dy;
        }
    // The stations alone are far from it: the survey is in step with them.
    double stationsOnly = 0;
    for (std::size_t k = 1; k < walk.stations.size(); ++k)
        stationsOnly += walk.stations[k].distance *
                        (walk.stations[k - 1].cutArea + walk.stations[k].cutArea) / 2;
    EXPECT_GT(std::fabs(-stationsOnly - fine), 0.05 * fine) << stationsOnly << " " << fine;
    EXPECT_NEAR(-walk.cutVolume, fine, 0.01 * fine);
    EXPECT_NEAR(walk.fillVolume, 0, 0.001 * fine);
    // The running totals end at the total.
    EXPECT_DOUBLE_EQ(walk.stations.back().cutVolume, walk.cutVolume);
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
