/*
 * Reads datum grid files, checks them and interpolates shifts and heights between their nodes. An
 * opening method turns names into paths, gets the bytes from LoadFile, lets a decoder check the
 * header and fill a grid, and stores that grid in its set. A missing file leaves a closed grid in
 * its place, while a damaged one stops the opening. The lookup methods then pick an open grid that
 * holds the point, so a set must be opened first. File bytes are shared with a process-wide cache
 * behind a mutex; a CDatumGrids itself has no lock.
 */
#include "coords/DatumGrids.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/Settings.h"
#include "platform/Shell.h"

namespace coords {

namespace fs = std::filesystem;

// The setting is asked for on each call, so a changed folder takes effect at the next opening; the
// fallback is looked up once, on the first call that finds the setting empty.
std::string DatumGridFolder()
{
    std::string folder =
        platform::CurrentSettings().GetString(kDatumGridSection, kDatumGridFolderKey, "");
    if (folder.empty()) {
        // The program's data folder does not move while it runs; finding it
        // reads the file system.
        static const std::string dataFolder = platform::DataFolder();
        folder = dataFolder;
    }
    // The opening methods join folder and file name directly, so the slash has to be here. An
    // empty folder stays empty, since a lone "/" would point at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// Grid files are read whole; a published grid is at most a few megabytes.
constexpr std::uintmax_t kLargestGridFile = 256u << 20;
// Bounds rows and columns before sizes are computed from them: even 100001 records of 4 * 100001
// bytes, about 4e10, fit easily in the 64-bit products used below.
constexpr int kLargestCount = 100000;

// Puts the value together byte by byte, so the result does not depend on the machine's byte order
// and `p` needs no alignment. The bytes 01 00 00 00 give 1 when `big` is false and 16777216 when
// it is true.
std::uint32_t Load32(const std::uint8_t* p, bool big)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(p[big ? 3 - i : i]) << (8 * i);
    return v;
}

// Works as Load32 does; each byte is widened to 64 bits before its shift, because shifts here go
// up to 56.
std::uint64_t Load64(const std::uint8_t* p, bool big)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(p[big ? 7 - i : i]) << (8 * i);
    return v;
}

// Reinterprets the bits without converting the number, so a NaN or infinity in the file comes
// through; the decoders test the header values for that.
float LoadFloat(const std::uint8_t* p, bool big)
{
    return std::bit_cast<float>(Load32(p, big));
}
double LoadDouble(const std::uint8_t* p, bool big)
{
    return std::bit_cast<double>(Load64(p, big));
}
std::int32_t LoadInt(const std::uint8_t* p, bool big)
{
    return static_cast<std::int32_t>(Load32(p, big));
}

// Files already read, by path, kept while their size and time stay the same,
// so that a conversion per point does not read its grids each time.
struct CachedFile {
    std::uintmax_t size = 0;
    fs::file_time_type time;
    // Shared with the grids decoded from it: when a newer file replaces this entry, a grid that is
    // already open keeps the old bytes alive.
    GridBytes bytes;
};
// Guards gCache. It is held for the look-up and for the store but not while a file is read, so two
// threads may read the same file and the later store stays.
std::mutex gCacheMutex;
std::map<std::string, CachedFile> gCache;

// 1 with the bytes, 0 when there is no such file, -1 when it cannot be read
// (`problem` then says why).
int LoadFile(const std::string& path, GridBytes* out, std::string* problem)
{
    std::error_code ec;
    // With `ec` passed, a failure here raises no exception; a folder of that name or a path that
    // cannot be examined counts as no such file.
    if (!fs::is_regular_file(path, ec)) return 0;
    // A failed file_size returns the largest uintmax_t, so the size limit below catches it even if
    // last_write_time then resets `ec`.
    const std::uintmax_t size = fs::file_size(path, ec);
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec || size > kLargestGridFile) {
        *problem = "The grid file \"" + path + "\" cannot be read.";
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        auto it = gCache.find(path);
        if (it != gCache.end() && it->second.size == size && it->second.time == time) {
            *out = it->second.bytes;
            return 1;
        }
    }
    // Size and time were taken before this read. If the file is changed in the meantime, the entry
    // carries the older time and the next call reads the file again.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
    std::ifstream in(path, std::ios::binary);
    // A read that ends before `size` bytes sets the fail state, so a file cut short since its size
    // was taken gives -1. An empty file succeeds here and is refused by the decoders as too short.
    if (!in || !in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(size))) {
        *problem = "The grid file \"" + path + "\" cannot be read.";
        return -1;
    }
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCache[path] = CachedFile{size, time, bytes};
    *out = bytes;
    return 1;
}

std::string MissingText(const std::string& path)
{
    return "The grid file \"" + path + "\" is missing.";
}

// Both bounds are exclusive, so a point on the outermost row or column is outside, and a NaN is
// outside as well.
bool Inside(double v, double lo, double hi)
{
    return v > lo && v < hi;
}

}  // namespace

// ---------------------------------------------------------------------------
// Grid files.

float NadconLayoutGrid::Value(int i, int j) const
{
    // The header record takes the place of row 0 and each row starts with a 4-byte lead, which is
    // why counting from 1 needs no correction. With 121 columns a row has 488 bytes and column 1
    // of row 1 lies at byte 492. Nothing is range-checked here; callers keep i and j within the
    // grid.
    return LoadFloat(bytes->data() + j * rowLength + 4 * std::int64_t(i), false);
}

float GeoidBinGrid::Value(int r, int c) const
{
    // Rows follow the 44-byte header without leads, so both indexes drop by 1. With 10 columns,
    // row 2, column 3 lies at 44 + 4 * (10 + 2) = 92.
    const std::int64_t offset = 44 + 4 * (std::int64_t(r - 1) * columns + (c - 1));
    return LoadFloat(bytes->data() + offset, bigEndian);
}

// Writes to `grid` only after the last check, so a refused file leaves it closed. The text in
// `problem` is the end of a sentence; callers put the file name in front.
bool DecodeNadconLayoutGrid(GridBytes bytes, int minimum, NadconLayoutGrid* grid,
                            std::string* problem)
{
    if (!bytes || bytes->size() < 96) {
        *problem = "is shorter than its header";
        return false;
    }
    const std::uint8_t* p = bytes->data();
    const std::int32_t nc = LoadInt(p + 64, false), nr = LoadInt(p + 68, false);
    const float xo = LoadFloat(p + 76, false), dx = LoadFloat(p + 80, false);
    const float yo = LoadFloat(p + 84, false), dy = LoadFloat(p + 88, false);
    if (nc < minimum || nr < minimum || nc > kLargestCount || nr > kLargestCount) {
        *problem = "has a column or row count out of range";
        return false;
    }
    // The form !(dx > 0) also turns away NaN, for which dx <= 0 would be false; an infinite
    // spacing passes it and needs the isfinite test.
    if (!std::isfinite(xo) || !std::isfinite(yo) || !(dx > 0) || !(dy > 0) || !std::isfinite(dx) ||
        !std::isfinite(dy) || std::fabs(yo) > 90 || std::fabs(xo) > 360) {
        *problem = "has bounds or spacings out of range";
        return false;
    }
    // The header occupies one full record, hence one more than the row count: 4 columns and 9 rows
    // need 10 records of 20 bytes, 200 in all. This check is what lets Value read without testing
    // its offset.
    const std::int64_t rowLength = 4 * (std::int64_t(nc) + 1);
    if (std::int64_t(bytes->size()) < (std::int64_t(nr) + 1) * rowLength) {
        *problem = "holds fewer rows than its header promises";
        return false;
    }
    grid->bytes = std::move(bytes);
    grid->columns = nc;
    grid->rows = nr;
    // Brings a west edge given as 180 to 360 into the east-positive range of the callers'
    // longitudes: 235 becomes -125.
    grid->west = xo >= 180 ? xo - 360.0 : xo;
    grid->south = yo;
    grid->dx = dx;
    grid->dy = dy;
    // The east and north edges are the last nodes, so n nodes span n - 1 spacings: 5 columns of
    // 0.25 from -131 end at -130.
    grid->east = grid->west + dx * double(nc - 1);
    grid->north = grid->south + dy * double(nr - 1);
    grid->rowLength = rowLength;
    return true;
}

// Finds the byte order from the header itself, then reads the remaining fields in that order. As
// in the other decoder, `grid` is untouched on failure.
bool DecodeGeoidBinGrid(GridBytes bytes, GeoidBinGrid* grid, std::string* problem)
{
    if (!bytes || bytes->size() < 44) {
        *problem = "is shorter than its header";
        return false;
    }
    const std::uint8_t* p = bytes->data();
    bool big = false;
    // A kind of 1 read in the wrong order gives 16777216, so at most one of the two readings can
    // match.
    if (LoadInt(p + 40, false) != 1) {
        if (LoadInt(p + 40, true) != 1) {
            *problem = "is not a grid of 4-byte values";
            return false;
        }
        big = true;
    }
    const double south = LoadDouble(p, big), west = LoadDouble(p + 8, big);
    const double dlat = LoadDouble(p + 16, big), dlon = LoadDouble(p + 24, big);
    const std::int32_t rows = LoadInt(p + 32, big), cols = LoadInt(p + 36, big);
    // Three is the least the 3 by 3 window of GeoidHeightBin can work with.
    if (rows < 3 || cols < 3 || rows > kLargestCount || cols > kLargestCount) {
        *problem = "has a row or column count out of range";
        return false;
    }
    if (!std::isfinite(south) || !std::isfinite(west) || !(dlat > 0) || !(dlon > 0) ||
        !std::isfinite(dlat) || !std::isfinite(dlon) || std::fabs(south) > 90 ||
        std::fabs(west) > 360) {
        *problem = "has bounds or spacings out of range";
        return false;
    }
    if (std::int64_t(bytes->size()) < 44 + 4 * std::int64_t(rows) * cols) {
        *problem = "holds fewer values than its header promises";
        return false;
    }
    grid->bytes = std::move(bytes);
    grid->bigEndian = big;
    grid->rows = rows;
    grid->columns = cols;
    grid->south = south;
    // Longitudes stay as the file has them; GeoidHeightBin converts the point instead.
    grid->west = west;
    grid->dlat = dlat;
    grid->dlon = dlon;
    grid->north = south + dlat * (rows - 1);
    grid->east = west + dlon * (cols - 1);
    return true;
}

// Names are gathered apart and handed over at the end, so a failure leaves `names` as it was. A
// file without names gives 0, which is no error here; the opening that follows then reports an
// empty set.
int ReadAreaListFile(const std::string& path, std::vector<std::string>* names, std::string* problem)
{
    std::string scratch;
    std::string& why = problem ? *problem : scratch;
    std::ifstream in(path);
    if (!in) {
        why = "The area list file \"" + path + "\" cannot be opened.";
        return -27;
    }
    std::vector<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        // Trimming '\r' lets files with CRLF line ends work. A '#' after leading blanks still
        // starts a comment, because the test comes after the trimming.
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        const size_t last = line.find_last_not_of(" \t\r\n");
        std::string name = line.substr(first, last - first + 1);
        if (name[0] == '#') continue;
        if (name.size() > 258) {
            why = "The area list file \"" + path + "\" names a file longer than 258 characters.";
            return -27;
        }
        // Reached only when a 51st name turns up; blank lines and comments do not count.
        if (found.size() == 50) {
            why = "The area list file \"" + path + "\" names more than 50 grid files.";
            return -27;
        }
        found.push_back(std::move(name));
    }
    if (names) *names = std::move(found);
    // `found` has been moved from when `names` is given, so the count must come from `names` then.
    return static_cast<int>(names ? names->size() : found.size());
}

float QuadraticInterpolate(float t, float y0, float y1, float y2)
{
    // Newton's form with first and second differences. For 1, 2, 5 at t = 1.5: 1 + 1.5 * 1 + 0.375
    // * (3 - 1) = 3.25, and t = 2 gives back 5.
    return y0 + t * (y1 - y0) + t * (t - 1) / 2 * ((y2 - y1) - (y1 - y0));
}

double RoundHalfUp(double x)
{
    const double lo = std::floor(x), hi = std::ceil(x);
    // For a whole number floor and ceiling are equal, the comparison is false and x itself comes
    // back.
    return x < (lo + hi) / 2 ? lo : hi;
}

float RoundToMillimetre(double metres)
{
    // The sign is taken off first so that both signs round alike: -0.0016 becomes 0.0021, then 2
    // whole millimetres, then -0.002.
    const double sign = metres < 0 ? -1 : 1;
    return static_cast<float>(sign * std::floor((std::fabs(metres) + 0.0005) * 1000) * 0.001);
}

// ---------------------------------------------------------------------------
// NADCON.

namespace {

// Bilinear value of a grid at X, Y (columns and rows counted from 1).
double Bilinear(const NadconLayoutGrid& g, double x, double y)
{
    // Clamping to the last but one node keeps i + 1 and j + 1 inside the grid. Should x round up
    // to 5 in a grid of 5 columns, i is 4 and x - i is 1, which yields the east node.
    const int i = std::clamp(static_cast<int>(std::floor(x)), 1, g.columns - 1);
    const int j = std::clamp(static_cast<int>(std::floor(y)), 1, g.rows - 1);
    const double sw = g.Value(i, j), se = g.Value(i + 1, j);
    const double nw = g.Value(i, j + 1), ne = g.Value(i + 1, j + 1);
    const double a = sw, b = se - sw, c = nw - sw, d = ne - se - nw + sw;
    // With both fractions 1 the sum a + b + c + d is `ne`, and with one of them 1 it is `se` or
    // `nw`, so neighbouring cells meet without a step.
    return a + (x - i) * b + (y - j) * c + (x - i) * d * (y - j);
}

}  // namespace

// Each null argument has its own code, tested in order before anything is read. The outputs are
// written only on success.
int NadconForwardShift(const NadconArea* area, const double* lon, const double* lat, double* outLon,
                       double* outLat, double* latShift, double* lonShift)
{
    if (area == nullptr) return -55;
    if (lon == nullptr) return -56;
    if (lat == nullptr) return -57;
    if (outLon == nullptr) return -58;
    if (outLat == nullptr) return -59;
    if (latShift == nullptr) return -60;
    if (lonShift == nullptr) return -61;
    if (!area->las.IsOpen()) return -52;
    if (!area->los.IsOpen()) return -53;
    // The header of `las` serves both grids, since OpenNadconGrids keeps only pairs whose headers
    // agree.
    const NadconLayoutGrid& g = area->las;
    if (!Inside(*lon, g.west, g.east) || !Inside(*lat, g.south, g.north)) return -54;
    // Node numbers start at 1: with west -131 and dx 0.25, longitude -130.5 gives x = 3.
    const double x = (*lon - g.west) / g.dx + 1;
    const double y = (*lat - g.south) / g.dy + 1;
    // Both shifts are in arc seconds, hence the 3600 below: a latitude shift of 0.36 adds 0.0001
    // degree.
    const double dlas = Bilinear(area->las, x, y);
    const double dlos = Bilinear(area->los, x, y);
    *latShift = dlas;
    *lonShift = dlos;
    *outLat = *lat + dlas / 3600;
    *outLon = *lon - dlos / 3600;
    return 1;
}

int NadconInverseShift(const NadconArea* area, const double* lon, const double* lat, double* outLon,
                       double* outLat, double* latShift, double* lonShift)
{
    if (area == nullptr) return -55;
    if (lon == nullptr) return -56;
    if (lat == nullptr) return -57;
    if (outLon == nullptr) return -58;
    if (outLat == nullptr) return -59;
    if (latShift == nullptr) return -60;
    if (lonShift == nullptr) return -61;
    // In degrees; on the ground this is about 0.1 mm of latitude.
    constexpr double kTolerance = 1e-9;
    double guessLon = *lon, guessLat = *lat;
    for (int pass = 0; pass < 10; ++pass) {
        double fLon = 0, fLat = 0, dlas = 0, dlos = 0;
        // The forward call also checks that the grids are open and that the guess is inside. A
        // guess that wanders out of the area therefore ends the search with -54, even if the given
        // point lies inside.
        const int rc = NadconForwardShift(area, &guessLon, &guessLat, &fLon, &fLat, &dlas, &dlos);
        if (rc != 1) return rc;
        const double rLon = fLon - *lon, rLat = fLat - *lat;
        const bool lonDone = std::fabs(rLon) <= kTolerance, latDone = std::fabs(rLat) <= kTolerance;
        // Both axes must be done in the same pass. The shifts returned are those at the point
        // found, not at the given one.
        if (lonDone && latDone) {
            *outLon = guessLon;
            *outLat = guessLat;
            *latShift = dlas;
            *lonShift = dlos;
            return 1;
        }
        if (pass == 0) {
            // The first guess moves back by this pass's shift.
            if (!lonDone) guessLon = *lon + dlos / 3600;
            if (!latDone) guessLat = *lat - dlas / 3600;
        } else {
            // Takes off what is left over: if the guess lands 0.0002 degree too far east, it moves
            // 0.0002 west. The first pass amounts to the same, as its guess is the given point. An
            // axis within tolerance stays put.
            if (!lonDone) guessLon -= rLon;
            if (!latDone) guessLat -= rLat;
        }
    }
    return -69;
}

// Turns the differences into arc seconds and scales them by the ellipsoid's radii of curvature at
// the mean latitude; one second of latitude at the equator gives about 30.7 m. It suits short
// distances such as datum shifts. Either output may be null.
int ShiftInMetres(double lat1, double lon1, double lat2, double lon2, double* north, double* east)
{
    constexpr double kSecondsPerRadian = 206264.806247;
    constexpr double a = 6378137.0, e2 = 0.0066943800229;
    const double p1 = lat1 * 3600 / kSecondsPerRadian, p2 = lat2 * 3600 / kSecondsPerRadian;
    // Longitudes are negated, so the second result is positive when the second point lies west of
    // the first, the same sense as the NADCON longitude shift.
    const double l1 = -lon1 * 3600 / kSecondsPerRadian, l2 = -lon2 * 3600 / kSecondsPerRadian;
    const double dLat = (p2 - p1) * kSecondsPerRadian, dLon = (l2 - l1) * kSecondsPerRadian;
    const double m = (p1 + p2) / 2;
    const double w = std::sqrt(1 - e2 * std::sin(m) * std::sin(m));
    if (north) *north = a * (1 - e2) / (w * w * w * kSecondsPerRadian) * dLat;
    if (east) *east = a * std::cos(m) / (w * kSecondsPerRadian) * dLon;
    return 1;
}

int CDatumGrids::OpenNadconGrids(const std::string& folder)
{
    static const char* const kAreas[] = {"conus",    "prvi",   "hawaii", "stlrnc",
                                         "stgeorge", "stpaul", "alaska"};
    // Ends the life of the areas that FindNadconArea has handed out pointers to. The previous set
    // is not brought back if this opening fails.
    m_nadcon.clear();
    m_problem.clear();
    std::string firstMissing;
    int opened = 0;
    for (const char* name : kAreas) {
        NadconArea area;
        area.name = name;
        GridBytes las, los;
        const std::string lasPath = folder + name + ".las", losPath = folder + name + ".los";
        const int a = LoadFile(lasPath, &las, &m_problem);
        const int b = LoadFile(losPath, &los, &m_problem);
        if (a < 0 || b < 0) return -62;
        // One file without its partner is no use, so the area stays closed. It is still stored,
        // which keeps NadconAreas in table order.
        if (a == 0 || b == 0) {
            if (firstMissing.empty()) firstMissing = a == 0 ? lasPath : losPath;
            m_nadcon.push_back(std::move(area));
            continue;
        }
        std::string why;
        if (!DecodeNadconLayoutGrid(las, 2, &area.las, &why)) {
            m_problem = "The grid file \"" + lasPath + "\" " + why + ".";
            return -62;
        }
        if (!DecodeNadconLayoutGrid(los, 2, &area.los, &why)) {
            m_problem = "The grid file \"" + losPath + "\" " + why + ".";
            return -62;
        }
        area.las.path = lasPath;
        area.los.path = losPath;
        const NadconLayoutGrid &p = area.las, &q = area.los;
        // Exact comparison works because both headers went through the same decoder, so equal
        // fields give equal doubles. The first difference decides the code: if columns and rows
        // both differ, the answer is -63.
        int mismatch = 0;
        if (p.columns != q.columns)
            mismatch = -63;
        else if (p.rows != q.rows)
            mismatch = -64;
        else if (p.west != q.west)
            mismatch = -65;
        else if (p.dx != q.dx)
            mismatch = -66;
        else if (p.south != q.south)
            mismatch = -67;
        else if (p.dy != q.dy)
            mismatch = -68;
        if (mismatch != 0) {
            m_problem = "The grid files \"" + lasPath + "\" and \"" + losPath +
                        "\" do not cover the same grid.";
            return mismatch;
        }
        ++opened;
        m_nadcon.push_back(std::move(area));
    }
    // Damaged files have returned by now, so no opened area means that each pair lacked a file and
    // `firstMissing` is set.
    if (opened == 0) {
        m_problem = MissingText(firstMissing);
        return -62;
    }
    return 1;
}

const NadconArea* CDatumGrids::FindNadconArea(double lon, double lat) const
{
    // Where areas overlap, the earlier in table order wins. The pointer stays good until the next
    // OpenNadconGrids.
    for (const NadconArea& a : m_nadcon)
        if (a.IsOpen() && Inside(lon, a.las.west, a.las.east) &&
            Inside(lat, a.las.south, a.las.north))
            return &a;
    return nullptr;
}

// ---------------------------------------------------------------------------
// VERTCON and ".geo" geoids.

int CDatumGrids::OpenLayoutSet(const std::string& folder, const std::vector<std::string>& names,
                               int minimum, std::vector<NadconLayoutGrid>* areas, int noneCode,
                               int damagedCode)
{
    // Serves VERTCON and the ".geo" models alike; the caller passes the target set, the least grid
    // size and its own error codes.
    areas->clear();
    m_problem.clear();
    std::string firstMissing;
    int opened = 0;
    for (const std::string& name : names) {
        NadconLayoutGrid grid;
        const std::string path = folder + name;
        GridBytes bytes;
        const int rc = LoadFile(path, &bytes, &m_problem);
        if (rc < 0) return damagedCode;
        if (rc == 0) {
            if (firstMissing.empty()) firstMissing = path;
        } else {
            std::string why;
            if (!DecodeNadconLayoutGrid(bytes, minimum, &grid, &why)) {
                m_problem = "The grid file \"" + path + "\" " + why + ".";
                return damagedCode;
            }
            grid.path = path;
            ++opened;
        }
        // A missing file is stored as a closed grid, so positions in the set match those in
        // `names`.
        areas->push_back(std::move(grid));
    }
    if (opened == 0) {
        // `firstMissing` is empty only if there were no names, as with a list file holding nothing
        // but comments.
        m_problem =
            firstMissing.empty() ? "The grid set names no files." : MissingText(firstMissing);
        return noneCode;
    }
    return 1;
}

namespace {

// The order is also the order of search: VertconShift uses the first grid that holds the point.
const std::vector<std::string> kVertconNames = {"vertcone.94", "vertconc.94", "vertconw.94"};

}  // namespace

int CDatumGrids::OpenVertconGrids(const std::string& folder)
{
    // The cell cache knows its file by the address of the bytes. Once old bytes are freed, new
    // ones may get the same address, so a new opening has to drop the cached cell.
    m_vertconCache = VertconCache{};
    return OpenLayoutSet(folder, kVertconNames, 2, &m_vertcon, -26, -29);
}

int CDatumGrids::OpenVertconGridsFromList(const std::string& folder, const std::string& listPath)
{
    std::vector<std::string> names;
    // A bad list returns before the open grids and the cell cache are touched.
    if (int rc = ReadAreaListFile(listPath, &names, &m_problem); rc < 0) return rc;
    m_vertconCache = VertconCache{};
    return OpenLayoutSet(folder, names, 2, &m_vertcon, -26, -29);
}

// Changes the cell cache even though it only looks up a value, so calls on one object must not
// overlap. `value` is set to -999 before the search and keeps that when no grid holds the point.
int CDatumGrids::VertconShift(double lon, double lat, double* value)
{
    if (value == nullptr) return -28;
    *value = -999;
    const NadconLayoutGrid* g = nullptr;
    for (const NadconLayoutGrid& a : m_vertcon)
        if (a.IsOpen() && Inside(lon, a.west, a.east) && Inside(lat, a.south, a.north)) {
            g = &a;
            break;
        }
    if (g == nullptr) return -29;
    const double y = (lat - g->south) / g->dy + 1, x = (lon - g->west) / g->dx + 1;
    const int e = std::clamp(static_cast<int>(std::floor(y)), 1, g->rows - 1);
    const int f = std::clamp(static_cast<int>(std::floor(x)), 1, g->columns - 1);
    VertconCache& k = m_vertconCache;
    // The file belongs to the key because the same row and column in another grid is a different
    // cell. Successive points in one cell skip the four reads.
    if (k.row != e || k.column != f || k.file != g->bytes.get()) {
        const float sw = g->Value(f, e), se = g->Value(f + 1, e);
        const float nw = g->Value(f, e + 1), ne = g->Value(f + 1, e + 1);
        k = VertconCache{e, f, g->bytes.get(), sw, se - sw, nw - sw, ne - se - nw + sw};
    }
    // The grid holds millimetres, so a value of 1234 becomes 1.234 m. The formula is that of
    // Bilinear, with coefficients kept in single precision.
    const double shift = (k.a + (x - f) * k.b + (y - e) * k.c + (x - f) * k.d * (y - e)) * 0.001;
    *value = RoundToMillimetre(shift);
    return 1;
}

namespace {

// An empty result means an unknown model, which both opening methods turn into -80. The order
// decides which of two overlapping grids is preferred.
std::vector<std::string> GeoidNames(int model)
{
    switch (model) {
    case 1990:
        return {"geoid90e.geo", "geoid90c.geo", "geoid90w.geo"};
    case 1993:
        return {"geoid93e.geo", "geoid93c.geo", "geoid93w.geo",
                "ala94.geo",    "haw93.geo",    "prvi93.geo"};
    case 1996:
        return {"geo96nw.geo", "geo96nc.geo", "geo96ne.geo", "geo96sw.geo", "geo96sc.geo",
                "geo96se.geo", "geo96an.geo", "geo96as.geo", "geo96hw.geo", "geo96pr.geo"};
    case 1999:
    case 2003: {
        const char* year = model == 1999 ? "1999" : "2003";
        std::vector<std::string> names;
        char name[32];
        for (int i = 1; i <= 8; ++i) {
            // Gives names such as "g1999u01.bin"; at 12 characters they fit well within the
            // buffer.
            std::snprintf(name, sizeof name, "g%su%02d.bin", year, i);
            names.push_back(name);
        }
        // The 1999 model has six further files, 14 in all against 8 for 2003.
        if (model == 1999) {
            names.push_back("g1999h01.bin");
            names.push_back("g1999p01.bin");
            for (int i = 1; i <= 4; ++i) {
                std::snprintf(name, sizeof name, "g1999a%02d.bin", i);
                names.push_back(name);
            }
        }
        return names;
    }
    default:
        return {};
    }
}

// Picks the decoder, the set and the error codes, so it has to agree with the models for which
// GeoidNames returns ".bin" names.
bool IsBinModel(int model)
{
    return model == 1999 || model == 2003;
}

}  // namespace

// The counterpart of OpenLayoutSet for ".bin" files, with its own codes: -41 for a damaged file,
// -37 when none opened.
int CDatumGrids::OpenBinSet(const std::string& folder, const std::vector<std::string>& names)
{
    m_bin.clear();
    m_problem.clear();
    std::string firstMissing;
    int opened = 0;
    for (const std::string& name : names) {
        GeoidBinGrid grid;
        const std::string path = folder + name;
        GridBytes bytes;
        const int rc = LoadFile(path, &bytes, &m_problem);
        if (rc < 0) return -41;
        if (rc == 0) {
            if (firstMissing.empty()) firstMissing = path;
        } else {
            std::string why;
            if (!DecodeGeoidBinGrid(bytes, &grid, &why)) {
                m_problem = "The grid file \"" + path + "\" " + why + ".";
                return -41;
            }
            grid.path = path;
            ++opened;
        }
        // Closed grids are stored too: GeoidHeightBin refers to m_bin[0] by position, so a missing
        // file must not move the others up.
        m_bin.push_back(std::move(grid));
    }
    if (opened == 0) {
        m_problem =
            firstMissing.empty() ? "The grid set names no files." : MissingText(firstMissing);
        return -37;
    }
    return 1;
}

int CDatumGrids::OpenGeoidGrids(int model, const std::string& folder)
{
    const std::vector<std::string> names = GeoidNames(model);
    // An unknown model returns before the open sets and Problem() are changed.
    if (names.empty()) return -80;
    if (IsBinModel(model)) {
        // Turns on the rule for m_bin[0] in GeoidHeightBin, which relies on the order of the
        // built-in table. The ".geo" and ".bin" sets are separate, so opening one kind leaves the
        // other open and the caller must use the matching height method.
        m_alaska = true;
        return OpenBinSet(folder, names);
    }
    return OpenLayoutSet(folder, names, 3, &m_geo, -31, -35);
}

int CDatumGrids::OpenGeoidGridsFromList(int model, const std::string& folder,
                                        const std::string& listPath)
{
    if (GeoidNames(model).empty()) return -80;
    std::vector<std::string> names;
    if (int rc = ReadAreaListFile(listPath, &names, &m_problem); rc < 0) return rc;
    if (IsBinModel(model)) {
        // A list may name its files in any order, so nothing can be assumed about the first grid.
        m_alaska = false;
        return OpenBinSet(folder, names);
    }
    return OpenLayoutSet(folder, names, 3, &m_geo, -31, -35);
}

int CDatumGrids::GeoidHeightGeo(double lon, double lat, double* value) const
{
    if (value == nullptr) return -32;
    *value = -999;
    const NadconLayoutGrid* g = nullptr;
    for (const NadconLayoutGrid& a : m_geo)
        if (a.IsOpen() && Inside(lon, a.west, a.east) && Inside(lat, a.south, a.north)) {
            g = &a;
            break;
        }
    if (g == nullptr) return -33;
    // The first column and row of the 3 by 3 window, and the point's place in
    // it (t, u from 0 at the first node).
    int i = static_cast<int>((lon - g->west) / g->dx) + 1;
    while (i + 2 > g->columns) --i;
    // Aims to have the point within half a cell of the middle node, with t from 0.5 to 1.5. At 4.3
    // cells from the west, i = 5 and t = 0.3 become i = 4 and t = 1.3. Near an edge the window
    // cannot move further: at 8.6 cells of a 10-column grid i is 8 and t is 1.6.
    double t = (lon - (i - 1) * g->dx - g->west) / g->dx;
    if (t < 0.5 && i > 1) {
        --i;
        t += 1;
    }
    // Rows are treated like columns. The minimum of 3 passed at opening ensures that stepping back
    // stops at 1 or above.
    int j = static_cast<int>((lat - g->south) / g->dy) + 1;
    while (j + 2 > g->rows) --j;
    double u = (lat - (j - 1) * g->dy - g->south) / g->dy;
    if (u < 0.5 && j > 1) {
        --j;
        u += 1;
    }
    float row[3];
    // Three parabolas along the rows give values at the point's longitude; a fourth through them,
    // from south to north, gives the height.
    for (int r = 0; r < 3; ++r)
        row[r] = QuadraticInterpolate(static_cast<float>(t), g->Value(i, j + r),
                                      g->Value(i + 1, j + r), g->Value(i + 2, j + r));
    *value = QuadraticInterpolate(static_cast<float>(u), row[0], row[1], row[2]);
    return 1;
}

int CDatumGrids::GeoidHeightBin(double lon, double lat, double* value) const
{
    if (value == nullptr) return -38;
    *value = -999;
    // The grids count longitude from 0 to 360, so -75 becomes 285.
    if (lon < 0) lon += 360;
    if (lat < 0) lat += 360;
    // Choose the area: one whose inside holds the point wins at once; near an
    // edge, the first with the point on one edge, else the first at a corner.
    const GeoidBinGrid* chosen = nullptr;
    // 0 for a grid that is no candidate, 1 when the point is near a corner, 2 when it is near one
    // edge only.
    std::vector<int> mark(m_bin.size(), 0);
    for (size_t k = 0; k < m_bin.size() && chosen == nullptr; ++k) {
        const GeoidBinGrid& a = m_bin[k];
        if (!a.IsOpen()) continue;
        // Unlike Inside, this accepts points exactly on the edges.
        if (lat < a.south || lat > a.north || lon < a.west || lon > a.east) continue;
        bool ns = false, ew = false;
        // Near means within half a spacing: with a spacing of 0.02 degree, the last 0.01 before an
        // edge.
        if (a.north - lat <= a.dlat / 2)
            ns = true;
        else if (lat - a.south <= a.dlat / 2)
            ns = true;
        if (a.east - lon <= a.dlon / 2)
            ew = true;
        else if (lon - a.west <= a.dlon / 2)
            ew = true;
        // In this box, 126 to 130 degrees west, the first grid wins over later ones if the point
        // is near its edge, even when a later grid holds the point well inside. Grid 0 is visited
        // first, so its mark is already known.
        if (k != 0 && m_alaska && lat >= 49 && lat <= 58 && lon >= 230 && lon <= 234 &&
            mark[0] > 0) {
            chosen = &m_bin[0];
        } else if (!ns && !ew) {
            chosen = &a;
        } else {
            mark[k] = (ns && ew) ? 1 : 2;
        }
    }
    // Edge candidates go before corner candidates, and within each kind table order decides.
    for (int want : {2, 1})
        for (size_t k = 0; k < m_bin.size() && chosen == nullptr; ++k)
            if (mark[k] == want) chosen = &m_bin[k];
    if (chosen == nullptr) return -39;

    const GeoidBinGrid& g = *chosen;
    if (lat > g.north || lat < g.south || lon < g.west || lon > g.east) return -39;
    // The nearest node, with halves going up: 4.5 spacings from the south give row 6.
    int r = static_cast<int>(RoundHalfUp((lat - g.south) / g.dlat)) + 1;
    int c = static_cast<int>(RoundHalfUp((lon - g.west) / g.dlon)) + 1;
    r = std::clamp(r, 1, g.rows);
    c = std::clamp(c, 1, g.columns);
    // On a node the stored value is returned as it is. This has to come before the centre is moved
    // inwards, or nodes on the border would be interpolated.
    if (std::fabs(lat - (g.south + (r - 1) * g.dlat)) < 1e-10 &&
        std::fabs(lon - (g.west + (c - 1) * g.dlon)) < 1e-10) {
        *value = g.Value(r, c);
        return 1;
    }
    // Moves the centre off the border so that the rows and columns on either side of it exist.
    // Beside the south edge row 1 becomes 2, and u is then below 0.5.
    r = std::clamp(r, 2, g.rows - 1);
    c = std::clamp(c, 2, g.columns - 1);
    // Measured from the window's first column, c - 1: a point 5.3 spacings from the west has c = 6
    // and t = 5.3 - 4 = 1.3.
    const float t = static_cast<float>((lon - ((c - 2) * g.dlon + g.west)) / g.dlon);
    const float u = static_cast<float>((lat - ((r - 2) * g.dlat + g.south)) / g.dlat);
    float row[3];
    for (int k = 0; k < 3; ++k)
        row[k] = QuadraticInterpolate(t, g.Value(r - 1 + k, c - 1), g.Value(r - 1 + k, c),
                                      g.Value(r - 1 + k, c + 1));
    *value = QuadraticInterpolate(u, row[0], row[1], row[2]);
    return 1;
}

}  // namespace coords
