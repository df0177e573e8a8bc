// Shared pieces of the benchmarks: the scratch folder a sample job lives in,
// the job itself, and the timing of a figure beside its reference.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"

namespace benchsupport {

// A new folder under the system's temporary folder, with a trailing '/';
// empty when none could be made.
inline std::string MakeScratchFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brantlow-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

// Removes the folder and everything in it (nothing when it is empty).
inline void RemoveScratchFolder(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

// The program's own scratch folder, made at its first use and removed when the
// program ends.
inline const std::string& ProgramScratchFolder()
{
    struct Scratch {
        std::string folder = MakeScratchFolder();
        ~Scratch() { RemoveScratchFolder(folder); }
    };
    static const Scratch scratch;
    return scratch.folder;
}

// A job file in a scratch folder of its own with its point database open (and
// its attribute table, when asked for) and its "surface" storage made; the
// folder and all in it go with the object. The benchmarks' sample jobs derive
// from it and fill it.
class ScratchJob {
public:
    explicit ScratchJob(bool withAttributes = false)
    {
        m_folder = MakeScratchFolder();
        if (m_folder.empty()) return;
        auto job = platform::Storage::CreateFile(m_folder + "job.qrvdat");
        if (!job) return;
        m_job = job.handle;
        auto stream = m_job->CreateStream("database");
        auto surface = m_job->CreateStorage("surface");
        if (!stream || !surface) return;
        m_stream = stream.handle;
        m_surface = surface.handle;
        if (!m_points.Open(m_job.get(), m_stream.get(), &m_layers, "", m_folder, "job",
                           CPointDatabase::kAllFields)) {
            m_stream.reset();
            return;
        }
        m_layers.SetPointDatabase(&m_points);
        if (withAttributes) m_points.SetAttributeTable(&m_attributes);
    }
    ~ScratchJob()
    {
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_surface.reset();
        m_stream.reset();
        m_job.reset();
        RemoveScratchFolder(m_folder);
    }
    ScratchJob(const ScratchJob&) = delete;
    ScratchJob& operator=(const ScratchJob&) = delete;

    // The job was made and its points are open.
    bool Opened() const { return m_stream != nullptr && m_surface != nullptr; }
    const std::string& Folder() const { return m_folder; }
    platform::Storage* Surface() const { return m_surface.get(); }
    CLayerTable& Layers() { return m_layers; }
    CAttributeTable& Attributes() { return m_attributes; }
    CPointDatabase& Points() { return m_points; }

protected:
    std::string m_folder;
    std::shared_ptr<platform::Storage> m_job;
    std::shared_ptr<platform::Stream> m_stream;
    std::shared_ptr<platform::Storage> m_surface;
    CLayerTable m_layers;
    CAttributeTable m_attributes;
    CPointDatabase m_points;
};

// The elapsed and thread processor milliseconds of each repetition timed
// into it: their medians (Wall(), Cpu()) and the best of each (wall, cpu).
struct Timing {
    std::vector<double> walls, cpus;
    double wall = 1e300;
    double cpu = 1e300;
    void Add(double wallMs, double cpuMs)
    {
        walls.push_back(wallMs);
        cpus.push_back(cpuMs);
        wall = std::min(wall, wallMs);
        cpu = std::min(cpu, cpuMs);
    }
    double Wall() const { return Median(walls); }
    double Cpu() const { return Median(cpus); }
    static double Median(std::vector<double> v)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// Thread processor milliseconds since some fixed moment.
inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Elapsed and thread processor time since its construction.
class Stopwatch {
public:
    Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpu(ThreadCpuMs()) {}
    void AddTo(Timing& timing) const
    {
        timing.Add(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall)
                .count(),
            ThreadCpuMs() - m_cpu);
    }

private:
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

// The machine's one-minute load average (0 when it cannot be read).
inline double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// The counters bench-compare reads for a row measured beside its reference:
// the medians of ours and of the reference, in elapsed ("ms", "ref_ms") and
// thread processor time ("cpu_ms", "ref_cpu_ms"), their ratios, and the load
// average when the benchmark ended.
template <class State>
void SetReferenceCounters(State& state, const Timing& ours, const Timing& reference)
{
    state.counters["ms"] = ours.Wall();
    state.counters["ref_ms"] = reference.Wall();
    state.counters["ratio"] = reference.Wall() > 0 ? ours.Wall() / reference.Wall() : 0;
    state.counters["cpu_ms"] = ours.Cpu();
    state.counters["ref_cpu_ms"] = reference.Cpu();
    state.counters["cpu_ratio"] = reference.Cpu() > 0 ? ours.Cpu() / reference.Cpu() : 0;
    state.counters["load"] = LoadAverage();
}

// Runs ours and the reference one after the other `repetitions` times, the
// one that goes first changing each time, and sets the counters above.
// Either returns false to stop (after setting an error on the state).
template <class State, class Ours, class Reference>
bool Alternate(State& state, int repetitions, Ours ours, Reference reference)
{
    Timing oursTiming, referenceTiming;
    for (int k = 0; k < repetitions; ++k) {
        for (int half = 0; half < 2; ++half) {
            const bool oursNow = (k + half) % 2 == 0;
            Stopwatch watch;
            if (!(oursNow ? ours() : reference())) return false;
            watch.AddTo(oursNow ? oursTiming : referenceTiming);
        }
    }
    SetReferenceCounters(state, oursTiming, referenceTiming);
    return true;
}

// The process's resident memory now and at its peak since the peak was last
// reset, in bytes, from /proc/self/status (0 when unknown).
struct Resident {
    long long now = 0, peak = 0;
};
inline Resident ReadResident()
{
    Resident r;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return r;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long long kb = 0;
        if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1) r.now = kb * 1024;
        if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) r.peak = kb * 1024;
    }
    std::fclose(f);
    return r;
}
// Brings the resident peak down to what is resident now.
inline void ResetResidentPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace benchsupport
