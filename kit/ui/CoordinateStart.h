// Where the coordinate dialogs start. Every dialog that asks how the job's
// coordinates lie on the earth (a UTM zone and hemisphere, a state plane
// zone, the latitude and longitude of the master bench) first takes what the
// job's georeference says; where the job says nothing, the choice last made
// in any of these dialogs; only then its own defaults. What the user chooses
// is kept for the next dialog (settings section "Coordinates").
#pragma once

#include <string>

class CBrantlowDoc;
class wxItemContainer;

namespace kit {

struct CoordinateStart {
    enum System { kUtm = 0, kStatePlane = 1, kMasterBench = 2 };
    int system = kUtm;
    int utmZone = 0;  // 1 to 60; 0 when nothing gave one
    bool northern = false;
    bool trimble = false;        // the job's UTM is Trimble FL2 (about its master bench)
    std::string statePlaneZone;  // the zone list's text, e.g. "0101  Alabama, East"
    double benchLatitude = 0, benchLongitude = 0, rotation = 0;
    bool known = false;    // the job or an earlier choice gave the values
    bool fromJob = false;  // the job's georeference gave them
};

// The start of a coordinate dialog for the job (null: no job).
CoordinateStart StartingCoordinates(const CBrantlowDoc* job);

// Keeps the user's choice for the next coordinate dialog. A UTM zone outside
// 1 to 60 is not kept.
void RememberCoordinates(const CoordinateStart& choice);

// Selects the first entry of the list whose text begins with `prefix`,
// without case (a stored zone text may be cut short or differ in case).
// False, with the selection as it was, when no entry does.
bool SelectZoneByPrefix(wxItemContainer* box, const std::string& prefix);

}  // namespace kit
