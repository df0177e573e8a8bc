// What the coordinate dialogs share: the parts of the job a conversion works
// on, the undo point taken before a conversion runs, the steps after it, the
// listing written as an RTF report and opened, and the reading of numbers
// typed into the dialogs' boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "coords/JobConversions.h"

class CBrantlowDoc;
class wxButton;
class wxDialog;
class wxItemContainer;
class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace coordsui {

// The job as the conversions see it.
JobContext JobOf(CBrantlowDoc& doc);

// An archive copy of the job under the label, so that the conversion that
// follows can be undone from the job archive. When no copy could be made
// (the archive's own message has been shown) the user is asked whether to
// convert all the same; false when the conversion is not to go on.
bool ArchiveBeforeConversion(CBrantlowDoc& doc, const std::string& label);

inline constexpr const char* kNotArchivedQuestion =
    "The job could not be archived, so this conversion cannot be undone from the archive.\n"
    "Convert all the same?";

// After a conversion ran: the job is modified, its extents are to be worked
// out again and the cached drawing is out of date.
void AfterConversion(CBrantlowDoc& doc);

// Writes the listing as an RTF document into the job's folder (a name with a
// folder in it is used as it stands; ".rtf" is appended) and opens it with
// the desktop's default application. False, with the message shown, when
// the file cannot be written (nothing is opened then).
bool ShowListing(CBrantlowDoc& doc, const std::string& reportName, const std::vector<std::string>& lines);

// The path ShowListing writes to.
std::string ListingPath(CBrantlowDoc& doc, const std::string& reportName);

// Replaces the opening of listings (tests); null puts back the desktop's.
using ListingOpener = std::function<void(const std::string& path)>;
void SetListingOpenerForTesting(ListingOpener opener);

// The box's text without leading and trailing blanks and tabs.
std::string TrimmedText(wxTextCtrl* box);

// Numbers from edit boxes. A box that does not hold a number of its kind
// gets the focus and a message; the value then stays as it was.
bool ReadIntBox(wxTextCtrl* box, int& value);
bool ReadDoubleBox(wxTextCtrl* box, double& value);
bool ReadLatLongBox(wxTextCtrl* box, double& value);
void ShowLatLong(wxTextCtrl* box, double value);
// Replaces the box's entries with the state-plane zone list.
void FillStatePlaneZoneBox(wxItemContainer* box);

// Layout pieces of the dialogs: a label before its control; the OK and
// Cancel buttons in the desktop's order; a row of `first` (when given) on the
// left and OK and Cancel on the right. OK is the default button and closes
// the dialog (wxID_OK) only when `onOk` answers true.
wxSizer* LabelledRow(wxWindow* parent, const char* label, wxWindow* control);
wxSizer* OkCancelButtons(wxDialog* dialog, std::function<bool()> onOk);
wxSizer* ButtonRow(wxDialog* dialog, wxButton* first, std::function<bool()> onOk);

// A question with a free-text answer (the shared "Ask Question" dialog):
// true when the user pressed OK; the answer then holds the text.
bool AskFreeText(wxWindow* parent, const std::string& question, std::string& answer);

// A message to the user.
void Tell(const std::string& text);
void Tell(int stringId);

}  // namespace coordsui
