// The machine design file (.gps) for GPS machine control: a big-endian file
// of a lead, a card and a header block, the bench marks, the linework, the
// design grid and optionally a cut/fill grid, all as offsets from the master
// bench in the file frame, zero-padded to a fixed size.
//
// Every value is checked before a byte is written: a position or height
// difference that does not fit its 16-bit field is refused with a list of
// what is out of range (a machine must never follow a wrapped value), and
// data beyond the fixed size is refused. The file is written to a temporary
// file beside the target and renamed over it only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportTrimbleMachine = 32871;

inline constexpr std::uint32_t kMachineDesignSize = 1034240;
inline constexpr double kMachineMissing = 1e15;
inline constexpr const char* kMachineTooManyLines =
    "There are too many visible strings or section lines and do not fit.\r\n";
inline constexpr const char* kMachineDoesNotFit = "Data doesn't fit  allowed:%d actual:%d";

struct MachineDesignBench {
    std::string code;
    double x = 0, y = 0;  // file frame, file unit
    double dh = 0;        // height minus the master bench height; kMachineMissing for none
};

struct MachineDesignInput {
    std::string cardHeader, fieldHeader;
    bool feet = false;
    bool withCutfill = true;
    bool rzt = false;  // no fixed size
    bool useRotation = false;
    double rotation = 0;  // degrees
    double latitude = 0, longitude = 0;
    double benchHeight = 0;  // file unit
    std::vector<MachineDesignBench> benches;
    std::vector<std::vector<std::pair<double, double>>> lines;  // file frame, file unit
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, spacing = 1;
    // Per grid point, rows from ymin upwards, each from xmin; kMachineMissing for none.
    std::vector<double> design, cutfill;
};

// Grid points per axis of a frame: x = xmin, xmin + s, ... up to xmax + 0.001.
std::int64_t MachineGridCount(double from, double to, double spacing);

struct MachineDesignBytes {
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    std::string error;                                    // the message when not ok
    std::uint32_t linework = 0, design = 0, cutfill = 0;  // L, G, C
};
MachineDesignBytes AssembleMachineDesign(const MachineDesignInput& input);

// Assembles and writes the file; shows the failure and returns false.
bool WriteMachineDesignFile(const std::string& path, const MachineDesignInput& input,
                            platform::Prompt& prompt);

}  // namespace exportfmt
