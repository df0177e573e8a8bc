// The current pipe in its profile window: the plot's range and ticks, the
// design nodes added, found, moved and deleted with the mouse, the design
// table read back, the design raised or lowered, and the readouts under the
// pointer. The window draws and asks; everything it changes is here.
//
// The plot uses the profile scale of the drain windows (a 20-pixel margin on
// every side). Design nodes are drawn at their chainage less the pipe's
// start chainage (0 for most pipes).
#pragma once

#include <string>
#include <vector>

#include "drains/DrainProfile.h"

class CBrantlowDoc;

namespace pipes {

class CPipe;
class CPipes;

// The plot's range: chainage from 0 to the last natural chainage (or the
// last design chainage when there are two or more nodes and it lies
// farther), heights of every natural and design point that has one, 0.5
// added below and above. A range of no width is widened so that the scale
// never divides by 0. False when the pipe has no natural profile.
bool PipeProfileRange(const CPipe& pipe, drains::ProfileScale& scale);

// The height labels: whole heights a step of floor(range / 10) + 1 apart
// from floor(min), at most ten, those below the range passed over and none
// above it.
std::vector<double> PipeHeightTicks(double minHeight, double maxHeight);
// The chainage labels from 0: every 10 below a range of 100, 50 below 500,
// 100 below 1000, 500 below 5000, else 1000; at most ten, none past the end.
std::vector<double> PipeChainageTicks(double maxChainage);

// The pipe's start chainage when it has one (below 1e10 in size), else 0.
double PipeStartShift(const CPipe& pipe);

// The design height at a chainage between the first and last node
// (linear between the nodes around it, steps below 0.001 passed over);
// kNoValue without nodes, outside them, or at the last node's chainage.
double PipeDesignHeightAt(const CPipe& pipe, double chainage);

// Add mode: the node appended when there are none or it lies more than
// 0.001 past the last; else inserted before the first node more than 0.001
// past it; nothing within 0.001 of a node. True when added.
bool AddPipeDesignNode(CPipe& pipe, double chainage, double height);
// The first node drawn within 10 pixels of (x, y) both ways; -1 for none.
int FindPipeDesignNode(const CPipe& pipe, const drains::ProfileScale& scale, double x, double y);
bool DeletePipeDesignNode(CPipe& pipe, int node);
void MovePipeDesignNode(CPipe& pipe, int node, double chainage, double height);
// Every design height raised by `by` (lowered when negative).
void RaisePipeDesign(CPipe& pipe, double by);

// The design table's rows read back. Every text must be a number and the
// chainages must rise from row to row; otherwise `error` tells the first
// row at fault and the outputs stay empty.
bool ReadPipeDesignTable(const std::vector<std::string>& chainages,
                         const std::vector<std::string>& heights, std::vector<double>& outChainages,
                         std::vector<double>& outHeights, std::string& error);

// What the readouts show with the pointer at chainage c (plot chainage,
// without the start shift) and height z of the current pipe.
struct PipeProfileReadouts {
    double x = 0, y = 0;                          // chainage (with the start shift) and height
    double surface = 0;                           // ground height
    double depth = 0;                             // ground less design height
    double grade = 0;                             // percent over the next unit of chainage
    double diameter = 0, flow = 0, velocity = 0;  // 0 when not known
    double planX = 0, planY = 0;                  // the plan point at the chainage
    bool onPlan = false;
};
PipeProfileReadouts PipeReadoutsAt(CPipes& network, const CBrantlowDoc& doc, double c, double z);

}  // namespace pipes
