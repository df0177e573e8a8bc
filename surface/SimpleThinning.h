// Simple thinning of the survey points: an even share of the points is
// deleted, walking the records in order, until about the new size is left.
// Bench marks (codes beginning with "mb" or "bm", or containing "bench", in
// any case), points used by a string, points on locked layers and the first
// record always stay.
#pragma once

class CBrantlowDoc;

namespace surface {

inline constexpr int kFillInReducedSizeId = 2290;  // "Fill in size of reduced database"

// Thins the job's points towards `newSize`, then compacts them and forms the
// natural surface again from what is left. A size of 0 or less is refused
// with its message (nothing deleted): returns -1. Otherwise the number of
// points deleted.
int SimpleThinning(CBrantlowDoc& doc, int newSize);

}  // namespace surface
