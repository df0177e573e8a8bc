// The outlets, stops and bank alignments as parts of the job document: the document makes one
// list of each, reads them in their place in the job file's read order and
// writes them back in their place in the write order.
#pragma once

class CAllwayOutletList;
class CAllwayStopList;
class CBankAlignmentList;
class CBrantlowDoc;

namespace hydrology {

// Installs the document factories of the outlet, stop and bank lists (and
// the banks' stop lines as the drains' section ends, the banks as the
// crossings of the section profile, the outlets' cross lines as sections).
// Call once at start-up (and in tests) before the first document is made.
void RegisterHydrologyJobParts();

// The document's lists; null when the parts were not registered when the
// document was made.
CAllwayOutletList* GetOutlets(const CBrantlowDoc& doc);
CAllwayStopList* GetStops(const CBrantlowDoc& doc);
CBankAlignmentList* GetBanks(const CBrantlowDoc& doc);

}  // namespace hydrology
