// Shared pieces of the benchmarks: the scratch folder a sample job lives in,
// and the job itself.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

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

// The best elapsed and thread processor milliseconds of the repetitions
// timed into it.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};

// Elapsed and thread processor time since its construction.
class Stopwatch {
public:
    Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpu(CpuNow()) {}
    void AddTo(Timing& best) const
    {
        best.wall = std::min(best.wall, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - m_wall)
                                            .count());
        best.cpu = std::min(best.cpu, CpuNow() - m_cpu);
    }

private:
    static double CpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

}  // namespace benchsupport
