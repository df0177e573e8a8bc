// The drain and contour-bank shapefile: the centre line of every drain of the
// job (contour banks included, as they are drains) as one PolyLineZ through
// the stations of its ground profile, Z the natural height there, M 0. The
// attribute table holds each drain's name. The files are the chosen path with
// a ".shp" ending (any case) taken off, and ".shp", ".shx" and ".dbf".
#pragma once

#include <string>

#include "export/ShapefileExport.h"

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportDrainShape = 33478;
inline constexpr const char* kNoDrainsToExport = "No drains / contour banks - nothing to do.";
inline constexpr const char* kDrainFilesCreated = "Files Created.";
inline constexpr const char* kDrainStationsWithoutHeight =
    "%s stations have no natural height (no ground under them) and were left out of the lines.";

struct DrainShapeResult : LineShapeFiles {
    int stationsWithoutHeight = 0;
};

// Writes the files and tells the result ("Files Created.", what was left
// out, or why nothing was written). A drain whose ground profile has no
// station with a height gives no record.
DrainShapeResult WriteDrainShapefile(CBrantlowDoc& doc, const std::string& fileName,
                                     platform::Prompt& prompt);

}  // namespace exportfmt
