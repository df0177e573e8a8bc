// Raster grading of one section of the job's field: a raster laid along the
// section's bearing (SectionRaster), filled with heights from the job's
// current triangle model and handed to CSimplexGrading, whose graded raster
// becomes the design heights of the points of a triangle model; and the
// triangle programme that holds a section's triangles within its grade
// limits. These are the plan view's operations that the grid-based grading
// (Variable and All Way sections) and the moving least squares grading call.
//
// Each builds its raster and its CSimplexGrading and drops them before it
// returns. Status lines go to platform::CurrentProgress; the questions and
// messages to platform::CurrentPrompt.
#pragma once

class Basetri;
class CBrantlowDoc;

namespace gridlp {

// A Variable section, graded along its rows and columns within its limits.
// Its raster takes the design heights of the job's current model; above 100
// rows or columns the user may abandon it. True when design heights were
// written to the points of `model`.
bool GradeVariableSectionOnGrid(CBrantlowDoc& doc, Basetri& model, double cell, int section);
// An All Way section: graded symmetrically, its ponds filled and its cut and
// fill balanced; with `smooth` the points in the sections are smoothed
// afterwards (through the temporary column "TempSmooth").
bool GradeAllWaySectionOnGrid(CBrantlowDoc& doc, Basetri& model, double cell, int section,
                              bool smooth);
// The section's raster LP on the natural heights of the job's model; the
// result goes to the job's own model. Nothing changes when the solve fails.
bool GradeSectionBySimplex(CBrantlowDoc& doc, double cell, int section);
// When any of the section's four grade switches is on, its triangles are
// graded by the triangle LP (GradeSectionTriangles); else nothing happens.
bool EnforceGradeLimits(CBrantlowDoc& doc, double cell, int section);
bool GradeSectionTriangles(CBrantlowDoc& doc, int section);

}  // namespace gridlp
