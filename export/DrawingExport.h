// The DRW files the job document writes itself: the strings DRW file and the
// Geologic pipes DRW file (import/DrawingImport.h reads them back).
//
// DRW file: CR LF lines, a colour line "color : black" or
// "color : rgb(r,g,b)", then point lines "%13.3f%15.3f%15.3f%3d  " with
// northing, easting, height and a pen flag (1 starts a polyline).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportFormats.h"

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportStringsDrw = 33489;
inline constexpr int kCommandExportPipesDrw = 33499;

// ---- strings DRW (command 33489) -----------------------------------------------------
// Every string of every folder with more than one vertex: its colour as the
// plan draws it ("color : rgb(r,g,b)", "color : black" for black), then a
// line per vertex whose point exists (the heights are the points'
// surface heights; a vertex whose point is gone is left out).
std::string StringsDrwText(CBrantlowDoc& doc);

// ---- Geologic pipes DRW (command 33499) ------------------------------------------------
// One break point of a pipe: position, height and the run value written as a
// colour (red in the lowest byte, then green, then blue).
struct PipeBreakPoint {
    double northing = 0, easting = 0, height = 0;
    std::uint32_t run = 0;
};
inline constexpr const char* kNoPipes = "No pipes found, nothing to Export";
// The pipes' break points as DRW text: at a change of run value the point is
// written twice, ending the old colour's polyline and starting the new one's.
std::string PipesDrwText(const std::vector<std::vector<PipeBreakPoint>>& pipes);
// Every pipe's size-run breaks and vertices in pipe order (an empty list for
// a pipe without any).
std::vector<std::vector<PipeBreakPoint>> PipeBreakPoints(const CBrantlowDoc& doc);
bool HasPipes(const CBrantlowDoc& doc);

// The two DRW exports, file path given (the commands' file dialogs come
// first). Each shows its outcome through the current prompt.
bool ExportStringsDrw(CBrantlowDoc& doc, const std::string& path);
// Tells kNoPipes and writes nothing for a job without pipes.
bool ExportPipesDrw(const CBrantlowDoc& doc, const std::string& path);

}  // namespace exportfmt
