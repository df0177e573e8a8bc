/*
 * Checks the least-squares fit that carries a job's local coordinates onto UTM. Each test builds a
 * job in a temporary folder, adds points and gives some of them a latitude and longitude as
 * attributes. CollectControlPoints turns those points into a PtData list, FitLocalToUtm computes
 * the fit from the list and writes residuals back into it, and ApplyLocalToUtmFit moves the job's
 * points. The expected values come from a known similarity or from Redfearn, so the fit is
 * compared with an independent answer.
 */
#include "coords/GeoidSettings.h"
#include "coords/LocalToUtmLS.h"
#include "coords/Redfearn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"

using coords::ApplyLocalToUtmFit;
using coords::CollectControlPoints;
using coords::ControlPointRow;
using coords::FitLocalToUtm;
using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::JobContext;
using coords::JobConversionResult;
using coords::kControlPointsCoincideText;
using coords::kNoControlPointsText;
using coords::LocalToUtmFit;
using coords::OnePointRotationQuestion;
using coords::ReadGeoid;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A job in a private temporary folder with points and attributes.
class LocalToUtmLSJob : public ::testing::Test {
protected:
    // The order matters: the database opens on a stream that lives inside the root storage, and
    // the layer and attribute tables are linked only once the database is open.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the string must be writable, and
        // afterwards it holds the name of the real folder.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-ls-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        auto job = platform::Storage::CreateFile(m_folder + "/job.qrvdat");
        ASSERT_TRUE(job);
        m_root = job.handle;
        auto stream = m_root->CreateStream("database");
        ASSERT_TRUE(stream);
        m_stream = stream.handle;
        ASSERT_TRUE(m_points.Open(m_root.get(), m_stream.get(), &m_layers, "", m_folder + "/",
                                  "job", CPointDatabase::kAllFields));
        m_layers.SetPointDatabase(&m_points);
        m_points.SetAttributeTable(&m_attributes);
    }
    // Undoes SetUp in reverse. The layer table lets go of the database and the database detaches
    // before the stream and root handles are dropped. The folder goes last, and the error_code
    // overload keeps a failed removal from throwing.
    void TearDown() override
    {
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_stream.reset();
        m_root.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // The unit is read at the moment of the call, so a test that wants feet must set m_unit before
    // it calls Job.
    JobContext Job() { return JobContext{&m_points, &m_attributes, m_root.get(), m_unit}; }

    // Returns the record index, counted from 0, which is what Control and the m_points getters
    // take. It is not the point number: in the similarity test point 99 is record 6.
    int Add(int number, double x, double y, double height = 50, double design = 1e15)
    {
        return m_points.AddPoint("0", number, x, y, static_cast<float>(height), "", "", 0, 0, 0,
                                 static_cast<float>(design), 0, true);
    }
    // A control point: its UTM position (metres, zone 56 south) given, the
    // latitude and longitude derived from it.
    void Control(int record, double e, double n, double wgs84 = 1e15)
    {
        // GridToGeo leaves its answer in the object and returns 0 on success. A failed ASSERT here
        // leaves only this helper, so the calling test would carry on without the two cells.
        Redfearn r;
        ASSERT_EQ(r.GridToGeo(e, n, 56, false), 0);
        m_attributes.SetDoubleByName(record, "Latitude", r.latitude);
        m_attributes.SetDoubleByName(record, "Longitude", r.longitude);
        // The default of 1e15 fails this comparison and leaves the cell unwritten, which is how a
        // test gets a control point without a WGS84 height.
        if (wgs84 < 1e10) m_attributes.SetDoubleByName(record, "WGS84 height", wgs84);
    }
    // With false the height column does not exist at all, which differs from an empty cell.
    // Without the column the fit reports an available adjustment of 0; with an empty cell it
    // reports none available.
    void Columns(bool height)
    {
        m_attributes.AddColumn("Latitude", CAttributeTable::kDouble);
        m_attributes.AddColumn("Longitude", CAttributeTable::kDouble);
        if (height) m_attributes.AddColumn("WGS84 height", CAttributeTable::kDouble);
    }

    std::string m_folder;
    std::shared_ptr<platform::Storage> m_root;
    std::shared_ptr<platform::Stream> m_stream;
    CLayerTable m_layers;
    CPointDatabase m_points;
    CAttributeTable m_attributes;
    // 0 is metres and 1 is feet of 0.3048 m.
    int m_unit = 0;
};

// Reference model for the expected coordinates, with the rotation in radians and anticlockwise
// positive. With scale 1 and a quarter turn, a is 0 and b is 1, so the local point (100, 200) goes
// to (te - 200, tn + 100).
struct Similarity {
    double scale, rotation, te, tn;
    double a() const { return scale * std::cos(rotation); }
    double b() const { return scale * std::sin(rotation); }
    double E(double x, double y) const { return a() * x - b() * y + te; }
    double N(double x, double y) const { return b() * x + a() * y + tn; }
};

}  // namespace

TEST_F(LocalToUtmLSJob, MissingAttributesAreReported)
{
    Add(1, 0, 0);
    std::vector<PtData> pts;
    JobConversionResult r = CollectControlPoints(Job(), pts);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "No attributes found for latitude or longitude");
    // One of the two columns is not enough; the collection still fails and leaves the list empty.
    m_attributes.AddColumn("Latitude", CAttributeTable::kDouble);
    EXPECT_FALSE(CollectControlPoints(Job(), pts).ok);
    EXPECT_TRUE(pts.empty());
}

// Six points placed exactly by a known similarity must give that similarity back, with residuals
// near zero. A seventh point without latitude and longitude shows that applying the fit also moves
// points that took no part in it.
TEST_F(LocalToUtmLSJob, RecoversAKnownSimilarityWithinItsResiduals)
{
    const Similarity known{1.0003, 1.7 * kPi / 180, 612000.0, 6650000.0};
    Columns(true);
    const double local[][2] = {{100, 200},   {1500, 300},  {800, 2400},
                               {-300, 1200}, {2500, 2600}, {1200, 1250}};
    int number = 10;
    for (const auto& p : local) {
        const int i = Add(number++, p[0], p[1], 50);
        Control(i, known.E(p[0], p[1]), known.N(p[0], p[1]), 72.5);
    }
    Add(99, 5000, 5000, 60, 61);  // not a control point
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts[0].number, 10);
    EXPECT_NEAR(pts[0].utmEasting, known.E(100, 200), 1e-4);
    // The second argument decides whether a row shows residuals. Before the fit it is false and
    // cell 5 stays empty; after the fit the same cell ends in 0.000.
    EXPECT_EQ(ControlPointRow(pts[0], false)[0], "10");
    EXPECT_EQ(ControlPointRow(pts[0], false)[5], "");

    LocalToUtmFit fit;
    std::string error;
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, &error)) << error;
    EXPECT_NEAR(fit.Scale(), known.scale, 1e-9);
    EXPECT_NEAR(fit.RotationDegrees(), 1.7, 1e-7);
    EXPECT_NEAR(fit.translationEasting, known.te, 1e-3);
    EXPECT_NEAR(fit.translationNorthing, known.tn, 1e-3);
    for (const auto& p : pts) {
        EXPECT_LT(std::fabs(p.errorEasting), 1e-4);
        EXPECT_LT(std::fabs(p.errorNorthing), 1e-4);
    }
    EXPECT_EQ(ControlPointRow(pts[0], true)[5].find("0.000"),
              ControlPointRow(pts[0], true)[5].size() - 5);
    // The WGS84 height less the local height: 72.5 - 50 = 22.5 at each of the six control points.
    EXPECT_NEAR(fit.heightAdjustment, 22.5, 1e-6);
    EXPECT_TRUE(fit.heightAvailable);
    EXPECT_EQ(fit.heightText, "height adjustment: 22.500");
    // Points 10 (100, 200) and 14 (2500, 2600) lie farthest apart.
    EXPECT_EQ(fit.scaleText.rfind("dist pt 10 to 14:before ", 0), 0u) << fit.scaleText;
    // Bearings turn clockwise: an anticlockwise rotation lowers them.
    EXPECT_EQ(fit.rotationText, "rotation: -1.700000 dec degrees");

    // The last argument asks for the heights to be shifted too. Point 99 goes from 60 to 82.5 and
    // its design height from 61 to 83.5, both by 22.5.
    ASSERT_TRUE(ApplyLocalToUtmFit(Job(), pts, fit, true).ok);
    EXPECT_NEAR(m_points.GetX(6), known.E(5000, 5000), 1e-3);
    EXPECT_NEAR(m_points.GetY(6), known.N(5000, 5000), 1e-3);
    EXPECT_NEAR(m_points.GetHeight(6), 82.5, 1e-4);
    EXPECT_NEAR(m_points.GetDesignHeight(6), 83.5, 1e-4);
    EXPECT_NEAR(m_points.GetHeight(0), 72.5, 1e-4);
    GeoidSettings g;
    // Applying the fit also stores the grid it led to: zone 56 south in both zone fields, with the
    // first control point's latitude as the bench latitude.
    ASSERT_EQ(ReadGeoid(m_root.get(), g), GeoidStatus::Ok);
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.utmZone, 56);
    EXPECT_EQ(g.utmNorthern, 0);
    EXPECT_EQ(g.trimbleZone, 56);
    EXPECT_EQ(g.trimbleNorthern, 0);
    EXPECT_EQ(g.benchLatitude, pts[0].latitude);
    EXPECT_EQ(g.rotation, 0);
    EXPECT_EQ(m_points.FindPoint(99), 6);
}

// Two points give four equations for the four unknowns a, b and the two translations, so no
// residual can remain. The UTM offset (500, 866.0254) has length 1000, equal to the local one, and
// points 60 degrees anticlockwise from the local east direction.
TEST_F(LocalToUtmLSJob, TwoPointsFitExactly)
{
    Columns(false);
    const int i = Add(1, 0, 0, 10);
    const int k = Add(2, 1000, 0, 12, 11);
    Control(i, 600000, 6600000);
    Control(k, 600500, 6600866.0254);  // 1000 m at 30 degrees from east: scale 1, turned 60 degrees
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    LocalToUtmFit fit;
    // The error text is optional, so a null pointer is accepted.
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, nullptr));
    for (const auto& p : pts) {
        EXPECT_NEAR(p.errorEasting, 0, 1e-6);
        EXPECT_NEAR(p.errorNorthing, 0, 1e-6);
    }
    EXPECT_NEAR(fit.RotationDegrees(), 60, 1e-5);
    EXPECT_NEAR(fit.Scale(), 1, 1e-7);
    // Without the "wgs84 height" attribute the heights agree: adjustment 0.
    EXPECT_TRUE(fit.heightAvailable);
    EXPECT_EQ(fit.heightText, "height adjustment: 0.000");
    EXPECT_EQ(fit.rotationText, "rotation: -60.000000 dec degrees");
}

// Points on one line still fix a similarity, because a and b describe both axes together. Each
// step of (400, 300) is 500 m, which makes points 1 and 4, 1500 m apart, the pair named in the
// scale text.
TEST_F(LocalToUtmLSJob, CollinearControlRecoversTheSimilarity)
{
    const Similarity known{0.9998, -12.5 * kPi / 180, 598000.0, 6700000.0};
    Columns(false);
    for (int j = 0; j < 4; ++j) {
        const double x = 100 + 400 * j, y = 50 + 300 * j;
        Control(Add(j + 1, x, y), known.E(x, y), known.N(x, y));
    }
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    LocalToUtmFit fit;
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, nullptr));
    EXPECT_NEAR(fit.Scale(), known.scale, 1e-9);
    EXPECT_NEAR(fit.RotationDegrees(), -12.5, 1e-7);
    EXPECT_EQ(fit.scaleText.rfind("dist pt 1 to 4:", 0), 0u);
}

TEST_F(LocalToUtmLSJob, BearingDifferenceAcrossNorthIsReduced)
{
    Columns(false);
    // Local pair bearing 350 degrees, UTM pair bearing 10 degrees: a turn of +20.
    const double d = 1000;
    // The raw difference of the bearings is 10 - 350 = -340 degrees, and the text must show it
    // brought back by a full turn as 20.
    Control(Add(1, 0, 0), 600000, 6600000);
    Control(Add(2, d * std::sin(-10 * kPi / 180), d * std::cos(-10 * kPi / 180)),
            600000 + d * std::sin(10 * kPi / 180), 6600000 + d * std::cos(10 * kPi / 180));
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    LocalToUtmFit fit;
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, nullptr));
    EXPECT_EQ(fit.rotationText, "rotation: 20.000000 dec degrees");
}

TEST_F(LocalToUtmLSJob, OnePointIsATranslationOrATurnByTheConvergence)
{
    Columns(false);
    // Points 1 and 3 get no latitude or longitude, so point 2 is the only control point and the
    // other two just follow the fit.
    Add(1, 100, 200);
    Control(Add(2, 1000, 2000), 650000, 6650000);
    Add(3, 1100, 2000);
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    ASSERT_EQ(pts.size(), 1u);

    LocalToUtmFit plain;
    ASSERT_TRUE(FitLocalToUtm(pts, false, plain, nullptr));
    EXPECT_EQ(plain.a, 1);
    EXPECT_EQ(plain.b, 0);
    EXPECT_EQ(plain.scaleText, "scale = 1.000");
    Redfearn r;
    // The convergence is in radians here and in the fit, while the texts show degrees. The fit
    // fills it in even when the caller declines the turn.
    ASSERT_EQ(r.GeoToGrid(pts[0].latitude, pts[0].longitude, 3, 56), 0);
    EXPECT_DOUBLE_EQ(plain.convergence, r.convergence);
    char text[128];
    std::snprintf(text, sizeof text,
                  "rotation %.3f degrees (assuming data is in local coordinates)",
                  r.convergence * 180 / kPi);
    EXPECT_EQ(plain.rotationText, text);
    std::snprintf(text, sizeof text, "Do you want to apply the rotation %.3f? [Yes]",
                  r.convergence * 180 / kPi);
    EXPECT_EQ(OnePointRotationQuestion(r.convergence), text);
    EXPECT_NEAR(plain.translationEasting, 650000 - 1000, 1e-4);

    LocalToUtmFit turned;
    ASSERT_TRUE(FitLocalToUtm(pts, true, turned, nullptr));
    // The turn is by minus the convergence with scale 1, so a and b are a plain cosine and sine.
    EXPECT_DOUBLE_EQ(turned.a, std::cos(-r.convergence));
    EXPECT_DOUBLE_EQ(turned.b, std::sin(-r.convergence));
    EXPECT_NEAR(pts[0].errorEasting, 0, 1e-6);
    ASSERT_TRUE(ApplyLocalToUtmFit(Job(), pts, turned, false).ok);
    EXPECT_NEAR(m_points.GetX(1), 650000, 1e-4);
    EXPECT_NEAR(m_points.GetY(1), 6650000, 1e-4);
    // Points 2 and 3 start 100 m apart, and a turn without scaling must keep that distance.
    EXPECT_NEAR(
        std::hypot(m_points.GetX(2) - m_points.GetX(1), m_points.GetY(2) - m_points.GetY(1)), 100,
        1e-6);
}

TEST_F(LocalToUtmLSJob, DegenerateControlIsRefusedAndNothingMoves)
{
    Columns(false);
    Add(1, 5, 5);
    std::vector<PtData> pts;
    // Having the columns is enough for the collection to succeed, even with no usable cells. It is
    // the fit that refuses an empty list.
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    LocalToUtmFit fit;
    std::string error;
    EXPECT_FALSE(FitLocalToUtm(pts, false, fit, &error));
    EXPECT_EQ(error, kNoControlPointsText);

    Control(Add(2, 100, 100), 600000, 6600000);
    // Both points share the local position (100, 100) but differ by 10 m on each UTM axis, so no
    // scale or rotation could carry one pair onto the other.
    Control(Add(3, 100, 100), 600010, 6600010);
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FALSE(FitLocalToUtm(pts, false, fit, &error));
    EXPECT_EQ(error, kControlPointsCoincideText);
    EXPECT_EQ(m_points.GetX(0), 5);
}

TEST_F(LocalToUtmLSJob, LatitudesOutOfRangeAreNotControlPoints)
{
    Columns(true);
    const int i = Add(1, 0, 0);
    const int k = Add(2, 10, 0);
    Add(3, 20, 0);
    // Latitude 95 lies beyond the pole, so point 1 is dropped although its longitude is valid.
    // Point 3 has no cells filled in, which leaves point 2 alone.
    m_attributes.SetDoubleByName(i, "Latitude", 95);
    m_attributes.SetDoubleByName(i, "Longitude", 150);
    m_attributes.SetDoubleByName(k, "Latitude", 0.0);  // the equator is a latitude
    m_attributes.SetDoubleByName(k, "Longitude", 0.0);
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].number, 2);
    // The equator counts as northern here: its northing is 0, where the southern convention would
    // give 10000000.
    EXPECT_NEAR(pts[0].utmNorthing, 0, 1e-9);
    // An empty "wgs84 height" cell gives no height adjustment.
    LocalToUtmFit fit;
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, nullptr));
    EXPECT_FALSE(fit.heightAvailable);
    EXPECT_EQ(fit.heightAdjustment, 0);
}

TEST_F(LocalToUtmLSJob, FeetJobConvertsUtmAndHeights)
{
    m_unit = 1;
    Columns(true);
    Control(Add(1, 0, 0, 100), 600000, 6600000, 40.0);  // 40 m = 131.23 ft
    // 304.8 m is 1000 ft, the same as the local distance, so the scale is 1 only if the UTM
    // coordinates are turned into feet before the fit.
    Control(Add(2, 1000, 0, 100), 600304.8, 6600000, 40.0);
    std::vector<PtData> pts;
    ASSERT_TRUE(CollectControlPoints(Job(), pts).ok);
    EXPECT_NEAR(pts[0].utmEasting, 600000 / 0.3048, 1e-3);
    EXPECT_NEAR(pts[0].wgs84Height, 40 / 0.3048, 1e-9);
    LocalToUtmFit fit;
    ASSERT_TRUE(FitLocalToUtm(pts, false, fit, nullptr));
    EXPECT_NEAR(fit.Scale(), 1.0, 1e-6);
    // In feet the adjustment is 131.234 - 100 = 31.234.
    EXPECT_NEAR(fit.heightAdjustment, 40 / 0.3048 - 100, 1e-6);
}
