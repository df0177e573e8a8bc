// The datum grids of the conversion context: NADCON datum shifts (NAD27 to
// NAD83), VERTCON height shifts (NGVD 1929 to NAVD 1988) and geoid heights
// (GEOID90/93/96 ".geo" and GEOID99/03 ".bin" grids), read in the layouts NGS
// publishes them in. No grid files ship with the program: the user puts them
// in the grid folder (the setting "GridFolder" of section "Coordinates",
// default the program's data folder).
//
// Longitudes here are east-positive degrees, as the conversion pipeline
// hands them over; latitudes north-positive. Every operation answers 1 or a
// negative code of the module's error table (DatumErrorText in
// coords/Datum.h); when an opening fails for want of a file, Problem() names
// it.
//
// NADCON layout (".las", ".los", VERTCON ".94", GEOID90-96 ".geo"): a header
// record of 56 characters of identification, 8 of program name, int32 NC, NR,
// NZ and float32 XO (west), DX, YO (south), DY, angle, little-endian; then one
// record of L = 4 * (NC + 1) bytes per row from the south, each a 4-byte lead
// and NC float32 values from the west, so that column i and row j (both from
// 1) lie at byte j * L + 4 * i.
//
// GEOID99/03 ".bin": float64 south, west (0 to 360), latitude spacing,
// longitude spacing, int32 rows, columns and kind (1), in either byte order,
// then float32 values row after row from the south, from byte 44.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coords {

inline constexpr const char* kDatumGridSection = "Coordinates";
inline constexpr const char* kDatumGridFolderKey = "GridFolder";

// The grid folder of the settings, or the program's data folder when the
// setting is empty; with a trailing '/' (empty when neither is known).
std::string DatumGridFolder();

using GridBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A grid in the NADCON layout.
struct NadconLayoutGrid {
    GridBytes bytes;
    std::string path;
    int columns = 0, rows = 0;
    double west = 0, east = 0, south = 0, north = 0, dx = 0, dy = 0;
    std::int64_t rowLength = 0;

    bool IsOpen() const { return bytes != nullptr; }
    // The value of column i, row j (both from 1).
    float Value(int i, int j) const;
};

// A GEOID99/03 grid.
struct GeoidBinGrid {
    GridBytes bytes;
    std::string path;
    bool bigEndian = false;
    int columns = 0, rows = 0;
    double west = 0, east = 0, south = 0, north = 0, dlat = 0, dlon = 0;

    bool IsOpen() const { return bytes != nullptr; }
    // The value of row r, column c (both from 1).
    float Value(int r, int c) const;
};

// Header checks of a file's bytes: true with the grid filled, or false with
// `problem` saying what is wrong (too short for its header, counts or
// spacings out of range). `minimum` is the fewest rows and columns allowed.
bool DecodeNadconLayoutGrid(GridBytes bytes, int minimum, NadconLayoutGrid* grid,
                            std::string* problem);
bool DecodeGeoidBinGrid(GridBytes bytes, GeoidBinGrid* grid, std::string* problem);

// The names of an area list file: one per line, leading and trailing blanks
// and tabs dropped, empty lines and lines starting with '#' skipped. The count
// of names, or -27 when the file cannot be opened or holds more than 50 names
// or a name longer than 258 characters (`problem` says which).
int ReadAreaListFile(const std::string& path, std::vector<std::string>* names,
                     std::string* problem = nullptr);

// The parabola through three equally spaced values, t = 0 at y0 and 1 at y1,
// in single precision.
float QuadraticInterpolate(float t, float y0, float y1, float y2);
// Floor below the middle of floor and ceiling, else the ceiling (2.5 -> 3,
// -2.5 -> -2).
double RoundHalfUp(double x);
// To whole millimetres, halves away from zero, in single precision.
float RoundToMillimetre(double metres);

// One NADCON area: its latitude and longitude shift grids, with equal
// headers.
struct NadconArea {
    std::string name;
    NadconLayoutGrid las, los;
    bool IsOpen() const { return las.IsOpen() && los.IsOpen(); }
};

// The forward shift (NAD27 to NAD83) at a point strictly inside the area:
// bilinear in both grids (arc seconds; the longitude shift positive west).
int NadconForwardShift(const NadconArea* area, const double* lon, const double* lat, double* outLon,
                       double* outLat, double* latShift, double* lonShift);
// The inverse shift, repeating the forward one until it lands within 1e-9
// degree of the given point (at most 10 passes; -69 otherwise).
int NadconInverseShift(const NadconArea* area, const double* lon, const double* lat, double* outLon,
                       double* outLat, double* latShift, double* lonShift);
// The difference of two positions in metres on GRS80. 1.
int ShiftInMetres(double lat1, double lon1, double lat2, double lon2, double* north, double* east);

// The grid sets one conversion context has open.
class CDatumGrids {
public:
    // NADCON: opens the LAS/LOS pair of every area that has both files in the
    // folder ("conus", "prvi", "hawaii", "stlrnc", "stgeorge", "stpaul",
    // "alaska", in that order). 1 when at least one area opened; -62 when
    // none did (Problem() names the first missing file) or a file is damaged;
    // -63 to -68 when the two headers of an area differ.
    int OpenNadconGrids(const std::string& folder);
    // The first open area that strictly holds the point; null when none.
    const NadconArea* FindNadconArea(double lon, double lat) const;
    const std::vector<NadconArea>& NadconAreas() const { return m_nadcon; }

    // VERTCON ("vertcone.94", "vertconc.94", "vertconw.94", or the names of an
    // area list). 1 when at least one grid opened; -26 when none did, -27 for
    // an area list that cannot be read, -29 for a damaged file.
    int OpenVertconGrids(const std::string& folder);
    int OpenVertconGridsFromList(const std::string& folder, const std::string& listPath);
    // The shift in metres from 1929 to 1988 heights; -28 without `value`, -29
    // outside every grid (value -999).
    int VertconShift(double lon, double lat, double* value);

    // Geoid models by code (1990, 1993, 1996 ".geo"; 1999, 2003 ".bin"). 1
    // when at least one grid opened; -31 (".geo") / -37 (".bin") when none
    // did, -27 for an unreadable area list, -80 for another model code.
    int OpenGeoidGrids(int model, const std::string& folder);
    int OpenGeoidGridsFromList(int model, const std::string& folder, const std::string& listPath);
    // Geoid height in metres; -33 / -39 outside every grid (value -999).
    int GeoidHeightGeo(double lon, double lat, double* value) const;
    int GeoidHeightBin(double lon, double lat, double* value) const;

    // The missing or damaged file behind the last failed opening, as a
    // sentence; empty after a successful one.
    const std::string& Problem() const { return m_problem; }

    // The areas of the sets, in table order (open or not).
    const std::vector<NadconLayoutGrid>& VertconAreas() const { return m_vertcon; }
    const std::vector<NadconLayoutGrid>& GeoAreas() const { return m_geo; }
    const std::vector<GeoidBinGrid>& BinAreas() const { return m_bin; }

private:
    int OpenLayoutSet(const std::string& folder, const std::vector<std::string>& names, int minimum,
                      std::vector<NadconLayoutGrid>* areas, int noneCode, int damagedCode);
    int OpenBinSet(const std::string& folder, const std::vector<std::string>& names);

    std::vector<NadconArea> m_nadcon;
    std::vector<NadconLayoutGrid> m_vertcon;
    std::vector<NadconLayoutGrid> m_geo;
    std::vector<GeoidBinGrid> m_bin;
    bool m_alaska = false;
    std::string m_problem;

    // The last VERTCON cell: its row, column, file and coefficients.
    struct VertconCache {
        int row = -1, column = -1;
        const void* file = nullptr;
        float a = 0, b = 0, c = 0, d = 0;
    } m_vertconCache;
};

}  // namespace coords
