// AMW machine-control files from one run: the surface file (.fbg) with the
// triangles, or only the points, of one surface; the linework file (.drw)
// with every string of the job, arcs expanded, each under its colour; and
// the control file (.ctl) with the master bench and the bench marks. All
// three share one base path and are written northing first, in the job's
// length unit, in fixed columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportAmw = 32880;

// One entry per surface of the job, in list order: "name  Natural Surface",
// "name  Design Surface" or "name  different Surface".
std::vector<std::string> AmwSurfaceEntries(CBrantlowDoc& doc);

struct AmwOptions {
    std::string path;
    int surface = 0;  // position in AmwSurfaceEntries
    bool triangles = true;
    bool linework = true;
    bool control = true;
};

// The base path (".fbg" appended unless the path ends in it, whatever its
// case; the rest of the path kept as typed) and its partners.
std::string AmwBasePath(const std::string& path);
std::string AmwPartnerPath(const std::string& basePath, const char* extension);  // ".drw", ".ctl"

// The texts of the three files (exposed for the tests).
struct AmwSurfaceText {
    std::string text;
    std::int64_t count = 0;  // triangles or points written
    int kind = 0;            // the surface's kind
    int slots = 0;           // triangle slots of the model (deleted ones included)
};
bool AmwSurfaceFile(CBrantlowDoc& doc, int surfacePosition, bool triangles, AmwSurfaceText& out);
std::string AmwLineworkFile(CBrantlowDoc& doc);
// Empty when the job has no point coded "mb..." or "bm...".
std::string AmwControlFile(CBrantlowDoc& doc);

struct AmwResult {
    std::vector<std::string> written;   // paths
    std::vector<std::string> messages;  // shown, in order
};

// Writes the chosen files; each one that cannot be created is reported and
// the others are still written.
AmwResult WriteAmwFiles(CBrantlowDoc& doc, const AmwOptions& options);

}  // namespace exportfmt
