// The transverse Mercator faces (Redfearn, gisTransform, utm and the records
// of TmForward and TmInverse) held to the positions PROJ gives for the same
// projections. The positions are kept in tests/data/coords/
// transverse_mercator_proj.txt, made by make_transverse_mercator.py beside it.

#include "coords/GisTransform.h"
#include "coords/Projections.h"
#include "coords/Redfearn.h"
#include "coords/TransverseMercator.h"
#include "coords/Utm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace transverse_mercator_test {

namespace {

// A tenth of a millimetre, on the grid and on the ground.
constexpr double kToleranceM = 0.0001;
// Length of one degree on a sphere of radius 6371 km, about 111195 m, so kToleranceM on the ground
// is about 9e-10 degrees. A sphere is near enough because only tiny gaps are measured with it.
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;

struct Place {
    double lat = 0, lon = 0;  // degrees, east positive
    double easting = 0, northing = 0;
};

struct Block {
    std::string face;                // redfearn, gis, utm or tm
    std::vector<std::string> words;  // the face's parameters
    std::string definition;          // what cs2cs was given
    std::vector<Place> places;
};

// EXPECT is used because gtest's ASSERT macros need a function returning void. Reading thus
// carries on after a fault, and an unreadable file gives an empty list, which BlocksOf reports.
std::vector<Block> ReadFixtures()
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/coords/transverse_mercator_proj.txt");
    EXPECT_TRUE(in) << "no transverse_mercator_proj.txt";
    std::vector<Block> blocks;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            Block block;
            // The first run of four spaces parts the face and its parameters from the definition:
            // "@redfearn 56 south    +proj=utm" splits at 18, leaving "redfearn 56 south" once the
            // '@' is dropped, and the definition starts at 22.
            const std::size_t split = line.find("    ");
            block.definition = line.substr(split + 4);
            std::istringstream words(line.substr(1, split - 1));
            words >> block.face;
            for (std::string w; words >> w;) block.words.push_back(w);
            blocks.push_back(block);
            continue;
        }
        Place p;
        std::istringstream row(line);
        row >> p.lat >> p.lon >> p.easting >> p.northing;
        // Fails when fewer than four numbers can be read; text after the fourth goes unnoticed.
        EXPECT_FALSE(row.fail()) << line;
        EXPECT_FALSE(blocks.empty()) << "a place before any block: " << line;
        // The check above does not stop the loop, and back() on an empty vector is undefined.
        if (!blocks.empty()) blocks.back().places.push_back(p);
    }
    return blocks;
}

// Finding no block is a failure, so a misspelt face cannot pass by looping over nothing.
std::vector<Block> BlocksOf(const std::string& face)
{
    // Read once per process, so a bad row is reported only in the test that calls this first.
    static const std::vector<Block> all = ReadFixtures();
    std::vector<Block> some;
    for (const Block& b : all)
        if (b.face == face) some.push_back(b);
    EXPECT_FALSE(some.empty()) << "no " << face << " blocks in the fixtures";
    return some;
}

double Number(const std::string& word)
{
    return std::stod(word);
}

// The ground distance between two places close together, in metres.
double GroundApart(double lat1, double lon1, double lat2, double lon2)
{
    // Takes the short way round: 179.9999999 and -180 differ by 359.9999999, which becomes
    // -0.0000001.
    const double dLon = std::remainder(lon1 - lon2, 360.0);
    const double x = dLon * kMetresPerDegree * std::cos(lat2 * 3.14159265358979323846 / 180.0);
    const double y = (lat1 - lat2) * kMetresPerDegree;
    return std::hypot(x, y);
}

void ExpectOnGrid(const Place& p, double easting, double northing)
{
    EXPECT_NEAR(easting, p.easting, kToleranceM);
    EXPECT_NEAR(northing, p.northing, kToleranceM);
}

void ExpectAtPlace(const Place& p, double lat, double lon)
{
    EXPECT_LT(GroundApart(lat, lon, p.lat, p.lon), kToleranceM) << "at " << lat << " " << lon;
}

// A macro, because the trace lasts until the end of the scope it is written in; inside a function
// it would end on return.
#define TRACE_PLACE(b, p) \
    SCOPED_TRACE(testing::Message() << (b).definition << ": lat " << (p).lat << " lon " << (p).lon)

TEST(TransverseMercator, UtmZonesOnWgs84GoToAndFromProjsGridPositions)
{
    std::size_t places = 0;
    for (const Block& b : BlocksOf("redfearn")) {
        ASSERT_EQ(b.words.size(), 2u);
        const auto zone = static_cast<std::int16_t>(Number(b.words[0]));
        // The inverse needs this, as a southern northing carries 10000000 m and does not itself
        // tell the hemisphere.
        const bool northern = b.words[1] == "north";
        for (const Place& p : b.places) {
            TRACE_PLACE(b, p);
            Redfearn forward;
            ASSERT_EQ(forward.GeoToGrid(p.lat, p.lon, Redfearn::kDecimalDegrees, zone), 0);
            ExpectOnGrid(p, forward.easting, forward.northing);

            // Starts from PROJ's grid position, not from the forward result, so errors in the two
            // directions cannot cancel out.
            Redfearn inverse;
            // The zone's fraction is ignored.
            ASSERT_EQ(inverse.GridToGeo(p.easting, p.northing, zone + 0.7, northern), 0);
            ExpectAtPlace(p, inverse.latitude, inverse.longitude);
            ++places;
        }
    }
    EXPECT_GT(places, 300u);
}

TEST(TransverseMercator, GridAboutAReferenceMeridianGivesProjsPlaces)
{
    for (const Block& b : BlocksOf("gis")) {
        ASSERT_EQ(b.words.size(), 3u);
        const double meridian = Number(b.words[0]);
        const double falseEasting = Number(b.words[1]);
        const bool northern = b.words[2] == "north";
        for (const Place& p : b.places) {
            TRACE_PLACE(b, p);
            // The reference latitude and northing are kept but play no part.
            gisTransform g(p.lat + 1, meridian, falseEasting, 12345);
            ASSERT_EQ(g.GridToGeo(p.easting, p.northing, northern), 0);
            ExpectAtPlace(p, g.latitude, g.longitude);
        }
    }
}

// No zone is passed in: utm has to find it from the longitude, whichever sign convention that is
// given in.
TEST(TransverseMercator, UtmOnGrs80GivesProjsGridPositionsEastOrWestPositive)
{
    for (const Block& b : BlocksOf("utm")) {
        ASSERT_EQ(b.words.size(), 2u);
        const int zone = static_cast<int>(Number(b.words[0]));
        for (const Place& p : b.places) {
            TRACE_PLACE(b, p);
            for (bool eastPositive : {true, false}) {
                utm u("AMG");
                const double lon = eastPositive ? p.lon : -p.lon;
                ASSERT_EQ(u.GeoToGrid(eastPositive, p.lat, lon, utm::kDecimalDegrees), 0);
                EXPECT_EQ(u.zone, zone);
                ExpectOnGrid(p, u.easting, u.northing);
            }
        }
    }
}

TEST(TransverseMercator, StatePlaneAndUtmStageRecordsGoToAndFromProjsGridPositions)
{
    for (const Block& b : BlocksOf("tm")) {
        ASSERT_EQ(b.words.size(), 7u);
        coords::TmConstants c;
        c.a = Number(b.words[0]);
        // The file gives the inverse flattening: 298.257 becomes about 0.00335.
        c.f = 1.0 / Number(b.words[1]);
        c.E0 = Number(b.words[2]);
        c.N0 = Number(b.words[3]);
        c.phi0 = Number(b.words[4]) / coords::kDegreesPerRadian;
        c.k0 = Number(b.words[5]);
        // The records count longitude west positive.
        c.lambda0 = -Number(b.words[6]) / coords::kDegreesPerRadian;
        // Called after the fields above are set and before either conversion uses the record.
        // These functions return 1 on success, where the classes above return 0.
        ASSERT_EQ(coords::TmDerivedConstants(&c), 1) << b.definition;
        for (const Place& p : b.places) {
            TRACE_PLACE(b, p);
            // Latitude and longitude go in as degrees, though the record holds phi0 and lambda0 in
            // radians. Convergence and scale are passed but not compared, as a Place has no values
            // for them.
            double lat = p.lat, lon = -p.lon, northing = 0, easting = 0, convergence = 0, scale = 0;
            ASSERT_EQ(coords::TmForward(&c, lat, lon, northing, easting, convergence, scale), 1);
            ExpectOnGrid(p, easting, northing);

            double ilat = 0, ilon = 0, inorthing = p.northing, ieasting = p.easting;
            ASSERT_EQ(coords::TmInverse(&c, ilat, ilon, inorthing, ieasting, convergence, scale),
                      1);
            ExpectAtPlace(p, ilat, -ilon);
        }
    }
}

}  // namespace

}  // namespace transverse_mercator_test
