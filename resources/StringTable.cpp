/*
 * Answers lookups of numbered texts from one table that is merged once and then only read. The
 * main list and the subsystem lists are constant arrays; the first lookup joins them, sorts them
 * by id and keeps one text per id, noting ids that were given differing texts. The public
 * functions go through that shared table, so no setup call is needed and their order does not
 * matter. The main list is checked while compiling, the subsystem lists by the merge.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace resources {

namespace {

struct Entry {
    int id;
    const char* text;
};

// Sorted by id. Add new texts in order.
constexpr Entry kStrings[] = {
    {101, "Field"},
    {102, "Grid"},
    {103, "GPS"},
    {104, "Drain Profile"},
    {105, "Show HDOP and num satellites with alarm."},
    {131, "&Windows..."},
    {307, "Results"},
    {480, "Points"},
    {1366, "Pipe Profile"},
    {2006, "too many open files"},
    {2015, "show results"},
    {2019, "reverted"},
    {2034, "not supported"},
    {2035, "no view available"},
    {2053, "invalid pointer"},
    {2054, "invalid parameter"},
    {2055, "invalid name"},
    {2056, "invalid function"},
    {2057, "invalid flag"},
    {2060, "insufficient memory"},
    {2068, "error pointindex splitbreaklines3"},
    {2069, "error pointindex splitbreaklines2"},
    {2070, "error pointindex splitbreaklines1"},
    {2075, "error finding file JOB"},
    {2086, "drain names not unique - doing a rename"},
    {2114, "You need to restart Brantlow for changes to take effect"},
    {2134, "Triangles selected don't have a common side"},
    {2142,
     "There may be a problem storing away surface information. Please close the job and reopen."},
    {2143, "There may be a problem storing away job data. Please close the job and reopen."},
    {2144,
     "There may be a problem storing away database information. Please close the job and reopen."},
    {2151, "The job name you wish to use is a reserved word.\nYou will have to use another name"},
    {2155, "Splitbreaklines : code doesn't start with a l or r"},
    {2156, "SplitBreaklines - code is empty"},
    {2173, "Profile view needs to be open to run this"},
    {2174, "Problem writing attribute data"},
    {2175, "Problem reading attribute data"},
    {2176, "Problem opening database stream"},
    {2180, "Problem creating empty database stream"},
    {2194, "Pending"},
    {2214, "No printer found"},
    {2246, "No active document for profile command"},
    {2247, "No active document for drainage command"},
    {2250, "No State Grid Zone selected in state plane combo box"},
    {2251, "No Ponding Surface Found"},
    {2271, "Importing Trimble GPS File."},
    {2274, "Importing Optisurface AGD File."},
    {2275, "Importing Multiplane TXT File."},
    {2276, "Importing LandXML File."},
    {2278, "Importing AMW SBG File."},
    {2279, "Importing AMW NEZ File."},
    {2280, "Importing AMW AGS"},
    {2290, "Fill in size of reduced database"},
    {2293, "File already exists"},
    {2304, "Error creating new triangles"},
    {2305, "Error copying data to temporary storage"},
    {2306, "Error copying data to new storage"},
    {2307, "Error copying data to archive storage"},
    {2319, "Do you wish to re-contour design surface?"},
    {2324, "Do you want surfaces and contours created automatically?"},
    {2328, "Define a pivot point before running this option"},
    {2330, "Data being picked up from Tillvane Pipe"},
    {2337, "Can't swap these triangles"},
    {2342,
     "QRV2 wont accept orders from Brantlow\r\nCheck whether QRV2 has higher priviledges than "
     "Brantlow\r\nIf so give Brantlow Admin rights"},
    {2343, "QRV2 wont accept message from Brantlow"},
    {2344, "QRV2 needs to be running - opening up an instance of QRV"},
    {2349, "Are you sure you wish to restore previous archive?"},
    {2352, "Archive is empty"},
    {2353, "Any existing design heights will be overwritten. Are you sure?"},
    {2358, "Acess Denied"},
    {2364, "Please import ESRI shape files separately, i.e. File - Import - Esri Shape File"},
    {2369, "Message"},
    {2370, "Rainfall"},
    {33268, "E10000000000.000"},
    {33269, "N10000000000.000"},
    {33270, "H 1000.000"},
    {33271, "DH100.000"},
    {33272, "m"},
    {33273, "___________"},
    {33274, "_________"},
    {33275, "_________"},
};

// Evaluated at compile time by the static_assert below. Comparing with >= rejects a repeated id as
// well as a descending one: 2142 after 2142 stops the build just as 2103 after 2142 does.
constexpr bool IsSorted()
{
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
static_assert(IsSorted(), "string table ids must be unique and ascending");

// Each subsystem keeps its own texts in its own list, in any order.
constexpr Entry kSubsystemStrings[] = {
#include "resources/StringsShell.inc"
#include "resources/StringsPlanView.inc"
#include "resources/StringsPlanViewUi.inc"
#include "resources/StringsSurface.inc"
#include "resources/StringsImport.inc"
#include "resources/StringsCoords.inc"
#include "resources/StringsBreaklines.inc"
#include "resources/StringsShading.inc"
#include "resources/StringsExport.inc"
#include "resources/StringsFields.inc"
#include "resources/StringsGridLp.inc"
#include "resources/StringsPipes.inc"
#include "resources/StringsDrains.inc"
#include "resources/StringsGps.inc"
    {0, ""},
};

struct MergedTable {
    std::vector<Entry> entries;
    std::vector<int> clashes;
};

// The local static is built on the first call, and the language makes concurrent first calls wait
// for it. Nothing changes the table afterwards, so references and pointers into it stay valid.
const MergedTable& Table()
{
    static const MergedTable table = [] {
        MergedTable t;
        t.entries.assign(std::begin(kStrings), std::end(kStrings));
        // Id 0 is reserved for the entry that closes the subsystem array and keeps it from being
        // empty, so a text listed with id 0 is dropped here.
        for (const Entry& e : kSubsystemStrings)
            if (e.id != 0) t.entries.push_back(e);
        // The sort must be stable: entries with equal ids keep their listing order, main list
        // first and then the subsystem lists in include order, and that decides whose text
        // survives below.
        std::stable_sort(t.entries.begin(), t.entries.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        // One text per id: the first listed wins; a second, different text is a clash.
        std::vector<Entry> unique;
        for (const Entry& e : t.entries) {
            // Equal ids are neighbours after the sort, so looking at the last kept entry is
            // enough. If a subsystem list gave 101 the text "Field" again, it would be dropped
            // silently; with "Paddock", "Field" would stay and 101 would be noted as a clash.
            if (!unique.empty() && unique.back().id == e.id) {
                // The string_view compares characters; comparing the two pointers could report
                // equal texts as different.
                if (std::string_view(unique.back().text) != e.text) t.clashes.push_back(e.id);
                continue;
            }
            unique.push_back(e);
        }
        t.entries = std::move(unique);
        return t;
    }();
    return table;
}

const Entry* Find(int id)
{
    const auto& entries = Table().entries;
    // Relies on the ascending order made by the merge. The search lands on the first id not below
    // the key, so with 105 and 131 as neighbours a search for 106 stops at 131, and the id test
    // turns that into null.
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const Entry& e, int key) { return e.id < key; });
    if (it == entries.end() || it->id != id) return nullptr;
    return &*it;
}

}  // namespace

const char* LoadString(int id)
{
    const Entry* e = Find(id);
    // An unknown id gives an empty text instead of null, so callers can use the result directly;
    // HasString tells a missing id from an empty text.
    return e ? e->text : "";
}

bool HasString(int id)
{
    return Find(id) != nullptr;
}

std::vector<int> AllStringIds()
{
    std::vector<int> ids;
    for (const Entry& e : Table().entries) ids.push_back(e.id);
    return ids;
}

std::vector<int> ClashingStringIds()
{
    return Table().clashes;
}

}  // namespace resources
