// The model file of an LP design run.
//
// A model goes in the user's private temporary folder (mode 0700, made once
// per process) under a name of its own: the job's name, a random part and the
// model's suffix ("job-3fQx9a.lpx", "job-Lk2p0Z-outlet.lpx"), created with
// O_EXCL so that two runs, two programs or a planted link can never meet in
// one file. Beside the job nothing is written, so a read-only job folder does
// not stop a design.
#pragma once

#include <string>

namespace core {

// Creates a new model file holding `text` (one write, flushed, mode 0600) and
// answers its path; empty with `error` set when it could not be written.
// `suffix` follows the random part: ".lpx" or "outlet.lpx".
std::string WriteModelFile(const std::string& jobName, const std::string& suffix,
                           const std::string& text, std::string* error = nullptr);

// Removes a model file written by WriteModelFile (nothing for an empty path).
void RemoveModelFile(const std::string& path);

}  // namespace core
