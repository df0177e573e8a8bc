/*
 * Supplies the steps around a job conversion that need the document: the context handed to the
 * engine, the archive copy, the marking of the job and the listing. The caller puts them in order:
 * ArchiveBeforeConversion before points move, AfterConversion and RefreshWorkingModel once they
 * have. The one piece of state kept here is the listing opener.
 */
#include "coords/JobConversionSteps.h"

#include "document/BrantlowDoc.h"
#include "document/JobArchive.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Storage.h"
#include "reports/RtfListing.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

namespace coords {

namespace {

// Built on first use and shared by ShowListing and SetListingOpenerForTesting; while it is empty,
// listings go to the desktop's application.
ListingOpener& Opener()
{
    static ListingOpener opener;
    return opener;
}

}  // namespace

// The context points into the document and owns nothing, so it must not outlive `doc`.
JobContext JobOf(CBrantlowDoc& doc)
{
    JobContext job;
    job.points = &doc.m_points;
    job.attributes = &doc.m_attributes;
    job.root = doc.GetJobStorage();
    job.lengthUnit = doc.m_nLengthUnit;
    return job;
}

bool ArchiveBeforeConversion(CBrantlowDoc& doc, const std::string& label)
{
    // The question is put only after a failed archive; anything but Yes stops the conversion.
    if (doc.ArchiveJob(label)) return true;
    return platform::CurrentPrompt().Question(
               kNotArchivedQuestion, platform::QuestionButtons::YesNo) == platform::Answer::Yes;
}

void AfterConversion(CBrantlowDoc& doc)
{
    doc.SetModifiedFlag(true);
    if (PointDatabaseHeader* header = doc.m_points.GetHeader()) header->SetExtentsDirty(true);
    doc.m_points.SetUnchanged(false);
    // Entries may be null or have no store yet, so both are tested.
    for (const auto& folder : doc.m_folders)
        if (folder && folder->GetStore()) folder->GetStore()->SetBatchesBuilt(false);
}

void RefreshWorkingModel(CBrantlowDoc& doc)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    FormTri* model = surface::GetWorkingModel(doc);
    if (!list || list->GetCount() < 1 || !model) return;
    model->Clear();
    model->ReadModel(false);
    model->WriteModel();
}

std::string ListingPath(CBrantlowDoc& doc, const std::string& reportName)
{
    return ConversionReportPath(std::string(doc.GetDrive()) + doc.GetDirectory(), reportName);
}

bool ShowListing(CBrantlowDoc& doc, const std::string& reportName,
                 const std::vector<std::string>& lines)
{
    const std::string path = ListingPath(doc, reportName);
    if (!reports::WriteRtfListing(lines, path)) {
        platform::CurrentPrompt().Message("error opening file " + path);
        return false;
    }
    if (Opener())
        Opener()(path);
    else
        platform::OpenWithDefaultApp(path);
    return true;
}

void SetListingOpenerForTesting(ListingOpener opener)
{
    Opener() = std::move(opener);
}

}  // namespace coords
