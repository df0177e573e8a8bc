// Minimum-distance thinning of the job's survey points.
//
// A run visits every point and, among the points within the minimum distance
// of it, marks points for removal so that those kept lie at least that far
// apart: points with a height are kept before points without one, and of two
// with heights the lower number is kept. Bench marks (codes beginning with MB
// or BM, or containing BENCH, in any case) are never thinned and never cause a
// removal; points on locked layers are never removed.
//
// A trial run (commit off) only counts the marks. A committed run tidies the
// job's strings, deletes the marked points (they keep their records, their
// numbers become negative) and rebuilds the point indexes. A cancelled run
// changes nothing in the job.
//
// The run polls its cancel flag before each point; the dialog that shows it
// sets the flag from its Cancel button while its progress sink lets events
// through. User-interface thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;
class CPointDatabase;
namespace platform {
class Progress;
}

class CMinDistDataThinning {
public:
    enum class RunResult {
        Done,       // the run went through
        Cancelled,  // stopped by the cancel flag: nothing was tidied or deleted
        Busy,       // a run was already in progress; this one did not start
    };

    explicit CMinDistDataThinning(CBrantlowDoc& doc);

    // Bench marks are never thinned: codes (upper-cased) beginning with "MB"
    // or "BM", or containing "BENCH".
    static bool IsBenchMark(const std::string& code);

    // The neighbour walk over the whole database: the records to remove, in
    // increasing record order. Progress (optional) gets a step every 250
    // records and "point %d of %d processed" every 1000; the walk stops early
    // (cancelled = true) when *cancel becomes true or the progress's token is
    // set.
    static std::vector<std::int32_t> FindRemovals(const CPointDatabase& points, double minDistance,
                                                  platform::Progress* progress,
                                                  const std::atomic<bool>* cancel, bool& cancelled);

    // One run with the members as they stand. Sets the new size from the
    // marks (also when cancelled); deletes only when committing.
    RunResult Run(platform::Progress* progress = nullptr);

    bool IsRunning() const { return m_running; }
    // Asks a run in progress to stop before its next point. Never cleared.
    void RequestCancel() { m_cancelRequested = true; }
    bool IsCancelRequested() const { return m_cancelRequested; }
    // The records the last run marked, increasing.
    const std::vector<std::int32_t>& GetMarkedRecords() const { return m_marked; }
    CBrantlowDoc& GetDocument() { return m_doc; }

    // The dialog's values.
    int m_createNewJob = 0;
    int m_existingSize = 0;
    int m_newSize = 0;
    double m_minDistance = 0;
    bool m_commit = false;

    // The document's part of the command after the dialog ended with OK: the
    // first natural surface made current, the point database reloaded (the
    // deleted records go), every triangle of the working model deleted and
    // the natural surface formed again from the points that are left.
    static void RebuildNaturalSurface(CBrantlowDoc& doc);

private:
    CBrantlowDoc& m_doc;
    std::atomic<bool> m_cancelRequested{false};
    bool m_running = false;
    std::vector<std::int32_t> m_marked;
};
