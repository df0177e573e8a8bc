// The plan view's commands on the field's links and sections: the fence
// flag of the selected links, selecting every link, removing every section
// and link, the sections as linework strings and strings of the "links"
// folder as links, and a new outline for the current section from the
// selected links.
#pragma once

#include <string>

class CBrantlowDoc;
class CField;

namespace fields {

class IFieldEditView;

inline constexpr int kCmdToggleFenceLinks = 32835;
inline constexpr int kCmdSelectAllLinks = 33487;
inline constexpr int kCmdRemoveSectionsAndLinks = 32944;
inline constexpr int kCmdSectionsToStrings = 32823;
inline constexpr int kCmdStringsToLinks = 33446;
inline constexpr int kCmdRedefineSectionBoundary = 32813;
inline constexpr int kCmdFieldDefaults = 33420;

inline constexpr const char* kSelectBoundaryFirst =
    "You need to select the links that define\nthe boundary of the field before running\nthis "
    "option. Simply left click on all\nappropriate links and re-run this";
inline constexpr const char* kInsertSections =
    "You now may need to insert some sections. Left click appropriate links to select\r\nsection "
    "and click on the Fields -> Add Sections.";
inline constexpr const char* kNoLinkStrings =
    "Only strings in the links folder converted. No strings were found.\r\nGo into QRV and copy "
    "and paste appropriate strings into the links folder";

// Turns the fence bit of every selected link over; the other flag bits stay.
void ToggleFenceLinks(CField& field);
// Selects every link in order.
void SelectAllLinks(CField& field);
// After the question, every section (last first), link and vertex goes;
// false when the user said No.
bool RemoveSectionsAndLinks(CField& field, IFieldEditView* view);
// Each section's outline as a closed string "section<n>" of new points in
// the job's "fields" folder; the strings stream is written. The number of
// strings made.
int SectionsToStrings(CBrantlowDoc& doc, CField& field);
// Every string of two or more vertices in the "links" folder (any letter
// case) becomes new vertices joined by links. The number of links added.
int StringsToLinks(CBrantlowDoc& doc, CField& field);
// The selected links, when they close, become the current section's
// outline (or the first section of a field without sections); otherwise
// they are listed and "Selected links do not close!" is shown. True when
// the field changed.
bool RedefineSectionBoundary(CField& field);
// The listing of the selected links shown when they do not close.
std::string SelectedLinksListing(const CField& field);

}  // namespace fields
