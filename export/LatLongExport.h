// The latitude/longitude export: job positions to WGS-84 latitude and
// longitude by the georeference the user chose (UTM zone, state plane zone
// or a local grid tied to the master bench), the point lists as RTF or CSV,
// and the KML design document (written by export/KmlExport.h) that a globe
// viewer shows over its imagery.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coords/MasterBench.h"
#include "resources/StringTable.h"

class CBrantlowDoc;
namespace gridlp {
class CGrid;
}
namespace hydrology {
class CDrainageLines;
}

namespace exportfmt {

inline constexpr int kCommandExportLatLong = 32849;

// Output kinds of WriteLatLongExport.
inline constexpr int kLatLongRtf = 1;
inline constexpr int kLatLongCsv = 2;
inline constexpr int kLatLongKml = 3;

// Coordinate choices.
inline constexpr int kLatLongUtm = 0;
inline constexpr int kLatLongStatePlane = 1;
inline constexpr int kLatLongMasterBench = 2;

inline const char* const kLatLongNoMasterBench = resources::LoadString(2222);
inline const char* const kLatLongNoStateZone = resources::LoadString(2250);
inline const char* const kLatLongBadStateZone = resources::LoadString(2178);
inline constexpr const char* kLatLongTrimbleStatePlane =
    "At present we don't support the Trimble local conversion for state plane, running with no "
    "correction";
inline constexpr const char* kLatLongNoEntities =
    "No entities selected to draw. We will default to points";
inline constexpr const char* kLatLongNoTrimbleBench =
    "No master bench point found (a point with code of mb)\r\n Trimble local data is ignored";
inline const char* const kLatLongBadUtmZone = resources::LoadString(2133);
inline constexpr const char* kLatLongNoGridCutFill =
    "No grid Cut-Fill values put out.\r\nPlease make sure that Cut-Fill values are being "
    "displayed.\r\n"
    "Go to View menu - Grid Heights and make sure they are ticked.\r\nThen run this again.";

// What the dialog ("Export as Lat's and Long's") hands the export.
struct LatLongOptions {
    std::string path;  // the output file name (".rtf" / ".csv" appended for the lists)
    int choice = kLatLongUtm;
    int utmZone = 55;
    int hemisphere = 0;                            // 0 North, 1 South
    std::string statePlaneZone;                    // the chosen zone entry, empty for none
    double benchLatitude = 0, benchLongitude = 0;  // decimal degrees, S and W negative
    double rotation = 0;                           // degrees added to every bearing from the bench
    bool trimble = false;                          // "Using Trimble Data"
    bool controlPoints = false, points = false, strings = false, contours = false;
    bool cutFills = false, pipes = false, triangles = false, sectionLines = false;
    bool tributaries = false, background = false;
    int label = 0;                               // 0 None, 1 Number, 2 Code, 3 Desc
    double triangleNudge = 0, sectionNudge = 0;  // job units
};

// The zone number a state plane zone entry begins with ("0101  Alabama,
// East" gives 101); -1 when it begins with no digit.
int ZoneNumberOfEntry(const std::string& entry);

// Whether a point's code makes it a control point (it begins with "MB" or
// "BM", in any case).
bool IsControlCode(const std::string& code);

// "&", "<", ">", quotes escaped for XML text and attributes.
std::string XmlEscape(const std::string& text);

// The engine of the lat/long export. One lives as long as its dialog: the
// master bench found by the first Lat/Lon of MB conversion and the counter
// of the closed strings' styles persist between exports.
class LatLongExport {
public:
    explicit LatLongExport(CBrantlowDoc& doc) : m_doc(doc) {}

    LatLongOptions options;
    // What the plan view holds: its grading grids (the cut/fill pins) and its
    // drainage-line model (the tributaries). None by default.
    std::vector<const gridlp::CGrid*> grids;
    hydrology::CDrainageLines* drainageLines = nullptr;

    // A job position (job units) to latitude and longitude by the options'
    // choice. False when the position cannot be converted; Lat/Lon of MB
    // without a point coded "mb" also shows kLatLongNoMasterBench.
    bool LocalToLatLong(double x, double y, double& latitude, double& longitude);
    // The same corrected for Trimble local data around the bench at
    // (benchX, benchY) (job units). False when an inner conversion fails.
    bool TrimbleToLatLong(double benchX, double benchY, double x, double y, double& latitude,
                          double& longitude);

    // The output's lines for a kind, every position converted; false (the
    // conversion's message shown) when a conversion that must succeed fails.
    // Checks and messages of the run (zone, entities, Trimble reference) come
    // first; `lines` is filled only on success.
    bool BuildExport(int kind, std::vector<std::string>& lines);

    // The whole run: build, write ("file %s created"), then open the file.
    // Returns the path written, empty when nothing was.
    std::string WriteExport(int kind);

    // The file a kind writes for the options' path.
    std::string OutputPath(int kind) const;

    // Opens a written file with the desktop's default application; tests
    // replace it. Only the export's own kinds (.kml, .rtf, .csv) are opened.
    using Opener = std::function<void(const std::string& path)>;
    static void SetOpenerForTesting(Opener opener);

    const MasterBenchReference& Bench() const { return m_bench; }
    int StyleCounter() const { return m_styleCounter; }

private:
    bool Convert(double x, double y, double& latitude, double& longitude);
    bool PointLines(int kind, std::vector<std::string>& lines);

    CBrantlowDoc& m_doc;
    MasterBenchReference m_bench;
    int m_styleCounter = 1;
    // Set for one run: the Trimble correction and its reference.
    bool m_useTrimble = false;
    double m_trimbleX = 0, m_trimbleY = 0;
};

}  // namespace exportfmt
