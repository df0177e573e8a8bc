// The ground-surface objects of a job: the one working triangle model of the
// current surface, the contour set and the surface list. They plug into the
// job document as its surface parts, so the document reads and writes them
// in the job file's order; these accessors reach them from a document.
#pragma once

class CBrantlowDoc;
class CContours;
class CSurfaceParamsList;
class FormTri;

namespace surface {

// Installs the document factories of the three parts. Call once at start-up
// (and in tests) before the first document is made.
void RegisterSurfaceJobParts();

// The document's working model, contour set and surface list; null when the
// parts were not registered when the document was made (the surface list:
// also before the job has been read).
FormTri* GetWorkingModel(const CBrantlowDoc& doc);
CContours* GetContours(const CBrantlowDoc& doc);
CSurfaceParamsList* GetSurfaceList(const CBrantlowDoc& doc);

// The working model holding the job's current surface (read when it holds
// another one); null without surface parts.
FormTri* CurrentSurfaceModel(const CBrantlowDoc& doc);

}  // namespace surface
