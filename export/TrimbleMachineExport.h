// The computations of the GPS export: every point's position in the local
// ("Trimble local") frame, the master bench and its latitude and longitude,
// the bench marks and the linework in the file frame, the grid extents
// (snapped, widened by the margin and squared) and the design and natural
// surfaces sampled at the grid points; then the machine design file.
//
// The local positions are kept in the export's own arrays: the job is not
// changed. Spacing and margin are in the file's unit; positions and heights
// are converted from the job's unit into the file's, so a metric job may be
// written in feet and a job in feet in metres.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/TrimbleMachineDesign.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace exportfmt {

inline constexpr const char* kGpsNoMasterBench =
    "No master bench point found - set code of master bench to \\";
inline constexpr const char* kGpsChooseMasterBench =
    "There are %zu points whose code begins with mb (points %d and %d are two of them).\r\n"
    "Choose the master bench in the Master Bench list.";
inline constexpr const char* kGpsBenchWithoutHeight = "Master Bench does not have a valid height.";
inline constexpr const char* kGpsNoStateZone =
    "No State Grid Zone selected in state plane combo box";
inline constexpr const char* kGpsBadZoneNumber = "Problem getting zone number";
inline constexpr const char* kGpsBadUtmZone = "UTM zone must lie between 1 and 60";
inline constexpr const char* kGpsNoDesignSurface = "No design surface found.";
inline constexpr const char* kGpsNoDesignHeights = "No valid design heights calculated.\r\n";
inline constexpr const char* kGpsNoNaturalHeights =
    "No valid existing surface heights calculated.\r\n";
inline constexpr const char* kGpsNoNaturalSurface = "Natural surface not found.\r\n";

enum class GpsGeoreference { Utm = 0, StatePlane = 1, LatLonOfMb = 2 };

struct GpsExportOptions {
    GpsGeoreference georeference = GpsGeoreference::Utm;
    int utmZone = 56;
    int hemisphere = 0;                  // 0 South, 1 North
    std::string zoneText;                // the selected state plane zone entry; empty for none
    double latitude = 0, longitude = 0;  // Lat Lon of MB
    bool rotateToTrimbleLocal = false;
    bool rotateManual = false;
    double manualAngle = 0;
    int fileUnit = 0;  // 0 Meters, 1 Feet
    bool useFieldRotation = false;
    double fieldRotation = 0;  // degrees
    std::string spacingText = "5.0";
    std::string marginText;
    bool allowRectangular = false;
    bool oneSectionOnly = false;
    int section = -1;  // the chosen entry of the section list, from 0
    bool sectionLines = false;
    bool visibleStrings = false;
    std::string designSurface, naturalSurface;
    bool designOnly = false;
    std::string cardHeader = "Card #1 from Brantlow";
    std::string fieldHeader = "Field #1 from Brantlow";
    bool rzt = false;
    std::string path;
    // The point number of the master bench chosen in the dialog; 0 lets the
    // export take the one point coded mb... (refused when there are several).
    std::int32_t masterBench = 0;
};

// The field rotation (degrees) of a grading grid whose X axis has the
// bearing (decimal degrees): the grid frame's bearing is 90 plus it.
inline double FieldRotationOfGrid(double xBearing)
{
    return xBearing - 90;
}

// How an export ended.
enum class GpsExportOutcome {
    Written,
    CannotCreate,    // the file could not be written
    HeaderFailed,    // master bench or georeference: the dialog closes as cancelled
    GridFailed,      // no design surface or no design height: the dialog stays open
    Cancelled,       // cancelled while sampling
    AssemblyFailed,  // linework or data do not fit: the dialog stays open
};

inline constexpr const char* kGpsRotateHelp =
    "If you have imported data from a multiplane.txt file then\r\ndon't tick. UTM is based on grid "
    "north and "
    "depends on\r\ndistance from equator and central meridian\r\nIf you tick this box this "
    "correction will be "
    "applied\r\nIf you have permanently corrected database from \r\nTools - UTMtoLocal then don't "
    "tick";
inline constexpr const char* kGpsFoldersSetUp =
    "Folders set up - put .gps file into the 'Multiplane Designs' folder";
// The settings value that holds the address of the maker's online file viewer
// (section "TrimbleGPS"); empty by default, and never contacted.
inline constexpr const char* kGpsViewerSetting = "ViewerAddress";

// The machine's data-folder tree under the root: "AgGPS" and its ten
// folders, each made when missing. The message to show afterwards.
std::string CreateAgGpsFolders(const std::string& root);
// The names of the tree, in the order they are made.
const std::vector<std::string>& AgGpsFolderNames();

// "File %s has been created" and, when the viewer address is set, the
// suggestion to check the file with it; an RZT file's text starts with
// "RZT specific file".
std::string GpsCreatedText(const std::string& path, bool rzt);

// Spacing as typed: below 1 (or not a number) it is 1.
double GpsSpacing(const std::string& text);

struct GpsGridExtents {
    double xmin = 1e15, ymin = 1e15, xmax = -1e15, ymax = -1e15;
    bool Empty() const { return xmin > xmax || ymin > ymax; }
};

class CExportGPS {
public:
    explicit CExportGPS(CBrantlowDoc& doc);

    GpsExportOptions m_options;

    // ---- the steps ------------------------------------------------------------------------------
    void FillLocalColumns();
    bool BuildHeaderBlock(platform::Prompt& prompt);
    void BuildBenchMarkBlock();
    void BuildLineworkBlock();
    GpsGridExtents GetGridExtents() const;  // file unit
    static void SnapGridExtents(double spacing, double margin, bool allowRectangular, bool feet,
                                GpsGridExtents& e);
    GpsExportOutcome BuildGridBlocks(platform::Prompt& prompt, platform::Progress& progress,
                                     const std::atomic<bool>* running);
    static void RotateAboutPoint(double cx, double cy, double angle, double& x, double& y);

    // The grid the export would write: points per axis and origin (file unit).
    struct Preview {
        std::int64_t nx = 0, ny = 0;
        double originX = 0, originY = 0;
    };
    Preview UpdatePointCounts();

    // The points that can be the master bench (record indexes): the live
    // points whose code begins with mb, then those whose code begins with bm,
    // each in record order.
    std::vector<std::int32_t> MasterBenchCandidates() const;
    // The master bench the export uses: the chosen one when it is a live
    // point, else the only point coded mb...; -1 when there is none or the
    // choice is the user's.
    std::int32_t MasterBenchRecord() const;

    // The Convergence button: the text to show ("%.6f dec degs" for UTM,
    // "%.6f" for state plane, empty for Lat Lon of MB); false after a message.
    bool Convergence(platform::Prompt& prompt, std::string& text);

    // The whole export. `running` (when given) is read before every grid
    // point; cleared, the export ends without writing.
    GpsExportOutcome WriteDesignFile(platform::Prompt& prompt, platform::Progress& progress,
                                     const std::atomic<bool>* running = nullptr);

    // ---- results -------------------------------------------------------------------------------
    const std::vector<double>& LocalE() const { return m_localE; }
    const std::vector<double>& LocalN() const { return m_localN; }
    const MachineDesignInput& Input() const { return m_input; }
    double MasterBenchLocalE() const { return m_mbE; }
    double MasterBenchLocalN() const { return m_mbN; }
    double ConvergenceAngle() const { return m_convergence; }

private:
    bool ToLocal(double& x, double& y) const;
    bool FromLocal(double& x, double& y) const;
    // A local offset from the master bench (job unit) into the file frame (file unit).
    void ToFileFrame(double dx, double dy, double& x, double& y) const;
    double JobToFile(double v) const;
    double FileToJob(double v) const;
    bool SectionAllowed() const;

    CBrantlowDoc& m_doc;
    std::vector<double> m_localE, m_localN;
    std::int32_t m_mbRecord = -1;  // the master bench (MasterBenchRecord)
    double m_mbX = 0, m_mbY = 0;   // its job position
    double m_mbE = 0, m_mbN = 0;   // its local position
    double m_mbHeight = 0;         // job unit
    double m_convergence = 0;
    MachineDesignInput m_input;
};

}  // namespace exportfmt
