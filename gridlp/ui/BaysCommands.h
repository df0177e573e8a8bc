// Command 32868 "Insert Parallel Sections (bays)": a block of rectangular
// sections in rows and columns along the axes of the plan view's first
// grading grid, from the "Insert Sections / Bays" dialog.
#pragma once

namespace gridlpui {

inline constexpr int kCmdInsertParallelSections = 32868;

inline constexpr const char* kNoGrid =
    "Sections / Bays are layed out along the grading grid, and there is none.\nSet up the grid "
    "first, then insert the sections.";
inline constexpr const char* kTooMany =
    "That many sections do not fit the grading field (at most 65535 vertices and links).";

void RegisterBaysCommand();

}  // namespace gridlpui
