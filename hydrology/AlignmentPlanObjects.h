// All-way outlets, stops and bank alignments as the plan view's mouse tools reach them:
// laying one out (the polyline of the Insert tools and its width question),
// picking and dragging nodes and edge points, selecting a whole outlet or
// stop by its line, Delete and Esc.
//
// RegisterHydrologyPlanObjects installs the makers, so that every plan tool
// controller gets one outlet and one stop set of its job.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/NumberEntry.h"
#include "planview/PlanTools.h"

class CBrantlowDoc;

namespace hydrology {

inline constexpr int kCommandInsertStop = 33416;
inline constexpr int kCommandInsertOutlet = 33417;

inline constexpr const char* kAskOutletWidth = "Enter outlet width [%.0f]?";
inline constexpr const char* kAskStopWidth = "Enter Stop Bank width [%.0f]?";

// The one-answer question of the width prompts: false on Cancel, else the
// typed text in answer. The program installs its question dialog; without
// one the default is taken (as an empty answer).
using AskAnswer = std::function<bool(const std::string& question, std::string& answer)>;
void SetAnswerAsker(AskAnswer asker);
// Asks through the installed question; without one the answer is empty.
bool AskForAnswer(const std::string& question, std::string& answer);

// A number asked with a question: an empty answer takes `def`; an answer that
// is no number of the range is refused with a message naming the field and
// its range, and the question is asked again. False on Cancel.
bool AskNumber(const std::string& question, double def, const std::string& field,
               const core::NumberRange& range, double& value);

// The width of a new outlet or stop: the question with its default (metres /
// any other unit); an empty answer keeps the default, a width must be a
// number of 1 or more. False on Cancel.
bool AskWidth(const char* question, double metresDefault, double otherDefault, int lengthUnit,
              double& width);

// An all-way outlet along a line (the plan's Insert tool, a tributary):
// "Enter outlet width [%.0f]?" (50, or 150 in another unit than metres),
// then CAllwayOutletList::AddOutlet with the name "allwayoutlet" and height
// 0. The new outlet's index; -1 on Cancel, for fewer than two positions or
// without an outlet list.
int CreateOutletAlongLine(CBrantlowDoc& doc, const std::vector<double>& X,
                          const std::vector<double>& Y);

std::unique_ptr<planview::IPlanObjects> MakeOutletPlanObjects(CBrantlowDoc& doc,
                                                              planview::CPlanToolController& tools);
std::unique_ptr<planview::IPlanObjects> MakeStopPlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools);
// Bank alignments (Insert Align) and bank stop lines (Insert Stop).
std::unique_ptr<planview::IPlanObjects> MakeBankPlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools);

// Installs the three makers with the plan tools (call once at start-up).
void RegisterHydrologyPlanObjects();
// Removes them again (tests).
void UnregisterHydrologyPlanObjects();

}  // namespace hydrology
