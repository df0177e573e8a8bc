/*
 * Collects a document's parts into one GradingJob by address, so the job reads and changes the
 * live document and must not outlive it.
 */
#include "fields/GradingJobOfDocument.h"

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "fields/FieldJobPart.h"
#include "surface/SurfaceJobParts.h"

namespace fields {

GradingJob GradingJobOf(CBrantlowDoc& doc)
{
    GradingJob job;
    job.points = &doc.m_points;
    job.attributes = &doc.m_attributes;
    job.layers = &doc.m_layers;
    job.field = GetField(doc);
    job.model = surface::GetWorkingModel(doc);
    job.lengthUnit = doc.m_nLengthUnit2;
    // Without drains, job.drainNames stays as GradingJob starts it.
    if (const drains::CDrains* drains = drains::GetDrains(doc)) drains->GetNames(job.drainNames);
    return job;
}

}  // namespace fields
