// The subsystems' parts of the job: the streams the open reads and the close
// writes besides the document's own.
#pragma once

namespace shell {

// Registers every part of the job the program keeps (surfaces, fields,
// drains, hydrology, pipes, background images), in the order they are read.
// The program calls it once before its first document is made.
void RegisterJobParts();

}  // namespace shell
