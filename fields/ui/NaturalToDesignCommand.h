// "Nat To Dsn" (32931): the job's natural heights become its design heights,
// in the grading field's sections or everywhere, after the user agrees to
// losing the design heights there are; then, when asked for, the design
// surface is formed again.
#pragma once

namespace fieldsui {

inline constexpr int kCmdNaturalToDesign = 32931;

void RegisterNaturalToDesignCommand();

}  // namespace fieldsui
