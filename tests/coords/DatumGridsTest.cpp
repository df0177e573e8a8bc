// The datum grids: synthetic NADCON, VERTCON and geoid files written here in
// NGS's published layouts, with values from simple functions so that the
// bilinear and quadratic interpolations have known answers; the layouts are
// also read back with GDAL's NADCON and NGS geoid drivers where GDAL is
// installed. Then NAD27 conversions through the context, without and with
// grids in the grid folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coords/Datum.h"
#include "coords/DatumGrids.h"
#include "platform/Settings.h"

namespace datum_grids_test {

using namespace coords;
namespace fs = std::filesystem;

namespace {

using GridFunction = std::function<double(double lon, double lat)>;

void Put32(std::string& out, std::uint32_t v, bool big = false)
{
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * (big ? 3 - i : i))) & 0xff));
}
void PutFloat(std::string& out, float f, bool big = false)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v, big);
}
void PutDouble(std::string& out, double d, bool big = false)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * (big ? 7 - i : i))) & 0xff));
}

struct Layout {
    int nc, nr;
    double xo, dx, yo, dy;
};

// A file in the NADCON layout: a header record, then one record per row from
// the south, each a 4-byte lead and the row's values from the west. (The
// 96-byte header must fit in the first record, so at least 23 columns.)
std::string NadconLayoutBytes(const Layout& g, const GridFunction& f)
{
    const size_t record = 4 * (size_t(g.nc) + 1);
    EXPECT_GE(record, 96u);
    std::string out = "NADCON EXTRACTED REGION";
    out.resize(56, ' ');
    out += "NADGRD  ";
    Put32(out, g.nc);
    Put32(out, g.nr);
    Put32(out, 1);
    PutFloat(out, float(g.xo));
    PutFloat(out, float(g.dx));
    PutFloat(out, float(g.yo));
    PutFloat(out, float(g.dy));
    PutFloat(out, 0);
    out.resize(record, '\0');
    for (int j = 0; j < g.nr; ++j) {
        Put32(out, 0);
        for (int i = 0; i < g.nc; ++i) PutFloat(out, float(f(g.xo + i * g.dx, g.yo + j * g.dy)));
    }
    return out;
}

// A GEOID99/03 ".bin" file: 44-byte header, then the values row by row.
std::string GeoidBinBytes(double south, double west, double dlat, double dlon, int rows, int cols,
                          const GridFunction& f, bool big = false)
{
    std::string out;
    PutDouble(out, south, big);
    PutDouble(out, west, big);
    PutDouble(out, dlat, big);
    PutDouble(out, dlon, big);
    Put32(out, rows, big);
    Put32(out, cols, big);
    Put32(out, 1, big);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            PutFloat(out, float(f(west + c * dlon, south + r * dlat)), big);
    return out;
}

// A private folder for grid files, removed with the object.
class GridFolder {
public:
    GridFolder()
    {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brantlow-gridsXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) m_path = std::string(name.data()) + "/";
    }
    ~GridFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path + name, std::ios::binary) << bytes;
        return m_path + name;
    }

private:
    std::string m_path;
};

bool HaveGdal()
{
    return std::system("command -v gdallocationinfo >/dev/null 2>&1") == 0;
}

// GDAL's values of a raster at geographic positions (longitude, latitude).
std::vector<double> GdalValues(const std::string& path,
                               const std::vector<std::pair<double, double>>& points)
{
    GridFolder scratch;
    std::string input;
    char line[64];
    for (const auto& [lon, lat] : points) {
        std::snprintf(line, sizeof line, "%.10f %.10f\n", lon, lat);
        input += line;
    }
    const std::string in = scratch.Write("points.txt", input);
    const std::string cmd =
        "gdallocationinfo -valonly -geoloc '" + path + "' < '" + in + "' 2>/dev/null";
    std::vector<double> values;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe) {
        char text[128];
        while (std::fgets(text, sizeof text, pipe)) values.push_back(std::atof(text));
        pclose(pipe);
    }
    return values;
}

// Latitude and longitude shifts (arc seconds) of the synthetic conus grids:
// bilinear in longitude and latitude, so the interpolation is exact.
double LasShift(double lon, double lat)
{
    return 0.5 + 0.02 * (lon + 100) - 0.03 * (lat - 35) + 0.001 * (lon + 100) * (lat - 35);
}
double LosShift(double lon, double lat)
{
    return -1.5 + 0.04 * (lon + 100) + 0.01 * (lat - 35) - 0.002 * (lon + 100) * (lat - 35);
}

const Layout kConus{41, 21, -120.0, 1.0, 25.0, 1.0};  // 120 W to 80 W, 25 N to 45 N

void WriteConus(const GridFolder& folder)
{
    folder.Write("conus.las", NadconLayoutBytes(kConus, LasShift));
    folder.Write("conus.los", NadconLayoutBytes(kConus, LosShift));
}

class DatumGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_settings->SetString(kDatumGridSection, kDatumGridFolderKey, m_folder.Path());
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }

    GridFolder m_folder;
    std::shared_ptr<platform::MemorySettings> m_settings;
};

}  // namespace

// ---------------------------------------------------------------------------
// Small routines.

TEST(DatumGridRoutines, QuadraticAndRounding)
{
    EXPECT_FLOAT_EQ(QuadraticInterpolate(0, 3, 5, 11), 3);
    EXPECT_FLOAT_EQ(QuadraticInterpolate(1, 3, 5, 11), 5);
    EXPECT_FLOAT_EQ(QuadraticInterpolate(2, 3, 5, 11), 11);
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(2.49), 2);
    EXPECT_FLOAT_EQ(RoundToMillimetre(0.0126), 0.013f);
    EXPECT_FLOAT_EQ(RoundToMillimetre(0.0124), 0.012f);
    EXPECT_FLOAT_EQ(RoundToMillimetre(-0.0126), -0.013f);
}

TEST(DatumGridRoutines, AreaListFile)
{
    GridFolder folder;
    const std::string list = folder.Write("list.txt", "   \n  # a comment\n  geo96nw.geo\t\n");
    std::vector<std::string> names;
    EXPECT_EQ(ReadAreaListFile(list, &names), 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "geo96nw.geo");
    // A last line without a line feed counts.
    EXPECT_EQ(ReadAreaListFile(folder.Write("two.txt", "a.geo\nb.geo"), &names), 2);
    EXPECT_EQ(ReadAreaListFile(folder.Path() + "none.txt", &names), -27);

    std::string many;
    for (int i = 0; i < 51; ++i) many += "g" + std::to_string(i) + ".bin\n";
    std::string problem;
    EXPECT_EQ(ReadAreaListFile(folder.Write("many.txt", many), &names, &problem), -27);
    EXPECT_NE(problem.find("more than 50"), std::string::npos);
    EXPECT_EQ(
        ReadAreaListFile(folder.Write("long.txt", std::string(300, 'x') + "\n"), &names, &problem),
        -27);
}

// ---------------------------------------------------------------------------
// NADCON.

TEST_F(DatumGrids, NadconForwardIsBilinearAndInverseReturnsToTheStart)
{
    WriteConus(m_folder);
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenNadconGrids(m_folder.Path()), 1);
    for (double lon : {-119.5, -100.25, -85.7, -80.01})
        for (double lat : {25.3, 35.0, 44.99}) {
            SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat));
            const NadconArea* area = grids.FindNadconArea(lon, lat);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->name, "conus");
            double outLon = 0, outLat = 0, dlas = 0, dlos = 0;
            ASSERT_EQ(NadconForwardShift(area, &lon, &lat, &outLon, &outLat, &dlas, &dlos), 1);
            EXPECT_NEAR(dlas, LasShift(lon, lat), 2e-6);
            EXPECT_NEAR(dlos, LosShift(lon, lat), 2e-6);
            EXPECT_NEAR(outLat, lat + LasShift(lon, lat) / 3600, 1e-9);
            EXPECT_NEAR(outLon, lon - LosShift(lon, lat) / 3600, 1e-9);

            double backLon = 0, backLat = 0;
            ASSERT_EQ(NadconInverseShift(area, &outLon, &outLat, &backLon, &backLat, &dlas, &dlos),
                      1);
            EXPECT_NEAR(backLon, lon, 1e-9);
            EXPECT_NEAR(backLat, lat, 1e-9);
        }
}

TEST_F(DatumGrids, NadconBoundsAndMissingArguments)
{
    WriteConus(m_folder);
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenNadconGrids(m_folder.Path()), 1);
    // A point on a bound is outside.
    EXPECT_EQ(grids.FindNadconArea(-120.0, 30), nullptr);
    EXPECT_EQ(grids.FindNadconArea(-100, 45.0), nullptr);
    const NadconArea* area = grids.FindNadconArea(-100, 30);
    ASSERT_NE(area, nullptr);
    double lon = -120, lat = 30, a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(NadconForwardShift(area, &lon, &lat, &a, &b, &c, &d), -54);
    lon = -100;
    EXPECT_EQ(NadconForwardShift(nullptr, &lon, &lat, &a, &b, &c, &d), -55);
    EXPECT_EQ(NadconForwardShift(area, nullptr, &lat, &a, &b, &c, &d), -56);
    EXPECT_EQ(NadconForwardShift(area, &lon, &lat, &a, &b, &c, nullptr), -61);
    EXPECT_EQ(NadconInverseShift(area, &lon, &lat, nullptr, &b, &c, &d), -58);
    // With no areas every point is outside.
    CDatumGrids empty;
    EXPECT_EQ(empty.FindNadconArea(-100, 30), nullptr);
}

TEST_F(DatumGrids, NadconOpeningRefusesMissingDamagedAndUnequalFiles)
{
    CDatumGrids grids;
    EXPECT_EQ(grids.OpenNadconGrids(m_folder.Path()), -62);
    EXPECT_EQ(grids.Problem(), "The grid file \"" + m_folder.Path() + "conus.las\" is missing.");

    // A pair with one file missing names that file when nothing else opened.
    m_folder.Write("conus.las", NadconLayoutBytes(kConus, LasShift));
    EXPECT_EQ(grids.OpenNadconGrids(m_folder.Path()), -62);
    EXPECT_NE(grids.Problem().find("conus.los"), std::string::npos);

    // A file cut short of the rows its header promises.
    std::string cut = NadconLayoutBytes(kConus, LosShift);
    cut.resize(cut.size() - 10);
    m_folder.Write("conus.los", cut);
    EXPECT_EQ(grids.OpenNadconGrids(m_folder.Path()), -62);
    EXPECT_NE(grids.Problem().find("fewer rows"), std::string::npos);

    struct Case {
        Layout los;
        int code;
    };
    const Case cases[] = {
        {{42, 21, -120, 1, 25, 1}, -63}, {{41, 22, -120, 1, 25, 1}, -64},
        {{41, 21, -121, 1, 25, 1}, -65}, {{41, 21, -120, 0.5, 25, 1}, -66},
        {{41, 21, -120, 1, 24, 1}, -67}, {{41, 21, -120, 1, 25, 2}, -68},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        m_folder.Write("conus.los", NadconLayoutBytes(k.los, LosShift));
        EXPECT_EQ(grids.OpenNadconGrids(m_folder.Path()), k.code);
    }

    // Another area alone is enough.
    fs::remove(m_folder.Path() + "conus.las");
    fs::remove(m_folder.Path() + "conus.los");
    const Layout hawaii{25, 6, -161, 0.25, 18.5, 0.5};
    m_folder.Write("hawaii.las", NadconLayoutBytes(hawaii, LasShift));
    m_folder.Write("hawaii.los", NadconLayoutBytes(hawaii, LosShift));
    EXPECT_EQ(grids.OpenNadconGrids(m_folder.Path()), 1);
    EXPECT_TRUE(grids.Problem().empty());
    EXPECT_EQ(grids.FindNadconArea(-100, 30), nullptr);
    ASSERT_NE(grids.FindNadconArea(-157.8, 20.3), nullptr);
    EXPECT_EQ(grids.FindNadconArea(-157.8, 20.3)->name, "hawaii");
}

TEST_F(DatumGrids, NadconLayoutAgreesWithGdal)
{
    if (!HaveGdal()) GTEST_SKIP() << "GDAL not installed";
    WriteConus(m_folder);
    for (const auto& [name, f] : {std::pair<const char*, GridFunction>{"conus.las", LasShift},
                                  std::pair<const char*, GridFunction>{"conus.los", LosShift}}) {
        SCOPED_TRACE(name);
        // Node positions: GDAL's cells are centred on the nodes.
        std::vector<std::pair<double, double>> nodes;
        for (double lon : {-119.0, -100.0, -81.0})
            for (double lat : {26.0, 35.0, 44.0}) nodes.emplace_back(lon, lat);
        const std::vector<double> values = GdalValues(m_folder.Path() + name, nodes);
        ASSERT_EQ(values.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_NEAR(values[i], f(nodes[i].first, nodes[i].second), 1e-5)
                << nodes[i].first << " " << nodes[i].second;
    }
}

// ---------------------------------------------------------------------------
// VERTCON.

TEST_F(DatumGrids, VertconIsBilinearInMillimetres)
{
    // Shifts in millimetres, bilinear so the interpolation is exact.
    auto mm = [](double lon, double lat) {
        return 100 + 7 * (lon + 90) - 3 * (lat - 30) + 0.5 * (lon + 90) * (lat - 30);
    };
    m_folder.Write("vertconc.94", NadconLayoutBytes({25, 11, -100, 1, 25, 1}, mm));
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenVertconGrids(m_folder.Path()), 1);
    for (double lon : {-99.3, -90.0, -76.75})
        for (double lat : {25.5, 30.1, 34.9}) {
            double v = 0;
            ASSERT_EQ(grids.VertconShift(lon, lat, &v), 1);
            EXPECT_FLOAT_EQ(float(v), RoundToMillimetre(mm(lon, lat) * 0.001)) << lon << " " << lat;
            // The cached cell gives the same answer the second time.
            double again = 0;
            ASSERT_EQ(grids.VertconShift(lon, lat, &again), 1);
            EXPECT_EQ(again, v);
        }
    double v = 0;
    EXPECT_EQ(grids.VertconShift(-110, 30, &v), -29);
    EXPECT_EQ(v, -999);
    EXPECT_EQ(grids.VertconShift(-100, 30, &v), -29);  // on the west bound
    EXPECT_EQ(grids.VertconShift(-90, 30, nullptr), -28);

    CDatumGrids none;
    GridFolder empty;
    EXPECT_EQ(none.OpenVertconGrids(empty.Path()), -26);
    EXPECT_NE(none.Problem().find("vertcone.94"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Geoid ".geo" (GEOID90/93/96).

TEST_F(DatumGrids, GeoGeoidIsQuadraticOverItsWindow)
{
    // A quadratic surface is reproduced exactly by the 3 by 3 window.
    auto h = [](double lon, double lat) {
        const double x = lon + 100, y = lat - 35;
        return -25 + 0.8 * x - 0.6 * y + 0.05 * x * x + 0.03 * y * y + 0.02 * x * y;
    };
    const Layout g{25, 11, -110, 1, 30, 1};
    m_folder.Write("geo96nc.geo", NadconLayoutBytes(g, h));
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenGeoidGrids(1996, m_folder.Path()), 1);
    for (double lon : {-109.9, -104.2, -100.0, -90.6, -86.05})
        for (double lat : {30.05, 34.4, 39.5, 39.95}) {
            double v = 0;
            ASSERT_EQ(grids.GeoidHeightGeo(lon, lat, &v), 1);
            EXPECT_NEAR(v, h(lon, lat), 2e-4) << lon << " " << lat;
        }
    double v = 0;
    EXPECT_EQ(grids.GeoidHeightGeo(-120, 35, &v), -33);
    EXPECT_EQ(v, -999);
}

TEST_F(DatumGrids, GeoWindowMovesWestInTheLeftHalfOfACell)
{
    // Flat but for one raised node at column 8 (lon -103); a point in the
    // left half of the cell from column 5 uses columns 4..6 and so does not see
    // it, one in the right half uses 5..7, also clear; the point in the right
    // half of the cell from column 6 uses 6..8 and does.
    auto spike = [](double lon, double lat) {
        return (std::fabs(lon + 103) < 1e-9 && std::fabs(lat - 35) < 1e-9) ? 10.0 : 0.0;
    };
    m_folder.Write("geo96nc.geo", NadconLayoutBytes({25, 11, -110, 1, 30, 1}, spike));
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenGeoidGrids(1996, m_folder.Path()), 1);
    double v = 0;
    ASSERT_EQ(grids.GeoidHeightGeo(-105.8, 35.0, &v), 1);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(grids.GeoidHeightGeo(-105.2, 35.0, &v), 1);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(grids.GeoidHeightGeo(-104.3, 35.0, &v), 1);
    EXPECT_NE(v, 0);
}

// ---------------------------------------------------------------------------
// Geoid ".bin" (GEOID99/03).

TEST_F(DatumGrids, BinGeoidNodesQuadraticsAndByteOrder)
{
    auto h = [](double lon, double lat) {
        const double x = lon - 260, y = lat - 35;
        return -28 + 0.4 * x + 0.9 * y - 0.01 * x * x + 0.02 * y * y - 0.015 * x * y;
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        GridFolder folder;
        folder.Write("g2003u01.bin", GeoidBinBytes(30, 250, 0.5, 0.5, 21, 41, h, big));
        CDatumGrids grids;
        ASSERT_EQ(grids.OpenGeoidGrids(2003, folder.Path()), 1);
        ASSERT_EQ(grids.BinAreas().front().bigEndian, big);
        double v = 0;
        // On a node, within 1e-10 degree: the node's value.
        ASSERT_EQ(grids.GeoidHeightBin(-100 + 1e-11, 35, &v), 1);
        EXPECT_EQ(v, float(h(260, 35)));
        // On the first row and near the west and east edges: still the
        // window's quadratic, exact for this surface.
        for (double lon : {-109.9, -104.3, -90.1})
            for (double lat : {30.0, 30.2, 34.77, 39.9}) {
                ASSERT_EQ(grids.GeoidHeightBin(lon, lat, &v), 1);
                EXPECT_NEAR(v, h(lon + 360, lat), 2e-4) << lon << " " << lat;
            }
        EXPECT_EQ(grids.GeoidHeightBin(-111, 35, &v), -39);
        EXPECT_EQ(v, -999);
    }
}

TEST_F(DatumGrids, BinGeoidPrefersAnAreaThatHoldsThePointInside)
{
    // Two areas overlap along longitudes 255..256; a point at 255.9 lies on the
    // east edge band of the first (marked) and inside the second, which wins.
    // A point near the first area's east edge and outside the second takes
    // the first.
    m_folder.Write("g2003u01.bin",
                   GeoidBinBytes(30, 250, 0.5, 0.5, 21, 13, [](double, double) { return 1.0; }));
    m_folder.Write("g2003u02.bin",
                   GeoidBinBytes(30, 254, 0.5, 0.5, 21, 13, [](double, double) { return 2.0; }));
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenGeoidGrids(2003, m_folder.Path()), 1);
    double v = 0;
    ASSERT_EQ(grids.GeoidHeightBin(255.9 - 360, 35.1, &v), 1);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(grids.GeoidHeightBin(253.0 - 360, 35.1, &v), 1);
    EXPECT_EQ(v, 1);
    // In both edge bands of the first and inside the second's west band only
    // (an edge), the second (edge) beats the first (corner).
    ASSERT_EQ(grids.GeoidHeightBin(255.9 - 360, 39.9, &v), 1);
    EXPECT_EQ(v, 2);
}

TEST_F(DatumGrids, BinLayoutAgreesWithGdal)
{
    if (!HaveGdal()) GTEST_SKIP() << "GDAL not installed";
    auto h = [](double lon, double lat) { return (lon - 250) * 10 + (lat - 30); };
    const std::string path =
        m_folder.Write("g2003u01.bin", GeoidBinBytes(30, 250, 0.5, 0.5, 21, 41, h));
    // GDAL takes this format's longitudes from 0 to 360; its header is 44
    // bytes long.
    std::vector<std::pair<double, double>> nodes;
    for (double lon : {251.0, 260.0, 269.5})
        for (double lat : {30.5, 35.0, 39.5}) nodes.emplace_back(lon, lat);
    const std::vector<double> values = GdalValues(path, nodes);
    ASSERT_EQ(values.size(), nodes.size());
    CDatumGrids grids;
    ASSERT_EQ(grids.OpenGeoidGrids(2003, m_folder.Path()), 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto [lon, lat] = nodes[i];
        EXPECT_NEAR(values[i], h(lon, lat), 1e-4) << lon << " " << lat;
        double v = 0;
        ASSERT_EQ(grids.GeoidHeightBin(lon, lat, &v), 1);
        EXPECT_EQ(v, values[i]);
    }
}

// ---------------------------------------------------------------------------
// Conversions through the context.

TEST_F(DatumGrids, Nad27ConversionNamesTheMissingGrid)
{
    CDatumContext c;
    c.DatumSetInDatum(1927);
    c.DatumSetOutDatum(1983);
    EXPECT_EQ(c.DatumInitialise(), -62);
    const std::string missing = m_folder.Path() + "conus.las";
    EXPECT_NE(c.DatumGridProblem().find(missing), std::string::npos);
    EXPECT_EQ(c.DatumFailureText(-62), "Cannot open Nadcon LAS/LOS files (-62). The grid file \"" +
                                           missing + "\" is missing.");
    c.DatumSetInX(100);
    c.DatumSetInY(35);
    EXPECT_LT(c.DatumConvert(), 0);
    EXPECT_EQ(c.DatumGetOutX(), 0);

    // The setting unset: the program's data folder, which holds no grids.
    m_settings->SetString(kDatumGridSection, kDatumGridFolderKey, "");
    EXPECT_EQ(c.DatumInitialise(), -62);
    EXPECT_NE(c.DatumGridProblem().find("conus.las"), std::string::npos);
}

TEST_F(DatumGrids, Nad27ConvertsWithGridsInPlace)
{
    WriteConus(m_folder);
    // NAD27 latitude and longitude (west-positive) to NAD83 and back.
    CDatumContext to83;
    to83.DatumSetInDatum(1927);
    to83.DatumSetOutDatum(1983);
    ASSERT_EQ(to83.DatumInitialise(), 1);
    EXPECT_TRUE(to83.DatumGridProblem().empty());
    const double lon = 97.25, lat = 36.4;
    to83.DatumSetInX(lon);
    to83.DatumSetInY(lat);
    to83.DatumSetInZ(12.5);
    ASSERT_EQ(to83.DatumConvert(), 1);
    EXPECT_NEAR(to83.DatumGetOutY(), lat + LasShift(-lon, lat) / 3600, 1e-9);
    EXPECT_NEAR(to83.DatumGetOutX(), lon + LosShift(-lon, lat) / 3600, 1e-9);
    EXPECT_EQ(to83.DatumGetOutZ(), 12.5);

    CDatumContext to27;
    to27.DatumSetInDatum(1983);
    to27.DatumSetOutDatum(1927);
    ASSERT_EQ(to27.DatumInitialise(), 1);
    to27.DatumSetInX(to83.DatumGetOutX());
    to27.DatumSetInY(to83.DatumGetOutY());
    ASSERT_EQ(to27.DatumConvert(), 1);
    EXPECT_NEAR(to27.DatumGetOutX(), lon, 1e-9);
    EXPECT_NEAR(to27.DatumGetOutY(), lat, 1e-9);

    // State plane 1927 (Oklahoma North, US ft) to state plane 1983 and back.
    CDatumContext sp;
    sp.DatumSetInSystem(kSystemStatePlane);
    sp.DatumSetInDatum(1927);
    sp.DatumSetInZone(3501);
    sp.DatumSetInUnits(kUnitUsFoot);
    sp.DatumSetOutSystem(kSystemStatePlane);
    sp.DatumSetOutDatum(1983);
    sp.DatumSetOutZone(3501);
    sp.DatumSetOutUnits(kUnitMetre);
    ASSERT_EQ(sp.DatumInitialise(), 1);
    sp.DatumSetInX(2000000);
    sp.DatumSetInY(300000);
    ASSERT_EQ(sp.DatumConvert(), 1);
    CDatumContext back;
    back.DatumSetInSystem(kSystemStatePlane);
    back.DatumSetInDatum(1983);
    back.DatumSetInZone(3501);
    back.DatumSetOutSystem(kSystemStatePlane);
    back.DatumSetOutDatum(1927);
    back.DatumSetOutZone(3501);
    back.DatumSetOutUnits(kUnitUsFoot);
    ASSERT_EQ(back.DatumInitialise(), 1);
    back.DatumSetInX(sp.DatumGetOutX());
    back.DatumSetInY(sp.DatumGetOutY());
    ASSERT_EQ(back.DatumConvert(), 1);
    EXPECT_NEAR(back.DatumGetOutX(), 2000000, 1e-3);
    EXPECT_NEAR(back.DatumGetOutY(), 300000, 1e-3);

    // A point outside every grid.
    to83.DatumSetInX(150);
    ASSERT_EQ(to83.DatumConvert(), -54);
}

// With the built-in GEOID99 names, a point of south-east Alaska on the edge of
// the first (conterminous) grid keeps that grid even where an Alaska grid
// holds it inside; with an area list the inside rule alone decides.
TEST_F(DatumGrids, BinGeoidAlaskaPreference)
{
    m_folder.Write("g1999u01.bin",
                   GeoidBinBytes(40, 220, 0.5, 0.5, 37, 25, [](double, double) { return 1.0; }));
    m_folder.Write("g1999a01.bin",
                   GeoidBinBytes(45, 225, 0.5, 0.5, 27, 31, [](double, double) { return 4.0; }));
    const double lon = 231.9 - 360, lat = 50.2;
    CDatumGrids builtIn;
    ASSERT_EQ(builtIn.OpenGeoidGrids(1999, m_folder.Path()), 1);
    double v = 0;
    ASSERT_EQ(builtIn.GeoidHeightBin(lon, lat, &v), 1);
    EXPECT_EQ(v, 1);

    const std::string list = m_folder.Write("list.txt", "g1999u01.bin\ng1999a01.bin\n");
    CDatumGrids listed;
    ASSERT_EQ(listed.OpenGeoidGridsFromList(1999, m_folder.Path(), list), 1);
    ASSERT_EQ(listed.GeoidHeightBin(lon, lat, &v), 1);
    EXPECT_EQ(v, 4);
    // Outside the Alaska box the inside rule decides for both.
    ASSERT_EQ(builtIn.GeoidHeightBin(231.9 - 360, 46.0, &v), 1);
    EXPECT_EQ(v, 4);
}

}  // namespace datum_grids_test
