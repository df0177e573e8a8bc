// The linework strings of every string folder of the job on the plan.
#pragma once

#include <atomic>

#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;

namespace planview {

struct StringLayerResult {
    int folders = 0;  // folders whose store was drawn
    int batches = 0;  // strings drawn
    bool stopped = false;
};

// Draws the strings of each folder from the head of the job's list to its
// tail, each store with the job's layer table. When the abort flag is set
// the pass ends before the next folder: the flag is cleared and the store's
// string extents emptied.
StringLayerResult DrawStrings(platform::Canvas& canvas, CBrantlowDoc& doc,
                              const Matrix3x2D& transform, double width, double height,
                              bool printing, std::atomic<int>* abort);

}  // namespace planview
