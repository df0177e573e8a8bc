// What every whole-job conversion does around the engine's conversion: the
// parts of the job it works on, the archive copy taken before it runs so
// that it can be undone, the marking of the job after it ran, and its
// listing written as an RTF report and opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "coords/JobConversions.h"

class CBrantlowDoc;

namespace coords {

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

// The working triangle model keeps the positions of its corners; after the
// points moved it is read again from its stream (and written back), so that
// it holds the new positions. Nothing happens before the job has surfaces.
void RefreshWorkingModel(CBrantlowDoc& doc);

// Writes the listing as an RTF document into the job's folder (a name with a
// folder in it is used as it stands; ".rtf" is appended) and opens it with
// the desktop's default application. False, with the message shown, when
// the file cannot be written (nothing is opened then).
bool ShowListing(CBrantlowDoc& doc, const std::string& reportName,
                 const std::vector<std::string>& lines);

// The path ShowListing writes to.
std::string ListingPath(CBrantlowDoc& doc, const std::string& reportName);

// Replaces the opening of listings (tests); null puts back the desktop's.
using ListingOpener = std::function<void(const std::string& path)>;
void SetListingOpenerForTesting(ListingOpener opener);

}  // namespace coords
