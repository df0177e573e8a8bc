// The pipe network as a Geologic PLN file: a text of bracketed items, CR LF
// line ends, one block per pipe with design nodes, in the network's order.
// Each item begins with the pipe's tag: "2", "M" for a main or submain and
// "L" for any other kind, "3", then the pipe's name (a main named pipe_1 is
// 2M3pipe_1).
//
//   [ 'tag',good_pos,xyh(X,Y,H) ]        the start: chainage 0, first design height
//   [ 'tag',min_depth,D ]                the ideal depth, "%.1f"
//   [ 'tag',absolute_min_depth,D ]       the minimum depth, "%.1f"
//   [ 'tag',min_slope,S ]                the minimum grade as a fraction, "%.4f"
//   [ 'tag',xyh(X,Y,H),xyh(C,H-H0,0),xyh(C,N-H,0) ]   one per design node
//
// A node's X and Y lie at its chainage along the pipe (on the prolongation
// of the end segment past either end); H is its design height, H0 the
// first, C its chainage and N the natural height interpolated at C. The
// Geologic PLN reader (import/GeologicPlnImport.h) reads the file back.
#pragma once

#include <string>

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace exportfmt {

inline constexpr int kCommandExportPipesPln = 33485;
inline constexpr const char* kPlnCreated = "PLN file: %s created";
inline constexpr const char* kPlnNodesWithoutGround =
    "%s design nodes have no ground height under them and were left out.";

struct PlnResult {
    std::string text;
    int pipes = 0;
    int nodesWithoutGround = 0;
};

// The pipe's tag: "2M3" or "2L3" and its name.
std::string PlnTag(int kind, const std::string& name);

// The file's text for the job's pipes.
PlnResult GeologicPlnText(const CBrantlowDoc& doc);

// The file name: ".pln" added unless the name ends with it (any case).
std::string PlnFileName(const std::string& fileName);

// Writes the file ("PLN file: %s created", or "No pipes - nothing to do.",
// or why nothing was written). The path written, empty when none.
std::string WriteGeologicPln(CBrantlowDoc& doc, const std::string& fileName,
                             platform::Prompt& prompt);

}  // namespace exportfmt
