// The grade of a buried pipe designed as a linear programme. The pipe's
// ground profile is sampled; each sample i gets two variables, Xi and Yi,
// how far the pipe lies above and below the line at the ideal depth, so
// that the pipe there is at h[i] - D + Xi - Yi. The model minimises the sum
// of all of them under the grade band, the depth band, a ceiling, the
// outlet's height (which may rise by up to the offset through O0) and a
// limit on the change of grade, and lp_solve solves it on a worker thread
// (core's LP run) while the window stays live.
//
// `CPipeGradeDesign` is the design of one job's pipes: one run at a time,
// its results written into the pipe that was run (never into whichever pipe
// is current when they arrive), and Recalculate All, which designs every
// pipe: mains, then submains, then laterals, then once more the submains
// and laterals that failed, without their depth limits. A window drives it
// by calling Tick every 100 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace core {
class CLpRun;
}

namespace pipes {

class CPipe;
class CPipes;

// What the pane asks of a grade design. A value beyond 1e10 in size is not
// set, and its rows are left out.
struct PipeGradeRequest {
    bool natural = true;  // "Natural" profile type: only then is a model built
    double step = 5.0;    // sampling interval along the pipe
    bool minDepthOn = false;
    double minDepth = 0;
    double idealDepth = 0;  // always used
    bool maxDepthOn = false;
    double maxDepth = 0;
    // The grades of a new pipe: values the wrong way round are swapped
    // whichever bound is on.
    bool minGradeOn = false;
    double minGrade = 0.03;  // percent
    bool maxGradeOn = false;
    double maxGrade = 3.0;  // percent
    bool outletOn = false;
    double outletHeight = 0;  // the pipe's height at its first sample
    bool maxHeightOn = false;
    double maxHeight = 0;
    bool smoothOn = false;
    double smooth = 0;  // larger allows less change of grade
    bool offsetOn = false;
    double offset = 0;  // how far the outlet may rise above its height
};

// The samples of a pipe's ground: the first natural point, then every
// `step` from `step` on while below the last natural chainage, then the
// last natural point. Nothing for a step below 0.001 or a pipe without a
// natural profile. A height beyond 1e10 is a sample without ground.
void SampleGradeProfile(const CPipe& pipe, double step, std::vector<double>& chainages,
                        std::vector<double>& heights);

// The model of the samples in lp_solve's LP format (lines ended by CR LF).
std::string WritePipeGradeModel(const PipeGradeRequest& request,
                                const std::vector<double>& chainages,
                                const std::vector<double>& heights);

// The design profile of a solution: one node per sample at h - D, moved by
// the sample's X (up) and Y (down) columns; samples without ground dropped.
void ApplyPipeGradeSolution(const std::vector<std::string>& columnNames,
                            const std::vector<double>& values, const std::vector<double>& chainages,
                            const std::vector<double>& heights, double idealDepth,
                            std::vector<double>& designChainages,
                            std::vector<double>& designHeights);

// The request a pipe's own constraints make, as its pane shows them: its
// outlet held at the parent's design height where it joins one. `relaxed`
// drops both depth limits.
PipeGradeRequest RequestFromPipe(CPipes& network, int index, bool relaxed);

inline constexpr int kMsgNoOptimalSolution = 2036;  // "no optimal solution"

class CPipeGradeDesign {
public:
    // How a request ended up.
    enum class Start {
        Started,      // a run is going
        NoModel,      // nothing to design (no current pipe, "Design", no ground, tiny step)
        Locked,       // the current pipe is locked: its design stays
        Busy,         // a run is going already
        WriteFailed,  // the model file could not be written (the user is told)
    };

    // What the design asks of its window.
    struct Hooks {
        std::function<void()> repaint;
        // Recalculate All shows the pipe it designs next in the pane.
        std::function<void(int index)> loadPane;
        // The request of Recalculate All for the current pipe (the pane's
        // reading); RequestFromPipe when not set.
        std::function<PipeGradeRequest(int index, bool relaxed)> batchRequest;
    };

    explicit CPipeGradeDesign(CBrantlowDoc& doc);
    ~CPipeGradeDesign();
    CPipeGradeDesign(const CPipeGradeDesign&) = delete;
    CPipeGradeDesign& operator=(const CPipeGradeDesign&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // 1 for the normal design, 2 for the relaxed one: a pipe designed in
    // sweep 2 stays marked not solved.
    void SetSweep(int sweep) { m_sweep = sweep; }
    int Sweep() const { return m_sweep; }

    // Samples the current pipe, writes its model and starts the solver.
    Start OptimiseGrades(const PipeGradeRequest& request);
    // Starts Recalculate All over the network.
    void RecalculateAll();
    // Stops Recalculate All after the pipe in work and asks a going run to stop.
    void Stop();
    // One beat of the window's 100 ms timer: the results of a finished run,
    // the hand-over becoming idle again, a step of Recalculate All.
    void Tick();

    // Whether a run is going or its results are not yet taken.
    bool IsRunning() const;
    bool IsIdle() const { return m_idle; }
    bool IsBatch() const { return m_batch; }
    // The samples and ideal depth of the last model.
    const std::vector<double>& SampleChainages() const { return m_c; }
    const std::vector<double>& SampleHeights() const { return m_h; }
    double IdealDepth() const { return m_depth; }
    // The text of the last model written.
    const std::string& LastModel() const { return m_model; }
    // Pipes designed and pipes left without a design by the last run or the
    // last Recalculate All (runs whose model was not built are in neither).
    int SolvedCount() const { return m_solvedCount; }
    int FailedCount() const { return m_failedCount; }

private:
    CPipes* Network() const;
    void TakeResults();
    void BatchStep();
    bool Apply(CPipe& pipe);

    CBrantlowDoc& m_doc;
    Hooks m_hooks;
    std::unique_ptr<core::CLpRun> m_run;
    std::vector<double> m_c, m_h;
    double m_depth = 0;
    std::string m_model;
    // The pipe of the run in work, by identity.
    const CPipe* m_runPipe = nullptr;
    std::uint64_t m_runSerial = 0;
    bool m_polling = false;      // timer 1: waiting for the results
    bool m_idlePending = false;  // timer 2: idle again at the next beat
    bool m_idle = true;
    bool m_batch = false;  // timer 3: Recalculate All
    int m_sweep = 1, m_pass = 0, m_index = -1;
    int m_solvedCount = 0, m_failedCount = 0;
};

}  // namespace pipes
