// Progress texts of long computations (the triangulation and others). They go
// to the process-wide progress (platform/Progress.h), or to the one given.
#pragma once

#include <string>

namespace platform {
class Progress;
}

// Sets the percentage field to "<percent>% completed".
void ShowPercentComplete(double percent);
void ShowPercentComplete(platform::Progress& progress, double percent);

// Texts of at most one character (a spinner) go to the percentage field,
// longer ones to the status text.
void ShowProgressText(const std::string& text);
void ShowProgressText(platform::Progress& progress, const std::string& text);
