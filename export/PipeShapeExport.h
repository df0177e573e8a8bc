// The pipe network as an ESRI shapefile: every pipe with design nodes is one
// PolyLineZ through its design nodes (X and Y where each node's chainage
// lies along the pipe, a chainage past either end on the prolongation of the
// end segment; Z the design height; M 0). The attribute table holds one
// record per pipe: its name, its kind (main, submain, lateral), its length
// along the alignment, the number of design nodes and the diameter. The
// files are the chosen path with a ".shp" ending (any case) taken off, and
// ".shp", ".shx" and ".dbf".
#pragma once

#include <string>

#include "export/ShapefileExport.h"

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportPipeShape = 33469;
inline constexpr const char* kNoPipesToExport = "No pipes - nothing to do.";
inline constexpr const char* kPipeFilesCreated = "Files Created.";

using PipeShapeResult = LineShapeFiles;

// The kind's word: "main", "submain", "lateral" (any kind but 0 and 1).
const char* PipeKindName(int kind);

// Writes the files and tells the result: "Files Created.", "No pipes -
// nothing to do." or why nothing was written.
PipeShapeResult WritePipeShapefile(CBrantlowDoc& doc, const std::string& fileName,
                                   platform::Prompt& prompt);

}  // namespace exportfmt
