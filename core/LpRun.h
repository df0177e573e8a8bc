// The LP design run: a model file in lp_solve's LP format is read and solved
// on a worker thread while the design dialog stays responsive.
//
// One `CLpRun` is kept per dialog class (see `CLpRun::ForClass`) so that a
// later dialog of the class finds the result code of the last run. The
// worker hands its results over by two atomic flags: it publishes the result
// code, the column names and values, then clears the running flag and, last,
// sets the finished flag (release); the UI thread reads the results only
// after it has seen the finished flag (acquire).
//
// The solver's progress and log lines travel as typed "solver_message"
// notifications: the worker queues them, the UI thread takes them with
// `TakeMessages` (a dialog calls it from its timer or when woken by the wake
// callback) and hands them to its `ISolverMessageSink`. A dialog that has gone
// simply never takes them; they are dropped when the run detaches the sink.
//
// lp_solve reads every model. A pure linear programme of `kClpFromColumns`
// columns or more is then solved by COIN-OR CLP (see core/LpClpSolve.h); a
// smaller one, and every model with integer, semi-continuous or SOS columns,
// by lp_solve. The bound comes from timing both solvers on the program's own
// models (bench/lp_solvers.cpp: planes with fixed and free slopes, hinged
// planes, Variable and All Way sections, the whole job, outlet channels):
// from about 300 columns CLP is the faster on every kind, by 5x to 10x on the
// constrained models of a 40 ha field (about 21,000 columns); below it both
// take a few milliseconds and lp_solve keeps the small models. The two agree
// on the objective to about 1e-11. Either way the results, the result codes,
// the notifications and Cancel reach the dialog alike.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _lprec;

namespace core {

// Codes of the "solver_message" notification.
enum SolverMessageCode : int {
    kSolverLogLine = 30,   // a line of the solver's log
    kSolverProgress = 31,  // the working objective changed
};

struct SolverMessage {
    int code = kSolverProgress;
    double objective = 0.0;    // kSolverProgress
    long long iterations = 0;  // kSolverProgress: the solver's total iteration count
    std::string text;          // kSolverLogLine
};

class ISolverMessageSink {
public:
    virtual ~ISolverMessageSink() = default;
    virtual void OnSolverMessage(const SolverMessage& message) = 0;
};

// lp_solve result codes the run tells apart.
enum LpResult : int {
    kLpOptimal = 0,
    kLpSubOptimal = 1,
    kLpUserAbort = 6,
    kLpAccuracyError = 25,
};

// Which solver a run solves its model with.
enum class LpSolver {
    Auto,     // CLP for pure linear programmes from kClpFromColumns columns on
    LpSolve,  // always lp_solve
    Clp,      // CLP for every pure linear programme
};

inline constexpr int kClpFromColumns = 300;

class CClpSolve;

// What the UI thread finds when a run has ended.
enum class LpRunEnd {
    Going,        // the worker still runs
    Idle,         // no run was going since the last look
    Solved,       // result 0: the columns are ready to apply
    LowAccuracy,  // result 25: message 2159
    Stopped,      // the user's Cancel stopped the solve before it found a solution
    NoSolution,   // any other result (infeasible, ...): message 2145
    ReadFailed,   // the model could not be read: no result for this run
    NoModel,      // Resume without a model: message 2158
};

class CLpRun {
public:
    CLpRun();
    ~CLpRun();
    CLpRun(const CLpRun&) = delete;
    CLpRun& operator=(const CLpRun&) = delete;

    // The run state of a dialog class ("plane", "section", "outlet").
    static CLpRun& ForClass(const std::string& dialogClass);

    // How long the worker waits between tries to open the model file
    // (10 tries). 5 s in the program; tests shorten it.
    void SetFileWait(std::chrono::milliseconds interval) { m_fileWait = interval; }
    // The scaling mode set before every solve (set_scaling); -1 keeps
    // lp_solve's default. The constrained section run solves unscaled (0).
    void SetScaling(int mode) { m_scaling = mode; }
    // Which solver the next runs use (Auto in the program).
    void SetSolver(LpSolver solver) { m_solver = solver; }
    // The solver the last solve used (LpSolve or Clp), after Poll has told
    // its end.
    LpSolver SolvedWith() const { return m_solvedWith; }
    // The solver a run asked for `asked` solves the model `lp` with.
    static LpSolver Choose(_lprec* lp, LpSolver asked);

    // The dialog that receives the notifications; null detaches it (the
    // queued messages are dropped). `wake` is called on the worker thread
    // after a message is queued so that the UI can schedule TakeMessages; it
    // must only post (never touch windows).
    void Attach(ISolverMessageSink* sink, std::function<void()> wake = {});
    void Detach(ISolverMessageSink* sink);

    // Starts a worker that reads `modelPath` and solves it; `owner` tells
    // which dialog wrote the model (Resume from another owner finds none).
    // False while a run is going.
    bool Start(const std::string& modelPath, const void* owner);
    // Starts a worker that solves the kept model again from where the last
    // solve stopped. False while a run is going.
    bool Resume(const void* owner);
    // Asks a going run to stop (the abort callback passes it to the solver).
    // A run that then ends without a solution ends as Stopped.
    void Cancel()
    {
        m_stopAsked.store(true, std::memory_order_relaxed);
        m_running.store(false, std::memory_order_release);
    }
    // Deletes the kept model and its file. Ignored while a run is going.
    bool Finish();
    // The dialog `owner` closes: its kept model is dropped (as Finish).
    void Release(const void* owner);

    // Cancel was pressed during the run going or last gone.
    bool IsStopAsked() const { return m_stopAsked.load(std::memory_order_relaxed); }
    // UI thread: a run is going while the finished flag is clear.
    bool IsGoing() const { return !m_finished.load(std::memory_order_acquire); }
    // UI thread, from the timer: when the worker has ended, joins it and
    // tells how the run ended (once; later calls answer Idle).
    LpRunEnd Poll();
    // UI thread: hands the queued notifications to the attached sink.
    void TakeMessages();

    // Results (UI thread, after Poll answered Solved).
    int ResultCode() const { return m_result; }
    const std::vector<std::string>& ColumnNames() const { return m_names; }
    const std::vector<double>& ColumnValues() const { return m_values; }
    double Objective() const { return m_objective.load(std::memory_order_relaxed); }
    long long Iterations() const { return m_iterations.load(std::memory_order_relaxed); }
    // The value of column `name`; `fallback` when there is no such column.
    double Value(const std::string& name, double fallback = 0.0) const;
    // Drops the columns once the solution has been applied.
    void ClearColumns();
    // The text of the failure of the last run (ReadFailed).
    const std::string& Error() const { return m_error; }
    bool HasModel() const { return m_model != nullptr; }
    const std::string& ModelPath() const { return m_path; }

    // The notification sent by the solver callbacks (worker thread). A
    // progress notification replaces one still waiting in the queue, so a
    // busy solve cannot flood the UI thread.
    void Post(SolverMessage message);

private:
    void Launch(bool resume);
    void Work(bool resume);
    void SolveModel();
    void SolveWithClp();
    void DropModel();
    void AttachCallbacks();
    void JoinWorker();
    static int AbortCallback(_lprec* lp, void* handle);
    static void LogCallback(_lprec* lp, void* handle, char* text);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_stopWait{false};
    std::atomic<bool> m_stopAsked{false};  // Cancel was pressed during this run
    std::atomic<double> m_objective{0.0};
    std::atomic<long long> m_iterations{0};
    int m_scaling = -1;
    LpSolver m_solver = LpSolver::Auto;
    LpSolver m_solvedWith = LpSolver::LpSolve;  // worker, read after the finished flag
    bool m_reported = true;                     // UI thread: Poll has told the end of the last run
    int m_result = 0;
    int m_runError = 0;  // 0, or the LpRunEnd of a run that did not solve
    std::string m_error;
    _lprec* m_model = nullptr;
    std::unique_ptr<CClpSolve> m_clp;  // CLP's copy of m_model when CLP solves it
    const void* m_owner = nullptr;
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<double> m_values;
    std::chrono::milliseconds m_fileWait{5000};
    std::thread m_worker;

    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;

    std::mutex m_sinkMutex;
    ISolverMessageSink* m_sink = nullptr;
    std::function<void()> m_wake;
    std::vector<SolverMessage> m_queue;
};

// Message texts of the run.
std::string ReadFailedText(const std::string& path);  // "Unable to process model - ..."
inline constexpr int kMsgNoFeasible = 2145;
inline constexpr int kMsgNotStarted = 2158;
inline constexpr int kMsgLowAccuracy = 2159;
inline constexpr const char* kMsgStopped =
    "The solve was stopped before it found a solution: nothing was changed.\n"
    "Resume goes on from where it stopped; Cancel leaves.";

}  // namespace core
