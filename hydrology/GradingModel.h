// The working triangle model of a grading run without the triangles that
// are designed on their own: those of drains and of all-way outlets.
#pragma once

class Basetri;
class CBrantlowDoc;

namespace hydrology {

// Deletes the model's triangles whose three corners are drain points (codes
// holding "drain"); the number deleted.
int RemoveDrainTriangles(CBrantlowDoc& doc, Basetri& model);
// Deletes the triangles of every outlet of the job; the number deleted.
int RemoveAllOutletTriangles(CBrantlowDoc& doc, Basetri& model);
// Both, and the deleted slots taken out of the model.
void RemoveDrainAndOutletTriangles(CBrantlowDoc& doc, Basetri& model);

}  // namespace hydrology
