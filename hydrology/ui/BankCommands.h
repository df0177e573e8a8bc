// The plan commands of the Banks tab: Insert Align (33410) and Insert Stop
// (33411) arm the plan view's tools for a bank alignment or a bank stop line,
// Calculate (33412) opens Bank Alignment Properties, and Insert Contour
// (33379) the Contour Bank dialog, whose values the program keeps for the
// session and whose Pick buttons come back here after the plan's click or
// two-point line. The banks' layer and their mouse handling on the plan are
// installed with the other alignments'.
#pragma once

namespace hydrologyui {

inline constexpr int kCommandInsertContourBank = 33379;
inline constexpr int kCommandInsertBankAlignment = 33410;
inline constexpr int kCommandInsertBankStop = 33411;
inline constexpr int kCommandBankProperties = 33412;

void RegisterBankCommands();

}  // namespace hydrologyui
