// What the coordinate dialogs share: the steps around a conversion and
// pieces of their layout. Their number boxes are read with the kit's
// (kit/ui/NumberBoxes.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "coords/JobConversionSteps.h"

class wxButton;
class wxDialog;
class wxItemContainer;
class wxSizer;
class wxWindow;

namespace coordsui {

// The steps around a conversion (the job's parts, the archive copy, the
// marking afterwards, the listing) are the engine's.
using coords::AfterConversion;
using coords::ArchiveBeforeConversion;
using coords::JobOf;
using coords::kNotArchivedQuestion;
using coords::ListingOpener;
using coords::ListingPath;
using coords::SetListingOpenerForTesting;
using coords::ShowListing;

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
