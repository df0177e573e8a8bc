// The ribbon's surface chooser without its window: the entries it lists for
// a job, the entry of the surface a view shows, and the job's side of a
// choice (the surface that becomes current for contours and the working
// model).
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;
class CSurfaceParamsList;

namespace surface {

// "name (kind)" for every surface of the list, in list order.
std::vector<std::string> Entries(const CSurfaceParamsList& list);

// The position of the surface with that number; a number the list does not
// hold gives number - 1.
int PositionOfNumber(const CSurfaceParamsList& list, int number);

// The number of the surface at that position; 1 without a list or for a
// position outside it.
int NumberAtPosition(const CSurfaceParamsList* list, int position);

// Makes the surface current for the job: its current-surface number, the
// contours' surface and the working model, which reads the surface's
// triangles when it held another one.
void MakeCurrent(CBrantlowDoc& job, int number);

}  // namespace surface
