/*
 * Runs one grade design through the shared LP run. Start samples the current drain, writes the
 * model file and hands it to the run; Poll then takes the end of the solve, applies the column
 * values to the drain and releases the run. m_mine marks that the run's design belongs to this
 * object, and Poll, Cancel, IsGoing and the destructor leave the run alone without it.
 */
#include "drains/DrainGradeRun.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "drains/Drains.h"

namespace drains {

std::string WriteGradeModel(const std::string& jobName, const std::string& model,
                            std::string& error)
{
    return core::WriteModelFile(jobName, ".lpx", GradeModelFileText(model), &error);
}

core::CLpRun& DrainGradeLpRun()
{
    return core::CLpRun::ForClass("drain");
}

CDrainGradeRun::CDrainGradeRun(core::CLpRun& run) : m_run(run) {}

CDrainGradeRun::~CDrainGradeRun()
{
    if (!m_mine) return;
    m_run.Cancel();
    // The abort callback stops the solver at its next check.
    while (m_run.IsGoing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The result is dropped, as there is no drain collection here to apply it to.
    m_run.Poll();
    Release();
}

bool CDrainGradeRun::Start(CDrains& drains, const CDrain::Constraints& c,
                           const std::string& jobName)
{
    m_error.clear();
    if (m_run.IsGoing()) {
        m_error = kDesignRunning;
        return false;
    }
    CDrain* d = drains.GetCurrent();
    if (!d) return false;
    // Written as a negation so that a NaN spacing is refused too.
    if (!(c.designDist > 0)) {
        m_error = kBadSpacing;
        return false;
    }
    GradeSamples samples = SampleGradeSurface(*d, c);
    if (samples.chainages.empty()) {
        m_error = kNoGradeProfile;
        return false;
    }
    const std::string path = WriteGradeModel(jobName, BuildGradeModel(samples, c), m_error);
    if (path.empty()) return false;
    if (!m_run.Start(path, this)) {
        // m_mine is still false here, so Release will never run for this file and it must be
        // removed now.
        core::RemoveModelFile(path);
        m_error = kDesignRunning;
        return false;
    }
    m_mine = true;
    m_drain = d;
    m_samples = std::move(samples);
    m_ideal = c.idealDepth;
    m_path = path;
    return true;
}

GradeRunEnd CDrainGradeRun::Poll(CDrains& drains)
{
    if (!m_mine) return GradeRunEnd::Idle;
    const core::LpRunEnd end = m_run.Poll();
    if (end == core::LpRunEnd::Going) return GradeRunEnd::Going;
    GradeRunEnd result = GradeRunEnd::NoSolution;
    if (end == core::LpRunEnd::Solved) {
        const auto& list = drains.m_Drains;
        // m_drain is only compared by address, never dereferenced, because the drain may have been
        // deleted during the solve.
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const auto& d) { return d.get() == m_drain; });
        if (at == list.end())
            result = GradeRunEnd::DrainGone;
        else if (ApplyGradeSolution(**at, m_samples, m_ideal, m_run.ColumnNames(),
                                    m_run.ColumnValues()))
            result = GradeRunEnd::Applied;
    } else if (end == core::LpRunEnd::ReadFailed) {
        m_error = m_run.Error();
        result = GradeRunEnd::Failed;
    } else if (end == core::LpRunEnd::Idle) {
        result = GradeRunEnd::Idle;
    }
    // Comes after ApplyGradeSolution, which reads the columns and samples cleared here. m_error
    // stays, so Error() can still be read after Failed.
    Release();
    return result;
}

void CDrainGradeRun::Cancel()
{
    if (m_mine) m_run.Cancel();
}

bool CDrainGradeRun::IsGoing() const
{
    return m_mine && m_run.IsGoing();
}

void CDrainGradeRun::Release()
{
    m_run.ClearColumns();
    m_run.Release(this);  // the model and its file
    core::RemoveModelFile(m_path);
    m_mine = false;
    m_drain = nullptr;
    m_samples = {};
    m_path.clear();
}

}  // namespace drains
