// Commands 32865 "Grade Current Field (triangle based)" and 32875 "Grading
// (triangle based)" of the plan view: the field grading runs with the real
// dialogs behind them (the options dialog, the plane, constrained section and
// outlet design dialogs, the report), and the view and panes brought up to
// date afterwards.
#pragma once

#include <functional>
#include <memory>

#include "hydrology/FieldGradingRun.h"

class CBrantlowDoc;
namespace kit {
class IPlanView;
}
class wxWindow;

namespace hydrologyui {

inline constexpr int kCmdGradeCurrentField = 32865;
inline constexpr int kCmdGradeByTriangles = 32875;

// The design dialogs, modal on the parent.
std::unique_ptr<hydrology::IFieldDesignSolver> MakeDialogSolver(CBrantlowDoc& doc,
                                                                wxWindow* parent);

// Tests put scripted answers in place of the design dialogs' long solves;
// null puts back the dialogs.
using DesignSolverFactory =
    std::function<std::unique_ptr<hydrology::IFieldDesignSolver>(CBrantlowDoc&, wxWindow*)>;
void SetDesignSolverFactory(DesignSolverFactory factory);

// The run's hooks on the view: the options dialog, report, surfaces, pane.
hydrology::FieldGradingHooks ViewHooks(kit::IPlanView& view, wxWindow* parent);

hydrology::FieldGradingEnd OnGradeCurrentField(kit::IPlanView& view, wxWindow* parent);
hydrology::FieldGradingEnd OnGradingTriangleBased(kit::IPlanView& view, wxWindow* parent);

void RegisterFieldGradingRunCommands();

}  // namespace hydrologyui
