// Trimble machine files (.gps, big-endian) into the job: the master bench,
// the named bench marks, the recorded GPS tracks and the design grid (with
// its cut/fill grid when there is one), all as offsets from the master bench
// in a frame turned by the grid rotation; then the whole job is moved into
// UTM or turned into a US state plane zone.
//
// The file is decoded whole first. Chains are followed only forwards within
// the file and never to an element already read; a chain or grid that runs
// past the end of the file is read as far as it goes and the user is told.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace import {

inline constexpr int kMsgNoStateZone =
    2250;  // "No State Grid Zone selected in state plane combo box"
inline constexpr int kMsgBadZoneNumber = 2178;  // "Problem getting zone number"
inline constexpr int kMsgZeroGridSize =
    2058;  // "internal error - natural height grid has zero grid size."
inline constexpr int kMsgNoMasterBench = 2222;  // "No master bench point found." ...
inline constexpr std::int16_t kMachineNull = -32768;

struct MachineGrid {
    bool present = false;
    std::int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, spacing = 0;
    std::int64_t columns = 0, rows = 0;
    // columns x rows values, row by row from ymin. A grid that runs past the
    // end of the file keeps the rows the file holds, the last filled up with
    // kMachineNull.
    std::vector<std::int16_t> values;
};

struct MachineBenchRecord {
    std::string name;
    std::int16_t east = 0, north = 0, height = 0;
};

struct MachineFile {
    double rotation = 0;  // degrees
    bool feet = false;
    double latitude = 0, longitude = 0;  // degrees
    double benchHeight = 0;              // in the file's unit
    std::vector<MachineBenchRecord> benches;
    std::vector<std::vector<std::int16_t>> blocks;  // three values per point
    MachineGrid design, cutfill;
    std::uint64_t length = 0;
    std::string problem;  // where the file broke off; empty when read whole
    bool usable = false;  // false: not even the header could be read
};
MachineFile DecodeMachineFile(std::span<const std::uint8_t> bytes);

// Scaling of the file's values: offsets to metres, relative heights in the file's unit.
double MachineOffset(std::int16_t value, bool feet);
double MachineRelativeHeight(std::int16_t value, bool feet);

// What Check Data shows.
struct MachineCheck {
    int units = 0;  // 0 metres, 1 feet
    std::int64_t benches = 0, rawPoints = 0, gridPoints = 0, validHeights = 0;
    double latitude = 0, longitude = 0, rotation = 0;
    double minHeight = 0, maxHeight = 0, benchHeight = 0;
    std::string benchLocation;  // "Lat %-16.8f   Lon %-16.8f"
};
MachineCheck CheckMachineFile(const MachineFile& file);

struct MachineImportOptions {
    bool importRawPoints = true;
    bool importNullHeights = false;
    bool thinPoints = false;
    double enteredBenchHeight = 1e15;  // no value: the file's
    int gridSystem = 0;                // 0 UTM, 1 State Plane
    std::string zoneText;              // the chosen state plane zone entry, empty for none
    bool clearJobFirst = false;        // started with files on the command line
};

struct MachineImportResult {
    std::int64_t benches = 0, rawPoints = 0, lines = 0, gridPoints = 0;
    double benchEasting = 0, benchNorthing = 0;  // metres
    double benchHeight = 0;
    bool moved = false;
    // The dialog stays open (a zone to correct, a grid of zero size).
    bool stayOpen = false;
};

// Import Data on a decoded file.
ImportSummary ImportMachineFile(CBrantlowDoc& doc, const MachineFile& file,
                                const MachineImportOptions& options, platform::Prompt& prompt,
                                platform::Progress& progress,
                                MachineImportResult* result = nullptr);
// Reads the file, then imports it (a file that cannot be read changes nothing).
ImportSummary ImportMachineFilePath(CBrantlowDoc& doc, const std::string& path,
                                    const MachineImportOptions& options, platform::Prompt& prompt,
                                    platform::Progress& progress,
                                    MachineImportResult* result = nullptr);

// The moves of the whole job after the import. False (message 2222) when the
// job has no point coded "mb".
bool ConvertJobToUtm(CBrantlowDoc& doc, double latitude, double longitude,
                     platform::Prompt& prompt);
bool RotateJobToStatePlane(CBrantlowDoc& doc, double latitude, double longitude,
                           platform::Prompt& prompt);

}  // namespace import
