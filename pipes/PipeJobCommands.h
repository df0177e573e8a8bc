// The pipe commands that work on the whole job: pipes from the job's string
// folders, the CSV list of pipes, the point catchment that finds the ground
// draining into each pipe, and the "Pipe Depths" surface of the designed
// network.
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;
class CSurfaceFormingView;

namespace pipes {

class CPipes;

inline constexpr const char* kDepthLayer = "pipe_dsn";
inline constexpr const char* kDepthSurfaceName = "Pipe Depths";
inline constexpr const char* kNoPlanView = "no plan view";
inline constexpr const char* kNoPipeProfileView = "no pipe profile view";
inline constexpr const char* kCsvFilter = "excel files (*.csv)|*.csv";

// Strings to Pipes: every string of a folder named "main" (any case) becomes
// a main, of a folder whose name holds both "main" and "sub" a submain, of a
// folder named "lateral" a lateral, each with its vertices' heights and
// turned to start at its low end; other folders are passed over. The
// network's view must reach the job. The number of pipes added.
int StringsToPipes(CBrantlowDoc& doc, CPipes& network);

// The lines of the CSV pipe list: "type,name,length", then the mains, the
// submains and the laterals under their headings, each with its designed
// length (the last design chainage, 0 with fewer than two nodes).
std::vector<std::string> PipeCsvLines(const CPipes& network);
// The chosen path with ".csv" appended unless it holds ".csv" already.
std::string CsvReportPath(const std::string& chosen);

// The point catchment over the job's current surface, `cells` cells along
// the longer side: every pipe gets the raster's geometry, a corridor of
// half width 5 (15 in feet jobs) and the cells whose flow path from cell to
// lowest lower neighbour reaches its corridor within twice its catch width.
// Every pipe's cells are emptied first and its joins-to name updated. False,
// nothing changed, when the surface has no triangles.
bool AssignPointCatchment(CBrantlowDoc& doc, CPipes& network, int cells = 400);

// The "Pipe Depths" difference surface: the points and surface made by an
// earlier run are removed, then two points (one unit each side) at every
// design node of every designed pipe carry the ground and design height, in
// layer "pipe_dsn", numbered from the next whole thousand above the job's
// highest point; the surface over them is added and formed (shown by
// `view` when given). The new surface's number, 0 when none could be made.
int MakePipeDepthSurface(CBrantlowDoc& doc, CSurfaceFormingView* view);

}  // namespace pipes
