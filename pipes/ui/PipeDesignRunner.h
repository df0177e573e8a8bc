// The grade design of a job's pipes kept for its open document: one design
// (one run at a time) per job, beaten every 100 ms by a timer while a run
// or Recalculate All is in work, its results shown as they arrive. The
// runner goes with its document.
#pragma once

class CBrantlowDocument;

namespace pipes {
class CPipeGradeDesign;
}

namespace pipesui {

inline constexpr int kDesignBeatMs = 100;

// The design of the document's pipes (made at the first call).
pipes::CPipeGradeDesign& PipeDesignOf(CBrantlowDocument& document);
// Starts the timer that drives the document's design until it has nothing
// left to do.
void DrivePipeDesign(CBrantlowDocument& document);
// Whether the document's design is in work.
bool IsPipeDesignBusy(CBrantlowDocument& document);

}  // namespace pipesui
