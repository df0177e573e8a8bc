/*
 * Runs one linear programme at a time on a worker thread, so that the caller's thread stays free
 * while it solves. Start or Resume launches the worker, which reads the model file if need be,
 * lets lp_solve or CLP solve it and leaves the outcome in members. Meanwhile the solver callbacks
 * queue progress and log lines under the sink mutex, and TakeMessages hands them to the attached
 * sink. Poll joins the ended worker and tells the outcome once; the model and its file stay for a
 * Resume until Finish or another Start drops them.
 */
#include "core/LpRun.h"

#include <cstdio>
#include <map>
#include <memory>

#include <lp_lib.h>

#include "core/LpClpSolve.h"

namespace core {

std::string ReadFailedText(const std::string& path)
{
    return "Unable to process model - can't read intermediate disk file " + path;
}

CLpRun::CLpRun() = default;

CLpRun::~CLpRun()
{
    Cancel();
    // Ends the wait for the model file early. The join has to come before DropModel, because the
    // worker uses the model until it returns.
    m_stopWait.store(true);
    m_waitCv.notify_all();
    JoinWorker();
    DropModel();
}

void CLpRun::DropModel()
{
    // SolveModel reuses whatever CLP copy it finds, so one left behind here would be solved in
    // place of the next model.
    m_clp.reset();
    if (m_model) delete_lp(m_model);
    m_model = nullptr;
}

CLpRun& CLpRun::ForClass(const std::string& dialogClass)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CLpRun>> runs;
    std::lock_guard<std::mutex> lock(mutex);
    // Entries are never erased, so the reference stays valid after the lock is gone.
    auto& run = runs[dialogClass];
    if (!run) run = std::make_unique<CLpRun>();
    return *run;
}

void CLpRun::Attach(ISolverMessageSink* sink, std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = sink;
    m_wake = std::move(wake);
    // Lines queued for an earlier sink must not reach the new one.
    m_queue.clear();
}

void CLpRun::Detach(ISolverMessageSink* sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    // A sink that has already been replaced must not cut off its successor.
    if (m_sink != sink) return;
    m_sink = nullptr;
    m_wake = nullptr;
    m_queue.clear();
}

void CLpRun::Post(SolverMessage message)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        if (!m_sink) return;  // nobody to tell: the line is dropped
        // Progress overwrites progress only at the tail, which keeps the queue short and log lines
        // in their place: progress 1, progress 2, a log line, progress 3 leaves progress 2, the
        // log line, progress 3.
        if (message.code == kSolverProgress && !m_queue.empty() &&
            m_queue.back().code == kSolverProgress)
            m_queue.back() = std::move(message);
        else
            m_queue.push_back(std::move(message));
        wake = m_wake;
    }
    // Called after the mutex is released, so the callback may itself call TakeMessages without
    // deadlock.
    if (wake) wake();
}

void CLpRun::TakeMessages()
{
    std::vector<SolverMessage> messages;
    ISolverMessageSink* sink;
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        // Taking the whole queue at once lets the sink work without the lock, while the worker
        // goes on posting.
        messages.swap(m_queue);
        sink = m_sink;
    }
    // Only the UI thread attaches and detaches, and it is the one calling
    // here, so the sink cannot go away under us.
    if (!sink) return;
    for (const auto& m : messages) sink->OnSolverMessage(m);
}

void CLpRun::JoinWorker()
{
    if (m_worker.joinable()) m_worker.join();
}

bool CLpRun::Start(const std::string& modelPath, const void* owner)
{
    if (IsGoing()) return false;
    // An ended thread stays joinable until joined, and assigning a new one over it in Launch would
    // terminate the program.
    JoinWorker();
    // The model of an earlier run is replaced by this one, and so is its file.
    DropModel();
    // With an unchanged path the file there is the one about to be read, so it must stay.
    if (!m_path.empty() && m_path != modelPath) std::remove(m_path.c_str());
    m_path = modelPath;
    m_owner = owner;
    Launch(false);
    return true;
}

bool CLpRun::Resume(const void* owner)
{
    if (IsGoing()) return false;
    JoinWorker();
    // A kept model belongs to the dialog that wrote it.
    if (m_model && m_owner != owner) DropModel();
    Launch(true);
    return true;
}

void CLpRun::Launch(bool resume)
{
    m_running.store(true, std::memory_order_relaxed);
    m_stopAsked.store(false, std::memory_order_relaxed);
    m_finished.store(false, std::memory_order_release);
    m_reported = false;
    m_stopWait.store(false);
    m_worker = std::thread([this, resume] { Work(resume); });
}

void CLpRun::Work(bool resume)
{
    m_runError = 0;
    m_error.clear();
    if (resume) {
        if (!m_model) {
            m_runError = static_cast<int>(LpRunEnd::NoModel);
        } else {
            // lp_solve cannot solve again a model whose solve was stopped by
            // the abort callback (it crashes in the dual simplex); such a
            // model is read afresh from its file and solved from the start.
            // CLP solves a stopped model again as it stands.
            if (m_result == kLpUserAbort && !m_clp) {
                static char name[] = "Brantlow Model";
                if (lprec* fresh = read_LP(const_cast<char*>(m_path.c_str()), NORMAL, name)) {
                    delete_lp(m_model);
                    m_model = fresh;
                    AttachCallbacks();
                }
            }
            SolveModel();
        }
    } else {
        // The file may still be on its way: up to 10 tries.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (FILE* f = std::fopen(m_path.c_str(), "r")) {
                std::fclose(f);
                break;
            }
            std::unique_lock<std::mutex> lock(m_waitMutex);
            // The predicate guards against spurious wake-ups. Whether the tries run out or the
            // wait is stopped, read_LP below still decides if the run ends as ReadFailed.
            m_waitCv.wait_for(lock, m_fileWait, [this] { return m_stopWait.load(); });
            if (m_stopWait.load()) break;
        }
        static char name[] = "Brantlow Model";
        m_model = read_LP(const_cast<char*>(m_path.c_str()), NORMAL, name);
        if (!m_model) {
            m_runError = static_cast<int>(LpRunEnd::ReadFailed);
            m_error = ReadFailedText(m_path);
        } else {
            AttachCallbacks();
            SolveModel();
        }
    }
    m_running.store(false, std::memory_order_relaxed);
    // Stored last and with release order, so a thread that sees it with acquire also sees the
    // results written before it.
    m_finished.store(true, std::memory_order_release);
}

void CLpRun::AttachCallbacks()
{
    put_abortfunc(m_model, &CLpRun::AbortCallback, this);
    put_logfunc(m_model, &CLpRun::LogCallback, this);
    set_verbose(m_model, NORMAL);
}

// Asking for CLP is only a wish: a model with integer, semi-continuous or SOS columns, or with no
// columns, still goes to lp_solve.
LpSolver CLpRun::Choose(_lprec* lp, LpSolver asked)
{
    if (asked == LpSolver::LpSolve) return LpSolver::LpSolve;
    if (asked == LpSolver::Auto && get_Ncolumns(lp) < kClpFromColumns) return LpSolver::LpSolve;
    return CClpSolve::Fits(lp) ? LpSolver::Clp : LpSolver::LpSolve;
}

void CLpRun::SolveModel()
{
    // The CLP copy outlives a stopped solve, so a Resume goes on with it whatever m_solver says by
    // then.
    if (!m_clp && Choose(m_model, m_solver) == LpSolver::Clp)
        m_clp = std::make_unique<CClpSolve>(m_model);
    if (m_clp) {
        SolveWithClp();
        return;
    }
    m_solvedWith = LpSolver::LpSolve;
    if (m_scaling >= 0) set_scaling(m_model, m_scaling);
    m_iterations.store(0, std::memory_order_relaxed);
    m_result = solve(m_model);
    // Any other result leaves the names and values of the last optimal solve in place.
    if (m_result == kLpOptimal) {
        m_objective.store(get_objective(m_model), std::memory_order_relaxed);
        int n = get_Ncolumns(m_model);
        // Values count from 0 but lp_solve's columns from 1, so column j has its name and value at
        // j - 1. Three columns give four values and three names; Value stops at the shorter.
        std::vector<double> values(static_cast<size_t>(n) + 1, 0.0);
        get_variables(m_model, values.data());
        m_values = std::move(values);
        m_names.clear();
        for (int j = 1; j <= n; ++j) {
            const char* name = get_col_name(m_model, j);
            m_names.emplace_back(name ? name : "");
        }
    }
}

void CLpRun::SolveWithClp()
{
    m_solvedWith = LpSolver::Clp;
    m_iterations.store(0, std::memory_order_relaxed);
    ClpHooks hooks;
    hooks.progress = [this](long long iterations, double objective) {
        m_objective.store(objective, std::memory_order_relaxed);
        m_iterations.store(iterations, std::memory_order_relaxed);
        Post({kSolverProgress, objective, iterations, {}});
        // Turns false once m_running is cleared, and CClpSolve then answers with the user abort
        // code.
        return m_running.load(std::memory_order_acquire);
    };
    hooks.log = [this](const std::string& line) { Post({kSolverLogLine, 0.0, 0, line}); };
    m_result = m_clp->Solve(std::move(hooks));
    // Includes the iterations of CLP's unscaled clean-up pass, if there was one.
    m_iterations.store(m_clp->Iterations(), std::memory_order_relaxed);
    if (m_result == kLpOptimal) {
        m_objective.store(m_clp->Objective(), std::memory_order_relaxed);
        m_values = m_clp->Values();
        const int n = get_Ncolumns(m_model);
        m_names.clear();
        for (int j = 1; j <= n; ++j) {
            const char* name = get_col_name(m_model, j);
            m_names.emplace_back(name ? name : "");
        }
    }
}

int CLpRun::AbortCallback(_lprec* lp, void* handle)
{
    auto* run = static_cast<CLpRun*>(handle);
    // Before the first iteration there is no basis, and asking for the
    // working objective then only puts a complaint into the log.
    long long iterations = static_cast<long long>(get_total_iter(lp));
    double objective = iterations > 0 ? get_working_objective(lp)
                                      : run->m_objective.load(std::memory_order_relaxed);
    run->m_objective.store(objective, std::memory_order_relaxed);
    run->m_iterations.store(iterations, std::memory_order_relaxed);
    run->Post({kSolverProgress, objective, iterations, {}});
    // Non-zero makes lp_solve break off the solve.
    return run->m_running.load(std::memory_order_acquire) ? 0 : 1;
}

void CLpRun::LogCallback(_lprec*, void* handle, char* text)
{
    auto* run = static_cast<CLpRun*>(handle);
    run->Post({kSolverLogLine, 0.0, 0, text ? std::string(text) : std::string()});
}

LpRunEnd CLpRun::Poll()
{
    if (IsGoing()) return LpRunEnd::Going;
    if (m_reported) return LpRunEnd::Idle;
    JoinWorker();
    m_reported = true;
    // Checked first because m_result may still be that of an earlier run when no model was solved.
    if (m_runError) return static_cast<LpRunEnd>(m_runError);
    // An optimum reached just as the user asked to stop still counts as Solved.
    if (m_result == kLpOptimal) return LpRunEnd::Solved;
    // Whatever the solver said after it was told to stop (user abort, or an
    // accuracy it never got the time to reach), it was the user who stopped it.
    if (m_result == kLpUserAbort || m_stopAsked.load(std::memory_order_relaxed))
        return LpRunEnd::Stopped;
    if (m_result == kLpAccuracyError) return LpRunEnd::LowAccuracy;
    return LpRunEnd::NoSolution;
}

// The first column of that name wins.
double CLpRun::Value(const std::string& name, double fallback) const
{
    for (size_t i = 0; i < m_names.size() && i < m_values.size(); ++i)
        if (m_names[i] == name) return m_values[i];
    return fallback;
}

void CLpRun::ClearColumns()
{
    m_names.clear();
    m_values.clear();
}

// Names and values are kept, so Value still answers afterwards.
bool CLpRun::Finish()
{
    if (IsGoing()) return false;
    JoinWorker();
    DropModel();
    if (!m_path.empty()) std::remove(m_path.c_str());
    m_owner = nullptr;
    return true;
}

void CLpRun::Release(const void* owner)
{
    if (m_owner == owner) Finish();
}

}  // namespace core
