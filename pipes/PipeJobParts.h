// The pipe network as a part of the job document: the document makes one
// network, reads it in its place in the job file's read order ("pipes" and
// one stream per pipe) and writes it back in its place in the write order.
#pragma once

class CBrantlowDoc;

namespace pipes {

class CPipes;

// Installs the document factory of the pipe network. Call once at start-up
// (and in tests) before the first document is made.
void RegisterPipeJobParts();

// The document's network; null when the part was not registered when the
// document was made.
CPipes* GetPipes(const CBrantlowDoc& doc);

}  // namespace pipes
