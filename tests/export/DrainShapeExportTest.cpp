// The drain and contour-bank shapefile, judged by GDAL's ogrinfo: one
// PolyLineZ per drain through its ground-profile stations with their natural
// heights, the drain's name in the table; no drains, a drain without
// stations and a folder that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "drains/DrainView.h"
#include "export/DrainShapeExport.h"
#include "surface/SurfaceForming.h"
#include "tests/support/HydrologyJobTest.h"

namespace drainshapetest {

// Writes drains to a shapefile and has GDAL's ogrinfo read it back, so a reader other than the
// writer judges the file. Capture runs a shell command and returns what it printed, or an empty
// string if it could not be started; Lines turns that listing into vertices. The fixture lays out
// a ground, the tests add drains to it, and the vertices read back are compared with the drains'
// own stations and natural heights.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The vertices of every LINESTRING of ogrinfo's listing, in order.
std::vector<std::vector<std::array<double, 3>>> Lines(const std::string& info)
{
    std::vector<std::vector<std::array<double, 3>>> lines;
    std::size_t at = 0;
    while ((at = info.find("LINESTRING", at)) != std::string::npos) {
        const std::size_t open = info.find('(', at), close = info.find(')', at);
        std::string body = info.substr(open + 1, close - open - 1);
        // With commas turned into blanks, plain stream extraction runs through the list: "1 2 3,4
        // 5 6" gives two vertices.
        for (char& c : body)
            if (c == ',') c = ' ';
        std::istringstream in(body);
        std::vector<std::array<double, 3>> line;
        std::array<double, 3> p{};
        // ogrinfo writes M too for a measured line.
        const bool measured = info.compare(at, 13, "LINESTRING ZM") == 0;
        // The measure is read and dropped; left in the stream, it would be taken for the next
        // vertex's x.
        double m = 0;
        while (in >> p[0] >> p[1] >> p[2] && (!measured || in >> m)) line.push_back(p);
        lines.push_back(line);
        at = close;
    }
    return lines;
}

class DrainShapeExportTest : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        int number = 1;
        // The 21 by 21 points, 10 apart, cover x 1000 to 1200 and y 5000 to 5200, which holds the
        // drains of both tests. The squared term bends the ground along x: with j = 0 the height
        // is 50 at i = 0, 51 at i = 10 and 54 at i = 20.
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                const double x = 1000 + 10.0 * i, y = 5000 + 10.0 * j;
                m_doc->AddPoint("0", number++, x, y,
                                static_cast<float>(50 + 0.01 * i * i - 0.02 * j), "ns", "", 0,
                                1e15f, 1e15f, 1e15f, 0, 0, false);
            }
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    }
    drains::CDrains& Drains() { return *drains::GetDrains(*m_doc); }
    std::string Path(const std::string& name) { return m_dir + "/" + name; }
};

TEST_F(DrainShapeExportTest, OneLinePerDrainThroughItsStationsAtTheirNaturalHeights)
{
    drains::CDrainView view(m_doc.get());
    Drains().AddDrainWithHeights(view, "North bank", {1020, 1090, 1150}, {5150, 5120, 5160},
                                 {49, 48.8, 48.7});
    Drains().AddDrainWithHeights(view, "South", {1010, 1180}, {5020, 5030}, {49, 49});
    // A drain with no stations gives no line.
    auto empty = std::make_unique<drains::CDrain>();
    // Added last, so drains 0 and 1 keep the same numbers as the two lines in the file.
    empty->m_Name = "Empty";
    Drains().Add(std::move(empty));
    // Drain 0 was given three vertices; more than three stations means the comparison below also
    // covers points between them.
    ASSERT_GT(Drains().GetDrain(0).m_SurfaceChainages.size(), 3u);

    const auto result = exportfmt::WriteDrainShapefile(*m_doc, Path("Banks.SHP"), *m_prompt);
    ASSERT_TRUE(result.written) << m_prompt->LastText();
    EXPECT_EQ(result.records, 2);
    // The upper-case extension asked for comes back in lower case.
    EXPECT_EQ(result.shp, Path("Banks.shp"));
    EXPECT_TRUE(m_prompt->Saw("Files Created."));

    // Looked for only here, so the checks above also run on a machine without GDAL.
    if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const std::string info = Capture("ogrinfo -al " + result.shp + " 2>&1");
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("3D Measured Line String"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = North bank"), std::string::npos) << info;
    const auto lines = Lines(info);
    ASSERT_EQ(lines.size(), 2u) << info;
    for (int d = 0; d < 2; ++d) {
        const drains::CDrain& drain = Drains().GetDrain(d);
        const auto& line = lines[static_cast<std::size_t>(d)];
        ASSERT_EQ(line.size(), drain.m_SurfaceNaturalHeights.size()) << d;
        for (std::size_t k = 0; k < line.size(); ++k) {
            // The z must be the natural height at the station, not the 49 or 48.8 the drain was
            // given.
            EXPECT_NEAR(line[k][2], drain.m_SurfaceNaturalHeights[k], 1e-6) << d << " " << k;
            double x = 0, y = 0;
            drain.GetPointAtChainage(drain.m_SurfaceChainages[k], x, y);
            EXPECT_NEAR(line[k][0], x, 1e-6);
            EXPECT_NEAR(line[k][1], y, 1e-6);
        }
    }
}

TEST_F(DrainShapeExportTest, NoDrainsOrNoFolderWriteNothingAndSaySo)
{
    // Has to run before a drain is added, while the document still has none.
    EXPECT_FALSE(exportfmt::WriteDrainShapefile(*m_doc, Path("none.shp"), *m_prompt).written);
    EXPECT_TRUE(m_prompt->Saw("No drains / contour banks - nothing to do."));
    EXPECT_FALSE(std::filesystem::exists(Path("none.shp")));

    drains::CDrainView view(m_doc.get());
    // With a drain present, the empty case no longer applies and the missing folder is what stops
    // the export.
    Drains().AddDrainWithHeights(view, "South", {1010, 1180}, {5020, 5030}, {49, 49});
    EXPECT_FALSE(
        exportfmt::WriteDrainShapefile(*m_doc, Path("missing/banks.shp"), *m_prompt).written);
    EXPECT_TRUE(m_prompt->Saw("unable to open output file"));
}

}  // namespace drainshapetest
