// What the plan view keeps besides its drawing state: the GPS guidance
// settings it reads at start ("GPS"), the elevation colour bands of the
// elevation plot ("SURFACEELEVATION", written back when the view goes), and
// the job's grading-grid list with its stored count ("gridinformation").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPointDatabase;
namespace platform {
class Settings;
class Storage;
}  // namespace platform

class CPlanViewProfile {
public:
    // "GPS" (read only; the GPS options dialog owns the values).
    bool m_gpsByTime = false;            // "TimeInterval"
    std::int32_t m_gpsTimeInterval = 5;  // "TimeIntervalValue"
    bool m_gpsByPosition = false;        // "PositionChange"
    double m_gpsPositionChange = 10.0;   // "PositionChangeValue"
    std::int32_t m_gpsAutoZoomPan = 0;   // "AutoZoomPan"
    bool m_gpsLocal = false;             // "Local"
    bool m_gpsBeepOnPointAdd = true;     // "BeepOnPointAdd"
    bool m_gpsSatelliteAlarm = true;     // "AlarmNumSatsSounded"

    // Upper heights and colours of the elevation colour bands.
    std::vector<double> m_elevationHeights;
    std::vector<std::uint32_t> m_elevationColours;

    // Reads both sections (missing values take their defaults).
    void Read(const platform::Settings& settings);
    // Writes the bands back: "Height<n>" as "%8.3f", "Color<n>" as an
    // integer, when there are bands and as many colours as heights.
    void WriteBands(platform::Settings& settings) const;

    // The band text as written ("%8.3f").
    static std::string FormatBandHeight(double height);
};

// One grading grid's layout as the plan view keeps it (the grid subsystem
// loads, saves and draws grids through the hooks below).
struct CPlanGrid {
    double originX = 0.0, originY = 0.0;
    double xBearing = 90.0, yBearing = 0.0;
    double extentX = 300.0, extentY = 300.0;
    double cellX = 50.0, cellY = 50.0;
    // The grid subsystem's own object, when it supplies one.
    std::shared_ptr<void> object;
    // Its stream was there but could not be read (the load hook sets it):
    // the stored bytes stay until the user agrees to replace them.
    bool damaged = false;
};

inline constexpr const char* kGridsDamaged =
    "The job's grading grids could not all be read (\"gridinformation\" or a grid stream is "
    "damaged); the grids read are shown.\nThe stored grids are kept unless they are replaced "
    "when the job is saved.";
inline constexpr const char* kReplaceDamagedGrids =
    "Some grading grids could not be read when the job was opened.\n"
    "Replace their stored data with the grids the job has now?";

class CPlanGridList {
public:
    // The grid subsystem's stream reader and writer of one grid (stream
    // "gradinggrid" for grid 0, else "gradinggrid<n>"). Load answers false
    // when the grid could not be read.
    using LoadHook = std::function<bool(platform::Storage& job, int index, CPlanGrid& grid)>;
    using SaveHook = std::function<bool(platform::Storage& job, int index, const CPlanGrid& grid)>;
    static void SetHooks(LoadHook load, SaveHook save);

    // "gridinformation": int32 version 1, int32 count. 0 when missing or short
    // (*damaged, when given, then tells a stream that is there but short or
    // holds a count below 0).
    static int ReadGridInformation(platform::Storage& job, bool* damaged = nullptr);
    static bool WriteGridInformation(platform::Storage& job, int count);
    static std::string GridStreamName(int index);

    // The default grid: centred on the points' extents, 300 x 300 with cells of 50 x 50.
    static CPlanGrid DefaultGrid(const CPointDatabase& points);

    // Loads the stored grids (appended to the list; a grid that cannot be
    // read takes the default layout). A job without stored grids gets its
    // first grid (the stored grid 0 when it reads, else the default), which
    // replaces the list.
    void Load(platform::Storage* job, const CPointDatabase& points);
    // Writes the count and every grid; nothing without a job storage. Damaged
    // streams found by Load keep their bytes unless the user agrees (asked
    // once per Load).
    void Save(platform::Storage* job) const;
    bool IsDamaged() const;

    int GetCount() const { return static_cast<int>(m_grids.size()); }
    CPlanGrid& GetAt(int i) { return m_grids.at(static_cast<std::size_t>(i)); }
    const CPlanGrid& GetAt(int i) const { return m_grids.at(static_cast<std::size_t>(i)); }
    void Clear() { m_grids.clear(); }
    void Add(const CPlanGrid& grid) { m_grids.push_back(grid); }

    // A job without points gets its first grid where its points would be,
    // which is nowhere: once points have come (an import into the new job)
    // and that grid is still the untouched default, it is laid over them.
    // `untouched` tells whether what the grid subsystem holds of the grid
    // still has the entry's layout (nobody moved or sized it on the plan
    // since). True when the grid moved.
    bool FollowPoints(const CPointDatabase& points,
                      const std::function<bool(const CPlanGrid&)>& untouched);
    // Whether grid i is that default of a job that has no points yet: it
    // stands over nothing and is not drawn until the points come.
    bool WaitsForPoints(int i, const CPointDatabase& points) const;

private:
    std::vector<CPlanGrid> m_grids;
    // The first grid is the default made for a job without points.
    bool m_defaultWithoutPoints = false;
    CPlanGrid m_madeDefault;
    bool m_infoDamaged = false;
    mutable int m_replaceDamaged = -1;  // -1 not asked, 0 keep, 1 replace
};
