// One grade design of a drain by lp_solve: the current drain's model written
// and solved on the LP run's worker, the solution applied on the UI thread to
// the drain that was current when the design started (dropped when that drain
// has gone). The program has one LP run for the drain designs, so only one
// design runs at a time, whichever profile window started it; each profile
// window holds one of these and polls it from its timer.
#pragma once

#include <string>

#include "core/LpRun.h"
#include "drains/DrainGradeModel.h"

namespace drains {

class CDrains;

// Writes the model file (CR LF) as every LP design does: a new file of its
// own in the user's private temporary folder, named after the job. Its
// path, or empty with `error` set.
std::string WriteGradeModel(const std::string& jobName, const std::string& model,
                            std::string& error);

// The program's LP run of the drain grade designs.
core::CLpRun& DrainGradeLpRun();

inline constexpr const char* kDesignRunning =
    "A drain's grade line is being designed already: wait for it to end.";

enum class GradeRunEnd {
    Going,       // still solving
    Idle,        // nothing of this design to take
    Applied,     // the grade line is the solution's
    NoSolution,  // "no optimal solution" (infeasible, stopped, ...): the drain unchanged
    Failed,      // the model could not be written or read: Error() tells
    DrainGone,   // the drain was deleted while its design ran
};

class CDrainGradeRun {
public:
    explicit CDrainGradeRun(core::CLpRun& run);
    // A design of this object still running is stopped and waited for.
    ~CDrainGradeRun();
    CDrainGradeRun(const CDrainGradeRun&) = delete;
    CDrainGradeRun& operator=(const CDrainGradeRun&) = delete;

    // Samples the current drain under the constraints, writes the model and
    // starts the solve. False with Error() set when it cannot start: no
    // current drain or long section, a spacing of 0 or less, a design
    // running already, a model that cannot be written.
    bool Start(CDrains& drains, const CDrain::Constraints& c, const std::string& jobName);
    // UI thread, from the timer: how the design stands; once it has ended
    // the solution is applied (or not) and the run is released.
    GradeRunEnd Poll(CDrains& drains);
    // Asks the solve to stop; the next Poll that sees it end says NoSolution.
    void Cancel();
    bool IsGoing() const;
    const std::string& Error() const { return m_error; }

private:
    void Release();

    core::CLpRun& m_run;
    bool m_mine = false;  // the run's design is this object's
    const CDrain* m_drain = nullptr;
    GradeSamples m_samples;
    double m_ideal = 0;
    std::string m_path;
    std::string m_error;
};

}  // namespace drains
