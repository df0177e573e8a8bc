// The Ditch Assist text file the job document writes itself (the Ditch
// Assist survey files come in through import/DitchAssistImport.h):
// "%.8f\t%.8f\t%.3f" lines of latitude, longitude (WGS84) and design height
// in the job's unit.
#pragma once

#include <cstdint>
#include <string>

#include "export/ExportFormats.h"

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportDitchAssist = 33385;

struct DitchAssistOptions {
    std::string path;
    int utmZone = 56;
    bool southern = true;
    int surface = -1;  // model number; -1 the working model as it is
};
struct DitchAssistText {
    std::string text;
    std::int64_t lines = 0;
    std::int64_t withoutDesignHeight = 0;  // points of the surface left out
    bool haveTriangles = false;
};
// The points of the surface's triangles in number order that have a design
// height (the chosen surface becomes the working model).
DitchAssistText DitchAssistFileText(CBrantlowDoc& doc, const DitchAssistOptions& options);

// The export, file path given in the options (the command's dialog comes
// first); shows its outcome through the current prompt.
bool ExportDitchAssistText(CBrantlowDoc& doc, const DitchAssistOptions& options);

}  // namespace exportfmt
