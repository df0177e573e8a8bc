/*
 * Gives a job document its pipe network: the registered factory makes a part that owns the network
 * and passes the document's load, save and stream calls on to it, and GetPipes finds that same
 * network again through the document.
 */
#include "pipes/PipeJobParts.h"

#include <memory>

#include "document/BrantlowDoc.h"
#include "pipes/Pipes.h"

using document::JobPart;
using document::RegisterJobPart;

namespace pipes {

namespace {

class PipesPart : public CJobPartObject {
public:
    bool Load(CBrantlowDoc&, platform::Storage& job) override
    {
        network.LoadFromStorage(job);
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override { network.SaveToStorage(job); }
    // A pipe stream that could not be written fails the job's save: the job
    // file keeps its last commit.
    bool SaveFailed() const override { return network.LastSaveFailed(); }
    void NamedStreams(std::vector<std::string>& names) const override
    {
        network.NamedStreams(names);
    }
    void TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams) override
    {
        network.TakeUnlisted(job, streams);
    }

    CPipes network;
};

}  // namespace

void RegisterPipeJobParts()
{
    RegisterJobPart(JobPart::Pipes, [](CBrantlowDoc&) { return std::make_unique<PipesPart>(); });
}

CPipes* GetPipes(const CBrantlowDoc& doc)
{
    // The cast gives null for a missing part as for one of another type, so callers must test the
    // result.
    auto* part = dynamic_cast<PipesPart*>(doc.GetJobPart(JobPart::Pipes));
    return part ? &part->network : nullptr;
}

}  // namespace pipes
