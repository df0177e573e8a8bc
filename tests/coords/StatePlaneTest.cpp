// State plane 1983 zones against PROJ, and the state plane services.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coords/Datum.h"
#include "coords/StatePlane.h"
#include "coords/StatePlane83.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace state_plane_test {

using namespace coords;

namespace {

// Each 1983 zone with the EPSG codes of its NAD83 definition in metres and
// in US survey feet (0 where EPSG has no US-foot variant) and the bounds of
// its area of use in degrees (east-positive longitudes).
struct ZoneCase {
    int zone;
    int epsgMetre;
    int epsgUsFoot;
    double south, west, north, east;
};

const ZoneCase kZones[] = {
    {101, 26929, 0, 30.99, -86.79, 35.00, -84.89},        // NAD83 / Alabama East
    {102, 26930, 0, 30.14, -88.48, 35.02, -86.30},        // NAD83 / Alabama West
    {201, 26948, 0, 31.33, -111.71, 37.01, -109.04},      // NAD83 / Arizona East
    {202, 26949, 0, 31.33, -113.35, 37.01, -110.44},      // NAD83 / Arizona Central
    {203, 26950, 0, 32.05, -114.81, 37.00, -112.52},      // NAD83 / Arizona West
    {301, 26951, 3433, 34.67, -94.62, 36.50, -89.64},     // NAD83 / Arkansas North
    {302, 26952, 3434, 33.01, -94.48, 35.10, -90.40},     // NAD83 / Arkansas South
    {401, 26941, 2225, 39.59, -124.45, 42.01, -119.99},   // NAD83 / California zone 1
    {402, 26942, 2226, 38.02, -124.06, 40.16, -119.54},   // NAD83 / California zone 2
    {403, 26943, 2227, 36.73, -123.02, 38.71, -117.83},   // NAD83 / California zone 3
    {404, 26944, 2228, 35.78, -122.01, 37.58, -115.62},   // NAD83 / California zone 4
    {405, 26945, 2229, 32.76, -121.42, 35.81, -114.12},   // NAD83 / California zone 5
    {406, 26946, 2230, 32.53, -118.15, 34.08, -114.42},   // NAD83 / California zone 6
    {501, 26953, 2231, 39.56, -109.06, 41.01, -102.04},   // NAD83 / Colorado North
    {502, 26954, 2232, 38.14, -109.06, 40.09, -102.04},   // NAD83 / Colorado Central
    {503, 26955, 2233, 36.98, -109.06, 38.68, -102.04},   // NAD83 / Colorado South
    {600, 26956, 2234, 40.98, -73.73, 42.05, -71.78},     // NAD83 / Connecticut
    {700, 26957, 2235, 38.44, -75.80, 39.85, -74.97},     // NAD83 / Delaware
    {901, 26958, 2236, 24.41, -82.33, 30.83, -79.97},     // NAD83 / Florida East
    {902, 26959, 2237, 26.27, -83.34, 29.60, -81.13},     // NAD83 / Florida West
    {903, 26960, 2238, 29.21, -87.63, 31.01, -82.04},     // NAD83 / Florida North
    {1001, 26966, 2239, 30.36, -83.47, 34.68, -80.77},    // NAD83 / Georgia East
    {1002, 26967, 2240, 30.62, -85.61, 35.01, -82.99},    // NAD83 / Georgia West
    {1101, 26968, 2241, 41.99, -113.24, 44.75, -111.04},  // NAD83 / Idaho East
    {1102, 26969, 2242, 41.99, -115.30, 45.70, -112.67},  // NAD83 / Idaho Central
    {1103, 26970, 2243, 41.99, -117.24, 49.01, -114.32},  // NAD83 / Idaho West
    {1201, 26971, 3435, 37.06, -89.28, 42.50, -87.02},    // NAD83 / Illinois East
    {1202, 26972, 3436, 36.98, -91.52, 42.51, -88.93},    // NAD83 / Illinois West
    {1301, 26973, 2965, 37.95, -86.59, 41.77, -84.78},    // NAD83 / Indiana East
    {1302, 26974, 2966, 37.77, -88.06, 41.77, -86.24},    // NAD83 / Indiana West
    {1401, 26975, 3417, 41.85, -96.65, 43.51, -90.15},    // NAD83 / Iowa North
    {1402, 26976, 3418, 40.37, -96.14, 42.04, -90.14},    // NAD83 / Iowa South
    {1501, 26977, 3419, 38.52, -102.06, 40.01, -94.58},   // NAD83 / Kansas North
    {1502, 26978, 3420, 36.99, -102.05, 38.88, -94.60},   // NAD83 / Kansas South
    {1600, 3088, 3089, 36.49, -89.57, 39.15, -81.95},     // NAD83 / Kentucky Single Zone
    {1601, 2205, 2246, 37.71, -85.96, 39.15, -82.47},     // NAD83 / Kentucky North
    {1602, 26980, 2247, 36.49, -89.57, 38.17, -81.95},    // NAD83 / Kentucky South
    {1701, 26981, 3451, 30.85, -94.05, 33.03, -90.86},    // NAD83 / Louisiana North
    {1702, 26982, 3452, 28.85, -93.94, 31.07, -88.75},    // NAD83 / Louisiana South
    {1703, 32199, 3453, 28.85, -94.05, 33.03, -88.75},    // NAD83 / Louisiana Offshore
    {1801, 26983, 26847, 43.88, -70.03, 47.47, -66.91},   // NAD83 / Maine East
    {1802, 26984, 26848, 43.04, -71.09, 46.58, -69.26},   // NAD83 / Maine West
    {1811, 3072, 0, 44.18, -68.58, 47.37, -66.91},        // NAD83 / Maine CS2000 East
    {1812, 3463, 0, 43.75, -70.03, 47.47, -68.33},        // NAD83 / Maine CS2000 Central
    {1813, 3074, 0, 43.07, -71.09, 46.58, -69.60},        // NAD83 / Maine CS2000 West
    {1900, 26985, 2248, 37.97, -79.49, 39.73, -74.97},    // NAD83 / Maryland
    {2001, 26986, 2249, 41.46, -73.50, 42.89, -69.86},    // NAD83 / Massachusetts Mainland
    {2002, 26987, 2250, 41.19, -70.91, 41.51, -69.89},    // NAD83 / Massachusetts Island
    {2111, 26988, 0, 45.08, -90.42, 48.32, -83.44},       // NAD83 / Michigan North
    {2112, 26989, 0, 43.80, -87.06, 45.92, -82.27},       // NAD83 / Michigan Central
    {2113, 26990, 0, 41.69, -87.20, 44.22, -82.13},       // NAD83 / Michigan South
    {2201, 26991, 26849, 46.64, -97.22, 49.38, -89.49},   // NAD83 / Minnesota North
    {2202, 26992, 26850, 45.28, -96.86, 47.48, -92.29},   // NAD83 / Minnesota Central
    {2203, 26993, 26851, 43.49, -96.85, 45.59, -91.21},   // NAD83 / Minnesota South
    {2301, 26994, 2254, 30.01, -89.97, 35.01, -88.09},    // NAD83 / Mississippi East
    {2302, 26995, 2255, 31.00, -91.65, 35.01, -89.37},    // NAD83 / Mississippi West
    {2401, 26996, 0, 35.98, -91.97, 40.61, -89.10},       // NAD83 / Missouri East
    {2402, 26997, 0, 36.48, -93.79, 40.61, -91.41},       // NAD83 / Missouri Central
    {2403, 26998, 0, 36.48, -95.77, 40.59, -93.48},       // NAD83 / Missouri West
    {2500, 32100, 0, 44.35, -116.07, 49.01, -104.04},     // NAD83 / Montana
    {2600, 32104, 26852, 39.99, -104.06, 43.01, -95.30},  // NAD83 / Nebraska
    {2701, 32107, 3421, 34.99, -117.01, 42.00, -114.03},  // NAD83 / Nevada East
    {2702, 32108, 3422, 36.00, -118.19, 41.00, -114.99},  // NAD83 / Nevada Central
    {2703, 32109, 3423, 36.95, -120.00, 42.00, -116.99},  // NAD83 / Nevada West
    {2800, 32110, 3437, 42.69, -72.56, 45.31, -70.63},    // NAD83 / New Hampshire
    {2900, 32111, 3424, 38.87, -75.60, 41.36, -73.88},    // NAD83 / New Jersey
    {3001, 32112, 2257, 32.00, -105.72, 37.00, -102.99},  // NAD83 / New Mexico East
    {3002, 32113, 2258, 31.78, -107.73, 37.00, -104.84},  // NAD83 / New Mexico Central
    {3003, 32114, 2259, 31.33, -109.06, 37.00, -106.32},  // NAD83 / New Mexico West
    {3101, 32115, 2260, 40.88, -75.87, 45.02, -73.23},    // NAD83 / New York East
    {3102, 32116, 2261, 41.99, -77.75, 44.41, -75.06},    // NAD83 / New York Central
    {3103, 32117, 2262, 41.99, -79.77, 43.64, -77.36},    // NAD83 / New York West
    {3104, 32118, 2263, 40.47, -74.26, 41.30, -71.80},    // NAD83 / New York Long Island
    {3200, 32119, 2264, 33.83, -84.33, 36.59, -75.38},    // NAD83 / North Carolina
    {3301, 32120, 0, 47.15, -104.07, 49.01, -96.83},      // NAD83 / North Dakota North
    {3302, 32121, 0, 45.93, -104.05, 47.83, -96.55},      // NAD83 / North Dakota South
    {3401, 32122, 3734, 40.10, -84.81, 42.33, -80.51},    // NAD83 / Ohio North
    {3402, 32123, 3735, 38.40, -84.83, 40.36, -80.70},    // NAD83 / Ohio South
    {3501, 32124, 2267, 35.27, -103.00, 37.01, -94.42},   // NAD83 / Oklahoma North
    {3502, 32125, 2268, 33.62, -100.00, 35.57, -94.42},   // NAD83 / Oklahoma South
    {3601, 32126, 0, 43.95, -124.17, 46.26, -116.47},     // NAD83 / Oregon North
    {3602, 32127, 0, 41.98, -124.60, 44.56, -116.90},     // NAD83 / Oregon South
    {3701, 32128, 2271, 40.60, -80.53, 42.53, -74.70},    // NAD83 / Pennsylvania North
    {3702, 32129, 2272, 39.71, -80.53, 41.18, -74.72},    // NAD83 / Pennsylvania South
    {3800, 32130, 3438, 41.13, -71.85, 42.02, -71.08},    // NAD83 / Rhode Island
    {3900, 32133, 0, 32.05, -83.36, 35.21, -78.52},       // NAD83 / South Carolina
    {4001, 32134, 4457, 44.14, -104.07, 45.95, -96.45},   // NAD83 / South Dakota North
    {4002, 32135, 3455, 42.48, -104.06, 44.79, -96.43},   // NAD83 / South Dakota South
    {4100, 32136, 2274, 34.98, -90.31, 36.68, -81.65},    // NAD83 / Tennessee
    {4201, 32137, 2275, 34.30, -103.03, 36.50, -99.99},   // NAD83 / Texas North
    {4202, 32138, 2276, 31.72, -103.07, 34.58, -94.00},   // NAD83 / Texas North Central
    {4203, 32139, 2277, 29.78, -106.66, 32.27, -93.50},   // NAD83 / Texas Central
    {4204, 32140, 2278, 27.78, -105.00, 30.67, -93.76},   // NAD83 / Texas South Central
    {4205, 32141, 2279, 25.83, -100.20, 28.21, -96.85},   // NAD83 / Texas South
    {4301, 32142, 3560, 40.55, -114.04, 42.01, -109.04},  // NAD83 / Utah North
    {4302, 32143, 3566, 38.49, -114.05, 41.08, -109.04},  // NAD83 / Utah Central
    {4303, 32144, 3567, 36.99, -114.05, 38.58, -109.04},  // NAD83 / Utah South
    {4400, 32145, 5646, 42.72, -73.44, 45.03, -71.50},    // NAD83 / Vermont
    {4501, 32146, 2283, 37.77, -80.06, 39.46, -76.51},    // NAD83 / Virginia North
    {4502, 32147, 2284, 36.54, -83.68, 38.28, -75.31},    // NAD83 / Virginia South
    {4601, 32148, 2285, 47.08, -124.79, 49.05, -117.02},  // NAD83 / Washington North
    {4602, 32149, 2286, 45.54, -124.40, 47.61, -116.91},  // NAD83 / Washington South
    {4701, 32150, 26853, 38.76, -81.76, 40.64, -77.72},   // NAD83 / West Virginia North
    {4702, 32151, 26854, 37.20, -82.65, 39.17, -79.05},   // NAD83 / West Virginia South
    {4801, 32152, 2287, 45.37, -92.89, 47.31, -88.05},    // NAD83 / Wisconsin North
    {4802, 32153, 2288, 43.98, -92.89, 45.80, -86.25},    // NAD83 / Wisconsin Central
    {4803, 32154, 2289, 42.48, -91.43, 44.33, -86.95},    // NAD83 / Wisconsin South
    {4901, 32155, 3736, 40.99, -106.33, 45.01, -104.05},  // NAD83 / Wyoming East
    {4902, 32156, 3737, 40.99, -108.63, 45.01, -106.00},  // NAD83 / Wyoming East Central
    {4903, 32157, 3738, 40.99, -111.06, 45.01, -107.50},  // NAD83 / Wyoming West Central
    {4904, 32158, 3739, 40.99, -111.06, 44.67, -109.04},  // NAD83 / Wyoming West
    {5001, 26931, 0, 54.61, -141.00, 60.35, -129.99},     // NAD83 / Alaska zone 1
    {5002, 26932, 0, 59.72, -144.01, 70.16, -140.98},     // NAD83 / Alaska zone 2
    {5003, 26933, 0, 59.72, -148.00, 70.38, -144.00},     // NAD83 / Alaska zone 3
    {5004, 26934, 0, 59.11, -152.01, 70.63, -147.99},     // NAD83 / Alaska zone 4
    {5005, 26935, 0, 55.72, -156.00, 71.28, -151.86},     // NAD83 / Alaska zone 5
    {5006, 26936, 0, 54.89, -160.00, 71.40, -155.99},     // NAD83 / Alaska zone 6
    {5007, 26937, 0, 54.32, -164.01, 70.74, -160.00},     // NAD83 / Alaska zone 7
    {5008, 26938, 0, 54.34, -168.26, 69.05, -164.00},     // NAD83 / Alaska zone 8
    {5009, 26939, 0, 56.49, -173.16, 65.82, -168.00},     // NAD83 / Alaska zone 9
    {5010, 26940, 0, 51.30, 172.42, 54.34, -164.84},      // NAD83 / Alaska zone 10
    {5101, 26961, 0, 18.87, -156.10, 20.33, -154.74},     // NAD83 / Hawaii zone 1
    {5102, 26962, 0, 20.45, -157.36, 21.26, -155.93},     // NAD83 / Hawaii zone 2
    {5103, 26963, 3759, 21.20, -158.33, 21.75, -157.61},  // NAD83 / Hawaii zone 3
    {5104, 26964, 0, 21.81, -159.85, 22.29, -159.23},     // NAD83 / Hawaii zone 4
    {5105, 26965, 0, 21.73, -160.30, 22.07, -159.99},     // NAD83 / Hawaii zone 5
    {5200, 32161, 0, 14.92, -68.49, 21.86, -63.88},       // NAD83 / Puerto Rico & Virgin Is.
};

bool HaveTool(const char* name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

bool HaveProj()
{
    return HaveTool("cs2cs") && HaveTool("proj") && HaveTool("projinfo");
}

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A temporary file holding `text`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& text)
    {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brantlow-spXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            m_path = name.data();
            if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                m_path.clear();
            close(fd);
        }
    }
    ~TempFile()
    {
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<std::string> SplitSections(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current, line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (line == "@@") {
            parts.push_back(current);
            current.clear();
        } else {
            current += line + "\n";
        }
    }
    parts.push_back(current);
    return parts;
}

struct EN {
    double e, n;
};

std::vector<EN> ParsePairs(const std::string& text)
{
    std::vector<EN> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        EN p{};
        if (l >> p.e >> p.n) out.push_back(p);
    }
    return out;
}

// Convergence and parallel scale of every point from `proj -V`.
void ParseFactors(const std::string& text, std::vector<double>& convergence,
                  std::vector<double>& scale)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Convergence", 0) == 0) {
            const size_t a = line.find('['), b = line.find(']');
            if (a != std::string::npos && b != std::string::npos)
                convergence.push_back(std::atof(line.substr(a + 1, b - a - 1).c_str()));
        } else if (line.rfind("Parallel scale", 0) == 0) {
            const size_t a = line.find(':');
            if (a != std::string::npos) scale.push_back(std::atof(line.c_str() + a + 1));
        }
    }
}

struct LatLon {
    double lat, lon;  // east-positive longitude
};

// A 5 by 5 grid over the inner 80% of the zone's area of use.
std::vector<LatLon> ZoneGrid(const ZoneCase& z)
{
    double west = z.west, east = z.east;
    if (east < west) east += 360;  // across the date line
    std::vector<LatLon> pts;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double lat = z.south + (z.north - z.south) * (0.1 + 0.2 * i);
            double lon = west + (east - west) * (0.1 + 0.2 * j);
            if (lon >= 180) lon -= 360;
            pts.push_back({lat, lon});
        }
    return pts;
}

constexpr double kUsFootPerMetre = 3937.0 / 1200.0;

// The PROJ answers for one zone's grid of points.
struct ZoneRun {
    const ZoneCase* zone = nullptr;
    std::vector<LatLon> pts;
    std::unique_ptr<TempFile> latlon, lonlat;
    FILE* pipe = nullptr;
    std::string output;
};

void StartZoneRun(ZoneRun& run)
{
    const ZoneCase& z = *run.zone;
    run.pts = ZoneGrid(z);
    std::string latlon, lonlat;
    char line[128];
    for (const LatLon& p : run.pts) {
        std::snprintf(line, sizeof line, "%.10f %.10f\n", p.lat, p.lon);
        latlon += line;
        std::snprintf(line, sizeof line, "%.10f %.10f\n", p.lon, p.lat);
        lonlat += line;
    }
    run.latlon = std::make_unique<TempFile>(latlon);
    run.lonlat = std::make_unique<TempFile>(lonlat);
    const std::string m = std::to_string(z.epsgMetre);
    const std::string& a = run.latlon->Path();
    std::string cmd = "cs2cs -f %.6f EPSG:4269 EPSG:" + m + " < " + a + "; echo @@; ";
    if (z.epsgUsFoot != 0)
        cmd += "cs2cs -f %.6f EPSG:4269 EPSG:" + std::to_string(z.epsgUsFoot) + " < " + a + "; ";
    cmd += "echo @@; proj -V $(projinfo EPSG:" + m +
           " -o PROJ -q | head -1 | sed 's/+type=crs//') < " + run.lonlat->Path() + " 2>&1";
    run.pipe = popen(cmd.c_str(), "r");
}

void FinishZoneRun(ZoneRun& run)
{
    if (run.pipe == nullptr) return;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, run.pipe)) > 0) run.output.append(buffer, n);
    pclose(run.pipe);
    run.pipe = nullptr;
}

void CheckZone(const ZoneRun& run)
{
    const ZoneCase& z = *run.zone;
    const std::vector<LatLon>& pts = run.pts;
    SCOPED_TRACE("zone " + std::to_string(z.zone));
    ASSERT_TRUE(IsStatePlane83Zone(z.zone));
    const std::vector<std::string> sections = SplitSections(run.output);
    ASSERT_EQ(sections.size(), 3u);
    const std::vector<EN> metres = ParsePairs(sections[0]);
    const std::vector<EN> feet = ParsePairs(sections[1]);
    std::vector<double> projConv, projScale;
    ParseFactors(sections[2], projConv, projScale);
    ASSERT_EQ(metres.size(), pts.size());
    ASSERT_EQ(projConv.size(), pts.size());
    ASSERT_EQ(projScale.size(), pts.size());
    if (z.epsgUsFoot != 0) {
        ASSERT_EQ(feet.size(), pts.size());
    }

    StatePlane83StageState fwdM, fwdF, invM, invF;
    for (size_t i = 0; i < pts.size(); ++i) {
        const double lat = pts[i].lat, lon = -pts[i].lon;
        double n = 0, e = 0, g = 0, k = 0;
        ASSERT_EQ(GeographicToStatePlane83(fwdM, z.zone, kUnitMetre, &lat, &lon, &n, &e, &g, &k),
                  1);
        EXPECT_NEAR(e, metres[i].e, 0.001) << "point " << i;
        EXPECT_NEAR(n, metres[i].n, 0.001) << "point " << i;
        EXPECT_NEAR(g, projConv[i], 1e-6) << "point " << i;
        EXPECT_NEAR(k, projScale[i], 1e-8) << "point " << i;

        double nf = 0, ef = 0;
        ASSERT_EQ(GeographicToStatePlane83(fwdF, z.zone, kUnitUsFoot, &lat, &lon, &nf, &ef, &g, &k),
                  1);
        // Without a US-foot EPSG variant, PROJ's metres in US survey feet.
        const double fe = z.epsgUsFoot ? feet[i].e : metres[i].e * kUsFootPerMetre;
        const double fn = z.epsgUsFoot ? feet[i].n : metres[i].n * kUsFootPerMetre;
        EXPECT_NEAR(ef, fe, 0.001 * kUsFootPerMetre) << "point " << i;
        EXPECT_NEAR(nf, fn, 0.001 * kUsFootPerMetre) << "point " << i;

        // Back from PROJ's grid coordinates; 1 mm is about 1e-8 degrees.
        const double mPerDeg = 111320.0;
        const double lonTol = 0.001 / (mPerDeg * std::cos(lat / kDegreesPerRadian));
        double la = 0, lo = 0;
        ASSERT_EQ(StatePlane83ToGeographic(invM, z.zone, kUnitMetre, &la, &lo, &metres[i].n,
                                           &metres[i].e, &g, &k),
                  1);
        EXPECT_NEAR(la, lat, 0.001 / mPerDeg) << "point " << i;
        EXPECT_NEAR(lo, lon, lonTol) << "point " << i;
        EXPECT_NEAR(g, projConv[i], 1e-6) << "point " << i;
        EXPECT_NEAR(k, projScale[i], 1e-8) << "point " << i;
        ASSERT_EQ(StatePlane83ToGeographic(invF, z.zone, kUnitUsFoot, &la, &lo, &fn, &fe, &g, &k),
                  1);
        EXPECT_NEAR(la, lat, 0.001 / mPerDeg) << "point " << i;
        EXPECT_NEAR(lo, lon, lonTol) << "point " << i;
    }
}

}  // namespace

// Every 1983 zone forward and back against PROJ's EPSG definition, in metres
// and US survey feet, with convergence and scale against PROJ's factors. The
// PROJ runs go eight zones at a time.
TEST(StatePlane83Zones, EveryZoneAgreesWithProj)
{
    if (!HaveProj()) GTEST_SKIP() << "PROJ tools not installed";
    int zoneCount = 0;
    StatePlane83Zones(&zoneCount);
    ASSERT_EQ(zoneCount, 127);
    ASSERT_EQ(std::size(kZones), 127u);
    constexpr size_t kBatch = 8;
    for (size_t first = 0; first < std::size(kZones); first += kBatch) {
        std::vector<ZoneRun> runs(std::min(kBatch, std::size(kZones) - first));
        for (size_t i = 0; i < runs.size(); ++i) {
            runs[i].zone = &kZones[first + i];
            StartZoneRun(runs[i]);
        }
        for (ZoneRun& run : runs) FinishZoneRun(run);
        for (const ZoneRun& run : runs) CheckZone(run);
    }
}

// ---------------------------------------------------------------------------
// Zone table and stages.

TEST(StatePlane83Stages, ZoneOriginsGiveTheirFalseCoordinates)
{
    struct Case {
        int zone;
        double lat, lon;  // west-positive
        double northing, easting, scale;
    };
    const Case cases[] = {
        {101, 30.5, 85 + 50 / 60.0, 0, 200000, 1 - 1 / 25000.0},
        {301, 34 + 20 / 60.0, 92, 0, 400000, -1},
        {302, 32 + 40 / 60.0, 92, 400000, 400000, -1},
        {5105, 21 + 40 / 60.0, 160 + 10 / 60.0, 0, 500000, 1.0},
        {2701, 34.75, 115 + 35 / 60.0, 8000000, 200000, 1 - 1 / 10000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        StatePlane83StageState s;
        double n = 1, e = 1, g = 1, k = 1;
        ASSERT_EQ(GeographicToStatePlane83(s, c.zone, kUnitMetre, &c.lat, &c.lon, &n, &e, &g, &k),
                  1);
        EXPECT_NEAR(n, c.northing, 1e-6);
        EXPECT_NEAR(e, c.easting, 1e-6);
        EXPECT_NEAR(g, 0.0, 1e-12);
        if (c.scale > 0) {
            EXPECT_DOUBLE_EQ(k, c.scale);
        }
    }
}

TEST(StatePlane83Stages, SelectionAndRecordCodes)
{
    ProjectionRoutine r = nullptr;
    EXPECT_EQ(SelectStatePlane83Routine(1, 407, &r), -2);  // a 1927 zone
    EXPECT_EQ(SelectStatePlane83Routine(1, 2501, &r), -2);
    EXPECT_EQ(SelectStatePlane83Routine(3, 101, &r), -1);
    EXPECT_EQ(SelectStatePlane83Routine(3, 9999, &r), -2);  // the zone is checked first
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(SelectStatePlane83Routine(2, 5001, &r), 1);
    EXPECT_NE(r, nullptr);
    StatePlane83Constants rec;
    EXPECT_EQ(StatePlane83ZoneConstants(5001, nullptr), 1);
    EXPECT_EQ(StatePlane83ZoneConstants(101, nullptr), -15);
    EXPECT_EQ(StatePlane83ZoneConstants(407, &rec), -2);
    EXPECT_EQ(Tm83ZoneConstants(301, &rec.tm), -2);
    EXPECT_EQ(Lambert83ZoneConstants(101, &rec.lambert), -2);
    EXPECT_EQ(Tm83ZoneConstants(101, nullptr), -17);
    EXPECT_EQ(Lambert83ZoneConstants(301, nullptr), -16);
}

// The Lambert inverse without the scale answers what it answers with it:
// every Lambert zone, radii from the cone's apex out to the largest doubles
// in every direction, and the radius where the iteration stops converging.
TEST(StatePlane83Stages, LambertInverseWithoutTheScaleAnswersTheSame)
{
    int count = 0;
    const int* zones = StatePlane83Zones(&count);
    int compared = 0, refused = 0;
    for (int z = 0; z < count; ++z) {
        StatePlane83Constants record;
        if (Lambert83ZoneConstants(zones[z], &record.lambert) != 1) continue;
        const LambertConstants& c = record.lambert;
        for (double exponent = -320; exponent <= 308.25; exponent += 0.25)
            for (double angle = -3.1; angle < 3.2; angle += 0.7) {
                const double radius = std::pow(10.0, exponent);
                double northing = c.Rb + c.Nb - radius * std::cos(angle);
                double easting = c.E0 + radius * std::sin(angle);
                double la1 = 7, lo1 = 7, g1 = 7, k1 = 7, la2 = 7, lo2 = 7, g2 = 7, k2 = 7;
                const int rc1 = LambertInverse(&record, la1, lo1, northing, easting, g1, k1);
                const int rc2 =
                    LambertInversePosition(&record, la2, lo2, northing, easting, g2, k2);
                ASSERT_EQ(rc1, rc2) << zones[z] << " " << northing << " " << easting;
                ASSERT_EQ(std::memcmp(&la1, &la2, sizeof la1), 0);
                ASSERT_EQ(std::memcmp(&lo1, &lo2, sizeof lo1), 0);
                ASSERT_EQ(std::memcmp(&g1, &g2, sizeof g1), 0);
                ASSERT_EQ(k2, 7) << "the scale is left as it was";
                (rc1 == 1 ? compared : refused) += 1;
            }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(refused, 10000);
}

TEST(StatePlane83Stages, RememberedZoneAndUnits)
{
    StatePlane83StageState s;
    const double lat = 31, lon = 86;
    double n = 0, e = 0, g = 0, k = 0;
    // Zone 0 binds no routine; unit code 0 binds no conversion.
    EXPECT_EQ(GeographicToStatePlane83(s, 0, kUnitMetre, &lat, &lon, &n, &e, &g, &k), -13);
    StatePlane83StageState fresh;
    EXPECT_EQ(GeographicToStatePlane83(fresh, 101, 0, &lat, &lon, &n, &e, &g, &k), -14);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 7, &lat, &lon, &n, &e, &g, &k), -20);
    ASSERT_EQ(GeographicToStatePlane83(s, 101, kUnitMetre, &lat, &lon, &n, &e, &g, &k), 1);
    const double n1 = n, e1 = e;
    // An unknown zone fails and keeps the last zone's set-up.
    EXPECT_EQ(GeographicToStatePlane83(s, 4444, kUnitMetre, &lat, &lon, &n, &e, &g, &k), -2);
    EXPECT_EQ(s.zone, 101);
    ASSERT_EQ(GeographicToStatePlane83(s, 101, kUnitUsFoot, &lat, &lon, &n, &e, &g, &k), 1);
    EXPECT_NEAR(n, n1 * 3937 / 1200, 1e-6);
    EXPECT_NEAR(e, e1 * 3937 / 1200, 1e-6);
    // Null references, in the order of checking.
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, nullptr, &lon, &n, &e, &g, &k), -4);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, &lat, nullptr, &n, &e, &g, &k), -6);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, &lat, &lon, nullptr, &e, &g, &k), -7);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, &lat, &lon, &n, nullptr, &g, &k), -9);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, &lat, &lon, &n, &e, nullptr, &k), -12);
    EXPECT_EQ(GeographicToStatePlane83(s, 101, 3, &lat, &lon, &n, &e, &g, nullptr), -11);
    double la = 0, lo = 0;
    EXPECT_EQ(StatePlane83ToGeographic(s, 101, 3, nullptr, &lo, &n, &e, &g, &k), -3);
    EXPECT_EQ(StatePlane83ToGeographic(s, 101, 3, &la, nullptr, &n, &e, &g, &k), -5);
    EXPECT_EQ(StatePlane83ToGeographic(s, 101, 3, &la, &lo, nullptr, &e, &g, &k), -8);
    EXPECT_EQ(StatePlane83ToGeographic(s, 101, 3, &la, &lo, &n, nullptr, &g, &k), -10);
}

// Alaska zone 10 spans the date line: points on either side project and come
// back on their own side.
TEST(StatePlane83Stages, AlaskaZone10AcrossTheDateLine)
{
    for (double lonEast : {-175.0, 179.5, 174.0}) {
        SCOPED_TRACE(lonEast);
        StatePlane83StageState f, i;
        const double lat = 52.5, lon = -lonEast;
        double n = 0, e = 0, g = 0, k = 0, la = 0, lo = 0;
        ASSERT_EQ(GeographicToStatePlane83(f, 5010, 3, &lat, &lon, &n, &e, &g, &k), 1);
        EXPECT_LT(std::fabs(e - 1000000), 900000);
        ASSERT_EQ(StatePlane83ToGeographic(i, 5010, 3, &la, &lo, &n, &e, &g, &k), 1);
        EXPECT_NEAR(la, lat, 1e-9);
        EXPECT_NEAR(lo, lon, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Services.

namespace {

class StatePlaneServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
    void SetZone(const std::string& text)
    {
        m_settings->SetString("TrimbleGPS", "StatePlane", text);
    }
    std::shared_ptr<platform::MemorySettings> m_settings;
    platform::ScopedPrompt m_prompt;
};

}  // namespace

TEST_F(StatePlaneServices, ZoneFromTheSettings)
{
    EXPECT_EQ(GetStatePlaneZone(), -1);  // empty
    SetZone("3301  North Dakota, North");
    EXPECT_EQ(GetStatePlaneZone(), 3301);
    SetZone("0101  Alabama, East");
    EXPECT_EQ(GetStatePlaneZone(), 101);
    SetZone("abc");
    EXPECT_EQ(GetStatePlaneZone(), -1);
    SetZone("10000");
    EXPECT_EQ(GetStatePlaneZone(), -1);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(StatePlaneServices, BadZoneSettingIsReportedAndNothingIsHandedBack)
{
    SetZone("abc");
    double a = 11, b = 22, c = 33;
    EXPECT_FALSE(StatePlaneToLatLong(0, 100, 200, 5, a, b, c));
    EXPECT_FALSE(LatLongToStatePlane(0, 47, -100, 5, a, b, c));
    EXPECT_FALSE(StatePlaneConvergence(0, 47, -100, a));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    EXPECT_EQ(c, 33);
    EXPECT_EQ(m_prompt->MessageCount(), 3u);
    EXPECT_EQ(m_prompt->LastText(), "State Plane Set - Problem getting zone number");
}

// The services keep the zone they read until the settings change: every kind
// of change, and another store made current, is seen by the next conversion.
TEST_F(StatePlaneServices, EachConversionUsesTheZoneSetAtTheTime)
{
    auto latitude = [](double northing, double easting) {
        double la = 0, lo = 0, h = 0;
        return StatePlaneToLatLong(0, northing, easting, 0, la, lo, h) ? la : -1.0;
    };
    SetZone("3301  North Dakota, North");
    const double north = latitude(100000, 600000);
    SetZone("3302  North Dakota, South");
    const double south = latitude(100000, 600000);
    EXPECT_GT(north, 0);
    EXPECT_GT(south, 0);
    EXPECT_NE(north, south);
    m_settings->DeleteValue("TrimbleGPS", "StatePlane");
    EXPECT_EQ(latitude(100000, 600000), -1.0);
    SetZone("3301  North Dakota, North");
    EXPECT_EQ(latitude(100000, 600000), north);
    m_settings->DeleteSection("TrimbleGPS");
    EXPECT_EQ(latitude(100000, 600000), -1.0);
    auto other = std::make_shared<platform::MemorySettings>();
    other->SetString("TrimbleGPS", "StatePlane", "3302  North Dakota, South");
    platform::SetCurrentSettings(other);
    EXPECT_EQ(latitude(100000, 600000), south);
    platform::SetCurrentSettings(m_settings);
    EXPECT_EQ(latitude(100000, 600000), -1.0);
    EXPECT_EQ(m_prompt->MessageCount(), 3u);
}

TEST_F(StatePlaneServices, FailedConversionKeepsOutputsUnset)
{
    SetZone("3301  North Dakota, North");
    double n = 0, e = 0, h = 0;
    ASSERT_TRUE(LatLongToStatePlane(0, 47.5, -100.5, 12.5, n, e, h));
    // A zone the 1983 system does not know: the error is shown and the
    // previous result is not handed back.
    SetZone("2501  Montana, North\tNAD27");
    double n2 = -1, e2 = -1, h2 = -1;
    EXPECT_FALSE(LatLongToStatePlane(0, 47.5, -100.5, 12.5, n2, e2, h2));
    EXPECT_EQ(n2, -1);
    EXPECT_EQ(e2, -1);
    EXPECT_EQ(h2, -1);
    EXPECT_EQ(m_prompt->LastText(), "Bad state plane 83 Zone (-2).");
    const size_t shown = m_prompt->Count();
    double la = -1, lo = -1, hh = -1;
    EXPECT_FALSE(StatePlaneToLatLong(0, n, e, 0, la, lo, hh));
    EXPECT_EQ(la, -1);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(m_prompt->Count(), shown);  // this one only reports by its result
    EXPECT_EQ(StatePlaneUtmZone(0, 0, e, n), -1);
}

// What the conversion context hands back for the sides of StatePlaneToLatLong
// (state plane on 1983 in, latitude and longitude on 1983 out), in the
// service's terms: the one conversion pipeline every other caller goes
// through.
bool ContextToLatLong(CDatumContext& c, int units, int zone, double northing, double easting,
                      double height, double& latitude, double& longitude, double& heightOut)
{
    c.DatumReset();
    c.DatumSetInSystem(kSystemStatePlane);
    c.DatumSetOutSystem(kSystemGeographic);
    c.DatumSetInDatum(1983);
    c.DatumSetOutDatum(1983);
    c.DatumSetInUnits(units == 0 ? kUnitMetre : units == 1 ? kUnitFoot : kUnitUsFoot);
    c.DatumSetInZone(zone);
    if (c.DatumInitialise() < 0) return false;
    c.DatumSetInX(easting);
    c.DatumSetInY(northing);
    c.DatumSetInZ(height);
    if (c.DatumConvert() != 1) return false;
    const double x = c.DatumGetOutX(), y = c.DatumGetOutY(), z = c.DatumGetOutZ();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    latitude = y;
    longitude = -x;
    heightOut = z;
    return true;
}

std::uint64_t Bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every zone of the list (those only 1927 defines among them), settings that
// name no zone, every units code, and 200 positions a zone: inside and far
// outside the zone, on its axes, not numbers and infinite, with heights that
// are not numbers too. The service answers what the context answers, to the
// last bit, fails where it fails, leaves its outputs alone then and shows
// the same messages. The FNV-1a hash of all the answers and messages is
// printed, so that a change of the arithmetic can be told from run to run.
TEST_F(StatePlaneServices, ServiceAnswersWhatTheConversionContextAnswers)
{
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    for (const char* bad : {"", "0", "abc", "10000", "-101", "9999 nowhere", "5001  Alaska"})
        zones.push_back(bad);
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double specials[] = {0,      -0.0,  nan,   inf,    -inf,  1e300,  -1e300,
                               1e-300, 5e9,   -5e9,  1e15,   -1e16, 1e17,   1e20,
                               -1e100, 1e154, 1e155, -1e200, 3e307, 1.7e308};
    CDatumContext context;
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](std::uint64_t v) {
        for (int b = 0; b < 8; ++b) hash = (hash ^ ((v >> (8 * b)) & 0xff)) * 1099511628211ull;
    };
    std::size_t converted = 0, refused = 0;
    for (const std::string& text : zones) {
        SetZone(text);
        const int zone = GetStatePlaneZone();
        for (int units : {0, 1, 2, 7}) {
            std::uint64_t seed =
                88172645463325252ull ^ static_cast<std::uint64_t>(zone * 8 + units);
            auto next = [&seed] {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                return seed;
            };
            // A Lambert zone's cone has its apex at (Rb + Nb, E0): points on
            // it and about it, where the radius is 0 or next to it.
            StatePlane83Constants record;
            const bool lambert = zone > 0 && Lambert83ZoneConstants(zone, &record.lambert) == 1;
            const double apexNorthing = record.lambert.Rb + record.lambert.Nb;
            const double apexEasting = record.lambert.E0;
            for (int i = 0; i < 200; ++i) {
                auto coordinate = [&](double low, double high) {
                    const std::uint64_t r = next();
                    if (r % 16 == 0) return specials[(r >> 8) % std::size(specials)];
                    return low + (high - low) * static_cast<double>(r >> 11) * 0x1p-53;
                };
                double northing = coordinate(-2e6, 9e6), easting = coordinate(-1e6, 1e7);
                if (lambert && i % 20 == 3) {
                    const double steps[] = {0, 1e-9, -1e-6, 1e-3, 1, -1000};
                    northing = apexNorthing + steps[(i / 20) % 6];
                    easting = apexEasting + steps[(i / 20 + 2) % 6];
                }
                const double height = i % 50 == 7 ? nan : coordinate(-500, 3000);
                const std::size_t shownBefore = m_prompt->Count();
                double la = 11, lo = 22, h = 33;
                const bool ok = StatePlaneToLatLong(units, northing, easting, height, la, lo, h);
                const std::size_t shownAfter = m_prompt->Count();
                double rla = 11, rlo = 22, rh = 33;
                const bool rok = zone > 0 && ContextToLatLong(context, units, zone, northing,
                                                              easting, height, rla, rlo, rh);
                SCOPED_TRACE(text + " units " + std::to_string(units) + " point " +
                             std::to_string(i));
                ASSERT_EQ(ok, rok) << northing << " " << easting << " " << height;
                ASSERT_EQ(Bits(la), Bits(rla));
                ASSERT_EQ(Bits(lo), Bits(rlo));
                ASSERT_EQ(Bits(h), Bits(rh));
                // Only a setting that names no zone is told.
                ASSERT_EQ(shownAfter - shownBefore, zone > 0 ? 0u : 1u);
                if (zone <= 0) {
                    ASSERT_EQ(m_prompt->LastText(),
                              "State Plane Set - Problem getting zone number");
                }
                add(ok);
                add(Bits(la));
                add(Bits(lo));
                add(Bits(h));
                if (shownAfter > shownBefore)
                    for (unsigned char ch : m_prompt->LastText()) add(ch);
                (ok ? converted : refused) += 1;
            }
        }
    }
    EXPECT_GT(converted, 20000u);
    EXPECT_GT(refused, 20000u);
    std::printf("state plane service over every zone, unit and 200 points: hash %016llx\n",
                static_cast<unsigned long long>(hash));
}

TEST_F(StatePlaneServices, RoundTripSignsAndUnits)
{
    SetZone("3301  North Dakota, North");
    double n = 0, e = 0, h = 0, n2 = 0, e2 = 0, h2 = 0;
    ASSERT_TRUE(LatLongToStatePlane(0, 47.5, -100.5, 12.5, n, e, h));
    EXPECT_EQ(h, 12.5);
    // Either sign of longitude and latitude gives the same point.
    ASSERT_TRUE(LatLongToStatePlane(0, -47.5, 100.5, 12.5, n2, e2, h2));
    EXPECT_EQ(n, n2);
    EXPECT_EQ(e, e2);
    // Zone 3301's central meridian is 100 deg 30 min W.
    EXPECT_NEAR(e, 600000, 1e-6);
    double la = 0, lo = 0, hh = 0;
    ASSERT_TRUE(StatePlaneToLatLong(0, n, e, 3, la, lo, hh));
    EXPECT_NEAR(la, 47.5, 1e-10);
    EXPECT_NEAR(lo, -100.5, 1e-10);
    EXPECT_EQ(hh, 3);
    // Units code 1 is the international foot, any other the US survey foot.
    double nf = 0, ef = 0, nu = 0, eu = 0;
    ASSERT_TRUE(LatLongToStatePlane(1, 47.5, -100.5, 0, nf, ef, h));
    ASSERT_TRUE(LatLongToStatePlane(4, 47.5, -100.5, 0, nu, eu, h));
    EXPECT_NEAR(nf, n / 0.3048, 1e-6);
    EXPECT_NEAR(nu, n * 3937 / 1200, 1e-6);
    ASSERT_TRUE(StatePlaneToLatLong(4, nu, eu, 0, la, lo, hh));
    EXPECT_NEAR(la, 47.5, 1e-10);
    EXPECT_NEAR(lo, -100.5, 1e-10);
}

// The convergence by two points 0.01 degree apart is the direction of true
// north from grid north: the projection's convergence (grid north from true
// north) with the other sign, to within the curvature of the meridian over
// that step.
TEST_F(StatePlaneServices, ConvergenceMatchesTheProjection)
{
    SetZone("4203  Texas, Central");
    for (double lon : {-97.0, -100.0 - 20 / 60.0, -103.5}) {
        SCOPED_TRACE(lon);
        double g = 0;
        ASSERT_TRUE(StatePlaneConvergence(0, 31.0, lon, g));
        StatePlane83StageState s;
        const double lat = 31.0, w = -lon;
        double n = 0, e = 0, ga = 0, k = 0;
        ASSERT_EQ(GeographicToStatePlane83(s, 4203, 3, &lat, &w, &n, &e, &ga, &k), 1);
        EXPECT_NEAR(g, -ga, 2e-4);
        if (lon > -100.3) {
            EXPECT_LT(g, 0);  // east of the central meridian: a bearing near 360
        } else if (lon < -100.4) {
            EXPECT_GT(g, 0);
        }
        EXPECT_GT(g, -180);
        EXPECT_LE(g, 180);
    }
}

TEST(StatePlaneRotation, QuarterTurns)
{
    double x = 10, y = 20;
    RotatePointClockwise(90, 10, 10, x, y);
    EXPECT_NEAR(x, 20, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    x = 10, y = 20;
    RotatePointAnticlockwise(90, 10, 10, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    x = 10, y = 10;
    RotatePointClockwise(37, 10, 10, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

TEST(StatePlaneZoneList, ExactTexts)
{
    std::vector<std::string> zones = {"old entry"};
    FillStatePlaneZones(zones);
    ASSERT_EQ(zones.size(), 138u);
    EXPECT_EQ(zones.front(), "0101  Alabama, East");
    EXPECT_EQ(zones.back(), "5400  Guam Island");
    EXPECT_EQ(zones[2], "5001  Alaska, Zone 1");
    EXPECT_EQ(zones[23], "0407  California, Zone VII\tNAD27");
    EXPECT_EQ(zones[29], "0903  Florida, North");
    const std::vector<std::string> expected = {
        "2112  Michigan, Central\tNew\t",    "2203  Minnesota, South\t",
        "2500  Montana\tMT\tNAD83",          "2600  Nebraska\tNE\tNAD83",
        "3901  South Carolina, North NAD27", "3902  South Carolina, South NAD27",
        "3900  South Carolina\tNAD83",       "5200  Puerto Rico & St. Croix\tNAD83",
        "4904  Wyoming, Zone IV, West",
    };
    for (const std::string& text : expected)
        EXPECT_NE(std::find(zones.begin(), zones.end(), text), zones.end()) << text;
    int tabs = 0;
    for (const std::string& z : zones)
        tabs += static_cast<int>(std::count(z.begin(), z.end(), '\t'));
    EXPECT_EQ(tabs, 27);
    FillStatePlaneZones(zones);
    EXPECT_EQ(zones.size(), 138u);
}

TEST_F(StatePlaneServices, UtmZoneOfAStatePlanePoint)
{
    SetZone("4203  Texas, Central");
    double n = 0, e = 0, h = 0;
    ASSERT_TRUE(LatLongToStatePlane(0, 30.0, -97.5, 0, n, e, h));
    EXPECT_EQ(StatePlaneUtmZone(0, 0, e, n), 14);
    EXPECT_EQ(StatePlaneUtmZone(0, 9999, e, n), 14);  // the zone argument is not used
}

TEST_F(StatePlaneServices, StatePlaneToUtmAgreesWithProj)
{
    if (!HaveProj()) GTEST_SKIP() << "PROJ tools not installed";
    // Texas Central (EPSG:32139) to UTM zone 14N (EPSG:26914).
    const double pts[][2] = {{700000, 3000000}, {650000, 3100000}, {820000, 2950000}};
    std::string input;
    char line[96];
    for (const auto& p : pts) {
        std::snprintf(line, sizeof line, "%.3f %.3f\n", p[0], p[1]);
        input += line;
    }
    TempFile file(input);
    const std::vector<EN> proj =
        ParsePairs(RunCommand("cs2cs -f %.6f EPSG:32139 EPSG:26914 < " + file.Path()));
    ASSERT_EQ(proj.size(), std::size(pts));
    for (size_t i = 0; i < std::size(pts); ++i) {
        double e = 0, n = 0, h = 0;
        ASSERT_TRUE(StatePlaneToUtm(0, 4203, 14, pts[i][0], pts[i][1], 7.0, e, n, h));
        EXPECT_NEAR(e, proj[i].e, 0.001);
        EXPECT_NEAR(n, proj[i].n, 0.001);
        EXPECT_EQ(h, 7.0);
        // The same in US survey feet on both sides.
        const double f = 3937.0 / 1200.0;
        ASSERT_TRUE(StatePlaneToUtm(4, 4203, 14, pts[i][0] * f, pts[i][1] * f, 0, e, n, h));
        EXPECT_NEAR(e, proj[i].e * f, 0.003);
        EXPECT_NEAR(n, proj[i].n * f, 0.003);
    }
    double e = -1, n = -1, h = -1;
    EXPECT_FALSE(StatePlaneToUtm(0, 4203, 61, 700000, 3000000, 0, e, n, h));
    EXPECT_FALSE(StatePlaneToUtm(0, 407, 14, 700000, 3000000, 0, e, n, h));
    EXPECT_EQ(e, -1);
}

}  // namespace state_plane_test
