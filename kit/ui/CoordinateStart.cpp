/*
 * Works out the values a coordinate dialog opens with and stores what the user picks.
 * StartingCoordinates reads the stored choice first, then lays the job's georeference over it
 * field by field, so whatever the job leaves out falls back to the stored value.
 * RememberCoordinates writes the settings that LastChoice later reads, so the two must agree on
 * names and ranges.
 */
#include "kit/ui/CoordinateStart.h"

#include <wx/ctrlsub.h>

#include <cstdio>
#include <cstdlib>

#include "coords/GeoidSettings.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "platform/Settings.h"

namespace kit {

namespace {

constexpr const char* kSection = "Coordinates";

double ReadNumber(const platform::Settings& s, const char* name)
{
    // Numbers are kept as text; a missing entry, or one that does not begin with a number, reads
    // as 0.
    return std::strtod(s.GetString(kSection, name, "0").c_str(), nullptr);
}

std::string Number(double value)
{
    char text[64];
    // Nine decimals are kept, so 47.5 is stored as 47.500000000.
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

// The last choice kept; `known` false when none was.
CoordinateStart LastChoice()
{
    const platform::Settings& s = platform::CurrentSettings();
    CoordinateStart c;
    // The default of -1 lies outside the valid systems, so a setting never written takes the same
    // way out as a damaged one, with known still false.
    c.system = s.GetInt(kSection, "System", -1);
    if (c.system < CoordinateStart::kUtm || c.system > CoordinateStart::kMasterBench) {
        c.system = CoordinateStart::kUtm;
        return c;
    }
    c.known = true;
    c.utmZone = s.GetInt(kSection, "UtmZone", 0);
    // A bad zone becomes 0, meaning none, without discarding the rest of the choice.
    if (c.utmZone < 1 || c.utmZone > 60) c.utmZone = 0;
    c.northern = s.GetInt(kSection, "Northern", 0) != 0;
    c.statePlaneZone = s.GetString(kSection, "StatePlane", "");
    c.benchLatitude = ReadNumber(s, "BenchLatitude");
    c.benchLongitude = ReadNumber(s, "BenchLongitude");
    c.rotation = ReadNumber(s, "Rotation");
    return c;
}

}  // namespace

CoordinateStart StartingCoordinates(const CBrantlowDoc* job)
{
    const CoordinateStart last = LastChoice();
    coords::GeoidSettings g;
    // HasJobStorage is tested before GetJobStorage is used; a georeference that cannot be read
    // counts as none.
    if (!job || !job->HasJobStorage() ||
        coords::ReadGeoid(job->GetJobStorage(), g) != coords::GeoidStatus::Ok)
        return last;
    CoordinateStart c = last;
    switch (g.type) {
    case coords::kGeoidUtmWgs84:
    case coords::kGeoidTrimbleFl2: {
        c.system = CoordinateStart::kUtm;
        c.trimble = g.type == coords::kGeoidTrimbleFl2;
        // A Trimble FL2 control keeps its zone and hemisphere in the Trimble
        // fields (the UTM ones are another choice's, often never set); the
        // UTM fields serve when it has none.
        const bool own = c.trimble && g.trimbleZone >= 1 && g.trimbleZone <= 60;
        // Zone and hemisphere come from the same set of fields, never mixed. A Trimble control
        // with trimbleZone 0 and utmZone 17 gives zone 17 and the UTM hemisphere.
        const int zone = own ? g.trimbleZone : g.utmZone;
        c.northern = own ? g.trimbleNorthern != 0 : g.utmNorthern == 1;
        // A georeference without its zone keeps the zone chosen last.
        if (zone >= 1 && zone <= 60) c.utmZone = zone;
        break;
    }
    case coords::kGeoidStatePlane:
        c.system = CoordinateStart::kStatePlane;
        if (!g.statePlaneZone.empty()) c.statePlaneZone = g.statePlaneZone;
        break;
    case coords::kGeoidMasterBenchLatLon:
        c.system = CoordinateStart::kMasterBench;
        c.benchLatitude = g.benchLatitude;
        c.benchLongitude = g.benchLongitude;
        c.rotation = g.rotation;
        break;
    default:  // "Not defined": the job says nothing
        // Returning here skips the lines that mark the values as known and taken from the job.
        return last;
    }
    c.known = true;
    c.fromJob = true;
    return c;
}

void RememberCoordinates(const CoordinateStart& choice)
{
    platform::Settings& s = platform::CurrentSettings();
    s.SetInt(kSection, "System", choice.system);
    // A zone out of range is not written, so the one stored earlier survives; an empty state plane
    // text is treated the same way.
    if (choice.utmZone >= 1 && choice.utmZone <= 60) s.SetInt(kSection, "UtmZone", choice.utmZone);
    s.SetInt(kSection, "Northern", choice.northern ? 1 : 0);
    if (!choice.statePlaneZone.empty()) s.SetString(kSection, "StatePlane", choice.statePlaneZone);
    // The bench values are written only for this system, so a UTM choice does not overwrite a
    // stored bench position with zeros.
    if (choice.system == CoordinateStart::kMasterBench) {
        s.SetString(kSection, "BenchLatitude", Number(choice.benchLatitude));
        s.SetString(kSection, "BenchLongitude", Number(choice.benchLongitude));
        s.SetString(kSection, "Rotation", Number(choice.rotation));
    }
}

bool SelectZoneByPrefix(wxItemContainer* box, const std::string& prefix)
{
    // An empty prefix would match the first entry of any list, so it is turned away.
    if (!box || prefix.empty()) return false;
    const std::string wanted = core::LowerAscii(prefix);
    for (unsigned i = 0; i < box->GetCount(); ++i)
        if (core::LowerAscii(box->GetString(i).utf8_string()).rfind(wanted, 0) == 0) {
            // The first match wins: "0101" selects "0101  Alabama, East", and a prefix shared by
            // several entries selects the topmost.
            box->SetSelection(static_cast<int>(i));
            return true;
        }
    return false;
}

}  // namespace kit
