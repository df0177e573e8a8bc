// Shared pieces of the benchmarks: the scratch folder a sample job lives in,
// and the job itself.
#pragma once

#include <stdlib.h>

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
        folder_ = MakeScratchFolder();
        if (folder_.empty()) return;
        auto job = platform::Storage::CreateFile(folder_ + "job.qrvdat");
        if (!job) return;
        job_ = job.handle;
        auto stream = job_->CreateStream("database");
        auto surface = job_->CreateStorage("surface");
        if (!stream || !surface) return;
        stream_ = stream.handle;
        surface_ = surface.handle;
        if (!points_.Open(job_.get(), stream_.get(), &layers_, "", folder_, "job",
                          CPointDatabase::kAllFields)) {
            stream_.reset();
            return;
        }
        layers_.SetPointDatabase(&points_);
        if (withAttributes) points_.SetAttributeTable(&attributes_);
    }
    ~ScratchJob()
    {
        layers_.SetPointDatabase(nullptr);
        points_.Detach();
        surface_.reset();
        stream_.reset();
        job_.reset();
        RemoveScratchFolder(folder_);
    }
    ScratchJob(const ScratchJob&) = delete;
    ScratchJob& operator=(const ScratchJob&) = delete;

    // The job was made and its points are open.
    bool Opened() const { return stream_ != nullptr && surface_ != nullptr; }
    const std::string& Folder() const { return folder_; }
    platform::Storage* Surface() const { return surface_.get(); }
    CLayerTable& Layers() { return layers_; }
    CAttributeTable& Attributes() { return attributes_; }
    CPointDatabase& Points() { return points_; }

protected:
    std::string folder_;
    std::shared_ptr<platform::Storage> job_;
    std::shared_ptr<platform::Stream> stream_;
    std::shared_ptr<platform::Storage> surface_;
    CLayerTable layers_;
    CAttributeTable attributes_;
    CPointDatabase points_;
};

}  // namespace benchsupport
