// Drawing a string store's strings on a canvas.
//
// One drawing path serves the screen, the scene cache and back buffer, and
// printed pages and report images: the caller gives the canvas and the
// world-to-canvas transform (DIPs on the screen, page units on paper).
//
// The store's visible strings are first gathered into drawing batches (one
// RenderLot per string: its extents, its colour, linetype and width, and its
// outline in world coordinates with arcs broken into chords). The batches are
// kept between passes and built again when the store's batches-built flag is
// clear (hiding a string, merging stores, a new drawing target clear it) or
// when a point changed since the last complete drawing pass. Every batch
// whose extents meet the target is drawn; each segment is clipped to the
// target in double precision, so a line from far outside the window is drawn
// where it crosses it, however far the view is zoomed in.
//
// Arcs turn one way on every target: a centre vertex of type 1 turns
// clockwise as the world is seen (north up), every other arc type (-1, 2, 4
// and 5) counter-clockwise; type 99 takes its turn from the three points.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/Canvas.h"

class CStringStore;
class CLayerTable;
class CLineTypes;

// One string's batch.
struct RenderLot {
    double minX = 1e15, minY = 1e15, maxX = -1e15, maxY = -1e15;
    int brush = 0;                              // index into the store's colour list
    int lineType = 1;                           // effective linetype
    int lineWidth = 1;                          // effective pen width (pixels on the screen)
    int string = -1;                            // the string's index in the store
    std::vector<platform::CanvasPoint> points;  // world coordinates

    void AddPoint(double x, double y);
};

namespace planview {

// The batches of one store.
struct StringRenderSet {
    std::vector<platform::Colour> colours;  // each distinct colour once
    std::vector<RenderLot> lots;            // in string order
};

// What one drawing pass of strings needs.
struct StringDrawContext {
    platform::Canvas* canvas = nullptr;
    // World to canvas units.
    platform::CanvasTransform transform;
    // The target's size in canvas units.
    double width = 0.0;
    double height = 0.0;
    // A printed page or report image rather than the screen.
    bool printing = false;
    // The job's layer table (strings that take their attributes from a
    // layer find them through it).
    CLayerTable* layers = nullptr;
    // On the screen, strings the colour of the background are drawn in its
    // contrast (black on white, white on black).
    platform::Colour background = 0xFFFFFF;
    // Canvas units per unit of a string's pen width (1 DIP on the screen; on
    // paper a width unit is 0.1 mm).
    double widthUnit = 1.0;
    // Canvas units per millimetre on paper (page units of 0.1 mm by
    // default): the linetype patterns are laid out in millimetres there.
    double unitsPerMillimetre = 10.0;
    // Stops the pass early when set (left set for the caller).
    std::atomic<int>* abort = nullptr;
};

}  // namespace planview

// Extents of every string into the store's extent arrays (minimum X,
// maximum X, minimum Y, maximum Y; 1e15, -1e15, 1e15, -1e15 for a string
// without a vertex with coordinates).
void ComputeStringExtents(CStringStore& store);
void ClearStringExtents(CStringStore& store);
// Sets each string's in-view flag from the overlap of its vertices' extents
// with the window; a string without vertices keeps its flag.
void MarkStringsInView(CStringStore& store, double x0, double y0, double x1, double y1);

// Builds the store's batches into `set` (emptied first).
void BuildRenderLots(CStringStore& store, planview::StringRenderSet& set);

namespace planview {

// The store's kept batches (built now when they are not built or stale).
const StringRenderSet& GetRenderLots(CStringStore& store);
// Forgets the kept batches of a store (they go with the store anyway);
// nullptr does nothing.
void ReleaseRenderLots(CStringStore* store);

// Draws the store's visible strings. Returns the number of batches drawn.
int RenderStrings(CStringStore& store, const StringDrawContext& context);

// The colour a string is drawn in on the screen over the background.
platform::Colour ContrastColour(platform::Colour colour, platform::Colour background);

// Points along the arc from (sx, sy) about (cx, cy) to (ex, ey), turning
// clockwise (direction 1) or counter-clockwise (-1) in world terms, at most
// 5 world units and 10 degrees apart; the start is not included, the end is.
// Start and end at the same place give the full circle.
void AppendArcChords(std::vector<platform::CanvasPoint>& out, double sx, double sy, double cx,
                     double cy, double ex, double ey, int direction);

}  // namespace planview
