// The natural surface's grade range of each section (the Field pane's
// "Grade Results" MinX, MaxX, MinY and MaxY), which the job file does not keep:
// a job read again has them worked out afresh from its natural surface the
// first time the field is shown, as the section grade command would give them.
#pragma once

class CBrantlowDoc;

namespace fields {

// Whether the field read with the job still waits for its grade ranges; the
// answer is true once per read. The section grade command fills them itself,
// and takes the wait away first.
bool TakeGradeRangesToFill(CBrantlowDoc& doc);

// Fills the ranges of the field read with the job from its natural surface,
// once per read and without a word (a job without a natural surface keeps
// zeros). True when they were filled.
bool FillNaturalGradeRanges(CBrantlowDoc& doc);

}  // namespace fields
