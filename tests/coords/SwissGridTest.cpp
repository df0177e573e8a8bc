// Swiss grid (CH1903 LV03 / LV95) to WGS84 by the approximate formulas,
// against PROJ's rigorous EPSG:21781 and EPSG:2056 transformations, and the
// whole-job conversion to UTM.
#include "coords/SwissGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coords/Redfearn.h"
#include "tests/support/ProjRunner.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

// Metres between two latitude/longitude positions (small distances).
double Metres(double lat1, double lon1, double lat2, double lon2)
{
    const double k = M_PI / 180.0 * 6371000.0;
    const double dy = (lat2 - lat1) * k;
    const double dx = (lon2 - lon1) * k * std::cos(lat1 * M_PI / 180.0);
    return std::hypot(dx, dy);
}

TEST(SwissGrid, OriginAndNewerFrame)
{
    double lat = 0, lon = 0;
    coords::SwissToWgs84(600000, 200000, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, 2.6779094 * 100 / 36);
    EXPECT_DOUBLE_EQ(lat, 16.9023892 * 100 / 36);
    EXPECT_NEAR(lat, 46.95108, 1e-5);
    EXPECT_NEAR(lon, 7.43864, 1e-5);
    double lat95 = 0, lon95 = 0;
    coords::SwissToWgs84(2600000, 1200000, &lat95, &lon95);
    EXPECT_DOUBLE_EQ(lat95, lat);
    EXPECT_DOUBLE_EQ(lon95, lon);
}

// Over Switzerland the approximation lies within about a metre of PROJ's
// rigorous transformation, and within 2.5 m in the far west (Geneva); the
// corners of the grid outside the country reach about 4 m.
TEST(SwissGrid, AgreesWithProj)
{
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
    // Geneva, Basel, Zurich, Lugano, St. Gallen, Chur, Sion, Bern, Lausanne,
    // Neuchatel, the eastern tip and the Gotthard.
    const projtest::Points lv03 = {{500100, 117600}, {611000, 267000}, {683000, 248000},
                                   {717000, 96000},  {746000, 254000}, {759000, 191000},
                                   {594000, 120000}, {600000, 200000}, {538000, 152000},
                                   {561000, 204000}, {830000, 170000}, {690000, 145000}};
    projtest::Points lv95;
    for (const auto& p : lv03) lv95.emplace_back(p.first + 2000000, p.second + 1000000);
    const auto out =
        projtest::RunCs2csMany({{"EPSG:21781 EPSG:4326", lv03}, {"EPSG:2056 EPSG:4326", lv95}});
    ASSERT_EQ(out[0].size(), lv03.size());
    ASSERT_EQ(out[1].size(), lv95.size());
    double worst = 0, worstEast = 0;
    for (std::size_t j = 0; j < 2; ++j) {
        const auto& in = j == 0 ? lv03 : lv95;
        for (std::size_t i = 0; i < in.size(); ++i) {
            double lat = 0, lon = 0;
            coords::SwissToWgs84(in[i].first, in[i].second, &lat, &lon);
            // EPSG:4326 answers latitude first.
            const double d = Metres(out[j][i].first, out[j][i].second, lat, lon);
            worst = std::max(worst, d);
            if (i > 0) worstEast = std::max(worstEast, d);
            EXPECT_LT(d, i == 0 ? 2.5 : 1.0) << in[i].first << " " << in[i].second;
        }
    }
    RecordProperty("worst_metres", std::to_string(worst));
    std::printf("Swiss approximation against PROJ: worst %.2f m (Geneva), %.2f m elsewhere\n",
                worst, worstEast);
}

class SwissToUtmTest : public jobtest::SurfaceJobTest {};

TEST_F(SwissToUtmTest, ConvertsEveryPointIntoOneZone)
{
    // West of 6 degrees east (by Geneva) and Bern.
    m_doc->AddPoint("0", 1, 485000, 118000, 400.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    m_doc->AddPoint("0", 2, 2600000, 1200000, 500.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    m_prompt->Script(platform::Answer::Yes);
    const auto result = coords::ConvertSwissToUtm(*m_doc, *m_prompt);
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.points, 2);
    EXPECT_EQ(result.zone, 32);
    EXPECT_TRUE(m_prompt->Saw("Converting points in the Job from Swiss ch1903 to WGS84 (UTM)"));
    double lat = 0, lon = 0;
    coords::SwissToWgs84(485000, 118000, &lat, &lon);
    ASSERT_LT(lon, 6.0);
    Redfearn r;
    r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, 32);
    EXPECT_NEAR(m_doc->m_points.GetX(0), r.easting, 1e-6);
    EXPECT_NEAR(m_doc->m_points.GetY(0), r.northing, 1e-6);
    EXPECT_NEAR(m_doc->m_points.GetHeight(1), 500.0, 1e-4);
    EXPECT_TRUE(m_doc->m_points.GetHeader()->GetExtentsDirty());
}

TEST_F(SwissToUtmTest, NoChangesNothing)
{
    m_doc->AddPoint("0", 1, 600000, 200000, 1.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    m_prompt->Script(platform::Answer::No);
    EXPECT_FALSE(coords::ConvertSwissToUtm(*m_doc, *m_prompt).converted);
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(0), 600000);
}

}  // namespace
