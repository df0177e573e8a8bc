/*
 * Adapts the drain collection to the document's job parts. The document's calls to load, save and
 * list streams are passed on to the one CDrains held by the part, and GetDrains finds that same
 * collection again through the document.
 */
#include "drains/DrainJobPart.h"

#include <memory>

#include "document/BrantlowDoc.h"
#include "drains/Drains.h"

using document::JobPart;
using document::RegisterJobPart;

namespace drains {

namespace {

class DrainsPart : public CJobPartObject {
public:
    bool Load(CBrantlowDoc&, platform::Storage& job) override
    {
        drains.LoadFromStorage(job);
        return true;
    }
    void Save(CBrantlowDoc&, platform::Storage& job) override { drains.SaveToStorage(job); }
    // A drain stream that could not be written fails the job's save: the job
    // file keeps its last commit.
    bool SaveFailed() const override { return drains.LastSaveFailed(); }
    void NamedStreams(std::vector<std::string>& names) const override
    {
        drains.NamedStreams(names);
    }
    void TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams) override
    {
        drains.TakeUnlisted(job, streams);
    }

    // GetDrains hands out this member's address, so such a pointer is valid only while the part
    // lives.
    CDrains drains;
};

}  // namespace

void RegisterDrainJobPart()
{
    RegisterJobPart(JobPart::Drains, [](CBrantlowDoc&) { return std::make_unique<DrainsPart>(); });
}

CDrains* GetDrains(const CBrantlowDoc& doc)
{
    // The cast also gives null for a null part, which the next line passes on to the caller.
    auto* part = dynamic_cast<DrainsPart*>(doc.GetJobPart(JobPart::Drains));
    return part ? &part->drains : nullptr;
}

}  // namespace drains
