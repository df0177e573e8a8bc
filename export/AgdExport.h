// The AGD design file: a comma-separated list of geographic positions for
// guidance and levelling equipment. CR LF lines, a header, then lines of
//   latitude, longitude, existing, proposed, cut/fill, code, comment
// ("%.8f, %.8f," degrees on WGS84 or from the state plane zone; heights
// "%.3f" in the job's unit, empty when missing; cut/fill = proposed -
// existing, positive is fill). Codes: "0MB" the master bench (one line,
// first), "2PER" the vertices of the "bound" folders, "2BAL<n>" the field's
// section outlines, "2S<n>" breakline strings (numbered on after the
// sections), "contour<n>", then every remaining position with its own code
// ("3GRD" for a blank one when default codes are on).
//
// The positions are the corners of one surface's triangles or the nodes of
// a grid laid over the points with design heights. Writing loads surfaces
// into the job's working model, as every export does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportAgd = 32914;

inline constexpr int kAgdNoMasterBench = 2223;  // "No master bench point found!"
inline constexpr int kAgdNoDocument = 2317;     // "Document is NULL - cant complete"
inline constexpr double kAgdMissing = 1e15;
// The estimate's and the grid's smallest distances.
inline constexpr double kAgdEstimateMinimum = 0.25;
inline constexpr double kAgdGridMinimum = 0.01;

struct AgdOptions {
    std::string path;
    int coordinates = 0;  // 0 UTM, 1 State Plane
    int utmZone = 55;
    int hemisphere = 0;          // 0 North, 1 South
    std::string statePlaneZone;  // the zone's list text; empty keeps the setting's
    int surface = -1;            // the chosen surface's number, -1 none
    bool useGrid = false;
    double gridDistance = 0;
    bool defaultCodes = true;
    bool pipes = false, outlets = false, drains = false, contours = false;
};

// The candidate positions, one entry per position across the lists.
struct AgdLists {
    std::vector<double> longitude, latitude, existing, proposed;
    std::vector<std::string> code, comment;
    std::vector<std::int32_t> number;

    std::size_t Size() const { return latitude.size(); }
    void Append(double lon, double lat, double e, double p, const std::string& c,
                const std::string& text, std::int32_t n);
    void Remove(std::size_t at);
    void Clear();
};

class AgdExport {
public:
    explicit AgdExport(CBrantlowDoc& doc) : m_doc(doc) {}

    AgdOptions options;
    AgdLists lists;

    // Of the live points with a design height; 1e15 / -1e15 without any.
    void GetPointExtents(double& minX, double& minY, double& maxX, double& maxY) const;
    // (floor(W/d) + 2) x (floor(H/d) + 2) with d at least 0.25; 0 without extents.
    std::int64_t EstimatedGridPoints(double distance) const;

    // A job position to latitude and longitude by the options' choice.
    bool GridToLatLong(double x, double y, double& latitude, double& longitude);

    void CollectSurfacePoints();
    void CollectGridPoints();

    // The whole file's text (the lists are filled and used up on the way).
    // `noMasterBench` is set when the job has no "MB" point at all.
    std::string BuildAgdText(bool* noMasterBench = nullptr);
    // Builds and writes the file, telling the user the outcome; false (the
    // dialog stays open) when the file could not be written.
    bool WriteAgdFile();

private:
    void LoadChosenSurface();
    std::string Position(double latitude, double longitude) const;

    CBrantlowDoc& m_doc;
};

// "%.8f, %.8f," and the elevation fields for E and P (1e15 when missing).
std::string AgdElevationFields(double existing, double proposed);

}  // namespace exportfmt
