// Slots for the job objects of subsystems that plug into the job document.
//
// The document owns one object per part of the job (the current triangle
// model, drains, pipes, banks, ...). A subsystem supplies its object by
// registering a factory for its part; the document then makes the object when
// it is constructed (the surface list: when the job is read) and calls its
// Load and Save in the fixed read and write order of the job file. A part
// without a registered factory has no object: its streams are neither read
// nor written and travel through open and save untouched, because the job
// storage keeps every element nobody changes.
//
// Register factories at start-up, before the first document is made.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

class CBrantlowDoc;

namespace document {

// The parts, in the order the document constructs its members.
enum class JobPart {
    CurrentSurfaceModel,  // triangles of the current surface ("surface"/"model%1d")
    Drains,               // "drains" and one stream per drain
    Pipes,                // "pipes" and one stream per pipe
    Banks,                // "banks" and one stream per bank
    AllwayStops,          // "allwaystops" and one stream per stop
    AllwayOutlets,        // "allwayoutlets" and one stream per outlet
    BackgroundImages,     // storage "Images"
    CatchmentAreas,       // not stored in the job file
    GradingField,         // "gradingfieldssmooth"
    Contours,             // "surface"/"contour%1d"
    SurfaceList,          // "SurfaceParametersList"; made by the job reader
};
inline constexpr int kJobPartCount = static_cast<int>(JobPart::SurfaceList) + 1;

// The name of a part, for messages and tests ("drains", "pipes", ...).
const char* JobPartName(JobPart part);

}  // namespace document

// One part's object as the document sees it.
class CJobPartObject {
public:
    virtual ~CJobPartObject() = default;

    // Reads the part from the job. `job` is the job's root storage; the
    // document's surface storage, path parts, point database and current
    // surface number are reachable through `doc`. Returning false stops the
    // read of the job (the part has shown its own message).
    virtual bool Load(CBrantlowDoc& doc, platform::Storage& job)
    {
        (void)doc;
        (void)job;
        return true;
    }
    // Writes the part into the job storage, without committing.
    virtual void Save(CBrantlowDoc& doc, platform::Storage& job)
    {
        (void)doc;
        (void)job;
    }
    // Whether the last Save could not write the part; the job's save then
    // fails (the part has shown its own message).
    virtual bool SaveFailed() const { return false; }
    // The surface list only: the numbers of its surfaces, in list order.
    virtual std::vector<int> SurfaceNumbers() const { return {}; }
    // The job's storages are about to be released: the part lets go of every
    // storage or stream it keeps, so nothing reaches a released one.
    virtual void Release() {}
};

namespace document {

using JobPartFactory = std::function<std::unique_ptr<CJobPartObject>(CBrantlowDoc& doc)>;

// Installs the factory of a part (an empty factory removes it). Documents
// made afterwards get the part's object.
void RegisterJobPart(JobPart part, JobPartFactory factory);
// The installed factory; empty when none.
JobPartFactory FindJobPart(JobPart part);
// Removes every factory (tests).
void ClearJobParts();

// What a subsystem does once a job has been opened and read in full
// (OnOpenDocument): the GPS link offers the points its recording journal
// kept beside the job. One hook per name, run in the order of the names;
// an empty hook removes its name.
using JobOpenedHook = std::function<void(CBrantlowDoc& doc)>;
void RegisterJobOpenedHook(const std::string& name, JobOpenedHook hook);
void RunJobOpenedHooks(CBrantlowDoc& doc);

}  // namespace document
