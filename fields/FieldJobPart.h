// The grading field as a part of the job document: the document makes one
// CField with itself, reads it from "gradingfieldssmooth" (or the older
// "gradingfields") in its place in the read order and writes it back in its
// place in the write order. The other subsystems reach the field through
// the document with GetField.
#pragma once

class CBrantlowDoc;
class CField;

namespace fields {

// Installs the document factory of the field. Call once at start-up (and in
// tests) before the first document is made.
void RegisterFieldJobPart();

// The document's field; null when the part was not registered when the
// document was made.
CField* GetField(const CBrantlowDoc& doc);

}  // namespace fields
