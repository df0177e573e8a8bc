// The drains as a part of the job document: the document makes one
// collection, reads it in its place in the job file's read order ("drains"
// and one stream per drain) and writes it back in its place in the write
// order.
#pragma once

class CBrantlowDoc;

namespace drains {

class CDrains;

// Installs the document factory of the drains. Call once at start-up (and
// in tests) before the first document is made.
void RegisterDrainJobPart();

// The document's drains; null when the part was not registered when the
// document was made.
CDrains* GetDrains(const CBrantlowDoc& doc);

}  // namespace drains
