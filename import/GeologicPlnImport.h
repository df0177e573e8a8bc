// Geologic pipe plan (.pln) import: a text of bracketed items that describe
// pipes, each pipe a block of items that begins with its good_pos item. Each
// block becomes one pipe with its design and natural profiles, its name, its
// kind (main or lateral), its depth and grade limits and the pipe it flows
// into; each position with a usable design height also becomes a survey
// point at that height.
//
// An item is the text between a "[" and the next "]"; its fields are
// separated by commas outside parentheses: the name in single quotes (the
// pipe's tag, "2M3name" or "2L3name"), then a keyword and its value, or a
// position of three groups "xyh(a,b,c)". The keyword is the item's second
// field itself, so a name that happens to contain a keyword does not change
// what the item is. Every good_pos item starts a new block.
//
// A position: the first group is the node's X, Y and design height, the
// third group's second number the depth of the node (natural less design
// height), as the program's Geologic PLN export (export/GeologicPlnExport.h)
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

inline constexpr int kCommandGeologicPln = 33484;
inline constexpr const char* kPlnCannotOpen = "File %s could not be opened";
inline constexpr double kPlnNoValue = 1e15;

struct PlnPosition {
    std::string name;
    double x = kPlnNoValue, y = kPlnNoValue;
    double design = kPlnNoValue;  // the first group's height
    double depth = kPlnNoValue;   // the third group's second number
};

struct PlnBlock {
    // The name of the block's last position item (the pipe's tag).
    std::string nameSource;
    std::string flowsInto;
    double optDepth = kPlnNoValue, maxSlopeRest = kPlnNoValue;
    double absoluteMinDepth = kPlnNoValue, minDepth = kPlnNoValue, minSlope = kPlnNoValue;
    // The positions whose X, Y and design height are usable, in file order.
    std::vector<PlnPosition> positions;
};

struct PlnFile {
    std::vector<PlnBlock> blocks;
    std::int64_t items = 0;
    // Items that are neither a known keyword nor a readable position.
    std::int64_t unreadItems = 0;
    // An item without its closing "]": the text ends there.
    bool unclosedItem = false;
};

// Reads the text up to its end or its first byte 0x00 or 0xFF.
PlnFile ReadPlanText(std::string_view bytes);

// One "xyh(" group's text (after the parenthesis, before the closing one):
// a before the first comma, b between the first and second, c after the
// second. False, all three kNoValue, without a comma; with one comma b is 0
// and c the text after it.
bool ParseXyh(std::string_view group, double& a, double& b, double& c);

// The pipe's name and kind from its tag: "2L" a lateral, "2M" a main, else
// a lateral; the name is the tag without "2M3" / "2L3" (the export's tag),
// else without its first two characters.
void PlnNameAndKind(const std::string& tag, std::string& name, int& kind);

struct PlnAddResult {
    int pipes = 0;
    std::int64_t points = 0;
    int blocksWithoutPipe = 0;  // fewer than two usable positions
    // The points the job could not keep (by their place among the file's
    // positions), and why.
    ImportSummary refused;
};

// Adds the blocks' pipes and points to the job.
PlnAddResult AddPlanToJob(CBrantlowDoc& doc, const PlnFile& file);

// Reader 18 of the import dialog.
ImportSummary ButtonPLN(ImportContext& context);

}  // namespace import
