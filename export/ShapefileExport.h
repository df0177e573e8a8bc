// The job shapefile export ("Export Esri Shape File") and the Smart Level
// grid shapefile, over the shared writer (export/ShapefileWriter.h).
//
// Job shapefiles: each kind ticked is its own set of files named by the
// path the user gave (a ".shp" ending, in any case, taken off) followed by a
// suffix: points "_ptz" (PointZ in number order), 3D strings "_line3d"
// (PolyLineZ, arcs expanded), surface triangles "_tri" (closed PolyLineZ)
// and contours "_cont" (PolyLineZ from the surface's contour stream), each
// with the six-field table ID, LAYER, COLOR, LTYPE, LWIDTH, ELEVATION; and
// the strings once more in longitude and latitude, "_line2d" (PolyLine) with
// its nine-field table. The triangles and contours are those of the surface
// the plan shows. A ".prj" stands beside every set whose coordinate system
// is known (a UTM WGS84 job; always for "_line2d").
//
// Smart Level: square PolygonZ cells over the current surface's extent
// wherever the design surface has a height at the cell's centre, with
// CUT-FILL, ELEVATION and DSN ELEV.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coords/MasterBench.h"

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportShapeSmartLevel = 32952;
inline constexpr int kCommandExportEsriShape = 33479;

struct DbfField;
class CShapefileWriter;

inline constexpr const char* kNeedGeoid =
    "We need a geoid set so that we can calculate lat-lons\r\nGo to File -> Geoid and set one up";
inline constexpr const char* kFilesCreatedHeading = "Following files created \n";

// The kinds of the job shapefile export, in the order they are written.
enum class EsriKind { Points, Strings3d, Triangles, Contours, Strings2d };
// "_ptz", "_line3d", "_tri", "_cont", "_line2d".
const char* SuffixOf(EsriKind kind);

struct EsriShapeOptions {
    std::string fileName;
    bool points = false, strings = false, triangles = false, contours = false, strings2d = false;
    // The surface whose triangles and contours go out: the one the plan
    // shows (0: the job's current surface).
    int surface = 0;
};

// The engine of the dialog CExportEsriShp: one writer per kind. Each
// reports its own failure through the prompt and answers false.
class CEsriShapeExport {
public:
    CEsriShapeExport(CBrantlowDoc& doc, platform::Prompt& prompt, std::string fileName);

    bool WritePoints();
    bool WriteStrings3d();
    bool WriteTriangles();
    bool WriteContours();
    bool WriteStrings2d();

    // A job position (northing, easting in the job's unit) to latitude and
    // longitude by the job's georeference; false when it cannot be converted.
    bool GridToLatLong(double northing, double easting, double& latitude, double& longitude);

    // The stem of a kind's files: "field_ptz" for "field" and "field.shp".
    std::string StemOf(EsriKind kind) const;

    // The point lists of the usable strings, arcs expanded, in folder and
    // store order (with each string's name).
    struct Polyline {
        std::string name;
        std::vector<double> x, y, z;
    };
    std::vector<Polyline> StringLines();

private:
    bool WriteLines(EsriKind kind, const std::vector<Polyline>& lines);
    std::string Projection() const;
    bool FailWith(const std::string& message);

    CBrantlowDoc& m_doc;
    platform::Prompt& m_prompt;
    std::string m_FileName;
    MasterBenchReference m_bench;  // the master bench of the Lat Lon of Master Bench conversion
};

// OK of the dialog: the surface made current, the ticked writers in order,
// then one message naming the files written (and the kinds that were not).
// Answers the kinds written.
std::vector<EsriKind> RunEsriShapeExport(CBrantlowDoc& doc, const EsriShapeOptions& options,
                                         platform::Prompt& prompt);

// The files the run would replace (each kind's .shp, .shx, .dbf and .prj
// that exist already), so that the dialog can ask first.
std::vector<std::string> EsriFilesThatExist(CBrantlowDoc& doc, const EsriShapeOptions& options);
// The question naming them.
std::string ReplaceQuestion(const std::vector<std::string>& files);

// ---- Smart Level ------------------------------------------------------------------------------

inline constexpr double kSmallestCell = 0.1;
// More cells than this are refused (choose a larger grid size).
inline constexpr std::int64_t kMostCells = 4000000;

struct SmartLevelResult {
    bool written = false;
    std::int64_t cells = 0;
    std::string shp, shx, dbf;
};

// The three files' stem: the path with a ".shp" ending (any case) taken off.
std::string SmartLevelStem(const std::string& fileName);

// ---- the lines of the job's drains and pipes -------------------------------------------------

// The files of a line shapefile as its export left them.
struct LineShapeFiles {
    bool written = false;
    int records = 0;
    std::string shp, shx, dbf;
};

// A PolyLineZ shapefile under the path's stem (SmartLevelStem) with the
// table `fields`; `addLines` adds the records, stopping where the writer
// fails. The files that cannot be opened or finished are told through the
// prompt, and false is answered; `out` counts the records added either way
// and, once the files are written, names them.
bool WriteLineShapefile(const std::string& fileName, const std::vector<DbfField>& fields,
                        platform::Prompt& prompt,
                        const std::function<void(CShapefileWriter&)>& addLines,
                        LineShapeFiles& out);

std::vector<std::string> SmartLevelFilesThatExist(const std::string& fileName);

// Writes the grid over the document's current surface and shows the
// closing message naming the files written (or why nothing was written).
SmartLevelResult WriteGridShapefile(CBrantlowDoc& doc, const std::string& fileName, double gridSize,
                                    platform::Prompt& prompt);

}  // namespace exportfmt
