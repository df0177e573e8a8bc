// The georeferenced image of the plan view: GDAL reads the image with its
// world file and must report the geotransform the view had, in grid units
// and in degrees (the degrees checked against PROJ's cs2cs).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "coords/Datum.h"
#include "export/GeoreferencedImage.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/StringDrawing.h"
#include "platform/Canvas.h"
#include "platform/Settings.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace georeferenced_image_test {

using planview::BuildViewTransform;
using planview::ReleaseRenderLots;
using planview::WorldPoint;
using planview::WorldWindow;

using namespace exportfmt;

namespace {

// Exports a plan view as an image with a world file and lets outside tools judge where it lands.
// The fixture sets up a small document and a 640 by 400 view; GdalInfo runs gdalinfo through
// RunCommand and picks the geotransform out of its text, and cs2cs gives reference degrees.
// RunCommand returns an empty string when the command cannot be started, which the callers then
// see as output that does not parse. Where a tool is missing, the test is skipped or that
// comparison left out. The remaining tests check state plane degrees, error messages, and the
// names and text of world files without gdalinfo.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The shell's "command -v" exits with 0 only if it finds the tool, so nothing of the tool itself
// is run.
bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The geotransform as gdalinfo prints it: x and y are the outer corner of the upper-left pixel, a
// and e the pixel sizes, with e negative for an image that has north up.
struct GdalTransform {
    bool ok = false;
    double x = 0, y = 0, a = 0, e = 0;
    int width = 0, height = 0;
};

GdalTransform GdalInfo(const std::string& path)
{
    GdalTransform t;
    // The path stands in quotes because one of the tested names, "Plan View.PNG", contains a
    // space.
    const std::string out = RunCommand("gdalinfo '" + path + "' 2>/dev/null");
    std::smatch m;
    const std::regex origin(R"(Origin = \(([-0-9.eE+]+),([-0-9.eE+]+)\))");
    const std::regex size(R"(Pixel Size = \(([-0-9.eE+]+),([-0-9.eE+]+)\))");
    const std::regex dims(R"(Size is (\d+), (\d+))");
    // The matches in m point into out, and each search overwrites them, so the numbers are
    // converted before the next search.
    if (!std::regex_search(out, m, origin)) return t;
    t.x = std::stod(m[1]);
    t.y = std::stod(m[2]);
    if (!std::regex_search(out, m, size)) return t;
    t.a = std::stod(m[1]);
    t.e = std::stod(m[2]);
    if (!std::regex_search(out, m, dims)) return t;
    t.width = std::stoi(m[1]);
    t.height = std::stoi(m[2]);
    // Set only once all three patterns were found; an early return may leave some fields filled,
    // but ok stays false.
    t.ok = true;
    return t;
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the CR LF line ends as they are on disk, which the callers look for.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GeoreferencedImageTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        ReleaseRenderLots(nullptr);
        planview::ReleaseViewPaintState(nullptr);
        planview::ReleaseDocPaintCaches(nullptr);
        planview::RegisterStandardLayers();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // i % 2 steps east and i / 2 steps north, so the four points are the corners of a
        // rectangle 100 wide and 80 high.
        for (int i = 0; i < 4; ++i)
            m_doc->AddPoint("0", i + 1, 300000 + 100 * (i % 2), 6200000 + 80 * (i / 2), 10.0f, "gs",
                            "", 0, 0, 0, 1e15f, 0, 0, true);
        // The view: 640 x 400 pixels over that ground.
        m_view.width = 640;
        m_view.height = 400;
        // The window measures 200 by 180 and the image 640 by 400, which are different shapes. The
        // tests therefore take the pixel size from the finished transform and do not divide the
        // window by the pixels.
        WorldWindow window{299950.0, 300150.0, 6199950.0, 6200130.0};
        m_view.conversion.transform = BuildViewTransform(window, 640, 400);
        m_view.conversion.dpiScale = 1.0;
    }
    void TearDown() override
    {
        // Paint state and caches go while the document still exists, then the document, and the
        // base fixture last.
        planview::ReleaseViewPaintState(nullptr);
        planview::ReleaseDocPaintCaches(nullptr);
        ReleaseRenderLots(nullptr);
        m_doc.reset();
        DocTest::TearDown();
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    GeoImageView m_view;
    planview::PlanPageContent m_content;
};

TEST_F(GeoreferencedImageTest, GdalReadsTheViewsGeotransformInGridUnits)
{
    if (!Have("gdalinfo")) GTEST_SKIP() << "gdalinfo missing";
    struct Case {
        const char* file;
        const char* world;
    };
    // The names mix upper and lower case on purpose: the image keeps its name as given, while the
    // world file keeps the stem and gets a lower-case extension.
    for (const Case c : {Case{"Plan View.PNG", "Plan View.pgw"}, Case{"plan.jpeg", "plan.jgw"},
                         Case{"Plan.Bmp", "Plan.bpw"}}) {
        if (std::string(c.file).find("jpeg") != std::string::npos &&
            !platform::ImageSurface::JpegSupported())
            continue;
        GeoImageOptions options;
        options.path = m_dir + "/" + c.file;
        const GeoImageResult r = ExportGeoreferencedImage(*m_doc, options, m_view, m_content);
        ASSERT_TRUE(r.ok) << c.file << ": " << r.message;
        EXPECT_EQ(r.imagePath, options.path);
        EXPECT_EQ(r.worldPath, m_dir + "/" + c.world);
        EXPECT_TRUE(jobtest::Exists(r.worldPath)) << c.world;
        EXPECT_EQ(r.message,
                  "File " + r.imagePath + " created\r\nWorld File " + r.worldPath + " created\r\n");
        const GdalTransform t = GdalInfo(options.path);
        ASSERT_TRUE(t.ok) << c.file;
        EXPECT_EQ(t.width, 640);
        EXPECT_EQ(t.height, 400);
        const WorldPoint corner = m_view.conversion.ScreenToWorld(0, 0);
        const WorldPoint far = m_view.conversion.ScreenToWorld(640, 400);
        // Screen y grows downwards, so the lower right corner has the smaller northing and e comes
        // out positive here; GDAL reports the same size with a minus sign.
        const double a = (far.x - corner.x) / 640, e = (corner.y - far.y) / 400;
        // A world file names the centre of the upper-left pixel and GDAL's origin is that pixel's
        // corner, so GDAL steps back half a pixel to reach the view's corner. The tolerance is
        // that same half pixel.
        EXPECT_NEAR(t.x, corner.x, a / 2) << c.file;
        EXPECT_NEAR(t.y, corner.y, e / 2) << c.file;
        // Grid pixel sizes are written with six decimals, so rounding takes away at most 5e-7.
        EXPECT_NEAR(t.a, a, 1e-6) << c.file;
        EXPECT_NEAR(t.e, -e, 1e-6) << c.file;
        // The world file's six lines end in CR LF, north up.
        const std::string text = ReadText(r.worldPath);
        EXPECT_NE(text.find("\r\n0.0\r\n0.0\r\n-"), std::string::npos) << text;
    }
}

TEST_F(GeoreferencedImageTest, GdalReadsTheDegreesPlacedByUtm)
{
    if (!Have("gdalinfo") || !Have("cs2cs")) GTEST_SKIP() << "gdalinfo or cs2cs missing";
    GeoImageOptions options;
    options.path = m_dir + "/geo.png";
    // False asks for degrees in place of grid units; projection 0 then places the view by UTM zone
    // and hemisphere.
    options.coordinates = false;
    options.projection = 0;
    options.zone = 56;
    options.hemisphere = 0;  // south
    const GeoImageResult r = ExportGeoreferencedImage(*m_doc, options, m_view, m_content);
    ASSERT_TRUE(r.ok) << r.message;
    const GdalTransform t = GdalInfo(options.path);
    ASSERT_TRUE(t.ok);
    // PROJ places the centre of the upper-left pixel.
    const WorldFileValues grid = GridWorldValues(m_view);
    const std::string out =
        RunCommand("echo '" + std::to_string(grid.x) + " " + std::to_string(grid.y) +
                   "' | cs2cs -f %.10f EPSG:32756 EPSG:4326");
    // EPSG:4326 puts latitude first, so cs2cs prints it before the longitude. EPSG:32756 is UTM
    // zone 56 south, the same zone as in the options.
    double lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &lat, &lon), 2) << out;
    // Degrees per pixel at this latitude (about 3e-6).
    EXPECT_NEAR(t.a, grid.pixelWidth / (111320.0 * std::cos(lat * M_PI / 180)), 2e-8);
    // The metres per degree are round figures, 110900 for latitude and 111320 times the cosine for
    // longitude, so the tolerance of 2e-8 allows for a little under one percent of 3e-6.
    EXPECT_NEAR(-t.e, grid.pixelHeight / 110900.0, 2e-8);
    // Half a pixel is added to go from GDAL's corner back to the pixel centre that cs2cs
    // converted; t.e is negative, so the same sum moves south.
    EXPECT_NEAR(t.x + t.a / 2, lon, std::fabs(t.a) / 2);
    EXPECT_NEAR(t.y + t.e / 2, lat, std::fabs(t.e) / 2);
}

// The degrees of a state plane image as the conversion context gives them
// for the view's corner and the points a kilometre east and north of it:
// the world file's numbers must be those, to the last bit, for zones of each
// projection and each length unit, from the dialog's zone or the settings'
// one; PROJ's cs2cs judges the corner.
TEST(GeoreferencedImageStatePlane, DegreesAreTheConversionContextsToTheLastBit)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    // Converts one point directly with the conversion context, as the reference for
    // DegreeWorldValues. It returns false if the set-up or the conversion fails or a result is not
    // finite, so a bad reference stops the test.
    auto context = [](int zone, int lengthUnit, double easting, double northing, double& lat,
                      double& lon) {
        coords::CDatumContext c;
        c.DatumSetInSystem(coords::kSystemStatePlane);
        c.DatumSetOutSystem(coords::kSystemGeographic);
        c.DatumSetInDatum(1983);
        c.DatumSetOutDatum(1983);
        c.DatumSetInUnits(lengthUnit == 0   ? coords::kUnitMetre
                          : lengthUnit == 1 ? coords::kUnitFoot
                                            : coords::kUnitUsFoot);
        c.DatumSetInZone(zone);
        if (c.DatumInitialise() < 0) return false;
        c.DatumSetInX(easting);
        c.DatumSetInY(northing);
        c.DatumSetInZ(0.0);
        if (c.DatumConvert() != 1) return false;
        lat = c.DatumGetOutY();
        // The context counts longitude positive to the west; the sign is turned to match the world
        // file and cs2cs, where west is negative.
        lon = -c.DatumGetOutX();
        return std::isfinite(lat) && std::isfinite(lon);
    };
    struct Case {
        int zone;  // 0: the settings' zone, 3301
        int lengthUnit;
        double x, y;
        const char* epsg;  // the zone in metres, for cs2cs
    };
    const Case cases[] = {
        {3301, 0, 560123.25, 90456.5, "EPSG:32120"},      // Lambert, metres
        {0, 0, 560123.25, 90456.5, "EPSG:32120"},         // the same from the settings
        {101, 1, 656168.0, 328084.0, "EPSG:26929"},       // transverse Mercator, feet
        {4203, 2, 2296630.0, 10170000.0, "EPSG:32139"},   // Lambert, survey feet
        {5001, 0, 768720.082, 631079.665, "EPSG:26931"},  // oblique Mercator
    };
    // The setting holds the zone's number followed by its name; the case with zone 0 has to find
    // 3301 in it and give the same degrees as the case that names 3301.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", "3301  North Dakota, North");
    for (const Case& c : cases) {
        const int zone = c.zone > 0 ? c.zone : 3301;
        SCOPED_TRACE(zone);
        WorldFileValues grid;
        // Width and height differ so that a mix-up of the two would show.
        grid.pixelWidth = 0.25;
        grid.pixelHeight = 0.5;
        grid.x = c.x;
        grid.y = c.y;
        GeoImageOptions options;
        options.coordinates = false;
        options.projection = 1;
        options.statePlaneZone = c.zone;
        WorldFileValues out;
        std::string error;
        ASSERT_TRUE(DegreeWorldValues(grid, options, c.lengthUnit, out, error)) << error;
        double lat0 = 0, lon0 = 0, latE = 0, lonE = 0, latN = 0, lonN = 0;
        ASSERT_TRUE(context(zone, c.lengthUnit, c.x, c.y, lat0, lon0));
        // The step is 1000 of the case's own length unit, so 1000 feet for zone 101, and dividing
        // by 1000 below gives degrees per unit.
        ASSERT_TRUE(context(zone, c.lengthUnit, c.x + 1000, c.y, latE, lonE));
        ASSERT_TRUE(context(zone, c.lengthUnit, c.x, c.y + 1000, latN, lonN));
        EXPECT_EQ(out.x, lon0);
        EXPECT_EQ(out.y, lat0);
        // The comparison is exact, so the degrees must come from the same three conversions.
        // Scaling by 0.25 or 0.5 only changes the exponent and adds no rounding of its own.
        EXPECT_EQ(out.pixelWidth, 0.25 * std::fabs(lonE - lon0) / 1000);
        EXPECT_EQ(out.pixelHeight, 0.5 * std::fabs(latN - lat0) / 1000);
        if (!Have("cs2cs")) continue;
        // The EPSG zones count in metres, so feet are converted first: 656168 feet times 0.3048 is
        // 200000.0064 m. A survey foot is 1200/3937 m.
        const double toMetres = c.lengthUnit == 0 ? 1 : c.lengthUnit == 1 ? 0.3048 : 1200.0 / 3937;
        char line[128];
        std::snprintf(line, sizeof line, "%.6f %.6f", c.x * toMetres, c.y * toMetres);
        const std::string got = RunCommand(std::string("echo '") + line + "' | cs2cs -f %.10f " +
                                           c.epsg + " EPSG:4269");
        double lat = 0, lon = 0;
        ASSERT_EQ(std::sscanf(got.c_str(), "%lf %lf", &lat, &lon), 2) << got;
        // Within a millimetre or two (PROJ's oblique Mercator of 5001 is not
        // the zone's published constants to the last digit).
        EXPECT_NEAR(out.y, lat, 2e-8);
        EXPECT_NEAR(out.x, lon, 2e-8);
    }
    // A zone that only the 1927 system knows cannot place the image.
    GeoImageOptions options;
    options.coordinates = false;
    options.projection = 1;
    options.statePlaneZone = 407;
    WorldFileValues out;
    std::string error;
    EXPECT_FALSE(DegreeWorldValues(WorldFileValues{1, 1, 100000, 100000}, options, 0, out, error));
    EXPECT_NE(error.find("state plane zone 407"), std::string::npos) << error;
    // Takes the in-memory settings away again, so later tests do not find zone 3301 in them.
    platform::SetCurrentSettings(nullptr);
}

TEST_F(GeoreferencedImageTest, BadOptionsAndFailedWritesAreToldAndNotAnnounced)
{
    struct Case {
        const char* name;
        std::string path;
        bool coordinates;
        int zone;
        const char* message;
    };
    // The zone counts only when degrees are asked for: the last case has zone 0 too, but with grid
    // coordinates it gets as far as the failed write.
    const Case cases[] = {
        {"no image kind", m_dir + "/plan.tif", true, 0, "Make sure path name ends with"},
        {"kind only inside the path", m_dir + "/plan.png.txt", true, 0,
         "Make sure path name ends with"},
        {"zone 0", m_dir + "/plan.png", false, 0, "UTM zone must lie between 1 and 60"},
        {"zone 61", m_dir + "/plan.png", false, 61, "UTM zone must lie between 1 and 60"},
        {"no such folder", m_dir + "/none/plan.png", true, 0, "could not be written"},
    };
    for (const Case& c : cases) {
        GeoImageOptions options;
        options.path = c.path;
        options.coordinates = c.coordinates;
        options.zone = c.zone;
        const GeoImageResult r = ExportGeoreferencedImage(*m_doc, options, m_view, m_content);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find("created"), 0u) << c.name;
        EXPECT_FALSE(jobtest::Exists(m_dir + "/plan.pgw")) << c.name;
    }
    // The world file cannot be written (a folder stands in its place).
    std::filesystem::create_directory(m_dir + "/blocked.pgw");
    GeoImageOptions options;
    options.path = m_dir + "/blocked.png";
    const GeoImageResult r = ExportGeoreferencedImage(*m_doc, options, m_view, m_content);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("World File " + m_dir + "/blocked.pgw could not be written"),
              std::string::npos)
        << r.message;
}

TEST(GeoreferencedImageNames, WorldFileNamesKeepThePathsCase)
{
    struct Case {
        const char* path;
        GeoImageKind kind;
        const char* world;
    };
    // Only the file name's own extension decides the kind, in either case. A dot in a folder name
    // does not count, nor does ".png" with nothing before it, and without a kind the world file's
    // name is empty.
    const Case cases[] = {
        {"/Jobs/Farm.JPG", GeoImageKind::Jpeg, "/Jobs/Farm.jgw"},
        {"/Jobs/Farm.Jpeg", GeoImageKind::Jpeg, "/Jobs/Farm.jgw"},
        {"/Jobs/a.bmp/Farm.png", GeoImageKind::Png, "/Jobs/a.bmp/Farm.pgw"},
        {"/Jobs/Farm.BMP", GeoImageKind::Bmp, "/Jobs/Farm.bpw"},
        {"/Jobs/Farm", GeoImageKind::None, ""},
        {"/Jobs.png/Farm", GeoImageKind::None, ""},
        {"/Jobs/.png", GeoImageKind::None, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeoImageKindOf(c.path), c.kind) << c.path;
        EXPECT_EQ(WorldFileName(c.path, c.kind), c.world) << c.path;
    }
    WorldFileValues v{0.5, 0.25, 1000.25, 2000.125};
    EXPECT_EQ(WorldFileText(v, false),
              "0.500000\r\n0.0\r\n0.0\r\n-0.250000\r\n1000.250\r\n2000.125\r\n");
    // Degrees get twelve decimals for the pixel size and nine for the position, against six and
    // three for grid units. With six, 2.5e-6 would lose its last digit. The height is held as a
    // positive number and written with a minus.
    WorldFileValues d{3e-6, 2.5e-6, 150.5, -34.25};
    EXPECT_EQ(
        WorldFileText(d, true),
        "0.000003000000\r\n0.0\r\n0.0\r\n-0.000002500000\r\n150.500000000\r\n-34.250000000\r\n");
}

}  // namespace

}  // namespace georeferenced_image_test
