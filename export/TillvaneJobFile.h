// The Tillvane job file: the text file that hands a finished design to the
// field-guidance program. Blocks in this order: the header ("#Version 2.1.2",
// "#File", "#Date", "#Time"), one "#Grid<n>" block per grading grid, one
// "#Field" block per section of the grading field (its plane and outline),
// optionally one "#Feature string<n>" block per string (arcs expanded),
// "#Code" (bench marks), "#Description" (described points), "#Points" (every
// live point: record index, number, east, north, height, design height, code)
// and "#Surface" (triples of the record indexes of the "#Points" lines).
//
// Positions go through the job's georeference (UTM WGS84, state plane, or a
// Trimble FL2 local grid tied to the master bench) into UTM metres, northern
// northings 10,000,000 higher; without a georeference they stay in the job's
// grid, in metres like every height and grid size. Missing heights are
// "null"; a height below 0.001 in size is written 0.001.
//
// The text is built whole first and then written through a temporary file,
// so a failed export never leaves a half-written file; a position that cannot
// be converted stops the export with a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportTillvane = 32822;
inline constexpr const char* kTillvaneNoBench =
    "Warning! No masterbench or benchmark mark point exported";
inline constexpr const char* kTillvaneCannotWrite = "Error writing file to path '%s'";

// One grading grid as the file gives it.
struct TillvaneGrid {
    double originX = 0, originY = 0;  // job coordinates
    double bearing = 0;               // degrees, as the grid keeps it
    double distanceX = 0, distanceY = 0;
    double gridX = 0, gridY = 0;
};

// What the conversion of positions needs beside the job's georeference.
struct TillvaneGeoContext {
    int m_StatePlaneZone = -1;
    int m_UtmZone = 0;
    bool m_North = false;
    double m_MasterBenchX = 0, m_MasterBenchY = 0;
};

struct TillvaneOptions {
    std::string path;
    int surface = -1;          // surface whose triangles are written; -1 none
    bool strings = false;      // feature strings
    bool interpolate = false;  // missing heights from the natural surface
    bool nullDesign = false;   // missing design heights become the height
    std::vector<TillvaneGrid> grids;
    // The multi-surface form: positions, heights and grid values in the
    // job's own coordinates and length unit, "#File" naming the job file,
    // strings only of the folders named "brantlow" (numbered by their index,
    // vertices as stored), described points as stored, no bench warning, and
    // a file also for a job without points.
    bool jobUnits = false;
};

inline constexpr int kCommandExportTillvaneMultiSurface = 33259;

// Fills the missing design heights (1e10 or more) of the live points from
// the design surfaces in the order given, each by its kind at the point
// (a point filled by one surface is no longer missing for the next). The
// heights stay in the job. Returns how many points were filled.
std::int64_t FillDesignHeights(CBrantlowDoc& doc, const std::vector<int>& surfaces);

class CTillvaneJobFile {
public:
    CTillvaneJobFile(CBrantlowDoc& doc, TillvaneGeoContext& context)
        : m_doc(doc), m_context(context)
    {
    }

    // The whole text (CR LF lines); false with Error() when a position
    // cannot be converted or there are no points.
    bool Build(const TillvaneOptions& options, std::string& text);
    // Builds and writes the file, then says "File %s created" (or why not).
    bool Export(const TillvaneOptions& options, platform::Prompt& prompt);

    // A job position to the file's east and north; false when the job's
    // georeference cannot convert it.
    bool ToTillvaneCoordinates(double x, double y, double& east, double& north);

    const std::string& Error() const { return m_error; }
    bool WroteBench() const { return m_bench; }
    std::int64_t Triangles() const { return m_triangles; }
    // The text the last Export wrote.
    const std::string& Text() const { return m_text; }

    // A point line of the point blocks.
    static std::string PointLine(std::int32_t index, std::int32_t number, double east, double north,
                                 double height, double design, const std::string& text);

private:
    bool Complete(std::int32_t i, double& east, double& north, double& height, double& design,
                  const TillvaneOptions& options);
    CBrantlowDoc& m_doc;
    TillvaneGeoContext& m_context;
    std::string m_error;
    std::string m_text;
    bool m_bench = false;
    std::int64_t m_triangles = 0;
    int m_geoidType = -1;
};

}  // namespace exportfmt
